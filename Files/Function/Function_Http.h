#pragma once
// The HTTP built-ins of the file group: http_get, http_post_string,
// http_get_file and http_request. Each starts a request (Files/IO/Http_Request.h)
// and returns its id, or -1 for a URL that is not http or https; the result
// comes as an asynchronous HTTP event whose map holds "id", "url", "result",
// "http_status", "response_headers" and "status".
#include "Files/Code/Code_Function.h"

void F_HttpGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpPostString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetFile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpRequest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
