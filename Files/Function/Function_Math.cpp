/*
 * Implements the numeric built-ins (random draws, rounding, trigonometry, selection, conversions
 * and plane geometry) and registers them together with the array and string names. The Math_
 * functions are direct-call forms taking plain values or an array of value pointers; the F_
 * handlers unpack script arguments, and many of them delegate to the same functions or helpers, so
 * both routes agree. Much of the trigonometry and geometry deliberately narrows to single
 * precision at each step, so merging or reordering steps changes results. The random functions
 * share one generator, which makes the number and order of draws part of their behaviour.
 * InitMathFunctions ties every handler to its script name and argument count.
 */
#include "Files/Function/Function_Math.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_MathHandlers.h"

// Null until someone installs a hook. F_MathSetEpsilon tests it before calling it with code 1 and
// the address of MathEpsilon.
void (*ChangeNotifyHook)(int code, void* value) = nullptr;

namespace {

// Trigonometric results below this magnitude are exactly 0.
constexpr float kNearZero = 0.00001f;
// lengthdir components whose fraction is below this snap to their whole part.
constexpr float kSnap = 0.0001f;

// Marks each place where a double result is deliberately rounded to single precision. Removing one
// changes the low digits of what follows.
float Single(double x) { return static_cast<float>(x); }

// Snapping works only toward zero, since modf splits off the fraction with the sign of v. So
// 5.00005 becomes 5 and -3.00005 becomes -3, while 4.99999 has the fraction 0.99999 and stays as
// it is.
float SnapWhole(float v)
{
    double whole;
    double fraction = std::modf(static_cast<double>(v), &whole);
    return std::fabs(Single(fraction)) < kSnap ? Single(whole) : v;
}

// The result of a single-precision trigonometric function: exactly 0 near 0.
double TrigResult(float r) { return std::fabs(r) < kNearZero ? 0.0 : static_cast<double>(r); }

float DegreesToRadiansSingle(float degrees) { return Single(degrees * MATH_PI_SINGLE / 180.0); }

// Copies the argument whose real value is smallest (or largest); ties keep the
// earlier argument and a NaN never replaces.
template <bool Largest, typename At>
void SelectExtreme(RValue* result, int count, At at)
{
    // The at callable hides how the arguments are stored: direct calls hold an array of pointers,
    // handlers a contiguous array. The old result is released before anything is copied into it,
    // and an empty list yields 0.
    RValue_Release(result);
    if (count <= 0) {
        RValue_SetReal(result, 0.0);
        return;
    }
    RValue_Copy(result, at(0));
    // Only the comparison uses the real value; the argument itself is what gets copied. If the
    // first argument is NaN, every later comparison is false and that first argument remains the
    // result.
    double best = OBGR(at(0), 0);
    for (int i = 1; i < count; ++i) {
        double r = OBGR(at(i), 0);
        // Strict comparisons are what keep the earlier argument on a tie.
        if (Largest ? r > best : r < best) {
            RValue_Free(result);
            RValue_Copy(result, at(i));
            best = r;
        }
    }
}

// The index choose picks: the next output modulo count, through a single and floored.
int ChooseIndex(int count)
{
    // Going through a single can round a large output up to count itself: with count 16777220, the
    // output 16777219 becomes 16777220. The clamp on the next line brings that back to the last
    // index.
    int i = static_cast<int>(std::floor(static_cast<float>(Random_Int(count))));
    return i >= count ? count - 1 : i;
}

int64_t IRandomOf(int64_t n)
{
    // Moves the bound one step away from zero, because Math_RandomInt64 excludes its bound while
    // irandom includes it. So 5 becomes 6 and yields 0 to 5, -5 becomes -6 and yields -5 to 0, and
    // 0 becomes 1 and yields only 0.
    int64_t s = n < 0 ? -1 : 1;
    // Summed unsigned: at the ends of the 64-bit range the bound wraps as the
    // processor's would, as irandom_range's span does.
    return Math_RandomInt64(static_cast<int64_t>(static_cast<uint64_t>(n) + static_cast<uint64_t>(s)));
}

} // namespace

