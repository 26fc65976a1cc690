#pragma once
// Asynchronous result records: work that finishes outside the script's step
// (a download, a dialog, a buffer load, a gamepad appearing) is queued as a
// record in one pending list and delivered in the asynchronous stage of the
// step as an asynchronous Other event run for every instance, with
// async_load holding the result map. The list is guarded by DsMutex, so
// producers may post from any thread.
//
// The asynchronous result records (Async_Request.h: HTTP_REQ_CONTEXT and the one pending list
// under DsMutex, Async_PostMapEvent from any thread, Async_PostMapBufferEvent whose buffer is let
// go after the event through Buffer_Release, deleted then or, when a buffer sound made of it still
// uses it, when the sound is freed, LoadSave_RemoveRequest, and Async_DeliverRecords, the async
// stage's delivery walk connected at start-up, which runs the asynchronous Other event for all
// instances with async_load set and destroys the map afterwards).
#include <cstdint>

class HTTP_REQ_CONTEXT;

// Returns the event subtype and stores the result map's index in *mapIndex.
using AsyncResultHandler = int (*)(HTTP_REQ_CONTEXT* record, void* payload, int32_t* mapIndex);
using AsyncCleanupHandler = void (*)(HTTP_REQ_CONTEXT* record);
using AsyncProgressHook = void (*)(HTTP_REQ_CONTEXT* record);

// Record states: constructed, a body arriving (an HTTP request: a progress
// event of the HTTP subtype each step), finished (delivered at the next
// asynchronous stage).
enum AsyncRequestState { ASYNC_STATE_CONSTRUCTED = 1, ASYNC_STATE_BODY_ARRIVING = 3, ASYNC_STATE_FINISHED = 7 };
constexpr int ASYNC_EVENT_HTTP_SUBTYPE = 62;

class HTTP_REQ_CONTEXT {
public:
    // Links the record into the pending list under DsMutex: at the head, or
    // at the tail when append is set. A positive bufferSize allocates the
    // receive buffer filled with 0xFF. The URL is copied (null for posted results).
    HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, AsyncResultHandler result, AsyncCleanupHandler cleanup,
                     void* payload, bool append);
    // Frees the receive buffer and URL and destroys the response-header map.
    // The record must already be out of the pending list.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t active = 1;
    int32_t state = ASYNC_STATE_CONSTRUCTED;
    AsyncResultHandler resultHandler;
    AsyncCleanupHandler cleanupHandler;
    AsyncProgressHook progressHook = nullptr;
    void* payload;
    char* url = nullptr;
    int32_t id;
    int32_t httpStatus = 200;
    int32_t headerMap;
    uint64_t headerMapSerial = 0; // the header map's identity (a script may destroy it and reuse its id)
    int32_t dialogFlag = 0;
    uint8_t* buffer = nullptr;
    int32_t bufferCapacity = 0;
    int32_t bytesReceived = 0;
    int32_t contentLength = -1;
};

// Queues a finished result: the asynchronous Other event of the subtype runs
// with async_load = mapIndex at the next asynchronous stage, and the map is
// destroyed after it. Any thread. Returns the record (owned by the list).
HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t mapIndex, int subtype);
// The same with a buffer (a buffer-table index) that is deleted after the
// event, when the record is cleaned up; a negative index names none.
HTTP_REQ_CONTEXT* Async_PostMapBufferEvent(int32_t mapIndex, int32_t bufferIndex, int subtype);

// The id the next request record will take (the counter is not advanced).
int32_t Async_NextRequestId();
// Takes the next request id for a result that makes no record of its own.
int32_t Async_TakeRequestId();

// Unlinks the record from the pending list (when it is there) and deletes it.
void LoadSave_RemoveRequest(HTTP_REQ_CONTEXT* record);

// The head of the pending list (read under DsMutex).
HTTP_REQ_CONTEXT* Async_PendingHead();

// The delivery walk of the asynchronous stage (main thread, DsMutex held).
void Async_DeliverRecords();
