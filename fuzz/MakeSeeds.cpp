// Writes the container writer's fixtures into a folder: the fuzz target's
// seed corpus.
//   fuzz_seeds <folder>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameDescription.h"
#include "TextureFont.h"

namespace {

using Image = std::vector<uint8_t>;

void WriteImage(const std::string& folder, const char* name, const Image& image)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
}

void Write(const std::string& folder, const char* name, const vlpack::GameDescription& game)
{
    WriteImage(folder, name, vlpack::Pack(game).container);
}

// Container offset of the data of the chunk with that tag (0 when none).
uint32_t ChunkData(const Image& image, const char* tag)
{
    for (size_t pos = 8; pos + 8 <= image.size();) {
        uint32_t length;
        std::memcpy(&length, &image[pos + 4], 4);
        if (std::memcmp(&image[pos], tag, 4) == 0) return uint32_t(pos + 8);
        pos += 8 + length;
    }
    return 0;
}
uint32_t Word(const Image& image, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, &image[at], 4);
    return v;
}
void PutWord(Image& image, uint32_t at, uint32_t v) { std::memcpy(&image[at], &v, 4); }

// Every entry of the chunk's own list names the record of entry `to`.
Image ShareRecords(Image image, const char* tag, uint32_t to)
{
    const uint32_t list = ChunkData(image, tag);
    const uint32_t record = Word(image, list + 4 + 4 * to);
    for (uint32_t i = 0; i < Word(image, list); ++i)
        PutWord(image, list + 4 + 4 * i, record);
    return image;
}

vlpack::GameDescription Small()
{
    vlpack::GameDescription game;
    game.scripts = {{"getsign"}, {"init"}};
    vlpack::Object player;
    player.name = "obj_player";
    player.events = {{0, 0}, {3, 0}, {2, 5}, {4, 1}};
    player.points = {{0, 0}, {4, 4}};
    vlpack::Object wall;
    wall.name = "obj_wall";
    wall.parent = 0;
    game.objects = {player, wall};
    vlpack::Room room;
    room.name = "room0";
    vlpack::RoomInstance instance;
    instance.creationCode = "vls_Instance_100001";
    room.instances = {instance};
    room.tiles.resize(2);
    game.rooms = {room};
    game.texturePages.resize(2);
    game.texturePages[1].texture = 1;
    game.textures = {{1, 0, {0x89, 'P', 'N', 'G'}}, {0, 0, {0x89, 'P', 'N', 'G', 0}}};
    game.options.constants = {{"SPEED", "4"}, {"@@DrawColour", "0xff"}, {"NAME", "garden"}};
    game.globalInitCode = {"vls_Global_0"};
    return game;
}

// A bytecode game in the older (format 14) or newer (format 16) layout: two
// code entries whose push and call instructions are chained to a variable used
// in both entries and a script called from the first.
vlpack::GameDescription Bytecode(int formatVersion)
{
    constexpr uint32_t kPushVariable = 0xC005FFFFu;
    constexpr uint32_t kCall = 0xD9020001u;
    constexpr uint32_t kExit = 0x9D0F0000u;
    constexpr uint32_t kReference = 0xA0000000u;
    vlpack::GameDescription game = Small();
    game.header.formatVersion = formatVersion;
    vlpack::BytecodeEntry first;
    first.name = "vls_Script_init";
    first.words = {kPushVariable, kReference, kCall, 0, kPushVariable, kReference, kExit};
    first.localsCount = 1;
    first.argumentWord = 2;
    vlpack::BytecodeEntry second;
    second.name = "vls_Object_obj_player_Create_0";
    second.words = {kPushVariable, kReference, kExit};
    game.bytecode.entries = {first, second};
    game.bytecode.globalCount = 1;
    game.bytecode.instanceCount = 2;
    game.bytecode.localCount = 1;
    game.bytecode.variables = {{"speed", -1, 0, {{0, 0}, {1, 0}}}, {"dir", -1, 1, {{0, 16}}}};
    game.bytecode.functions = {{"init", {{0, 8}}}};
    game.bytecode.locals = {{"vls_Script_init", {"arguments"}}};
    return game;
}

