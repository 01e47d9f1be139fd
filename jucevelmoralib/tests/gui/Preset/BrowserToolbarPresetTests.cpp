// The preset toolbar over a real indexed library: its creation from the description (defaults, attributes,
// the mandatory buttons), stepping that loads only the last of a quick series, saving in place or through
// the save popup, the settings and preset-info menus with their enabling for single and multiple selections,
// the like button and the Ctrl shortcuts, help links, load results, import and export through the file
// chooser, the simple toolbar's filter menu, and answers that arrive after the toolbar is gone.
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/PresetBrowser/ActiveFiltersComponent.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerWindow.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PopulationCompanions.h"
#include "jucevelmoralib/src/UserPresets/TagsManager.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "jucevelmoralib/tests/gui/MessagePopupFixture.h"
#include "jucevelmoralib/tests/gui/PresetLibraryGui.h"
#include "testkit/LogCapture.h"
#include "testkit/RawZip.h"
#include "testkit/gui/FocusWindow.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using JuceVelmoraLib::BrowserToolbarPreset;
using JuceVelmoraLib::PresetBrowserController;
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetDataId;
using JuceVelmoraLib::SimpleBrowserToolbarPreset;
using testkit::gui::ScriptedModalRunner;

namespace
{
// One parameter, so that saves write files.
class OneParameter : public JuceVelmoraLib::IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;
    // Nothing is restored on a load; the tests look at load requests and written files instead.
    void ApplyParameter(const PresetData&, JuceVelmoraLib::PresetParamId, int) override {}
    void StoreParameter(PresetData& preset, JuceVelmoraLib::PresetParamId, int) override
    {
        preset.mParamValues["Cutoff"] = 0.5f;
    }
    std::string GetParamDisplayName(JuceVelmoraLib::PresetParamId) override { return "Cutoff"; }
    std::string GetParamName(JuceVelmoraLib::PresetParamId) override { return "Cutoff"; }
    int GetProcessorInstance(JuceVelmoraLib::PresetParamId) override { return 0; }
    // Answers one identifier for any arguments. Its value does not matter here, since the other
    // methods ignore theirs and stand for "Cutoff" throughout.
    JuceVelmoraLib::PresetParamIdList GetPresetParamIds(unsigned, int) override { return {0}; }
};

using testfixtures::ToolbarElement;

// Builds a toolbar with its two popups over the library in the base's temporary folder and keeps
// plain pointers to widgets that the GUI tree owns. Once a test takes the toolbar out of the tree,
// toolbarPtr dangles: Toolbar() and Listen must not be used after that, while Controller() and the
// message popup still can be.
struct ToolbarGui : testfixtures::PresetLibraryGui
{
    explicit ToolbarGui(const std::string& toolbar = ToolbarElement())
    {
        // Export names contain a formatted time. With the zone fixed to UTC, the clock below reads
        // 14h05 on any machine; tzset makes the C library take up the new zone. The setting stays
        // in force for the rest of the process.
        setenv("TZ", "UTC", 1);
        tzset();
        Manager().SetPresetsFolder(dir.Path());
        // A failed build is just remembered here, because some tests expect one. That is also why
        // the toolbar pointer is checked before the clock is set.
        built = gui.Build(testfixtures::MessagePopupElement() + testfixtures::SavePopupElement() + toolbar);
        toolbarPtr = gui.Find<BrowserToolbarPreset>("Toolbar");
        message = gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
        if (toolbarPtr != nullptr)
            toolbarPtr->SetClock([] { return std::time_t(1709474700); }); // 2024-03-03 14:05 UTC
        Controller().RefreshPresetList(true, false);
        auto wrapper = std::make_unique<OneParameter>(&Manager());
        // Ownership passes to the manager with the move; the fixture keeps no pointer to the
        // wrapper.
        Manager().SetPresetParamWrapper(std::move(wrapper));
    }

    BrowserToolbarPreset& Toolbar() { return *toolbarPtr; }
    // Found through the manager rather than the toolbar, so it does not depend on the toolbar
    // being alive.
    PresetBrowserController& Controller()
    {
        return *dynamic_cast<PresetBrowserController*>(Manager().FindPresetBrowserController());
    }
    // Makes the library preset the current one, as a load would.
    void MakeCurrent(const PresetDataId& id)
    {
        // Just the identifier is filled in and no file is read. The path comes from the identifier
        // as well: below "Zorvek" in the temporary folder, on the factory or the user side
        // according to mIsFactory.
        PresetData record;
        record.mId = id;
        Manager().SetCurrentPreset(record, id.GetFilePath(dir.Path() / "Zorvek", id.mIsFactory), 0);
    }
    // Signature has to be written out by the caller and must match the signal. If an ASSERT fails,
    // only this helper returns, and the test continues without its listener. Slots that capture by
    // reference need their targets alive for as long as the signal may fire.
    template <class Signature, class Slot>
    void Listen(const std::string& name, Slot slot)
    {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(Toolbar().GetSignal(name, entry)) << name;
        auto* signal = JuceVelmoraLib::DeclarativeUI::GetSignalObject<Signature>(entry);
        ASSERT_NE(signal, nullptr) << name;
        signal->connect(slot);
    }
    // Reads the text whether or not the popup is visible, so tests that care about its being shown
    // check isVisible as well.
    std::string MessageText() const { return message->mMessageElement->GetText(); }
    // The browser built beside the toolbar, its list showing the library.
    JuceVelmoraLib::PresetBrowser& Browser()
    {
        auto* browser = gui.Find<JuceVelmoraLib::PresetBrowser>("Browser");
        // Every call refreshes the list again, so the rows are current when the browser is
        // returned. The markup must contain a browser element titled "Browser", or there is
        // nothing to dereference.
        Controller().RefreshPresetList(true, true);
        return *browser;
    }
    // Refreshes before it looks, so the flag comes from a newly filled result list and not from
    // records held since before the like. A name that is not in the list also gives false.
    bool Liked(const std::string& name)
    {
        Controller().RefreshPresetList(true, true);
        for (const auto& entry : Controller().GetModel().GetResultList())
            if (entry.mId.mName == name)
                return entry.mId.mFavorite;
        return false;
    }
    // Goes from the row to its file path and from there to the tags, so it depends on the list's
    // present order and filters.
    std::set<std::string> TagsOfRow(int row)
    {
        return Controller().GetModel().GetTagNamesOfPresets(Controller().GetModel().GetFilePathsAt({row}));
    }
    // The menu's items by text (sub menus flattened).
    static std::vector<ScriptedModalRunner::MenuItem> Items(const ScriptedModalRunner& runner)
    {
        // The runner keeps each menu it was shown, and the last is the one just opened. Call this
        // after the Show method and again after every new menu, as identifiers taken from an older
        // menu need not fit.
        return ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
    }
    // The pointer leads into the vector passed in. A temporary vector therefore serves only within
    // one full expression, as in AnswerMenu(Item(Items(runner), "Mine")->mId). The whole text has
    // to match, the first match wins, and an absent entry gives null.
    static const ScriptedModalRunner::MenuItem* Item(const std::vector<ScriptedModalRunner::MenuItem>& items,
                                                     const std::string& text)
    {
        for (const auto& item : items)
            if (item.mText == text)
                return &item;
        return nullptr;
    }

    bool built = false;
    BrowserToolbarPreset* toolbarPtr = nullptr;
    JuceVelmoraLib::MessagePopup* message = nullptr;
};
} // namespace

