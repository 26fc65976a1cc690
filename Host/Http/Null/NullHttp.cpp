/*
 * Stands in for the network by keeping the newest URL and a count under one lock, so requests and
 * reads may come from different threads.
 */
#include <mutex>
#include <string>

#include "Host/Http/HostHttp.h"
#include "Host/Http/HttpBackend.h"

namespace {
std::mutex g_lock;
std::string g_lastUrl;
int g_count = 0;
}

bool Host::Http_GetDetachedNull(const std::string& url)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_lastUrl = url;
    ++g_count;
    return true;
}

std::string HostHttp_NullLastUrl()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_lastUrl;
}

int HostHttp_NullRequestCount()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_count;
}
