/*
 * Keeps a selection over a column of row components that are found by name once the children are
 * loaded. Clicks, keys and the slot go through SetLastActive, ClearSelection and ToggleSelection,
 * which update mSelection, mLastActive and the row colours and report the outcome by signal. Row
 * indexes in the code and in the signals start at 0, while row names count from 1. When fitting is
 * on, a row that changes size leads to ReorganizeToFit, which stacks the rows from there down
 * again and sets the list's own height; mReorganizing keeps that work from triggering itself.
 */
#include "jucevelmoralib/src/widgets/containers/SCList.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

SCList::SCList(const std::string& name) : SmartComponent(name), ISmartComponentListener(name + "_Listener")
{
    setWantsKeyboardFocus(true);
    RegisterSignal<void(const std::string&, std::int32_t)>("SCList_LastActive", &mLastActiveSignal);
    RegisterSignal<void(const std::string&, std::int32_t)>("SCList_CleanItem", &mCleanItemSignal);
    // The slot replaces the whole selection with one row and notifies, so a caller connected to
    // both the slot and SCList_LastActive hears its own change back.
    RegisterSlot<void(std::int32_t)>("SCList_UpdateLastActive", std::function<void(std::int32_t)>([this](int index) {
                                         ClearSelection();
                                         SetLastActive(index, true);
                                     }));
}

SCList::~SCList()
{
    DisconnectAll();
    // The list stops listening to the rows and their clean buttons before it deletes a row, so the
    // deletions below send no callbacks into a list that is going away.
    for (const Item& item : mItems)
    {
        if (item.mComponent == nullptr)
            continue;
        item.mComponent->RemoveListener(this);
        if (SmartComponent* clean = item.mComponent->FindChild(CleanName(item.mComponent->GetNameUtf8()), false))
            clean->RemoveListener(this);
    }
    // The records move to a local vector, so the loop stays valid even if something clears mItems
    // while a row is deleted. Only rows marked mOwned are deleted; rows found by name are merely
    // detached.
    std::vector<Item> items;
    items.swap(mItems);
    for (const Item& item : items)
    {
        if (item.mComponent == nullptr)
            continue;
        if (item.mComponent->getParentComponent() == this)
            removeChildComponent(item.mComponent);
        if (item.mOwned)
            delete item.mComponent;
    }
}

SCList* SCList::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                       DeclarativeUI::SShared& context)
{
    // The unique_ptr frees the list if reading the attributes throws; on success the caller takes
    // over the raw pointer.
    auto list = std::make_unique<SCList>(name);
    list->ReadListAttributes(element, context);
    return list.release();
}

void SCList::ReadListAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, element, nullptr, fallback, context.mDoubleConstants);
    };
    mFitOnChildResize = flag("fit-on-child-resize", false);
    mAllowEmptySelection = flag("allow-empty-selection", true);
    mAllowMultipleSelection = flag("allow-multiple-selection", true);
    mMultiSelectOrder = flag("multi-select-order", false);
    if (const auto* colour = XMLUtils::FindAttribute("active-color", element, nullptr))
    {
        mActiveColour = AColour::GetColourFromAttribute(colour, context);
        // A colour whose ARGB value is 0 counts as no active colour, which turns Highlight and
        // Restore into no-ops.
        mHasActiveColour = mActiveColour.getARGB() != 0u;
    }
}

std::string SCList::RowName(int n) const
{
    return GetNameUtf8() + "_Item_" + std::to_string(n);
}

std::string SCList::CleanName(const std::string& rowName)
{
    return rowName + "_Clean";
}

SmartComponent* SCList::CleanButton(int index)
{
    if (index < 0 || index >= RowCount() || mItems[static_cast<size_t>(index)].mComponent == nullptr)
        return nullptr;
    SmartComponent* row = mItems[static_cast<size_t>(index)].mComponent;
    for (const NamedChild& record : row->GetNamedChildren())
        if (record.mName == CleanName(row->GetNameUtf8()))
            return record.mChild.get();
    return nullptr;
}

void SCList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Rows are taken in number order up to the first missing name: with _Item_1, _Item_2 and
    // _Item_4 the list has two rows. Row n gets index n - 1.
    for (int n = 1;; ++n)
    {
        SmartComponent* row = FindChild(RowName(n), false);
        if (row == nullptr)
            break;
        // The record must be stored before CleanButton is asked, because that looks the row up in
        // mItems by index.
        mItems.push_back({true, row, false});
        ++mVisibleCount;
        row->AddListener(this);
        if (SmartComponent* clean = CleanButton(RowCount() - 1))
            clean->AddListener(this);
    }
}

