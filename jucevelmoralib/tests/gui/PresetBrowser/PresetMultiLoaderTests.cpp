// The multi-part loader over a real indexed library and a preset manager whose parameters are a small fake:
// its rows and groups, group navigation, and the part actions (a choice loaded into the whole group as one
// undo transaction, stepping through the loader menu, assigning, renaming, saving and resetting a part),
// with undo steps that do nothing once the panel is gone.
#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"
#include "jucevelmoralib/src/PresetBrowser/PresetLoaderComponent.h"
#include "jucevelmoralib/src/PresetBrowser/PresetMultiLoaderComponent.h"
#include "jucevelmoralib/src/PresetBrowser/PresetSavePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "jucevelmoralib/tests/gui/MessagePopupFixture.h"
#include "jucevelmoralib/tests/gui/PresetLibraryGui.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/NullUndoSystem.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetDataId;
using JuceVelmoraLib::PresetMultiLoaderComponent;
using JuceVelmoraLib::PresetParamId;
using JuceVelmoraLib::PresetSavePopup;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using Runner = testkit::gui::ScriptedModalRunner;

namespace
{
// Two parameters per part: ids 10 x part + 0 and + 1, named with the part's prefix of a voice instrument.
class PartParameters : public JuceVelmoraLib::IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;
    // Notes the write, then takes the preset's value. A name the preset lacks gives 0, so a
    // parameter that held 0.5 reads 0 after a preset without that name has been applied.
    void ApplyParameter(const PresetData& preset, PresetParamId id, int) override
    {
        applied.push_back(id);
        const auto found = preset.mParamValues.find(GetParamName(id));
        values[id] = found == preset.mParamValues.end() ? 0.0f : found->second;
    }
    void StoreParameter(PresetData& preset, PresetParamId id, int) override
    {
        // Reading values[id] creates a missing parameter as 0, so a stored preset gets a value for
        // each id asked for, even one that no test has set.
        preset.mParamValues[GetParamName(id)] = values[id];
    }
    std::string GetParamDisplayName(PresetParamId id) override { return GetParamName(id); }
    std::string GetParamName(PresetParamId id) override
    {
        // The part number in the name counts from 1: id 21 gives "Voice3_Param1" and id 0 gives
        // "Voice1_Param0".
        return "Voice" + std::to_string(id / 10 + 1) + "_Param" + std::to_string(id % 10);
    }
    int GetProcessorInstance(PresetParamId id) override { return static_cast<int>(id / 10); }
    // The same six ids come back whatever the arguments, two for each of the three parts.
    JuceVelmoraLib::PresetParamIdList GetPresetParamIds(unsigned, int) override { return {0, 1, 10, 11, 20, 21}; }

    // The parts whose parameters were written, in order, each once.
    std::vector<int> WrittenParts() const
    {
        // Turns ids into parts in the order of their first write: {0, 1, 10, 11} gives {0, 1}. A
        // part that is written twice still shows once.
        std::vector<int> parts;
        for (const PresetParamId id : applied)
            if (std::find(parts.begin(), parts.end(), static_cast<int>(id / 10)) == parts.end())
                parts.push_back(static_cast<int>(id / 10));
        return parts;
    }
    std::vector<PresetParamId> applied;
    std::map<PresetParamId, float> values;
};

