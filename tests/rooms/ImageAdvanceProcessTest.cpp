// The image advance of every step as the real runner makes it: image_speed a
// step in old-format games; in new-format games scaled by the sprite's
// playback speed, in frames a second of the frame clock or in frames a game
// frame.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "TexturePages.h"
#include "support/GameBuilders.h"
#include "support/GameProcess.h"

namespace {

// A 4-frame sprite and one instance of it whose Step event prints image_index
// and ends the game after the fourth step.
vlpack::GameDescription AnimatedGame(bool newFormat, float playbackSpeed, int32_t speedType)
{
    vlpack::GameDescription game;
    game.header.majorVersion = newFormat ? 2 : 1;
    game.header.frameRate = 60.0f;
    vlpack::Image pixels;
    pixels.width = pixels.height = 4;
    pixels.rgba.assign(4 * 4 * 4, 255);
    const std::vector<int32_t> entries = vlpack::PlaceOnPages(game, {pixels}, 64);
    vlpack::Sprite sprite;
    sprite.name = "spr_four";
    sprite.width = sprite.height = 4;
    sprite.boxRight = sprite.boxBottom = 3;
    sprite.extendedHeader = newFormat; // the playback speed is a new-format field
    sprite.playbackSpeed = playbackSpeed;
    sprite.playbackSpeedType = speedType;
    sprite.frames = {entries[0], entries[0], entries[0], entries[0]};
    game.sprites = {sprite};
    vlpack::Object object = MakeObject("obj_anim", {{3, 0}});
    object.sprite = 0;
    game.objects = {object};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    game.bytecode.localCount = 1;
    game.bytecode.globalCount = 1;
    game.bytecode.variables = {{"steps", -5, 0, {}}};
    Variable_InitBuiltins();
    const int imageIndex = Variable_FindBuiltin("image_index");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_anim", 3, 0),
                     "push.v self " + std::to_string(imageIndex) + R"(
        call.i show_debug_message 1
        popz.v
        push.v global 100000
        push.d 1
        add.d.v
        pop.v.v global 100000
        push.v global 100000
        push.d 4
        set.d.v ge
        bf done
        call.i game_end 0
        popz.v
    done:
        exit.i
    )");
    game.globalInitCode = {"init"};
    vlpack::Assemble(game, "init", "push.d 0\nconv.d.v\npop.v.v global 100000\nexit.i");
    return game;
}

TEST(ImageAdvanceProcess, TheSpritesPlaybackSpeedDrivesNewFormatGames)
{
    struct Case {
        const char* name;
        bool newFormat;
        float playbackSpeed;
        int32_t speedType;
        const char* indices; // image_index in the Step events of the first four steps
    };
    const Case cases[] = {
        {"old format: image_speed a step", false, 30.0f, 0, "1\n2\n3\n0\n"},
        {"30 frames a second at 60 a second", true, 30.0f, 0, "0.50\n1\n1.50\n2\n"},
        {"3 frames a game frame", true, 3.0f, 1, "3\n2\n1\n0\n"},
    };
    for (const Case& c : cases) {
        std::string log;
        const ProcessResult result = RunGameHeadless("imageadvance", AnimatedGame(c.newFormat, c.playbackSpeed, c.speedType),
                                                     &log);
        ASSERT_TRUE(result.exited) << c.name << ": " << result.output;
        EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.output << log;
        EXPECT_EQ(log, c.indices) << c.name;
    }
}

} // namespace
