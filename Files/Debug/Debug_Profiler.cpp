/*
 * Measures where a frame's time goes by building a call tree from nested begin and end marks, less
 * the profiler's own bookkeeping time. Init makes the tables, FrameBegin decides whether the frame
 * is recorded and returns to the root, marks add to the tree, and FrameEnd adds up the totals. The
 * results leave in one of two ways: a text dump, written at intervals and by Finish, or
 * WriteToBuffer, which sends the tree and the optional per-frame history and then starts afresh.
 * Nodes refer to one another by index, because the table can move when it grows.
 */
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Debug/Debug_Packet.h"

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Runner/Platform_Services.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/GameData.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

CProfiler g_Profiler;
// Raised by FrameBegin alone, so enabling or resuming takes effect at the next frame, while
// disabling, pausing, Init and Free clear it at once.
uint8_t g_ProfilerActive = 0;

namespace {

// The mark's id is the index into this table, so the order must match the id constants.
const char* const kEngineMarkNames[PROFILE_ENGINE_MARK_COUNT] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

constexpr int32_t kInitialNodes = 128;
constexpr int32_t kInitialStack = 10;
constexpr int32_t kStackGrowth = 10;
constexpr int64_t kInitialHistory = 32768;

int64_t Now() { return static_cast<int64_t>(Timing_GetMicroseconds()); }

// The kind takes the top 4 bits and the id the lower 28: kind 2 with id 5 gives 0x20000005.
uint32_t MakeKey(uint32_t kind, uint32_t id) { return kind << 28 | (id & 0x0FFFFFFFu); }

// One line of the dump: at most 1022 characters, then a line break.
__attribute__((format(printf, 2, 3))) void DumpLine(FILE* file, const char* format, ...)
{
    char line[1023];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, file);
    std::fputc('\n', file);
}

bool HasFolder(const std::string& name) { return name.find_first_of("/\\") != std::string::npos; }

} // namespace

const char* Profiler_EngineMarkName(uint32_t id)
{
    return id < PROFILE_ENGINE_MARK_COUNT ? kEngineMarkNames[id] : nullptr;
}

std::string CProfiler::EntryName(uint32_t key)
{
    uint32_t kind = key >> 28, id = key & 0x0FFFFFFFu;
    const char* name = nullptr;
    if (kind == PROFILE_KIND_ENGINE) {
        if (const char* mark = Profiler_EngineMarkName(id)) {
            char text[256];
            std::snprintf(text, sizeof text, "[%s]", mark);
            return text;
        }
    } else if (kind == PROFILE_KIND_CODE) {
        // DumpToFile fills this table before it asks for names; an index without a named code
        // entry is null or out of range and ends as "<?>".
        if (id < m_codeNames.size())
            name = m_codeNames[id];
    } else if (kind == PROFILE_KIND_BUILTIN) {
        if (const BuiltinFunction* function = Function_Get(static_cast<int>(id)))
            name = function->name;
    }
    return name ? name : "<?>";
}

CProfiler::~CProfiler() { FreeTables(); }

// Pointers and counts are cleared together, since Reset, FrameEnd and WriteToBuffer take a null
// pointer to mean that the table does not exist.
void CProfiler::FreeTables()
{
    MemoryManager::Free(m_nodes);
    MemoryManager::Free(m_stack);
    MemoryManager::Free(m_history);
    m_nodes = nullptr;
    m_stack = nullptr;
    m_history = nullptr;
    m_nodeCount = m_nodeCapacity = 0;
    m_stackDepth = m_stackCapacity = 0;
    m_historyCount = m_historyCapacity = 0;
    m_codeNames.clear();
    m_codeNamesBuilt = false;
}

