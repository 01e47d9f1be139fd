#pragma once

// The parsing context of one declarative description (GUI description, look and feel, SysEx screens): its
// string, colour and double constants, its syntax version, and the lookup of connector sources and
// destinations, which the builder's context implements.

#include "basictools/StringConstants.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class Signals;
class Slots;
} // namespace DeclarativeUI

using StringConstants = stlutils::StringConstantMap;
using ColourConstants = std::map<std::string, std::uint32_t>;
// Also the named values of every expression evaluated for the description.
using DoubleConstants = std::unordered_map<std::string, double>;

struct BasicShared
{
    virtual ~BasicShared();

    // The signal registry of the component or action of that name; null when there is none.
    virtual DeclarativeUI::Signals* GetSignalsOf(const std::string& name) = 0;
    // The slot registry of the component or action of that name; null when there is none.
    virtual DeclarativeUI::Slots* GetSlotsOf(const std::string& name) = 0;
    // The text with its string constants replaced: "${NAME}" references with the dollar syntax, else
    // constant names anywhere in the text.
    virtual std::string SubstituteConstants(const std::string& text) const;

    // Adds the constant; returns whether it was added. An existing name is kept when ignoreIfExists is set,
    // else throws CException "... constant <name> already exists !". Without the dollar syntax a string
    // constant whose name contains, or is contained in, an existing one throws the conflict message.
    bool AddStringConstant(const std::string& name, const std::string& value, bool ignoreIfExists);
    bool AddColourConstant(const std::string& name, std::uint32_t argb, bool ignoreIfExists);
    bool AddDoubleConstant(const std::string& name, double value, bool ignoreIfExists);

    // False only when the double constant "IS_USING_PLAYLISTS" exists and is not 1.
    bool IsUsingPlaylists() const;

    // Reads "signal" and "src" (for the destination "slot" and "dest") of the connector element, with
    // constants substituted, into the out arguments. Null when the element names neither; throws CException
    // when only one is given or the named component is not found.
    DeclarativeUI::Signals* GetConnectorSource(const rapidxml::xml_node<char>* connector, std::string& signalName,
                                               std::string& sourceName);
    DeclarativeUI::Slots* GetConnectorDestination(const rapidxml::xml_node<char>* connector, std::string& slotName,
                                                  std::string& destinationName);

    StringConstants mStringConstants;
    ColourConstants mColourConstants;
    DoubleConstants mDoubleConstants;
    // The "syntax_version" of the description's root.
    std::int32_t mSyntaxVersion = 1;
    // Set when the syntax version is above 1: constants are then written "${NAME}" in texts.
    bool mDollarSyntax = false;
};

// The value of the string constant; throws CException "String constant is missing : <name>".
const std::string& GetConstStringAlias(const BasicShared& context, const std::string& name);
} // namespace JuceVelmoraLib
