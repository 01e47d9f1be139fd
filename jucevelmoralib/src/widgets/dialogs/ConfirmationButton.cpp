/*
 * Stores a mouse press instead of acting on it, and passes it to the base class only when the
 * popup's "Ok" action runs. mouseDown copies the event into mPendingPress and sets up the popup,
 * and the "Ok" action calls Confirm, which feeds the copy to the base handlers. The popup pointer
 * comes from InitAfterAllGUILoaded, so until that has run a press is stored but no question
 * appears. Both the popup's action and the base handlers can meet a destroyed button, hence the
 * SafePointer checks.
 */
#include "jucevelmoralib/src/widgets/dialogs/ConfirmationButton.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include "basictools/CException.h"

namespace JuceVelmoraLib
{
ConfirmationButton::ConfirmationButton(const std::string& name, bool isToggle,
                                       DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : ButtonControlled(name, isToggle, generator, paramId)
{
}

ConfirmationButton::~ConfirmationButton() = default;

ConfirmationButton* ConfirmationButton::Create(const Node* element, const std::string& title,
                                               DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    const DeclarativeUI::ParametersAttributes parameters(element, title, context);
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    // The unique_ptr owns the button until release(), so an exception from InitFromXML destroys it
    // instead of leaking it. After release() the caller holds the only pointer.
    auto button = std::make_unique<ConfirmationButton>(title, toggle.mIsToggle, parameters.mGenerator,
                                                       parameters.mParamId);
    button->InitFromXML(element, context, toggle, parameters);
    // Set after InitFromXML, so it overrides whatever that call leaves in the flag.
    button->mTrigOnMouseDown = true;
    // Built from pointer and size because a rapidxml value need not be null-terminated. Without
    // the attribute mInfoText stays empty, and mouseDown then hides the message element.
    if (const auto* info = XMLUtils::FindAttribute("info-text", element, style))
        button->mInfoText = std::string(info->value(), info->value_size());
    return button.release();
}

void ConfirmationButton::InitAfterAllGUILoaded(BasicShared& context)
{
    ButtonControlled::InitAfterAllGUILoaded(context);
    // With a context of another type mPopup stays null, and mouseDown stops after storing the
    // press.
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    DeclarativeUI::SmartComponent* component = shared->GetRequiredComponent("MessagePopup", "ConfirmationButton",
                                                                            GetNameUtf8());
    mPopup = dynamic_cast<MessagePopup*>(component);
    // The framing of the required-component lookup, as for a missing one.
    if (mPopup == nullptr)
        throw Velmora::CException("[ConfirmationButton] Mandatory component MessagePopup has wrong type. " +
                                      GetNameUtf8(),
                                  __FILE__, __LINE__);
}

void ConfirmationButton::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    Guarded("mouseDown", [&] {
        const juce::Point<float> position = e.position.roundToInt().toFloat();
        const juce::Point<float> downAt = e.mouseDownPosition.roundToInt().toFloat();
        // A heap copy, because the answer can come after this handler has returned and e is gone.
        // A new press replaces the one stored before. The closing false marks the press as not
        // dragged.
        mPendingPress = std::make_unique<juce::MouseEvent>(
            juce::Desktop::getInstance().getMainMouseSource(), position, e.mods, e.pressure,
            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, e.eventComponent,
            e.originalComponent, e.eventTime, downAt, e.mouseDownTime, e.getNumberOfClicks(), false);
        if (mPopup == nullptr)
            return;
        // SetType has to come first: it clears the message and resets the button slots, so
        // anything set before it would be lost.
        mPopup->SetType(IMessagePopup::kKindWarning);
        if (mPopup->mMessageElement != nullptr)
        {
            mPopup->mMessageElement->setVisible(!mInfoText.empty());
            mPopup->mMessageElement->SetText(mInfoText);
            mPopup->FitToMessage(mInfoText);
        }
        // The popup outlives nothing: its action finds the button gone after a rebuild and does nothing.
        const juce::Component::SafePointer<ConfirmationButton> self(this);
        mPopup->SetButton(
            0, "Ok",
            [self] {
                if (ConfirmationButton* button = self.getComponent())
                    button->Confirm();
                return true;
            },
            true, true);
        mPopup->SetButton(
            1, "Cancel", [] { return true; }, true, true);
        mPopup->Show();
    });
}

void ConfirmationButton::Confirm()
{
    if (mPendingPress == nullptr)
        return;
    // Copied to the stack because a handler below may destroy the button, and mPendingPress with
    // it, while the event is still in use.
    const juce::MouseEvent press = *mPendingPress;
    const juce::Component::SafePointer<ConfirmationButton> self(this);
    Guarded("Confirm", [&] {
        // The qualified call bypasses this class's own mouseDown, which would only open the popup
        // again.
        ButtonControlled::mouseDown(press);
        if (self == nullptr)
            return;
        ButtonControlled::mouseUp(press);
        if (self == nullptr)
            return;
        SmartComponent::mouseUp(press);
    });
    // Members may be touched only if the button survived. Once the press is cleared, a second
    // Confirm returns at the null check.
    if (self != nullptr)
        mPendingPress.reset();
}
} // namespace JuceVelmoraLib
