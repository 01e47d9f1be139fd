/*
 * Conceals the slider while its first parameter equals its reset value, in one of two exclusive
 * ways chosen by mHideComponentMode. With the mode on, UpdateViewFromModel switches the
 * component's alpha between 0 and 1 and nothing is painted; with it off, PaintFeature lays a solid
 * cover over the slider. Both rely on IsAtResetValue.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithHideOnDefaultValue.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include <algorithm>

namespace JuceVelmoraLib
{
void WithHideOnDefaultValue::AddAttributes(AttributeTable& table)
{
    table.AddMember<WithHideOnDefaultValue>("hidding-color", &WithHideOnDefaultValue::mHidingColour,
                                            juce::Colour(0xFF555555u));
}

void WithHideOnDefaultValue::ReadAttributes(const ISlider::Node* node, const std::string&,
                                            DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes&)
{
    const FeatureReader r(node, shared);
    mHidingColour = r.Colour("hidding-color", mHidingColour);
    mHideComponentMode = r.Bool("hide-component-mode", mHideComponentMode);
}

bool WithHideOnDefaultValue::IsAtResetValue()
{
    ISlider& slider = GetSlider();
    const std::int32_t id = slider.GetParamIdFromIdx(0);
    if (id == -1)
        return false;
    const float reset = slider.GetParamResetValue(id);
    // The GUI value is reversed on a reversed slider, so the reset value has to be flipped too:
    // 0.2 is compared as 0.8.
    const float resetGui = slider.mReverse ? 1.0f - reset : reset;
    const float v = slider.GetGuiValue(id);
    // An unordered comparison counts as equal.
    return !(v < resetGui) && !(v > resetGui);
}

void WithHideOnDefaultValue::UpdateViewFromModel(std::int32_t)
{
    if (!mHideComponentMode)
        return;
    ISlider& slider = GetSlider();
    const float alpha = IsAtResetValue() ? 0.0f : 1.0f;
    if (slider.getAlpha() != alpha)
        slider.setAlpha(alpha);
}

void WithHideOnDefaultValue::PaintFeature(juce::Graphics& g)
{
    if (mHideComponentMode)
        return;
    ISlider& slider = GetSlider();
    // The cover is lifted while the slider is being dragged.
    bool pressed = false;
    for (const juce::MouseInputSource& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == &slider)
            pressed = true;
    // Walking up the parents finds focus at any depth below the slider; focus on the slider itself
    // does not count.
    bool childFocused = false;
    for (juce::Component* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr;
         focused = focused->getParentComponent())
        if (focused->getParentComponent() == &slider)
            childFocused = true;
    if (!IsAtResetValue() || pressed || childFocused)
        return;
    float t = 0.0f;
    if (slider.IsBorderVisible())
    {
        // The cover is inset so the border stays visible. With a thickness of 2 and a width of 100
        // it starts at 2 and is 96 wide; tiny sliders clamp to zero size.
        t = slider.BorderStroke().GetThickness();
        if (t > 0.0f)
            t = std::max(t, 0.1f);
    }
    const juce::Rectangle<float> r(t, t, std::max(0.0f, slider.getWidth() - 2.0f * t),
                                   std::max(0.0f, slider.getHeight() - 2.0f * t));
    const float corner = slider.GetRoundedCornersSize();
    g.setColour(mHidingColour);
    if (corner > 0.0f)
        g.fillRoundedRectangle(r, corner);
    else
        g.fillRect(r);
}
} // namespace JuceVelmoraLib
