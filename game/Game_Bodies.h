#pragma once
// The world's body lists as the body scripts use them: counted arrays of ids
// on the world instance.
#include "game/Game_Runtime.h"

// Appends id to the world's list: the element at index count, then the count.
void GameBodies_Append(GameVariable list, GameVariable count, const GValue& id);
// Takes the first entry equal to id out of the world's list (remove_from_array)
// and stores the new count.
void GameBodies_Remove(CInstance* self, CInstance* other, GameVariable list, GameVariable count, const GValue& id);
// Entry j of a world list while j is below its count (read again every time),
// the world found once for the pass that reads it.
bool GameBodies_Entry(const GameTarget& world, GameVariable list, GameVariable count, int32_t j, GValue& entry);

// The collision responses of a pair whose bodies the caller found once (first
// and second as the script of that name takes them: the ball pair, the capsule
// and the ball, the cylinder and the ball, the cylinder and the capsule, the two
// capsules): each runs in its script's call-stack frame, as a call of the script would.
enum GameBodyResponse {
    GameBody_BallBall,
    GameBody_CapsuleBall,
    GameBody_CylinderBall,
    GameBody_CylinderCapsule,
    GameBody_CapsuleCapsule,
};
void GameBodies_Respond(GameBodyResponse which, CInstance* self, CInstance* other, const GameTarget& first,
                        const GameTarget& second);
// is_in_ignore_list of two bodies found once: b is in a's ignore list or a in b's.
bool GameBodies_Ignored(const GameTarget& a, const GameTarget& b);
