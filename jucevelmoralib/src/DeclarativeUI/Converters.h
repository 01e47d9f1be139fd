#pragma once

// The wiring of a discrete converter element of a GUI description's actions section: its optional input
// ("signal" of "src") and output ("slot" of "dest").

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class Signals;
class Slots;

// The two connection operations of a discrete converter.
class IDiscreteConverterConnections
{
public:
    virtual ~IDiscreteConverterConnections();
    // Feeds the source's signal into the converter.
    virtual bool ConnectSignal(Signals& source, const std::string& signalName) = 0;
    // Feeds the converter's output signal into the target's slot (a slot text of the connector).
    virtual bool ConnectSlot(Slots& target, const std::string& slotText) = 0;
};

// Connects the input, then the output, that the element names; either may be absent. A refused connection
// throws CException, as do the connector-attribute readers of the context.
void ConnectDiscreteConverter(BasicShared& context, const rapidxml::xml_node<char>* element, const std::string& title,
                              IDiscreteConverterConnections& converter);
} // namespace JuceVelmoraLib::DeclarativeUI
