#pragma once
// The one-time usage report: a JSON record of game and system facts, deflated,
// Base64- and URL-encoded, sent as the query of one HTTPS GET. Nothing is sent
// unless an endpoint was configured (no built-in host or words), and at most
// one attempt is made per process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CTextBuilder;

struct UsagePingPad {
    bool connected = false;
    int id1 = 0; // the pad record's two identifying numbers, in its order
    int id2 = 0;
};

struct UsagePingFacts {
    bool statisticsBlock = false; // GEN8 carries the statistics block
    bool statisticsOn = false;    // its switch word is not 0
    std::string machineIdDigest;  // 32 lower-case hex digits (MD5 of the machine id)
    uint8_t headerDigest[16] = {};
    uint8_t gameId[16] = {};
    std::string gameName;
    int version[4] = {};
    int osType = 0;
    double osVersion = 0.0;
    std::string language;
    std::string region;
    std::string systemInfoJson; // members "cpu" to "mon", each ending in a comma
    int windowWidth = 0;
    int windowHeight = 0;
    double dpiX = 0.0;
    double dpiY = 0.0;
    bool audioOn = true;
    int microphones = 0;
    std::string audioDevice;
    std::vector<UsagePingPad> pads; // one per gamepad slot
};

struct UsagePingEndpoint {
    std::string baseUrl;     // up to and including "/pingback?data="
    std::string firstWord;   // the two words of the check digits that the
    std::string secondWord;  // statistics service knows
};

// Configures where the report goes; an empty base URL keeps the ping off (the
// default).
void UsagePing_Configure(const UsagePingEndpoint& endpoint);
// The 32 lower-case hexadecimal digits of the MD5 digest of the machine
// identifier text, as the record's "mID" member carries them.
std::string UsagePing_MachineIdDigest(const std::string& machineId);
// Appends the JSON record to a heap-form builder.
void UsagePing_BuildJson(const UsagePingFacts& facts, CTextBuilder* json);
// The whole URL for a JSON text: base, URL-encoded Base64 of the deflated
// text, "&validate=" and four check digits; empty when compression fails.
std::string UsagePing_BuildUrl(const UsagePingEndpoint& endpoint, const char* json);
// Builds and sends the report once; later calls do nothing. Nothing is built
// or sent without the statistics block and switch, or without an endpoint.
void UsagePing_Send(const UsagePingFacts& facts);
