#pragma once
// The 3D built-in group registered into the harness's table on the recording
// device with a frame open, for a game of the old or the new format.
#include <memory>
#include <string>
#include <vector>

#include "Files/Function/Function_D3D.h"
#include "Files/Graphics_API/Graphics_Light.h"
#include "graphics_draw/DrawFixture.h"
#include "support/BuiltinHarness.h"

class ThreeDBuiltinsTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open();
        LightState_Reset();
    }
    void TearDown() override
    {
        builtins.reset();
        g_GPUState.Reset();
        LightState_Reset();
        DrawTest::TearDown();
        g_GameHeader = GameHeader();
    }
    // Registers the group for the format (the harness empties the table first).
    void Register(bool newFormat)
    {
        builtins.reset();
        g_GameHeader.newFormat = newFormat;
        builtins = std::make_unique<BuiltinHarness>(std::initializer_list<BuiltinHarness::RegisterGroup>{D3D_RegisterFunctions});
    }
    BuiltinCall Call(const std::string& name, std::vector<RValue> args = {}) { return builtins->Call(name, std::move(args)); }
    BuiltinCall CallNumbers(const std::string& name, const std::vector<double>& numbers)
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(harness::Num(n));
        return Call(name, std::move(args));
    }
    // The elements of a one-row array result (empty for any other result).
    static std::vector<double> Elements(const BuiltinCall& call)
    {
        std::vector<double> values;
        if (call.Kind() != KIND_ARRAY || !call.result.pRefArray || call.result.pRefArray->rowCount < 1)
            return values;
        const RefArrayRow& row = call.result.pRefArray->rows[0];
        for (int32_t i = 0; i < row.length; ++i)
            values.push_back(row.values[i].val);
        return values;
    }
    // A one-row array value of the numbers (owned by the argument it becomes).
    static RValue ArrayOf(const std::vector<double>& numbers)
    {
        RValue v;
        RValue_SetUndefined(&v);
        RValue_MakeRealArray(&v, int32_t(numbers.size()), numbers.data());
        return v;
    }
    std::unique_ptr<BuiltinHarness> builtins;
};
