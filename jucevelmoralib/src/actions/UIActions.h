#pragma once

// The creators of the UI actions of the "actions" section that make a page behave as one panel: dispatchers,
// positioners, selectors, converters and linked views.

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace JuceVelmoraLib
{
class IPresetManager;
}

namespace JuceVelmoraLib::DeclarativeUI
{
class ISmartComponentListener;
class SShared;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace JuceVelmoraLib
{
// The new action of the element name, or null when the name is none of them; configuration errors throw.
DeclarativeUI::ISmartComponentListener* CreateUIAction(const rapidxml::xml_node<char>* element, const std::string& tag,
                                                       const std::string& title, DeclarativeUI::SShared& context,
                                                       IPresetManager* presets);
} // namespace JuceVelmoraLib
