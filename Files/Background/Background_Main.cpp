#include "Files/Background/Background_Main.h"

namespace {
GameDataList s_records;
}

void Background_DeleteAll() { s_records = GameDataList(); }

void Background_Load(const GameChunk& chunk) { s_records = chunk.NamedRecordList(4, "background record"); }

const GameDataList& Background_Records() { return s_records; }