// Each block builds its own toolbar from different markup: plain defaults, every attribute set on
// the simple variant, two extensions, one button left out, and a number out of range.
TEST(BrowserToolbarPreset, FactoryReadsTheAttributesAndRequiresTheMandatoryButtons)
{
    {
        ToolbarGui f;
        ASSERT_TRUE(f.built) << f.gui.Error();
        BrowserToolbarPreset& toolbar = f.Toolbar();
        EXPECT_FALSE(toolbar.mInlineDelete);
        EXPECT_TRUE(toolbar.mEnableSave);
        EXPECT_TRUE(toolbar.mUpdateFiltersAfterImport);
        EXPECT_FALSE(toolbar.GetPresetPopupMenu().mShowSubtypes);
        EXPECT_TRUE(toolbar.GetPresetPopupMenu().mPreserveTypeOrder);
        EXPECT_TRUE(toolbar.GetPresetPopupMenu().mSubtypeTypes.empty());
        EXPECT_EQ(toolbar.mPresetLoadDelayMs, 10);
        // The chooser pattern is made from the extension attributes: none gives an empty pattern,
        // "zvp" gives "*.zvp", and a backup extension "zvb" is joined on as "*.zvp;*.zvb".
        EXPECT_EQ(f.Controller().mFileChooserPattern, "");
        EXPECT_EQ(f.Controller().GetToolbar(), &toolbar);
    }
    {
        // The type list starts and ends with a comma and has a doubled one inside; empty entries
        // are dropped, so ",Bass,,Lead," yields exactly Bass and Lead.
        ToolbarGui f(ToolbarElement(R"(extension="zvp" inline-delete="1" enable-save="false" )"
                                    R"(popup-show-subtype-for-types=",Bass,,Lead," preset-load-delay="250")",
                                    "", "simple_browser_toolbar_preset"));
        ASSERT_TRUE(f.built) << f.gui.Error();
        auto* simple = dynamic_cast<SimpleBrowserToolbarPreset*>(&f.Toolbar());
        ASSERT_NE(simple, nullptr);
        EXPECT_EQ(simple->mFilterMode, 0);
        EXPECT_TRUE(simple->mInlineDelete);
        EXPECT_FALSE(simple->mEnableSave);
        EXPECT_EQ(simple->GetPresetPopupMenu().mSubtypeTypes, (std::vector<std::string> {"Bass", "Lead"}));
        EXPECT_EQ(simple->mPresetLoadDelayMs, 250);
        EXPECT_EQ(f.Controller().mFileChooserPattern, "*.zvp");
    }
    {
        ToolbarGui f(ToolbarElement(R"(extension="zvp" backup-extension="zvb")"));
        EXPECT_EQ(f.Controller().mFileChooserPattern, "*.zvp;*.zvb");
    }
    {
        // The capture has to exist before the toolbar is built, because the line is logged during
        // the build.
        testkit::LogCapture log("internal debug\n");
        // The second argument names the button to leave out of the markup. The failure shows in
        // two places: the builder's error text and one log line that carries the source position.
        ToolbarGui missing(ToolbarElement("", "Toolbar_Preset_Favorite"));
        EXPECT_FALSE(missing.built);
        EXPECT_NE(missing.gui.Error().find("Missing at least one mandatory button"), std::string::npos)
            << missing.gui.Error();
        // "File:line [Method] " before the message and once more after it.
        const auto lines = log.Containing("Missing mandatory button in toolbar. ");
        ASSERT_EQ(lines.size(), 1u);
        const std::string& message = lines.front().message;
        // Everything ahead of the message text is the leading position. Comparing rfind(prefix, 0)
        // with 0 tests whether the string starts with the prefix.
        const std::string position = message.substr(0, message.find("Missing mandatory button"));
        EXPECT_EQ(position.rfind("BrowserToolbarPreset.cpp:", 0), 0u) << message;
        EXPECT_NE(position.find(" [UpdateAfterChildrenLoading] "), std::string::npos) << message;
        // "toolbar. " is nine characters long, so adding 9 lands on the first character of the
        // trailing position.
        const std::string tail = message.substr(message.find("toolbar. ") + 9);
        EXPECT_EQ(tail.rfind("BrowserToolbarPreset.cpp:", 0), 0u) << message;
        EXPECT_NE(tail.find(" [UpdateAfterChildrenLoading]"), std::string::npos) << message;
    }
    // One more than 2147483647, the largest signed 32-bit value. The build has to fail instead of
    // wrapping to a negative delay.
    ToolbarGui tooLong(ToolbarElement(R"(preset-load-delay="2147483648")"));
    EXPECT_FALSE(tooLong.built);
}

// A step changes the shown name at once but only arms a timer; the load is requested from the
// timer's callback. Loading inside the step would request all five presets of this series instead
// of the last.
TEST(BrowserToolbarPreset, QuickStepsShowEveryNameButLoadOnlyTheLastPresetOnce)
{
    ToolbarGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_EQ(f.Controller().GetModel().GetResultList().size(), 3u);
    BrowserToolbarPreset& toolbar = f.Toolbar();
    auto& next = *dynamic_cast<JuceVelmoraLib::Button*>(toolbar.FindChild("Toolbar_Preset_Next", true));
    std::vector<std::string> shown;
    // Five steps over three presets show the wrap: after "My Bass" the series starts again at
    // "Acid Line". With no current preset, the first step lands on the first entry.
    for (int i = 0; i < 5; ++i)
    {
        toolbar.onSmartComponentClicked(&next,
                                        JuceVelmoraLib::DeclarativeUI::SmartComponent::MakeSyntheticMouseEvent());
        shown.push_back(toolbar.GetPresetNameButton()->GetText());
    }
    EXPECT_EQ(shown, (std::vector<std::string> {"Acid Line", "Init", "My Bass", "Acid Line", "Init"}));
    EXPECT_TRUE(f.Manager().mLoadRequests.empty()) << "nothing loads from inside a step";
    EXPECT_TRUE(toolbar.isTimerRunning(BrowserToolbarPreset::kLoadTimer));
    // The callback is called by hand, so the test neither waits for the delay nor needs a running
    // message loop.
    toolbar.timerCallback(BrowserToolbarPreset::kLoadTimer);
    // One request for five steps, and it names the fifth. The callback also stops the timer,
    // otherwise the same preset would be requested again at each tick.
    ASSERT_EQ(f.Manager().mLoadRequests.size(), 1u);
    EXPECT_EQ(fs::path(f.Manager().mLoadRequests[0].mPath).filename(), "Init");
    EXPECT_FALSE(toolbar.isTimerRunning(BrowserToolbarPreset::kLoadTimer));

    // The slot steps forward for any value but 0, back for 0.
    toolbar.PreviousPreset();
    // The position carries over from the series above: one back from "Init" is "Acid Line", and
    // one forward is "Init" again.
    EXPECT_EQ(toolbar.GetPresetNameButton()->GetText(), "Acid Line");
    toolbar.NextPreset();
    EXPECT_EQ(toolbar.GetPresetNameButton()->GetText(), "Init");

    // An empty list steps nowhere and starts no timer.
    f.Controller().GetModel().GetResultList().clear();
    // The two steps above left the timer running. It is stopped by hand so that the check below
    // speaks about the step on the empty list alone.
    toolbar.stopTimer(BrowserToolbarPreset::kLoadTimer);
    toolbar.NextPreset();
    EXPECT_FALSE(toolbar.isTimerRunning(BrowserToolbarPreset::kLoadTimer));
}

// Follows one rule through four situations: a name told by a step on the focused button is not
// told again by the load it causes. The notices are replaced by recorders, so told holds exactly
// what a screen reader would have been given.
TEST(BrowserToolbarPreset, ASteppedNameIsATitleChangeOnTheFocusedButtonAndAnAnnouncementElsewhere)
{
    ToolbarGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    BrowserToolbarPreset& toolbar = f.Toolbar();
    JuceVelmoraLib::Button& name = *toolbar.GetPresetNameButton();
    // The test's window has no native one, so the handlers are the test's own, given only once "on screen".
    juce::AccessibilityHandler nameHandler(name, juce::AccessibilityRole::button);
    juce::AccessibilityHandler toolbarHandler(toolbar, juce::AccessibilityRole::group);
    bool onScreen = false;
    std::vector<std::string> told;
    BrowserToolbarPreset::AccessibilityNotices notices;
    notices.handlerOf = [&](juce::Component& component) -> juce::AccessibilityHandler* {
        // Null stands for a component that has no handler yet, which is the state of the first
        // step below. Once onScreen is set, the name button and the toolbar get their handlers and
        // any other component still gets null.
        if (!onScreen)
            return nullptr;
        return &component == &name ? &nameHandler : &component == &toolbar ? &toolbarHandler : nullptr;
    };
    notices.notify = [&](juce::AccessibilityHandler& handler, juce::AccessibilityEvent event) {
        const std::string who = &handler == &nameHandler ? "button" : "toolbar";
        // Event kinds that the toolbar is not expected to send are recorded as "other", so a stray
        // one fails the comparison instead of passing unseen.
        const std::string what = event == juce::AccessibilityEvent::titleChanged   ? "title"
                                 : event == juce::AccessibilityEvent::valueChanged ? "value"
                                                                                   : "other";
        told.push_back(who + " " + what);
    };
    notices.announce = [&](const std::string& text) { told.push_back("announce " + text); };
    toolbar.SetAccessibilityNotices(notices);
    using Told = std::vector<std::string>;

    // Without a handler the step tells nothing, so the load after it is told as usual.
    toolbar.NextPreset();
    EXPECT_EQ(name.GetText(), "Acid Line");
    EXPECT_TRUE(told.empty());
    onScreen = true;
    // JUCE gives keyboard focus only to a component that is showing, so the widget tree needs a
    // window before grabKeyboardFocus can work.
    testkit::gui::FocusWindow window(f.gui.mGui.mRoot);
    toolbar.OnPresetLoaded();
    // The first step told nothing, so nothing holds this load back and it is reported as a value
    // change.
    EXPECT_EQ(told, (Told {"button value"}));

    // Away from the name button the name is announced.
    told.clear();
    toolbar.NextPreset();
    EXPECT_EQ(told, (Told {"announce Init"}));
    // The title is updated without focus too; focus decides merely how the change is told.
    EXPECT_EQ(name.getTitle(), "Init");

    // On the focused button the changed title tells it; the load that follows says nothing more.
    told.clear();
    // grabKeyboardFocus has no effect on a component that does not want the focus, so this has to
    // come first.
    name.setWantsKeyboardFocus(true);
    name.grabKeyboardFocus();
    ASSERT_TRUE(name.hasKeyboardFocus(false));
    toolbar.NextPreset();
    EXPECT_EQ(told, (Told {"button title"}));
    EXPECT_EQ(name.getTitle(), "My Bass");
    told.clear();
    toolbar.OnPresetLoaded();
    EXPECT_TRUE(told.empty());
    // The silence covers a single load. A second load with no step in between is told as a value
    // change again.
    toolbar.OnPresetLoaded();
    EXPECT_EQ(told, (Told {"button value"}));
}

