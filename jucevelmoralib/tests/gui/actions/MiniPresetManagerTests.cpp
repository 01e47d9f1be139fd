// The mini preset manager: files written from the managed values under their save conditions (six-decimal
// floats, item names, Base64 data), loaded back through the load parameter or the slots, the refusals of the
// description, and the codes of files that cannot be read.
#include "jucevelmoralib/src/actions/MiniPresetManager.h"

#include "generated/ProductInfo.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/TempDir.h"
#include "testkit/gui/NullUndoSystem.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <sys/stat.h>

using JuceVelmoraLib::MiniPresetManager;
namespace gui = testkit::gui;

namespace
{
// Binary mode returns the bytes as they are on disk. A file that cannot be opened reads as an
// empty string, so a check that looks for text in it fails.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        gui::FakeParameter& load = AddParameter("load", 1);
        // Room for a file path: the tests put one here and then report a change of parameter 1 to
        // start a load.
        load.dataSize = 256;
        AddParameter("cutoff", 2, 0.5f);
        // A parameter with item names holds a normalised position: with two items, 0 is the first
        // and 1 the second. cutoff has no items and is a plain float.
        AddParameter("wave", 3, 0.0f).items = {"Saw", "Square"};
        AddParameter("mode", 4, 0.0f).items = {"Seq", "Arp"};
        gui::FakeParameter& data = AddParameter("pattern", 5);
        data.dataSize = 4;
        data.data = std::string("\x01\x02\x03\x04", 4);
        // The manager sets this to 1 when a load begins and to 0 when it ends, so the rest of the
        // plug-in can tell.
        AddParameter("loading", 6);
    }
    // A space already stands in front of the attributes, so callers pass them without one. The
    // returned reference ends when mManager is reset or Make is called again.
    MiniPresetManager& Make(const std::string& attributes = {}, const std::string& children = kChildren)
    {
        mText = R"(<mini_preset_manager load="load" preset-loading="loading" )" + attributes + ">" + children +
                "</mini_preset_manager>";
        // rapidxml parses in place: it changes the buffer, and its nodes point into it. The text
        // is therefore a member, kept as long as the document, and must not be touched after the
        // parse.
        mDocument.parse<0>(mText.data());
        mManager = MiniPresetManager::Create(mDocument.first_node(), "mini", mGui.mBuilder.GetContext());
        return *mManager;
    }
    // mode decides whether pattern is written but is not itself a param element, so its own value
    // does not go into the files.
    static constexpr const char* kChildren = R"(<param key="cutoff" name="cutoff"/><param key="wave" name="wave"/>
        <condition param="mode" value="Arp"><param key="pattern" name="pattern"/></condition>)";

    testkit::TempDir mDir;
    std::string mText;
    rapidxml::xml_document<char> mDocument;
    std::unique_ptr<MiniPresetManager> mManager;
};
} // namespace

TEST(MiniPresetManagerTests, SavesTheManagedValuesThatTheirConditionsAllow)
{
    Rig rig;
    MiniPresetManager& manager = rig.Make();
    rig.Parameter(3).value = 1.0f;
    // The folder "sub" does not exist yet; the save has to create it.
    const std::string path = (rig.mDir.Path() / "sub" / "one.xml").string();
    // A German locale does not change the decimal point.
    std::optional<testkit::ScopedDecimalComma> comma(std::in_place);
    EXPECT_EQ(manager.SaveInternal(path), MiniPresetManager::kOk);
    // Ends the comma locale before the file is read and compared. The optional is there so that it
    // can end before the test does.
    comma.reset();
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find(std::string(R"(<instrument_version value=")") + ProductInfo::kVersion + "\""),
              std::string::npos)
        << text;
    // A float is written twice, as the value and as its normalised form; for cutoff both are 0.5.
    EXPECT_NE(text.find(R"(key="cutoff" value="0.500000" normalized="0.500000")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(key="wave" value="Square")"), std::string::npos) << text;
    // "mode" is "Seq": the pattern is left out.
    EXPECT_EQ(text.find("pattern"), std::string::npos) << text;
    // 1 selects "Arp", the value that the condition asks for. The condition is tested at each
    // save, so the same manager now writes the pattern, over the file from before.
    rig.Parameter(4).value = 1.0f;
    EXPECT_EQ(manager.SaveInternal(path), MiniPresetManager::kOk);
    EXPECT_NE(ReadFile(path).find(R"(key="pattern" value="AQIDBA==")"), std::string::npos);
}

