// Atlas texts, the error hook and the y-down switch.
//
// An atlas text is a list of pages separated by blank lines. A page is its
// image name, page lines ("size: w, h"; "format", "filter" and "repeat" are
// read and not used) and its regions: a region is a line with its name and
// indented lines "rotate: true|false", "xy: x, y", "size: w, h",
// "orig: w, h", "offset: x, y" (the trimmed image's bottom-left in the
// original) and "index: i". A rotated region is packed turned 90 degrees
// clockwise.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Animation/Runtime/SkelRuntime.h"

namespace skel {

namespace {
// Both switches are shared by the whole process. Until a hook is set, reported errors are dropped.
ErrorHook g_errorHook = nullptr;
bool g_yDown = false;

// Place and size words of an atlas: 0 .. 2^24.
constexpr long kMaxAtlasNumber = 1L << 24;

// A view into the caller's text, not a copy, so it is good only while that text lives.
struct Line {
    const char* at;
    size_t length;
    bool indented;
};

bool IsBlank(const Line& l)
{
    // A carriage return counts as blank, so texts with Windows line ends still separate their
    // pages.
    for (size_t i = 0; i < l.length; ++i)
        if (l.at[i] != ' ' && l.at[i] != '\t' && l.at[i] != '\r') return false;
    return true;
}

std::string Trimmed(const char* at, size_t length)
{
    size_t b = 0, e = length;
    while (b < e && (at[b] == ' ' || at[b] == '\t')) ++b;
    while (e > b && (at[e - 1] == ' ' || at[e - 1] == '\t' || at[e - 1] == '\r')) --e;
    return std::string(at + b, e - b);
}

// "key: value" split; false when the line has no colon.
bool KeyValue(const Line& l, std::string* key, std::string* value)
{
    // Only the first colon splits, so a value may hold further colons. Without a colon the outputs
    // stay untouched.
    const void* colon = std::memchr(l.at, ':', l.length);
    if (colon == nullptr) return false;
    const size_t k = size_t(static_cast<const char*>(colon) - l.at);
    *key = Trimmed(l.at, k);
    *value = Trimmed(l.at + k + 1, l.length - k - 1);
    return true;
}

// count numbers separated by commas, each in [low, kMaxAtlasNumber].
bool Numbers(const std::string& value, int* out, int count, long low)
{
    const char* p = value.c_str();
    for (int i = 0; i < count; ++i) {
        while (*p == ' ') ++p;
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        // No digits leaves end at p. A number too big for long is clamped by strtol to its limit,
        // which the range check then refuses.
        if (end == p || n < low || n > kMaxAtlasNumber) return false;
        out[i] = int(n);
        p = end;
        while (*p == ' ') ++p;
        if (i + 1 < count) {
            if (*p != ',') return false;
            ++p;
        }
    }
    while (*p == ' ') ++p;
    // Anything left over fails the whole value: "10, 20, 30" is refused where two numbers are
    // wanted. out may be partly filled by then, so callers must not use it after false.
    return *p == '\0';
}
} // namespace

void SetErrorHook(ErrorHook hook) { g_errorHook = hook; }

void ReportError(const char* format, ...)
{
    if (g_errorHook == nullptr) return;
    // Longer messages are cut to fit. The text lives on this stack frame, so a hook that wants to
    // keep it must copy it.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_errorHook(text);
}

void SetYDown(bool on) { g_yDown = on; }
bool YDown() { return g_yDown; }

// The hooks are copied, so the caller's struct need not outlive this call; what user points to
// must last as long as the atlas, because the destructor passes it on.
Atlas::Atlas(const AtlasPageHooks* hooks)
{
    if (hooks != nullptr) m_hooks = *hooks;
}

Atlas::~Atlas()
{
    if (m_hooks.dispose == nullptr) return;
    for (AtlasPage& page : m_pages) m_hooks.dispose(page, m_hooks.user);
}

// Returns the index that AddRegion takes as its page. The create hook is not called here; the
// caller supplies the renderer object.
size_t Atlas::AddPage(const std::string& name, int width, int height, int rendererObject)
{
    AtlasPage page;
    page.name = name;
    page.width = width;
    page.height = height;
    page.rendererObject = rendererObject;
    m_pages.push_back(std::move(page));
    return m_pages.size() - 1;
}

// Registers a region whose texture coordinates the caller has already worked out. It counts as
// untrimmed, with the original size equal to the packed size. Each region is its own heap object,
// so the returned reference stays good as more are added.
const AtlasRegion& Atlas::AddRegion(const std::string& name, size_t page, int width, int height, float u, float v,
                                    float u2, float v2)
{
    auto region = std::make_unique<AtlasRegion>();
    region->name = name;
    region->page = page;
    region->width = region->originalWidth = width;
    region->height = region->originalHeight = height;
    region->u = u;
    region->v = v;
    region->u2 = u2;
    region->v2 = v2;
    m_regions.push_back(std::move(region));
    return *m_regions.back();
}

const AtlasRegion* Atlas::FindRegion(const std::string& name) const
{
    // A linear search in the order of adding; when names repeat, the first region wins.
    for (const auto& region : m_regions)
        if (region->name == name) return region.get();
    return nullptr;
}

// Works in two passes: the text is split and parsed into pages and regions, then each page gets
// its texture and its regions their coordinates. The first problem gives null and, when error is
// set, a message.
std::unique_ptr<Atlas> Atlas::FromText(const char* text, size_t length, const char* directory,
                                       const AtlasPageHooks* hooks, std::string* error)
{
    auto atlas = std::make_unique<Atlas>(hooks);
    std::vector<Line> lines;
    for (size_t at = 0; at < length;) {
        const void* nl = std::memchr(text + at, '\n', length - at);
        const size_t end = nl ? size_t(static_cast<const char*>(nl) - text) : length;
        // The test of end against at keeps an empty line from reading the character that follows
        // it.
        lines.push_back({text + at, end - at, end > at && (text[at] == ' ' || text[at] == '\t')});
        at = end + 1;
    }
    // Takes an index counted from 0 and reports it counted from 1. Its null result converts to the
    // return type, so a caller can fail in one statement.
    auto fail = [&](size_t line, const char* what) {
        if (error) *error = "atlas line " + std::to_string(line + 1) + ": " + what;
        return nullptr;
    };

    size_t i = 0;
    std::vector<size_t> pageRegionsFrom; // first region of each page
    while (i < lines.size()) {
        if (IsBlank(lines[i])) {
            ++i;
            continue;
        }
        // A page: its name, then its lines.
        if (lines[i].indented) return fail(i, "an indented line where a page name belongs");
        AtlasPage page;
        page.name = Trimmed(lines[i].at, lines[i].length);
        ++i;
        std::string key, value;
        // Page lines end at the first unindented line without a colon, which is the first region's
        // name. A colon in that name would therefore make it read as a page line.
        while (i < lines.size() && !IsBlank(lines[i]) && !lines[i].indented && KeyValue(lines[i], &key, &value)) {
            if (key == "size") {
                int size[2];
                if (!Numbers(value, size, 2, 0)) return fail(i, "a page size that is not two numbers");
                page.width = size[0];
                page.height = size[1];
            } else if (key != "format" && key != "filter" && key != "repeat" && key != "pma") {
                return fail(i, "an unknown page line");
            }
            ++i;
        }
        const size_t pageIndex = atlas->m_pages.size();
        atlas->m_pages.push_back(page);
        // Noted before the page's regions are read, so the entry is the index its first region
        // will get.
        pageRegionsFrom.push_back(atlas->m_regions.size());
        // Its regions.
        while (i < lines.size() && !IsBlank(lines[i])) {
            // Only reachable straight after the page lines, because the loop below takes all the
            // indented lines that follow a region name.
            if (lines[i].indented) return fail(i, "a region line without a region");
            auto region = std::make_unique<AtlasRegion>();
            region->name = Trimmed(lines[i].at, lines[i].length);
            region->page = pageIndex;
            bool sized = false, original = false;
            ++i;
            while (i < lines.size() && lines[i].indented && !IsBlank(lines[i])) {
                if (!KeyValue(lines[i], &key, &value)) return fail(i, "a region line without a colon");
                int n[2];
                if (key == "rotate") {
                    if (value != "true" && value != "false") return fail(i, "rotate is neither true nor false");
                    region->rotate = value == "true";
                } else if (key == "xy") {
                    if (!Numbers(value, n, 2, 0)) return fail(i, "a place that is not two numbers");
                    region->x = n[0];
                    region->y = n[1];
                } else if (key == "size") {
                    if (!Numbers(value, n, 2, 0)) return fail(i, "a size that is not two numbers");
                    region->width = n[0];
                    region->height = n[1];
                    sized = true;
                } else if (key == "orig") {
                    if (!Numbers(value, n, 2, 0)) return fail(i, "an original size that is not two numbers");
                    region->originalWidth = n[0];
                    region->originalHeight = n[1];
                    original = true;
                } else if (key == "offset") {
                    if (!Numbers(value, n, 2, 0)) return fail(i, "an offset that is not two numbers");
                    region->offsetX = n[0];
                    region->offsetY = n[1];
                } else if (key == "index") {
                    // Index alone may be -1; places and sizes start at 0.
                    if (!Numbers(value, n, 1, -1)) return fail(i, "an index that is not a number");
                    region->index = n[0];
                } else {
                    return fail(i, "an unknown region line");
                }
                ++i;
            }
            // i has already moved past the region, so i - 1 points the message at its last line.
            if (!sized) return fail(i - 1, "a region without a size");
            if (!original) {
                region->originalWidth = region->width;
                region->originalHeight = region->height;
            }
            atlas->m_regions.push_back(std::move(region));
        }
    }

    // Textures, then texture coordinates over the pages' final sizes.
    for (size_t p = 0; p < atlas->m_pages.size(); ++p) {
        AtlasPage& page = atlas->m_pages[p];
        if (atlas->m_hooks.create != nullptr) {
            // Joined without a separator, so directory must end with one if it needs it.
            const std::string path = std::string(directory ? directory : "") + page.name;
            atlas->m_hooks.create(page, path.c_str(), atlas->m_hooks.user);
        }
        // With first regions 0 and 3 and five regions in all, page 0 owns 0..2 and page 1 owns
        // 3..4.
        const size_t end = p + 1 < pageRegionsFrom.size() ? pageRegionsFrom[p + 1] : atlas->m_regions.size();
        for (size_t r = pageRegionsFrom[p]; r < end; ++r) {
            AtlasRegion& region = *atlas->m_regions[r];
            // Checked per region, before the divisions, so a page without regions may lack a size.
            if (page.width <= 0 || page.height <= 0) {
                if (error) *error = "atlas page " + page.name + " has no size";
                return nullptr;
            }
            const float w = float(page.width), h = float(page.height);
            region.u = float(region.x) / w;
            region.v = float(region.y) / h;
            // width and height describe the upright image, so a turned region swaps them on the
            // page: 64 by 32 at 0, 0 on a 128 by 128 page ends at u2 0.25 and v2 0.5.
            region.u2 = float(region.x + (region.rotate ? region.height : region.width)) / w;
            region.v2 = float(region.y + (region.rotate ? region.width : region.height)) / h;
        }
    }
    return atlas;
}

} // namespace skel
