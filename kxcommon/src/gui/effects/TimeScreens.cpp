/*
 * Lays out and draws the echoes of two delay effects, one as a tilted row of dots and the other as
 * taps around a centre line. The constructors read the step count from the synced time control,
 * and that count scales both the synced time and the number of echoes. Updates store values and
 * mark the curve dirty where the layout depends on them; ComputeCurve then refills the lists that
 * the draw methods and GetGeometry read. Padding comes first, as it also sets the dot size or tap
 * width used by the layout.
 */
#include "kxcommon/src/gui/effects/TimeScreens.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/graphics/Canvas.h"

#include "basictools/InterpolateCurve.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace JuceVelmoraLib::KxCommon
{
namespace
{
// Grid lines and taps past this many come from degenerate sizes.
constexpr std::size_t kMaxItems = 4096;

// The number of values of a bound discrete role plus one, at least 2; the fallback when unbound.
float StepsOf(IParameterController* controller, float fallback, bool needDiscrete)
{
    // The pitch-shift screen accepts any controller here, while the delay screen insists on a
    // discrete one and otherwise keeps its fallback.
    if (controller == nullptr || (needDiscrete && !controller->IsDiscrete()))
        return fallback;
    // The floor of 2 keeps the callers' (steps - 2) factor from going negative; 8 items give 9
    // steps.
    return std::max(2.0f, static_cast<float>(controller->GetItemCount() + 1));
}
} // namespace

// ---- pitch-shift delay ----

const std::vector<std::string>& PitchShiftDelayScreen::Roles()
{
    static const std::vector<std::string> roles = {"TimeView", "TimeSyncView", "TimeControl", "TimeSyncControl",
                                                   "Sync",     "Feedback",     "PitchShift",  "PitchShiftControl",
                                                   "Offset"};
    return roles;
}

PitchShiftDelayScreen::PitchShiftDelayScreen(const std::string& name,
                                             const DeclarativeUI::ParametersAttributes& parameters)
    : IFXScreen(name, Roles(), parameters)
{
    // The synced time control is the fourth role, hence the size check before its id is looked up;
    // -1 marks an unbound role.
    if (mParamIds.size() >= 4 && RoleId(kTimeSyncControl) != -1)
        mSteps = StepsOf(&GetParamController(RoleId(kTimeSyncControl)), 2.0f, false);
}

void PitchShiftDelayScreen::SetPadding(float width, float height)
{
    mPaddingX = 0.0f;
    mPaddingY = height * 0.1f;
    mDotSize = width * 0.012f;
}

void PitchShiftDelayScreen::UpdateViewFromModel(std::int32_t paramId)
{
    // Unbound roles also have the id -1, so without this return such an update would match the
    // first unbound role below.
    if (paramId == -1)
        return;
    const auto value = [&] { return ValueOf(paramId); };
    const auto changed = [&](auto& field, auto next) {
        if (field == next)
            return false;
        field = next;
        return true;
    };
    if (paramId == RoleId(kTimeView))
    {
        // While synced, this role drives the synced time, and mTime keeps its last free value.
        if (mSync)
            mSyncedTime = (mSteps - 2.0f) * value();
        else
            mTime = value();
        MarkCurveDirty();
    }
    else if (paramId == RoleId(kTimeSyncView))
    {
        mSyncedTime = (mSteps - 2.0f) * value();
        MarkCurveDirty();
    }
    else if (paramId == RoleId(kSync))
    {
        if (changed(mSync, value() > 0.0f))
            MarkCurveDirty();
    }
    else if (paramId == RoleId(kFeedback))
    {
        if (changed(mFade, 1.0f - value()))
            MarkCurveDirty();
    }
    else if (paramId == RoleId(kOffset))
    {
        // The distance from the middle position: 0.5 gives no halo height, 0.25 gives half and
        // both ends give full. The halo is sized while drawing, so a repaint is enough and the
        // dots are kept.
        if (changed(mOffset, std::fabs(2.0f * value() - 1.0f)))
            RepaintScreen();
    }
    else if (paramId == RoleId(kPitchShift))
    {
        if (changed(mPitch, value()))
            MarkCurveDirty();
    }
    if (mCurveDirty)
        RepaintScreen();
}

void PitchShiftDelayScreen::ComputeCurve()
{
    // Both modes run from mSteps echoes at the shortest time down to 2 at the longest. With 9
    // steps, a free time of 0.5 gives 5.5 echoes.
    mEchoCount = mSync ? (mSteps - mSyncedTime - 2.0f) + 2.0f : (1.0f - mTime) * (mSteps - 2.0f) + 2.0f;
    mDots.clear();
    mGrid.clear();
    const float w = mCurveAreaWidth;
    const float h = mCurveAreaHeight;
    // Leaves room for the radius of the large first dot (1.5 dot sizes) and of a normal last one
    // (1), so neither is cut off at the sides.
    const float wd = w - 2.5f * mDotSize;
    if (!(w > 0.0f) || !(h > 0.0f) || !(wd > 0.0f) || !std::isfinite(mEchoCount))
        return;
    // The row starts at (1 - pitch) of the height and the slope brings it to pitch at the far end,
    // so it turns about the middle. A pitch of 0.75 rises from a quarter to three quarters, and
    // 0.5 is flat.
    mBaseY = (1.0f - mPitch) * h + mPaddingY;
    mSlope = 2.0f * h * (mPitch - 0.5f) / wd;
    // The line spacing as a share of the height: one half at a centred pitch, shrinking evenly to
    // 1/11 at either extreme.
    const float g = mPitch < 0.5f ? mPitch * 0.8181819f + 0.09090909f : 0.9090909f - mPitch * 0.8181819f;
    const float step = h * g;
    mGrid.push_back({mBaseY - 1.0f, mBaseY + 1.0f});
    // A zero or negative step would never carry the loops below to their edges.
    if (step > 0.0f)
    {
        for (float y = mBaseY - step; y >= mPaddingY - 1.0f && mGrid.size() < kMaxItems; y -= step)
            mGrid.push_back({y - 1.0f, y});
        for (float y = mBaseY + step; y <= mPaddingY + h && mGrid.size() < kMaxItems; y += step)
            mGrid.push_back({y - 1.0f, y});
    }
    const std::size_t n = std::min(PixelCount(std::ceil(mEchoCount)), kMaxItems);
    for (std::size_t i = 0; i < n; ++i)
    {
        // With one echo or fewer there is a single dot at the start.
        const float m = mEchoCount > 1.0f ? static_cast<float>(i) / (mEchoCount - 1.0f) : 0.0f;
        // A fractional count is rounded up for the loop, and this drops the dot that would land
        // past the end. With 5.5 echoes the sixth has m = 5 / 4.5, so five dots remain.
        if (m > 1.0f || (mEchoCount <= 1.0f && i > 0))
            break;
        Dot dot;
        dot.mCentre = {m * wd + 1.5f * mDotSize, m * wd * mSlope + mBaseY};
        dot.mRadius = i == 0 ? 1.5f * mDotSize : mDotSize;
        const float q = m * mFade * 0.9f;
        // Opacity falls along the row by at most 90 %, reached at the last position with zero
        // feedback. The outer cases keep the cast within a byte.
        dot.mAlpha = q >= 1.0f   ? 0
                     : q <= 0.0f ? 255
                                 : static_cast<juce::uint8>(std::nearbyint(255.0f - m * mFade * 229.5f));
        mDots.push_back(dot);
    }
}

void PitchShiftDelayScreen::DrawBackground(ICanvas& canvas)
{
    const juce::Colour colour = GetBackgroundColour();
    for (const auto& line : mGrid)
        canvas.FillRectangle({mPaddingX, line.mBottom, mCurveAreaWidth, line.mTop - line.mBottom}, colour);
}

void PitchShiftDelayScreen::DrawForeground(ICanvas& canvas)
{
    const juce::Colour halo = GetCurveColour().withAlpha(juce::uint8(64));
    const juce::Colour foreground = GetForegroundColour();
    for (const auto& dot : mDots)
    {
        // The halo goes first so that its dot lies on top; its alpha is fixed and does not fade
        // with the dot.
        canvas.FillEllipse(dot.mCentre, mDotSize, GetHaloHeight(), halo);
        canvas.FillEllipse(dot.mCentre, dot.mRadius, dot.mRadius, foreground.withAlpha(dot.mAlpha));
    }
}

std::vector<float> PitchShiftDelayScreen::GetGeometry() const
{
    // A flat list without counts: five scalars, then three values per dot, then two per grid line.
    // Dot alphas are not included.
    std::vector<float> all = {mEchoCount, mBaseY, mSlope, mDotSize, GetHaloHeight()};
    for (const auto& dot : mDots)
        all.insert(all.end(), {dot.mCentre.x, dot.mCentre.y, dot.mRadius});
    for (const auto& line : mGrid)
        all.insert(all.end(), {line.mBottom, line.mTop});
    return all;
}

// ---- delay ----

const std::vector<std::string>& DelayScreen::Roles()
{
    static const std::vector<std::string> roles = {"TimeView",     "TimeSyncView", "TimeControl",     "TimeSyncControl",
                                                   "Sync",         "FeedbackView", "FeedbackControl", "LPFreq",
                                                   "StereoSpread", "StereoWidth",  "Pingpong"};
    return roles;
}

DelayScreen* DelayScreen::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    // The unique_ptr frees the screen if a later step throws; on success release() hands ownership
    // to the caller.
    auto screen = std::make_unique<DelayScreen>(name, parameters);
    DeclarativeUI::ApplyParametersAttributes(*screen, *screen, context.mParamTooltipManager, parameters);
    screen->ReadAttributes(node, context);
    return screen.release();
}

