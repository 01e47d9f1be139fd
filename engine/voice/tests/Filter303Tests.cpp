#include "engine/voice/Filter303.h"

#include "engine/core/WideKernels.h"

#include "testkit/ModuleBlockRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <complex>
#include <memory>
#include <vector>

namespace
{
using Processor::Filter303;
using testkit::BlockRig;

constexpr float kRate = 176400.0f; // the engine's filter rate at 44.1 kHz
constexpr uint32_t kBlock = 176;

struct Setting
{
    float control;   // cutoff control voltage (input 1)
    float resonance; // normalised "Resonance"
};

// Steady-state gain in dB of the filter at one frequency: a sine of the given amplitude, the
// amplitude of the output's component at that frequency over the second half of 0.4 s.
double GainDb(Filter303& filter, float rate, uint32_t block, float control, double hz, float amplitude = 0.1f)
{
    filter.Reset(false);
    BlockRig rig(3, 1, block);
    rig.SetActive(Filter303::kInResonance, false);
    const int blocks = static_cast<int>(0.4 * rate / block);
    std::complex<double> sum = 0.0;
    int count = 0;
    double phase = 0.0;
    const double step = 2.0 * M_PI * hz / rate;
    for (int b = 0; b < blocks; ++b)
    {
        for (uint32_t i = 0; i < block; ++i)
        {
            rig.In(0)[i] = amplitude * static_cast<float>(std::sin(phase));
            phase += step;
        }
        rig.In(1)[0] = control;
        rig.Run(filter);
        if (b < blocks / 2)
            continue;
        for (uint32_t i = 0; i < block; ++i)
        {
            const double n = static_cast<double>(b) * block + i;
            sum += static_cast<double>(rig.Out(0)[i]) * std::polar(1.0, -step * n);
            ++count;
        }
    }
    return 20.0 * std::log10(2.0 * std::abs(sum) / count / amplitude);
}

std::unique_ptr<Filter303> MakeFilter(float resonance, float rate = kRate, uint32_t block = kBlock)
{
    auto filter = std::make_unique<Filter303>();
    filter->SetParameter(Filter303::kResonance, resonance);
    filter->Init(rate, static_cast<int32_t>(block));
    return filter;
}

// Renders blocks of an impulse at the first sample followed by silence.
std::vector<float> ImpulseResponse(Filter303& filter, float control, uint32_t blocks)
{
    BlockRig rig(3, 1, kBlock);
    rig.SetActive(Filter303::kInResonance, false);
    std::vector<float> out;
    for (uint32_t b = 0; b < blocks; ++b)
    {
        rig.Fill(0, 0.0f);
        if (b == 0)
            rig.In(0)[0] = 1.0f;
        rig.In(1)[0] = control;
        rig.Run(filter);
        out.insert(out.end(), rig.Out(0), rig.Out(0) + kBlock);
    }
    return out;
}
// Selects the wide or the baseline kernels while it lives.
struct ScopedWideKernels
{
    explicit ScopedWideKernels(bool wide) { dsp::cpu::AllowWideKernels(wide); }
    ~ScopedWideKernels() { dsp::cpu::AllowWideKernels(true); }
    ScopedWideKernels(const ScopedWideKernels&) = delete;
    ScopedWideKernels& operator=(const ScopedWideKernels&) = delete;
};
} // namespace

TEST(Filter303, IsALowPassWhoseCutoffRisesWithTheControl)
{
    auto filterOwner = MakeFilter(0.0f);
    Filter303& filter = *filterOwner;
    const double low = GainDb(filter, kRate, kBlock, 0.2f, 200.0);
    const double high = GainDb(filter, kRate, kBlock, 0.2f, 10000.0);
    EXPECT_GT(low, -15.0);
    EXPECT_GT(low - high, 40.0) << "four poles: far above the cutoff the response falls steeply";

    // 2 kHz lies above the cutoff at low control and passes as the control rises.
    double previous = -1000.0;
    for (const float control : {0.05f, 0.1f, 0.2f, 0.4f, 0.8f})
    {
        const double gain = GainDb(filter, kRate, kBlock, control, 2000.0);
        EXPECT_GT(gain, previous + 3.0) << "control " << control;
        previous = gain;
    }
    EXPECT_GT(previous, -10.0);
}

