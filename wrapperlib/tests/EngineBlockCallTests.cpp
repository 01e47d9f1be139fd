/*
 * Runs single blocks through the engine call code against a recording test processor. BlockRig
 * supplies a record with one output buffer, EngineBlockCall passes it to the processor, and the
 * tests then compare what the processor saw with what came back in the record. They cover the
 * entry point per interface version, denormal flushing, parameter ids in both directions and MIDI
 * output, the last through ProcessEngineBlocks and a Rebufferizer.
 */
#include "wrapperlib/src/VelmoraProcessor/DenormalMode.h"
#include "wrapperlib/src/VelmoraProcessor/EngineBlockCalls.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/tests/EngineTestProcessor.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace WrapperLib;
using enginetest::TestProcessor;

namespace
{
// Members are initialised in declaration order, so out must stay ahead of outPointer. The record
// points at outPointer inside the same rig, so a copied rig would still point into the old one.
struct BlockRig
{
    BlockRig()
    {
        record.mOutputs = &outPointer;
        record.mOutputCount = 1;
        record.mNumSamples = 44;
    }
    std::vector<float> out = std::vector<float>(44);
    float* outPointer = out.data();
    ProcessDataWithBuffers record;
};
} // namespace

TEST(EngineBlockCalls, EachInterfaceVersionUsesItsEntryPoint)
{
    // An odd version above 3 uses the entry of the even version below it: 5 expects 4 and 9
    // expects 8.
    const struct
    {
        uint32_t version;
        int entry;
    } table[] {{2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 6}, {7, 6}, {8, 8}, {9, 8}};
    for (const auto& row : table)
    {
        EngineEntryPoint entry {};
        ASSERT_TRUE(EngineEntryPointForVersion(row.version, entry)) << row.version;
        TestProcessor processor;
        BlockRig rig;
        EngineBlockCall call(processor, entry, 0);
        EXPECT_TRUE(call.RunBlock(rig.record));
        EXPECT_EQ(processor.mLastEntry, row.entry) << row.version;
    }
    EngineEntryPoint entry {};
    EXPECT_FALSE(EngineEntryPointForVersion(1, entry));
    EXPECT_FALSE(EngineEntryPointForVersion(10, entry));
}

TEST(EngineBlockCalls, DenormalsAreFlushedDuringTheCallAndNotAfter)
{
    for (const bool before : {false, true})
    {
        // Starting with the mode on is the telling case: it is expected off afterwards as well, so
        // the call clears it and does not restore the earlier state.
        ScopedDenormalFlush::SetFlushing(before);
        TestProcessor processor;
        BlockRig rig;
        EngineBlockCall call(processor, EngineEntryPoint::Process, 0);
        call.RunBlock(rig.record);
        EXPECT_TRUE(processor.mBlocks[0].mFlushing);
        EXPECT_FALSE(ScopedDenormalFlush::IsFlushing());
    }
    // With the mode on, a denormal product is flushed to zero.
    volatile float tiny = 1e-38f;
    {
        ScopedDenormalFlush flush;
        // The product is about 1e-40, which a float can hold only as a denormal. volatile keeps it
        // from being computed at compile time, where the mode has no effect.
        volatile float product = tiny * 0.01f;
        EXPECT_EQ(product, 0.0f);
    }
    volatile float kept = tiny * 0.01f;
    EXPECT_NE(kept, 0.0f);
}

TEST(EngineBlockCalls, ParameterPacketsAreSentWithTheOffsetRemoved)
{
    testkit::LogCapture log("process debug\n");
    TestProcessor processor;
    BlockRig rig;
    ParameterPacket* packets = rig.record.ParameterChangeStorage();
    // With offset 4942, id 4950 becomes index 8 and 4943 becomes 1. Id -1 is dropped with a log
    // line, and 12 lies below the offset and does not arrive either.
    packets[0] = {4950, 7, 0.25f};
    packets[1] = {-1, 0, 0.5f};
    packets[2] = {12, 0, 0.75f};
    packets[3] = {4943, 0, 1.0f};
    rig.record.mParameterChangeCount = 4;
    EngineBlockCall call(processor, EngineEntryPoint::Process, 4942);
    call.RunBlock(rig.record);
    const auto& block = processor.mBlocks[0];
    ASSERT_EQ(block.mParamCount, 2u);
    EXPECT_EQ(block.mParams[0].mIndex, 8u);
    EXPECT_EQ(block.mParams[0].mValue, 0.25f);
    EXPECT_EQ(block.mParams[1].mIndex, 1u);
    EXPECT_EQ(log.Starting("Trying to send param id -1 to engine").size(), 1u);
    EXPECT_EQ(call.ReadEngineValue(4950), 0.25f);
    EXPECT_EQ(call.ReadEngineValue(12), 0.0f);
}

TEST(EngineBlockCalls, OutputParameterChangesAreCappedAt4096)
{
    testkit::LogCapture log("debug\n");
    std::vector<Processor::ParameterChange> changes(5000);
    for (int i = 0; i < 5000; ++i)
        changes[i] = {i, 3, 0.5f};
    TestProcessor processor;
    processor.mOutputChanges = changes.data();
    processor.mOutputChangeCount = 5000;
    BlockRig rig;
    EngineBlockCall call(processor, EngineEntryPoint::Process, 10);
    call.RunBlock(rig.record);
    // Of 5000 changes 4096 fit and 904 are reported lost. The offset is added back on the way out,
    // so index 4095 returns as id 4105.
    ASSERT_EQ(rig.record.mOutputParameterChangeCount, 4096u);
    EXPECT_EQ(rig.record.mOutputParameterChanges[4095].mId, 4095 + 10);
    EXPECT_EQ(rig.record.mOutputParameterChanges[4095].mSampleOffset, 3);
    EXPECT_EQ(log.Starting("Failed to push parameters from engine, queue is full. 904 packets lost.").size(), 1u);
}

TEST(EngineBlockCalls, MidiOutputIsAskedForOnlyWhenProcessDoesNotDeliverIt)
{
    for (const bool inProcessData : {true, false})
    {
        TestProcessor processor;
        processor.GetInfoRecord()->mMidiOutputInProcessData = inProcessData;
        processor.mMidiOut[0] = {0x90, 64, 90, 0, 5, 3};
        processor.mMidiOutCount = 1;
        Rebufferizer rebufferizer;
        rebufferizer.Configure(*processor.GetInfoRecord(), 0);
        BlockRig rig;
        rig.record.mNumSamples = 44;
        ASSERT_TRUE(ProcessEngineBlocks(EngineEntryPoint::Process, rebufferizer, rig.record, &processor));
        // With the flag set the processor is not queried, so the packet waiting in mMidiOut does
        // not reach the record.
        EXPECT_EQ(processor.mMidiOutputQueries, inProcessData ? 0 : 1);
        EXPECT_EQ(rig.record.mMidiOutputCount, inProcessData ? 0u : 1u);
    }
    EXPECT_FALSE(ProcessEngineBlocks(EngineEntryPoint::Process, *std::make_unique<Rebufferizer>(),
                                     *std::make_unique<ProcessDataWithBuffers>(), nullptr));
}
