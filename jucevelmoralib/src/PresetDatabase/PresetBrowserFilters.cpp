// The active filter set: synchronised with every filter view, republished to the chips after each change.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserFilters.h"

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <algorithm>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
// Keeps the set of active filters in mEntries in step with what is selected in the filter views,
// and publishes their names to mComponent. RefreshFilterViews syncs one category and view at a
// time, adding entries for new selections and dropping those the view no longer has. Each entry
// carries an action that toggles its item in the controller's list, which is how removing a filter
// here reaches the view. Such an action can refresh this same set while it runs, so indexes are
// not trusted across it and entries are found again by category and name.
bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Returns a list that belongs to the controller, or null for a category without one.
SmartFilledController* ListOf(FilterCategory category, PresetBrowserController& controller)
{
    switch (category)
    {
    case FilterCategories::Variation: return &controller.GetVariationsList();
    case FilterCategories::Type: return &controller.GetTypesList();
    case FilterCategories::Subtype: return &controller.GetSubtypesList();
    case FilterCategories::Characteristic: return &controller.GetCharacteristicsList();
    case FilterCategories::Bank: return &controller.GetPacksList();
    case FilterCategories::Designer: return &controller.GetDesignersList();
    case FilterCategories::Artist: return &controller.GetArtistsList();
    default: return nullptr;
    }
}

// Null when the list has no view, which SyncCategoryWithView accepts and ignores.
ISmartFilledView* FirstView(const SmartFilledController& list)
{
    return list.GetViews().empty() ? nullptr : list.GetViews().front();
}
} // namespace

// The shown words do not always follow the category name: Variation reads Instrument and
// Characteristic reads Style. Unknown categories give an empty label.
std::string FilterCategoryLabel(FilterCategory category)
{
    switch (category)
    {
    case FilterCategories::Variation: return "Instrument";
    case FilterCategories::Type: return "Type";
    case FilterCategories::Subtype: return "Subtype";
    case FilterCategories::Characteristic: return "Style";
    case FilterCategories::Bank: return "Bank";
    case FilterCategories::Designer: return "Designer";
    case FilterCategories::Artist: return "Artist";
    default: return "";
    }
}

ActiveFilter MakeActiveFilter(FilterCategory category, const std::string& name, PresetBrowserController* controller)
{
    // Relies on the numeric order of the categories: everything up to Bank is accepted, and beyond
    // it only Designer and Artist. Throwing here reports a bad category when the filter is made,
    // not when its action is first run.
    if (category > FilterCategories::Bank && category != FilterCategories::Designer &&
        category != FilterCategories::Artist)
        throw std::runtime_error("Filter callback not found");
    ActiveFilter filter;
    filter.category = category;
    filter.name = name;
    filter.controller = controller;
    // Captures only the category and receives the controller at call time; with a null controller
    // or a category without a list it does nothing.
    filter.action = [category](const std::string& item, PresetBrowserController* owner) {
        if (SmartFilledController* list = owner ? ListOf(category, *owner) : nullptr)
            list->ToggleItem(item, true, true);
    };
    return filter;
}

