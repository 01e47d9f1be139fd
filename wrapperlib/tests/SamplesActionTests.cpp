/*
 * Checks how SamplesManager keeps two parameters in step, a serialized sample record and the
 * absolute path given to the engine, and how samples are collected, renamed and relocated when
 * presets are exported or imported. SamplesTest builds a real folder tree with a samples root and
 * a user root, and a write to either parameter makes the manager resolve the file and update the
 * other. ExportTest adds settings and a preset on the same tree and calls the SampleFiles
 * functions directly, without a manager. The last tests read those settings from action files,
 * includes among them.
 */
#include "wrapperlib/src/actions/SampleExportHelper.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include "basictools/Resources.h"
#include "basictools/ScopeExit.h"
#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace actiontest;
using JuceVelmoraLib::ISamplesManager;
namespace fs = std::filesystem;

namespace
{
// Uses the same instrument id, 87, that Make passes to the manager. With another id the manager
// would search a different sub-folder of the user folder and not find snare.wav.
const std::string kInstrumentFolder = JuceVelmoraLib::PresetCatalog::GetDisplayName(87, true);

// Keeps notifications in order of arrival, so tests can look at the latest one. The status is
// stored as an int to be compared with plain numbers.
struct StatusListener : ISamplesManager::IListener
{
    void SampleChanged(ParamId id, JuceVelmoraLib::SampleStatus status, const std::string& path) override
    {
        mSeen.push_back({id, status, path});
    }
    void SamplesManagerDeleted(ISamplesManager*) override { ++mDeleted; }
    void SamplesManagerReplaced(ISamplesManager*) override {}
    struct Seen
    {
        ParamId mId;
        int mStatus;
        std::string mPath;
    };
    std::vector<Seen> mSeen;
    int mDeleted = 0;
};

struct SamplesTest : ::testing::Test
{
    SamplesTest()
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders. Within one process the tests share the name, so the destructor has to clear the
        // tree before the next test.
        root = fs::temp_directory_path() / ("zorvek_actions_samples_" + std::to_string(::getpid()));
        fs::create_directories(root / "samples" / "kits");
        fs::create_directories(root / "user" / kInstrumentFolder / "kits");
        Touch(root / "samples" / "kits" / "kick.wav", "kick");
        Touch(root / "samples" / "kits" / "loud.WAV", "loud");
        Touch(root / "user" / kInstrumentFolder / "kits" / "snare.wav", "snare");
        // kits/kick.wav exists in both roots with different text, while snare.wav is only in the
        // user root. This makes it visible which root a relative path was resolved against.
        Touch(root / "user" / kInstrumentFolder / "kits" / "kick.wav", "user kick");
        Touch(root / "escape.wav", "out");
        sample = manager.AddData("Sample", Internal(1), 4);
        engine = manager.AddData("EnginePath", Internal(2), 260);
        host.mUserFolder = (root / "user").string();
    }
    ~SamplesTest() override { fs::remove_all(root); }
    // The temporary stream is closed at the end of the statement, so the text is on disk when the
    // next line runs. It does not create folders; the parent has to exist.
    static void Touch(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    std::unique_ptr<SamplesManager> Make()
    {
        // The two lists belong together by position: the record at index i goes with the engine
        // path at index i. The listener is added after construction and sees nothing reported by
        // the constructor.
        auto samples = std::make_unique<SamplesManager>(std::vector<ParamId> {sample}, std::vector<ParamId> {engine},
                                                        (root / "samples").string(), &manager, &host, 87);
        samples->AddListener(&listener);
        return samples;
    }
    void SetRecord(const std::string& path, int folderIndex = 0)
    {
        ISamplesManager::AudioSample record(path, 0);
        record.mFolderIndex = folderIndex;
        const std::string encoded = ISamplesManager::SerializeAudioSample(record);
        // The write carries source 11 instead of the manager's own change source, so it counts as
        // a change from outside and can be told apart from the manager's writes.
        manager.SetParamValue(11, sample, ParamValue(encoded.data(), encoded.size()));
    }
    std::string EnginePath()
    {
        // Returns every stored byte, the terminating zero included, which is why the expected
        // strings have one appended.
        const std::vector<uint8_t> bytes = manager.Data(engine);
        return std::string(bytes.begin(), bytes.end());
    }
    fs::path root;
    ActionManager manager;
    FakeHost host;
    StatusListener listener;
    ParamId sample, engine;
};

TEST_F(SamplesTest, SampleRecordResolvesToATerminatedEnginePath)
{
    auto samples = Make();
    // The file exists in both roots and the record stores index 1, yet the copy in the samples
    // folder is the one picked.
    SetRecord("kits/kick.wav", 1);
    const std::string expected = (root / "samples" / "kits" / "kick.wav").generic_string();
    EXPECT_EQ(EnginePath(), expected + std::string(1, '\0'));
    ASSERT_EQ(listener.mSeen.size(), 1u);
    EXPECT_EQ(listener.mSeen[0].mStatus, 0);
    // Since a write to the engine path normally produces a record, the manager must not react to
    // its own. One write for one change shows that it stops there.
    EXPECT_EQ(manager.Writes(samples->GetChangeSource()).size(), 1u) << "no echo loop";

    SetRecord("kits/snare.wav");
    EXPECT_EQ(EnginePath(),
              (root / "user" / kInstrumentFolder / "kits" / "snare.wav").generic_string() + std::string(1, '\0'))
        << "found through the user folder, whatever the stored index";
    SetRecord("kits/loud.WAV");
    EXPECT_EQ(listener.mSeen.back().mStatus, 0) << "extensions compare lower-cased";
}

TEST_F(SamplesTest, MissingEscapingAndRefusedFilesGiveStatuses)
{
    auto samples = Make();
    struct Case
    {
        std::string path;
        int status;
    };
    // The two escaping paths lead to the existing root/escape.wav, one seen from the samples
    // folder and the other from the instrument's user folder. They still give 6, the same as a
    // missing file, so location decides and not existence. An empty path has its own status, 9.
    // Each time the engine path is reduced to its terminator.
    for (const Case& c :
         {Case {"kits/none.wav", 6}, Case {"../escape.wav", 6}, Case {"../../escape.wav", 6}, Case {"", 9}})
    {
        SetRecord(c.path);
        ASSERT_FALSE(listener.mSeen.empty());
        EXPECT_EQ(listener.mSeen.back().mStatus, c.status) << c.path;
        EXPECT_EQ(EnginePath(), std::string(1, '\0')) << c.path;
    }
    // Replaces the accepted extensions. The file exists and resolved before, so 7 tells a refused
    // type apart from a file that was not found.
    samples->SetExtensions({".sfz"});
    SetRecord("kits/kick.wav");
    EXPECT_EQ(listener.mSeen.back().mStatus, 7);
}

TEST_F(SamplesTest, EnginePathWritesMakeRecords)
{
    auto samples = Make();
    const std::string relative = "kits/kick.wav";
    // The extra byte passes the terminator along. A relative engine path is turned into a record
    // that keeps it relative, and is then itself replaced by the absolute form.
    manager.SetParamValue(11, engine, ParamValue(relative.c_str(), relative.size() + 1));
    const ISamplesManager::AudioSample record = samples->GetAudioSample(sample);
    EXPECT_EQ(record.mPath.ToString(), relative);
    EXPECT_EQ(record.mKind, 0);
    EXPECT_EQ(record.mFolderIndex, 0);
    const std::string absolute = (root / "samples" / "kits" / "kick.wav").generic_string();
    EXPECT_EQ(EnginePath(), absolute + std::string(1, '\0'));

    manager.ClearLog();
    manager.SetParamValue(11, engine, ParamValue(absolute.c_str(), absolute.size() + 1));
    // The single write is the one made by the test on the line before; the manager adds none, as
    // both parameters already describe this file.
    EXPECT_EQ(manager.mWrites.size(), 1u) << "the same absolute file changes nothing";
}

// A freed folder slot below the used count is skipped with a line naming the slot and the manager's source.
TEST_F(SamplesTest, AFreedFolderSlotIsSkippedWithItsSource)
{
    auto samples = Make();
    // Slot 0 becomes empty while the count of used slots stays, since slot 1 is still taken. A
    // search through the slots must therefore cope with gaps.
    ASSERT_TRUE(samples->SetIndexedFolder(0, ""));
    testkit::LogCapture log("internal debug\n");
    samples->SetSamplePath((root / "samples" / "kits" / "kick.wav").string(), sample, false);
    EXPECT_TRUE(log.Contains("Unable to reconstruct path 0wrapperlib/src/actions/SamplesManager246"));
}

TEST_F(SamplesTest, IndexerLimitsAndCreationErrors)
{
    auto samples = Make();
    int index = -1;
    // The samples folder was indexed during construction, so this returns its existing slot 0 and
    // uses up no new one.
    EXPECT_TRUE(samples->IndexFolder((root / "samples").string(), &index));
    EXPECT_EQ(index, 0);
    // Starts at 2 because the samples and user folders already hold slots 0 and 1. The loop fills
    // exactly what is left.
    for (int i = 2; i < FilePathIndexer::kCapacity; ++i)
        EXPECT_TRUE(samples->IndexFolder((root / ("f" + std::to_string(i))).string(), &index));
    // Once the indexer is full, even a folder it already holds is refused and the index is reset
    // to -1.
    EXPECT_FALSE(samples->IndexFolder((root / "samples").string(), &index));
    EXPECT_EQ(index, -1);

    ActionsContext context;
    Xml xml(R"(<samplesmanager><samples param="Sample"/></samplesmanager>)");
    auto resolve = [this](const std::string& name) { return manager.Resolve(name); };
    EXPECT_EQ(ErrorOf([&] { SamplesManager::Create(&xml.Root(), resolve, &manager, &host, context, 87); }),
              "[SAMPLES MANAGER] unknown tag name samples");
    // The tag is right this time, so creation gets past the earlier error and fails on the
    // instrument id, 3 instead of 87.
    Xml other(R"(<samplesmanager><sample param="Sample" processor_param="EnginePath"/></samplesmanager>)");
    EXPECT_NE(ErrorOf([&] {
                  SamplesManager::Create(&other.Root(), resolve, &manager, &host, context, 3);
              }).find("You need to add the current instrumentId"),
              std::string::npos);
    // The manager needs the user folder while it is being constructed, so without one the failure
    // comes from Make and not from the first lookup.
    host.mUserFolder.reset();
    EXPECT_EQ(ErrorOf([&] { Make(); }), "std: The preset Browser Controller hasn't been created yet");
}

TEST_F(SamplesTest, DestructionTellsTheListeners)
{
    auto samples = Make();
    // The listener is a fixture member and outlives the manager, as it must to receive this last
    // call.
    samples.reset();
    EXPECT_EQ(listener.mDeleted, 1);
}

struct ExportTest : SamplesTest
{
    ExportTest()
    {
        settings.mSampleParamNames = {"Sample", "Sample2"};
        settings.mExportSubfolders = {"Drums"};
        settings.mSamplesRoot = (root / "samples").generic_string();
        settings.mExtensions = {".wav", ".sfz", ".txt"};
        preset.mId.mPackName = "Bass";
    }
    void Put(const std::string& key, const std::string& path)
    {
        // Stores the record under the parameter name, as a preset does. No parameter with that
        // name has to exist, so "Sample2" works without being added to the manager.
        preset.mStringValues[key] = ISamplesManager::SerializeAudioSample(ISamplesManager::AudioSample(path, 0));
    }
    std::string PathOf(const std::string& key)
    {
        return ISamplesManager::DeserializeAudioSample(preset.mStringValues[key]).mPath.ToString();
    }
    SampleSettings settings;
    JuceVelmoraLib::PresetData preset;
    ExportFileList files;
};

TEST_F(ExportTest, ExportRewritesRecordsAndListsFiles)
{
    const fs::path absolute = root / "user" / kInstrumentFolder / "kits" / "kick.wav";
    Put("Sample", absolute.string());
    Touch(root / "samples" / "kits" / "pad.sfz", "sfz");
    Put("Sample2", "kits/pad.sfz");
    settings.mIgnoreExportExtensions = {".sfz"};
    SampleFiles::CollectPresetSamplesForExport(preset, files, settings, "", false);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0].mSource), absolute);
    // The target is built from "User", the export sub-folder, the pack name and the file name. The
    // source stays absolute, and the record is rewritten to the target so that the preset fits the
    // exported layout.
    EXPECT_EQ(fs::path(files[0].mTarget).generic_string(), "User/Drums/Bass/kick.wav");
    EXPECT_TRUE(files[0].mOther.empty());
    EXPECT_EQ(PathOf("Sample"), "User/Drums/Bass/kick.wav");

    // The preset was changed by the first call: Sample now names a path at which no file was
    // created. The one file expected here is the .sfz, listed despite its ignored extension.
    settings.mFullInAppExport = true;
    files.clear();
    SampleFiles::CollectPresetSamplesForExport(preset, files, settings, "", true);
    EXPECT_EQ(files.size(), 1u) << "the override keeps the .sfz sample";
}

