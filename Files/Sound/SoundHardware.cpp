/*
 * Plays sound effects and one piece of music for callers that know sounds by slot number and file
 * name. SoundSlot_Load turns bytes into an AL buffer shared by four sources, which Play uses in
 * turn; names ending in .mp3, .mid or .midi go to the single MP3 voice instead. Volume changes
 * only plan a fade, which advances when SoundTick runs. SoundSystem_Init must come before loading
 * and empties the slot table. With noAudio set, slots are still handed out but hold no hardware
 * sound, so numbering does not depend on audio.
 */
#include "Files/Sound/SoundHardware.h"

#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Option/Option_Main.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OBOpenAL/alut.h"
#include "Files/Sound/Sound_MP3Player.h"
#include "Files/Sound/Sound_Main.h"

namespace {

// One entry of the table; its index is the slot number callers keep. The hardware pointer is null
// when nothing was loaded, and Play, Stop and Playing accept that.
struct SoundSlot {
    bool inUse = false;
    int32_t kind = 0;
    std::unique_ptr<HardwareSound> hardware;
};

std::unique_ptr<SoundHardware> s_hardware;
std::vector<SoundSlot> s_slots;
// The file name of the legacy sound that last started music, if any.
std::string s_currentMusic;
// Tells whether s_currentMusic is meaningful. That string keeps the name as the caller gave it, so
// "song.mid" still matches in SoundSlot_Stop although the hardware plays "song.mp3".
bool s_hasCurrentMusic = false;

bool NoAudio() { return g_Options.noAudio; }

// Case-sensitive. The size test comes first because the unsigned subtraction would wrap for a text
// shorter than the tail.
bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The sign is tested before the cast, since -1 as size_t would be a huge number.
bool InRange(int32_t slot) { return slot >= 0 && size_t(slot) < s_slots.size(); }

void SetSourceGain(ALuint source, double gain)
{
    alSourcef(source, AL_GAIN, float(gain));
    SoundHardware_CheckErrors();
}

} // namespace

// Logs and clears both error words. Calling it straight after an AL call ties the message to that
// call, and it keeps a stale AL error from making the next alutCreateBufferFromFileImage refuse
// its image.
void SoundHardware_CheckErrors()
{
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("AL Error : %08x(%d)\n", unsigned(error), error);
    ALenum alutError = alutGetError();
    if (alutError != ALUT_ERROR_NO_ERROR) dbg_csol->Output("ALUT Error : %s\n", alutGetErrorString(alutError));
}

void SoundHardware::Init()
{
    if (NoAudio()) return;
    MP3_Init();
    initialised = true;
    musicName.clear();
    int argc = 0;
    char empty[] = "";
    char* argv[] = {empty, nullptr};
    alutInit(&argc, argv);
    SoundHardware_CheckErrors();
}

// The initialised flag makes a second call harmless. Audio_Quit comes before alutExit, while the
// context still exists.
void SoundHardware::Quit()
{
    if (NoAudio() || !initialised) return;
    Audio_Quit();
    // The music's voice belongs to the context: it goes first.
    MP3_Quit();
    alutExit();
    initialised = false;
}

std::unique_ptr<HardwareSound> SoundHardware::Load(const uint8_t* bytes, size_t length)
{
    if (NoAudio()) return nullptr;
    // ALUT takes a signed 32-bit length, so a larger image is cut to 0x7FFFFFFF bytes rather than
    // turning negative.
    const ALsizei size = length > size_t(0x7FFFFFFF) ? ALsizei(0x7FFFFFFF) : ALsizei(length);
    ALuint buffer = alutCreateBufferFromFileImage(bytes, size);
    ALenum alutError = alutGetError();
    if (alutError != ALUT_ERROR_NO_ERROR) {
        dbg_csol->Output("ALUT error on load %08x(%d) : %s\n", unsigned(alutError), alutError,
                         alutGetErrorString(alutError));
        return nullptr;
    }
    ALenum alError = alGetError();
    if (alError != AL_NO_ERROR) {
        dbg_csol->Output("AL error on load %08x(%d)\n", unsigned(alError), alError);
        return nullptr;
    }
    auto sound = std::make_unique<HardwareSound>();
    sound->buffer = buffer;
    // Four sources on one buffer let the same sound overlap itself up to four times. The count
    // must agree with the sources array and with the modulo in Play.
    alGenSources(4, sound->sources);
    SoundHardware_CheckErrors();
    for (ALuint source : sound->sources) {
        alSourcei(source, AL_BUFFER, ALint(buffer));
        SoundHardware_CheckErrors();
        alBufferName(buffer, loadingName.c_str());
        SoundHardware_CheckErrors();
    }
    return sound;
}

