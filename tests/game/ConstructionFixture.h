#pragma once
// The construction objects' tests in the game's running room: ropes, wires,
// ladders, sheets, planks, sticks and rocks made with instance_create as the
// game makes them, their events run one by one or as whole frames, the camera
// as its Create leaves it and the world's lists empty.
#include <gtest/gtest.h>

#include "Files/Sound/SoundHardware.h"
#include "GameFixture.h"
#include "game/Game_Character.h"
#include "Host/Audio/HostAudio.h"

class Construction : public RunningRoom {
protected:
    void SetUp() override
    {
        RunningRoom::SetUp();
        GameCode_Call(caller, caller, BFN_random_set_seed, 52);
    }
    static bool IsNoone(CInstance* i, GameVariable v) { return Get(i, v) == GAME_NOONE; }

    // Counts the sounds played in between on the silent output: the engine's
    // voice ids go up by one per sound.
    struct SoundCounter {
        SoundCounter(CInstance* c) : caller(c)
        {
            HostAudio_SetBackend(Host::AudioBackend::Null);
            ready = SoundSystem_Prepare();
            last = Probe();
        }
        ~SoundCounter()
        {
            SoundSystem_Quit();
            HostAudio_SetBackend(Host::AudioBackend::SDL);
        }
        double Probe() { return GameCode_Call(caller, caller, BFN_audio_play_sound, int(SND_snd_letterAppear0), 1, 0).Real(); }
        // The sounds played since the last call.
        int Played()
        {
            const double now = Probe();
            const int n = int(now - last - 1);
            last = now;
            return n;
        }
        CInstance* caller;
        bool ready = false;
        double last = 0;
    };

};
