#pragma once
// Audio groups: sets of sounds whose audio lies in a file of its own beside
// the game, "audiogroup<n>.dat" (an IFF file whose first chunk is an AUDO
// chunk with offsets from the start of the file). The AGRP chunk names the
// groups; every sound names its group in its SOND record. Group 0 is the
// container's own AUDO chunk and counts as loaded at all times.
//
// A load reads the file, binds its entries to the group's sounds and prepares
// them on a loader thread; the first audio tick after the thread ended marks
// the group loaded and posts the asynchronous "audiogroup_load" event. An
// unload stops the group's voices and takes its sounds out of every sync group
// (the other tracks play on); the first tick at which none of its voices is
// active and no Ogg channel or sync group's thread reads one of its sounds
// frees the sounds' buffers and the file (their data blocks cleared under
// SoundDataLock).
//
// Audio groups (Audio_Group: the AGRP table, "audiogroup<n>.dat" files prepared on a loader
// thread, the "audiogroup_load" event posted by the tick). tools/ogg_fixtures remakes the Ogg
// files of tests/sound/data.
#include <string>

#include "Files/Run/GameChunk.h"

// The group states, as audio_group_* report them.
enum AudioGroupState { AUDIO_GROUP_UNLOADED = 0, AUDIO_GROUP_LOADING, AUDIO_GROUP_LOADED, AUDIO_GROUP_UNLOADING };

// The AGRP chunk: the group table with the groups' names.
void AudioGroup_Load(const GameChunk& chunk);
// Number of groups of the container (0: every sound belongs to group 0).
int AudioGroup_Count();
// Counts every group's sounds and lists them in sound-table order (start-up).
void AudioGroup_AssignSounds();
// audio_group_load: false for group 0, a group outside the table, one without
// sounds or one that is not unloaded, and for a missing or malformed file.
bool AudioGroup_StartLoad(int group);
// audio_group_unload: false unless the group is loaded.
bool AudioGroup_Unload(int group);
bool AudioGroup_IsLoaded(int group);
// Percent of the group's sounds prepared (100 for group 0 and loaded groups).
double AudioGroup_GetProgress(int group);
// The group's name, or "<undefined>".
std::string AudioGroup_GetName(int group);
// Once a frame from the audio tick: finishes loads and unloads.
void AudioGroup_Tick();
// Waits for running loads, then frees every group (audio shutdown).
void AudioGroup_Destroy();
