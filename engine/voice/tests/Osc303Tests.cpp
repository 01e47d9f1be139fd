/*
 * Drives a complete oscillator module block by block and checks its pitch, timing, parameter
 * table, robustness and allocation behaviour from the outside. Most tests build a rig that owns an
 * oscillator and a harness with matching block size, set parameters, render, then read either the
 * output buffers or the phase generator. Parameter changes are followed by a render before their
 * effect is checked, since the getters are read after a block has run. Comparisons between two
 * oscillators rely on equal seeds for equal start phases and on rendering both the same number of
 * samples.
 */
#include "engine/core/BoundedString.h"
#include "engine/voice/Osc303.h"
#include "testkit/ModuleHarness.h"
#include "testkit/CountingAllocator.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <string>

using testkit::ModuleHarness;
using Processor::Osc303;
using Processor::SubOsc;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The voice rate the engine runs the oscillator at for a host rate.
float VoiceRate(float hostRate)
{
    // Host rates from 44100 Hz up land at 176400 Hz or more: 44100 x 4 = 176400, 48000 x 4 =
    // 192000, 96000 x 2 = 192000. The comparisons are strict, so 88200 takes the factor 2 and
    // 176400 the factor 1.
    return hostRate * (hostRate < 88200.0f ? 4.0f : (hostRate < 176400.0f ? 2.0f : 1.0f));
}

// Copies the name into a std::string before the local buffer goes out of scope. An index past the
// table comes back as an empty string, which the table test relies on.
std::string ParameterName(Osc303& osc, uint32_t index)
{
    dsp::BoundedStringBuffer<128> name;
    osc.GetParameterName(index, name);
    return std::string(name.View());
}

// An oscillator with its engine-side wiring: pitch modulation 0 on input 0, an inactive level input.
struct OscRig
{
    // The same block size goes to the harness and to Init, because a block longer than the one
    // given to Init renders silence. The fixed default seed makes the start phase, and so the
    // whole render, repeatable.
    explicit OscRig(float rate = 176400.0f, uint32_t block = 2048, uint32_t seed = 12345)
        : osc(std::make_unique<Osc303>("Osc303", seed)), harness(2, 2, block), rate(rate)
    {
        osc->Init(rate, static_cast<int32_t>(block));
        harness.mInputs[1].Resize(block, 0.0f, false);
        // The pointer is taken after Resize so that it refers to the buffer in its final size;
        // keep this order when changing the input.
        harness.mInputPointers[1] = harness.mInputs[1].Data();
        // Coarse and Fine start at their minimum (-12 semitones, -99 cents). The middle of their
        // symmetric ranges is 0, so from here on kFrequency alone sets the pitch.
        osc->SetParameter(Osc303::kCoarse, 0.5f);
        osc->SetParameter(Osc303::kFine, 0.5f);
    }

    void SetWaveform(bool square) { osc->SetParameter(Osc303::kWaveform, square ? 1.0f : 0.0f); }

    // Output 0 is the main oscillator and output 1 the sub-oscillator. Successive calls continue
    // the same signal, as the oscillator keeps its state between them.
    std::vector<float> Render(uint32_t blocks, uint32_t output = 0) { return harness.Render(*osc, blocks, output); }

    // Renders about `seconds` and returns output 0.
    std::vector<float> RenderSeconds(double seconds)
    {
        // Rounds up to whole blocks, so the result is at least as long as asked: 0.02 s at 176400
        // Hz is 3528 samples, or 1.72 blocks of 2048, and 2 blocks are rendered.
        const auto blocks = static_cast<uint32_t>(std::ceil(seconds * rate / harness.mBlockSize));
        return Render(blocks);
    }

    // The increment is in cycles per sample, so times the rate it is in Hz. The result is a
    // quarter of the audible main pitch, because the generator runs two octaves below it.
    float PhaseGenHz() const { return osc->GetPhaseGenerator().GetIncrement() * rate; }

