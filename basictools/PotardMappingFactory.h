#pragma once

#include "basictools/PotardMappingCurves.h"

#include <cstdint>
#include <type_traits>
#include <variant>

namespace MappingTools
{
// The storage of one knob curve, held by value. The alternative's index is the storage tag:
// 0 empty, 1 to 15 the inline curves, 16 a curve owned elsewhere (never copied or destroyed through
// the storage; copies share it).
using PotardMappingStorage = std::variant<std::monostate,                           // 0
                                          LinearPotardMapping,                      // 1
                                          ReversePotardMapping,                     // 2
                                          PolynomialPotardMapping,                  // 3
                                          InvPolynomialPotardMapping,               // 4
                                          ExponentialPotardMapping,                 // 5
                                          BipolarExpPotardMapping,                  // 6
                                          BipolarPolynomialPotardMapping,           // 7
                                          BipolarVariableCenterInvPowPotardMapping, // 8
                                          EnveloppeTimeMapping,                     // 9
                                          MixerTimeMapping,                         // 10
                                          VuMeterMapping,                           // 11
                                          HarmonicMapping,                          // 12
                                          PiecewiseLinearPotardMapping,             // 13
                                          InversePotardMapping,                     // 14
                                          SemiToneToFreqMapping,                    // 15
                                          IPotardMapping*>;                         // 16

inline constexpr int32_t kStorageEmpty = 0;
inline constexpr int32_t kStorageLinear = 1;
inline constexpr int32_t kStorageExternal = 16;

static_assert(std::variant_size_v<PotardMappingStorage> == 17);
static_assert(std::is_same_v<std::variant_alternative_t<5, PotardMappingStorage>, ExponentialPotardMapping>);
static_assert(std::is_same_v<std::variant_alternative_t<15, PotardMappingStorage>, SemiToneToFreqMapping>);

inline int32_t GetStorageTag(const PotardMappingStorage& storage)
{
    return static_cast<int32_t>(storage.index());
}

// The curve of kind `type` (PotardMappingType) with order a and centre b.
// Throws CException "Potard Mapping not found." for a kind above 16, and the Inverse range errors.
PotardMappingStorage MakePotardMapping(unsigned type, float order, float center);

// Storage that refers to a curve owned elsewhere, such as a table that outlives every mapper using it.
PotardMappingStorage MakeExternalPotardMapping(IPotardMapping& mapping);
} // namespace MappingTools
