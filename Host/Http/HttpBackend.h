#pragma once
#include <string>

namespace Host {
bool Http_GetDetachedCurl(const std::string& url, const std::string& userAgent);
bool Http_GetDetachedNull(const std::string& url);
}
