/*
 * Turns media command strings into actions on open MP3 devices. MCI_SendString splits the text
 * into words and Command picks the action: "open" decodes a file and makes an AL buffer and source
 * for it, while the other verbs look a device up by its alias and drive its source. s_devices
 * holds the open devices and is the one piece of state kept between calls. A device must be opened
 * before other commands can name it, and MCI_CloseAll has to run while the AL context still
 * exists.
 */
#include "Files/Sound/Sound_MCI.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/OBOpenAL/OBOpenAL.h"
#include "Files/Sound/Sound_MP3Decode.h"

namespace {

// One open alias. It must outlive its AL buffer, so the AL names are released before the object is
// destroyed.
struct MediaDevice {
    std::string alias;
    MP3Samples sound; // the buffer refers to these samples
    ALuint buffer = 0;
    ALuint source = 0;
};

// Held by pointer so that a device keeps its address when the vector grows or another entry is
// erased.
std::vector<std::unique_ptr<MediaDevice>> s_devices;

// The words of a command; a word in double quotes keeps its spaces.
std::vector<std::string> Words(const char* command)
{
    std::vector<std::string> words;
    const char* p = command;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        std::string word;
        // A quoted word may be empty, and one without a closing quote runs to the end of the
        // command. The text open "a b.mp3" alias X gives four words: open, a b.mp3, alias and X.
        if (*p == '"') {
            ++p;
            while (*p && *p != '"') word += *p++;
            if (*p == '"') ++p;
        } else {
            while (*p && *p != ' ' && *p != '\t') word += *p++;
        }
        words.push_back(word);
    }
    return words;
}

