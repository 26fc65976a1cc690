#include "Files/Graphics_API/Shader_Main.h"

namespace {
GameDataList s_records;
}

void Shader_Load(const GameChunk& chunk) { s_records = chunk.NamedRecordList(4, "shader record"); }

const GameDataList& Shader_Records() { return s_records; }

int Shader_BaseTextureStage() { return 0; }
