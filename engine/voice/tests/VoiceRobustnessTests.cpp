// Bad values and the audio-path rules for the filter, envelopes, amplifier, mixer, noise and analyser:
// any parameter value, in range or not, keeps every output finite, and processing never allocates.

#include "engine/voice/BandpassTriBank.h"
#include "engine/voice/Filter303.h"
#include "engine/voice/FilterEnv303.h"
#include "engine/voice/OutputMixer.h"
#include "engine/voice/OutputNoise.h"
#include "engine/voice/VCA303.h"
#include "engine/voice/VCAEnv303.h"
#include "testkit/ModuleBlockRig.h"
#include "testkit/CountingAllocator.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testkit::BlockRig;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Mixes non-finite values, values just outside 0 to 1 (-0.01 and 1.01), values inside it and huge
// ones. The same list is used for normalised and plain settings, so a value that is in range for
// one may be far out for the other.
const float kBadValues[] = {kNaN, kInf, -kInf, -1e6f, -1.0f, -0.01f, 0.0f, 0.5f, 1.0f, 1.01f, 2.0f, 1e6f};

// A module with the rate, block and input signals the engine gives it.
struct Subject
{
    std::string label;
    // A factory and not an instance, so that each trial can start from a new module and a state
    // spoilt by one value cannot reach the next.
    std::function<std::unique_ptr<dsp::UnitModule>()> make;
    float rate;
    uint32_t block;
    uint32_t inputs;
    uint32_t outputs;
    // Fills the inputs for block b.
    std::function<void(BlockRig&, uint32_t b)> feed;
    // Called before block b (gates, triggers).
    std::function<void(dsp::UnitModule&, uint32_t b)> play;
};

// Rises from -amplitude to just below +amplitude. The sample number counts on across blocks, so
// the period need not divide the block: with period 200 and amplitude 1, sample 0 is -1, sample
// 100 is 0 and sample 199 is 0.99.
void Saw(BlockRig& rig, uint32_t input, uint32_t b, float amplitude, uint32_t period)
{
    for (uint32_t i = 0; i < rig.BlockSize(); ++i)
    {
        const uint32_t n = b * rig.BlockSize() + i;
        rig.In(input)[i] = amplitude * (2.0f * static_cast<float>(n % period) / static_cast<float>(period) - 1.0f);
    }
}

// High for one whole block out of every so many, starting with block 0, and set back to 0 in the
// others so that the next pulse is a new edge.
void Pulse(dsp::UnitModule& module, uint32_t index, uint32_t b, uint32_t every)
{
    module.SetParameter(index, b % every == 0 ? 1.0f : 0.0f);
}

