/*
 * Gives scripts regular expressions by running PCRE behind the RegExp object and the string
 * functions match, search, replace and split. Construct compiles a pattern and stores the compiled
 * code and its study data on the object, next to the members that hold its source, flags and
 * lastIndex. Every search then goes through Exec, which works in byte offsets and returns a pair
 * count or a negative PCRE code. lastIndex carries the position from one global search to the
 * next, and storing it may raise, so callers check JS_Unwinding. JS_InitRegExp has to run before
 * the first construction, because new objects take their prototype from g_JSLayer.
 */
#include "files/javascript/JS_RegExp.h"

#include <cstring>
#include <pcre.h>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_GCContext.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Support/TextBuilder.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Method.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_ToObject.h"

namespace {

// One pcre_exec call may take this many backtracking steps (and, without the
// JIT, this deep a recursion) before it gives up with an error.
constexpr unsigned long kMatchLimit = 1000000;
constexpr unsigned long kRecursionLimit = 5000;
// Room for 30 / 3 = 10 pairs. Test and search read only the whole match or the sign of the result,
// so groups beyond that may be dropped.
constexpr int kSearchVector = 30;
// A global replace lists at most this many matches; later ones stay unreplaced.
constexpr size_t kMostReplacedMatches = 100;

// The class name is the mark of a RegExp. A null object or a null class name gives false, so
// callers can pass what JS_ObjectIn returned without a check.
bool IsRegExp(const OBObjectBase* object)
{
    return object != nullptr && object->className != nullptr && std::strcmp(object->className, "RegExp") == 0;
}

// The JIT's stack, shared by every match (scripts run on one thread).
pcre_jit_stack* JitStack()
{
    // Allocated on the first call and kept for later ones; it starts at 32 KB and may grow to 4
    // MB.
    static pcre_jit_stack* stack = pcre_jit_stack_alloc(32 * 1024, 4 * 1024 * 1024);
    return stack;
}

// The text of a pcre_exec error (the "unknown" spelling differs by caller).
const char* ErrorText(int rc, const char* unknown)
{
    switch (rc) {
    case PCRE_ERROR_NULL:
        return "PCRE_ERROR_NULL error\n";
    case PCRE_ERROR_BADOPTION:
        return "PCRE_ERROR_BADOPTION error\n";
    case PCRE_ERROR_BADMAGIC:
        return "PCRE_ERROR_BADMAGIC error\n";
    case PCRE_ERROR_UNKNOWN_NODE:
        return "PCRE_ERROR_UNKNOWN_NODE error\n";
    case PCRE_ERROR_NOMEMORY:
        return "PCRE_ERROR_NOMEMORY error\n";
    // A search that hits kMatchLimit or kRecursionLimit ends here too, as those codes have no case
    // of their own.
    default:
        return unknown;
    }
}

// Search errors reach only the console; the script sees the same outcome as for no match.
void PrintError(int rc, const char* unknown) { dbg_csol->Output("%s", ErrorText(rc, unknown)); }

// pcre_exec on the object's pattern; a vector too small for every group
// (result 0) counts as full.
int Exec(const OBObjectBase* r, const std::string& s, int start, int* vector, int size)
{
    // The subject's length is passed explicitly, and start and the offsets in vector count bytes
    // of s.
    const int rc = pcre_exec(static_cast<const pcre*>(r->regexCode), static_cast<const pcre_extra*>(r->regexExtra),
                             s.c_str(), int(s.size()), start, 0, vector, size);
    // With a vector of 30 ints and a pattern of 12 groups PCRE returns 0, which becomes 10, so
    // callers can read "not negative" as a match and the number as the count of filled pairs.
    return rc == 0 ? size / 3 : rc;
}

// The pattern's capture groups.
int GroupCount(const OBObjectBase* r)
{
    // Stays 0 if the query fails, which still leaves MatchVector room for the whole match.
    int groups = 0;
    pcre_fullinfo(static_cast<const pcre*>(r->regexCode), static_cast<const pcre_extra*>(r->regexExtra),
                  PCRE_INFO_CAPTURECOUNT, &groups);
    return groups;
}

// A match vector with room for every group of the pattern and the whole
// match (pcre_exec takes three ints a pair), so that none is dropped.
std::vector<int> MatchVector(const OBObjectBase* r) { return std::vector<int>(3 * (size_t(GroupCount(r)) + 1)); }

bool BoolMember(OBObjectBase* object, const char* name)
{
    RValue v;
    RValue_SetUndefined(&v);
    JS_Get(object, &v, name);
    const bool b = OBGB(&v, 0);
    RValue_Free(&v);
    return b;
}

// With throwFlag set, a refused store may raise, so the caller has to look at JS_Unwinding before
// it goes on.
void PutNumber(OBObjectBase* object, const char* name, double value, bool throwFlag)
{
    RValue v;
    RValue_SetReal(&v, value);
    JS_Put(object, &v, name, throwFlag);
}

// Group i of a match (empty for a group that took no part).
std::string Group(const std::string& s, const int* vector, int i)
{
    // For s = "abc" and the pair 1, 3 this gives "bc". A pair of -1, or one that ends before it
    // starts, gives the empty text.
    const int from = vector[2 * i], to = vector[2 * i + 1];
    return from >= 0 && to >= from ? s.substr(size_t(from), size_t(to - from)) : std::string();
}

// --- construction ---------------------------------------------------------------------

void Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The object goes into the result before any step that can fail. On a failure exit it stays
    // there without compiled code, so callers check JS_Unwinding before they use it, as RegExpOf
    // does.
    OBObjectBase* object = JS_NewPlainObject();
    RValue_Free(&result);
    JS_SetObject(&result, object);
    object->className = "RegExp";
    object->prototype = g_JSLayer.regExpPrototype;
    const RValue* p = JS_Arg(argc, args, 0);
    const RValue* f = JS_Arg(argc, args, 1);
    std::string pattern, flags;
    if (OBObjectBase* source = JS_ObjectIn(p); source != nullptr && IsRegExp(source)) {
        if (RValue_Kind(f) != KIND_UNDEFINED) {
            JS_ThrowTypeError("flags is not undefined at RegExp construction");
            return;
        }
        // A copy is made from the source's text and flags and compiled anew. Sharing regexCode
        // would give one PCRE block two owners.
        RValue text;
        RValue_SetUndefined(&text);
        JS_Get(source, &text, "source");
        pattern = ArgText(&text, 0).c_str();
        RValue_Free(&text);
        // The flags are put back into text form so that both ways of construction go through the
        // same flag loop below.
        flags = std::string(BoolMember(source, "global") ? "g" : "") + (BoolMember(source, "ignoreCase") ? "i" : "") +
                (BoolMember(source, "multiline") ? "m" : "");
    } else {
        // An undefined pattern stays the empty pattern, which matches the empty text at any
        // position.
        if (RValue_Kind(p) != KIND_UNDEFINED &&
            !JS_TextOf(p, &pattern, "Could not convert pattern argument to a string in new RegExp"))
            return;
        if (RValue_Kind(f) != KIND_UNDEFINED &&
            !JS_TextOf(f, &flags, "Could not convert flags argument to a string in new RegExp"))
            return;
    }
    bool global = false, ignoreCase = false, multiline = false, malformed = false;
    for (const char c : flags) {
        // An unknown letter gives a null pointer and a repeated one finds its flag already set, so
        // "gx" and "gg" are both malformed.
        bool* flag = c == 'g' ? &global : c == 'i' ? &ignoreCase : c == 'm' ? &multiline : nullptr;
        if (flag == nullptr || *flag)
            malformed = true;
        else
            *flag = true;
    }
    if (malformed)
        JS_ThrowSyntaxError("malformed flags in RegExp");
    // The global flag has no PCRE option: it only steers where Subject, match and replace start
    // and whether they repeat.
    const int options = PCRE_JAVASCRIPT_COMPAT | (ignoreCase ? PCRE_CASELESS : 0) | (multiline ? PCRE_MULTILINE : 0);
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* code = pcre_compile(pattern.c_str(), options, &error, &errorOffset, nullptr);
    if (code == nullptr) {
        JS_ThrowSyntaxError(error != nullptr ? error : "NoMessage");
        return;
    }
    // From here the object holds the compiled code; JS_RegExp_Release is the counterpart that
    // frees it together with the study data.
    object->regexCode = code;
    const char* studyError = nullptr;
    // PCRE_STUDY_EXTRA_NEEDED asks for a block even when studying finds nothing to speed up,
    // because the limits below have to be stored in one.
    pcre_extra* extra = pcre_study(code, PCRE_STUDY_JIT_COMPILE | PCRE_STUDY_EXTRA_NEEDED, &studyError);
    // If studying fails, extra is null; the object still matches, but without the limits set here.
    if (extra != nullptr) {
        extra->flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
        extra->match_limit = kMatchLimit;
        extra->match_limit_recursion = kRecursionLimit;
        pcre_assign_jit_stack(extra, nullptr, JitStack());
    }
    object->regexExtra = extra;
    // The source and the flags get no JS_WRITABLE, so they keep describing the compiled pattern.
    // lastIndex is writable because searches move it.
    object->AddString("source", pattern.c_str(), 0);
    RValue b;
    RValue_SetBool(&b, global);
    object->AddValue("global", &b, 0);
    RValue_SetBool(&b, ignoreCase);
    object->AddValue("ignoreCase", &b, 0);
    RValue_SetBool(&b, multiline);
    object->AddValue("multiline", &b, 0);
    object->AddReal("lastIndex", 0, JS_WRITABLE);
}

