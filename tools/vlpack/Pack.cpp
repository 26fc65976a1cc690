/*
 * Turns a GameDescription into the bytes of a game container. Pack runs the chunk writers over a
 * shared ContainerWriter; lists are laid down as slots that get patched with the positions of
 * their records as these are written. Two things carry across chunks: FunctionTable numbers code
 * names in the order they are first asked for, and EntryFields remembers fields that refer to
 * texture-page entries until WriteTexturePages knows where those lie. This makes the order of
 * calls in Pack part of the result. Descriptions that a writer finds it cannot store end in
 * std::invalid_argument.
 */
#include <algorithm>
#include <map>
#include <stdexcept>

#include "ContainerWriter.h"
#include "Files/Run/GameCheck.h"
#include "Files/Run/GameChunk.h"
#include "Files/Run/GameLinkNames.h"
#include "Files/Sprite/Sprite_Record.h"
#include "GameDescription.h"

namespace vlpack {

namespace {

// The function table and the lookup of a name's code index.
class FunctionTable {
public:
    // A name gets the next free number on first sight and the same one afterwards: adding a, b, a
    // returns 0, 1, 0. index_[names_[i]] == i holds for each i, because a name is appended to
    // names_ just as its index is set.
    int Add(const std::string& name)
    {
        auto it = index_.find(name);
        if (it != index_.end()) return it->second;
        index_[name] = int(names_.size());
        names_.push_back(name);
        return int(names_.size()) - 1;
    }
    // -1 for an empty name.
    int Code(const std::string& name) { return name.empty() ? -1 : Add(name); }
    // Position i holds the name with code index i. Pack copies this into PackResult::functions, so
    // entries must not be sorted or removed.
    std::vector<std::string> names_;

private:
    std::map<std::string, int> index_;
};

// Writes the fixed fields, then those that the format version adds step by step, then the room
// order at the position that GameHeader_RoomOrderPosition gives. A description without its own
// order gets its rooms as listed, so three rooms yield 0, 1, 2.
void WriteHeader(ContainerWriter& w, const GameDescription& game)
{
    const Header& h = game.header;
    w.BeginChunk("GEN8");
    uint32_t start = w.Position();
    w.U8(h.debuggerDisabled ? 1 : 0);
    w.U8(uint8_t(h.formatVersion));
    w.U16(0);
    w.String(h.fileName);
    w.String(h.configName);
    w.U32(h.lastInstanceId);
    w.U32(h.lastTileId);
    w.U32(h.gameId);
    for (uint32_t v : h.identifier) w.U32(v);
    w.String(h.gameName);
    w.U32(h.majorVersion);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    // From here the fields depend on the format version; the room order
    // stands at its version's position.
    std::vector<int32_t> order = h.roomOrder;
    if (!h.roomOrderGiven)
        for (size_t i = 0; i < game.rooms.size(); ++i) order.push_back(int32_t(i));
    uint32_t orderAt = GameHeader_RoomOrderPosition(h.formatVersion);
    // Fills with zero bytes up to rel, counted from the start of the chunk's data; it writes
    // nothing if the position is already there or beyond.
    auto pad = [&](uint32_t rel) {
        while (w.Position() - start < rel) w.U8(0);
    };
    if (h.formatVersion < 8) throw std::invalid_argument("format versions below 8 are not written");
    {
        w.U32(h.windowWidth);
        w.U32(h.windowHeight);
        w.U32(h.infoFlags);
        w.U32(0);              // checksum
        for (int i = 0; i < 16; ++i) w.U8(uint8_t(i)); // digest
        w.U32(0);              // build time
        w.U32(0);
        if (h.formatVersion >= 10) w.String(h.displayName);
        if (h.formatVersion >= 11) w.U64(0);
        if (h.formatVersion >= 12) w.U64(h.featureBits);
        if (h.formatVersion >= 13) w.U32(h.steamAppId);
        if (h.formatVersion >= 14) w.U32(0);
    }
    pad(orderAt);
    w.U32(uint32_t(order.size()));
    for (int32_t room : order) w.S32(room);
    // Both conditions are needed: the frame rate belongs to format 14 and up, and in those to
    // major version 2 and up.
    if (h.formatVersion >= 14 && h.majorVersion >= 2) {
        for (int i = 0; i < 10; ++i) w.U32(0);
        w.F32(h.frameRate);
    }
    w.EndChunk();
}

// The layouts differ in how flags are stored: the current one writes the 64 bits in one go, the
// older one spreads them as whole words between the other fields. The first word tells them apart,
// as -1 cannot come from a single bit.
void WriteOptions(ContainerWriter& w, const Options& o)
{
    w.BeginChunk("OPTN");
    auto constants = [&]() {
        w.U32(uint32_t(o.constants.size()));
        for (const auto& [name, value] : o.constants) {
            w.String(name);
            w.String(value);
        }
    };
    if (o.currentLayout) {
        w.S32(-1);
        w.S32(o.version);
        w.U64(o.flags);
        w.S32(o.scale);
        w.U32(o.windowColour);
        w.S32(o.colourDepth);
        w.S32(o.resolution);
        w.S32(o.frequency);
        w.S32(o.number24);
        w.S32(o.number28);
        w.U32(0); // 0x2c
        w.U32(0); // 0x30
        w.String(o.loadingText, o.hasLoadingText);
        w.U32(o.value38);
        constants();
    } else {
        // Writes one bit of flags as a 32-bit 0 or 1. With flags 0x21, bit(0) and bit(5) write 1
        // and the others 0, so the order of these calls is the field order of the older layout.
        auto bit = [&](int n) { w.U32(uint32_t((o.flags >> n) & 1)); };
        bit(0), bit(1), bit(2), bit(3), bit(4);
        w.S32(o.scale);
        bit(5), bit(6);
        w.U32(o.windowColour);
        bit(7);
        w.S32(o.colourDepth), w.S32(o.resolution), w.S32(o.frequency);
        bit(8);
        w.S32(o.number24);
        for (int n = 9; n <= 14; ++n) bit(n);
        w.S32(o.number28);
        bit(15), bit(16);
        w.U32(0), w.U32(0); // 0x60, 0x64
        w.String(o.loadingText, o.hasLoadingText);
        bit(17);
        w.U32(o.value38);
        bit(18);
        w.U32(0); // 0x78
        bit(20), bit(21), bit(22), bit(23);
        constants();
    }
    w.EndChunk();
}

// Three nested lists: extensions hold files and files hold functions. An inner list comes inside
// its parent's record, so its records follow its slots directly and the next outer record starts
// after them.
void WriteExtensions(ContainerWriter& w, const std::vector<Extension>& extensions)
{
    w.BeginChunk("EXTN");
    // list is the position of the first slot and slots are 4 bytes apart, so record 3 is entered
    // at list + 12. The other list writers here use the same scheme.
    uint32_t list = w.ListHeader(uint32_t(extensions.size()));
    for (size_t i = 0; i < extensions.size(); ++i) {
        const Extension& e = extensions[i];
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(e.name);
        w.String(e.text2);
        w.String(e.text3);
        uint32_t files = w.ListHeader(uint32_t(e.files.size()));
        for (size_t j = 0; j < e.files.size(); ++j) {
            const ExtensionFile& f = e.files[j];
            w.Patch(files + uint32_t(j) * 4, w.Position());
            w.String(f.fileName);
            w.String(f.finalName);
            w.String(f.initName);
            w.S32(f.kind);
            uint32_t functions = w.ListHeader(uint32_t(f.functions.size()));
            for (size_t k = 0; k < f.functions.size(); ++k) {
                const ExtensionFunction& fn = f.functions[k];
                w.Patch(functions + uint32_t(k) * 4, w.Position());
                w.String(fn.name);
                w.S32(fn.id);
                w.S32(fn.kind);
                w.S32(fn.returnType);
                w.String(fn.externalName);
                w.U32(uint32_t(fn.argumentTypes.size()));
                for (int32_t type : fn.argumentTypes) w.S32(type);
            }
        }
    }
    w.EndChunk();
}

// Scripts come ahead of objects and rooms in Pack, so without bytecode entries their functions
// take the lowest code indices. Two scripts of the same name share one index.
void WriteScripts(ContainerWriter& w, const std::vector<Script>& scripts, FunctionTable& table)
{
    w.BeginChunk("SCPT");
    uint32_t list = w.ListHeader(uint32_t(scripts.size()));
    for (size_t i = 0; i < scripts.size(); ++i) {
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(scripts[i].name);
        w.S32(table.Add(ScriptFunctionName(scripts[i].name)));
    }
    w.EndChunk();
}

void WritePaths(ContainerWriter& w, const std::vector<Path>& paths)
{
    if (paths.empty()) return;
    w.BeginChunk("PATH");
    uint32_t list = w.ListHeader(uint32_t(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i) {
        const Path& p = paths[i];
        // An absent path keeps its slot with offset 0, so the indices of the paths after it do not
        // shift. Sprites, backgrounds, fonts and sounds do the same.
        if (!p.present) {
            w.Patch(list + uint32_t(i) * 4, 0);
            continue;
        }
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(p.name, p.hasName);
        w.U32(p.kind), w.U32(p.closed);
        w.S32(p.precision);
        w.U32(uint32_t(p.points.size()));
        for (const PathPoint& point : p.points) w.F32(point.x), w.F32(point.y), w.F32(point.speed);
    }
    w.EndChunk();
}

void WriteShaders(ContainerWriter& w, const std::vector<Shader>& shaders)
{
    if (shaders.empty()) return;
    w.BeginChunk("SHDR");
    uint32_t list = w.ListHeader(uint32_t(shaders.size()));
    for (size_t i = 0; i < shaders.size(); ++i) {
        const Shader& s = shaders[i];
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(s.name);
        w.U32(s.type);
        for (const std::string& text : s.texts) w.String(text, !text.empty());
        w.U32(uint32_t(s.attributes.size()));
        for (const std::string& a : s.attributes) w.String(a);
    }
    w.EndChunk();
}

// Writes the properties, then a list with a slot per event kind that leads to the events of that
// kind, and under an event one action whose code index ties it to a function of the table.
void WriteObjects(ContainerWriter& w, const GameDescription& game, FunctionTable& table)
{
    int version = game.header.formatVersion;
    w.BeginChunk("OBJT");
    uint32_t list = w.ListHeader(uint32_t(game.objects.size()));
    for (size_t i = 0; i < game.objects.size(); ++i) {
        const Object& o = game.objects[i];
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(o.name);
        w.S32(o.sprite);
        w.U32(o.visible), w.U32(o.solid);
        w.S32(o.depth);
        w.U32(o.persistent);
        w.S32(o.parent), w.S32(o.mask);
        if (version > 5) {
            w.U32(o.usesPhysics), w.U32(o.sensor);
            w.S32(o.shape);
            w.F32(o.density), w.F32(o.restitution);
            w.S32(o.collisionGroup);
            w.F32(o.linearDamping), w.F32(o.angularDamping);
            // The point count stands ahead of the fields that format 9 added, and the points
            // themselves after these, so the count cannot be moved next to its data.
            w.U32(uint32_t(o.points.size()));
            if (version >= 9) {
                w.F32(o.friction);
                w.U32(o.awake), w.U32(o.kinematic);
            }
            for (const auto& [x, y] : o.points) w.F32(x), w.F32(y);
        }
        // The slot number is the event kind, so a kind without events still gets a list, with zero
        // entries. Within a kind, events keep the order of the description.
        uint32_t kinds = w.ListHeader(15);
        for (int kind = 0; kind < 15; ++kind) {
            std::vector<const ObjectEvent*> events;
            for (const ObjectEvent& e : o.events) {
                // The pass for kind 0 looks at each event of the object, so a kind such as 15 is
                // refused before the first event list is written instead of being silently
                // dropped.
                if (e.kind < 0 || e.kind > 14) throw std::invalid_argument("event kind outside 0..14 in object " + o.name);
                if (e.kind == kind) events.push_back(&e);
            }
            w.Patch(kinds + uint32_t(kind) * 4, w.Position());
            uint32_t eventList = w.ListHeader(uint32_t(events.size()));
            for (size_t e = 0; e < events.size(); ++e) {
                w.Patch(eventList + uint32_t(e) * 4, w.Position());
                w.S32(events[e]->subtype);
                uint32_t actions = w.ListHeader(1);
                w.Patch(actions, w.Position());
                // Action record: the event's code index at byte 32.
                for (int word = 0; word < 8; ++word) w.U32(0);
                w.S32(table.Add(EventFunctionName(o.name, kind, events[e]->subtype)));
            }
        }
    }
    w.EndChunk();
}

void WriteLegacyTile(ContainerWriter& w, const RoomTile& g)
{
    w.S32(g.x), w.S32(g.y), w.S32(g.background), w.S32(g.sourceX), w.S32(g.sourceY);
    w.S32(g.width), w.S32(g.height), w.S32(g.depth), w.S32(g.id);
    w.F32(GameRecord_Finite(g.scaleX, 1.0f)), w.F32(GameRecord_Finite(g.scaleY, 1.0f));
    w.U32(g.colour);
}

// The layer list at the reserved field, then each layer record (word-aligned,
// so that a tile layer's cells can be used where they lie).
void WriteRoomLayers(ContainerWriter& w, const Room& r, uint32_t listField)
{
    w.Align(4);
    w.Patch(listField, w.Position());
    const uint32_t list = w.ListHeader(uint32_t(r.layers.size()));
    for (size_t i = 0; i < r.layers.size(); ++i) {
        const RoomLayer& l = r.layers[i];
        w.Align(4);
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(l.name, !l.name.empty());
        w.S32(l.id), w.S32(l.type), w.S32(l.depth);
        w.F32(l.x), w.F32(l.y), w.F32(l.hspeed), w.F32(l.vspeed);
        w.U32(l.visible);
        // Filled in for type 3 layers alone: the two offset fields have to stand side by side, so
        // the lists they point at are written after the switch.
        uint32_t tilesAt = 0, spritesAt = 0;
        switch (l.type) {
        case 1:
            w.U32(l.backgroundVisible), w.U32(l.foreground), w.S32(l.backgroundSprite);
            w.U32(l.htiled), w.U32(l.vtiled), w.U32(l.stretch), w.U32(l.backgroundColour);
            w.F32(l.imageIndex), w.F32(l.imageSpeed), w.S32(l.speedType);
            break;
        case 2:
            w.S32(int32_t(l.instances.size()));
            for (int32_t id : l.instances) w.S32(id);
            break;
        case 3:
            tilesAt = w.Reserve(), spritesAt = w.Reserve();
            break;
        case 4:
            // A 20 x 15 layer needs 300 cells. The signs are tested first because a negative size
            // would turn into a huge number in the cast to size_t.
            if (l.width < 0 || l.height < 0 || l.cells.size() != size_t(l.width) * size_t(l.height))
                throw std::invalid_argument("room " + r.name + ": a tile layer has width x height cells");
            w.S32(l.tileset), w.S32(l.width), w.S32(l.height);
            for (uint32_t cell : l.cells) w.U32(cell);
            break;
        default: break;
        }
        if (l.type == 3) {
            w.Patch(tilesAt, w.Position());
            const uint32_t tiles = w.ListHeader(uint32_t(l.tiles.size()));
            for (size_t t = 0; t < l.tiles.size(); ++t) {
                w.Patch(tiles + uint32_t(t) * 4, w.Position());
                WriteLegacyTile(w, l.tiles[t]);
            }
            w.Patch(spritesAt, w.Position());
            const uint32_t sprites = w.ListHeader(uint32_t(l.sprites.size()));
            for (size_t s = 0; s < l.sprites.size(); ++s) {
                const RoomLayerSprite& g = l.sprites[s];
                w.Patch(sprites + uint32_t(s) * 4, w.Position());
                w.String(g.name, !g.name.empty());
                w.S32(g.sprite), w.S32(g.x), w.S32(g.y);
                w.F32(g.scaleX), w.F32(g.scaleY);
                w.U32(g.colour);
                w.F32(g.speed);
                w.S32(g.speedType);
                w.F32(g.frame), w.F32(g.rotation);
            }
        }
    }
}

// The record holds fixed fields and four offsets; the lists they point at follow as backgrounds,
// views, instances and tiles. Code indices are asked for in writing order: the room's creation
// code, then for each instance its creation code and its pre-create code.
void WriteRooms(ContainerWriter& w, const GameDescription& game, FunctionTable& table)
{
    w.BeginChunk("ROOM");
    uint32_t list = w.ListHeader(uint32_t(game.rooms.size()));
    for (size_t i = 0; i < game.rooms.size(); ++i) {
        const Room& r = game.rooms[i];
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(r.name);
        w.String(r.caption);
        w.S32(r.width), w.S32(r.height), w.S32(r.speed);
        w.U32(r.persistent);
        w.U32(r.colour);
        w.U32(r.drawColour);
        w.S32(table.Code(r.creationCode));
        w.U16(r.flags);
        const bool layers = game.header.majorVersion >= 2;
        if (!layers && !r.layers.empty()) throw std::invalid_argument("room " + r.name + ": layers are new-format only");
        w.U16(layers ? 2 : 0); // layer format
        // The declarators are evaluated from left to right, so the four fields lie in this order
        // in the record; the lists fill them in further down.
        uint32_t backgroundsAt = w.Reserve(), viewsAt = w.Reserve(), instancesAt = w.Reserve(), tilesAt = w.Reserve();
        w.U32(r.physicsWorld);
        for (int32_t v : r.unused) w.S32(v);
        w.F32(r.gravityX), w.F32(r.gravityY), w.F32(r.pixelsToMetres);
        // The argument reserves the field before the call starts writing, so the offset sits
        // directly behind the physics values, while the layer data goes between the record and its
        // background list.
        if (layers) WriteRoomLayers(w, r, w.Reserve());

        w.Patch(backgroundsAt, w.Position());
        uint32_t backgrounds = w.ListHeader(uint32_t(r.backgrounds.size()));
        for (size_t b = 0; b < r.backgrounds.size(); ++b) {
            const RoomBackground& g = r.backgrounds[b];
            w.Patch(backgrounds + uint32_t(b) * 4, w.Position());
            w.U32(g.visible), w.U32(g.foreground);
            w.S32(g.index), w.S32(g.x), w.S32(g.y);
            w.U32(g.tileX), w.U32(g.tileY);
            w.S32(g.speedX), w.S32(g.speedY);
            w.U32(g.stretch);
        }
        w.Patch(viewsAt, w.Position());
        uint32_t views = w.ListHeader(uint32_t(r.views.size()));
        for (size_t v = 0; v < r.views.size(); ++v) {
            const RoomView& g = r.views[v];
            w.Patch(views + uint32_t(v) * 4, w.Position());
            w.U32(g.visible);
            w.S32(g.viewX), w.S32(g.viewY), w.S32(g.viewWidth), w.S32(g.viewHeight);
            w.S32(g.portX), w.S32(g.portY), w.S32(g.portWidth), w.S32(g.portHeight);
            w.S32(g.borderX), w.S32(g.borderY), w.S32(g.speedX), w.S32(g.speedY), w.S32(g.follow);
        }
        w.Patch(instancesAt, w.Position());
        uint32_t instances = w.ListHeader(uint32_t(r.instances.size()));
        for (size_t n = 0; n < r.instances.size(); ++n) {
            const RoomInstance& g = r.instances[n];
            w.Patch(instances + uint32_t(n) * 4, w.Position());
            w.S32(g.x), w.S32(g.y), w.S32(g.object), w.S32(g.id);
            w.S32(table.Code(g.creationCode));
            w.F32(GameRecord_Finite(g.scaleX, 1.0f)), w.F32(GameRecord_Finite(g.scaleY, 1.0f));
            w.U32(g.colour);
            w.F32(GameRecord_Finite(g.rotation, 0.0f));
            w.S32(table.Code(g.preCreateCode));
        }
        w.Patch(tilesAt, w.Position());
        uint32_t tiles = w.ListHeader(uint32_t(r.tiles.size()));
        for (size_t t = 0; t < r.tiles.size(); ++t) {
            const RoomTile& g = r.tiles[t];
            w.Patch(tiles + uint32_t(t) * 4, w.Position());
            WriteLegacyTile(w, g);
        }
    }
    w.EndChunk();
}

// Fields that name a texture-page entry, patched with the entry's offset once
// TPAG is written.
struct EntryFields {
    std::vector<std::pair<uint32_t, int32_t>> fields; // field position, entry index
};

// A record has the common fields, then one of two headers, then a body chosen by kind: 1 for
// vector data, 2 for a skeleton, and otherwise frames with masks. Frames are written as reserved
// fields, to be filled once TPAG exists.
void WriteSprites(ContainerWriter& w, const GameDescription& game, EntryFields& entries)
{
    if (game.sprites.empty()) return;
    const bool newFormat = game.header.majorVersion >= 2;
    w.BeginChunk("SPRT");
    uint32_t list = w.ListHeader(uint32_t(game.sprites.size()));
    for (size_t i = 0; i < game.sprites.size(); ++i) {
        const Sprite& s = game.sprites[i];
        if (!s.present) {
            w.Patch(list + uint32_t(i) * 4, 0);
            continue;
        }
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(s.name);
        w.S32(s.width), w.S32(s.height);
        w.S32(s.boxLeft), w.S32(s.boxRight), w.S32(s.boxBottom), w.S32(s.boxTop);
        w.U32(s.transparent), w.U32(s.smooth), w.U32(s.preload);
        w.S32(s.boxMode);
        w.U32(s.precise);
        w.S32(s.originX), w.S32(s.originY);
        if (s.extendedHeader) {
            // -1 stands where the older layout has its frame count. A count does not read as -1,
            // so this marks the newer header.
            w.S32(-1);
            w.U32(0);
            w.S32(s.kind);
            if (newFormat) w.F32(s.playbackSpeed), w.S32(s.playbackSpeedType);
        } else {
            if (s.kind != 0) throw std::invalid_argument("sprite " + s.name + ": only the newer record layout has a kind");
            w.U32(uint32_t(s.frames.size()));
        }
        // Checks the index here because WriteTexturePages later uses it to look up a position
        // without a test of its own. A frame named twice gets two fields that end up with the same
        // offset.
        auto entryList = [&] {
            for (int32_t frame : s.frames) {
                if (frame < 0 || size_t(frame) >= game.texturePages.size())
                    throw std::invalid_argument("sprite " + s.name + " names a texture-page entry that does not exist");
                entries.fields.emplace_back(w.Reserve(), frame);
            }
        };
        if (s.kind == 1) {
            w.S32(s.vectorVersion);
            if (s.vectorVersion >= 8) w.U32(uint32_t(s.frames.size())), entryList();
            else if (!s.frames.empty()) throw std::invalid_argument("sprite " + s.name + ": vector data below version 8 names no entries");
            w.Bytes(s.body.data(), s.body.size());
        } else if (s.kind == 2 && !s.skeletonJson.empty()) {
            // The texts are scrambled in place, so copies are made and the description stays as it
            // was. The three sizes come first, then the blocks in the same order.
            std::vector<uint8_t> json(s.skeletonJson.begin(), s.skeletonJson.end());
            std::vector<uint8_t> atlas(s.skeletonAtlas.begin(), s.skeletonAtlas.end());
            SkeletonText_Scramble(json.data(), json.size(), false);
            SkeletonText_Scramble(atlas.data(), atlas.size(), false);
            w.U32(0);
            w.U32(uint32_t(json.size()));
            w.U32(uint32_t(atlas.size()));
            w.U32(uint32_t(s.skeletonImage.size()));
            w.U32(s.skeletonPageWidth);
            w.U32(s.skeletonPageHeight);
            w.Bytes(json.data(), json.size());
            w.Bytes(atlas.data(), atlas.size());
            w.Bytes(s.skeletonImage.data(), s.skeletonImage.size());
        } else if (s.kind == 2) {
            w.U32(0);
            for (uint32_t word : s.skeletonWords) w.U32(word);
            w.Bytes(s.body.data(), s.body.size());
        } else {
            // An old-format reader takes no frame count behind the newer header.
            if (s.extendedHeader && !newFormat && !s.frames.empty())
                throw std::invalid_argument("sprite " + s.name + ": the newer record layout holds no frames in an old-format game");
            // New-format games give the count behind the header while it is still 0.
            if (newFormat && (s.extendedHeader || s.frames.empty())) w.U32(uint32_t(s.frames.size()));
            // The count has gone out by now. For 3 frames in a new-format game, the older header
            // already gave 3, while the newer one is followed by 3 here; with no frames the older
            // header's 0 is followed by a second 0.
            entryList();
            // Rows are padded to whole bytes at one bit per pixel: a sprite 33 wide and 10 high
            // takes 5 bytes a row and 50 a mask.
            const size_t maskBytes = size_t((s.width + 7) / 8) * size_t(s.height);
            w.U32(uint32_t(s.masks.size()));
            for (const std::vector<uint8_t>& mask : s.masks) {
                if (mask.size() != maskBytes) throw std::invalid_argument("a mask of sprite " + s.name + " has the wrong size");
                w.Bytes(mask.data(), mask.size());
            }
        }
        // Masks and raw bodies can end between word boundaries, so the next record is brought back
        // to one.
        w.Align(4);
    }
    w.EndChunk();
}

// An old-format record ends with the texture-page field. A new-format one goes on with the tile
// set, or with a single 0 when there is none.
void WriteBackgrounds(ContainerWriter& w, const GameDescription& game, EntryFields& entries)
{
    if (game.backgrounds.empty()) return;
    const bool newFormat = game.header.majorVersion >= 2;
    w.BeginChunk("BGND");
    uint32_t list = w.ListHeader(uint32_t(game.backgrounds.size()));
    for (size_t i = 0; i < game.backgrounds.size(); ++i) {
        const Background& b = game.backgrounds[i];
        if (!b.present) {
            w.Patch(list + uint32_t(i) * 4, 0);
            continue;
        }
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(b.name);
        w.U32(b.transparent), w.U32(b.smooth), w.U32(b.preload);
        if (b.entry < 0) {
            w.U32(0);
        } else {
            if (size_t(b.entry) >= game.texturePages.size())
                throw std::invalid_argument("background " + b.name + " names a texture-page entry that does not exist");
            entries.fields.emplace_back(w.Reserve(), b.entry);
        }
        if (!newFormat) {
            if (!b.tileSet.empty())
                throw std::invalid_argument("background " + b.name + ": tile-set words are new-format only");
            continue;
        }
        if (b.tileSet.empty()) {
            w.U32(0);
            continue;
        }
        if (b.tileSet.size() != 9) throw std::invalid_argument("background " + b.name + ": a tile set has 9 words");
        w.U32(2);
        for (int k = 0; k < 7; ++k) w.S32(b.tileSet[size_t(k)]);
        w.U32(0); // not read
        w.S32(b.tileSet[7]), w.S32(b.tileSet[8]);
        // Words 5 and 6 of the tile set give the size of the table, with negative values taken as
        // 0. The product is formed in 64 bits so that two large words do not overflow.
        const int64_t entries = int64_t(std::max(b.tileSet[5], 0)) * int64_t(std::max(b.tileSet[6], 0));
        if (!b.frameTable.empty() && int64_t(b.frameTable.size()) != entries)
            throw std::invalid_argument("background " + b.name + ": the frame table has tile count x frames entries");
        // Without a table, the default repeats a number as often as word 6 says: with word 5 at 3
        // and word 6 at 2 the six entries are 0, 0, 1, 1, 2, 2.
        for (int64_t k = 0; k < entries; ++k)
            w.S32(b.frameTable.empty() ? int32_t(k / std::max(b.tileSet[6], 1)) : b.frameTable[size_t(k)]);
    }
    w.EndChunk();
}

// Refers to texture pages in the same way as sprites and backgrounds, so it too must run before
// WriteTexturePages. The character map follows the last font as a bare run of 256 codes, with code
// c mapped to itself if the description gives no map.
void WriteFonts(ContainerWriter& w, const GameDescription& game, EntryFields& entries)
{
    if (game.fonts.empty()) return;
    if (!game.fontCharMap.empty() && game.fontCharMap.size() != 256)
        throw std::invalid_argument("the font character map holds 256 codes");
    w.BeginChunk("FONT");
    uint32_t list = w.ListHeader(uint32_t(game.fonts.size()));
    for (size_t i = 0; i < game.fonts.size(); ++i) {
        const Font& f = game.fonts[i];
        if (!f.present) {
            w.Patch(list + uint32_t(i) * 4, 0);
            continue;
        }
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(f.name);
        w.String(f.faceName);
        w.S32(f.size);
        w.U32(f.bold), w.U32(f.italic);
        w.U16(f.first);
        w.U8(f.charset), w.U8(f.antialias);
        w.U32(f.last);
        if (f.pageEntry >= 0) {
            if (size_t(f.pageEntry) >= game.texturePages.size())
                throw std::invalid_argument("font " + f.name + " names a texture-page entry that does not exist");
            entries.fields.emplace_back(w.Reserve(), f.pageEntry);
        } else {
            w.U32(0);
        }
        w.F32(f.scaleX), w.F32(f.scaleY);
        uint32_t glyphs = w.ListHeader(uint32_t(f.glyphs.size()));
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyph& glyph = f.glyphs[g];
            w.Patch(glyphs + uint32_t(g) * 4, w.Position());
            w.U16(glyph.code);
            // Signed values go out as 16-bit two's complement, so an offset of -1 is written as
            // 65535; the order in this list is the field order.
            for (int16_t v : {glyph.x, glyph.y, glyph.width, glyph.height, glyph.shift, glyph.offset})
                w.U16(uint16_t(v));
            w.U16(uint16_t(glyph.kerning.size()));
            for (const auto& [other, amount] : glyph.kerning) w.U16(uint16_t(other)), w.U16(uint16_t(amount));
        }
    }
    for (int c = 0; c < 256; ++c) w.U16(game.fontCharMap.empty() ? uint16_t(c) : game.fontCharMap[size_t(c)]);
    w.EndChunk();
}

// Also writes the audio group names, so a game without sounds has neither chunk.
void WriteSounds(ContainerWriter& w, const GameDescription& game)
{
    if (game.sounds.empty()) return;
    w.BeginChunk("SOND");
    uint32_t list = w.ListHeader(uint32_t(game.sounds.size()));
    for (size_t i = 0; i < game.sounds.size(); ++i) {
        const Sound& s = game.sounds[i];
        if (!s.present) {
            w.Patch(list + uint32_t(i) * 4, 0);
            continue;
        }
        // Sounds of group 0 name entries of the container; other groups' of their own files.
        if (s.group == 0 && s.audioIndex >= int32_t(game.audioFiles.size()))
            throw std::invalid_argument("sound " + s.name + " names an audio entry that does not exist");
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(s.name);
        w.U32(s.flags);
        w.String(s.type);
        w.String(s.fileName);
        w.U32(s.effects);
        w.F32(s.volume), w.F32(s.pan);
        w.S32(s.group), w.S32(s.audioIndex);
    }
    w.EndChunk();
    w.BeginChunk("AGRP");
    uint32_t groups = w.ListHeader(uint32_t(game.audioGroups.size()));
    for (size_t i = 0; i < game.audioGroups.size(); ++i) {
        w.Patch(groups + uint32_t(i) * 4, w.Position());
        w.String(game.audioGroups[i]);
    }
    w.EndChunk();
}

// Serves both the game container and the separate audio group files. An empty list writes no
// chunk; otherwise a record is the byte length followed by the data.
void WriteAudioFiles(ContainerWriter& w, const std::vector<std::vector<uint8_t>>& audioFiles)
{
    if (audioFiles.empty()) return;
    w.BeginChunk("AUDO");
    uint32_t list = w.ListHeader(uint32_t(audioFiles.size()));
    for (size_t i = 0; i < audioFiles.size(); ++i) {
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.U32(uint32_t(audioFiles[i].size()));
        w.Bytes(audioFiles[i].data(), audioFiles[i].size());
    }
    w.EndChunk();
}

// Runs after the writers that fill entries and resolves their fields. Since those writers have
// checked their indices against the same page list, at can be indexed directly.
void WriteTexturePages(ContainerWriter& w, const std::vector<TexturePage>& pages, uint32_t textureCount,
                       const EntryFields& entries)
{
    w.BeginChunk("TPAG");
    uint32_t list = w.ListHeader(uint32_t(pages.size()));
    std::vector<uint32_t> at(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        const TexturePage& p = pages[i];
        at[i] = w.Position();
        w.Patch(list + uint32_t(i) * 4, w.Position());
        for (uint16_t v : {p.x, p.y, p.width, p.height, p.offsetX, p.offsetY, p.cropWidth, p.cropHeight, p.fullWidth,
                           p.fullHeight})
            w.U16(v);
        w.U16(uint16_t(GameRecord_TextureIndex(p.texture, textureCount)));
    }
    // A record is eleven 16-bit values, 22 bytes, so an odd number of records would end between
    // word boundaries.
    w.Align(4);
    w.EndChunk();
    // Patch takes a container position, so it reaches back into SPRT, BGND and FONT, which are
    // closed by now.
    for (const auto& [field, entry] : entries.fields) w.Patch(field, at[size_t(entry)]);
}

void WriteTextures(ContainerWriter& w, const GameDescription& game)
{
    bool newFormat = game.header.majorVersion >= 2;
    w.BeginChunk("TXTR");
    uint32_t list = w.ListHeader(uint32_t(game.textures.size()));
    // Positions of the image offset fields, kept because the images go after the whole run of
    // records.
    std::vector<uint32_t> imageFields;
    for (size_t i = 0; i < game.textures.size(); ++i) {
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.U32(game.textures[i].flags);
        if (newFormat) w.U32(game.textures[i].mipLevels);
        imageFields.push_back(w.Reserve());
    }
    for (size_t i = 0; i < game.textures.size(); ++i) {
        w.Patch(imageFields[i], w.Position());
        w.Bytes(game.textures[i].image.data(), game.textures[i].image.size());
    }
    w.EndChunk();
}

// Returns the first chunk with the tag, or null; a second one of the same tag is passed over. The
// pointer leads into game and is good as long as game.extraChunks is unchanged.
const Chunk* FindExtra(const GameDescription& game, const char* tag)
{
    for (const Chunk& chunk : game.extraChunks)
        if (chunk.tag == tag) return &chunk;
    return nullptr;
}

// CODE, VARI and FUNC of a bytecode game. In the newer layout the bytecode
// blocks stand before the entry records, each record pointing at its block by
// an offset relative to that field; in the older layout the block follows the
// record's name and length.
void WriteBytecode(ContainerWriter& w, const GameDescription& game)
{
    const Bytecode& b = game.bytecode;
    bool newer = game.header.formatVersion >= 15;
    std::vector<uint32_t> blocks(b.entries.size()); // container offset of each entry's first word
    // Writes the given words unpatched and notes where they start. strings and chain compute
    // positions from blocks, so they must run after the words of every entry are out.
    auto words = [&](size_t i) {
        blocks[i] = w.Position();
        for (uint32_t v : b.entries[i].words) w.U32(v);
    };
    auto strings = [&] {
        for (const BytecodeString& s : b.strings) {
            const CodeOccurrence& o = s.at;
            // offset counts bytes to a word of the entry, and the operand is the word after it,
            // which must lie in the entry too. In an entry of 3 words, offset 4 passes with
            // operand word 2, while offset 8 would need word 3 and is refused.
            if (o.entry < 0 || size_t(o.entry) >= b.entries.size() || o.offset % 4 != 0 ||
                o.offset / 4 + 1 >= b.entries[size_t(o.entry)].words.size())
                throw std::invalid_argument("string operand outside its code entry");
            w.Patch(blocks[size_t(o.entry)] + o.offset + 4, w.StringIndex(s.text));
        }
    };
    w.BeginChunk("CODE");
    uint32_t list = w.ListHeader(uint32_t(b.entries.size()));
    if (newer) {
        for (size_t i = 0; i < b.entries.size(); ++i) words(i);
        strings();
    }
    for (size_t i = 0; i < b.entries.size(); ++i) {
        const BytecodeEntry& e = b.entries[i];
        w.Patch(list + uint32_t(i) * 4, w.Position());
        w.String(e.name);
        w.U32(uint32_t(e.words.size() * 4));
        if (newer) {
            w.U16(e.localsCount);
            w.U16(e.argumentWord);
            // Position is still that of this field, as the value is computed before S32 writes it.
            // The block lies before it, so the result is negative: a block at 1000 and a field at
            // 1100 give -100.
            w.S32(int32_t(int64_t(blocks[i]) - int64_t(w.Position())));
            w.U32(e.startOffset);
        } else {
            words(i);
        }
    }
    // In the older layout the blocks are written inside the loop, so the operands can be set just
    // now, with all positions known.
    if (!newer) strings();
    w.EndChunk();

    // Chains the occurrences through their operand words, keeping the given
    // word's keptBits; the container offset of the first occurrence (0: none).
    auto chain = [&](const std::vector<CodeOccurrence>& occurrences, uint32_t keptBits) {
        std::vector<uint32_t> at;
        for (const CodeOccurrence& o : occurrences) {
            if (o.entry < 0 || size_t(o.entry) >= b.entries.size() || o.offset % 4 != 0 ||
                o.offset / 4 + 1 >= b.entries[size_t(o.entry)].words.size())
                throw std::invalid_argument("occurrence outside its code entry");
            at.push_back(blocks[size_t(o.entry)] + o.offset);
        }
        for (size_t i = 0; i < at.size(); ++i) {
            const CodeOccurrence& o = occurrences[i];
            uint32_t given = b.entries[size_t(o.entry)].words[o.offset / 4 + 1];
            // Occurrences at 1000, 1024 and 1100 get the distances 24, 76 and 0. The bits under
            // keptBits stay as given, and the distance takes the rest; for functions nothing is
            // kept and the whole word is distance.
            uint32_t distance = i + 1 < at.size() ? at[i + 1] - at[i] : 0;
            w.Patch(at[i] + 4, (given & keptBits) | (distance & ~keptBits));
        }
        return at.empty() ? 0u : at[0];
    };
    w.BeginChunk("VARI");
    // The older layout has neither these counts nor the scope and index of a variable.
    if (newer) w.S32(b.globalCount), w.S32(b.instanceCount), w.S32(b.localCount);
    for (const BytecodeVariable& v : b.variables) {
        w.String(v.name);
        if (newer) w.S32(v.scope), w.S32(v.index);
        w.U32(uint32_t(v.occurrences.size()));
        // The distance takes the low 28 bits of the operand in the newer layout, 29 in the older.
        w.U32(chain(v.occurrences, newer ? 0xf0000000u : 0xe0000000u));
    }
    w.EndChunk();
    w.BeginChunk("FUNC");
    if (newer) w.U32(uint32_t(b.functions.size()));
    for (const BytecodeFunction& f : b.functions) {
        w.String(f.name);
        w.U32(uint32_t(f.occurrences.size()));
        w.U32(chain(f.occurrences, 0));
    }
    if (newer) {
        w.U32(uint32_t(b.locals.size()));
        for (const BytecodeLocals& l : b.locals) {
            w.U32(uint32_t(l.names.size()));
            w.String(l.codeName);
            for (size_t i = 0; i < l.names.size(); ++i) w.U32(uint32_t(i)), w.String(l.names[i]);
        }
    }
    w.EndChunk();
}

// These three tags are held back from the plain copy of extra chunks because Pack writes them
// itself.
bool IsCodeChunk(const std::string& tag) { return tag == "CODE" || tag == "VARI" || tag == "FUNC"; }

} // namespace

const char* EventKindName(int kind) { return GameLink_EventKindName(kind); }

// WriteScripts enters scripts in the table under this name, so a caller can use it to find a
// script's index in PackResult::functions.
std::string ScriptFunctionName(const std::string& script) { return GameLink_ScriptFunctionName(script); }

std::string EventFunctionName(const std::string& object, int kind, int subtype)
{
    return GameLink_EventFunctionName(object, kind, subtype);
}

// Code indices depend on the sequence below: bytecode entries first, then scripts, events, room
// code and global init code. Sprites, backgrounds and fonts must precede the texture pages, which
// fill in their offsets. An exception leaves no partial result, since the writer is local.
PackResult Pack(const GameDescription& game, PackCheck check)
{
    ContainerWriter w;
    FunctionTable table;
    // A bytecode game's code indices are its entries': names first take their entry's index.
    for (const BytecodeEntry& entry : game.bytecode.entries) table.Add(entry.name);
    WriteHeader(w, game);
    WriteOptions(w, game.options);
    w.RawChunk("LANG", std::vector<uint8_t>(12, 0));
    WriteExtensions(w, game.extensions);
    WriteSounds(w, game);
    EntryFields entries;
    WriteSprites(w, game, entries);
    WriteBackgrounds(w, game, entries);
    WritePaths(w, game.paths);
    WriteScripts(w, game.scripts, table);
    w.BeginChunk("GLOB");
    w.U32(uint32_t(game.globalInitCode.size()));
    std::vector<uint32_t> globFields;
    // The fields are reserved here and filled after the rooms, so that these names are numbered
    // behind those of scripts, events and rooms unless they were already known.
    for (size_t i = 0; i < game.globalInitCode.size(); ++i) globFields.push_back(w.Reserve());
    w.EndChunk();
    WriteShaders(w, game.shaders);
    WriteFonts(w, game, entries);
    WriteObjects(w, game, table);
    WriteRooms(w, game, table);
    for (size_t i = 0; i < game.globalInitCode.size(); ++i) w.Patch(globFields[i], uint32_t(table.Add(game.globalInitCode[i])));
    w.RawChunk("DAFL", {});
    WriteTexturePages(w, game.texturePages, uint32_t(game.textures.size()), entries);
    for (const Chunk& chunk : game.extraChunks)
        if (!IsCodeChunk(chunk.tag)) w.RawChunk(chunk.tag.c_str(), chunk.data);
    if (!game.bytecode.entries.empty())
        WriteBytecode(w, game);
    else
        for (const char* tag : {"CODE", "VARI", "FUNC"}) {
            // Without bytecode, a code chunk is copied from the description, or written empty if
            // it has none, so the three are present in both cases.
            const Chunk* given = FindExtra(game, tag);
            w.RawChunk(tag, given ? given->data : std::vector<uint8_t>());
        }
    // The writers above put in the strings, and the two below add none; a chunk that adds strings
    // belongs before this line.
    w.StringChunk(game.strings);
    WriteTextures(w, game);
    WriteAudioFiles(w, game.audioFiles);
    PackResult result;
    result.container = w.Finish();
    // What the runner would refuse is not written.
    if (check == PackCheck::RefuseWhatTheRunnerRefuses) {
        try {
            GameCheck_Container(result.container.data(), uint32_t(result.container.size()));
        } catch (const GameDataError& e) {
            throw std::invalid_argument(e.what());
        }
    }
    result.functions = table.names_;
    return result;
}

// The file is a container holding just AUDO. GameCheck_Container is not run on it, and an empty
// list gives a container without a chunk.
std::vector<uint8_t> PackAudioGroupFile(const std::vector<std::vector<uint8_t>>& audioFiles)
{
    ContainerWriter w;
    WriteAudioFiles(w, audioFiles);
    return w.Finish();
}

} // namespace vlpack
