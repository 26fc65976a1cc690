#pragma once
// The construction objects' tests in the game's running room: ropes, wires,
// ladders, sheets, planks, sticks and rocks made with instance_create as the
// game makes them, their events run one by one or as whole frames, the camera
// as its Create leaves it and the world's lists empty.
#include <cstring>
#include <gtest/gtest.h>

#include "Files/Sound/SoundHardware.h"
#include "GameFixture.h"
#include "game/Game_Character.h"
#include "Host/Audio/HostAudio.h"

VLS_FUNCTION(vls_Object_intro_Create_0);

class Construction : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        StartRunningRoom();
        GameCode_Call(caller, caller, BFN_random_set_seed, 52);
    }
    void TearDown() override
    {
        EndRunningRoom();
        GameFixture::TearDown();
    }
    CInstance* Create(int object, double x = 0, double y = 0)
    {
        const int32_t id = GameCode_Call(caller, caller, BFN_instance_create, x, y, object).Int32();
        return Instance_FindById(id);
    }
    void Destroy(CInstance* i) { GameCode_Call(caller, caller, BFN_instance_destroy, Id(i)); }
    static CInstance* Of(const GValue& id) { return Instance_FindById(id.Int32()); }
    static CInstance* Of(CInstance* i, GameVariable v) { return Of(GameCode_Get(i, v)); }
    static GValue Id(CInstance* i) { return GValue(double(i->id)); }
    static void Put(CInstance* i, GameVariable v, double value) { GameCode_Set(i, v, GValue(value)); }
    static void Put(CInstance* i, GameVariable v, int k, double value) { GameCode_Set(i, v, k, GValue(value)); }
    static double Get(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    static double Get(CInstance* i, GameVariable v, int k) { return GameCode_Get(i, v, k).Real(); }
    static std::string Text(CInstance* i, GameVariable v)
    {
        const GValue t = GameCode_Get(i, v);
        return t.IsString() ? t.Text() : "(not a text)";
    }
    static double Pos(CInstance* i, GameBuiltinVariable v) { return GameCode_GetBuiltin(i, v).Real(); }
    static void Move(CInstance* i, double x, double y, double z)
    {
        GameCode_SetBuiltin(i, BVAR_x, GValue(x));
        GameCode_SetBuiltin(i, BVAR_y, GValue(y));
        Put(i, VAR_z, z);
    }
    static bool IsNoone(CInstance* i, GameVariable v) { return Get(i, v) == GAME_NOONE; }
    void Event(CompiledFunction event, CInstance* self)
    {
        RValue r;
        RValue_SetUndefined(&r);
        try {
            event(self, self, &r, 0, nullptr);
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << "the game stopped: " << (errors.empty() ? "" : errors.back());
        }
        RValue_Free(&r);
    }
    void Frames(int count)
    {
        try {
            harness.RunFrames(count);
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << "the game stopped: " << (errors.empty() ? "" : errors.back());
        }
    }
    // A function of another area that is still on the unbuilt list.
    static bool Unbuilt(const char* name)
    {
        for (int k = 0; k < g_GameUnbuiltCount; ++k)
            if (std::strcmp(g_GameUnbuiltFunctions[k], name) == 0) return true;
        return false;
    }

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