// R from a match or search argument: the RegExp object itself, or a new one
// made from the value alone; null when construction refused it.
OBObjectBase* RegExpOf(const RValue* value, RValue* made)
{
    // The returned pointer may be the object held by made, so the caller frees made only after its
    // last use of the result.
    if (OBObjectBase* object = JS_ObjectIn(value); IsRegExp(object))
        return object;
    // Construct takes its arguments as non-const, hence the copy. With one argument there are no
    // flags, so an object made here is not global.
    RValue argument = *value;
    Construct(*made, nullptr, nullptr, 1, &argument);
    if (JS_Unwinding())
        return nullptr;
    return JS_ObjectIn(made);
}

// --- exec and test --------------------------------------------------------------------

// The subject and start of exec and test; false when there is no match to
// look for (an exception is pending, or the start is outside the text).
bool Subject(CInstance* self, int argc, RValue* args, RValue* subject, int* start)
{
    OBObjectBase* r = JS_ObjectOf(self);
    if (!IsRegExp(r)) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    // The subject is converted before lastIndex is read, because the conversion can run script
    // code that changes it.
    const int status = JS_ToString(subject, JS_Arg(argc, args, 0));
    if (status == JS_NOT_CONVERTIBLE)
        JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
    if (status != JS_DONE)
        return false;
    *start = 0;
    // Only a global RegExp continues from lastIndex; the others start at 0 whatever the member
    // holds.
    if (BoolMember(r, "global")) {
        RValue last;
        RValue_SetUndefined(&last);
        JS_Get(r, &last, "lastIndex");
        *start = OBGI32(&last, 0);
        RValue_Free(&last);
    }
    return true;
}

