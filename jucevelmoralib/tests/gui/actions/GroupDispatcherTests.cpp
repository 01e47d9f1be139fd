// Group dispatchers (clicks toggling entries into the current group, counts and their signals, outlines,
// clearing, stray groups) and linked groups (copy and offset modes, suspension by slot and by a modifier key).
#include "jucevelmoralib/src/actions/GroupDispatcher.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/BuilderFakes.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::GroupDispatcher;
using JuceVelmoraLib::ViewLinkedGroup;
using namespace actiontest;

namespace
{
// Index 0 is no group and 1 to 4 are the groups, so a parameter holds group / 4: 0.25 is group 1,
// 0.5 is group 2 and 0.75 is group 3.
const std::vector<std::string> kGroups {"none", "1", "2", "3", "4"};

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Fixture with two entries and four components: knob1 and label1 belong to the first entry, knob2
// to the second and stranger to neither. Two records are kept apart: generator.mJournal holds the
// parameter writes, journal the signals the dispatcher sends.
class Groups : public ActionFixture
{
protected:
    Groups()
    {
        for (std::int32_t id : {1, 2})
        {
            generator.mParameters[id] = testkit::gui::Items(kGroups, 0);
            generator.mParameters[id].name = "Group" + std::to_string(id);
        }
        for (const char* name : {"knob1", "label1", "knob2", "stranger"})
        {
            components.push_back(std::make_unique<SmartComponent>(name));
            context.mComponents[name] = components.back().get();
        }
    }

    // Connects the signals to the journal after Create has returned, so nothing sent during
    // creation is recorded. The template argument has to match the signal: GroupChanged carries an
    // entry and a group, the other three a single number.
    std::unique_ptr<GroupDispatcher> Make()
    {
        auto dispatcher = GroupDispatcher::Create(
            Parse(R"X(<group_dispatcher><node name="first" param="Group1"><component name="knob1"/>
                      <component name="label1"/></node><node name="second" param="Group2"><component name="knob2"/>
                      </node></group_dispatcher>)X"),
            "groups", context);
        for (const char* signal : {"GroupIsEmpty", "GroupIsNonEmpty", "SelectGroup"})
        {
            SignalSlotEntry entry;
            EXPECT_TRUE(dispatcher->GetSignal(signal, entry));
            GetSignalObject<void(std::int32_t)>(entry)->connect([this, name = std::string(signal)](std::int32_t v) {
                journal.push_back(name + " " + std::to_string(v));
            });
        }
        SignalSlotEntry changed;
        EXPECT_TRUE(dispatcher->GetSignal("GroupChanged", changed));
        GetSignalObject<void(std::int32_t, std::int32_t)>(changed)->connect(
            [this](std::int32_t entry, std::int32_t group) {
                journal.push_back("GroupChanged " + std::to_string(entry) + " " + std::to_string(group));
            });
        return dispatcher;
    }

    void Click(GroupDispatcher& dispatcher, size_t component)
    {
        dispatcher.onSmartComponentClicked(components[component].get(),
                                           testkit::gui::MakeMouseEvent(*components[component], {1, 1}));
    }

    std::vector<std::unique_ptr<SmartComponent>> components;
};
} // namespace

TEST_F(Groups, ClicksToggleEntriesIntoTheCurrentGroup)
{
    auto dispatcher = Make();
    Call<void(std::int32_t)>(*dispatcher, "CurrentGroupNumberChanged", 2);
    generator.mJournal.clear();
    Click(*dispatcher, 1); // the label of the first entry
    // The label stands for its whole entry: entry 0 joins group 2, so its parameter gets 2 / 4 =
    // 0.5.
    EXPECT_EQ(generator.mJournal, std::vector<std::string> {"set Group1 0.5000 notify"});
    // The notified write came back as a view update: outline, change and recount.
    EXPECT_EQ(components[0]->BorderStroke().GetColour(), juce::Colour(0xffec9cf9));
    EXPECT_EQ(components[1]->BorderStroke().GetColour(), juce::Colour(0xffec9cf9));
    auto lines = TakeJournal();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "GroupChanged 0 2");
    EXPECT_TRUE(Has(lines, "GroupIsNonEmpty 2"));

    // The knob belongs to the same entry, which is already in the current group 2, so this click
    // takes it out: the parameter returns to 0 and the group has no member left.
    Click(*dispatcher, 0);
    EXPECT_FLOAT_EQ(generator.mParameters[1].value, 0.0f);
    EXPECT_TRUE(Has(TakeJournal(), "GroupIsEmpty 2"));
    EXPECT_EQ(components[0]->BorderStroke().GetColour(), juce::Colour(0xff5e5e62));

    // A listened component of no entry is ignored.
    components[3]->AddListener(dispatcher.get());
    generator.mJournal.clear();
    Click(*dispatcher, 3);
    EXPECT_TRUE(generator.mJournal.empty());
}

