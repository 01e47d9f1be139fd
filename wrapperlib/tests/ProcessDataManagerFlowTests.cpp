#include "wrapperlib/tests/HostingTestRig.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace hostingtest;

TEST(ProcessDataManagerFlow, BeforeSetUpNothingIsPushedOrDrained)
{
    testkit::LogCapture log("message debug\n");
    ProcessDataManager data;
    const float value = 0.5f;
    EXPECT_FALSE(data.PushParamDataToProcessorFromUIThread(0, &value, sizeof value));
    data.timerCallback();
    EXPECT_EQ(log.Starting("you need to call setup first to use the base processor ptr").size(), 1u);
    EXPECT_EQ(log.Starting("you need to call setup first").size(), 2u);
    EXPECT_EQ(log.Starting("run ProcessDataManager::timerCallback").size(), 0u);
    // A null controller changes nothing.
    data.SetUp(nullptr, nullptr);
    EXPECT_FALSE(data.IsSetUp());
}

TEST(ProcessDataManagerFlow, WhileStoppedAValueIsSetAtOnceAndNothingIsQueued)
{
    Rig rig;
    rig.host.mProcessing = false;
    const float value = 0.375f;
    ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(1, &value, sizeof value));
    float sent = -1.0f;
    ASSERT_TRUE(rig.processor->LastSent(1, sent));
    EXPECT_FLOAT_EQ(sent, value);
    EXPECT_TRUE(rig.data.GetQueues().mParamInputQueue[0].IsEmpty());
    EXPECT_EQ(rig.manager.GetSlotLockValue(0), 0);
}

TEST(ProcessDataManagerFlow, KeyboardNotesOfSlotZeroGoToEverySlot)
{
    Rig rig;
    const struct
    {
        float value;
        uint8_t status;
        uint8_t velocity;
    } cases[] {{0.5f, 0x90, 63}, {0.0f, 0x80, 0}, {100.0f / 127.0f, 0x90, 100}, {0.001f, 0x90, 1}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(Rig::kNoteBlock + 60, &c.value, sizeof c.value));
        for (auto& ring : rig.data.GetQueues().mUIMidiQueue)
        {
            MidiPacket packet {};
            ASSERT_TRUE(ring.Pop(packet));
            EXPECT_EQ(packet.mStatus, c.status) << c.value;
            EXPECT_EQ(packet.mData1, 60);
            EXPECT_EQ(packet.mData2, c.velocity) << c.value;
        }
    }
}

TEST(ProcessDataManagerFlow, FullInputRingRefusesWithItsMessage)
{
    testkit::LogCapture log("message debug\n");
    Rig rig;
    const float value = 0.5f;
    for (size_t i = 0; i < 16384; ++i)
        ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(0, &value, sizeof value)) << i;
    EXPECT_FALSE(rig.data.PushParamDataToProcessorFromUIThread(0, &value, sizeof value));
    EXPECT_EQ(log.Starting("Velmora::WrapperLib::ProcessDataManager::PushParamDataToProcessorFromUIThread Push failed "
                           "in mParamInputQueue for param Param0")
                  .size(),
              1u);
}

TEST(ProcessDataManagerFlow, DrainAppliesAtMost514ValuesPerTick)
{
    Rig rig;
    auto& ring = rig.data.GetQueues().mParamOutputQueue[0];
    for (uint32_t i = 0; i < 600; ++i)
        ASSERT_TRUE(ring.Push({i % 4, 0, static_cast<float>(i)}));
    rig.data.timerCallback();
    EXPECT_EQ(rig.host.TakeApplied().size(), 514u);
    rig.data.timerCallback();
    const auto rest = rig.host.TakeApplied();
    ASSERT_EQ(rest.size(), 86u);
    EXPECT_FLOAT_EQ(rest.back().value.GetFloat(), 599.0f);
}

TEST(ProcessDataManagerFlow, DrainAppliesAFullDataRingInOneTickAndReleasesThePool)
{
    testkit::LogCapture log("message debug\n");
    Rig rig;
    auto& queues = rig.data.GetQueues();
    for (uint32_t round = 0; round < 3; ++round)
    {
        for (uint32_t i = 0; i < 512; ++i)
        {
            const uint32_t payload = round * 1000 + i;
            void* bytes = queues.mMessagePools[0].Allocate(sizeof payload);
            ASSERT_NE(bytes, nullptr) << i;
            std::memcpy(bytes, &payload, sizeof payload);
            ASSERT_TRUE(queues.mMessageOutputQueue[0].Push({7, MessagePool::kPooledTag, sizeof payload, bytes}));
        }
        rig.data.timerCallback();
        const auto applied = rig.host.TakeApplied();
        ASSERT_EQ(applied.size(), 512u);
        uint32_t last = 0;
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        applied.back().value.GetData(bytes, length);
        ASSERT_EQ(length, sizeof last);
        std::memcpy(&last, bytes, sizeof last);
        EXPECT_EQ(last, round * 1000 + 511);
    }
    EXPECT_TRUE(log.Starting("Condition failed  => nb_messages_max >= 0").empty());
    EXPECT_TRUE(log.Starting("ProcessDataManager::timerCallback working quit unexpectedly").empty());
}

TEST(ProcessDataManagerFlow, DataValuesTravelAndTheirMemoryIsFreedByTheDrain)
{
    Rig rig;
    ParamDescriptor blob = MakeFloatParam("Blob", "p4");
    blob.mDefaultValue = ParamValue("abcdefgh", 8);
    blob.mFlags = ParamFlags::VariableSize;
    const uint32_t index = static_cast<uint32_t>(rig.description->mInternalParamDescriptors.size());
    rig.description->AddDescriptor(rig.description->mInternalParamDescriptors, blob, kInternalParamBit | index);
    rig.description->mInternalParamDescriptors[index].mEngineParamIndex = 4;
    rig.mixer.SetActive(true);
    const char payload[] = "0123456789abcdefXYZ";
    ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(MakeParamId(0, index, true), payload, sizeof payload));
    ASSERT_TRUE(rig.Block(88));
    EXPECT_EQ(rig.processor->mData, std::string(payload, sizeof payload));
    EXPECT_EQ(rig.data.GetQueues().mMessageGarbageQueue[0].Size(), 1u);
    rig.data.timerCallback();
    EXPECT_TRUE(rig.data.GetQueues().mMessageGarbageQueue[0].IsEmpty());

    // A block larger than the capacity is refused without the variable-size flag.
    rig.description->mInternalParamDescriptors[index].mFlags = 0;
    EXPECT_FALSE(rig.data.PushParamDataToProcessorFromUIThread(MakeParamId(0, index, true), payload, sizeof payload));
}