// Runs the search of exec and test: the library's result, or -1.
int Search(OBObjectBase* r, const std::string& s, int start, int* vector, int size)
{
    // A start equal to the length is allowed, since an empty match can succeed at the very end of
    // the text.
    if (start < 0 || size_t(start) > s.size())
        return -1;
    const int rc = Exec(r, s, start, vector, size);
    // -1 is PCRE's ordinary "no match" and is not reported; the codes below it are real errors.
    if (rc < -1)
        PrintError(rc, "unkown error\n");
    return rc;
}

void Test(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue subject;
    RValue_SetUndefined(&subject);
    int start = 0;
    if (Subject(self, argc, args, &subject, &start)) {
        // The fixed vector is enough here, since only the sign of the result counts and a full
        // vector is still a match.
        int vector[kSearchVector];
        const std::string s = ArgText(&subject, 0).c_str();
        JS_ResultBool(result, Search(JS_ObjectOf(self), s, start, vector, kSearchVector) >= 0);
    }
    RValue_Free(&subject);
}

// exec on a subject string value.
void ExecOn(RValue& result, OBObjectBase* r, const RValue* subject, int start)
{
    const std::string s = ArgText(const_cast<RValue*>(subject), 0).c_str();
    std::vector<int> vector = MatchVector(r);
    const int rc = Search(r, s, start, vector.data(), int(vector.size()));
    // No match, a start outside the text and a PCRE error all end the same way: lastIndex back to
    // 0 and a null result.
    if (rc < 0) {
        PutNumber(r, "lastIndex", 0, false);
        JS_ResultNull(result);
        return;
    }
    // Undoes the sizing in MatchVector: two groups make 9 ints, and 9 / 3 - 1 is 2.
    const int groups = int(vector.size() / 3) - 1;
    // vector[1] is the end of the match. It is stored with or without the global flag, though
    // Subject reads it only with the flag.
    PutNumber(r, "lastIndex", vector[1], true);
    if (JS_Unwinding())
        return;
    JS_Array_Create(result, nullptr, nullptr, 0, nullptr);
    OBObjectBase* array = JS_ObjectIn(&result);
    RValue index;
    RValue_SetReal(&index, vector[0]);
    array->AddValue("index", &index, JS_ATTRIBUTES);
    array->AddValue("input", subject, JS_ATTRIBUTES);
    // The length counts every group of the pattern, also those PCRE did not report.
    PutNumber(array, "length", groups + 1, false);
    OBObjectBase* store = JS_ElementStore(array);
    for (int j = 0; j <= groups && store != nullptr; ++j) {
        RValue element;
        // Groups past the last one that took part are undefined, while a skipped group before it
        // is the empty text. With /(a)|(b)/, "a" gives rc 2 and element 2 is undefined; "b" gives
        // rc 3 and element 1 is "".
        if (j < rc)
            RValue_CreateString(&element, Group(s, vector.data(), j).c_str());
        else
            RValue_SetUndefined(&element);
        JS_ElementStore_Set(store, uint32_t(j), &element);
        store->slots[j].flags = JS_ATTRIBUTES;
        RValue_Free(&element);
    }
}

