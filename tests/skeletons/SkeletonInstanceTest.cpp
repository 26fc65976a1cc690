// Skeleton sprites from the container and the skeleton states of instances:
// frame stepping at the room speed, animation events with event_data, state
// changes inside those events, slot colours and the skeleton built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "SkeletonGame.h"
#include "support/BuiltinCall.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"
#include "support/RingSprite.h"

namespace {

// Tests a skeleton sprite from its record in the game container, through the per-instance state
// that poses it, to the script functions that read and change that state. Tests of instances build
// a description, load and start it through the harness, then pass frame numbers to Pose
// themselves, so a handler runs within a Pose call the test made. Handlers are registered before
// the game starts and report back through static variables. Several globals, such as the drawing
// instance and the release console, are shared with the runner and must be put back after use.
constexpr int kOther = 7, kAnimationEvent = 59, kAnimationUpdate = 58;

// A walk of a second and a half: 90 frames at room speed 60.
const char* WalkSkeleton()
{
    // The only timeline ends at 1.5 s, and that sets the length: 1.5 x 60 = 90 frames. The other
    // skeletons here swing for one second, so a length of 90 cannot be mistaken for theirs.
    return R"({
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10}],
      "slots": [{"name": "body", "bone": "arm", "attachment": "body"}],
      "skins": {"default": {"body": {"body": {"x": 16, "width": 32, "height": 16}}}},
      "animations": {"walk": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1.5, "angle": 90}]}}}}
    })";
}

RValue Text(const char* text)
{
    // The local starts with no value, so it is given a defined kind before the string is created
    // in it.
    RValue v;
    RValue_SetUndefined(&v);
    RValue_CreateString(&v, text);
    return v;
}

RValue Number(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

// Owns one harness per test and ends the game in TearDown, so a test body may return early from a
// failed ASSERT without ending it itself.
class SkeletonInstanceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Some tests point this global at their hero. It is cleared before the harness ends, so
        // that it does not carry an instance of this game into the next test even when a test was
        // left before its own reset.
        g_DrawingInstance = nullptr;
        harness.End();
    }
    // Returns the first instance of object 0, or null when the load failed. ASSERT macros need a
    // void function, so a failed load is recorded with ADD_FAILURE and the caller has to check the
    // pointer with its own ASSERT before using it.
    CInstance* StartHero(const vlpack::GameDescription& game)
    {
        if (!harness.Load(game)) {
            ADD_FAILURE() << harness.Error();
            return nullptr;
        }
        harness.Start();
        return harness.FirstInstanceOf(0);
    }
    GameHarness harness;
};

TEST_F(SkeletonInstanceTest, ContainerRecordMakesASkeletonSprite)
{
    ASSERT_TRUE(harness.Load(SkeletonGame())) << harness.Error();
    CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_kind, kSpriteKindSkeleton);
    // The sprite itself carries the largest 32-bit signed integer as its frame count. The real
    // length depends on the animation an instance plays, and is read from the instance, as the 90
    // frames of the walk test show.
    EXPECT_EQ(sprite->m_frameCount, 2147483647);
    ASSERT_NE(sprite->m_skeleton, nullptr);
    ASSERT_TRUE(sprite->m_skeleton->IsValid());
    ASSERT_EQ(sprite->m_skeleton->Data()->animations.size(), 1u);
    EXPECT_EQ(sprite->m_skeleton->Data()->animations[0]->name, "swing");
}

