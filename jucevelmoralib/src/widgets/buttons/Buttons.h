#pragma once

// Makes the button an "ibutton" element describes, bound to the element's parameters.

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace JuceVelmoraLib::Buttons
{
// Throws CException for a "type" it does not know.
IButton* CreateIButton(const rapidxml::xml_node<char>* element, const std::string& title,
                       DeclarativeUI::SShared& context);
} // namespace JuceVelmoraLib::Buttons