void ToStringMethod(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* r = JS_ObjectOf(self);
    if (!IsRegExp(r)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue source;
    RValue_SetUndefined(&source);
    JS_Get(r, &source, "source");
    std::string text = std::string("/") + ArgText(&source, 0).c_str() + "/";
    RValue_Free(&source);
    // The flags follow in the fixed order g, i, m, whatever order they were given in: a pattern a+
    // made with "ig" prints as /a+/gi.
    text += BoolMember(r, "global") ? "g" : "";
    text += BoolMember(r, "ignoreCase") ? "i" : "";
    text += BoolMember(r, "multiline") ? "m" : "";
    JS_ResultText(result, text);
}

// --- replace ----------------------------------------------------------------------------

struct MatchRecord {
    // The filled pairs, the whole match included; it can be lower than the pattern's group count
    // plus one, so readers check an index against it.
    int pairs;
    std::vector<int> offsets; // start and end of each pair (-1 for a group that took no part)
};

// The search step of replace: the end of the next match at or after start
// ("lastIndex" moves to it), or -1 ("lastIndex" back to 0). A search that
// finds nothing from start finds nothing from any later start either.
int ExecFrom(OBObjectBase* r, const std::string& s, std::vector<int>& vector, int* pairs, int start)
{
    // A start past the end counts as no match. The global loop of replace relies on this to stop
    // after an empty match at the end of the text.
    if (start >= 0 && size_t(start) <= s.size()) {
        const int rc = Exec(r, s, start, vector.data(), int(vector.size()));
        if (rc >= 0) {
            PutNumber(r, "lastIndex", vector[1], true);
            *pairs = rc;
            return vector[1];
        }
        if (rc != PCRE_ERROR_NOMATCH)
            PrintError(rc, "unkown error\n");
    }
    PutNumber(r, "lastIndex", 0, false);
    return -1;
}

// The value's text as the engine writes it; false when the text grew too large.
bool AppendValueText(std::string* out, const RValue* value)
{
    CTextBuilder text;
    text.AppendValue(value);
    // A null text has nothing to add and counts as fitting. The builder is released only after its
    // text has been appended.
    const bool fits = text.Text() == nullptr || JS_AppendText(out, text.Text(), std::strlen(text.Text()));
    text.Release();
    return fits;
}

std::string PairText(const std::string& s, const MatchRecord& m, int n)
{
    const int from = m.offsets[size_t(2 * n)], to = m.offsets[size_t(2 * n + 1)];
    return from >= 0 && to >= from ? s.substr(size_t(from), size_t(to - from)) : std::string();
}

// The template for one match; false when the text grew too large.
bool ExpandTemplate(std::string* out, const std::string& t, const std::string& s, const MatchRecord& m)
{
    const size_t start = size_t(m.offsets[0]), end = size_t(m.offsets[1]);
    for (size_t i = 0; i < t.size(); ++i) {
        bool fits = true;
        // A "$" that is the last character has nothing to select and is copied as it stands.
        if (t[i] != '$' || i + 1 == t.size()) {
            fits = JS_AppendText(out, &t[i], 1);
        } else {
            const char next = t[++i];
            if (next == '$') {
                fits = JS_AppendText(out, "$", 1);
            } else if (next == '&') {
                fits = JS_AppendText(out, s.data() + start, end - start);
            } else if (next == '\'') {
                fits = JS_AppendText(out, s.data() + end, s.size() - end);
            } else if (next == '`') {
                fits = JS_AppendText(out, s.data(), start);
            } else if (next >= '0' && next <= '9') {
                int n = next - '0';
                // Two digits are read only when the match has at least ten pairs. With 3 pairs
                // "$12" is group 1 followed by the character 2; with 13 pairs it is group 12.
                if (m.pairs >= 10 && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '9')
                    n = 10 * n + (t[++i] - '0');
                // A number without a pair adds nothing to the text; 0 selects the whole match.
                if (n < m.pairs)
                    fits = JS_AppendText(out, PairText(s, m, n));
            } else {
                // Any other character after "$" keeps both: "$x" stays "$x".
                fits = JS_AppendText(out, &t[i - 1], 2);
            }
        }
        if (!fits)
            return false;
    }
    return true;
}

// The replaced text; false when a replacement function left an exception.
// A text that grows too large ends as the empty text.
bool Expand(std::string* out, const std::string& s, const RValue* sValue, const std::vector<MatchRecord>& matches,
            const RValue* function, const std::string& templateText)
{
    // Needs at least one match, which the caller guarantees. The text before the first match is
    // copied here; each round below adds a replacement and the text up to the next match. For
    // "a-b-c" with both dashes replaced by "+", the pieces are "a", "+", "b", "+", "c".
    out->append(s, 0, size_t(matches.front().offsets[0]));
    for (size_t k = 0; k < matches.size(); ++k) {
        const MatchRecord& m = matches[k];
        bool fits = true;
        if (function != nullptr) {
            // The function receives the pairs, then the match offset, then the whole subject, so a
            // match with one filled group makes 2 + 2 = 4 arguments.
            std::vector<RValue> callArgs(size_t(m.pairs) + 2);
            for (int i = 0; i < m.pairs; ++i)
                RValue_CreateString(&callArgs[size_t(i)], PairText(s, m, i).c_str());
            RValue_SetReal(&callArgs[size_t(m.pairs)], m.offsets[0]);
            RValue_Copy(&callArgs[size_t(m.pairs) + 1], sValue);
            RValue answer;
            RValue_SetUndefined(&answer);
            const int status = JS_CallValue(Variable_GlobalObject(), &answer, function, int(callArgs.size()), callArgs.data());
            // The arguments are freed before the status is looked at, so the exception exit does
            // not leak them.
            for (RValue& a : callArgs)
                RValue_Free(&a);
            if (status == 2) {
                RValue_Free(&answer);
                return false;
            }
            fits = AppendValueText(out, &answer);
            RValue_Free(&answer);
        } else {
            fits = ExpandTemplate(out, templateText, s, m);
        }
        // After the last match the rest of the subject is copied.
        const size_t next = k + 1 < matches.size() ? size_t(matches[k + 1].offsets[0]) : s.size();
        const size_t end = size_t(m.offsets[1]);
        if (fits && next > end)
            fits = JS_AppendText(out, s.data() + end, next - end);
        if (!fits) {
            out->clear();
            return true;
        }
    }
    return true;
}

} // namespace

