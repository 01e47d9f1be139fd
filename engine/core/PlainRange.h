#pragma once

#include "engine/core/ModuleParameter.h"
#include "engine/core/ProcessContext.h"

#include <cstdint>

namespace dsp
{
// A plain value held inside its parameter's range. SetParameterPlain stores any value it is given, so
// the filters read their frequencies, gains and Qs through this; in-range values pass unchanged and a
// NaN becomes the lower end.
inline float ClampToParameterRange(const ModuleParameter& parameter, float value) noexcept
{
    const float lower = parameter.mMin < parameter.mMax ? parameter.mMin : parameter.mMax;
    const float upper = parameter.mMin < parameter.mMax ? parameter.mMax : parameter.mMin;
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}

// The parameter's plain value, modulated through input `inputIndex` when that input is active, held
// inside its range.
inline float ModulatedPlainInRange(ModuleParameter& parameter, const ProcessContext& context, uint32_t inputIndex)
{
    return ClampToParameterRange(parameter, parameter.GetModulatedPlain(context, inputIndex));
}
} // namespace dsp
