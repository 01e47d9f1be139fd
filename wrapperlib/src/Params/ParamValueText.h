#pragma once
// Value texts and curve shapes shared by the parameter code.
#include "basictools/InterpolateCurve.h"
#include "basictools/PotardMapper.h"

#include <string>

namespace WrapperLib
{
// The value rounded to precision decimals (a negative precision is chosen from the magnitude); never "-0".
std::string FloatToString(float value, int precision);

// The text of a plain value with the mapping's display precisions: mode 0 the precision, mode 1 the fine
// precision, mode 2 the fine precision with trailing zeros beyond the precision cut.
std::string MappedValueToString(const MappingTools::PotardMapper& mapping, float value, int mode);
} // namespace WrapperLib
