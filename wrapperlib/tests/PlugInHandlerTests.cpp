/*
 * Drives PlugInHandler through its life cycle against processors built by a configurable test
 * factory, and checks both the handler's answers and what the processor recorded. A test usually
 * fills a Config, builds a Factory from it, initialises the handler, sets the sample rate and then
 * sends host blocks, packets or polls. The factory's mLast gives access to the processor behind
 * the handler, so a value can be followed from the host call to the engine block. Failure paths
 * are checked by captured log text as well as by return values, which makes the message wording
 * part of what is tested. Factories, recorders and item lists are handed over as raw pointers and
 * are therefore declared before the handler that uses them.
 */
#include "wrapperlib/src/VelmoraProcessor/MultiPlugInHandler.h"
#include "wrapperlib/tests/HandlerTestProcessor.h"

#include "basictools/CException.h"
#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"
#include "testkit/CountingAllocator.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace WrapperLib;
using handlertest::Config;
using handlertest::Factory;
using handlertest::Named;

namespace
{
// The default of 9 selects the newest interface version used in these tests. Callers pass a lower
// number to get an older description layout and process entry.
Config Params(uint32_t count, uint32_t version = 9)
{
    Config config;
    config.params = Named(count);
    config.version = version;
    return config;
}

// A host record with one input and one output channel of 4096 samples.
struct HostRig
{
    // The host record receives the addresses of this object's own pointer members. A copied rig
    // would still refer to the buffers of the original, so keep it in place as a local variable.
    HostRig()
    {
        host.mInputs = &inPointer;
        host.mOutputs = &outPointer;
        host.mInputCount = 1;
        host.mOutputCount = 1;
    }
    // The ramp continues from call to call: Fill(64) twice writes 1..64 and then 65..128, which
    // makes a lost or repeated sample visible in the output. Set next back to 1 to restart it. The
    // count must not exceed the 4096 samples of the buffer.
    void Fill(uint32_t samples)
    {
        for (uint32_t i = 0; i < samples; ++i)
            in[i] = static_cast<float>(next++);
        host.mNumSamples = samples;
    }
    // Both vectors must stay declared above the pointers below, because members are initialised in
    // declaration order and data() needs a constructed vector. Resizing a vector later would leave
    // its pointer stale.
    std::vector<float> in = std::vector<float>(4096);
    std::vector<float> out = std::vector<float>(4096);
    float* inPointer = in.data();
    float* outPointer = out.data();
    ProcessDataWithBuffers host;
    int next = 1;
};

ParamDescriptor Descriptor(int32_t engineId, const std::string& name = "Desc")
{
    ParamDescriptor descriptor;
    descriptor.mEngineParamIndex = engineId;
    descriptor.mName = name;
    return descriptor;
}

// Bundles a discrete descriptor with the item list it points to. The pointer refers to the member
// of the same object, so copying or moving an instance would leave the new descriptor tied to the
// old list.
struct Discrete
{
    // The values are the engine's numbers for the items, in item order. With {0, 2, 4}, item 1
    // stands for engine value 2; an empty list makes the item index itself the engine value.
    explicit Discrete(size_t items, std::vector<int32_t> values = {})
    {
        list.mTexts.resize(items, "item");
        list.mValues = std::move(values);
        descriptor.mIsDiscrete = true;
        descriptor.mItemList = &list;
    }
    ItemList list;
    ParamDescriptor descriptor;
};

// Reports itself as active and keeps the latest data point, which is what the loading-time test
// reads back. The other overrides are there because the interface needs them, and they return
// fixed answers.
class StubRecorder : public JuceVelmoraLib::Performance::IPerformanceManager
{
public:
    using Stats = JuceVelmoraLib::Performance::AudioStatistics;
    using Render = JuceVelmoraLib::Performance::RenderFrameStatistics;
    using Aggregate = JuceVelmoraLib::Performance::StatisticsAggregate;
    void SetEnabled(bool) override {}
    bool IsActive() override { return true; }
    bool PushAudioStatistics(const Stats&) override { return true; }
    Aggregate GetAudioAggregate() override { return {}; }
    size_t GetAudioHistoryCapacity() override { return 0; }
    size_t CopyAudioHistory(Stats*, size_t) override { return 0; }
    bool IsPollingThreadRunning() override { return false; }
    bool PushRenderStatistics(const Render&) override { return true; }
    Aggregate GetRenderAggregate() override { return {}; }
    size_t CopyRenderHistory(Render*) override { return 0; }
    // Each call overwrites the previous one, so a test sees the last point and not how many were
    // sent. The text is copied into strings and remains readable after the caller's buffers are
    // gone.
    void SetDataPoint(const char* name, const char* unit, float value) override
    {
        mName = name;
        mUnit = unit;
        mValue = value;
    }
    bool GetDataPoint(const char*, char (&)[3], float&) override { return false; }
    void ClearDataPoints() override {}
    bool GetMemoryUsage(uint64_t&, uint64_t&) override { return false; }
    void StartRecording(const char*) override {}
    void StopRecording() override {}
    void DumpStatistics(const char*, const JuceVelmoraLib::Performance::PerformanceDumpOptions&) override {}
    void Poll() override {}
    void UpdateAggregates() override {}
    std::string mName;
    std::string mUnit;
    // Starts below zero so that a duration that was never reported cannot be mistaken for a
    // measured 0 ms.
    float mValue = -1.0f;
};

// Time in nanoseconds, as the test's step of 25'700'000 for 25.7 ms shows. It is a global because
// the clock is passed as a plain function pointer, which cannot carry state; a test using it sets
// its own start value.
int64_t gNow = 0;
int64_t FakeClock()
{
    return gNow;
}
} // namespace