// Records the named transactions and the reversible steps.
class History : public testkit::gui::NullUndoSystem
{
public:
    struct Step
    {
        std::function<bool()> redo;
        std::function<bool()> undo;
        std::string text;
    };
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, std::string text) override
    {
        // Changes made while an undo runs are dropped. An undo step goes through the same code
        // that records steps, and would otherwise add a new one each time.
        if (!mPerforming)
            steps.push_back({std::move(redo), std::move(undo), std::move(text)});
    }
    void BeginTransaction(const std::string& name, bool) override
    {
        transactions.push_back(name);
        // A depth and not a flag, so that an inner transaction that ends does not close the outer
        // one.
        ++mDepth;
    }
    void EndTransaction(bool) override { --mDepth; }
    bool IsInTransaction() const override { return mDepth > 0; }
    bool IsPerforming() const override { return mPerforming; }
    // Runs the newest step and returns its result. The step stays in the list, so a test can run
    // it again or call its redo, and the step count does not change. At least one step must have
    // been recorded.
    bool UndoLast()
    {
        // Set around the call so that AddLambdaChange ignores what the undo does. A step pushed at
        // this point could also move the vector while a function stored in it is still running.
        mPerforming = true;
        const bool done = steps.back().undo();
        mPerforming = false;
        return done;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Step& step : steps)
            texts.push_back(step.text);
        return texts;
    }
    std::vector<Step> steps;
    std::vector<std::string> transactions;

private:
    int mDepth = 0;
    bool mPerforming = false;
};

// The XML of row n, counted from 1: a loader, five buttons and, if wanted, a group label. The
// titles end in the row number, as in "PresetMultiLoader_Button_next2", and they must match the
// names the panel looks for.
std::string Row(int n, bool withGroup)
{
    const std::string row = std::to_string(n);
    const std::string y = std::to_string(n * 30);
    std::string xml = R"(<presetloader title="PresetMultiLoader_Preset_Single)" + row + R"(" x="0" y=")" + y +
                      R"(" w="150" h="24"/>)";
    // The buttons stand 25 apart and are 20 wide, so they do not overlap and a click in the centre
    // of one hits that one. They start at 160, 185, 210, 235 and 260, and the group label follows
    // at 300.
    int x = 160;
    for (const char* button : {"Single", "previous", "next", "save", "reset"})
    {
        xml += R"(<ibutton title="PresetMultiLoader_Button_)" + std::string(button) + row + R"(" x=")" +
               std::to_string(x) + R"(" y=")" + y + R"(" w="20" h="20"/>)";
        x += 25;
    }
    if (withGroup)
        xml += R"(<smartcomponent title="PresetMultiLoader_SC_Group)" + row + R"(" x="300" y=")" + y +
               R"(" w="30" h="20"/>)";
    return xml;
}

// A panel with the given number of rows. withoutGroup is the number of the row that gets no group
// label; rows count from 1, so 0 leaves none out. The outer "Holder" lets a test take the panel
// out and delete it while the popups live on.
std::string MultiElement(int rows, const std::string& attributes, int withoutGroup = 0)
{
    std::string xml = R"(<smartcomponent title="Holder" x="0" y="0" w="400" h="200">)"
                      R"(<presetmultiloader title="Multi" x="0" y="0" w="400" h="200" nb-child=")" +
                      std::to_string(rows) + "\" " + attributes + ">";
    for (int n = 1; n <= rows; ++n)
        xml += Row(n, n != withoutGroup);
    return xml + "</presetmultiloader></smartcomponent>";
}

// An instrument whose parts are voices, "Voice1_" naming the first one's parameters: the part copies of the
// preset manager need such names.
constexpr int kVoiceInstrument = 13;

