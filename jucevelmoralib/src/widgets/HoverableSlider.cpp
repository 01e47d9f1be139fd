/*
 * A strip slider swaps between two image strips as the pointer enters and leaves, and accepts the
 * pointer inside a circle. The mouse handlers merely store the role name in mHoverRole;
 * PaintComponent uses it to pick the strip, and FrameDestination uses it to pick the drawn area.
 * The component is sized for the wider strip, so the normal frame is drawn smaller and centred,
 * and the knob appears to grow in place when hovered.
 */
#include "jucevelmoralib/src/widgets/HoverableSlider.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/Utils/NumberText.h"

#include "basictools/CException.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace JuceVelmoraLib
{
HoverableSlider* HoverableSlider::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                         DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const SliderSettings settings = ReadSettings(node, context);
    auto slider = std::make_unique<HoverableSlider>(title, settings, parameters.mGenerator, parameters.mParamId);
    if (!slider->SetImagePathAndLoad("image", settings.mImage))
        THROW_CEXCEPTION("Can't find image strip " + settings.mImage + " for slider " + title);
    DeclarativeUI::ReadViewParamAttributes(node, title, context, parameters, *slider, false);
    // The learn frame is drawn inside the slider's own bounds.
    slider->InitMidiAssignables(context.mMidiConfigManager, slider.get());
    DeclarativeUI::ApplyParametersAttributes(*slider, *slider, context.mParamTooltipManager, parameters);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    const std::string hover = XMLUtils::GetRequiredStringAttribute(context, "hover-image", node, style, "");
    // An unloadable hover image shows nothing while hovered.
    slider->SetImagePathAndLoad("hover-image", hover);
    if (const auto* radius = XMLUtils::FindAttribute("hit-radius", node, style))
    {
        // Text that gives zero, a negative or a non-finite number keeps the default of 1.
        const float value = static_cast<float>(ReadLeadingDouble(radius->value()));
        if (std::isfinite(value) && value > 0.0f)
            slider->mHitRadius = value;
    }
    const juce::Image normal = slider->GetImageFromStrip("image", 1);
    const juce::Image hovered = slider->GetImageFromStrip("hover-image", 1);
    const int w1 = normal.isValid() ? normal.getWidth() : 0;
    const int w2 = hovered.isValid() ? hovered.getWidth() : 0;
    // The wider frame sets the size, and equal widths choose the hover image. A hover image that
    // failed to load counts as width 0, so the normal one is used.
    slider->SetSizeFromImage(w2 < w1 ? "image" : "hover-image");
    return slider.release();
}

void HoverableSlider::mouseEnter(const juce::MouseEvent&)
{
    mHoverRole = "hover-image";
}

void HoverableSlider::mouseExit(const juce::MouseEvent&)
{
    mHoverRole = "image";
}

bool HoverableSlider::hitTest(int x, int y)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float dx = static_cast<float>(x) - w * 0.5f;
    const float dy = static_cast<float>(y) - h * 0.5f;
    // The setting scales the squared radius, which avoids a square root. For a width of 100, a
    // value of 1 gives the limit 2500, a circle of radius 50; 0.25 gives 625, radius 25.
    if (dx * dx + dy * dy >= mHitRadius * 0.25f * w * w)
        return false;
    return Slider::hitTest(x, y);
}

juce::Rectangle<int> HoverableSlider::FrameDestination() const
{
    const int w = getWidth();
    const int h = getHeight();
    if (mHoverRole == "hover-image")
        return {0, 0, w, h};
    const juce::Image frame = GetImageFromStrip("image", GetCurrentFrame());
    const juce::Image hovered = GetImageFromStrip("hover-image", GetCurrentFrame());
    if (!frame.isValid() || !hovered.isValid() || hovered.getWidth() < 1)
        return {0, 0, w, h};
    // With frames 60 and 80 wide, r is 0.75; in an 80 by 80 component the frame lands at 10, 10
    // and is 60 by 60.
    const float r = static_cast<float>(frame.getWidth()) / static_cast<float>(hovered.getWidth());
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    return {static_cast<int>((1.0f - r) * fw * 0.5f), static_cast<int>(fh * (1.0f - r) * 0.5f),
            static_cast<int>(fw * r), static_cast<int>(fh * r)};
}

void HoverableSlider::PaintComponent(juce::Graphics& g)
{
    const juce::Image frame = GetImageFromStrip(mHoverRole, GetCurrentFrame());
    if (!frame.isValid())
        return;
    const juce::Rectangle<float> area = FrameDestination().toFloat();
    g.drawImage(frame, area);
    if (const auto overlay = MidiLearnOverlay(g))
    {
        // The last argument of drawImage uses the frame as a mask filled with the current colour,
        // so the overlay follows the knob's shape.
        g.setColour(*overlay);
        g.drawImage(frame, area, juce::RectanglePlacement::stretchToFit, true);
    }
    const juce::Colour tint = Foreground().GetColour();
    // A transparent or unset tint is skipped.
    if (tint.getAlpha() != 0 && tint.getARGB() != kUnsetColour)
    {
        g.setColour(tint);
        g.drawImage(frame, area, juce::RectanglePlacement::stretchToFit, true);
    }
}
} // namespace JuceVelmoraLib
