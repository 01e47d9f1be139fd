/*
 * Checks how the rebufferizer cuts host blocks of arbitrary length into engine blocks of fixed
 * size, and what that does to audio, MIDI, automation and song position. HostRig plays the host: a
 * test fills its event and change storage, sets the counts and calls Run, which sends the block
 * through ProcessEngineBlocks to a recording test processor. The expected numbers come from the
 * fill level, that is the samples left over from earlier host blocks. For audio, the same
 * processor run directly on consecutive engine blocks gives the reference.
 */
#include "wrapperlib/src/VelmoraProcessor/EngineBlockCalls.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/VelmoraProcessor/Rebufferizer.h"
#include "wrapperlib/tests/EngineTestProcessor.h"

#include "testkit/LogCapture.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace WrapperLib;
using enginetest::TestProcessor;

namespace
{
// 44 divides none of the common host lengths such as 64 or 512, so block borders drift against
// each other from call to call.
constexpr uint32_t kBlock = 44;

// The input is a function of the stream position alone, so the rig and the direct reference get
// the same samples however the stream is cut. It never falls below 1, which sets it apart from
// silence, and the period of 997 shares no factor with the block size.
float Input(size_t t)
{
    return 1.0f + 0.25f * static_cast<float>(t % 997);
}

// A host running one processor through the rebufferizer, with host-side buffers of 4096 samples.
struct HostRig
{
    // The channels are created in full before their addresses are taken. The host record then
    // points into this object's own members, so a rig has to stay where it was built and must not
    // be copied.
    explicit HostRig(uint32_t blockSize = kBlock, uint32_t inputs = 1) : processor(blockSize, 9, inputs, 1)
    {
        rebufferizer.Configure(*processor.GetInfoRecord(), 0);
        rebufferizer.SetBlockSize(blockSize);
        in.assign(inputs, std::vector<float>(4096));
        for (auto& channel : in)
            inPointers.push_back(channel.data());
        outPointers.push_back(out.data());
        host.mInputs = inPointers.data();
        host.mInputCount = inputs;
        host.mOutputs = outPointers.data();
        host.mOutputCount = 1;
    }

    // Runs one host block of n samples starting at stream position t; the output is appended to rendered.
    bool Run(uint32_t n)
    {
        // Only the first channel gets the signal; further inputs stay at zero. n may not exceed
        // the 4096 samples of the host buffers.
        for (uint32_t i = 0; i < n; ++i)
            in[0][i] = Input(position + i);
        host.mNumSamples = n;
        const bool ok = ProcessEngineBlocks(EngineEntryPoint::Process, rebufferizer, host, &processor);
        // Appended even if the block was refused, so the rendered length always matches the stream
        // position.
        rendered.insert(rendered.end(), out.begin(), out.begin() + n);
        position += n;
        // Resetting the counts makes events and changes valid for one block only; a test sets them
        // again before the Run that should carry them.
        host.mMidiEventCount = 0;
        host.mParameterChangeCount = 0;
        return ok;
    }

    TestProcessor processor;
    Rebufferizer rebufferizer;
    ProcessDataWithBuffers host;
    std::vector<std::vector<float>> in;
    std::array<float, 4096> out {};
    std::vector<float*> inPointers;
    std::vector<float*> outPointers;
    std::vector<float> rendered;
    size_t position = 0;
};

// The same processor run directly on consecutive engine blocks.
std::vector<float> DirectReference(size_t total, uint32_t blockSize = kBlock)
{
    TestProcessor processor(blockSize);
    std::vector<float> in(blockSize), out(blockSize), result;
    float* inPointer = in.data();
    float* outPointer = out.data();
    ProcessDataWithBuffers record;
    record.mInputs = &inPointer;
    record.mOutputs = &outPointer;
    record.mInputCount = 1;
    record.mOutputCount = 1;
    record.mNumSamples = blockSize;
    // Runs whole blocks only, so the result may be longer than total: 16140 samples take 367
    // blocks and give 16148.
    for (size_t start = 0; start < total; start += blockSize)
    {
        for (uint32_t i = 0; i < blockSize; ++i)
            in[i] = Input(start + i);
        processor.Process(&record);
        result.insert(result.end(), out.begin(), out.end());
    }
    return result;
}
} // namespace

