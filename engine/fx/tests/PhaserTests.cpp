/*
 * Feeds impulses and noise through the phaser and compares the notches in the resulting spectra
 * with all-pass theory. In the notch tests ConfigureNotch sets the parameters, ResponsesAt then
 * calls Init and renders, and NotchFrequency scans the cut-out responses through Magnitude.
 * Parameters are set before Init, and each case builds its own Phaser and Rig so that no filter or
 * LFO state carries over. The other tests pin parameter ids, the compensation lookup and the
 * output at zero gain or without inputs.
 */
#include "engine/fx/Phaser.h"

#include "ModulationFxRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace modfxtest;
using dsp::LFO;
using dsp::Phaser;

namespace
{
// Samples kept per impulse. This must outlast the filters' ringing, since a cut-off tail falsifies
// the spectrum, and stay shorter than the gap between two impulses.
constexpr size_t kResponseLength = 4096;

// |H(f)| of an impulse response (a rotating phasor, renormalised now and then).
double Magnitude(const std::vector<float>& h, double hz)
{
    // One Fourier term at a freely chosen frequency, so the notch search is not tied to FFT bins.
    // Without division by the length, a lone unit impulse yields 1 everywhere and results read as
    // gain.
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
    std::complex<double> phasor = 1.0;
    for (size_t n = 0; n < h.size(); ++n)
    {
        sum += static_cast<double>(h[n]) * phasor;
        phasor *= step;
        // Rounding in the repeated multiplication slowly changes the phasor's length, which would
        // weight late samples wrongly; dividing once per 256 samples keeps it at 1.
        if ((n & 255u) == 255u)
            phasor /= std::abs(phasor);
    }
    return std::abs(sum);
}

// The deepest notch between lo and hi: a log grid, then a golden-section refinement.
double NotchFrequency(const std::vector<float>& h, double lo = 20.0, double hi = 21000.0)
{
    const int points = 400;
    double best = lo;
    double bestValue = 1e9;
    for (int i = 0; i <= points; ++i)
    {
        const double f = lo * std::pow(hi / lo, static_cast<double>(i) / points);
        const double m = Magnitude(h, f);
        if (m < bestValue)
        {
            bestValue = m;
            best = f;
        }
    }
    // Grid points differ by a constant factor, about 1.0175 for 20 to 21000 Hz, which is coarser
    // than the 1% the tests allow. The refinement therefore searches one step to each side of the
    // best point, and 60 passes at 0.618 each leave next to nothing of that interval.
    const double step = std::pow(hi / lo, 1.0 / points);
    double a = best / step;
    double b = best * step;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 60; ++i)
    {
        const double c = b - g * (b - a);
        const double d = a + g * (b - a);
        if (Magnitude(h, c) < Magnitude(h, d))
            b = d;
        else
            a = c;
    }
    return (a + b) * 0.5;
}

// The notch of two stages with break frequency f (bilinear transform without prewarping).
double DigitalNotch(double f)
{
    // Frequencies are bent downwards, more strongly towards half the rate: at 44100 Hz, 100 Hz
    // hardly moves while 8000 Hz lands near 7271 Hz.
    return kRate / std::numbers::pi * std::atan(std::numbers::pi * f / kRate);
}

// Impulse responses of both channels taken at the given times (seconds).
std::vector<std::vector<float>> ResponsesAt(Phaser& phaser, const std::vector<double>& times, Rig& rig)
{
    // The last time alone sizes the buffer, so the list must not be empty and must end with its
    // largest entry; a larger one before it would write past the end of input.
    const size_t length = static_cast<size_t>(kRate * times.back()) + kResponseLength;
    std::vector<float> input(length, 0.0f);
    std::vector<size_t> starts;
    for (double t : times)
    {
        starts.push_back(static_cast<size_t>(kRate * t));
        input[starts.back()] = 1.0f;
    }
    // One Init and one render cover all the impulses, so the LFO runs on from one to the next and
    // the given times count from its start.
    phaser.Init(kRate, static_cast<int32_t>(kBlock));
    const auto out = rig.Render(phaser, {input, input}, length);
    std::vector<std::vector<float>> responses;
    // Entry 2k is the left response to impulse k and entry 2k + 1 the right one.
    for (size_t start : starts)
        for (int c = 0; c < 2; ++c)
            responses.emplace_back(out[c].begin() + static_cast<long>(start),
                                   out[c].begin() + static_cast<long>(start + kResponseLength));
    return responses;
}

