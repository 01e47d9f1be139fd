// The hardware output manager inside a running controller: its payloads reach a plain keyboard through the
// output MIDI manager's display action, as field lists the keyboard decodes; the third-generation keyboard's
// screens browse a real preset library.
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Browser.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3BrowseFiltersScreen.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3ListView.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3MoreMenu.h"
#include "wrapperlib/src/Midi/Controllers/SysexButton.h"
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/src/Midi/MXE3Browser.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/Params/ChangeSource.h"

#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/tests/DatabaseTestSupport.h"
#include "testkit/LogCapture.h"
#include "testkit/SimulatedKeyboard.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
        ctltest::WriteControllersFile(kPlainFile);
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

// The keyboard's save key saves through the browser's toolbar: only pressed on the keyboard itself, and
// only while the current preset can be saved.
TEST_F(ControllerHardwareDisplayTest, TheSaveKeyRunsTheToolbarsSaveWhenThePresetCanBeSaved)
{
    struct RecordingToolbar : JuceVelmoraLib::IBrowserToolbar
    {
        void Save(JuceVelmoraLib::SaveRequest& request) override { requests.push_back(request); }
        std::vector<JuceVelmoraLib::SaveRequest> requests;
    } toolbar;
    auto& presets = *dynamic_cast<PresetManager*>(mController->GetPluginPresetManager());
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(presets.FindPresetBrowserController());
    ASSERT_NE(browser, nullptr);
    browser->SetToolbar(&toolbar);
    const auto save = mController->GetParamManager().GetReservedVstParamId(ReservedVstIndex::HardwareSaveControl, 0);
    ASSERT_TRUE(save.has_value());

    struct Case
    {
        const char* what;
        bool factory;
        bool modified;
        int source;
        float value;
        size_t saves;
    };
    const Case cases[] = {
        {"edited user preset, key pressed", false, true, ParamChangeSource::Midi, 1.0f, 1},
        {"edited user preset, key released", false, true, ParamChangeSource::Midi, 0.0f, 0},
        {"edited user preset, set by the host", false, true, ParamChangeSource::Host, 1.0f, 0},
        {"unedited user preset", false, false, ParamChangeSource::Midi, 1.0f, 0},
        {"edited factory preset", true, true, ParamChangeSource::Midi, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        toolbar.requests.clear();
        presets.GetCurrentPresetForEdit().mId.mIsFactory = c.factory;
        presets.SetModified(c.modified);
        // From released, so that every case is a change.
        mController->GetParamManager().SetParamValue(ParamChangeSource::Internal, *save,
                                                     ParamValue(c.value > 0.5f ? 0.0f : 1.0f));
        toolbar.requests.clear();
        mController->GetParamManager().SetParamValue(c.source, *save, ParamValue(c.value));
        ASSERT_EQ(toolbar.requests.size(), c.saves);
        if (c.saves == 1)
        {
            EXPECT_FALSE(toolbar.requests[0].saveAs);
            EXPECT_EQ(toolbar.requests[0].partIndex, 0);
        }
    }
    browser->ForgetToolbar(&toolbar);
}

// The mappings' news that they control another part reaches the keyboard: its screen shows the preset again
// for that part.
TEST_F(ControllerHardwareDisplayTest, TheMappingsNewsOfAnotherControlledPartReachTheKeyboard)
{
    auto* mapping = dynamic_cast<ParamMappingMgr*>(mController->GetParamMappingMgr());
    ASSERT_NE(mapping, nullptr);
    ASSERT_NE(mapping->GetControlledPartListener(), nullptr);
    JuceVelmoraLib::PresetData preset;
    preset.mId.mName = "Squelch";
    preset.mId.mType = "Bass";
    Hardware().ShowPreset(preset, false, false);
    Displays();

    mapping->GetControlledPartListener()->OnControlledPartChanged();
    const auto displays = Displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].mError, "");
    EXPECT_EQ(displays[0].Text(2).substr(1, 7), "Squelch");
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
        WriteDescriptions();
        mController = new KeyboardController();
        ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
    }

    // The controllers file naming the keyboard, and the shipped screen description.
    static void WriteDescriptions()
    {
        const std::string description = xml_tools::ReadWholeFile(std::string(ZORVEK_RESOURCES_DIR) +
                                                                 "/controllers/browser/Marlix mk3-generated.xml");
        ASSERT_FALSE(description.empty());
        ctltest::WriteControllersFile(kMX3File);
        ctltest::FixtureFolder().Write("controllers/browser/Marlix mk3-generated.xml", description);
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

namespace
{
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A controllers file choosing the named keyboard (device "Pad") by default beside the generic controller, with
// the factory assignments of both: the keyboard's controller element takes the attributes and elements given,
// its factory configuration the assignments.
std::string KeyboardControllersFile(const std::string& name, const std::string& attributes,
                                    const std::vector<std::string>& elements,
                                    const std::vector<std::string>& assignments)
{
    std::string text = "<rootnode>\n  <defaultcontroller name=\"" + name + "\"/>\n";
    text += "  <controller name=\"Generic MIDI Controller\" openoutput=\"0\">"
            "<device midiname=\"Generic MIDI Controller\"/></controller>\n";
    text += "  <controller name=\"" + name + "\" substr=\"1\"" + (attributes.empty() ? "" : " " + attributes) +
            ">\n    <device midiname=\"Pad\"/>\n";
    for (const std::string& element : elements)
        text += "    " + element + "\n";
    text += "  </controller>\n";
    text += R"(  <defaultmidiconfig name="Generic MIDI Controller" factory="1"/>)"
            "\n"
            R"(  <midiconfig name="Generic MIDI Controller" factory="1"/>)"
            "\n";
    text += "  <midiconfig name=\"" + name + "\" factory=\"1\">\n";
    for (const std::string& assignment : assignments)
        text += "    " + assignment + "\n";
    return text + "  </midiconfig>\n</rootnode>";
}

// Its resources folder is one of the test's own; the library of the test lies in the user's data folder.
class LibraryKeyboardController : public KeyboardController
{
public:
    explicit LibraryKeyboardController(const fs::path& resources)
    {
        Velmora::Resources::GetInstance()->SetResourcesFolder(resources.string() + "/");
    }
};

struct LibraryEntry
{
    const char* pack;
    const char* name;
    const char* type;
};
constexpr LibraryEntry kLibrary[] = {{"Acid", "Acid Bass", "Bass"},
                                     {"Acid", "Acid Lead", "Lead"},
                                     {"Dub", "Dub Bass", "Bass"},
                                     {"Dub", "Dub Pad", "Pad"}};

// The third-generation keyboard over the real browser controller, its SQLite library and its playlists.
class ControllerMX3BrowsingTest : public ControllerMX3ScreensTest
{
protected:
    void SetUp() override
    {
        // The preset database loads its SQLite library from the shared folder.
        mProgramData = std::make_unique<dbtest::ScopedProgramData>();
        ctltest::EnsureJuce();
        WriteControllers();
        fs::create_directories(mDir.Path() / "res");
        for (const LibraryEntry& entry : kLibrary)
        {
            JuceVelmoraLib::PresetData record;
            record.mId.mName = entry.name;
            record.mId.mPackName = entry.pack;
            record.mId.mInstrumentId = 87;
            record.mId.mType = entry.type;
            const fs::path path = PresetPath(entry);
            fs::create_directories(path.parent_path());
            ASSERT_TRUE(JuceVelmoraLib::PresetData::WritePresetFile(path, record));
        }
        mController = new LibraryKeyboardController(mDir.Path() / "res");
        ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
        // The keyboard's first look at the library collects the population.
        ASSERT_TRUE(ctltest::Eventually([&] { return Browser().IsPopulationTaskReady(); }));
    }
    void TearDown() override
    {
        ControllerMX3ScreensTest::TearDown();
        mProgramData.reset();
    }

    // The controllers file (and screen description) the keyboard is chosen from.
    virtual void WriteControllers() { WriteDescriptions(); }
    // Every frame sent since the last call, once the waiting message set and values have gone out.
    std::vector<testkit::KeyboardFrame> NewFrames()
    {
        Hardware().timerCallback(OutputHWManager::kMessageSet);
        for (int tick = 0; tick < 200 && (tick == 0 || !Midi().PendingValues().empty()); ++tick)
            Midi().timerCallback();
        const auto frames = mController->mKeyboard.Frames();
        std::vector<testkit::KeyboardFrame> fresh(frames.begin() + static_cast<long>(std::min(mSeen, frames.size())),
                                                  frames.end());
        mSeen = frames.size();
        return fresh;
    }
    // One CC of the keyboard on the 16th channel, once no preset loads (the host's events are refused
    // meanwhile).
    void SendControl(int number, int value)
    {
        ASSERT_TRUE(ctltest::Eventually([&] { return LoadEnded(); }));
        const auto first = static_cast<uint32_t>(
            InstrumentParamDescArray::GetInstance()->GetFirstMIDICCHelperVstIndex(kProductInstrumentId));
        ASSERT_EQ(testkit::SimulatedKeyboard::SendControlChange(*mController, first, 15, number, value),
                  Steinberg::kResultOk)
            << "control " << number << " value " << value;
    }
    // A press and a later release of a keyboard key.
    void PressControl(int number)
    {
        for (int value : {127, 0})
            SendControl(number, value);
    }

    fs::path PresetPath(const LibraryEntry& entry) const
    {
        return mProgramData->Path() / "Velmora" / "Presets" / "Zorvek" / "User" / entry.pack / entry.name;
    }
    PresetManager& Presets() { return *dynamic_cast<PresetManager*>(mController->GetPluginPresetManager()); }
    JuceVelmoraLib::PresetBrowserController& Browser()
    {
        return *dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(Presets().FindPresetBrowserController());
    }
    template <class T>
    T* Component(const std::string& name)
    {
        const auto& components = Hardware().GetSysexShared()->mComponents;
        const auto found = components.find(name);
        return found == components.end() ? nullptr : dynamic_cast<T*>(found->second);
    }
    // The screens sent once every pending refresh has gone out; each decodes without an error.
    std::vector<testkit::MX3Screen> Shown()
    {
        CloseRefreshWindows(*Hardware().GetTopComponent());
        std::vector<testkit::MX3Screen> screens = Screens();
        for (const testkit::MX3Screen& screen : screens)
            EXPECT_EQ(screen.mError, "");
        return screens;
    }
    // The text under the key of every screen of the type.
    static Names Texts(const std::vector<testkit::MX3Screen>& screens, uint8_t type, uint8_t key)
    {
        Names texts;
        for (const testkit::MX3Screen& screen : screens)
            if (screen.mType == type && screen.Has(key))
                texts.push_back(screen.Text(key));
        return texts;
    }
    // The first line of the preset screen, as last sent.
    static std::string PresetLine(const std::vector<testkit::MX3Screen>& screens)
    {
        std::string line;
        for (const testkit::MX3Screen& screen : screens)
            if (screen.mType == 12 || screen.mType == 14 || screen.mType == 16 || screen.mType == 17)
                line = screen.Text(0);
        return line;
    }
    static Names Rows(const MX3BrowseFiltersScreen& screen)
    {
        Names rows;
        for (const auto& item : screen.mList.mItems)
            rows.push_back(item.text);
        return rows;
    }
    std::string CurrentPresetName() { return Presets().GetCurrentPreset().mId.mName; }
    bool LoadEnded() { return !Presets().IsAsyncLoading() && !Presets().IsPresetLoading(); }

    testkit::TempDir mDir;
    std::unique_ptr<dbtest::ScopedProgramData> mProgramData;
};

// A MIDI program change loads the preset at its number in the browser's result list, which fills the first
// time the browser opens or a keyboard browses.
TEST_F(ControllerMX3BrowsingTest, AProgramChangeLoadsTheResultListsPresetAtItsNumber)
{
    ASSERT_TRUE(ctltest::Eventually([&] { return LoadEnded(); }));
    Browser().WaitForDatabasePopulation();
    const auto& rows = Browser().GetModel().GetResultList();
    ASSERT_TRUE(ctltest::Eventually([&] { return LoadEnded() && rows.size() == std::size(kLibrary); }))
        << rows.size() << " rows";
    const WrapperLib::ParamId first = mController->IdOf("VST_ProgramChange_0");
    ASSERT_NE(first, WrapperLib::kNoParamId);
    for (const int number : {2, 0})
    {
        const std::string expected = rows[static_cast<size_t>(number)].mId.mName;
        ASSERT_EQ(mController->setParamNormalized(first, number / 127.0), Steinberg::kResultOk);
        ASSERT_TRUE(ctltest::Eventually([&] { return LoadEnded() && CurrentPresetName() == expected; }))
            << "program " << number << " loaded " << CurrentPresetName() << ", not " << expected;
    }
}

TEST_F(ControllerMX3BrowsingTest, TheKeyboardBrowsesTypesAndPresetsLoadsOneAndLikesIt)
{
    JuceVelmoraLib::PresetBrowserController& browser = Browser();
    ASSERT_NE(Hardware().GetRoot(), nullptr);
    Shown();

    // The types button opens the filter list with the library's types.
    Hardware().OnScreenButton(0, true);
    Hardware().OnScreenButton(0, false);
    auto* filters = Component<MX3BrowseFiltersScreen>("FiltersScreen");
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(browser.GetModel().GetResultList().size(), std::size(kLibrary));
    EXPECT_EQ(Rows(*filters), (Names {"Bass", "Lead", "Pad"}));
    auto screens = Shown();
    // Rows with type icons: the title is the one of lists with side icons.
    const Names titles = Texts(screens, 40, 0);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), "TYPES");
    const Names rows = Texts(screens, 21, 0);
    for (const char* type : {"Bass", "Lead", "Pad"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), type), rows.end()) << type;

    // The encoder moves the browser's highlighted type and the list's cursor follows it.
    Hardware().SendEncoderEvent(1, 0.0f);
    const std::string highlighted = browser.GetBrowsingTexts().label;
    ASSERT_FALSE(highlighted.empty());
    EXPECT_EQ(Rows(*filters)[filters->mList.GetCurrent()], highlighted);
    Shown();

    // A press applies it: only its presets remain, and the done button returns to the presets.
    Hardware().SendEncoderPressEvent(true);
    Hardware().SendEncoderPressEvent(false);
    const auto& results = browser.GetModel().GetResultList();
    ASSERT_FALSE(results.empty());
    for (const auto& row : results)
        EXPECT_EQ(row.mId.mType, highlighted) << row.mId.mName;
    Hardware().OnScreenButton(7, true);
    Hardware().OnScreenButton(7, false);
    EXPECT_EQ(static_cast<int>(Hardware().GetRoot()->GetState()), static_cast<int>(MX3Browser::kBrowsingPresets));
    Shown();

    // The encoder walks the presets on the preset screen; a press loads the one shown.
    Hardware().SendEncoderEvent(1, 0.0f);
    const std::string browsed = browser.GetHighlightedPresetId().mName;
    ASSERT_FALSE(browsed.empty());
    EXPECT_EQ(PresetLine(Shown()), browsed);
    Hardware().mPresetModified = true;
    Hardware().SendEncoderPressEvent(true);
    Hardware().SendEncoderPressEvent(false);
    Hardware().timerCallback(OutputHWManager::kDelayedLoad);
    ASSERT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == browsed; })) << CurrentPresetName();
    // The load reaches the keyboard: the freshly loaded preset is not modified, and the screen shows it as the
    // preset playing, no longer as a browsed one.
    EXPECT_TRUE(ctltest::Eventually([&] { return !Hardware().mPresetModified && !Hardware().mBrowsing; }));
    EXPECT_EQ(Hardware().GetDisplayedPreset().mId.mName, browsed);
    EXPECT_EQ(PresetLine(Shown()), browsed);

    // The like button marks the loaded preset as a favourite in its file.
    Hardware().OnScreenButton(4, true);
    Hardware().OnScreenButton(4, false);
    const auto loaded = std::find_if(std::begin(kLibrary), std::end(kLibrary),
                                     [&](const LibraryEntry& entry) { return browsed == entry.name; });
    ASSERT_NE(loaded, std::end(kLibrary));
    JuceVelmoraLib::PresetDataId id;
    ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetId(PresetPath(*loaded), id, 0));
    EXPECT_TRUE(id.mFavorite);
    EXPECT_TRUE(Component<SysexButton>("LikeButton")->IsOn());
}