TEST_F(ExportTest, ImportNumbersClashesAndRefusesEscapes)
{
    Touch(root / "samples" / "kits" / "note.txt", "old");
    Put("Sample", "kits/note.txt");
    Put("Sample2", "kits/kick.wav");
    std::vector<JuceVelmoraLib::FileToImport> imported {{L"kits/note.txt", "new"}, {L"kits/kick.wav", "other kick"}};
    SampleFiles::RelocateImportedPresetSamples(preset, imported, settings, "");
    // Both files exist with different content but are treated differently. The text file gets a
    // free number, note_1.txt, and its record follows; the .wav on disk wins and its entry is
    // removed. What stays in the list is what still has to be written, with absolute paths.
    ASSERT_EQ(imported.size(), 1u) << "an existing .wav is kept and not written";
    EXPECT_EQ(fs::path(imported[0].mPath), root / "samples" / "kits" / "note_1.txt");
    EXPECT_EQ(PathOf("Sample"), "kits/note_1.txt");
    EXPECT_EQ(PathOf("Sample2"), "kits/kick.wav");

    // Not yet present: relocated under User, the sub-folder and the pack.
    Put("Sample", "fresh.txt");
    std::vector<JuceVelmoraLib::FileToImport> fresh {{L"fresh.txt", "x"}};
    SampleFiles::RelocateImportedPresetSamples(preset, fresh, settings, "");
    EXPECT_EQ(PathOf("Sample"), "User/Drums/Bass/fresh.txt");
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fs::path(fresh[0].mPath), root / "samples" / "User" / "Drums" / "Bass" / "fresh.txt");

    Put("Sample", "../../evil.txt");
    std::vector<JuceVelmoraLib::FileToImport> evil {{L"../../evil.txt", "x"}};
    SampleFiles::RelocateImportedPresetSamples(preset, evil, settings, "");
    EXPECT_TRUE(evil.empty()) << "an entry leaving the samples folder is dropped";
}

