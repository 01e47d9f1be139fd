/*
 * Shows filter values as rows of buttons and links them to a controller. Where mController is set,
 * it holds the items and the selection and the view asks it; without one, SimpleFilledComponent's
 * own records serve. The derived lists mainly override DecorateItem, which fills a button for an
 * item, and LayoutItem, which places what belongs to it: an editable add entry, file icons,
 * pictures, or nested subtype lists. Calls into the controller can destroy the view, so the
 * methods that continue afterwards check a SafePointer first.
 */
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetDatabase/SmartFilledController.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// Empty parts in the middle are kept, a trailing one is not: "a,,b" gives "a", "" and "b", while
// "a," gives just "a". Empty text gives no parts.
std::vector<std::string> SplitComma(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ','))
        parts.push_back(part);
    return parts;
}

// The reverse of SplitComma for names without a comma: "Bass" and "Lead" become "Bass,Lead". A
// name that contains a comma would split into two on the way back.
std::string Join(const std::vector<std::string>& names)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i ? "," : "") + names[i];
    return out;
}

// Folders, missing files and file system errors all give false, and nothing is thrown.
bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The attribute may be an expression over the context's named constants and may come from the
// element's predefined style. The result is cut towards zero, so 7.9 becomes 7 and -7.9 becomes
// -7.
int ExpressionAttribute(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context, const char* name,
                        int fallback)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    return static_cast<int>(std::trunc(XMLUtils::GetAttributeWithMax(
        name, element, style, fallback, context.mDoubleConstants, std::numeric_limits<double>::max())));
}
} // namespace

// ---- SmartFilledComponent ----

SmartFilledComponent::SmartFilledComponent(const std::string& name, const SimpleFilledAttributes& attributes)
    : SimpleFilledComponent(name, attributes)
{
}

SmartFilledComponent::~SmartFilledComponent() = default;

SmartFilledComponent* SmartFilledComponent::Create(const Node* element, const std::string& title,
                                                   DeclarativeUI::SShared& context)
{
    return new SmartFilledComponent(title, GetSimpleFilledAttribute(element, context));
}

// The controller's selection takes precedence; the base class's own record counts only while no
// controller is set.
std::vector<std::string> SmartFilledComponent::GetSelectedItems()
{
    return mController ? mController->GetSelectedItems() : SimpleFilledComponent::GetSelectedItems();
}

std::vector<std::string> SmartFilledComponent::GetAllItems()
{
    return mController ? mController->GetItems() : SimpleFilledComponent::GetAllItems();
}

// Without a controller nothing filters the list, so every name is available.
bool SmartFilledComponent::IsItemAvailable(const std::string& name)
{
    return mController ? mController->IsItemAvailable(name) : true;
}

bool SmartFilledComponent::IsItemSelected(const std::string& name)
{
    if (!mController)
        return SimpleFilledComponent::IsItemSelected(name);
    const auto selected = mController->GetSelectedItems();
    return std::find(selected.begin(), selected.end(), name) != selected.end();
}

// With a controller the new name goes to it alone, and the base class's AddItem is not called.
void SmartFilledComponent::AddItem(const std::string& name)
{
    if (!mController)
    {
        SimpleFilledComponent::AddItem(name);
        return;
    }
    mController->AddNewItem(name);
}

void SmartFilledComponent::SetItemState(bool state, const std::string& name, bool multi, bool notify)
{
    // Neither an empty text nor the caption of the add entry is a filter value, so they never
    // reach the controller.
    if (name.empty() || name == GetAddItemText())
        return;
    if (mController)
    {
        const juce::Component::SafePointer<SmartFilledComponent> self(this);
        // The controller is asked to toggle the name and is not told the wanted state. Its
        // listeners may delete this list during the call, hence the check before the base class is
        // used.
        mController->ToggleItem(name, multi, true);
        if (self == nullptr)
            return;
    }
    SimpleFilledComponent::SetItemState(state, name, multi, notify);
}

