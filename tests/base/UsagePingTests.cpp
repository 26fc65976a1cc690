/*
 * Follows a usage ping from the collected facts to a JSON record, then to a URL holding the
 * deflated record and its check digits, and finally to the HTTP layer. SampleFacts supplies fixed
 * input, and Json turns it into text for the tests that inspect the record or pack it. Sending
 * depends on state that lasts as long as the process: the configured endpoint and a single
 * attempt. That is why the test of a successful send runs in a process of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Base64.h"
#include "Files/Base/Random.h"
#include "Files/Base/UsagePing.h"
#include "Files/Buffer/Buffer_Digest.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/Platform_Services.h"
#include "Files/Runner/RunnerHooks.h"
#include "Files/Support/TextBuilder.h"
#include "Host/Http/HostHttp.h"

namespace {

// Leaves audioOn at its default, which has to be on: the expected record shows the two microphones
// and the device name.
UsagePingFacts SampleFacts()
{
    UsagePingFacts f;
    f.statisticsBlock = true;
    f.statisticsOn = true;
    f.machineIdDigest = "0123456789abcdef0123456789abcdef";
    // Gives the header digest the bytes 00 to 0f and the game id f0 to ff, so swapped fields,
    // reversed order or a lost leading zero would show in the record.
    for (int i = 0; i < 16; ++i) {
        f.headerDigest[i] = static_cast<uint8_t>(i);
        f.gameId[i] = static_cast<uint8_t>(0xF0 + i);
    }
    f.gameName = "Open Field";
    f.version[0] = 1;
    f.version[1] = 2;
    f.version[2] = 3;
    f.version[3] = 4;
    f.osVersion = 10.0;
    f.language = "en";
    f.region = "GB";
    // Goes into the record as it stands, so it brings its own quotes and the closing comma and
    // space.
    f.systemInfoJson = "\"cpu\" : \"x\", ";
    f.windowWidth = 1280;
    f.windowHeight = 720;
    f.dpiX = 96;
    f.dpiY = 96;
    f.microphones = 2;
    f.audioDevice = "Speakers";
    // Four slots with the first and third flagged. The record gives 4 as the count, the word 0x14
    // (bits 2 and 4 set), and number pairs for the flagged slots alone.
    f.pads = {{true, 1118, 654}, {false, 0, 0}, {true, 1, 2}, {false, 0, 0}};
    return f;
}

std::string Json(const UsagePingFacts& f)
{
    CTextBuilder b;
    UsagePing_BuildJson(f, &b);
    // The text is copied before Free, so the returned string does not depend on the builder's
    // storage.
    std::string text = b.Text();
    b.Free();
    return text;
}

TEST(UsagePing, RecordMembersInOrder)
{
    // Member order, spacing and number formats are all part of the comparison. A whole OS version
    // such as 10.0 appears as eight hex digits, and the pad list keeps a comma after its last
    // pair.
    const std::string expected =
        "{\"mID\" : \"0123456789abcdef0123456789abcdef\", "
        "\"mUS\" : \"000102030405060708090a0b0c0d0e0f\", "
        "\"mGM\" : \"f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff\", "
        "\"gN\" : \"Open Field\", \"gV\" : \"1.2.3.4\", \"osT\" : \"0\", \"osV\" : \"0x0000000a\", "
        "\"osL\" : \"en\", \"osR\" : \"GB\", \"cpu\" : \"x\", \"win\" : \"1280,720\", \"dpi\" : \"96.00,96.00\", "
        "\"micN\" : \"2\", \"aud\" : \"Speakers\", \"gpad\" : \"4,0x00000014,(1118,654),(1,2),\" }";
    EXPECT_EQ(Json(SampleFacts()), expected);

    // With audio off the record says 0 microphones and an unknown device, although the facts still
    // hold 2 and a name. A version with a fraction, such as 6.5, is printed in decimal.
    UsagePingFacts quiet = SampleFacts();
    quiet.audioOn = false; // "-noaudio"
    quiet.osVersion = 6.5;
    const std::string text = Json(quiet);
    EXPECT_NE(text.find("\"micN\" : \"0\", \"aud\" : \"unknown\", "), std::string::npos);
    EXPECT_NE(text.find("\"osV\" : \"6.500000\", "), std::string::npos);
}

// The hex form holds up to 4294967295, the largest 32-bit value; one more switches to decimal.
// Negative, huge and infinite values need that path too, because converting an out-of-range double
// to an unsigned integer is undefined in C++.
TEST(UsagePing, OsVersionsNoUnsignedWordHoldsArePrintedAsNumbers)
{
    struct Case {
        double version;
        const char* text;
    } cases[] = {
        {-1.0, "\"osV\" : \"-1.000000\", "},
        {4294967296.0, "\"osV\" : \"4294967296.000000\", "},
        {1e20, "\"osV\" : \"100000000000000000000.000000\", "},
        {INFINITY, "\"osV\" : \"inf\", "},
        {4294967295.0, "\"osV\" : \"0xffffffff\", "},
    };
    for (const Case& c : cases) {
        UsagePingFacts facts = SampleFacts();
        facts.osVersion = c.version;
        EXPECT_NE(Json(facts).find(c.text), std::string::npos) << c.version;
    }
}

// Turns %XX back into one byte and copies everything else, so a literal plus stays a plus. For
// "%2B" the two digits are read, i moves on by 2, and the loop's own step passes the third
// character. A percent sign without hex digits after it makes std::stoi throw.
std::string UrlDecode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

TEST(UsagePing, MachineIdDigestIsTheMd5OfTheIdentifierText)
{
    EXPECT_EQ(UsagePing_MachineIdDigest(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(UsagePing_MachineIdDigest("NOT SUPPORTED"), "47952ab0d572229cbb6646a2fee00df9");
    EXPECT_EQ(UsagePing_MachineIdDigest("3d1219c7c4c5404aaa1f6d2a48adfda4"), "53f3b55f2694c6e62b22d0b07a4f9ec2");
}

TEST(UsagePing, RunnerFactsCarryThisMachinesIdDigest)
{
    // The header is global, so it is put back straight after the call, before the checks, and
    // later tests see their usual values.
    const GameHeader saved = g_GameHeader;
    g_GameHeader.statisticsBlock = true;
    g_GameHeader.statisticsSwitch = 1;
    const UsagePingFacts facts = Runner_UsagePingFacts();
    g_GameHeader = saved;
    EXPECT_TRUE(facts.statisticsBlock && facts.statisticsOn);
    EXPECT_EQ(facts.machineIdDigest, UsagePing_MachineIdDigest(Platform_GetMachineId()));
    // Finding no other character means that the digest is lowercase hex throughout.
    EXPECT_EQ(facts.machineIdDigest.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(facts.machineIdDigest.size(), 32u);
}

TEST(UsagePing, UrlCarriesTheDeflatedRecordAndCheckDigits)
{
    const UsagePingEndpoint endpoint{"https://stats.example.test/pingback?data=", "alpha", "omega"};
    const std::string json = Json(SampleFacts());
    // The check digits start at a random place in the digest. Drawing k and then seeding with 3
    // again lets UsagePing_BuildUrl make the same draw. As k is at most 11, k + 1 stays within the
    // 16 digest bytes.
    Random_SetSeed(3);
    const int k = Random_Int(12);
    Random_SetSeed(3);
    const std::string url = UsagePing_BuildUrl(endpoint, json.c_str());
    // A match at position 0 means that the URL begins with the base address; the substring offsets
    // below rely on it.
    ASSERT_EQ(url.rfind(endpoint.baseUrl, 0), 0u);
    const size_t validate = url.find("&validate=");
    ASSERT_NE(validate, std::string::npos);
    const std::string data = url.substr(endpoint.baseUrl.size(), validate - endpoint.baseUrl.size());
    // These three Base64 characters have a meaning of their own in a query string, so they must
    // arrive percent-encoded.
    EXPECT_EQ(data.find_first_of("+/="), std::string::npos);
    const std::string base64 = UrlDecode(data);

    std::vector<uint8_t> packed(base64.size());
    // Decoded Base64 is shorter than its text, so a buffer of the text's length is large enough;
    // it is then cut to the number of bytes decoded.
    packed.resize(Base64_Decode(base64.c_str(), packed.data(), packed.size(), false));
    std::vector<char> plain(json.size() + 16);
    // On entry this is the room available, after uncompress the length produced. The 16 spare
    // bytes let a slightly longer record fail the text comparison instead of the unpacking.
    uLongf plainSize = plain.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(std::string(plain.data(), plainSize), json);

    // The digest covers the Base64 text before URL escaping, set between the endpoint's two extra
    // strings.
    const std::string checked = "alpha" + base64 + "omega";
    uint8_t digest[16];
    MD5_Digest(checked.data(), checked.size(), digest);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02x%02x", digest[k], digest[k + 1]);
    // "&validate=" is 10 characters long, so this compares all the rest of the URL with the four
    // digits.
    EXPECT_EQ(url.substr(validate + 10), digits);
}

TEST(UsagePing, SendsNothingWithoutEndpointAndAtMostOnce)
{
    HostHttp_SetBackend(Host::HttpBackend::Null);
    // Other tests in this process may have made requests, so the counter is compared with its
    // starting value, not with 0.
    const int before = HostHttp_NullRequestCount();
    UsagePingFacts off = SampleFacts();
    off.statisticsOn = false;
    UsagePing_Send(off); // the switch is 0
    EXPECT_EQ(HostHttp_NullRequestCount(), before);

    // The order matters: a call without an endpoint uses up the attempt, so the endpoint
    // configured afterwards gets nothing.
    UsagePing_Configure(UsagePingEndpoint{});
    UsagePing_Send(SampleFacts()); // no endpoint configured: the one attempt sends nothing
    EXPECT_EQ(HostHttp_NullRequestCount(), before);
    UsagePing_Configure({"https://stats.example.test/pingback?data=", "alpha", "omega"});
    UsagePing_Send(SampleFacts()); // already attempted in this process
    EXPECT_EQ(HostHttp_NullRequestCount(), before);
}

// The threadsafe style runs the test binary again for the child, so the attempt is unspent there
// and the request counter can be compared with 1 directly.
TEST(UsagePingDeathTest, ConfiguredEndpointGetsOneRequest)
{
    // A fresh process: the one attempt of this one may already be spent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code. The result of the first send is stored before the
    // second one, so 0 needs both a request to the right address and no further request.
    EXPECT_EXIT(
        {
            HostHttp_SetBackend(Host::HttpBackend::Null);
            UsagePing_Configure({"https://stats.example.test/pingback?data=", "alpha", "omega"});
            UsagePing_Send(SampleFacts());
            const bool sentOnce = HostHttp_NullRequestCount() == 1 &&
                                  HostHttp_NullLastUrl().rfind("https://stats.example.test/pingback?data=", 0) == 0;
            UsagePing_Send(SampleFacts());
            std::exit(sentOnce && HostHttp_NullRequestCount() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
