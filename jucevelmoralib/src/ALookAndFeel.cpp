/*
 * Feeds colour entries from XML into the AColour table, then copies that table to the toolkit's
 * colour ids; destruction also drops the AColour and AFont singletons.
 */
#include "jucevelmoralib/src/ALookAndFeel.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/graphics/AFont.h"

namespace JuceVelmoraLib
{
ALookAndFeel::ALookAndFeel() : BaseLookAndFeel(std::string()) {}

ALookAndFeel::~ALookAndFeel()
{
    CSingleton<AColour>::Destroy();
    CSingleton<AFont>::Destroy();
}

bool ALookAndFeel::InitFromXMLWithDefaults(const rapidxml::xml_node<char>* element, const BasicShared& context)
{
    InitFromXML(element, context,
                [](const std::string& name, juce::Colour colour) { AColour::GetInstance()->SetColour(name, colour); });
    // Runs after the read, so names the XML leaves out still push their current table value.
    AColour& table = *AColour::GetInstance();
    for (const auto& [name, ids] : CustomisableColours())
        for (const int id : ids)
            setColour(id, table.GetColour(name));
    return true;
}
} // namespace JuceVelmoraLib
