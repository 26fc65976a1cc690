/*
 * Script built-ins that read and change room definitions. Each handler turns its script arguments
 * into plain values, finds the room by the index in argument 0 and writes straight into its CRoom,
 * or calls the room table for work on whole rooms. The setters go through SetRoomField or
 * RoomSlot, which turn a missing room or slot into a silent no-op, while handlers that return a
 * number answer -1. Room_RegisterFunctions binds the handlers to their script names, and the set
 * it registers depends on the game's format.
 */
#include "Files/Room/Room_Functions.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_ResourceGroup.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"

namespace {
void F_RoomAdd(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, Room_Add()); }

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Gives the new room's index, or -1 when the source room does not exist.
    RValue_SetReal(&result, Room_Duplicate(OBGI32(args, 0)));
}

void F_RoomAssign(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Fails when either index names no room; the target room is then left as it was.
    if (!Room_Assign(OBGI32(args, 0), OBGI32(args, 1)))
        RuntimeError_Report("Error assigning a room.", false);
}

// Declares a handler with the signature Function_Add expects. The two instance parameters stay
// unnamed because these built-ins do not depend on the calling instance.
#define ROOM_HANDLER(name) \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

// A missing room yields the text "<undefined>" from Room_GetName, not an error.
ROOM_HANDLER(F_RoomName) { Resource_SetName(result, Room_GetName(OBGI32(args, 0))); }
ROOM_HANDLER(F_RoomExists) { RValue_SetReal(&result, Room_Exists(OBGI32(args, 0)) ? 1 : 0); }

// The definition changes show when the room next starts.
template <class Write>
void SetRoomField(RValue* args, Write write)
{
    // The write runs before this call returns, so the lambdas below may capture their locals by
    // reference. With no such room it is not called at all.
    if (CRoom* room = Room_Get(OBGI32(args, 0)))
        write(room);
}

ROOM_HANDLER(F_RoomSetWidth)
{
    // Converted ahead of the room lookup, so the argument is read even when the room does not
    // exist.
    const int32_t width = OBGI32(args, 1);
    SetRoomField(args, [width](CRoom* r) { r->width = width; });
}
ROOM_HANDLER(F_RoomSetHeight)
{
    const int32_t height = OBGI32(args, 1);
    SetRoomField(args, [height](CRoom* r) { r->height = height; });
}
ROOM_HANDLER(F_RoomSetCaption)
{
    ArgText text(args, 1);
    SetRoomField(args, [&text](CRoom* r) {
        // The room holds its own copy of the text, so the old copy is freed before the pointer is
        // replaced; otherwise each call would leak one.
        MemoryManager::Free(r->caption);
        r->caption = String_Duplicate(text.c_str());
    });
}
// The room's creation-code text: kept (copied by room_duplicate and room_assign,
// written into saved games) but never compiled, since this runner compiles no
// code text; the code the room runs stays the one its data names.
ROOM_HANDLER(F_RoomSetCode)
{
    ArgText text(args, 1);
    SetRoomField(args, [&text](CRoom* r) {
        MemoryManager::Free(r->creationCodeText);
        r->creationCodeText = String_Duplicate(text.c_str());
    });
}
ROOM_HANDLER(F_RoomSetPersistent)
{
    const bool persistent = OBGB(args, 1);
    SetRoomField(args, [persistent](CRoom* r) { r->persistent = persistent; });
}
ROOM_HANDLER(F_RoomSetBackgroundColour)
{
    const int32_t colour = OBGI32(args, 1);
    const bool show = OBGB(args, 2);
    // The colour is stored even when show is false, so drawing can be turned on later without
    // losing it.
    SetRoomField(args, [colour, show](CRoom* r) { r->colour = colour, r->drawColour = show; });
}
ROOM_HANDLER(F_RoomSetViewEnabled)
{
    const bool enabled = OBGB(args, 1);
    SetRoomField(args, [enabled](CRoom* r) { r->viewsEnabled = enabled; });
}

// A slot 0..7 of the room; null when the room or the slot is missing.
template <class Slot>
Slot* RoomSlot(RValue* args, Slot* (CRoom::*slots)[8])
{
    // The pointer to member lets one lookup serve both the backgrounds and the views array, each
    // of 8 pointers. Slots -1 and 8 both give null, so callers need a single null test.
    CRoom* room = Room_Get(OBGI32(args, 0));
    const int32_t slot = OBGI32(args, 1);
    return room != nullptr && slot >= 0 && slot < 8 ? (room->*slots)[slot] : nullptr;
}

