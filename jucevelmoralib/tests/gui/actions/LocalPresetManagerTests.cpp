// Local presets of one target in a temporary bundle: the factory and user lists and their walk, saving and
// loading every kind of value as one undo step, names that would leave the User folder, path values that
// would leave the samples folder, a write that throws during a load, a save that fails half-way, removal,
// and malformed files.
#include "jucevelmoralib/src/widgets/curves/LocalPresetManager.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"
#include "testkit/gui/BuilderFakes.h"
#include "testkit/gui/NullUndoSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using JuceVelmoraLib::LocalPresetManager;
using namespace actiontest;
namespace fs = std::filesystem;

namespace
{
// In a preset file a param id is the position in the controlled-block, not one of these numbers:
// A, B, Blob and Sample have the file ids 0 to 3 in the order that Make lists them. kName is bound
// as the preset-name parameter and takes no position, so a full save counts 4 params.
constexpr std::int32_t kA = 10;
constexpr std::int32_t kB = 11;
constexpr std::int32_t kBlob = 12;
constexpr std::int32_t kSample = 13;
constexpr std::int32_t kName = 14;

// Controllers that carry the path flag for the ids the generator names.
class PathController : public NotifyingController
{
public:
    PathController(std::int32_t id, testkit::gui::FakeParameter* parameter, std::vector<std::string>* journal,
                   IViewControlled* view, bool path)
        : NotifyingController(id, parameter, journal, view), mPath(path)
    {
    }
    // In these tests the flag is set for kSample alone. Its value is relative in a file and has
    // the samples folder in front of it in the parameter.
    bool IsAudioSamplePath() const override { return mPath; }

private:
    bool mPath;
};

class PathGenerator : public NotifyingGenerator
{
public:
    std::unique_ptr<JuceVelmoraLib::IParameterController> CreateParamController(std::int32_t id, SmartComponent*,
                                                                                IViewControlled* view) override
    {
        // The flag is read here once, so an id must be in mPathIds before the manager is built.
        // The controller keeps a pointer to the map element, which std::map leaves in place when
        // other ids are added; operator[] creates the element if the id is new.
        return std::make_unique<PathController>(id, &mParameters[id], &mJournal, view, mPathIds.count(id) != 0);
    }
    std::set<std::int32_t> mPathIds;
};

// Each transaction is one step; undoing it restores every parameter as it was when the step began.
class SnapshotHistory : public testkit::gui::NullUndoSystem
{
public:
    // Holds a reference to the generator's map, not a copy, so the generator must be built first
    // and outlive the history.
    explicit SnapshotHistory(std::map<std::int32_t, testkit::gui::FakeParameter>& parameters) : mParameters(parameters)
    {
    }
    void BeginTransaction(const std::string& name, bool) override
    {
        // The whole map is copied by value before the load writes anything. There is room for one
        // open snapshot: a second begin before the end would replace it.
        mOpen = true;
        mNames.push_back(name);
        mSnapshot = mParameters;
    }
    void EndTransaction(bool) override
    {
        mOpen = false;
        // What is stored is the state before the step, and it is stored however the transaction
        // ended. That is how a load that throws still leaves one step behind.
        mSteps.push_back(mSnapshot);
    }
    bool IsInTransaction() const override { return mOpen; }
    // Needs a recorded step, since back() and pop_back() on an empty vector are undefined. The
    // values are assigned to the fake parameters directly, without going through a controller.
    void Undo() override
    {
        // Element by element: the controllers point at the map's elements.
        for (const auto& [id, parameter] : mSteps.back())
            mParameters[id] = parameter;
        mSteps.pop_back();
    }