void SoundHardware::Play(HardwareSound* sound, bool loop)
{
    if (NoAudio() || !sound) return;
    // Takes the sources round-robin without asking whether one is still busy: after index 3 comes
    // (3 + 1) % 4 = 0, so a fifth quick Play reuses the first source.
    ALuint source = sound->sources[sound->nextSource];
    sound->nextSource = (sound->nextSource + 1) % 4;
    // Set at each start because Tick adjusts only sources that are playing; an idle one may still
    // carry an old gain.
    SetSourceGain(source, double(sound->volume) * double(masterVolume));
    alSourcei(source, AL_LOOPING, loop ? 1 : 0);
    SoundHardware_CheckErrors();
    alSourcePlay(source);
    SoundHardware_CheckErrors();
}

void SoundHardware::Stop(HardwareSound* sound)
{
    if (NoAudio() || !sound) return;
    for (ALuint source : sound->sources) {
        alSourceStop(source);
        SoundHardware_CheckErrors();
    }
}

// True as soon as one of the four sources plays, so overlapping starts count as one playing sound.
bool SoundHardware::Playing(HardwareSound* sound)
{
    if (NoAudio() || !sound) return false;
    for (ALuint source : sound->sources) {
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        SoundHardware_CheckErrors();
        if (state == AL_PLAYING) return true;
    }
    return false;
}

// Plans a linear fade from the present volume and changes nothing audible itself; Tick applies the
// steps. With 50 ticks, going from 1.0 to 0.5 gives a step of -0.01. A new call replaces a fade
// still under way. For music the sound pointer is ignored and may be null.
void SoundHardware::SetVolume(HardwareSound* sound, bool music, float volume, int32_t timeMs)
{
    if (NoAudio() || (!music && !sound)) return;
    const int32_t frames = Audio_FadeTicks(timeMs);
    if (music) {
        musicFadeStep = float((double(volume) - double(musicVolume)) / frames);
        musicFadeFrames = frames;
    } else {
        sound->fadeStep = float((double(volume) - double(sound->volume)) / frames);
        sound->fadeFrames = frames;
    }
}

void SoundHardware::PlayMP3(const std::string& fileName, bool loop)
{
    if (NoAudio()) return;
    // Must precede the assignment below, because StopMusic clears musicName.
    if (!musicName.empty()) StopMusic();
    musicName = fileName;
    MP3_Play(musicName.c_str(), loop);
}

void SoundHardware::PlayMIDI(const std::string& fileName, bool loop)
{
    if (NoAudio()) return;
    if (!musicName.empty()) StopMusic();
    // A MIDI file is played as the MP3 file of the same name: its last three
    // characters become "mp3".
    musicName = fileName;
    const size_t n = musicName.size();
    // Writes from the end backwards, hence the reversed literal: "song.mid" becomes "song.mp3".
    // The i < n test protects names shorter than three characters.
    for (size_t i = 0; i < 3 && i < n; ++i) musicName[n - 1 - i] = "3pm"[i];
    MP3_Play(musicName.c_str(), loop);
}

void SoundHardware::StopMusic()
{
    if (NoAudio()) return;
    musicName.clear();
    MP3_Stop();
}

bool SoundHardware::PlayingMP3() { return !NoAudio() && MP3_IsPlaying(); }

void SoundHardware::Tick()
{
    if (NoAudio()) return;
    Audio_CheckALError("SoundHardware::Tick");
    MP3_Tick();
    for (SoundSlot& slot : s_slots) {
        HardwareSound* sound = slot.hardware.get();
        // A fade runs for exactly fadeFrames ticks and then leaves the volume where it is.
        if (!slot.inUse || !sound || sound->fadeFrames <= 0) continue;
        sound->volume = std::clamp(sound->volume + sound->fadeStep, 0.0f, 1.0f);
        --sound->fadeFrames;
        for (ALuint source : sound->sources) {
            ALint state = AL_INITIAL;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            SoundHardware_CheckErrors();
            // Idle sources are skipped; Play gives them the current volume when they next start.
            if (state == AL_PLAYING) SetSourceGain(source, double(sound->volume) * double(masterVolume));
        }
    }
    if (musicFadeFrames > 0) {
        --musicFadeFrames;
        musicVolume += musicFadeStep; // the music's volume is not clamped
        MP3_SetVolume(musicVolume);
    }
}

// Null before the first SoundSystem_Init. After SoundSystem_Quit it still returns the shut-down
// object, until the next Init replaces it.
SoundHardware* SoundSystem_Hardware() { return s_hardware.get(); }

void SoundSystem_Init()
{
    // A relaunched pass starts a fresh sound system.
    SoundSystem_Quit();
    s_hardware = std::make_unique<SoundHardware>();
    s_hardware->Init();
    s_slots.clear();
    s_currentMusic.clear();
    s_hasCurrentMusic = false;
    // Comes last, so the audio engine receives hardware whose Init has already run.
    Audio_Init(s_hardware.get());
}

void SoundSystem_Quit()
{
    if (s_hardware) s_hardware->Quit();
    // The hardware sounds' buffers and sources went with the context.
    s_slots.clear();
}

