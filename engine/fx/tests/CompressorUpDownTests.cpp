/*
 * Feeds constant signals to the two-channel compressor and compares its settled gain with
 * hand-worked dB values, and checks its parameter table and the fast dB conversions. Most curve
 * tests build a Band, which sets plain parameter values before Init, and then call SteadyGainDb,
 * which runs the block until the gain has settled and reads the last output sample. Inputs 0 and 1
 * carry the band and inputs 2 and 3 the detector, so a test can drive the gate apart from the
 * signal. Outputs and meters keep the last run's state, and several tests read them after
 * SteadyGainDb returns.
 */
#include "engine/fx/CompressorUpDown.h"

#include "engine/fx/DynamicsMath.h"
#include "engine/fx/tests/DynamicsTestRig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
using dsp::CompressorUpDown;
using dyntest::AmplitudeToDb;
using dyntest::DbToAmplitude;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

// A band with the given plain values set before Init; inputs 0 to 3 connected, the modulation input
// unconnected.
struct Band
{
    // An empty list leaves the constructed defaults in place, where both ratios are 1 and upward
    // mode is off, so the curve adds no gain of its own.
    explicit Band(std::vector<std::pair<uint32_t, float>> plain = {}, bool floor = false) : rig(5, 2, kBlock, 4)
    {
        // Applied in list order, so when an index occurs twice the later value wins. The Amount
        // test relies on this to override entries of a shared list.
        for (const auto& [index, value] : plain)
            comp.SetParameterPlain(index, value);
        // Constant, linear and quadratic term of the floor polynomial in the slope, in that order.
        // Without this call the three stay 0 and the floor falls on the lower threshold itself.
        if (floor)
            comp.SetFloorCoefficients(-36.2f, -29.1f, -76.2f);
        comp.Init(kRate, kBlock);
    }

    // Steady gain in dB of output `channel` for constant band and detector signals.
    double SteadyGainDb(float left, float right, float detectorLeft, float detectorRight, uint32_t channel = 0)
    {
        rig.FillIn(0, left);
        rig.FillIn(1, right);
        rig.FillIn(2, detectorLeft);
        rig.FillIn(3, detectorRight);
        // 200 blocks of 64 samples are 12800 samples, about 0.27 s at 48 kHz, which is long enough
        // for the short default times to settle. Nothing is reset first, so a second call on the
        // same band starts from where the first one ended.
        for (int b = 0; b < 200; ++b)
            rig.Run(comp);
        // The last sample is the most settled one. It is divided by the input of its own channel,
        // so that input must not be 0.
        return AmplitudeToDb(rig.Out(channel)[kBlock - 1] / (channel == 0 ? left : right));
    }
    // The same signal on band and detector, both channels.
    double SteadyGainDb(float x) { return SteadyGainDb(x, x, x, x); }

    // Declared first, so it is constructed before the compressor and the rig and destroyed after
    // them; the flush mode covers the whole life of the band.
    dyntest::FlushDenormals ftz;
    CompressorUpDown comp;
    dyntest::Rig rig;
};

