/*
 * Draws a tanh curve whose steepness comes from one bound parameter. UpdateViewFromModel stores
 * the parameter value and asks for a repaint; painting then turns that value into a drive and
 * rebuilds the curve from the current size. The line width, rescaled on layout, sets both the
 * curve's stroke and the gap between the background quadrants.
 */
#include "jucevelmoralib/src/widgets/shapes/DistortionScreen.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include <cmath>

namespace JuceVelmoraLib
{
DistortionScreen::DistortionScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

DistortionScreen* DistortionScreen::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                           DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    auto screen = std::make_unique<DistortionScreen>(name, record.mGenerator, record.mParamId);
    screen->mLineWidth = 3.0f;
    // Reads the value once at creation, so the first paint need not wait for a parameter change.
    screen->UpdateViewFromModel(record.mParamId);
    return screen.release();
}

float DistortionScreen::DriveOf(float v)
{
    static constexpr float kDrives[] = {1.0f, 1.2f, 1.5f, 1.8f, 2.1f, 2.6f, 3.0f, 3.7f, 4.5f, 5.45f, 6.0f};
    // Returning here keeps e at 9 or below, so e + 1 stays inside the eleven-entry table. The
    // negated test below also sends NaN to the lowest drive.
    if (v >= 1.0f)
        return 6.0f;
    if (!(v >= 0.0f))
        return 1.0f;
    // Table entries are 0.1 apart: 0.25 scales to 2.5, so e = 2, f = 0.5 and the drive is halfway
    // between 1.5 and 1.8, which is 1.65.
    const float scaled = 10.0f * v;
    const int e = static_cast<int>(scaled);
    const float f = scaled - static_cast<float>(e);
    return kDrives[e] * (1.0f - f) + kDrives[e + 1] * f;
}

void DistortionScreen::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        // Without a controller the previous value is kept.
        if (HasControllers())
            mValue = GetParamControllerAt(0).GetValue();
        repaint();
    });
}

void DistortionScreen::LayoutChildren()
{
    if (const auto* context = FindScaleContext())
        mLineWidth = 3.0f * context->mScaleFactor;
}

juce::Path DistortionScreen::TransferPath() const
{
    juce::Path path;
    const int w = getWidth();
    const float h = static_cast<float>(getHeight());
    const float m = mLineWidth;
    const float d = DriveOf(mValue);
    for (int i = 0; i < w; ++i)
    {
        // x falls from 1 at the left towards -1 because y grows downwards, which makes the curve
        // rise to the right. With w = 200, h = 103, m = 3 and drive 1, column 0 lands at y = 91.1
        // and column 100 at 53. A zero width skips the loop and leaves the path empty.
        const float x = 1.0f - 2.0f * static_cast<float>(i) / static_cast<float>(w);
        const float y = (std::tanh(x * d) + 1.0f) * (h - std::trunc(m)) * 0.5f + m;
        if (i == 0)
            path.startNewSubPath(static_cast<float>(i), y);
        else
            path.lineTo(static_cast<float>(i), y);
    }
    return path;
}

void DistortionScreen::PaintComponent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float m = mLineWidth;
    g.setColour(Background().GetColour());
    // Each quadrant gives up half the line width on its inner sides: with w = 203 and m = 3 they
    // span 0 to 100 and 103 to 203, leaving a 3 wide axis. A component no larger than the line
    // gets no quadrants.
    const float qw = (w - m) / 2.0f;
    const float qh = (h - m) / 2.0f;
    if (qw > 0.0f && qh > 0.0f)
    {
        g.fillRect(0.0f, 0.0f, qw, qh);
        g.fillRect(w / 2.0f + m / 2.0f, 0.0f, qw, qh);
        g.fillRect(w / 2.0f + m / 2.0f, h / 2.0f + m / 2.0f, qw, qh);
        g.fillRect(0.0f, h / 2.0f + m / 2.0f, qw, qh);
    }
    DrawTransferCurve(g);
}

void DistortionScreen::DrawTransferCurve(juce::Graphics& g)
{
    const juce::Path path = TransferPath();
    if (path.isEmpty())
        return;
    g.setColour(Foreground().GetColour());
    g.strokePath(path, juce::PathStrokeType(mLineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace JuceVelmoraLib
