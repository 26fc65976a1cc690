#pragma once
// The game's sounds, synthesised at build time: one short WAV image per sound
// of the game's sound table, made as a sound of its kind (footsteps and
// landings as filtered noise bursts, the saw as a rasp, the goal as a rising
// chime, ...), of its stated length; the sounds the game loops join end to start.
#include <vector>

#include "GameDescription.h"
#include "game/Game_Description.h"

// A RIFF WAVE image of the sound: 16-bit mono at 22050 Hz.
std::vector<uint8_t> Sounds_Synthesise(const SoundFacts& sound);

// Adds the sound table (SOND; a sound without a name is an empty place), the
// audio group "audiogroup_default" (AGRP) and one WAV entry per sound (AUDO).
void Sounds_Add(vlpack::GameDescription& game, const std::vector<SoundFacts>& sounds);
