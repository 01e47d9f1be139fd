// The third-generation keyboard's screen tree: browser states and colours, two-line screens, popups, lists and
// parameter-control screens, each checked through the decoded messages written into "Hardware Display".
#include "wrapperlib/tests/HardwareHostFake.h"

#include "testkit/LogCapture.h"
#include "testkit/SimulatedKeyboard.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Browser.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3SysexButton.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3BrowseFiltersScreen.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3ListView.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3MoreMenu.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3ParamControlScreen.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3Screen2L.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <sys/stat.h>

namespace
{
using namespace WrapperLib;
using hwtest::FakeHost;
using testkit::MX3Screen;

// Shared fixture: a test fills the fake host, calls Build to load a small XML tree into a fresh
// manager, drives a screen through events, slots or manager calls, and reads the outcome back with
// Messages. Host data that a component reads while it is built, such as parameters and filter
// names, has to be in place before Build.
class MX3TreeTest : public ::testing::Test
{
protected:
    MX3TreeTest()
    {
        // The loaded preset starts as a single one, with instrument 5 and no part set; tests that
        // need a two-part preset change host.current themselves and then refresh.
        host.AddKeyboardParams();
        host.controllerName = kMarlixMk3;
        host.controllersFolder = dir.Path().string();
        ::mkdir((dir.Path() / "browser").c_str(), 0755);
        host.current.mId.mName = "Loaded Bass";
        host.current.mId.mInstrumentId = 5;
        host.current.mId.mType = "Bass";
    }

    // Builds the tree of the components inside an "mx3_browser" and the actions given.
    void Build(const std::string& components, const std::string& actions = "")
    {
        // The description goes to the "browser" folder made in the constructor, under the file
        // name BuildSysexBrowser looks up for this keyboard. The given components become direct
        // children of the one browser root.
        dir.Write("browser/Marlix mk3-generated.xml", "<rootnode><syxcomponents><mx3_browser title=\"browser\">" +
                                                          components + "</mx3_browser></syxcomponents><actions>" +
                                                          actions + "</actions></rootnode>");
        // A second manager replaces the first and takes its tree along, so pointers from Get or
        // Browser have to be fetched after the last Build.
        manager = std::make_unique<OutputHWManager>(&host);
        // Capturing starts before the build so that a failed assertion can print the first error
        // the parser logged.
        testkit::LogCapture log("controllers error\n");
        // A fatal assertion leaves only Build itself, not the test that called it; that is also
        // why Build has to return void.
        ASSERT_TRUE(manager->BuildSysexBrowser(kMarlixMk3, false))
            << (log.Lines().empty() ? "" : log.Lines()[0].message);
        ASSERT_NE(manager->GetRoot(), nullptr);
        // Whatever was written while building is dropped, so the first Messages call reports only
        // what the test itself caused.
        host.writes.clear();
    }

    // Finds a component by its title. An unknown title and a component of another type both give
    // nullptr, so a wrong T looks just like a missing component.
    template <class T>
    T* Get(const std::string& name) const
    {
        const auto& components = manager->GetSysexShared()->mComponents;
        const auto found = components.find(name);
        return found == components.end() ? nullptr : dynamic_cast<T*>(found->second);
    }

    // Needs a built tree whose root is the mx3_browser; there is no null check, so it cannot be
    // called before Build.
    MX3Browser& Browser() const { return *dynamic_cast<MX3Browser*>(manager->GetRoot()); }

    // Every message written since the last call, decoded; a decoder error fails the test.
    std::vector<MX3Screen> Messages()
    {
        std::vector<MX3Screen> out;
        // Reads the display payloads in the order they were written, which lets tests use back()
        // for the last screen sent.
        for (const std::string& payload : host.Displays())
        {
            out.push_back(testkit::DecodeMX3Body(std::vector<uint8_t>(payload.begin(), payload.end())));
            // A non-fatal check, so the remaining payloads are still decoded and reported when one
            // of them is malformed.
            EXPECT_EQ(out.back().mError, "") << "payload of " << payload.size() << " bytes";
        }
        // The whole write list is emptied, not just the display part. Tests also call Messages for
        // this effect alone, to start a step from nothing.
        host.writes.clear();
        return out;
    }

    // Fields other than the kind keep their defaults. For encoder presses and buttons the tests
    // rely on those defaults meaning the release, not the press.
    static HardwareEvent Event(int32_t kind)
    {
        HardwareEvent event;
        event.kind = kind;
        return event;
    }

    // Runs the refresh timer's callback directly instead of waiting for the clock. Tests call it
    // before a drawing they want to see at once, so that a refresh still pending from an earlier
    // step does not hold it back.
    void RefreshDone(SysexComponent* component) { component->timerCallback(SysexComponent::kRefreshTimer); }

