/*
 * Turns maps into signed text and back, through a save file or a buffer. Saving runs through
 * SecureText, which joins the signature and the Base64 form of the JSON; loading takes the
 * fixed-length signature off the front and passes the rest to MapFromSecureText, which checks,
 * decodes and parses it. The signature is worked out anew from the machine identifier at each save
 * and check, so nothing is kept between calls. A change to how it is built makes earlier files
 * unloadable.
 */
#include "Files/Function/Function_DsSecure.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Base64.h"
#include "Files/Buffer/Buffer_Digest.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/IO/JSON_Convert.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Platform_Services.h"

namespace {

// Where the mark goes into the identifier and how it is made.
constexpr size_t MarkIndex = 11;
// XORed with the chosen character when its position is even; MaskOdd serves the odd positions.
constexpr int MaskEven = 0x5A;
constexpr int MaskOdd = 0x3C;

void Digest(const std::string& text, SHA1Context* context)
{
    SHA1_Reset(context);
    SHA1_Input(context, text.c_str(), text.size() + 1); // with its terminating zero
    SHA1_Result(context);
}

// The signature and the Base64 text of the map's JSON text and its zero.
std::string SecureText(int32_t mapIndex)
{
    std::string json;
    // A map that gives no JSON is stored as an empty object, so the saved text can still be
    // parsed.
    if (!DsMap_ToJSONText(mapIndex, &json))
        json = "{ }";
    // Base64 makes 4 characters for every 3 bytes begun, plus the final zero. The text "{ }" with
    // its zero is 4 bytes, so 2 groups, 8 characters and a buffer of 9.
    std::vector<char> base64(4 * ((json.size() + 1 + 2) / 3) + 1);
    Base64_Encode(json.c_str(), json.size() + 1, base64.data());
    return DsSecure_Signature() + base64.data();
}

// A new map from the signed text; -1 when the signature is not this
// machine's or the payload is no JSON object.
int32_t MapFromSecureText(const char* signature, const char* base64, size_t length)
{
    if (!DsSecure_CheckSignature(signature))
        return -1;
    // The copy ends the payload at length with a zero, since the decoder is given no input length.
    std::string text(base64, length);
    // Four characters give at most three bytes; the extra 4 cover a remainder and keep the vector
    // non-empty for back().
    std::vector<char> json(length / 4 * 3 + 4);
    Base64_Decode(text.c_str(), json.data(), json.size(), true);
    // Stops the parser inside the buffer even when the payload did not carry its own zero.
    json.back() = '\0';
    return DsMap_FromJSON(json.data(), -1);
}

} // namespace

std::string DsSecure_Signature()
{
    const std::string id = Platform_GetMachineId();
    const size_t n = id.size();
    size_t p = 0;
    std::string mark = "000";
    // An empty identifier skips this, as the remainders would divide by zero; the mark stays "000"
    // at position 0.
    if (n > 0) {
        // The cast to int8_t gives the same sign on every platform, so the remainder can be
        // negative and is shifted up by n. With n = 10 the index is 11 % 10 = 1; a '7' there (55)
        // gives position 5, and a byte of -3 gives 7.
        int at = static_cast<int8_t>(id[MarkIndex % n]) % static_cast<int>(n);
        p = static_cast<size_t>(at < 0 ? at + static_cast<int>(n) : at);
        char text[8];
        // For a '7' at the odd position 5 this is 55 ^ 0x3C = 11, written as "011".
        std::snprintf(text, sizeof text, "%03d", static_cast<int8_t>(id[p]) ^ (p % 2 == 0 ? MaskEven : MaskOdd));
        mark = text;
    }
    const std::string marked = id.substr(0, p) + mark + id.substr(p);
    SHA1Context a, b;
    Digest(marked, &a);
    Digest(mark, &b);
    std::string signature;
    // Each of the 5 hash words gives 8 digits from either digest, so 5 * 16 = 80 characters, which
    // must equal DsSecure_SignatureLength.
    for (int i = 0; i < 5; ++i) {
        char group[17];
        std::snprintf(group, sizeof group, "%08x%08x", a.intermediateHash[i], b.intermediateHash[i]);
        signature += group;
    }
    return signature;
}

bool DsSecure_CheckSignature(const char* characters)
{
    const std::string expected = DsSecure_Signature();
    // Compares only the signature's length, so the payload may follow directly; null or a shorter
    // text fails.
    return characters && std::strncmp(characters, expected.c_str(), DsSecure_SignatureLength) == 0;
}

void F_DsMapSecureSave(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0.0);
    const int32_t map = OBGI32(args, 0);
    ArgText name(args, 1);
    const std::string text = SecureText(map);
    // The result stays 0 whether or not the file could be written.
    LoadSave_WriteSaveFile(name.c_str(), text.data(), text.size());
}

void F_DsMapSecureSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t map = OBGI32(args, 0);
    const int32_t buffer = OBGI32(args, 1);
    RValue text;
    RValue_SetUndefined(&text);
    RValue_SetString(&text, SecureText(map).c_str());
    RValue_SetReal(&result, Buffer_WriteByIndex(buffer, eBuffer_Text, &text));
    RValue_Free(&text);
}

void F_DsMapSecureLoad(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1.0);
    ArgText name(args, 0);
    const std::string resolved = LoadSave_MakeSavePath(name.c_str());
    const std::string path = resolved.empty() ? resolved : LoadSave_ExistingPath(resolved.c_str());
    std::FILE* file = path.empty() ? nullptr : LoadSave_OpenForRead(path, nullptr);
    if (!file)
        return;
    // The signature first: a file signed on another machine is not read past
    // it (the file objects of the file built-ins would read it whole).
    char signature[DsSecure_SignatureLength + 1] = {};
    std::string base64;
    bool whole = false;
    if (std::fread(signature, 1, DsSecure_SignatureLength, file) == DsSecure_SignatureLength &&
        DsSecure_CheckSignature(signature)) {
        char block[1 << 16];
        size_t got = 0;
        // When the next block would pass the limit the loop ends with got still above 0, and whole
        // stays false, so a cut payload is not parsed.
        while ((got = std::fread(block, 1, sizeof block, file)) > 0 && base64.size() + got <= kBufferFileMaxBytes)
            base64.append(block, got);
        whole = got == 0 && std::ferror(file) == 0;
    }
    std::fclose(file);
    if (whole)
        RValue_SetReal(&result, MapFromSecureText(signature, base64.data(), base64.size()));
}

void F_DsMapSecureLoadBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1.0);
    IBuffer* buffer = Buffer_Get(OBGI32(args, 0));
    if (!buffer || buffer->Size() < static_cast<int32_t>(DsSecure_SignatureLength))
        return;
    char signature[DsSecure_SignatureLength + 1] = {};
    if (buffer->ReadData(signature, DsSecure_SignatureLength, 1) != static_cast<int64_t>(DsSecure_SignatureLength))
        return;
    // The size was checked to be at least the signature's length, so the subtraction cannot wrap.
    std::vector<char> base64(static_cast<size_t>(buffer->Size()) - DsSecure_SignatureLength + 1, '\0');
    const int64_t read = buffer->ReadData(base64.data(), static_cast<int64_t>(base64.size() - 1), 1);
    RValue_SetReal(&result, MapFromSecureText(signature, base64.data(), static_cast<size_t>(read)));
}
