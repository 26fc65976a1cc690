/*
 * Drives the music and a CD drive by building command texts and passing them to MCI_SendString.
 * The music functions share s_alias, the number in the MediaFile alias they address: MP3_Play
 * advances it, and MP3_Stop and MP3_Quit set it back to 0. The CD functions share s_reply, so a
 * status command and the reading of its answer must stay together. As the interpreter has no
 * "cdaudio" device, those commands fail, s_reply stays empty and CD_Present answers false, which
 * ends the CD functions that depend on it.
 */
#include "Files/Sound/Sound_MP3Player.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_MCI.h"

namespace {

// At 0, MP3_SetVolume and MP3_Stop do nothing.
int32_t s_alias = 0;

// Only a is lowered, so b must be given in lower case.
bool SameIgnoringCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Sends a formatted command with no reply; on failure writes the message
// with the error text (after the path when the message has two texts).
template <class... Args>
void Send(const char* message, const char* path, const char* format, Args... args)
{
    char command[1024];
    std::snprintf(command, sizeof command, format, args...);
    const uint32_t code = MCI_SendString(command, nullptr, 0);
    if (code == MCI_NO_ERROR) return;
    char error[1024];
    MCI_GetErrorString(code, error, sizeof error);
    if (path)
        dbg_csol->Output(message, path, error);
    else
        dbg_csol->Output(message, error);
}

// The music's mode, "" when the status command failed (reported).
std::string Mode()
{
    char command[1024];
    std::snprintf(command, sizeof command, "status MediaFile%d mode", s_alias);
    // Starts empty because a failed command leaves the reply as it was; the callers then find
    // neither "playing" nor "paused".
    char reply[1024] = "";
    const uint32_t code = MCI_SendString(command, reply, sizeof reply);
    if (code != MCI_NO_ERROR) {
        char error[1024];
        MCI_GetErrorString(code, error, sizeof error);
        dbg_csol->Output("error getting mp3 status - %s\n", error);
    }
    return reply;
}

} // namespace

void MP3_Init() {}
void MP3_Tick() {}

void MP3_Play(const char* fileName, bool loop)
{
    std::string path = fileName ? fileName : "";
    // A null or empty name becomes the program directory itself.
    if (path.empty() || (path[0] != '\\' && path[0] != '/')) path = Platform_GetProgramDirectory() + path;
    // A quote would end the command's quoted path early and let the name add
    // words of its own to the command.
    if (path.size() >= 1024 || path.find('"') != std::string::npos) {
        dbg_csol->Output("error opening mp3 file %s - %s\n", path.c_str(),
                         path.size() >= 1024 ? "the path is too long" : "the path holds a double quote");
        return;
    }
    const int32_t n = ++s_alias;
    const char* p = path.c_str();
    // A failed step does not stop the ones after it, so a single missing file can write several
    // messages.
    Send("error opening mp3 file %s - %s\n", p, "open \"%s\" type mpegvideo alias MediaFile%d", p, n);
    Send("error opening set file time format for %s - %s\n", p, "set MediaFile%d time format milliseconds", n);
    Send("error opening set file seek exactly for %s - %s\n", p, "set MediaFile%d seek exactly on", n);
    Send("error playing file for %s - %s\n", p, loop ? "play MediaFile%d repeat" : "play MediaFile%d", n);
    // Each file gets its own source with its own gain, so the volume has to be set again for each
    // play. Without sound hardware it is full.
    SoundHardware* hardware = SoundSystem_Hardware();
    MP3_SetVolume(hardware ? hardware->MusicVolume() : 1.0f);
}

void MP3_SetVolume(float volume)
{
    // Nothing is stored here: without music the value is dropped, and the next MP3_Play asks the
    // hardware for its own.
    if (s_alias == 0) return;
    // A volume of 0.5 becomes 500. The interpreter limits the level to 0 to 1000, so 1.5 is sent
    // as 1500 and plays as 1.
    const int level = int(volume * 1000.0f);
    char command[1024];
    std::snprintf(command, sizeof command, "setaudio MediaFile%d volume to %d", s_alias, level);
    const uint32_t code = MCI_SendString(command, nullptr, 0);
    if (code != MCI_NO_ERROR) {
        char error[1024];
        MCI_GetErrorString(code, error, sizeof error);
        dbg_csol->Output("error setting mp3 volume to %g(%d) - %s\n", double(volume), level, error);
    }
}

