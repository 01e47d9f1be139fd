#pragma once
// What the text command console reaches of the controller that made it; all calls on the GUI thread unless
// said otherwise.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
class PlaylistController;
class PresetBrowserController;
namespace Performance
{
class IPerformanceManager;
}
namespace DeclarativeUI
{
class SShared;
class ViewComp;
} // namespace DeclarativeUI
} // namespace JuceVelmoraLib

namespace WrapperLib
{
struct ParamDescriptor;
class PlayedNoteSet;
class StaleParamNames;

class IConsoleHost
{
public:
    virtual ~IConsoleHost() = default;

    // Slot 0: the name whole, or "_Slot<n>_<base>" for a part; slots 1 and 2: the part's own names.
    virtual std::optional<ParamId> ResolveParamName(uint32_t slot, const std::string& name) = 0;
    // A "_Slot<n>_<base>" name (or any other) resolved against the instrument of the given slot.
    virtual std::optional<ParamId> ResolveSlotFormName(uint32_t instrumentSlot, const std::string& name) = 0;
    // Index of a name among the product's own parameters.
    virtual std::optional<uint32_t> FindProductParamIndex(const std::string& name) = 0;
    // Key names of the slot's instrument: host-visible parameters first, then internal ones.
    virtual std::vector<std::string> GetParamKeyNames(uint32_t slot) = 0;
    virtual const ParamDescriptor& GetParamDescriptor(ParamId id) = 0;
    virtual float GetParamFloatValue(ParamId id) = 0;
    virtual ParamValue GetParamValue(ParamId id) = 0;
    virtual void SetParamValue(int source, ParamId id, const ParamValue& value) = 0;

    // The entry-th parameter that source drives; false past the last.
    virtual bool GetParamMappingEntry(ParamId source, ParamId& target, uint64_t entry) = 0;
    // Every parameter listed by the mapping tables of the three slots, once each.
    virtual std::vector<ParamId> GetMappedParamIds() = 0;

    // The standalone host application's link; MIDI goes to it as message kind 3.
    virtual bool HasStandaloneHostLink() = 0;
    virtual void SendStandaloneHostMessage(int32_t kind, const void* data) = 0;

    // Whether a preset (or its samples) is loading; empty without a preset manager.
    virtual std::optional<bool> IsLoadingPreset() = 0;
    // The preset manager, its browser controller and its playlists; null while they do not exist.
    virtual JuceVelmoraLib::IPresetManager* GetPresetManager() { return nullptr; }
    virtual JuceVelmoraLib::PresetBrowserController* GetPresetBrowser() { return nullptr; }
    virtual JuceVelmoraLib::PlaylistController* GetPlaylistController() { return nullptr; }
    // The built GUI's registry of named components and slots (the UI builder's), and the editor's root view;
    // null while there is no GUI.
    virtual JuceVelmoraLib::DeclarativeUI::SShared* GetGuiRegistry() { return nullptr; }
    virtual JuceVelmoraLib::DeclarativeUI::ViewComp* GetRootView() { return nullptr; }
    // Smooth preset transitions: on takes the instrument's engine-cache settings, off clears them.
    virtual void SetSmoothPresetTransition(bool /*on*/) {}

    virtual JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() = 0;
    // Where "perf dump" writes a bare file name.
    virtual std::string GetTemporaryFolder() = 0;
    // Folders no command may write into (bundle, resources, data and presets folders).
    virtual std::vector<std::string> GetProtectedFolders() = 0;

    // The notes the engine reports playing; the controller owns and writes the set.
    virtual std::shared_ptr<PlayedNoteSet> GetPlayedNotes() = 0;
    // The slots whose parameter names the loader replaced; the console keeps its own when empty.
    virtual std::shared_ptr<StaleParamNames> GetStaleParamNames() { return nullptr; }
};

// Message kind 3 of the standalone host link: one MIDI message.
struct StandaloneMidiMessage
{
    uint64_t size;
    const uint8_t* bytes;
};
} // namespace WrapperLib