TEST_F(ControllerMX3BrowsingTest, TheCurrentPresetComesBackFromItsTemporaryFile)
{
    // What part browsing keeps to restore: the current preset, written by the plug-in itself.
    IHardwareBrowser& link = Hardware().RequireBrowser();
    link.LoadPresetFromPath(PresetPath(kLibrary[1]).string());
    ASSERT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == kLibrary[1].name; })) << CurrentPresetName();
    const std::string saved = mController->GetHardwareHost().SaveCurrentPresetToTemp();
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(fs::is_regular_file(saved));
    EXPECT_EQ(fs::path(saved).parent_path(), Presets().GetPresetTempFolder());

    link.LoadPresetFromPath(PresetPath(kLibrary[2]).string());
    ASSERT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == kLibrary[2].name; })) << CurrentPresetName();
    link.LoadPresetFromPath(saved);
    EXPECT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == kLibrary[1].name; })) << CurrentPresetName();
}

TEST_F(ControllerMX3BrowsingTest, InPlaylistModeTheEncoderWalksThePlaylist)
{
    JuceVelmoraLib::PlaylistController& playlists = *Presets().GetPlaylistController();
    std::string name = "Gig";
    std::string error;
    ASSERT_TRUE(playlists.CreatePlaylist(name, error, false,
                                         {PresetPath(kLibrary[3]).string(), PresetPath(kLibrary[0]).string()}))
        << error;
    ASSERT_TRUE(playlists.SetCurrentPlaylist(name));
    playlists.SetPlaylistMode(true);
    Shown();

    // The list screens read the store's playlists; the preset screen shows the entries in the playlist's order.
    IHardwareBrowser& link = Hardware().RequireBrowser();
    EXPECT_EQ(link.GetPlaylistNames(), (Names {name}));
    ASSERT_TRUE(link.IsPlaylistMode());
    // The playlist starts on its first entry; the encoder steps to the second and back.
    Hardware().SendEncoderEvent(1, 0.0f);
    EXPECT_EQ(PresetLine(Shown()), kLibrary[0].name);
    EXPECT_EQ(link.GetSelectedEntryText(), std::string("2 ") + kLibrary[0].name);
    Hardware().SendEncoderEvent(-1, 0.0f);
    EXPECT_EQ(PresetLine(Shown()), kLibrary[3].name);
    EXPECT_EQ(link.GetSelectedEntryText(), std::string("1 ") + kLibrary[3].name);
    EXPECT_FALSE(link.GetSelectedSongName().empty());
}

