#include "Files/Sound/Audio_Main.h"

namespace {
GameDataList s_sounds;
GameDataList s_groups;
GameDataList s_entries;
} // namespace

GameDataList Audio_CheckEntries(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("audio list");
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = chunk.Record(list, i, 4, "audio entry");
        if (at != 0) chunk.Bytes(uint64_t(at) + 4, chunk.U32(at), "audio data");
    }
    return list;
}

void Audio_Load(const GameChunk& chunk) { s_sounds = chunk.NamedRecordList(36, "sound record"); }

void AudioGroup_Load(const GameChunk& chunk) { s_groups = chunk.NamedRecordList(4, "audio group record"); }

void Audio_WAVs(const GameChunk& chunk, int group)
{
    GameDataList list = Audio_CheckEntries(chunk);
    if (group == 0) s_entries = list;
}

const GameDataList& Audio_Records() { return s_sounds; }
const GameDataList& AudioGroup_Records() { return s_groups; }
const GameDataList& Audio_Entries() { return s_entries; }
