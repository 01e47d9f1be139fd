#pragma once
// The filter lists of the preset browser: the names of one database table that still have presets, the
// user's selection among them, the names available under the other filters, and the SQL condition the
// selection adds to the preset query. The base class serves the artists list; the derived classes the types,
// subtypes, characteristics, banks, sound designers and instrument variations.
#include "jucevelmoralib/src/PresetDatabase/SmartFilledView.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/PresetDatabase/DatabaseRowReaders.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class FilterTypesController;
class FilterSubtypesController;

// What a filter list asks of the browser controller that owns it.
class IFilterListHost
{
public:
    virtual ~IFilterListHost() = default;
    // Null while the model is not open.
    virtual Database* GetFilterDatabase() = 0;
    virtual void OnFilterChanged() = 0;
    virtual void RefreshFilterViews() = 0;
    // Null while no browser view is bound.
    virtual IPresetBrowserView* GetBrowserView() = 0;
    // A name joined a filter selection ("Filter", list name, item name).
    virtual void RecordFilterEvent(const std::string& list, const std::string& name) = 0;
    // Whether the Ctrl key is held now.
    virtual bool IsCtrlDown() = 0;
    virtual FilterTypesController& GetTypesList() = 0;
    virtual FilterSubtypesController& GetSubtypesList() = 0;
};

struct SmartFilledDescription
{
    std::string mTable;
    std::string mKeyColumn;
    std::string mDisplayName;
    std::string mAlias;
    std::string mConditionColumn;
    std::string mConditionValue;
    int32_t mConditionOperator = 0;
    bool mSort = true;
    bool mMultiSelection = false;

    SmartFilledDescription() = default;
    SmartFilledDescription(std::string table, std::string keyColumn, std::string displayName, std::string alias)
        : mTable(std::move(table)), mKeyColumn(std::move(keyColumn)), mDisplayName(std::move(displayName)),
          mAlias(std::move(alias))
    {
    }
};

// Where an item view lies on screen and what it shows, for the preview panel.
struct FilterItemView
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string text;
};

inline constexpr const char* kAllEntry = "All";

class SmartFilledController
{
public:
    SmartFilledController() = default;
    virtual ~SmartFilledController() = default;
    SmartFilledController(const SmartFilledController&) = delete;
    SmartFilledController& operator=(const SmartFilledController&) = delete;

    // Copies the description (its table, key column, alias and condition column must be names of the schema,
    // else the list stays unusable and runs nothing), keeps the host and loads the names' descriptions.
    virtual void Init(const SmartFilledDescription& description, IFilterListHost* host);
    virtual void ForgetView(ISmartFilledView* view) {}
    virtual void ForgetViews();
    // The query listing this list's names among the presets the joins and where select.
    virtual SqlText BuildNamesQuery(const SqlText& joins, const SqlText& where, const std::string& alias,
                                    const SqlText& extraColumns, const std::string& prefix);
    // Whether the names query gives the "name" column of the alias's table over exactly the rows the joins and
    // where select (no display names, no condition of its own).
    virtual bool NamesAreRowColumn() const { return !mUseDisplayName && mConditionColumn.empty(); }
    virtual void LoadItems(const SqlText& query, bool pruneSelection);
    virtual void SortItems(std::vector<std::string>& names);
    virtual std::string GetItemImagePath(const std::string& name);
    virtual void OnItemClicked(bool closePanels);
    virtual void ShowPreviewPanel(const FilterItemView* itemView, float gap, bool firstInRow, bool lastInRow);
    virtual void ClearSelection(bool notify) { SetSelectedItems({}, notify); }
    virtual void RefreshViews();
    virtual void NotifyFilterChanged();
    virtual void SetFocusedIndex(int index, float fraction);
    virtual void ToggleFocusedItem();
    virtual std::vector<int> GetEnabledIndexes();
    virtual std::vector<std::string> GetEnabledItems();
    virtual std::vector<int> GetAvailableIndexes();
    virtual int StepIndex(int index, int step, bool singleStep);
    virtual std::string GetItem(int index);
    virtual void OnSelectionReplaced() {}
    virtual int IndexOf(const std::string& name);
    // The selection's condition on the preset table (and the joins it needs); emptied first.
    virtual void BuildCondition(const std::string& joiner, SqlText& condition, SqlText& joins);