TEST(Filter303, ResonanceRaisesAPeakNearTheCutoffAndThinsTheBass)
{
    // At control 0.1 the resonance peak lies near 1 kHz.
    auto plainOwner = MakeFilter(0.0f);
    Filter303& plain = *plainOwner;
    auto resonantOwner = MakeFilter(1.0f);
    Filter303& resonant = *resonantOwner;
    const double peakPlain = GainDb(plain, kRate, kBlock, 0.1f, 1000.0);
    const double peakResonant = GainDb(resonant, kRate, kBlock, 0.1f, 1000.0);
    EXPECT_GT(peakResonant - peakPlain, 20.0);
    EXPECT_GT(peakResonant, -10.0);

    const double bassPlain = GainDb(plain, kRate, kBlock, 0.1f, 50.0);
    const double bassResonant = GainDb(resonant, kRate, kBlock, 0.1f, 50.0);
    EXPECT_GT(bassPlain - bassResonant, 6.0) << "a ladder loses pass-band level as the feedback rises";
}

TEST(Filter303, FullResonanceRingsAtTheCutoffFrequency)
{
    double previous = 0.0;
    for (const float control : {0.1f, 0.2f, 0.4f})
    {
        auto owner = MakeFilter(1.0f);
        BlockRig rig(3, 1, kBlock);
        rig.SetActive(Filter303::kInResonance, false);
        rig.In(1)[0] = control;
        for (int b = 0; b < 1000; ++b) // let the start-up settle
            rig.Run(*owner);
        const std::vector<float> out = ImpulseResponse(*owner, control, 30);
        const double ring = testkit::FundamentalFrequency(out.data(), 4096, kRate, 300.0, 20000.0);
        EXPECT_GT(ring, previous * 2.0) << "control " << control;
        previous = ring;
    }
    EXPECT_GT(previous, 5000.0);
}

TEST(Filter303, StaysBoundedAtTheExtremesOfEverySetting)
{
    // Full resonance, the feedback trim at its top and the largest bass capacitor, with a loud square.
    for (const float control : {0.0f, 0.2f, 0.6f, 1.5f})
    {
        Filter303 filter;
        filter.SetParameter(Filter303::kResonance, 1.0f);
        filter.SetParameter(Filter303::kConfMaxResonance, 1.0f);
        filter.SetParameter(Filter303::kBassBoost, 1.0f);
        filter.Init(kRate, kBlock);
        BlockRig rig(3, 1, kBlock);
        rig.SetActive(Filter303::kInResonance, false);
        std::vector<float> out;
        for (int b = 0; b < 3000; ++b)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
                rig.In(0)[i] = ((b * kBlock + i) % 4000) < 2000 ? 2.0f : -2.0f;
            rig.In(1)[0] = control;
            rig.RunBlocks(filter, 1, out);
        }
        EXPECT_TRUE(testkit::AllFinite(out)) << control;
        EXPECT_LT(testkit::Peak(out), 20.0) << control;
    }
}

TEST(Filter303, StartsAtRestForAnInputAtTheShaperLevel)
{
    // The reset state holds the input coupling charged for the square shaper's operating level.
    for (const float control : {0.0f, 0.2f, 0.5f})
    {
        auto owner = MakeFilter(0.5f);
        BlockRig rig(3, 1, kBlock);
        rig.SetActive(Filter303::kInResonance, false);
        rig.Fill(0, 7.961f);
        rig.In(1)[0] = control;
        std::vector<float> out;
        rig.RunBlocks(*owner, 500, out);
        EXPECT_LT(testkit::Peak(out), 1e-3) << control;
    }
}

TEST(Filter303, OversamplesInternallyBelowTheEngineRate)
{
    struct Case
    {
        float rate;
        uint32_t factor;
    };
    for (const Case c : {Case {44100.0f, 4}, Case {48000.0f, 4}, Case {88200.0f, 2}, Case {96000.0f, 2},
                         Case {176400.0f, 1}, Case {192000.0f, 1}})
    {
        auto filterOwner = MakeFilter(0.0f, c.rate, 64);
        Filter303& filter = *filterOwner;
        EXPECT_EQ(filter.GetInternalFactor(), c.factor) << c.rate;
    }

    // Run at 44.1 kHz the filter keeps the response it has at 176.4 kHz in the audio band.
    auto baseOwner = MakeFilter(0.5f, 44100.0f, 44);
    Filter303& base = *baseOwner;
    auto engineOwner = MakeFilter(0.5f);
    Filter303& engine = *engineOwner;
    for (const double hz : {100.0, 1000.0, 3000.0})
        EXPECT_NEAR(GainDb(base, 44100.0f, 44, 0.2f, hz), GainDb(engine, kRate, kBlock, 0.2f, hz), 1.5) << hz;
}

