/*
 * Builds and runs a scrollable list of sample, bank or folder rows, each with optional icons and a
 * remove button. Attributes and the list's own drawables are gathered into one shared style, which
 * the rows turn into fonts, colours and text bounds. SetFolder empties the list, has FillItems
 * create rows for the new folder and then fits the list's height to them. Selection is held as an
 * index plus the row's text, and row clicks or relative steps lead to OnItemClicked. Loading must
 * run before use, because InitAfterAllGUILoaded finds the message popup and the scrolling parent.
 */
#include "jucevelmoralib/src/Samples/NewSampleBrowserList.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/graphics/AFont.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;
using DeclarativeUI::SmartComponent;

// Works on its own copy, so the caller's string keeps its separators: "Kits\a.wav" comes back as
// "Kits/a.wav". SelectItemByName passes both sides through it, so the two spellings match.
std::string NewSampleBrowserList::ForwardSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

namespace
{
// The value is read as alpha, red, green, blue from the top byte down, so 0 is fully transparent.
juce::Colour Argb(std::uint32_t value)
{
    return juce::Colour(value);
}

// The look and feel's brand font, which holds the rows' glyphs.
juce::Font GlyphFont()
{
    return AFont::GetInstance()->GetFontOr("Velmora.ttf", juce::Font(), "gui");
}

std::unique_ptr<SmartComponent> MakeIcon(const std::string& name, const std::string& glyph)
{
    auto icon = std::make_unique<SmartComponent>(name);
    icon->SetFont(GlyphFont(), false);
    icon->SetText(glyph);
    // Without this an icon would take the mouse clicks that land on it, and the row underneath
    // would not get them.
    icon->setInterceptsMouseClicks(false, false);
    return icon;
}
} // namespace

// ---- NewSampleBrowserItem ----

NewSampleBrowserItem::NewSampleBrowserItem(const std::string& text, bool factory, bool bankRow,
                                           const SampleRowStyle& style, bool isDefault, bool folder, bool explorerRow)
    : SmartComponent(text), ISmartComponentListener(text), MouseEnterGroup(static_cast<juce::Component&>(*this)),
      mIsFactory(factory), mIsDefault(isDefault), mIsFolder(folder), mText(text)
{
    // Only the displayed text is shortened; mText keeps the whole string. For "Kicks/deep.v1.wav"
    // the row shows "deep.v1.wav" with full file names on and "deep.v1" otherwise, since stem()
    // drops just the last extension.
    const fs::path path(text);
    SetText(style.mShowFullFileName ? path.filename().string() : path.stem().string());
    // Factory rows can be removed only while the sound-design mode is active, and explorer rows
    // never get a button. The mode is read once here, so a later change of mode does not alter
    // existing rows.
    if ((!factory || ReadDeveloperModes().mSoundDesignActive) && !explorerRow)
    {
        mRemoveButton = std::make_unique<Button>(text + "_Remove", false);
        mRemoveButton->SetFont(GlyphFont(), false);
        mRemoveButton->SetText(kGlyphRemove);
        mRemoveButton->AddListener(this);
        addAndMakeVisible(*mRemoveButton);
    }
    // From here on the icons are optional: a row has a logo, or the explorer and arrow pair, or
    // none. That is why the other methods test each pointer before use.
    if (!style.mDisplayIcon)
        return;
    if (explorerRow)
    {
        mExplorerIcon = MakeIcon(text + "_ExplorerIcon", folder ? style.mFolderIcon : style.mSampleIcon);
        // A file row gets an arrow icon too, with empty text. It draws no arrow, but ApplyStyle
        // still finds the icon and reserves width for it.
        mArrowIcon = MakeIcon(text + "_FolderIcon", folder ? kGlyphClosed : "");
        addAndMakeVisible(*mExplorerIcon);
        addAndMakeVisible(*mArrowIcon);
        return;
    }
    std::string glyph = style.mSampleIcon;
    // The factory flag picks the glyph for bank rows only; a folder that is not a bank takes the
    // folder icon of the style, and a file keeps the sample icon.
    if (folder)
        glyph = bankRow ? (factory ? kGlyphFactoryBank : kGlyphUserBank) : style.mFolderIcon;
    mLogo = MakeIcon(text + "_Logo", glyph);
    addAndMakeVisible(*mLogo);
}

