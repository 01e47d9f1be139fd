/*
 * Exercises the processor that wraps a small test engine, through the calls a host makes. Init
 * makes the parameters available, SetUpProcessing fixes sample rate and block size, and only then
 * does Process run the engine; otherwise it answers with silence. Parameter values, MIDI packets
 * and tool tip requests go in between blocks, and changes come back through lists that are handed
 * out once. Further tests cover refused input, construction that throws, the absence of
 * allocations per block and the queues on their own.
 */
#include "engine/core/DsplibProcessor.h"
#include "engine/core/tests/ProcessorTestEngine.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using enginetest::RecordingLeaf;
using enginetest::TestEngine;
using Processor::MIDIPacket;
using Processor::ParameterInfo;
using TestProcessor = Processor::DsplibProcessor<TestEngine, 0>;

// The processor adds these two parameters to those of the engine: one takes a request, the other
// carries the text. kToolTipText is the last valid index, so the tests use kToolTipText + 1 as the
// first refused one.
constexpr uint32_t kToolTipUpdate = TestProcessor::kToolTipUpdateId;
constexpr uint32_t kToolTipText = TestProcessor::kToolTipTextId;

// Collects log lines so that a test can check what was reported and how often.
class RecordingHandler : public Processor::IProcessorHandler
{
public:
    void Log(const char* text, int32_t type) noexcept override
    {
        // Type and text are joined into one string, so a message of type 2 is stored as "2:"
        // followed by its text.
        mLines.emplace_back(std::to_string(type) + ":" + text);
    }
    void DumpData(const void*, std::size_t) noexcept override {}
    std::vector<std::string> mLines;
};

// One engine block of audio buffers around a ProcessData record.
struct Block
{
    // The buffers start at 7, a value that neither silence nor the test engine's 0.25 produces, so
    // a buffer Process failed to write is noticed.
    explicit Block(uint32_t samples) : mLeft(samples, 7.0f), mRight(samples, 7.0f), mAux(samples, 7.0f)
    {
        mData.mOutputs = mOutputs;
        mData.mOutputCount = 2;
        mData.mAuxOutputs = mAuxOutputs;
        mData.mAuxOutputCount = 1;
        mData.mNumSamples = samples;
        mData.mTempo = 120.0f;
        mData.mSampleRate = 48000.0f;
    }
    // The vectors must be declared before the pointer arrays, because members are initialized in
    // declaration order and the arrays take their data pointers.
    std::vector<float> mLeft, mRight, mAux;
    float* mOutputs[2] = {mLeft.data(), mRight.data()};
    float* mAuxOutputs[1] = {mAux.data()};
    // Points into this very object after construction, so a Block must stay where it is: in a copy
    // the record would still refer to the arrays of the original.
    Processor::ProcessData mData {};
};

// Compares exactly, without a tolerance. A NaN sample makes it false, and an empty buffer counts
// as equal.
bool AllEqual(const std::vector<float>& samples, float value)
{
    for (float s : samples)
        if (s != value)
            return false;
    return true;
}

// Gives a processor that is initialized without a handler but not yet set up; tests that want the
// engine to run call SetUpProcessing themselves.
std::unique_ptr<TestProcessor> MakeProcessor()
{
    auto processor = std::make_unique<TestProcessor>();
    EXPECT_TRUE(processor->Init(nullptr));
    return processor;
}

TEST(ProcessorInterface, BlockSizeFollowsTheClampedSampleRate)
{
    TestProcessor processor;
    // A block is one millisecond in whole samples: 88200 gives 88, with the fraction dropped.
    // Rates are first limited to 44100 to 384000, so 22050 gives 44 and 500000 gives 384; NaN is
    // treated like the lowest rate.
    const struct
    {
        float rate;
        uint32_t blockSize;
    } cases[] = {{44100, 44},   {48000, 48},   {88200, 88}, {96000, 96},   {176400, 176},
                 {192000, 192}, {384000, 384}, {22050, 44}, {500000, 384}, {std::nanf(""), 44}};
    for (const auto& c : cases)
        EXPECT_EQ(processor.GetBufferSizeForSampleRate(c.rate), c.blockSize) << c.rate;
}

