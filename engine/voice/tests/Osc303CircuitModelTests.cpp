#include "engine/voice/Osc303CircuitModels.h"

#include "engine/core/Oversampler.h"
#include "engine/core/WideKernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using Processor::Osc303JfetStage;
using Processor::Osc303SquareShaper;

namespace
{
// Source voltage of the follower in saturation, in double precision.
double JfetReference(double x, double vp, double idss)
{
    const double h = 8.3 - 2.9 * x;
    const double k = idss * 10000.0;
    const double c = 2.0 * k;
    return (vp * std::sqrt(vp * vp - 4.0 * k * vp + 4.0 * k * h) - c * vp + vp * vp + c * h) / c;
}

// Shaper output for a sawtooth of `hz` through the JFET stage; the second half of `seconds`.
std::vector<float> ShapedSawtooth(double rate, double hz, double pulseWidthOhms, double seconds = 0.2)
{
    Osc303JfetStage jfet;
    Osc303SquareShaper shaper;
    shaper.Prepare(rate);
    shaper.SetPulseWidthResistance(pulseWidthOhms);
    const auto n = static_cast<size_t>(rate * seconds);
    std::vector<float> out;
    for (size_t i = 0; i < n; ++i)
    {
        const double phase = std::fmod(static_cast<double>(i) * hz / rate, 1.0);
        const float y = shaper.ProcessSample(jfet.ProcessSample(static_cast<float>(2.0 * phase - 1.0)));
        if (i >= n / 2)
            out.push_back(y);
    }
    return out;
}

struct ScopedWideKernels
{
    explicit ScopedWideKernels(bool wide) { dsp::cpu::AllowWideKernels(wide); }
    ~ScopedWideKernels() { dsp::cpu::AllowWideKernels(true); }
};

struct ScopedReferenceArithmetic
{
    ScopedReferenceArithmetic() { dsp::cpu::AllowFastArithmetic(false); }
    ~ScopedReferenceArithmetic() { dsp::cpu::AllowFastArithmetic(true); }
};

// A sawtooth through the JFET stage with the shaper's settings changed on the way: pulse-width steps, a
// runaway state and an infinite input; compare(i, x) runs each sample.
template <class Compare>
void PlayChangingSawtooth(double rate, Osc303SquareShaper& a, Osc303SquareShaper& b, Compare&& compare)
{
    Osc303JfetStage jfet;
    for (Osc303SquareShaper* s : {&a, &b})
        s->Prepare(rate);
    for (int i = 0; i < 40000; ++i)
    {
        if (i % 5000 == 0)
            for (Osc303SquareShaper* s : {&a, &b})
                s->SetPulseWidthResistance(15000.0 + 3000.0 * static_cast<double>(i / 5000 % 6));
        if (i == 12345)
            for (Osc303SquareShaper* s : {&a, &b})
                s->SetState(2.0, 3.0, s->GetM1(), s->GetM2());
        const double phase = std::fmod(static_cast<double>(i) * 97.0 / rate, 1.0);
        float x = jfet.ProcessSample(static_cast<float>(2.0 * phase - 1.0));
        if (i == 30000)
            x = std::numeric_limits<float>::infinity();
        compare(i, x);
    }
}

double DutyCycle(const std::vector<float>& x)
{
    float lo = x[0];
    float hi = x[0];
    for (float v : x)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    size_t above = 0;
    for (float v : x)
        above += v > 0.5f * (lo + hi) ? 1 : 0;
    return static_cast<double>(above) / static_cast<double>(x.size());
}
} // namespace

