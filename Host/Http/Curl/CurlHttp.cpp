// libcurl is loaded at its first use, not by the dynamic loader at start: its
// own libraries (TLS, LDAP, Kerberos...) cost a fraction of a second before
// main could install the quit handlers, and most runs send nothing.
#include <curl/curl.h>
#include <dlfcn.h>
#include <strings.h>

#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "Host/Http/HttpBackend.h"

namespace {

// Filled by Curl() from the library opened at run time. The signatures must match libcurl's own,
// as dlsym gives untyped addresses that nothing checks.
struct CurlCalls {
    CURLcode (*globalInit)(long);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    void (*easyCleanup)(CURL*);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    const char* (*easyStrerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

// The library's calls, or null when it cannot be loaded or initialised.
const CurlCalls* Curl()
{
    static CurlCalls calls;
    static bool ready = false;
    static std::once_flag loaded;
    // Runs once even when several threads ask together. A failed load is not tried again: ready
    // stays false and later calls return null.
    std::call_once(loaded, [] {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        // The cast takes its type from the slot, so each address gets the type of the field it
        // fills.
        const auto bind = [library](auto* slot, const char* name) {
            *slot = reinterpret_cast<std::remove_pointer_t<decltype(slot)>>(dlsym(library, name));
            return *slot != nullptr;
        };
        // The chain stops at the first name not found, so globalInit runs only when all nine are
        // bound, and before any easyInit.
        ready = bind(&calls.globalInit, "curl_global_init") && bind(&calls.easyInit, "curl_easy_init") &&
                bind(&calls.easySetopt, "curl_easy_setopt") && bind(&calls.easyPerform, "curl_easy_perform") &&
                bind(&calls.easyCleanup, "curl_easy_cleanup") && bind(&calls.easyGetinfo, "curl_easy_getinfo") &&
                bind(&calls.easyStrerror, "curl_easy_strerror") && bind(&calls.slistAppend, "curl_slist_append") &&
                bind(&calls.slistFreeAll, "curl_slist_free_all") && calls.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return ready ? &calls : nullptr;
}

// Claims every byte, as libcurl ends a transfer whose callback takes fewer; with no callback it
// would write the answer to standard output.
size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Runs on the detached thread, so it holds its own copies of the strings: the caller's may be gone
// by then. The outcome is dropped.
void Get(const CurlCalls* c, std::string url, std::string userAgent)
{
    CURL* curl = c->easyInit();
    if (curl == nullptr)
        return;
    c->easySetopt(curl, CURLOPT_URL, url.c_str());
    c->easySetopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    c->easySetopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    // The call is variadic, so options that take a number need a long, hence the L.
    c->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Keeps libcurl from using signals for its time-outs, which do not suit a process with several
    // threads.
    c->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Limits the whole transfer, not just a stall, to 30 seconds.
    c->easySetopt(curl, CURLOPT_TIMEOUT, 30L);
    c->easyPerform(curl);
    c->easyCleanup(curl);
}

// One transfer's state between libcurl's callbacks.
struct Transfer {
    const CurlCalls* calls;
    CURL* curl;
    Host::HttpReceiver* receiver;
    std::vector<std::string> lines; // the header lines of the response being read
    bool headersGiven = false;
};

// Header lines arrive one by one, each response's from its status line to an
// empty line; a redirect's are dropped when the next response begins.
size_t OnHeader(char* text, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<Transfer*>(context);
    std::string line(text, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0)
        transfer->lines.clear();
    if (!line.empty())
        transfer->lines.push_back(std::move(line));
    return size * count;
}

// Called for each body piece and again after a successful transfer; the flag lets only the first
// call through, so the receiver gets the headers once, ahead of the data.
void GiveHeaders(Transfer* transfer)
{
    if (transfer->headersGiven)
        return;
    transfer->headersGiven = true;
    long status = 0;
    curl_off_t length = -1;
    transfer->calls->easyGetinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    transfer->calls->easyGetinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    transfer->receiver->Headers(int(status), transfer->lines, length < 0 ? -1 : int64_t(length));
}

// Refusing a piece of 4096 bytes returns 4097, and easyPerform then fails with a write error.
// Returning 0 instead would pass for success on an empty piece.
size_t OnData(char* bytes, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<Transfer*>(context);
    GiveHeaders(transfer);
    const size_t total = size * count;
    // Any count other than the one given stops the transfer.
    return transfer->receiver->Data(reinterpret_cast<const uint8_t*>(bytes), total) ? total : total + 1;
}

// libcurl also calls this about once a second while no bytes move; a nonzero return aborts the
// transfer. The context is null when the request has no cancel flag.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(context);
    return cancel != nullptr && cancel->load() ? 1 : 0;
}

} // namespace

bool Host::Http_PerformCurl(const HttpRequest& request, HttpReceiver* receiver, std::string* error)
{
    const CurlCalls* c = Curl();
    if (c == nullptr) {
        *error = "libcurl cannot be loaded";
        return false;
    }
    CURL* curl = c->easyInit();
    if (curl == nullptr) {
        *error = "libcurl cannot start a request";
        return false;
    }
    // Can live on the stack because easyPerform blocks, and the callbacks run only inside it.
    Transfer transfer{c, curl, receiver, {}, false};
    curl_slist* headers = nullptr;
    bool typed = false;
    for (const std::string& line : request.headers) {
        headers = c->slistAppend(headers, line.c_str());
        // Compares 13 characters without regard to case, so "content-type: text/plain" counts as
        // given.
        typed = typed || strncasecmp(line.c_str(), "Content-Type:", 13) == 0;
    }
    // A body goes with the content type the caller gives, or none (libcurl
    // would name it a form).
    if (!typed && request.bodyLength > 0)
        headers = c->slistAppend(headers, "Content-Type:");
    c->easySetopt(curl, CURLOPT_URL, request.url.c_str());
    c->easySetopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    c->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    c->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    c->easySetopt(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
    c->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    c->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, request.connectSeconds);
    // With the next option, fails a transfer that stays below 1 byte a second for stallSeconds; a
    // long download that keeps moving is not cut off.
    c->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    c->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
    // Progress calls are off by default; without this OnProgress would never run and cancel would
    // be ignored.
    c->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    c->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    c->easySetopt(curl, CURLOPT_XFERINFODATA, static_cast<void*>(const_cast<std::atomic<bool>*>(request.cancel)));
    c->easySetopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    c->easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    c->easySetopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    c->easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (headers != nullptr)
        c->easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST" || request.bodyLength > 0) {
        // The explicit size lets the body hold zero bytes. libcurl does not copy the body, so it
        // must stay valid until easyPerform returns.
        c->easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.bodyLength));
        c->easySetopt(curl, CURLOPT_POSTFIELDS, request.bodyLength > 0 ? reinterpret_cast<const char*>(request.body) : "");
    }
    // Setting POSTFIELDS has made the request a POST. A PUT with 5 bytes keeps that body and only
    // changes the method's name; a GET with a body needs its name put back the same way.
    if (request.method == "HEAD")
        c->easySetopt(curl, CURLOPT_NOBODY, 1L);
    else if (request.method != "GET" && request.method != "POST")
        c->easySetopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    else if (request.method == "GET" && request.bodyLength > 0)
        c->easySetopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    const CURLcode result = c->easyPerform(curl);
    // A 404 also arrives here as CURLE_OK, since only transport failures count as errors.
    if (result == CURLE_OK)
        GiveHeaders(&transfer); // a response without a body
    else
        *error = c->easyStrerror(result);
    // The handle refers to the header list without copying it, so the list is freed last.
    c->easyCleanup(curl);
    if (headers != nullptr)
        c->slistFreeAll(headers);
    return result == CURLE_OK;
}

bool Host::Http_GetDetachedCurl(const std::string& url, const std::string& userAgent)
{
    // Loading on the caller's thread lets a missing library be reported as false before a worker
    // starts.
    const CurlCalls* calls = Curl();
    if (calls == nullptr)
        return false;
    std::thread(Get, calls, url, userAgent).detach();
    return true;
}