// --- Direct-call forms -----------------------------------------------------------

int64_t Math_RandomInt64(int64_t n)
{
    // Two outputs are consumed on every call, low word first, even when n turns out to be 0.
    // Returning early before the draws, or swapping them, would shift every later random value for
    // a given seed.
    uint64_t low = Random_Next();
    uint64_t high = Random_Next();
    // Masking the high word to 31 bits keeps the sign bit clear, so the remainder below is never
    // negative and s alone decides the sign of the result.
    int64_t v = static_cast<int64_t>(((high & 0x7FFFFFFFu) << 32) | low);
    int64_t s = n < 0 ? -1 : 1;
    // |INT64_MIN| does not fit: its magnitude is taken as the largest 64-bit value.
    int64_t m = n == INT64_MIN ? INT64_MAX : n * s;
    // Guards the remainder against division by zero, after the draws have been made.
    if (m == 0)
        return 0;
    // The magnitude stays below that of n: 10 yields 0 to 9, and -10 yields -9 to 0.
    return (v % m) * s;
}

// The unit draw is scaled afterwards, so a negative x simply gives results on the negative side.
double Math_Random(double x) { return Random_Real(1.0) * x; }

double Math_RandomRange(double a, double b)
{
    // The bounds may come in either order: 10 and 4 become lo = 4 and hi = 10, and a unit draw of
    // 0.5 gives 0.5 * 6 + 4 = 7.
    double lo = a < b ? a : b;
    double hi = a < b ? b : a;
    return Random_Real(1.0) * (hi - lo) + lo;
}

// Widening to 64 bits before the bound is moved means that even the largest 32-bit n cannot
// overflow.
int64_t Math_IRandom(int32_t n) { return IRandomOf(n); }

void Math_Choose(RValue* result, int count, RValue** args)
{
    // Mirrors F_Choose, but args holds pointers here, so the chosen entry is passed on without
    // taking its address.
    RValue_Release(result);
    if (count <= 0) {
        RValue_SetReal(result, 0.0);
        return;
    }
    RValue_Copy(result, args[ChooseIndex(count)]);
}

void Math_MinValue(RValue* result, int count, RValue** args)
{
    SelectExtreme<false>(result, count, [args](int i) { return args[i]; });
}

void Math_MaxValue(RValue* result, int count, RValue** args)
{
    SelectExtreme<true>(result, count, [args](int i) { return args[i]; });
}

double Math_Abs(double x) { return std::fabs(x); }

double Math_Sign(double x)
{
    // NaN fails both tests and falls through to -1.
    if (x > 0)
        return 1.0;
    if (x == 0)
        return 0.0;
    return -1.0;
}

double Math_Cos(double x)
{
    double r = std::cos(x);
    // The literal is the exact double value of the single-precision kNearZero, so the cutoff
    // matches TrigResult although this form computes in double throughout. The cosine of pi / 2,
    // about 6e-17, therefore comes out as exactly 0.
    return std::fabs(r) < 9.999999747378752e-06 ? 0.0 : r;
}

float Math_PointDistance(float x1, float y1, float x2, float y2)
{
    // Differences, sum of squares and root are each narrowed to single, while the arithmetic
    // between them runs in double. Using a library hypotenuse function instead could change the
    // last digit.
    float dx = Single(static_cast<double>(x2) - x1);
    float dy = Single(static_cast<double>(y2) - y1);
    float sum = Single(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    return Single(std::sqrt(static_cast<double>(sum)));
}

float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2)
{
    float dx = Single(static_cast<double>(x2) - x1);
    float dy = Single(static_cast<double>(y2) - y1);
    float dz = Single(static_cast<double>(z2) - z1);
    float sum = Single(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz);
    return Single(std::sqrt(static_cast<double>(sum)));
}

