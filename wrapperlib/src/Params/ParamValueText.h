#pragma once
// Value texts and curve shapes shared by the parameter code.
#include "basictools/PotardMapper.h"

#include <string>

namespace WrapperLib
{
// The value rounded to precision decimals (a negative precision is chosen from the magnitude); never "-0".
std::string FloatToString(float value, int precision);

// The text of a plain value with the mapping's display precisions: mode 0 the precision, mode 1 the fine
// precision, mode 2 the fine precision with trailing zeros beyond the precision cut.
std::string MappedValueToString(const MappingTools::PotardMapper& mapping, float value, int mode);

// The y at x of the curved segment from (x0, y0) to (x1, y1); the sign of curve picks the end the bend hugs,
// |curve| >= 1000 gives a step.
float InterpolateCurve(float x0, float y0, float x1, float y1, float x, float curve);
} // namespace WrapperLib