TEST(Rebufferizer, AnyHostBlockLengthGivesTheEngineOutputOneEngineBlockLate)
{
    const std::vector<std::vector<uint32_t>> patterns {{1}, {17}, {64}, {512}, {4096}, {100, 3, 250, 77, 1, 4000}};
    constexpr size_t kTotal = 12000;
    // The last host block can carry the rendered stream past kTotal by up to 4095 samples, so the
    // reference is made long enough to cover that.
    const std::vector<float> reference = DirectReference(kTotal + 4096 + kBlock);
    for (const auto& pattern : patterns)
    {
        SCOPED_TRACE(::testing::Message() << "first host block " << pattern.front());
        HostRig rig;
        for (size_t k = 0; rig.position < kTotal; ++k)
            ASSERT_TRUE(rig.Run(pattern[k % pattern.size()]));
        EXPECT_EQ(rig.rebufferizer.GetLatency(pattern.front()), kBlock);
        for (size_t t = 0; t < rig.rendered.size(); ++t)
        {
            // The first 44 samples are silence while the first engine block fills. From then on
            // sample 44 matches reference 0, sample 45 matches reference 1, and so on.
            const float expected = t < kBlock ? 0.0f : reference[t - kBlock];
            ASSERT_EQ(rig.rendered[t], expected) << "sample " << t;
        }
        // However the host cuts the stream, the engine must see full blocks only.
        for (uint32_t b = 0; b < rig.processor.mBlockCount; ++b)
            ASSERT_EQ(rig.processor.mBlocks[b].mSamples, kBlock);
    }
}

TEST(Rebufferizer, HostBlockOf64RunsTheEngineOnceOrTwice)
{
    HostRig rig;
    ASSERT_TRUE(rig.Run(64));
    // 64 samples fill one block of 44 and leave 20 waiting.
    EXPECT_EQ(rig.rebufferizer.GetEngineBlockCount(), 1);
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_EQ(rig.rendered[i], 0.0f);
    ASSERT_TRUE(rig.Run(64)); // fill 20 + 64: one block, 40 left
    EXPECT_EQ(rig.rebufferizer.GetEngineBlockCount(), 1);
    ASSERT_TRUE(rig.Run(64)); // 40 + 64: two blocks, 16 left
    EXPECT_EQ(rig.rebufferizer.GetEngineBlockCount(), 2);
    // The 16 samples left plus 17 make 33, short of a full block, so the engine does not run in
    // this call.
    ASSERT_TRUE(rig.Run(17));
    EXPECT_EQ(rig.rebufferizer.GetEngineBlockCount(), 0);
}

TEST(Rebufferizer, FixedBlockSizeThatIsAMultipleRunsWithoutDelay)
{
    HostRig rig;
    // Announces that host blocks will be 88 samples long, which is exactly two engine blocks. No
    // samples are ever left over, so no delay is needed.
    rig.rebufferizer.SetFixedBlockSize(88);
    const std::vector<float> reference = DirectReference(880);
    for (int k = 0; k < 10; ++k)
    {
        ASSERT_TRUE(rig.Run(88));
        EXPECT_EQ(rig.rebufferizer.GetEngineBlockCount(), 2);
    }
    EXPECT_EQ(rig.rebufferizer.GetLatency(88), 0u);
    for (size_t t = 0; t < 880; ++t)
        ASSERT_EQ(rig.rendered[t], reference[t]) << t;

    testkit::LogCapture log("process debug\n");
    // A length other than the announced one is refused, and the block count below stays at the 20
    // from the ten good runs.
    EXPECT_FALSE(rig.Run(64));
    EXPECT_EQ(rig.processor.mBlockCount, 20u);
    EXPECT_EQ(log.Starting("Standalone error: called setUpProcessing with a buffer size of 88, but called process "
                           "with a buffer size of 64.")
                  .size(),
              1u);
}

