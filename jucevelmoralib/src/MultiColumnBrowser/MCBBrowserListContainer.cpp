/*
 * Shows one column of a browser as a scrolling list that creates its items on demand. SetItemCount
 * sizes the list for the full count and fills mItems with null slots; CreateVisibleItems then asks
 * the browser for the entries near a position and clones the item and separator templates for
 * them. Scrolling, selecting and pre-selecting lead back to CreateVisibleItems when they reach
 * empty slots. The list child owns the items while mItems holds plain pointers, so both have to be
 * cleared together. Selection and pre-selection are two indexes into the same slots and may
 * coincide.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowser.h"
#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowserItem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// Rounds towards minus infinity, where a plain cast would round towards zero: -0.5 gives -1. This
// matters for separator offsets, which may be negative.
int Floored(double value)
{
    return static_cast<int>(std::floor(value));
}

// A missing template counts as zero height, so the size methods below need no null checks of their
// own.
int ScaledHeight(const SmartComponent* component, float scale)
{
    return component == nullptr ? 0 : Floored(component->getHeight() * static_cast<double>(scale));
}

int ScaledWidth(const SmartComponent* component, float scale)
{
    return component == nullptr ? 0 : Floored(component->getWidth() * static_cast<double>(scale));
}

// The initial values equal the fallbacks in ReadZoomFlags; keep the two in step.
struct ZoomFlags
{
    bool mZooming = true;
    bool mStretch = false;
    bool mCombos = true;
    bool mKeyboard = true;
};

ZoomFlags ReadZoomFlags(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    ZoomFlags flags;
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, element, style, fallback, context.mDoubleConstants);
    };
    flags.mZooming = flag("zooming", true);
    flags.mStretch = flag("stretch-width", false);
    flags.mCombos = flag("button-combos", true);
    flags.mKeyboard = flag("use-keyboard", true);
    return flags;
}
} // namespace

// ---- Separator ----

MCBSeparator::MCBSeparator(const std::string& name, DeclarativeUI::SShared* builder)
    : SmartComponent(name), mBuilder(builder)
{
}

MCBSeparator::~MCBSeparator() = default;

// Ownership passes to the caller, as a plain pointer.
MCBSeparator* MCBSeparator::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context)
{
    auto separator = std::make_unique<MCBSeparator>(name, &context);
    separator->ReadAttributes(element);
    return separator.release();
}

void MCBSeparator::ReadAttributes(const rapidxml::xml_node<char>* element)
{
    if (mBuilder == nullptr || element == nullptr)
        return;
    const rapidxml::xml_node<char>* style = mBuilder->GetPredefinedStyleNode(element);
    mListNames = mBuilder->GetAttributeStringList("list-names", element, style, ";");
    // A missing list is logged and nothing more: the separator is still created, with no list
    // names.
    if (mListNames.empty())
        CLOG("GUI", LogLevel::Debug, "Mandatory attribute ", "list-names",
             " not found or is empty for component : ", GetNameUtf8());
    mIsVertical = XMLUtils::GetOptionalBoolAttribute("is-vertical", element, style, false, mBuilder->mDoubleConstants);
}

// The copy does not take over the list names, and its index is still unset. The caller has to set
// the scale context and mIndex before placing it.
std::unique_ptr<MCBSeparator> MCBSeparator::CloneFrom(MCBSeparator& separatorTemplate)
{
    auto copy = std::make_unique<MCBSeparator>("tmp", separatorTemplate.mBuilder);
    copy->CopyAttributesFrom(separatorTemplate);
    copy->mIsVertical = separatorTemplate.mIsVertical;
    return copy;
}

// The index parameter affects only the name, "line_3" for a template "line" and index 3, while
// Place reads mIndex. Both have to be given the same value beforehand, as CreateSeparator does.
void MCBSeparator::ConfigureFromTemplate(MCBSeparator& separatorTemplate, std::uint64_t index, int itemHeight,
                                         int itemWidth, std::uint64_t itemsPerRow)
{
    mIsVertical = separatorTemplate.mIsVertical;
    CopyAttributesFrom(separatorTemplate);
    setName(index == kNone ? separatorTemplate.getName() : separatorTemplate.getName() + "_" + juce::String(index));
    Place(separatorTemplate, itemHeight, itemWidth, itemsPerRow);
}

void MCBSeparator::Place(MCBSeparator& separatorTemplate, int itemHeight, int itemWidth, std::uint64_t itemsPerRow)
{
    // The template's bounds are unscaled, so each value is scaled and floored here, whereas
    // itemHeight and itemWidth arrive already scaled.
    const double s = GetScaleFactor();
    const juce::Rectangle<int> t = separatorTemplate.getBounds();
    const double x = Floored(t.getX() * s);
    const double y = Floored(t.getY() * s);
    const double w = Floored(t.getWidth() * s);
    const double h = Floored(t.getHeight() * s);
    // With kNone or 0 items per row neither branch below applies, and the separator stays at the
    // template's scaled position.
    const std::uint64_t n = itemsPerRow == kNone ? 0 : itemsPerRow;
    const double k = static_cast<double>(mIndex);
    double left = x;
    double top = y;
    if (n > 1)
    {
        // Separator i lies before item i + 1, and the integer division gives that item's row; it
        // must happen before the conversion to double. For a horizontal separator with n = 3,
        // mIndex = 2, y = 2 and an item height of 20, the row is 1 and the top is 22; mIndex = 5
        // gives row 2 and 44.
        const double row = static_cast<double>((mIndex + 1) / n);
        const double col = static_cast<double>((mIndex + 1) % n);
        if (mIsVertical)
        {
            left = (x + itemWidth) * col;
            top = (row - 1) * itemHeight + row * y;
        }
        else
            top = (y + itemHeight) * row;
    }
    else if (n == 1)
        top = (k + 1) * itemHeight + k * h;
    setBounds(static_cast<int>(left), static_cast<int>(top), static_cast<int>(w), static_cast<int>(h));
    repaint();
}

// ---- Column ----

MCBBrowserListContainer::MCBBrowserListContainer(const std::string& name, DeclarativeUI::SShared* builder)
    : ZoomableComponent(name, name + "_viewport", true, false, true, true), mBuilder(builder)
{
    // The list carries the same name that the base constructor is given for its viewport content.
    const std::string listName = name + "_viewport";
    auto list = std::make_unique<DeclarativeUI::Flex>(listName);
    list->setBounds(0, 0, getWidth(), 100);
    list->SetScaleContext(IDrawable::FindScaleContext());
    AddNamedChild(list.release());
    // The child is looked up again by name and its type checked. A failure throws, so after
    // construction mList is non-null and the other methods use it without a test. The pointer does
    // not own the list.
    SmartComponent* found = FindChild(listName, false);
    mList = dynamic_cast<DeclarativeUI::Flex*>(found);
    if (mList == nullptr)
        THROW_CEXCEPTION("[SmartComponent] Mandatory child " + listName +
                         " was found but didn't have the expected type");
    mList->setVisible(true);
    addAndMakeVisible(mList);
}

MCBBrowserListContainer::~MCBBrowserListContainer() = default;

MCBBrowserListContainer* MCBBrowserListContainer::Create(const rapidxml::xml_node<char>* element,
                                                         const std::string& name, DeclarativeUI::SShared& context)
{
    const ZoomFlags flags = ReadZoomFlags(element, context);
    auto column = std::make_unique<MCBBrowserListContainer>(name, &context);
    column->mZooming = flags.mZooming;
    column->mStretchWidth = flags.mStretch;
    column->mButtonCombos = flags.mCombos;
    column->mUseKeyboard = flags.mKeyboard;
    column->InitFromXML(element, context, nullptr);
    // Read from the element alone, with no style node, so a style cannot supply the number of
    // columns. The default is 1, a plain list.
    column->mItemsPerRow = static_cast<std::uint64_t>(XMLUtils::GetOptionalAttributeWithMax<int>(
        "number-of-column", element, nullptr, 1, context.mDoubleConstants, INT_MAX));
    column->InitFromXML(element, context, context.GetPredefinedStyleNode(element));
    return column.release();
}

std::unique_ptr<MCBBrowserListContainer> MCBBrowserListContainer::Clone(const std::string& name)
{
    auto copy = std::make_unique<MCBBrowserListContainer>(name, mBuilder);
    copy->CopyAppearanceFrom(*this);
    copy->setBounds(getBounds());
    // A clone is a plain one-per-row list, even when its source is a grid.
    copy->mItemsPerRow = 1;
    return copy;
}

void MCBBrowserListContainer::UpdateAfterChildrenLoading()
{
    ZoomableComponent::UpdateAfterChildrenLoading();
    SetShouldSaveBounds(false);
    mList->SetShouldSaveBounds(true);
    // The column keeps its own size instead of following its children: the list inside may be far
    // taller, since SetItemCount gives it the height of the full count, and is scrolled.
    mAdaptToChildrenHeight = false;
    mAdaptToChildrenWidth = false;
    mList->SetDirection(DeclarativeUI::Flex::Column);
    // Vertical scrolling stays possible even without a visible bar; horizontal scrolling is off.
    GetViewport().SetScrollBarsShown(true, false, true, false);
    ClearItems();
}

void MCBBrowserListContainer::InitAfterAllGUILoaded(BasicShared& context)
{
    ZoomableComponent::InitAfterAllGUILoaded(context);
    // The rest applies to grids only. It turns off key handling in the browser itself, so it
    // affects more than this column, and lets the list wrap its items into rows.
    if (mItemsPerRow <= 1)
        return;
    if (mBrowser != nullptr)
        mBrowser->mKeyHandlingEnabled = false;
    mList->SetWrap(DeclarativeUI::Flex::WrapLines);
}

void MCBBrowserListContainer::ClearItems()
{
    // The list owns the items, so the pointers in mItems dangle from here until the next line
    // clears them. Nothing that walks mItems may run in between.
    mList->ClearNamedChildren();
    mItems.clear();
    // kNone has to lie beyond any real index, because GetItem tests nothing but the range.
    mSelectedIndex = kNone;
    mPreSelectedIndex = kNone;
}

int MCBBrowserListContainer::GetItemHeight() const
{
    return ScaledHeight(mItemTemplate.get(), GetScaleFactor());
}

int MCBBrowserListContainer::GetItemWidth() const
{
    return ScaledWidth(mItemTemplate.get(), GetScaleFactor());
}

int MCBBrowserListContainer::GetSeparatorHeight() const
{
    return ScaledHeight(mRowSeparatorTemplate.get(), GetScaleFactor());
}

int MCBBrowserListContainer::GetRowHeight() const
{
    // Each part is floored before adding, as in SetItemCount, so rows and list height agree. At
    // scale 1.5, an item of 21 and a separator of 3 give 31 + 4 = 35, not the 36 that scaling
    // their sum would give.
    return GetItemHeight() + GetSeparatorHeight();
}

std::uint64_t MCBBrowserListContainer::VisibleRows() const
{
    const int row = GetRowHeight();
    // Partly visible rows are not counted: a height of 300 with rows of 35 gives 8. The result is
    // at least 1, also without a template, so the creation window is never empty.
    const int rows = row > 0 ? getHeight() / row : 1;
    return static_cast<std::uint64_t>(std::max(rows, 1));
}

// Taken from the row separator even in a grid; without one the spacing is zero both ways.
juce::Point<int> MCBBrowserListContainer::ItemSpacing() const
{
    const float s = GetScaleFactor();
    return {ScaledWidth(mRowSeparatorTemplate.get(), s), ScaledHeight(mRowSeparatorTemplate.get(), s)};
}

IMCBBrowserItem* MCBBrowserListContainer::GetItem(std::uint64_t index) const
{
    // Null means either an index out of range or a slot whose item has not been created yet, so
    // callers have to test the result.
    return index < mItems.size() ? mItems[index] : nullptr;
}

std::uint64_t MCBBrowserListContainer::CreatedItemCount() const
{
    // Counts filled slots, which may be far fewer than the entries mItems stands for.
    return static_cast<std::uint64_t>(
        std::count_if(mItems.begin(), mItems.end(), [](auto* item) { return item != nullptr; }));
}

void MCBBrowserListContainer::SetItemCount(std::uint64_t count)
{
    // This special value asks for one entry fewer than now, and an empty column stays at 0. It has
    // to be resolved before ClearItems empties mItems.
    if (count == kCountMinusOne)
        count = mItems.empty() ? 0 : mItems.size() - 1;
    if (count != 0)
        setVisible(true);
    // Even an unchanged count discards the existing items and both indexes, so the caller has to
    // select again afterwards.
    ClearItems();
    const double n = static_cast<double>(std::max<std::uint64_t>(mItemsPerRow, 1));
    double height = static_cast<double>(GetItemHeight()) * static_cast<double>(count);
    // There is one separator fewer than items: 10 items of 31 with separators of 4 need 310 + 36 =
    // 346. The test for a count above 0 keeps the unsigned subtraction from wrapping.
    if (mRowSeparatorTemplate != nullptr && count > 0)
        height += static_cast<double>(GetSeparatorHeight()) * static_cast<double>(count - 1);
    double width = GetItemWidth();
    if (mItemsPerRow > 1)
    {
        if (mInRowSeparatorTemplate != nullptr)
            width = (width + ScaledWidth(mInRowSeparatorTemplate.get(), GetScaleFactor()) * (n - 1)) * n;
        else
            width *= n;
        height /= n;
    }
    mList->setBounds(0, 0, static_cast<int>(width), static_cast<int>(height));
    // The slots must exist before items are created, because both CreateVisibleItems and
    // CreateItem are bounded by the size of mItems.
    mItems.assign(count, nullptr);
    CreateVisibleItems(0);
    repaint();
}

void MCBBrowserListContainer::CreateVisibleItems(std::uint64_t position)
{
    if (mBrowser == nullptr || mItemTemplate == nullptr)
        return;
    const std::uint64_t n = std::max<std::uint64_t>(mItemsPerRow, 1);
    const std::uint64_t window = VisibleRows() * n;
    // The comparison keeps the unsigned subtraction from wrapping near the top. With one item per
    // row and 8 visible rows, position 50 covers items 42 to 65, and position 5 covers 0 to 23.
    const std::uint64_t first = position > window ? position - window : 0;
    const std::uint64_t last = std::min<std::uint64_t>(mItems.size(), first + 3 * n * window);
    const bool separators = mRowSeparatorTemplate != nullptr || mInRowSeparatorTemplate != nullptr;
    const juce::Component::SafePointer<SmartComponent> self(this);
    // The size is tested again on each pass because asking the browser for an entry may change the
    // item count.
    for (std::uint64_t p = first; p < last && p < mItems.size(); ++p)
    {
        // Existing items are kept, and scrolling away does not free them. Skipping here also
        // prevents a second separator, since a separator is made together with the item that
        // follows it.
        if (mItems[p] != nullptr)
            continue;
        if (separators && p > 0)
            CreateSeparator(p - 1);
        const MCBItemInfo info = mBrowser->GetItemInfo(mColumnIndex, p);
        // The browser call may have deleted this column or shortened it. The pointer test must
        // come first, as reading mItems of a deleted column is invalid.
        if (self == nullptr || p >= mItems.size())
            return;
        CreateItem(info.text, p, info.isFactory, info.isLeaf, info.isDeletable);
    }
}

void MCBBrowserListContainer::CreateItem(const std::string& text, std::uint64_t index, bool isFactory, bool isLeaf,
                                         bool isDeletable)
{
    if (mItemTemplate == nullptr || index >= mItems.size())
        return;
    std::unique_ptr<IMCBBrowserItem> item = mItemTemplate->Clone(text);
    item->SetScaleContext(FindScaleContext());
    // The factory flag and the text have to be set before CreateIcons, which picks the icon from
    // them.
    item->mColumn = this;
    item->mIndex = index;
    item->mIsFactory = isFactory;
    item->InitFromTemplate(*mItemTemplate, index, ItemSpacing());
    item->SetText(text);
    item->CreateIcons(*mItemTemplate, isLeaf, isDeletable);
    item->SetLayoutMode(LayoutFixed);
    IMCBBrowserItem* raw = item.get();
    // The slot keeps a plain pointer, and ownership goes to the list with the release below. The
    // raw pointer is used from then on because item is empty.
    mItems[index] = raw;
    mList->addAndMakeVisible(raw);
    mList->AddNamedChild(item.release());
    raw->LayoutInColumn(*mItemTemplate, ItemSpacing());
    if (mBrowser == nullptr)
        return;
    // Leaves and nodes have separate icon texts. An empty text leaves what the item already has.
    const std::string& icon = isLeaf ? mBrowser->mLeafIconText : mBrowser->mNodeIconText;
    const std::string& active = isLeaf ? mBrowser->mLeafIconTextActive : mBrowser->mNodeIconTextActive;
    if (!icon.empty())
        raw->SetIconText(icon);
    if (!active.empty())
        raw->mActiveIconText = active;
}

void MCBBrowserListContainer::CreateSeparator(std::uint64_t index)
{
    const std::uint64_t n = std::max<std::uint64_t>(mItemsPerRow, 1);
    // The last gap of a row gets the row separator, the others the in-row one. With n = 3, indexes
    // 0 and 1 are in-row and 2 is a row separator; with n = 1 each is a row separator. If the
    // chosen template is missing, the gap stays empty.
    MCBSeparator* separatorTemplate = (n > 1 && (index % n) + 1 != n) ? mInRowSeparatorTemplate.get()
                                                                      : mRowSeparatorTemplate.get();
    if (separatorTemplate == nullptr)
        return;
    std::unique_ptr<MCBSeparator> separator = MCBSeparator::CloneFrom(*separatorTemplate);
    separator->SetScaleContext(FindScaleContext());
    // Must precede ConfigureFromTemplate, which calls Place, and Place computes the position from
    // mIndex.
    separator->mIndex = index;
    separator->ConfigureFromTemplate(*separatorTemplate, index, GetItemHeight(), GetItemWidth(), mItemsPerRow);
    separator->SetLayoutMode(LayoutFixed);
    MCBSeparator* raw = separator.get();
    mList->AddNamedChild(separator.release());
    raw->Place(*separatorTemplate, GetItemHeight(), GetItemWidth(), mItemsPerRow);
    mList->addAndMakeVisible(raw);
}

void MCBBrowserListContainer::SelectIndex(std::uint64_t index, bool movePreSelection)
{
    if (IMCBBrowserItem* previous = GetItem(mSelectedIndex); previous != nullptr && mItemTemplate != nullptr)
    {
        previous->SetSelected(false);
        previous->SetItemState(*mItemTemplate, IMCBBrowserItem::kNormal, mSelectedIndex);
    }
    IMCBBrowserItem* preSelected = GetItem(mPreSelectedIndex);
    // Both branches store the new index; this one first returns the old pre-selected item to
    // normal. Without movePreSelection the pre-selection index stays where it was.
    if (movePreSelection && preSelected != nullptr)
    {
        if (mItemTemplate != nullptr)
            preSelected->SetItemState(*mItemTemplate, IMCBBrowserItem::kNormal, mPreSelectedIndex);
        mSelectedIndex = mPreSelectedIndex = index;
    }
    else
    {
        mSelectedIndex = index;
        if (movePreSelection)
            mPreSelectedIndex = index;
    }
    // An index out of range, such as kNone, therefore just clears the old selection: no item is
    // marked and no signal is sent.
    if (index >= mItems.size() || mItemTemplate == nullptr)
        return;
    if (mItems[index] == nullptr)
        CreateVisibleItems(index);
    // Looked up again because creation may have left the slot empty, for instance when there is no
    // browser.
    IMCBBrowserItem* item = GetItem(index);
    if (item == nullptr)
        return;
    item->SetSelected(true);
    // When the pre-selection moved along, the two indexes are equal and the combined state is
    // used.
    item->SetItemState(
        *mItemTemplate,
        index == mPreSelectedIndex ? IMCBBrowserItem::kSelectedAndPreSelected : IMCBBrowserItem::kSelected, index);
    if (mSelectedItemTextSignal != nullptr)
        (*mSelectedItemTextSignal)(item->mItemText);
}

// Moves the pre-selection and leaves the selected index alone. Without a template the index does
// not change either.
void MCBBrowserListContainer::PreSelectIndex(std::uint64_t index)
{
    if (mItemTemplate == nullptr)
        return;
    if (IMCBBrowserItem* previous = GetItem(mPreSelectedIndex))
        previous->SetItemState(*mItemTemplate, IMCBBrowserItem::kNormal, mPreSelectedIndex);
    mPreSelectedIndex = index;
    if (index < mItems.size() && mItems[index] == nullptr)
        CreateVisibleItems(index);
    if (IMCBBrowserItem* item = GetItem(index))
    {
        item->SetItemState(
            *mItemTemplate,
            index == mSelectedIndex ? IMCBBrowserItem::kSelectedAndPreSelected : IMCBBrowserItem::kPreSelected, index);
        if (mPreSelectedItemTextSignal != nullptr)
            (*mPreSelectedItemTextSignal)(item->mItemText);
    }
    // Comes last because the previous pre-selected item may also be the selected one and was just
    // set to normal. With both at 3 and a move to 4, item 3 goes to normal, item 4 to
    // pre-selected, and here item 3 returns to selected.
    if (IMCBBrowserItem* selected = GetItem(mSelectedIndex))
        selected->SetItemState(*mItemTemplate,
                               mSelectedIndex == mPreSelectedIndex ? IMCBBrowserItem::kSelectedAndPreSelected
                                                                   : IMCBBrowserItem::kSelected,
                               mSelectedIndex);
}

void MCBBrowserListContainer::ScrollToPreSelected(bool centre, bool upward)
{
    if (mPreSelectedIndex >= mItems.size())
        return;
    // The scroll target is computed from the item's position, so the item has to exist first.
    if (mItems[mPreSelectedIndex] == nullptr)
        CreateVisibleItems(mPreSelectedIndex);
    IMCBBrowserItem* item = GetItem(mPreSelectedIndex);
    if (item == nullptr)
        return;
    // Signed, because the upward offset is negative and would wrap in an unsigned type.
    const auto rows = static_cast<std::int64_t>(VisibleRows());
    // Offset in rows from the item. With 8 visible rows it is 5 for centre, -2 for upward and 3
    // for downward; for an item at 350 and rows of 35 the targets are 525, 280 and 455.
    const std::int64_t k = centre ? rows / 2 + 1 : (upward ? -(rows / 4) : rows / 4 + 1);
    const std::int64_t target = item->getY() + static_cast<std::int64_t>(GetRowHeight()) * k;
    AutoScroll(0, static_cast<int>(target), 0, mList->getHeight());
    repaint();
}

void MCBBrowserListContainer::AutoScroll(int x, int y, int border, int speed)
{
    const double unscaled = (mItemTemplate != nullptr ? mItemTemplate->getHeight() : 0) +
                            (mRowSeparatorTemplate != nullptr ? mRowSeparatorTemplate->getHeight() : 0);
    // Missing templates count as 0, and this test keeps the division below from using a zero
    // height.
    if (unscaled > 0)
    {
        const double top = GetViewport().getViewPositionY();
        // Fills the slots around the present view position before the base class moves the view.
        CreateVisibleItems(
            static_cast<std::uint64_t>(top / unscaled / static_cast<double>(std::max<std::uint64_t>(mItemsPerRow, 1))));
    }
    ZoomableComponent::AutoScroll(x, y, border, speed);
}

void MCBBrowserListContainer::OnVisibleAreaChanged(const juce::Rectangle<int>& area)
{
    ZoomableComponent::OnVisibleAreaChanged(area);
    const int row = GetRowHeight();
    // A zero row height would divide by zero, and a negative top would become a huge unsigned
    // position. A top of 350 with rows of 35 gives position 10.
    if (row > 0 && area.getY() >= 0)
        CreateVisibleItems(static_cast<std::uint64_t>(area.getY() / row));
}

void MCBBrowserListContainer::Hide()
{
    // Hiding discards the items and both indexes, so SetItemCount has to fill the column again
    // before it can show entries.
    ClearItems();
    ZoomableComponent::Hide();
}

void MCBBrowserListContainer::SetActiveBackgroundColour(const std::string& colourText)
{
    const juce::Colour colour = AColour::FromHexString(colourText);
    // The template is changed too, because items created later are built from it; the loop reaches
    // just those that already exist.
    if (mItemTemplate != nullptr)
        mItemTemplate->SetToggledColour(colour);
    for (IMCBBrowserItem* item : mItems)
        if (item != nullptr)
        {
            item->SetToggledColour(colour);
            item->repaint();
        }
}

void MCBBrowserListContainer::RepaintItems()
{
    // Slots without an item are null and are skipped.
    for (IMCBBrowserItem* item : mItems)
        if (item != nullptr)
            item->repaint();
    mList->repaint();
}

void MCBBrowserListContainer::mouseEnter(const juce::MouseEvent& e)
{
    // The browser is told first, in its own coordinates, and may delete this column while handling
    // the event. The base class is called only if the column still exists.
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (mBrowser != nullptr)
        mBrowser->mouseEnter(e.getEventRelativeTo(mBrowser));
    if (self != nullptr)
        ZoomableComponent::mouseEnter(e);
}

bool MCBBrowserListContainer::keyPressed(const juce::KeyPress& key)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    // The base class sees the key first, but its answer is dropped; the result is the browser's,
    // or false when the column or the browser is gone.
    ZoomableComponent::keyPressed(key);
    if (self == nullptr || mBrowser == nullptr)
        return false;
    return mBrowser->keyPressed(key);
}

bool MCBBrowserListContainer::CreateSignal(const std::string& name)
{
    // These two signals carry the item's text and are sent by PreSelectIndex and SelectIndex,
    // which skip a signal that is null. Other names go to the base class.
    if (name == "PreSelectedItemText")
        return MakeSignal(name, mPreSelectedItemTextSignal);
    if (name == "SelectedItemText")
        return MakeSignal(name, mSelectedItemTextSignal);
    return ZoomableComponent::CreateSignal(name);
}

bool MCBBrowserListContainer::CreateSlot(const std::string& name)
{
    if (name == "SetItemsBGActiveColor")
    {
        // The slot captures this, so it must not be called after the column is gone. Its text
        // argument is parsed as a hexadecimal colour.
        RegisterSlot<void(const std::string&)>(name,
                                               std::function<void(const std::string&)>([this](const std::string& text) {
                                                   SetActiveBackgroundColour(text);
                                               }));
        return true;
    }
    return ZoomableComponent::CreateSlot(name);
}
} // namespace JuceVelmoraLib
