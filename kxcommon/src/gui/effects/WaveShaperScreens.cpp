/*
 * Turns the parameters of four distortion effects into a polyline over the curve area, plus the
 * points that close it along the centre line for the fill. In each screen UpdateViewFromModel
 * caches a view parameter in members and marks the curve dirty, ComputeCurve works from those
 * members and the area's size, and DrawCurve paints the gradient. ComputeCurve ends in SetCurve,
 * or in ClearGeometry when the area or a value cannot give a curve. ReadAttributes takes the
 * styling from XML before it passes the node on to IFXScreen.
 */
#include "kxcommon/src/gui/effects/WaveShaperScreens.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/InterpolateCurve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib::KxCommon
{
namespace
{
constexpr float kTwoPi = 6.2831855f;

// Joins (x0, y0) to (x1, y1) with curvature k. t is a position on the x axis between x0 and x1,
// not a 0..1 fraction, so callers pass the raw input. x1 may lie below x0, as in shape 7.
float C(float x0, float y0, float x1, float y1, float t, float k)
{
    return WrapperLib::InterpolateCurve(x0, y0, x1, y1, t, k);
}

// Callers pass the member itself as the fallback, so an attribute that is absent leaves the
// present value alone. FLT_MAX as the maximum means there is no practical upper limit.
float ReadFloat(const char* name, const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style,
                float fallback, DeclarativeUI::SShared& context)
{
    return XMLUtils::GetOptionalAttributeWithMax<float>(name, node, style, fallback, context.mDoubleConstants, FLT_MAX);
}
} // namespace

// ---- bit crusher ----

const std::vector<std::string>& BitCrusherScreen::Roles()
{
    // The order must follow enum Role, because a role's number is used as the index of its name
    // here.
    static const std::vector<std::string> roles = {"BitDepthView", "BitDepthControl", "DownSampleView",
                                                   "DownSampleControl"};
    return roles;
}

BitCrusherScreen::BitCrusherScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : IFXScreen(name, Roles(), parameters)
{
}

void BitCrusherScreen::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const bool builtInDepth = XMLUtils::GetOptionalBoolAttribute("default-bitdepth-mapping", node, style, false,
                                                                 constants);
    const bool builtInDown = XMLUtils::GetOptionalBoolAttribute("default-downsample-mapping", node, style, false,
                                                                constants);
    // The built-in range is used on request, or when no control parameter is bound and there is no
    // controller to ask. Otherwise the view value goes through the control's own mapper, so that
    // the curve is drawn in the units the control uses.
    if (builtInDepth || RoleId(kBitDepthControl) == -1)
        mBitDepthMapping = MappingTools::PotardMapper(16.0f, 1.5f);
    else
        mBitDepthMapping = GetParamController(RoleId(kBitDepthControl)).GetMapper();
    if (builtInDown || RoleId(kDownSampleControl) == -1)
        mDownSampleMapping = MappingTools::PotardMapper(1.0f, 80.0f);
    else
        mDownSampleMapping = GetParamController(RoleId(kDownSampleControl)).GetMapper();
    mLineThickness = ReadFloat("line-thickness", node, style, mLineThickness, context);
    mPrettyAlphaAmount = ReadFloat("pretty-alpha-amount", node, style, mPrettyAlphaAmount, context);
    mPaddingXRatio = 0.05f;
    mPaddingYRatio = 0.1f;
    IFXScreen::ReadAttributes(node, context);
}

void BitCrusherScreen::UpdateViewFromModel(std::int32_t paramId)
{
    // The curve follows the two view parameters; a change that reaches only a control role is
    // ignored here.
    const int role = RoleOf(paramId);
    if (role != kBitDepthView && role != kDownSampleView)
        return;
    const float value = ValueOf(paramId);
    float& shown = role == kBitDepthView ? mBitDepth : mDownSampling;
    const float plain = (role == kBitDepthView ? mBitDepthMapping : mDownSampleMapping).NormalizedToMapped(value);
    if (plain != shown)
    {
        shown = plain;
        MarkCurveDirty();
    }
    // Tests the flag and not the change, so a curve still waiting to be recomputed also asks for a
    // repaint.
    if (mCurveDirty)
        RepaintScreen();
}