TEST(Filter303, BassBoostSetsTheCompensationCapacitorAndFollowsAtTheNextBlock)
{
    auto filterOwner = MakeFilter(0.6f);
    Filter303& filter = *filterOwner;
    EXPECT_NEAR(filter.GetBassCapacitance(), 3.35e-9f, 1e-12f);

    BlockRig rig(3, 1, kBlock);
    rig.SetActive(Filter303::kInResonance, false);
    filter.SetParameter(Filter303::kBassBoost, 1.0f);
    rig.In(1)[0] = 0.2f;
    rig.Run(filter);
    EXPECT_NEAR(filter.GetBassCapacitance(), 2.41e-7f, 1e-11f);

    // More compensation capacitance keeps more of the bass.
    auto thinOwner = MakeFilter(0.6f);
    Filter303& thin = *thinOwner;
    EXPECT_GT(GainDb(filter, kRate, kBlock, 0.2f, 60.0), GainDb(thin, kRate, kBlock, 0.2f, 60.0) + 1.0);
}

TEST(Filter303, ResetRestartsTheFilterExactlyAsPrepared)
{
    BlockRig rig(3, 1, kBlock);
    rig.SetActive(Filter303::kInResonance, false);
    const auto drive = [&](Filter303& filter, float control, int blocks) {
        std::vector<float> out;
        double phase = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                rig.In(0)[i] = 0.5f * static_cast<float>(std::sin(phase));
                phase += 2.0 * M_PI * 87.0 / kRate;
            }
            rig.In(1)[0] = control;
            rig.RunBlocks(filter, 1, out);
        }
        return out;
    };

    auto freshOwner = MakeFilter(0.8f);

    Filter303& fresh = *freshOwner;
    const std::vector<float> expected = drive(fresh, 0.3f, 20);

    auto usedOwner = MakeFilter(0.8f);

    Filter303& used = *usedOwner;
    drive(used, 0.05f, 50);
    used.Reset(false);
    // The cutoff ramp starts at the first control value instead of ramping from 0.05.
    EXPECT_EQ(drive(used, 0.3f, 20), expected);
}

TEST(Filter303, ReadsOnlyTheFirstControlSampleOfABlock)
{
    BlockRig rig(3, 1, kBlock);
    rig.SetActive(Filter303::kInResonance, false);
    auto aOwner = MakeFilter(0.5f);
    Filter303& a = *aOwner;
    auto bOwner = MakeFilter(0.5f);
    Filter303& b = *bOwner;
    std::vector<float> outA, outB;
    for (int block = 0; block < 30; ++block)
    {
        const float control = block < 10 ? 0.1f : 0.5f; // a jump between blocks is ramped over the next
        for (uint32_t i = 0; i < kBlock; ++i)
            rig.In(0)[i] = (i % 40) < 20 ? 0.2f : -0.2f;
        rig.Fill(1, control);
        rig.RunBlocks(a, 1, outA);
        for (uint32_t i = 1; i < kBlock; ++i)
            rig.In(1)[i] = 7.0f;
        rig.RunBlocks(b, 1, outB);
    }
    EXPECT_EQ(outA, outB);
}

TEST(Filter303, ResonanceModulationIsClampedIntoTheUsableRange)
{
    // Modulation saturates at the ends of "Resonance"; the lowest resonance still stays clear of the
    // pot's singular end.
    BlockRig rig(3, 1, kBlock);
    const auto render = [&](float resonance, float modulation, bool active) {
        auto owner = MakeFilter(resonance);
        rig.SetActive(Filter303::kInResonance, active);
        rig.Fill(Filter303::kInResonance, modulation);
        std::vector<float> out;
        for (int b = 0; b < 40; ++b)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
                rig.In(0)[i] = (i % 64) < 32 ? 0.3f : -0.3f;
            rig.In(1)[0] = 0.3f;
            rig.RunBlocks(*owner, 1, out);
        }
        return out;
    };
    const std::vector<float> lowest = render(0.0f, 0.0f, false);
    EXPECT_TRUE(testkit::AllFinite(lowest));
    EXPECT_GT(testkit::Rms(lowest), 0.01);
    EXPECT_EQ(render(0.0f, -5.0f, true), lowest);
    EXPECT_EQ(render(1.0f, 5.0f, true), render(1.0f, 0.0f, false));
    EXPECT_TRUE(testkit::AllFinite(render(1.0f, 1e30f, true)));
    EXPECT_TRUE(testkit::AllFinite(render(0.0f, -1e30f, true)));
}

