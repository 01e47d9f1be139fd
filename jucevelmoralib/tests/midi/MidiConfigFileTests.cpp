// Configuration files: writer and reader, the factory file, refused files, includes, the state text, import,
// export and atomic saving.
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// Wraps a body in the XML declaration and the root element. Tests that need broken text or another
// root write the raw string instead.
std::string Document(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + body + "</rootnode>\n";
}

// A summary of both lists, to tell that a refused load changed nothing.
std::string Lists(const MidiConfigManager& manager)
{
    std::string text;
    // false is the plugin side, marked "P:", and true the controller side, marked "C:".
    for (const bool side : {false, true})
        for (const MidiAssignmentConfig& config : manager.GetConfigs(side))
        {
            // A factory configuration "Generic" with parameter 2 on CC 5, channel 0, becomes
            // "P:Generic(f)[5/0=2 ]".
            text += (side ? "C:" : "P:") + config.GetName() + (config.mFactory ? "(f)" : "") + "[";
            for (int32_t channel = 0; channel < 16; ++channel)
                for (int32_t cc = 0; cc < 130; ++cc)
                    if (config.IsAssigned(cc, channel))
                        text += std::to_string(cc) + "/" + std::to_string(channel) + "=" +
                                std::to_string(config.GetAssignedParamId(cc, channel)) + " ";
            text += "]";
        }
    // Both current names are added, so a refused load that only changed the selection would show
    // too.
    return text + "|" + manager.GetCurrentMidiConfigName() + "|" + manager.GetCurrentFallbackMidiConfigName();
}

class MidiFilesTest : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration: mUser is built from mResources,
    // that from mDir, and the manager from both. Reordering the fields would use a path before it
    // is set. Creating the user folder also creates the resources folder above it.
    MidiFilesTest()
        : mResources(mDir.Path() / "resources"), mUser(mResources / "tmp"),
          mManager(std::make_unique<MidiConfigManager>(mResources.string(), mUser.string()))
    {
        fs::create_directories(mUser);
    }
    // Takes a path relative to the temporary folder and returns the full path in the form the load
    // calls need. Several tests write the same path again for each case.
    std::string Write(const std::string& relative, const std::string& content)
    {
        return mDir.Write(relative, content).string();
    }
    // A second manager on the same folders but with empty lists. What it knows after a load can
    // only come from the files, so it stands for a restart of the program.
    std::unique_ptr<MidiConfigManager> Fresh() const
    {
        return std::make_unique<MidiConfigManager>(mResources.string(), mUser.string());
    }

    testkit::TempDir mDir;
    fs::path mResources;
    fs::path mUser;
    std::unique_ptr<MidiConfigManager> mManager;
};
} // namespace

TEST_F(MidiFilesTest, UserConfigurationsRoundTripWithTheGoldenBounds)
{
    MidiAssignmentConfig config;
    config.SetName("Mine", false);
    config.Assign(7, 0, 12, false, false);
    // Bounds are kept in steps of 1/127: 0.5 * 127 = 63.5 becomes 64, and 64/127 is written as
    // 0.503937. The 0.25 used further down gives 32/127, written as 0.251969.
    config.SetMinMax(7, 0, 0.5f, 1.0f);
    config.Assign(1, 3, 13, false, false);
    config.SetRelative(1, 3, 1);
    config.Assign(129, 15, 14, false, false);
    config.SetMinMax(129, 15, 0.0f, 0.25f);
    mManager->AddMidiConfig({"Mine", false}, config, false);
    // A factory configuration is listed too, so the test can show that the user file leaves it
    // out.
    MidiAssignmentConfig generic;
    generic.SetName("Generic", true);
    generic.Assign(2, 0, 1, false, false);
    mManager->AddMidiConfig({"Generic", true}, generic, false);
    mManager->SetDefaultConfigId({"Mine", false});
    mManager->SetControllerConfigChoice(7, "Mine");
    ASSERT_TRUE(mManager->SaveMIDIConfigs(mManager->GetUserMIDIConfigFile(), false));

    const std::string text = testkit::ReadFile(mManager->GetUserMIDIConfigFile());
    EXPECT_NE(text.find("version=\"2\""), std::string::npos);
    // The text has no max attribute: an upper bound of 1 is the default and is not written. In the
    // same way the relative slot below shows no bounds at all.
    EXPECT_NE(text.find("<assignment controller=\"7\" paramid=\"12\" min=\"0.503937\" channel=\"0\"/>"),
              std::string::npos);
    EXPECT_NE(text.find("<assignment controller=\"1\" paramid=\"13\" isrelative=\"1\" channel=\"3\"/>"),
              std::string::npos);
    EXPECT_NE(text.find("max=\"0.251969\""), std::string::npos);
    EXPECT_NE(text.find("<defaultconfigcontrollers midicontrollername=\"Pellix\" config=\"Mine\"/>"),
              std::string::npos);
    // Only user configurations go into the user file.
    EXPECT_EQ(text.find("Generic"), std::string::npos);
    // CC slots by channel, then controller.
    EXPECT_LT(text.find("controller=\"7\""), text.find("controller=\"1\""));

    auto reader = Fresh();
    ASSERT_TRUE(reader->LoadAllMIDIConfigs(false));
    // Nothing selects "Mine" here; the default identity saved in the file does.
    EXPECT_EQ(reader->GetCurrentMidiConfigName(), "Mine");
    const MidiAssignmentConfig& back = reader->GetCurrentMidiConfig(false);
    EXPECT_EQ(back.GetAssignedParamId(7, 0), 12);
    // The value read back is the rounded step 64/127, not the 0.5 given at first.
    EXPECT_FLOAT_EQ(back.GetMin(7, 0), 64.0f / 127.0f);
    EXPECT_TRUE(back.IsRelative(1, 3));
    EXPECT_FLOAT_EQ(back.GetMax(129, 15), 32.0f / 127.0f);
    EXPECT_EQ(reader->GetControllerConfigChoices()[7], "Mine");
}

