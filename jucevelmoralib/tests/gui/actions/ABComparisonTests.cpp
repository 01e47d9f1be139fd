// The A/B comparison: which parameters it tracks, switches and duplicates of values and long data, their undo
// steps (also after the action is gone), a failing controller in the middle of a switch, and its errors.
#include "jucevelmoralib/src/actions/ABComparison.h"
#include "jucevelmoralib/src/actions/UIActions.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/NullUndoSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using JuceVelmoraLib::ABComparison;
using testkit::gui::FakeParameter;
using namespace actiontest;

namespace
{
// The sum sets the top bit, so the cast gives a negative id, -2147483648 + n: Internal(16) is
// -2147483632, and the lookup's cast back to unsigned gives 0x80000010.
constexpr std::int32_t Internal(std::uint32_t n)
{
    return static_cast<std::int32_t>(0x80000000u + n);
}

// Records the steps; Undo and Redo run the last one with the busy flag up.
class RecordingUndo : public testkit::gui::NullUndoSystem
{
public:
    struct Step
    {
        std::function<bool()> redo;
        std::function<bool()> undo;
        std::string name;
    };
    // Only stores the two functions and runs neither, so an action has to apply its change itself.
    // The enabled flag is not looked at here either: a step recorded while recording is off still
    // shows up in steps.
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, std::string name) override
    {
        steps.push_back({std::move(redo), std::move(undo), std::move(name)});
    }
    bool IsEnabled() const override { return enabled; }
    void SetEnabled(bool on) override { enabled = on; }
    bool IsPerforming() const override { return performing; }
    // The step stays in the vector, so RedoLast replays the same one. back() needs at least one
    // recorded step.
    bool UndoLast()
    {
        // Up only while the step runs, so that the action can tell a replay from a user's switch
        // through IsPerforming().
        performing = true;
        const bool done = steps.back().undo();
        performing = false;
        return done;
    }
    bool RedoLast()
    {
        performing = true;
        const bool done = steps.back().redo();
        performing = false;
        return done;
    }

    std::vector<Step> steps;
    bool enabled = true;
    bool performing = false;
};

class FlaggedController : public NotifyingController
{
public:
    FlaggedController(std::int32_t id, FakeParameter* parameter, std::vector<std::string>* journal,
                      IViewControlled* view, bool relevant, bool bypass)
        : NotifyingController(id, parameter, journal, view), mRelevant(relevant), mBypass(bypass)
    {
    }
    bool AffectsPreset() const override { return mRelevant; }
    bool IsBypass() const override { return mBypass; }

private:
    bool mRelevant;
    bool mBypass;
};

// Knows only the parameters of its table.
class ABGenerator : public NotifyingGenerator
{
public:
    std::unique_ptr<JuceVelmoraLib::IParameterController> CreateParamController(std::int32_t id, SmartComponent*,
                                                                                IViewControlled* view) override
    {
        // Checked with count() first, because operator[] below would insert an empty parameter for
        // an unknown id.
        if (mParameters.count(id) == 0)
            return nullptr;
        // Both flags are read from the sets at this moment and then fixed in the controller, so
        // the sets must be filled before the action is built.
        return std::make_unique<FlaggedController>(id, &mParameters[id], &mJournal, view, notRelevant.count(id) == 0,
                                                   bypass.count(id) != 0);
    }
    std::set<std::int32_t> notRelevant;
    std::set<std::int32_t> bypass;
};

// These names go through mParamIdLookup: the first two give the last id of each tracked range, the
// third the parameter that shows which side is on.
const char* const kElement = R"(<abcomparison><multiple_params param="LastVSTParam"/>
    <multiple_params param="LastInternalParam"/><multiple_params param="ABView"/></abcomparison>)";