TEST(PlugInHandler, LearnsTheParametersAndTheDescription)
{
    Config config = Params(3);
    config.params[1].valueCount = 5;
    config.feedback = 2;
    config.minRate = 22050.0f;
    config.maxRate = 96000.0f;
    Factory factory(config);
    PlugInHandler handler("Zorvek", 7, &factory, nullptr);
    EXPECT_FALSE(handler.IsInitialized());
    ASSERT_TRUE(handler.Initialize(false));

    const Processor::Info_V6& info = handler.GetInfo();
    EXPECT_EQ(info.mParameterNumber, 3u);
    EXPECT_EQ(info.mInputNumber, 1u);
    EXPECT_EQ(info.mOutputNumber, 1u);
    EXPECT_EQ(info.mAuxOutputNumber, 2u);
    EXPECT_EQ(info.mVersion, 9u);
    EXPECT_EQ(info.mMinSampleRate, 22050.0f);
    EXPECT_EQ(info.mMaxSampleRate, 96000.0f);
    EXPECT_EQ(handler.GetParameterInfos(0).size(), 3u);
    EXPECT_EQ(handler.FindParameterIdByName("p2"), 2);
    EXPECT_FALSE(handler.FindParameterIdByName("nope"));
    EXPECT_EQ(handler.GetProcessorValueCount(1), 5);
    // Zero is the answer both for a known parameter without discrete values and for an id that
    // does not exist, so the count alone cannot tell whether an id is valid.
    EXPECT_EQ(handler.GetProcessorValueCount(0), 0);
    EXPECT_EQ(handler.GetProcessorValueCount(42), 0);
    ASSERT_EQ(handler.GetFeedbackBufferCount(), 2u);
    // Reads the last sample of a 4096-sample buffer: feedback buffers have the maximum block
    // length from initialisation on, before any sample rate is set, and start silent.
    EXPECT_EQ(handler.GetFeedbackBuffers()[1][4095], 0.0f);
    EXPECT_EQ(factory.mLast->mHandler, &handler);
    EXPECT_EQ(handler.GetProcessorNumber(), 7);
}

// Handlers whose processors list the same parameters share one copy of the tables; one that differs in a
// single field keeps its own, and each answers from its own processor's list.
TEST(PlugInHandler, HandlersOfEqualParameterListsShareTheirTables)
{
    Config config = Params(3);
    config.params[1].valueCount = 5;
    Factory factory(config);
    Config other = config;
    other.params[1].valueCount = 6;
    Factory otherFactory(other);
    auto first = std::make_unique<PlugInHandler>("Zorvek", 0, &factory, nullptr);
    PlugInHandler second("Zorvek", 0, &factory, nullptr);
    PlugInHandler third("Zorvek", 0, &otherFactory, nullptr);
    ASSERT_TRUE(first->Initialize(false));
    ASSERT_TRUE(second.Initialize(false));
    ASSERT_TRUE(third.Initialize(false));
    // Compares addresses, not contents: equal lists must lead to the very same table object. The
    // third handler differs in one value count (6 instead of 5), and that is enough for a table of
    // its own.
    EXPECT_EQ(&first->GetParameterInfos(0), &second.GetParameterInfos(0));
    EXPECT_NE(&first->GetParameterInfos(0), &third.GetParameterInfos(0));
    EXPECT_EQ(second.GetProcessorValueCount(1), 5);
    EXPECT_EQ(third.GetProcessorValueCount(1), 6);
    // The shared set outlives the handler that built it, and goes with the last one.
    first.reset();
    EXPECT_EQ(second.FindParameterIdByName("p2"), 2);
    EXPECT_EQ(second.GetParameterInfos(0).size(), 3u);
    ASSERT_TRUE(second.Terminate());
    // Terminating drops this handler's hold on the shared tables and leaves it answering with an
    // empty table. The third handler has a separate set and keeps its three entries.
    EXPECT_TRUE(second.GetParameterInfos(0).empty());
    EXPECT_EQ(third.GetParameterInfos(0).size(), 3u);
}

TEST(PlugInHandler, DescriptionIsCopiedByInterfaceVersion)
{
    // Each row gives the interface version, the legacy switch and the fields expected in the
    // common description. Fields a version does not deliver keep their defaults: the configured
    // 96000 maximum arrives with version 9, while older rows show 384000. Version 1, and version 9
    // read as legacy, end up as version 0 with block size 0.
    const struct
    {
        uint32_t version;
        bool legacy;
        uint32_t copiedVersion;
        uint32_t blockSize;
        uint32_t sideChain;
        bool midiFlag;
        float maxRate;
    } table[] {
        {9, false, 9, 44, 3, true, 96000.0f},   {8, false, 8, 44, 3, true, 384000.0f},
        {6, false, 6, 44, 3, true, 384000.0f},  {5, false, 5, 44, 8, true, 384000.0f},
        {4, false, 4, 44, 7, false, 384000.0f}, {3, false, 3, 44, 0, false, 384000.0f},
        {2, false, 2, 44, 0, false, 384000.0f}, {1, false, 0, 0, 0, false, 384000.0f},
        {9, true, 0, 0, 0, false, 384000.0f},
    };
    for (const auto& row : table)
    {
        Config config = Params(2, row.version);
        config.sideChain = 3;
        config.maxRate = 96000.0f;
        config.feedback = 1;
        Factory factory(config);
        PlugInHandler handler("H", 0, &factory, nullptr);
        ASSERT_TRUE(handler.Initialize(row.legacy));
        const Processor::Info_V6& info = handler.GetInfo();
        SCOPED_TRACE(row.version);
        EXPECT_EQ(info.mVersion, row.copiedVersion);
        EXPECT_EQ(info.mParameterNumber, 2u);
        EXPECT_EQ(info.mOutputNumber, 1u);
        EXPECT_EQ(info.mBufferSize, row.blockSize);
        // Feedback outputs exist in the description from version 2 on. Parameter and output
        // counts, in contrast, are expected in every row, the legacy ones included.
        EXPECT_EQ(info.mAuxOutputNumber, row.copiedVersion >= 2 ? 1u : 0u);
        EXPECT_EQ(info.mSideChainInputNumber, row.sideChain);
        EXPECT_EQ(info.mMidiOutputInProcessData, row.midiFlag);
        EXPECT_EQ(info.mMaxSampleRate, row.maxRate);
    }
}