// The button is destroyed after this body, as a member. Unregistering first keeps its deletion
// from calling back into a row that is itself being destroyed.
NewSampleBrowserItem::~NewSampleBrowserItem()
{
    if (mRemoveButton != nullptr)
        mRemoveButton->RemoveListener(this);
}

// Takes over the complete style, including font and text bounds. The bounds are computed from the
// row's current size, so the row must have its size first, and a resized row needs this call
// again.
void NewSampleBrowserItem::ApplyStyle(const SampleRowStyle& style)
{
    SetBgColour(Argb(style.mBgColour));
    SetTextColour(Argb(style.mTextColour));
    TextElement().SetFont(style.mFont);
    TextElement().SetFontSize(style.mFontSize * style.mScale);
    if (TextElement().GetJustification() != style.mJustification)
        TextElement().SetJustification(style.mJustification);
    mHoverColour = Argb(style.mHoverColour);
    // A zero thickness or corner size changes nothing here; it does not switch off a border or
    // rounding that was set before.
    if (style.mBorderThickness > 0.0f)
    {
        BorderStroke().SetThickness(style.mBorderThickness);
        SetBorder(true);
    }
    if (style.mCornerSize > 0.0f)
    {
        SetRoundedCorners(ADrawable::AllSides);
        SetRoundedCornersSize(style.mCornerSize);
    }
    const juce::Colour text = Argb(style.mTextColour);
    if (mRemoveButton != nullptr)
    {
        mRemoveButton->mActiveTextColour = text;
        mRemoveButton->mHoverTextColour = text;
        // 26 of 255 is about 10 percent opacity, so the remove glyph stays faint until the button
        // is hovered or active. ApplyColours raises this to 178, about 70 percent.
        mRemoveButton->mInactiveTextColour = text.withAlpha(static_cast<juce::uint8>(26));
        mRemoveButton->mTextColoursSet = true;
        mRemoveButton->SetTextColour(mRemoveButton->mInactiveTextColour);
    }
    for (SmartComponent* icon : {mLogo.get(), mExplorerIcon.get(), mArrowIcon.get()})
        if (icon != nullptr)
            icon->SetTextColour(text);
    const int h = getHeight();
    int iconWidth = 0;
    if (mLogo != nullptr)
        iconWidth = static_cast<int>(static_cast<float>(h) * (mIsFolder ? 0.9f : 0.4f));
    else if (mArrowIcon != nullptr)
        iconWidth = static_cast<int>(static_cast<float>(h) * (mIsFolder ? 0.8f : 0.4f));
    const int removeWidth = mRemoveButton != nullptr ? h : 0;
    const int x = style.mTextOffsetX + iconWidth;
    // The text gets what the icon, offset and remove button leave over. For a 200 by 20 sample row
    // with a logo, a button and offset 5, the icon takes 8, the text starts at 13 and is 200 - 8 -
    // 20 - 5 = 167 wide, ending at 180 where the button begins. A very narrow row gives 0, not a
    // negative width.
    const int width = std::max(0, getWidth() - iconWidth - removeWidth - style.mTextOffsetX);
    TextElement().SetBounds(
        DrawableRect(static_cast<float>(x), 0.0f, static_cast<float>(width), static_cast<float>(h)));
    repaint();
}

// Recolours without touching font, border thickness or text bounds, so selection changes need no
// new layout. The arrow icon keeps the colour it got from ApplyStyle.
void NewSampleBrowserItem::ApplyColours(std::uint32_t text, std::uint32_t border, std::uint32_t background,
                                        std::uint32_t hover)
{
    SetTextColour(Argb(text));
    SetBorderColour(Argb(border));
    SetBgColour(Argb(background));
    mHoverColour = Argb(hover);
    const juce::Colour textColour = Argb(text);
    if (mRemoveButton != nullptr)
    {
        mRemoveButton->mInactiveTextColour = textColour.withAlpha(static_cast<juce::uint8>(178));
        mRemoveButton->mActiveTextColour = textColour;
        mRemoveButton->mHoverTextColour = textColour;
        mRemoveButton->mTextColoursSet = true;
        mRemoveButton->SetTextColour(mRemoveButton->mInactiveTextColour);
    }
    for (SmartComponent* icon : {mLogo.get(), mExplorerIcon.get()})
        if (icon != nullptr)
            icon->SetTextColour(textColour);
    repaint();
}

void NewSampleBrowserItem::SetBorderColourOnly(std::uint32_t border)
{
    SetBorderColour(Argb(border));
    repaint();
}