TEST_F(SkeletonInstanceTest, RecordWhoseTextsRunPastTheChunkIsRefused)
{
    vlpack::GameDescription game = SkeletonGame();
    vlpack::Sprite& sprite = game.sprites[0];
    sprite.skeletonJson.clear();
    // The first three words are the lengths: 4 + 4 + 0x7FFFFFF0 (2147483632) = 2147483640, the
    // figure expected in the message. The sum stays just under 2^31, so it tests an oversized
    // length without wrapping a signed 32-bit integer.
    const uint32_t words[5] = {4, 4, 0x7FFFFFF0u, 64, 64};
    std::copy(words, words + 5, sprite.skeletonWords);
    // Eight bytes cover the two texts of four bytes and leave nothing for the huge image length.
    sprite.body.assign(8, 'x');
    std::string error;
    try {
        // The refusal may arrive as a false result or as an exception. Both routes fill the same
        // string, so the check below holds for either one.
        if (!harness.Load(game)) error = harness.Error();
    } catch (const std::exception& refused) { // the writer's own check of what it wrote
        error = refused.what();
    }
    EXPECT_NE(error.find("the skeleton texts of sprite 0 and its image (2147483640 bytes) run past the end of the chunk"),
              std::string::npos)
        << error;
}

TEST_F(SkeletonInstanceTest, TextsTheReaderRefusesLeaveAnInvalidSprite)
{
    vlpack::GameDescription game = SkeletonGame();
    // The bone names a parent that is not in the list. The game still has to load and start: only
    // the skeleton is invalid, the hero gets no skeleton state, and its image number is 0.
    game.sprites[0] = FixtureSkeletonSprite(R"({"bones": [{"name": "a", "parent": "nobody"}]})");
    CInstance* hero = StartHero(game);
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(Sprite_Get(0)->m_skeleton->IsValid());
    EXPECT_EQ(hero->GetSkeletonInstance(), nullptr);
    EXPECT_EQ(hero->GetImageNumber(), 0);
}

TEST_F(SkeletonInstanceTest, FramesStepByTheMainAnimationAtRoomSpeed)
{
    vlpack::GameDescription game = SkeletonGame();
    game.sprites[0] = FixtureSkeletonSprite(WalkSkeleton());
    CInstance* hero = StartHero(game);
    ASSERT_NE(hero, nullptr);
    CSkeletonInstance* state = Skeleton_InstanceOf(hero);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetFrameCount(0), 90);
    EXPECT_EQ(hero->GetImageNumber(), 90);
    EXPECT_EQ(state->GetAnimationFrames("walk"), 90);
    // Each case poses at one frame and then another, and gives the change expected in the track's
    // time. 94 to 95 lies past the end of the 90 frames and still advances by one; 89 to 0 is a
    // wrap, so time goes on by one frame instead of back by 89; 10 to 5 and 80 to 0 are real steps
    // backwards.
    struct Case {
        int from, to;
        double seconds;
    } cases[] = {
        {94, 95, 1.0 / 60}, {89, 0, 1.0 / 60}, {10, 5, -5.0 / 60}, {80, 0, -80.0 / 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        state->Pose(c.from, 50, 50, 1, 1, 0, nullptr);
        // Read after the first pose, so that the jump from the previous case's last frame does not
        // count in the difference.
        const double before = state->State()->GetCurrent(0)->time;
        state->Pose(c.to, 50, 50, 1, 1, 0, nullptr);
        EXPECT_NEAR(state->State()->GetCurrent(0)->time - before, c.seconds, 1e-5);
    }
    // Frames read back wrapped into the animation.
    state->SetFrame(0, 135);
    EXPECT_NEAR(state->GetFrame(0), 45, 1e-3);
}

