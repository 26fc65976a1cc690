/*
 * Formats each tag into a fixed stack buffer and appends it to one file-wide list, which callers
 * read by index until the frame update empties it. The list has no lock, so all calls must stay on
 * one thread.
 */
#include "Files/Debug/Debug_Tags.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Run/GameData.h"

namespace {

struct TagList {
    std::vector<DebugTag> tags;
    size_t capacity = 64; // doubled whenever count + 1 reaches it
    bool limitReported = false;
};
TagList g_tags;

} // namespace

bool Debug_TagsEnabled() { return g_GameHeader.newFormat && !g_GameHeader.debuggerDisabled; }

void Debug_AddTag(uint32_t kind, const char* format, ...)
{
    TagList& list = g_tags;
    if (list.tags.size() >= static_cast<size_t>(kDebugTagMax)) {
        if (!list.limitReported) {
            list.limitReported = true;
            dbg_csol->Output("Tag name array exceeds max length of %i per frame (reduce calls to debug_event)\n",
                             kDebugTagMax);
        }
        return;
    }
    // Growth comes one tag early: with 63 tags held, 63 + 1 reaches 64, so 128 are reserved before
    // the push.
    if (list.tags.size() + 1 >= list.capacity)
        list.capacity *= 2;
    if (list.tags.capacity() < list.capacity)
        list.tags.reserve(list.capacity);
    char text[kDebugTagTextMax + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    list.tags.push_back(DebugTag{kind, text});
}

int Debug_TagCount() { return static_cast<int>(g_tags.tags.size()); }

const DebugTag& Debug_GetTag(int i) { return g_tags.tags[static_cast<size_t>(i)]; }

void Debug_FrameUpdateTags()
{
    TagList& list = g_tags;
    // Clearing ends the life of references handed out by Debug_GetTag, but the vector keeps its
    // reserved storage.
    list.tags.clear();
    list.limitReported = false;
}
