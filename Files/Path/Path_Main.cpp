#include "Files/Path/Path_Main.h"

namespace {
GameDataList s_records;
}

void Path_FreeAll() { s_records = GameDataList(); }

void Path_Load(const GameChunk& chunk) { s_records = chunk.NamedRecordList(4, "path record"); }

const GameDataList& Path_Records() { return s_records; }