float Math_PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = Single(static_cast<double>(x2) - x1);
    float dy = Single(static_cast<double>(y2) - y1);
    // Vertical directions are answered exactly, without the rounding of the arctangent, and two
    // coincident points give 0. Since y grows downward, a positive dy means down, which is 270.
    if (dx == 0) {
        if (dy > 0)
            return 270.0f;
        return dy < 0 ? 90.0f : 0.0f;
    }
    // Yields degrees from -180 to 180, turning clockwise on screen because y grows downward.
    float a = Single(Single(std::atan2(static_cast<double>(dy), static_cast<double>(dx))) * 180.0 / MATH_PI_SINGLE);
    // Flips the turn to counter-clockwise and moves it into the 0 to 360 range. From (0,0) to
    // (1,1), a is 45 and the result 315; to (1,-1), a is -45 and the result 45.
    return a <= 0 ? -a : Single(360.0 - a);
}

float Math_LengthdirX(float length, float direction)
{
    // The angle and the cosine are both narrowed before scaling. At 90 degrees the cosine is a
    // tiny nonzero number; times a length of 10 it still lies far below kSnap, so SnapWhole turns
    // it into zero.
    float c = Single(std::cos(static_cast<double>(DegreesToRadiansSingle(direction))));
    return SnapWhole(Single(static_cast<double>(c) * length));
}

float Math_LengthdirY(float length, float direction)
{
    float s = Single(std::sin(static_cast<double>(DegreesToRadiansSingle(direction))));
    // Negated because y grows downward: length 10 at direction 90 gives -10, which is up. This
    // matches the angles of Math_PointDirection.
    return SnapWhole(Single(-(static_cast<double>(s) * length)));
}

// Uses the same MATH_PI_SINGLE as F_RadToDeg, so the two conversions undo each other up to
// rounding. Changing the constant in only one of them would break that.
double Math_DegToRad(double x) { return x * MATH_PI_SINGLE / 180.0; }

// Rounds toward negative infinity, so -1.5 gives -2.
float Math_FloorF(float x) { return std::floor(x); }
float Math_FloorF2(float x) { return std::floor(x); }

// --- Handlers -------------------------------------------------------------------

namespace {

// Gives each handler the BuiltinHandler signature. The attribute is there because only the
// handlers with a variable argument list read argc.
#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

// Compares the kind word exactly and converts nothing, so is_real is true for KIND_NUMBER alone
// and an integer value of another kind fails it.
template <uint32_t KindWord>
HANDLER(F_IsKind)
{
    RValue_SetReal(&result, args[0].kind == KindWord ? 1.0 : 0.0);
}

HANDLER(F_TypeOf) { RValue_SetString(&result, RValue_KindName(&args[0])); }

// Random draws.
HANDLER(F_Random) { RValue_SetReal(&result, Math_Random(OBGR(args, 0))); }
HANDLER(F_RandomRange) { RValue_SetReal(&result, Math_RandomRange(OBGR(args, 0), OBGR(args, 1))); }
// The draw is made in 64-bit integers, but the result is stored as a real, so magnitudes above
// 2^53 lose their low digits.
HANDLER(F_IRandom) { RValue_SetReal(&result, static_cast<double>(IRandomOf(OBGI64(args, 0)))); }
HANDLER(F_IRandomRange)
{
    // Both ends are included and may come in either order: 7 and 3 give lo = 3, hi = 7 and a span
    // of 5, so a draw of 0 to 4 lands on 3 to 7.
    int64_t a = OBGI64(args, 0), b = OBGI64(args, 1);
    int64_t lo = a < b ? a : b;
    int64_t hi = a < b ? b : a;
    // Computed unsigned: the span of two far-apart 64-bit numbers wraps as the processor's would.
    int64_t span = static_cast<int64_t>(static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1u);
    RValue_SetReal(&result, static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(lo) +
                                                                    static_cast<uint64_t>(Math_RandomInt64(span)))));
}
HANDLER(F_RandomUseOldVersion)
{
    Random_UseOldVersion(OBGI32(args, 0) > 0);
    RValue_SetReal(&result, 0.0);
}
HANDLER(F_RandomSetSeed)
{
    // The seed is read as unsigned and keeps its bits in the signed parameter; F_RandomGetSeed
    // casts back, so a seed of 4294967295 reads back as that and not as -1.
    Random_SetSeed(static_cast<int32_t>(OBGU32(args, 0)));
    RValue_SetReal(&result, 0.0);
}
HANDLER(F_RandomGetSeed) { RValue_SetReal(&result, static_cast<uint32_t>(Random_GetSeed())); }
HANDLER(F_Randomize)
{
    // Folds the 64-bit time into 32 bits so that the fast-changing low bits also reach the upper
    // half of the seed. For t = 0x12345, lo is 0x12345 and hi is 0, and 0x12345 ^ 0x1 ^ 0x23450000
    // gives 0x23442344.
    uint64_t t = Timing_GetMicroseconds() + Timing_GetStartReading();
    uint32_t lo = static_cast<uint32_t>(t), hi = static_cast<uint32_t>(t >> 32);
    uint32_t seed = (hi + lo) ^ static_cast<uint32_t>((t >> 16) & 0xFFFFu) ^ (lo << 16);
    Random_SetSeed(static_cast<int32_t>(seed));
    // The chosen seed is returned, so a script can store it and replay the same sequence with
    // random_set_seed.
    RValue_SetReal(&result, seed);
}