    std::map<std::int32_t, testkit::gui::FakeParameter>& mParameters;
    std::map<std::int32_t, testkit::gui::FakeParameter> mSnapshot;
    std::vector<std::map<std::int32_t, testkit::gui::FakeParameter>> mSteps;
    std::vector<std::string> mNames;
    bool mOpen = false;
};

class HistoryPresets : public testkit::gui::FakePresetManager
{
public:
    JuceVelmoraLib::IUndoSystem* GetUndoSystem() override { return mHistory; }
    // Null until the fixture's constructor points it at its history, which happens before a test
    // can call Make.
    JuceVelmoraLib::IUndoSystem* mHistory = nullptr;
};

// A preset browser fronting the manager.
class Browser : public SmartComponent, public LocalPresetManager::GuiHandler
{
public:
    Browser() : SmartComponent("browser") {}
    void OnTargetPresetNameChanged(size_t target, const std::string& name) override
    {
        // One line per call, with the target index first: target 0 taking the name Warm gives "0
        // Warm".
        mHeard.push_back(std::to_string(target) + " " + name);
    }
    std::vector<std::string> mHeard;
};

class LocalPresets : public ActionFixture
{
protected:
    LocalPresets()
    {
        context.mParamControllerGenerator = &paths;
        // The search runs over the live map, so it also finds parameters added after the fixture
        // was built. The first argument is ignored, and a miss clears found and returns the
        // all-ones id.
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool& found) -> std::uint32_t {
            for (const auto& [id, parameter] : paths.mParameters)
                if (parameter.name == name)
                {
                    found = true;
                    return static_cast<std::uint32_t>(id);
                }
            found = false;
            return 0xFFFFFFFFu;
        };
        Param(kA, "A", 0.25f);
        Param(kB, "B", 0.75f);
        // dataSize is the room a data parameter has. Blob's 16 bytes are what the tests pad
        // shorter values to and cut longer ones at.
        Param(kBlob, "Blob", 0.0f).dataSize = 16;
        paths.mParameters[kBlob].data.assign(16, '\0');
        Param(kSample, "Sample", 0.0f).dataSize = 256;
        paths.mPathIds.insert(kSample);
        // Eight bytes hold the preset name with zeros behind it, so "Bright" fills six and leaves
        // two zeros.
        Param(kName, "EnvPreset", 0.0f).dataSize = 8;
        paths.mParameters[kName].data.assign(8, '\0');
        // The manager joins this folder with its path attribute, "Env", and looks below that for
        // Factory and User. The factory and user members spell out the same two folders for the
        // checks. None of them is created here.
        context.mResourcesFolder = (dir.Path() / "bundle" / "resources").string();
        presets.mHistory = &history;
        // Nothing is created under this folder; the tests compare path text, so its files need not
        // exist.
        context.mSamplesFolder = "/samples/";
        factory = dir.Path() / "bundle" / "resources" / "Env" / "Factory";
        user = dir.Path() / "bundle" / "resources" / "Env" / "User";
    }

    testkit::gui::FakeParameter& Param(std::int32_t id, const std::string& name, float defaultValue)
    {
        auto& p = paths.mParameters[id];
        p.name = name;
        p.value = p.defaultValue = defaultValue;
        return p;
    }

    // The attributes are pasted straight after path="Env", so a non-empty string must begin with a
    // space or the XML does not parse.
    std::unique_ptr<LocalPresetManager> Make(const std::string& attributes = "")
    {
        auto manager = LocalPresetManager::Create(
            Parse(R"(<localpresetmanager extension="env" path="Env")" + attributes +
                  R"(><controlled-block preset-name-param="EnvPreset"><controlled param="A"/><controlled param="B"/>)"
                  R"(<controlled param="Blob"/><controlled param="Sample"/></controlled-block></localpresetmanager>)"),
            "local", context, &presets);
        // Every load then leaves "rec.Int 1" at its start and "rec.Int 0" at its end in the
        // fixture's journal, which is how the tests see that a load was closed. The connection is
        // made after the build, so anything signalled during Create is not heard.
        SignalConnector(*manager, recorder).Connect("LocalPresetLoading", "Int");
        return manager;
    }

    // A factory or user file holding the values in order.
    static std::string File(const std::vector<std::string>& values, const std::string& flag = "Factory")
    {
        // nb-params is taken from the list, so it agrees with the number of param elements; a
        // count that disagrees makes a file corrupted. Values are pasted without escaping and must
        // hold no XML special characters.
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<protection flag=\"" + flag +
                          "\"/>\n<size nb-params=\"" + std::to_string(values.size()) + "\"/>\n";
        for (size_t i = 0; i < values.size(); ++i)
            xml += "<param id=\"" + std::to_string(i) + "\" value=\"" + values[i] + "\"/>\n";
        return xml + "</rootnode>\n";
    }

    void WriteFactory(const std::string& name, const std::vector<std::string>& values)
    {
        dir.Write("bundle/resources/Env/Factory/" + name + ".env", File(values));
    }

