// The values the engine side sets itself when the host moves a list parameter, in the host's own block.
#include "wrapperlib/tests/HostingTestRig.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace hostingtest;

namespace
{
// Param0 is the list (two items); each item sets Param1 and Param2.
std::unique_ptr<HostEditFollowUps> TwoItems()
{
    auto table = std::make_unique<HostEditFollowUps>();
    HostEditFollowUps::Source source;
    source.mId = 0;
    source.mItems = {{{1, 0.15f}, {2, 0.25f}}, {{1, 0.65f}, {2, 0.85f}}};
    table->Add(std::move(source));
    return table;
}

float EngineValue(const handlertest::Processor& processor, uint32_t index)
{
    float value = -1.0f;
    for (uint32_t block = 0; block < processor.mInner.mBlockCount; ++block)
    {
        const auto& record = processor.mInner.mBlocks[block];
        for (uint32_t i = 0; i < record.mParamCount; ++i)
            if (record.mParams[i].mIndex == index)
                value = record.mParams[i].mValue;
    }
    return value;
}

// One host block, counted as the plug-in's processing counts it.
bool HostBlock(Rig& rig)
{
    rig.data.NoteAudioBlock();
    return rig.Block(88);
}

struct Point
{
    ParamId mId;
    int32_t mOffset;
    double mValue;
};
} // namespace

// What the engine plays and what the controller is then told as the plug-in's own edits (source 2): the host's own
// value of a written parameter at or after the list's point holds, in that block or a later one before the drain.
TEST(HostEditFollowUp, TheEngineSetsTheItemsValuesAtTheHostsPointAndTheHostsLaterValuesHold)
{
    struct Case
    {
        const char* mName;
        std::vector<std::vector<Point>> mBlocks;
        float mParam1;
        float mParam2;
        std::map<ParamId, float> mHanded;
    };
    const Case cases[] = {
        {"the list alone", {{{0, 0, 0.8}}}, 0.65f, 0.85f, {{1, 0.65f}, {2, 0.85f}}},
        {"the host's value after it", {{{0, 0, 0.8}, {1, 0, 0.9}}}, 0.9f, 0.85f, {{2, 0.85f}}},
        {"the host's value queued first", {{{1, 0, 0.9}, {0, 0, 0.8}}}, 0.9f, 0.85f, {{2, 0.85f}}},
        {"the host's value at an earlier sample",
         {{{1, 0, 0.9}, {0, 10, 0.8}}},
         0.65f,
         0.85f,
         {{1, 0.65f}, {2, 0.85f}}},
        {"the host's value in the next block", {{{0, 0, 0.8}}, {{1, 0, 0.9}}}, 0.9f, 0.85f, {{2, 0.85f}}},
        {"another value of the item the engine plays", {{{0, 0, 0.05}}}, 0.2f, 0.3f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Rig rig;
        rig.data.SetHostEditFollowUps(TwoItems());
        rig.mixer.SetActive(true);
        ASSERT_TRUE(HostBlock(rig));
        for (const std::vector<Point>& block : c.mBlocks)
        {
            rig.changes.Clear();
            for (const Point& point : block)
                rig.changes.Add(point.mId, point.mOffset, point.mValue);
            ASSERT_TRUE(HostBlock(rig));
        }
        rig.changes.Clear();
        for (int b = 0; b < 3; ++b)
            ASSERT_TRUE(HostBlock(rig));
        EXPECT_FLOAT_EQ(EngineValue(*rig.processor, 1), c.mParam1);
        EXPECT_FLOAT_EQ(EngineValue(*rig.processor, 2), c.mParam2);

        rig.host.TakeApplied();
        EXPECT_EQ(rig.data.DrainHostEditFollowUps(), static_cast<int>(c.mHanded.size()));
        std::map<ParamId, float> handed;
        for (const FakeHost::Applied& applied : rig.host.TakeApplied())
        {
            EXPECT_EQ(applied.source, ParamChangeSource::Internal);
            handed[applied.id] = applied.value.GetFloat();
        }
        EXPECT_EQ(handed, c.mHanded);
    }
}

// A value waits for the drain until the engine has played two blocks after it: a host that sets the list and then
// one of its values delivers them in consecutive blocks, and the drain may run between them. A state being saved
// takes what waits.
TEST(HostEditFollowUp, TheDrainHandsAValueOnlyTwoBlocksAfterItUnlessAStateIsSaved)
{
    for (const bool saving : {false, true})
    {
        SCOPED_TRACE(saving ? "a state saved" : "the drain ticks");
        Rig rig;
        rig.data.SetHostEditFollowUps(TwoItems());
        rig.mixer.SetActive(true);
        rig.changes.Add(0, 0, 0.8);
        ASSERT_TRUE(HostBlock(rig));
        rig.changes.Clear();
        if (saving)
        {
            EXPECT_EQ(rig.data.DrainHostEditFollowUps(true), 2);
            continue;
        }
        EXPECT_EQ(rig.data.DrainHostEditFollowUps(), 0);
        rig.changes.Add(1, 0, 0.9);
        ASSERT_TRUE(HostBlock(rig));
        rig.changes.Clear();
        EXPECT_EQ(rig.data.DrainHostEditFollowUps(), 0);
        ASSERT_TRUE(HostBlock(rig));
        EXPECT_EQ(rig.data.DrainHostEditFollowUps(), 0);
        ASSERT_TRUE(HostBlock(rig));
        rig.host.TakeApplied();
        EXPECT_EQ(rig.data.DrainHostEditFollowUps(), 1);
        const auto applied = rig.host.TakeApplied();
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0].id, 2u);
        EXPECT_FLOAT_EQ(EngineValue(*rig.processor, 1), 0.9f);
        EXPECT_EQ(rig.data.DrainHostEditFollowUps(), 0) << "handed once";
    }
}

