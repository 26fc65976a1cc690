#pragma once
// The names of a compiled game's functions: one per script ("vls_Script_<script>")
// and one per object event ("vls_Object_<object>_<event kind>_<subtype>"). The
// container writer names its function table by them, and the runner checks by
// them that a container's code records name the functions of the compiled game
// it holds.
//
// Header-only, like GameChunk.h, so that the container tools share it.
#include <string>

inline const char* GameLink_EventKindName(int kind)
{
    static const char* const names[15] = {"Create",   "Destroy",    "Alarm",   "Step",    "Collision",
                                          "Keyboard", "Mouse",      "Other",   "Draw",    "KeyPress",
                                          "KeyRelease", "Trigger", "CleanUp", "Gesture", "PreCreate"};
    return kind >= 0 && kind < 15 ? names[kind] : "Unknown";
}

inline std::string GameLink_ScriptFunctionName(const std::string& script) { return "vls_Script_" + script; }

inline std::string GameLink_EventFunctionName(const std::string& object, int kind, int subtype)
{
    return "vls_Object_" + object + "_" + GameLink_EventKindName(kind) + "_" + std::to_string(subtype);
}
