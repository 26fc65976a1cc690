#include "Files/Sound/Audio_Group.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"

namespace {

constexpr int kAsyncSaveLoad = 72; // the "Save-Load" asynchronous event

const char* const kStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

// Console text written on a loader thread, printed by the main thread.
class CollectedConsole final : public tagIConsole {
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        char line[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        m_mutex.Lock();
        m_text += line;
        m_mutex.Unlock();
    }
    void Flush()
    {
        m_mutex.Lock();
        std::string text;
        text.swap(m_text);
        m_mutex.Unlock();
        if (!text.empty()) dbg_csol->Output("%s", text.c_str());
    }

private:
    CMutex m_mutex;
    std::string m_text;
};

struct CAudioGroup {
    int state = AUDIO_GROUP_UNLOADED;
    int index = 0;
    int total = 0;
    int added = 0;
    int loaded = 0;    // written by the loader thread
    int progress = 0;  // guarded by mutex
    std::vector<uint8_t> fileData;
    std::string name;
    std::unique_ptr<CThread> loader;
    CMutex mutex{"AudioGroup"};
    std::vector<CAudioSound*> sounds;
    CollectedConsole console; // what the loader thread prints

    void SetState(int newState)
    {
        if (newState == state) return;
        state = newState;
        dbg_csol->Output("Audio group %d -> %s\n", index, kStateNames[state]);
    }
    void StepProgress()
    {
        ++loaded;
        mutex.Lock();
        progress = total > 0 ? loaded * 100 / total : 100;
        mutex.Unlock();
    }
    bool LoaderRunning() const { return loader && loader->running; }
};

std::vector<std::unique_ptr<CAudioGroup>> s_groups;

CAudioGroup* Group(int g)
{
    if (g < 0 || size_t(g) >= s_groups.size()) return nullptr;
    return s_groups[size_t(g)].get();
}

uint32_t AudioGroup_LoaderThread(CThread* thread)
{
    auto* group = static_cast<CAudioGroup*>(thread->data);
    for (CAudioSound* sound : group->sounds) {
        sound->Prepare(group->index, &group->console);
        group->StepProgress();
    }
    return 0;
}

// The sounds of the group lose the data that pointed into its file.
void ReleaseGroupData(CAudioGroup* group)
{
    for (CAudioSound* sound : group->sounds)
        sound->FreeBuffer();
    {
        const SoundDataLock lock;
        for (CAudioSound* sound : group->sounds) {
            sound->data = nullptr;
            sound->dataSize = 0;
        }
    }
    group->fileData.clear();
    group->fileData.shrink_to_fit();
}

// Whether an Ogg channel or a sync group's thread still reads a sound of the
// group: its file stays until none does.
bool DecodersHold(const CAudioGroup* group)
{
    for (const CAudioSound* sound : group->sounds)
        if (g_OggAudio.IsPlayingSound(sound))
            return true;
    return false;
}

} // namespace

void AudioGroup_Load(const GameChunk& chunk)
{
    silent_csol->Output("AudioGroup_Load()\n");
    GameDataList list = chunk.ChunkList("audio group list");
    std::vector<std::unique_ptr<CAudioGroup>> groups;
    for (uint32_t i = 0; i < list.count; ++i) {
        auto group = std::make_unique<CAudioGroup>();
        group->index = int(i);
        uint32_t at = chunk.Record(list, i, 4, "audio group record");
        const char* name = at != 0 ? chunk.String(chunk.U32(at, "audio group record"), "audio group name") : nullptr;
        group->name = name ? name : "";
        groups.push_back(std::move(group));
    }
    AudioGroup_Destroy();
    s_groups = std::move(groups);
}

int AudioGroup_Count() { return int(s_groups.size()); }

void AudioGroup_AssignSounds()
{
    for (auto& group : s_groups) {
        group->total = group->added = 0;
        group->sounds.clear();
    }
    int count = Audio_GetNameCount();
    for (int i = 0; i < count; ++i)
        if (CAudioSound* sound = Audio_GetSound(i))
            if (CAudioGroup* group = Group(sound->group)) ++group->total;
    for (int i = 0; i < count; ++i) {
        CAudioSound* sound = Audio_GetSound(i);
        CAudioGroup* group = sound ? Group(sound->group) : nullptr;
        if (group && group->added < group->total) {
            group->sounds.push_back(sound);
            ++group->added;
        }
    }
}

