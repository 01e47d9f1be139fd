/*
 * Shows a list of names as a pool of toggle buttons, laid out either in a fixed grid or in flowing
 * rows. Names come in through FillNames, which sizes the pool, gives each button its text and
 * appearance, and then lays everything out. The buttons' toggle states are the selection itself,
 * and the selection queries read them back by name. Clicks and slots change those states, and
 * signals that exist only once requested report the result. Layout stays off until StartLayingOut
 * has run, and paging, keyboard focus and zoom all work on the same pool and its count of items in
 * use.
 */
#include "jucevelmoralib/src/PresetBrowser/SimpleFilledComponent.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayer.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/graphics/DrawableLine.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// kUnsetColour is a sentinel for an undeclared attribute, so a colour declared with exactly that
// ARGB value counts as unset too.
bool IsUnset(juce::Colour colour)
{
    return colour.getARGB() == SmartComponent::kUnsetColour;
}

// Keeps empty fields, since positions matter to ParseFour: "a,,b" gives three parts. getline does
// not report an empty field after a final comma, so that one is added by hand and "1,2,3," gives
// four parts, the last one empty. An empty text gives no parts rather than one empty part.
std::vector<std::string> SplitComma(const std::string& text)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ','))
        parts.push_back(part);
    if (!text.empty() && text.back() == ',')
        parts.emplace_back();
    return parts;
}

// Names are joined without escaping, so a name that itself contains a comma comes back from
// SplitComma as two names.
std::string Join(const std::vector<std::string>& names)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i ? "," : "") + names[i];
    return out;
}

// Creates and registers a signal at the first request and leaves it alone on later ones, so a
// repeated CreateSignal keeps the object that listeners are already connected to. The component
// gets a raw pointer, while the unique_ptr passed in stays the owner and has to outlive the
// registration.
template <class Signature>
bool MakeOnce(SmartComponent& component, const std::string& name,
              std::unique_ptr<DeclarativeUI::Signal<Signature>>& signal)
{
    if (signal == nullptr)
    {
        signal = std::make_unique<DeclarativeUI::Signal<Signature>>();
        component.RegisterSignal<Signature>(name, signal.get());
    }
    return true;
}

// A signal nobody has requested is a null pointer, and emitting it does nothing. Callers test the
// pointer themselves just where building the argument costs something, such as joining the
// selected names.
template <class Signature, class... Args>
void Emit(const std::unique_ptr<DeclarativeUI::Signal<Signature>>& signal, Args&&... args)
{
    if (signal != nullptr)
        (*signal)(std::forward<Args>(args)...);
}

juce::uint8 AlphaByte(float a)
{
    // Written as a negated comparison so that NaN also ends here, since lround of NaN has no
    // usable result. Values of 1 and above are cut to 255, and 0.6 gives 153.
    if (!(a > 0.0f))
        return 0;
    if (a >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::lround(255.0f * a));
}
} // namespace

// Reads "x,y,width,height" style attributes. Anything but exactly four parts gives an empty
// vector, which the layout code takes as "not declared"; a part that is not a number becomes 0
// through atoi.
std::vector<int> SimpleFilledComponent::ParseFour(const std::string& text)
{
    const std::vector<std::string> parts = SplitComma(text);
    if (parts.size() != 4)
        return {};
    std::vector<int> values;
    for (const auto& p : parts)
        values.push_back(std::atoi(p.c_str()));
    return values;
}

void SimpleFilledComponent::SetTextX(ADrawable& item, float x)
{
    DrawableRect bounds = item.TextElement().GetBounds();
    bounds.setX(x);
    item.TextElement().SetBounds(bounds);
}

void SimpleFilledComponent::SetTextY(ADrawable& item, float y)
{
    DrawableRect bounds = item.TextElement().GetBounds();
    bounds.setY(y);
    item.TextElement().SetBounds(bounds);
}

// Collects the declared attributes of the list into one struct. Each lookup passes both the
// element and its predefined style node, and the small lambdas fix the arguments that repeat, so a
// new attribute needs just its name and its fallback.
SimpleFilledAttributes SimpleFilledComponent::GetSimpleFilledAttribute(const Node* element,
                                                                       DeclarativeUI::SShared& context)
{
    SimpleFilledAttributes a;
    const Node* style = context.GetPredefinedStyleNode(element);
    const auto& constants = context.mDoubleConstants;
    const auto number = [&](const char* name, double fallback) {
        return XMLUtils::GetAttributeWithMax(name, element, style, fallback, constants,
                                             std::numeric_limits<double>::max());
    };
    const auto integer = [&](const char* name, int fallback) {
        // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int>(std::trunc(number(name, fallback)));
    };
    const auto colour = [&](const char* name) {
        return AColour::GetOptionalColourAttribute(name, element, style, context, juce::Colour(kUnsetColour));
    };
    const auto text = [&](const char* name, const std::string& fallback) {
        return XMLUtils::GetOptionalStringAttribute(context, name, element, style, fallback);
    };
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, element, style, fallback, constants);
    };
    a.mElemByRow = integer("elem-by-row", 0);
    a.mMaxRows = integer("max-rows", 0);
    a.mPadding = integer("padding", 0);
    a.mBottomPadding = flag("bottom-padding", false);
    a.mItemActive = colour("item-active-color");
    a.mTextActive = colour("text-color-active");
    a.mBorderActive = colour("border-color-active");
    a.mBorderHover = colour("border-hover-color");
    a.mTextHover = colour("text-color-hover");
    a.mItemHover = colour("item-hover-color");
    a.mHoverActive = colour("hover-active-color");
    a.mItemDisable = colour("item-disable-color");
    a.mItemBgDisable = colour("item-bg-disable-color");
    a.mItemBorderDisable = colour("item-border-disable-color");
    a.mDefaultSelected = text("default-selected", "");
    // The item height is the one attribute without a fallback: row height, button size and the
    // list's own height all derive from it. It is looked up first because the integer reader would
    // turn a missing value into 0 without a word.
    const auto* height = XMLUtils::FindAttribute("item-h", element, style);
    if (height == nullptr)
        throw Velmora::CException("Attribute (item-h) required not defined", __FILE__, __LINE__);
    a.mItemHeight = integer("item-h", 0);
    a.mItemBg = colour("item-bg-color");
    a.mTitleText = colour("title-text-color");
    a.mTitleTextSelected = colour("title-text-selected-color");
    // Only "hide" and "show" are tested. Any other text, the fallback "obscure" included, leaves
    // the value the attribute struct starts with.
    const std::string notMatching = text("not-matching", "obscure");
    if (notMatching == "hide")
        a.mNotMatching = kHide;
    else if (notMatching == "show")
        a.mNotMatching = kShow;
    a.mMultipleSelectionUsingCommand = flag("multiple-selection-using-command", true);
    a.mCharsBeforeEllipsis = std::atoi(text("nb-char-before-ellipsize", "0").c_str());
    a.mImgOn = text("item-bg-img-on", "");
    a.mImgOff = text("item-bg-img-off", "");
    a.mImgOnHover = text("item-bg-img-on-hover", "");
    a.mImgOffHover = text("item-bg-img-off-hover", "");
    a.mImgDisable = text("item-bg-img-disable", "");
    a.mLastElement = number("last-element", 0.0) > 0.0;
    a.mLastElementName = text("last-element-name", "");
    a.mDynamicWidth = flag("dynamic-width", false);
    a.mTitleOutOfElement = flag("display-title-out-of-element", false);
    a.mTitleBounds = text("title-bounds", "");
    a.mTitleFontRatio = static_cast<float>(number("title-fontsize-ratio", 1.0));
    // A justification text: a number or one or two of the letters l, r, j, t, b, c.
    if (XMLUtils::FindAttribute("title-justification", element, style) != nullptr)
        a.mTitleJustification = TextDrawable::GetJustificationFromAttribute(text("title-justification", ""),
                                                                            "title-justification");
    a.mElementResize = flag("element-resize", false);
    a.mElementBounds = text("element-bounds", "");
    a.mImagePath = text("image-path", "");
    a.mImageType = text("image-type", "png");
    a.mSeparator = number("separator", 0.0) > 0.0;
    a.mSeparatorColour = colour("separator-color");
    a.mCross = number("cross", 0.0) > 0.0;
    // A float reader: a value past the largest finite float is its error, not an infinite alpha.
    a.mHighlightAlpha = XMLUtils::GetOptionalAttributeWithMax<float>("highlight-alpha", element, style, 0.6f, constants,
                                                                     std::numeric_limits<float>::max());
    a.mPreviewPanel = flag("preview-panel", false);
    a.mCloseOnClick = flag("close-on-click", true);
    a.mIsTitleButton = flag("is-title-button", false);
    a.mAdaptToChildrenWidth = flag("adapt-to-children-width", false);
    a.mCornerSize = XMLUtils::GetOptionalAttributeWithMax<int>("item-rounded-corners-size", element, style, 0,
                                                               constants, 2147483647);
    a.mBorderThickness = XMLUtils::GetOptionalAttributeWithMax<int>("item-border-thickness", element, style, 0,
                                                                    constants, 2147483647);
    a.mIcon = Button::GetIconAttribute(element, context);
    // A page is measured in rows of elem-by-row items, so a row limit without a positive row
    // length has no meaning. Setting it back to 0 here keeps paging switched off in the
    // constructor and spares the paging code a row length of zero.
    if (a.mMaxRows != 0 && a.mElemByRow < 1)
    {
        CLOG("gui", LogLevel::Warning, "[SimpleFilledComponent] max-rows needs elem-by-row of at least 1; ignored");
        a.mMaxRows = 0;
    }
    return a;
}

