#include "Files/Font/Font_Main.h"

namespace {
GameDataList s_records;
}

void Font_Init() { s_records = GameDataList(); }

void Font_Load(const GameChunk& chunk) { s_records = chunk.NamedRecordList(4, "font record"); }

const GameDataList& Font_Records() { return s_records; }
