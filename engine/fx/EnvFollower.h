#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dsp
{
// Level detector: the input scaled by a smoothed gain, rectified, optionally averaged over a sliding
// RMS window, gated, scaled by a fixed gain and followed by a one-pole attack/release envelope.
// Inputs: 0 left (or mono), 1 right (stereo mode; input 0 stands in when it is absent), 2 modulation of
// "Gain". "Source" at exactly 1 reads the context's side-chain inputs instead. Output 0: the envelope
// as a linear amplitude, per sample, or only its first value in control-rate mode. With
// "EnableFeedbacks" on, aux output 0 receives the gain-scaled left input and aux output 1 the envelope.
class EnvFollower : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 12;

    enum Parameter : uint32_t
    {
        kAttack = 0,
        kRelease,
        kRmsWindowDurationMs,
        kFixedLinearGain,
        kGain,
        kStereoInput,
        kThreshold,
        kThresholdActive,
        kSource,
        kConfClipOutput,
        kEnableFeedbacks,
        kConfCntrlRateOutput,
    };

    static constexpr uint32_t kInputGainModulation = 2;

    // A circular buffer of doubles: the terms of the RMS window. Its room lies in zeroed pages of its own, so
    // only the positions a window walks become resident.
    class DelayLineDouble
    {
    public:
        DelayLineDouble() = default;
        DelayLineDouble(const DelayLineDouble&) = delete;
        DelayLineDouble& operator=(const DelayLineDouble&) = delete;
        ~DelayLineDouble();
        // Room for n zeroed values, write index 0.
        void Resize(int32_t n);
        // Every value zero again (only those written are touched), write index 0.
        void Clear();

        double* mData = nullptr;
        int32_t mSize = 0;
        int32_t mWriteIndex = 0;
        // Positions written since the last clear: [0, mWritten).
        int32_t mWritten = 0;
    };

    explicit EnvFollower(std::string name = "EnvFollower");
    ~EnvFollower() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    float GetEnvelope() const { return mEnvelope; }
    int32_t GetWindowLength() const { return mWindowLength; }
    const DelayLineDouble& GetRing() const { return mRing; }

private:
    float ReadGain(const ProcessContext& context);

    float mSampleRate = 1.0f;
    float mFixedLinearGain = 1.0f;
    bool mStereo = false;
    bool mControlRate = false;
    bool mGate = false;
    float mThresholdLinear = 0.0f;
    float mEnvelope = 0.0f;
    float mAttackCoefficient = 0.0f;
    float mReleaseCoefficient = 0.0f;
    int32_t mWindowLength = 1;
    double mInvWindowLength = 1.0;
    bool mRmsMode = false;
    double mWindowSum = 0.0;
    DelayLineDouble mRing;
    SmootherLPF mGainSmoother {0.01, 1};
    uint32_t mBlockCapacity = 0;
    AlignedFloatVector mBufferStorage;
    float* mGainRamp = nullptr;
    float* mScaledLeft = nullptr;
    float* mScaledRight = nullptr;
    float* mControlEnvelope = nullptr;
    float* mSilence = nullptr;
};
} // namespace dsp