TEST(ProcessorInterface, InfoCountsAppearWithInitAndLatencyFollowsTheSetUp)
{
    // Built without Init on purpose: the parameter count is still 0, while version and latency are
    // already valid. The latency of 44 is one block at the lowest rate.
    TestProcessor processor;
    EXPECT_EQ(processor.GetInfo()->mParameterNumber, 0u);
    EXPECT_EQ(processor.GetInfo()->mVersion, 9u);
    EXPECT_EQ(processor.GetInfoVersion(), 9u);
    EXPECT_EQ(processor.GetLatency(), 44u);

    EXPECT_TRUE(processor.Init(nullptr));
    // The two extra parameters are the tool tip request and its text.
    const uint32_t count = TestEngine::kParameterCount + 2;
    EXPECT_EQ(processor.GetParameterCount(), count);
    EXPECT_EQ(processor.GetInfo()->mParameterNumber, count);
    // The records kept for older interface versions have to show the same count as the current
    // one.
    EXPECT_EQ(processor.mLegacyInfoV3.mInfo.mParameterNumber, count);
    EXPECT_EQ(processor.mLegacyInfoV5.mInfo.mParameterNumber, count);
    EXPECT_TRUE(processor.mLegacyInfoV5.mMidiOutputInProcessData);

    Processor::Info_V6* record = processor.GetInfoRecord();
    ASSERT_NE(record, nullptr);
    // The query for the older version returns the same record, not a copy.
    EXPECT_EQ(processor.GetInfoRecordV5(), record);
    EXPECT_EQ(record->mOutputNumber, 2u);
    EXPECT_EQ(record->mInputNumber, 0u);
    EXPECT_TRUE(record->mMidiOutputInProcessData);
    EXPECT_EQ(record->mMinSampleRate, 44100.0f);
    EXPECT_EQ(record->mMaxSampleRate, 384000.0f);

    const float rate = 96000.0f;
    EXPECT_TRUE(processor.SetUpProcessing(&rate));
    EXPECT_EQ(processor.GetLatency(), 96u);
    // Rate and block size must reach the child modules too, not only the processor's own latency.
    EXPECT_EQ(processor.GetEngine().Child<0>().mSampleRate, 96000.0f);
    EXPECT_EQ(processor.GetEngine().Child<0>().mBlockSize, 96);
    EXPECT_FALSE(processor.SetUpProcessing(nullptr));
}

TEST(ProcessorInterface, ParameterInfoNamesEveryIndexAndRefusesThoseBeyond)
{
    auto processor = MakeProcessor();
    // Indices 0 and 4 belong to child modules, whose name and an underscore precede the parameter
    // name; index 6 is the engine's own and has no prefix. Only data parameters report a size.
    const struct
    {
        uint32_t index;
        const char* name;
        int32_t kind;
        uint64_t dataSize;
    } cases[] = {
        {0, "Osc_Gain", ParameterInfo::kKindValue, 0},
        {4, "Filter_Mode", ParameterInfo::kKindValue, 0},
        {6, "Volume", ParameterInfo::kKindValue, 0},
        {TestEngine::kDataParameter, "Blob", ParameterInfo::kKindData, 16},
        {kToolTipUpdate, "ToolTipUpdate", ParameterInfo::kKindValue, 0},
        {kToolTipText, "ToolTipText", ParameterInfo::kKindData, 256},
    };
    for (const auto& c : cases)
    {
        ParameterInfo info = Processor::MakePresetParameterInfo();
        // The preset value is not a valid index, so the test sees that a successful call writes
        // the id and, further down, that a refused one leaves it alone.
        Processor::EngineParameterId id = UINT32_MAX;
        ASSERT_TRUE(processor->GetParameterInfo(c.index, &id, &info)) << c.index;
        EXPECT_EQ(id, c.index);
        EXPECT_STREQ(info.mName, c.name);
        EXPECT_EQ(info.mKind, c.kind) << c.name;
        EXPECT_EQ(info.mDataSize, c.dataSize) << c.name;
        EXPECT_EQ(info.mReserved2, 1.0f);
        EXPECT_EQ(info.mAttribute, 0);
    }
    ParameterInfo info = Processor::MakePresetParameterInfo();
    Processor::EngineParameterId id = UINT32_MAX;
    EXPECT_FALSE(processor->GetParameterInfo(kToolTipText + 1, &id, &info));
    EXPECT_EQ(id, UINT32_MAX);
    EXPECT_FALSE(processor->FillParameterInfo(kToolTipText + 1, &info));
    // The largest index is tried because adding to it would wrap to a small, valid one.
    EXPECT_FALSE(processor->GetParameterInfo(UINT32_MAX, &id, &info));
}