class AB : public ActionFixture
{
protected:
    // The table has a case for each way in or out of the comparison: id 2 is a bypass, ids 4 and 6
    // are gaps without a controller, id 7 lies past LastVSTParam at 5, and Internal(1) does not
    // affect presets. ABView lies past LastInternalParam too, yet it is an entry because the
    // element names it.
    AB()
    {
        auto add = [this](std::int32_t id, const std::string& name, float value, std::size_t dataSize = 0) {
            FakeParameter& p = ab.mParameters[id];
            p.name = name;
            p.value = value;
            // No parameter starts at 0.5, so a reset to the default could not pass for a restored
            // value.
            p.defaultValue = 0.5f;
            p.dataSize = dataSize;
        };
        add(0, "cutoff", 0.1f);
        add(1, "reso", 0.2f);
        add(2, "bypass", 0.0f);
        add(3, "sequence", 0.0f, 6000);
        add(5, "LastVSTParam", 0.0f);
        add(7, "beyond", 0.3f);
        add(Internal(0), "zoom", 0.4f);
        add(Internal(1), "window", 0.6f);
        add(Internal(2), "LastInternalParam", 0.0f);
        add(Internal(16), "ABView", 0.0f);
        ab.bypass.insert(2);
        ab.notRelevant.insert(Internal(1));
        ab.mUndoSystem = &undo;
        ab.mParameters[3].data = Pattern(6000, 1);
        context.mParamControllerGenerator = &ab;
        // Searches the live table by name on each call and ignores the first argument, so renaming
        // a parameter later is enough to make its name unknown.
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool& found) -> std::uint32_t {
            for (const auto& [id, parameter] : ab.mParameters)
                if (parameter.name == name)
                {
                    found = true;
                    return static_cast<std::uint32_t>(id);
                }
            found = false;
            return 0xFFFFFFFFu;
        };
    }

    // Seed 1 starts 31, 38, 45 and seed 2 starts 62, 69, 76. Seeds 1 to 3 shift the pattern by 31
    // or 62 modulo 251, so two such patterns differ in every byte and a mix-up of snapshots shows
    // at once.
    static std::string Pattern(std::size_t length, int seed)
    {
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 31) % 251);
        return bytes;
    }

    std::unique_ptr<ABComparison> Build()
    {
        auto action = ABComparison::Create(Parse(kElement), "ab", context);
        // The snapshots are compared with the parameters after this call, so an action from Create
        // alone is not ready for the tests.
        action->onAllGUILoaded();
        return action;
    }

    // A user's edit: the value changes and the binding tells the view.
    void Edit(ABComparison& action, std::int32_t id, float value)
    {
        // Written straight into the table, not through a controller, so the edit itself adds no
        // set line to the journal. Without the update after it the action would not learn of the
        // new value.
        ab.mParameters[id].value = value;
        action.UpdateViewFromModel(id);
    }
    void EditData(ABComparison& action, std::int32_t id, const std::string& bytes)
    {
        ab.mParameters[id].data = bytes;
        action.UpdateViewFromModel(id);
    }
    float Value(std::int32_t id) { return ab.mParameters[id].value; }

    ABGenerator ab;
    RecordingUndo undo;
};
} // namespace

TEST_F(AB, TracksPresetRelevantParametersInTheTwoRanges)
{
    auto action = Build();
    std::vector<std::int32_t> ids;
    for (int i = 0; i < static_cast<int>(action->GetEntries().size()); ++i)
        ids.push_back(action->GetParamIdFromIdx(i));
    EXPECT_EQ(ids, (std::vector<std::int32_t> {0, 1, 3, 5, Internal(0), Internal(2), Internal(16)}));
    EXPECT_EQ(action->GetViewParamId(), Internal(16));
    // Seven entries but five values: the sequence is kept as long data, and ABView tells the sides
    // apart instead of belonging to one.
    EXPECT_EQ(action->GetCurrentValues().size(), 5u);
    ASSERT_EQ(action->GetOtherData().count(3), 1u);
    // The stored block may be longer than the parameter's data, which is why only its first 6000
    // bytes are compared below.
    EXPECT_GE(action->GetOtherData().at(3).size(), 6000u);
    // Both snapshots equal the parameters once the GUI is loaded; the data is in the other snapshot too.
    EXPECT_EQ(action->GetCurrentValues(), action->GetOtherValues());
    EXPECT_EQ(std::string(action->GetOtherData().at(3).begin(), action->GetOtherData().at(3).begin() + 6000),
              Pattern(6000, 1));
}

