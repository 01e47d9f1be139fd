// The filter lists with an order, grouping, counts or condition of their own: types and subtypes (a pair),
// characteristics by characteristic type, banks, sound designers and instrument variations.
#include "jucevelmoralib/src/PresetDatabase/SmartFilledController.h"

#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"

#include <algorithm>
#include <cstdlib>

namespace JuceVelmoraLib
{
namespace
{
// These controllers replace single steps of SmartFilledController, such as building the names
// query, loading, sorting, refreshing views and building the condition, and call the base for the
// rest. Types and subtypes reach each other through the host: the type list passes refreshes on
// and merges both conditions, while the subtype list reads the selected types to choose its names.
// Subtypes and characteristics also keep their names grouped by type; loading fills these groups,
// and lookups, stepping and view filling read them afterwards. Without a host the linked steps are
// skipped or fall back to the base.
bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The characteristic type a view shows: the last word of its type name.
std::string LastWord(const std::string& text)
{
    // "A B" gives "B"; a text without a blank is returned whole.
    const size_t blank = text.find_last_of(' ');
    return blank == std::string::npos ? text : text.substr(blank + 1);
}
} // namespace

// ---- Types. ----

void FilterTypesController::SortItems(std::vector<std::string>& names)
{
    // Sorting also filters: the result is walked in catalogue order, so a name missing there is
    // dropped. With the order A, B, C the names {C, X, A} become {A, C}.
    std::vector<std::string> ordered;
    for (const auto& type : InstrumentTypeOrder())
        if (Contains(names, type))
            ordered.push_back(type);
    names = std::move(ordered);
}

void FilterTypesController::RefreshViews()
{
    // The subtype views depend on the items and selection of this list, so they are refreshed
    // after it.
    SmartFilledController::RefreshViews();
    if (mHost)
        mHost->GetSubtypesList().RefreshViews();
}

void FilterTypesController::OnSelectionReplaced()
{
    if (!mHost)
        return;
    // Subtypes chosen under the previous types must not go on narrowing the new ones, so their
    // selection is emptied and the focus returns to the first item.
    FilterSubtypesController& subtypes = mHost->GetSubtypesList();
    subtypes.SetSelectedItems({}, false);
    subtypes.SetFocusedIndex(0, 0.0f);
}

bool FilterTypesController::TypeHasSelectedSubtype(const std::string& type)
{
    if (!mHost)
        return false;
    FilterSubtypesController& subtypes = mHost->GetSubtypesList();
    const std::vector<std::string> selected = subtypes.GetSelectedItems();
    // The first selected subtype in list order decides. The all entry stands at the front, so when
    // it is selected the answer is false and the type counts as a whole, even if another subtype
    // is selected too.
    for (const auto& subtype : subtypes.GetSubtypesOfType(type))
        if (Contains(selected, subtype))
            return !(subtypes.HasAllEntry() && subtype == kAllEntry);
    return false;
}

void FilterTypesController::BuildCondition(const std::string& joiner, SqlText& condition, SqlText& joins)
{
    // A type with a selected subtype is left out of the type condition, because OR-ing the whole
    // type in would make the subtype choice meaningless. With types A and B and subtype b1 of B
    // selected, the result means "A or b1".
    std::vector<std::string> names = GetSelectedItems();
    if (mHost && !names.empty())
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [this](const std::string& type) { return TypeHasSelectedSubtype(type); }),
                    names.end());
    // Unlike the base, the key condition is appended to what the caller passed.
    BuildKeyCondition(joiner, condition, names);
    // The subtype condition is built apart and joined with OR whatever joiner was passed, while
    // its joins go into the caller's text.
    SqlText subCondition;
    if (mHost)
        mHost->GetSubtypesList().BuildCondition(" OR ", subCondition, joins);
    if (!condition.empty() && !subCondition.empty())
    {
        // One parenthesised disjunction: "(a OR b" + " OR " + "c)".
        condition.sql.pop_back();
        // The splice removes the last character of one text and the first of the other, so it
        // relies on both conditions being wrapped in parentheses. A change to either format must
        // keep that.
        condition += " OR ";
        subCondition.sql.erase(0, 1);
        condition += subCondition;
    }
    else
        condition += subCondition;
}

// ---- Subtypes. ----

