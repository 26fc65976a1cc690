/*
 * A backend without devices: the output list is empty and both opens return null, leaving a reason
 * in *error.
 */
#include "Host/Audio/AudioBackend.h"

namespace Host {

std::vector<std::string> Audio_OutputNamesNull() { return {}; }

HostAudioOutput* Audio_OpenNull(std::string* error)
{
    if (error)
        *error = "no audio output";
    return nullptr;
}

HostAudioCapture* Audio_OpenCaptureNull(std::string* error)
{
    if (error)
        *error = "no audio capture device";
    return nullptr;
}

}
