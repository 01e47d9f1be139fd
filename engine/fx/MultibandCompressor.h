#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/fx/CompressorUpDown.h"
#include "engine/fx/MultibandSplitter.h"
#include "engine/fx/PowerOfTenCache.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Three-band compressor: a splitter, one up/down compressor per band (each also fed the full-band
// signal as its detector input) and the sum of the bands, with input and output gain ramps, a
// compensated gain offset and a global "Amount". Its global controls fan out to the three bands.
//
// Parameters: 0..4 the splitter's, 5..28 "CompressorLow", 29..52 "CompressorMid", 53..76
// "CompressorHigh", 77..90 its own. Inputs: 0 left, 1 right, 2..6 modulation of "Amount", "Attack",
// "Release", "Input", "Output", 7..9 the "OutputGain" modulation of the low, mid and high band.
// Outputs: 0 left, 1 right (only output 0 with "Stereo" off).
class MultibandCompressor final
    : public ModuleContainer<MultibandSplitter, CompressorUpDown, CompressorUpDown, CompressorUpDown>
{
public:
    using Base = ModuleContainer<MultibandSplitter, CompressorUpDown, CompressorUpDown, CompressorUpDown>;
    static constexpr uint32_t kOwnParameterCount = 14;
    static constexpr uint32_t kParameterCount = Base::kChildParameterCount + kOwnParameterCount;

    static constexpr uint32_t kSplitterFirst = 0;
    static constexpr uint32_t kLowBandFirst = Base::kChildOffsets[1];
    static constexpr uint32_t kMidBandFirst = Base::kChildOffsets[2];
    static constexpr uint32_t kHighBandFirst = Base::kChildOffsets[3];

    // Own parameters, numbered in the container's index space.
    enum Parameter : uint32_t
    {
        kLowOnOff = Base::kChildParameterCount,
        kHighOnOff,
        kRMS,
        kKneeWidth,
        kStereoLinked,
        kOutput,
        kTime,
        kAmount,
        kStereo,
        kAttack,
        kRelease,
        kInput,
        kMode,
        kConfInGainCompensated,
    };

    enum Input : uint32_t
    {
        kInputLeft = 0,
        kInputRight,
        kAmountModulation,
        kAttackModulation,
        kReleaseModulation,
        kInputModulation,
        kOutputModulation,
        kLowOutputGainModulation,
        kMidOutputGainModulation,
        kHighOutputGainModulation,
    };

    explicit MultibandCompressor(std::string name = "MultibandCompressor");
    ~MultibandCompressor() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    MultibandSplitter& Splitter() { return Child<0>(); }
    CompressorUpDown& LowBand() { return Child<1>(); }
    CompressorUpDown& MidBand() { return Child<2>(); }
    CompressorUpDown& HighBand() { return Child<3>(); }

    uint32_t GetChannelCount() const { return mChannelCount; }
    bool IsLowBandOn() const { return mLowOn; }
    bool IsHighBandOn() const { return mHighOn; }
    float GetInputCompensation() const { return mInputCompensation; }
    float GetOutputCompensation() const { return mOutputCompensation; }

private:
    bool IsDirty(uint32_t index) const { return IsOwnDirty(index - kChildParameterCount); }
    ModuleParameter& Own(uint32_t index) { return OwnParameter(index - kChildParameterCount); }
    float Plain(uint32_t index);
    float ModulatedPlain(uint32_t index, const ProcessContext& context, uint32_t inputIndex);
    template <typename F>
    void ForEachBand(F&& f)
    {
        f(LowBand());
        f(MidBand());
        f(HighBand());
    }

    uint32_t mChannelCount = 2;
    bool mLowOn = true;
    bool mHighOn = true;
    bool mStereo = true;
    float mInputCompensation = 0.0f;
    float mOutputCompensation = 0.0f;

    SmootherInterpLPF mOutputGainSmoother {0.05, 1};
    SmootherInterpLPF mInputGainSmoother {0.05, 1};
    PowerOfTenCache mOutputGain;
    PowerOfTenCache mInputGain;

    uint32_t mBlockCapacity = 0;
    AlignedFloatVector mBufferStorage;
    float* mBandSignal[6] = {}; // low, mid, high; left and right each
    float* mBandResult[6] = {}; // the same after compression
    float* mOutputRamp = nullptr;
    float* mInputRamp = nullptr;
    float* mGainedInput[2] = {};
    float* mSilence = nullptr; // stands in for absent inputs
};
} // namespace dsp
