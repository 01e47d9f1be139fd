#pragma once

// A preset browser controller over a fresh library in a test's folder: the database "db.db3" and the
// resources under that folder, the SQLite shim of the build.

#include "DatabaseTestSupport.h"

#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <filesystem>
#include <memory>
#include <string>

namespace dbtest
{
inline JuceVelmoraLib::PresetBrowserControllerSeams BrowserSeams(const std::filesystem::path& folder)
{
    JuceVelmoraLib::PresetBrowserControllerSeams seams;
    seams.model.libraryPath = ShimPath();
    seams.resourcesFolder = (folder / "resources").string();
    return seams;
}

// Opened, and started without a background population.
inline std::unique_ptr<JuceVelmoraLib::PresetBrowserController> StartBrowser(const std::filesystem::path& folder)
{
    auto browser = std::make_unique<JuceVelmoraLib::PresetBrowserController>(nullptr, BrowserSeams(folder));
    browser->Open((folder / "db.db3").string(), {"Zorvek"});
    browser->Start(false);
    return browser;
}

// A bass preset of instrument 87 in the user bank "Bank" under the folder, written and listed by the browser;
// answers its path.
inline std::string WriteBankPreset(JuceVelmoraLib::PresetBrowserController& browser,
                                   const std::filesystem::path& folder, const std::string& name,
                                   const std::string& subtype = std::string())
{
    JuceVelmoraLib::PresetData record;
    record.mId.mName = name;
    record.mId.mPackName = "Bank";
    record.mId.mInstrumentId = 87;
    record.mId.mType = "Bass";
    record.mId.mSubtype = subtype;
    const std::filesystem::path path = folder / "Zorvek/User/Bank" / name;
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(JuceVelmoraLib::PresetData::WritePresetFile(path, record));
    browser.AddOrUpdatePreset(record.mId, path.string(), 0, true);
    return path.string();
}
} // namespace dbtest
