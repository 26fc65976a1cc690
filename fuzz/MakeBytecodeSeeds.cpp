// Writes bytecode containers made with the assembler into a folder: the seed
// corpus of the bytecode fuzz target (every instruction family, both layouts).
//   fuzz_bytecode_seeds <folder>
#include <fstream>
#include <string>

#include "Assembler.h"
#include "GameDescription.h"

namespace {

void Write(const std::string& folder, const std::string& name, const vlpack::GameDescription& game)
{
    std::vector<uint8_t> image = vlpack::Pack(game, vlpack::PackCheck::Unchecked).container;
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
}

vlpack::GameDescription Game(int formatVersion)
{
    vlpack::GameDescription game;
    game.header.formatVersion = formatVersion;
    game.globalInitCode = {"init"};
    vlpack::Object object;
    object.name = "obj_a";
    object.events = {{0, 0}, {3, 0}};
    game.objects = {object};
    vlpack::Room room;
    room.name = "room0";
    room.instances = {vlpack::RoomInstance()};
    game.rooms = {room};
    game.bytecode.localCount = 2;
    vlpack::Assemble(game, "init", R"(
        push.s "ab"
        push.s "cd"
        add.s.s
        dup.s 0
        set.s.s lt
        popz.b
        push.d 2.5
        conv.d.v
        call.i floor 1
        push.l 9000000000
        conv.l.v
        add.v.v
        popz.v
        exit.i
    )");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_a", 0, 0), R"(
        pushi 0
    loop:
        pushi 1
        add.i.i
        dup.i 0
        push.i 300
        set.i.i lt
        bt loop
        conv.i.v
        dup.v 0
        dup.v 0x0111
        pop.e.v 4
        popz.v
        push.s "7"
        conv.s.i
        pushi 3
        mod.i.i
        pushi 2
        shl.i.i
        neg.i
        not.i
        popz.i
        exit.i
    )");
    const int step = vlpack::Assemble(game, vlpack::EventFunctionName("obj_a", 3, 0), R"(
        pushg 100000
        popz.v
        pushl 100001
        popz.v
        pushb 90
        popz.v
        push.b true
        pushi 1
        and.i.b
        push.f 1.5
        conv.f.d
        pushi 7
        rem.i.d
        popz.d
        popz.b
        ret.v
    )");
    // The global the Step event reads, bound through VARI.
    vlpack::BytecodeVariable global;
    global.name = "score";
    global.scope = -5;
    global.index = 0;
    global.occurrences = {{step, 0}};
    game.bytecode.variables = {global};
    game.bytecode.globalCount = 1;
    return game;
}

// Script calls (a recursion without end), with blocks over the room's
// instances, variables by target and a method call of a number.
vlpack::GameDescription CallsGame()
{
    vlpack::GameDescription game = Game(16);
    game.scripts = {{"rec"}};
    game.bytecode.instanceCount = 1;
    vlpack::Assemble(game, vlpack::ScriptFunctionName("rec"), R"(
        push.v arg 0
        pushi 1
        add.i.v
        call.i rec 1
        ret.v
    )");
    vlpack::Assemble(game, "calls", R"(
        push.d 1
        conv.d.v
        pop.v.v self 100000
        pushi 0
        pushenv end
    start:
        push.v self 100000
        push.v other 100000
        add.v.v
        pop.v.v global 100000
        pushi 2
        push.v self 100000 []
        popz.v
        popenv.drop
        b out
    end:
        popenv start
    out:
        pushi -3
        pushenv end2
    start2:
        push.v local 100001
        popz.v
    end2:
        popenv start2
        push.d 0
        conv.d.v
        call.i rec 1
        popz.v
        push.d 1
        conv.d.v
        push.d 2
        conv.d.v
        call.v 0
        ret.v
    )");
    return game;
}

// A game of the object mode (the object layer built at its start): a new
// object through the scope chain's constructor, a member written and read,
// an element by key, a throw caught by a try block.
vlpack::GameDescription ObjectModeGame()
{
    vlpack::GameDescription game = Game(16);
    game.header.infoFlags |= 0x8000;
    game.bytecode.instanceCount = 4;
    const char* const names[] = {"prototype", "[[Elements]]", "value", "Object"};
    for (int i = 0; i < 4; ++i)
        game.bytecode.variables.push_back({names[i], -1, i, {}});
    vlpack::Assemble(game, "objects", R"(
        push.i -1
        conv.i.v
        push.i @catch
        conv.i.v
        call.i @@try_hook@@ 2
        popz.v
        push.v scope 100003
        call.i @@new@@ 1
        pop.v.v global 100000
        push.d 7
        conv.d.v
        push.v global 100000
        pop.v.v member 100002
        push.s "value"
        conv.s.v
        push.v global 100000
        push.v key 0
        push.v global 100000
        push.v member 100002
        add.v.v
        call.i @@throw@@ 1
        popz.v
        call.i @@try_unhook@@ 0
        popz.v
        exit.i
    catch:
        call.i @@try_unhook@@ 0
        popz.v
        call.i @@finish_catch@@ 0
        popz.v
        ret.v
    )");
    return game;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string folder = argv[1];
    Write(folder, "bytecode_new", Game(16));
    Write(folder, "bytecode_old", Game(14));
    Write(folder, "bytecode_calls", CallsGame());
    Write(folder, "bytecode_object_mode", ObjectModeGame());
    return 0;
}