// The returned list is allocated with new, and the caller takes ownership of it.
SimpleFilledComponent* SimpleFilledComponent::Create(const Node* element, const std::string& title,
                                                     DeclarativeUI::SShared& context)
{
    return new SimpleFilledComponent(title, GetSimpleFilledAttribute(element, context));
}

SimpleFilledComponent::SimpleFilledComponent(const std::string& name, const SimpleFilledAttributes& attributes)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mAttributes(attributes)
{
    // The row length selects the layout for the list's whole life: above 0 UpdateLayout uses the
    // grid, otherwise the flow.
    mItemsPerRow = attributes.mElemByRow;
    mMaxRows = attributes.mMaxRows;
    mTitleBounds = ParseFour(attributes.mTitleBounds);
    mElementBounds = ParseFour(attributes.mElementBounds);
    // A first index other than -1 is what marks a list as able to page. Without max-rows these two
    // members keep their defaults, and IsPagingActive, ScrollPage and the ShowAll slot test for
    // that.
    if (mMaxRows != 0)
    {
        mFirstShownIndex = 0;
        mShowAll = false;
    }
    // Held as a callable rather than called directly, so the key state can be replaced from
    // elsewhere. The click handler checks it for null before use.
    mCtrlDown = [] { return juce::ModifierKeys::currentModifiers.isCommandDown(); };
    setBounds(getX(), getY(), getWidth(), attributes.mItemHeight);
}

SimpleFilledComponent::~SimpleFilledComponent()
{
    // Signal connections go first, then the list takes itself off each button it registered with
    // in ApplyItemColours. The buttons are still alive here because mItems is destroyed after this
    // body.
    DisconnectAll();
    for (auto& item : mItems)
        item->RemoveListener(this);
}

EditableButton* SimpleFilledComponent::GetItemButton(size_t index) const
{
    return index < mItems.size() ? mItems[index].get() : nullptr;
}

// Compares addresses, not texts, so two items with the same name are told apart. The result is -1
// for anything that is not one of the item buttons, title buttons included.
int SimpleFilledComponent::IndexOfButton(const SmartComponent* component) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].get() == component)
            return static_cast<int>(i);
    return -1;
}

// The extra element sits at the end of the items in use, where FillNames appends it, and not at
// the end of the button pool, which may be longer.
bool SimpleFilledComponent::IsLastElement(size_t index) const
{
    return mAttributes.mLastElement && mItemCount > 0 && index == mItemCount - 1;
}

// Paging needs all three conditions: a start index, "show all" switched off, and a limit of at
// least one row. A negative max-rows passes the constructor's test for non-zero but is stopped
// here.
bool SimpleFilledComponent::IsPagingActive() const
{
    return mFirstShownIndex != -1 && !mShowAll && mMaxRows >= 1;
}

juce::Colour SimpleFilledComponent::ListTextColour() const
{
    return GetTextColour();
}

// ---- names and selection ----

std::vector<std::string> SimpleFilledComponent::GetSelectedItems()
{
    // The set makes the result sorted and free of duplicates, which FillNames relies on for its
    // intersection. The "add" item and the extra last element are controls rather than names, so
    // they are left out even when toggled on.
    std::set<std::string> selected;
    // Both bounds are needed throughout this class: mItems is a pool that keeps its buttons when
    // the list shrinks, and mItemCount says how many of them are in use. A toggled button left
    // over from a longer list must not count as selected.
    for (size_t i = 0; i < mItems.size() && i < mItemCount; ++i)
    {
        const std::string text = mItems[i]->GetText();
        if (mItems[i]->GetToggleState() && text != GetAddItemText() &&
            !(mAttributes.mLastElement && text == mAttributes.mLastElementName))
            selected.insert(text);
    }
    return {selected.begin(), selected.end()};
}

std::vector<std::string> SimpleFilledComponent::GetAllItems()
{
    std::vector<std::string> names;
    for (const auto& item : mItems)
        names.push_back(item->GetText());
    return names;
}

// Every name counts as matching here. With this answer UpdateItem does not dim, disable or hide an
// item for failing to match.
bool SimpleFilledComponent::IsItemAvailable(const std::string&)
{
    return true;
}

bool SimpleFilledComponent::IsItemSelected(const std::string& name)
{
    const auto selected = GetSelectedItems();
    return std::find(selected.begin(), selected.end(), name) != selected.end();
}

// The first item with this text decides. A disabled parent disables the item as well, and a name
// that is not in the list is reported as not disabled.
bool SimpleFilledComponent::IsNameDisabled(const std::string& name)
{
    for (const auto& item : mItems)
        if (item->GetText() == name)
            return !item->isEnabled() || (item->getParentComponent() && !item->getParentComponent()->isEnabled());
    return false;
}

std::set<std::string> SimpleFilledComponent::GetVisibleItemNames() const
{
    std::set<std::string> names;
    for (size_t i = 0; i < mItems.size() && i < mItemCount; ++i)
    {
        const std::string text = mItems[i]->GetText();
        // isVisible is the item's own flag, not whether it can be seen on screen, so the answer is
        // the same while the list itself sits in a hidden panel.
        if (mItems[i]->isVisible() && text != GetAddItemText() &&
            !(mAttributes.mLastElement && text == mAttributes.mLastElementName))
            names.insert(text);
    }
    return names;
}

// Records and announces a change of state, but does not touch the button: the toggle state has to
// be set before this call, because the SelectedNames signal gathers its names from the buttons.
// The multi-selection flag is not read here.
void SimpleFilledComponent::SetItemState(bool state, const std::string& name, bool, bool notify)
{
    if (name.empty() || name == GetAddItemText())
        return;
    // One entry is kept per name, in the order in which the names first changed. A name switched
    // on and off again therefore stays in the list, with the state false.
    if (mRecordStates)
    {
        auto found = std::find_if(mItemStates.begin(), mItemStates.end(),
                                  [&](const auto& e) { return e.first == name; });
        if (found == mItemStates.end())
            mItemStates.emplace_back(name, state);
        else
            found->second = state;
    }
    if (notify)
        Emit(mAddOrRemoveNames, name, state ? 1 : 0);
    if (mSelectedNames != nullptr)
        Emit(mSelectedNames, Join(GetSelectedItems()));
}

void SimpleFilledComponent::SetItemsState(const std::vector<std::string>& names, bool multi, bool notify)
{
    for (const auto& name : names)
        SetItemState(true, name, multi, notify);
}

// Replaces the whole selection: an item whose text is not among the names is switched off. Names
// without an item are ignored, and items that share a text are switched together.
void SimpleFilledComponent::SetSelectedItems(const std::vector<std::string>& names, bool notify)
{
    for (auto& item : mItems)
    {
        const bool on = std::find(names.begin(), names.end(), item->GetText()) != names.end();
        item->SetToggleState(on);
        item->repaint();
    }
    if (notify && mSelectedNames != nullptr)
        Emit(mSelectedNames, Join(GetSelectedItems()));
}

void SimpleFilledComponent::ClearSelection(bool)
{
    // The buttons must be switched off before the loop below, since UpdateItem asks the buttons
    // for the selection and would otherwise draw the old one again.
    SetSelectedItems({}, false);
    for (size_t i = 0; i < mItemCount && i < mItems.size(); ++i)
        UpdateItem(static_cast<int>(i));
}

// Called once a name has been entered, to keep one empty "add" item at the end of the list.
// Existing items with this name are switched on first, and the refill then works on the corrected
// texts.
void SimpleFilledComponent::AddItem(const std::string& name)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < mItemCount && i < mItems.size(); ++i)
    {
        texts.push_back(mItems[i]->GetText());
        if (texts.back() == name)
            mItems[i]->SetToggleState(true);
    }
    // Three cases. If the "add" item still ends the list, the texts stay as they are. If the name
    // also occurs before the last item, the last one is a duplicate and turns back into the "add"
    // item: "a,b,a" with "a" becomes "a,b" plus "add". Otherwise an "add" item is appended: "a,b"
    // with "b" becomes "a,b" plus "add".
    if (!texts.empty() && texts.back() == GetAddItemText())
    {
    }
    else if (!texts.empty() && std::find(texts.begin(), texts.end() - 1, name) != texts.end() - 1)
        texts.back() = GetAddItemText();
    else
        texts.push_back(GetAddItemText());
    FillNames(texts, false, true);
    Emit(mAddOrRemoveNames, name, 1);
}

void SimpleFilledComponent::SetShowSelectedOnly(bool on)
{
    mShowSelectedOnly = on;
    // Visibility is settled for the items first, because the layout that follows closes the gaps
    // left by hidden ones.
    for (size_t i = 0; i < mItemCount && i < mItems.size(); ++i)
        UpdateItem(static_cast<int>(i));
    UpdateLayout();
    repaint();
}

