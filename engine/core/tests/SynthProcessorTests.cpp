/*
 * Drives a minimal synth engine with two counting child modules through preparation, parameter
 * changes and audio blocks, and checks what the synth layer does around the engine's own output.
 * Setting a parameter can act at once, as panic and preset loading do, while volume, metering and
 * tuning state take effect when a block runs. Rig owns the buffers and sends blocks through
 * dsp::RunModule. Metering also depends on earlier calls: a preset load must have begun and ended
 * before the levels move.
 */
#include "basictools/CLog.h"
#include "engine/core/SynthProcessor.h"
#include "engine/core/UnitModule.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A child of two parameters that counts its preparations and resets.
class CountingLeaf : public dsp::UnitModule
{
public:
    // Has to agree with the count and the names passed to the constructor. Two leaves of two
    // parameters put the synth's own parameters at index 4.
    static constexpr uint32_t kParameterCount = 2;

    explicit CountingLeaf(std::string name) : dsp::UnitModule(std::move(name), 0, 2, {"Gain", "Mode"}) {}

    void InitImpl(float, int32_t) override { ++mInits; }
    void ResetImpl(bool resetParameters) override
    {
        ++mResets;
        mLastResetFlag = resetParameters;
    }
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext&) override { return true; }

    int mInits = 0;
    int mResets = 0;
    bool mLastResetFlag = false;
};

// The smallest engine over the synth: two leaves, one further own parameter, and an output of
// constant level on both channels.
class TestSynth : public Processor::SynthProcessor<1024, 20, 1, CountingLeaf, CountingLeaf>
{
public:
    // The one added at the end is EngineExtra, which the constructor hands to the base, so both
    // change together. It sits at 4 + 65 = 69, which makes 70 parameters.
    static constexpr uint32_t kParameterCount = kOwnParameterBase + Processor::SynthOwn::kCount + 1;

    TestSynth()
        : SynthProcessor(std::vector<dsp::ModuleParameter> {dsp::ModuleParameter("EngineExtra")},
                         std::make_tuple(std::string("LeafA")), std::make_tuple(std::string("LeafB")))
    {
    }

    void PrepareEngine(float, int32_t blockSize) override
    {
        ++mPrepares;
        mPreparedBlockSize = blockSize;
    }
    void ResetEngine(bool resetParameters) override { mEngineResets.push_back(resetParameters); }
    bool ProcessEngine(const dsp::ProcessContext& context) override
    {
        // The channels differ in size and sign, so swapped channels or a lost sign show up. A
        // level of 0.8 gives 0.8 on the left and -0.4 on the right.
        for (uint32_t c = 0; c < context.mOutputCount; ++c)
            for (uint32_t i = 0; i < context.mBlockSize; ++i)
                context.mOutputs[c][i] = c == 0 ? mLevel : -0.5f * mLevel;
        return true;
    }
    bool UpdateEngineParameters(const dsp::ProcessContext&) override { return true; }
    void OnPanic() override { ++mPanics; }
    void OnPresetLoading(bool loading) override { mPresetLoadingCalls.push_back(loading); }

    float mLevel = 0.5f;
    int mPrepares = 0;
    int32_t mPreparedBlockSize = 0;
    int mPanics = 0;
    // One entry for each engine reset, holding the flag it was given; back() is the latest. The
    // flag tells a full reset from one that keeps the parameters.
    std::vector<bool> mEngineResets;
    std::vector<bool> mPresetLoadingCalls;
};

static_assert(Processor::ProcessorEngine<TestSynth>);

constexpr uint32_t kOwn = TestSynth::kOwnParameterBase;
constexpr uint32_t kPanic = kOwn + Processor::SynthOwn::kPanic;
constexpr uint32_t kPresetLoading = kOwn + Processor::SynthOwn::kPresetLoading;
constexpr uint32_t kGuiVisible = kOwn + Processor::SynthOwn::kGuiVisible;
constexpr uint32_t kMasterVolume = kOwn + Processor::SynthOwn::kMasterVolume;
constexpr uint32_t kMtsHasMaster = kOwn + Processor::SynthOwn::kMtsHasMaster;
constexpr uint32_t kVuLeft = kOwn + Processor::SynthOwn::kVuLevelLeft;
constexpr uint32_t kVuRight = kOwn + Processor::SynthOwn::kVuLevelRight;
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;

