#pragma once

// The GUI's prompt for a pack name, "combobox-popup": a message popup around a browser combo box
// ("BrowserComboboxMessagePopup Save Pack Selector") whose text box takes the name. "Ok" or Return hands the
// text, or the default text when it is empty, to the accept action. Editing starts half a second after the
// popup shows.

#include "jucevelmoralib/src/widgets/dialogs/IMessagePopup.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <string>

namespace JuceVelmoraLib
{
class BrowserCombobox;
class TextBox;

class BrowserComboboxMessagePopup : public ATopLevelComponent, public IMessagePopup, public juce::Timer
{
public:
    static constexpr const char* kComponentName = "BrowserComboboxMessagePopup";
    static constexpr const char* kComboName = "BrowserComboboxMessagePopup Save Pack Selector";
    static constexpr int kEditDelayMs = 500;
    static constexpr int kMaxTextLength = 32;

    explicit BrowserComboboxMessagePopup(const std::string& name);
    ~BrowserComboboxMessagePopup() override;

    static BrowserComboboxMessagePopup* Create(const rapidxml::xml_node<char>* element, const std::string& name,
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
    bool keyPressed(const juce::KeyPress& key) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onReturnKey(DeclarativeUI::SmartComponent* component) override;

    // The text box's text, or the default text when it is empty, to the accept action.
    void Accept();

    BrowserCombobox* GetComboBox() const { return mComboBox; }
    TextBox* GetTextBox() const;

    std::string mDefaultText;
    BrowserCombobox* mComboBox = nullptr;
    std::function<void(const std::string&)> mAcceptAction;
};
} // namespace JuceVelmoraLib