// Rounding, roots, logarithms (double precision).
HANDLER(F_Abs) { RValue_SetReal(&result, Math_Abs(OBGR(args, 0))); }
// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
HANDLER(F_Round)
{
    // Round to nearest even through a signed 32-bit integer, as the processor's conversion does.
    RValue_SetReal(&result, Real_ToInt32Trunc(std::nearbyint(OBGR(args, 0))));
}
HANDLER(F_Floor) { RValue_SetReal(&result, std::floor(OBGR(args, 0))); }
HANDLER(F_Ceil) { RValue_SetReal(&result, std::ceil(OBGR(args, 0))); }
HANDLER(F_Sign) { RValue_SetReal(&result, Math_Sign(OBGR(args, 0))); }
HANDLER(F_Frac)
{
    double x = OBGR(args, 0);
    // Truncating toward zero keeps the sign, so -2.75 gives -0.75 where a floor would give 0.25.
    RValue_SetReal(&result, x - std::trunc(x));
}
HANDLER(F_Sqrt)
{
    double x = OBGR(args, 0);
    // A negative argument is reported and answered with 0. NaN is not below 0, so it passes
    // through and comes out as NaN.
    if (x < 0) {
        RuntimeError_Report("Cannot apply sqrt to negative number.", false);
        RValue_SetReal(&result, 0.0);
        return;
    }
    RValue_SetReal(&result, std::sqrt(x));
}
HANDLER(F_Sqr)
{
    double x = OBGR(args, 0);
    RValue_SetReal(&result, x * x);
}
HANDLER(F_Exp) { RValue_SetReal(&result, std::exp(OBGR(args, 0))); }
HANDLER(F_Ln) { RValue_SetReal(&result, std::log(OBGR(args, 0))); }
// A quotient of natural logarithms, which may differ in the last digit from a direct base-2
// logarithm.
HANDLER(F_Log2) { RValue_SetReal(&result, std::log(OBGR(args, 0)) / std::log(2.0)); }
HANDLER(F_Log10) { RValue_SetReal(&result, std::log10(OBGR(args, 0))); }
// The base is the first argument: logn(2, 8) is ln 8 / ln 2, about 3.
HANDLER(F_Logn) { RValue_SetReal(&result, std::log(OBGR(args, 1)) / std::log(OBGR(args, 0))); }
HANDLER(F_Power) { RValue_SetReal(&result, std::pow(OBGR(args, 0), OBGR(args, 1))); }
HANDLER(F_DegToRad) { RValue_SetReal(&result, Math_DegToRad(OBGR(args, 0))); }
HANDLER(F_RadToDeg) { RValue_SetReal(&result, OBGR(args, 0) * 180.0 / MATH_PI_SINGLE); }

// Trigonometry (single precision).
enum class Angle { Radians, Degrees };