TEST(Rebufferizer, MidiEventsLandInTheirEngineBlockAtTheMatchingOffset)
{
    HostRig rig;
    // The last offset, 200, lies outside the 64-sample host block on purpose; it is treated as the
    // block's last sample, 63, and lands at 63 - 44 = 19.
    const std::vector<std::pair<int32_t, uint8_t>> first {{10, 60}, {50, 61}, {63, 62}, {200, 63}};
    for (size_t i = 0; i < first.size(); ++i)
        rig.host.MidiEventStorage()[i] = {0x90, first[i].second, 100, 0, first[i].first, 3};
    rig.host.mMidiEventCount = static_cast<uint32_t>(first.size());
    ASSERT_TRUE(rig.Run(64));
    rig.host.MidiEventStorage()[0] = {0x80, 60, 0, 0, 10, 3};
    rig.host.mMidiEventCount = 1;
    ASSERT_TRUE(rig.Run(64));

    struct Expected
    {
        uint32_t block;
        uint8_t note;
        int32_t offset;
    };
    // Host 10 -> block 0 at 10; 50 -> block 1 at 6; 63 and beyond the block -> block 1 at 19;
    // the second host block's 10 -> block 1 at 20 + 10.
    const Expected table[] {{0, 60, 10}, {1, 61, 6}, {1, 62, 19}, {1, 63, 19}, {1, 60, 30}};
    ASSERT_EQ(rig.processor.mBlocks[0].mMidiCount, 1u);
    ASSERT_EQ(rig.processor.mBlocks[1].mMidiCount, 4u);
    // One read index per engine block, so the table also fixes the order in which events arrive
    // within a block.
    uint32_t next[2] = {0, 0};
    for (const Expected& e : table)
    {
        const Processor::MIDIPacket& got = rig.processor.mBlocks[e.block].mMidi[next[e.block]++];
        EXPECT_EQ(got.mData1, e.note);
        EXPECT_EQ(got.mSampleOffset, e.offset);
    }
}

// Keeps the note numbers and offsets of the MIDI input of each engine block it runs.
struct MidiRecordingEngine final : Rebufferizer::IEngine
{
    bool RunBlock(Processor::ProcessData& engineRecord) override
    {
        auto& block = blocks.emplace_back();
        for (uint32_t i = 0; i < engineRecord.mMidiEventCount; ++i)
            block.emplace_back(engineRecord.mMidiEvents[i].mData1, engineRecord.mMidiEvents[i].mSampleOffset);
        // Reporting success keeps the rebufferizer going; the recorder itself has no reason to
        // stop it.
        return true;
    }
    float ReadEngineValue(int32_t) override { return 0.0f; }

    std::vector<std::vector<std::pair<uint8_t, int32_t>>> blocks;
};

TEST(Rebufferizer, EventsOfAChunkAreFoundAnywhereInAnUnsortedHostList)
{
    HostRig rig;
    MidiRecordingEngine engine;
    // A 20-sample host block leaves 1010 events waiting in the engine block being filled.
    for (uint32_t i = 0; i < 1010; ++i)
        rig.host.MidiEventStorage()[i] = {0x90, 1, 100, 0, static_cast<int32_t>(i % 20), 3};
    rig.host.mMidiEventCount = 1010;
    rig.host.mNumSamples = 20;
    // 20 samples do not fill an engine block, so the engine is not called and the events have to
    // wait inside the rebufferizer.
    ASSERT_TRUE(rig.rebufferizer.Process(rig.host, engine));
    ASSERT_TRUE(engine.blocks.empty());

    // The next host block lists 14 events of its second chunk before one of its first. The first
    // chunk still has room for 14 events, so its event is taken, not lost behind the others.
    for (uint32_t i = 0; i < 14; ++i)
        rig.host.MidiEventStorage()[i] = {0x90, 2, 100, 0, 50, 3};
    // Listed last although its offset is the smallest. With 20 samples waiting, the first chunk
    // covers host samples 0 to 23, so offset 5 belongs to it and the events at 50 do not.
    rig.host.MidiEventStorage()[14] = {0x90, 99, 100, 0, 5, 3};
    rig.host.mMidiEventCount = 15;
    rig.host.mNumSamples = 64;
    ASSERT_TRUE(rig.rebufferizer.Process(rig.host, engine));

    ASSERT_EQ(engine.blocks.size(), 1u);
    const auto& first = engine.blocks[0];
    // The 1010 waiting events plus the one from the first chunk. The late event comes last, at 20
    // + 5 = 25.
    ASSERT_EQ(first.size(), 1011u);
    EXPECT_EQ(first.back(), std::make_pair(uint8_t {99}, int32_t {25}));
    // The second chunk's events wait in the next engine block, at 50 - 24.
    rig.host.mMidiEventCount = 0;
    rig.host.mNumSamples = 44;
    // 40 samples were left over, so 44 more complete the second engine block.
    ASSERT_TRUE(rig.rebufferizer.Process(rig.host, engine));
    ASSERT_EQ(engine.blocks.size(), 2u);
    ASSERT_EQ(engine.blocks[1].size(), 14u);
    EXPECT_EQ(engine.blocks[1][0], std::make_pair(uint8_t {2}, int32_t {26}));
}

