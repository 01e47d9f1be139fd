/*
 * Turns parameter values into a short history of dial angles and paints that history as a fading
 * trail under a needle. UpdateViewFromModel pushes the newest angle to the front of mAngles and
 * asks for a repaint; PaintComponent just reads the deque, so the trail advances per model update,
 * not per paint.
 */
#include "jucevelmoralib/src/widgets/displays/LiveClock.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
LiveClock::LiveClock(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

LiveClock* LiveClock::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                             DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    return new LiveClock(name, record.mGenerator, record.mParamId);
}

void LiveClock::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        if (GetEntries().empty())
            return;
        float value = GetParamController(-1).GetValue();
        // A NaN or infinity stored here would spoil the comparisons below and stay in the trail
        // for up to sixteen updates.
        if (!std::isfinite(value))
            value = 0.0f;
        const float a = value * kTurn;
        // Going from 0.9 to 0.1 pushes 0.63 while the older entry is 5.65; taking one turn off the
        // older ones makes it -0.63, so the wedge between them spans 1.26 radians across twelve
        // o'clock.
        mAngles.push_front(a);
        if (mAngles.size() > kMaxAngles)
            mAngles.pop_back();
        // A value that wrapped past twelve o'clock continues the trail clockwise.
        if (mAngles.size() >= 2 && mAngles[1] > a)
            for (size_t i = 1; i < mAngles.size(); ++i)
                mAngles[i] -= kTurn;
        repaint();
    });
}

void LiveClock::PaintComponent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const juce::Colour bg = Background().GetColour();
    const juce::Colour fg = Foreground().GetColour();
    // Scales a channel by 1/1.4 and truncates, so 200 becomes 142.
    const auto darken = [](juce::uint8 v) { return static_cast<juce::uint8>(v * 0.71428573f); };
    const juce::PathStrokeType stroke(0.11f * w, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    g.setColour(bg);
    g.fillEllipse(0.0f, 0.0f, w, h);
    g.setColour(juce::Colour(darken(bg.getRed()), darken(bg.getGreen()), darken(bg.getBlue()), bg.getAlpha()));
    g.drawLine(juce::Line<float>(w / 2.0f, 1.0f, w / 2.0f, h / 2.0f), 0.11f * w);
    const size_t n = mAngles.size();
    // Before the first update there is no angle to read, so the dial shows its face and tick
    // without a needle.
    if (n == 0)
        return;
    const float m = 0.1f * w;
    // Runs from the oldest pair to the newest, so fresher wedges cover older ones. With sixteen
    // angles the opacity climbs from 1/16 to 15/16 of the foreground's.
    for (size_t i = 1; i < n; ++i)
    {
        juce::Path segment;
        segment.addPieSegment(m, m, w - 2.0f * m, h - 2.0f * m, mAngles[n - i], mAngles[n - i - 1], 0.0f);
        const int alpha = std::min(255,
                                   juce::roundToInt(fg.getAlpha() * static_cast<float>(i) / static_cast<float>(n)));
        g.setColour(fg.withAlpha(static_cast<juce::uint8>(alpha)));
        g.fillPath(segment);
    }
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    const float a = mAngles[0];
    juce::Path needle;
    needle.startNewSubPath(cx, cy);
    // Angle zero points up and y grows downwards, hence sine for x and negated cosine for y.
    needle.lineTo(cx + std::sin(a) * (cx - m), cy - std::cos(a) * (cy - m));
    g.setColour(fg);
    g.strokePath(needle, stroke);
}
} // namespace JuceVelmoraLib
