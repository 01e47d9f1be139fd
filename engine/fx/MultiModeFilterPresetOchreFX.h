#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/fx/MultiModeFilter.h"

#include <cstdint>
#include <string>

namespace dsp
{
// The filter effect of an effect slot: a MultiModeFilter behind a small front panel. "Mode" (low-pass,
// high-pass, band-pass, feedback comb, feed-forward comb) and "Slope" (12, 24 or 36 dB/oct for the
// first three) choose the filter's mode; "Freq", "Q" and "CombFreq" drive the filter's parameters of
// the same names; "Wet" mixes the filtered signal with the dry input.
//
// Parameters: 0-11 the filter's, 12 "Wet", 13 "Mode", 14 "Freq", 15 "Q", 16 "Slope", 17 "CombFreq".
// Inputs: 0 left, 1 right, 2 modulation of "Wet", 3 of the filter's frequency, 4 of its Q.
// Outputs: 0 left, 1 right.
class MultiModeFilterPresetOchreFX : public ModuleContainer<MultiModeFilter>
{
public:
    static constexpr uint32_t kOwnParameterCount = 6;
    static constexpr uint32_t kParameterCount = kChildParameterCount + kOwnParameterCount;

    enum ParameterIndex : uint32_t
    {
        kWet = kChildParameterCount,
        kMode,
        kFreq,
        kQ,
        kSlope,
        kCombFreq,
    };

    enum InputIndex : uint32_t
    {
        kInputLeft = 0,
        kInputRight,
        kInputWet,
        kInputFreq,
        kInputQ,
        kInputCount
    };

    explicit MultiModeFilterPresetOchreFX(std::string name = "MultiModeFilter");
    ~MultiModeFilterPresetOchreFX() override;

    // The filter mode ID of a front-panel mode (0-4) and slope index (1-3 for 12, 24, 36); -1 outside.
    static int32_t FilterModeId(int32_t mode, int32_t slopeIndex);

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    MultiModeFilter& Filter() { return Child<0>(); }
    const MultiModeFilter& Filter() const { return Child<0>(); }

private:
    SmootherInterpLPF mWetSmoother {0.01, 1};
    uint32_t mBlockCapacity = 0;
    AlignedFloatVector mWetStorage;
    float* mWet = nullptr;
    float* mFilterInputs[5] = {};
};
} // namespace dsp
