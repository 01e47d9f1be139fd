#pragma once

// Attribute entries the slider views share: the shadow group (prefix + "shadow", "shadow-color",
// "shadow-radius", "shadow-offset") bound to one ShadowEffect member. Group setters write without comparing
// and do not repaint.

#include "jucevelmoralib/src/Attributes/AttributeTable.h"
#include "jucevelmoralib/src/graphics/ShadowEffect.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <string_view>

namespace JuceVelmoraLib::SliderViewAttributes
{
// "x,y" with decimal integers.
std::string ShadowOffsetText(const ShadowEffect& shadow);
// "x,y": each piece an expression without constants, truncated; characters left after an expression, or a
// count of pieces other than two, throw CException; an empty text sets (0, 0).
void SetShadowOffsetFromText(ShadowEffect& shadow, const std::string& text);

template <class Holder>
void AddShadowGroup(AttributeTable& table, std::string_view prefix, ShadowEffect Holder::*member)
{
    const std::string p(prefix);
    table.AddAccessors<Holder, bool>(
        p + "shadow", [member](const Holder& h) { return (h.*member).mEnabled; },
        [member](Holder& h, bool on) { (h.*member).mEnabled = on; }, false);
    table.AddAccessors<Holder, juce::Colour>(
        p + "shadow-color", [member](const Holder& h) { return (h.*member).mColour; },
        [member](Holder& h, juce::Colour colour) { (h.*member).mColour = colour; }, juce::Colour(0xFF000000u));
    table.AddAccessors<Holder, double>(
        p + "shadow-radius", [member](const Holder& h) { return static_cast<double>((h.*member).mRadius); },
        [member](Holder& h, double radius) { (h.*member).mRadius = static_cast<float>(radius); }, 0.0);
    table.AddAccessors<Holder, std::string>(
        p + "shadow-offset", [member](const Holder& h) { return ShadowOffsetText(h.*member); },
        [member](Holder& h, const std::string& text) { SetShadowOffsetFromText(h.*member, text); }, std::string());
}
} // namespace JuceVelmoraLib::SliderViewAttributes

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib::SliderViewAttributes
{
using Node = rapidxml::xml_node<char>;

// A boolean of the element, else of its style, with the builder's constants; absent: the default.
bool ReadBool(std::string_view name, const Node* node, const Node* style, bool defaultValue,
              DeclarativeUI::SShared& shared);
// A text with the builder's constant substitution; absent: the default, unchanged.
std::string ReadText(std::string_view name, const Node* node, const Node* style, const std::string& defaultValue,
                     DeclarativeUI::SShared& shared);
// A colour attribute; absent: the default.
juce::Colour ReadColour(std::string_view name, const Node* node, const Node* style, juce::Colour defaultValue,
                        DeclarativeUI::SShared& shared);
} // namespace JuceVelmoraLib::SliderViewAttributes
