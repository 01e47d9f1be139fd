/*
 * Writes small controller files into a temporary folder, loads them through OutputMidiManager and
 * checks the resulting descriptions, port names, standalone options or refusal.
 * LoadMIDIControllersFile builds full descriptions and turns parameter names into ids through a
 * resolver, while ParseControllerNames returns names alone. A refusal is either an exception,
 * whose text is compared, or a plain false or empty result, so a test has to expect the right
 * form. Files such as broken.xml are written again for each case, and a manager is often kept
 * across loads, which also shows what a load leaves behind.
 */
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "jucevelmoralib/src/Midi/MidiAssignmentConfig.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

using namespace WrapperLib;

namespace
{
const std::string kPad = R"(<controller name="Pad"><device midiname="Pad Port"/>
  <action type="set_value" version="1" param="Cutoff" itemid="1"/></controller>)";

std::string File(const std::string& body)
{
    return "<rootnode>" + body + "</rootnode>";
}

// Knows one name: "Cutoff" becomes id 10. Any other name gets 0xFFFFFFFF, which makes the loader
// refuse the action with "bad parameter name", as the "Gone" case relies on.
ParamNameResolver Resolver()
{
    return [](const std::string& name) { return name == "Cutoff" ? ParamId(10) : ParamId(0xFFFFFFFFu); };
}

// The start of what() of the exception the call throws, or "".
std::string ThrownBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    // A call that returns normally yields an empty text, so a check for a non-empty fragment fails
    // when the expected exception never came.
    return "";
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

class DescriptionsTest : public ::testing::Test
{
protected:
    void SetUp() override { ctltest::EnsureJuce(); }
    std::string Write(const std::string& name, const std::string& body)
    {
        return mDir.Write("controllers/" + name, body).string();
    }
    testkit::TempDir mDir;
};
} // namespace

