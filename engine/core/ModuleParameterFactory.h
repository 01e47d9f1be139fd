#pragma once

// Builders of the modules' parameter records, each with its value after construction.

#include "engine/core/ModuleParameter.h"

#include <cstdint>
#include <string>
#include <utility>

namespace dsp::parameters
{
// Plain value equals the normalised value; both start at `value`.
inline ModuleParameter Identity(std::string name, float value = 0.0f)
{
    ModuleParameter parameter(std::move(name));
    parameter.mPlain = value;
    parameter.mNormalized = value;
    return parameter;
}

// count values start, start + 1, ...; at the first one.
inline ModuleParameter Stepped(std::string name, uint32_t count, float start = 0.0f)
{
    return ModuleParameter(std::move(name), count, start, 1.0f);
}

// count values start, start + 1, ...; at the plain value `value`.
inline ModuleParameter Stepped(std::string name, uint32_t count, float start, float value)
{
    ModuleParameter parameter(std::move(name), count, start, 1.0f);
    parameter.mPlain = value;
    parameter.mNormalized = parameter.PlainToNormalized(value);
    parameter.mState = ModuleParameter::kStateCurrent;
    return parameter;
}

// Off (0) and on (1), at off.
inline ModuleParameter Switch(std::string name)
{
    return Stepped(std::move(name), 2);
}

// Knob mapping `type` over minimum..maximum with the given curve, at its minimum.
inline ModuleParameter Mapped(std::string name, uint32_t type, float minimum, float maximum, float curve = 1.0f)
{
    return ModuleParameter(std::move(name), type, minimum, maximum, curve);
}

// Linear knob mapping over minimum..maximum, at its minimum.
inline ModuleParameter Linear(std::string name, float minimum, float maximum)
{
    return Mapped(std::move(name), MappingTools::kMappingLinear, minimum, maximum);
}

// Exponential knob mapping with the given curve, at its minimum.
inline ModuleParameter Exponential(std::string name, float minimum, float maximum, float curve)
{
    return Mapped(std::move(name), MappingTools::kMappingExp, minimum, maximum, curve);
}

// The name followed by the number: "Pitch" and 3 give "Pitch3".
inline std::string Numbered(const char* name, uint32_t k)
{
    return std::string(name) + std::to_string(k);
}
} // namespace dsp::parameters
