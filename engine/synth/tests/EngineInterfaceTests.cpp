#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "engine/synth/tests/LockCounter.h"
#include "testkit/CountingAllocator.h"
#include "testkit/EnginePlayer.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The engine as the plug-in drives it: only through the processor interface.
namespace
{
using testkit::EnginePlayer;

std::unique_ptr<EnginePlayer> Play()
{
    return testkit::MakeSessionPlayer(std::make_unique<Processor::Zorvek3ProcessorFactory>());
}

std::string Step(const char* lane, int step)
{
    return std::string("Sequencer_ArpSeq_") + lane + std::to_string(step);
}

double OscillatorHz(const EnginePlayer& player)
{
    return 20.0 + 19980.0 * player.Get("Osc303_Frequency"); // linear 20 .. 20000 Hz
}

// The oscillator frequency block by block, for `blocks` blocks.
std::vector<double> FrequencyTrack(EnginePlayer& player, int blocks)
{
    std::vector<double> track;
    for (int i = 0; i < blocks; ++i)
    {
        player.ProcessBlock();
        track.push_back(OscillatorHz(player));
    }
    return track;
}

// A second key pressed while the first is held glides there; pressed after the voice has died away
// it starts at its own pitch.
TEST(EngineInterface, ALegatoNoteSlidesAndADetachedOneJumps)
{
    auto player = Play();
    ASSERT_TRUE(player);
    player->NoteOn(45, 100);
    player->Render(22050);
    const double from = OscillatorHz(*player);
    EXPECT_NEAR(from, 55.0, 0.5);

    player->NoteOn(57, 100); // 45 still held
    const std::vector<double> glide = FrequencyTrack(*player, 400);
    const double to = glide.back();
    EXPECT_NEAR(to, 110.0, 0.5);
    // Several blocks on the way, rising all along, with the voice sounding throughout.
    EXPECT_LT(glide[0], from + 0.5 * (to - from));
    const auto firstThere = std::find_if(glide.begin(), glide.end(), [&](double f) { return f > to - 0.5; });
    EXPECT_GT(firstThere - glide.begin(), 10);
    for (size_t i = 1; i < glide.size(); ++i)
        EXPECT_GE(glide[i], glide[i - 1] - 1e-3) << i;
    EXPECT_GT(testkit::Rms(player->Render(4410)), 1e-3);

    // Released, silent, then a new key: no glide.
    player->NoteOff(57);
    player->NoteOff(45);
    player->Render(3 * 44100);
    EXPECT_LT(testkit::Peak(player->Render(4410)), 1e-4);
    player->NoteOn(45, 100);
    const std::vector<double> jump = FrequencyTrack(*player, 4);
    EXPECT_NEAR(jump[0], 55.0, 0.5);
}

TEST(EngineInterface, PanicSilencesAtOnceAndForgetsTheHeldKeys)
{
    auto player = Play();
    ASSERT_TRUE(player);
    player->NoteOn(48, 127);
    EXPECT_GT(testkit::Rms(player->Render(8820)), 1e-3);

    player->Set("Panic", 1.0f);
    EXPECT_LT(testkit::Peak(player->Render(4410)), 1e-6);
    player->Set("Panic", 0.0f);
    // The held key was forgotten: nothing sounds until a new note.
    EXPECT_LT(testkit::Peak(player->Render(4410)), 1e-6);
    player->NoteOn(48, 127);
    EXPECT_GT(testkit::Rms(player->Render(8820)), 1e-3);

    // A key pressed while the panic is held stays silent until the panic ends.
    player->Set("Panic", 1.0f);
    player->NoteOn(50, 127);
    EXPECT_LT(testkit::Peak(player->Render(8820)), 1e-6);
    player->Set("Panic", 0.0f);
    EXPECT_GT(testkit::Rms(player->Render(8820)), 1e-3);
}

// A two-step pattern of sixteenth notes, each note struck again, with the host transport running.
// Every note starts the oscillator at the same phase, and the noise floor is at its lowest: both are
// seeded from the clock, and a 64-sample frame's level depends on where in the note's cycle it falls.
void SetUpTwoStepPattern(EnginePlayer& player)
{
    player.Set("Osc303_PhaseRetrig", 1.0f);
    player.Set("OutputNoise_NoiseGain", 0.0f); // -100 dB
    player.Set("Sequencer_OnOff", 1.0f);
    player.Set("Sequencer_SeqLength", 1.0f / 63.0f);
    player.Set("Sequencer_RateControlType", 1.0f / 3.0f); // synced
    player.Set("Sequencer_RateSynced", 4.0f / 5.0f);      // 1/16
    for (int step = 1; step <= 2; ++step)
        player.Set(Step("State", step), 1.0f);
    player.EndChanges();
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
        auto player = Play();
        ASSERT_TRUE(player);
        SetUpTwoStepPattern(*player);
        player->ProcessBlock(); // the phase setting in place before the first note draws its phase
        player->NoteOn(48, 100);
        player->SetTempo(tempo);
        player->SetPlaying(true);
        const std::vector<float> out = player->Render(2 * 44100);
        ASSERT_TRUE(testkit::AllFinite(out));
        const double step = 44100.0 * 60.0 / tempo / 4.0;
        const std::vector<double> onsets = Onsets(out, step, 8);
        for (size_t k = 0; k < onsets.size(); ++k)
        {
            // Within 10 ms of the step, blocks and the first frame included.
            EXPECT_NEAR(onsets[k], (k + 1) * step, 441.0 + 64.0) << "tempo " << tempo << " step " << k + 1;
            const auto head = static_cast<size_t>((k + 1) * step);
            EXPECT_GT(
                testkit::Rms(out.data() + head, static_cast<size_t>(step / 4)),
                2.0 * testkit::Rms(out.data() + head + static_cast<size_t>(0.7 * step), static_cast<size_t>(step / 4)))
                << "tempo " << tempo << " step " << k + 1;
        }
    }
}

