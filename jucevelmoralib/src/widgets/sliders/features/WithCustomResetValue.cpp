/*
 * Replaces the double-click reset with one to a configured value. The mouse handler answers true
 * only after it has set the value; in every other case it answers false and changes nothing.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithCustomResetValue.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

namespace JuceVelmoraLib
{
void WithCustomResetValue::AddAttributes(AttributeTable& table)
{
    table.AddAccessors<WithCustomResetValue, double>(
        "custom-reset-value", [](const WithCustomResetValue& f) { return static_cast<double>(f.mCustomResetValue); },
        [](WithCustomResetValue& f, double value) { f.mCustomResetValue = static_cast<float>(value); }, 0.5);
}

void WithCustomResetValue::ReadAttributes(const ISlider::Node* node, const std::string&, DeclarativeUI::SShared& shared,
                                          const DeclarativeUI::ParametersAttributes&)
{
    const FeatureReader r(node, shared);
    mCustomResetValue = r.Number("custom-reset-value", mCustomResetValue);
    // Zero and negative numbers switch the custom reset off, positive ones on.
    GetSlider().RegisterSlot<void(int)>("UseCustomReset", [this](int n) { mUseCustomReset = n > 0; });
}

bool WithCustomResetValue::HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    // An id of -1 means no parameter, so the controller lookup below is not reached with it.
    if (kind != SliderMouseDoubleClick || !mUseCustomReset || paramId == -1)
        return false;
    ISlider& slider = GetSlider();
    // Parameters that are not resettable are left alone, as are clicks with raw modifier flag 2
    // set.
    if (!slider.GetParamController(paramId).IsResetable() || (e.mods.getRawFlags() & 2) != 0)
        return false;
    // As the slider's own reset: the toolkit reports the double click after the second release, so the reset
    // is a gesture of its own.
    const std::int32_t id = paramId;
    slider.EditInGesture(id, [&] { slider.SetValue(mCustomResetValue, id, slider.GetMapperFor(id, true), false); });
    return true;
}
} // namespace JuceVelmoraLib