// Passes a name of 300 characters to the test engine, where it becomes the name of parameter 5.
struct LongNameEngine : TestEngine
{
    LongNameEngine() : TestEngine(std::string(300, 'x')) {}
};

TEST(ProcessorInterface, NameTooLongIsRefusedAndReportedToTheHandler)
{
    Processor::DsplibProcessor<LongNameEngine, 0> processor;
    RecordingHandler handler;
    ASSERT_TRUE(processor.Init(&handler));

    ParameterInfo info = Processor::MakePresetParameterInfo();
    EXPECT_FALSE(processor.FillParameterInfo(5, &info)); // "Filter_" + 300 characters
    // The field holds 256 bytes: the 7 characters of the prefix, 248 of the name and the
    // terminator. The name is cut to fit although the call is refused.
    EXPECT_EQ(std::string(info.mName), "Filter_" + std::string(248, 'x'));
    ASSERT_EQ(handler.mLines.size(), 1u);
    // The reported 308 is 7 + 300 + 1, with the terminator counted, and the name in the message is
    // the shortened one.
    EXPECT_EQ(handler.mLines[0], "2:Param name too long: (308 chars instead of 256) : Filter_" + std::string(248, 'x'));

    // One oversized name must not affect the others: a parameter of the same module is still
    // described.
    info = Processor::MakePresetParameterInfo();
    EXPECT_TRUE(processor.FillParameterInfo(4, &info));
    EXPECT_STREQ(info.mName, "Filter_Mode");
}

TEST(ProcessorInterface, HostValuesReachTheEngineOnlyFiniteAndWithinRange)
{
    auto processor = MakeProcessor();
    RecordingLeaf& osc = processor->GetEngine().Child<0>();
    // Starts from a valid value, so the first case has something to overwrite.
    ASSERT_TRUE(processor->SetParameterValue(1, 0.5f));
    // The rows depend on their order. Finite values are limited to 0 to 1 and accepted; NaN and
    // the infinities are refused and leave the 1.0 stored by the row before them.
    const struct
    {
        float value;
        bool accepted;
        float normalized;
    } cases[] = {
        {-0.5f, true, 0.0f},
        {1.5f, true, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), false, 1.0f},
        {std::numeric_limits<float>::infinity(), false, 1.0f},
        {-std::numeric_limits<float>::infinity(), false, 1.0f},
        {0.35f, true, 0.35f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(processor->SetParameterValue(1, c.value), c.accepted) << c.value;
        float value = -2.0f;
        EXPECT_TRUE(processor->GetParameterValue(1, &value));
        EXPECT_EQ(value, c.normalized) << c.value;
        // The plain value counts ten steps from 0 to 9, so even a normalized 1.0 may not go past
        // 9.
        const float plain = osc.GetParameterPlain(1);
        EXPECT_GE(plain, 0.0f);
        EXPECT_LE(plain, 9.0f);
    }
    EXPECT_EQ(osc.GetParameterPlain(1), 3.0f); // 0.35 of ten steps
}

