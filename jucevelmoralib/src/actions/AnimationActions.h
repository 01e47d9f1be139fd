#pragma once

// The creators of the actions that animate, arrange, compare and constrain: layouts and animators, tabbed groups,
// A/B comparison, function generator, envelope panel switch, unison polyphony constraint, component flasher and knob
// mover.

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class ISmartComponentListener;
class SShared;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace JuceVelmoraLib
{
// The new action of the element name, or null when the name is none of them; configuration errors throw.
DeclarativeUI::ISmartComponentListener* CreateAnimationAction(const rapidxml::xml_node<char>* element,
                                                              const std::string& tag, const std::string& title,
                                                              DeclarativeUI::SShared& context);
} // namespace JuceVelmoraLib
