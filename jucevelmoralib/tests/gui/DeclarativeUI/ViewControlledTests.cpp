// Parameter-bound views through the fake controller: bindings, the main and current parameter, switching,
// edits, the slots and signals the view adds to its widget, the configuration errors and the MIDI-learn record
// of each binding.
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/FakeParameterController.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>

using JuceVelmoraLib::DeclarativeUI::IViewControlled;
using JuceVelmoraLib::DeclarativeUI::IViewControlledWithParamList;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using testkit::gui::FakeParameterControllerGenerator;

namespace
{
// A widget bound through the mixin; it records the parameters it was told to refresh.
class BoundWidget : public SmartComponent, public IViewControlled
{
public:
    // SmartComponent is the first base, so it is fully constructed by the time this is passed to
    // IViewControlled as the owner. Calls made from within the base constructors cannot reach the
    // override below, so mUpdates holds only refreshes that happen after construction.
    BoundWidget(FakeParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids)
        : SmartComponent("knob"), IViewControlled(generator, ids, this)
    {
    }
    void UpdateViewFromModel(std::int32_t paramId) override { mUpdates.push_back(paramId); }
    using IViewControlled::EmitParameterValueChanged;
    // Ids in the order they arrived, repeats included. Tests read back() for the latest refresh.
    std::vector<std::int32_t> mUpdates;
};

class ViewControlled : public testing::Test
{
protected:
    // Fields start with name, current value and default value. Wave adds a list of five items,
    // which puts them 0.25 apart on the 0 to 1 range, and Name adds a data size of 8 bytes. The
    // fixture is created afresh for each test, so edits to these entries do not carry over.
    void SetUp() override
    {
        generator.mParameters[5] = {"Cutoff", 0.25f, 0.5f};
        generator.mParameters[7] = {"Wave", 0.0f, 0.0f, {"saw", "square", "sub", "noise", "off"}};
        generator.mParameters[9] = {"Name", 0.0f, 0.0f, {}, "", 8};
    }
    // Belongs to the fixture, so it outlives the widgets that the test bodies create on top of it.
    FakeParameterControllerGenerator generator;
};

// Fetches a slot by name and returns a copy of the callable, or an empty function if the name is
// unknown or the signature differs. Signature has to be spelled exactly as the slot stores it:
// asking for void(float) would not find a void(double). Callers test the result before calling it,
// since an empty std::function throws when invoked.
template <class Signature>
std::function<Signature> SlotOf(SmartComponent& component, const std::string& name)
{
    SignalSlotEntry entry;
    if (!component.GetSlot(name, entry))
        return {};
    // The pointer form of any_cast gives null on a type mismatch, where the reference form would
    // throw.
    const auto* held = std::any_cast<std::function<Signature>>(&entry.mHolder);
    return held != nullptr ? *held : std::function<Signature> {};
}
} // namespace

TEST_F(ViewControlled, ConfigurationErrorsNameTheComponent)
{
    SmartComponent owner("mixer");
    struct View : IViewControlled
    {
        using IViewControlled::IViewControlled;
        void UpdateViewFromModel(std::int32_t) override {}
    };
    // An empty id list is accepted by the constructor. The error comes only when the controllers
    // are initialised.
    View empty(&generator, std::vector<std::int32_t> {}, &owner);
    EXPECT_EQ(testkit::MessageOf([&] { empty.InitParamControllers({}); }),
              "Init failed, no param id defined for componentmixer");
    // A missing generator, by contrast, is reported by the constructor itself.
    EXPECT_EQ(testkit::MessageOf([&] { View(nullptr, 5, &owner); }),
              "Init failed, ParameterController Generator is null for component mixer");
    EXPECT_EQ(testkit::MessageOf([&] { empty.GetMidiAssignable(5); }),
              "Calling GetMidiAssignable on IViewControlled \"mixer\" with no parameters.");
    // With no owner to name, the message falls back to the class name as its prefix. The call
    // further down passes an owner and gets "mixer" instead.
    EXPECT_EQ(testkit::MessageOf([] {
                  IViewControlledWithParamList::OrderParamIdsByName(2, {"attack", "decay"}, {5}, {"sustain"}, nullptr);
              }),
              "IViewControlledWithParamList : unsupported parameter sustain");
    EXPECT_EQ(testkit::MessageOf([&] {
                  // Three parameters are announced but only two names are given, so the call is
                  // refused before any ordering can be done.
                  IViewControlledWithParamList::OrderParamIdsByName(3, {"attack", "decay"}, {}, {}, &owner);
              }),
              "mixer : param count and param name incompatible");
    // The result follows the order of the known names, not the order of the ids. Id 5 is labelled
    // "release" and 7 "attack", so attack gets 7, decay has no id and gets -1, and release gets 5.
    EXPECT_EQ(IViewControlledWithParamList::OrderParamIdsByName(3, {"attack", "decay", "release"}, {5, 7},
                                                                {"release", "attack"}, nullptr),
              (std::vector<std::int32_t> {7, -1, 5}));
}

