/*
 * Computes and draws the compressor's transfer curve and the unison stage's row of bars. In both,
 * UpdateViewFromModel copies a parameter into a member and marks the curve dirty, and ComputeCurve
 * later turns the members into geometry when the base class updates the curve. The compressor
 * hands its points to SetCurve and fills the enclosed area in DrawCurve. The unison screen leaves
 * the base polygon empty, keeps its own bars and draws them in DrawForeground. Vertical positions
 * count upwards from the bottom padding.
 */
#include "kxcommon/src/gui/effects/CompressorAndUnisonScreens.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib::KxCommon
{
// The order must match the Role enum, since RoleOf returns a position that is compared with those
// constants.
const std::vector<std::string>& CompressorScreen::Roles()
{
    static const std::vector<std::string> roles = {"ThresholdView", "ThresholdControl", "RatioView", "RatioControl",
                                                   "MakeUp"};
    return roles;
}

CompressorScreen::CompressorScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : IFXScreen(name, Roles(), parameters)
{
}

void CompressorScreen::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    mGradientAmount = XMLUtils::GetOptionalAttributeWithMax<float>("pretty-alpha-amount", node, style, mGradientAmount,
                                                                   context.mDoubleConstants, FLT_MAX);
    // These ratios must be set before the base class reads its attributes, because it takes the
    // current members as defaults. Set afterwards, they would overwrite padding given in the XML.
    mPaddingXRatio = 0.13f;
    mPaddingYRatio = 0.1f;
    IFXScreen::ReadAttributes(node, context);
}

// Changes of the two control parameters are ignored here, as the curve follows the view
// parameters. A value equal to the stored one does not mark the curve dirty.
void CompressorScreen::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = RoleOf(paramId);
    if (role == kThresholdView)
    {
        const float value = ValueOf(paramId);
        if (value != mThreshold)
        {
            mThreshold = value;
            MarkCurveDirty();
        }
    }
    else if (role == kRatioView)
    {
        // The view shows the value through the control's knob mapping; without the control there is no
        // mapping to read it with, so the ratio stays (no other parameter's mapping stands in).
        if (RoleId(kRatioControl) == -1)
        {
            CLOG("gui", LogLevel::Warning, GetNameUtf8(), ": RatioView needs RatioControl bound; ratio left at ",
                 mRatio);
            return;
        }
        const float value = ValueOf(paramId);
        // The mapper turns the normalised value into the real ratio that ComputeCurve divides by.
        const float ratio = GetParamControllerAt(kRatioControl).GetMapper().NormalizedToMapped(value);
        if (ratio != mRatio)
        {
            mRatio = ratio;
            MarkCurveDirty();
        }
    }
    else if (role == kMakeUp)
    {
        const bool makeUp = ValueOf(paramId) > 0.5f;
        if (makeUp != mMakeUp)
        {
            mMakeUp = makeUp;
            MarkCurveDirty();
        }
    }
    if (mCurveDirty)
        RepaintScreen();
}

void CompressorScreen::ComputeCurve()
{
    const float w = mCurveAreaWidth;
    const std::size_t n = PixelCount(w);
    const float t = mThreshold;
    const float r = mRatio;
    // The negated comparisons also catch NaN, and a zero or non-finite ratio would spoil the
    // division below. In these cases the old geometry is dropped rather than left on screen.
    if (!(w > 0.0f) || n < 1 || !(mCurveAreaHeight > 0.0f) || !std::isfinite(r) || r == 0.0f)
    {
        ClearGeometry();
        return;
    }
    // The offset is the distance from the curve's right end to full level, and half of it is added
    // to each point. With t = 0.5 and r = 4 the curve ends at 0.625, the offset is 0.375, and the
    // raised end lies at 0.8125.
    const float offset = mMakeUp ? 1.0f - (1.0f - t) / r - t : 0.0f;
    const float step = 1.0f / w;
    Points points;
    points.reserve(n + 1);
    float u = 0.0f;
    // There is one point per whole pixel plus the end point: a width of 444 gives 445 points, x
    // running from 0 to 444.
    for (std::size_t i = 0; i <= n; ++i)
    {
        // Both branches give t at u = t, so the knee has no jump.
        const float g = u > t ? (u - t) / r + t : u;
        points.emplace_back(static_cast<float>(i), (offset * 0.5f + g) * mCurveAreaHeight + mPaddingY);
        u += step;
    }
    // The three closing points run down the right side, along the bottom and back up to the first
    // point. They belong to the filled polygon only, so the outline follows just the curve.
    SetCurve(points, {{w, mPaddingY}, {0.0f, mPaddingY}, {0.0f, points.front().y}}, 2.0f * ScaleFactor());
}

void CompressorScreen::DrawCurve(ICanvas& canvas)
{
    if (!(mGradientAmount > 0.0f))
        return;
    const juce::Colour colour = GetCurveColour();
    const juce::Colour clear = colour.withAlpha(juce::uint8(0));
    const juce::Colour top = colour.withAlpha(AlphaOf(mGradientAmount));
    using P = juce::Point<float>;
    const float y0 = mPaddingY;
    const float y1 = mCurveAreaHeight + mPaddingY;
    // Corners go bottom left, top left, top right, bottom right, and the colours follow that
    // order: transparent at the bottom, strongest at the top. Render clips this full-width quad to
    // the curve's polygon.
    canvas.FillGradientQuad({P(0.0f, y0), P(0.0f, y1), P(Width(), y1), P(Width(), y0)}, {clear, top, top, clear});
}