// Switching the pattern on resets the sequencer, which releases the keys held at that moment: a key pressed in
// the block of the switch or later plays the pattern, one pressed a block before it stays silent until pressed
// again. (A host that hands an edit and a later key over in one block must keep that order; the plug-in's own
// smaller blocks would otherwise let the key overtake the edit.)
TEST(EngineInterface, TheSequencerSwitchedOnPlaysKeysPressedFromThenOn)
{
    struct Case
    {
        int blocksBefore; // blocks between the key and the switch; negative: after it
        bool plays;
    };
    for (const Case c : {Case {-2, true}, Case {0, true}, Case {1, false}, Case {3, false}})
    {
        auto player = Play();
        ASSERT_TRUE(player);
        player->Set("OutputNoise_NoiseGain", 0.0f);
        player->Set("Sequencer_SeqLength", 1.0f / 63.0f);
        player->Set("Sequencer_RateControlType", 1.0f / 3.0f); // synced
        player->Set("Sequencer_RateSynced", 4.0f / 5.0f);      // 1/16
        for (int step = 1; step <= 2; ++step)
            player->Set(Step("State", step), 1.0f);
        player->EndChanges();
        player->SetPlaying(true);
        player->Render(4410);
        for (int block = 3; block >= -3; --block)
        {
            if (block == c.blocksBefore)
                player->NoteOn(45, 100);
            if (block == 0)
            {
                player->Set("Sequencer_OnOff", 1.0f);
                player->EndChanges();
            }
            player->ProcessBlock();
        }
        // Past the note the key may have started before the switch: a second of steps, or silence.
        player->Render(4410);
        const double level = testkit::Rms(player->Render(44100));
        if (c.plays)
            EXPECT_GT(level, 1e-3) << c.blocksBefore;
        else
            EXPECT_LT(level, 1e-5) << c.blocksBefore;
    }
}

TEST(EngineInterface, BlockSizeFollowsTheRate)
{
    auto player = Play();
    ASSERT_TRUE(player);
    Processor::IProcessor_V9* processor = &player->Engine();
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
    } cases[] = {{44100, 44},   {48000, 48}, {88200, 88},   {96000, 96}, {176400, 176}, {192000, 192},
                 {384000, 384}, {22050, 44}, {500000, 384}, {50000, 48}, {352800, 352}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(player->Prepare(c.mRate));
        EXPECT_EQ(processor->GetInfo()->mBufferSize, c.mBlock) << c.mRate;
        EXPECT_EQ(processor->GetLatency(), c.mBlock) << c.mRate;
        player->NoteOn(45, 100);
        const std::vector<float> out = player->Render(c.mBlock * 40);
        EXPECT_TRUE(testkit::AllFinite(out)) << c.mRate;
        EXPECT_GT(testkit::Rms(out), 1e-4) << c.mRate;
        player->NoteOff(45);
    }
}

