/*
 * Keeps the game's timelines in a table, reads them from the container and lets scripts edit them.
 * A timeline is a pair of parallel arrays, times and actions, and the position searches count on
 * ascending times. The table is also two parallel arrays, so a timeline and its name share an
 * index, and an entry can be null. TimeLine_Load fills the table, TimeLine_Prepare then compiles
 * the loaded events, and the script handlers at the end work through the same table functions and
 * CTimeLine methods.
 */
#include "Files/Timeline/TimeLine_Main.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Run/GameData.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Current.h"

#include <cstdio>
#include <cstring>

namespace {
cARRAY_CLASS<CTimeLine> g_timelines;
// Loaded names are stored as chunk.String returns them, while TimeLine_Add stores copies of its
// own; TimeLine_Delete frees a name only when the memory manager knows it as allocated.
cARRAY_MEMORY<const char> g_names;
} // namespace

CTimeLine::~CTimeLine() { Clear(); }

TimeLineAction CTimeLine::GetEvent(int i) const { return i < 0 || i >= GetCount() ? 0 : m_events[i]; }

int32_t CTimeLine::GetTime(int i) const { return i < 0 || i >= GetCount() ? 0 : m_times[i]; }

int CTimeLine::FindMoment(int32_t time) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_times[i] == time)
            return i;
    return -1;
}

int CTimeLine::FindAtOrAfter(double position) const
{
    int i = 0;
    while (i < GetCount() && m_times[i] < position)
        ++i;
    return i;
}

int CTimeLine::FindAtOrBefore(double position) const
{
    int i = GetCount() - 1;
    while (i >= 0 && m_times[i] > position)
        --i;
    return i;
}

// Only a CEvent is owned and deleted; a script action is just a number. The 0 left behind reads as
// a null event, so destroying the slot again does nothing.
void CTimeLine::DestroyAction(int i)
{
    if (!TimeLineAction_IsScript(m_events[i]))
        delete TimeLineAction_Event(m_events[i]);
    m_events[i] = 0;
}

// An existing moment is left as it is; SetMomentScript replaces its action. With times 10, 20, 30,
// adding 25 gives c = 1 and inserts at 2, while adding 5 gives -1 and inserts at 0. Script 3 is
// stored as 7.
void CTimeLine::AddMoment(int32_t time, int script)
{
    int c = GetCount() == 0 || time < m_times[0] ? -1 : FindAtOrBefore(time);
    if (c >= 0 && m_times[c] == time)
        return;
    m_times.Insert(c + 1, time);
    m_events.Insert(c + 1, static_cast<TimeLineAction>(script) * 2 + 1);
}

void CTimeLine::SetMomentScript(int32_t time, int script)
{
    int i = FindMoment(time);
    if (i < 0)
        return;
    DestroyAction(i);
    m_events[i] = static_cast<TimeLineAction>(script) * 2 + 1;
}

void CTimeLine::DeleteMoment(int32_t time)
{
    int count = GetCount();
    if (count == 0)
        return;
    // A time past the end is clamped to the last moment, whose time then differs, so nothing is
    // deleted.
    int d = FindAtOrAfter(time);
    if (d >= count)
        d = count - 1;
    if (m_times[d] != time)
        return;
    DestroyAction(d);
    // Closes the gap: with 5 moments and d = 1, three entries move down one place. The last slot
    // then holds a stale copy, which the shorter length cuts off.
    std::memmove(m_events.Data() + d, m_events.Data() + d + 1, sizeof(TimeLineAction) * static_cast<size_t>(count - 1 - d));
    std::memmove(m_times.Data() + d, m_times.Data() + d + 1, sizeof(int32_t) * static_cast<size_t>(count - 1 - d));
    m_events.SetLength(count - 1);
    m_times.SetLength(count - 1);
}

void CTimeLine::Clear()
{
    for (int i = 0; i < GetCount(); ++i)
        DestroyAction(i);
    m_events.SetLength(0);
    m_times.SetLength(0);
}