void SoundSystem_SetMasterVolume(float volume)
{
    if (s_hardware) s_hardware->SetMasterVolume(volume);
}

void SoundTick()
{
    if (NoAudio()) return;
    if (g_ProfilerActive) g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_SOUND_TICK);
    if (s_hardware) s_hardware->Tick();
    Audio_Tick();
    if (g_ProfilerActive) g_Profiler.EndMark();
}

// Starts with a full SoundSystem_Init, so slot numbers obtained earlier are no longer valid
// afterwards.
bool SoundSystem_Prepare()
{
    SoundSystem_Init();
    Audio_PrepareAll();
    Sound_Prepare();
    return true;
}

// --- The slot layer ---------------------------------------------------------

int32_t SoundSlot_Alloc(int32_t kind)
{
    // Picks the lowest free slot and grows the table only when all are taken. Growing may move the
    // entries, so a SoundSlot reference must not be kept across this call; HardwareSound pointers
    // survive, being owned through unique_ptr.
    size_t index = 0;
    while (index < s_slots.size() && s_slots[index].inUse) ++index;
    if (index == s_slots.size()) s_slots.emplace_back();
    SoundSlot& slot = s_slots[index];
    slot.inUse = true;
    // Both music kinds are stored as one, so later tests need to compare with SOUND_KIND_MUSIC
    // only.
    slot.kind = kind == SOUND_KIND_MUSIC_NO_DATA ? SOUND_KIND_MUSIC : kind;
    slot.hardware.reset();
    return int32_t(index);
}

int32_t SoundSlot_Load(const uint8_t* bytes, size_t length, int32_t kind, bool fromFile)
{
    const int32_t index = SoundSlot_Alloc(kind);
    SoundSlot& slot = s_slots[size_t(index)];
    // Music is decoded into a buffer only when it comes from a file. The slot is returned even
    // when nothing was loaded, so the caller always gets a valid index.
    if (bytes && s_hardware && (fromFile || slot.kind != SOUND_KIND_MUSIC))
        slot.hardware = s_hardware->Load(bytes, length);
    return index;
}

// The file name decides first: for a music ending the slot is not looked at, and may be out of
// range.
void SoundSlot_Play(const std::string& fileName, int32_t slot, bool loop)
{
    if (NoAudio() || !s_hardware) return;
    if (EndsWith(fileName, ".mp3")) {
        s_currentMusic = fileName;
        s_hasCurrentMusic = true;
        s_hardware->PlayMP3(fileName, loop);
        return;
    }
    if (EndsWith(fileName, ".mid") || EndsWith(fileName, ".midi")) {
        s_currentMusic = fileName;
        s_hasCurrentMusic = true;
        s_hardware->PlayMIDI(fileName, loop);
        return;
    }
    if (InRange(slot)) s_hardware->Play(s_slots[size_t(slot)].hardware.get(), loop);
}

void SoundSlot_Stop(const std::string& fileName, int32_t slot)
{
    if (NoAudio() || !s_hardware) return;
    // An exact match with the running music's name stops the music; any other name falls back to
    // the slot.
    if (s_hasCurrentMusic && fileName == s_currentMusic) {
        s_hardware->StopMusic();
        s_hasCurrentMusic = false;
        s_currentMusic.clear();
    } else if (InRange(slot)) {
        s_hardware->Stop(s_slots[size_t(slot)].hardware.get());
    }
}

bool SoundSlot_IsPlaying(const std::string& fileName, int32_t slot)
{
    if (NoAudio() || !s_hardware) return false;
    if (s_hasCurrentMusic && fileName == s_currentMusic) return s_hardware->PlayingMP3();
    return InRange(slot) && s_hardware->Playing(s_slots[size_t(slot)].hardware.get());
}

void SoundSlot_StopAll()
{
    if (NoAudio() || !s_hardware) return;
    for (SoundSlot& slot : s_slots) s_hardware->Stop(slot.hardware.get());
    s_hardware->StopMusic();
}

void SoundSlot_SetVolume(int32_t slot, float volume, int32_t timeMs)
{
    if (NoAudio() || !s_hardware || !InRange(slot)) return;
    SoundSlot& record = s_slots[size_t(slot)];
    // There is one music volume, so setting it through any music slot fades whatever music is
    // playing.
    if (record.kind == SOUND_KIND_MUSIC)
        s_hardware->SetVolume(nullptr, true, volume, timeMs);
    else
        s_hardware->SetVolume(record.hardware.get(), false, volume, timeMs);
}

int32_t SoundSlot_Count() { return int32_t(s_slots.size()); }

// The table keeps ownership; the pointer ends when the slot is emptied or the sound system
// restarts. Null also when the slot exists but holds no loaded sound.
HardwareSound* SoundSlot_Hardware(int32_t slot) { return InRange(slot) ? s_slots[size_t(slot)].hardware.get() : nullptr; }
