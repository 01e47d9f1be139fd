// The controller's side of the undo history: the preset manager as preset-load steps reload presets.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "wrapperlib/src/VST3/StateServices.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include <filesystem>

namespace WrapperLib
{
class BaseController::UndoPresets : public IUndoPresetManager
{
public:
    explicit UndoPresets(BaseController& owner) : mOwner(owner) {}

    bool HasBrowserController() const override { return Browser() != nullptr; }
    JuceVelmoraLib::PresetData SnapshotCurrentPreset() override
    {
        JuceVelmoraLib::PresetData record;
        JuceVelmoraLib::IPresetManager* manager = Manager();
        if (manager == nullptr)
            return record;
        // The live values of the current slot, with the current preset's identity and parts.
        manager->GetCurrentPresetData(record);
        const JuceVelmoraLib::PresetData& current = manager->GetCurrentPreset();
        record.mId = current.mId;
        record.mChildren = current.mChildren;
        record.mChildrenOfChildren = current.mChildrenOfChildren;
        return record;
    }
    JuceVelmoraLib::PresetData GetCurrentPreset() const override
    {
        JuceVelmoraLib::IPresetManager* manager = Manager();
        return manager != nullptr ? manager->GetCurrentPreset() : JuceVelmoraLib::PresetData();
    }
    bool IsPresetModified() const override
    {
        return mOwner.mPresetManager != nullptr && mOwner.mPresetManager->IsPresetModified();
    }
    void MarkPresetModified() override
    {
        if (mOwner.mStateServices != nullptr)
            mOwner.mStateServices->RestoreModifiedMark();
    }
    std::string WriteTempPresetFile(const JuceVelmoraLib::PresetData& record) override
    {
        JuceVelmoraLib::IPresetManager* manager = Manager();
        std::string path;
        if (manager == nullptr || !manager->SavePresetToTempFile(path, record))
            return {};
        return path;
    }
    void LoadPresetFromPath(const std::string& path, int flags, std::function<void(bool)> done) override
    {
        JuceVelmoraLib::PresetBrowserController* browser = Browser();
        const bool loaded = browser != nullptr && browser->LoadPresetFromPath(0, 0, path, flags);
        if (done)
            done(loaded);
    }
    void RemoveTempPresetFile(const std::string& path) override
    {
        JuceVelmoraLib::IPresetManager* manager = Manager();
        if (manager == nullptr || path.empty())
            return;
        // Only a regular file inside the temporary folder, never through a link.
        std::error_code error;
        const std::filesystem::path file(path);
        const std::filesystem::path folder = manager->GetPresetTempFolder();
        if (file.parent_path().lexically_normal() != folder.lexically_normal() ||
            !std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)))
            return;
        std::filesystem::remove(file, error);
    }
    std::string GetSelectedPlaylistEntryName() const override
    {
        return mOwner.mPresetManager != nullptr ? mOwner.mPresetManager->GetSelectedPlaylistEntryName() : std::string();
    }

private:
    JuceVelmoraLib::IPresetManager* Manager() const
    {
        return dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwner.mOwnedPresetManager.get());
    }
    JuceVelmoraLib::PresetBrowserController* Browser() const
    {
        if (mOwner.mPresetManager == nullptr)
            return nullptr;
        return dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(mOwner.mPresetManager->GetBrowserController());
    }

    BaseController& mOwner;
};

void BaseController::AttachUndoPresets(bool attach)
{
    if (!attach)
    {
        mUndo.SetPresetManager(nullptr);
        return;
    }
    if (!mUndoPresets)
        mUndoPresets = std::make_shared<UndoPresets>(*this);
    mUndo.SetPresetManager(mUndoPresets.get());
}
} // namespace WrapperLib