void FilterSubtypesController::AddSubtypesList(const TypeViewEntry& entry)
{
    // A type has at most one entry here, so a different list for the same type replaces the old
    // one.
    const auto old = std::find_if(mTypeViews.begin(), mTypeViews.end(),
                                  [&](const TypeViewEntry& e) { return e.type == entry.type; });
    // The same list registered again keeps its place and its parent; it is only filled again.
    if (old != mTypeViews.end() && old->view == entry.view)
    {
        FillView(entry.view, GetSubtypesOfType(entry.type));
        return;
    }
    if (old != mTypeViews.end())
    {
        // The pointer can be null because ForgetView clears it and leaves the entry in place.
        if (old->view)
            old->view->RemoveFromParent();
        mTypeViews.erase(old);
    }
    mTypeViews.push_back(entry);
    FillView(entry.view, GetSubtypesOfType(entry.type));
}

std::vector<std::string> FilterSubtypesController::GetSubtypesOfType(const std::string& type) const
{
    for (const auto& entry : mSubtypesByType)
        if (entry.type == type)
        {
            std::vector<std::string> names = entry.subtypes;
            // The all entry is added to the copy, so the stored group stays free of it and index 0
            // of the returned list is the all entry. An unknown type gives an empty list without
            // it.
            if (mHasAllEntry)
                names.insert(names.begin(), kAllEntry);
            return names;
        }
    return {};
}

void FilterSubtypesController::ForgetView(ISmartFilledView* view)
{
    for (auto& entry : mTypeViews)
        if (entry.view == view)
        {
            // The entry outlives its view, so code that walks mTypeViews has to test the pointer.
            entry.view = nullptr;
            return;
        }
}

void FilterSubtypesController::ForgetViews()
{
    SmartFilledController::ForgetViews();
    mTypeViews.clear();
}

void FilterSubtypesController::RegisterView(ISmartFilledView* view)
{
    SmartFilledController::RegisterView(view);
    // What a new view shows depends on the selected types, so it is filled by the refresh below.
    RefreshViews();
}

void FilterSubtypesController::LoadItems(const SqlText& query, bool pruneSelection)
{
    // The query runs twice: the base loads the flat list, then a variant with the type name as
    // second column fills the groups.
    SmartFilledController::LoadItems(query, pruneSelection);
    mSubtypesByType.clear();
    SqlText withTypes = query;
    // The extra column goes in front of the FROM clause, so "SELECT x.name FROM Preset_Id pi"
    // becomes "SELECT x.name , t.name  FROM Preset_Id pi". It holds no placeholder, so the bound
    // values keep their order. If BuildNamesQuery words its FROM differently, the text is not
    // found, one-column rows are skipped and the groups stay empty.
    const size_t at = withTypes.sql.find(" FROM Preset_Id pi");
    if (at != std::string::npos)
        withTypes.sql.insert(at, " , t.name ");
    RunQuery(withTypes, [this](int count, char** values, char**) {
        if (count < 2 || !values[0] || !values[1])
            return 0;
        auto entry = std::find_if(mSubtypesByType.begin(), mSubtypesByType.end(),
                                  [&](const TypeSubtypes& e) { return e.type == values[1]; });
        if (entry == mSubtypesByType.end())
        {
            mSubtypesByType.push_back({values[1], {}});
            // push_back may move the elements, so the iterator is taken anew.
            entry = std::prev(mSubtypesByType.end());
        }
        entry->subtypes.emplace_back(values[0]);
        return 0;
    });
    // The qualified call applies the base order to each group.
    for (auto& entry : mSubtypesByType)
        SmartFilledController::SortItems(entry.subtypes);
    // Views are filled from the groups, which are complete only at this point.
    RefreshViews();
}

// On false the output is left untouched; callers then use the base behaviour for the flat list.
bool FilterSubtypesController::FirstSelectedType(std::string& type) const
{
    if (!mHost)
        return false;
    const std::vector<std::string> selected = mHost->GetTypesList().GetSelectedItems();
    if (selected.empty())
        return false;
    type = selected.front();
    return true;
}

void FilterSubtypesController::RefreshViews()
{
    if (mHost)
    {
        // First come the views bound to one type: each listed type fills the first live view
        // registered for it.
        const std::vector<std::string> types = mHost->GetTypesList().GetItems();
        for (const auto& type : types)
            for (const auto& entry : mTypeViews)
                if (entry.type == type && entry.view)
                {
                    entry.view->FillNames(GetSubtypesOfType(type));
                    break;
                }
    }
    for (ISmartFilledView* view : mViews)
    {
        if (!view || !mHost)
            continue;
        // The general views show the subtypes of the selected types and also of types that own a
        // selected subtype, so that a selected subtype stays visible when its type is not
        // selected. With type A and subtype b1 of B selected, they list the subtypes of A and then
        // those of B.
        std::vector<std::string> types = mHost->GetTypesList().GetSelectedItems();
        const NameTable& table = TypeTableFor(InstrumentCatalog::ProductId);
        for (const auto& subtype : mSelectedItems)
            for (const auto& [type, subtypes] : table)
                if (Contains(subtypes, subtype))
                {
                    if (!Contains(types, type))
                        types.push_back(type);
                    // The search ends at the first owner, so a subtype name found under two types
                    // adds only the first.
                    break;
                }
        std::vector<std::string> names;
        for (const auto& type : types)
        {
            const std::vector<std::string> subtypes = GetSubtypesOfType(type);
            names.insert(names.end(), subtypes.begin(), subtypes.end());
        }
        view->FillNames(names);
    }
}