void JS_RegExp_Release(void* code, void* extra)
{
    // pcre_free_study also releases the JIT code, which a plain pcre_free of the block would leave
    // behind. Either pointer may be null, as Construct can store a null extra.
    if (extra != nullptr)
        pcre_free_study(static_cast<pcre_extra*>(extra));
    if (code != nullptr)
        pcre_free(code);
}

void JS_RegExp_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Construct(result, self, other, argc, args);
}

void JS_RegExp_exec(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue subject;
    RValue_SetUndefined(&subject);
    int start = 0;
    if (Subject(self, argc, args, &subject, &start))
        ExecOn(result, JS_ObjectOf(self), &subject, start);
    RValue_Free(&subject);
}

void JS_String_match(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JS_ThisText(self, &s))
        return;
    // Holds a RegExp built from a plain argument until the end of the function, since r may point
    // into it.
    RValue made;
    RValue_SetUndefined(&made);
    OBObjectBase* r = RegExpOf(JS_Arg(argc, args, 0), &made);
    RValue subject;
    RValue_CreateString(&subject, s.c_str());
    // Without the global flag the answer is that of exec from position 0, with index, input and
    // the groups.
    if (r != nullptr && !BoolMember(r, "global")) {
        ExecOn(result, r, &subject, 0);
    } else if (r != nullptr) {
        // With the global flag lastIndex is the loop's cursor: ExecOn stores the end of each match
        // there, and the next round reads it back. Only the whole match of each round is kept.
        PutNumber(r, "lastIndex", 0, false);
        RValue list;
        RValue_SetUndefined(&list);
        JS_Array_Create(list, nullptr, nullptr, 0, nullptr);
        OBObjectBase* array = JS_ObjectIn(&list);
        // The searches below allocate, so the array that collects the matches is kept on the GC
        // context stack meanwhile.
        GCContextStack_PopScope context(array);
        int previous = 0;
        for (;;) {
            RValue last;
            RValue_SetUndefined(&last);
            JS_Get(r, &last, "lastIndex");
            const int start = OBGI32(&last, 0);
            RValue_Free(&last);
            RValue found;
            RValue_SetUndefined(&found);
            ExecOn(found, r, &subject, start);
            // No object means that nothing more matched or that an exception is pending; both end
            // the loop.
            if (RValue_Kind(&found) != KIND_OBJECT) {
                RValue_Free(&found);
                break;
            }
            RValue_SetUndefined(&last);
            JS_Get(r, &last, "lastIndex");
            int at = OBGI32(&last, 0);
            RValue_Free(&last);
            if (at == previous)
                PutNumber(r, "lastIndex", ++at, false);
            RValue key, match;
            RValue_SetReal(&key, 0);
            JS_SetUnset(&match);
            JS_Array_GetIndex(&found, &key, &match);
            JS_Array_Append(array, &match);
            JS_ElementStore(array)->slots[JS_Array_Length(array) - 1].flags = JS_ATTRIBUTES;
            RValue_Free(&found);
            previous = at;
        }
        // No matches give null, not an empty array.
        if (JS_Array_Length(array) == 0) {
            RValue_Free(&list);
            JS_ResultNull(result);
        } else {
            // The list's value passes to the result, so list is not freed on this path.
            RValue_Free(&result);
            result = list;
        }
    }
    RValue_Free(&subject);
    RValue_Free(&made);
}

