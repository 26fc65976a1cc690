// The drag-and-drop actions that keep and show the score, the lives and the
// health, show messages, draw at a position with the current draw state, run
// one particle system of their own, control CD audio and reach the window,
// the shell and the screen (registered by InitActionFunctions).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Function/Function_ActionGroup.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Score.h"
#include "Files/Run/Run_ScreenSave.h"
#include "Files/Runner/Platform_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

RValue Number(double value)
{
    RValue v;
    RValue_SetReal(&v, value);
    return v;
}

// Runs another built-in whose result the action does not hand on.
void CallQuietly(const char* name, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue answer = Number(0);
    Action_Call(name, answer, self, other, argc, args);
    RValue_Release(&answer);
}

void SetTruth(RValue& result, bool value) { Builtin_SetReal(result, value ? 1 : 0); }

// The corners (x1, y1) and (x2, y2) of a drawing action, both moved by the
// relative flag.
struct Corners {
    float x1, y1, x2, y2;
};
Corners ReadCorners(const CInstance* self, RValue* args)
{
    Corners c{OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3)};
    Action_RelativePoint(self, &c.x1, &c.y1);
    Action_RelativePoint(self, &c.x2, &c.y2);
    return c;
}

// 32-bit sums wrap rather than overflow.
int32_t AddWrapping(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The caption's text form followed by the value in decimal at the (relative)
// point; "#" line breaks of old-format games are the text drawing's own.
void DrawCaptionedValue(const CInstance* self, RValue* args, int32_t value)
{
    float x = OBGF(args, 0), y = OBGF(args, 1);
    Action_RelativePoint(self, &x, &y);
    char* caption = RValue_TextForm(&args[2]);
    std::string text = caption != nullptr ? caption : "";
    MemoryManager::Free(caption);
    text += std::to_string(value);
    Text_Draw(x, y, text.c_str(), -1, -1);
}

// The text argument at index 0 drawn by the named text built-in at the
// (relative) point given by arguments 1 and 2, the rest following.
void DrawTextAt(const char* builtin, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = OBGF(args, 1), y = OBGF(args, 2);
    Action_RelativePoint(self, &x, &y);
    RValue call[6] = {Number(x), Number(y), args[0], Number(0), Number(0), Number(0)};
    for (int i = 3; i < argc && i < 6; ++i)
        call[i] = args[i];
    CallQuietly(builtin, self, other, argc, call);
}

} // namespace

// --- Messages and information -------------------------------------------------------------

ACTION_HANDLER(F_ActionMessage) { CallQuietly("show_message", self, other, 1, args); }
ACTION_HANDLER(F_ActionShowInfo) { IO_Clear(); }

// As show_video: the full-screen switch is stored for the video display and
// the input cleared. The display plays nothing on this platform and never
// fails, so "Video file not found (or name too long)." is never reported.
ACTION_HANDLER(F_ActionShowVideo) { CallQuietly("show_video", self, other, 3, args); }

// --- Score, lives and health -----------------------------------------------------------------

ACTION_HANDLER(F_ActionSetScore)
{
    const int32_t value = OBGI32(args, 0);
    int32_t& score = g_BuiltinGlobals.score;
    score = Action_Relative() ? AddWrapping(score, value) : value;
}

ACTION_HANDLER(F_ActionIfScore)
{
    const double value = OBGR(args, 0);
    const int32_t operation = OBGI32(args, 1);
    SetTruth(result, Action_Compare(g_BuiltinGlobals.score, value, operation));
}

ACTION_HANDLER(F_ActionDrawScore) { DrawCaptionedValue(self, args, g_BuiltinGlobals.score); }

// The table in a 200 x 200 box at the middle of the room; the arguments are not used.
ACTION_HANDLER(F_ActionHighscoreShow)
{
    const CRoom* room = Room_Current();
    const int32_t cx = room != nullptr ? room->width / 2 : 0, cy = room != nullptr ? room->height / 2 : 0;
    RValue box[4] = {Number(cx - 100), Number(cy - 100), Number(cx + 100), Number(cy + 100)};
    CallQuietly("draw_highscore", self, other, 4, box);
}

ACTION_HANDLER(F_ActionHighscoreClear) { Score_Clear(); }

ACTION_HANDLER(F_ActionSetLife)
{
    const int32_t value = OBGI32(args, 0);
    const int32_t old = g_BuiltinGlobals.lives;
    g_BuiltinGlobals.lives = Action_Relative() ? AddWrapping(old, value) : value;
    if (old > 0 && g_BuiltinGlobals.lives <= 0)
        PerformEventAll(ev_other, 6); // No More Lives
}