void ConfigureNotch(Phaser& phaser, float freq)
{
    // Gain 1 mixes dry and all-passed signal in equal halves, which cancels best. Pole count,
    // feedback and LFO depth keep their defaults of 2, 0 and 0: a single notch that stands still.
    phaser.SetParameterPlain(Phaser::kGain, 1.0f);
    phaser.SetParameterPlain(Phaser::kFreq, freq);
}
} // namespace

TEST(Phaser, ParameterTableAsConstructed)
{
    Phaser phaser;
    // The LFO's parameters occupy the lower ids and the phaser's own follow from 25, so
    // OwnParameter takes the id less the child count. Id 32 is one past the end and has an empty
    // name.
    const std::vector<ParameterRow> own = {
        {25, "Gain", 1, 0.0f, 1.0f, 0.0f},         {26, "Freq", 4, 30.0f, 15000.0f, 30.0f},
        {27, "NPoles", 18, 2.0f, 12.0f, 2.0f},     {28, "Feedback", 1, 0.0f, 0.99f, 0.0f},
        {29, "LFOAmount", 4, 0.0f, 1.0f, 0.0f},    {30, "Stereo", 1, 0.0f, 180.0f, 0.0f},
        {31, "LFOWaveform", 18, 0.0f, 5.0f, 0.0f},
    };
    ExpectParameterTable(phaser, own, [&](uint32_t i) -> dsp::ModuleParameter& {
        return phaser.OwnParameter(i - Phaser::kChildParameterCount);
    });
    EXPECT_EQ(phaser.GetName(), "Phaser");
    EXPECT_EQ(phaser.GetInputCount(), 6);
    EXPECT_EQ(ParameterName(phaser, LFO::kRateUnSynced), "Phaser_LFO_RateUnSynced");
    EXPECT_EQ(ParameterName(phaser, 32), "");
    LFO& lfo = phaser.GetLFO();
    EXPECT_EQ(lfo.GetParameter(LFO::kStereo), 1.0f);
    EXPECT_EQ(lfo.GetParameter(LFO::kControlRate), 1.0f);
    EXPECT_EQ(lfo.GetParameterPlain(LFO::kPhaseInit), 0.0f);
    EXPECT_EQ(lfo.Parameter(LFO::kRateUnSynced).mKind, 4);
    EXPECT_FLOAT_EQ(lfo.GetParameterPlain(LFO::kRateUnSynced), 0.1f);
    EXPECT_FLOAT_EQ(lfo.Parameter(LFO::kRateUnSynced).mMax, 10.0f);
}

TEST(Phaser, CompensationTableAndLookup)
{
    EXPECT_FLOAT_EQ(Phaser::Compensation(0.0f), 1.05925f);
    EXPECT_FLOAT_EQ(Phaser::Compensation(0.5f), 0.97499f);
    // Feedback 0.255 lies midway between the entries for 0.25 and 0.26, so linear interpolation
    // gives their mean, 1.0378.
    EXPECT_NEAR(Phaser::Compensation(0.255f), (1.03912f + 1.03648f) * 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Phaser::Compensation(0.99f), 0.28730f);
    // Beyond the last entry the lookup must hold its value rather than read past the table.
    EXPECT_FLOAT_EQ(Phaser::Compensation(1.0f), 0.28730f);
    EXPECT_FLOAT_EQ(Phaser::kCompensation[83], 0.72778f);
}

TEST(Phaser, GainZeroPassesTheInput)
{
    Phaser phaser(4u);
    phaser.SetParameterPlain(Phaser::kFreq, 800.0f);
    phaser.SetParameterPlain(Phaser::kFeedback, 0.7f);
    phaser.SetParameterPlain(Phaser::kLFOAmount, 0.5f);
    phaser.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(6, 2);
    const auto input = Noise(8800);
    const auto out = rig.Render(phaser, {input, input}, input.size());
    // Exact comparison: feedback and sweep keep the wet path busy, yet it may not alter even the
    // last bit.
    EXPECT_EQ(out[0], input);
    EXPECT_EQ(out[1], input);
}