TEST_F(ControllerMX3BrowsingTest, TheLikeKeyWhileBrowsingMarksTheHighlightedPresetInTheLibrary)
{
    JuceVelmoraLib::PresetBrowserController& browser = Browser();
    ASSERT_NE(Hardware().GetRoot(), nullptr);
    Hardware().RequireBrowser().LoadPresetFromPath(PresetPath(kLibrary[0]).string());
    ASSERT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == kLibrary[0].name; })) << CurrentPresetName();
    Shown();

    // The encoder highlights another preset: the keyboard browses it without loading it.
    Hardware().SendEncoderEvent(1, 0.0f);
    const JuceVelmoraLib::PresetDataId highlighted = browser.GetHighlightedPresetId();
    ASSERT_NE(highlighted.mName, kLibrary[0].name);
    ASSERT_TRUE(Hardware().mBrowsing);
    const auto entry = std::find_if(std::begin(kLibrary), std::end(kLibrary),
                                    [&](const LibraryEntry& e) { return highlighted.mName == e.name; });
    ASSERT_NE(entry, std::end(kLibrary));
    auto liked = [&](const LibraryEntry& e) {
        JuceVelmoraLib::PresetDataId id;
        EXPECT_TRUE(JuceVelmoraLib::PresetData::ReadPresetId(PresetPath(e), id, 0)) << e.name;
        return id.mFavorite;
    };
    auto* likeButton = Component<SysexButton>("LikeButton");
    ASSERT_NE(likeButton, nullptr);

    // The like key lands in the highlighted preset's file and row and lights the key; the loaded preset stays
    // as it was. A second press takes the like back.
    for (const bool expected : {true, false})
    {
        Hardware().OnScreenButton(4, true);
        Hardware().OnScreenButton(4, false);
        EXPECT_EQ(liked(*entry), expected);
        EXPECT_EQ(browser.GetHighlightedPresetId().mFavorite, expected);
        EXPECT_EQ(likeButton->IsOn(), expected);
        EXPECT_FALSE(liked(kLibrary[0]));
        EXPECT_EQ(CurrentPresetName(), kLibrary[0].name);
        Shown();
    }
    // The like is no long press: the next press of the encoder still loads the highlighted preset.
    Hardware().SendEncoderPressEvent(true);
    Hardware().SendEncoderPressEvent(false);
    Hardware().timerCallback(OutputHWManager::kDelayedLoad);
    EXPECT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == highlighted.mName; })) << CurrentPresetName();
}

