// move_contact_*, move_outside_* and move_bounce_* as a bytecode game calls
// them, in both collision modes (collision tree and scan): where the mover
// ends, what it returns and how a bounce turns its speeds.
#include "Assembler.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_Collision.h"
#include "motion/MotionTestSupport.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs a table of single built-in calls through the bytecode interpreter and compares the mover's
// final position and speeds. The table is assembled into one game, in order, so a case's index is
// also its code index. Each case then gets its own mover, wall and block in the same room, and
// these are moved far away afterwards instead of being destroyed. The whole table runs once per
// collision mode, and both must give the same results.
struct Case {
    const char* name;
    // Arguments are pushed last first: pushing 100 and then 0 calls move_contact_solid with
    // direction 0 and distance 100. The number after the name is the argument count. The test
    // appends the return instruction.
    const char* call; // the code's built-in call, its arguments pushed before it
    // Start values. The previous position is derived from them as position minus speed.
    float x, y, hspeed, vspeed;
    // With a 16 pixel box, a mover heading for the wall is free up to x 24, where it covers
    // 24..39; at 25 it would touch 40. The block limits y in the same way.
    bool solidWall, looseBlock; // a solid wall at (40, 0); a non-solid block at (0, 40)
    // A bounce changes speed without making the move: from 22 with speed 4 the next place, 26..41,
    // hits the wall, so x stays 22 and the speed becomes -4.
    float endX, endY, endHspeed, endVspeed;
};

// The mover's box is 16 x 16 from its position, like the others'.
const Case kCases[] = {
    {"contact solid stops before the wall", "push.d 100\nconv.d.v\npush.d 0\nconv.d.v\ncall.i move_contact_solid 2", 0, 0, 0, 0, true, false, 24, 0, 0, 0},
    {"contact solid goes through what is not solid", "push.d 100\nconv.d.v\npush.d 270\nconv.d.v\ncall.i move_contact_solid 2", 0, 0, 0, 0, true, true, 0, 100, 0, 0},
    {"contact all stops at what is not solid", "push.d 100\nconv.d.v\npush.d 270\nconv.d.v\ncall.i move_contact_all 2", 0, 0, 0, 0, true, true, 0, 24, 0, 0},
    {"contact with distance 0 goes at most 1000", "push.d 0\nconv.d.v\npush.d 180\nconv.d.v\ncall.i move_contact_solid 2", 0, 0, 0, 0, true, false, -1000, 0, 0, 0},
    {"contact from a place that is not free stays", "push.d 100\nconv.d.v\npush.d 0\nconv.d.v\ncall.i move_contact_solid 2", 30, 0, 0, 0, true, false, 30, 0, 0, 0},
    {"contact rounds the distance", "push.d 2.6\nconv.d.v\npush.d 0\nconv.d.v\ncall.i move_contact_all 2", 0, 0, 0, 0, true, false, 3, 0, 0, 0},
    {"outside all steps out of the wall", "push.d 100\nconv.d.v\npush.d 180\nconv.d.v\ncall.i move_outside_all 2", 30, 0, 0, 0, true, false, 24, 0, 0, 0},
    {"outside solid ignores what is not solid", "push.d 100\nconv.d.v\npush.d 90\nconv.d.v\ncall.i move_outside_solid 2", 0, 30, 0, 0, true, true, 0, 30, 0, 0},
    {"outside all of a free place moves nothing", "push.d 100\nconv.d.v\npush.d 90\nconv.d.v\ncall.i move_outside_all 2", 0, 0, 0, 0, true, false, 0, 0, 0, 0},
    {"outside all stops after its distance", "push.d 3\nconv.d.v\npush.d 180\nconv.d.v\ncall.i move_outside_all 2", 30, 0, 0, 0, true, false, 27, 0, 0, 0},
    {"bounce solid turns the blocked horizontal speed", "push.d 0\nconv.d.v\ncall.i move_bounce_solid 1", 22, 0, 4, 0, true, false, 22, 0, -4, 0},
    {"bounce solid keeps a free way", "push.d 0\nconv.d.v\ncall.i move_bounce_solid 1", 0, 0, 4, 0, true, false, 0, 0, 4, 0},
    {"bounce all turns the blocked vertical speed", "push.d 0\nconv.d.v\ncall.i move_bounce_all 1", 0, 22, 0, 4, false, true, 0, 22, 0, -4},
    {"bounce solid passes what is not solid", "push.d 0\nconv.d.v\ncall.i move_bounce_solid 1", 0, 22, 0, 4, false, true, 0, 22, 0, 4},
    {"bounce from a place that is not free goes back", "push.d 0\nconv.d.v\ncall.i move_bounce_solid 1", 30, 0, 4, 0, true, false, 26, 0, -4, 0},
    {"advanced bounce turns about the wall", "push.d 1\nconv.d.v\ncall.i move_bounce_solid 1", 22, 0, 4, 0, true, false, 22, 0, -4, 0},
};

