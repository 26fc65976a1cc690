#pragma once
// The key scripts of the recorded playthroughs (PlaythroughProcessTest.cpp):
// each a list of segments, the keys held together for a number of steps. They
// were found by steering the real game (the probe's VELMORA_PROBE_STEER, with
// the seed of VELMORA_PROBE_SEED) towards the places of the world's layout;
// the test writes them through the key recorder and checks what the game's
// descriptions say must happen at the given steps.
#include <vector>

struct KeySegment {
    int keys[4]; // virtual-key codes held together (0: none)
    int steps;
};
constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// Every route's opening, from the start: the title's prompt, then "options",
// "mirlen: p2" (so that nothing but the keys moves the characters), "back" and
// "play"; the player led out of the start area.
const KeySegment kOpening[] = {
    {{}, 500}, {{'Z'}, 1}, {{}, 19}, {{kDown}, 1}, {{}, 9}, {{'Z'}, 1}, {{}, 9}, {{kDown}, 1}, {{}, 9},
    {{kDown}, 1}, {{}, 9}, {{kDown}, 1}, {{}, 9}, {{'Z'}, 1}, {{}, 9}, {{kDown}, 1}, {{}, 9}, {{'Z'}, 1},
    {{}, 9}, {{kUp}, 1}, {{}, 9}, {{'Z'}, 1}, {{}, 246},
};

// On from the opening: the player through the passage to the mailbox corner.
const KeySegment kPassage[] = {
    {{kDown}, 6}, {{kLeft, kDown}, 12}, {{kDown}, 30}, {{kLeft, kDown}, 12}, {{kDown}, 12},
    {{kLeft, kDown}, 33}, {{kDown}, 12}, {{kLeft, kDown}, 12}, {{kDown}, 12}, {{kLeft, kDown}, 12},
    {{kDown}, 12}, {{kLeft, kDown}, 10}, {{kLeft}, 30}, {{kLeft, kDown}, 12}, {{kLeft}, 11},
    {{kLeft, kUp}, 30}, {{kLeft}, 18},
};

// On from the passage: the mailbox pulled until it tears loose and throws its
// letter out, the letter taken and read; the mailbox corner's stick taken to
// the first stick spawner's stick and let go there.
const KeySegment kLetterAndLadder[] = {
    // on to the mailbox
    {{kLeft, kUp}, 49}, {{kLeft}, 7}, {{kLeft, kUp}, 24}, {{kLeft}, 4},
    // X takes the mailbox; pulled away north-east until it tears loose
    {{'X'}, 1}, {{kRight, kDown, 'X'}, 11}, {{kRight, 'X'}, 34}, {{kUp, kRight, 'X'}, 10},
    // the box throws its letter out
    {{}, 40},
    // to the letter, X takes it
    {{kDown}, 18}, {{kLeft, kDown}, 12}, {{kDown}, 4}, {{}, 5}, {{kRight}, 6}, {{kUp, kRight}, 12},
    {{kRight}, 3}, {{}, 10}, {{'X'}, 1},
    // Z held with X: the letter is read
    {{'X', 'Z'}, 60}, {{'X'}, 10}, {{}, 30},
    // to the mailbox corner's stick, X takes it
    {{kLeft, kDown}, 18}, {{kDown}, 12}, {{kLeft, kDown}, 12}, {{kDown}, 12}, {{kLeft, kDown}, 1}, {{'X'}, 1},
    // carried round the wall's end and the sign to the spawner's stick, let go: make ladder
    {{kRight, kDown, 'X'}, 30}, {{kRight, 'X'}, 6}, {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 6},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 6}, {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 6},
    {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 12}, {{kRight, kDown, 'X'}, 12}, {{kRight, 'X'}, 6},
    {{kUp, kRight, 'X'}, 31}, {{kRight, 'X'}, 23}, {{kRight, kDown, 'X'}, 12}, {{'X'}, 5}, {{}, 60},
};

// On from the passage, on a 1280 x 720 screen (the letter's picture test):
// the mailbox pulled until it tears loose, as in kLetterAndLadder. A run on
// that screen (its view 1280 x 720, not the headless run's 800 x 600) does
// not repeat the headless run exactly, and the box's letter lands elsewhere:
// the player follows it there, takes it and reads it.
const KeySegment kLetterOnScreen[] = {
    // on to the mailbox; X takes it, pulled away north-east until it tears loose
    {{kLeft, kUp}, 49}, {{kLeft}, 7}, {{kLeft, kUp}, 24}, {{kLeft}, 4}, {{'X'}, 1}, {{kRight, kDown, 'X'}, 11},
    {{kRight, 'X'}, 34}, {{kUp, kRight, 'X'}, 10},
    // the box throws its letter out
    {{}, 40},
    // to the letter, X takes it; Z held with X: the letter is read
    {{kLeft, kDown}, 6}, {{kLeft}, 11}, {{kLeft, kUp}, 2}, {{}, 10}, {{'X'}, 1}, {{'X', 'Z'}, 60}, {{'X'}, 10},
    {{}, 30},
};

// On from the opening: once the neighbour is led out of the start area too,
// W, A, S and D each walk him for 40 steps, N makes him jump, and he walks
// through the passage to the mailbox corner's stick, which M takes.
const KeySegment kPlayerTwo[] = {
    // the neighbour led out of the start area too
    {{}, 30},
    // W walks the neighbour, then he stands
    {{'W'}, 40}, {{}, 30},
    // A walks the neighbour, then he stands
    {{'A'}, 40}, {{}, 30},
    // S walks the neighbour, then he stands
    {{'S'}, 40}, {{}, 30},
    // D walks the neighbour, then he stands
    {{'D'}, 40}, {{}, 30},
    // N: the neighbour jumps
    {{'N'}, 2}, {{}, 66},
    // the neighbour through the passage to the mailbox corner's stick; M takes it
    {{'S'}, 30}, {{'A', 'S'}, 35}, {{'S'}, 12}, {{'A', 'S'}, 12}, {{'S'}, 12}, {{'A', 'S'}, 12}, {{'S'}, 12},
    {{'A', 'S'}, 6}, {{'S'}, 12}, {{'A'}, 30}, {{'A', 'S'}, 12}, {{'A'}, 10}, {{'A', 'W'}, 24}, {{'A'}, 12},
    {{'A', 'W'}, 12}, {{'A'}, 6}, {{'A', 'W'}, 1}, {{'A'}, 24}, {{'A', 'W'}, 12}, {{'A'}, 6}, {{'A', 'W'}, 6},
    {{'A'}, 6}, {{'A', 'W'}, 18}, {{'A'}, 12}, {{'A', 'W'}, 12}, {{'A'}, 6}, {{'M'}, 21},
};

// On from the passage: through the mailbox corner, south of the shed, to
// the orchard's shovel, which X takes.
const KeySegment kToTheShovel[] = {
    // on through the mailbox corner, south of the shed, to the orchard
    {{kLeft, kUp}, 7}, {{kLeft}, 36}, {{kLeft, kUp}, 18}, {{kLeft}, 18},
    {{kLeft, kUp}, 9}, {{kLeft}, 24}, {{kLeft, kDown}, 36}, {{kDown}, 125}, {{kLeft, kDown}, 12},
    {{kDown}, 12}, {{kLeft, kDown}, 12}, {{kDown}, 12}, {{kLeft, kDown}, 12}, {{kDown}, 12},
    {{kLeft, kDown}, 12}, {{kDown}, 12}, {{kLeft, kDown}, 12}, {{kDown}, 1}, {{kLeft}, 36},
    {{kLeft, kDown}, 12}, {{kLeft}, 12}, {{kLeft, kDown}, 12}, {{kLeft}, 12}, {{kLeft, kDown}, 6},
    {{kLeft}, 6}, {{kLeft, kDown}, 6}, {{kLeft}, 6}, {{kLeft, kDown}, 6}, {{kLeft}, 6}, {{kLeft, kDown}, 2},
    {{kLeft}, 72}, {{kLeft, kDown}, 6}, {{kLeft}, 12}, {{kLeft, kDown}, 12}, {{kLeft}, 12},
    {{kLeft, kDown}, 6}, {{kLeft}, 5}, {{kLeft, kDown}, 60}, {{kLeft}, 29}, {{kLeft, kUp}, 42}, {{kLeft}, 5},
    // X takes the shovel
    {{'X'}, 21},
};

// On from the shovel: a hole dug with Z; the shovel carried south past the
// sheep fold and the thicket to the playground, and a second hole dug beside
// the buried tyre, which pops out of the ground.
const KeySegment kShovelAndHoles[] = {
    // Z held with X: the shovel digs a hole
    {{'X', 'Z'}, 56}, {{'X'}, 20},
    // the shovel carried south past the fold and the thicket to the playground
    {{kDown, 'X'}, 60}, {{kLeft, kDown, 'X'}, 5}, {{kDown, 'X'}, 18}, {{kLeft, kDown, 'X'}, 18},
    {{kDown, 'X'}, 12}, {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 12}, {{kLeft, kDown, 'X'}, 12},
    {{kDown, 'X'}, 4}, {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 12}, {{kLeft, kDown, 'X'}, 12},
    {{kDown, 'X'}, 24}, {{kLeft, kDown, 'X'}, 6}, {{kDown, 'X'}, 12}, {{kLeft, kDown, 'X'}, 6},
    {{kDown, 'X'}, 68}, {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 6}, {{kLeft, kDown, 'X'}, 6},
    {{kDown, 'X'}, 6}, {{kLeft, kDown, 'X'}, 6}, {{kDown, 'X'}, 43}, {{kLeft, kDown, 'X'}, 18},
    {{kDown, 'X'}, 12}, {{kLeft, kDown, 'X'}, 123}, {{kLeft, 'X'}, 21},
    // beside the buried tyre, Z held with X: a hole, and the tyre pops out of the ground
    {{kLeft, kUp, 'X'}, 11}, {{'X', 'Z'}, 56}, {{'X'}, 30},
    // the shovel let go
    {{}, 30},
};

// On from the shovel's route's end at the playground: the dug-out tyre taken to
// the nearest bare wheel of the go-kart and let go there (fix wheel), then the
// playground's free tyre to another.
const KeySegment kKartWheels[] = {
    // to the dug-out tyre, X takes it
    {{kLeft}, 30}, {{kLeft, kUp}, 18}, {{kLeft}, 8}, {{'X'}, 11},
    // carried to a bare wheel of the go-kart and let go there: fix wheel
    {{kLeft, 'X'}, 18}, {{kLeft, kUp, 'X'}, 18}, {{kLeft, 'X'}, 12}, {{kLeft, kUp, 'X'}, 12},
    {{kLeft, 'X'}, 12}, {{kLeft, kUp, 'X'}, 15}, {{'X'}, 5}, {{}, 40},
    // to the free tyre, X takes it
    {{kLeft}, 42}, {{kLeft, kDown}, 10}, {{'X'}, 1},
    // carried to a bare wheel of the go-kart and let go there: fix wheel
    {{kRight, 'X'}, 18}, {{kRight, kUp, 'X'}, 12}, {{'X'}, 5}, {{}, 40},
};

// On from the shovel: the sheep pen task. Z with X digs a hole beside the
// middle post of the fold's fence, which knocks the post down and opens the
// fold; a second hole beside the post that the open land's sheep is tethered
// to knocks that post down and unties the rope. The shovel let go, the
// orchard's apple taken, and held: the tethered sheep, then the fold's sheep
// follow it, slowly, east across the open land into the sheep pen, where the
// third sheep grazes.
const KeySegment kSheepPen[] = {
    // south-east to the fold's fence, facing its middle post: a hole beside it
    {{kRight, kDown, 'X'}, 156}, {{kDown, 'X'}, 6}, {{kRight, kDown, 'X'}, 6}, {{kDown, 'X'}, 6},
    {{kRight, kDown, 'X'}, 6}, {{kLeft, kDown, 'X'}, 15}, {{'X', 'Z'}, 56}, {{'X'}, 20},
    // north to the tethered sheep's post, facing it: a hole beside it
    {{kUp, 'X'}, 192}, {{kLeft, kUp, 'X'}, 18}, {{kUp, 'X'}, 26}, {{'X', 'Z'}, 56}, {{'X'}, 20},
    // the shovel let go; west to the orchard's apple, X takes it
    {{}, 10}, {{kLeft}, 186}, {{kLeft, kDown}, 12}, {{kLeft, kUp, 'X'}, 10}, {{'X'}, 10},
    // with the apple held: to the tethered sheep, which follows, south to the fold's sheep, which follows
    // too, and east with both into the sheep pen
    {{kRight, 'X'}, 30}, {{'X'}, 309}, {{kRight, 'X'}, 6}, {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 6},
    {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 21}, {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 12},
    {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 9}, {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 39},
    {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 9}, {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 9},
    {{kRight, kDown, 'X'}, 9}, {{kRight, 'X'}, 9}, {{kDown, 'X'}, 3}, {{kLeft, kDown, 'X'}, 9}, {{kDown, 'X'}, 51},
    {{'X'}, 21}, {{kDown, 'X'}, 6}, {{'X'}, 12}, {{kDown, 'X'}, 3}, {{'X'}, 6}, {{kDown, 'X'}, 6}, {{'X'}, 18},
    {{kDown, 'X'}, 9}, {{'X'}, 15}, {{kDown, 'X'}, 42}, {{'X'}, 9}, {{kDown, 'X'}, 6}, {{'X'}, 3}, {{kDown, 'X'}, 3},
    {{'X'}, 12}, {{kDown, 'X'}, 3}, {{'X'}, 3}, {{kDown, 'X'}, 3}, {{'X'}, 3}, {{kDown, 'X'}, 3}, {{'X'}, 15},
    {{kDown, 'X'}, 6}, {{'X'}, 6}, {{kDown, 'X'}, 3}, {{'X'}, 15}, {{kDown, 'X'}, 6}, {{'X'}, 15}, {{kDown, 'X'}, 3},
    {{'X'}, 6}, {{kDown, 'X'}, 6}, {{'X'}, 135}, {{kLeft, kDown, 'X'}, 72}, {{kDown, 'X'}, 9}, {{'X'}, 63},
    {{kUp, 'X'}, 9}, {{kRight, kUp, 'X'}, 156}, {{'X'}, 15}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 12},
    {{kRight, kUp, 'X'}, 6}, {{'X'}, 15}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 6}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 18},
    {{kRight, kUp, 'X'}, 3}, {{'X'}, 12}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 6}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 21},
    {{kRight, kUp, 'X'}, 6}, {{'X'}, 18}, {{kRight, kUp, 'X'}, 3}, {{kRight, 'X'}, 3}, {{'X'}, 18},
    {{kRight, kUp, 'X'}, 6}, {{'X'}, 18}, {{kRight, 'X'}, 6}, {{'X'}, 9}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 18},
    {{kRight, 'X'}, 3}, {{'X'}, 21}, {{kRight, 'X'}, 3}, {{'X'}, 24}, {{kRight, 'X'}, 3}, {{'X'}, 21},
    {{kRight, 'X'}, 3}, {{'X'}, 21}, {{kRight, 'X'}, 6}, {{'X'}, 27}, {{kRight, 'X'}, 6}, {{'X'}, 21},
    {{kRight, 'X'}, 3}, {{'X'}, 12}, {{kRight, 'X'}, 6}, {{'X'}, 15}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 6},
    {{kRight, kUp, 'X'}, 3}, {{'X'}, 12}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 9}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 18},
    {{kRight, kUp, 'X'}, 6}, {{'X'}, 12}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 9}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 15},
    {{kRight, kUp, 'X'}, 6}, {{'X'}, 12}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 6}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 12},
    {{kRight, kUp, 'X'}, 3}, {{'X'}, 6}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 12}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 9},
    {{kRight, kUp, 'X'}, 3}, {{kRight, 'X'}, 3}, {{'X'}, 9}, {{kRight, 'X'}, 3}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 9},
    {{kRight, 'X'}, 6}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 6}, {{kRight, kUp, 'X'}, 3}, {{kRight, 'X'}, 6},
    {{kRight, kUp, 'X'}, 9}, {{kRight, 'X'}, 3}, {{kRight, kUp, 'X'}, 6}, {{kRight, 'X'}, 3},
    {{kRight, kUp, 'X'}, 12}, {{kRight, 'X'}, 3}, {{kRight, kUp, 'X'}, 42}, {{kRight, 'X'}, 3},
    {{kRight, kUp, 'X'}, 78}, {{kRight, 'X'}, 3}, {{kRight, kUp, 'X'}, 45}, {{kRight, 'X'}, 3},
    {{kRight, kUp, 'X'}, 21}, {{kRight, 'X'}, 3}, {{kRight, kUp, 'X'}, 228}, {{kUp, 'X'}, 63}, {{kLeft, kUp, 'X'}, 9},
    {{kRight, kUp, 'X'}, 36}, {{'X'}, 24}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 18}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 48},
    {{kRight, kUp, 'X'}, 6}, {{'X'}, 30}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 12}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 24},
    {{kRight, kUp, 'X'}, 6}, {{'X'}, 18}, {{kUp, 'X'}, 12}, {{'X'}, 12}, {{kUp, 'X'}, 6}, {{kRight, kUp, 'X'}, 3},
    {{'X'}, 15}, {{kUp, 'X'}, 6}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 9}, {{kRight, kUp, 'X'}, 3}, {{'X'}, 9},
    {{kRight, kUp, 'X'}, 6}, {{'X'}, 21}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 15}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 15},
    {{kRight, kUp, 'X'}, 3}, {{'X'}, 6}, {{kRight, kUp, 'X'}, 6}, {{'X'}, 18}, {{kUp, 'X'}, 6},
    {{kRight, kUp, 'X'}, 3}, {{kUp, 'X'}, 3}, {{'X'}, 12}, {{kRight, kUp, 'X'}, 3}, {{kUp, 'X'}, 3}, {{'X'}, 39},
};

