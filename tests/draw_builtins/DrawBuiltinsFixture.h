#pragma once
// The drawing built-ins on the recording device: a frame open, the graphics
// group registered into the harness's table, the draws the device received.
#include <memory>
#include <string>
#include <vector>

#include "Files/Function/Function_Graphics.h"
#include "graphics_draw/DrawFixture.h"
#include "support/BuiltinHarness.h"

class DrawBuiltinsTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open();
        builtins = std::make_unique<BuiltinHarness>(std::initializer_list<BuiltinHarness::RegisterGroup>{Function_Graphics_Init});
    }
    void TearDown() override
    {
        builtins.reset();
        DrawTest::TearDown();
    }
    BuiltinCall Call(const std::string& name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        return builtins->Call(name, std::move(args), self);
    }
    // The draws the calls made, flushed.
    std::vector<RecordedDraw> DrawsOf(const std::string& name, std::vector<RValue> args)
    {
        ClearCalls();
        BuiltinCall call = Call(name, std::move(args));
        EXPECT_TRUE(call.Quiet()) << name;
        EXPECT_EQ(call.Kind(), KIND_UNDEFINED) << name << " leaves its result undefined";
        return Flushed();
    }
    static std::vector<RValue> Numbers(const std::vector<double>& numbers)
    {
        std::vector<RValue> args;
        for (double n : numbers) args.push_back(harness::Num(n));
        return args;
    }
    // The elements of a one-row array result.
    static std::vector<double> Elements(const BuiltinCall& call)
    {
        std::vector<double> values;
        if (call.Kind() != KIND_ARRAY || !call.result.pRefArray) return values;
        const RefArray* array = call.result.pRefArray;
        EXPECT_EQ(array->rowCount, 1);
        for (int32_t i = 0; array->rowCount > 0 && i < array->rows[0].length; ++i)
            values.push_back(array->rows[0].values[i].val);
        return values;
    }
    std::unique_ptr<BuiltinHarness> builtins;
};