    // Members are destroyed in reverse order, so the manager goes first, while the host it points
    // to and the JUCE message system its timers need still exist. Keep this order when adding
    // members.
    juce::ScopedJuceInitialiser_GUI juce;
    testkit::TempDir dir;
    FakeHost host;
    std::unique_ptr<OutputHWManager> manager;
};

TEST_F(MX3TreeTest, TwoLineScreensChooseTheirMessage)
{
    // The "&#10;" is a line break inside the attribute; the text is cut there, so "Top&#10;cut"
    // becomes "Top". The last screen uses a capitalised icon name, which is not recognised and
    // leaves the screen without an icon.
    Build(
        R"(<mx3_screen2l title="left" text-l1="Top&#10;cut" text-l2="Bottom" color-l1="ffff0000" icon-left="settings"/>
             <mx3_screen2l title="both" icon-left="settings" icon-right="delete"/>
             <mx3_screen2l title="right" icon-right="delete"/>
             <mx3_screen2l title="cased" icon-left="Edit"/>)");
    // Expected message type and the icon bytes under keys 6 and 7; -1 means the message has no
    // such key.
    struct Row
    {
        const char* name;
        int type;
        int key6;
        int key7;
    };
    // The left icon decides the type: alone it gives 16, with a right one 17. A right icon without
    // a left one is not sent at all, so "right" gives the same plain type 12 as "cased".
    for (const Row& row :
         {Row {"left", 16, 66, -1}, Row {"both", 17, 66, 70}, Row {"right", 12, -1, -1}, Row {"cased", 12, -1, -1}})
    {
        Get<MX3Screen2L>(row.name)->Display(false);
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u) << row.name;
        EXPECT_EQ(messages[0].mType, row.type) << row.name;
        EXPECT_EQ(messages[0].Byte(6), row.key6) << row.name;
        EXPECT_EQ(messages[0].Byte(7), row.key7) << row.name;
    }
    auto* left = Get<MX3Screen2L>("left");
    EXPECT_EQ(left->GetLine(0).text, "Top");
    EXPECT_EQ(left->GetLine(1).text, "Bottom");
    // A body ends with the 0 that closes its last property.
    EXPECT_EQ(Get<MX3Screen2L>("both")->BuildMessage().back(), 0);

    testkit::LogCapture log("controllers info\n");
    // The lines are numbered 0 and 1, so 2 is refused with a log line and neither text changes.
    left->SetLineText(2, "x");
    EXPECT_TRUE(log.Contains("Cannot change line text at index=2 on MX3Screen2L left"));
    EXPECT_EQ(left->GetLine(1).text, "Bottom");

    // The split shortcut: shown at once, removed 250 ms after the release, kept by a new press.
    left->SetReady();
    DUI::SignalSlotEntry entry;
    // Slots are fetched by name. The function type in the any_cast has to match the stored one
    // exactly, since the pointer form gives null for any other signature.
    ASSERT_TRUE(left->GetSlot("DisplaySplitShortcut", entry));
    auto& split = *std::any_cast<std::function<void(int32_t)>>(&entry.mHolder);
    split(1);
    EXPECT_TRUE(left->mSplitShortcutShown);
    split(0);
    // Only the armed timer is checked; its callback never runs here, so the shortcut is still
    // shown when the next press comes.
    EXPECT_TRUE(left->isTimerRunning(MX3Screen2L::kSplitShortcutTimer));
    split(1);
    EXPECT_FALSE(left->isTimerRunning(MX3Screen2L::kSplitShortcutTimer));
    EXPECT_TRUE(left->mSplitShortcutShown);
}

TEST_F(MX3TreeTest, PresetScreenFollowsTheHighlightedPresetAndTheEncoder)
{
    // The same screen twice, once as a hot-swap slot, to compare where each puts its icon and what
    // each does on an encoder release.
    Build(R"(<mx3_browse_presets title="presets"/><mx3_browse_presets title="slot" is-hotswap-slot="1"/>)");
    auto* presets = Get<MX3BrowsePresetsScreen>("presets");
    auto* slot = Get<MX3BrowsePresetsScreen>("slot");

    // Browsing a preset of instrument 5 without a part 2.
    JuceVelmoraLib::PresetData highlighted;
    highlighted.mId.mName = "Other";
    highlighted.mId.mInstrumentId = 5;
    highlighted.mId.mSubtype = "Acid";
    manager->ShowPreset(highlighted, false, false);
    ASSERT_TRUE(manager->mBrowsing);
    // Icon 16 belongs to instrument 5. The ordinary screen shows it on the left, the slot screen
    // on the right.
    EXPECT_EQ(presets->mLeftIcon, std::optional<MX3Format::Icon>(16));
    EXPECT_FALSE(presets->mRightIcon.has_value());
    EXPECT_EQ(presets->GetLine(1).text, "Acid");
    EXPECT_EQ(presets->mRightIcon, std::nullopt);
    EXPECT_EQ(slot->mRightIcon, std::optional<MX3Format::Icon>(16));
    const auto shown = Messages();
    ASSERT_FALSE(shown.empty());

    // Not browsing, a two-part preset: icons 18 and 16; modified shows "*".
    host.current.mId.mInstrumentId = 60;
    // Part 2 is instrument 5 again, so its icon is the same 16 as above, now on the right because
    // part 1 takes the left.
    host.current.mId.mInstrumentPart1 = 1;
    host.current.mId.mInstrumentPart2 = 5;
    host.current.mId.mMode = JuceVelmoraLib::PresetDataId::eMode_Multi;
    manager->mPresetModified = true;
    // Goes back from the highlighted preset to host.current, which is why the changed ids and the
    // modified flag take effect only here.
    manager->RefreshPresetDisplay(false);
    EXPECT_EQ(presets->mLeftIcon, std::optional<MX3Format::Icon>(18));
    EXPECT_EQ(presets->mRightIcon, std::optional<MX3Format::Icon>(16));
    // Type 17, the two-icon message from the two-line screen test: this screen picks its message
    // by the same icons.
    EXPECT_EQ(presets->BuildMessage()[0], 17);
    EXPECT_EQ(presets->GetLine(0).text.back(), '*');

    // The encoder browses; its release arms the delayed load, on a slot screen it validates.
    HardwareEvent turn = Event(HardwareEvent::kEncoderTurn);
    turn.steps = 2;
    EXPECT_TRUE(presets->HandleEvent(&turn));
    EXPECT_EQ(host.browser.presetSteps.back(), 2);
    HardwareEvent release = Event(HardwareEvent::kEncoderPress);
    EXPECT_TRUE(presets->HandleEvent(&release));
    EXPECT_TRUE(manager->isTimerRunning(OutputHWManager::kDelayedLoad));
    EXPECT_TRUE(slot->HandleEvent(&release));
    // The single entry shows that the slot screen validated once and that the release on the
    // ordinary screen, just before, validated nothing.
    EXPECT_EQ(host.validatedPresets, std::vector<int>({0}));
}

