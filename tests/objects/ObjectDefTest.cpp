/*
 * Packs small game descriptions into a container, runs both loading passes over it and checks the
 * object definitions that result: fields, parent links, event lists and lookup by name. Most tests
 * start from the same five-object chain and change it where they need a special case, such as an
 * older format, a parent loop or shared records. The definitions and the runtime error state are
 * global, so each test's teardown frees them. A test must pack and pass both passes before it asks
 * for any definition.
 */
#include "objects/ObjectTestSupport.h"

#include "container/ContainerFixture.h"
#include "support/GameBuilders.h"
#include "Files/Code/Code_Main.h"
#include "Files/Event/Event_Class.h"

namespace {

// The container passes over a packed game, then the object table's view of it.
class ObjectDefTest : public ContainerTest {
protected:
    void SetUp() override
    {
        ContainerTest::SetUp();
        // The handler captures nothing and reaches the message list through a static function. The
        // previous handler is kept so that TearDown can put it back.
        previous_ = RuntimeError_SetHandler([](const char* message) { Errors().push_back(message); });
        g_Options.headless = true;
        Errors().clear();
    }
    void TearDown() override
    {
        Object_FreeAll();
        // The text is released before the whole state is overwritten, because the assignment below
        // would lose the pointer to it.
        g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
        g_RuntimeErrors = RuntimeErrorState();
        Run_PendingRoom = ROOM_CHANGE_NONE;
        g_Options.headless = false;
        RuntimeError_SetHandler(previous_);
        ContainerTest::TearDown();
    }
    static std::vector<std::string>& Errors()
    {
        // Built on first use and kept between tests, which is why SetUp clears it.
        static std::vector<std::string> errors;
        return errors;
    }

    // base <- middle <- leaf (parent chain), wall <- brick, and a lone target.
    static vlpack::GameDescription Chain(int formatVersion = 16)
    {
        vlpack::GameDescription game;
        game.header.formatVersion = formatVersion;
        game.header.gameName = "Chain";
        vlpack::Object base;
        base.name = "obj_base";
        // Each pair is an event kind and its subtype. For kind 4, collision, the subtype is the
        // index of the other object, so {4, 3} is a collision with the wall.
        base.events = {{3, 0}, {4, 3}, {2, 0}};
        vlpack::Object middle;
        middle.name = "obj_middle";
        middle.parent = 0;
        middle.events = {{4, 4}, {2, 0}, {2, 5}};
        vlpack::Object leaf;
        leaf.name = "obj_leaf";
        leaf.parent = 1;
        // Bit 31 is set on purpose: the loaded sprite index must come out as 5.
        leaf.sprite = int32_t(0x80000005u);
        leaf.depth = -7;
        leaf.solid = true;
        leaf.visible = false;
        leaf.events = {{0, 0}};
        vlpack::Object wall;
        wall.name = "obj_wall";
        vlpack::Object brick;
        brick.name = "obj_brick";
        brick.parent = 3;
        brick.usesPhysics = true;
        brick.points = {{1, 2}, {3, 4}};
        brick.friction = 0.7f;
        brick.awake = false;
        // The order here fixes the indexes 0 to 4, which the parent fields and the collision
        // subtypes above refer to. Moving an object means changing those numbers too.
        game.objects = {base, middle, leaf, wall, brick};
        return WithBlankSprites(game);
    }