void BitCrusherScreen::ComputeCurve()
{
    const float w = mCurveAreaWidth;
    const float s = ScaleFactor();
    const float b = mBitDepth;
    const float d = mDownSampling;
    const std::size_t n = PixelCount(w);
    // Number of held steps across the period. With w = 300, s = 1 and d = 80 it is ceil(3.75) = 4.
    // A bad d gives an infinity or a NaN here, which the test below catches before the value is
    // used.
    const float steps = std::ceil(w / (s * d));
    // The negated comparisons are deliberate in form: a NaN fails w > 1 and is rejected too, where
    // w <= 1 would let it through. The width test also keeps the divisor w - 1 positive.
    if (!(w > 1.0f) || n < 1 || !(mCurveAreaHeight > 0.0f) || !std::isfinite(b) || !(b > 0.0f) || !std::isfinite(d) ||
        !(d > 0.0f) || PixelCount(steps) < 1)
    {
        ClearGeometry();
        return;
    }
    const float phaseStep = 1.0f / (w - 1.0f);
    Points points;
    points.reserve(n + 1);
    float u = 0.0f;
    for (std::size_t i = 0; i <= n; ++i)
    {
        // Sample and hold: k stays the same over 1 / steps of the phase, and the sine is taken at
        // the start of each step. Four steps give sines of 0, 1, 0 and -1.
        const float k = std::floor(u * steps);
        // b counts levels per unit of amplitude, so values snap to multiples of 1 / b: with b = 2
        // a sine of 0.7 becomes round(1.4) / 2 = 0.5. The clamp matters for fractional b: with b =
        // 1.5 a sine of 1 becomes 2 / 1.5 = 1.33, outside the area.
        const float level = std::clamp(std::round(std::sin(kTwoPi * k / steps) * b) / b, -1.0f, 1.0f);
        points.emplace_back(u * w + mPaddingX, (level + 1.0f) * mCurveAreaHeight * 0.5f + mPaddingY);
        u += phaseStep;
    }
    const float mid = mCurveAreaHeight * 0.5f + mPaddingY;
    // The three extra points close the fill: from the last point to the centre line, back along
    // it, then to the height of the first point.
    SetCurve(points, {{points.back().x, mid}, {0.0f, mid}, {0.0f, points.front().y}}, s * mLineThickness);
}

void BitCrusherScreen::DrawCurve(ICanvas& canvas)
{
    DrawMirroredGradient(canvas, mPrettyAlphaAmount);
}

// ---- multi-distortion ----

