#pragma once
// The game's placeholder sounds, synthesised at build time: one short WAV
// image per sound of the game's sound table.
#include <string>
#include <vector>

#include "GameDescription.h"

// A RIFF WAVE image: 16-bit mono at 22050 Hz, a fading tone of the given pitch.
std::vector<uint8_t> Sounds_Tone(double hertz, double seconds);

// Adds the sound table (SOND; an empty name is an empty place), the audio group
// "audiogroup_default" (AGRP) and one WAV entry per sound (AUDO).
void Sounds_Add(vlpack::GameDescription& game, const std::vector<std::string>& names);
