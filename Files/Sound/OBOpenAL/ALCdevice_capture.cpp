// The capture device: the host's capture device under the ALC capture calls.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Host/Audio/HostAudio.h"

// Each name is followed by a zero and the list by one more, so "Mic" and "Line" take 4 + 5 + 1 =
// 10 bytes. The string is static and rebuilt on each call, so a returned pointer holds only until
// the next call.
const ALCchar* AL_CaptureDeviceList()
{
    static std::string list;
    list.clear();
    for (const std::string& name : HostAudio_CaptureNames()) {
        list += name;
        list.push_back('\0');
    }
    list.push_back('\0');
    return list.c_str();
}

ALCdevice_capture::~ALCdevice_capture() { CaptureClose(); }

bool ALCdevice_capture::OpenCapture(const char* name, ALCuint frequency, ALCenum captureFormat, ALCsizei frames)
{
    if (frequency == 0 || frequency > 192000 || frames <= 0 ||
        (captureFormat != AL_FORMAT_MONO16 && captureFormat != AL_FORMAT_STEREO16))
        return false;
    std::vector<std::string> names = HostAudio_CaptureNames();
    if (names.empty())
        return false;
    // No name: the first device.
    std::string chosen = name ? name : names.front();
    // An unknown name fails the open instead of falling back to the first device.
    if (std::find(names.begin(), names.end(), chosen) == names.end())
        return false;
    HostAudioFormat hostFormat;
    hostFormat.frequency = int(frequency);
    hostFormat.channels = Format_Channels(captureFormat);
    std::string reason;
    m_capture = HostAudio_OpenCapture(chosen, hostFormat, &reason);
    if (!m_capture)
        return false;
    format = captureFormat;
    this->frequency = frequency;
    m_frameBytes = size_t(hostFormat.channels) * 2;
    m_capacity = size_t(frames);
    return true;
}

// Clearing the handle matters because alcCaptureCloseDevice closes and the destructor then closes
// again, the second time with null.
void ALCdevice_capture::CaptureClose()
{
    HostAudio_CloseCapture(m_capture);
    m_capture = nullptr;
}

void ALCdevice_capture::CaptureStart() { HostAudio_SetCapturing(m_capture, true); }

void ALCdevice_capture::CaptureStop() { HostAudio_SetCapturing(m_capture, false); }

int ALCdevice_capture::CaptureAvailable()
{
    // The division counts whole frames only. With a capacity of 1000 stereo frames and 1200
    // captured, 200 * 4 = 800 bytes are read out and thrown away, and 1000 is returned.
    size_t frames = HostAudio_CapturedBytes(m_capture) / m_frameBytes;
    // Beyond the capacity the oldest frames go.
    if (frames > m_capacity) {
        std::vector<uint8_t> dropped((frames - m_capacity) * m_frameBytes);
        HostAudio_ReadCapture(m_capture, dropped.data(), dropped.size());
        frames = m_capacity;
    }
    return int(std::min<size_t>(frames, 0x7FFFFFFF));
}

void ALCdevice_capture::CaptureRead(void* buffer, int count)
{
    if (!buffer || count <= 0)
        return;
    // The caller's buffer must hold count whole frames: 100 mono frames are 200 bytes, and if 120
    // arrive the last 80 are zeroed.
    const size_t bytes = size_t(count) * m_frameBytes;
    const size_t got = HostAudio_ReadCapture(m_capture, buffer, bytes);
    // Frames asked for beyond what was captured are silence.
    if (got < bytes)
        std::memset(static_cast<uint8_t*>(buffer) + got, 0, bytes - got);
}