TEST(PlugInHandler, InitFailuresAreLoggedAndAnsweredFalse)
{
    // The capture runs across all four blocks without being cleared. A count of one still works
    // because each block looks for a message that the others do not produce.
    testkit::LogCapture log("process debug\n");
    {
        PlugInHandler handler("H", 0, nullptr, nullptr);
        EXPECT_FALSE(handler.Initialize(false));
        EXPECT_EQ(log.Starting("Processor has not been initialized").size(), 1u);
    }
    {
        Config config = Params(4);
        config.initResult = false;
        Factory factory(config);
        PlugInHandler handler("H", 0, &factory, nullptr);
        EXPECT_FALSE(handler.Initialize(false));
        EXPECT_EQ(log.Starting("Processor init failed").size(), 1u);
    }
    {
        Config config = Params(6);
        // Parameters 0, 1 and 2 are read before index 3 fails. These three entries stay in the
        // table although the handler counts as not initialised, so a filled table is no proof of a
        // successful start.
        config.failInfoAt = 3;
        Factory factory(config);
        PlugInHandler handler("H", 0, &factory, nullptr);
        EXPECT_FALSE(handler.Initialize(false));
        EXPECT_FALSE(handler.IsInitialized());
        EXPECT_EQ(log.Starting("ERROR : Processor Parameters info can not be accessed for idx 3").size(), 1u);
        EXPECT_EQ(handler.GetParameterInfos(0).size(), 3u);
    }
    {
        // A processor without parameters is reported through the failed condition in the log, yet
        // initialisation carries on and succeeds.
        Factory factory(Params(0));
        PlugInHandler handler("H", 0, &factory, nullptr);
        EXPECT_TRUE(handler.Initialize(false));
        const auto lines = log.Starting("Condition failed  => inProcessor.GetInfo().mParameterNumber != 0\nin file : ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].message.find("ERROR : inProcessor.GetInfo().mParameterNumber empty !"), std::string::npos);
    }
}

TEST(PlugInHandler, DuplicateNamesThrowAfterAllAreReadAndDuplicateIdsAreAccepted)
{
    testkit::LogCapture log("process debug\n");
    {
        Config config;
        // The names a and b each occur twice under different ids. Both repeats must appear in the
        // log before the exception leaves Initialize, which shows that reading goes on past the
        // first one.
        config.params = {{0, "a"}, {1, "b"}, {2, "a"}, {3, "b"}, {4, "c"}};
        Factory factory(config);
        PlugInHandler handler("H", 0, &factory, nullptr);
        try
        {
            handler.Initialize(false);
            FAIL() << "no exception";
        }
        catch (const Velmora::CException& e)
        {
            // rfind with position 0 matches at the very start or not at all, so this is a prefix
            // test. What follows the method name in the message is left unchecked.
            EXPECT_EQ(std::string(e.what()).rfind("[PluginHandler] Duplicate param name found in processor during "
                                                  "initialisation(Velmora::WrapperLib::PlugInHandler::Init:",
                                                  0),
                      0u)
                << e.what();
        }
        EXPECT_EQ(log.Starting("Duplicate param name: a, idx: 2, paramId:2").size(), 1u);
        EXPECT_EQ(log.Starting("Duplicate param name: b, idx: 3, paramId:3").size(), 1u);
        // The later entry wins the name: a was first seen with id 0 and is now found as id 2. All
        // five ids are in the table even though initialisation threw.
        EXPECT_EQ(handler.FindParameterIdByName("a"), 2);
        EXPECT_EQ(handler.GetParameterInfos(0).size(), 5u);
    }
    {
        Config config;
        // Two parameters with the same id collapse into one table entry. The second one replaces
        // the value count, 0 becoming 4, and unlike a repeated name this is logged without an
        // exception.
        config.params = {{0, "a", 0}, {0, "b", 4}};
        Factory factory(config);
        PlugInHandler handler("H", 0, &factory, nullptr);
        EXPECT_TRUE(handler.Initialize(false));
        EXPECT_EQ(log.Starting("Duplicate param id: 0 for param: b, idx: 1").size(), 1u);
        ASSERT_EQ(handler.GetParameterInfos(0).size(), 1u);
        EXPECT_TRUE(handler.GetParameterInfos(0).at(0).mNamed);
        EXPECT_EQ(handler.FindParameterIdByName("b"), 0);
        EXPECT_EQ(handler.GetProcessorValueCount(0), 4);
    }
}

TEST(PlugInHandler, SetUpProcessingSizesTheEngineBlockAndRefusesTooLargeOnes)
{
    testkit::LogCapture log("process debug\ninit debug\n");
    Factory factory(Params(2));
    PlugInHandler handler("H", 0, &factory, nullptr);
    // The sample rate can be set only after Initialize; before that the call is refused and logged
    // under the init category, which is why the capture enables two categories.
    EXPECT_FALSE(handler.SetUpProcessing({44100.0f}));
    EXPECT_EQ(log.Starting("PlugInHandler : audio engine not yet initialized").size(), 1u);
    EXPECT_EQ(log.Starting("PlugInHandler : audio engine not yet initialized")[0].category, "init");

    ASSERT_TRUE(handler.Initialize(false));
    ASSERT_TRUE(handler.SetUpProcessing({48000.0f}));
    // The block size is four times a rounded quarter: 48000 x 0.0002494331 = 11.97, rounded to 12,
    // gives 48 samples. By the same rule 44100 gives 11 and thus 44. The size must reach the
    // handler's copy, the processor's own record and the rebufferizer alike.
    EXPECT_EQ(handler.GetInfo().mBufferSize, 48u);
    EXPECT_EQ(factory.mLast->GetInfoRecord()->mBufferSize, 48u);
    EXPECT_EQ(handler.GetRebufferizer().GetBlockSize(), 48u);
    EXPECT_EQ(factory.mLast->mSetUpRate, 48000.0f);
    EXPECT_EQ(log.Starting("Changed rebufferized buffer size to 48 samples").size(), 1u);
    EXPECT_EQ(log.Starting("SetUpProcessing to audio engine, samplerate=48000").size(), 1u);

    // 4 x round(4110000 x 0.0002494331) = 4100.
    EXPECT_FALSE(handler.SetUpProcessing({4110000.0f}));
    EXPECT_EQ(log.Starting("New buffer size (4100) is bigger than max allowed (4096)").size(), 1u);
    // After a refusal the rebufferizer still runs with the last accepted size, while both
    // descriptions below already carry the rejected 4100. Code that needs the size in use should
    // ask the rebufferizer.
    EXPECT_EQ(handler.GetRebufferizer().GetBlockSize(), 48u);
    EXPECT_EQ(handler.GetInfo().mBufferSize, 4100u);
    EXPECT_EQ(factory.mLast->GetInfoRecord()->mBufferSize, 4100u);

    // Versions 4 and 5 write into their description blocks; 2 and 3 leave both descriptions alone.
    for (const uint32_t version : {4u, 5u, 3u})
    {
        Factory legacyFactory(Params(1, version));
        PlugInHandler legacy("H", 0, &legacyFactory, nullptr);
        ASSERT_TRUE(legacy.Initialize(false));
        ASSERT_TRUE(legacy.SetUpProcessing({96000.0f}));
        EXPECT_EQ(legacy.GetRebufferizer().GetBlockSize(), 96u);
        // Each version keeps its block size in a different place: version 4 and version 5 in their
        // own processor records, while for version 3 the handler's copy is read, which stays at 44
        // although the rebufferizer has moved to 96.
        const uint32_t block = version == 4   ? legacyFactory.mLast->mLegacyInfoV4.mInfo.mBufferSize
                               : version == 5 ? legacyFactory.mLast->mLegacyInfoV5.mInfo.mBufferSize
                                              : legacy.GetInfo().mBufferSize;
        EXPECT_EQ(block, version == 3 ? 44u : 96u) << version;
    }
}

TEST(PlugInHandler, FixedBlockSizeMustBeBelow4096)
{
    Factory factory(Params(1));
    PlugInHandler handler("H", 0, &factory, nullptr);
    ASSERT_TRUE(handler.Initialize(false));
    EXPECT_TRUE(handler.SetFixedBlockSize(88u));
    EXPECT_EQ(handler.GetRebufferizer().GetFixedBlockSize(), 88u);
    EXPECT_FALSE(handler.SetFixedBlockSize(4096u));
    // A refused size also clears the earlier 88, so a failed call leaves the handler without a
    // fixed size and not with the previous one. Passing nullopt is the regular way to switch it
    // off.
    EXPECT_FALSE(handler.GetRebufferizer().GetFixedBlockSize());
    EXPECT_TRUE(handler.SetFixedBlockSize(std::nullopt));
}

TEST(PlugInHandler, HostBlocksRunThroughTheRebufferizerWithExactOutput)
{
    Factory factory(Params(4));
    PlugInHandler handler("H", 0, &factory, nullptr);
    ASSERT_TRUE(handler.Initialize(false));
    ASSERT_TRUE(handler.SetUpProcessing({44100.0f}));

    HostRig rig;
    std::vector<float> rendered;
    for (int block = 0; block < 10; ++block)
    {
        rig.Fill(64);
        ASSERT_TRUE(handler.Process(rig.host));
        // The count covers the latest Process call alone. The integer division gives the engine
        // blocks finished earlier: before the third call 128 / 44 = 2 were done, after it 192 / 44
        // = 4, so that call must report 2.
        EXPECT_EQ(handler.GetEngineBlockCount(),
                  static_cast<int>(factory.mLast->mInner.mBlockCount) - static_cast<int>((block * 64) / 44));
        rendered.insert(rendered.end(), rig.out.begin(), rig.out.begin() + 64);
    }
    // Output = input delayed by one engine block, x 2, + the index of the engine block that made it.
    for (size_t i = 0; i < rendered.size(); ++i)
    {
        // Sample 44 carries the first input: 1 x 2 + 0 = 2. Sample 88 comes from the second engine
        // block: 45 x 2 + 1 = 91. The added block index exposes a block that is skipped, repeated
        // or out of order.
        const float expected = i < 44 ? 0.0f : static_cast<float>((i - 44 + 1) * 2 + (i - 44) / 44);
        ASSERT_EQ(rendered[i], expected) << i;
    }
    EXPECT_EQ(factory.mLast->mInner.mLastEntry, 8);

    // Direct mode: a fixed size that is a multiple of the engine block runs without delay.
    ASSERT_TRUE(handler.SetFixedBlockSize(88u));
    // Taken before the call because the output contains the running block index. Fourteen blocks
    // were completed from the 640 samples above, so the first direct sample is 1 x 2 + 14 = 16 and
    // the last is 88 x 2 + 15 = 191.
    const uint32_t before = factory.mLast->mInner.mBlockCount;
    rig.next = 1;
    rig.Fill(88);
    ASSERT_TRUE(handler.Process(rig.host));
    EXPECT_EQ(handler.GetEngineBlockCount(), 2);
    EXPECT_EQ(rig.out[0], 2.0f + static_cast<float>(before));
    EXPECT_EQ(rig.out[87], 176.0f + static_cast<float>(before + 1));
}

TEST(PlugInHandler, ProcessDispatchesOnTheInterfaceVersion)
{
    Factory v1(Params(1, 1));
    PlugInHandler direct("H", 0, &v1, nullptr);
    HostRig rig;
    rig.Fill(64);
    EXPECT_FALSE(direct.Process(rig.host)); // not initialised
    ASSERT_TRUE(direct.Initialize(false));
    EXPECT_TRUE(direct.Process(rig.host));
    EXPECT_EQ(v1.mLast->mV1Calls, 1);
    // Version 1 gets the host block as it is, without passing the rebufferizer, so no engine block
    // is counted. That path also works without a preceding SetUpProcessing.
    EXPECT_EQ(v1.mLast->mInner.mBlockCount, 0u);

    const struct
    {
        uint32_t version;
        // The processor notes which entry was called last. The numbers do not follow the version
        // one to one: version 5 is served through entry 4, 7 through 6 and 9 through 8.
        int entry;
    } table[] {{2, 2}, {3, 3}, {5, 4}, {7, 6}, {9, 8}};
    for (const auto& row : table)
    {
        Factory factory(Params(1, row.version));
        PlugInHandler handler("H", 0, &factory, nullptr);
        ASSERT_TRUE(handler.Initialize(false));
        ASSERT_TRUE(handler.SetUpProcessing({44100.0f}));
        // 64 samples are enough to complete one 44-sample engine block. With fewer than 44 the
        // rebufferizer would just collect input and no entry would be recorded.
        rig.Fill(64);
        EXPECT_TRUE(handler.Process(rig.host));
        EXPECT_EQ(factory.mLast->mInner.mLastEntry, row.entry) << row.version;
    }

    // An unknown version is read like a legacy description (version 0) and processed directly.
    Factory unknown(Params(1, 10));
    PlugInHandler handler("H", 0, &unknown, nullptr);
    ASSERT_TRUE(handler.Initialize(false));
    EXPECT_EQ(handler.GetInfo().mVersion, 0u);
    EXPECT_TRUE(handler.Process(rig.host));
    EXPECT_EQ(unknown.mLast->mV1Calls, 1);
}

TEST(PlugInHandler, ParameterPacketsAndMidiReachTheEngineBlocks)
{
    Config config = Params(4);
    config.params[2].valueCount = 3;
    Factory factory(config);
    PlugInHandler handler("H", 0, &factory, nullptr);
    ASSERT_TRUE(handler.Initialize(false));
    ASSERT_TRUE(handler.SetUpProcessing({44100.0f}));

    ParameterPacket packet {};
    ASSERT_TRUE(handler.CreateParameterPacket(Descriptor(1), 0.3f, packet));
    EXPECT_EQ(packet.mId, 1);
    EXPECT_EQ(packet.mSampleOffset, 0);
    EXPECT_EQ(packet.mValue, 0.3f);

    Discrete discrete(3);
    discrete.descriptor.mEngineParamIndex = 2;
    // Discrete values snap to an item first: 0.5 x 3 = 1.5 selects item 1, and 1 / (3 - 1) = 0.5
    // goes to the engine. The continuous value above passes unchanged.
    ASSERT_TRUE(handler.CreateParameterPacket(discrete.descriptor, 0.5f, packet));
    EXPECT_EQ(packet.mValue, 0.5f);
    ASSERT_TRUE(handler.CreateParameterPacket(discrete.descriptor, 1.0f, packet));
    EXPECT_EQ(packet.mValue, 1.0f);

    HostRig rig;
    rig.Fill(64);
    // The packet still holds the last conversion, id 2 with value 1.0, and that is what the
    // processor must have received after the block.
    rig.host.ParameterChangeStorage()[0] = packet;
    rig.host.mParameterChangeCount = 1;
    // A note-on for key 60 at sample offset 10. Being below 44, the offset falls into the first
    // engine block and arrives there unchanged.
    rig.host.MidiEventStorage()[0] = {0x90, 60, 100, 0, 10, 3};
    rig.host.mMidiEventCount = 1;
    ASSERT_TRUE(handler.Process(rig.host));
    const auto& first = factory.mLast->mInner.mBlocks[0];
    ASSERT_EQ(first.mMidiCount, 1u);
    EXPECT_EQ(first.mMidi[0].mData1, 60);
    EXPECT_EQ(first.mMidi[0].mSampleOffset, 10);
    float value = 0.0f;
    ASSERT_TRUE(factory.mLast->LastSent(2, value));
    EXPECT_EQ(value, 1.0f);

    // Direct sends answer whether the id triggers a transition.
    handler.AddTransitionTriggerParameter(3);
    // The result tells whether the id is a transition trigger, not whether the send worked: id 1
    // answers false, yet its 0.75 is found in the processor below. A handler that is not
    // initialised answers false as well.
    EXPECT_FALSE(handler.SendParameterPacket({1, 0, 0.75f}));
    EXPECT_TRUE(handler.SendParameterPacket({3, 0, 0.25f}));
    ASSERT_TRUE(factory.mLast->LastSent(1, value));
    EXPECT_EQ(value, 0.75f);
    float read = 0.0f;
    EXPECT_TRUE(handler.GetParameterValue(3, &read));
    EXPECT_EQ(read, 0.25f);
    EXPECT_TRUE(handler.SetParameterValue(Descriptor(0), 0.125f));
    EXPECT_TRUE(handler.SetParameterData(1, "abc", 3));
    EXPECT_EQ(factory.mLast->mData, "abc");
}

TEST(PlugInHandler, PacketFailuresAreLogged)
{
    testkit::LogCapture log("internal debug\nprocess debug\nparameters debug\n");
    Config config;
    // The second parameter has an empty name on purpose. Its id is in the map, but building a
    // packet for it fails with a message different from the one for an id that is missing
    // altogether.
    config.params = {{0, "a", 0}, {1, "", 0}, {2, "c", 2}};
    Factory factory(config);
    PlugInHandler handler("Zorvek", 0, &factory, nullptr);
    ParameterPacket packet {};
    EXPECT_FALSE(handler.CreateParameterPacket(Descriptor(0), 0.5f, packet));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].message.find("PlugInHandler.cpp:"), std::string::npos);
    EXPECT_NE(log.Lines()[0].message.find(" [CreateParameterPacket]  The Pluginhandler is not initialized "),
              std::string::npos);
    EXPECT_FALSE(handler.SendParameterPacket({0, 0, 0.5f}));
    EXPECT_FALSE(handler.SetParameterValue(Descriptor(0), 0.5f));
    float out = 0.0f;
    EXPECT_FALSE(handler.GetParameterValue(0, &out));

    ASSERT_TRUE(handler.Initialize(false));
    // Drops the lines logged before initialisation, so that the following count of one belongs to
    // the missing id alone.
    log.Clear();
    EXPECT_FALSE(handler.CreateParameterPacket(Descriptor(9, "Cutoff"), 0.5f, packet));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].message.find(
                  "] processor param id 9 (Cutoff) not found on audio engine (map size is 3) 'Zorvek'"),
              std::string::npos);
    EXPECT_FALSE(handler.CreateParameterPacket(Descriptor(1), 0.5f, packet));
    EXPECT_NE(log.Lines().back().message.find("] error paramid unknown"), std::string::npos);
    EXPECT_EQ(log.Lines().back().category, "process");

    // An item beyond the engine's value count cannot be mapped: logged, packet kept unscaled, true.
    Discrete discrete(4);
    discrete.descriptor.mEngineParamIndex = 2;
    discrete.descriptor.mName = "Mode";
    log.Clear();
    EXPECT_TRUE(handler.CreateParameterPacket(discrete.descriptor, 0.9f, packet));
    EXPECT_EQ(packet.mValue, 0.9f);
    const auto lines = log.Lines();
    // 0.9 x 4 = 3.6 selects item 3, but an engine with two values accepts 0 and 1. One line lists
    // the numbers involved and the other reports the failed mapping. Since the call still returns
    // true, its result does not prove that the value was scaled.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].message.find("wrong value to map\n[LOG] ## desc.mName = Mode\n[LOG] ## desc_value_mapped = 3\n"
                                    "[LOG] ## inProcessorValueNb = 2"),
              std::string::npos);
    EXPECT_NE(lines[1].message.find("] couldnot map"), std::string::npos);
}