void SimpleFilledComponent::SetEditRestriction(const std::string& allowedCharacters)
{
    // The limits are kept as well as applied, so that buttons created later receive them in
    // ConfigureItemButton.
    mEditMaxLength = 16;
    mEditAllowedChars = allowedCharacters;
    for (auto& item : mItems)
        item->SetEditRestriction(mEditMaxLength, mEditAllowedChars);
}

// ---- filling ----

void SimpleFilledComponent::HideWithChildren(juce::Component& item)
{
    // Named children need hiding one by one: an item's title is owned by the item but placed
    // directly in the list, so it does not disappear together with the item.
    item.setVisible(false);
    if (auto* smart = dynamic_cast<SmartComponent*>(&item))
        for (const auto& child : smart->GetNamedChildren())
            if (child.mChild)
                child.mChild->setVisible(false);
}

// Grows the pool when needed and shows or hides the difference to the previous count. Buttons are
// kept when the list shrinks: going from 5 to 3 hides items 3 and 4, and going back to 5 shows the
// same two again. They therefore still carry old texts and toggle states, which SetItemText and
// the selection calls have to replace.
void SimpleFilledComponent::SetItemCount(size_t count)
{
    for (size_t i = mItems.size(); i < count; ++i)
    {
        auto button = std::make_unique<EditableButton>(getName().toStdString() + " filters button " + std::to_string(i),
                                                       false);
        // In the list's scale context before its font is set: the item's texts then follow the GUI's zoom.
        addAndMakeVisible(*button);
        button->SetScaleContextFromParent();
        ConfigureItemButton(*button);
        button->setVisible(true);
        mItems.push_back(std::move(button));
    }
    // One separator is made per full row, so 7 items in rows of 3 need two. They start out hidden,
    // and PlaceSeparators decides which of them have a row below them.
    if (mAttributes.mSeparator && mItemsPerRow > 0)
        for (size_t r = mSeparators.size(); r < count / static_cast<size_t>(mItemsPerRow); ++r)
        {
            auto separator = std::make_unique<SmartComponent>(getName().toStdString() + " filters button " +
                                                              std::to_string(r));
            separator->setBounds(0, 0, getWidth(), std::max(1, static_cast<int>(2.0f * mScale)));
            separator->SetBgColour(mAttributes.mSeparatorColour);
            separator->setInterceptsMouseClicks(false, false);
            addChildComponent(*separator);
            mSeparators.push_back(std::move(separator));
        }
    // The old count is needed to find the range that changes, which is why mItemCount is written
    // after both loops.
    const size_t old = mItemCount;
    if (old < count)
        for (size_t i = old; i < std::min(count, mItems.size()); ++i)
            mItems[i]->setVisible(true);
    else
        for (size_t i = count; i < std::min(old, mItems.size()); ++i)
        {
            // The focus travels on through the layer before the last items go.
            if (count == 0 && !mAccessible && mAccessibilityLayer != nullptr && mItems[i]->hasKeyboardFocus(false))
                mItems[i]->keyPressed(juce::KeyPress(juce::KeyPress::tabKey));
            HideWithChildren(*mItems[i]);
        }
    mItemCount = count;
    Emit(mIsEmpty, count == 0 ? 1 : 0);
    // When all items fit into one row there is nothing to scroll to, so the "next" and "see all"
    // controls are told to switch off. In a flow list the row length is not positive, and an empty
    // list in a row length of 0 still fits.
    const bool fits = static_cast<int64_t>(count) <= mItemsPerRow;
    Emit(mDisableNext, fits ? 1 : 0);
    Emit(mHideSeeAll, fits ? 1 : 0);
}

