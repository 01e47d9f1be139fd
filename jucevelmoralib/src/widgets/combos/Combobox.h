#pragma once

// The drop-down through which a discrete parameter is chosen: the face shows the current item (or its face
// replacement); a click opens a menu, through the dialog runner, of the items in a display order, with
// excluded, disabled and relabelled entries, sub menus, icon items and an optional second two-valued
// parameter. A menu result is applied only while the combo box exists and the entry is still there.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/combos/ComboboxView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
class IMidiConfigManager;

// A menu entry drawn as a component.
class ComboboxIconItem : public DeclarativeUI::SmartComponent
{
public:
    explicit ComboboxIconItem(const std::string& text) : SmartComponent(text) { SmartComponent::SetText(text); }
    // The menu takes the pointer for the entry: the entry hovers while the menu highlights it.
    bool IsHovered() const override
    {
        if (const auto* entry = dynamic_cast<const juce::PopupMenu::CustomComponent*>(getParentComponent()))
            return entry->isItemHighlighted();
        return SmartComponent::IsHovered();
    }
};

class Combobox : public ComboboxView, public DeclarativeUI::IViewControlled
{
public:
    struct SubMenu
    {
        std::string mTitle;
        std::vector<std::uint32_t> mEntries;
        bool mEnabled = true;
    };

    Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<std::int32_t>& paramIds);
    ~Combobox() override;

    // The "combobox" element; throws CException on a bad description.
    static Combobox* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                            juce::Component* midiParent, DeclarativeUI::SShared& context,
                            IMidiConfigManager* midiConfig);

    const AttributeTable& GetAttributeTable() const override;

    void SetDisplayOrder(const std::string& text);
    void SetDisplayOrder(const std::vector<int>& parameterIndexes);
    void SetExcludedElements(const std::vector<std::string>& names);
    void SetDisabledElements(const std::vector<std::string>& names);
    void AddMainViewReplacementText(const std::map<std::string, std::string>& replacements);
    void AddRenamedElements(const std::string& text);
    void AddSubMenu(const std::string& title, const std::string& displayOrder);
    void UpdateViewFromModel(std::int32_t paramId) override;
    virtual void UpdateTextValue();
    virtual void NotifyParameterFromDisplay();
    int GetParamIdxDisplayed() const;
    // The item texts of the bound parameter, whether the face shows one of them, and its text (empty without).
    std::vector<std::string> GetItemTexts();
    bool HasValidSelection() const;
    std::string GetSelectedItemText();
    // Opens the menu and answers 0 at once: the choice arrives through ApplyMenuResult.
    int ShowPopupMenu();
    // A menu result as the runner delivers it (0: dismissed).
    void ApplyMenuResult(int result);
    void SwitchToIdx(int index);
    void SetNextItem();
    void SetPreviousItem();

    void mouseDown(const juce::MouseEvent& e) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void UpdateAfterChildrenLoading() override;
    void PaintExtra(juce::Graphics& g) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    // One disabled flag per item of the list, set and cleared directly by the actions that keep choices apart.
    std::vector<bool>& GetDisabledFlags() { return mDisabled; }
    int GetDisplayIndex() const { return mDisplayIndex; }
    const std::vector<std::int32_t>& GetDisplayToParam() const { return mDisplayToParam; }

    bool mHeader = true;
    bool mUsesIcon = false;
    juce::Colour mActiveBackgroundColour {kUnsetColour};
    int mItemHeight = -1;
    bool mUpdateSelectedText = true;
    bool mForceNotify = false;
    bool mAlignPopupRight = false;
    std::string mHeaderName;
    bool mShowPopup = true;

protected:
    void SetComboboxAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context,
                               const void* parameterRecord, juce::Component* midiParent, IMidiConfigManager* midiConfig,
                               bool singleParameter);
    void InitDisplayState();
    void ResetDisplayOrder();
    int ItemCount();
    std::vector<int> ExpandDisplayOrder(const std::string& text, bool refuseNegative);
    std::string ItemText(int parameterIndex);
    std::int32_t MainParamId() const { return GetParamIdFromIdx(0); }
    void RefreshAll();

    int mDisplayIndex = 0;
    std::vector<std::int32_t> mParamToDisplay;
    std::vector<std::int32_t> mDisplayToParam;
    std::uint32_t mEntryCount = 0;
    std::uint64_t mMainEntryCount = 0;
    bool mAdditionalParameter = false;
    std::vector<bool> mDisabled;
    std::unordered_map<int, std::string> mItemTexts;
    std::unordered_map<std::string, std::string> mFaceReplacements;
    float mItemHeightRatio = 1.0f;
    std::vector<SubMenu> mSubMenus;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mSwitchIdx;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mClickOnItem;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mClickOnItemString;
};
} // namespace JuceVelmoraLib