// One body serves six built-ins; function and unit are fixed at compile time. The argument and the
// result are narrowed to single while the function itself runs in double. dsin(180) computes a
// tiny value near 1e-7, which TrigResult turns into exactly 0.
template <double (*Function)(double), Angle In>
HANDLER(F_Trig)
{
    float x = OBGF(args, 0);
    if (In == Angle::Degrees)
        x = DegreesToRadiansSingle(x);
    RValue_SetReal(&result, TrigResult(Single(Function(x))));
}

// The range check of the inverse sine and cosine: its message, or null for none.
template <double (*Function)(double), Angle Out, const char* const* RangeMessage>
HANDLER(F_InverseTrig)
{
    float x = OBGF(args, 0);
    // Tested on the single-precision value, so an argument such as 1.00000001 has already been
    // rounded to 1 and is accepted. A null message switches the test off for the arctangent, which
    // is defined everywhere.
    if (*RangeMessage && (x < -1.0f || x > 1.0f)) {
        RuntimeError_Report(*RangeMessage, false);
        RValue_SetReal(&result, 0.0);
        return;
    }
    float r = Single(Function(x));
    if (Out == Angle::Degrees)
        r = Single(r * 180.0 / MATH_PI_SINGLE);
    RValue_SetReal(&result, TrigResult(r));
}

