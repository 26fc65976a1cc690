// libFuzzer target of the saved-value reader (RValue_Deserialise), which reads
// every value of a saved game. Bad bytes must be refused without reading past
// them or spending more than the load budget of their size; a value that is
// taken must write bytes that read back to the same bytes. The value then
// lives in a global and an instance variable of a running game, which plays a
// few steps (the collector walks it), and it is copied, compared with itself
// and given its text form.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "SaveLoadFuzzGame.h"

namespace {

std::vector<uint8_t> Written(const RValue* v)
{
    CGameStateStream out(0);
    RValue_Serialise(v, &out);
    return std::vector<uint8_t>(out.Data(), out.Data() + out.Length());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    savefuzz::Running();
    CGameStateStream in(data, size);
    RValue value{};
    RValue_SetUndefined(&value);
    if (!RValue_Deserialise(&value, &in)) {
        if (RValue_Kind(&value) != KIND_UNDEFINED)
            std::abort(); // a refused value is left undefined
        return 0;
    }
    // What was read writes bytes that read back to the same bytes.
    const std::vector<uint8_t> once = Written(&value);
    CGameStateStream again(once.data(), once.size());
    RValue reread{};
    RValue_SetUndefined(&reread);
    if (!RValue_Deserialise(&reread, &again) || again.BytesLeft() != 0 || Written(&reread) != once)
        std::abort();
    RValue_Free(&reread);

    // The game holds it in a global and in an instance variable while it runs.
    CInstance* first = Room_Current()->lists.active.head;
    Variable_SetGlobal(VARIABLE_ID_USER + 2, VARIABLE_NO_INDEX, &value);
    if (first != nullptr)
        Variable_Set(first, VARIABLE_ID_USER + 2, VARIABLE_NO_INDEX, &value);
    savefuzz::PlaySteps(2);
    RValue copy{};
    RValue_Copy(&copy, &value);
    (void)RValue_Compare(&copy, &value, DsPrecision);
    if (char* text = RValue_TextForm(&copy))
        MemoryManager::Free(text);
    RValue_Free(&copy);
    RValue undefined{};
    RValue_SetUndefined(&undefined);
    Variable_SetGlobal(VARIABLE_ID_USER + 2, VARIABLE_NO_INDEX, &undefined);
    if (first != nullptr)
        Variable_Set(first, VARIABLE_ID_USER + 2, VARIABLE_NO_INDEX, &undefined);
    RValue_Free(&value);
    return 0;
}
