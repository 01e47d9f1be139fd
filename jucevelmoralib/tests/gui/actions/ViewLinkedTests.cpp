// Linked views: the three synchronisation modes, affinities when the link is switched on, resets when it is
// switched off, the ignore-updates condition, preset loading, the controlled variant, and creation errors.
#include "jucevelmoralib/src/actions/ViewLinked.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "basictools/stlutils.h"
#include "testkit/gui/NullUndoSystem.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/BuilderFakes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using JuceVelmoraLib::ViewLinked;
using namespace actiontest;

namespace
{
// The flag is read at each call, so a test can start and end a preset load after the link has been
// made.
class LoadingPresets : public testkit::gui::FakePresetManager
{
public:
    bool IsPresetLoading() override { return mLoading; }
    bool mLoading = false;
};

// Records the replay-order requests; nothing else is used.
class OrderUndo : public testkit::gui::NullUndoSystem
{
public:
    void SetUndoOrder(bool reverse) override { mOrders.push_back(reverse); }

    // Holds one entry per request in call order, so comparing the whole list checks both the
    // values and how many requests were made.
    std::vector<bool> mOrders;
};

// Links take the address of presets when they are made. Tests keep their links in local variables,
// which are destroyed before the fixture, so that address stays valid for the life of each link.
class LinkedViews : public ActionFixture
{
protected:
    // Fills ids from 1 upwards in list order and names them P1, P2 and so on. Ids beyond the list
    // are left alone, so a second call in the same test refreshes just the ones it lists.
    void Params(std::initializer_list<float> values)
    {
        std::int32_t id = 1;
        for (const float value : values)
        {
            generator.mParameters[id].name = "P" + std::to_string(id);
            generator.mParameters[id].value = value;
            // Each default differs, 0.1 for P1, 0.2 for P2 and 0.3 for P3, so a parameter reset to
            // its default can be told from one that was given a neighbour's value.
            generator.mParameters[id].defaultValue = 0.1f * static_cast<float>(id);
            ++id;
        }
    }

    // Turns a comma-separated list into multiple_params children and creates the link from the
    // parsed element. The title is fixed to "vl", which is why that text appears in some expected
    // messages. Creation errors pass through to the caller, as MalformedElementsFail needs.
    std::unique_ptr<ViewLinked> Make(const std::string& attributes, const std::string& params = "P1,P2,P3",
                                     const std::string& tag = "view_linked")
    {
        std::string children;
        // The order of the names sets the zero-based positions that rst-on-unlink and
        // Parameter_NotifyIdx refer to: in "P1,P2,P3", position 2 is P3.
        for (const std::string& name : stlutils::Split(params, ",", false))
            children += "<multiple_params param=\"" + name + "\"/>";
        return ViewLinked::CreateVL(Parse("<" + tag + " " + attributes + ">" + children + "</" + tag + ">"), tag, "vl",
                                    &presets, context);
    }

    // Moves a parameter as the host would: the value changes, then the binding tells the view.
    void Move(ViewLinked& link, std::int32_t id, float value)
    {
        // The value is stored first because UpdateViewFromModel is given just the id. It is
        // written straight to the field and the journal is cleared before the notification, so
        // what the journal holds afterwards is what the link itself wrote.
        generator.mParameters[id].value = value;
        generator.mJournal.clear();
        link.UpdateViewFromModel(id);
    }

    float Value(std::int32_t id) { return generator.mParameters[id].value; }

    LoadingPresets presets;
};
} // namespace

TEST_F(LinkedViews, NotifiedModeCarriesTheSameValueOnce)
{
    Params({0.2f, 0.2f, 0.2f});
    auto link = Make("");
    Move(*link, 2, 0.7f);
    // P2 led the move, so it is not written again; the other two each receive 0.7 exactly once.
    EXPECT_EQ(generator.mJournal, (std::vector<std::string> {"set P1 0.7000 notify", "set P3 0.7000 notify"}));
    // Entry 3 no longer notified: it neither follows nor leads.
    Call<void(std::int32_t, std::int32_t)>(*link, "Parameter_NotifyIdx", 2, 0);
    // P2 follows but P3 does not, as position 2 was switched off above.
    Move(*link, 1, 0.4f);
    EXPECT_EQ(generator.mJournal, std::vector<std::string> {"set P2 0.4000 notify"});
    Move(*link, 3, 0.9f);
    EXPECT_TRUE(generator.mJournal.empty());
}

