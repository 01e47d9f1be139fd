/*
 * Forwards the edited value to a second parameter when a gesture finishes instead of during the
 * drag. Both ids must be bound, otherwise events pass through untouched.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithNotifyOnMouseUp.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/CException.h"

namespace JuceVelmoraLib
{
void WithNotifyOnMouseUp::ReadAttributes(const ISlider::Node*, const std::string& name, DeclarativeUI::SShared&,
                                         const DeclarativeUI::ParametersAttributes& parameters)
{
    mSecondaryParamIdx = FindParamTitle(parameters.mParamNames, "secondary");
    if (mSecondaryParamIdx < 0)
        THROW_CEXCEPTION("(" + name + ") WithNotifyOnMouseUp requires a multiple-param with title \"secondary\" ");
}

bool WithNotifyOnMouseUp::HandleMouseEvent(int kind, const juce::MouseEvent&, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    const std::int32_t secondary = slider.GetParamIdFromIdx(mSecondaryParamIdx);
    if (secondary == -1 || paramId == -1)
        return false;
    if (kind == SliderMouseRelease)
    {
        // Reads the value at the moment of release, so the secondary gets the end result of the
        // drag.
        slider.SetValue(slider.GetGuiValue(paramId), secondary, slider.GetMapperFor(secondary, true), false);
        // The release is taken here: end the gesture the press began, so later wheel steps and resets open
        // their own.
        slider.EndPressGesture(paramId);
        return true;
    }
    if (kind == SliderMouseDoubleClick)
    {
        const float reset = slider.GetParamResetValue(paramId);
        // The reset value is computed instead of read, because the event still goes on to the
        // slider. It is flipped to GUI orientation for a reversed slider: 0.2 becomes 0.8.
        slider.SetValue(slider.mReverse ? 1.0f - reset : reset, secondary, slider.GetMapperFor(secondary, true), false);
    }
    return false;
}
} // namespace JuceVelmoraLib
