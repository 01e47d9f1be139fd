// The modulation manager on a matrix of 3 sources and 4 destinations: matrix ids, hover and focus rebinding of
// the destination controls and the amount controls, source colours, the removal menu, group slots and group
// signals, stray hover indexes, and the declaration errors.
#include "jucevelmoralib/src/actions/ModulationManager.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"
#include "jucevelmoralib/src/widgets/sliders/features/ModulationManagerDest.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/BuilderFakes.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::ButtonControlled;
using JuceVelmoraLib::ModulationManager;
using namespace actiontest;
using testkit::gui::ScriptedModalRunner;

namespace
{
// The source parameter lists one more option than this, because its option 0 is "None". With 3
// sources it holds 4 values, and the manager refuses to build when the two don't agree.
constexpr int kSrcs = 3;
constexpr int kDests = 4;
constexpr std::int32_t kCurrentSrc = 1;
constexpr std::int32_t kCurrentDest = 2;
// The matrix takes 12 consecutive ids from here, 100 to 111, and 12 more from kActivated, 200 to
// 211. The two blocks must not overlap, or a cell's amount and activation would share a parameter.
constexpr std::int32_t kAmount = 100;
constexpr std::int32_t kActivated = 200;

// A modulatable control: entry 0 shows the amount, entry 1 the activation.
class Dest : public SmartComponent, public IViewControlled, public JuceVelmoraLib::ModulationManagerDest
{
public:
    // Every destination starts bound to the first cell of both blocks. The order of the two ids
    // has to match GetAmountParamIndex and GetActivationParamIndex below, since the tests read the
    // rebound ids through entries 0 and 1.
    Dest(const std::string& name, IParameterControllerGenerator* generator)
        : SmartComponent(name), IViewControlled(generator, std::vector<std::int32_t> {kAmount, kActivated}, this)
    {
    }
    // The connections are dropped here because mLit belongs to this class and is destroyed before
    // the SmartComponent base, so waiting for the base destructor would be too late for it.
    ~Dest() override { DisconnectAll(); }
    void UpdateViewFromModel(std::int32_t) override {}
    int GetAmountParamIndex() override { return 0; }
    int GetActivationParamIndex() override { return 1; }
    int GetAssignedParamIndex() override { return -1; }
    void SetDestinationIndex(std::uint64_t index) override { mIndex = index; }
    // An amount equal to this value counts as no modulation. Both 0.2 and 0.8 are therefore
    // assigned amounts, while 0.5 is not.
    float GetNeutralAmount() override { return 0.5f; }
    void SetModulationActive(bool active) override { mShown = active; }