// On from the shovel: the orchard task. Three holes dug in the orchard; the
// orchard's apple planted in the first and watered with the watering can
// until it grows into a tree of the player's own; an apple shaken from the
// crown of the open land's tree (pulling the trunk sways the crown) planted
// in the second and watered; the first grown tree's new apple shaken down,
// planted in the third and watered: three trees of the player's own within
// 300 of (-643, 543).
const KeySegment kOrchard[] = {
    // three holes dug in a row west of the boulder, Z held with X at each; the shovel let go
    {{kUp, kRight, 'X'}, 9}, {{kUp, 'X'}, 11}, {{kUp, kRight, 'X'}, 1}, {{kLeft, kUp, 'X'}, 11}, {{kLeft, 'X'}, 1},
    {{'X', 'Z'}, 56}, {{'X'}, 20}, {{kDown, 'X'}, 22}, {{kLeft, kDown, 'X'}, 11}, {{kLeft, kUp, 'X'}, 13},
    {{'X', 'Z'}, 56}, {{'X'}, 20}, {{kDown, 'X'}, 19}, {{kLeft, kDown, 'X'}, 11}, {{kDown, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 13}, {{'X', 'Z'}, 56}, {{'X'}, 20}, {{}, 20},
    // round the boulder to the orchard's apple
    {{kUp, kRight}, 31}, {{kRight}, 14}, {{kUp, kRight}, 85}, {{kRight}, 1}, {{kUp}, 12}, {{kLeft, kUp}, 4},
    // X takes the apple; carried to the first hole and let go there: plant apple
    {{kLeft, kUp}, 14}, {{}, 5}, {{'X'}, 11}, {{kDown, 'X'}, 37}, {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 1},
    {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 4}, {{'X'}, 5}, {{}, 40},
    // round the boulder to the watering can, which X takes
    {{kDown}, 19}, {{kRight, kDown}, 28}, {{kRight}, 34}, {{kUp, kRight}, 52}, {{kRight}, 14}, {{}, 5}, {{'X'}, 12},
    // back to the planted apple: Z held with X waters it until it grows into a tree; the can let go
    {{kLeft, 'X'}, 17}, {{kLeft, kDown, 'X'}, 16}, {{kLeft, 'X'}, 44}, {{kLeft, kDown, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 30}, {{kLeft, 'X'}, 7}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 13}, {{'X', 'Z'}, 100},
    {{'X'}, 10}, {{}, 20},
    // east across the open land to the tree whose crown holds an apple; X takes its trunk, pulled west and east
    // until the apple falls
    {{kDown}, 30}, {{kRight, kDown}, 90}, {{kDown}, 33}, {{kRight, kDown}, 49}, {{kRight}, 50}, {{kUp, kRight}, 19},
    {{kRight}, 62}, {{kUp, kRight}, 7}, {{kRight}, 104}, {{kUp, kRight}, 29}, {{kRight}, 16}, {{kUp, kRight}, 40},
    {{'X'}, 15}, {{kLeft, 'X'}, 20}, {{kRight, 'X'}, 20}, {{kLeft, 'X'}, 20}, {{kRight, 'X'}, 20},
    {{kLeft, 'X'}, 20}, {{kRight, 'X'}, 20}, {{'X'}, 30}, {{}, 30},
    // X takes the fallen apple; carried back to the second hole and let go there: plant apple
    {{kLeft}, 39}, {{kLeft, kDown}, 21}, {{kLeft}, 14}, {{kLeft, kDown}, 2}, {{}, 5}, {{'X'}, 11},
    {{kLeft, kDown, 'X'}, 48}, {{kLeft, 'X'}, 73}, {{kLeft, kDown, 'X'}, 12}, {{kLeft, 'X'}, 56},
    {{kLeft, kDown, 'X'}, 15}, {{kLeft, 'X'}, 8}, {{kLeft, kDown, 'X'}, 42}, {{kLeft, 'X'}, 22},
    {{kLeft, kDown, 'X'}, 14}, {{kLeft, 'X'}, 28}, {{kLeft, kUp, 'X'}, 65}, {{kLeft, 'X'}, 26},
    {{kLeft, kUp, 'X'}, 68}, {{kUp, 'X'}, 5}, {{kLeft, kUp, 'X'}, 4}, {{kLeft, 'X'}, 13}, {{kLeft, kUp, 'X'}, 5},
    {{'X'}, 5}, {{}, 30},
    // to the can by the first tree; the second planted apple watered until it grows
    {{kUp, kRight}, 28}, {{kUp}, 22}, {{kLeft, kUp}, 10}, {{}, 5}, {{'X'}, 12}, {{kDown, 'X'}, 28},
    {{kLeft, kDown, 'X'}, 14}, {{kDown, 'X'}, 4}, {{kLeft, kDown, 'X'}, 7}, {{kLeft, 'X'}, 10}, {{'X', 'Z'}, 100},
    {{'X'}, 10}, {{}, 10},
    // the first grown tree's crown holds an apple now: its trunk shaken until the apple falls
    {{kUp, kRight}, 16}, {{kRight}, 11}, {{kUp}, 17}, {{kLeft, kUp}, 3}, {{'X'}, 15}, {{kRight, 'X'}, 20},
    {{kLeft, 'X'}, 20}, {{kRight, 'X'}, 20}, {{kLeft, 'X'}, 20}, {{kRight, 'X'}, 20}, {{kLeft, 'X'}, 20},
    {{'X'}, 30}, {{}, 40},
    // X takes the apple; carried to the third hole and let go there: plant apple
    {{kUp}, 31}, {{kUp, kRight}, 1}, {{kLeft, kUp}, 27}, {{kUp}, 17}, {{kLeft, kUp}, 7}, {{}, 5}, {{'X'}, 11},
    {{kDown, 'X'}, 51}, {{kRight, kDown, 'X'}, 6}, {{kDown, 'X'}, 29}, {{kRight, kDown, 'X'}, 17},
    {{kDown, 'X'}, 25}, {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 8}, {{kLeft, kDown, 'X'}, 10}, {{kLeft, 'X'}, 5},
    {{kLeft, kUp, 'X'}, 10}, {{'X'}, 5}, {{}, 30},
    // the can taken; the third planted apple watered until it grows: the third tree of the player's own in the
    // orchard
    {{kUp, kRight}, 8}, {{kRight}, 10}, {{kLeft, kUp}, 13}, {{}, 5}, {{'X'}, 12}, {{kDown, 'X'}, 12},
    {{kRight, kDown, 'X'}, 13}, {{kDown, 'X'}, 1}, {{kLeft, 'X'}, 7}, {{kLeft, kUp, 'X'}, 10}, {{'X', 'Z'}, 100},
    {{'X'}, 10}, {{}, 60},
};

// On from the shovel: the shovel carried east across the open land north of
// the middle thicket, south between the thicket and the garden's eastern
// edge into the forest, and between the forest's wall and the edge into the
// ending arena's lobe; north of the red cross, a hole dug toward it (within
// 90 of its centre, so the treasure comes up: the end letter and the cart),
// the shovel let go, the end letter taken and read.
const KeySegment kToTheRedCross[] = {
    // east, south and east again to the red cross, the shovel held
    {{kRight, kDown, 'X'}, 90}, {{kDown, 'X'}, 33}, {{kRight, kDown, 'X'}, 50}, {{kRight, 'X'}, 50},
    {{kUp, kRight, 'X'}, 19}, {{kRight, 'X'}, 62}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 73},
    {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 81}, {{kUp, kRight, 'X'}, 5}, {{kRight, 'X'}, 50},
    {{kRight, kDown, 'X'}, 23}, {{kRight, 'X'}, 17}, {{kRight, kDown, 'X'}, 154}, {{kDown, 'X'}, 11},
    {{kRight, kDown, 'X'}, 13}, {{kRight, 'X'}, 76}, {{kUp, kRight, 'X'}, 18}, {{kRight, 'X'}, 69},
    {{kRight, kDown, 'X'}, 16}, {{kRight, 'X'}, 29}, {{kUp, kRight, 'X'}, 40}, {{kRight, 'X'}, 15},
    {{kUp, kRight, 'X'}, 4}, {{kUp, 'X'}, 36}, {{kUp, kRight, 'X'}, 9}, {{kUp, 'X'}, 74}, {{kUp, kRight, 'X'}, 33},
    {{kUp, 'X'}, 13}, {{kLeft, kUp, 'X'}, 21}, {{kUp, 'X'}, 14},
    // facing the cross, Z held with X: a hole
    {{kLeft, 'X'}, 13}, {{'X', 'Z'}, 56}, {{'X'}, 20},
    // the shovel let go; to the end letter, X takes it; Z held with X: it is read
    {{}, 60}, {{kUp}, 15}, {{}, 10}, {{'X'}, 1}, {{'X', 'Z'}, 60}, {{'X'}, 10}, {{}, 30},
};

// On from the sheep pen (kSheepPen), in the same game: the orchard task. The
// orchard's apple, which led the sheep, is carried back to the orchard and
// the shovel fetched from the tethered sheep's post to where the orchard's
// route (kOrchard) takes it; from there that route's keys, steered back onto
// its path wherever this game has drifted from it. The open land's tree has
// no apple left in this game: the second apple comes from the crown of the
// orchard's nearest tree, the third from the first grown tree, each taken
// where it falls.
const KeySegment kPenThenOrchard[] = {
    // the orchard's apple, held since the pen, carried back west along the sheep's way and let go where it lay
    {{kDown, 'X'}, 5}, {{kLeft, kDown, 'X'}, 5}, {{kDown, 'X'}, 3}, {{kLeft, kDown, 'X'}, 16}, {{kLeft, 'X'}, 5},
    {{kLeft, kDown, 'X'}, 14}, {{kDown, 'X'}, 7}, {{kLeft, kDown, 'X'}, 22}, {{kLeft, 'X'}, 4},
    {{kLeft, kDown, 'X'}, 8}, {{kLeft, 'X'}, 6}, {{kLeft, kDown, 'X'}, 11}, {{kLeft, 'X'}, 5},
    {{kLeft, kDown, 'X'}, 37}, {{kLeft, 'X'}, 10}, {{kDown, 'X'}, 14}, {{kLeft, kDown, 'X'}, 9}, {{kDown, 'X'}, 5},
    {{kLeft, kDown, 'X'}, 4}, {{kDown, 'X'}, 3}, {{kLeft, kDown, 'X'}, 32}, {{kLeft, 'X'}, 33},
    {{kLeft, kUp, 'X'}, 33}, {{kLeft, 'X'}, 6}, {{kLeft, kDown, 'X'}, 9}, {{kLeft, 'X'}, 4},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 1}, {{kLeft, kDown, 'X'}, 8}, {{kDown, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 8}, {{kDown, 'X'}, 3}, {{kLeft, kDown, 'X'}, 4}, {{kDown, 'X'}, 5},
    {{kLeft, kDown, 'X'}, 19}, {{kDown, 'X'}, 2}, {{kLeft, kDown, 'X'}, 11}, {{kLeft, 'X'}, 7},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 1}, {{kLeft, kDown, 'X'}, 5}, {{kLeft, 'X'}, 5},
    {{kLeft, kDown, 'X'}, 11}, {{kLeft, 'X'}, 7}, {{kLeft, kDown, 'X'}, 10}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 48}, {{kDown, 'X'}, 2}, {{kLeft, kDown, 'X'}, 32}, {{kDown, 'X'}, 5},
    {{kLeft, kDown, 'X'}, 103}, {{kUp, kRight, 'X'}, 26}, {{kUp, 'X'}, 47}, {{kLeft, kUp, 'X'}, 42},
    {{kLeft, 'X'}, 6}, {{kUp, 'X'}, 32}, {{kLeft, kUp, 'X'}, 8}, {{kUp, 'X'}, 5}, {{kLeft, kUp, 'X'}, 4},
    {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 10}, {{kLeft, kUp, 'X'}, 6}, {{kUp, 'X'}, 5},
    {{kLeft, kUp, 'X'}, 4}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1},
    {{kLeft, 'X'}, 34}, {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 26}, {{kLeft, kDown, 'X'}, 7}, {{kLeft, 'X'}, 72},
    {{kLeft, kUp, 'X'}, 3}, {{kLeft, 'X'}, 27}, {{kLeft, kDown, 'X'}, 6}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 9},
    // east to the shovel, let go by the tethered sheep's post
    {{}, 20}, {{kRight, kDown}, 17}, {{kRight}, 14}, {{kUp, kRight}, 5}, {{kRight}, 18}, {{kRight, kDown}, 3},
    {{kRight}, 7}, {{kRight, kDown}, 6}, {{kRight}, 4}, {{kRight, kDown}, 4}, {{kRight}, 5}, {{kRight, kDown}, 4},
    {{kRight}, 3}, {{kRight, kDown}, 3}, {{kRight}, 3}, {{kRight, kDown}, 2}, {{kRight}, 2}, {{kRight, kDown}, 7},
    {{kRight}, 5}, {{kRight, kDown}, 3}, {{kRight}, 2}, {{kRight, kDown}, 1}, {{kRight}, 1}, {{kRight, kDown}, 2},
    {{kRight}, 1}, {{kRight, kDown}, 7}, {{kRight}, 5}, {{kRight, kDown}, 3}, {{kRight}, 3}, {{kRight, kDown}, 3},
    {{kRight}, 1}, {{kRight, kDown}, 8}, {{kRight}, 6}, {{kRight, kDown}, 3}, {{kRight}, 2}, {{kRight, kDown}, 10},
    {{kRight}, 6}, {{kRight, kDown}, 3}, {{kRight}, 2}, {{kRight, kDown}, 2}, {{kRight}, 1}, {{kRight, kDown}, 9},
    {{kRight}, 6}, {{kRight, kDown}, 3}, {{kRight}, 2}, {{kRight, kDown}, 7}, {{kRight}, 6}, {{kRight, kDown}, 4},
    {{kRight}, 2},
    // X takes the shovel; carried back to where the orchard's route takes it
    {{kUp, kRight}, 1}, {{kUp}, 15}, {{kUp, kRight}, 5}, {{kUp}, 2}, {{kRight}, 2}, {{kRight, kDown}, 1}, {{}, 5},
    {{'X'}, 12}, {{kDown, 'X'}, 16}, {{kLeft, kDown, 'X'}, 6}, {{kDown, 'X'}, 28}, {{kRight, kDown, 'X'}, 18},
    {{kDown, 'X'}, 42}, {{kRight, kDown, 'X'}, 11}, {{kDown, 'X'}, 40}, {{kLeft, kDown, 'X'}, 42},
    {{kDown, 'X'}, 29}, {{kUp, kRight, 'X'}, 1}, {{kUp, 'X'}, 7}, {{kUp, kRight, 'X'}, 5}, {{kUp, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 22}, {{kLeft, 'X'}, 7}, {{kLeft, kUp, 'X'}, 4}, {{kLeft, 'X'}, 3}, {{kLeft, kUp, 'X'}, 42},
    {{kLeft, 'X'}, 7}, {{kLeft, kUp, 'X'}, 4}, {{kLeft, 'X'}, 3}, {{kLeft, kUp, 'X'}, 3}, {{kLeft, 'X'}, 11},
    {{kLeft, kUp, 'X'}, 7}, {{kLeft, 'X'}, 4}, {{kLeft, kUp, 'X'}, 1}, {{kLeft, 'X'}, 6}, {{kLeft, kUp, 'X'}, 7},
    {{kLeft, 'X'}, 7}, {{kLeft, kUp, 'X'}, 11}, {{kLeft, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kLeft, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 14}, {{kLeft, 'X'}, 6}, {{kLeft, kUp, 'X'}, 6}, {{kLeft, 'X'}, 1},
    // as the orchard's route: three holes dug, the apple planted and watered until it grows into the first tree
    {{kUp, kRight, 'X'}, 11}, {{kUp, 'X'}, 10}, {{kLeft, kUp, 'X'}, 11}, {{kLeft, 'X'}, 1}, {{kLeft, 'X', 'Z'}, 2},
    {{kLeft, kDown, 'X', 'Z'}, 1}, {{kDown, 'X', 'Z'}, 1}, {{kRight, kDown, 'X', 'Z'}, 52},
    {{kRight, kDown, 'X'}, 5}, {{'X'}, 8}, {{kLeft, kUp, 'X'}, 1}, {{'X'}, 6}, {{kDown, 'X'}, 22},
    {{kLeft, kDown, 'X'}, 11}, {{kLeft, kUp, 'X'}, 13}, {{'X', 'Z'}, 56}, {{'X'}, 20}, {{kDown, 'X'}, 19},
    {{kLeft, kDown, 'X'}, 11}, {{kDown, 'X'}, 1}, {{kLeft, kUp, 'X'}, 13}, {{'X', 'Z'}, 56}, {{'X'}, 20}, {{}, 20},
    {{kUp, kRight}, 31}, {{kRight}, 14}, {{kUp, kRight}, 41}, {{kUp}, 1}, {{kUp, kRight}, 11}, {{kUp}, 2},
    {{kUp, kRight}, 32}, {{kUp}, 11}, {{kLeft, kUp}, 18}, {{}, 5}, {{'X'}, 11}, {{kDown, 'X'}, 38},
    {{kLeft, kDown, 'X'}, 11}, {{kDown, 'X'}, 1}, {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 4}, {{'X'}, 5}, {{}, 40},
    {{kDown}, 19}, {{kRight, kDown}, 28}, {{kRight}, 34}, {{kUp, kRight}, 52}, {{kRight}, 14}, {{}, 5}, {{'X'}, 12},
    {{kLeft, 'X'}, 17}, {{kLeft, kDown, 'X'}, 16}, {{kLeft, 'X'}, 6}, {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 38},
    {{kLeft, kUp, 'X'}, 25}, {{kLeft, 'X'}, 6}, {{kLeft, kUp, 'X'}, 5}, {{kUp, 'X'}, 12}, {{kUp, kRight, 'X'}, 2},
    {{kUp, kRight, 'X', 'Z'}, 1}, {{kDown, 'X', 'Z'}, 2}, {{kLeft, kDown, 'X', 'Z'}, 3}, {{'X', 'Z'}, 10},
    {{kUp, kRight, 'X', 'Z'}, 1}, {{'X', 'Z'}, 83}, {{'X'}, 10}, {{}, 20}, {{kDown}, 21},
    // an apple shaken from the crown of the orchard's nearest tree by its trunk; X takes it where it falls
    {{kLeft}, 32}, {{kLeft, kDown}, 6}, {{kLeft}, 4}, {{kLeft, kDown}, 3}, {{kLeft}, 3}, {{kLeft, kDown}, 2},
    {{kLeft}, 2}, {{kLeft, kDown}, 2}, {{kLeft}, 3}, {{kLeft, kDown}, 3}, {{kLeft}, 4}, {{kLeft, kDown}, 4},
    {{kLeft}, 4}, {{kLeft, kDown}, 2}, {{kLeft}, 1}, {{kLeft, kDown}, 1}, {{kLeft}, 2}, {{kLeft, kDown}, 2},
    {{kLeft}, 2}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 1},
    {{kLeft}, 1}, {{kLeft, kDown}, 2}, {{kLeft}, 3}, {{kLeft, kDown}, 3}, {{kLeft}, 3}, {{kLeft, kDown}, 17},
    {{}, 3}, {{'X'}, 15}, {{kLeft, 'X'}, 20}, {{kRight, 'X'}, 20}, {{kLeft, 'X'}, 20}, {{kRight, 'X'}, 20},
    {{kLeft, 'X'}, 20}, {{kRight, 'X'}, 20}, {{'X'}, 30}, {{}, 30}, {{kDown}, 32}, {{kRight, kDown}, 7},
    {{kDown}, 4}, {{kRight, kDown}, 3}, {{kDown}, 2}, {{kRight, kDown}, 2}, {{kDown}, 1}, {{kRight, kDown}, 10},
    {{kDown}, 7}, {{kRight, kDown}, 4}, {{kDown}, 3}, {{kRight, kDown}, 2}, {{kDown}, 1}, {{kRight, kDown}, 1},
    {{kDown}, 4}, {{}, 3}, {{'X'}, 12},
    // as the orchard's route: carried to the second hole, planted and watered until it grows into the second tree
    {{kRight, 'X'}, 73}, {{kUp, kRight, 'X'}, 8}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 1},
    {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 1}, {{kLeft, 'X'}, 2}, {{kLeft, kUp, 'X'}, 3}, {{kLeft, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 2}, {{kLeft, 'X'}, 4}, {{kLeft, kUp, 'X'}, 10}, {{kLeft, 'X'}, 10}, {{kLeft, kUp, 'X'}, 2},
    {{kLeft, 'X'}, 1}, {{kLeft, kUp, 'X'}, 8}, {{kUp, 'X'}, 6}, {{kLeft, kUp, 'X'}, 6}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 8}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 10}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 6}, {{kLeft, kUp, 'X'}, 8}, {{kLeft, 'X'}, 12}, {{kLeft, kUp, 'X'}, 7}, {{kUp, 'X'}, 1},
    {{kRight, kDown, 'X'}, 4}, {{kRight, kDown}, 2}, {{}, 5}, {{kLeft, kUp}, 2}, {{}, 21}, {{kUp, kRight}, 28},
    {{kUp}, 12}, {{kUp, kRight}, 1}, {{kRight}, 1}, {{kUp, kRight}, 7}, {{kUp}, 4}, {{kLeft, kUp}, 6}, {{kLeft}, 3},
    {{kLeft, kDown}, 1}, {{kDown}, 1}, {{kRight, kDown}, 1}, {{kRight, kDown, 'X'}, 3}, {{'X'}, 6},
    {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 3}, {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 19},
    {{kLeft, kDown, 'X'}, 16}, {{kDown, 'X'}, 3}, {{kLeft, kDown, 'X'}, 8}, {{kLeft, 'X'}, 8},
    {{kLeft, kUp, 'X'}, 4}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X', 'Z'}, 4}, {{kLeft, kUp, 'X', 'Z'}, 1},
    {{'X', 'Z'}, 95}, {{'X'}, 10}, {{}, 10}, {{kUp, kRight}, 16}, {{kRight}, 11}, {{kUp}, 17}, {{kLeft, kUp}, 3},
    {{'X'}, 15}, {{kRight, 'X'}, 20}, {{kLeft, 'X'}, 15}, {{kLeft, kDown, 'X'}, 4}, {{kDown, 'X'}, 1},
    {{kRight, 'X'}, 17}, {{kUp, kRight, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kRight, 'X'}, 1}, {{kLeft, 'X'}, 17},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 1}, {{kRight, 'X'}, 20}, {{kLeft, 'X'}, 20}, {{'X'}, 30}, {{}, 1},
    // the first grown tree's new apple shaken down; X takes it where it falls
    {{}, 39}, {{kUp}, 20}, {{kUp, kRight}, 1}, {{kRight, kDown}, 74}, {{kRight}, 7}, {{kRight, kDown}, 6}, {{}, 3},
    {{'X'}, 12}, {{kLeft, kUp, 'X'}, 73}, {{kUp, 'X'}, 19}, {{kLeft, kUp, 'X'}, 7}, {{kUp, 'X'}, 5},
    {{kLeft, kUp, 'X'}, 4}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 4},
    {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2},
    // as the orchard's route: carried to the third hole, planted and watered: the third tree of the player's own
    {{'X'}, 9}, {{kDown, 'X'}, 52}, {{kRight, kDown, 'X'}, 6}, {{kDown, 'X'}, 31}, {{kRight, kDown, 'X'}, 1},
    {{kRight, 'X'}, 5}, {{kRight, kDown, 'X'}, 7}, {{kDown, 'X'}, 24}, {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 7},
    {{kLeft, kDown, 'X'}, 8}, {{kLeft, 'X'}, 7}, {{kLeft, kUp, 'X'}, 11}, {{kUp, 'X'}, 2}, {{kRight, kDown, 'X'}, 3},
    {{kDown, 'X'}, 2}, {{kLeft, 'X'}, 1}, {{'X'}, 1}, {{}, 6}, {{kUp}, 1}, {{}, 23}, {{kUp, kRight}, 8},
    {{kRight}, 10}, {{kLeft, kUp}, 13}, {{}, 5}, {{'X'}, 12}, {{kDown, 'X'}, 12}, {{kRight, kDown, 'X'}, 13},
    {{kDown, 'X'}, 1}, {{kLeft, 'X'}, 7}, {{kLeft, kUp, 'X'}, 10}, {{'X', 'Z'}, 100}, {{'X'}, 10}, {{}, 60},
};