// A synth prepared at 44.1 kHz with 44-sample blocks and two output buffers.
struct Rig
{
    // The context points at this object's own pointer array, and that array at its vectors, so a
    // copied Rig would still write into the original's buffers. Preparing here means a test starts
    // after one Init.
    Rig()
    {
        synth.Init(kRate, static_cast<int32_t>(kBlock));
        pointers[0] = left.data();
        pointers[1] = right.data();
        context.mOutputs = pointers;
        context.mOutputCount = 2;
        context.mBlockSize = kBlock;
    }

    // One block with the block protocol; returns false when the synth was skipped.
    bool Block() { return dsp::RunModule(synth, context); }

    // The first completed preset load, with the GUI shown.
    void LoadAndShow()
    {
        // Raising the parameter and lowering it again is what counts as a completed load, and
        // lowering it also resets the synth's state.
        synth.SetParameter(kPresetLoading, 1.0f);
        synth.SetParameter(kPresetLoading, 0.0f);
        synth.SetParameter(kGuiVisible, 1.0f);
    }

    TestSynth synth;
    std::vector<float> left = std::vector<float>(kBlock, 0.0f);
    std::vector<float> right = std::vector<float>(kBlock, 0.0f);
    float* pointers[2] = {nullptr, nullptr};
    dsp::ProcessContext context;
};

TEST(SynthProcessor, OwnParametersFollowTheChildrenWithBareNamesAndStartValues)
{
    TestSynth synth;
    EXPECT_EQ(kOwn, 4u);
    const auto name = [&](uint32_t index) {
        char buffer[256] = {};
        dsp::BoundedString text(buffer, sizeof(buffer));
        synth.GetParameterName(index, text);
        return std::string(buffer);
    };
    EXPECT_EQ(name(2), "LeafB_Gain");
    EXPECT_EQ(name(kOwn), "VST3_PitchBend");
    EXPECT_EQ(name(kPanic), "Panic");
    EXPECT_EQ(name(kGuiVisible), "GUI Visible");
    // Three runs of sixteen per-channel parameters follow each other from offset 17: pitch bend to
    // 32, aftertouch to 48 and brightness to 64. The engine's own parameters come right after.
    EXPECT_EQ(name(kOwn + 17), "MPE_PitchBend_0");
    EXPECT_EQ(name(kOwn + 48), "MPE_Aftertouch_15");
    EXPECT_EQ(name(kOwn + 64), "MPE_Brightness_15");
    EXPECT_EQ(name(kOwn + 65), "EngineExtra");

    // The top of the normalized range is 0 dB, so this parameter can only lower the level.
    EXPECT_FLOAT_EQ(synth.GetParameter(kMasterVolume), 1.0f);
    EXPECT_FLOAT_EQ(synth.GetParameterPlain(kMasterVolume), 0.0f);
    EXPECT_FLOAT_EQ(synth.GetParameter(kOwn + 17), 0.5f);
    // This bend starts at the bottom of its range, plain -1, while the per-channel bends start in
    // the middle at 0.5.
    EXPECT_FLOAT_EQ(synth.GetParameter(kOwn), 0.0f);
    EXPECT_FLOAT_EQ(synth.GetParameterPlain(kOwn), -1.0f);
    // The mode has the plain values 0, 1 and 2, spread over 0 to 1, so the middle one lies at 0.5.
    synth.SetParameter(kOwn + Processor::SynthOwn::kMpeSlideMode, 0.5f);
    EXPECT_FLOAT_EQ(synth.GetParameterPlain(kOwn + Processor::SynthOwn::kMpeSlideMode), 1.0f);
    synth.SetParameter(kOwn + Processor::SynthOwn::kMpeSlideMode, 1.0f);
    EXPECT_FLOAT_EQ(synth.GetParameterPlain(kOwn + Processor::SynthOwn::kMpeSlideMode), 2.0f);
}