TEST_F(ViewControlled, FirstBoundEntryIsTheActiveOneAndAnUnboundMainParameterThrows)
{
    // An id of -1 reserves an entry without a controller. It keeps its position in the list, so
    // the first entry that can be active is at index 1.
    BoundWidget widget(&generator, {-1, 5, 7});
    const auto& entries = widget.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FALSE(entries[0].mActive);
    EXPECT_EQ(entries[0].mController, nullptr);
    EXPECT_TRUE(entries[1].mActive);
    EXPECT_FALSE(entries[2].mActive);
    EXPECT_TRUE(widget.HasControllers());
    // Asking for -1 means the main parameter, which is the first entry even when that one is
    // unbound. It does not fall through to the active entry, so the lookup throws.
    EXPECT_EQ(testkit::MessageOf([&] { widget.GetParamController(-1); }),
              "An IViewControlled does not have its IParameterController param_id -1");
    // An inactive entry can still be looked up by its own id.
    EXPECT_EQ(widget.GetParamName(7), "Wave");
    EXPECT_EQ(widget.GetActiveParamNames(), std::vector<std::string> {"Cutoff"});
}

// Once a view has been switched, it ignores the id passed to its getters and answers for the
// current entry. Before the first switch, the id still counts.
TEST_F(ViewControlled, SwitchingViewAnswersForItsCurrentParameterWhateverIsAsked)
{
    BoundWidget widget(&generator, {5, 7, 9});
    EXPECT_EQ(widget.GetParamName(-1), "Cutoff"); // plain view: the first entry
    struct Case
    {
        int index;
        int current;
        int active; // -1: none
    };
    // An index outside the list is clamped for display but activates nothing: 5 shows entry 2 and
    // -3 shows entry 0, both with every entry inactive. The cases share one widget, so the last
    // one has to leave entry 2 current for the checks after the loop.
    for (const Case& c : {Case {1, 1, 1}, Case {5, 2, -1}, Case {-3, 0, -1}, Case {2, 2, 2}})
    {
        widget.SwitchToParam(c.index);
        EXPECT_EQ(widget.GetCurrentIndex(), c.current) << c.index;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(widget.GetEntries()[size_t(i)].mActive, i == c.active) << c.index << " " << i;
        // The view is refreshed even when the index was clamped, and with the id of the entry now
        // shown.
        EXPECT_EQ(widget.mUpdates.back(), widget.GetEntries()[size_t(c.current)].mParamId);
    }
    EXPECT_EQ(widget.GetParamName(5), "Name"); // current is entry 2 whatever id is asked
    // Activating an entry by its index also makes it the current one and refreshes it.
    widget.SetParamActive(0, 1);
    EXPECT_EQ(widget.GetCurrentIndex(), 0);
    EXPECT_EQ(widget.mUpdates.back(), 5);
}