    // Returns the value and data writes and empties the whole journal, including the lines it
    // leaves out. Tests call it once to drop what the build wrote and again to see what the load
    // wrote.
    std::vector<std::string> Writes()
    {
        std::vector<std::string> writes;
        for (const std::string& line : paths.mJournal)
            if (line.rfind("set ", 0) == 0 || line.rfind("data ", 0) == 0)
                writes.push_back(line);
        paths.mJournal.clear();
        return writes;
    }

    // Members are built in this order, so paths must stay above history, whose initializer binds
    // to paths.mParameters.
    testkit::TempDir dir;
    PathGenerator paths;
    SnapshotHistory history {paths.mParameters};
    HistoryPresets presets;
    Recorder recorder {"rec", journal};
    fs::path factory;
    fs::path user;
};
} // namespace

TEST_F(LocalPresets, ListsPutDefaultFirstInByteOrderAndPreviousAndNextWalkBothLists)
{
    // Plain byte order would be A (0x41), Default (0x44), b (0x62). Default is moved to the front,
    // and the capital still sorts before the small letter.
    for (const char* name : {"b", "Default", "A"})
        WriteFactory(name, {"0.5"});
    // None of these three is in the first list: the extension is matched with its case, and files
    // in subfolders need show-subfolders.
    dir.Write("bundle/resources/Env/Factory/Upper.ENV", File({"0.5"}));
    dir.Write("bundle/resources/Env/Factory/Bass/Deep.env", File({"0.5"}));
    dir.Write("bundle/resources/Env/Factory/Bass/Two/Deeper.env", File({"0.5"}));
    auto manager = Make();
    EXPECT_EQ(manager->GetFactoryPresets(), (std::vector<std::string> {"Default", "A", "b"}));
    // A save lists the new preset by itself, without RefreshPresetLists. User presets are numbered
    // after the factory ones, so Mine is 3 behind Default 0, A 1 and b 2.
    ASSERT_TRUE(manager->SavePreset("Mine", 0, true));
    EXPECT_EQ(manager->GetUserPresets(), (std::vector<std::string> {"Mine"}));
    ASSERT_EQ(manager->GetPresetCount(), 4u);

    std::vector<size_t> walked;
    auto slots = [&](const char* name) {
        Call<void()>(*manager, name);
        walked.push_back(manager->GetCurrentPreset());
    };
    // The walk starts at 2. Next goes to 3 and wraps to 0; the four previous steps wrap back to 3
    // and then count down 2, 1, 0.
    Call<void(std::int32_t)>(*manager, "LoadIdx", 2);
    walked.push_back(manager->GetCurrentPreset());
    slots("LoadNext");
    slots("LoadNext");
    slots("LoadPrevious");
    slots("LoadPrevious");
    slots("LoadPrevious");
    slots("LoadPrevious");
    EXPECT_EQ(walked, (std::vector<size_t> {2, 3, 0, 3, 2, 1, 0}));
    EXPECT_EQ(manager->GetTargetPresetNames()[0], "Default");
    // Out of range indexes load nothing.
    Call<void(std::int32_t)>(*manager, "LoadIdx", 4);
    Call<void(std::int32_t)>(*manager, "LoadIdx", -1);
    // With four presets, 4 is the first index past the end and -1 the first below the start. The 0
    // is left from the end of the walk.
    EXPECT_EQ(manager->GetCurrentPreset(), 0u);

    auto shown = Make(R"( show-subfolders="1")");
    // The first listing happens before the attribute is read.
    EXPECT_EQ(shown->GetFactoryPresets().size(), 3u);
    // This second listing runs with the attribute in force and picks up Bass/Deep.
    shown->RefreshPresetLists();
    // A preset in a subfolder follows those of the folder itself and carries the subfolder in its
    // list entry. Two/Deeper lies two levels down and stays out, so the listing goes one level
    // deep.
    EXPECT_EQ(shown->GetFactoryPresets(), (std::vector<std::string> {"Default", "A", "b", "Bass/Deep"}));
    // The name drops the subfolder that the list entry shows, while the path keeps it.
    EXPECT_EQ(shown->GetPresetNameFromIdx(3), "Deep");
    EXPECT_EQ(fs::path(shown->GetPresetPathFromIdx(3)), factory / "Bass" / "Deep.env");
}

