#include "Files/Object/Object_Main.h"

#include "Files/Run/GameData.h"

namespace {
GameDataList s_records;

// Checks one object record and returns nothing; throws on a bad record.
void CheckObjectRecord(const GameChunk& chunk, uint32_t at)
{
    int version = g_GameHeader.formatVersion;
    chunk.NamedString(chunk.U32(at, "object record"), "object name");
    uint64_t events = uint64_t(at) + 32;
    if (version > 5) {
        uint32_t points = chunk.U32(uint64_t(at) + 64, "object physics");
        uint64_t pointsAt = uint64_t(at) + (version >= 9 ? 80 : 68);
        chunk.Bytes(pointsAt, uint64_t(points) * 8, "object physics points");
        events = pointsAt + uint64_t(points) * 8;
    }
    GameDataList kinds = chunk.List(events, "object event kinds");
    if (kinds.count > 15) GameData_Fail(chunk.Name(), "object at offset %u has %u event kinds", at, kinds.count);
    for (uint32_t k = 0; k < kinds.count; ++k) {
        uint32_t listAt = GameChunk::Entry(kinds, k);
        if (listAt == 0) GameData_Fail(chunk.Name(), "event list %u of the object at offset %u is missing", k, at);
        GameDataList list = chunk.List(listAt, "event list");
        for (uint32_t e = 0; e < list.count; ++e) {
            uint32_t eventAt = chunk.Record(list, e, 8, "event record");
            if (eventAt == 0) GameData_Fail(chunk.Name(), "event record %u of kind %u is missing", e, k);
            if (chunk.S32(eventAt) < 0) GameData_Fail(chunk.Name(), "event at offset %u has a negative subtype", eventAt);
            GameDataList actions = chunk.List(uint64_t(eventAt) + 4, "action list");
            if (actions.count == 0) continue;
            chunk.Record(actions, 0, 36, "action record");
        }
    }
}
} // namespace

void Object_InitTable() { s_records = GameDataList(); }

void Object_Load(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("object list");
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = chunk.Record(list, i, 32, "object record");
        if (at != 0) CheckObjectRecord(chunk, at);
    }
    s_records = list;
}

const GameDataList& Object_Records() { return s_records; }

int Object_Count() { return int(s_records.count); }