TEST_F(MidiFilesTest, TheShippedFactoryFileLoadsItsThreeLayouts)
{
    // Reads the real resources folder, while the user folder is the temporary one, so no saved
    // user settings can mix in.
    MidiConfigManager manager(ZORVEK_RESOURCES_DIR, mUser.string());
    ASSERT_TRUE(manager.LoadAllMIDIConfigs(true));
    // The fourth name, "Empty", is not one of the file's layouts: a successful factory load adds
    // it at the end.
    EXPECT_EQ(manager.GetMidiConfigNames(true), (std::vector<std::string> {"Generic", "Quenda 3", "Marlix", "Empty"}));
    manager.SetCurrentMidiConfigName({"Quenda 3", true});
    EXPECT_EQ(manager.GetCurrentMidiConfig(false).GetTakeOverMode(21, 0), MidiTakeOverMode::Hook);
    manager.SetCurrentMidiConfigName({"Generic", true});
    EXPECT_TRUE(manager.GetCurrentMidiConfig(false).IsAssigned(74, 0));
}

TEST_F(MidiFilesTest, UserFileDefaultSelectsAndItsEmptyIsIgnored)
{
    Write(
        "resources/plugin.prefmidi.xml",
        Document("<midiconfig name=\"Default\" factory=\"1\"><assignment controller=\"3\" paramid=\"1\" channel=\"0\"/>"
                 "</midiconfig>\n"));
    // The user file brings its own "Empty" and names "A" as the default.
    Write("resources/tmp/plugin.prefmidi.xml",
          Document("<defaultmidiconfig name=\"A\" factory=\"0\"/>\n<midiconfig name=\"A\" factory=\"0\"/>\n"
                   "<midiconfig name=\"Empty\" factory=\"0\"/>\n"));
    ASSERT_TRUE(mManager->LoadAllMIDIConfigs(true));
    // The factory configuration called "Default" in the file is listed as "Generic".
    EXPECT_EQ(mManager->GetMidiConfigNames(true), (std::vector<std::string> {"Generic", "Empty"}));
    // The user's "Empty" is dropped, so the name stays with the entry that the factory load adds.
    EXPECT_EQ(mManager->GetMidiConfigNames(false), (std::vector<std::string> {"A"}));
    EXPECT_EQ(mManager->GetCurrentMidiConfigName(), "A");
}