void SCList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    for (int i = 0; i < RowCount() && self != nullptr; ++i)
    {
        // A click on a clean button is reported with its row's index and leaves the selection as
        // it is.
        if (component != nullptr && component == CleanButton(i))
        {
            mCleanItemSignal(GetNameUtf8(), i);
            continue;
        }
        if (component != mItems[static_cast<size_t>(i)].mComponent || component == nullptr)
            continue;
        if (e.mods.isCommandDown() && mAllowMultipleSelection)
            ToggleSelection(i);
        else if (e.mods.isShiftDown() && mAllowMultipleSelection && mLastActive >= 0)
        {
            // The anchor is saved because ClearSelection resets mLastActive to -1. The anchor row
            // is added last and is the one call that notifies, so it stays last active and one
            // signal goes out. With anchor 2 and a click on row 5, mSelection becomes 3, 4, 5, 2
            // and the signal carries 2.
            const int anchor = mLastActive;
            ClearSelection();
            for (int j = std::min(i, anchor); j <= std::max(i, anchor); ++j)
                if (j != anchor)
                    SetLastActive(j, false);
            SetLastActive(anchor, true);
        }
        else
        {
            ClearSelection();
            SetLastActive(i, true);
        }
        return;
    }
}

void SCList::Highlight(int index)
{
    if (!mHasActiveColour || index < 0 || index >= RowCount())
        return;
    SmartComponent* row = mItems[static_cast<size_t>(index)].mComponent;
    if (row == nullptr)
        return;
    // The normal colour is read once, from the first row highlighted, and must be read before the
    // active colour overwrites it. Restore gives this one colour back to whichever row it is
    // called for.
    if (mNormalColour.getARGB() == 0u)
        mNormalColour = row->Background().GetColour();
    row->SetBgColour(mActiveColour);
    row->repaint();
}

void SCList::Restore(int index)
{
    if (!mHasActiveColour || index < 0 || index >= RowCount())
        return;
    if (SmartComponent* row = mItems[static_cast<size_t>(index)].mComponent)
    {
        row->SetBgColour(mNormalColour);
        row->repaint();
    }
}

bool SCList::IsSelected(int index) const
{
    return std::find(mSelection.begin(), mSelection.end(), index) != mSelection.end();
}

void SCList::EmitLastActive()
{
    mLastActiveSignal(GetNameUtf8(), mLastActive);
}

// Appends without looking for duplicates, so the callers here clear the selection or test
// IsSelected first. Highlight ignores an index outside the rows.
void SCList::SetLastActive(int index, bool notify)
{
    Highlight(index);
    mLastActive = std::clamp(index, -1, RowCount());
    mSelection.push_back(mLastActive);
    if (notify)
        EmitLastActive();
}

// The colours are restored first because mSelection is what names the highlighted rows. No signal
// is sent; callers that want one emit it afterwards.
void SCList::ClearSelection()
{
    if (mHasActiveColour)
        for (const int index : mSelection)
            Restore(index);
    mSelection.clear();
    mLastActive = -1;
}

void SCList::ToggleSelection(int index)
{
    if (!IsSelected(index))
    {
        if (!mMultiSelectOrder)
            SetLastActive(index, true);
        else
        {
            // In this mode the row joins the selection in click order but does not become last
            // active. With row 2 active, toggling row 4 gives the selection 2, 4 and a signal that
            // still carries 2.
            mSelection.push_back(index);
            EmitLastActive();
        }
        return;
    }
    // Compares values instead of the size, so a row that is listed twice still counts as the only
    // selected one.
    const bool onlyOne = std::all_of(mSelection.begin(), mSelection.end(), [index](int s) { return s == index; });
    if (onlyOne && !mAllowEmptySelection)
        return;
    Restore(index);
    mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), index), mSelection.end());
    // An emptied selection also resets mLastActive to -1. Otherwise the last remaining entry takes
    // over, except in multi-select order when a row other than the active one was removed.
    if (mSelection.empty())
        ClearSelection();
    else if (index == mLastActive || !mMultiSelectOrder)
        mLastActive = mSelection.back();
    EmitLastActive();
}

bool SCList::IsKeyDown(int keyCode) const
{
    return juce::KeyPress::isKeyCurrentlyDown(keyCode);
}