    std::unique_ptr<Osc303> osc;
    ModuleHarness harness;
    float rate;
};
} // namespace

TEST(Osc303, ParameterTableNamesKindsRangesAndValues)
{
    struct Row
    {
        const char* name;
        int32_t kind;
        float minimum;
        float maximum;
        float plain;
    };
    // Row order is the public parameter index. The last column is the plain value straight after
    // construction, before Init or any setter; for several rows it is simply the minimum.
    const Row rows[] = {
        {"Osc303_SubOsc_Octave", 18, -2.0f, 0.0f, -2.0f},
        {"Osc303_SubOsc_Waveform", 18, 0.0f, 2.0f, 0.0f},
        {"Osc303_SubOsc_Volume", 1, -70.0f, 6.0f, -70.0f},
        {"Osc303_SubOsc_InvertSinus", 18, 0.0f, 1.0f, 0.0f},
        {"Osc303_SubOsc_OffsetRmpSqr", 18, 0.0f, 1.0f, 0.0f},
        {"Osc303_Frequency", 1, 20.0f, 20000.0f, 20.0f},
        {"Osc303_Coarse", 1, -12.0f, 12.0f, -12.0f},
        {"Osc303_Fine", 1, -99.0f, 99.0f, -99.0f},
        {"Osc303_Waveform", 0, 0.0f, 1.0f, 0.0f},
        {"Osc303_SquarePW", 4, 15.0f, 30.0f, 25.1f},
        {"Osc303_ConfIdss", 4, 0.1f, 100.0f, 0.5f},
        {"Osc303_ConfVp", 1, -5.0f, 0.0f, -1.33f},
        {"Osc303_GenerateOutput", 18, 0.0f, 1.0f, 1.0f},
        {"Osc303_PitchTracking", 1, -1.0f, 1.0f, 0.0f},
        {"Osc303_PhaseRetrig", 18, 0.0f, 1.0f, 0.0f},
        {"Osc303_PhaseInit", 1, 0.0f, 0.25f, 0.0f},
        {"Osc303_ConfOutputGain", 1, -50.0f, 10.0f, 0.0f},
    };
    Osc303 osc("Osc303", 1u);
    EXPECT_EQ(Osc303::kParameterCount, 17u);
    EXPECT_EQ(osc.GetInputCount(), 2);
    EXPECT_EQ(osc.GetOutputCount(), 2);
    ASSERT_EQ(osc.GetOwnParameterCount(), 12u);
    for (uint32_t i = 0; i < 17; ++i)
    {
        EXPECT_EQ(ParameterName(osc, i), rows[i].name);
        // Indices 0 to 4 belong to the sub-oscillator and 5 to 16 to the oscillator itself, whose
        // own table starts at 0. Index 9, the square's pulse width, is therefore own parameter 4.
        // The same offset of 5 appears in the curve checks below.
        const dsp::ModuleParameter& p = i < 5 ? osc.GetSubOsc().Parameter(i) : osc.OwnParameter(i - 5);
        EXPECT_EQ(p.mKind, rows[i].kind) << rows[i].name;
        EXPECT_EQ(p.mMin, rows[i].minimum) << rows[i].name;
        EXPECT_EQ(p.mMax, rows[i].maximum) << rows[i].name;
        EXPECT_NEAR(osc.GetParameterPlain(i), rows[i].plain, 1e-5f) << rows[i].name;
    }

    // The exponential knob curves: min + (max - min) (e^(c x) - 1) / (e^c - 1).
    auto curve = [](float minimum, float maximum, float c, float x) {
        // The curve meets both ends exactly and c sets its bend. With c = -1.45 the middle of 15
        // to 30 is 15 + 15 x 0.674 = 25.1; with c = 3 the position 0.3 of 0.1 to 100 is 0.1 + 99.9
        // x 0.0765 = 7.74.
        return minimum + (maximum - minimum) * (std::exp(c * x) - 1.0f) / (std::exp(c) - 1.0f);
    };
    EXPECT_NEAR(osc.OwnParameter(Osc303::kSquarePW - 5).NormalizedToPlain(0.5f), curve(15.0f, 30.0f, -1.45f, 0.5f),
                1e-4f);
    EXPECT_NEAR(osc.OwnParameter(Osc303::kConfIdss - 5).NormalizedToPlain(0.3f), curve(0.1f, 100.0f, 3.0f, 0.3f),
                1e-4f);

    // Beyond the table: ignored, and no name.
    EXPECT_TRUE(osc.SetParameter(17, 0.3f));
    // The setter returns true for index 17 although nothing is stored, so its return value does
    // not tell a caller whether the index exists.
    EXPECT_EQ(osc.GetParameter(17), 0.0f);
    EXPECT_EQ(ParameterName(osc, 17), "");
}

