#pragma once

// A parameter-bound button whose press takes effect only once the user confirms it in the GUI's shared
// message popup: the press opens a warning with the button's information text and "Ok" and "Cancel"; "Ok"
// replays the held press and its release on the button, "Cancel" drops it.

#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"

#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class MessagePopup;

class ConfirmationButton : public ButtonControlled
{
public:
    ConfirmationButton(const std::string& name, bool isToggle, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::int32_t paramId);
    ~ConfirmationButton() override;

    static ConfirmationButton* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);

    // Throws CException when the GUI has no "MessagePopup" of the message popup's class.
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void mouseDown(const juce::MouseEvent& e) override;

    const std::string& GetInfoText() const { return mInfoText; }
    bool HasPendingPress() const { return mPendingPress != nullptr; }
    MessagePopup* GetPopup() const { return mPopup; }

private:
    // The held press and its release, applied on "Ok".
    void Confirm();

    MessagePopup* mPopup = nullptr;
    std::string mInfoText;
    std::unique_ptr<juce::MouseEvent> mPendingPress;
};
} // namespace JuceVelmoraLib
