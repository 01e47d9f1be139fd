// The console's preset and bank commands over the socket, against a real browser controller and its
// database, with a preset manager that records load requests.
#include "jucevelmoralib/tests/BrowserTestSupport.h"
#include "testkit/ConsolePresetLibrary.h"
#include "testkit/ConsoleRig.h"
#include "testkit/RawZip.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using namespace consoletest;
namespace fs = std::filesystem;

namespace
{
// Stands in for the plug-in's preset manager: a load is written down and not carried out, so the
// current preset changes only when a test calls Loaded or SetCurrentPreset. The mutex guards the
// requests and the placed names, which are written by commands and read by the test thread.
class RecordingManager : public JuceVelmoraLib::IPresetManager
{
public:
    RecordingManager() : IPresetManager(nullptr) {}
    // Keeps the part and the path in order of arrival; tests compare the whole sequence, so an
    // extra or missing request shows up.
    void InitPresetToLoad(const JuceVelmoraLib::PresetLoadRequest& request) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.emplace_back(request.mPart, request.mPath.string());
    }
    std::vector<std::pair<uint32_t, std::string>> Requests()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequests;
    }
    // The import hook. It notes the preset's name, with " flagged" appended when the flag is set,
    // so a test can check both how often it was called and with which flag.
    void PlaceImportedPresetSamples(JuceVelmoraLib::PresetData& preset, std::vector<JuceVelmoraLib::FileToImport>&,
                                    bool flag) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPlaced.push_back(preset.mId.mName + (flag ? " flagged" : ""));
    }
    std::vector<std::string> Placed()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPlaced;
    }
    // Preferences, as the plug-in's preset manager keeps them.
    using IPresetManager::SetSlotValue;
    // Returns false and leaves out untouched when nothing was stored, which lets a caller tell
    // "never chosen" from a stored value. The slot is ignored: one map serves them all.
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t) override
    {
        const auto found = mValues.find(name);
        if (found == mValues.end())
            return false;
        out = found->second;
        return true;
    }
    // Declaring this override would hide the base's other SetSlotValue overloads, which is why the
    // using declaration stands above.
    void SetSlotValue(const std::string& name, const std::string& text, bool, uint32_t) override
    {
        mValues[name] = text;
    }
    // What a finished load leaves behind.
    void Loaded(const JuceVelmoraLib::PresetListEntry& row)
    {
        // Only the identity and the path are filled in, which is what "get_preset" and the
        // stepping commands are tested on; the parameter values stay empty.
        JuceVelmoraLib::PresetData record;
        record.mId = row.mId;
        SetCurrentPreset(record, row.mFilePath, 0);
    }

private:
    std::mutex mMutex;
    std::vector<std::pair<uint32_t, std::string>> mRequests;
    std::vector<std::string> mPlaced;
    std::map<std::string, std::string> mValues;
};

// The plug-in's parameters as the wrapper reads them: one cutoff whose value the test moves.
class CutoffWrapper : public JuceVelmoraLib::IPresetParamWrapper
{
public:
    // Keeps a reference to the caller's float, not its value, so a later change in the test is
    // seen by the next save. The float has to outlive every call to StoreParameter.
    explicit CutoffWrapper(JuceVelmoraLib::IPresetManager* manager, const float& cutoff)
        : IPresetParamWrapper(manager), mCutoff(cutoff)
    {
    }
    void ApplyParameter(const JuceVelmoraLib::PresetData&, JuceVelmoraLib::PresetParamId, int) override {}
    // Copies the value as it is at the moment of the call; this is where a save picks up the live
    // parameter.
    void StoreParameter(JuceVelmoraLib::PresetData& preset, JuceVelmoraLib::PresetParamId, int) override
    {
        preset.mParamValues["Cutoff"] = mCutoff;
    }
    std::string GetParamDisplayName(JuceVelmoraLib::PresetParamId) override { return "Cutoff"; }
    std::string GetParamName(JuceVelmoraLib::PresetParamId) override { return "Cutoff"; }
    int GetProcessorInstance(JuceVelmoraLib::PresetParamId) override { return 0; }
    // One id is enough, since the name functions answer "Cutoff" whatever id they are given.
    JuceVelmoraLib::PresetParamIdList GetPresetParamIds(unsigned, int) override { return {1}; }

private:
    const float& mCutoff;
};

// HOME points at a fresh folder for the test's life.
struct ScopedHome
{
    // The old value is copied before setenv, because the pointer from getenv may not survive the
    // change. HOME belongs to the whole process, so the console's threads see the new folder too.
    ScopedHome()
    {
        if (const char* old = std::getenv("HOME"))
            saved = old;
        ::setenv("HOME", folder.Path().c_str(), 1);
        // Exports in these tests go to Music under the home folder, so it has to exist before the
        // first one.
        fs::create_directories(folder.Path() / "Music");
    }
    ~ScopedHome()
    {
        if (!saved.empty())
            ::setenv("HOME", saved.c_str(), 1);
    }
    // Members are destroyed after the destructor's body has run, so a saved HOME is back in place
    // before this folder object goes.
    testkit::TempDir folder;
    std::string saved;
};

// Serves a library of four presets: "Init" and "Lead" in the user bank Acid, "Init" in the user
// bank Dub, and "Glow" in the factory bank. "Init" exists twice on purpose, for the ambiguous
// load. The rig is declared last and so destroyed first, before the manager that owns the browser
// and before the folders.
class ConsolePresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The files have to be on disk before the browser starts, because its population reads
        // them into the database.
        Write("Acid", "Init");
        Write("Dub", "Init");
        Write("Acid", "Lead");
        Write("Factory", "Glow", true);
        auto browser = std::make_unique<JuceVelmoraLib::PresetBrowserController>(&manager,
                                                                                 dbtest::BrowserSeams(root.Path()));
        browser->Open((root.Path() / "db.db3").string(), {"Zorvek"});
        browser->Start(false);
        // Without this wait a test could ask for a list, or count rows, while the database is
        // still being filled.
        browser->WaitForDatabasePopulation();
        // This pointer and the model's address below are taken before the browser is moved into
        // the manager. Moving a unique_ptr leaves the object where it is, so both stay valid.
        rig.host.presetBrowser = browser.get();
        manager.SetPresetDatabase(&browser->GetModel());
        manager.SetPresetsFolder(root.Path());
        manager.SetPresetBrowserController(std::move(browser));
        rig.host.presetManager = &manager;
        rig.host.temporaryFolder = tmpFolder.Path().string();
    }

    // Writes a preset file and returns its path, for example root/Zorvek/User/Acid/Lead, or
    // root/Zorvek/Factory/Factory/Glow for the factory bank. It does not touch the database: a
    // file written after the population has no row until something adds one.
    std::string Write(const std::string& bank, const std::string& name, bool factory = false)
    {
        JuceVelmoraLib::PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = bank;
        record.mId.mInstrumentId = 87;
        record.mId.mType = "Bass";
        record.mId.mIsFactory = factory;
        const fs::path path = root.Path() / "Zorvek" / (factory ? "Factory" : "User") / bank / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(JuceVelmoraLib::PresetData::WritePresetFile(path, record));
        return path.string();
    }
    // Goes through the host's pointer, so it follows whichever browser a test has put there. That
    // pointer must not be null.
    JuceVelmoraLib::PresetBrowserController& Browser() { return *rig.host.presetBrowser; }
    // Closes the library, copies the data folder to copy as "cp -a" does and serves the copy's library, as the
    // plug-in starts it in another home.
    void StartInACopy(const fs::path& copy);
    // The copy's library lists each user preset once and loads it from the copy, with no row naming the first
    // folder.
    void ExpectEachPresetOnceFromTheCopy(const fs::path& copy);
    // Counts user and factory presets together: 4 after SetUp.
    int64_t Rows() { return Browser().GetModel().GetDatabase().ExecuteInt64("SELECT COUNT(*) FROM Preset_Id"); }

    testkit::TempDir root;
    testkit::TempDir tmpFolder;
    RecordingManager manager;
    ConsoleRig rig;
};