template <Angle Out>
HANDLER(F_ArcTan2)
{
    // y comes first, as in atan2, and is not flipped, unlike in Math_PointDirection: darctan2(1,
    // -1) gives 135.
    float y = OBGF(args, 0), x = OBGF(args, 1);
    float r = Single(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    if (Out == Angle::Degrees)
        r = Single(r * 180.0 / MATH_PI_SINGLE);
    RValue_SetReal(&result, TrigResult(r));
}

// Wrappers with one signature each, so that the templates above receive plain function pointers
// instead of the overloaded library functions.
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
// The messages are named objects because a string literal cannot be a template argument;
// F_InverseTrig takes the address of the pointer instead. This also lets the "no check" case be a
// pointer that holds null.
constexpr const char* kArcsinError = "Error in function arcsin().";
constexpr const char* kArccosError = "Error in function arccos().";
constexpr const char* kNoRangeCheck = nullptr;

// Selection.
template <bool Largest>
HANDLER(F_Extreme)
{
    SelectExtreme<Largest>(&result, argc, [args](int i) { return &args[i]; });
}
HANDLER(F_Mean)
{
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    double sum = 0;
    for (int i = 0; i < argc; ++i)
        sum += OBGR(args, i);
    RValue_SetReal(&result, sum / argc);
}
HANDLER(F_Median)
{
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    // Works on a copy, since the partial sort below reorders its input and the script's arguments
    // must keep their order.
    std::vector<double> values(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        values[static_cast<size_t>(i)] = OBGR(args, i);
    // Only the element at argc / 2 has to be in its sorted place. With an even count that is the
    // upper of the two middle values, not their mean: 1, 2, 3, 4 gives index 2, which is 3.
    std::nth_element(values.begin(), values.begin() + argc / 2, values.end());
    RValue_SetReal(&result, values[static_cast<size_t>(argc / 2)]);
}
HANDLER(F_Choose)
{
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    RValue_Release(&result);
    RValue_Copy(&result, &args[ChooseIndex(argc)]);
}
HANDLER(F_Clamp)
{
    double value = OBGR(args, 0), lo = OBGR(args, 1), hi = OBGR(args, 2);
    // The lower bound is applied first and the upper one last, so hi wins when the bounds are
    // reversed: clamp(5, 10, 0) raises 5 to 10 and then returns 0.
    double v = value < lo ? lo : value;
    RValue_SetReal(&result, v > hi ? hi : v);
}
HANDLER(F_Lerp)
{
    double a = OBGR(args, 0), b = OBGR(args, 1), t = OBGR(args, 2);
    // t is not limited to 0 to 1, so lerp(0, 10, 1.5) extrapolates to 15.
    RValue_SetReal(&result, a + t * (b - a));
}

// Conversions and epsilon.
HANDLER(F_Real)
{
    if (args[0].kind == KIND_NUMBER)
        RValue_SetReal(&result, args[0].val);
    else
        RValue_SetReal(&result, RValue_ToReal(&args[0]));
}
HANDLER(F_Bool)
{
    bool b = RValue_ToBool(&args[0]);
    // The fields are written directly because RValue_SetReal would mark the result as a number,
    // and is_bool would then fail on it.
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = KIND_BOOL;
}
HANDLER(F_Int64)
{
    int64_t v = RValue_ToInt64(&args[0]);
    result.v64 = v;
    result.flags = 0;
    result.kind = KIND_INT64;
}
HANDLER(F_Ptr)
{
    intptr_t p = RValue_ToPointer(&args[0]);
    result.v64 = 0;
    result.ptr = reinterpret_cast<void*>(p);
    result.flags = 0;
    result.kind = KIND_PTR;
}
HANDLER(F_MathSetEpsilon)
{
    double e = OBGR(args, 0);
    // Written as a negation so that NaN is rejected too. Values outside the range are ignored and
    // leave the epsilon unchanged; 0 is accepted but stored as 1e-11, so the epsilon set here is
    // never zero.
    if (!(e >= 0 && e < 1))
        return;
    MathEpsilon = e == 0 ? 1e-11 : e;
    // Called after the store, so the hook finds the new value through the pointer.
    if (ChangeNotifyHook)
        ChangeNotifyHook(1, &MathEpsilon);
}
HANDLER(F_MathGetEpsilon) { RValue_SetReal(&result, MathEpsilon); }

// Geometry.
HANDLER(F_PointDistance)
{
    RValue_SetReal(&result, Math_PointDistance(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3)));
}
HANDLER(F_PointDistance3D)
{
    RValue_SetReal(&result, Math_PointDistance3D(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3),
                                                 OBGF(args, 4), OBGF(args, 5)));
}
HANDLER(F_PointDirection)
{
    RValue_SetReal(&result, Math_PointDirection(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3)));
}
HANDLER(F_LengthdirX) { RValue_SetReal(&result, Math_LengthdirX(OBGF(args, 0), OBGF(args, 1))); }
HANDLER(F_LengthdirY) { RValue_SetReal(&result, Math_LengthdirY(OBGF(args, 0), OBGF(args, 1))); }
HANDLER(F_AngleDifference)
{
    float d = Single(static_cast<double>(OBGF(args, 0)) - OBGF(args, 1));
    // The remainder keeps the sign of d, so it lies between -360 and 360. Adding 540 makes it
    // positive, and the second remainder and the final -180 bring it into -180 up to, but not
    // including, 180. For 10 and 350: -340, then 200, then 20. Exactly opposite angles give -180.
    d = Single(std::fmod(static_cast<double>(d), 360.0));
    d = Single(d + 540.0);
    d = Single(std::fmod(static_cast<double>(d), 360.0));
    RValue_SetReal(&result, static_cast<double>(d) - 180.0);
}
HANDLER(F_DotProduct)
{
    RValue_SetReal(&result, OBGR(args, 0) * OBGR(args, 2) + OBGR(args, 1) * OBGR(args, 3));
}
HANDLER(F_DotProduct3D)
{
    RValue_SetReal(&result,
                   OBGR(args, 0) * OBGR(args, 3) + OBGR(args, 1) * OBGR(args, 4) + OBGR(args, 2) * OBGR(args, 5));
}

// (a . b) / (|a| |b|) over single-precision components of two n-vectors.
template <int N>
HANDLER(F_DotProductNormalised)
{
    // The first N arguments form one vector and the next N the other. Components are read as
    // singles but multiplied and summed in double.
    double a[N], b[N];
    for (int i = 0; i < N; ++i) {
        a[i] = OBGF(args, i);
        b[i] = OBGF(args, N + i);
    }
    double dot = 0, sa = 0, sb = 0;
    for (int i = 0; i < N; ++i) {
        dot += a[i] * b[i];
        sa += a[i] * a[i];
        sb += b[i] * b[i];
    }
    // Each length is narrowed to single before the division. For (3,4) and (4,3) the dot product
    // is 24 and both lengths are 5, so the result is 24 / 25 = 0.96.
    double la = Single(std::sqrt(sa)), lb = Single(std::sqrt(sb));
    RValue_SetReal(&result, dot / (la * lb));
}

