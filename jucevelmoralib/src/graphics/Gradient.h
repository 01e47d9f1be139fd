#pragma once

// A colour gradient described independently of any size: a direction in fractions of the area to fill, colour
// stops, a size, a mirror switch and a type. Turned into a juce::ColourGradient for one area when painted.

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib
{
struct Gradient
{
    using Node = rapidxml::xml_node<char>;

    enum Type : std::int32_t
    {
        Linear = 0,
        Radial = 1,
        Angular = 2,
    };

    struct ColourStop
    {
        float mPosition = 0.0f;
        std::uint32_t mColour = 0;
    };

    // Start (x0, y0) and end (x1, y1) as fractions of the area's width and height.
    struct Direction
    {
        float x0 = 0.0f;
        float y0 = 0.0f;
        float x1 = 0.0f;
        float y1 = 1.0f;
    };

    Direction mDirection;
    std::vector<ColourStop> mStops;
    float mSize = 1.0f;
    bool mMirror = false;
    std::int32_t mType = Linear;

    // "up", "down", "left", "right" or four comma-separated expressions; anything else throws CException.
    static Direction ParseDirection(const std::string& text, const std::string& componentName);
    // "" (no stops), one colour (a stop at 1), or "pos,colour;pos,colour;..." from 0 to 1. Colours use the full
    // colour syntax with a context, the plain named-or-hex form without one.
    static std::vector<ColourStop> ParseColours(const std::string& text, const BasicShared* context);
    // Overwrites every field from prefix + "gradient-color", "gradient-size", "mirror-gradient",
    // "gradient-direction", "gradient-type" (or "radial-gradient"), on the node, else on the style node.
    static void ParseGradientType(Gradient& gradient, const Node* node, const Node* style, const BasicShared& context,
                                  const std::string& componentName, std::string_view prefix);
    static bool AnyAttributePresent(const Node* node, const Node* style, std::string_view prefix);
    // Empty when no gradient attribute is present; otherwise the default gradient read from them.
    static std::optional<Gradient> ReadOptionalFromXML(const Node* node, const Node* style, const BasicShared& context,
                                                       std::string_view prefix);

    // One stop: "AARRGGBB"; more: "pos,AARRGGBB;..." with "%f" positions; none: "".
    static std::string ColoursToString(const std::vector<ColourStop>& stops);
    // "x0,y0,x1,y1" with six decimals each.
    static std::string DirectionToString(const Direction& direction);

    // The toolkit gradient over the area; without stops it shades the base colour, with one stop it runs from
    // the base colour to the stop. Angular gradients come out radial: the toolkit has no angular type.
    juce::ColourGradient ToColourGradient(juce::Rectangle<float> area, juce::Colour base) const;
    // The colour points ToColourGradient uses, mirroring applied, as (position, colour) pairs in order.
    std::vector<ColourStop> ColourPoints(juce::Colour base) const;
    // The start and end points over the area, size and mirroring applied.
    std::pair<juce::Point<float>, juce::Point<float>> EndPoints(juce::Rectangle<float> area) const;
};

bool operator!=(const Gradient& a, const Gradient& b);
inline bool operator==(const Gradient& a, const Gradient& b)
{
    return !(a != b);
}
} // namespace JuceVelmoraLib
