#pragma once
// The least the controller asks of the preset manager while that manager's own interface is not in the
// tree: the calls of the parameter edits and of the shadow rule.
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetBrowserController;
class PlaylistController;
class PresetData;
class PresetDataId;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
struct SampleSettings;
struct SlotPresetValues;

class IPresetManagerLink
{
public:
    virtual ~IPresetManagerLink() = default;

    // A preset load is being applied (the controller's preset-load flag).
    virtual bool IsPresetLoading() const = 0;
    // Marks the current preset modified and refreshes the edited identity.
    virtual void MarkPresetModified(ParamId id, uint32_t slot, int32_t singleId) = 0;
    virtual bool IsPresetModified() const = 0;
    // Writes a float value into the current preset's record under the parameter's name, without marking the
    // preset modified.
    virtual void StoreCurrentPresetValue(ParamId /*id*/, float /*value*/) {}
    // The preset loader's loading mode (1: preparing in the shadow set); 0 without a loader.
    virtual int GetLoaderMode() const = 0;
    // The asynchronous preset loader is applying a preset.
    virtual bool IsAsyncLoading() const = 0;
    // A load requested and not finished: queued, in step 1 or waiting for or running step 2 (any thread, no lock).
    virtual bool HasLoadInFlight() const { return IsAsyncLoading(); }
    // Message thread: each preset file's values for slot 0 in turn, as its load into the shadow set would set them,
    // for `use` (with the file's index) until it answers false; no parameter is written. A file that does not
    // load is logged and skipped; false when nothing could be read.
    virtual bool WithPresetValues(const std::vector<std::filesystem::path>& /*paths*/,
                                  const std::function<bool(size_t, const SlotPresetValues&)>& /*use*/)
    {
        return false;
    }
    // Ends the preset load of the slot (lowers the preset-load flag).
    virtual void EndPresetLoad(uint32_t slot) = 0;
    // Raises the stop flag and stops the asynchronous loader.
    virtual void Stop() = 0;
    // The slot's instrument is replaced by another.
    virtual void OnSlotChanged(uint32_t /*slot*/) {}

    // The preset browser controller; null until the GUI side creates it.
    virtual JuceVelmoraLib::IPresetBrowserController* GetBrowserController() { return nullptr; }
    // The playlists of the preset browser; null for a manager without them.
    virtual JuceVelmoraLib::PlaylistController* GetPlaylistController() const { return nullptr; }
    // A GUI rebuild was asked for and has not been built yet.
    virtual void SetGuiRebuildMark(bool /*marked*/) {}
    virtual bool HasGuiRebuildMark() const { return false; }
    // The current preset is a multi preset.
    virtual bool IsMultiPreset() const { return false; }
    // The instrument of each part record of the current preset (index 0 for part 1); empty for a preset
    // without parts.
    virtual std::vector<int32_t> GetPartInstrumentIds() const { return {}; }
    // The current part (0, 1 or 2), and its setter, which rebuilds the GUI of a part it makes current.
    virtual unsigned GetCurrentPartIndex() const { return 0; }
    virtual void SetCurrentPartIndex(unsigned /*part*/) {}
    // The name of the playlist entry selected in the browser; empty for none or a separator.
    virtual std::string GetSelectedPlaylistEntryName() const { return {}; }
    // Records one usage event in the manager's event list.
    virtual void RecordUsageEvent(const std::string& /*category*/, const std::string& /*action*/, int /*value*/) {}
    // The same with a text as the event's content.
    virtual void RecordUsageEventText(const std::string& /*category*/, const std::string& /*action*/,
                                      const std::string& /*value*/)
    {
    }
    // Takes the part out of the current preset when the record holds one.
    virtual void RemovePartFromCurrentPreset(unsigned /*part*/) {}
    // The identity of the current preset record, read and marked by a slot's set-up; null without a record.
    virtual JuceVelmoraLib::PresetDataId* GetCurrentPresetIdentity() { return nullptr; }
    // The manager's routine for a preset's sample files in the "Factory" and "User" folders.
    virtual void ProcessPresetSampleFiles(JuceVelmoraLib::PresetData& /*record*/,
                                          JuceVelmoraLib::PresetData& /*second*/, const SampleSettings& /*settings*/,
                                          const std::string& /*text*/, bool /*flag*/)
    {
    }
};

// The link's browser controller; throws std::runtime_error without a link or before the GUI side made it.
JuceVelmoraLib::IPresetBrowserController& RequireBrowserOf(IPresetManagerLink* link);

// The preset loader's worker marks itself with this flag (the controller's shadow rule reads it).
bool IsPresetLoaderThread();
void SetPresetLoaderThread(bool isLoader);
} // namespace WrapperLib