// On from the orchard (kPenThenOrchard), in the same game: back to the
// mailbox, pulled as in kLetterAndLadder until it throws out what waits in it
// (the letter and both pieces); one piece taken to the other and let go there.
const KeySegment kTwoPiecesCombined[] = {
    // back through the orchard's way, reversed, to the passage's end by the mailbox corner
    {{kUp, kRight}, 9}, {{kRight}, 6}, {{kUp, kRight}, 4}, {{kRight}, 3}, {{kUp, kRight}, 3}, {{kRight}, 3},
    {{kUp, kRight}, 3}, {{kRight}, 3}, {{kUp, kRight}, 3}, {{kRight}, 3}, {{kUp, kRight}, 3}, {{kRight}, 3},
    {{kUp, kRight}, 1}, {{kRight}, 3}, {{kRight, kDown}, 42}, {{kRight}, 14}, {{kUp, kRight}, 3}, {{kRight}, 29},
    {{kUp, kRight}, 7}, {{kRight}, 12}, {{kUp, kRight}, 7}, {{kRight}, 5}, {{kUp, kRight}, 1}, {{kRight}, 48},
    {{kRight, kDown}, 7}, {{kRight}, 4}, {{kRight, kDown}, 3}, {{kRight}, 4}, {{kRight, kDown}, 4}, {{kRight}, 4},
    {{kRight, kDown}, 12}, {{kRight}, 7}, {{kRight, kDown}, 3}, {{kRight}, 2}, {{kRight, kDown}, 7}, {{kRight}, 9},
    {{kRight, kDown}, 5}, {{kRight}, 16}, {{kRight, kDown}, 6}, {{kRight}, 14}, {{kUp, kRight}, 6}, {{kRight}, 10},
    {{kUp, kRight}, 7}, {{kRight}, 8}, {{kUp, kRight}, 5}, {{kRight}, 3}, {{kUp, kRight}, 2}, {{kRight}, 1},
    {{kUp, kRight}, 1}, {{kRight}, 2}, {{kUp, kRight}, 1}, {{kRight}, 9}, {{kUp, kRight}, 7}, {{kRight}, 22},
    {{kUp, kRight}, 2}, {{kRight}, 17}, {{kUp, kRight}, 13}, {{kUp}, 8}, {{kUp, kRight}, 10}, {{kUp}, 7},
    {{kUp, kRight}, 6}, {{kUp}, 4}, {{kUp, kRight}, 3}, {{kUp}, 3}, {{kUp, kRight}, 3}, {{kUp}, 3},
    {{kUp, kRight}, 2}, {{kUp}, 5}, {{kUp, kRight}, 4}, {{kUp}, 3}, {{kUp, kRight}, 2}, {{kUp}, 1},
    {{kUp, kRight}, 1}, {{kUp}, 2}, {{kUp, kRight}, 1}, {{kUp}, 6}, {{kUp, kRight}, 5}, {{kUp}, 3},
    {{kUp, kRight}, 2}, {{kUp}, 2}, {{kUp, kRight}, 2}, {{kUp}, 8}, {{kUp, kRight}, 6}, {{kUp}, 4},
    {{kUp, kRight}, 2}, {{kUp}, 156}, {{kUp, kRight}, 8}, {{kUp}, 5}, {{kUp, kRight}, 4}, {{kUp}, 4},
    {{kUp, kRight}, 3}, {{kUp}, 13}, {{kUp, kRight}, 21}, {{kUp}, 33}, {{kUp, kRight}, 9}, {{kUp}, 4},
    {{kUp, kRight}, 2}, {{kUp}, 1}, {{kUp, kRight}, 1},
    // on to where the mailbox's route takes the box
    {{kLeft, kDown}, 16}, {{kLeft}, 51}, {{kLeft, kUp}, 1}, {{kLeft}, 5}, {{kLeft, kDown}, 10}, {{kLeft}, 3},
    {{kLeft, kUp}, 1}, {{kUp, kRight}, 2}, {{kRight}, 4},
    // as the mailbox's route: X takes the box, pulled until it tears loose and throws out the letter and both pieces
    {{'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 7}, {{kUp, 'X'}, 3},
    {{kUp, kRight, 'X'}, 23}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 8}, {{kUp, 'X'}, 4}, {{kUp, kRight, 'X'}, 3},
    {{kRight, 'X'}, 1}, {{kLeft, kDown}, 4}, {{}, 20}, {{kUp, kRight}, 1}, {{}, 15}, {{kDown}, 18},
    {{kLeft, kDown}, 12}, {{kDown}, 4}, {{}, 5}, {{kRight}, 1},
    // X takes one piece; carried to the other and let go there: combine pieces
    {{kUp, kRight}, 9}, {{kUp}, 4}, {{kUp, kRight}, 4}, {{}, 3}, {{'X'}, 12}, {{kLeft, kUp, 'X'}, 6},
    {{kUp, 'X'}, 2}, {{'X'}, 5}, {{}, 80},
};

// On from the passage: the frame of the house's roof. The scissors shear the
// sheep pen's sheep (two wools); the wools carried to the shed, apart; the
// orchard's beam dragged to them, a wool let go at each of its ends winds
// itself round it (rope points at 0.1 and 0.9); the beam's east rope point
// tied to the tall post's knot and its west one to the short post's knot,
// where the cross beam is tied: the orchard's beam and the cross beam are
// each held by two joints and stand in no hole, so both take roofing sheets.
const KeySegment kRoofFrame[] = {
    // to the scissors at the sheep pen, X takes them; to the pen's sheep, Z held with X: it is shorn, two wools
    {{kLeft, kDown}, 124}, {{kDown}, 49}, {{kRight, kDown}, 8}, {{'X'}, 11}, {{kRight, 'X'}, 57},
    {{kUp, kRight, 'X'}, 13}, {{kRight, 'X'}, 6}, {{kRight, kDown, 'X'}, 11}, {{kDown, 'X'}, 11},
    {{kRight, kDown, 'X'}, 10}, {{'X', 'Z'}, 10}, {{'X'}, 10},
    // the scissors let go; one wool taken and carried west to the shed's north side, let go there
    {{}, 15}, {{kRight}, 29}, {{kRight, kDown}, 9}, {{kRight}, 9}, {{kRight, kDown}, 1}, {{kDown}, 9}, {{'X'}, 3},
    {{kLeft, kDown, 'X'}, 31}, {{kLeft, 'X'}, 45}, {{kLeft, kDown, 'X'}, 23}, {{kLeft, 'X'}, 26},
    {{kLeft, kDown, 'X'}, 16}, {{kLeft, 'X'}, 14}, {{kLeft, kDown, 'X'}, 9}, {{kLeft, 'X'}, 230},
    {{kLeft, kUp, 'X'}, 1}, {{}, 10},
    // back to the pen for the other wool, carried to the shed and let go 130 from the first (two wools let go
    // together would make a rope)
    {{kRight}, 191}, {{kUp, kRight}, 15}, {{kRight}, 10}, {{kUp, kRight}, 3}, {{kRight}, 35}, {{kUp, kRight}, 45},
    {{kRight}, 22}, {{kUp, kRight}, 24}, {{kRight}, 15}, {{kUp, kRight}, 12}, {{kRight}, 9}, {{kUp, kRight}, 1},
    {{kRight}, 24}, {{'X'}, 3}, {{kLeft, kDown, 'X'}, 26}, {{kLeft, 'X'}, 48}, {{kLeft, kDown, 'X'}, 25},
    {{kLeft, 'X'}, 30}, {{kLeft, kDown, 'X'}, 18}, {{kLeft, 'X'}, 17}, {{kLeft, kDown, 'X'}, 11},
    {{kLeft, 'X'}, 192}, {{kLeft, kUp, 'X'}, 64}, {{}, 10},
    // west to the orchard's beam, X takes its east end; dragged east to the shed
    {{kLeft}, 158}, {{kLeft, kUp}, 19}, {{kUp}, 30}, {{kLeft, kDown}, 192}, {{kLeft}, 32}, {{kLeft, kDown}, 14},
    {{kLeft}, 17}, {{kLeft, kDown}, 11}, {{kLeft}, 6}, {{kRight}, 49}, {{kRight, kDown}, 12}, {{kRight}, 6},
    {{'X'}, 3}, {{kRight, 'X'}, 159}, {{kUp, kRight, 'X'}, 58}, {{kUp, 'X'}, 30}, {{kUp, kRight, 'X'}, 75},
    {{kUp, 'X'}, 12}, {{kUp, kRight, 'X'}, 14}, {{kUp, 'X'}, 32}, {{kRight, 'X'}, 31}, {{kUp, kRight, 'X'}, 22},
    {{}, 10},
    // a wool taken to the beam's east end and let go: it flies there and winds itself round it
    {{kUp, kRight}, 31}, {{kUp}, 30}, {{kLeft, kUp}, 9}, {{kUp}, 12}, {{kLeft, kUp}, 3}, {{kLeft}, 5},
    {{kLeft, kUp}, 14}, {{'X'}, 3}, {{kLeft, 'X'}, 20}, {{'X'}, 2}, {{}, 20},
    // the other wool taken to the beam's west end: a second rope point
    {{kUp, kRight}, 50}, {{kUp}, 41}, {{kLeft, kUp}, 11}, {{kUp}, 12}, {{kLeft, kUp}, 3}, {{kUp}, 27},
    {{kLeft, kUp}, 32}, {{'X'}, 3}, {{kLeft, kDown, 'X'}, 24}, {{kLeft, 'X'}, 93}, {{kLeft, kDown, 'X'}, 16},
    {{kLeft, 'X'}, 13}, {{kLeft, kDown, 'X'}, 5}, {{'X'}, 2}, {{}, 20},
    // the beam's east end taken, dragged east past the tall post until its rope point is by the post's knot:
    // "release to connect", let go
    {{kUp, kRight}, 61}, {{kUp}, 33}, {{'X'}, 3}, {{kUp, kRight, 'X'}, 47}, {{kUp, 'X'}, 28},
    {{kLeft, kUp, 'X'}, 5}, {{kUp, 'X'}, 5}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 5}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3},
    {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 1},
    {{kRight, 'X'}, 36}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 3},
    {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 3},
    {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 3}, {{kRight, kDown, 'X'}, 15},
    {{kRight, 'X'}, 4}, {{'X'}, 1}, {{}, 20},
    // the beam's west end taken and held by the short post's knot, where the cross beam is tied, until the
    // cross beam is the connect target: let go
    {{kLeft}, 107}, {{kLeft, kUp}, 5}, {{kUp}, 11}, {{kLeft, kUp}, 8}, {{kUp}, 5}, {{kLeft, kUp}, 2}, {{kDown}, 9},
    {{'X'}, 3}, {{kDown, 'X'}, 6}, {{}, 20},
};

// On from the roof's frame: the two roofing sheets. The open land's sheet is
// dragged by one end round the shed's east side and west along the strip
// between the beams and the garden's north edge, the line it will lie on; its
// rope point let go by the cross beam's first sheet point, its other end
// taken and let go by the orchard's beam's second: fastened by both ends. The
// sheep pen's sheet the same way on the two other sheet points: two sheets
// fastened twice within 300 of the house's point, the house roofed.
const KeySegment kRoofSheets[] = {
    // west along the shed's north side and over the cross beam; its far end taken and carried north to the garden's
    // edge
    {{kLeft}, 25}, {{kLeft, kDown}, 2}, {{kLeft}, 18}, {{kLeft, kDown}, 13}, {{kLeft}, 10}, {{kLeft, kDown}, 1},
    {{kDown}, 40}, {{'X'}, 3}, {{kUp, 'X'}, 45}, {{'X'}, 20}, {{}, 20},
    // back east over the cross beam and round the shed's east side to the open land's roofing sheet
    {{kRight}, 116}, {{kUp, kRight}, 16}, {{kRight}, 11}, {{kUp, kRight}, 8}, {{kRight}, 40}, {{kRight, kDown}, 21},
    {{kDown}, 110}, {{kRight, kDown}, 15}, {{kDown}, 11}, {{kRight, kDown}, 3},
    // X takes its end; dragged round the shed's east side and west along the strip between the beams and the garden's
    // north edge, the line it will lie on, until the held end's rope point is by the cross beam's first sheet point:
    // "release to connect", let go
    {{kLeft, kDown}, 26}, {{kLeft}, 10}, {{kLeft, kDown}, 9}, {{'X'}, 3}, {{kUp, kRight, 'X'}, 43},
    {{kRight, 'X'}, 8}, {{kUp, kRight, 'X'}, 2}, {{kUp, 'X'}, 164}, {{kLeft, kUp, 'X'}, 20}, {{kLeft, 'X'}, 11},
    {{kLeft, kUp, 'X'}, 7}, {{kLeft, 'X'}, 16}, {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 20},
    {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 4}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 66}, {{}, 20},
    // round the tall post to the sheet's other end, X takes it
    {{kRight}, 57}, {{kUp, kRight}, 7}, {{kRight}, 10}, {{kUp, kRight}, 15}, {{kRight}, 11}, {{kUp, kRight}, 8},
    {{kRight}, 7}, {{kRight, kDown}, 13}, {{kRight}, 8}, {{kRight, kDown}, 1}, {{kDown}, 30}, {{kRight, kDown}, 6},
    {{kLeft}, 5}, {{kLeft, kUp}, 8}, {{kLeft}, 4}, {{kLeft, kUp}, 3}, {{'X'}, 3},
    // held by the orchard's beam's second sheet point until that is the connect target: let go, the first sheet
    // fastened by both ends
    {{kLeft, 'X'}, 13}, {{}, 20},
    // east past the mailbox corner to the sheep pen's roofing sheet
    {{kUp, kRight}, 40}, {{kRight}, 133}, {{kUp, kRight}, 16}, {{kRight}, 11}, {{kUp, kRight}, 91}, {{kUp}, 13},
    {{kUp, kRight}, 72}, {{kUp}, 20}, {{kUp, kRight}, 15}, {{kUp}, 12}, {{kUp, kRight}, 9},
    // X takes its end; dragged back west to the shed's north side
    {{kRight}, 17}, {{kUp, kRight}, 6}, {{kRight}, 4}, {{kUp, kRight}, 4}, {{kRight}, 3}, {{kUp, kRight}, 2},
    {{'X'}, 3}, {{kLeft, kDown, 'X'}, 49}, {{kDown, 'X'}, 10}, {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 16},
    {{kLeft, kDown, 'X'}, 14}, {{kDown, 'X'}, 8}, {{kLeft, kDown, 'X'}, 5}, {{kLeft, 'X'}, 21},
    {{kLeft, kDown, 'X'}, 13}, {{kLeft, 'X'}, 11}, {{kLeft, kDown, 'X'}, 9}, {{kLeft, 'X'}, 7},
    {{kLeft, kDown, 'X'}, 59}, {{kLeft, 'X'}, 21}, {{kLeft, kDown, 'X'}, 89}, {{kDown, 'X'}, 1},
    {{kLeft, 'X'}, 105}, {{kLeft, kDown, 'X'}, 18}, {{kLeft, 'X'}, 27}, {{kLeft, kDown, 'X'}, 13},
    {{kLeft, 'X'}, 16}, {{kLeft, kDown, 'X'}, 9}, {{kLeft, 'X'}, 32}, {{kLeft, kUp, 'X'}, 9}, {{kLeft, 'X'}, 11},
    {{kLeft, kUp, 'X'}, 3},
    // west along the strip and south until the held end's rope point is by the cross beam's second sheet point: let go
    {{kLeft, 'X'}, 40}, {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 4}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 9},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 5}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 1}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 1}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 2}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 2}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 105},
    {{kLeft, kDown, 'X'}, 8}, {{kDown, 'X'}, 4}, {{kLeft, kDown, 'X'}, 3}, {{kDown, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 2}, {{kDown, 'X'}, 2}, {{kRight, kDown, 'X'}, 14}, {{kDown, 'X'}, 2}, {{'X'}, 30},
    {{kLeft, 'X'}, 11}, {{kLeft, kUp, 'X'}, 7}, {{}, 20},
    // along the strip to the sheet's other end, X takes it; held by the orchard's beam's first sheet point until that
    // is the connect target: let go, the second sheet fastened by both ends
    {{kUp, kRight}, 16}, {{kUp}, 7}, {{kUp, kRight}, 9}, {{kUp}, 6}, {{kRight}, 41}, {{kUp, kRight}, 19},
    {{kUp}, 5}, {{kLeft, kUp}, 8}, {{kUp}, 10}, {{kLeft, kUp}, 5}, {{kUp}, 3}, {{kRight}, 53}, {{kUp, kRight}, 5},
    {{kLeft}, 10}, {{kLeft, kDown}, 6}, {{'X'}, 3}, {{kDown, 'X'}, 21}, {{}, 30},
};

// On from the shovel's route's end at the playground, the go-kart task: the
// dug-out tyre taken to the balloon's tyre and let go on the ground short of
// it; the playground's free tyre taken to a bare wheel of the go-kart and let
// go there (fix wheel); when the balloon's bobbing brings its tyre lowest,
// a run at the lying tyre, a jump onto it, and its bounce (the tyre throws a
// character landing on it up) reaches the balloon's tyre in the air, which
// X takes; it is carried to another bare wheel and let go there.
const KeySegment kBalloonTyre[] = {
    {{kLeft}, 31}, {{kLeft, kUp}, 7}, {{kLeft}, 1}, {{kLeft, 'X'}, 1}, {{'X'}, 10}, {{kLeft, kUp, 'X'}, 57},
    {{kUp, 'X'}, 7}, {{kLeft, kUp, 'X'}, 4}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 3}, {{'X'}, 5}, {{}, 30},
    {{kLeft, kDown}, 23}, {{kLeft}, 9}, {{kLeft, kDown}, 3}, {{kLeft}, 2}, {{kLeft, kDown}, 4}, {{kLeft}, 4},
    {{kLeft, kDown}, 3}, {{kLeft}, 7}, {{kLeft, kDown}, 4}, {{kLeft}, 4}, {{kLeft, kDown}, 3}, {{kLeft}, 3},
    {{kLeft, kDown}, 3}, {{kLeft}, 3}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 1},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 6}, {{'X'}, 5},
    {{}, 40}, {{kUp, kRight}, 58}, {{kUp}, 8}, {{kUp, kRight}, 5}, {{kUp}, 5}, {{kUp, kRight}, 4}, {{kUp}, 4},
    {{kUp, kRight}, 4}, {{kUp}, 4}, {{kUp, kRight}, 3}, {{kUp}, 2}, {{kUp, kRight}, 2}, {{kUp}, 2},
    {{kUp, kRight}, 1}, {{kUp}, 1}, {{kUp, kRight}, 2}, {{kUp}, 2}, {{kUp, kRight}, 1}, {{kUp}, 1},
    {{kUp, kRight}, 2}, {{kUp}, 2}, {{}, 33}, {{kDown}, 11}, {{kLeft, kDown}, 7}, {{kDown}, 4}, {{kLeft, kDown}, 1},
    {{kLeft, kDown, 'Z'}, 1}, {{kLeft, kDown}, 2}, {{kDown}, 18}, {{kRight, kDown}, 1}, {{kRight}, 1},
    {{kUp, kRight}, 9}, {{kLeft, kDown}, 1}, {{kLeft}, 2}, {{kLeft, 'X'}, 2}, {{kLeft, kUp, 'X'}, 10}, {{'X'}, 30},
    {{kUp, 'X'}, 17}, {{kLeft, kUp, 'X'}, 6}, {{kUp, 'X'}, 1}, {{kLeft, 'X'}, 4}, {{kLeft, kDown, 'X'}, 5},
    {{'X'}, 5}, {{}, 40},
};

// On from the balloon's tyre: east across the open land to the forest while
// W, A, S and D walk the neighbour from the start through the passage into
// the open land (the camera, which frames both characters out of an arena,
// then stays near enough to keep what the player carries active); a jump
// onto the post beside the saw's tree and from the post toward the stuck saw,
// X held: the saw is taken in the air and held until it comes loose; taken
// again from the ground.
const KeySegment kSawFromTheForest[] = {
    {{kDown, 'W', 'A'}, 2}, {{kDown, 'A'}, 3}, {{kDown, 'W', 'A'}, 3}, {{kDown, 'A'}, 2}, {{kDown, 'W', 'A'}, 1},
    {{kDown, 'A'}, 1}, {{kDown, 'W', 'A'}, 2}, {{kDown, 'A'}, 3}, {{kDown, 'W', 'A'}, 1}, {{kDown, 'A'}, 11},
    {{kLeft, kDown, 'A'}, 36}, {{kLeft, kDown, 'W', 'A'}, 7}, {{kLeft, kDown, 'A'}, 4},
    {{kLeft, kDown, 'W', 'A'}, 3}, {{kLeft, kDown, 'A'}, 46}, {{kLeft, kDown, 'W', 'A'}, 27},
    {{kLeft, kDown, 'W'}, 8}, {{kLeft, kDown, 'W', 'A'}, 5}, {{kLeft, kDown, 'W'}, 42}, {{kDown, 'W'}, 5},
    {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 3}, {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 3},
    {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 1}, {{kLeft, kDown, 'W', 'A'}, 1},
    {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 3}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 3},
    {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 3}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 6}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W', 'A'}, 5}, {{kLeft, kDown, 'W'}, 4},
    {{kLeft, kDown, 'W', 'A'}, 2}, {{kLeft, kDown, 'W'}, 2}, {{kLeft, kDown, 'W', 'A'}, 2},
    {{kLeft, kDown, 'W'}, 3}, {{kLeft, kDown, 'W', 'A'}, 3}, {{kLeft, kDown, 'W'}, 24},
    {{kLeft, kDown, 'W', 'D'}, 1}, {{kLeft, 'W', 'D'}, 3}, {{kLeft, 'D'}, 1}, {{kLeft, kUp, 'D'}, 5},
    {{kLeft, kUp, 'S', 'D'}, 1}, {{kUp, 'S', 'D'}, 76}, {{kLeft, kUp, 'S', 'D'}, 9}, {{kUp, 'S', 'D'}, 2},
    {{kUp, kRight, 'S', 'D'}, 22}, {{kUp, 'S', 'D'}, 1}, {{kUp, 'D'}, 1},
    // the neighbour past the shed, where its posts stand: on along the path this route took before they stood,
    // steered back onto it wherever the game has drifted
    {{kUp, 'D'}, 1}, {{kUp, 'S', 'D'}, 13}, {{kUp}, 61}, {{kUp, kRight}, 3}, {{kRight}, 13}, {{kUp, kRight}, 6},
    {{kRight, kDown}, 1}, {{kUp, kRight}, 1}, {{kRight}, 5}, {{kUp, kRight}, 1}, {{kDown}, 1}, {{kUp, kRight}, 4},
    {{kRight}, 4}, {{kUp, kRight}, 3}, {{kDown}, 1}, {{kUp, kRight}, 3}, {{kRight}, 3}, {{kUp, kRight}, 3},
    {{kRight}, 1}, {{kDown}, 1}, {{kUp, kRight}, 1}, {{kRight}, 2}, {{kUp, kRight}, 4}, {{kRight}, 2},
    {{kUp, kRight}, 2}, {{kRight}, 1}, {{kUp, kRight}, 1}, {{kDown}, 2}, {{kUp, kRight}, 1}, {{kRight}, 2},
    {{kUp, kRight}, 3}, {{kRight}, 2}, {{kUp, kRight}, 2}, {{kRight}, 1}, {{kLeft, kUp}, 2}, {{}, 8}, {{kUp}, 8},
    {{kUp, kRight}, 6}, {{kUp}, 5}, {{kUp, kRight}, 3}, {{kUp}, 3}, {{kUp, kRight}, 4}, {{kUp}, 4},
    {{kUp, kRight}, 3}, {{kUp, 'Z'}, 1}, {{kUp}, 16}, {{kLeft, kUp}, 2}, {{kLeft, kUp, 'Z'}, 1}, {{kLeft, kUp}, 1},
    {{kLeft, kUp, 'X'}, 40}, {{'X'}, 26}, {{kLeft, kDown, 'X'}, 9}, {{kDown, 'X'}, 5}, {{kRight, kDown, 'X'}, 9},
    {{kRight, 'X'}, 5}, {{'X'}, 17}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 7}, {{kUp, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 11}, {{kLeft, 'X'}, 2}, {{kLeft}, 16}, {{}, 24}, {{kLeft, kDown, 'X'}, 1},
};

