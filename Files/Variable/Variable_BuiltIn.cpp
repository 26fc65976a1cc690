// Registration of the built-in variable table and the instance block.
#include "Files/Variable/Variable_BuiltIn.h"

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Base/RunState.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_Convert.h"

using namespace BuiltinConvert;

// Supplies the accessors of the per-instance built-in variables and the table that fixes their
// ids. Each row of kInstanceBlock pairs a name with a getter and perhaps a setter;
// Variable_RegisterInstanceBuiltins hands the rows to Variable_AddBuiltin in order, so a row's
// position becomes its id. Getters read the instance directly or ask a service; setters convert
// the script value first, then store it or call an instance operation. Physics and layer access
// goes through g_BuiltinVariableServices, whose pointers start null and are tested before use.
// BuiltinGlobalStart stays 0 until the global block is registered after this one.
int32_t BuiltinGlobalStart = 0;
// All function pointers start null, so the accessors work before a subsystem connects its
// services.
BuiltinVariableServices g_BuiltinVariableServices;
BuiltinGlobalState g_BuiltinGlobals;

namespace {

// Returns a reference to the shared structure and keeps no copy, so a service connected after
// registration is used from the next access on.
const BuiltinVariableServices& Services() { return g_BuiltinVariableServices; }

// --- Position and motion ------------------------------------------------------------

bool GetX(CInstance* self, int32_t, RValue* out) { return Real(out, self->x); }
bool SetX(CInstance* self, int32_t, RValue* v)
{
    // SetPosition takes both coordinates, so y is handed back as it stands; SetY does the same
    // with x.
    self->SetPosition(Single(v), self->y);
    return true;
}
bool GetY(CInstance* self, int32_t, RValue* out) { return Real(out, self->y); }
bool SetY(CInstance* self, int32_t, RValue* v)
{
    self->SetPosition(self->x, Single(v));
    return true;
}

// A float field read and stored as the single value, nothing else.
template <float CInstance::*Field>
bool GetField(CInstance* self, int32_t, RValue* out)
{
    return Real(out, self->*Field);
}
// Stores without telling the instance. A field whose change needs an instance operation belongs
// with SetThrough instead, as hspeed and image_angle do.
template <float CInstance::*Field>
bool SetField(CInstance* self, int32_t, RValue* v)
{
    self->*Field = Single(v);
    return true;
}
// Every int32 value fits a double exactly, so ids and indices lose nothing on their way to the
// script.
template <int32_t CInstance::*Field>
bool GetIntField(CInstance* self, int32_t, RValue* out)
{
    return Real(out, self->*Field);
}
template <int32_t CInstance::*Field>
bool SetIntFieldSingleRounded(CInstance* self, int32_t, RValue* v)
{
    self->*Field = SingleRounded(v);
    return true;
}
template <uint8_t CInstance::*Field>
bool GetFlag(CInstance* self, int32_t, RValue* out)
{
    // Reads as exactly 1 or 0, whatever non-zero byte the field holds.
    return Real(out, self->*Field ? 1.0 : 0.0);
}
// Flags have two conversions: solid, visible and persistent use OnNonZero here, the two timeline
// flags use OnRounded in SetFlagRounded. Keep them apart, since swapping one for the other can
// change what a fractional value does.
template <uint8_t CInstance::*Field>
bool SetFlagNonZero(CInstance* self, int32_t, RValue* v)
{
    self->*Field = OnNonZero(v);
    return true;
}
template <uint8_t CInstance::*Field>
bool SetFlagRounded(CInstance* self, int32_t, RValue* v)
{
    self->*Field = OnRounded(v);
    return true;
}
// A float field whose setter is an instance operation taking the single value.
template <void (CInstance::*Setter)(float)>
bool SetThrough(CInstance* self, int32_t, RValue* v)
{
    (self->*Setter)(Single(v));
    return true;
}

// --- Identity, alarms, depth ----------------------------------------------------------

bool GetAlarm(CInstance* self, int32_t index, RValue* out) { return Real(out, self->GetAlarm(Clamp(index, 11))); }
// The index passes through the same Clamp limit of 11 as in the getter, so a read and a write with
// one index reach the same alarm.
bool SetAlarm(CInstance* self, int32_t index, RValue* v)
{
    self->SetAlarm(Clamp(index, 11), SingleRounded(v));
    return true;
}

bool GetDepth(CInstance* self, int32_t, RValue* out) { return Real(out, self->depth); }
// Writing the depth the instance already has ends early, so neither the layer service nor the
// depth queue is bothered by scripts that assign the same depth each step.
bool SetDepth(CInstance* self, int32_t, RValue* v)
{
    const float depth = Single(v);
    if (depth == self->depth)
        return true;
    // The new depth is stored before the two calls below, so whatever they read from the instance
    // is already up to date.
    self->depth = depth;
    if (g_InstanceServices.layerUpdateDepth != nullptr)
        g_InstanceServices.layerUpdateDepth(self);
    Instance_QueueDepthChange(self);
    return true;
}

// --- Bounding box -------------------------------------------------------------------------

template <int Edge>
bool GetBBox(CInstance* self, int32_t, RValue* out)
{
    // The box is refreshed before the edge is read, so the answer follows earlier changes to the
    // instance. Edge indexes bbox in the order left 0, top 1, right 2, bottom 3, which is why the
    // table gives bbox_right the 2 and bbox_top the 1.
    self->RefreshBox();
    return Real(out, self->bbox[Edge]);
}

// --- Sprite and image ------------------------------------------------------------------------

bool SetSpriteIndex(CInstance* self, int32_t, RValue* v)
{
    // Goes through the instance operation and not a plain store, and converts with RValue_ToInt32
    // where the other integer setters of the instance use SingleRounded or Truncated.
    self->SetSpriteIndex(RValue_ToInt32(v));
    return true;
}

// One variable stands for two fields: a running animation reads as -1, a stopped one as its frame.
// After writing 3, imageSpeed is 0 and the read gives 3; after writing -1, imageSpeed is 1 and the
// read gives -1.
bool GetImageSingle(CInstance* self, int32_t, RValue* out)
{
    return Real(out, self->imageSpeed != 0 ? -1.0 : double(self->imageIndex));
}
bool SetImageSingle(CInstance* self, int32_t, RValue* v)
{
    if (Number(v) < 0) {
        // A negative value restarts the animation at speed 1 and leaves imageIndex where it was.
        self->imageSpeed = 1;
        return true;
    }
    self->imageIndex = Single(v);
    self->imageSpeed = 0;
    return true;
}

bool GetImageNumber(CInstance* self, int32_t, RValue* out) { return Real(out, self->GetImageNumber()); }

// Sprite width, height, x or y origin times the matching scale; 0 without a sprite.
template <int Which>
bool GetSpriteSize(CInstance* self, int32_t, RValue* out)
{
    SpriteFacts facts;
    // Without the service, or when it answers false, facts is not used and the size reads 0.
    if (!g_InstanceServices.spriteFacts || !g_InstanceServices.spriteFacts(self->spriteIndex, &facts))
        return Real(out, 0);
    // The scale keeps its sign, so a mirrored sprite has a negative size: width 32 with
    // imageXScale -2 reads -64.
    switch (Which) {
    case 0: return Real(out, facts.width * self->imageXScale);
    case 1: return Real(out, facts.height * self->imageYScale);
    case 2: return Real(out, facts.xorigin * self->imageXScale);
    default: return Real(out, facts.yorigin * self->imageYScale);
    }
}

bool GetImageBlend(CInstance* self, int32_t, RValue* out) { return Real(out, self->imageBlend); }
bool SetImageBlend(CInstance* self, int32_t, RValue* v)
{
    // The cast keeps the bit pattern and drops the sign: a rounded -1 is stored from 4294967295.
    self->imageBlend = uint32_t(SingleRounded(v));
    return true;
}

bool SetMaskIndex(CInstance* self, int32_t, RValue* v)
{
    self->SetMaskIndex(SingleRounded(v));
    return true;
}

// --- Event data, display and frame -----------------------------------------------------------

bool GetAsyncLoad(CInstance*, int32_t, RValue* out) { return Real(out, g_BuiltinGlobals.asyncLoad); }
bool GetEventData(CInstance*, int32_t, RValue* out) { return Real(out, g_BuiltinGlobals.eventData); }
bool GetDisplayAA(CInstance*, int32_t, RValue* out)
{
    return Real(out, Services().displayAA ? Services().displayAA() : 0);
}
bool GetDeltaTime(CInstance*, int32_t, RValue* out) { return Real(out, double(g_RunState.stepTime)); }
bool GetWebGLEnabled(CInstance*, int32_t, RValue* out) { return Real(out, 1); }

// --- Physics --------------------------------------------------------------------------------

// The built-in ids of the physics block run from "phy_rotation" (53) on; the
// five contact getters (76 to 80) answer without a physics object.
constexpr int kFirstContactId = 76;

// Id is fixed when the table is built and passed on to the service, so one template serves all
// physics variables. A false result means no value was produced.
template <int Id>
bool GetPhysics(CInstance* self, int32_t index, RValue* out)
{
    // Ids 53 to 75 stop here when the instance has no physics object. The contact ids 76 to 80 go
    // on to the service regardless.
    if (Id < kFirstContactId && self->physicsObject == nullptr)
        return false;
    return Services().physicsGet != nullptr && Services().physicsGet(self, Id, index, out);
}

// Positions, linear velocities and speeds need the room's world scale.
constexpr bool NeedsScale(int id) { return id == 54 || id == 55 || (id >= 57 && id <= 60); }

// The array index is ignored. The world test comes before the object test, so writing
// phy_position_x (54) in a room without physics reports the room and not the object.
template <int Id>
bool SetPhysics(CInstance* self, int32_t, RValue* v)
{
    const bool world = Services().roomHasPhysicsWorld != nullptr && Services().roomHasPhysicsWorld();
    // phy_angular_velocity (56) lies inside the span of scaled ids but is left out of NeedsScale,
    // so it can be written without a world as long as the instance has a physics object.
    if (NeedsScale(Id) && !world) {
        RuntimeError("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    if (self->physicsObject == nullptr) {
        RuntimeError("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                     Object_GetName(self->objectIndex));
        return false;
    }
    if (Services().physicsSet != nullptr)
        Services().physicsSet(self, Id, Single(v));
    return true;
}

// --- Layer ------------------------------------------------------------------------------------

bool GetLayer(CInstance* self, int32_t, RValue* out)
{
    bool dynamic = false;
    // The order of the tests matters: layerExists fills dynamic, which the last test then reads.
    // An instance on no layer, on an unknown layer or on a layer the room made for a depth reads
    // -1.
    if (!self->onLayer || Services().layerExists == nullptr || !Services().layerExists(self->layerId, &dynamic) || dynamic)
        return Real(out, -1);
    return Real(out, self->layerId);
}
bool SetLayer(CInstance* self, int32_t, RValue* v)
{
    // The instance leaves its old layer while layerId still holds the old id.
    if (Services().layerRemoveInstance)
        Services().layerRemoveInstance(self);
    // The id is stored even when no such layer exists; the instance is then added to none, and
    // GetLayer answers -1.
    self->layerId = Truncated(v);
    bool dynamic = false;
    if (Services().layerExists != nullptr && Services().layerExists(self->layerId, &dynamic) && Services().layerAddInstance)
        Services().layerAddInstance(self, self->layerId);
    return true;
}

struct BuiltinEntry {
    const char* name;
    BuiltinGetter getter;
    BuiltinSetter setter;
};

// The id is written by hand and must equal the row's position in kInstanceBlock, because the
// physics service receives it as the table id. A false settable leaves the setter null.
#define PHY(id, name, settable) {name, GetPhysics<id>, (settable) ? SetPhysics<id> : nullptr}

// Row order is part of the contract: "x" is id 0 and "phy_rotation" id 53. A row inserted before
// the physics rows would shift them away from the ids given to PHY, from NeedsScale and from
// kFirstContactId, so all of these must change together.
const BuiltinEntry kInstanceBlock[] = {
    {"x", GetX, SetX},
    {"y", GetY, SetY},
    {"xprevious", GetField<&CInstance::xprevious>, SetField<&CInstance::xprevious>},
    {"yprevious", GetField<&CInstance::yprevious>, SetField<&CInstance::yprevious>},
    {"xstart", GetField<&CInstance::xstart>, SetField<&CInstance::xstart>},
    {"ystart", GetField<&CInstance::ystart>, SetField<&CInstance::ystart>},
    {"hspeed", GetField<&CInstance::hspeed>, SetThrough<&CInstance::SetHSpeed>},
    {"vspeed", GetField<&CInstance::vspeed>, SetThrough<&CInstance::SetVSpeed>},
    {"direction", GetField<&CInstance::direction>, SetThrough<&CInstance::SetDirection>},
    {"speed", GetField<&CInstance::speed>, SetThrough<&CInstance::SetSpeed>},
    {"friction", GetField<&CInstance::friction>, SetField<&CInstance::friction>},
    {"gravity", GetField<&CInstance::gravity>, SetField<&CInstance::gravity>},
    {"gravity_direction", GetField<&CInstance::gravityDirection>, SetField<&CInstance::gravityDirection>},
    {"object_index", GetIntField<&CInstance::objectIndex>, nullptr},
    {"id", GetIntField<&CInstance::id>, nullptr},
    {"alarm", GetAlarm, SetAlarm},
    {"solid", GetFlag<&CInstance::solid>, SetFlagNonZero<&CInstance::solid>},
    {"visible", GetFlag<&CInstance::visible>, SetFlagNonZero<&CInstance::visible>},
    {"persistent", GetFlag<&CInstance::persistent>, SetFlagNonZero<&CInstance::persistent>},
    {"depth", GetDepth, SetDepth},
    {"bbox_left", GetBBox<0>, nullptr},
    {"bbox_right", GetBBox<2>, nullptr},
    {"bbox_top", GetBBox<1>, nullptr},
    {"bbox_bottom", GetBBox<3>, nullptr},
    {"sprite_index", GetIntField<&CInstance::spriteIndex>, SetSpriteIndex},
    {"image_index", GetField<&CInstance::imageIndex>, SetField<&CInstance::imageIndex>},
    {"image_single", GetImageSingle, SetImageSingle},
    {"image_number", GetImageNumber, nullptr},
    {"sprite_width", GetSpriteSize<0>, nullptr},
    {"sprite_height", GetSpriteSize<1>, nullptr},
    {"sprite_xoffset", GetSpriteSize<2>, nullptr},
    {"sprite_yoffset", GetSpriteSize<3>, nullptr},
    {"image_xscale", GetField<&CInstance::imageXScale>, SetThrough<&CInstance::SetImageXScale>},
    {"image_yscale", GetField<&CInstance::imageYScale>, SetThrough<&CInstance::SetImageYScale>},
    {"image_angle", GetField<&CInstance::imageAngle>, SetThrough<&CInstance::SetImageAngle>},
    {"image_alpha", GetField<&CInstance::imageAlpha>, SetField<&CInstance::imageAlpha>},
    {"image_blend", GetImageBlend, SetImageBlend},
    {"image_speed", GetField<&CInstance::imageSpeed>, SetField<&CInstance::imageSpeed>},
    {"mask_index", GetIntField<&CInstance::maskIndex>, SetMaskIndex},
    {"path_index", GetIntField<&CInstance::pathIndex>, nullptr},
    {"path_position", GetField<&CInstance::pathPosition>, SetThrough<&CInstance::SetPathPosition>},
    {"path_positionprevious", GetField<&CInstance::pathPositionPrevious>,
     SetThrough<&CInstance::SetPathPositionPrevious>},
    {"path_speed", GetField<&CInstance::pathSpeed>, SetThrough<&CInstance::SetPathSpeed>},
    {"path_scale", GetField<&CInstance::pathScale>, SetField<&CInstance::pathScale>},
    {"path_orientation", GetField<&CInstance::pathOrientation>, SetField<&CInstance::pathOrientation>},
    {"path_endaction", GetIntField<&CInstance::pathEndAction>, SetIntFieldSingleRounded<&CInstance::pathEndAction>},
    {"timeline_index", GetIntField<&CInstance::timelineIndex>, SetIntFieldSingleRounded<&CInstance::timelineIndex>},
    {"timeline_position", GetField<&CInstance::timelinePosition>, SetField<&CInstance::timelinePosition>},
    {"timeline_speed", GetField<&CInstance::timelineSpeed>, SetField<&CInstance::timelineSpeed>},
    {"timeline_running", GetFlag<&CInstance::timelineRunning>, SetFlagRounded<&CInstance::timelineRunning>},
    {"timeline_loop", GetFlag<&CInstance::timelineLoop>, SetFlagRounded<&CInstance::timelineLoop>},
    {"async_load", GetAsyncLoad, nullptr},
    {"event_data", GetEventData, nullptr},
    PHY(53, "phy_rotation", true),
    PHY(54, "phy_position_x", true),
    PHY(55, "phy_position_y", true),
    PHY(56, "phy_angular_velocity", true),
    PHY(57, "phy_linear_velocity_x", true),
    PHY(58, "phy_linear_velocity_y", true),
    PHY(59, "phy_speed_x", true),
    PHY(60, "phy_speed_y", true),
    PHY(61, "phy_angular_damping", true),
    PHY(62, "phy_linear_damping", true),
    PHY(63, "phy_bullet", true),
    PHY(64, "phy_fixed_rotation", true),
    PHY(65, "phy_active", true),
    PHY(66, "phy_mass", false),
    PHY(67, "phy_inertia", false),
    PHY(68, "phy_com_x", false),
    PHY(69, "phy_com_y", false),
    PHY(70, "phy_speed", false),
    PHY(71, "phy_dynamic", false),
    PHY(72, "phy_kinematic", false),
    PHY(73, "phy_sleeping", false),
    PHY(74, "phy_position_xprevious", false),
    PHY(75, "phy_position_yprevious", false),
    PHY(76, "phy_collision_points", false),
    PHY(77, "phy_collision_x", false),
    PHY(78, "phy_collision_y", false),
    PHY(79, "phy_col_normal_x", false),
    PHY(80, "phy_col_normal_y", false),
    {"display_aa", GetDisplayAA, nullptr},
    {"delta_time", GetDeltaTime, nullptr},
    {"webgl_enabled", GetWebGLEnabled, nullptr},
    {"layer", GetLayer, SetLayer},
};
#undef PHY

// Catches an added or removed row. It counts rows and does not look at their order.
static_assert(sizeof(kInstanceBlock) / sizeof(kInstanceBlock[0]) == BUILTIN_INSTANCE_VARIABLES,
              "the instance block has 85 variables");

} // namespace

// Must run on an empty table, before the global block; otherwise the ids no longer match the row
// positions.
void Variable_RegisterInstanceBuiltins()
{
    for (const BuiltinEntry& entry : kInstanceBlock)
        Variable_AddBuiltin(entry.name, entry.getter, entry.setter);
}

// Touches four fields. Health, the show flags, the captions and the font page size keep their
// values.
void Variable_ResetGameGlobals()
{
    g_BuiltinGlobals.score = 0;
    // SetLives raises its event when the count falls from above 0, so a game that starts at -1 and
    // sets lives to 0 does not trigger it.
    g_BuiltinGlobals.lives = -1;
    g_BuiltinGlobals.cursorSprite = -1;
    g_BuiltinGlobals.transitionKind = 0;
}
