#pragma once
// The music player of the legacy sound system (one MP3 file at a time) and
// the CD player behind the cd_ built-ins, both speaking media command
// strings (Sound_MCI.h). The music player writes each failed command's
// message to the debug console and goes on; the CD player reports nothing,
// and every operation that needs a disc answers 0, false or nothing without
// one. Main thread only.
#include <cstdint>

void MP3_Init();
void MP3_Tick();
// Opens and plays the file: a name beginning with '/' or '\' as it is, any
// other beside the game (the program's directory).
void MP3_Play(const char* fileName, bool loop);
void MP3_Stop();
void MP3_Quit();
bool MP3_IsOpen();
bool MP3_IsPlaying();
// 1 is full volume.
void MP3_SetVolume(float volume);
// The alias number of the open music (0 for none).
int32_t MP3_AliasNumber();

void CD_Init();
bool CD_Present();
int32_t CD_Number();
bool CD_Playing();
bool CD_Paused();
int32_t CD_Track();
int32_t CD_Length();
int32_t CD_TrackLength(int32_t track);
int32_t CD_Position();
int32_t CD_TrackPosition();
void CD_Play(int32_t first, int32_t last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int32_t milliseconds);
void CD_SetTrackPosition(int32_t milliseconds);
void CD_OpenDoor();
void CD_CloseDoor();