TEST_F(ControllerMX3BrowsingTest, AnEditOfThePlayingPresetMarksItModifiedOnTheScreen)
{
    Hardware().RequireBrowser().LoadPresetFromPath(PresetPath(kLibrary[2]).string());
    ASSERT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == kLibrary[2].name; })) << CurrentPresetName();
    ASSERT_TRUE(ctltest::Eventually([&] { return !Hardware().mPresetModified && !Hardware().mBrowsing; }));
    Shown();

    const ParamId cutoff = mController->IdOf("Cutoff");
    const float value = mController->GetParamFloatValue(cutoff);
    mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, cutoff,
                                                 ParamValue(value > 0.5f ? 0.25f : 0.75f));
    ASSERT_TRUE(ctltest::Eventually([&] { return Hardware().mPresetModified; }));
    EXPECT_EQ(PresetLine(Shown()), std::string(kLibrary[2].name) + "*");

    // A further edit changes nothing on the screen; loading a preset clears the mark.
    mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, cutoff, ParamValue(0.5f));
    EXPECT_EQ(PresetLine(Shown()), "");
    Hardware().RequireBrowser().LoadPresetFromPath(PresetPath(kLibrary[3]).string());
    ASSERT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == kLibrary[3].name; })) << CurrentPresetName();
    EXPECT_TRUE(ctltest::Eventually([&] { return !Hardware().mPresetModified; }));
    EXPECT_EQ(PresetLine(Shown()), kLibrary[3].name);
}

