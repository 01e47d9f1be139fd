/*
 * Maps one distortion type and a few shared knobs onto four drive models. The constructor links
 * each knob to the matching model parameters and sets the models' ranges and fixed settings. On a
 * type change, UpdateParameters picks the model and, for the multi-curve drive, the curve, before
 * the base class does its own update. Process lets the base class render and then corrects the
 * pedal's level.
 */
#include "engine/distortion/DistoVariant.h"

#include "engine/distortion/DistortionHelpers.h"
#include "engine/distortion/LeafParameter.h"

#include "basictools/PotardMapping.h"

#include <span>
#include <tuple>

namespace Processor
{
namespace
{
// The pedal's level step when "AutoGain" is on: -12 dB.
constexpr float kPedalAutoGain = 0.251189f;

// Entry i is curve i, so a value from kCurveOfType serves directly as a position in this list.
constexpr std::array<int, 13> kMultiDistCurves = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
} // namespace

uint32_t DistoVariant::ModelOfType(uint32_t type)
{
    switch (type)
    {
    case 9: return kWavefolderModel;
    case 0: return kPedalModel;
    case 3: return kWaveshaperModel;
    // Out-of-range types land here too, so callers have to check the type before using it as a
    // table index.
    default: return kMultiDistModel;
    }
}

DistoVariant::DistoVariant(std::string name, bool linkOutputGain)
    : Base(std::move(name), 0, std::tuple<>(), std::tuple<>(), std::tuple<>(),
           std::make_tuple(std::string("MultiDist")))
{
    // These four calls have to keep this order: kInternalDistoTypeIndex and the three constants
    // after it assume it.
    AddOwnParameter(dsp::ModuleParameter("InternalDistoType", kDistoTypeCount, 0.0f, 1.0f));
    const uint32_t drive = AddOwnParameter(dsp::ModuleParameter("Drive"));
    const uint32_t autoGain = AddOwnParameter(dsp::ModuleParameter("AutoGain"));
    const uint32_t outputGain = AddOwnParameter(
        dsp::ModuleParameter("OutputGain", MappingTools::kMappingLinear, -24.0f, 3.0f, 1.0f));

    LinkOwnParameter(drive, kWavefolderFirst + dsp::Wavefolder::kDrive);
    LinkOwnParameter(drive, kWaveshaperFirst + dsp::Waveshaper::kDrive);
    LinkOwnParameter(drive, kPedalFirst + dsp::TubeScreamer808::kDrive);
    LinkOwnParameter(drive, kMultiDistFirst + dsp::MultiDist::kDrive);

    // The pedal has no link here; Process applies its "AutoGain" step instead.
    LinkOwnParameter(autoGain, kWaveshaperFirst + dsp::Waveshaper::kAutoComp);
    LinkOwnParameter(autoGain, kWavefolderFirst + dsp::Wavefolder::kAutoComp);
    LinkOwnParameter(autoGain, kMultiDistFirst + dsp::MultiDist::kAutoComp);

    if (linkOutputGain)
    {
        LinkOwnParameter(outputGain, kWaveshaperFirst + dsp::Waveshaper::kOutGain);
        LinkOwnParameter(outputGain, kWavefolderFirst + dsp::Wavefolder::kOutputGain);
        LinkOwnParameter(outputGain, kPedalFirst + dsp::TubeScreamer808::kLevel);
        LinkOwnParameter(outputGain, kMultiDistFirst + dsp::MultiDist::kOutputGain);
    }

    // Pedal.
    SetParameterPlain(kPedalFirst + dsp::TubeScreamer808::kInGainCompensated, -10.0f);
    SetParameter(kPedalFirst + dsp::TubeScreamer808::kDryWet, 1.0f);

    // Waveshaper.
    SetLinearRange(*this, kWaveshaperFirst + dsp::Waveshaper::kDrive, 0.0f, 48.0f);
    SetLinearRange(*this, kWaveshaperFirst + dsp::Waveshaper::kOutGain, -24.0f, 3.0f);
    SetParameter(kWaveshaperFirst + dsp::Waveshaper::kStereo, 1.0f);
    SetParameter(kWaveshaperFirst + dsp::Waveshaper::kWet, 1.0f);

    // Wavefolder.
    SetLinearRange(*this, kWavefolderFirst + dsp::Wavefolder::kDrive, 0.0f, 48.0f);
    SetLinearRange(*this, kWavefolderFirst + dsp::Wavefolder::kOutputGain, -24.0f, 3.0f);
    SetParameter(kWavefolderFirst + dsp::Wavefolder::kStereo, 1.0f);
    SetParameter(kWavefolderFirst + dsp::Wavefolder::kWet, 1.0f);

    // Multi-curve drive: curves 0 to 12.
    SetParameter(kMultiDistFirst + dsp::MultiDist::kStereo, 1.0f);
    SetLinearRange(*this, kMultiDistFirst + dsp::MultiDist::kDrive, 0.0f, 48.0f);
    MultiDist().SetCurveList(std::span<const int>(kMultiDistCurves.data(), kMultiDistCurves.size()));
}

DistoVariant::~DistoVariant() = default;

bool DistoVariant::UpdateParameters(const dsp::ProcessContext& context)
{
    if (IsOwnDirty(kInternalDistoTypeIndex - kChildParameterCount))
    {
        const float plain = OwnParameter(kInternalDistoTypeIndex - kChildParameterCount).GetPlain();
        const uint32_t type = plain > 0.0f ? static_cast<uint32_t>(plain) : 0u;
        const uint32_t model = ModelOfType(type);
        // Set before the base update below, so that call already finds the new model. Type 5 gives
        // model 3 and curve 3; type 9 gives model 2 and leaves the curve alone.
        SetParameterPlain(kModuleTypeIndex, static_cast<float>(model));
        // The size check keeps types of 16 and above out of the table. The -1 entries are not
        // reached, as their types belong to other models.
        if (model == kMultiDistModel && type < kDistoTypeCount)
            SetParameterPlain(kMultiDistFirst + dsp::MultiDist::kDistType, kCurveOfType[type]);
    }
    return Base::UpdateParameters(context);
}

bool DistoVariant::Process(const dsp::ProcessContext& context)
{
    // The base class has to run first, because the gain step below scales its finished output in
    // place. An output sample of 0.8 becomes about 0.2.
    const bool result = Base::Process(context);
    if (GetActiveType() == kPedalModel && OwnParameter(kAutoGainIndex - kChildParameterCount).GetNormalized() > 0.5f)
    {
        const uint32_t n = context.mBlockSize & ~3u;
        for (uint32_t c = 0; c < 2; ++c)
            if (float* out = dsp::OutputOrNull(context, c))
                dsp::ScaleBlock(n, out, out, kPedalAutoGain);
    }
    return result;
}
} // namespace Processor