TEST(CompressorUpDown, ParameterTableAsConstructed)
{
    CompressorUpDown comp;
    struct Row
    {
        const char* name;
        int kind;
        float minimum;
        float maximum;
        float plain;
    };
    // Row i describes parameter i, so the order is that of the parameter indices, and a new
    // parameter needs its row at the same position.
    const Row rows[] = {
        {"ConfOnlyComputeGain", 0, 0, 1, 0},
        {"InputGain", 1, -24, 24, 0},
        {"OutputGain", 1, -24, 24, 0},
        {"AttackGR", 4, 0.1f, 5000, 0.1f},
        {"ReleaseGR", 4, 0.1f, 5000, 0.1f},
        {"EnvFollowerAttack", 4, 0.1f, 5000, 0.1f},
        {"EnvFollowerRelease", 4, 0.1f, 5000, 0.1f},
        {"ThresholdBelow", 1, -80, 0, -60},
        {"ThresholdAbove", 1, -80, 0, -20},
        {"RatioBelow", 4, 0.25f, 101, 1},
        {"RatioAbove", 4, 0.75f, 101, 1},
        {"KneeWidth", 1, 0, 30, 20},
        {"StereoMode", 18, 0, 1, 0},
        {"RMS", 18, 0, 1, 1},
        {"Amount", 1, 0, 100, 100},
        {"Time", 4, 10, 1000, 100},
        {"OutInputLevelL", 1, -80, 0, -80},
        {"OutInputLevelR", 1, -80, 0, -80},
        {"OutOutputLevelL", 1, -80, 0, -80},
        {"OutOutputLevelR", 1, -80, 0, -80},
        {"LinkedInputGains", 0, 0, 1, 0},
        {"Attack", 4, 0.2f, 50, 0.2f},
        {"Release", 4, 0.1f, 20, 0.1f},
        {"BelowEnabled", 0, 0, 1, 0},
    };
    ASSERT_EQ(comp.GetOwnParameterCount(), CompressorUpDown::kParameterCount);
    for (uint32_t i = 0; i < CompressorUpDown::kParameterCount; ++i)
    {
        dsp::ModuleParameter& p = comp.OwnParameter(i);
        EXPECT_EQ(p.GetName(), rows[i].name) << i;
        EXPECT_EQ(p.mKind, rows[i].kind) << i;
        EXPECT_FLOAT_EQ(p.mMin, rows[i].minimum) << i;
        EXPECT_FLOAT_EQ(p.mMax, rows[i].maximum) << i;
        // The tolerance grows with the value: 1e-5 for a default of 0, about 8e-4 for -80. The
        // plain value is derived from a stored normalised one, so rounding scales with the range.
        EXPECT_NEAR(comp.GetParameterPlain(i), rows[i].plain, 1e-5f * (1.0f + std::fabs(rows[i].plain))) << i;
    }
    EXPECT_EQ(comp.GetParameter(CompressorUpDown::kRMS), 1.0f);
    // The exponent k of each exponential range. The end points do not reveal it, so the curve is
    // probed at the middle of the knob.
    const std::pair<uint32_t, double> curves[] = {
        {CompressorUpDown::kAttackGR, 10.0},   {CompressorUpDown::kRatioBelow, 9.75},
        {CompressorUpDown::kRatioAbove, 9.75}, {CompressorUpDown::kTime, 4.6},
        {CompressorUpDown::kAttack, 8.23},     {CompressorUpDown::kRelease, 6.1}};
    for (const auto& [index, k] : curves)
    {
        const dsp::ModuleParameter& p = comp.OwnParameter(index);
        // Exponential mapping at 0.5. For Time, with k = 4.6 and the range 10 to 1000, the
        // fraction is 1 / (e^2.3 + 1) = 0.0911, which gives about 100.2.
        const double expected = p.mMin + (p.mMax - p.mMin) * (std::exp(k / 2) - 1) / (std::exp(k) - 1);
        EXPECT_NEAR(p.NormalizedToPlain(0.5f), expected, 1e-4 * p.mMax) << index;
    }
    EXPECT_EQ(comp.GetInputCount(), 5);
    EXPECT_EQ(comp.GetOutputCount(), 2);
    EXPECT_EQ(comp.GetSmoother<CompressorUpDown::kSideSmoother>().mTime, 0.001f);
    EXPECT_EQ(comp.GetSmoother<CompressorUpDown::kMeterSmoother>().mTime, 0.01f);
    EXPECT_EQ(comp.GetFloorCoefficient(0), 0.0f);
}

TEST(CompressorUpDown, FastGainToDbTracksTwentyLog10)
{
    // The reference is taken from the rounded float x, not from dB, so that only the error of the
    // approximation counts. The step of 0.173 dB does not divide an octave (6.02 dB) evenly, so
    // the samples fall on varying mantissas.
    double worst = 0.0;
    for (double dB = -200.0; dB <= 40.0; dB += 0.173)
    {
        const auto x = static_cast<float>(std::pow(10.0, dB / 20.0));
        worst = std::max(worst, std::fabs(dsp::FastGainToDb(x) - 20.0 * std::log10(static_cast<double>(x))));
    }
    EXPECT_LT(worst, 1e-3);
}

