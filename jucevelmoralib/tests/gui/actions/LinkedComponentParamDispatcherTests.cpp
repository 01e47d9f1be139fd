// The linked-component parameter dispatcher: relative, offset-keeping and absolute links, clamping, signal
// mode, leader changes, unresolved names, and the errors of a malformed element.
#include "jucevelmoralib/src/actions/LinkedComponentParamDispatcher.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::LinkedComponentParamDispatcher;
using namespace actiontest;

namespace
{
// Gives the generator three parameters, ids 11 to 13, named Level1_A to Level3_A. Entries are
// counted from 0, so entry n stands for id 11 + n and for the number n + 1 in the name.
class LinkedComponents : public ActionFixture
{
protected:
    LinkedComponents()
    {
        for (std::int32_t i = 1; i <= 3; ++i)
            generator.mParameters[10 + i].name = "Level" + std::to_string(i) + "_A";
    }

    // The dispatcher finds its parameters by name, from the prefix, a number starting at 1 and the
    // suffix. These must agree with the names set in the constructor.
    std::unique_ptr<LinkedComponentParamDispatcher> Make(const std::string& attributes)
    {
        return LinkedComponentParamDispatcher::Create(
            Parse("<linkedcompparamdispatcher param_prefix=\"Level\" param_suffix=\"_A\" params_count=\"3\" " +
                  attributes + "/>"),
            "lcpd", context);
    }

    float& Value(std::int32_t entry) { return generator.mParameters[11 + entry].value; }

    // The leader moves: its value, then the signal of its component.
    void Lead(LinkedComponentParamDispatcher& d, std::int32_t entry, float value)
    {
        Value(entry) = value;
        Call<void(std::int32_t, float)>(d, "lcpdParamChanged", 11 + entry, value);
    }
};
} // namespace

TEST_F(LinkedComponents, RelativeLinkMovesFollowersByTheLeadersStepAndClamps)
{
    auto d = Make("");
    Lead(*d, 0, 0.5f); // no leader yet: nothing
    // The values are set before the links, because a relative link measures the leader's step from
    // the value known when it became leader.
    Value(0) = 0.2f;
    Value(1) = 0.1f;
    Value(2) = 0.9f;
    // The second argument is the role: 3 makes the entry the leader, 1 a follower, and 0 removes
    // the link.
    d->UpdateParam(0, 3);
    d->UpdateParam(1, 1);
    d->UpdateParam(2, 1);
    // The leader goes from 0.2 to 0.5, a step of 0.3. That takes 0.1 to 0.4, while 0.9 would reach
    // 1.2 and is clamped to 1.
    Lead(*d, 0, 0.5f);
    EXPECT_FLOAT_EQ(Value(1), 0.4f);
    EXPECT_FLOAT_EQ(Value(2), 1.0f);
    Lead(*d, 0, 0.9f);
    EXPECT_FLOAT_EQ(Value(1), 0.8f);
    EXPECT_FLOAT_EQ(Value(2), 1.0f);
    // A step of -0.2 counts from the clamped value, 1.0 to 0.8. What was cut off by the clamp is
    // not remembered.
    Lead(*d, 0, 0.7f);
    EXPECT_FLOAT_EQ(Value(2), 0.8f);
    // A non-leader change moves nobody.
    generator.mJournal.clear();
    Call<void(std::int32_t, float)>(*d, "lcpdParamChanged", 12, 0.0f);
    EXPECT_TRUE(generator.mJournal.empty());
}

TEST_F(LinkedComponents, KeepDiffFollowsTheOffsetRefreshedByChanges)
{
    auto d = Make(R"X(keep_diff="1")X");
    Value(0) = 0.5f;
    Value(1) = 0.3f;
    d->UpdateParam(0, 3);
    d->UpdateParam(1, 1);
    // The follower sits 0.2 below the leader, so 0.7 brings it to 0.5.
    Lead(*d, 0, 0.7f);
    EXPECT_FLOAT_EQ(Value(1), 0.5f);
    Value(1) = 0.2f;
    // The follower was changed on its own, so its offset is measured again. It is stored as leader
    // minus follower: 0.7 - 0.2 = 0.5. The next lead to 0.6 therefore gives 0.1.
    d->UpdateViewFromModel(12);
    EXPECT_FLOAT_EQ(d->GetFollowerOffsets().at(12), 0.5f);
    Lead(*d, 0, 0.6f);
    EXPECT_NEAR(Value(1), 0.1f, 1e-6f);
}

