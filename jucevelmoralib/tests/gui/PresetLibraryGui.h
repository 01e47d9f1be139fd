#pragma once
// A GUI built from a description snippet over a small real preset library: a factory preset "Acid Line" in
// the pack "Core" and a user preset "My Bass" in "Mine", written as preset files and indexed by a real
// browser controller that the GUI's preset manager owns (the preset root is the library's folder).
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "testkit/TempDir.h"
#include "testkit/gui/WidgetFromXml.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace testfixtures
{
inline JuceVelmoraLib::PresetDataId LibraryIdentity(bool factory, const std::string& pack, const std::string& name)
{
    JuceVelmoraLib::PresetDataId id;
    id.mName = name;
    id.mPackName = pack;
    id.mInstrumentId = 87;
    id.mIsFactory = factory;
    id.mSoundDesigner = "Ann";
    id.mType = "Bass";
    id.mSubtype = "Sub Bass";
    return id;
}

struct PresetLibraryGui
{
    PresetLibraryGui()
    {
        Write(LibraryIdentity(true, "Core", "Acid Line"));
        Write(LibraryIdentity(false, "Mine", "My Bass"));
        JuceVelmoraLib::PresetBrowserControllerSeams seams;
        seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
        seams.resourcesFolder = (dir.Path() / "resources").string();
        auto browser = std::make_unique<JuceVelmoraLib::PresetBrowserController>(&Manager(), seams);
        browser->Open((dir.Path() / "db.db3").string(), {"Zorvek"});
        browser->Start(false);
        browser->WaitForDatabasePopulation();
        Manager().SetPresetBrowserController(std::move(browser));
    }
    ~PresetLibraryGui() { Manager().SetPresetBrowserController(nullptr); }

    testkit::gui::FakePresetManager& Manager() { return gui.mGui.mPresets; }
    // A preset file under the library's root (not indexed when written after the construction).
    void Write(const JuceVelmoraLib::PresetDataId& id)
    {
        JuceVelmoraLib::PresetData record;
        record.mId = id;
        const std::filesystem::path path = id.GetFilePath(dir.Path() / "Zorvek", id.mIsFactory);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << JuceVelmoraLib::PresetArchive::Write(record);
    }

    testkit::TempDir dir;
    testkit::gui::WidgetFromXml gui {600, 400};
};
} // namespace testfixtures
