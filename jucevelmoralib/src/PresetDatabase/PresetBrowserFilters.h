#pragma once
// The set of active filters of the preset browser: one entry per selected item of a filter list, kept in
// step with the filter views and shown as removable chips.
#include "jucevelmoralib/src/PresetDatabase/SmartFilledView.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class PresetBrowserController;

using FilterCategory = uint64_t;
namespace FilterCategories
{
inline constexpr FilterCategory Variation = 0;
inline constexpr FilterCategory Type = 1;
inline constexpr FilterCategory Subtype = 2;
inline constexpr FilterCategory Characteristic = 3;
inline constexpr FilterCategory Bank = 4;
inline constexpr FilterCategory Designer = 7;
inline constexpr FilterCategory Artist = 8;
inline constexpr FilterCategory None = 9;
} // namespace FilterCategories

// The category's display text ("Instrument", "Type", ...); empty for an unknown category.
std::string FilterCategoryLabel(FilterCategory category);

struct ActiveFilter
{
    FilterCategory category = FilterCategories::None;
    std::string name;
    std::function<void(const std::string&, PresetBrowserController*)> action;
    PresetBrowserController* controller = nullptr;
};

// An entry whose action deselects the name in the category's filter list; throws std::runtime_error
// "Filter callback not found" for a category without a list.
ActiveFilter MakeActiveFilter(FilterCategory category, const std::string& name, PresetBrowserController* controller);

class PresetBrowserFilters
{
public:
    // False (and nothing changed) when an entry of the same category and name exists.
    bool AddFilter(ActiveFilter filter);
    void RemoveFilterAt(int index, bool runAction);
    void RefreshFilterViews();
    void SyncCategoryWithView(ISmartFilledView* view, FilterCategory category);

    void Bind(PresetBrowserController* controller, IActiveFiltersView* component)
    {
        mController = controller;
        mComponent = component;
    }
    const std::vector<ActiveFilter>& GetEntries() const { return mEntries; }
    PresetBrowserController* GetController() const { return mController; }

private:
    int Find(FilterCategory category, const std::string& name) const;

    std::vector<ActiveFilter> mEntries;
    PresetBrowserController* mController = nullptr;
    IActiveFiltersView* mComponent = nullptr;
};
} // namespace JuceVelmoraLib