ACTION_HANDLER(F_ActionIfLife)
{
    const int32_t value = OBGI32(args, 0), operation = OBGI32(args, 1);
    SetTruth(result, Action_Compare(g_BuiltinGlobals.lives, value, operation));
}

ACTION_HANDLER(F_ActionDrawLife) { DrawCaptionedValue(self, args, g_BuiltinGlobals.lives); }

// Frame 0 of the sprite once per life, side by side. At most this many copies
// are drawn, whatever the count of lives.
constexpr int32_t kMostLifeImages = 1000;

ACTION_HANDLER(F_ActionDrawLifeImages)
{
    float x = OBGF(args, 0), y = OBGF(args, 1);
    const int32_t index = OBGI32(args, 2);
    Action_RelativePoint(self, &x, &y);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        return;
    const int32_t copies = std::min(g_BuiltinGlobals.lives, kMostLifeImages);
    for (int32_t i = 0; i < copies; ++i)
        SpriteDraw(sprite, 0, float(double(x) + double(i) * sprite->m_width), y, 1, 1, 0, 0xFFFFFF, 1);
}

ACTION_HANDLER(F_ActionSetHealth)
{
    const double value = OBGR(args, 0);
    const double old = g_BuiltinGlobals.health;
    g_BuiltinGlobals.health = Action_RelativeAmount(value, old);
    if (old > 0 && g_BuiltinGlobals.health <= 0)
        PerformEventAll(ev_other, 9); // No More Health
}

ACTION_HANDLER(F_ActionIfHealth)
{
    const double value = OBGR(args, 0);
    const int32_t operation = OBGI32(args, 1);
    SetTruth(result, Action_Compare(g_BuiltinGlobals.health, value, operation));
}

// The colour codes of the health bar's back (1 to 16) and of its one-colour
// bars (2 to 17); any other code is black. Colours are 0xBBGGRR.
constexpr uint32_t kHealthColours[16] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x008000,
                                         0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF, 0x00FF00,
                                         0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

uint32_t HealthColour(int32_t code, int32_t first)
{
    const int64_t slot = int64_t(code) - first;
    return slot >= 0 && slot < 16 ? kHealthColours[slot] : 0x000000;
}

ACTION_HANDLER(F_ActionDrawHealth)
{
    const Corners c = ReadCorners(self, args);
    const int32_t backCode = OBGI32(args, 4);
    const bool showBack = OBGB(args, 4);
    const int32_t barCode = OBGI32(args, 5);
    uint32_t bars[3];
    if (barCode == 0) {
        bars[0] = 0x0000FF, bars[1] = 0x00FFFF, bars[2] = 0x00FF00; // red, yellow, green
    } else if (barCode == 1) {
        bars[0] = 0x000000, bars[1] = 0x808080, bars[2] = 0xFFFFFF; // black, grey, white
    } else {
        bars[0] = bars[1] = bars[2] = HealthColour(barCode, 2);
    }
    Draw_Healthbar(c.x1, c.y1, c.x2, c.y2, float(g_BuiltinGlobals.health), HealthColour(backCode, 1), bars[0], bars[1],
                   bars[2], 0, showBack, true);
}

// Each caption becomes a copy of its text.
void SetCaptionText(RefString** caption, RValue* value)
{
    char* text = RValue_TextForm(value);
    RValue holder;
    RValue_SetUndefined(&holder);
    RValue_SetString(&holder, text != nullptr ? text : "");
    MemoryManager::Free(text);
    RefString_Drop(*caption);
    *caption = holder.pRefString; // the holder's one reference passes to the caption
}

ACTION_HANDLER(F_ActionSetCaption)
{
    BuiltinGlobalState& g = g_BuiltinGlobals;
    g.showScore = OBGB(args, 0) ? 1 : 0;
    SetCaptionText(&g.captionScore, &args[1]);
    g.showLives = OBGB(args, 2) ? 1 : 0;
    SetCaptionText(&g.captionLives, &args[3]);
    g.showHealth = OBGB(args, 4) ? 1 : 0;
    SetCaptionText(&g.captionHealth, &args[5]);
    g.captionChanged = 1;
}

// --- Particles ---------------------------------------------------------------------------------

