// The skeleton runtime: atlas and JSON reading, world transforms with y down,
// the animation state's times, mixes and events, bounds and mesh vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/SkeletonFixture.h"

namespace {

using namespace skel;

// The tests here load a skeleton from atlas and JSON text through LoadFixture, then compare what
// the runtime computes with values worked out by hand. A typical test builds a Skeleton on the
// loaded data, advances an AnimationState with Update, writes the pose with Apply, derives world
// positions with UpdateWorldTransform and only then reads corners or bones. Tests on this class
// share a fixture loaded afresh for each, while the SkeletonRuntimeErrors tests load their own
// texts to check refusals and limits.
class SkeletonRuntimeTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, which is why the tests use
    // fixture.data without checking it.
    void SetUp() override
    {
        SetYDown(true);
        fixture = LoadFixture();
        ASSERT_NE(fixture.data, nullptr) << fixture.error;
    }
    FixtureSkeleton fixture;
};

// The arrays hold four x, y pairs, so a failure at value 5 means the y of the third corner. EXPECT
// lets the other values be reported too.
void ExpectCorners(const float got[8], const float want[8])
{
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(got[k], want[k], 1e-3) << "value " << k;
}

TEST_F(SkeletonRuntimeTest, AtlasRegionHasItsPlaceAndTextureCoordinates)
{
    const AtlasRegion* region = fixture.atlas->FindRegion("body");
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->x, 0);
    EXPECT_EQ(region->y, 16);
    // The page is 64 by 64 and the region 32 by 16 at (0, 16): v is 16/64 = 0.25, u2 is 32/64 =
    // 0.5 and v2 is (16 + 16)/64 = 0.5.
    EXPECT_FLOAT_EQ(region->u, 0.0f);
    EXPECT_FLOAT_EQ(region->v, 0.25f);
    EXPECT_FLOAT_EQ(region->u2, 0.5f);
    EXPECT_FLOAT_EQ(region->v2, 0.5f);
    EXPECT_EQ(fixture.atlas->Pages().size(), 1u);
    EXPECT_EQ(fixture.atlas->Pages()[0].name, "fixture.png");
}

TEST_F(SkeletonRuntimeTest, PageHooksGiveTexturesAndTakeThemBack)
{
    struct Log {
        std::vector<std::string> made;
        // The log is declared before the atlas and outlives it, because the dispose hook still
        // writes to it while the atlas is destroyed.
        int disposed = 0;
    } log;
    AtlasPageHooks hooks;
    hooks.user = &log;
    // The hooks capture nothing and reach the log through the user pointer. The path they get is
    // the directory passed to FromText joined to the page's name.
    hooks.create = [](AtlasPage& page, const char* path, void* user) {
        static_cast<Log*>(user)->made.push_back(path);
        page.rendererObject = 42;
        page.width = 128; // the image's size wins over the text's
    };
    hooks.dispose = [](AtlasPage& page, void* user) {
        EXPECT_EQ(page.rendererObject, 42);
        ++static_cast<Log*>(user)->disposed;
    };
    std::string error;
    {
        // The inner block ends the atlas's life, and that is what makes the dispose hook run;
        // before the brace the count must still be 0.
        auto atlas = Atlas::FromText(FixtureAtlasText(), std::strlen(FixtureAtlasText()), "dir/", &hooks, &error);
        ASSERT_NE(atlas, nullptr) << error;
        ASSERT_EQ(log.made.size(), 1u);
        EXPECT_EQ(log.made[0], "dir/fixture.png");
        // The width of 128 set by the hook halves the coordinate: 32/128 = 0.25 instead of 32/64.
        // This shows that coordinates are computed after the hook has run.
        EXPECT_FLOAT_EQ(atlas->FindRegion("body")->u2, 0.25f);
        EXPECT_EQ(log.disposed, 0);
    }
    EXPECT_EQ(log.disposed, 1);
}

