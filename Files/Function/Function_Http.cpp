#include "Files/Function/Function_Http.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/IO/Http_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_DsTables.h"
#include "Platform/MemoryManager.h"

#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

namespace {

double Status(const HTTP_REQ_CONTEXT* record) { return record->bytesReceived > 0 ? 0 : -1; }

// A reply as text: the body up to its first zero byte.
int TextResult(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex)
{
    const std::string body = Http_BodyText(record);
    *mapIndex = DsMap_CreateFromEntries(6, "id", double(record->id), nullptr, "url", 0.0, record->url, "result", 0.0,
                                        body.c_str(), "http_status", double(record->httpStatus), nullptr,
                                        "response_headers", double(record->headerMap), nullptr, "status",
                                        Status(record), nullptr);
    return ASYNC_EVENT_HTTP_SUBTYPE;
}

// A reply written to a file of the save area (the payload: its resolved path).
// A failed transfer writes nothing.
int FileResult(HTTP_REQ_CONTEXT* record, void* payload, int32_t* mapIndex)
{
    const std::string* path = static_cast<const std::string*>(payload);
    const bool written = !Http_Failed(record) &&
                         LoadSave_WriteFile(*path, record->buffer, size_t(record->bytesReceived), nullptr);
    *mapIndex = DsMap_CreateFromEntries(6, "id", double(record->id), nullptr, "url", 0.0, record->url, "result", 0.0,
                                        path->c_str(), "http_status", double(record->httpStatus), nullptr,
                                        "response_headers", double(record->headerMap), nullptr, "status",
                                        written ? 0.0 : -1.0, nullptr);
    return ASYNC_EVENT_HTTP_SUBTYPE;
}
void FileCleanup(HTTP_REQ_CONTEXT* record) { delete static_cast<std::string*>(record->payload); }

// A reply copied into a buffer at its position (the payload: the buffer's
// index); a buffer deleted meanwhile gets nothing and the reply comes as text.
int BufferResult(HTTP_REQ_CONTEXT* record, void* payload, int32_t* mapIndex)
{
    IBuffer* buffer = Buffer_Get(int32_t(reinterpret_cast<intptr_t>(payload)));
    if (buffer == nullptr)
        return TextResult(record, payload, mapIndex);
    if (record->bytesReceived > 0)
        buffer->WriteData(record->buffer, record->bytesReceived, 1);
    *mapIndex = DsMap_CreateFromEntries(
        8, "id", double(record->id), nullptr, "url", 0.0, record->url, "result", double(buffer->Position()), nullptr,
        "http_status", double(record->httpStatus), nullptr, "response_headers", double(record->headerMap), nullptr,
        "contentLength", double(record->bytesReceived), nullptr, "sizeDownloaded", double(record->bytesReceived),
        nullptr, "status", Status(record), nullptr);
    return ASYNC_EVENT_HTTP_SUBTYPE;
}

} // namespace

HANDLER(F_HttpGet)
{
    Http_SetErrorLogging(true);
    ArgText url(args, 0);
    Builtin_SetReal(result, LoadSave_HttpGet(url.get(), TextResult, nullptr, nullptr));
}

HANDLER(F_HttpPostString)
{
    Http_SetErrorLogging(true);
    ArgText url(args, 0);
    ArgText body(args, 1);
    Builtin_SetReal(result, LoadSave_HttpPost(url.get(), body.c_str(), TextResult, nullptr, nullptr));
}

HANDLER(F_HttpGetFile)
{
    Http_SetErrorLogging(true);
    ArgText url(args, 0);
    ArgText local(args, 1);
    if (!Http_IsUrl(url.get())) {
        Builtin_SetReal(result, -1);
        return;
    }
    const std::string path = LoadSave_MakeSavePath(local.c_str());
    std::string error;
    if (path.empty() || !File_MakeParentDirectories(path, &error)) {
        if (!error.empty())
            dbg_csol->Output("http_get_file - cannot make the folder of %s (%s)\n", path.c_str(), error.c_str());
        // The request still runs; its file result then reports "status" -1.
    }
    Builtin_SetReal(result, LoadSave_HttpGet(url.get(), FileResult, FileCleanup, new std::string(path)));
}

namespace {

// The header lines of a ds_map: "key: value" for every entry in the map's
// order; an entry whose key or value holds a line break is left out (it
// would add lines of its own). "Content-Length" is not sent as given: it
// sets the length of a buffer body.
std::vector<std::string> HeaderLines(int32_t mapIndex, int64_t* contentLength)
{
    std::vector<std::string> lines;
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (map == nullptr)
        return lines;
    map->ForEach([&](const DsMapPair& pair) {
        char* key = RValue_TextForm(&pair.key);
        char* value = RValue_TextForm(&pair.value);
        const std::string k = key != nullptr ? key : "", v = value != nullptr ? value : "";
        MemoryManager::Free(key);
        MemoryManager::Free(value);
        if (k.find_first_of("\r\n") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) {
            dbg_csol->Output("http_request - the header %s is left out: it holds a line break\n", k.c_str());
            return;
        }
        if (k == "Content-Length") {
            *contentLength = std::strtoll(v.c_str(), nullptr, 10);
            return;
        }
        lines.push_back(k + ": " + v);
    });
    return lines;
}

} // namespace

HANDLER(F_HttpRequest)
{
    Http_SetErrorLogging(true);
    ArgText url(args, 0);
    ArgText method(args, 1);
    int64_t contentLength = -1;
    const std::vector<std::string> headers = HeaderLines(RValue_Kind(&args[2]) == KIND_STRING ? -1 : OBGI32(args, 2),
                                                         &contentLength);
    if (RValue_Kind(&args[3]) == KIND_STRING) {
        const char* body = RValue_GetStringText(&args[3]);
        const size_t length = body != nullptr ? std::strlen(body) : 0;
        Builtin_SetReal(result, LoadSave_HttpRequest(url.get(), method.c_str(), headers,
                                             reinterpret_cast<const uint8_t*>(body), length, TextResult, nullptr,
                                             nullptr));
        return;
    }
    const int32_t bufferIndex = OBGI32(args, 3);
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (buffer != nullptr && buffer->Position() != 0) {
        // The buffer is the body, from its start: the "Content-Length" header's
        // length, else its text length, never past its size.
        const size_t size = size_t(buffer->Size());
        size_t length = contentLength >= 0 ? size_t(contentLength)
                                           : strnlen(reinterpret_cast<const char*>(buffer->Data()), size);
        if (length > size)
            length = size;
        Builtin_SetReal(result, LoadSave_HttpRequest(url.get(), method.c_str(), headers, buffer->Data(), length, TextResult,
                                             nullptr, nullptr));
        return;
    }
    // No body: the reply goes into the buffer (or comes as text without one).
    Builtin_SetReal(result, LoadSave_HttpRequest(url.get(), method.c_str(), headers, nullptr, 0,
                                         buffer != nullptr ? BufferResult : TextResult, nullptr,
                                         reinterpret_cast<void*>(intptr_t(bufferIndex))));
}
