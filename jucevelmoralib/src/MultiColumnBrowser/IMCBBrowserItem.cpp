/*
 * Builds, places and drives one entry of a browser column, starting from a template entry. The
 * template reads its look from XML and finds its icon children by name; copies then take their
 * place, name and look from it, and get their own icons afterwards. State changes only restyle the
 * button, always reading colours from the template, so a copy can be recoloured and restored at
 * will. Mouse input does not change the tree here: it is turned into a column and index and handed
 * to the browser, which may delete the entry during that call.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowserItem.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/PointerTravel.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowser.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// Compares the full ARGB value with the sentinel, so a colour that happens to equal the sentinel
// counts as not given.
bool IsUnsetColour(juce::Colour colour)
{
    return colour.getARGB() == SmartComponent::kUnsetColour;
}

// Rounds towards minus infinity, where a plain cast rounds towards zero: 49.5 gives 49 either way,
// but -0.5 gives -1 here and 0 with a cast.
int Floored(double value)
{
    return static_cast<int>(std::floor(value));
}
} // namespace

IMCBBrowserItem::IMCBBrowserItem(const std::string& name, DeclarativeUI::SShared* builder, const std::string& text)
    : Button(name, true), ISmartComponentListener(name + "_Listener"), mItemText(text), mBuilder(builder)
{
}

// Bases are destroyed in reverse order, so the listener part goes before the Button part. The icon
// must forget this listener while it is still whole.
IMCBBrowserItem::~IMCBBrowserItem()
{
    if (mDeleteIcon != nullptr)
        mDeleteIcon->RemoveListener(this);
}

const AttributeTable& IMCBBrowserItem::GetAttributeTable() const
{
    // Built once, on the first call, and shared by all items afterwards. Nothing specific to one
    // instance may therefore go into the table; the accessors receive the item they work on as an
    // argument.
    static const AttributeTable table = [this] {
        using I = IMCBBrowserItem;
        AttributeTable t("IMCBBrowserItem", Button::GetAttributeTable());
        const juce::Colour unset(kUnsetColour);
        // Makes one accessor pair per colour from a pointer to member. The pointer is captured by
        // value because the accessors outlive this lambda's parameters.
        const auto colour = [&t, unset](const char* name, juce::Colour PreSelectedColours::*field) {
            t.AddAccessors<I, juce::Colour>(
                name, [field](const I& item) { return item.mPreSelectedColours.*field; },
                [field](I& item, juce::Colour c) {
                    item.mPreSelectedColours.*field = c;
                    // A real colour raises mSet, without which SetItemState ignores the
                    // pre-selected look. Writing the unset colour leaves mSet as it was.
                    if (!IsUnsetColour(c))
                        item.mPreSelectedColours.mSet = true;
                },
                unset);
        };
        colour("text-color-pre-selected", &PreSelectedColours::mText);
        colour("bg-color-pre-selected", &PreSelectedColours::mBackground);
        colour("border-color-pre-selected", &PreSelectedColours::mBorder);
        return t;
    }();
    return table;
}

// The developer mode is read again at each call, so hovering follows a change of mode for items
// that already own a delete icon.
bool IMCBBrowserItem::MayOfferDelete() const
{
    return !mIsFactory || ReadDeveloperModes().mSoundDesignActive;
}

// Keeps the button's toggle state and mIsSelected together. They differ only while an item is
// pre-selected, when SetItemState toggles the button on without marking it selected.
void IMCBBrowserItem::SetSelected(bool on)
{
    SetToggleState(on);
    mIsSelected = on;
}

void IMCBBrowserItem::OnPreSelected() {}

void IMCBBrowserItem::LoadItemAttributes(const rapidxml::xml_node<char>* node)
{
    if (mBuilder == nullptr || node == nullptr)
        return;
    DeclarativeUI::SShared& context = *mBuilder;
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    mListNames = context.GetAttributeStringList("list-names", node, style, ";");
    // A missing list is only logged; the remaining attributes are still read.
    if (mListNames.empty())
        CLOG("GUI", LogLevel::Debug, "Mandatory attribute ", "list-names",
             " not found or is empty for component : ", GetNameUtf8());
    mToggleAttributes = Button::GetToggleAttribute(node, context);
    SetToggleAttributes(mToggleAttributes);
    // Leaves the colour untouched when the attribute is absent, so the unset default survives and
    // can be told apart below.
    const auto readColour = [&](const char* name, juce::Colour& out) {
        if (const auto* attribute = XMLUtils::FindAttribute(name, node, style))
            out = AColour::GetColourFromAttribute(attribute, context);
    };
    readColour("text-color-pre-selected", mPreSelectedColours.mText);
    readColour("bg-color-pre-selected", mPreSelectedColours.mBackground);
    readColour("border-color-pre-selected", mPreSelectedColours.mBorder);
    // One given colour is enough to turn the pre-selected look on. With only a text colour set,
    // SetItemState changes the text and leaves background and border alone.
    mPreSelectedColours.mSet = !IsUnsetColour(mPreSelectedColours.mText) ||
                               !IsUnsetColour(mPreSelectedColours.mBackground) ||
                               !IsUnsetColour(mPreSelectedColours.mBorder);
    if (Button::ReadsIcon(node, context, "icon-button"))
        ApplyIconAttributes(Button::GetIconAttribute(node, context));
    if (XMLUtils::GetOptionalBoolAttribute("switch", node, style, false, context.mDoubleConstants))
    {
        SwitchAttributes attributes;
        Button::ReadSwitchAttributes(node, context, attributes);
        SetSwitch(attributes);
    }
}

// The icon templates are found by name: an item called "Row" looks for "Row_SubMenuIcon" and
// "Row_DeleteIcon". Pointers that are already set are kept.
void IMCBBrowserItem::UpdateAfterChildrenLoading()
{
    if (mSubMenuIconTemplate == nullptr)
        mSubMenuIconTemplate = FindChild(GetNameUtf8() + "_SubMenuIcon", true);
    if (mDeleteIconTemplate == nullptr)
        mDeleteIconTemplate = FindChild(GetNameUtf8() + "_DeleteIcon", true);
    // The item sets its toggle state itself.
    mTrigOnMouseDown = false;
    Button::UpdateAfterChildrenLoading();
}

void IMCBBrowserItem::InitAfterAllGUILoaded(BasicShared&) {}

// The toggle attributes go first, so that the individual colours set after them have the last
// word. The pre-selected colours are not copied, because SetItemState reads them from the template
// it is given.
void IMCBBrowserItem::CopyFromTemplate(IMCBBrowserItem& itemTemplate)
{
    mToggleAttributes = itemTemplate.mToggleAttributes;
    SetToggleAttributes(mToggleAttributes);
    mInactiveTextColour = itemTemplate.mInactiveTextColour;
    mActiveTextColour = itemTemplate.mActiveTextColour;
    SetTextColour(itemTemplate.GetTextColour());
    ApplyTextColourForState(GetToggleState());
    SetToggledColour(itemTemplate.mActiveBackgroundColour);
    if (itemTemplate.GetIcon().mActive)
    {
        mIcon = itemTemplate.GetIcon();
        // An icon without a size keeps its own font at the size of the text.
        if (mIcon.mFontSize <= 0.0f)
            mIcon.mFont.setHeight(TextElement().GetFont().getHeight());
        UpdateIcon();
    }
    // Calls the Button version directly, which skips the search by name in this class's override.
    // A copy has no icon templates among its own children and borrows the template's pointers
    // instead, so the template has to outlive their use.
    Button::UpdateAfterChildrenLoading();
    mSubMenuIconTemplate = itemTemplate.mSubMenuIconTemplate;
    mDeleteIconTemplate = itemTemplate.mDeleteIconTemplate;
}

// The name must be set before CreateIcons runs, since CloneIcon derives the icons' names from it.
// Index 4 of a template "Row" gives "Row_4"; kNoIndex keeps the plain name.
void IMCBBrowserItem::InitFromTemplate(IMCBBrowserItem& itemTemplate, std::uint64_t index, juce::Point<int> spacing)
{
    LayoutInColumn(itemTemplate, spacing);
    setName(index == kNoIndex ? itemTemplate.getName() : itemTemplate.getName() + "_" + juce::String(index));
    CopyFromTemplate(itemTemplate);
}

void IMCBBrowserItem::LayoutInColumn(IMCBBrowserItem& itemTemplate, juce::Point<int> spacing)
{
    const double s = GetScaleFactor();
    // An item without a column, or a column reporting zero per row, is laid out as a single list;
    // this also keeps the modulo and the division below from using zero.
    std::uint64_t n = mColumn != nullptr ? mColumn->mItemsPerRow : 1;
    if (n == 0)
        n = 1;
    // A template has no position: it lies where the first item would.
    const double i = mIndex == kNoIndex ? 0.0 : static_cast<double>(mIndex);
    const juce::Rectangle<int> t = itemTemplate.getBounds();
    const int h = Floored(t.getHeight() * s);
    const int w = Floored(t.getWidth() * s);
    // Position within the row: with three per row, index 5 gives 2. At a scaled width of 100 and a
    // horizontal spacing of 4, the item then starts 208 to the right of the template's left edge.
    const double inRow = mIndex == kNoIndex ? 0.0 : static_cast<double>(mIndex % n);
    double left = t.getX() * s;
    // For a single list, a height of 20 and a spacing of 4 put index 3 at 72. The template's own y
    // is not used.
    double top = i * (h + spacing.y);
    if (n > 1)
    {
        left += (w + spacing.x) * inRow;
        top = (i * (h + spacing.y) - inRow * h) / static_cast<double>(n);
    }
    setBounds(static_cast<int>(left), static_cast<int>(top), w, h);
    // Icon bounds are relative to the item, so they are only scaled. Either pointer may be null,
    // as on the first layout of a copy, which happens before its icons exist.
    const auto placeIcon = [s](SmartComponent* icon, SmartComponent* iconTemplate) {
        if (icon == nullptr || iconTemplate == nullptr)
            return;
        const juce::Rectangle<int> b = iconTemplate->getBounds();
        icon->setBounds(static_cast<int>(b.getX() * s), static_cast<int>(b.getY() * s), Floored(b.getWidth() * s),
                        Floored(b.getHeight() * s));
    };
    placeIcon(mSubMenuIcon, mSubMenuIconTemplate);
    placeIcon(mDeleteIcon, mDeleteIconTemplate);
}

// The returned pointer does not own the icon: ownership leaves the unique_ptr at the release, so
// callers must not delete it.
SmartComponent* IMCBBrowserItem::CloneIcon(const std::string& suffix, SmartComponent& iconTemplate)
{
    auto icon = std::make_unique<SmartComponent>(GetNameUtf8() + suffix);
    icon->setBounds(iconTemplate.getBounds());
    icon->SetScaleContext(FindScaleContext());
    icon->CopyAttributesFrom(iconTemplate);
    SmartComponent* raw = icon.get();
    addChildComponent(raw);
    AddNamedChild(icon.release());
    return raw;
}

// Icons that exist are kept, so repeated calls add no duplicates. New ones start hidden;
// SetItemState and the mouse handlers show them. mIsFactory starts out true, so it must be cleared
// before this call for a user item to get a delete icon outside the sound-design mode.
void IMCBBrowserItem::CreateIcons(IMCBBrowserItem&, bool isLeaf, bool isDeletable)
{
    if (mSubMenuIconTemplate != nullptr && !isLeaf && mSubMenuIcon == nullptr)
    {
        mSubMenuIcon = CloneIcon("_SubMenuIcon", *mSubMenuIconTemplate);
        mSubMenuIcon->setVisible(false);
    }
    if (mDeleteIconTemplate != nullptr && isDeletable && mDeleteIcon == nullptr && MayOfferDelete())
    {
        mDeleteIcon = CloneIcon("_DeleteIcon", *mDeleteIconTemplate);
        mDeleteIcon->AddListener(this);
        mDeleteIcon->setVisible(false);
    }
}

// Every state starts with the sub-menu icon hidden, and only the states that include pre-selection
// show it again.
void IMCBBrowserItem::SetItemState(IMCBBrowserItem& itemTemplate, int state, std::uint64_t)
{
    if (mSubMenuIcon != nullptr)
        mSubMenuIcon->setVisible(false);
    switch (state)
    {
    case kNormal: SetSelected(false); break;
    case kPreSelected:
    {
        const PreSelectedColours& colours = itemTemplate.mPreSelectedColours;
        // Without any pre-selected colour the item keeps its current toggle state and look.
        if (!colours.mSet)
            break;
        if (!IsUnsetColour(colours.mText))
            mActiveTextColour = colours.mText;
        if (!IsUnsetColour(colours.mBackground))
            SetToggledColour(colours.mBackground);
        if (!IsUnsetColour(colours.mBorder))
            mActiveBorderColour = colours.mBorder;
        if (mSubMenuIcon != nullptr)
            mSubMenuIcon->setVisible(true);
        SetToggleState(true);
        // The button is toggled on only to show the active colours. An item that is not really
        // selected gets its inactive icon text back, provided both texts exist and it is not
        // showing already.
        if (!mIsSelected && !mActiveIconText.empty() && !mInactiveIconText.empty() && mIcon.mText != mInactiveIconText)
        {
            mIcon.mText = mInactiveIconText;
            UpdateIcon();
        }
        break;
    }
    case kSelected:
    case kSelectedAndPreSelected:
        // An earlier pre-selection may have overwritten the active colours, so they are taken
        // afresh from the template before the item is marked selected.
        mActiveTextColour = itemTemplate.mActiveTextColour;
        SetToggledColour(itemTemplate.mActiveBackgroundColour);
        mActiveBorderColour = itemTemplate.mActiveBorderColour;
        if (mSubMenuIcon != nullptr)
            mSubMenuIcon->setVisible(state == kSelectedAndPreSelected);
        SetSelected(true);
        break;
    default: break;
    }
}

// ---- Input ----

void IMCBBrowserItem::mouseEnter(const juce::MouseEvent& e)
{
    if (mDeleteIcon != nullptr && MayOfferDelete())
        mDeleteIcon->setVisible(true);
    // The column's handler runs code outside this item, so the item is checked for survival before
    // the base class is called on it.
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (mColumn != nullptr)
        mColumn->mouseEnter(e.getEventRelativeTo(mColumn));
    if (self != nullptr)
        Button::mouseEnter(e);
}

void IMCBBrowserItem::mouseExit(const juce::MouseEvent& e)
{
    if (mDeleteIcon != nullptr)
    {
        // Moving onto the delete icon also counts as leaving the item. Hiding the icon then would
        // take it away from under the pointer, so the exit is ignored.
        if (mDeleteIcon->getBounds().toFloat().contains(e.getEventRelativeTo(this).position))
            return;
        mDeleteIcon->setVisible(false);
    }
    Button::mouseExit(e);
}

void IMCBBrowserItem::mouseDown(const juce::MouseEvent& e)
{
    // The second press of a double click is not passed on; mouseDoubleClick deals with that
    // gesture.
    if (e.getNumberOfClicks() < 2)
        Button::mouseDown(e);
}

void IMCBBrowserItem::mouseUp(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    SmartComponent::mouseUp(e);
    // Only a single click goes on to the browser, so the second release of a double click does not
    // select again.
    if (self == nullptr || e.getNumberOfClicks() != 1)
        return;
    SetToggleState(true);
    if (mColumn == nullptr || mColumn->mBrowser == nullptr)
        return;
    // The click may refill the column, which deletes this item: nothing of it is used afterwards.
    IMCBBrowser* browser = mColumn->mBrowser;
    const std::uint64_t column = mColumn->mColumnIndex;
    const std::uint64_t index = mIndex;
    Guarded("mouseUp", [&] { browser->OnItemClicked(column, index); });
}

void IMCBBrowserItem::mouseDoubleClick(const juce::MouseEvent&)
{
    if (mColumn != nullptr && mColumn->mBrowser != nullptr)
    {
        IMCBBrowser* browser = mColumn->mBrowser;
        Guarded("mouseDoubleClick", [&] { browser->OnItemDoubleClicked(true); });
    }
}

// Leaves the key unconsumed, so JUCE offers it to the parent components; the arrow keys are
// handled in IMCBBrowser::keyPressed.
bool IMCBBrowserItem::keyPressed(const juce::KeyPress&)
{
    return false;
}

void IMCBBrowserItem::onMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != mDeleteIcon || component == nullptr)
        return;
    // The icon lies over the item and takes the mouse from it, so the hover look is forced on
    // while the pointer is there.
    SetForcedHover(true);
    repaint();
}

void IMCBBrowserItem::onMouseExit(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component != mDeleteIcon || component == nullptr)
        return;
    SetForcedHover(false);
    repaint();
    // Runs the item's own exit with the position converted to its coordinates, because the exit
    // was skipped when the pointer moved onto the icon.
    mouseExit(e.getEventRelativeTo(this));
}

void IMCBBrowserItem::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // A press that turned into a drag is not taken as a request to delete.
    if (component == nullptr || component != mDeleteIcon || DeclarativeUI::MovedSincePress(e))
        return;
    if (mColumn == nullptr || mColumn->mBrowser == nullptr)
        return;
    IMCBBrowser* browser = mColumn->mBrowser;
    const std::uint64_t column = mColumn->mColumnIndex;
    Guarded("onSmartComponentClicked", [&] { browser->AskDeleteItem(browser->FindNode(column, mIndex)); });
}

// Clears the pointer when the icon dies first, so that the destructor and the mouse handlers do
// not touch a dead component.
void IMCBBrowserItem::onComponentBeingDeleted(SmartComponent* component)
{
    if (component == mDeleteIcon)
        mDeleteIcon = nullptr;
}
} // namespace JuceVelmoraLib
