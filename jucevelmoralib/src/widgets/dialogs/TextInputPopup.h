#pragma once

// The GUI's shared prompt for one line of text, "text-input-popup": a message popup with a text box, "Ok" and
// "Cancel". The caller's accept action receives the text ("Ok" trims it, Return does not) and answers whether
// the popup may close. Editing starts half a second after the popup shows.

#include "jucevelmoralib/src/widgets/dialogs/IMessagePopup.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include <functional>
#include <string>

namespace JuceVelmoraLib
{
class TextBox;

class TextInputPopup : public ATopLevelComponent, public IMessagePopup, public juce::Timer
{
public:
    static constexpr const char* kComponentName = "TextInputPopup";
    static constexpr const char* kTextEntryName = "TextInputPopup Text Entry";
    static constexpr int kEditDelayMs = 500;

    explicit TextInputPopup(const std::string& name);
    ~TextInputPopup() override;

    static TextInputPopup* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    using IMessagePopup::SetButton;
    using IMessagePopup::SetMessage;
    using IMessagePopup::SetTitle;

    DeclarativeUI::SmartComponent* GetComponent() override { return this; }
    const DeclarativeUI::SmartComponent* GetComponent() const override { return this; }
    std::string GetPopupTypeName() const override { return kComponentName; }

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void Show() override;
    void Hide() override;
    void timerCallback() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onReturnKey(DeclarativeUI::SmartComponent* component) override;
    bool onEscapeKey(DeclarativeUI::SmartComponent* component) override;

    // Runs the action (result ignored) when "Cancel" is clicked; an empty one leaves a plain close.
    void SetOnCancel(std::function<bool()> action);
    // The "Ok" button's action: the trimmed text to the accept action, whose answer closes or not.
    bool Accept();
    // The box's text without blanks at either end, as "Ok" hands it on.
    std::string EnteredText() const;

    TextBox* GetTextBox() const { return mTextBox; }

    TextBox* mTextBox = nullptr;
    std::function<bool(const std::string&)> mAcceptAction;
    std::function<bool()> mCancelAction;
};
} // namespace JuceVelmoraLib
