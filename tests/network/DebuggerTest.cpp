// The debugger link over loopback with a client of our own: the handshake,
// a command list answered in one packet, the debug-information packet without
// a file, unknown commands, malformed requests, pause, resume and the frame
// loop, and the link served while a modal dialog holds the main thread.
#include <chrono>
#include <cstring>
#include <thread>
#include <gtest/gtest.h>

#include "Files/Base/RunState.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Host/MessageBox/HostMessageBox.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/obSocket.h"
#include "support/BuiltinHarness.h"
#include "NetworkFixture.h"
#include "support/BuiltinHarness.h"
#include "support/DialogForms.h"
#include "support/FakeClock.h"

namespace {

constexpr int32_t kFirst = 100001;

std::string Packet(uint32_t command, const std::string& payload)
{
    return rawpeer::Words({0xBE11C0DE, 44, uint32_t(16 + payload.size()), command}) + payload;
}

uint32_t WordAt(const std::string& bytes, size_t at)
{
    uint32_t w = 0;
    for (int i = 3; i >= 0; --i)
        w = w << 8 | uint8_t(bytes.at(at + size_t(i)));
    return w;
}

// The console text collected for the next frame update: a text that does not
// fit whole in what is left of its 32766 characters is dropped, shorter later
// ones still go in; the update takes the text and empties it. Collected only
// while forwarding is on.
TEST(DebuggerConsoleText, ATextThatDoesNotFitIsDroppedWholeWhileShorterOnesStillFit)
{
    auto update = [] {
        Buffer_Standard reply(64, eBuffer_Grow, 1);
        Debug_WriteMessages(&reply);
        uint32_t length = 0;
        std::memcpy(&length, reply.Data(), 4);
        return std::string(reinterpret_cast<const char*>(reply.Data()) + 4, length > 0 ? length - 1 : 0);
    };
    Debug_AppendMessage("before\n");
    EXPECT_EQ(update(), "");
    Debug_SetConsoleForwarding(true);
    const std::string block(4000, 'a');
    for (int i = 0; i < 8; ++i)
        Debug_AppendMessage(block.c_str());
    Debug_AppendMessage(std::string(767, 'b').c_str());
    Debug_AppendMessage(std::string(766, 'c').c_str());
    Debug_SetConsoleForwarding(false);
    Debug_AppendMessage("after\n");
    const std::string text = update();
    EXPECT_EQ(text.size(), 32766u);
    EXPECT_EQ(text.find('b'), std::string::npos);
    EXPECT_EQ(text.substr(32000), std::string(766, 'c'));
    EXPECT_EQ(update(), "");
}

// The link's server, with no debugger yet (Attach connects one).
class DebuggerLink : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Debug_StartServer(0)); }
    void TearDown() override
    {
        if (client >= 0)
            HostSocket_Close(client);
        Debug_DestroyServer();
    }
    void Attach()
    {
        client = rawpeer::Connect(Debug_ServerPort());
        ASSERT_EQ(rawpeer::Read(client, 18, Pump()), std::string("VL:Tessel-Connect\0", 18));
        ASSERT_TRUE(rawpeer::Send(client, rawpeer::ClientAnswer()));
        ASSERT_EQ(rawpeer::Read(client, 12, Pump()).size(), 12u);
        ASSERT_TRUE(game.Until([] { return Debug_IsConnected(); }));
    }
    std::function<void()> Pump()
    {
        return [this] { game.Frames(1); };
    }
    // One whole reply: its header, then the size it gives (frames run while it is awaited).
    std::string Reply() { return Reply(Pump()); }
    std::string Reply(const std::function<void()>& pump)
    {
        std::string head = rawpeer::Read(client, 8, pump);
        if (head.size() != 8)
            return head;
        const uint32_t size = WordAt(head, 4);
        if (size < 8 || size > (1u << 24))
            return head;
        return head + rawpeer::Read(client, size - 8, pump);
    }
    // Runs frames; true when nothing came from the link meanwhile.
    bool Silent(int frames)
    {
        game.Frames(frames);
        return HostSocket_Available(client) == 0;
    }
    NetworkGame game;
    int client = -1;
};

class DebuggerTest : public DebuggerLink {
protected:
    void SetUp() override
    {
        DebuggerLink::SetUp();
        Attach();
    }
};