TEST_F(SkeletonRuntimeTest, SetupPoseWorldVerticesHaveYDown)
{
    Skeleton skeleton(*fixture.data);
    skeleton.x = 100;
    skeleton.y = 50;
    skeleton.UpdateWorldTransform();
    const Slot* body = skeleton.FindSlot("body");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->attachment, nullptr);
    ASSERT_EQ(body->attachment->type, AttachmentType::Region);
    float corners[8];
    // The cast is valid only because the type was asserted just above; a different attachment type
    // would make it undefined behaviour.
    static_cast<const RegionAttachment*>(body->attachment)->ComputeWorldVertices(body->BoneOf(), corners);
    // Bottom left, top left, top right, bottom right: the top is above (smaller y).
    const float want[8] = {110, 58, 110, 42, 142, 42, 142, 58};
    ExpectCorners(corners, want);
}

TEST_F(SkeletonRuntimeTest, AnimationPosesAtStartAndHalfway)
{
    Skeleton skeleton(*fixture.data);
    skeleton.x = 100;
    skeleton.y = 50;
    AnimationStateData stateData(*fixture.data);
    AnimationState state(stateData);
    ASSERT_NE(state.SetAnimation(0, fixture.data->FindAnimation("swing"), true), nullptr);
    // The cases share one state, so the deltas add up and their order matters: the second is posed
    // at 0 + 0.5 seconds.
    struct Case {
        float delta;
        float want[8];
    } cases[] = {
        {0.0f, {110, 58, 110, 42, 142, 42, 142, 58}},
        // 45 degrees counter-clockwise on the screen about the arm's place (110, 50).
        {0.5f, {115.657f, 55.657f, 104.343f, 44.343f, 126.971f, 21.716f, 138.284f, 33.029f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        // The order matters: Update moves the time, Apply writes the local pose for that time, and
        // UpdateWorldTransform carries it to the world values the corners use.
        state.Update(c.delta);
        state.Apply(skeleton);
        skeleton.UpdateWorldTransform();
        const Slot* body = skeleton.FindSlot("body");
        float corners[8];
        static_cast<const RegionAttachment*>(body->attachment)->ComputeWorldVertices(body->BoneOf(), corners);
        ExpectCorners(corners, c.want);
    }
    const Bone* arm = skeleton.FindBone("arm");
    // Counter-clockwise stays positive although y points down, and a pure rotation leaves the
    // scale at 1.
    EXPECT_NEAR(arm->WorldRotationX(), 45.0f, 1e-3);
    EXPECT_NEAR(arm->WorldScaleX(), 1.0f, 1e-5);
}

// Two parallel lists: the event at an index came from the track at the same index. The events are
// copies, so they can be read after Apply has returned.
struct EventLog {
    std::vector<Event> events;
    std::vector<int> tracks;
};

// A plain function that finds its log through the state's rendererObject, which must therefore
// point to an EventLog before the first Apply.
void Record(AnimationState& state, int track, EventType type, const Event* event)
{
    // Other notifications are left out before event is dereferenced; only this type is relied on
    // to carry one.
    if (type != EventType::Event) return;
    auto* log = static_cast<EventLog*>(state.rendererObject);
    log->events.push_back(*event);
    log->tracks.push_back(track);
}

TEST_F(SkeletonRuntimeTest, EventFiresOncePerLoop)
{
    Skeleton skeleton(*fixture.data);
    AnimationStateData stateData(*fixture.data);
    AnimationState state(stateData);
    EventLog log;
    state.rendererObject = &log;
    state.listener = Record;
    state.SetAnimation(0, fixture.data->FindAnimation("swing"), true);
    // The 180 small steps add up to three loops of one second, so a step that ends near a loop's
    // end must neither lose the event nor fire it twice.
    for (int step = 0; step < 180; ++step) { // three seconds at 60 steps a second
        state.Update(1.0f / 60);
        state.Apply(skeleton);
    }
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].data->name, "step");
    EXPECT_EQ(log.events[0].intValue, 7);
    EXPECT_FLOAT_EQ(log.events[0].floatValue, 1.5f);
    EXPECT_EQ(log.events[0].data->stringValue, "left");
    EXPECT_EQ(log.tracks[0], 0);

    // Going back fires nothing; a jump over loops fires each of its two loop ends once.
    log.events.clear();
    // The deltas now add up to 2.25 seconds, and to 4.75 after the next Update, so the jump passes
    // the loop ends at 3 and 4.
    state.Update(-0.75f);
    state.Apply(skeleton);
    EXPECT_TRUE(log.events.empty());
    state.Update(2.5f);
    state.Apply(skeleton);
    EXPECT_EQ(log.events.size(), 2u);
}

