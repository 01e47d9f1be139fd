#pragma once

// The strip of active filters of the preset browser: one button per active filter, in the order the
// browser's filter set gives them; a click or Enter removes that filter, the optional last element is
// reported through a signal, and leaving the strip (Tab, or the arrows past either end) closes the filter
// panels and hands the keyboard to the search bar.

#include "jucevelmoralib/src/PresetBrowser/SimpleFilledComponent.h"
#include "jucevelmoralib/src/PresetDatabase/SmartFilledView.h"

namespace JuceVelmoraLib
{
class PresetBrowserFilters;

class ActiveFiltersComponent : public SimpleFilledComponent, public IActiveFiltersView
{
public:
    static constexpr const char* kHint =
        ": Active filter, press Enter to remove it or arrow keys to navigate through other active filters.";

    ActiveFiltersComponent(const std::string& name, const SimpleFilledAttributes& attributes);
    static ActiveFiltersComponent* Create(const Node* element, const std::string& title,
                                          DeclarativeUI::SShared& context);

    void SetItems(const std::vector<std::string>& names, int value, bool clearSelection) override;
    void SetFilterSet(PresetBrowserFilters* filters) override { mActiveFilters = filters; }

    bool keyPressed(const juce::KeyPress& key) override;
    // The last element stays hidden while it is the only chip.
    void UpdateLayout() override;
    void DecorateItem(EditableButton& button, const std::string& name, bool selected, bool matching) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onFocusGained(DeclarativeUI::SmartComponent* component) override;
    void onFocusLost(DeclarativeUI::SmartComponent* component) override;

private:
    IPresetBrowserView* BrowserView() const;
    // Closes the filter panels and gives the search bar the keyboard focus when it is showing.
    void HandOverToSearchBar(bool selectAll);
    void RemoveFilterOf(DeclarativeUI::SmartComponent* component);

    PresetBrowserFilters* mActiveFilters = nullptr;
};
} // namespace JuceVelmoraLib
