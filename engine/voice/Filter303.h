#pragma once

// The voice's resonant low-pass: a component-level model of a four-pole transistor ladder with an
// exponential cutoff converter, input and feedback coupling networks, capacitor stages of 33, 33, 33 and
// 18 nF, a tanh differential output stage and a feedback path through the resonance pot and the
// bass-compensation capacitor. Capacitors are integrated with a damped trapezoidal rule.
//
// Inputs: 0 audio, 1 cutoff control (first sample of each block), 2 "Resonance" modulation.
// Output 0: the filtered audio. Runs internally oversampled when given a rate below 176400 Hz.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Oversampler.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/core/WideKernels.h"

#include <cstdint>
#include <string>

namespace Processor
{
class FilterEnv303;

class Filter303 : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 3;
    enum ParameterIndex : uint32_t
    {
        kResonance = 0,
        kBassBoost = 1,
        kConfMaxResonance = 2,
    };
    enum Input : uint32_t
    {
        kInAudio = 0,
        kInCutoff = 1,
        kInResonance = 2,
    };

    explicit Filter303(std::string name = "Filter303");
    ~Filter303() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    // The next Process also downsamples its output through stage into output (a factor fewer samples),
    // inside the solve's loop, so that the cascade's work overlaps the solve's serial chain. The output
    // is that of stage.Downsample on the filter's output.
    void DownsampleNextOutput(dsp::Oversampler& stage, float* output) noexcept;
    // Whether the last Process wrote the downsampled output; ends the request either way.
    bool FinishDownsampledOutput() noexcept;

    // The next Process steps the envelope's deferred samples (FilterEnv303::DeferLaterSamples) beside its solve,
    // a part before each internal sample; the envelope's owner finishes what is left.
    void StepBesideNextProcess(FilterEnv303* envelope) noexcept { mBeside = envelope; }

    // 1, 2 or 4.
    uint32_t GetInternalFactor() const { return mFactor; }
    // The bass-compensation capacitance in farads.
    float GetBassCapacitance() const { return mCb; }

private:
    // Per-sample coefficient buffers, in allocation order.
    enum Lane : uint32_t
    {
        kLaneResonance,
        kLaneCutoff,
        // cutoff set
        kLaneVE,
        kLaneGD,
        kLaneS,
        kLaneP2,
        kLaneP3,
        kLaneP4,
        kLaneK0,
        kLaneK1,
        kLaneA1,
        kLaneB1,
        kLaneC1,
        kLaneK2,
        kLaneD2,
        kLaneE2,
        kLaneF2,
        kLaneG2,
        kLaneH3,
        kLaneL3,
        kLaneM3,
        kLaneO3,
        kLaneQ,
        // resonance set
        kLaneR1,
        kLaneR2,
        kLaneR3,
        kLaneR4,
        kLaneR5,
        kLaneR6,
        kLaneR7,
        kLaneR8,
        kLaneCount
    };
    static_assert(kLaneCount == 31);

