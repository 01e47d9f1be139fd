#include "jucevelmoralib/src/widgets/sliders/views/SliderViewAttributes.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>

namespace JuceVelmoraLib::SliderViewAttributes
{
namespace
{
std::int32_t OffsetPiece(const std::string& piece)
{
    const double value = ArithmeticExpression::Evaluate(piece);
    // Truncated toward zero, clamped first so that no value leaves the int range.
    if (std::isnan(value))
        return 0;
    const double limited = std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(limited);
}
} // namespace

std::string ShadowOffsetText(const ShadowEffect& shadow)
{
    return std::to_string(shadow.mOffsetX) + "," + std::to_string(shadow.mOffsetY);
}

void SetShadowOffsetFromText(ShadowEffect& shadow, const std::string& text)
{
    if (text.empty())
    {
        shadow.mOffsetX = 0;
        shadow.mOffsetY = 0;
        return;
    }
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (pieces.size() != 2)
        THROW_CEXCEPTION("[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"" + text + "\".");
    const std::int32_t x = OffsetPiece(pieces[0]);
    const std::int32_t y = OffsetPiece(pieces[1]);
    shadow.mOffsetX = x;
    shadow.mOffsetY = y;
}

bool ReadBool(std::string_view name, const Node* node, const Node* style, bool defaultValue,
              DeclarativeUI::SShared& shared)
{
    const XMLUtils::Attribute* attribute = XMLUtils::FindAttribute(name, node, style);
    if (attribute == nullptr)
        return defaultValue;
    return xml_tools::AttributeToBool(attribute, std::string_view(node->name(), node->name_size()),
                                      shared.mDoubleConstants, shared.mStringConstants, shared.mDollarSyntax);
}

std::string ReadText(std::string_view name, const Node* node, const Node* style, const std::string& defaultValue,
                     DeclarativeUI::SShared& shared)
{
    const XMLUtils::Attribute* attribute = XMLUtils::FindAttribute(name, node, style);
    if (attribute == nullptr)
        return defaultValue;
    return shared.SubstituteConstants(std::string(attribute->value(), attribute->value_size()));
}

juce::Colour ReadColour(std::string_view name, const Node* node, const Node* style, juce::Colour defaultValue,
                        DeclarativeUI::SShared& shared)
{
    const XMLUtils::Attribute* attribute = XMLUtils::FindAttribute(name, node, style);
    if (attribute == nullptr)
        return defaultValue;
    return AColour::GetColourFromAttribute(attribute, shared);
}
} // namespace JuceVelmoraLib::SliderViewAttributes