// Names are passed one by one through SetItemState, so its rules about empty names and the add
// entry hold here too. With multi set, or a controller in multi-selection, the present selection
// is kept and the names are toggled on top of it.
void SmartFilledComponent::SetItemsState(const std::vector<std::string>& names, bool multi, bool notify)
{
    // A single-selection list starts from an empty selection, as toggling the empty name would do.
    if (mController && !multi && !mController->IsMultiSelection())
        mController->SetSelectedItems({}, false);
    for (const auto& name : names)
        SetItemState(true, name, multi, notify);
}

void SmartFilledComponent::ClearSelection(bool refilter)
{
    if (mController)
        mController->ClearSelection(refilter);
    else
        SimpleFilledComponent::ClearSelection(refilter);
}

// The item with keyboard focus gets the hover colour even if it is also selected. If no hover
// colour was configured, white at 40 percent opacity stands in, 0x66 being 102 of 255.
juce::Colour SmartFilledComponent::GetItemBackgroundColour(int index, bool selected)
{
    if (mController && index == mController->GetFocusedIndex())
        return mAttributes.mItemHover.getARGB() == kUnsetColour ? juce::Colour(0x66FFFFFFu) : mAttributes.mItemHover;
    return SimpleFilledComponent::GetItemBackgroundColour(index, selected);
}

// Runs once the whole GUI exists: it applies the default selection, publishes the selected names
// as one comma-separated text, lays out the children and reports whether the list is empty. The
// base class goes first.
void SmartFilledComponent::InitAfterAllGUILoaded(BasicShared& context)
{
    SimpleFilledComponent::InitAfterAllGUILoaded(context);
    if (!mAttributes.mDefaultSelected.empty())
    {
        if (mController)
            mController->SetSelectedItems(SplitComma(mAttributes.mDefaultSelected), true);
        // Reads the selection back through GetSelectedItems, so what is published is what the
        // controller accepted and not the raw attribute text.
        if (mSelectedNames != nullptr)
            (*mSelectedNames)(Join(GetSelectedItems()));
    }
    // The qualified name runs SmartComponent's own layout, whatever a derived class overrides.
    SmartComponent::LayoutChildren();
    if (mIsEmpty != nullptr)
        (*mIsEmpty)(mItemCount == 0 ? 1 : 0);
}

// Walks from the list up through its parents; a single disabled component on that path is enough
// for true.
bool SmartFilledComponent::IsDisabledWithoutEvents() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return true;
    return false;
}

// Only detaches the component. JUCE does not delete a removed child, so ownership stays where it
// was.
void SmartFilledComponent::RemoveFromParent()
{
    if (juce::Component* parent = getParentComponent())
        parent->removeChildComponent(this);
}

// Tells the controller where the clicked item lies and whether it starts or ends its row. Requires
// mController, which the click handler has checked.
void SmartFilledComponent::OpenPreviewPanel(SmartComponent& item)
{
    const std::string text = item.GetText();
    const auto all = GetAllItems();
    const auto found = std::find(all.begin(), all.end(), text);
    const int index = found == all.end() ? -1 : static_cast<int>(found - all.begin());
    const float gap = mAttributes.mElementResize ? 100.0f : 10.0f * mScale;
    const int c = mItemsPerRow;
    bool first = false;
    bool last = false;
    if (c > 0 && index >= 0)
    {
        // With all items shown, rows follow from the index: for 4 per row, item 4 is first (4 % 4
        // = 0) and item 7 is last (8 % 4 = 0). When just one row is shown from mFirstShownIndex,
        // say 2, item 2 is first and item 5 is last (5 + 1 = 4 + 2). An unknown item or zero items
        // per row counts as neither.
        if (mFirstShownIndex == -1 || mShowAll)
        {
            first = index % c == 0;
            last = (index + 1) % c == 0;
        }
        else
        {
            first = index == mFirstShownIndex;
            last = index + 1 == c + mFirstShownIndex;
        }
    }
    // The view lives on this stack frame, so the pointer is good only for the duration of the
    // call.
    const FilterItemView view {item.getX(), item.getY(), item.getWidth(), item.getHeight(), text};
    mController->ShowPreviewPanel(&view, gap, first, last);
}

