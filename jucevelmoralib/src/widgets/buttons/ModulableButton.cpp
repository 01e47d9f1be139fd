/*
 * Switches a button between two jobs. Normally presses, releases and parameter updates go to
 * ButtonControlled; while mModulated is set, a click flips the amount parameter at index 1
 * instead. Parameter changes come in through UpdateViewFromModel, which caches the optional
 * feedback parameter at index 2 in mFeedbackValue; painting, enablement and the display texts all
 * read that cached value. SetModulationActive changes the mode and replays the amount through the
 * same path, so listeners of the HasModulation signal are told at once.
 */
#include "jucevelmoralib/src/widgets/buttons/ModulableButton.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/ViewParameters.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/DeclarativeUI/MidiLearnHooks.h"

#include "basictools/CException.h"

namespace JuceVelmoraLib
{
ModulableButton::ModulableButton(const std::string& name, bool isToggle,
                                 DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<std::int32_t>& paramIds)
    : ButtonControlled(name, isToggle, generator, paramIds)
{
    // Carries 1 when the button is modulated with its amount on, and 0 when the amount is off or
    // modulation ends.
    RegisterSignal<void(std::int32_t)>("HasModulation", &mHasModulation);
    // Must come before the shape checks, since index 1 is read right after it.
    if (paramIds.size() < 2)
        throw Velmora::CException("ModulableButton need a param for the on/off value and a param for the modulation.",
                                  __FILE__, __LINE__);
    IParameterController& amount = GetParamControllerAt(1);
    if (!amount.IsDiscrete() || amount.GetItemCount() != 2)
        throw Velmora::CException("ModulableButton: Mod Amount must be a On/Off parameter.", __FILE__, __LINE__);
    if (paramIds.size() >= 3)
    {
        mHasFeedback = true;
        IParameterController& feedback = GetParamControllerAt(2);
        if (!feedback.IsDiscrete() || feedback.GetItemCount() != 4)
            throw Velmora::CException("ModulableButton: Feedback param must have 4 discrete values: Off, Not Assigned "
                                      "Off, Note Assigned On, and On.",
                                      __FILE__, __LINE__);
    }
}

ModulableButton::~ModulableButton() = default;

ModulableButton* ModulableButton::Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    const DeclarativeUI::ParametersAttributes parameters(element, title, context);
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    std::vector<std::int32_t> ids;
    std::vector<std::string> names;
    FullParamList(parameters, ids, names);
    // Held by a unique_ptr until the end, so an exception from any attribute read below frees the
    // button. The caller owns the released pointer.
    auto button = std::make_unique<ModulableButton>(title, toggle.mIsToggle, parameters.mGenerator, ids);
    button->SetToggleAttributes(toggle);
    DeclarativeUI::ReadViewParamAttributes(element, title, context, parameters, *button, false);
    button->InitMidiAssignables(context.mMidiConfigManager, button.get());
    button->SetButtonControlledAttributes(element, context);
    if (const auto* colour = XMLUtils::FindAttribute("mod-color", element, style))
        button->mModColour = AColour::GetColourFromAttribute(colour, context);
    // Both images are optional. The role names must match those PaintComponent asks GetImage for.
    for (const char* role : {"img-assigned-on", "img-assigned-off"})
    {
        const std::string path = XMLUtils::GetOptionalStringAttribute(context, role, element, style, "");
        if (!path.empty())
            button->SetImagePath(role, path, true);
    }
    DeclarativeUI::ApplyParametersAttributes(*button, *button, context.mParamTooltipManager, parameters);
    return button.release();
}

bool ModulableButton::AmountOn()
{
    return GetParamControllerAt(1).GetValue() > 0.0f;
}

void ModulableButton::ToggleAmount()
{
    // Goes through SetValueOf on the parameter; the signal and the repaint follow from
    // UpdateViewFromModel, not from here.
    SetValueOf(GetParamIdFromIdx(1), AmountOn() ? 0.0f : 1.0f, true);
}

void ModulableButton::UpdateEnablement()
{
    // Feedback 1 and 2 mean that an assign source holds the value, so the button locks unless
    // modulated, when clicks act on the amount instead. For example, feedback 2 gives disabled
    // when unmodulated and enabled once modulation starts.
    setEnabled(mModulated || mFeedbackValue == 0 || mFeedbackValue == 3);
}