// Ignores case. The casts to unsigned char are needed because tolower is undefined for negative
// char values.
bool Same(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

MediaDevice* Find(const std::string& alias)
{
    for (auto& device : s_devices)
        if (Same(device->alias, alias.c_str())) return device.get();
    return nullptr;
}

void Release(MediaDevice* device)
{
    // The order matters: AL refuses to delete a buffer that is still attached to a source, so the
    // source is stopped, detached and deleted first. The names are not zeroed, so the caller must
    // drop the device right after.
    if (device->source != 0) {
        alSourceStop(device->source);
        alSourcei(device->source, AL_BUFFER, 0);
        alDeleteSources(1, &device->source);
    }
    if (device->buffer != 0) alDeleteBuffers(1, &device->buffer);
    // Reading the error clears it; otherwise a failure here would be taken for one of the next
    // open.
    alGetError();
}

uint32_t Reply(char* reply, size_t replySize, const char* text)
{
    if (reply && replySize > 0) {
        // One byte is kept for the ending zero: "playing" into 5 bytes becomes "play".
        const size_t n = std::min(std::strlen(text), replySize - 1);
        std::memcpy(reply, text, n);
        reply[n] = 0;
    }
    return MCI_NO_ERROR;
}

// open "path" type mpegvideo alias NAME
uint32_t Open(const std::vector<std::string>& words)
{
    // Without an alias keyword the file name itself serves as the alias.
    std::string type, alias = words[1];
    for (size_t i = 2; i + 1 < words.size(); i += 2) {
        if (Same(words[i], "type"))
            type = words[i + 1];
        else if (Same(words[i], "alias"))
            alias = words[i + 1];
        else
            return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    // An open that names no type fails here too.
    if (!Same(type, "mpegvideo")) return MCIERR_INVALID_DEVICE_NAME;
    // The alias and the context are checked before the file is read, so a refused open decodes
    // nothing and leaves nothing to release.
    if (Find(alias)) return MCIERR_DUPLICATE_ALIAS;
    if (!alcGetCurrentContext()) return MCIERR_DEVICE_NOT_INSTALLED;
    // The file is read by the runner's read rule: beside the game, or chosen in a dialog.
    const std::string path = LoadSave_MakeBundlePath(words[1].c_str());
    std::vector<uint8_t> bytes;
    if (path.empty() || !LoadSave_ReadFile(path, &bytes)) return MCIERR_FILE_NOT_FOUND;
    auto device = std::make_unique<MediaDevice>();
    std::string error;
    if (!MP3_Decode(bytes.data(), bytes.size(), &device->sound, &error)) {
        dbg_csol->Output("MP3: %s: %s\n", words[1].c_str(), error.c_str());
        return MCIERR_INVALID_FILE;
    }
    device->alias = alias;
    alGenBuffers(1, &device->buffer);
    // The decoder allows at most kMP3MaxSampleBytes, 512 MB, so the cast to ALsizei below cannot
    // overflow.
    const size_t bytesOfSamples = device->sound.samples.size() * sizeof(int16_t);
    alBufferData(device->buffer, device->sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 device->sound.samples.data(), ALsizei(bytesOfSamples), ALsizei(device->sound.rate));
    alBufferName(device->buffer, alias.c_str());
    alGenSources(1, &device->source);
    alSourcei(device->source, AL_BUFFER, ALint(device->buffer));
    // Music is heard where the listener is.
    alSourcei(device->source, AL_SOURCE_RELATIVE, 1);
    alSource3f(device->source, AL_POSITION, 0, 0, 0);
    // AL keeps an error until it is read, so one check covers all the calls above.
    if (alGetError() != AL_NO_ERROR) {
        Release(device.get());
        return MCIERR_DEVICE_NOT_INSTALLED;
    }
    s_devices.push_back(std::move(device));
    return MCI_NO_ERROR;
}

const char* Mode(MediaDevice* device)
{
    ALint state = AL_INITIAL;
    alGetSourcei(device->source, AL_SOURCE_STATE, &state);
    // A source that was never played and one that reached its end both read as stopped.
    return state == AL_PLAYING ? "playing" : state == AL_PAUSED ? "paused" : "stopped";
}

// Needs at least two words, which MCI_SendString ensures. Only a successful "status NAME mode"
// writes to reply.
uint32_t Command(const std::vector<std::string>& words, char* reply, size_t replySize)
{
    const std::string& verb = words[0];
    if (Same(verb, "open") && Same(words[1], "cdaudio")) return MCIERR_INVALID_DEVICE_NAME;
    if (Same(verb, "open")) return Open(words);
    MediaDevice* device = Find(words[1]);
    if (!device) return MCIERR_INVALID_DEVICE_NAME;
    // Counts the words after the verb and the alias. The tests below check it before they index:
    // extra == 3 means that words[4] exists.
    const size_t extra = words.size() - 2;
    if (Same(verb, "close")) {
        // Release comes before the erase, which destroys the samples the buffer refers to.
        Release(device);
        s_devices.erase(std::find_if(s_devices.begin(), s_devices.end(),
                                     [device](const auto& held) { return held.get() == device; }));
        return MCI_NO_ERROR;
    }
    if (Same(verb, "play")) {
        if (extra > 1 || (extra == 1 && !Same(words[2], "repeat"))) return MCIERR_UNRECOGNIZED_KEYWORD;
        // Set on each play, so a plain play after a repeating one no longer loops.
        alSourcei(device->source, AL_LOOPING, extra == 1 ? 1 : 0);
        alSourcePlay(device->source);
        return MCI_NO_ERROR;
    }
    if (Same(verb, "pause") || Same(verb, "resume")) {
        ALint state = AL_INITIAL;
        alGetSourcei(device->source, AL_SOURCE_STATE, &state);
        // The state is checked because alSourcePlay would restart a source that is playing and
        // start one that is stopped; resume does neither.
        if (Same(verb, "pause") && state == AL_PLAYING) alSourcePause(device->source);
        if (Same(verb, "resume") && state == AL_PAUSED) alSourcePlay(device->source);
        return MCI_NO_ERROR;
    }
    // Stopping leaves the music at its start: the next play begins there.
    if (Same(verb, "stop") || (Same(verb, "seek") && extra == 2 && Same(words[2], "to") && Same(words[3], "start"))) {
        alSourceStop(device->source);
        return MCI_NO_ERROR;
    }
    // Accepted without effect, whatever the value in words[4], which lets the set-up commands of
    // MP3_Play succeed.
    if (Same(verb, "set") && extra == 3 && Same(words[2], "time") && Same(words[3], "format")) return MCI_NO_ERROR;
    if (Same(verb, "set") && extra == 3 && Same(words[2], "seek") && Same(words[3], "exactly")) return MCI_NO_ERROR;
    if (Same(verb, "setaudio") && extra == 3 && Same(words[2], "volume") && Same(words[3], "to")) {
        // Text that is no number reads as 0, which is silence. A level of 250 gives a gain of
        // 0.25, and 1500 is cut to 1000, a gain of 1.
        const long level = std::strtol(words[4].c_str(), nullptr, 10);
        alSourcef(device->source, AL_GAIN, float(std::clamp(level, 0L, 1000L)) / 1000.0f);
        return MCI_NO_ERROR;
    }
    if (Same(verb, "status") && extra == 1 && Same(words[2], "mode")) return Reply(reply, replySize, Mode(device));
    // A known verb whose words matched nothing above: "status NAME" alone lacks a parameter, while
    // "status NAME length" has an unknown one.
    if (Same(verb, "set") || Same(verb, "setaudio") || Same(verb, "status") || Same(verb, "seek"))
        return extra == 0 ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
    return MCIERR_UNRECOGNIZED_COMMAND;
}

} // namespace

uint32_t MCI_SendString(const char* command, char* reply, size_t replySize)
{
    // A null command counts as an empty one and fails as unrecognized.
    const std::vector<std::string> words = Words(command ? command : "");
    if (words.empty()) return MCIERR_UNRECOGNIZED_COMMAND;
    if (words.size() < 2) return MCIERR_MISSING_PARAMETER;
    return Command(words, reply, replySize);
}

bool MCI_GetErrorString(uint32_t code, char* text, size_t size)
{
    static const struct {
        uint32_t code;
        const char* text;
    } kTexts[] = {
        {MCIERR_UNRECOGNIZED_KEYWORD, "The driver cannot recognize the specified command parameter."},
        {MCIERR_UNRECOGNIZED_COMMAND, "The driver cannot recognize the specified command."},
        {MCIERR_INVALID_DEVICE_NAME, "The specified device is not open or is not recognized by MCI."},
        {MCIERR_MISSING_PARAMETER, "The specified command requires a parameter. Please supply one."},
        {MCIERR_FILE_NOT_FOUND, "Cannot find the specified file. Make sure the path and filename are correct."},
        {MCIERR_DUPLICATE_ALIAS, "The specified alias is already being used in this application. Use a unique alias."},
        {MCIERR_INVALID_FILE, "The specified file cannot be played on the specified MCI device. The file may be "
                              "corrupt, or not in the correct format."},
        {MCIERR_DEVICE_NOT_INSTALLED, "The specified device is not installed on the system."},
    };
    for (const auto& entry : kTexts)
        if (entry.code == code) {
            Reply(text, size, entry.text);
            return true;
        }
    // MCI_NO_ERROR ends here as well, with an empty text.
    Reply(text, size, "");
    return false;
}

void MCI_CloseAll()
{
    // The AL names of all devices go before clear destroys the samples.
    for (auto& device : s_devices) Release(device.get());
    s_devices.clear();
}

size_t MCI_OpenCount() { return s_devices.size(); }