// A pattern edit of the sequencer's own (here a rotation) comes back as output parameter changes
// of the steps it rewrote, which agree with the values the interface reads back.
TEST(EngineInterface, SequencerEditsComeBackAsOutputParameters)
{
    auto player = Play();
    ASSERT_TRUE(player);
    Processor::IProcessor_V9* processor = &player->Engine();
    player->Set("Sequencer_SeqLength", 3.0f / 63.0f); // four steps
    player->Set(Step("State", 1), 1.0f);
    player->Set(Step("Pitch", 1), 7.0f / 11.0f);
    player->EndChanges();
    const Processor::ParameterChange* list = nullptr;
    int32_t count = 0;
    processor->Process(&player->Data());
    processor->GetOutputParameterChanges(&list, &count);
    EXPECT_FALSE(processor->GetOutputParameterChanges(&list, &count)) << "handed out once";
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);

    player->Set("Sequencer_RotateForward", 1.0f);
    processor->Process(&player->Data());
    ASSERT_TRUE(processor->GetOutputParameterChanges(&list, &count));
    std::map<int32_t, float> reported;
    for (int32_t k = 0; k < count; ++k)
    {
        EXPECT_GE(list[k].mValue, 0.0f);
        EXPECT_LE(list[k].mValue, 1.0f);
        EXPECT_EQ(player->NameOf(static_cast<uint32_t>(list[k].mId)).rfind("Sequencer_", 0), 0u) << list[k].mId;
        reported[list[k].mId] = list[k].mValue;
    }
    for (const auto& [id, value] : reported)
        EXPECT_FLOAT_EQ(value, player->Get(static_cast<uint32_t>(id))) << id;
    const auto reportedOf = [&](const std::string& name) {
        return reported.find(static_cast<int32_t>(player->Index(name)));
    };
    // Step 1 moved to step 2 in the gate and pitch lanes.
    for (int step = 1; step <= 4; ++step)
    {
        EXPECT_TRUE(reportedOf(Step("State", step)) != reported.end()) << step;
        EXPECT_TRUE(reportedOf(Step("Pitch", step)) != reported.end()) << step;
    }
    EXPECT_EQ(reported[static_cast<int32_t>(player->Index(Step("State", 1)))], 0.0f);
    EXPECT_EQ(reported[static_cast<int32_t>(player->Index(Step("State", 2)))], 1.0f);
    EXPECT_FLOAT_EQ(reported[static_cast<int32_t>(player->Index(Step("Pitch", 2)))], 7.0f / 11.0f);
    EXPECT_FALSE(processor->GetOutputParameterChanges(&list, &count));
}