// On from the saw: carried west to the playground's swing tree and held with
// its blade across the trunk from the south-west; stroked back and forth
// along the blade until the tree falls, which drops the tyre hanging from it;
// the saw let go.
const KeySegment kSwingTree[] = {
    {{kDown, 'X'}, 102}, {{kRight, kDown, 'X'}, 8}, {{kDown, 'X'}, 4}, {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 2},
    {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 2}, {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 3},
    {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1},
    {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1},
    {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 3}, {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 2},
    {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 2}, {{kRight, kDown, 'X'}, 86}, {{kRight, 'X'}, 7},
    {{kRight, kDown, 'X'}, 4}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 4}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 4}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 3}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 7},
    {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 6}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 47}, {{kUp, 'X'}, 1}, {{kUp, kRight, 'X'}, 1},
    {{kUp, 'X'}, 4}, {{kUp, kRight, 'X'}, 3}, {{kUp, 'X'}, 5}, {{kUp, kRight, 'X'}, 24}, {{kUp, 'X'}, 5},
    {{kUp, kRight, 'X'}, 1}, {{kUp, 'X'}, 10}, {{kUp, kRight, 'X'}, 19}, {{kUp, 'X'}, 6}, {{kUp, kRight, 'X'}, 16},
    {{kUp, 'X'}, 6}, {{kUp, kRight, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 11}, {{kLeft, kDown, 'X'}, 24}, {{kDown, 'X'}, 9},
    {{kRight, kDown, 'X'}, 1}, {{kUp, kRight, 'X'}, 1}, {{kUp, 'X'}, 44}, {{kDown, 'X'}, 2}, {{kUp, 'X'}, 1},
    {{kDown, 'X'}, 42}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 2}, {{kLeft, kUp, 'X'}, 37}, {{kUp, 'X'}, 4},
    {{kUp, kRight, 'X'}, 1}, {{kLeft, kUp, 'X'}, 2}, {{kRight, kDown, 'X'}, 41}, {{kDown, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 1}, {{kLeft, 'X'}, 45}, {{kRight, 'X'}, 45}, {{kLeft, 'X'}, 9},
    {{kLeft, kDown, 'X'}, 36}, {{kUp, kRight, 'X'}, 45}, {{kLeft, kDown, 'X'}, 45}, {{kUp, kRight, 'X'}, 25},
    {{}, 60},
};