// Sets up the undo system, the parameters and the current preset before the panel is built, so
// that the panel finds three children from the start. The signals are connected after the build,
// so what was sent during it is not in the lists.
struct MultiGui : testfixtures::PresetLibraryGui
{
    // The current preset: a multi preset of the instrument (this product's own by default, whose presets the
    // loader menus list) with "Acid Line" twice, then "My Bass".
    explicit MultiGui(const std::string& attributes = R"(single-type="voice")", int withoutGroup = 0,
                      int instrument = JuceVelmoraLib::PresetBrowserController::kInstrumentId,
                      const std::string& popups = testfixtures::MessagePopupElement() +
                                                  testfixtures::SavePopupElement())
    {
        Manager().mUndoSystem = &history;
        Manager().SetPresetsFolder(dir.Path());
        auto wrapper = std::make_unique<PartParameters>(&Manager());
        // Kept before the wrapper is moved into the manager, which owns it from then on. The
        // pointer is valid as long as the manager keeps this wrapper.
        parameters = wrapper.get();
        Manager().SetPresetParamWrapper(std::move(wrapper));
        PresetData& current = Manager().GetCurrentPresetForEdit();
        current.mId = testfixtures::LibraryIdentity(false, "Mine", "Layers");
        current.mId.mInstrumentId = instrument;
        current.mId.mMode = PresetDataId::eMode_Multi;
        current.mChildren = {acid, acid, myBass};
        // The popups come before the panel in the XML. A panel with reset buttons fails to build
        // if there is no message popup.
        built = gui.Build(popups + MultiElement(3, attributes, withoutGroup));
        multi = gui.Find<PresetMultiLoaderComponent>("Multi");
        // After a failed build there is no panel to connect to. The tests check "built" before
        // they use it.
        if (multi == nullptr)
            return;
        SignalSlotEntry entry;
        if (multi->GetSignal("Children_State_Changed", entry))
            connections.push_back(GetSignalObject<void(int32_t, int32_t)>(entry)->connect(
                [this](int32_t part, int32_t on) { states.emplace_back(part, on); }));
        for (const char* name : {"CurrentGroupChanged_PresetName", "CurrentGroupChanged_Id"})
            if (multi->GetSignal(name, entry))
                connections.push_back(GetSignalObject<void(const std::string&)>(entry)->connect(
                    [this, name](const std::string& text) { announced.push_back(name + (":" + text)); }));
        if (multi->GetSignal("SingleWasReset", entry))
            connections.push_back(
                GetSignalObject<void(int32_t)>(entry)->connect([this](int32_t part) { resets.push_back(part); }));
    }
    // The lists and the history are members of this struct, while the widgets and the manager
    // belong to the base and outlive them. The signals are therefore disconnected and the
    // manager's undo pointer is cleared first, or both would point at destroyed members.
    ~MultiGui()
    {
        for (auto& connection : connections)
            connection.disconnect();
        Manager().mUndoSystem = nullptr;
    }

    // Counts parts from 0, while the row titles count from 1: PartAt(1) is the row whose titles
    // end in 2.
    const PresetMultiLoaderComponent::Part& PartAt(int i) const { return multi->GetParts()[static_cast<size_t>(i)]; }
    std::vector<int> Groups() const
    {
        std::vector<int> groups;
        for (const auto& part : multi->GetParts())
            groups.push_back(part.groupId);
        return groups;
    }
    // Reads the names from the manager's current preset and not from the panel's own parts, so a
    // test sees whether an action reached the preset.
    std::vector<std::string> ChildNames()
    {
        std::vector<std::string> names;
        for (const PresetDataId& id : Manager().GetCurrentPreset().mChildren)
            names.push_back(id.mName);
        return names;
    }
    // Forgets what has been recorded so far. The parameter values and the list of resets are left
    // alone, so a test may set a value first and clear afterwards.
    void Clear()
    {
        states.clear();
        announced.clear();
        parameters->applied.clear();
        history.steps.clear();
        history.transactions.clear();
    }
    static void ClickOn(JuceVelmoraLib::DeclarativeUI::SmartComponent& component)
    {
        testkit::gui::Click(component, component.getLocalBounds().getCentre().toFloat());
    }
    // An identity as the library's rows give it, from the loader menu's entries.
    PresetDataId FromMenu(int part, const std::string& name)
    {
        JuceVelmoraLib::PresetPopupMenu& menu = PartAt(part).loader->mPopupMenu;
        // Showing the menu fills mEntries, which the loop then searches. The first entry with the
        // name wins, although the preset may stand in several sections.
        menu.ShowPopupMenu(JuceVelmoraLib::PresetPopupMenu::kPackMenu, false);
        for (const auto& entry : menu.mEntries)
            if (entry.mId.mName == name)
                return entry.mId;
        // Marks the test as failed but lets it run on, with an empty identity.
        ADD_FAILURE() << "no menu entry " << name;
        return {};
    }