TEST(SynthProcessor, InitPreparesChildrenThenTheSynthAndInitChildSetOnlyTheListed)
{
    Rig rig;
    EXPECT_EQ(rig.synth.Child<0>().mInits, 1);
    EXPECT_EQ(rig.synth.Child<1>().mInits, 1);
    EXPECT_EQ(rig.synth.mPrepares, 1);
    EXPECT_EQ(rig.synth.mPreparedBlockSize, 44);
    EXPECT_EQ(rig.synth.mEngineResets, std::vector<bool> {true});

    // The set names children by index. Child 0 is not listed and keeps its single preparation, and
    // the child prepared again is left dirty.
    rig.synth.InitChildSet({1}, 2.0f * kRate, 88);
    EXPECT_EQ(rig.synth.Child<0>().mInits, 1);
    EXPECT_EQ(rig.synth.Child<1>().mInits, 2);
    EXPECT_TRUE(rig.synth.Child<1>().IsDirty(0));
}

TEST(SynthProcessor, PanicAtHalfOrMoreResetsEverythingOnEverySetAndKeepsItsValue)
{
    Rig rig;
    rig.Block();
    // Later checks compare with this count and not with zero, since preparing the rig may already
    // have reset the leaf.
    const int resetsBefore = rig.synth.Child<0>().mResets;

    // Below one half the value is stored and nothing else happens.
    rig.synth.SetParameter(kPanic, 0.4f);
    EXPECT_EQ(rig.synth.mPanics, 0);
    EXPECT_EQ(rig.synth.Child<0>().mResets, resetsBefore);
    EXPECT_FLOAT_EQ(rig.synth.GetParameter(kPanic), 0.4f);

    rig.synth.SetParameter(kPanic, 1.0f);
    EXPECT_EQ(rig.synth.mPanics, 1);
    EXPECT_EQ(rig.synth.Child<0>().mResets, resetsBefore + 1);
    EXPECT_TRUE(rig.synth.Child<0>().mLastResetFlag);
    EXPECT_TRUE(rig.synth.Child<1>().IsDirty(1));
    EXPECT_TRUE(rig.synth.IsOwnDirty(Processor::SynthOwn::kMasterVolume));
    EXPECT_EQ(rig.synth.mEngineResets.back(), true);
    EXPECT_FLOAT_EQ(rig.synth.GetParameter(kPanic), 1.0f);

    // The value does not change here, yet the panic runs again: it is tied to the call that sets
    // the parameter, not to a rise in its value. The synth does not put the parameter back to 0
    // either.
    rig.synth.SetParameter(kPanic, 1.0f);
    EXPECT_EQ(rig.synth.mPanics, 2);
    EXPECT_EQ(rig.synth.Child<0>().mResets, resetsBefore + 2);
}

