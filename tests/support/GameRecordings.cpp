#include "support/GameRecordings.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "Files/IO/IO_Main.h"
#include "game_process/PlaythroughRoutes.h"
#include "support/Process.h"

namespace {

template <size_t N>
void Append(KeyRecording& keys, const KeySegment (&segments)[N])
{
    for (const KeySegment& s : segments) {
        std::vector<int> held;
        for (int key : s.keys)
            if (key) held.push_back(key);
        if (held.empty())
            keys.Idle(s.steps);
        else
            keys.Hold(held, s.steps);
    }
}
// The recording of key scripts played one after the other.
template <size_t... N>
KeyRecording Script(const KeySegment (&... parts)[N])
{
    KeyRecording keys;
    (Append(keys, parts), ...);
    return keys;
}

// The title's prompt shows from about step 410 (the intro's 170 steps, then
// the title's clock of 240 steps); the second Z plays, and the player walks
// out of the start area by himself within 300 steps. The camera starts
// turned, so Left walks him south-south-west, and Down and Left together
// south-south-east, at the tree; he stops against its trunk, and X, held,
// grabs it.
KeyRecording WalkAndGrab()
{
    KeyRecording keys;
    keys.Idle(660);
    keys.Hold('Z', 2).Idle(240);            // arms the title: its list comes in, "play" selected
    keys.Hold('Z', 2).Idle(300);            // plays: the player walks out of the start area and stands
    keys.Hold(kLeft, 25);                   // west of the trunk line's end
    keys.Hold({kDown, kLeft}, 70).Idle(20); // to the tree
    keys.Hold('X', 60).Idle(20);            // grabs it and holds it while X is down
    return keys;
}

// From the title to the pause menu's "quit"; every stage holds still for
// three seconds or more.
KeyRecording TitleToQuit()
{
    constexpr int kEscape = 27;
    KeyRecording keys;
    keys.Idle(660);
    keys.Hold('Z', 2).Idle(240);                           // arms the title: its list comes in, "play" selected
    keys.Hold('Z', 2).Idle(700);                           // plays: the player walks out of the start area and stands
    keys.Hold(kEscape, 2).Idle(240);                       // the pause menu, "continue" selected
    keys.Hold(kDown, 2).Idle(20).Hold(kDown, 2).Idle(240); // "quit" selected
    keys.Hold('X', 2).Idle(60);
    return keys;
}

} // namespace

KeyRecording GameRecording(const std::string& name)
{
    if (name == "walk_and_grab.rec") return WalkAndGrab();
    if (name == "title_to_quit.rec") return TitleToQuit();
    if (name == "letter_and_ladder.rec") return Script(kOpening, kPassage, kLetterAndLadder);
    if (name == "letter_on_screen.rec") return Script(kOpening, kPassage, kLetterOnScreen);
    if (name == "player_two.rec") return Script(kOpening, kPlayerTwo);
    if (name == "shovel_and_kart.rec") return Script(kOpening, kPassage, kToTheShovel, kShovelAndHoles, kKartWheels);
    if (name == "go_kart.rec")
        return Script(kOpening, kPassage, kToTheShovel, kShovelAndHoles, kBalloonTyre, kSawFromTheForest, kSwingTree,
                      kLastTyres);
    if (name == "sheep_pen.rec") return Script(kOpening, kPassage, kToTheShovel, kSheepPen);
    if (name == "orchard.rec") return Script(kOpening, kPassage, kToTheShovel, kOrchard);
    if (name == "red_cross.rec") return Script(kOpening, kPassage, kToTheShovel, kToTheRedCross);
    if (name == "one_game.rec")
        return Script(kOpening, kPassage, kToTheShovel, kSheepPen, kPenThenOrchard, kTwoPiecesCombined,
                      kKartInTheSameGame, kHouseInTheSameGame, kFourPiecesCombined, kToTheTreasure);
    if (name == "roof.rec") return Script(kOpening, kPassage, kRoofFrame, kRoofSheets);
    if (name == "whole_game.rec")
        return Script(kOpening, kPassage, kToTheShovel, kSheepPen, kPenThenOrchard, kTwoPiecesCombined,
                      kKartInTheSameGame, kThirdPieceCombined, kHouseAfterTheThirdPiece, kLastPieceAndTheTreasure);
    throw std::out_of_range("no key script makes the recording " + name);
}

void WriteGameRecording(const std::string& name, const std::string& folder, int steps)
{
    std::vector<uint8_t> bytes = GameRecording(name).Records();
    if (steps >= 0) bytes.resize(std::min(bytes.size(), size_t(steps) * kFrameRecordBytes));
    WriteBinaryFile(folder + "/" + name, bytes);
}
