/*
 * Keeps the game's table of sounds and turns its entries into playable slot handles. Sound_Init
 * builds the table from the game data, Wave_Init then gives the entries their audio bytes, and
 * Sound_Prepare loads those marked for preloading; they must run in that order. Other entries are
 * loaded when GetSoundId is first asked for their handle. s_sounds and s_names run in parallel by
 * sound index, and an empty place in s_sounds means that there is no such sound.
 */
#include "Files/Sound/Sound_Main.h"

#include <cstring>
#include <memory>
#include <optional>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Support/Support_Stream.h"

namespace {

// The number of indices, counting empty ones. It can exceed s_sounds.size(), because Sound_FreeAll
// empties the sounds and leaves the count, so loops and lookups test both.
int32_t s_count = 0;
std::vector<std::unique_ptr<CSound>> s_sounds;
std::vector<std::optional<std::string>> s_names;

// The last part of a path, and that part's extension from its last dot.
std::string FileNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ExtensionOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    // The folder is cut off first so that a dot in its name is not taken for an extension:
    // "a.b/tune" gives "" and "a.b/tune.ogg" gives ".ogg".
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string TextAt(const GameChunk& chunk, uint32_t at)
{
    const char* text = chunk.String(at, "sound record text");
    // A std::string must not be built from a null pointer.
    return text ? text : "";
}

} // namespace

void CSound::Clear()
{
    // The wave fields are not reset here; InitFromChunk sets the index and Wave_Init the data.
    extension.clear();
    fileName.clear();
    fileData.clear();
    fileData.shrink_to_fit();
    hasFileData = false;
    Discard();
    kind = -1;
    preload = true;
    effects = 0;
    volume = 1.0;
    pan = 0.0;
}

bool CSound::InitFromChunk(const GameChunk& chunk, uint32_t record)
{
    Clear();
    // The fields read here fill bytes 4 to 35 of the record. The first four bytes lead to the
    // name, which Sound_Init reads itself.
    kind = chunk.S32(record + 4, "sound record");
    extension = TextAt(chunk, chunk.U32(record + 8, "sound record"));
    fileName = TextAt(chunk, chunk.U32(record + 12, "sound record"));
    effects = chunk.S32(record + 16, "sound record");
    volume = double(chunk.F32(record + 20, "sound record"));
    pan = double(chunk.F32(record + 24, "sound record"));
    preload = chunk.U32(record + 28, "sound record") != 0;
    waveIndex = chunk.S32(record + 32, "sound record");
    return true;
}

bool CSound::LoadFromFile(const char* path, int32_t newKind, bool newPreload)
{
    // Cleared before the path is tested, so a failed load leaves an empty sound of kind -1, which
    // Restore does not load.
    Clear();
    if (!path || LoadSave_ExistingPath(path).empty()) return false;
    extension = ExtensionOf(path);
    fileName = FileNameOf(path);
    // The stream form of the one whole-file reader (save area, then the game's folder).
    CSupportStream file;
    file.LoadFromFile(path, 0);
    const uint8_t* bytes = file.GetBuffer();
    // The bytes are copied so that they outlast the stream, which is destroyed on return.
    fileData.assign(bytes, bytes + (bytes != nullptr ? file.GetSize64() : 0));
    hasFileData = bytes != nullptr;
    kind = newKind;
    preload = newPreload;
    if (preload) Restore();
    return true;
}

int32_t CSound::Restore()
{
    if (SoundHardware* hardware = SoundSystem_Hardware()) hardware->SetLoadingName(fileName);
    // A normal sound with this extension goes on below and is loaded from its data instead.
    if (kind != SOUND_KIND_NORMAL && extension.compare(0, 4, ".mp3") == 0) {
        // Played by the music player from its file name.
        handle = SoundSlot_Alloc(kind);
        return handle;
    }
    // Data from the game container is preferred to bytes read from a file. With neither, or with a
    // negative kind, the handle stays as it was.
    if (kind >= 0 && kind != SOUND_KIND_MUSIC_NO_DATA) {
        if (waveData)
            handle = SoundSlot_Load(waveData, waveSize, kind, false);
        else if (hasFileData)
            handle = SoundSlot_Load(fileData.data(), fileData.size(), kind, true);
        else
            return handle;
    } else if (kind == SOUND_KIND_MUSIC_NO_DATA) {
        handle = SoundSlot_Alloc(kind);
    }
    if (handle >= 0) {
        // Effects and pan are kept but not applied.
        SoundSlot_SetVolume(handle, float(volume), 0);
    }
    return handle;
}

void CSound::Discard() { handle = -1; }

int32_t CSound::GetSoundId()
{
    // A load that yields no handle leaves -1, so the next call tries again.
    if (handle == -1) Restore();
    return handle;
}

void CSound::Prepare()
{
    if (preload) Restore();
}

// --- The table ----------------------------------------------------------------

void Sound_Clear()
{
    s_sounds.clear();
    s_names.clear();
    s_count = 0;
}