TEST_F(AB, FirstSwitchSendsOnlyDataAndTwoSwitchesComeBack)
{
    auto action = Build();
    ab.mJournal.clear();
    action->SwitchStates();
    // Both sides hold equal values after loading, so no value is sent. The long data goes out even
    // though it is equal as well.
    EXPECT_EQ(ab.mJournal, (std::vector<std::string> {"data sequence 6000"}));

    // These edits land on the second side. Cutoff goes from 0.1 to 0.9, the next switch brings 0.1
    // back, and the one after it 0.9 again.
    Edit(*action, 0, 0.9f);
    EditData(*action, 3, Pattern(6000, 2));
    Edit(*action, Internal(0), 0.05f);
    action->SwitchStates();
    EXPECT_FLOAT_EQ(Value(0), 0.1f);
    EXPECT_FLOAT_EQ(Value(Internal(0)), 0.4f);
    EXPECT_EQ(ab.mParameters[3].data, Pattern(6000, 1));
    // Untracked parameters are never touched.
    for (const std::string& line : ab.mJournal)
        for (const char* untouched : {"bypass", "beyond", "window", "ABView"})
            EXPECT_EQ(line.find(untouched), std::string::npos) << line;

    action->SwitchStates();
    EXPECT_FLOAT_EQ(Value(0), 0.9f);
    EXPECT_FLOAT_EQ(Value(Internal(0)), 0.05f);
    EXPECT_EQ(ab.mParameters[3].data, Pattern(6000, 2));
}

TEST_F(AB, SwitchIsOneUndoStepThatFlipsTheView)
{
    auto action = Build();
    undo.steps.clear();
    // Makes the two sides differ: 0.75 on the current one, 0.2 on the other, so the switch, its
    // undo and its redo each give a value that can be told apart.
    Edit(*action, 1, 0.75f);
    action->SwitchStates();
    ASSERT_EQ(undo.steps.size(), 1u);
    EXPECT_EQ(undo.steps[0].name, "Switch A / B");
    EXPECT_TRUE(undo.enabled);
    EXPECT_FLOAT_EQ(Value(1), 0.2f);

    ASSERT_TRUE(undo.UndoLast());
    EXPECT_FLOAT_EQ(Value(1), 0.75f);
    // SwitchStates itself leaves ABView at 0; only the replayed step flips it, to 1 on undo and
    // back to 0 on redo.
    EXPECT_FLOAT_EQ(Value(Internal(16)), 1.0f);
    ASSERT_TRUE(undo.RedoLast());
    EXPECT_FLOAT_EQ(Value(1), 0.2f);
    EXPECT_FLOAT_EQ(Value(Internal(16)), 0.0f);
    // Replaying goes through the same switching work but must not record a further step, or the
    // history would grow with each undo.
    EXPECT_EQ(undo.steps.size(), 1u);

    // With recording off a switch records nothing; a duplicate still does.
    undo.enabled = false;
    action->SwitchStates();
    EXPECT_EQ(undo.steps.size(), 1u);
    // The switch puts the flag back to what it found and does not simply turn recording on at its
    // end.
    EXPECT_FALSE(undo.enabled);
    action->DuplicateState();
    ASSERT_EQ(undo.steps.size(), 2u);
    EXPECT_EQ(undo.steps[1].name, "Duplicate A / B");
}

TEST_F(AB, UndoingADuplicateRestoresTheOtherSnapshot)
{
    auto action = Build();
    Edit(*action, 0, 0.6f);
    EditData(*action, 3, Pattern(6000, 3));
    // Copies, not references: the duplicate overwrites the action's own snapshot, and the undo is
    // checked against the state before it.
    const auto otherValues = action->GetOtherValues();
    const auto otherData = action->GetOtherData();
    undo.steps.clear();
    ab.mJournal.clear();
    action->DuplicateState();
    EXPECT_EQ(action->GetOtherValues(), action->GetCurrentValues());
    ASSERT_TRUE(undo.UndoLast());
    EXPECT_EQ(action->GetOtherValues(), otherValues);
    EXPECT_EQ(action->GetOtherData(), otherData);
    // Duplicating and undoing it change only the stored snapshot; the parameters already hold the
    // current side, so no controller is called.
    EXPECT_TRUE(ab.mJournal.empty());
    ASSERT_TRUE(undo.RedoLast());
    EXPECT_EQ(action->GetOtherValues(), action->GetCurrentValues());
}