    History history;
    Runner runner;
    PartParameters* parameters = nullptr;
    const PresetDataId acid = testfixtures::LibraryIdentity(true, "Core", "Acid Line");
    const PresetDataId myBass = testfixtures::LibraryIdentity(false, "Mine", "My Bass");
    bool built = false;
    PresetMultiLoaderComponent* multi = nullptr;
    std::vector<std::pair<int, int>> states;
    std::vector<std::string> announced;
    std::vector<int> resets;
    std::vector<boost::signals2::connection> connections;
};

using States = std::vector<std::pair<int, int>>;
} // namespace

TEST(PresetMultiLoader, PartsOfOnePresetShareAGroupAndTheCurrentGroupIsAnnounced)
{
    MultiGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_EQ(f.multi->GetParts().size(), 3u);
    // Parts with the same preset share a group: "Acid Line" twice gives group 0 and "My Bass"
    // gives group 1. The labels show the groups counted from 1.
    EXPECT_EQ(f.Groups(), (std::vector<int> {0, 0, 1}));
    EXPECT_EQ(f.PartAt(1).group->GetText(), "1");
    EXPECT_EQ(f.PartAt(2).group->GetText(), "2");
    EXPECT_EQ(f.PartAt(2).loader->GetText(), "My Bass");
    EXPECT_FALSE(f.PartAt(0).loader->mPopupMenu.mShowFilterSection);

    f.Clear();
    f.multi->OnPresetLoaded();
    // One pair per part, with 1 for the parts of the current group 0 and 0 for the part outside
    // it.
    EXPECT_EQ(f.states, (States {{0, 1}, {1, 1}, {2, 0}}));
    EXPECT_EQ(f.announced,
              (std::vector<std::string> {"CurrentGroupChanged_PresetName:Acid Line", "CurrentGroupChanged_Id:1"}));

    // An edit of a part marks the current group's name.
    f.announced.clear();
    f.multi->OnPartModified(0);
    ASSERT_FALSE(f.announced.empty());
    EXPECT_EQ(f.announced.back(), "CurrentGroupChanged_PresetName:Acid Line*");
    // Part 0 was edited, but part 1 is in the same group, so its loader gets the star as well.
    EXPECT_EQ(f.PartAt(1).loader->GetText().back(), '*');

    // A single preset: every part in group 0, the loaders off and the part buttons hidden.
    PresetData& current = f.Manager().GetCurrentPresetForEdit();
    current.mId.mMode = PresetDataId::eMode_Single;
    current.mChildren.clear();
    f.Clear();
    f.multi->OnPresetLoaded();
    EXPECT_EQ(f.Groups(), (std::vector<int> {0, 0, 0}));
    // All parts are now in group 0, yet just the first is reported as on: a single preset has no
    // further parts to switch.
    EXPECT_EQ(f.states, (States {{0, 1}, {1, 0}, {2, 0}}));
    EXPECT_FALSE(f.PartAt(0).loader->isEnabled());
    EXPECT_FALSE(f.PartAt(0).next->isVisible());
    EXPECT_FALSE(f.PartAt(0).group->isVisible());
}

TEST(PresetMultiLoader, ARowWithoutGroupLabelIsAGroupOfItsOwnAndARowWithoutLoaderFailsTheBuild)
{
    // Row 2 holds "Acid Line" like row 1. Without a label it does not join group 0 but gets group
    // 1, which moves "My Bass" on to group 2.
    MultiGui f(R"(single-type="voice")", 2);
    ASSERT_TRUE(f.built) << f.gui.Error();
    EXPECT_EQ(f.Groups(), (std::vector<int> {0, 1, 2}));

    testfixtures::PresetLibraryGui broken;
    // nb-child promises two rows and one is given, so the search for the second loader fails, and
    // the error names the missing title.
    EXPECT_FALSE(broken.gui.Build(testfixtures::MessagePopupElement() + testfixtures::SavePopupElement() +
                                  R"(<presetmultiloader title="Multi" x="0" y="0" w="400" h="200" nb-child="2">)" +
                                  Row(1, true) + "</presetmultiloader>"));
    EXPECT_NE(
        broken.gui.Error().find("The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single2"),
        std::string::npos)
        << broken.gui.Error();

    testfixtures::PresetLibraryGui noMessages;
    // The rows have reset buttons but the message popup is left out, so the build has to fail.
    EXPECT_FALSE(noMessages.gui.Build(testfixtures::SavePopupElement() + MultiElement(1, "")));
    EXPECT_NE(noMessages.gui.Error().find("Required if you have Reset buttons."), std::string::npos)
        << noMessages.gui.Error();
}

