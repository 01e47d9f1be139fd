#pragma once
// What the hardware output manager and the keyboard screens ask of the plug-in controller: its reserved
// parameters, its current preset, its preset browser, its mappings, its undo history and the hardware
// handlers of its browsing controls. The controller implements it; tests fake it.
#include "jucevelmoralib/src/Preset/IHardwareOutputManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace WrapperLib
{
// A preset's identity and parts without its values: what the keyboards show of it.
inline JuceVelmoraLib::PresetData PresetWithoutValues(const JuceVelmoraLib::PresetData& preset)
{
    JuceVelmoraLib::PresetData shown;
    shown.mId = preset.mId;
    shown.mChildren = preset.mChildren;
    shown.mChildrenOfChildren = preset.mChildrenOfChildren;
    return shown;
}

struct ParamDescriptor;
class IParamListener;

// One browsing line shown on a keyboard: value (the highlighted entry), title (what it belongs to), extra
// (an optional third line) and marked (the entry is the active one).
using FilterInfo = JuceVelmoraLib::BrowsingTexts;

// The preset browser controller as the keyboards drive it.
class IHardwareBrowser
{
public:
    virtual ~IHardwareBrowser() = default;

    // The part (1 or 2) browsed to add or replace it, 0 for none.
    virtual int GetBrowsedPart() { return 0; }
    virtual bool IsPlaylistMode() { return false; }
    virtual bool IsFilterBrowsing() { return false; }
    // The hardware previous, next or validate key is held.
    virtual bool IsBrowseKeyHeld() { return false; }
    // The filter node being browsed: its name and kind; none at all when empty.
    virtual std::optional<std::pair<std::string, int>> GetCurrentFilterNode() { return std::nullopt; }
    // Moves the highlighted filter entry and answers its line.
    virtual FilterInfo GetFilterLine(int /*steps*/, float /*value*/, bool /*show*/) { return {}; }
    // Moves the highlighted preset (0, 0: no move) and answers it.
    virtual JuceVelmoraLib::PresetData BrowsePreset(int /*steps*/, float /*value*/) { return {}; }
    virtual void LoadHighlightedPresetDelayed() {}
    virtual void LeaveFilterBrowsing() {}
    virtual void GoUpOneFilterLevel() {}
    virtual void ClearFilters(bool /*keepGenres*/) {}
    virtual void SetFilterCategory(int /*category*/) {}
    virtual void SetCharacteristicFamily(const std::string& /*name*/) {}
    // Selects browser filter category 3.
    virtual void SelectTypeCategory() {}
    virtual bool SetControlledSlot(int /*slot*/) { return true; }
    virtual void RemovePart(int /*part*/) {}
    // The result list's current entry (false: none) and whether the list is empty.
    virtual bool HasCurrentEntry() { return true; }
    virtual bool IsResultListEmpty() { return true; }
    virtual void SelectFirstPreset() {}

    // Playlists: the current playlist, its current and selected entries.
    virtual bool HasPlaylist() { return false; }
    virtual void EnsurePlaylistItemValid() {}
    // The current song's name and the current entry's name ("No preset" when it is no valid entry).
    virtual std::pair<std::string, std::string> GetCurrentSongName() { return {}; }
    virtual std::string GetSelectedSongName() { return {}; }
    // Numbered display texts; empty when there is no valid entry.
    virtual std::string GetSelectedEntryText() { return {}; }
    virtual std::string GetCurrentEntryText() { return {}; }

    // The browser view, when one exists.
    virtual bool HasView() { return false; }
    virtual bool IsAllSoundsTabActive() { return false; }
    virtual bool IsLikedTabActive() { return false; }
    // Records whether the view's home panel shows, then emits its browse notification.
    virtual void OpenBrowseView() {}
    // Makes the view open its liked-presets page.
    virtual void OpenLikedView() {}
    // Marks or unmarks the current preset as a favourite.
    virtual void SetCurrentPresetFavorite(bool /*favorite*/) {}
    // The browser lets a second part be added to a preset.
    virtual bool IsMultiPartEnabled() { return false; }
    virtual void LoadPresetFromPath(const std::string& /*path*/) {}
    // The keyboard-settings and edit-preset views of the browser.
    virtual void SetKeyboardSettingsViewOpen(bool /*open*/) {}
    virtual void SetEditPresetViewOpen(bool /*open*/) {}
    virtual void RefreshPresetList() {}
    // The names a filter list displays, in its order: 0 types, 2 instruments, 3 genres, 4 banks.
    virtual std::vector<std::string> GetFilterNames(int /*mode*/) { return {}; }
    virtual std::vector<std::string> GetSubtypeNames(const std::string& /*type*/) { return {}; }
    virtual std::vector<std::string> GetPlaylistNames() { return {}; }
};

class IHardwareHost
{
public:
    virtual ~IHardwareHost() = default;

    // ---- Parameters (slot 0 for the reserved ones). ----
    virtual std::optional<ParamId> GetReservedInternalId(int index) const = 0;
    virtual std::optional<ParamId> GetReservedInstrumentId(int index) const = 0;
    virtual bool SetParamValue(int source, ParamId id, const ParamValue& value) = 0;
    // -1 for an unknown id or data.
    virtual float GetParamFloatValue(ParamId id) const = 0;
    // The parameter's bytes; empty for an unknown id or a float.
    virtual std::string GetParamData(ParamId id) const = 0;
    // Null for an unknown id.
    virtual const ParamDescriptor* GetParamDescriptor(ParamId id) const = 0;
    // A parameter of the instrument in the slot, by name.
    virtual std::optional<ParamId> FindInstrumentParam(uint32_t /*slot*/, const std::string& /*name*/) const
    {
        return std::nullopt;
    }

    // ---- The current MIDI controller. ----
    virtual std::string GetCurrentControllerName() const = 0;
    virtual uint32_t GetCurrentControllerFlags() const { return 0; }
    virtual bool HasInputOrOutputName() const { return true; }
    // Soft disconnect of the output port when it cannot speak.
    virtual void SoftDisconnectSilentPort() {}
    virtual bool IsStandaloneHost() const { return false; }
    // The folder holding the controller descriptions ("" when none).
    virtual std::string GetControllersFolder() const { return {}; }

    // ---- Preset manager. ----
    virtual bool HasPresetManager() const { return false; }
    // The current preset's identity and parts; its values may be left out (nothing here reads them).
    virtual JuceVelmoraLib::PresetData GetCurrentPreset() const { return {}; }
    virtual bool IsPresetModified() const { return false; }
    virtual bool CanSaveCurrentPreset() const { return false; }
    virtual bool IsSoundDesignMode() const { return false; }
    // Null when the preset manager has no browser controller.
    virtual IHardwareBrowser* GetBrowser() { return nullptr; }
    // Writes the current preset to a temporary file; its path, or empty.
    virtual std::string SaveCurrentPresetToTemp() { return {}; }

    // ---- Mappings. ----
    virtual bool HasMappingMgr() const { return false; }
    virtual void ProcessHwSlotSelection(int /*part*/, int /*select*/) {}
    // The proxy's target (false: not assigned); throws CException for a chain too deep.
    virtual bool GetParamMapping(ParamId /*id*/, ParamId& /*target*/) const { return false; }
    virtual std::string GetHardwareParamName(ParamId /*id*/, bool /*twoPart*/) const { return {}; }
    // The mapping manager's split-point mode ("SplitPointMode").
    virtual void SetSplitPointMode(bool /*on*/) {}
    // Moves the parameter by encoder steps.
    virtual void NudgeParam(ParamId /*id*/, int /*steps*/, float /*fraction*/) {}
    // Registers the listener for the parameter's changes; false when it cannot be registered.
    virtual bool RegisterParamListener(ParamId /*id*/, IParamListener* /*listener*/) { return false; }

    // ---- Undo. ----
    virtual bool CanUndo() const { return false; }
    virtual bool CanRedo() const { return false; }

    // ---- The controller's hardware handlers. ----
    virtual void ValidateBrowserPreset(int /*pressed*/) {}
    virtual void BrowseBrowserFilter(int /*steps*/, float /*value*/, int /*flag*/) {}
    virtual void ValidateBrowserFilter(int /*pressed*/) {}
    virtual void BrowseBrowserPreset(int /*steps*/, float /*value*/) {}
    virtual void ToggleHighlightedPresetLike() {}
    virtual void StepKeyboardSetting(int /*steps*/) {}
    virtual void SetPartTransposeOrOctave(int /*part*/, int /*steps*/, bool /*transpose*/) {}
    virtual void StepPartMidiChannel(int /*part*/, int /*steps*/) {}
    virtual void TriggerPresetBrowserUpdate() {}

    // ---- The window and the screen reader. ----
    // The message bar's hardware text; nothing without a GUI.
    virtual void ShowHardwareText(const std::string& /*text*/) {}
    virtual bool IsAccessibilityEnabled() const { return false; }
    virtual void Announce(const std::string& /*text*/) {}
};
} // namespace WrapperLib