TEST(CompressorUpDown, FourLevelsAtOnceAreTheOneAtATimeLevelsBitForBit)
{
    // Zero, subnormals, the smallest and largest normals, whole powers of two, infinity, and the bit
    // patterns from 2^31 on (negative values and not-a-numbers with the sign set), which convert as unsigned.
    std::vector<float> x = {0.0f,  -0.0f,   1e-45f,        1e-40f,        1.17549435e-38f, 3.4028235e38f,
                            0.5f,  1.0f,    2.0f,          1e-10f,        HUGE_VALF,       -HUGE_VALF,
                            -1.0f, -1e-30f, std::nanf(""), -std::nanf("")};
    for (float v = 1e-12f; v < 1e6f; v *= 1.0137f)
        x.push_back(v);
    // The loop below loads four floats at a time, so the length must be a multiple of 4 or the
    // last load would read past the end of the vector.
    while (x.size() % 4 != 0)
        x.push_back(1.0f);
    for (size_t i = 0; i < x.size(); i += 4)
    {
        // _mm_store_ps needs a 16-byte aligned target; the vector is read with the unaligned load
        // instead.
        alignas(16) float four[4];
        _mm_store_ps(four, dsp::FastGainToDb4(_mm_loadu_ps(&x[i])));
        for (size_t j = 0; j < 4; ++j)
            ASSERT_EQ(std::bit_cast<uint32_t>(four[j]), std::bit_cast<uint32_t>(dsp::FastGainToDb(x[i + j])))
                << x[i + j];
    }
}

TEST(CompressorUpDown, FourGainsAtOnceAreTheOneAtATimeGainsBitForBit)
{
    // The clamp at -126 octaves, whole and half octaves on both sides of 0, the edges of the truncation
    // (2^23) and of the bit pattern (2^31, 2^32), past the top, signed zeros, infinities, not-a-number.
    std::vector<float> dB = {0.0f,    -0.0f,   1e-30f,   -1e-30f,   -758.6f,    -758.7f,      -759.0f,
                             -1e4f,   3.0103f, -3.0103f, 6.0206f,   -6.0206f,   12.0412f,     5e7f,
                             5.05e7f, 1e9f,    1e30f,    190.0f,    192.0f,     193.0f,       766.0f,
                             770.0f,  771.0f,  780.0f,   HUGE_VALF, -HUGE_VALF, std::nanf("")};
    // Goes past both ends of the float range: -126 octaves are about -758.6 dB and 128 octaves
    // about 770.6 dB.
    for (float d = -800.0f; d < 800.0f; d += 0.0137f)
        dB.push_back(d);
    while (dB.size() % 4 != 0)
        dB.push_back(0.0f);
    for (size_t i = 0; i < dB.size(); i += 4)
    {
        alignas(16) float four[4];
        _mm_store_ps(four, dsp::FastDbToGain4(_mm_loadu_ps(&dB[i])));
        for (size_t j = 0; j < 4; ++j)
        {
            const float one = dsp::FastDbToGain(dB[i + j]);
            // For a not-a-number only the class has to agree, since sign and payload may differ
            // between the scalar and the vector path. Every other result must match in all bits.
            if (std::isnan(one))
                EXPECT_TRUE(std::isnan(four[j])) << dB[i + j] << " dB";
            else
                ASSERT_EQ(std::bit_cast<uint32_t>(four[j]), std::bit_cast<uint32_t>(one)) << dB[i + j] << " dB";
        }
    }
}

