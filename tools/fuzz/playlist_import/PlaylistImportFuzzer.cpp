// Playlist archives as an import takes them, end to end: the bytes as a ".vplst" archive given to the import's
// work, over a library that holds a playlist "Live". Whatever the archive holds, nothing is written outside the
// library, the staging folder is gone afterwards and "Live" is as it was.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"

#include <memory>
#include <string>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

class Manager : public JuceVelmoraLib::IPresetManager
{
public:
    Manager() : IPresetManager(nullptr) {}
};

// Counts files and folders at every depth, without the folder itself. A folder that is missing or
// can't be opened gives 0, and an error on the way ends the count with what was reached.
size_t EntriesBelow(const fs::path& folder)
{
    std::error_code error;
    size_t count = 0;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}
} // namespace

// Builds a new library around an empty "outside" folder beside it, makes the playlist, imports the
// archive and then compares the folders with their state before. The database, manager and
// playlist store are made anew for each input, so nothing in them carries over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path root = fuzz::Scratch().Path() / "library";
    const fs::path outside = fuzz::Scratch().Path() / "outside";
    std::error_code error;
    // Both folders go first, since leftovers of an earlier input would upset the counts below.
    fs::remove_all(root, error);
    fs::remove_all(outside, error);
    fs::create_directories(root / "Zorvek/Playlists", error);
    fs::create_directories(outside, error);
    const fs::path archive = fuzz::WriteInput("input/Fuzzed.vplst", data, size);

    JuceVelmoraLib::PresetBrowserControllerSeams seams;
    seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
    // A fixed time and random seed keep these two from varying between runs of the same input.
    seams.model.clock = [] { return int64_t(1700000000); };
    seams.model.randomSeed = 7u;
    seams.resourcesFolder = (fuzz::Scratch().Path() / "resources").string();
    Manager manager;
    JuceVelmoraLib::PresetBrowserController browser(&manager, seams);
    if (!browser.Start((root / "db.db3").string(), {"Zorvek"}, false))
        fuzz::Fail("the library could not be opened");
    // Population has to finish before the manager and the playlist store work with the model.
    browser.WaitForDatabasePopulation();
    manager.SetPresetDatabase(&browser.GetModel());
    manager.SetPresetsFolder(root);

    // The last callback returns false without running the function it is handed. The checks read
    // the folders straight after the import call, so the work must be over when that call returns.
    JuceVelmoraLib::PlaylistController store(
        &browser.GetModel(), nullptr, &browser, true, [](const std::string&) { return true; },
        [](std::function<void()>) { return false; });
    std::string name = "Live";
    std::string why;
    if (!store.CreatePlaylist(name, why, false, {}))
        fuzz::Fail("the library's playlist could not be made");
    // Taken after the playlist is made, so that its own entries are part of the count to compare
    // with.
    const size_t before = EntriesBelow(root / "Zorvek/Playlists/Live");

    store.ImportInNewThread(archive.string());

    // An archive entry such as "../outside/x" that climbed out of the library would raise the
    // first count. The input folder must still hold exactly the archive, neither joined by another
    // entry nor removed.
    if (EntriesBelow(outside) != 0 || EntriesBelow(fuzz::Scratch().Path() / "input") != 1)
        fuzz::Fail("an import wrote outside the library");
    // Without a "tmp" folder the iterator starts at its end, so the loop finds nothing and the
    // check passes.
    for (const auto& entry : fs::directory_iterator(root / "tmp", error))
        if (entry.path().filename().string().rfind("playlist-import-", 0) == 0)
            fuzz::Fail("an import left its staging folder");
    if (!store.PlaylistExists("Live") || EntriesBelow(root / "Zorvek/Playlists/Live") != before)
        fuzz::Fail("an import changed the playlist already there");
    return 0;
}
