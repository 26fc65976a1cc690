#pragma once
// The small bytecode game of the debug-information fuzz target and its seeds:
// a script, a Create and a Step event of one object (the Step event calls the
// script), an instance's and the room's creation codes; and good debug files
// for it, whose code records follow the game's code indices.
#include <string>
#include <vector>

#include "Assembler.h"
#include "DebugInfoWriter.h"
#include "GameDescription.h"

namespace debuginfofuzz {

inline vlpack::GameDescription Game()
{
    vlpack::GameDescription game;
    vlpack::Object object;
    object.name = "obj_step";
    object.events = {{0, 0}, {3, 0}};
    game.objects = {object};
    vlpack::Room room;
    room.name = "room0";
    room.creationCode = "rc_room0";
    vlpack::RoomInstance first, second;
    first.creationCode = "cc_first";
    second.id = 100002;
    second.creationCode = "cc_second";
    room.instances = {first, second};
    game.rooms = {room};
    game.scripts = {{"scr_water"}};
    vlpack::Assemble(game, vlpack::ScriptFunctionName("scr_water"), "pushi 5\npopz.i\nexit.i");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_step", 0, 0), "pushi 1\npopz.i\npushi 2\npopz.i");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_step", 3, 0),
                     "pushi 1\npopz.i\ncall.i scr_water 0\npopz.v\npushi 2\npopz.i");
    vlpack::Assemble(game, "cc_first", "pushi 3\npopz.i");
    vlpack::Assemble(game, "cc_second", "pushi 4\npopz.i");
    vlpack::Assemble(game, "rc_room0", "pushi 5\npopz.i");
    game.bytecode.localCount = 1;
    game.bytecode.locals = {{vlpack::EventFunctionName("obj_step", 3, 0), {"tmp"}}};
    return game;
}

// Debug files for the game: every record with its text and lines (one with a
// "#line" mark and one with a multi-byte character), and one naming fewer
// records than the game has, with odd word counts and positions past the text.
inline std::vector<std::vector<uint8_t>> Seeds()
{
    return {vlpack::DebugInfoFile({{"x = 5\n", {0, 0}},
                                   {"a = 1\nb = 2\n", {0, 0, 8, 6}},
                                   {"a = 1\nscr_water()\n#line step 40\nb = 2\n", {0, 0, 8, 6, 20, 33}},
                                   {"c = \xc3\xa9t\xc3\xa9\n", {0, 0, 4, 5}},
                                   {"d = 4\n", {0, 0}},
                                   {"e = 5\n", {0, 2}}},
                                  {"room0_first", "room0_second"}),
            vlpack::DebugInfoFile({{"x", {0, 0, 4}}, {"", {8, 100, 0, 1000000}}}, {"only"})};
}

} // namespace debuginfofuzz
