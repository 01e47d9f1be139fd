// The base filter list: names, selection, availability, stepping and the selection's SQL condition.
#include "jucevelmoralib/src/PresetDatabase/SmartFilledController.h"

#include "jucevelmoralib/src/PresetDatabase/DatabaseLog.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/PresetDatabase/PresetDatabaseSchema.h"

#include <algorithm>
#include <cctype>

namespace JuceVelmoraLib
{
namespace
{
// An alias is a short lower-case word of the code (p, t, st, sd, ...).
bool IsAlias(const std::string& alias)
{
    if (alias.empty() || alias.size() > 8)
        return false;
    return std::all_of(alias.begin(), alias.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

bool IsIdentifierOrEmpty(const std::string& name)
{
    return name.empty() || PresetDatabaseSchema::IsSchemaIdentifier(name.c_str());
}
} // namespace

// Copies the description, checks the names that become SQL text, then loads the descriptions that
// ShowPreviewPanel looks up. The table and alias must be given, while the key column and condition
// column may be empty. The condition value is not checked because it is bound as a parameter. A
// refused description is logged and the query for its descriptions is not run.
void SmartFilledController::Init(const SmartFilledDescription& description, IFilterListHost* host)
{
    mTable = description.mTable;
    mKeyColumn = description.mKeyColumn;
    mDisplayName = description.mDisplayName;
    mAlias = description.mAlias;
    mConditionColumn = description.mConditionColumn;
    mConditionValue = description.mConditionValue;
    mConditionOperator = description.mConditionOperator;
    mSort = description.mSort;
    mMultiSelection = description.mMultiSelection;
    mHost = host;
    // These names are pasted into statements: only the schema's own are accepted.
    mDescriptionValid = PresetDatabaseSchema::IsSchemaIdentifier(mTable.c_str()) && IsIdentifierOrEmpty(mKeyColumn) &&
                        IsIdentifierOrEmpty(mConditionColumn) && IsAlias(mAlias);
    if (!mDescriptionValid)
    {
        DatabaseLog::Log(LogLevel::Error, "Filter list \"", mDisplayName, "\" refused: table \"", mTable,
                         "\", key column \"", mKeyColumn, "\", alias \"", mAlias, "\" or condition column \"",
                         mConditionColumn, "\" is not a name of the schema");
        return;
    }
    RunQuery(SqlText("SELECT name, description FROM Descriptions WHERE table_display_name = ?", {mDisplayName}),
             StoreDescriptionRow, &mDescriptions);
}

void SmartFilledController::RunQuery(const SqlText& query, const RowFunction& reader)
{
    if (!IsUsable())
        return;
    if (Database* db = GetDatabase())
        db->Execute(query, reader);
}

// Answers 0 when nothing was run, the same value as SQLITE_OK, so a caller cannot tell a skipped
// query from a successful one.
int SmartFilledController::RunQuery(const SqlText& query, RowCallback reader, void* user)
{
    if (!IsUsable())
        return 0;
    Database* db = GetDatabase();
    return db ? db->Execute(query, reader, user) : 0;
}

// The views are held as plain pointers and are not deleted here. This has to run before they are
// destroyed, or the next RefreshViews would call into freed objects.
void SmartFilledController::ForgetViews()
{
    mViews.clear();
    mMainView = nullptr;
}

// The pieces must fit together: alias is pi or is defined in joins, extraColumns brings its own
// leading comma, and a filled where already begins with WHERE. With alias p, condition column
// factory, operator 0 and an empty where, the query ends in "WHERE p.factory = ?" and the value is
// bound. Operator 1 writes != instead.
SqlText SmartFilledController::BuildNamesQuery(const SqlText& joins, const SqlText& where, const std::string& alias,
                                               const SqlText& extraColumns, const std::string& prefix)
{
    const char* nameColumn = mUseDisplayName ? "display_name" : "name";
    SqlText query = SqlText(prefix + "SELECT DISTINCT " + alias + "." + nameColumn + " ") + extraColumns +
                    " FROM Preset_Id pi " + joins + where;
    if (!mConditionColumn.empty())
    {
        query += where.empty() ? " WHERE " : " AND ";
        query += alias + "." + mConditionColumn;
        if (mConditionOperator == 0)
            query += " = ";
        else if (mConditionOperator == 1)
            query += " != ";
        query += SqlText("?", {mConditionValue});
    }
    return query;
}

// Rebuilds the list from the query and makes each loaded name available. With pruneSelection,
// selected names that the new list lacks are dropped.
void SmartFilledController::LoadItems(const SqlText& query, bool pruneSelection)
{
    mItems.clear();
    if (ShowsAllEntry())
        mItems.emplace_back(kAllEntry);
    RunQuery(query, AppendItemNameRow, &mItems);
    SortItems(mItems);
    SetAvailableItems(mItems);
    if (pruneSelection)
    {
        // The names are collected first because erasing from the set while the range loop walks it
        // would invalidate the loop's iterator.
        std::vector<std::string> gone;
        for (const auto& name : mSelectedItems)
            if (std::find(mItems.begin(), mItems.end(), name) == mItems.end())
                gone.push_back(name);
        for (const auto& name : gone)
            mSelectedItems.erase(name);
    }
}

void SmartFilledController::SortItems(std::vector<std::string>& names)
{
    if (mSort)
        SortNamesCaseInsensitive(names);
}

std::string SmartFilledController::GetItemImagePath(const std::string& name)
{
    for (ISmartFilledView* view : mViews)
        if (view)
        {
            std::string path = view->GetItemImage(name, false, true);
            if (!path.empty())
                return path;
        }
    return "";
}

void SmartFilledController::OnItemClicked(bool closePanels)
{
    IPresetBrowserView* browser = mHost ? mHost->GetBrowserView() : nullptr;
    if (!browser)
        return;
    const bool keep = mMultiSelection || mHost->IsCtrlDown();
    if (!keep && closePanels)
        browser->CloseFilterPanels();
    browser->EmitSignal("ShowHideResultButton", keep);
}

void SmartFilledController::ShowPreviewPanel(const FilterItemView* itemView, float gap, bool firstInRow, bool lastInRow)
{
    if (!itemView)
        return;
    // Image and description are looked up under the resolved name, while the panel also gets the
    // item's own text.
    const std::string key = InstrumentCatalog::ResolveOverrideName(itemView->text);
    const auto found = mDescriptions.find(key);
    const std::string description = found == mDescriptions.end() ? "" : found->second;
    IPresetBrowserView* browser = mHost ? mHost->GetBrowserView() : nullptr;
    if (!browser)
        return;
    browser->ShowPreviewPanel(this, itemView->x + itemView->width / 2, itemView->y + itemView->height / 2, key,
                              itemView->text, description, GetItemImagePath(key), gap, firstInRow, lastInRow);
}

void SmartFilledController::AddNewItem(const std::string& name)
{
    mAvailableItems.insert(name);
    mSelectedItems.insert(name);
    mItems.push_back(name);
    SetAvailableItems(mItems);
    RefreshViews();
}

void SmartFilledController::FillView(ISmartFilledView* view, const std::vector<std::string>& names)
{
    if (view)
        view->FillNames(names);
}

void SmartFilledController::RefreshViews()
{
    for (ISmartFilledView* view : mViews)
        FillView(view, mItems);
    FillView(mMainView, mItems);
}

void SmartFilledController::NotifyFilterChanged()
{
    if (mHost)
        mHost->OnFilterChanged();
}

void SmartFilledController::SetFocusedIndex(int index, float fraction)
{
    mFocusedIndex = index;
    for (ISmartFilledView* view : mViews)
        if (view)
            view->FocusItem(mFocusedIndex, fraction);
    if (!mViews.empty() && mViews.front())
        mViews.front()->ScrollToItem(index);
}

void SmartFilledController::ToggleFocusedItem()
{
    if (mFocusedIndex < 0 || mFocusedIndex >= static_cast<int>(mItems.size()))
        return;
    // A copy, because ToggleItem takes a reference and calls out to views and host; the name stays
    // valid even if mItems changes meanwhile.
    const std::string name = mItems[mFocusedIndex];
    ToggleItem(name, false, false);
    for (ISmartFilledView* view : mViews)
        if (view)
            view->UpdateItem(mFocusedIndex);
    if (mMainView)
        mMainView->UpdateItem(mFocusedIndex);
}

// The order of the tests decides. A selected name counts as enabled even when the whole list is
// disabled, so stepping still stops at it. mAllItemsEnabled overrides the available set, but not
// mEnabled.
bool SmartFilledController::IsItemEnabled(const std::string& name, bool allowEmpty) const
{
    if (name.empty() && !allowEmpty)
        return false;
    if (mSelectedItems.count(name) != 0)
        return true;
    if (!mEnabled)
        return false;
    if (mAllItemsEnabled)
        return true;
    return mAvailableItems.count(name) != 0;
}

std::vector<int> SmartFilledController::CollectEnabledIndexes(const std::vector<std::string>& names,
                                                              bool allowEmpty) const
{
    std::vector<int> indexes;
    for (size_t i = 0; i < names.size(); ++i)
        if (IsItemEnabled(names[i], allowEmpty))
            indexes.push_back(static_cast<int>(i));
    return indexes;
}

std::vector<int> SmartFilledController::GetEnabledIndexes()
{
    return CollectEnabledIndexes(mItems, mAllowEmptyNames);
}

std::vector<std::string> SmartFilledController::GetEnabledItems()
{
    std::vector<std::string> names;
    for (const int index : GetEnabledIndexes())
        if (index >= 0 && index < static_cast<int>(mItems.size()))
            names.push_back(mItems[index]);
    return names;
}

std::vector<int> SmartFilledController::GetAvailableIndexes()
{
    std::vector<int> indexes;
    if (!mHost)
        return indexes;
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mAvailableItems.count(mItems[i]) != 0)
            indexes.push_back(static_cast<int>(i));
    return indexes;
}

int SmartFilledController::StepIndex(int index, int step, bool singleStep)
{
    return StepIndexIn(index, step, mItems, mAllowEmptyNames, singleStep);
}

// Walks from index in strides of step to the next enabled name or to kAllEntry. With five plain
// names, index 3 and only name 1 enabled, step 1 tries 4, leaves the range at 5, wraps to 0 and
// stops at 1. Without mWrapNavigation the result is 4, the nearest end, because name 3 is not
// enabled itself.
int SmartFilledController::StepIndexIn(int index, int step, const std::vector<std::string>& names, bool allowEmpty,
                                       bool singleStep) const
{
    if (step == 0 || names.empty())
        return index;
    if (singleStep)
        step = std::clamp(step, -1, 1);
    const int count = static_cast<int>(names.size());
    const auto inside = [count](int i) { return i >= 0 && i < count; };
    const std::string current = inside(index) ? names[index] : "";
    int candidate = index + step;
    // Ends at a hit, outside the range or on reaching index again, so a wrapped walk by single
    // steps does not pass its start.
    const auto walk = [&] {
        while (inside(candidate) && candidate != index)
        {
            if (IsItemEnabled(names[candidate], allowEmpty))
                break;
            if (mHasAllEntry && names[candidate] == kAllEntry)
                break;
            candidate += step;
        }
    };
    walk();
    if (!inside(candidate) && mWrapNavigation)
    {
        candidate = (count + candidate) % count;
        walk();
    }
    // If the walk ended outside the range, an enabled current name keeps its position; otherwise
    // the clamp moves to the nearest end.
    if (inside(candidate) || !IsItemEnabled(current, allowEmpty))
        return std::clamp(candidate, 0, count - 1);
    return index;
}

std::string SmartFilledController::GetItem(int index)
{
    if (index < 0 || index >= static_cast<int>(mItems.size()))
        return "";
    return mItems[index];
}

int SmartFilledController::IndexOf(const std::string& name)
{
    const auto found = std::find(mItems.begin(), mItems.end(), name);
    return found == mItems.end() ? -1 : static_cast<int>(found - mItems.begin());
}

// Starts from an empty condition, which BuildKeyCondition relies on, and leaves it empty when
// nothing is selected. The third argument is not touched.
void SmartFilledController::BuildCondition(const std::string& joiner, SqlText& condition, SqlText&)
{
    condition = {};
    if (!mSelectedItems.empty() || !mConditionColumn.empty())
        BuildKeyCondition(joiner, condition, GetSelectedItems());
}

// Turns names into key_id values first, then into a bracketed chain of comparisons. Keys 3 and 7
// with key column type_v2 and the joiner " OR " give "(type_v2=? OR type_v2=?)" with 3 and 7
// bound. The condition must come in empty, since its emptiness decides between the opening bracket
// and the joiner. One name can yield several keys: Subtypes_V2 allows the same name once per
// type_key.
void SmartFilledController::BuildKeyCondition(const std::string& joiner, SqlText& condition,
                                              const std::vector<std::string>& names)
{
    std::vector<SqlValue> wanted;
    for (const auto& name : names)
        if (!name.empty())
            wanted.emplace_back(name);
    if (wanted.empty() || !IsUsable())
        return;
    const std::string column = mUseDisplayName ? "display_name" : "name";
    std::vector<int64_t> keys;
    bool wellFormed = true;
    // Names go out in parts of at most kMaxValuesPerStatement, and a part that ends in
    // SQLITE_ABORT stops the loop.
    for (size_t start = 0; start < wanted.size() && wellFormed; start += Database::kMaxValuesPerStatement)
    {
        const size_t end = std::min(wanted.size(), start + Database::kMaxValuesPerStatement);
        const std::vector<SqlValue> chunk(wanted.begin() + start, wanted.begin() + end);
        SqlText query = SqlText("SELECT key_id FROM " + mTable + " WHERE " + column + " IN ") + SqlValueList(chunk);
        if (!mConditionColumn.empty())
            query += SqlText(" AND " + mConditionColumn + " = ?", {mConditionValue});
        std::vector<std::string> texts;
        wellFormed = RunQuery(query, AppendSingleColumnRow, &texts) != SQLITE_ABORT;
        for (const auto& text : texts)
        {
            int64_t key = 0;
            if (ParseKey(text, key))
                keys.push_back(key);
        }
    }
    for (const int64_t key : keys)
    {
        condition += condition.empty() ? "(" : joiner;
        condition += SqlText(mKeyColumn + "=?", {key});
    }
    if (!condition.empty())
        condition += ")";
}

// Null and a view already in the list are ignored, so RefreshViews does not fill one entry twice
// through mViews. A new view is filled at once and need not wait for the next refresh.
void SmartFilledController::RegisterView(ISmartFilledView* view)
{
    if (!view || std::find(mViews.begin(), mViews.end(), view) != mViews.end())
        return;
    mViews.push_back(view);
    view->FillNames(mItems);
}

void SmartFilledController::SetEnabled(bool enabled)
{
    mEnabled = enabled;
    // A copy, so that the main view can go through the same loop without joining mViews; it may be
    // null.
    std::vector<ISmartFilledView*> views = mViews;
    views.push_back(mMainView);
    for (ISmartFilledView* view : views)
    {
        if (!view || view->IsDisabledWithoutEvents())
            continue;
        view->SetShown(enabled);
        // A disabled list with a selection stays visible and shows just the selected names;
        // without a selection it is hidden.
        view->SetVisible(enabled || !mSelectedItems.empty());
        view->SetShowSelectedOnly(!enabled && !mSelectedItems.empty());
    }
}

void SmartFilledController::SetAllEntry(bool hasAll, bool hideAll)
{
    if (hasAll == mHasAllEntry)
        return;
    // The entry is taken out only if it stands first. The early return above keeps it from being
    // inserted twice.
    if (!hasAll || hideAll)
    {
        if (!mItems.empty() && mItems.front() == kAllEntry)
            mItems.erase(mItems.begin());
        mAvailableItems.erase(kAllEntry);
    }
    else
    {
        mItems.insert(mItems.begin(), kAllEntry);
        mAvailableItems.insert(kAllEntry);
    }
    mHasAllEntry = hasAll;
    mHideAllEntry = hideAll;
    RefreshViews();
}

// Selecting in a single-choice list first drops the other names, unless add asks to keep them.
// OnSelectionReplaced runs while the selection is empty, before the new name goes in. The host
// records a selection but not a removal, and its views are refreshed even when notify is false.
void SmartFilledController::ToggleItem(const std::string& name, bool add, bool notify)
{
    if (mSelectedItems.count(name) == 0)
    {
        if (!mMultiSelection && !add)
        {
            mSelectedItems.clear();
            OnSelectionReplaced();
        }
        mSelectedItems.insert(name);
        if (mHost)
            mHost->RecordFilterEvent(mDisplayName, name);
    }
    else
        mSelectedItems.erase(name);
    RefreshViews();
    if (notify)
        NotifyFilterChanged();
    if (mHost)
        mHost->RefreshFilterViews();
}

void SmartFilledController::SetSelectedItems(const std::vector<std::string>& names, bool notify)
{
    // Empty to empty changes nothing, so neither the views nor the host are told.
    if (names.empty() && mSelectedItems.empty())
        return;
    mSelectedItems.clear();
    mSelectedItems.insert(names.begin(), names.end());
    // Choosing kAllEntry means no filter, which is kept as an empty selection; BuildCondition then
    // adds no names.
    if (mHasAllEntry && mSelectedItems.count(kAllEntry) != 0)
        mSelectedItems.clear();
    RefreshViews();
    if (notify)
        NotifyFilterChanged();
}

std::vector<std::string> SmartFilledController::GetSelectedItems() const
{
    return {mSelectedItems.begin(), mSelectedItems.end()};
}

void SmartFilledController::SetAvailableItems(const std::vector<std::string>& names)
{
    SetAvailableItems(std::set<std::string>(names.begin(), names.end()));
}

// Replaces the whole set instead of adding to it. The views are refilled from mItems at the end,
// so mItems must be up to date before the call.
void SmartFilledController::SetAvailableItems(const std::set<std::string>& names)
{
    mAvailableItems = names;
    if (ShowsAllEntry())
        mAvailableItems.insert(kAllEntry);
    RefreshViews();
}
} // namespace JuceVelmoraLib
