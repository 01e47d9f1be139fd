#pragma once
// The presets as the undo history sees them: the snapshots and temporary files of preset-load steps and the
// reloads through the preset browser. It is given the controller's preset manager and its link whenever they
// come or go (each null while it does not exist), and the state's modified mark by callback.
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

class ControllerUndoPresets : public IUndoPresetManager
{
public:
    using RestoreModifiedMark = std::function<void()>;

    explicit ControllerUndoPresets(RestoreModifiedMark restoreModifiedMark)
        : mRestoreModifiedMark(std::move(restoreModifiedMark))
    {
    }
    // The controller's own preset manager and the preset manager as its edits see it.
    void SetPresets(JuceVelmoraLib::IPresetManager* manager, IPresetManagerLink* link)
    {
        mManager = manager;
        mLink = link;
    }

    bool HasBrowserController() const override { return Browser() != nullptr; }
    // The live values of the current slot, with the current preset's identity and parts.
    JuceVelmoraLib::PresetData SnapshotCurrentPreset() override;
    JuceVelmoraLib::PresetData GetCurrentPreset() const override;
    bool IsPresetModified() const override;
    void MarkPresetModified() override { mRestoreModifiedMark(); }
    std::string WriteTempPresetFile(const JuceVelmoraLib::PresetData& record) override;
    void LoadPresetFromPath(const std::string& path, int flags, std::function<void(bool)> done) override;
    // Only a regular file directly inside the preset manager's temporary folder, never through a link.
    void RemoveTempPresetFile(const std::string& path) override;
    std::string GetSelectedPlaylistEntryName() const override;

private:
    JuceVelmoraLib::PresetBrowserController* Browser() const;

    RestoreModifiedMark mRestoreModifiedMark;
    JuceVelmoraLib::IPresetManager* mManager = nullptr;
    IPresetManagerLink* mLink = nullptr;
};
} // namespace WrapperLib