std::vector<Subject> Subjects()
{
    using Processor::FilterEnv303;
    using Processor::VCAEnv303;
    std::vector<Subject> subjects;
    // The saw runs at 176400 / 1600 = 110 Hz, while the control value climbs from 0 to 0.95 in 20
    // blocks and starts over.
    subjects.push_back({"Filter303", [] { return std::make_unique<Processor::Filter303>(); }, 176400.0f, 176, 3, 1,
                        [](BlockRig& rig, uint32_t b) {
                            Saw(rig, 0, b, 1.0f, 1600);
                            rig.In(1)[0] = 0.05f * static_cast<float>(b % 20);
                            rig.Fill(2, 0.0f);
                        },
                        nullptr});
    // The accent flips every 100 blocks and triggers come every 50, so blocks 0 and 50 trigger
    // without accent, 100 and 150 with it.
    subjects.push_back({"FilterEnv303", [] { return std::make_unique<FilterEnv303>(); }, 44100.0f, 44, 5, 2,
                        [](BlockRig& rig, uint32_t) {
                            for (uint32_t k = 0; k < 5; ++k)
                                rig.Fill(k, 0.1f);
                        },
                        [](dsp::UnitModule& m, uint32_t b) {
                            Pulse(m, FilterEnv303::kTrigIn, b, 50);
                            m.SetParameter(FilterEnv303::kAccentOn, (b / 100) % 2 == 1 ? 1.0f : 0.0f);
                        }});
    // The three periods are staggered to reach different cases: block 0 opens the gate with a
    // trigger, block 30 triggers while it is still open, block 60 triggers as it closes, and block
    // 120 reopens it with the accent now off.
    subjects.push_back({"VCAEnv303", [] { return std::make_unique<VCAEnv303>(); }, 88200.0f, 88, 2, 1,
                        [](BlockRig& rig, uint32_t) {
                            rig.Fill(0, 1.0f);
                            rig.Fill(1, 0.2f);
                        },
                        [](dsp::UnitModule& m, uint32_t b) {
                            m.SetParameter(VCAEnv303::kGate, (b / 60) % 2 == 0 ? 1.0f : 0.0f);
                            m.SetParameter(VCAEnv303::kAccent, (b / 120) % 2 == 0 ? 1.0f : 0.0f);
                            Pulse(m, VCAEnv303::kTrigIn, b, 30);
                        }});
    subjects.push_back({"VCA303", [] { return std::make_unique<Processor::VCA303>(); }, 88200.0f, 88, 2, 1,
                        [](BlockRig& rig, uint32_t b) {
                            Saw(rig, 0, b, 1.0f, 200);
                            rig.Fill(1, 0.5f);
                        },
                        nullptr});
    // MixerOnOff starts at 0, so it is switched on before each block; the saw of amplitude 3 goes
    // well beyond full scale.
    subjects.push_back(
        {"OutputMixer", [] { return std::make_unique<Processor::OutputMixer>(); }, 88200.0f, 88, 1, 1,
         [](BlockRig& rig, uint32_t b) { Saw(rig, 0, b, 3.0f, 300); },
         [](dsp::UnitModule& m, uint32_t) { m.SetParameter(Processor::OutputMixer::kMixerOnOff, 1.0f); }});
    // feed is called without a check and must be a callable even with no inputs, since calling an
    // empty std::function throws. play is tested first and may be null.
    subjects.push_back({"OutputNoise", [] { return std::make_unique<Processor::OutputNoise>("OutputNoise", 99u); },
                        88200.0f, 88, 0, 1, [](BlockRig&, uint32_t) {}, nullptr});
    subjects.push_back({"OutputAnalyzer", [] { return std::make_unique<dsp::BandpassTriBank>(); }, 44100.0f, 44, 2, 0,
                        [](BlockRig& rig, uint32_t b) {
                            Saw(rig, 0, b, 0.5f, 100);
                            Saw(rig, 1, b, 0.5f, 30);
                        },
                        nullptr});
    return subjects;
}

// Runs blocks; false when an output sample or a parameter reading is not finite.
bool RunsFinite(Subject& s, dsp::UnitModule& module, BlockRig& rig, uint32_t blocks, std::string& where)
{
    for (uint32_t b = 0; b < blocks; ++b)
    {
        // Inputs and gates for block b must be in place before the module runs it. The block count
        // starts at 0 in each call, so a second call on the same module replays the signals from
        // the beginning.
        s.feed(rig, b);
        if (s.play)
            s.play(module, b);
        rig.Run(module);
        for (uint32_t o = 0; o < s.outputs; ++o)
            if (!testkit::AllFinite(rig.Out(o), rig.BlockSize()))
            {
                where = "output " + std::to_string(o) + " block " + std::to_string(b);
                return false;
            }
        // The analyser's readings are written by the module itself.
        for (uint32_t p = dsp::BandpassTriBank::kEnvFolOutL1; s.outputs == 0 && p < module.GetParameterCount(); ++p)
            if (!std::isfinite(module.GetParameterPlain(p)))
            {
                where = "parameter " + std::to_string(p) + " block " + std::to_string(b);
                return false;
            }
    }
    return true;
}
} // namespace

TEST(VoiceRobustness, AnyParameterValueKeepsTheOutputsFinite)
{
    for (Subject& s : Subjects())
    {
        // A throwaway module, made just to learn how many parameters there are.
        const uint32_t count = s.make()->GetParameterCount();
        for (uint32_t index = 0; index < count; ++index)
        {
            for (const float value : kBadValues)
            {
                // The value goes in once as a knob position and once as a plain value, since the
                // two setters take different routes into the module.
                for (const bool plain : {false, true})
                {
                    // Order of a trial: five blocks at the starting values to show the module is
                    // sound, then the bad value into the running module, 150 blocks, a reset, and
                    // 150 more. The parameter is not set again after the reset, so whatever the
                    // module kept of it has to be harmless then too.
                    auto module = s.make();
                    module->Init(s.rate, static_cast<int32_t>(s.block));
                    BlockRig rig(s.inputs, s.outputs, s.block);
                    std::string where;
                    ASSERT_TRUE(RunsFinite(s, *module, rig, 5, where)) << s.label << " " << where;
                    // Set before and after a reset: both paths must cope.
                    if (plain)
                        module->SetParameterPlain(index, value);
                    else
                        module->SetParameter(index, value);
                    EXPECT_TRUE(RunsFinite(s, *module, rig, 150, where))
                        << s.label << " parameter " << index << (plain ? " plain " : " normalised ") << value << ": "
                        << where;
                    module->Reset(true);
                    EXPECT_TRUE(RunsFinite(s, *module, rig, 150, where))
                        << s.label << " after reset, parameter " << index << " = " << value << ": " << where;
                }
            }
        }
    }
}

