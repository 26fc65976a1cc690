// libFuzzer target of the JSON readers: json_decode of any text and the
// secure map files (this machine's signature, then the bytes as the Base64
// payload, from a buffer). A text that makes a map is then used as a game
// would (encoded, decoded again, iterated, destroyed with what it owns), and
// its encoding must decode to a map that encodes the same way.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_DsSecure.h"
#include "Files/Function/Function_File.h"
#include "FuzzBuiltinCalls.h"

using namespace fuzzcall;

namespace {

std::string Encoded(double map)
{
    RValue text = Call("json_encode", {Number(map)});
    const char* t = RValue_GetStringText(&text);
    std::string s = t ? t : "";
    RValue_Free(&text);
    return s;
}

double Decoded(const std::string& text)
{
    RValue id = Call("json_decode", {Text(text)});
    const double value = id.val;
    RValue_Free(&id);
    return value;
}

void Exercise(double map)
{
    if (map < 0)
        return;
    const std::string once = Encoded(map);
    const double again = Decoded(once);
    if (again < 0 || Encoded(again) != once)
        std::abort(); // an encoding that does not read back to itself
    WalkMap(map, 8);
    Discard(Call("ds_map_destroy", {Number(again)}));
    Discard(Call("ds_map_destroy", {Number(map)}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        Quieten();
        InitDSFunctions();
        InitBufferFunctions();
        InitFileFunctions();
        ready = true;
    }
    if (size < 1)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        // A secure map text: this machine's signature and the rest as its payload.
        const std::string secure = DsSecure_Signature() + text;
        const int32_t buffer = Buffer_Create(static_cast<int32_t>(secure.size()), eBuffer_Fixed, 1);
        Buffer_Get(buffer)->WriteData(secure.data(), static_cast<int64_t>(secure.size()), 1);
        Buffer_Get(buffer)->Seek(eBuffer_SeekStart, 0);
        RValue id = Call("ds_map_secure_load_buffer", {Number(buffer)});
        Exercise(id.val);
        RValue_Free(&id);
        Buffer_Free(buffer);
    } else {
        Exercise(Decoded(text.c_str())); // a script string ends at its first zero byte
    }
    Ds_FreeAll();
    return 0;
}
