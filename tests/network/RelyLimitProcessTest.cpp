// A bytecode game run by the real runner as a whole process sends reliable
// datagrams to a port where nobody answers: what waits for acknowledgement is
// bounded for that destination, and the sends past the bound give -5 with one
// line on the debug console.
#include <gtest/gtest.h>

#include <string>

#include "Assembler.h"
#include "support/GameBuilders.h"
#include "support/GameProcess.h"

namespace {

TEST(RelyLimitProcess, PacketsToASilentPeerStopAtTheirLimit)
{
    vlpack::GameDescription game;
    game.header.gameName = "Rely Limit Fixture";
    game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    game.bytecode.localCount = 1;
    game.bytecode.globalCount = 2;
    game.bytecode.variables = {{"socket", -5, 0, {}}, {"bytes", -5, 1, {}}};
    // Forty sends of 60,000 bytes (60,012 a packet) to port 9 of this machine.
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), R"(
        push.i 0
        conv.i.v
        push.i 1                ; network_socket_udp
        conv.i.v
        call.i network_create_socket_ext 2
        pop.v.v global 100000
        push.v global 100000    ; reliable datagrams on for it
        push.i 2
        conv.i.v
        call.i network_set_config 2
        popz.v
        push.i 1
        conv.i.v
        push.i 0                ; buffer_fixed
        conv.i.v
        push.i 60000
        conv.i.v
        call.i buffer_create 3
        pop.v.v global 100001
        pushi 0
    loop:
        push.i 60000
        conv.i.v
        push.v global 100001
        push.i 9
        conv.i.v
        push.s "127.0.0.1"
        conv.s.v
        push.v global 100000
        call.i network_send_udp 5
        call.i show_debug_message 1
        popz.v
        pushi 1
        add.i.i
        dup.i 0
        push.i 40
        set.i.i lt
        bt loop
        popz.i
        exit.i
    )");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), "call.i game_end 0\npopz.v\nexit.i");
    std::string text, debug;
    GameRunOptions options;
    options.debugLog = &debug;
    const ProcessResult result = RunGameHeadless("rely_limit", game, &text, options);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << text;
    // 17 packets fit in 1 MiB; the other 23 are refused.
    std::string expected;
    for (int i = 0; i < 40; ++i) expected += i < 17 ? "60000\n" : "-5\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    const std::string line = "network_send_udp: 127.0.0.1:9 has not acknowledged 1020204 bytes of reliable datagrams; "
                             "nothing more is sent to it until it does\n";
    const size_t at = debug.find(line);
    EXPECT_NE(at, std::string::npos) << debug;
    EXPECT_EQ(debug.find(line, at + 1), std::string::npos) << "one line, not one per refusal";
}

} // namespace