TEST_F(ViewControlled, EditsReachTheControllers)
{
    BoundWidget widget(&generator, {5, 7, 9});
    // Item 2 of 5 is stored as 2 / (5 - 1) = 0.5.
    widget.SetItemIndexOf(7, 2, true);
    EXPECT_FLOAT_EQ(generator.mParameters[7].value, 0.5f);
    // Shortens the list after the widget was bound. The next edit has to see the new length, as
    // the old one would give 3 / 4 = 0.75.
    generator.mParameters[7].items = {"only"};
    widget.SetItemIndexOf(7, 3, false); // one item: no step to divide by
    EXPECT_FLOAT_EQ(generator.mParameters[7].value, 0.0f);

    widget.SetTextOf(9, "a much longer name", false);
    // Text is cut to the 8 bytes of the data block, and no terminator is stored when it fills the
    // block.
    EXPECT_EQ(generator.mParameters[9].data, std::string("a much l"));
    widget.SetTextOf(9, "ab", false);
    // Shorter text is padded with zero bytes, which wipes the rest of the earlier, longer text.
    // The explicit length of 8 is needed because the string constructor would otherwise stop at
    // the first zero.
    EXPECT_EQ(generator.mParameters[9].data, std::string("ab\0\0\0\0\0\0", 8));

    // Drops the entries written by the edits above, so that the journal comparison covers only the
    // next two calls.
    generator.mJournal.clear();
    // Only the first entry is active, so only Cutoff is written, whereas the reset that follows
    // reaches all three entries in list order, active or not.
    EXPECT_FLOAT_EQ(widget.SetActiveParamsValue(0.75f, true), 0.75f);
    widget.ResetAllToDefault(false);
    EXPECT_EQ(generator.mJournal, (std::vector<std::string> {"set Cutoff 0.7500 notify", "set Cutoff 0.5000",
                                                             "set Wave 0.0000", "set Name 0.0000"}));
    EXPECT_EQ(widget.GetParamValueString(5), "0.500000");
    // A host locale with a decimal comma writes the same text.
    const testkit::ScopedDecimalComma comma;
    EXPECT_EQ(widget.GetParamValueString(5), "0.500000");
}

TEST_F(ViewControlled, RefreshUpdatesInAscendingIdOrderAndLookupsLogMisses)
{
    // Ids are neither in order nor unique. A refresh visits them sorted and once per entry, so 5
    // comes up twice.
    BoundWidget widget(&generator, {9, 5, 7, 5});
    widget.mUpdates.clear();
    widget.RefreshAllParams();
    EXPECT_EQ(widget.mUpdates, (std::vector<std::int32_t> {5, 5, 7, 9}));

    // Has to exist before the failing lookups, since it collects what they log.
    testkit::LogCapture log("gui debug\n");
    EXPECT_EQ(widget.GetParamIdxFromId(42), -1);
    // The list has four entries, so 4 is the first index past its end.
    EXPECT_EQ(widget.GetParamIdFromIdx(4), -1);
    EXPECT_TRUE(log.Contains("Cannot find param id 42 on the parameter controller list (size:4)"));
    EXPECT_TRUE(log.Contains("Cannot find index 4 on the parameter controller list (size:4)"));
}

TEST_F(ViewControlled, ResettingTheIdsKeepsShowingTheFirstParameter)
{
    BoundWidget widget(&generator, {7});
    widget.ResetParamIds({5, 9, 7});
    // The old list began with 7, which sits at index 2 of the new list, so the view moves there
    // and goes on showing Wave.
    EXPECT_EQ(widget.GetCurrentIndex(), 2);
    EXPECT_EQ(widget.GetParamName(-1), "Wave");
    // The old controller was detached before the new ones were made.
    ASSERT_GE(generator.mBindings.size(), 2u);
    // Entry 0 of this record is the binding of 7 made by the constructor. The detachment follows
    // it as id -1 with false.
    EXPECT_EQ(generator.mBindings[1], (std::pair<std::int32_t, bool> {-1, false}));

    // The first parameter (5) absent from the new list: the view starts at the list's first.
    testkit::LogCapture log("gui debug\n");
    // The id searched for is the first of the previous list, 5, and not the 7 that was being
    // shown.
    widget.ResetParamIds({9, 2});
    EXPECT_EQ(widget.GetCurrentIndex(), 0);
    EXPECT_TRUE(log.Contains("Cannot find param id 5"));
}

