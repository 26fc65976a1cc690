#pragma once
// The key recordings that whole-process tests and the game-frame benchmark
// play back into the real game, made from their key scripts each time they are
// needed (they are not kept as files: a script is the recording's one source).
#include <string>

#include "support/KeyRecording.h"

// The key script of a recording by its file name ("walk_and_grab.rec",
// "title_to_quit.rec", "letter_and_ladder.rec", "player_two.rec",
// "shovel_and_kart.rec", "go_kart.rec", "sheep_pen.rec", "orchard.rec",
// "red_cross.rec", "one_game.rec", "roof.rec", "whole_game.rec"); std::out_of_range for
// another name.
KeyRecording GameRecording(const std::string& name);

// Writes the recording's first `steps` steps (all of them for -1) as
// folder/name, where "-playback name" finds it when folder is the save area.
void WriteGameRecording(const std::string& name, const std::string& folder, int steps = -1);