TEST_F(SkeletonRuntimeTest, ListenerMaySetAnotherAnimationDuringApply)
{
    Skeleton skeleton(*fixture.data);
    AnimationStateData stateData(*fixture.data);
    AnimationState state(stateData);
    state.listener = [](AnimationState& s, int track, EventType type, const Event*) {
        // The track list grows while Apply is still working through it. The listener captures
        // nothing and finds the animation through the state it is given.
        if (type == EventType::Event) s.SetAnimation(track + 1, s.Data().Data().FindAnimation("swing"), false);
    };
    state.SetAnimation(0, fixture.data->FindAnimation("swing"), true);
    state.Update(0.6f);
    state.Apply(skeleton);
    // Two tracks, not three: the new animation on track 1 must not fire its own event during the
    // same Apply, or the listener would add track 2.
    EXPECT_EQ(state.TrackCount(), 2u);
    ASSERT_NE(state.GetCurrent(1), nullptr);
}

TEST_F(SkeletonRuntimeTest, MixBlendsFromTheLastAnimation)
{
    // Each animation has a single key, so its angle does not change with time and any value
    // between 90 and -90 comes from the mix alone.
    const char* text = R"({
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
      "animations": {
        "up": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 90}]}}},
        "down": {"bones": {"arm": {"rotate": [{"time": 0, "angle": -90}]}}}
      }})";
    FixtureSkeleton f = LoadFixture(FixtureAtlasText(), text);
    ASSERT_NE(f.data, nullptr) << f.error;
    Skeleton skeleton(*f.data);
    AnimationStateData stateData(*f.data);
    stateData.SetMix("up", "down", 1.0f);
    stateData.SetMix("up", "nothing", 1.0f); // unknown names are ignored
    AnimationState state(stateData);
    state.SetAnimation(0, f.data->FindAnimation("up"), true);
    // Applied without an Update, so the pose is the one at time 0. The local rotation is what is
    // checked, so no world transform is needed.
    state.Apply(skeleton);
    EXPECT_FLOAT_EQ(skeleton.FindBone("arm")->rotation, 90.0f);
    state.SetAnimation(0, f.data->FindAnimation("down"), true);
    state.Update(0.25f);
    state.Apply(skeleton);
    // A quarter of the mix of one second has passed: 90 + 0.25 * (-90 - 90) = 45.
    EXPECT_NEAR(skeleton.FindBone("arm")->rotation, 90.0f - 45.0f, 1e-3); // a quarter of the way
    state.Update(1.0f);
    state.Apply(skeleton);
    EXPECT_NEAR(skeleton.FindBone("arm")->rotation, -90.0f, 1e-3);
    // At 1.25 seconds the mix is over, and the state must have let go of the animation it was
    // blending from.
    EXPECT_EQ(state.GetCurrent(0)->previous, nullptr);
}

TEST_F(SkeletonRuntimeTest, BoundsFollowTheBoundingBox)
{
    Skeleton skeleton(*fixture.data);
    skeleton.x = 100;
    skeleton.y = 50;
    // The bounds are taken from the world positions, so this must come before bounds.Update.
    skeleton.UpdateWorldTransform();
    SkeletonBounds bounds;
    bounds.Update(skeleton, true);
    ASSERT_EQ(bounds.polygons.size(), 1u);
    EXPECT_EQ(bounds.polygons[0].box->name, "hitbox");
    // The box reaches 5 to each side of the skeleton's place at (100, 50), giving 95 to 105 across
    // and 45 to 55 down.
    EXPECT_FLOAT_EQ(bounds.minX, 95);
    EXPECT_FLOAT_EQ(bounds.maxX, 105);
    EXPECT_FLOAT_EQ(bounds.minY, 45);
    EXPECT_FLOAT_EQ(bounds.maxY, 55);
    EXPECT_NE(bounds.ContainsPoint(100, 50), nullptr);
    // One unit beyond the right edge at 105.
    EXPECT_EQ(bounds.ContainsPoint(106, 50), nullptr);
    EXPECT_NE(bounds.IntersectsSegment(90, 50, 110, 50), nullptr);
    EXPECT_EQ(bounds.IntersectsSegment(99, 49, 101, 51), nullptr); // inside, crossing no edge
    EXPECT_EQ(bounds.IntersectsSegment(90, 60, 110, 60), nullptr);
}

