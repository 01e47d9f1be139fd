#pragma once

#include "basictools/PotardMappingFactory.h"

#include <string>
#include <utility>

// Knob curves named in the description files: a kind name, optionally followed by "(order)" or
// "(order,centre)", for example "Exp(3)" or "BipolarVariableCenterInvPow(3,0.25)".
namespace MappingTools
{
// Builds the curve named by `text`. Throws CException for an unknown name or malformed arguments.
PotardMappingStorage CreatePotardMapping(const std::string& text);

// The text up to its last "(" (the whole text when there is none).
std::string GetMappingBaseName(const std::string& text);

// (order, centre) from the parentheses; (1, 0.5) without them, centre 0.5 when only one is given.
std::pair<float, float> ParseMappingArguments(const std::string& text);
} // namespace MappingTools
