/*
 * Wires a discrete converter to the signal and slot its element names, input before output, and
 * turns a refused connection into an exception naming both ends.
 */
#include "jucevelmoralib/src/DeclarativeUI/Converters.h"

#include "basictools/CException.h"

namespace JuceVelmoraLib::DeclarativeUI
{
IDiscreteConverterConnections::~IDiscreteConverterConnections() = default;

void ConnectDiscreteConverter(BasicShared& context, const rapidxml::xml_node<char>* element, const std::string& title,
                              IDiscreteConverterConnections& converter)
{
    std::string signalName;
    std::string sourceName;
    // A null source counts as no input: the && skips ConnectSignal, and the output below is still
    // tried.
    if (Signals* source = context.GetConnectorSource(element, signalName, sourceName);
        source != nullptr && !converter.ConnectSignal(*source, signalName))
        THROW_CEXCEPTION("Cannot connect signal " + signalName + " from component (" + sourceName +
                         ") to discrete converter (" + title + ")");
    std::string slotText;
    std::string destinationName;
    // The lookup runs first because the condition and the error text read the strings passed to
    // it.
    if (Slots* target = context.GetConnectorDestination(element, slotText, destinationName);
        target != nullptr && !converter.ConnectSlot(*target, slotText))
        THROW_CEXCEPTION("Cannot connect discrete converter (" + title + ") to slot " + slotText + " for component (" +
                         destinationName + ")");
}
} // namespace JuceVelmoraLib::DeclarativeUI