// SaveRequest works in both directions: the caller passes saveAs as false, and Save sets it to
// true when the preset could not be written in place and the popup took over.
TEST(BrowserToolbarPreset, SaveWritesAUserPresetInPlaceAndOpensThePopupForAFactoryOne)
{
    ToolbarGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    int saved = 0;
    f.Listen<void()>("SaveDone", [&] { ++saved; });
    PresetDataId mine = testfixtures::LibraryIdentity(false, "Mine", "My Bass");
    f.MakeCurrent(mine);
    const fs::path file = mine.GetFilePath(f.dir.Path() / "Zorvek", false);
    // The library already holds this file. Removing it first means that finding it afterwards
    // proves this save wrote it.
    fs::remove(file);
    JuceVelmoraLib::SaveRequest request {false, 0};
    f.Toolbar().Save(request);
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(request.saveAs);
    EXPECT_FALSE(f.Toolbar().GetSavePopup()->isVisible());
    PresetData written;
    // Reading the file back shows more than that it exists: its content must parse as a preset.
    EXPECT_TRUE(PresetData::ReadPresetFile(file, written, 1)) << "saved in place";

    f.MakeCurrent(testfixtures::LibraryIdentity(true, "Core", "Acid Line"));
    JuceVelmoraLib::SaveRequest factory {false, 0};
    f.Toolbar().Save(factory);
    // Still 1 from the first save: opening the popup is not a finished save, so SaveDone is not
    // sent for it.
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(factory.saveAs);
    EXPECT_TRUE(f.Toolbar().GetSavePopup()->isVisible());
    // Stepping is ignored while the popup is open.
    f.Toolbar().NextPreset();
    EXPECT_FALSE(f.Toolbar().isTimerRunning(BrowserToolbarPreset::kLoadTimer));
}

TEST(BrowserToolbarPreset, MenusOfferTheirEntriesWithTheirEnablingAndActions)
{
    // The runner stands in for the menu's modal loop. A Show method returns with the menu
    // recorded, and the chosen action runs later, inside AnswerMenu. One runner serves both
    // blocks, so its record of menus keeps growing.
    ScriptedModalRunner runner;
    {
        ToolbarGui f;
        ASSERT_TRUE(f.built) << f.gui.Error();
        // This is the default preset that the second block goes without. It is written before the
        // menu opens.
        f.Write(testfixtures::LibraryIdentity(true, "Factory", "Default"));
        f.MakeCurrent(testfixtures::LibraryIdentity(true, "Core", "Acid Line"));
        f.Toolbar().ShowSettingsMenu();
        ASSERT_EQ(runner.mMenus.size(), 1u);
        auto items = ToolbarGui::Items(runner);
        std::vector<std::string> texts;
        // Items flattens the sub menus, so the depth filter keeps entries such as "Zoom In" or the
        // bank "Mine" out of the comparison of the top level's order.
        for (const auto& item : items)
            if (item.mDepth == 0)
                texts.push_back(item.mText);
        EXPECT_EQ(texts,
                  (std::vector<std::string> {"New Preset", "Save Preset", "Save Preset As...", "Save as Opening Preset",
                                             "Import...", "Export", "Resize Window", "Tutorials", "Help", "About"}));
        EXPECT_FALSE(ToolbarGui::Item(items, "Save Preset")->mEnabled) << "a factory preset is not saved in place";
        ASSERT_NE(ToolbarGui::Item(items, "Mine"), nullptr) << "Export Bank lists the user banks";
        EXPECT_EQ(ToolbarGui::Item(items, "Core"), nullptr);
        // The button stays pressed for as long as its menu is open and is released by the answer,
        // as the check after AnswerMenu shows.
        EXPECT_TRUE(f.Toolbar().GetSettingsButton()->GetToggleState());
        int zoomed = 0;
        f.Listen<void()>("ZoomIn", [&] { ++zoomed; });
        runner.AnswerMenu(ToolbarGui::Item(items, "Zoom In")->mId);
        EXPECT_EQ(zoomed, 1);
        EXPECT_FALSE(f.Toolbar().GetSettingsButton()->GetToggleState());

        // The info menu of a playlist preset: no tags, no playlists, and delete asks the playlist.
        PresetDataId playlistPreset = testfixtures::LibraryIdentity(false, "Mine", "My Bass");
        playlistPreset.mPlaylistPreset = 3;
        f.MakeCurrent(playlistPreset);
        f.Toolbar().ShowPresetInfoMenu();
        items = ToolbarGui::Items(runner);
        EXPECT_EQ(ToolbarGui::Item(items, "Add To Playlist"), nullptr);
        EXPECT_EQ(ToolbarGui::Item(items, "Red"), nullptr);
        int playlistDeletes = 0;
        f.Listen<void()>("DeletePlaylistPreset", [&] { ++playlistDeletes; });
        ASSERT_NE(ToolbarGui::Item(items, "Delete Preset"), nullptr);
        // Choosing the entry sends a signal to whoever manages playlists, which is how a playlist
        // preset's deletion is passed on.
        runner.AnswerMenu(ToolbarGui::Item(items, "Delete Preset")->mId);
        EXPECT_EQ(playlistDeletes, 1);

        // A preset made in memory by a conversion has nothing to delete; outside playlists it may be added.
        PresetDataId converted = testfixtures::LibraryIdentity(false, "Mine", "My Bass");
        converted.mRuntimeFlag2 = true;
        f.MakeCurrent(converted);
        f.Toolbar().ShowPresetInfoMenu();
        items = ToolbarGui::Items(runner);
        EXPECT_EQ(ToolbarGui::Item(items, "Delete Preset"), nullptr);
        ASSERT_NE(ToolbarGui::Item(items, "+ New Playlist"), nullptr);
        // An answer of 0 is JUCE's result for a menu closed without a choice, so no action runs.
        runner.AnswerMenu(0);
    }
    {
        // Without saving and without a default preset, the menu starts with the window size.
        ToolbarGui f(ToolbarElement(R"(enable-save="0")"));
        ASSERT_TRUE(f.built) << f.gui.Error();
        f.Toolbar().ShowSettingsMenu();
        const auto items = ToolbarGui::Items(runner);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front().mText, "Resize Window");
        EXPECT_EQ(ToolbarGui::Item(items, "Import..."), nullptr);
        runner.AnswerMenu(0);
    }
}