TEST_F(MX3TreeTest, PopupsAnswerTheirOwnEventsOnce)
{
    // Each popup names the one event type it answers, so an event sent to the whole tree is drawn
    // by a single popup.
    Build(R"(<mx3_popup title="value" event-type="param-value"/>
             <mx3_popup title="split" event-type="split-point" text-l1="Split"/>
             <mx3_popup title="transpose" event-type="transpose-event"/>)");
    auto* value = Get<MX3Popup>("value");
    // Refreshes between events send nothing.
    manager->GetRoot()->Display(true);
    // 28 is the type the value popup sends for a tooltip further down; it must not appear on a
    // plain refresh.
    for (const MX3Screen& m : Messages())
        EXPECT_NE(m.mType, 28);

    HardwareEvent split = Event(HardwareEvent::kSplitPoint);
    split.note = 60;
    split.on = true;
    // An event of another type is reported as not handled, which leaves it for the popup it
    // belongs to.
    EXPECT_FALSE(value->HandleEvent(&split));
    manager->ShowSplitPoint(60, true);
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].mType, 24);
    // Note 60 is named C3 here, that is octave 60 / 12 - 2 = 3.
    EXPECT_EQ(messages[0].Text(0), "Split C3");
    EXPECT_EQ(messages[0].Text(3), "ON");
    // 200 lies beyond the MIDI notes 0 to 127, so it has no name: the prefix "Split " is sent
    // alone, with its trailing space, and the message stays valid.
    manager->ShowSplitPoint(200, false);
    messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text(0), "Split ");
    EXPECT_EQ(messages[0].Text(3), "OFF");

    manager->ShowTransposeOrOctave(2, "-1", true, -1);
    messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].mType, 27);
    EXPECT_EQ(messages[0].Text(0), "Part 2 - Transp");
    EXPECT_EQ(messages[0].Text(3), "-1");
    EXPECT_EQ(messages[0].Byte(4), 1);
    // The green 0x2AFF86, which the browser test also expects once part 2 is selected. The
    // expectation goes through ColourChannel because a raw channel cannot be sent: MIDI data bytes
    // end at 0x7F, and the decoder refuses a channel of 0.
    EXPECT_EQ(messages[0].Colour(5), (uint32_t(MX3Format::ColourChannel(0x2A)) << 16) |
                                         (uint32_t(MX3Format::ColourChannel(0xFF)) << 8) |
                                         MX3Format::ColourChannel(0x86));
    EXPECT_EQ(messages[0].Byte(6), 81);

    HardwareEvent tooltip = Event(HardwareEvent::kTooltip);
    tooltip.absolute = false;
    tooltip.name = "Cutoff";
    tooltip.valueText = "42 %";
    tooltip.value127 = 53;
    EXPECT_TRUE(manager->DispatchToRoot(tooltip));
    messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].mType, 28);
    EXPECT_EQ(messages[0].Text(0), "42 %");
    EXPECT_EQ(messages[0].Text(1), "Cutoff");
    // The position 0 to 127 travels separately from the text, so "42 %" is never parsed to place
    // the value.
    EXPECT_EQ(messages[0].Byte(2), 53);

    // The value colour is read as hexadecimal ARGB; a name or a text without digits gives the unset colour.
    DUI::SignalSlotEntry entry;
    ASSERT_TRUE(value->GetSlot("SetParamValueColor", entry));
    auto& setColour = *std::any_cast<std::function<void(const std::string&)>>(&entry.mHolder);
    // Turns a plain RGB value into the colour the decoder reports, passing red, green and blue
    // through ColourChannel one by one.
    const auto sent = [](uint32_t rgb) {
        return (uint32_t(MX3Format::ColourChannel((rgb >> 16) & 0xFF)) << 16) |
               (uint32_t(MX3Format::ColourChannel((rgb >> 8) & 0xFF)) << 8) | MX3Format::ColourChannel(rgb & 0xFF);
    };
    struct ColourRow
    {
        const char* text;
        uint32_t rgb;
    };
    // The top byte, alpha, is dropped: "ff112233" leaves 112233 and "0x80ff0000" leaves FF0000,
    // with or without the prefix. The unset colour is white, FFFFFF.
    for (const ColourRow& row : {ColourRow {"ff112233", 0x112233}, ColourRow {"0x80ff0000", 0xFF0000},
                                 ColourRow {"red", 0xFFFFFF}, ColourRow {"", 0xFFFFFF}})
    {
        setColour(row.text);
        // The stored colour shows up with the next tooltip. Exactly one message per row means that
        // setting it sends nothing of its own.
        EXPECT_TRUE(manager->DispatchToRoot(tooltip));
        messages = Messages();
        ASSERT_EQ(messages.size(), 1u) << row.text;
        EXPECT_EQ(messages[0].Byte(3), 1) << row.text;
        EXPECT_EQ(messages[0].Colour(4), sent(row.rgb)) << row.text;
    }
}

