#pragma once
// A small HTTP/1.1 server on the loopback address for the HTTP tests: one
// thread per connection, one request per connection ("Connection: close").
//
//   /text        200 "hello from the server" (text/plain)
//   /echo        200 "<method>|<X-Test header>|<Content-Type header>|<body>"
//   /redirect    302 to /text
//   /missing     404 "not here"
//   /empty       200 without a body
//   /hold        200 "held", answered only once released (Release, ReleaseOne)
//   /stall       200 announcing 100 bytes, of which it sends none
//   /slow        200 of 3 pieces of 1000 bytes 150 ms apart
//   /huge        200 of 100 MiB of 'x', made as they are sent
//   /file/<name> 200 with the bytes given to Serve(name, ...)
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
public:
    LoopbackHttpServer();  // listens on 127.0.0.1 at a free port
    ~LoopbackHttpServer(); // releases held requests, stops and joins every thread
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;
    void Serve(const std::string& name, const std::vector<uint8_t>& bytes);
    // Answers every request waiting on /hold, now and later.
    void Release();
    // Lets one request waiting on /hold (or the next to come) be answered.
    void ReleaseOne();
    // The paths requested so far, in order of arrival.
    std::vector<std::string> Requests();

private:
    void Accept();
    void Answer(int client);
    bool Stopping();

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    int m_permits = 0;
    std::vector<std::thread> m_connections;
    std::vector<std::string> m_requests;
    std::map<std::string, std::vector<uint8_t>> m_files;
};