TEST(PlugInHandler, DiscreteValuesAreScaledBothWays)
{
    testkit::LogCapture log("parameters debug\n");
    const struct
    {
        // The item index is turned into an engine value and divided by the highest one. With
        // values {0, 2, 4} and a count of 5, input 0.5 picks item 1, engine value 2, and 2 / 4 =
        // 0.5. A count of 0 falls back to the number of items. A single item gives 0, and negative
        // input stops at the first item.
        size_t items;
        std::vector<int32_t> values;
        int valueCount;
        float in;
        float expected;
    } table[] {
        {3, {}, 0, 0.0f, 0.0f},        {3, {}, 0, 0.34f, 0.5f}, {3, {}, 0, 1.0f, 1.0f},  {3, {0, 2, 4}, 5, 0.5f, 0.5f},
        {3, {0, 2, 4}, 5, 1.0f, 1.0f}, {1, {}, 0, 0.7f, 0.0f},  {3, {}, 0, -0.5f, 0.0f},
    };
    for (const auto& row : table)
    {
        Discrete discrete(row.items, row.values);
        // Lies outside the normalised range, so a conversion that reports success without writing
        // a result fails the comparison.
        float out = -1.0f;
        EXPECT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(discrete.descriptor, row.in, row.valueCount, &out));
        EXPECT_EQ(out, row.expected) << row.in;
    }
    ParamDescriptor continuous;
    float out = 0.0f;
    // A continuous parameter ignores the engine's value count in both directions, even when one is
    // given.
    EXPECT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(continuous, 0.37f, 5, &out));
    EXPECT_EQ(out, 0.37f);
    EXPECT_EQ(PlugInHandler::ScaleIProcessorValueToParam(continuous, 0.37f, 5), 0.37f);

    Discrete mapped(3, {0, 2, 4});
    // The way back looks the engine value up in the table: 0.5 x 4 = 2 is found at index 1, and 1
    // / 2 gives 0.5 again.
    EXPECT_EQ(PlugInHandler::ScaleIProcessorValueToParam(mapped.descriptor, 0.5f, 5), 0.5f);
    EXPECT_EQ(PlugInHandler::ScaleIProcessorValueToParam(mapped.descriptor, 1.0f, 5), 1.0f);
    EXPECT_TRUE(log.Lines().empty());
    mapped.descriptor.mName = "Wave";
    // 0.25 x 4 = 1 has no place in {0, 2, 4}. The result is then 0, which is also what the first
    // item yields, so the log line is what sets the two cases apart.
    EXPECT_EQ(PlugInHandler::ScaleIProcessorValueToParam(mapped.descriptor, 0.25f, 5), 0.0f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].message.find("wrong value to map\n[LOG] ## inDesc.mName = Wave\n[LOG] ## "
                                          "processor_values_size = 3\n[LOG] ## processor_int = 1\n[LOG] ## "
                                          "inProcessorValueNb = 5"),
              std::string::npos);

    // A processor value table shorter than the item list.
    Discrete shortTable(3, {0, 1});
    log.Clear();
    // Input 1.0 selects item 2 while the table ends at index 1. In this direction the failure is
    // returned as false and logged, not replaced by a default.
    EXPECT_FALSE(PlugInHandler::ScaleParamValueToIProcessor(shortTable.descriptor, 1.0f, 0, &out));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].message,
              "wrong value to map\n[LOG] ## desc_value_mapped = 2\n[LOG] ## processor_values_size = 2");
}

