/*
 * Maps a progress value to an eased one through closed formulas chosen by a curve number. A name
 * from a description is first turned into that number, which the caller then passes to ApplyEasing
 * for each step. The functions keep no state. The InOut curves split at 0.5: the first half runs
 * the curve at double speed and half height, and the second half mirrors it.
 */
#include "jucevelmoralib/src/Utils/Easing.h"

#include <array>
#include <cmath>
#include <string_view>

namespace JuceVelmoraLib
{
namespace
{
// The position in this table is the enum value, so both lists must keep the same order. Too few
// names would still compile and leave empty entries at the end.
constexpr std::array<std::string_view, kEasingTypeCount> kNames = {"Linear",
                                                                   "InQuad",
                                                                   "OutQuad",
                                                                   "InOutQuad",
                                                                   "InCubic",
                                                                   "OutCubic",
                                                                   "InOutCubic",
                                                                   "InQuart",
                                                                   "OutQuart",
                                                                   "InOutQuart",
                                                                   "InQuint",
                                                                   "OutQuint",
                                                                   "InOutQuint",
                                                                   "SineEaseIn",
                                                                   "SineEaseOut",
                                                                   "SineEaseInOut",
                                                                   "CircularEaseIn",
                                                                   "CircularEaseOut",
                                                                   "CircularEaseInOut",
                                                                   "ExponentialEaseIn",
                                                                   "ExponentialEaseOut",
                                                                   "ExponentialEaseInOut",
                                                                   "ElasticEaseIn",
                                                                   "ElasticEaseOut",
                                                                   "ElasticEaseInOut",
                                                                   "BackEaseIn",
                                                                   "BackEaseOut",
                                                                   "BackEaseInOut",
                                                                   "BounceEaseIn",
                                                                   "BounceEaseOut",
                                                                   "BounceEaseInOut"};

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
// Thirteen quarter turns: its sine is 1, which makes the elastic curves end at 1 without a special
// case.
constexpr float kElastic = 20.420353f;

float Pow2(float e)
{
    return std::pow(2.0f, e);
}
} // namespace

EasingType EasingTypeFromString(const std::string& name)
{
    for (int i = 0; i < kEasingTypeCount; ++i)
        if (kNames[static_cast<size_t>(i)] == name)
            return static_cast<EasingType>(i);
    // The comparison is case-sensitive, so "inquad" ends here as well.
    return Linear;
}

float EaseBounceOut(float x)
{
    // The four pieces meet at 1 at each limit, so the curve has no jumps. Between the limits it
    // dips to 0.7, then about 0.91 and finally 0.973. For example, 0.5 uses the second piece:
    // 2.26875 - 4.95 + 3.4 = 0.71875.
    const double d = x;
    if (d < 0.36363636363636365)
        return 7.5625f * x * x;
    if (d < 0.7272727272727273)
        return 9.075f * x * x - 9.9f * x + 3.4f;
    if (d < 0.9)
        return 12.066482f * x * x - 19.635458f * x + 8.898061f;
    return 10.8f * x * x - 20.52f * x + 10.72f;
}

float ApplyEasing(float x, int type)
{
    // Linear has no case of its own and takes the default. A negative type becomes a large
    // unsigned value and lands there too.
    switch (static_cast<unsigned>(type))
    {
    case InQuad: return x * x;
    case OutQuad: return (2.0f - x) * x;
    // Both halves give 0.5 at the middle; 0.25 gives 0.125 and 0.75 gives 0.875.
    case InOutQuad: return x < 0.5f ? 2.0f * x * x : (4.0f - 2.0f * x) * x - 1.0f;
    case InCubic: return x * x * x;
    case OutCubic:
    {
        const float f = x - 1.0f;
        return f * f * f + 1.0f;
    }
    case InOutCubic:
    {
        if (x < 0.5f)
            return 4.0f * x * x * x;
        // f runs from -1 to 0 over the second half: x = 0.75 gives f = -0.5 and -0.125 / 2 + 1 =
        // 0.9375.
        const float f = 2.0f * x - 2.0f;
        return f * f * f / 2.0f + 1.0f;
    }
    case InQuart: return x * x * x * x;
    case OutQuart:
    {
        const float f = x - 1.0f;
        // The factor (1 - x) is -f and supplies the sign an even power loses, so the result is 1 -
        // f^4: x = 0.5 gives 0.9375.
        return f * f * f * (1.0f - x) + 1.0f;
    }
    case InOutQuart:
    {
        if (x < 0.5f)
            return 8.0f * x * x * x * x;
        const float f = x - 1.0f;
        return 1.0f - 8.0f * f * f * f * f;
    }
    case InQuint: return x * x * x * x * x;
    case OutQuint:
    {
        const float f = x - 1.0f;
        return f * f * f * f * f + 1.0f;
    }
    case InOutQuint:
    {
        if (x < 0.5f)
            return 16.0f * x * x * x * x * x;
        const float f = 2.0f * x - 2.0f;
        return f * f * f * f * f / 2.0f + 1.0f;
    }
    case SineEaseIn: return std::sin((x - 1.0f) * kHalfPi) + 1.0f;
    case SineEaseOut: return std::sin(x * kHalfPi);
    case SineEaseInOut: return (1.0f - std::cos(x * kPi)) * 0.5f;
    // Needs x within -1 to 1; beyond that the root of a negative number gives NaN.
    case CircularEaseIn: return 1.0f - std::sqrt(1.0f - x * x);
    case CircularEaseOut: return std::sqrt((2.0f - x) * x);
    case CircularEaseInOut:
        if (x < 0.5f)
            return (1.0f - std::sqrt(1.0f - 4.0f * x * x)) * 0.5f;
        // At 0.5 the root is 0 and the result 0.5, joining the first half; at 1 the root is 1.
        return (std::sqrt((2.0f * x - 3.0f) * (1.0f - 2.0f * x)) + 1.0f) * 0.5f;
    // The power does not reach 0 at the start (2^-10 is about 0.001), so 0 is returned directly.
    // The Out curve treats 1 likewise.
    case ExponentialEaseIn: return (x == 0.0f || std::isnan(x)) ? x : Pow2(10.0f * (x - 1.0f));
    case ExponentialEaseOut: return (x == 1.0f || std::isnan(x)) ? x : 1.0f - Pow2(-10.0f * x);
    case ExponentialEaseInOut:
        if (x == 0.0f || x == 1.0f || std::isnan(x))
            return x;
        if (x < 0.5f)
            return Pow2(20.0f * x - 10.0f) * 0.5f;
        return 1.0f - Pow2(10.0f - 20.0f * x) * 0.5f;
    case ElasticEaseIn: return std::sin(kElastic * x) * Pow2(10.0f * (x - 1.0f));
    // At 0 the sine is -1 and cancels the added 1, so the curve starts at 0.
    case ElasticEaseOut: return std::sin(-kElastic - kElastic * x) * Pow2(-10.0f * x) + 1.0f;
    case ElasticEaseInOut:
    {
        if (x < 0.5f)
            return std::sin(kElastic * 2.0f * x) * Pow2(10.0f * (2.0f * x - 1.0f)) * 0.5f;
        // c restarts at 0 for the second half, where the formula gives -0.5 + 1 = 0.5.
        const float c = 2.0f * x - 1.0f;
        return std::sin(-kElastic - kElastic * c) * Pow2(-10.0f * c) * 0.5f + 1.0f;
    }
    // Leaves the 0 to 1 range on purpose of its shape: x = 0.25 gives about -0.014. Users of the
    // result must accept such values.
    case BackEaseIn: return x * x * x - x * std::sin(x * kPi) * 0.16666667f;
    case BackEaseOut:
    {
        const float f = 1.0f - x;
        return 1.0f - (f * f * f - std::sin(f * kPi) * f * 0.16666667f);
    }
    case BackEaseInOut:
    {
        if (x < 0.5f)
        {
            const float f = 2.0f * x;
            return (f * f * f - std::sin(f * kPi) * f) * 0.5f;
        }
        // f falls from 1 to 0 over this half. x = 0.75 gives f = 0.5 and a result of 1.1875, above
        // the end value.
        const float f = 1.0f - (2.0f * x - 1.0f);
        return ((1.0f - (f * f * f - std::sin(f * kPi) * f)) + 1.0f) * 0.5f;
    }
    case BounceEaseIn: return 1.0f - EaseBounceOut(1.0f - x);
    case BounceEaseOut: return EaseBounceOut(x);
    case BounceEaseInOut:
        // x = 0.25 takes the bounce at 0.5, giving (1 - 0.71875) * 0.5 = 0.140625.
        if (x < 0.5f)
            return (1.0f - EaseBounceOut(1.0f - 2.0f * x)) * 0.5f;
        return (EaseBounceOut(2.0f * x - 1.0f) + 1.0f) * 0.5f;
    default: return x;
    }
}
} // namespace JuceVelmoraLib
