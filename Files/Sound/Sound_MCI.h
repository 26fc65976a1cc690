#pragma once
// The media command strings of the music and CD players and of MCI_command:
// this runner's own interpreter of the command texts those players send.
//
// Devices: "mpegvideo" plays one MPEG audio file per alias ("open \"path\"
// type mpegvideo alias NAME"), decoded whole and played through the mixer
// on the current context; "set NAME time format ...", "set NAME seek exactly
// on", "play NAME [repeat]", "pause NAME", "resume NAME", "stop NAME",
// "seek NAME to start", "setaudio NAME volume to N" (0 to 1000), "status NAME
// mode" (reply "playing", "paused" or "stopped") and "close NAME" act on it.
// There is no CD drive: every command for "cdaudio" fails as for a device
// that is not there, and leaves the reply as it was. Main thread only.
//
// The music and CD players (Sound_MP3Player) speaking media command strings to the runner's own
// interpreter of them (Sound_MCI: the "mpegvideo" device plays one MP3 file per alias through the
// mixer; there is no "cdaudio" device).
#include <cstddef>
#include <cstdint>

constexpr uint32_t MCI_NO_ERROR = 0;
constexpr uint32_t MCIERR_INVALID_DEVICE_NAME = 263;
constexpr uint32_t MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr uint32_t MCIERR_MISSING_PARAMETER = 273;
constexpr uint32_t MCIERR_UNRECOGNIZED_KEYWORD = 259;
constexpr uint32_t MCIERR_FILE_NOT_FOUND = 275;
constexpr uint32_t MCIERR_DUPLICATE_ALIAS = 289;
constexpr uint32_t MCIERR_INVALID_FILE = 304;
constexpr uint32_t MCIERR_DEVICE_NOT_INSTALLED = 306;

// Carries out the command; 0, or an error code. The reply text (cut to
// replySize - 1 bytes and ended by a zero) goes to reply when one is given.
uint32_t MCI_SendString(const char* command, char* reply, size_t replySize);
// The text of an error code into text (cut to size - 1 bytes); false for a
// code without a text.
bool MCI_GetErrorString(uint32_t code, char* text, size_t size);
// Closes every open device (their AL sources and buffers go first, before
// the context they belong to).
void MCI_CloseAll();
// The open aliases.
size_t MCI_OpenCount();