// The click's own write comes back as a view update, which recounts: the counts and their signals then follow
// the parameters, not the sum of both.
TEST_F(Groups, AClickCountsEachEntryOnceAndKeepsAGroupWithMembersNonEmpty)
{
    auto dispatcher = Make();
    generator.mParameters[1].value = 0.5f; // group 2
    generator.mParameters[2].value = 0.5f; // group 2
    // The values were set directly in the parameters, so the dispatcher has to recount before its
    // counts show two members in group 2.
    Call<void()>(*dispatcher, "RefreshEmptyness");
    Call<void(std::int32_t)>(*dispatcher, "CurrentGroupNumberChanged", 2);
    TakeJournal();

    Click(*dispatcher, 0); // the first entry leaves group 2; the second stays in it
    EXPECT_FLOAT_EQ(generator.mParameters[1].value, 0.0f);
    EXPECT_EQ(dispatcher->GetGroupCounts()[2], 1);
    EXPECT_FALSE(Has(TakeJournal(), "GroupIsEmpty 2"));

    Click(*dispatcher, 0); // and joins it again
    EXPECT_EQ(dispatcher->GetGroupCounts()[2], 2);
    TakeJournal();

    Click(*dispatcher, 2); // the second entry leaves
    Click(*dispatcher, 0); // then the first: the group is empty now
    EXPECT_EQ(dispatcher->GetGroupCounts()[2], 0);
    // The journal was emptied before these two clicks, so exactly one line is expected: the first
    // click still leaves one member in the group, and only the second takes the count from 1 to 0.
    const auto lines = TakeJournal();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GroupIsEmpty 2"), 1);
}

TEST_F(Groups, RecountAndClearingReportEveryGroup)
{
    auto dispatcher = Make();
    generator.mParameters[1].value = 0.25f; // group 1
    generator.mParameters[2].value = 0.75f; // group 3
    // The recount reports groups 1 to 4 in order and leaves out 0, which is no group.
    Call<void()>(*dispatcher, "RefreshEmptyness");
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"GroupIsNonEmpty 1", "GroupIsEmpty 2", "GroupIsNonEmpty 3",
                                                        "GroupIsEmpty 4"}));
    // The argument is an entry's index, not a group or parameter number: 1 is the second entry,
    // now in group 3, while 2 is past the last entry and sends nothing.
    Call<void(std::int32_t)>(*dispatcher, "RefreshGroup", 1);
    Call<void(std::int32_t)>(*dispatcher, "RefreshGroup", 2);
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"GroupChanged 1 3"});

    generator.mJournal.clear();
    // Clearing writes 0 only to the parameters that are in the group, so Group1, which is in group
    // 1, is not written.
    Call<void(std::int32_t)>(*dispatcher, "ClearGroupInt", 3);
    EXPECT_EQ(generator.mJournal, std::vector<std::string> {"set Group2 0.0000 notify"});
    // The write can itself lead to signals, so only the last two lines are pinned: the group is
    // reported empty, then the selection returns to 0. The size check keeps lines.size() - 2 from
    // wrapping below zero.
    const auto lines = TakeJournal();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "GroupIsEmpty 3");
    EXPECT_EQ(lines.back(), "SelectGroup 0");

    // Groups outside 0..4 change nothing.
    const auto counts = dispatcher->GetGroupCounts();
    Call<void(std::int32_t)>(*dispatcher, "ClearGroupInt", 7);
    Call<void(std::int32_t)>(*dispatcher, "CurrentGroupNumberChanged", -1);
    EXPECT_EQ(dispatcher->GetGroupCounts(), counts);
    EXPECT_EQ(dispatcher->GetCurrentGroup(), 0);
    EXPECT_TRUE(TakeJournal().empty());
}

// With edit mode on, the entry outside the current group is outlined in white. With it off, that
// entry is disabled and gets a grey dashed outline, while the second entry, which is in group 1,
// has no dashes.
TEST_F(Groups, EditModeOffDisablesAndOutlinesUngroupedComponents)
{
    auto dispatcher = Make();
    generator.mParameters[2].value = 0.25f;
    Call<void(std::int32_t)>(*dispatcher, "EditModeChanged", 1);
    EXPECT_TRUE(components[0]->isEnabled());
    Call<void(std::int32_t)>(*dispatcher, "CurrentGroupNumberChanged", 1);
    EXPECT_EQ(components[0]->BorderStroke().GetColour(), juce::Colour(0xffffffff));
    Call<void(std::int32_t)>(*dispatcher, "EditModeChanged", 0);
    EXPECT_FALSE(components[0]->isEnabled());
    EXPECT_EQ(components[0]->BorderStroke().GetColour(), juce::Colour(0xff5e5e62));
    EXPECT_FLOAT_EQ(components[0]->BorderStroke().GetDashLength(), 2.0f);
    EXPECT_LE(components[2]->BorderStroke().GetDashLength(), 0.0f);
}

