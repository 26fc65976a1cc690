/*
 * Answers scripted HTTP requests over real sockets. The constructor binds a port and starts the
 * thread that accepts; an accepted socket gets its own thread, which reads one request, logs its
 * path, writes the response chosen by that path and closes the socket. m_lock guards the files,
 * the log, the connection list and the /hold state, and m_changed wakes the threads waiting for a
 * release or the stop. A file has to be given to Serve before a client asks for it, since the
 * lookup happens once per request.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sends everything; false when the client went away.
bool SendAll(int socket, const char* bytes, size_t count)
{
    while (count > 0) {
        // send may take fewer bytes than offered, hence the loop. Without MSG_NOSIGNAL, writing to
        // a client that has hung up would raise SIGPIPE and end the whole test process; with it
        // the call just fails.
        const ssize_t sent = send(socket, bytes, count, MSG_NOSIGNAL);
        if (sent <= 0) {
            if (sent < 0 && errno == EINTR)
                continue;
            return false;
        }
        bytes += sent;
        count -= size_t(sent);
    }
    return true;
}
bool SendAll(int socket, const std::string& text) { return SendAll(socket, text.data(), text.size()); }

std::string Head(int status, const char* reason, size_t length, const std::string& extra = "")
{
    // The length is passed in, not measured, so that a response can announce a body that follows
    // later or not at all. extra must consist of whole lines ending in CRLF, because the blank
    // line closing the head comes right after it.
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(length) +
           "\r\nContent-Type: text/plain\r\nConnection: close\r\n" + extra + "\r\n";
}

// The value of a request header (names compared ignoring case), or "".
std::string Header(const std::string& head, const std::string& name)
{
    // The first CRLF ends the request line, which is thereby skipped; from then on "at" is the
    // CRLF in front of the line examined.
    size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        const size_t end = head.find("\r\n", at + 2);
        // The caller cuts the head off before its blank line, so the last header has no CRLF and
        // runs to the end of the string.
        const std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        const size_t colon = line.find(':');
        // The colon must sit right at the name's length, so "X-Test" (6) does not match "X-Test-2:
        // a", whose colon is at 8.
        if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            return line.substr(start);
        }
        at = end;
    }
    return "";
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back below; servers
    // running side by side do not collide.
    address.sin_port = 0;
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener, 64);
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        // Changed under the lock the waiters test the flags with; otherwise one could check, miss
        // the notification and sleep on. m_released frees the /hold threads, m_stop the ones in a
        // pause.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_released = true;
    }
    m_changed.notify_all();
    // The acceptor is the thread that appends to m_connections, so once it has ended the list can
    // be walked without the lock. Holding the lock while joining would block connections that
    // still need it.
    m_acceptor.join();
    close(m_listener);
    for (std::thread& connection : m_connections)
        connection.join();
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackHttpServer::Serve(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_files[name] = bytes;
}

void LoopbackHttpServer::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
    }
    m_changed.notify_all();
}

void LoopbackHttpServer::ReleaseOne()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_permits;
    }
    // Permits add up: two calls ahead of time let two /hold requests through. All waiters are
    // woken because /hold and the pauses share the condition variable, and a single wake-up could
    // go to a pause.
    m_changed.notify_all();
}

std::vector<std::string> LoopbackHttpServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

bool LoopbackHttpServer::Stopping() { return m_stop.load(); }

void LoopbackHttpServer::Accept()
{
    while (!Stopping()) {
        pollfd waiting{m_listener, POLLIN, 0};
        // The 50 ms limit makes the loop look at m_stop again; a blocking accept could hold up the
        // destructor until another client came.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_lock);
        m_connections.emplace_back([this, client] {
            Answer(client);
            close(client);
        });
    }
}

void LoopbackHttpServer::Answer(int client)
{
    // The request: its head, then as many body bytes as it announces.
    std::string request;
    char chunk[4096];
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        const ssize_t got = recv(client, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        request.append(chunk, size_t(got));
        // The whole text is searched again, so a blank line split between two receives is still
        // found.
        headEnd = request.find("\r\n\r\n");
    }
    const std::string head = request.substr(0, headEnd);
    std::string body = request.substr(headEnd + 4);
    // Without a Content-Length the header is "" and the number 0, so no further body is awaited.
    // Body bytes that arrived together with the head are already in body.
    const size_t wanted = size_t(std::strtoull(Header(head, "Content-Length").c_str(), nullptr, 10));
    while (body.size() < wanted) {
        const ssize_t got = recv(client, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        body.append(chunk, size_t(got));
    }
    const size_t methodEnd = head.find(' ');
    const size_t pathEnd = head.find(' ', methodEnd + 1);
    const std::string method = head.substr(0, methodEnd);
    // For "GET /text HTTP/1.1" the spaces are at 3 and 9, so the path is the 5 characters from 4:
    // "/text".
    const std::string path = head.substr(methodEnd + 1, pathEnd - methodEnd - 1);
    {
        // Logged before answering, so a test sees a /hold request in Requests() while it is still
        // waiting.
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(path);
    }

    const auto pause = [this](int milliseconds) {
        std::unique_lock<std::mutex> lock(m_lock);
        // True when the full time went by, false as soon as the server stops: wait_for returns the
        // value of the condition.
        return !m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stop.load(); });
    };
    if (path == "/text") {
        const std::string text = "hello from the server";
        SendAll(client, Head(200, "OK", text.size(), "X-Served-By: loopback\r\n") + text);
    } else if (path == "/echo") {
        const std::string text = method + "|" + Header(head, "X-Test") + "|" + Header(head, "Content-Type") + "|" + body;
        SendAll(client, Head(200, "OK", text.size()) + text);
    } else if (path == "/redirect") {
        SendAll(client, Head(302, "Found", 0, "Location: /text\r\n"));
    } else if (path == "/missing") {
        SendAll(client, Head(404, "Not Found", 8) + "not here");
    } else if (path == "/empty") {
        SendAll(client, Head(200, "OK", 0));
    } else if (path == "/hold") {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_released || m_permits > 0; });
        // A permit is used up only while the general release has not come; after Release nothing
        // is counted any more.
        if (!m_released)
            --m_permits;
        // Unlocked before sending, so a slow client cannot keep the other connections from the
        // lock.
        lock.unlock();
        SendAll(client, Head(200, "OK", 4) + "held");
    } else if (path == "/stall") {
        if (SendAll(client, Head(200, "OK", 100)))
            while (pause(50)) {
            }
    } else if (path == "/slow") {
        if (!SendAll(client, Head(200, "OK", 3000)))
            return;
        // The pause comes before each piece, so the head arrives about 150 ms ahead of the first
        // 1000 bytes; the pieces are of 'a', 'b' and 'c'.
        for (int i = 0; i < 3 && pause(150); ++i)
            if (!SendAll(client, std::string(1000, 'a' + char(i))))
                return;
    } else if (path == "/huge") {
        const size_t total = size_t(100) << 20;
        if (!SendAll(client, Head(200, "OK", total)))
            return;
        const std::string piece(64 * 1024, 'x');
        // 104857600 bytes in pieces of 65536 make exactly 1600 rounds, so the body matches the
        // announced length.
        for (size_t sent = 0; sent < total && !Stopping(); sent += piece.size())
            if (!SendAll(client, piece))
                return; // the client stopped reading
    } else if (path.compare(0, 6, "/file/") == 0) {
        std::vector<uint8_t> bytes;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The name starts after the 6 characters of "/file/". The bytes are copied under the
            // lock, so that sending them needs no lock and Serve may replace the entry meanwhile.
            auto file = m_files.find(path.substr(6));
            if ((found = file != m_files.end()))
                bytes = file->second;
        }
        if (!found)
            SendAll(client, Head(404, "Not Found", 0));
        else if (SendAll(client, Head(200, "OK", bytes.size())))
            SendAll(client, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } else {
        SendAll(client, Head(404, "Not Found", 0));
    }
}
