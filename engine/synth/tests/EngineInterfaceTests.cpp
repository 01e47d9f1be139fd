#include "engine/synth/tests/EngineTestSupport.h"
#include "engine/synth/tests/LockCounter.h"

#include "testkit/CountingAllocator.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

// The engine as the plug-in drives it: only through the processor interface.
namespace
{
using namespace enginetest;
using Core = Processor::Sequencer303::Core;

constexpr uint32_t kOscFrequency = 4363 + Processor::Osc303::kFrequency; // linear 20 .. 20000 Hz
constexpr uint32_t kPanic = 4867;
constexpr uint32_t kSeqLength = kSequencerBase + Processor::Sequencer303::kSeqLength;
constexpr uint32_t kRateControlType = kSequencerBase + Processor::Sequencer303::kRateControlType;
constexpr uint32_t kRateSynced = kSequencerBase + Processor::Sequencer303::kRateSynced;

float Value(Processor::IProcessor_V9& processor, uint32_t index)
{
    float value = -1.0f;
    processor.GetParameterValue(index, &value);
    return value;
}

double OscillatorHz(Processor::IProcessor_V9& processor)
{
    return 20.0 + 19980.0 * Value(processor, kOscFrequency);
}

// The oscillator frequency block by block, for `blocks` blocks.
std::vector<double> FrequencyTrack(Processor::IProcessor_V9& processor, int blocks)
{
    Block block(processor.GetInfo()->mBufferSize);
    std::vector<double> track;
    for (int i = 0; i < blocks; ++i)
    {
        processor.Process(&block.mData);
        processor.ClearInputEvents();
        track.push_back(OscillatorHz(processor));
    }
    return track;
}

// A second key pressed while the first is held glides there; pressed after the voice has died away
// it starts at its own pitch.
TEST(EngineInterface, ALegatoNoteSlidesAndADetachedOneJumps)
{
    auto processor = MakePlayingProcessor();
    ASSERT_TRUE(processor);
    Send(*processor, 0x90, 45, 100);
    Render(*processor, 22050);
    const double from = OscillatorHz(*processor);
    EXPECT_NEAR(from, 55.0, 0.5);

    Send(*processor, 0x90, 57, 100); // 45 still held
    const std::vector<double> glide = FrequencyTrack(*processor, 400);
    const double to = glide.back();
    EXPECT_NEAR(to, 110.0, 0.5);
    // Several blocks on the way, rising all along, with the voice sounding throughout.
    EXPECT_LT(glide[0], from + 0.5 * (to - from));
    const auto firstThere = std::find_if(glide.begin(), glide.end(), [&](double f) { return f > to - 0.5; });
    EXPECT_GT(firstThere - glide.begin(), 10);
    for (size_t i = 1; i < glide.size(); ++i)
        EXPECT_GE(glide[i], glide[i - 1] - 1e-3) << i;
    EXPECT_GT(testkit::Rms(Render(*processor, 4410)), 1e-3);

    // Released, silent, then a new key: no glide.
    Send(*processor, 0x80, 57, 0);
    Send(*processor, 0x80, 45, 0);
    Render(*processor, 3 * 44100);
    EXPECT_LT(testkit::Peak(Render(*processor, 4410)), 1e-4);
    Send(*processor, 0x90, 45, 100);
    const std::vector<double> jump = FrequencyTrack(*processor, 4);
    EXPECT_NEAR(jump[0], 55.0, 0.5);
}

TEST(EngineInterface, PanicSilencesAtOnceAndForgetsTheHeldKeys)
{
    auto processor = MakePlayingProcessor();
    ASSERT_TRUE(processor);
    Send(*processor, 0x90, 48, 127);
    EXPECT_GT(testkit::Rms(Render(*processor, 8820)), 1e-3);

    processor->SetParameterValue(kPanic, 1.0f);
    EXPECT_LT(testkit::Peak(Render(*processor, 4410)), 1e-6);
    processor->SetParameterValue(kPanic, 0.0f);
    // The held key was forgotten: nothing sounds until a new note.
    EXPECT_LT(testkit::Peak(Render(*processor, 4410)), 1e-6);
    Send(*processor, 0x90, 48, 127);
    EXPECT_GT(testkit::Rms(Render(*processor, 8820)), 1e-3);

    // A key pressed while the panic is held stays silent until the panic ends.
    processor->SetParameterValue(kPanic, 1.0f);
    Send(*processor, 0x90, 50, 127);
    EXPECT_LT(testkit::Peak(Render(*processor, 8820)), 1e-6);
    processor->SetParameterValue(kPanic, 0.0f);
    EXPECT_GT(testkit::Rms(Render(*processor, 8820)), 1e-3);
}

// A two-step pattern of sixteenth notes, each note struck again, with the host transport running.
void SetUpTwoStepPattern(Processor::IProcessor_V9& processor)
{
    processor.SetParameterValue(kSequencerOnOff, 1.0f);
    processor.SetParameterValue(kSeqLength, 1.0f / 63.0f);
    processor.SetParameterValue(kRateControlType, 1.0f / 3.0f); // synced
    processor.SetParameterValue(kRateSynced, 4.0f / 5.0f);      // 1/16
    for (uint32_t step = 0; step < 2; ++step)
        processor.SetParameterValue(kSequencerBase + Core::kState1 + step, 1.0f);
    processor.EndParameterChanges();
}

// Where each note begins: the first 64-sample frame, within a third of a step around where the step
// should start, whose level passes half of the loudest frame there.
std::vector<double> Onsets(const std::vector<float>& x, double step, int steps)
{
    constexpr size_t kFrame = 64;
    std::vector<double> onsets;
    for (int k = 1; k <= steps; ++k)
    {
        const auto begin = static_cast<size_t>(k * step - step / 3);
        const auto end = std::min(x.size(), static_cast<size_t>(k * step + step / 3));
        std::vector<double> levels;
        for (size_t i = begin; i + kFrame <= end; i += kFrame)
            levels.push_back(testkit::Rms(x.data() + i, kFrame));
        const double loudest = levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
        size_t first = 0;
        while (first < levels.size() && levels[first] < 0.5 * loudest)
            ++first;
        onsets.push_back(static_cast<double>(begin + first * kFrame));
    }
    return onsets;
}

TEST(EngineInterface, ARunningSequenceFollowsTheHostTempo)
{
    for (const float tempo : {100.0f, 150.0f})
    {
        auto processor = MakePlayingProcessor();
        ASSERT_TRUE(processor);
        SetUpTwoStepPattern(*processor);
        Send(*processor, 0x90, 48, 100);
        const std::vector<float> out = Render(*processor, 2 * 44100, true, 44100.0f, tempo);
        ASSERT_TRUE(testkit::AllFinite(out));
        const double step = 44100.0 * 60.0 / tempo / 4.0;
        const std::vector<double> onsets = Onsets(out, step, 8);
        for (size_t k = 0; k < onsets.size(); ++k)
        {
            // Within 10 ms of the step, blocks and the first frame included.
            EXPECT_NEAR(onsets[k], (k + 1) * step, 441.0 + 64.0) << "tempo " << tempo << " step " << k + 1;
            const auto head = static_cast<size_t>((k + 1) * step);
            EXPECT_GT(testkit::Rms(out.data() + head, static_cast<size_t>(step / 4)),
                      2.0 * testkit::Rms(out.data() + head + static_cast<size_t>(0.7 * step), static_cast<size_t>(step / 4)))
                << "tempo " << tempo << " step " << k + 1;
        }
    }
}

TEST(EngineInterface, BlockSizeFollowsTheRate)
{
    auto processor = MakePlayingProcessor();
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->GetInfo()->mBufferSize, 44u);
    EXPECT_EQ(processor->GetLatency(), 44u);
    // Every whole rate of the range: 4 x round(rate x 11 / 44100), in single precision.
    uint32_t last = 0;
    for (uint32_t rate = 44100; rate <= 384000; ++rate)
    {
        const float scaled = static_cast<float>(rate) * 0.0002494331f;
        const uint32_t expected = 4u * static_cast<uint32_t>(std::floor(scaled + 0.5f));
        const uint32_t size = processor->GetBufferSizeForSampleRate(static_cast<float>(rate));
        ASSERT_EQ(size, expected) << rate;
        ASSERT_GE(size, last) << rate;
        last = size;
    }
    // Set-up follows it, and the engine renders whole blocks at each.
    const struct
    {
        float mRate;
        uint32_t mBlock;
    } cases[] = {{44100, 44}, {48000, 48}, {88200, 88}, {96000, 96}, {176400, 176}, {192000, 192}, {384000, 384},
                 {22050, 44}, {500000, 384}, {50000, 48}, {352800, 352}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(processor->SetUpProcessing(&c.mRate));
        EXPECT_EQ(processor->GetInfo()->mBufferSize, c.mBlock) << c.mRate;
        EXPECT_EQ(processor->GetLatency(), c.mBlock) << c.mRate;
        Send(*processor, 0x90, 45, 100);
        const std::vector<float> out = Render(*processor, c.mBlock * 40, false, c.mRate);
        EXPECT_TRUE(testkit::AllFinite(out)) << c.mRate;
        EXPECT_GT(testkit::Rms(out), 1e-4) << c.mRate;
        Send(*processor, 0x80, 45, 0);
    }
}