bool Sound_Init(const GameChunk& chunk)
{
    dbg_csol->Output("Sound_Init()\n");
    GameDataList list = chunk.NamedRecordList(36, "sound record");
    // The new table is built aside and moved in once every record is read; until then the old one
    // stays whole.
    std::vector<std::unique_ptr<CSound>> sounds(list.count);
    std::vector<std::optional<std::string>> names(list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t at = GameChunk::Entry(list, i);
        // Offset 0 marks an unused index. Its place stays empty so that later sounds keep their
        // numbers.
        if (at == 0) continue;
        sounds[i] = std::make_unique<CSound>();
        sounds[i]->InitFromChunk(chunk, at);
        names[i] = chunk.NamedString(chunk.U32(at, "sound record"), "sound record");
    }
    s_sounds = std::move(sounds);
    s_names = std::move(names);
    s_count = int32_t(list.count);
    return true;
}

bool Wave_Init(const GameChunk& chunk)
{
    dbg_csol->Output("Wave_Init()\n");
    // Every entry {length, bytes} lies inside the container (checked here).
    GameDataList list = Audio_CheckEntries(chunk);
    for (size_t i = 0; i < s_sounds.size(); ++i) {
        CSound* sound = s_sounds[i].get();
        if (!sound) continue;
        // Reset first, so that an entry skipped below has no data rather than an old pointer.
        sound->waveData = nullptr;
        sound->waveSize = 0;
        if (sound->waveIndex < 0) continue; // no data
        if (uint32_t(sound->waveIndex) >= list.count) {
            dbg_csol->Output("Sound: sound %s has wave index %d, outside the %u audio entries\n",
                             s_names[i] ? s_names[i]->c_str() : "", sound->waveIndex, list.count);
            continue;
        }
        const uint32_t at = GameChunk::Entry(list, uint32_t(sound->waveIndex));
        if (at == 0) continue;
        // The length comes first and the bytes follow: an entry at 1000 with length 500 has its
        // data at 1004 to 1503. The address is summed in 64 bits so that it cannot wrap.
        sound->waveSize = chunk.U32(at, "audio entry");
        sound->waveData = chunk.Bytes(uint64_t(at) + 4, sound->waveSize, "audio data");
    }
    return true;
}

bool Sound_Prepare()
{
    for (int32_t i = 0; i < s_count && size_t(i) < s_sounds.size(); ++i)
        if (s_sounds[size_t(i)]) s_sounds[size_t(i)]->Prepare();
    return true;
}

int32_t Sound_GetCount() { return s_count; }

bool Sound_Exists(int32_t index)
{
    return index >= 0 && index < s_count && size_t(index) < s_sounds.size() && s_sounds[size_t(index)] != nullptr;
}

CSound* Sound_Get(int32_t index) { return Sound_Exists(index) ? s_sounds[size_t(index)].get() : nullptr; }

const char* Sound_NameOrNull(int32_t index)
{
    if (!Sound_Exists(index) || size_t(index) >= s_names.size() || !s_names[size_t(index)]) return nullptr;
    return s_names[size_t(index)]->c_str();
}

const char* Sound_GetName(int32_t index)
{
    const char* name = Sound_NameOrNull(index);
    return name ? name : "<undefined>";
}

int32_t Sound_Find(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < s_count && size_t(i) < s_sounds.size(); ++i) {
        const char* own = Sound_NameOrNull(i);
        // Case counts, and the lowest matching index wins. Deleted sounds have no name and are
        // passed over.
        if (own && std::strcmp(own, name) == 0) return i;
    }
    return -1;
}

int32_t Sound_Add(const char* path, int32_t kind, bool preload)
{
    // The index is taken before the load and is not given back when the load fails.
    ++s_count;
    s_sounds.resize(size_t(s_count));
    s_names.resize(size_t(s_count));
    const size_t index = size_t(s_count) - 1;
    // The name is the path as given, while the sound's own fileName holds only its last part.
    s_names[index] = path ? path : "";
    s_sounds[index] = std::make_unique<CSound>();
    return s_sounds[index]->LoadFromFile(path, kind, preload) ? int32_t(index) : -1;
}

bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload)
{
    // Only the range is tested, so an index whose sound was deleted can be filled again. s_names
    // is not touched: a replaced sound keeps its name.
    if (index < 0 || index >= s_count || size_t(index) >= s_sounds.size()) return false;
    s_sounds[size_t(index)] = std::make_unique<CSound>();
    return s_sounds[size_t(index)]->LoadFromFile(path, kind, preload);
}

bool Sound_Delete(int32_t index)
{
    if (!Sound_Exists(index)) return false;
    // The place is emptied, not removed, so the other indices stay valid and Sound_Add does not
    // hand this one out again.
    s_sounds[size_t(index)].reset();
    s_names[size_t(index)].reset();
    return true;
}

// The count and the names stay: Sound_GetCount is unchanged while Sound_Exists turns false for
// every index, and the next Sound_Add takes the index after the old ones.
void Sound_FreeAll() { s_sounds.clear(); }