TEST_F(LocalPresets, ALoadIsOneUndoStepThatSetsEveryKindAndResetsWhatTheFileLacks)
{
    // One value of each kind in file id order: two floats, Base64 data and a sample path. The path
    // uses a backslash, which the load turns into a slash.
    WriteFactory("Bright", {"0.333333", "0.900000", "AQIDBA==", "Kicks\\k1.wav"});
    WriteFactory("Short", {"0.1"});
    auto manager = Make(R"( history-description="Load env")");
    // 0.2 differs from B's default of 0.75, so the undo check can tell the value before the load
    // from a reset.
    paths.mParameters[kB].value = 0.2f;
    paths.mParameters[kBlob].data = std::string(16, 'x');
    TakeJournal();
    ASSERT_TRUE(manager->LoadPreset(0, 0)) << manager->GetErrorText();
    EXPECT_FLOAT_EQ(paths.mParameters[kA].value, 0.333333f);
    EXPECT_FLOAT_EQ(paths.mParameters[kB].value, 0.9f);
    // The four decoded bytes are followed by twelve zeros, up to the blob's 16, so none of the old
    // 'x' bytes survive behind a shorter value.
    EXPECT_EQ(paths.mParameters[kBlob].data, std::string("\x01\x02\x03\x04", 4) + std::string(12, '\0'));
    EXPECT_EQ(paths.mParameters[kSample].data, "/samples/Kicks/k1.wav");
    // The load also writes the preset's name to the preset-name parameter. The explicit length is
    // needed because the literal would otherwise end at its first zero.
    EXPECT_EQ(paths.mParameters[kName].data, std::string("Bright\0\0", 8));
    // The step is named from history-description, a space and the preset name.
    EXPECT_EQ(history.mNames, (std::vector<std::string> {"Load env Bright"}));
    ASSERT_EQ(history.mSteps.size(), 1u);
    EXPECT_FALSE(history.IsInTransaction());
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"rec.Int 1", "rec.Int 0"}));
    EXPECT_FALSE(presets.GetSpareFlag());

    history.Undo();
    EXPECT_FLOAT_EQ(paths.mParameters[kA].value, 0.25f);
    EXPECT_FLOAT_EQ(paths.mParameters[kB].value, 0.2f);
    EXPECT_EQ(paths.mParameters[kBlob].data, std::string(16, 'x'));

    // A shorter file sets its values and resets the float parameters it lacks; data keeps its value.
    ASSERT_TRUE(manager->LoadPreset(1, 0));
    // B goes to its default 0.75, not to the 0.2 that the undo had just put back.
    EXPECT_FLOAT_EQ(paths.mParameters[kA].value, 0.1f);
    EXPECT_FLOAT_EQ(paths.mParameters[kB].value, 0.75f);
    EXPECT_EQ(paths.mParameters[kBlob].data, std::string(16, 'x'));
}

TEST_F(LocalPresets, SavedValuesComeBackAndPathsOutsideTheSamplesFolderAreSavedEmpty)
{
    // The fixture makes no User folder, so the manager has to have created it by the time the file
    // is written.
    auto manager = Make(R"( verbose-save="1")");
    paths.mParameters[kA].value = 0.5f;
    // A zero byte, 0xff and a control byte would not survive as plain text, so they show that the
    // data is encoded both ways. The length 3 keeps the leading zero from ending the string.
    paths.mParameters[kBlob].data = std::string("\x00\xff\x10", 3) + std::string(13, 'z');
    paths.mParameters[kSample].data = "/samples/Bass/b.wav";
    ASSERT_TRUE(manager->SavePreset("Round", 0, true));
    const std::string text = testkit::ReadFile(user / "Round.env");
    // param-name is what verbose-save adds. The float has six decimals whatever its value, and the
    // sample path has lost "/samples/", so the preset still fits if that folder moves.
    for (const char* expected : {"<protection flag=\"User\"", "nb-params=\"4\"", "param-name=\"A\"",
                                 "value=\"0.500000\"", "value=\"Bass/b.wav\""})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // With the last argument true a name that exists is refused; with false, as in the save
    // further down, the file is replaced.
    EXPECT_FALSE(manager->SavePreset("Round", 0, true));
    EXPECT_EQ(manager->GetLastError(), LocalPresetManager::kAlreadyExisting);

    // All three values are moved away from the saved ones, so each check after the load proves a
    // write.
    paths.mParameters[kA].value = 0.9f;
    paths.mParameters[kBlob].data = std::string(16, '\0');
    paths.mParameters[kSample].data = "/elsewhere/x.wav";
    // There are no factory files here, so the first user preset has index 0.
    ASSERT_TRUE(manager->LoadPreset(0, 0));
    EXPECT_FLOAT_EQ(paths.mParameters[kA].value, 0.5f);
    EXPECT_EQ(paths.mParameters[kBlob].data, std::string("\x00\xff\x10", 3) + std::string(13, 'z'));
    EXPECT_EQ(paths.mParameters[kSample].data, "/samples/Bass/b.wav");

    paths.mParameters[kSample].data = "/elsewhere/x.wav";
    ASSERT_TRUE(manager->SavePreset("Round", 0, false));
    // A, B and Blob each have text of their own in the file, so the empty value belongs to Sample.
    // The save itself succeeds: a path outside the folder costs that one value, not the preset.
    EXPECT_NE(testkit::ReadFile(user / "Round.env").find("value=\"\""), std::string::npos);
}

