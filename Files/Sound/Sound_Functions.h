#pragma once
// The sound built-ins: the legacy sound_* family, the cd_* family with
// MCI_command, and the audio_* family, registered in one step at start-up.
void InitSoundFunctions();
