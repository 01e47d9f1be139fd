/*
 * Turns parameter values into horizontal shifts and opacities for copies of one sine wave.
 * SetPadding derives the offsets from the size and flags a size change, ComputeCurve consumes that
 * flag to build the polygon and outline strip, and the draw methods place the strip at shifts
 * worked out from the stored values. UpdateViewFromModel stores a shown value, marks the curve
 * dirty and repaints, so a value change moves the copies without sampling the sine again.
 * SetPadding has to run before ComputeCurve can produce a wave.
 */
#include "kxcommon/src/gui/effects/ModulationScreens.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib::KxCommon
{
namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kSpread = 1.0f;
} // namespace

void ShiftedWaveScreen::SetPadding(float width, float height)
{
    mPaddingX = 0.0f;
    mPaddingY = 0.1f * height;
    // A width of 200 gives a minimum offset of 10 and a period of 60, which leaves 140 for the
    // wave, so a copy shifted by the full mPeriod ends exactly at the right edge.
    mMinimumOffset = 0.05f * width;
    mPeriod = 0.3f * width;
    mSizeChanged = true;
}

void ShiftedWaveScreen::ComputeCurve()
{
    // The curve is also marked dirty when just a value changed; the polygon and strip still fit
    // the size then and are kept.
    if (!mSizeChanged)
        return;
    mSizeChanged = false;
    const float length = Width() - mPeriod;
    const std::size_t count = PixelCount(length + 1.0f);
    // The negated comparisons also catch NaN. The flag is already cleared, so the geometry stays
    // empty until SetPadding runs again.
    if (!(length > 0.0f) || count < 2 || !(mCurveAreaHeight > 0.0f))
    {
        ClearGeometry();
        return;
    }
    const float step = 1.0f / length;
    Points points;
    points.reserve(count);
    float t = 0.0f;
    for (std::size_t j = 0; j < count; ++j)
    {
        // A length of 140 gives 141 points, one per pixel, with t going from 0 to 1; y swings over
        // the whole curve area around its middle.
        points.emplace_back(t * length, (std::sin(kTwoPi * t) + 1.0f) * mCurveAreaHeight * 0.5f + mPaddingY);
        t += step;
    }
    const float mid = mCurveAreaHeight * 0.5f + mPaddingY;
    // The closing points lead back along the centre line, so the fill lies between the wave and
    // that line.
    SetCurve(points, {{length, mid}, {0.0f, mid}, {0.0f, points.front().y}}, mLineThickness * ScaleFactor());
}

void ShiftedWaveScreen::DrawCurve(ICanvas& canvas)
{
    DrawMirroredGradient(canvas, GetFillAmount(), GetBodyShift());
}

// ---- flanger ----

const std::vector<std::string>& FlangerScreen::Roles()
{
    static const std::vector<std::string> roles = {"DelayView", "DelayControl", "FeedbackView", "FeedbackControl"};
    return roles;
}

FlangerScreen::FlangerScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : ShiftedWaveScreen(name, Roles(), parameters)
{
}

void FlangerScreen::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = RoleOf(paramId);
    // Changes of the control roles are ignored: the picture follows the view roles, while drags
    // edit the control ones.
    if (role != kDelayView && role != kFeedbackView)
        return;
    const float value = ValueOf(paramId);
    float& shown = role == kDelayView ? mDelay : mFeedback;
    if (value != shown)
    {
        shown = value;
        MarkCurveDirty();
    }
    if (mCurveDirty)
        RepaintScreen();
}

float FlangerScreen::GetBodyShift() const
{
    // Algebraically the same as GetSecondCopy, which keeps the fill under the delayed wave.
    return mMinimumOffset + (mPeriod - mMinimumOffset) * (1.0f + mDelay) * 0.5f;
}

float FlangerScreen::GetFirstCopy() const
{
    // The copies part evenly around mPeriod / 2: with a minimum offset of 10 and a period of 60
    // they lie at 25 and 35 for a delay of 0, and at 0 and 60 for a delay of 1.
    return (mPeriod - mMinimumOffset) * (1.0f - mDelay) * 0.5f;
}

float FlangerScreen::GetSecondCopy() const
{
    return GetFirstCopy() + mMinimumOffset + (mPeriod - mMinimumOffset) * mDelay;
}

void FlangerScreen::DrawOutline(ICanvas& canvas)
{
    const juce::Colour colour = GetForegroundColour();
    canvas.FillTriangleStrip(Shifted(mOutlineVertices, GetFirstCopy()), colour);
    // Shifted reuses one scratch buffer, so this call overwrites the vertices of the strip drawn
    // before it.
    canvas.FillTriangleStrip(Shifted(mOutlineVertices, GetSecondCopy()), colour);
}

