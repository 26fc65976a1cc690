// Layer states of saved games: written in the room's layer order, parsed
// whole before a saved game changes anything, and applied into a fresh room.
// Instance, tile-block and particle-system elements are not part of a state:
// instances come back through their own states and are placed by layer id.
#include <cmath>
#include <cstring>

#include "Files/Code/Code_Value.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_SaveStream.h"
#include "Platform/MemoryManager.h"

namespace {

// A text the layer does not have is written as the one-byte text 0x04 and reads back as none.
constexpr const char* kNoText = "\x04";

// A null name goes out as the marker while an empty name goes out as empty text, so the two stay
// distinct in the saved game.
void WriteText(CGameStateStream* s, const char* text) { s->WriteString(text != nullptr ? text : kNoText); }

// Turns the marker back into "no name": present becomes false and text is cleared. When the read
// fails, both outputs keep their old values and the caller gives up on the whole state.
bool ReadText(CGameStateStream* s, std::string* text, bool* present)
{
    char* read = nullptr;
    if (!s->ReadString(&read))
        return false;
    *present = std::strcmp(read, kNoText) != 0;
    *text = *present ? read : "";
    // ReadString hands over a buffer that has to be released here, after the text has been copied
    // out of it.
    MemoryManager::Free(read);
    return true;
}

// Visits the elements of one kind in list order. The writer runs it twice per group, once to count
// and once to write, so the same filter decides both and the count matches the records that
// follow.
template <class T>
void ForEach(const CLayer* layer, uint32_t kind, T&& visit)
{
    for (const CLayerElement* e = layer->first; e; e = e->next)
        if (e->kind == kind)
            visit(e);
}

int32_t CountOf(const CLayer* layer, uint32_t kind)
{
    int32_t count = 0;
    ForEach(layer, kind, [&](const CLayerElement*) { ++count; });
    return count;
}

bool S32(CGameStateStream* s, int32_t* v) { return s->ReadS32(v); }
// NaN and infinity fail here just like a short stream, but the bad value has already been stored
// in v, so a caller must drop its result on false.
bool F32(CGameStateStream* s, float* v) { return s->ReadF32(v) && std::isfinite(*v); }
bool Flag(CGameStateStream* s, bool* v) { return s->ReadBool(v); }

// The smallest bytes of one element of each group, for the counts' checks.
constexpr int64_t kBackgroundBytes = 13 * 4, kTilemapBytes = 9 * 4 + 2, kSpriteBytes = 11 * 4, kTileBytes = 14 * 4;

} // namespace

// Fields are written without tags or a version, so LayerBackground_Read must take them in exactly
// this order. A field added here also has to be added there and in kBackgroundBytes.
void LayerBackground_Write(const LayerBackground& b, CGameStateStream* s)
{
    // The comma operator runs its operands left to right, so the stream order is the order on the
    // line.
    s->WriteBool(b.visible), s->WriteBool(b.foreground), s->WriteS32(b.spriteIndex);
    s->WriteBool(b.htiled), s->WriteBool(b.vtiled);
    s->WriteF32(b.xscale), s->WriteF32(b.yscale);
    s->WriteBool(b.stretch), s->WriteS32(b.blend);
    s->WriteF32(b.alpha), s->WriteF32(b.imageIndex), s->WriteF32(b.imageSpeed);
    s->WriteS32(b.speedType);
}

// Stops at the first field that fails and leaves the earlier ones already overwritten.
bool LayerBackground_Read(LayerBackground* b, CGameStateStream* s)
{
    return Flag(s, &b->visible) && Flag(s, &b->foreground) && S32(s, &b->spriteIndex) && Flag(s, &b->htiled) &&
           Flag(s, &b->vtiled) && F32(s, &b->xscale) && F32(s, &b->yscale) && Flag(s, &b->stretch) &&
           S32(s, &b->blend) && F32(s, &b->alpha) && F32(s, &b->imageIndex) && F32(s, &b->imageSpeed) &&
           S32(s, &b->speedType);
}

