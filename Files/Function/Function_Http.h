#pragma once
// The HTTP built-ins of the file group: http_get, http_post_string,
// http_get_file and http_request. Each starts a request (Files/IO/Http_Request.h)
// and returns its id, or -1 for a URL that is not http or https; the result
// comes as an asynchronous HTTP event whose map holds "id", "url", "result",
// "http_status", "response_headers" and "status".
//
// The HTTP built-ins (Function_Http over Files/IO/Http_Request: libcurl requests on up to 8 worker
// threads with a queue, oldest first, joined by the asynchronous stage's reaper; redirects to
// http(s) only, connect and stall time-outs, bodies cut at 64 MiB; results and progress as
// asynchronous events of subtype 62, sprite and background downloads as image-loaded events of
// subtype 60).
#include "Files/Code/Code_Function.h"

void F_HttpGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpPostString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetFile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpRequest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