float DistortionShape(std::int64_t type, float x)
{
    // Shapes that are odd functions are worked out for the magnitude a alone and multiplied by the
    // sign s. Shapes 4, 5 and 7 treat the two sides differently and test x itself.
    const float s = x >= 0.0f ? 1.0f : -1.0f;
    const float a = std::fabs(x);
    switch (type)
    {
    // Soft saturation with a slope of about 3.7 at zero. It passes 1 near x = 1.63 and tends to
    // about 1.2, so its output is not limited to -1..1. The constant term keeps the divisor above
    // zero.
    case 0: return 2.0501223f * x / (2.055593f * std::fabs(0.83233666f * x) + 0.5536444f);
    case 1:
        if (a > 0.6666667f)
            return s;
        // The quadratic knee meets both neighbours: at a = 1/3, r is 1 and the result 2/3, equal
        // to 2a; at a = 2/3, r is 0 and the result 1.
        if (a >= 0.33333334f)
        {
            const float r = 2.0f - std::fabs(3.0f * x);
            return (3.0f - r * r) * 0.33333334f * s;
        }
        return 2.0f * x;
    case 2: return a > 0.5f ? s : 2.0f * x;
    case 3: return x >= 1.0f ? s : s * C(0.0f, 0.0f, 1.0f, 1.0f, a, -4.5781655f);
    case 4:
        // Every piece starts at the value where the one before it ends, so moving a breakpoint
        // means changing both pieces. The straight piece, for instance, reaches 5.4193144 *
        // 0.058495 = 0.317, the start of the next curve.
        if (x < -1.0f)
            return -0.5821325f;
        if (x < -0.9375f)
            return C(-1.0f, -0.5821325f, -0.9375f, -0.6023055f, x, 2.0f);
        if (x < -0.25f)
            return C(-0.9375f, -0.6023055f, -0.25f, -1.0f, x, 1.2114142f);
        if (x < 0.0f)
            return C(-0.25f, -1.0f, 0.0f, 0.0f, x, 0.7714677f);
        if (x < 0.058495f)
            return 5.4193144f * x;
        if (x < 0.718663f)
            return C(0.058495f, 0.3170028f, 0.718663f, 1.0f, x, -2.2265773f);
        if (x < 1.0f)
            return C(0.718663f, 1.0f, 1.0f, 0.9052924f, x, -0.34447402f);
        return 0.9052924f;
    case 5:
        // The slope differs on each side of zero, 4 below and 1.33 above, and the straight pieces
        // end at -0.5 and 0.5, where the curved ones take over.
        if (x < -0.5f)
            return -1.0f;
        if (x < -0.125f)
            return C(-0.5f, -1.0f, -0.125f, -0.5f, x, -2.6771033f);
        if (x < 0.0f)
            return 4.0f * x;
        if (x < 0.375f)
            return 1.3333334f * x;
        if (x < 0.625f)
            return C(0.375f, 0.5f, 0.625f, 1.0f, x, -3.3231502f);
        return 1.0f;
    case 6:
    {
        if (a >= 1.0f)
            return s;
        if (a >= 0.5625f)
            return s * C(0.5625f, 0.9375f, 1.0f, 1.0f, a, -15.788583f);
        // Ten pieces climb to (0.5625, 0.9375), where the last curve starts. The curvature changes
        // sign from one piece to the next, which makes the line ripple. The j == 9 test catches an
        // a just under 0.5625 that rounding of the right edge would otherwise drop.
        for (int j = 0; j < 10; ++j)
        {
            const float left = 0.05625f * static_cast<float>(j);
            const float right = 0.05625f * static_cast<float>(j + 1);
            if (a >= left && (a < right || j == 9))
                return s * C(left, 0.09375f * static_cast<float>(j), right, 0.09375f * static_cast<float>(j + 1), a,
                             j % 2 == 0 ? -3.6384306f : 3.6384306f);
        }
        // A NaN fails all the comparisons above and comes out here as 0.
        return 0.0f;
    }
    case 7:
    {
        // Positive input gives a triangle between 0 and 1 that repeats every 0.5: x = 0.25 gives 1
        // and x = 0.5 gives 0.
        if (x > 0.0f)
            return 2.0f * std::fabs(2.0f * x - std::floor(2.0f * x + 0.5f));
        // Negative input is folded to f in -0.5..0. The curve falls from 0 to -1 at f = -0.25 and
        // returns to 0 at f = -0.5.
        const float f = (2.0f * x - std::trunc(2.0f * x)) * 0.5f;
        return f > -0.25f ? C(0.0f, 0.0f, -0.25f, -1.0f, f, -4.7152257f) : C(-0.25f, -1.0f, -0.5f, 0.0f, f, 4.7152257f);
    }
    case 8:
    {
        if (2.0f * a >= 1.9411764f)
            return s;
        // Staircase in sixteenths, where the integer division makes the steps. For a = 0.5 the sum
        // is 143.99, cut to 143, and 143 / 17 = 8 gives 8 / 16 = 0.5.
        const auto k = static_cast<std::int32_t>(std::trunc(271.99f * a + 7.9997025f)) / 17;
        return s * static_cast<float>(k) / 16.0f;
    }
    case 9:
        // Rises to 0.25, dips back to 0 at a = 0.25, then climbs to 1, so a growing input passes
        // through silence once on its way up.
        if (a < 0.125f)
            return s * C(0.0f, 0.0f, 0.125f, 0.25f, a, -4.72403f);
        if (a < 0.25f)
            return s * C(0.125f, 0.25f, 0.25f, 0.0f, a, 4.72403f);
        if (a < 1.0f)
            return s * C(0.25f, 0.0f, 1.0f, 1.0f, a, -13.693368f);
        return s;
    case 10:
        if (a < 0.06552262f)
            return s * C(0.0f, 0.0f, 0.06552262f, 0.29668674f, a, -1.9456403f);
        if (a < 0.079563186f)
            return s * C(0.06552262f, 0.29668674f, 0.079563186f, 0.49246988f, a, 4.5245762f);
        if (a < 0.3978159f)
            return s * C(0.079563186f, 0.49246988f, 0.3978159f, 0.935241f, a, -1.4062476f);
        if (a < 0.5444617f)
            return s * C(0.3978159f, 0.935241f, 0.5444617f, 1.0f, a, -0.6786957f);
        return s;
    case 11:
        // The flat part at 0.25 meets the ramp at a = 0.1875, where 2a - 0.125 is 0.25; the ramp
        // reaches 1 at a = 0.5625.
        if (a < 0.125f)
            return s * C(0.0f, 0.0f, 0.125f, 0.25f, a, -2.999285f);
        if (a < 0.1875f)
            return 0.25f * s;
        if (a < 0.5625f)
            return (2.0f * a - 0.125f) * s;
        return s;
    case 12:
        // Up to 0.375, back down to 0.25, then steeply to 0.75 at a = 0.375, where the last curve
        // begins.
        if (a < 0.1875f)
            return 2.0f * a * s;
        if (a < 0.25f)
            return (0.375f - 2.0f * (a - 0.1875f)) * s;
        if (a < 0.375f)
            return (4.0f * (a - 0.25f) + 0.25f) * s;
        if (a < 1.0f)
            return s * C(0.375f, 0.75f, 1.0f, 1.0f, a, -10.496884f);
        return s;
    case 13:
        // Beyond 0.75 the triangle is held at the value it has there. The formula gives 0 at x =
        // 0, 1 at 0.25, 0 at 0.5 and -1 at 0.75, which is -s.
        if (a > 0.75f)
            return -s;
        return 4.0f * std::fabs(x + 0.25f - std::floor(x + 0.75f)) - 1.0f;
    case 14:
    {
        if (a > 0.75f)
            return -s;
        // Shared denominator of a rational approximation of sin(2 pi x), with b the squared angle.
        // All three branches bring the angle to within a quarter turn of zero, where the
        // approximation is used.
        const auto denominator = [](float b) {
            return ((18361.0f * b + 3177720.0f) * b + 2.779207e8f) * b + 1.151134e10f;
        };
        if (x > 0.25f)
        {
            // Uses sin(2 pi x) = -sin(2 pi u). The factor 2 pi is already multiplied into these
            // coefficients, which is why they differ from those of the other two branches.
            const float u = x - 0.5f;
            const float b = 39.47842f * u * u;
            return (((3011210.3f * b - 331660670.0f) * b + 1.030842e10f) * b - 7.232788e10f) * u / denominator(b);
        }
        if (x >= -0.25f)
        {
            const float b = 39.47842f * x * x;
            return 6.2831855f * x * (1.151134e10f - ((479249.0f * b - 52785430.0f) * b + 1.6406359e9f) * b) /
                   denominator(b);
        }
        const float v = 6.2831855f * x + 3.1415927f;
        const float b = v * v;
        return (((479249.0f * b - 52785430.0f) * b + 1.6406359e9f) * b - 1.151134e10f) * v / denominator(b);
    }
    // Sawtooth with period 0.5: x = 0 gives 0, x = 0.2 gives 0.8, and at x = 0.25 it wraps to -1.
    case 15: return 2.0f * (2.0f * x - 1.0f - std::floor(2.0f * x - 0.5f));
    default: return std::clamp(x, -1.0f, 1.0f);
    }
}

