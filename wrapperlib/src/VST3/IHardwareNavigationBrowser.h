#pragma once
// The preset browser as the keyboard's encoders and buttons navigate it, and the moves and controller flags
// that navigation reads.
#include "jucevelmoralib/src/Preset/IHardwareOutputManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <cstdint>
#include <optional>
#include <string>

namespace WrapperLib
{
// An encoder move: whole steps and a fractional part; no move when both are 0.
struct HardwareStep
{
    int32_t mSteps = 0;
    float mFraction = 0.0f;
    bool IsMove() const { return mSteps != 0 || mFraction != 0.0f; }
};

// The description flags of the current hardware controller that the dispatch reads.
namespace HardwareControllerFlags
{
inline constexpr uint32_t CanSelectFilteringMode = 0x002;
inline constexpr uint32_t FixBrowsingParams = 0x004;
inline constexpr uint32_t LockInCategory = 0x008;
inline constexpr uint32_t AddBackButtonInCategory = 0x010;
inline constexpr uint32_t SelectFirstPresetOnCategoryChange = 0x020;
inline constexpr uint32_t DontDisplayLikeAnimation = 0x040;
inline constexpr uint32_t IncludeAllTypeSubtype = 0x080;
inline constexpr uint32_t IncludeAllTypeSubtypeOnlyOnController = 0x100;
inline constexpr uint32_t SingleInstanceLink = 0x200;
} // namespace HardwareControllerFlags

// The preset browser controller as hardware navigation drives it. Entries a browser lacks do nothing.
class IHardwareNavigationBrowser
{
public:
    virtual ~IHardwareNavigationBrowser() = default;

    virtual void WaitForDatabasePopulation() {}
    virtual bool IsPlaylistMode() { return false; }
    virtual bool IsToolbarPopupShown() { return false; }

    virtual JuceVelmoraLib::BrowsingTexts BrowseFilter(const HardwareStep& /*step*/, bool /*flag*/) { return {}; }
    virtual JuceVelmoraLib::BrowsingTexts ValidateFilter() { return {}; }
    virtual void AnnounceBrowsingState(const JuceVelmoraLib::BrowsingTexts& /*state*/) {}
    // Moves the highlighted preset (no move: answers it) and answers its identity.
    virtual JuceVelmoraLib::PresetDataId BrowsePreset(const HardwareStep& /*step*/) { return {}; }
    virtual void LoadPreset(const JuceVelmoraLib::PresetDataId& /*id*/) {}
    virtual void ValidateHighlightedPreset() {}
    virtual void LoadHighlightedPreset() {}
    virtual std::string GetAnnouncementPrefix() { return {}; }
    virtual void SetAnnouncementPrefix(const std::string& /*prefix*/) {}
    virtual void SetValidateHeld(bool /*held*/) {}
    // Moves the highlight by steps and loads the preset there.
    virtual void MoveHighlightAndValidate(int /*steps*/) {}
    // False: not handled.
    virtual bool SelectMultiFilter(bool /*pressed*/) { return false; }
    virtual JuceVelmoraLib::PresetDataId ResetFiltersAndLoadHighlighted() { return {}; }
    virtual void SelectStoredFilter(int /*number*/, int /*displayIndex*/) {}
    virtual void SetPreviousHeld(bool /*held*/) {}
    virtual void SetNextHeld(bool /*held*/) {}
    virtual void PreviousPreset(bool /*ignoreShift*/) {}
    virtual void NextPreset(bool /*ignoreShift*/) {}
    virtual bool IsShiftHeld() { return false; }
    virtual void SetShiftHeld(bool /*held*/) {}
    // The view's home-panel state and contents, when a view exists.
    virtual void RefreshView() {}
    virtual void SetTabHeld(int /*tab*/, bool /*held*/) {}
    virtual void ClearFilters() {}
    virtual void SwitchToCategoryBrowsing() {}
    virtual void GoBackOneLevel() {}
    virtual void RefreshMidiActivity() {}
    // The current controller's browsing switches (HardwareControllerFlags bits).
    virtual void ApplyControllerFlags(uint32_t /*flags*/) {}
    virtual void SetControllerName(const std::string& /*name*/) {}
    // While filters are browsed only a preset entry can be liked.
    virtual bool CanLikeHighlighted() { return true; }
    virtual std::string GetHighlightedPresetName() { return {}; }
    // Flips the highlighted preset's liked flag in the library and answers it; none when nothing flipped.
    virtual std::optional<bool> ToggleHighlightedPresetLike() { return std::nullopt; }
    // The browser toolbar's save action.
    virtual void RunToolbarSave() {}
};
} // namespace WrapperLib