void FilterSubtypesController::SetFocusedIndex(int index, float fraction)
{
    SmartFilledController::SetFocusedIndex(index, fraction);
    if (mTypeViews.empty())
        return;
    // The type stays empty when none is selected, and then only an entry registered with an empty
    // type could match.
    std::string type;
    FirstSelectedType(type);
    for (const auto& entry : mTypeViews)
        if (entry.type == type)
        {
            if (entry.view)
                entry.view->FocusItem(index, fraction);
            break;
        }
}

std::vector<int> FilterSubtypesController::GetEnabledIndexes()
{
    if (!mHost)
        return {};
    std::string type;
    if (!FirstSelectedType(type))
        return SmartFilledController::GetEnabledIndexes();
    // Indexes refer to the list of the first selected type. StepIndex and GetItem use the same
    // list, which keeps their positions in agreement.
    return CollectEnabledIndexes(GetSubtypesOfType(type), mAllowEmptyNames);
}

int FilterSubtypesController::StepIndex(int index, int step, bool singleStep)
{
    std::string type;
    if (!FirstSelectedType(type))
        return SmartFilledController::StepIndex(index, step, singleStep);
    return StepIndexIn(index, step, GetSubtypesOfType(type), mAllowEmptyNames, singleStep);
}

std::string FilterSubtypesController::GetItem(int index)
{
    std::string type;
    if (!FirstSelectedType(type))
        return SmartFilledController::GetItem(index);
    const std::vector<std::string> names = GetSubtypesOfType(type);
    // This test must precede the clamp, whose upper bound would otherwise be -1, below the lower
    // one.
    if (names.empty())
        return "";
    // An index outside the list gives the nearest end: with three names, 7 returns the third and
    // -1 the first.
    return names[std::clamp(index, 0, static_cast<int>(names.size()) - 1)];
}

// ---- Characteristics. ----

void FilterCharacteristicsController::AddCharacteristicsList(const TypeViewEntry& entry)
{
    // An entry is identified by its type and view name together, so one type can have several
    // views with different names. A null view counts as having an empty name.
    const std::string newName = entry.view ? entry.view->GetViewName() : "";
    const auto old = std::find_if(mTypeViews.begin(), mTypeViews.end(), [&](const TypeViewEntry& e) {
        return e.type == entry.type && (e.view ? e.view->GetViewName() : "") == newName;
    });
    // Groups are looked up by the last word of the type name; a type without a group gives an
    // empty view.
    const auto names = mNamesByType.find(LastWord(entry.type));
    const std::vector<std::string> shown = names == mNamesByType.end() ? std::vector<std::string>() : names->second;
    // The same view bound again keeps its place and its parent; it is only filled again.
    if (old != mTypeViews.end() && old->view == entry.view)
    {
        FillView(entry.view, shown);
        return;
    }
    if (old != mTypeViews.end())
    {
        if (old->view)
            old->view->RemoveFromParent();
        mTypeViews.erase(old);
    }
    mTypeViews.push_back(entry);
    FillView(entry.view, shown);
}

// An empty result means the current type has no group, which the methods below take as the sign to
// use the base list.
std::vector<std::string> FilterCharacteristicsController::GetNamesOfCurrentType() const
{
    const auto names = mNamesByType.find(mCurrentType);
    return names == mNamesByType.end() ? std::vector<std::string>() : names->second;
}

void FilterCharacteristicsController::ForgetViews()
{
    SmartFilledController::ForgetViews();
    mTypeViews.clear();
}

SqlText FilterCharacteristicsController::BuildNamesQuery(const SqlText& joins, const SqlText& where,
                                                         const std::string& alias, const SqlText& extraColumns,
                                                         const std::string& prefix)
{
    // The inner select finds the presets that pass the filter, and the outer one lists the
    // characteristics of those presets. The type name must stay the second column, because
    // AppendCharacteristicRow groups by it.
    return SqlText(prefix + "SELECT DISTINCT " + alias +
                   ".name, ct.name FROM (SELECT pi.Name AS pName, pi.key_id AS pKey ") +
           extraColumns + " FROM Preset_Id pi " + joins + where +
           (") AS res JOIN Preset_Characteristics pc ON res.pKey = pc.preset_key JOIN Characteristics " + alias +
            " ON pc.characteristic_key = " + alias + ".key_id JOIN Characteristics_Types ct ON ct.key_id = " + alias +
            ".type_key ");
}

