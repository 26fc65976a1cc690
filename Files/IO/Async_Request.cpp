/*
 * Keeps the linked list of asynchronous requests and turns their results into script events.
 * Constructing a record numbers it and links it; Async_DeliverRecords walks the list, reports
 * bodies still arriving, and hands finished records to their result handler, the event and the
 * cleanup handler, in that order. Results that are ready at once travel the same path as records
 * posted already finished. The list and the id counter are changed under the DsMutexGuard lock,
 * which must be re-entrant because functions holding it construct records that take it again.
 */
#include "Files/IO/Async_Request.h"

#include <cstdlib>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

HTTP_REQ_CONTEXT* g_pendingHead = nullptr;
int32_t g_nextRequestId = 0;

// A posted result: the record owns its payload.
struct PostedPayload {
    DsMapRef map;
    int subtype;
    int32_t bufferIndex;
    uint64_t bufferSerial;
};

// The payload lives inside the record, so the base gets the address of m_payload before that
// member is initialised; the base constructor may store the pointer but must not read through it.
class PostedResult : public HTTP_REQ_CONTEXT {
public:
    PostedResult(AsyncResultHandler result, AsyncCleanupHandler cleanup, DsMapRef map, int subtype,
                 int32_t bufferIndex, uint64_t bufferSerial)
        : HTTP_REQ_CONTEXT(nullptr, 0, result, cleanup, &m_payload, true),
          m_payload{map, subtype, bufferIndex, bufferSerial}
    {
    }

private:
    PostedPayload m_payload;
};

int PostedResult_Result(HTTP_REQ_CONTEXT*, void* payload, int32_t* mapIndex)
{
    const PostedPayload* posted = static_cast<const PostedPayload*>(payload);
    *mapIndex = posted->map.id;
    return posted->subtype;
}

// Runs on the main thread (delivery), so the buffer table needs no lock. A
// buffer that the event's scripts gave to a user (a buffer sound) lives on
// until that user lets go.
void PostedResult_Cleanup(HTTP_REQ_CONTEXT* record)
{
    const PostedPayload* posted = static_cast<const PostedPayload*>(record->payload);
    DsMap_DestroyRef(posted->map);
    if (posted->bufferIndex >= 0)
        Buffer_Release(posted->bufferIndex, posted->bufferSerial);
}

// The record takes over the map and the buffer. An index with no buffer behind it is stored as -1,
// which makes the cleanup skip the release.
HTTP_REQ_CONTEXT* PostResult(int32_t mapIndex, int32_t bufferIndex, int subtype)
{
    DsMutexGuard lock;
    const IBuffer* buffer = Buffer_Get(bufferIndex);
    HTTP_REQ_CONTEXT* record = new PostedResult(PostedResult_Result, PostedResult_Cleanup, DsMap_Ref(mapIndex), subtype,
                                                buffer ? bufferIndex : -1, buffer ? buffer->Serial() : 0);
    // Set after the constructor has already linked the record; the lock held here keeps delivery
    // from meeting it half set up.
    record->state = ASYNC_STATE_FINISHED;
    return record;
}

bool Unlink(HTTP_REQ_CONTEXT* record)
{
    // Walking the links rather than the records lets the head be removed like any other entry.
    for (HTTP_REQ_CONTEXT** link = &g_pendingHead; *link != nullptr; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return true;
        }
    }
    return false;
}

// Runs the asynchronous Other event of the subtype with async_load = map.
void RunAsyncEvent(int subtype, int32_t mapIndex)
{
    // Saved and put back so that an event run inside another one leaves the outer async_load
    // intact.
    int32_t previous = g_BuiltinGlobals.asyncLoad;
    g_BuiltinGlobals.asyncLoad = mapIndex;
    Event_PerformAsync(subtype);
    g_BuiltinGlobals.asyncLoad = previous;
}