TEST(PlugInHandler, TerminateAndDestructionFollowTheProcessor)
{
    testkit::LogCapture log("process debug\n");
    Config config = Params(2);
    config.terminateResult = false;
    Factory failing(config);
    {
        PlugInHandler handler("Failing", 0, &failing, nullptr);
        EXPECT_FALSE(handler.Terminate());
        EXPECT_EQ(log.Starting("ERROR : Handler is not initialized, always call initialize first").size(), 1u);
        ASSERT_TRUE(handler.Initialize(false));
        EXPECT_FALSE(handler.Terminate());
        // When the processor refuses to terminate, the handler stays initialised. Its destructor
        // therefore tries again at the end of this block, which the log check after the block
        // confirms.
        EXPECT_TRUE(handler.IsInitialized());
    }
    EXPECT_EQ(log.Starting("Dtor (call terminate) for plugins Failing...").size(), 1u);

    Factory factory(Params(2));
    PlugInHandler handler("H", 0, &factory, nullptr);
    ASSERT_TRUE(handler.Initialize(false));
    EXPECT_TRUE(handler.Terminate());
    EXPECT_FALSE(handler.IsInitialized());
    EXPECT_TRUE(handler.GetParameterInfos(0).empty());
    EXPECT_FALSE(handler.FindParameterIdByName("p0"));
    // A terminated handler can be started again with the same factory. The lookups above came back
    // empty in between, so ids and names must not be used until then.
    EXPECT_TRUE(handler.Initialize(false));
}