TEST_F(MidiFilesTest, RefusedFilesTable)
{
    testkit::LogCapture log("midi debug\ndescription debug\n");
    // Loaded before each refused file, so there is a list that a failed load could damage.
    const std::string goodFactory = Document(
        "<midiconfig name=\"Generic\" factory=\"1\"><assignment controller=\"5\" paramid=\"2\" channel=\"0\"/>"
        "</midiconfig>\n");
    struct Case
    {
        const char* mName;
        const char* mFile; // below the temporary folder
        std::string mContent;
        // Chooses the load call: the controller side's, or the plugin side's. mFactory is used
        // only for the latter.
        bool mController;
        bool mFactory;
        bool mAnswer;
        // A fragment that the captured log has to contain after the load.
        const char* mLogged;
    };
    // The first four rows place valid configurations before the fault, for example U1 and U2
    // before the bad U3. A loader that filled the list while reading would leave them behind, and
    // the comparison of the two Lists texts would fail.
    const Case cases[] = {
        {"a second factory configuration named Other", "resources/plugin.prefmidi.xml",
         Document("<midiconfig name=\"Marlix\" factory=\"1\"/>\n<midiconfig name=\"Other\" factory=\"1\"/>\n"), false,
         true, false, "The factory midi config Other is not recognized as one of the expected layout"},
        {"a bad boolean in the third configuration", "resources/tmp/plugin.prefmidi.xml",
         Document("<midiconfig name=\"U1\"/>\n<midiconfig name=\"U2\"/>\n<midiconfig name=\"U3\">"
                  "<assignment controller=\"4\" paramid=\"1\" channel=\"0\" onlyifchanged=\"yes\"/></midiconfig>\n"),
         false, false, false, "[XML] Error on parse midi config file "},
        {"a missing include", "resources/controllers/c.prefmidi.xml",
         Document("<midiconfig name=\"Pellix\"/>\n<include controllers=\"absent.prefmidi.xml\"/>\n"), true, false,
         false, " is not a file of the including file's folder"},
        {"an include without its attribute", "resources/controllers/c.prefmidi.xml",
         Document("<midiconfig name=\"Pellix\"/>\n<include/>\n"), true, false, false,
         "Attribute (controllers) required not defined"},
        {"not XML", "resources/tmp/plugin.prefmidi.xml", "<rootnode><midiconfig", false, false, false,
         " Error on opening XML file : filename_plug_prefmidi = "},
        {"no rootnode", "resources/tmp/plugin.prefmidi.xml", "<other/>", false, false, false,
         " Error on opening XML file : filename_plug_prefmidi = "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Without this, a line logged by an earlier row could satisfy the check of a later one.
        log.Clear();
        auto manager = Fresh();
        // Written again for each row, because the first row puts its faulty content at this same
        // path.
        const std::string factory = Write("resources/plugin.prefmidi.xml", goodFactory);
        ASSERT_TRUE(manager->LoadMIDIConfigs(factory, true));
        const std::string before = Lists(*manager);
        const std::string path = Write(c.mFile, c.mContent);
        const bool answer = c.mController ? manager->LoadFallbackMIDIConfigs(path, {}, false)
                                          : manager->LoadMIDIConfigs(path, c.mFactory);
        EXPECT_EQ(answer, c.mAnswer);
        EXPECT_EQ(Lists(*manager), before);
        EXPECT_TRUE(log.Contains(c.mLogged));
    }
    // A refused factory file adds no "Empty".
    auto manager = Fresh();
    EXPECT_FALSE(manager->LoadMIDIConfigs(Write("resources/plugin.prefmidi.xml", cases[0].mContent), true));
    // Zero also rules out "Marlix", which is valid and stands before the refused entry.
    EXPECT_EQ(manager->GetNbMidiConfigs(), 0u);
}

TEST_F(MidiFilesTest, FaultyAssignmentsSkipOnlyThemselves)
{
    testkit::LogCapture log("midi debug\n");
    const std::string path = Write(
        "resources/tmp/plugin.prefmidi.xml",
        Document("<midiconfig name=\"U\">"
                 "<assignment controller=\"1\" paramid=\"1\" channel=\"16\"/>"
                 "<assignment controller=\"2\" paramid=\"2\" channel=\"0\"/>"
                 "<assignment controller=\"130\" paramid=\"3\" channel=\"0\"/>"
                 "<assignment controller=\"7\" rpn=\"3\" paramid=\"4\" channel=\"0\"/>"
                 "<assignment controller=\"8\" paramid=\"5\" channel=\"0\" takeover=\"fast\"/>"
                 "<assignment controller=\"9\" param=\"Cutoff\" channel=\"0\"/>"
                 "<assignment paramid=\"6\" channel=\"0\"/>"
                 "<assignment controller=\"10\" paramid=\"99999999999\" channel=\"0\"/>"
                 "<assignment controller=\"0\" paramid=\"7\" channel=\"1\"/>"
                 "<assignment controller=\"121\" paramid=\"8\" channel=\"1\"/>"
                 "<assignment controller=\"11\" paramid=\"9\" channel=\"2\" min=\"2\" max=\"-1\"/>"
                 "<assignment controller=\"12\" paramid=\"10\" channel=\"2\" min=\"-0.5\" max=\"nan\"/>"
                 "<assignment nrpn=\"300\" paramid=\"11\" channel=\"2\"/>"
                 "</midiconfig>\n"));
    // The load succeeds although many entries are faulty. A bad boolean such as
    // onlyifchanged="yes" is treated differently and refuses the whole file.
    ASSERT_TRUE(mManager->LoadMIDIConfigs(path, false));
    const MidiAssignmentConfig& config = mManager->GetConfigs(false).front();
    // Channel 16 is not moved to a valid channel; the entry is left out.
    EXPECT_FALSE(config.IsAssigned(1, 0));
    EXPECT_EQ(config.GetAssignedParamId(2, 0), 2);
    EXPECT_FALSE(config.IsAssigned(7, 0));
    EXPECT_FALSE(config.IsAssigned(8, 0));
    EXPECT_FALSE(config.IsAssigned(9, 0));
    // 99999999999 does not fit into 32 bits. The entry is skipped, not stored with a wrapped
    // number.
    EXPECT_FALSE(config.IsAssigned(10, 0));
    // CC 0, like CC 121 below, is only reported in the log as used internally; the assignment
    // itself is kept.
    EXPECT_EQ(config.GetAssignedParamId(0, 1), 7);
    EXPECT_EQ(config.GetAssignedParamId(121, 1), 8);
    // Each bound is limited to 0 to 1 by itself: 2 becomes 1 and -1 becomes 0. The lower bound may
    // therefore end above the upper one, and the two are not swapped.
    EXPECT_EQ(config.GetMin(11, 2), 1.0f);
    EXPECT_EQ(config.GetMax(11, 2), 0.0f);
    EXPECT_EQ(config.GetMin(12, 2), 0.0f);
    // "nan" is no usable bound, so the default 1 applies.
    EXPECT_EQ(config.GetMax(12, 2), 1.0f);
    // Starts at -1, so the 11 expected below must come from the call.
    int32_t nrpn = -1;
    EXPECT_TRUE(config.GetNRPNParamId(300, 2, nrpn));
    EXPECT_EQ(nrpn, 11);
    // The five are CC 2 on channel 0, CC 0 and 121 on channel 1, and CC 11 and 12 on channel 2.
    // The NRPN assignment is not counted here.
    EXPECT_EQ(config.mCCAssignments.size(), 5u);
    EXPECT_TRUE(log.Contains(" Error : invalid assignment"));
    EXPECT_TRUE(log.Contains(" Error : We cannot have CC and RPN/NRPN assigned to the same param"));
    EXPECT_TRUE(log.Contains(" Unknown takeover mode : fast"));
    EXPECT_TRUE(log.Contains("Can't use a param name in that context. Please use paramid instead."));
    EXPECT_TRUE(log.Contains(" Error : CC 0 is used internally for playlist/song selection. Please use another CC"));
    EXPECT_TRUE(
        log.Contains(" Error : CC >= 120 are used internally for VST3 Program Changes. Please use another CC."));
}

TEST_F(MidiFilesTest, IncludesStayInTheIncludingFolder)
{
    testkit::LogCapture log("midi debug\n");
    // The outside file exists and is well formed, so an include of it can only be refused for its
    // place, not for being absent.
    Write("outside.prefmidi.xml", Document("<midiconfig name=\"Evil\"/>\n"));
    Write("resources/controllers/common.prefmidi.xml", Document("<midiconfig name=\"Shared Pads\"/>\n"));
    // The link lies in the allowed folder and only its target is outside. A check of the written
    // path alone would accept it.
    fs::create_symlink(mDir.Path() / "outside.prefmidi.xml", mResources / "controllers" / "link.prefmidi.xml");
    const struct
    {
        const char* mInclude;
        bool mAnswer;
    } cases[] = {{"/etc/passwd", false},
                 {"../x.xml", false},
                 {"../../outside.prefmidi.xml", false},
                 {"link.prefmidi.xml", false},
                 {"common.prefmidi.xml", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mInclude);
        auto manager = Fresh();
        const std::string path = Write(
            "resources/controllers/c.prefmidi.xml",
            Document("<midiconfig name=\"Pellix\"/>\n<include controllers=\"" + std::string(c.mInclude) + "\"/>\n"));
        // A refused include fails the whole load, not just the include.
        EXPECT_EQ(manager->LoadFallbackMIDIConfigs(path, {}, false), c.mAnswer);
        // The included configuration appears only when the include was accepted.
        EXPECT_EQ(manager->FallbackMidiConfigExists("Shared Pads"), c.mAnswer);
        EXPECT_FALSE(manager->FallbackMidiConfigExists("Evil"));
    }
}

TEST_F(MidiFilesTest, ControllerSideWithAndWithoutTheSharedFile)
{
    // The description names parameters instead of giving numbers. CC 20 is editable and CC 21 is
    // fixed; the rest of the test rests on that difference.
    const std::string description = Write(
        "resources/controllers/controllers.prefmidi.xml",
        Document("<defaultmidiconfig name=\"Pellix\"/>\n<midiconfig name=\"Pellix\" readonly=\"1\">"
                 "<assignment controller=\"20\" param=\"Cutoff\" channel=\"0\" editable=\"1\"/>"
                 "<assignment controller=\"21\" param=\"Resonance\" channel=\"0\"/></midiconfig>\n"));
    // Turns a parameter's name into its number and answers -1 for an unknown name.
    const auto resolver = [](const std::string& name) {
        return name == "Cutoff" ? 100 : name == "Resonance" ? 101 : -1;
    };
    // No Shared folder: the description alone loads.
    mManager->SetSharedControllersFile(std::nullopt);
    ASSERT_TRUE(mManager->LoadFallbackMIDIConfigs(description, resolver, false));
    EXPECT_EQ(mManager->GetCurrentFallbackMidiConfigName(), "Pellix");
    EXPECT_EQ(mManager->GetCurrentMidiConfig(true).GetAssignedParamId(20, 0), 100);

    auto shared = Fresh();
    // The shared file's configurations are added beside those of the description.
    shared->SetSharedControllersFile(
        Write("Shared/controllers/Zorvek 3.xml", Document("<midiconfig name=\"Quillet\"/>\n")));
    ASSERT_TRUE(shared->LoadFallbackMIDIConfigs(description, resolver, false));
    EXPECT_TRUE(shared->FallbackMidiConfigExists("Quillet"));
    auto broken = Fresh();
    broken->SetSharedControllersFile(Write("Shared/controllers/bad.xml", "not xml"));
    // The shared file is optional: one that cannot be read does not fail the load of the
    // description.
    EXPECT_TRUE(broken->LoadFallbackMIDIConfigs(description, resolver, false));

    // The user's edits of the editable slots: the controllers file holds only those and merges back.
    // Only editable slots of a controller-side configuration change.
    EXPECT_TRUE(mManager->SetMIDICCAssigned(55, 20, 0, 1, false));
    // CC 21 exists but is fixed, and CC 22 has no slot at all. Both are refused, since learning on
    // this side cannot add slots.
    EXPECT_FALSE(mManager->SetMIDICCAssigned(56, 21, 0, 1, false));
    EXPECT_FALSE(mManager->SetMIDICCAssigned(57, 22, 0, 1, false));
    EXPECT_EQ(mManager->GetCurrentMidiConfig(true).GetAssignedParamId(21, 0), 101);
    // Learning a parameter of a fixed slot onto an editable one leaves the fixed slot alone.
    EXPECT_TRUE(mManager->SetMIDICCAssigned(101, 20, 0, 1, false));
    EXPECT_EQ(mManager->GetCurrentMidiConfig(true).GetAssignedParamId(21, 0), 101);
    // Both slots hold parameter 101 at this point. Clearing it reaches only the editable CC 20,
    // which stays with -1, while the fixed CC 21 keeps its parameter.
    EXPECT_TRUE(mManager->SetMIDICCAssigned(101, -1, -1, 1, false));
    EXPECT_EQ(mManager->GetCurrentMidiConfig(true).GetAssignedParamId(21, 0), 101);
    EXPECT_EQ(mManager->GetCurrentMidiConfig(true).GetAssignedParamId(20, 0), -1);
    // Puts 55 back, so the saved text below has a known value that differs from the description's
    // 100.
    EXPECT_TRUE(mManager->SetMIDICCAssigned(55, 20, 0, 1, false));
    ASSERT_TRUE(mManager->SaveMIDIConfigs(mManager->GetUserControllersMIDIConfigFile(), true));
    const std::string text = testkit::ReadFile(mManager->GetUserControllersMIDIConfigFile());
    EXPECT_NE(text.find("controller=\"20\" paramid=\"55\" channel=\"0\" editable=\"1\""), std::string::npos);
    EXPECT_EQ(text.find("controller=\"21\""), std::string::npos);

    auto restarted = Fresh();
    ASSERT_TRUE(restarted->LoadFallbackMIDIConfigs(description, resolver, false));
    // The order matters: the saved file holds only the editable slots, so the description has to
    // be loaded first. The last argument asks for a merge into it, after which CC 20 has the
    // user's 55 and CC 21 still the 101 of the description.
    ASSERT_TRUE(restarted->LoadFallbackMIDIConfigs(restarted->GetUserControllersMIDIConfigFile(), resolver, true));
    EXPECT_EQ(restarted->GetCurrentMidiConfig(true).GetAssignedParamId(20, 0), 55);
    EXPECT_EQ(restarted->GetCurrentMidiConfig(true).GetAssignedParamId(21, 0), 101);
}

TEST_F(MidiFilesTest, AControllerWithoutFixedAssignmentsLeavesNoneOfThePreviousOnesActive)
{
    const std::string description = Write(
        "resources/controllers/controllers.prefmidi.xml",
        Document("<defaultmidiconfig name=\"Plain\"/>\n<midiconfig name=\"Plain\"/>\n<midiconfig name=\"Pad\">"
                 "<assignment controller=\"112\" param=\"Browse\" channel=\"15\"/></midiconfig>\n"));
    const auto resolver = [](const std::string& name) { return name == "Browse" ? 100 : -1; };
    mManager->SetSharedControllersFile(std::nullopt);
    ASSERT_TRUE(mManager->LoadFallbackMIDIConfigs(description, resolver, false));
    // The plugin side is now asked first. It assigns nothing to CC 112, so the answers below come
    // from the controller side.
    mManager->SetReady(true);

    EXPECT_TRUE(mManager->SelectFallbackConfig("Pad"));
    EXPECT_EQ(mManager->GetAssignment(112, 15, true).mParamId, 100);
    // A controller the descriptions give no configuration: the controller side is empty, as for any unknown name.
    EXPECT_FALSE(mManager->SelectFallbackConfig("Unlisted"));
    EXPECT_EQ(mManager->GetCurrentFallbackMidiConfigName(), "");
    // The slot of "Pad" must not stay active after its controller is gone, or CC 112 would still
    // drive parameter 100.
    EXPECT_FALSE(mManager->GetAssignment(112, 15, true).mFound);
    // The failed selection left the list alone, so "Pad" can be selected again.
    EXPECT_TRUE(mManager->SelectFallbackConfig("Pad"));
    EXPECT_EQ(mManager->GetAssignment(112, 15, true).mParamId, 100);
}

TEST_F(MidiFilesTest, ControllersFileWritesEditableSlotsWithoutParameter)
{
    MidiAssignmentConfig pellix;
    pellix.SetName("Pellix", true);
    pellix.Assign(20, 0, -1, false, false);
    pellix.SetEditable(20, 0, true);
    pellix.Assign(21, 0, 8, false, false);
    mManager->AddMidiConfig({"Pellix", true}, pellix, true);
    ASSERT_TRUE(mManager->SaveMIDIConfigs(mManager->GetUserControllersMIDIConfigFile(), true));
    const std::string text = testkit::ReadFile(mManager->GetUserControllersMIDIConfigFile());
    // The slot is written although it has no parameter. Without this line, a later merge could not
    // tell a slot the user emptied from one never touched.
    EXPECT_NE(text.find("<assignment controller=\"20\" paramid=\"-1\" channel=\"0\" editable=\"1\"/>"),
              std::string::npos);
    EXPECT_EQ(text.find("controller=\"21\""), std::string::npos);
}

TEST_F(MidiFilesTest, TheCurrentConfigurationRoundTripsThroughTheStateText)
{
    MidiAssignmentConfig config;
    config.SetName("Live", false);
    config.Assign(30, 4, 77, false, false);
    // 0.5 * 127 = 63.5 is held as 64/127 and 0.75 * 127 = 95.25 as 95/127, which is the upper
    // bound expected at the end.
    config.SetMinMax(30, 4, 0.5f, 0.75f);
    mManager->AddMidiConfig({"Live", false}, config, false);
    mManager->SetCurrentMidiConfigName({"Live", false});
    const std::string state = mManager->GetCurrentMIDIConfigAsXml();
    EXPECT_NE(state.find("<rootnode>"), std::string::npos);

    // A listed identical configuration is selected; otherwise the text becomes a modified working copy.
    auto same = Fresh();
    same->AddMidiConfig({"Live", false}, config, false);
    ASSERT_TRUE(same->SetCurrentMIDIConfigFromXml(state));
    EXPECT_EQ(same->GetCurrentMidiConfigName(), "Live");
    // The text matches the listed configuration, so it is selected as it is and not marked as
    // modified.
    EXPECT_FALSE(same->GetCurrentMidiConfig(false).mModified);

    auto other = Fresh();
    ASSERT_TRUE(other->SetCurrentMIDIConfigFromXml(state));
    EXPECT_EQ(other->GetCurrentMidiConfigName(), "Live");
    EXPECT_TRUE(other->GetCurrentMidiConfig(false).mModified);
    // The restored configuration exists only as the working copy; the list stays empty until
    // something stores it.
    EXPECT_EQ(other->GetNbMidiConfigs(), 0u);
    EXPECT_EQ(other->GetCurrentMidiConfig(false).GetAssignedParamId(30, 4), 77);
    EXPECT_FLOAT_EQ(other->GetCurrentMidiConfig(false).GetMax(30, 4), 95.0f / 127.0f);
    // Writing the restored copy again gives the same text, so repeated saving and loading does not
    // shift the rounded bounds.
    EXPECT_EQ(other->GetCurrentMIDIConfigAsXml(), state);
}

TEST_F(MidiFilesTest, GarbageStateTextLeavesTheConfigurationWithOneMidiLine)
{
    // Makes an edit first, so there is something a failed restore could lose.
    mManager->SetMIDICCAssigned(5, 6, 0, 0, false);
    const std::string before = mManager->GetCurrentMIDIConfigAsXml();
    // Four kinds of bad text: no XML at all, XML that breaks off, a root without a configuration,
    // and a document type that defines an entity.
    for (const std::string& text : {std::string("garbage"), std::string("<rootnode><midiconfig"), Document(""),
                                    std::string("<!DOCTYPE x [<!ENTITY a \"b\">]><rootnode>&a;</rootnode>")})
    {
        SCOPED_TRACE(text);
        testkit::LogCapture log("midi debug\n");
        EXPECT_FALSE(mManager->SetCurrentMIDIConfigFromXml(text));
        EXPECT_EQ(mManager->GetCurrentMIDIConfigAsXml(), before);
        size_t midiErrors = 0;
        // Counts the lines of the "midi" category above debug level. The level's name is accepted
        // in both spellings.
        for (const testkit::LoggedLine& line : log.Lines())
            if (line.category == "midi" && line.level != "Debug" && line.level != "debug")
                ++midiErrors;
        EXPECT_EQ(midiErrors, 1u);
    }
}

TEST_F(MidiFilesTest, ARefusedUserFileIsKeptAsBadBeforeTheNextSave)
{
    const std::string path = mManager->GetUserMIDIConfigFile();
    const std::string broken = Document(
        "<midiconfig name=\"Hand edited\"><assignment controller=\"3\" onlyifchanged=\"maybe\" "
        "paramid=\"1\" channel=\"0\"/></midiconfig>\n");
    // An older kept file is already there, and the newly refused one has to replace it.
    Write("resources/tmp/plugin.prefmidi.xml.bad", "an older refused file");
    Write("resources/tmp/plugin.prefmidi.xml", broken);
    // The refused load lists nothing, and the manager has to remember the refusal until its next
    // save.
    EXPECT_FALSE(mManager->LoadAllMIDIConfigs(false));
    EXPECT_EQ(mManager->GetNbMidiConfigs(), 0u);

    MidiAssignmentConfig config;
    config.SetName("New", false);
    config.Assign(4, 0, 2, false, false);
    mManager->SaveMIDIConfig(config, false);
    // The save has to set the refused file aside before writing its own; otherwise the user's hand
    // edits would be lost.
    EXPECT_EQ(testkit::ReadFile(path + ".bad"), broken);
    auto reader = Fresh();
    ASSERT_TRUE(reader->LoadAllMIDIConfigs(false));
    EXPECT_EQ(reader->GetMidiConfigNames(false), (std::vector<std::string> {"New"}));

    // Once kept, later saves write in place.
    ASSERT_TRUE(mManager->SaveAllMIDIConfigs());
    // The second save must not set the now valid file aside as well, since that would overwrite
    // the kept copy.
    EXPECT_EQ(testkit::ReadFile(path + ".bad"), broken);
}

TEST_F(MidiFilesTest, AWriterFailingHalfWayLeavesTheOldFileByteIdentical)
{
    MidiAssignmentConfig config;
    config.SetName("Big", false);
    // Gives 16 * 118 = 1888 assignments, since CC 1 to 119 without 32 are 118 numbers. The text is
    // far larger than the limit of 4096 bytes below, so the write is sure to fail partway.
    for (int32_t channel = 0; channel < 16; ++channel)
        for (int32_t cc = 1; cc < 120; ++cc)
            if (cc != 32)
                config.Assign(cc, channel, cc + 1000 * channel, false, false);
    const std::string path = Write("resources/tmp/plugin.prefmidi.xml", Document("<midiconfig name=\"Old\"/>\n"));
    const std::string old = testkit::ReadFile(path);
    mManager->AddMidiConfig({"Big", false}, config, false);
    {
        // Limited to this block, so reading the file back afterwards is not affected.
        testkit::ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(mManager->SaveMIDIConfigs(path, false));
    }
    EXPECT_EQ(testkit::ReadFile(path), old);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(mUser))
    {
        (void)entry;
        ++files;
    }
    // Only the old file is left in the user folder; the failed save leaves no partly written file
    // behind.
    EXPECT_EQ(files, 1u);
}