bool MP3_IsOpen()
{
    // Music that ended by itself reads as stopped and so counts as not open, though its device is
    // still held.
    const std::string mode = Mode();
    return SameIgnoringCase(mode, "playing") || SameIgnoringCase(mode, "paused");
}

bool MP3_IsPlaying() { return SameIgnoringCase(Mode(), "playing"); }

void MP3_Stop()
{
    // The alias is tested first so that no status command goes out for MediaFile0, whose failure
    // would be written to the console.
    if (s_alias == 0 || !MP3_IsOpen()) return;
    Send("error stopping mp3 file seeking - %s\n", nullptr, "seek MediaFile%d to start", s_alias);
    Send("error stopping mp3 - %s\n", nullptr, "stop MediaFile%d", s_alias);
    // Closing must come last, since the alias no longer exists after it.
    Send("error closing mp3 - %s\n", nullptr, "close MediaFile%d", s_alias);
    s_alias = 0;
}

void MP3_Quit()
{
    MP3_Stop();
    // Music that played to its end stays open until now.
    MCI_CloseAll();
    // Needed besides MP3_Stop, which returns early and keeps the number when the music has already
    // ended.
    s_alias = 0;
}

int32_t MP3_AliasNumber() { return s_alias; }

// --- The CD player ----------------------------------------------------------------

namespace {

// The last answer to a CD command. A failed command leaves it unchanged, so an older answer can
// still stand here: after a successful CD_Present it reads "true", which ReplyNumber turns into 0.
char s_reply[20];

void Cd(const char* command) { MCI_SendString(command, s_reply, sizeof s_reply); }

template <class... Args>
void CdFormat(const char* format, Args... args)
{
    char command[256];
    std::snprintf(command, sizeof command, format, args...);
    Cd(command);
}

int32_t ReplyNumber() { return int32_t(std::atoi(s_reply)); }

size_t ReplyLength()
{
    const void* end = std::memchr(s_reply, 0, sizeof s_reply);
    return end ? size_t(static_cast<const char*>(end) - s_reply) : sizeof s_reply;
}

// The number in `count` characters of the reply from `at`, when it has them.
int32_t ReplyDigits(size_t at, size_t count)
{
    // The scratch text holds two digits and a zero, so count must be at most 2. A reply that ends
    // at or before `at` gives 0. From "03:02:15:40", at 3 with count 2 gives 2.
    const size_t length = ReplyLength();
    char scratch[3] = "";
    if (length >= at + 1) {
        std::strncpy(scratch, s_reply + at, count);
        scratch[count] = 0;
    }
    return int32_t(std::atoi(scratch));
}

} // namespace

void CD_Init()
{
    Cd("close cdaudio");
    Cd("open cdaudio");
}

bool CD_Present()
{
    // Opens the device itself, so CD_Play or CD_Stop need no open of their own. It may overwrite
    // s_reply, so it must run before the status command whose answer is wanted.
    Cd("open cdaudio");
    Cd("status cdaudio media present");
    return std::strcmp(s_reply, "true") == 0;
}

int32_t CD_Number()
{
    Cd("open cdaudio");
    if (!CD_Present()) return 0;
    Cd("status cdaudio number of tracks");
    return ReplyNumber();
}

bool CD_Playing()
{
    Cd("open cdaudio");
    if (!CD_Present()) return false;
    Cd("status cdaudio mode");
    return std::strcmp(s_reply, "playing") == 0;
}

bool CD_Paused()
{
    Cd("open cdaudio");
    if (!CD_Present()) return false;
    Cd("status cdaudio mode");
    // A stopped disc counts as paused too.
    return std::strcmp(s_reply, "paused") == 0 || std::strcmp(s_reply, "stopped") == 0;
}

