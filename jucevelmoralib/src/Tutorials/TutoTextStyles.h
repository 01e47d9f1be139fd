#pragma once

// The look of the tutorial texts, one setting per text style, read from the children of a tutorial view's
// element that are named after the styles ("title" ... "above-header").

#include "jucevelmoralib/src/Tutorials/TutorialRecords.h"

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

struct TutoTextStyleSettings
{
    juce::Font font;
    float fontSize = 26.0f;
    juce::Colour colour {0xFFFFFFFFu};
    // Gap below an item and left indent, unscaled.
    float textY = 8.0f;
    float textX = 0.0f;
    bool uppercase = false;
};

using TutoTextStyleTable = std::array<TutoTextStyleSettings, kTutoStyleCount>;

// A style without a child keeps its defaults; a child lacking a required attribute throws CException.
TutoTextStyleTable ReadTutoTextStyles(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context,
                                      bool readTextX);

// The height of the text laid out from the top left within the width, left-justified or with the given flags.
float MeasureTutoTextHeight(const std::string& text, const juce::Font& font, float width, int justification);
} // namespace JuceVelmoraLib