// Writes the layer's own fields, then four groups in fixed order: backgrounds, tilemaps, sprites,
// tiles. Each group starts with its count. Layer_ReadSavedState relies on this order.
void Layer_WriteState(const CLayer* layer, CGameStateStream* s)
{
    s->WriteS32(layer->id);
    WriteText(s, layer->name);
    s->WriteS32(layer->depth);
    s->WriteF32(layer->xoffset), s->WriteF32(layer->yoffset), s->WriteF32(layer->hspeed), s->WriteF32(layer->vspeed);
    s->WriteBool(layer->visible), s->WriteBool(layer->dynamic);
    s->WriteS32(layer->beginScript), s->WriteS32(layer->endScript), s->WriteS32(layer->shader);

    s->WriteS32(CountOf(layer, eLayerElement_Background));
    ForEach(layer, eLayerElement_Background, [&](const CLayerElement* e) {
        const LayerBackground* b = static_cast<const CLayerBackgroundElement*>(e)->background;
        // An element without a background still writes a default record, because it was included
        // in the count and the reader expects one for it.
        LayerBackground_Write(b ? *b : LayerBackground(), s);
    });
    s->WriteS32(CountOf(layer, eLayerElement_Tilemap));
    ForEach(layer, eLayerElement_Tilemap, [&](const CLayerElement* e) {
        const auto* t = static_cast<const CLayerTilemapElement*>(e);
        // A tilemap without cells is written as 0 x 0. The reader takes width x height words, so
        // keeping the real size with no cells behind it would make it read the following fields as
        // cells.
        const bool cells = t->cells != nullptr;
        s->WriteS32(t->tileset);
        WriteText(s, t->name);
        s->WriteF32(t->x), s->WriteF32(t->y);
        s->WriteS32(cells ? t->width : 0), s->WriteS32(cells ? t->height : 0);
        s->WriteF32(t->animationFrame);
        // The cells lie between the animation frame and the mask, and carry no count of their own
        // beyond width and height.
        for (size_t i = 0; cells && i < size_t(t->width) * size_t(t->height); ++i)
            s->WriteU32(t->cells[i]);
        s->WriteU32(t->mask);
    });
    s->WriteS32(CountOf(layer, eLayerElement_Sprite));
    ForEach(layer, eLayerElement_Sprite, [&](const CLayerElement* e) {
        const auto* p = static_cast<const CLayerSpriteElement*>(e);
        // The image index is left out of the record; Layer_ApplySavedState starts the sprite at 0.
        s->WriteS32(p->spriteIndex), s->WriteF32(p->imageSpeed), s->WriteS32(p->speedType);
        s->WriteF32(p->xscale), s->WriteF32(p->yscale), s->WriteF32(p->angle);
        s->WriteU32(p->blend);
        s->WriteF32(p->alpha), s->WriteF32(p->x), s->WriteF32(p->y);
    });
    s->WriteS32(CountOf(layer, eLayerElement_Tile));
    ForEach(layer, eLayerElement_Tile, [&](const CLayerElement* e) {
        const auto* t = static_cast<const CLayerTileElement*>(e);
        s->WriteBool(t->visible), s->WriteS32(t->spriteIndex);
        s->WriteF32(t->x), s->WriteF32(t->y);
        s->WriteS32(t->width), s->WriteS32(t->height);
        // unusedFloat has to stay in the record: the reader consumes it, and dropping it on one
        // side would shift blend and all that follows.
        s->WriteF32(t->xscale), s->WriteF32(t->yscale), s->WriteF32(t->unusedFloat);
        s->WriteU32(t->blend);
        s->WriteF32(t->alpha);
        s->WriteS32(t->left), s->WriteS32(t->top);
    });
}