// In preview mode a click opens the panel and leaves the selection alone, and without a controller
// it does nothing. Otherwise the controller hears of the click first, then the base class handles
// it, and finally the focus may pass to the result list.
void SmartFilledComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartFilledComponent> self(this);
    if (mController)
    {
        if (mAttributes.mPreviewPanel)
        {
            if (component != nullptr)
                OpenPreviewPanel(*component);
            return;
        }
        mController->OnItemClicked(mAttributes.mCloseOnClick);
        // OnItemClicked is told whether to close on click, and this may take the list with it;
        // members must not be touched before this check.
        if (self == nullptr)
            return;
    }
    if (mAttributes.mPreviewPanel)
        return;
    SimpleFilledComponent::onSmartComponentClicked(component, e);
    if (self == nullptr || !mController || !mFocusResultsAfterClick)
        return;
    if (IFilterListHost* host = mController->GetHost())
        if (IPresetBrowserView* browser = host->GetBrowserView())
            browser->FocusResultList();
}

// ---- EditableSmartFilledComponent ----

EditableSmartFilledComponent::EditableSmartFilledComponent(const std::string& name,
                                                           const SimpleFilledAttributes& attributes)
    : SmartFilledComponent(name, attributes)
{
    mMultiSelectGate = false;
}

// The width of the field while editing comes from edit-width, or 100 if the attribute is absent;
// the editing text colour falls back to opaque white.
EditableSmartFilledComponent* EditableSmartFilledComponent::Create(const Node* element, const std::string& title,
                                                                   DeclarativeUI::SShared& context)
{
    auto list = std::make_unique<EditableSmartFilledComponent>(title, GetSimpleFilledAttribute(element, context));
    const auto* width = element != nullptr ? element->first_attribute("edit-width") : nullptr;
    list->mLastElementWidth = width != nullptr ? std::atoi(width->value()) : 100;
    list->mEditTextColour = AColour::GetOptionalColourAttribute(
        "edit-text-color", element, context.GetPredefinedStyleNode(element), context, juce::Colour(0xFFFFFFFFu));
    return list.release();
}

// Follows the last button, which serves as the add entry, in and out of editing. Switching it on
// widens it to a text field. Switching it off leads to one of three results: the caption was left
// unchanged and the button shrinks to a square, a new text becomes an item, or an emptied text
// gets the caption back.
void EditableSmartFilledComponent::onToggleStateChanged(SmartComponent* component)
{
    auto* button = dynamic_cast<EditableButton*>(component);
    // Changes made while the list itself is updating its items are ignored, as are those of other
    // buttons: with 12 items only index 11 passes.
    if (mItemUpdating || button == nullptr || mItemCount == 0 ||
        IndexOfButton(button) != static_cast<int>(mItemCount) - 1)
        return;
    if (button->GetToggleState())
    {
        button->setSize(mLastElementWidth, button->getHeight());
        button->SetTextColour(mEditTextColour);
        UpdateLayout();
        return;
    }
    const std::string text = button->GetText();
    if (text == GetAddItemText())
    {
        button->setSize(button->getHeight(), button->getHeight());
        UpdateLayout();
    }
    else if (!text.empty())
    {
        AddItem(text);
        // Keeps the new item recorded as switched on, for lists that record their states.
        if (mRecordStates)
            mItemStates.emplace_back(text, true);
    }
    else
    {
        button->SetText(GetAddItemText());
        button->setSize(button->getHeight(), button->getHeight());
        UpdateLayout();
    }
}

// ---- SmartFilledIcon ----

SmartFilledIcon* SmartFilledIcon::Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context)
{
    return new SmartFilledIcon(title, GetSimpleFilledAttribute(element, context));
}

// Sets the width from the picture's proportions and keeps the height: a button 40 high with a 300
// by 200 picture becomes 60 wide. Without a readable picture, or with a height of zero that could
// not be divided by, the bounds stay as they are.
void SmartFilledIcon::FitToImage(EditableButton& button, const std::string& path)
{
    int w = 0;
    int h = 0;
    if (!IsRegularFile(path) || !VelmoraImageManager::GetInstance()->GetImageSize(path, w, h, true) || h <= 0)
        return;
    const int width = std::max(0, static_cast<int>(std::lround(static_cast<double>(button.getHeight()) * w / h)));
    button.setBounds(button.getX(), button.getY(), width, button.getHeight());
}