TEST_F(SkeletonInstanceTest, AnimationEventsRunOnTheDrawnInstanceWithEventData)
{
    struct Seen {
        std::vector<std::string> names;
        std::vector<double> integers;
        int updates = 0;
    };
    // Static, so that the handlers below can reach it without capturing anything. It outlives the
    // test body, which is why the next line empties it in case the test runs again in the same
    // process.
    static Seen seen;
    seen = {};
    harness.On(vlpack::EventFunctionName("hero", kOther, kAnimationEvent), [](CInstance*, CInstance*, RValue*, int,
                                                                               RValue**) {
        // The map is read inside the handler because eventData names it only while the event runs;
        // the last check of this test expects -1 again afterwards.
        const int32_t map = g_BuiltinGlobals.eventData;
        RValue name = Builtin_MapValue(map, "name");
        // A name of another kind is recorded as "?", so the test fails on the comparison instead
        // of reading a string that is not there.
        seen.names.push_back(RValue_Kind(&name) == KIND_STRING ? name.pRefString->text : "?");
        RValue integer = Builtin_MapValue(map, "integer");
        seen.integers.push_back(integer.val);
    });
    harness.On(vlpack::EventFunctionName("hero", kOther, kAnimationUpdate),
               [](CInstance*, CInstance*, RValue*, int, RValue**) { ++seen.updates; });
    CInstance* hero = StartHero(SkeletonGame({{kOther, kAnimationEvent}, {kOther, kAnimationUpdate}}));
    ASSERT_NE(hero, nullptr);
    CSkeletonInstance* state = Skeleton_InstanceOf(hero);
    ASSERT_NE(state, nullptr);
    // The global and the last argument of Pose name the same hero, as they would when an instance
    // is drawn.
    g_DrawingInstance = hero;
    for (int frame = 0; frame <= 120; ++frame) state->Pose(frame, 100, 80, 1, 1, 0, hero); // two loops of a second
    g_DrawingInstance = nullptr;
    // One event per loop gives two in all. This is an ASSERT because the lines below index the
    // vectors.
    ASSERT_EQ(seen.names.size(), 2u);
    EXPECT_EQ(seen.names[0], "step");
    EXPECT_EQ(seen.integers[0], 7);
    // The update event runs once for each pose, and frames 0 to 120 inclusive make 121 poses.
    EXPECT_EQ(seen.updates, 121);
    EXPECT_EQ(g_BuiltinGlobals.eventData, -1);
}

// The handler drops the very state whose Pose is still on the call stack, so that state has to
// stay allocated until Pose returns. It is freed by a later pose.
TEST_F(SkeletonInstanceTest, SpriteChangedInsideAnAnimationEventDropsTheStateSafely)
{
    static CInstance* changed;
    changed = nullptr;
    harness.On(vlpack::EventFunctionName("hero", kOther, kAnimationEvent),
               [](CInstance* self, CInstance*, RValue*, int, RValue**) {
                   self->SetSpriteIndex(1); // a bitmap sprite: the skeleton state goes
                   changed = self;
               });
    vlpack::GameDescription game = SkeletonGame({{kOther, kAnimationEvent}});
    vlpack::Sprite blank;
    blank.name = "spr_blank";
    game.sprites.push_back(blank);
    CInstance* hero = StartHero(game);
    ASSERT_NE(hero, nullptr);
    CSkeletonInstance* state = Skeleton_InstanceOf(hero);
    ASSERT_NE(state, nullptr);
    g_DrawingInstance = hero;
    // The condition is tested before each pose and ends the loop as soon as the hero no longer
    // holds this state. From then on the pointer may be compared but not posed. The event must
    // fall within the first 41 frames for the handler to run at all.
    for (int frame = 0; frame <= 40 && Skeleton_InstanceOf(hero) == state; ++frame)
        state->Pose(frame, 100, 80, 1, 1, 0, hero);
    g_DrawingInstance = nullptr;
    EXPECT_EQ(changed, hero);
    EXPECT_EQ(hero->GetSkeletonInstance(), nullptr);
    // The next pose of any skeleton frees the dropped state.
    CSkeletonInstance other(Sprite_Get(0)->m_skeleton);
    // This state belongs to no instance, which shows that the clean-up does not depend on the hero
    // posing again. Sprite 0 is still loaded, as the hero merely stopped showing it.
    other.Pose(1, 0, 0, 1, 1, 0, nullptr);
}