// ---- chorus ----

const std::vector<std::string>& CorlaChorusScreen::Roles()
{
    static const std::vector<std::string> roles = {"RateHzView", "RateSyncedView", "RateHzControl", "RateSyncedControl",
                                                   "Sync",       "DepthView",      "DepthControl"};
    return roles;
}

CorlaChorusScreen::CorlaChorusScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : ShiftedWaveScreen(name, Roles(), parameters)
{
}

void CorlaChorusScreen::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    if (const auto* attribute = XMLUtils::FindAttribute("depth-color", node, style))
        mDepthColour = AColour::GetColourFromAttribute(attribute, context);
    IFXScreen::ReadAttributes(node, context);
}

void CorlaChorusScreen::SetPadding(float width, float height)
{
    ShiftedWaveScreen::SetPadding(width, height);
    // The base call must come first, as it sets mPeriod and mMinimumOffset. With kSpread at 1 the
    // left offset is 0 and the right one equals mPeriod.
    mLeftOffset = (1.0f - kSpread) * (mPeriod - mMinimumOffset) * 0.5f;
    mRightOffset = (mPeriod - mMinimumOffset) * kSpread + mMinimumOffset;
}

void CorlaChorusScreen::UpdateViewFromModel(std::int32_t paramId)
{
    // Unbound roles have the id -1 too, so without this check -1 would match one of them below.
    if (paramId == -1)
        return;
    if ((paramId == RoleId(kRateHzView) && !mSynced) || (paramId == RoleId(kRateSyncedView) && mSynced))
    {
        const float value = ValueOf(paramId);
        if (value != mRate)
            mRate = value;
        MarkCurveDirty();
    }
    else if (paramId == RoleId(kSync))
    {
        const bool synced = GetParamController(paramId).GetItemIndex() > 0;
        if (synced != mSynced)
        {
            // Set before the nested call, which accepts a rate view only when it belongs to the
            // active mode.
            mSynced = synced;
            // The rate shows the view of the mode now active; an unbound view is skipped.
            const std::int32_t view = RoleId(mSynced ? kRateSyncedView : kRateHzView);
            if (view != -1)
                UpdateViewFromModel(view);
        }
    }
    else if (paramId == RoleId(kDepthView))
    {
        const float value = ValueOf(paramId);
        if (value != mDepth)
        {
            mDepth = value;
            MarkCurveDirty();
        }
    }
    if (mCurveDirty)
        RepaintScreen();
}

std::vector<CorlaChorusScreen::Ghost> CorlaChorusScreen::GetGhosts() const
{
    const float half = static_cast<float>(kGhostCount) * 0.5f;
    // The step between ghosts: a depth of 1 and a right offset of 60 give 0.2 x 42 = 8.4 pixels,
    // and a depth of 0 stacks all ghosts on the second copy.
    const float s = (1.0f / half) * mDepth * (mRightOffset * 0.7f);
    const float x2 = GetSecondCopy();
    const float alpha = static_cast<float>(mDepthColour.getAlpha());
    std::vector<Ghost> ghosts;
    ghosts.reserve(kGhostCount);
    for (int d = -kGhostCount / 2; d <= kGhostCount / 2; ++d)
    {
        if (d == 0)
            continue;
        // j is the distance in steps: d from -5 to -1 gives 1 to 5 leftwards, d from 1 to 5 gives
        // the same rightwards.
        const float j = d < 0 ? half + 1.0f + static_cast<float>(d) : static_cast<float>(d);
        Ghost ghost;
        ghost.mX = d < 0 ? x2 - j * s : x2 + j * s;
        // Opacity grows with distance and rate: for an opaque depth colour a rate of 0 gives 51
        // everywhere, a rate of 1 gives 92 at j = 1 and 255 at j = 5.
        const float a = std::nearbyint((mRate * 0.8f * j / half + 0.2f) * alpha);
        ghost.mAlpha = static_cast<juce::uint8>(std::clamp(a, 0.0f, 255.0f));
        ghosts.push_back(ghost);
    }
    return ghosts;
}

void CorlaChorusScreen::DrawOutline(ICanvas& canvas)
{
    const juce::Colour colour = GetForegroundColour();
    canvas.FillTriangleStrip(Shifted(mOutlineVertices, GetFirstCopy()), colour);
    canvas.FillTriangleStrip(Shifted(mOutlineVertices, GetSecondCopy()), colour);
    for (const auto& ghost : GetGhosts())
        canvas.FillTriangleStrip(Shifted(mOutlineVertices, ghost.mX), mDepthColour.withAlpha(ghost.mAlpha));
}
} // namespace JuceVelmoraLib::KxCommon