TEST(CompressorUpDown, DownwardCurveAboveTheUpperThreshold)
{
    struct Case
    {
        float threshold;
        float ratio;
        float knee;
        double levelDb;
        double expectedDb;
    };
    // With slope s = 1 / ratio, the gain above the knee is (s - 1) times the overshoot: ratio 4
    // and 10 dB over give -0.75 x 10 = -7.5. A knee of 20 around -20 dB spans -30 to -10 dB. Ratio
    // 200 must give the full -10 dB; a finite 101 would give -9.90, which the 0.01 tolerance
    // rejects.
    const Case cases[] = {
        {-20, 4, 0, -10, -7.5},
        {-20, 4, 0, -20, 0.0},                          // hard knee, exactly at the threshold
        {-20, 4, 20, -20, 0.5 * (0.25 - 1) * 100 / 20}, // centre of the knee
        {-20, 4, 20, -35, 0.0},                         // below the knee
        {-20, 4, 20, -5, -11.25},                       // above the knee
        {-20, 200, 0, -10, -10.0},                      // a ratio above 100 is infinite
        {-30, 2, 10, -6, -12.0},
        {-20, 0.75f, 0, -10, 10.0 / 3.0}, // a ratio below 1 expands upwards
    };
    for (const Case& c : cases)
    {
        Band b({{CompressorUpDown::kThresholdAbove, c.threshold},
                {CompressorUpDown::kRatioAbove, c.ratio},
                {CompressorUpDown::kKneeWidth, c.knee}});
        EXPECT_NEAR(b.SteadyGainDb(DbToAmplitude(c.levelDb)), c.expectedDb, 0.01)
            << c.threshold << " " << c.ratio << " " << c.knee << " " << c.levelDb;
        // Both channels the same for equal signals.
        EXPECT_EQ(b.rig.Out(1)[kBlock - 1], b.rig.Out(0)[kBlock - 1]);
    }
}

TEST(CompressorUpDown, UpwardCurveBelowTheLowerThreshold)
{
    // Lower threshold -40 dB, hard knee, upward mode on. The floor (with the multiband compressor's
    // coefficients) lies at Tb + (-76.2 s^2 - 29.1 s) - 36.2 for the below slope s.
    struct Case
    {
        const char* label;
        float ratio;
        bool floor;
        double levelDb;
        double detectorDb; // the gate's signal
        double expectedDb;
    };
    // Slope 0.25 gives -4.76 - 7.28 - 36.2 = -48.24, so the floor lies at -88.24 dB and the bound
    // of -100 does not come into play. A level of -95 is then treated as -88.24 and raised by 0.75
    // x 48.24 = 36.18 dB.
    const double floorAt4 = std::max(-100.0, -40.0 + (-76.2 * 0.0625 - 29.1 * 0.25) - 36.2);
    const Case cases[] = {
        {"raised towards the threshold", 4, true, -50, -50, 7.5},
        {"under the floor counts as the floor", 4, true, -95, -95, 0.75 * (-40.0 - floorAt4)},
        {"detector far under the floor closes the gate", 4, true, -50, -130, 0.0},
        {"floor at the threshold raises nothing", 4, false, -50, -50, 0.0},
        {"ratio under 1 expands downwards", 0.5f, true, -50, -50, -10.0},
        {"above the lower threshold", 4, true, -30, -30, 0.0},
        {"exactly at the lower threshold", 4, true, -40, -40, 0.0},
    };
    for (const Case& c : cases)
    {
        // The upper threshold at 0 dB keeps the downward branch out of the way, so the measured
        // gain comes from the lower one alone.
        Band b({{CompressorUpDown::kThresholdBelow, -40.0f},
                {CompressorUpDown::kThresholdAbove, 0.0f},
                {CompressorUpDown::kRatioBelow, c.ratio},
                {CompressorUpDown::kKneeWidth, 0.0f},
                {CompressorUpDown::kBelowEnabled, 1.0f}},
               c.floor);
        const float x = DbToAmplitude(c.levelDb);
        const float d = DbToAmplitude(c.detectorDb);
        EXPECT_NEAR(b.SteadyGainDb(x, x, d, d), c.expectedDb, 0.01) << c.label;
    }
}

