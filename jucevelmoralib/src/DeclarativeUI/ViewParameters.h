#pragma once

// What the widgets read of their parameters and attributes alike: a view's whole parameter list, and the
// integer of an attribute's leading digits.

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
struct ParametersAttributes;
}

// The integer of a text's leading decimal digits (a sign allowed); 0 for text that is not a number.
std::int32_t LeadingDecimal(const char* text);

// A view's whole parameter list: the parameter of its main attribute first, when it has one, then the listed
// ones; names in the same order.
void FullParamList(const DeclarativeUI::ParametersAttributes& record, std::vector<std::int32_t>& ids,
                   std::vector<std::string>& names);
} // namespace JuceVelmoraLib