TEST_F(MidiFilesTest, SavingWithTheControllerFlagNeverTouchesTheFactoryFile)
{
    testkit::LogCapture log("midi debug\n");
    const std::string factory = Write("resources/plugin.prefmidi.xml",
                                      Document("<midiconfig name=\"Generic\" factory=\"1\"/>\n"));
    const std::string before = testkit::ReadFile(factory);
    MidiAssignmentConfig config;
    config.SetName("Mine", false);
    // The controller flag together with a plugin configuration is answered with a refusal and a
    // log line, and nothing is written.
    EXPECT_FALSE(mManager->SaveMIDIConfig(config, true));
    EXPECT_EQ(testkit::ReadFile(factory), before);
    EXPECT_TRUE(log.Contains(" Refused to save midi config Mine into the factory file "));
}

TEST_F(MidiFilesTest, ExportAndImport)
{
    MidiAssignmentConfig config;
    config.SetName("X", false);
    config.Assign(40, 0, 3, false, false);
    mManager->AddMidiConfig({"X", false}, config, false);
    mManager->SetCurrentMidiConfigName({"X", false});
    // The test does not create the "export" folder; the export has to do it.
    const std::string file = (mDir.Path() / "export" / "X.prefmidi.xml").string();
    ASSERT_TRUE(mManager->ExportCurrentMIDIConfigOnFile(file, "X"));
    EXPECT_NE(testkit::ReadFile(file).find("<rootnode>"), std::string::npos);

    std::string name;
    ASSERT_TRUE(mManager->ImportMIDIConfigFromFile(file, name));
    // "X" is still listed, so the imported copy gets the first free suffix and does not replace
    // it. The name is handed back through the second argument.
    EXPECT_EQ(name, "X_1");
    EXPECT_EQ(mManager->GetMidiConfig({"X_1", false}).GetAssignedParamId(40, 0), 3);

    const std::string two = Write("two.xml", Document("<midiconfig name=\"P\"/>\n<midiconfig name=\"Q\"/>\n"));
    ASSERT_TRUE(mManager->ImportMIDIConfigFromFile(two, name));
    // With two configurations there is no single name to report, so the argument is emptied,
    // although both were added.
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(mManager->MidiConfigExists({"Q", false}));

    // Only a regular file is opened: a pipe answers at once.
    const std::string pipe = (mDir.Path() / "pipe").string();
    // Nothing ever opens this pipe for writing, so opening it for reading would block the test.
    // The kind of file has to be checked first.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    testkit::LogCapture log("midi debug\n");
    EXPECT_FALSE(mManager->ImportMIDIConfigFromFile(pipe, name));
    EXPECT_FALSE(mManager->ImportMIDIConfigFromFile((mDir.Path() / "none.xml").string(), name));
}