TEST(MiniPresetManagerTests, LoadsThroughTheLoadParameterAndTheSlots)
{
    Rig rig;
    MiniPresetManager& manager = rig.Make(R"(dont-reload="1")");
    // "Triangle" is no item of wave, and no param element has the key "other", which the load
    // skips without failing. The file sets the pattern although mode is "Seq" and a save would
    // leave it out: conditions hold back saving, not loading.
    rig.mDir.Write("a.xml", R"(<?xml version="1.0" encoding="utf-8"?><rootnode><instrument_version value="x"/>
        <param key="cutoff" value="0.25"/><param key="wave" value="Triangle"/><param key="pattern" value="BQYHCA=="/>
        <param key="other" value="zzz"/></rootnode>)");
    // Starts wave on its second item, so the fall back to the first can be seen.
    rig.Parameter(3).value = 1.0f;
    const std::string path = (rig.mDir.Path() / "a.xml").string();
    rig.Parameter(1).data = path;
    // Writing the data does not start anything by itself; this call reports the change, and the
    // manager then reads the path from the parameter.
    manager.UpdateViewFromModel(1);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.25f);
    // Not an item name: the first item.
    EXPECT_EQ(rig.Parameter(3).value, 0.0f);
    EXPECT_EQ(rig.Parameter(5).data, std::string("\x05\x06\x07\x08", 4));
    EXPECT_EQ(rig.Parameter(6).value, 0.0f);
    // The same path again is not reloaded.
    rig.Parameter(2).value = 0.9f;
    // dont-reload compares with the last path that was loaded, so it also stops a direct call. The
    // 0.9 set by hand would turn into 0.25 if the file were read again.
    manager.Load(path, MiniPresetManager::MiniPresetLocation::Absolute);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.9f);
    // Files that cannot be read or hold bad values.
    EXPECT_EQ(manager.LoadFile((rig.mDir.Path() / "none.xml").string()), MiniPresetManager::kFileNotOpened);
    // A float that is no number and data that is no Base64 make the content corrupted, although an
    // unknown item name is let through. XML that does not parse gets the same code as a file that
    // is missing.
    rig.mDir.Write("bad.xml", R"(<rootnode><param key="cutoff" value="x1"/></rootnode>)");
    EXPECT_EQ(manager.LoadFile((rig.mDir.Path() / "bad.xml").string()), MiniPresetManager::kContentCorrupted);
    rig.mDir.Write("baddata.xml", R"(<rootnode><param key="pattern" value="A*B?"/></rootnode>)");
    EXPECT_EQ(manager.LoadFile((rig.mDir.Path() / "baddata.xml").string()), MiniPresetManager::kContentCorrupted);
    rig.mDir.Write("broken.xml", "<rootnode><param");
    EXPECT_EQ(manager.LoadFile((rig.mDir.Path() / "broken.xml").string()), MiniPresetManager::kFileNotOpened);
}

