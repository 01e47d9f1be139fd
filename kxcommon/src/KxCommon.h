#pragma once

// The entry point of the shared effect GUI library: turns an element of the GUI description into one of the
// effect screens or the wavetable frame visualiser.

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;
class SShared;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace JuceVelmoraLib::KxCommon
{
// The widget the element's name selects (names compare exactly), owned by the caller; null when the element
// is none of this library's. A bad element throws CException and builds nothing.
DeclarativeUI::SmartComponent* CreateComponent(const rapidxml::xml_node<char>* node, const std::string& name,
                                               DeclarativeUI::SShared& context);
} // namespace JuceVelmoraLib::KxCommon