TEST_F(ConsolePresetTest, LoadFindsOnePresetFileAndRefusesWhatItCannotName)
{
    const std::string acidInit = (root.Path() / "Zorvek/User/Acid/Init").string();
    const std::string dubInit = (root.Path() / "Zorvek/User/Dub/Init").string();
    const std::string usage =
        "Error: incorrect number of arguments in command 'load'.\nusage: load preset [bank] [instrument]";
    // The digit after "load" selects the part: "load2" asks for part 2 and plain "load" for part
    // 0. An empty name is accepted for part 1, where it requests an empty path, but for part 0 it
    // is a preset that was not found.
    const std::pair<std::string, std::string> cases[] = {
        {"load Lead", ""},
        {"load Init Acid", ""},
        {"load2 Init Dub Zorvek", ""},
        {"load1 \"\"", ""},
        {"load \"\"", "Error: preset not found."},
        {"load Nothing", "Error: preset not found."},
        {"load Init Nope", "Error: unknown bank Nope"},
        {"load Init Acid Nope", "Error: unknown instrument Nope"},
        {"load", usage},
        {"load a b c d", usage},
        {"load1", "Error: incorrect number of arguments in command 'load1'.\nusage: load1 preset [bank] [instrument]"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(rig.Ask(line), reply) << line;
    // Four of the rows succeed, so there are four requests, in the order of the table; the refused
    // rows must leave none.
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {0, (root.Path() / "Zorvek/User/Acid/Lead").string()}, {0, acidInit}, {2, dubInit}, {1, ""}};
    EXPECT_EQ(manager.Requests(), expected);

    // "Init" is in both Acid and Dub. The reply has to offer both paths without picking one, hence
    // the unchanged number of requests below. Searching with rfind from position 0 tests for a
    // prefix.
    const std::string ambiguous = rig.Ask("load Init");
    EXPECT_EQ(ambiguous.rfind("Error: ambiguous preset. Could be:\n", 0), 0u) << ambiguous;
    EXPECT_NE(ambiguous.find(acidInit), std::string::npos);
    EXPECT_NE(ambiguous.find(dubInit), std::string::npos);
    EXPECT_EQ(manager.Requests().size(), expected.size());

    // The number after --complete is the argument being completed: 1 the preset, 2 the bank, 3 the
    // instrument.
    EXPECT_EQ(rig.Ask("load In --complete 1"), "Init");
    EXPECT_EQ(rig.Ask("load Init A --complete 2"), "Acid");
    EXPECT_EQ(rig.Ask("load Init Acid Z --complete 3"), "Zorvek");
}

TEST_F(ConsolePresetTest, ListsNameBankAndInstrumentWithTheirFilters)
{
    EXPECT_EQ(rig.Ask("list factory_only"), "\"Glow\" \"Factory\" \"Zorvek\"");
    // A filter word the command does not know narrows nothing, so all four presets come back.
    const std::string all = rig.Ask("list anything");
    for (const char* line : {"\"Init\" \"Acid\" \"Zorvek\"", "\"Init\" \"Dub\" \"Zorvek\"",
                             "\"Lead\" \"Acid\" \"Zorvek\"", "\"Glow\" \"Factory\" \"Zorvek\""})
        EXPECT_NE(all.find(line), std::string::npos) << line;
    // Three line breaks for four presets: lines are separated, and the last one has no break after
    // it. The loop above does not look at their order.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3);
    // The arguments are kind, bank and instrument, applied together.
    const std::string acid = rig.Ask("list_presets user Acid Zorvek");
    EXPECT_NE(acid.find("\"Lead\" \"Acid\" \"Zorvek\""), std::string::npos);
    EXPECT_EQ(acid.find("Dub"), std::string::npos);
    // An unknown instrument is an error with its own text, whereas a bank that does not match the
    // kind, as Acid among factory presets, gives an empty list.
    EXPECT_EQ(rig.Ask("list_presets all \"\" Nope"), "Could not find instrument Nope");
    EXPECT_EQ(rig.Ask("list_presets factory Acid"), "");
}

TEST_F(ConsolePresetTest, NextAndPrevWrapAroundTheListAndFailOnAnEmptyOne)
{
    // The list is changed on the GUI thread, where the console's commands use it too. Clearing it
    // first shows that a step on an empty list fails and requests nothing.
    rig.gui->RunAndWait([this] { Browser().GetModel().ClearPresetList(); });
    EXPECT_EQ(rig.Ask("next"), "Error: failed to load preset");
    rig.gui->RunAndWait([this] { Browser().filterPresetList("", 0, false, false, 1, false, 3, false); });
    const auto rows = Browser().GetModel().GetResultList();
    ASSERT_EQ(rows.size(), 4u);
    // Starts at the last of four rows, index 3. "next" wraps to 0, "prev" wraps back to 3, and the
    // second "prev" goes to 2, its extra argument being ignored.
    rig.gui->RunAndWait([this] { Browser().LoadPresetOfRow(3); });
    EXPECT_EQ(rig.Ask("next"), "Loaded preset: " + rows[0].mId.mName);
    EXPECT_EQ(rig.Ask("prev"), "Loaded preset: " + rows[3].mId.mName);
    EXPECT_EQ(rig.Ask("prev extra"), "Loaded preset: " + rows[2].mId.mName);
    // This row's own load and the three successful steps make four; the failed "next" at the start
    // is not among them.
    EXPECT_EQ(manager.Requests().size(), 4u);
}

TEST_F(ConsolePresetTest, GetPresetShowsTheCurrentPresetAndItsParts)
{
    JuceVelmoraLib::PresetData current;
    current.mId.mName = "Lead";
    current.mId.mPackName = "Acid";
    JuceVelmoraLib::PresetDataId part;
    part.mName = "Init";
    part.mPackName = "Dub";
    // The children are the preset's parts. "get_preset1" shows the first of them, and
    // "get_preset2" is empty because there is just one.
    current.mChildren = {part};
    rig.gui->RunAndWait([&] { manager.SetCurrentPreset(current, root.Path() / "Zorvek/User/Acid/Lead", 0); });
    EXPECT_EQ(rig.Ask("get_preset"), "Lead\nAcid");
    EXPECT_EQ(rig.Ask("get_preset1"), "Init\nDub");
    EXPECT_EQ(rig.Ask("get_preset2"), "");
    EXPECT_EQ(rig.Ask("get_preset x"), AsReceived("Error: You don't need to provide arguments to this command.\n"));
}

TEST_F(ConsolePresetTest, DeleteBankRemovesOnlyAnExistingUserBank)
{
    const int64_t before = Rows();
    // An unknown bank, the factory bank, a path that climbs out of the user folder and an empty
    // name are refused alike, each reply ending with the name as it was given.
    for (const char* bank : {"Nope", "Factory", "../Zorvek", ""})
        EXPECT_EQ(rig.Ask(std::string("deletebank \"") + bank + "\""),
                  std::string("Error: could not delete bank ") + bank);
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(rig.Ask("deletebank"), AsReceived("Error: incorrect number of arguments in command 'deletebank'.\n"));
    EXPECT_EQ(rig.Ask("deletebank Acid"), "Deleted bank Acid");
    // Acid held "Init" and "Lead", so the count goes from 4 to 2, and the files go with the rows
    // while Dub's stay.
    EXPECT_EQ(Rows(), before - 2);
    EXPECT_FALSE(fs::exists(root.Path() / "Zorvek/User/Acid/Lead"));
    EXPECT_TRUE(fs::exists(root.Path() / "Zorvek/User/Dub/Init"));
}

TEST_F(ConsolePresetTest, WritesFollowTheWriteRuleAndAnExportedBankImportsBack)
{
    ScopedHome home;
    const fs::path music = home.folder.Path() / "Music";
    const std::string bankFile = (music / "acid.bank").string();
    // An absolute path that is still refused, because it lies inside the preset folder itself.
    const std::string inRoot = (root.Path() / "Zorvek/x.bank").string();
    JuceVelmoraLib::PresetData current;
    current.mId.mName = "Lead";
    current.mId.mPackName = "Acid";
    current.mId.mInstrumentId = 87;
    // "saveto" and "saveas" write the current preset, so one has to be set before the table runs.
    rig.gui->RunAndWait([&] { manager.SetCurrentPreset(current, root.Path() / "Zorvek/User/Acid/Lead", 0); });

    // Under the home folder Music is allowed but .bashrc is not. A path with ".." is judged by
    // where it leads, here /etc/y, while the reply quotes it as typed. A relative path is refused
    // by "export", yet "saveto" takes it and puts the file in the host's temporary folder.
    const std::pair<std::string, std::string> cases[] = {
        {"export Acid /etc/x", "Error: path not allowed: /etc/x"},
        {"export Acid " + (home.folder.Path() / ".bashrc").string(),
         "Error: path not allowed: " + (home.folder.Path() / ".bashrc").string()},
        {"export Acid /tmp/a/../../etc/y", "Error: path not allowed: /tmp/a/../../etc/y"},
        {"export Acid \"" + inRoot + "\"", "Error: path not allowed: " + inRoot},
        {"export Acid relative.bank", "Error: path must be absolute: relative.bank"},
        {"export Acid",
         "Error: incorrect number of arguments in command 'export'.\nusage:\nexport bank_name path_to_file :"},
        {"saveto /etc/x", "Error: path not allowed: /etc/x"},
        {"saveto", "Error: missing argument for command 'saveto'.\nusage: saveto filepath"},
        {"saveto copy.preset", ""},
        {"saveto " + (music / "copy.preset").string(), ""},
        {"saveas Acid", "Error: incorrect number of arguments in command 'saveas'.\nusage: saveas bank name"},
        {"saveas ../up Name", "Error: invalid bank or preset name."},
        {"saveas Bank .hidden", "Error: invalid bank or preset name."},
        {"saveas Mine Copy", "saved"},
        {"export Acid " + bankFile, "Export ok !"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(rig.Ask(line), reply) << line;
    // A refusal must come before anything is created, so the paths are checked on disk as well as
    // in the replies.
    EXPECT_FALSE(fs::exists("/etc/x"));
    EXPECT_FALSE(fs::exists(inRoot));
    EXPECT_TRUE(fs::is_regular_file(tmpFolder.Path() / "copy.preset"));
    EXPECT_TRUE(fs::is_regular_file(music / "copy.preset"));
    // Fatal, since the import at the end reads this file.
    ASSERT_TRUE(fs::is_regular_file(bankFile));

    // Opening a FIFO for reading blocks until a writer appears. The import has to look at the
    // file's type before it opens it, or this request would hang.
    ASSERT_EQ(::mkfifo((music / "fifo.bank").c_str(), 0600), 0);
    // Counted after the table, so that whatever "saveas" added is not taken for the work of the
    // imports below.
    const int64_t before = Rows();
    EXPECT_EQ(rig.Ask("import " + (music / "fifo.bank").string()),
              "Error: not a regular file: " + (music / "fifo.bank").string());
    EXPECT_EQ(rig.Ask("import relative.bank"), "Error: path must be absolute: relative.bank");
    EXPECT_EQ(rig.Ask("import /nodot").rfind("Error: ", 0), 0u);
    // This file exists and has an extension, so it reaches the import and fails there. Only the
    // start of the reply is compared, as the reason follows it.
    EXPECT_EQ(rig.Ask("import " + (music / "copy.preset").string())
                  .rfind("Error: An error occured while importing " + (music / "copy.preset").string() + ": ", 0),
              0u);
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(manager.Placed().empty());
    EXPECT_EQ(rig.Ask("import " + bankFile), "");
    // The bank file holds Acid's "Init" and "Lead". Acid is still in the library, and both are
    // added as new rows all the same.
    EXPECT_EQ(Rows(), before + 2);
    EXPECT_EQ(manager.Placed().size(), 2u) << "each imported preset goes through the manager's import hook";
    for (const std::string& name : manager.Placed())
        EXPECT_EQ(name.find(" flagged"), std::string::npos) << name;
}

// "saveas" writes the parameters' values of the moment, not those of the preset loaded last.
TEST_F(ConsolePresetTest, SaveAsWritesTheCurrentValues)
{
    // Three different values tell the sources apart: 0.5 is in the loaded preset, 0.33 is live
    // during the save, and 0.7 is set after it.
    float cutoff = 0.33f;
    manager.SetPresetParamWrapper(std::make_unique<CutoffWrapper>(&manager, cutoff));
    JuceVelmoraLib::PresetData loaded;
    loaded.mId.mName = "Init";
    loaded.mId.mPackName = "Acid";
    loaded.mId.mInstrumentId = 87;
    loaded.mParamValues["Cutoff"] = 0.5f;
    manager.SetCurrentPreset(loaded, root.Path() / "Zorvek/User/Acid/Init", 0);

    EXPECT_EQ(rig.Ask("saveas Keep T1"), "saved");
    // Moved after the reply has come, so a file that held 0.7 would mean the value was read too
    // late.
    cutoff = 0.7f;
    // The arguments of "saveas" are bank and name, which gives User/Keep/T1 under the instrument's
    // folder.
    const fs::path saved = root.Path() / "Zorvek/User/Keep/T1";
    JuceVelmoraLib::PresetData record;
    ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetFile(saved, record, 0)) << saved;
    EXPECT_EQ(record.mId.mName, "T1");
    EXPECT_EQ(record.mId.mPackName, "Keep");
    // 0.5 here would mean that the loaded preset was written out again without asking the
    // parameter wrapper.
    EXPECT_FLOAT_EQ(record.mParamValues["Cutoff"], 0.33f);
    // The preset loaded stays the current one.
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Init");
}

// A file the import refuses is answered with the reason, after the import's own words, and adds nothing.
TEST_F(ConsolePresetTest, ARefusedImportSaysWhy)
{
    testkit::TempDir files;
    const fs::path plain = files.Write("passwd", "root:x:0:0:root:/root:/bin/bash\n");
    // The dot is in the folder's name. Only the file's own name may count, so this is refused as
    // having no extension, like the one above.
    const fs::path inDottedFolder = files.Write("conf.d/passwd", "x");
    const fs::path notZip = files.Write("text.bank", "not an archive at all, only some words");
    // 0120777 is the Unix mode of a symbolic link. A zip entry keeps its mode in the upper 16 bits
    // of its external attributes, hence the shift by 16.
    const fs::path link = files.Write("link.bank", testkit::RawZip({{"Init", "/etc/passwd", 0120777u << 16}}));
    // The entry holds four bytes but declares 0x7FFFFFFF, which is the 2147483647 expected in the
    // reason below: the declared size alone is enough for the refusal.
    const fs::path bomb = files.Write("bomb.bank", testkit::RawZip({{"Init", "tiny", 0, 0x7FFFFFFFu}}));
    const std::string noExtension =
        "Error: the file name has no extension (a preset bank, a playlist or a SysEx file is expected): ";
    EXPECT_EQ(rig.Ask("import " + plain.string()), noExtension + plain.string());
    EXPECT_EQ(rig.Ask("import " + inDottedFolder.string()), noExtension + inDottedFolder.string());

    const int64_t before = Rows();
    const std::pair<fs::path, std::string> refused[] = {
        {notZip, "it is not a preset bank"},
        {link, "the entry Init is not a preset"},
        {bomb, "uncompressed size 2147483647"},
    };
    for (const auto& [path, reason] : refused)
    {
        const std::string reply = rig.Ask("import " + path.string());
        const std::string start = "Error: An error occured while importing " + path.string() + ": ";
        EXPECT_EQ(reply.rfind(start, 0), 0u) << reply;
        // The search starts behind the prefix, so words in the file's path cannot pass for the
        // reason.
        EXPECT_NE(reply.find(reason, start.size()), std::string::npos) << reply;
        // The reason is the user's: no source location.
        EXPECT_EQ(reply.find(".cpp:"), std::string::npos) << reply;
    }
    // One count for all three archives: none of them may add a row, not even one that fails
    // partway.
    EXPECT_EQ(Rows(), before);
}

TEST_F(ConsolePresetTest, SmoothTransitionAndAMissingBrowser)
{
    EXPECT_EQ(rig.Ask("smooth_preset_transition on"), "Successfully enabled smooth preset transition");
    EXPECT_EQ(rig.Ask("smooth_preset_transition off"), "Successfully disabled smooth preset transition");
    EXPECT_EQ(rig.Ask("smooth_preset_transition"), "Error: invalid parameter, please use 'on' or 'off'");
    // Two entries for three commands: the call without an argument was answered with an error and
    // never reached the host.
    EXPECT_EQ(rig.host.transitions, (std::vector<bool> {true, false}));
    // Only the host's pointer is cleared; the manager still owns the browser. Completion needs the
    // browser as well, so it gives the same error as the commands.
    rig.host.presetBrowser = nullptr;
    for (const char* line : {"list", "next", "load x", "deletebank x", "save", "load x --complete 1"})
        EXPECT_EQ(rig.Ask(line), "Error: The preset Browser Controller hasn't been created yet") << line;
}

// A database that could not be opened (its folder unwritable, full or gone) leaves a browser without a model:
// every command that needs the library answers why instead of reaching into it.
TEST_F(ConsolePresetTest, ABrowserWithoutItsDatabaseAnswersEveryLibraryCommandWithAnError)
{
    // A second browser beside the fixture's, which stays open and is put back at the end.
    auto unopened = std::make_unique<JuceVelmoraLib::PresetBrowserController>(&manager,
                                                                              dbtest::BrowserSeams(root.Path()));
    // The folder "gone" does not exist, so the database cannot be created in it. Start returns
    // false, and the notice names the missing folder as the reason.
    ASSERT_FALSE(unopened->Start((root.Path() / "gone/db.db3").string(), {"Zorvek"}, false));
    ASSERT_FALSE(unopened->HasModel());
    EXPECT_EQ(unopened->GetLibraryNotice(),
              std::string(JuceVelmoraLib::PresetBrowserController::kUnavailableNotice) + ", which is missing");
    JuceVelmoraLib::PresetBrowserController* opened = rig.host.presetBrowser;
    rig.host.presetBrowser = unopened.get();
    const std::string archive = (tmpFolder.Path() / "Acid.zip").string();
    // Reading, stepping, completion and writing are all here, because each of them has to check
    // for the model before using it.
    for (const std::string& line :
         {std::string("list"), std::string("list factory_only"), std::string("list_presets"), std::string("next"),
          std::string("prev"), std::string("load Init Acid"), std::string("load x --complete 1"),
          std::string("export Acid ") + archive, std::string("deletebank Acid"), std::string("save"),
          std::string("import ") + archive})
        EXPECT_EQ(rig.Ask(line), "Error: The preset library is unavailable: its database could not be opened") << line;
    // The commands must fail before they touch the disk: "export" leaves no archive behind and
    // "deletebank" leaves Acid's files in place.
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_TRUE(fs::exists(root.Path() / "Zorvek/User/Acid/Init"));
    // The host must not keep pointing at unopened, which is a local and ends with this test.
    rig.host.presetBrowser = opened;
}

// A bundle's preset folder holding the factory bank "Init" and "Pluck".
fs::path WriteBundledFactoryBank(const fs::path& bundle)
{
    // The layout is the data folder's own, bundle/Zorvek/Factory/Factory/name, so the returned
    // folder can be given to a browser as its factory preset root.
    for (const char* name : {"Init", "Pluck"})
    {
        JuceVelmoraLib::PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = "Factory";
        record.mId.mInstrumentId = 87;
        record.mId.mType = "Bass";
        record.mId.mIsFactory = true;
        const fs::path path = bundle / "Zorvek/Factory/Factory" / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(JuceVelmoraLib::PresetData::WritePresetFile(path, record));
    }
    return bundle;
}

// The same with the bundle's factory bank: it lists and loads from memory, every write answers why it cannot be
// made, and the data folder is left as it was.
TEST_F(ConsolePresetTest, WithoutItsDatabaseTheFactoryBankStillListsAndLoads)
{
    const fs::path bundle = WriteBundledFactoryBank(root.Path() / "bundle/preset");
    JuceVelmoraLib::PresetBrowserControllerSeams seams = dbtest::BrowserSeams(root.Path());
    // This is what separates the test from the one above: with a factory root the browser has
    // something to serve even though its database cannot be opened.
    seams.factoryPresetRoot = bundle.string();
    std::unique_ptr<JuceVelmoraLib::PresetBrowserController> unopened;
    rig.gui->RunAndWait([&] {
        unopened = std::make_unique<JuceVelmoraLib::PresetBrowserController>(&manager, seams);
        // Start still reports failure although the factory bank is available; IsFactoryBankOnly is
        // what tells the two states apart.
        EXPECT_FALSE(unopened->Start((root.Path() / "gone/db.db3").string(), {"Zorvek"}, true));
    });
    ASSERT_TRUE(unopened->IsFactoryBankOnly());
    EXPECT_EQ(unopened->GetLibraryNotice(),
              std::string(JuceVelmoraLib::PresetBrowserController::kUnavailableNotice) + ", which is missing");
    JuceVelmoraLib::PresetBrowserController* opened = rig.host.presetBrowser;
    rig.host.presetBrowser = unopened.get();

    // The requested paths are compared as text, so they are brought to canonical form first; a
    // temporary folder may be reached through a symbolic link.
    const std::string init = fs::weakly_canonical(bundle / "Zorvek/Factory/Factory/Init").string();
    const std::string pluck = fs::weakly_canonical(bundle / "Zorvek/Factory/Factory/Pluck").string();
    // The user's presets are not listed, and the reply says why.
    EXPECT_EQ(rig.Ask("list"),
              "\"Init\" \"Factory\" \"Zorvek\"\n\"Pluck\" \"Factory\" \"Zorvek\"\nUser presets are not "
              "listed: " +
                  unopened->GetLibraryNotice());
    // Asking for factory presets alone leaves nothing out, so this reply does not carry the note
    // about user presets.
    EXPECT_EQ(rig.Ask("list factory_only"), "\"Init\" \"Factory\" \"Zorvek\"\n\"Pluck\" \"Factory\" \"Zorvek\"");
    EXPECT_EQ(rig.Ask("load Init Factory"), "");
    ASSERT_FALSE(manager.Requests().empty());
    EXPECT_EQ(manager.Requests().back(), std::make_pair(0u, init));
    const std::string next = rig.Ask("next");
    const std::string prev = rig.Ask("prev");
    EXPECT_EQ(next.rfind("Loaded preset: ", 0), 0u) << next;
    EXPECT_EQ(prev.rfind("Loaded preset: ", 0), 0u) << prev;
    // One load and two steps. This is fatal because the loop below indexes from the end of the
    // requests, and a shorter list would make the subtraction wrap.
    ASSERT_GE(manager.Requests().size(), 3u);
    // With two presets a step may land on either, so the check is that both steps asked for one of
    // the bundle's files.
    for (size_t i = manager.Requests().size() - 2; i < manager.Requests().size(); ++i)
        EXPECT_TRUE(manager.Requests()[i].second == init || manager.Requests()[i].second == pluck)
            << manager.Requests()[i].second;

    // A real preset file with an extension, so the import has no reason to refuse it except the
    // missing library.
    ASSERT_TRUE(fs::copy_file(root.Path() / "Zorvek/User/Acid/Init", tmpFolder.Path() / "Init.zvp"));
    for (const std::string& line :
         {std::string("save"), std::string("saveas Acid Other"), std::string("deletebank Factory"),
          "import " + (tmpFolder.Path() / "Init.zvp").string()})
        EXPECT_EQ(rig.Ask(line), "Error: The preset library is unavailable: its database could not be opened") << line;
    // None of the failed writes may create the missing database folder as a side effect.
    EXPECT_FALSE(fs::exists(root.Path() / "gone"));
    EXPECT_TRUE(fs::exists(bundle / "Zorvek/Factory/Factory/Init"));
    EXPECT_FALSE(fs::exists(root.Path() / "Zorvek/User/Acid/Other"));
    rig.host.presetBrowser = opened;
    // Destroyed on the GUI thread, where it was made, and only after the host has let go of it.
    rig.gui->RunAndWait([&] { unopened.reset(); });
}

// The reply's lines, in any order.
std::multiset<std::string> Lines(const std::string& reply)
{
    // A multiset keeps repeated lines, so a preset listed twice does not compare equal to one
    // listed once. An empty reply gives an empty set.
    std::multiset<std::string> lines;
    std::istringstream in(reply);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

// The data folder deleted while the plug-in runs: the library's rows outlive their files. The factory bank still
// lists and exports from the bundle's copies, and a user preset whose file is gone is not listed.
TEST_F(ConsolePresetTest, WithTheDataFolderDeletedTheFactoryBankListsAndExportsFromTheBundle)
{
    ScopedHome home;
    const fs::path bundle = WriteBundledFactoryBank(root.Path() / "bundle/preset");
    // A data folder of its own, because the test deletes it whole and the fixture's library is
    // needed again at the end.
    testkit::TempDir data;
    // The factory presets now exist twice, in the bundle and in the data folder. The population
    // reads the data folder, so the rows name the files that are about to vanish.
    fs::copy(bundle / "Zorvek", data.Path() / "Zorvek", fs::copy_options::recursive);
    JuceVelmoraLib::PresetData mine;
    mine.mId.mName = "Mine";
    mine.mId.mPackName = "Acid";
    mine.mId.mInstrumentId = 87;
    mine.mId.mType = "Bass";
    fs::create_directories(data.Path() / "Zorvek/User/Acid");
    ASSERT_TRUE(JuceVelmoraLib::PresetData::WritePresetFile(data.Path() / "Zorvek/User/Acid/Mine", mine));
    JuceVelmoraLib::PresetBrowserControllerSeams seams = dbtest::BrowserSeams(data.Path());
    seams.factoryPresetRoot = bundle.string();
    std::unique_ptr<JuceVelmoraLib::PresetBrowserController> browser;
    rig.gui->RunAndWait([&] {
        browser = std::make_unique<JuceVelmoraLib::PresetBrowserController>(&manager, seams);
        browser->Open((data.Path() / "db.db3").string(), {"Zorvek"});
        browser->Start(false);
        browser->WaitForDatabasePopulation();
        // The manager has to use the same library as the host's browser; both are switched over
        // here and switched back at the end.
        manager.SetPresetDatabase(&browser->GetModel());
    });
    JuceVelmoraLib::PresetBrowserController* opened = rig.host.presetBrowser;
    rig.host.presetBrowser = browser.get();
    const std::multiset<std::string> factory = {"\"Init\" \"Factory\" \"Zorvek\"", "\"Pluck\" \"Factory\" \"Zorvek\""};
    std::multiset<std::string> all = factory;
    all.insert("\"Mine\" \"Acid\" \"Zorvek\"");
    // The starting point, with all three presets present. It is fatal, since the later comparisons
    // mean nothing without it.
    ASSERT_EQ(Lines(rig.Ask("list")), all);

    // The database file goes with the folder, but an open file stays usable on Linux after its
    // name is removed, so the rows can still be read.
    fs::remove_all(data.Path());
    EXPECT_EQ(Lines(rig.Ask("list")), factory);
    EXPECT_EQ(Lines(rig.Ask("list_presets user")), std::multiset<std::string>());
    const fs::path bankFile = home.folder.Path() / "Music/factory.bank";
    EXPECT_EQ(rig.Ask("export Factory " + bankFile.string()), "Export ok !");
    std::vector<JuceVelmoraLib::PresetData> exported;
    std::vector<JuceVelmoraLib::PresetDataId> failed;
    // The exported bank is read back directly, without the console, to show that the presets
    // themselves are in it and not just an "ok" in the reply.
    ASSERT_TRUE(JuceVelmoraLib::Import(bankFile, exported, failed, {}, tmpFolder.Path()));
    std::multiset<std::string> names;
    for (const auto& preset : exported)
        names.insert(preset.mId.mName);
    EXPECT_EQ(names, (std::multiset<std::string> {"Init", "Pluck"}));

    rig.host.presetBrowser = opened;
    rig.gui->RunAndWait([&] {
        // The manager still points at this browser's model, so it is given the first one's before
        // the browser is destroyed.
        manager.SetPresetDatabase(&opened->GetModel());
        browser.reset();
    });
}

// A new library lists nothing until its first population has filled it: from the start's first moment the
// factory bank answers (listed, found by its bank, loaded), and once the library is filled the library does.
TEST_F(ConsolePresetTest, ANewLibraryAnswersWithTheFactoryBankFromTheFirstMoment)
{
    const fs::path bundle = WriteBundledFactoryBank(root.Path() / "bundle/preset");
    JuceVelmoraLib::PresetBrowserControllerSeams seams = dbtest::BrowserSeams(root.Path());
    seams.factoryPresetRoot = bundle.string();
    // The population waits for its delay (here for the call below, as for an opened browser).
    seams.populationDelayMs = 60000;
    std::unique_ptr<JuceVelmoraLib::PresetBrowserController> fresh;
    rig.gui->RunAndWait([&] {
        fresh = std::make_unique<JuceVelmoraLib::PresetBrowserController>(&manager, seams);
        // The database file is new and empty, and opening it succeeds: unlike in the tests above,
        // the factory bank serves here only until the library is filled.
        EXPECT_TRUE(fresh->Start((root.Path() / "fresh.db3").string(), {"Zorvek"}, true));
    });
    JuceVelmoraLib::PresetBrowserController* opened = rig.host.presetBrowser;
    rig.host.presetBrowser = fresh.get();

    const std::string init = fs::weakly_canonical(bundle / "Zorvek/Factory/Factory/Init").string();
    // Nothing has been scanned yet, so this can be answered only from the bundle, and the request
    // must name the bundle's file.
    EXPECT_EQ(rig.Ask("load Init Factory"), "");
    ASSERT_FALSE(manager.Requests().empty());
    EXPECT_EQ(manager.Requests().back(), std::make_pair(0u, init));
    EXPECT_EQ(rig.Ask("list"),
              "\"Init\" \"Factory\" \"Zorvek\"\n\"Pluck\" \"Factory\" \"Zorvek\"\nUser presets are not "
              "listed: The preset library is being filled from the preset folder");
    EXPECT_EQ(fresh->GetLibraryNotice(), "") << "a library being filled is no fault to tell";
    EXPECT_EQ(rig.Ask("deletebank Acid"),
              "Error: The preset library is being filled from the preset folder: try again in a moment");

    // Starts the population now, in place of the 60 seconds set above; until this call the library
    // is certain to be empty.
    rig.gui->RunAndWait([&] { fresh->BeginDelayedPopulation(); });
    EXPECT_TRUE(fresh->PackExists("Factory")) << "the factory bank serves while the library fills";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool scanned = false;
    // Readiness is asked on the GUI thread, with a 10 ms pause between tries. The deadline turns a
    // population that never ends into a failure instead of a hang.
    while (!scanned && std::chrono::steady_clock::now() < deadline)
    {
        rig.gui->RunAndWait([&] { scanned = fresh->IsPopulationTaskReady(); });
        if (!scanned)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(scanned) << "the library's first population never ended";
    // A preset saved after the scan, before the library serves, is in the library it then serves.
    JuceVelmoraLib::PresetDataId saved;
    saved.mName = "Saved";
    saved.mPackName = "Acid";
    saved.mInstrumentId = 87;
    saved.mType = "Bass";
    // The scan is over, so writing the file does not bring it into the library; the row comes from
    // AddOrUpdatePreset below.
    const std::string savedPath = Write("Acid", "Saved");
    // The three steps share one turn of the GUI thread, so the browser's own timer cannot run
    // between them and switch to the library early. Adding the preset does not end the
    // factory-only state; the timer call does.
    rig.gui->RunAndWait([&] {
        EXPECT_NE(fresh->AddOrUpdatePreset(saved, savedPath, 0, true), 0);
        EXPECT_TRUE(fresh->IsFactoryBankOnly());
        fresh->timerCallback(0);
    });
    ASSERT_FALSE(fresh->IsFactoryBankOnly()) << "the filled library does not serve";
    // "Glow" is in the data folder but not in the bundle, so finding it shows that the library has
    // taken over.
    EXPECT_EQ(rig.Ask("load Glow Factory"), "");
    EXPECT_EQ(manager.Requests().back(), std::make_pair(0u, (root.Path() / "Zorvek/Factory/Factory/Glow").string()));
    EXPECT_EQ(rig.Ask("load Lead Acid"), "");
    EXPECT_EQ(rig.Ask("load Saved Acid"), "");
    // The four presets from SetUp and "Saved"; the bundle's "Init" and "Pluck" are not counted
    // among them.
    EXPECT_EQ(fresh->GetModel().GetDatabase().ExecuteInt64("SELECT COUNT(*) FROM Preset_Id"), 5);

    rig.host.presetBrowser = opened;
    rig.gui->RunAndWait([&] { fresh.reset(); });
    manager.SetPresetDatabase(&opened->GetModel());
}
} // namespace

// A step starts from the preset loaded last, whichever command loaded it, and answers once that load has
// ended: "get_preset" right after it names the preset the step chose.
TEST_F(ConsolePresetTest, StepsStartFromThePresetLoadedLastAndAnswerOnceItIsLoaded)
{
    rig.gui->RunAndWait([this] { Browser().filterPresetList("", 0, false, false, 1, false, 3, false); });
    const auto rows = Browser().GetModel().GetResultList();
    ASSERT_EQ(rows.size(), 4u);
    // Looks up a row by name and bank, since "Init" occurs in two banks. The list's size stands
    // for "not found", which the ASSERT_LT below catches.
    const auto index = [&](const std::string& name, const std::string& bank) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].mId.mName == name && rows[i].mId.mPackName == bank)
                return i;
        return rows.size();
    };
    // A finished load: the one the console asked for last.
    const auto finish = [&] {
        // The manager only records requests, so the test ends the load itself: it finds the row
        // with the requested path and makes it the current preset.
        const std::string path = manager.Requests().back().second;
        for (const auto& row : rows)
            if (row.mFilePath == path)
                rig.gui->RunAndWait([&] { manager.Loaded(row); });
    };
    ASSERT_EQ(rig.Ask("next"), "Loaded preset: " + rows[0].mId.mName);
    finish();
    // Loads "Lead" and steps forward, then "Glow" and back, then "Lead" and back. Each load goes
    // through the "load" command, so a step that went on from the previous step's place would
    // answer with the wrong name.
    const std::pair<const char*, int> steps[] = {{"Lead", 1}, {"Glow", -1}, {"Lead", -1}};
    for (const auto& [name, step] : steps)
    {
        const size_t loaded = index(name, name == std::string("Glow") ? "Factory" : "Acid");
        ASSERT_LT(loaded, rows.size());
        ASSERT_EQ(rig.Ask(std::string("load ") + name), "");
        finish();
        // Adding the size before the step keeps the index in range going backwards: from row 0 of
        // 4 with step -1 it is (0 + 4 - 1) % 4 = 3.
        const auto& expected = rows[(loaded + rows.size() + step) % rows.size()];
        // The step's load takes a while: its reply waits for it.
        rig.host.loading = true;
        // The request below blocks the test thread until it is answered, so another thread has to
        // end the load.
        std::thread loader([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The loading flag falls and the preset changes in one turn of the GUI thread, so the
            // console cannot see the load as ended while the old preset is still current.
            rig.gui->RunAndWait([&] {
                rig.host.loading = false;
                manager.Loaded(expected);
            });
        });
        EXPECT_EQ(rig.Ask(step > 0 ? "next" : "prev"), "Loaded preset: " + expected.mId.mName) << name;
        // Had the step answered before its load ended, this would still name the preset loaded
        // before it.
        EXPECT_EQ(rig.Ask("get_preset"), expected.mId.mName + "\n" + expected.mId.mPackName) << name;
        // The thread uses locals of this pass by reference, so it must end before the pass does.
        loader.join();
    }
}

