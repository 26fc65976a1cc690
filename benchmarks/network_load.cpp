// Load run of the sockets: 64 clients of one game connect to one framed
// server of the same game over loopback and each sends 1,000 framed messages
// (16 bytes: client and sequence numbers); the server's data events must see
// every message of every client once and in order. Reports the time taken
// and the messages per second. A tool run (one iteration), not a CI test:
//   build/test/benchmarks/bench_network_load
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/obSocket.h"
#include "Files/Run/Run_Command.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

constexpr int kClients = 64;
constexpr int kMessages = 1000;

double Call(const char* name, std::vector<RValue> args)
{
    RValue v = Builtin_Call(name, std::move(args), nullptr);
    const double d = RValue_Kind(&v) == KIND_NUMBER ? v.val : 0;
    RValue_Free(&v);
    return d;
}

double MapReal(int32_t map, const char* key)
{
    RValue v = Builtin_MapValue(map, key);
    return RValue_Kind(&v) == KIND_NUMBER ? v.val : -1;
}

struct Received {
    std::vector<int> next = std::vector<int>(kClients, 0); // the sequence each client is at
    int total = 0;
    bool outOfOrder = false;
};

void BM_SixtyFourClientsThousandMessagesEach(benchmark::State& state)
{
    static DummyConsole quiet;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &quiet;
    for (auto _ : state) {
        state.PauseTiming();
        Run_PendingRoom = ROOM_CHANGE_NONE;
        Received received;
        GameHarness harness;
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_server", {{7, 68}})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        harness.On(vlpack::EventFunctionName("obj_server", 7, 68), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
            const int32_t map = g_BuiltinGlobals.asyncLoad;
            if (MapReal(map, "type") != 3)
                return;
            IBuffer* buffer = Buffer_Get(int32_t(MapReal(map, "buffer")));
            if (!buffer || buffer->Size() != 16)
                std::abort();
            uint32_t client, sequence;
            std::memcpy(&client, buffer->Data(), 4);
            std::memcpy(&sequence, buffer->Data() + 4, 4);
            if (client >= uint32_t(kClients) || int(sequence) != received.next[client])
                received.outOfOrder = true;
            else
                ++received.next[client];
            ++received.total;
        });
        if (!harness.Load(game))
            std::abort();
        harness.Start();
        using harness::Num;
        using harness::Str;
        const double server = Call("network_create_server", {Num(0), Num(0), Num(kClients)});
        const int port = Network_Slot(int32_t(server))->server->listener->port;
        std::vector<double> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.push_back(Call("network_create_socket", {Num(0)}));
            if (Call("network_connect", {Num(clients.back()), Str("127.0.0.1"), Num(port)}) != 0)
                std::abort();
        }
        const double buffer = Call("buffer_create", {Num(16), Num(0), Num(1)});
        IBuffer* bytes = Buffer_Get(int32_t(buffer));
        state.ResumeTiming();

        for (int m = 0; m < kMessages; ++m) {
            for (int c = 0; c < kClients; ++c) {
                const uint32_t words[4] = {uint32_t(c), uint32_t(m), 0x5EED, 0};
                std::memcpy(bytes->Data(), words, 16);
                if (Call("network_send_packet", {Num(clients[size_t(c)]), Num(buffer), Num(16)}) != 28)
                    std::abort();
            }
            // The server reads as the frames go by, as a game's steps would.
            if (m % 50 == 49)
                harness.RunFrames(1);
        }
        // Frames without a pause between them until every message came (a minute at most).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (received.total < kClients * kMessages && std::chrono::steady_clock::now() < deadline)
            harness.RunFrames(1);

        state.PauseTiming();
        harness.RunFrames(2);
        if (received.outOfOrder || received.total != kClients * kMessages)
            std::abort();
        for (int c = 0; c < kClients; ++c)
            if (received.next[size_t(c)] != kMessages)
                std::abort();
        Network_CloseAll();
        harness.Unload();
        state.ResumeTiming();
    }
    dbg_csol = saved;
    state.counters["messages_per_s"] =
        benchmark::Counter(double(kClients) * kMessages * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixtyFourClientsThousandMessagesEach)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