TEST(ProcessorInterface, UnknownIndicesAreAnsweredWithoutTouchingAnything)
{
    auto processor = MakeProcessor();
    const uint32_t beyond = kToolTipText + 1;
    EXPECT_FALSE(processor->SetParameterValue(beyond, 0.5f));
    EXPECT_FALSE(processor->SetParameterValue(UINT32_MAX, 0.5f));

    // For an unknown index the variable is left alone and the result depends on what it held
    // before: -1 gives false, 0.3 gives true.
    float value = -1.0f;
    EXPECT_FALSE(processor->GetParameterValue(beyond, &value));
    value = 0.3f;
    EXPECT_TRUE(processor->GetParameterValue(beyond, &value));
    EXPECT_EQ(value, 0.3f);
    // The request parameter stores no value to read back, so the caller's 0.3 stays here as well.
    EXPECT_TRUE(processor->GetParameterValue(kToolTipUpdate, &value));
    EXPECT_EQ(value, 0.3f);

    char buffer[32] = {};
    // The size is both input and output. After the six calls below it must still be 32.
    uint32_t size = sizeof(buffer);
    EXPECT_FALSE(processor->GetParameterData(beyond, buffer, &size));
    // Reading and writing the text parameter as data is accepted, whereas the request parameter is
    // a value and refuses both.
    EXPECT_TRUE(processor->GetParameterData(kToolTipText, buffer, &size));
    EXPECT_FALSE(processor->GetParameterData(kToolTipUpdate, buffer, &size));
    EXPECT_FALSE(processor->SetParameterData(beyond, buffer, &size));
    EXPECT_FALSE(processor->SetParameterData(kToolTipUpdate, buffer, &size));
    EXPECT_TRUE(processor->SetParameterData(kToolTipText, buffer, &size));
    EXPECT_EQ(size, sizeof(buffer));
}

TEST(ProcessorInterface, DataParametersCopyOnlyIntoABufferLargeEnough)
{
    auto processor = MakeProcessor();
    char buffer[32] = {};
    // Too small for the 16 bytes of the parameter: the call fails and copies nothing, but reports
    // the size needed, so a caller can ask again with a larger buffer.
    uint32_t size = 4;
    EXPECT_FALSE(processor->GetParameterData(TestEngine::kDataParameter, buffer, &size));
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(buffer[0], 0);

    // Has to be set again before each call, since the one before stored the data size in it.
    size = sizeof(buffer);
    EXPECT_TRUE(processor->GetParameterData(TestEngine::kDataParameter, buffer, &size));
    EXPECT_EQ(size, 16u);
    EXPECT_STREQ(buffer, "sixteen bytes..");

    size = sizeof(buffer);
    EXPECT_FALSE(processor->GetParameterData(0, buffer, &size)); // a value parameter has no data
    EXPECT_EQ(size, 0u);

    // Fifteen characters and the terminator fill the 16 bytes of the parameter exactly.
    char replacement[16] = "other contents!";
    uint32_t replacementSize = sizeof(replacement);
    EXPECT_TRUE(processor->SetParameterData(TestEngine::kDataParameter, replacement, &replacementSize));
    EXPECT_STREQ(processor->GetEngine().mBlob, "other contents!");
    EXPECT_FALSE(processor->SetParameterData(0, replacement, &replacementSize));
}

