/*
 * Registers the script built-ins for legacy sounds, the CD player, MCI commands and the audio
 * engine. One table pairs every name with a small handler that reads its arguments, calls the
 * sound code and writes an answer to the result if there is one. Legacy handlers go from a sound
 * index to a CSound, and from its handle to the slot layer; the audio ones pass their arguments on
 * to the engine. The handlers keep no state here. InitSoundFunctions walks the table in order, and
 * an entry's flag depends on its place.
 */
#include "Files/Sound/Sound_Functions.h"

#include <cstring>
#include <iterator>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Option/Option_Main.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Sound/Sound_MP3Player.h"
#include "Files/Sound/Sound_Main.h"

namespace {

// Opens a handler as a lambda without captures, so its body works only on r, a and globals. r is
// the result and a the argument array, counted from 0; the two instances and the int have no name
// and cannot be used. Built-ins without arguments leave a alone, hence maybe_unused. The body must
// return void, because the guards below leave it with a bare return. Each guard is an unbraced if,
// so it has to stand as a statement of its own.
#define HANDLER [](RValue & r, CInstance*, CInstance*, int, [[maybe_unused]] RValue* a)
// The audio family returns at once, result untouched, when audio is off.
#define AUDIO_GUARD if (g_Options.noAudio) return
// The legacy family also does nothing while the game selects the audio engine.
#define LEGACY_GUARD if (g_Options.noAudio || g_GameOptions.newAudio) return

// Takes the result by reference to match the handlers' r. Yes-or-no answers are turned into 1 or 0
// by the callers, and listener masks are cast to double there.
void Real(RValue& r, double value) { RValue_SetReal(&r, value); }

// The legacy sound at the index, reported when missing.
CSound* LegacySound(int32_t index)
{
    CSound* sound = Sound_Get(index);
    // The function goes on to return null after the report, so callers test the pointer and do
    // nothing more. sound_isplaying calls Sound_Get directly instead: asking about a missing sound
    // answers 0 without an error.
    if (!sound) RuntimeError("Sound does not exist.");
    return sound;
}

// sound_play and sound_loop: the sound starts and fades to its own volume
// within one frame.
void PlayLegacy(int32_t index, bool loop)
{
    // Nothing here looks at the options, so the callers have to apply LEGACY_GUARD first.
    CSound* sound = LegacySound(index);
    if (!sound) return;
    // Taking the handle can load the sound, so it is taken once and kept for both calls below. It
    // is a slot number of the slot layer, not the sound's index.
    const int32_t handle = sound->GetSoundId();
    // The file name goes along with the slot because music files are played by name, not from a
    // hardware sound.
    SoundSlot_Play(sound->fileName, handle, loop);
    // Sent on every play, since an earlier sound_fade may have left the slot elsewhere. With a
    // stored volume of 1 and a fade down to 0, the next sound_play brings the slot back to 1. The
    // last argument is a time of 1 ms.
    SoundSlot_SetVolume(handle, float(sound->volume), 1);
}

// Sync-group built-ins that take the group and answer nothing: the result is
// a real, 0.
#define SYNC_GROUP_ENTRY(name, operation) \
    {{name, HANDLER { AUDIO_GUARD; Real(r, 0); operation(OBGI32(a, 0)); }}, 1}

// The built-ins that call this do no sound work: a call leaves a line on the console, and not even
// that with audio off. The result is not touched here, so audio_music_is_playing writes its 0
// itself after this call.
void Deprecated(const char* name)
{
    if (!g_Options.noAudio) dbg_csol->Output("%s :: deprecated function\n", name);
}

// sound_volume (stores the volume, fades within one frame) and sound_fade
// (fades over its time argument, the stored volume unchanged).
void FadeLegacy(RValue* a, bool store)
{
    // Argument 0 is the sound, 1 the volume and 2, for sound_fade alone, the time in milliseconds.
    // A missing sound ends the call before the volume is read.
    CSound* sound = LegacySound(OBGI32(a, 0));
    if (!sound) return;
    const double volume = OBGR(a, 1);
    // The stored volume is what PlayLegacy sends on each later play. sound_fade(4, 0.25, 2000)
    // passes 0.25 and 2000 to the slot but leaves this field alone, so its effect lasts only until
    // the sound is played again or given another volume.
    if (store) sound->volume = volume;
    // Argument 2 is read only when store is false. sound_volume is registered with two arguments,
    // so the conditional keeps it from reading a third: sound_volume(4, 0.25) stores 0.25 and
    // passes a time of 1.
    SoundSlot_SetVolume(sound->GetSoundId(), float(volume), store ? 1 : OBGI32(a, 2));
}

// Legacy built-ins that read an index (after their guard) and otherwise only
// take the sound's back-end handle, which loads a sound not loaded yet; the
// 3D ones test only the no-audio flag. The further arguments are read by
// their kinds ('R' real, 'I' integer), so a wrong kind is still reported.
void TakeHandle(RValue* a, const char* kinds)
{
    // For a missing sound the only report is the one from LegacySound; the further arguments are
    // then not read.
    CSound* sound = LegacySound(OBGI32(a, 0));
    if (!sound) return;
    // kinds[i] describes argument i + 1, because the index is argument 0, and the string's
    // terminating zero ends the loop. For "RRRIIR" it reads arguments 1 to 3 as reals, 4 and 5 as
    // integers and 6 as a real.
    for (int i = 0; kinds[i]; ++i) {
        // The values are dropped, as the reads are made for their checks. A letter other than 'R'
        // is taken as an integer.
        if (kinds[i] == 'R')
            OBGR(a, i + 1);
        else
            OBGI32(a, i + 1);
    }
    // The handle is dropped too; the call is kept for the loading it can cause, which comes after
    // the arguments have been read.
    sound->GetSoundId();
}
// sizeof of a string literal counts the terminating zero, and that extra one stands for the
// leading index argument: "RRR" has size 4, for the index and three reals. kinds must therefore be
// a literal, since a pointer would give the size of the pointer. One string sets both what is read
// and the count that is registered, so the two stay in step.
#define LEGACY_INDEX(name, kinds) \
    {{name, HANDLER { LEGACY_GUARD; TakeHandle(a, kinds); }}, int(sizeof(kinds))}
// Differs from LEGACY_INDEX in the guard alone. While the game selects the audio engine, these
// built-ins still look up the sound, report a missing one and take its handle, whereas
// sound_3d_set_sound_position, built with the other macro, returns early.
#define LEGACY_3D(name, kinds) \
    {{name, HANDLER { if (g_Options.noAudio) return; TakeHandle(a, kinds); }}, int(sizeof(kinds))}

// Answers one coordinate for the built-ins audio_emitter_get_x to audio_emitter_get_vz, although
// the engine hands out all three together. axis must be 0, 1 or 2, for x, y or z; the table passes
// fixed values. audio_emitter_get_vy, for example, passes velocity true and axis 1 and gets v[1]
// of the velocity.
float EmitterComponent(int index, bool velocity, int axis)
{
    float v[3];
    if (velocity)
        Audio_EmitterGetVelocity(index, v);
    else
        Audio_EmitterGetPosition(index, v);
    return v[axis];
}

// One row of the built-in table. Name and handler sit in an inner struct, which is why a row opens
// with two braces and the argument count follows the first closing one. The entry macros above
// write the same shape.
struct Entry {
    struct {
        // The name scripts call. It is also compared with kFlagRuns at start-up, so renaming an
        // entry that begins a flag run means changing the name there as well.
        const char* name;
        // Each handler decides for itself what happens with audio off, because InitSoundFunctions
        // registers the whole table whatever the options say. The CD family, MCI_command and
        // audio_stop_recording do their work regardless.
        BuiltinHandler handler;
    } fn;
    // Handlers index a directly and HANDLER gives them no count, so this number has to cover the
    // highest index read: audio_play_sound_at reads up to argument 8 and is registered with 9.
    int argumentCount;
};

// The place of a guard decides which argument errors are seen: sound_play and sound_stop read the
// index first, so a wrong kind is met even with audio off, while sound_loop returns before
// reading. audio_play_sound reads the loop flag, then the priority, then the sound, and its locals
// fix that order. The audio_play_sound family writes 0 to the result before reading, so a real
// stands there from the start. Listener built-ins without an index act on listener 0:
// audio_listener_position makes the same call as audio_listener_set_position with 0.
const Entry kFunctions[] = {
    // The legacy family.
    {{"sound_play", HANDLER {
          const int32_t index = OBGI32(a, 0);
          LEGACY_GUARD;
          PlayLegacy(index, false);
      }}, 1},
    {{"sound_loop", HANDLER {
          LEGACY_GUARD;
          PlayLegacy(OBGI32(a, 0), true);
      }}, 1},
    {{"sound_stop", HANDLER {
          const int32_t index = OBGI32(a, 0);
          LEGACY_GUARD;
          if (CSound* sound = LegacySound(index)) SoundSlot_Stop(sound->fileName, sound->GetSoundId());
      }}, 1},
    {{"sound_stop_all", HANDLER {
          LEGACY_GUARD;
          SoundSlot_StopAll();
      }}, 0},
    {{"sound_isplaying", HANDLER {
          LEGACY_GUARD;
          CSound* sound = Sound_Get(OBGI32(a, 0));
          Real(r, sound && SoundSlot_IsPlaying(sound->fileName, sound->GetSoundId()) ? 1 : 0);
      }}, 1},
    {{"sound_volume", HANDLER {
          LEGACY_GUARD;
          FadeLegacy(a, true);
      }}, 2},
    {{"sound_fade", HANDLER {
          LEGACY_GUARD;
          FadeLegacy(a, false);
      }}, 3},
    LEGACY_INDEX("sound_pan", "R"),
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
          const ArgText checked(a, 0); // read for its checks only: the search directory is not used
      }}, 1},
    LEGACY_INDEX("sound_effect_set", "I"),
    LEGACY_INDEX("sound_effect_chorus", "RRRRIRI"),
    LEGACY_INDEX("sound_effect_compressor", "RRRRRR"),
    LEGACY_INDEX("sound_effect_echo", "RRRRI"),
    LEGACY_INDEX("sound_effect_flanger", "RRRRIRI"),
    LEGACY_INDEX("sound_effect_gargle", "II"),
    LEGACY_INDEX("sound_effect_equalizer", "RRR"),
    LEGACY_INDEX("sound_effect_reverb", "RRRR"),
    LEGACY_INDEX("sound_3d_set_sound_position", "RRR"),
    LEGACY_3D("sound_3d_set_sound_velocity", "RRR"),
    LEGACY_3D("sound_3d_set_sound_distance", "RR"),
    LEGACY_3D("sound_3d_set_sound_cone", "RRRIIR"),
    // The CD family and MCI_command: no guard. There is no CD drive here, so
    // the CD player answers as for a machine without a disc.
    {{"cd_init", HANDLER { CD_Init(); }}, 0},
    {{"cd_present", HANDLER { Real(r, CD_Present() ? 1 : 0); }}, 0},
    {{"cd_number", HANDLER { Real(r, CD_Number()); }}, 0},
    {{"cd_playing", HANDLER { Real(r, CD_Playing() ? 1 : 0); }}, 0},
    {{"cd_paused", HANDLER { Real(r, CD_Paused() ? 1 : 0); }}, 0},
    {{"cd_track", HANDLER { Real(r, CD_Track()); }}, 0},
    {{"cd_length", HANDLER { Real(r, CD_Length()); }}, 0},
    {{"cd_track_length", HANDLER { Real(r, CD_TrackLength(OBGI32(a, 0))); }}, 1},
    {{"cd_position", HANDLER { Real(r, CD_Position()); }}, 0},
    {{"cd_track_position", HANDLER { Real(r, CD_TrackPosition()); }}, 0},
    {{"cd_play", HANDLER {
          const int32_t first = OBGI32(a, 0);
          CD_Play(first, OBGI32(a, 1));
      }}, 2},
    {{"cd_stop", HANDLER { CD_Stop(); }}, 0},
    {{"cd_pause", HANDLER { CD_Pause(); }}, 0},
    {{"cd_resume", HANDLER { CD_Resume(); }}, 0},
    {{"cd_set_position", HANDLER { CD_SetPosition(OBGI32(a, 0)); }}, 1},
    {{"cd_set_track_position", HANDLER { CD_SetTrackPosition(OBGI32(a, 0)); }}, 1},
    {{"cd_open_door", HANDLER { CD_OpenDoor(); }}, 0},
    {{"cd_close_door", HANDLER { CD_CloseDoor(); }}, 0},
    {{"MCI_command", HANDLER {
          const ArgText command(a, 0);
          char reply[256] = {};
          MCI_SendString(command.c_str(), reply, 255);
          RValue_SetString(&r, reply);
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
          Real(r, Audio_CreateStream(ArgText(a, 0).get()));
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
    // A run begins at this name and lasts until the next run's name or the end of the table.
    // audio_play_music is thus alone with its 0, as audio_stop_music follows it directly and
    // switches back to 1. The names must occur in kFunctions in the same order as here: they are
    // looked for one at a time, and a name that is not met would keep the later runs from
    // starting.
    const char* first;
    // Handed to Function_Add as it is. A new entry takes the flag of the run it is placed in, so
    // its position in kFunctions is part of its meaning.
    uint8_t flag;
} kFlagRuns[] = {{"sound_play", 0},         {"sound_effect_set", 1},
                 {"audio_play_music", 0},   {"audio_stop_music", 1},
                 {"audio_group_load", 0},   {"audio_sound_get_listener_mask", 1},
                 {"audio_create_sync_group", 0}};

} // namespace

// Joins the two tables in a single pass: the entries go by one at a time, while the position in
// kFlagRuns moves only when an entry's name begins the next run.
void InitSoundFunctions()
{
    // Replaced at once, since sound_play is both the first entry and the first run.
    uint8_t flag = 0;
    size_t run = 0;
    for (const Entry& entry : kFunctions) {
        // run is the index of the run still to begin. Its bound is tested before the comparison,
        // so nothing past the end of kFlagRuns is read once the last run has begun at
        // audio_create_sync_group. On a match the flag is taken first and run stepped afterwards:
        // at sound_effect_set run is 1, flag becomes 1 and run becomes 2.
        if (run < std::size(kFlagRuns) && std::strcmp(entry.fn.name, kFlagRuns[run].first) == 0) flag = kFlagRuns[run++].flag;
        // Comes after the flag update, so the entry that begins a run already gets the new flag.
        // Between matches the flag carries over: audio_debug, the last entry, still gets the 0 set
        // at audio_create_sync_group.
        Function_Add(entry.fn.name, entry.fn.handler, entry.argumentCount, flag);
    }
}
