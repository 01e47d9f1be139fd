#include "basictools/PotardMappingFactory.h"

#include "basictools/CException.h"

#include <cmath>

namespace MappingTools
{
namespace
{
// PotA: the exponential curve with its own fixed constants.
constexpr float kPotARate = 4.429489f;
constexpr float kPotAScale = 0.012064393f;

// Exponential kinds: m = 1 / (exp(k) - 1). Where that is not finite (k = 0) the curve's limit, the
// straight line, is used instead.
template <typename Curve>
PotardMappingStorage MakeExponential(float rate)
{
    const float scale = 1.0f / (std::exp(rate) - 1.0f);
    if (!std::isfinite(scale))
        return LinearPotardMapping();
    return Curve(rate, scale);
}
} // namespace

PotardMappingStorage MakePotardMapping(unsigned type, float order, float center)
{
    switch (type)
    {
    case kMappingIdentity:
    case kMappingLinear: return LinearPotardMapping();
    case kMappingX: return PolynomialPotardMapping(order);
    case kMappingInvX: return InvPolynomialPotardMapping(order);
    case kMappingExp: return MakeExponential<ExponentialPotardMapping>(order);
    case kMappingBipolarExp: return MakeExponential<BipolarExpPotardMapping>(order);
    case kMappingBipolarX: return BipolarPolynomialPotardMapping(order);
    case kMappingBipolarVariableCenterInvPow: return BipolarVariableCenterInvPowPotardMapping(order, center);
    case kMappingPotA: return ExponentialPotardMapping(kPotARate, kPotAScale);
    case kMappingEnveloppeTime: return EnveloppeTimeMapping();
    case kMappingMixerTime: return MixerTimeMapping();
    case kMappingVuMeter: return VuMeterMapping();
    case kMappingHarmonic: return HarmonicMapping(order);
    case kMappingReverse: return ReversePotardMapping();
    case kMappingPiecewiseLinear: return PiecewiseLinearPotardMapping(order);
    case kMappingInverse: return InversePotardMapping(order, center);
    case kMappingStToFreq: return SemiToneToFreqMapping(order, center - 1.0f);
    default: THROW_CEXCEPTION("Potard Mapping not found.");
    }
}

PotardMappingStorage MakeExternalPotardMapping(IPotardMapping& mapping)
{
    return PotardMappingStorage(std::in_place_index<kStorageExternal>, &mapping);
}
} // namespace MappingTools