TEST_F(MX3TreeTest, BrowserStatesColoursAndQueuedChanges)
{
    Build("");
    MX3Browser& browser = Browser();
    std::vector<int32_t> states;
    // Records each reported state, so that the undo further down can be checked for the number of
    // reports as well as for the last one.
    browser.mStateChanged.connect([&](int32_t s) { states.push_back(s); });

    // Keyboard settings on a two-part preset: orange, then green for part 2; blue on a single preset.
    JuceVelmoraLib::PresetData multi;
    multi.mId.mInstrumentId = 60;
    multi.mId.mInstrumentPart1 = 1;
    multi.mId.mInstrumentPart2 = 5;
    multi.mId.mMode = JuceVelmoraLib::PresetDataId::eMode_Multi;
    host.current = multi;
    // The manager has to take over the two-part preset before the settings are entered; the
    // messages this causes are then thrown away.
    manager->RefreshPresetDisplay(false);
    Messages();
    browser.EnterKeyboardSettings();
    EXPECT_EQ(browser.GetSentGlobalColour(), MX3Browser::kOrange);
    // The host's settings view is opened on entering the state, and "settings-" below shows it
    // closed again on leaving.
    EXPECT_EQ(host.browser.views.back(), "settings+");
    DUI::SignalSlotEntry entry;
    // The slot counts parts from 0, so the value 1 selects part 2 and turns the colour from orange
    // to green.
    ASSERT_TRUE(browser.GetSlot("SetKeyboardSettingsSlot", entry));
    (*std::any_cast<std::function<void(int32_t)>>(&entry.mHolder))(1);
    EXPECT_EQ(browser.GetSentGlobalColour(), MX3Browser::kGreen);
    const auto colours = Messages();
    ASSERT_FALSE(colours.empty());
    // Type 0 carries the global colour. The last message counts, since entering the settings has
    // already sent orange.
    EXPECT_EQ(colours.back().mType, 0);
    EXPECT_EQ(colours.back().Colour(0), (uint32_t(MX3Format::ColourChannel(0x2A)) << 16) |
                                            (uint32_t(MX3Format::ColourChannel(0xFF)) << 8) |
                                            MX3Format::ColourChannel(0x86));

    // Removing part 2: turning does nothing, the release removes it and returns home.
    browser.EnterRemovePart2();
    EXPECT_EQ(host.browser.views.back(), "settings-");
    HardwareEvent turn = Event(HardwareEvent::kEncoderTurn);
    EXPECT_TRUE(manager->DispatchToRoot(turn));
    // The turn is reported as handled although it changes nothing, so no other component acts on
    // it while the prompt is open.
    EXPECT_TRUE(host.browser.removedParts.empty());
    HardwareEvent release = Event(HardwareEvent::kEncoderPress);
    EXPECT_TRUE(manager->DispatchToRoot(release));
    EXPECT_EQ(host.browser.removedParts, std::vector<int>({2}));
    EXPECT_EQ(browser.GetState(), MX3Browser::kBrowsingPresets);
    // Returning home empties the history, so a later back step cannot lead into the prompt for a
    // part that is gone.
    EXPECT_TRUE(browser.GetStateHistory().empty());

    // Back from the removal prompt with a remembered part re-enters part browsing, after the change that
    // asked for it: the hooks and "StateChanged" end on the final state.
    host.browser.browsedPart = 1;
    browser.EnterPartBrowsing();
    browser.EnterRemovePart2();
    // Forgets the states reported on the way in; the check below then sees only what UndoState
    // reports.
    states.clear();
    EXPECT_TRUE(browser.UndoState());
    EXPECT_EQ(browser.GetState(), MX3Browser::kBrowsingPart);
    // One single report, of the state the browser ends in: listeners do not see a state in
    // between.
    EXPECT_EQ(states, std::vector<int32_t>({2}));

    // Leaving filters for home without going back selects the first preset.
    host.browser.browsedPart = 0;
    browser.SetState(MX3Browser::kBrowsingFilters, false);
    // Earlier steps may have selected the first preset too, so the count is compared with its
    // value just before the change.
    const int before = host.browser.firstPresetSelections;
    browser.SetState(MX3Browser::kBrowsingPresets, false);
    EXPECT_EQ(host.browser.firstPresetSelections, before + 1);
    EXPECT_FALSE(manager->mFilterModeChanged);

    // A soft connect clears the eight buttons.
    Messages();
    manager->OnSoftConnect();
    int cleared = 0;
    // A cleared button is a message of type 1 to 8, one type per button, whose only property is
    // key 0 with the value 0.
    for (const MX3Screen& m : Messages())
        if (m.mType >= 1 && m.mType <= 8 && m.Byte(0) == 0 && m.mProperties.size() == 1)
            ++cleared;
    EXPECT_EQ(cleared, 8);

    testkit::LogCapture log("controllers info\ncontrollers  info\n");
    browser.SetState(6, false);
    ASSERT_TRUE(browser.GetSlot("SetCurrentFilterCategory", entry));
    (*std::any_cast<std::function<void(int32_t)>>(&entry.mHolder))(6);
    // 6 is not accepted as a category, and the current one stays at 0.
    EXPECT_EQ(browser.GetFilterCategory(), 0);
}