void CProfiler::Init(const char* dumpFile, int intervalSeconds)
{
    FreeTables();
    m_hasDumpFile = dumpFile != nullptr;
    m_initialised = true;
    m_enabled = m_paused = m_inFrame = false;
    // The history is kept only for a run without a dump file and without the new format; otherwise
    // m_history stays null, FrameEnd records no history and WriteToBuffer sends a 0 in its place.
    if (!m_hasDumpFile && !g_GameHeader.newFormat) {
        m_historyCapacity = kInitialHistory;
        m_history = static_cast<uint32_t*>(
            MemoryManager::Alloc(sizeof(uint32_t) * m_historyCapacity, __FILE__, __LINE__, true));
    }
    m_overhead = m_lastFrameOverhead = 0;
    m_frameCount = m_totalFrameTime = m_totalStepTime = m_totalWallTime = 0;
    m_frameStart = m_stepStart = m_lastStepTime = 0;
    m_hasFrameStart = false;
    m_dumpInterval = intervalSeconds;
    m_lastDump = 0;
    m_dumpedOnce = false;
    m_stackCapacity = kInitialStack;
    m_stack = static_cast<ProfilerStackEntry*>(
        MemoryManager::Alloc(sizeof(ProfilerStackEntry) * m_stackCapacity, __FILE__, __LINE__, true));
    m_nodeCapacity = kInitialNodes;
    m_nodes = static_cast<ProfilerNode*>(
        MemoryManager::Alloc(sizeof(ProfilerNode) * m_nodeCapacity, __FILE__, __LINE__, true));
    m_nodeCount = 0;
    // The root has to be node 0: m_currentNode falls back to 0 whenever no mark is open, and the
    // dump and WriteToBuffer skip that index.
    AddNode(0);
    g_ProfilerActive = 0;
    m_currentNode = 0;
    m_dumpFile.clear();
    if (m_hasDumpFile) {
        // A dump file turns recording on from the start; without one, SetEnabled has to do it.
        m_enabled = true;
        m_dumpFile = dumpFile;
        // A name without a folder goes to the save area, checked to stay inside it.
        if (!HasFolder(m_dumpFile)) {
            const std::string name = m_dumpFile;
            m_dumpFile = LoadSave_MakeSavePath(name.c_str());
            // An empty path stays empty from here on, and FrameEnd and Finish test for it before
            // dumping.
            if (m_dumpFile.empty())
                dbg_csol->Output("Profile dump: %s cannot be placed in the save area; no dump is written\n", name.c_str());
        }
    }
}

// Appends an unlinked node and returns its index. The table may move here, so a pointer or
// reference to a node must not be held across the call; BeginMark links the new node by index
// afterwards.
int32_t CProfiler::AddNode(uint32_t key)
{
    // The table doubles when one slot is left.
    if (m_nodeCount >= m_nodeCapacity - 1) {
        m_nodeCapacity *= 2;
        MemoryManager::SetLength(&m_nodes, sizeof(ProfilerNode) * m_nodeCapacity, __FILE__, __LINE__);
    }
    int32_t index = m_nodeCount++;
    // -1 stands for no child and no sibling, as index 0 is the root.
    m_nodes[index] = ProfilerNode{key, 0, 0, -1, -1, 0};
    return index;
}

// Enters the current node's child with this key, creating it on first use. A function reached from
// two callers therefore has two nodes, which DumpToFile adds together again. Needs the tables made
// by Init, since the current node is read without a check.
void CProfiler::BeginMark(uint32_t kind, uint32_t id)
{
    int64_t t0 = Now();
    uint32_t key = MakeKey(kind, id);
    int32_t last = -1;
    int32_t node = m_nodes[m_currentNode].firstChild;
    while (node != -1 && m_nodes[node].key != key) {
        last = node;
        node = m_nodes[node].nextSibling;
    }
    if (node == -1) {
        node = AddNode(key);
        // The search left the last sibling in last, so a new node goes to the end of the chain and
        // siblings stay in the order they were first seen.
        if (last == -1)
            m_nodes[m_currentNode].firstChild = node;
        else
            m_nodes[last].nextSibling = node;
    }
    m_currentNode = node;
    if (m_stackDepth == m_stackCapacity) {
        m_stackCapacity += kStackGrowth;
        MemoryManager::SetLength(&m_stack, sizeof(ProfilerStackEntry) * m_stackCapacity, __FILE__, __LINE__);
    }
    ProfilerStackEntry& entry = m_stack[m_stackDepth++];
    entry = ProfilerStackEntry{key, node, 0};
    int64_t t1 = Now();
    // The time spent finding the node is added to m_overhead, and starts are kept on a clock with
    // the overhead taken off. With m_overhead 40, t0 1000 and t1 1003, the overhead becomes 43 and
    // start 960; an EndMark at 1103 with no marks between gets 1103 - 43 - 960 = 100.
    m_overhead += t1 - t0;
    entry.start = t1 - m_overhead;
}