// A pattern edit of the sequencer's own (here a rotation) comes back as output parameter changes
// of the steps it rewrote, which agree with the values the interface reads back.
TEST(EngineInterface, SequencerEditsComeBackAsOutputParameters)
{
    auto processor = MakePlayingProcessor();
    ASSERT_TRUE(processor);
    const uint32_t state1 = kSequencerBase + Core::kState1;
    const uint32_t pitch1 = kSequencerBase + Core::kPitch1;
    processor->SetParameterValue(kSeqLength, 3.0f / 63.0f); // four steps
    processor->SetParameterValue(state1, 1.0f);
    processor->SetParameterValue(pitch1, 7.0f / 11.0f);
    processor->EndParameterChanges();
    Block block(processor->GetInfo()->mBufferSize);
    const Processor::ParameterChange* list = nullptr;
    int32_t count = 0;
    processor->Process(&block.mData);
    processor->GetOutputParameterChanges(&list, &count);
    EXPECT_FALSE(processor->GetOutputParameterChanges(&list, &count)) << "handed out once";
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);

    processor->SetParameterValue(kSequencerBase + Processor::Sequencer303::kRotateForward, 1.0f);
    processor->Process(&block.mData);
    ASSERT_TRUE(processor->GetOutputParameterChanges(&list, &count));
    std::map<int32_t, float> reported;
    for (int32_t k = 0; k < count; ++k)
    {
        EXPECT_GE(list[k].mValue, 0.0f);
        EXPECT_LE(list[k].mValue, 1.0f);
        EXPECT_TRUE(list[k].mId >= static_cast<int32_t>(kSequencerBase) && list[k].mId < 4358) << list[k].mId;
        reported[list[k].mId] = list[k].mValue;
    }
    for (const auto& [id, value] : reported)
        EXPECT_FLOAT_EQ(value, Value(*processor, static_cast<uint32_t>(id))) << id;
    // Step 1 moved to step 2 in the gate and pitch lanes.
    for (uint32_t step = 0; step < 4; ++step)
    {
        EXPECT_TRUE(reported.count(static_cast<int32_t>(state1 + step))) << step;
        EXPECT_TRUE(reported.count(static_cast<int32_t>(pitch1 + step))) << step;
    }
    EXPECT_EQ(reported[static_cast<int32_t>(state1)], 0.0f);
    EXPECT_EQ(reported[static_cast<int32_t>(state1 + 1)], 1.0f);
    EXPECT_FLOAT_EQ(reported[static_cast<int32_t>(pitch1 + 1)], 7.0f / 11.0f);
    EXPECT_FALSE(processor->GetOutputParameterChanges(&list, &count));
}