const std::vector<std::string>& MultiDistScreen::Roles()
{
    static const std::vector<std::string> roles = {"View", "Control", "DistoType"};
    return roles;
}

MultiDistScreen::MultiDistScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : IFXScreen(name, Roles(), parameters)
{
}

void MultiDistScreen::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    mPrettyAlphaAmount = ReadFloat("pretty-alpha-amount", node, style, mPrettyAlphaAmount, context);
    mPaddingXRatio = 0.05f;
    mPaddingYRatio = 0.1f;
    IFXScreen::ReadAttributes(node, context);
}

void MultiDistScreen::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = RoleOf(paramId);
    if (role == kView)
    {
        const float value = ValueOf(paramId);
        if (value != mDrive)
        {
            mDrive = value;
            // The exponent spreads the drive evenly in decibels: 0 gives a gain of about 0.25, and
            // 1 gives about 3.96.
            mGain = std::pow(10.0f, value * 1.2f - 0.6025f);
            MarkCurveDirty();
            RepaintScreen();
        }
    }
    else if (role == kDistoType)
    {
        // The shape is the index of the selected item. It is not compared with the old one, so
        // each notification redraws the curve.
        mType = GetParamController(paramId).GetItemIndex();
        MarkCurveDirty();
        RepaintScreen();
    }
}