TEST(Osc303, FundamentalWithinOneCentAcrossTheBassRange)
{
    const double notes[] = {32.703196, 41.203445, 55.0, 65.406391, 87.307058, 110.0, 146.832384, 196.0, 261.625565};
    for (const float hostRate : {44100.0f, 48000.0f, 96000.0f})
        for (const bool square : {false, true})
        {
            // The block grows with the voice rate, so it spans 512 host samples in every case:
            // 2048 voice samples for 44100 and 48000 Hz hosts, 1024 for 96000 Hz.
            OscRig rig(VoiceRate(hostRate), 512u * static_cast<uint32_t>(VoiceRate(hostRate) / hostRate));
            rig.SetWaveform(square);
            for (const double hz : notes)
            {
                // The rig is kept across the notes, so the frequency changes on a running
                // oscillator; the short render after it is thrown away to keep the change out of
                // the measurement.
                rig.osc->SetParameterPlain(Osc303::kFrequency, static_cast<float>(hz));
                rig.RenderSeconds(0.02); // settle
                // The main output carries a DC offset from the circuit's supply-level voltages, so
                // the mean is removed first; otherwise the signal might not cross zero at all.
                const auto out = testkit::WithoutMean(rig.RenderSeconds(0.6));
                const double measured = testkit::ZeroCrossingFrequency(out.data(), out.size(), rig.rate);
                // Setting this environment variable to any value prints the measured deviation in
                // cents for every note, without affecting the pass condition.
                if (std::getenv("OSC303_PRINT_CENTS") != nullptr)
                    std::printf("%g %d %g %.4f\n", hostRate, square, hz, testkit::CentsBetween(measured, hz));
                EXPECT_LT(std::fabs(testkit::CentsBetween(measured, hz)), 1.0)
                    << hostRate << " Hz host, " << (square ? "square " : "saw ") << hz << " Hz: " << measured;
            }
        }
}

