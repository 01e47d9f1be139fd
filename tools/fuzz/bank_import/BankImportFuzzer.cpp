// Preset banks as an import takes them: the archive unpacked and its presets read, then added to a library
// that already holds a bank and presets of the same names, so the bank and the presets are renamed; every
// preset written lies inside the library.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"

#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class Manager : public JuceVelmoraLib::IPresetManager
{
public:
    Manager() : IPresetManager(nullptr) {}
};

// The library every input starts from: a user bank "Factory" holding "Init", indexed.
void WriteLibrary(const fs::path& root)
{
    JuceVelmoraLib::PresetData record;
    record.mId.mName = "Init";
    record.mId.mPackName = "Factory";
    record.mId.mInstrumentId = 87;
    record.mId.mType = "Bass";
    const fs::path path = root / "Zorvek/User/Factory/Init";
    fs::create_directories(path.parent_path());
    if (!JuceVelmoraLib::PresetData::WritePresetFile(path, record))
        fuzz::Fail("the library's preset could not be written");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path root = fuzz::Scratch().Path() / "library";
    const fs::path images = fuzz::Scratch().Path() / "packs";
    std::error_code error;
    fs::remove_all(root, error);
    fs::remove_all(images, error);
    WriteLibrary(root);
    const fs::path bank = fuzz::WriteInput("input.zvkbank", data, size);

    JuceVelmoraLib::PresetBrowserControllerSeams seams;
    seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
    seams.model.clock = [] { return int64_t(1700000000); };
    seams.model.randomSeed = 7u;
    seams.resourcesFolder = (fuzz::Scratch().Path() / "resources").string();
    Manager manager;
    auto owned = std::make_unique<JuceVelmoraLib::PresetBrowserController>(&manager, seams);
    JuceVelmoraLib::PresetBrowserController& browser = *owned;
    if (!browser.Start((root / "db.db3").string(), {"Zorvek"}, false))
        fuzz::Fail("the library could not be opened");
    browser.WaitForDatabasePopulation();
    manager.SetPresetDatabase(&browser.GetModel());
    manager.SetPresetsFolder(root);
    manager.SetPresetBrowserController(std::move(owned));

    std::vector<JuceVelmoraLib::PresetData> presets;
    std::vector<JuceVelmoraLib::PresetDataId> failed;
    JuceVelmoraLib::BankSettings settings;
    settings.mPackImagesFolder = images;
    if (!JuceVelmoraLib::Import(bank, presets, failed, {}, root, settings))
        return 0;
    for (const auto& [id, path] : manager.AddPresetsToDataBase(std::move(presets), true))
        if (!JuceVelmoraLib::IsInside(root, path))
            fuzz::Fail("an imported preset was written outside the library");
    return 0;
}