TEST_F(AB, StepsOutliveTheActionHarmlessly)
{
    auto action = Build();
    action->SwitchStates();
    action->DuplicateState();
    // The functions stored in undo outlive the action here, so they must notice that it is gone
    // before they use it.
    action.reset();
    // The GUI is built again; the history still holds the old steps.
    auto rebuilt = Build();
    ab.mJournal.clear();
    // They pass, doing nothing: a refusal would hold the history's walk for good.
    EXPECT_TRUE(undo.steps[0].undo());
    EXPECT_TRUE(undo.steps[0].redo());
    EXPECT_TRUE(undo.steps[1].undo());
    EXPECT_TRUE(undo.steps[1].redo());
    // The old steps reach neither the parameters nor the rebuilt action, although that one has the
    // same name and ids.
    EXPECT_TRUE(ab.mJournal.empty());
    rebuilt->SwitchStates();
    // The new switch is now the last step, and it works in the same history as the dead ones.
    EXPECT_TRUE(undo.UndoLast());
}

TEST_F(AB, AFailingControllerLeavesRecordingAndNotificationsAsTheyWere)
{
    auto action = Build();
    Recorder& recorder = AddRecorder("watch");
    ASSERT_TRUE(SignalConnector(*action, recorder).Connect("StartSwitchingStates", "Int"));
    // Needed for the failure: with equal values on both sides the switch would send nothing to
    // parameter 0, and its controller would not throw.
    Edit(*action, 0, 0.8f);
    ab.mParameters[0].throwOnSet = true;
    Call<void()>(*action, "SwitchStates");
    // The signal comes with 1 at the start and with 0 at the end, even though a controller threw
    // in between; a listener waiting for the end would otherwise stay in the switching state.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"watch.Int 1", "watch.Int 0"}));
    EXPECT_TRUE(undo.enabled);
    ab.mParameters[0].throwOnSet = false;
    // Notifications update the snapshot again.
    Edit(*action, 1, 0.33f);
    EXPECT_FLOAT_EQ(action->GetCurrentValues().at(1), 0.33f);
}

TEST_F(AB, MissingParametersFailTheBuild)
{
    const std::string message = "[AB Comparison] last VST, last Internal, AB View, and preset loading params must be "
                                "defined.";
    // Each element leaves out one of the three parameters, and the message is the same whichever
    // is missing.
    const char* const cases[] = {
        R"(<abcomparison><multiple_params param="LastVSTParam"/><multiple_params param="ABView"/></abcomparison>)",
        R"(<abcomparison><multiple_params param="LastInternalParam"/><multiple_params param="ABView"/></abcomparison>)",
        R"(<abcomparison><multiple_params param="LastVSTParam"/><multiple_params param="LastInternalParam"/>
           </abcomparison>)",
    };
    for (const char* xml : cases)
        EXPECT_EQ(testkit::MessageOf([&] { ABComparison::Create(Parse(xml), "ab", context); }), message) << xml;
    // A name that resolves to nothing counts as missing.
    ab.mParameters[Internal(16)].name = "Renamed";
    EXPECT_EQ(testkit::MessageOf([&] { ABComparison::Create(Parse(kElement), "ab", context); }), message);
}

TEST_F(AB, TheFactoryKnowsTheElement)
{
    std::unique_ptr<ISmartComponentListener> action(
        JuceVelmoraLib::CreateUIAction(Parse(kElement), "abcomparison", "ab", context, nullptr));
    EXPECT_NE(dynamic_cast<ABComparison*>(action.get()), nullptr);
}