void SmartFilledIcon::DecorateItem(EditableButton& button, const std::string& name, bool, bool)
{
    // The button already shows this file, so it is not loaded again.
    if (button.GetImagePath("bg-image") == name)
        return;
    // Item texts are file paths: only regular files reach the image manager.
    if (!IsRegularFile(name))
    {
        // Takes off the picture of the item this button showed before, which would otherwise stay
        // visible under the new path.
        button.RemoveImage("bg-image");
        return;
    }
    button.SetImagePath("bg-image", name, false);
    FitToImage(button, name);
}

void SmartFilledIcon::LayoutItem(int index)
{
    EditableButton* button = GetItemButton(static_cast<size_t>(index));
    if (button == nullptr)
        return;
    const std::string path = button->GetImagePath("bg-image");
    // The layout may have changed the button's height, so the width is worked out again from the
    // picture.
    FitToImage(*button, path);
}

// ---- SmartFilledWithImage ----

SmartFilledWithImage::SmartFilledWithImage(const std::string& name, const SimpleFilledAttributes& attributes)
    : SmartFilledComponent(name, attributes)
{
    mAccessible = false;
    mNavigationHint = kTabHint;
    // Makes the inherited click handler pass the focus to the browser's result list after a click.
    mFocusResultsAfterClick = true;
}

SmartFilledWithImage* SmartFilledWithImage::Create(const Node* element, const std::string& title,
                                                   DeclarativeUI::SShared& context)
{
    auto list = std::make_unique<SmartFilledWithImage>(title, GetSimpleFilledAttribute(element, context));
    list->ReadImageAttributes(element, context);
    return list.release();
}

// Kept apart from the constructor, which does not get the element; SmartFilledBankImage::Create
// calls it too. A corner of 0 leaves the pictures with square corners.
void SmartFilledWithImage::ReadImageAttributes(const Node* element, DeclarativeUI::SShared& context)
{
    mImageHorizontalPadding = ExpressionAttribute(element, context, "image-horizontal-padding", 15);
    mImageTopPadding = ExpressionAttribute(element, context, "image-top-padding", 15);
    mImageCorner = ExpressionAttribute(element, context, "image-corner", 0);
}

// This name is the key by which a picture is found again: in a list called "Banks" the item "Pads"
// has "Banks image Pads". DecorateItem and LayoutItem both rely on it.
std::string SmartFilledWithImage::ImageChildName(const std::string& text) const
{
    return getName().toStdString() + " image " + text;
}

// A square as wide as the item less the padding on both sides: width 200, padding 15 and scale 1
// give 170. The item's own position is added because the picture is placed in the list's
// coordinates. An item narrower than its padding gives an empty square.
juce::Rectangle<int> SmartFilledWithImage::ImageBounds(const juce::Component& item) const
{
    const float f = mScale;
    const int t = static_cast<int>(static_cast<float>(item.getWidth()) -
                                   2.0f * static_cast<float>(mImageHorizontalPadding) * f);
    return {static_cast<int>(static_cast<float>(item.getX()) + static_cast<float>(mImageHorizontalPadding) * f),
            static_cast<int>(static_cast<float>(item.getY()) + static_cast<float>(mImageTopPadding) * f),
            std::max(0, t), std::max(0, t)};
}