// The address is looked up in the manager's product information by key. A missing key and an
// address with another scheme than the web's both end without a launch.
TEST(BrowserToolbarPreset, HelpLinksOpenOnlyWebAddresses)
{
    // Records addresses in place of opening them, so running the test starts no real web browser.
    struct Launches : JuceVelmoraLib::DeclarativeUI::IUrlLauncher
    {
        bool Launch(const std::string& address) override
        {
            opened.push_back(address);
            return true;
        }
        std::vector<std::string> opened;
    } launcher;
    JuceVelmoraLib::DeclarativeUI::GuiServices services;
    services.mUrlLauncher = &launcher;
    // Declared after the services and the launcher, so the scope ends before the objects it refers
    // to are destroyed; the toolbar, declared later still, goes first.
    JuceVelmoraLib::DeclarativeUI::ScopedGuiServices scope(services);
    ToolbarGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Toolbar().OpenHelpLink("FAQUrl");
    EXPECT_TRUE(launcher.opened.empty()) << "no product information";
    // The key is now present, so what keeps the launcher unused below is the file scheme and not a
    // failed lookup.
    f.Manager().mProductInformation = {{"FAQUrl", "file:///etc/passwd"},
                                       {"ResourcesUrl", "https://zorvek.example/manual"}};
    f.Toolbar().OpenHelpLink("FAQUrl");
    EXPECT_TRUE(launcher.opened.empty());
    f.Toolbar().OpenHelpLink("ResourcesUrl");
    // Comparing the whole vector shows one launch in all, with none left over from the two earlier
    // calls.
    EXPECT_EQ(launcher.opened, (std::vector<std::string> {"https://zorvek.example/manual"}));
}

// The codes used here are 0 for a load that starts, 1 for a preset that is not found and 2 for one
// that needs a newer version. The second half sends the same kinds of answers after the toolbar is
// destroyed.
TEST(BrowserToolbarPreset, LoadResultsReachOnlyALivingToolbar)
{
    ToolbarGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Toolbar().setVisible(true);
    int started = 0;
    f.Listen<void()>("StartLoadPreset", [&] { ++started; });
    // Taken while the toolbar lives and used after it is gone; the controller belongs to the
    // manager's side and outlasts it.
    PresetBrowserController& controller = f.Controller();
    controller.OnAsyncLoadResult(0);
    EXPECT_EQ(started, 1);
    controller.OnAsyncLoadResult(1);
    EXPECT_TRUE(f.message->isVisible());
    EXPECT_EQ(f.MessageText(), "The preset can't be found.");
    controller.OnAsyncLoadResult(2);
    EXPECT_EQ(f.MessageText(),
              "This preset can't be opened in this version of Zorvek.\nPlease update to the latest version.");

    // A menu answered and a load result arriving after the toolbar was destroyed do nothing.
    ScriptedModalRunner runner;
    f.Toolbar().ShowSettingsMenu();
    // The identifier is read while the menu is open, so that the answer can be given after its
    // toolbar no longer exists.
    const int zoomIn = ToolbarGui::Item(ToolbarGui::Items(runner), "Zoom In")->mId;
    // TakeNamedChild hands over ownership and reset destroys the toolbar at once. From here on
    // f.toolbarPtr must not be used.
    f.gui.mGui.mRoot.TakeNamedChild("Toolbar", true).reset();
    // The toolbar withdraws itself from the controller when it is destroyed; otherwise the load
    // result below would reach freed memory.
    EXPECT_EQ(controller.GetToolbar(), nullptr);
    controller.OnAsyncLoadResult(1);
    // The runner still delivers the answer, but the menu's action finds no toolbar and does
    // nothing.
    EXPECT_TRUE(runner.AnswerMenu(zoomIn));
}

// An export is named with its format's extension, the one the import lists: the preset's, and the bank
// extension for a bank; a name typed without it gets it, beside a file of that name already there.
TEST(BrowserToolbarPreset, ExportWritesTheChosenFileUnderTheDefaultNameAndImportReadsItBack)
{
    ScriptedModalRunner runner;
    ToolbarGui f(ToolbarElement(R"(extension="zvp" backup-extension="zvb")"));
    ASSERT_TRUE(f.built) << f.gui.Error();
    PresetDataId mine = testfixtures::LibraryIdentity(false, "Mine", "My Bass");
    f.MakeCurrent(mine);
    testkit::TempDir out;
    f.Toolbar().SetFileDialogFolder(juce::File(out.Path().string()));

    // Exporting just opens the chooser and shows the progress popup. The file is written when
    // AnswerFiles delivers the choice, which also hides the popup.
    f.Toolbar().ExportPreset();
    ASSERT_EQ(runner.mFileRequests.size(), 1u);
    const auto& request = runner.mFileRequests.back().mRequest;
    EXPECT_EQ(request.mTitle, "Export Preset User/Mine/My Bass");
    // The proposed name is the instrument's code name, the kind, the preset's name and the fixed
    // clock's time, joined by underscores: 14:05 on 3 March 2024 gives "20240303_14h05". A bank
    // uses the display name instead, as checked further down.
    EXPECT_EQ(request.mStart.getFileName().toStdString(),
              JuceVelmoraLib::InstrumentCatalog::Get(87).codeName + "_Preset_My Bass_20240303_14h05.zvp");
    EXPECT_EQ(request.mPattern, "*.zvp;*.zvb");
    EXPECT_TRUE(f.message->isVisible()) << "the progress popup waits for the dialog";
    const fs::path target = out.Path() / "bass.zvp";
    // The name is given without an extension, as a user may type it: "bass" must arrive as
    // "bass.zvp", and no file called plain "bass" may be left beside it.
    runner.AnswerFiles({juce::File((out.Path() / "bass").string())});
    EXPECT_FALSE(f.message->isVisible());
    ASSERT_TRUE(fs::is_regular_file(target));
    EXPECT_FALSE(fs::exists(out.Path() / "bass"));
    EXPECT_EQ(f.Toolbar().GetFileDialogFolder().getFullPathName().toStdString(), out.Path().string());
    // The same name typed again leaves the first export as it was.
    const auto written = fs::file_size(target);
    f.Toolbar().ExportPreset();
    runner.AnswerFiles({juce::File((out.Path() / "bass").string())});
    // The extension is added first and the name is tested for being taken afterwards, so the
    // number goes in front of the extension. The unchanged size of the first file shows that it
    // was not written over.
    EXPECT_TRUE(fs::is_regular_file(out.Path() / "bass(2).zvp"));
    EXPECT_EQ(fs::file_size(target), written);

    // A cancelled bank export writes nothing; a chosen one gets the bank extension.
    f.Toolbar().ExportBank("Mine");
    EXPECT_EQ(runner.mFileRequests.back().mRequest.mTitle, "Export Bank User/Mine");
    // An empty list is a cancelled dialog. The progress popup must close on this path too.
    runner.AnswerFiles({});
    EXPECT_FALSE(f.message->isVisible());
    // Counts the folder's entries: "bass.zvp" and "bass(2).zvp" from the two preset exports, and
    // nothing from the cancelled bank.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 2);
    f.Toolbar().ExportBank("Mine");
    EXPECT_EQ(runner.mFileRequests.back().mRequest.mStart.getFileName().toStdString(),
              JuceVelmoraLib::InstrumentCatalog::GetDisplayName(87, true) + "_Bank_Mine_20240303_14h05.zvb");
    const fs::path bank = out.Path() / "mine.zvb";
    runner.AnswerFiles({juce::File(bank.string())});
    ASSERT_TRUE(fs::is_regular_file(bank));

    // Importing the exported preset adds it as a user preset and selects its bank; the exported bank imports
    // as well.
    int successes = 0;
    f.Listen<void()>("ImportSuccessful", [&] { ++successes; });
    for (const fs::path& file : {target, bank})
    {
        SCOPED_TRACE(file.string());
        f.Toolbar().ImportFromFileChooser(f.Controller().mFileChooserPattern);
        // The import pattern is the controller's pattern with the playlist extension put in front
        // and a semicolon at the end: "*.zvp;*.zvb" becomes "*.vplst;*.zvp;*.zvb;".
        EXPECT_EQ(runner.mFileRequests.back().mRequest.mPattern, "*.vplst;*.zvp;*.zvb;");
        runner.AnswerFiles({juce::File(file.string())});
        EXPECT_EQ(f.MessageText(), "Presets imported successfully.");
        ASSERT_EQ(f.Controller().GetPacksList().GetSelectedItems().size(), 1u);
        // Presses the popup's first button with a mouse click at its centre, so the second round
        // starts from an answered message.
        testkit::gui::Click(*f.message->mButtons[0].button,
                            f.message->mButtons[0].button->getLocalBounds().getCentre().toFloat());
    }
    // Each file held one preset, so the two rounds ask for one load each.
    EXPECT_EQ(f.Manager().mLoadRequests.size(), 2u) << "one imported preset of the playing instrument loads";
    EXPECT_EQ(successes, 2);
}