TEST_F(LocalPresets, NamesThatWouldLeaveTheUserFolderAreRefused)
{
    auto manager = Make();
    // Bass has to exist: "Bass/Deep" and "Nope/Deep" have the same form, and the missing folder is
    // what gets the second refused instead of created.
    fs::create_directories(user / "Bass");
    struct Case
    {
        std::string name;
        bool saved;
        fs::path file;
    };
    // The refused names climb out, are absolute, nest two folders, hold a control byte, name a
    // missing folder, start with a dot, or have no file name at all. One existing subfolder and
    // letters outside ASCII, here in UTF-8, are accepted.
    const std::vector<Case> cases {
        {"../x", false, {}},
        {"/abs", false, {}},
        {"a/b/c", false, {}},
        {"\x01", false, {}},
        {"Nope/Deep", false, {}},
        {".hidden", false, {}},
        {"Bass/", false, {}},
        {"", false, {}},
        {"Bass/Deep", true, user / "Bass" / "Deep.env"},
        {"D\xC3\xA4mon", true, user / "D\xC3\xA4mon.env"},
    };
    for (const Case& c : cases)
    {
        // Overwriting is allowed here, so a refusal cannot come from a file that already exists.
        EXPECT_EQ(manager->SavePreset(c.name, 0, false), c.saved) << c.name;
        if (c.saved)
            EXPECT_TRUE(fs::is_regular_file(c.file)) << c.name;
        else
            EXPECT_EQ(manager->GetLastError(), LocalPresetManager::kInvalidName) << c.name;
    }
    // This is where "../x" would land when joined to the User folder, and "/abs.env" is where the
    // absolute name would.
    EXPECT_FALSE(fs::exists(dir.Path() / "bundle" / "resources" / "Env" / "x.env"));
    EXPECT_FALSE(fs::exists("/abs.env"));
}

TEST_F(LocalPresets, APathValueThatLeavesTheSamplesFolderRefusesTheWholeFile)
{
    // The three forms climb out at once, are absolute, or climb out after a harmless start:
    // Kicks/../../x.wav enters Kicks, returns to the samples folder and then goes above it.
    for (const char* path : {"../../etc/passwd", "/etc/passwd", "Kicks/../../x.wav"})
    {
        // The three values before the path are valid and differ from the current ones. If they
        // were applied as they are read, the refusal would come too late, so the path has to be
        // checked before the first write. A new manager in each round reads the folder again.
        WriteFactory("Evil", {"0.9", "0.9", "AQIDBA==", path});
        auto manager = Make();
        Writes();
        EXPECT_FALSE(manager->LoadPreset(0, 0)) << path;
        EXPECT_EQ(manager->GetLastError(), LocalPresetManager::kCorrupted) << path;
        EXPECT_TRUE(Writes().empty()) << path;
        // No transaction is opened for a refused file, so the history gets no empty step.
        EXPECT_TRUE(history.mNames.empty()) << path;
    }
}