TEST(CompressorUpDown, SoftKneeBelowTheLowerThreshold)
{
    // Knee 10 dB around -40 dB, ratio 4 (slope 0.25): inside the knee the gain is
    // -0.5 (s - 1) (x - W/2)^2 / W.
    for (double level : {-52.0, -44.0, -40.0, -36.0, -30.0})
    {
        Band b({{CompressorUpDown::kThresholdBelow, -40.0f},
                {CompressorUpDown::kThresholdAbove, 0.0f},
                {CompressorUpDown::kRatioBelow, 4.0f},
                {CompressorUpDown::kKneeWidth, 10.0f},
                {CompressorUpDown::kBelowEnabled, 1.0f}},
               true);
        const double x = level + 40.0;
        double expected = 0.0;
        if (std::fabs(2 * x) <= 10.0)
            expected = -0.5 * (0.25 - 1) * (x - 5) * (x - 5) / 10.0;
        else if (2 * x < -10.0)
            expected = (0.25 - 1) * x;
        EXPECT_NEAR(b.SteadyGainDb(DbToAmplitude(level)), expected, 0.01) << level;
    }
}

TEST(CompressorUpDown, AmountAndBelowFactorBlendTheRatiosTowardsOne)
{
    const std::vector<std::pair<uint32_t, float>> strong = {
        {CompressorUpDown::kThresholdBelow, -40.0f}, {CompressorUpDown::kThresholdAbove, -30.0f},
        {CompressorUpDown::kRatioBelow, 4.0f},       {CompressorUpDown::kRatioAbove, 4.0f},
        {CompressorUpDown::kKneeWidth, 0.0f},        {CompressorUpDown::kBelowEnabled, 1.0f},
        {CompressorUpDown::kInputGain, 12.0f},       {CompressorUpDown::kOutputGain, -6.0f}};
    {
        // "Amount" 0: every slope is 1 and both gains are 0 dB; the band passes unchanged.
        auto settings = strong;
        settings.emplace_back(CompressorUpDown::kAmount, 0.0f);
        for (double level : {-50.0, -10.0})
        {
            Band b(settings, true);
            // Exact zero is meant: the output must equal the input bit for bit, which a gain of
            // nearly 1 would not achieve.
            EXPECT_EQ(b.SteadyGainDb(DbToAmplitude(level)), 0.0) << level;
        }
    }
    {
        // "Amount" 50: slope above 0.625 and input gain 6 dB; level -10 + 6 = -4 dB over -30 dB.
        auto settings = strong;
        settings.emplace_back(CompressorUpDown::kAmount, 50.0f);
        Band b(settings, true);
        // The slope is blended, not the ratio: 1 + 0.5 x (0.25 - 1) = 0.625, whereas half-way
        // between the ratios 1 and 4 would be 2.5, a slope of 0.4. The output gain halves to -3
        // dB, so the sum is 6 - 3 - 9.75 = -6.75 dB.
        EXPECT_NEAR(b.SteadyGainDb(DbToAmplitude(-10.0)), 6.0 - 3.0 + (0.625 - 1.0) * 26.0, 0.01);
    }
    {
        // "BelowEnabled" 0: only the downward branch acts; -50 dB stays where it is.
        auto settings = strong;
        // These entries repeat indices already in the list and take effect because Band applies
        // them later.
        settings.emplace_back(CompressorUpDown::kBelowEnabled, 0.0f);
        settings.emplace_back(CompressorUpDown::kInputGain, 0.0f);
        settings.emplace_back(CompressorUpDown::kOutputGain, 0.0f);
        Band b(settings, true);
        EXPECT_NEAR(b.SteadyGainDb(DbToAmplitude(-50.0)), 0.0, 1e-3);
        EXPECT_NEAR(b.SteadyGainDb(DbToAmplitude(-10.0)), -15.0, 0.01);
    }
}

TEST(CompressorUpDown, PeakDetectionDoesNotGate)
{
    // RMS off: the detector signal does not stop upward gain.
    Band b({{CompressorUpDown::kThresholdBelow, -40.0f},
            {CompressorUpDown::kThresholdAbove, 0.0f},
            {CompressorUpDown::kRatioBelow, 4.0f},
            {CompressorUpDown::kKneeWidth, 0.0f},
            {CompressorUpDown::kBelowEnabled, 1.0f},
            {CompressorUpDown::kRMS, 0.0f}},
           true);
    const float x = DbToAmplitude(-50.0);
    // A silent detector would close the gate in RMS mode; here the full 0.75 x 10 = 7.5 dB of
    // upward gain remains.
    EXPECT_NEAR(b.SteadyGainDb(x, x, 0.0f, 0.0f), 7.5, 0.01);
}