TEST_F(DescriptionsTest, LoadsControllersIncludesAndTheDefault)
{
    Write("more.xml", File(R"(<controller name="Knobs"><device outputname="K out" inputname="K in"/></controller>)"));
    // Written directly below mDir and not in controllers/, where Write() puts its files. The file
    // exists, so the include of ../secret.xml is refused for its place and not because nothing is
    // there.
    mDir.Write("secret.xml", File(R"(<controller name="Outside" midiname="x"/>)"));
    // Twin repeats the midiname attribute, which standard XML forbids, so the loader's parsing has
    // to accept the repetition and keep both values in order.
    const std::string main = Write(
        "controllers.prefmidi.xml",
        File(R"(<defaultcontroller name="Generic MIDI Controller"/>)" + kPad +
             R"(<controller name="Twin" midiname="a" midiname="b" midiforward="parts" substr="1" patchid_global="0x10"/>
                      <include controllers="more.xml"/><include controllers="../secret.xml"/><include controllers="/etc/passwd"/>)"));
    testkit::LogCapture log("midi info\n");
    OutputMidiManager manager(nullptr, {});
    ASSERT_TRUE(manager.LoadMIDIControllersFile(main, Resolver()));
    std::vector<std::string> names;
    for (const auto& d : manager.Controllers())
        names.push_back(d.mName);
    // No controller element is called "Generic MIDI Controller", so the load appends a description
    // for that default name at the end. Where a controller of the default's name exists, as Pad
    // does in the next test, nothing is added.
    EXPECT_EQ(names, (std::vector<std::string> {"Pad", "Twin", "Knobs", "Generic MIDI Controller"}));
    EXPECT_EQ(manager.GetCurrentControllerName(), "Generic MIDI Controller");
    const auto& twin = manager.FindController("Twin");
    EXPECT_EQ(twin.mInputPortNames, (std::vector<std::string> {"a", "b"}));
    // "parts" is stored as 2, and the patch id below is read as hexadecimal, so 0x10 becomes 16.
    EXPECT_EQ(twin.mMidiForward, 2);
    EXPECT_EQ(twin.mPatchIdGlobal, 16);
    EXPECT_EQ(manager.FindController("Knobs").mInputPortNames, std::vector<std::string> {"K in"});
    EXPECT_EQ(manager.FindController("Pad").mParamActions.count(10), 1u);
    EXPECT_EQ(log.Containing(": include outside the controllers folder: ").size(), 2u);

    // Here the default name comes first, ahead of the controllers, whereas the load above puts it
    // last.
    EXPECT_EQ(OutputMidiManager::ParseControllerNames(main, true),
              (std::vector<std::string> {"Generic MIDI Controller", "Pad", "Twin", "Knobs"}));
}

// The instrument's file in the Shared folder adds its controllers after the includes; without a Shared folder
// there is none.
TEST_F(DescriptionsTest, TheSharedControllersFileAddsItsControllers)
{
    const std::string shared =
        mDir.Write("Shared/controllers/Zorvek.xml",
                   File(R"(<defaultcontroller name="Ignored"/><controller name="Pad" midiname="p2"/>)"
                        R"(<controller name="Shared Pad" midiname="s"/>)"))
            .string();
    Write("more.xml", File(R"(<controller name="Knobs" midiname="k"/>)"));
    const std::string main = Write("controllers.prefmidi.xml", File(R"(<defaultcontroller name="Pad"/>)" + kPad +
                                                                    R"(<include controllers="more.xml"/>)"));
    struct Case
    {
        const char* what;
        // std::nullopt stands for no Shared folder at all, while a path can still point to a file
        // that does not exist. Both have to give the same result as the main file alone.
        std::optional<std::string> file;
        std::vector<std::string> loaded;
        std::vector<std::string> names;
    };
    // Duplicates are kept: the shared Pad becomes a second description beside the main file's. The
    // name lists are longer because a file's default name is listed before its controllers, so Pad
    // opens the list twice, once as default and once as controller, and "Ignored" appears there
    // although the load makes no description for it.
    const Case cases[] = {
        {"shared file",
         shared,
         {"Pad", "Knobs", "Pad", "Shared Pad"},
         {"Pad", "Pad", "Knobs", "Ignored", "Shared Pad"}},
        {"no Shared folder", std::nullopt, {"Pad", "Knobs"}, {"Pad", "Pad", "Knobs"}},
        {"no such file", shared + ".none", {"Pad", "Knobs"}, {"Pad", "Pad", "Knobs"}},
    };
    for (const Case& c : cases)
    {
        OutputMidiManager::Options options;
        options.mSharedControllersFile = [&c] { return c.file; };
        OutputMidiManager manager(nullptr, std::move(options));
        ASSERT_TRUE(manager.LoadMIDIControllersFile(main, Resolver())) << c.what;
        std::vector<std::string> loaded;
        for (const auto& d : manager.Controllers())
            loaded.push_back(d.mName);
        EXPECT_EQ(loaded, c.loaded) << c.what;
        EXPECT_EQ(manager.ParseControllerNames(main), c.names) << c.what;
        // Without the default flag, the shared file is not read.
        EXPECT_EQ(OutputMidiManager::ParseControllerNames(main, false, c.file),
                  (std::vector<std::string> {"Pad", "Pad", "Knobs"}))
            << c.what;
    }
}

// Files that could hang a reader or take it very deep must end in bounded time, some with an
// exception and some with a plain false. The time for all of them together is checked once, at the
// end.
TEST_F(DescriptionsTest, HostileFilesFailQuicklyWithTheirTexts)
{
    testkit::LogCapture log("midi info\n");
    const auto started = std::chrono::steady_clock::now();

    const std::string self = Write(
        "self.xml", File(R"(<defaultcontroller name="Pad"/>)" + kPad + R"(<include controllers="self.xml"/>)"));
    EXPECT_TRUE(StartsWith(ThrownBy([&] { OutputMidiManager::ParseControllerNames(self, true); }), "Include cycle: "));

    // This cycle runs over two files: a.xml includes b.xml, which includes a.xml again, so
    // comparing a file with its direct parent would not find it.
    Write("b.xml", File(kPad + R"(<include controllers="a.xml"/>)"));
    const std::string a = Write(
        "a.xml", File(R"(<defaultcontroller name="Pad"/>)" + kPad + R"(<include controllers="b.xml"/>)"));
    EXPECT_TRUE(StartsWith(ThrownBy([&] { OutputMidiManager::ParseControllerNames(a, true); }), "Include cycle: "));

    std::string deep;
    // The text stays just below 1 << 20 bytes so that it is refused for depth and not for size.
    // Each tag adds three bytes until 1,048,506 are reached; with the ten of the rootnode tag the
    // file has 1,048,516, under 1,048,576. No tag is closed, so the reader has to give up on depth
    // before it reaches the end.
    while (deep.size() + 7 < (1u << 20) - 64)
        deep += "<a>";
    const std::string nested = Write("deep.xml", "<rootnode>" + deep);
    OutputMidiManager manager(nullptr, {});
    EXPECT_NE(ThrownBy([&] { manager.LoadMIDIControllersFile(nested, Resolver()); }).find("nested too deeply"),
              std::string::npos);
    EXPECT_TRUE(log.Contains("Error when parsing xml file: "));
    EXPECT_TRUE(manager.Controllers().empty());

    const std::string fifo = (mDir.Path() / "controllers" / "fifo.xml").string();
    // Opening a named pipe for reading normally blocks until a writer opens it, and here none
    // does, so a loader that just opened the path would hang the test. mkfifo creates no folders;
    // the earlier writes have already made controllers/.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(manager.LoadMIDIControllersFile(fifo, Resolver()));
    EXPECT_TRUE(OutputMidiManager::ParseControllerNames(fifo, true).empty());

    // The blanks alone exceed 1 << 20 by one byte, and the root element adds 21 more. The size is
    // refused with false, not with an exception.
    const std::string big = Write("big.xml", File(std::string((1u << 20) + 1, ' ')));
    EXPECT_FALSE(manager.LoadMIDIControllersFile(big, Resolver()));

    const struct
    {
        const char* name;
        std::string body;
        std::string text;
    } broken[] = {
        {"unknown type",
         R"(<controller name="Pad" midiname="p"><action type="blink" version="1" param="Cutoff" itemid="1"/></controller>)",
         "Pad: Unknown midi message type 'blink'"},
        {"unsupported version",
         R"(<controller name="Pad" midiname="p"><action type="connect" version="2" param="Cutoff" itemid="1"/></controller>)",
         "Pad: Action 'connect' not supported by protocol version 2"},
        {"missing parameter",
         R"(<controller name="Pad" midiname="p"><action type="set_value" version="1" param="Gone" itemid="1"/></controller>)",
         "Pad: bad parameter name: Gone"},
        {"control 130",
         R"(<controller name="Pad" midiname="p"><actions type="set_value" version="1"><control control="130" itemid="1"/></actions></controller>)",
         "Pad: cc 130 must be between 0 and 129."},
        {"no default", R"(<controller name="Pad" midiname="p"/>)", "Node (defaultcontroller) required not defined "},
        {"outputname on controller", R"(<controller name="Pad" outputname="p"/>)",
         ": Pad : outputname is not supported on the main <controller> node."},
        {"midiforward upper case", R"(<controller name="Pad" midiname="p" midiforward="ALL"/>)",
         ": midiforward: expected (0/1/all/parts), got 'ALL'."},
    };
    for (const auto& c : broken)
    {
        SCOPED_TRACE(c.name);
        // The case name doubles as a switch: only "no default" goes without the element, because
        // the other cases must fail for their own reason and not for a missing default.
        const std::string defaults = std::string(c.name) == "no default" ? "" : R"(<defaultcontroller name="Pad"/>)";
        const std::string path = Write("broken.xml", File(defaults + c.body));
        const std::string thrown = ThrownBy([&] { manager.LoadMIDIControllersFile(path, Resolver()); });
        EXPECT_NE(thrown.find(c.text), std::string::npos) << thrown;
        EXPECT_TRUE(manager.Controllers().empty());
    }
    // Control 129 is the highest the range allows, one below the refused 130. The same manager
    // loads this file after the failures, so none of them may leave it unusable.
    const std::string ok = Write(
        "ok.xml",
        File(
            R"(<defaultcontroller name="Pad"/><controller name="Pad" midiname="p"><actions type="set_value" version="1"><control control="129" itemid="1"/></actions></controller>)"));
    EXPECT_TRUE(manager.LoadMIDIControllersFile(ok, Resolver()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST_F(DescriptionsTest, TheShippedControllersLoad)
{
    const std::string path = std::string(ZORVEK_RESOURCES_DIR) + "/controllers/controllers.prefmidi.xml";
    const std::vector<std::string> expected {"Generic MIDI Controller",    "Generic 9 Knobs",
                                             "Generic 9 Knobs + 9 Faders", "Marlix mk3",
                                             "Marlix Essential mk3",       "Pelmo 3"};
    auto names = OutputMidiManager::ParseControllerNames(path, true);
    // front() and erase() below are undefined on an empty vector, so an empty result has to end
    // the test here.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Generic MIDI Controller");
    // Only the leading default entry is removed. The same name stays as the first element of
    // expected because the shipped file also has a controller called that.
    names.erase(names.begin());
    EXPECT_EQ(names, expected);
    // Each controller is a row of the MIDI learn model table, under the same name.
    for (size_t i = 1; i < expected.size(); ++i)
        EXPECT_GT(JuceVelmoraLib::GetMidiControllerModelIndex(expected[i]), 0) << expected[i];

    OutputMidiManager manager(nullptr, {});
    ParamNameResolver resolver = [](const std::string& name) {
        return name == "Hardware Display"          ? ParamId(100)
               : name == "HardwareSendSoftConnect" ? ParamId(101)
                                                   : ParamId(0xFFFFFFFFu);
    };
    ASSERT_TRUE(manager.LoadMIDIControllersFile(path, resolver));
    EXPECT_EQ(manager.Controllers().size(), expected.size());
    for (const char* keyboard : {"Marlix mk3", "Marlix Essential mk3"})
    {
        const auto& description = manager.FindController(keyboard);
        // at() throws if the controller has no action for id 100, which fails the test at the
        // lookup.
        const auto& lcd = description.mParamActions.at(100);
        EXPECT_EQ(lcd.mVersion, 3);
        EXPECT_GE(lcd.mSubCommandId, 0);
        EXPECT_FALSE(lcd.mAsync);
        EXPECT_FALSE(lcd.mOnlyIfChanged);
        EXPECT_EQ(description.mInitActions.size(), 1u);
    }
    EXPECT_EQ(manager.FindController("Pelmo 3").mParamActions.at(100).mVersion, 2);
}

// Each port rule of a controller and each standalone rule fails the load with its own text.
TEST_F(DescriptionsTest, PortAndStandaloneRulesFailWithTheirTexts)
{
    const struct
    {
        const char* name;
        std::string body;
        std::string text;
    } broken[] = {
        {"one input name for two", R"(<controller name="Pad" midiname="a" midiname="b" inputname="x"/>)",
         ": Pad : there must be as much midi input names as output names.(or don't give any input name to use the "
         "same as output)."},
        {"device with both names", R"(<controller name="Pad"><device midiname="a" outputname="b"/></controller>)",
         ": Pad : In device nodes, you must give both outputname and inputname, or just midiname by itself."},
        {"device with neither name", R"(<controller name="Pad"><device inputname="a"/></controller>)",
         ": Pad : In device nodes, you must give both outputname and inputname, or just midiname by itself."},
        {"midiname with inputname", R"(<controller name="Pad"><device midiname="a" inputname="b"/></controller>)",
         ": Pad : In device nodes, you must give both outputname and inputname, or just midiname by itself."},
        {"outputname alone", R"(<controller name="Pad"><device outputname="a"/></controller>)",
         ": Pad : In device nodes, you must give both outputname and inputname, or just midiname by itself."},
        {"empty outputname", R"(<controller name="Pad"><device outputname="" inputname="b"/></controller>)",
         ": Pad : output name required in device node."},
        {"two inputnames",
         R"(<controller name="Pad"><device outputname="a" inputname="b" inputname="c"/></controller>)",
         ": Pad : device node can have only 1 input name and 1 output name."},
        {"no output name", R"(<controller name="Pad"/>)",
         ": Pad : You must give at least 1 output name (the prefered way is to have a <device> node for each "
         "outputname + inputname)."},
        {"no name", R"(<controller midiname="a"/>)", "Attribute (name) required not defined"},
        {"outputs without the output",
         R"(<standalone openalloutputs="1" enablemidioutput="0"/><controller name="Pad" midiname="a"/>)",
         "<standalone> node : openalloutputs=\"1\" and enablemidioutput=\"0\" are incompatible."},
        {"all ports and all inputs",
         R"(<standalone openallports="1" openallinputs="0"/><controller name="Pad" midiname="a"/>)",
         "<standalone> node : Can't use both openallports and (openallinputs or openalloutputs)"},
    };
    OutputMidiManager manager(nullptr, {});
    for (const auto& c : broken)
    {
        SCOPED_TRACE(c.name);
        // The default is present in each case, so that the port or standalone rule is what stops
        // the load.
        const std::string path = Write("broken.xml", File(R"(<defaultcontroller name="Pad"/>)" + c.body));
        const std::string thrown = ThrownBy([&] { manager.LoadMIDIControllersFile(path, Resolver()); });
        EXPECT_NE(thrown.find(c.text), std::string::npos) << thrown;
    }

    // Accepted forms: "inputname" before "outputname", and "midiname" giving both names.
    const std::string ok = Write(
        "ok.xml", File(R"(<defaultcontroller name="Pad"/><controller name="Pad" midiname="m">)"
                       R"(<device inputname="In" outputname="Out"/><device midiname="Both"/></controller>)"));
    ASSERT_TRUE(manager.LoadMIDIControllersFile(ok, Resolver()));
    const auto& pad = manager.FindController("Pad");
    // The controller's own midiname comes first, then the devices in document order. Both lists
    // run in step: index 1 is Out paired with In, whichever attribute was written first.
    EXPECT_EQ(pad.mOutputPortNames, (std::vector<std::string> {"m", "Out", "Both"}));
    EXPECT_EQ(pad.mInputPortNames, (std::vector<std::string> {"m", "In", "Both"}));

    testkit::LogCapture log("midi info\n");
    const std::string noController = Write("none.xml", File(R"(<defaultcontroller name="Pad"/>)"));
    // Having no controller at all is reported by false and a log line, not by an exception. The
    // Pad loaded just before is gone as well, so the pad reference must not be used from here on.
    EXPECT_FALSE(manager.LoadMIDIControllersFile(noController, Resolver()));
    EXPECT_TRUE(log.Contains(noController + ": no output midi config."));
    EXPECT_TRUE(manager.Controllers().empty());
}

// openalloutputs also switches the MIDI output on, but openallports opens both directions and
// leaves that switch alone: without enablemidioutput="1" beside it, the output stays disabled.
TEST_F(DescriptionsTest, StandaloneOptionsFollowTheirAttributes)
{
    const struct
    {
        const char* name;
        std::string elements;
        bool inputs, outputs, enabled;
    } cases[] = {
        {"none", "", false, false, false},
        {"default's open-all-inputs", R"(<defaultcontroller name="Pad" standaloneopenallinputs="1"/>)", true, false,
         false},
        {"open-all-outputs enables the output", R"(<standalone openalloutputs="true"/>)", false, true, true},
        {"open-all-inputs overrides the default's",
         R"(<defaultcontroller name="Pad" standaloneopenallinputs="1"/><standalone openallinputs="0"/>)", false, false,
         false},
        {"all ports keep the output switch", R"(<standalone openallports="1"/>)", true, true, false},
        {"all ports with the output", R"(<standalone openallports="1" enablemidioutput="1"/>)", true, true, true},
    };
    // Keeping one manager checks that options do not carry over: the second case turns
    // open-all-inputs on, and the third, which does not mention it, expects it off.
    OutputMidiManager manager(nullptr, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A default is put in front only if the case brings none, so each file has exactly one and
        // the case's own attributes are the ones read.
        const std::string defaults = c.elements.find("defaultcontroller") == std::string::npos
                                         ? R"(<defaultcontroller name="Pad"/>)"
                                         : "";
        const std::string path = Write("standalone.xml",
                                       File(defaults + c.elements + R"(<controller name="Pad" midiname="a"/>)"));
        ASSERT_TRUE(manager.LoadMIDIControllersFile(path, Resolver()));
        const auto options = manager.GetStandaloneOptions();
        EXPECT_EQ(options.mOpenAllInputs, c.inputs);
        EXPECT_EQ(options.mOpenAllOutputs, c.outputs);
        EXPECT_EQ(options.mMidiOutputEnabled, c.enabled);
    }

    const std::string lists = Write(
        "lists.xml", File(R"(<defaultcontroller name="Pad"/><standalone midiinputs=",A,,B," excludedmidioutputs="X"/>)"
                          R"(<controller name="Pad" midiname="a"/>)"));
    ASSERT_TRUE(manager.LoadMIDIControllersFile(lists, Resolver()));
    // The list is split at commas and empty pieces are dropped, so ",A,,B," gives A and B.
    EXPECT_EQ(manager.GetStandaloneOptions().mInputs, (std::vector<std::string> {"A", "B"}));
    EXPECT_EQ(manager.GetStandaloneOptions().mExcludedOutputs, std::vector<std::string> {"X"});
    EXPECT_TRUE(manager.GetStandaloneOptions().mOutputs.empty());
}
