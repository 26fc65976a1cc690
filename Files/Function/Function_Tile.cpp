// The legacy tile built-ins: tiles of the current room by id, and tile layers
// (the tiles of one depth, compared as single-precision values).
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Room/Room_Class.h"

namespace {

// The two instance parameters have no names because tiles belong to the room and no handler here
// looks at an instance. Only F_TileGetIds reads argc, hence the maybe_unused.
#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

// The tile named by the first argument, or null after the report.
RoomTile* FindTileOrReport(RValue* args)
{
    CRoom* room = Room_Current();
    // Having no room and having no such tile both become -1 and share one report.
    const int index = room ? room->FindTile(OBGI32(args, 0)) : -1;
    if (index < 0) {
        RuntimeError_Report("Tile does not exist.", false);
        return nullptr;
    }
    // The setters write through this pointer straight into the room's own tile; none of them keeps
    // it beyond its call.
    return &room->Tile(index);
}

// Shared body of the tile_get functions. The result is 0 before the lookup, so a missing tile
// reads as 0 after its report.
template <class Field>
void GetTileField(RValue& result, RValue* args, Field field)
{
    RValue_SetReal(&result, 0.0);
    if (RoomTile* tile = FindTileOrReport(args)) RValue_SetReal(&result, field(*tile));
}

// The expression must call the tile t, the lambda's parameter. The cast to double lets integer and
// floating fields share GetTileField.
#define TILE_GETTER(name, expression)                                                                                 \
    HANDLER(name)                                                                                                     \
    {                                                                                                                 \
        GetTileField(result, args, [](const RoomTile& t) { return double(expression); });                             \
    }

// Values set as single precision come back widened, so a position set to 0.1 reads as about
// 0.1000000015.
TILE_GETTER(F_TileGetX, t.x)
TILE_GETTER(F_TileGetY, t.y)
TILE_GETTER(F_TileGetLeft, t.sourceX)
TILE_GETTER(F_TileGetTop, t.sourceY)
TILE_GETTER(F_TileGetWidth, t.width)
TILE_GETTER(F_TileGetHeight, t.height)
TILE_GETTER(F_TileGetDepth, t.depth)
TILE_GETTER(F_TileGetVisible, t.visible ? 1 : 0)
TILE_GETTER(F_TileGetXScale, t.xscale)
TILE_GETTER(F_TileGetYScale, t.yscale)
TILE_GETTER(F_TileGetBlend, t.blend)
TILE_GETTER(F_TileGetAlpha, t.alpha)
TILE_GETTER(F_TileGetBackground, t.background)

HANDLER(F_TileSetVisible)
{
    // Stored as exactly 1 or 0, matching what tile_get_visible gives back.
    if (RoomTile* tile = FindTileOrReport(args)) tile->visible = OBGB(args, 1) ? 1 : 0;
}

HANDLER(F_TileSetBackground)
{
    if (RoomTile* tile = FindTileOrReport(args)) tile->background = OBGI32(args, 1);
}

HANDLER(F_TileSetRegion)
{
    // The four values choose the part of the background that is shown; the tile's position and
    // scales stay as they were.
    if (RoomTile* tile = FindTileOrReport(args)) {
        tile->sourceX = OBGI32(args, 1);
        tile->sourceY = OBGI32(args, 2);
        tile->width = OBGI32(args, 3);
        tile->height = OBGI32(args, 4);
    }
}

HANDLER(F_TileSetPosition)
{
    if (RoomTile* tile = FindTileOrReport(args)) {
        tile->x = OBGF(args, 1);
        tile->y = OBGF(args, 2);
    }
}

HANDLER(F_TileSetDepth)
{
    // A layer is nothing more than tiles of equal depth, so this also moves the tile from one
    // layer to another for later tile_layer calls.
    if (RoomTile* tile = FindTileOrReport(args)) tile->depth = OBGF(args, 1);
}

HANDLER(F_TileSetScale)
{
    if (RoomTile* tile = FindTileOrReport(args)) {
        tile->xscale = OBGF(args, 1);
        tile->yscale = OBGF(args, 2);
    }
}

HANDLER(F_TileSetBlend)
{
    if (RoomTile* tile = FindTileOrReport(args)) tile->blend = OBGI32(args, 1);
}

HANDLER(F_TileSetAlpha)
{
    if (RoomTile* tile = FindTileOrReport(args)) tile->alpha = OBGF(args, 1);
}

HANDLER(F_TileGetCount)
{
    CRoom* room = Room_Current();
    // Without a room the count is 0, so a script loop over tile_get_id does not start.
    RValue_SetReal(&result, room ? room->TileCount() : 0);
}

HANDLER(F_TileGetId)
{
    CRoom* room = Room_Current();
    const int32_t index = OBGI32(args, 0);
    // The argument is a position from 0 to the count minus 1, not a tile id. Anything outside that
    // range, or no room at all, gives -1.
    RValue_SetReal(&result, room && index >= 0 && index < room->TileCount() ? room->Tile(index).id : -1);
}

HANDLER(F_TileGetIds)
{
    CRoom* room = Room_Current();
    // With no room or no tiles the result is left untouched, so no array is made. This return also
    // comes before the argument count is looked at.
    if (!room || room->TileCount() == 0) return;
    if (argc != 0) {
        RuntimeError_Report("Incorrect argument count", false);
        return;
    }
    std::vector<double> ids;
    // Ids are collected as doubles because RValue_MakeRealArray takes an array of reals.
    for (int i = 0; i < room->TileCount(); ++i) ids.push_back(room->Tile(i).id);
    RValue_MakeRealArray(&result, int32_t(ids.size()), ids.data());
}

HANDLER(F_TileGetIdsAtDepth)
{
    CRoom* room = Room_Current();
    if (!room || room->TileCount() == 0) return;
    // The depth is narrowed to float before the exact comparison. Tile depths are set through the
    // same narrowing, so a script's 0.1 finds a tile whose depth was set to 0.1.
    const float depth = OBGF(args, 0);
    std::vector<double> ids;
    for (int i = 0; i < room->TileCount(); ++i)
        if (room->Tile(i).depth == depth) ids.push_back(room->Tile(i).id);
    // No match gives an array with the single entry 0, not an empty one, so a length of 1 can mean
    // one tile or none.
    if (ids.empty()) ids.push_back(0);
    RValue_MakeRealArray(&result, int32_t(ids.size()), ids.data());
}

HANDLER(F_TileAdd)
{
    // Set ahead of the checks, so a missing background and a missing room both give -1.
    RValue_SetReal(&result, -1.0);
    const int32_t background = OBGI32(args, 0);
    if (!Background_Exists(background)) {
        RuntimeError_Report("Background does not exist.", false);
        return;
    }
    CRoom* room = Room_Current();
    if (!room) return;
    // Fields not assigned below, such as the scales, blend and alpha, keep whatever a new RoomTile
    // starts with.
    RoomTile tile;
    tile.background = background;
    tile.sourceX = OBGI32(args, 1);
    tile.sourceY = OBGI32(args, 2);
    tile.width = OBGI32(args, 3);
    tile.height = OBGI32(args, 4);
    tile.x = OBGF(args, 5);
    tile.y = OBGF(args, 6);
    tile.depth = OBGF(args, 7);
    // AddLiveTile gives the index of the stored tile. The id is read from that stored tile, since
    // the local one was never given an id here.
    RValue_SetReal(&result, room->Tile(room->AddLiveTile(tile)).id);
}

HANDLER(F_TileExists)
{
    CRoom* room = Room_Current();
    // The quiet lookup: unlike the getters and setters it makes no report for an unknown id.
    RValue_SetReal(&result, room && room->FindTile(OBGI32(args, 0)) >= 0 ? 1.0 : 0.0);
}

HANDLER(F_TileDelete)
{
    CRoom* room = Room_Current();
    // The lookup is repeated here and not taken from FindTileOrReport because DeleteTile needs the
    // index, not a pointer.
    const int index = room ? room->FindTile(OBGI32(args, 0)) : -1;
    if (index < 0) {
        RuntimeError_Report("Tile does not exist.", false);
        return;
    }
    room->DeleteTile(index);
}

HANDLER(F_TileLayerHide)
{
    // The layer functions do nothing when there is no room, and report nothing.
    if (CRoom* room = Room_Current()) room->SetTilesVisibleAtDepth(OBGF(args, 0), false);
}

HANDLER(F_TileLayerShow)
{
    if (CRoom* room = Room_Current()) room->SetTilesVisibleAtDepth(OBGF(args, 0), true);
}

HANDLER(F_TileLayerDelete)
{
    if (CRoom* room = Room_Current()) room->DeleteTilesAtDepth(OBGF(args, 0));
}

HANDLER(F_TileLayerShift)
{
    if (CRoom* room = Room_Current()) room->ShiftTilesAtDepth(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2));
}

