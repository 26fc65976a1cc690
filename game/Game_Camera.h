#pragma once
// The camera object's parts shared by its files: the check for the player
// character, the stages of its Step told in the follow and menu files, and
// the letter overlay of its Draw End.
#include "game/Game_Runtime.h"

// A player character exists (or is only culled): the camera's stages that
// read the player run only then.
bool GameCamera_PlayerExists(CInstance* self, CInstance* other);

// The pad stick's edges of one step (stage 1 of the Step).
struct GameCameraPad {
    bool downPress = false;
    bool upPress = false;
};

// Stage 1: the pads' controls, the button letters and the stick edges.
GameCameraPad GameCamera_InputStage(CInstance* self, CInstance* other);
// Stage 3: the pause key.
void GameCamera_PauseStage(CInstance* self, CInstance* other);
// Stage 5: the arena choice and the follow.
void GameCamera_FollowStage(CInstance* self, CInstance* other);
// Stage 6: the intro region and the ending check.
void GameCamera_RegionStage(CInstance* self, CInstance* other);
// Stage 7: the title menu at the start area, pause control and the menu keys.
void GameCamera_MenuStage(CInstance* self, CInstance* other, const GameCameraPad& pad);
// Stage 8: the options texts and the end of "play".
void GameCamera_TextStage(CInstance* self, CInstance* other);
// Stage 9: the intro and ending blends.
void GameCamera_BlendStage(CInstance* self, CInstance* other);
// Stage 11: the blend toward the second player.
void GameCamera_SecondPlayerStage(CInstance* self, CInstance* other);

// The letter and treasure-map overlay (step 2 of the Draw End).
void GameCamera_LetterOverlay(CInstance* self, CInstance* other);