TEST_F(DebuggerLink, PingsGoToTheirPortUntilADebuggerConnects)
{
    const int listener = HostSocket_Create(Host::SocketKind::Datagram);
    ASSERT_EQ(HostSocket_Bind(listener, rawpeer::Loopback(0)), 0);
    Host::SocketAddress at;
    ASSERT_TRUE(HostSocket_LocalAddress(listener, &at));
    ASSERT_TRUE(Debug_StartPing(at.port));
    const int32_t slot = Debug_PingSocket();
    ASSERT_GE(slot, 0);
    // The ping socket holds a slot of the table: a script's socket takes the next.
    EXPECT_EQ(game.Call("network_create_socket", {harness::Num(1)}), double(slot + 1));
    game.console.text.clear();
    EXPECT_EQ(rawpeer::Read(listener, 20, Pump()), rawpeer::Words({0xDEADC0DE, 12, 8}) + "VLT:Ping");
    EXPECT_NE(game.console.text.find("PingIP 127.0.0.1 Port:" + std::to_string(at.port) + "\n---sent= 20\n"),
              std::string::npos)
        << game.console.text;
    // At most one ping each half second.
    game.Frames(3);
    EXPECT_EQ(HostSocket_Available(listener), 0);
    Attach();
    EXPECT_NE(game.console.text.find("DebuggerDestroyIPSocket " + std::to_string(slot) + "\nDebugger connected\n"),
              std::string::npos)
        << game.console.text;
    EXPECT_EQ(Debug_PingSocket(), -1);
    EXPECT_FALSE(Network_Slot(slot)->inUse);
    EXPECT_TRUE(Network_Slot(slot + 1)->inUse);
    HostSocket_Close(listener);
}

TEST_F(DebuggerTest, ACommandListOfFrameUpdateAndStateIsOneReplyWithBothSections)
{
    EXPECT_NE(game.console.text.find("Debugger connected\n"), std::string::npos);
    // 19: two commands (1 and 11), then 1's request (echo 77, flags 0) and 11's (flags 0).
    ASSERT_TRUE(rawpeer::Send(client, Packet(19, rawpeer::Words({2, 1, 11, 77, 0, 0}))));
    const std::string r = Reply();
    ASSERT_GE(r.size(), 20u);
    EXPECT_EQ(WordAt(r, 0), 0xBE11C0DEu);
    EXPECT_EQ(WordAt(r, 4), r.size());
    EXPECT_EQ(WordAt(r, 8), 19u);
    EXPECT_EQ(WordAt(r, 12), 2u);
    size_t at = 16;
    EXPECT_EQ(WordAt(r, at), 1u);          // the frame update
    EXPECT_EQ(WordAt(r, at + 4), 0u);      // not paused
    EXPECT_EQ(WordAt(r, at + 8), 77u);     // the echo
    at += 12 + 4 + 4 + 8;                  // the old-format average, memory, u64 0
    const uint32_t textLength = WordAt(r, at);
    EXPECT_EQ(textLength, 1u);             // the empty console text and its zero
    at += 4 + textLength;
    EXPECT_EQ(WordAt(r, at), 0u);          // no profile
    at += 4;
    EXPECT_EQ(WordAt(r, at), 11u);         // the state
    EXPECT_EQ(WordAt(r, at + 4), 0u);      // not paused: the overview
    EXPECT_EQ(WordAt(r, at + 8), 0u);      // no globals asked for
    at += 12 + 6 * 4;                      // the data-structure counts
    EXPECT_EQ(WordAt(r, at), 0u);          // no instance list asked for
    EXPECT_EQ(at + 4, r.size());
}

TEST_F(DebuggerTest, FrameUpdateFlagsSwitchProfilingEvenWhereItWasNeverSetUp)
{
    // Profiling on (and the frame wait off): frames go on without a profile tree.
    ASSERT_TRUE(rawpeer::Send(client, Packet(1, rawpeer::Words({5, 3}))));
    const std::string r = Reply();
    ASSERT_GE(r.size(), 20u);
    EXPECT_EQ(WordAt(r, 16), 5u);
    EXPECT_TRUE(g_Profiler.Enabled());
    game.Frames(3);
    EXPECT_EQ(g_ProfilerActive, 0);
    ASSERT_TRUE(rawpeer::Send(client, Packet(1, rawpeer::Words({6, 0}))));
    EXPECT_EQ(WordAt(Reply(), 16), 6u);
    EXPECT_FALSE(g_Profiler.Enabled());
}

TEST_F(DebuggerTest, TheDebugInformationPacketWithoutAFileIsTwelveBytes)
{
    ASSERT_TRUE(rawpeer::Send(client, Packet(21, "")));
    EXPECT_EQ(Reply(), rawpeer::Words({0xBE11C0DE, 12, 0}));
    EXPECT_NE(game.console.text.find("Debug_SendOBDebug: packet size 12\n"), std::string::npos);
}