bool AudioGroup_StartLoad(int g)
{
    CAudioGroup* group = Group(g);
    if (g == 0 || !group || group->total <= 0 || group->state != AUDIO_GROUP_UNLOADED) return false;
    char name[128];
    std::snprintf(name, sizeof name, "audiogroup%d.dat", g);
    std::vector<uint8_t> file;
    if (!LoadSave_ReadBundleFile(name, &file)) {
        dbg_csol->Output("Failed to load %s\n", name);
        return false;
    }
    // The first chunk must be a non-empty AUDO chunk; its entries must lie in
    // the file (an entry outside it leaves its sound without data).
    GameChunk chunk;
    chunk.base = file.data();
    chunk.size = uint32_t(std::min<size_t>(file.size(), UINT32_MAX));
    bool good = file.size() >= 16 && std::memcmp(file.data() + 8, "AUDO", 4) == 0;
    if (good) {
        chunk.tag = GameChunk_Tag("AUDO");
        chunk.start = 16;
        uint32_t declared = chunk.U32(12);
        chunk.length = std::min<uint32_t>(declared, chunk.size - 16);
        good = declared != 0;
    }
    if (good) {
        try {
            group->fileData = std::move(file);
            chunk.base = group->fileData.data();
            Audio_WAVs(chunk, g);
        } catch (const GameDataError&) {
            good = false;
            ReleaseGroupData(group);
        }
    }
    if (!good) {
        dbg_csol->Output("Format error loading %s\n", name);
        return false;
    }
    group->SetState(AUDIO_GROUP_LOADING);
    group->loaded = 0;
    group->mutex.Lock();
    group->progress = 0;
    group->mutex.Unlock();
    if (!group->loader) group->loader = std::make_unique<CThread>();
    if (!group->loader->Start(AudioGroup_LoaderThread, group)) {
        // Prepared on this thread instead: the load still ends at the next tick.
        AudioGroup_LoaderThread(group->loader.get());
        group->loader->running = false;
    }
    return true;
}

bool AudioGroup_Unload(int g)
{
    CAudioGroup* group = Group(g);
    if (g == 0 || !group || group->state != AUDIO_GROUP_LOADED) return false;
    group->SetState(AUDIO_GROUP_UNLOADING);
    Audio_GroupStopAll(g);
    // Sync groups are no voices: their tracks of the group's sounds stop too.
    for (CAudioSound* sound : group->sounds)
        g_OggAudio.DropFromSyncGroups(sound);
    return true;
}

bool AudioGroup_IsLoaded(int g)
{
    if (g == 0) return true;
    CAudioGroup* group = Group(g);
    return group && group->state == AUDIO_GROUP_LOADED;
}

double AudioGroup_GetProgress(int g)
{
    if (g == 0) return 100;
    CAudioGroup* group = Group(g);
    if (!group) return 0;
    if (group->state == AUDIO_GROUP_LOADED) return 100;
    if (group->state != AUDIO_GROUP_LOADING || !group->loader) return 0;
    group->mutex.Lock();
    int progress = group->progress;
    group->mutex.Unlock();
    return progress;
}

std::string AudioGroup_GetName(int g)
{
    CAudioGroup* group = Group(g);
    return group ? group->name : "<undefined>";
}

void AudioGroup_Tick()
{
    for (size_t g = 1; g < s_groups.size(); ++g) {
        CAudioGroup* group = s_groups[g].get();
        if (group->state == AUDIO_GROUP_UNLOADING && Audio_IsGroupIdle(int(g)) && !DecodersHold(group)) {
            ReleaseGroupData(group);
            group->SetState(AUDIO_GROUP_UNLOADED);
        } else if (group->state == AUDIO_GROUP_LOADING && group->loader && !group->LoaderRunning()) {
            group->loader->Join();
            group->console.Flush();
            group->SetState(AUDIO_GROUP_LOADED);
            const char* none = nullptr;
            int32_t map = DsMap_CreateFromEntries(2, "type", 0.0, "audiogroup_load", "group_id", double(g), none);
            Async_PostMapEvent(map, kAsyncSaveLoad);
        }
    }
}

void AudioGroup_Destroy()
{
    for (auto& group : s_groups)
        if (group->loader) group->loader->Join();
    s_groups.clear();
}