TEST(VoiceRobustness, ModulationOfAnySizeKeepsTheOutputsFinite)
{
    for (Subject& s : Subjects())
    {
        // Subjects are picked by label text, so renaming one of these in Subjects() would silently
        // drop it from this test.
        if (s.label != "Filter303" && s.label != "FilterEnv303" && s.label != "VCAEnv303")
            continue;
        for (const float modulation : {kNaN, kInf, -kInf, 1e30f, -1e30f, 3.0f, -3.0f})
        {
            auto module = s.make();
            // In these three modules all parameters start at the bottom of their range; 0.7 lifts
            // them off it, so the modulation acts on settings in mid-range.
            for (uint32_t p = 0; p < module->GetParameterCount(); ++p)
                module->SetParameter(p, 0.7f);
            module->Init(s.rate, static_cast<int32_t>(s.block));
            BlockRig rig(s.inputs, s.outputs, s.block);
            const auto feed = s.feed;
            Subject modulated = s;
            // The normal signals are written first and the modulation inputs then overwritten, so
            // the filter keeps its saw and control value and VCAEnv303 keeps input 0 at 1. The
            // captured references stay valid because the lambda is used within this pass of the
            // loop.
            modulated.feed = [&](BlockRig& r, uint32_t b) {
                feed(r, b);
                // Every modulation input (all but the audio and control inputs of the filter).
                for (uint32_t k = s.label == "Filter303" ? 2u : (s.label == "VCAEnv303" ? 1u : 0u); k < s.inputs; ++k)
                    r.Fill(k, modulation);
            };
            std::string where;
            EXPECT_TRUE(RunsFinite(modulated, *module, rig, 300, where))
                << s.label << " " << modulation << ": " << where;
        }
    }
}

TEST(VoiceRobustness, FilterSurvivesAHugeInput)
{
    // Far beyond any oscillator level: the input pair's exponential is held inside the float range.
    Processor::Filter303 filter;
    filter.SetParameter(Processor::Filter303::kResonance, 1.0f);
    filter.Init(176400.0f, 176);
    BlockRig rig(3, 1, 176);
    rig.SetActive(2, false);
    std::vector<float> out;
    for (uint32_t b = 0; b < 400; ++b)
    {
        // 200 blocks of overload, then 200 at normal level on the same filter, so any lasting
        // damage to its state shows in the second half.
        Saw(rig, 0, b, b < 200 ? 5e4f : 1.0f, 800);
        rig.In(1)[0] = 0.3f;
        rig.RunBlocks(filter, 1, out);
    }
    ASSERT_TRUE(testkit::AllFinite(out));
    // Finite output alone would also pass for a filter stuck at silence, so the last 50 blocks
    // must carry signal. They begin 150 blocks, about 0.15 s, after the overload ends.
    EXPECT_GT(testkit::Rms(out.data() + out.size() - 176 * 50, 176 * 50), 1e-3) << "still filtering afterwards";
}

TEST(VoiceRobustness, ProcessingAllocatesNothing)
{
    for (Subject& s : Subjects())
    {
        auto module = s.make();
        module->Init(s.rate, static_cast<int32_t>(s.block));
        BlockRig rig(s.inputs, s.outputs, s.block);
        std::string where;
        {
            // Opened after the module, the rig and the string exist, so their own allocations are
            // not counted. The feed and play callbacks run inside the count, so they must not
            // allocate either.
            testkit::ScopedAllocationCounter counter;
            for (uint32_t b = 0; b < 300; ++b)
            {
                s.feed(rig, b);
                if (s.play)
                    s.play(*module, b);
                // Moves each parameter once in 37 blocks, at staggered times, through values from
                // 0 to 1 in tenths. Parameter 2 gets 0.5 at block 2, 0 at block 39 and 0.6 at
                // block 76.
                for (uint32_t p = 0; p < module->GetParameterCount(); ++p)
                    if (b % 37 == p % 37)
                        module->SetParameter(p, static_cast<float>((b * 7 + p) % 11) / 10.0f);
                rig.Run(*module);
            }
            // The reset and the first block after it belong to the count as well, so a reset may
            // not rebuild buffers on the heap.
            module->Reset(false);
            rig.Run(*module);
            EXPECT_EQ(counter.Allocations(), 0u) << s.label;
        }
    }
}