// Before any editor shows the list, it is already in the order the browser's header gives it from the stored
// choices (featured order unless turned off, favourites first when chosen), so "next" walks the browser's order.
TEST_F(ConsolePresetTest, TheListHasTheBrowsersStoredOrderBeforeAnyEditor)
{
    using Controller = JuceVelmoraLib::PresetBrowserController;
    struct Case
    {
        // An empty optional means the preference is not stored at all, which is different from
        // storing 0: the first case tests the defaults, the second a choice.
        std::optional<float> featured;
        std::optional<float> favorites;
        bool featuredOrder;
        bool favouritesFirst;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, false},
        {0.0f, std::nullopt, false, false},
        {1.0f, 1.0f, true, true},
    };
    for (const Case& c : cases)
    {
        // Preferences live in the manager, so a new one for each case keeps a choice from leaking
        // into the next.
        RecordingManager fresh;
        if (c.featured)
            JuceVelmoraLib::SetPreferenceValue(fresh, Controller::kFeaturedOrderPreference, *c.featured, false, 0);
        if (c.favorites)
            JuceVelmoraLib::SetPreferenceValue(fresh, Controller::kFavoritesFirstPreference, *c.favorites, false, 0);
        // The preferences are stored by now, so the browser finds them from its first moment.
        Controller browser(&fresh, dbtest::BrowserSeams(root.Path()));
        browser.Open((root.Path() / "db.db3").string(), {"Zorvek"});
        browser.Start(false);
        EXPECT_EQ(browser.GetModel().mListFilter.featuredOrder, c.featuredOrder);
        EXPECT_EQ(browser.GetModel().mListFilter.favouritesFirst, c.favouritesFirst);
        // The database was already filled by SetUp, so the list is complete without waiting for
        // this browser's population.
        EXPECT_EQ(browser.GetModel().GetResultList().size(), 4u);
    }
}

