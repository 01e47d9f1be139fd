#include "jucevelmoralib/src/Tutorials/TutoTextStyles.h"

#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"

#include <climits>

namespace JuceVelmoraLib
{
TutoTextStyleTable ReadTutoTextStyles(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context,
                                      bool readTextX)
{
    TutoTextStyleTable styles;
    for (std::int32_t index = 0; index < kTutoStyleCount; ++index)
    {
        const std::string name(kTutoStyleNames[index]);
        const rapidxml::xml_node<char>* child = element->first_node(name.c_str(), name.size());
        if (child == nullptr)
            continue;
        const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(child);
        TutoTextStyleSettings& settings = styles[static_cast<size_t>(index)];
        settings.font = AFont::GetInstance()->GetFont(
            XMLUtils::GetRequiredStringAttribute(context, "font", child, style, ""));
        settings.fontSize = static_cast<float>(XMLUtils::GetRequiredAttributeWithMax<int>(
            "fontsize", child, style, context.mDoubleConstants, "", INT_MAX));
        settings.colour = AColour::GetRequiredColourAttribute("text-color", child, style, context, "");
        settings.textY = static_cast<float>(
            XMLUtils::GetRequiredAttributeWithMax<int>("text-y", child, style, context.mDoubleConstants, "", INT_MAX));
        if (readTextX)
            settings.textX = static_cast<float>(XMLUtils::GetRequiredAttributeWithMax<int>(
                "text-x", child, style, context.mDoubleConstants, "", INT_MAX));
        if (const auto* uppercase = XMLUtils::FindAttribute("uppercase", child, style))
            settings.uppercase = xml_tools::AttributeToBool(uppercase, name, context.mDoubleConstants,
                                                            context.mStringConstants, context.mDollarSyntax);
    }
    return styles;
}

float MeasureTutoTextHeight(const std::string& text, const juce::Font& font, float width, int justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, juce::String::fromUTF8(text.c_str()), 0.0f, 0.0f, width,
                            juce::Justification(justification));
    return glyphs.getBoundingBox(0, -1, true).getHeight();
}
} // namespace JuceVelmoraLib
