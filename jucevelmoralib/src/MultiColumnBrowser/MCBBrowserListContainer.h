#pragma once

// One column of a multi-column browser: a scrolling list of the children of one tree node, shown as copies of
// the column's item template with separators between them. The column knows how many items it has but makes
// only those around the visible area, asking its browser for each one's description; it keeps a selected and
// a pre-selected item and passes mouse and keys on to its browser.

#include "jucevelmoralib/src/widgets/containers/Flex.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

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
class IMCBBrowser;
class IMCBBrowserItem;

// A separator between rows, or between two items of one row ("is-vertical"), for the columns "list-names"
// names.
class MCBSeparator : public DeclarativeUI::SmartComponent
{
public:
    static constexpr std::uint64_t kNone = ~std::uint64_t(0);

    MCBSeparator(const std::string& name, DeclarativeUI::SShared* builder);
    ~MCBSeparator() override;
    static MCBSeparator* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                DeclarativeUI::SShared& context);
    void ReadAttributes(const rapidxml::xml_node<char>* element);

    // A copy with the template's attributes, named "tmp".
    static std::unique_ptr<MCBSeparator> CloneFrom(MCBSeparator& separatorTemplate);
    void ConfigureFromTemplate(MCBSeparator& separatorTemplate, std::uint64_t index, int itemHeight, int itemWidth,
                               std::uint64_t itemsPerRow);
    void Place(MCBSeparator& separatorTemplate, int itemHeight, int itemWidth, std::uint64_t itemsPerRow);

    std::uint64_t mColumnIndex = kNone;
    std::vector<std::string> mListNames;
    std::uint64_t mIndex = 0;
    bool mIsVertical = false;
    DeclarativeUI::SShared* mBuilder = nullptr;
};

class MCBBrowserListContainer : public ZoomableComponent
{
public:
    static constexpr std::uint64_t kNone = ~std::uint64_t(0);
    // As an item count: the current count minus one (0 for an empty column).
    static constexpr std::uint64_t kCountMinusOne = ~std::uint64_t(0) - 2;

    // The copy form: the "_viewport" list made here, no description read.
    MCBBrowserListContainer(const std::string& name, DeclarativeUI::SShared* builder);
    ~MCBBrowserListContainer() override;
    static MCBBrowserListContainer* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                           DeclarativeUI::SShared& context);

    // A new column of the same look, one item per row.
    virtual std::unique_ptr<MCBBrowserListContainer> Clone(const std::string& name);

    void SetItemCount(std::uint64_t count);
    void CreateVisibleItems(std::uint64_t position);
    void CreateItem(const std::string& text, std::uint64_t index, bool isFactory, bool isLeaf, bool isDeletable);
    void SelectIndex(std::uint64_t index, bool movePreSelection);
    void PreSelectIndex(std::uint64_t index);
    void ScrollToPreSelected(bool centre, bool upward);
    void SetActiveBackgroundColour(const std::string& colourText);
    void RepaintItems();

    int GetItemHeight() const;
    int GetItemWidth() const;
    int GetSeparatorHeight() const;
    int GetRowHeight() const;
    // Rows that fit the column's height, at least 1.
    std::uint64_t VisibleRows() const;
    // The created item at the position, or null.
    IMCBBrowserItem* GetItem(std::uint64_t index) const;
    std::uint64_t GetItemCount() const { return mItems.size(); }
    // How many items exist now.
    std::uint64_t CreatedItemCount() const;
    DeclarativeUI::Flex* GetList() const { return mList; }

    void mouseEnter(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void Hide() override;
    void AutoScroll(int x, int y, int border, int speed) override;
    void OnVisibleAreaChanged(const juce::Rectangle<int>& area) override;
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;

    // The items' container: a column (rows wrapped with several items per row) that never lays them out
    // itself, as it is never initialised; each item places itself.
    DeclarativeUI::Flex* mList = nullptr;
    IMCBBrowser* mBrowser = nullptr;
    DeclarativeUI::SShared* mBuilder = nullptr;
    std::unique_ptr<IMCBBrowserItem> mItemTemplate;
    std::unique_ptr<MCBSeparator> mRowSeparatorTemplate;
    std::unique_ptr<MCBSeparator> mInRowSeparatorTemplate;
    std::uint64_t mItemsPerRow = 1;
    std::uint64_t mSelectedIndex = kNone;
    std::uint64_t mPreSelectedIndex = kNone;
    std::uint64_t mColumnIndex = kNone;
    std::vector<IMCBBrowserItem*> mItems;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mPreSelectedItemTextSignal;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mSelectedItemTextSignal;

private:
    void ClearItems();
    void CreateSeparator(std::uint64_t index);
    juce::Point<int> ItemSpacing() const;
};
} // namespace JuceVelmoraLib