TEST(Osc303, PhaseGeneratorFrequencyFromPitchParametersAndModulation)
{
    struct Case
    {
        float frequency;
        float coarseNormalized;
        float fineNormalized;
        float modulation;
        double expectedHz;
    };
    // The expected value is the generator's frequency, a quarter of the main pitch: 220 Hz gives
    // 55. Modulation counts 24 semitones per unit, so -0.25 is -6 semitones. The last two rows
    // reach the limits of 0.01 and 40000 Hz: 20 Hz is 5 Hz at the generator, and -120 semitones
    // would make it 5 / 1024 = 0.0049 Hz.
    const Case cases[] = {
        {220.0f, 0.5f, 0.5f, 0.0f, 55.0},                            // two octaves below
        {220.0f, 1.0f, 0.5f, 0.0f, 110.0},                           // Coarse +12: main one octave up
        {220.0f, 0.0f, 0.5f, 0.0f, 27.5},                            // Coarse -12
        {220.0f, 0.5f, 1.0f, 0.0f, 55.0 * std::exp2(99.0 / 1200.0)}, // Fine +99 cents
        {220.0f, 0.5f, 0.5f, 0.5f, 110.0},                           // +0.5 modulation: +12 semitones
        {220.0f, 0.5f, 0.5f, -0.25f, 27.5 * std::exp2(0.5)},         // -6 semitones
        {20000.0f, 1.0f, 0.5f, 0.0f, 10000.0},                       // main at 40000 Hz
        {20.0f, 0.5f, 0.5f, -5.0f, 0.01},                            // floor
        {20000.0f, 1.0f, 0.5f, 5.0f, 40000.0},                       // ceiling
    };
    for (const Case& c : cases)
    {
        OscRig rig(176400.0f, 256);
        rig.osc->SetParameterPlain(Osc303::kFrequency, c.frequency);
        rig.osc->SetParameter(Osc303::kCoarse, c.coarseNormalized);
        rig.osc->SetParameter(Osc303::kFine, c.fineNormalized);
        rig.harness.mInputs[0].Fill(c.modulation);
        rig.Render(1);
        // The tolerance is relative, since the expected values run from 0.01 to 40000 Hz and one
        // absolute bound could not suit both.
        EXPECT_NEAR(rig.PhaseGenHz(), c.expectedHz, c.expectedHz * 1e-5) << c.frequency << " " << c.modulation;
    }

    // The modulation input is read even when it is not flagged active.
    OscRig inactive(176400.0f, 256);
    inactive.osc->SetParameterPlain(Osc303::kFrequency, 220.0f);
    // The final argument clears the active flag while the buffer still holds 0.5, so the expected
    // 110 Hz is the same as for the active input with that modulation.
    inactive.harness.mInputs[0].Resize(256, 0.5f, false);
    inactive.harness.mInputPointers[0] = inactive.harness.mInputs[0].Data();
    inactive.Render(1);
    EXPECT_NEAR(inactive.PhaseGenHz(), 110.0, 1e-3);
}

TEST(Osc303, PitchTrackingPivotsAt110Hz)
{
    struct Case
    {
        float frequency;
        float tracking;
        double expected;
    };
    // Full tracking stretches the pitch by 0.03 octave (36 cents) per octave away from 110 Hz, in
    // the direction of the sign. 440 Hz at half tracking is 2 octaves x 0.5 x 0.03 = 0.03 octave
    // up; at 110 Hz the distance is 0 and the setting has no effect.
    const Case cases[] = {
        {110.0f, 1.0f, 110.0},
        {110.0f, -1.0f, 110.0},
        {220.0f, 1.0f, 220.0 * std::exp2(0.03)},
        {220.0f, -1.0f, 220.0 * std::exp2(-0.03)},
        {55.0f, 1.0f, 55.0 * std::exp2(-0.03)},
        {440.0f, 0.5f, 440.0 * std::exp2(0.03)},
        {1234.5f, 0.0f, 1234.5},
    };
    for (const Case& c : cases)
    {
        OscRig rig(176400.0f, 256);
        rig.osc->SetParameterPlain(Osc303::kFrequency, c.frequency);
        rig.osc->SetParameterPlain(Osc303::kPitchTracking, c.tracking);
        rig.Render(1);
        EXPECT_NEAR(rig.osc->GetBasePitch(), c.expected, c.expected * 1e-5) << c.frequency << " " << c.tracking;
    }
}

TEST(Osc303, WaveformThresholdAndSubOscillatorFollows)
{
    OscRig rig(176400.0f, 256);
    // The threshold itself counts as square, and 0.49999 is still a sawtooth. The two
    // sub-oscillator switches are opposites of one another and change with the waveform when a
    // block is rendered.
    rig.osc->SetParameter(Osc303::kWaveform, 0.5f);
    rig.Render(1);
    EXPECT_TRUE(rig.osc->IsSquare());
    EXPECT_EQ(rig.osc->GetSubOsc().GetParameterPlain(SubOsc::kInvertSinus), 1.0f);
    EXPECT_EQ(rig.osc->GetSubOsc().GetParameterPlain(SubOsc::kOffsetRmpSqr), 0.0f);
    rig.osc->SetParameter(Osc303::kWaveform, 0.49999f);
    rig.Render(1);
    EXPECT_FALSE(rig.osc->IsSquare());
    EXPECT_EQ(rig.osc->GetSubOsc().GetParameterPlain(SubOsc::kInvertSinus), 0.0f);
    EXPECT_EQ(rig.osc->GetSubOsc().GetParameterPlain(SubOsc::kOffsetRmpSqr), 1.0f);
}