// A record holds the name offset at 0, the moment count at 4, then 8 bytes per moment: time and
// event offset. Moment 2 therefore has its time at record + 24 and its event at record + 28.
// Moments keep the record's order without sorting, so the record must list them by ascending time.
void CTimeLine::LoadFromChunk(const GameChunk& chunk, uint32_t record)
{
    Clear();
    uint32_t count = chunk.U32(record + 4, "timeline moment count");
    // Sum and product are taken in 64 bits, since a large 32-bit count times 8 would wrap.
    chunk.Bytes(uint64_t(record) + 8, uint64_t(count) * 8, "timeline moments");
    GameData_Charge(chunk, count, sizeof(int32_t) + sizeof(TimeLineAction) + sizeof(CEvent), "timeline moments");
    m_times.SetLength(static_cast<int>(count));
    m_events.SetLength(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i) {
        m_times[static_cast<int>(i)] = chunk.S32(record + 8 + 8 * uint64_t(i), "moment time");
        uint32_t eventRecord = chunk.U32(record + 12 + 8 * uint64_t(i), "moment event");
        CEvent* event = new CEvent();
        // A moment without an event record keeps an event without code: it runs nothing.
        if (eventRecord != 0)
            event->LoadFromChunk(chunk, eventRecord);
        // new returns an aligned address, so bit 0 is clear and the action does not read as a
        // script.
        m_events[static_cast<int>(i)] = reinterpret_cast<TimeLineAction>(event);
    }
}

bool CTimeLine::Prepare(int timelineIndex)
{
    for (int i = 0; i < GetCount(); ++i) {
        // Set before Compile, like the object and type in TimeLine_Prepare, so that the globals
        // name the moment being compiled. The first failure ends the whole run.
        g_CurrentEventNumber = m_times[i];
        if (!TimeLineAction_IsScript(m_events[i]) && !TimeLineAction_Event(m_events[i])->Compile())
            return false;
    }
    return true;
}

void TimeLine_FreeAll()
{
    g_timelines.SetLength(0);
    g_names.SetLength(0);
}

void TimeLine_Init() { TimeLine_FreeAll(); }

void TimeLine_Load(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("timeline list");
    TimeLine_FreeAll();
    g_timelines.SetLength(static_cast<int>(list.count));
    g_names.SetLength(static_cast<int>(list.count));
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t record = chunk.Record(list, i, 8, "timeline record");
        // A zero record leaves a null entry, so later timelines keep the indices the container
        // gave them.
        if (record == 0)
            continue;
        CTimeLine* timeline = new CTimeLine();
        g_timelines[static_cast<int>(i)] = timeline;
        g_names[static_cast<int>(i)] = chunk.String(chunk.U32(record, "timeline name"), "timeline name");
        timeline->LoadFromChunk(chunk, record);
    }
}

bool TimeLine_Prepare()
{
    for (int i = 0; i < g_timelines.Length(); ++i) {
        if (!g_timelines[i])
            continue;
        g_CurrentEventObject = i;
        g_CurrentEventType = EVENT_TIMELINE_MOMENT;
        if (!g_timelines[i]->Prepare(i))
            return false;
    }
    return true;
}

int TimeLine_GetCount() { return g_timelines.Length(); }

bool TimeLine_Exists(int index) { return index >= 0 && index < g_timelines.Length() && g_timelines[index]; }

CTimeLine* TimeLine_Get(int index) { return TimeLine_Exists(index) ? g_timelines[index] : nullptr; }

const char* TimeLine_GetName(int index)
{
    if (!TimeLine_Exists(index))
        return "<undefined>";
    return g_names[index] ? g_names[index] : "";
}

int TimeLine_Find(const char* name)
{
    for (int i = 0; i < g_timelines.Length(); ++i)
        if (g_timelines[i] && g_names[i] && name && std::strcmp(g_names[i], name) == 0)
            return i;
    return -1;
}

// Adds at the end even when TimeLine_Delete has left null entries there: after one deletion from a
// table of 3, the new timeline gets index 3.
int TimeLine_Add()
{
    int index = g_timelines.Length();
    char name[64];
    std::snprintf(name, sizeof name, "__newtimeline%d", index);
    g_names.Insert(index, String_Duplicate(name));
    g_timelines.Insert(index, new CTimeLine());
    return index;
}