TEST_F(MX3TreeTest, ListScreensMoveMenusAndFilters)
{
    // The empty name between "Lead" and "Pad" must not become a row. Index 3 holds the genres.
    host.browser.filterNames[0] = {"Bass", "Lead", "", "Pad"};
    host.browser.subtypes["Bass"] = {"Acid", "Sub"};
    host.browser.filterNames[3] = {"Dark", "Bright"};
    Build(R"(<mx3_more_menu title="menu"/><mx3_browse_filters title="filters"/>)");
    auto* menu = Get<MX3MoreMenu>("menu");
    auto* filters = Get<MX3BrowseFiltersScreen>("filters");

    const auto rows = [](const auto& list) {
        std::vector<std::string> texts;
        for (const auto& item : list.mItems)
            texts.push_back(item.text);
        return texts;
    };
    // The rows depend on the loaded preset: a single one can get a second part, a two-part one can
    // have its parts replaced or part 2 removed.
    EXPECT_EQ(rows(menu->mList), (std::vector<std::string> {"EDIT PRESET", "ADD PART 2", "KEYBOARD SETTINGS"}));
    host.current.mId.mInstrumentId = 60;
    host.current.mId.mInstrumentPart1 = 1;
    host.current.mId.mInstrumentPart2 = 5;
    host.current.mId.mMode = JuceVelmoraLib::PresetDataId::eMode_Multi;
    // The menu builds its rows when it becomes visible, so it is hidden and shown again to pick up
    // the two-part preset.
    menu->SetVisible(false);
    menu->SetVisible(true);
    EXPECT_EQ(rows(menu->mList),
              (std::vector<std::string> {"EDIT PRESET", "REPLACE PARTS", "REMOVE PART 2", "KEYBOARD SETTINGS"}));
    EXPECT_EQ(menu->mList.mTitle, "LOADED BASS");
    HardwareEvent turn = Event(HardwareEvent::kEncoderTurn);
    turn.steps = 2;
    RefreshDone(menu);
    Messages();
    EXPECT_TRUE(menu->HandleEvent(&turn));
    // The cursor starts at row 0, so two steps land on row 2, "REMOVE PART 2", and the release
    // below opens the removal prompt.
    EXPECT_EQ(menu->mList.GetCurrent(), 2u);
    HardwareEvent release = Event(HardwareEvent::kEncoderPress);
    EXPECT_TRUE(menu->HandleEvent(&release));
    EXPECT_EQ(Browser().GetState(), MX3Browser::kRemovingPart2);
    // A turn of 0 steps is still handled by the menu, but the cursor does not move and no screen
    // is sent again.
    turn.steps = 0;
    Messages();
    EXPECT_TRUE(menu->HandleEvent(&turn));
    EXPECT_TRUE(Messages().empty());

    // Filters: types with their icons, a type's subtypes, genres by either name.
    filters->UpdateScreenContent(false);
    EXPECT_EQ(rows(filters->mList), (std::vector<std::string> {"Bass", "Lead", "Pad"}));
    EXPECT_EQ(filters->mList.mItems[1].icon, std::optional<MX3Format::Icon>(6));
    // While the types are listed, the name of one of them is a valid mode: it opens the subtypes
    // of that type, with the type as title and its icon for the rows.
    filters->SetFilteringModeFromString("Bass");
    EXPECT_EQ(filters->mMode, MX3BrowseFiltersScreen::kSubtypes);
    EXPECT_EQ(filters->mList.mTitle, "Bass");
    EXPECT_EQ(filters->mList.mDefaultIcon, std::optional<MX3Format::Icon>(1));
    EXPECT_TRUE(manager->mFilterModeChanged);
    // Reset by hand, so the next check can tell that going back to the types does not raise the
    // flag again.
    manager->mFilterModeChanged = false;
    filters->SetFilteringModeFromString("Types");
    EXPECT_FALSE(manager->mFilterModeChanged);
    filters->SetFilteringModeFromString("Characteristics");
    EXPECT_EQ(filters->mList.mTitle, "GENRES");
    testkit::LogCapture log("controllers debug\n");
    // The same name that opened the subtypes before is unknown now, because the genres are listed
    // and "Bass" is not among the modes.
    filters->SetFilteringModeFromString("Bass");
    EXPECT_TRUE(log.Contains("Cannot set filtering mode to Bass: unknown mode"));
    filters->SetSelected("Nowhere");
    EXPECT_TRUE(log.Contains("Filter Nowhere not found in list view"));

    // The highlighted filter entry moves the cursor; the encoder browses the preset browser's filters.
    manager->ShowBrowserItem({"Bright", "Genres", "", false});
    // "Bright" is the second of the two genres, hence index 1.
    EXPECT_EQ(filters->mList.GetCurrent(), 1u);
    turn.steps = -1;
    EXPECT_TRUE(filters->HandleEvent(&turn));
    EXPECT_EQ(host.browsedFilters.back(), -1);

    // No results: the notice, and back returns home.
    host.browser.filterNames[3].clear();
    // The list keeps its own copy of the rows, so the emptied source shows only after this update.
    filters->UpdateScreenContent(false);
    RefreshDone(filters);
    filters->Display(false);
    auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    // An empty list is replaced by a notice with its own message type, not drawn as a list without
    // rows.
    EXPECT_EQ(messages.back().mType, 13);
    EXPECT_EQ(messages.back().Text(0), "No presets found");
    Browser().SetState(MX3Browser::kBrowsingFilters, false);
    HardwareEvent back = Event(HardwareEvent::kBackKey);
    // This state change makes home a real move: without it the browser would already be browsing
    // presets and the back key would prove nothing.
    back.backPressed = 1;
    EXPECT_TRUE(filters->HandleEvent(&back));
    EXPECT_EQ(Browser().GetState(), MX3Browser::kBrowsingPresets);
}

