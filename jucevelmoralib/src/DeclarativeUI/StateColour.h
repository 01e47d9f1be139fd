#pragma once

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <juce_graphics/juce_graphics.h>

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SmartComponent;
} // namespace DeclarativeUI

// A widget colour with optional hover and disabled variants.
struct StateColour
{
    juce::Colour mNormal;
    juce::Colour mHover;
    bool mHasHover = false;
    juce::Colour mDisabled;
    bool mHasDisabled = false;
    DeclarativeUI::SmartComponent* mOwner = nullptr;

    // Reads the attribute (kept when absent), "hover-" + name and "disable-" + name from the node, else the
    // fallback node; an absent variant clears its flag.
    static void InitFromXML(StateColour& colour, const std::string& name, const rapidxml::xml_node<char>* node,
                            const rapidxml::xml_node<char>* fallback, const BasicShared& context,
                            DeclarativeUI::SmartComponent* owner);

    // The disabled colour while the owner or a parent is disabled, else the hover colour while hovered, else
    // the normal one; a variant counts only when it was declared.
    juce::Colour GetCurrent(bool hovered) const;
};
} // namespace JuceVelmoraLib
