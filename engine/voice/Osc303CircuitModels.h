#pragma once

#include "engine/core/WideKernels.h"

#include <cstdint>

namespace dsp
{
class Oversampler;
}

namespace Processor
{
// JFET source follower in its saturation region, applied to every sawtooth sample: the gate sees
// h = 8.3 - 2.9 x, the output is the source voltage (in volts, not centred on zero).
class Osc303JfetStage
{
public:
    Osc303JfetStage();

    // Pinch-off voltage in volts (-5 .. 0).
    void SetPinchOffVoltage(float vp) noexcept;
    // Saturation current in amperes (1e-4 .. 0.1).
    void SetSaturationCurrent(float idss) noexcept;

    float ProcessSample(float x) const noexcept;
    // In place; any count.
    void ProcessBlock(float* samples, uint32_t count) const noexcept;

private:
    void UpdateCurrentTerms() noexcept;
    void ProcessBlockBaseline(float* samples, uint32_t count) const noexcept;
    ZORVEK_WIDE_KERNEL void ProcessBlockWide(float* samples, uint32_t count) const noexcept;

    float mVp = -1.33f;
    float mVp2 = 1.33f * 1.33f;
    float mIdss = 0.0005f;
    float mK = 5.0f;
    float mC = 10.0f;
    float mInvC = 0.1f;
    float mFourK = 20.0f;
};

// Two-junction transistor stage solved per sample with Newton's method (double precision): turns the
// JFET stage's output into the square wave. Runs on oversampled samples.
class Osc303SquareShaper
{
public:
    static constexpr double kStartV1 = 1.3095779771195513;
    static constexpr double kStartV2 = 0.7534120326231306;
    static constexpr double kStartM1 = 0.0;
    static constexpr double kStartM2 = 8.0;
    static constexpr int kMaxExtraIterations = 17;

    Osc303SquareShaper();

    // Restores the start state and computes the rate-dependent terms.
    void Prepare(double oversampledRate) noexcept;
    // Pulse-width resistance in ohms.
    void SetPulseWidthResistance(double ohms) noexcept;

    float ProcessSample(float x) noexcept;
    // In place; any count.
    void ProcessBlock(float* samples, uint32_t count) noexcept;
    // ProcessBlock on count * factor samples, then oversampler.Downsample into count samples of output, as
    // one loop: the cascade's work overlaps the solve's serial chain. The same output.
    void ProcessBlockDownsampling(float* samples, uint32_t count, dsp::Oversampler& oversampler,
                                  float* output) noexcept;

    // Double-precision counterparts of the fast power of two and the cubic logarithm.
    static double FastPow2(double y) noexcept;
    static double FastLog2Poly(double z) noexcept;

    double GetV1() const { return mState.v1; }
    double GetV2() const { return mState.v2; }
    double GetM1() const { return mState.m1; }
    double GetM2() const { return mState.m2; }
    double GetPulseWidthResistance() const { return mRpw; }
    // Sets the junction and memory state (tests and diagnostics).
    void SetState(double v1, double v2, double m1, double m2) noexcept;

private:
    // The part of a Newton evaluation that depends only on the junction voltages (and the settings): the
    // currents and the Jacobian. The residuals' terms are formed from the currents where they are used, so
    // that what one sample carries to the next stays small.
    struct Junction
    {
        double i1;
        double i2;
        double j11;
        double j12;
        double j21;
        double j22;
        double det;
        double inverseDet;
    };
    // kFast false: the reference evaluation order.
    template <bool kFast>
    [[gnu::always_inline]] inline Junction EvaluateJunction(double v1, double v2) const noexcept;
    // What one sample's solve carries to the next: the junction voltages, the memories, the junction part at
    // (v1, v2) where the next solve starts, and (kFast only) the next sample's first residuals' parts:
    // r1 = mU11 i1 + mU12 i2 + nextK1 + mF x, r2 = mU21 i1 + mU22 i2 + nextK2. Block loops run on a copy, so
    // that it stays in registers.
    struct SolveState
    {
        double v1 = kStartV1;
        double v2 = kStartV2;
        double m1 = kStartM1;
        double m2 = kStartM2;
        Junction junction {};
        double nextK1 = 0.0;
        double nextK2 = 0.0;
        bool nextValid = false;
    };
    // kFast false: the reference evaluation order.
    template <bool kFast>
    [[gnu::always_inline]] inline float Shape(float x, SolveState& state) noexcept;
    template <bool kFast>
    void ProcessBlockBaseline(float* samples, uint32_t count) noexcept;
    template <bool kFast>
    ZORVEK_WIDE_KERNEL void ProcessBlockWide(float* samples, uint32_t count) noexcept;
    template <bool kFast>
    struct ShapeInPlace;
    template <bool kFast>
    void ProcessDownsamplingBaseline(float* samples, uint32_t count, dsp::Oversampler& oversampler,
                                     float* output) noexcept;
    template <bool kFast>
    ZORVEK_WIDE_KERNEL void ProcessDownsamplingWide(float* samples, uint32_t count, dsp::Oversampler& oversampler,
                                                    float* output) noexcept;
    void UpdatePulseWidthTerms() noexcept;

    double mRate = 176400.0;
    double mRpw = 22146.762;
    double mH = 0.0, mG1 = 0.0, mM = 0.0, mG2 = 0.0, mG3 = 1.0, mG4 = 1.0, mF = 1.0;
    double mG5 = 0.0, mG6 = 0.0;
    double mS1 = 0.0, mS2 = 0.0, mS3 = 0.0, mS4 = 0.0, mS5 = 0.0, mS6 = 0.0;
    // The memory updates as sums of the currents' and the previous memory's terms.
    double mM1I1 = 0.0, mM1I2 = 0.0, mM1A = 0.0, mM2I1 = 0.0, mM2I2 = 0.0;
    // The currents' terms of the next sample's first residuals (kFast only).
    double mU11 = 0.0, mU12 = 0.0, mU21 = 0.0, mU22 = 0.0;
    // The determinant as a polynomial in the two exponentials (kFast only).
    double mDetA = 0.0, mDetB = 0.0, mDetC = 0.0, mDetD = 0.0;
    SolveState mState;
};
} // namespace Processor