// Does not check for a folder: it would put an arrow glyph on a file row as well, so call it for
// folder rows.
void NewSampleBrowserItem::SetExpandedArrow(bool expanded)
{
    mExpanded = expanded;
    if (mArrowIcon != nullptr)
        mArrowIcon->SetText(expanded ? kGlyphOpen : kGlyphClosed);
    repaint();
}

// Places the button and icons in squares as high as the row. In an explorer folder row 20 high,
// the arrow covers 0 to 20 and the folder icon starts at 10, so the squares overlap by half; the
// arrow's smaller font size allows for that.
void NewSampleBrowserItem::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int h = getHeight();
    const int w = getWidth();
    const float glyph = 0.6f * static_cast<float>(h);
    if (mRemoveButton != nullptr)
    {
        mRemoveButton->setBounds(w - h, 0, h, h);
        mRemoveButton->TextElement().SetFontSize(glyph);
    }
    if (mLogo != nullptr)
    {
        mLogo->setBounds(0, 0, h, h);
        mLogo->TextElement().SetFontSize(glyph);
    }
    if (mExplorerIcon != nullptr)
    {
        mExplorerIcon->setBounds(mIsFolder ? h / 2 : 0, 0, h, h);
        mExplorerIcon->TextElement().SetFontSize(glyph);
    }
    if (mArrowIcon != nullptr)
    {
        mArrowIcon->setBounds(0, 0, h, h);
        mArrowIcon->TextElement().SetFontSize(0.4f * static_cast<float>(h));
    }
}

void NewSampleBrowserItem::PaintOverlay(juce::Graphics& g)
{
    SmartComponent::PaintOverlay(g);
    // kUnsetColour means the style has no hover effect, so nothing is filled even while the mouse
    // is over the row.
    if (mHovered && mHoverColour.getARGB() != kUnsetColour)
        FillShape(g, mHoverColour);
}

// The row does not delete itself; it asks its container, which shows a confirmation first. A row
// without a container ignores the click.
void NewSampleBrowserItem::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr && component == mRemoveButton.get() && mContainer != nullptr)
        mContainer->OnRemoveClicked(*this);
}

void NewSampleBrowserItem::onComponentBeingDeleted(SmartComponent* component)
{
    if (component == nullptr || component != mRemoveButton.get())
        return;
    mRemoveButton->RemoveListener(this);
    removeChildComponent(mRemoveButton.get());
    // The button is already being deleted elsewhere, so ownership is given up without a delete;
    // reset() here would destroy it a second time.
    mRemoveButton.release();
}

void NewSampleBrowserItem::MouseEnteredGroup(const juce::MouseEvent&)
{
    mHovered = true;
    repaint();
}

void NewSampleBrowserItem::MouseExitedGroup(const juce::MouseEvent&)
{
    mHovered = false;
    repaint();
}

// ---- NewSampleBrowserList ----

NewSampleBrowserList::NewSampleBrowserList(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name)
{
    // Each slot changes one colour in the shared style and repaints nothing; rows show it the next
    // time the selected colours are applied. The lambda keeps the slot name as a bare pointer, so
    // it has to be a string literal or otherwise outlive the list.
    const auto colourSlot = [this](const char* slot, std::uint32_t SampleRowStyle::*member) {
        RegisterSlot<void(const std::string&)>(slot, [this, slot, member](const std::string& text) {
            Guarded(slot, [&] {
                if (mContext != nullptr)
                    mStyle.*member = mContext->ParseColour(text);
            });
        });
    };
    colourSlot("SetTextColorSelected", &SampleRowStyle::mTextColourSelected);
    colourSlot("SetBorderColorSelected", &SampleRowStyle::mBorderColourSelected);
    colourSlot("SetBgColorSelected", &SampleRowStyle::mBgColourSelected);
}

// The rows are destroyed after this body, when the list can no longer handle their callbacks, so
// it unregisters from them now.
NewSampleBrowserList::~NewSampleBrowserList()
{
    for (auto& row : mItems)
        row->RemoveListener(this);
}