TEST(SynthProcessor, PresetLoadingBlocksOutputAndItsEndResetsStateButNotParameters)
{
    Rig rig;
    rig.synth.SetParameter(kGuiVisible, 1.0f);
    rig.Block();
    EXPECT_FALSE(rig.synth.HasLoadedOnce());

    rig.synth.SetParameter(kPresetLoading, 1.0f);
    EXPECT_TRUE(rig.synth.IsPresetLoading());
    EXPECT_EQ(rig.synth.mPresetLoadingCalls, std::vector<bool> {true});
    // Output pushed during a load is refused and not kept for later, so a caller has to look at
    // the return value.
    EXPECT_FALSE(rig.synth.PushOutputParameter(7, 0.25f));
    EXPECT_FALSE(rig.synth.PushOutputData(9, "x", 1));
    EXPECT_EQ(rig.synth.GetParameterChangeQueue().Count(), 0u);
    EXPECT_EQ(rig.synth.GetDataChangeQueue().Count(), 0u);
    rig.Block();
    EXPECT_FLOAT_EQ(rig.synth.GetParameter(kVuLeft), 0.0f); // no metering while loading

    rig.synth.Child<0>().SetAllParametersDirty(false); // as if the engine had run it
    const int resetsBefore = rig.synth.Child<0>().mResets;
    // The end of a load resets children and engine with the flag false. The flags cleared just
    // before stay clear, whereas a panic passes true and marks parameters dirty.
    rig.synth.SetParameter(kPresetLoading, 0.0f);
    EXPECT_FALSE(rig.synth.IsPresetLoading());
    EXPECT_TRUE(rig.synth.HasLoadedOnce());
    EXPECT_EQ(rig.synth.mPresetLoadingCalls, (std::vector<bool> {true, false}));
    EXPECT_EQ(rig.synth.Child<0>().mResets, resetsBefore + 1);
    EXPECT_FALSE(rig.synth.Child<0>().mLastResetFlag);
    EXPECT_FALSE(rig.synth.Child<0>().IsDirty(0));
    EXPECT_EQ(rig.synth.mEngineResets.back(), false);
    EXPECT_TRUE(rig.synth.PushOutputParameter(7, 0.25f));
}

TEST(SynthProcessor, OutputQueueDropsThe1025thChangeAndWorksAgainAfterCollection)
{
    Rig rig;
    auto& queue = rig.synth.GetParameterChangeQueue();
    // The capacities are the first two template arguments of TestSynth: 1024 parameter changes and
    // 20 data changes.
    for (int32_t i = 0; i < 1024; ++i)
        ASSERT_TRUE(rig.synth.PushOutputParameter(i, static_cast<float>(i) / 1024.0f));
    // A full queue refuses the newcomer and leaves the stored entries as they are, so entry 1023
    // is still the last one accepted.
    EXPECT_FALSE(rig.synth.PushOutputParameter(5000, 1.0f));
    ASSERT_EQ(queue.Count(), 1024u);
    EXPECT_EQ(queue[1023].mId, 1023);
    EXPECT_EQ(queue[1023].mSampleOffset, 0);
    EXPECT_FLOAT_EQ(queue[1023].mValue, 1023.0f / 1024.0f);

    const Processor::ParameterChange* list = nullptr;
    // Take returns the count, points list at the entries and empties the queue. The list is read
    // before the next push, which may reuse the same storage.
    EXPECT_EQ(queue.Take(&list), 1024u);
    EXPECT_EQ(list[0].mId, 0);
    EXPECT_TRUE(rig.synth.PushOutputParameter(3186, 0.5f));
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue[0].mId, 3186);

    // The queue stores the pointer and not the bytes, as the last check shows, so the data has to
    // stay alive until it is collected. Static storage ensures that here.
    static const char data[4] = {1, 2, 3, 4};
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(rig.synth.PushOutputData(4934, data, sizeof(data)));
    EXPECT_FALSE(rig.synth.PushOutputData(4934, data, sizeof(data)));
    EXPECT_EQ(rig.synth.GetDataChangeQueue()[19].mSize, 4u);
    EXPECT_EQ(rig.synth.GetDataChangeQueue()[19].mData, data);
}

TEST(SynthProcessor, MasterVolumeAtZeroDecibelsLeavesTheOutputUntouched)
{
    Rig rig;
    rig.synth.mLevel = 0.123456789f;
    rig.Block();
    for (uint32_t i = 0; i < kBlock; ++i)
    {
        // The comparison is exact on purpose: at 0 dB the samples must come through bit for bit.
        ASSERT_EQ(rig.left[i], 0.123456789f);
        ASSERT_EQ(rig.right[i], -0.5f * 0.123456789f);
    }
}

