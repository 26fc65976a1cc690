/*
 * Builds one usage report and hands its URL to a detached HTTP GET. Sending copies the configured
 * endpoint under the lock, writes the facts as JSON, then compresses, Base64-encodes and
 * URL-encodes that text and adds check digits. The lock guards the endpoint and the attempted
 * flag, and is released before the building starts. The endpoint has to be configured before the
 * first send that passes the statistics tests.
 */
#include "Files/Base/UsagePing.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Files/Base/Base64.h"
#include "Files/Base/Random.h"
#include "Files/Buffer/Buffer_Digest.h"
#include "Files/Support/TextBuilder.h"
#include "Host/Http/HostHttp.h"
#include "Platform/MemoryManager.h"

namespace {

std::mutex g_lock;
UsagePingEndpoint g_endpoint;
bool g_attempted = false;

// The 32 hexadecimal digits of 16 bytes.
std::string Hex16(const uint8_t bytes[16])
{
    char text[33];
    MD5_FormatHex(bytes, text);
    return text;
}

} // namespace

void UsagePing_Configure(const UsagePingEndpoint& endpoint)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_endpoint = endpoint;
}

std::string UsagePing_MachineIdDigest(const std::string& machineId)
{
    uint8_t digest[16];
    MD5_Digest(machineId.data(), machineId.size(), digest);
    return Hex16(digest);
}

void UsagePing_BuildJson(const UsagePingFacts& f, CTextBuilder* json)
{
    json->Append("{");
    json->Printf("\"mID\" : \"%s\", ", f.machineIdDigest.c_str());
    json->Printf("\"mUS\" : \"%s\", ", Hex16(f.headerDigest).c_str());
    json->Printf("\"mGM\" : \"%s\", ", Hex16(f.gameId).c_str());
    json->Printf("\"gN\" : \"%s\", ", f.gameName.c_str());
    json->Printf("\"gV\" : \"%d.%d.%d.%d\", ", f.version[0], f.version[1], f.version[2], f.version[3]);
    json->Printf("\"osT\" : \"%d\", ", f.osType);
    // Only a whole number an unsigned 32-bit word holds is printed in hex;
    // converting any other (negative, too large, infinite) would be undefined.
    if (f.osVersion == std::floor(f.osVersion) && f.osVersion >= 0.0 && f.osVersion <= 4294967295.0)
        json->Printf("\"osV\" : \"0x%08x\", ", static_cast<unsigned>(f.osVersion));
    else
        json->Printf("\"osV\" : \"%f\", ", f.osVersion);
    json->Printf("\"osL\" : \"%s\", ", f.language.c_str());
    json->Printf("\"osR\" : \"%s\", ", f.region.c_str());
    json->Append(f.systemInfoJson.c_str());
    json->Printf("\"win\" : \"%d,%d\", ", f.windowWidth, f.windowHeight);
    json->Printf("\"dpi\" : \"%.2f,%.2f\", ", f.dpiX, f.dpiY);
    json->Printf("\"micN\" : \"%d\", ", f.audioOn ? f.microphones : 0);
    json->Printf("\"aud\" : \"%s\", ", f.audioOn ? f.audioDevice.c_str() : "unknown");
    uint32_t bits = 0;
    std::string list;
    char pair[32];
    // Each pad enters at bit 0 and is then shifted up, so the last pad ends at bit 1 and bit 0
    // stays clear: connected, absent, connected gives 2, 4, 10, printed as 0x0000000a.
    for (const UsagePingPad& pad : f.pads) {
        bits = (bits | (pad.connected ? 1u : 0u)) * 2;
        if (pad.connected) {
            // Two numbers of at most 11 characters and four punctuation marks make 26, which fit
            // with the terminator.
            std::snprintf(pair, sizeof pair, "(%d,%d),", pad.id1, pad.id2);
            list += pair;
        }
    }
    json->Printf("\"gpad\" : \"%d,0x%08x,%s\" ", static_cast<int>(f.pads.size()), bits, list.c_str());
    json->Append("}");
}

std::string UsagePing_BuildUrl(const UsagePingEndpoint& endpoint, const char* json)
{
    const size_t length = std::strlen(json);
    uLongf packedSize = static_cast<uLongf>(length * 2 + 4);
    std::vector<uint8_t> packed(packedSize);
    // compress2 takes the buffer's capacity in packedSize and replaces it with the bytes written,
    // so the Base64 step covers just those.
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(json), length, 9) != Z_OK)
        return std::string();
    // Four characters for every started group of three bytes, plus the terminator: 10 packed bytes
    // need 17.
    std::string base64(4 * ((packedSize + 2) / 3) + 1, '\0');
    Base64_Encode(packed.data(), packedSize, base64.data());
    base64.resize(std::strlen(base64.c_str()));

    // The check digits cover the Base64 text as it is before URL encoding, set between the two
    // words.
    const std::string checked = endpoint.firstWord + base64 + endpoint.secondWord;
    uint8_t digest[16];
    MD5_Digest(checked.data(), checked.size(), digest);
    // Two neighbouring digest bytes are printed, so k may be at most 14.
    const int k = Random_Int(12);
    char checkDigits[5];
    std::snprintf(checkDigits, sizeof checkDigits, "%02x%02x", digest[k], digest[k + 1]);

    char* encoded = Url_Encode(base64.c_str());
    std::string url = endpoint.baseUrl + encoded + "&validate=" + checkDigits;
    MemoryManager::Free(encoded);
    return url;
}

void UsagePing_Send(const UsagePingFacts& facts)
{
    UsagePingEndpoint endpoint;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_attempted || !facts.statisticsBlock || !facts.statisticsOn)
            return;
        // Set under the same lock as the test, so two threads cannot both pass. A call that then
        // finds the base URL empty has still spent the attempt.
        g_attempted = true;
        endpoint = g_endpoint;
    }
    if (endpoint.baseUrl.empty())
        return;
    CTextBuilder json;
    UsagePing_BuildJson(facts, &json);
    const std::string url = UsagePing_BuildUrl(endpoint, json.Text());
    json.Free();
    if (!url.empty())
        HostHttp_GetDetached(url, "Velmora HTTP");
}