void JS_String_search(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JS_ThisText(self, &s))
        return;
    RValue made;
    RValue_SetUndefined(&made);
    OBObjectBase* r = RegExpOf(JS_Arg(argc, args, 0), &made);
    int position = -1;
    if (r != nullptr) {
        int vector[kSearchVector];
        // Calls Exec directly from position 0, so search neither reads nor moves lastIndex and the
        // global flag makes no difference.
        const int rc = Exec(r, s, 0, vector, kSearchVector);
        if (rc >= 0)
            position = vector[0];
        else if (rc != PCRE_ERROR_NOMATCH)
            PrintError(rc, "unknown error\n");
    }
    RValue_Free(&made);
    // With an exception pending the result is left alone; otherwise it is the byte offset of the
    // match, or -1.
    if (!JS_Unwinding())
        JS_ResultNumber(result, position);
}

void JS_String_ReplaceRegExp(RValue& result, OBObjectBase* r, const std::string& s, const RValue* replacement)
{
    const bool global = BoolMember(r, "global");
    // A function is called for each match, and anything else is turned into a template text. That
    // conversion comes before the first search, so a failure there leaves lastIndex unmoved.
    const bool callable = JS_IsCallable(replacement);
    std::string templateText;
    if (!callable && !JS_TextOf(replacement, &templateText))
        return;
    // All matches are collected before a replacement function runs, so a function that changes
    // lastIndex cannot disturb the search.
    std::vector<MatchRecord> matches;
    std::vector<int> vector = MatchVector(r);
    int pairs = 0;
    const auto record = [&] {
        // The offsets are copied because each search overwrites the same vector.
        MatchRecord m{pairs, std::vector<int>(vector.begin(), vector.begin() + 2 * pairs)};
        // An empty match found again from its own end is the same match.
        if (!matches.empty() && matches.back().offsets[0] == m.offsets[0] && matches.back().offsets[1] == m.offsets[1])
            return;
        if (matches.size() < kMostReplacedMatches)
            matches.push_back(std::move(m));
    };
    if (!global) {
        if (ExecFrom(r, s, vector, &pairs, 0) >= 0)
            record();
    } else {
        PutNumber(r, "lastIndex", 0, false);
        for (int start = 0;;) {
            int e = ExecFrom(r, s, vector, &pairs, start);
            if (e < 0 || JS_Unwinding())
                break;
            record();
            // An empty match at start itself would repeat forever, so the next search begins one
            // further on. For /(?=b)/g on "ab" the search from 0 finds 1 to 1, the search from 1
            // finds it again and record drops it, and then the start moves to 2, where nothing
            // matches.
            if (e == start)
                ++e;
            start = e;
        }
    }
    if (JS_Unwinding())
        return;
    if (matches.empty()) {
        JS_ResultText(result, s);
        return;
    }
    RValue subject;
    RValue_CreateString(&subject, s.c_str());
    std::string out;
    const bool done = Expand(&out, s, &subject, matches, callable ? replacement : nullptr, templateText);
    RValue_Free(&subject);
    // When a replacement function left an exception, the result is not written.
    if (done)
        JS_ResultText(result, out);
}