TEST(Rebufferizer, AutomationRampIsSampledAtEachEngineBlockStart)
{
    HostRig rig;
    // The two points form a line that reaches 1.0 at sample 100, so its value at sample t is t /
    // 100. Engine blocks start at 0, 44 and 88, which gives the three expected values.
    rig.host.ParameterChangeStorage()[0] = {3, 0, 0.0f};
    rig.host.ParameterChangeStorage()[1] = {3, 100, 1.0f};
    rig.host.mParameterChangeCount = 2;
    ASSERT_TRUE(rig.Run(128));
    const float expected[] {0.0f, 0.44f, 0.88f};
    // Only two blocks are checked here because 128 samples complete two and leave 40 waiting in
    // the third.
    for (uint32_t b = 0; b < 2; ++b)
    {
        ASSERT_EQ(rig.processor.mBlocks[b].mParamCount, 1u) << b;
        EXPECT_EQ(rig.processor.mBlocks[b].mParams[0].mIndex, 3u);
        EXPECT_NEAR(rig.processor.mBlocks[b].mParams[0].mValue, expected[b], 1e-5f);
    }
    ASSERT_TRUE(rig.Run(128)); // no changes: the engine block begun at 88 ends with the curve's last value
    const auto& third = rig.processor.mBlocks[2];
    ASSERT_GE(third.mParamCount, 1u);
    EXPECT_NEAR(third.mParams[0].mValue, 0.88f, 1e-5f);
    // The line ends at sample 100, inside the third block's range of 88 to 131, so that block
    // starts at 0.88 and closes with the final value.
    EXPECT_EQ(third.mParams[third.mParamCount - 1].mValue, 1.0f);
    for (uint32_t b = 3; b < rig.processor.mBlockCount; ++b)
        EXPECT_EQ(rig.processor.mBlocks[b].mParamCount, 0u) << "sent again in block " << b;
    EXPECT_EQ(rig.processor.mValues[3], 1.0f);
}

TEST(Rebufferizer, ChangeLateInAHostBlockReachesTheNextEngineBlockOnce)
{
    for (const uint32_t hostBlock : {64u, 17u})
    {
        SCOPED_TRACE(hostBlock);
        HostRig rig;
        // The change sits on the last sample of the host block. For 64 that is sample 63, in
        // engine block 63 / 44 = 1; for 17 it is sample 16, in engine block 0.
        rig.host.ParameterChangeStorage()[0] = {5, static_cast<int32_t>(hostBlock - 1), 0.75f};
        rig.host.mParameterChangeCount = 1;
        ASSERT_TRUE(rig.Run(hostBlock));
        // Further blocks without changes give the rebufferizer the chance to send the value again,
        // which the count below would show.
        for (int k = 0; k < 20; ++k)
            ASSERT_TRUE(rig.Run(hostBlock));
        // Only sends of exactly 0.75 are counted, so values on the way there do not matter.
        uint32_t finalSends = 0;
        for (uint32_t b = 0; b < rig.processor.mBlockCount; ++b)
            for (uint32_t i = 0; i < rig.processor.mBlocks[b].mParamCount; ++i)
                finalSends += rig.processor.mBlocks[b].mParams[i].mValue == 0.75f ? 1 : 0;
        EXPECT_EQ(finalSends, 1u);
        // The first engine block that contains the change's sample ends at the change's value.
        const auto& block = rig.processor.mBlocks[(hostBlock - 1) / kBlock];
        ASSERT_GE(block.mParamCount, 1u);
        EXPECT_EQ(block.mParams[block.mParamCount - 1].mValue, 0.75f);
        EXPECT_EQ(rig.processor.mValues[5], 0.75f);
    }
}