TEST(SynthProcessor, SettledMasterVolumeMultipliesEverySampleByItsGain)
{
    Rig rig;
    rig.synth.SetParameterPlain(kMasterVolume, -6.0f);
    // Without this jump the gain would still be gliding from 0 dB during the block, and the
    // samples would not share one gain. Passing false keeps the volume just set.
    rig.synth.Reset(false); // jumps to the target
    rig.Block();
    // -6 dB gives 10^-0.3, about 0.501, so the left channel settles near 0.251. The gain is
    // computed in float because the samples are compared exactly.
    const float gain = std::pow(10.0f, -6.0f * 0.05f);
    EXPECT_NEAR(gain, std::pow(10.0, -0.3), 1e-6);
    for (uint32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(rig.left[i], 0.5f * gain);
}

TEST(SynthProcessor, MasterVolumeChangeRampsWithoutStepsLargerThanTheSmootherAllows)
{
    Rig rig;
    rig.synth.mLevel = 1.0f;
    // One block at 0 dB comes first, so the ramp starts from a settled gain of 1.
    rig.Block();
    rig.synth.SetParameterPlain(kMasterVolume, -60.0f);
    const double target = std::pow(10.0f, -60.0f * 0.05f);
    // The distance to the target shrinks by this factor with each sample, and by e^-5 over 5 ms.
    // At 44.1 kHz the factor is about 0.9776. The first step is therefore the largest, about 0.999
    // * 0.0224 = 0.0224, with a little added for rounding.
    const double pole = std::exp(-5.0 / (kRate * 0.005));
    const double largestStep = (1.0 - target) * (1.0 - pole) * (1.0 + 1e-6);

    double previous = 1.0;
    double largestSeen = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        rig.Block();
        for (uint32_t i = 0; i < kBlock; ++i)
        {
            const double step = previous - rig.left[i];
            ASSERT_GE(step, 0.0) << "the ramp falls monotonically";
            ASSERT_LE(step, largestStep);
            largestSeen = std::max(largestSeen, step);
            previous = rig.left[i];
        }
    }
    // An upper bound alone would also accept a gain that hardly moves; this makes sure the ramp
    // has the expected speed.
    EXPECT_GT(largestSeen, 0.5 * largestStep);
    // After 40 ms (eight time constants) it is within 0.1 % of the range from the target.
    EXPECT_NEAR(previous, target, 1e-3);
}

TEST(SynthProcessor, MeterFeedsVuLevelsOnlyWhenShownOnlineAndAfterTheFirstLoad)
{
    Rig rig;
    rig.synth.mLevel = 0.8f;
    rig.synth.SetParameter(kGuiVisible, 1.0f);
    rig.Block();
    EXPECT_FLOAT_EQ(rig.synth.GetParameter(kVuLeft), 0.0f) << "no preset load has finished yet";

    // From here on the load condition is met, so in each of the next two blocks just one thing,
    // offline rendering or the hidden GUI, holds the meter back.
    rig.LoadAndShow();
    rig.context.mOffline = 1;
    rig.Block();
    EXPECT_FLOAT_EQ(rig.synth.GetParameter(kVuLeft), 0.0f) << "offline rendering skips the meter";

    rig.context.mOffline = 0;
    rig.synth.SetParameter(kGuiVisible, 0.0f);
    rig.Block();
    EXPECT_FLOAT_EQ(rig.synth.GetParameter(kVuLeft), 0.0f) << "hidden GUI skips the meter";

    // With everything in place the readings are those of a meter fed the same output.
    rig.synth.SetParameter(kGuiVisible, 1.0f);
    dsp::DigitalPPMN<2> reference("Reference");
    reference.Init(kRate, static_cast<int32_t>(kBlock));
    for (int block = 0; block < 3; ++block)
    {
        // The synth has to run first, because the reference meter reads the buffers this block
        // fills. Both meters see the same three blocks, so their readings can be compared exactly.
        rig.Block();
        dsp::ProcessContext meterContext;
        meterContext.mInputs = rig.pointers;
        meterContext.mInputCount = 2;
        meterContext.mBlockSize = kBlock;
        dsp::RunModule(reference, meterContext);
        EXPECT_EQ(rig.synth.GetParameter(kVuLeft), reference.Parameter(0).GetNormalized());
        EXPECT_EQ(rig.synth.GetParameter(kVuRight), reference.Parameter(1).GetNormalized());
    }
    EXPECT_NEAR(rig.synth.GetParameter(kVuLeft), 0.8f, 0.01f);
    EXPECT_NEAR(rig.synth.GetParameter(kVuRight), 0.4f, 0.01f);
    // Levels written by the synth itself do not mark the parameter dirty, so they are not taken
    // for a change from outside.
    EXPECT_FALSE(rig.synth.IsOwnDirty(Processor::SynthOwn::kVuLevelLeft));
}

