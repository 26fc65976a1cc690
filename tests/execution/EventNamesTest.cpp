/*
 * Compares the texts returned by Event_GetName and Key_GetName with fixed strings. Event kinds and
 * subtypes run through one table, while single key codes and the collision text have their own
 * tests. The collision text depends on a lookup function that stays set between calls, so the test
 * that sets it also clears it.
 */
#include "Files/Event/Event_Names.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(EventNames, ReportTexts)
{
    // Several texts count from a base within the subtype: for kind 7, subtype 25 gives User
    // Defined 15, 47 gives Outside View 7 and 50 starts again at Boundary View 0.
    struct Case {
        int kind, subtype;
        const char* text;
    } cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 3, "Alarm Event for alarm 3"},
        {3, 0, " Step Event0"},
        {3, 2, " Step Event2"},
        {5, 65, "Keyboard Event for A-key Key"},
        {5, 48, "Keyboard Event for 0-key Key"},
        {9, 112, "Key Press Event for F1 Key"},
        {10, 27, "Key Release Event for <Escape> Key"},
        {5, 97, "Keyboard Event for Keypad-1 Key"},
        {6, 23, "Mouse Event for Joystick 1 Button 3"},
        {6, 43, "Mouse Event for Joystick 2 Button 8"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {6, 20, "Mouse Event for <unknown>"},
        {7, 7, "Other Event: Animation End"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 50, "Other Event: Boundary View 0"},
        {7, 63, "Async Event: Dialog"},
        {7, 75, "Async Event: System Event"},
        {7, 64, "Async Event: <unknown>"},
        {8, 64, "Draw Event"},
        {14, 0, "PreCreate Event"},
        {11, 0, "<Unknown Event>"},
        {12, 0, "<Unknown Event>"},
        {13, 0, "<Unknown Event>"},
        {15, 0, "<Unknown Event>"},
        {-2, 0, "<Unknown Event>"},
    };
    // The kind and subtype are added to the failure text because all cases share one assertion.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Event_GetName(c.kind, c.subtype)), c.text) << c.kind << "," << c.subtype;
}

TEST(EventNames, Keys)
{
    EXPECT_STREQ(Key_GetName(200), "<unknown>");
    EXPECT_STREQ(Key_GetName(0), "<no key>");
    EXPECT_STREQ(Key_GetName(1), "<any key>");
    EXPECT_STREQ(Key_GetName(111), "Keypad /");
    EXPECT_STREQ(Key_GetName(123), "F12");
    EXPECT_STREQ(Key_GetName(105), "Keypad-9");
}

TEST(EventNames, CollisionNamesTheOtherObject)
{
    // The lookup knows only object 4; its null for 9 must come out as <undefined>.
    Event_SetObjectNameLookup([](int index) -> const char* { return index == 4 ? "obj_tree" : nullptr; });
    EXPECT_STREQ(Event_GetName(4, 4), "Collision Event with obj_tree");
    EXPECT_STREQ(Event_GetName(4, 9), "Collision Event with <undefined>");
    Event_SetObjectNameLookup(nullptr);
}

} // namespace
