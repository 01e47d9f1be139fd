#pragma once
// Value texts and curve shapes shared by the parameter code.
#include "basictools/FloatToString.h"
#include "basictools/InterpolateCurve.h"
#include "basictools/PotardMapper.h"

#include <string>

namespace WrapperLib
{
// The text of a plain value with the mapping's display precisions: mode 0 the precision, mode 1 the fine
// precision, mode 2 the fine precision with trailing zeros beyond the precision cut.
std::string MappedValueToString(const MappingTools::PotardMapper& mapping, float value, int mode);
} // namespace WrapperLib
