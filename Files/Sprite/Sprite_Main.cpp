#include "Files/Sprite/Sprite_Main.h"

namespace {
GameDataList s_records;
}

void Sprite_DeleteAll() { s_records = GameDataList(); }

void Sprite_Load(const GameChunk& chunk) { s_records = chunk.NamedRecordList(4, "sprite record"); }

const GameDataList& Sprite_Records() { return s_records; }