void JS_String_SplitRegExp(OBObjectBase* array, OBObjectBase* r, const std::string& s, int32_t limit)
{
    std::vector<int> vector = MatchVector(r);
    const int size = int(vector.size());
    const auto append = [&](const std::string& piece) {
        RValue text;
        RValue_CreateString(&text, piece.c_str());
        JS_Array_Append(array, &text);
        RValue_Free(&text);
        // False tells the caller that the limit is reached and splitting ends; a negative limit
        // means there is none.
        return limit < 0 || JS_Array_Length(array) < uint32_t(limit);
    };
    if (s.empty()) {
        // For an empty subject a pattern that matches it leaves the array empty; otherwise the
        // array gets one empty text.
        if (Exec(r, s, 0, vector.data(), size) < 0)
            append(s);
        return;
    }
    // p is where the current piece begins and j is where the next search starts. For /,/ on "a,b"
    // the match 1 to 2 adds "a" and moves both to 2; nothing matches from there, and the last line
    // adds "b".
    size_t p = 0, j = 0;
    while (j < s.size()) {
        const int rc = Exec(r, s, int(j), vector.data(), size);
        if (rc < 0) {
            // Nothing from j on: nothing from any later start either.
            if (rc != PCRE_ERROR_NOMATCH)
                PrintError(rc, "unkown error\n");
            break;
        }
        // Moves on by one in case the match is refused below; an accepted match sets j again.
        ++j;
        // A match that ends where the piece begins would split off nothing. With an empty pattern
        // on "ab" the match at 0 is refused, the one at 1 adds "a", and "b" is left for the end.
        if (rc > 0 && size_t(vector[1]) != p) {
            if (!append(s.substr(p, size_t(vector[0]) - p)))
                return;
            p = size_t(vector[1]);
            // The captured groups go between the pieces and count towards the limit: /(,)/ on
            // "a,b" gives "a", "," and "b".
            for (int g = 1; g < rc; ++g)
                if (!append(Group(s, vector.data(), g)))
                    return;
            j = p;
        }
    }
    // Added even when empty: a subject that ends in a separator, such as "a,", gives "a" and "".
    append(s.substr(p));
}