// A file dialog folder that does not exist (a home without "Documents") opens its nearest parent that does, and
// an export chosen there is written; the import's progress shows once a file is chosen, not while choosing.
TEST(BrowserToolbarPreset, TheFileChoosersOpenInAFolderThatExists)
{
    ScriptedModalRunner runner;
    ToolbarGui f(ToolbarElement(R"(extension="zvp" backup-extension="zvb")"));
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.MakeCurrent(testfixtures::LibraryIdentity(false, "Mine", "My Bass"));
    testkit::TempDir out;
    // The folder is set while neither level exists, and "home" is created afterwards. The nearest
    // existing parent is therefore looked for when the chooser opens, not when the folder is set.
    f.Toolbar().SetFileDialogFolder(juce::File((out.Path() / "home" / "Documents").string()));
    fs::create_directory(out.Path() / "home");

    f.Toolbar().ExportPreset();
    ASSERT_EQ(runner.mFileRequests.size(), 1u);
    // Kept as a copy, because the same file is written by the export here and read by the import
    // at the end.
    const juce::File start = runner.mFileRequests.back().mRequest.mStart;
    EXPECT_EQ(start.getParentDirectory().getFullPathName().toStdString(), (out.Path() / "home").string());
    // Answers with the proposed file itself, like a user who accepts the suggestion at once.
    runner.AnswerFiles({start});
    EXPECT_FALSE(f.message->isVisible()) << f.MessageText();
    EXPECT_TRUE(fs::is_regular_file(start.getFullPathName().toStdString()));

    f.Toolbar().SetFileDialogFolder(juce::File((out.Path() / "gone").string()));
    f.Toolbar().ImportFromFileChooser(f.Controller().mFileChooserPattern);
    ASSERT_EQ(runner.mFileRequests.size(), 2u);
    // For an import the start is the folder itself, while an export starts at a file inside it;
    // this is why the first check above compared the parent directory.
    EXPECT_EQ(runner.mFileRequests.back().mRequest.mStart.getFullPathName().toStdString(), out.Path().string());
    EXPECT_FALSE(f.message->isVisible()) << "nothing is importing while the chooser is open";
    runner.AnswerFiles({start});
    EXPECT_EQ(f.MessageText(), "Presets imported successfully.");
}

// The bank is well formed but carries a sample whose target climbs out of the presets folder.
// Import must report failure, create nothing at that target and leave no half-imported preset
// behind.
TEST(BrowserToolbarPreset, ABankWithAPathOutsideTheRootListsThatPresetAndWritesNothingOutside)
{
    ScriptedModalRunner runner;
    ToolbarGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    testkit::TempDir out;
    const fs::path sample = out.Path() / "sample.wav";
    std::ofstream(sample) << "data";
    std::vector<PresetData> presets(1);
    presets[0].mId = testfixtures::LibraryIdentity(false, "Evil", "Escape");
    // For a root /tmp/ab this is ../ab-escape, which resolves to /tmp/ab-escape, a neighbour of
    // the root. Using the temporary folder's own name keeps tests that run side by side from
    // seeing each other's path.
    const fs::path escape = fs::path("..") / (f.dir.Path().filename().string() + "-escape");
    const fs::path bank = out.Path() / "evil.zvb";
    const JuceVelmoraLib::ExportResult written = JuceVelmoraLib::Export(
        bank, presets, [&](PresetData&, std::vector<JuceVelmoraLib::FileToExport>& files) {
            // The first path is the file to read and the second is its place on import. The export
            // accepts the climbing path as given, so it is the import that has to refuse it.
            files.push_back({sample.wstring(), escape.wstring(), L""});
        });
    ASSERT_TRUE(written.mSuccess) << written.mMessage;

    EXPECT_FALSE(f.Toolbar().Import(bank.string()));
    // This longer message belongs to a bank that could be read but held a preset in error. The
    // unreadable file below gets the first sentence alone.
    EXPECT_EQ(f.MessageText(), "An error occured while importing " + bank.string() + ". List of preset in error :");
    EXPECT_FALSE(fs::exists(f.dir.Path() / escape));
    // The preset's own path would have been inside the root. Its bank folder is absent all the
    // same, so a refused sample keeps out the preset that needs it.
    EXPECT_FALSE(fs::exists(f.dir.Path() / "Zorvek" / "User" / "Evil"));

    // A file that is no bank is refused whole.
    const fs::path broken = out.Path() / "broken.zvp";
    std::ofstream(broken) << "not a zip";
    EXPECT_FALSE(f.Toolbar().Import(broken.string()));
    EXPECT_EQ(f.MessageText(), "An error occured while importing " + broken.string());
}

// The menu keeps its last choice in mFilterMode, 0 for "ALL" and 1 for a bank, while the bank
// selection lives in the controller's pack list. The ticks come from these two sources, which can
// disagree when the selection is changed from outside the menu.
TEST(SimpleBrowserToolbarPreset, FilterMenuSetsOneBankOrTypeAndRefusesToDeleteAFactoryPreset)
{
    ScriptedModalRunner runner;
    ToolbarGui f(ToolbarElement(R"(inline-delete="1")", "", "simple_browser_toolbar_preset"));
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto& simple = dynamic_cast<SimpleBrowserToolbarPreset&>(f.Toolbar());
    simple.OpenPresetMenu();
    auto items = ToolbarGui::Items(runner);
    ASSERT_NE(ToolbarGui::Item(items, "ALL"), nullptr);
    EXPECT_TRUE(ToolbarGui::Item(items, "ALL")->mTicked);
    ASSERT_NE(ToolbarGui::Item(items, "Mine"), nullptr);
    ASSERT_NE(ToolbarGui::Item(items, "Bass"), nullptr);
    runner.AnswerMenu(ToolbarGui::Item(items, "Mine")->mId);
    EXPECT_EQ(simple.mFilterMode, 1);
    EXPECT_EQ(f.Controller().GetPacksList().GetSelectedItems(), (std::vector<std::string> {"Mine"}));
    // One of the library's three presets is in the bank "Mine", so the shorter list shows that the
    // filter really applied.
    EXPECT_EQ(f.Controller().GetModel().GetResultList().size(), 1u);

    simple.OpenPresetMenu();
    items = ToolbarGui::Items(runner);
    EXPECT_TRUE(ToolbarGui::Item(items, "Mine")->mTicked);
    EXPECT_FALSE(ToolbarGui::Item(items, "ALL")->mTicked);
    runner.AnswerMenu(0);
    // The bank filter emptied elsewhere: "ALL" still follows the menu's own last choice.
    f.Controller().GetPacksList().SetSelectedItems({}, false);
    simple.OpenPresetMenu();
    items = ToolbarGui::Items(runner);
    // Neither entry is ticked now: "Mine" follows the emptied pack list, and "ALL" follows
    // mFilterMode, which is still 1.
    EXPECT_FALSE(ToolbarGui::Item(items, "Mine")->mTicked);
    EXPECT_FALSE(ToolbarGui::Item(items, "ALL")->mTicked);
    runner.AnswerMenu(ToolbarGui::Item(items, "ALL")->mId);
    EXPECT_EQ(simple.mFilterMode, 0);
    EXPECT_TRUE(f.Controller().GetPacksList().GetSelectedItems().empty());

    f.MakeCurrent(testfixtures::LibraryIdentity(true, "Core", "Acid Line"));
    simple.OpenPresetMenu();
    // Items has to be read again here, since this is a newly opened menu. The factory preset made
    // current above is refused with a message, and its file must still exist afterwards.
    runner.AnswerMenu(ToolbarGui::Item(ToolbarGui::Items(runner), "Delete current")->mId);
    EXPECT_EQ(f.MessageText(), "You are not allowed to delete the selected preset");
    EXPECT_TRUE(fs::exists(
        testfixtures::LibraryIdentity(true, "Core", "Acid Line").GetFilePath(f.dir.Path() / "Zorvek", true)));
}