// A path that arrives while the plug-in applies a preset is only remembered: the preset's own values stay.
TEST(MiniPresetManagerTests, ALoadPathArrivingDuringAPresetLoadIsOnlyRemembered)
{
    Rig rig;
    MiniPresetManager& manager = rig.Make();
    rig.mDir.Write("a.xml", R"(<rootnode><param key="cutoff" value="0.25"/></rootnode>)");
    const std::string path = (rig.mDir.Path() / "a.xml").string();
    // Every parameter is marked as loading, which is the state while the plug-in applies a preset
    // of its own.
    for (const std::int32_t id : {1, 2, 3, 4, 5, 6})
        rig.Parameter(id).loading = true;
    rig.Parameter(1).data = path;
    manager.UpdateViewFromModel(1);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.5f) << "the file was loaded over the preset";
    // The path is kept although the file was not read, so the manager still knows which mini
    // preset the plug-in's preset refers to.
    EXPECT_EQ(manager.GetLastLoadedPath(), path);

    for (const std::int32_t id : {1, 2, 3, 4, 5, 6})
        rig.Parameter(id).loading = false;
    // The path is emptied and that change reported first, so the same path then comes in as a new
    // value. With the loading marks gone it is read, and cutoff goes from 0.5 to 0.25.
    rig.Parameter(1).data.clear();
    manager.UpdateViewFromModel(1);
    rig.Parameter(1).data = path;
    manager.UpdateViewFromModel(1);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.25f);
}

