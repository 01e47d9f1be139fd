#pragma once

#include "engine/core/ModuleParameter.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Processor
{
// Builders of the sequencer's parameter records, each with its value after construction.
namespace SequencerParameters
{
// count values start, start + 1, ...; plain value `value`.
inline dsp::ModuleParameter Stepped(std::string name, uint32_t count, float start = 0.0f, float value = 0.0f)
{
    dsp::ModuleParameter parameter(std::move(name), count, start, 1.0f);
    parameter.mPlain = value;
    parameter.mNormalized = parameter.PlainToNormalized(value);
    parameter.mState = dsp::ModuleParameter::kStateCurrent;
    return parameter;
}

// Plain value equals the normalised value.
inline dsp::ModuleParameter Identity(std::string name, float value = 0.0f)
{
    dsp::ModuleParameter parameter(std::move(name));
    parameter.mPlain = value;
    parameter.mNormalized = value;
    return parameter;
}

// Linear knob mapping over minimum..maximum, at its minimum.
inline dsp::ModuleParameter Linear(std::string name, float minimum, float maximum)
{
    return dsp::ModuleParameter(std::move(name), MappingTools::kMappingLinear, minimum, maximum, 1.0f);
}

// Exponential knob mapping with the given curve, at its minimum.
inline dsp::ModuleParameter Exponential(std::string name, float minimum, float maximum, float curve)
{
    return dsp::ModuleParameter(std::move(name), MappingTools::kMappingExp, minimum, maximum, curve);
}

inline std::string Numbered(const char* name, uint32_t k)
{
    return std::string(name) + std::to_string(k);
}
} // namespace SequencerParameters
} // namespace Processor
