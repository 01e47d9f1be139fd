#pragma once
// What the filter lists and the active filter set ask of a filter view (the filled filter widgets) and of the
// browser view that holds them. The widgets implement these; tests use fakes.
#include <cstdint>
#include <string>
#include <vector>

namespace juce
{
class Component;
}

namespace JuceVelmoraLib
{
class SmartFilledController;
class SmartSearchBar;

class ISmartFilledView
{
public:
    virtual ~ISmartFilledView() = default;

    // The view's component name, by which the browser finds it.
    virtual std::string GetViewName() const = 0;
    // Replaces the view's items by one per name, in order.
    virtual void FillNames(const std::vector<std::string>& names) = 0;
    // The image file of a name; empty when the view has none.
    virtual std::string GetItemImage(const std::string& name, bool hover, bool fallback) = 0;
    virtual void FocusItem(int index, float fraction) = 0;
    virtual void ScrollToItem(int index) = 0;
    virtual void UpdateItem(int index) = 0;
    virtual void SetShowSelectedOnly(bool on) = 0;
    virtual void EmitTitleColour() = 0;
    // Whether the view, or one of its parents, is disabled and takes no events while disabled.
    virtual bool IsDisabledWithoutEvents() const = 0;
    virtual void SetShown(bool shown) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Takes the view out of its parent component (it is not deleted).
    virtual void RemoveFromParent() = 0;

    // The binding of the browser: the controlled flag and the list the view shows.
    virtual void SetControlled(bool controlled) = 0;
    virtual void SetController(SmartFilledController* controller) = 0;

    // What the active filter set reads: the selected names, every offered name, whether a name is selected,
    // and whether the item of a name is disabled.
    virtual std::vector<std::string> GetSelectedNames() = 0;
    virtual std::vector<std::string> GetAllNames() = 0;
    virtual bool IsNameSelected(const std::string& name) = 0;
    virtual bool IsItemDisabled(const std::string& name) = 0;
};

class PresetBrowserFilters;

// The strip of active filters: its items are the given names, in order.
class IActiveFiltersView
{
public:
    virtual ~IActiveFiltersView() = default;
    virtual void SetItems(const std::vector<std::string>& names, int value, bool clearSelection) = 0;
    virtual void SetFilterSet(PresetBrowserFilters* filters) = 0;
};

// What the browser controller and its filter lists ask of the preset browser view.
class IPresetBrowserView
{
public:
    virtual ~IPresetBrowserView() = default;

    // A filter view or the active-filters strip among the view's descendants; null when absent.
    virtual ISmartFilledView* FindFilterView(const std::string& name) = 0;
    virtual IActiveFiltersView* FindActiveFilters() = 0;

    // The result list: how many rows are selected; rebuild the rows from the model's result list and
    // refresh; select and show the current preset's row; drop a multiple selection.
    virtual int GetSelectedRowCount() = 0;
    virtual void ShowResultRows() = 0;
    virtual void SelectCurrentRow() = 0;
    virtual void DropMultipleSelection() = 0;

    virtual void CloseFilterPanels() = 0;
    // Tells the filter panels' listeners again whether a filter panel is open.
    virtual void RefreshFilterPanelState() {}
    virtual void ShowPreviewPanel(SmartFilledController* list, int centreX, int centreY, const std::string& key,
                                  const std::string& text, const std::string& description, const std::string& imagePath,
                                  float gap, bool firstInRow, bool lastInRow) = 0;
    virtual void EmitSignal(const std::string& name, bool value) = 0;
    virtual void EmitTextSignal(const std::string& /*name*/, const std::string& /*text*/) {}
    virtual void EmitIntSignal(const std::string& /*name*/, int32_t /*value*/) {}
    virtual void EmitVoidSignal(const std::string& /*name*/) {}
    // The search bar is emptied and the view told that every filter was cleared.
    virtual void ResetSearchBar() = 0;
    virtual void OnFiltersCleared() = 0;

    // Loading and stepping: select one row of the result list (none for -1, the header counting it), scroll
    // the list to the highlighted row with the step's remaining fraction, refresh the rows after a load, and
    // the toolbar's preset display.
    virtual void SelectRow(int /*index*/, bool /*scroll*/) {}
    virtual void ShowHighlightedRow(float /*fraction*/) {}
    virtual void RefreshResultList() {}
    virtual void RefreshToolbarPreset() {}
    // The indices of the selected rows; the row showing the preset of the key takes the liked flag and the
    // list repaints.
    virtual std::vector<int> GetSelectedRows() { return {}; }
    virtual void SetRowLiked(int64_t /*key*/, bool /*liked*/) {}
    // The search bar child "searchbar", when the view has one; the result list body takes the keyboard focus.
    virtual SmartSearchBar* GetSearchBar() { return nullptr; }
    virtual void FocusResultList() {}
    // The result list shows its first row.
    virtual void ScrollResultListToTop() {}
    // The controller left category browsing for the filters: the view opens its explore page unless a tab
    // that shows no filters is on.
    virtual void OnSwitchedToFilterMode() {}
    // The third column shows the stored alternative (0 designer, 1 bank, 2 instrument).
    virtual void OnThirdColumnRestored(int /*alternative*/) {}
    // What the hardware keyboards read and open: the all-sounds and liked-sounds tabs are showing and on; the
    // explore page opens (whether the home panel showed is kept first); the liked page opens.
    virtual bool IsAllSoundsTabActive() { return false; }
    virtual bool IsLikedTabActive() { return false; }
    virtual void OpenExplorePage() {}
    virtual void OpenLikedPage() {}
    // The view that stands for a browse category (SearchFilters::FiltersCategories) while the hardware browses
    // the categories; null when the browser has none.
    virtual juce::Component* GetCategoryView(int /*category*/) { return nullptr; }
};
} // namespace JuceVelmoraLib
