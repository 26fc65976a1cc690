// A bytecode game's framed server run by the real runner, against peers of
// the test: clients whose frames are refused do not cost the server its next
// client; the game destroys its server while a client is still connected and
// makes it again on the same port; a runner started at once after one that
// refused and closed clients listens on the same port; a second live listener
// on a port is still refused.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "Assembler.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Networking/obSocket.h"
#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "Host/Socket/HostSocket.h"
#include "NetworkFixture.h"
#include "support/GameBuilders.h"
#include "support/Process.h"
#include "support/TestPaths.h"

namespace {

// A port no one listens on now.
int FreePort()
{
    const int h = HostSocket_Create(Host::SocketKind::Stream);
    EXPECT_EQ(HostSocket_Bind(h, Network_Loopback(0)), 0);
    Host::SocketAddress local;
    EXPECT_TRUE(HostSocket_LocalAddress(h, &local));
    HostSocket_Close(h);
    return local.port;
}

std::string CreateServer(int port)
{
    return "push.i 4\nconv.i.v\npush.i " + std::to_string(port) +
           "\nconv.i.v\npush.i 0\nconv.i.v\ncall.i network_create_server 3\n";
}

// Create: a server on the port (its number printed), then a second one on the
// same port (printed: -1). Networking event: a data event destroys the server
// and makes it again on the port (the new number printed).
vlpack::GameDescription ServerGame(int port)
{
    vlpack::GameDescription game;
    game.header.gameName = "Server Port Fixture";
    game.objects = {MakeObject("obj_server", {{0, 0}, {7, 68}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    game.bytecode.localCount = 1;
    game.bytecode.globalCount = 1;
    game.bytecode.variables = {{"server", -5, 0, {}}};
    const char* print = "call.i show_debug_message 1\npopz.v\n";
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_server", 0, 0),
                     CreateServer(port) + "pop.v.v global 100000\npush.v global 100000\n" + print +
                         CreateServer(port) + print + "exit.i");
    Variable_InitBuiltins();
    const int asyncLoad = Variable_FindBuiltin("async_load");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_server", 7, 68),
                     "push.s \"type\"\nconv.s.v\npush.v self " + std::to_string(asyncLoad) +
                         "\ncall.i ds_map_find_value 2\npush.d 3\nset.d.v eq\nbf done\n"
                         "push.v global 100000\ncall.i network_destroy 1\npopz.v\n" +
                         CreateServer(port) + "pop.v.v global 100000\npush.v global 100000\n" + print +
                         "done:\nexit.i");
    return game;
}

void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// A client through the handshake; -1 when the server does not answer it.
int Handshaken(int port)
{
    const int h = rawpeer::Connect(port);
    if (rawpeer::Read(h, 18, Nap) != std::string("VL:Tessel-Connect\0", 18) ||
        !rawpeer::Send(h, rawpeer::ClientAnswer()) ||
        rawpeer::Read(h, 12, Nap) != rawpeer::Words({kNetworkServerAnswer[0], kNetworkServerAnswer[1], 12})) {
        HostSocket_Close(h);
        return -1;
    }
    return h;
}

// A runner of the game, its debug messages in a file of its own.
struct GameRun {
    std::string log;
    std::unique_ptr<ChildProcess> child;
    bool Printed(const std::string& text) { return WaitForFileText(log, text, 30); }
    std::string Text() const { return ReadTextFile(log) + child->Output(); }
};

class ServerPortProcess : public ::testing::Test {
protected:
    GameRun Start(const std::string& name)
    {
        const std::string dir = TestPaths::MakeTempDir(name.c_str());
        const std::vector<uint8_t> container = vlpack::Pack(ServerGame(port)).container;
        WriteBinaryFile(dir + "/game.win", std::vector<unsigned char>(container.begin(), container.end()));
        const std::string exe = TestPaths::RunnerExecutable();
        GameRun run;
        run.log = dir + "/log.txt";
        run.child = std::make_unique<ChildProcess>(
            exe, std::vector<std::string>{exe, "-headless", "-game", dir + "/game.win", "-output", run.log});
        return run;
    }
    void End(GameRun& run)
    {
        run.child->Signal(SIGTERM);
        const ProcessResult result = run.child->Wait(60);
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
    int port = FreePort();
};

TEST_F(ServerPortProcess, RefusedFramesLeaveTheServerToItsNextClientsAndItsPortToTheNextListener)
{
    GameRun run = Start("serverport1");
    // The second live listener on the port is refused.
    ASSERT_TRUE(run.Printed("0\n-1\n")) << run.Text();
    // More refused frames than the server has places for clients: a packet
    // size below the header's, then a frame above the limit.
    for (int i = 0; i < 6; ++i) {
        const int h = Handshaken(port);
        ASSERT_GE(h, 0) << "client " << i << "\n" << run.Text();
        ASSERT_TRUE(rawpeer::Send(h, i % 2 ? rawpeer::Words({0xDEADC0DE, 12, 64u << 20})
                                           : rawpeer::Words({0xBE11C0DE, 44, 4})));
        EXPECT_TRUE(rawpeer::Closed(h, Nap)) << "client " << i;
        HostSocket_Close(h);
    }
    // The next client is greeted, answered and read: its message makes the
    // game destroy the server while this client is connected and make it again
    // on the same port.
    const int kept = Handshaken(port);
    ASSERT_GE(kept, 0) << run.Text();
    ASSERT_TRUE(rawpeer::Send(kept, rawpeer::Words({0xDEADC0DE, 12, 2}) + "hi"));
    EXPECT_TRUE(run.Printed("0\n-1\n0\n")) << run.Text();
    const int next = Handshaken(port);
    EXPECT_GE(next, 0) << run.Text();
    End(run);
    HostSocket_Close(kept);
    HostSocket_Close(next);

    // At once, while the connections the runner closed wait out their time:
    // a new runner listens on the port and serves a client.
    GameRun again = Start("serverport2");
    EXPECT_TRUE(again.Printed("0\n-1\n")) << again.Text();
    const int client = Handshaken(port);
    EXPECT_GE(client, 0) << again.Text();
    End(again);
    HostSocket_Close(client);
}

} // namespace
