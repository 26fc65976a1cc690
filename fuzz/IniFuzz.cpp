// libFuzzer target of the ini reader: any text is parsed without reading past
// it; lookups, changes, deletions and the write-back then run on what it
// found, and the written text is parsed again; a running game plays a few
// steps meanwhile.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/IniFile.h"
#include "SaveLoadFuzzGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    savefuzz::Running();
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // a script text ends at its first zero byte
    IniFile ini;
    ini.OpenFromString(text.c_str());
    ini.FindKey("a", "b");
    ini.SectionExists("s");
    ini.WriteKey("fuzz", "key", "value");
    const char* value = ini.FindKey("fuzz", "key");
    if (!value || std::strcmp(value, "value") != 0)
        std::abort();
    ini.DeleteKey("a", "b");
    ini.DeleteSection("s");
    IniFile again;
    again.OpenFromString(ini.Serialise().c_str());
    again.Serialise();
    savefuzz::PlaySteps(2);
    return 0;
}