TEST(Rebufferizer, SongPositionFollowsEngineBlocksAndRebasesOnJumps)
{
    HostRig rig;
    rig.host.mPlaying = 1;
    rig.host.mTempo = 120.0f;
    rig.host.mSampleRate = 44100.0f;
    // The factor 0.016666668 is one sixtieth, so this turns beats per minute into beats per
    // sample.
    const float beatsPerSample = 0.016666668f / 44100.0f * 120.0f;
    rig.host.mSongPosition = 0.0f;
    ASSERT_TRUE(rig.Run(64));
    // The host moves on by exactly one block, so no jump is seen, and engine block 1 gets the
    // position of its own first sample, 44.
    rig.host.mSongPosition = 64 * beatsPerSample;
    ASSERT_TRUE(rig.Run(64));
    EXPECT_NEAR(rig.processor.mBlocks[1].mSongPosition, 44 * beatsPerSample, 1e-6f);
    EXPECT_EQ(rig.processor.mBlocks[1].mPositionOffset, 0);
    rig.host.mSongPosition = 8.0f; // the host jumps
    ASSERT_TRUE(rig.Run(64));
    // The jump arrives with 40 samples already waiting (128 - 88), so the new position holds from
    // sample 40 of the engine block on.
    EXPECT_EQ(rig.processor.mBlocks[2].mPositionOffset, 40);
    EXPECT_EQ(rig.processor.mBlocks[2].mRebasedPosition, 8.0f);
}

TEST(Rebufferizer, TooManyChannelsAreRefusedAndLoggedOncePerChange)
{
    HostRig rig(kBlock, 3);
    // The rig was built for three inputs, and the rebufferizer is now set up again for two, so the
    // host offers one channel too many.
    rig.rebufferizer.Configure(
        [] {
            Processor::Info_V6 info;
            info.mInputNumber = 2;
            info.mOutputNumber = 1;
            info.mBufferSize = kBlock;
            info.mVersion = 9;
            return info;
        }(),
        0);
    testkit::LogCapture log("process debug\n");
    // A refusal repeats with every block, but only the first may write a line, or a running host
    // would flood the log.
    for (int k = 0; k < 1000; ++k)
        ASSERT_FALSE(rig.Run(64));
    EXPECT_EQ(rig.processor.mBlockCount, 0u);
    EXPECT_EQ(log.Starting("Data input (3) bigger than rebufferizer init (2)").size(), 1u);
    // An accepted block in between ends the quiet period, so the same mismatch is logged a second
    // time afterwards.
    rig.host.mInputCount = 2;
    EXPECT_TRUE(rig.Run(64));
    rig.host.mInputCount = 3;
    EXPECT_FALSE(rig.Run(64));
    EXPECT_EQ(log.Starting("Data input (3) bigger than rebufferizer init (2)").size(), 2u);
}

TEST(Rebufferizer, ProcessingAllocatesNothing)
{
    HostRig rig;
    const uint32_t sizes[] {1, 17, 64, 512, 4096, 77};
    rig.Run(64); // the output vector of the rig grows outside the counted region below
    // Room for about a million samples. The 60 runs add 47670, so the rig's own vector does not
    // grow while allocations are counted.
    rig.rendered.reserve(1 << 20);
    testkit::ScopedAllocationCounter counter;
    for (int k = 0; k < 60; ++k)
    {
        // Each pass sends a ramp for parameter 1, a step for one of seven other parameters and a
        // note, so the event and change paths are counted along with the audio.
        rig.host.ParameterChangeStorage()[0] = {1, 0, 0.1f * static_cast<float>(k % 10)};
        rig.host.ParameterChangeStorage()[1] = {1, 12, 0.5f};
        rig.host.ParameterChangeStorage()[2] = {2 + k % 7, 0, 0.3f};
        rig.host.mParameterChangeCount = 3;
        rig.host.MidiEventStorage()[0] = {0x90, 60, 100, 0, 0, 3};
        rig.host.mMidiEventCount = 1;
        ASSERT_TRUE(rig.Run(sizes[k % 6]));
    }
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(counter.Deallocations(), 0u);
}