ROOM_HANDLER(F_RoomSetBackground)
{
    RoomBackground* b = RoomSlot<RoomBackground>(args, &CRoom::backgrounds);
    if (b == nullptr)
        return;
    b->visible = OBGB(args, 2);
    b->foreground = OBGB(args, 3);
    b->index = OBGI32(args, 4);
    b->x = OBGF(args, 5);
    b->y = OBGF(args, 6);
    b->tileX = OBGB(args, 7);
    b->tileY = OBGB(args, 8);
    b->hspeed = OBGF(args, 9);
    b->vspeed = OBGF(args, 10);
    b->alpha = OBGF(args, 11);
    // This built-in takes no scale arguments, so any scale the slot had before is put back to 1.
    b->xscale = b->yscale = 1.0f;
}

void SetPort(RoomView* v, RValue* args, int first)
{
    // Reads four arguments in a row starting at first: x, y, width, height. room_set_view passes 7
    // and so uses 7 to 10; room_set_viewport passes 3 and uses 3 to 6.
    v->portX = OBGI32(args, first), v->portY = OBGI32(args, first + 1);
    v->portWidth = OBGI32(args, first + 2), v->portHeight = OBGI32(args, first + 3);
}

ROOM_HANDLER(F_RoomSetView)
{
    RoomView* v = RoomSlot<RoomView>(args, &CRoom::views);
    if (v == nullptr)
        return;
    v->visible = OBGB(args, 2);
    v->x = OBGF(args, 3), v->y = OBGF(args, 4), v->width = OBGF(args, 5), v->height = OBGF(args, 6);
    SetPort(v, args, 7);
    // Continues right after the port's four arguments; moving one index here means moving all the
    // later ones and the count of 16 given at registration.
    v->hborder = OBGI32(args, 11), v->vborder = OBGI32(args, 12);
    v->hspeed = OBGI32(args, 13), v->vspeed = OBGI32(args, 14);
    v->follow = OBGI32(args, 15);
}

ROOM_HANDLER(F_RoomSetViewport)
{
    RoomView* v = RoomSlot<RoomView>(args, &CRoom::views);
    if (v == nullptr)
        return;
    // Only visibility and the port change; the view's position, size, borders and followed object
    // keep their values.
    v->visible = OBGB(args, 2);
    SetPort(v, args, 3);
}

ROOM_HANDLER(F_RoomGetViewport)
{
    const RoomView* v = RoomSlot<RoomView>(args, &CRoom::views);
    // Starts as zeros so that a missing room or slot still returns an array of five numbers, which
    // a script can index without a test.
    double values[5] = {};
    if (v != nullptr) {
        values[0] = v->visible ? 1 : 0;
        values[1] = v->portX, values[2] = v->portY, values[3] = v->portWidth, values[4] = v->portHeight;
    }
    RValue_MakeRealArray(&result, 5, values);
}

ROOM_HANDLER(F_RoomGetCamera)
{
    const RoomView* v = RoomSlot<RoomView>(args, &CRoom::views);
    // -1 can mean either a missing view or a view with no camera, since cameraId itself starts at
    // -1.
    RValue_SetReal(&result, v != nullptr ? v->cameraId : -1);
}

ROOM_HANDLER(F_RoomSetCamera)
{
    const int32_t camera = OBGI32(args, 2);
    if (RoomView* v = RoomSlot<RoomView>(args, &CRoom::views))
        v->cameraId = camera;
}

ROOM_HANDLER(F_RoomInstanceAdd)
{
    CRoom* room = Room_Get(OBGI32(args, 0));
    const float x = OBGF(args, 1), y = OBGF(args, 2);
    const int32_t object = OBGI32(args, 3);
    // Adds a record to the definition rather than a live instance; a missing room gives -1.
    RValue_SetReal(&result, room != nullptr ? room->AddInstanceRecord(x, y, object) : -1);
}

// Empties the room's list of instances to make when it starts.
ROOM_HANDLER(F_RoomInstanceClear)
{
    // Only the list of pointers is emptied; the record storage in ownInstances is not touched
    // here.
    if (CRoom* room = Room_Get(OBGI32(args, 0)))
        room->definition.instances.clear();
}

