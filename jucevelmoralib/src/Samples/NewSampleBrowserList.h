#pragma once

// The columns of the new sample browser: a scrolling list of rows, one per bank, folder or sample file of the
// folder the list shows. The base owns the rows and their common look (a row style taken from the list's own
// drawable and attributes), selection by name with selection colours, relative selection, keeping the selected
// row in view inside the scrolling parent and the popup that confirms a row's deletion. The derived lists say
// what a row stands for and how rows are found, laid out and clicked.

#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class Button;
class MessagePopup;
class ZoomableComponent;

// The look of a list's rows.
struct SampleRowStyle
{
    juce::Font mFont;
    std::uint32_t mTextColour = 0xFFFFFFFFu;
    std::uint32_t mTextColourSelected = 0xFFFFFFFFu;
    int mJustification = 1;
    int mTextOffsetX = 0;
    std::uint32_t mHoverColour = DeclarativeUI::SmartComponent::kUnsetColour;
    float mBorderThickness = 0.0f;
    std::uint32_t mBorderColour = DeclarativeUI::SmartComponent::kUnsetColour;
    std::uint32_t mBorderColourSelected = DeclarativeUI::SmartComponent::kUnsetColour;
    std::uint32_t mBgColour = DeclarativeUI::SmartComponent::kUnsetColour;
    std::uint32_t mBgColourSelected = DeclarativeUI::SmartComponent::kUnsetColour;
    float mCornerSize = 0.0f;
    bool mShowFullFileName = true;
    bool mDisplayIcon = true;
    float mItemHeight = 0.0f;
    float mFontSize = 14.0f;
    float mScale = 1.0f;
    float mItemPaddingX = -1.0f;
    float mItemPaddingY = -1.0f;
    std::string mSampleIcon = "\xEE\xA8\x96"; // U+EA16
    std::string mFolderIcon = "\xEE\xA7\xB2"; // U+E9F2
};

// One row: the row text (its component name, usually a full path) shown as a file name, optional icons and an
// optional remove button.
class NewSampleBrowserItem : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public MouseEnterGroup
{
public:
    // The rows' deletion handler.
    class Container
    {
    public:
        virtual ~Container() = default;
        virtual void OnRemoveClicked(NewSampleBrowserItem& row) = 0;
    };

    static constexpr const char* kGlyphRemove = "\xEE\xA8\x8A";      // U+EA0A
    static constexpr const char* kGlyphFactoryBank = "\xEE\xA4\x80"; // U+E900
    static constexpr const char* kGlyphUserBank = "\xEE\xAA\x82";    // U+EA82
    static constexpr const char* kGlyphOpen = "\xEE\xA9\x86";        // U+EA46
    static constexpr const char* kGlyphClosed = "\xEE\xA9\x88";      // U+EA48

    NewSampleBrowserItem(const std::string& text, bool factory, bool bankRow, const SampleRowStyle& style,
                         bool isDefault, bool folder, bool explorerRow);
    ~NewSampleBrowserItem() override;

    const std::string& GetRowText() const { return mText; }
    void SetContainer(Container* container) { mContainer = container; }
    Container* GetContainer() const { return mContainer; }
    Button* GetRemoveButton() const { return mRemoveButton.get(); }
    DeclarativeUI::SmartComponent* GetLogo() const { return mLogo.get(); }
    std::uint32_t GetBorderColourArgb() const { return BorderStroke().GetColour().getARGB(); }

    // The list's row style: colours, font, corners, icon widths and the text bounds.
    void ApplyStyle(const SampleRowStyle& style);
    // The colours of a selected or normal row.
    void ApplyColours(std::uint32_t text, std::uint32_t border, std::uint32_t background, std::uint32_t hover);
    void SetBorderColourOnly(std::uint32_t border);
    void SetExpandedArrow(bool expanded);

    void LayoutChildren() override;
    void PaintOverlay(juce::Graphics& g) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