void SimpleFilledComponent::FillNames(const std::vector<std::string>& input, bool recordStates, bool resetStates)
{
    // A copy, because the extra last element may be appended to it.
    std::vector<std::string> names = input;
    if (mAttributes.mLastElement)
        names.push_back(mAttributes.mLastElementName);
    // The count comes first, since SetItemText throws for an index that has no button yet.
    SetItemCount(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        SetItemText(i, names[i]);
    EmitTitleColour();
    LayoutChildren();
    // Recording starts or stops after the texts are in place, so the setting applies to the
    // changes that follow this fill.
    mRecordStates = recordStates;
    if (resetStates)
        mItemStates.clear();
    std::vector<std::string> selected = GetSelectedItems();
    const std::set<std::string> visible = GetVisibleItemNames();
    std::vector<std::string> both;
    std::sort(selected.begin(), selected.end());
    // set_intersection needs both ranges sorted in the same order, and a std::set delivers that
    // for the visible names. The signal thus reports names that are selected and visible: selected
    // "a,c" with visible "b,c" sends "c".
    std::set_intersection(selected.begin(), selected.end(), visible.begin(), visible.end(), std::back_inserter(both));
    EmitString(BuiltInSignal::ComponentChanged, Join(both));
    if (mZoomable != nullptr && mZoomable->isShowing())
        mZoomable->FitToAttachedComponent();
}

void SimpleFilledComponent::SetItemText(size_t index, const std::string& text)
{
    // A wrong index is a programming error and throws, unlike LayoutItem, which just returns.
    if (index >= mItems.size())
        throw std::out_of_range("SmartFilledComponent: index out of range");
    EditableButton& item = *mItems[index];
    item.SetText(text);
    item.SetAccessibilityTexts(text + mNavigationHint, "", "", false);
    item.SetIsAddElement(text == GetAddItemText());
    item.SetEditable(text == GetAddItemText());
    // FlowLayout moves the text to the left to make room for the cross. A reused button may still
    // have that shift, so it starts again from 0 here.
    if (item.TextElement().GetBounds().getX() != 0.0f)
        SetTextX(item, 0.0f);
    item.SetIconText("");
    item.TextElement().SetJustification(TextElement().GetJustification());
    // Comes last, because the update looks up selection, match, picture and title by the text that
    // has just been set.
    UpdateItem(static_cast<int>(index));
}

// ---- item appearance ----

void SimpleFilledComponent::ConfigureItemButton(EditableButton& button)
{
    // The one-time setup of a new button, called by SetItemCount. It starts as a square of one
    // item height, which gives the icon code below a width to work with until a layout pass sets
    // the real one.
    const int h = static_cast<int>(static_cast<float>(mAttributes.mItemHeight) * mScale);
    button.setSize(h, h);
    button.SetFont(TextElement().GetFont(), true);
    // Only a list that declares an icon gives its items one.
    if (!mAttributes.mIcon.mText.empty())
    {
        // Equal values mean the size has not been turned into a ratio of the button width yet. The
        // result goes into the list's shared attributes, so the first button converts and the next
        // ones skip: size 12 on a button 24 wide gives 0.5, and 12 no longer equals 0.5.
        if (mAttributes.mIcon.mFontSize == mAttributes.mIcon.mRelativeFontSize && button.getWidth() > 0)
            mAttributes.mIcon.mRelativeFontSize = mAttributes.mIcon.mFontSize / static_cast<float>(button.getWidth());
        button.ApplyIconAttributes(mAttributes.mIcon);
    }
    if (mAttributes.mPreviewPanel)
        button.mIsToggle = false;
    Button::ToggleAttributes images;
    images.mOnImage = mAttributes.mImgOn;
    images.mOffImage = mAttributes.mImgOff;
    // A missing hover picture falls back to the normal one of the same state, so the item does not
    // lose its picture under the mouse.
    images.mHoverOnImage = mAttributes.mImgOnHover.empty() ? mAttributes.mImgOn : mAttributes.mImgOnHover;
    images.mHoverOffImage = mAttributes.mImgOffHover.empty() ? mAttributes.mImgOff : mAttributes.mImgOffHover;
    images.mDisableImage = mAttributes.mImgDisable;
    images.mIsToggle = !mAttributes.mPreviewPanel;
    if (!images.mOnImage.empty() || !images.mOffImage.empty() || !images.mHoverOnImage.empty() ||
        !images.mHoverOffImage.empty() || !images.mDisableImage.empty())
        button.SetToggleAttributes(images);
    // Must run before the border block below, which replaces the active and hover border colours
    // set in there.
    ApplyItemColours(button);
    // Only a list border that is drawn gives its items one.
    if (ItemBorderThickness() > 0.0f)
    {
        // Without an active border colour the border follows the active text colour, and its hover
        // colour is the same one at the highlight alpha, even if a hover colour was declared. With
        // an active border colour, a declared hover colour is kept and a missing one is derived:
        // alpha 0.6 becomes 153 of 255.
        const bool activeUnset = IsUnset(mAttributes.mBorderActive);
        const juce::uint8 alpha = AlphaByte(mAttributes.mHighlightAlpha);
        button.SetBorder(true);
        button.mActiveBorderColour = activeUnset ? mAttributes.mTextActive : mAttributes.mBorderActive;
        if (activeUnset)
            button.mHoverBorderColour = mAttributes.mTextActive.withAlpha(alpha);
        else if (IsUnset(button.mHoverBorderColour))
            button.mHoverBorderColour = mAttributes.mBorderActive.withAlpha(alpha);
    }
    button.SetEditRestriction(mEditMaxLength, mEditAllowedChars);
    button.SetMaxVisibleChars(mAttributes.mCharsBeforeEllipsis);
    button.SetBorderOffset(GetBorderOffset());
    button.TextElement().SetJustification(TextElement().GetJustification());
    // Each button gets its own copy, and the list keeps the originals. The templates are read just
    // at this point, so UpdateAfterChildrenLoading has to fill them before the buttons are
    // created.
    for (const auto& decoration : mDecorationTemplates)
        button.AddExtraDrawable(CopyDrawable(decoration.get()));
    button.LayoutChildren();
}

// Shared by the item buttons and the title buttons. It also registers the list as their listener,
// so clicks on either kind arrive in onSmartComponentClicked.
void SimpleFilledComponent::ApplyItemColours(Button& button)
{
    const juce::Colour text = ListTextColour();
    button.SetTextColour(text);
    button.mTextColoursSet = true;
    button.mInactiveTextColour = text;
    button.mActiveTextColour = mAttributes.mTextActive;
    button.mHoverTextColour = mAttributes.mTextHover;
    button.SetToggledColour(mAttributes.mItemActive);
    button.SetUntoggledBackgroundColour(mAttributes.mItemBg);
    button.mBorderColoursSet = true;
    button.mInactiveBorderColour = BorderStroke().GetColour();
    button.SetBorderColour(button.mInactiveBorderColour);
    button.mActiveBorderColour = mAttributes.mBorderActive;
    button.mHoverBorderColour = mAttributes.mBorderHover;
    // Without a hover colour the button has nothing to change under the mouse, so repainting on
    // mouse activity is switched off along with it.
    if (!IsUnset(mAttributes.mItemHover))
    {
        button.SetHoverColour(mAttributes.mItemHover);
        button.SetRepaintsOnMouseActivity(true);
    }
    else
    {
        button.SetHoverColour(juce::Colour(kUnsetColour));
        button.SetRepaintsOnMouseActivity(false);
    }
    button.mActiveHoverColour = mAttributes.mHoverActive;
    // A text colour of its own that the list's hovered look declares is the hovered items' too; without one
    // the items keep their state's text colour.
    const juce::Colour hoverText = GetHoverDrawable().GetTextColour();
    if (hoverText != GetTextColour())
        button.GetHoverDrawable().SetTextColour(hoverText);
    if (mAttributes.mBorderThickness > 0)
        button.BorderStroke().SetThickness(mScale * static_cast<float>(mAttributes.mBorderThickness));
    button.AddListener(this);
    button.SetRoundedCorners(GetRoundedCorners());
    button.SetRoundedCornersSize(mScale * static_cast<float>(mAttributes.mCornerSize));
    button.SetTextDisplay(GetTextDisplay());
    // The disabled look the list declares; a colour it leaves out keeps the button's own veil and the
    // background and border of its enabled look.
    if (!IsUnset(mAttributes.mItemDisable))
        button.mDisableColour = mAttributes.mItemDisable;
    ADrawable& disabled = button.GetDisableDrawable();
    if (IsUnset(mAttributes.mItemBgDisable))
        disabled.Background().ClearColour();
    else
        disabled.SetBgColour(mAttributes.mItemBgDisable);
    if (IsUnset(mAttributes.mItemBorderDisable))
        disabled.BorderStroke().ClearColour();
    else
        disabled.SetBorderColour(mAttributes.mItemBorderDisable);
}

// In the "obscure" mode a selected item uses the active colour for its untoggled background as
// well. The other modes keep the normal background and leave the difference to the toggle state.
juce::Colour SimpleFilledComponent::GetItemBackgroundColour(int, bool selected)
{
    if (mAttributes.mNotMatching == kObscure)
        return selected ? mAttributes.mItemActive : mAttributes.mItemBg;
    return mAttributes.mItemBg;
}

// Brings one item in line with its text: selection, match, visibility, colours, picture, title and
// place in the accessibility layer. It can be repeated after any change, as the selection is read
// back from the buttons by name; when two items share a text and one is on, updating the other
// switches it on too.
void SimpleFilledComponent::UpdateItem(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= mItems.size())
        throw std::out_of_range("SmartFilledComponent: index out of range");
    EditableButton& item = *mItems[static_cast<size_t>(index)];
    // The earlier value is put back at the end instead of false, so an update nested in another
    // one does not clear the flag too early.
    const bool wasUpdating = mItemUpdating;
    mItemUpdating = true;
    const std::string text = item.GetText();
    bool selected = IsItemSelected(text);
    const bool matching = IsItemAvailable(text);
    const bool inRange = static_cast<size_t>(index) < mItemCount;
    switch (mAttributes.mNotMatching)
    {
    case kShow:
        // While paging, an item that the current page has hidden stays hidden. Showing items of
        // another page is left to GridLayout.
        item.setVisible(inRange && !(IsPagingActive() && !item.isVisible()));
        item.SetToggleState(selected);
        item.SetUntoggledBackgroundColour(GetItemBackgroundColour(index, selected));
        break;
    case kHide:
        item.setVisible(inRange && matching);
        item.SetToggleState(selected);
        // An item hidden by the filter also loses its selection, so no invisible item stays
        // selected. The local flag follows, because the title below is drawn from it.
        if (!matching)
        {
            item.SetToggleState(false);
            selected = false;
        }
        break;
    default:
    {
        item.SetToggleState(selected);
        juce::Colour off = ListTextColour();
        // Non-matching items are dimmed to alpha 102, which is 40 percent of 255, and disabled. A
        // selected one keeps its full colour and stays enabled, so it can still be switched off.
        if (!matching && !selected)
            off = off.withAlpha(static_cast<juce::uint8>(102));
        item.mInactiveTextColour = off;
        item.ApplyTextColourForState(item.GetToggleState());
        item.setEnabled(matching || selected);
        item.SetUntoggledBackgroundColour(GetItemBackgroundColour(index, selected));
        break;
    }
    }
    // "Show selected only" has the last word on visibility in the "hide" and "obscure" modes. In
    // "hide" mode the result of the switch stands otherwise, while "obscure" shows each item in
    // use.
    if (mAttributes.mNotMatching != kShow)
    {
        if (mShowSelectedOnly && !item.GetToggleState())
            item.setVisible(false);
        else if (mAttributes.mNotMatching == kObscure)
            item.setVisible(inRange);
    }
    item.SetTextDisplay(!mAttributes.mElementResize);
    if (mAttributes.mElementResize)
    {
        LayoutItem(index);
        const std::string image = GetItemImage(text, false, true);
        if (!image.empty())
            item.SetImagePath("bg-image", image, false);
        else
        {
            item.RemoveImage("bg-image");
            item.RemoveImage("bg-image-hover");
        }
    }
    if (mAttributes.mTitleOutOfElement)
        UpdateItemTitle(item, text, selected, matching);
    DecorateItem(item, text, selected, matching);
    item.repaint();
    // A list the keyboard does not stop on hands its items to its layer, after itself.
    if (!mAccessible && mAccessibilityLayer != nullptr)
    {
        const auto& members = mAccessibilityLayer->GetComponents();
        if (std::find(members.begin(), members.end(), &item) == members.end())
        {
            // The items go into the layer behind the list itself. The offset rises by one with
            // each item really added, so the next one lands after it and the keyboard meets them
            // in list order.
            const auto self = std::find(members.begin(), members.end(), this);
            const int at = self == members.end() ? -1 : static_cast<int>(self - members.begin());
            if (mAccessibilityLayer->AddComponent(&item, at + mAccessibilityInsertOffset))
                ++mAccessibilityInsertOffset;
        }
    }
    mItemUpdating = wasUpdating;
}

// Empty here. UpdateItem calls it when the item's state and title are settled and before the
// repaint, so changes made in it are drawn at once.
void SimpleFilledComponent::DecorateItem(EditableButton&, const std::string&, bool, bool) {}

// Builds names such as "Tags title Bass" for a list "Tags" and an item "Bass". The click handler
// recognises a title by the list name followed by " title ", so that middle part has to stay the
// same in both places.
std::string SimpleFilledComponent::ChildName(const char* middle, const std::string& text) const
{
    return getName().toStdString() + middle + text;
}

// Looks the title up by the item's current text. The result is null until UpdateItemTitle has made
// a title for that text.
SmartComponent* SimpleFilledComponent::FindItemTitle(EditableButton& item) const
{
    return item.FindChild(ChildName(" title ", item.GetText()), false);
}

// Returns 0 for a list without a border, which callers use as the test for "no border on the
// items". A positive value below 0.1 is raised to 0.1, so a very thin border still counts and can
// be drawn.
float SimpleFilledComponent::ItemBorderThickness() const
{
    if (!GetBorder())
        return 0.0f;
    const float thickness = BorderStroke().GetThickness();
    return thickness > 0.0f && thickness < 0.1f ? 0.1f : thickness;
}

// Empty here. It is called while the nested view still exists, just before its holder is deleted,
// which is the moment to drop pointers to it.
void SimpleFilledComponent::ForgetNestedView(SimpleFilledComponent&) {}