// The whole chain running: pattern, drive, four effects, automation and MIDI. Rendering neither
// allocates, frees nor locks.
TEST(EngineInterface, ProcessNeverAllocatesFreesOrLocks)
{
    {
        // The counter itself sees a lock.
        std::mutex mutex;
        const uint64_t before = enginetest::ThreadLockCount();
        mutex.lock();
        mutex.unlock();
        ASSERT_EQ(enginetest::ThreadLockCount(), before + 1) << "the lock wrappers are not linked";
    }
    auto player = Play();
    ASSERT_TRUE(player);
    SetUpTwoStepPattern(*player);
    player->Set("Distortion_DryWet", 1.0f);
    player->Set("Distortion_Disto_ModuleType", 1.0f / 7.0f); // drive type: plate
    player->Set("Distortion_Disto_Drive", 0.6f);
    player->Set("FX_Enable", 1.0f);
    const float effects[4] = {5, 2, 1, 9}; // chorus, delay, reverb, compressor
    for (int slot = 0; slot < 4; ++slot)
    {
        const std::string prefix = "FX" + std::to_string(slot + 1) + "_";
        player->Set(prefix + "ModuleType", effects[slot] / 17.0f);
        player->Set(prefix + "Dry_Wet", 0.4f);
    }
    player->Set("GUI Visible", 1.0f); // meter and feedback chunks run
    player->Set("PresetLoading", 1.0f);
    player->Set("PresetLoading", 0.0f); // a finished preset load
    player->EndChanges();
    const uint32_t drive = player->Index("Distortion_Disto_Drive");
    const uint32_t masterVolume = player->Index("MasterVolume");
    const uint32_t bend = player->Index("VST3_PitchBend");
    const uint32_t slot1Type = player->Index("FX1_ModuleType");

    Processor::IProcessor_V9* processor = &player->Engine();
    Processor::ProcessData& data = player->Data();
    data.mPlaying = 1;
    const Processor::MIDIPacket on {0x90, 45, 100, 0, 0, 3};
    const Processor::MIDIPacket on2 {0x90, 52, 127, 0, 0, 3};
    const Processor::MIDIPacket off {0x80, 45, 0, 0, 0, 3};
    const Processor::MIDIPacket off2 {0x80, 52, 0, 0, 0, 3};
    for (int i = 0; i < 50; ++i) // past the first blocks after set-up
    {
        processor->Process(&data);
        processor->ClearInputEvents();
    }
    testkit::ScopedAllocationCounter counter;
    const uint64_t locksBefore = enginetest::ThreadLockCount();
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
            processor->SetParameterValue(drive, 0.3f + 0.0002f * static_cast<float>(i)); // drive automation
            processor->SetParameterValue(masterVolume, 0.9f + 0.00005f * static_cast<float>(i));
            processor->SetParameterValue(bend, 0.5f + 0.0001f * static_cast<float>(i));
        }
        if (i == 900)
            processor->SetParameterValue(slot1Type, 7.0f / 17.0f); // slot 1 switches to the flanger
        data.mSongPosition = static_cast<float>(i * 44 * 2.0 / 44100.0);
        processor->Process(&data);
        const Processor::ParameterChange* changes = nullptr;
        const Processor::DataParameterChange* chunks = nullptr;
        int32_t count = 0;
        processor->GetOutputParameterChanges(&changes, &count);
        processor->GetOutputParameterData(&chunks, &count);
        processor->ClearInputEvents();
        energy += testkit::Rms(player->Left().data(), player->Left().size());
    }
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(counter.Deallocations(), 0u);
    EXPECT_EQ(enginetest::ThreadLockCount() - locksBefore, 0u);
    EXPECT_GT(energy, 0.0);
}
} // namespace

// A note from silence with the oscillator's phase restarted sounds from its own sample within the block: the
// output is the note started at the block's start, later by the note's offset, over many blocks' edges.
TEST(EngineInterface, ANoteFromSilenceSoundsFromItsSampleOffset)
{
    const auto render = [](int32_t offset) {
        auto player = Play();
        if (!player)
            return std::vector<float>();
        player->Set("Osc303_PhaseRetrig", 1.0f);
        player->Set("OutputNoise_NoiseGain", 0.0f); // -100 dB, seeded from the clock
        player->EndChanges();
        player->Render(4 * player->BlockSize());
        const Processor::MIDIPacket note {0x90, 48, 100, 0, offset, 3};
        player->Engine().PushMidiEvent(&note);
        return player->Render(200 * player->BlockSize());
    };
    const std::vector<float> early = render(0);
    ASSERT_FALSE(early.empty());
    ASSERT_GT(testkit::Peak(early), 0.05f);
    for (const int32_t offset : {1, 17, 43})
    {
        const std::vector<float> late = render(offset);
        ASSERT_EQ(late.size(), early.size());
        EXPECT_LT(testkit::Peak(late.data(), static_cast<size_t>(offset)), 1e-4f) << offset;
        float largest = 0.0f;
        for (size_t i = 0; i + offset < late.size(); ++i)
            largest = std::max(largest, std::fabs(late[i + offset] - early[i]));
        EXPECT_LT(largest, 1e-4f) << "offset " << offset;
    }
}