// Fills the state and touches no room. On false the state may be partly filled and must not be
// applied.
bool Layer_ReadSavedState(CGameStateStream* s, LayerSavedState* st)
{
    CLayer& l = st->layer;
    if (!S32(s, &l.id) || !ReadText(s, &st->name, &st->hasName) || !S32(s, &l.depth) || !F32(s, &l.xoffset) ||
        !F32(s, &l.yoffset) || !F32(s, &l.hspeed) || !F32(s, &l.vspeed) || !Flag(s, &l.visible) ||
        !Flag(s, &l.dynamic) || !S32(s, &l.beginScript) || !S32(s, &l.endScript) || !S32(s, &l.shader))
        return false;
    int32_t count = 0;
    // The count is tested against the bytes left and passed to Hold before the resize, so a
    // corrupt count is refused before it can cause a huge allocation. The other three groups
    // follow the same pattern.
    if (!s->ReadCount(&count, kBackgroundBytes) || !s->Hold(uint64_t(count), sizeof(LayerBackground)))
        return false;
    st->backgrounds.resize(size_t(count));
    for (LayerBackground& b : st->backgrounds)
        if (!LayerBackground_Read(&b, s))
            return false;
    if (!s->ReadCount(&count, kTilemapBytes) || !s->Hold(uint64_t(count), sizeof(LayerSavedState::Tilemap)))
        return false;
    st->tilemaps.resize(size_t(count));
    for (LayerSavedState::Tilemap& t : st->tilemaps) {
        // The sizes stay in locals until they are checked, so an unchecked size never reaches the
        // tilemap.
        int32_t width = 0, height = 0;
        if (!S32(s, &t.tilemap.tileset) || !ReadText(s, &t.name, &t.hasName) || !F32(s, &t.tilemap.x) ||
            !F32(s, &t.tilemap.y) || !S32(s, &width) || !S32(s, &height) || !F32(s, &t.tilemap.animationFrame))
            return false;
        // The cells must be in the stream: width x height words.
        if (width < 0 || height < 0 || uint64_t(width) * uint64_t(height) > uint64_t(s->BytesLeft()) / 4 ||
            !s->Hold(uint64_t(width) * uint64_t(height), 4))
            return false;
        t.tilemap.width = width, t.tilemap.height = height;
        t.cells.resize(size_t(width) * size_t(height));
        for (uint32_t& cell : t.cells)
            if (!s->ReadU32(&cell))
                return false;
        if (!s->ReadU32(&t.tilemap.mask))
            return false;
    }
    if (!s->ReadCount(&count, kSpriteBytes) || !s->Hold(uint64_t(count), sizeof(CLayerSpriteElement)))
        return false;
    st->sprites.resize(size_t(count));
    for (CLayerSpriteElement& p : st->sprites) {
        int32_t blend = 0;
        if (!S32(s, &p.spriteIndex) || !F32(s, &p.imageSpeed) || !S32(s, &p.speedType) || !F32(s, &p.xscale) ||
            !F32(s, &p.yscale) || !F32(s, &p.angle) || !S32(s, &blend) || !F32(s, &p.alpha) || !F32(s, &p.x) ||
            !F32(s, &p.y))
            return false;
        // The colour was written unsigned and is read signed; the cast back restores the same 32
        // bits.
        p.blend = uint32_t(blend);
    }
    if (!s->ReadCount(&count, kTileBytes) || !s->Hold(uint64_t(count), sizeof(CLayerTileElement)))
        return false;
    st->tiles.resize(size_t(count));
    for (CLayerTileElement& t : st->tiles)
        if (!Flag(s, &t.visible) || !S32(s, &t.spriteIndex) || !F32(s, &t.x) || !F32(s, &t.y) ||
            !S32(s, &t.width) || !S32(s, &t.height) || !F32(s, &t.xscale) || !F32(s, &t.yscale) ||
            !F32(s, &t.unusedFloat) || !s->ReadU32(&t.blend) || !F32(s, &t.alpha) || !S32(s, &t.left) ||
            !S32(s, &t.top))
            return false;
    return true;
}

