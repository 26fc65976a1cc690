/*
 * Routes each HTTP call to the backend held in one atomic. The choice is read anew per call, so a
 * change leaves requests already started alone. Under Null, detached requests are recorded and
 * blocking ones fail.
 */
#include "Host/Http/HostHttp.h"

#include <atomic>

#include "Host/Http/HttpBackend.h"

namespace {
std::atomic<Host::HttpBackend> g_backend{Host::HttpBackend::Null};
}

void HostHttp_SetBackend(Host::HttpBackend backend)
{
    g_backend.store(backend);
}

bool HostHttp_GetDetached(const std::string& url, const std::string& userAgent)
{
    if (g_backend.load() == Host::HttpBackend::Curl)
        return Host::Http_GetDetachedCurl(url, userAgent);
    return Host::Http_GetDetachedNull(url);
}

bool HostHttp_Perform(const Host::HttpRequest& request, Host::HttpReceiver* receiver, std::string* error)
{
    if (g_backend.load() == Host::HttpBackend::Curl)
        return Host::Http_PerformCurl(request, receiver, error);
    *error = "no HTTP backend";
    return false;
}
