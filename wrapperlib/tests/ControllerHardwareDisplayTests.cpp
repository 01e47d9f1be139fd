// The hardware output manager inside a running controller: its payloads reach a plain keyboard through the
// output MIDI manager's display action, as field lists the keyboard decodes.
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "basictools/xml_tools.h"
#include "testkit/SimulatedKeyboard.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <filesystem>

using namespace WrapperLib;

namespace
{
class KeyboardController : public ctltest::TestController
{
public:
    testkit::SimulatedKeyboard mKeyboard {{"USB Pad 1"}};

protected:
    std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory() override
    {
        return mKeyboard.MakePortFactory();
    }
};

const char* kPlainFile = R"(<rootnode>
  <defaultcontroller name="Pad"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
  <controller name="Pad" substr="1">
    <device midiname="Pad"/>
    <flags name="display_values"/>
    <action type="lcd" version="2" param="Hardware Display"/>
  </controller>
</rootnode>)";

class ControllerHardwareDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        ctltest::FixtureFolder().Write("controllers/controllers.prefmidi.xml", kPlainFile);
        mController = new KeyboardController();
        ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
    }
    void TearDown() override
    {
        mController->terminate();
        mController->release();
        ctltest::PumpMessages();
        std::error_code error;
        std::filesystem::remove_all(ctltest::FixtureFolder().Path() / "controllers", error);
    }
    OutputMidiManager& Midi() { return *dynamic_cast<OutputMidiManager*>(mController->GetOutputMidiManager()); }
    OutputHWManager& Hardware() { return *mController->GetOwnedOutputHWManager(); }
    // The display frames decoded since the last call.
    std::vector<testkit::DisplayFields> Displays()
    {
        // One value per tick: every pending one goes out.
        for (int tick = 0; tick < 100 && (tick == 0 || !Midi().PendingValues().empty()); ++tick)
            Midi().timerCallback();
        std::vector<testkit::DisplayFields> found;
        const auto frames = mController->mKeyboard.Frames();
        for (size_t i = mSeen; i < frames.size(); ++i)
            if (frames[i].mSub == 0x60)
                found.push_back(testkit::DecodeDisplayFields(frames[i]));
        mSeen = frames.size();
        return found;
    }

    Steinberg::Vst::HostApplication mHost;
    KeyboardController* mController = nullptr;
    size_t mSeen = 0;
};

TEST_F(ControllerHardwareDisplayTest, TooltipsAndPresetsArriveAsFieldLists)
{
    ASSERT_NE(mController->GetOwnedOutputHWManager(), nullptr);
    EXPECT_EQ(Midi().GetCurrentControllerName(), "Pad");
    Displays();

    const ParamId cutoff = mController->IdOf("Cutoff");
    Hardware().SendParameterTooltip(cutoff, 0.5f, 74, false, true);
    auto displays = Displays();
    ASSERT_EQ(displays.size(), 1u);
    ASSERT_EQ(displays[0].mError, "");
    EXPECT_EQ(displays[0].Text(1), Hardware().GetTooltipName());
    EXPECT_FALSE(Hardware().GetTooltipValue().empty());
    EXPECT_EQ(displays[0].Text(2), Hardware().GetTooltipValue().substr(0, 16));
    EXPECT_EQ(displays[0].Text(4), std::string("c") + char(74) + char(63) + ";");

    // A preset name that is long, not ASCII and holds a NUL still gives a well-formed frame.
    JuceVelmoraLib::PresetData preset;
    preset.mId.mName = std::string("Dämon\0 and a very long tail", 28);
    preset.mId.mType = "Bass";
    Hardware().ShowPreset(preset, false, true);
    displays = Displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].mError, "");
    ASSERT_EQ(displays[0].mFields.size(), 4u);
    EXPECT_EQ(displays[0].Text(2).substr(0, 2), "*D");
    EXPECT_EQ(displays[0].Text(2).size(), 16u);
    EXPECT_EQ(displays[0].Text(3), "Bass");

    // The end of the tooltip period brings the preset back.
    Hardware().timerCallback(OutputHWManager::kTooltipPeriod);
    displays = Displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].Text(3), "Bass");
}

