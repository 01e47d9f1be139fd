/*
 * Checks how a default preset is found, read, shared and applied. The search yields a path from
 * the user's own file, the featured list or the factory bank folder; the loaders resolve that path
 * under a preset root and fill a record or hand out a shared one. ReadDefaultPreset joins both
 * steps, and one form of it can fall back to a second root. The message handler is tested apart
 * from the disk, against a host that records what it is asked to do. Tests that count log lines
 * create their capture before the loads they observe.
 */
#include "wrapperlib/src/VST3/DefaultPresets.h"

#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

using JuceVelmoraLib::PresetData;
namespace fs = std::filesystem;

namespace
{
// Gives the text of a real archive, so that the loaders parse it as they would a saved preset. The
// size of the text follows the length of the name, which the sharing tests rely on.
std::string PresetText(const std::string& name, const std::string& bank)
{
    PresetData record;
    record.mId.mName = name;
    record.mId.mPackName = bank;
    record.mParamValues["Cutoff"] = 0.5f;
    return JuceVelmoraLib::PresetArchive::Write(record);
}

// A preset root with the instrument folder.
struct PresetRoot
{
    testkit::TempDir dir;
    std::string Root() const { return dir.Path().string(); }
    // No test writes this file, so passing it as the user default makes the search go on to the
    // featured list.
    std::string Missing() const { return (dir.Path() / "tmp" / "defaultpreset.pref").string(); }
    // Each call replaces the whole list, so a test can change the featured items midway.
    void Featured(const std::string& items) const
    {
        dir.Write("Zorvek/presets.featured.xml", "<?xml version=\"1.0\"?>\n<featured>" + items + "</featured>");
    }
    void Preset(const std::string& relative, const std::string& name) const
    {
        dir.Write(relative, PresetText(name, "Bank"));
    }
    std::string Find(const std::string& bank) const
    {
        return WrapperLib::FindDefaultPresetPath("Zorvek", Root(), "presets.featured.xml", bank, Missing());
    }
};
} // namespace

TEST(DefaultPresets, FeaturedItemOfTheBankIsChosen)
{
    PresetRoot root;
    // The bank is the third part of a path. For "Mono" the search passes Stereo/A, ignores Mono/X
    // because its element is not an item, and takes Mono/B. None of these presets exists on disk:
    // a featured path is returned without a check that the file is there.
    root.Featured("<item path=\"Zorvek/Factory/Stereo/A\"/><other path=\"Zorvek/Factory/Mono/X\"/>"
                  "<item path=\"Zorvek/Factory/Mono/B\"/><item path=\"Zorvek/Factory\"/>");
    EXPECT_EQ(root.Find("Mono"), "Zorvek/Factory/Mono/B");
    EXPECT_EQ(root.Find("Stereo"), "Zorvek/Factory/Stereo/A");
    // An empty bank accepts the first item, whatever bank that item is in.
    EXPECT_EQ(root.Find(""), "Zorvek/Factory/Stereo/A");

    // A path of two folders matches only the empty bank.
    root.Featured("<item path=\"Zorvek/Factory\"/>");
    EXPECT_EQ(root.Find(""), "Zorvek/Factory");
    EXPECT_EQ(root.Find("Mono"), "");
    // Without an instrument name there is no folder to search, so the answer is empty even though
    // a list exists.
    EXPECT_EQ(WrapperLib::FindDefaultPresetPath("", root.Root(), "presets.featured.xml", "", root.Missing()), "");
}

