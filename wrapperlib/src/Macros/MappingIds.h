#pragma once
// Parameter ids as the mapping parameters and reserved floats carry them.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace WrapperLib
{
// -1.0 for kNoParamId, else the id read as unsigned (an internal id gives 2^31 or more).
float IdToFloat(ParamId id);
// -1 for -1.0 (and for anything that is not a whole number of 0..2^32-1), else the float's unsigned value.
ParamId FloatToId(float value);

// A mapping parameter's stored value: 4 data bytes as a signed integer. Empty when the value is not
// exactly 4 data bytes.
std::optional<int32_t> ReadMappingValue(const ParamValue& value);
ParamValue MakeMappingValue(int32_t stored);

// The text a data value holds: its bytes up to the first NUL, invalid UTF-8 replaced; empty for a float.
std::string DataText(const ParamValue& value);

// The name without its trailing decimal digits; a name made only of digits is its own stem.
std::string StripTrailingDigits(const std::string& name);
// The number the name ends with; -1 when it ends with no digit.
int64_t TrailingNumber(const std::string& name);
// The family of macro i (from 0): "Macro" i + 1 "_Mapped", cut to 15 characters, so macros past 999 name no
// family of their mapping parameters.
std::string MacroFamilyName(size_t macro);

// An id of 0..2,999,999 (internal bit aside) in 64-bit arithmetic: stored value plus slot offset, or empty
// when the sum is negative or out of the three slots.
std::optional<ParamId> AbsoluteMappedId(int64_t stored, int64_t slotOffset);
} // namespace WrapperLib