// After a mode change the filter list browses to the entry it remembered for the category: by its place in
// the current source, -1 when the source does not hold it, 0 when the mode has no source.
TEST_F(MX3TreeTest, ARememberedFilterEntryIsBrowsedToByItsPlaceInTheSource)
{
    host.browser.filterNames[3] = {"Dark", "Bright"};
    Build(R"(<mx3_browse_filters title="filters"/>)");
    auto* filters = Get<MX3BrowseFiltersScreen>("filters");
    ASSERT_NE(filters, nullptr);
    filters->SetFilteringModeFromString("Genres");
    // In the source {"Dark", "Bright"} the entry "Bright" has index 1. Mode 7 is none of the
    // screen's modes and so has no source to search.
    const struct
    {
        int mode;
        const char* remembered;
        int steps;
    } cases[] = {{MX3BrowseFiltersScreen::kGenres, "Bright", 1},
                 {MX3BrowseFiltersScreen::kGenres, "Nowhere", -1},
                 {7, "Bright", 0}};
    for (const auto& c : cases)
    {
        // The mode is set directly, as the name-based setter has no way to reach a value such as
        // 7.
        filters->mMode = static_cast<MX3BrowseFiltersScreen::FilteringMode>(c.mode);
        // The callback uses up the flag, as the last check shows, so it has to be raised again for
        // each case.
        manager->mFilterModeChanged = true;
        manager->mFilterCategory = 3;
        manager->mRememberedFilterEntries[3].label = c.remembered;
        // Emptied so that the comparison with a one-element list also proves that browsing was
        // asked for exactly once.
        host.browsedFilters.clear();
        filters->OnFilterEntryHighlighted({"Dark", "", "", false});
        EXPECT_EQ(host.browsedFilters, std::vector<int>({c.steps})) << c.mode << " " << c.remembered;
        EXPECT_FALSE(manager->mFilterModeChanged);
    }
}

TEST_F(MX3TreeTest, NamesThatBreakTextsStillGiveValidMessages)
{
    // The length 9 is needed: without it the string would end at the embedded 0 and hold only
    // "Bass". In a message, 0 closes a property, so a 0 let through would break the body.
    const std::string nul("Bass\0Line", 9);
    const std::string long_(300, 'x');
    // A two-byte and a three-byte UTF-8 character, followed by a lone 0x80 that is not valid UTF-8
    // at all.
    const std::string accents = "Bas\xC3\xA9 \xE2\x82\xAC \x80";
    host.browser.filterNames[0] = {nul, long_, accents};
    host.browser.playlists = {nul, accents};
    Build(R"(<mx3_browse_filters title="filters"/><mx3_playlist_view title="playlists"/>
             <mx3_browse_presets title="presets"/><mx3_popup title="value" event-type="param-value"/>
             <mx3_button title="button" index="0"/>)");
    // Each name passes through the preset screen, the filter list, the playlists, a button and the
    // value popup. The pending refreshes are finished first, so that the drawings really produce
    // messages.
    for (const std::string& name : {nul, long_, accents})
    {
        host.current.mId.mName = name;
        host.current.mId.mType = name;
        manager->RefreshPresetDisplay(false);
        Get<SysexComponent>("filters")->mVisible = true;
        auto* filters = Get<MX3BrowseFiltersScreen>("filters");
        filters->UpdateScreenContent(false);
        RefreshDone(filters);
        filters->Display(false);
        auto* playlists = Get<MX3PlaylistView>("playlists");
        RefreshDone(playlists);
        playlists->Display(false);
        auto* button = Get<MX3SysexButton>("button");
        button->mText = name;
        RefreshDone(button);
        button->Display(false);
        HardwareEvent tooltip = Event(HardwareEvent::kTooltip);
        tooltip.name = name;
        tooltip.valueText = name;
        manager->DispatchToRoot(tooltip);
        const auto messages = Messages();
        // Without this lower bound the loops below would also pass if nothing had been sent.
        EXPECT_GE(messages.size(), 4u);
        // MIDI data bytes have their top bit clear, so 0x80 or more inside a sysex message would
        // be read as a status byte. Messages has already checked the structure of each body.
        for (const MX3Screen& m : messages)
            for (const auto& [key, bytes] : m.mProperties)
                for (uint8_t b : bytes)
                    EXPECT_LT(b, 0x80);
    }
}