// Category and name together identify an entry, so the same name may be active as both a type and
// a bank. Returns -1 when absent.
int PresetBrowserFilters::Find(FilterCategory category, const std::string& name) const
{
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].category == category && mEntries[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Refuses a duplicate and returns false, which keeps each category and name pair unique, as Find
// expects.
bool PresetBrowserFilters::AddFilter(ActiveFilter filter)
{
    if (Find(filter.category, filter.name) >= 0)
        return false;
    mEntries.push_back(std::move(filter));
    return true;
}

// With runAction the item is also toggled in its list; without it only the entry goes, for callers
// whose view has already changed.
void PresetBrowserFilters::RemoveFilterAt(int index, bool runAction)
{
    std::string name;
    FilterCategory category = FilterCategories::None;
    if (index >= 0 && index < static_cast<int>(mEntries.size()))
    {
        name = mEntries[index].name;
        category = mEntries[index].category;
        if (runAction)
        {
            // The action may refresh this set and erase the entry: it runs from copies.
            const auto action = mEntries[index].action;
            action(name, mController);
        }
    }
    // Tested again because the action may have shortened the list; an index that was out of range
    // from the start leaves here too.
    if (index < 0 || index >= static_cast<int>(mEntries.size()))
        return;
    // A nested refresh may already have removed the entry and moved another into its place. With
    // A, B, C and index 1, once B is gone index 1 is C, which must stay.
    if (mEntries[index].category != category || mEntries[index].name != name)
        return;
    // Removing the last filter also leaves the subtypes browse node, and the controller is told
    // before the set is emptied.
    if (mEntries.size() == 1)
    {
        if (mController)
            mController->LeaveSubtypesBrowseNode();
        mEntries.clear();
    }
    else
        mEntries.erase(mEntries.begin() + index);
}

// The view decides: entries of this category that it no longer lists or selects are dropped, and
// its selected names without an entry are added.
void PresetBrowserFilters::SyncCategoryWithView(ISmartFilledView* view, FilterCategory category)
{
    if (!view)
        return;
    std::vector<std::string> selection = view->GetSelectedNames();
    // The pass walks the names it found; an action may run a nested refresh that erases or appends entries,
    // so each entry is found again by category and name before anything is done with it.
    std::vector<std::string> names;
    for (const auto& entry : mEntries)
        if (entry.category == category)
            names.push_back(entry.name);
    std::vector<std::string> toRemove;
    bool actionRan = false;
    // Does nothing if the entry has gone meanwhile. The action is copied first, since erasing its
    // entry during the call would destroy the function being run.
    const auto runAction = [&](const std::string& name) {
        const int index = Find(category, name);
        if (index < 0)
            return;
        const auto action = mEntries[index].action;
        action(name, mController);
        actionRan = true;
    };
    for (const auto& name : names)
    {
        if (Find(category, name) < 0)
            continue;
        // Names the view no longer contains are only noted here and removed after the walk.
        if (!Contains(view->GetAllNames(), name))
            toRemove.push_back(name);
        else if (view->IsNameSelected(name))
        {
            // A selected but disabled item has its toggle action run; a selected and enabled one
            // is left as it is.
            if (view->IsItemDisabled(name))
                runAction(name);
        }
        else if (!Contains(view->GetSelectedNames(), name))
            toRemove.push_back(name);
        else
            runAction(name);
    }
    // Each index is looked up afresh because every removal shifts the later entries. The action is
    // not run: the view has already let go of these names, and toggling could select them again.
    for (const auto& name : toRemove)
    {
        const int index = Find(category, name);
        if (index >= 0)
            RemoveFilterAt(index, false);
    }
    // An action can change the selection, so the copy taken at the start would add filters that
    // are no longer selected.
    if (actionRan)
        selection = view->GetSelectedNames();
    for (const auto& name : selection)
        if (Find(category, name) < 0)
            AddFilter(MakeActiveFilter(category, name, mController));
}

void PresetBrowserFilters::RefreshFilterViews()
{
    if (!mController)
        return;
    PresetBrowserController& c = *mController;
    SyncCategoryWithView(FirstView(c.GetTypesList()), FilterCategories::Type);
    // Held in a local vector, so a refresh started by an action cannot alter the sequence being
    // walked.
    const std::vector<TypeViewEntry> subtypeViews = c.GetSubtypesList().GetTypeViews();
    for (const auto& entry : subtypeViews)
        SyncCategoryWithView(entry.view, FilterCategories::Subtype);
    // A subtypes list of its own (beside the types rather than under each of them) has chips too.
    const std::vector<ISmartFilledView*> subtypeLists = c.GetSubtypesList().GetViews();
    // Views already handled as type views are skipped, so none is synced twice.
    for (ISmartFilledView* view : subtypeLists)
        if (std::none_of(subtypeViews.begin(), subtypeViews.end(),
                         [view](const TypeViewEntry& entry) { return entry.view == view; }))
            SyncCategoryWithView(view, FilterCategories::Subtype);
    // While the variations list is not in use, its entries are left untouched.
    if (c.GetVariationsList().mInUse)
        SyncCategoryWithView(FirstView(c.GetVariationsList()), FilterCategories::Variation);
    const std::vector<TypeViewEntry> characteristicViews = c.GetCharacteristicsList().GetTypeViews();
    for (const auto& entry : characteristicViews)
        SyncCategoryWithView(entry.view, FilterCategories::Characteristic);
    SyncCategoryWithView(FirstView(c.GetPacksList()), FilterCategories::Bank);
    SyncCategoryWithView(FirstView(c.GetDesignersList()), FilterCategories::Designer);
    SyncCategoryWithView(FirstView(c.GetArtistsList()), FilterCategories::Artist);
    // Without a component the entries are still in step with the views; only the publishing is
    // left out.
    if (!mComponent)
        return;
    // Names are published without their category but in the order of mEntries, so the item at
    // position i belongs to entry i.
    std::vector<std::string> published;
    for (const auto& entry : mEntries)
        published.push_back(entry.name);
    mComponent->SetItems(published, 0, true);
}
} // namespace JuceVelmoraLib