void FilterCharacteristicsController::LoadItems(const SqlText& query, bool)
{
    // The base load is not called: a single query fills both the flat list and the groups. The all
    // entry goes only into the flat list.
    mItems.clear();
    if (ShowsAllEntry())
        mItems.emplace_back(kAllEntry);
    mNamesByType.clear();
    CharacteristicItems target {&mItems, &mNamesByType};
    RunQuery(query, AppendCharacteristicRow, &target);
    // Only the groups are sorted; the flat list keeps the order of the rows.
    for (auto& [type, names] : mNamesByType)
        SortItems(names);
    SetAvailableItems(mItems);
}

void FilterCharacteristicsController::RefreshViews()
{
    for (const auto& [type, names] : mNamesByType)
        for (const auto& entry : mTypeViews)
            if (entry.type == type && entry.view)
            {
                const auto shown = mNamesByType.find(LastWord(entry.type));
                if (shown != mNamesByType.end())
                    entry.view->FillNames(shown->second);
            }
}

void FilterCharacteristicsController::SetFocusedIndex(int index, float fraction)
{
    SmartFilledController::SetFocusedIndex(index, fraction);
    // There is no early exit, since several views can be bound to the current type.
    for (const auto& entry : mTypeViews)
        if (entry.type == mCurrentType && entry.view)
            entry.view->FocusItem(index, fraction);
}

