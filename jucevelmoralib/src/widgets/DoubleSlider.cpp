/*
 * One slider shows and edits whichever of two parameters is currently selected. A press with the
 * right button or shift selects the second before the base Slider sees the press, so the base
 * class drags the selected one without knowing there are two. A release goes to the base first and
 * then selects the first parameter again. SelectParam is the step the mouse handlers share,
 * because the discrete step count has to change together with the selection.
 */
#include "jucevelmoralib/src/widgets/DoubleSlider.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <memory>

namespace JuceVelmoraLib
{
DoubleSlider* DoubleSlider::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                   DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    // The single id goes first and repeats of it in the list are dropped: id 5 with the list 5, 8
    // gives 5, 8. Entries after the second are ignored.
    std::vector<std::int32_t> ids;
    if (parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    for (const std::int32_t id : parameters.mParamIds)
        if (ids.empty() || id != ids.front())
            ids.push_back(id);
    if (ids.size() < 2)
        THROW_CEXCEPTION("[DoubleSlider] " + title + ": needs two parameters");
    ids.resize(2);
    const SliderSettings settings = ReadSettings(node, context);
    // Owned here until release(), so a throw in a later step frees the slider.
    auto slider = std::make_unique<DoubleSlider>(title, settings, parameters.mGenerator, ids);
    // The second entry must fit the settings as the first does, so that no press throws.
    IParameterController* second = slider->ControllerOf(ids[1]);
    if (second == nullptr || (!second->IsDiscrete() && settings.mDiscreteValueOffset != 0))
        THROW_CEXCEPTION("The slider attribute discrete-value-offset can be used only for discrete parameters.");
    if (!settings.mImage.empty())
    {
        if (settings.mImageNb < 2)
        {
            if (!slider->SetImagePath("image", settings.mImage, true))
                THROW_CEXCEPTION("Can't find image " + settings.mImage + " for double slider " + title);
        }
        else if (!slider->SetImagePathAndLoad("image", settings.mImage))
            THROW_CEXCEPTION("Can't find image strip " + settings.mImage + " for double slider " + title);
    }
    slider->SetSizeFromImage("image");
    DeclarativeUI::ReadViewParamAttributes(node, title, context, parameters, *slider, false);
    // The learn frame is drawn inside the slider's own bounds.
    slider->InitMidiAssignables(context.mMidiConfigManager, slider.get());
    DeclarativeUI::ApplyParametersAttributes(*slider, *slider, context.mParamTooltipManager, parameters);
    return slider.release();
}

void DoubleSlider::SelectParam(int index)
{
    // The switch comes first because the controller read below must be that of the new selection.
    // A count of -1 marks a continuous parameter.
    SwitchToParam(index);
    IParameterController& controller = GetParamController(-1);
    if (controller.IsDiscrete())
        mDiscreteValueCount = controller.GetItemCount();
    else if (mDiscreteValueOffset != 0)
        THROW_CEXCEPTION("The slider attribute discrete-value-offset can be used only for discrete parameters.");
    else
        mDiscreteValueCount = -1;
}

void DoubleSlider::SelectForModifiers(const juce::MouseEvent& e)
{
    // Right button and shift each take their step; selecting the same parameter twice for MIDI learn is
    // harmless, the second selection changes nothing.
    if (e.mods.isRightButtonDown())
    {
        // On a press this still reaches the first parameter, since the previous release selected
        // it; the second takes over afterwards for the drag.
        GetParamController(-1).HandleMouseDown(true, false);
        SelectParam(1);
    }
    if (e.mods.isShiftDown())
    {
        // Here the selection comes first, so the second parameter gets the press.
        SelectParam(1);
        GetParamController(-1).HandleMouseDown(e.mods.isRightButtonDown(), false);
    }
}

void DoubleSlider::mouseDown(const juce::MouseEvent& e)
{
    if (IsEnabledForMouse())
        Guarded("mouseDown", [&] { SelectForModifiers(e); });
    Slider::mouseDown(e);
}

void DoubleSlider::mouseUp(const juce::MouseEvent& e)
{
    // Handling the release can destroy the slider, so it is checked before each further use.
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseUp", [&] { SelectForModifiers(e); });
    if (self == nullptr)
        return;
    Slider::mouseUp(e);
    if (self == nullptr)
        return;
    Guarded("mouseUp", [&] { SelectParam(0); });
}

void DoubleSlider::mouseDoubleClick(const juce::MouseEvent&)
{
    Guarded("mouseDoubleClick", [&] { ResetAllToDefault(true); });
}

float DoubleSlider::GetDragSensitivity(const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown())
        return Slider::GetDragSensitivity(e);
    // Without ctrl, fine tuning is off and the fixed sensitivity applies.
    mFineTuneActive = false;
    return 250.0f;
}
} // namespace JuceVelmoraLib
