#include "Files/Sound/Sound_Functions.h"

#include <cstring>
#include <iterator>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Option/Option_Main.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/SoundHardware.h"

namespace {

#define HANDLER [](RValue & r, CInstance*, CInstance*, int, [[maybe_unused]] RValue* a)
// The audio family returns at once, result untouched, when audio is off.
#define AUDIO_GUARD if (g_Options.noAudio) return
// The legacy family also does nothing while the game selects the audio engine.
#define LEGACY_GUARD if (g_Options.noAudio || g_GameOptions.newAudio) return

void Real(RValue& r, double value) { RValue_SetReal(&r, value); }

// The legacy sound table holds no sounds while this runner lacks the legacy
// sound system (a game with legacy sounds is refused at start-up), so every
// index names a missing sound.
void MissingSound() { RuntimeError("Sound does not exist."); }

// Sync-group built-ins that take the group and answer nothing: the result is
// a real, 0.
#define SYNC_GROUP_ENTRY(name, operation) \
    {{name, HANDLER { AUDIO_GUARD; Real(r, 0); operation(OBGI32(a, 0)); }}, 1}

void Deprecated(const char* name)
{
    if (!g_Options.noAudio) dbg_csol->Output("%s :: deprecated function\n", name);
}

// Legacy built-ins that read an index (after their guard) and otherwise only
// take the sound's back-end handle; the 3D ones test only the no-audio flag.
#define LEGACY_INDEX(name, count) {{name, HANDLER { LEGACY_GUARD; OBGI32(a, 0); MissingSound(); }}, count}
#define LEGACY_3D(name, count) {{name, HANDLER { if (g_Options.noAudio) return; OBGI32(a, 0); MissingSound(); }}, count}

float EmitterComponent(int index, bool velocity, int axis)
{
    float v[3];
    if (velocity)
        Audio_EmitterGetVelocity(index, v);
    else
        Audio_EmitterGetPosition(index, v);
    return v[axis];
}

struct Entry {
    struct {
        const char* name;
        BuiltinHandler handler;
    } fn;
    int argumentCount;
};

const Entry kFunctions[] = {
    // The legacy family.
    {{"sound_play", HANDLER {
          OBGI32(a, 0);
          LEGACY_GUARD;
          MissingSound();
      }}, 1},
    LEGACY_INDEX("sound_loop", 1),
    {{"sound_stop", HANDLER {
          OBGI32(a, 0);
          LEGACY_GUARD;
          MissingSound();
      }}, 1},
    {{"sound_stop_all", HANDLER { LEGACY_GUARD; }}, 0},
    {{"sound_isplaying", HANDLER {
          LEGACY_GUARD;
          OBGI32(a, 0);
          Real(r, 0);
      }}, 1},
    LEGACY_INDEX("sound_volume", 2),
    LEGACY_INDEX("sound_fade", 3),
    LEGACY_INDEX("sound_pan", 2),
    {{"sound_background_tempo", HANDLER {
          LEGACY_GUARD;
          OBGR(a, 0);
      }}, 1},
    {{"sound_global_volume", HANDLER {
          LEGACY_GUARD;
          SoundSystem_SetMasterVolume(OBGF(a, 0));
      }}, 1},
    {{"sound_set_search_directory", HANDLER {
          LEGACY_GUARD;
          OBGS(a, 0);
      }}, 1},
    LEGACY_INDEX("sound_effect_set", 2),
    LEGACY_INDEX("sound_effect_chorus", 8),
    LEGACY_INDEX("sound_effect_compressor", 7),
    LEGACY_INDEX("sound_effect_echo", 6),
    LEGACY_INDEX("sound_effect_flanger", 8),
    LEGACY_INDEX("sound_effect_gargle", 3),
    LEGACY_INDEX("sound_effect_equalizer", 4),
    LEGACY_INDEX("sound_effect_reverb", 5),
    LEGACY_INDEX("sound_3d_set_sound_position", 4),
    LEGACY_3D("sound_3d_set_sound_velocity", 4),
    LEGACY_3D("sound_3d_set_sound_distance", 3),
    LEGACY_3D("sound_3d_set_sound_cone", 7),
    // The CD family and MCI_command. There is no CD drive behind them: no disc
    // is present, every count and time is 0, and MCI answers every command
    // with an empty reply.
    {{"cd_init", HANDLER {}}, 0},
    {{"cd_present", HANDLER { Real(r, 0); }}, 0},
    {{"cd_number", HANDLER { Real(r, 0); }}, 0},
    {{"cd_playing", HANDLER { Real(r, 0); }}, 0},
    {{"cd_paused", HANDLER { Real(r, 0); }}, 0},
    {{"cd_track", HANDLER { Real(r, 0); }}, 0},
    {{"cd_length", HANDLER { Real(r, 0); }}, 0},
    {{"cd_track_length", HANDLER {
          OBGI32(a, 0);
          Real(r, 0);
      }}, 1},
    {{"cd_position", HANDLER { Real(r, 0); }}, 0},
    {{"cd_track_position", HANDLER { Real(r, 0); }}, 0},
    {{"cd_play", HANDLER {
          OBGI32(a, 0);
          OBGI32(a, 1);
      }}, 2},
    {{"cd_stop", HANDLER {}}, 0},
    {{"cd_pause", HANDLER {}}, 0},
    {{"cd_resume", HANDLER {}}, 0},
    {{"cd_set_position", HANDLER { OBGI32(a, 0); }}, 1},
    {{"cd_set_track_position", HANDLER { OBGI32(a, 0); }}, 1},
    {{"cd_open_door", HANDLER {}}, 0},
    {{"cd_close_door", HANDLER {}}, 0},
    {{"MCI_command", HANDLER {
          OBGS(a, 0);
          RValue_SetString(&r, "");
      }}, 1},

    // The audio family.
    {{"audio_listener_position", HANDLER {
          AUDIO_GUARD;
          Audio_SetListenerPosition(0, float(OBGR(a, 0)), float(OBGR(a, 1)), float(OBGR(a, 2)));
      }}, 3},
    {{"audio_listener_velocity", HANDLER {
          AUDIO_GUARD;
          Audio_SetListenerVelocity(0, float(OBGR(a, 0)), float(OBGR(a, 1)), float(OBGR(a, 2)));
      }}, 3},
    {{"audio_listener_orientation", HANDLER {
          AUDIO_GUARD;
          Audio_SetListenerOrientation(0, float(OBGR(a, 0)), float(OBGR(a, 1)), float(OBGR(a, 2)), float(OBGR(a, 3)),
                                       float(OBGR(a, 4)), float(OBGR(a, 5)));
      }}, 6},
    {{"audio_emitter_position", HANDLER {
          AUDIO_GUARD;
          Audio_EmitterPosition(OBGI32(a, 0), float(OBGR(a, 1)), float(OBGR(a, 2)), float(OBGR(a, 3)));
      }}, 4},
    {{"audio_emitter_velocity", HANDLER {
          AUDIO_GUARD;
          Audio_EmitterVelocity(OBGI32(a, 0), float(OBGR(a, 1)), float(OBGR(a, 2)), float(OBGR(a, 3)));
      }}, 4},
    {{"audio_system", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_UsingAudioEngine() ? 1 : 0);
      }}, 0},
    {{"audio_emitter_create", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_CreateEmitter());
      }}, 0},
    {{"audio_emitter_free", HANDLER {
          AUDIO_GUARD;
          Audio_FreeEmitter(OBGI32(a, 0));
      }}, 1},
    {{"audio_play_sound", HANDLER {
          AUDIO_GUARD;
          Real(r, 0);
          int loop = OBGI32(a, 2);
          double priority = OBGR(a, 1);
          Real(r, Audio_PlaySimpleSound(OBGI32(a, 0), priority, loop));
      }}, 3},
    {{"audio_play_sound_on", HANDLER {
          AUDIO_GUARD;
          Real(r, 0);
          Real(r, Audio_PlaySound(OBGI32(a, 0), OBGI32(a, 1), OBGI32(a, 2), OBGR(a, 3)));
      }}, 4},
    {{"audio_play_sound_at", HANDLER {
          AUDIO_GUARD;
          Real(r, 0);
          Real(r, Audio_PlaySoundAt(OBGI32(a, 0), OBGR(a, 1), OBGR(a, 2), OBGR(a, 3), OBGR(a, 4), OBGR(a, 5),
                                    OBGR(a, 6), OBGI32(a, 7), OBGR(a, 8)));
      }}, 9},
    {{"audio_falloff_set_model", HANDLER {
          AUDIO_GUARD;
          Audio_SetFalloffModel(OBGI32(a, 0));
      }}, 1},
    {{"audio_stop_sound", HANDLER {
          AUDIO_GUARD;
          Audio_StopSound(OBGI32(a, 0));
      }}, 1},
    {{"audio_pause_sound", HANDLER {
          AUDIO_GUARD;
          Audio_PauseSound(OBGI32(a, 0));
      }}, 1},
    {{"audio_resume_sound", HANDLER {
          AUDIO_GUARD;
          Audio_ResumeSound(OBGI32(a, 0));
      }}, 1},
    {{"audio_pause_all", HANDLER {
          AUDIO_GUARD;
          Audio_PauseAll();
      }}, 0},
    {{"audio_resume_all", HANDLER {
          AUDIO_GUARD;
          Audio_ResumeAll();
      }}, 0},
    {{"audio_is_playing", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_IsPlaying(OBGI32(a, 0)) ? 1 : 0);
      }}, 1},
    {{"audio_is_paused", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_IsPaused(OBGI32(a, 0)) ? 1 : 0);
      }}, 1},
    {{"audio_exists", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_Exists(OBGI32(a, 0)) ? 1 : 0);
      }}, 1},
    {{"audio_master_gain", HANDLER {
          AUDIO_GUARD;
          Audio_SetMasterGain(0, float(OBGR(a, 0)));
      }}, 1},
    {{"audio_emitter_exists", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_EmitterExists(OBGI32(a, 0)) ? 1 : 0);
      }}, 1},
    {{"audio_get_type", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_GetType(OBGI32(a, 0)));
      }}, 1},
    {{"audio_emitter_gain", HANDLER {
          AUDIO_GUARD;
          Audio_EmitterGain(OBGI32(a, 0), float(OBGR(a, 1)));
      }}, 2},
    {{"audio_emitter_pitch", HANDLER {
          AUDIO_GUARD;
          Audio_EmitterPitch(OBGI32(a, 0), float(OBGR(a, 1)));
      }}, 2},
    {{"audio_emitter_falloff", HANDLER {
          AUDIO_GUARD;
          Audio_EmitterFalloff(OBGI32(a, 0), float(OBGR(a, 1)), float(OBGR(a, 2)), float(OBGR(a, 3)));
      }}, 4},
    {{"audio_channel_num", HANDLER {
          AUDIO_GUARD;
          Audio_SetChannelCount(OBGI32(a, 0));
      }}, 1},
    {{"audio_play_music", HANDLER { Deprecated("audio_play_music"); }}, 2},
    {{"audio_stop_music", HANDLER { Deprecated("audio_stop_music"); }}, 0},
    {{"audio_pause_music", HANDLER { Deprecated("audio_pause_music"); }}, 0},
    {{"audio_resume_music", HANDLER { Deprecated("audio_resume_music"); }}, 0},
    {{"audio_music_is_playing", HANDLER {
          AUDIO_GUARD;
          Deprecated("audio_music_is_playing");
          Real(r, 0);
      }}, 0},
    {{"audio_music_gain", HANDLER { Deprecated("audio_music_gain"); }}, 2},
    {{"audio_sound_gain", HANDLER {
          AUDIO_GUARD;
          Audio_SoundGain(OBGI32(a, 0), OBGF(a, 1), OBGI32(a, 2));
      }}, 3},
    {{"audio_sound_pitch", HANDLER {
          AUDIO_GUARD;
          Audio_SoundPitch(OBGI32(a, 0), OBGF(a, 1));
      }}, 2},
    {{"audio_stop_all", HANDLER {
          AUDIO_GUARD;
          Audio_StopAll(false);
      }}, 0},
    {{"audio_sound_length", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_SoundLength(OBGI32(a, 0)));
      }}, 1},
    {{"audio_emitter_get_gain", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_EmitterGetGain(OBGI32(a, 0)));
      }}, 1},
    {{"audio_emitter_get_pitch", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_EmitterGetPitch(OBGI32(a, 0)));
      }}, 1},
    {{"audio_emitter_get_x", HANDLER {
          AUDIO_GUARD;
          Real(r, EmitterComponent(OBGI32(a, 0), false, 0));
      }}, 1},
    {{"audio_emitter_get_y", HANDLER {
          AUDIO_GUARD;
          Real(r, EmitterComponent(OBGI32(a, 0), false, 1));
      }}, 1},
    {{"audio_emitter_get_z", HANDLER {
          AUDIO_GUARD;
          Real(r, EmitterComponent(OBGI32(a, 0), false, 2));
      }}, 1},
    {{"audio_emitter_get_vx", HANDLER {
          AUDIO_GUARD;
          Real(r, EmitterComponent(OBGI32(a, 0), true, 0));
      }}, 1},
    {{"audio_emitter_get_vy", HANDLER {
          AUDIO_GUARD;
          Real(r, EmitterComponent(OBGI32(a, 0), true, 1));
      }}, 1},
    {{"audio_emitter_get_vz", HANDLER {
          AUDIO_GUARD;
          Real(r, EmitterComponent(OBGI32(a, 0), true, 2));
      }}, 1},
    {{"audio_listener_set_position", HANDLER {
          AUDIO_GUARD;
          Audio_SetListenerPosition(OBGI32(a, 0), float(OBGR(a, 1)), float(OBGR(a, 2)), float(OBGR(a, 3)));
      }}, 4},
    {{"audio_listener_set_velocity", HANDLER {
          AUDIO_GUARD;
          Audio_SetListenerVelocity(OBGI32(a, 0), float(OBGR(a, 1)), float(OBGR(a, 2)), float(OBGR(a, 3)));
      }}, 4},
    {{"audio_listener_set_orientation", HANDLER {
          AUDIO_GUARD;
          Audio_SetListenerOrientation(OBGI32(a, 0), float(OBGR(a, 1)), float(OBGR(a, 2)), float(OBGR(a, 3)),
                                       float(OBGR(a, 4)), float(OBGR(a, 5)), float(OBGR(a, 6)));
      }}, 7},
    {{"audio_listener_get_data", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_GetListenerData(OBGI32(a, 0)));
      }}, 1},
    {{"audio_set_master_gain", HANDLER {
          AUDIO_GUARD;
          Audio_SetMasterGain(OBGI32(a, 0), float(OBGR(a, 1)));
      }}, 2},
    {{"audio_get_master_gain", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_GetMasterGain(OBGI32(a, 0)));
      }}, 1},
    {{"audio_sound_get_gain", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_SoundGetGain(OBGI32(a, 0)));
      }}, 1},
    {{"audio_sound_get_pitch", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_SoundGetPitch(OBGI32(a, 0)));
      }}, 1},
    {{"audio_get_name", HANDLER {
          AUDIO_GUARD;
          RValue_SetString(&r, Audio_GetName(OBGI32(a, 0)));
      }}, 1},
    {{"audio_sound_set_track_position", HANDLER {
          AUDIO_GUARD;
          Audio_SetTrackPos(OBGI32(a, 0), OBGF(a, 1));
      }}, 2},
    {{"audio_sound_get_track_position", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_GetTrackPos(OBGI32(a, 0)));
      }}, 1},
    {{"audio_group_load", HANDLER {
          AUDIO_GUARD;
          Real(r, AudioGroup_StartLoad(OBGI32(a, 0)) ? 1 : 0);
      }}, 1},
    {{"audio_group_unload", HANDLER {
          AUDIO_GUARD;
          Real(r, AudioGroup_Unload(OBGI32(a, 0)) ? 1 : 0);
      }}, 1},
    {{"audio_group_is_loaded", HANDLER {
          AUDIO_GUARD;
          Real(r, AudioGroup_IsLoaded(OBGI32(a, 0)) ? 1 : 0);
      }}, 1},
    {{"audio_group_load_progress", HANDLER {
          AUDIO_GUARD;
          Real(r, AudioGroup_GetProgress(OBGI32(a, 0)));
      }}, 1},
    {{"audio_group_name", HANDLER {
          AUDIO_GUARD;
          RValue_SetString(&r, AudioGroup_GetName(OBGI32(a, 0)).c_str());
      }}, 1},
    {{"audio_group_stop_all", HANDLER {
          AUDIO_GUARD;
          Audio_GroupStopAll(OBGI32(a, 0));
      }}, 1},
    {{"audio_group_set_gain", HANDLER {
          AUDIO_GUARD;
          Audio_GroupSetGain(OBGI32(a, 0), OBGF(a, 1), OBGI32(a, 2));
      }}, 3},
    {{"audio_create_buffer_sound", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_CreateBufferSound(OBGI32(a, 0), OBGI32(a, 1), OBGI32(a, 2), OBGI32(a, 3), OBGI32(a, 4),
                                          OBGI32(a, 5)));
      }}, 6},
    {{"audio_free_buffer_sound", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_FreeBufferSound(OBGI32(a, 0)));
      }}, 1},
    {{"audio_create_play_queue", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_CreatePlayQueue(OBGI32(a, 0), OBGI32(a, 1), OBGI32(a, 2)));
      }}, 3},
    {{"audio_free_play_queue", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_FreePlayQueue(OBGI32(a, 0)));
      }}, 1},
    {{"audio_queue_sound", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_QueueSound(OBGI32(a, 0), OBGI32(a, 1), OBGI32(a, 2), OBGI32(a, 3)));
      }}, 4},
    {{"audio_start_recording", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_StartRecording(OBGI32(a, 0)));
      }}, 1},
    {{"audio_stop_recording", HANDLER { Real(r, Audio_StopRecording(OBGI32(a, 0))); }}, 1}, // no guard
    {{"audio_get_recorder_count", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_GetRecorderCount());
      }}, 0},
    {{"audio_get_recorder_info", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_GetRecorderInfo(OBGI32(a, 0)));
      }}, 1},
    {{"audio_sound_get_listener_mask", HANDLER {
          AUDIO_GUARD;
          Real(r, double(Audio_SoundGetListenerMask(OBGI32(a, 0))));
      }}, 1},
    {{"audio_sound_set_listener_mask", HANDLER {
          AUDIO_GUARD;
          Audio_SoundSetListenerMask(OBGI32(a, 0), uint32_t(OBGI32(a, 1)));
      }}, 2},
    {{"audio_emitter_get_listener_mask", HANDLER {
          AUDIO_GUARD;
          Real(r, double(Audio_EmitterGetListenerMask(OBGI32(a, 0))));
      }}, 1},
    {{"audio_emitter_set_listener_mask", HANDLER {
          AUDIO_GUARD;
          Audio_EmitterSetListenerMask(OBGI32(a, 0), uint32_t(OBGI32(a, 1)));
      }}, 2},
    {{"audio_get_listener_mask", HANDLER {
          AUDIO_GUARD;
          Real(r, double(Audio_GetListenerMask()));
      }}, 0},
    {{"audio_set_listener_mask", HANDLER {
          AUDIO_GUARD;
          Audio_SetListenerMask(uint32_t(OBGI32(a, 0)));
      }}, 1},
    {{"audio_get_listener_info", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_GetListenerInfo(OBGI32(a, 0)));
      }}, 1},
    {{"audio_get_listener_count", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_GetListenerCount());
      }}, 0},
    {{"audio_create_sync_group", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_CreateSyncGroup(OBGI32(a, 0) > 0));
      }}, 1},
    SYNC_GROUP_ENTRY("audio_destroy_sync_group", Audio_DestroySyncGroup),
    {{"audio_play_in_sync_group", HANDLER {
          AUDIO_GUARD;
          Real(r, 0);
          int group = OBGI32(a, 0);
          Real(r, Audio_PlayInSyncGroup(group, OBGI32(a, 1)));
      }}, 4},
    SYNC_GROUP_ENTRY("audio_start_sync_group", Audio_StartSyncGroup),
    SYNC_GROUP_ENTRY("audio_pause_sync_group", Audio_PauseSyncGroup),
    SYNC_GROUP_ENTRY("audio_resume_sync_group", Audio_ResumeSyncGroup),
    SYNC_GROUP_ENTRY("audio_stop_sync_group", Audio_StopSyncGroup),
    {{"audio_sync_group_get_track_pos", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_SyncGroupGetTrackPos(OBGI32(a, 0)));
      }}, 1},
    SYNC_GROUP_ENTRY("audio_sync_group_debug", Audio_SyncGroupDebug),
    {{"audio_sync_group_is_playing", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_SyncGroupIsPlaying(OBGI32(a, 0)) ? 1 : 0);
      }}, 1},
    {{"audio_create_stream", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_CreateStream(OBGS(a, 0)));
      }}, 1},
    {{"audio_destroy_stream", HANDLER {
          AUDIO_GUARD;
          Real(r, Audio_DestroyStream(OBGI32(a, 0)));
      }}, 1},
    {{"audio_debug", HANDLER {
          AUDIO_GUARD;
          Real(r, 0);
          Audio_Debug(OBGI32(a, 0) > 0);
      }}, 1},
};

// The flag byte of the entries from each name on, in registration order.
const struct {
    const char* first;
    uint8_t flag;
} kFlagRuns[] = {{"sound_play", 0},         {"sound_effect_set", 1},
                 {"audio_play_music", 0},   {"audio_stop_music", 1},
                 {"audio_group_load", 0},   {"audio_sound_get_listener_mask", 1},
                 {"audio_create_sync_group", 0}};

} // namespace

void InitSoundFunctions()
{
    uint8_t flag = 0;
    size_t run = 0;
    for (const Entry& entry : kFunctions) {
        if (run < std::size(kFlagRuns) && std::strcmp(entry.fn.name, kFlagRuns[run].first) == 0) flag = kFlagRuns[run++].flag;
        Function_Add(entry.fn.name, entry.fn.handler, entry.argumentCount, flag);
    }
}
