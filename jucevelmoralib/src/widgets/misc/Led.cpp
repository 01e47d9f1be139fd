/*
 * Create builds the lamp from an XML element and hands the caller a raw pointer to own.
 * UpdateViewFromModel sets the flag that lets PaintComponent draw, and PaintComponent reads the
 * controller's value afresh on each paint, so no copy of the value is kept here.
 */
#include "jucevelmoralib/src/widgets/misc/Led.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <cmath>

namespace JuceVelmoraLib
{
Led::Led(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

Led* Led::Create(const rapidxml::xml_node<char>* element, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const std::string image = XMLUtils::GetOptionalStringAttribute(context, "image", element, nullptr, "");
    auto led = std::make_unique<Led>(name, record.mGenerator, record.mParamId);
    // The unique_ptr still owns the lamp here, so the throw frees it. An empty image attribute
    // skips the lookup and leaves the drawn lamp.
    if (!image.empty() && !led->SetImagePath("image", image, true))
        throw Velmora::CException("Can't find image " + image + " for Led " + name, __FILE__, __LINE__);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *led, false);
    DeclarativeUI::ApplyParametersAttributes(*led, *led, context.mParamTooltipManager, record);
    return led.release();
}

juce::uint8 Led::InnerAlpha(float v)
{
    // The negated test also catches NaN, which would otherwise reach the integer cast.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    // For example 0.5 gives 127.5, which rounds to the even 128 in the default rounding mode.
    return static_cast<juce::uint8>(std::nearbyint(v * 255.0f));
}

void Led::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        mReady = true;
        repaint();
        if (!GetEntries().empty())
            EmitParameterValueChanged(GetParamController(-1).GetValue());
    });
}

void Led::PaintComponent(juce::Graphics& g)
{
    if (!mReady || GetEntries().empty())
        return;
    const float v = GetParamController(-1).GetValue();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (HasImage("image"))
    {
        SmartComponent::PaintComponent(g);
        const juce::Image image = GetImage("image");
        g.setOpacity(std::clamp(v, 0.0f, 1.0f));
        g.drawImage(image, juce::Rectangle<float>(0.0f, 0.0f, w, h));
        g.setOpacity(1.0f);
        return;
    }
    g.setColour(Background().GetColour());
    g.fillEllipse(0.0f, 0.0f, w, h);
    // The margin comes from the width on both axes: a 100 by 60 lamp gets m = 15 and an inner
    // ellipse of 70 by 30.
    const float m = 0.15f * w;
    g.setColour(Foreground().GetColour().withAlpha(InnerAlpha(v)));
    g.fillEllipse(m, m, w - 2.0f * m, h - 2.0f * m);
}
} // namespace JuceVelmoraLib