// A value that gained item names reads its older files, written with a number as the value, by the normalised
// value beside it; a file written now names the item.
TEST(MiniPresetManagerTests, ItemNamesAndOlderNumberedValuesLoadAlike)
{
    Rig rig;
    // Four items lie a third apart: "-1" is 0, "0" is 1/3, "+1" is 2/3 and "+2" is 1.
    rig.AddParameter("octave", 7, 1.0f / 3.0f).items = {"-1", "0", "+1", "+2"};
    // The file is written and searched by the key, "Octave1", not by the parameter's name.
    MiniPresetManager& manager = rig.Make("", R"(<param key="Octave1" name="octave"/>)");
    // An item name is tried first, so value="0" means the item "0" at 1/3 and not the number 0. If
    // the value is no item, a normalised value from 0 to 1 picks one: 0.666667 gives "+1". The
    // expected value is the item's exact position; 0.666667 itself would be too far from 2/3 for
    // the float comparison.
    const struct
    {
        const char* attributes;
        float expected;
    } cases[] = {
        {R"(value="0.000000" normalized="0.000000")", 0.0f},
        {R"(value="0.333333" normalized="0.333333")", 1.0f / 3.0f},
        {R"(value="0.666667" normalized="0.666667")", 2.0f / 3.0f},
        {R"(value="1.000000" normalized="1.000000")", 1.0f},
        {R"(value="+1" normalized="0.666667")", 2.0f / 3.0f},
        {R"(value="0")", 1.0f / 3.0f},
        // The item name decides when both are there.
        {R"(value="+2" normalized="0.000000")", 1.0f},
        // Neither an item name nor a usable normalised value: the first item.
        {R"(value="0.666667")", 0.0f},
        {R"(value="0.666667" normalized="high")", 0.0f},
        {R"(value="0.666667" normalized="1.5")", 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // 0.5 is the position of no item, so a load that left the value alone would fail each
        // case.
        rig.Parameter(7).value = 0.5f;
        rig.mDir.Write("s.xml", std::string(R"(<rootnode><param key="Octave1" )") + c.attributes + "/></rootnode>");
        // A value that cannot be matched still loads with kOk and selects the first item, so one
        // bad choice does not cost the whole file.
        EXPECT_EQ(manager.LoadFile((rig.mDir.Path() / "s.xml").string()), MiniPresetManager::kOk);
        EXPECT_FLOAT_EQ(rig.Parameter(7).value, c.expected);
    }
    rig.Parameter(7).value = 2.0f / 3.0f;
    const std::string path = (rig.mDir.Path() / "saved.xml").string();
    ASSERT_EQ(manager.SaveInternal(path), MiniPresetManager::kOk);
    EXPECT_NE(ReadFile(path).find(R"(key="Octave1" value="+1")"), std::string::npos) << ReadFile(path);
}

TEST(MiniPresetManagerTests, TheDescriptionIsChecked)
{
    struct Case
    {
        std::string children;
        std::string error;
    };
    // The key must be unique and the parameter known. A condition needs at least one value, a
    // parameter with items, which cutoff lacks, and values that are all among those items: value1
    // is fine in the last case, and value2 alone stops the build.
    const Case cases[] = {
        {R"(<param key="a" name="cutoff"/><param key="a" name="wave"/>)",
         "[MiniPresetManager] Key: a already found. [mini]"},
        {R"(<param key="a" name="nothing"/>)", "[MiniPresetManager] Unknown parameter nothing [mini]"},
        {R"(<condition param="mode"><param key="a" name="cutoff"/></condition>)", "Condition values are undefined"},
        {R"(<condition param="cutoff" value="x"/>)",
         "[MiniPresetManager] Condition parameter must be discrete: cutoff [mini]"},
        {R"(<condition param="mode" value1="Seq" value2="Poly"/>)",
         "[MiniPresetManager] Condition value Poly not valid for parameter mode [mini]"},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        try
        {
            // Create throws on a bad description, so reaching the next line is the failure.
            rig.Make("", c.children);
            ADD_FAILURE() << c.children;
        }
        catch (const std::exception& e)
        {
            // The expected text is searched for inside the message, so anything placed around it
            // does not matter.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

namespace
{
class RecordingUndo : public gui::NullUndoSystem
{
public:
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, std::string name) override
    {
        // The step is stored and not run, so a test decides when, and in which state of the
        // manager, redo and undo are called.
        steps.push_back({std::move(redo), std::move(undo), std::move(name)});
    }
    bool IsEnabled() const override { return enabled; }
    // The switches are noted in order, which lets a test see that recording was turned off for the
    // load and back on after it.
    void SetEnabled(bool on) override
    {
        enabled = on;
        switches.push_back(on);
    }
    bool enabled = true;
    std::vector<bool> switches;
    struct Step
    {
        std::function<bool()> redo;
        std::function<bool()> undo;
        std::string name;
    };
    std::vector<Step> steps;
};
} // namespace

TEST(MiniPresetManagerTests, FilesThatAreNotSmallRegularFilesOrLeaveTheirFolderAnswerAtOnce)
{
    Rig rig;
    MiniPresetManager& manager = rig.Make();
    const auto fifo = rig.mDir.Path() / "pipe.xml";
    // Opening a pipe for reading waits until something writes to it, and nothing does here. A load
    // that opened it the usual way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // One mebibyte of spaces plus 21 characters of tags. The XML is well formed, so the size is
    // the reason for the refusal.
    rig.mDir.Write("big.xml", "<rootnode>" + std::string(1024 * 1024, ' ') + "</rootnode>");
    // Reading /dev/zero would not end, and the last path is a folder. All four must be turned down
    // before their content is read.
    for (const std::string& path :
         {std::string("/dev/zero"), fifo.string(), (rig.mDir.Path() / "big.xml").string(), rig.mDir.Path().string()})
        EXPECT_EQ(manager.LoadFile(path), MiniPresetManager::kFileNotOpened) << path;

    // The folder forms stay inside their folder: a refused name changes nothing.
    std::filesystem::create_directories(rig.mDir.Path() / "res" / "presets");
    rig.mDir.Write("res/presets/p.xml", R"(<rootnode><param key="cutoff" value="0.75"/></rootnode>)");
    // This file exists and would set cutoff to 0.125, so the two "outside.xml" names fail because
    // of where they lead, not because nothing is there.
    rig.mDir.Write("outside.xml", R"(<rootnode><param key="cutoff" value="0.125"/></rootnode>)");
    // Both folders are set on the finished manager, and the samples folder ends with a slash.
    manager.mResourcesFolder = (rig.mDir.Path() / "res").string();
    manager.mSamplesFolder = (rig.mDir.Path() / "res" / "presets").string() + "/";
    // presets/../../outside.xml enters an existing folder before it climbs: from res into presets,
    // back to res, then above it. A look at the start of the name would not catch it.
    for (const char* text : {"../../etc/passwd", "../outside.xml", "presets/../../outside.xml"})
    {
        manager.Load(text, MiniPresetManager::MiniPresetLocation::ResourcesFolder);
        EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.5f) << text;
    }
    // The samples folder is one level deeper than the resources folder, so two steps up are needed
    // to reach the same file.
    manager.Load("../../outside.xml", MiniPresetManager::MiniPresetLocation::SamplesFolder);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.5f);
    manager.Load("presets/p.xml", MiniPresetManager::MiniPresetLocation::ResourcesFolder);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.75f);
    manager.Load("p.xml", MiniPresetManager::MiniPresetLocation::SamplesFolder);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.75f);
}