// ---- unison ----

const std::vector<std::string>& UnisonScreen::Roles()
{
    static const std::vector<std::string> roles = {"VoicesView", "VoicesControl", "DetuneView", "DetuneControl",
                                                   "BlendView"};
    return roles;
}

UnisonScreen::UnisonScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : IFXScreen(name, Roles(), parameters)
{
}

// Fixed shares of the size replace the base class's padding ratios, which have no effect on this
// screen.
void UnisonScreen::SetPadding(float width, float height)
{
    mPaddingX = 0.06f * width;
    mPaddingY = 0.08f * height;
}

void UnisonScreen::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = RoleOf(paramId);
    // The item index starts at 0, so the first item means one voice.
    if (role == kVoicesView)
        mVoices = static_cast<float>(GetParamController(paramId).GetItemIndex() + 1);
    else if (role == kBlendView)
        mBlend = ValueOf(paramId);
    else if (role == kDetuneView)
        mDetune = ValueOf(paramId);
    else
        return;
    MarkCurveDirty();
    RepaintScreen();
}

void UnisonScreen::ComputeCurve()
{
    const float available = Width() - 2.0f * mPaddingX;
    const float availableHeight = Height() - mPaddingY;
    // The square root makes small detunes visible: 0 gives 15% of the available width, 0.25 gives
    // 57.5% and 1 gives all of it. The max keeps a negative detune out of the root.
    const float spread = (std::sqrt(std::max(mDetune, 0.0f)) * 0.85f + 0.15f) * available;
    const float start = (available - spread - mBarWidth) * 0.5f;
    mBarWidth = 3.0f * ScaleFactor();
    // The count is odd, so there is always a middle bar: one voice gives 3 bars, two give 5.
    // Before a voice count has arrived mVoices is 0 and a single bar results, which is handled
    // apart because the step would divide by zero.
    const std::size_t n = PixelCount(2.0f * mVoices + 1.0f);
    if (n < 1 || !(available > 0.0f) || !(availableHeight > 0.0f))
    {
        mBars.clear();
        return;
    }
    mBars.resize(n);
    if (n == 1)
    {
        // One bar stands centred at the full height.
        mBars[0] = {mPaddingX + (available - mBarWidth) * 0.5f, availableHeight};
        return;
    }
    const float step = 1.0f / static_cast<float>(n - 1);
    const std::size_t half = n / 2;
    for (std::size_t i = 0; i < n; ++i)
    {
        const float x = mPaddingX + start + static_cast<float>(i) * spread * step;
        float y = availableHeight;
        if (i < half)
        {
            const float u = static_cast<float>(i) * step;
            // Unblended heights grow with the square of the position, from 0.2 at the edge towards
            // 1 at the centre. With 5 bars, i = 1 gives u = 0.25 and a height of 0.4. Blending
            // moves the bars towards full height, reached at a blend of 1.
            y = ((3.2f * u * u + 0.2f) * (1.0f - mBlend) + mBlend) * availableHeight;
        }
        else if (i > half)
            y = mBars[n - 1 - i].y;
        // Bars right of the centre copy the height of their mirror image, which is already stored
        // because the loop runs from left to right.
        mBars[i] = {x, y};
    }
}

// The alpha depends on the ratio of padding to curve height, not on the size itself. With 8%
// padding t is about 0.19 and the result is 188 at any height; a height of zero gives 0.
juce::uint8 UnisonScreen::GetBottomAlpha() const
{
    const float h = mCurveAreaHeight;
    const float t = h > 0.0f ? 2.0f * mPaddingY / h : 0.0f;
    const float r = 1.0f - t;
    const float k = std::max(0.0f, 1.0f - r * r * r * r);
    const float alpha = std::nearbyint((2.0f - k) * k * 230.0f);
    return static_cast<juce::uint8>(std::clamp(alpha, 0.0f, 255.0f));
}

void UnisonScreen::DrawForeground(ICanvas& canvas)
{
    const juce::Colour colour = GetForegroundColour();
    const juce::Colour bottom = colour.withAlpha(GetBottomAlpha());
    const juce::Colour top = colour.withAlpha(kTopAlpha);
    using P = juce::Point<float>;
    for (const auto& bar : mBars)
        canvas.FillGradientQuad(
            {P(bar.x, mPaddingY), P(bar.x, bar.y), P(bar.x + mBarWidth, bar.y), P(bar.x + mBarWidth, mPaddingY)},
            {bottom, top, top, bottom});
}

// The bars are appended to the base geometry, since they are not part of the polygon or the
// outline.
std::vector<float> UnisonScreen::GetGeometry() const
{
    std::vector<float> all = IFXScreen::GetGeometry();
    for (const auto& bar : mBars)
        all.insert(all.end(), {bar.x, bar.y});
    all.push_back(mBarWidth);
    return all;
}
} // namespace JuceVelmoraLib::KxCommon