void CProfiler::EndMark()
{
    // A close without an open mark (a mark opened before the frame began) is dropped.
    if (m_stackDepth == 0)
        return;
    const ProfilerStackEntry& entry = m_stack[--m_stackDepth];
    ProfilerNode& node = m_nodes[entry.node];
    node.calls += 1;
    // Overhead gathered by nested marks since the start is taken off too, but their measured time
    // stays in, so a node's time includes its children.
    int64_t elapsed = Now() - m_overhead - entry.start;
    node.totalTime += elapsed;
    node.frameTime += static_cast<uint32_t>(elapsed);
    // Back to the node of the enclosing mark, or to the root when the last one closes.
    m_currentNode = m_stackDepth > 0 ? m_stack[m_stackDepth - 1].node : 0;
}

// Has to follow FrameBegin, which sets m_overhead back to 0 and empties the stack; a step start
// taken before that would be on a different clock from StepEnd's.
void CProfiler::StepBegin()
{
    m_stepStart = Now() - m_overhead;
    m_lastStepTime = 0;
    BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_DO_A_STEP);
}

void CProfiler::StepEnd()
{
    // Closes the mark opened by StepBegin, provided the marks opened within the step have been
    // closed.
    EndMark();
    m_lastStepTime = Now() - m_overhead - m_stepStart;
    m_totalStepTime += m_lastStepTime;
}

void CProfiler::FrameBegin()
{
    // A profiler never initialised (the debugger may switch it on in a game
    // whose header switches the debugger off) has no tree to mark into.
    if (!m_enabled || m_paused || !m_initialised) {
        g_ProfilerActive = 0;
        // Forgetting the start keeps the time spent disabled or paused out of m_totalWallTime.
        m_hasFrameStart = false;
        return;
    }
    g_ProfilerActive = 1;
    m_inFrame = true;
    m_lastFrameOverhead = m_overhead;
    m_overhead = 0;
    // Marks left open by the previous frame are dropped, and the new frame's marks hang from the
    // root again.
    m_stackDepth = 0;
    m_currentNode = 0;
    int64_t now = Now();
    // Wall time runs from one recorded frame's beginning to the next, so it also covers what
    // happens between FrameEnd and FrameBegin.
    if (m_hasFrameStart)
        m_totalWallTime += now - m_frameStart;
    m_frameStart = now;
    m_hasFrameStart = true;
}