void MultiDistScreen::UpdateAfterChildrenLoading()
{
    IFXScreen::UpdateAfterChildrenLoading();
    if (!mParamIds.empty() && RoleId(kView) != -1)
        UpdateViewFromModel(RoleId(kView));
}

void MultiDistScreen::ComputeCurve()
{
    const float w = mCurveAreaWidth;
    const std::size_t n = PixelCount(w);
    if (n < 1 || !(mCurveAreaHeight > 0.0f) || !std::isfinite(mGain))
    {
        ClearGeometry();
        return;
    }
    Points points;
    points.reserve(n + 1);
    // The floor keeps the division below defined when a shape returns 0 for all inputs.
    float peak = 0.001f;
    for (std::size_t i = 0; i <= n; ++i)
    {
        // The input sweeps from -mGain to mGain across the width. With w = 200 and a gain of 2,
        // point 50 gets -1 and point 100 gets 0.
        const float input = (2.0f * static_cast<float>(i) / w - 1.0f) * mGain;
        float raw = DistortionShape(mType, input);
        // An infinite value would make the peak infinite and flatten the other points onto the
        // centre line.
        if (!std::isfinite(raw))
            raw = 0.0f;
        peak = std::max(peak, std::fabs(raw));
        // y holds the raw output for now, since the scale is known only after the whole sweep; the
        // next loop turns it into pixels.
        points.emplace_back(static_cast<float>(i) + mPaddingX, raw);
    }
    for (auto& point : points)
        point.y = (point.y / peak + 1.0f) * 0.5f * mCurveAreaHeight + mPaddingY;
    const float mid = mCurveAreaHeight * 0.5f + mPaddingY;
    SetCurve(points, {{points.back().x, mid}, {mPaddingX, mid}, {mPaddingX, points.front().y}}, 3.0f * ScaleFactor());
}

void MultiDistScreen::DrawCurve(ICanvas& canvas)
{
    if (mPrettyAlphaAmount > 0.0f)
        DrawMirroredGradient(canvas, mPrettyAlphaAmount);
}

// ---- drive and wave folder ----