TEST(Phaser, TwoStagesNotchAtTheWarpedBreakFrequency)
{
    for (const float freq : {100.0f, 500.0f, 2000.0f, 8000.0f})
    {
        SCOPED_TRACE(freq);
        Phaser phaser(3u);
        ConfigureNotch(phaser, freq);
        Rig rig(6, 2);
        const auto responses = ResponsesAt(phaser, {0.1}, rig);
        for (const auto& h : responses)
        {
            // At the notch two stages turn the phase by 180 degrees, so y = -x and |1 - 1.05925| /
            // 2 = 0.0296 is left over. A complete null would miss the tolerance of 0.01 below.
            EXPECT_NEAR(NotchFrequency(h), DigitalNotch(freq), 0.01 * DigitalNotch(freq));
            // (x + 1.05925 y) / 2: the notch keeps the residue of the compensation.
            EXPECT_NEAR(Magnitude(h, DigitalNotch(freq)), (1.05925 - 1.0) / 2.0, 0.01);
        }
    }
}

TEST(Phaser, StageCountSetsTheNotchCount)
{
    // Each pair of stages adds a full turn of phase and with it one notch. A break frequency of
    // 300 Hz leaves room for all six within the scanned range.
    for (const auto& [poles, notches] :
         {std::pair {2.0f, 1}, std::pair {4.0f, 2}, std::pair {8.0f, 4}, std::pair {12.0f, 6}})
    {
        SCOPED_TRACE(poles);
        Phaser phaser(3u);
        ConfigureNotch(phaser, 300.0f);
        phaser.SetParameterPlain(Phaser::kNPoles, poles);
        Rig rig(6, 2);
        const auto h = ResponsesAt(phaser, {0.1}, rig)[0];
        int count = 0;
        const int points = 1500;
        double previous = 1e9;
        double current = Magnitude(h, 20.0);
        for (int i = 1; i <= points; ++i)
        {
            const double next = Magnitude(h, 20.0 * std::pow(21500.0 / 20.0, static_cast<double>(i) / points));
            // The strict and the non-strict comparison together count a flat bottom of two equal
            // values once; the 0.2 ceiling leaves out shallow dips.
            if (current < previous && current <= next && current < 0.2)
                ++count;
            previous = current;
            current = next;
        }
        EXPECT_EQ(count, notches);
    }
}

// A square LFO holds the sweep at the position +- depth for half a cycle each; the notch moves there
// at the LFO's rate, the right channel in antiphase with "Stereo" 180.
TEST(Phaser, LFOMovesTheNotchByTheDepthAtTheRate)
{
    Phaser phaser(3u);
    ConfigureNotch(phaser, 1000.0f);
    phaser.SetParameterPlain(Phaser::kLFOWaveform, 4.0f);
    phaser.SetParameterPlain(Phaser::kLFOAmount, 0.4f);
    phaser.SetParameterPlain(Phaser::kStereo, 180.0f);
    phaser.SetParameterPlain(LFO::kRateUnSynced, 0.5f);
    dsp::ModuleParameter& freq = phaser.OwnParameter(Phaser::kFreq - Phaser::kChildParameterCount);
    // Amount 0.4 swings 0.2 to either side on the normalized scale, so the limits are formed there
    // and only then converted to Hz.
    const float depth = 0.5f * phaser.GetParameterPlain(Phaser::kLFOAmount);
    const float position = freq.GetNormalized();
    const double high = DigitalNotch(freq.NormalizedToPlain(position + depth));
    const double low = DigitalNotch(freq.NormalizedToPlain(position - depth));
    Rig rig(6, 2);
    // At 0.5 Hz the square flips once a second, so each impulse falls 0.3 s after a flip, inside a
    // held half. The left channel reads high, low, high, low and the right one the reverse.
    const auto responses = ResponsesAt(phaser, {0.3, 1.3, 2.3, 3.3}, rig);
    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        const double left = k % 2 == 0 ? high : low;
        const double right = k % 2 == 0 ? low : high;
        EXPECT_NEAR(NotchFrequency(responses[2 * k]), left, 0.01 * left);
        EXPECT_NEAR(NotchFrequency(responses[2 * k + 1]), right, 0.01 * right);
    }
}