    // The view shows the list's items from now on.
    virtual void RegisterView(ISmartFilledView* view);
    void SetEnabled(bool enabled);
    void SetAllEntry(bool hasAll, bool hideAll);
    void ToggleItem(const std::string& name, bool add, bool notify);
    void SetSelectedItems(const std::vector<std::string>& names, bool notify);
    std::vector<std::string> GetSelectedItems() const;
    void SetAvailableItems(const std::vector<std::string>& names);
    void SetAvailableItems(const std::set<std::string>& names);
    bool IsItemAvailable(const std::string& name) const { return mAvailableItems.count(name) != 0; }
    bool IsItemEnabled(const std::string& name, bool allowEmpty) const;
    std::vector<int> CollectEnabledIndexes(const std::vector<std::string>& names, bool allowEmpty) const;
    int StepIndexIn(int index, int step, const std::vector<std::string>& names, bool allowEmpty, bool singleStep) const;
    // Appends the key condition of the names: "(key=? OR key=?)" over the keys of the rows they name.
    void BuildKeyCondition(const std::string& joiner, SqlText& condition, const std::vector<std::string>& names);

    bool IsUsable() const { return mHost != nullptr && mDescriptionValid; }
    IFilterListHost* GetHost() const { return mHost; }
    // A name typed into a view's add element: offered, selected and shown by every view.
    void AddNewItem(const std::string& name);
    const std::vector<std::string>& GetItems() const { return mItems; }
    const std::set<std::string>& GetAvailableItems() const { return mAvailableItems; }
    const std::map<std::string, std::string>& GetDescriptions() const { return mDescriptions; }
    const std::vector<ISmartFilledView*>& GetViews() const { return mViews; }
    ISmartFilledView* GetMainView() const { return mMainView; }
    void SetMainViewPointer(ISmartFilledView* view) { mMainView = view; }
    const std::string& GetDisplayName() const { return mDisplayName; }
    const std::string& GetAlias() const { return mAlias; }
    bool IsMultiSelection() const { return mMultiSelection; }
    bool HasAllEntry() const { return mHasAllEntry; }
    int GetFocusedIndex() const { return mFocusedIndex; }
    size_t SelectedCount() const { return mSelectedItems.size(); }

    bool mBrowsable = true;
    bool mPanelOpen = true;
    bool mAllItemsEnabled = false;
    bool mAllowEmptyNames = true;
    bool mWrapNavigation = false;
    bool mUseDisplayName = false;
    // The three flags of the browser's refreshes: the list has views, is available, marks its non-matching
    // names.
    bool mInUse = true;
    bool mAvailable = true;
    bool mMatching = true;

protected:
    Database* GetDatabase() const { return mHost ? mHost->GetFilterDatabase() : nullptr; }
    // Runs a query when the list is usable; the first column of each row whose column is not null.
    void RunQuery(const SqlText& query, const RowFunction& reader);
    // The same with a row callback; the statement's result (0 when the list does not run it).
    int RunQuery(const SqlText& query, RowCallback reader, void* user);
    void FillView(ISmartFilledView* view, const std::vector<std::string>& names);
    bool ShowsAllEntry() const { return mHasAllEntry && !mHideAllEntry; }

    IFilterListHost* mHost = nullptr;
    bool mDescriptionValid = false;
    std::vector<ISmartFilledView*> mViews;
    ISmartFilledView* mMainView = nullptr;
    std::string mTable;
    std::string mKeyColumn;
    std::string mDisplayName;
    std::string mAlias;
    std::string mConditionColumn;
    std::string mConditionValue;
    int32_t mConditionOperator = 0;
    bool mSort = true;
    bool mMultiSelection = false;
    bool mEnabled = true;
    bool mHasAllEntry = false;
    bool mHideAllEntry = false;
    int mFocusedIndex = -1;
    std::vector<std::string> mItems;
    std::set<std::string> mSelectedItems;
    std::set<std::string> mAvailableItems;
    std::map<std::string, std::string> mDescriptions;
};

struct TypeViewEntry
{
    std::string type;
    ISmartFilledView* view = nullptr;
};

class FilterTypesController : public SmartFilledController
{
public:
    void SortItems(std::vector<std::string>& names) override;
    void RefreshViews() override;
    void OnSelectionReplaced() override;
    void BuildCondition(const std::string& joiner, SqlText& condition, SqlText& joins) override;
    bool TypeHasSelectedSubtype(const std::string& type);
};