TEST_F(ViewControlled, SlotsAndSignalsAreAddedToTheWidgetOnRequest)
{
    BoundWidget widget(&generator, {5, 7});
    auto setValue = SlotOf<void(double)>(widget, "SetParamValue");
    ASSERT_TRUE(setValue);
    setValue(0.125);
    // The slot writes to the active parameter, which is still the first entry, Cutoff.
    EXPECT_FLOAT_EQ(generator.mParameters[5].value, 0.125f);

    auto switchParam = SlotOf<void(std::int32_t)>(widget, "SwitchParam");
    ASSERT_TRUE(switchParam);
    switchParam(1);
    EXPECT_EQ(widget.GetCurrentIndex(), 1);

    auto notifyAll = SlotOf<void()>(widget, "Parameter_NotifyAll");
    ASSERT_TRUE(notifyAll);
    notifyAll();
    // The switch had left only Wave active. Notifying all makes both entries active again.
    EXPECT_EQ(widget.GetActiveParamNames(), (std::vector<std::string> {"Cutoff", "Wave"}));

    auto rebind = SlotOf<void(std::int32_t, std::int32_t)>(widget, "SetParamIdForIndex");
    ASSERT_TRUE(rebind);
    rebind(0, 9);
    // Re-binding takes an index and then an id: entry 0 changes from 5 to 9 in place and is
    // refreshed at once.
    EXPECT_EQ(widget.GetEntries()[0].mParamId, 9);
    EXPECT_EQ(widget.mUpdates.back(), 9);

    // The value signal exists only once asked for, and then carries what the widget emits.
    widget.EmitParameterValueChanged(0.3);
    SignalSlotEntry entry;
    ASSERT_TRUE(widget.GetSignal("ParameterValueChanged", entry));
    auto* signal = JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(double)>(entry);
    ASSERT_NE(signal, nullptr);
    // Starts at a value that is never emitted, so a signal that fails to arrive cannot pass for
    // one that did.
    double received = -1.0;
    signal->connect([&](double value) { received = value; });
    widget.EmitParameterValueChanged(0.3);
    EXPECT_DOUBLE_EQ(received, 0.3);
    EXPECT_FALSE(widget.GetSlot("NoSuchSlot", entry));
}

namespace
{
// Assignments by parameter id; every pair belongs to its parameter alone.
class PairsByParam : public JuceVelmoraLib::IMidiConfigManager
{
public:
    // Each pair is a controller number followed by a channel.
    std::map<std::uint32_t, std::vector<std::pair<int, int>>> mPairs;
    std::vector<std::uint32_t> mAsked;
    bool LoadMIDIConfigs(const std::string&, bool) override { return false; }
    void SetReady(bool) override {}
    void SelectConfigForController(const std::string&) override {}
    // Logs the id before answering. An id without assignments yields an empty list, because
    // operator[] inserts one on first use.
    std::vector<std::pair<int, int>> GetControllersForParam(std::uint32_t paramId) override
    {
        mAsked.push_back(paramId);
        return mPairs[paramId];
    }
    std::string ExportCurrentConfig() const override { return {}; }
    bool ApplyConfig(const std::string&) override { return false; }
};
} // namespace

// Deleting a derived record through a MidiAssignable pointer is defined behaviour only with a
// virtual destructor.
static_assert(std::has_virtual_destructor_v<JuceVelmoraLib::MidiAssignable>);

