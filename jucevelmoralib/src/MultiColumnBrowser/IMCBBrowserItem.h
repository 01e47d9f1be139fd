#pragma once

// The items of a multi-column browser's columns: toggle buttons that know their column and position, show four
// states (normal, pre-selected, selected, both), carry copies of their template's sub-menu and delete icons,
// place themselves in their column's grid and report clicks, double clicks and delete clicks to the browser.
// Items are made as copies of a template declared in the GUI description.

#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class MCBBrowserListContainer;

class IMCBBrowserItem : public Button, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr std::uint64_t kNoIndex = ~std::uint64_t(0);
    enum State : int
    {
        kNormal = 0,
        kPreSelected = 1,
        kSelected = 2,
        kSelectedAndPreSelected = 3
    };

    struct PreSelectedColours
    {
        bool mSet = false;
        juce::Colour mText {kUnsetColour};
        juce::Colour mBackground {kUnsetColour};
        juce::Colour mBorder {kUnsetColour};
    };

    IMCBBrowserItem(const std::string& name, DeclarativeUI::SShared* builder, const std::string& text);
    ~IMCBBrowserItem() override;

    virtual void SetSelected(bool on);
    // A new item of the same class made from this template, carrying the text.
    virtual std::unique_ptr<IMCBBrowserItem> Clone(const std::string& text) = 0;
    virtual void SetItemState(IMCBBrowserItem& itemTemplate, int state, std::uint64_t index);
    void SetText(const std::string& text) override = 0;
    virtual void CreateIcons(IMCBBrowserItem& itemTemplate, bool isLeaf, bool isDeletable);
    virtual void OnPreSelected();
    // "list-names", the toggle attributes, the pre-selected colours, the icon and the switch look.
    virtual void LoadItemAttributes(const rapidxml::xml_node<char>* node);

    void CopyFromTemplate(IMCBBrowserItem& itemTemplate);
    // Places the item, names it after the template (and the index), then copies the template's look.
    void InitFromTemplate(IMCBBrowserItem& itemTemplate, std::uint64_t index, juce::Point<int> spacing);
    void LayoutInColumn(IMCBBrowserItem& itemTemplate, juce::Point<int> spacing);
    DeclarativeUI::SmartComponent* CloneIcon(const std::string& suffix, DeclarativeUI::SmartComponent& iconTemplate);

    const AttributeTable& GetAttributeTable() const override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    // Whether delete icons show for this item: not factory content, or the sound-design mode is on.
    bool MayOfferDelete() const;

    std::uint64_t mIndex = kNoIndex;
    MCBBrowserListContainer* mColumn = nullptr;
    std::string mItemText;
    DeclarativeUI::SShared* mBuilder = nullptr;
    bool mIsSelected = false;
    DeclarativeUI::SmartComponent* mDeleteIcon = nullptr;
    DeclarativeUI::SmartComponent* mSubMenuIcon = nullptr;
    DeclarativeUI::SmartComponent* mSubMenuIconTemplate = nullptr;
    DeclarativeUI::SmartComponent* mDeleteIconTemplate = nullptr;
    ToggleAttributes mToggleAttributes;
    PreSelectedColours mPreSelectedColours;
    bool mIsFactory = true;
    std::vector<std::string> mListNames;
};
} // namespace JuceVelmoraLib
