#include "Files/Room/Room_Main.h"

#include <cstring>

namespace {
GameDataList s_records;
std::vector<int32_t> s_order;

constexpr uint32_t kRoomRecordSize = 88;

// A sub-list of a room record: offset 0 is an empty list; entries must hold
// recordSize bytes.
void CheckSubList(const GameChunk& chunk, uint32_t listAt, uint32_t recordSize, const char* what)
{
    if (listAt == 0) return;
    GameDataList list = chunk.List(listAt, what);
    for (uint32_t i = 0; i < list.count; ++i) chunk.Record(list, i, recordSize, what);
}

void CheckRoomRecord(const GameChunk& chunk, uint32_t at)
{
    chunk.NamedString(chunk.U32(at), "room name");
    chunk.String(chunk.U32(at + 4), "room caption");
    CheckSubList(chunk, chunk.U32(at + 40), 40, "room background");
    CheckSubList(chunk, chunk.U32(at + 44), 56, "room view");
    CheckSubList(chunk, chunk.U32(at + 48), 40, "room instance");
    CheckSubList(chunk, chunk.U32(at + 52), 48, "room tile");
    if (int16_t(chunk.U16(at + 38)) >= 2) CheckSubList(chunk, chunk.U32(uint64_t(at) + 88, "room layer list"), 4, "room layer");
}
} // namespace

void Room_TableReset()
{
    s_records = GameDataList();
    s_order.clear();
}

void Room_Load(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("room list");
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = chunk.Record(list, i, kRoomRecordSize, "room record");
        if (at != 0) CheckRoomRecord(chunk, at);
    }
    s_records = list;
}

const GameDataList& Room_Records() { return s_records; }

void Room_SetOrder(const uint8_t* list, uint32_t count)
{
    s_order.resize(count);
    if (count != 0) std::memcpy(s_order.data(), list, size_t(count) * 4);
}

const std::vector<int32_t>& Room_Order() { return s_order; }
