/*
 * Shows a parameter's value as a whole percentage: a model update turns the value into text and
 * requests a repaint, which draws background, border and text.
 */
#include "jucevelmoralib/src/DeclarativeUI/CpuMeter.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace JuceVelmoraLib::DeclarativeUI
{
CpuMeter::CpuMeter(const std::string& name, IParameterControllerGenerator* generator, std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

CpuMeter* CpuMeter::Create(const rapidxml::xml_node<char>* element, const std::string& name, SShared& context)
{
    const ParametersAttributes record(element, name, context);
    // release() gives up ownership, so the meter outlives this call and its deletion falls to the
    // receiver.
    return std::make_unique<CpuMeter>(name, record.mGenerator, record.mParamId).release();
}

void CpuMeter::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        const float value = GetParamController(-1).GetValue();
        // A broken value shows as no load rather than an undefined number.
        const float scaled = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) * 100.0f : 0.0f;
        // The cast truncates: 0.429 gives 42.
        const auto percentage = static_cast<std::int32_t>(scaled);
        // A move from 0.421 to 0.429 stays at 42 and ends here, sparing a repaint.
        if (percentage == mShown)
            return;
        mShown = percentage;
        SetText(std::to_string(percentage) + "%");
        repaint();
    });
}

void CpuMeter::PaintComponent(juce::Graphics& g)
{
    // The fill covers the whole area, so it must precede the border and text.
    g.setColour(Background().GetColour());
    g.fillRect(0, 0, getWidth(), getHeight());
    DrawBorder(g);
    DrawText(g);
}
} // namespace JuceVelmoraLib::DeclarativeUI