TEST(ProcessorInterface, ToolTipRequestAnswersOnceThenTheEngineListFollows)
{
    auto processor = MakeProcessor();
    const Processor::DataParameterChange* list = nullptr;
    int32_t count = -1;

    // A bad request is still accepted as a call but produces no answer. The values cover a
    // negative one, NaN, the first index beyond the last and a number far too large for an index.
    for (float bad : {-1.0f, std::nanf(""), static_cast<float>(kToolTipText + 1), 1e30f})
    {
        EXPECT_TRUE(processor->SetParameterValue(kToolTipUpdate, bad));
        EXPECT_FALSE(processor->GetOutputParameterData(&list, &count)) << bad;
        EXPECT_EQ(count, 0);
    }

    // The request is a parameter index passed as a float, not a normalized value, and its fraction
    // is dropped: 3.7 asks for the tip of parameter 3.
    EXPECT_TRUE(processor->SetParameterValue(kToolTipUpdate, 3.7f));
    ASSERT_TRUE(processor->GetOutputParameterData(&list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].mId, static_cast<int32_t>(kToolTipText));
    EXPECT_EQ(list[0].mSize, 256u);
    EXPECT_STREQ(static_cast<const char*>(list[0].mData), "tip 3");

    // The tool tip answer has been taken by now, so the next call returns the engine's own list,
    // and the one after that finds nothing and sets the pointer to null.
    processor->GetEngine().GetDataChangeQueue().Push({5, 0, 16, "engine data"});
    ASSERT_TRUE(processor->GetOutputParameterData(&list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].mId, 5);
    EXPECT_FALSE(processor->GetOutputParameterData(&list, &count));
    EXPECT_EQ(list, nullptr);
}

TEST(ProcessorInterface, OutputParameterChangesAreHandedOutOnce)
{
    auto processor = MakeProcessor();
    // Deliberately not null, so the test can see the call reset it; it is never dereferenced. The
    // count starts at -1 for the same reason.
    const Processor::ParameterChange* list = reinterpret_cast<const Processor::ParameterChange*>(1);
    int32_t count = -1;
    EXPECT_FALSE(processor->GetOutputParameterChanges(&list, &count));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);

    processor->GetEngine().GetParameterChangeQueue().Push({3, 0, 0.5f});
    processor->GetEngine().GetParameterChangeQueue().Push({4, 0, 0.25f});
    // Both changes arrive in one list in the order they were pushed, and taking the list empties
    // the queue for the next call.
    ASSERT_TRUE(processor->GetOutputParameterChanges(&list, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[1].mId, 4);
    EXPECT_EQ(list[1].mValue, 0.25f);
    EXPECT_FALSE(processor->GetOutputParameterChanges(&list, &count));
}

TEST(ProcessorInterface, ProcessBeforeSetUpIsSilentAndRunsNothing)
{
    auto processor = MakeProcessor();
    Block block(44);
    // Process reports success even when it does not run the engine; the host gets zeros instead of
    // the buffers' old contents.
    EXPECT_TRUE(processor->Process(&block.mData));
    EXPECT_TRUE(AllEqual(block.mLeft, 0.0f));
    EXPECT_TRUE(AllEqual(block.mRight, 0.0f));
    EXPECT_TRUE(AllEqual(block.mAux, 0.0f));
    EXPECT_EQ(processor->GetEngine().mProcessed, 0);
    EXPECT_EQ(block.mData.mMidiOutput, nullptr);
}