TEST_F(LinkedComponents, AbsoluteLinkWinsAndSignalModeWritesNothing)
{
    auto absolute = Make(R"X(absolute_link="1" keep_diff="1")X");
    Value(0) = 0.5f;
    Value(1) = 0.3f;
    absolute->UpdateParam(0, 3);
    absolute->UpdateParam(1, 1);
    // Both options are on. Keeping the offset would give 0.45, so 0.65 shows that the absolute
    // link takes precedence.
    Lead(*absolute, 0, 0.65f);
    EXPECT_FLOAT_EQ(Value(1), 0.65f);

    auto signalling = Make(R"X(update-mode="signal")X");
    // All three values are now 0.65, so the relative step of 0.1 must announce 0.75 for both
    // followers.
    Value(2) = 0.65f;
    signalling->UpdateParam(0, 3);
    signalling->UpdateParam(1, 1);
    signalling->UpdateParam(2, 1);
    std::vector<std::pair<std::int32_t, float>> sent;
    SignalSlotEntry entry;
    ASSERT_TRUE(signalling->GetSignal("LinkedComponentParamDispatcherStatus", entry));
    GetSignalObject<void(std::int32_t, float)>(entry)->connect(
        [&](std::int32_t id, float v) { sent.emplace_back(id, v); });
    generator.mJournal.clear();
    Lead(*signalling, 0, 0.75f);
    // An empty journal means that nothing was written to the generator; the new values go out
    // through the signal alone.
    EXPECT_TRUE(generator.mJournal.empty());
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& [id, value] : sent)
        EXPECT_NEAR(value, 0.75f, 1e-6f) << id;
}

TEST_F(LinkedComponents, NewLeaderLeavesTheFollowersAndStrayEntriesAreIgnored)
{
    auto d = Make("");
    d->UpdateParam(1, 1);
    d->UpdateParam(2, 1);
    // A follower that becomes leader loses its offset entry, otherwise it would follow itself.
    d->UpdateParam(1, 3);
    EXPECT_EQ(d->GetLeaderId(), 12);
    EXPECT_EQ(d->GetFollowerOffsets().count(12), 0u);
    d->UpdateParam(2, 0);
    EXPECT_TRUE(d->GetFollowerOffsets().empty());
    // Entries outside 0 to 2 change neither the leader nor the followers.
    d->UpdateParam(7, 3);
    d->UpdateParam(-1, 1);
    EXPECT_EQ(d->GetLeaderId(), 12);
    EXPECT_TRUE(d->GetFollowerOffsets().empty());

    // A name that names no parameter gives -1, which is never led or followed.
    auto partial = LinkedComponentParamDispatcher::Create(
        Parse(R"X(<linkedcompparamdispatcher param_prefix="Level" param_suffix="_A" params_count="4"/>)X"), "lcpd",
        context);
    // The count is 4 but the generator has no Level4_A, so entry 3 has no parameter behind it.
    partial->UpdateParam(3, 3);
    partial->UpdateParam(3, 1);
    EXPECT_EQ(partial->GetLeaderId(), -1);
    EXPECT_TRUE(partial->GetFollowerOffsets().empty());
}

// The prefix and the count are both required, and the message names the one that is absent.
TEST_F(LinkedComponents, MissingAttributesFail)
{
    EXPECT_EQ(testkit::MessageOf([&] {
                  LinkedComponentParamDispatcher::Create(Parse(R"X(<linkedcompparamdispatcher params_count="2"/>)X"),
                                                         "lcpd", context);
              }),
              "[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix");
    EXPECT_EQ(testkit::MessageOf([&] {
                  LinkedComponentParamDispatcher::Create(Parse(R"X(<linkedcompparamdispatcher param_prefix="L"/>)X"),
                                                         "lcpd", context);
              }),
              "[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count");
}