// The record refreshes from the binding's controller, which may be missing: only an owned record of a
// learnable parameter with a controller is assignable, the manager is asked for the record's parameter, and
// the selection and mapping state start over.
TEST_F(ViewControlled, TheLearnRecordRefreshesFromItsControllerOrFromNone)
{
    using JuceVelmoraLib::MidiAssignable;
    PairsByParam manager;
    // Parameter 5 has two assignments. The record shows the first, so 7 and 2 are expected below
    // and never 9 and 0.
    manager.mPairs[5] = {{7, 2}, {9, 0}};
    generator.mParameters[7].midiAssignable = false;
    SmartComponent owner("knob");
    testkit::gui::FakeParameterController cutoff(5, &generator.mParameters[5], nullptr);
    testkit::gui::FakeParameterController wave(7, &generator.mParameters[7], nullptr);
    struct Case
    {
        const char* what;
        JuceVelmoraLib::IParameterController* controller;
        SmartComponent* owner;
        std::int32_t paramId;
        bool assignable;
        int cc, channel;
    };
    // The assignment is looked up by the record's parameter id, independently of whether it may be
    // learned: the rows without an owner or a controller still report 7 and 2. Parameter 7 has no
    // pairs and -1 is unbound, so both end with -1 for controller and channel.
    const Case cases[] = {
        {"learnable, owned", &cutoff, &owner, 5, true, 7, 2}, {"no owner", &cutoff, nullptr, 5, false, 7, 2},
        {"not learnable", &wave, &owner, 7, false, -1, -1},   {"no controller", nullptr, &owner, 5, false, 7, 2},
        {"unbound", nullptr, &owner, -1, false, -1, -1},
    };
    for (const Case& c : cases)
    {
        MidiAssignable record;
        record.mManager = &manager;
        record.mOwner = c.owner;
        record.mParamId = c.paramId;
        // Stale values that match no expected result, so a field that the refresh skipped would
        // show up.
        record.mCC = 3;
        record.mChannel = 3;
        record.mSelected = record.mIsMapTarget = record.mCanMapA = record.mCanMapB = record.mCanMapC = true;
        record.RefreshFromController(c.controller);
        EXPECT_EQ(record.mIsMidiAssignable, c.assignable) << c.what;
        EXPECT_EQ(record.mCC, c.cc) << c.what;
        EXPECT_EQ(record.mChannel, c.channel) << c.what;
        EXPECT_FALSE(record.mSelected || record.mIsMapTarget) << c.what;
        EXPECT_FALSE(record.mCanMapA || record.mCanMapB || record.mCanMapC) << c.what;
        if (c.controller != nullptr)
        {
            // The link is made in both directions, even when the record turns out not to be
            // assignable. The row with a null controller has nothing to link.
            EXPECT_EQ(c.controller->GetMidiAssignable(), &record) << c.what;
        }
    }
}

// A view's records learn their parameter when the view initialises them and again when an entry is re-bound.
TEST_F(ViewControlled, RebindingAnEntryShowsTheAssignmentOfTheNewParameter)
{
    PairsByParam manager;
    manager.mPairs[5] = {{7, 2}};
    manager.mPairs[7] = {{64, 1}};
    BoundWidget widget(&generator, {5});
    widget.InitMidiAssignables(&manager, &widget);
    // Held by reference across the re-binding, so the entry has to be updated in place and not
    // replaced by a new one elsewhere.
    const auto& record = widget.GetEntries().front().mMidiAssignable;
    EXPECT_EQ(record.mOwner, &widget);
    EXPECT_TRUE(record.mIsMidiAssignable);
    EXPECT_EQ(record.mCC, 7);
    widget.SetParamIdAt(0, 7);
    EXPECT_EQ(record.mParamId, 7);
    EXPECT_EQ(record.mCC, 64);
    EXPECT_EQ(record.mChannel, 1);
    // One question per binding: 5 at initialisation and 7 after the change, with no repeats.
    EXPECT_EQ(manager.mAsked, (std::vector<std::uint32_t> {5, 7}));
    // The controller made for parameter 7 points to the same record that the previous controller
    // used.
    EXPECT_EQ(widget.GetParamController(7).GetMidiAssignable(), &record);
}
