#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/DelayLineBase.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/core/XorShiftRandom.h"
#include "engine/fx/StereoEnhancer.h"

#include <array>
#include <cstdint>
#include <string>

namespace dsp
{
// Unison: up to eight copies per channel, each read from a short delay line at a position swept by
// its own slow triangle, summed, band-limited, scaled for the number of copies, widened by the
// mid/side stage and mixed with the dry signal at equal power.
// Inputs: 0 left, 1 right, 2 "Wet", 3 "Detune", 4 "MidSideMix", 5 "Rate", 6 "HPFCutoff",
// 7 "LPFCutoff" (modulations). Outputs: 0 left, 1 right.
class SuperUnison : public ModuleContainer<StereoEnhancer>
{
public:
    enum ParameterIndex : uint32_t
    {
        kMidSideMix = 0,
        kConfGainComp,
        kVoices,
        kDetune,
        kRate,
        kWet,
        kHPFCutoff,
        kLPFCutoff,
        kResetLFO,
    };
    static constexpr uint32_t kParameterCount = 9;
    static constexpr uint32_t kMaxVoices = 8;
    static constexpr uint32_t kLanes = 16;

    // The voice gain n^-0.375 of n copies (n from 1 to 8).
    static const std::array<float, kMaxVoices> kVoiceGains;
    static const std::array<float, kMaxVoices> kLeftRateMultipliers;
    static const std::array<float, kMaxVoices> kRightRateMultipliers;

    explicit SuperUnison(std::string name = "SuperUnison", uint32_t seed = ClockSeed());
    ~SuperUnison() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    uint32_t GetVoiceCount() const { return mVoiceCount; }
    float GetCurrentGain() const { return mGain; }
    int GetDelayLineLength() const { return mLines[0].mSize; }
    float GetPhase(uint32_t lane) const { return mPhases[lane % kLanes]; }

private:
    struct Biquad
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        float Run(float x)
        {
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
        void Clear() { x1 = x2 = y1 = y2 = 0.0f; }
    };

    static uint32_t LeftLane(uint32_t voice) { return 4u * (voice / 2u) + (voice % 2u); }
    static uint32_t RightLane(uint32_t voice) { return 4u * (voice / 2u) + 2u + (voice % 2u); }
    void ComputeIncrements();
    void ComputeHighPass(float hz);
    void ComputeLowPass(float hz);
    uint32_t BlockLength(const ProcessContext& context) const;
    // Plain value of an own parameter (container index) held inside its range.
    float PlainInRange(uint32_t index);

    uint32_t mVoiceCount = 5;
    uint32_t mGroupCount = 3;
    float mGain = 1.0f;
    std::array<float, kLanes> mPhases {};
    std::array<float, kLanes> mIncrements {};
    std::array<float, kLanes> mTriangles {};
    std::array<float, kLanes> mInitialPhases {};
    uint32_t mSeed;
    uint32_t mRandomState;

    float mRate = -1.0f;
    float mRightRate = 0.0f;
    float mBlockOverRate = 0.0f;
    float mSampleRate = 44100.0f;
    uint32_t mMaxBlockSize = 0;
    float mHighPassHz = -1.0f;
    float mLowPassHz = -1.0f;
    float mMaxDelay = 1.0f;

    DelayLineBase<float> mLines[2];
    Biquad mHighPass[2];
    Biquad mLowPass[2];

    std::array<SmootherInterpLPF, kLanes> mVoiceSmoothers;
    SmootherLPF mDetuneSmoother {0.2, 1};
    SmootherInterpLPF mWetSmoother {0.01, 1};
    SmootherSRL mHighPassSlew {0.05f, 1.0f, 1};
    SmootherLPF mLowPassSmoother {0.05, 1};

    AlignedFloatVector mStorage;
    float* mVoiceBuffers[kLanes] = {};
    float* mDetune = nullptr;
    float* mWetGain = nullptr;
    float* mWet[2] = {};
    float* mScratch[2] = {};
    float* mSilence = nullptr;
};
} // namespace dsp