TEST(PresetMultiLoader, GroupNavigationWrapsAndSkipsGroupsWithoutAnEnabledPart)
{
    MultiGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    // Navigation looks at enabled parts, so each part is switched on first.
    for (int i = 0; i < 3; ++i)
        f.PartAt(i).single->SetToggleState(true);
    {
        const auto list = f.multi->BuildGroupList();
        const auto next = PresetMultiLoaderComponent::FindNextEnabledGroup(list.begin(), list);
        // Stops the test here if nothing was found, since the end of the list must not be
        // dereferenced.
        ASSERT_NE(next, list.end());
        EXPECT_EQ(next->groupId, 1);
        const auto own = PresetMultiLoaderComponent::FindEnabledPartOfGroup(0, list);
        ASSERT_NE(own, list.end());
        EXPECT_EQ(own->voiceIndex, 0);
    }
    // The argument is a step and not a group number: 1 goes forward and -1 goes back. From group 0
    // the first call reaches 1, and the second wraps to 0 as there are two groups.
    f.multi->SelectGroup(1);
    EXPECT_EQ(f.multi->GetCurrentGroup(), 1);
    f.multi->SelectGroup(1);
    EXPECT_EQ(f.multi->GetCurrentGroup(), 0) << "forward from the last group wraps";
    f.multi->SelectGroup(-1);
    EXPECT_EQ(f.multi->GetCurrentGroup(), 1) << "backward from the first group wraps";

    // With group 1's only part off, "next" from group 0 finds no other group; the toggle click moves on.
    f.multi->SelectGroup(-1);
    // The step back above has returned to group 0. Now group 1 has no enabled part, so a step
    // forward has nowhere to go and the current group stays.
    f.PartAt(2).single->SetToggleState(false);
    testkit::LogCapture log("gui debug\n");
    f.multi->SelectGroup(1);
    EXPECT_EQ(f.multi->GetCurrentGroup(), 0);
    EXPECT_TRUE(log.Contains("PresetMultiLoaderComponent : No free group - dont change the active one's"));
    f.PartAt(2).single->SetToggleState(true);
    f.multi->SelectGroup(1);
    f.PartAt(2).single->SetToggleState(false);
    // The click handler is called directly, after the toggle has been put in the state a click
    // would have left. Group 1 is current and has just lost its one part, so the handler moves on
    // to group 0.
    f.multi->onSmartComponentClicked(f.PartAt(2).single,
                                     JuceVelmoraLib::DeclarativeUI::SmartComponent::MakeSyntheticMouseEvent());
    EXPECT_EQ(f.multi->GetCurrentGroup(), 0) << "the current group lost its last enabled part";
}