TEST(Osc303, OversamplingFactorAndLatencyByRate)
{
    struct Case
    {
        float rate;
        uint32_t factor;
    };
    // The cases sit on both sides of the 176400 Hz boundary and on the others' first rate. The
    // factor brings the inner rate to at least 352800 Hz: 44100 x 8, 88200 x 4 and 176400 x 2 all
    // give exactly that.
    for (const Case c : {Case {44100.0f, 8}, Case {88200.0f, 4}, Case {176399.0f, 4}, Case {176400.0f, 2},
                         Case {192000.0f, 2}, Case {352800.0f, 1}, Case {384000.0f, 1}})
    {
        Osc303 osc("Osc303", 7u);
        osc.Init(c.rate, 256);
        EXPECT_EQ(osc.GetOversamplingFactor(), c.factor) << c.rate;
        // Without oversampling there is no resampling filter to wait for, so the latency is 0;
        // otherwise it must equal that of an Oversampler built with the same factor.
        const uint32_t expectedLatency = c.factor > 1 ? dsp::Oversampler(c.factor).mLatency : 0u;
        EXPECT_EQ(osc.GetLatency(), expectedLatency) << c.rate;
        if (c.factor > 1)
        {
            EXPECT_GT(osc.GetLatency(), 0u);
        }
    }
}

TEST(Osc303, SawtoothDelayedByTheLatencyAndSquareTakenDirectly)
{
    // The two rates cover both forms of the delay: factor 2 has a latency, while at 352800 Hz it
    // is 0, the silence loop runs no times and the very first sample must already carry signal.
    for (const float rate : {176400.0f, 352800.0f})
    {
        OscRig rig(rate, 256);
        rig.osc->SetParameterPlain(Osc303::kFrequency, 110.0f);
        const auto saw = rig.Render(1);
        const uint32_t latency = rig.osc->GetLatency();
        for (uint32_t i = 0; i < latency; ++i)
            EXPECT_EQ(saw[i], 0.0f) << i;                 // the line reads 0 until written
        EXPECT_GT(std::fabs(saw[latency]), 1.0f) << rate; // the JFET stage's volts
    }
}

// The square waveform feeds the latency line only what a switch back reads: blocks longer and shorter than
// the latency.
TEST(Osc303, WaveformSwitchKeepsTheSawtoothInTime)
{
    for (const uint32_t block : {512u, 3u})
    {
        // Equal seeds give both rigs the same random start phase, without which the sample-exact
        // comparison at the end could not hold.
        OscRig steady(176400.0f, block, 99u);
        OscRig switching(176400.0f, block, 99u);
        // Guarantees that the block of 3 samples really is shorter than the latency, so the delay
        // line has to be filled across several blocks.
        ASSERT_GT(switching.osc->GetLatency(), 3u);
        // Both block sizes render 1536 samples per stage: 3 blocks of 512 or 512 blocks of 3.
        const uint32_t blocks = 1536 / block;
        for (OscRig* rig : {&steady, &switching})
            rig->osc->SetParameterPlain(Osc303::kFrequency, 87.3f);
        steady.Render(blocks);
        switching.Render(blocks);
        switching.SetWaveform(true);
        const auto square = switching.Render(blocks);
        // The steady rig has to advance while the other plays the square, or the two phases would
        // drift apart before the final comparison.
        const auto reference = steady.Render(blocks);
        EXPECT_GT(testkit::Rms(square.data(), square.size()), 0.0);
        EXPECT_NE(square, reference);
        switching.SetWaveform(false);
        // Exact equality from the first sample after the switch back: those samples come out of
        // the delay line and were generated while the square was still selected.
        EXPECT_EQ(switching.Render(blocks), steady.Render(blocks)) << block;
    }
}

