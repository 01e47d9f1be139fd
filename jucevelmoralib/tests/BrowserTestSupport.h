#pragma once

// A preset browser controller over a fresh library in a test's folder: the database "db.db3" and the
// resources under that folder, the SQLite shim of the build.

#include "DatabaseTestSupport.h"

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <filesystem>
#include <memory>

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
} // namespace dbtest
