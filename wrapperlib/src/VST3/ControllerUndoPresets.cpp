// The presets as the undo history sees them.
#include "wrapperlib/src/VST3/ControllerUndoPresets.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include <filesystem>
#include <system_error>

namespace WrapperLib
{
// Gives the undo history the current preset as a record, writes records to temporary files, and
// loads or removes those files again. The methods share mManager and mLink, and while the one they
// need is null they answer an empty value or false, or do nothing. A snapshot is filled by
// BuildCurrentPresetData first and only then gets the id and children of GetCurrentPreset, so
// those three fields win over what the build left there.
JuceVelmoraLib::PresetData ControllerUndoPresets::SnapshotCurrentPreset()
{
    JuceVelmoraLib::PresetData record;
    JuceVelmoraLib::IPresetManager* manager = mManager;
    if (manager == nullptr)
        return record;
    manager->BuildCurrentPresetData(record);
    const JuceVelmoraLib::PresetData& current = manager->GetCurrentPreset();
    record.mId = current.mId;
    record.mChildren = current.mChildren;
    record.mChildrenOfChildren = current.mChildrenOfChildren;
    return record;
}

JuceVelmoraLib::PresetData ControllerUndoPresets::GetCurrentPreset() const
{
    JuceVelmoraLib::IPresetManager* manager = mManager;
    return manager != nullptr ? manager->GetCurrentPreset() : JuceVelmoraLib::PresetData();
}

bool ControllerUndoPresets::IsPresetModified() const
{
    IPresetManagerLink* link = mLink;
    return link != nullptr && link->IsPresetModified();
}

// An empty answer means the save failed or there is no manager. RemoveTempPresetFile ignores an
// empty path, so the answer can be handed on to it either way.
std::string ControllerUndoPresets::WriteTempPresetFile(const JuceVelmoraLib::PresetData& record)
{
    JuceVelmoraLib::IPresetManager* manager = mManager;
    std::string path;
    if (manager == nullptr || !manager->SavePresetToTempFile(path, record))
        return {};
    return path;
}

void ControllerUndoPresets::LoadPresetFromPath(const std::string& path, int flags, std::function<void(bool)> done)
{
    JuceVelmoraLib::PresetBrowserController* browser = Browser();
    // Without a browser the load counts as failed. A callback that is set still runs, once and
    // before this method returns.
    const bool loaded = browser != nullptr && browser->LoadPresetFromPath(0, 0, path, flags);
    if (done)
        done(loaded);
}

void ControllerUndoPresets::RemoveTempPresetFile(const std::string& path)
{
    JuceVelmoraLib::IPresetManager* manager = mManager;
    if (manager == nullptr || path.empty())
        return;
    std::error_code error;
    const std::filesystem::path file(path);
    const std::filesystem::path folder = manager->GetPresetTempFolder();
    // The folders are compared as normalised text: with the folder /t/p, the path /t/./p/a matches
    // and /t/p/sub/a does not. symlink_status describes the entry itself, so a link is not taken
    // for the regular file it points to, and a missing file ends here too.
    if (file.parent_path().lexically_normal() != folder.lexically_normal() ||
        !std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)))
        return;
    std::filesystem::remove(file, error);
}

std::string ControllerUndoPresets::GetSelectedPlaylistEntryName() const
{
    IPresetManagerLink* link = mLink;
    return link != nullptr ? link->GetSelectedPlaylistEntryName() : std::string();
}

JuceVelmoraLib::PresetBrowserController* ControllerUndoPresets::Browser() const
{
    IPresetManagerLink* link = mLink;
    if (link == nullptr)
        return nullptr;
    // The cast gives null for a null controller and for one of another type, so
    // HasBrowserController is false in both cases.
    return dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(link->GetBrowserController());
}
} // namespace WrapperLib
