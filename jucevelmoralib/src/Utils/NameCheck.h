#pragma once

// The check of a name the user types for something the GUI saves (a configuration, a curve, a preset).

#include <cstddef>
#include <string>

namespace JuceVelmoraLib
{
// False with the reason when the name is longer than the maximum (in bytes), empty, or holds a character
// outside letters, digits and ". _-(){}[]&'".
bool IsValidName(const std::string& text, size_t maximumLength, std::string& message);
} // namespace JuceVelmoraLib
