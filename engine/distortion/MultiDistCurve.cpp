/*
 * Evaluates the static waveshaping curves and their antiderivatives, each selected by a
 * compile-time number. Dispatch turns the runtime curve number into a template argument once per
 * call, so the sample loops do not switch on it. Plain shaping applies Curve to each sample; the
 * anti-aliased path takes the difference quotient of Integral between neighbouring samples and
 * falls back to CurveMidpoint when they nearly coincide. Curve and Integral for one number form a
 * pair: a changed joint or coefficient must be changed in both, and in the Raw function if there
 * is one. The joining constants are computed at start-up from the same segment data.
 */
#include "engine/distortion/MultiDistCurve.h"

#include "engine/distortion/CurveSegment.h"

#include <cmath>
#include <cstddef>

namespace dsp
{
namespace
{
// One bent piece running from (x0, y0) to (x1, y1), with k passed on as the bend parameter.
// Neighbouring pieces share their end points, which keeps the curve free of steps.
struct Segment
{
    float x0;
    float y0;
    float x1;
    float y1;
    float k;
};

inline float S(const Segment& s, float x)
{
    return WrapperLib::InterpolateCurve(s.x0, s.y0, s.x1, s.y1, x, s.k);
}

// Takes k before x, the reverse of the order in S. The result lacks the constant that joins it to
// its neighbours; the members of IntegralConstants supply that.
inline float I(const Segment& s, float x)
{
    return IntegrateCurveSegment(s.x0, s.y0, s.x1, s.y1, s.k, x);
}

inline float Sign(float x)
{
    return x >= 0.0f ? 1.0f : -1.0f;
}

// The segment of a left-closed partition: the number of joints at or below x.
template <std::size_t N>
inline int SegmentOf(const float (&joints)[N], float x)
{
    // With joints {0.125, 0.25, 1}, an x of 0.25 has two joints at or below it and yields segment
    // 2. N joints give results from 0 to N, so a table of N segments needs a separate case for the
    // last one. NaN yields 0.
    int s = 0;
    for (std::size_t j = 0; j < N; ++j)
        s += x >= joints[j] ? 1 : 0;
    return s;
}

// Integration constants c[s] that join the raw antiderivatives raw(s, x) of neighbouring segments
// at their joints; segment `anchor` keeps anchorValue. Joint j lies between segments j and j + 1.
template <typename Raw, std::size_t N>
void JoinSegments(Raw raw, const float (&joints)[N], int anchor, float anchorValue, float* c)
{
    // For curve 2 the joint is 0.5, where the raw values are 0.25 and 0.5, so c[1] = 0.25 + 0 -
    // 0.5 = -0.25 and F continues as u - 0.25. The array c must hold N + 1 entries.
    c[anchor] = anchorValue;
    for (int s = anchor; s < static_cast<int>(N); ++s)
    {
        const float j = joints[s];
        c[s + 1] = static_cast<float>(static_cast<double>(raw(s, j)) + c[s] - static_cast<double>(raw(s + 1, j)));
    }
    // Walks left from the anchor, needed for curves 4 and 5, whose lower segments cover negative
    // x.
    for (int s = anchor; s > 0; --s)
    {
        const float j = joints[s - 1];
        c[s - 1] = static_cast<float>(static_cast<double>(raw(s, j)) + c[s] - static_cast<double>(raw(s - 1, j)));
    }
}

// ---- curve data

constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;
constexpr float kCurve1Joints[2] = {kThird, kTwoThirds};
constexpr float kCurve2Joints[1] = {0.5f};

constexpr Segment kCurve3Segment {0.0f, 0.0f, 1.0f, 1.0f, -4.5781655f};
constexpr float kCurve3Joints[1] = {1.0f};

// The zero entries at 0 and 4 are placeholders that keep the index equal to the result of
// SegmentOf; those segments are computed by formula. Segment 7 (x at or above 1) has no entry, so
// Curve and Raw4 must catch it before indexing.
constexpr Segment kCurve4Segments[7] = {
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, // x < -1: constant
    {-1.0f, -0.5821325f, -0.9375f, -0.6023055f, 2.0f},
    {-0.9375f, -0.6023055f, -0.25f, -1.0f, 1.2114142f},
    {-0.25f, -1.0f, 0.0f, 0.0f, 0.77146769f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, // [0, 0.058495): linear
    {0.058495f, 0.3170028f, 0.718663f, 1.0f, -2.2265773f},
    {0.718663f, 1.0f, 1.0f, 0.9052924f, -0.34447402f},
};
constexpr float kCurve4Joints[7] = {-1.0f, -0.9375f, -0.25f, 0.0f, 0.058495f, 0.718663f, 1.0f};

constexpr Segment kCurve5Rise {-0.5f, -1.0f, -0.125f, -0.5f, -2.6771033f};
constexpr Segment kCurve5Top {0.375f, 0.5f, 0.625f, 1.0f, -3.3231502f};
constexpr float kCurve5Joints[5] = {-0.5f, -0.125f, 0.0f, 0.375f, 0.625f};

constexpr float kCurve6K = 3.6384306f;
constexpr Segment kCurve6Last {0.5625f, 0.9375f, 1.0f, 1.0f, -15.788583f};

constexpr float kCurve7K = 4.7152257f;
constexpr Segment kCurve7Down {0.0f, 0.0f, -0.25f, -1.0f, -kCurve7K};
constexpr Segment kCurve7Up {-0.25f, -1.0f, -0.5f, 0.0f, kCurve7K};
// At x = -124.75 the half-period index in Integral<7> reaches 499, the last entry of n7. Limit and
// count have to change together.
constexpr int kCurve7HalfPeriods = 500; // covers |x| <= 124.75
constexpr float kCurve7Limit = 124.75f;

// The input where curve 8 jumps to full level, in terms of 2u, so u is about 0.9706.
constexpr float kCurve8Top = 1.9411764f;

constexpr Segment kCurve9Segments[3] = {
    {0.0f, 0.0f, 0.125f, 0.25f, -4.72403f},
    {0.125f, 0.25f, 0.25f, 0.0f, 4.72403f},
    {0.25f, 0.0f, 1.0f, 1.0f, -13.693368f},
};
constexpr float kCurve9Joints[3] = {0.125f, 0.25f, 1.0f};

constexpr Segment kCurve10Segments[4] = {
    {0.0f, 0.0f, 0.06552262f, 0.29668674f, -1.9456403f},
    {0.06552262f, 0.29668674f, 0.079563186f, 0.49246988f, 4.5245762f},
    {0.079563186f, 0.49246988f, 0.3978159f, 0.935241f, -1.4062476f},
    {0.3978159f, 0.935241f, 0.5444617f, 1.0f, -0.67869568f},
};
constexpr float kCurve10Joints[4] = {0.06552262f, 0.079563186f, 0.3978159f, 0.5444617f};

constexpr Segment kCurve11Start {0.0f, 0.0f, 0.125f, 0.25f, -2.999285f};
constexpr float kCurve11Joints[3] = {0.125f, 0.1875f, 0.5625f};

constexpr Segment kCurve12Bend {0.375f, 0.75f, 1.0f, 1.0f, -10.496884f};
constexpr float kCurve12Joints[4] = {0.1875f, 0.25f, 0.375f, 1.0f};

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kInvTwoPi = 0.15915494f;

// Curve 6: ten alternating bends of 0.05625 in u and 0.09375 in value, then a last bend up to 1.
struct RippleTable
{
    Segment segments[10];
    float joints[11];

    RippleTable()
    {
        for (int i = 0; i < 10; ++i)
        {
            // Each corner is a multiple of the step, not a running sum, so the end of one bend and
            // the start of the next are the same float. Bend 1 runs from (0.05625, 0.09375) to
            // (0.1125, 0.1875); the tenth ends at (0.5625, 0.9375), where kCurve6Last begins.
            segments[i] = {static_cast<float>(0.05625 * i), static_cast<float>(0.09375 * i),
                           static_cast<float>(0.05625 * (i + 1)), static_cast<float>(0.09375 * (i + 1)),
                           i % 2 == 0 ? -kCurve6K : kCurve6K};
            joints[i] = static_cast<float>(0.05625 * (i + 1));
        }
        joints[10] = 1.0f;
    }
};
// Must stay defined above kConstants: objects in one source file are initialised in order of
// definition, and the constants of curve 6 are computed from this table.
const RippleTable kRipple;

// ---- raw antiderivatives per segment (without their integration constants)

float Raw1(int s, float u)
{
    if (s == 0)
        return u * u;
    // The middle piece is 1 - t * t / 3, and t has slope -3 in u, so its antiderivative is u + t *
    // t * t / 27; 0.037037037 is 1/27.
    const float t = 2.0f - 3.0f * u;
    if (s == 1)
        return t * t * t * 0.037037037f + u;
    return u;
}

float Raw2(int s, float u)
{
    return s == 0 ? u * u : u;
}

float Raw3(int s, float u)
{
    return s == 0 ? I(kCurve3Segment, u) : u;
}

// Case numbers match those in Curve<4>. The factor 2.7096572 is half the slope 5.4193144 of the
// linear piece.
float Raw4(int s, float x)
{
    switch (s)
    {
    case 0: return -0.5821325f * x;
    case 4: return 2.7096572f * x * x;
    case 7: return 0.9052924f * x;
    default: return I(kCurve4Segments[s], x);
    }
}

float Raw5(int s, float x)
{
    switch (s)
    {
    case 0: return -x;
    case 1: return I(kCurve5Rise, x);
    case 2: return 2.0f * x * x;
    case 3: return 0.6666667f * x * x;
    case 4: return I(kCurve5Top, x);
    default: return x;
    }
}

float Raw6(int s, float u)
{
    if (s < 10)
        return I(kRipple.segments[s], u);
    if (s == 10)
        return I(kCurve6Last, u);
    return u;
}

float Raw9(int s, float u)
{
    return s < 3 ? I(kCurve9Segments[s], u) : u;
}

float Raw10(int s, float u)
{
    return s < 4 ? I(kCurve10Segments[s], u) : u;
}

float Raw11(int s, float u)
{
    switch (s)
    {
    case 0: return I(kCurve11Start, u);
    case 1: return 0.25f * u;
    // Antiderivative of 2u - 0.125, the line that rises from 0.25 at u = 0.1875 to 1 at u =
    // 0.5625.
    case 2: return u * u - 0.125f * u;
    default: return u;
    }
}

float Raw12(int s, float u)
{
    switch (s)
    {
    case 0: return u * u;
    // Curve<12> writes this piece as 0.375 - 2 (u - 0.1875), which is 0.75 - 2u; the next one, 4
    // (u - 0.25) + 0.25, is 4u - 0.75.
    case 1: return 0.75f * u - u * u;
    case 2: return 2.0f * u * u - 0.75f * u;
    case 3: return I(kCurve12Bend, u);
    default: return u;
    }
}

// Integration constants, derived once by joining the segments, so that every F is continuous.
struct IntegralConstants
{
    float c1[3];
    float c2[2];
    float c3[2];
    float c4[8];
    float c5[6];
    float c6[12];
    float c9[4];
    float c10[5];
    float c11[4];
    float c12[5];
    float n7[kCurve7HalfPeriods]; // curve 7 below 0, per half period
    float t8[16];                 // curve 8 per step
    float c8Top;                  // curve 8 above its last step

    IntegralConstants()
    {
        JoinSegments(Raw1, kCurve1Joints, 0, 0.0f, c1);
        JoinSegments(Raw2, kCurve2Joints, 0, 0.0f, c2);
        JoinSegments(Raw3, kCurve3Joints, 0, 0.0f, c3);
        // Curves 4 and 5 are defined on signed x, so their anchor is the segment that starts at 0,
        // index 4 here and 3 for curve 5. That gives F(0) = 0, as anchor 0 does for the curves
        // working on |x|.
        JoinSegments(Raw4, kCurve4Joints, 4, 0.0f, c4);
        JoinSegments(Raw5, kCurve5Joints, 3, 0.0f, c5);
        JoinSegments(Raw6, kRipple.joints, 0, 0.0f, c6);
        JoinSegments(Raw9, kCurve9Joints, 0, 0.0f, c9);
        JoinSegments(Raw10, kCurve10Joints, 0, 0.0f, c10);
        JoinSegments(Raw11, kCurve11Joints, 0, 0.0f, c11);
        JoinSegments(Raw12, kCurve12Joints, 0, 0.0f, c12);

        // Curve 7: F(0) = 0, joined where the bump changes direction and where the next one starts.
        const double n0 = -static_cast<double>(I(kCurve7Down, 0.0f));
        const double n1 = static_cast<double>(I(kCurve7Down, -0.25f)) + n0 - I(kCurve7Up, -0.25f);
        const double n2 = static_cast<double>(I(kCurve7Up, -0.5f)) + n1 - I(kCurve7Down, 0.0f);
        // Each full bump adds the same amount to F, so two constants and a multiple cover all half
        // periods: q = 5 takes n1 + 2 * bumpArea.
        const double bumpArea = n2 - n0;
        for (int q = 0; q < kCurve7HalfPeriods; ++q)
            n7[q] = static_cast<float>((q % 2 == 0 ? n0 : n1) + (q / 2) * bumpArea);

        // Curve 8: step m starts at b_m = (17 m - 7.9997025) / 271.99.
        double t = 0.0;
        t8[0] = 0.0f;
        for (int m = 1; m < 16; ++m)
        {
            const float start = (17.0f * static_cast<float>(m) - 7.9997025f) / 271.99f;
            // F on step m is m / 16 * u + t8[m]. The slope grows by 1/16 at each start, so the
            // constant must drop by start / 16 to keep F continuous. Step 1 starts at about
            // 0.03309, giving t8[1] of about -0.00207.
            t -= static_cast<double>(start) / 16.0;
            t8[m] = static_cast<float>(t);
        }
        const float top = kCurve8Top * 0.5f;
        // Equates 15/16 * u + t8[15] with u + c8Top at the jump to full level.
        c8Top = static_cast<float>(15.0 * 0.0625 * top + t8[15] - top);
    }
};
const IntegralConstants kConstants;

// ---- the curves

inline float Pade7Sin(float z)
{
    const float z2 = z * z;
    return z * (11511340032.0f - z2 * (1640635904.0f - z2 * (52785432.0f - 479249.0f * z2))) /
           (11511340032.0f + z2 * (277920704.0f + z2 * (3177720.0f + 18361.0f * z2)));
}

inline float Pade6Cos(float z)
{
    const float z2 = z * z;
    return (39251520.0f - z2 * (18471600.0f - z2 * (1075032.0f - 14615.0f * z2))) /
           (39251520.0f + z2 * (1154160.0f + z2 * (16632.0f + 127.0f * z2)));
}

// Value of curve C at x. Branches that work on u and multiply by s are odd functions; curves 4, 5
// and 7 use signed x because their two halves differ.
template <int C>
inline float Curve(float x)
{
    const float s = Sign(x);
    const float u = std::fabs(x);
    if constexpr (C == 0)
    {
        return 2.0501223f * x / (2.055593f * std::fabs(0.8323367f * x) + 0.5536444f);
    }
    else if constexpr (C == 1)
    {
        if (u > kTwoThirds)
            return s;
        if (u >= kThird)
        {
            const float t = 2.0f - 3.0f * u;
            return s * (3.0f - t * t) / 3.0f;
        }
        return 2.0f * x;
    }
    else if constexpr (C == 2)
    {
        return u > 0.5f ? s : 2.0f * x;
    }
    else if constexpr (C == 3)
    {
        if (x >= 1.0f)
            return 1.0f;
        return s * S(kCurve3Segment, u);
    }
    else if constexpr (C == 4)
    {
        const int seg = SegmentOf(kCurve4Joints, x);
        switch (seg)
        {
        case 0: return -0.5821325f;
        case 4: return 5.4193144f * x;
        case 7: return 0.9052924f;
        default: return S(kCurve4Segments[seg], x);
        }
    }
    else if constexpr (C == 5)
    {
        switch (SegmentOf(kCurve5Joints, x))
        {
        case 0: return -1.0f;
        case 1: return S(kCurve5Rise, x);
        case 2: return 4.0f * x;
        case 3: return 1.3333334f * x;
        case 4: return S(kCurve5Top, x);
        default: return 1.0f;
        }
    }
    else if constexpr (C == 6)
    {
        const int seg = SegmentOf(kRipple.joints, u);
        if (seg < 10)
            return s * S(kRipple.segments[seg], u);
        if (seg == 10)
            return s * S(kCurve6Last, u);
        return s;
    }
    else if constexpr (C == 7)
    {
        // Above 0 this is a straight triangle between 0 and 1 with period 0.5, peaking at x =
        // 0.25. Below 0, e is the position within the current bump, from 0 down to -0.5: x = -0.8
        // gives b = -1.6 and e = -0.3, on the returning side.
        const float b = 2.0f * x;
        if (x > 0.0f)
            return 2.0f * std::fabs(b - std::floor(b + 0.5f));
        const float e = (b - std::trunc(b)) / 2.0f;
        return e > -0.25f ? S(kCurve7Down, e) : S(kCurve7Up, e);
    }
    else if constexpr (C == 8)
    {
        // For u = 0.5, v is 0.0588, the scaled value truncates to 143 and 143 / 17 = 8, so the
        // output is 0.5. Just below v = 1 the step is 15, and the test above the cast supplies the
        // final jump to 1.
        const float v = 2.0f * u - 0.9411765f;
        if (v >= 1.0f)
            return s;
        const auto n = static_cast<int32_t>((v + 1.0f) * 135.995f);
        const int32_t m = n / 17;
        return s * static_cast<float>(m) / 16.0f;
    }
    else if constexpr (C == 9)
    {
        const int seg = SegmentOf(kCurve9Joints, u);
        return seg < 3 ? s * S(kCurve9Segments[seg], u) : s;
    }
    else if constexpr (C == 10)
    {
        const int seg = SegmentOf(kCurve10Joints, u);
        return seg < 4 ? s * S(kCurve10Segments[seg], u) : s;
    }
    else if constexpr (C == 11)
    {
        switch (SegmentOf(kCurve11Joints, u))
        {
        case 0: return s * S(kCurve11Start, u);
        case 1: return s * 0.25f;
        case 2: return s * (2.0f * u - 0.125f);
        default: return s;
        }
    }
    else if constexpr (C == 12)
    {
        switch (SegmentOf(kCurve12Joints, u))
        {
        case 0: return s * (2.0f * u);
        case 1: return s * (0.375f - 2.0f * (u - 0.1875f));
        case 2: return s * (4.0f * (u - 0.25f) + 0.25f);
        case 3: return s * S(kCurve12Bend, u);
        default: return s;
        }
    }
    else if constexpr (C == 13)
    {
        if (u > 0.75f)
            return -s;
        // Triangle through 0 that peaks at 1 for x = 0.25 and falls to -1 at 0.75, the level held
        // from there on.
        const float a = x + 0.25f;
        return 4.0f * std::fabs(a - std::floor(a + 0.5f)) - 1.0f;
    }
    else if constexpr (C == 14)
    {
        if (u > 0.75f)
            return -s;
        if (x > 0.25f)
            return -Pade7Sin(kTwoPi * (x - 0.5f));
        if (x < -0.25f)
            return -Pade7Sin(kTwoPi * x + kPi);
        return Pade7Sin(kTwoPi * x);
    }
    else
    {
        static_assert(C == 15);
        // Sawtooth with slope 4 and period 0.5: x = 0.1 gives 0.4, and at x = 0.25 the value drops
        // from near 1 to -1.
        return 2.0f * (2.0f * x - 1.0f - std::floor(2.0f * x - 0.5f));
    }
}

template <int C>
inline float CurveMidpoint(float m)
{
    if constexpr (C == 8)
    {
        const float a = std::fabs(m);
        if (2.0f * a >= kCurve8Top)
            return Sign(m);
        const auto n = static_cast<int32_t>(271.99f * a + 7.9997025f);
        return Sign(m) * static_cast<float>(n / 17) / 16.0f;
    }
    else
    {
        return Curve<C>(m);
    }
}

// Antiderivative of Curve<C>. Its constant cancels in the difference quotient, so F(0) need not be
// 0, but F has to be continuous across joints, or a pair of samples straddling one would produce a
// spike.
template <int C>
inline float Integral(float x)
{
    const float u = std::fabs(x);
    const IntegralConstants& k = kConstants;
    if constexpr (C == 0)
    {
        // Curve 0 has the form a x / (b |x| + c), which equals a / b * (1 - 1 / (1 + b / c * u))
        // for positive x. Here a / b is 1.1982, b / c is 3.0903 and c / b is 0.3236; integrating
        // the fraction gives the logarithm.
        return 1.1982394f * (u - 0.32358977f * std::log(1.0f + std::fabs(3.0903327f * x)));
    }
    else if constexpr (C == 1)
    {
        const int seg = u > kTwoThirds ? 2 : (u >= kThird ? 1 : 0);
        return Raw1(seg, u) + k.c1[seg];
    }
    else if constexpr (C == 2)
    {
        const int seg = u > 0.5f ? 1 : 0;
        return Raw2(seg, u) + k.c2[seg];
    }
    else if constexpr (C == 3)
    {
        const int seg = SegmentOf(kCurve3Joints, u);
        return Raw3(seg, u) + k.c3[seg];
    }
    else if constexpr (C == 4)
    {
        const int seg = SegmentOf(kCurve4Joints, x);
        return Raw4(seg, x) + k.c4[seg];
    }
    else if constexpr (C == 5)
    {
        const int seg = SegmentOf(kCurve5Joints, x);
        return Raw5(seg, x) + k.c5[seg];
    }
    else if constexpr (C == 6)
    {
        const int seg = SegmentOf(kRipple.joints, u);
        return Raw6(seg, u) + k.c6[seg];
    }
    else if constexpr (C == 7)
    {
        const float b = 2.0f * x;
        if (x >= 0.0f)
        {
            const float c = std::floor(b + 0.5f);
            const float d = b - c;
            // Each whole triangle adds 0.25, and d * |d| / 2 is the signed part around the nearest
            // zero of the curve. For x = 0.25, c = 1 and d = -0.5 give 0.25 - 0.125 = 0.125, half
            // a triangle.
            return c / 4.0f + d * std::fabs(d) / 2.0f;
        }
        // Counts half periods below zero: x = -0.8 gives floor(2.1) + 1.6 = 3.6, so q = 3, the
        // second half of the second bump. The clamp keeps q inside n7.
        float qf = std::trunc(std::floor(0.5f - b) - b);
        qf = qf < 0.0f ? 0.0f : (qf > static_cast<float>(kCurve7HalfPeriods - 1) ? kCurve7HalfPeriods - 1 : qf);
        const auto q = static_cast<int>(qf);
        const float e = (b - std::trunc(b)) / 2.0f;
        return (e > -0.25f ? I(kCurve7Down, e) : I(kCurve7Up, e)) + k.n7[q];
    }
    else if constexpr (C == 8)
    {
        if (2.0f * u >= kCurve8Top)
            return u + k.c8Top;
        const float n = std::floor(271.99f * u + 7.9997025f);
        auto m = static_cast<int>(std::floor(n * 0.05882353f));
        m = m < 0 ? 0 : (m > 15 ? 15 : m);
        return static_cast<float>(m) * 0.0625f * u + k.t8[m];
    }
    else if constexpr (C == 9)
    {
        const int seg = SegmentOf(kCurve9Joints, u);
        return Raw9(seg, u) + k.c9[seg];
    }
    else if constexpr (C == 10)
    {
        const int seg = SegmentOf(kCurve10Joints, u);
        return Raw10(seg, u) + k.c10[seg];
    }
    else if constexpr (C == 11)
    {
        const int seg = SegmentOf(kCurve11Joints, u);
        return Raw11(seg, u) + k.c11[seg];
    }
    else if constexpr (C == 12)
    {
        const int seg = SegmentOf(kCurve12Joints, u);
        return Raw12(seg, u) + k.c12[seg];
    }
    else if constexpr (C == 13)
    {
        if (x < -0.75f)
            return x + 0.875f;
        if (x > 0.75f)
            return 0.875f - x;
        if (x > 0.25f)
        {
            const float d = x - 0.75f;
            // The pieces need no stored constants, since these offsets already make them meet: at
            // x = 0.25 and at x = 0.75 both neighbours give 0.125.
            return 0.875f - (2.0f * d * d + x);
        }
        const float a = x + 0.25f;
        return 2.0f * (a * std::fabs(a) - x / 2.0f) - 0.125f;
    }
    else if constexpr (C == 14)
    {
        // All pieces are 0 at |x| = 0.25 and 0.75, where the cosine vanishes, so they join without
        // extra constants.
        if (u > 0.75f)
            return 0.75f - u;
        if (x > 0.25f)
            return Pade6Cos(kTwoPi * (x - 0.5f)) * kInvTwoPi;
        if (x < -0.25f)
            return Pade6Cos(kTwoPi * x + kPi) * kInvTwoPi;
        return -Pade6Cos(kTwoPi * x) * kInvTwoPi;
    }
    else
    {
        static_assert(C == 15);
        const float v = std::floor(2.0f * x - 0.5f);
        const float w = v + 1.0f;
        // The w term offsets the change of v at each drop. At x = 0.25, v goes from -1 to 0: the
        // second term falls by 2x = 0.5 and w * w / 2 rises from 0 to 0.5.
        return w * w / 2.0f + 2.0f * (x * x - x - v * x);
    }
}

template <int C>
void Shape(float* samples, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        samples[i] = Curve<C>(samples[i]);
}

// Replaces each sample by the mean of the curve between the previous and the current input. On
// entry previousIntegral must be Integral<C>(previousInput) for this same C. For curve 2 going
// from 0.4 to 0.6, (0.35 - 0.16) / 0.2 gives 0.95, where plain shaping gives 1.
template <int C>
void ShapeAntiAliased(float* samples, uint32_t count, float& previousInput, float& previousIntegral)
{
    float xp = previousInput;
    float fp = previousIntegral;
    for (uint32_t i = 0; i < count; ++i)
    {
        float x = samples[i];
        // The limited value is also the one stored as previous input, so input and integral remain
        // a matching pair.
        if constexpr (C == 7)
            x = x < -kCurve7Limit ? -kCurve7Limit : (x > kCurve7Limit ? kCurve7Limit : x);
        const float f = Integral<C>(x);
        const float d = x - xp;
        // Dividing by a tiny d would magnify the rounding error of f - fp, so near-equal inputs
        // take the curve at their midpoint. This also covers d = 0.
        samples[i] = std::fabs(d) > 0.0001f ? (f - fp) / d : CurveMidpoint<C>((x + xp) / 2.0f);
        xp = x;
        fp = f;
    }
    previousInput = xp;
    previousIntegral = fp;
}

// Calls fn.template operator()<C>() for the curve's compile-time number.
template <typename Fn>
decltype(auto) Dispatch(int curve, Fn&& fn)
{
    // The default case takes 15 and every number outside the range, so callers test IsCurve first.
    switch (curve)
    {
    case 0: return fn.template operator()<0>();
    case 1: return fn.template operator()<1>();
    case 2: return fn.template operator()<2>();
    case 3: return fn.template operator()<3>();
    case 4: return fn.template operator()<4>();
    case 5: return fn.template operator()<5>();
    case 6: return fn.template operator()<6>();
    case 7: return fn.template operator()<7>();
    case 8: return fn.template operator()<8>();
    case 9: return fn.template operator()<9>();
    case 10: return fn.template operator()<10>();
    case 11: return fn.template operator()<11>();
    case 12: return fn.template operator()<12>();
    case 13: return fn.template operator()<13>();
    case 14: return fn.template operator()<14>();
    default: return fn.template operator()<15>();
    }
}

inline bool IsCurve(int curve)
{
    return curve >= 0 && curve < MultiDistCurve::kCurveCount;
}
} // namespace

// Unknown curve numbers act as a straight wire here and in ShapeBlock, which leaves the samples as
// they are.
float MultiDistCurve::Evaluate(int curve, float x)
{
    if (!IsCurve(curve))
        return x;
    return Dispatch(curve, [x]<int C>() { return Curve<C>(x); });
}

float MultiDistCurve::EvaluateMidpoint(int curve, float m)
{
    if (!IsCurve(curve))
        return m;
    return Dispatch(curve, [m]<int C>() { return CurveMidpoint<C>(m); });
}

void MultiDistCurve::ShapeBlock(int curve, float* samples, uint32_t count)
{
    if (!IsCurve(curve))
        return;
    Dispatch(curve, [&]<int C>() { Shape<C>(samples, count); });
}

void MultiDistCurve::ShapeBlockAntiAliased(int curve, float* samples, uint32_t count, float& previousInput,
                                           float& previousIntegral)
{
    // An unknown curve also leaves previousInput and previousIntegral untouched.
    if (!IsCurve(curve))
        return;
    Dispatch(curve, [&]<int C>() { ShapeAntiAliased<C>(samples, count, previousInput, previousIntegral); });
}

float MultiDistCurveIntegral::Evaluate(int curve, float x)
{
    // Antiderivative of the identity, matching what MultiDistCurve::Evaluate returns for an
    // unknown curve.
    if (!IsCurve(curve))
        return x * x / 2.0f;
    return Dispatch(curve, [x]<int C>() { return Integral<C>(x); });
}
} // namespace dsp