TEST(PlugInHandler, AsyncLoadingIsTimedFromVersion7On)
{
    testkit::LogCapture log("timing debug\n");
    StubRecorder recorder;
    Factory v6(Params(1, 6));
    PlugInHandler old("Old", 0, &v6, &recorder);
    ASSERT_TRUE(old.Initialize(false));
    v6.mLast->mLoading = true;
    // Below version 7 the handler does not report loading at all: the answer is false although the
    // processor's loading flag is set.
    EXPECT_FALSE(old.PollAsyncLoading());

    Factory v7(Params(1, 7));
    PlugInHandler handler("Zorvek", 0, &v7, &recorder);
    handler.SetClock(&FakeClock);
    ASSERT_TRUE(handler.Initialize(false));
    gNow = 1'000'000'000;
    v7.mLast->mLoading = true;
    // The first poll that finds the processor loading starts the measurement, so the time has to
    // be set before it. Polling is what notices both ends; a load that starts and finishes between
    // two polls would go unseen.
    EXPECT_TRUE(handler.PollAsyncLoading());
    gNow += 25'700'000;
    EXPECT_TRUE(handler.PollAsyncLoading());
    v7.mLast->mLoading = false;
    // The poll that first sees loading finished ends the measurement and reports it once. 25.7 ms
    // have passed, and the fraction is cut off, so both the log and the recorder get 25.
    EXPECT_FALSE(handler.PollAsyncLoading());
    EXPECT_EQ(log.Starting("Zorvek: async load duration: 25 ms.").size(), 1u);
    EXPECT_EQ(recorder.mName, "Zorvek: async load duration");
    EXPECT_EQ(recorder.mUnit, "ms");
    EXPECT_EQ(recorder.mValue, 25.0f);
}