TEST(Osc303, PhaseRetriggerAndRandomStart)
{
    OscRig rig(176400.0f, 256);
    rig.osc->SetParameterPlain(Osc303::kPhaseRetrig, 1.0f);
    rig.osc->SetParameterPlain(Osc303::kPhaseInit, 0.25f);
    rig.osc->SetParameterPlain(Osc303::kFrequency, 100.0f);
    rig.Render(1);
    // Reset and RestartPhase are both checked after a render has moved the phase, so finding 0.25
    // again shows that each one sets it.
    rig.osc->Reset(false);
    EXPECT_EQ(rig.osc->GetPhaseGenerator().GetPhase(), 0.25f);
    rig.Render(3);
    rig.osc->RestartPhase();
    EXPECT_EQ(rig.osc->GetPhaseGenerator().GetPhase(), 0.25f);
    // The main oscillator starts at frac(4 x 0.25) = 0: the first sample sits just after its wrap.
    const float delta = 100.0f / 4.0f / 176400.0f;
    rig.Render(1);
    // One block moves the generator by 256 x 100 / 4 / 176400 = 0.0363 cycle, from 0.25 to about
    // 0.2863. The tolerance allows for the rounding of 256 single-precision additions.
    EXPECT_NEAR(rig.osc->GetPhaseGenerator().GetPhase(), std::fmod(0.25f + 256.0f * delta, 1.0f), 1e-5f);

    // Without retrigger every instance starts at a phase drawn from its seed.
    auto startPhase = [](uint32_t seed) {
        Osc303 osc("Osc303", seed);
        osc.Init(176400.0f, 64);
        return osc.GetPhaseGenerator().GetPhase();
    };
    EXPECT_EQ(startPhase(5u), startPhase(5u));
    EXPECT_NE(startPhase(5u), startPhase(6u));
    // The seeds include the largest unsigned value and the one with just the top bit set, where a
    // signed conversion would turn negative; the phase must still lie in 0 to 1, with 1 excluded.
    for (const uint32_t seed : {1u, 2u, 0xFFFFFFFFu, 0x80000000u})
    {
        const float phase = startPhase(seed);
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 1.0f);
    }
}

TEST(Osc303, GenerateOutputOffLeavesOutputsAndKeepsThePhaseRunning)
{
    OscRig rig(176400.0f, 256);
    rig.osc->SetParameterPlain(Osc303::kFrequency, 440.0f);
    rig.Render(1);
    rig.osc->SetParameter(Osc303::kGenerateOutput, 0.0f);
    // The fill values are markers: they survive only if the module writes neither output, whereas
    // written silence would replace them with 0.
    rig.harness.mOutputs[0].Fill(7.0f);
    rig.harness.mOutputs[1].Fill(-7.0f);
    const float before = rig.osc->GetPhaseGenerator().GetPhase();
    rig.Render(1);
    EXPECT_FALSE(rig.osc->IsGenerating());
    for (uint32_t i = 0; i < 256; ++i)
    {
        ASSERT_EQ(rig.harness.mOutputs[0][i], 7.0f);
        ASSERT_EQ(rig.harness.mOutputs[1][i], -7.0f);
    }
    // At 440 Hz the generator runs at 110 Hz and covers 256 x 110 / 176400 = 0.16 cycle in a
    // block. That is no whole number of cycles, so an unchanged phase would mean it had stopped.
    EXPECT_NE(rig.osc->GetPhaseGenerator().GetPhase(), before);
    rig.osc->SetParameter(Osc303::kGenerateOutput, 1.0f);
    rig.Render(1);
    EXPECT_NE(rig.harness.mOutputs[0][100], 7.0f);
}

