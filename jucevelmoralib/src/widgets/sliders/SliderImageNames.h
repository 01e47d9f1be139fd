#pragma once

#include <string>

namespace JuceVelmoraLib
{
// Whether an image name that arrives at run time (a slot or a table setter) may be resolved: an absolute path
// or one with a ".." part is refused with a warning in "gui" naming the component.
bool IsRunTimeImageNameAllowed(const std::string& name, const std::string& componentName);
} // namespace JuceVelmoraLib