namespace
{
// The fixture's data folder on a small file system of its own, which a test fills up; skipped where it cannot
// be mounted.
class ConsoleFullDiskTest : public ConsolePresetTest
{
protected:
    // The mount has to come before the base SetUp: files written earlier would be hidden beneath
    // it. Mounting needs privileges, and where it fails the skip returns from here with no library
    // set up.
    void SetUp() override
    {
        if (::mount("tmpfs", root.Path().c_str(), "tmpfs", 0, "size=8m") != 0)
            GTEST_SKIP() << "cannot mount a small file system here";
        mMounted = true;
        ConsolePresetTest::SetUp();
    }
    // Runs after a skip as well, hence the flag. The database is still open at this point because
    // the fixture's members outlive TearDown; MNT_DETACH takes the mount away at once and lets it
    // end when its last user is gone.
    void TearDown() override
    {
        if (mMounted)
            ::umount2(root.Path().c_str(), MNT_DETACH);
    }
    // Takes every free block of the file system, also those the database's log would reuse.
    void Fill()
    {
        // Appends blocks of 4096 bytes until a write fails. The flush matters: without it the
        // stream could hold data in its buffer and not yet notice that the disk is full.
        const auto fill = [this] {
            std::ofstream filler(root.Path() / "filler", std::ios::binary | std::ios::app);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size()))
                filler.flush();
        };
        fill();
        // Truncating the write-ahead log gives its blocks back to the file system. The second fill
        // takes those too; otherwise a small transaction could still succeed.
        Browser().GetModel().GetDatabase().Execute("PRAGMA wal_checkpoint(TRUNCATE)");
        fill();
    }
    void Free() { fs::remove(root.Path() / "filler"); }
    // Joins through the bank's name, so the count is for one bank, where Rows counts the whole
    // table.
    int64_t BankRows(const std::string& bank)
    {
        return Browser().GetModel().GetDatabase().ExecuteInt64(JuceVelmoraLib::SqlText(
            "SELECT COUNT(*) FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack WHERE p.name = ?", {bank}));
    }
    bool mMounted = false;
};

