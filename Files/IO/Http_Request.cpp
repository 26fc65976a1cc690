/*
 * Runs HTTP transfers on a limited number of background threads and hands their outcome to the
 * main thread through shared request records. A start function checks the URL, fills a record and
 * either gives it a thread or leaves it queued. The thread fills the record's headers, body and
 * error, then raises a flag; the main thread has to call the reap function regularly, which joins
 * ended threads, marks their records finished and starts waiting ones. Fields that both threads
 * use during a transfer are changed under DsMutex, while the error text is read only after the
 * join.
 */
#include "Files/IO/Http_Request.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "Files/Base/Console.h"
#include "Files/Support/Support_DsTables.h"
#include "Host/Http/HostHttp.h"

namespace {

enum class HttpKind { Get, Post, Custom };

constexpr int32_t kReceiveStart = 131072;

// The request fields are filled before the thread starts and stay unchanged while it runs, so the
// worker reads them without a lock.
class HttpRecord : public HTTP_REQ_CONTEXT {
public:
    HttpRecord(const char* url_, AsyncResultHandler result, AsyncCleanupHandler cleanup, void* payload_,
               HttpKind kind_)
        : HTTP_REQ_CONTEXT(url_, kReceiveStart, result, cleanup, payload_, false), kind(kind_)
    {
    }
    HttpKind kind;
    std::string method;
    std::vector<std::string> headers;
    std::vector<uint8_t> body;
    std::string error; // the failure, empty when none
    long stallSeconds = HTTP_STALL_SECONDS;
    // Atomic because the main thread sets it while the worker polls it, both in Data and through
    // the pointer given to the host request.
    std::atomic<bool> cancel{false};
};

// Lives on the heap behind a unique_ptr, so the address of `ended` that the thread holds stays
// valid when g_workers grows or is reordered.
struct Worker {
    std::thread thread;
    HttpRecord* record = nullptr;
    std::atomic<bool> ended{false};
};

std::vector<std::unique_ptr<Worker>> g_workers; // main thread only
bool g_logErrors = false;
long g_stallSeconds = HTTP_STALL_SECONDS;

// Receives the transfer into the record: the headers into its map and the
// state, the body into its receive buffer; counters under DsMutex, as the
// main thread reads them for progress events.
class RecordReceiver final : public Host::HttpReceiver {
public:
    explicit RecordReceiver(HttpRecord* record) : m_record(record) {}

    void Headers(int status, const std::vector<std::string>& lines, int64_t contentLength) override
    {
        DsMutexGuard lock;
        m_record->httpStatus = status;
        for (const std::string& line : lines) {
            // Splits at the first ": " only, so "A: b: c" becomes key "A" and value "b: c". Lines
            // without that separator, such as a status line, are skipped.
            const size_t colon = line.find(": ");
            if (colon == std::string::npos)
                continue;
            const std::string key = line.substr(0, colon);
            // Into the record's own map only (an event may have put another in its id).
            if (CDS_Map* map = DsMap_GetRef({m_record->headerMap, m_record->headerMapSerial}))
                map->AddKeyValue(key.c_str(), 0, line.c_str() + colon + 2);
        }
        m_record->state = HTTP_STATE_BODY;
        // A negative length leaves contentLength as it was, and the buffer then grows as data
        // arrives.
        if (contentLength >= 0) {
            m_record->contentLength = int32_t(std::min<int64_t>(contentLength, INT32_MAX));
            if (contentLength < HTTP_MOST_BODY_BYTES && m_record->bufferCapacity < contentLength + 1)
                Grow(int32_t(contentLength + 1));
        }
    }

