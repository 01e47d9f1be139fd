#pragma once

// A list of names shown as a block of toggle buttons (the items): laid out as an equal-cell grid or as a
// wrapping flow of text-sized buttons, paged through when long, with an optional extra last element, an
// optional add element (" + "), selection kept in the items' toggle states, keyboard moves, per-item images,
// and named signals and slots. It has no controller of its own: the filter views built on it override the
// name and selection operations.

#include "jucevelmoralib/src/DeclarativeUI/IKeyboardNavigableList.h"
#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class EditableButton;
class MessagePopup;
class TextInputPopup;
class ZoomableComponent;

struct SimpleFilledAttributes
{
    int mElemByRow = 0;
    int mMaxRows = 0;
    int mPadding = 0;
    bool mBottomPadding = false;
    int mCornerSize = 0;
    int mBorderThickness = 0;
    juce::Colour mItemActive {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mTextHover {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mTextActive {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mBorderActive {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mBorderHover {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mItemHover {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mHoverActive {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mItemBg {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mItemDisable {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mItemBgDisable {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mItemBorderDisable {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mTitleText {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mTitleTextSelected {DeclarativeUI::SmartComponent::kUnsetColour};
    std::string mImgOn;
    std::string mImgOff;
    std::string mImgOnHover;
    std::string mImgOffHover;
    std::string mImgDisable;
    std::string mDefaultSelected;
    bool mLastElement = false;
    std::string mLastElementName;
    int mNotMatching = 1;
    Button::IconAttributes mIcon;
    int mItemHeight = 0;
    bool mMultipleSelectionUsingCommand = true;
    int mCharsBeforeEllipsis = 0;
    bool mDynamicWidth = false;
    bool mTitleOutOfElement = false;
    std::string mTitleBounds;
    float mTitleFontRatio = 1.0f;
    int mTitleJustification = 36;
    bool mElementResize = false;
    std::string mElementBounds;
    std::string mImagePath;
    std::string mImageType = "png";
    bool mSeparator = false;
    bool mCross = false;
    juce::Colour mSeparatorColour {DeclarativeUI::SmartComponent::kUnsetColour};
    float mHighlightAlpha = 0.6f;
    bool mPreviewPanel = false;
    bool mCloseOnClick = true;
    bool mIsTitleButton = false;
    bool mAdaptToChildrenWidth = false;
};

class SimpleFilledComponent : public DeclarativeUI::SmartComponent,
                              public DeclarativeUI::ISmartComponentListener,
                              public DeclarativeUI::IKeyboardNavigableList
{
public:
    using Node = rapidxml::xml_node<char>;
    enum NotMatching : int
    {
        kShow = 0,
        kObscure = 1,
        kHide = 2
    };

    static constexpr const char* kAddItemText = " + ";
    static constexpr const char* kArrowHint = ", use arrow keys to navigate through.";
    static constexpr const char* kTabHint = ", use tab to navigate through.";

    // The list's accessibility: a button the keyboard stops on, or ignored (its items join the layer).
    class SimpleFilledComponentDefaultAH : public SmartComponentAH
    {
    public:
        explicit SimpleFilledComponentDefaultAH(SmartComponent& c)
            : SmartComponentAH(c, juce::AccessibilityRole::button)
        {
        }
    };
    class SimpleFilledComponentIgnoredAH : public SmartComponentAH
    {
    public:
        explicit SimpleFilledComponentIgnoredAH(SmartComponent& c)
            : SmartComponentAH(c, juce::AccessibilityRole::ignored)
        {
        }
    };

    SimpleFilledComponent(const std::string& name, const SimpleFilledAttributes& attributes);
    ~SimpleFilledComponent() override;

    // Throws CException for a missing "item-h" and for the readers' errors.
    static SimpleFilledAttributes GetSimpleFilledAttribute(const Node* element, DeclarativeUI::SShared& context);
    static SimpleFilledComponent* Create(const Node* element, const std::string& title,
                                         DeclarativeUI::SShared& context);

    // ---- own virtual operations ----
    virtual std::vector<std::string> GetSelectedItems();
    virtual std::vector<std::string> GetAllItems();
    virtual bool IsItemAvailable(const std::string& name);
    virtual bool IsItemSelected(const std::string& name);
    virtual bool IsNameDisabled(const std::string& name);
    virtual void AddItem(const std::string& name);
    virtual void FocusEdgeItem(bool first);
    virtual void GrabListFocus();
    virtual void FillNames(const std::vector<std::string>& names, bool recordStates, bool resetStates);
    virtual void SetItemCount(size_t count);
    virtual void UpdateItem(int index);
    virtual void FocusItem(int index);
    virtual void ScrollToItem(int index);
    virtual void UpdateLayout();
    virtual std::string GetAddItemText() const { return kAddItemText; }
    virtual void SetItemState(bool state, const std::string& name, bool multi, bool notify);
    virtual void SetItemsState(const std::vector<std::string>& names, bool multi, bool notify);
    virtual void ClearSelection(bool refilter);
    virtual juce::Colour GetItemBackgroundColour(int index, bool selected);
    virtual std::string GetItemImage(const std::string& name, bool hover, bool fallback);
    virtual void LayoutItem(int index);
    virtual void DecorateItem(EditableButton& button, const std::string& name, bool selected, bool matching);

    // ---- other operations ----
    void SetSelectedItems(const std::vector<std::string>& names, bool notify);
    void SetItemText(size_t index, const std::string& text);
    // The names of the visible items, sorted, without the add-item entry and the list's last element.
    std::set<std::string> GetVisibleItemNames() const;
    void SetShowSelectedOnly(bool on);
    void SetEditRestriction(const std::string& allowedCharacters);
    void ScrollPage(bool forwards);
    void ClearFocusedItem();
    void EmitTitleColour();
    void SetTextColourActive(const std::string& hexText);
    // The image file of a name under the image path; "" when none resolves (cached per name and hover).
    std::string ResolveItemImage(const std::string& imagePath, const std::string& name, bool hover, bool fallback);

    // ---- component hooks ----
    bool keyPressed(const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    // The drawables declared in the list's description become the decoration templates of its items.
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onFocusGained(DeclarativeUI::SmartComponent* component) override;
    void onFocusLost(DeclarativeUI::SmartComponent* component) override;

    // ---- state read by the derived views and tests ----
    size_t GetItemCount() const { return mItemCount; }
    size_t GetButtonCount() const { return mItems.size(); }
    EditableButton* GetItemButton(size_t index) const;
    int IndexOfButton(const DeclarativeUI::SmartComponent* component) const;
    int GetFirstShownIndex() const { return mFirstShownIndex; }
    size_t GetFocusedIndex() const { return mFocusedIndex; }
    void SetFocusedIndex(size_t index) { mFocusedIndex = index; }
    uint64_t GetRowCount() const { return mRowCount; }
    const SimpleFilledAttributes& GetAttributes() const { return mAttributes; }
    void SetAccessible(bool accessible) { mAccessible = accessible; }
    void SetNavigationHint(const std::string& hint) { mNavigationHint = hint; }
    // From the accessibility layers: the arrow keys move through the items while the list is accessible.
    void SetArrowKeysNavigation(bool on) override;
    void SetAccessibilityTitleEnd(const std::string& text) override { SetNavigationHint(text); }
    void SetTabConsumed(bool consumed) { mTabConsumed = consumed; }
    std::vector<std::pair<std::string, bool>>& GetItemStates() { return mItemStates; }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    TextInputPopup* GetTextInputPopup() const { return mTextInputPopup; }
    bool IsGuiLoaded() const { return mGuiLoaded; }
    // A list made at run time: its present width is its reference width and it lays its items out from now.
    void MarkGuiLoaded();
    const std::vector<std::unique_ptr<IDrawable>>& GetDecorationTemplates() const { return mDecorationTemplates; }
    // The item's title child (with "display-title-out-of-element"); null when it has none.
    DeclarativeUI::SmartComponent* FindItemTitle(EditableButton& item) const;
    // Forgets the cached image file of a name (both variants).
    void ForgetCachedImage(const std::string& name);
    // Where "Ctrl held" is read for a multi-selection click; tests replace it.
    std::function<bool()> mCtrlDown;

protected:
    // Whether the item is the extra last element.
    bool IsLastElement(size_t index) const;
    bool IsPagingActive() const;
    int GridLayout(int n);
    int FlowLayout();
    void PlaceSeparators();
    void ConfigureItemButton(EditableButton& button);
    void ApplyItemColours(Button& button);
    // The title child of an item: stale children go, the title is made when missing and follows the item.
    void UpdateItemTitle(EditableButton& item, const std::string& text, bool selected, bool matching);
    // Where an item's title goes, from "title-bounds" beside the item; a title button fits the text in that font.
    juce::Rectangle<int> ItemTitleBounds(const EditableButton& item, const juce::Font& font,
                                         const std::string& text) const;
    // The GUI is loaded: the present width is the reference width and the zoomable view around is known.
    void StartLayingOut();
    // A nested filter view of a stale item child is about to be deleted.
    virtual void ForgetNestedView(SimpleFilledComponent& view);
    // The list's border thickness for its items: at least 0.1 when the list draws a border, else 0.
    float ItemBorderThickness() const;
    std::string ChildName(const char* middle, const std::string& text) const;
    void MoveFocus(bool forwards);
    bool FocusIndex(size_t index);
    void HideWithChildren(juce::Component& item);
    juce::Colour ListTextColour() const;
    static std::vector<int> ParseFour(const std::string& text);
    // Moves the item's text element to a new x or y (pixels), keeping its other bounds.
    static void SetTextX(ADrawable& item, float x);
    static void SetTextY(ADrawable& item, float y);

    SimpleFilledAttributes mAttributes;
    MessagePopup* mMessagePopup = nullptr;
    TextInputPopup* mTextInputPopup = nullptr;
    int mLastElementWidth = 0;
    juce::Colour mEditTextColour {0xFFFFFFFFu};
    bool mMultiSelectGate = true;
    bool mTabConsumed = true;
    int mItemsPerRow = 0;
    int mFirstShownIndex = -1;
    int mMaxRows = 0;
    bool mShowAll = true;
    uint64_t mRowCount = 0;
    std::vector<std::unique_ptr<EditableButton>> mItems;
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mSeparators;
    bool mAccessible = true;
    size_t mFocusedIndex = 0;
    std::string mNavigationHint = kArrowHint;
    size_t mItemCount = 0;
    std::string mEditAllowedChars;
    int mEditMaxLength = 0;
    float mReferenceWidth = 1.0f;
    float mScale = 1.0f;
    bool mGuiLoaded = false;
    bool mLayoutBusy = false;
    bool mItemUpdating = false;
    bool mRecordStates = false;
    std::vector<std::pair<std::string, bool>> mItemStates;
    std::vector<int> mTitleBounds;
    std::vector<int> mElementBounds;
    std::map<std::string, std::string> mImageCache;
    bool mShowSelectedOnly = false;
    int mHighlightedIndex = 0;
    bool mHighlightActive = false;
    ZoomableComponent* mZoomable = nullptr;
    int mAccessibilityInsertOffset = 1;
    std::vector<std::unique_ptr<IDrawable>> mDecorationTemplates;

    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&, int32_t)>> mAddOrRemoveNames;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mSelectedNames;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mElementClicked;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mElementClickedString;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mLastElementClicked;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mUpdateListenersColor;
    std::unique_ptr<DeclarativeUI::Signal<void(int32_t)>> mIsEmpty;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mReorganized;
    std::unique_ptr<DeclarativeUI::Signal<void(int32_t)>> mDisablePrevious;
    std::unique_ptr<DeclarativeUI::Signal<void(int32_t)>> mDisableNext;
    std::unique_ptr<DeclarativeUI::Signal<void(int32_t)>> mHideSeeAll;
};
} // namespace JuceVelmoraLib
