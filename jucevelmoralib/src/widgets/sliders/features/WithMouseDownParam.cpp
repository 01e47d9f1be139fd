/*
 * Mirrors the button state of the slider into a second parameter. ReadAttributes finds the entry
 * and throws without it, and HandleMouseEvent writes 1 on press and 0 on release.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithMouseDownParam.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/CException.h"

namespace JuceVelmoraLib
{
void WithMouseDownParam::ReadAttributes(const ISlider::Node*, const std::string& name, DeclarativeUI::SShared&,
                                        const DeclarativeUI::ParametersAttributes& parameters)
{
    mMouseDownParamIdx = FindParamTitle(parameters.mParamNames, "mouse-down-param");
    if (mMouseDownParamIdx < 0)
        THROW_CEXCEPTION("(" + name +
                         ") WithMouseDownParam requires a multiple-param with title \"mouse-down-param\" ");
}

bool WithMouseDownParam::HandleMouseEvent(int kind, const juce::MouseEvent&, std::int32_t&)
{
    ISlider& slider = GetSlider();
    // A slider with a single entry has no separate parameter to write, and drags or other kinds
    // leave the value alone.
    if (slider.GetEntries().size() < 2 || (kind != SliderMousePress && kind != SliderMouseRelease))
        return false;
    const std::int32_t id = slider.GetParamIdFromIdx(mMouseDownParamIdx);
    if (id != -1)
        slider.SetValueWithOffset(kind == SliderMousePress ? 1.0f : 0.0f, id);
    // The event is never consumed, so the slider's own press and release handling still takes
    // place.
    return false;
}
} // namespace JuceVelmoraLib