void CProfiler::FrameEnd()
{
    // Cleared before the test below, so that a frame paused or disabled midway does not keep
    // WriteToBuffer refusing; such a frame is not counted.
    m_inFrame = false;
    if (!g_ProfilerActive)
        return;
    m_frameCount += 1;
    int64_t frameTime = Now() - m_frameStart - m_overhead;
    m_totalFrameTime += frameTime;
    if (m_history) {
        // A record is three words for the frame and three for each node, root included: 5 nodes
        // need 18.
        int64_t needed = m_historyCount + 3 * static_cast<int64_t>(m_nodeCount) + 3;
        if (needed > m_historyCapacity) {
            while (needed > m_historyCapacity)
                m_historyCapacity *= 2;
            MemoryManager::SetLength(&m_history, sizeof(uint32_t) * m_historyCapacity, __FILE__, __LINE__);
        }
        m_history[m_historyCount++] = static_cast<uint32_t>(frameTime);
        m_history[m_historyCount++] = static_cast<uint32_t>(m_lastStepTime);
        m_history[m_historyCount++] = static_cast<uint32_t>(m_nodeCount);
        if (m_nodeCount > 1) {
            for (int32_t i = 0; i < m_nodeCount; ++i) {
                ProfilerNode& node = m_nodes[i];
                // The kind is moved into the decimal digits above the id: kind 2 with id 17 is
                // stored as 200017. WriteToBuffer sends keys in the same form.
                m_history[m_historyCount++] = (node.key >> 28) * 100000 + (node.key & 0x0FFFFFFFu);
                m_history[m_historyCount++] = node.frameTime;
                // Cleared as it is stored, so the next record holds that frame's time alone, while
                // totalTime keeps growing.
                node.frameTime = 0;
                // Sibling in the upper half, child in the lower, with -1 becoming 0xFFFF: sibling
                // 3 without a child gives 0x0003FFFF.
                m_history[m_historyCount++] =
                    static_cast<uint32_t>(node.nextSibling) << 16 | (static_cast<uint32_t>(node.firstChild) & 0xffff);
            }
        }
    }
    if (m_hasDumpFile && !m_dumpFile.empty() && m_dumpInterval > 0) {
        int64_t now = Now();
        // The first recorded frame only starts the clock. With an interval of 5, the first dump
        // comes at the first frame end at least 5,000,000 microseconds later; an interval of 0
        // leaves the dump to Finish.
        if (!m_dumpedOnce) {
            m_dumpedOnce = true;
            m_lastDump = now;
        } else if (now - m_lastDump >= static_cast<int64_t>(m_dumpInterval) * 1000000) {
            DumpToFile();
            m_lastDump = now;
        }
    }
}

void CProfiler::SetEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        g_ProfilerActive = 0;
}

void CProfiler::SetPaused(bool on)
{
    m_paused = on;
    if (on)
        g_ProfilerActive = 0;
}

// Empties the tree, totals and history but keeps their memory and the enabled and paused switches.
// The root is added again at once, because BeginMark expects node 0.
void CProfiler::Reset()
{
    m_frameCount = m_totalFrameTime = m_totalStepTime = m_totalWallTime = 0;
    m_lastStepTime = 0;
    m_historyCount = 0;
    m_stackDepth = 0;
    m_currentNode = 0;
    m_nodeCount = 0;
    if (m_nodes)
        AddNode(0);
}

// Writes the averages and one line per key, longest total time first. Nothing is reset, so a later
// dump covers the same frames again plus the new ones.
void CProfiler::DumpToFile()
{
    // The folder is made when missing; only a regular file is written (a FIFO
    // or a device in its place is refused without blocking).
    std::string error;
    FILE* file = LoadSave_OpenForWrite(m_dumpFile, &error);
    dbg_csol->Output("Dumping profile data to %s\n", m_dumpFile.c_str());
    if (!file) {
        dbg_csol->Output("...FAILED to open file\n");
        dbg_csol->Output("%s: %s\n", m_dumpFile.c_str(), error.c_str());
        return;
    }

    struct Merged {
        uint32_t key;
        int64_t calls;
        int64_t time;
    };
    // Built on the first dump and kept until FreeTables. It holds the code entries' own name
    // pointers, so those names have to live as long as the table.
    if (!m_codeNamesBuilt) {
        m_codeNamesBuilt = true;
        for (const CCode* code = Code_ListHead(); code; code = code->next) {
            if (code->index < 0 || !code->name)
                continue;
            if (static_cast<size_t>(code->index) >= m_codeNames.size())
                m_codeNames.resize(static_cast<size_t>(code->index) + 1, nullptr);
            m_codeNames[static_cast<size_t>(code->index)] = code->name;
        }
    }

    std::vector<Merged> merged;
    for (int32_t i = 1; i < m_nodeCount; ++i) {
        const ProfilerNode& node = m_nodes[i];
        // Nodes with the same key from different places in the tree become one line.
        auto it = std::find_if(merged.begin(), merged.end(), [&](const Merged& m) { return m.key == node.key; });
        if (it == merged.end())
            merged.push_back(Merged{node.key, node.calls, node.totalTime});
        else {
            it->calls += node.calls;
            it->time += node.totalTime;
        }
    }
    // Stable, so that entries with equal times stay in the order the tree first met them.
    std::stable_sort(merged.begin(), merged.end(), [](const Merged& a, const Merged& b) { return a.time > b.time; });

    // No frame or no call yet: the averages read 0 instead of dividing by zero.
    const double frames = static_cast<double>(std::max<int64_t>(m_frameCount, 1));
    // The OS type this runner reports to scripts is type 0.
    DumpLine(file, "%s (%s)\n", g_GameFile.c_str(), Platform_GetOSTypeName(0));
    DumpLine(file, "%-30s %d", "Frame Count:", static_cast<int>(m_frameCount));
    DumpLine(file, "%-30s %d", "Frame total ms:", static_cast<int>(m_totalFrameTime / 1000));
    DumpLine(file, "%-30s %.2f", "Average frame time(ms):", (static_cast<double>(m_totalFrameTime) / 1000.0) / frames);
    DumpLine(file, "%-30s %.2f", "Average step time(ms):", (static_cast<double>(m_totalStepTime) / 1000.0) / frames);
    DumpLine(file, "%s", "");
    DumpLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Merged& m : merged) {
        // Over 10 frames, 30 calls taking 12,000 microseconds read 1.200 ms a frame, 0.400 ms a
        // call and 3.000 calls a frame.
        double calls = static_cast<double>(std::max<int64_t>(m.calls, 1));
        DumpLine(file, "%-50s %-12.3f %-12.3f %.3f", EntryName(m.key).c_str(),
                 static_cast<double>(m.time) * 0.001 / frames, static_cast<double>(m.time) / calls * 0.001,
                 static_cast<double>(m.calls) / frames);
    }
    std::fclose(file);
}