namespace
{
// One period over the curve area: N + 1 points, the phase stepping by 1 / (W - 1), y from the wave's value.
template <class Wave>
bool SinePeriod(float w, float h, float padX, float padY, Points& points, Wave&& wave)
{
    const std::size_t n = PixelCount(w);
    // A width of at least 2 keeps the divisor w - 1 at 1 or more. On false the points are left as
    // they were, and callers clear their geometry.
    if (!(w >= 2.0f) || n < 1 || !(h > 0.0f))
        return false;
    const float step = 1.0f / (w - 1.0f);
    points.clear();
    points.reserve(n + 1);
    float p = 0.0f;
    for (std::size_t i = 0; i <= n; ++i)
    {
        // wave receives the sine and must answer within -1..1, or the point lands outside the
        // curve area.
        const float value = wave(std::sin(kTwoPi * p));
        points.emplace_back(static_cast<float>(i) + padX, (value + 1.0f) * h * 0.5f + padY);
        p += step;
    }
    return true;
}
} // namespace

const std::vector<std::string>& DriveScreen::Roles()
{
    static const std::vector<std::string> roles = {"View", "Control"};
    return roles;
}

DriveScreen::DriveScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : IFXScreen(name, Roles(), parameters)
{
}

void DriveScreen::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    mLineThickness = ReadFloat("line-thickness", node, style, mLineThickness, context);
    mGradientAmount = ReadFloat("pretty-alpha-amount", node, style, mGradientAmount, context);
    mPaddingXRatio = 0.05f;
    mPaddingYRatio = 0.1f;
    IFXScreen::ReadAttributes(node, context);
}

void DriveScreen::UpdateViewFromModel(std::int32_t paramId)
{
    if (RoleOf(paramId) != kView)
        return;
    const float value = ValueOf(paramId);
    if (value == mDrive)
        return;
    mDrive = value;
    MarkCurveDirty();
    RepaintScreen();
}

void DriveScreen::UpdateAfterChildrenLoading()
{
    IFXScreen::UpdateAfterChildrenLoading();
    if (RoleId(kView) != -1)
        UpdateViewFromModel(RoleId(kView));
}

void DriveScreen::ComputeCurve()
{
    // A drive of 0 leaves the sine as it is. A drive of 1 doubles it, so everything beyond 0.5 is
    // clipped flat.
    const float gain = mDrive + 1.0f;
    Points points;
    if (!SinePeriod(mCurveAreaWidth, mCurveAreaHeight, mPaddingX, mPaddingY, points,
                    [gain](float s) { return std::clamp(s * gain, -1.0f, 1.0f); }))
    {
        ClearGeometry();
        return;
    }
    const float mid = mCurveAreaHeight * 0.5f + mPaddingY;
    SetCurve(points, {{mCurveAreaWidth, mid}, {0.0f, mid}, {0.0f, points.front().y}}, mLineThickness * ScaleFactor());
}

void DriveScreen::DrawCurve(ICanvas& canvas)
{
    if (mGradientAmount > 0.0f)
        DrawMirroredGradient(canvas, mGradientAmount);
}

const std::vector<std::string>& WaveFolderScreen::Roles()
{
    static const std::vector<std::string> roles = {"FoldView", "FoldControl", "FoldType"};
    return roles;
}

const WaveFolderScreen::Table& WaveFolderScreen::FoldTable(int type)
{
    // Built once, on the first call, then shared by all callers. All three tables hold one period
    // and start at 0.
    static const std::array<Table, 3> tables = [] {
        std::array<Table, 3> t {};
        for (int i = 0; i < kTableSize; ++i)
        {
            const float phase = kTwoPi * static_cast<float>(i) / static_cast<float>(kTableSize);
            const auto index = static_cast<std::size_t>(i);
            t[0][index] = std::sin(phase);
            const float f = static_cast<float>(i) / 512.0f;
            // Triangle: 1 at entry 512, 0 at 1024, -1 at 1536, then back up towards 0.
            t[1][index] = i <= 512 ? f : (i <= 1536 ? 2.0f - f : f - 4.0f);
            t[2][index] = 0.81f * std::sin(phase) + 0.405f * std::sin(3.0f * phase) + 0.2025f * std::sin(4.0f * phase);
        }
        return t;
    }();
    return tables[static_cast<std::size_t>(std::clamp(type, 0, 2))];
}