// On a full disk a bank is deleted whole or not at all: its files stay with its rows, and the reply says so; an
// import that saves nothing answers an error. Once there is room both work.
TEST_F(ConsoleFullDiskTest, DeletingABankOrImportingOnAFullDiskKeepsFilesAndRowsTogether)
{
    ScopedHome home;
    // The home folder is outside the small file system, so this bank file is not affected when the
    // disk is filled.
    const std::string bankFile = (home.folder.Path() / "Music/dub.bank").string();
    // Exported while there is room, to have a good file whose import can fail for no reason but
    // the full disk.
    ASSERT_EQ(rig.Ask("export Dub " + bankFile), "Export ok !");
    ASSERT_EQ(BankRows("Acid"), 2);
    const int64_t before = Rows();

    Fill();
    EXPECT_EQ(rig.Ask("deletebank Acid"), "Error: could not delete bank Acid");
    // Rows and files are both checked: a delete that got halfway would leave one without the
    // other.
    EXPECT_EQ(BankRows("Acid"), 2);
    EXPECT_TRUE(fs::exists(root.Path() / "Zorvek/User/Acid/Init"));
    EXPECT_TRUE(fs::exists(root.Path() / "Zorvek/User/Acid/Lead"));
    const std::string imported = rig.Ask("import " + bankFile);
    EXPECT_EQ(imported.rfind("Error: An error occured while importing " + bankFile + ": ", 0), 0u) << imported;
    // Neither the failed delete nor the failed import may have changed the table.
    EXPECT_EQ(Rows(), before);

    Free();
    EXPECT_EQ(rig.Ask("deletebank Acid"), "Deleted bank Acid");
    EXPECT_EQ(BankRows("Acid"), 0);
    EXPECT_FALSE(fs::exists(root.Path() / "Zorvek/User/Acid/Lead"));
    EXPECT_EQ(rig.Ask("import " + bankFile), "");
    // Acid's two presets are gone and Dub's one is imported a second time: 4 - 2 + 1 = 3.
    EXPECT_EQ(Rows(), before - 2 + 1);
}
} // namespace