class MasterTuning : public Processor::IMicrotuningClient
{
public:
    bool HasMaster() const override { return mMaster; }
    // Writes through the pointer without a check, so mDestroyed must be set before the client is
    // destroyed.
    ~MasterTuning() override { ++*mDestroyed; }
    bool mMaster = true;
    int* mDestroyed = nullptr;
};

TEST(SynthProcessor, HasMasterFollowsTheMicrotuningClientEveryBlock)
{
    // Declared outside the inner scope so that it can be read after the rig and its client are
    // gone.
    int destroyed = 0;
    {
        Rig rig;
        rig.Block();
        EXPECT_FLOAT_EQ(rig.synth.GetParameter(kMtsHasMaster), 0.0f);

        rig.synth.SetMicrotuningClient(std::make_unique<Processor::EqualTemperamentTuning>());
        rig.Block();
        EXPECT_FLOAT_EQ(rig.synth.GetParameter(kMtsHasMaster), 0.0f);

        auto client = std::make_unique<MasterTuning>();
        client->mDestroyed = &destroyed;
        MasterTuning* raw = client.get();
        rig.synth.SetMicrotuningClient(std::move(client));
        rig.Block();
        EXPECT_FLOAT_EQ(rig.synth.GetParameter(kMtsHasMaster), 1.0f);
        EXPECT_FALSE(rig.synth.IsOwnDirty(Processor::SynthOwn::kMtsHasMaster));
        // Changes the client behind the synth's back. The next block reports it, so the synth asks
        // the client again and does not rely on the answer it had when the client was set.
        raw->mMaster = false;
        rig.Block();
        EXPECT_FLOAT_EQ(rig.synth.GetParameter(kMtsHasMaster), 0.0f);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1) << "the synth owns and frees its client";
}

TEST(SynthProcessor, ProcessingPanicPresetLoadingAndQueuesAllocateNothing)
{
    Rig rig;
    rig.synth.SetMicrotuningClient(std::make_unique<MasterTuning>());
    int destroyed = 0;
    const_cast<MasterTuning*>(static_cast<const MasterTuning*>(rig.synth.GetMicrotuningClient()))->mDestroyed =
        &destroyed;
    rig.LoadAndShow();
    rig.Block();
    // The processor creates the logger before any audio block; do the same here.
    CLog::GetInstance();

    // Counting starts after a first load and a first block, so one-time setup is left out.
    testkit::ScopedAllocationCounter counter;
    for (int block = 0; block < 20; ++block)
    {
        // Alternating the target keeps the volume gliding while allocations are counted.
        rig.synth.SetParameterPlain(kMasterVolume, block % 2 == 0 ? -20.0f : 0.0f);
        rig.Block();
        rig.synth.PushOutputParameter(block, 0.5f);
    }
    rig.synth.SetParameter(kPanic, 1.0f);
    rig.synth.SetParameter(kPanic, 0.0f);
    rig.synth.SetParameter(kPresetLoading, 1.0f);
    rig.Block();
    rig.synth.SetParameter(kPresetLoading, 0.0f);
    rig.Block();
    // This is more than the queue can hold, so refusing a change is covered as well as storing
    // one.
    for (int i = 0; i < 1100; ++i)
        rig.synth.PushOutputParameter(i, 0.0f);
    rig.synth.GetParameterChangeQueue().Take(nullptr);
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(counter.Deallocations(), 0u);
}
} // namespace