// Parameter: the collision-tree option.
class ContactMovesTest : public ::testing::TestWithParam<bool> {
protected:
    ContactMovesTest() : mode(GetParam(), false) { sprites.Add(1, 0, 0, 15, 15, 0, 0); }
    // Comes before the harness, so the mode is in place while the harness is built and is restored
    // last.
    CollisionModeScope mode;
    GameHarness harness;
    TestSprites sprites;
};

TEST_P(ContactMovesTest, MoversEndWhereThePlacesAllowAndBounceAway)
{
    vlpack::GameDescription game;
    vlpack::Object mover = MakeObject("obj_mover", {}), wall = MakeObject("obj_wall", {}), block = MakeObject("obj_block", {});
    mover.sprite = wall.sprite = block.sprite = 1;
    // Only the wall is solid, which separates the solid variants of the calls from the all
    // variants: the block stops only the latter.
    wall.solid = true;
    game.objects = {mover, wall, block};
    game.rooms = {MakeRoom("room0", {})};
    game.bytecode.localCount = 1;
    for (const Case& c : kCases)
        vlpack::Assemble(game, c.name, std::string(c.call) + "\nret.v");
    // Has to precede loading, which sets the collision mode from these flags.
    game.options.flags = mode.OptionFlags(game.options.flags);
    ASSERT_TRUE(harness.LoadBytecode(WithBlankSprites(game))) << harness.Error();
    // Parking coordinate for instances not in use. It grows by 3000 per case, so parked instances
    // stay on the diagonal, away from the area near the origin where the calls act.
    float far = 1000;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        CInstance* self = harness.CreateInstance(0, c.x, c.y);
        Collision_AddInstance(self);
        self->SetHSpeed(c.hspeed);
        self->SetVSpeed(c.vspeed);
        // As if one step at this speed had led here. The bounce from a blocked place depends on
        // it: at 30 with speed 4 the previous x is 26, and that is where the mover ends.
        self->xprevious = c.x - c.hspeed;
        self->yprevious = c.y - c.vspeed;
        // A case without the wall or block still creates them, but out of reach, so the set of
        // instances is the same for all cases.
        CInstance* wallInstance = harness.CreateInstance(1, c.solidWall ? 40 : far, c.solidWall ? 0 : far);
        CInstance* blockInstance = harness.CreateInstance(2, c.looseBlock ? 0 : -far, c.looseBlock ? 40 : -far);
        Collision_AddInstance(wallInstance);
        Collision_AddInstance(blockInstance);
        RValue result;
        RValue_SetUndefined(&result);
        // Picks the code by table index, which holds only while the assembling loop above runs
        // over kCases in the same order.
        CCode code(int(i), false);
        // A failed run ends the whole test, while a wrong number below lets the remaining cases go
        // on.
        ASSERT_TRUE(VM_Execute(&code, self, self, &result, nullptr, 0, nullptr));
        EXPECT_NEAR(self->x, c.endX, 1e-4);
        EXPECT_NEAR(self->y, c.endY, 1e-4);
        EXPECT_NEAR(self->hspeed, c.endHspeed, 1e-4);
        EXPECT_NEAR(self->vspeed, c.endVspeed, 1e-4);
        // Out of the way of the next case.
        for (CInstance* instance : {self, wallInstance, blockInstance}) {
            // Raised before each move, so the three get separate places: 2000, 3000 and 4000 after
            // the first case.
            far += 1000;
            instance->SetPosition(far, far);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, ContactMovesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tree" : "Scan"; });

} // namespace
