// The digest and Base64 built-ins: MD5 and SHA-1 of texts (as UTF-8 bytes or
// as 16-bit units) and of files, and Base64 of texts.
#include "Files/Function/Ombra_Internal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Base64.h"
#include "Files/Base/UTF8.h"
#include "Files/Buffer/Buffer_Digest.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/IO/LoadSave.h"

namespace {

// A digest fed in pieces and shown as lower-case hexadecimal text.
class Md5Digest {
public:
    Md5Digest() { MD5_Init(&m_context); }
    void Feed(const void* bytes, size_t length) { MD5_Update(&m_context, bytes, length); }
    // Closes the digest, so call it once, after the last Feed. The buffer holds 32 digits and the
    // closing zero.
    std::string Hex()
    {
        MD5_Final(&m_context);
        char text[33];
        MD5_FormatHex(m_context.digest, text);
        return text;
    }

private:
    MD5Context m_context;
};

class Sha1Digest {
public:
    Sha1Digest() { SHA1_Reset(&m_context); }
    void Feed(const void* bytes, size_t length) { SHA1_Input(&m_context, bytes, length); }
    // As with MD5, this ends the digest and is meant for one call; SHA-1 needs 40 digits and a
    // zero.
    std::string Hex()
    {
        SHA1_Result(&m_context);
        char text[41];
        SHA1_FormatHex(&m_context, text);
        return text;
    }

private:
    SHA1Context m_context;
};

// Feeds the text as 16-bit units, low byte first, in pieces.
template <typename Digest>
void FeedUnits(Digest& digest, const char* text)
{
    // The size must stay even: each unit adds two bytes, so used lands exactly on 512 after 256
    // units and the writes stay inside the array. The letter "A" is fed as 0x41, 0x00.
    uint8_t piece[512];
    size_t used = 0;
    const char* cursor = text;
    while (*cursor) {
        const uint16_t unit = UTF8_ToUnit(UTF8_DecodeChar(&cursor));
        piece[used++] = static_cast<uint8_t>(unit);
        piece[used++] = static_cast<uint8_t>(unit >> 8);
        if (used == sizeof piece) {
            digest.Feed(piece, used);
            used = 0;
        }
    }
    // Feeds what is left over, which is nothing when the text is empty or filled the last piece
    // exactly.
    digest.Feed(piece, used);
}

// Feeds the file's bytes in pieces: the save area's copy when there is one,
// else the one beside the program. False when neither exists or it cannot be read.
template <typename Digest>
bool FeedFile(Digest& digest, const char* name)
{
    const std::string path = LoadSave_ExistingPath(name);
    std::FILE* file = path.empty() ? nullptr : LoadSave_OpenForRead(path, nullptr);
    if (!file)
        return false;
    uint8_t piece[2048];
    size_t got;
    // The loop ends at the first read that returns no bytes, so a shorter last piece is fed with
    // its true length.
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0)
        digest.Feed(piece, got);
    std::fclose(file);
    return true;
}

// The closing zero is not part of the digest. An empty text still gives the full digest of zero
// bytes.
template <typename Digest>
void DigestText(RValue& result, RValue* args)
{
    ArgText text(args, 0);
    Digest digest;
    // The length is counted in bytes, so a character that takes two bytes in UTF-8 adds both of
    // them.
    digest.Feed(text.c_str(), std::strlen(text.c_str()));
    RValue_SetString(&result, digest.Hex().c_str());
}

template <typename Digest>
void DigestUnits(RValue& result, RValue* args)
{
    ArgText text(args, 0);
    Digest digest;
    FeedUnits(digest, text.c_str());
    RValue_SetString(&result, digest.Hex().c_str());
}

// Gives an empty text when the file cannot be opened, which a script can tell from an empty file,
// since that has a digest of full length.
template <typename Digest>
void DigestFile(RValue& result, RValue* args)
{
    ArgText name(args, 0);
    Digest digest;
    // FeedFile runs before Hex because it is the condition. The text returned by Hex lives until
    // the end of this statement, long enough for its pointer to be used here.
    RValue_SetString(&result, FeedFile(digest, name.c_str()) ? digest.Hex().c_str() : "");
}

void F_Md5StringUtf8(RValue& r, CInstance*, CInstance*, int, RValue* a) { DigestText<Md5Digest>(r, a); }
void F_Md5StringUnicode(RValue& r, CInstance*, CInstance*, int, RValue* a) { DigestUnits<Md5Digest>(r, a); }
void F_Md5File(RValue& r, CInstance*, CInstance*, int, RValue* a) { DigestFile<Md5Digest>(r, a); }
void F_Sha1StringUtf8(RValue& r, CInstance*, CInstance*, int, RValue* a) { DigestText<Sha1Digest>(r, a); }
void F_Sha1StringUnicode(RValue& r, CInstance*, CInstance*, int, RValue* a) { DigestUnits<Sha1Digest>(r, a); }
void F_Sha1File(RValue& r, CInstance*, CInstance*, int, RValue* a) { DigestFile<Sha1Digest>(r, a); }

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText text(args, 0);
    const size_t length = std::strlen(text.c_str());
    // Each started group of three bytes becomes four characters, plus one for the zero: 5 bytes
    // need 4 * 2 + 1 = 9.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    Base64_Encode(text.c_str(), length, out.data());
    RValue_SetString(&result, out.c_str());
}

void F_Base64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText text(args, 0);
    const size_t length = std::strlen(text.c_str());
    // Four characters give three bytes, a remainder gives its share, and four bytes are spare: 7
    // characters make 3 + 2 + 4 = 9.
    std::vector<char> out(length / 4 * 3 + length % 4 * 3 / 4 + 4, '\0');
    Base64_Decode(text.c_str(), out.data(), out.size(), true);
    // Guarantees an end for the text whatever the decoder wrote. The result is handed over as a C
    // string, so decoded data stops at its first zero byte.
    out.back() = '\0';
    RValue_SetString(&result, out.data());
}

} // namespace

// The handlers read their first argument without looking at argc, so the registered count of 1
// must stay in step with them.
void Ombra_RegisterDigestFunctions()
{
    Function_Add("base64_encode", F_Base64Encode, 1, 0);
    Function_Add("base64_decode", F_Base64Decode, 1, 0);
    Function_Add("md5_string_utf8", F_Md5StringUtf8, 1, 0);
    Function_Add("md5_string_unicode", F_Md5StringUnicode, 1, 0);
    Function_Add("md5_file", F_Md5File, 1, 0);
    Function_Add("sha1_string_utf8", F_Sha1StringUtf8, 1, 0);
    Function_Add("sha1_string_unicode", F_Sha1StringUnicode, 1, 0);
    Function_Add("sha1_file", F_Sha1File, 1, 0);
}
