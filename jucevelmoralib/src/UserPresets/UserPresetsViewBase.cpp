/*
 * Owns the row buttons of a list view: it reads their look from XML attributes, styles and
 * connects each row as it is added, and clears them without destroying a row the mouse is still
 * pressing. The style is copied into a row by AddItem, so SetAttributes has to come first, and
 * later changes reach existing rows only through another ApplyItemStyle. Placing the rows is not
 * done here. Popup callbacks hold a safe pointer to the view, since a popup may still be open when
 * the view is gone.
 */
#include "jucevelmoralib/src/UserPresets/UserPresetsViewBase.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/PresetDatabase/PopupPrompts.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kAllCorners = 15;
constexpr int kDraggingLineHeight = 3;
} // namespace

bool DesktopListMouseState::IsButtonHeld() const
{
    // Either sign is enough, so a press that only one of the two reports still counts as held.
    return juce::Desktop::getInstance().getMainMouseSource().isDragging() ||
           juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

juce::Component* DesktopListMouseState::ComponentUnderMouse() const
{
    return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
}

UserPresetsViewBase::UserPresetsViewBase(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"),
      mDraggingLine(std::make_unique<DeclarativeUI::SmartComponent>(name + "_DraggingLine")),
      mMouseState(std::make_shared<DesktopListMouseState>())
{
    mDraggingLine->setVisible(false);
    // The line lies over the rows while visible, so it must let mouse events through to them.
    mDraggingLine->setInterceptsMouseClicks(false, false);
    addChildComponent(*mDraggingLine);
    RegisterSignal<void(std::int32_t)>("IsEmpty", &mIsEmpty);
}

UserPresetsViewBase::~UserPresetsViewBase()
{
    // Rows are disconnected before they are destroyed, so none can call into a view that is being
    // torn down. The kept row was already disconnected when it was set aside.
    for (auto& item : mItems)
        item->RemoveListener(this);
    mItems.clear();
    mKeptItem.reset();
}

void UserPresetsViewBase::SetAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    // The current value serves as the fallback, so an attribute found in neither place leaves the
    // member unchanged.
    const auto colour = [&](const char* attribute, juce::Colour current) {
        return AColour::GetOptionalColourAttribute(attribute, node, style, context, current);
    };
    mMinimumHeightComponentName = XMLUtils::GetOptionalStringAttribute(context, "minimum-height-component", node, style,
                                                                       mMinimumHeightComponentName);
    mItemHoverColour = colour("item-hover-color", mItemHoverColour);
    mItemActiveColour = colour("item-active-color", mItemActiveColour);
    mTextHoverColour = colour("text-color-hover", mTextHoverColour);
    mTextActiveColour = colour("text-color-active", mTextActiveColour);
    mTextGreyColour = colour("text-color-grey", mTextGreyColour);
    mSeparatorColour = colour("separator-color", mSeparatorColour);
    // The value is read as a double and then cast, hence the int32 maximum as its limit. The cast
    // drops the fraction: 42.8 becomes 42.
    const double height = XMLUtils::GetOptionalAttributeWithMax<double>(
        "item-h", node, style, static_cast<double>(mItemHeight), context.mDoubleConstants,
        static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    mItemHeight = static_cast<std::int32_t>(height);
    // Set only when the attribute exists; otherwise the transparent fallback would overwrite the
    // line's present colour.
    if (XMLUtils::FindAttribute("dragging-line-color", node, style) != nullptr)
        mDraggingLine->SetBgColour(colour("dragging-line-color", juce::Colour(0u)));
    const float floatMax = std::numeric_limits<float>::max();
    mCornerSize = XMLUtils::GetOptionalAttributeWithMax<float>("item-rounded-corners-size", node, style, mCornerSize,
                                                               context.mDoubleConstants, floatMax);
    mItemSpacing = XMLUtils::GetOptionalAttributeWithMax<float>("item-spacing", node, style, mItemSpacing,
                                                                context.mDoubleConstants, floatMax);
}

// Takes ownership; null is ignored, so mItems holds no null entries. The scale context has to be
// set before styling, because the corner size is converted with the item's own scale. The IsEmpty
// signal sends 0 on each addition, not just the first.
void UserPresetsViewBase::AddItem(std::unique_ptr<Button> item)
{
    if (item == nullptr)
        return;
    if (ScaleContext* scale = FindScaleContext(); scale != nullptr)
        item->SetScaleContext(scale);
    ApplyItemStyle(*item);
    // A row takes the clicks over its whole bounds: its face is transparent until it is hovered, and an
    // alpha hit test would hand every click to the list below it.
    item->mAlphaHitTest = true;
    addAndMakeVisible(*item);
    item->AddListener(this);
    item->setWantsKeyboardFocus(true);
    mItems.push_back(std::move(item));
    mIsEmpty(0);
}

void UserPresetsViewBase::ApplyItemStyle(Button& item)
{
    item.TextElement().SetJustification(TextElement().GetJustification());
    item.SetToggledColour(mItemActiveColour);
    // Without a hover colour the look does not change under the mouse, so repainting on mouse
    // activity is switched off. Both settings are written in either branch, which lets a row be
    // styled again after the colour changed.
    if (mItemHoverColour != juce::Colour(kUnsetColour))
    {
        item.SetHoverColour(mItemHoverColour);
        item.SetRepaintsOnMouseActivity(true);
    }
    else
    {
        item.SetHoverColour(juce::Colour(kUnsetColour));
        item.SetRepaintsOnMouseActivity(false);
    }
    const juce::Colour text = GetTextColour();
    item.SetTextColour(text);
    item.mTextColoursSet = true;
    item.mInactiveTextColour = text;
    item.mHoverTextColour = mTextHoverColour;
    item.mActiveTextColour = mTextActiveColour;
    // Comes after the three state colours are stored, and uses the present toggle state so that
    // restyling a toggled row keeps its active colour.
    item.ApplyTextColourForState(item.GetToggleState());
    // A size of 0 leaves the row's corners as they are. With a size of 6 at zoom 2 the setter
    // receives 12.
    if (mCornerSize > 0.0f)
    {
        item.SetRoundedCorners(kAllCorners);
        // In pixels at the view's zoom: the setter keeps it in the item's own unscaled units.
        item.SetRoundedCornersSize(mCornerSize * GetScaleFactor());
    }
    DrawableRect textBounds = item.TextElement().GetBounds();
    textBounds.setX(TextElement().GetBounds().getX());
    item.TextElement().SetBounds(textBounds);
    item.setVisible(true);
}

// A rebuild can be triggered from a row's own click, and destroying that row would pull it away
// beneath its running mouse handler. The pressed row is therefore moved to mKeptItem, hidden but
// still a child, and destroyed by the first later clear that finds no button held, or by the
// destructor.
void UserPresetsViewBase::ClearItems()
{
    const bool held = mMouseState != nullptr && mMouseState->IsButtonHeld();
    // The press is over, so the kept row rejoins the list for the loop below to detach and
    // destroy.
    if (!held && mKeptItem != nullptr)
        mItems.push_back(std::move(mKeptItem));
    // An occupied slot is left alone: replacing its content would destroy the row kept earlier in
    // the same press.
    if (held && mKeptItem == nullptr)
    {
        juce::Component* under = mMouseState->ComponentUnderMouse();
        const auto found = std::find_if(mItems.begin(), mItems.end(), [under](const std::unique_ptr<Button>& item) {
            // The mouse may be over a child of the row, so the parents count as a match too.
            return under != nullptr && (item.get() == under || item->isParentOf(under));
        });
        if (found != mItems.end())
        {
            mKeptItem = std::move(*found);
            // The move left a null entry behind, which must go before the loop below dereferences
            // each item.
            mItems.erase(found);
            mKeptItem->RemoveListener(this);
            mKeptItem->setVisible(false);
        }
    }
    for (auto& item : mItems)
    {
        item->RemoveListener(this);
        removeChildComponent(item.get());
    }
    mItems.clear();
    // The selection and focus are indices into the old rows, and the drag source may be one of
    // them, so none may survive the clear.
    mSelection.clear();
    mDragSource = nullptr;
    mFocusIndex = -1;
    repaint();
    // The list has just been emptied, so this sends 1; a kept row does not count as an item.
    mIsEmpty(mItems.empty() ? 1 : 0);
}

// Asks the virtual IsItemSelected, so a derived view can base the highlight on something other
// than mSelection. Call it after the selection changes, since nothing here does so by itself.
void UserPresetsViewBase::UpdateItemsSelection()
{
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        mItems[static_cast<size_t>(i)]->SetToggleState(IsItemSelected(i));
}

bool UserPresetsViewBase::IsItemSelected(std::int32_t index) const
{
    return mSelection.count(index) != 0;
}

void UserPresetsViewBase::OnItemClicked(std::int32_t) {}

void UserPresetsViewBase::OnItemRightClicked(Button*) {}

// Compares addresses without dereferencing the argument; null or a component that is not a row
// gives -1.
std::int32_t UserPresetsViewBase::IndexOfItem(const DeclarativeUI::SmartComponent* item) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].get() == item)
            return static_cast<std::int32_t>(i);
    return -1;
}