TEST(ProcessDataWithBuffers, StartsEmptyAt44100And120Bpm)
{
    ProcessDataWithBuffers data;
    EXPECT_EQ(data.GetFreeParameterChangeCount(), 16384u);
    EXPECT_EQ(data.mSampleRate, 44100.0f);
    EXPECT_EQ(data.mLegacySampleRate, 44100.0f);
    EXPECT_EQ(data.mTempo, 120.0f);
    EXPECT_EQ(data.mLegacyTempo, 120.0f);

    testkit::LogCapture log("midi debug\n");
    // One more than the four outputs supported, which must be reported in the log.
    data.SetSlotMidiOutputCount(5);
    EXPECT_EQ(log.Starting("The engine requires 5 slot midi outputs, but ProcessDataWithBuffers supports a "
                           "maximum of 4")
                  .size(),
              1u);
    // With two outputs set, lists exist for 0 and 1. Asking for 2 gives an empty optional and the
    // one log line expected below.
    data.SetSlotMidiOutputCount(2);
    EXPECT_TRUE(data.GetSlotMidiOutputList(1).has_value());
    EXPECT_FALSE(data.GetSlotMidiOutputList(2).has_value());
    EXPECT_EQ(log.Starting("Trying to access a midi output buffer for an unknown slot").size(), 1u);
}

// Steps at host block starts, with host blocks of every kind of length against the engine block: the engine ends at
// the host's last value, and from host blocks of an engine block or longer a value already sent is never sent
// again. (Shorter blocks restate a step in the engine block after the one it began in, and a point later in a host
// block is a ramp from the engine's current value, which the ramp's first engine block restates.)
TEST(Rebufferizer, StepChangesOfAnyHostBlockLengthAreSentOnceAndEndAtTheLastValue)
{
    // 43, 44 and 45 surround the engine block size; the rest are clearly shorter or longer, with 1
    // and 300 as the extremes.
    for (const uint32_t hostBlock : {1u, 5u, 17u, 43u, 44u, 45u, 64u, 100u, 128u, 300u})
    {
        SCOPED_TRACE(hostBlock);
        HostRig rig;
        // Caps the work at about 400 engine blocks for long host blocks. A length of 300 gives
        // 17600 / 300 = 58 runs and 395 engine blocks; a length of 1 stays at 200 runs.
        const uint32_t runs = std::min<uint32_t>(200, 400 * kBlock / hostBlock);
        float last = 0.0f;
        for (uint32_t k = 0; k < runs; ++k)
        {
            // Changes on every third run, but none near the end: at least 52 runs follow the last
            // one. Even with one-sample host blocks that is more than an engine block, so the last
            // value gets through.
            const bool changes = k % 3 == 0 && k + 8 + kBlock < runs;
            if (changes)
            {
                // Changes in a row always differ: run 0 gives 0.01 and run 3 gives 0.15. Two equal
                // sends in a row can therefore only be a repeat.
                last = 0.01f + static_cast<float>((k * 37) % 97) / 100.0f;
                rig.host.ParameterChangeStorage()[0] = {5, 0, last};
                rig.host.mParameterChangeCount = 1;
            }
            ASSERT_TRUE(rig.Run(hostBlock));
        }
        // The loop below reads the recorded blocks up to this count, so it has to stay within the
        // recorder's limit.
        ASSERT_LE(rig.processor.mBlockCount, TestProcessor::kMaxBlocks);
        std::vector<float> sent;
        for (uint32_t b = 0; b < rig.processor.mBlockCount; ++b)
            for (uint32_t i = 0; i < rig.processor.mBlocks[b].mParamCount; ++i)
                if (rig.processor.mBlocks[b].mParams[i].mIndex == 5)
                    sent.push_back(rig.processor.mBlocks[b].mParams[i].mValue);
        for (size_t i = 1; hostBlock >= kBlock && i < sent.size(); ++i)
            EXPECT_NE(sent[i], sent[i - 1]) << "sent again at send " << i;
        EXPECT_EQ(rig.processor.mValues[5], last);
    }
}