// The background test comes before the room test.
template <bool Ext>
ROOM_HANDLER(F_RoomTileAdd)
{
    const int32_t background = OBGI32(args, 1);
    // A missing background is reported as an error, while a missing room further down gives -1
    // with no message.
    if (!Background_Exists(background)) {
        RuntimeError_Report("Background does not exist.", false);
        RValue_SetReal(&result, -1);
        return;
    }
    CRoom* room = Room_Get(OBGI32(args, 0));
    if (room == nullptr) {
        RValue_SetReal(&result, -1);
        return;
    }
    const int32_t left = OBGI32(args, 2), top = OBGI32(args, 3), width = OBGI32(args, 4), height = OBGI32(args, 5);
    const float x = OBGF(args, 6), y = OBGF(args, 7), depth = OBGF(args, 8);
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    // The plain form keeps scale 1 and fully opaque white; arguments 9 to 11 exist only in the
    // extended form.
    if (Ext) {
        xscale = OBGF(args, 9), yscale = OBGF(args, 10);
        float alpha = OBGF(args, 11);
        alpha = alpha > 1 ? 1 : (alpha >= 0 ? alpha : 0); // NaN reads as 0
        // Alpha goes in the top byte over white. 0.5 gives 127.5, cut to 127, so the colour is
        // 0x7FFFFFFF; 1 gives 0xFFFFFFFF, the same as the plain form. The clamp above keeps the
        // product within 0 to 255, so it fits that byte.
        colour = (uint32_t(alpha * 255.0f) << 24) | 0xFFFFFFu;
    }
    RValue_SetReal(&result, room->AddTile(background, left, top, width, height, x, y, depth, xscale, yscale, colour));
}

ROOM_HANDLER(F_RoomTileClear)
{
    if (CRoom* room = Room_Get(OBGI32(args, 0)))
        room->ClearTileRecords();
}
} // namespace

void Room_RegisterFunctions()
{
    // The room-definition family in its fixed order.
    const bool newFormat = g_GameHeader.newFormat;
    // The number after the handler is its argument count and must cover the highest index the
    // handler reads: room_set_background reads up to args 11 and is given 12. The game header has
    // to be loaded before this runs, because newFormat selects the entries.
    Function_Add("room_name", F_RoomName, 1, 1);
    Function_Add("room_exists", F_RoomExists, 1, 1);
    Function_Add("room_get_name", F_RoomName, 1, 1);
    Function_Add("room_set_width", F_RoomSetWidth, 2, 1);
    Function_Add("room_set_height", F_RoomSetHeight, 2, 1);
    Function_Add("room_set_caption", F_RoomSetCaption, 2, 1);
    Function_Add("room_set_persistent", F_RoomSetPersistent, 2, 1);
    Function_Add("room_set_code", F_RoomSetCode, 2, 1);
    Function_Add("room_set_background_color", F_RoomSetBackgroundColour, 3, 1);
    Function_Add("room_set_background_colour", F_RoomSetBackgroundColour, 3, 1);
    Function_Add("room_set_background", F_RoomSetBackground, 12, 1);
    // New-format games get the viewport pair in the place where older ones get room_set_view, so a
    // script sees one or the other.
    if (newFormat) {
        Function_Add("room_set_viewport", F_RoomSetViewport, 7, 1);
        Function_Add("room_get_viewport", F_RoomGetViewport, 2, 1);
    } else {
        Function_Add("room_set_view", F_RoomSetView, 16, 1);
    }
    Function_Add("room_set_view_enabled", F_RoomSetViewEnabled, 2, 1);
    Function_Add("room_add", F_RoomAdd, 0, 1);
    Function_Add("room_duplicate", F_RoomDuplicate, 1, 1);
    Function_Add("room_assign", F_RoomAssign, 2, 1);
    Function_Add("room_instance_add", F_RoomInstanceAdd, 4, 1);
    Function_Add("room_instance_clear", F_RoomInstanceClear, 1, 1);
    Function_Add("room_tile_add", F_RoomTileAdd<false>, 9, 1);
    Function_Add("room_tile_add_ext", F_RoomTileAdd<true>, 12, 1);
    Function_Add("room_tile_clear", F_RoomTileClear, 1, 1);
    if (newFormat) {
        Function_Add("room_get_camera", F_RoomGetCamera, 2, 1);
        Function_Add("room_set_camera", F_RoomSetCamera, 3, 1);
    }
}
