// libFuzzer target of JSON.parse: any text parsed by the object layer (json-c
// and the grammar check), the value it makes written again by JSON.stringify
// and, when the text parsed, parsed once more from that writing.
#include <cstdint>
#include <string>

#include "ObjectLayerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    layerfuzz::Start();
    RValue jsonObject = layerfuzz::Member(Variable_GlobalObject(), "JSON");
    OBObjectBase* o = JS_ObjectIn(&jsonObject);
    RValue parse = layerfuzz::Member(o, "parse"), stringify = layerfuzz::Member(o, "stringify");
    RValue text;
    RValue_SetUndefined(&text);
    RValue_SetString(&text, std::string(reinterpret_cast<const char*>(data), size).c_str());
    RValue parsed;
    RValue_SetUndefined(&parsed);
    const bool ok = JS_CallValue(o, &parsed, &parse, 1, &text) == 0;
    RValue written;
    RValue_SetUndefined(&written);
    if (ok && JS_CallValue(o, &written, &stringify, 1, &parsed) == 0)
        layerfuzz::CallAndDrop(o, parse, 1, &written);
    for (RValue* v : {&text, &parsed, &written, &parse, &stringify, &jsonObject})
        RValue_Free(v);
    layerfuzz::Finish();
    return 0;
}