#undef HANDLER

} // namespace

void InitMathFunctions()
{
    struct Entry {
        const char* name;
        BuiltinHandler handler;
        int argumentCount;
    };
    // A count of -1 marks a variable argument list, as for min and mean, whose handlers go by
    // argc. Handlers with a fixed count index args without looking at argc, so the count here must
    // cover what they read. Alternative spellings share one handler.
    static const Entry kEntries[] = {
        {"is_bool", F_IsKind<KIND_BOOL>, 1},
        {"is_real", F_IsKind<KIND_NUMBER>, 1},
        {"is_string", F_IsKind<KIND_STRING>, 1},
        {"is_array", F_IsKind<KIND_ARRAY>, 1},
        {"is_undefined", F_IsKind<KIND_UNDEFINED>, 1},
        {"is_int32", F_IsKind<KIND_INT32>, 1},
        {"is_int64", F_IsKind<KIND_INT64>, 1},
        {"is_ptr", F_IsKind<KIND_PTR>, 1},
        {"is_vec3", F_IsKind<KIND_VEC3>, 1},
        {"is_vec4", F_IsKind<KIND_VEC4>, 1},
        {"is_matrix", F_IsKind<KIND_VEC44>, 1},
        {"typeof", F_TypeOf, 1},
        {"array_length_1d", F_ArrayLength1D, 1},
        {"array_length_2d", F_ArrayLength2D, 2},
        {"array_height_2d", F_ArrayHeight2D, 1},
        {"array_get", F_ArrayGet, 2},
        {"array_set", F_ArraySet, 3},
        {"array_set_pre", F_ArraySetPre, 3},
        {"array_set_post", F_ArraySetPost, 3},
        {"array_get_2D", F_ArrayGet2D, 3},
        {"array_set_2D", F_ArraySet2D, 4},
        {"array_set_2D_pre", F_ArraySet2DPre, 4},
        {"array_set_2D_post", F_ArraySet2DPost, 4},
        {"array_equals", F_ArrayEquals, 2},
        {"array_create", F_ArrayCreate, -1},
        {"array_copy", F_ArrayCopy, 5},
        {"random", F_Random, 1},
        {"random_range", F_RandomRange, 2},
        {"irandom", F_IRandom, 1},
        {"irandom_range", F_IRandomRange, 2},
        {"random_use_old_version", F_RandomUseOldVersion, 1},
        {"random_set_seed", F_RandomSetSeed, 1},
        {"random_get_seed", F_RandomGetSeed, 0},
        {"randomize", F_Randomize, 0},
        {"randomise", F_Randomize, 0},
        {"abs", F_Abs, 1},
        {"round", F_Round, 1},
        {"floor", F_Floor, 1},
        {"ceil", F_Ceil, 1},
        {"sign", F_Sign, 1},
        {"frac", F_Frac, 1},
        {"sqrt", F_Sqrt, 1},
        {"sqr", F_Sqr, 1},
        {"exp", F_Exp, 1},
        {"ln", F_Ln, 1},
        {"log2", F_Log2, 1},
        {"log10", F_Log10, 1},
        {"sin", F_Trig<Sin, Angle::Radians>, 1},
        {"cos", F_Trig<Cos, Angle::Radians>, 1},
        {"tan", F_Trig<Tan, Angle::Radians>, 1},
        {"arcsin", F_InverseTrig<Asin, Angle::Radians, &kArcsinError>, 1},
        {"arccos", F_InverseTrig<Acos, Angle::Radians, &kArccosError>, 1},
        {"arctan", F_InverseTrig<Atan, Angle::Radians, &kNoRangeCheck>, 1},
        {"arctan2", F_ArcTan2<Angle::Radians>, 2},
        {"dsin", F_Trig<Sin, Angle::Degrees>, 1},
        {"dcos", F_Trig<Cos, Angle::Degrees>, 1},
        {"dtan", F_Trig<Tan, Angle::Degrees>, 1},
        {"darcsin", F_InverseTrig<Asin, Angle::Degrees, &kArcsinError>, 1},
        {"darccos", F_InverseTrig<Acos, Angle::Degrees, &kArccosError>, 1},
        {"darctan", F_InverseTrig<Atan, Angle::Degrees, &kNoRangeCheck>, 1},
        {"darctan2", F_ArcTan2<Angle::Degrees>, 2},
        {"degtorad", F_DegToRad, 1},
        {"radtodeg", F_RadToDeg, 1},
        {"power", F_Power, 2},
        {"logn", F_Logn, 2},
        {"min", F_Extreme<false>, -1},
        {"max", F_Extreme<true>, -1},
        {"min3", F_Extreme<false>, 3},
        {"max3", F_Extreme<true>, 3},
        {"mean", F_Mean, -1},
        {"median", F_Median, -1},
        {"choose", F_Choose, -1},
        {"clamp", F_Clamp, 3},
        {"lerp", F_Lerp, 3},
        {"real", F_Real, 1},
        {"bool", F_Bool, 1},
        {"string", F_String, 1},
        {"int64", F_Int64, 1},
        {"ptr", F_Ptr, 1},
        {"string_format", F_StringFormat, 3},
        {"chr", F_Chr, 1},
        {"ansi_char", F_AnsiChar, 1},
        {"ord", F_Ord, 1},
        {"string_length", F_StringLength, 1},
        {"string_pos", F_StringPos, 2},
        {"string_copy", F_StringCopy, 3},
        {"string_char_at", F_StringCharAt, 2},
        {"string_ord_at", F_StringOrdAt, 2},
        {"string_byte_length", F_StringByteLength, 1},
        {"string_byte_at", F_StringByteAt, 2},
        {"string_set_byte_at", F_StringSetByteAt, 3},
        {"string_delete", F_StringDelete, 3},
        {"string_insert", F_StringInsert, 3},
        {"string_lower", F_StringLower, 1},
        {"string_upper", F_StringUpper, 1},
        {"string_repeat", F_StringRepeat, 2},
        {"string_letters", F_StringLetters, 1},
        {"string_digits", F_StringDigits, 1},
        {"string_lettersdigits", F_StringLettersDigits, 1},
        {"string_replace", F_StringReplace, 3},
        {"string_replace_all", F_StringReplaceAll, 3},
        {"string_count", F_StringCount, 2},
        {"string_hash_to_newline", F_StringHashToNewline, 1},
        {"point_distance", F_PointDistance, 4},
        {"point_direction", F_PointDirection, 4},
        {"lengthdir_x", F_LengthdirX, 2},
        {"lengthdir_y", F_LengthdirY, 2},
        {"point_distance_3d", F_PointDistance3D, 6},
        {"dot_product", F_DotProduct, 4},
        {"dot_product_normalised", F_DotProductNormalised<2>, 4},
        {"dot_product_normalized", F_DotProductNormalised<2>, 4},
        {"dot_product_3d", F_DotProduct3D, 6},
        {"dot_product_3d_normalised", F_DotProductNormalised<3>, 6},
        {"dot_product_3d_normalized", F_DotProductNormalised<3>, 6},
        {"math_set_epsilon", F_MathSetEpsilon, 1},
        {"math_get_epsilon", F_MathGetEpsilon, 0},
        {"angle_difference", F_AngleDifference, 2},
    };
    // Adding or removing an entry must be matched by this number, so a name dropped by accident
    // stops the build.
    static_assert(sizeof kEntries / sizeof kEntries[0] == 117, "the math group registers 117 names");
    for (const Entry& entry : kEntries)
        Function_Add(entry.name, entry.handler, entry.argumentCount, 1);
}