    // Starts outside the valid range 0 to 3, so a destination that was never given its index
    // cannot pass the index check by accident.
    std::uint64_t mIndex = 99;
    bool mShown = false;
    Signal<void(std::int32_t)> mLit;
};

// A per-source amount knob.
class Knob : public SmartComponent, public IViewControlled
{
public:
    Knob(const std::string& name, IParameterControllerGenerator* generator)
        : SmartComponent(name), IViewControlled(generator, kAmount, this)
    {
    }
    void UpdateViewFromModel(std::int32_t) override {}
};

// A misc member with a slot that records and a signal the test drives.
class Member : public SmartComponent
{
public:
    explicit Member(const std::string& name, std::vector<std::string>& journal) : SmartComponent(name)
    {
        // The slot keeps a reference to the journal, so the journal has to outlive the member. It
        // does in this fixture, where the journal belongs to the base class and the members to the
        // derived one.
        RegisterSlot<void(std::int32_t)>(
            "Flash", [this, &journal](std::int32_t v) { journal.push_back(GetNameUtf8() + " " + std::to_string(v)); });
        RegisterSignal<void(std::int32_t)>("Lit", &mLit);
    }
    ~Member() override { DisconnectAll(); }
    Signal<void(std::int32_t)> mLit;
};

// Builds the parameters and controls that the XML refers to by name. Each test then makes its own
// manager as a local, which is destroyed before the controls held here.
class Matrix : public ActionFixture
{
protected:
    Matrix()
    {
        // A list parameter stores option / (options - 1). Source s is option s + 1 of 0 to 3, so
        // source 0 is 1/3 and source 2 is 1.0. Destination d is (d + 1) / 4, so destination 2 is
        // 0.75.
        generator.mParameters[kCurrentSrc] = testkit::gui::Items({"None", "LFO", "Env", "Seq"}, 0);
        generator.mParameters[kCurrentSrc].name = "ModSrc";
        generator.mParameters[kCurrentDest] = testkit::gui::Items({"None", "D1", "D2", "D3", "D4"}, 0);
        generator.mParameters[kCurrentDest].name = "ModDest";
        for (int i = 0; i < kSrcs * kDests; ++i)
        {
            auto& amount = generator.mParameters[kAmount + i];
            amount.name = "Amt" + std::to_string(i);
            // Every amount starts at the neutral 0.5, so no routing is assigned until a test
            // changes a cell. The default is set to the same value.
            amount.value = amount.defaultValue = 0.5f;
            auto& active = generator.mParameters[kActivated + i];
            active.name = "Act" + std::to_string(i);
            // Every cell starts active, so a 0 seen later comes from the test or from a mute.
            active.value = 1.0f;
        }
        for (int s = 0; s < kSrcs; ++s)
        {
            srcButtons.push_back(
                std::make_unique<ButtonControlled>("src" + std::to_string(s), true, &generator, kCurrentSrc));
            Add(*srcButtons.back());
            knobs.push_back(std::make_unique<Knob>("amt" + std::to_string(s), &generator));
            Add(*knobs.back());
        }
        for (int d = 0; d < kDests; ++d)
        {
            dests.push_back(std::make_unique<Dest>("dest" + std::to_string(d), &generator));
            Dest& dest = *dests.back();
            // The slot is added here because Dest knows nothing of the journal. Holding a
            // reference to dest is sound since the object lives on the heap: when the vector
            // grows, only the owning pointers move.
            dest.RegisterSlot<void(std::int32_t)>("Flash", [this, &dest](std::int32_t v) {
                journal.push_back(dest.GetNameUtf8() + " " + std::to_string(v));
            });
            dest.RegisterSignal<void(std::int32_t)>("Lit", &dest.mLit);
            Add(dest);
            selects.push_back(
                std::make_unique<ButtonControlled>("sel" + std::to_string(d), true, &generator, kCurrentDest));
            Add(*selects.back());
        }
        for (int m = 0; m < 2; ++m)
        {
            members.push_back(std::make_unique<Member>("misc" + std::to_string(m), journal));
            Add(*members.back());
        }
    }

    // Only a raw pointer is registered, under the component's own name. That name is what title,
    // amount and select attributes in the XML are looked up by, so it must be registered before
    // the manager is created.
    void Add(SmartComponent& component) { context.mComponents[component.GetNameUtf8()] = &component; }

    // Without the destination parameter the manager still builds, and the number of dest nodes is
    // then free of the four options of ModDest. The error cases use this to declare just one or
    // two destinations.
    static std::string Params(bool withDest = true)
    {
        std::string xml = R"(<multiple_params title="first-amount" param="Amt0"/>)"
                          R"(<multiple_params title="current-mod-src" param="ModSrc"/>)"
                          R"(<multiple_params title="first-activated" param="Act0"/>)";
        if (withDest)
            xml += R"(<multiple_params title="current-mod-dest" param="ModDest"/>)";
        return xml;
    }

    // Sources 0..2 (source 2 in group 7), destinations 0..3 (destination 3 twice in group 1), two misc members.
    static std::string Body(const std::string& extra = {})
    {
        std::string xml = Params();
        // Only source 2 gets a group. The others leave the attribute out and so carry group 0,
        // which no group slot or signal in these tests addresses.
        for (int s = 0; s < kSrcs; ++s)
            xml += "<src title=\"src" + std::to_string(s) + "\" amount=\"amt" + std::to_string(s) + "\"" +
                   (s == 2 ? " group=\"7\"" : "") + "/>";
        // Destination 3 names group 1 twice on purpose, so that a group call which doesn't filter
        // duplicates would reach it two times.
        for (int d = 0; d < kDests; ++d)
            xml += "<dest title=\"dest" + std::to_string(d) + "\" select=\"sel" + std::to_string(d) + "\"" +
                   (d == 3 ? " group=\"1,1\"" : "") + "/>";
        xml += R"(<misc title="misc0" group="1"/><misc title="misc1" group="3"/>)";
        return xml + extra;
    }