    void ComputeRateConstants();
    void ComputeBassBoost();
    // d, G1..G3 and B1..B9 for the capacitance Cb at the current internal rate.
    void ComputeBassConstants(float Cb);
    void ComputeFeedbackTrim();
    void ComputeResonanceCoefficients(uint32_t count);
    void ComputeCutoffCoefficients(uint32_t count);
    // The cutoff sets of samples i .. i + 3 (i a multiple of four).
    [[gnu::always_inline]] inline void ComputeCutoffGroup(uint32_t i);
    // The group's work in four stages, each reading what the ones before it stored; run in turn before each
    // sample of the group ahead, so that no stage's chain stalls the solve for long.
    static constexpr uint32_t kCutoffStages = 4;
    [[gnu::always_inline]] inline void ComputeCutoffStage(uint32_t stage, uint32_t i);
    // While the ramp stays flat, computes the cutoff set once for the whole buffer (or keeps the one computed
    // for the same value) and returns true; false when the ramp moves and the sets are still to be computed.
    bool UpdateCutoffCoefficients(uint32_t count);
    // One sample of the ladder at the internal rate with the coefficients of sample i.
    // kFast false: the reference evaluation order.
    // The input and feedback coupling networks of one sample and the differential pair's exponent (clamped);
    // y1 is the input side.
    [[gnu::always_inline]] inline float CoupledPairExponent(float x, float& y1);
    // The output network of one sample for the pair's output vout; returns the filter's output.
    [[gnu::always_inline]] inline float OutputNetwork(float vout, uint32_t i);
    template <bool kFast>
    float SolveSample(float x, uint32_t i);
    // SolveSample's fast form: the two sides of the ladder side by side in vector registers; one body, compiled
    // for the baseline and for the wider instruction set (engine/core/WideKernels.h).
    template <bool kWide>
    [[gnu::always_inline]] inline float SolvePaired(float x, uint32_t i);
    float SolvePairedSample(float x, uint32_t i);
    ZORVEK_WIDE_KERNEL float SolvePairedSampleWide(float x, uint32_t i);
    template <bool kFast>
    void SolveBlock(const float* in, float* out, uint32_t blockSize, uint32_t count, bool interleaved);
    // Output sample i of SolveBlock, with the same steps; 0 from blockSize on.
    template <bool kFast>
    [[gnu::always_inline]] inline void SolveBlockSample(const float* in, float* out, uint32_t i, uint32_t blockSize,
                                                        uint32_t count, bool interleaved);
    template <bool kFast>
    struct SolveStep;
    template <bool kFast>
    void SolveBlockDownsampling(const float* in, float* out, uint32_t blockSize, uint32_t count, bool interleaved,
                                uint32_t outputCount);
    // The same loop compiled for the wider instruction set (its cutoff groups and cascade in fewer
    // instructions beside the solve's chain).
    ZORVEK_WIDE_KERNEL void SolveBlockDownsamplingWide(const float* in, float* out, uint32_t blockSize, uint32_t count,
                                                       bool interleaved, uint32_t outputCount);
    void ResetState();

    // rate constants
    uint32_t mFactor = 4;
    float mRate = 44100.0f;
    float mInternalRate = 176400.0f;
    float mF = 0.0f; // 1.1675 x internal rate
    float mD = 0.0f;
    float mG1 = 0.0f;
    float mG2 = 0.0f;
    float mG3 = 0.0f;
    float mInA = 0.0f; // input coupling
    float mInC = 0.0f;
    float mFbP = 0.0f; // feedback coupling
    float mFbG = 0.0f;
    float mM1 = 0.0f; // ladder input stage
    float mI1 = 0.0f;
    float mO1 = 0.0f;
    float mU1 = 0.0f;
    float mR1 = 0.0f;
    float mQ0 = 0.0f; // ladder bias terms
    float mS0 = 0.0f;
    float mT0 = 0.0f;
    float mU0 = 0.0f;
    // bass compensation
    float mCb = 1e-8f;
    float mB[10] = {}; // B1 .. B9 at their own index
    // feedback trim
    float mK = 0.9661f;

    // state
    float mH1 = -0.0189171f;
    float mH2 = 0.0f;
    // The ladder's six states (A .. F, two values each) in pairs of the two sides: (A1, B1), (A2, B2), (C1, D1),
    // (C2, D2), (E1, F1), (E2, F2).
    alignas(16) double mLadder[6][2] = {};
    float mOut[4][2] = {}; // (O1a, O1b) .. (O4a, O4b)
    float mFeedback = 0.0f;

    dsp::SmootherLPF mResonanceSmoother {0.005, 1};
    dsp::SmootherInterp mCutoffRamp;
    bool mResonanceMoving = true;
    // The resonance set holds values for mResonanceValidCount samples of one settled resonance.
    uint32_t mResonanceValidCount = 0;
    // The cutoff set holds values for mCutoffValidCount samples of the flat cutoff mCutoffValidBits.
    uint32_t mCutoffValidCount = 0;
    uint32_t mCutoffValidBits = 0;

    uint32_t mCapacity = 0;
    dsp::AlignedFloatVector mStorage;
    float* mLanes[kLaneCount] = {};
    // What the first cutoff stage passes on besides the lanes: the transistors' conductance and term.
    alignas(16) float mCutoffCarry[2][4] = {};

    dsp::Oversampler mOversampler {4};
    // The downsampled output asked for the next Process, and whether the last one wrote it.
    dsp::Oversampler* mOutputStage = nullptr;
    float* mDownsampledOutput = nullptr;
    bool mDownsampled = false;
    // The fast solve runs its wide form (set at each block).
    bool mWide = false;
    // The envelope stepped beside the next Process.
    FilterEnv303* mBeside = nullptr;
};
} // namespace Processor
