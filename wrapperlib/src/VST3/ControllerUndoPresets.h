#pragma once
// The presets as the undo history sees them: the snapshots and temporary files of preset-load steps and the
// reloads through the preset browser. What it reaches of the controller goes through the host face below
// (tests fake it).
#include "wrapperlib/src/VST3/UndoableChange.h"

#include <functional>
#include <string>

namespace JuceVelmoraLib
{
class IPresetManager;
class PresetBrowserController;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class IPresetManagerLink;

class IUndoPresetsHost
{
public:
    virtual ~IUndoPresetsHost() = default;
    // The controller's own preset manager; null while none exists.
    virtual JuceVelmoraLib::IPresetManager* GetPresetManager() const = 0;
    // The preset manager as the controller's edits see it; null while none is wired in.
    virtual IPresetManagerLink* GetPresetManagerLink() const = 0;
    // Sets the state's modified mark again (nothing without the state's services).
    virtual void RestoreModifiedMark() = 0;
};

class ControllerUndoPresets : public IUndoPresetManager
{
public:
    explicit ControllerUndoPresets(IUndoPresetsHost& host) : mHost(host) {}

    bool HasBrowserController() const override { return Browser() != nullptr; }
    // The live values of the current slot, with the current preset's identity and parts.
    JuceVelmoraLib::PresetData SnapshotCurrentPreset() override;
    JuceVelmoraLib::PresetData GetCurrentPreset() const override;
    bool IsPresetModified() const override;
    void MarkPresetModified() override { mHost.RestoreModifiedMark(); }
    std::string WriteTempPresetFile(const JuceVelmoraLib::PresetData& record) override;
    void LoadPresetFromPath(const std::string& path, int flags, std::function<void(bool)> done) override;
    // Only a regular file directly inside the preset manager's temporary folder, never through a link.
    void RemoveTempPresetFile(const std::string& path) override;
    std::string GetSelectedPlaylistEntryName() const override;

private:
    JuceVelmoraLib::PresetBrowserController* Browser() const;

    IUndoPresetsHost& mHost;
};
} // namespace WrapperLib