    std::unique_ptr<ModulationManager> Make(const std::string& attributes = R"( hover-on-src="1" allow-rm-popup="1")",
                                            const std::string& body = Body())
    {
        auto manager = ModulationManager::Create(
            Parse("<modulationmanager" + attributes + ">" + body + "</modulationmanager>"), "mods", context);
        // Replaces the real timer with a record of the requested ids. No time passes in these
        // tests: a test checks that a timer was asked for and then calls timerCallback itself.
        manager->mStartTimer = [this](int id) { timers.push_back(id); };
        // Connected after creation, so nothing sent while the manager is being built is journaled.
        // Each focus change then appears as "focus.Int n", with n the source index plus one and 0
        // for no source.
        SignalConnector(*manager, focus).Connect("FocusedSrc", "Int");
        return manager;
    }

    // Gives direct access to the stored value, with the same destination-major layout as the
    // manager: source 1 on destination 2 is 100 + 2 * 3 + 1 = 107. A write through this reference
    // notifies nobody, so a test that needs a reaction must trigger it.
    float& Amount(int s, int d) { return generator.mParameters[kAmount + d * kSrcs + s].value; }
    float& Active(int s, int d) { return generator.mParameters[kActivated + d * kSrcs + s].value; }

    ScriptedModalRunner runner;
    std::vector<std::unique_ptr<ButtonControlled>> srcButtons;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<Dest>> dests;
    std::vector<std::unique_ptr<ButtonControlled>> selects;
    std::vector<std::unique_ptr<Member>> members;
    Recorder focus {"focus", journal};
    std::vector<int> timers;
};
} // namespace

TEST_F(Matrix, MatrixIdsAreDestinationMajorAndStrayIndexesGiveMinusOne)
{
    auto manager = Make();
    testkit::LogCapture log("param debug\n");
    struct Case
    {
        std::int64_t src, dest;
        std::int32_t id;
    };
    // The id is first + dest * 3 + src, so {2, 3} gives 100 + 9 + 2 = 111, the last cell. The
    // range check matters most for {3, 0}: unchecked it would give 103, which is a real cell,
    // source 0 on destination 1.
    for (const Case& c : {Case {1, 2, 107}, Case {0, 0, 100}, Case {2, 3, 111}, Case {3, 0, -1}, Case {0, 4, -1},
                          Case {-2, 0, -1}, Case {0, -1, -1}})
        EXPECT_EQ(manager->MatrixParamId(kAmount, c.src, c.dest), c.id) << c.src << "," << c.dest;
    EXPECT_TRUE(log.Contains("ModulationManager: out of range src index."));
    EXPECT_TRUE(log.Contains("ModulationManager: out of range dest index."));
    // A first id of -1 gives -1 even for valid indexes, instead of being used as the base of the
    // sum.
    EXPECT_EQ(manager->MatrixParamId(-1, 0, 0), -1);
    // Destinations know their index; each destination is represented by its first control.
    for (int d = 0; d < kDests; ++d)
    {
        EXPECT_EQ(dests[static_cast<size_t>(d)]->mIndex, static_cast<std::uint64_t>(d));
        EXPECT_EQ(manager->GetDestByIndex()[static_cast<size_t>(d)]->mComponent, dests[static_cast<size_t>(d)].get());
    }
    // The select buttons write their own source or destination.
    EXPECT_FLOAT_EQ(srcButtons[2]->mStateOnValue, 1.0f);
    // Destination 1 is option 2 of 0 to 4 because of the leading "None", hence 2/4 = 0.5. In the
    // same way source 2 above is option 3 of 3, hence 1.0.
    EXPECT_FLOAT_EQ(selects[1]->mStateOnValue, 0.5f);
}