void SimpleFilledComponent::UpdateItemTitle(EditableButton& item, const std::string& text, bool selected, bool matching)
{
    const std::string titleName = ChildName(" title ", text);
    const std::string panelName = ChildName(" subtypes filter zoomable ", text);
    // Buttons are reused for other texts, so children named after an earlier text have to go. They
    // are collected first, because deleting inside the loop would change the container being
    // walked.
    std::vector<SmartComponent*> stale;
    for (const auto& child : item.GetNamedChildren())
        if (child.mChild && child.mName != titleName && child.mName != panelName)
            stale.push_back(child.mChild.get());
    for (SmartComponent* child : stale)
    {
        // A nested filter view goes with its holder, which still shows it until then.
        if (auto* nested = dynamic_cast<SimpleFilledComponent*>(child->GetNamedChildAt(0)))
        {
            nested->RemoveListener(this);
            ForgetNestedView(*nested);
        }
        child->RemoveListener(this);
        item.DeleteNamedChild(child);
    }
    SmartComponent* title = item.FindChild(titleName, false);
    if (title == nullptr)
    {
        std::unique_ptr<SmartComponent> created;
        juce::Font font = TextElement().GetFont();
        font.setHeight(font.getHeight() * mAttributes.mTitleFontRatio);
        const juce::Rectangle<int> bounds = ItemTitleBounds(item, font, text);
        if (mAttributes.mIsTitleButton)
        {
            auto button = std::make_unique<Button>(titleName, true);
            button->SetScaleContext(FindScaleContext());
            ApplyItemColours(*button);
            button->TextElement().SetJustification(mAttributes.mTitleJustification);
            button->SetFont(font, true);
            button->SetBorder(true);
            button->mActiveBorderColour = mAttributes.mBorderActive;
            button->mHoverBorderColour = mAttributes.mBorderActive.withAlpha(static_cast<juce::uint8>(153));
            button->BorderStroke().SetThickness(ItemBorderThickness());
            button->setBounds(bounds);
            created = std::move(button);
        }
        else
        {
            created = std::make_unique<SmartComponent>(titleName);
            created->setInterceptsMouseClicks(false, false);
            created->SetScaleContext(FindScaleContext());
            created->TextElement().SetJustification(mAttributes.mTitleJustification);
            created->SetFont(font, true);
            created->SetBorder(true);
            created->setBounds(bounds);
        }
        // The list places its titles itself, in its own coordinates.
        created->SetLayoutMode(LayoutFixed);
        // The item takes ownership through release(), and the pointer is then fetched again by
        // name. On screen the title becomes a child of the list instead, so its bounds are in list
        // coordinates and may lie outside the item.
        item.AddNamedChild(created.release());
        title = item.FindChild(titleName, false);
        if (title == nullptr)
            return;
        addAndMakeVisible(title);
    }
    // This part runs for new and existing titles alike and copies the item's state to them. A
    // non-matching item loses its title even in modes that leave the item itself visible.
    if (auto* button = dynamic_cast<Button*>(title))
        button->SetToggleState(selected);
    title->SetText(text);
    title->SetTextColour(selected ? mAttributes.mTextActive : ListTextColour());
    title->setEnabled(item.isEnabled());
    title->setVisible(matching);
}

// Needed when a picture changes on disk, since ResolveItemImage otherwise keeps returning the path
// it found first. Both the normal and the hover entry are dropped.
void SimpleFilledComponent::ForgetCachedImage(const std::string& name)
{
    mImageCache.erase(name);
    mImageCache.erase(name + "_hover");
}

std::string SimpleFilledComponent::GetItemImage(const std::string& name, bool hover, bool fallback)
{
    return ResolveItemImage(mAttributes.mImagePath, name, hover, fallback);
}

// Finds the picture file for a name. With the path "tags/", the name "Bass" and the type "png" it
// tries "tags/Bass.png" and then, if a fallback is allowed, "tags/default.png"; hover pictures are
// looked for under "tags/hover/". An empty result means there is no picture.
std::string SimpleFilledComponent::ResolveItemImage(const std::string& imagePath, const std::string& name, bool hover,
                                                    bool fallback)
{
    // The key holds the name and the hover state but not the path, and the cache is asked before
    // the path is looked at.
    const std::string key = name + (hover ? "_hover" : "");
    if (const auto found = mImageCache.find(key); found != mImageCache.end())
        return found->second;
    if (imagePath.empty())
        return "";
    const std::string prefix = hover ? "hover/" : "";
    // A name that is not one safe path component never names a file; only the default picture is offered.
    const bool safeName = !name.empty() && SanitizePathComponent(name) == name;
    std::string resolved;
    const auto resolve = [&](const std::string& candidate) {
        std::string out;
        if (VelmoraImageManager::GetInstance()->ResolveImageFile(candidate, out, false, false))
            resolved = out;
        return !resolved.empty();
    };
    if (!(safeName && resolve(imagePath + prefix + name + "." + mAttributes.mImageType)) && fallback)
        resolve(imagePath + prefix + "default." + mAttributes.mImageType);
    // Misses are not stored, so a file that appears later is found by the next call. A default
    // picture is stored under the item's name and stays in use until ForgetCachedImage is called.
    if (!resolved.empty())
        mImageCache[key] = resolved;
    return resolved;
}

void SimpleFilledComponent::EmitTitleColour()
{
    if (mUpdateListenersColor == nullptr)
        return;
    juce::Colour colour;
    // With nothing selected the title has its normal colour, falling back to the list's text
    // colour. With a selection it has the selected colour, falling back to the active text colour.
    // The colour is sent as eight hex digits with the alpha first, the form SetTextColourActive
    // reads.
    if (GetSelectedItems().empty())
        colour = IsUnset(mAttributes.mTitleText) ? ListTextColour() : mAttributes.mTitleText;
    else
        colour = IsUnset(mAttributes.mTitleTextSelected) ? mAttributes.mTextActive : mAttributes.mTitleTextSelected;
    Emit(mUpdateListenersColor, colour.toDisplayString(true).toUpperCase().toStdString());
}

void SimpleFilledComponent::SetTextColourActive(const std::string& hexText)
{
    // The text is read as ARGB, so all eight digits are needed: "FF3366CC" is opaque, while
    // "3366CC" has an alpha of 0 and is invisible. Text that is not hexadecimal gives 0.
    const juce::Colour colour(static_cast<juce::uint32>(std::strtoul(hexText.c_str(), nullptr, 16)));
    mAttributes.mTextActive = colour;
    mAttributes.mTitleTextSelected = colour;
    const bool border = ItemBorderThickness() > 0.0f;
    // A declared active border colour is kept, and otherwise the border changes together with the
    // text, as in ConfigureItemButton.
    const juce::Colour borderColour = IsUnset(mAttributes.mBorderActive) ? colour : mAttributes.mBorderActive;
    for (auto& item : mItems)
    {
        item->mActiveTextColour = colour;
        item->ApplyTextColourForState(item->GetToggleState());
        if (border)
        {
            item->mActiveBorderColour = borderColour;
            item->mHoverBorderColour = borderColour.withAlpha(AlphaByte(mAttributes.mHighlightAlpha));
            item->ApplyBorderColourForState(item->GetToggleState());
        }
    }
    EmitTitleColour();
    repaint();
}

// ---- layout ----

void SimpleFilledComponent::UpdateLayout()
{
    // LayoutChildren returns early while this flag is set, so the setBounds calls made during the
    // pass cannot start another one.
    mLayoutBusy = true;
    if (mAttributes.mAdaptToChildrenWidth)
    {
        mRowCount = 1;
        // FlowLayout returns the used width in this mode, and the number of rows in the other one.
        const int width = FlowLayout();
        const int w = std::max(width, 0);
        const int h = std::max(static_cast<int>(static_cast<float>(mAttributes.mItemHeight) * mScale), 0);
        setBounds(getX(), getY(), w, h);
    }
    else
    {
        mRowCount = static_cast<uint64_t>(mItemsPerRow > 0 ? GridLayout(mItemsPerRow) : FlowLayout());
        // Padding is counted above, below and between the rows. With 3 rows, item height 20,
        // padding 4 and scale 1, the reserve is 16 and the list is 3 * 21 + 16 = 79 high. With
        // bottom padding the reserve becomes 2 * 16 + 10 = 42, which makes 105.
        int reserve = static_cast<int>(mRowCount + 1) * mAttributes.mPadding;
        if (mAttributes.mBottomPadding)
            reserve = 2 * reserve + mAttributes.mItemHeight / 2;
        const int height = mRowCount > 0 ? static_cast<int>(static_cast<float>(static_cast<int>(mRowCount) *
                                                                                   (mAttributes.mItemHeight + 1) +
                                                                               reserve) *
                                                            mScale)
                                         : static_cast<int>(mScale);
        setBounds(getX(), getY(), getWidth(), height);
    }
    StoreBoundsInParent();
    Emit(mReorganized);
    mLayoutBusy = false;
}