class FilterSubtypesController : public SmartFilledController
{
public:
    void AddSubtypesList(const TypeViewEntry& entry);
    std::vector<std::string> GetSubtypesOfType(const std::string& type) const;
    const std::vector<TypeViewEntry>& GetTypeViews() const { return mTypeViews; }

    void ForgetView(ISmartFilledView* view) override;
    void ForgetViews() override;
    // A view attached again (the editor reopened) shows the chosen types' subtypes, not every one.
    void RegisterView(ISmartFilledView* view) override;
    void LoadItems(const SqlText& query, bool pruneSelection) override;
    void RefreshViews() override;
    void SetFocusedIndex(int index, float fraction) override;
    std::vector<int> GetEnabledIndexes() override;
    int StepIndex(int index, int step, bool singleStep) override;
    std::string GetItem(int index) override;

private:
    struct TypeSubtypes
    {
        std::string type;
        std::vector<std::string> subtypes;
    };
    // The first selected type; false when there is none (or no host).
    bool FirstSelectedType(std::string& type) const;

    std::vector<TypeViewEntry> mTypeViews;
    std::vector<TypeSubtypes> mSubtypesByType;
};

class FilterCharacteristicsController : public SmartFilledController
{
public:
    // The joins a selection's condition needs.
    static constexpr const char* kConditionJoins =
        " JOIN Preset_Characteristics pc0 ON pi.key_id = pc0.preset_key JOIN Characteristics c0 ON "
        "pc0.characteristic_key = c0.key_id JOIN Characteristics_Types ct0 ON c0.type_key = ct0.key_id ";
    void AddCharacteristicsList(const TypeViewEntry& entry);
    std::vector<std::string> GetNamesOfCurrentType() const;
    const std::vector<TypeViewEntry>& GetTypeViews() const { return mTypeViews; }
    const std::map<std::string, std::vector<std::string>>& GetNamesByType() const { return mNamesByType; }
    void SetCurrentType(const std::string& type) { mCurrentType = type; }

    void ForgetViews() override;
    SqlText BuildNamesQuery(const SqlText& joins, const SqlText& where, const std::string& alias,
                            const SqlText& extraColumns, const std::string& prefix) override;
    bool NamesAreRowColumn() const override { return false; }
    void LoadItems(const SqlText& query, bool pruneSelection) override;
    void RefreshViews() override;
    void SetFocusedIndex(int index, float fraction) override;
    std::vector<int> GetEnabledIndexes() override;
    std::vector<std::string> GetEnabledItems() override;
    int StepIndex(int index, int step, bool singleStep) override;
    std::string GetItem(int index) override;
    int IndexOf(const std::string& name) override;
    void BuildCondition(const std::string& joiner, SqlText& condition, SqlText& joins) override;

private:
    std::vector<TypeViewEntry> mTypeViews;
    std::map<std::string, std::vector<std::string>> mNamesByType;
    std::string mCurrentType;
};

class PacksController : public SmartFilledController
{
public:
    SqlText BuildNamesQuery(const SqlText& joins, const SqlText& where, const std::string& alias,
                            const SqlText& extraColumns, const std::string& prefix) override;
    bool NamesAreRowColumn() const override { return true; }
    void RefreshViews() override;
    void SetMainView(ISmartFilledView* view);

private:
    void FillMainView();
};

class FilterDesignersController : public SmartFilledController
{
public:
    static constexpr int kMinimumPresets = 15;
    // A sound designer and the number of presets of the database that name it.
    using DesignerCount = NameCount;
    void LoadItems(const SqlText& query, bool pruneSelection) override;
    void SortItems(std::vector<std::string>& names) override;

private:
    std::vector<DesignerCount> mDesignerCounts;
};

class FilterVariationsController : public SmartFilledController
{
public:
    FilterVariationsController() { mUseDisplayName = true; }
    SqlText BuildNamesQuery(const SqlText& joins, const SqlText& where, const std::string& alias,
                            const SqlText& extraColumns, const std::string& prefix) override;
    std::string GetItemImagePath(const std::string& name) override;
    void BuildCondition(const std::string& joiner, SqlText& condition, SqlText& joins) override;
};
} // namespace JuceVelmoraLib