TEST_F(Matrix, HoveringASourceRebindsAndShowsTheDestinationsAndLeavingRestoresTheCurrentSource)
{
    auto manager = Make();
    // Marks one cell with a value found nowhere else, so reading 0.9 from destination 2 later
    // proves that its controller moved to id 107 along with the id.
    Amount(1, 2) = 0.9f;
    TakeJournal();
    manager->onMouseEnter(srcButtons[1].get(), testkit::gui::MakeMouseEvent(*srcButtons[1], {1, 1}));
    EXPECT_EQ(timers, (std::vector<int> {0}));
    // Nothing moves before the timer fires.
    EXPECT_EQ(dests[0]->GetParamIdFromIdx(0), kAmount);
    manager->timerCallback(0);
    // Source 1 is reported as 2, since 0 is kept for no source.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"focus.Int 2"}));
    // Hovering moves both entries of each destination to the column of source 1: amounts 101, 104,
    // 107, 110 and activations 201, 204, 207, 210. All four are shown, although only destination 2
    // has an assigned amount.
    for (int d = 0; d < kDests; ++d)
    {
        const Dest& dest = *dests[static_cast<size_t>(d)];
        EXPECT_EQ(dest.GetParamIdFromIdx(0), kAmount + d * kSrcs + 1) << d;
        EXPECT_EQ(dest.GetParamIdFromIdx(1), kActivated + d * kSrcs + 1) << d;
        EXPECT_TRUE(dest.mShown) << d;
    }
    EXPECT_FLOAT_EQ(dests[2]->GetParamController(-1).GetValue(), 0.9f);

    manager->onMouseExit(srcButtons[1].get(), testkit::gui::MakeMouseEvent(*srcButtons[1], {1, 1}));
    // Leaving is delayed like entering: the previous state comes back when the timer fires. No
    // source is current here, so restoring means that no destination shows a modulation.
    manager->timerCallback(0);
    // Once from the timer, once from showing the current source again.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"focus.Int 0", "focus.Int 0"}));
    for (const auto& dest : dests)
        EXPECT_FALSE(dest->mShown);

    // Hovering an amount control changes nothing while no destination is selected.
    timers.clear();
    manager->onMouseEnter(knobs[0].get(), testkit::gui::MakeMouseEvent(*knobs[0], {1, 1}));
    EXPECT_TRUE(timers.empty());
}

TEST_F(Matrix, SelectingADestinationClearsTheSourceRebindsTheAmountKnobsAndColoursTheSources)
{
    auto manager = Make(R"( hover-on-src="1" signal-assigned-to-dst="1" src-color-assigned="FFFF0000")"
                        R"( src-color-default="FF202020")");
    SignalConnector(*manager, focus).Connect("SrcAssignedToCurrentDst", "IntInt");
    SignalConnector(*manager, focus).Connect("AtLeastOneSrcAssignedToCurrentDst", "Int");
    // One amount lies below the neutral 0.5 and one above, and both must count as assigned. Source
    // 1 stays at 0.5 and acts as the unassigned case.
    Amount(0, 2) = 0.2f;
    Amount(2, 2) = 0.7f;
    // 1/3 is option 1, which is source 0. A current source is needed first, so that the next step
    // has something to clear.
    manager->SetValueOf(kCurrentSrc, 1.0f / 3.0f, true);
    EXPECT_EQ(manager->GetCurrentSrc(), 0);
    TakeJournal();

    // 3/4 is option 3, which is destination 2. Source and destination selection exclude each
    // other, so the source parameter is also written back to 0, its "None" option, and not just
    // cleared inside the manager.
    manager->SetValueOf(kCurrentDest, 3.0f / 4.0f, true);
    EXPECT_EQ(manager->GetCurrentDest(), 2);
    EXPECT_EQ(manager->GetCurrentSrc(), -1);
    EXPECT_FLOAT_EQ(generator.mParameters[kCurrentSrc].value, 0.0f);
    // Each knob keeps its source and takes the row of the selected destination: 106, 107 and 108.
    for (int s = 0; s < kSrcs; ++s)
        EXPECT_EQ(knobs[static_cast<size_t>(s)]->GetParamIdFromIdx(0), kAmount + 2 * kSrcs + s);
    EXPECT_EQ(srcButtons[0]->Background().GetColour().getARGB(), 0xFFFF0000u);
    EXPECT_EQ(srcButtons[1]->Background().GetColour().getARGB(), 0xFF202020u);
    EXPECT_EQ(srcButtons[2]->Background().GetColour().getARGB(), 0xFFFF0000u);
    const std::vector<std::string> signals = TakeJournal();
    // Only presence is checked, so the order of the signals stays free. In the pairs the first
    // number tells whether the source is assigned and the second is the source index: "0 1" means
    // source 1 is not assigned.
    for (const char* expected : {"focus.Int 1", "focus.IntInt 1 0", "focus.IntInt 0 1", "focus.IntInt 1 2"})
        EXPECT_NE(std::find(signals.begin(), signals.end(), expected), signals.end()) << expected;
    for (const auto& dest : dests)
        EXPECT_FALSE(dest->mShown);

    // An amount change recolours that source's buttons, whichever destination it is on.
    Amount(1, 0) = 0.6f;
    SignalSlotEntry entry;
    ASSERT_TRUE(knobs[1]->GetSignal("ParameterValueChangedWithParamId", entry));
    // The slot is called by hand because the write to the amount above notifies nobody. Id 101
    // resolves to source 1 on destination 0, and the button turns red even though destination 2 is
    // selected and its own amount for source 1 is neutral.
    Call<void(std::int32_t, float)>(*manager, "SrcAmountChanged", kAmount + 0 * kSrcs + 1, 0.6f);
    EXPECT_EQ(srcButtons[1]->Background().GetColour().getARGB(), 0xFFFF0000u);
    // An id outside the amount block is ignored.
    Call<void(std::int32_t, float)>(*manager, "SrcAmountChanged", kActivated, 0.0f);
    EXPECT_EQ(srcButtons[1]->Background().GetColour().getARGB(), 0xFFFF0000u);
}

