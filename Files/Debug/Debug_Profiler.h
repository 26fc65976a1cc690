#pragma once
// The frame profiler: code opens and closes named marks around its work; the
// profiler builds a call tree of marks with call counts and microsecond totals,
// keeps per-frame totals and writes a text report to the "-profiledump" file.
// The time spent inside the profiler is kept out of every reported time.
//
// Every mark site tests g_ProfilerActive first, so a run without profiling pays
// one byte test per mark:
//     if (g_ProfilerActive) g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_UPDATE_ACTIVE_LISTS);
//     ...
//     if (g_ProfilerActive) g_Profiler.EndMark();
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// Kinds of marks (the top 4 bits of a key).
enum : uint32_t {
    PROFILE_KIND_BUILTIN = 0, // id: index in the built-in function table
    PROFILE_KIND_CODE = 1,    // id: code index of a code record
    PROFILE_KIND_ENGINE = 6,  // id: one of the engine marks below
};

// Engine marks (kind 6); the names are in Profiler_EngineMarkName.
enum : uint32_t {
    PROFILE_MARK_HANDLE_COLLISION = 0,
    PROFILE_MARK_COLLISION_INSTANCE = 1,
    PROFILE_MARK_COMPUTE_BOUNDING_BOX = 2,
    PROFILE_MARK_PRECISE_COLLISION = 3,
    PROFILE_MARK_HANDLE_STEP = 4,
    PROFILE_MARK_HANDLE_INSTANCE_MOVEMENT = 5,
    PROFILE_MARK_PHYSICS_WORLD_UPDATE = 6,
    PROFILE_MARK_UPDATE_ACTIVE_LISTS = 7,
    PROFILE_MARK_HANDLE_ALARM = 8,
    PROFILE_MARK_HANDLE_MOUSE = 9,
    PROFILE_MARK_HANDLE_OTHER = 10,
    PROFILE_MARK_PARTICLE_UPDATE_ALL = 11,
    PROFILE_MARK_DRAW_ROOM = 12,
    PROFILE_MARK_DRAW_THE_ROOM = 13,
    PROFILE_MARK_GRAPHICS_FLUSH = 14,
    PROFILE_MARK_SPRITE_DRAW = 15,
    PROFILE_MARK_SPRITE_DRAW_SIMPLE = 16,
    PROFILE_MARK_SOUND_TICK = 17,
    PROFILE_MARK_PROCESS_MESSAGES = 18,
    PROFILE_MARK_MAINLOOP_PROCESS = 19,
    PROFILE_MARK_ROOM_SPEED_SYNC = 20,
    PROFILE_MARK_DO_A_STEP = 21,
    PROFILE_MARK_ROUND_TRIP = 22,
    PROFILE_MARK_PROFILE_CODE = 23,
    PROFILE_MARK_TICK_DEBUGGER = 24,
    PROFILE_MARK_START_FRAME = 25,
    PROFILE_MARK_END_FRAME = 26,
    PROFILE_ENGINE_MARK_COUNT = 27,
};

// The engine mark's name, or null outside the table.
const char* Profiler_EngineMarkName(uint32_t id);

// One node of the mark tree; index 0 is the root (key 0).
struct ProfilerNode {
    uint32_t key;        // kind << 28 | id
    int64_t calls;
    int64_t totalTime;   // microseconds
    int32_t firstChild;  // -1: none
    int32_t nextSibling; // -1: none
    uint32_t frameTime;  // microseconds in the current frame
};

struct ProfilerStackEntry {
    uint64_t key;
    int32_t node;
    int64_t start; // on the overhead-free time line
};

class CProfiler {
public:
    CProfiler() = default;
    ~CProfiler();
    CProfiler(const CProfiler&) = delete;
    CProfiler& operator=(const CProfiler&) = delete;

