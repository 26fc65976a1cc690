#pragma once
// HTTP requests: each runs on a worker thread of its own (at most
// HTTP_MAX_WORKERS at once; later requests wait, oldest first) and reaches
// scripts as an asynchronous record (Async_Request.h) whose result handler
// builds the event's map. While the body arrives the record is in state 3
// and the delivery walk sends a progress event each step.
//
// Bounds: redirects (at most 10, to http and https only), the time to connect
// (30 s), a stall without a byte (HTTP_STALL_SECONDS by default) and the body
// (HTTP_MOST_BODY_BYTES: a longer response is cut there and its body dropped,
// so that it reports "status" -1 as a response without data does).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/IO/Async_Request.h"

constexpr int HTTP_MAX_WORKERS = 8;
constexpr int32_t HTTP_MOST_BODY_BYTES = 64 << 20;
constexpr long HTTP_STALL_SECONDS = 60;
constexpr int ASYNC_EVENT_IMAGE_LOADED = 60;

// HTTP record states beyond the base ones: opened (GET and POST, custom GET),
// opened (custom POST), the body arriving, waiting for a worker (POST, GET, custom).
enum HttpRequestState {
    HTTP_STATE_BODY = ASYNC_STATE_BODY_ARRIVING,
    HTTP_STATE_OPENED = 5,
    HTTP_STATE_OPENED_POST = 6,
    HTTP_STATE_QUEUED_POST = 8,
    HTTP_STATE_QUEUED_GET = 9,
    HTTP_STATE_QUEUED_CUSTOM = 10,
};

// True for a URL that begins "http://" or "https://" (exactly, case-sensitive).
bool Http_IsUrl(const char* url);

// Start a request; the id of its record. A URL that is not http(s) starts
// nothing and gives -1. The handlers run on the main thread at delivery, the
// received bytes in record->buffer (record->bytesReceived of them), the
// status in record->httpStatus. Headers are "Name: value" lines.
int32_t LoadSave_HttpGet(const char* url, AsyncResultHandler result, AsyncCleanupHandler cleanup, void* payload);
int32_t LoadSave_HttpPost(const char* url, const char* body, AsyncResultHandler result, AsyncCleanupHandler cleanup,
                          void* payload);
int32_t LoadSave_HttpRequest(const char* url, const char* method, const std::vector<std::string>& headers,
                             const uint8_t* body, size_t bodyLength, AsyncResultHandler result,
                             AsyncCleanupHandler cleanup, void* payload);

// The main thread's step before delivery: joins the workers that ended (their
// records become finished, their errors printed as "HttpError:%s\n" while
// logging is on) and gives the oldest waiting requests the freed workers.
void LoadSave_ReapHttpThreads();
// The error-logging flag (set by every HTTP built-in and download).
void Http_SetErrorLogging(bool on);
// The number of workers running.
int Http_RunningWorkers();
// The stall time-out of requests started from now on (tests shorten it).
void Http_SetStallSeconds(long seconds);
// Stops every transfer and waits for the workers (the runner's shutdown).
void Http_Shutdown();

// True when the record's transfer failed: no response, a failed read or a cut body.
bool Http_Failed(const HTTP_REQ_CONTEXT* record);
// The body of a finished record as text: the bytes up to the first zero byte.
std::string Http_BodyText(const HTTP_REQ_CONTEXT* record);
