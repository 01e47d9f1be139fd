#pragma once
// The list of filter entries of the third-generation keyboard: types, the subtypes of one type, instruments,
// genres or banks. It follows the filter the preset browser highlights and remembers the entry chosen in each
// filter category.
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3ListView.h"

#include <boost/signals2/connection.hpp>

#include <optional>
#include <string>
#include <vector>

namespace WrapperLib
{
class MX3BrowseFiltersScreen : public MX3ListView<std::monostate>
{
public:
    enum FilteringMode : int32_t
    {
        kTypes = 0,
        kSubtypes = 1,
        kInstruments = 2,
        kGenres = 3,
        kBanks = 4,
    };

    MX3BrowseFiltersScreen(std::string name, OutputHWManager* manager);
    ~MX3BrowseFiltersScreen() override;

    void DisplayImpl() override;
    bool HandleEvent(const HardwareEvent* event) override;
    void UpdateScreenContent(bool display) override;
    bool SelectElement(size_t /*row*/) override { return true; }

    void SetFilteringModeFromString(std::string_view text);
    void SetSelected(std::string_view name);
    void OnFilterEntryHighlighted(const FilterInfo& record);
    // The names the current mode's filter list displays; nothing when the mode has no list.
    std::optional<std::vector<std::string>> GetSourceNames();

    FilteringMode mMode = kTypes;
    std::string mSelectedType;
    OutputHWManager* mOutputHWManager = nullptr;
    bool mHasResults = false;

private:
    void Refill();

    boost::signals2::scoped_connection mShownConnection;
    boost::signals2::scoped_connection mFilterEntry;
};
} // namespace WrapperLib