// A button can be given another item later, so pictures kept under other names are removed first.
// The picture for this item is then found or created, and it is shown only if the item matches the
// filter.
void SmartFilledWithImage::DecorateItem(EditableButton& button, const std::string& name, bool, bool matching)
{
    // The name goes under the picture.
    SetTextY(button, 0.375f * static_cast<float>(button.getHeight()));
    button.TextElement().SetJustification(1);
    const std::string childName = ImageChildName(name);
    // Collected first and deleted afterwards, since DeleteNamedChild changes the container this
    // loop walks through.
    std::vector<SmartComponent*> stale;
    for (const auto& child : button.GetNamedChildren())
        if (child.mChild && child.mName != childName)
            stale.push_back(child.mChild.get());
    for (SmartComponent* child : stale)
    {
        child->RemoveListener(this);
        button.DeleteNamedChild(child);
    }
    if (!mController)
        return;
    const std::string path = mController->GetItemImagePath(name);
    if (path.empty())
        return;
    SmartComponent* image = button.FindChild(childName, false);
    if (image == nullptr)
    {
        auto created = std::make_unique<SmartComponent>(childName);
        // The picture lies over the button; clicks pass through it to the button below.
        created->setInterceptsMouseClicks(false, false);
        // In the list's scale context: its corners follow the GUI's zoom.
        created->SetScaleContext(FindScaleContext());
        created->SetBgColour(button.mInactiveBackgroundColour);
        created->setEnabled(button.isEnabled());
        created->setBounds(ImageBounds(button));
        if (mImageCorner > 0)
        {
            created->SetRoundedCorners(15);
            created->SetRoundedCornersSize(static_cast<float>(mImageCorner) * mScale);
        }
        // The button takes ownership under the child's name. The picture is then looked up again,
        // so a child that was not accepted is never used.
        button.AddNamedChild(created.release());
        image = button.FindChild(childName, false);
        if (image == nullptr)
            return;
        image->setVisible(true);
        // Makes the list the component parent, which is why ImageBounds works in list coordinates
        // and why the picture does not move with the button by itself.
        addAndMakeVisible(image);
    }
    image->SetImagePath("bg-image", path, false);
    image->setVisible(matching);
}

void SmartFilledWithImage::LayoutItem(int index)
{
    EditableButton* button = GetItemButton(static_cast<size_t>(index));
    if (button == nullptr)
        return;
    // Moves the picture to its button's new place, since JUCE moves only a component's own
    // children along with it.
    if (SmartComponent* image = button->FindChild(ImageChildName(button->GetText()), false))
        image->setBounds(ImageBounds(*button));
}

// ---- SmartFilledTypes ----

SmartFilledTypes::SmartFilledTypes(const std::string& name, const SimpleFilledAttributes& attributes)
    : SmartFilledComponent(name, attributes), mSubtypesAttributes(attributes)
{
    mAccessible = false;
    mFocusResultsAfterClick = true;
    mNavigationHint = kTypeHint;
    // The nested lists start as a copy of this list's attributes and differ in the ones set from
    // here on.
    mSubtypesAttributes.mElemByRow = 0;
    mSubtypesAttributes.mPadding = 6;
    mSubtypesAttributes.mBottomPadding = false;
    mSubtypesAttributes.mItemHeight = 40;
    mSubtypesAttributes.mTitleOutOfElement = false;
    mSubtypesAttributes.mElementResize = false;
}

// Finds the list by the item's type text. It sits inside the zoomable panel and not directly in
// the item. Null also covers a child of another class with that name.
SmartFilledComponent* SmartFilledTypes::FindSubtypesList(EditableButton& item)
{
    return dynamic_cast<SmartFilledComponent*>(item.FindChild(ChildName(" subtypes filter ", item.GetText()), true));
}

ZoomableComponent* SmartFilledTypes::FindSubtypesPanel(EditableButton& item)
{
    return dynamic_cast<ZoomableComponent*>(
        item.FindChild(ChildName(" subtypes filter zoomable ", item.GetText()), true));
}

// Undoes the registration made in DecorateItem: the subtypes controller was handed a plain pointer
// to the nested list and must not keep it once the list goes.
void SmartFilledTypes::ForgetNestedView(SimpleFilledComponent& view)
{
    if (mController != nullptr && mController->GetHost() != nullptr)
        if (auto* list = dynamic_cast<SmartFilledComponent*>(&view))
            mController->GetHost()->GetSubtypesList().ForgetView(list);
}

