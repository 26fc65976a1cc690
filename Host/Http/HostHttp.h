#pragma once
// Outgoing HTTP(S) requests. The Curl backend talks to the network through
// libcurl; the Null backend (the default, and what tests use) sends nothing
// and only counts the requests it was given.
//
// The backends: Curl/ (libcurl loaded with dlopen at its first use, not by the dynamic loader at
// start; requests performed on the caller's thread with http and https only, bounded redirects,
// connect and stall time-outs and a cancel flag; chosen by the runner at start), Null/ (sends
// nothing and fails every request; the default, which the tests keep unless they run a loopback
// server).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Host {
enum class HttpBackend : unsigned char { Null, Curl };
}

void HostHttp_SetBackend(Host::HttpBackend backend);
// Starts a GET of the URL on a worker thread; the answer is read and dropped.
// False when no request could be started.
bool HostHttp_GetDetached(const std::string& url, const std::string& userAgent);
// The newest URL given to the Null backend (empty when none), for tests.
std::string HostHttp_NullLastUrl();
int HostHttp_NullRequestCount();

// --- Requests whose answer the caller reads --------------------------------------
namespace Host {
struct HttpRequest {
    std::string url;                  // http:// or https:// only; redirects stay on these too
    std::string method = "GET";       // GET, POST or any other method
    std::vector<std::string> headers; // "Name: value" lines
    const uint8_t* body = nullptr;    // sent when bodyLength > 0 (held by the caller during the call)
    size_t bodyLength = 0;
    std::string userAgent;
    long connectSeconds = 30;  // to reach the server
    long stallSeconds = 60;    // the longest time without a byte before the request fails
    long maxRedirects = 10;
    const std::atomic<bool>* cancel = nullptr; // when it turns true the transfer stops (within a second)
};
// What the transfer tells the caller as it goes, on the calling thread.
struct HttpReceiver {
    virtual ~HttpReceiver() = default;
    // The final response's status and header lines (redirects' are left out),
    // and its announced length (-1 when none), before its first body byte.
    virtual void Headers(int status, const std::vector<std::string>& lines, int64_t contentLength) = 0;
    // A piece of the body; false stops the transfer (HostHttp_Perform then fails).
    virtual bool Data(const uint8_t* bytes, size_t count) = 0;
};
} // namespace Host
// Performs the request on the calling thread (blocking). False when it failed
// (no connection, a time-out, a refused redirect, stopped by the receiver),
// with the reason in *error; a response with any HTTP status is success.
// The Null backend fails every request with "no HTTP backend".
bool HostHttp_Perform(const Host::HttpRequest& request, Host::HttpReceiver* receiver, std::string* error);