    // Gives an empty string for a missing event, code or name, so a failed lookup shows up as a
    // text mismatch and not as a null read.
    const char* EventName(CEvent* event)
    {
        return event != nullptr && event->code != nullptr && event->code->name != nullptr ? event->code->name : "";
    }

private:
    RuntimeErrorHandler previous_ = nullptr;
};

TEST_F(ObjectDefTest, RecordsBecomeDefinitionsWithLinkedParents)
{
    Pack(Chain());
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    ASSERT_EQ(Object_Count(), 5);
    const CObjectDef* leaf = Object_Get(2);
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(leaf->name, "obj_leaf");
    EXPECT_EQ(leaf->index, 2);
    EXPECT_EQ(leaf->spriteIndex, 5); // bit 31 removed
    EXPECT_EQ(leaf->depth, -7);
    // Masking all three flags and comparing with one also proves that visible and persistent are
    // clear.
    EXPECT_EQ(leaf->flags & (OBJECT_FLAG_SOLID | OBJECT_FLAG_VISIBLE | OBJECT_FLAG_PERSISTENT), OBJECT_FLAG_SOLID);
    EXPECT_EQ(leaf->parentIndex, 1);
    EXPECT_EQ(leaf->parent, Object_Get(1));
    EXPECT_EQ(Object_Get(1)->parent, Object_Get(0));
    EXPECT_EQ(Object_Get(0)->parent, nullptr);
    // Object 0 is not the direct parent but is reached through object 1.
    EXPECT_TRUE(leaf->HasAncestor(0));
    EXPECT_TRUE(leaf->HasAncestor(1));
    EXPECT_FALSE(leaf->HasAncestor(3));

    const CObjectDef* brick = Object_Get(4);
    EXPECT_TRUE(brick->usesPhysics);
    ASSERT_EQ(brick->pointCount, 2);
    EXPECT_EQ(brick->points[1].x, 3);
    EXPECT_EQ(brick->friction, 0.7f);
    EXPECT_FALSE(brick->awake);

    // Kind 2 at subtypes 0 and 5: two entries, none for 1 to 4.
    const ObjectEventList& alarms = Object_Get(1)->events[2];
    ASSERT_EQ(alarms.count, 2);
    EXPECT_EQ(alarms.entries[0].subtype, 0);
    EXPECT_EQ(alarms.entries[1].subtype, 5);
    for (int s = 1; s <= 4; ++s)
        EXPECT_EQ(alarms.Find(s), nullptr);
    EXPECT_NE(alarms.Find(5), nullptr);

    EXPECT_STREQ(Object_GetName(3), "obj_wall");
    // An index without an object still gives printable text, not null. The name search below
    // distinguishes upper and lower case.
    EXPECT_STREQ(Object_GetName(9), "<undefined>");
    EXPECT_EQ(Object_Find("obj_wall"), 3);
    EXPECT_EQ(Object_Find("OBJ_WALL"), -1);
    EXPECT_FALSE(Object_Exists(5));
}

TEST_F(ObjectDefTest, EventLookupFollowsParentsAndTheCollisionFallback)
{
    Pack(Chain());
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    const CObjectDef* leaf = Object_Get(2);
    const CObjectDef* middle = Object_Get(1);

    // Step comes from the grandparent; the own lookup finds none.
    EXPECT_STREQ(EventName(leaf->GetEventRecursive(3, 0)), "vls_Object_obj_base_Step_0");
    EXPECT_EQ(leaf->GetEvent(3, 0), nullptr);
    EXPECT_STREQ(EventName(leaf->GetEvent(0, 0)), "vls_Object_obj_leaf_Create_0");
    // The nearest definition wins.
    EXPECT_STREQ(EventName(leaf->GetEventRecursive(2, 0)), "vls_Object_obj_middle_Alarm_0");
    // Subtype 3 lies between the 0 and 5 that the middle object has. Lookup needs an exact match
    // and does not settle for a neighbour.
    EXPECT_EQ(leaf->GetEventRecursive(2, 3), nullptr);
    // The leaf has no event of kind 2 itself, so HasEvent must look at the parents as well.
    EXPECT_TRUE(leaf->HasEvent(2, 5));
    EXPECT_FALSE(leaf->HasEvent(2, 3));

    // Collision with brick (parent wall): middle has one for brick (4), base one for wall (3).
    EXPECT_STREQ(EventName(leaf->GetEventRecursive(4, 4)), "vls_Object_obj_middle_Collision_4");
    EXPECT_STREQ(EventName(middle->GetEventRecursive(4, 3)), "vls_Object_obj_base_Collision_3");
    // Without middle's brick event, base's event for wall (brick's parent) answers.
    CEvent*& brickEvent = *Object_Get(1)->events[4].FindSlot(4);
    // The slot is a reference to the list's own pointer, so clearing it hides the event while the
    // entry stays in the list. The saved pointer goes back afterwards.
    CEvent* saved = brickEvent;
    brickEvent = nullptr;
    Object_EventsChanged(); // a write into the list itself says so
    EXPECT_STREQ(EventName(leaf->GetEventRecursive(4, 4)), "vls_Object_obj_base_Collision_3");
    brickEvent = saved;
    Object_EventsChanged();
    // No collision event of the chain names leaf, middle or base.
    EXPECT_EQ(leaf->GetEventRecursive(4, 2), nullptr);
    EXPECT_EQ(leaf->GetEventRecursive(4, 77), nullptr);
}

TEST_F(ObjectDefTest, InvalidEventArgumentsAreReported)
{
    Pack(Chain());
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    // One call has a bad kind and the other a bad subtype. Both return null, and the error text is
    // left in the global state.
    EXPECT_EQ(Object_Get(0)->GetEventRecursive(15, 0), nullptr);
    EXPECT_EQ(Object_Get(0)->GetEvent(3, -1), nullptr);
    ASSERT_NE(g_RuntimeErrors.lastErrorText, nullptr);
    EXPECT_NE(std::string(g_RuntimeErrors.lastErrorText->text).find("Invalid event argument"), std::string::npos);
}

TEST_F(ObjectDefTest, OlderFormatsGetPhysicsDefaults)
{
    Pack(Chain(8));
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    const CObjectDef* brick = Object_Get(4);
    // The description asks for friction 0.7 and not awake, but at format 8 the loaded object has
    // 0.2 and awake instead. The physics points still arrive as described.
    EXPECT_EQ(brick->friction, 0.2f);
    EXPECT_TRUE(brick->awake);
    EXPECT_FALSE(brick->kinematic);
    ASSERT_EQ(brick->pointCount, 2);
    EXPECT_EQ(brick->points[0].y, 2);
    EXPECT_STREQ(EventName(Object_Get(2)->GetEventRecursive(3, 0)), "vls_Object_obj_base_Step_0");
}

TEST_F(ObjectDefTest, ParentLoopIsRefused)
{
    vlpack::GameDescription game = Chain();
    // Closes the circle: 0 has parent 2, 2 has parent 1 and 1 has parent 0. A walk up such a chain
    // would never reach an object without a parent.
    game.objects[0].parent = 2;
    // The writer refuses to write it; the reader refuses it when written anyway.
    try {
        Pack(game);
        // Reached only if packing did not throw, which is the failure being tested for.
        ADD_FAILURE() << "a parent loop was packed";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("bad game file: OBJT chunk: the parents of object 0 form a loop"),
                  std::string::npos)
            << e.what();
    }
    // With the writer's check switched off the loop gets into the container, so the refusal now
    // has to come from the loading passes.
    Pack(game, vlpack::PackCheck::Unchecked);
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(GameData_GetError().find("loop"), std::string::npos) << GameData_GetError();
}