TEST(Osc303, OutputGainScalesOnlyTheMainOutput)
{
    OscRig loud(176400.0f, 512, 3u);
    OscRig quiet(176400.0f, 512, 3u);
    for (OscRig* rig : {&loud, &quiet})
    {
        rig->osc->SetParameterPlain(Osc303::kFrequency, 110.0f);
        // The sub-oscillator starts at -70 dB; at 0 dB its output is large enough for the equality
        // on output 1 to mean something, which the peak check at the end confirms.
        rig->osc->SetParameterPlain(SubOsc::kVolume, 0.0f);
    }
    quiet.osc->SetParameterPlain(Osc303::kConfOutputGain, -50.0f);
    for (int block = 0; block < 3; ++block)
    {
        loud.Render(1);
        quiet.Render(1);
        for (uint32_t i = 0; i < 512; ++i)
        {
            // -50 dB is a factor of 10^(-50/20) = 0.0031622777. The bound scales with the loud
            // sample, which makes it about 3e-4 of the quiet one, and the small constant covers
            // samples near zero.
            ASSERT_NEAR(quiet.harness.mOutputs[0][i], loud.harness.mOutputs[0][i] * 0.0031622777f,
                        1e-6f * std::fabs(loud.harness.mOutputs[0][i]) + 1e-9f);
            ASSERT_EQ(quiet.harness.mOutputs[1][i], loud.harness.mOutputs[1][i]);
        }
    }
    EXPECT_GT(testkit::Peak(loud.harness.mOutputs[1].Data(), 512), 0.1);
}

TEST(Osc303, AnyParameterValueOrPitchStaysFinite)
{
    const float normalized[] = {-1.0f, 2.0f, kNaN, kInf, -kInf};
    const float plain[] = {1e30f, -1e30f, kNaN, kInf, -kInf, 0.0f};
    for (const bool square : {false, true})
        for (uint32_t index = 0; index < Osc303::kParameterCount; ++index)
            for (const bool usePlain : {false, true})
                for (const float v : usePlain ? std::span<const float>(plain) : std::span<const float>(normalized))
                {
                    // A new rig for every value keeps a disturbed state from one case out of the
                    // next. The value under test is set last, so it also overrides the frequency,
                    // volume or waveform chosen just before.
                    OscRig rig(176400.0f, 256);
                    rig.osc->SetParameterPlain(Osc303::kFrequency, 110.0f);
                    rig.osc->SetParameterPlain(SubOsc::kVolume, 0.0f);
                    rig.SetWaveform(square);
                    if (usePlain)
                        rig.osc->SetParameterPlain(index, v);
                    else
                        rig.osc->SetParameter(index, v);
                    // The second block starts from the state the first one left, so a non-finite
                    // value stored internally would show up there even if the first output were
                    // finite.
                    for (int block = 0; block < 2; ++block)
                    {
                        rig.Render(1);
                        ASSERT_TRUE(testkit::AllFinite(rig.harness.mOutputs[0].Data(), 256))
                            << index << " " << v << " " << square;
                        ASSERT_TRUE(testkit::AllFinite(rig.harness.mOutputs[1].Data(), 256))
                            << index << " " << v << " " << square;
                    }
                }

    const float frequencies[] = {0.0f, -1.0f, kNaN, kInf, 1e9f, 20.0f, 20000.0f, 0.001f};
    const float modulations[] = {0.0f, kNaN, kInf, -kInf, 1e30f, 5.0f, -5.0f};
    for (const bool square : {false, true})
        for (const float hz : frequencies)
            for (const float modulation : modulations)
            {
                OscRig rig(176400.0f, 256);
                rig.SetWaveform(square);
                rig.osc->SetParameterPlain(Osc303::kFrequency, hz);
                rig.harness.mInputs[0].Fill(modulation);
                // The same value also goes into the level input, so both inputs see hostile data
                // together with each frequency.
                rig.harness.mInputs[1].Fill(modulation);
                for (int block = 0; block < 2; ++block)
                {
                    rig.Render(1);
                    ASSERT_TRUE(testkit::AllFinite(rig.harness.mOutputs[0].Data(), 256)) << hz << " " << modulation;
                    ASSERT_TRUE(testkit::AllFinite(rig.harness.mOutputs[1].Data(), 256)) << hz << " " << modulation;
                }
            }
}