TEST(PresetMultiLoader, AChosenPresetLoadsIntoEveryPartOfTheGroupInOneTransaction)
{
    MultiGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Clear();
    // Taken from the menu after the lists were cleared: building the menu starts no transaction
    // and writes no parameter.
    const PresetDataId bass = f.FromMenu(0, "My Bass");
    f.PartAt(0).loader->mPopupMenu.mSelectedPart = 0;
    f.PartAt(0).loader->SetPreset(bass, true); // emits "ComponentChanged", as a menu choice does
    EXPECT_EQ(f.history.transactions, std::vector<std::string> {"Group 1 Load : My Bass"});
    // The choice was made in the loader of part 0 alone. Part 1 is written too because it shares
    // the group, and the transaction calls that group 1, counted from 1.
    EXPECT_EQ(f.parameters->WrittenParts(), (std::vector<int> {0, 1}));
    EXPECT_EQ(f.ChildNames(), (std::vector<std::string> {"My Bass", "My Bass", "My Bass"}));
    EXPECT_EQ(f.PartAt(1).loader->GetText(), "My Bass");

    // A whole multi preset (a "Filter" entry) is never copied into a part.
    f.Clear();
    PresetDataId whole = bass;
    whole.mMode = PresetDataId::eMode_Multi;
    // Sets the choice directly and then calls the load by hand, so no "ComponentChanged" is
    // involved. Part -1 is what entries of the Filter section carry.
    f.PartAt(2).loader->mPopupMenu.mSelectedPreset = whole;
    f.PartAt(2).loader->mPopupMenu.mSelectedPart = -1;
    testkit::LogCapture log("gui debug\n");
    f.multi->LoadPresetIntoGroup(f.PartAt(2).loader->GetNameUtf8());
    EXPECT_TRUE(log.Contains("Cannot copy a complete multi into a part of a multi"));
    EXPECT_TRUE(f.parameters->applied.empty());
    // The refusal comes before a transaction is opened, so no empty one is left in the history.
    EXPECT_TRUE(f.history.transactions.empty());
}

TEST(PresetMultiLoader, PreviousAndNextStepThroughTheLoaderMenuWithoutWrapping)
{
    MultiGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    JuceVelmoraLib::PresetPopupMenu& menu = f.PartAt(2).loader->mPopupMenu;
    menu.ShowPopupMenu(JuceVelmoraLib::PresetPopupMenu::kPackMenu, false);
    // One entry per preset, in menu order (a preset shows in more than one section).
    std::vector<JuceVelmoraLib::PresetPopupMenu::Entry> entries;
    for (const auto& entry : menu.mEntries)
        if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.mId == entry.mId; }))
            entries.push_back(entry);
    ASSERT_GE(entries.size(), 2u);
    // The buttons step through this list. Were a preset in it twice, a step could land on the same
    // preset again, and the checks against entries[1] and the last entry would not hold.
    menu.mEntries = entries;

    // Sets the starting point without loading it, so the single transaction counted below belongs
    // to the click.
    menu.mSelectedPreset = entries[0].mId;
    f.Clear();
    MultiGui::ClickOn(*f.PartAt(2).next);
    EXPECT_EQ(menu.mSelectedPreset, entries[1].mId);
    EXPECT_EQ(f.history.transactions.size(), 1u);
    // Part 2 is alone in its group, so the step writes no other part.
    EXPECT_EQ(f.parameters->WrittenParts(), std::vector<int> {2});

    f.Clear();
    MultiGui::ClickOn(*f.PartAt(2).previous);
    EXPECT_EQ(menu.mSelectedPreset, entries[0].mId);
    f.Clear();
    MultiGui::ClickOn(*f.PartAt(2).previous);
    EXPECT_EQ(menu.mSelectedPreset, entries[0].mId) << "no step back from the first entry";
    menu.mSelectedPreset = entries.back().mId;
    MultiGui::ClickOn(*f.PartAt(2).next);
    EXPECT_EQ(menu.mSelectedPreset, entries.back().mId) << "no step on from the last entry";
    // Covers both clicks at the ends of the list: the history was last cleared before the first of
    // them, and neither opened a transaction.
    EXPECT_TRUE(f.history.transactions.empty());
}