    // dumpFile: null for none (the debugger may switch profiling on); a name
    // without a folder is placed in the save area. intervalSeconds: seconds
    // between dumps, 0 or less for a dump only at the end of the run.
    void Init(const char* dumpFile, int intervalSeconds);
    void BeginMark(uint32_t kind, uint32_t id);
    void EndMark();
    void StepBegin();
    void StepEnd();
    void FrameBegin();
    void FrameEnd();
    // Debugger commands; switching off or pausing clears the active switch at once.
    void SetEnabled(bool on);
    void SetPaused(bool on);
    // Zeroes all totals and the tree.
    void Reset();
    // The debugger's frame-update section (outside a frame, after a frame):
    // s32 frames, f32 frame, step and wall milliseconds, s32 node count, each
    // node but the root (u32 kind * 100000 + id, u32 calls, u32 time, s32 first
    // child, s32 next sibling), then u32 1 and the frame history (cleared) or
    // u32 0; then Reset. Otherwise s32 0.
    void WriteToBuffer(IBuffer* buffer);
    // Rewrites the dump file with the merged report.
    void DumpToFile();
    // The last dump: when initialised with a dump file.
    void Finish();
    void Free();

    // The overhead of the frame that ended last, published by FrameBegin for the
    // frame wait; the overhead of the current frame so far.
    int64_t LastFrameOverhead() const { return m_lastFrameOverhead; }
    int64_t Overhead() const { return m_overhead; }

    // Read-only views for the debugger link and tests.
    bool Initialised() const { return m_initialised; }
    bool Enabled() const { return m_enabled; }
    bool InFrame() const { return m_inFrame; }
    const std::string& DumpFileName() const { return m_dumpFile; }
    int64_t FrameCount() const { return m_frameCount; }
    int64_t TotalFrameTime() const { return m_totalFrameTime; }
    int64_t TotalStepTime() const { return m_totalStepTime; }
    int64_t TotalWallTime() const { return m_totalWallTime; }
    int64_t LastStepTime() const { return m_lastStepTime; }
    int32_t NodeCount() const { return m_nodeCount; }
    const ProfilerNode& Node(int32_t index) const { return m_nodes[index]; }
    int32_t CurrentNode() const { return m_currentNode; }
    int32_t StackDepth() const { return m_stackDepth; }
    bool KeepsHistory() const { return m_history != nullptr; }
    int64_t HistoryCount() const { return m_historyCount; }
    const uint32_t* History() const { return m_history; }

private:
    int32_t AddNode(uint32_t key);
    void FreeTables();
    std::string EntryName(uint32_t key);

    bool m_initialised = false;
    bool m_enabled = false;
    bool m_paused = false;
    bool m_inFrame = false;
    bool m_hasDumpFile = false;
    std::string m_dumpFile;
    int m_dumpInterval = 0;
    int64_t m_lastDump = 0;
    bool m_dumpedOnce = false;
    int64_t m_overhead = 0;
    int64_t m_lastFrameOverhead = 0;
    int64_t m_frameCount = 0;
    int64_t m_totalFrameTime = 0;
    int64_t m_totalStepTime = 0;
    int64_t m_totalWallTime = 0;
    int64_t m_frameStart = 0;
    bool m_hasFrameStart = false;
    int64_t m_stepStart = 0;
    int64_t m_lastStepTime = 0;
    int32_t m_currentNode = 0;

    ProfilerNode* m_nodes = nullptr;
    int32_t m_nodeCount = 0;
    int32_t m_nodeCapacity = 0;
    ProfilerStackEntry* m_stack = nullptr;
    int32_t m_stackDepth = 0;
    int32_t m_stackCapacity = 0;
    uint32_t* m_history = nullptr;
    int64_t m_historyCount = 0;
    int64_t m_historyCapacity = 0;
    // Code index -> code record name, built at the first dump.
    std::vector<const char*> m_codeNames;
    bool m_codeNamesBuilt = false;
};

// The one profiler of the run and the profiling-active switch.
extern CProfiler g_Profiler;
extern uint8_t g_ProfilerActive;

// An engine mark open for the life of a scope; both ends test the switch.
class ProfileEngineMark {
public:
    explicit ProfileEngineMark(uint32_t mark)
    {
        if (g_ProfilerActive)
            g_Profiler.BeginMark(PROFILE_KIND_ENGINE, mark);
    }
    ~ProfileEngineMark()
    {
        if (g_ProfilerActive)
            g_Profiler.EndMark();
    }
    ProfileEngineMark(const ProfileEngineMark&) = delete;
    ProfileEngineMark& operator=(const ProfileEngineMark&) = delete;
};