// Here the sprite goes but the hero keeps its state, unlike the test above, where the state itself
// is dropped. The pointer therefore stays usable after the loop, and it is the skeleton data
// behind it that has to last until the running pose is done.
TEST_F(SkeletonInstanceTest, SpriteDeletedInsideItsOwnAnimationEventStaysUntilThePoseEnds)
{
    static int deletions;
    deletions = 0;
    harness.On(vlpack::EventFunctionName("hero", kOther, kAnimationEvent), [](CInstance* self, CInstance*, RValue*,
                                                                               int, RValue**) {
        Builtin_Call("sprite_delete", {Number(0)}, self); // the sprite whose animation runs this event
        ++deletions;
    });
    CInstance* hero = StartHero(SkeletonGame({{kOther, kAnimationEvent}}));
    ASSERT_NE(hero, nullptr);
    CSkeletonInstance* state = Skeleton_InstanceOf(hero);
    ASSERT_NE(state, nullptr);
    g_DrawingInstance = hero;
    // Stops at the first pose that finds the sprite gone, so that the checks below see the state
    // before another pose has emptied it.
    for (int frame = 0; frame <= 40 && Sprite_Get(0) != nullptr; ++frame)
        state->Pose(frame, 100, 80, 1, 1, 0, hero);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(Sprite_Get(0), nullptr);
    // The pose that ran the event finished on the data; the next one empties the state.
    EXPECT_NE(state->SkeletonOf(), nullptr);
    // Posing a state whose sprite has been deleted must be harmless: it lets go of the data and
    // SkeletonOf turns null.
    state->Pose(41, 100, 80, 1, 1, 0, hero);
    EXPECT_EQ(state->SkeletonOf(), nullptr);
    g_DrawingInstance = nullptr;
}