DelayScreen::DelayScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : IFXScreen(name, Roles(), parameters)
{
    if (mParamIds.size() >= 4 && RoleId(kTimeSyncControl) != -1)
        mStepCount = StepsOf(&GetParamController(RoleId(kTimeSyncControl)), 10.0f, true);
}

void DelayScreen::SetPadding(float width, float height)
{
    mPaddingX = 0.0f;
    mPaddingY = 0.1f * height;
    // Even at the full step count the taps fill only 40 % of the width, which keeps the gaps
    // positive. Ten steps on 500 pixels give taps of 20.
    mTapWidth = 0.4f / mStepCount * width;
}

void DelayScreen::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1)
        return;
    const float v = ValueOf(paramId);
    const auto take = [&](float& field) {
        if (field != v)
        {
            field = v;
            MarkCurveDirty();
        }
    };
    // These tests are independent, not an else chain, so a parameter bound to several roles can
    // update more than one field.
    if (paramId == RoleId(kTimeView))
    {
        if (mSynced)
            mSyncedTime = (mStepCount - 2.0f) * v;
        else
            mTime = v;
        MarkCurveDirty();
    }
    if (paramId == RoleId(kTimeSyncView))
    {
        mSyncedTime = (mStepCount - 2.0f) * v;
        MarkCurveDirty();
    }
    if (paramId == RoleId(kSync) && (v > 0.0f) != mSynced)
    {
        mSynced = v > 0.0f;
        MarkCurveDirty();
    }
    if (paramId == RoleId(kFeedbackView))
        take(mFeedback);
    if (paramId == RoleId(kStereoSpread))
        take(mStereoSpread);
    if (paramId == RoleId(kStereoWidth))
        take(mStereoWidth);
    if (paramId == RoleId(kLPFreq))
    {
        // The glow changes, the taps stay.
        if (mLowPass != v)
        {
            mLowPass = v;
            RepaintScreen();
        }
        return;
    }
    if (paramId == RoleId(kPingpong) && (v > 0.0f) != mPingPong)
    {
        mPingPong = v > 0.0f;
        MarkCurveDirty();
    }
    if (mCurveDirty)
        RepaintScreen();
}