TEST(ConsoleLargeLibrary, AListLongerThanAReplyArrivesCutAtALineWithTheMarker)
{
    // Declared before the rig, so the library is still there while the rig's console is being
    // destroyed.
    ConsolePresetLibrary library(6000, ZORVEK_SQLITE_SHIM);
    ConsoleRig rig;
    rig.host.presetBrowser = library.browser.get();
    const std::string reply = rig.Ask("list");
    const std::string marker = "\nError: reply truncated (limit ";
    // Searched from the end, as the marker has to be the last thing in the reply.
    const size_t cut = reply.rfind(marker);
    ASSERT_NE(cut, std::string::npos) << reply.size();
    // The limit of 262144 bytes includes the marker. The lower bound below guards against a reply
    // that is cut far too early, and 8 is the length of " bytes).".
    EXPECT_LE(reply.size(), 262144u);
    EXPECT_GT(reply.size(), 100000u);
    EXPECT_EQ(reply.substr(reply.size() - 8), " bytes).");
    // Whole lines only before the marker.
    const std::string lines = reply.substr(0, cut);
    // A listed line ends with a quotation mark, so a cut in the middle of a line would most likely
    // show here. Fewer than 6000 breaks confirm that lines were left out.
    EXPECT_EQ(lines.back(), '"');
    EXPECT_EQ(lines.rfind("\"Preset ", 0), 0u);
    EXPECT_LT(std::count(lines.begin(), lines.end(), '\n'), 6000);
}