void ModulableButton::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    if (!mModulated)
    {
        mPressConsumed = false;
        ButtonControlled::mouseDown(e);
        // Remembers whether the base class gave the press to the parameter, so that mouseUp drops
        // the matching release.
        mPressConsumed = mClickTakenByParam;
        return;
    }
    // The guarded calls may end up deleting this button; the pointer then turns null.
    const juce::Component::SafePointer<SmartComponent> self(this);
    mPressConsumed = false;
    Guarded("mouseDown", [&] { mPressConsumed = MidiLearnHooks::PressTakenByParameter(*this, e); });
    // The null test comes first, because mPressConsumed can't be read once the button is gone.
    if (self == nullptr || mPressConsumed)
        return;
    // The amount flips once per click: here with mTrigOnMouseDown, otherwise in mouseUp.
    if (mTrigOnMouseDown)
        Guarded("mouseDown", [&] { ToggleAmount(); });
    if (self != nullptr)
        SmartComponent::mouseDown(e);
}

void ModulableButton::mouseUp(const juce::MouseEvent& e)
{
    // The release of a consumed press must be swallowed too, or it would still toggle the amount
    // or the button.
    if (!IsEnabledForMouse() || mPressConsumed)
        return;
    if (!mModulated)
    {
        ButtonControlled::mouseUp(e);
        return;
    }
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (!mTrigOnMouseDown)
        Guarded("mouseUp", [&] { ToggleAmount(); });
    if (self != nullptr)
        SmartComponent::mouseUp(e);
}

void ModulableButton::SetModulationActive(bool active)
{
    if (active == mModulated)
        return;
    // Set before the update below, whose amount branch returns early while mModulated is false.
    mModulated = active;
    UpdateViewFromModel(GetParamIdFromIdx(1));
    UpdateEnablement();
    repaint();
    // That early return means the update sent nothing when modulation ends, so the 0 is sent here.
    if (!mModulated)
        mHasModulation(0);
}

void ModulableButton::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        if (paramId == GetParamIdFromIdx(1))
        {
            if (!mModulated)
                return;
            mHasModulation(AmountOn() ? 1 : 0);
            repaint();
            return;
        }
        if (mHasFeedback && paramId == GetParamIdFromIdx(2))
        {
            const std::int32_t index = GetParamControllerAt(2).GetItemIndex();
            // An unchanged index needs neither a repaint nor a new enablement.
            if (index == mFeedbackValue)
                return;
            mFeedbackValue = index;
            UpdateEnablement();
            repaint();
            return;
        }
        ButtonControlled::UpdateViewFromModel(paramId);
    });
}

void ModulableButton::PaintComponent(juce::Graphics& g)
{
    juce::Image image;
    // While an assign source holds the value, the image comes from the feedback and not from the
    // toggle state, which is the button's own parameter.
    if (mFeedbackValue == 2)
        image = GetImage("img-assigned-on");
    else if (mFeedbackValue == 1)
        image = GetImage("img-assigned-off");
    else
        image = GetImageForState(GetToggleState());
    PaintButton(g, image);
    if (mModulated && AmountOn())
    {
        FillShape(g, mModColour);
        DrawBorder(g);
    }
    MidiLearnHooks::PaintOverlay(*this, g, image, getLocalBounds().toFloat());
}

void ModulableButton::GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    infos.clear();
    // The value text follows the imposed feedback here, since the button's own parameter may
    // differ from what is shown.
    if (mFeedbackValue == 1 || mFeedbackValue == 2)
    {
        DeclarativeUI::ParamDisplayInfo info;
        info.mParamId = GetCurrentParamId();
        info.mDisplayName = GetParamName(info.mParamId);
        info.mValueText = mFeedbackValue == 2 ? "On" : "Off";
        if (!mModulated)
            info.mValueText += " (Controlled by an ASSIGN source)";
        infos.push_back(info);
    }
    else
        ButtonControlled::GetParamDisplayInfos(infos);
    // Adds the amount after the button's own entry, so a modulated button held by an assign source
    // lists two values, such as "On" and then "Off".
    if (mModulated)
    {
        DeclarativeUI::ParamDisplayInfo info;
        info.mParamId = GetParamIdFromIdx(1);
        info.mDisplayName = GetParamName(info.mParamId);
        info.mValueText = AmountOn() ? "On" : "Off";
        infos.push_back(info);
    }
}
} // namespace JuceVelmoraLib