// On from the felled swing tree: its tyre taken to a bare wheel of the
// go-kart and let go there, then the tyre the player bounced off: the fourth
// wheel mounted.
const KeySegment kLastTyres[] = {
    {{}, 20}, {{kLeft, 'X'}, 1}, {{kUp, kRight, 'X'}, 33}, {{kLeft, kUp, 'X'}, 4}, {{kUp, kRight, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, kRight, 'X'}, 15}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 3},
    {{kRight, 'X'}, 12}, {{kUp, kRight, 'X'}, 12}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 3},
    {{kUp, kRight, 'X'}, 10}, {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 6}, {{kRight, 'X'}, 3},
    {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 2},
    {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 6},
    {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 6}, {{kRight, 'X'}, 3},
    {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 5}, {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 3},
    {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 6},
    {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 17}, {{kUp, kRight, 'X'}, 10}, {{kRight, 'X'}, 6},
    {{kUp, kRight, 'X'}, 6}, {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 5},
    {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 1}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 6},
    {{'X'}, 5}, {{}, 40}, {{kUp, kRight}, 17}, {{kUp}, 23}, {{kUp, kRight}, 2}, {{kUp}, 1}, {{kUp, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 20}, {{kLeft, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2}, {{kLeft, 'X'}, 1}, {{kLeft, kUp, 'X'}, 4},
    {{kLeft, 'X'}, 3}, {{kLeft, kUp, 'X'}, 3}, {{kLeft, 'X'}, 3}, {{kLeft, kUp, 'X'}, 3}, {{kLeft, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 1}, {{kDown, 'X'}, 9}, {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 1},
    {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kLeft, kUp}, 1}, {{}, 69},
};

// On from the mailbox (kTwoPiecesCombined), in the same game: the go-kart
// task. The shovel fetched from the orchard to where the shovel's route takes
// it; from there the go-kart's route's keys (kShovelAndHoles, kBalloonTyre,
// kSawFromTheForest, kSwingTree, kLastTyres), steered back onto its path
// wherever this game has drifted from it. The balloon bobs with a phase that
// advances one a step while it is near the camera: before the run at the
// lying tyre the player waits until it is where the route had it.
const KeySegment kKartInTheSameGame[] = {
    // back to the orchard along its route's way from the passage
    {{kUp, kRight}, 34}, {{kUp}, 6}, {{kUp, kRight}, 6}, {{kUp}, 4}, {{kUp, kRight}, 4}, {{kUp}, 2},
    {{kUp, kRight}, 1}, {{kUp}, 1}, {{kUp, kRight}, 2}, {{kUp}, 1}, {{kLeft, kDown}, 9}, {{kDown}, 2},
    {{kLeft, kDown}, 3}, {{kDown}, 2}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 21}, {{kLeft}, 19},
    {{kLeft, kDown}, 41}, {{kDown}, 11}, {{kLeft, kDown}, 5}, {{kDown}, 39}, {{kLeft, kDown}, 1}, {{kDown}, 121},
    {{kLeft, kDown}, 7}, {{kDown}, 3}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 2}, {{kDown}, 2},
    {{kLeft, kDown}, 5}, {{kDown}, 4}, {{kLeft, kDown}, 2}, {{kDown}, 1}, {{kLeft, kDown}, 1}, {{kDown}, 1},
    {{kLeft, kDown}, 1}, {{kDown}, 2}, {{kLeft, kDown}, 8}, {{kDown}, 6}, {{kLeft, kDown}, 4}, {{kDown}, 3},
    {{kLeft, kDown}, 6}, {{kDown}, 5}, {{kLeft, kDown}, 4}, {{kDown}, 3}, {{kLeft, kDown}, 2}, {{kDown}, 1},
    {{kLeft, kDown}, 1}, {{kDown}, 5}, {{kLeft, kDown}, 5}, {{kDown}, 4}, {{kLeft, kDown}, 3}, {{kDown}, 2},
    {{kLeft, kDown}, 3}, {{kLeft}, 9}, {{kLeft, kDown}, 3}, {{kLeft}, 26}, {{kLeft, kDown}, 8}, {{kLeft}, 5},
    {{kLeft, kDown}, 4}, {{kLeft}, 3}, {{kLeft, kDown}, 8}, {{kLeft}, 6}, {{kLeft, kDown}, 4}, {{kLeft}, 11},
    {{kLeft, kDown}, 5}, {{kLeft}, 3}, {{kLeft, kDown}, 2}, {{kLeft}, 1}, {{kLeft, kDown}, 4}, {{kLeft}, 4},
    {{kLeft, kDown}, 3}, {{kLeft}, 2}, {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kDown}, 2}, {{kLeft}, 19},
    {{kLeft, kDown}, 4}, {{kLeft}, 66}, {{kLeft, kDown}, 7}, {{kLeft}, 5}, {{kLeft, kDown}, 2}, {{kLeft}, 2},
    {{kLeft, kDown}, 3}, {{kLeft}, 4}, {{kLeft, kDown}, 4}, {{kLeft}, 4}, {{kLeft, kDown}, 12}, {{kLeft}, 7},
    {{kLeft, kDown}, 53}, {{kLeft}, 8}, {{kLeft, kDown}, 8}, {{kLeft}, 7}, {{kLeft, kDown}, 2}, {{kLeft}, 3},
    {{kLeft, kUp}, 42}, {{kLeft}, 6}, {{kLeft, kUp}, 4}, {{kLeft}, 1},
    // X takes the shovel where the orchard's route let it go, carried to where the shovel's route takes it
    {{kLeft}, 16}, {{kLeft, kDown}, 7}, {{kLeft}, 4}, {{kLeft, kDown}, 3}, {{kLeft}, 3}, {{kLeft, kDown}, 3},
    {{kLeft}, 3}, {{kLeft, kDown}, 3}, {{kLeft}, 3}, {{kLeft, kDown}, 2}, {{kLeft}, 1}, {{kLeft, kDown}, 1},
    {{kLeft}, 1}, {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 2},
    {{kLeft}, 2}, {{kLeft, kDown}, 3}, {{kLeft}, 3}, {{kLeft, kDown}, 4}, {{kLeft}, 5}, {{kLeft, kDown}, 6},
    {{kLeft}, 6}, {{kLeft, kDown}, 5}, {{kLeft}, 5}, {{kLeft, kDown}, 2}, {{kLeft}, 3}, {{kLeft, kDown}, 4},
    {{kLeft}, 1}, {{kLeft, kUp}, 3}, {{}, 3}, {{'X'}, 12}, {{kRight, 'X'}, 28}, {{kUp, kRight, 'X'}, 6},
    {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 2},
    // as the go-kart's route (kShovelAndHoles, kBalloonTyre): the buried tyre dug out at the playground and
    // taken to the balloon's tyre; the free tyre mounted
    {{'X', 'Z'}, 2}, {{kLeft, kDown, 'X', 'Z'}, 54}, {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 4}, {{'X'}, 4},
    {{kRight, 'X'}, 2}, {{'X'}, 6}, {{kDown, 'X'}, 60}, {{kLeft, kDown, 'X'}, 5}, {{kDown, 'X'}, 18},
    {{kLeft, kDown, 'X'}, 18}, {{kDown, 'X'}, 12}, {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 12},
    {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 4}, {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 12},
    {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 24}, {{kLeft, kDown, 'X'}, 6}, {{kDown, 'X'}, 12},
    {{kLeft, kDown, 'X'}, 6}, {{kDown, 'X'}, 68}, {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 6},
    {{kLeft, kDown, 'X'}, 6}, {{kDown, 'X'}, 6}, {{kLeft, kDown, 'X'}, 6}, {{kDown, 'X'}, 43},
    {{kLeft, kDown, 'X'}, 18}, {{kDown, 'X'}, 12}, {{kLeft, kDown, 'X'}, 123}, {{kLeft, 'X'}, 19},
    {{kLeft, kUp, 'X'}, 1}, {{kLeft, 'X'}, 1}, {{kLeft, kUp, 'X'}, 11}, {{'X', 'Z'}, 56}, {{'X'}, 30}, {{}, 30},
    {{kLeft}, 31}, {{kLeft, kUp}, 7}, {{kLeft}, 1}, {{kLeft, 'X'}, 1}, {{'X'}, 10}, {{kLeft, kUp, 'X'}, 57},
    {{kUp, 'X'}, 7}, {{kLeft, kUp, 'X'}, 4}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 3}, {{'X'}, 5}, {{}, 30},
    {{kLeft, kDown}, 23}, {{kLeft}, 9}, {{kLeft, kDown}, 3}, {{kLeft}, 2}, {{kLeft, kDown}, 4}, {{kLeft}, 4},
    {{kLeft, kDown}, 3}, {{kLeft}, 7}, {{kLeft, kDown}, 4}, {{kLeft}, 4}, {{kLeft, kDown}, 3}, {{kLeft}, 3},
    {{kLeft, kDown}, 3}, {{kLeft}, 3}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 1},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 6}, {{'X'}, 5},
    {{}, 40}, {{kUp, kRight}, 13}, {{kRight}, 1}, {{kUp, kRight}, 44}, {{kUp}, 8}, {{kUp, kRight}, 5}, {{kUp}, 5},
    {{kUp, kRight}, 4}, {{kUp}, 4}, {{kUp, kRight}, 4}, {{kUp}, 4}, {{kUp, kRight}, 3}, {{kUp}, 2},
    {{kUp, kRight}, 2}, {{kUp}, 2}, {{kUp, kRight}, 1}, {{kUp}, 1}, {{kUp, kRight}, 2}, {{kUp}, 2},
    {{kUp, kRight}, 1}, {{kUp}, 1}, {{kUp, kRight}, 2}, {{kUp}, 2},
    // the run at the lying tyre waits until the balloon's bobbing is where it was in the go-kart's route
    {{kUp, kRight}, 1}, {{}, 353},
    // as the go-kart's route: the bounce reaches the balloon's tyre, mounted; the saw fells the swing's tree,
    // the last tyre mounted
    {{kDown}, 1}, {{kLeft, kDown}, 1}, {{kUp, kRight}, 1}, {{kUp}, 1}, {{}, 29}, {{kDown}, 11}, {{kLeft, kDown}, 7},
    {{kDown}, 4}, {{kLeft, kDown}, 1}, {{kLeft, kDown, 'Z'}, 1}, {{kLeft, kDown}, 2}, {{kDown}, 18},
    {{kRight, kDown}, 1}, {{kRight}, 1}, {{kUp, kRight}, 9}, {{kLeft, kDown}, 1}, {{kLeft}, 2}, {{kLeft, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 10}, {{'X'}, 10}, {{kRight, kDown, 'X'}, 15}, {{kDown, 'X'}, 6}, {{kLeft, kDown, 'X'}, 1},
    {{kLeft, 'X'}, 1}, {{kLeft, kUp, 'X'}, 4}, {{kUp, 'X'}, 7}, {{kLeft, kUp, 'X'}, 11}, {{kLeft, 'X'}, 7},
    {{kLeft, kDown, 'X'}, 2}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 1}, {{kUp, kRight}, 2},
    {{}, 28}, {{kLeft}, 1}, {{}, 9}, {{kDown, 'W', 'A'}, 2}, {{kDown, 'A'}, 3}, {{kDown, 'W', 'A'}, 3},
    {{kDown, 'A'}, 2}, {{kDown, 'W', 'A'}, 1}, {{kDown, 'A'}, 1}, {{kDown, 'W', 'A'}, 2}, {{kDown, 'A'}, 3},
    {{kDown, 'W', 'A'}, 1}, {{kDown, 'A'}, 12}, {{kLeft, kDown, 'A'}, 35}, {{kLeft, kDown, 'W', 'A'}, 7},
    {{kLeft, kDown, 'A'}, 4}, {{kLeft, kDown, 'W', 'A'}, 3}, {{kLeft, kDown, 'A'}, 46},
    {{kLeft, kDown, 'W', 'A'}, 27}, {{kLeft, kDown, 'W'}, 8}, {{kLeft, kDown, 'W', 'A'}, 5},
    {{kLeft, kDown, 'W'}, 42}, {{kDown, 'W'}, 5}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 3},
    {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 3},
    {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 3}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 1}, {{kLeft, kDown, 'W', 'A'}, 1}, {{kDown, 'W'}, 3}, {{kLeft, kDown, 'W'}, 1},
    {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 3},
    {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 4}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 2}, {{kDown, 'W'}, 1},
    {{kLeft, kDown, 'W'}, 6}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 6}, {{kDown, 'W'}, 2}, {{kLeft, kDown, 'W'}, 4}, {{kDown, 'W'}, 2},
    {{kLeft, kDown, 'W'}, 5}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 3},
    {{kLeft, kDown, 'W'}, 9}, {{kDown, 'W'}, 1}, {{kLeft, kDown, 'W'}, 4}, {{kLeft, kDown, 'W', 'A'}, 5},
    {{kLeft, kDown, 'W'}, 3}, {{kDown, 'W'}, 1}, {{kDown, 'W', 'A'}, 2}, {{kDown, 'W'}, 2}, {{kDown, 'W', 'A'}, 1},
    {{kLeft, kDown, 'W', 'A'}, 1}, {{kLeft, kDown, 'W'}, 1}, {{kDown, 'W'}, 2}, {{kDown, 'W', 'A'}, 2},
    {{kLeft, kDown, 'W', 'A'}, 1}, {{kLeft, kDown, 'W'}, 24}, {{kLeft, 'W', 'D'}, 4}, {{kLeft, kUp, 'D'}, 4},
    {{kUp, 'D'}, 2}, {{kUp, 'S', 'D'}, 75}, {{kLeft, kUp, 'S', 'D'}, 8}, {{kUp, 'S', 'D'}, 4},
    {{kUp, kRight, 'S', 'D'}, 23}, {{kUp, 'S', 'D'}, 1},
    // the neighbour's walk past the shed, where its posts stand: on along the go-kart's route's path,
    // steered back onto it wherever the game has drifted: the saw taken in the forest, the swing's tree
    // felled, the last tyres mounted
    {{kUp, 'D'}, 2}, {{kUp, 'S', 'D'}, 13}, {{kUp}, 62}, {{kDown}, 5}, {{kRight}, 9}, {{kLeft, kUp}, 1},
    {{kUp, kRight}, 7}, {{kLeft, kUp}, 1}, {{kRight}, 3}, {{kLeft, kUp}, 1}, {{kRight}, 1}, {{kUp, kRight}, 6},
    {{kRight}, 4}, {{kDown}, 2}, {{kUp, kRight}, 5}, {{kRight}, 3}, {{kUp, kRight}, 3}, {{kRight}, 1},
    {{kUp, kRight}, 1}, {{kDown}, 2}, {{kRight}, 1}, {{kUp, kRight}, 4}, {{kRight}, 2}, {{kDown}, 2}, {{kRight}, 1},
    {{kUp, kRight}, 1}, {{kRight}, 1}, {{kUp, kRight}, 2}, {{kRight}, 2}, {{kUp, kRight}, 2}, {{kDown}, 3},
    {{kUp, kRight}, 2}, {{kRight}, 1}, {{}, 10}, {{kUp}, 8}, {{kUp, kRight}, 6}, {{kUp}, 6}, {{kUp, kRight}, 5},
    {{kUp}, 5}, {{kUp, kRight}, 5}, {{kUp}, 1}, {{kUp, 'Z'}, 1}, {{kUp}, 2}, {{kUp, kRight}, 16},
    {{kLeft, kUp, 'Z'}, 1}, {{kLeft, kUp}, 1}, {{kLeft, kUp, 'X'}, 16}, {{'X'}, 45}, {{kLeft, kDown, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 12}, {{kUp, 'X'}, 5}, {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 17}, {{'X'}, 5},
    {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 11}, {{kDown, 'X'}, 5}, {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 7},
    {{kLeft}, 17}, {{}, 9}, {{kUp, kRight}, 1}, {{}, 13}, {{kLeft, kDown, 'X'}, 1}, {{kDown, 'X'}, 102},
    {{kRight, kDown, 'X'}, 8}, {{kDown, 'X'}, 4}, {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 2},
    {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 2}, {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 3},
    {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1},
    {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1},
    {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 3}, {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 2},
    {{kRight, kDown, 'X'}, 2}, {{kDown, 'X'}, 2}, {{kRight, kDown, 'X'}, 86}, {{kRight, 'X'}, 7},
    {{kRight, kDown, 'X'}, 4}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 4}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 4}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 3}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 6},
    {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 6}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 3},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 6}, {{kUp, kRight, 'X'}, 57}, {{kUp, 'X'}, 1}, {{kUp, kRight, 'X'}, 3},
    {{kUp, 'X'}, 1}, {{kUp, kRight, 'X'}, 8}, {{kUp, 'X'}, 1}, {{kUp, kRight, 'X'}, 6}, {{kUp, 'X'}, 1},
    {{kUp, kRight, 'X'}, 5}, {{kUp, 'X'}, 5}, {{kUp, kRight, 'X'}, 1}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 5},
    {{kRight, kDown, 'X'}, 4}, {{kLeft, kUp, 'X'}, 1}, {{kUp, kRight, 'X'}, 8}, {{kUp, 'X'}, 8},
    {{kUp, kRight, 'X'}, 19}, {{kUp, 'X'}, 9}, {{kUp, kRight, 'X'}, 5}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 1},
    {{kDown, 'X'}, 11}, {{kLeft, kDown, 'X'}, 25}, {{kDown, 'X'}, 8}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 1},
    {{kUp, kRight, 'X'}, 1}, {{kUp, 'X'}, 44}, {{kDown, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kDown, 'X'}, 2}, {{kUp, 'X'}, 1},
    {{kDown, 'X'}, 42}, {{kLeft, kDown, 'X'}, 2}, {{kDown, 'X'}, 1}, {{kLeft, kUp, 'X'}, 41}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 2}, {{kRight, kDown, 'X'}, 44}, {{kRight, 'X'}, 1}, {{kLeft, 'X'}, 45}, {{kRight, 'X'}, 45},
    {{kLeft, 'X'}, 9}, {{kLeft, kDown, 'X'}, 36}, {{kUp, kRight, 'X'}, 45}, {{kLeft, kDown, 'X'}, 45},
    {{kUp, kRight, 'X'}, 25}, {{}, 80}, {{kLeft, 'X'}, 1}, {{kUp, kRight, 'X'}, 32}, {{kLeft, kUp, 'X'}, 4},
    {{kUp, kRight, 'X'}, 10}, {{kUp, 'X'}, 6}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 15}, {{kUp, kRight, 'X'}, 14},
    {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 5}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 4},
    {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 4},
    {{kUp, kRight, 'X'}, 6}, {{kRight, 'X'}, 6}, {{kUp, kRight, 'X'}, 8}, {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 3},
    {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 1},
    {{kUp, kRight, 'X'}, 5}, {{kRight, 'X'}, 6}, {{kUp, kRight, 'X'}, 5}, {{kRight, 'X'}, 23},
    {{kUp, kRight, 'X'}, 13}, {{kRight, 'X'}, 7}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 6},
    {{kUp, kRight, 'X'}, 6}, {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 11}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 4},
    {{kLeft, 'X'}, 2}, {{kLeft, kDown, 'X'}, 1}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2},
    {{}, 40}, {{kUp, kRight}, 14}, {{kUp}, 21}, {{kUp, kRight}, 7}, {{kUp}, 1}, {{kUp, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 20}, {{kLeft, 'X'}, 7}, {{kLeft, kUp, 'X'}, 4}, {{kLeft, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2},
    {{kLeft, 'X'}, 4}, {{kLeft, kUp, 'X'}, 1}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 2}, {{kDown, 'X'}, 3}, {{kRight, kDown, 'X'}, 7}, {{kRight, 'X'}, 1}, {{kUp, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 1}, {{kLeft, kUp}, 1}, {{kLeft}, 1}, {{}, 68},
};

// On from the go-kart (kKartInTheSameGame), in the same game: the house task.
// The player walks north the way the go-kart's route came, past the orchard
// and the shed to the sheep pen, while W, A, S and D walk the neighbour back
// through the passage into the start area (where the roof's route leaves him).
// The pen's sheep are shorn with the scissors; from there the roof's route
// (kRoofFrame, kRoofSheets), steered back onto its path wherever this game has
// drifted from it: the wools wound round the orchard's beam, the beam tied to
// the shed's posts, each roofing sheet's second end held by its sheet point
// until "release to connect" shows. The house is roofed: the fourth piece,
// number 3, in the mailbox beside the third.
const KeySegment kHouseInTheSameGame[] = {
    // north past the orchard and the shed to the sheep pen's scissors; the neighbour walked home meanwhile
    {{kRight, kDown}, 149}, {{kDown}, 19}, {{kRight, kDown}, 6}, {{kDown}, 3}, {{kRight, kDown}, 2}, {{kDown}, 1},
    {{kRight, kDown}, 13}, {{kDown}, 6}, {{kRight, kDown}, 4}, {{kDown}, 4}, {{kRight, kDown}, 4}, {{kDown}, 1},
    {{kRight, kDown}, 7}, {{kDown}, 6}, {{kRight, kDown}, 20}, {{kDown}, 15}, {{kRight, kDown}, 6}, {{kDown}, 4},
    {{kRight, kDown}, 4}, {{kDown}, 20}, {{kRight, kDown}, 7}, {{kDown}, 4}, {{kRight, kDown}, 15}, {{kDown}, 7},
    {{kRight, kDown}, 4}, {{kDown}, 2}, {{kRight, kDown}, 1}, {{kDown}, 1}, {{kRight, kDown}, 1}, {{kDown}, 1},
    {{kRight, kDown}, 40}, {{kRight}, 18}, {{kRight, kDown}, 3}, {{kRight}, 27}, {{kUp, kRight}, 20}, {{kUp}, 6},
    {{kUp, kRight}, 3}, {{kUp}, 11}, {{kUp, kRight}, 6}, {{kUp}, 3}, {{kUp, kRight}, 1}, {{kUp}, 1},
    {{kUp, kRight}, 2}, {{kUp}, 2}, {{kUp, kRight}, 2}, {{kUp}, 3}, {{kUp, kRight}, 3}, {{kUp}, 6},
    {{kUp, kRight}, 5}, {{kUp}, 5}, {{kUp, kRight}, 4}, {{kUp}, 3}, {{kUp, kRight}, 2}, {{kUp}, 2},
    {{kUp, kRight}, 3}, {{kUp}, 27}, {{kUp, kRight}, 3}, {{kUp}, 6}, {{kUp, kRight}, 6}, {{kUp}, 5},
    {{kUp, kRight}, 4}, {{kUp}, 3}, {{kUp, kRight}, 2}, {{kUp}, 2}, {{kUp, kRight}, 2}, {{kUp}, 15},
    {{kUp, kRight}, 6}, {{kUp}, 4}, {{kUp, kRight}, 3}, {{kUp}, 11}, {{kUp, kRight}, 7}, {{kUp}, 5},
    {{kUp, kRight}, 3}, {{kUp}, 2}, {{kUp, kRight}, 2}, {{kUp}, 22}, {{kUp, kRight}, 7}, {{kUp}, 53},
    {{kUp, kRight}, 7}, {{kUp}, 1}, {{kUp, kRight}, 7}, {{kLeft}, 10}, {{kLeft, kDown}, 1}, {{kLeft}, 37},
    {{kRight, kDown}, 1}, {{kRight}, 6}, {{kRight, kDown}, 4}, {{kRight}, 4}, {{kRight, kDown}, 2}, {{kRight}, 1},
    {{kRight, kDown}, 1}, {{kRight}, 2}, {{kRight, kDown}, 2}, {{kRight}, 2}, {{kRight, kDown}, 2}, {{kRight}, 3},
    {{kRight, kDown}, 3}, {{kRight}, 3}, {{kRight, kDown}, 2}, {{kRight}, 1}, {{kRight, kDown}, 1}, {{kRight}, 2},
    {{kRight, kDown}, 2}, {{kRight}, 2}, {{kRight, kDown}, 2}, {{kRight}, 2}, {{kRight, kDown}, 2}, {{kRight}, 2},
    {{kRight, kDown}, 2}, {{kRight}, 3}, {{kRight, kDown}, 3}, {{kRight}, 2}, {{kRight, kDown}, 2}, {{kRight}, 36},
    {{kRight, kDown}, 6}, {{kRight}, 4}, {{kRight, kDown}, 3}, {{kRight}, 3}, {{kRight, kDown}, 2}, {{kRight}, 1},
    {{kRight, kDown}, 1}, {{kRight}, 2}, {{kRight, kDown}, 2}, {{kRight}, 2}, {{kRight, kDown}, 2}, {{kRight}, 3},
    {{kRight, kDown}, 3}, {{kRight}, 3}, {{kRight, kDown}, 3}, {{kRight}, 3}, {{kRight, kDown}, 2}, {{kRight}, 2},
    {{kRight, kDown}, 3}, {{kRight}, 3}, {{kRight, kDown}, 2}, {{kRight}, 2}, {{kRight, kDown}, 54}, {{kRight}, 11},
    {{kRight, kDown}, 4}, {{kRight}, 5}, {{kRight, kDown}, 2}, {{kRight}, 2}, {{kRight, kDown}, 1}, {{kRight}, 2},
    {{kRight, kDown}, 2}, {{kRight}, 3}, {{kRight, kDown}, 2}, {{kRight}, 2}, {{kRight, kDown}, 1}, {{kRight}, 1},
    {{kRight, kDown}, 1}, {{kRight}, 1}, {{kRight, kDown}, 1}, {{kRight}, 2}, {{kRight, kDown}, 8}, {{kRight}, 90},
    {{kRight, kDown}, 2}, {{kUp, kRight}, 30}, {{kRight}, 4}, {{kUp, kRight}, 4}, {{kRight}, 2}, {{kUp, kRight}, 3},
    {{kRight}, 2}, {{kUp, kRight}, 2}, {{kRight}, 1}, {{kUp, kRight}, 1}, {{kRight}, 1}, {{kUp, kRight}, 2},
    {{kRight}, 1}, {{kUp, kRight}, 1}, {{kRight}, 1}, {{kUp, kRight}, 1}, {{kRight}, 1}, {{kUp, kRight}, 2},
    {{kRight}, 2}, {{kUp, kRight}, 3}, {{kRight}, 3}, {{kUp, kRight}, 3}, {{kRight}, 2}, {{kUp, kRight}, 2},
    {{kRight}, 2}, {{kUp, kRight}, 2}, {{kRight}, 2}, {{kUp, kRight}, 2}, {{kRight}, 2}, {{kUp, kRight}, 2},
    {{kRight}, 2}, {{kUp, kRight}, 2}, {{kRight}, 1}, {{kUp, 'W'}, 40}, {{kUp, kRight, 'W'}, 7}, {{kUp, 'W'}, 4},
    {{kUp, kRight, 'W'}, 3}, {{kUp, 'W'}, 3}, {{kUp, kRight, 'W'}, 3}, {{kUp, 'W'}, 3}, {{kUp, kRight, 'W'}, 2},
    {{kUp, 'W'}, 1}, {{kUp, kRight, 'W'}, 1}, {{kUp, 'W'}, 2}, {{kUp, kRight, 'W', 'D'}, 2}, {{kUp, 'W', 'D'}, 2},
    {{kUp, kRight, 'W'}, 2}, {{kUp, 'W'}, 2}, {{kUp, kRight, 'W'}, 2}, {{kUp, 'W'}, 2}, {{kUp, kRight, 'W'}, 2},
    {{kUp, 'W'}, 2}, {{kUp, kRight, 'W'}, 1}, {{kUp, 'W'}, 1}, {{kUp, kRight, 'W'}, 2}, {{kUp, 'W'}, 2},
    {{kUp, kRight, 'W'}, 1}, {{kUp, 'W'}, 1}, {{kUp, kRight, 'W'}, 2}, {{kUp, 'W'}, 2}, {{kUp, kRight, 'W'}, 1},
    {{kUp, 'W'}, 68}, {{kUp, 'W', 'D'}, 7}, {{kUp, 'W'}, 5}, {{kUp, 'W', 'D'}, 3}, {{kUp, 'W'}, 2},
    {{kUp, 'W', 'D'}, 2}, {{kUp, 'W'}, 2}, {{kUp, 'W', 'D'}, 2}, {{kUp, 'W'}, 3}, {{kUp, 'W', 'D'}, 3},
    {{kUp, 'W'}, 2}, {{kUp, 'W', 'D'}, 1}, {{kUp, 'W'}, 6}, {{kUp, 'W', 'D'}, 4}, {{kUp, 'W'}, 3},
    {{kUp, 'W', 'D'}, 1}, {{kUp, 'W'}, 1}, {{kUp, 'W', 'D'}, 1}, {{kUp, 'W'}, 1}, {{kUp, 'W', 'D'}, 1},
    {{kUp, 'W'}, 2}, {{kUp, 'W', 'D'}, 2}, {{kUp, 'W'}, 2}, {{kUp, 'W', 'D'}, 1}, {{kUp, 'W'}, 1},
    {{kUp, 'W', 'D'}, 1}, {{kUp, 'W'}, 2}, {{kUp, 'W', 'D'}, 2}, {{kUp, 'W'}, 2}, {{kUp, 'W', 'D'}, 2},
    {{kUp, 'W'}, 3}, {{kUp, 'W', 'D'}, 2}, {{kUp, 'W'}, 1}, {{kUp, 'W', 'D'}, 1}, {{kUp, 'W'}, 2},
    {{kUp, 'W', 'D'}, 2}, {{kUp, 'W'}, 3}, {{kUp, 'W', 'D'}, 1}, {{kUp, kRight, 'W', 'D'}, 2},
    {{kUp, kRight, 'W'}, 4}, {{kUp, 'W', 'D'}, 3}, {{kUp, 'W'}, 3}, {{kUp, 'W', 'D'}, 3}, {{kUp, 'W'}, 3},
    {{kUp, 'W', 'D'}, 2}, {{kUp, 'W'}, 2}, {{kUp, 'W', 'D'}, 2}, {{kUp, 'W'}, 2}, {{kUp, 'W', 'D'}, 2},
    {{kUp, 'W'}, 2}, {{kUp, 'W', 'D'}, 1}, {{kUp, 'W'}, 1}, {{kUp, 'W', 'D'}, 2}, {{kUp, 'W'}, 2},
    {{kUp, 'W', 'D'}, 1}, {{kUp, 'W'}, 1}, {{kUp, 'W', 'D'}, 1}, {{kUp, kRight, 'W', 'D'}, 1},
    {{kUp, kRight, 'W'}, 3}, {{kUp, kRight, 'W', 'D'}, 3}, {{kUp, 'W', 'D'}, 5}, {{kUp, kRight, 'W', 'D'}, 3},
    {{kUp, 'W', 'D'}, 2}, {{kUp, kRight, 'W', 'D'}, 2}, {{kUp, 'W', 'D'}, 2}, {{kUp, kRight, 'W', 'D'}, 1},
    {{kUp, 'W', 'D'}, 1}, {{kUp, kRight, 'W', 'D'}, 2}, {{kUp, 'W', 'D'}, 2}, {{kUp, kRight, 'W', 'D'}, 2},
    {{kUp, 'W', 'D'}, 1}, {{kUp, kRight, 'W'}, 1}, {{kUp, 'W'}, 2}, {{kUp, kRight, 'W'}, 4},
    {{kUp, kRight, 'W', 'D'}, 6}, {{kUp, kRight, 'W'}, 6}, {{kRight, 'W'}, 1}, {{kRight, kDown, 'W'}, 7},
    {{kDown, 'W'}, 5}, {{kRight, kDown, 'W'}, 4}, {{kDown, 'W'}, 8}, {{kRight, kDown, 'W'}, 2},
    {{kRight, kDown, 'W', 'D'}, 2}, {{kRight, 'W', 'D'}, 2}, {{kRight, kDown, 'W', 'D'}, 1},
    {{kRight, kDown, 'W'}, 4}, {{kDown, 'W'}, 14}, {{kLeft, kDown, 'W', 'D'}, 16}, {{kLeft, kDown, 'W'}, 7},
    {{kLeft, kDown, 'W', 'D'}, 15}, {{kLeft, kDown, 'W'}, 5}, {{kLeft, kDown, 'W', 'D'}, 4}, {{kLeft, kDown, 'W'}, 5},
    {{kLeft, kDown, 'W', 'D'}, 3}, {{kLeft, kDown, 'W'}, 1}, {{kLeft, kDown, 'W', 'D'}, 7}, {{kDown, 'W', 'D'}, 13},
    {{kDown, 'W'}, 19}, {{kDown, 'W', 'D'}, 2}, {{kDown, 'W'}, 3}, {{kRight, kDown, 'W'}, 21}, {{kDown}, 5},
    // X takes the scissors; to the nearest sheep of the pen, Z held with X: it is shorn, two wools
    {{kRight, kDown}, 1}, {{'X'}, 2}, {{kRight, 'X'}, 3}, {{'X'}, 6}, {{kRight, 'X'}, 74}, {{kRight, kDown, 'X'}, 7},
    {{kRight, 'X'}, 4}, {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 1},
    {{'X', kRight}, 14}, {{'X', 'Z'}, 1},
    // the scissors let go; a wool taken and carried west to the shed's north side, let go there
    {{}, 20}, {{kDown}, 8}, {{kRight, kDown}, 6}, {{kDown}, 4}, {{kRight, kDown}, 3}, {{kDown}, 2},
    {{kRight, kDown}, 2}, {{kDown}, 2}, {{kRight, kDown}, 1}, {{kUp, kRight}, 4}, {{}, 3}, {{'X'}, 12},
    {{kLeft, 'X'}, 11}, {{kLeft, kDown, 'X'}, 19}, {{kLeft, 'X'}, 40}, {{kLeft, kDown, 'X'}, 11}, {{kLeft, 'X'}, 6},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 2}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 1},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 13},
    {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 1}, {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 5},
    {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 6},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 182}, {{kLeft, kDown, 'X'}, 13}, {{kLeft, 'X'}, 28}, {{}, 10},
    // back to the pen; the scissors, lying by the other wool, taken aside and let go; the wool taken to the
    // shed and let go 100 from the first
    {{kRight}, 191}, {{kUp, kRight}, 11}, {{kRight}, 5}, {{kUp, kRight}, 3}, {{kRight}, 19}, {{kUp, kRight}, 3},
    {{kRight}, 20}, {{kUp, kRight}, 40}, {{kRight}, 13}, {{kUp, kRight}, 6}, {{kRight}, 1}, {{kUp, kRight}, 7},
    {{kRight}, 6}, {{kUp, kRight}, 4}, {{kRight}, 2}, {{kUp, kRight}, 6}, {{kRight}, 4}, {{kUp, kRight}, 3},
    {{kRight}, 3}, {{kUp, kRight}, 3}, {{kRight}, 2}, {{kUp, kRight}, 6}, {{kRight}, 6}, {{kUp, kRight}, 5},
    {{kRight}, 13}, {{kUp, kRight}, 4}, {{kRight}, 4}, {{kRight, kDown}, 9}, {{kRight}, 2}, {{kUp, kRight}, 4},
    {{}, 3}, {{'X'}, 12}, {{kRight, kDown, 'X'}, 30}, {{kDown, 'X'}, 1}, {{}, 15}, {{kLeft, kUp}, 37}, {{kUp}, 7},
    {{kLeft, kUp}, 5}, {{kUp}, 1}, {{kRight, kDown}, 4}, {{}, 3}, {{'X'}, 12}, {{kRight, kDown, 'X'}, 6},
    {{kDown, 'X'}, 6}, {{kRight, kDown, 'X'}, 3}, {{kLeft, kDown, 'X'}, 19}, {{kLeft, 'X'}, 18},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 21}, {{kLeft, kDown, 'X'}, 7}, {{kLeft, 'X'}, 5},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 2}, {{kLeft, kDown, 'X'}, 13}, {{kLeft, 'X'}, 7},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 20}, {{kLeft, kDown, 'X'}, 17}, {{kLeft, 'X'}, 19},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 189}, {{}, 10},
    // as the roof's route: west to the orchard's beam, X takes its east end; dragged east to the shed
    {{kLeft, kDown}, 10}, {{kLeft}, 141}, {{kLeft, kUp}, 19}, {{kUp}, 30}, {{kLeft, kDown}, 192}, {{kLeft}, 32},
    {{kLeft, kDown}, 14}, {{kLeft}, 16}, {{kLeft, kDown}, 12}, {{kLeft}, 4}, {{kLeft, kDown}, 1}, {{kLeft}, 1},
    {{kRight}, 48}, {{kRight, kDown}, 13}, {{kRight}, 6}, {{'X'}, 3}, {{kRight, 'X'}, 6}, {{kLeft, 'X'}, 1},
    {{kRight, 'X'}, 59}, {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kUp, kRight, 'X'}, 3}, {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1}, {{kLeft, kDown, 'X'}, 2},
    {{kLeft, 'X'}, 1}, {{kLeft, kDown, 'X'}, 1}, {{kDown, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 4}, {{kRight, kDown, 'X'}, 7}, {{kRight, 'X'}, 3},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 3}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 6},
    {{kRight, kDown, 'X'}, 9}, {{kRight, 'X'}, 7}, {{kRight, kDown, 'X'}, 8}, {{kRight, 'X'}, 8},
    {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 3}, {{kRight, kDown, 'X'}, 1}, {{kUp, kRight, 'X'}, 2}, {{kUp, 'X'}, 1},
    {{kUp, kRight, 'X'}, 6}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 1}, {{kUp, 'X'}, 1},
    {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 4}, {{kLeft, kUp, 'X'}, 1}, {{kUp, kRight, 'X'}, 8}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 2}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 1},
    {{kUp, kRight, 'X'}, 8}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1},
    {{kRight, kDown, 'X'}, 1}, {{kUp, kRight, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, 'X'}, 1}, {{kUp, 'X'}, 1},
    {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 1}, {{kLeft, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 28},
    {{kUp, kRight, 'X'}, 74}, {{kUp, 'X'}, 11}, {{kUp, kRight, 'X'}, 13}, {{kUp, 'X'}, 3}, {{kUp, kRight, 'X'}, 5},
    {{kUp, 'X'}, 27}, {{kRight, 'X'}, 31}, {{kUp, kRight, 'X'}, 9}, {{kRight, 'X'}, 7}, {{kUp, kRight, 'X'}, 4},
    {{kRight, 'X'}, 2}, {{kUp, kRight}, 1}, {{kRight}, 1}, {{kLeft}, 3}, {{kRight}, 3}, {{kLeft}, 4},
    {{kUp, kRight}, 3},
    // each wool taken to an end of the beam and let go when "add rope" shows: two rope points
    {{kUp, kRight}, 15}, {{kUp}, 9}, {{kLeft, kUp}, 6}, {{kUp}, 5}, {{kLeft, kUp}, 2}, {{kUp}, 2}, {{kLeft, kUp}, 1},
    {{kUp}, 2}, {{kLeft, kUp}, 2}, {{kUp}, 4}, {{kLeft, kUp}, 3}, {{kUp}, 5}, {{kLeft, kUp}, 3}, {{kUp}, 5},
    {{kLeft, kUp}, 3}, {{kUp}, 4}, {{kLeft, kUp}, 2}, {{kUp}, 3}, {{kLeft, kUp}, 2}, {{kUp}, 2}, {{kUp, kRight}, 4},
    {{}, 3}, {{'X'}, 12}, {{'X', kLeft}, 17}, {{'X', kLeft, kDown}, 4}, {{'X', kDown}, 3}, {{}, 20},
    {{kUp, kRight}, 51}, {{kUp}, 25}, {{kLeft, kUp}, 5}, {{kUp}, 4}, {{kLeft, kUp}, 2}, {{kUp}, 2}, {{kLeft, kUp}, 1},
    {{kUp}, 1}, {{kLeft, kUp}, 1}, {{kUp}, 1}, {{kLeft, kUp}, 1}, {{kUp}, 2}, {{kLeft, kUp}, 2}, {{kUp}, 3},
    {{kLeft, kUp}, 3}, {{kUp}, 4}, {{kLeft, kUp}, 3}, {{kUp}, 3}, {{kLeft, kUp}, 2}, {{kUp}, 2}, {{kLeft, kUp}, 2},
    {{kUp}, 3}, {{kLeft, kUp}, 3}, {{kUp}, 4}, {{kLeft, kUp}, 1}, {{kUp}, 4}, {{}, 3}, {{'X'}, 12},
    {{kUp, kRight, 'X'}, 22}, {{kLeft, kDown, 'X'}, 19}, {{kLeft, 'X'}, 69}, {{kLeft, kDown, 'X'}, 1},
    {{kLeft, 'X'}, 22}, {{kLeft, kDown, 'X'}, 7}, {{kLeft, 'X'}, 1}, {{kLeft, kDown, 'X'}, 8}, {{kLeft, 'X'}, 5},
    {{'X', kLeft}, 3}, {{'X', kLeft, kDown}, 4}, {{'X', kLeft}, 1}, {{}, 20},
    // as the roof's route: the beam's east rope point tied to the tall post's knot, its west one to the short
    // post's knot where the cross beam is tied
    {{}, 5}, {{kUp, kRight}, 12}, {{kRight}, 22}, {{kUp, kRight}, 5}, {{kRight}, 3}, {{kUp, kRight}, 2},
    {{kRight}, 1}, {{kUp}, 5}, {{kLeft}, 2}, {{kUp}, 18}, {{'X'}, 3}, {{kUp, kRight, 'X'}, 5}, {{kRight, 'X'}, 11},
    {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 5}, {{kUp, kRight, 'X'}, 3},
    {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 1}, {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 1}, {{kLeft, 'X'}, 2}, {{kRight, 'X'}, 2},
    {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 1}, {{kLeft, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 1},
    {{kRight, 'X'}, 1}, {{kLeft, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kLeft, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kLeft, 'X'}, 3}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 5},
    {{kUp, 'X'}, 5}, {{kLeft, kUp, 'X'}, 1}, {{kRight, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 5}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3},
    {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 1},
    {{kRight, 'X'}, 36}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 3},
    {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 3},
    {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 3}, {{kRight, kDown, 'X'}, 15}, {{kRight, 'X'}, 4}, {{'X'}, 1}, {{}, 20},
    {{kLeft}, 107}, {{kLeft, kUp}, 5}, {{kUp}, 11}, {{kLeft, kUp}, 8}, {{kUp}, 5}, {{kLeft, kUp}, 2}, {{kDown}, 9},
    {{'X'}, 3}, {{kDown, 'X'}, 6}, {{}, 16},
    // as the roof's route: the open land's roofing sheet dragged along the strip and let go by the cross beam's
    // first sheet point; its other end held by the orchard's beam's second sheet point until it is the connect target
    {{}, 4}, {{kLeft}, 25}, {{kLeft, kDown}, 2}, {{kLeft}, 18}, {{kLeft, kDown}, 13}, {{kLeft}, 10},
    {{kLeft, kDown}, 1}, {{kDown}, 40}, {{'X'}, 3}, {{kUp, 'X'}, 45}, {{'X'}, 20}, {{}, 20}, {{kRight}, 116},
    {{kUp, kRight}, 16}, {{kRight}, 11}, {{kUp, kRight}, 8}, {{kRight}, 40}, {{kRight, kDown}, 21}, {{kDown}, 110},
    {{kRight, kDown}, 15}, {{kDown}, 11}, {{kRight, kDown}, 3}, {{kLeft, kDown}, 26}, {{kLeft}, 10},
    {{kLeft, kDown}, 9}, {{'X'}, 3}, {{kUp, kRight, 'X'}, 43}, {{kRight, 'X'}, 8}, {{kUp, kRight, 'X'}, 2},
    {{kUp, 'X'}, 164}, {{kLeft, kUp, 'X'}, 20}, {{kLeft, 'X'}, 11}, {{kLeft, kUp, 'X'}, 7}, {{kLeft, 'X'}, 16},
    {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 20}, {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 4},
    {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 2}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 2}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 64}, {{kRight, 'X'}, 2},
    {{kRight}, 1}, {{}, 19}, {{kRight}, 57}, {{kUp, kRight}, 7}, {{kRight}, 10}, {{kUp, kRight}, 15}, {{kRight}, 11},
    {{kUp, kRight}, 8}, {{kRight}, 7}, {{kRight, kDown}, 13}, {{kRight}, 8}, {{kRight, kDown}, 1}, {{kDown}, 6},
    {{kLeft, kDown}, 3}, {{kDown}, 28}, {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kUp}, 15}, {{kLeft}, 1},
    {{kLeft, kUp}, 1}, {{'X'}, 3}, {{kLeft, 'X'}, 10}, {{'X'}, 6}, {{}, 10},
    // as the roof's route: the sheep pen's roofing sheet on the two other sheet points, its second end held until
    // it connects: the house is roofed
    {{kLeft, kDown}, 3}, {{}, 6}, {{kUp, kRight}, 22}, {{kUp}, 3}, {{kUp, kRight}, 4}, {{kUp}, 5}, {{kUp, kRight}, 8},
    {{kRight}, 132}, {{kUp, kRight}, 15}, {{kRight}, 10}, {{kUp, kRight}, 89}, {{kUp}, 14}, {{kUp, kRight}, 45},
    {{kRight}, 1}, {{kUp, kRight}, 31}, {{kUp}, 17}, {{kUp, kRight}, 14}, {{kUp}, 11}, {{kUp, kRight}, 10},
    {{kRight}, 17}, {{kUp, kRight}, 5}, {{kRight}, 2}, {{kUp, kRight}, 3}, {{kRight}, 3}, {{kUp, kRight}, 3},
    {{kRight}, 3}, {{kRight, kDown}, 1}, {{kLeft, kDown, 'X'}, 53}, {{kDown, 'X'}, 6}, {{kLeft, kDown, 'X'}, 12},
    {{kDown, 'X'}, 17}, {{kLeft, kDown, 'X'}, 13}, {{kDown, 'X'}, 8}, {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 22},
    {{kLeft, kDown, 'X'}, 12}, {{kLeft, 'X'}, 10}, {{kLeft, kDown, 'X'}, 9}, {{kLeft, 'X'}, 7},
    {{kLeft, kDown, 'X'}, 35}, {{kDown, 'X'}, 1}, {{kRight, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kDown, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 8}, {{kDown, 'X'}, 2}, {{kRight, kDown, 'X'}, 4}, {{kDown, 'X'}, 1},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 4}, {{kLeft, kDown, 'X'}, 5}, {{kLeft, 'X'}, 16},
    {{kLeft, kDown, 'X'}, 89}, {{kLeft, 'X'}, 104}, {{kLeft, kDown, 'X'}, 19}, {{kLeft, 'X'}, 27},
    {{kLeft, kDown, 'X'}, 13}, {{kLeft, 'X'}, 16}, {{kLeft, kDown, 'X'}, 8}, {{kLeft, 'X'}, 31},
    {{kLeft, kUp, 'X'}, 10}, {{kLeft, 'X'}, 15}, {{kLeft, kUp, 'X'}, 1}, {{kLeft, 'X'}, 41}, {{kLeft, kDown, 'X'}, 4},
    {{kLeft, 'X'}, 11}, {{kLeft, kDown, 'X'}, 5}, {{kLeft, 'X'}, 5}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 1},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 1},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 5}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 1}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 45},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 1}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 60},
    {{kLeft, kDown, 'X'}, 8}, {{kDown, 'X'}, 4}, {{kLeft, kDown, 'X'}, 4}, {{kDown, 'X'}, 7},
    {{kRight, kDown, 'X'}, 16}, {{kDown, 'X'}, 1}, {{kLeft, 'X'}, 1}, {{kLeft, kUp, 'X'}, 4}, {{kUp, kRight, 'X'}, 1},
    {{kRight, 'X'}, 2}, {{'X'}, 22}, {{kLeft, 'X'}, 11}, {{kLeft, kUp, 'X'}, 7}, {{}, 2}, {{kLeft}, 1}, {{}, 17},
    {{kUp, kRight}, 14}, {{kUp}, 8}, {{kUp, kRight}, 18}, {{kRight}, 46}, {{kUp, kRight}, 3}, {{kRight}, 7},
    {{kUp, kRight}, 1}, {{kLeft}, 6}, {{kLeft, kUp}, 4}, {{kRight}, 2}, {{kLeft, kUp}, 2}, {{kUp}, 10},
    {{kLeft, kUp}, 5}, {{kUp}, 3}, {{kRight}, 53}, {{kUp, kRight}, 5}, {{kLeft}, 10}, {{kLeft, kDown}, 6}, {{'X'}, 3},
    {{kDown, 'X'}, 15}, {{'X'}, 8}, {{}, 10},
};