TEST(Filter303, APreparedRateRebuildsTheSettledCutoffSet)
{
    // The same flat control before and after a new rate: the new rate's coefficients, not the old ones.
    for (const float rate : {44100.0f, 96000.0f})
    {
        auto usedOwner = MakeFilter(0.7f);
        ImpulseResponse(*usedOwner, 0.3f, 10);
        usedOwner->Init(rate, static_cast<int32_t>(kBlock));
        auto freshOwner = MakeFilter(0.7f, rate);
        EXPECT_EQ(ImpulseResponse(*usedOwner, 0.3f, 10), ImpulseResponse(*freshOwner, 0.3f, 10)) << rate;
    }
}

// A downsampled output asked for a Process is written in the solve's loop: the filter's own output and
// the stage's are those of the filter run alone and then the stage, for every internal factor and with
// the cutoff moving and held; a request lapses with a block that does not run.
TEST(Filter303, DownsamplesItsOutputInItsLoopAsTheStageWould)
{
    for (const float rate : {176400.0f, 88200.0f, 44100.0f})
    {
        SCOPED_TRACE(rate);
        auto fusedOwner = MakeFilter(0.6f, rate);
        auto apartOwner = MakeFilter(0.6f, rate);
        Filter303& fused = *fusedOwner;
        Filter303& apart = *apartOwner;
        dsp::Oversampler fusedStage(2);
        dsp::Oversampler apartStage(2);
        BlockRig fusedRig(3, 1, kBlock);
        BlockRig apartRig(3, 1, kBlock);
        fusedRig.SetActive(Filter303::kInResonance, false);
        apartRig.SetActive(Filter303::kInResonance, false);
        uint32_t seed = 7;
        for (uint32_t b = 0; b < 24; ++b)
        {
            SCOPED_TRACE(b);
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                const float x = static_cast<float>(seed >> 8) * 0x1p-24f - 0.5f;
                fusedRig.In(0)[i] = x;
                apartRig.In(0)[i] = x;
            }
            // Held for a few blocks, then moving.
            const float control = b < 8 ? 0.3f : 0.1f + 0.05f * static_cast<float>(b % 5);
            fusedRig.In(1)[0] = control;
            apartRig.In(1)[0] = control;

            std::vector<float> fusedLow(kBlock / 2, -1.0f);
            std::vector<float> apartLow(kBlock / 2, -1.0f);
            fused.DownsampleNextOutput(fusedStage, fusedLow.data());
            fusedRig.Run(fused);
            EXPECT_TRUE(fused.FinishDownsampledOutput());
            apartRig.Run(apart);
            apartStage.Downsample(apartRig.Out(0), apartLow.data(), kBlock / 2);
            ASSERT_EQ(std::vector<float>(fusedRig.Out(0), fusedRig.Out(0) + kBlock),
                      std::vector<float>(apartRig.Out(0), apartRig.Out(0) + kBlock));
            ASSERT_EQ(fusedLow, apartLow);
        }
        std::vector<float> unused(kBlock / 2, -1.0f);
        fused.DownsampleNextOutput(fusedStage, unused.data());
        fusedRig.context.mBlockSize = 0;
        fusedRig.Run(fused);
        EXPECT_FALSE(fused.FinishDownsampledOutput());
        EXPECT_EQ(unused, std::vector<float>(kBlock / 2, -1.0f));
    }
}

