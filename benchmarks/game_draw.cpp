// The game's common drawing scripts (circle, line, sprite) written with the
// helper layer against the same scripts written as compiled code does without
// it: argument values read from the pointers, the camera's variables through
// Variable_GetSlotOnTarget and Variable_GetOnTarget, the value operators,
// RValue_Compare, CallBuiltin with argument arrays, the distance script called
// directly, and the same typed sprite draw. Both draw the same sprites on the
// recording device (headless), which batches them as the real one does.
//
// Each benchmark runs a fixed number of calls inside one noinline function, so
// that callgrind's inclusive count of that function divided by kCalls is the
// instructions of one call:
//   valgrind --tool=callgrind --callgrind-out-file=cg.out build/test/benchmarks/bench_game_draw
//   callgrind_annotate --inclusive=yes cg.out | grep -E "Helper|Direct"
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_ValueOperators.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_Access.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"
#include "game/Game_Runtime.h"
#include "support/GameHarness.h"

VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_line);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_point_dist);

namespace {

// Calls made by each measured loop below. Measure multiplies by the same constant for its item
// count, so the loops and the rate stay in step when it changes.
constexpr int kCalls = 20000;

struct Game {
    // The order matters: the window and device must exist before the warm-up draws below, and the
    // compiled game must be loaded before instances of its objects are created. A failed step
    // aborts, since a benchmark over a half-built game would still print numbers.
    Game()
    {
        g_Options.headless = true;
        if (!GR_Window_Create(800, 600) || !GR_D3D_Init(800, 600, 0) || !Start_Frame())
            std::abort();
        if (!harness.LoadCompiledGame(CompiledGame_FillLink))
            std::abort();
        // View 0 gets the same 800 x 600 as the window and as the camera's width and height set
        // below. OffView compares against view_wview and view_hview at index 0.
        room.views[0]->width = 800;
        room.views[0]->height = 600;
        // The instance lists are fetched before this room becomes current and set again after, so
        // the lists in use before the switch are still in use when the camera and self are
        // created.
        RoomInstances* lists = Instance_RoomLists();
        Room_SetCurrent(&room, 0);
        Instance_SetRoomLists(lists);
        camera = harness.CreateInstance(OBJ_o_camera, 400, 300);
        // The four m values are a rotation by 60 degrees (cosine 0.5, sine 0.866), so they keep
        // lengths. With zoom 1.3 and both scales 0.7 no factor in Project is 1, and only the
        // camera's z is 0.
        const std::pair<GameVariable, double> values[] = {
            {VAR_m00, 0.5}, {VAR_m11, 0.5}, {VAR_m10, 0.8660254037844386}, {VAR_m01, -0.8660254037844386},
            {VAR_zoom, 1.3}, {VAR_yscale, 0.7}, {VAR_zscale, 0.7}, {VAR_z, 0}, {VAR_width, 800}, {VAR_height, 600}};
        for (const auto& [variable, value] : values) GameCode_Set(camera, variable, value);
        self = harness.CreateInstance(OBJ_obj_moveable, 10, 20);
        // The scripts find the camera through this variable: they read it from self, truncate it
        // to an integer and use that as the target of the camera's variable reads.
        GameCode_Set(self, VAR_camera, camera->id);
        // One draw of each first: what the engine sets up once (textures on the device) is not per call.
        GameCode_CallScript(vls_Script_circle, self, self, 400, 300, 0, 6);
        GameCode_CallScript(vls_Script_line, self, self, 400, 300, 0, 420, 300, 0, 4);
        GameCode_CallScript(vls_Script_sprite, self, self, SPR_spr_hammer, 0, 400, 300, 0);
        // Sends out what the warm-up draws left in the batch, so that it isn't flushed as part of
        // the first measured loop.
        GraphicsFlush();
    }
    GameHarness harness;
    CRoom room;
    CInstance* camera = nullptr;
    CInstance* self = nullptr;
};

// Built on the first call and shared by all six benchmarks, so the camera, self and the device's
// state carry over from one to the next.
Game& TheGame()
{
    static Game game;
    return game;
}

template <class Calls>
void Measure(benchmark::State& state, Calls calls)
{
    // Fetched before the timing loop, so building the game on first use isn't timed.
    CInstance* self = TheGame().self;
    for (auto _ : state) {
        calls(self);
        // The flush and the clearing are inside the timed loop but outside the function that makes
        // the calls: wall time includes them, callgrind's inclusive count of that function
        // doesn't. Clearing keeps the device's record from growing with each iteration.
        GraphicsFlush();
        HostGraphics_ClearRecordedCalls(GR_D3D_Device());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// The point of call i: spread over the view, some off it.
double X(int i) { return 100 + (i & 511) * 1.5; }
// X above runs from 100 to 866.5 and repeats every 512 calls. Y moves on by 2 every 8 calls, from
// 80 to 590, so the points repeat after 2048 calls. Call 1000 gives x = 100 + 488 * 1.5 = 832 and
// y = 80 + 125 * 2 = 330.
double Y(int i) { return 80 + ((i >> 3) & 255) * 2.0; }

// --- The scripts written without the helper layer ----------------------------------------------

int32_t Slot(GameVariable variable) { return g_GameVariableRecords[variable].id - VARIABLE_ID_USER; }
// The records of the built-in variables follow the game's own variables in the same table, hence
// the offset by GAME_VARIABLE_COUNT. The result is a full id, where Slot gives an id less
// VARIABLE_ID_USER.
int32_t BuiltinId(GameBuiltinVariable variable) { return g_GameVariableRecords[int(GAME_VARIABLE_COUNT) + int(variable)].id; }

// Reads one of the game's own variables by slot. Built-in ones, such as the camera's x and y, have
// no such slot and go through BuiltinOf with their id.
RValue Own(int32_t target, GameVariable variable)
{
    RValue out;
    RValue_SetUndefined(&out);
    Variable_GetSlotOnTarget(target, Slot(variable), VARIABLE_NO_INDEX, &out);
    return out;
}
RValue BuiltinOf(int32_t target, GameBuiltinVariable variable)
{
    RValue out;
    RValue_SetUndefined(&out);
    Variable_GetOnTarget(target, BuiltinId(variable), VARIABLE_NO_INDEX, &out);
    return out;
}
// The result goes into a fresh value, so neither operand changes and a caller can write x =
// Op(..., x, ...).
RValue Op(RValue* (*op)(RValue*, const RValue*, const RValue*), const RValue& a, const RValue& b)
{
    RValue r;
    op(&r, &a, &b);
    return r;
}
RValue Number(double d)
{
    RValue r;
    RValue_SetReal(&r, d);
    return r;
}
// Built-ins take their arguments as one array of values, unlike scripts, which take an array of
// pointers. Self is also passed as the other instance.
RValue BuiltinAt(CInstance* self, int index, int argc, RValue* args)
{
    RValue r;
    RValue_SetUndefined(&r);
    CallBuiltin(self, self, &r, argc, index, args);
    return r;
}
RValue Builtin(CInstance* self, GameBuiltinFunction function, int argc, RValue* args)
{
    return BuiltinAt(self, g_GameBuiltinRecords[function].index, argc, args);
}
// draw_get_alpha, which the game's code no longer calls (so it has no bound index): found by its name.
RValue DrawGetAlpha(CInstance* self)
{
    // Looked up on the first call only, then shared by DirectCircle and DirectLine. The warm-up in
    // Game doesn't come through here, so the one search by name falls into a measured loop, spread
    // over its calls.
    static const int index = [] {
        int id = -1;
        if (!Function_Find("draw_get_alpha", &id)) std::abort();
        return id;
    }();
    return BuiltinAt(self, index, 0, nullptr);
}
// The forward projection in the game's order and grouping.
void Project(int32_t c, RValue& x, RValue& y, const RValue& z)
{
    // x and y are both input and output: they come in as a world position and leave as a view
    // position. The first step makes them relative to the camera.
    x = Op(RValue_Sub_VV, x, BuiltinOf(c, BVAR_x));
    y = Op(RValue_Sub_VV, y, BuiltinOf(c, BVAR_y));
    // Keeps x from before the rotation, because the next line overwrites x and y's line still
    // needs the old one. For an offset of (10, 0) the results are x = 5 and y = -8.66; with the
    // new x, y would come out as -4.33.
    const RValue xx = x;
    x = Op(RValue_Add_VV, Op(RValue_Mul_VV, xx, Own(c, VAR_m00)), Op(RValue_Mul_VV, y, Own(c, VAR_m10)));
    y = Op(RValue_Add_VV, Op(RValue_Mul_VV, xx, Own(c, VAR_m01)), Op(RValue_Mul_VV, y, Own(c, VAR_m11)));
    x = Op(RValue_Mul_VV, x, Own(c, VAR_zoom));
    // y takes yscale on top of the zoom, which flattens the ground plane: 1.3 * 0.7 = 0.91 for y
    // against 1.3 for x.
    y = Op(RValue_Mul_VV, y, Op(RValue_Mul_VV, Own(c, VAR_zoom), Own(c, VAR_yscale)));
    // Half the camera's width and height puts the camera's own position in the middle of the view.
    x = Op(RValue_Add_VV, x, Op(RValue_Div_VV, Own(c, VAR_width), Number(2)));
    y = Op(RValue_Add_VV, y, Op(RValue_Div_VV, Own(c, VAR_height), Number(2)));
    // Height above the camera's z moves the point to a smaller y. A point at the camera's position
    // (400, 300) with z = 5 lands at x = 400, y = 300 - 5 * 1.3 * 0.7 = 295.45.
    y = Op(RValue_Sub_VV, y,
           Op(RValue_Mul_VV, Op(RValue_Mul_VV, Op(RValue_Sub_VV, z, Own(c, VAR_z)), Own(c, VAR_zoom)), Own(c, VAR_zscale)));
}
bool Less(const RValue& a, double b)
{
    RValue n = Number(b);
    return RValue_Compare(&a, &n, MathEpsilon) < 0;
}
bool Greater(const RValue& a, const RValue& b) { return RValue_Compare(&a, &b, MathEpsilon) > 0; }
// True when the box lies wholly past one edge of the view; a box that only touches an edge still
// counts as in view. The tests against 0 come first, so the view's width and height are read only
// when those don't decide.
bool OffView(CInstance* self, const RValue& left, const RValue& top, const RValue& right, const RValue& bottom)
{
    if (Less(right, 0) || Less(bottom, 0)) return true;
    RValue w, h;
    Variable_Get(self, BuiltinId(BVAR_view_wview), 0, &w);
    if (Greater(left, w)) return true;
    Variable_Get(self, BuiltinId(BVAR_view_hview), 0, &h);
    return Greater(top, h);
}
// a and b are taken by value because pick wants pointers to non-const values; it gets the
// addresses of these copies.
RValue Extreme(void (*pick)(RValue*, int, RValue**), RValue a, RValue b)
{
    RValue* values[2] = {&a, &b};
    RValue r;
    RValue_SetUndefined(&r);
    pick(&r, 2, values);
    return r;
}
// Takes val as it stands, without checking the kind of value, so v must hold a real number.
float Real(const RValue& v) { return float(v.val); }

RValue* DirectCircle(CInstance* self, CInstance*, RValue* result, int argc, RValue** args)
{
    CallstackFrameGuard frame("vls_Script_circle", 0);
    // The old result is released before it is overwritten. Setting 0 here means the early return
    // for an off-view circle also leaves a defined result.
    RValue_Free(result);
    RValue_SetReal(result, 0);
    // Copies, since Project changes x and y in place and the caller's arguments must stay as they
    // are.
    RValue x = *args[0], y = *args[1];
    const RValue z = *args[2], r = *args[3];
    // Arguments past the fourth are optional. The benchmark passes four, so both scales are 1 and
    // the angle is 0.
    const RValue xs = argc > 4 ? *args[4] : Number(1), ys = argc > 5 ? *args[5] : Number(1);
    const RValue angle = argc > 6 ? *args[6] : Number(0), shadow = argc > 7 ? *args[7] : Number(0);
    (void)shadow; // the benchmark asks for no shadow
    RValue camera;
    Variable_Get(self, g_GameVariableRecords[VAR_camera].id, VARIABLE_NO_INDEX, &camera);
    const int32_t c = Real_ToInt32Trunc(camera.val);
    Project(c, x, y, z);
    const RValue zoom = Own(c, VAR_zoom);
    // The larger of the two scaled radii bounds the shape in both directions. For r = 6 and scales
    // of 1 it is 6 * 1.3 = 7.8.
    const RValue radius = Op(RValue_Mul_VV, Extreme(Math_MaxValue, Op(RValue_Mul_VV, r, xs), Op(RValue_Mul_VV, r, ys)), zoom);
    if (OffView(self, Op(RValue_Sub_VV, x, radius), Op(RValue_Sub_VV, y, radius), Op(RValue_Add_VV, x, radius),
                Op(RValue_Add_VV, y, radius)))
        return result;
    static const int kSprites[] = {SPR_spr_circle_8, SPR_spr_circle_16, SPR_spr_circle_32, SPR_spr_circle_64, SPR_spr_circle_128};
    static const double kBases[] = {8, 16, 32, 64, 128};
    int sprite = SPR_spr_circle_256;
    double base = 256;
    // Picks the first size that isn't smaller than the radius on screen: 7.8 takes the 8 sprite, 9
    // would take the 16 one. A radius above 128 leaves the 256 sprite set above.
    for (int k = 0; k < 5; ++k) {
        RValue limit = Number(kBases[k]);
        if (!Greater(radius, limit)) {
            sprite = kSprites[k];
            base = kBases[k];
            break;
        }
    }
    // Divides the radius without zoom, as the draw call below multiplies by zoom itself: 6 / 8 =
    // 0.75, drawn at 0.75 * 1.3 = 0.975.
    const RValue scale = Op(RValue_Div_VV, r, Number(base));
    const RValue colour = Builtin(self, BFN_draw_get_colour, 0, nullptr);
    const RValue alpha = DrawGetAlpha(self);
    Direct_draw_sprite_ext(self, sprite, 0, Real(x), Real(y), Real(Op(RValue_Mul_VV, Op(RValue_Mul_VV, xs, scale), zoom)),
                           Real(Op(RValue_Mul_VV, Op(RValue_Mul_VV, ys, scale), zoom)), Real(angle),
                           Real_ToInt32Trunc(colour.val), Real(alpha));
    return result;
}

RValue* DirectLine(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    CallstackFrameGuard frame("vls_Script_line", 0);
    RValue_Free(result);
    RValue_SetReal(result, 0);
    // w is half the width argument. A width of 4 gives w = 2, a thickness of 2 * 1.3 = 2.6 and a
    // margin of 1.3.
    const RValue w = Op(RValue_Div_VV, *args[6], Number(2));
    const RValue shadow = argc > 7 ? *args[7] : Number(0);
    (void)shadow; // the benchmark asks for no shadow
    RValue x1 = *args[0], y1 = *args[1], x2 = *args[3], y2 = *args[4];
    RValue camera;
    Variable_Get(self, g_GameVariableRecords[VAR_camera].id, VARIABLE_NO_INDEX, &camera);
    const int32_t c = Real_ToInt32Trunc(camera.val);
    Project(c, x1, y1, *args[2]);
    Project(c, x2, y2, *args[5]);
    const RValue thickness = Op(RValue_Mul_VV, w, Own(c, VAR_zoom));
    const RValue margin = Op(RValue_Div_VV, thickness, Number(2));
    // The ends can come in any order after the projection, so the box is built from the smaller
    // and larger coordinate of each axis, then widened by the margin.
    if (OffView(self, Op(RValue_Sub_VV, Extreme(Math_MinValue, x1, x2), margin),
                Op(RValue_Sub_VV, Extreme(Math_MinValue, y1, y2), margin),
                Op(RValue_Add_VV, Extreme(Math_MaxValue, x1, x2), margin),
                Op(RValue_Add_VV, Extreme(Math_MaxValue, y1, y2), margin)))
        return result;
    const float dir = Math_PointDirection(Real(x1), Real(y1), Real(x2), Real(y2));
    // The script takes pointers, so the projected ends are copied into an array that lives through
    // the call. The length is thus measured on screen, not in the world.
    RValue distanceArgs[4] = {x1, y1, x2, y2};
    RValue* pointers[4] = {&distanceArgs[0], &distanceArgs[1], &distanceArgs[2], &distanceArgs[3]};
    RValue len;
    RValue_SetUndefined(&len);
    vls_Script_point_dist(self, other, &len, 4, pointers);
    RValue direction = Number(dir);
    // Leaves the direction on self as a side effect. It happens after the view test, so a line out
    // of view keeps the value of an earlier one.
    Variable_Set(self, g_GameVariableRecords[VAR_res_line_screen_dir].id, VARIABLE_NO_INDEX, &direction);
    const RValue alpha = DrawGetAlpha(self);
    const RValue colour = Builtin(self, BFN_draw_get_colour, 0, nullptr);
    // One sprite placed at the midpoint and turned by dir makes the line. Both scales are halves:
    // len / 2 along the line, and across it a thickness that already comes from half the width.
    Direct_draw_sprite_ext(self, SPR_spr_pixel, 0, Real(Op(RValue_Div_VV, Op(RValue_Add_VV, x1, x2), Number(2))),
                           Real(Op(RValue_Div_VV, Op(RValue_Add_VV, y1, y2), Number(2))),
                           Real(Op(RValue_Div_VV, len, Number(2))), Real(thickness), dir, Real_ToInt32Trunc(colour.val),
                           Real(alpha));
    return result;
}

RValue* DirectSprite(CInstance* self, CInstance*, RValue* result, int argc, RValue** args)
{
    CallstackFrameGuard frame("vls_Script_sprite", 0);
    RValue_Free(result);
    RValue_SetReal(result, 0);
    const RValue sprite = *args[0], subimage = *args[1];
    RValue x = *args[2], y = *args[3];
    const RValue z = *args[4];
    const RValue xscale = argc > 5 ? *args[5] : Number(1), yscale = argc > 6 ? *args[6] : Number(1);
    const RValue angle = argc > 7 ? *args[7] : Number(0), colour = argc > 8 ? *args[8] : Number(16777215);
    RValue camera;
    Variable_Get(self, g_GameVariableRecords[VAR_camera].id, VARIABLE_NO_INDEX, &camera);
    const int32_t c = Real_ToInt32Trunc(camera.val);
    Project(c, x, y, z);
    const RValue sxs = Op(RValue_Mul_VV, xscale, Own(c, VAR_zoom));
    const RValue sys = Op(RValue_Mul_VV, yscale, Own(c, VAR_zoom));
    // A copy that isn't const, because Builtin takes a plain pointer; the height and width calls
    // share it.
    RValue spriteArg = sprite;
    // The absolute values keep r positive for mirrored sprites with a negative scale. r is the
    // larger scale times the sprite's larger side, a full side rather than half of it.
    const RValue r = Op(RValue_Mul_VV, Extreme(Math_MaxValue, Number(Math_Abs(sxs.val)), Number(Math_Abs(sys.val))),
                        Extreme(Math_MaxValue, Builtin(self, BFN_sprite_get_height, 1, &spriteArg),
                                Builtin(self, BFN_sprite_get_width, 1, &spriteArg)));
    if (OffView(self, Op(RValue_Sub_VV, x, r), Op(RValue_Sub_VV, y, r), Op(RValue_Add_VV, x, r), Op(RValue_Add_VV, y, r)))
        return result;
    // Alpha is fixed at 1 here, while the circle and the line ask for the current draw alpha.
    Direct_draw_sprite_ext(self, Real_ToInt32Trunc(sprite.val), Real_ToInt32Trunc(subimage.val), Real(x), Real(y),
                           Real(sxs), Real(sys), Real(angle), Real_ToInt32Trunc(colour.val), 1.0f);
    return result;
}

// Calls a script the way compiled code does: argument values in an array of pointers.
template <int N>
void CallDirect(CompiledFunction script, CInstance* self, const double (&values)[N])
{
    // The values and the pointers to them live in this frame, so they outlast the script call. N
    // comes from the length of the braced list and becomes argc, which decides the optional
    // arguments.
    RValue args[N];
    RValue* pointers[N];
    for (int k = 0; k < N; ++k) {
        RValue_SetReal(&args[k], values[k]);
        pointers[k] = &args[k];
    }
    RValue result;
    // The scripts free the result before they set it, so it must hold a valid value on entry.
    RValue_SetUndefined(&result);
    script(self, self, &result, N, pointers);
}

// --- The measured loops -----------------------------------------------------------------------

__attribute__((noinline)) void HelperCircles(CInstance* self)
{
    for (int i = 0; i < kCalls; ++i) GameCode_CallScript(vls_Script_circle, self, self, X(i), Y(i), 5.0, 6.0);
}
__attribute__((noinline)) void DirectCircles(CInstance* self)
{
    // Must pass the same values as HelperCircles, as the two counts are compared; the same holds
    // for the line and sprite pairs.
    for (int i = 0; i < kCalls; ++i) CallDirect(DirectCircle, self, {X(i), Y(i), 5.0, 6.0});
}
__attribute__((noinline)) void HelperLines(CInstance* self)
{
    // Each line spans (30, 10) on the ground and rises by 15. On screen that is x = (15 + 8.66) *
    // 1.3 = 30.76 and y = (-25.98 + 5) * 0.91 - 15 * 0.91 = -32.74, a length of about 44.9.
    for (int i = 0; i < kCalls; ++i)
        GameCode_CallScript(vls_Script_line, self, self, X(i), Y(i), 0.0, X(i) + 30, Y(i) + 10, 15.0, 4.0);
}
__attribute__((noinline)) void DirectLines(CInstance* self)
{
    for (int i = 0; i < kCalls; ++i) CallDirect(DirectLine, self, {X(i), Y(i), 0.0, X(i) + 30, Y(i) + 10, 15.0, 4.0});
}
__attribute__((noinline)) void HelperSprites(CInstance* self)
{
    for (int i = 0; i < kCalls; ++i)
        GameCode_CallScript(vls_Script_sprite, self, self, double(SPR_spr_hammer), 0.0, X(i), Y(i), 5.0);
}
__attribute__((noinline)) void DirectSprites(CInstance* self)
{
    for (int i = 0; i < kCalls; ++i) CallDirect(DirectSprite, self, {double(SPR_spr_hammer), 0.0, X(i), Y(i), 5.0});
}

void BM_Circle_Helper(benchmark::State& state) { Measure(state, HelperCircles); }
void BM_Circle_Direct(benchmark::State& state) { Measure(state, DirectCircles); }
void BM_Line_Helper(benchmark::State& state) { Measure(state, HelperLines); }
void BM_Line_Direct(benchmark::State& state) { Measure(state, DirectLines); }
void BM_Sprite_Helper(benchmark::State& state) { Measure(state, HelperSprites); }
void BM_Sprite_Direct(benchmark::State& state) { Measure(state, DirectSprites); }

// One iteration, so that each loop function runs once and its inclusive count divided by kCalls is
// one call. Left to choose, the library could repeat the loop and the division would no longer
// hold.
BENCHMARK(BM_Circle_Helper)->Iterations(1);
BENCHMARK(BM_Circle_Direct)->Iterations(1);
BENCHMARK(BM_Line_Helper)->Iterations(1);
BENCHMARK(BM_Line_Direct)->Iterations(1);
BENCHMARK(BM_Sprite_Helper)->Iterations(1);
BENCHMARK(BM_Sprite_Direct)->Iterations(1);

} // namespace