    bool Data(const uint8_t* bytes, size_t count) override
    {
        if (m_record->cancel.load())
            return false;
        const int64_t have = m_record->bytesReceived;
        // A body of exactly the limit is still accepted. The error set below survives because Work
        // keeps an existing message over the host's own.
        if (int64_t(count) > HTTP_MOST_BODY_BYTES - have) {
            m_record->error = "the response is larger than " + std::to_string(HTTP_MOST_BODY_BYTES) + " bytes";
            DsMutexGuard lock;
            m_record->bytesReceived = 0; // a cut body is not handed on
            return false;
        }
        const int64_t need = have + int64_t(count);
        if (need > m_record->bufferCapacity) {
            int64_t capacity = m_record->bufferCapacity;
            // Grows by half each time: from 131072, a need of 200000 passes 196608 and stops at
            // 294912. The cap below still covers the need, which the check above has kept within
            // the limit.
            while (capacity < need)
                capacity += capacity / 2;
            Grow(int32_t(std::min<int64_t>(capacity, HTTP_MOST_BODY_BYTES)));
        }
        // Copying without the lock works because these bytes lie beyond bytesReceived; readers
        // learn of them only when the count is raised under the lock.
        std::memcpy(m_record->buffer + have, bytes, count);
        DsMutexGuard lock;
        m_record->bytesReceived = int32_t(need);
        return true;
    }

private:
    void Grow(int32_t capacity)
    {
        auto* grown = new uint8_t[size_t(capacity)];
        // Only the worker replaces or writes the buffer during a transfer, so the copy needs no
        // lock. The swap does, or the main thread could read through a deleted pointer.
        std::memcpy(grown, m_record->buffer, size_t(m_record->bytesReceived));
        DsMutexGuard lock;
        delete[] m_record->buffer;
        m_record->buffer = grown;
        m_record->bufferCapacity = capacity;
    }

    HttpRecord* m_record;
};

// The thread's body. The request borrows the record's body and cancel flag, so the record must
// outlive the transfer.
void Work(HttpRecord* record, std::atomic<bool>* ended)
{
    Host::HttpRequest request;
    request.url = record->url;
    request.userAgent = "Velmora HTTP";
    request.stallSeconds = record->stallSeconds;
    request.cancel = &record->cancel;
    switch (record->kind) {
    case HttpKind::Get: request.method = "GET"; break;
    case HttpKind::Post:
        request.method = "POST";
        request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
        break;
    case HttpKind::Custom:
        request.method = record->method;
        request.headers = record->headers;
        break;
    }
    request.body = record->body.data();
    request.bodyLength = record->body.size();
    {
        DsMutexGuard lock;
        // Only a custom request whose method is exactly "POST" gets the POST state; a form post
        // gets the plain opened state.
        record->state = record->kind == HttpKind::Custom && record->method == "POST" ? HTTP_STATE_OPENED_POST
                                                                                       : HTTP_STATE_OPENED;
    }
    RecordReceiver receiver(record);
    std::string error;
    if (!HostHttp_Perform(request, &receiver, &error) && record->error.empty())
        record->error = error;
    // Must stay the last step: once the flag is seen, the main thread joins and reads the record's
    // results.
    ended->store(true);
}

void StartWorker(HttpRecord* record)
{
    auto worker = std::make_unique<Worker>();
    worker->record = record;
    // Set before the thread exists, since Work moves the state on and a later write here could
    // undo that.
    record->state = ASYNC_STATE_CONSTRUCTED;
    worker->thread = std::thread(Work, record, &worker->ended);
    g_workers.push_back(std::move(worker));
}

// Starts the record when a worker is free; otherwise it waits in the state
// its kind names.
int32_t Start(HttpRecord* record)
{
    const int32_t id = record->id;
    // Copied per request, so a later change of the setting does not affect requests already queued
    // or running.
    record->stallSeconds = g_stallSeconds;
    // Ended workers count too until they are reaped.
    if (int(g_workers.size()) < HTTP_MAX_WORKERS) {
        StartWorker(record);
    } else {
        DsMutexGuard lock;
        record->state = record->kind == HttpKind::Post  ? HTTP_STATE_QUEUED_POST
                        : record->kind == HttpKind::Get ? HTTP_STATE_QUEUED_GET
                                                        : HTTP_STATE_QUEUED_CUSTOM;
    }
    return id;
}

bool IsQueued(int32_t state)
{
    return state == HTTP_STATE_QUEUED_POST || state == HTTP_STATE_QUEUED_GET || state == HTTP_STATE_QUEUED_CUSTOM;
}

// The oldest waiting request: records are linked in at the head, so the last
// waiting one in the list.
HttpRecord* OldestQueued()
{
    DsMutexGuard lock;
    HttpRecord* oldest = nullptr;
    for (HTTP_REQ_CONTEXT* record = Async_PendingHead(); record != nullptr; record = record->next)
        if (record->active && IsQueued(record->state))
            oldest = static_cast<HttpRecord*>(record);
    return oldest;
}

} // namespace