// In these modes a move changes just the neighbours that would break the ascending order, and
// leaves the others where they are.
TEST_F(LinkedViews, IncreasingModesKeepTheOrder)
{
    Params({0.1f, 0.5f, 0.9f});
    auto link = Make(R"X(mode="increasing")X");
    // P1 rises past P2, so P2 is pushed from 0.5 to 0.6. P3 at 0.9 is still above them and stays.
    Move(*link, 1, 0.6f);
    EXPECT_FLOAT_EQ(Value(2), 0.6f);
    EXPECT_FLOAT_EQ(Value(3), 0.9f);
    // The same rule downwards: P3 drops to 0.3, below the 0.6 of the other two, and pulls both
    // down with it.
    Move(*link, 3, 0.3f);
    EXPECT_FLOAT_EQ(Value(1), 0.3f);
    EXPECT_FLOAT_EQ(Value(2), 0.3f);

    // Ids 4 to 6 keep the discrete parameters apart from P1 to P3, which the first link still
    // holds.
    for (std::int32_t id : {4, 5, 6})
    {
        generator.mParameters[id] = testkit::gui::Items({"a", "b", "c", "d"}, 0);
        // The name is set after the assignment, which replaces the whole entry. Make looks the
        // parameters up by this name.
        generator.mParameters[id].name = "D" + std::to_string(id);
    }
    generator.mParameters[5].value = 1.0f / 3.0f;
    generator.mParameters[6].value = 1.0f;
    auto discrete = Make(R"X(mode="discrete-increasing")X", "D4,D5,D6");
    // D4 moves ahead of D5, which stood at a third, so D5 has to follow. It receives 0.5, not a
    // copy of D4's 0.6667, and D6 is already at the top and gets no write.
    Move(*discrete, 4, 2.0f / 3.0f);
    EXPECT_EQ(generator.mJournal, std::vector<std::string> {"set D5 0.5000 notify"});
}

TEST_F(LinkedViews, AffinitiesAlignOnLinkAndResetsRunOnUnlink)
{
    struct Case
    {
        const char* affinity;
        float first;
        float second;
    };
    // From 0.2 and 0.8, max brings both to 0.8 and min brings both to 0.2. Reset gives each its
    // own default, 0.1 and 0.2.
    for (const Case& c : {Case {"max", 0.8f, 0.8f}, Case {"min", 0.2f, 0.2f}, Case {"reset", 0.1f, 0.2f}})
    {
        // Values are restored on each pass because the previous case has already moved them.
        Params({0.2f, 0.8f});
        // Starting unlinked leaves the alignment to the toggle below, so the values can first be
        // seen untouched.
        auto link = Make(std::string(R"X(start-as-unlinked="1" link-affinity=")X") + c.affinity + "\"", "P1,P2");
        EXPECT_FALSE(link->IsLinked());
        EXPECT_FLOAT_EQ(Value(1), 0.2f);
        Call<void(std::int32_t)>(*link, "ToggleLinkedViewActive", 1);
        EXPECT_FLOAT_EQ(Value(1), c.first) << c.affinity;
        EXPECT_FLOAT_EQ(Value(2), c.second) << c.affinity;
    }

    // Positions 0 and 2 are P1 and P3. All three start at 0.5, away from their defaults, so a
    // reset is visible and P2 can be seen to be left out.
    Params({0.5f, 0.5f, 0.5f});
    auto link = Make(R"X(rst-on-unlink="0;2")X");
    generator.mJournal.clear();
    link->SetLinkActive(0);
    // Resets are journalled without the "notify" that carried values have.
    EXPECT_EQ(generator.mJournal, (std::vector<std::string> {"set P1 0.1000", "set P3 0.3000"}));
    // Unlinked: nothing is carried.
    Move(*link, 2, 0.9f);
    EXPECT_TRUE(generator.mJournal.empty());
    // A negative value on an inactive link still aligns nothing, and resets nothing.
    link->SetLinkActive(-1);
    EXPECT_TRUE(generator.mJournal.empty());
}

TEST_F(LinkedViews, IgnoreConditionSuspendsCarrying)
{
    Params({0.2f, 0.2f});
    // Two attributes work together: idx picks which CheckLink calls concern this link, and the
    // condition is the value that suspends it.
    auto link = Make(R"X(ignore-updates-condition="1" idx="4")X", "P1,P2");
    std::vector<std::int32_t> sent;
    SignalSlotEntry entry;
    ASSERT_TRUE(link->GetSignal("IsLinkedAlready", entry));
    GetSignalObject<void(std::int32_t)>(entry)->connect([&](std::int32_t v) { sent.push_back(v); });
    // Index 4 and value 1 both match, so the move that follows is not carried.
    Call<void(std::int32_t, std::int32_t)>(*link, "CheckLink", 4, 1);
    Move(*link, 1, 0.6f);
    EXPECT_TRUE(generator.mJournal.empty());
    // Index 3 is not this link's, so its 0 does not lift the suspension.
    Call<void(std::int32_t, std::int32_t)>(*link, "CheckLink", 3, 0);
    Move(*link, 1, 0.6f);
    EXPECT_TRUE(generator.mJournal.empty());
    // The right index with a value other than 1 lets carrying resume. P2 still holds 0.2 from the
    // start and now follows to 0.6.
    Call<void(std::int32_t, std::int32_t)>(*link, "CheckLink", 4, 0);
    Move(*link, 1, 0.6f);
    EXPECT_EQ(generator.mJournal, std::vector<std::string> {"set P2 0.6000 notify"});
    link->SetLinkActive(0);
    // The signal sends the configured idx, 4, and not the link state. Comparing the whole list
    // also shows that the CheckLink calls and moves before the unlink sent nothing.
    EXPECT_EQ(sent, std::vector<std::int32_t> {4});
}