TEST_F(LocalPresets, AWriteThatThrowsClosesTheTransactionAndEndsTheLoad)
{
    WriteFactory("Bright", {"0.3", "0.9"});
    auto manager = Make();
    TakeJournal();
    // Set after the build, so that the throw can come from the load alone.
    paths.mParameters[kB].throwOnSet = true;
    EXPECT_FALSE(manager->LoadPreset(0, 0));
    EXPECT_FALSE(history.IsInTransaction());
    // The step is recorded although the load failed, so whatever was written before the throw can
    // still be undone.
    EXPECT_EQ(history.mSteps.size(), 1u);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"rec.Int 1", "rec.Int 0"}));
    // The busy state and the spare flag must both be released on the way out, as after a good
    // load; the next load depends on it.
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_FALSE(presets.GetSpareFlag());
    // The manager takes the next load.
    paths.mParameters[kB].throwOnSet = false;
    EXPECT_TRUE(manager->LoadPreset(0, 0));
}

TEST_F(LocalPresets, ASaveFailingHalfWayKeepsTheOldFile)
{
    auto manager = Make();
    // The two fills 'q' and 'r' give files of equal length, so half the first file's size is sure
    // to stop the second save part-way.
    paths.mParameters[kBlob].data = std::string(16, 'q');
    ASSERT_TRUE(manager->SavePreset("Keep", 0, false));
    const std::string before = testkit::ReadFile(user / "Keep.env");
    paths.mParameters[kBlob].data = std::string(16, 'r');
    {
        // The limit holds for this block alone and is gone before the file is read back.
        testkit::ScopedFileSizeLimit limit(before.size() / 2);
        EXPECT_FALSE(manager->SavePreset("Keep", 0, false));
    }
    EXPECT_EQ(manager->GetLastError(), LocalPresetManager::kCannotWrite);
    EXPECT_EQ(testkit::ReadFile(user / "Keep.env"), before);
    // Keep.env must be the one entry in the folder, so a failed save also clears away anything it
    // wrote beside the target.
    for (const auto& entry : fs::directory_iterator(user))
        EXPECT_EQ(entry.path().filename(), "Keep.env");
    EXPECT_EQ(manager->GetUserPresets(), (std::vector<std::string> {"Keep"}));
}

TEST_F(LocalPresets, RemovalRefusesFactoryFilesAndReportsAFailedDelete)
{
    WriteFactory("Locked", {"0.1"});
    // The protection flag inside the file decides, not the folder: Loose sits in Factory but is
    // flagged User and can go, while Guarded sits in User but is flagged Factory and must stay.
    dir.Write("bundle/resources/Env/Factory/Loose.env", File({"0.1"}, "User"));
    dir.Write("bundle/resources/Env/User/Guarded.env", File({"0.1"}, "Factory"));
    auto manager = Make();
    ASSERT_TRUE(manager->SavePreset("Mine", 0, false));
    // Factory: Locked, Loose; User: Guarded, Mine.
    EXPECT_FALSE(manager->RemovePreset(0));
    EXPECT_EQ(manager->GetLastError(), LocalPresetManager::kFactoryRemoval);
    EXPECT_FALSE(manager->RemovePreset(2));
    EXPECT_EQ(manager->GetLastError(), LocalPresetManager::kFactoryRemoval);
    // Removing Loose moves the user presets down by one, so Guarded becomes 1 and Mine 2. The same
    // index 2 that was refused above now removes Mine.
    EXPECT_TRUE(manager->RemovePreset(1));
    EXPECT_EQ(manager->GetFactoryPresets(), (std::vector<std::string> {"Locked"}));
    EXPECT_TRUE(manager->RemovePreset(2));
    EXPECT_EQ(manager->GetUserPresets(), (std::vector<std::string> {"Guarded"}));
    EXPECT_FALSE(manager->RemovePreset(5));
    EXPECT_EQ(manager->GetLastError(), LocalPresetManager::kFileNotFound);
    EXPECT_EQ(manager->GetErrorText(), "File not found.");

    // A delete that leaves the file in place is a failure, and the preset stays listed.
    ASSERT_TRUE(manager->SavePreset("Stuck", 0, false));
    testkit::LogCapture log("Local Preset Manager debug\n");
    // Replaces the delete with one that reports failure and leaves the file alone, as a real
    // delete might. The list is Locked 0, Guarded 1, Stuck 2 by now.
    manager->mRemoveFile = [](const std::string&) { return false; };
    EXPECT_FALSE(manager->RemovePreset(2));
    EXPECT_EQ(manager->GetLastError(), LocalPresetManager::kCannotWrite);
    EXPECT_EQ(manager->GetUserPresets(), (std::vector<std::string> {"Guarded", "Stuck"}));
    EXPECT_TRUE(fs::exists(user / "Stuck.env"));
    EXPECT_TRUE(log.Contains(" Failed to remove preset "));
}

