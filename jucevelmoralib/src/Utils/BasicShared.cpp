/*
 * Holds the constants of one parsed description and turns the attributes of a connector element
 * into signal and slot registries. The Add methods fill three separate maps, so one name may exist
 * as a string, a colour and a double at once. Both connector methods read two attributes, replace
 * constants in them and then ask the virtual lookups for the named component. The string constants
 * must therefore be added before the connectors that use them are resolved. Failures leave as
 * CException, while a null registry means that the element names no connector on that side.
 */
#include "jucevelmoralib/src/Utils/BasicShared.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

namespace JuceVelmoraLib
{
namespace
{
// The value of the connector element's own attribute (no fallback), empty when absent.
std::string OwnAttribute(const rapidxml::xml_node<char>* element, std::string_view name)
{
    // The null third argument is the fallback element, so a missing attribute yields null here.
    const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute(name, element, nullptr);
    // Built from pointer and size, because rapidxml strings need not end with a zero character.
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

std::string ElementName(const rapidxml::xml_node<char>* element)
{
    return std::string(element->name(), element->name_size());
}
} // namespace

BasicShared::~BasicShared() = default;

std::string BasicShared::SubstituteConstants(const std::string& text) const
{
    return XMLUtils::ResolveConstants(*this, text);
}

bool BasicShared::AddStringConstant(const std::string& name, const std::string& value, bool ignoreIfExists)
{
    // The dollar syntax marks where a name starts and ends, so overlapping names are accepted
    // there. Without it, "WIDTH" and "WIDTH_BIG" conflict in either order of adding, and
    // ignoreIfExists does not suppress that exception.
    if (!mDollarSyntax)
    {
        // Without a marker, names that contain one another would replace each other's parts.
        for (const auto& entry : mStringConstants)
        {
            const std::string& existing = entry.first;
            if (existing.find(name) == std::string::npos && name.find(existing) == std::string::npos)
                continue;
            if (existing != name)
                THROW_CEXCEPTION("Conflict in constant names (one is a substring of the other): " + name + " vs " +
                                 existing + " ");
            if (!ignoreIfExists)
                THROW_CEXCEPTION("String constant " + name + " already exists !");
            // The same name with ignoreIfExists set: the scan ends and the lookup below returns
            // false, keeping the old value.
            break;
        }
    }
    // With the dollar syntax this is the sole duplicate test. Without it, an equal name gets here
    // just when ignoreIfExists is set.
    if (mStringConstants.count(name) != 0)
    {
        if (ignoreIfExists)
            return false;
        THROW_CEXCEPTION("String constant " + name + " already exists !");
    }
    mStringConstants.emplace(name, value);
    return true;
}

bool BasicShared::AddColourConstant(const std::string& name, std::uint32_t argb, bool ignoreIfExists)
{
    if (mColourConstants.count(name) != 0)
    {
        if (ignoreIfExists)
            return false;
        THROW_CEXCEPTION("Color constant " + name + " already exists !");
    }
    mColourConstants.emplace(name, argb);
    return true;
}

bool BasicShared::AddDoubleConstant(const std::string& name, double value, bool ignoreIfExists)
{
    if (mDoubleConstants.count(name) != 0)
    {
        if (ignoreIfExists)
            return false;
        THROW_CEXCEPTION("Double constant " + name + " already exists !");
    }
    mDoubleConstants.emplace(name, value);
    return true;
}

bool BasicShared::IsUsingPlaylists() const
{
    // A missing constant counts as true. A stored 1.0 gives true, while 0.0 or 2.0 gives false.
    const auto found = mDoubleConstants.find("IS_USING_PLAYLISTS");
    return found == mDoubleConstants.end() || found->second == 1.0;
}

DeclarativeUI::Signals* BasicShared::GetConnectorSource(const rapidxml::xml_node<char>* connector,
                                                        std::string& signalName, std::string& sourceName)
{
    // Both out arguments are overwritten before the checks, so they are changed even when the
    // result is null or an exception follows.
    signalName = SubstituteConstants(OwnAttribute(connector, "signal"));
    sourceName = SubstituteConstants(OwnAttribute(connector, "src"));
    // Tested after substitution, so an attribute whose constants resolve to nothing is treated
    // like an absent one.
    if (signalName.empty() && sourceName.empty())
        return nullptr;
    if (sourceName.empty())
        THROW_CEXCEPTION(ElementName(connector) + ": can't have attribute signal without attribute src.");
    if (signalName.empty())
        THROW_CEXCEPTION(ElementName(connector) + ": can't have attribute src without attribute signal.");
    DeclarativeUI::Signals* signals = GetSignalsOf(sourceName);
    // An unknown name must not come back as null, since callers would take that for an element
    // without a source.
    if (signals == nullptr)
        THROW_CEXCEPTION(ElementName(connector) + ": Connector src (" + sourceName +
                         ") not found on component or listener");
    return signals;
}

DeclarativeUI::Slots* BasicShared::GetConnectorDestination(const rapidxml::xml_node<char>* connector,
                                                           std::string& slotName, std::string& destinationName)
{
    slotName = SubstituteConstants(OwnAttribute(connector, "slot"));
    destinationName = SubstituteConstants(OwnAttribute(connector, "dest"));
    // Mirrors the source side: neither attribute is a valid case, exactly one is an error.
    if (slotName.empty() && destinationName.empty())
        return nullptr;
    if (slotName.empty())
        THROW_CEXCEPTION(ElementName(connector) + ": can't have attribute dest without attribute slot.");
    if (destinationName.empty())
        THROW_CEXCEPTION(ElementName(connector) + ": can't have attribute slot without attribute dest.");
    DeclarativeUI::Slots* slots = GetSlotsOf(destinationName);
    if (slots == nullptr)
        THROW_CEXCEPTION(ElementName(connector) + ": Connector dest (" + destinationName +
                         ") not found on component or listener");
    return slots;
}

// Returns a reference to the stored value, so the context and its entry must outlive the use of
// the result.
const std::string& GetConstStringAlias(const BasicShared& context, const std::string& name)
{
    const auto found = context.mStringConstants.find(name);
    if (found == context.mStringConstants.end())
        THROW_CEXCEPTION("String constant is missing : " + name);
    return found->second;
}
} // namespace JuceVelmoraLib
