#include <curl/curl.h>

#include <mutex>
#include <string>
#include <thread>

#include "Host/Http/HttpBackend.h"

namespace {

size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void Get(std::string url, std::string userAgent)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
}

} // namespace

bool Host::Http_GetDetachedCurl(const std::string& url, const std::string& userAgent)
{
    static std::once_flag initialised;
    static bool ready = false;
    std::call_once(initialised, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    if (!ready)
        return false;
    std::thread(Get, url, userAgent).detach();
    return true;
}