float WaveFolderScreen::Lookup(const Table& table, float q)
{
    // The size limit keeps the conversion to a 64-bit integer below well defined; such positions
    // also read as 0.
    if (!std::isfinite(q) || std::fabs(q) > 1.0e9f)
        return 0.0f;
    const float m = std::floor(q);
    // The mask wraps positions below zero as well: -1 becomes 2047. It works only while kTableSize
    // is a power of two.
    const auto k = static_cast<std::size_t>(static_cast<std::int64_t>(m) & (kTableSize - 1));
    const float t0 = table[k];
    // The last entry has no right neighbour in the array, so its value is held up to the wrap.
    const float t1 = k < kTableSize - 1 ? table[k + 1] : t0;
    return t0 + (t1 - t0) * (q - m);
}

WaveFolderScreen::WaveFolderScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : IFXScreen(name, Roles(), parameters)
{
}

void WaveFolderScreen::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    mGradientAmount = ReadFloat("pretty-alpha-amount", node, style, mGradientAmount, context);
    mPaddingXRatio = 0.05f;
    mPaddingYRatio = 0.1f;
    IFXScreen::ReadAttributes(node, context);
}

void WaveFolderScreen::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = RoleOf(paramId);
    if (role == kFoldView)
    {
        const float amount = mFoldMapping.NormalizedToMapped(ValueOf(paramId));
        if (amount != mFoldAmount)
        {
            mFoldAmount = amount;
            MarkCurveDirty();
        }
    }
    else if (role == kFoldType)
    {
        const int type = GetParamController(paramId).GetItemIndex();
        if (type != mFoldType)
        {
            mFoldType = type;
            MarkCurveDirty();
        }
    }
    if (mCurveDirty)
        RepaintScreen();
}

void WaveFolderScreen::UpdateAfterChildrenLoading()
{
    IFXScreen::UpdateAfterChildrenLoading();
    if (RoleId(kFoldView) != -1)
        UpdateViewFromModel(RoleId(kFoldView));
    // The fold type is optional: with fewer than three bound parameters the type stays as it is.
    if (mParamIds.size() >= 3 && RoleId(kFoldType) != -1)
        UpdateViewFromModel(RoleId(kFoldType));
}

void WaveFolderScreen::ComputeCurve()
{
    const Table& table = FoldTable(mFoldType);
    const float a = mFoldAmount;
    // With a maximum of 6 this is 14336, seven whole tables, so a sine of 0 reads entry 0. The
    // largest swing, 6 * 1024 = 6144 either way, keeps the position positive.
    const float offset = mFoldMapping.GetMax() * 2048.0f + 2048.0f;
    Points points;
    const bool drawn = SinePeriod(mCurveAreaWidth, mCurveAreaHeight, mPaddingX, mPaddingY, points, [&](float s) {
        // Below 1 the amount blends the plain sine with the sine folded at unit depth. On table 0
        // with a = 0.5 and s = 1 the position is entry 1024, about 0, and the result is 0.5. At a
        // = 1 both branches agree, because 4096 and the offset are both whole tables.
        if (a < 1.0f)
            return (Lookup(table, s * 1024.0f + 4096.0f) - s) * std::max(a, 0.0f) + s;
        return Lookup(table, a * s * 1024.0f + offset);
    });
    if (!drawn)
    {
        ClearGeometry();
        return;
    }
    const float mid = mCurveAreaHeight * 0.5f + mPaddingY;
    SetCurve(points, {{mCurveAreaWidth, mid}, {0.0f, mid}, {0.0f, points.front().y}}, 3.0f * ScaleFactor());
}

void WaveFolderScreen::DrawCurve(ICanvas& canvas)
{
    if (mGradientAmount > 0.0f)
        DrawMirroredGradient(canvas, mGradientAmount);
}
} // namespace JuceVelmoraLib::KxCommon