TEST(PresetMultiLoader, AssigningAPartCopiesItsNewGroupAndTheUndoStepOutlivesNothing)
{
    // Assigning copies parameter values from part to part, which needs the voice instrument with
    // its "Voice1_" names.
    MultiGui f(R"(single-type="voice")", 0, kVoiceInstrument);
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Clear();
    MultiGui::ClickOn(*f.PartAt(2).group);
    ASSERT_EQ(f.runner.mMenus.size(), 1u);
    std::vector<std::string> texts;
    for (const Runner::MenuItem& item : Runner::ItemsOf(f.runner.mMenus.back().mMenu))
        texts.push_back(item.mText + "=" + std::to_string(item.mId));
    // Each group's item id is its number counted from 1. The id after the last group, here 3,
    // creates a new one.
    EXPECT_EQ(texts, (std::vector<std::string> {"G1: Acid Line=1", "G2: My Bass=2", "Create New group=3"}));
    f.runner.AnswerMenu(0);
    EXPECT_TRUE(f.history.steps.empty()) << "a dismissed menu records nothing";

    MultiGui::ClickOn(*f.PartAt(2).group);
    // Answer 1 stands for group 0, so the third part joins the two "Acid Line" parts and takes
    // over their preset.
    f.runner.AnswerMenu(1);
    EXPECT_EQ(f.Groups(), (std::vector<int> {0, 0, 0}));
    EXPECT_EQ(f.PartAt(2).group->GetText(), "1");
    EXPECT_EQ(f.ChildNames(), (std::vector<std::string> {"Acid Line", "Acid Line", "Acid Line"}));
    EXPECT_EQ(f.parameters->WrittenParts(), std::vector<int> {2}) << "part 1's values copied onto part 3";
    EXPECT_EQ(f.history.Texts(), std::vector<std::string> {"Assign Voice 3 to Group : 2 --> 1"});

    // Back to its old group, now empty: the shared name takes the group's suffix.
    EXPECT_TRUE(f.history.UndoLast());
    EXPECT_EQ(f.Groups(), (std::vector<int> {0, 0, 1}));
    // The part is alone in its old group again but still holds "Acid Line". The suffix tells it
    // from the preset of the same name in group 0.
    EXPECT_EQ(f.PartAt(2).preset.mName, "Acid Line (1)");
    EXPECT_TRUE(f.PartAt(2).nameSuffixed);
    EXPECT_EQ(f.history.steps.size(), 1u) << "an undo records no step of its own";

    // Once the panel is gone, the recorded step does nothing.
    f.gui.Find("Holder")->TakeNamedChild("Multi", false).reset();
    // The recorded functions live in the history and outlast the panel. They have to notice that
    // it is gone, and they return false instead of touching it.
    EXPECT_FALSE(f.history.UndoLast());
    EXPECT_FALSE(f.history.steps.back().redo());
}

TEST(PresetMultiLoader, RenamingAGroupRenamesEachOfItsPartsWithAStepEach)
{
    MultiGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Clear();
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(f.multi->GetSlot("SetSingleName", slot));
    f.multi->RenameGroup("Twin", 1);
    // "My Bass" is in the other group and keeps its name.
    EXPECT_EQ(f.ChildNames(), (std::vector<std::string> {"Twin", "Twin", "My Bass"}));
    EXPECT_EQ(f.history.Texts(), (std::vector<std::string> {"Single 2 rename : Acid Line --> Twin",
                                                            "Single 2 rename : Acid Line --> Twin"}));
    // A rename counts as an edit, so the loader shows the new name with the star.
    EXPECT_EQ(f.PartAt(0).loader->GetText(), "Twin*");
    // One undo gives both parts their old name back, although two steps were recorded. The count
    // of 2 below stays because UndoLast leaves the step in the list.
    EXPECT_TRUE(f.history.UndoLast());
    EXPECT_EQ(f.ChildNames(), (std::vector<std::string> {"Acid Line", "Acid Line", "My Bass"}));
    EXPECT_EQ(f.history.steps.size(), 2u);
}

