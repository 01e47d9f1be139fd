#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/DelayLineBase.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace dsp
{
// The filter core of the effects: 21 modes (one-pole, state-variable cascades of one to three
// sections, bell, feedback and feed-forward comb) identified by mode IDs 0 to 20. The owner hands it
// the list of IDs it offers, and "Mode" indexes that list. Around the core: per-block smoothing, FM
// (per block or per sample), gain compensation over Q and slope, an optional saturating bass
// compensation, a fade on mode changes and a bypass when fully open.
//
// Inputs: 0 left (or mono), 1 right (stereo only), 2 FM source (audio rate), 3 modulation of "Freq"
// (and "CombFreq"), 4 of "Q" (and the comb amount), 5 of "Gain", 6 of "FMAmount". An absent audio
// input reads as silence. Outputs: 0 left (or mono), 1 right (stereo only; untouched in mono).
class MultiModeFilter : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 12;
    static constexpr int32_t kModeIdCount = 21;
    static constexpr int32_t kFadeBlocks = 25;

    enum ParameterIndex : uint32_t
    {
        kStereo = 0,
        kMode,
        kFreq,
        kCombFreq,
        kQ,
        kGain,
        kFMAmount,
        kConfBypassOnOpen,
        kConfFadeOnModeChange,
        kConfGainCompensationOn,
        kBassComp,
        kConfFMAudioRate,
    };

    enum InputIndex : uint32_t
    {
        kInputLeft = 0,
        kInputRight,
        kInputFMSource,
        kInputFreq,
        kInputQ,
        kInputGain,
        kInputFMAmount,
        kInputCount
    };

    enum FadeState : int32_t
    {
        kFadeIdle = 0,
        kFadeOut = 1,
        kFadeIn = 2,
    };

    explicit MultiModeFilter(std::string name = "MultiModeFilter");
    ~MultiModeFilter() override;

    // Installs the offered mode IDs and re-ranges "Mode" over them (value 0). Ignored after Init and
    // for an empty list.
    void SetModeList(std::span<const int32_t> modeIds);
    void SetModeList(std::initializer_list<int32_t> modeIds)
    {
        SetModeList(std::span<const int32_t>(modeIds.begin(), modeIds.size()));
    }
    const std::vector<int32_t>& GetModeList() const { return mModeList; }
    // The "Mode" index of a mode ID, -1 when the list does not offer it.
    float GetModeIndex(int32_t modeId) const;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    int32_t GetModeId() const { return mModeId; }
    int32_t GetFamily() const { return mFamily; }
    int32_t GetStageCount() const { return mStages; }
    bool IsBypassed() const { return mBypassed; }
    bool IsBassCompensationActive() const { return mBassActive; }
    bool IsAudioRateFMActive() const { return mFMActive; }
    int32_t GetFadeState() const { return mFadeState; }
    float GetFrequency() const { return mFrequency; }
    float GetQ() const { return mQ; }
    float GetCombGain() const { return mCombGain; }
    // The linear gain that compensates the current mode, Q and comb amount.
    float ComputeGainCompensation() const;

private:
    const float* Input(const ProcessContext& context, uint32_t index) const;
    int32_t ListedModeId() const;
    float ReadCombDelay(const ProcessContext& context);
    float ReadCombAmount(const ProcessContext& context);
    float BassCompensationGain() const;
    float ClampFrequency(float frequency) const;
    void ApplyMode(const ProcessContext& context);
    void ClearFilterState(const ProcessContext& context);
    void ComputeCoefficients();
    void ProcessFade(float* const* outputs, uint32_t channels, uint32_t n);

    std::vector<int32_t> mModeList;
    float mModeIndex[kModeIdCount];
    bool mInitialised = false;

    int32_t mModeId = 1;
    int32_t mFamily = 1;
    int32_t mStages = 1;
    float mBassFactor = 1.0f;

    float mSampleRate = 1.0f;
    float mInvSampleRate = 1.0f;
    float mInvBlockSize = 1.0f;
    uint32_t mMaximumBlockSize = 0;
    uint32_t mBlockCapacity = 0;
    float mFrequencyMin = 20.0f;
    float mFrequencyMax = 20000.0f;

    float mFrequency = 20000.0f;
    float mQ = 0.70710677f;
    float mInvQ = 1.0f / 0.70710677f;
    float mCombAmount = 0.0f;
    float mBellGain = 1.0f;

    bool mStereo = false;
    bool mBypassOption = false;
    bool mBypassed = false;
    bool mFadeOption = false;
    bool mGainCompensationOption = true;
    bool mBassOption = false;
    bool mBassActive = false;
    bool mFMAudioOption = false;
    bool mFMActive = false;
    float mFMAmount = 0.0f;

    int32_t mFadeState = kFadeIdle;
    int32_t mFadeCounter = 0;
    float mFadeStep = 0.0f;

    // One-pole stages (family 0): the first, and the high-pass of the band-pass mode 8.
    float mB0 = 0.0f, mB1 = 0.0f, mA1 = 0.0f;
    float mState[2] = {0.0f, 0.0f};
    float mHighB0 = 0.0f, mHighB1 = 0.0f, mHighA1 = 0.0f;
    float mHighState[2] = {0.0f, 0.0f};

    // State-variable sections (family 1): coefficients gliding across the block towards their targets.
    float mSvfA1 = 0.0f, mSvfA2 = 0.0f, mSvfA3 = 0.0f, mSvfM1 = 0.0f;
    float mSvfA1Inc = 0.0f, mSvfA2Inc = 0.0f, mSvfA3Inc = 0.0f, mSvfM1Inc = 0.0f;
    float mSvfA1Target = 0.0f, mSvfA2Target = 0.0f, mSvfA3Target = 0.0f, mSvfM1Target = 0.0f;
    float mSvfM0 = 0.0f, mSvfM2 = 0.0f;
    float mIc1[3][2] = {};
    float mIc2[3][2] = {};

    // Combs (family 2).
    DelayLineBase<float> mCombLines[2];
    float mCombGain = 0.0f;

    SmootherLPF mFrequencySmoother {0.004};
    SmootherLPF mQSmoother {0.1};
    SmootherLPF mBellGainSmoother {0.004};
    SmootherSRL mCombDelaySmoother {0.03f};
    SmootherInterpLPF mGainCompensationSmoother {0.01, 1};
    SmootherInterpLPF mBassGainSmoother {0.01, 1};

    AlignedFloatVector mBufferStorage;
    float* mCombDelays = nullptr;
    float* mGainCompensation = nullptr;
    float* mBassGain = nullptr;
    float* mFMFrequencies = nullptr;
    float* mSilence = nullptr;
};
} // namespace dsp