// The import's result reaches the toolbar through calls posted to the GUI thread. Here such calls
// gather in a queue that the test empties itself, so it decides when the result may arrive.
TEST(BrowserToolbarPreset, APlaylistImportRunsInTheBackgroundShowsItsResultAndRefusesASecondOne)
{
    ScriptedModalRunner runner;
    ToolbarGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    // Calls may be posted by the import's background thread while the test's thread empties the
    // queue, so both sides take this lock.
    std::mutex mutex;
    std::deque<std::function<void()>> posted;
    // The last argument replaces posting to the GUI thread: it queues the call and returns true to
    // say it was accepted. It holds references to the lock and the queue, which are declared
    // earlier and so outlive the store.
    auto store = std::make_unique<JuceVelmoraLib::PlaylistController>(
        &f.Controller().GetModel(), &f.Manager(), &f.Controller(), true, [](const std::string&) { return true; },
        [&](std::function<void()> call) {
            std::lock_guard<std::mutex> lock(mutex);
            posted.push_back(std::move(call));
            return true;
        });
    f.Controller().SetPlaylist(store.get());
    // Runs the GUI thread's posted calls until the condition holds.
    const auto dispatchUntil = [&](const std::function<bool()>& done) {
        // The limit keeps a lost result from hanging the test run; in that case the condition is
        // still false at the end, and that is what is returned.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            std::deque<std::function<void()>> calls;
            {
                // The queue is swapped out under the lock and the calls run without it. A call
                // that posts another one would otherwise lock the same std::mutex twice on one
                // thread and never return.
                std::lock_guard<std::mutex> lock(mutex);
                calls.swap(posted);
            }
            for (auto& call : calls)
                call();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };

    // A playlist of the library exported, then removed, gives an archive to import.
    std::string name = "Live";
    std::string error;
    const std::string bass =
        testfixtures::LibraryIdentity(false, "Mine", "My Bass").GetFilePath(f.dir.Path() / "Zorvek", false).string();
    ASSERT_TRUE(store->CreatePlaylist(name, error, false, {bass})) << error;
    testkit::TempDir out;
    const fs::path archive = out.Path() / "Live.vplst";
    ASSERT_TRUE(store->Export("Live", archive.string(), "Live"));
    // With the original deleted, the playlist found after the import can have come from the
    // archive alone.
    ASSERT_TRUE(store->DeletePlaylist("Live"));

    f.Toolbar().ImportFromFileChooser(f.Controller().mFileChooserPattern);
    runner.AnswerFiles({juce::File(archive.string())});
    EXPECT_EQ(f.MessageText(), "Importing, please wait . . .") << "the run waits for the playlist's result";
    // The text can change only once the posted calls run, which happens inside this wait.
    ASSERT_TRUE(dispatchUntil([&] { return f.MessageText() != "Importing, please wait . . ."; }));
    EXPECT_EQ(f.MessageText(), "Presets imported successfully.");
    EXPECT_TRUE(store->PlaylistExists("Live"));

    // While an import runs, a second one is refused with the Part's message.
    const fs::path big = out.Path() / "Big.vplst";
    // The 40 MiB entry gives the background run enough work to be still busy when the second
    // import is tried on the next lines.
    std::ofstream(big, std::ios::binary) << testkit::RawZip(
        {{"Big/Big.json", "{}"}, {"Big/S/0a1b-2c3d-4e5f-6789/p", std::string(40u * 1024u * 1024u, 'z')}});
    // True means that the import was started, not that it succeeded: this same archive is refused
    // in the end.
    ASSERT_TRUE(f.Toolbar().Import(big.string()));
    EXPECT_FALSE(f.Toolbar().Import(big.string()));
    EXPECT_EQ(f.MessageText(), "An error occured while importing " + big.string());
    // The refused second call and the failed first import give the same text. Clearing it makes
    // the later message recognisable as new.
    f.message->SetMessage("");
    ASSERT_TRUE(dispatchUntil([&] { return !f.MessageText().empty(); }));
    EXPECT_EQ(f.MessageText(), "An error occured while importing " + big.string()) << "the archive is refused";
    // The store is declared after the fixture and is destroyed before it, so the controller must
    // let go of the pointer first.
    f.Controller().SetPlaylist(nullptr);
}

TEST(BrowserToolbarPreset, TheSoundDesignWindowIsOfferedOnlyInSoundDesignModeAndGoesWithTheToolbar)
{
    ScriptedModalRunner runner;
    ToolbarGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Toolbar().ShowSettingsMenu();
    EXPECT_EQ(ToolbarGui::Item(ToolbarGui::Items(runner), "Open Sound Design Window "), nullptr);
    // Without a UI builder the tutorial editor is never offered.
    EXPECT_EQ(ToolbarGui::Item(ToolbarGui::Items(runner), "Open Tuto Editor Window "), nullptr);
    runner.AnswerMenu(0);

    // The mode is read each time the menu is built, so the same toolbar offers the entry from the
    // next opening on.
    f.Manager().mSoundDesign = true;
    f.Toolbar().ShowSettingsMenu();
    const auto items = ToolbarGui::Items(runner);
    // The label ends with a space. Item compares whole texts, so leaving the space out would find
    // nothing.
    const auto* open = ToolbarGui::Item(items, "Open Sound Design Window ");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->mEnabled);
    runner.AnswerMenu(open->mId);
    // The window is created by the menu's answer and held by the toolbar, which is why it is asked
    // for here and not searched for in the widget tree.
    ASSERT_NE(f.Toolbar().GetSoundDesignerWindow(), nullptr);
    EXPECT_TRUE(f.Toolbar().GetSoundDesignerWindow()->isVisible());
    EXPECT_EQ(f.Toolbar().GetSoundDesignerWindow()->getName(), "Sound Design Manager");

    // A second choice replaces the window with a new one.
    f.Toolbar().ShowSettingsMenu();
    const auto itemsAgain = ToolbarGui::Items(runner);
    const auto* again = ToolbarGui::Item(itemsAgain, "Open Sound Design Window ");
    ASSERT_NE(again, nullptr);
    runner.AnswerMenu(again->mId);
    EXPECT_NE(f.Toolbar().GetSoundDesignerWindow(), nullptr);
    f.Manager().mSoundDesign = false;
}