// Later timelines move down by one, so indices held elsewhere change meaning. Deleting index 1 of
// 4 moves 2 to 1 and 3 to 2 and leaves slot 3 null; the count stays 4.
bool TimeLine_Delete(int index)
{
    if (!TimeLine_Exists(index))
        return false;
    int count = g_timelines.Length();
    delete g_timelines[index];
    if (MemoryManager::IsAllocated(g_names[index]))
        MemoryManager::Free(const_cast<char*>(g_names[index]));
    for (int i = index; i + 1 < count; ++i) {
        g_timelines[i] = g_timelines[i + 1];
        g_names[i] = g_names[i + 1];
    }
    g_timelines[count - 1] = nullptr;
    g_names[count - 1] = nullptr;
    return true;
}

namespace {

void F_TimelineName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetString(&result, TimeLine_GetName(OBGI32(args, 0)));
}

void F_TimelineExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, TimeLine_Exists(OBGI32(args, 0)) ? 1.0 : 0.0);
}

void F_TimelineAdd(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, TimeLine_Add()); }

void F_TimelineDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int index = OBGI32(args, 0);
    if (!TimeLine_Exists(index)) {
        RuntimeError_Report("Trying to delete non-existing timeline.", false);
        RValue_SetReal(&result, 0.0);
        return;
    }
    TimeLine_Delete(index);
    RValue_SetReal(&result, 1.0);
}

void F_TimelineMomentClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CTimeLine* timeline = TimeLine_Get(OBGI32(args, 0)))
        timeline->DeleteMoment(OBGI32(args, 1));
}

void F_TimelineClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CTimeLine* timeline = TimeLine_Get(OBGI32(args, 0)))
        timeline->Clear();
}

void F_TimelineMomentAdd(RValue&, CInstance*, CInstance*, int, RValue*)
{
    dbg_csol->Output("timeline_moment_add :: deprecated function\n");
}

void F_TimelineMomentAddScript(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CTimeLine* timeline = TimeLine_Get(OBGI32(args, 0));
    if (!timeline)
        return;
    int32_t time = OBGI32(args, 1);
    int script = OBGI32(args, 2);
    // AddMoment ignores a time that is already there, so an existing moment takes the other call.
    if (timeline->FindMoment(time) < 0)
        timeline->AddMoment(time, script);
    else
        timeline->SetMomentScript(time, script);
}

void F_TimelineSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CTimeLine* timeline = TimeLine_Get(OBGI32(args, 0));
    RValue_SetReal(&result, timeline ? timeline->GetCount() : -1);
}

void F_TimelineMaxMoment(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CTimeLine* timeline = TimeLine_Get(OBGI32(args, 0));
    // With ascending times the last is the highest. An empty timeline asks for index -1 and gets
    // 0, while a missing timeline gives -1.
    RValue_SetReal(&result, timeline ? timeline->GetTime(timeline->GetCount() - 1) : -1);
}

} // namespace

void TimeLine_RegisterFunctions()
{
    Function_Add("timeline_name", F_TimelineName, 1, 1);
    Function_Add("timeline_exists", F_TimelineExists, 1, 1);
    Function_Add("timeline_get_name", F_TimelineName, 1, 1);
    Function_Add("timeline_add", F_TimelineAdd, 0, 1);
    Function_Add("timeline_delete", F_TimelineDelete, 1, 1);
    Function_Add("timeline_moment_clear", F_TimelineMomentClear, 2, 1);
    Function_Add("timeline_clear", F_TimelineClear, 1, 1);
    Function_Add("timeline_moment_add", F_TimelineMomentAdd, 3, 1);
    Function_Add("timeline_moment_add_script", F_TimelineMomentAddScript, 3, 1);
    Function_Add("timeline_size", F_TimelineSize, 1, 1);
    Function_Add("timeline_max_moment", F_TimelineMaxMoment, 1, 1);
}
