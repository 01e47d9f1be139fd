/*
 * Defines the filter constants as whole vectors, each scalar repeated in all four lanes, so that
 * an entry can enter packed arithmetic without a broadcast first.
 */
#include "engine/core/Filter303Constants.h"

namespace dsp
{
namespace
{
constexpr __m128 Lanes(float v)
{
    return __m128 {v, v, v, v};
}
} // namespace

const __m128 Filter303Constants[Filter303ConstantCount] = {Lanes(41.35649f),    Lanes(201.12085f),    Lanes(11.161951f),
                                                           Lanes(5.495455e-6f), Lanes(3.992016e-17f), Lanes(1.0f),
                                                           Lanes(0.026f),       Lanes(-0.8116069f),   Lanes(0.02496f)};
} // namespace dsp