namespace {

// The action particle system and its tables of particle types and emitters,
// indexed by the actions' type and emitter numbers 0 to 15; -1 is none. Other
// numbers name nothing: an action given one does nothing.
constexpr int kActionSlots = 16;
struct ActionParticles {
    int32_t system = -1;
    int32_t types[kActionSlots];
    int32_t emitters[kActionSlots];
};
ActionParticles g_particles;

void ResetTables()
{
    std::fill(std::begin(g_particles.types), std::end(g_particles.types), -1);
    std::fill(std::begin(g_particles.emitters), std::end(g_particles.emitters), -1);
}

bool ValidSlot(int32_t n) { return n >= 0 && n < kActionSlots; }

int32_t EnsureSystem()
{
    if (g_particles.system == -1)
        g_particles.system = ParticleSystem_Create(-1, true);
    return g_particles.system;
}

// The type of slot t, made when it has none; -1 for a number outside the table.
int32_t EnsureType(int32_t t)
{
    EnsureSystem();
    if (!ValidSlot(t))
        return -1;
    if (g_particles.types[t] == -1)
        g_particles.types[t] = ParticleType_Create();
    return g_particles.types[t];
}

// The entry of slot t as it is (not made): -1 for none.
int32_t TypeEntry(int32_t t) { return ValidSlot(t) ? g_particles.types[t] : -1; }

} // namespace

void Action_ResetParticles()
{
    g_particles.system = -1;
    ResetTables();
}

ACTION_HANDLER(F_ActionPartsystCreate)
{
    const float depth = OBGF(args, 0);
    const int32_t system = EnsureSystem();
    ParticleSystem_ClearParticles(system);
    ParticleSystem_SetDepth(system, depth);
    ResetTables();
}

ACTION_HANDLER(F_ActionPartsystDestroy)
{
    if (g_particles.system == -1)
        return;
    ParticleSystem_Destroy(g_particles.system);
    g_particles.system = -1;
}

ACTION_HANDLER(F_ActionPartsystClear)
{
    if (g_particles.system != -1)
        ParticleSystem_ClearParticles(g_particles.system);
}

ACTION_HANDLER(F_ActionParttypeCreateOld)
{
    const int32_t type = EnsureType(OBGI32(args, 0));
    const int32_t shape = OBGI32(args, 1);
    const float smallest = OBGF(args, 2), largest = OBGF(args, 3);
    const int32_t colour1 = OBGI32(args, 4), colour2 = OBGI32(args, 5);
    if (type == -1)
        return;
    ParticleType_SetShape(type, shape);
    ParticleType_SetSize(type, smallest, largest, 0, 0);
    ParticleType_SetColour2(type, colour1, colour2);
}

ACTION_HANDLER(F_ActionParttypeCreate)
{
    const int32_t type = EnsureType(OBGI32(args, 0));
    const int32_t shape = OBGI32(args, 1), sprite = OBGI32(args, 2);
    const float smallest = OBGF(args, 3), largest = OBGF(args, 4), increase = OBGF(args, 5);
    if (type == -1)
        return;
    ParticleType_SetShape(type, shape);
    ParticleType_SetSprite(type, sprite, true, false, false);
    ParticleType_SetSize(type, smallest, largest, increase, 0);
}

// Colour kind 0 mixes the two colours at random; any other changes from the first to the second.
ACTION_HANDLER(F_ActionParttypeColour)
{
    const int32_t type = EnsureType(OBGI32(args, 0));
    const int32_t kind = OBGI32(args, 1), colour1 = OBGI32(args, 2), colour2 = OBGI32(args, 3);
    const float alpha1 = OBGF(args, 4), alpha2 = OBGF(args, 5);
    if (type == -1)
        return;
    if (kind == 0)
        ParticleType_SetColourMix(type, colour1, colour2);
    else
        ParticleType_SetColour2(type, colour1, colour2);
    ParticleType_SetAlpha2(type, alpha1, alpha2);
}

ACTION_HANDLER(F_ActionParttypeLife)
{
    const int32_t type = EnsureType(OBGI32(args, 0));
    const int32_t shortest = OBGI32(args, 1), longest = OBGI32(args, 2);
    if (type != -1)
        ParticleType_SetLife(type, shortest, longest);
}

ACTION_HANDLER(F_ActionParttypeSpeed)
{
    const int32_t type = EnsureType(OBGI32(args, 0));
    const float slowest = OBGF(args, 1), fastest = OBGF(args, 2);
    const float direction1 = OBGF(args, 3), direction2 = OBGF(args, 4), friction = OBGF(args, 5);
    if (type == -1)
        return;
    ParticleType_SetSpeed(type, slowest, fastest, -friction, 0);
    ParticleType_SetDirection(type, direction1, direction2, 0, 0);
}