TEST_F(SkeletonRuntimeTest, SkinsAndSetupPose)
{
    // Both skins give slot "s" an attachment called "body" with different widths, so the width, 32
    // or 8, tells which skin an attachment came from.
    const char* text = R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "body", "color": "ff000080"}],
      "skins": [
        {"name": "default", "attachments": {"s": {"body": {"width": 32, "height": 16}}}},
        {"name": "red", "attachments": {"s": {"body": {"width": 8, "height": 8}}}}
      ]})";
    FixtureSkeleton f = LoadFixture(FixtureAtlasText(), text);
    ASSERT_NE(f.data, nullptr) << f.error;
    Skeleton skeleton(*f.data);
    Slot& slot = *skeleton.slots[0];
    ASSERT_NE(slot.attachment, nullptr);
    EXPECT_FLOAT_EQ(static_cast<RegionAttachment*>(slot.attachment)->width, 32);
    // The colour text is red, green, blue, alpha in hex pairs, so alpha is 0x80 = 128 of 255.
    EXPECT_NEAR(slot.colour.a, 128.0f / 255, 1e-6);
    EXPECT_FLOAT_EQ(slot.colour.r, 1);
    EXPECT_TRUE(skeleton.SetSkinByName("red"));
    // Changing the skin replaces the attachment already on the slot by the one of the same name in
    // the new skin.
    EXPECT_FLOAT_EQ(static_cast<RegionAttachment*>(slot.attachment)->width, 8);
    EXPECT_FALSE(skeleton.SetSkinByName("blue"));
    slot.attachment = nullptr;
    skeleton.SetSlotsToSetupPose();
    // The width is 8 and not 32: the setup pose looks in the current skin first, and the failed
    // change to "blue" left "red" in place.
    EXPECT_FLOAT_EQ(static_cast<RegionAttachment*>(slot.attachment)->width, 8);
}

TEST_F(SkeletonRuntimeTest, WeightedMeshSharesItsVerticesBetweenBones)
{
    // Each vertex is written as a bone count, then bone index, x, y and weight for each bone. The
    // second vertex thus has two bones, 0 and 1, each with (4, 0) and a weight of 0.5.
    const char* text = R"({
      "bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 10}],
      "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
      "skins": {"default": {"s": {"m": {"type": "mesh", "path": "body",
        "uvs": [0, 0, 1, 0, 1, 1],
        "triangles": [0, 1, 2],
        "vertices": [1, 0, 0, 0, 1,   2, 0, 4, 0, 0.5, 1, 4, 0, 0.5,   1, 1, 0, 2, 1]}}}}})";
    FixtureSkeleton f = LoadFixture(FixtureAtlasText(), text);
    ASSERT_NE(f.data, nullptr) << f.error;
    Skeleton skeleton(*f.data);
    skeleton.UpdateWorldTransform();
    const Slot& slot = *skeleton.slots[0];
    ASSERT_EQ(slot.attachment->type, AttachmentType::Mesh);
    const auto& mesh = *static_cast<const MeshAttachment*>(slot.attachment);
    // Three vertices with two values each; asserted before the call because world has room for
    // exactly six.
    ASSERT_EQ(mesh.worldVerticesLength, 6u);
    float world[6];
    mesh.ComputeWorldVertices(skeleton, slot, world);
    // The second x is 0.5 * 4 + 0.5 * (10 + 4) = 9. The third vertex is (0, 2) on b, and with y
    // down its y becomes -2.
    const float want[6] = {0, 0, 9, 0, 10, -2}; // (4, 0) half on the root, half on b
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(world[k], want[k], 1e-4) << k;
    // Texture coordinates over the region (0, 0.25)-(0.5, 0.5).
    EXPECT_FLOAT_EQ(mesh.uvs[2], 0.5f);
    EXPECT_FLOAT_EQ(mesh.uvs[5], 0.5f);
    EXPECT_EQ(mesh.triangles.size(), 3u);
}