// An event list holds the events it was given, however large their subtypes.
TEST_F(ObjectDefTest, EventListsGrowWithTheirEventsNotWithTheLargestSubtype)
{
    vlpack::GameDescription game = Chain();
    // Given out of order and with 40 twice. The list must come out sorted as 7, 40, 65535, with
    // three entries and no room for the subtypes between.
    game.objects[3].events = {{9, 65535}, {9, 40}, {9, 7}, {9, 40}};
    Pack(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    const ObjectEventList& keys = Object_Get(3)->events[9];
    ASSERT_EQ(keys.count, 3) << "of two records for one subtype the later one holds";
    EXPECT_EQ(keys.entries[0].subtype, 7);
    EXPECT_EQ(keys.entries[1].subtype, 40);
    EXPECT_EQ(keys.entries[2].subtype, 65535);
    EXPECT_STREQ(EventName(Object_Get(3)->GetEvent(9, 65535)), "vls_Object_obj_wall_KeyPress_65535");
    EXPECT_EQ(Object_Get(3)->GetEvent(9, 65534), nullptr);
    EXPECT_EQ(Object_Get(3)->GetEvent(9, 8), nullptr);
}

// Entries of the object list that all name one record with many events: each
// would load its own copy, so the container claims far more memory than its
// size can describe and is refused; the same game without sharing loads.
TEST_F(ObjectDefTest, ObjectRecordsSharedByManyEntriesAreBoundedByTheFileSize)
{
    vlpack::GameDescription game = Chain();
    for (int k = 0; k < 200; ++k)
        game.objects[4].events.push_back({9, k});
    for (int n = 0; n < 400; ++n) {
        vlpack::Object plain;
        plain.name = "obj_plain" + std::to_string(n);
        game.objects.push_back(plain);
    }
    // The unshared game has to load first, which shows that 200 events on one object and 405
    // objects are not refused in themselves.
    Pack(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    EXPECT_EQ(Object_Get(4)->events[9].count, 200);

    Pack(game);
    const uint32_t list = ChunkData("OBJT");
    // The chunk begins with the object count, followed by one word for each object saying where
    // its record is. Entry i is at list + 4 + 4 * i, so the brick, object 4, is at list + 20.
    const uint32_t brick = Word(list + 4 + 4 * 4);
    // Entries 5 to 404 now all name the brick's record. Its 200 events would be loaded 400 more
    // times, 80000 events, from bytes that are in the file once.
    for (uint32_t i = 5; i < Word(list); ++i)
        PutWord(list + 4 + 4 * i, brick);
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(GameData_GetError().find("bad game file: OBJT chunk: "), std::string::npos) << GameData_GetError();
    EXPECT_NE(GameData_GetError().find("take more memory than a file of"), std::string::npos) << GameData_GetError();
}

TEST_F(ObjectDefTest, PrepareListsTheObjectsAndAddNamesNewOnes)
{
    Pack(Chain());
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    EXPECT_TRUE(Object_Prepare());
    EXPECT_NE(debug.text.find("Preparing 5 objects:\n\tObjects 0: obj_base\n"), std::string::npos);
    // The new object takes the next index after the five loaded ones, and its default name is
    // built from that index.
    EXPECT_EQ(Object_Add(), 5);
    EXPECT_STREQ(Object_GetName(5), "__newobject5");
    EXPECT_EQ(Object_Count(), 6);
    Object_Delete(5);
    EXPECT_FALSE(Object_Exists(5));
}

} // namespace