TEST(Phaser, TempoSyncedSweep)
{
    // The slot's "Phaser_RateType" straight: "MidiSync" 1, "RateSyncedType" 0. Entry 4 of the default
    // table is a half note: one cycle per second at 120 BPM, 0.75 s at 160 BPM.
    for (const auto& [tempo, cycle] : {std::pair {120.0f, 1.0}, std::pair {160.0f, 0.75}})
    {
        SCOPED_TRACE(tempo);
        Phaser phaser(3u);
        ConfigureNotch(phaser, 1000.0f);
        phaser.SetParameterPlain(Phaser::kLFOWaveform, 4.0f);
        phaser.SetParameterPlain(Phaser::kLFOAmount, 0.4f);
        phaser.SetParameterPlain(LFO::kMidiSync, 1.0f);
        phaser.SetParameterPlain(LFO::kRateSyncedType, 0.0f);
        phaser.SetParameterPlain(LFO::kRateSynced, 4.0f);
        dsp::ModuleParameter& freq = phaser.OwnParameter(Phaser::kFreq - Phaser::kChildParameterCount);
        const float depth = 0.5f * phaser.GetParameterPlain(Phaser::kLFOAmount);
        const double high = DigitalNotch(freq.NormalizedToPlain(freq.GetNormalized() + depth));
        const double low = DigitalNotch(freq.NormalizedToPlain(freq.GetNormalized() - depth));
        Rig rig(6, 2);
        rig.SetTempo(tempo);
        // These are the middles of the held halves, at 160 BPM 0.1875, 0.5625, 0.9375 and 1.3125
        // s. "Stereo" stays at 0 here, and only the left responses are checked.
        const std::vector<double> times = {0.25 * cycle, 0.75 * cycle, 1.25 * cycle, 1.75 * cycle};
        const auto responses = ResponsesAt(phaser, times, rig);
        for (size_t k = 0; k < times.size(); ++k)
        {
            const double expected = k % 2 == 0 ? high : low;
            EXPECT_NEAR(NotchFrequency(responses[2 * k]), expected, 0.01 * expected) << k;
        }
    }
}

TEST(Phaser, SweepInputIsClampedToTheFreqRange)
{
    for (const auto& [offset, hz] : {std::pair {5.0f, 15000.0}, std::pair {-5.0f, 30.0}})
    {
        SCOPED_TRACE(offset);
        Phaser phaser(3u);
        ConfigureNotch(phaser, 1000.0f);
        Rig rig(6, 2);
        // Offsets of 5 lie far outside the normalized range 0 to 1, so the notch must stop at the
        // end of the range. For 15000 Hz that is about 11490 Hz after warping at a 44100 Hz rate.
        rig.SetModulation(5, offset);
        const auto h = ResponsesAt(phaser, {0.1}, rig)[0];
        EXPECT_NEAR(NotchFrequency(h, 15.0, 21000.0), DigitalNotch(hz), 0.01 * DigitalNotch(hz));
    }
    // Without sweep and without input 5 the LFO does not run.
    Phaser still(3u);
    ConfigureNotch(still, 1000.0f);
    still.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(6, 2);
    rig.Render(still, {Noise(4400)}, 4400);
    // At the default 0.1 Hz a running LFO would have covered about a hundredth of a cycle in these
    // 4400 samples, so an exact 0 shows that it stood still.
    EXPECT_EQ(still.GetLFO().GetFreePhase(), 0.0);
}

TEST(Phaser, AbsentInputsAreSilence)
{
    Phaser phaser(5u);
    phaser.SetParameterPlain(Phaser::kGain, 1.0f);
    phaser.SetParameterPlain(Phaser::kFeedback, 0.9f);
    phaser.SetParameterPlain(Phaser::kLFOAmount, 1.0f);
    phaser.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(6, 2);
    // Audio and modulation inputs all go. With feedback at 0.9 even a tiny constant entering the
    // loop would build up, hence the demand for exact zeros.
    for (uint32_t i = 0; i < 6; ++i)
        rig.RemoveInput(i);
    const auto out = rig.Render(phaser, {}, 4400);
    EXPECT_EQ(testkit::Peak(out[0]), 0.0);
    EXPECT_EQ(testkit::Peak(out[1]), 0.0);
}