TEST(DefaultPresets, UserDefaultFileWinsThenFeaturedThenTheFactoryFolder)
{
    PresetRoot root;
    root.Featured("<item path=\"Zorvek/Factory/Mono/B\"/>");
    const std::string userFile = root.dir.Write("tmp/defaultpresetMono.pref", PresetText("Mine", "User")).string();
    // The user file wins over the featured Mono/B, and its path comes back as it was given, not
    // relative to the root.
    EXPECT_EQ(WrapperLib::FindDefaultPresetPath("Zorvek", root.Root(), "presets.featured.xml", "Mono", userFile),
              userFile);

    // No featured item for the bank: the first visible regular file of the bank folder, by name.
    root.Preset("Zorvek/Factory/Stereo/Zed", "Zed");
    // Written after Zed, so creation order would give the wrong answer. Both ".hidden" and the
    // folder "Album" sort before "Bass" and must be passed over for "Bass" to be chosen.
    root.Preset("Zorvek/Factory/Stereo/Bass", "Bass");
    root.Preset("Zorvek/Factory/Stereo/.hidden", "Hidden");
    fs::create_directories(root.dir.Path() / "Zorvek/Factory/Stereo/Album");
    EXPECT_EQ(root.Find("Stereo"), "Zorvek/Factory/Stereo/Bass");
    // This bank has neither a featured item nor a folder, which gives an empty path rather than a
    // preset of another bank.
    EXPECT_EQ(root.Find("MonoToStereo"), "");

    // Without any featured file the empty bank scans "Factory".
    fs::remove(root.dir.Path() / "Zorvek/presets.featured.xml");
    // The first "Factory" is the folder that holds the banks, the second is the bank that stands
    // in for the empty name.
    root.Preset("Zorvek/Factory/Factory/Init", "Init");
    EXPECT_EQ(root.Find(""), "Zorvek/Factory/Factory/Init");
}

