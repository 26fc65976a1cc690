#pragma once
// The world's body lists as the body scripts use them: counted arrays of ids
// on the world instance.
#include <vector>

#include "game/Game_Runtime.h"

// Appends id to the world's list: the element at index count, then the count.
void GameBodies_Append(GameVariable list, GameVariable count, const GValue& id);
// Takes the first entry equal to id out of the world's list (remove_from_array)
// and stores the new count.
void GameBodies_Remove(CInstance* self, CInstance* other, GameVariable list, GameVariable count, const GValue& id);
// The entries of a world list for one pass over pairs of bodies, each found
// once (its instance resolved as GameTarget resolves it) rather than for every
// pair: entries 0, 1, ... while the index is below the count. A pass that makes,
// destroys and changes no instance and changes no list sees the same entries
// at every read; the bodies' variables and positions are still read when used.
class GameBodyList {
public:
    GameBodyList(const GameTarget& world, GameVariable list, GameVariable count);
    int32_t Size() const { return int32_t(m_bodies.size()); }
    const GameTarget& operator[](int32_t j) const { return m_bodies[size_t(j)]; }

private:
    std::vector<GameTarget> m_bodies;
};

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
