#pragma once
// A running game whose room holds two instances of an object with the
// asynchronous networking event; every event each instance sees is recorded
// with its map and its buffer's bytes. Console lines are kept.
#include <functional>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Host/Socket/HostSocket.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"

struct NetEvent {
    int32_t instance = 0;
    double type = -1, id = -1, socket = -1, size = -1, port = -1, otherPort = -1, succeeded = -1;
    std::string ip;
    std::string bytes; // the data event's buffer
};

class NetworkGame {
public:
    NetworkGame();
    ~NetworkGame();
    // Calls a built-in with numbers and texts; its real result (0 for undefined).
    double Call(const char* name, std::vector<RValue> args);
    // A fixed buffer holding the bytes.
    double Buffer(const std::string& bytes);
    void Frames(int count) { harness.RunFrames(count); }
    // Runs frames until the condition holds (or two seconds pass).
    bool Until(const std::function<bool()>& condition) { return harness.RunFramesUntil(condition, 2); }
    // The events of one instance (the first placed: 100001).
    std::vector<NetEvent> Of(int32_t instance) const;
    // The port a server of the table listens on.
    int ServerPort(int32_t server) const;

    GameHarness harness;
    std::vector<NetEvent> events;
    // Step events run (both instances count).
    int steps = 0;
    RecordingConsole console;
    // Called inside each event with the first instance as self (after recording).
    std::function<void(const NetEvent&)> onEvent;
    // Called inside each Step event (after counting).
    std::function<void()> onStep;

private:
    tagIConsole* m_savedConsole;
};

// Host-side peers for byte-exact exchanges.
namespace rawpeer {
Host::SocketAddress Loopback(int port);
// A blocking connected stream to the port.
int Connect(int port);
// Exactly n bytes (within two seconds, running pump between reads), or what came.
std::string Read(int handle, size_t n, const std::function<void()>& pump);
// True when the peer closed the connection within two seconds (pump runs between looks).
bool Closed(int handle, const std::function<void()>& pump);
bool Send(int handle, const std::string& bytes);
// All the bytes, however many sends they take (pump runs between them; within ten seconds).
bool SendWhole(int handle, const std::string& bytes, const std::function<void()>& pump);
// Exactly n bytes read slowly: at most chunk bytes, then pump and a
// millisecond's rest, over and over (within thirty seconds); or what came.
std::string ReadSlowly(int handle, size_t n, size_t chunk, const std::function<void()>& pump);
std::string Words(std::initializer_list<uint32_t> words);
// The client's handshake answer.
std::string ClientAnswer();
}