TEST(ProcessorInterface, ProcessRunsTheEngineOnlyWhenReadyAndTheBlockFits)
{
    auto processor = MakeProcessor();
    const float rate = 48000.0f;
    ASSERT_TRUE(processor->SetUpProcessing(&rate));
    TestEngine& engine = processor->GetEngine();

    // 48 samples is exactly the block size for the 48000 set up above.
    Block block(48);
    EXPECT_TRUE(processor->Process(&block.mData));
    EXPECT_TRUE(AllEqual(block.mLeft, 0.25f));
    // The test engine fills only the main outputs, so the auxiliary buffer has to be cleared by
    // the time Process returns.
    EXPECT_TRUE(AllEqual(block.mAux, 0.0f));
    EXPECT_EQ(engine.mProcessed, 1);
    EXPECT_FALSE(engine.NeedsUpdate());

    // While the engine is not ready the block is silent, and the unchanged counter proves that the
    // engine was not called.
    engine.mReady = false;
    Block skipped(48);
    EXPECT_TRUE(processor->Process(&skipped.mData));
    EXPECT_TRUE(AllEqual(skipped.mLeft, 0.0f));
    EXPECT_EQ(engine.mProcessed, 1);

    engine.mReady = true;
    // Twice the block size that was set up, so the engine must not see it, yet all 96 samples have
    // to be cleared.
    Block tooLong(96);
    EXPECT_TRUE(processor->Process(&tooLong.mData));
    EXPECT_TRUE(AllEqual(tooLong.mLeft, 0.0f));
    EXPECT_EQ(engine.mProcessed, 1);

    Block moreChannels(48); // three outputs: more than the engine declares
    // The auxiliary buffer serves as the third main output, and the auxiliary count is set to 0 so
    // that it is not passed twice. It must be cleared even though the engine declares fewer
    // channels.
    float* outputs[3] = {moreChannels.mLeft.data(), moreChannels.mRight.data(), moreChannels.mAux.data()};
    moreChannels.mData.mOutputs = outputs;
    moreChannels.mData.mOutputCount = 3;
    moreChannels.mData.mAuxOutputCount = 0;
    EXPECT_TRUE(processor->Process(&moreChannels.mData));
    EXPECT_TRUE(AllEqual(moreChannels.mAux, 0.0f));
    EXPECT_EQ(engine.mProcessed, 1);
}

TEST(ProcessorInterface, MidiQueueDropsWhenFullAndRefusesMalformedBytes)
{
    auto processor = MakeProcessor();
    const float rate = 44100.0f;
    ASSERT_TRUE(processor->SetUpProcessing(&rate));
    processor->ClearInputEvents();

    // MIDI data bytes end at 127, so 200 and 128 are invalid. The push still returns true; the
    // packets are dropped without an error.
    const MIDIPacket malformed[] = {{0x90, 200, 100, 0, 5, 3}, {0x90, 60, 128, 0, 0, 3}};
    for (const MIDIPacket& packet : malformed)
        EXPECT_TRUE(processor->PushMidiEvent(&packet));
    // One packet more than the queue holds. The surplus one is dropped, and the call still returns
    // true; only a null pointer gives false. The modulo keeps the data byte within the MIDI range.
    for (uint32_t i = 0; i < 257; ++i)
    {
        const MIDIPacket packet {0x90, static_cast<uint8_t>(i % 128), 100, 0, 17, 3};
        EXPECT_TRUE(processor->PushMidiEvent(&packet)) << i;
    }
    EXPECT_FALSE(processor->PushMidiEvent(nullptr));

    Block block(44);
    ASSERT_TRUE(processor->Process(&block.mData));
    ASSERT_EQ(block.mData.mMidiOutputCount, 256u);
    ASSERT_NE(block.mData.mMidiOutput, nullptr);
    EXPECT_EQ(block.mData.mMidiOutput[0].mData1, 0); // the malformed packets never entered
    // Expects 127. Had the 257th packet replaced the last one, a 0 would stand here, since 256 %
    // 128 is 0.
    EXPECT_EQ(block.mData.mMidiOutput[255].mData1, 255 % 128);
    for (uint32_t i = 0; i < 256; ++i)
    {
        // The offsets come out as 0 although the packets were pushed with 17 in their fifth field.
        EXPECT_EQ(block.mData.mMidiOutput[i].mSampleOffset, 0);
        EXPECT_EQ(block.mData.mMidiOutput[i].mLength, 3u);
    }

    // After the clear the next block must not repeat the packets already delivered.
    processor->ClearInputEvents();
    Block next(44);
    ASSERT_TRUE(processor->Process(&next.mData));
    EXPECT_EQ(next.mData.mMidiOutputCount, 0u);
}