// With a null state ClearItems assumes that no button is held and keeps no row back.
void UserPresetsViewBase::SetMouseState(std::shared_ptr<IListMouseState> state)
{
    mMouseState = std::move(state);
}

void UserPresetsViewBase::ShowDraggingLine(int y)
{
    // The line is three pixels high and centred on y, hence y - 1. In a view 100 high, y = 0 gives
    // top 0 and y = 100 gives 97, so the line stays fully visible at both ends.
    const int top = std::min(getHeight() - kDraggingLineHeight, std::max(y - 1, 0));
    mDraggingLine->setBounds(0, top, getWidth(), kDraggingLineHeight);
    mDraggingLine->setVisible(true);
    // Rows added since the last drag lie above the line, so it is raised each time; false keeps
    // the keyboard focus where it is.
    mDraggingLine->toFront(false);
}

void UserPresetsViewBase::HideDraggingLine()
{
    mDraggingLine->setVisible(false);
}

void UserPresetsViewBase::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    // Reset first, so that a name not found in this context does not leave a pointer from an
    // earlier one.
    mMinimumHeightComponent = nullptr;
    if (!mMinimumHeightComponentName.empty())
    {
        const auto found = shared->mComponents.find(mMinimumHeightComponentName);
        if (found != shared->mComponents.end())
            mMinimumHeightComponent = found->second;
    }
    InitPopups(*shared);
}

