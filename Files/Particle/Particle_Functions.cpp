/*
 * Exposes particle types, systems, emitters and effects to game scripts. A handler turns its
 * script arguments into plain integers, floats and booleans and hands them to the matching
 * particle or effect call, so no particle state is held here. Three tables tie script names to
 * handlers and argument counts, and Function_Particle_Init registers them, taking the layer table
 * only for the newer format. Ids are passed on unchecked, apart from layers, which LayerArgument
 * looks up first.
 */
#include "Files/Particle/Particle_Functions.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Run/GameData.h"

namespace {

// Gives the handlers the one signature that the tables need. The instances and the argument count
// have no names because no handler uses them: a handler reads fixed positions and relies on the
// count in its table row.
#define PARTICLE_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int, RValue* args)

int32_t I(RValue* args, int i) { return OBGI32(args, i); }
float F(RValue* args, int i) { return OBGF(args, i); }
bool B(RValue* args, int i) { return OBGB(args, i); }

// A layer argument of the target room: by name for a string, else by id; -1 when not found.
int32_t LayerArgument(RValue* args, int i)
{
    const ParticleLayerServices& s = g_ParticleLayerServices;
    // The kind is tested before any conversion, so a string is taken as a name even if it reads
    // like a number: "12" looks for a layer called 12, while 12 is an id.
    if (RValue_Kind(&args[i]) == KIND_STRING) {
        const ArgText name(args, i);
        // The lookup hooks may be unset, which gives -1 just like a layer that isn't there.
        return name.get() && s.findLayerByName ? s.findLayerByName(name.get()) : -1;
    }
    const int32_t id = OBGI32(args, i);
    float depth;
    // Only the yes or no of findLayer matters here; the depth it is given room for is not used.
    return s.findLayer && s.findLayer(id, &depth) ? id : -1;
}

// Script numbers are doubles, which hold every 32-bit id exactly.
void Real(RValue& result, double value) { RValue_SetReal(&result, value); }

// --- types ---
PARTICLE_BUILTIN(F_TypeCreate) { Real(result, ParticleType_Create()); }
// Gives nothing back: result is left as the caller prepared it, and the cast to void only quiets
// the unused-parameter warning, as in the other handlers that end this way. A script may destroy
// an effect's type as well, since Effect_Create makes it again when it is needed.
PARTICLE_BUILTIN(F_TypeDestroy) { ParticleType_Destroy(I(args, 0)); (void)result; }
PARTICLE_BUILTIN(F_TypeExists) { Real(result, ParticleType_Exists(I(args, 0)) ? 1 : 0); }
PARTICLE_BUILTIN(F_TypeClear) { ParticleType_Reset(I(args, 0)); (void)result; }
PARTICLE_BUILTIN(F_TypeShape) { ParticleType_SetShape(I(args, 0), I(args, 1)); (void)result; }
PARTICLE_BUILTIN(F_TypeSprite)
{
    // The three switches are passed in script order. Swapping two of them would still compile, so
    // any change has to be checked against ParticleType_SetSprite.
    ParticleType_SetSprite(I(args, 0), I(args, 1), B(args, 2), B(args, 3), B(args, 4));
    (void)result;
}
PARTICLE_BUILTIN(F_TypeSize) { ParticleType_SetSize(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); (void)result; }
PARTICLE_BUILTIN(F_TypeScale) { ParticleType_SetScale(I(args, 0), F(args, 1), F(args, 2)); (void)result; }
PARTICLE_BUILTIN(F_TypeLife) { ParticleType_SetLife(I(args, 0), I(args, 1), I(args, 2)); (void)result; }
PARTICLE_BUILTIN(F_TypeStep) { ParticleType_SetStep(I(args, 0), I(args, 1), I(args, 2)); (void)result; }
PARTICLE_BUILTIN(F_TypeDeath) { ParticleType_SetDeath(I(args, 0), I(args, 1), I(args, 2)); (void)result; }
PARTICLE_BUILTIN(F_TypeSpeed) { ParticleType_SetSpeed(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); (void)result; }
PARTICLE_BUILTIN(F_TypeDirection)
{
    ParticleType_SetDirection(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
    (void)result;
}
PARTICLE_BUILTIN(F_TypeOrientation)
{
    ParticleType_SetOrientation(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), B(args, 5));
    (void)result;
}
PARTICLE_BUILTIN(F_TypeGravity) { ParticleType_SetGravity(I(args, 0), F(args, 1), F(args, 2)); (void)result; }
PARTICLE_BUILTIN(F_TypeColourMix) { ParticleType_SetColourMix(I(args, 0), I(args, 1), I(args, 2)); (void)result; }
PARTICLE_BUILTIN(F_TypeColourRGB)
{
    // The six integers after the id are a minimum and a maximum for red, then green, then blue.
    ParticleType_SetColourRGB(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
    (void)result;
}
PARTICLE_BUILTIN(F_TypeColourHSV)
{
    ParticleType_SetColourHSV(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
    (void)result;
}
PARTICLE_BUILTIN(F_TypeColour1) { ParticleType_SetColour1(I(args, 0), I(args, 1)); (void)result; }
PARTICLE_BUILTIN(F_TypeColour2) { ParticleType_SetColour2(I(args, 0), I(args, 1), I(args, 2)); (void)result; }
PARTICLE_BUILTIN(F_TypeColour3) { ParticleType_SetColour3(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); (void)result; }
PARTICLE_BUILTIN(F_TypeAlpha1) { ParticleType_SetAlpha1(I(args, 0), F(args, 1)); (void)result; }
PARTICLE_BUILTIN(F_TypeAlpha2) { ParticleType_SetAlpha2(I(args, 0), F(args, 1), F(args, 2)); (void)result; }
PARTICLE_BUILTIN(F_TypeAlpha3) { ParticleType_SetAlpha3(I(args, 0), F(args, 1), F(args, 2), F(args, 3)); (void)result; }
PARTICLE_BUILTIN(F_TypeBlend) { ParticleType_SetBlend(I(args, 0), B(args, 1)); (void)result; }

// --- systems ---
PARTICLE_BUILTIN(F_SystemCreate) { Real(result, ParticleSystem_Create(-1, true)); }
PARTICLE_BUILTIN(F_SystemCreateLayer)
{
    const int32_t layer = LayerArgument(args, 0);
    const bool persistent = B(args, 1);
    // A missing layer has to stop here. F_SystemCreate passes -1 to make a system without a layer,
    // so handing the failed lookup on would create one of those instead of answering -1.
    Real(result, layer == -1 ? -1 : ParticleSystem_Create(layer, persistent));
}
PARTICLE_BUILTIN(F_SystemGetLayer) { Real(result, ParticleSystem_GetLayer(I(args, 0))); }
PARTICLE_BUILTIN(F_SystemLayer)
{
    const int32_t system = I(args, 0);
    const int32_t layer = LayerArgument(args, 1);
    // With an unknown layer the system stays where it was; the result is -1 in both cases.
    if (layer != -1)
        ParticleSystem_SetLayer(system, layer);
    Real(result, -1);
}
// The two effect systems have ordinary ids and can be destroyed this way too; Effect_Init makes a
// missing one again at the next effect.
PARTICLE_BUILTIN(F_SystemDestroy) { ParticleSystem_Destroy(I(args, 0)); (void)result; }
PARTICLE_BUILTIN(F_SystemExists) { Real(result, ParticleSystem_Exists(I(args, 0)) ? 1 : 0); }
// Not the same call as F_ParticlesClear, which goes to ParticleSystem_ClearParticles as
// Effect_Clear does, so the two handlers can't be merged.
PARTICLE_BUILTIN(F_SystemClear) { ParticleSystem_Clear(I(args, 0)); (void)result; }
PARTICLE_BUILTIN(F_SystemDrawOrder) { ParticleSystem_SetDrawOrder(I(args, 0), B(args, 1)); (void)result; }
PARTICLE_BUILTIN(F_SystemDepth) { ParticleSystem_SetDepth(I(args, 0), F(args, 1)); (void)result; }
PARTICLE_BUILTIN(F_SystemPosition) { ParticleSystem_SetPosition(I(args, 0), F(args, 1), F(args, 2)); (void)result; }
PARTICLE_BUILTIN(F_SystemAutoUpdate) { ParticleSystem_SetAutoUpdate(I(args, 0), B(args, 1)); (void)result; }
PARTICLE_BUILTIN(F_SystemAutoDraw) { ParticleSystem_SetAutoDraw(I(args, 0), B(args, 1)); (void)result; }
// The manual partner of F_SystemAutoUpdate; nothing here looks at whether automatic updating is
// on. F_SystemDrawIt and F_SystemAutoDraw pair up in the same way.
PARTICLE_BUILTIN(F_SystemUpdate) { ParticleSystem_Update(I(args, 0)); (void)result; }
PARTICLE_BUILTIN(F_SystemDrawIt) { ParticleSystem_Draw(I(args, 0)); (void)result; }

// --- particles ---
PARTICLE_BUILTIN(F_ParticlesCreate)
{
    ParticleSystem_CreateParticles(I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4));
    (void)result;
}
PARTICLE_BUILTIN(F_ParticlesCreateColour)
{
    // The colour comes before the number, so the number is the sixth argument here but the fifth
    // in part_particles_create. The colour is read as a signed integer and the cast keeps its
    // bits: -1 becomes 0xffffffff.
    ParticleSystem_CreateParticlesColour(I(args, 0), F(args, 1), F(args, 2), I(args, 3), uint32_t(I(args, 4)), I(args, 5));
    (void)result;
}
PARTICLE_BUILTIN(F_ParticlesClear) { ParticleSystem_ClearParticles(I(args, 0)); (void)result; }
PARTICLE_BUILTIN(F_ParticlesCount) { Real(result, ParticleSystem_CountParticles(I(args, 0))); }

// --- emitters ---
PARTICLE_BUILTIN(F_EmitterCreate) { Real(result, ParticleEmitter_Create(I(args, 0))); }
// An emitter is addressed by two ids, the system first and the emitter second. Both are plain
// integers, so the compiler won't notice if they are swapped.
PARTICLE_BUILTIN(F_EmitterDestroy) { ParticleEmitter_Destroy(I(args, 0), I(args, 1)); (void)result; }
PARTICLE_BUILTIN(F_EmitterDestroyAll) { ParticleSystem_DestroyEmitters(I(args, 0)); (void)result; }
PARTICLE_BUILTIN(F_EmitterExists) { Real(result, ParticleEmitter_Exists(I(args, 0), I(args, 1)) ? 1 : 0); }
PARTICLE_BUILTIN(F_EmitterClear) { ParticleEmitter_Clear(I(args, 0), I(args, 1)); (void)result; }
PARTICLE_BUILTIN(F_EmitterRegion)
{
    ParticleEmitter_SetRegion(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6), I(args, 7));
    (void)result;
}
PARTICLE_BUILTIN(F_EmitterBurst) { ParticleEmitter_Burst(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); (void)result; }
PARTICLE_BUILTIN(F_EmitterStream) { ParticleEmitter_SetStream(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); (void)result; }

// --- effects ---
PARTICLE_BUILTIN(F_EffectCreateBelow)
{
    // Kind and size need no check here: Effect_Create makes nothing for a kind it doesn't know and
    // treats sizes other than 0 and 2 as medium, so size 7 gives a medium effect.
    Effect_Create(true, I(args, 0), F(args, 1), F(args, 2), I(args, 3), uint32_t(I(args, 4)));
    (void)result;
}
PARTICLE_BUILTIN(F_EffectCreateAbove)
{
    Effect_Create(false, I(args, 0), F(args, 1), F(args, 2), I(args, 3), uint32_t(I(args, 4)));
    (void)result;
}
// Reaches only the two effect systems, so particles in systems that scripts made for themselves
// stay.
PARTICLE_BUILTIN(F_EffectClear) { Effect_Clear(); (void)result; (void)args; }

struct ParticleBuiltin {
    const char* name;
    BuiltinHandler handler;
    // One more than the highest argument index the handler reads: F_EmitterRegion reads up to
    // index 7, so its row says 8.
    int count;
};

// The color and colour spellings share one handler, and the names without a number are the
// three-value forms, so a change to a handler's arguments must reach every row that names it.
// part_system_create stands last to let the layer rows follow it directly.
const ParticleBuiltin kTypeBuiltins[] = {
    {"part_type_create", F_TypeCreate, 0},
    {"part_type_destroy", F_TypeDestroy, 1},
    {"part_type_exists", F_TypeExists, 1},
    {"part_type_clear", F_TypeClear, 1},
    {"part_type_shape", F_TypeShape, 2},
    {"part_type_sprite", F_TypeSprite, 5},
    {"part_type_size", F_TypeSize, 5},
    {"part_type_scale", F_TypeScale, 3},
    {"part_type_life", F_TypeLife, 3},
    {"part_type_step", F_TypeStep, 3},
    {"part_type_death", F_TypeDeath, 3},
    {"part_type_speed", F_TypeSpeed, 5},
    {"part_type_direction", F_TypeDirection, 5},
    {"part_type_orientation", F_TypeOrientation, 6},
    {"part_type_gravity", F_TypeGravity, 3},
    {"part_type_color_mix", F_TypeColourMix, 3},
    {"part_type_colour_mix", F_TypeColourMix, 3},
    {"part_type_color_rgb", F_TypeColourRGB, 7},
    {"part_type_colour_rgb", F_TypeColourRGB, 7},
    {"part_type_color_hsv", F_TypeColourHSV, 7},
    {"part_type_colour_hsv", F_TypeColourHSV, 7},
    {"part_type_color1", F_TypeColour1, 2},
    {"part_type_colour1", F_TypeColour1, 2},
    {"part_type_color2", F_TypeColour2, 3},
    {"part_type_colour2", F_TypeColour2, 3},
    {"part_type_color3", F_TypeColour3, 4},
    {"part_type_color", F_TypeColour3, 4},
    {"part_type_colour3", F_TypeColour3, 4},
    {"part_type_colour", F_TypeColour3, 4},
    {"part_type_alpha1", F_TypeAlpha1, 2},
    {"part_type_alpha2", F_TypeAlpha2, 3},
    {"part_type_alpha3", F_TypeAlpha3, 4},
    {"part_type_alpha", F_TypeAlpha3, 4},
    {"part_type_blend", F_TypeBlend, 2},
    {"part_system_create", F_SystemCreate, 0},
};

// Games with layers only, registered after part_system_create.
const ParticleBuiltin kLayerBuiltins[] = {
    {"part_system_create_layer", F_SystemCreateLayer, 2},
    {"part_system_get_layer", F_SystemGetLayer, 1},
    {"part_system_layer", F_SystemLayer, 2},
};

const ParticleBuiltin kSystemBuiltins[] = {
    {"part_system_destroy", F_SystemDestroy, 1},
    {"part_system_exists", F_SystemExists, 1},
    {"part_system_clear", F_SystemClear, 1},
    {"part_system_draw_order", F_SystemDrawOrder, 2},
    {"part_system_depth", F_SystemDepth, 2},
    {"part_system_position", F_SystemPosition, 3},
    {"part_system_automatic_update", F_SystemAutoUpdate, 2},
    {"part_system_automatic_draw", F_SystemAutoDraw, 2},
    {"part_system_update", F_SystemUpdate, 1},
    {"part_system_drawit", F_SystemDrawIt, 1},
    {"part_particles_create", F_ParticlesCreate, 5},
    {"part_particles_create_color", F_ParticlesCreateColour, 6},
    {"part_particles_create_colour", F_ParticlesCreateColour, 6},
    {"part_particles_clear", F_ParticlesClear, 1},
    {"part_particles_count", F_ParticlesCount, 1},
    {"part_emitter_create", F_EmitterCreate, 1},
    {"part_emitter_destroy", F_EmitterDestroy, 2},
    {"part_emitter_destroy_all", F_EmitterDestroyAll, 1},
    {"part_emitter_exists", F_EmitterExists, 2},
    {"part_emitter_clear", F_EmitterClear, 2},
    {"part_emitter_region", F_EmitterRegion, 8},
    {"part_emitter_burst", F_EmitterBurst, 4},
    {"part_emitter_stream", F_EmitterStream, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};

// N is deduced from the array, so a new row needs no separate count; a plain pointer to a table
// would not compile here.
template <size_t N>
void Register(const ParticleBuiltin (&table)[N])
{
    for (const ParticleBuiltin& b : table)
        Function_Add(b.name, b.handler, b.count, 1);
}

} // namespace

// g_GameHeader has to be filled before this runs, as newFormat is read here once and a later
// change to it registers nothing more.
void Function_Particle_Init()
{
    Register(kTypeBuiltins);
    if (g_GameHeader.newFormat)
        Register(kLayerBuiltins);
    Register(kSystemBuiltins);
}