TEST_F(LocalPresets, MalformedFilesChangeNothing)
{
    struct Case
    {
        std::string text;
        int error;
    };
    // The count is compared with the param elements in the same file, not with the controlled
    // values: 2 against 3 is corrupted, though a file with one param loads. A missing size
    // element, a missing count and a count that is no number are corrupted as well. A tag cut off
    // at the end and a foreign root element count as a file that cannot be opened.
    const std::vector<Case> cases {
        {"<rootnode><size nb-params=\"2\"/><param value=\"0.1\"/><param value=\"0.1\"/><param value=\"0.1\"/></rootnode>",
         LocalPresetManager::kCorrupted},
        {"<rootnode><size/></rootnode>", LocalPresetManager::kCorrupted},
        {"<rootnode><param value=\"0.1\"/></rootnode>", LocalPresetManager::kCorrupted},
        {"<rootnode><size nb-params=\"x\"/><param value=\"0.1\"/></rootnode>", LocalPresetManager::kCorrupted},
        {"<rootnode><size nb-params=\"1\"/><param value=\"0.1\"", LocalPresetManager::kCannotOpen},
        {"<other/>", LocalPresetManager::kCannotOpen},
    };
    for (const Case& c : cases)
    {
        dir.Write("bundle/resources/Env/Factory/Bad.env", c.text);
        auto manager = Make();
        // There are two journals to empty: Writes clears the parameter writes, TakeJournal the
        // signals.
        Writes();
        TakeJournal();
        EXPECT_FALSE(manager->LoadPreset(0, 0)) << c.text;
        EXPECT_EQ(manager->GetLastError(), c.error) << c.text;
        EXPECT_TRUE(Writes().empty()) << c.text;
        // The start and end signals come in a pair for a refused file too, so a listener does not
        // stay in its loading state.
        EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"rec.Int 1", "rec.Int 0"})) << c.text;
    }
}

TEST_F(LocalPresets, HandlersHearThePresetNameParameterAndViewsReboundElsewhereAreLeftOut)
{
    Browser browser;
    // The handler is looked up by name during Create, so the browser must be registered before
    // Make. It is declared ahead of the manager and therefore outlives it.
    context.mComponents["browser"] = &browser;
    auto manager = Make(R"( handler="browser")");
    EXPECT_EQ(browser.mManager, manager.get());
    // The full eight bytes are passed, as the parameter holds them. The handler and the target
    // name get the text without its trailing zeros.
    manager->SetDataOf(kName, "Warm\0\0\0\0", 8, true);
    EXPECT_EQ(browser.mHeard, (std::vector<std::string> {"0 Warm"}));
    EXPECT_EQ(manager->GetTargetPresetNames()[0], "Warm");

    // A view rebound after the build to a parameter the manager does not hold is not saved.
    class Knob : public SmartComponent, public IViewControlled
    {
    public:
        // The knob starts on kA, so that is the parameter the second manager collects when it is
        // built.
        Knob(IParameterControllerGenerator* generator) : SmartComponent("knob"), IViewControlled(generator, kA, this) {}
        void UpdateViewFromModel(std::int32_t) override {}
    } knob(&paths);
    context.mComponents["knob"] = &knob;
    auto viewed = LocalPresetManager::Create(
        Parse(R"(<localpresetmanager extension="env" path="Env"><controlled-block><controlled name="knob"/>)"
              R"(</controlled-block></localpresetmanager>)"),
        "viewed", context, &presets);
    // This manager was built from the knob alone and holds no kB. The save notices the new binding
    // and writes a valid file with no params, taking neither A's value nor B's.
    knob.SetParamIdAt(0, kB);
    EXPECT_TRUE(viewed->SavePreset("Rebound", 0, false));
    EXPECT_NE(testkit::ReadFile(user / "Rebound.env").find("nb-params=\"0\""), std::string::npos);

    // The knob is a registered component, so the name is found; it fails on its type, and the
    // build throws instead of going on without a handler.
    EXPECT_EQ(testkit::MessageOf([&] {
                  LocalPresetManager::Create(
                      Parse(R"(<localpresetmanager extension="env" path="Env" handler="knob"/>)"), "bad", context,
                      &presets);
              }),
              "[Local Preset Manager] Mandatory component knob has wrong type. Must be a GuiHandler.");
}