TEST(ProcessorInterface, PerBlockCallsDoNotAllocate)
{
    auto processor = MakeProcessor();
    const float rate = 44100.0f;
    ASSERT_TRUE(processor->SetUpProcessing(&rate));
    Block block(44);
    const MIDIPacket note {0x90, 60, 100, 0, 0, 3};
    const Processor::ParameterChange* changes = nullptr;
    const Processor::DataParameterChange* data = nullptr;
    int32_t count = 0;
    float value = 0.0f;

    // Created after the set-up, so what the processor, its preparation and the Block allocate is
    // not counted.
    testkit::ScopedAllocationCounter counter;
    // Repeats the calls of a block period several times, with a new value, a tool tip request and
    // a note in each round. Results are not checked inside the loop, so only the processor's calls
    // run under the counter.
    for (int i = 0; i < 4; ++i)
    {
        processor->ClearInputEvents();
        processor->SetParameterValue(0, 0.1f * static_cast<float>(i));
        processor->SetParameterValue(kToolTipUpdate, 2.0f);
        processor->EndParameterChanges();
        processor->PushMidiEvent(&note);
        processor->Process(&block.mData);
        processor->GetOutputParameterChanges(&changes, &count);
        processor->GetOutputParameterData(&data, &count);
        processor->GetParameterValue(0, &value);
    }
    EXPECT_EQ(counter.Allocations(), 0u);
}

// Throws from its constructor after the TestEngine base has been built, which is the point where a
// partly built processor has to be taken down again.
struct FailingEngine : TestEngine
{
    FailingEngine() { throw std::runtime_error("worker thread could not start"); }
};

TEST(ProcessorFactory, AFailedConstructionGivesNullAndNothingEscapes)
{
    using FailingProcessor = Processor::DsplibProcessor<FailingEngine, 0>;
    // The exception must be turned into a null pointer here; if it escaped, the test would fail.
    EXPECT_EQ(Processor::CreateProcessorOrNull<FailingProcessor>(), nullptr);
    // The caller owns the returned object and deletes it through the interface pointer, which
    // requires a virtual destructor there.
    Processor::IProcessor_V9* processor = Processor::CreateProcessorOrNull<TestProcessor>();
    ASSERT_NE(processor, nullptr);
    delete processor;
}

TEST(OutputPacketManager, AFullQueueDropsTheRecordAndKeepsTheQueued)
{
    auto queue = std::make_unique<Processor::ParameterChangeQueue>();
    // A slot that was never filled reads as id -1, so it cannot be mistaken for parameter 0.
    EXPECT_EQ((*queue)[0].mId, -1);
    for (int32_t i = 0; i < 1024; ++i)
        ASSERT_TRUE(queue->Push({i, 0, 0.5f}));
    // The queue holds 1024 records. The next push is refused and changes neither the count nor the
    // last record.
    EXPECT_FALSE(queue->Push({5000, 0, 1.0f}));
    EXPECT_EQ(queue->Count(), 1024u);
    EXPECT_EQ((*queue)[1023].mId, 1023);

    const Processor::ParameterChange* list = nullptr;
    // Taking empties the queue, but the records stay readable through the pointer, as the next
    // line relies on. A second take finds none and sets the pointer to null.
    EXPECT_EQ(queue->Take(&list), 1024u);
    EXPECT_EQ(list[0].mId, 0);
    EXPECT_EQ(queue->Take(&list), 0u);
    EXPECT_EQ(list, nullptr);

    // The queue for data changes holds only 20 records, so slot 19 is its last and the 21st push
    // is refused.
    Processor::DataChangeQueue data;
    EXPECT_EQ(data[19].mId, -1);
    EXPECT_EQ(data[19].mData, nullptr);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(data.Push({4934, 0, 960, nullptr}));
    EXPECT_FALSE(data.Push({4936, 0, 6152, nullptr}));
}
} // namespace