bool Http_IsUrl(const char* url)
{
    return url != nullptr && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

int32_t LoadSave_HttpGet(const char* url, AsyncResultHandler result, AsyncCleanupHandler cleanup, void* payload)
{
    // On refusal no record is made, so neither handler is registered and the payload stays with
    // the caller.
    if (!Http_IsUrl(url))
        return -1;
    return Start(new HttpRecord(url, result, cleanup, payload, HttpKind::Get));
}

int32_t LoadSave_HttpPost(const char* url, const char* body, AsyncResultHandler result, AsyncCleanupHandler cleanup,
                          void* payload)
{
    if (!Http_IsUrl(url))
        return -1;
    auto* record = new HttpRecord(url, result, cleanup, payload, HttpKind::Post);
    if (body != nullptr)
        record->body.assign(body, body + std::strlen(body));
    return Start(record);
}

int32_t LoadSave_HttpRequest(const char* url, const char* method, const std::vector<std::string>& headers,
                             const uint8_t* body, size_t bodyLength, AsyncResultHandler result,
                             AsyncCleanupHandler cleanup, void* payload)
{
    if (!Http_IsUrl(url))
        return -1;
    auto* record = new HttpRecord(url, result, cleanup, payload, HttpKind::Custom);
    record->method = method != nullptr && method[0] != '\0' ? method : "GET";
    record->headers = headers;
    if (body != nullptr)
        record->body.assign(body, body + bodyLength);
    return Start(record);
}

// Call on the main thread. It never blocks on a running transfer, because only workers that have
// raised their flag are joined.
void LoadSave_ReapHttpThreads()
{
    for (size_t i = 0; i < g_workers.size();) {
        Worker& worker = *g_workers[i];
        if (!worker.ended.load()) {
            ++i;
            continue;
        }
        worker.thread.join();
        // Kept in a local because the Worker is destroyed by the removal below.
        HttpRecord* record = worker.record;
        if (!record->error.empty() && g_logErrors)
            dbg_csol->Output("HttpError:%s\n", record->error.c_str());
        {
            DsMutexGuard lock;
            record->state = ASYNC_STATE_FINISHED;
        }
        // Fills the gap with the last worker, so `i` is not advanced and the moved one is checked
        // next.
        g_workers[i] = std::move(g_workers.back());
        g_workers.pop_back();
        // Requests queue only when every slot is taken, so the moment to start one is when the
        // count drops from full to one below.
        if (int(g_workers.size()) == HTTP_MAX_WORKERS - 1)
            if (HttpRecord* next = OldestQueued())
                StartWorker(next);
    }
}

void Http_SetErrorLogging(bool on) { g_logErrors = on; }
int Http_RunningWorkers() { return int(g_workers.size()); }
void Http_SetStallSeconds(long seconds) { g_stallSeconds = seconds > 0 ? seconds : 1; }

// All workers are told to cancel before the first join, so their waits overlap instead of adding
// up. The joins must precede clear, since destroying a joinable std::thread terminates the
// program.
void Http_Shutdown()
{
    for (const std::unique_ptr<Worker>& worker : g_workers)
        worker->record->cancel.store(true);
    for (const std::unique_ptr<Worker>& worker : g_workers)
        worker->thread.join();
    g_workers.clear();
}

// Accepts only records created by the start functions here, because of the downcast. It tests the
// error text alone and does not look at httpStatus.
bool Http_Failed(const HTTP_REQ_CONTEXT* record)
{
    return !static_cast<const HttpRecord*>(record)->error.empty();
}

std::string Http_BodyText(const HTTP_REQ_CONTEXT* record)
{
    if (record->buffer == nullptr || record->bytesReceived <= 0)
        return std::string();
    const size_t length = size_t(record->bytesReceived);
    // The text ends at the first zero byte: the bytes 'a', 'b', 0, 'c' give "ab". The search is
    // bounded by length, as the buffer need not be terminated.
    const void* zero = std::memchr(record->buffer, 0, length);
    return std::string(reinterpret_cast<const char*>(record->buffer),
                       zero != nullptr ? size_t(static_cast<const uint8_t*>(zero) - record->buffer) : length);
}