// Places the items in n equal columns and returns the number of rows. The column width is rounded
// down and the pixels left over go into the gap, so the last column ends at the right edge: width
// 311, n = 3 and padding 5 give columns of 100 and a gap of 5.5. A single column has no gap to
// spread, so it keeps the padding and avoids a division by zero.
int SimpleFilledComponent::GridLayout(int n)
{
    const float W = static_cast<float>(getWidth());
    const float gap = std::max(static_cast<float>(mAttributes.mPadding) * mScale, 1.0f);
    const int c = static_cast<int>((W - static_cast<float>(n - 1) * gap) / static_cast<float>(n));
    const float g = n >= 2 ? (W - static_cast<float>(n * c)) / static_cast<float>(n - 1) : gap;
    size_t start = 0;
    size_t end = mItemCount;
    const bool paging = IsPagingActive();
    if (paging)
    {
        // The page covers max-rows times n items from the first shown one. With a first index of
        // 4, 2 rows and n = 3 that is items 4 to 9, or fewer at the end of the list.
        start = static_cast<size_t>(mFirstShownIndex);
        end = std::min(mItemCount, start + static_cast<size_t>(mMaxRows * n));
    }
    const int h = static_cast<int>(static_cast<float>(mAttributes.mItemHeight) * mScale);
    int rows = 0;
    int k = 0;
    for (size_t i = start; i < end && i < mItems.size(); ++i)
    {
        EditableButton& item = *mItems[i];
        // Hidden items are skipped so that the visible ones close up. While paging they are placed
        // all the same, because hidden may just mean that the previous page did not include them;
        // the loop at the end shows them.
        if (!item.isVisible() && !paging)
            continue;
        const int column = k % n;
        const int row = k / n;
        if (column == 0)
        {
            if (paging && rows >= mMaxRows)
                break;
            ++rows;
        }
        int width = c;
        if (mAttributes.mDynamicWidth)
        {
            // Items shrink to their text, but not beyond the column width, and they still start at
            // the column positions. The 10 is spare room beside the text.
            int textWidth = (GetRoundedCorners() != 0 ? static_cast<int>(GetRoundedCornersSize()) : 0) +
                            static_cast<int>(std::ceil(item.TextElement().GetFont().getStringWidthFloat(
                                juce::String::fromUTF8(item.GetDisplayedText().c_str())))) +
                            10;
            // A selected item at the end of the range can be given a fixed width, which is also
            // limited to the column width below.
            if (i + 1 == end && mLastElementWidth != 0 && item.GetToggleState())
                textWidth = mLastElementWidth;
            width = std::min(c, textWidth);
        }
        item.setBounds(
            static_cast<int>(static_cast<float>(c + g) * static_cast<float>(column)),
            static_cast<int>(static_cast<float>(row * mAttributes.mItemHeight) * mScale + static_cast<float>(row) * g),
            width, h);
        LayoutItem(static_cast<int>(i));
        ++k;
    }
    if (paging && mItemCount > 0)
        for (size_t i = 0; i < mItemCount && i < mItems.size(); ++i)
        {
            if (i >= start && i < end)
                mItems[i]->setVisible(true);
            else
                HideWithChildren(*mItems[i]);
        }
    return rows;
}

// Places the items one after another at their text width and starts a new row when the next one
// does not fit. With width 200, a gap of 4 and items 80 wide, two fit in the first row and the
// third wraps, since 168 + 80 + 4 is above 200. The result is the used width when the list adapts
// to its children, and otherwise the number of rows, 0 if nothing was placed.
int SimpleFilledComponent::FlowLayout()
{
    const float gap = std::max(static_cast<float>(mAttributes.mPadding) * mScale, 1.0f);
    const float h = static_cast<float>(mAttributes.mItemHeight) * mScale;
    const float corner = mScale * static_cast<float>(mAttributes.mCornerSize);
    int x = 0;
    int row = 0;
    int inRow = 0;
    for (size_t i = 0; i < mItems.size() && i < mItemCount; ++i)
    {
        EditableButton& item = *mItems[i];
        item.setSize(item.getWidth(), static_cast<int>(h));
        const std::string text = item.GetDisplayedText();
        if (text.empty())
        {
            item.setVisible(false);
            continue;
        }
        // Brings back items that an earlier pass hid for having no text. Items hidden by the
        // filter or by "show selected only" stay hidden.
        if (!item.isVisible() && mAttributes.mNotMatching != kHide && !(mShowSelectedOnly && !item.GetToggleState()))
            item.setVisible(true);
        int B = (GetRoundedCorners() != 0 ? static_cast<int>(corner) : 0) +
                static_cast<int>(
                    std::ceil(item.TextElement().GetFont().getStringWidthFloat(juce::String::fromUTF8(text.c_str())))) +
                10;
        // The secondary text (the icon text) is drawn beside the label.
        const Button::IconAttributes& icon = item.GetIcon();
        if (icon.mActive && !icon.mText.empty())
            B += static_cast<int>(
                     std::ceil(icon.mFont.getStringWidthFloat(juce::String::fromUTF8(icon.mText.c_str())))) +
                 18;
        // The "add" item does not shrink below the width it already has.
        if (item.IsAddElement() && item.getWidth() > B)
            B = item.getWidth();
        if (!item.isVisible())
            continue;
        // Short texts still get a button at least twice as wide as it is high.
        int W = std::max(B, 2 * item.getHeight());
        // The extra last element is a control and gets no room for a cross. A reused button may
        // still have a delete button from its time as a normal item, so that is removed.
        const bool cross = mAttributes.mCross && !IsLastElement(i);
        if (cross)
            W += static_cast<int>(30.0f * mScale);
        else if (mAttributes.mCross)
            item.RemoveDeleteButton();
        // The test for items already in the row lets an item wider than the whole list stay where
        // it is, instead of leaving an empty row above it. A list that adapts to its children does
        // not wrap at all.
        if (x + W + gap > static_cast<float>(getWidth()) && !mAttributes.mAdaptToChildrenWidth && inRow > 0)
        {
            x = 0;
            ++row;
            inRow = 0;
        }
        item.setBounds(x, static_cast<int>((h + gap) * static_cast<float>(row)), W, static_cast<int>(h));
        // The text leaves room for the cross on the right.
        if (cross)
            SetTextX(item, -24.0f * mScale);
        item.SetRoundedCornersSize(corner);
        if (mAttributes.mBorderThickness > 0)
            item.BorderStroke().SetThickness(mScale * static_cast<float>(mAttributes.mBorderThickness));
        LayoutItem(static_cast<int>(i));
        ++inRow;
        x += W + static_cast<int>(gap);
    }
    if (mAttributes.mAdaptToChildrenWidth)
        return x;
    if (row == 0 && inRow == 0)
        return 0;
    return row + 1;
}

// Runs after the grid or the flow has placed the item. The element bounds add their x and y to
// that position and replace the size: "5,10,40,40" at scale 2 turns an item at 100,0 into one at
// 110,20 that is 80 by 80.
void SimpleFilledComponent::LayoutItem(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= mItems.size())
        return;
    EditableButton& item = *mItems[static_cast<size_t>(index)];
    if (mAttributes.mElementResize && !mElementBounds.empty())
    {
        item.setBounds(
            static_cast<int>(static_cast<float>(mElementBounds[0]) * mScale + static_cast<float>(item.getX())),
            static_cast<int>(static_cast<float>(mElementBounds[1]) * mScale + static_cast<float>(item.getY())),
            static_cast<int>(static_cast<float>(mElementBounds[2]) * mScale),
            static_cast<int>(static_cast<float>(mElementBounds[3]) * mScale));
        item.SetRoundedCornersSize(200.0f * mScale);
        item.BorderStroke().SetThickness(ItemBorderThickness());
        item.SetBorderOffset(GetBorderOffset());
    }
    if (!mAttributes.mTitleOutOfElement)
        return;
    // The title follows the item, so it is placed after the item has its final bounds.
    SmartComponent* title = FindItemTitle(item);
    if (title == nullptr)
        return;
    title->setBounds(ItemTitleBounds(item, title->TextElement().GetFont(), item.GetText()));
}

// Positions the title relative to the item, in list coordinates. Without valid title bounds all
// four values are 0, and just a title button then still gets a width, from its text.
juce::Rectangle<int> SimpleFilledComponent::ItemTitleBounds(const EditableButton& item, const juce::Font& font,
                                                            const std::string& text) const
{
    const auto bound = [this](size_t i) {
        return i < mTitleBounds.size() ? static_cast<float>(mTitleBounds[i]) : 0.0f;
    };
    int width = static_cast<int>(bound(2) * mScale);
    // A title button is as wide as its text.
    if (mAttributes.mIsTitleButton)
        width = static_cast<int>(std::ceil(font.getStringWidthFloat(juce::String::fromUTF8(text.c_str())))) + 20;
    return {static_cast<int>(bound(0) * mScale + static_cast<float>(item.getX())),
            static_cast<int>(bound(1) * mScale + static_cast<float>(item.getY())), width,
            static_cast<int>(bound(3) * mScale)};
}

