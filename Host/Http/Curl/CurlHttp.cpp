// libcurl is loaded at its first use, not by the dynamic loader at start: its
// own libraries (TLS, LDAP, Kerberos...) cost a fraction of a second before
// main could install the quit handlers, and most runs send nothing.
#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "Host/Http/HttpBackend.h"

namespace {

struct CurlCalls {
    CURLcode (*globalInit)(long);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    void (*easyCleanup)(CURL*);
};

// The library's calls, or null when it cannot be loaded or initialised.
const CurlCalls* Curl()
{
    static CurlCalls calls;
    static bool ready = false;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto bind = [library](auto* slot, const char* name) {
            *slot = reinterpret_cast<std::remove_pointer_t<decltype(slot)>>(dlsym(library, name));
            return *slot != nullptr;
        };
        ready = bind(&calls.globalInit, "curl_global_init") && bind(&calls.easyInit, "curl_easy_init") &&
                bind(&calls.easySetopt, "curl_easy_setopt") && bind(&calls.easyPerform, "curl_easy_perform") &&
                bind(&calls.easyCleanup, "curl_easy_cleanup") && calls.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return ready ? &calls : nullptr;
}

size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void Get(const CurlCalls* c, std::string url, std::string userAgent)
{
    CURL* curl = c->easyInit();
    if (curl == nullptr)
        return;
    c->easySetopt(curl, CURLOPT_URL, url.c_str());
    c->easySetopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    c->easySetopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    c->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    c->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    c->easySetopt(curl, CURLOPT_TIMEOUT, 30L);
    c->easyPerform(curl);
    c->easyCleanup(curl);
}

} // namespace

bool Host::Http_GetDetachedCurl(const std::string& url, const std::string& userAgent)
{
    const CurlCalls* calls = Curl();
    if (calls == nullptr)
        return false;
    std::thread(Get, calls, url, userAgent).detach();
    return true;
}
