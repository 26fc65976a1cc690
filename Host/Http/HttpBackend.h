/*
 * Joins the HTTP front to its backends; only Curl has a blocking request here.
 */
#pragma once
#include <string>

#include "Host/Http/HostHttp.h"

namespace Host {
bool Http_GetDetachedCurl(const std::string& url, const std::string& userAgent);
bool Http_GetDetachedNull(const std::string& url);
bool Http_PerformCurl(const HttpRequest& request, HttpReceiver* receiver, std::string* error);
}
