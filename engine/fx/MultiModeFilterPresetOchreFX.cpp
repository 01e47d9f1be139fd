/*
 * Wraps a multi-mode filter so that a few front-panel controls select its mode and a wet/dry mix
 * follows it. UpdateParameters runs first for a block: it fills the mix ramp in mWet and turns a
 * changed mode or slope into one filter mode. Process then lets the filter write straight into the
 * caller's outputs and blends the dry input into them with that ramp. InitImpl has to come before
 * both, as it sets up the ramp buffer and the block capacity that limits them.
 */
#include "engine/fx/MultiModeFilterPresetOchreFX.h"

#include "engine/core/PlainRange.h"

#include <algorithm>
#include <utility>

namespace dsp
{
namespace
{
// The order must follow ParameterIndex, because own parameters are addressed by their enum value
// minus kChildParameterCount.
std::vector<ModuleParameter> OwnParameters()
{
    std::vector<ModuleParameter> own;
    own.emplace_back("Wet");
    own.emplace_back("Mode", 5, 0.0f, 1.0f);
    own.emplace_back("Freq", MappingTools::kMappingExp, 20.0f, 20000.0f, 6.0f);
    own.emplace_back("Q", MappingTools::kMappingExp, 0.5f, 15.0f, 5.0f);
    own.emplace_back("Slope", 3, 12.0f, 12.0f);
    own.emplace_back("CombFreq", MappingTools::kMappingExp, 20.0f, 2000.0f, 6.0f);
    return own;
}

// Rows are front-panel modes, columns are slopes. The last two rows repeat one ID, so the slope
// makes no difference there.
constexpr int32_t kModeIds[5][3] = {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}, {19, 19, 19}, {20, 20, 20}};
} // namespace

MultiModeFilterPresetOchreFX::MultiModeFilterPresetOchreFX(std::string name)
    : ModuleContainer(std::move(name), static_cast<int32_t>(kInputCount), 2, OwnParameters())
{
    // The first argument counts from the first own parameter: kFreq is 14 and the filter has 12
    // parameters, so this passes 2.
    LinkOwnParameter(kFreq - kChildParameterCount, MultiModeFilter::kFreq);
    LinkOwnParameter(kQ - kChildParameterCount, MultiModeFilter::kQ);
    LinkOwnParameter(kCombFreq - kChildParameterCount, MultiModeFilter::kCombFreq);

    MultiModeFilter& filter = Filter();
    // Holds each distinct ID of kModeIds. UpdateParameters looks IDs up through GetModeIndex, so
    // an ID added to the table belongs here too.
    filter.SetModeList({1, 2, 3, 5, 6, 7, 9, 10, 11, 19, 20});
    filter.SetParameter(MultiModeFilter::kStereo, 1.0f);
    filter.SetParameter(MultiModeFilter::kFMAmount, 0.0f);
}

MultiModeFilterPresetOchreFX::~MultiModeFilterPresetOchreFX() = default;

int32_t MultiModeFilterPresetOchreFX::FilterModeId(int32_t mode, int32_t slopeIndex)
{
    if (mode < 0 || mode > 4 || slopeIndex < 1 || slopeIndex > 3)
        return -1;
    return kModeIds[mode][slopeIndex - 1];
}

void MultiModeFilterPresetOchreFX::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    const uint32_t blockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    float* wet[1] = {};
    AllocateChannelBuffers(blockSize, mWetStorage, wet);
    mWet = wet[0];
    // Rounded up to a multiple of four: a maximum of 30 gives 32. Zero makes Process refuse every
    // non-empty block.
    mBlockCapacity = blockSize > 0 ? RoundUpToMultipleOf4(blockSize) : 0u;
    mWetSmoother.SetSampleRate(sampleRate);
    mWetSmoother.SetSamplesPerStep(1);
    mWetSmoother.UpdateCoefficients();
    mWetSmoother.SetRampLength(blockSize > 0 ? blockSize : 1u);
}

void MultiModeFilterPresetOchreFX::ResetImpl(bool)
{
    ModuleParameter& wet = mOwnParameters[kWet - kChildParameterCount];
    // Starts from the unmodulated value, as no context and so no modulation input is at hand here.
    mWetSmoother.Jump(ClampToParameterRange(wet, wet.GetPlain()));
}

bool MultiModeFilterPresetOchreFX::UpdateParameters(const ProcessContext& context)
{
    ModuleParameter& wet = mOwnParameters[kWet - kChildParameterCount];
    const float w = ModulatedPlainInRange(wet, context, kInputWet);
    mWetSmoother.SetTarget(w);
    // Process reads this ramp for the same block. The length is capped so that an oversized block,
    // which Process rejects, cannot write past the capacity.
    if (mWet != nullptr)
        mWetSmoother.ProcessBlock(mWet, std::min(context.mBlockSize, mBlockCapacity));

    if (IsOwnDirty(kMode - kChildParameterCount) || IsOwnDirty(kSlope - kChildParameterCount))
    {
        const int32_t mode = static_cast<int32_t>(mOwnParameters[kMode - kChildParameterCount].GetPlain());
        // Turns the slope in dB into a one-based index: 24 / 12 = 2, which with mode 1 selects ID
        // 6.
        const int32_t slope = static_cast<int32_t>(mOwnParameters[kSlope - kChildParameterCount].GetPlain()) / 12;
        const int32_t id = FilterModeId(mode, slope);
        if (id >= 0)
        {
            // A negative lookup result falls back to the first entry of the mode list.
            const float index = std::max(Filter().GetModeIndex(id), 0.0f);
            Filter().SetParameterPlain(MultiModeFilter::kMode, index);
        }
    }
    return true;
}

bool MultiModeFilterPresetOchreFX::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    if (n > mBlockCapacity)
        return false; // Init not run, or a longer block than it prepared for

    auto input = [&](uint32_t index) -> float* {
        return index < context.mInputCount && context.mInputs != nullptr ? context.mInputs[index] : nullptr;
    };
    // The filter numbers its inputs differently from this module. The "Wet" modulation is left out
    // because UpdateParameters has already used it.
    mFilterInputs[0] = input(kInputLeft);
    mFilterInputs[1] = input(kInputRight);
    mFilterInputs[2] = nullptr; // no FM source
    mFilterInputs[3] = input(kInputFreq);
    mFilterInputs[4] = input(kInputQ);
    ProcessContext filterContext = context;
    filterContext.mInputs = mFilterInputs;
    filterContext.mInputCount = 5;
    RunModule(Filter(), filterContext);

    for (uint32_t c = 0; c < 2; ++c)
    {
        float* out = c < context.mOutputCount && context.mOutputs != nullptr ? context.mOutputs[c] : nullptr;
        if (out == nullptr)
            continue;
        const float* dry = mFilterInputs[c];
        for (uint32_t j = 0; j < n; ++j)
        {
            const float w = mWet[j];
            // Until this line out[j] holds the filtered sample. With w = 0.25, dry 0.8 and
            // filtered 0.4 the result is 0.6 + 0.1 = 0.7.
            out[j] = (1.0f - w) * (dry != nullptr ? dry[j] : 0.0f) + w * out[j];
        }
    }
    return true;
}
} // namespace dsp
