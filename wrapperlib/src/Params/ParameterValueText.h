#pragma once

// The text a hardware controller's display shows for a parameter's normalised value.

#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cstdint>
#include <string>

namespace WrapperLib
{
// A discrete parameter shows the item at trunc(n x value), clamped to the list; any other the value through its
// knob mapping with the display precision. With withUnit a non-empty unit follows after a blank.
std::string FormatParamValueText(const ParamDescriptor& descriptor, const ParamValue& value, bool withUnit);

// The same for the parameter id as the controller's descriptor view resolves it.
std::string FormatParamValueText(const InstrumentParamDescProxy& descriptors, int32_t instrumentId, ParamId id,
                                 const ParamValue& value, bool withUnit);
} // namespace WrapperLib