TEST_F(ExportTest, HardwareListsEachFileOnce)
{
    Put("Sample", "kits/kick.wav");
    Put("Sample2", "kits/kick.wav");
    SampleFiles::CollectPresetSamplesForHardware(preset, files, settings, "");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0].mTarget), fs::path("kits/kick.wav"));
    // The number goes before the extension, or at the end when there is none.
    EXPECT_EQ(SampleFiles::MakeNumberedPath("a/kick.wav", 2), fs::path("a/kick_2.wav"));
    EXPECT_EQ(SampleFiles::MakeNumberedPath("a/kick", 2), fs::path("a/kick_2"));
}

TEST_F(ExportTest, SettingsAreReadFromAnActionsFile)
{
    const fs::path file = root / "other_actions.xml";
    Touch(
        file,
        R"(<rootnode><param_forcer val="0"/><samplesmanager extension=".wav;.aif" ignore-export-ext=".sfz" full-inapp-export="1">
        <sample param="S1" processor_param="P1" export-subfolder="Drums"/></samplesmanager></rootnode>)");
    auto document = std::make_unique<xml_tools::XmlDocument>(xml_tools::ReadWholeFile(file.string()), false,
                                                             file.string());
    ActionsContext context;
    SampleSettings read;
    bool found = false;
    // Sample names are taken over as text: S1 and P1 exist nowhere as parameters and reading still
    // succeeds. The extension list is split at semicolons, and the unrelated param_forcer element
    // does not disturb the search.
    SampleExportHelper::ReadSettings(read, found, file.string(), *document->mRoot, context, 87);
    ASSERT_TRUE(found);
    EXPECT_EQ(read.mSampleParamNames, std::vector<std::string> {"S1"});
    EXPECT_EQ(read.mExtensions, (std::vector<std::string> {".wav", ".aif"}));
    EXPECT_TRUE(read.mFullInAppExport);
    EXPECT_EQ(read.mExportSubfolders, std::vector<std::string> {"Drums"});
}