TEST_F(MX3TreeTest, ParameterControlScreensShowHomeAndParameterPages)
{
    Build(R"(<mx3_edit_preset title="edit" color-l1="ffff0000" color-l2="ff00ff00"/>
             <mx3_keyboard_settings title="keys"/>)");
    auto* edit = Get<MX3EditPresetScreen>("edit");
    auto* keys = Get<MX3KeyboardSettingsScreen>("keys");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(keys, nullptr);
    // Fills in the home page: icon 77 on the left and two fixed texts. With a left icon only, the
    // message type is 16, as on the two-line screens.
    edit->UpdateScreenContent(false);
    EXPECT_EQ(edit->mLeftIcon, std::optional<MX3Format::Icon>(77));
    EXPECT_EQ(edit->GetLine(0).text, "EDIT PRESET");
    EXPECT_EQ(edit->GetLine(1).text, "EDITING PART 1");
    EXPECT_TRUE(edit->GetLine(0).hasColour);
    EXPECT_EQ(edit->BuildMessage()[0], 16);

    DUI::SignalSlotEntry entry;
    ASSERT_TRUE(edit->GetSlot("SetActiveControl", entry));
    (*std::any_cast<std::function<void(int32_t)>>(&entry.mHolder))(2);
    DUI::SignalSlotEntry pageEntry;
    ASSERT_TRUE(edit->GetSlot("SetControlActiveParam", pageEntry));
    auto& page = *std::any_cast<std::function<void(int32_t, int32_t)>>(&pageEntry.mHolder);
    // Opens parameter 3 of control 2. The page drops the home icon, names the parameter on the
    // second line and is sent as type 14.
    page(2, 3);
    EXPECT_FALSE(edit->mLeftIcon.has_value());
    EXPECT_EQ(edit->GetLine(1).text, "TREBLE");
    // The second line keeps the colour from color-l2: "ff00ff00" without its alpha byte is
    // 0x00FF00.
    EXPECT_EQ(edit->GetLine(1).colour, 0x00FF00u);
    EXPECT_EQ(edit->BuildMessage()[0], 14);
    DUI::SignalSlotEntry valueEntry;
    ASSERT_TRUE(edit->GetSlot("SetParamValue", valueEntry));
    auto& value = *std::any_cast<std::function<void(const std::string&, int32_t, int32_t)>>(&valueEntry.mHolder);
    value("+3 dB", 2, 2);
    EXPECT_EQ(edit->GetLine(0).text, "+3 dB");
    // Differs from the accepted call in its last argument, 0 instead of 2; the text is ignored and
    // the stored value stays "+3 dB".
    value("dropped", 2, 0);
    EXPECT_EQ(edit->GetParamValue(2), "+3 dB");

    testkit::LogCapture log("controllers info\n");
    // Control 0 has no parameter 5, so the request is logged and refused.
    page(0, 5);
    EXPECT_TRUE(log.Contains("Trying to set an active parameter that does not exists 5 for control 0"));

    // The encoder is the home page's on the home page only; back leaves the edit screen, not the settings.
    HardwareEvent press = Event(HardwareEvent::kEncoderPress);
    // The edit screen is on a parameter page by now and leaves the encoder to others; the settings
    // screen never left its home page and takes it.
    EXPECT_FALSE(edit->HandleEvent(&press));
    EXPECT_TRUE(keys->HandleEvent(&press));
    HardwareEvent back = Event(HardwareEvent::kBackKey);
    back.backPressed = 1;
    EXPECT_FALSE(keys->HandleEvent(&back));
    // Puts the browser into the edit state first, so the back key has a state to leave.
    Browser().EnterEditPreset();
    EXPECT_TRUE(edit->HandleEvent(&back));
    EXPECT_EQ(Browser().GetState(), MX3Browser::kBrowsingPresets);
}
} // namespace