// On from the house (kHouseInTheSameGame), in the same game: back at the
// mailbox, which springs back to its foot, the box pulled again until it
// throws out the two pieces that wait in it; one let go by the other combines
// them, and that map let go by the map of the first two pieces makes one map
// of all four: the treasure map, and the camera's map flag is set.
const KeySegment kFourPiecesCombined[] = {
    // east to the mailbox corner; X there takes the map of the first two pieces, lying by the box, and lets it
    // go a few steps south-east
    {{kRight}, 6}, {{kUp, kRight}, 8}, {{kRight}, 4}, {{kUp, kRight}, 4}, {{kRight}, 2}, {{kUp, kRight}, 1},
    {{kRight}, 1}, {{kUp, kRight}, 2}, {{kRight}, 2}, {{kUp, kRight}, 2}, {{kRight}, 2}, {{kUp, kRight}, 3},
    {{kRight}, 3}, {{kUp, kRight}, 3}, {{kRight}, 3}, {{kUp, kRight}, 3}, {{kRight}, 2}, {{kUp, kRight}, 2},
    {{kRight}, 2}, {{kUp, kRight}, 1}, {{kRight}, 1}, {{kUp, kRight}, 2}, {{kRight}, 2}, {{kUp, kRight}, 2},
    {{kRight}, 2}, {{kUp, kRight}, 2}, {{kRight}, 2}, {{kUp, kRight}, 67}, {{kUp}, 34}, {{kLeft, kUp}, 7}, {{kUp}, 5},
    {{kLeft, kUp}, 4}, {{kUp}, 3}, {{kLeft, kUp}, 3}, {{kUp}, 1}, {{kLeft, kUp}, 20}, {{kRight}, 4}, {{'X'}, 1},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 8}, {{kUp, 'X'}, 2}, {{kUp, kRight, 'X'}, 11},
    {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 1}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 1},
    {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 1}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kDown, 'X'}, 1},
    {{kLeft, kDown, 'X'}, 4}, {{kRight, 'X'}, 1}, {{kLeft, kDown}, 2}, {{kLeft, kUp}, 2}, {{kUp}, 1},
    {{kUp, kRight}, 1}, {{}, 5}, {{kRight, kDown}, 1}, {{}, 12}, {{kUp, kRight}, 1}, {{}, 5},
    // X takes the box from its east side
    {{kLeft, kDown}, 53}, {{kDown}, 30}, {{kRight, kDown}, 6}, {{kRight}, 2}, {{kUp, kRight}, 4}, {{}, 3},
    {{'X'}, 12}, {{kUp, kRight}, 27}, {{kUp}, 8}, {{kUp, kRight}, 5}, {{kUp}, 4}, {{kLeft, kUp}, 7}, {{kLeft}, 2},
    {{kLeft, kDown}, 10}, {{}, 3}, {{kRight}, 2}, {{'X'}, 2}, {{'X', kLeft, kDown}, 5},
    // the box pulled east until it tears loose and throws out both pieces
    {{'X', kRight}, 55}, {{'X', kUp, kRight}, 3}, {{}, 65},
    // X takes a piece, the other near it: let go, the two combine; that map carried to the map of the first two
    // and let go there: one map of four pieces
    {{kRight}, 4}, {{kLeft}, 4}, {{}, 3}, {{'X'}, 12}, {{}, 40}, {{kDown}, 10}, {{kLeft, kDown}, 7}, {{kDown}, 5},
    {{}, 3}, {{'X'}, 12}, {{'X', kUp}, 30}, {{}, 40},
};

// On from the treasure map (kFourPiecesCombined), in the same game: the
// ending. The world's shovel, left by the playground, fetched and carried to
// where the red cross's route (kToTheRedCross) takes it; from there that
// route's keys, steered back onto its path wherever this game has drifted from
// it: with the map complete, the camera turns toward the treasure spot once the
// player is in the ending's lobe, and the hole dug north of the red cross brings
// up the end letter and the cart.
const KeySegment kToTheTreasure[] = {
    // back past the shed and the orchard, south along the go-kart route's way to the shovel by the playground
    {{kDown}, 42}, {{kLeft, kDown}, 7}, {{kDown}, 3}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 3},
    {{kDown}, 3}, {{kLeft, kDown}, 3}, {{kDown}, 3}, {{kLeft, kDown}, 3}, {{kDown}, 3}, {{kLeft, kDown}, 2},
    {{kDown}, 138}, {{kLeft, kDown}, 6}, {{kDown}, 3}, {{kLeft, kDown}, 3}, {{kDown}, 3}, {{kLeft, kDown}, 3},
    {{kDown}, 2}, {{kLeft, kDown}, 1}, {{kDown}, 1}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 1},
    {{kDown}, 1}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 2},
    {{kDown}, 2}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 2},
    {{kDown}, 2}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 57},
    {{kLeft}, 8}, {{kLeft, kDown}, 5}, {{kLeft}, 5}, {{kLeft, kDown}, 4}, {{kLeft}, 3}, {{kLeft, kDown}, 3},
    {{kLeft}, 38}, {{kLeft, kDown}, 6}, {{kLeft}, 4}, {{kLeft, kDown}, 3}, {{kLeft}, 3}, {{kLeft, kDown}, 3},
    {{kLeft}, 3}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 1},
    {{kLeft}, 1}, {{kLeft, kDown}, 2}, {{kLeft}, 3}, {{kLeft, kDown}, 3}, {{kLeft}, 3}, {{kLeft, kDown}, 2},
    {{kLeft}, 2}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 2},
    {{kLeft}, 2}, {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kDown}, 2}, {{kLeft}, 30}, {{kLeft, kDown}, 4},
    {{kLeft}, 5}, {{kLeft, kDown}, 2}, {{kLeft}, 4}, {{kLeft, kDown}, 3}, {{kLeft}, 5}, {{kLeft, kDown}, 3},
    {{kLeft}, 4}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 2}, {{kLeft}, 3}, {{kLeft, kDown}, 2},
    {{kLeft}, 2}, {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kDown}, 1},
    {{kLeft}, 1}, {{kLeft, kDown}, 1}, {{kLeft}, 2}, {{kLeft, kDown}, 2}, {{kLeft}, 2}, {{kLeft, kDown}, 2},
    {{kLeft}, 2}, {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kDown}, 2}, {{kLeft}, 3}, {{kLeft, kDown}, 3},
    {{kLeft}, 2}, {{kLeft, kDown}, 24}, {{kLeft}, 13}, {{kLeft, kDown}, 3}, {{kLeft}, 6}, {{kLeft, kDown}, 2},
    {{kLeft}, 4}, {{kLeft, kDown}, 2}, {{kLeft}, 5}, {{kLeft, kDown}, 2}, {{kLeft}, 4}, {{kLeft, kDown}, 2},
    {{kLeft}, 4}, {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kDown}, 1}, {{kLeft}, 2}, {{kLeft, kDown}, 10},
    {{kLeft}, 23}, {{kLeft, kDown}, 6}, {{kLeft}, 31}, {{kLeft, kUp}, 7}, {{kLeft}, 5}, {{kLeft, kUp}, 3},
    {{kRight}, 26}, {{kUp, kRight}, 9}, {{kRight}, 6}, {{kUp, kRight}, 5}, {{kRight}, 4}, {{kDown}, 19},
    {{kLeft, kDown}, 5}, {{kDown}, 52}, {{kLeft, kDown}, 7}, {{kDown}, 1}, {{kLeft, kDown}, 8}, {{kDown}, 6},
    {{kLeft, kDown}, 4}, {{kDown}, 4}, {{kLeft, kDown}, 4}, {{kDown}, 4}, {{kLeft, kDown}, 9}, {{kDown}, 6},
    {{kLeft, kDown}, 4}, {{kDown}, 2}, {{kLeft, kDown}, 1}, {{kDown}, 1}, {{kLeft, kDown}, 1}, {{kDown}, 1},
    {{kLeft, kDown}, 1}, {{kDown}, 1}, {{kLeft, kDown}, 1}, {{kDown}, 1}, {{kLeft, kDown}, 11}, {{kDown}, 7},
    {{kLeft, kDown}, 5}, {{kDown}, 4}, {{kLeft, kDown}, 3}, {{kDown}, 9}, {{kLeft, kDown}, 5}, {{kDown}, 4},
    {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 3}, {{kDown}, 4}, {{kLeft, kDown}, 3}, {{kDown}, 17},
    {{kLeft, kDown}, 4}, {{kDown}, 3}, {{kLeft, kDown}, 2}, {{kDown}, 1}, {{kLeft, kDown}, 1}, {{kDown}, 28},
    {{kLeft, kDown}, 4}, {{kDown}, 40}, {{kLeft, kDown}, 8}, {{kDown}, 5}, {{kLeft, kDown}, 4}, {{kDown}, 13},
    {{kLeft, kDown}, 6}, {{kDown}, 4}, {{kLeft, kDown}, 3}, {{kDown}, 2}, {{kLeft, kDown}, 2}, {{kDown}, 2},
    {{kLeft, kDown}, 1}, {{kDown}, 30}, {{kLeft, kDown}, 10}, {{kDown}, 5}, {{kLeft, kDown}, 4}, {{kDown}, 4},
    {{kLeft, kDown}, 4}, {{kDown}, 3}, {{kLeft, kDown}, 123}, {{kLeft}, 26}, {{kLeft, kUp}, 11},
    // X takes the shovel; carried north to where the red cross's route takes it
    {{kUp}, 15}, {{}, 3}, {{'X'}, 12}, {{kDown, 'X'}, 14}, {{kRight, kDown, 'X'}, 17}, {{kDown, 'X'}, 6},
    {{kRight, kDown, 'X'}, 30}, {{kRight, 'X'}, 3}, {{kRight, kDown, 'X'}, 27}, {{kRight, 'X'}, 3},
    {{kRight, kDown, 'X'}, 53}, {{kDown, 'X'}, 6}, {{kRight, kDown, 'X'}, 19}, {{kRight, 'X'}, 7},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 26}, {{kRight, kDown, 'X'}, 4}, {{kRight, 'X'}, 10},
    {{kUp, kRight, 'X'}, 46}, {{kUp, 'X'}, 60}, {{kLeft, kUp, 'X'}, 4}, {{kUp, 'X'}, 38}, {{kLeft, kUp, 'X'}, 7},
    {{kUp, 'X'}, 5}, {{kLeft, kUp, 'X'}, 4}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 52},
    {{kLeft, kUp, 'X'}, 5}, {{kUp, 'X'}, 48}, {{kLeft, kUp, 'X'}, 6}, {{kUp, 'X'}, 12}, {{kLeft, kUp, 'X'}, 4},
    {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 22}, {{kLeft, kUp, 'X'}, 6}, {{kUp, 'X'}, 6}, {{kUp, kRight, 'X'}, 3},
    {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 18}, {{kLeft, kDown, 'X'}, 7}, {{kLeft, 'X'}, 5},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 6}, {{kLeft, kDown, 'X'}, 3}, {{kRight, 'X'}, 27},
    {{kRight, kDown, 'X'}, 7}, {{kRight, 'X'}, 3}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kUp, 'X'}, 20},
    // as the red cross's route: east across the open land, south into the forest and the ending's lobe; north of
    // the red cross a hole dug toward it: the end letter and the cart; the shovel let go, the player stays by the cart
    {{kRight, kDown, 'X'}, 92}, {{kDown, 'X'}, 31}, {{kRight, kDown, 'X'}, 5}, {{kDown, 'X'}, 15},
    {{kRight, kDown, 'X'}, 10}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 13}, {{kRight, 'X'}, 54},
    {{kUp, kRight, 'X'}, 20}, {{kRight, 'X'}, 62}, {{kUp, kRight, 'X'}, 6}, {{kRight, 'X'}, 153},
    {{kUp, kRight, 'X'}, 6}, {{kRight, 'X'}, 50}, {{kRight, kDown, 'X'}, 24}, {{kRight, 'X'}, 17},
    {{kRight, kDown, 'X'}, 153}, {{kDown, 'X'}, 12}, {{kRight, kDown, 'X'}, 12}, {{kRight, 'X'}, 56},
    {{kUp, kRight, 'X'}, 1}, {{kRight, 'X'}, 20}, {{kUp, kRight, 'X'}, 19}, {{kRight, 'X'}, 67},
    {{kRight, kDown, 'X'}, 17}, {{kRight, 'X'}, 29}, {{kUp, kRight, 'X'}, 40}, {{kRight, 'X'}, 15},
    {{kUp, kRight, 'X'}, 5}, {{kUp, 'X'}, 37}, {{kUp, kRight, 'X'}, 7}, {{kUp, 'X'}, 74}, {{kUp, kRight, 'X'}, 17},
    {{kUp, 'X'}, 4}, {{kUp, kRight, 'X'}, 4}, {{kUp, 'X'}, 12}, {{kLeft, kUp, 'X'}, 5}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 3}, {{kDown, 'X'}, 11}, {{kRight, kDown, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2},
    {{kDown, 'X'}, 18}, {{kRight, kDown, 'X'}, 5}, {{kLeft, 'X'}, 2}, {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 4},
    {{kRight, 'X', 'Z'}, 56}, {{kRight, 'X'}, 4}, {{kRight, kDown, 'X'}, 2}, {{'X'}, 11}, {{kLeft, 'X'}, 1},
    {{'X'}, 2}, {{}, 60}, {{kUp}, 2}, {{kLeft, kDown}, 8}, {{kDown}, 15}, {{kDown, 'X'}, 1},
    {{kRight, kDown, 'X', 'Z'}, 3}, {{kRight, 'X', 'Z'}, 1}, {{kUp, kRight, 'X', 'Z'}, 5}, {{kUp, 'X', 'Z'}, 45},
    {{kUp, kRight, 'X', 'Z'}, 6}, {{kUp, kRight, 'X'}, 3}, {{'X'}, 4}, {{kLeft, kDown, 'X'}, 3}, {{}, 230},
};

