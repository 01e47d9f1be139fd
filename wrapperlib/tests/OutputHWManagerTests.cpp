// The hardware output manager: display payloads, message-set pacing, LEDs, tooltips and screen descriptions.
#include "wrapperlib/tests/HardwareHostFake.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "wrapperlib/src/Midi/HardwareDisplayPayloads.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <sys/stat.h>

namespace
{
using namespace WrapperLib;
using hwtest::Bytes;
using hwtest::FakeHost;

// Tests start with the same preset loaded and highlighted, on a host that has the keyboard
// parameters. They do not wait for timers: they call timerCallback with a timer's id and move the
// clock through now.
class OutputHWManagerTest : public ::testing::Test
{
protected:
    OutputHWManagerTest()
    {
        host.AddKeyboardParams();
        host.current.mId.mName = "Loaded";
        host.current.mId.mPackName = "Pack";
        host.current.mId.mInstrumentId = 87;
        host.current.mId.mType = "Bass";
        host.browser.highlighted = host.current.mId;
    }

    // Built at the first call, so a test can still change what the host offers before the
    // constructor runs; later calls give the same object. The lambda makes the fixture's now, in
    // nanoseconds, the manager's clock.
    OutputHWManager& Manager()
    {
        if (!manager)
            manager = std::make_unique<OutputHWManager>(&host, [this] { return now; });
        return *manager;
    }

    ParamId Display() const { return FakeHost::kInternalBase + ReservedInternalIndex::HardwareDisplay; }
    ParamId Led(int index) const { return FakeHost::kInstrumentBase + index; }