namespace
{
// Checks the decoder itself, since the other tests trust its mError. A body is the type byte
// followed by properties, each made of a key, its value and a closing 0, with the keys in
// ascending order.
TEST(SimulatedKeyboardScreens, MalformedBodiesAreDecoderErrors)
{
    using Bytes = std::vector<uint8_t>;
    // One valid body with a text and a number, built by the real serializer, so decoder and
    // encoder are shown to agree before the broken bodies are tried.
    const Bytes good = WrapperLib::MX3Format::Message(20)
                           .Set(0, std::string_view("TYPES"))
                           .Set(2, WrapperLib::MX3Format::Number {12})
                           .Serialize();
    EXPECT_EQ(testkit::DecodeMX3Body(good).mError, "");
    EXPECT_EQ(testkit::DecodeMX3Body(good).Number(2), 12);
    // A number takes two bytes, so in {20, 2, 0, 12} the 0 belongs to the value and the closing 0
    // is missing; the decoder has to know a key's kind instead of searching for the next 0. In {0,
    // 0, 1, 0, 1, 0} the colour is 1, 0, 1, and its middle channel is the forbidden 0.
    const struct
    {
        Bytes body;
        const char* error;
    } cases[] = {
        {{}, "empty body"},
        {{20, 0, 'T'}, "key 0 without its terminating 0"},
        {{20, 2, 0, 12}, "key 2 without its terminating 0"},
        {{20, 2, 0, 12, 0, 0, 'T', 0}, "key 0 out of order"},
        {{20, 9, 1, 0}, "type 20 has no key 9"},
        {{0, 0, 1, 0, 1, 0}, "colour channel 0"},
        {{99, 0, 0}, "type 99 has no key 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(testkit::DecodeMX3Body(c.body).mError, c.error);
}
} // namespace

namespace
{
TEST_F(MX3TreeTest, TheShippedDescriptionDrivesThePages)
{
    // Does not use Build: the controllers folder is switched from the temporary one to the
    // resources, and the description found there is loaded as it is.
    host.controllersFolder = std::string(ZORVEK_RESOURCES_DIR) + "/controllers";
    manager = std::make_unique<OutputHWManager>(&host);
    // Stays in place to the end of the test, so an error logged during any later page change fails
    // the last check too.
    testkit::LogCapture log("controllers error\ngui error\n");
    ASSERT_TRUE(manager->BuildSysexBrowser(kMarlixMk3, false)) << (log.Lines().empty() ? "" : log.Lines()[0].message);
    ASSERT_NE(manager->GetRoot(), nullptr);
    EXPECT_TRUE(Get<SysexComponent>("PresetsPage")->mVisible);
    EXPECT_FALSE(Get<SysexComponent>("FiltersPage")->mVisible);

    // The first button opens the types: category 0, the filter state and its page.
    host.writes.clear();
    // A full click, press then release, as the keyboard would send it.
    manager->OnScreenButton(0, true);
    manager->OnScreenButton(0, false);
    EXPECT_EQ(Browser().GetState(), MX3Browser::kBrowsingFilters);
    EXPECT_EQ(Browser().GetFilterCategory(), 0);
    EXPECT_TRUE(Get<SysexComponent>("FiltersPage")->mVisible);
    EXPECT_FALSE(Get<SysexComponent>("PresetsPage")->mVisible);
    // The browser's category 0 reaches the host as 1.
    EXPECT_EQ(host.browser.categories.back(), 1);

    // The back key returns to the presets.
    manager->SendBackKeyEvent(1);
    manager->SendBackKeyEvent(0);
    EXPECT_EQ(Browser().GetState(), MX3Browser::kBrowsingPresets);
    EXPECT_TRUE(Get<SysexComponent>("PresetsPage")->mVisible);

    // The menu button shows the menu in place of the preset screen, and a state change closes it.
    manager->OnScreenButton(7, false);
    // The release of the eighth button is enough to open the menu; no press was sent before it.
    EXPECT_TRUE(Get<SysexComponent>("MenuPage")->mVisible);
    EXPECT_FALSE(Get<SysexComponent>("PresetsScreen")->mVisible);
    Browser().EnterKeyboardSettings();
    EXPECT_FALSE(Get<SysexComponent>("MenuPage")->mVisible);
    EXPECT_TRUE(Get<SysexComponent>("KeyboardSettingsPage")->mVisible);
    for (const MX3Screen& m : Messages())
        EXPECT_EQ(m.mError, "");
    // The first line is read only when the check fails, and it can fail only if there is one, so
    // the index needs no guard here.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].message;
}
} // namespace

namespace
{
TEST_F(MX3TreeTest, ParameterButtonsFollowTheirParameter)
{
    // Added before Build because the buttons look up their parameter by name while they are built.
    const ParamId toggle = host.Add(5000, "Sync", {"Off", "On"}, ParamValue(0.0f));
    const ParamId cutoff = host.Add(5001, "Cutoff", {"Low", "Mid", "High"}, ParamValue(0.5f));
    Build(R"(<mx3_buttoncontrolled title="sync" param="Sync" index="0" param-control-state="1"/>
             <mx3_buttoncontrolled title="cutoff" param="Cutoff" index="1"/>)");
    auto* sync = Get<MX3SysexButtonControlled>("sync");
    auto* knob = Get<MX3SysexButtonControlled>("cutoff");
    ASSERT_NE(sync, nullptr);
    ASSERT_NE(knob, nullptr);
    // The middle value 0.5 falls on the second of three texts. The button that mirrors its on/off
    // state shows no parameter text.
    EXPECT_EQ(knob->GetText(false), "Mid");
    EXPECT_EQ(sync->GetText(false), "");

    // The state and a two-state parameter mirror each other.
    int toggledOn = 0;
    sync->mToggleOn.connect([&] { ++toggledOn; });
    HardwareEvent release = Event(HardwareEvent::kButton);
    release.buttonIndex = 0;
    sync->HandleEvent(&release);
    // The release switched the button on, and the parameter followed with 1.
    EXPECT_EQ(host.LastFloat(toggle), 1.0f);
    // Values between the two ends are mapped to a state: 0.2 switches the button off, 0.7 on.
    host.Change(toggle, 0.2f);
    EXPECT_FALSE(sync->IsOn());
    host.Change(toggle, 0.7f);
    EXPECT_TRUE(sync->IsOn());
    // Once for the release and once for the change to 0.7. The button's own write to the host must
    // not count as another switch.
    EXPECT_EQ(toggledOn, 2);

    // The encoder is the value button's only while it is on; a press asks for a reset.
    HardwareEvent turn = Event(HardwareEvent::kEncoderTurn);
    turn.steps = 3;
    EXPECT_FALSE(knob->HandleEvent(&turn));
    std::vector<std::pair<std::string, int32_t>> sent;
    knob->mSendParamValueAndIndex.connect([&](const std::string& text, int32_t index) {
        sent.push_back({text, index});
    });
    knob->SetState(true, true);
    // Switching the button on announces its current text at once. The number is the button's
    // index, not the place of the text: it is still 1 when "High" is sent below.
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, int32_t>> {{"Mid", 1}}));
    EXPECT_TRUE(knob->HandleEvent(&turn));
    // The steps go to the host as a nudge of the parameter; the button does not work out a new
    // value itself.
    EXPECT_EQ(host.nudges, (std::vector<std::pair<ParamId, int>> {{cutoff, 3}}));
    int resets = 0;
    knob->mResetControl.connect([&] { ++resets; });
    HardwareEvent press = Event(HardwareEvent::kEncoderPress);
    EXPECT_TRUE(knob->HandleEvent(&press));
    EXPECT_EQ(resets, 1);
    host.Change(cutoff, 0.9f);
    EXPECT_EQ(sent.back(), (std::pair<std::string, int32_t> {"High", 1}));

    // Held 500 ms: the parameter goes back to its default.
    knob->OnLongPress();
    // 0.5 is the value the parameter was added with, and it replaces the 0.9 set just before.
    EXPECT_EQ(host.LastFloat(cutoff), 0.5f);

    testkit::LogCapture log("controllers error\n");
    dir.Write("browser/Marlix mk3-generated.xml",
              R"(<rootnode><syxcomponents><mx3_browser title="b"><mx3_buttoncontrolled title="lost" param="Nowhere"/>
                 </mx3_browser></syxcomponents></rootnode>)");
    // One button with an unknown parameter fails the whole build rather than being left out. The
    // pointers taken from the earlier tree are not used after this call.
    EXPECT_FALSE(manager->BuildSysexBrowser(kMarlixMk3, true));
    EXPECT_TRUE(log.Contains("MX3SysexButtonControlled - Unknown parameter for comp lost"));
}
} // namespace