// Expects a state that Layer_ReadSavedState accepted. The layer keeps its saved id, because
// instances find their layer by it, while elements get fresh ids.
void Layer_ApplySavedState(CRoom* room, LayerSavedState* st)
{
    CLayer* layer = Layer_AllocLayer();
    const CLayer& saved = st->layer;
    layer->id = saved.id;
    layer->depth = saved.depth;
    layer->xoffset = saved.xoffset, layer->yoffset = saved.yoffset;
    layer->hspeed = saved.hspeed, layer->vspeed = saved.vspeed;
    layer->visible = saved.visible, layer->dynamic = saved.dynamic;
    layer->beginScript = saved.beginScript, layer->endScript = saved.endScript, layer->shader = saved.shader;
    if (st->hasName) {
        // The state's string goes away with the state, so the layer takes its own copy and
        // ownsName marks it as owned.
        layer->name = String_Duplicate(st->name.c_str());
        layer->ownsName = true;
    }
    // The depth must be set before this call, as it decides the layer's place in the list.
    Layer_InsertSorted(room, layer);
    // Keeps the mark at or above each restored id: with a mark of 12, layer 15 raises it to 15 and
    // layer 9 leaves it alone.
    if (layer->id > g_LayerState.highestDataLayerId)
        g_LayerState.highestDataLayerId = layer->id;
    const bool attach = room == Room_Current();
    // Linking at the front reverses the order: backgrounds A, B and then tilemap T end up as T, B,
    // A. The id is assigned before the element is linked or attached.
    auto add = [&](CLayerElement* element) {
        element->id = Layer_NewElementId();
        Layer_LinkElement(room, layer, element, false);
        if (attach)
            Layer_AttachElement(room, layer, element);
    };
    for (const LayerBackground& b : st->backgrounds) {
        auto* e = static_cast<CLayerBackgroundElement*>(Layer_AllocElement(eLayerElement_Background));
        // The element owns this copy, independent of the state's vector.
        e->background = new LayerBackground(b);
        add(e);
    }
    for (LayerSavedState::Tilemap& t : st->tilemaps) {
        auto* e = static_cast<CLayerTilemapElement*>(Layer_AllocElement(eLayerElement_Tilemap));
        e->tileset = t.tilemap.tileset;
        e->x = t.tilemap.x, e->y = t.tilemap.y;
        e->width = t.tilemap.width, e->height = t.tilemap.height;
        e->animationFrame = t.tilemap.animationFrame;
        e->mask = t.tilemap.mask;
        if (!t.cells.empty()) {
            // The cells are copied into an array of the element's own, and ownsCells is set only
            // along with that allocation.
            e->cells = new uint32_t[t.cells.size()];
            std::memcpy(e->cells, t.cells.data(), t.cells.size() * 4);
            e->ownsCells = true;
        }
        // The element keeps the saved name; the room's list of such names frees them.
        if (t.hasName)
            e->name = Layer_KeepName(t.name.c_str());
        add(e);
    }
    for (const CLayerSpriteElement& p : st->sprites) {
        auto* e = static_cast<CLayerSpriteElement*>(Layer_AllocElement(eLayerElement_Sprite));
        // Assigning the whole parsed record would also overwrite the base part set up by the pool.
        // Parsed records have kind 0, so without restoring the head the sprite would match no kind
        // and drop out of the next save.
        const CLayerElement head = *e;
        *e = p;
        // The cast to the base type limits this assignment to the shared element fields; the
        // sprite fields just copied stay.
        static_cast<CLayerElement&>(*e) = head;
        e->imageIndex = 0;
        add(e);
    }
    for (const CLayerTileElement& t : st->tiles) {
        auto* e = static_cast<CLayerTileElement*>(Layer_AllocElement(eLayerElement_Tile));
        // The pool's base part is kept across the copy for the same reason as with sprites.
        const CLayerElement head = *e;
        *e = t;
        static_cast<CLayerElement&>(*e) = head;
        add(e);
    }
}