// A preset load or a state restore hands the engines every value: what the blocks before it followed up never
// reaches the controller, however late the drain runs (it would undo the load's values); what later blocks follow
// up does.
TEST(HostEditFollowUp, ALoadLeavesTheFollowUpsOfTheBlocksBeforeItUnhanded)
{
    Rig rig;
    rig.data.SetHostEditFollowUps(TwoItems());
    rig.mixer.SetActive(true);
    rig.changes.Add(0, 0, 0.8);
    ASSERT_TRUE(HostBlock(rig));
    rig.changes.Clear();
    rig.data.SupersedeHostEditFollowUps();
    for (int b = 0; b < 3; ++b)
        ASSERT_TRUE(HostBlock(rig));
    rig.host.TakeApplied();
    EXPECT_EQ(rig.data.DrainHostEditFollowUps(), 0);
    EXPECT_EQ(rig.data.DrainHostEditFollowUps(true), 0) << "nor does a state saved take them";
    EXPECT_TRUE(rig.host.TakeApplied().empty());

    rig.changes.Add(0, 0, 0.05);
    ASSERT_TRUE(HostBlock(rig));
    rig.changes.Clear();
    for (int b = 0; b < 3; ++b)
        ASSERT_TRUE(HostBlock(rig));
    EXPECT_EQ(rig.data.DrainHostEditFollowUps(), 2);
}

// While the list's bypass is on, the host's list value writes nothing; once it is off, the next item does.
TEST(HostEditFollowUp, NothingIsSetWhileTheBypassIsOn)
{
    Rig rig;
    auto table = std::make_unique<HostEditFollowUps>();
    HostEditFollowUps::Source source;
    source.mId = 0;
    source.mBypass = 3;
    source.mItems = {{{1, 0.15f}}, {{1, 0.65f}}};
    table->Add(std::move(source));
    rig.data.SetHostEditFollowUps(std::move(table));
    rig.mixer.SetActive(true);
    rig.changes.Add(3, 0, 1.0);
    rig.changes.Add(0, 10, 0.8);
    ASSERT_TRUE(HostBlock(rig));
    rig.changes.Clear();
    ASSERT_TRUE(HostBlock(rig));
    EXPECT_FLOAT_EQ(EngineValue(*rig.processor, 1), 0.2f);
    EXPECT_EQ(rig.data.DrainHostEditFollowUps(true), 0);

    rig.changes.Add(3, 0, 0.0);
    rig.changes.Add(0, 10, 0.1);
    ASSERT_TRUE(HostBlock(rig));
    EXPECT_FLOAT_EQ(EngineValue(*rig.processor, 1), 0.15f);
    EXPECT_EQ(rig.data.DrainHostEditFollowUps(true), 1);
}

// The controller hands a follow-up value to the host, which sends it back at a block of its own pace. When a load
// came between the drain and that block, the engine keeps the load's value: the copy is not taken. A copy with no
// load since, another value, and the host's next setting of the same value are taken.
TEST(HostEditFollowUp, TheHostsCopyOfAValueHandedBeforeALoadIsNotTaken)
{
    struct Case
    {
        const char* mName;
        bool mLoad;
        std::vector<double> mSentBack;
        std::vector<bool> mTaken;
    };
    const Case cases[] = {
        {"the copy after a load", true, {0.65}, {false}},
        {"the copy without a load", false, {0.65}, {true}},
        {"another value after a load", true, {0.4}, {true}},
        {"the copy, then the host's own same value", true, {0.65, 0.65}, {false, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Rig rig;
        rig.data.SetHostEditFollowUps(TwoItems());
        rig.mixer.SetActive(true);
        rig.changes.Add(0, 0, 0.8);
        ASSERT_TRUE(HostBlock(rig));
        rig.changes.Clear();
        for (int b = 0; b < 3; ++b)
            ASSERT_TRUE(HostBlock(rig));
        EXPECT_EQ(rig.data.DrainHostEditFollowUps(), 2);
        if (c.mLoad)
            rig.data.SupersedeHostEditFollowUps();
        ASSERT_TRUE(HostBlock(rig));
        for (size_t i = 0; i < c.mSentBack.size(); ++i)
        {
            const uint32_t before = rig.processor->mInner.mBlockCount;
            rig.changes.Clear();
            rig.changes.Add(1, 0, c.mSentBack[i]);
            ASSERT_TRUE(HostBlock(rig));
            const auto& record = rig.processor->mInner.mBlocks[before];
            bool taken = false;
            for (uint32_t p = 0; p < record.mParamCount; ++p)
                taken = taken || record.mParams[p].mIndex == 1;
            EXPECT_EQ(taken, c.mTaken[i]) << "sent back " << i;
        }
        rig.changes.Clear();
    }
}
