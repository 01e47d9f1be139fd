/*
 * Turns parameter values into a reverb decay envelope and a stereo wedge, both on a canvas where
 * larger y is higher. An update stores the value and asks for a repaint; a value that shapes the
 * geometry also marks the curve dirty. ComputeCurve rebuilds the points from those stored values
 * and the padded curve area, so the padding must be set before it runs. The draw methods read the
 * results and change no state.
 */
#include "kxcommon/src/gui/effects/ReverbScreen.h"

#include "jucevelmoralib/src/graphics/Canvas.h"

#include "basictools/InterpolateCurve.h"

#include <cmath>

namespace JuceVelmoraLib::KxCommon
{
const std::vector<std::string>& ReverbScreen::Roles()
{
    static const std::vector<std::string> roles = {"Size", "DecayView", "DecayControl", "Damping"};
    return roles;
}

ReverbScreen::ReverbScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : IFXScreen(name, Roles(), parameters)
{
}

void ReverbScreen::SetPadding(float width, float height)
{
    mPaddingX = width * 0.08f;
    mPaddingY = height * 0.15f;
}

void ReverbScreen::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = RoleOf(paramId);
    // DecayControl maps to no field: it is only the drag target, and the picture follows
    // DecayView.
    float* shown = role == kSize ? &mSize : role == kDecayView ? &mDecay : role == kDamping ? &mDamping : nullptr;
    if (shown == nullptr)
        return;
    const float value = ValueOf(paramId);
    if (value != *shown)
    {
        *shown = value;
        MarkCurveDirty();
    }
    // Tests the flag, not the change, so a curve already marked dirty is repainted even when this
    // value is the same.
    if (mCurveDirty)
        RepaintScreen();
}

void ReverbScreen::ComputeCurve()
{
    const float w = mCurveAreaWidth;
    const std::size_t n = PixelCount(w);
    // Guards the division by w below; the negated comparison also catches a NaN height.
    if (n < 1 || !(mCurveAreaHeight > 0.0f))
    {
        ClearGeometry();
        return;
    }
    // The decay sets where silence begins, from 30 % to 100 % of the width. A decay of 0.5 gives
    // 0.65, so a 200 pixel area reaches zero near pixel 130.
    const float end = mDecay * 0.7f + 0.3f;
    const float shape = -2.0f - (1.0f - mSize) * 10.0f;
    Points points;
    points.reserve(n + 2);
    points.emplace_back(mPaddingX, mPaddingY);
    float t = 0.0f;
    for (std::size_t i = 1; i <= n + 1; ++i)
    {
        // Past the end the level is held at zero instead of running the interpolation outside its
        // range.
        const float level = t > end ? 0.0f : WrapperLib::InterpolateCurve(0.0f, 1.0f, end, 0.0f, t, shape);
        points.emplace_back(static_cast<float>(i) + mPaddingX, level * mCurveAreaHeight + mPaddingY);
        t += 1.0f / w;
    }
    // The two extra points lead back along the baseline, from the right end to the left.
    SetCurve(points, {{mPaddingX + w, mPaddingY}, {mPaddingX, mPaddingY}}, 2.0f * ScaleFactor());
}

juce::uint8 ReverbScreen::GetTopAlpha() const
{
    return AlphaOf(0.1f + 0.3f * mDamping);
}

void ReverbScreen::DrawCurve(ICanvas& canvas)
{
    const juce::Colour body = GetCurveColour();
    const float bottom = mPaddingY;
    const float top = mPaddingY + mCurveAreaHeight;
    using P = juce::Point<float>;
    canvas.FillGradientQuad({P(0.0f, bottom), P(0.0f, top), P(Width(), top), P(Width(), bottom)},
                            {body.withAlpha(juce::uint8(0)), body.withAlpha(GetTopAlpha()),
                             body.withAlpha(GetTopAlpha()), body.withAlpha(juce::uint8(0))});
}

// ---- stereo pan ----

const std::vector<std::string>& StereoPanScreen::Roles()
{
    static const std::vector<std::string> roles = {"View", "Control"};
    return roles;
}

StereoPanScreen::StereoPanScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : IFXScreen(name, Roles(), parameters)
{
}

void StereoPanScreen::SetPadding(float width, float height)
{
    mPaddingX = width * 0.08f;
    mPaddingY = height * 0.2f;
}

void StereoPanScreen::UpdateViewFromModel(std::int32_t paramId)
{
    if (RoleOf(paramId) != kView)
        return;
    const float value = ValueOf(paramId);
    if (value == mValue)
        return;
    mValue = value;
    mCurveDirty = true;
    // Half the opening angle: value 0 gives pi/200, a thin slice, and value 1 gives pi/2, the
    // half-ellipse. The initial mTheta matches value 0, so the early return above leaves the two
    // consistent.
    mTheta = mValue * 1.5550884f + 0.015707964f;
    RepaintScreen();
}

void StereoPanScreen::ComputeCurve()
{
    mArc.clear();
    const float w = mCurveAreaWidth;
    // The wedge's width in pixels, so the rim gets about one step per pixel.
    const float count = std::round(std::sin(mTheta) * w);
    const std::size_t n = PixelCount(count);
    if (n < 1 || !(mCurveAreaHeight > 0.0f) || !std::isfinite(mTheta))
    {
        ClearGeometry();
        return;
    }
    const float step = 2.0f * mTheta / static_cast<float>(n);
    const float cx = Width() * 0.5f;
    const float hw = w * 0.5f;
    const float cosStep = std::cos(step);
    const float sinStep = std::sin(step);
    float c = std::sin(mTheta);
    float s = std::cos(mTheta);
    mArc.reserve(n + 1);
    for (std::size_t k = 0; k <= n; ++k)
    {
        mArc.emplace_back(cx + hw * c, mPaddingY + mCurveAreaHeight * s);
        // Rotates the (sine, cosine) pair by one step without further trigonometric calls. The new
        // sine waits in nc because the next line still needs the old one.
        const float nc = c * cosStep - s * sinStep;
        s = s * cosStep + c * sinStep;
        c = nc;
    }
    SetCurve(mArc, {{cx, mPaddingY}, mArc.front()}, 2.0f * ScaleFactor());
}

void StereoPanScreen::DrawBackground(ICanvas& canvas)
{
    const float x = mPaddingX + mCurveAreaWidth * 0.5f;
    canvas.FillRectangle({x - 1.0f, 0.0f, 1.0f, Height()}, GetBackgroundColour());
}

void StereoPanScreen::DrawCurve(ICanvas& canvas)
{
    // The fan from the centre, transparent there and 30 % at the rim, one quad per rim step.
    const juce::Colour body = GetCurveColour();
    const juce::Colour centreColour = body.withAlpha(juce::uint8(0));
    const juce::Colour rimColour = body.withAlpha(juce::uint8(76));
    const juce::Point<float> centre(Width() * 0.5f, mPaddingY);
    // The centre is passed twice, which folds each quad into a triangle. Writing k + 1 keeps an
    // empty arc from wrapping the unsigned bound.
    for (std::size_t k = 0; k + 1 < mArc.size(); ++k)
        canvas.FillGradientQuad({centre, mArc[k], mArc[k + 1], centre},
                                {centreColour, rimColour, rimColour, centreColour});
}
} // namespace JuceVelmoraLib::KxCommon
