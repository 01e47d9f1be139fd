/*
 * Carries out the "connect" and "multi_connect" elements by resolving names to signal and slot
 * registries and handing each pair to a short-lived SignalConnector. ConnectElement and
 * MultiConnectElement read attributes through the builder's context and reach the component and
 * action tables through IConnectionTargets, which BuildContextTargets implements. ConnectPair
 * answers false on failure, and the callers decide whether that becomes an exception. Connections
 * made before an exception are not undone here, so a failing element can leave some of its pairs
 * connected.
 */
#include "jucevelmoralib/src/DeclarativeUI/SignalConnectorElements.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <array>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
using Node = rapidxml::xml_node<char>;

// Compared whole and case-sensitively. An entry here matters only while a slot builder runs,
// because both callers test IsSlotBuilder first.
constexpr std::array<std::string_view, 5> kMainViewOnlyComponents = {
    "Smart_preset_browser", "Toolbar_Preset_Lib", "Toolbar_MidiConfig_AssignOn", "Tutorial", "ProjectSavePopup",
};

// The attribute as written; "" when absent.
std::string RawAttribute(const Node* element, const char* name)
{
    const auto* attribute = element->first_attribute(name);
    // The length is passed explicitly because rapidxml can be told to leave values without a
    // terminating zero.
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

std::string TextAttribute(const BasicShared& context, const Node* element, const char* name)
{
    return XMLUtils::GetOptionalStringAttribute(context, name, element, nullptr, "");
}

bool BoolAttribute(const BasicShared& context, const Node* element, const char* name, bool defaultValue)
{
    const auto* attribute = element->first_attribute(name);
    // The default stands for an absent attribute only; one that is present is parsed, even when
    // its text is empty.
    if (attribute == nullptr)
        return defaultValue;
    return xml_tools::AttributeToBool(attribute, element->name(), context.mDoubleConstants, context.mStringConstants,
                                      context.mDollarSyntax);
}

// A registry that is missing counts as a failed connection.
bool ConnectPair(Signals& signals, Slots* slots, const std::string& signalName, const std::string& slotText)
{
    // The null test must come first, since the connector takes the registry by reference.
    return slots != nullptr && SignalConnector(signals, *slots).Connect(signalName, slotText);
}

std::string CannotConnect(const std::string& signalName, const std::string& sourceName, const std::string& slotText,
                          const std::string& destinationName)
{
    return "Cannot connect signal " + signalName + " from component  (" + sourceName + ") to slot " + slotText +
           " for component (" + destinationName + ")";
}
} // namespace

IConnectionTargets::~IConnectionTargets() = default;

namespace
{
// The registry the context gives for the name; null when it refuses the name.
template <typename Registry, typename Lookup>
Registry* RegistryOf(const std::string& name, Lookup&& lookup)
{
    // Turns a refusal by exception into a null registry, so that one refused name does not end a
    // walk over a table. Other exception types pass through.
    try
    {
        return lookup(name);
    }
    catch (const Velmora::CException&)
    {
        return nullptr;
    }
}

template <typename Table>
void VisitSlots(SShared& context, const Table& table, const IConnectionTargets::Visit& visit)
{
    // The registry is looked up before visit runs, outside any try block around visit itself. A
    // CException thrown by the visitor therefore leaves the walk and reaches the caller, which is
    // how ConnectElement reports a failed component.
    for (const auto& entry : table)
        visit(entry.first,
              RegistryOf<Slots>(entry.first, [&](const std::string& name) { return context.GetSlotsOf(name); }));
}
} // namespace

BasicShared& BuildContextTargets::GetContext()
{
    return mContext;
}

bool BuildContextTargets::IsSlotBuilder() const
{
    return mContext.mBuilderIndex != 0;
}

void BuildContextTargets::ForEachComponent(const Visit& visit)
{
    VisitSlots(mContext, mContext.mComponents, visit);
}

void BuildContextTargets::ForEachAction(const Visit& visit)
{
    VisitSlots(mContext, mContext.mActions, visit);
}

Signals* BuildContextTargets::FindSignals(const std::string& name)
{
    // A name in neither table is answered here without asking the context.
    if (mContext.mComponents.count(name) == 0 && mContext.mActions.count(name) == 0)
        return nullptr;
    return RegistryOf<Signals>(name, [&](const std::string& wanted) { return mContext.GetSignalsOf(wanted); });
}

bool IsMainViewOnlyComponent(std::string_view name)
{
    for (const std::string_view only : kMainViewOnlyComponents)
        if (name == only)
            return true;
    return false;
}