// A skeleton hero (its bounding box a 10-pixel square around the root) and
// rings placed over it, one precise and one a plain block.
TEST_F(SkeletonInstanceTest, InstancesMeetTheSkeletonThroughTheSpriteMask)
{
    vlpack::GameDescription game = SkeletonGame();
    // The ring becomes sprite 1 and the block sprite 2. The loop below adds their objects in the
    // same order after the hero, so object and sprite numbers agree and one number in a case picks
    // both.
    game.sprites.push_back(RingSprite(game, "spr_ring", true));
    game.sprites.push_back(RingSprite(game, "spr_block", false));
    for (int sprite : {1, 2}) {
        game.objects.push_back(MakeObject(sprite == 1 ? "obj_ring" : "obj_block", {}));
        game.objects.back().sprite = sprite;
    }
    CInstance* hero = StartHero(game);
    ASSERT_NE(hero, nullptr);
    CSkeletonInstance* state = Skeleton_InstanceOf(hero);
    ASSERT_NE(state, nullptr);
    state->Pose(0, hero->x, hero->y, 1, 1, 0, nullptr); // its bounds exist once it has been posed
    // The hero's square reaches from 95 to 105 across and from 75 to 85 down. At scale 1 the
    // ring's border crosses it; at scale 3 the hole has grown enough to hold the whole square, so
    // a precise mask misses it while a plain block still meets it.
    struct Case {
        const char* what;
        int object;
        float x, y, scale;
        bool meets;
    } cases[] = {
        {"ring border over the square", 1, 100, 80, 1, true},
        {"square inside the ring's hole", 1, 100, 80, 3, false},
        {"square inside an imprecise block", 2, 100, 80, 3, true},
        {"ring beside the square", 1, 120, 80, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Instances pile up over the cases, and place_meeting looks at all instances of the
        // object. Left in place, the first case's ring would still touch the square in the second
        // case and turn its expected false into true.
        CInstance* placed = harness.CreateInstance(c.object, c.x, c.y);
        placed->SetImageXScale(c.scale);
        placed->SetImageYScale(c.scale);
        RValue fromHero = Builtin_Call("place_meeting", {Number(hero->x), Number(hero->y), Number(c.object)}, hero);
        EXPECT_EQ(fromHero.val != 0, c.meets);
        // The same pair asked from the other side, since the answer must not depend on which of
        // the two is the skeleton.
        RValue fromPlaced = Builtin_Call("place_meeting", {Number(c.x), Number(c.y), Number(0)}, placed);
        EXPECT_EQ(fromPlaced.val != 0, c.meets);
        EXPECT_EQ(hero->preciseCollision, 1); // the skeleton gave the box
        placed->SetPosition(-1000, -1000); // out of the later cases' way
    }
}

TEST(SkeletonSlotColour, ChannelsMultiplyAndKeepTheirLowBits)
{
    FixtureSkeleton f = LoadFixture();
    ASSERT_NE(f.data, nullptr) << f.error;
    // The skeleton is built on the fixture's data, so the fixture has to stay in scope as long as
    // the skeleton is used.
    skel::Skeleton skeleton(*f.data);
    skel::Slot& slot = *skeleton.slots[0];
    slot.colour = {1, 0.5f, 1, 0.5f};
    // Slot alpha 0.5 times draw alpha 1 gives 127.5 of 255, which is cut to 127 rather than
    // rounded to 128.
    EXPECT_EQ(CSkeletonSprite::SlotColour(skeleton, slot, 0xFFFFFF, 1.0f) >> 24, 127u);
    // Device order 0xAARRGGBB from the script colour 0xBBGGRR.
    EXPECT_EQ(CSkeletonSprite::SlotColour(skeleton, slot, 0x0000FF, 1.0f), 0x7FFF0000u);
    slot.colour = {1, 1, 1, 1};
    // The script colour 0xFF8000 has blue FF, green 80 and red 00. Reordered to red, green, blue
    // and with alpha 0.5 in front, it becomes 7F 00 80 FF.
    EXPECT_EQ(CSkeletonSprite::SlotColour(skeleton, slot, 0xFF8000, 0.5f), 0x7F0080FFu);
}

TEST_F(SkeletonInstanceTest, BuiltinsActOnTheSelfSkeleton)
{
    vlpack::GameDescription game = SkeletonGame();
    vlpack::Sprite blank;
    blank.name = "spr_blank";
    game.sprites.push_back(blank);
    // A second instance with a bitmap sprite, used to see what the same functions return where
    // there is no skeleton.
    vlpack::Object plain = MakeObject("plain", {});
    plain.sprite = 1;
    game.objects.push_back(plain);
    game.rooms[0].instances.push_back(Placed(1, 100002, 10, 10));
    CInstance* hero = StartHero(game);
    ASSERT_NE(hero, nullptr);
    CInstance* other = harness.FirstInstanceOf(1);
    ASSERT_NE(other, nullptr);

    // Set to a value other than 0 so that the reset shows: skeleton_animation_set puts the image
    // index back to 0, while the _ext call on track 1 leaves it at 7.
    hero->imageIndex = 7;
    RValue r = Builtin_Call("skeleton_animation_set", {Text("swing")}, hero);
    EXPECT_EQ(r.val, 1);
    EXPECT_EQ(hero->imageIndex, 0);
    hero->imageIndex = 7;
    r = Builtin_Call("skeleton_animation_set_ext", {Text("swing"), Number(1)}, hero);
    EXPECT_EQ(r.val, 1);
    EXPECT_EQ(hero->imageIndex, 7);
    r = Builtin_Call("skeleton_animation_get_ext", {Number(1)}, hero);
    ASSERT_EQ(RValue_Kind(&r), uint32_t(KIND_STRING));
    EXPECT_STREQ(r.pRefString->text, "swing");
    RValue_Free(&r);
    // Without a skeleton the two functions report failure differently: 0 from the set, -1 from the
    // mix.
    EXPECT_EQ(Builtin_Call("skeleton_animation_set", {Text("swing")}, other).val, 0);
    EXPECT_EQ(Builtin_Call("skeleton_animation_mix", {Text("swing"), Text("swing"), Number(1)}, other).val, -1);

    r = Builtin_Call("skeleton_get_bounds", {Number(-1)}, hero);
    ASSERT_EQ(RValue_Kind(&r), uint32_t(KIND_ARRAY));
    RValue_Free(&r);
    EXPECT_EQ(Builtin_Call("skeleton_get_num_bounds", {}, hero).val, 1);

    // Bone maps: the root has no parent; a key already held keeps its value.
    const int32_t map = DsMap_Create();
    // Put in before the call, so that finding 12345 afterwards proves the getter adds to the map
    // and does not overwrite it.
    DsMap_AddReal(map, "x", 12345);
    EXPECT_EQ(Builtin_Call("skeleton_bone_state_get", {Text("arm"), Number(map)}, hero).val, 1);
    EXPECT_EQ(Builtin_MapValue(map, "x").val, 12345);
    EXPECT_EQ(Builtin_MapValue(map, "xscale").val, 1);
    RValue parent = Builtin_MapValue(map, "parent");
    ASSERT_EQ(RValue_Kind(&parent), uint32_t(KIND_STRING));
    EXPECT_STREQ(parent.pRefString->text, "root");
    const int32_t rootMap = DsMap_Create();
    EXPECT_EQ(Builtin_Call("skeleton_bone_data_get", {Text("root"), Number(rootMap)}, hero).val, 1);
    RValue noParent = Builtin_MapValue(rootMap, "parent");
    EXPECT_EQ(RValue_Kind(&noParent), uint32_t(KIND_UNDEFINED));
    // An unknown bone gives 0, against 1 for a bone that was found.
    EXPECT_EQ(Builtin_Call("skeleton_bone_data_get", {Text("nobody"), Number(rootMap)}, hero).val, 0);

    // Lists: the list grows by the animation count; a bitmap sprite is reported.
    const int32_t list = DsList_Create();
    // The list functions return -1 even when they succeed, so the size of the list is what shows
    // that "swing" was added.
    EXPECT_EQ(Builtin_CallNumbers("skeleton_animation_list", {0, double(list)}).val, -1);
    EXPECT_EQ(Builtin_CallNumbers("ds_list_size", {double(list)}).val, 1);
    RecordingConsole release;
    // The console and the headless flag are saved here and restored after the two calls. No ASSERT
    // may stand in between: its early return would skip the restore and leave rel_csol pointing at
    // a local that is gone.
    tagIConsole* savedRelease = rel_csol;
    const bool savedHeadless = g_Options.headless;
    rel_csol = &release;
    g_Options.headless = true;
    Builtin_CallNumbers("skeleton_slot_data", {1, double(list)});
    Builtin_CallNumbers("draw_skeleton_instance", {424242, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1});
    rel_csol = savedRelease;
    g_Options.headless = savedHeadless;
    // The two reported errors leave their mark in the global error record, so it is cleared for
    // the tests that follow.
    g_RuntimeErrors.errorSeen = false;
    g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
    // The messages use other names than the functions called: skeleton_slot_data reports as
    // skeleton_slot_map, and draw_skeleton_instance as skeleton_draw_instance. The search has to
    // use the printed names.
    EXPECT_NE(release.text.find("skeleton_slot_map: Sprite is not a Skeleton"), std::string::npos) << release.text;
    EXPECT_NE(release.text.find("skeleton_draw_instance: could not find specified instance 424242"), std::string::npos)
        << release.text;
}

// The fixture skeleton with a second skin, "alt", whose body region is wider.
const char* TwoSkinSkeleton()
{
    // The arm starts with length 32 and x 10, both different from the 50 and 3 written to it
    // later, so a value read back shows that the write took effect. The slots are listed body
    // first, then hit, and the slot list is checked in that order.
    return R"({
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10, "length": 32}],
      "slots": [
        {"name": "body", "bone": "arm", "attachment": "body"},
        {"name": "hit", "bone": "root", "attachment": "hitbox"}
      ],
      "skins": {
        "default": {
          "body": {"body": {"x": 16, "width": 32, "height": 16}},
          "hit": {"hitbox": {"type": "boundingbox", "vertexCount": 4, "vertices": [-5, -5, 5, -5, 5, 5, -5, 5]}}
        },
        "alt": {"body": {"body": {"x": 20, "width": 48, "height": 16}}}
      },
      "animations": {
        "swing": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}}
      }
    })";
}

