#pragma once
// The value texts of parameters and scales: a float rounded to a number of decimals.
#include <string>

namespace WrapperLib
{
// The decimals a value shows when no precision is given: 2, 3, 2, 1 or 0 by magnitude.
int AutomaticPrecision(float value);
// The value rounded to precision decimals (a negative precision is chosen from the magnitude); never "-0".
std::string FloatToString(float value, int precision);
} // namespace WrapperLib