bool SCList::keyStateChanged(bool)
{
    // The paging step is a tenth of the rows, rounded up: 25 rows give 3. With nothing selected
    // the index is -1, so both Up and Down land on row 0 of a filled list.
    const int n = std::min(RowCount(), static_cast<int>(mVisibleCount));
    const int index = mLastActive;
    const int step = static_cast<int>(std::ceil(static_cast<float>(n) * 0.1f));
    struct Key
    {
        int code;
        const char* label;
    };
    // The switch below depends on this order, and the first key found down wins, so Up beats Down
    // when both are held.
    const Key keys[] = {{juce::KeyPress::upKey, "Upkey"},
                        {juce::KeyPress::downKey, "Downkey"},
                        {juce::KeyPress::pageUpKey, "pageUpKey"},
                        {juce::KeyPress::pageDownKey, "pageDownKey"}};
    for (size_t k = 0; k < std::size(keys); ++k)
    {
        if (!IsKeyDown(keys[k].code))
            continue;
        int next = index;
        switch (k)
        {
        case 0: next = std::max(index - 1, 0); break;
        case 1: next = std::min(index + 1, n - 1); break;
        case 2: next = std::max(index - step, 0); break;
        default: next = std::min(index + step, n - 1); break;
        }
        ClearSelection();
        SetLastActive(next, true);
        CLOG("gui", LogLevel::Notice, keys[k].label, " pressed on SCList ", GetNameUtf8(),
             ", current idx = ", mLastActive);
        return true;
    }
    return false;
}

// Stacks the included, visible rows from start downwards without gaps and fits the list's height
// to them. Three rows of heights 20, 30 and 20 with the middle one hidden end up at 0 and 20, with
// a list height of 40.
void SCList::ReorganizeToFit(int start)
{
    if (mReorganizing || start < 0)
        return;
    mReorganizing = true;
    mVisibleCount = 0;
    const bool validStart = start == 0 ||
                            (start - 1 < RowCount() && mItems[static_cast<size_t>(start - 1)].mComponent != nullptr);
    if (!validStart)
    {
        CLOG_AT("gui", LogLevel::Error, "SCList: ReorganizeToFit called with invalid index ", start,
                " (size = ", mItems.size(), ")");
        mReorganizing = false;
        return;
    }
    int y = 0;
    if (start >= 1)
        y = mItems[static_cast<size_t>(start - 1)].mComponent->getBottom();
    // The count covers every visible row, also those above the start.
    for (int i = 0; i < start; ++i)
    {
        const Item& item = mItems[static_cast<size_t>(i)];
        if (item.mComponent != nullptr && item.mIncluded && item.mComponent->isVisible())
            ++mVisibleCount;
    }
    for (int i = start; i < RowCount(); ++i)
    {
        SmartComponent* row = mItems[static_cast<size_t>(i)].mComponent;
        if (row == nullptr || !mItems[static_cast<size_t>(i)].mIncluded || !row->isVisible())
            continue;
        ++mVisibleCount;
        if (row->getY() != y)
            row->setBounds(row->getX(), y, row->getWidth(), row->getHeight());
        y = row->getBottom();
    }
    // The flag is still set here, because the new size can lead to LayoutChildren, whose row
    // changes would otherwise come back through onComponentResized.
    setBounds(getX(), getY(), getWidth(), y);
    mReorganizing = false;
}

// In fitting mode the rows take the list's width but keep their own position and height, since
// ReorganizeToFit decides where they go. The base layout is bypassed, so the drawable bounds and
// the size signals are handled here.
void SCList::LayoutChildren()
{
    if (!mFitOnChildResize)
    {
        SmartComponent::LayoutChildren();
        return;
    }
    const juce::Component::SafePointer<SmartComponent> self(this);
    for (const Item& item : mItems)
        if (item.mComponent != nullptr)
            item.mComponent->setBounds(item.mComponent->getX(), item.mComponent->getY(), getWidth(),
                                       item.mComponent->getHeight());
    if (self == nullptr)
        return;
    UpdateDrawableBounds();
    EmitInt(BuiltInSignal::HeightChanged, getHeight());
    // A handler of the height signal may have deleted the list, hence the second check.
    if (self != nullptr)
        EmitInt(BuiltInSignal::WidthChanged, getWidth());
}

void SCList::onComponentResized(SmartComponent* component)
{
    if (!mFitOnChildResize || mReorganizing)
        return;
    for (int i = 0; i < RowCount(); ++i)
        if (mItems[static_cast<size_t>(i)].mComponent == component)
        {
            ReorganizeToFit(i);
            return;
        }
}

bool SCList::onVisibilityChangeRequested(SmartComponent* component, bool visible)
{
    const bool isRow = std::any_of(mItems.begin(), mItems.end(),
                                   [component](const Item& item) { return item.mComponent == component; });
    // Comparing with the row's present state keeps a repeated request from being counted twice.
    // The rows are not stacked again here.
    if (isRow && component != nullptr && visible != component->isVisible())
    {
        if (visible)
            ++mVisibleCount;
        else if (mVisibleCount > 0)
            --mVisibleCount;
    }
    return true;
}

void SCList::onComponentBeingDeleted(SmartComponent*)
{
    // Drops every record, whichever component reports, so no pointer to a dying row stays behind.
    mItems.clear();
    mSelection.clear();
}
} // namespace JuceVelmoraLib
