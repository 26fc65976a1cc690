/*
 * Builds a GameDescription from JSON text by walking a json-c tree. ReadDescription parses the
 * text, then hands the sub-objects to a reader per record type, and these copy fields through the
 * small typed helpers Int, Bool, Float and Text. The helpers look keys up with Get and leave the
 * target untouched when it finds nothing, so defaults come from the description's own types. Lists
 * go through Each, which calls back once per element. The tree stays owned by ReadDescription; the
 * readers borrow pointers and copy values out.
 */
#include "JsonDescription.h"

#include <json-c/json.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace vlpack {

namespace {

// json-c hands back a JSON null as a null pointer, so a key set to null reads the same as a
// missing key. The test of o lets a null list element pass through the readers, which then leave
// the record at its defaults.
json_object* Get(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

template <class T>
void Int(json_object* o, const char* key, T& out)
{
    // The value is read as 64 bits and then cast, so unsigned 32-bit values such as 4278190080
    // arrive whole. A narrower T wraps: 70000 read into a 16-bit field becomes 4464.
    if (json_object* v = Get(o, key)) out = T(json_object_get_int64(v));
}
void Bool(json_object* o, const char* key, bool& out)
{
    if (json_object* v = Get(o, key)) out = json_object_get_boolean(v);
}
void Float(json_object* o, const char* key, float& out)
{
    if (json_object* v = Get(o, key)) out = float(json_object_get_double(v));
}
void Text(json_object* o, const char* key, std::string& out)
{
    // json-c returns the JSON text of a value that is not a string, so the number 5 is read as
    // "5". The assignment copies it, as the buffer belongs to the tree.
    if (json_object* v = Get(o, key)) out = json_object_get_string(v);
}

// A missing list means no calls to f; a key with another type of value throws, and the message
// names the key.
template <class F>
void Each(json_object* o, const char* key, F f)
{
    json_object* array = Get(o, key);
    if (array == nullptr) return;
    if (!json_object_is_type(array, json_type_array)) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
    for (size_t i = 0; i < json_object_array_length(array); ++i) f(json_object_array_get_idx(array, i));
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void ReadHeader(json_object* o, Header& h)
{
    Int(o, "formatVersion", h.formatVersion);
    Int(o, "majorVersion", h.majorVersion);
    Bool(o, "debuggerDisabled", h.debuggerDisabled);
    Text(o, "fileName", h.fileName);
    Text(o, "configName", h.configName);
    Text(o, "gameName", h.gameName);
    Text(o, "displayName", h.displayName);
    Int(o, "lastInstanceId", h.lastInstanceId);
    Int(o, "lastTileId", h.lastTileId);
    Int(o, "gameId", h.gameId);
    Int(o, "windowWidth", h.windowWidth);
    Int(o, "windowHeight", h.windowHeight);
    Int(o, "infoFlags", h.infoFlags);
    Int(o, "featureBits", h.featureBits);
    Int(o, "steamAppId", h.steamAppId);
    Float(o, "frameRate", h.frameRate);
    // Presence is recorded apart from the content: an empty list sets roomOrderGiven and yields a
    // room order with no rooms, whereas a missing key makes WriteHeader fall back to 0, 1, 2 and
    // so on.
    if (Get(o, "roomOrder")) {
        h.roomOrderGiven = true;
        Each(o, "roomOrder", [&](json_object* v) { h.roomOrder.push_back(json_object_get_int(v)); });
    }
}

void ReadOptions(json_object* o, Options& p)
{
    Bool(o, "currentLayout", p.currentLayout);
    Int(o, "version", p.version);
    Int(o, "flags", p.flags);
    Int(o, "scale", p.scale);
    Int(o, "windowColour", p.windowColour);
    Int(o, "colourDepth", p.colourDepth);
    Int(o, "resolution", p.resolution);
    Int(o, "frequency", p.frequency);
    // An empty loading text still counts as given, which hasLoadingText passes on to WriteOptions.
    if (Get(o, "loadingText")) {
        p.hasLoadingText = true;
        Text(o, "loadingText", p.loadingText);
    }
    Each(o, "constants", [&](json_object* c) {
        // Fresh strings per element, so a constant without a value gets an empty one and not that
        // of the constant before it.
        std::string name, value;
        Text(c, "name", name);
        Text(c, "value", value);
        p.constants.emplace_back(name, value);
    });
}

void ReadObject(json_object* o, Object& b)
{
    Text(o, "name", b.name);
    Int(o, "sprite", b.sprite);
    Bool(o, "visible", b.visible);
    Bool(o, "solid", b.solid);
    Int(o, "depth", b.depth);
    Bool(o, "persistent", b.persistent);
    Int(o, "parent", b.parent);
    Int(o, "mask", b.mask);
    Bool(o, "usesPhysics", b.usesPhysics);
    Each(o, "events", [&](json_object* e) {
        ObjectEvent event;
        Int(e, "kind", event.kind);
        Int(e, "subtype", event.subtype);
        b.events.push_back(event);
    });
}

void ReadRoom(json_object* o, Room& r)
{
    Text(o, "name", r.name);
    Text(o, "caption", r.caption);
    Int(o, "width", r.width);
    Int(o, "height", r.height);
    Int(o, "speed", r.speed);
    Bool(o, "persistent", r.persistent);
    Int(o, "colour", r.colour);
    Text(o, "creationCode", r.creationCode);
    Each(o, "instances", [&](json_object* i) {
        RoomInstance n;
        Int(i, "x", n.x);
        Int(i, "y", n.y);
        Int(i, "object", n.object);
        Int(i, "id", n.id);
        Text(i, "creationCode", n.creationCode);
        Float(i, "scaleX", n.scaleX);
        Float(i, "scaleY", n.scaleY);
        Float(i, "rotation", n.rotation);
        r.instances.push_back(n);
    });
    Each(o, "layers", [&](json_object* l) {
        RoomLayer y;
        Text(l, "name", y.name);
        Int(l, "id", y.id);
        Int(l, "type", y.type);
        Int(l, "depth", y.depth);
        Float(l, "x", y.x);
        Float(l, "y", y.y);
        Float(l, "hspeed", y.hspeed);
        Float(l, "vspeed", y.vspeed);
        Bool(l, "visible", y.visible);
        Int(l, "backgroundSprite", y.backgroundSprite);
        Bool(l, "htiled", y.htiled);
        Bool(l, "vtiled", y.vtiled);
        Bool(l, "stretch", y.stretch);
        Int(l, "backgroundColour", y.backgroundColour);
        Float(l, "imageSpeed", y.imageSpeed);
        Each(l, "instances", [&](json_object* v) { y.instances.push_back(json_object_get_int(v)); });
        Each(l, "sprites", [&](json_object* v) {
            RoomLayerSprite sprite;
            Text(v, "name", sprite.name);
            Int(v, "sprite", sprite.sprite);
            Int(v, "x", sprite.x);
            Int(v, "y", sprite.y);
            Float(v, "scaleX", sprite.scaleX);
            Float(v, "scaleY", sprite.scaleY);
            Float(v, "rotation", sprite.rotation);
            y.sprites.push_back(sprite);
        });
        Int(l, "tileset", y.tileset);
        Int(l, "width", y.width);
        Int(l, "height", y.height);
        // json_object_get_int would clamp at 2147483647, so a cell with its top bit set, such as
        // 2147483649, has to be read as 64 bits and then cut to 32.
        Each(l, "cells", [&](json_object* v) { y.cells.push_back(uint32_t(json_object_get_int64(v))); });
        r.layers.push_back(y);
    });
}

} // namespace

GameDescription ReadDescription(const std::string& jsonText, const std::string& baseDir)
{
    // The unique_ptr releases the tree on return and also when a reader or ReadFile throws. The
    // pointers from Get are borrowed from this tree and must not outlive it.
    std::unique_ptr<json_object, decltype(&json_object_put)> root(json_tokener_parse(jsonText.c_str()), json_object_put);
    if (!root || !json_object_is_type(root.get(), json_type_object)) throw std::runtime_error("the description is not a JSON object");
    json_object* o = root.get();
    GameDescription game;
    if (json_object* h = Get(o, "header")) ReadHeader(h, game.header);
    if (json_object* p = Get(o, "options")) ReadOptions(p, game.options);
    Each(o, "scripts", [&](json_object* s) { game.scripts.push_back(Script{json_object_get_string(s)}); });
    Each(o, "globalInitCode", [&](json_object* s) { game.globalInitCode.push_back(json_object_get_string(s)); });
    Each(o, "objects", [&](json_object* v) {
        game.objects.emplace_back();
        ReadObject(v, game.objects.back());
    });
    Each(o, "rooms", [&](json_object* v) {
        game.rooms.emplace_back();
        ReadRoom(v, game.rooms.back());
    });
    Each(o, "texturePages", [&](json_object* v) {
        TexturePage p;
        Int(v, "x", p.x), Int(v, "y", p.y), Int(v, "width", p.width), Int(v, "height", p.height);
        Int(v, "fullWidth", p.fullWidth), Int(v, "fullHeight", p.fullHeight), Int(v, "texture", p.texture);
        // Has to follow the reads of width and height: a 64 x 32 entry gets a 64 x 32 crop.
        p.cropWidth = p.width, p.cropHeight = p.height;
        game.texturePages.push_back(p);
    });
    Each(o, "textures", [&](json_object* v) {
        Texture t;
        Int(v, "flags", t.flags);
        std::string image;
        Text(v, "image", image);
        // An empty base directory leaves the name as it is; otherwise "art" and "a.png" give
        // "art/a.png". A texture with no image name keeps empty data and opens no file.
        if (!image.empty()) t.image = ReadFile(baseDir.empty() ? image : baseDir + "/" + image);
        game.textures.push_back(std::move(t));
    });
    Each(o, "strings", [&](json_object* s) { game.strings.push_back(json_object_get_string(s)); });
    return game;
}

} // namespace vlpack