ACTION_HANDLER(F_ActionParttypeGravity)
{
    const int32_t type = EnsureType(OBGI32(args, 0));
    const float amount = OBGF(args, 1), direction = OBGF(args, 2);
    if (type != -1)
        ParticleType_SetGravity(type, amount, direction);
}

// The step and death types are taken from the table as they are: a number
// without an entry gives no particles of that kind.
ACTION_HANDLER(F_ActionParttypeSecondary)
{
    const int32_t type = EnsureType(OBGI32(args, 0));
    const int32_t stepType = OBGI32(args, 1), stepCount = OBGI32(args, 2);
    const int32_t deathType = OBGI32(args, 3), deathCount = OBGI32(args, 4);
    if (type == -1)
        return;
    ParticleType_SetStep(type, stepCount, TypeEntry(stepType));
    ParticleType_SetDeath(type, deathCount, TypeEntry(deathType));
}

ACTION_HANDLER(F_ActionPartemitCreate)
{
    const int32_t slot = OBGI32(args, 0), shape = OBGI32(args, 1);
    const float x1 = OBGF(args, 2), x2 = OBGF(args, 3), y1 = OBGF(args, 4), y2 = OBGF(args, 5);
    const int32_t system = EnsureSystem();
    if (!ValidSlot(slot))
        return;
    if (g_particles.emitters[slot] == -1)
        g_particles.emitters[slot] = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, g_particles.emitters[slot], x1, x2, y1, y2, shape, 0);
}

ACTION_HANDLER(F_ActionPartemitDestroy)
{
    const int32_t slot = OBGI32(args, 0);
    const int32_t system = EnsureSystem();
    if (!ValidSlot(slot) || g_particles.emitters[slot] == -1)
        return;
    ParticleEmitter_Destroy(system, g_particles.emitters[slot]);
    g_particles.emitters[slot] = -1;
}

namespace {
// The emitter of a burst or stream must exist; its type is taken from the table as it is.
void Emit(RValue* args, void (*emit)(int32_t, int32_t, int32_t, int32_t))
{
    const int32_t slot = OBGI32(args, 0), type = OBGI32(args, 1), number = OBGI32(args, 2);
    const int32_t system = EnsureSystem();
    if (!ValidSlot(slot))
        return;
    if (g_particles.emitters[slot] == -1) {
        RuntimeError_Report("The particle emitter must first be created.", false);
        return;
    }
    emit(system, g_particles.emitters[slot], TypeEntry(type), number);
}
} // namespace

ACTION_HANDLER(F_ActionPartemitBurst) { Emit(args, ParticleEmitter_Burst); }
ACTION_HANDLER(F_ActionPartemitStream) { Emit(args, ParticleEmitter_SetStream); }

// --- CD audio and window ------------------------------------------------------------------------

ACTION_HANDLER(F_ActionCdPlay) { CallQuietly("cd_play", self, other, 2, args); }
ACTION_HANDLER(F_ActionCdStop) { CallQuietly("cd_stop", self, other, 0, args); }
ACTION_HANDLER(F_ActionCdPause) { CallQuietly("cd_pause", self, other, 0, args); }
ACTION_HANDLER(F_ActionCdResume) { CallQuietly("cd_resume", self, other, 0, args); }
ACTION_HANDLER(F_ActionCdPresent)
{
    Builtin_SetReal(result, 0);
    Action_Call("cd_present", result, self, other, 0, args);
}
ACTION_HANDLER(F_ActionCdPlaying)
{
    Builtin_SetReal(result, 0);
    Action_Call("cd_playing", result, self, other, 0, args);
}

// The cursor sprite, and the window's cursor: the default one when shown, none when hidden.
ACTION_HANDLER(F_ActionSetCursor)
{
    const int32_t sprite = OBGI32(args, 0), show = OBGI32(args, 1);
    g_BuiltinGlobals.cursorSprite = sprite;
    g_GameOptions.showCursor = show > 0;
    GR_Window_SetCursor(show > 0 ? 0 : -1);
}

// The address goes to the desktop's opener as its one argument, never to a
// shell, and only as an http, https or mailto URL (the rule of url_open).
ACTION_HANDLER(F_ActionWebpage)
{
    ArgText address(args, 0);
    const char* why = nullptr;
    if (Platform_LaunchUrl(address.get(), &why))
        return;
    dbg_csol->Output("%s", why);
    RuntimeError_Report("Failed to open the webpage.", false);
}

// 1 windowed, 2 full screen, any other value switches.
ACTION_HANDLER(F_ActionFullscreen)
{
    const int32_t action = OBGI32(args, 0);
    GR_Window_SetFullScreen(action == 1 ? false : action == 2 ? true : !GR_Window_GetFullScreen());
}