TEST_F(ControllerMX3BrowsingTest, TheKeyboardListsThePlaylistsAndLoadsAPlaylistPreset)
{
    JuceVelmoraLib::PlaylistController& playlists = *Presets().GetPlaylistController();
    std::string error;
    std::string gig = "Gig";
    std::string rehearsal = "Rehearsal";
    ASSERT_TRUE(playlists.CreatePlaylist(gig, error, false,
                                         {PresetPath(kLibrary[3]).string(), PresetPath(kLibrary[0]).string()}))
        << error;
    ASSERT_TRUE(playlists.CreatePlaylist(rehearsal, error, false, {PresetPath(kLibrary[1]).string()})) << error;
    // The list reads the playlists when the screens are built: the editor's rebuild builds them again.
    ASSERT_TRUE(Hardware().BuildSysexBrowser("", true));
    Shown();

    // From the filter page, the playlists button puts the list of playlists in place of the filters.
    Hardware().OnScreenButton(0, true);
    Hardware().OnScreenButton(0, false);
    Shown();
    Hardware().OnScreenButton(0, true);
    Hardware().OnScreenButton(0, false);
    auto* list = Component<MX3PlaylistView>("PlaylistsScreen");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsShowing());
    EXPECT_FALSE(Component<SysexComponent>("FiltersScreen")->IsShowing());
    // The window as last sent: its title, then its rows.
    auto screens = Shown();
    ASSERT_FALSE(screens.empty());
    Names window;
    for (const testkit::MX3Screen& screen : screens)
        if (screen.mType == 20)
            window = {screen.Text(0)};
        else if (screen.mType == 21)
            window.push_back(screen.Text(0));
    EXPECT_EQ(window, (Names {"Playlists", gig, rehearsal}));

    // The encoder moves the keyboard's cursor; the press chooses nothing, as the keyboard cannot yet.
    Hardware().SendEncoderEvent(1, 0.0f);
    screens = Shown();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].mType, 21);
    EXPECT_FALSE(screens[0].Has(0));
    EXPECT_EQ(screens[0].Number(3), 1);
    {
        testkit::LogCapture log("controllers warning\n");
        Hardware().SendEncoderPressEvent(true);
        Hardware().SendEncoderPressEvent(false);
        EXPECT_EQ(log.Containing("Setting the active playlist is not implemented : 1").size(), 1u);
    }

    // The button brings the filters back; done returns to the presets.
    Hardware().OnScreenButton(0, true);
    Hardware().OnScreenButton(0, false);
    EXPECT_TRUE(Component<SysexComponent>("FiltersScreen")->IsShowing());
    EXPECT_FALSE(list->IsShowing());
    Hardware().OnScreenButton(7, true);
    Hardware().OnScreenButton(7, false);
    EXPECT_EQ(static_cast<int>(Hardware().GetRoot()->GetState()), static_cast<int>(MX3Browser::kBrowsingPresets));
    Shown();

    // With the playlist shown in the browser, the encoder walks its entries and a press loads the one shown.
    ASSERT_TRUE(playlists.SetCurrentPlaylist(gig));
    playlists.SetPlaylistMode(true);
    for (const LibraryEntry& entry : {kLibrary[3], kLibrary[0]})
    {
        Hardware().SendEncoderEvent(1, 0.0f);
        EXPECT_EQ(PresetLine(Shown()), entry.name);
        Hardware().SendEncoderPressEvent(true);
        Hardware().SendEncoderPressEvent(false);
        Hardware().timerCallback(OutputHWManager::kDelayedLoad);
        ASSERT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == entry.name; })) << CurrentPresetName();
        EXPECT_TRUE(ctltest::Eventually([&] { return !Hardware().mBrowsing; }));
        EXPECT_EQ(PresetLine(Shown()), entry.name);
    }
}

const std::string kMX3KeysFile = KeyboardControllersFile(
    "Marlix mk3", R"(patchid_global="0x10")",
    {R"(<action type="lcd" version="3" subcommandid="0x04" param="Hardware Display"/>)"},
    {R"(<assignment controller="102" param="HardwareDisplayControl1" channel="15"/>)",
     R"(<assignment controller="109" param="HardwareDisplayControl8" channel="15"/>)",
     R"(<assignment controller="112" param="Browse Preset" channel="15"/>)",
     R"(<assignment controller="113" param="Validate Preset" channel="15"/>)"});

// The third-generation keyboard driven by its own CCs, as the host delivers them.
class ControllerMX3KeysTest : public ControllerMX3BrowsingTest
{
protected:
    void WriteControllers() override
    {
        WriteDescriptions();
        ctltest::WriteControllersFile(kMX3KeysFile);
    }
};

