// libFuzzer target of RegExp construction from game data: the input's first
// line is the pattern, its second the flags, the rest the subject. A pattern
// that compiles is then run as scripts run it (test, exec with and without the
// flag g, match, search, replace with a "$" template, split), each bounded by
// the match limits.
#include <cstdint>
#include <string>

#include "ObjectLayerFuzz.h"

namespace {

std::string Line(const std::string& all, size_t* at)
{
    const size_t end = all.find('\n', *at);
    std::string line = all.substr(*at, end == std::string::npos ? std::string::npos : end - *at);
    *at = end == std::string::npos ? all.size() : end + 1;
    return line;
}

RValue TextValue(const std::string& text)
{
    RValue v;
    RValue_SetUndefined(&v);
    RValue_SetString(&v, text.c_str());
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    layerfuzz::Start();
    const std::string all(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    const std::string pattern = Line(all, &at), flags = Line(all, &at), subject = all.substr(at);
    OBObjectBase* global = Variable_GlobalObject();
    RValue constructor = layerfuzz::Member(global, "RegExp");
    RValue args[2] = {TextValue(pattern), TextValue(flags)};
    RValue made;
    RValue_SetUndefined(&made);
    static_cast<CScriptRef*>(JS_ObjectIn(&constructor))->construct(made, nullptr, nullptr, 2, args);
    OBObjectBase* r = JS_ObjectIn(&made);
    if (r != nullptr && r->regexCode != nullptr) {
        RValue s = TextValue(subject);
        for (const char* method : {"test", "exec", "toString"}) {
            RValue f = layerfuzz::Member(r, method);
            layerfuzz::CallAndDrop(r, f, 1, &s);
            RValue_Free(&f);
        }
        RValue stringConstructor = layerfuzz::Member(global, "String");
        RValue wrapped;
        RValue_SetUndefined(&wrapped);
        static_cast<CScriptRef*>(JS_ObjectIn(&stringConstructor))->construct(wrapped, nullptr, nullptr, 1, &s);
        OBObjectBase* string = JS_ObjectIn(&wrapped);
        RValue methodArgs[2] = {made, TextValue("<$&|$1|$'|$`|$12>")};
        for (const char* method : {"match", "search", "replace", "split"}) {
            RValue f = layerfuzz::Member(string, method);
            layerfuzz::CallAndDrop(string, f, 2, methodArgs);
            RValue_Free(&f);
        }
        RValue_Free(&methodArgs[1]);
        RValue_Free(&stringConstructor);
        RValue_Free(&s);
    }
    for (RValue* v : {&args[0], &args[1], &made, &constructor})
        RValue_Free(v);
    layerfuzz::Finish();
    return 0;
}
