#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/DelayLineBase.h"
#include "engine/core/DelayLineMemory.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/fx/AllpassDelayLine.h"

#include <cstdint>
#include <string>

namespace dsp
{
// The plate-reverb tank: pre-delay, four input diffusers and a figure-of-eight of two halves, each with
// a modulated all-pass, a delay, a damping low-pass and a second all-pass, read by fourteen output
// taps. Lengths and taps are given at 29761 Hz and scaled by the rate and by "E_Size".
// Inputs: 0 mono audio, 1 to 4 modulation of "Decay", "E_Size", "Predelay", "Damping", 5 a size
// offset (0.1 per unit). Outputs: 0 left, 1 right, written unscaled.
class DattorroCore : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 13;

    enum ParameterIndex : uint32_t
    {
        kPredelay = 0,
        kId1,
        kId2,
        kDecay,
        kDd1,
        kDd2,
        kDamping,
        kExcursion,
        kMkFosc,
        kMdFosc,
        kSize,
        kSmoothTimeDelay,
        kFreeze,
    };

    enum Input : uint32_t
    {
        kInAudio = 0,
        kInDecay = 1,
        kInSize = 2,
        kInPredelay = 3,
        kInDamping = 4,
        kInSizeOffset = 5,
    };

    static constexpr int kStageCount = 8;
    static constexpr int kLineCount = 4;
    static constexpr int kTapCount = 14;

    explicit DattorroCore(std::string name = "");
    ~DattorroCore() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    // The memory of the delay lines, lent by an owner that keeps memory only for the modules that can run.
    template <typename F>
    void ForEachLineMemory(F&& f)
    {
        f(mLineMemory);
    }
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    float GetSampleRate() const { return mFs; }
    float GetRateRatio() const { return mR; }
    int GetPredelayCapacity() const { return mPredelayLine.mSize; }
    const AllpassDelayLine& Stage(int index) const { return mStages[index]; }
    bool IsFrozen() const { return mFreeze; }

private:
    float Plain(uint32_t index);
    float ModulatedPlain(const ProcessContext& context, uint32_t index, uint32_t input);
    void UpdateLengths(float size);
    void UpdateCoefficients();
    // Step 6 at a settled size over lines written through, with their indices in locals; false (nothing
    // done) when a line or a read does not allow it.
    bool ProcessSettledTank(float g, float* outL, float* outR, uint32_t n);

    float mFs = 29761.0f;
    float mR = 1.0f;
    uint32_t mBlockSize = 0;
    float mSizeMin = 0.1f;
    float mSizeMax = 1.9f;

    DelayLineBase<float> mPredelayLine;
    AllpassDelayLine mStages[kStageCount];
    DelayLineBase<float> mLines[kLineCount];
    DelayLineMemory mLineMemory;
    int mLineInt[kLineCount] = {};
    float mLineFrac[kLineCount] = {};
    float mStageFrac[kStageCount] = {};
    int mTapInt[kTapCount] = {};
    float mTapFrac[kTapCount] = {};
    float mCurrentSize = 1.0f;

    float mDampA = 0.0f;
    float mDampB = 0.0f;
    float mPhaseL = 0.0f;
    float mPhaseR = 1.0f;
    float mIncL = 0.0f;
    float mIncR = 0.0f;
    float mLastModL = 0.0f; // last modulation offsets of the previous block
    float mLastModR = 0.0f;
    float mExcursionConstant = 0.0f;
    bool mExcursionSteady = false;
    bool mFreeze = false;

    SmootherLPF mPredelaySmoother {0.5, 1};
    SmootherLPF mDecaySmoother {0.05, 1};
    SmootherInterpLPF mSizeSmoother {0.5, 1};
    SmootherInterpLPF mExcursionSmoother {0.05, 1};

    uint32_t mCapacity = 0;
    AlignedFloatVector mBufferStorage;
    float* mModL = nullptr;
    float* mModR = nullptr;
    float* mPhaseBufL = nullptr;
    float* mPhaseBufR = nullptr;
    float* mDecayBuf = nullptr;
    float* mPredelayBuf = nullptr;
    float* mPredelayed = nullptr;
    float* mZero = nullptr;
    float* mExcursionBuf = nullptr;
};
} // namespace dsp
