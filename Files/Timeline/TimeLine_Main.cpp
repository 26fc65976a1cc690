#include "Files/Timeline/TimeLine_Main.h"

namespace {
GameDataList s_records;
}

void TimeLine_Init() { s_records = GameDataList(); }

void TimeLine_Load(const GameChunk& chunk) { s_records = chunk.NamedRecordList(4, "timeline record"); }

const GameDataList& TimeLine_Records() { return s_records; }