HANDLER(F_TileLayerFind)
{
    CRoom* room = Room_Current();
    const int index = room ? room->FindTileAtPoint(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2)) : -1;
    // A found index implies a room, so the room is not used when it is null. A miss gives -1.
    RValue_SetReal(&result, index >= 0 ? room->Tile(index).id : -1);
}

HANDLER(F_TileLayerDeleteAt)
{
    if (CRoom* room = Room_Current()) room->DeleteTilesAtPoint(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2));
}

HANDLER(F_TileLayerDepth)
{
    // Moving a layer onto a depth already in use joins the two layers, and depth alone can no
    // longer tell their tiles apart.
    if (CRoom* room = Room_Current()) room->SetTilesDepth(OBGF(args, 0), OBGF(args, 1));
}

} // namespace

// Adds the tile built-ins by name. The handlers read their arguments without checking how many
// there are, so each count in the table has to cover what its handler reads: tile_add reads
// arguments 0 to 7 and is listed with 8.
void Function_Graphics_RegisterTiles()
{
    static const struct {
        const char* name;
        BuiltinHandler handler;
        int count;
    } kTiles[] = {
        {"tile_get_x", F_TileGetX, 1},           {"tile_get_y", F_TileGetY, 1},
        {"tile_get_left", F_TileGetLeft, 1},     {"tile_get_top", F_TileGetTop, 1},
        {"tile_get_width", F_TileGetWidth, 1},   {"tile_get_height", F_TileGetHeight, 1},
        {"tile_get_depth", F_TileGetDepth, 1},   {"tile_get_visible", F_TileGetVisible, 1},
        {"tile_get_xscale", F_TileGetXScale, 1}, {"tile_get_yscale", F_TileGetYScale, 1},
        {"tile_get_blend", F_TileGetBlend, 1},   {"tile_get_alpha", F_TileGetAlpha, 1},
        {"tile_get_background", F_TileGetBackground, 1},
        {"tile_set_visible", F_TileSetVisible, 2},
        {"tile_set_background", F_TileSetBackground, 2},
        {"tile_set_region", F_TileSetRegion, 5},
        {"tile_set_position", F_TileSetPosition, 3},
        {"tile_set_depth", F_TileSetDepth, 2},
        {"tile_set_scale", F_TileSetScale, 3},
        {"tile_set_blend", F_TileSetBlend, 2},
        {"tile_set_alpha", F_TileSetAlpha, 2},
        {"tile_get_count", F_TileGetCount, 0},
        {"tile_get_id", F_TileGetId, 1},
        {"tile_get_ids", F_TileGetIds, 0},
        {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1},
        {"tile_add", F_TileAdd, 8},
        {"tile_exists", F_TileExists, 1},
        {"tile_delete", F_TileDelete, 1},
        {"tile_layer_hide", F_TileLayerHide, 1},
        {"tile_layer_show", F_TileLayerShow, 1},
        {"tile_layer_delete", F_TileLayerDelete, 1},
        {"tile_layer_shift", F_TileLayerShift, 3},
        {"tile_layer_find", F_TileLayerFind, 3},
        {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
        {"tile_layer_depth", F_TileLayerDepth, 2},
    };
    // The last argument is 1 for tile_set_blend alone. The test compares handlers, not names, so
    // another name for the same handler would get 1 as well.
    for (const auto& entry : kTiles)
        Function_Add(entry.name, entry.handler, entry.count, entry.handler == F_TileSetBlend ? 1 : 0);
}