TEST(PlugInHandler, ProcessorCallbacksLogAndDump)
{
    testkit::LogCapture log("external debug\n");
    // Neither a factory nor Initialize is needed here, as logging and dumping do not depend on a
    // running processor.
    PlugInHandler handler("H", 0, nullptr, nullptr);
    const struct
    {
        // Kinds 0, 1 and 2 have a level of their own; 3 stands for an unknown kind and falls back
        // to notice.
        int32_t kind;
        const char* level;
    } table[] {{0, "notice"}, {1, "warning"}, {2, "error"}, {3, "notice"}};
    for (const auto& row : table)
    {
        log.Clear();
        handler.Log("engine says", row.kind);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, row.level) << row.kind;
        EXPECT_EQ(log.Lines()[0].message, "engine says");
    }

    testkit::TempDir dir;
    handler.SetDumpFolder((dir.Path() / "tmp").string());
    // The embedded zero ends the text even though sizeof passes the full array length. The length
    // is an upper limit: hello stops at the zero, and the second call stops after three characters
    // with sec.
    const char data[] = "hello\0hidden";
    handler.DumpData(data, sizeof(data));
    handler.DumpData("second", 3);
    std::vector<std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "tmp"))
    {
        EXPECT_EQ(entry.path().extension(), ".dumplog");
        std::ifstream in(entry.path());
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Directory iteration has no defined order, so the contents are sorted before comparison. Two
    // entries also show that each dump went to its own file and did not overwrite the other.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string> {"hello", "sec"}));
    EXPECT_EQ(log.Starting("Dump data in file ").size(), 2u);
}