TEST_F(DebuggerTest, UnknownCommandsOnlyPrintTheirLine)
{
    game.console.text.clear();
    ASSERT_TRUE(rawpeer::Send(client, Packet(5, "") + Packet(99, "") + Packet(19, rawpeer::Words({1, 42}))));
    ASSERT_TRUE(game.Until([&] { return game.console.text.find("unknown command 42") != std::string::npos; }));
    EXPECT_NE(game.console.text.find("ProcessDebugPacket called with unknown command 5\n"), std::string::npos);
    EXPECT_NE(game.console.text.find("ProcessDebugPacket called with unknown command 99\n"), std::string::npos);
    EXPECT_NE(game.console.text.find("Debug_ReadCommand: unknown command 42\n"), std::string::npos);
    // The command list still answers: its count and the listed number.
    const std::string r = Reply();
    EXPECT_EQ(r, rawpeer::Words({0xBE11C0DE, 20, 19, 1, 42}));
    EXPECT_TRUE(Silent(3));
}

TEST_F(DebuggerTest, CountsBeyondThePacketAreNotRead)
{
    // Instance details for 2^32 - 1 ids, with none present; then a watch list likewise.
    ASSERT_TRUE(rawpeer::Send(client, Packet(7, rawpeer::Words({0xFFFFFFFFu}))));
    EXPECT_EQ(Reply(), rawpeer::Words({0xBE11C0DE, 12, 7}));
    ASSERT_TRUE(rawpeer::Send(client, Packet(10, rawpeer::Words({0x40000000u, 1}))));
    EXPECT_EQ(Reply(), rawpeer::Words({0xBE11C0DE, 12, 10}));
    // A command list too.
    ASSERT_TRUE(rawpeer::Send(client, Packet(19, rawpeer::Words({0x40000000u, 1}))));
    EXPECT_EQ(Reply(), rawpeer::Words({0xBE11C0DE, 12, 19}));
    // The link goes on serving.
    ASSERT_TRUE(rawpeer::Send(client, Packet(15, "")));
    EXPECT_EQ(Reply(), rawpeer::Words({0xBE11C0DE, 16, 15, 0xFFFFFFFFu}));
}

TEST_F(DebuggerTest, PauseHoldsTheStepsAndResumeLetsThemRunAgain)
{
    game.Frames(2);
    EXPECT_GT(game.steps, 0);
    ASSERT_TRUE(rawpeer::Send(client, Packet(3, "")));
    ASSERT_TRUE(game.Until([] { return Debug_IsPaused(); }));
    EXPECT_EQ(g_RunState.debuggerWait, 1);
    const int held = game.steps;
    game.Frames(5);
    EXPECT_EQ(game.steps, held);
    // While held the link still answers.
    ASSERT_TRUE(rawpeer::Send(client, Packet(15, "")));
    EXPECT_EQ(Reply().size(), 16u);
    ASSERT_TRUE(rawpeer::Send(client, Packet(4, "")));
    ASSERT_TRUE(game.Until([] { return !Debug_IsPaused(); }));
    EXPECT_EQ(g_RunState.debuggerWait, 0);
    game.Frames(2);
    EXPECT_GT(game.steps, held);
}

TEST_F(DebuggerTest, AStepLetsTheHeldGameGoOnToTheStepsTarget)
{
    ASSERT_TRUE(rawpeer::Send(client, Packet(3, "")));
    ASSERT_TRUE(game.Until([] { return Debug_IsPaused(); }));
    const int held = game.steps;
    // Step over: the game runs until interpreted code reaches the next line
    // (this game's code is native, so it runs on).
    ASSERT_TRUE(rawpeer::Send(client, Packet(6, rawpeer::Words({1}))));
    ASSERT_TRUE(game.Until([] { return !Debug_IsPaused(); }));
    EXPECT_EQ(g_RunState.debuggerWait, 0);
    game.Frames(2);
    EXPECT_GT(game.steps, held);
}

// The last text of a reply (u32 length with its zero, the text, the zero), or "" when it ends otherwise.
std::string LastText(const std::string& r)
{
    for (size_t length = 1; length + 4 <= r.size(); ++length)
        if (WordAt(r, r.size() - length - 4) == length && r.back() == '\0')
            return r.substr(r.size() - length, length - 1);
    return "";
}

