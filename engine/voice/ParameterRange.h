#pragma once

// Reads of plain parameter values held inside the parameter's declared range. A plain value set from
// outside is stored as given; the voice modules clamp it where they use it, so that no setting, in
// range or not, can push a coefficient to infinity or NaN (NaN reads as the lower end).

#include "engine/core/PlainRange.h"
#include "engine/core/ProcessContext.h"
#include "engine/core/UnitModule.h"

#include <cstdint>

namespace Processor
{
inline float ClampToRange(const dsp::ModuleParameter& parameter, float value)
{
    return dsp::ClampToParameterRange(parameter, value);
}

inline float PlainInRange(dsp::UnitModule& module, uint32_t index)
{
    return ClampToRange(module.Parameter(index), module.GetParameterPlain(index));
}

inline float ModulatedPlainInRange(dsp::UnitModule& module, uint32_t index, const dsp::ProcessContext& context,
                                   uint32_t input)
{
    dsp::ModuleParameter& parameter = module.Parameter(index);
    return ClampToRange(parameter, parameter.GetModulatedPlain(context, input));
}
} // namespace Processor
