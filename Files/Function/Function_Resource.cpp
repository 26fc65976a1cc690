#include "Files/Function/Function_Resource.h"

#include "Files/Timeline/TimeLine_Main.h"

void InitResourceFunctions() { TimeLine_RegisterFunctions(); }