TEST_F(DebuggerTest, ARuntimeErrorHoldsTheGameWithItsTextUntilTheDebuggerLetsItGo)
{
    std::vector<std::string> dialogs;
    HostMessageBox_SetProvider([&](const std::string&, const std::string& text, const std::vector<std::string>&) {
        dialogs.push_back(text);
        return 0;
    });
    // While the error holds the game the debugger asks for the state, then resumes.
    ASSERT_TRUE(rawpeer::Send(client, Packet(11, rawpeer::Words({0})) + Packet(4, "")));
    int errors = 0;
    game.onStep = [&] {
        if (errors++ == 0)
            RuntimeError_Report("the watering can is empty", false);
    };
    game.Frames(1);
    // The game went on after the hold: the second instance's Step ran in the same frame.
    EXPECT_EQ(errors, 2);
    const std::string held = Reply();
    ASSERT_GE(held.size(), 16u);
    EXPECT_EQ(WordAt(held, 8), 11u);
    EXPECT_EQ(WordAt(held, 12), 1u); // paused
    EXPECT_NE(LastText(held).find("the watering can is empty"), std::string::npos) << LastText(held);
    EXPECT_TRUE(dialogs.empty());
    ASSERT_NE(g_RuntimeErrors.lastErrorText, nullptr);
    EXPECT_NE(std::string(g_RuntimeErrors.lastErrorText->text).find("the watering can is empty"), std::string::npos);
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_EQ(Run_PendingRoom, ROOM_CHANGE_NONE);
    const int after = game.steps;
    game.Frames(2);
    EXPECT_GT(game.steps, after);
    // The text was taken back: a later held state has none.
    ASSERT_TRUE(rawpeer::Send(client, Packet(3, "") + Packet(11, rawpeer::Words({0}))));
    const std::string later = Reply();
    ASSERT_GE(later.size(), 16u);
    EXPECT_EQ(WordAt(later, 12), 1u);
    EXPECT_EQ(WordAt(later, later.size() - 5), 1u);
    EXPECT_EQ(later.back(), '\0');
    HostMessageBox_SetProvider(nullptr);
}

TEST_F(DebuggerTest, AGoneDebuggerLiftsThePauseAndTheServerTakesTheNext)
{
    ASSERT_TRUE(rawpeer::Send(client, Packet(3, "")));
    ASSERT_TRUE(game.Until([] { return Debug_IsPaused(); }));
    HostSocket_Close(client);
    ASSERT_TRUE(game.Until([] { return !Debug_IsConnected(); }));
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_EQ(g_RunState.debuggerWait, 0);
    EXPECT_NE(game.console.text.find("Debugger disconnected\n"), std::string::npos);
    client = rawpeer::Connect(Debug_ServerPort());
    EXPECT_EQ(rawpeer::Read(client, 18, Pump()).size(), 18u);
}