TEST_F(Groups, DispatcherCreationErrors)
{
    // Six values are one more than no group plus four groups, so the last case below fails on the
    // count.
    generator.mParameters[3] = testkit::gui::Items({"0", "1", "2", "3", "4", "5"}, 0);
    generator.mParameters[3].name = "Six";
    auto failure = [&](const std::string& body) {
        return testkit::MessageOf([&] {
            GroupDispatcher::Create(Parse("<group_dispatcher>" + body + "</group_dispatcher>"), "groups", context);
        });
    };
    EXPECT_EQ(failure(R"X(<node name="n"/>)X"), "[Group Dispatcher] groups : The node n does not have a parameter ");
    EXPECT_EQ(failure(R"X(<node name="n" param="Group1"><component name="gone"/></node>)X"),
              "[Group Dispatcher] groups : Child component gone of node n does not exist.");
    EXPECT_EQ(failure(R"X(<node name="n" param="Six"/>)X"),
              "[Group Dispatcher] groups : The node n has more than 5 values");
}

namespace
{
// Fixture with three parameters to link. The modifier source is replaced by a lambda that reads
// held on each call, so a test presses or releases a key by assigning to it.
class LinkedGroups : public ActionFixture
{
protected:
    LinkedGroups()
    {
        for (std::int32_t id : {1, 2, 3})
            generator.mParameters[id].name = "P" + std::to_string(id);
    }

    std::unique_ptr<ViewLinkedGroup> Make(const std::string& attributes)
    {
        auto group = ViewLinkedGroup::Create(
            Parse("<view_linked_group " + attributes +
                  R"X(><multiple_params param="P1"/><multiple_params param="P2"/><multiple_params param="P3"/>
                  </view_linked_group>)X"),
            "linked", context);
        group->mModifierSource = [this] { return held; };
        return group;
    }

    // Acts as a change from outside: the value is already in the parameter when the action is
    // told. The journal is cleared in between, so afterwards it holds only the writes the group
    // made to its other members.
    void Move(ViewLinkedGroup& group, std::int32_t id, float value)
    {
        generator.mParameters[id].value = value;
        generator.mJournal.clear();
        group.UpdateViewFromModel(id);
    }

    juce::ModifierKeys held;
};
} // namespace

TEST_F(LinkedGroups, CopyModeMovesTheGroupUnlessSuspended)
{
    auto group = Make(R"X(suspend-link="shift")X");
    // ChangeGroupValue takes a parameter's index in the list, from 0, and then the group, while
    // UpdateViewFromModel takes the parameter id: P2 is index 1 but id 2.
    for (std::int32_t i : {0, 1, 2})
        Call<void(std::int32_t, std::int32_t)>(*group, "ChangeGroupValue", i, 1);
    Call<void(std::int32_t, std::int32_t)>(*group, "ChangeGroupValue", 3, 1);
    Move(*group, 2, 0.3f);
    EXPECT_EQ(generator.mJournal, (std::vector<std::string> {"set P1 0.3000 notify", "set P3 0.3000 notify"}));

    held = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    Move(*group, 2, 0.6f);
    EXPECT_TRUE(generator.mJournal.empty());
    // The key is released before the slot is tried, so each way of suspending is tested alone.
    held = {};
    Call<void(std::int32_t)>(*group, "SuspendLinks", 1);
    Move(*group, 2, 0.6f);
    EXPECT_TRUE(generator.mJournal.empty());
    Call<void(std::int32_t)>(*group, "SuspendLinks", 0);
    // P3 leaves group 1, so only P1 still follows P2.
    Call<void(std::int32_t, std::int32_t)>(*group, "ChangeGroupValue", 2, 0);
    Move(*group, 2, 0.6f);
    EXPECT_EQ(generator.mJournal, std::vector<std::string> {"set P1 0.6000 notify"});
}

// P1 rises by 0.2, so P2 should go from 0.9 to 1.1: the parameter gets the clamped 1.0 while the
// snapshot keeps 1.1. The step back then gives 1.1 - 0.2 = 0.9. Counting from the clamped value
// would give 0.8, and the two parameters would lose their distance.
TEST_F(LinkedGroups, OffsetModeMovesByTheSameAmountAndKeepsTheUnclampedSum)
{
    generator.mParameters[1].value = 0.2f;
    generator.mParameters[2].value = 0.9f;
    auto group = Make(R"X(mode="offset" suspend-link="alt")X");
    EXPECT_EQ(group->GetMode(), 1);
    Call<void(std::int32_t, std::int32_t)>(*group, "ChangeGroupValue", 0, 2);
    Call<void(std::int32_t, std::int32_t)>(*group, "ChangeGroupValue", 1, 2);
    Move(*group, 1, 0.4f);
    EXPECT_FLOAT_EQ(generator.mParameters[2].value, 1.0f);
    EXPECT_NEAR(group->GetSnapshot()[1].mValue, 1.1f, 1e-6f);
    // Moving back by the same step comes back inside the range.
    Move(*group, 1, 0.2f);
    EXPECT_NEAR(generator.mParameters[2].value, 0.9f, 1e-6f);
}