    bool mIsFactory = false;
    bool mIsDefault = false;
    bool mIsFolder = false;
    bool mCollapseRequested = false;
    bool mExpandRequested = false;
    bool mExpanded = false;
    std::int64_t mDepth = 0;

private:
    std::string mText;
    std::unique_ptr<Button> mRemoveButton;
    std::unique_ptr<DeclarativeUI::SmartComponent> mLogo;
    std::unique_ptr<DeclarativeUI::SmartComponent> mExplorerIcon;
    std::unique_ptr<DeclarativeUI::SmartComponent> mArrowIcon;
    Container* mContainer = nullptr;
    juce::Colour mHoverColour {DeclarativeUI::SmartComponent::kUnsetColour};
    bool mHovered = false;
};

class NewSampleBrowserList : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public NewSampleBrowserItem::Container
{
public:
    explicit NewSampleBrowserList(const std::string& name);
    ~NewSampleBrowserList() override;

    // The attributes every list reads (element, then its predefined style).
    void ReadListAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);

    // Selection by name; the sample lists use the cue flag, the base ignores it.
    virtual void SelectItemByName(const std::string& name, bool cue);
    void SelectItemByName(const std::string& name) { SelectItemByName(name, false); }
    virtual std::int64_t GetSelectedIndex(bool selected) const;
    virtual void SetSelectedIndex(std::int64_t index, bool selected);
    // Places the rows; answers the content height.
    virtual int LayoutItems() = 0;
    // Creates the rows of the current folder.
    virtual void FillItems(bool flag1, bool flag2) = 0;
    virtual void DeleteItemConfirmed(const std::string& text) = 0;
    virtual void OnItemClicked(NewSampleBrowserItem* row, bool selectionClick) = 0;
    virtual std::string GetDeleteMessage(const std::string& text) = 0;
    virtual void OnItemRemoved(NewSampleBrowserItem* row);

    // Refills from the folder when it changed or when forced; a folder that does not exist leaves no rows.
    void SetFolder(const std::string& path, bool force, bool flag1, bool flag2);
    void ClearSelection();
    void SelectRelative(int step, bool notify, bool which);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void ShowingChanged(bool showing) override;
    void focusLost(FocusChangeType cause) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void OnRemoveClicked(NewSampleBrowserItem& row) override;

    // The row at the index; null outside the rows.
    NewSampleBrowserItem* GetItem(std::int64_t index) const;
    std::int64_t GetItemCount() const { return static_cast<std::int64_t>(mItems.size()); }
    // The index of the row; -1 when it is not one of the rows.
    std::int64_t IndexOf(const NewSampleBrowserItem* row) const;
    const SampleRowStyle& GetStyle() const { return mStyle; }
    SampleRowStyle& GetStyle() { return mStyle; }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    const std::string& GetSampleType() const { return mSampleType; }
    void SetSampleType(const std::string& word) { mSampleType = word; }
    // Backslashes turned into forward slashes.
    static std::string ForwardSlashes(std::string text);

    std::string mSelectedText;
    std::int64_t mSelectedIndex = -1;
    bool mWantedFocusBefore = false;

protected:
    // Inserts an owned row at the index (the end when past it): listened to, visible, a child.
    NewSampleBrowserItem* InsertItem(std::unique_ptr<NewSampleBrowserItem> row, size_t index);
    NewSampleBrowserItem* AddItem(std::unique_ptr<NewSampleBrowserItem> row);
    // Removes and destroys the row at the index.
    void RemoveItemAt(size_t index);
    // Sets the list's height to the content height while no layout runs.
    void ResizeToContent();
    // Takes the keyboard focus unless the list has it, remembering whether it wanted it before.
    void TakeFocusForSelection();
    void ApplySelectedColours(NewSampleBrowserItem& row) const;
    void ApplyNormalColours(NewSampleBrowserItem& row) const;
    // The drawable's font, text x, border thickness and corner size into the style.
    void TakeDrawableGeometry();

    std::string mFolder;
    std::vector<std::unique_ptr<NewSampleBrowserItem>> mItems;
    std::string mSampleType;
    ZoomableComponent* mScrollParent = nullptr;
    SampleRowStyle mStyle;
    bool mLayoutPending = false;
    MessagePopup* mMessagePopup = nullptr;
    // The build context the colour slots parse with.
    DeclarativeUI::SShared* mContext = nullptr;
};
} // namespace JuceVelmoraLib
