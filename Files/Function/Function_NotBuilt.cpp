#include "Files/Function/Function_NotBuilt.h"

#include <set>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"

void Function_NotBuilt(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Built-ins run on the main thread only.
    static std::set<std::string> said;
    const char* name = Builtin_CurrentName();
    if (said.insert(name).second)
        dbg_csol->Output("Not built yet: %s\n", name);
}
