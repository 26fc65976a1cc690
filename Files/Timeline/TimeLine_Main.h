#pragma once
// Timelines: lists of moments, each a step number with an action (compiled
// event code from the container, or a script added at run time), and the
// timeline table read from the TMLN chunk.
#include <cstdint>

#include "Files/Platform/cARRAY.h"
#include "Files/Run/GameChunk.h"

class CEvent;

// A moment's action: a CEvent pointer (owned), or script n stored as 2n + 1.
using TimeLineAction = uintptr_t;
inline bool TimeLineAction_IsScript(TimeLineAction action) { return (action & 1) != 0; }
inline int TimeLineAction_Script(TimeLineAction action) { return static_cast<int>(action >> 1); }
inline CEvent* TimeLineAction_Event(TimeLineAction action) { return reinterpret_cast<CEvent*>(action); }

class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    int GetCount() const { return m_times.Length(); }
    TimeLineAction GetEvent(int i) const;
    int32_t GetTime(int i) const;
    int FindMoment(int32_t time) const;
    // First moment whose time >= position; the moment count when none.
    int FindAtOrAfter(double position) const;
    // Last moment whose time <= position; -1 when none.
    int FindAtOrBefore(double position) const;
    void AddMoment(int32_t time, int script);
    void SetMomentScript(int32_t time, int script);
    void DeleteMoment(int32_t time);
    void Clear();
    // Reads a timeline record at container offset record.
    void LoadFromChunk(const GameChunk& chunk, uint32_t record);
    bool Prepare(int timelineIndex);

private:
    void DestroyAction(int i);
    cARRAY_STRUCTURE<TimeLineAction> m_events;
    cARRAY_STRUCTURE<int32_t> m_times;
};

// Empties the table (destroying every timeline) before a container is read.
void TimeLine_Init();
// Destroys every timeline and frees the table at the game's end.
void TimeLine_FreeAll();
void TimeLine_Load(const GameChunk& chunk);
bool TimeLine_Prepare();
int TimeLine_GetCount();
bool TimeLine_Exists(int index);
CTimeLine* TimeLine_Get(int index);
// The name, "<undefined>" when TimeLine_Exists is false.
const char* TimeLine_GetName(int index);
int TimeLine_Find(const char* name);
int TimeLine_Add();
bool TimeLine_Delete(int index);
// Registers the timeline built-ins.
void TimeLine_RegisterFunctions();
