#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/distortion/DistoVariant.h"
#include "engine/fx/MultiModeFilter.h"

#include <array>
#include <cstdint>
#include <string>

namespace Processor
{
// The filter modes the distortion effect offers its filter: low-pass, high-pass and band-pass with
// one to three sections, then all-pass and notch.
struct DistoDefaultFilterModes
{
    static constexpr std::array<int32_t, 15> kModeIds = {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17};
};

// The distortion effect of an effect slot: gain staging, a drive selector over four drive models
// (16 distortion types), a multimode filter before or after the drive, an optional fixed "dark"
// low-pass on the wet signal and a smoothed dry/wet mix.
//
// Inputs: 0/1 audio, 2 "DryWet" modulation, 3 drive modulation, 4/5 the pedal's tone and level
// modulation, 6/7 the filter's frequency and Q modulation. Outputs: 0/1 audio.
// Parameters: 0-43 the drive selector's, 44-55 the filter's, then "DryWet", "Type", the filter's
// "_Routing", "_OnOff", "_Type", "_Slope", "_DarkOn" and "__InGainCompensated" (56-63).
template <typename FilterModes>
class DistoContainer : public dsp::ModuleContainer<DistoVariant, dsp::MultiModeFilter>
{
public:
    using Container = dsp::ModuleContainer<DistoVariant, dsp::MultiModeFilter>;

    static constexpr uint32_t kSelectorFirst = kChildOffsets[0];
    static constexpr uint32_t kFilterFirst = kChildOffsets[1];

    enum ParameterIndex : uint32_t
    {
        kDryWet = kChildParameterCount,
        kType,
        kFilterRouting,
        kFilterOnOff,
        kFilterType,
        kFilterSlope,
        kFilterDarkOn,
        kInGainCompensated,
    };
    static constexpr uint32_t kParameterCount = kInGainCompensated + 1;

    // Filter mode ID by 3 x "_Type" + "_Slope".
    static constexpr std::array<int32_t, 9> kFilterModeTable = {1, 2, 3, 5, 6, 7, 9, 10, 11};

    DistoContainer(std::string name, std::string selectorName, std::string filterName);
    ~DistoContainer() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    DistoVariant& Selector() { return Child<0>(); }
    dsp::MultiModeFilter& Filter() { return Child<1>(); }

    float GetInputGain() const { return mGain[0]; }

private:
    dsp::ModuleParameter& Own(uint32_t index) { return OwnParameter(index - kChildParameterCount); }
    bool OwnDirty(uint32_t index) const { return IsOwnDirty(index - kChildParameterCount); }

    void ClearDarkState();
    void RunFilter(const dsp::ProcessContext& context, float* inL, float* inR, float* outL, float* outR);
    void RunSelector(const dsp::ProcessContext& context, float* inL, float* inR, float* outL, float* outR);

    bool mFilterFirst = true;
    bool mFilterOn = false;
    bool mDark = false;

    dsp::SmootherInterpLPF mDryWetSmoother {0.005, 1};

    dsp::AlignedFloatVector mStorage;
    float* mIntermediate[2] = {};
    float* mDryWetRamp = nullptr;
    float* mStaged[2] = {};
    uint32_t mMaximumBlockSize = 0;

    // Dark low-pass (6 kHz, Q 1) and its transposed direct form II states per channel.
    float mDarkB0 = 0.0f, mDarkB1 = 0.0f, mDarkB2 = 0.0f, mDarkA1 = 0.0f, mDarkA2 = 0.0f;
    float mDarkState[2][2] = {};

    alignas(16) float mGain[4] = {};
    alignas(16) float mInverseGain[4] = {};
};

extern template class DistoContainer<DistoDefaultFilterModes>;
} // namespace Processor