// The text of a result, "(not text)" when it is none.
std::string TextOf(RValue r)
{
    // The text is copied into a std::string before the value is freed. The function takes over the
    // result it is given, so callers pass a call's result straight in and must not free it again.
    std::string text = RValue_Kind(&r) == KIND_STRING && r.pRefString ? r.pRefString->text : "(not text)";
    RValue_Free(&r);
    return text;
}

TEST_F(SkeletonInstanceTest, SkinsAttachmentsBoneDataAndFramesThroughTheBuiltins)
{
    vlpack::GameDescription game = SkeletonGame();
    game.sprites[0] = FixtureSkeletonSprite(TwoSkinSkeleton());
    game.sprites.push_back(RingSprite(game, "spr_ring", false));
    CInstance* hero = StartHero(game);
    ASSERT_NE(hero, nullptr);
    const int32_t data = DsMap_Create(), state = DsMap_Create(), list = DsList_Create();
    // Only these three keys are given, so the bone data set is also checked for leaving the rest,
    // such as xscale, alone.
    DsMap_AddReal(data, "length", 50);
    DsMap_AddReal(data, "x", 3);
    DsMap_AddReal(data, "angle", 45);
    const int32_t moved = DsMap_Create();
    DsMap_AddReal(moved, "x", 7);
    DsMap_AddReal(moved, "yscale", 2);
    // Each call in turn on the hero's skeleton: its result, then what a getter
    // reads back (a map entry, a text or a number).
    struct Step {
        const char* name;
        std::vector<RValue> args;
        // What counts as success differs by function: most setters give 1, set_frame and clear
        // give 0, and the list functions give -1. For skeleton_attachment_create, -1 means
        // refusal, here for a sprite that does not exist and for a negative image.
        double result;
        std::function<void()> check;
    } steps[] = {
        {"skeleton_skin_set", {Text("alt")}, 1,
         [&] { EXPECT_EQ(TextOf(Builtin_Call("skeleton_skin_get", {}, hero)), "alt"); }},
        {"skeleton_skin_set", {Text("default")}, 1,
         [&] { EXPECT_EQ(TextOf(Builtin_Call("skeleton_skin_get", {}, hero)), "default"); }},
        {"skeleton_attachment_set", {Text("hit"), Text("hitbox")}, 1,
         [&] { EXPECT_EQ(TextOf(Builtin_Call("skeleton_attachment_get", {Text("hit")}, hero)), "hitbox"); }},
        // A sprite index: its name becomes the attachment, made from the sprite first.
        {"skeleton_attachment_set", {Text("body"), Number(1)}, 1,
         [&] { EXPECT_EQ(TextOf(Builtin_Call("skeleton_attachment_get", {Text("body")}, hero)), "spr_ring"); }},
        // A sprite that does not exist clears the slot.
        {"skeleton_attachment_set", {Text("body"), Number(99)}, 1,
         [&] { EXPECT_EQ(TextOf(Builtin_Call("skeleton_attachment_get", {Text("body")}, hero)), ""); }},
        {"skeleton_attachment_create",
         {Text("made"), Number(1), Number(0), Number(2), Number(3), Number(1), Number(1), Number(0)}, 1,
         [&] {
             // The previous step left this slot empty, so "made" can be read back only if the
             // create call really registered it under that name.
             EXPECT_EQ(Builtin_Call("skeleton_attachment_set", {Text("body"), Text("made")}, hero).val, 1);
             EXPECT_EQ(TextOf(Builtin_Call("skeleton_attachment_get", {Text("body")}, hero)), "made");
         }},
        {"skeleton_attachment_create",
         {Text("none"), Number(99), Number(0), Number(0), Number(0), Number(1), Number(1), Number(0)}, -1, nullptr},
        {"skeleton_attachment_create",
         {Text("none"), Number(1), Number(-1), Number(0), Number(0), Number(1), Number(1), Number(0)}, -1, nullptr},
        {"skeleton_bone_data_set", {Text("arm"), Number(data)}, 1,
         [&] {
             // A new map is needed because the getter keeps keys already present. Reading into the
             // map that was just written from would return 50, 3 and 45 whatever the bone held.
             const int32_t read = DsMap_Create();
             EXPECT_EQ(Builtin_Call("skeleton_bone_data_get", {Text("arm"), Number(read)}, hero).val, 1);
             EXPECT_EQ(Builtin_MapValue(read, "length").val, 50);
             EXPECT_EQ(Builtin_MapValue(read, "x").val, 3);
             EXPECT_EQ(Builtin_MapValue(read, "angle").val, 45);
             EXPECT_EQ(Builtin_MapValue(read, "xscale").val, 1);
         }},
        {"skeleton_bone_data_set", {Text("nobody"), Number(data)}, 0, nullptr},
        {"skeleton_bone_data_set", {Text("arm"), Number(424242)}, 0, nullptr},
        {"skeleton_bone_state_set", {Text("arm"), Number(moved)}, 1,
         [&] {
             EXPECT_EQ(Builtin_Call("skeleton_bone_state_get", {Text("arm"), Number(state)}, hero).val, 1);
             EXPECT_EQ(Builtin_MapValue(state, "x").val, 7);
             EXPECT_EQ(Builtin_MapValue(state, "yscale").val, 2);
         }},
        {"skeleton_animation_set", {Text("swing")}, 1,
         [&] {
             // The duration is in seconds and the frames follow from the room speed: 1 s x 60 =
             // 60.
             EXPECT_EQ(Builtin_Call("skeleton_animation_get_frames", {Text("swing")}, hero).val, 60);
             EXPECT_EQ(Builtin_Call("skeleton_animation_get_duration", {Text("swing")}, hero).val, 1);
         }},
        {"skeleton_animation_set_frame", {Number(0), Number(30)}, 0,
         [&] { EXPECT_EQ(Builtin_Call("skeleton_animation_get_frame", {Number(0)}, hero).val, 30); }},
        {"skeleton_animation_clear", {Number(0)}, 0,
         [&] { EXPECT_EQ(TextOf(Builtin_Call("skeleton_animation_get", {}, hero)), ""); }},
        {"skeleton_collision_draw_set", {Number(1)}, 1, nullptr},
        {"skeleton_skin_list", {Number(0), Number(list)}, -1,
         [&] {
             EXPECT_EQ(Builtin_CallNumbers("ds_list_size", {double(list)}).val, 2);
             EXPECT_EQ(TextOf(Builtin_Call("ds_list_find_value", {Number(list), Number(1)}, nullptr)), "alt");
         }},
        {"skeleton_slot_data", {Number(0), Number(list)}, -1,
         [&] {
             // The list still holds the two skin names from the step before, and the two slots are
             // appended: 2 + 2 = 4. The first slot is therefore at index 2.
             EXPECT_EQ(Builtin_CallNumbers("ds_list_size", {double(list)}).val, 4);
             const RValue slot = Builtin_Call("ds_list_find_value", {Number(list), Number(2)}, nullptr);
             // The list entry for a slot is the number of a map, which holds the slot's name and
             // bone.
             RValue name = Builtin_MapValue(int32_t(slot.val), "name");
             RValue bone = Builtin_MapValue(int32_t(slot.val), "bone");
             EXPECT_STREQ(name.pRefString ? name.pRefString->text : "", "body");
             EXPECT_STREQ(bone.pRefString ? bone.pRefString->text : "", "arm");
         }},
    };
    for (Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The arguments are moved out, so each step can run only once; this is also why the loop
        // takes the steps by non-const reference.
        RValue r = Builtin_Call(step.name, std::move(step.args), hero);
        EXPECT_EQ(r.val, step.result);
        RValue_Free(&r);
        // Steps with no getter have a null check, and calling an empty std::function would throw.
        if (step.check)
            step.check();
    }
}

} // namespace
