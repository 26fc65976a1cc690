#pragma once
// Shared by the interpreter's table tests: a bytecode game of code entries and
// scripts (each script's body bound to the script by its name), running one
// entry, and reading and writing instance variables.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Assembler.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Variable/Variable_Access.h"
#include "support/GameBuilders.h"

// Objects obj_a and obj_b, room room0, four locals, four instance variables
// iv0-iv3 and four globals gv0-gv3 (ids 100000 to 100003); the script entries
// come first, then the code entries, in the order given.
inline vlpack::GameDescription Game(const std::vector<std::pair<std::string, std::string>>& entries,
                                    const std::vector<std::pair<std::string, std::string>>& scripts = {})
{
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {}), MakeObject("obj_b", {})};
    game.rooms = {MakeRoom("room0", {})};
    for (const auto& [name, source] : scripts) {
        game.scripts.push_back({name});
        vlpack::Assemble(game, vlpack::ScriptFunctionName(name), source);
    }
    for (const auto& [name, source] : entries) vlpack::Assemble(game, name, source);
    game.bytecode.localCount = 4;
    game.bytecode.globalCount = 4;
    game.bytecode.instanceCount = 4;
    for (int i = 0; i < 4; ++i) {
        game.bytecode.variables.push_back({"iv" + std::to_string(i), -1, i, {}});
        game.bytecode.variables.push_back({"gv" + std::to_string(i), -5, i, {}});
    }
    return game;
}

// Runs code entry index for self and other; false on a runtime error.
inline bool RunOn(int index, CInstance* self, CInstance* other, RValue* result)
{
    CCode code(index, false);
    return VM_Execute(&code, self, other, result, nullptr, 0, nullptr);
}

inline double Var(CInstance* instance, int32_t id)
{
    RValue v;
    RValue_SetUndefined(&v);
    EXPECT_TRUE(Variable_Get(instance, id, ARRAY_NO_INDEX, &v));
    return v.val;
}

inline void SetVar(CInstance* instance, int32_t id, double value)
{
    RValue v;
    RValue_SetReal(&v, value);
    Variable_Set(instance, id, ARRAY_NO_INDEX, &v);
}
