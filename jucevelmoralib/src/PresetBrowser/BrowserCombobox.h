#pragma once

// The chooser of the preset save popup for the pack or the type of a preset: a text box (the child whose
// name holds "text") with a button beside it (the child whose name holds "button"). Its text is the text
// box's; a commit in the text box is passed on as a commit of the combo box. The entry menus of the button
// are not built yet: a click on the button opens nothing.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ButtonBase;
class IPresetBrowserController;
class IPresetManager;
class TextBox;

class BrowserCombobox : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    enum ItemType : std::int32_t
    {
        kTypes = 0,
        kPacks = 1,
        kNeither = 2
    };

    // Throws CException without the preset manager's browser controller.
    BrowserCombobox(const std::string& name, IPresetManager* presetManager, bool fixedButtonWidth);
    ~BrowserCombobox() override;

    // The "browsercombobox" element; throws CException without "item-type".
    static BrowserCombobox* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   IPresetManager* presetManager, DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void SetText(const std::string& text) override;
    bool CreateSignal(const std::string& name) override;

    // Makes the text box editable or not; for types, editing starts with the whole text selected.
    void SetTextEditable(bool editable);

    void onTextCommitted(DeclarativeUI::SmartComponent* component) override;
    void onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    // Return in the text box is passed on as Return on the combo box.
    void onReturnKey(DeclarativeUI::SmartComponent* component) override;

    TextBox* GetTextBox() const { return mTextBox; }
    ButtonBase* GetButton() const { return mButton; }
    std::int32_t GetItemType() const { return mItemType; }

    std::int32_t mItemType = kNeither;
    std::string mType;
    std::string mRememberedType;
    bool mNewEntryMode = false;
    std::vector<std::string> mEntries;

private:
    TextBox* mTextBox = nullptr;
    ButtonBase* mButton = nullptr;
    bool mFixedButtonWidth = false;
    IPresetBrowserController* mBrowserController = nullptr;
    IPresetManager* mPresetManager = nullptr;
    DeclarativeUI::Signal<void(std::int32_t)> mTextIsEditableSignal;
};
} // namespace JuceVelmoraLib