TEST(MiniPresetManagerTests, SamplePathsStayInsideTheSamplesFolder)
{
    struct SampleRig : Rig
    {
        SampleRig()
        {
            gui::FakeParameter& sample = AddParameter("sample", 7);
            sample.dataSize = 256;
            // Marks the data as a sample path, so the value in a file is taken as relative to the
            // samples folder.
            sample.samplePath = true;
        }
    };
    SampleRig rig;
    MiniPresetManager& manager = rig.Make("", R"(<param key="sample" name="sample"/>)");
    std::filesystem::create_directories(rig.mDir.Path() / "samples" / "kit");
    // The link lies inside the samples folder and leads out of it. "out/x.wav" has no ".." in it,
    // so the check has to follow links and cannot go by the text.
    std::filesystem::create_symlink("/tmp", rig.mDir.Path() / "samples" / "out");
    manager.mSamplesFolder = (rig.mDir.Path() / "samples").string() + "/";
    // Keeps a reset before the load from changing the sample data, so "unchanged" is still there
    // after a refusal.
    manager.mResetBeforeLoad = false;
    struct Case
    {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {{"kit/a.wav", true}, {"../x.wav", false}, {"kit/../../x.wav", false}, {"out/x.wav", false}};
    for (const Case& c : cases)
    {
        rig.mDir.Write("s.xml", std::string(R"(<rootnode><param key="sample" value=")") + c.text + R"("/></rootnode>)");
        rig.Parameter(7).data = "unchanged";
        const auto code = manager.LoadFile((rig.mDir.Path() / "s.xml").string());
        if (c.accepted)
        {
            EXPECT_EQ(code, MiniPresetManager::kOk);
            // The accepted path is stored with the samples folder in front. The folder "kit"
            // exists but a.wav does not, so a missing sample does not stop the load.
            EXPECT_EQ(rig.Parameter(7).data, manager.mSamplesFolder + c.text);
        }
        else
        {
            EXPECT_EQ(code, MiniPresetManager::kContentCorrupted) << c.text;
            EXPECT_EQ(rig.Parameter(7).data, "unchanged") << c.text;
        }
    }
}

TEST(MiniPresetManagerTests, AFailedSaveLeavesTheOldFile)
{
    Rig rig;
    MiniPresetManager& manager = rig.Make();
    const std::string path = (rig.mDir.Path() / "keep.xml").string();
    ASSERT_EQ(manager.SaveInternal(path), MiniPresetManager::kOk);
    const std::string before = ReadFile(path);
    // An item name that is not UTF-8 stops the save after the first values were printed.
    rig.Parameter(3).items = {"Saw", "Sq\xFF"
                                     "are"};
    // Selects the second name, the one with the bad byte. cutoff comes before wave in the
    // description, so its new 0.25 would show in the old file if the save wrote straight into it.
    rig.Parameter(3).value = 1.0f;
    rig.Parameter(2).value = 0.25f;
    EXPECT_EQ(manager.SaveInternal(path), MiniPresetManager::kFileNotWritten);
    EXPECT_EQ(ReadFile(path), before);
    // Nothing temporary may stay behind after the failed save either.
    for (const auto& entry : std::filesystem::directory_iterator(rig.mDir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A step that refused would hold the history's walk for good: once the manager is gone it passes, doing nothing.
TEST(MiniPresetManagerTests, LoadStepsPassDoingNothingOnceTheManagerIsGone)
{
    Rig rig;
    RecordingUndo undo;
    // The undo system has to be in place before the manager is built.
    rig.mParameters.mUndoSystem = &undo;
    MiniPresetManager& manager = rig.Make(R"(undo-redo-transaction="1")");
    rig.mDir.Write("u.xml", R"(<rootnode><param key="cutoff" value="0.75"/></rootnode>)");
    manager.Load((rig.mDir.Path() / "u.xml").string(), MiniPresetManager::MiniPresetLocation::Absolute);
    ASSERT_EQ(undo.steps.size(), 1u);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.75f);
    // The manager is still there, so this undo does its work and takes cutoff from 0.75 to 0.5.
    // The value then serves as the mark for the calls after the reset.
    EXPECT_TRUE(undo.steps[0].undo());
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.5f);
    rig.mManager.reset();
    // The steps outlive the manager here, so they must not reach through it. Both report success,
    // and cutoff stays at 0.5 where a working redo would have set 0.75.
    EXPECT_TRUE(undo.steps[0].redo());
    EXPECT_TRUE(undo.steps[0].undo());
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.5f);
}

TEST(MiniPresetManagerTests, ALoadIsOneUndoStepThatRestoresTheSavedValuesInItsOrder)
{
    // Everything is built anew for each order, so the second round starts with an empty history
    // and the default values.
    for (const bool reversed : {true, false})
    {
        Rig rig;
        RecordingUndo undo;
        rig.mParameters.mUndoSystem = &undo;
        MiniPresetManager& manager = rig.Make(std::string(R"(undo-redo-transaction="1" reversed-undo=")") +
                                              (reversed ? "1" : "0") + "\"");
        rig.mDir.Write("u.xml", R"(<rootnode><param key="cutoff" value="0.75"/><param key="wave" value="Square"/>
            </rootnode>)");
        manager.Load((rig.mDir.Path() / "u.xml").string(), MiniPresetManager::MiniPresetLocation::Absolute);
        ASSERT_EQ(undo.steps.size(), 1u);
        // The step is named after the file alone, without its folder.
        EXPECT_EQ(undo.steps[0].name, "Load u.xml");
        // The load's own edits are not recorded as further steps.
        EXPECT_EQ(undo.switches, (std::vector<bool> {false, true}));
        EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.75f);
        EXPECT_FLOAT_EQ(rig.Parameter(3).value, 1.0f);

        std::vector<std::string>& journal = rig.mParameters.mJournal;
        journal.clear();
        ASSERT_TRUE(undo.steps[0].undo());
        EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.5f);
        EXPECT_FLOAT_EQ(rig.Parameter(3).value, 0.0f);
        // Gives the place of the first line that begins with the prefix, or the journal's size if
        // there is none. A missing line would look like a late one, so both places are checked
        // against the size before they are compared.
        const auto position = [&](const std::string& prefix) {
            return std::find_if(journal.begin(), journal.end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }) -
                   journal.begin();
        };
        ASSERT_LT(position("set cutoff"), static_cast<long>(journal.size()));
        ASSERT_LT(position("set wave"), static_cast<long>(journal.size()));
        // The file sets cutoff and then wave. A reversed undo restores wave first, and a plain one
        // follows the file's order.
        EXPECT_EQ(position("set wave") < position("set cutoff"), reversed);
        // The restore is a preset load for the rest of the plug-in.
        EXPECT_EQ(position("set loading 1"), 0);
        // The loading parameter goes to 1 ahead of the first restored value and back to 0 as the
        // very last write, so the values lie between the two.
        EXPECT_EQ(journal.back().rfind("set loading 0", 0), 0u) << journal.back();

        ASSERT_TRUE(undo.steps[0].redo());
        EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.75f);
        EXPECT_FLOAT_EQ(rig.Parameter(3).value, 1.0f);
        // The redo runs inside the history's own walk, so it must not add a step of its own.
        EXPECT_EQ(undo.steps.size(), 1u);
    }
}