TEST_F(Matrix, TheRemovalMenuListsTheAssignedSourcesAndRemovesTheChosenRouting)
{
    auto manager = Make();
    // Clicks the select button of destination d with the right button. The menu is only recorded
    // by the runner, so its answer comes in a separate later step.
    auto rightClick = [&](int d) {
        testkit::gui::MouseOptions options;
        options.modifiers = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
        auto& select = *selects[static_cast<size_t>(d)];
        manager->onSmartComponentClicked(&select, testkit::gui::MakeMouseEvent(select, {1, 1}, options));
    };
    // Reads the latest menu only. Items without text are left out, and a disabled item gets "
    // (off)", so one comparison covers both wording and state.
    auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& item : ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu))
            if (!item.mText.empty())
                out.push_back(item.mText + (item.mEnabled ? "" : " (off)"));
        return out;
    };
    rightClick(1);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    EXPECT_EQ(texts(), (std::vector<std::string> {"No modulation assigned (off)"}));

    // One assigned source gives one removal entry, named after the source parameter's option text.
    // "Remove All" is absent here and appears only once a second source is assigned.
    Amount(0, 1) = 0.8f;
    rightClick(1);
    EXPECT_EQ(texts(), (std::vector<std::string> {"Remove LFO", "Mute All", "Unmute All"}));

    Amount(2, 1) = 0.1f;
    // Source 2 is muted but must still be listed, because assignment depends on the amount and not
    // on the activation.
    Active(2, 1) = 0.0f;
    rightClick(1);
    EXPECT_EQ(texts(), (std::vector<std::string> {"Remove LFO", "Remove Seq", "Mute All", "Unmute All", "Remove All"}));
    // Answers count from 1 in menu order, so 2 is "Remove Seq". Removal puts back the neutral
    // amount and also the activation, so the muted cell returns to 1.0, while the other source
    // keeps its 0.8.
    ASSERT_TRUE(runner.AnswerMenu(2));
    EXPECT_FLOAT_EQ(Amount(2, 1), 0.5f);
    EXPECT_FLOAT_EQ(Active(2, 1), 1.0f);
    EXPECT_FLOAT_EQ(Amount(0, 1), 0.8f);

    rightClick(1);
    ASSERT_TRUE(runner.AnswerMenu(2)); // "Mute All" with one source left
    // Muting writes only the activation. The amount stays at 0.8, so the routing is still assigned
    // and can be unmuted.
    EXPECT_FLOAT_EQ(Active(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(Amount(0, 1), 0.8f);

    // An answer arriving after the manager is gone does nothing.
    rightClick(1);
    // The manager goes while its menu is still open. Answer 1 would be "Remove LFO" and would
    // reset the amount to 0.5, so the 0.8 checked below shows that the late answer had no effect.
    manager.reset();
    EXPECT_TRUE(runner.AnswerMenu(1));
    EXPECT_FLOAT_EQ(Amount(0, 1), 0.8f);
}

TEST_F(Matrix, GroupSlotsReachTheirMembersOnceAndGroupSignalsFollowOrAndAnd)
{
    const std::string groups = R"(<slot title="FlashGroups" slot="Flash" type="int" transfer-to-group="1,3"/>)"
                               R"(<signal title="AnyLit" signal="Lit" type="int" combine="Or" from-group="1,3"/>)"
                               R"(<signal title="AllLit" signal="Lit" type="int" combine="And" from-group="1, 3"/>)";
    auto manager = Make("", Body(groups));
    Call<void(std::int32_t)>(*manager, "FlashGroups", 7);
    // dest3 is in group 1 twice and hears the call once; the source buttons are in groups 0 and 7.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"dest3 7", "misc0 7", "misc1 7"}));

    SignalConnector(*manager, focus).Connect("AnyLit", "Int");
    // A second recorder is needed because the journal names the receiver and its slot, not the
    // signal. With one recorder the two combined signals would look alike.
    Recorder all("all", journal);
    SignalConnector(*manager, all).Connect("AllLit", "Int");
    // Groups 1 and 3 hold three emitters: dest3, misc0 and misc1. The first event sends both
    // results, even the 0 of And. After that a result is sent only when it changes, which is why
    // misc1 below adds nothing.
    members[0]->mLit(1);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"focus.Int 1", "all.Int 0"}));
    members[1]->mLit(1);
    EXPECT_TRUE(TakeJournal().empty());
    // Any non-zero value counts as on. The 2 completes the And, and the signal carries the
    // combined 1, not the emitter's own value.
    dests[3]->mLit(2);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"all.Int 1"}));
    members[0]->mLit(0);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"all.Int 0"}));
    members[1]->mLit(0);
    // The Or falls only with the last emitter that was on. The And has been 0 since misc0 went
    // off, so it stays silent.
    dests[3]->mLit(0);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"focus.Int 0"}));
    EXPECT_EQ(manager->GetInternalDispatchers().size(), 3u);
}

