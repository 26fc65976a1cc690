#include "Files/Sound/Sound_Main.h"

#include "Files/Sound/Audio_Main.h"

namespace {
GameDataList s_sounds;
GameDataList s_waves;
} // namespace

void Sound_Clear()
{
    s_sounds = GameDataList();
    s_waves = GameDataList();
}

void Sound_Init(const GameChunk& chunk) { s_sounds = chunk.NamedRecordList(36, "sound record"); }

void Wave_Init(const GameChunk& chunk) { s_waves = Audio_CheckEntries(chunk); }

const GameDataList& Sound_Records() { return s_sounds; }
const GameDataList& Sound_Waves() { return s_waves; }