// Writes the last dump whatever the interval. It has to come before Free, which clears
// m_initialised and the tree.
void CProfiler::Finish()
{
    if (m_initialised && m_hasDumpFile && !m_dumpFile.empty())
        DumpToFile();
}

void CProfiler::Free()
{
    FreeTables();
    m_initialised = false;
    m_enabled = false;
    g_ProfilerActive = 0;
}

// Sends what was gathered since the last reset. During a frame, or before one has been counted, a
// lone 0 goes out and the data is kept for a later call.
void CProfiler::WriteToBuffer(IBuffer* buffer)
{
    if (m_inFrame || m_frameCount < 1) {
        Debug_WriteS32(buffer, 0);
        return;
    }
    Debug_WriteS32(buffer, int32_t(m_frameCount));
    Debug_WriteF32(buffer, float(double(m_totalFrameTime) / 1000.0));
    Debug_WriteF32(buffer, float(double(m_totalStepTime) / 1000.0));
    Debug_WriteF32(buffer, float(double(m_totalWallTime) / 1000.0));
    // The count includes the root, but the root's fields are not sent: a count of 5 is followed by
    // 4 nodes, the first of them node 1. Child and sibling values are table indices, so a reader
    // has to number from 1.
    Debug_WriteS32(buffer, m_nodeCount);
    if (m_nodeCount > 1)
        for (int32_t i = 1; i < m_nodeCount; ++i) {
            const ProfilerNode& node = m_nodes[i];
            Debug_WriteU32(buffer, (node.key >> 28) * 100000 + (node.key & 0x0FFFFFFFu));
            Debug_WriteU32(buffer, uint32_t(node.calls));
            Debug_WriteU32(buffer, uint32_t(node.totalTime));
            Debug_WriteS32(buffer, node.firstChild);
            Debug_WriteS32(buffer, node.nextSibling);
        }
    if (m_history) {
        // A 1 announces the history words, which follow without a length; a frame's node count is
        // the third word of its record.
        Debug_WriteU32(buffer, 1);
        for (int64_t i = 0; i < m_historyCount; ++i)
            Debug_WriteU32(buffer, m_history[i]);
        m_historyCount = 0;
    } else {
        Debug_WriteU32(buffer, 0);
    }
    // The next payload starts from an empty tree, so node indices from this one do not carry over.
    Reset();
}
