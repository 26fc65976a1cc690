/*
 * Checks which resource built-ins are registered, in what order and with what argument counts,
 * under different header settings. One hand-written table describes the base case; the other cases
 * are derived from it by removing, inserting and recounting entries, so a change to the base table
 * reaches them too. A helper sets the global game header, runs the registration and reads the
 * entries back by index, and another compares the two lists position by position. The last test
 * looks for the same run of names inside the complete function table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/Runner.h"
#include "support/BuiltinHarness.h"

namespace {

struct Registered {
    std::string name;
    // The argument count given at registration; script_execute has -1 in place of a fixed number.
    int count;
};

// The whole "Resource.." group in registration order, as this game registers
// it (data-format version 800, new-format flag clear): sprites, backgrounds,
// legacy sounds, fonts, scripts, paths, timelines, object definitions, rooms
// and assets.
const Registered kResourceGroup[] = {
    {"sprite_name", 1},
    {"sprite_exists", 1},
    {"sprite_get_name", 1},
    {"sprite_get_number", 1},
    {"sprite_get_width", 1},
    {"sprite_get_height", 1},
    {"sprite_get_transparent", 1},
    {"sprite_get_smooth", 1},
    {"sprite_get_preload", 1},
    {"sprite_get_xoffset", 1},
    {"sprite_get_yoffset", 1},
    {"sprite_get_bbox_mode", 1},
    {"sprite_get_bbox_left", 1},
    {"sprite_get_bbox_right", 1},
    {"sprite_get_bbox_top", 1},
    {"sprite_get_bbox_bottom", 1},
    {"sprite_get_precise", 1},
    {"sprite_collision_mask", 9},
    {"sprite_set_cache_size", 2},
    {"sprite_set_cache_size_ext", 3},
    {"font_set_cache_size", 2},
    {"sprite_get_tpe", 2},
    {"sprite_set_offset", 3},
    {"sprite_set_bbox_mode", 2},
    {"sprite_set_bbox", 5},
    {"sprite_set_precise", 2},
    {"sprite_set_alpha_from_sprite", 2},
    {"sprite_add", 6},
    {"sprite_create_from_screen", 8},
    {"sprite_add_from_screen", 7},
    {"sprite_create_from_surface", 9},
    {"sprite_add_from_surface", 8},
    {"sprite_replace", 7},
    {"sprite_add_sprite", 1},
    {"sprite_replace_sprite", 2},
    {"sprite_save_strip", 2},
    {"sprite_delete", 1},
    {"sprite_duplicate", 1},
    {"sprite_assign", 2},
    {"sprite_merge", 2},
    {"sprite_save", 3},
    {"sprite_prefetch", 1},
    {"sprite_prefetch_multi", 1},
    {"sprite_flush", 1},
    {"sprite_flush_multi", 1},
    {"background_name", 1},
    {"background_exists", 1},
    {"background_get_name", 1},
    {"background_get_width", 1},
    {"background_get_height", 1},
    {"background_get_transparent", 1},
    {"background_get_smooth", 1},
    {"background_get_preload", 1},
    {"background_set_alpha_from_background", 2},
    {"background_create_color", 3},
    {"background_create_colour", 3},
    {"background_replace", 4},
    {"background_create_from_screen", 6},
    {"background_create_from_surface", 7},
    {"background_create_gradient", 5},
    {"background_add", 3},
    {"background_add_background", 1},
    {"background_replace_background", 2},
    {"background_delete", 1},
    {"background_duplicate", 1},
    {"background_assign", 2},
    {"background_save", 2},
    {"background_prefetch", 1},
    {"background_prefetch_multi", 1},
    {"background_flush", 1},
    {"background_flush_multi", 1},
    {"sound_name", 1},
    {"sound_exists", 1},
    {"sound_get_name", 1},
    {"sound_get_kind", 1},
    {"sound_get_preload", 1},
    {"sound_discard", 1},
    {"sound_restore", 1},
    {"sound_add", 3},
    {"sound_replace", 4},
    {"sound_delete", 1},
    {"audio_delete", 1},
    {"font_name", 1},
    {"font_exists", 1},
    {"font_get_name", 1},
    {"font_get_fontname", 1},
    {"font_get_size", 1},
    {"font_get_bold", 1},
    {"font_get_italic", 1},
    {"font_get_first", 1},
    {"font_get_last", 1},
    {"font_add_enable_aa", 1},
    {"font_add_get_enable_aa", 0},
    {"font_add", 6},
    {"font_add_sprite", 4},
    {"font_add_sprite_ext", 4},
    {"font_replace_sprite", 5},
    {"font_replace_sprite_ext", 5},
    {"font_delete", 1},
    {"font_set_dynamic_texture_size", 1},
    {"font_get_dynamic_texture_size", 0},
    {"script_name", 1},
    {"script_exists", 1},
    {"script_get_name", 1},
    {"script_get_text", 1},
    {"script_execute", -1},
    {"path_name", 1},
    {"path_exists", 1},
    {"path_get_name", 1},
    {"path_get_length", 1},
    {"path_get_time", 2},
    {"path_get_kind", 1},
    {"path_get_closed", 1},
    {"path_get_precision", 1},
    {"path_get_number", 1},
    {"path_get_point_x", 2},
    {"path_get_point_y", 2},
    {"path_get_point_speed", 2},
    {"path_get_x", 2},
    {"path_get_y", 2},
    {"path_get_speed", 2},
    {"path_set_kind", 2},
    {"path_set_closed", 2},
    {"path_set_precision", 2},
    {"path_add", 0},
    {"path_duplicate", 1},
    {"path_assign", 2},
    {"path_append", 2},
    {"path_delete", 1},
    {"path_add_point", 4},
    {"path_insert_point", 5},
    {"path_change_point", 5},
    {"path_delete_point", 2},
    {"path_clear_points", 1},
    {"path_reverse", 1},
    {"path_mirror", 1},
    {"path_flip", 1},
    {"path_rotate", 2},
    {"path_rescale", 3},
    {"path_shift", 3},
    {"timeline_name", 1},
    {"timeline_exists", 1},
    {"timeline_get_name", 1},
    {"timeline_add", 0},
    {"timeline_delete", 1},
    {"timeline_moment_clear", 2},
    {"timeline_clear", 1},
    {"timeline_moment_add", 3},
    {"timeline_moment_add_script", 3},
    {"timeline_size", 1},
    {"timeline_max_moment", 1},
    {"object_name", 1},
    {"object_exists", 1},
    {"object_get_name", 1},
    {"object_get_sprite", 1},
    {"object_get_solid", 1},
    {"object_get_visible", 1},
    {"object_get_depth", 1},
    {"object_set_depth", 2},
    {"object_get_persistent", 1},
    {"object_get_mask", 1},
    {"object_get_parent", 1},
    {"object_get_physics", 1},
    {"object_is_ancestor", 2},
    {"object_set_sprite", 2},
    {"object_set_solid", 2},
    {"object_set_visible", 2},
    {"object_set_persistent", 2},
    {"object_set_mask", 2},
    {"object_set_parent", 2},
    {"object_set_collisions", 2},
    {"object_add", 0},
    {"object_delete", 1},
    {"object_event_clear", 3},
    {"object_event_add", 4},
    {"room_name", 1},
    {"room_exists", 1},
    {"room_get_name", 1},
    {"room_set_width", 2},
    {"room_set_height", 2},
    {"room_set_caption", 2},
    {"room_set_persistent", 2},
    {"room_set_code", 2},
    {"room_set_background_color", 3},
    {"room_set_background_colour", 3},
    {"room_set_background", 12},
    {"room_set_view", 16},
    {"room_set_view_enabled", 2},
    {"room_add", 0},
    {"room_duplicate", 1},
    {"room_assign", 2},
    {"room_instance_add", 4},
    {"room_instance_clear", 1},
    {"room_tile_add", 9},
    {"room_tile_add_ext", 12},
    {"room_tile_clear", 1},
    {"asset_get_index", 1},
    {"asset_get_type", 1},
};

// Registers the group under the given header facts (restored afterwards) and
// reads back every entry; each must have a handler and the group's flag 1.
std::vector<Registered> RegisterWith(int runnerVersion, bool newFormat)
{
    // The header is global and shared with the other tests, so the whole of it is copied before
    // two of its fields are changed.
    const GameHeader saved = g_GameHeader;
    g_GameHeader.runnerVersion = runnerVersion;
    g_GameHeader.newFormat = newFormat;
    // Registration runs while the harness is being built, so the header must already hold the
    // wanted values here. It can be put back straight afterwards, because the loop below reads the
    // finished table and no longer depends on it.
    BuiltinHarness h{InitResourceFunctions};
    g_GameHeader = saved;
    std::vector<Registered> entries;
    const size_t count = h.Names().size();
    for (size_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        BuiltinHandler handler = nullptr;
        // -2 matches no count in the expected lists, where the lowest is -1, so an entry that was
        // never filled in shows up as a mismatch.
        int arguments = -2;
        uint8_t flag = 0;
        Function_GetEntry(int(i), &name, &handler, &arguments, &flag);
        EXPECT_NE(handler, nullptr) << name;
        EXPECT_EQ(flag, 1) << name;
        // A std::string must not be built from a null pointer, so a missing name becomes an empty
        // one, which equals no expected name and fails in ExpectTable.
        entries.push_back({name != nullptr ? name : "", arguments});
    }
    return entries;
}

// The expected table with the given names left out and others put in after a name.
struct Change {
    const char* after; // null: remove `name`
    // For a removal just the name is used, and the 0 written as its count in the tests means
    // nothing. For an insertion both the name and the count go into the list.
    Registered entry;
};

// Builds a changed copy of the base table, applying the changes in the order given. A later change
// may therefore name an entry that an earlier one put in, as sprite_replace_alpha does with
// sprite_add_alpha.
std::vector<Registered> Expected(std::initializer_list<Change> changes)
{
    std::vector<Registered> list(std::begin(kResourceGroup), std::end(kResourceGroup));
    for (const Change& c : changes) {
        if (c.after == nullptr) {
            // The name to remove has to be in the list at this point, since erase needs an
            // iterator to a real element.
            list.erase(std::find_if(list.begin(), list.end(),
                                    [&](const Registered& r) { return r.name == c.entry.name; }));
            continue;
        }
        auto at = std::find_if(list.begin(), list.end(), [&](const Registered& r) { return r.name == c.after; });
        // An unknown anchor is reported as a failure and its change skipped, because there is no
        // position to insert at and at + 1 would lie past the end.
        if (at == list.end()) {
            ADD_FAILURE() << "no " << c.after;
            continue;
        }
        // The entry lands directly behind its anchor, so two insertions after the same name would
        // come out in reverse order; the tests chain the anchors instead. Inserting can move the
        // vector's storage, which is why each change searches afresh.
        list.insert(at + 1, c.entry);
    }
    return list;
}

// Changes the count of an entry already in the list.
void Recount(std::vector<Registered>& list, const char* name, int count)
{
    // Only the count changes, never the position. A name that is not in the list leaves it as it
    // was and reports nothing.
    for (Registered& r : list)
        if (r.name == name)
            r.count = count;
}

// Compares position by position, so one entry too few or too many also shifts those behind it. For
// that reason the sizes are checked first, which also keeps got[i] in range. The ASSERT returns
// from this helper, not from the test that called it.
void ExpectTable(const std::vector<Registered>& got, const std::vector<Registered>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Adds the expected name to each failure message, which tells where in the table a shift
        // begins.
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got[i].name, want[i].name) << "position " << i;
        EXPECT_EQ(got[i].count, want[i].count) << "position " << i;
    }
}

} // namespace

// The base case: version 800 without the new-format flag must give the table exactly as written,
// with no changes applied.
TEST(ResourceRegistration, EveryNameInItsPlaceWithItsCount)
{
    ExpectTable(RegisterWith(800, false), std::vector<Registered>(std::begin(kResourceGroup), std::end(kResourceGroup)));
}

// Version 700 drops five names and gains four, so its list is one entry shorter than the base
// table, and thirteen of the names that stay have another count.
TEST(ResourceRegistration, TheOlderListChangesCountsAndTheAlphaForms)
{
    const std::vector<Registered> got = RegisterWith(700, false);
    // The alpha forms end up where the removed names stood: sprite_replace is followed by
    // sprite_add_alpha, sprite_replace_alpha and then sprite_delete. The background names follow
    // the same pattern after background_add.
    std::vector<Registered> want = Expected({
        {nullptr, {"sprite_add_sprite", 0}},
        {nullptr, {"sprite_replace_sprite", 0}},
        {nullptr, {"sprite_save_strip", 0}},
        {"sprite_replace", {"sprite_add_alpha", 6}},
        {"sprite_add_alpha", {"sprite_replace_alpha", 7}},
        {nullptr, {"background_add_background", 0}},
        {nullptr, {"background_replace_background", 0}},
        {"background_add", {"background_add_alpha", 2}},
        {"background_add_alpha", {"background_replace_alpha", 3}},
    });
    // These entries keep their place and differ in count alone. Most take more arguments than in
    // the base table, such as sprite_add with 8 for 6, but the two sprite_add_from_ forms take two
    // fewer: 5 for 7 and 6 for 8.
    const struct {
        const char* name;
        int count;
    } counts[] = {{"sprite_add", 8},
                  {"sprite_create_from_screen", 10},
                  {"sprite_add_from_screen", 5},
                  {"sprite_create_from_surface", 11},
                  {"sprite_add_from_surface", 6},
                  {"sprite_replace", 9},
                  {"background_create_color", 4},
                  {"background_create_colour", 4},
                  {"background_replace", 5},
                  {"background_create_from_screen", 7},
                  {"background_create_from_surface", 8},
                  {"background_create_gradient", 6},
                  {"background_add", 4}};
    // Runs on the finished list, since Expected can add and remove entries but not alter the count
    // of one that stays.
    for (const auto& c : counts)
        Recount(want, c.name, c.count);
    ExpectTable(got, want);
}

// With the flag set, three names go and seven come in, so the list grows by four; the version
// stays at 800 to keep the flag the one difference from the base case.
TEST(ResourceRegistration, TheNewFormatFlagSwapsItsNames)
{
    const std::vector<Registered> got = RegisterWith(800, true);
    // The viewport pair takes the place of room_set_view, between room_set_background and
    // room_set_view_enabled. The speed names close the sprite part and the camera names close the
    // room part, just before asset_get_index.
    const std::vector<Registered> want = Expected({
        {"sprite_flush_multi", {"sprite_set_speed", 3}},
        {"sprite_set_speed", {"sprite_get_speed_type", 1}},
        {"sprite_get_speed_type", {"sprite_get_speed", 1}},
        {nullptr, {"object_get_depth", 0}},
        {nullptr, {"object_set_depth", 0}},
        {nullptr, {"room_set_view", 0}},
        {"room_set_background", {"room_set_viewport", 7}},
        {"room_set_viewport", {"room_get_viewport", 2}},
        {"room_tile_clear", {"room_get_camera", 2}},
        {"room_get_camera", {"room_set_camera", 3}},
    });
    ExpectTable(got, want);
}

// Uses the header as it stands, so it relies on RegisterWith having restored it: values left over
// from the 700 case would register other names. Only names and their order are compared here, not
// counts.
TEST(ResourceRegistration, TheGroupFollowsTheInteractionGroupInTheWholeTable)
{
    // Compiled code binds built-ins by index: the group's names keep their
    // order inside the whole table.
    BuiltinHarness whole{InitVLSFunctions};
    const int first = whole.IndexOf("sprite_name");
    // Stops on a negative index, which would turn into a huge number in the size_t conversions
    // below.
    ASSERT_GE(first, 0);
    const std::vector<std::string> names = whole.Names();
    // Makes sure the whole run fits behind the first name, so that the loop cannot read past the
    // end of the list.
    ASSERT_GE(names.size(), size_t(first) + std::size(kResourceGroup));
    // Position i of the group must sit at first + i, so sprite_exists has to come right after
    // sprite_name; a foreign name in between would fail from there on.
    for (size_t i = 0; i < std::size(kResourceGroup); ++i)
        EXPECT_EQ(names[size_t(first) + i], kResourceGroup[i].name) << "index " << first + int(i);
}