TEST_F(LinkedViews, NothingIsCarriedWhileAPresetLoads)
{
    Params({0.2f, 0.2f});
    auto link = Make("", "P1,P2");
    presets.mLoading = true;
    Move(*link, 1, 0.6f);
    EXPECT_TRUE(generator.mJournal.empty());
    presets.mLoading = false;
    // The same move is repeated once loading has ended. P2 is written this time, so the earlier
    // silence came from the preset flag and not from the link's setup.
    Move(*link, 1, 0.6f);
    EXPECT_EQ(generator.mJournal, std::vector<std::string> {"set P2 0.6000 notify"});
}

TEST_F(LinkedViews, ControlParameterSwitchesTheLink)
{
    // Declared before the link, so it is still alive when the link is destroyed.
    OrderUndo undo;
    generator.mUndoSystem = &undo;
    Params({0.2f, 0.8f, 0.0f});
    auto link = Make(R"X(param="P3" start-as-unlinked="true" link-affinity="max" rst-on-unlink="0")X", "P1,P2",
                     "view_linked_controlled");
    // P3 controls the link and is not reported among the linked parameters.
    EXPECT_EQ(link->GetLinkedParams(), (std::vector<std::int32_t> {1, 2}));
    // A control value of 0.5 is enough to switch the link on. The max affinity then lifts P1 from
    // 0.2 to P2's 0.8.
    Move(*link, 3, 0.5f);
    EXPECT_TRUE(link->IsLinked());
    EXPECT_FLOAT_EQ(Value(1), 0.8f);
    // Zero switches the link off and resets position 0, so P1 returns to its default of 0.1. The
    // control parameter keeps the 0 it was given rather than its own default of 0.3.
    Move(*link, 3, 0.0f);
    EXPECT_FALSE(link->IsLinked());
    EXPECT_FLOAT_EQ(Value(1), 0.1f);
    EXPECT_FLOAT_EQ(Value(3), 0.0f);
    // Switching on and off made two order requests in all, both with false.
    EXPECT_EQ(undo.mOrders, (std::vector<bool> {false, false}));
}

TEST_F(LinkedViews, MalformedElementsFail)
{
    Params({0.2f, 0.8f, 0.5f});
    generator.mParameters[9] = testkit::gui::Items({"a", "b"}, 0);
    generator.mParameters[9].name = "D";
    // Runs Make and returns the text of the exception it throws, so each case below is one line.
    // The defaults give two plain continuous parameters.
    auto failure = [&](const std::string& attributes, const std::string& params = "P1,P2",
                       const std::string& tag = "view_linked") {
        return testkit::MessageOf([&] { Make(attributes, params, tag); });
    };
    // Mode names are case-sensitive: the capital N makes this one unknown.
    EXPECT_EQ(failure(R"X(mode="Notified")X"), "Unknown mode Notified for ViewLinked");
    EXPECT_EQ(failure(R"X(link-affinity="high")X"), "Unknown affinity high for ViewLinked");
    // D is discrete but P1 is not, and one such parameter in the list is enough to refuse it.
    EXPECT_EQ(failure(R"X(mode="discrete-increasing")X", "D,P1"),
              "Trying to use the discrete inscreasing mode with non discrete parameters");
    // With two linked parameters the valid positions are 0 and 1, so 2 is the first one out of
    // range. A negative position is refused with the same message.
    EXPECT_EQ(failure(R"X(rst-on-unlink="0;2")X"), "[ViewLinked] Resettable idx bigger than param list size.");
    EXPECT_EQ(failure(R"X(rst-on-unlink="-1")X"), "[ViewLinked] Resettable idx bigger than param list size.");
    // The control parameter at the end of the node's list is not a linked one.
    EXPECT_EQ(failure(R"X(param="P3" rst-on-unlink="2")X", "P1,P2", "view_linked_controlled"),
              "[ViewLinked] Resettable idx bigger than param list size.");
    EXPECT_EQ(failure(R"X(ignore-updates-condition="1")X"),
              "[ViewLinked] vl have ignore-updates-condition attribute set to 1 but no idx is set. ");
    // P3 is both the control and the last linked parameter, which is refused by name.
    EXPECT_EQ(failure(R"X(param="P3")X", "P1,P3", "view_linked_controlled"),
              "[ViewLinked] vl: control parameter is also a linked parameter");
    // The control is the first linked parameter here; just the exception type is checked.
    EXPECT_THROW(Make(R"X(param="P1")X", "P1,P2", "view_linked_controlled"), std::runtime_error);
}
