#pragma once

// The filter envelope: on each trigger a short attack to a fixed level, then a decay from two diode
// networks whose time constants follow "Decay", scaled and offset through tables of "Cutoff", "EnvMod"
// and "Accent". On accented notes a third network, driven by the resonance setting and "AccentAttack",
// adds the accent sweep.
//
// Inputs (modulation): 0 "Decay", 1 "Cutoff", 2 "Resonance", 3 "EnvMod", 4 "Accent".
// Outputs: 0 the ladder filter's cutoff control, 1 the accent level for the amplitude envelope.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace Processor
{
class FilterEnv303 : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 11;
    enum ParameterIndex : uint32_t
    {
        kTrigIn = 0,
        kDecay = 1,
        kCutoff = 2,
        kResonance = 3,
        kEnvMod = 4,
        kCutoffExtend = 5,
        kAccentFilterCutoff = 6,
        kAccentFilterGain = 7,
        kAccent = 8,
        kAccentAttack = 9,
        kAccentOn = 10,
    };
    enum Input : uint32_t
    {
        kInDecay = 0,
        kInCutoff = 1,
        kInResonance = 2,
        kInEnvMod = 3,
        kInAccent = 4,
    };
    enum Stage : uint32_t
    {
        kIdle = 0,
        kAttack = 1,
        kDecayStage = 2,
    };

    static constexpr float kAttackTime = 0.00135f;
    static constexpr float kDecayEnd = 10.0f;

    // A 5 x 5 table on the grid 0, 0.25 .. 1: rows by the first argument, columns by the second.
    using Table = std::array<std::array<float, 5>, 5>;
    static const Table kEnvelopeScale;   // rows "EnvMod", columns "Cutoff"
    static const Table kSweepTarget;     // rows "EnvMod", columns "Cutoff"
    static const Table kAccentGain;      // rows "Accent", columns "Cutoff"
    static const Table kAccentResonance; // rows "Resonance", columns normalised "AccentAttack"
    // Bilinear lookup; both arguments clamped to 0..1.
    static float Lookup(const Table& table, float row, float column);

    explicit FilterEnv303(std::string name = "FilterEnv303");
    ~FilterEnv303() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    // The next Process renders only the block's first sample (what the filter and the amplitude envelope
    // read at once); StepBeside takes the rest a part at a time, FinishLaterSamples whatever is left. Both
    // outputs and the state are then those of the whole block rendered at once.
    void DeferLaterSamples() noexcept;
    void StepBeside() noexcept;
    void FinishLaterSamples() noexcept;

    uint32_t GetStage() const { return mStage; }
    float GetDecayVoltage() const { return mV1; }
    // The accent scale of the current block (gain x resonance factors x accent gain x 0.00568173).
    float GetAccentScale() const { return mAccentScale; }

private:
    // The block quantities from the smoothed values of this block.
    void ComputeBlock(float cutoff, float envMod, float accent, float resonance, float decay, float decayNorm);
    void SetupResonanceNetwork(float x);
    void Trigger();
    static float ReleaseTime(float t) { return t > 1e-12f ? t : 1e-12f; }
    // One sample in four parts: the attack or the first decay network, the second decay network, the accent
    // network's exponent terms, its step and the outputs.
    [[gnu::always_inline]] inline void StepStage(uint32_t i);
    [[gnu::always_inline]] inline void StepSecondNetwork(uint32_t i);
    [[gnu::always_inline]] inline void StepAccentNetwork();
    [[gnu::always_inline]] inline void StepOutput(uint32_t i);

    float mRate = 44100.0f;
    float mInvRate = 1.0f / 44100.0f;
    uint32_t mBlockSize = 4;

    // once-per-block smoothers
    dsp::SmootherLPF mSC {0.005};
    dsp::SmootherLPF mSE {0.005};
    dsp::SmootherLPF mSR {0.005};
    dsp::SmootherLPF mSA {0.005};
    dsp::SmootherLPF mSD {0.005};
    dsp::SmootherLPF mSN {0.005};
    // per-sample smoothers
    dsp::SmootherLPF mSAt {kAttackTime};
    dsp::SmootherLPF mSX {0.31875};
    dsp::SmootherLPF mSB {0.005};
    dsp::SmootherLPF mSS {0.005};

    // block quantities
    float mLo = 0.021310205f;
    float mHi = 0.113f;
    float mAG = 0.0f;
    float mBase = 0.0f;
    float mOff = 0.0f;
    float mSweep = 0.0f;
    float mAccentGain = 0.0f;
    float mResonanceFactor = 0.0f; // rq
    float mCa = 3e-7f;
    float mAccentScale = 0.0f;
    float mY1 = 0.0f, mG1 = 0.0f, mK1 = 0.0f, mM1 = 0.0f, mZ1 = 0.0f;
    float mC2a = 0.0f, mTau2 = 1.0f, mY2 = 0.0f, mG2 = 0.0f, mK2 = 0.0f, mM2 = 0.0f, mZ2 = 0.0f;
    float mTrel = 0.206f;
    float mEnvGain = 0.75f;
    static constexpr float kC2b = 0.3876f;
    // resonance network
    float mRp = 0.0f, mRq = 0.0f, mKo = 0.0f, mKu = 0.0f, mKt = -1.0f, mKz = 0.0f;
    // What the block quantities were last computed from (bits).
    using BlockInputs = std::array<uint32_t, 12>;
    BlockInputs mBlockInputs {};
    bool mBlockInputsValid = false;

    // envelope state
    uint32_t mStage = kIdle;
    float mTA = 0.0f;
    float mTD = 0.0f;
    float mV1 = 0.0f;
    float mV2 = 0.0f;
    float mVr = 0.0f;
    bool mAccentOn = false;

    // The block being rendered: its buffers, the samples still to step and what one part passes the next.
    struct Loop
    {
        float* cutoffOut = nullptr;
        float* accentOut = nullptr;
        const float* charge = nullptr;
        uint32_t next = 0;
        uint32_t end = 0;
        uint32_t part = 0;
        float networkDenominator = 1.0f;
        float c = 0.0f, d = 0.0f;
        float v = 0.0f, A = 0.0f, B = 0.0f, input = 0.0f;
        bool computed = false;
        bool secondNetwork = false;
        bool reuse = false;
        bool settled = false;
        uint32_t settledInput = 0;
        float settledTp = 0.0f;
    };
    Loop mLoop;
    bool mDeferRequested = false;

    dsp::AlignedFloatVector mStorage;
    float* mAccentBuffer[1] = {nullptr};
    uint32_t mCapacity = 0;
};
} // namespace Processor