TEST_F(ControllerMX3KeysTest, EncoderCCsMoveTheListCursorAndLoadAPreset)
{
    JuceVelmoraLib::PresetBrowserController& browser = Browser();
    ASSERT_NE(Hardware().GetRoot(), nullptr);
    Shown();

    // The first key opens the types; one detent of the encoder moves the browser's highlighted type, and the
    // keyboard's own list moves its cursor there with one cursor message.
    PressControl(102);
    auto* filters = Component<MX3BrowseFiltersScreen>("FiltersScreen");
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(Rows(*filters), (Names {"Bass", "Lead", "Pad"}));
    Shown();
    const size_t before = filters->mList.GetCurrent();
    SendControl(112, 65);
    const std::string highlighted = browser.GetBrowsingTexts().label;
    const size_t cursor = filters->mList.GetCurrent();
    ASSERT_NE(cursor, before);
    EXPECT_EQ(Rows(*filters)[cursor], highlighted);
    bool moved = false;
    for (const testkit::MX3Screen& screen : Shown())
        moved = moved || (screen.mType == 21 && !screen.Has(0) && screen.Number(3) == static_cast<int>(cursor));
    EXPECT_TRUE(moved);

    // The encoder's press applies the type; done returns to the presets, where a detent and a press load.
    PressControl(113);
    for (const auto& row : browser.GetModel().GetResultList())
        EXPECT_EQ(row.mId.mType, highlighted) << row.mId.mName;
    PressControl(109);
    EXPECT_EQ(static_cast<int>(Hardware().GetRoot()->GetState()), static_cast<int>(MX3Browser::kBrowsingPresets));
    Shown();
    SendControl(112, 65);
    const std::string browsed = browser.GetHighlightedPresetId().mName;
    ASSERT_FALSE(browsed.empty());
    EXPECT_EQ(PresetLine(Shown()), browsed);
    PressControl(113);
    Hardware().timerCallback(OutputHWManager::kDelayedLoad);
    ASSERT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == browsed && !Hardware().mBrowsing; }))
        << CurrentPresetName();
    EXPECT_EQ(PresetLine(Shown()), browsed);
}

const std::string kEssentialFile = KeyboardControllersFile(
    "Marlix Essential mk3", R"(patchid_global="0x10" patchid_setvalues="0x10")",
    {R"(<action type="lcd" version="3" subcommandid="0x04" param="Hardware Display"/>)",
     R"(<action type="set_value" version="1" param="HardwareDisplayLEDControl1" itemid="1" senddiscreteval="1"/>)",
     R"(<action type="set_value" version="1" param="HardwareDisplayLEDControl2" itemid="2" senddiscreteval="1"/>)",
     R"(<action type="set_value" version="1" param="HardwareDisplayLEDControl3" itemid="3" senddiscreteval="1"/>)",
     R"(<action type="set_value" version="1" param="HardwareDisplayLEDControl4" itemid="4" senddiscreteval="1"/>)"},
    {R"(<assignment controller="102" param="HardwareDisplayControl1" channel="15"/>)",
     R"(<assignment controller="103" param="HardwareDisplayControl2" channel="15"/>)",
     R"(<assignment controller="104" param="HardwareDisplayControl3" channel="15"/>)",
     R"(<assignment controller="105" param="HardwareDisplayControl4" channel="15"/>)"});

// The essential keyboard: no screen description, its state machine over the real browser controller and
// library; its screens arrive as field lists and its button lights as values.
class ControllerEssentialBrowsingTest : public ControllerMX3BrowsingTest
{
protected:
    void WriteControllers() override { ctltest::WriteControllersFile(kEssentialFile); }

    struct Received
    {
        // The screens by their header: 1 title line, 3 buttons, 27 filter, 28 and 31 preset screens.
        std::vector<testkit::DisplayFields> mScreens;
        // The unheaded texts (the like screen).
        std::vector<testkit::DisplayFields> mTexts;
        // Every light as last sent, by item.
        std::map<int, int> mLeds;
    };
    Received Receive()
    {
        Received received;
        for (const testkit::KeyboardFrame& frame : NewFrames())
        {
            EXPECT_EQ(frame.mError, "");
            if (frame.mVersion == 1)
                mLeds[frame.mBody[0]] = frame.mBody[1];
            else if (frame.mVersion == 3 && frame.mSub == 0x04)
            {
                received.mTexts.push_back(testkit::DecodeFieldBody(frame.mBody, false));
                received.mScreens.push_back(testkit::DecodeEssentialScreen(frame));
                EXPECT_EQ(received.mScreens.back().mError, "");
            }
        }
        received.mLeds = mLeds;
        return received;
    }
    // The last screen of the header, or none.
    static std::optional<testkit::DisplayFields> Last(const Received& received, char header)
    {
        std::optional<testkit::DisplayFields> found;
        for (const testkit::DisplayFields& screen : received.mScreens)
            if (screen.Text(0) == std::string(1, header))
                found = screen;
        return found;
    }
    // The type byte of each button in the last button block.
    static std::vector<int> ButtonTypes(const Received& received)
    {
        std::vector<int> types;
        if (const auto block = Last(received, 3))
            for (int button = 0; button < 4; ++button)
            {
                const std::string type = block->Text(static_cast<uint8_t>(16 * (button + 1) + 2));
                types.push_back(type.empty() ? -1 : static_cast<uint8_t>(type[0]));
            }
        return types;
    }
    MXE3Browser& States() { return Hardware().GetEssentialBrowser(); }

    std::map<int, int> mLeds;
};