// A game whose texture pages are the image test fixtures, good and bad.
vlpack::GameDescription Images()
{
    vlpack::GameDescription game = Small();
    game.textures.clear();
    for (const char* name : {"rgb_3x2.png", "palette_trns.png", "grey16_2x1.png", "grey_16x8.jpg", "cmyk_8x8.jpg",
                             "transparent_4x2.gif", "rgb_3x2.bmp", "truncated.png", "corrupt.jpg", "corrupt.gif"}) {
        std::ifstream in(std::string(VL_SOURCE_DIR) + "/tests/images/data/" + name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        game.textures.push_back({0, 0, bytes});
    }
    return game;
}

// A game whose only texture page is 10,000 x 10,000 zeros in 12 KB: more
// than the device holds, refused before any pixel is made.
vlpack::GameDescription ZeroPage()
{
    vlpack::GameDescription game = Small();
    std::ifstream in(std::string(VL_SOURCE_DIR) + "/tests/images/data/zeros_10000x10000.png", std::ios::binary);
    game.textures = {{0, 0, std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())}};
    for (auto& page : game.texturePages) page.texture = 0;
    return game;
}

// Two overlapping instances with precise sprites of stored masks (collision
// events test them), with a vector and a skeleton record in the newer layout.
vlpack::GameDescription Sprites(uint32_t majorVersion)
{
    vlpack::GameDescription game = Small();
    game.header.majorVersion = majorVersion;
    vlpack::Sprite ring;
    ring.name = "spr_ring";
    ring.width = ring.height = 9;
    ring.boxRight = ring.boxBottom = 8;
    ring.originX = ring.originY = 4;
    ring.precise = true;
    ring.extendedHeader = majorVersion >= 2;
    ring.frames = {0, 1};
    std::vector<uint8_t> bits(18, 0x80);
    bits[0] = bits[16] = 0xFF;
    ring.masks = {bits, std::vector<uint8_t>(18, 0xFF)};
    game.sprites = {ring};
    if (majorVersion >= 2) {
        vlpack::Sprite vector;
        vector.name = "spr_vector";
        vector.extendedHeader = true;
        vector.kind = 1;
        vector.frames = {1};
        // A vector data block of version 8 with no items, no frames and no masks.
        vector.body = {0, 0, 0, 0x80, 8, 0, 0, 0};
        vector.body.resize(vector.body.size() + 10 * 4, 0);
        vlpack::Sprite skeleton;
        skeleton.name = "spr_skeleton";
        skeleton.extendedHeader = true;
        skeleton.kind = 2;
        skeleton.skeletonWords[0] = 2;
        skeleton.skeletonWords[1] = 2;
        skeleton.body = {'{', '}', 'a', 0};
        game.sprites.push_back(vector);
        game.sprites.push_back(skeleton);
    }
    game.objects[0].sprite = 0;
    game.objects[1].sprite = 0;
    game.objects[1].events = {{4, 0}};
    vlpack::RoomInstance second;
    second.object = 1;
    second.x = 5;
    second.y = 3;
    second.id = 100002;
    game.rooms[0].instances.push_back(second);
    return game;
}

// A game with two texture fonts made from a Debian font file, one empty
// font slot and a character map.
vlpack::GameDescription Fonts()
{
    vlpack::GameDescription game = Small();
    game.texturePages.clear();
    game.textures.clear();
    const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    vlpack::Font menu = vlpack::MakeTextureFont(game, file, 12, vlpack::CodeRange(32, 127), "fnt_menu");
    std::vector<uint16_t> codes = vlpack::CodeRange(32, 90);
    codes.push_back(0x25AF);
    vlpack::Font title = vlpack::MakeTextureFont(game, file, 20, codes, "fnt_title");
    title.glyphs[0].kerning = {{65, -1}};
    vlpack::Font empty;
    empty.present = false;
    game.fonts = {menu, empty, title};
    game.fontCharMap.resize(256);
    for (int i = 0; i < 256; ++i) game.fontCharMap[size_t(i)] = uint16_t(i < 128 ? i : 63);
    return game;
}