TEST(Osc303, ProcessingAllocatesNothing)
{
    OscRig rig(176400.0f, 1024);
    rig.osc->SetParameterPlain(Osc303::kFrequency, 65.4f);
    // Renders before counting begins, so work done on the first blocks is not charged to the
    // steady state.
    rig.Render(2);
    for (const bool square : {false, true})
    {
        rig.SetWaveform(square);
        rig.osc->SetParameterPlain(Osc303::kFrequency, square ? 98.0f : 49.0f);
        rig.osc->SetParameterPlain(SubOsc::kVolume, square ? -6.0f : 0.0f);
        // The counter starts after the parameter changes, so the blocks that react to them are
        // inside the counted span.
        testkit::ScopedAllocationCounter counter;
        // Uses Run because Render returns a vector, whose own allocation would be counted.
        for (int block = 0; block < 4; ++block)
            rig.harness.Run(*rig.osc);
        EXPECT_EQ(counter.Allocations(), 0u);
        EXPECT_EQ(counter.Deallocations(), 0u);
    }
}

TEST(Osc303, OversizedBlockRendersSilence)
{
    Osc303 osc("Osc303", 11u);
    // Init announces at most 64 samples while the harness asks for 128. The outputs hold 3
    // beforehand, so a peak of 0 shows that the whole oversized block was overwritten with zeros.
    osc.Init(176400.0f, 64);
    ModuleHarness h(2, 2, 128);
    h.mOutputs[0].Fill(3.0f);
    h.mOutputs[1].Fill(3.0f);
    h.Run(osc);
    EXPECT_EQ(testkit::Peak(h.mOutputs[0].Data(), 128), 0.0);
    EXPECT_EQ(testkit::Peak(h.mOutputs[1].Data(), 128), 0.0);
}

TEST(Osc303, SubOscillatorLockedToTheMainPitch)
{
    struct Case
    {
        float octave;
        float waveform;
        double ratio;
    };
    // The ratio is 2 to the octave setting, so -2 gives a quarter: 130.8 Hz becomes 32.7 Hz.
    // Between them the cases cover all three sub-oscillator waveforms.
    for (const Case c :
         {Case {-2.0f, 0.0f, 0.25}, Case {-1.0f, 1.0f, 0.5}, Case {0.0f, 2.0f, 1.0}, Case {0.0f, 0.0f, 1.0}})
    {
        OscRig rig(176400.0f, 2048);
        rig.osc->SetParameterPlain(Osc303::kFrequency, 130.8f);
        rig.osc->SetParameterPlain(SubOsc::kVolume, 0.0f);
        rig.osc->SetParameterPlain(SubOsc::kOctave, c.octave);
        rig.osc->SetParameterPlain(SubOsc::kWaveform, c.waveform);
        // The first four blocks are discarded. The 64 that follow last 0.74 s, which is about 24
        // cycles of the lowest case and enough to resolve one cent.
        rig.Render(4, 1);
        const auto sub = rig.Render(64, 1);
        const double measured = testkit::ZeroCrossingFrequency(sub.data(), sub.size(), rig.rate);
        EXPECT_LT(std::fabs(testkit::CentsBetween(measured, 130.8 * c.ratio)), 1.0) << c.octave << " " << c.waveform;
        EXPECT_TRUE(testkit::AllFinite(sub));
        EXPECT_LT(testkit::Peak(sub), 1.3);
    }
}