ACTION_HANDLER(F_ActionSnapshot) { Command_ScreenSave(ArgText(args, 0).c_str()); }

ACTION_HANDLER(F_ActionEffect)
{
    const int32_t kind = OBGI32(args, 0);
    float x = OBGF(args, 1), y = OBGF(args, 2);
    const int32_t size = OBGI32(args, 3), colour = OBGI32(args, 4);
    const bool below = OBGB(args, 5);
    Action_RelativePoint(self, &x, &y);
    Effect_Create(below, kind, x, y, size, uint32_t(colour));
}

// --- Drawing --------------------------------------------------------------------------------------

ACTION_HANDLER(F_ActionDrawSprite)
{
    const int32_t index = OBGI32(args, 0);
    float x = OBGF(args, 1), y = OBGF(args, 2);
    const int32_t subimage = OBGI32(args, 3);
    Action_RelativePoint(self, &x, &y);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        RuntimeError_Report("Trying to draw a non-existing sprite.", false);
        return;
    }
    const int frame = subimage >= 0 || self == nullptr ? subimage : int(std::floor(self->imageIndex));
    SpriteDraw(sprite, frame, x, y, 1, 1, 0, 0xFFFFFF, 1);
}

// Tiled over the room in both directions when tiled > 0.
ACTION_HANDLER(F_ActionDrawBackground)
{
    const int32_t index = OBGI32(args, 0);
    float x = OBGF(args, 1), y = OBGF(args, 2);
    const bool tiled = OBGI32(args, 3) > 0;
    Action_RelativePoint(self, &x, &y);
    CBackground* background = Background_Exists(index) ? Background_Get(index) : nullptr;
    if (background == nullptr) {
        RuntimeError_Report("Trying to draw a non-existing background.", false);
        return;
    }
    const CRoom* room = Room_Current();
    const float width = room != nullptr ? float(room->width) : 0, height = room != nullptr ? float(room->height) : 0;
    background->DrawTiled(x, y, 1, 1, tiled, tiled, 0, 0, width, height, 0xFFFFFF, 1);
}

ACTION_HANDLER(F_ActionDrawText) { DrawTextAt("draw_text", self, other, 3, args); }
ACTION_HANDLER(F_ActionDrawTextTransformed) { DrawTextAt("draw_text_transformed", self, other, 6, args); }

ACTION_HANDLER(F_ActionDrawRectangle)
{
    const Corners c = ReadCorners(self, args);
    Draw_Rectangle(c.x1, c.y1, c.x2, c.y2, OBGI32(args, 4) > 0);
}

namespace {
// Colour 1 on the left and colour 2 on the right (vertical: top and bottom).
void DrawGradient(const CInstance* self, RValue* args, bool vertical)
{
    const Corners c = ReadCorners(self, args);
    const uint32_t colour1 = uint32_t(OBGI32(args, 4)), colour2 = uint32_t(OBGI32(args, 5));
    if (vertical)
        Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, colour1, colour1, colour2, colour2, false);
    else
        Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, colour1, colour2, colour2, colour1, false);
}
} // namespace

ACTION_HANDLER(F_ActionDrawGradientHor) { DrawGradient(self, args, false); }
ACTION_HANDLER(F_ActionDrawGradientVert) { DrawGradient(self, args, true); }

ACTION_HANDLER(F_ActionDrawEllipse)
{
    const Corners c = ReadCorners(self, args);
    Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, OBGB(args, 4));
}

ACTION_HANDLER(F_ActionDrawEllipseGradient)
{
    const Corners c = ReadCorners(self, args);
    const uint32_t centre = uint32_t(OBGI32(args, 4)), edge = uint32_t(OBGI32(args, 5));
    Draw_EllipseColour(c.x1, c.y1, c.x2, c.y2, centre, edge, false);
}

ACTION_HANDLER(F_ActionDrawLine)
{
    const Corners c = ReadCorners(self, args);
    Draw_Line(c.x1, c.y1, c.x2, c.y2);
}

ACTION_HANDLER(F_ActionDrawArrow)
{
    const Corners c = ReadCorners(self, args);
    Draw_Arrow(c.x1, c.y1, c.x2, c.y2, OBGF(args, 4));
}

ACTION_HANDLER(F_ActionColour) { Draw_SetColour(uint32_t(OBGI32(args, 0))); }

ACTION_HANDLER(F_ActionFont)
{
    const int32_t font = OBGI32(args, 0), align = OBGI32(args, 1);
    Text_SetFont(font);
    Text_SetHAlign(align);
}