// A key reaches two targets: Ctrl+L goes through the like button to the current preset, and
// Ctrl+digit goes to the rows selected in the browser. The last part repeats both on a toolbar
// that has no browser beside it.
TEST(BrowserToolbarPreset, ShortcutsAndTheLikeButtonReachTheFavouriteAndTheBrowserList)
{
    ToolbarGui f(testfixtures::BrowserElement() + ToolbarElement());
    ASSERT_TRUE(f.built) << f.gui.Error();
    BrowserToolbarPreset& toolbar = f.Toolbar();
    JuceVelmoraLib::PresetBrowserResultList& list = *f.Browser().GetResultList();
    ASSERT_EQ(list.GetRowCount(), 3);
    f.MakeCurrent(testfixtures::LibraryIdentity(false, "Mine", "My Bass"));
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys ctrlAlt(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);

    // Ctrl+L presses and releases the like button, which likes the current preset; Ctrl+Alt+L is no shortcut.
    EXPECT_TRUE(toolbar.keyPressed(testkit::gui::MakeKey('l', ctrl)));
    // Both the button and the stored flag are checked, since the button's state alone would not
    // show that the model was told.
    EXPECT_TRUE(toolbar.GetFavoriteButton()->GetToggleState());
    EXPECT_TRUE(f.Liked("My Bass"));
    // The preset is already liked, so if this key were taken for the shortcut it would unlike it;
    // an unchanged state shows that it was not.
    toolbar.keyPressed(testkit::gui::MakeKey('L', ctrlAlt));
    EXPECT_TRUE(toolbar.GetFavoriteButton()->GetToggleState());
    EXPECT_TRUE(f.Liked("My Bass"));
    // A click on the button likes or unlikes by its state after the click.
    const auto click = [](BrowserToolbarPreset& bar, bool stateAfter) {
        // The handler reads the state the button has after a click. As the handler is called
        // directly here, nothing flips the button, and the state has to be set first.
        bar.GetFavoriteButton()->SetToggleState(stateAfter);
        bar.onSmartComponentClicked(bar.GetFavoriteButton(),
                                    JuceVelmoraLib::DeclarativeUI::SmartComponent::MakeSyntheticMouseEvent());
    };
    click(toolbar, false);
    EXPECT_FALSE(f.Liked("My Bass"));
    click(toolbar, true);
    EXPECT_TRUE(f.Liked("My Bass"));

    // Ctrl+digit toggles that user tag on the browser's selected rows; it is the toolbar's with or without them.
    JuceVelmoraLib::PlaylistsAndTagsCompanions(&f.Controller()).InitDefaultTags();
    // The second argument takes each call handed to it, reports success and does not run it.
    JuceVelmoraLib::TagsManager tags(&f.Controller(), [](std::function<void()>) { return true; });
    tags.ReloadTags();
    f.Controller().SetTagsManager(&tags);
    ASSERT_GE(tags.mTags.size(), 3u);
    // The digits count from one, so the key 3 stands for index 2; hence the check above for at
    // least three tags.
    const std::string third = tags.mTags[2].name;
    // Row 1 is left out on purpose and must stay without a tag throughout.
    list.SetSelectedRows({0, 2}, false);
    EXPECT_TRUE(toolbar.keyPressed(testkit::gui::MakeKey('3', ctrl)));
    EXPECT_EQ(f.TagsOfRow(0), std::set<std::string> {third});
    EXPECT_EQ(f.TagsOfRow(2), std::set<std::string> {third});
    EXPECT_TRUE(f.TagsOfRow(1).empty());
    toolbar.keyPressed(testkit::gui::MakeKey('3', ctrlAlt));
    EXPECT_EQ(f.TagsOfRow(0), std::set<std::string> {third}) << "Alt keeps the key from the list";
    // The same key again takes the tag away, because the selected rows already carry it.
    EXPECT_TRUE(toolbar.keyPressed(testkit::gui::MakeKey('3', ctrl)));
    EXPECT_TRUE(f.TagsOfRow(0).empty());
    list.SetSelectedRows({}, false);
    // With no row selected there is nothing to tag, but the key still counts as handled and is not
    // passed on.
    EXPECT_TRUE(toolbar.keyPressed(testkit::gui::MakeKey('9', ctrl)));
    // The tags manager is a local declared after the fixture and dies before it, so the
    // controller's pointer is cleared here.
    f.Controller().SetTagsManager(nullptr);

    // Without a browser view, the like button likes nothing and Ctrl+digit is still taken.
    ToolbarGui alone;
    ASSERT_TRUE(alone.built) << alone.gui.Error();
    alone.MakeCurrent(testfixtures::LibraryIdentity(false, "Mine", "My Bass"));
    click(alone.Toolbar(), true);
    // The button shows the liked state, yet the preset's flag stays unset: the like needs the
    // browser view.
    EXPECT_FALSE(alone.Liked("My Bass"));
    EXPECT_TRUE(alone.Toolbar().keyPressed(testkit::gui::MakeKey('5', ctrl)));
}

TEST(BrowserToolbarPreset, MenusFollowTheSelectionAndTheKindOfPreset)
{
    ScriptedModalRunner runner;
    ToolbarGui f(testfixtures::BrowserElement() + ToolbarElement());
    ASSERT_TRUE(f.built) << f.gui.Error();
    JuceVelmoraLib::PresetBrowserResultList& list = *f.Browser().GetResultList();
    ASSERT_EQ(list.GetRowCount(), 3);
    // One row of the table: the kind of the current preset, the rows to select, and whether that
    // selection counts as a single preset.
    struct Case
    {
        bool factory;
        std::vector<int> rows;
        bool single;
    };
    // No selected row counts as single just as one row does, because the current preset is then
    // meant. Two or three rows make it multiple, for user and factory presets alike.
    for (const Case& c : std::vector<Case> {{false, {}, true},
                                            {false, {1}, true},
                                            {false, {0, 1}, false},
                                            {true, {0}, true},
                                            {true, {0, 1, 2}, false}})
    {
        const std::string label = std::string(c.factory ? "factory" : "user") + ", " + std::to_string(c.rows.size()) +
                                  " selected";
        f.MakeCurrent(c.factory ? testfixtures::LibraryIdentity(true, "Core", "Acid Line")
                                : testfixtures::LibraryIdentity(false, "Mine", "My Bass"));
        list.SetSelectedRows(std::vector<std::int32_t>(c.rows.begin(), c.rows.end()), false);
        f.Toolbar().ShowSettingsMenu();
        auto items = ToolbarGui::Items(runner);
        // Two separate rules: saving in place depends on the preset's kind alone, and "Save Preset
        // As..." on the size of the selection alone. Import and export are enabled in all five
        // cases.
        EXPECT_EQ(ToolbarGui::Item(items, "Save Preset")->mEnabled, !c.factory) << label;
        EXPECT_EQ(ToolbarGui::Item(items, "Save Preset As...")->mEnabled, c.single) << label;
        EXPECT_EQ(ToolbarGui::Item(items, "Save as Opening Preset")->mEnabled, c.single) << label;
        EXPECT_TRUE(ToolbarGui::Item(items, "Import...")->mEnabled) << label;
        EXPECT_TRUE(ToolbarGui::Item(items, "Export Preset...")->mEnabled) << label;
        runner.AnswerMenu(0);

        f.Toolbar().ShowPresetInfoMenu();
        items = ToolbarGui::Items(runner);
        EXPECT_EQ(ToolbarGui::Item(items, "Save Preset")->mEnabled, !c.factory) << label;
        EXPECT_EQ(ToolbarGui::Item(items, "Save Preset As...")->mEnabled, c.single) << label;
        // For a factory preset the entry is missing altogether, whereas "Save Preset" stays in the
        // menu and is disabled.
        EXPECT_EQ(ToolbarGui::Item(items, "Delete Preset") != nullptr, !c.factory) << label;
        EXPECT_NE(ToolbarGui::Item(items, "Add To Playlist"), nullptr) << label;
        runner.AnswerMenu(0);
    }

    // With two rows selected a tag entry acts on both; ticked when one carries it, it removes it from both.
    JuceVelmoraLib::PlaylistsAndTagsCompanions(&f.Controller()).InitDefaultTags();
    JuceVelmoraLib::TagsManager tags(&f.Controller(), [](std::function<void()>) { return true; });
    tags.ReloadTags();
    f.Controller().SetTagsManager(&tags);
    const auto records = f.Controller().GetModel().GetTags(false);
    ASSERT_FALSE(records.empty());
    // The menu shows displayName while the presets carry name, so both are needed. The reference
    // stays valid because records lives to the end of the test.
    const auto& red = records.front();
    list.SetSelectedRows({0, 2}, false);
    f.Toolbar().ShowPresetInfoMenu();
    auto items = ToolbarGui::Items(runner);
    const auto* entry = ToolbarGui::Item(items, red.displayName);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->mTicked);
    runner.AnswerMenu(entry->mId);
    EXPECT_EQ(f.TagsOfRow(0), std::set<std::string> {red.name});
    EXPECT_EQ(f.TagsOfRow(2), std::set<std::string> {red.name});
    EXPECT_TRUE(f.TagsOfRow(1).empty());

    // Takes the tag from row 2 alone, which leaves a mixed selection: row 0 has it and row 2 does
    // not.
    tags.RemovePresetsFromTag(f.Controller().GetModel().GetFilePathsAt({2}), red.name);
    f.Toolbar().ShowPresetInfoMenu();
    items = ToolbarGui::Items(runner);
    entry = ToolbarGui::Item(items, red.displayName);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->mTicked) << "one of the two carries the tag";
    // A ticked entry removes, so the mixed selection ends with the tag on neither row instead of
    // on both.
    runner.AnswerMenu(entry->mId);
    EXPECT_TRUE(f.TagsOfRow(0).empty());
    EXPECT_TRUE(f.TagsOfRow(2).empty());

    // With one row selected the entry acts on the current preset only.
    f.MakeCurrent(testfixtures::LibraryIdentity(false, "Mine", "My Bass"));
    list.SetSelectedRows({0}, false);
    f.Toolbar().ShowPresetInfoMenu();
    runner.AnswerMenu(ToolbarGui::Item(ToolbarGui::Items(runner), red.displayName)->mId);
    const auto& rows = f.Controller().GetModel().GetResultList();
    // All three rows are checked by preset name, so the test does not depend on the row where "My
    // Bass" stands. On a set, count gives 1 or 0.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(f.TagsOfRow(row).count(red.name), rows[static_cast<size_t>(row)].mId.mName == "My Bass" ? 1u : 0u)
            << rows[static_cast<size_t>(row)].mId.mName;
    f.Controller().SetTagsManager(nullptr);
}