// The whole chain running: pattern, drive, four effects, automation and MIDI. Rendering neither
// allocates, frees nor locks.
TEST(EngineInterface, ProcessNeverAllocatesFreesOrLocks)
{
    {
        // The counter itself sees a lock.
        std::mutex mutex;
        const uint64_t before = ThreadLockCount();
        mutex.lock();
        mutex.unlock();
        ASSERT_EQ(ThreadLockCount(), before + 1) << "the lock wrappers are not linked";
    }
    auto processor = MakePlayingProcessor();
    ASSERT_TRUE(processor);
    SetUpTwoStepPattern(*processor);
    processor->SetParameterValue(4523, 1.0f);              // Distortion_DryWet
    processor->SetParameterValue(4494, 1.0f / 7.0f);       // drive type: plate
    processor->SetParameterValue(4499, 0.6f);              // its drive
    processor->SetParameterValue(1053 + 2129, 1.0f);       // FX_Enable
    const float effects[4] = {5, 2, 1, 9};                 // chorus, delay, reverb, compressor
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        processor->SetParameterValue(1053 + 532 * slot + 515, effects[slot] / 17.0f); // ModuleType
        processor->SetParameterValue(1053 + 532 * slot + 520, 0.4f);                 // Dry_Wet
    }
    processor->SetParameterValue(4869, 1.0f); // GUI Visible: meter and feedback chunks run
    processor->SetParameterValue(4868, 1.0f);
    processor->SetParameterValue(4868, 0.0f); // a finished preset load
    processor->EndParameterChanges();

    Block block(processor->GetInfo()->mBufferSize);
    block.mData.mPlaying = 1;
    const Processor::MIDIPacket on{0x90, 45, 100, 0, 0, 3};
    const Processor::MIDIPacket on2{0x90, 52, 127, 0, 0, 3};
    const Processor::MIDIPacket off{0x80, 45, 0, 0, 0, 3};
    const Processor::MIDIPacket off2{0x80, 52, 0, 0, 0, 3};
    for (int i = 0; i < 50; ++i) // past the first blocks after set-up
    {
        processor->Process(&block.mData);
        processor->ClearInputEvents();
    }
    testkit::ScopedAllocationCounter counter;
    const uint64_t locksBefore = ThreadLockCount();
    double energy = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        if (i == 1)
            processor->PushMidiEvent(&on);
        if (i == 300)
            processor->PushMidiEvent(&on2);
        if (i == 700)
            processor->PushMidiEvent(&off2);
        if (i == 1500)
            processor->PushMidiEvent(&off);
        if (i % 97 == 0)
        {
            processor->SetParameterValue(4499, 0.3f + 0.0002f * static_cast<float>(i)); // drive automation
            processor->SetParameterValue(kMasterVolume, 0.9f + 0.00005f * static_cast<float>(i));
            processor->SetParameterValue(4862, 0.5f + 0.0001f * static_cast<float>(i)); // bend
        }
        if (i == 900)
            processor->SetParameterValue(1053 + 515, 7.0f / 17.0f); // slot 1 switches to the flanger
        block.mData.mSongPosition = static_cast<float>(i * 44 * 2.0 / 44100.0);
        processor->Process(&block.mData);
        const Processor::ParameterChange* changes = nullptr;
        const Processor::DataParameterChange* data = nullptr;
        int32_t count = 0;
        processor->GetOutputParameterChanges(&changes, &count);
        processor->GetOutputParameterData(&data, &count);
        processor->ClearInputEvents();
        energy += testkit::Rms(block.mLeft.data(), block.mLeft.size());
    }
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(counter.Deallocations(), 0u);
    EXPECT_EQ(ThreadLockCount() - locksBefore, 0u);
    EXPECT_GT(energy, 0.0);
}
} // namespace