// In a first session the preset loaded at start-up is not the browser's current entry: "next" and "prev" step from
// its place in the list all the same.
TEST_F(ConsolePresetTest, NextAndPrevStepFromThePresetLoadedAtStartUp)
{
    rig.gui->RunAndWait([this] { Browser().filterPresetList("", 0, false, false, 1, false, 3, false); });
    const auto rows = Browser().GetModel().GetResultList();
    ASSERT_EQ(rows.size(), 4u);
    for (const bool next : {true, false})
    {
        // Set up anew for each direction, because the first step moves the browser's current
        // entry. From row 1, "next" must reach row 2 and "prev" row 0.
        rig.gui->RunAndWait([&] {
            Browser().GetModel().ClearCurrentPreset();
            manager.Loaded(rows[1]);
        });
        EXPECT_EQ(rig.Ask(next ? "next" : "prev"), "Loaded preset: " + rows[next ? 2 : 0].mId.mName);
    }
}

// An ASSERT in here returns from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void ConsolePresetTest::StartInACopy(const fs::path& copy)
{
    // The pointers to the browser and its model are dropped before the browser is destroyed, which
    // closes the database so that its files are copied at rest.
    rig.host.presetBrowser = nullptr;
    manager.SetPresetDatabase(nullptr);
    rig.gui->RunAndWait([&] { manager.SetPresetBrowserController(nullptr); });
    // The files keep their times, so the copy's start finds none of them changed.
    fs::copy(root.Path(), copy, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(root.Path()))
        fs::last_write_time(copy / entry.path().lexically_relative(root.Path()), entry.last_write_time());
    // The first folder must still be there: a browser that trusted the old rows would find their
    // files and load them from the wrong place.
    ASSERT_TRUE(fs::exists(root.Path() / "Zorvek/User/Acid/Init"));

    std::unique_ptr<JuceVelmoraLib::PresetBrowserController> browser;
    rig.gui->RunAndWait([&] {
        browser = std::make_unique<JuceVelmoraLib::PresetBrowserController>(&manager, dbtest::BrowserSeams(copy));
        browser->Open((copy / "db.db3").string(), {"Zorvek"});
        browser->Start(false);
    });
    browser->WaitForDatabasePopulation();
    // The library serves once its timer has seen the population end, as in the plug-in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool serving = false;
    while (!serving && std::chrono::steady_clock::now() < deadline)
    {
        // Calls the timer by hand and looks at the outcome in the same turn of the GUI thread. The
        // loop is needed because one call may come too early.
        rig.gui->RunAndWait([&] {
            browser->timerCallback(0);
            serving = !browser->IsFactoryBankOnly();
        });
        if (!serving)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(serving) << "the copied library never served";
    // As in SetUp, the plain pointers are taken before the manager receives the browser; the
    // presets folder moves to the copy along with them.
    rig.host.presetBrowser = browser.get();
    manager.SetPresetDatabase(&browser->GetModel());
    manager.SetPresetsFolder(copy);
    rig.gui->RunAndWait([&] { manager.SetPresetBrowserController(std::move(browser)); });
    // The console answers from the library once the start's last writes have let go of it.
    const auto listed = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // An empty reply means the library is not ready to list yet, so the question is repeated for
    // up to 60 seconds.
    while (rig.Ask("list_presets all").empty() && std::chrono::steady_clock::now() < listed)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void ConsolePresetTest::ExpectEachPresetOnceFromTheCopy(const fs::path& copy)
{
    EXPECT_EQ(Lines(rig.Ask("list_presets user Acid")),
              (std::multiset<std::string> {"\"Init\" \"Acid\" \"Zorvek\"", "\"Lead\" \"Acid\" \"Zorvek\""}));
    // "Init" and "Lead" from Acid and "Init" from Dub; if both folders' rows were listed, there
    // would be more.
    EXPECT_EQ(Lines(rig.Ask("list_presets user")).size(), 3u);
    EXPECT_EQ(rig.Ask("load Lead Acid"), "");
    EXPECT_EQ(rig.Ask("load Init Dub"), "");
    const std::vector<std::pair<uint32_t, std::string>> expected = {{0, (copy / "Zorvek/User/Acid/Lead").string()},
                                                                    {0, (copy / "Zorvek/User/Dub/Init").string()}};
    // Compares the whole record of requests, so no load may have been asked for earlier in the
    // test.
    EXPECT_EQ(manager.Requests(), expected);
    EXPECT_EQ(Rows(), 4);
    auto& db = Browser().GetModel().GetDatabase();
    // Compares the start of each path with the first folder's as plain text. LIKE would treat "_"
    // and "%" in a folder's name as wildcards. The path is bound twice, once for its length and
    // once for its value.
    EXPECT_EQ(db.ExecuteInt(JuceVelmoraLib::SqlText("SELECT COUNT(*) FROM Preset_Id WHERE substr(file_path, 1, "
                                                    "length(?)) = ?",
                                                    {root.Path().string(), root.Path().string()})),
              0);
}

// A data folder copied whole to another home while the first stays.
TEST_F(ConsolePresetTest, ADataFolderCopiedToAnotherHomeListsAndLoadsEachPresetOnce)
{
    testkit::TempDir home;
    const fs::path copy = home.Path() / "Presets";
    ASSERT_NO_FATAL_FAILURE(StartInACopy(copy));
    ExpectEachPresetOnceFromTheCopy(copy);
}

// The same with the database of an older version, which kept no folder of its rows: the first folder's rows name
// the copy's files with their keys, so a favourite stays, and the factory bank's copy is listed once too.
TEST_F(ConsolePresetTest, AnOlderDatabaseCopiedToAnotherHomeListsAndLoadsEachPresetOnce)
{
    // Valid only until StartInACopy, which destroys the browser that owns this database; the
    // copy's database is fetched separately afterwards.
    auto& first = Browser().GetModel().GetDatabase();
    // Removing this row brings the database to the state the test is about, with no record of
    // which folder its rows belong to.
    ASSERT_EQ(first.Execute("DELETE FROM Status WHERE name = 'PresetRoot'"), 0);
    ASSERT_EQ(first.Execute("UPDATE Preset_Id SET favorite = 1 WHERE name = 'Lead'"), 0);
    // The key is kept so that the copy's row can be recognised as the same one and not a new row
    // with the same name.
    const std::string lead = first.ExecuteText("SELECT key_id FROM Preset_Id WHERE name = 'Lead'");
    testkit::TempDir home;
    const fs::path copy = home.Path() / "Presets";
    ASSERT_NO_FATAL_FAILURE(StartInACopy(copy));
    ExpectEachPresetOnceFromTheCopy(copy);
    EXPECT_EQ(rig.Ask("list factory_only"), "\"Glow\" \"Factory\" \"Zorvek\"");
    auto& db = Browser().GetModel().GetDatabase();
    // Expects the old key and the favourite mark together, for example "7:1" for key 7. A row that
    // had been deleted and added again would lose the mark.
    EXPECT_EQ(
        db.ExecuteText(JuceVelmoraLib::SqlText("SELECT key_id || ':' || favorite FROM Preset_Id WHERE file_path = ?",
                                               {(copy / "Zorvek/User/Acid/Lead").string()})),
        lead + ":1");
}