// The block path gives ProcessSample's results bit for bit, on both kernels, for any count (whole groups
// of four and eight and the rest), across the settings' range and through inputs that leave the saturation
// region (radicand at or below zero) and non-finite ones.
TEST(Osc303JfetStage, BlockIsTheSampleFormBitForBit)
{
    std::vector<float> input;
    for (float x = -40.0f; x < 40.0f; x += 0.0371f)
        input.push_back(x);
    for (float x : {0.0f, -0.0f, 1e-40f, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        input.push_back(x);
    for (const bool wide : {true, false})
    {
        const ScopedWideKernels kernels(wide);
        for (const float vp : {-5.0f, -1.33f, -0.2f, 0.0f})
            for (const float idss : {1e-4f, 0.0005f, 0.1f})
            {
                Osc303JfetStage jfet;
                jfet.SetPinchOffVoltage(vp);
                jfet.SetSaturationCurrent(idss);
                for (const uint32_t count : {static_cast<uint32_t>(input.size()), 15u, 7u, 3u})
                {
                    std::vector<float> block(input.begin(), input.begin() + count);
                    jfet.ProcessBlock(block.data(), count);
                    for (uint32_t i = 0; i < count; ++i)
                        ASSERT_EQ(std::bit_cast<uint32_t>(block[i]),
                                  std::bit_cast<uint32_t>(jfet.ProcessSample(input[i])))
                            << "x " << input[i] << " vp " << vp << " idss " << idss << " wide " << wide;
                }
            }
    }
}

TEST(Osc303JfetStage, SourceFollowerAtPrintedPoints)
{
    Osc303JfetStage jfet;
    jfet.SetPinchOffVoltage(0.0f);
    // Pinch-off 0: the gate voltage passes: -1 -> 11.2 V, +1 -> 5.4 V.
    EXPECT_NEAR(jfet.ProcessSample(-1.0f), 11.2f, 1e-5f);
    EXPECT_NEAR(jfet.ProcessSample(1.0f), 5.4f, 1e-5f);
    EXPECT_NEAR(jfet.ProcessSample(0.0f), 8.3f, 1e-5f);

    struct Case
    {
        float vp;
        float idss;
    };
    for (const Case c : {Case {-1.33f, 0.0005f}, Case {-5.0f, 0.0001f}, Case {-0.2f, 0.1f}, Case {-3.0f, 0.002f}})
    {
        jfet.SetPinchOffVoltage(c.vp);
        jfet.SetSaturationCurrent(c.idss);
        for (const float x : {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f})
        {
            const double expected = JfetReference(x, c.vp, c.idss);
            EXPECT_NEAR(jfet.ProcessSample(x), expected, 2e-5 * std::fabs(expected)) << c.vp << " " << c.idss;
        }
    }
    // The construction values: -1.33 V, 0.5 mA.
    Osc303JfetStage fresh;
    EXPECT_NEAR(fresh.ProcessSample(0.0f), JfetReference(0.0, -1.33, 0.0005), 1e-5);

    // Block form is the sample form.
    float block[6] = {-1.0f, -0.6f, -0.2f, 0.2f, 0.6f, 1.0f};
    fresh.ProcessBlock(block, 6);
    EXPECT_EQ(block[5], fresh.ProcessSample(1.0f));
}

TEST(Osc303SquareShaper, PreparationRestoresTheStartState)
{
    Osc303SquareShaper shaper;
    shaper.Prepare(352800.0);
    shaper.SetPulseWidthResistance(25100.0);
    for (int i = 0; i < 100; ++i)
        shaper.ProcessSample(9.0f);
    EXPECT_NE(shaper.GetV1(), Osc303SquareShaper::kStartV1);
    shaper.Prepare(352800.0);
    EXPECT_EQ(shaper.GetV1(), 1.3095779771195513);
    EXPECT_EQ(shaper.GetV2(), 0.7534120326231306);
    EXPECT_EQ(shaper.GetM1(), 0.0);
    EXPECT_EQ(shaper.GetM2(), 8.0);
    EXPECT_EQ(shaper.GetPulseWidthResistance(), 25100.0);
}

// The power of two is the cubic mantissa scaled by ldexp, bit for bit, over the whole range: the edges of
// the clamp, whole numbers of either sign, the top of the exponent range and beyond it.
TEST(Osc303SquareShaper, FastPow2IsTheLdexpFormBitForBit)
{
    const auto reference = [](double y) {
        if (!(y >= -126.0))
            return 0.0;
        double e = std::trunc(y);
        if (y < 0.0)
            e -= 1.0;
        const double f = y - e;
        const double mantissa = ((0.07944154167983575 * f + 0.2274112777602189) * f + 0.6931471805599453) * f + 1.0;
        return std::ldexp(mantissa, static_cast<int>(e < 2000.0 ? e : 2000.0));
    };
    std::vector<double> ys = {-126.0,
                              -125.9999999,
                              -1.0,
                              -0.5,
                              -0.0,
                              0.0,
                              1e-300,
                              0.5,
                              1.0,
                              1022.999,
                              1023.0,
                              1023.9999999,
                              1024.0,
                              1999.5,
                              2000.0,
                              1e300,
                              std::numeric_limits<double>::infinity()};
    for (double y = -126.0; y < 1100.0; y += 0.0137)
        ys.push_back(y);
    for (double y : ys)
    {
        const double expected = reference(y);
        EXPECT_EQ(std::bit_cast<uint64_t>(Osc303SquareShaper::FastPow2(y)), std::bit_cast<uint64_t>(expected)) << y;
    }
    EXPECT_EQ(Osc303SquareShaper::FastPow2(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(Osc303SquareShaper, DoublePrecisionHelpers)
{
    EXPECT_EQ(Osc303SquareShaper::FastPow2(0.0), 1.0);
    EXPECT_EQ(Osc303SquareShaper::FastPow2(3.0), 8.0);
    EXPECT_EQ(Osc303SquareShaper::FastPow2(-126.5), 0.0);
    // A negative whole number takes the fraction 1: 2^-3 x (1 + 0.6931... + 0.2274... + 0.0794...).
    EXPECT_NEAR(Osc303SquareShaper::FastPow2(-2.0), 0.25, 1e-8);
    for (double y = -30.0; y < 30.0; y += 0.013)
        EXPECT_NEAR(Osc303SquareShaper::FastPow2(y) / std::exp2(y), 1.0, 7e-4) << y;
    for (double z = 1.0; z < 1e15; z *= 3.7)
        EXPECT_NEAR(Osc303SquareShaper::FastLog2Poly(z), std::log2(z), 6e-3) << z;

    // The junction limiters continue the identity at their thresholds.
    const double v1 = 1.4095779771195514;
    const double v2 = 0.8534120326231306;
    EXPECT_NEAR(0.032023399741869456 * std::log2(1.0 + 12629487487854.857 * v1), v1, 1e-3);
    EXPECT_NEAR(0.0196410185083466 * std::log2(1.0 + 14084596830315.25 * v2), v2, 1e-3);
}

TEST(Osc303SquareShaper, CandidatesAboveTheLimitAreLimitedBeforeTheNextStep)
{
    // From V1 = 2 the exponential junction makes plain Newton steps crawl (about 1/31 V each); the
    // limiter brings the solve back within the 18 evaluations of one sample.
    Osc303JfetStage jfet;
    const float x = jfet.ProcessSample(0.0f);
    Osc303SquareShaper normal;
    Osc303SquareShaper runaway;
    for (Osc303SquareShaper* s : {&normal, &runaway})
    {
        s->Prepare(352800.0);
        s->SetPulseWidthResistance(25100.0);
    }
    runaway.SetState(2.0, Osc303SquareShaper::kStartV2, 0.0, 8.0);
    normal.ProcessSample(x);
    runaway.ProcessSample(x);
    EXPECT_NEAR(runaway.GetV1(), normal.GetV1(), 1e-4);
    EXPECT_NEAR(runaway.GetV2(), normal.GetV2(), 1e-4);
    EXPECT_LT(runaway.GetV1(), 1.4095779771195514);
}

TEST(Osc303SquareShaper, SquareFromTheSawtoothWithPulseWidthControl)
{
    const auto narrow = ShapedSawtooth(352800.0, 110.0, 15000.0);
    const auto standard = ShapedSawtooth(352800.0, 110.0, 25100.0);
    const auto wide = ShapedSawtooth(352800.0, 110.0, 30000.0);
    // The transistor off: (0 x 10000 + 5.333) x 1.1481537.
    float lowest = standard[0];
    float highest = standard[0];
    for (float v : standard)
    {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_NEAR(lowest, 5.333f * 1.1481537f, 1e-3f);
    EXPECT_GT(highest - lowest, 2.0f);
    // The pulse-width resistance moves the duty cycle.
    EXPECT_GT(DutyCycle(narrow), DutyCycle(standard) + 0.03);
    EXPECT_GT(DutyCycle(standard), DutyCycle(wide) + 0.01);
    EXPECT_GT(DutyCycle(standard), 0.3);
    EXPECT_LT(DutyCycle(standard), 0.7);
}

TEST(Osc303SquareShaper, HostileInputKeepsStateAndOutputFinite)
{
    Osc303SquareShaper shaper;
    shaper.Prepare(176400.0);
    shaper.SetPulseWidthResistance(std::numeric_limits<double>::quiet_NaN());
    const float inputs[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f,
                            -1e30f,
                            0.0f,
                            50.0f,
                            -50.0f,
                            8.0f};
    for (int round = 0; round < 20; ++round)
        for (const float x : inputs)
        {
            const float y = shaper.ProcessSample(x);
            ASSERT_TRUE(std::isfinite(y)) << x;
            ASSERT_TRUE(std::isfinite(shaper.GetV1()) && std::isfinite(shaper.GetV2()));
            ASSERT_TRUE(std::isfinite(shaper.GetM1()) && std::isfinite(shaper.GetM2()));
        }
    // It still shapes afterwards.
    Osc303JfetStage jfet;
    for (int i = 0; i < 2000; ++i)
        EXPECT_TRUE(std::isfinite(shaper.ProcessSample(jfet.ProcessSample(i % 100 < 50 ? -1.0f : 1.0f))));
}

// Each sample's solve starts from the junction evaluation the previous sample ended on: a shaper that
// evaluates its junction afresh before every sample (SetState of its own state) gives the same output and
// state bit for bit, through pulse-width changes, a runaway state and hostile input.
TEST(Osc303SquareShaper, KeptJunctionEvaluationIsAFreshOneBitForBit)
{
    const ScopedReferenceArithmetic reference;
    for (const double rate : {176400.0, 352800.0, 705600.0})
    {
        Osc303SquareShaper kept;
        Osc303SquareShaper fresh;
        const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
        PlayChangingSawtooth(rate, kept, fresh, [&](int i, float x) {
            fresh.SetState(fresh.GetV1(), fresh.GetV2(), fresh.GetM1(), fresh.GetM2());
            const float a = kept.ProcessSample(x);
            const float b = fresh.ProcessSample(x);
            ASSERT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b)) << "sample " << i << " rate " << rate;
            ASSERT_EQ(bits(kept.GetV1()), bits(fresh.GetV1())) << i;
            ASSERT_EQ(bits(kept.GetV2()), bits(fresh.GetV2())) << i;
            ASSERT_EQ(bits(kept.GetM1()), bits(fresh.GetM1())) << i;
            ASSERT_EQ(bits(kept.GetM2()), bits(fresh.GetM2())) << i;
        });
    }
}

// The fast solve (residuals from the last update's parts, the expanded determinant, the shorter power of
// two) rounds differently from the reference but solves the same equations: its junction voltages stay
// within rounding of the reference's and its output within a float's last bit, through the same changes.
TEST(Osc303SquareShaper, FastSolveStaysWithinRoundingOfTheReference)
{
    for (const double rate : {176400.0, 352800.0, 705600.0})
    {
        Osc303SquareShaper fast;
        Osc303SquareShaper exact;
        PlayChangingSawtooth(rate, fast, exact, [&](int i, float x) {
            const float a = fast.ProcessSample(x);
            float b = 0.0f;
            {
                const ScopedReferenceArithmetic reference;
                b = exact.ProcessSample(x);
            }
            ASSERT_LE(std::fabs(a - b), 1e-6f * std::fabs(b)) << "sample " << i << " rate " << rate;
            ASSERT_NEAR(fast.GetV1(), exact.GetV1(), 1e-12) << i;
            ASSERT_NEAR(fast.GetV2(), exact.GetV2(), 1e-12) << i;
        });
    }
}

// The shaper run inside the downsampler's loop gives what shaping the whole block and then downsampling it
// gives, bit for bit, on both kernels and in either arithmetic, block after block (the shaper's and the
// cascade's states carried across).
TEST(Osc303SquareShaper, ShapingInsideTheDownsamplerIsShapingTheBlockFirst)
{
    constexpr uint32_t kFactor = 2;
    constexpr uint32_t kCount = 61;
    const auto compare = [](bool wide) {
        const ScopedWideKernels kernels(wide);
        Osc303JfetStage jfet;
        Osc303SquareShaper fused;
        Osc303SquareShaper plain;
        dsp::Oversampler fusedDown(kFactor);
        dsp::Oversampler plainDown(kFactor);
        for (Osc303SquareShaper* s : {&fused, &plain})
            s->Prepare(352800.0);
        uint32_t sample = 0;
        for (int block = 0; block < 40; ++block)
        {
            std::vector<float> fusedIn(kCount * kFactor);
            for (float& x : fusedIn)
            {
                const double phase = std::fmod(static_cast<double>(sample++) * 131.0 / 352800.0, 1.0);
                x = jfet.ProcessSample(static_cast<float>(2.0 * phase - 1.0));
            }
            std::vector<float> plainIn = fusedIn;
            std::vector<float> fusedOut(kCount);
            std::vector<float> plainOut(kCount);
            fused.ProcessBlockDownsampling(fusedIn.data(), kCount, fusedDown, fusedOut.data());
            plain.ProcessBlock(plainIn.data(), kCount * kFactor);
            plainDown.Downsample(plainIn.data(), plainOut.data(), kCount);
            for (uint32_t i = 0; i < kCount; ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(fusedOut[i]), std::bit_cast<uint32_t>(plainOut[i]))
                    << "block " << block << " sample " << i << " wide " << wide;
            for (uint32_t j = 0; j < kCount * kFactor; ++j)
                ASSERT_EQ(std::bit_cast<uint32_t>(fusedIn[j]), std::bit_cast<uint32_t>(plainIn[j])) << j;
        }
    };
    for (const bool wide : {true, false})
    {
        compare(wide);
        const ScopedReferenceArithmetic reference;
        compare(wide);
    }
}
