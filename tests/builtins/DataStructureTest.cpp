/*
 * Calls the ds_ builtins by name through a harness and checks their results, reports and console
 * text, then uses the engine's own classes and functions directly. Structures live in global
 * tables and are known by small ids, which the fixture resets by freeing everything before and
 * after each test; many expected ids count from 0 because of that. Calls that should succeed go
 * through helpers that fail the test on a report, while calls expected to fail are made on the
 * harness itself so their reports can be compared. Marked entries, which make a container own the
 * structure whose id they hold, run through several tests. The last test swaps the collector's
 * global roots and puts them back at its end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <thread>

#include "Files/Code/Code_Execute.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/BuiltinHarness.h"

using namespace harness;

namespace {

// Compared with the whole list of reports, so the text must match to the full stop and must be the
// one report made. The grid size errors, by contrast, end in a newline.
constexpr const char* kNoIndex = "Data structure with index does not exist.";

class DataStructureTest : public ::testing::Test {
protected:
    void SetUp() override { Ds_FreeAll(); }
    void TearDown() override { Ds_FreeAll(); }

    BuiltinHarness h{InitDSFunctions};

    // A report fails the test but does not stop it: the result is still returned and the test goes
    // on. The first report is printed with the failure, and the list is checked for being empty
    // before that entry is read.
    double Real(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall c = h.Call(name, std::move(args));
        EXPECT_TRUE(c.Quiet()) << name << ": " << (c.reports.empty() ? "" : c.reports[0]);
        return c.Real();
    }
    std::string Text(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall c = h.Call(name, std::move(args));
        EXPECT_TRUE(c.Quiet()) << name;
        return c.Text();
    }
    // For calls whose result does not matter; it still fails the test if the call complains.
    void Quiet(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall c = h.Call(name, std::move(args));
        EXPECT_TRUE(c.Quiet()) << name << ": " << (c.reports.empty() ? "" : c.reports[0]);
    }
    // The list's entries as numbers (strings as NaN).
    std::vector<double> ListNumbers(double id)
    {
        std::vector<double> out;
        // The size call must be quiet, but the entries are read through the harness directly, so a
        // complaint from one of those reads does not fail the test here.
        int n = static_cast<int>(Real("ds_list_size", {Num(id)}));
        for (int i = 0; i < n; ++i)
            out.push_back(h.Call("ds_list_find_value", {Num(id), Num(i)}).Real());
        return out;
    }
};

TEST_F(DataStructureTest, RegistersTheGroupInItsOrder)
{
    std::vector<std::string> names = h.Names();
    // Stops the test when the count differs, before the fixed positions below are read. The
    // positions pin where each group starts: one more function registered ahead of ds_map_create
    // would move it from 46 to 47 and shift the later ones too.
    ASSERT_EQ(names.size(), 130u);
    EXPECT_EQ(names[0], "ds_set_precision");
    EXPECT_EQ(names[2], "ds_stack_create");
    EXPECT_EQ(names[13], "ds_queue_create");
    EXPECT_EQ(names[25], "ds_list_create");
    EXPECT_EQ(names[46], "ds_map_create");
    EXPECT_EQ(names[70], "ds_map_secure_save");
    EXPECT_EQ(names[73], "ds_map_secure_save_buffer");
    EXPECT_EQ(names[74], "ds_priority_create");
    EXPECT_EQ(names[90], "ds_grid_create");
    EXPECT_EQ(names.back(), "ds_grid_sort");
}

TEST_F(DataStructureTest, IdsAreReusedLowestFirstPerKind)
{
    // Five creations give 0 to 4. With 2 and 4 destroyed, the next three give 2, then 4, then 5,
    // since by then no gap is left.
    for (const char* kind : {"stack", "queue", "list", "map", "priority"}) {
        std::string create = std::string("ds_") + kind + "_create", destroy = std::string("ds_") + kind + "_destroy";
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Real(create, {}), i) << kind;
        Quiet(destroy, {Num(2)});
        Quiet(destroy, {Num(4)});
        EXPECT_EQ(Real(create, {}), 2) << kind;
        EXPECT_EQ(Real(create, {}), 4) << kind;
        EXPECT_EQ(Real(create, {}), 5) << kind;
    }
    // Grids too; and a list and a map may both have id 0.
    EXPECT_EQ(Real("ds_grid_create", {Num(2), Num(2)}), 0);
    EXPECT_EQ(Real("ds_exists", {Num(0), Num(DS_TYPE_LIST)}), 1);
    EXPECT_EQ(Real("ds_exists", {Num(0), Num(DS_TYPE_MAP)}), 1);
    EXPECT_EQ(Real("ds_exists", {Num(2), Num(DS_TYPE_GRID)}), 0);
    EXPECT_EQ(Real("ds_exists", {Num(-1), Num(DS_TYPE_LIST)}), 0);
    // Each of the six kinds has a structure with id 0 at this point, so the answer 0 shows that 7
    // names none of them.
    EXPECT_EQ(Real("ds_exists", {Num(0), Num(7)}), 0);
    // The seventeenth creation with none destroyed returns 16.
    for (int i = 1; i < 16; ++i)
        Real("ds_grid_create", {Num(1), Num(1)});
    // Grid 0 from above and the fifteen from the loop hold ids 0 to 15.
    EXPECT_EQ(Real("ds_grid_create", {Num(1), Num(1)}), 16);
}

TEST_F(DataStructureTest, AGridOfAnImpossibleSizeTakesNoId)
{
    // The refused call must both report and answer -1. The ids checked further down show that none
    // of these attempts used up a slot.
    for (double side : {-1.0, 2147483647.0}) {
        BuiltinCall refused = h.Call("ds_grid_create", {Num(side), Num(side)});
        EXPECT_EQ(refused.reports, std::vector<std::string>{"Error: Can not create a grid of that size\n"}) << side;
        EXPECT_EQ(refused.Real(), -1) << side;
    }
    // One rule for every size no grid has: sides that are not numbers, below
    // 0, past 32 bits, or more cells than a grid holds.
    const double sizes[][2] = {{NAN, 5},  {5, NAN},    {INFINITY, 1}, {-1, 5},   {5, -0.5},
                               {65536, 65536}, {1e9, 1e9}, {3e9, 1},      {1, 4294967297.0}};
    // The size must be judged before it is narrowed to 32 bits: 4294967297 is 2^32 + 1 and would
    // become 1, and 65536 x 65536 is 2^32 cells, which would become 0. Likewise -0.5 is refused
    // although truncation would make it 0.
    for (const auto& size : sizes) {
        BuiltinCall refused = h.Call("ds_grid_create", {Num(size[0]), Num(size[1])});
        EXPECT_EQ(refused.reports, std::vector<std::string>{"Error: Can not create a grid of that size\n"})
            << size[0] << " x " << size[1];
        EXPECT_EQ(refused.Real(), -1) << size[0] << " x " << size[1];
    }
    // The next grids take ids 0 and 1; destroying one leaves the other.
    const double first = Real("ds_grid_create", {Num(2), Num(2)});
    const double second = Real("ds_grid_create", {Num(3), Num(3)});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The second grid must keep its id and its width of 3 when the slot before it is emptied.
    Quiet("ds_grid_destroy", {Num(first)});
    EXPECT_EQ(Real("ds_exists", {Num(second), Num(DS_TYPE_GRID)}), 1);
    EXPECT_EQ(Real("ds_grid_width", {Num(second)}), 3);
}

TEST_F(DataStructureTest, InvalidIdsReportTheirMessage)
{
    struct Case {
        const char* name;
        std::vector<double> args;
    };
    // Nothing has been created yet, so id 0 is as invalid here as 3 or -1. A negative id makes
    // ds_list_destroy and ds_map_destroy report, unlike the emptied slots tested below.
    const Case cases[] = {
        {"ds_stack_size", {0}},   {"ds_queue_dequeue", {3}}, {"ds_list_add", {-1, 5}},  {"ds_map_find_value", {0, 1}},
        {"ds_map_destroy", {-1}}, {"ds_priority_add", {0, 1, 2}}, {"ds_grid_get", {0, 0, 0}}, {"ds_list_destroy", {-1}},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Num(a));
        EXPECT_EQ(h.Call(c.name, std::move(args)).reports, std::vector<std::string>{kNoIndex}) << c.name;
    }
    // Destroyed slots: lists and maps are silent, the other kinds report.
    double list = Real("ds_list_create", {}), map = Real("ds_map_create", {}), stack = Real("ds_stack_create", {});
    Quiet("ds_list_destroy", {Num(list)});
    Quiet("ds_list_destroy", {Num(list)});
    Quiet("ds_map_destroy", {Num(map)});
    Quiet("ds_map_destroy", {Num(map)});
    Quiet("ds_stack_destroy", {Num(stack)});
    EXPECT_EQ(h.Call("ds_stack_destroy", {Num(stack)}).reports, std::vector<std::string>{kNoIndex});
    // A variadic adder with a valid id alone: the list reports, the queue does not.
    list = Real("ds_list_create", {});
    double queue = Real("ds_queue_create", {});
    EXPECT_EQ(h.Call("ds_list_add", {Num(list)}).reports, std::vector<std::string>{kNoIndex});
    Quiet("ds_queue_enqueue", {Num(queue)});
    // ds_grid_width answers 0 after the message.
    BuiltinCall width = h.Call("ds_grid_width", {Num(9)});
    EXPECT_EQ(width.reports, std::vector<std::string>{kNoIndex});
    EXPECT_EQ(width.Real(), 0);
}

TEST_F(DataStructureTest, StackAndQueueOrder)
{
    double s = Real("ds_stack_create", {});
    // Values are pushed in argument order, so the last one, 3, ends on top. Reading the top
    // removes nothing: 1 is seen there and then popped. Popping the empty stack gives undefined
    // without a report.
    Quiet("ds_stack_push", {Num(s), Num(1), Num(2), Num(3)});
    EXPECT_EQ(Real("ds_stack_pop", {Num(s)}), 3);
    EXPECT_EQ(Real("ds_stack_pop", {Num(s)}), 2);
    EXPECT_EQ(Real("ds_stack_top", {Num(s)}), 1);
    EXPECT_EQ(Real("ds_stack_pop", {Num(s)}), 1);
    EXPECT_EQ(h.Call("ds_stack_pop", {Num(s)}).Kind(), KIND_UNDEFINED);

    double q = Real("ds_queue_create", {});
    Quiet("ds_queue_enqueue", {Num(q), Str("first"), Str("second")});
    EXPECT_EQ(Text("ds_queue_head", {Num(q)}), "first");
    EXPECT_EQ(Text("ds_queue_tail", {Num(q)}), "second");
    // Past 16 entries the queue compacts; every dequeue still gives its entry.
    for (int i = 0; i < 40; ++i)
        Quiet("ds_queue_enqueue", {Num(q), Num(i)});
    EXPECT_EQ(Text("ds_queue_dequeue", {Num(q)}), "first");
    EXPECT_EQ(Text("ds_queue_dequeue", {Num(q)}), "second");
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Real("ds_queue_dequeue", {Num(q)}), i);
    EXPECT_EQ(Real("ds_queue_empty", {Num(q)}), 1);
}

TEST_F(DataStructureTest, ListPositionsSortAndMarks)
{
    double l = Real("ds_list_create", {});
    // Setting position 5 of an empty list grows it to six entries, with 0 in the five skipped
    // places. A negative position is ignored without a report, so the size stays 6.
    Quiet("ds_list_set", {Num(l), Num(5), Num(9)});
    EXPECT_EQ(ListNumbers(l), (std::vector<double>{0, 0, 0, 0, 0, 9}));
    Quiet("ds_list_set", {Num(l), Num(-1), Num(9)});
    EXPECT_EQ(Real("ds_list_size", {Num(l)}), 6);
    Quiet("ds_list_clear", {Num(l)});
    Quiet("ds_list_add", {Num(l), Num(4), Num(5), Num(6)});
    Quiet("ds_list_delete", {Num(l), Num(0)});
    EXPECT_EQ(ListNumbers(l), (std::vector<double>{5, 6}));
    Quiet("ds_list_insert", {Num(l), Num(2), Num(7)}); // index size appends
    Quiet("ds_list_insert", {Num(l), Num(4), Num(8)}); // size + 1: nothing
    EXPECT_EQ(ListNumbers(l), (std::vector<double>{5, 6, 7}));
    // The post form answers the value that was replaced, the pre form the value just stored. The
    // list goes from 5, 6, 7 to 9, 1, 7.
    EXPECT_EQ(Real("ds_list_set_post", {Num(l), Num(0), Num(9)}), 5);
    EXPECT_EQ(Real("ds_list_set_pre", {Num(l), Num(1), Num(1)}), 1);
    // The search uses the ds precision: 7.000000001 is 1e-09 away from the stored 7, inside 1e-08,
    // so position 2 is found.
    EXPECT_EQ(Real("ds_list_find_index", {Num(l), Num(7.000000001)}), 2);
    // Position 3 equals the size, one past the last entry, and gives undefined, as does a negative
    // position.
    EXPECT_EQ(h.Call("ds_list_find_value", {Num(l), Num(3)}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(h.Call("ds_list_find_value", {Num(l), Num(-1)}).Kind(), KIND_UNDEFINED);

    // Mixed kinds sort numbers first; descending reverses equal entries; flag 2 is not reachable from scripts.
    double m = Real("ds_list_create", {});
    Quiet("ds_list_add", {Num(m), Num(3), Str("a"), Num(1), Num(2)});
    Quiet("ds_list_sort", {Num(m), Num(1)});
    EXPECT_EQ(h.Call("ds_list_find_value", {Num(m), Num(3)}).Text(), "a");
    std::vector<double> sorted = ListNumbers(m);
    // The string reads as NaN, which is not equal even to itself, so it must go before the vectors
    // are compared.
    sorted.pop_back();
    EXPECT_EQ(sorted, (std::vector<double>{1, 2, 3}));
    Quiet("ds_list_sort", {Num(m), Num(0)});
    // Descending order is "a", 3, 2, 1, so the string leads and the numbers take positions 1 to 3.
    EXPECT_EQ(ListNumbers(m)[1], 3);
    EXPECT_EQ(ListNumbers(m)[3], 1);
}

TEST_F(DataStructureTest, MarkedEntriesOwnTheirStructures)
{
    double holder = Real("ds_list_create", {});
    double map = Real("ds_map_create", {});
    Quiet("ds_list_add", {Num(holder), Num(map)});
    // Marking changes the kind of the entry, not its value, and answers the map's id. Reading the
    // entry back gives a plain number, so scripts do not see the mark. A position past the end
    // gives undefined.
    EXPECT_EQ(Real("ds_list_mark_as_map", {Num(holder), Num(0)}), map);
    BuiltinCall plain = h.Call("ds_list_find_value", {Num(holder), Num(0)});
    EXPECT_EQ(plain.Kind(), KIND_NUMBER);
    EXPECT_EQ(h.Call("ds_list_mark_as_list", {Num(holder), Num(5)}).Kind(), KIND_UNDEFINED);
    // A copy names the same map; destroying the first destroys it once.
    double copy = Real("ds_list_create", {});
    // The mark is copied along with the id, and ownership is not counted. Both lists therefore
    // name the map by its id alone, and the copy still names that id after the map has gone.
    Quiet("ds_list_copy", {Num(copy), Num(holder)});
    Quiet("ds_list_destroy", {Num(holder)});
    EXPECT_EQ(Real("ds_exists", {Num(map), Num(DS_TYPE_MAP)}), 0);
    double newMap = Real("ds_map_create", {}); // takes the freed slot
    EXPECT_EQ(newMap, map);
    Quiet("ds_list_clear", {Num(copy)}); // destroys the map now in that slot, as its entry names it
    EXPECT_EQ(Real("ds_exists", {Num(newMap), Num(DS_TYPE_MAP)}), 0);

    // Deleting the entry leaves the map alive.
    double list2 = Real("ds_list_create", {});
    double map2 = Real("ds_map_create", {});
    Quiet("ds_list_add", {Num(list2), Num(map2)});
    Quiet("ds_list_mark_as_map", {Num(list2), Num(0)});
    // Deleting an entry drops its claim on the map, so destroying the list afterwards has nothing
    // left to take down. Clearing the list with the entry still in it would have destroyed the
    // map.
    Quiet("ds_list_delete", {Num(list2), Num(0)});
    Quiet("ds_list_destroy", {Num(list2)});
    EXPECT_EQ(Real("ds_exists", {Num(map2), Num(DS_TYPE_MAP)}), 1);

    // A map holding itself, and two maps holding each other, are destroyed without looping.
    double self = Real("ds_map_create", {});
    // Clearing follows the marked value back to the map being cleared. The map must come out of
    // this empty but still in existence.
    EXPECT_EQ(Real("ds_map_add_map", {Num(self), Str("me"), Num(self)}), 1);
    Quiet("ds_map_clear", {Num(self)});
    EXPECT_EQ(Real("ds_exists", {Num(self), Num(DS_TYPE_MAP)}), 1);
    double a = Real("ds_map_create", {}), b = Real("ds_map_create", {});
    Quiet("ds_map_add_map", {Num(a), Str("b"), Num(b)});
    Quiet("ds_map_add_map", {Num(b), Str("a"), Num(a)});
    // Destroying a leads to b through its marked value, and b names a again. The walk must not
    // enter a a second time, and both must be gone at the end.
    Quiet("ds_map_destroy", {Num(a)});
    EXPECT_EQ(Real("ds_exists", {Num(a), Num(DS_TYPE_MAP)}), 0);
    EXPECT_EQ(Real("ds_exists", {Num(b), Num(DS_TYPE_MAP)}), 0);
}

TEST_F(DataStructureTest, MapKeysValuesAndIterationOrder)
{
    double m = Real("ds_map_create", {});
    EXPECT_EQ(Real("ds_map_add", {Num(m), Num(5), Str("five")}), 1);
    // An int32 5 and a number 5 are the same key, so the add answers 0, stores nothing and leaves
    // the size at 1.
    EXPECT_EQ(Real("ds_map_add", {Num(m), OfKind(KIND_INT32, 5), Str("again")}), 0);
    EXPECT_EQ(Real("ds_map_size", {Num(m)}), 1);
    // Setting a present key replaces the stored key as well as the value: the first key now has
    // the int32 kind, and a number 5 still finds it.
    Quiet("ds_map_set", {Num(m), OfKind(KIND_INT32, 5), Str("int")});
    EXPECT_EQ(h.Call("ds_map_find_first", {Num(m)}).Kind(), KIND_INT32);
    EXPECT_EQ(Text("ds_map_find_value", {Num(m), Num(5)}), "int");
    EXPECT_EQ(h.Call("ds_map_find_value", {Num(m), Num(6)}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(Real("ds_map_replace", {Num(m), Num(5), Num(1)}), 1);
    // Replace answers 0 for an absent key but stores the pair all the same, which is why the next
    // call finds 2 as the old value of key 6. The post form answers that old value, the pre form
    // the new one.
    EXPECT_EQ(Real("ds_map_replace", {Num(m), Num(6), Num(2)}), 0);
    EXPECT_EQ(Real("ds_map_set_post", {Num(m), Num(6), Num(3)}), 2);
    EXPECT_EQ(Real("ds_map_set_pre", {Num(m), Num(6), Num(4)}), 4);
    // With a bad map id the message is reported, and the value passed in is still the answer.
    BuiltinCall bad = h.Call("ds_map_set_pre", {Num(99), Num(6), Num(4)});
    EXPECT_EQ(bad.reports, std::vector<std::string>{kNoIndex});
    EXPECT_EQ(bad.Real(), 4);
    // 0.3 and 0.1 + 0.2 are two keys; 0.0 and -0.0 too.
    double n = Real("ds_map_create", {});
    // 0.1 + 0.2 is 0.30000000000000004, far closer to 0.3 than the ds precision of 1e-08, so map
    // keys are not matched with that epsilon as list searches are. Zero and minus zero compare
    // equal as doubles and yet stay apart as keys.
    Quiet("ds_map_add", {Num(n), Num(0.3), Num(1)});
    Quiet("ds_map_add", {Num(n), Num(0.1 + 0.2), Num(2)});
    Quiet("ds_map_add", {Num(n), Num(0.0), Num(3)});
    Quiet("ds_map_add", {Num(n), Num(-0.0), Num(4)});
    EXPECT_EQ(Real("ds_map_size", {Num(n)}), 4);
    EXPECT_EQ(Real("ds_map_find_value", {Num(n), Num(0.1 + 0.2)}), 2);

    // Keys are visited by their hash's bucket, insertion order within one.
    double o = Real("ds_map_create", {});
    for (int k = 1; k <= 3; ++k)
        Quiet("ds_map_add", {Num(o), Num(k), Num(k * 10)});
    std::vector<std::pair<uint32_t, double>> byBucket;
    // The expected order is worked out from the hash itself: its low eight bits pick one of 256
    // buckets. Keys are collected in insertion order, and the stable sort keeps that order for
    // keys that share a bucket.
    for (int k = 1; k <= 3; ++k) {
        RValue key = Num(k);
        byBucket.push_back({DsMap_HashKey(&key) & 255, k});
    }
    std::stable_sort(byBucket.begin(), byBucket.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> walked;
    BuiltinCall key = h.Call("ds_map_find_first", {Num(o)});
    // Every key in this map is a number, so the walk ends when the undefined after the last key
    // comes back. Each step passes the key just read to find the next.
    while (key.Kind() == KIND_NUMBER) {
        walked.push_back(key.Real());
        key = h.Call("ds_map_find_next", {Num(o), Num(walked.back())});
    }
    EXPECT_EQ(walked, (std::vector<double>{byBucket[0].second, byBucket[1].second, byBucket[2].second}));
    EXPECT_EQ(Real("ds_map_find_last", {Num(o)}), byBucket[2].second);
    // Stepping before the first key gives undefined, and so does asking for what follows a key the
    // map does not hold.
    EXPECT_EQ(h.Call("ds_map_find_previous", {Num(o), Num(byBucket[0].second)}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(Real("ds_map_find_previous", {Num(o), Num(byBucket[2].second)}), byBucket[1].second);
    EXPECT_EQ(h.Call("ds_map_find_next", {Num(o), Num(77)}).Kind(), KIND_UNDEFINED);
}

TEST_F(DataStructureTest, DestroyedListsDestroyTheStructuresOfMarkedEntriesHoweverTheyCameIn)
{
    // A list of plain numbers is then given a marked entry by an append, a
    // set, an insert, a replace or a copy: destroying it destroys the map
    // the entry names.
    for (int way = 0; way < 5; ++way) {
        const double map = Real("ds_map_create", {});
        {
            // Made directly rather than through an id, so the closing brace of this block destroys
            // the list. The map is checked once inside the block, where it must still exist, and
            // once after it, where it must be gone.
            CDS_List list;
            for (int i = 0; i < 20; ++i) {
                RValue n = Num(i);
                list.Add(&n);
            }
            RValue marked = Num(map);
            // The mark is a bit added to the kind; the value stays the map's id.
            marked.kind |= DS_MARK_MAP;
            CDS_List source;
            switch (way) {
            case 0: list.Add(&marked); break;
            case 1: list.Set(30, &marked, nullptr); break;
            case 2: list.Insert(5, &marked); break;
            case 3: list.Replace(7, &marked); break;
            default:
                source.Add(&marked);
                list.Copy(&source);
                // The source is destroyed at the same closing brace. If it still held the marked
                // entry it would destroy the map itself, and the check would pass even if the copy
                // had lost the mark.
                marked = Num(map);
                source.Replace(0, &marked); // the source names the map no longer
                break;
            }
            EXPECT_EQ(Real("ds_exists", {Num(map), Num(DS_TYPE_MAP)}), 1) << way;
        }
        EXPECT_EQ(Real("ds_exists", {Num(map), Num(DS_TYPE_MAP)}), 0) << way;
    }
}

TEST_F(DataStructureTest, DestroyedMapsDestroyTheStructuresOfMarkedValuesHoweverTheyCameIn)
{
    // A map of plain numbers is then given a marked value by an add, a set of
    // a new or a present key, a replace or a copy: destroying it (or, after a
    // deleted pair, clearing it) destroys the list the value names.
    for (int way = 0; way < 6; ++way) {
        const double list = Real("ds_list_create", {});
        {
            // The block ends the life of this map as it did for the list above. Keys 0 to 19 are
            // filled in, so 100 is a new key and 7 a present one.
            CDS_Map map;
            for (int i = 0; i < 20; ++i) {
                RValue n = Num(i);
                map.Set(&n, &n, nullptr);
            }
            RValue marked = Num(list);
            marked.kind |= DS_MARK_LIST;
            RValue newKey = Num(100);
            RValue presentKey = Num(7);
            CDS_Map source;
            switch (way) {
            case 0: map.Add(&newKey, &marked); break;
            case 1: map.Set(&newKey, &marked, nullptr); break;
            case 2: map.Set(&presentKey, &marked, nullptr); break;
            case 3: map.Replace(&presentKey, &marked); break;
            case 4:
                source.Add(&newKey, &marked);
                map.Copy(&source);
                marked = Num(list);
                source.Replace(&newKey, &marked); // the source names the list no longer
                break;
            default:
                map.Add(&newKey, &marked);
                // A pair is deleted first, so that the clear has to find the marked value in a map
                // that has had a removal.
                map.Delete(&presentKey);
                map.Clear();
                EXPECT_EQ(Real("ds_exists", {Num(list), Num(DS_TYPE_LIST)}), 0) << way;
                // Goes to the next way, leaving the block and skipping the checks that follow:
                // they expect the list to be alive until the map is destroyed, and here the clear
                // has already destroyed it.
                continue;
            }
            EXPECT_EQ(Real("ds_exists", {Num(list), Num(DS_TYPE_LIST)}), 1) << way;
        }
        EXPECT_EQ(Real("ds_exists", {Num(list), Num(DS_TYPE_LIST)}), 0) << way;
    }
}

TEST_F(DataStructureTest, MapMarkedEntriesAndTheirMessages)
{
    double m = Real("ds_map_create", {});
    double l = Real("ds_list_create", {});
    EXPECT_EQ(Real("ds_map_add_list", {Num(m), Str("items"), Num(l)}), 1);
    BuiltinCall plain = h.Call("ds_map_find_value", {Num(m), Str("items")});
    // The raw kind is compared, so a mark left on the value handed to the script would fail here.
    EXPECT_EQ(plain.result.kind, KIND_NUMBER);
    // The list made above has id 0, so the id is good; the call is refused because the value is an
    // int32 and not a number. The message comes with an answer of 0.
    BuiltinCall int32 = h.Call("ds_map_add_list", {Num(m), Str("x"), OfKind(KIND_INT32, 0)});
    EXPECT_EQ(int32.reports, std::vector<std::string>{"Invalid list index for value"});
    EXPECT_EQ(int32.Real(), 0);
    EXPECT_EQ(h.Call("ds_map_add_map", {Num(m), Str("x"), Num(42)}).reports,
              std::vector<std::string>{"Invalid map index for value"});
    // The same int32 value makes the replace form answer 0 without a report, unlike the add form.
    EXPECT_EQ(Real("ds_map_replace_list", {Num(m), Str("y"), OfKind(KIND_INT32, 0)}), 0);
    // Replacing refuses the map itself as the value, although ds_map_add_map accepts a map that
    // holds itself.
    EXPECT_EQ(h.Call("ds_map_replace_map", {Num(m), Str("z"), Num(m)}).reports,
              std::vector<std::string>{"Unable to use same map for replace"});
    // Destroying the map destroys the list it owns.
    Quiet("ds_map_destroy", {Num(m)});
    EXPECT_EQ(Real("ds_exists", {Num(l), Num(DS_TYPE_LIST)}), 0);
}

TEST_F(DataStructureTest, PriorityQueueOrder)
{
    double p = Real("ds_priority_create", {});
    // The value comes before its priority. "a" and "a2" share priority 1 and must leave in the
    // order they were added, so the four come out as a, a2, b, c.
    Quiet("ds_priority_add", {Num(p), Str("c"), Num(3)});
    Quiet("ds_priority_add", {Num(p), Str("a"), Num(1)});
    Quiet("ds_priority_add", {Num(p), Str("b"), Num(2)});
    Quiet("ds_priority_add", {Num(p), Str("a2"), Num(1)});
    EXPECT_EQ(Text("ds_priority_find_min", {Num(p)}), "a");
    EXPECT_EQ(Text("ds_priority_find_max", {Num(p)}), "c");
    EXPECT_EQ(Real("ds_priority_find_priority", {Num(p), Str("b")}), 2);
    EXPECT_EQ(h.Call("ds_priority_find_priority", {Num(p), Str("zz")}).Kind(), KIND_UNDEFINED);
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(Text("ds_priority_delete_min", {Num(p)}));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a2", "b", "c"}));
    // An empty queue answers differently by function: deleting the minimum gives 0, while finding
    // it gives undefined.
    EXPECT_EQ(Real("ds_priority_delete_min", {Num(p)}), 0);
    EXPECT_EQ(h.Call("ds_priority_find_min", {Num(p)}).Kind(), KIND_UNDEFINED);
}

TEST_F(DataStructureTest, GridCellsRegionsAndSort)
{
    double g = Real("ds_grid_create", {Num(4), Num(3)});
    // The grid is 4 wide and 3 high, so the last column is 3 and x = 4 is just outside. The write
    // is made through the harness because it prints to the console, which is compared word for
    // word.
    BuiltinCall outside = h.Call("ds_grid_set", {Num(g), Num(4), Num(0), Num(1)});
    EXPECT_EQ(outside.console, "Grid 0, index out of bounds writing [4,0] - size is [4,3]\n");
    EXPECT_EQ(h.Call("ds_grid_get", {Num(g), Num(4), Num(0)}).Kind(), KIND_UNDEFINED);
    Quiet("ds_grid_set", {Num(g), Num(1), Num(1), Num(2)});
    EXPECT_EQ(Real("ds_grid_set_post", {Num(g), Num(1), Num(1), Num(5)}), 2);
    EXPECT_EQ(Real("ds_grid_set_pre", {Num(g), Num(1), Num(1), Num(6)}), 6);
    Quiet("ds_grid_set", {Num(g), Num(0), Num(0), Str("a")});
    // Adding a string to a string joins them, and multiplying a string by a number leaves it
    // alone. Adding a number to a string replaces it with that number, so the cell ends as 1 and
    // not "ab1".
    Quiet("ds_grid_add", {Num(g), Num(0), Num(0), Str("b")});
    EXPECT_EQ(Text("ds_grid_get", {Num(g), Num(0), Num(0)}), "ab");
    Quiet("ds_grid_multiply", {Num(g), Num(0), Num(0), Num(3)});
    EXPECT_EQ(Text("ds_grid_get", {Num(g), Num(0), Num(0)}), "ab");
    Quiet("ds_grid_add", {Num(g), Num(0), Num(0), Num(1)});
    EXPECT_EQ(Real("ds_grid_get", {Num(g), Num(0), Num(0)}), 1);
    // Rectangles in either corner order, cut to the grid.
    Quiet("ds_grid_set_region", {Num(g), Num(5), Num(5), Num(2), Num(2), Num(7)});
    EXPECT_EQ(Real("ds_grid_get_sum", {Num(g), Num(2), Num(2), Num(3), Num(2)}), 14);
    // The sum reads the text "12" as the number 12, but the mean over the same single cell is 0.
    Quiet("ds_grid_set", {Num(g), Num(3), Num(0), Str("12")});
    EXPECT_EQ(Real("ds_grid_get_sum", {Num(g), Num(3), Num(0), Num(3), Num(0)}), 12);
    EXPECT_EQ(Real("ds_grid_get_mean", {Num(g), Num(3), Num(0), Num(3), Num(0)}), 0);
    // Disks: radius 0 covers its own cell only; a centre off the cells covers none.
    double d = Real("ds_grid_create", {Num(5), Num(5)});
    Quiet("ds_grid_set_disk", {Num(d), Num(2), Num(2), Num(0), Num(1)});
    EXPECT_EQ(Real("ds_grid_get_sum", {Num(d), Num(0), Num(0), Num(4), Num(4)}), 1);
    // No cell lies at distance 0 from x = 2.5, so nothing is written and the sum stays 1 from the
    // disk before.
    Quiet("ds_grid_set_disk", {Num(d), Num(2.5), Num(2), Num(0), Num(5)});
    EXPECT_EQ(Real("ds_grid_get_sum", {Num(d), Num(0), Num(0), Num(4), Num(4)}), 1);
    // Column order wins for value searches.
    Quiet("ds_grid_set", {Num(d), Num(3), Num(0), Num(9)});
    Quiet("ds_grid_set", {Num(d), Num(1), Num(4), Num(9)});
    EXPECT_EQ(Real("ds_grid_value_x", {Num(d), Num(0), Num(0), Num(4), Num(4), Num(9)}), 1);
    EXPECT_EQ(Real("ds_grid_value_y", {Num(d), Num(0), Num(0), Num(4), Num(4), Num(9)}), 4);
    EXPECT_EQ(Real("ds_grid_value_x", {Num(d), Num(0), Num(0), Num(4), Num(4), Num(8)}), -1);
    EXPECT_EQ(Real("ds_grid_get_max", {Num(d), Num(0), Num(0), Num(4), Num(4)}), 9);

    // Sort by a column, descending for a false flag; the other cells travel with their rows.
    double s = Real("ds_grid_create", {Num(2), Num(3)});
    // Column 0 gets 0, 5, 2 and column 1 gets 100, 101, 102. Sorted descending by column 0 the
    // rows become (5,101), (2,102), (0,100).
    for (int y = 0; y < 3; ++y) {
        Quiet("ds_grid_set", {Num(s), Num(0), Num(y), Num(y == 1 ? 5 : y)});
        Quiet("ds_grid_set", {Num(s), Num(1), Num(y), Num(100 + y)});
    }
    Quiet("ds_grid_sort", {Num(s), Num(0), Num(0)});
    EXPECT_EQ(Real("ds_grid_get", {Num(s), Num(0), Num(0)}), 5);
    EXPECT_EQ(Real("ds_grid_get", {Num(s), Num(1), Num(0)}), 101);
    EXPECT_EQ(Real("ds_grid_get", {Num(s), Num(0), Num(2)}), 0);
    EXPECT_EQ(Real("ds_grid_get", {Num(s), Num(1), Num(2)}), 100);

    // Resize keeps the overlap; a size of 0 is a fatal report and changes nothing.
    double r = Real("ds_grid_create", {Num(3), Num(3)});
    Quiet("ds_grid_set", {Num(r), Num(1), Num(2), Num(4)});
    // From 3 x 3 to 2 x 4: the cell at (1,2) lies in both sizes and keeps its 4, and the new
    // bottom row is filled with 0.
    Quiet("ds_grid_resize", {Num(r), Num(2), Num(4)});
    EXPECT_EQ(Real("ds_grid_get", {Num(r), Num(1), Num(2)}), 4);
    EXPECT_EQ(Real("ds_grid_get", {Num(r), Num(1), Num(3)}), 0);
    // NaN is refused with the same message as a side of 0 or less.
    for (double side : {0.0, -3.0, double(NAN)}) {
        BuiltinCall zero = h.Call("ds_grid_resize", {Num(r), Num(2), Num(side)});
        EXPECT_EQ(zero.reports, std::vector<std::string>{"Error: Can not resize a grid with a dimension of <=0\n"})
            << side;
    }
    // These sides are positive, so a different message is due: 65536 x 65536 is 2^32 cells. After
    // all the refusals the grid must still be 2 x 4.
    for (double side : {65536.0, 3e9}) {
        BuiltinCall many = h.Call("ds_grid_resize", {Num(r), Num(side), Num(65536)});
        EXPECT_EQ(many.reports, std::vector<std::string>{"Error: Can not resize a grid to that many cells\n"}) << side;
    }
    EXPECT_EQ(Real("ds_grid_width", {Num(r)}), 2);
    EXPECT_EQ(Real("ds_grid_height", {Num(r)}), 4);
}

TEST_F(DataStructureTest, GridRegionsCopyOntoThemselvesWithoutSmearing)
{
    double g = Real("ds_grid_create", {Num(5), Num(3)});
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y)
            Quiet("ds_grid_set", {Num(g), Num(x), Num(y), Num(x * 10 + y)});
    // One column right, and one row down and one column left.
    Quiet("ds_grid_set_grid_region", {Num(g), Num(g), Num(0), Num(0), Num(3), Num(2), Num(1), Num(0)});
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(Real("ds_grid_get", {Num(g), Num(x), Num(1)}), (x - 1) * 10 + 1) << x;
    // Now the overlap runs downwards. Copying rows from the top in place would overwrite row 1
    // before it is read, and row 2 would end with values from row 0 instead of 1, 11, 21, 31.
    Quiet("ds_grid_set_grid_region", {Num(g), Num(g), Num(1), Num(0), Num(4), Num(1), Num(0), Num(1)});
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Real("ds_grid_get", {Num(g), Num(x), Num(2)}), x * 10 + 1) << x;
    // Into a wide target: only the source's cells, nothing below them.
    double wide = Real("ds_grid_create", {Num(200), Num(4)});
    double src = Real("ds_grid_create", {Num(2), Num(2)});
    Quiet("ds_grid_clear", {Num(src), Num(1)});
    // Four cells of 1 go to columns 100 and 101. The sum over the whole grid and the sum over just
    // those cells are both 4, which shows that nothing was written elsewhere.
    Quiet("ds_grid_set_grid_region", {Num(wide), Num(src), Num(0), Num(0), Num(1), Num(1), Num(100), Num(0)});
    EXPECT_EQ(Real("ds_grid_get_sum", {Num(wide), Num(0), Num(0), Num(199), Num(3)}), 4);
    EXPECT_EQ(Real("ds_grid_get_sum", {Num(wide), Num(100), Num(0), Num(101), Num(1)}), 4);
}

TEST_F(DataStructureTest, ReleaseModeAccessorsAct)
{
    double g = Real("ds_grid_create", {Num(2), Num(2)});
    // Switches the grid accessors for the whole program. In this mode a read outside the grid
    // still gives undefined but prints nothing. The other mode is bound again below, since the
    // grid test above expects the console text.
    DsGrid_BindAccessors(false);
    Quiet("ds_grid_set", {Num(g), Num(1), Num(1), Num(3)});
    EXPECT_EQ(Real("ds_grid_get", {Num(g), Num(1), Num(1)}), 3);
    BuiltinCall silent = h.Call("ds_grid_get", {Num(g), Num(5), Num(1)});
    EXPECT_TRUE(silent.console.empty());
    EXPECT_EQ(silent.Kind(), KIND_UNDEFINED);
    DsGrid_BindAccessors(true);
    EXPECT_FALSE(h.Call("ds_grid_get", {Num(g), Num(5), Num(1)}).console.empty());
}

TEST_F(DataStructureTest, EngineEntryPoints)
{
    // After the count, each entry is a key, a number and a string, and the number is used when the
    // string is null. The second "id" does not replace the first, so three entries give a map of
    // two pairs with id still 7.
    int32_t id = DsMap_CreateFromEntries(3, "id", 7.0, static_cast<const char*>(nullptr), "status", 0.0, "ok", "id",
                                         9.0, static_cast<const char*>(nullptr));
    CDS_Map* map = DsMap_Get(id);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);
    EXPECT_EQ(Real("ds_map_find_value", {Num(id), Str("id")}), 7);
    EXPECT_EQ(Text("ds_map_find_value", {Num(id), Str("status")}), "ok");
    int32_t empty = DsMap_CreateFromEntries(0);
    EXPECT_EQ(DsMap_Get(empty)->Size(), 0);
    DsMap_Destroy(empty);
    // The slot just freed is the lowest free one, so the same id comes back.
    EXPECT_EQ(DsMap_CreateFromEntries(0), empty);

    EXPECT_FALSE(DsMap_AddRealLocked(1000, "x", 1));
    EXPECT_FALSE(DsMap_AddRealLocked(id, "id", 8)); // a present key keeps its value
    EXPECT_EQ(Real("ds_map_find_value", {Num(id), Str("id")}), 7);
    EXPECT_FALSE(DsMap_AddRealLocked(555, "x", 1));
    EXPECT_TRUE(DsMap_AddStringLocked(id, "name", "tarvo"));

    EXPECT_EQ(DsQueue_Size(-1), 0);
    int32_t q = DsQueue_Create();
    // The queue keeps the address and not a copy of the text, as the pointer comparison below
    // shows. The array is static so that it outlives the queue's use of it.
    static const char kText[] = "kept";
    DsQueue_EnqueueValues(q, 2, 1.5, static_cast<const char*>(nullptr), 0.0, kText);
    // An invalid id is ignored here without harm to the other queue, whose size stays 2.
    DsQueue_EnqueueValues(-1, 1, 3.0, static_cast<const char*>(nullptr));
    EXPECT_EQ(DsQueue_Size(q), 2);
    RValue out;
    RValue_SetUndefined(&out);
    DsQueue_Dequeue(q, &out);
    EXPECT_EQ(out.val, 1.5);
    DsQueue_Dequeue(q, &out);
    EXPECT_EQ(out.kind, KIND_PTR);
    EXPECT_EQ(out.ptr, kText);

    int32_t list = DsList_Create();
    // Adds the map already marked, so clearing the list, without destroying it, is enough to
    // destroy the map.
    DsList_AddMap(list, id);
    DsList_Clear(list);
    EXPECT_EQ(DsMap_Get(id), nullptr); // owned through the mark

    // Freeing all structures must also put this global back to -1.
    g_BuiltinGlobals.asyncLoad = 3;
    Ds_FreeAll();
    EXPECT_EQ(g_BuiltinGlobals.asyncLoad, -1);
    EXPECT_EQ(Real("ds_map_create", {}), 0);
}

TEST_F(DataStructureTest, ResultMapsFromOtherThreadsTakeDistinctIds)
{
    std::vector<int32_t> ids(200);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&ids, t] {
            for (int i = 0; i < 50; ++i)
                ids[static_cast<size_t>(t * 50 + i)] =
                    DsMap_CreateFromEntries(1, "thread", static_cast<double>(t), static_cast<const char*>(nullptr));
        });
    for (std::thread& p : producers)
        p.join();
    // Two hundred ids with no duplicate, from 0 to 199, must be exactly the numbers in that range:
    // no id was given twice and none was skipped.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 199);
}

} // namespace

// Script objects held only by a data structure live through a collection;
// once the structure lets go of them the next collection frees them.
TEST_F(DataStructureTest, TheCollectorKeepsWhatDataStructuresHold)
{
    GC_SetObjectMode(true);
    ObjectTable_Init();
    OBObjectBase::ClearFreeList();
    // The roots are replaced by a set holding just the marker for data structures, so no other
    // root hook can keep an object alive and hide a missing mark.
    const GCRootHooks savedRoots = g_GCRoots;
    g_GCRoots = GCRootHooks{};
    g_GCRoots.markDataStructures = Ds_MarkAll;
    // An empty set of room lists stands in while the collector runs. It is local to this test, so
    // the saved pointer must be set again before the test returns.
    RoomInstances room;
    RoomInstances* savedRoom = Instance_RoomLists();
    Instance_SetRoomLists(&room);

    auto object = [] { return OfKind(KIND_OBJECT, int64_t(reinterpret_cast<intptr_t>(OBObjectBase::Alloc(0, KIND_UNSET, false)))); };
    const double stack = Real("ds_stack_create", {}), queue = Real("ds_queue_create", {}), list = Real("ds_list_create", {});
    const double map = Real("ds_map_create", {}), priority = Real("ds_priority_create", {});
    const double grid = Real("ds_grid_create", {Num(3), Num(2)});
    Quiet("ds_stack_push", {Num(stack), object()});
    Quiet("ds_queue_enqueue", {Num(queue), Num(1), object()});
    Real("ds_queue_dequeue", {Num(queue)}); // the queue's start moves past slot 0
    Quiet("ds_list_add", {Num(list), object()});
    Quiet("ds_map_add", {Num(map), Str("value"), object()});
    Quiet("ds_map_add", {Num(map), object(), Num(1)}); // a key
    Quiet("ds_priority_add", {Num(priority), object(), Num(5)});
    Quiet("ds_grid_set", {Num(grid), Num(2), Num(1), object()});
    OBObjectBase::Alloc(0, KIND_UNSET, false); // held by nothing
    // The structures hold seven objects: one each in the stack, queue, list, priority queue and
    // grid, and two in the map, as a value and as a key. The eighth is the one held by nothing,
    // and the first collection must free it.
    ASSERT_EQ(ObjectTable_Count(), 8);

    GC_Collect();
    EXPECT_EQ(ObjectTable_Count(), 7);
    // Letting go: destroyed, cleared, overwritten; each is freed by the next pass.
    Quiet("ds_list_destroy", {Num(list)});
    Quiet("ds_map_clear", {Num(map)});
    Quiet("ds_grid_set", {Num(grid), Num(2), Num(1), Num(0)});
    GC_Collect();
    // The list gave up one object, the map two and the grid one, which leaves those in the stack,
    // the queue and the priority queue.
    EXPECT_EQ(ObjectTable_Count(), 3);
    Ds_FreeAll();
    GC_Collect();
    EXPECT_EQ(ObjectTable_Count(), 0);

    Instance_SetRoomLists(savedRoom);
    g_GCRoots = savedRoots;
    GC_SetObjectMode(false);
}