TEST_F(ExportTest, SettingsIncludesStayInsideTheResourcesFolder)
{
    const fs::path resources = root / "res";
    fs::create_directories(resources / "sub");
    const std::string samples =
        R"(<rootnode><samplesmanager><sample param="S1" processor_param="P1"/></samplesmanager></rootnode>)";
    Touch(resources / "sub" / "inc_actions.xml", samples);
    Touch(root / "outside_actions.xml", samples);
    Velmora::Resources* lookup = Velmora::Resources::GetInstance();
    // The resources folder is shared by the whole process. The guard reads the previous value when
    // it is built, so it has to stand before the change, and it restores the value however the
    // test ends.
    const Velmora::ScopeExit restore(
        [lookup, previous = lookup->GetResourcesFolder()] { lookup->SetResourcesFolder(previous); });
    lookup->SetResourcesFolder(resources.string());
    struct Case
    {
        std::string file;
        bool found;
    };
    // All named files exist and have the same content, so only their location can explain a
    // refusal. The last two leave the folder by a relative and by an absolute path.
    const Case cases[] = {
        {"sub/inc_actions.xml", true},
        {"../outside_actions.xml", false},
        {(root / "outside_actions.xml").string(), false},
    };
    for (const Case& c : cases)
    {
        testkit::LogCapture log;
        const fs::path file = resources / "top_actions.xml";
        // The same file is overwritten for each case, so it has to be written before the document
        // is read again.
        Touch(file, "<rootnode><xmlfile_actions filename=\"" + c.file + "\"/></rootnode>");
        auto document = std::make_unique<xml_tools::XmlDocument>(xml_tools::ReadWholeFile(file.string()), false,
                                                                 file.string());
        ActionsContext context;
        SampleSettings read;
        bool found = false;
        SampleExportHelper::ReadSettings(read, found, file.string(), *document->mRoot, context, 87);
        EXPECT_EQ(found, c.found) << c.file;
        EXPECT_EQ(log.Starting("[XML] Include outside the actions folder refused: " + c.file).size(), c.found ? 0u : 1u)
            << c.file;
    }
}
} // namespace