TEST(SkeletonRuntimeErrors, BadTextsAreRefusedWithAReason)
{
    // Each case is meant to have one fault: rows with an atlas text pair it with an empty JSON
    // object, and rows with nullptr use the good fixture atlas. The error is a part of the
    // message, not the whole. One row, for example, names bone 7 where only bone 0 exists.
    struct Case {
        const char* atlas;
        const char* json;
        const char* error;
    } cases[] = {
        {"p.png\nsize: 0, 0\nr\n  size: 1, 1\n", "{}", "has no size"},
        {"p.png\nsize: 4, 4\nr\n  xy: 1\n  size: 1, 1\n", "{}", "not two numbers"},
        {"p.png\nsize: 4, 4\nr\n  xy: 0, 0\n", "{}", "without a size"},
        {"  p.png\n", "{}", "indented"},
        {"p.png\nsize: -4, 4\n", "{}", "not two numbers"},
        {nullptr, "{", "Invalid skeleton JSON"},
        {nullptr, "{} x", "text after"},
        {nullptr, "[]", "not an object"},
        {nullptr, R"({"bones": [{"name": "a", "parent": "b"}]})", "Parent bone not found: b"},
        {nullptr, R"({"bones": [{"name": "a"}, {"name": "b"}]})", "only the first bone"},
        {nullptr, R"({"bones": [{"name": "a", "x": "1"}]})", "\"x\" is not a number"},
        {nullptr, R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "z"}]})", "Slot bone not found"},
        {nullptr, R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
                     "skins": {"default": {"s": {"x": {"path": "nothing"}}}}})", "Region not found in atlas"},
        {nullptr, R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
                     "skins": {"default": {"s": {"m": {"type": "mesh", "path": "body", "uvs": [0, 0],
                     "triangles": [0, 0, 1]}}}}})", "names a vertex that does not exist"},
        {nullptr, R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
                     "skins": {"default": {"s": {"m": {"type": "boundingbox", "vertexCount": 1,
                     "vertices": [1, 7, 0, 0, 1]}}}}})", "names a bone that does not exist"},
        {nullptr, R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
                     "skins": {"default": {"s": {"m": {"type": "boundingbox", "vertexCount": 2,
                     "vertices": [1, 0, 0, 0, 1]}}}}})", "end early"},
        {nullptr, R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "fff"}]})", "eight hex"},
        {nullptr, R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate":
                     [{"time": 1}, {"time": 0.5}]}}}}})", "out of order"},
        {nullptr, R"({"animations": {"x": {"events": [{"time": 0, "name": "nope"}]}}})", "Event not found"},
        {nullptr, R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"shear": []}}}}})",
         "unknown bone timeline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        FixtureSkeleton f = LoadFixture(c.atlas ? c.atlas : FixtureAtlasText(), c.json);
        // A refusal gives no data at all, never a partly built skeleton.
        EXPECT_EQ(f.data, nullptr);
        EXPECT_NE(f.error.find(c.error), std::string::npos) << f.error;
    }
}

TEST(SkeletonRuntimeErrors, DeepNestingIsRefused)
{
    // A parser that calls itself for each bracket could run out of stack on 5000 levels; the text
    // must end in the ordinary error and not in a crash.
    std::string text(5000, '[');
    FixtureSkeleton f = LoadFixture(FixtureAtlasText(), text.c_str());
    EXPECT_EQ(f.data, nullptr);
    EXPECT_NE(f.error.find("Invalid skeleton JSON"), std::string::npos) << f.error;
}

TEST(SkeletonRuntimeErrors, TrackNumbersAreBounded)
{
    FixtureSkeleton f = LoadFixture();
    ASSERT_NE(f.data, nullptr);
    AnimationStateData stateData(*f.data);
    AnimationState state(stateData);
    // A track number is a position in a list, so accepting this one would ask for two billion
    // places. Both refusals return null and must leave the list empty.
    EXPECT_EQ(state.SetAnimation(2000000000, f.data->FindAnimation("swing"), true), nullptr);
    EXPECT_EQ(state.SetAnimation(-1, f.data->FindAnimation("swing"), true), nullptr);
    EXPECT_EQ(state.TrackCount(), 0u);
    // Clearing a track that does not exist does nothing and must not create it.
    state.ClearTrack(5);
    EXPECT_EQ(state.TrackCount(), 0u);
}

} // namespace