void SimpleFilledComponent::PlaceSeparators()
{
    if (!mAttributes.mSeparator || mItemsPerRow <= 0)
        return;
    // Separators are counted in visible items, as the grid is, so hidden items do not push them to
    // the wrong row. With n = 3 the second separator stands above visible item 6, counted from 0,
    // and is hidden when there are 6 items or fewer.
    std::vector<EditableButton*> visible;
    for (size_t i = 0; i < mItemCount && i < mItems.size(); ++i)
        if (mItems[i]->isVisible())
            visible.push_back(mItems[i].get());
    const int thickness = std::max(1, static_cast<int>(2.0f * mScale));
    // LayoutItem has moved the items down by this amount, so it is taken off again to measure from
    // the top of the grid cell.
    const int offset = mAttributes.mElementResize && !mElementBounds.empty()
                           ? static_cast<int>(static_cast<float>(mElementBounds[1]) * mScale)
                           : 0;
    for (size_t r = 1; r <= mSeparators.size(); ++r)
    {
        SmartComponent& separator = *mSeparators[r - 1];
        const size_t first = r * static_cast<size_t>(mItemsPerRow);
        if (first < visible.size())
        {
            separator.setBounds(0, visible[first]->getY() - thickness - offset, getWidth(), thickness);
            separator.setVisible(true);
        }
        else
            separator.setVisible(false);
    }
}

void SimpleFilledComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // Before the GUI is loaded the final width and scale are not known, so items filled until then
    // wait for InitAfterAllGUILoaded.
    if (!mGuiLoaded || mLayoutBusy)
        return;
    // The scale is refreshed before anything else, as the item heights, both layouts and the
    // separators all read the stored value. The separators come last because they are placed by
    // the finished item positions.
    mScale = GetScaleFactor();
    for (auto& item : mItems)
    {
        item->setSize(item->getWidth(), static_cast<int>(static_cast<float>(mAttributes.mItemHeight) * mScale));
        item->UpdateIcon();
    }
    UpdateLayout();
    PlaceSeparators();
}

// Moves the start of the page without laying out; the scroll slots call UpdateLayout afterwards.
// With n = 4 and 10 items, going forwards gives 0, 3 and 6, where 10 - 4 stops it and "next" is
// disabled. One item of the row stays in view as a link between two steps.
void SimpleFilledComponent::ScrollPage(bool forwards)
{
    if (mFirstShownIndex == -1 || mShowAll)
        return;
    const int n = mItemsPerRow;
    const int count = static_cast<int>(mItemCount);
    // One item less than a row, and one item at least, so that a one-column list moves too.
    const int step = std::max(n - 1, 1);
    if (forwards)
        mFirstShownIndex = std::min(mFirstShownIndex + step, std::max(count - n, 0));
    else
        mFirstShownIndex = std::max(mFirstShownIndex - step, 0);
    Emit(mDisablePrevious, mFirstShownIndex == 0 ? 1 : 0);
    Emit(mDisableNext, mFirstShownIndex == count - n ? 1 : 0);
}

// ---- signals and slots ----

bool SimpleFilledComponent::CreateSignal(const std::string& name)
{
    if (name == "AddOrRemoveNames")
        return MakeOnce(*this, name, mAddOrRemoveNames);
    if (name == "SelectedNames")
        return MakeOnce(*this, name, mSelectedNames);
    if (name == "ElementClicked")
        return MakeOnce(*this, name, mElementClicked);
    if (name == "ElementClickedString")
        return MakeOnce(*this, name, mElementClickedString);
    if (name == "LastAdditionalElementClicked")
        return MakeOnce(*this, name, mLastElementClicked);
    if (name == "UpdateListenersColor")
        return MakeOnce(*this, name, mUpdateListenersColor);
    if (name == "IsEmpty")
        return MakeOnce(*this, name, mIsEmpty);
    if (name == "Reorganized")
        return MakeOnce(*this, name, mReorganized);
    if (name == "DisablePrevious")
        return MakeOnce(*this, name, mDisablePrevious);
    if (name == "DisableNext")
        return MakeOnce(*this, name, mDisableNext);
    if (name == "HideSeeAll")
        return MakeOnce(*this, name, mHideSeeAll);
    return SmartComponent::CreateSignal(name);
}

bool SimpleFilledComponent::CreateSlot(const std::string& name)
{
    if (name == "FillWithNames")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            // The names sent in become both the content and the selection, so each filled item
            // starts switched on. The fill has to come first, because selecting needs buttons that
            // already have their texts.
            const auto names = SplitComma(text);
            FillNames(names, false, true);
            SetSelectedItems(names, false);
        });
    else if (name == "SelectedNames")
        RegisterSlot<void(const std::string&)>(
            name, [this](const std::string& text) { SetSelectedItems(SplitComma(text), false); });
    else if (name == "ClearSelection")
        RegisterSlot<void()>(name, [this] { ClearSelection(false); });
    else if (name == "ClearSelectionAndRefilter")
        RegisterSlot<void()>(name, [this] { ClearSelection(true); });
    else if (name == "SetTextColorActive")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) { SetTextColourActive(text); });
    else if (name == "ScrollPrevious")
        RegisterSlot<void()>(name, [this] {
            ScrollPage(false);
            UpdateLayout();
        });
    else if (name == "ScrollNext")
        RegisterSlot<void()>(name, [this] {
            ScrollPage(true);
            UpdateLayout();
        });
    else if (name == "ShowAll")
        RegisterSlot<void(int32_t)>(name, [this](int32_t value) {
            // A list without max-rows has no pages to leave. Otherwise 1 shows all items and any
            // other value goes back to paging, with a new layout just when the state really
            // changes.
            if (mMaxRows == 0)
                return;
            const bool all = value == 1;
            if (all != mShowAll)
            {
                mShowAll = all;
                UpdateLayout();
            }
        });
    else if (name == "FocusFirstButton")
        RegisterSlot<void(int32_t)>(name, [this](int32_t) { FocusEdgeItem(true); });
    else if (name == "GrabKeyboardFocus")
        RegisterSlot<void(int32_t)>(name, [this](int32_t) { GrabListFocus(); });
    else
        return SmartComponent::CreateSlot(name);
    return true;
}

// ---- clicks ----

void SimpleFilledComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // A handler connected to one of the signals below may delete the list. The safe pointer
    // becomes null in that case and is checked before members are used again, and the clicked text
    // is copied before the first signal for the same reason.
    const juce::Component::SafePointer<SimpleFilledComponent> self(this);
    const int index = IndexOfButton(component);
    // The extra last element acts as a plain command: it sends its own signal, and no selection
    // change is recorded or announced.
    if (index >= 0 && IsLastElement(static_cast<size_t>(index)))
    {
        Emit(mLastElementClicked);
        return;
    }
    const bool multi = mMultiSelectGate && mAttributes.mMultipleSelectionUsingCommand && mCtrlDown && mCtrlDown();
    // Title buttons are not in the item pool, so they are recognised by their name. They carry the
    // same text as their item and go through the same steps.
    const bool isTitle = component != nullptr && component->getName().contains(getName() + " title ") &&
                         dynamic_cast<Button*>(component);
    auto* item = dynamic_cast<EditableButton*>(component);
    if (!isTitle && (item == nullptr || index < 0))
        return;
    auto* button = dynamic_cast<Button*>(component);
    const std::string text = component->GetText();
    SetItemState(button->GetToggleState(), text, multi, true);
    if (self == nullptr)
        return;
    Emit(mElementClicked);
    if (self == nullptr)
        return;
    Emit(mElementClickedString, text);
}

void SimpleFilledComponent::onMouseDoubleClick(SmartComponent*, const juce::MouseEvent& e)
{
    // Sent on with the list as the source, so listeners do not have to know the inner buttons.
    NotifyListeners([&](ISmartComponentListener& l) { l.onMouseDoubleClick(this, e); });
}

void SimpleFilledComponent::onFocusGained(SmartComponent* component)
{
    // Keeps the arrow keys in step with focus gained in other ways: the next arrow press starts
    // from this item.
    const int index = IndexOfButton(component);
    if (index >= 0)
        mFocusedIndex = static_cast<size_t>(index);
}

void SimpleFilledComponent::onFocusLost(SmartComponent* component)
{
    // With arrow navigation on, an item accepts keyboard focus just while it has it. The list then
    // acts as a single stop for Tab, and FocusIndex opens the next item when needed.
    if (mAccessible && component != nullptr)
        component->setWantsKeyboardFocus(false);
}

// ---- keyboard ----

bool SimpleFilledComponent::FocusIndex(size_t index)
{
    if (index >= mItems.size())
        return false;
    mFocusedIndex = index;
    // The item has to accept the focus before it is grabbed, as onFocusLost may have closed it.
    // The result tells whether the focus really arrived, since a grab can fail, for example on a
    // component that is not showing.
    mItems[index]->setWantsKeyboardFocus(true);
    mItems[index]->grabKeyboardFocus();
    return mItems[index]->hasKeyboardFocus(false);
}

void SimpleFilledComponent::GrabListFocus()
{
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

// Finds the first or last visible item, skipping those hidden by paging or a filter. With 3 items
// and the last one wanted, it tries 2, 1 and 0.
void SimpleFilledComponent::FocusEdgeItem(bool first)
{
    if (mItemCount == 0 || mItems.empty())
        return;
    const size_t count = std::min(mItemCount, mItems.size());
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = first ? k : count - 1 - k;
        if (mItems[i]->isVisible())
        {
            FocusIndex(i);
            return;
        }
    }
}