bool ConnectElement(IConnectionTargets& targets, const rapidxml::xml_node<char>* element)
{
    // Tested before the source is looked up, because in a slot builder that lookup would be for a
    // component that is missing there. With src "Tutorial" and a nonzero builder index, the
    // element counts as handled and nothing is connected.
    if (targets.IsSlotBuilder() && IsMainViewOnlyComponent(RawAttribute(element, "src")))
        return true;
    BasicShared& context = targets.GetContext();
    std::string signalName;
    std::string sourceName;
    Signals* const source = context.GetConnectorSource(element, signalName, sourceName);
    if (source == nullptr)
        THROW_CEXCEPTION("[connect] Missing attributes signal and src");
    const std::string slotText = TextAttribute(context, element, "slot");
    const std::string destination = TextAttribute(context, element, "dest");
    // Only the exact text "*" is a wildcard, and it takes precedence over "subname", which is then
    // not read.
    const bool everyComponent = destination == "*";
    if (!everyComponent && !BoolAttribute(context, element, "subname", false))
    {
        // A destination without a slot registry ends in the same exception as a refused
        // connection.
        if (!ConnectPair(*source, context.GetSlotsOf(destination), signalName, slotText))
            THROW_CEXCEPTION(CannotConnect(signalName, sourceName, slotText, destination));
        return true;
    }
    const auto matches = [&](const std::string& name) {
        // With "subname", dest "Knob" matches "Knob1" and "BigKnob" but not "knob1". An empty
        // destination matches every name, since find then returns 0.
        return everyComponent || name.find(destination) != std::string::npos;
    };
    // Strict pass: a matching component that has no registry or refuses the slot ends the element
    // with an exception. Finding no match at all is not an error.
    targets.ForEachComponent([&](const std::string& name, Slots* slots) {
        if (matches(name) && !ConnectPair(*source, slots, signalName, slotText))
            THROW_CEXCEPTION(CannotConnect(signalName, sourceName, slotText, name));
    });
    // Only actions that offer the slot; their answer is not checked.
    targets.ForEachAction([&](const std::string& name, Slots* slots) {
        if (matches(name) && slots != nullptr && slots->HasSlot(slotText))
            ConnectPair(*source, slots, signalName, slotText);
    });
    return true;
}

bool MultiConnectElement(IConnectionTargets& targets, const rapidxml::xml_node<char>* element)
{
    BasicShared& context = targets.GetContext();
    const std::string signalName = TextAttribute(context, element, "signal");
    const std::string slotText = TextAttribute(context, element, "slot");
    const bool selfConnection = BoolAttribute(context, element, "self_connection", true);

    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        // Text and comment nodes between the children are passed over; an element other than a
        // named "src" or "dest" is refused below.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName(child->name(), child->name_size());
        const bool named = child->first_attribute("name") != nullptr;
        if (named && childName == "src")
            sources.push_back(TextAttribute(context, child, "name"));
        else if (named && childName == "dest")
            destinations.push_back(TextAttribute(context, child, "name"));
        else
            THROW_CEXCEPTION("[multi_connect] Unknown node " + childName + ", or missing name attribute");
    }
    // Both lists must be filled, or the loops below would connect nothing and still answer true.
    if (sources.empty() || destinations.empty())
        THROW_CEXCEPTION("[multi_connect] Missing sources or destinations");

    // Pairs are made source by source, in document order: 2 sources and 3 destinations give 6
    // pairs. Repeated names are not filtered out.
    for (const std::string& sourceName : sources)
        for (const std::string& destination : destinations)
        {
            // Compares names, so with "self_connection" off, sources A, B and destinations A, B
            // leave only A to B and B to A.
            if (!selfConnection && sourceName == destination)
                continue;
            Signals* const source = targets.FindSignals(sourceName);
            // Has to stand before the null test, which would throw for a main view component that
            // the slot builder does not have.
            if (targets.IsSlotBuilder() && IsMainViewOnlyComponent(sourceName))
                return true;
            if (source == nullptr)
                THROW_CEXCEPTION("[multi_connect] Connector src (" + sourceName +
                                 ") not found on component or listener");
            if (!ConnectPair(*source, context.GetSlotsOf(destination), signalName, slotText))
                THROW_CEXCEPTION("[multi_connect] " + CannotConnect(signalName, sourceName, slotText, destination));
        }
    return true;
}
} // namespace JuceVelmoraLib::DeclarativeUI