// A new-format game whose room has a layer of each type over a tile set.
vlpack::GameDescription Layers()
{
    vlpack::GameDescription game = Small();
    game.header.majorVersion = 2;
    vlpack::Background set;
    set.name = "ts_seed";
    set.tileSet = {16, 16, 1, 1, 4, 6, 2, 100000, 0};
    game.backgrounds = {set};
    vlpack::RoomLayer background, instances, assets, tiles;
    background.name = "Back", background.id = 1, background.type = 1, background.depth = 400;
    background.hspeed = 1, background.imageSpeed = 2, background.speedType = 1;
    instances.name = "Instances", instances.id = 2, instances.type = 2, instances.depth = 100;
    instances.instances = {100001, 100002, 100001};
    assets.name = "Assets", assets.id = 3, assets.type = 3, assets.depth = 200;
    assets.tiles.resize(2);
    assets.sprites.resize(2);
    assets.sprites[0].name = "spr";
    tiles.name = "Tiles", tiles.id = 4, tiles.type = 4, tiles.depth = 300, tiles.tileset = 0;
    tiles.width = 3, tiles.height = 2;
    tiles.cells = {1, 0x10000002, 0x20000003, 0x40000004, 0x70000005, 6};
    for (vlpack::Room& room : game.rooms)
        room.layers = {background, instances, assets, tiles};
    return game;
}

// Every entry of the first room's layer list names its first layer record.
Image ShareLayers(Image image)
{
    const uint32_t room = Word(image, ChunkData(image, "ROOM") + 4);
    const uint32_t list = Word(image, room + 88);
    const uint32_t record = Word(image, list + 4);
    for (uint32_t i = 0; i < Word(image, list); ++i)
        PutWord(image, list + 4 + 4 * i, record);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    std::string folder = argv[1];
    Write(folder, "small.win", Small());
    vlpack::GameDescription v10 = Small();
    v10.header.formatVersion = 10;
    Write(folder, "version10.win", v10);
    vlpack::GameDescription newFormat = Small();
    newFormat.header.majorVersion = 2;
    Write(folder, "newformat.win", newFormat);
    vlpack::GameDescription oldOptions = Small();
    oldOptions.options.currentLayout = false;
    Write(folder, "oldoptions.win", oldOptions);
    vlpack::GameDescription extensions = Small();
    vlpack::Extension e;
    e.name = "Tools";
    vlpack::ExtensionFile f;
    f.fileName = "tools.dll";
    f.functions = {{"ext_ping", 0, 2, 2, "Ping", {1, 2}}};
    e.files = {f};
    extensions.extensions = {e};
    Write(folder, "extensions.win", extensions);
    Write(folder, "bytecode-older.win", Bytecode(14));
    Write(folder, "bytecode-newer.win", Bytecode(16));
    Write(folder, "images.win", Images());
    Write(folder, "zero-page.win", ZeroPage());
    Write(folder, "sprites-older.win", Sprites(1));
    Write(folder, "sprites-newer.win", Sprites(2));

    // Shapes of hostile containers: list entries that share one record, a
    // reference chain that comes back to its instruction, a name that lies
    // in old-format code (which loading rewrites).
    vlpack::GameDescription many = Small();
    for (int k = 0; k < 40; ++k)
        many.objects[0].events.push_back({9, 65535 - k});
    for (int n = 0; n < 30; ++n) {
        vlpack::Object plain;
        plain.name = "obj_plain" + std::to_string(n);
        many.objects.push_back(plain);
        many.rooms.push_back(many.rooms[0]);
        many.rooms.back().name = "room" + std::to_string(n + 1);
    }
    const Image packed = vlpack::Pack(many).container;
    WriteImage(folder, "shared-objects.win", ShareRecords(packed, "OBJT", 0));
    WriteImage(folder, "shared-rooms.win", ShareRecords(packed, "ROOM", 0));
    Image chain = vlpack::Pack(Bytecode(16)).container;
    PutWord(chain, ChunkData(chain, "VARI") + 12 + 12, 5); // "speed": five uses, the last two in place
    WriteImage(folder, "chain-revisit.win", chain);
    Image older = vlpack::Pack(Bytecode(14)).container;
    const uint32_t objects = ChunkData(older, "OBJT");
    // obj_player's name: the first code entry's bytecode, its length word before it.
    PutWord(older, Word(older, objects + 4), Word(older, ChunkData(older, "CODE") + 4) + 8);
    WriteImage(folder, "name-in-old-code.win", older);
    Write(folder, "fonts.win", Fonts());
    Write(folder, "layers.win", Layers());
    vlpack::GameDescription manyLayers = Layers();
    for (int n = 0; n < 40; ++n)
        manyLayers.rooms[0].layers.push_back(manyLayers.rooms[0].layers[3]);
    WriteImage(folder, "shared-layers.win", ShareLayers(vlpack::Pack(manyLayers).container));
    return 0;
}
