/*
 * Reports unfinished built-ins on the debug console, keeping the names already printed in one
 * shared set.
 */
#include "Files/Function/Function_NotBuilt.h"

#include <set>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"

namespace {
// Built-ins run on the main thread only.
std::set<std::string>& Said()
{
    static std::set<std::string> said;
    return said;
}
} // namespace

void Function_NotBuilt(RValue&, CInstance*, CInstance*, int, RValue*)
{
    const char* name = Builtin_CurrentName();
    // insert gives second as true only for a new name.
    if (Said().insert(name).second)
        dbg_csol->Output("Not built yet: %s\n", name);
}

bool Function_NotBuilt_Said(const char* name) { return name != nullptr && Said().count(name) != 0; }