// The bank's name and its image path reach the browser through two signals. The image is looked
// for under the browser's image-path, in a file named after the bank.
TEST(BrowserToolbarPreset, AnImportTellsTheBrowserTheBankAndItsImage)
{
    testkit::TempDir images;
    std::ofstream(images.Path() / "Imported.png") << "png";
    // The attribute's value ends with a slash, so the folder followed by "Imported.png" forms a
    // complete path.
    ToolbarGui f(testfixtures::BrowserElement("", R"(image-path=")" + images.Path().string() + R"(/")") +
                 ToolbarElement());
    ASSERT_TRUE(f.built) << f.gui.Error();
    // Called for the refresh it makes; the returned reference is not needed yet.
    f.Browser();
    f.MakeCurrent(testfixtures::LibraryIdentity(false, "Mine", "My Bass"));
    std::vector<std::string> told;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    for (const char* name : {"SetBankName", "SetBankImage"})
    {
        ASSERT_TRUE(f.Browser().GetSignal(name, entry)) << name;
        JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(const std::string&)>(entry)->connect(
            [&told, name](const std::string& text) { told.push_back(std::string(name) + " " + text); });
    }
    testkit::TempDir out;
    std::vector<PresetData> presets(1);
    presets[0].mId = testfixtures::LibraryIdentity(false, "Imported", "Fresh");
    const fs::path bank = out.Path() / "fresh.zvb";
    // The empty callback means that no extra files go into the bank, just the one preset.
    ASSERT_TRUE(JuceVelmoraLib::Export(bank, presets, {}).mSuccess);
    EXPECT_TRUE(f.Toolbar().Import(bank.string()));
    // The whole vector is compared, so the name must come first, the image second, and each
    // exactly once.
    EXPECT_EQ(told, (std::vector<std::string> {"SetBankName Imported",
                                               "SetBankImage " + (images.Path() / "Imported.png").string()}));
    EXPECT_EQ(f.Manager().mImportedPresets, (std::vector<std::string> {"Fresh"})) << "the manager's import hook";
}

// A bank imported twice beside the bank it came from lands in banks of new names: the chip names the bank each
// import selects, and the rows of the shared name say their banks (unless the third column shows the bank).
TEST(BrowserToolbarPreset, ImportedBanksOfATakenNameShowTheirBankInTheChipAndTheRows)
{
    ToolbarGui f(testfixtures::BrowserElement(
                     R"(<activefilterscomponent title="Active Filters" x="0" y="290" w="600" h="10" item-h="10"/>)") +
                 ToolbarElement());
    ASSERT_TRUE(f.built) << f.gui.Error();
    JuceVelmoraLib::PresetBrowser& browser = f.Browser();
    auto* chips = f.gui.Find<JuceVelmoraLib::ActiveFiltersComponent>("Active Filters");
    ASSERT_NE(chips, nullptr);
    f.MakeCurrent(testfixtures::LibraryIdentity(false, "Mine", "My Bass"));
    testkit::TempDir out;
    std::vector<PresetData> presets(1);
    // The library already has an "Init" in a bank called "Factory", so this bank collides with it
    // on purpose.
    presets[0].mId = testfixtures::LibraryIdentity(true, "Factory", "Init");
    const fs::path bank = out.Path() / "factory.zvb";
    ASSERT_TRUE(JuceVelmoraLib::Export(bank, presets, {}).mSuccess);
    const auto chipNames = [&] {
        std::vector<std::string> names;
        for (size_t i = 0; i < chips->GetItemCount(); ++i)
            names.push_back(chips->GetItemButton(static_cast<int>(i))->GetText());
        return names;
    };
    // The same file is imported twice. "Factory" is taken at first, which gives "Factory_1"; that
    // name is taken by the second round, which has to go on to "Factory_2".
    for (const std::string expected : {"Factory_1", "Factory_2"})
    {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(f.Toolbar().Import(bank.string()));
        // Exactly one bank is selected each time: the second import replaces the selection of the
        // first and does not add to it.
        EXPECT_EQ(f.Controller().GetPacksList().GetSelectedItems(), std::vector<std::string> {expected});
        EXPECT_EQ(chipNames(), std::vector<std::string> {expected});
    }

    // The last import left the list filtered to its own bank; without clearing that, the other
    // rows would be missing from the names below.
    f.Controller().ClearFilters(true);
    const auto shownNames = [&] {
        // A multiset ignores the order of the rows but keeps duplicates, so two rows that showed
        // the same name would be noticed.
        std::multiset<std::string> names;
        for (int row = 0; row < browser.GetResultList()->GetRowCount(); ++row)
            names.insert(browser.GetResultList()->GetText(row, 0));
        return names;
    };
    // Three library rows and two imported ones. "Acid Line" and "My Bass" occur once and stay
    // bare, while the three presets called "Init" each get their bank in brackets.
    EXPECT_EQ(shownNames(), (std::multiset<std::string> {"Acid Line", "My Bass", "Init (Factory)", "Init (Factory_1)",
                                                         "Init (Factory_2)"}));
    // Without a header the third column is the designer's whatever was chosen: the names keep their banks.
    browser.OnColumnChoiceChanged(2, 1, true);
    f.Controller().RefreshPresetList(true, true);
    EXPECT_EQ(shownNames(), (std::multiset<std::string> {"Acid Line", "My Bass", "Init (Factory)", "Init (Factory_1)",
                                                         "Init (Factory_2)"}));
}

// Three answers are left pending before the toolbar is destroyed: an export chooser, an import
// chooser and the overwrite question. Each is then given, and none may touch the toolbar or write
// a file.
TEST(BrowserToolbarPreset, AFileChoiceOrAPopupAnswerAfterTheToolbarIsGoneDoesNothing)
{
    ScriptedModalRunner runner;
    ToolbarGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.MakeCurrent(testfixtures::LibraryIdentity(false, "Mine", "My Bass"));
    testkit::TempDir out;
    f.Toolbar().ExportPreset();
    f.Toolbar().ImportFromFileChooser(f.Controller().mFileChooserPattern);
    ASSERT_EQ(runner.mFileRequests.size(), 2u);
    f.Toolbar().ConfirmOpeningPresetOverwrite();
    // The action is copied out of the popup's button so that it can be called after the toolbar is
    // gone. The popup itself is a separate widget and stays.
    const auto overwrite = f.message->mButtons[0].action;
    ASSERT_TRUE(overwrite);
    f.gui.mGui.mRoot.TakeNamedChild("Toolbar", true).reset();

    const fs::path bass =
        testfixtures::LibraryIdentity(false, "Mine", "My Bass").GetFilePath(f.dir.Path() / "Zorvek", false);
    // The chooser opened last is answered first, so this choice goes to the import and the next
    // one to the export.
    EXPECT_TRUE(runner.AnswerFiles({juce::File(bass.string())})) << "the import chooser";
    EXPECT_TRUE(runner.AnswerFiles({juce::File((out.Path() / "late.zvpreset").string())})) << "the export chooser";
    EXPECT_FALSE(fs::exists(out.Path() / "late.zvpreset"));
    EXPECT_FALSE(overwrite()) << "nothing is written for a toolbar that is gone";
}

// A signal's listener can be any code, so the menu's action must catch what it throws. An
// exception that escaped would unwind through the menu's own callback.
TEST(BrowserToolbarPreset, AMenuActionThatThrowsIsLoggedAndLetsNothingOut)
{
    ScriptedModalRunner runner;
    testkit::LogCapture log("gui debug\n");
    ToolbarGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.MakeCurrent(testfixtures::LibraryIdentity(false, "Mine", "My Bass"));
    // The exception starts two levels down: the menu's action sends ZoomIn, and this listener
    // throws from inside that.
    f.Listen<void()>("ZoomIn", [] { throw std::runtime_error("no zoom here"); });
    f.Toolbar().ShowSettingsMenu();
    const auto items = ToolbarGui::Items(runner);
    ASSERT_NE(ToolbarGui::Item(items, "Zoom In"), nullptr);
    EXPECT_NO_THROW(runner.AnswerMenu(ToolbarGui::Item(items, "Zoom In")->mId));
    const auto lines = log.Containing("no zoom here");
    // Logged once, at error level and with the exception's own text, so the failure can be traced
    // although the user sees nothing of it here.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().level, "error");
}