TEST(PlugInHandler, ProcessingPathAllocatesNothing)
{
    testkit::LogCapture log("process debug\ninternal debug\n");
    Config config = Params(8);
    config.params[5].valueCount = 3;
    Factory factory(config);
    PlugInHandler handler("H", 0, &factory, nullptr);
    ASSERT_TRUE(handler.Initialize(false));
    ASSERT_TRUE(handler.SetUpProcessing({44100.0f}));
    Discrete discrete(3);
    discrete.descriptor.mEngineParamIndex = 5;
    const ParamDescriptor missing = Descriptor(77, "Missing");
    HostRig rig;
    rig.Fill(64);
    ASSERT_TRUE(handler.Process(rig.host));
    // Marks this thread as the audio thread, so that logging inside the counted part takes the
    // route used there. The flag is reset after the block because later code on the same thread
    // would otherwise inherit it.
    CLog::SetCurrentThreadIsAudio(true);
    {
        testkit::ScopedAllocationCounter counter;
        // Sixty rounds use each size ten times, from a single sample to the 4096 the rig's buffers
        // hold. 1, 17 and 77 are not multiples of the 44-sample engine block, so partly filled
        // blocks are covered too.
        const uint32_t sizes[] {1, 17, 64, 512, 4096, 77};
        for (int k = 0; k < 60; ++k)
        {
            ParameterPacket packet {};
            handler.CreateParameterPacket(discrete.descriptor, 0.1f * static_cast<float>(k % 10), packet);
            // The unknown id sends every round through the failure and its log message, which must
            // not allocate either.
            handler.CreateParameterPacket(missing, 0.5f, packet); // logged
            rig.host.ParameterChangeStorage()[0] = packet;
            rig.host.mParameterChangeCount = 1;
            rig.host.MidiEventStorage()[0] = {0x90, 60, 100, 0, 0, 3};
            rig.host.mMidiEventCount = 1;
            rig.host.mNumSamples = sizes[k % 6];
            ASSERT_TRUE(handler.Process(rig.host));
            handler.SendParameterPacket({1, 0, 0.5f});
            handler.PollAsyncLoading();
        }
        EXPECT_EQ(counter.Allocations(), 0u);
        EXPECT_EQ(counter.Deallocations(), 0u);
    }
    CLog::SetCurrentThreadIsAudio(false);
}

#ifdef ZORVEK_PROCESSOR_LIBRARY
// Compiled only when the macro supplies the path of a real processor library, so a normal build
// does not depend on one.
TEST(PlugInHandler, RealLibraryRendersANote)
{
    // Declared first and thus destroyed last. Handler and processor run code from this library, so
    // it has to stay loaded until both are gone.
    Velmora::DynamicLibrary library;
    std::unique_ptr<PrePlugInHandler> preProcessor;
    std::unique_ptr<PlugInHandler> handler;
    {
        ProcessorFactories factories = LoadProcessorLibrary(library, ZORVEK_PROCESSOR_LIBRARY);
        ASSERT_TRUE(factories.mProcessorFactory);
        handler = CreatePlugInHandler(factories.mProcessorFactory->GetProductNameText(), 0, factories, preProcessor,
                                      nullptr);
        EXPECT_FALSE(preProcessor);
        ASSERT_TRUE(handler->Initialize(false));
        const Processor::Info_V6& info = handler->GetInfo();
        EXPECT_EQ(info.mVersion, 9u);
        EXPECT_GT(info.mParameterNumber, 0u);
        EXPECT_EQ(handler->GetParameterInfos(0).size(), info.mParameterNumber);
        EXPECT_EQ(info.mOutputNumber, 2u);
        EXPECT_EQ(info.mMinSampleRate, 44100.0f);
        EXPECT_EQ(info.mMaxSampleRate, 384000.0f);
        ASSERT_TRUE(handler->SetUpProcessing({44100.0f}));
        EXPECT_EQ(handler->GetInfo().mBufferSize, 44u);

        std::vector<float> left(512), right(512);
        float* outputs[] {left.data(), right.data()};
        ProcessDataWithBuffers host;
        host.mOutputs = outputs;
        host.mOutputCount = 2;
        host.mNumSamples = 512;
        host.MidiEventStorage()[0] = {0x90, 60, 110, 0, 0, 3};
        host.mMidiEventCount = 1;
        double energy = 0.0;
        bool finite = true;
        for (int block = 0; block < 40; ++block)
        {
            ASSERT_TRUE(handler->Process(host));
            // The note is sent with the first block only. Without this reset it would be triggered
            // again in all 40 blocks.
            host.mMidiEventCount = 0;
            for (size_t i = 0; i < 512; ++i)
            {
                finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
                // Sums the squares of both channels in double precision over 40 x 512 = 20480
                // samples per channel, a little under half a second at 44100. The small limit
                // below merely separates sound from silence.
                energy += double(left[i]) * left[i] + double(right[i]) * right[i];
            }
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(energy, 1e-6);
        handler.reset(); // before the factories and the library go
    }
}
#endif