    // The order of the members matters. They are destroyed in reverse, so the manager with its
    // timers goes first, then the host it points to, and JUCE's message system last.
    juce::ScopedJuceInitialiser_GUI juce;
    FakeHost host;
    int64_t now = 0;
    std::unique_ptr<OutputHWManager> manager;
};

TEST(HardwareDisplayPayloads, LayoutsAndTables)
{
    // Fields are sent in the order of their ids, each as an id byte, the text and a zero byte.
    // Given as 3 then 1, they come out as 1 then 3; field 1 is cut to 16 characters and field 3
    // keeps its 20.
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    EXPECT_EQ(BuildFieldList({{3, twenty}, {1, twenty}}),
              Bytes({1}) + twenty.substr(0, 16) + Bytes({0, 3}) + twenty + Bytes({0}));
    // A text of exactly one zero byte is a value and is kept: id 1, value 0, terminator 0.
    EXPECT_EQ(BuildFieldList({{1, ByteText(0)}}), Bytes({1, 0, 0}));
    // A NUL inside a longer text would end the field early.
    EXPECT_EQ(BuildFieldList({{3, std::string("a\0b", 3)}}), Bytes({3}) + "ab" + Bytes({0}));
    EXPECT_EQ(BuildHeadedFieldList(23, {{2, twenty}}), Bytes({23, 2}) + twenty + Bytes({0}));
    EXPECT_EQ(BuildTitleLine(42, "Adding Part 1"), Bytes({1, 1, 42, 0, 2}) + "Adding Part 1" + Bytes({0}));

    // Half of the free width goes to the left: (14 - 4) / 2 = 5 blanks. An odd remainder adds one
    // blank on the right, so Keys in 7 columns gets 1 on both sides. Longer text is cut to the
    // width.
    EXPECT_EQ(CenterText("Bass", 14), "     Bass");
    EXPECT_EQ(CenterText("Keys", 7), " Keys ");
    EXPECT_EQ(CenterText("A very long name indeed", 16), "A very long name");

    struct Code
    {
        const char* name;
        uint16_t first, second;
    };
    // The flag picks the first or second code of a category. Names match by case: Bass gives 3 and
    // 4, but bass gives 0 like an unknown name. Template has 0 as its second code.
    for (const Code& c : {Code {"Bass", 3, 4}, Code {"Vocal", 55, 56}, Code {"Template", 51, 0}, Code {"bass", 0, 0},
                          Code {"Unknown", 0, 0}})
    {
        EXPECT_EQ(GetCategoryCode(c.name, true), c.first) << c.name;
        EXPECT_EQ(GetCategoryCode(c.name, false), c.second) << c.name;
    }
    EXPECT_EQ(MidiNoteName(0), "C-2");
    // Octaves count from -2: 59 / 12 = 4 gives octave 2, and 59 % 12 = 11 gives the note B. 128 is
    // outside the MIDI range and has an empty name.
    EXPECT_EQ(MidiNoteName(59), "B2");
    EXPECT_EQ(MidiNoteName(60), "C3");
    EXPECT_EQ(MidiNoteName(127), "G8");
    EXPECT_EQ(MidiNoteName(128), "");
    // NaN compares false with both bounds, so a plain clamp would pass it on to the integer
    // conversion, which is undefined for it. For the other value, 2.0 * 127 = 254 is limited to
    // 127.
    EXPECT_EQ(ScaleToInt(std::numeric_limits<float>::quiet_NaN(), 127.0f, 0, 127), 0);
    EXPECT_EQ(ScaleToInt(2.0f, 127.0f, 0, 127), 127);
}

TEST_F(OutputHWManagerTest, DisplayTextIsCutToTheParameterSizeAndRemembered)
{
    FakeHost small;
    small.AddInternalData(ReservedInternalIndex::HardwareDisplay, "Hardware Display", 8);
    OutputHWManager hw(&small);
    // The flag tells whether the text is remembered as the normal screen. The parameter holds 8
    // characters and gets 01234567, but the full ten are remembered, and the tip is written
    // without replacing them.
    hw.SetHardwareDisplayText("0123456789", true);
    hw.SetHardwareDisplayText("tip", false);
    ASSERT_EQ(small.Displays().size(), 2u);
    EXPECT_EQ(small.Displays()[0], "01234567");
    EXPECT_EQ(small.WritesOf(small.kInternalBase + ReservedInternalIndex::HardwareDisplay)[0].source, 2);
    EXPECT_EQ(hw.GetLastDisplayText(), "0123456789");

    FakeHost none;
    OutputHWManager without(&none);
    without.SetHardwareDisplayText("x", true);
    EXPECT_TRUE(none.writes.empty());
    EXPECT_EQ(without.GetLastDisplayText(), "");
}

TEST_F(OutputHWManagerTest, PlainPresetDisplayAndBrowsingFlag)
{
    OutputHWManager& hw = Manager();
    JuceVelmoraLib::PresetData other;
    other.mId = host.current.mId;
    other.mId.mName = "Other";
    other.mId.mSubtype = "Acid";
    other.mId.mFavorite = true;

    // The name differs from the loaded one and the current flag is false, so this counts as
    // browsing. Field 2 then starts with a blank where a loaded preset has its star.
    hw.ShowPreset(other, false, false);
    EXPECT_TRUE(hw.mBrowsing);
    const std::string instrument = JuceVelmoraLib::InstrumentCatalog::GetName(87);
    // The catalog's name for 87 may be empty, in which case the display falls back to Preset; the
    // expectation covers both.
    EXPECT_EQ(host.Displays().back(),
              BuildFieldList({{1, instrument.empty() ? "Preset" : instrument}, {2, " Other"}, {3, "Acid"}, {4, "F "}}));
    // The current flag wins over the comparison.
    hw.ShowPreset(other, false, true);
    EXPECT_FALSE(hw.mBrowsing);
    EXPECT_EQ(host.Displays().back().substr(host.Displays().back().find('\2')),
              Bytes({2}) + "*Other" + Bytes({0}) + Bytes({3}) + "Acid" + Bytes({0, 4}) + "F " + Bytes({0}));

    // A playlist preset shows its song and entry.
    host.browser.playlistMode = true;
    hw.ShowPreset(host.current, false, true);
    EXPECT_EQ(host.Displays().back(), BuildFieldList({{1, "Song A"}, {2, "1 Entry A"}, {3, "Song A"}}));
}

// A single preset turned into a two-part multi keeps its name: showing that single again is not browsing.
// Only the conversion's mark counts, not the mark of an identity restored from the host's state.
TEST_F(OutputHWManagerTest, TheConvertedMultiShowsItsFormerSingleAsLoaded)
{
    // Copied before the host's identity changes, so it keeps instrument 87 while the multi gets
    // 60. The multi's first child and first part still match this single.
    JuceVelmoraLib::PresetDataId single = host.current.mId;
    single.mName = "Solo";
    host.current.mId.mName = "Solo";
    host.current.mId.mInstrumentId = 60;
    host.current.mId.mMode = JuceVelmoraLib::PresetDataId::eMode_Multi;
    host.current.mId.mInstrumentPart1 = 87;
    host.current.mId.mInstrumentPart2 = 87;
    host.current.mChildren = {single, single};
    host.current.mChildren[1].mName = "Second";
    JuceVelmoraLib::PresetData shown;
    shown.mId = single;

    struct Case
    {
        bool converted, restored, browsing;
    };
    for (const Case c : {Case {true, false, false}, Case {false, true, true}, Case {false, false, true}})
    {
        host.current.mId.mRuntimeFlag2 = c.converted;
        host.current.mId.mRuntimeFlag1 = c.restored;
        // A new manager per case, so that mBrowsing cannot be left over from the case before.
        OutputHWManager hw(&host);
        hw.ShowPreset(shown, false, false);
        EXPECT_EQ(hw.mBrowsing, c.browsing) << c.converted << c.restored;
    }
}

TEST_F(OutputHWManagerTest, BrowseLinesOfPlainKeyboards)
{
    OutputHWManager& hw = Manager();
    host.controllerName = "Pelmo 3";
    host.browser.filterNode = std::make_pair(std::string("Types"), 2);
    // The name is centred in 14 columns and the arrows fill the line to 16: *Bass has 5
    // characters, hence 4 blanks before it and 1 after. The empty third text is replaced by Types,
    // and field 4 carries the 2 of filterNode as a byte.
    hw.ShowBrowserItem({"Bass", "Types", "", true});
    EXPECT_EQ(host.Displays().back(),
              BuildFieldList({{1, "Types"}, {2, "<    *Bass >"}, {3, "Types"}, {4, "i" + ByteText(2)}}));

    // Without a preset manager there is no info byte.
    host.presetManager = false;
    hw.ShowBrowserItem({"Bass", "Types", "Extra", false});
    EXPECT_EQ(host.Displays().back(), BuildFieldList({{1, "Types"}, {2, "<     Bass>"}, {3, "Extra"}}));

    // On the generic controller the arrows surround the upper and lower lines instead of the name.
    // Playlist mode, tried next, drops them.
    host.controllerName = "Generic MIDI Controller";
    hw.ShowBrowserItem({"Pad", "Types", "", false});
    EXPECT_EQ(host.Displays().back(),
              BuildFieldList({{1, "<    Types >"}, {2, CenterText("Pad", 16)}, {3, "<    Types >"}}));
    host.browser.playlistMode = true;
    hw.ShowBrowserItem({"Pad", "Songs", "", false});
    EXPECT_EQ(host.Displays().back(), BuildFieldList({{1, "Songs"}, {2, CenterText("Pad", 16)}, {3, "Songs"}}));
}

// The playlist's pop-up of a loaded entry is shown as a browsing line, third line included.
TEST_F(OutputHWManagerTest, PlaylistPopupsAreBrowseLines)
{
    JuceVelmoraLib::IHardwareOutputManager& hw = Manager();
    host.browser.playlistMode = true;
    // A star inside the name stays where it is. With the last argument true, as in the next call,
    // a star is put in front of the whole text.
    hw.ShowPopup("2 *Intro", "Opening", "", false);
    EXPECT_EQ(host.Displays().back(),
              BuildFieldList({{1, "Opening"}, {2, CenterText("2 *Intro", 16)}, {3, "Opening"}}));
    hw.ShowPopup("3 Outro", "Closing", "Live", true);
    EXPECT_EQ(host.Displays().back(), BuildFieldList({{1, "Closing"}, {2, CenterText("*3 Outro", 16)}, {3, "Live"}}));
}

TEST_F(OutputHWManagerTest, MissingBrowserRaisesItsError)
{
    host.hasBrowser = false;
    OutputHWManager& hw = Manager();
    try
    {
        hw.ShowHighlightedPreset();
        FAIL() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
    // A timer that meets it logs instead of throwing out of the toolkit.
    testkit::LogCapture log("controllers info\n");
    hw.timerCallback(OutputHWManager::kDelayedLoad);
    EXPECT_TRUE(log.Contains("hasn't been created yet"));
}

TEST_F(OutputHWManagerTest, EssentialMessageSetsArePaced)
{
    host.controllerName = kEssentialKeyboard;
    OutputHWManager& hw = Manager();
    hw.ShowTwoLineMessage("a", "b"); // single payloads are not paced
    hw.ShowRemovePart2Prompt();
    EXPECT_TRUE(hw.isTimerRunning(OutputHWManager::kMessageSet));
    // The prompt went out at once because no other set was under way. It started the timer that
    // holds back the sets requested next.
    const size_t afterFirst = host.Displays().size();
    EXPECT_EQ(host.Displays()[afterFirst - 2], Bytes({26, 1}) + "Remove Part 2 ?" + Bytes({0, 3, 10, 0}));
    EXPECT_EQ(host.Displays()[afterFirst - 1][0], '\3');

    hw.ShowPartOctave(1);
    hw.ShowEditingPart(2, "Ch 5");
    EXPECT_EQ(host.Displays().size(), afterFirst);
    hw.timerCallback(OutputHWManager::kMessageSet);
    const auto displays = host.Displays();
    // The sets requested during the interval were held until the timer fired. What goes out now
    // begins with the channel payload of ShowEditingPart, the later of the two calls.
    ASSERT_EQ(displays.size(), afterFirst + 3);
    EXPECT_EQ(displays[afterFirst], Bytes({30, 1}) + "Midi Ch." + Bytes({0, 2}) + "Ch 5" + Bytes({0}));
    EXPECT_EQ(displays[afterFirst + 1], BuildTitleLine(0, "Editing part 2"));
    // The timer does not restart itself.
    EXPECT_FALSE(hw.isTimerRunning(OutputHWManager::kMessageSet));
}

// The screen is a set of three payloads: the preset, an empty title and the buttons. A button's
// field ids are 16 * (button + 1) plus 0, 1 or 2, so button 1 sends 32 with 0, 33 with an empty
// text and 34 with 29.
TEST_F(OutputHWManagerTest, EssentialPresetScreenHeaderAndButtons)
{
    host.controllerName = kEssentialKeyboard;
    OutputHWManager& hw = Manager();
    hw.ShowPreset(host.current, false, true);
    auto displays = host.Displays();
    ASSERT_GE(displays.size(), 3u);
    const size_t n = displays.size();
    EXPECT_EQ(displays[n - 3], BuildHeadedFieldList(28, {{1, "Loaded"}, {2, "Bass"}, {3, ByteText(4)}}));
    EXPECT_EQ(displays[n - 2], BuildTitleLine(0, ""));
    // Button 0 "Types", button 1 not liked (29), buttons 2 and 3 previous and next.
    EXPECT_EQ(displays[n - 1],
              Bytes({3, 16, 0, 0, 17}) + "Types" + Bytes({0, 18, 0, 0,  32, 0, 0,  33, 0, 34, 29, 0,  48, 0,
                                                          0, 49, 0, 50, 58, 0, 64, 0,  0, 65, 0,  66, 57, 0}));

    JuceVelmoraLib::PresetData other;
    other.mId = host.current.mId;
    other.mId.mName = "Other";
    // Ends the interval started by the first screen; otherwise the second would be held back and
    // the old payload compared. A preset that is not loaded has header 31 instead of 28.
    hw.timerCallback(OutputHWManager::kMessageSet);
    hw.ShowPreset(other, false, false);
    EXPECT_EQ(host.Displays()[host.Displays().size() - 3][0], 31);
}

TEST_F(OutputHWManagerTest, EssentialPartRangesShowTheSplitPoint)
{
    host.controllerName = kEssentialKeyboard;
    // The half steps put a value inside a note's range and away from its edges: 59.5 / 128 reads
    // as note 59 and 60.5 / 128 as note 60.
    host.AddReserved(ReservedIndex::Slot1LowNote, "Slot1_LowNote", {}, 0.0f);
    host.AddReserved(ReservedIndex::Slot1HighNote, "Slot1_HighNote", {}, 59.5f / 128.0f);
    host.AddReserved(ReservedIndex::Slot2LowNote, "Slot2_LowNote", {}, 60.5f / 128.0f);
    host.AddReserved(ReservedIndex::Slot2HighNote, "Slot2_HighNote", {}, 1.0f);
    OutputHWManager& hw = Manager();
    hw.ShowPartRanges(2, false);
    EXPECT_EQ(hw.GetEssentialBrowser().GetCurrentId(), MXE3Browser::kEditingParts);
    const auto displays = host.Displays();
    ASSERT_GE(displays.size(), 3u);
    // After header 29, fields 1 to 4 hold the two note ranges, 0 to 59 and 60 to 127. The title
    // then names the upper end of the first range, 59, as B2.
    EXPECT_EQ(displays[0], Bytes({29, 1, 0, 0, 2, 59, 0, 3, 60, 0, 4, 127, 0, 5, 2, 0, 6, 0, 0}));
    EXPECT_EQ(displays[1], BuildTitleLine(0, "Split Point: B2"));
    EXPECT_EQ(hw.mEditedBoundary, 2);
    EXPECT_EQ(hw.GetPartLEDState(), 4);
}

TEST_F(OutputHWManagerTest, ScreenButtonLeds)
{
    host.controllerName = kEssentialKeyboard;
    // Five items do not fit this LED, so the state for button 1 is refused with one log entry and
    // no write. Button 0 keeps the fake's own setup and gets state 3 as 3 / 4 = 0.75.
    host.SetItems(Led(ReservedIndex::DisplayLED1 + 1), {"a", "b", "c", "d", "e"});
    testkit::LogCapture log("midi info\ncontrollers info\n");
    OutputHWManager& hw = Manager();
    hw.SetHardwareScreenButtonLEDState(0, 3);
    EXPECT_FLOAT_EQ(host.LastFloat(Led(ReservedIndex::DisplayLED1)), 0.75f);
    hw.SetHardwareScreenButtonLEDState(1, 1);
    EXPECT_TRUE(host.WritesOf(Led(ReservedIndex::DisplayLED1 + 1)).empty());
    EXPECT_EQ(log.Containing("don't match with parameter values items nb for HardwareDisplayLEDControl2").size(), 1u);

    // "HardwareDisplayControl6" pressed: no parameter changes and no item-count error.
    log.Clear();
    const size_t before = host.writes.size();
    hw.OnScreenButton(5, true);
    hw.OnScreenButton(5, false);
    EXPECT_EQ(host.writes.size(), before);
    EXPECT_FALSE(log.Contains("items nb"));
}

TEST_F(OutputHWManagerTest, SaveUndoRedoAndPartLeds)
{
    OutputHWManager& hw = Manager();
    const ParamId save = Led(ReservedIndex::SaveLED);
    host.controllerName = kEssentialKeyboard;
    host.modified = true;
    hw.mPresetModified = true;
    // The essential keyboard gets no write to its save LED, even for a modified preset. On the
    // other model the argument switches a modified preset between 1.0 and 0.5; once
    // mPresetModified is false, the LED goes to 0.0 although 1 is passed.
    hw.SendPresetModifiedState(1);
    EXPECT_TRUE(host.WritesOf(save).empty());
    host.controllerName = kMarlixMk3;
    hw.SendPresetModifiedState(1);
    EXPECT_FLOAT_EQ(host.LastFloat(save), 1.0f);
    hw.SendPresetModifiedState(0);
    EXPECT_FLOAT_EQ(host.LastFloat(save), 0.5f);
    hw.mPresetModified = false;
    hw.SendPresetModifiedState(1);
    EXPECT_FLOAT_EQ(host.LastFloat(save), 0.0f);

    const ParamId undo = Led(ReservedIndex::UndoLED);
    host.canUndo = true;
    // The second call finds the LED state unchanged and writes nothing, hence the single write
    // below.
    hw.OnUndoHistoryChanged();
    hw.OnUndoHistoryChanged();
    ASSERT_EQ(host.WritesOf(undo).size(), 1u);
    EXPECT_FLOAT_EQ(host.LastFloat(undo), 0.5f);
    EXPECT_TRUE(host.WritesOf(Led(ReservedIndex::RedoLED)).empty());
    hw.UpdateUndoRedoLED(true, true);
    EXPECT_FLOAT_EQ(host.LastFloat(undo), 1.0f);

    // Editing part 2 of an added part: level 6.
    host.controllerName = kEssentialKeyboard;
    // The browsed part has to be set before the level is computed. Level 6 is written as 6 / 7.
    host.browser.browsedPart = 2;
    hw.GetEssentialBrowser().EnterAddingOrReplacingPart();
    hw.UpdatePartLEDState();
    EXPECT_EQ(hw.GetPartLEDState(), 6);
    EXPECT_FLOAT_EQ(host.LastFloat(Led(ReservedIndex::PartLED)), 6.0f / 7.0f);
}

TEST_F(OutputHWManagerTest, ShortcutLedsFollowTheZeroItem)
{
    host.controllerName = kMarlixMk3;
    host.AddReserved(ReservedIndex::ControlPartShortcuts, "ControlPartShortcuts", {}, 1.0f);
    // Octave -2..2 at its "0" item; transpose without a "0" item.
    host.AddReserved(ReservedIndex::Slot1TransposeOctave, "Slot1_TransposeOctave", {"-2", "-1", "0", "1", "2"}, 0.5f);
    // Without a 0 item there is no neutral position to compare with, so 0.9 lights neither
    // transpose LED.
    host.AddReserved(ReservedIndex::Slot1Transpose, "Slot1_Transpose", {"-1", "+1"}, 0.9f);
    for (int i = ReservedIndex::OctaveMinusLED; i <= ReservedIndex::TransposePlusLED; ++i)
        host.AddReservedCount(i, "LED" + std::to_string(i), 4);
    OutputHWManager& hw = Manager();
    // Parts count from 0 here, so 1 means part 2. Its missing settings give 0.25, which differs
    // from the 0.0 of a part whose settings exist but are neutral.
    hw.mShortcutPart = 1;
    // Part 2's settings are missing: nothing active.
    hw.RefreshShortcutLEDs();
    for (int i = ReservedIndex::OctaveMinusLED; i <= ReservedIndex::TransposePlusLED; ++i)
        EXPECT_FLOAT_EQ(host.LastFloat(Led(i)), 0.25f) << i;
    hw.mShortcutPart = 0;
    hw.RefreshShortcutLEDs();
    for (int i = ReservedIndex::OctaveMinusLED; i <= ReservedIndex::TransposePlusLED; ++i)
        EXPECT_FLOAT_EQ(host.LastFloat(Led(i)), 0.0f) << i;
    // 0.9 among five items selects the last, above the 0 item at index 2. The plus LED goes to 0.5
    // and the minus LED stays at 0.0.
    host.SetValue(Led(ReservedIndex::Slot1TransposeOctave), 0.9f);
    hw.RefreshShortcutLEDs();
    EXPECT_FLOAT_EQ(host.LastFloat(Led(ReservedIndex::OctavePlusLED)), 0.5f);
    EXPECT_FLOAT_EQ(host.LastFloat(Led(ReservedIndex::OctaveMinusLED)), 0.0f);
}

// ---------------------------------------------------------------------------------------------------------
// Tooltips
class TooltipTest : public OutputHWManagerTest
{
protected:
    ParamId AddKnob(ParamId id, const std::string& name, const std::string& unit = "")
    {
        host.Add(id, name, {}, ParamValue(0.0f));
        host.Descriptor(id).mUnit = unit;
        return id;
    }
};

TEST_F(TooltipTest, NameValueAndPeriod)
{
    const ParamId cutoff = AddKnob(5000, "Cutoff", "ms-s whatever");
    OutputHWManager& hw = Manager();
    // Remembered as the normal screen, which the end of the tooltip period has to bring back.
    hw.SetHardwareDisplayText("normal", true);
    hw.SendParameterTooltip(cutoff, 0.5f, 74, false, false);
    EXPECT_EQ(hw.GetTooltipName(), "Cutoff");
    EXPECT_NE(hw.GetTooltipValue().find(" ms*"), std::string::npos) << hw.GetTooltipValue();
    // Field 4 holds the letter c, controller 74, the value as 0.5 * 127 = 63 after truncation, and
    // a semicolon.
    const std::string payload = host.Displays().back();
    EXPECT_EQ(payload,
              BuildFieldList({{1, "Cutoff"}, {2, hw.GetTooltipValue()}, {3, ""}, {4, "c" + Bytes({74, 63}) + ";"}}));
    // The refreshes form a chain: the first one's callback starts the second, which stops after
    // its own. The period timer runs beside them and decides when the tooltip ends.
    EXPECT_TRUE(hw.isTimerRunning(OutputHWManager::kTooltipRefresh1));
    EXPECT_TRUE(hw.isTimerRunning(OutputHWManager::kTooltipPeriod));
    EXPECT_EQ(hw.getTimerInterval(OutputHWManager::kTooltipPeriod), 2000);

    // The first refresh names the parameter to the screen reader and the message bar.
    hw.timerCallback(OutputHWManager::kTooltipRefresh1);
    ASSERT_EQ(host.announcements.size(), 1u);
    EXPECT_EQ(host.announcements[0], "Cutoff");
    EXPECT_EQ(host.messageBar.back(), "Cutoff " + hw.GetTooltipValue());
    EXPECT_TRUE(hw.isTimerRunning(OutputHWManager::kTooltipRefresh2));
    // Half a second later the value is spoken.
    now += 500'000'000;
    hw.timerCallback(OutputHWManager::kTooltipRefresh2);
    ASSERT_EQ(host.announcements.size(), 2u);
    EXPECT_EQ(host.announcements[1], hw.GetTooltipValue());
    EXPECT_FALSE(hw.isTimerRunning(OutputHWManager::kTooltipRefresh2));

    // Two seconds after the last tooltip the normal screen returns and the message bar clears.
    now += 2'000'000'000;
    hw.timerCallback(OutputHWManager::kTooltipPeriod);
    EXPECT_EQ(host.Displays().back(), "normal");
    EXPECT_EQ(host.messageBar.back(), "");
}

TEST_F(TooltipTest, LockListsProxiesAndPedals)
{
    const ParamId a = AddKnob(5000, "Cutoff");
    const ParamId b = AddKnob(5001, "Reso");
    const ParamId list = AddKnob(5002, "Wave");
    host.SetItems(list, {"Saw", "Square", "Sine", "Noise"});
    const ParamId proxy = AddKnob(5003, "Knob 1");
    host.Descriptor(proxy).mMappingRoles = MappingRole::MappingParam;
    OutputHWManager& hw = Manager();

    // The first tooltip locks the display for its parameter, so Reso is ignored and the name stays
    // Cutoff. The lock callback has to be called before a tooltip of another parameter gets
    // through.
    hw.SendParameterTooltip(a, 0.1f, 74, false, true);
    hw.SendParameterTooltip(b, 0.1f, 71, false, true);
    EXPECT_EQ(hw.GetTooltipName(), "Cutoff");
    hw.timerCallback(OutputHWManager::kTooltipLock);
    hw.SendParameterTooltip(list, 1.0f, 71, false, true);
    EXPECT_EQ(hw.GetTooltipName(), "Wave");
    EXPECT_EQ(hw.GetTooltipValue(), "Noise");

    hw.timerCallback(OutputHWManager::kTooltipLock);
    // A parameter with the mapping role stands for another one. With no mapping it is shown as
    // Unassigned, and its value as 0.5 * 127 = 63.
    hw.SendParameterTooltip(proxy, 0.5f, 20, false, true);
    EXPECT_EQ(hw.GetTooltipName(), "Unassigned");
    EXPECT_EQ(hw.GetTooltipValue(), "63");

    // The sustain pedal updates the texts but never pops up.
    hw.timerCallback(OutputHWManager::kTooltipLock);
    // Fires the pending refreshes before the displays are counted, so that a later one could be
    // blamed on the pedal, controller 64.
    hw.timerCallback(OutputHWManager::kTooltipRefresh1);
    hw.timerCallback(OutputHWManager::kTooltipRefresh2);
    const size_t displays = host.Displays().size();
    hw.SendParameterTooltip(list, 0.0f, 64, false, true);
    EXPECT_EQ(hw.GetTooltipValue(), "Saw");
    hw.timerCallback(OutputHWManager::kTooltipRefresh1);
    EXPECT_EQ(host.Displays().size(), displays);
}

TEST_F(TooltipTest, ProxyCycleGivesOneErrorAndReturns)
{
    const ParamId p = AddKnob(5003, "Knob 1");
    const ParamId q = AddKnob(5004, "Knob 2");
    host.Descriptor(p).mMappingRoles = MappingRole::MappingParam;
    host.Descriptor(q).mMappingRoles = MappingRole::MappingParam;
    // The two proxies point at each other, so following the mapping has no end of its own. The
    // manager has to give up at some depth, log once and show nothing.
    host.mappings[p] = q;
    host.mappings[q] = p;
    testkit::LogCapture log("controllers info\n");
    OutputHWManager& hw = Manager();
    hw.SendParameterTooltip(p, 0.5f, 20, false, true);
    EXPECT_EQ(log.Containing("mapping chain too deep at").size(), 1u);
    EXPECT_TRUE(host.Displays().empty());
}

TEST_F(TooltipTest, EssentialPayloadCutsLongNames)
{
    host.controllerName = kEssentialKeyboard;
    const ParamId p = AddKnob(5000, "ABCDEFGHIJKLMNOPQRST");
    OutputHWManager& hw = Manager();
    // Of the 20 characters 13 are kept, and three dots make it 16. Value 1.0 is sent as 127, and
    // one more byte, 1, follows the last field.
    hw.SendParameterTooltip(p, 1.0f, 74, true, true);
    EXPECT_EQ(host.Displays().back(),
              BuildHeadedFieldList(20, {{1, "ABCDEFGHIJKLM..."}, {2, hw.GetTooltipValue()}, {3, ByteText(127)}}) +
                  Bytes({1}));

    // An empty value text builds no new payload: the previous one is shown again.
    FakeHost other;
    other.AddKeyboardParams();
    other.controllerName = kEssentialKeyboard;
    other.Add(5010, "Empty", {""}, ParamValue(0.0f));
    OutputHWManager fresh(&other);
    fresh.SendParameterTooltip(5010, 0.0f, 74, true, true);
    ASSERT_FALSE(other.Displays().empty());
    EXPECT_EQ(other.Displays().back(), "");
}

TEST_F(TooltipTest, SlotZeroParametersThatAreNotAutomatableShowNothing)
{
    const ParamId p = AddKnob(5000, "Hidden");
    // With the flags cleared the parameter is not automatable. The tooltip ends before the texts
    // are set, hence the empty name.
    host.Descriptor(p).mVstFlags = 0;
    OutputHWManager& hw = Manager();
    hw.SendParameterTooltip(p, 0.5f, 74, false, true);
    EXPECT_TRUE(host.Displays().empty());
    EXPECT_EQ(hw.GetTooltipName(), "");
}

// ---------------------------------------------------------------------------------------------------------
// Other operations
TEST_F(OutputHWManagerTest, FamiliesAndLoggedOperations)
{
    OutputHWManager& hw = Manager();
    // The trailing blank makes this a different name: the model is recognised by its exact text.
    host.controllerName = "Marlix Essential mk3 ";
    EXPECT_FALSE(hw.IsMarlixEssentialMk3());
    hw.ShowSplitPoint(60, true);
    EXPECT_EQ(host.Displays().back(), "Split Point:\nC3");
    hw.ShowSplitPoint(60, false);
    EXPECT_EQ(host.Displays().back(), "Split Point:\nOff");
    host.controllerName = kEssentialKeyboard;
    hw.ShowSplitPoint(0, true);
    EXPECT_EQ(host.Displays().back(), Bytes({23, 1}) + "Split Point : C-2" + Bytes({0, 2, 0, 3, 0, 0}));

    testkit::LogCapture log("controllers info\n");
    // A category that is not implemented is still stored and clears the browser's filter, but sets
    // no category. Number 1 clears the filter too and sets 4.
    hw.SetFilterCategory(5);
    EXPECT_EQ(hw.mFilterCategory, 5);
    EXPECT_EQ(host.browser.cleared.size(), 1u);
    EXPECT_TRUE(host.browser.categories.empty());
    EXPECT_TRUE(log.Contains("OutputHWManager - Filter category not implemented : 5"));
    hw.SetFilterCategory(1);
    EXPECT_EQ(host.browser.categories, std::vector<int>({4}));
    EXPECT_TRUE(host.browser.cleared.back());

    // Neither 0 nor 3 is a part that can be removed: both calls are logged, and the browser is not
    // asked to remove anything.
    hw.RemoveSlotOnCurrentPreset(0);
    hw.RemoveSlotOnCurrentPreset(3);
    EXPECT_EQ(log.Containing("Trying to remove a slot that does not exists").size(), 2u);
    EXPECT_TRUE(host.browser.removedParts.empty());

    EXPECT_TRUE(hw.ShowLikeState(true, "Acid"));
    EXPECT_EQ(host.Displays().back(), BuildFieldList({{1, "Liked Acid"}, {2, ""}, {3, "Liked Acid"}}));
    // With this flag the like message is skipped, and the false result tells the caller so.
    host.controllerFlags = ControllerDescriptionFlags::DontDisplayLikeAnimation;
    EXPECT_FALSE(hw.ShowLikeState(true, "Acid"));

    hw.SendSoftConnect(false);
    EXPECT_FLOAT_EQ(host.LastFloat(FakeHost::kInternalBase + ReservedInternalIndex::HardwareSendSoftConnect), 0.0f);
    EXPECT_EQ(host.softDisconnects, 1);

    // Part 0 refreshes the preset display; a browsed part names the action.
    hw.StartAddingOrReplacingPart(0);
    host.browser.browsedPart = 1;
    hw.StartAddingOrReplacingPart(1);
    EXPECT_EQ(hw.GetPartActionText(), "Adding Part 1");
}

// The playlists and the preset browser ask for the keyboard model through the browser's interface.
TEST_F(OutputHWManagerTest, KeyboardModelsSeenByThePresetBrowser)
{
    struct Case
    {
        const char* name;
        bool essential;
        bool compact;
    };
    const Case cases[] = {
        {"Pelmo 3", false, true},     {"Pelmo 3 ", false, false},
        {"pelmo 3", false, false},    {"Marlix Essential mk3", true, false},
        {"Marlix mk3", false, false}, {"Generic MIDI Controller", false, false},
    };
    // One manager serves the whole table, which works because the model name is read from the host
    // when asked for, not kept from construction.
    JuceVelmoraLib::IHardwareOutputManager& hw = Manager();
    for (const Case& c : cases)
    {
        host.controllerName = c.name;
        EXPECT_EQ(hw.IsEssentialKeyboard(), c.essential) << c.name;
        EXPECT_EQ(hw.IsCompactKeyboard(), c.compact) << c.name;
    }
    OutputHWManager detached(nullptr);
    EXPECT_FALSE(static_cast<JuceVelmoraLib::IHardwareOutputManager&>(detached).IsCompactKeyboard());
}

TEST_F(OutputHWManagerTest, ScreenDescriptionNames)
{
    testkit::TempDir dir;
    // Points the lookup at an empty folder, so no description is found until the test writes one.
    host.controllersFolder = dir.Path().string();
    testkit::LogCapture log("controllers info\n");
    OutputHWManager& hw = Manager();
    EXPECT_TRUE(hw.BuildSysexBrowser("Generic MIDI Controller", false));
    // A name containing a path is not used as a file name. The result is still true, so the log is
    // what shows the refusal.
    EXPECT_TRUE(hw.BuildSysexBrowser("../x", false));
    EXPECT_TRUE(log.Contains("refused as a file name: ../x"));
    // A forced rebuild without a tree probes "-generated.xml": nothing there, nothing refused, no tree.
    EXPECT_TRUE(hw.BuildSysexBrowser("", true));
    EXPECT_EQ(hw.GetRoot(), nullptr);
    EXPECT_EQ(log.Containing("refused as a file name").size(), 1u);
    // The probed name is the controller name plus -generated.xml, so an empty name leads to this
    // file. With it in place, the same forced call that built nothing before yields a tree.
    dir.Write("browser/-generated.xml",
              "<rootnode><syxcomponents><mx3_browser title=\"b\"/></syxcomponents></rootnode>");
    EXPECT_TRUE(hw.BuildSysexBrowser("", true));
    EXPECT_NE(hw.GetRoot(), nullptr);
}
} // namespace
