#pragma once

// The builder's tags of the modulation editors and their drag and drop.

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

// The component of a modulation tag; null for any other tag.
DeclarativeUI::SmartComponent* CreateModulationComponent(const rapidxml::xml_node<char>* element,
                                                         const std::string& tag, const std::string& title,
                                                         DeclarativeUI::SShared& context);
} // namespace JuceVelmoraLib