void NewSampleBrowserList::ReadListAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    // The colour slots parse through this pointer later, so the context must outlive the list.
    // Until it is set, those slots do nothing.
    mContext = &context;
    const auto* style = context.GetPredefinedStyleNode(element);
    // A missing attribute leaves the colour as it was. The numeric reads below likewise pass the
    // current value as the default, except the font size, which falls back to 14.
    const auto colour = [&](const char* name, std::uint32_t& out) {
        if (const auto* attribute = XMLUtils::FindAttribute(name, element, style))
            out = context.ParseColour(attribute->value());
    };
    colour("text-color-selected", mStyle.mTextColourSelected);
    colour("border-color-selected", mStyle.mBorderColourSelected);
    colour("bg-color-selected", mStyle.mBgColourSelected);
    constexpr float kMax = std::numeric_limits<float>::max();
    mStyle.mItemHeight = XMLUtils::GetOptionalAttributeWithMax<float>("item-height", element, style, mStyle.mItemHeight,
                                                                      context.mDoubleConstants, kMax);
    mStyle.mItemPaddingX = XMLUtils::GetOptionalAttributeWithMax<float>(
        "item-padding-x", element, style, mStyle.mItemPaddingX, context.mDoubleConstants, kMax);
    mStyle.mItemPaddingY = XMLUtils::GetOptionalAttributeWithMax<float>(
        "item-padding-y", element, style, mStyle.mItemPaddingY, context.mDoubleConstants, kMax);
    mStyle.mDisplayIcon = XMLUtils::GetOptionalBoolAttribute("display-icon", element, style, mStyle.mDisplayIcon,
                                                             context.mDoubleConstants);
    mStyle.mFontSize = XMLUtils::GetOptionalAttributeWithMax<float>("fontsize", element, style, 14.0f,
                                                                    context.mDoubleConstants, kMax);
    mStyle.mSampleIcon = XMLUtils::GetOptionalStringAttribute(context, "sample-icon", element, style,
                                                              mStyle.mSampleIcon);
    mStyle.mFolderIcon = XMLUtils::GetOptionalStringAttribute(context, "folder-icon", element, style,
                                                              mStyle.mFolderIcon);
}

// Separate from the colours because it is repeated on each full layout, when the text bounds,
// border and corners may have changed.
void NewSampleBrowserList::TakeDrawableGeometry()
{
    mStyle.mFont = TextElement().GetFont();
    mStyle.mTextOffsetX = static_cast<int>(TextElement().GetBounds().getX());
    float thickness = GetBorder() ? BorderStroke().GetThickness() : 0.0f;
    // Lifts very thin borders to a visible minimum: 0.03 becomes 0.1, while 0 stays 0 and still
    // means no border.
    if (thickness > 0.0f && thickness < 0.1f)
        thickness = 0.1f;
    mStyle.mBorderThickness = thickness;
    mStyle.mCornerSize = GetRoundedCornersSize();
}

void NewSampleBrowserList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mStyle.mJustification = TextElement().GetJustification();
    mStyle.mTextColour = GetTextColour().getARGB();
    const juce::Colour hover = GetHoverDrawable().Background().GetColour();
    // A fully transparent hover colour is stored as kUnsetColour, the value on which PaintOverlay
    // skips the fill.
    mStyle.mHoverColour = hover.getAlpha() == 0 ? kUnsetColour : hover.getARGB();
    mStyle.mBorderColour = BorderStroke().GetColour().getARGB();
    mStyle.mBgColour = Background().GetColour().getARGB();
    TakeDrawableGeometry();
}

// Throws when the popup or the scrolling parent is absent, so a faulty layout fails at load time
// and not on the first click.
void NewSampleBrowserList::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    SmartComponent* popup = nullptr;
    if (shared != nullptr)
    {
        const auto found = shared->mComponents.find(MessagePopup::kComponentName);
        if (found != shared->mComponents.end())
            popup = found->second;
    }
    // One test covers both a missing component and one of another type, since dynamic_cast yields
    // null for either.
    mMessagePopup = dynamic_cast<MessagePopup*>(popup);
    if (mMessagePopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + MessagePopup::kComponentName + " not found");
    // The search stops at the nearest SmartComponent ancestor. A zoomable component further up
    // does not count if another SmartComponent lies between.
    mScrollParent = dynamic_cast<ZoomableComponent*>(findParentComponentOfClass<SmartComponent>());
    if (mScrollParent == nullptr)
        throw std::runtime_error("Parent of SampleBrowserList \"" + GetNameUtf8() + "\" should be a zoomablecomponent");
}

// Deliberately empty: the list's own background, border and text serve as the pattern for its rows
// and are not drawn for the list itself.
void NewSampleBrowserList::PaintComponent(juce::Graphics&) {}