TEST(CompressorUpDown, MonoBandWritesOnlyOutputZero)
{
    Band b({{CompressorUpDown::kThresholdAbove, -30.0f},
            {CompressorUpDown::kRatioAbove, 2.0f},
            {CompressorUpDown::kKneeWidth, 0.0f}});
    b.rig.Disconnect(1);
    // A marker value: if the block wrote to output 1 at all, the 9 would be gone after the run.
    b.rig.FillOut(1, 9.0f);
    EXPECT_NEAR(b.SteadyGainDb(DbToAmplitude(-10.0)), -10.0, 0.01);
    EXPECT_EQ(b.comp.GetChannelCount(), 1u);
    EXPECT_EQ(b.rig.Out(1)[0], 9.0f);
}

TEST(CompressorUpDown, LinkedStereoAppliesOneGain)
{
    const float loud = DbToAmplitude(-10.0), quiet = DbToAmplitude(-40.0);
    for (float linked : {0.0f, 1.0f})
    {
        Band b({{CompressorUpDown::kThresholdAbove, -30.0f},
                {CompressorUpDown::kRatioAbove, 2.0f},
                {CompressorUpDown::kKneeWidth, 0.0f},
                {CompressorUpDown::kStereoMode, linked}});
        // The loud channel is 20 dB over the threshold, so ratio 2 takes off 10 dB. The quiet one
        // lies below the threshold and would get 0 dB by itself; when linked it takes the same -10
        // dB.
        EXPECT_NEAR(b.SteadyGainDb(loud, quiet, loud, quiet, 0), -10.0, 0.01);
        EXPECT_NEAR(AmplitudeToDb(b.rig.Out(1)[kBlock - 1] / quiet), linked > 0.5f ? -10.0 : 0.0, 0.01);
        // Meters: input -10 dB left; the right one reads 0 dB in linked mode (no pass of its own).
        EXPECT_NEAR(b.comp.GetParameterPlain(CompressorUpDown::kOutInputLevelL), -10.0, 0.01);
        EXPECT_NEAR(b.comp.GetParameterPlain(CompressorUpDown::kOutOutputLevelL), -20.0, 0.02);
        EXPECT_NEAR(b.comp.GetParameterPlain(CompressorUpDown::kOutInputLevelR), linked > 0.5f ? 0.0 : -40.0, 0.01);
    }
}

TEST(CompressorUpDown, OnlyComputeGainLeavesTheGains)
{
    Band b({{CompressorUpDown::kConfOnlyComputeGain, 1.0f},
            {CompressorUpDown::kThresholdAbove, -30.0f},
            {CompressorUpDown::kRatioAbove, 2.0f},
            {CompressorUpDown::kKneeWidth, 0.0f}});
    // The return value is ignored, because in this mode the output is a gain and dividing it by
    // the input would mean nothing. The call only settles the band: 0.5 is -6.02 dB, 23.98 dB over
    // the threshold, hence -11.99 dB.
    b.SteadyGainDb(0.5f);
    // The outputs hold the linear gain: -0.5 x (20 log10(0.5) + 30) dB.
    EXPECT_NEAR(AmplitudeToDb(b.rig.Out(0)[kBlock - 1]), -0.5 * (AmplitudeToDb(0.5) + 30.0), 0.01);
}

TEST(CompressorUpDown, OutputGainModulationInput)
{
    Band b;
    // Modulation counts in fractions of the parameter's range: 0.25 of the 48 dB between -24 and
    // 24 is 12 dB. With the default ratios of 1 nothing else changes the level.
    b.rig.Modulate(CompressorUpDown::kOutputGainModulation, 0.25f); // +12 dB over 0 dB
    EXPECT_NEAR(b.SteadyGainDb(DbToAmplitude(-60.0)), 12.0, 0.01);
}
} // namespace