TEST_F(ControllerEssentialBrowsingTest, ButtonsWalkTheStatesWithTheirScreensAndLights)
{
    JuceVelmoraLib::PresetBrowserController& browser = Browser();
    ASSERT_EQ(Midi().GetCurrentControllerName(), "Marlix Essential mk3");
    ASSERT_EQ(Hardware().GetRoot(), nullptr);
    Hardware().RequireBrowser().LoadPresetFromPath(PresetPath(kLibrary[0]).string());
    ASSERT_TRUE(ctltest::Eventually([&] { return CurrentPresetName() == kLibrary[0].name && LoadEnded(); }))
        << CurrentPresetName();
    // The browser's own timer collects the finished population, as the message loop would: the lists the
    // keyboard asked for before the library was read fill again.
    browser.timerCallback(0);
    Receive();

    // The types key enters filter browsing: the filter screen of the browser's highlighted filter, the
    // filter buttons, every light on.
    PressControl(102);
    EXPECT_EQ(States().GetCurrentId(), MXE3Browser::kBrowsingFilters);
    auto received = Receive();
    for (int item = 1; item <= 4; ++item)
        EXPECT_EQ(received.mLeds[item], 1) << item;
    // The next key starts on the types, then steps to the next type: the filter screen shows it with the
    // filter buttons, the key's light on; the confirm key applies it and returns to the presets, which now
    // hold only that type's presets.
    PressControl(105);
    PressControl(105);
    const JuceVelmoraLib::BrowsingTexts filter = browser.GetBrowsingTexts();
    ASSERT_FALSE(filter.label.empty());
    EXPECT_EQ(filter.category, "Types");
    received = Receive();
    const auto filterScreen = Last(received, 27);
    ASSERT_TRUE(filterScreen.has_value());
    EXPECT_EQ(filterScreen->Text(1), filter.label);
    EXPECT_EQ(ButtonTypes(received), (std::vector<int> {2, 61, 59, 60}));
    EXPECT_EQ(received.mLeds[4], 1);
    PressControl(103);
    EXPECT_EQ(States().GetCurrentId(), MXE3Browser::kBrowsingPresets);
    ASSERT_FALSE(browser.GetModel().GetResultList().empty());
    for (const auto& row : browser.GetModel().GetResultList())
        EXPECT_EQ(row.mId.mType, filter.label) << row.mId.mName;
    received = Receive();
    ASSERT_EQ(ButtonTypes(received).size(), 4u);
    EXPECT_EQ(ButtonTypes(received)[0], 0);
    EXPECT_EQ(received.mLeds[1], 1);

    // The next key highlights a preset of the result list and shows it as browsed; when the delayed load
    // has loaded it, the screen shows it as the preset playing.
    PressControl(105);
    const std::string next = browser.GetHighlightedPresetId().mName;
    ASSERT_FALSE(next.empty());
    const Received browsing = Receive();
    ASSERT_FALSE(browsing.mScreens.empty());
    // (The delayed load may already have run while the key was held.)
    const bool loadedEarly = CurrentPresetName() == next;
    const auto browsedScreen = Last(browsing, loadedEarly ? 28 : 31);
    ASSERT_TRUE(browsedScreen.has_value());
    EXPECT_EQ(browsedScreen->Text(1), next);
    Hardware().timerCallback(OutputHWManager::kDelayedLoad);
    ASSERT_TRUE(ctltest::Eventually([&] {
        return CurrentPresetName() == next && LoadEnded() && !Hardware().mBrowsing &&
               Hardware().GetDisplayedPreset().mId.mName == next;
    })) << CurrentPresetName();
    received = Receive();
    const auto loadedScreen = loadedEarly && !Last(received, 28) ? Last(browsing, 28) : Last(received, 28);
    ASSERT_TRUE(loadedScreen.has_value());
    EXPECT_EQ(loadedScreen->Text(1), next);

    // The like key likes the highlighted preset in the library and says so; the screen then shows it liked,
    // its light brighter.
    PressControl(103);
    const auto entry = std::find_if(std::begin(kLibrary), std::end(kLibrary),
                                    [&](const LibraryEntry& e) { return next == e.name; });
    ASSERT_NE(entry, std::end(kLibrary));
    JuceVelmoraLib::PresetDataId id;
    ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetId(PresetPath(*entry), id, 0));
    EXPECT_TRUE(id.mFavorite);
    received = Receive();
    EXPECT_TRUE(std::any_of(received.mTexts.begin(), received.mTexts.end(),
                            [&](const testkit::DisplayFields& text) { return text.Text(1) == "Liked " + next; }));
    Hardware().timerCallback(OutputHWManager::kLikeState);
    received = Receive();
    EXPECT_EQ(ButtonTypes(received), (std::vector<int> {0, 28, 58, 57}));
    EXPECT_EQ(received.mLeds[2], 2);
}

TEST_F(ControllerEssentialBrowsingTest, FilterKeysBeforeTheListsAreFilledLeaveTheEmptyCategory)
{
    // The lists the keyboard asked for at start-up, before the library was read, may still be empty: the
    // types then have no entry to step to, and the next key leaves the empty category instead of failing.
    PressControl(102);
    ASSERT_EQ(States().GetCurrentId(), MXE3Browser::kBrowsingFilters);
    for (int press = 0; press < 3; ++press)
        PressControl(105);
    Receive();
    // The keyboard still browses: the types key toggles filter browsing as before.
    const int state = States().GetCurrentId();
    PressControl(102);
    EXPECT_NE(States().GetCurrentId(), state);
}

const std::string kPlainLibraryFile = KeyboardControllersFile(
    "Pad", "", {R"(<flags display_values="1"/>)", R"(<action type="lcd" version="2" param="Hardware Display"/>)"},
    {R"(<assignment controller="74" param="Cutoff" channel="15"/>)",
     R"(<assignment controller="112" param="Browse Preset" channel="15"/>)",
     R"(<assignment controller="114" param="Browse Filter" channel="15"/>)"});

