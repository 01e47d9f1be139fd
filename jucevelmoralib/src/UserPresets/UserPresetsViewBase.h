#pragma once

// The common base of the lists of the user's own preset organisation (tags, the playlist tree, the playlists
// menu): a vertical list of owned item buttons styled from the list's attributes, a selection of indices,
// separators under the items, a thin line showing where a drag would drop, an "IsEmpty" signal, and the
// shared message and text-input popups used for information, confirmation and renaming.

#include "jucevelmoralib/src/DeclarativeUI/DragOverState.h"
#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/dialogs/PopupsHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class Button;

// Whether a mouse button is held and which component is under the mouse; production asks the desktop's main
// mouse source, tests script it.
class IListMouseState
{
public:
    virtual ~IListMouseState() = default;
    virtual bool IsButtonHeld() const = 0;
    virtual juce::Component* ComponentUnderMouse() const = 0;
};

// The desktop's main mouse source.
class DesktopListMouseState : public IListMouseState
{
public:
    bool IsButtonHeld() const override;
    juce::Component* ComponentUnderMouse() const override;
};

class UserPresetsViewBase : public DeclarativeUI::SmartComponent,
                            public PopupsHelper,
                            public DeclarativeUI::ISmartComponentListener,
                            public juce::DragAndDropTarget,
                            public DeclarativeUI::IDragOverState
{
public:
    // What a text-input popup asks for: at most 32 characters of the name characters by default.
    struct TextInputRequest
    {
        std::string mTitle;
        std::string mIcon;
        std::string mInitialText;
        int mMaxLength = 32;
        std::string mAllowedCharacters;
        // Receives the typed text; true closes the popup.
        std::function<bool(const std::string&)> mConfirm;
        // Empty: the default close.
        std::function<bool()> mCancel;
    };

    static constexpr const char* kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static constexpr int kMaxNameLength = 32;
    static constexpr int kDefaultItemHeight = 85;

    explicit UserPresetsViewBase(const std::string& name);
    ~UserPresetsViewBase() override;

    // The list attributes, each on the node, else on its predefined style. Throws CException on a bad colour
    // or expression, or a corner size or spacing above the float maximum.
    void SetAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);

    void AddItem(std::unique_ptr<Button> item);
    void ApplyItemStyle(Button& item);
    virtual void ClearItems();
    virtual void UpdateItemsSelection();
    virtual bool IsItemSelected(std::int32_t index) const;
    virtual void OnItemClicked(std::int32_t index);
    virtual void OnItemRightClicked(Button* item);

    // Shows the dragging line at y (clamped inside the view), in front of the items.
    void ShowDraggingLine(int y);
    void HideDraggingLine();

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void PaintOverlay(juce::Graphics& g) override;

    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    // The dragged-over flag or the dragging line.
    bool IsDraggedOver() const override;

    // A confirmation: button 2 "Cancel" closes, button 1 "Ok" runs the action (exceptions logged and shown as
    // "Error") and closes. Nothing without the message popup.
    void ShowConfirmation(std::int32_t kind, const std::string& message, std::function<void()> action);
    // The text-input popup set up as asked, then shown; nothing without the popup. A confirm action that
    // throws closes the popup and shows "Error" with the exception's text.
    void ShowTextInput(TextInputRequest request);

    // The item list is for the derived views and tests.
    const std::vector<std::unique_ptr<Button>>& GetItems() const { return mItems; }
    std::int32_t GetItemCount() const { return static_cast<std::int32_t>(mItems.size()); }
    std::int32_t IndexOfItem(const DeclarativeUI::SmartComponent* item) const;
    const Button* GetKeptItem() const { return mKeptItem.get(); }
    DeclarativeUI::SmartComponent& GetDraggingLine() { return *mDraggingLine; }
    juce::Component* GetMinimumHeightComponent() const { return mMinimumHeightComponent; }
    void SetMouseState(std::shared_ptr<IListMouseState> state);

    bool mSeparators = true;
    std::set<std::int32_t> mSelection;
    juce::Component* mDragSource = nullptr;
    std::int32_t mFocusIndex = -1;
    juce::Colour mItemHoverColour {0u};
    juce::Colour mItemActiveColour {0u};
    juce::Colour mTextHoverColour {0u};
    juce::Colour mTextActiveColour {0u};
    juce::Colour mTextGreyColour {0u};
    juce::Colour mSeparatorColour {0u};
    std::int32_t mItemHeight = kDefaultItemHeight;
    float mCornerSize = 0.0f;
    float mItemSpacing = 0.0f;
    std::string mMinimumHeightComponentName;
    DeclarativeUI::Signal<void(std::int32_t)> mIsEmpty;
    // The playlist tree's drag state: target song row, dragged-over and drop-in-progress.
    std::int32_t mTargetSongRow = -1;
    bool mDraggedOver = false;
    bool mDropInProgress = false;

protected:
    // Runs the action; what it throws is logged in "gui" as "[<view>] <what> failed: <text>" and shown in the
    // message popup titled "Error".
    void RunGuarded(const char* view, const char* what, const std::function<void()>& action);
    // The visible item whose drop zone holds the point (a zone reaches up to the previous visible item's
    // bottom), or -1; last takes the last visible item (-1 when none is visible).
    std::int32_t ItemInDropZone(juce::Point<int> point, std::int32_t& last) const;

    std::vector<std::unique_ptr<Button>> mItems;

private:
    std::unique_ptr<DeclarativeUI::SmartComponent> mDraggingLine;
    std::unique_ptr<Button> mKeptItem;
    juce::Component* mMinimumHeightComponent = nullptr;
    std::shared_ptr<IListMouseState> mMouseState;
};
} // namespace JuceVelmoraLib
