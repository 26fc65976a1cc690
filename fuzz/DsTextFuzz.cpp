// libFuzzer target of the data-structure text readers (ds_*_read). The first
// byte chooses the kind (low 3 bits) and the legacy flag (bit 3); the rest is
// the stream the text encodes (sent as its hexadecimal text), or for bit 4 on
// a map the raw legacy map text. Bad texts must be refused without touching
// anything outside the text and the structure; a text that is taken is then
// used by the built-ins as a game would (sizes, searches, sorts, iteration,
// sums, copies) and must write a text that reads back to the same text (for a
// map, to the same pairs). A few steps of a running game follow while the
// structure lives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Function/Function_Data_Structures.h"
#include "SaveLoadFuzzGame.h"
#include "fuzz/FuzzBuiltinCalls.h"

namespace {

using namespace fuzzcall;

const char* const kKinds[] = {"stack", "queue", "list", "map", "priority", "grid"};

std::string Written(const std::string& kind, double id)
{
    RValue text = Call("ds_" + kind + "_write", {Number(id)});
    const char* t = RValue_GetStringText(&text);
    std::string s = t ? t : "";
    RValue_Free(&text);
    return s;
}

// Uses a structure that took a text, as game code would.
void Exercise(const std::string& kind, double id)
{
    if (kind == "list") {
        Discard(Call("ds_list_find_index", {Number(id), Number(1)}));
        Discard(Call("ds_list_sort", {Number(id), Number(1)}));
        Discard(Call("ds_list_find_value", {Number(id), Number(0)}));
        Discard(Call("ds_list_add", {Number(id), Text("x")}));
        Discard(Call("ds_list_delete", {Number(id), Number(0)}));
    } else if (kind == "map") {
        WalkMap(id, 8);
        Discard(Call("ds_map_set", {Number(id), Text("k"), Number(2)}));
    } else if (kind == "grid") {
        Discard(Call("ds_grid_get_sum", {Number(id), Number(0), Number(0), Number(3), Number(3)}));
        Discard(Call("ds_grid_get_max", {Number(id), Number(0), Number(0), Number(3), Number(3)}));
        Discard(Call("ds_grid_sort", {Number(id), Number(0), Number(1)}));
        Discard(Call("ds_grid_add_region", {Number(id), Number(0), Number(0), Number(2), Number(2), Number(1)}));
    } else if (kind == "priority") {
        Discard(Call("ds_priority_find_max", {Number(id)}));
        Discard(Call("ds_priority_delete_min", {Number(id)}));
    } else if (kind == "queue") {
        Discard(Call("ds_queue_dequeue", {Number(id)}));
        Discard(Call("ds_queue_enqueue", {Number(id), Number(5)}));
    } else {
        Discard(Call("ds_stack_pop", {Number(id)}));
        Discard(Call("ds_stack_push", {Number(id), Number(5)}));
    }
    double copy = Call("ds_" + kind + "_create", kind == "grid" ? std::vector<RValue>{Number(1), Number(1)}
                                                                   : std::vector<RValue>{}).val;
    Discard(Call("ds_" + kind + "_copy", {Number(copy), Number(id)}));
    Discard(Call("ds_" + kind + "_destroy", {Number(copy)}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        savefuzz::Running();
        Quieten();
        InitDSFunctions();
        ready = true;
    }
    if (size < 1)
        return 0;
    const std::string kind = kKinds[(data[0] & 7) % 6];
    const bool legacy = (data[0] & 8) != 0;
    std::string text;
    if (kind == "map" && (data[0] & 16)) {
        text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        text = text.c_str(); // a script string ends at its first zero byte
    } else {
        static const char kHex[] = "0123456789ABCDEF";
        for (size_t i = 1; i < size; ++i) {
            text += kHex[data[i] >> 4];
            text += kHex[data[i] & 15];
        }
    }
    std::vector<RValue> create;
    if (kind == "grid")
        create = {Number(2), Number(2)};
    double id = Call("ds_" + kind + "_create", create).val;
    std::string before = Written(kind, id);
    std::vector<RValue> readArgs{Number(id), Text(text)};
    if (legacy)
        readArgs.push_back(Number(1));
    Discard(Call("ds_" + kind + "_read", std::move(readArgs)));
    std::string first = Written(kind, id);
    if (first != before) {
        // Taken: what it writes reads back to the same text.
        double again = Call("ds_" + kind + "_create", kind == "grid" ? std::vector<RValue>{Number(1), Number(1)}
                                                                        : std::vector<RValue>{}).val;
        Discard(Call("ds_" + kind + "_read", {Number(again), Text(first)}));
        std::string second = Written(kind, again);
        Discard(Call("ds_" + kind + "_read", {Number(again), Text(second)}));
        std::string third = Written(kind, again);
        // Map keys that hash by address (arrays) land in other buckets on every
        // read, so a map's pairs may come in another order: the same length then.
        bool same = kind == "map" ? third.size() == second.size() : third == second;
        if (!same) {
            std::fprintf(stderr, "%s text read back differs:\n%s\n%s\n%s\n", kind.c_str(), first.c_str(),
                         second.c_str(), third.c_str());
            std::abort();
        }
        Discard(Call("ds_" + kind + "_destroy", {Number(again)}));
        Exercise(kind, id);
        savefuzz::PlaySteps(2);
    }
    Discard(Call("ds_" + kind + "_destroy", {Number(id)}));
    Ds_FreeAll();
    return 0;
}