void DelayScreen::ComputeCurve()
{
    mLeftTaps.clear();
    mRightTaps.clear();
    const float width = Width();
    const float h = mCurveAreaHeight;
    if (!(width > 0.0f) || !(h > 0.0f))
        return;
    const float n = mSynced ? mStepCount - mSyncedTime : 2.0f + (1.0f - mTime) * (mStepCount - 2.0f);
    const std::size_t count = std::min(PixelCount(std::ceil(n)), kMaxItems);
    // The spacing below divides by n - 1 or count - 1; the negated test also rejects NaN.
    if (!(n > 1.0f) || count < 2)
        return;
    const auto r = [&](float x) {
        // Tap height over x: half the area at the left edge, falling to feedback times the padding
        // at the right. More feedback gives a higher end and a gentler bend, the shape going from
        // -15 to -2.
        return WrapperLib::InterpolateCurve(0.0f, h * 0.5f, width, mFeedback * mPaddingY, x, mFeedback * 13.0f - 15.0f);
    };
    if (mPingPong)
    {
        // Uses the fractional n, so the spacing changes smoothly with the time. At 500 pixels,
        // taps of 20 and n = 5.5 the spacing is 106.7, and the sixth tap starts at 533, past the
        // right edge.
        const float gap = (width - n * mTapWidth) / (n - 1.0f);
        for (std::size_t i = 0; i < count; ++i)
        {
            const float x = (gap + mTapWidth) * static_cast<float>(i);
            const float tap = r(x);
            // The stereo width lowers the weaker side of each pair: at 0 both sides are equal, at
            // 1 the weaker one vanishes and the taps strictly alternate.
            const float reduced = tap * (1.0f - mStereoWidth);
            mLeftTaps.emplace_back(x, i % 2 == 0 ? reduced : tap);
            mRightTaps.emplace_back(x, i % 2 == 0 ? tap : reduced);
        }
        return;
    }
    const float a = mStereoSpread + 1.0f;
    // Uses the whole count, unlike ping-pong, so the last left tap ends exactly at the right edge.
    const float gap = (width - mTapWidth * static_cast<float>(count)) / static_cast<float>(count - 1);
    const float rightSpacing = gap * a + mTapWidth;
    // The spread widens only the right channel's gaps, so fewer taps start inside the width. For
    // 500 pixels, six left taps of 20 and a gap of 76, spread 0 gives the same six on the right;
    // spread 1 spaces them by 172 and leaves three.
    const std::size_t count2 = rightSpacing > 0.0f ? std::min(PixelCount(std::ceil(width / rightSpacing)), kMaxItems)
                                                   : 0;
    float x = 0.0f;
    for (std::size_t i = 0; i < count; ++i, x += gap + mTapWidth)
        mLeftTaps.emplace_back(x, r(x));
    x = 0.0f;
    for (std::size_t i = 0; i < count2; ++i, x += rightSpacing)
        mRightTaps.emplace_back(x, r(x));
}