std::vector<int> FilterCharacteristicsController::GetEnabledIndexes()
{
    const std::vector<std::string> names = GetNamesOfCurrentType();
    if (names.empty())
        return SmartFilledController::GetEnabledIndexes();
    // Each name of the group is enabled without a look at its text or availability: three names
    // give 0, 1, 2.
    std::vector<int> indexes(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        indexes[i] = static_cast<int>(i);
    return indexes;
}

std::vector<std::string> FilterCharacteristicsController::GetEnabledItems()
{
    const std::vector<std::string> names = GetNamesOfCurrentType();
    if (names.empty())
        return SmartFilledController::GetEnabledItems();
    // The group order is kept, and names outside the available set are left out.
    std::vector<std::string> enabled;
    for (const auto& name : names)
        if (mAvailableItems.count(name) != 0)
            enabled.push_back(name);
    return enabled;
}

int FilterCharacteristicsController::StepIndex(int index, int step, bool singleStep)
{
    const std::vector<std::string> names = GetNamesOfCurrentType();
    if (names.empty())
        return SmartFilledController::StepIndex(index, step, singleStep);
    return StepIndexIn(index, step, names, mAllowEmptyNames, singleStep);
}

std::string FilterCharacteristicsController::GetItem(int index)
{
    const std::vector<std::string> names = GetNamesOfCurrentType();
    // An index outside the group is not clamped here but handed to the base.
    if (!names.empty() && index >= 0 && index < static_cast<int>(names.size()))
        return names[index];
    return SmartFilledController::GetItem(index);
}

int FilterCharacteristicsController::IndexOf(const std::string& name)
{
    const std::vector<std::string> enabled = GetEnabledItems();
    const auto found = std::find(enabled.begin(), enabled.end(), name);
    // The position counts enabled names only, so it can differ from the index GetItem takes. An
    // unknown name gives 0, the same as the first name.
    return found == enabled.end() ? 0 : static_cast<int>(found - enabled.begin());
}

void FilterCharacteristicsController::BuildCondition(const std::string&, SqlText& condition, SqlText& joins)
{
    // The caller's condition is replaced, not extended, and is emptied even when nothing is
    // selected.
    condition = {};
    if (mSelectedItems.empty())
        return;
    // The condition refers to the alias c0, so these joins have to accompany it; without a
    // selection neither is added.
    joins += kConditionJoins;
    std::vector<SqlValue> names(mSelectedItems.begin(), mSelectedItems.end());
    condition = SqlText("c0.name IN ") + SqlValueList(names);
}

// ---- Banks. ----

SqlText PacksController::BuildNamesQuery(const SqlText& joins, const SqlText& where, const std::string& alias,
                                         const SqlText& extraColumns, const std::string& prefix)
{
    // The comparison yields 0 or 1, so ascending order puts the factory pack last. The others are
    // sorted by their factory column, descending, then by name regardless of case. The placeholder
    // is the last in the text, so its value must follow those of the joins and the where part.
    return SqlText(prefix + "SELECT DISTINCT p.name AS packname ") + extraColumns + " FROM Preset_Id pi " + joins +
           where +
           SqlText(" ORDER BY packname = ? ASC, LOWER(" + alias + ".factory) DESC, LOWER(p.name) ASC",
                   {std::string(FactoryPackName)});
}

void PacksController::FillMainView()
{
    if (!mMainView)
        return;
    // When the factory pack is the only bank, the main view is left empty; the ordinary views
    // still list it.
    if (mItems.size() == 1 && mItems.front() == FactoryPackName)
        mMainView->FillNames({});
    else
        mMainView->FillNames(mItems);
}

void PacksController::RefreshViews()
{
    for (ISmartFilledView* view : mViews)
        if (view)
        {
            view->FillNames(mItems);
            view->EmitTitleColour();
        }
    FillMainView();
}

void PacksController::SetMainView(ISmartFilledView* view)
{
    mMainView = view;
    // A newly set view is filled at once from the loaded items, and null simply detaches the old
    // one.
    FillMainView();
}

// ---- Sound designers. ----

void FilterDesignersController::LoadItems(const SqlText& query, bool pruneSelection)
{
    // The counts must be in place before SortItems runs, because it takes both order and threshold
    // from them. They cover the whole database, not just the presets passing the current filter.
    mDesignerCounts.clear();
    RunQuery("SELECT sd.name, count(pi.key_id) FROM Sound_Designers sd JOIN Preset_Id pi ON pi.sound_designer = "
             "sd.key_id GROUP BY sd.name ORDER BY count(pi.key_id) DESC",
             AppendNameCountRow, &mDesignerCounts);
    SmartFilledController::LoadItems(query, pruneSelection);
}

void FilterDesignersController::SortItems(std::vector<std::string>& names)
{
    // Designers come out by falling preset count, and those under the minimum are dropped. With a
    // minimum of 3, counts A 9 and B 2, the names {B, X, A} become {A, X}.
    std::vector<std::string> ordered;
    for (const auto& designer : mDesignerCounts)
        if (designer.count >= kMinimumPresets && Contains(names, designer.name))
            ordered.push_back(designer.name);
    // Names without a count, such as an all entry, are kept at the end in their given order. A
    // designer dropped above has a count and so does not return here.
    for (const auto& name : names)
        if (std::none_of(mDesignerCounts.begin(), mDesignerCounts.end(),
                         [&](const DesignerCount& d) { return d.name == name; }))
            ordered.push_back(name);
    names = std::move(ordered);
}

// ---- Instrument variations. ----

SqlText FilterVariationsController::BuildNamesQuery(const SqlText& joins, const SqlText& where,
                                                    const std::string& alias, const SqlText& extraColumns,
                                                    const std::string& prefix)
{
    SqlText query = SqlText(prefix + "SELECT DISTINCT " + alias + ".display_name as name0 ") + extraColumns +
                    " FROM Preset_Id pi " + joins + where;
    std::vector<SqlValue> replaced;
    // Instruments that have a replacement are kept out of the list by their id.
    for (const auto& [id, replacement] : InstrumentReplacements())
        replaced.emplace_back(int64_t(id));
    // With nothing to exclude, the query is complete and no empty value list is built.
    if (replaced.empty())
        return query;
    // Without a where text the exclusion starts the condition.
    query += where.empty() ? " WHERE " : " AND ";
    query += SqlText("pi.instrument_key NOT IN ") + SqlValueList(replaced);
    return query;
}

std::string FilterVariationsController::GetItemImagePath(const std::string& name)
{
    // The shown name may be an override, so it is resolved before the base looks for the image.
    return SmartFilledController::GetItemImagePath(InstrumentCatalog::ResolveOverrideName(name));
}

void FilterVariationsController::BuildCondition(const std::string& joiner, SqlText& condition, SqlText& joins)
{
    SmartFilledController::BuildCondition(joiner, condition, joins);
    // "Multi" as the sole selection replaces the base condition: the preset must belong to the
    // multi host and have both parts set, so parts 5 and 0 do not match. Whatever the base added
    // to the joins stays. Together with other names the base condition is kept.
    if (mSelectedItems.size() == 1 && *mSelectedItems.begin() == "Multi")
        condition = SqlText("(v.name=? AND pi.instrument_key_part1 != 0 AND pi.instrument_key_part2 != 0)",
                            {InstrumentCatalog::GetName(InstrumentCatalog::MultiHostId)});
}
} // namespace JuceVelmoraLib