void SimpleFilledComponent::MoveFocus(bool forwards)
{
    const size_t count = std::min(mItemCount, mItems.size());
    if (count == 0)
        return;
    const size_t previous = mFocusedIndex;
    // Signed, so that stepping back from item 0 gives -1 and ends the search. The focus does not
    // wrap round at either end.
    int64_t candidate = static_cast<int64_t>(mFocusedIndex);
    for (;;)
    {
        candidate += forwards ? 1 : -1;
        if (candidate < 0 || candidate >= static_cast<int64_t>(count))
            return;
        const EditableButton& item = *mItems[static_cast<size_t>(candidate)];
        // Every disabled item is passed over, also one that takes clicks while disabled: it cannot take the
        // keyboard focus, so stopping there would hold the arrows on the item before it.
        const bool disabled = !item.isEnabled() ||
                              (item.getParentComponent() && !item.getParentComponent()->isEnabled());
        if (item.isVisible() && !disabled)
            break;
    }
    // FocusIndex has already stored the new index by the time it fails, so the previous item is
    // focused again to restore both the focus and the stored position.
    if (!FocusIndex(static_cast<size_t>(candidate)))
        FocusIndex(previous);
}

void SimpleFilledComponent::SetArrowKeysNavigation(bool on)
{
    if (mAccessible == on)
        return;
    mAccessible = on;
    // The list's handler is a button or ignored by this flag.
    invalidateAccessibilityHandler();
}

bool SimpleFilledComponent::keyPressed(const juce::KeyPress& key)
{
    if (!mAccessible)
        return SmartComponent::keyPressed(key);
    const int code = key.getKeyCode();
    // Tab on the list itself is left to the base class. On an item it first moves the focus back
    // to the list and resets the position, and mTabConsumed decides whether the key goes any
    // further. This stands before the modifier test, so Shift+Tab takes the same path.
    if (code == juce::KeyPress::tabKey)
    {
        if (hasKeyboardFocus(false))
            return SmartComponent::keyPressed(key);
        GrabListFocus();
        mFocusedIndex = 0;
        return mTabConsumed;
    }
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return SmartComponent::keyPressed(key);
    if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
    {
        if (mItems.empty())
            return true;
        // The upper end is the last item in use, not the last button of the pool: with 5 items in
        // use End goes to index 4. An empty list falls back to index 0 instead of computing 0 - 1.
        FocusIndex(code == juce::KeyPress::homeKey || mItemCount == 0 ? 0 : std::min(mItemCount, mItems.size()) - 1);
        return true;
    }
    const bool back = code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey;
    const bool forward = code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey;
    if (back || forward)
    {
        // From the list itself the arrows enter the items, right and down at the first visible
        // one, left and up at the last. From an item they move by one.
        if (hasKeyboardFocus(false))
            FocusEdgeItem(forward);
        else
            MoveFocus(forward);
        return true;
    }
    return SmartComponent::keyPressed(key);
}

// Shows an item as hovered without giving it the keyboard focus, for browsing driven from outside
// the list. A made-up mouse event runs the button's normal enter code, and the forced flag marks
// the hover as set by the list.
void SimpleFilledComponent::FocusItem(int index)
{
    // No item (the browsing cursor left the list): the highlighted item loses its hover.
    if (index < 0 || static_cast<size_t>(index) >= mItems.size())
    {
        ClearFocusedItem();
        return;
    }
    EditableButton& item = *mItems[static_cast<size_t>(index)];
    item.SetForcedHover(true);
    item.mouseEnter(MakeSyntheticMouseEvent());
    item.repaint();
    // The flag is tested because the stored index means nothing until a first item has been
    // highlighted. Choosing the same item again must not remove the hover that was just set.
    if (mHighlightActive && mHighlightedIndex != index && static_cast<size_t>(mHighlightedIndex) < mItems.size())
    {
        EditableButton& old = *mItems[static_cast<size_t>(mHighlightedIndex)];
        old.SetForcedHover(false);
        old.mouseExit(MakeSyntheticMouseEvent());
        old.repaint();
    }
    mHighlightedIndex = index;
    mHighlightActive = true;
    ScrollToItem(index);
}

void SimpleFilledComponent::ClearFocusedItem()
{
    if (mHighlightActive && static_cast<size_t>(mHighlightedIndex) < mItems.size())
    {
        EditableButton& old = *mItems[static_cast<size_t>(mHighlightedIndex)];
        old.SetForcedHover(false);
        old.mouseExit(MakeSyntheticMouseEvent());
        old.repaint();
    }
    // The index keeps its old value; this flag alone says that no item is highlighted.
    mHighlightActive = false;
}

void SimpleFilledComponent::ScrollToItem(int index)
{
    // The zoomable parent is found in StartLayingOut, so before that, or in a list without one,
    // there is nothing to scroll.
    if (mZoomable == nullptr || index < 0 || static_cast<size_t>(index) >= mItems.size())
        return;
    mZoomable->AutoScroll(0, mItems[static_cast<size_t>(index)]->getY(), mAttributes.mItemHeight, 10000);
}

std::unique_ptr<juce::AccessibilityHandler> SimpleFilledComponent::createAccessibilityHandler()
{
    // The choice depends on mAccessible, which is why SetArrowKeysNavigation invalidates the
    // handler whenever the flag changes.
    if (mAccessible)
        return std::make_unique<SimpleFilledComponentDefaultAH>(*this);
    return std::make_unique<SimpleFilledComponentIgnoredAH>(*this);
}

void SimpleFilledComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The declared drawables leave the list, which would paint them once over all its items.
    auto& declared = const_cast<std::vector<std::unique_ptr<IDrawable>>&>(GetExtraDrawables());
    mDecorationTemplates = std::move(declared);
    declared.clear();
    repaint();
    ScaleContext* context = FindScaleContext();
    for (auto& decoration : mDecorationTemplates)
    {
        if (mItemsPerRow > 0)
        {
            // Kept relative to one grid cell, so that every item shows it at the same place.
            const float n = static_cast<float>(mItemsPerRow);
            // The same share of the width as a grid column before rounding: a list 310 wide with 3
            // columns, padding 5 and scale 1 gives a cell 100 wide.
            const DrawableRect cell(0.0f, 0.0f,
                                    (static_cast<float>(getWidth()) -
                                     (n - 1.0f) * static_cast<float>(mAttributes.mPadding) * GetScaleFactor()) /
                                        n,
                                    static_cast<float>(mAttributes.mItemHeight));
            if (auto* line = dynamic_cast<DrawableLine*>(decoration.get()))
            {
                // The points are fractions of the reference size, so the old size must be read
                // before it is replaced. A value of 0.5 on an old width of 200 becomes 100, now
                // measured within the cell.
                const DrawableRect old = line->FindReferenceSize();
                const DrawableLine::Points p = line->GetPoints();
                line->SetReferenceSize(cell);
                line->SetPoints(
                    {p.x1 * old.getWidth(), p.y1 * old.getHeight(), p.x2 * old.getWidth(), p.y2 * old.getHeight()});
            }
            else
            {
                const DrawableRect bounds = decoration->GetBounds();
                decoration->SetReferenceSize(cell);
                decoration->SetBounds(bounds);
            }
        }
        // The templates are no longer painted by the list, so a change to them must not trigger a
        // repaint. They serve as originals for the copies made in ConfigureItemButton.
        decoration->SetRepaintHandler(nullptr);
        decoration->SetScaleContext(context);
    }
}

// Opens the layout for a list that does not go through InitAfterAllGUILoaded. It does not lay
// anything out itself; the next fill or LayoutChildren call does that.
void SimpleFilledComponent::MarkGuiLoaded()
{
    StartLayingOut();
    mScale = GetScaleFactor();
}

void SimpleFilledComponent::StartLayingOut()
{
    // This flag opens the gate in LayoutChildren. The list must already have its parent by now,
    // because the search below walks up from it and keeps the nearest zoomable container.
    mGuiLoaded = true;
    mReferenceWidth = static_cast<float>(getWidth());
    for (juce::Component* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(p))
        {
            mZoomable = zoomable;
            break;
        }
}

void SimpleFilledComponent::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    if (auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context))
    {
        // The message popup is requested as a required component, while the text input popup is
        // optional and stays null when the layout has none.
        mMessagePopup = dynamic_cast<MessagePopup*>(
            shared->GetRequiredComponent("MessagePopup", "SimpleFilledComponent", GetNameUtf8()));
        const auto found = shared->mComponents.find("TextInputPopup");
        mTextInputPopup = found != shared->mComponents.end() ? dynamic_cast<TextInputPopup*>(found->second) : nullptr;
    }
    // The start index is 0 at first, so this does not move the page. It serves to send the first
    // state of the "previous" and "next" controls.
    if (mFirstShownIndex != -1 && !mShowAll)
        ScrollPage(false);
    StartLayingOut();
    // Items filled while the GUI was still being built are laid out now.
    if (mItemCount > 0)
        LayoutChildren();
}
} // namespace JuceVelmoraLib