TEST(SimulatedKeyboardDisplay, MalformedBodiesAreDecoderErrors)
{
    testkit::KeyboardFrame frame {2, 0x04, 0x05, 0x60, {1, 'A', 0, 2, 'B'}, {}};
    EXPECT_EQ(testkit::DecodeDisplayFields(frame).mError, "field without its terminating 0");
    frame.mBody = {1, 'A', 0, 0, 'B', 0};
    EXPECT_EQ(testkit::DecodeDisplayFields(frame).mError, "field key 0");
    frame.mBody = {1, 0, 0, 2, 0};
    const auto fields = testkit::DecodeDisplayFields(frame);
    ASSERT_EQ(fields.mError, "");
    ASSERT_EQ(fields.mFields.size(), 2u);
    EXPECT_EQ(fields.Text(1), std::string(1, '\0'));
    EXPECT_EQ(fields.Text(2), "");
    frame.mSub = 0x10;
    EXPECT_FALSE(testkit::DecodeDisplayFields(frame).mError.empty());
}
} // namespace

namespace
{
const char* kMX3File = R"(<rootnode>
  <defaultcontroller name="Marlix mk3"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
  <controller name="Marlix mk3" substr="1" patchid_global="0x10">
    <device midiname="Pad"/>
    <flags display_values="1"/>
    <action type="lcd" version="3" subcommandid="0x04" param="Hardware Display"/>
  </controller>
</rootnode>)";

// The third-generation keyboard: the shipped screen description builds its tree inside the running
// controller, and the tree's messages reach the keyboard as version-3 display frames it decodes.
class ControllerMX3ScreensTest : public ControllerHardwareDisplayTest
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        const std::string description =
            xml_tools::ReadWholeFile(std::string(ZORVEK_RESOURCES_DIR) + "/controllers/browser/Marlix mk3-generated.xml");
        ASSERT_FALSE(description.empty());
        // A controller chosen by an earlier test in this process is not one of this file's.
        std::error_code error;
        std::filesystem::remove(ctltest::FixtureFolder().Path() / "tmp" / "plugin.pref.xml", error);
        ctltest::FixtureFolder().Write("controllers/controllers.prefmidi.xml", kMX3File);
        ctltest::FixtureFolder().Write("controllers/browser/Marlix mk3-generated.xml", description);
        mController = new KeyboardController();
        ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
    }

    // Closes every component's 66 ms refresh window, as the message loop would.
    static void CloseRefreshWindows(SysexComponent& component)
    {
        component.timerCallback(SysexComponent::kRefreshTimer);
        for (const auto& child : component.GetChildren())
            CloseRefreshWindows(*child);
    }

    std::vector<testkit::MX3Screen> Screens()
    {
        for (int tick = 0; tick < 200 && (tick == 0 || !Midi().PendingValues().empty()); ++tick)
            Midi().timerCallback();
        std::vector<testkit::MX3Screen> found;
        const auto frames = mController->mKeyboard.Frames();
        for (size_t i = mSeen; i < frames.size(); ++i)
            if (frames[i].mVersion == 3 && frames[i].mSub == 0x04)
                found.push_back(testkit::DecodeMX3Screen(frames[i]));
        mSeen = frames.size();
        return found;
    }
};

TEST_F(ControllerMX3ScreensTest, SoftConnectAndTooltipsReachTheKeyboardAsScreenMessages)
{
    EXPECT_EQ(Midi().GetCurrentControllerName(), "Marlix mk3");
    ASSERT_NE(Hardware().GetRoot(), nullptr);
    Screens();

    // A soft connect clears the eight buttons and shows the preset page with its buttons.
    CloseRefreshWindows(*Hardware().GetTopComponent());
    Screens();
    Hardware().OnSoftConnect();
    const auto screens = Screens();
    int cleared = 0;
    bool presetScreen = false;
    bool typesButton = false;
    for (const auto& screen : screens)
    {
        ASSERT_EQ(screen.mError, "");
        cleared += screen.mType >= 1 && screen.mType <= 8 && screen.mProperties.size() == 1 ? 1 : 0;
        presetScreen = presetScreen || screen.mType == 12 || screen.mType == 16 || screen.mType == 17;
        typesButton = typesButton || (screen.mType == 1 && screen.Text(5) == "TYPES");
    }
    EXPECT_GE(cleared, 8);
    EXPECT_TRUE(presetScreen);
    EXPECT_TRUE(typesButton);

    // A tooltip becomes the value popup.
    Hardware().SendParameterTooltip(mController->IdOf("Cutoff"), 0.5f, 74, false, true);
    bool popup = false;
    for (const auto& screen : Screens())
    {
        ASSERT_EQ(screen.mError, "");
        if (screen.mType == 29)
        {
            popup = true;
            EXPECT_EQ(screen.Text(1), Hardware().GetTooltipName().substr(0, screen.Text(1).size()));
            EXPECT_EQ(screen.Byte(2), 63);
        }
    }
    EXPECT_TRUE(popup);
}
} // namespace
