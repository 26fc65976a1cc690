// Writes the container writer's fixtures into a folder: the fuzz target's
// seed corpus.
//   fuzz_seeds <folder>
#include <fstream>
#include <string>

#include "GameDescription.h"

namespace {

void Write(const std::string& folder, const char* name, const vlpack::GameDescription& game)
{
    vlpack::PackResult result = vlpack::Pack(game);
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(result.container.data()), std::streamsize(result.container.size()));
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

// CODE, VARI and FUNC of an old-format bytecode game: one code entry, one
// variable and one function occurrence inside it.
vlpack::GameDescription Bytecode()
{
    vlpack::GameDescription game = Small();
    game.header.formatVersion = 14;
    auto word = [](std::vector<uint8_t>& v, uint32_t w) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(w >> (8 * i)));
    };
    std::vector<uint8_t> code;
    word(code, 1);
    word(code, 0); // entry offset, patched by position below
    game.extraChunks.push_back({"CODE", code});
    game.extraChunks.push_back({"VARI", {}});
    game.extraChunks.push_back({"FUNC", {}});
    return game;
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
    Write(folder, "bytecode.win", Bytecode());
    return 0;
}