// Delivers a finished record that is already out of the list.
void Deliver(HTTP_REQ_CONTEXT* record)
{
    int32_t map = -1;
    int subtype = record->resultHandler(record, record->payload, &map);
    // The event may destroy async_load (or a list or map it holds marked) and
    // make its own, which takes the same id: only what the result holds is
    // destroyed after it.
    const DsMapRef result = DsMap_Ref(map);
    const DsMarkedChildren children = DsMap_MarkedChildren(map);
    // Subtype 60 runs an event and 59 does not, but the map and the record are disposed of either
    // way.
    if (subtype > 59)
        RunAsyncEvent(subtype, map);
    DsMap_DestroyRef(result, children);
    // Must come before the delete, since a posted result's payload is part of the record.
    if (record->cleanupHandler != nullptr)
        record->cleanupHandler(record);
    delete record;
}

} // namespace

int32_t Async_NextRequestId()
{
    DsMutexGuard lock;
    return g_nextRequestId;
}

// Reserves the id: with the counter at 7 the caller gets 7 and the next record 8, whereas
// Async_NextRequestId would only report 7.
int32_t Async_TakeRequestId()
{
    DsMutexGuard lock;
    return g_nextRequestId++;
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url_, int32_t bufferSize, AsyncResultHandler result,
                                   AsyncCleanupHandler cleanup, void* payload_, bool append)
    : resultHandler(result), cleanupHandler(cleanup), payload(payload_)
{
    DsMutexGuard lock;
    if (bufferSize > 0) {
        buffer = new uint8_t[static_cast<size_t>(bufferSize)];
        std::memset(buffer, 0xFF, static_cast<size_t>(bufferSize));
        bufferCapacity = bufferSize;
    }
    if (url_ != nullptr)
        url = strdup(url_);
    id = g_nextRequestId++;
    headerMap = DsMap_Create();
    headerMapSerial = DsMap_Ref(headerMap).serial;
    // With A, B in the list, appending C gives A, B, C, so posted results go out in posting order;
    // otherwise C goes in front.
    if (append && g_pendingHead != nullptr) {
        HTTP_REQ_CONTEXT* tail = g_pendingHead;
        while (tail->next != nullptr)
            tail = tail->next;
        tail->next = this;
    } else {
        next = g_pendingHead;
        g_pendingHead = this;
    }
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    delete[] buffer;
    std::free(url);
    DsMap_DestroyRef({headerMap, headerMapSerial});
}

HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t mapIndex, int subtype) { return PostResult(mapIndex, -1, subtype); }

HTTP_REQ_CONTEXT* Async_PostMapBufferEvent(int32_t mapIndex, int32_t bufferIndex, int subtype)
{
    return PostResult(mapIndex, bufferIndex, subtype);
}

// Deletes the record whether or not it was still linked, and does not run its cleanup handler.
void LoadSave_RemoveRequest(HTTP_REQ_CONTEXT* record)
{
    if (record == nullptr)
        return;
    DsMutexGuard lock;
    Unlink(record);
    delete record;
}

HTTP_REQ_CONTEXT* Async_PendingHead() { return g_pendingHead; }

void Async_DeliverRecords()
{
    DsMutexGuard lock;
    HTTP_REQ_CONTEXT* record = g_pendingHead;
    while (record != nullptr) {
        if (!record->active) {
            record = record->next;
            continue;
        }
        if (record->progressHook != nullptr)
            record->progressHook(record);
        if (record->state == ASYNC_STATE_BODY_ARRIVING) {
            // A body arriving: a progress event each step.
            const int32_t map = DsMap_CreateFromEntries(
                5, "id", double(record->id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                record->url != nullptr ? record->url : "", "contentLength", double(record->contentLength), nullptr,
                "sizeDownloaded", double(record->bytesReceived), nullptr);
            const DsMapRef progress = DsMap_Ref(map);
            RunAsyncEvent(ASYNC_EVENT_HTTP_SUBTYPE, map);
            DsMap_DestroyRef(progress);
        }
        if (record->state == ASYNC_STATE_FINISHED) {
            // Unlinked first, so neither the event nor the restarted walk meets this record again.
            Unlink(record);
            Deliver(record);
            // The event's scripts may have added or removed records, so a next pointer saved
            // earlier could be stale; the walk starts over from the head.
            record = g_pendingHead;
            continue;
        }
        record = record->next;
    }
}