void UserPresetsViewBase::PaintOverlay(juce::Graphics& g)
{
    SmartComponent::PaintOverlay(g);
    if (!mSeparators)
        return;
    // Whole pixels, at least one: zoom 0.5 and 1.5 both give 1, zoom 2 gives 2.
    const int thickness = std::max(1, static_cast<int>(GetScaleFactor()));
    g.setColour(mSeparatorColour);
    for (const auto& item : mItems)
        if (item->isVisible())
            g.fillRect(0, item->getBottom() - thickness, getWidth(), thickness);
}

void UserPresetsViewBase::itemDragEnter(const SourceDetails&) {}

bool UserPresetsViewBase::IsDraggedOver() const
{
    return mDraggedOver || mDraggingLine->isVisible();
}

void UserPresetsViewBase::itemDragMove(const SourceDetails&) {}

void UserPresetsViewBase::itemDragExit(const SourceDetails&) {}

void UserPresetsViewBase::ShowConfirmation(std::int32_t kind, const std::string& message, std::function<void()> action)
{
    MessagePopup* popup = GetMessagePopup();
    if (popup == nullptr)
        return;
    juce::Component::SafePointer<UserPresetsViewBase> self(this);
    popup->SetType(kind);
    popup->SetMessage(message);
    popup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    popup->SetButton(
        0, "Ok",
        [self, action = std::move(action)] {
            // If the view is gone the action is dropped and the popup just closes.
            if (self == nullptr || !action)
                return true;
            try
            {
                action();
            }
            catch (const std::exception& e)
            {
                CLOG("gui", LogLevel::Error, std::string("[UserPresetsViewBase] ") + e.what());
                self->ShowInfoMessage("Error", e.what());
                // The error is shown in this same message popup, so it has to stay open; returning
                // true would close it over the error.
                return false;
            }
            return true;
        },
        true, true);
    popup->Show();
}

void UserPresetsViewBase::ShowTextInput(TextInputRequest request)
{
    TextInputPopup* popup = GetTextInputPopup();
    if (popup == nullptr)
        return;
    TextInputPopupPrompt prompt(*popup);
    prompt.SetTitle(request.mTitle, request.mIcon);
    // An empty character set in the request means the default name characters, not that nothing
    // may be typed.
    prompt.SetText(request.mInitialText, request.mMaxLength,
                   request.mAllowedCharacters.empty() ? std::string(kNameCharacters) : request.mAllowedCharacters);
    juce::Component::SafePointer<UserPresetsViewBase> self(this);
    prompt.SetConfirmAction([self, confirm = std::move(request.mConfirm)](const std::string& text) {
        if (self == nullptr || !confirm)
            return true;
        try
        {
            // The action's own result decides: false keeps the popup open, for instance to let the
            // user correct the text.
            return confirm(text);
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, std::string("[UserPresetsViewBase] ") + e.what());
            self->ShowInfoMessage("Error", e.what());
        }
        // Unlike in ShowConfirmation, the error appears in a different popup, so this one can
        // close.
        return true;
    });
    // The popup is shared between requests, so without a cancel action the one from an earlier
    // request must be reset.
    if (request.mCancel)
        popup->SetOnCancel(std::move(request.mCancel));
    else
        prompt.ResetCancelAction();
    prompt.Show();
}

void UserPresetsViewBase::RunGuarded(const char* view, const char* what, const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, std::string("[") + view + "] " + what + " failed: " + e.what());
        ShowInfoMessage("Error", e.what());
    }
}

// The gap above a row belongs to that row, except above the first visible one, whose zone starts
// at its own top. With rows at 0 to 80 and 90 to 170, y = 85 gives the second row and y = 170
// gives -1, as bottoms are exclusive. The walk stops at a hit, so last then equals the returned
// index; it names the final visible row only when the result is -1.
std::int32_t UserPresetsViewBase::ItemInDropZone(juce::Point<int> point, std::int32_t& last) const
{
    bool first = true;
    int zoneTop = 0;
    last = -1;
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
    {
        const Button& item = *mItems[static_cast<size_t>(i)];
        // Skipped before zoneTop is updated, so a hidden row neither takes drops nor splits the
        // zone of the next visible one.
        if (!item.isVisible())
            continue;
        const juce::Rectangle<int> bounds = item.getBounds();
        const int top = first ? bounds.getY() : zoneTop;
        first = false;
        zoneTop = bounds.getBottom();
        last = i;
        if (point.x >= bounds.getX() && point.x < bounds.getRight() && point.y >= top && point.y < bounds.getBottom())
            return i;
    }
    return -1;
}
} // namespace JuceVelmoraLib