// On from the go-kart (kKartInTheSameGame), in the same game: the third
// piece out of the mailbox and combined before the house is roofed. The
// neighbour, whom the go-kart's route left by the shed, walks back to the
// start pocket (as in the roof's route, where he stays there); the mailbox,
// torn loose before, springs back to its foot and is pulled again until it
// throws out what waits in it; the new piece let go at the two-piece map.
const KeySegment kThirdPieceCombined[] = {
    // the neighbour (W, A, S, D) walked back from the shed to the start pocket, where the roof's route has him
    {{'A'}, 13}, {{'D', 'S'}, 19}, {{'S'}, 6}, {{'D', 'S'}, 4}, {{'S'}, 3}, {{'D', 'S'}, 3}, {{'S'}, 2},
    {{'D', 'S'}, 2}, {{'S'}, 2}, {{'D', 'S'}, 2}, {{'S'}, 2}, {{'D', 'S'}, 2}, {{'S'}, 2}, {{'D', 'S'}, 3},
    {{'S'}, 3}, {{'D', 'S'}, 2}, {{'S'}, 1}, {{'D', 'S'}, 1}, {{'S'}, 1}, {{'D', 'S'}, 1}, {{'S'}, 1},
    {{'D', 'S'}, 1}, {{'S'}, 1}, {{'D', 'S'}, 1}, {{'S'}, 1}, {{'D', 'S'}, 1}, {{'S'}, 1}, {{'D', 'S'}, 2},
    {{'S'}, 3}, {{'D', 'S'}, 3}, {{'S'}, 2}, {{'D', 'S'}, 1}, {{'S'}, 1}, {{'D', 'S'}, 2}, {{'S'}, 3},
    {{'D', 'S'}, 3}, {{'S'}, 1}, {{'D', 'S'}, 39}, {{'S'}, 7}, {{'D', 'S'}, 5}, {{'S'}, 3}, {{'D', 'S'}, 2},
    {{'S'}, 2}, {{'D', 'S'}, 2}, {{'S'}, 1}, {{'D', 'S'}, 1}, {{'S'}, 2}, {{'D', 'S'}, 3}, {{'S'}, 3},
    {{'D', 'S'}, 2}, {{'S'}, 1}, {{'D', 'S'}, 1}, {{'S'}, 2}, {{'D', 'S'}, 3}, {{'S'}, 3}, {{'D', 'S'}, 2},
    {{'S'}, 25}, {{'D', 'S'}, 8}, {{'S'}, 5}, {{'D', 'S'}, 4}, {{'S'}, 3}, {{'D', 'S'}, 3}, {{'S'}, 3},
    {{'D', 'S'}, 3}, {{'S'}, 3}, {{'D', 'S'}, 3}, {{'S'}, 2}, {{'D', 'S'}, 2}, {{'S'}, 2}, {{'D', 'S'}, 1},
    {{'S'}, 1}, {{'D', 'S'}, 2}, {{'S'}, 2}, {{'D', 'S'}, 2}, {{'S'}, 2}, {{'D', 'S'}, 2}, {{'S'}, 2},
    {{'D', 'S'}, 2}, {{'S'}, 53}, {{'D', 'S'}, 7}, {{'S'}, 4}, {{'D', 'S'}, 3}, {{'S'}, 2}, {{'D', 'S'}, 2},
    {{'S'}, 2}, {{'D', 'S'}, 2}, {{'S'}, 2}, {{'D', 'S'}, 2}, {{'S'}, 2}, {{'D', 'S'}, 2}, {{'S'}, 46},
    {{'D', 'S'}, 8}, {{'S'}, 5}, {{'D', 'S'}, 4}, {{'S'}, 3}, {{'D', 'S'}, 2}, {{'S'}, 2}, {{'D', 'S'}, 3},
    {{'S'}, 3}, {{'D', 'S'}, 2}, {{'S'}, 1}, {{'D', 'S'}, 1}, {{'S'}, 2}, {{'D', 'S'}, 11}, {{'D'}, 8},
    {{'D', 'S'}, 5}, {{'D'}, 5}, {{'D', 'S'}, 4}, {{'D'}, 3}, {{'D', 'S'}, 2}, {{'D'}, 2}, {{'D', 'S'}, 2},
    {{'D'}, 60}, {{'D', 'S'}, 6}, {{'D'}, 4}, {{'D', 'S'}, 2}, {{'D'}, 1}, {{'D', 'S'}, 1}, {{'D'}, 1},
    {{'D', 'S'}, 1}, {{'D'}, 1}, {{'D', 'S'}, 1}, {{'D'}, 2}, {{'D', 'S'}, 1}, {{'D'}, 9}, {{'D', 'S'}, 6},
    {{'D'}, 4}, {{'D', 'S'}, 3}, {{'D'}, 3}, {{'D', 'S'}, 3},
    // the player back to the mailbox; X takes the box, pulled as in kTwoPiecesCombined until it tears loose
    // and throws out the third piece
    {{kUp, kRight}, 7}, {{kRight}, 5}, {{kUp, kRight}, 3}, {{kRight}, 16}, {{kRight, kDown}, 14}, {{kRight}, 11},
    {{kRight, kDown}, 6}, {{kRight}, 2}, {{kRight, kDown}, 9}, {{kDown}, 6}, {{kRight, kDown}, 58}, {{kRight}, 7},
    {{kRight, kDown}, 4}, {{kRight}, 17}, {{kRight, kDown}, 7}, {{kRight}, 4}, {{kRight, kDown}, 28}, {{kDown}, 2},
    {{kRight, kDown}, 22}, {{kRight}, 2}, {{kRight, kDown}, 24}, {{kRight}, 6}, {{kRight, kDown}, 28}, {{kDown}, 2},
    {{kRight, kDown}, 10}, {{kDown}, 2}, {{kRight, kDown}, 11}, {{kDown}, 2}, {{kRight, kDown}, 21}, {{kRight}, 7},
    {{kRight, kDown}, 11}, {{kRight}, 23}, {{kUp, kRight}, 38}, {{kRight}, 1}, {{kUp, kRight}, 17}, {{kUp}, 16},
    {{kUp, kRight}, 1}, {{kUp}, 47}, {{kLeft, kUp}, 1}, {{kUp}, 15}, {{kLeft, kUp}, 2}, {{kUp}, 11},
    {{kLeft, kUp}, 6}, {{kUp}, 3}, {{kLeft, kUp}, 3}, {{kUp}, 3}, {{kLeft, kUp}, 2}, {{kUp}, 1}, {{kLeft, kUp}, 1},
    {{kUp}, 64}, {{kLeft, kUp}, 5}, {{kUp}, 15}, {{kLeft, kUp}, 2}, {{kUp}, 29}, {{kLeft, kUp}, 6}, {{kUp}, 13},
    {{kLeft, kUp}, 5}, {{kUp}, 6}, {{kLeft, kUp}, 4}, {{kUp}, 10}, {{kLeft, kUp}, 6}, {{kUp}, 12}, {{kUp, kRight}, 3},
    {{kRight}, 6}, {{kRight, kDown}, 11}, {{kRight}, 2}, {{kRight, kDown}, 13}, {{kRight}, 42}, {{kUp, kRight}, 6},
    {{kRight}, 10}, {{kUp, kRight}, 6}, {{kRight}, 9}, {{kUp, kRight}, 4}, {{kRight}, 56}, {{kRight, kDown}, 7},
    {{kRight}, 4}, {{kRight, kDown}, 7}, {{kRight}, 6}, {{kRight, kDown}, 4}, {{kRight}, 2}, {{kRight, kDown}, 7},
    {{kRight}, 6}, {{kRight, kDown}, 7}, {{kRight}, 6}, {{kRight, kDown}, 1}, {{kRight}, 1}, {{kRight, kDown}, 1},
    {{kRight}, 1}, {{kRight, kDown}, 1}, {{kRight}, 2}, {{kRight, kDown}, 2}, {{kRight}, 3}, {{kRight, kDown}, 1},
    {{kRight}, 16}, {{kRight, kDown}, 2}, {{kRight}, 27}, {{kUp, kRight}, 6}, {{kRight}, 9}, {{kUp, kRight}, 6},
    {{kRight}, 9}, {{kUp, kRight}, 6}, {{kRight}, 5}, {{kUp, kRight}, 4}, {{kRight}, 3}, {{kUp, kRight}, 8},
    {{kRight}, 5}, {{kUp, kRight}, 3}, {{kRight}, 1}, {{kUp, kRight}, 5}, {{kRight}, 5}, {{kUp, kRight}, 4},
    {{kRight}, 4}, {{kUp, kRight}, 24}, {{kRight}, 2}, {{kUp, kRight}, 23}, {{kUp}, 6}, {{kUp, kRight}, 3},
    {{kUp}, 2}, {{kUp, kRight}, 1}, {{kUp}, 1}, {{kUp, kRight}, 1}, {{kUp}, 1}, {{kUp, kRight}, 2}, {{kUp}, 3},
    {{kUp, kRight}, 3}, {{kUp}, 5}, {{kUp, kRight}, 5}, {{kUp}, 4}, {{kUp, kRight}, 2}, {{kUp}, 6},
    {{kUp, kRight}, 5}, {{kUp}, 4}, {{kUp, kRight}, 3}, {{kUp}, 39}, {{kUp, kRight}, 1}, {{kUp}, 71},
    {{kUp, kRight}, 1}, {{kUp}, 11}, {{kUp, kRight}, 1}, {{kUp}, 34}, {{kUp, kRight}, 7}, {{kUp}, 6},
    {{kUp, kRight}, 5}, {{kUp}, 4}, {{kUp, kRight}, 3}, {{kUp}, 5}, {{kUp, kRight}, 4}, {{kUp}, 3},
    {{kUp, kRight}, 2}, {{kUp}, 14}, {{kUp, kRight}, 7}, {{kUp}, 5}, {{kUp, kRight}, 4}, {{kUp}, 15}, {{kLeft}, 1},
    {{kLeft, kDown}, 17}, {{kLeft}, 6}, {{kLeft, kDown}, 13}, {{kLeft}, 5}, {{kLeft, kDown}, 14}, {{kDown}, 1},
    {{kLeft}, 2}, {{kLeft, kUp}, 1}, {{kUp, kRight}, 2}, {{kRight}, 4}, {{'X'}, 1}, {{kRight, kDown, 'X'}, 1},
    {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 7}, {{kUp, 'X'}, 3}, {{kUp, kRight, 'X'}, 23}, {{kRight, 'X'}, 1},
    {{kUp, kRight, 'X'}, 8}, {{kUp, 'X'}, 4}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 1}, {{kLeft, kDown}, 4},
    {{}, 20}, {{kUp, kRight}, 1}, {{}, 45},
    // X takes the new piece; carried to the two-piece map and let go there: combine pieces, one map of three
    // pieces
    {{kDown}, 16}, {{kRight, kDown}, 6}, {{kDown}, 3}, {{kRight, kDown}, 2}, {{kDown}, 2}, {{kRight, kDown}, 1},
    {{kUp}, 4}, {{}, 3}, {{'X'}, 12}, {{kUp}, 4}, {{}, 3}, {{'X'}, 12}, {{kLeft, kUp, 'X'}, 12}, {{'X'}, 5}, {{}, 60},
};