void DelayScreen::DrawBackground(ICanvas& canvas)
{
    const float mid = mCurveAreaHeight * 0.5f + mPaddingY;
    canvas.FillRectangle({mPaddingX, mid - 1.0f, mCurveAreaWidth - mPaddingX, 1.0f}, GetBackgroundColour());
}

juce::uint8 DelayScreen::GetGlowAlpha() const
{
    return AlphaOf(0.2f + 0.3f * mLowPass);
}

void DelayScreen::DrawForeground(ICanvas& canvas)
{
    const juce::Colour colour = GetCurveColour();
    const juce::Colour cap = GetForegroundColour();
    const float g = static_cast<float>(GetGlowAlpha());
    const float mid = mCurveAreaHeight * 0.5f + mPaddingY;
    using P = juce::Point<float>;
    // The sign mirrors the right taps below the centre line; the stored heights themselves are not
    // negated.
    for (const auto& [taps, sign] : {std::pair<const Points*, float>(&mLeftTaps, 1.0f), {&mRightTaps, -1.0f}})
        for (const auto& tap : *taps)
        {
            const float top = mid + sign * tap.y;
            const float e = 2.0f * tap.y / mCurveAreaHeight - 1.0f;
            // A brightness from the height, 1 for a tap of half the area and 0 for a flat one. It
            // stays high for long: a tap half as tall still gets 1 - 0.125 = 0.875.
            const float k = std::max(0.0f, e * e * e + 1.0f);
            // (2 - k) * k lifts the middle values further, so 0.875 becomes about 0.98 and the
            // glow dims later than the cap.
            const auto glow = static_cast<juce::uint8>(std::min(255.0f, std::nearbyint((2.0f - k) * k * g)));
            canvas.FillGradientQuad(
                {P(tap.x, top), P(tap.x, mid), P(tap.x + mTapWidth, mid), P(tap.x + mTapWidth, top)},
                {colour.withAlpha(glow), colour.withAlpha(juce::uint8(0)), colour.withAlpha(juce::uint8(0)),
                 colour.withAlpha(glow)});
            canvas.FillRectangle({tap.x, top - 1.0f, mTapWidth, 2.0f}, cap.withAlpha(AlphaOf(k)));
        }
}

std::vector<float> DelayScreen::GetGeometry() const
{
    std::vector<float> all = {mTapWidth};
    // Left taps, then right, with no separator: a reader needs the tap counts to split the list.
    for (const auto* taps : {&mLeftTaps, &mRightTaps})
        for (const auto& tap : *taps)
            all.insert(all.end(), {tap.x, tap.y});
    return all;
}
} // namespace JuceVelmoraLib::KxCommon