// A keyboard without a screen description or a state machine: one three-line display per change.
class ControllerPlainBrowsingTest : public ControllerMX3BrowsingTest
{
protected:
    void WriteControllers() override { ctltest::WriteControllersFile(kPlainLibraryFile); }
    std::vector<testkit::DisplayFields> Fields()
    {
        std::vector<testkit::DisplayFields> found;
        for (const testkit::KeyboardFrame& frame : NewFrames())
            if (frame.mVersion == 2 && frame.mSub == 0x60)
            {
                found.push_back(testkit::DecodeDisplayFields(frame));
                EXPECT_EQ(found.back().mError, "");
            }
        return found;
    }
};

const std::string kAllEntryLibraryFile = KeyboardControllersFile(
    "Pad", "",
    {R"(<flags lock_in_category="1" include_all_type_subtype="1" include_all_type_subtype_only_on_controller="1"/>)"},
    {});

// A keyboard whose description asks for the subtypes' "All" entry, hidden, and browsing locked in a category.
class ControllerAllEntryTest : public ControllerMX3BrowsingTest
{
protected:
    // The product's descriptors outlive a test: "MIDI Controller" gets this file's names, as at a first start.
    void WriteControllers() override
    {
        const fs::path file = ctltest::WriteControllersFile(kAllEntryLibraryFile);
        InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
            kProductInstrumentId);
        const auto index = desc != nullptr ? desc->FindParamIndexByName("MIDI Controller") : std::nullopt;
        // Not made yet: the first start reads the names from the file itself.
        if (!index || (*index & kInternalParamBit) == 0)
            return;
        ItemList* items = desc->mInternalParamDescriptors.at(*index & ~kInternalParamBit).mItemList;
        if (items == nullptr)
            return;
        mSavedNames = items->mTexts;
        mSavedValues = items->mValues;
        items->mTexts = OutputMidiManager::ParseControllerNames(file.string(), true);
        items->mValues.clear();
        for (size_t i = 0; i < items->mTexts.size(); ++i)
            items->mValues.push_back(static_cast<int32_t>(i));
        mItems = items;
    }
    void TearDown() override
    {
        ControllerMX3BrowsingTest::TearDown();
        if (mItems != nullptr)
        {
            mItems->mTexts = mSavedNames;
            mItems->mValues = mSavedValues;
        }
    }

    ItemList* mItems = nullptr;
    std::vector<std::string> mSavedNames;
    std::vector<int32_t> mSavedValues;
};

TEST_F(ControllerAllEntryTest, AControllerChangeSetsTheBrowsersOptionsAndItsSubtypesAllEntry)
{
    JuceVelmoraLib::PresetBrowserController& browser = Browser();
    ASSERT_EQ(Midi().GetCurrentControllerName(), "Pad");
    EXPECT_TRUE(browser.mBrowseOptions.mLockInCategory);
    EXPECT_TRUE(browser.mBrowseOptions.mIncludeAllTypeSubtypeOnlyOnController);
    EXPECT_TRUE(browser.GetSubtypesList().HasAllEntry());
    // Hidden: the entry is known but not listed.
    const std::vector<std::string>& items = browser.GetSubtypesList().GetItems();
    EXPECT_EQ(std::find(items.begin(), items.end(), std::string(JuceVelmoraLib::kAllEntry)), items.end());

    // A controller without the flags takes them all away again.
    mController->SelectMidiControllerByName("Generic MIDI Controller");
    ASSERT_EQ(Midi().GetCurrentControllerName(), "Generic MIDI Controller");
    EXPECT_FALSE(browser.mBrowseOptions.mLockInCategory);
    EXPECT_FALSE(browser.mBrowseOptions.mIncludeAllTypeSubtypeOnlyOnController);
    EXPECT_FALSE(browser.GetSubtypesList().HasAllEntry());
}

TEST_F(ControllerPlainBrowsingTest, TooltipsPresetsAndFiltersArriveAsFieldLists)
{
    JuceVelmoraLib::PresetBrowserController& browser = Browser();
    ASSERT_EQ(Midi().GetCurrentControllerName(), "Pad");
    Fields();

    // A knob turned on the keyboard shows its parameter's name and value.
    SendControl(74, 100);
    auto fields = Fields();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.back().Text(1), Hardware().GetTooltipName());
    EXPECT_EQ(fields.back().Text(2), Hardware().GetTooltipValue().substr(0, 16));
    Hardware().timerCallback(OutputHWManager::kTooltipPeriod);
    Fields();

    // The encoder steps to a preset of the library and loads it: the display shows it as the one playing,
    // with its type.
    SendControl(112, 65);
    ASSERT_TRUE(ctltest::Eventually(
        [&] { return !CurrentPresetName().empty() && CurrentPresetName() == browser.GetHighlightedPresetId().mName; }));
    ASSERT_TRUE(ctltest::Eventually([&] { return LoadEnded(); }));
    const JuceVelmoraLib::PresetDataId loaded = browser.GetHighlightedPresetId();
    ASSERT_TRUE(ctltest::Eventually([&] {
        for (const testkit::DisplayFields& display : Fields())
            if (display.Text(2) == "*" + loaded.mName.substr(0, 15))
            {
                EXPECT_EQ(display.Text(3), loaded.mType);
                return true;
            }
        return false;
    }));

    // The filter encoder shows the browser's filter line.
    SendControl(114, 65);
    fields = Fields();
    ASSERT_FALSE(fields.empty());
    const JuceVelmoraLib::BrowsingTexts line = browser.GetBrowsingTexts();
    bool shown = false;
    for (const testkit::DisplayFields& display : fields)
        for (const auto& [key, text] : display.mFields)
            shown = shown || (!line.label.empty() && text.find(line.label) != std::string::npos);
    EXPECT_TRUE(shown) << line.label;
}
} // namespace
