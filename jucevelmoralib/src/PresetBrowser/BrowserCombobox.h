#pragma once

// The chooser of the preset save popup for the pack or the type of a preset: a text box (the child whose
// name holds "text") with a button beside it (the child whose name holds "button"). Its text is the text
// box's; a commit in the text box is passed on as a commit of the combo box. The button (and, for types, the
// text box) opens a menu of the known entries through the modal runner: packs as a flat list, types as one
// sub-menu of subtypes per type, each ending with " + New", which lets the user type a new subtype.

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
    static constexpr const char* kNewEntryText = " + New";

    // Throws CException without the preset manager's browser controller.
    BrowserCombobox(const std::string& name, IPresetManager* presetManager, bool fixedButtonWidth);
    ~BrowserCombobox() override;

    // The "browsercombobox" element; throws CException without "item-type".
    static BrowserCombobox* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   IPresetManager* presetManager, DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void SetText(const std::string& text) override;
    bool CreateSignal(const std::string& name) override;

    // Refills the entries of the menu's first level: the type names, or the pack names (all packs in
    // sound-design mode, else the user's); left alone for any other item type.
    void RefreshEntries();
    // Makes the text box editable or not; for types, editing starts with the whole text selected.
    void SetTextEditable(bool editable);
    // Opens the menu for a click on the button, or on the text box of a types chooser that is not taking a
    // new subtype; the choice arrives later through the modal runner.
    void OpenMenu(DeclarativeUI::SmartComponent* clicked);
    // The menu's answer (0: dismissed).
    void ApplyMenuResult(int result);
    // The button gives up its room to an ellipsized text, or takes it back.
    void SetEllipsis();
    void SetNoEllipsis();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onTextCommitted(DeclarativeUI::SmartComponent* component) override;
    void onEditFinished(DeclarativeUI::SmartComponent* component, bool validated) override;
    // Return in the text box is passed on as Return on the combo box.
    void onReturnKey(DeclarativeUI::SmartComponent* component) override;
    bool onArrowKey(DeclarativeUI::SmartComponent* component, bool up) override;
    void onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void enablementChanged() override;

    TextBox* GetTextBox() const { return mTextBox; }
    ButtonBase* GetButton() const { return mButton; }
    std::int32_t GetItemType() const { return mItemType; }

    std::int32_t mItemType = kNeither;
    std::int32_t mSelectedIndex = -1;
    std::string mType;
    std::string mRememberedType;
    bool mNewEntryMode = false;
    std::vector<std::string> mEntries;
    // The subtypes of the last types menu, all types together, in menu order.
    std::vector<std::string> mSubEntries;

private:
    // A click on the button as the mouse would make it (the down arrow opens the menu this way).
    void ClickButton();
    // The text box shows the chosen entry and announces it as committed.
    void AnnounceChoice(const std::string& text);
    // Moves the text box's right edge by the combo box's height (negative narrows).
    void ShiftTextEdge(int direction);
    void SizeButton();

    TextBox* mTextBox = nullptr;
    ButtonBase* mButton = nullptr;
    bool mButtonRoomTaken = false;
    bool mFixedButtonWidth = false;
    IPresetBrowserController* mBrowserController = nullptr;
    IPresetManager* mPresetManager = nullptr;
    // The running count of subtypes after each type of the last types menu.
    std::vector<int> mSubtypeCounts;
    DeclarativeUI::Signal<void(std::int32_t)> mTextIsEditableSignal;
};
} // namespace JuceVelmoraLib