void NewSampleBrowserList::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // ResizeToContent has just laid out the rows when it changes the bounds; this stops that
    // change from laying them out again.
    if (mLayoutPending)
        return;
    TakeDrawableGeometry();
    mStyle.mScale = GetScaleFactor();
    LayoutItems();
}

// Scrolls to the selected row on hiding as well as on showing. The position assumes rows of equal
// height: with rows 20 high and index 7 it passes 140, and 60 as the three-row distance.
void NewSampleBrowserList::ShowingChanged(bool showing)
{
    if (mScrollParent != nullptr && !mItems.empty())
        if (GetItem(mSelectedIndex) != nullptr)
        {
            const int h = mItems.front()->getHeight();
            mScrollParent->AutoScroll(0, static_cast<int>(h * mSelectedIndex), 3 * h, std::numeric_limits<int>::max());
        }
    SmartComponent::ShowingChanged(showing);
}

// Puts back the focus setting saved by TakeFocusForSelection, so the list accepts keyboard focus
// only for as long as it needs it.
void NewSampleBrowserList::focusLost(FocusChangeType cause)
{
    setWantsKeyboardFocus(mWantedFocusBefore);
    SmartComponent::focusLost(cause);
}

void NewSampleBrowserList::OnItemRemoved(NewSampleBrowserItem*) {}

// The flag is ignored, as this class keeps a single selection.
std::int64_t NewSampleBrowserList::GetSelectedIndex(bool) const
{
    return mSelectedIndex;
}

// Stores the number only. Row colours and mSelectedText stay as they are, so use SelectItemByName
// to change the whole selection.
void NewSampleBrowserList::SetSelectedIndex(std::int64_t index, bool)
{
    mSelectedIndex = index;
}

// Returns null for any index out of range, including the -1 of an empty selection, so callers can
// pass mSelectedIndex unchecked.
NewSampleBrowserItem* NewSampleBrowserList::GetItem(std::int64_t index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return mItems[static_cast<size_t>(index)].get();
}

std::int64_t NewSampleBrowserList::IndexOf(const NewSampleBrowserItem* row) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].get() == row)
            return static_cast<std::int64_t>(i);
    return -1;
}

// The list owns the row from here on; the returned pointer is valid until the row is removed. An
// index past the end appends, so 9 in a list of four rows becomes 4. Neither the layout nor
// mSelectedIndex is updated, which is left to the caller.
NewSampleBrowserItem* NewSampleBrowserList::InsertItem(std::unique_ptr<NewSampleBrowserItem> row, size_t index)
{
    NewSampleBrowserItem* raw = row.get();
    row->AddListener(this);
    addAndMakeVisible(*row);
    mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(std::min(index, mItems.size())), std::move(row));
    return raw;
}

NewSampleBrowserItem* NewSampleBrowserList::AddItem(std::unique_ptr<NewSampleBrowserItem> row)
{
    return InsertItem(std::move(row), mItems.size());
}

void NewSampleBrowserList::RemoveItemAt(size_t index)
{
    if (index >= mItems.size())
        return;
    NewSampleBrowserItem* row = mItems[index].get();
    // The hook runs first, while the row is still alive and in the list. The erase at the end
    // destroys it, and the pointer must not be used after that.
    OnItemRemoved(row);
    row->RemoveListener(this);
    removeChildComponent(row);
    mItems.erase(mItems.begin() + static_cast<std::ptrdiff_t>(index));
}

// Changes the height only; position and width stay. The flag must be set before setBounds and
// cleared after it, as LayoutChildren checks it.
void NewSampleBrowserList::ResizeToContent()
{
    mLayoutPending = true;
    const int height = LayoutItems();
    setBounds(getX(), getY(), getWidth(), height);
    mLayoutPending = false;
}

void NewSampleBrowserList::SetFolder(const std::string& path, bool force, bool flag1, bool flag2)
{
    if (path == mFolder && !force)
        return;
    // Stored before the existence check, so asking again for a folder that was missing does
    // nothing unless force is set, even if it has been created since.
    mFolder = path;
    while (!mItems.empty())
        RemoveItemAt(mItems.size() - 1);
    std::error_code error;
    // The error_code overload reports an unreadable path without throwing. The old rows are gone
    // by now, so a missing folder leaves an empty list.
    const fs::file_status status = fs::status(fs::path(path), error);
    if (error || !fs::exists(status))
        return;
    FillItems(flag1, flag2);
    ResizeToContent();
}