// Gives a type item its panel with the nested list of subtypes, building both on first use and
// finding them again by name later. Does nothing for an item without a title.
void SmartFilledTypes::DecorateItem(EditableButton& item, const std::string& type, bool, bool matching)
{
    SmartComponent* title = item.FindChild(ChildName(" title ", type), false);
    if (title == nullptr)
        return;
    const float s = GetScaleFactor();
    SmartFilledComponent* list = FindSubtypesList(item);
    ZoomableComponent* panel = FindSubtypesPanel(item);
    // A panel that lost its list has nothing to show.
    if (list == nullptr && panel != nullptr)
        return;
    if (panel == nullptr)
    {
        std::unique_ptr<SmartFilledComponent> createdList;
        if (list == nullptr)
        {
            // The raw pointer stays valid when the unique_ptr is released into the panel further
            // down, so list can be used to the end of the method.
            createdList = std::make_unique<SmartFilledComponent>(ChildName(" subtypes filter ", type),
                                                                 mSubtypesAttributes);
            list = createdList.get();
            list->SetScaleContext(FindScaleContext());
            list->SetTextColour(ListTextColour());
            list->SetFont(TextElement().GetFont(), false);
            list->TextElement().SetFontSize(29.0f * s);
            list->TextElement().SetJustification(36);
            list->SetRoundedCorners(15);
            list->setBounds(0, 0, 200, 100);
            list->SetBorder(true);
            list->BorderStroke().SetThickness(ItemBorderThickness());
            list->SetTabConsumed(false);
            list->SetNavigationHint(kSubtypeHint);
            list->SetFocusResultsAfterClick(true);
        }
        const int itemH = static_cast<int>(s * static_cast<float>(mAttributes.mItemHeight));
        auto created = std::make_unique<ZoomableComponent>(ChildName(" subtypes filter zoomable ", type),
                                                           list->GetNameUtf8(), false, false, false, false);
        created->SetLayoutMode(LayoutFixed);
        // The panel starts at half the item's height and is as tall as the scaled item height less
        // two title heights: 300 with a title of 30 leaves 240. Negative sizes are cut to zero.
        created->setBounds(title->getX(), item.getY() + item.getHeight() / 2, std::max(0, item.getWidth() - 65),
                           std::max(0, itemH - 2 * title->getHeight()));
        if (createdList != nullptr)
            created->AddNamedChild(createdList.release());
        item.AddNamedChild(created.release());
        panel = FindSubtypesPanel(item);
        if (panel == nullptr)
            return;
        panel->setVisible(true);
        // The item owns the panel by name, but the list becomes its component parent, so its
        // bounds are in the list's coordinates.
        addAndMakeVisible(panel);
        panel->UpdateAfterChildrenLoading();
        // Comes last, when the nested list is already inside its visible panel.
        list->MarkGuiLoaded();
    }
    if (mController != nullptr && mController->GetHost() != nullptr)
    {
        FilterSubtypesController& subtypes = mController->GetHost()->GetSubtypesList();
        // Done for reused panels as well as new ones. All nested lists share this one controller,
        // and the registration tells it which type a list belongs to.
        list->SetController(&subtypes);
        subtypes.AddSubtypesList({type, list});
    }
    list->setVisible(matching);
    panel->setVisible(matching);
}

// The base class lays out the item first, because the panel is placed from the item's and the
// title's bounds.
void SmartFilledTypes::LayoutItem(int index)
{
    SmartFilledComponent::LayoutItem(index);
    // A negative index is raised to 0 just for the cast; the next test still rejects it.
    EditableButton* item = GetItemButton(static_cast<size_t>(std::max(index, 0)));
    if (index < 0 || item == nullptr)
        return;
    SmartComponent* title = FindItemTitle(*item);
    ZoomableComponent* panel = FindSubtypesPanel(*item);
    if (title == nullptr || panel == nullptr)
        return;
    const int y = item->getY() + item->getHeight() / 2;
    if (SmartFilledComponent* list = FindSubtypesList(*item))
    {
        const float s = GetScaleFactor();
        panel->setBounds(
            title->getX(), y, static_cast<int>(static_cast<float>(mSubtypesPanelWidth) * mScale),
            std::max(0, static_cast<int>(s * static_cast<float>(mAttributes.mItemHeight)) - 2 * title->getHeight()));
        // The nested list is 15 narrower than its panel, so a panel of 300 gives a list of 285.
        // The list is laid out before the panel that contains it.
        list->setBounds(0, 0, std::max(0, panel->getWidth() - 15), panel->getHeight());
        list->BorderStroke().SetThickness(2.0f * s);
        list->SetRoundedCornersSize(10.0f * s);
        list->LayoutChildren();
        panel->LayoutChildren();
    }
    else
        panel->setBounds(title->getX(), y, std::max(0, item->getWidth() - 80), 4 * item->getHeight());
}