TEST_F(LocalPresets, DataDecodesWholeGroupsOnlyAndStrayIdsWriteNothing)
{
    // The blob holds 16 bytes; a fault keeps the complete groups before it, padded with zeros.
    const std::string abc = std::string("ABC") + std::string(13, '\0');
    struct Case
    {
        std::string text;
        std::string bytes;
        bool logged;
    };
    // Four characters give three bytes. "QUJD" is one whole group, and the long value decodes to
    // more than 16 bytes and is cut to the blob without a log line. A bad character, a group cut
    // short or padding at a group's start drops that group and is logged, while ABC before it
    // stays. Proper padding at the end, as in "QUJDRA==", is no fault.
    const std::vector<Case> cases {
        {"QUJD", abc, false},    {"YWFhYWFhYWFhYWFhYWFhYWFhYWE=", std::string(16, 'a'), false},
        {"QUJDRE!=", abc, true}, {"QUJDRA", abc, true},
        {"QUJD=QUJ", abc, true}, {"QUJDRA==", std::string("ABCD") + std::string(12, '\0'), false},
    };
    for (const Case& c : cases)
    {
        WriteFactory("Blob", {"0.1", "0.2", c.text, ""});
        auto manager = Make();
        // Opened after the build, so just the load's messages are searched.
        testkit::LogCapture log;
        // Bad data does not fail the load, unlike a bad path or count: the fault is logged and the
        // other values are still set.
        ASSERT_TRUE(manager->LoadPreset(0, 0)) << c.text;
        EXPECT_EQ(paths.mParameters[kBlob].data, c.bytes) << c.text;
        EXPECT_EQ(log.Contains(" Error while reading preset (bad data for param index 2 - name Blob)"), c.logged)
            << c.text;
    }

    // Ids below 0 or past the collected list, however long, are skipped; the rest are not moved.
    paths.mParameters[kA].value = 0.25f;
    // 4294967296 is 2^32, which would become id 0 if cut to 32 bits and give A the value 0.9. The
    // twenty-digit id does not fit 64 bits either. Id 1 comes last in the file and still means B,
    // so the id decides and not the place. The count is 4, because skipped elements are counted
    // too.
    dir.Write("bundle/resources/Env/Factory/Blob.env",
              "<rootnode><size nb-params=\"4\"/><param id=\"4294967296\" value=\"0.9\"/>"
              "<param id=\"-1\" value=\"0.8\"/><param id=\"99999999999999999999\" value=\"0.7\"/>"
              "<param id=\"1\" value=\"0.6\"/></rootnode>");
    auto manager = Make();
    ASSERT_TRUE(manager->LoadPreset(0, 0));
    EXPECT_FLOAT_EQ(paths.mParameters[kA].value, 0.25f);
    EXPECT_FLOAT_EQ(paths.mParameters[kB].value, 0.6f);
}

TEST_F(LocalPresets, ABuiltManagerTakesTheSamplesFolderAndAFileItCannotOpenIsNotCreated)
{
    auto manager = Make();
    EXPECT_EQ(manager->mSamplesFolder, "/samples/");
    // The folder is taken from the context at build time, so the next manager gets the empty one.
    context.mSamplesFolder.clear();
    EXPECT_EQ(Make()->mSamplesFolder, "");

    // A folder where the file would go.
    fs::create_directories(user / "Taken.env");
    testkit::LogCapture log;
    EXPECT_FALSE(manager->SavePreset("Taken", 0, false));
    // A target that cannot be opened has its own code; kCannotWrite stands for a write that breaks
    // off or a delete that fails.
    EXPECT_EQ(manager->GetLastError(), LocalPresetManager::kCannotCreate);
    EXPECT_TRUE(log.Contains(" Failed to save preset " + (user / "Taken.env").string()));
    EXPECT_TRUE(fs::is_directory(user / "Taken.env"));
}
