#pragma once
// A factory pack of the sound designer's tests: preset files written under a temporary presets folder and
// indexed by a real browser controller, with the preset manager the controller works through.
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace sdtest
{
using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

class Manager : public IPresetManager
{
public:
    Manager() : IPresetManager(nullptr) {}
    // The sound designer saves factory presets.
    bool IsSoundDesignModeActive() override { return true; }
    bool IsSoundDesignModeAvailable() override { return mMarker; }
    bool IsValidatorModeActive() override { return mValidator; }
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t) override
    {
        if (name != "SoundDesign_export_folder_path" || mExportFolder.empty())
            return false;
        out = mExportFolder;
        return true;
    }
    void SetSlotValue(const std::string& name, const std::string& text, bool, uint32_t) override
    {
        if (name == "SoundDesign_export_folder_path")
            mExportFolder = text;
    }
    std::string mExportFolder;
    // The sound-design marker file is there; the validator's marker stands alone.
    bool mMarker = true;
    bool mValidator = false;
};

// A preset of the pack "Acid Lines" that passes every rule.
inline PresetData Good(const std::string& name)
{
    PresetData preset;
    PresetDataId& id = preset.mId;
    id.mName = name;
    id.mPackName = "Acid Lines";
    id.mInstrumentId = PresetCatalog::kProductId;
    id.mSoundDesigner = "Velmora";
    id.mIsFactory = true;
    id.mComment = "A round acid line with a slow filter sweep.";
    for (const auto& [type, subtypes] : PresetCatalog::PresetTypeTable(false))
        if (!subtypes.empty())
        {
            id.mType = type;
            id.mSubtype = subtypes.front();
            break;
        }
    const auto& category = *PresetCatalog::CharacteristicCategoryTable(false).begin();
    id.mCharacteristics[category.first] = {category.second.front()};
    return preset;
}

// A factory pack written as preset files and indexed by a real browser controller.
template <class PresetManagerType = Manager>
struct BasicLibrary
{
    // With browserKnowsManager the browser hands its loads to the manager, as in the plug-in.
    explicit BasicLibrary(std::vector<PresetData> presets, const std::string& folder = "Zorvek",
                          bool browserKnowsManager = false)
    {
        for (PresetData& preset : presets)
        {
            const fs::path path = dir.Path() / folder / "Factory" / preset.mId.mPackName / preset.mId.mName;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << PresetArchive::Write(preset);
        }
        PresetBrowserControllerSeams seams;
        seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
        seams.resourcesFolder = (dir.Path() / "resources").string();
        auto browser = std::make_unique<PresetBrowserController>(browserKnowsManager ? &manager : nullptr, seams);
        browser->Open((dir.Path() / "db.db3").string(), {folder});
        browser->Start(false);
        browser->WaitForDatabasePopulation();
        manager.SetPresetsFolder(dir.Path());
        // Saves index their presets, as in the plug-in.
        manager.SetPresetDatabase(&browser->GetModel());
        manager.SetPresetBrowserController(std::move(browser));
    }
    fs::path File(const std::string& pack, const std::string& name) const
    {
        return dir.Path() / "Zorvek/Factory" / pack / name;
    }
    PresetBrowserController& Browser()
    {
        return static_cast<PresetBrowserController&>(manager.GetPresetBrowserController());
    }
    testkit::TempDir dir;
    PresetManagerType manager;
};
using Library = BasicLibrary<>;
} // namespace sdtest