// While a modal question holds the main thread (no frame runs), the dialog
// thread serves the link: a frame update sent meanwhile gets its reply.
TEST_F(DebuggerTest, ACommandSentWhileAModalDialogIsOpenGetsItsReply)
{
    std::string reply;
    HostDialog_SetProvider([&](Host::DialogForm& form) {
        if (rawpeer::Send(client, Packet(1, rawpeer::Words({91, 0}))))
            reply = Reply([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        return DialogForm_Button(form, "Yes");
    });
    EXPECT_EQ(game.Call("show_question", {harness::Str("Keep digging?")}), 1);
    HostDialog_SetProvider(nullptr);
    ASSERT_GE(reply.size(), 20u) << reply.size();
    EXPECT_EQ(WordAt(reply, 8), 1u);   // the frame update
    EXPECT_EQ(WordAt(reply, 12), 0u);  // not paused
    EXPECT_EQ(WordAt(reply, 16), 91u); // the echo
    // Without a dialog nothing serves the link between frames.
    ASSERT_TRUE(rawpeer::Send(client, Packet(1, rawpeer::Words({92, 0}))));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(HostSocket_Available(client), 0);
    EXPECT_EQ(WordAt(Reply(), 16), 92u);
}

// A packet size the reader refuses (below the header's, above the limit)
// ends that debugger's connection; the server greets, answers and serves the
// next debugger, again and again.
TEST_F(DebuggerTest, ARefusedPacketLeavesTheServerToTheNextDebugger)
{
    for (const uint32_t size : {8u, (64u << 20) + 1, 0u}) {
        ASSERT_TRUE(rawpeer::Send(client, rawpeer::Words({0xBE11C0DE, 44, size})));
        EXPECT_TRUE(rawpeer::Closed(client, Pump())) << size;
        ASSERT_TRUE(game.Until([] { return !Debug_IsConnected(); })) << size;
        HostSocket_Close(client);
        client = -1;
        Attach();
        ASSERT_TRUE(rawpeer::Send(client, Packet(15, "")));
        EXPECT_EQ(Reply(), rawpeer::Words({0xBE11C0DE, 16, 15, 0xFFFFFFFFu})) << size;
    }
    EXPECT_EQ(game.console.text.find("Client Refused"), std::string::npos) << game.console.text;
}

// Command 16 for one 1 KiB buffer asked for count times: a reply of
// 16 + count * 1052 bytes.
class DebuggerBigReply : public DebuggerTest {
protected:
    static constexpr uint32_t kCount = 16000;
    static constexpr size_t kReplySize = 16 + size_t(kCount) * 1052;
    void SetUp() override
    {
        DebuggerTest::SetUp();
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + 3);
        buffer = uint32_t(game.Buffer(bytes));
    }
    std::string Request() const
    {
        std::string request = rawpeer::Words({kCount});
        for (uint32_t i = 0; i < kCount; ++i)
            request += rawpeer::Words({buffer, 0});
        return Packet(16, request);
    }
    std::string bytes = std::string(1024, '\0');
    uint32_t buffer = 0;
};

// The reply is far larger than the socket takes at once: a debugger reading
// it slowly gets it whole, and the reply after it keeps its framing.
TEST_F(DebuggerBigReply, AMultiMegabyteReplyReachesASlowReaderWhole)
{
    ASSERT_TRUE(rawpeer::SendWhole(client, Request() + Packet(15, ""), Pump()));
    const std::string r = rawpeer::ReadSlowly(client, kReplySize + 16, 65536, Pump());
    ASSERT_EQ(r.size(), kReplySize + 16);
    EXPECT_EQ(r.substr(0, 16), rawpeer::Words({0xBE11C0DE, uint32_t(kReplySize), 16, kCount}));
    size_t wrong = 0;
    for (size_t at = 16, i = 0; i < kCount; ++i, at += 1052)
        if (r.compare(at, 28, rawpeer::Words({buffer, 1024, 0, 1, 0, 0, 1024})) != 0 ||
            r.compare(at + 28, 1024, bytes) != 0)
            ++wrong;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(r.substr(kReplySize), rawpeer::Words({0xBE11C0DE, 16, 15, 0xFFFFFFFFu}));
}

// A debugger that asks and never reads: once more waits for it than the bound
// allows, it is dropped, and the server serves the next debugger.
TEST_F(DebuggerBigReply, ADebuggerThatStopsReadingIsDroppedAndTheNextIsServed)
{
    const std::string request = Request();
    for (int i = 0; i < 6 && Debug_IsConnected(); ++i) {
        ASSERT_TRUE(rawpeer::SendWhole(client, request, Pump()));
        game.Frames(2);
    }
    EXPECT_TRUE(game.Until([] { return !Debug_IsConnected(); }));
    EXPECT_NE(game.console.text.find("has not read"), std::string::npos) << game.console.text;
    HostSocket_Close(client);
    client = -1;
    Attach();
    ASSERT_TRUE(rawpeer::Send(client, Packet(15, "")));
    EXPECT_EQ(Reply(), rawpeer::Words({0xBE11C0DE, 16, 15, 0xFFFFFFFFu}));
}

// A reply of which the debugger takes nothing for ten seconds drops it.
TEST_F(DebuggerBigReply, AReplyLeftUntakenForTenSecondsDropsTheDebugger)
{
    {
        FakeClock clock(1);
        ASSERT_TRUE(rawpeer::SendWhole(client, Request(), Pump()));
        game.Frames(3);
        clock.Advance(9'000'000);
        game.Frames(2);
        EXPECT_TRUE(Debug_IsConnected());
        clock.Advance(2'000'000);
        game.Frames(2);
        EXPECT_FALSE(Debug_IsConnected());
    }
    Timing_Init(); // the host's clock again from here
    EXPECT_NE(game.console.text.find("took none of"), std::string::npos) << game.console.text;
    HostSocket_Close(client);
    client = -1;
    Attach();
    ASSERT_TRUE(rawpeer::Send(client, Packet(15, "")));
    EXPECT_EQ(Reply(), rawpeer::Words({0xBE11C0DE, 16, 15, 0xFFFFFFFFu}));
}

} // namespace
