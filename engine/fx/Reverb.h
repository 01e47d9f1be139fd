#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/fx/DattorroCore.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Stereo plate reverb: the dry input, low- and high-passed and summed to mono, feeds the tank; the
// tank's stereo output is mixed with the unfiltered dry input by an equal-power law, with a width
// control and an output gain.
// Inputs: 0 and 1 dry left and right; modulation of 2 "Wet", 3 "LPBandWith", 4 "HPBandWith",
// 10 "MSMix"; 5 to 9 go to the tank's inputs 1 to 5. Outputs: 0 left, 1 right.
// Parameters 0 to 12 are the tank's, 13 to 17 the reverb's own.
class Reverb : public ModuleContainer<DattorroCore>
{
public:
    static constexpr uint32_t kParameterCount = kChildParameterCount + 5;

    enum ParameterIndex : uint32_t
    {
        kLPBandWith = kChildParameterCount,
        kHPBandWith,
        kWet,
        kOutputGain,
        kMSMix,
    };

    enum Input : uint32_t
    {
        kInLeft = 0,
        kInRight = 1,
        kInWet = 2,
        kInLowpass = 3,
        kInHighpass = 4,
        kInFirstTank = 5, // 5 to 9
        kInMSMix = 10,
    };

    explicit Reverb(std::string name = "Reverb");
    ~Reverb() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    // The memory of the tank's delay lines (DelayLineMemory).
    template <typename F>
    void ForEachLineMemory(F&& f)
    {
        Tank().ForEachLineMemory(f);
    }
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    DattorroCore& Tank() { return Child<0>(); }
    float GetLinearGain() const { return mLinearGain; }

private:
    float OwnPlain(uint32_t index);
    float OwnModulated(const ProcessContext& context, uint32_t index, uint32_t input);
    void ComputeLowpass(float frequency);
    void ComputeHighpass(float frequency);

    struct FirstOrder
    {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float a1 = 0.0f;
    };

    float mFs = 29761.0f;
    uint32_t mCapacity = 0;
    float mLowpassCutoff = 0.0f;
    float mHighpassCutoff = 0.0f;
    FirstOrder mLowpass;
    FirstOrder mHighpass;
    float mLowpassState[2] = {};
    float mHighpassState[2] = {};
    float mLinearGain = 1.0f;
    SmootherLPF mGainSmoother {0.002, 1};
    SmootherInterpLPF mWetAngleSmoother {0.002, 1};
    SmootherInterpLPF mWidthSmoother {0.002, 1};
    bool mLowpassModulated = false;
    bool mHighpassModulated = false;
    bool mFirstBlock = true;

    AlignedFloatVector mBufferStorage;
    float* mWetAngle = nullptr;
    float* mMono = nullptr;
    float* mFilteredL = nullptr;
    float* mFilteredR = nullptr;
    float* mWetL = nullptr;
    float* mWetR = nullptr;
    float* mWidth = nullptr;
    // Sine and cosine of the wet angle; a silent input stands in for an absent one.
    AlignedFloatVector mScratchStorage;
    float* mSine = nullptr;
    float* mCosine = nullptr;
    float* mSilence = nullptr;
};
} // namespace dsp