// On from the third piece (kThirdPieceCombined), in the same game: the
// house. The roof's route (kRoofFrame, kRoofSheets) followed from where it
// leaves the passage, steered back onto its path wherever this game has
// drifted from it. The sheep have wandered since the sheep pen: the scissors
// shear the woolly sheep nearest the shed. The wools, the sheets' second ends
// and two of the ties land elsewhere than in that route, so each is held
// until its prompt shows before it is let go.
const KeySegment kHouseAfterTheThirdPiece[] = {
    // to where the roof's route leaves the passage, and on as that route to the scissors, which X takes
    {{kUp, kRight}, 32}, {{kUp}, 6}, {{kUp, kRight}, 4}, {{kUp}, 2}, {{kUp, kRight}, 5}, {{kUp}, 3},
    {{kUp, kRight}, 2}, {{kUp}, 1}, {{kUp, kRight}, 1}, {{kUp}, 6}, {{kUp, kRight}, 2}, {{kLeft, kDown}, 2},
    {{kDown}, 5}, {{kRight, kDown}, 2}, {{kDown}, 3}, {{kRight, kDown}, 1}, {{kDown}, 3}, {{kRight, kDown}, 14},
    {{kDown}, 6}, {{kLeft, kDown}, 13}, {{kDown}, 7}, {{kLeft, kDown}, 27}, {{kLeft}, 1}, {{kLeft, kDown}, 35},
    {{kDown}, 18}, {{kRight, kDown}, 3}, {{kDown}, 4}, {{kRight, kDown}, 3}, {{kDown}, 4}, {{kRight, kDown}, 4},
    {{kDown}, 2}, {{kRight, kDown}, 1}, {{kDown}, 1}, {{kRight, kDown}, 2}, {{kDown}, 7}, {{kRight, kDown}, 9},
    {{kRight}, 3}, {{kRight, kDown}, 1}, {{'X'}, 6},
    // to the woolly sheep nearest the shed, Z held with X until it is shorn: two wools
    {{kLeft, kDown, 'X'}, 144}, {{kLeft, 'X'}, 10}, {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 2},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 5}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 8},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 2}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 73},
    {{kLeft, kUp, 'X'}, 30}, {{kUp, 'X'}, 34}, {{kUp, kRight, 'X'}, 50}, {{kRight, 'X'}, 28}, {{'X', 'Z'}, 12},
    {{'X'}, 4}, {{}, 20},
    // each wool taken and carried to where the roof's route lets it go by the shed
    {{kLeft}, 4}, {{}, 3}, {{'X'}, 12}, {{}, 10}, {{kRight, kDown}, 15}, {{kLeft}, 2}, {{kLeft, kUp}, 7},
    {{kLeft}, 4}, {{kLeft, kUp}, 3}, {{kLeft}, 2}, {{kLeft, kUp}, 2}, {{kLeft}, 2}, {{kLeft, kUp}, 2}, {{kLeft}, 1},
    {{kLeft, kUp}, 1}, {{kLeft}, 2}, {{kLeft, kUp}, 2}, {{kLeft}, 2}, {{kLeft, kUp}, 2}, {{kLeft}, 1},
    {{kRight, kDown}, 4}, {{}, 3}, {{'X'}, 12}, {{kRight, 'X'}, 10}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 22}, {{kLeft, 'X'}, 16}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 60},
    {{kLeft, kDown, 'X'}, 15}, {{kLeft, 'X'}, 23}, {{kLeft, kUp, 'X'}, 1}, {{}, 1}, {{kRight}, 104},
    {{kUp, kRight}, 10}, {{kRight}, 25}, {{kUp, kRight}, 17}, {{kUp}, 1}, {{kLeft, kUp}, 12}, {{kRight, kDown}, 14},
    {{kRight}, 3}, {{kLeft, kUp}, 4}, {{}, 3}, {{'X'}, 12}, {{kLeft, kDown, 'X'}, 10}, {{kLeft, 'X'}, 111},
    {{kLeft, kUp, 'X'}, 5}, {{kUp, kRight, 'X'}, 1}, {{kLeft, kUp, 'X'}, 7}, {{kUp, kRight, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 9}, {{}, 11},
    // as the roof's route: the orchard's beam dragged to the shed
    {{}, 9}, {{kLeft}, 158}, {{kLeft, kUp}, 19}, {{kUp}, 30}, {{kLeft, kDown}, 192}, {{kLeft}, 32},
    {{kLeft, kDown}, 14}, {{kLeft}, 17}, {{kLeft, kDown}, 11}, {{kLeft}, 6}, {{kRight}, 6}, {{kRight, kDown}, 2},
    {{kRight}, 19}, {{kRight, kDown}, 1}, {{kRight}, 21}, {{kRight, kDown}, 12}, {{kRight}, 6}, {{'X'}, 3},
    {{kRight, 'X'}, 70}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 5}, {{kLeft, 'X'}, 2}, {{kRight, 'X'}, 6},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 74}, {{kUp, kRight, 'X'}, 58}, {{kUp, 'X'}, 30},
    {{kUp, kRight, 'X'}, 13}, {{kRight, 'X'}, 2}, {{kUp, kRight, 'X'}, 62}, {{kUp, 'X'}, 14},
    {{kUp, kRight, 'X'}, 14}, {{kUp, 'X'}, 28}, {{kRight, 'X'}, 31}, {{kUp, kRight, 'X'}, 22}, {{}, 1},
    // each wool taken to an end of the beam and held until "add rope" shows: let go, a rope point
    {{kUp, kRight}, 15}, {{kUp}, 8}, {{kLeft, kUp}, 7}, {{kUp}, 7}, {{kLeft, kUp}, 4}, {{kUp}, 6}, {{kLeft, kUp}, 3},
    {{kUp}, 4}, {{kLeft, kUp}, 2}, {{kUp}, 3}, {{kLeft, kUp}, 2}, {{kUp}, 3}, {{kLeft, kUp}, 2}, {{kUp}, 4},
    {{kLeft, kUp}, 3}, {{kUp}, 4}, {{kLeft, kUp}, 1}, {{kUp}, 1}, {{kUp, kRight}, 4}, {{}, 3}, {{'X'}, 12},
    {{kLeft, 'X'}, 11}, {{'X'}, 20}, {{kRight, 'X'}, 2}, {{'X'}, 12}, {{kLeft, 'X'}, 6}, {{'X'}, 7}, {{}, 20},
    {{kRight}, 8}, {{kUp, kRight}, 7}, {{kRight}, 10}, {{kUp, kRight}, 6}, {{kRight}, 9}, {{kUp, kRight}, 6},
    {{kRight}, 8}, {{kUp, kRight}, 5}, {{kRight}, 4}, {{kUp, kRight}, 20}, {{kLeft, kUp}, 126}, {{}, 3}, {{'X'}, 12},
    {{kLeft, kUp}, 65}, {{}, 3}, {{'X'}, 12}, {{kUp}, 6}, {{kLeft, kUp}, 64}, {{}, 3}, {{'X'}, 12}, {{kUp}, 5},
    {{kLeft, kUp}, 64}, {{}, 3}, {{'X'}, 12}, {{kLeft}, 1}, {{kLeft, kUp}, 64}, {{}, 3}, {{'X'}, 12},
    {{kLeft, kDown, 'X'}, 19}, {{kLeft, 'X'}, 97}, {{kLeft, kDown, 'X'}, 14}, {{kLeft, 'X'}, 12},
    {{kLeft, kDown, 'X'}, 7}, {{'X'}, 3}, {{}, 20},
    // as the roof's route: the beam tied to the tall post's knot and to the cross beam (each let go once
    // "connect" shows); the open land's sheet dragged along the strip and let go by the cross beam's first
    // sheet point
    {{kLeft}, 5}, {{kLeft, kDown}, 4}, {{kLeft}, 2}, {{}, 5}, {{kRight}, 1}, {{kUp, kRight}, 21}, {{kRight}, 9},
    {{kUp, kRight}, 30}, {{kUp}, 33}, {{'X'}, 3}, {{kUp, kRight, 'X'}, 47}, {{kUp, 'X'}, 28}, {{kLeft, kUp, 'X'}, 5},
    {{kUp, 'X'}, 5}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 5}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3},
    {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 4}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3},
    {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 3}, {{kLeft, kUp, 'X'}, 2}, {{kUp, 'X'}, 1}, {{kRight, 'X'}, 36},
    {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 4}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 3},
    {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 3}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 3},
    {{kUp, kRight, 'X'}, 3}, {{kRight, kDown, 'X'}, 15}, {{kRight, 'X'}, 4}, {{'X'}, 1}, {{}, 20}, {{kLeft}, 107},
    {{kLeft, kUp}, 5}, {{kUp}, 11}, {{kLeft, kUp}, 8}, {{kUp}, 5}, {{kLeft, kUp}, 2}, {{kDown}, 9}, {{'X'}, 3},
    {{kDown, 'X'}, 5}, {{kLeft, kUp, 'X'}, 1}, {{'X'}, 2}, {{kUp, kRight}, 2}, {{kRight}, 3}, {{}, 11}, {{kDown}, 1},
    {{}, 3}, {{kLeft}, 25}, {{kLeft, kDown}, 2}, {{kLeft}, 18}, {{kLeft, kDown}, 13}, {{kLeft}, 10},
    {{kLeft, kDown}, 1}, {{kDown}, 40}, {{'X'}, 3}, {{kUp, 'X'}, 45}, {{'X'}, 20}, {{}, 20}, {{kRight}, 51},
    {{kUp, kRight}, 4}, {{kRight}, 66}, {{kUp, kRight}, 16}, {{kRight}, 11}, {{kUp, kRight}, 8}, {{kRight}, 36},
    {{kRight, kDown}, 7}, {{kRight}, 1}, {{kRight, kDown}, 9}, {{kRight}, 2}, {{kRight, kDown}, 1}, {{kDown}, 1},
    {{kRight}, 1}, {{kDown}, 3}, {{kRight, kDown}, 3}, {{kDown}, 3}, {{kRight, kDown}, 1}, {{kDown}, 102},
    {{kRight, kDown}, 16}, {{kDown}, 13}, {{kLeft, kDown}, 6}, {{kLeft}, 1}, {{kLeft, kDown}, 16}, {{kLeft}, 12},
    {{kLeft, kDown}, 6}, {{kLeft, kDown, 'X'}, 4}, {{kUp, kRight, 'X'}, 45}, {{kRight, 'X'}, 9},
    {{kUp, kRight, 'X'}, 3}, {{kUp, 'X'}, 160}, {{kLeft, kUp, 'X'}, 23}, {{kLeft, 'X'}, 11}, {{kLeft, kUp, 'X'}, 7},
    {{kLeft, 'X'}, 17}, {{kLeft, kDown, 'X'}, 8}, {{kLeft, 'X'}, 5}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 20},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 7}, {{kLeft, kDown, 'X'}, 5}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 1}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 65}, {{}, 8}, {{kRight}, 2},
    {{}, 10},
    // its other end taken, held by the orchard's beam's second sheet point until "connect" shows: let go
    {{kRight}, 16}, {{kUp, kRight}, 5}, {{kRight}, 7}, {{kUp, kRight}, 6}, {{kRight}, 14}, {{kUp, kRight}, 6},
    {{kRight}, 28}, {{kUp, kRight}, 4}, {{kRight}, 29}, {{kRight, kDown}, 11}, {{kDown}, 4}, {{kLeft, kDown}, 10},
    {{kDown}, 5}, {{kLeft, kDown}, 25}, {{kUp}, 6}, {{kUp, kRight}, 8}, {{kUp}, 5}, {{kLeft, kUp}, 4}, {{kUp}, 5},
    {{kLeft, kUp}, 2}, {{kUp}, 2}, {{kDown}, 4}, {{}, 3}, {{'X'}, 12}, {{kUp, kRight, 'X'}, 13}, {{kUp, 'X'}, 6},
    {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 6}, {{kLeft, 'X'}, 2}, {{kLeft, kDown, 'X'}, 1}, {{'X'}, 5}, {{}, 20},
    // as the roof's route: the sheep pen's sheet dragged back and let go by the cross beam's second sheet
    // point
    {{kDown}, 3}, {{kLeft, kDown}, 2}, {{}, 8}, {{kUp, kRight}, 25}, {{kUp}, 1}, {{kUp, kRight}, 9}, {{kUp}, 2},
    {{kUp, kRight}, 3}, {{kRight}, 4}, {{kUp, kRight}, 4}, {{kRight}, 130}, {{kUp, kRight}, 17}, {{kRight}, 10},
    {{kUp, kRight}, 88}, {{kUp}, 15}, {{kUp, kRight}, 73}, {{kUp}, 21}, {{kUp, kRight}, 15}, {{kUp}, 11},
    {{kUp, kRight}, 7}, {{kRight}, 20}, {{kUp, kRight}, 6}, {{kRight}, 1}, {{kUp, kRight}, 1}, {{kRight}, 3},
    {{kUp, kRight}, 2}, {{kUp, kRight, 'X'}, 2}, {{kRight, 'X'}, 2}, {{kLeft, kDown, 'X'}, 52}, {{kDown, 'X'}, 10},
    {{kLeft, kDown, 'X'}, 12}, {{kDown, 'X'}, 16}, {{kLeft, kDown, 'X'}, 14}, {{kDown, 'X'}, 8},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 12}, {{kLeft, kUp, 'X'}, 1}, {{kLeft, 'X'}, 10},
    {{kLeft, kDown, 'X'}, 13}, {{kLeft, 'X'}, 10}, {{kLeft, kDown, 'X'}, 9}, {{kLeft, 'X'}, 7},
    {{kLeft, kDown, 'X'}, 26}, {{kDown, 'X'}, 2}, {{kLeft, kDown, 'X'}, 8}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 3}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kLeft, kDown, 'X'}, 3},
    {{kDown, 'X'}, 5}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 2}, {{kDown, 'X'}, 1}, {{kLeft, 'X'}, 4},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 15}, {{kLeft, kDown, 'X'}, 18}, {{kDown, 'X'}, 1},
    {{kLeft, kDown, 'X'}, 70}, {{kLeft, 'X'}, 104}, {{kLeft, kDown, 'X'}, 19}, {{kLeft, 'X'}, 28},
    {{kLeft, kDown, 'X'}, 13}, {{kLeft, 'X'}, 16}, {{kLeft, kDown, 'X'}, 9}, {{kLeft, 'X'}, 28},
    {{kLeft, kUp, 'X'}, 11}, {{kLeft, 'X'}, 16}, {{kLeft, kUp, 'X'}, 1}, {{kLeft, 'X'}, 40}, {{kLeft, kDown, 'X'}, 4},
    {{kLeft, 'X'}, 11}, {{kLeft, kDown, 'X'}, 5}, {{kLeft, 'X'}, 6}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 3},
    {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 4}, {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 4},
    {{kLeft, kDown, 'X'}, 3}, {{kLeft, 'X'}, 3}, {{kLeft, kDown, 'X'}, 2}, {{kLeft, 'X'}, 4},
    {{kLeft, kDown, 'X'}, 4}, {{kLeft, 'X'}, 46}, {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 1},
    {{kLeft, kDown, 'X'}, 1}, {{kLeft, 'X'}, 60}, {{kLeft, kDown, 'X'}, 7}, {{kDown, 'X'}, 4},
    {{kLeft, kDown, 'X'}, 4}, {{kDown, 'X'}, 8}, {{kRight, kDown, 'X'}, 14}, {{'X'}, 14}, {{kLeft, kUp, 'X'}, 1},
    {{'X'}, 11}, {{kLeft, 'X'}, 11}, {{kLeft, kUp, 'X'}, 7}, {{'X'}, 1}, {{}, 20}, {{kUp, kRight}, 16}, {{kUp}, 7},
    {{kUp, kRight}, 9}, {{kUp}, 6}, {{kRight}, 41}, {{kUp, kRight}, 6},
    // its other end taken, held by the orchard's beam's first sheet point until "connect" shows: let go, the
    // house roofed
    {{kRight}, 36}, {{kRight, kDown}, 2}, {{kRight}, 4}, {{}, 3}, {{'X'}, 12}, {{kRight, 'X'}, 8},
    {{kRight, kDown, 'X'}, 4}, {{kDown, 'X'}, 5}, {{kLeft, kDown, 'X'}, 3}, {{'X'}, 1}, {{kLeft, kDown, 'X'}, 1},
    {{kDown, 'X'}, 3}, {{kLeft, 'X'}, 1}, {{kDown, 'X'}, 7}, {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 5}, {{'X'}, 6},
    {{}, 50},
};

// On from the house (kHouseAfterTheThirdPiece), in the same game: the fourth
// piece combined into the complete treasure map, and the treasure. The
// mailbox pulled a third time throws out the house's piece; let go at the
// three-piece map it completes it. The shovel, left at the playground by the
// go-kart's route, is carried to the red cross; with the map complete the
// camera turns to its ending framing as the player comes near, and the hole
// dug there brings up the end letter and the cart.
const KeySegment kLastPieceAndTheTreasure[] = {
    // back to the mailbox; X takes the box, pulled until it tears loose and throws out the fourth piece
    {{kUp, kRight}, 38}, {{kRight}, 68}, {{kUp, kRight}, 8}, {{kRight}, 5}, {{kUp}, 64}, {{kUp, kRight}, 7},
    {{kUp}, 5}, {{kUp, kRight}, 4}, {{kUp}, 4}, {{kUp, kRight}, 4}, {{kUp}, 6}, {{kUp, kRight}, 5}, {{kUp}, 15},
    {{kUp, kRight}, 6}, {{kUp}, 5}, {{kUp, kRight}, 5}, {{kUp}, 15}, {{kLeft}, 1}, {{kLeft, kDown}, 15}, {{kLeft}, 5},
    {{kLeft, kDown}, 4}, {{kLeft}, 2}, {{kLeft, kDown}, 11}, {{kLeft}, 5}, {{kLeft, kDown}, 13}, {{kDown}, 1},
    {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kUp}, 1}, {{kUp, kRight}, 2}, {{kRight}, 4}, {{'X'}, 1},
    {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 4}, {{kUp, kRight, 'X'}, 7}, {{kUp, 'X'}, 3}, {{kUp, kRight, 'X'}, 32},
    {{kUp, 'X'}, 4}, {{kUp, kRight, 'X'}, 3}, {{kRight, 'X'}, 1}, {{kLeft, kDown}, 4}, {{}, 20}, {{kUp, kRight}, 1},
    {{}, 45},
    // X takes the new piece; carried to the three-piece map and let go there: combine pieces, the treasure map
    {{kLeft}, 8}, {{kLeft, kUp}, 7}, {{kLeft}, 5}, {{kLeft, kUp}, 4}, {{kRight, kDown}, 4}, {{}, 3}, {{'X'}, 12},
    {{kRight, kDown, 'X'}, 26}, {{'X'}, 5}, {{}, 60},
    // south-west to the playground, where the go-kart's leg let go of the shovel; X takes it
    {{kUp, kRight}, 8}, {{kUp}, 6}, {{kUp, kRight}, 14}, {{kRight, kDown}, 1}, {{kDown}, 16}, {{kLeft, kDown}, 7},
    {{kDown}, 20}, {{kLeft, kDown}, 9}, {{kDown}, 5}, {{kLeft, kDown}, 4}, {{kDown}, 13}, {{kLeft, kDown}, 5},
    {{kDown}, 17}, {{kLeft, kDown}, 1}, {{kDown}, 35}, {{kLeft, kDown}, 1}, {{kDown}, 100}, {{kLeft, kDown}, 8},
    {{kDown}, 12}, {{kLeft, kDown}, 7}, {{kDown}, 4}, {{kLeft, kDown}, 2}, {{kDown}, 1}, {{kLeft, kDown}, 1},
    {{kDown}, 1}, {{kLeft, kDown}, 1}, {{kDown}, 1}, {{kLeft, kDown}, 1}, {{kDown}, 1}, {{kLeft, kDown}, 1},
    {{kDown}, 1}, {{kLeft, kDown}, 1}, {{kDown}, 1}, {{kLeft, kDown}, 1}, {{kDown}, 4}, {{kLeft, kDown}, 4},
    {{kDown}, 3}, {{kLeft, kDown}, 2}, {{kDown}, 1}, {{kLeft, kDown}, 1}, {{kDown}, 2}, {{kLeft, kDown}, 4},
    {{kDown}, 3}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 2}, {{kDown}, 2}, {{kLeft, kDown}, 26},
    {{kLeft}, 2}, {{kLeft, kDown}, 9}, {{kLeft}, 5}, {{kLeft, kDown}, 10}, {{kLeft}, 6}, {{kLeft, kDown}, 9},
    {{kLeft}, 6}, {{kLeft, kDown}, 1}, {{kLeft}, 4}, {{kLeft, kDown}, 5}, {{kLeft}, 4}, {{kLeft, kDown}, 9},
    {{kLeft}, 6}, {{kLeft, kDown}, 2}, {{kLeft}, 5}, {{kLeft, kDown}, 4}, {{kLeft}, 3}, {{kLeft, kDown}, 3},
    {{kLeft}, 5}, {{kLeft, kDown}, 4}, {{kLeft}, 2}, {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kDown}, 1},
    {{kLeft}, 1}, {{kLeft, kDown}, 1}, {{kLeft}, 1}, {{kLeft, kDown}, 1}, {{kLeft}, 27}, {{kLeft, kDown}, 7},
    {{kLeft}, 53}, {{kLeft, kDown}, 2}, {{kLeft}, 9}, {{kLeft, kDown}, 11}, {{kLeft}, 5}, {{kLeft, kDown}, 3},
    {{kLeft}, 3}, {{kLeft, kDown}, 9}, {{kLeft}, 4}, {{kLeft, kDown}, 8}, {{kLeft}, 5}, {{kLeft, kDown}, 45},
    {{kLeft}, 8}, {{kLeft, kDown}, 4}, {{kLeft}, 1}, {{kLeft, kDown}, 7}, {{kLeft}, 6}, {{kLeft, kDown}, 1},
    {{kLeft}, 8}, {{kLeft, kUp}, 22}, {{kLeft}, 1}, {{kLeft, kUp}, 10}, {{kLeft}, 2}, {{kLeft, kDown}, 13},
    {{kDown}, 53}, {{kLeft, kDown}, 1}, {{kDown}, 5}, {{kLeft, kDown}, 6}, {{kDown}, 3}, {{kLeft, kDown}, 2},
    {{kDown}, 2}, {{kLeft, kDown}, 9}, {{kDown}, 6}, {{kLeft, kDown}, 10}, {{kDown}, 6}, {{kLeft, kDown}, 3},
    {{kDown}, 6}, {{kLeft, kDown}, 5}, {{kDown}, 4}, {{kLeft, kDown}, 4}, {{kDown}, 1}, {{kLeft, kDown}, 13},
    {{kDown}, 12}, {{kLeft, kDown}, 5}, {{kDown}, 3}, {{kLeft, kDown}, 2}, {{kDown}, 1}, {{kLeft, kDown}, 1},
    {{kDown}, 2}, {{kLeft, kDown}, 2}, {{kDown}, 3}, {{kLeft, kDown}, 3}, {{kDown}, 3}, {{kLeft, kDown}, 3},
    {{kDown}, 23}, {{kLeft, kDown}, 6}, {{kDown}, 11}, {{kLeft, kDown}, 4}, {{kDown}, 3}, {{kLeft, kDown}, 3},
    {{kDown}, 59}, {{kLeft, kDown}, 10}, {{kDown}, 4}, {{kLeft, kDown}, 2}, {{kDown}, 1}, {{kLeft, kDown}, 1},
    {{kDown}, 2}, {{kLeft, kDown}, 3}, {{kDown}, 10}, {{kLeft, kDown}, 7}, {{kDown}, 39}, {{kLeft, kDown}, 18},
    {{kDown}, 9}, {{kLeft, kDown}, 5}, {{kDown}, 4}, {{kLeft, kDown}, 118}, {{kLeft}, 20}, {{kLeft, kUp}, 14},
    {{kLeft}, 2}, {{kUp}, 14}, {{}, 3}, {{'X'}, 12},
    // the shovel carried east along the forest's edge to the red cross in its eastern lobe
    {{kDown, 'X'}, 21}, {{kRight, kDown, 'X'}, 38}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 11},
    {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 24}, {{kRight, 'X'}, 6}, {{kRight, kDown, 'X'}, 27}, {{kDown, 'X'}, 3},
    {{kRight, kDown, 'X'}, 22}, {{kDown, 'X'}, 3}, {{kRight, kDown, 'X'}, 21}, {{kRight, 'X'}, 7},
    {{kRight, kDown, 'X'}, 11}, {{kRight, 'X'}, 23}, {{kUp, kRight, 'X'}, 38}, {{kRight, 'X'}, 1},
    {{kUp, kRight, 'X'}, 16}, {{kUp, 'X'}, 15}, {{kUp, kRight, 'X'}, 3}, {{kUp, 'X'}, 45}, {{kLeft, kUp, 'X'}, 4},
    {{kUp, 'X'}, 28}, {{kLeft, kUp, 'X'}, 8}, {{kUp, 'X'}, 5}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 2},
    {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 63}, {{kLeft, kUp, 'X'}, 5}, {{kUp, 'X'}, 16}, {{kLeft, kUp, 'X'}, 2},
    {{kUp, 'X'}, 28}, {{kLeft, kUp, 'X'}, 6}, {{kUp, 'X'}, 13}, {{kLeft, kUp, 'X'}, 5}, {{kUp, 'X'}, 6},
    {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 2}, {{kLeft, kUp, 'X'}, 1}, {{kUp, 'X'}, 1}, {{kLeft, kUp, 'X'}, 1},
    {{kUp, 'X'}, 9}, {{kLeft, kUp, 'X'}, 3}, {{kUp, 'X'}, 10}, {{kLeft, kUp, 'X'}, 3}, {{kUp, kRight, 'X'}, 3},
    {{kRight, 'X'}, 7}, {{kRight, kDown, 'X'}, 12}, {{kRight, 'X'}, 1}, {{kRight, kDown, 'X'}, 70}, {{kDown, 'X'}, 7},
    {{kRight, kDown, 'X'}, 4}, {{kDown, 'X'}, 5}, {{kRight, kDown, 'X'}, 4}, {{kDown, 'X'}, 2},
    {{kRight, kDown, 'X'}, 34}, {{kDown, 'X'}, 2}, {{kRight, kDown, 'X'}, 10}, {{kDown, 'X'}, 6}, {{kRight, 'X'}, 34},
    {{kUp, kRight, 'X'}, 8}, {{kRight, 'X'}, 7}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 61},
    {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 156}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 37},
    {{kRight, kDown, 'X'}, 7}, {{kRight, 'X'}, 5}, {{kRight, kDown, 'X'}, 4}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 8}, {{kRight, 'X'}, 7}, {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 4},
    {{kRight, kDown, 'X'}, 3}, {{kRight, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kRight, 'X'}, 1},
    {{kRight, kDown, 'X'}, 2}, {{kRight, 'X'}, 3}, {{kRight, kDown, 'X'}, 150}, {{kDown, 'X'}, 5},
    {{kRight, kDown, 'X'}, 3}, {{kDown, 'X'}, 2}, {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 1},
    {{kRight, kDown, 'X'}, 11}, {{kRight, 'X'}, 71}, {{kUp, kRight, 'X'}, 9}, {{kRight, 'X'}, 12},
    {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 62}, {{kRight, kDown, 'X'}, 7}, {{kRight, 'X'}, 9},
    {{kRight, kDown, 'X'}, 6}, {{kRight, 'X'}, 19}, {{kUp, kRight, 'X'}, 7}, {{kRight, 'X'}, 4},
    {{kUp, kRight, 'X'}, 29}, {{kRight, 'X'}, 6}, {{kUp, kRight, 'X'}, 18}, {{kUp, 'X'}, 9}, {{kUp, kRight, 'X'}, 2},
    {{kUp, 'X'}, 17}, {{kUp, kRight, 'X'}, 7}, {{kUp, 'X'}, 4}, {{kUp, kRight, 'X'}, 1}, {{kUp, 'X'}, 67},
    {{kUp, kRight, 'X'}, 7}, {{kUp, 'X'}, 5}, {{kUp, kRight, 'X'}, 19}, {{kUp, 'X'}, 8}, {{kLeft, kUp, 'X'}, 7},
    {{kLeft, 'X'}, 5}, {{kLeft, kDown, 'X'}, 4}, {{kDown, 'X'}, 10}, {{kRight, kDown, 'X'}, 1}, {{kDown, 'X'}, 16},
    {{kRight, kDown, 'X'}, 12}, {{kRight, 'X'}, 2},
    // facing the cross, Z held with X: a hole, and the treasure comes up
    {{kRight, kDown, 'X'}, 4}, {{'X', 'Z'}, 56}, {{'X'}, 20},
    // the shovel let go; X takes the end letter; Z held with X: it is read
    {{}, 60}, {{kDown}, 21}, {{kRight, kDown}, 16}, {{kRight}, 10}, {{kUp, kRight}, 2}, {{kRight}, 9},
    {{kRight, kDown}, 1}, {{kDown}, 4}, {{}, 3}, {{'X'}, 12}, {{'X', 'Z'}, 60}, {{'X'}, 10}, {{}, 30},
};