void JS_InitRegExp()
{
    OBObjectBase* prototype = JS_NewPlainObject();
    prototype->className = "RegExp";
    // Construct reads the prototype from here for every new RegExp.
    g_JSLayer.regExpPrototype = prototype;
    prototype->AddObject("toString", JS_NewBuiltinFunction(ToStringMethod, 0, false), JS_CONFIGURABLE | JS_WRITABLE);
    prototype->AddObject("exec", JS_NewBuiltinFunction(JS_RegExp_exec, 1, false), JS_CONFIGURABLE | JS_WRITABLE);
    prototype->AddObject("test", JS_NewBuiltinFunction(Test, 1, false), JS_CONFIGURABLE | JS_WRITABLE);
    CScriptRef* constructor = JS_NewBuiltinFunction(JS_RegExp_Construct, 2, false);
    // JS_New refuses a function without this handler. As the same code serves plain calls,
    // RegExp("a") builds an object just as new does.
    constructor->construct = JS_RegExp_Construct;
    prototype->AddObject("constructor", constructor, 0);
    if (RValue* slot = constructor->MemberCell(JS_PROTOTYPE_SLOT))
        JS_SetObject(slot, prototype, JS_CONFIGURABLE | JS_WRITABLE);
    // Without a global object the constructor is not published under its name, but the prototype
    // still works for objects built by match and search.
    if (OBObjectBase* global = Variable_GlobalObject())
        global->AddObject("RegExp", constructor, 0);
}
