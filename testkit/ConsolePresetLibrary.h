#pragma once
// A large preset library for the console's listings: count presets with long names in 40 user banks, written
// as preset files and indexed by a real browser controller over SQLite (the shim library given), optionally
// for a preset manager and with seams of the test's own.
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace consoletest
{
struct ConsolePresetLibrary
{
    ConsolePresetLibrary(int count, const std::string& sqliteLibrary,
                         JuceVelmoraLib::IPresetManager* presetManager = nullptr,
                         JuceVelmoraLib::PresetBrowserControllerSeams seams = {})
    {
        namespace fs = std::filesystem;
        for (int i = 0; i < count; ++i)
        {
            JuceVelmoraLib::PresetData record;
            record.mId.mName = "Preset " + std::to_string(i) + " of a library with rather long names";
            record.mId.mPackName = "Bank " + std::to_string(i % 40);
            record.mId.mInstrumentId = 87;
            record.mId.mType = "Bass";
            const fs::path path = dir.Path() / "Zorvek/User" / record.mId.mPackName / record.mId.mName;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << JuceVelmoraLib::PresetArchive::Write(record);
        }
        seams.model.libraryPath = sqliteLibrary;
        seams.resourcesFolder = (dir.Path() / "resources").string();
        browser = std::make_unique<JuceVelmoraLib::PresetBrowserController>(presetManager, seams);
        browser->Open((dir.Path() / "db.db3").string(), {"Zorvek"});
        browser->Start(false);
        browser->WaitForDatabasePopulation();
    }

    testkit::TempDir dir;
    std::unique_ptr<JuceVelmoraLib::PresetBrowserController> browser;
};
} // namespace consoletest
