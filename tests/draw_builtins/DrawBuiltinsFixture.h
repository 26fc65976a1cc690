#pragma once
// The drawing built-ins on the recording device: a frame open, the graphics
// group registered into the harness's table, the draws the device received.
#include <memory>
#include <string>
#include <vector>

#include "Files/Function/Function_Graphics.h"
#include "GameDescription.h"
#include "graphics_draw/DrawFixture.h"
#include "support/BuiltinHarness.h"
#include "support/VectorBlock.h"

// A texture-page entry of the whole rectangle, untrimmed.
inline vlpack::TexturePage Entry(uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
    vlpack::TexturePage e;
    e.x = x, e.y = y, e.width = w, e.height = h;
    e.cropWidth = w, e.cropHeight = h, e.fullWidth = w, e.fullHeight = h;
    return e;
}

// A sprite record over page entries; kind 1 (vector) or 2 (skeleton) in the newer layout.
inline vlpack::Sprite SpriteOf(const std::string& name, int w, int h, std::vector<int32_t> frames, int kind = 0)
{
    vlpack::Sprite s;
    s.name = name;
    s.width = w, s.height = h;
    s.boxRight = w - 1, s.boxBottom = h - 1;
    s.frames = std::move(frames);
    if (kind != 0) {
        s.extendedHeader = true;
        s.kind = kind;
        if (kind == 1)
            s.body = EmptyVectorBlock();
    }
    return s;
}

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