// Makes the title look as if the mouse had entered or left it, so keyboard movement gets the same
// highlight. The focused subtype is cleared in both cases.
void SmartFilledTypes::SetTitleHover(int index, bool on)
{
    EditableButton* item = GetItemButton(static_cast<size_t>(index));
    if (item == nullptr)
        return;
    if (SmartComponent* title = FindItemTitle(*item))
    {
        title->SetForcedHover(on);
        if (on)
            title->mouseEnter(MakeSyntheticMouseEvent());
        else
            title->mouseExit(MakeSyntheticMouseEvent());
        title->repaint();
    }
    if (SmartFilledComponent* list = FindSubtypesList(*item))
        list->ClearFocusedItem();
}

void SmartFilledTypes::FocusItem(int index)
{
    // Read before the base class call, which may move the highlight and so lose the old position.
    const int previous = mHighlightActive ? mHighlightedIndex : -1;
    SmartFilledComponent::FocusItem(index);
    const auto valid = [this](int i) { return i >= 0 && static_cast<size_t>(i) < std::min(mItemCount, mItems.size()); };
    if (valid(index))
        SetTitleHover(index, true);
    // Moving from item 2 to item 3 highlights 3 and then clears 2. Focusing the same item again
    // clears nothing, and index -1 only clears the old one.
    if (previous != index && valid(previous))
        SetTitleHover(previous, false);
}

SmartFilledTypes* SmartFilledTypes::Create(const Node* element, const std::string& title,
                                           DeclarativeUI::SShared& context)
{
    return new SmartFilledTypes(title, GetSimpleFilledAttribute(element, context));
}

void SmartFilledTypes::onFocusGained(SmartComponent* component)
{
    const int index = IndexOfButton(component);
    if (index >= 0)
    {
        // Remembers the type the keyboard is on, from which keyPressed works out its next step.
        // Focus on anything but an item button changes nothing.
        mCurrentTypeIndex = index;
        mFocusedIndex = static_cast<size_t>(index);
    }
}

// Tab and plain arrow keys are consumed here even when they lead nowhere; other keys, and arrows
// with Shift, Ctrl or Alt, go to the base class.
bool SmartFilledTypes::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        // The position advances only if the neighbour already holds the focus. From item 2, Tab
        // moves on to 3 if 3 has it; otherwise, and at either end of the list, the current item
        // takes the focus back.
        const int candidate = mCurrentTypeIndex + (key.getModifiers().isShiftDown() ? -1 : 1);
        if (EditableButton* item = GetItemButton(static_cast<size_t>(std::max(candidate, 0)));
            candidate >= 0 && static_cast<size_t>(candidate) < mItemCount && item != nullptr &&
            item->hasKeyboardFocus(false))
            mCurrentTypeIndex = candidate;
        if (EditableButton* item = GetItemButton(static_cast<size_t>(mCurrentTypeIndex)))
        {
            item->setWantsKeyboardFocus(true);
            item->grabKeyboardFocus();
        }
        return true;
    }
    const int code = key.getKeyCode();
    const bool forward = code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey;
    const bool back = code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey;
    const auto mods = key.getModifiers();
    if ((forward || back) && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && mController != nullptr)
    {
        // The subtypes list of the type the keyboard is on takes the focus at its first or last item. It is the
        // item's own list, not the one registered at the item's position: once the types change, lists of types
        // no longer shown stay registered ahead of the new ones.
        if (EditableButton* item = GetItemButton(static_cast<size_t>(std::max(mCurrentTypeIndex, 0))))
            if (SmartFilledComponent* list = FindSubtypesList(*item))
                list->FocusEdgeItem(forward);
        return true;
    }
    return SmartFilledComponent::keyPressed(key);
}
} // namespace JuceVelmoraLib
