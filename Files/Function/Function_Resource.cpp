#include "Files/Function/Function_Resource.h"

#include "Files/Path/Path_Main.h"
#include "Files/Timeline/TimeLine_Main.h"

void InitResourceFunctions()
{
    Path_RegisterFunctions();
    TimeLine_RegisterFunctions();
}