TEST(PresetMultiLoader, APartSavedFromThePopupIsWrittenAndLoadedIntoItsGroup)
{
    MultiGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto* popup = f.gui.Find<PresetSavePopup>("PresetSavePopup");
    ASSERT_NE(popup, nullptr);
    MultiGui::ClickOn(*f.PartAt(1).save);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetListener(), f.multi);
    EXPECT_EQ(popup->GetNameEditor()->GetText(), "Acid Line");

    // Id 10 is the first parameter of part 1, the part being saved. The value is set before OK is
    // clicked, so that it can be found again in the written file.
    f.parameters->values[10] = 0.75f;
    f.Clear();
    popup->GetNameEditor()->SetTextBoxText("Part Two");
    popup->GetPackSelector()->SetText("Mine");
    MultiGui::ClickOn(*popup->GetOkButton());
    EXPECT_FALSE(popup->isVisible());
    // Factory is false for a saved part, so it lands in the User folder, under the chosen pack and
    // with the typed name.
    const std::filesystem::path file = f.dir.Path() / "Zorvek/User/Mine/Part Two";
    ASSERT_TRUE(std::filesystem::exists(file));
    PresetData written;
    ASSERT_TRUE(PresetData::ReadPresetFile(file.string(), written, 0));
    EXPECT_EQ(written.mId.mMode, PresetDataId::eMode_Single);
    // Looks for the value under whatever name it has, so the test does not depend on how a part's
    // parameters are named in a preset of its own.
    EXPECT_NE(std::find_if(written.mParamValues.begin(), written.mParamValues.end(),
                           [](const auto& value) { return value.second == 0.75f; }),
              written.mParamValues.end())
        << "part 2's values as a preset of its own";
    // The saved preset is loaded into the whole group: part 0 takes the new name along with part
    // 1, and both are written. "My Bass" stays.
    EXPECT_EQ(f.ChildNames(), (std::vector<std::string> {"Part Two", "Part Two", "My Bass"}));
    EXPECT_EQ(f.parameters->WrittenParts(), (std::vector<int> {0, 1}));

    // The panel goes before the popup: nothing reaches it.
    MultiGui::ClickOn(*f.PartAt(1).save);
    f.gui.Find("Holder")->TakeNamedChild("Multi", false).reset();
    // The panel must take itself off the popup when it is destroyed, or the click on OK below
    // would call a deleted listener.
    EXPECT_EQ(popup->GetListener(), nullptr);
    MultiGui::ClickOn(*popup->GetOkButton());
}

TEST(PresetMultiLoader, ResetAsksThenLoadsTheResetPresetOrTheDefaults)
{
    for (const bool named : {true, false})
    {
        SCOPED_TRACE(named ? "reset preset" : "defaults");
        MultiGui f(named ? R"(single-type="voice" reset-preset-name="Init")" : R"(single-type="voice")");
        ASSERT_TRUE(f.built) << f.gui.Error();
        auto* message = f.gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
        // Id 20 is the first parameter of part 2. A value other than 0 makes the reset visible,
        // and Clear leaves it in place.
        f.parameters->values[20] = 0.5f;
        f.Clear();
        MultiGui::ClickOn(*f.PartAt(2).reset);
        ASSERT_TRUE(message->isVisible());
        EXPECT_EQ(message->mTitleElement->GetText(), "Reset");
        EXPECT_EQ(message->mMessageElement->GetText(), "Are you sure you want to reset this voice?");
        EXPECT_EQ(message->mButtons[0].button->GetText(), "Reset");
        // Button 1 cancels and button 0 confirms. The question is asked again afterwards, as the
        // cancelled one is used up.
        MultiGui::ClickOn(*message->mButtons[1].button);
        EXPECT_TRUE(f.resets.empty()) << "Cancel resets nothing";

        MultiGui::ClickOn(*f.PartAt(2).reset);
        MultiGui::ClickOn(*message->mButtons[0].button);
        EXPECT_EQ(f.resets, std::vector<int> {2});
        EXPECT_EQ(f.parameters->WrittenParts(), std::vector<int> {2});
        // In both runs the value comes out as 0, which is what the parameter fake writes for a
        // name that the applied preset does not hold.
        EXPECT_FLOAT_EQ(f.parameters->values[20], 0.0f);
        // A reset preset gives the part its name. A reset to the defaults changes the values and
        // leaves the name as it was.
        EXPECT_EQ(f.ChildNames()[2], named ? "Init" : "My Bass");
    }
}
