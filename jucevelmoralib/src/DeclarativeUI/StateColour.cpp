/*
 * Fills a widget colour and its hover and disabled variants from XML attributes, then picks one on
 * request from the owner's enabled state and the caller's hover flag.
 */
#include "jucevelmoralib/src/DeclarativeUI/StateColour.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

namespace JuceVelmoraLib
{
void StateColour::InitFromXML(StateColour& colour, const std::string& name, const rapidxml::xml_node<char>* node,
                              const rapidxml::xml_node<char>* fallback, const BasicShared& context,
                              DeclarativeUI::SmartComponent* owner)
{
    const auto read = [&](const std::string& attribute, juce::Colour& into) {
        const auto* found = XMLUtils::FindAttribute(attribute, node, fallback);
        if (found != nullptr)
            into = AColour::GetColourFromAttribute(found, context);
        return found != nullptr;
    };
    // The result is ignored because mNormal has no flag to set.
    read(name, colour.mNormal);
    colour.mHasHover = read("hover-" + name, colour.mHover);
    colour.mHasDisabled = read("disable-" + name, colour.mDisabled);
    colour.mOwner = owner;
}

juce::Colour StateColour::GetCurrent(bool hovered) const
{
    // Tested before hover, so a disabled widget under the mouse shows mDisabled. Without an owner
    // this variant is skipped.
    if (mHasDisabled && mOwner != nullptr && !mOwner->isEnabled())
        return mDisabled;
    if (mHasHover && hovered)
        return mHover;
    return mNormal;
}
} // namespace JuceVelmoraLib
