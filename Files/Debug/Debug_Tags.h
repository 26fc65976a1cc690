#pragma once
// The debugger's per-frame tag list: short texts of what happened in a frame
// (script messages, game events, graphics events such as surface creation),
// collected for the remote debugger's frame update. At most 4,096 tags a
// frame; the frame update takes them all and empties the list.
//
// The debugger link's frame update (Debug_NetworkInterface.h) sends and
// empties them; without a debug server the end of every frame (Runner_Frame,
// through Debug_FrameUpdateTags) empties the list where the frame update would.
// Main thread only.
//
// The debugger's per-frame tag list (Debug_Tags.h: Debug_AddTag, collected in new-format games
// whose header leaves the debugger on; no debug server exists, so Runner_Frame empties the list at
// each frame's end where the debugger's frame update would).
#include <cstdint>
#include <string>

enum DebugTagKind : uint32_t {
    DEBUG_TAG_SCRIPT = 1,   // show_debug_message, debug_event, dialogs and errors
    DEBUG_TAG_GAME = 2,     // room switches, game load, restart
    DEBUG_TAG_GRAPHICS = 4, // surface creation and the like
};

constexpr int kDebugTagMax = 4096;     // tags per frame update
constexpr int kDebugTagTextMax = 511;  // characters kept of a tag's text

struct DebugTag {
    uint32_t kind;
    std::string text;
};

// True when the game's tags are collected: a new-format game whose header
// does not switch the debugger off.
bool Debug_TagsEnabled();
// Formats a tag (printf-style, at most 511 characters kept) and appends it.
// With 4,096 tags held the tag is dropped, and the first drop until the next
// frame update prints the limit message on the debug console.
void Debug_AddTag(uint32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
int Debug_TagCount();
// Tag i (0 to Debug_TagCount() - 1) of the frame.
const DebugTag& Debug_GetTag(int i);
// The frame update's part of the tags: frees them, resets the count and
// re-arms the limit message.
void Debug_FrameUpdateTags();