TEST_F(Matrix, AGroupSignalDeclaredTwiceKeepsOneLiveSignal)
{
    const std::string groups = R"(<signal title="Lit" signal="Lit" type="int" combine="Or" from-group="1"/>)"
                               R"(<signal title="Lit" signal="Lit" type="int" combine="Or" from-group="3"/>)";
    testkit::LogCapture log("internal warning\n");
    auto manager = Make("", Body(groups));
    EXPECT_EQ(log.Containing("signal is registered for the second time : Lit").size(), 1u);
    SignalConnector(*manager, focus).Connect("Lit", "Int");
    // Both declarations reach the one signal still registered.
    members[0]->mLit(1);
    // misc0 is in group 1 and misc1 in group 3, so each reaches the signal through a different
    // declaration. Each declaration combines its own emitters, hence two reports of 1. A single Or
    // over both groups would have sent only one.
    members[1]->mLit(1);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"focus.Int 1", "focus.Int 1"}));
}

TEST_F(Matrix, AStrayHoveredSourceChangesNothingAndALockedSourceHidesWhereItIsNotAssigned)
{
    auto manager = Make();
    testkit::LogCapture log("param debug\n");
    TakeJournal();
    // -1 is the valid index for no source, so -2 is the first stray value below the range and 3
    // the first above it. Neither may request a timer.
    Call<void(std::int32_t)>(*manager, "SetCurrentSrcHovered", -2);
    Call<void(std::int32_t)>(*manager, "SetCurrentSrcHovered", kSrcs);
    EXPECT_TRUE(timers.empty());
    // Fired by hand to show that the stray indexes left no pending source behind: the result is
    // the same as with nothing hovered.
    manager->timerCallback(0);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"focus.Int 0", "focus.Int 0"}));
    EXPECT_EQ(dests[0]->GetParamIdFromIdx(0), kAmount);
    EXPECT_TRUE(log.Contains("ModulationManager: out of range src index."));

    Call<void(std::int32_t)>(*manager, "SetCurrentSrcHovered", 2);
    EXPECT_EQ(timers, (std::vector<int> {0}));
    manager->timerCallback(0);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"focus.Int 3"}));

    // Source 2 current and locked: shown only where it is assigned.
    Call<void(std::int32_t)>(*manager, "SetCurrentSrcHovered", -1);
    // 1.0 is option 3 of 3, which is source 2. Its amount is then set on destination 1 alone, so
    // the lock must leave exactly one destination shown.
    manager->SetValueOf(kCurrentSrc, 1.0f, true);
    Amount(2, 1) = 0.75f;
    Call<void(std::int32_t, std::int32_t)>(*manager, "LockSrc", 2, 1);
    EXPECT_EQ((std::vector<bool> {dests[0]->mShown, dests[1]->mShown, dests[2]->mShown, dests[3]->mShown}),
              (std::vector<bool> {false, true, false, false}));
    Call<void(std::int32_t, std::int32_t)>(*manager, "LockSrc", 7, 1); // ignored
}