void NewSampleBrowserList::ApplySelectedColours(NewSampleBrowserItem& row) const
{
    // The selected background is also passed as hover colour, so the normal hover colour does not
    // appear on a selected row.
    row.ApplyColours(mStyle.mTextColourSelected, mStyle.mBorderColourSelected, mStyle.mBgColourSelected,
                     mStyle.mBgColourSelected);
}

void NewSampleBrowserList::ApplyNormalColours(NewSampleBrowserItem& row) const
{
    row.ApplyColours(mStyle.mTextColour, mStyle.mBorderColour, mStyle.mBgColour, mStyle.mHoverColour);
}

// Recolours each row, so the former selection needs no separate reset. A name that matches no row
// leaves nothing selected, with index -1 and empty text.
void NewSampleBrowserList::SelectItemByName(const std::string& name, bool)
{
    if (name.empty())
    {
        ClearSelection();
        return;
    }
    mSelectedText.clear();
    mSelectedIndex = -1;
    const std::string wanted = ForwardSlashes(name);
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        NewSampleBrowserItem& row = *mItems[i];
        // A later row of the same text wins, as a factory bank named like the default user bank does.
        if (ForwardSlashes(row.GetRowText()) == wanted)
        {
            // Keeps the row's own spelling, not the one asked for, because the click handler
            // compares this text with the row text directly.
            mSelectedText = row.GetRowText();
            mSelectedIndex = static_cast<std::int64_t>(i);
            ApplySelectedColours(row);
        }
        else
            ApplyNormalColours(row);
    }
}

void NewSampleBrowserList::ClearSelection()
{
    if (NewSampleBrowserItem* row = GetItem(mSelectedIndex))
        ApplyNormalColours(*row);
    mSelectedIndex = -1;
    mSelectedText.clear();
    repaint();
}

// Steps from the current row and wraps, except from the first row. With five rows, index 3 and
// step 3 give 1, and index 1 with step -2 gives 4. From row 0 a step of -1 gives -1 and does
// nothing, while a step of 5 gives the last row. With no selection, step 1 picks row 0.
void NewSampleBrowserList::SelectRelative(int step, bool notify, bool which)
{
    const std::int64_t n = GetItemCount();
    if (n == 0)
        return;
    const std::int64_t c = GetSelectedIndex(which);
    std::int64_t target = 0;
    if (c == -1)
        target = step > 0 ? step - 1 : 0;
    else if (c == 0)
        target = step == n ? n - 1 : step;
    else
        target = ((c + step) % n + n) % n;
    if (target < 0 || target >= n)
        return;
    OnItemClicked(GetItem(target), notify);
    // Set after the click handler, so the index ends up on the target whatever the handler did to
    // it.
    SetSelectedIndex(target, notify);
}

void NewSampleBrowserList::TakeFocusForSelection()
{
    // With focus already held, the saved setting would be overwritten by the true set below, and
    // focusLost could no longer restore the original.
    if (hasKeyboardFocus(false))
        return;
    mWantedFocusBefore = getWantsKeyboardFocus();
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

void NewSampleBrowserList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    auto* row = dynamic_cast<NewSampleBrowserItem*>(component);
    // Clicks on anything but a row of this list are dropped, and so is a click on the selected
    // row, which would only repeat the selection.
    if (row == nullptr || IndexOf(row) < 0 || row->GetRowText() == mSelectedText)
        return;
    OnItemClicked(row, false);
}

void NewSampleBrowserList::OnRemoveClicked(NewSampleBrowserItem& row)
{
    if (mMessagePopup == nullptr)
        return;
    // The buttons act later, when the row or even the list may be gone. The text is therefore
    // copied, and the SafePointer turns null once the list is deleted, which makes Ok do nothing.
    const std::string text = row.GetRowText();
    const juce::Component::SafePointer<NewSampleBrowserList> self(this);
    mMessagePopup->SetType(IMessagePopup::kKindDelete);
    const std::string message = GetDeleteMessage(text);
    if (!message.empty())
    {
        mMessagePopup->SetMessage(message);
        mMessagePopup->FitToMessage(message);
    }
    mMessagePopup->SetButton(
        0, "Ok",
        [self, text] {
            if (auto* list = self.getComponent())
                list->DeleteItemConfirmed(text);
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    mMessagePopup->Show();
}
} // namespace JuceVelmoraLib
