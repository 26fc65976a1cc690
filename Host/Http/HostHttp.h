#pragma once
// Outgoing HTTP(S) requests. The Curl backend talks to the network through
// libcurl; the Null backend (the default, and what tests use) sends nothing
// and only counts the requests it was given.
#include <string>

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