TEST(DefaultPresets, BadFeaturedFilesAndUnsafePathsAreSkipped)
{
    PresetRoot root;
    root.Preset("Zorvek/Factory/Mono/Safe", "Safe");
    struct Case
    {
        const char* what;
        std::string items;
    };
    // Each row leaves the list without a usable item for "Mono", so the search must fall through
    // to the bank folder and find Safe. The climbing path and the one of another instrument both
    // have "Mono" as their third part, so matching the bank alone would have accepted them.
    const Case cases[] = {
        {"climbing path", "<item path=\"Zorvek/Factory/Mono/../../../../etc/passwd\"/>"},
        {"absolute path", "<item path=\"/Zorvek/Factory/Mono/B\"/>"},
        {"other instrument", "<item path=\"../etc/Mono/x\"/>"},
        {"missing attribute", "<item name=\"Zorvek/Factory/Mono/B\"/>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        root.Featured(c.items);
        EXPECT_EQ(root.Find("Mono"), "Zorvek/Factory/Mono/Safe");
    }
    // XML that breaks off in the middle of an attribute counts as a list without items, and the
    // folder scan still runs.
    root.dir.Write("Zorvek/presets.featured.xml", "<featured><item path=");
    EXPECT_EQ(root.Find("Mono"), "Zorvek/Factory/Mono/Safe");
}

TEST(DefaultPresets, LoadReadsUnderTheRootAllOrNothing)
{
    testkit::LogCapture log("init debug\n");
    PresetRoot root;
    root.Preset("Zorvek/Factory/Mono/B", "B");
    // Cutting the text to 40 characters gives a file that exists but cannot be parsed, which is a
    // different failure from a missing one.
    root.dir.Write("Zorvek/Factory/Mono/Broken", PresetText("Broken", "Bank").substr(0, 40));

    PresetData record;
    record.mId.mName = "Before";
    EXPECT_TRUE(WrapperLib::LoadDefaultPresetFile("Zorvek/Factory/Mono/B", root.Root(), record));
    EXPECT_EQ(record.mId.mName, "B");

    struct Case
    {
        const char* what;
        std::string path;
        const char* logged;
    };
    // Each kind of failure has its own message. "Zorvek/../../x" steps up twice from one folder
    // below the root and so ends outside it, which is refused before it can count as missing. A
    // folder is reported as not found because a preset has to be a regular file.
    const Case cases[] = {
        {"empty path", "", "Load default preset failed - init preset path empty"},
        {"missing file", "Zorvek/Factory/Mono/None", "Load preset failed [File not found] "},
        {"not an archive", "Zorvek/Factory/Mono/Broken", "Read preset failed : "},
        {"outside the root", "Zorvek/../../x", "Load preset refused"},
        {"a folder", "Zorvek/Factory", "Load preset failed [File not found] "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each row, so the count of one below belongs to this load alone.
        log.Clear();
        EXPECT_FALSE(WrapperLib::LoadDefaultPresetFile(c.path, root.Root(), record));
        // The record still holds "B" from the good load above: a failed read must not leave it
        // half filled or reset.
        EXPECT_EQ(record.mId.mName, "B");
        EXPECT_EQ(log.Starting(c.logged).size(), 1u);
    }
}

TEST(DefaultPresets, RelativePathIsNeverOpenedFromTheWorkingFolder)
{
    PresetRoot root;
    testkit::TempDir work;
    // The same relative path exists in the working folder but not under the root, so a loader that
    // opened the path as given would succeed here.
    work.Write("Zorvek/Factory/Mono/B", PresetText("FromWorkingFolder", "Bank"));
    const fs::path saved = fs::current_path();
    fs::current_path(work.Path());
    PresetData record;
    const bool loaded = WrapperLib::LoadDefaultPresetFile("Zorvek/Factory/Mono/B", root.Root(), record);
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before later tests run.
    fs::current_path(saved);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(record.mId.mName.empty());

    // A link inside the root that leads out of it is refused too.
    fs::create_directories(root.dir.Path() / "Zorvek/Factory");
    // The linked folder does hold a file "B", so the load fails because of where the link leads
    // and not because the file is missing.
    fs::create_symlink(work.Path() / "Zorvek/Factory/Mono", root.dir.Path() / "Zorvek/Factory/Mono");
    EXPECT_FALSE(WrapperLib::LoadDefaultPresetFile("Zorvek/Factory/Mono/B", root.Root(), record));
}

TEST(DefaultPresets, ReadDefaultPresetFollowsTheFeaturedList)
{
    PresetRoot root;
    root.Featured("<item path=\"Zorvek/Factory/Stereo/A\"/><item path=\"Zorvek/Factory/Mono/B\"/>");
    root.Preset("Zorvek/Factory/Stereo/A", "A");
    root.Preset("Zorvek/Factory/Mono/B", "B");
    PresetData record;
    EXPECT_TRUE(WrapperLib::ReadDefaultPreset("Mono", root.Root(), root.Missing(), record));
    EXPECT_EQ(record.mId.mName, "B");
    // No item and no folder match this bank, so the read fails and the record keeps "B" from the
    // call before.
    EXPECT_FALSE(WrapperLib::ReadDefaultPreset("MonoToStereo", root.Root(), root.Missing(), record));
    EXPECT_EQ(record.mId.mName, "B");
}

// A data folder that gives no default preset (missing, full from the first start, or emptied): the bundle's
// factory bank gives it; a data folder that gives one keeps it.
TEST(DefaultPresets, TheBundleGivesTheDefaultWhenTheDataFolderCannot)
{
    PresetRoot bundle;
    bundle.Featured("<item path=\"Zorvek/Factory/Factory/Init\"/>");
    bundle.Preset("Zorvek/Factory/Factory/Init", "Init");
    PresetRoot data;
    std::shared_ptr<const PresetData> record;
    // The first root does not exist at all, the second exists but is empty; both must lead to the
    // bundle.
    for (const std::string& root : {(data.dir.Path() / "gone").string(), data.Root()})
    {
        SCOPED_TRACE(root);
        // Without the reset, the second pass could succeed with the record left over from the
        // first.
        record.reset();
        ASSERT_TRUE(WrapperLib::ReadDefaultPreset("", root, bundle.Root(), data.Missing(), record));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mId.mName, "Init");
        // With an empty bundle root there is nothing to fall back to, so the same data folder now
        // gives false.
        EXPECT_FALSE(WrapperLib::ReadDefaultPreset("", root, "", data.Missing(), record));
    }
    // The bundle still offers "Init", so getting "Mine" shows that the data folder is asked first.
    data.Featured("<item path=\"Zorvek/Factory/Factory/Mine\"/>");
    data.Preset("Zorvek/Factory/Factory/Mine", "Mine");
    ASSERT_TRUE(WrapperLib::ReadDefaultPreset("", data.Root(), bundle.Root(), data.Missing(), record));
    EXPECT_EQ(record->mId.mName, "Mine");
}

namespace
{
// Stands in for the controller: the banks in "readable" load and the others fail. It keeps the
// order of attempts and counts what is applied, so a test can see both which banks were asked for
// and whether anything was changed.
struct FakeDefaultHost : WrapperLib::IDefaultPresetHost
{
    std::set<std::string> readable;
    std::vector<std::string> tried;
    std::vector<float> variations;
    int applied = 0;
    PresetData record;

    bool InitDefaultPreset(const std::string& bank) override
    {
        // Noted before the check, so failed attempts appear in the list too.
        tried.push_back(bank);
        if (readable.count(bank) == 0)
            return false;
        record.mId.mPackName = bank;
        return true;
    }
    const PresetData& GetDefaultPresetData() const override { return record; }
    void SetVariationValue(float value) override { variations.push_back(value); }
    bool ApplyDefaultPreset() override
    {
        ++applied;
        return true;
    }
};
} // namespace

TEST(DefaultPresets, MonoStereoMessageTriesBanksAndAppliesOnlyWhatWasRead)
{
    using WrapperLib::HostFamily;
    struct Case
    {
        const char* what;
        WrapperLib::ParamValue value;
        HostFamily family;
        bool stateReceived;
        std::set<std::string> readable;
        std::vector<std::string> tried;
        bool applied;
    };
    const uint8_t bytes[4] = {0, 0, 0x80, 0x3f};
    // The value picks a chain of banks that is tried until one can be read: 1.0 gives Mono then
    // Factory, 0.5 gives MonoToStereo, Stereo, then Factory. With Stereo and Factory readable, 0.5
    // stops at Stereo and never asks for Factory. 0.0 means stereo for Reaper but is unknown for
    // the other families tested. In rows with an unknown value, or once a host state has arrived,
    // no bank is asked for, so the default cannot replace that state.
    const Case cases[] = {
        {"mono falls back to Factory",
         WrapperLib::ParamValue(1.0f),
         HostFamily::Unknown,
         false,
         {"Factory"},
         {"Mono", "Factory"},
         true},
        {"mono to stereo takes Stereo",
         WrapperLib::ParamValue(0.5f),
         HostFamily::Unknown,
         false,
         {"Stereo", "Factory"},
         {"MonoToStereo", "Stereo"},
         true},
        {"stereo in Reaper", WrapperLib::ParamValue(0.0f), HostFamily::Reaper, false, {"Stereo"}, {"Stereo"}, true},
        {"stereo elsewhere is unknown",
         WrapperLib::ParamValue(0.0f),
         HostFamily::FlStudio,
         false,
         {"Stereo"},
         {},
         false},
        {"other values are unknown", WrapperLib::ParamValue(0.7f), HostFamily::Reaper, false, {"Stereo"}, {}, false},
        {"data is unknown", WrapperLib::ParamValue(bytes, 4), HostFamily::Reaper, false, {"Mono"}, {}, false},
        {"nothing readable applies nothing",
         WrapperLib::ParamValue(0.5f),
         HostFamily::Unknown,
         false,
         {},
         {"MonoToStereo", "Stereo", "Factory"},
         false},
        {"after a host state", WrapperLib::ParamValue(1.0f), HostFamily::Unknown, true, {"Mono"}, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new host for each row, as its lists and counter only grow.
        FakeDefaultHost host;
        host.readable = c.readable;
        EXPECT_EQ(WrapperLib::HandleLoadMonoStereoDefaultPreset(host, c.value, c.family, c.stateReceived), c.applied);
        EXPECT_EQ(host.tried, c.tried);
        EXPECT_EQ(host.applied, c.applied ? 1 : 0);
        // The variation is set once along with an applied preset and left alone when nothing was
        // read.
        EXPECT_EQ(host.variations.size(), c.applied ? 1u : 0u);
    }

    // A value that picks no bank is also reported, with a single log line.
    testkit::LogCapture log("preset debug\n");
    FakeDefaultHost host;
    WrapperLib::HandleLoadMonoStereoDefaultPreset(host, WrapperLib::ParamValue(0.0f), HostFamily::Unknown, false);
    EXPECT_EQ(log.Starting("Unknown value sent to message eLoadMonoStereoDefaultPreset in BaseController, will not "
                           "load a default preset.")
                  .size(),
              1u);
}

TEST(DefaultPresets, AFileReadAgainIsSharedUntilItChanges)
{
    testkit::LogCapture log("init debug\n");
    PresetRoot root;
    const fs::path file = root.dir.Write("Zorvek/Factory/Mono/B", PresetText("B", "Bank"));
    const auto first = WrapperLib::LoadSharedDefaultPresetFile("Zorvek/Factory/Mono/B", root.Root());
    // The absolute path names the same file as the relative one above, and both must lead to one
    // shared record.
    const auto again = WrapperLib::LoadSharedDefaultPresetFile(file.string(), root.Root());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(again.get(), first.get());

    struct Case
    {
        const char* what;
        std::string name;
        bool sameTime;
    };
    // A rewrite of another size, then one of the same size that only its write time tells apart.
    const Case cases[] = {{"other size", "Longer", true}, {"same size, later", "Louder", false}};
    std::shared_ptr<const PresetData> previous = first;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto written = fs::last_write_time(file);
        root.dir.Write("Zorvek/Factory/Mono/B", PresetText(c.name, "Bank"));
        // The write time is set by hand because the rewrite changes it. In the first row the old
        // time is restored, so only the size differs ("B" against "Longer"); in the second both
        // names have six letters and the time moves on by a second.
        fs::last_write_time(file, c.sameTime ? written : written + std::chrono::seconds(1));
        const auto read = WrapperLib::LoadSharedDefaultPresetFile("Zorvek/Factory/Mono/B", root.Root());
        ASSERT_NE(read, nullptr);
        // Comparing addresses is sound because "previous" keeps the old record alive, so a new one
        // cannot take its place in memory.
        EXPECT_NE(read.get(), previous.get());
        EXPECT_EQ(read->mId.mName, c.name);
        previous = read;
    }
    // A changed file gives a new record; the one handed out earlier is not altered under its
    // holder.
    EXPECT_EQ(first->mId.mName, "B");

    // A copy for the caller and the shared controller record both keep their last good read on failure.
    PresetData record;
    EXPECT_TRUE(WrapperLib::LoadDefaultPresetFile("Zorvek/Factory/Mono/B", root.Root(), record));
    EXPECT_EQ(record.mId.mName, "Louder");
    fs::remove(file);
    log.Clear();
    // A record read earlier is not handed out once its file is gone.
    EXPECT_EQ(WrapperLib::LoadSharedDefaultPresetFile("Zorvek/Factory/Mono/B", root.Root()), nullptr);
    EXPECT_EQ(log.Starting("Load preset failed [File not found] ").size(), 1u);
    std::shared_ptr<const PresetData> kept = previous;
    EXPECT_FALSE(WrapperLib::ReadDefaultPreset("Mono", root.Root(), root.Missing(), kept));
    // The failed read leaves the caller's pointer as it was, so the controller still has a usable
    // preset.
    EXPECT_EQ(kept.get(), previous.get());
}

TEST(DefaultPresets, TheLatestReadOutlivesItsHoldersUntilTheFileChanges)
{
    PresetRoot root;
    const fs::path file = root.dir.Write("Zorvek/Factory/Mono/B", PresetText("Bass", "Bank"));
    const auto written = fs::last_write_time(file);
    // The returned pointer is dropped at the end of this statement, so from here on no caller
    // holds the record.
    ASSERT_NE(WrapperLib::LoadSharedDefaultPresetFile("Zorvek/Factory/Mono/B", root.Root()), nullptr);

    // Rewritten with the same size and write time: the next start takes the record read before, its holder gone.
    root.dir.Write("Zorvek/Factory/Mono/B", PresetText("Bell", "Bank"));
    fs::last_write_time(file, written);
    const auto kept = WrapperLib::LoadSharedDefaultPresetFile("Zorvek/Factory/Mono/B", root.Root());
    ASSERT_NE(kept, nullptr);
    // The file now says "Bell", a name as long as "Bass". With size and write time equal the
    // change goes unnoticed, so the old name shows that the record was kept and not read again.
    EXPECT_EQ(kept->mId.mName, "Bass");

    // One second later is enough to make the file count as changed, and its new content is read.
    fs::last_write_time(file, written + std::chrono::seconds(1));
    const auto changed = WrapperLib::LoadSharedDefaultPresetFile("Zorvek/Factory/Mono/B", root.Root());
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->mId.mName, "Bell");
}
