/*
 * Gives slider features typed access to attributes that may stand on the element or on its
 * predefined style. The constructor resolves the style once, and the typed getters pass both nodes
 * to the XML helpers together with the constants of the shared state. Each getter takes the value
 * to answer when the attribute is absent, so features can pass a member's current value as its
 * default.
 */
#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "jucevelmoralib/src/Attributes/AColour.h"

#include "basictools/xml_tools.h"

#include <cfloat>
#include <climits>

namespace JuceVelmoraLib
{
int FindParamTitle(const std::vector<std::string>& titles, std::string_view title)
{
    for (size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == title)
            return static_cast<int>(i);
    return -1;
}

// The node must not be null, as its name is read here. Node, style and shared state are kept by
// pointer or reference, so a reader must not outlive them.
FeatureReader::FeatureReader(const ISlider::Node* node, DeclarativeUI::SShared& shared)
    : mNode(node), mStyle(shared.GetPredefinedStyleNode(node)), mShared(shared),
      mElement(node->name(), node->name_size())
{
}

const XMLUtils::Attribute* FeatureReader::Find(std::string_view name) const
{
    return XMLUtils::FindAttribute(name, mNode, mStyle);
}

float FeatureReader::Number(std::string_view name, float absent) const
{
    return XMLUtils::GetOptionalAttributeWithMax<float>(name, mNode, mStyle, absent, mShared.mDoubleConstants, FLT_MAX);
}

int FeatureReader::Integer(std::string_view name, int absent) const
{
    return XMLUtils::GetOptionalAttributeWithMax<int>(name, mNode, mStyle, absent, mShared.mDoubleConstants, INT_MAX);
}

bool FeatureReader::Bool(std::string_view name, bool absent) const
{
    // Absence is settled before the conversion, which therefore only sees a real attribute.
    const XMLUtils::Attribute* attribute = Find(name);
    if (attribute == nullptr)
        return absent;
    return xml_tools::AttributeToBool(attribute, mElement, mShared.mDoubleConstants, mShared.mStringConstants,
                                      mShared.mDollarSyntax);
}

juce::Colour FeatureReader::Colour(std::string_view name, juce::Colour absent) const
{
    const XMLUtils::Attribute* attribute = Find(name);
    return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, mShared) : absent;
}

std::string FeatureReader::Text(std::string_view name, const std::string& absent) const
{
    return XMLUtils::GetOptionalStringAttribute(mShared, name, mNode, mStyle, absent);
}

bool FeatureReader::HasExact(std::string_view name) const
{
    // Walks the attribute lists itself and compares whole names. The style may be null and is then
    // skipped.
    for (const ISlider::Node* n : {mNode, mStyle})
        if (n != nullptr)
            for (const auto* a = n->first_attribute(); a != nullptr; a = a->next_attribute())
                if (std::string_view(a->name(), a->name_size()) == name)
                    return true;
    return false;
}
} // namespace JuceVelmoraLib