TEST_F(Matrix, DeclarationErrorsNameTheirCause)
{
    struct Case
    {
        const char* what;
        std::string body;
        std::string message;
    };
    // These sources name no amount control, so the attribute is optional. All three are needed in
    // the cases about other errors, or the source count would not match the parameter.
    std::string srcs;
    for (int s = 0; s < kSrcs; ++s)
        srcs += "<src title=\"src" + std::to_string(s) + "\"/>";
    // The expected count includes "None": two sources would need 3 values, but the parameter has
    // 4.
    const std::vector<Case> cases {
        {"one source too few", Params() + R"(<src title="src0"/><src title="src1"/>)",
         "mods: modulationmanager has 2 sources, but the param for current mod source has 4 discrete values. It should "
         "have 3 values. (counting the value 0 for no src)"},
        {"title and select",
         Params() + srcs + R"(<dest title="dest0" select="sel0"/><dest title="dest1" select="dest0"/>)",
         "mods: Component dest0 already used in another select or in a title"},
        {"four groups", Params(false) + srcs + R"(<dest title="dest0" group="1,2,3,4"/>)",
         "mods: dests are currently limited to 3 groups maximum."},
        {"attributes and children", Params(false) + srcs + R"(<dest title="dest0"><dest title="dest1"/></dest>)",
         "[ModulationManager]mods: <dest/> nodes should either have attibutes or child nodes, but not both."},
        {"bad slot type", Params(false) + srcs + R"(<slot title="T" slot="Flash" type="float" transfer-to-group="1"/>)",
         "mods: slot \"type\" must be \"string\", \"int\" or \"void\"."},
        {"one parameter", R"(<multiple_params title="first-amount" param="Amt0"/>)" + srcs,
         "mods: ModulationManager requires at least 2 parameters: first mod amount and current mod src"},
    };
    for (const Case& c : cases)
    {
        const std::string message = testkit::MessageOf([&] {
            ModulationManager::Create(Parse("<modulationmanager>" + c.body + "</modulationmanager>"), "mods", context);
        });
        // Looks for the text inside the message instead of comparing the whole, so the message may
        // carry more context around it.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    // Groups: three items build, a single item fills the rest with zeros.
    auto manager = ModulationManager::Create(
        Parse("<modulationmanager>" + Params(false) + srcs +
              R"(<dest title="dest0" group="4"/><dest title="dest1" group="1,2,3"/></modulationmanager>)"),
        "mods", context);
    // Each destination holds a fixed array of three groups, which is where the limit of three
    // comes from. The unused places are 0, so "4" becomes {4, 0, 0}.
    EXPECT_EQ(manager->GetDestByIndex()[0]->mGroups, (std::array<std::int32_t, 3> {4, 0, 0}));
    EXPECT_EQ(manager->GetDestByIndex()[1]->mGroups, (std::array<std::int32_t, 3> {1, 2, 3}));
}
