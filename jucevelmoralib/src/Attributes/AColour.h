#pragma once

// The colour service of the GUI: the process-wide table of named look-and-feel colours, and the one colour
// syntax every colour attribute of a description is read with.
//
// Syntax, tried in order:
//   mix(A,B,x)      A blended towards B by x (clamped to 0..1); A and B are colour texts themselves
//   CONST/percent   the alpha of colour constant CONST scaled by percent (clamped to 0..100)
//   CONST, ${CONST}, {CONST}, a text whose constants name a colour constant
//   a colour name ("red", "grey"), #RRGGBB, 0xAARRGGBB, RRGGBB ... (six digits are opaque)

#include "basictools/CSingleton.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <juce_graphics/juce_graphics.h>

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
// Transparent white: the value colour fields hold when no colour was given.
inline constexpr std::uint32_t UnsetColourArgb = 0x00FFFFFFu;
inline const juce::Colour UnsetColour {UnsetColourArgb};

class AColour : public CSingleton<AColour>
{
public:
    ~AColour() override;

    // The colour registered under the name; an unknown name logs an error and gives opaque red.
    juce::Colour GetColour(const std::string& name) const;
    // Replaces a registered colour; an unknown name throws CException "Colour <name> not defined.".
    void SetColour(const std::string& name, juce::Colour colour);
    // The table in its order of insertion.
    const std::vector<std::pair<std::string, juce::Colour>>& GetColours() const { return mColours; }

    // A colour name or a hex text; empty for anything else.
    static std::optional<juce::Colour> ParseColourText(const std::string& text);
    // ParseColourText, throwing CException "Attribute color malformed <text>" when it gives nothing.
    static juce::Colour ParseColourOrThrow(const std::string& text);
    // The 100 x 100 swatch menus show beside a tag: a disc filling the image, or a ring when not filled;
    // a colour text that does not parse throws as ParseColourOrThrow.
    static juce::Image MakeColourSwatchImage(const std::string& text, bool filled);
    // The colour constant the text names (as NAME, ${NAME} or {NAME}); empty when there is none.
    static std::optional<juce::Colour> FindColourConstant(const BasicShared& context, const std::string& text);
    // The full syntax; a malformed text throws CException (a non-numeric alpha percentage throws
    // std::invalid_argument "invalid stof argument").
    static juce::Colour ParseColour(const BasicShared& context, const std::string& text);

    // ParseColour of the attribute's value; a null attribute throws CException.
    static juce::Colour GetColourFromAttribute(const rapidxml::xml_attribute<char>* attribute,
                                               const BasicShared& context);
    // The attribute of the node, else of the fallback node, parsed; missing on both throws
    // "<errorContext>: Attribute (<name>) required not defined" (no prefix for an empty context).
    static juce::Colour GetRequiredColourAttribute(std::string_view name, const rapidxml::xml_node<char>* node,
                                                   const rapidxml::xml_node<char>* fallback, const BasicShared& context,
                                                   std::string_view errorContext);
    // As the required form, but missing on both gives the default.
    static juce::Colour GetOptionalColourAttribute(std::string_view name, const rapidxml::xml_node<char>* node,
                                                   const rapidxml::xml_node<char>* fallback, const BasicShared& context,
                                                   juce::Colour defaultColour);

    // The bare hex ARGB form (strtoul rules, base 16): alpha comes from the text, so six digits are
    // transparent. A text with no digits, or a number beyond 32 bits, gives UnsetColour; never fails.
    static juce::Colour FromHexString(const std::string& text);

private:
    friend class CSingleton<AColour>;
    AColour();

    std::vector<std::pair<std::string, juce::Colour>> mColours;
};
} // namespace JuceVelmoraLib