// The fast solve (the ladder's two sides side by side), in its wide and its baseline form, renders what the
// reference evaluation renders, bit for bit: at each internal rate, with a moving and a held cutoff, a moving
// resonance, the largest bass capacitor, inputs from silence to far beyond the pair's range, infinities and a
// reset between.
TEST(Filter303, FastSolveRendersTheReferenceBitForBit)
{
    for (const bool wide : {true, false})
        for (const float rate : {176400.0f, 88200.0f, 44100.0f})
        {
            SCOPED_TRACE(rate);
            SCOPED_TRACE(wide ? "wide" : "baseline");
            const ScopedWideKernels kernels(wide);
            Filter303 filters[2];
            for (Filter303& filter : filters)
            {
                filter.SetParameter(Filter303::kResonance, 0.9f);
                filter.SetParameter(Filter303::kBassBoost, 1.0f);
                filter.Init(rate, kBlock);
            }
            BlockRig rigs[2] = {BlockRig(3, 1, kBlock), BlockRig(3, 1, kBlock)};
            uint32_t seed = 11;
            for (uint32_t b = 0; b < 120; ++b)
            {
                SCOPED_TRACE(b);
                const float amplitude = b < 20 ? 0.5f : (b < 40 ? 0.0f : (b < 60 ? 40.0f : (b < 80 ? 1e30f : 1.0f)));
                float block[kBlock];
                for (uint32_t i = 0; i < kBlock; ++i)
                {
                    seed = seed * 1664525u + 1013904223u;
                    block[i] = amplitude * (static_cast<float>(seed >> 8) * 0x1p-24f - 0.5f);
                }
                if (b == 90)
                    block[5] = std::numeric_limits<float>::infinity();
                if (b == 91)
                    block[7] = -std::numeric_limits<float>::infinity();
                const float control = (b / 10) % 2 == 0 ? 0.35f : 0.02f * static_cast<float>(b % 37);
                const float resonance = b < 100 ? 0.9f : 0.3f + 0.06f * static_cast<float>(b % 11);
                for (int r = 0; r < 2; ++r)
                {
                    if (b == 95)
                        filters[r].Reset(false);
                    filters[r].SetParameter(Filter303::kResonance, resonance);
                    std::copy(block, block + kBlock, rigs[r].In(0));
                    rigs[r].In(1)[0] = control;
                    rigs[r].SetActive(Filter303::kInResonance, false);
                    dsp::cpu::AllowFastArithmetic(r == 0);
                    rigs[r].Run(filters[r]);
                    dsp::cpu::AllowFastArithmetic(true);
                }
                ASSERT_EQ(std::memcmp(rigs[0].Out(0), rigs[1].Out(0), kBlock * sizeof(float)), 0);
            }
        }
}

// The cutoff sets of a moving cutoff without oversampling are computed beside the solve, a part before each
// sample of the group ahead: the render (fast and reference, wide and baseline; blocks of every length from 1
// on, so that groups end early and the block's last group has no successor) hashes, by its bits, to what the
// filter rendered when each group's sets were computed at once.
TEST(Filter303, MovingCutoffSetsRenderTheKeptSamples)
{
    constexpr uint64_t kKept = 0x2dfdd602fee8cdbbULL;
    const uint32_t lengths[] = {176, 61, 4, 3, 1, 100, 2, 176, 5, 97};
    for (const bool wide : {true, false})
        for (const bool fast : {true, false})
        {
            SCOPED_TRACE(wide ? "wide" : "baseline");
            SCOPED_TRACE(fast ? "fast" : "reference");
            const ScopedWideKernels kernels(wide);
            dsp::cpu::AllowFastArithmetic(fast);
            auto filter = MakeFilter(0.8f);
            BlockRig rig(3, 1, kBlock);
            rig.SetActive(Filter303::kInResonance, false);
            uint64_t hash = 0xcbf29ce484222325ULL;
            uint32_t seed = 5;
            for (uint32_t b = 0; b < 60; ++b)
            {
                const uint32_t length = lengths[b % std::size(lengths)];
                rig.context.mBlockSize = length;
                for (uint32_t i = 0; i < length; ++i)
                {
                    seed = seed * 1664525u + 1013904223u;
                    rig.In(0)[i] = static_cast<float>(seed >> 8) * 0x1p-24f - 0.5f;
                }
                rig.In(1)[0] = 0.05f + 0.4f * static_cast<float>((b * 7) % 11) / 10.0f;
                rig.Run(*filter);
                for (uint32_t i = 0; i < length; ++i)
                {
                    hash ^= std::bit_cast<uint32_t>(rig.Out(0)[i]);
                    hash *= 0x100000001b3ULL;
                }
            }
            dsp::cpu::AllowFastArithmetic(true);
            EXPECT_EQ(hash, kKept) << std::hex << hash;
        }
}