int32_t CD_Track()
{
    Cd("open cdaudio");
    // In tmsf format the position begins with the track number, which the two digits read below
    // rely on.
    Cd("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    Cd("status cdaudio position");
    return ReplyDigits(0, 2);
}

namespace {

// A number the disc answers in milliseconds: asked in that time format when
// a disc is present (0 without one), the format set back to tmsf after.
int32_t AskInMilliseconds(const char* format, const char* status)
{
    Cd(format);
    int32_t answer = 0;
    if (CD_Present()) {
        Cd(status);
        // Taken at once, before the next command can overwrite s_reply.
        answer = ReplyNumber();
    }
    Cd("set cdaudio time format tmsf wait");
    return answer;
}

} // namespace

int32_t CD_Length()
{
    Cd("open cdaudio");
    return AskInMilliseconds("set cdaudio time format ms wait", "status cdaudio length wait");
}

int32_t CD_TrackLength(int32_t track)
{
    Cd("open cdaudio");
    // Tracks count from 1. Without a disc CD_Number is 0, so every track is refused.
    if (track <= 0 || track > CD_Number()) return 0;
    char status[64];
    std::snprintf(status, sizeof status, "status cdaudio length track %d", track);
    return AskInMilliseconds("set cdaudio time format milliseconds wait", status);
}

int32_t CD_Position()
{
    Cd("open cdaudio");
    return AskInMilliseconds("set cdaudio time format milliseconds wait", "status cdaudio position");
}

int32_t CD_TrackPosition()
{
    Cd("open cdaudio");
    Cd("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    Cd("status cdaudio position");
    // The tmsf reply reads "tt:mm:ss:ff": minutes at 3, seconds at 6.
    const size_t length = ReplyLength();
    // Each field is read only when the reply is long enough to hold it. "03:02:15:40" gives 2 *
    // 60000 + 15 * 1000 = 135000; the frames are dropped.
    const int32_t minutes = length >= 5 ? ReplyDigits(3, 2) : 0;
    const int32_t seconds = length >= 8 ? ReplyDigits(6, 2) : 0;
    return minutes * 60000 + seconds * 1000;
}

void CD_Play(int32_t first, int32_t last)
{
    if (!CD_Present()) return;
    Cd("set cdaudio time format tmsf wait");
    if (last < first) return;
    if (first <= 0) first = 1;
    // In tmsf format a bare number is a track, and "to" names where to stop: the start of the
    // track after last. Tracks 2 to 4 of 10 send "from 2 to 5". When last is the final track there
    // is no later one to stop at, so the end is left out.
    if (last < CD_Number())
        CdFormat("play cdaudio from %d to %d", first, last + 1);
    else
        CdFormat("play cdaudio from %d", first);
}

void CD_Stop()
{
    if (CD_Present()) Cd("stop cdaudio");
}

void CD_Pause()
{
    if (CD_Present()) Cd("pause cdaudio");
}

void CD_Resume()
{
    // A play without a position goes on from where the disc stands.
    if (CD_Present()) Cd("play cdaudio");
}

void CD_SetPosition(int32_t milliseconds)
{
    if (!CD_Present()) return;
    Cd("set cdaudio time format milliseconds wait");
    // A playing disc goes on from the new place, while a paused or stopped one is only moved
    // there. The time format must be set before this, or the number would be read as a track.
    CdFormat(CD_Playing() ? "play cdaudio from %d" : "seek cdaudio to %d", milliseconds);
    Cd("set cdaudio time format tmsf");
}

void CD_SetTrackPosition(int32_t milliseconds)
{
    if (!CD_Present() || CD_Track() <= 0) return;
    char position[64];
    // Track 3 and 135000 ms give "3:2:15", the reverse of CD_TrackPosition; any part of a second
    // is dropped.
    std::snprintf(position, sizeof position, "%d:%d:%d", CD_Track(), milliseconds / 60000, (milliseconds % 60000) / 1000);
    Cd("set cdaudio time format tmsf wait");
    CdFormat(CD_Playing() ? "play cdaudio from %s" : "seek cdaudio to %s", position);
    Cd("set cdaudio time format tmsf");
}

void CD_OpenDoor()
{
    // There is no check for a disc, as an empty drive has to open too.
    Cd("open cdaudio");
    Cd("set cdaudio door open");
}

void CD_CloseDoor()
{
    Cd("open cdaudio");
    Cd("set cdaudio door closed");
}
