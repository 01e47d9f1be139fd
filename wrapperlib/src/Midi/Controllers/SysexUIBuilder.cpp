/*
 * Builds a component tree and its actions from an XML screen description, below a top component
 * that the context already holds. The order is fixed: constants first, because attributes are
 * resolved against them, then components, then actions, which find components by name, and last
 * the OnTreeBuilt pass. Everything built is recorded in the context, whose counters also bound
 * nodes, connections, loop rounds and depth. Inner steps report errors by throwing; the two public
 * entry points turn that into a log line and false, and what was attached until then stays in the
 * context.
 */
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilder.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Components.h"
#include "wrapperlib/src/Midi/Controllers/SysexTabGroup.h"
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilderUtils.h"

#include <cfloat>
#include <cmath>

namespace WrapperLib
{
namespace Utils = SysexUIBuilderUtils;
using Utils::HashTag;
using Utils::NameOf;

namespace
{
// Counts one level of element nesting for the walk.
class DepthScope
{
public:
    explicit DepthScope(SysexShared& context) : mContext(context)
    {
        // A constructor that throws gets no destructor call, so the level is given back by hand
        // before the throw. Level 64 still passes, level 65 does not.
        if (++mContext.mLimits.depth > SysexBuildLimits::kMaxDepth)
        {
            --mContext.mLimits.depth;
            THROW_CEXCEPTION("[SYXML] elements nested deeper than 64");
        }
    }
    ~DepthScope() { --mContext.mLimits.depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    SysexShared& mContext;
};

// Components and tab groups share this count, so 4000 components leave room for 96 groups.
void CountNode(SysexShared& context)
{
    if (++context.mLimits.nodes > SysexBuildLimits::kMaxNodes)
        THROW_CEXCEPTION("[SYXML] more than 4096 components and actions");
}

// Counts signal and slot pairs, not elements: one multi_connect with 100 sources and 200 other
// destinations asks for 20000 pairs and fails at pair 16385.
void CountConnection(SysexShared& context)
{
    if (++context.mLimits.connections > SysexBuildLimits::kMaxConnections)
        THROW_CEXCEPTION("[SYXML] more than 16384 connections");
}

// Filters out the comments and text that rapidxml may keep between elements.
bool IsElement(const rapidxml::xml_node<char>* node)
{
    return node != nullptr && node->type() == rapidxml::node_element;
}
} // namespace

// Only reads the text and hands it on with the path as the name used in messages. Read errors end
// here as false, whether they are returned or thrown.
bool SysexUIBuilder::BuildSysexBrowserFromFile(SysexShared& context, const std::string& path)
{
    std::string text;
    std::string error;
    try
    {
        if (!Utils::ReadScreenDescription(path, text, error))
        {
            CLOG("controllers", LogLevel::Error, ": [SYXML] File error: ", error);
            return false;
        }
    }
    catch (const std::exception& e)
    {
        CLOG("controllers", LogLevel::Error, ": [SYXML] File error: ", e.what());
        return false;
    }
    catch (...)
    {
        CLOG("controllers", LogLevel::Error, ": [SYXML] Unknown error");
        return false;
    }
    return BuildSysexBrowserFromXML(context, text, path);
}

bool SysexUIBuilder::BuildSysexBrowserFromXML(SysexShared& context, const std::string& text,
                                              const std::string& fileName)
{
    // A cycle text is kept until somebody takes it, so one left from earlier slot calls would make
    // this build fail at its end.
    std::string stale;
    SysexSlotDepth::TakeCycleError(stale);
    try
    {
        // Owns the nodes, so it has to live through the whole walk; no Node pointer may be kept
        // past this block.
        const xml_tools::XmlDocument document(text, false, fileName);
        const Node* root = document.mDocument.first_node("rootnode");
        if (root == nullptr)
        {
            CLOG("controllers", LogLevel::Error, " Error on opening XML document ", fileName);
            return false;
        }
        BuildConstantsNode(context, root->first_node("constants"));
        const Node* components = root->first_node("syxcomponents");
        if (components == nullptr)
            THROW_CEXCEPTION("Node (" + std::string("syxcomponents") + ") required not defined ");
        if (context.mTopComponent == nullptr)
            THROW_CEXCEPTION("[SYXML] no top component");
        // The syxcomponents element describes the top component itself, so its text, color and
        // hide attributes apply there and only its children create new nodes.
        ApplyCommonAttributes(components, context.mTopComponent, context);
        BuildChildren(context, components, context.mTopComponent);
        if (const Node* actions = root->first_node("actions"))
            BuildActionsNode(context, actions);
        // Runs once all names and connections exist. Components come before actions because a tab
        // group sets its first state in this call and thereby shows, hides and signals components.
        // Within each map the order is by name, not by position in the document.
        for (const auto& [name, component] : context.mComponents)
            component->OnTreeBuilt(context);
        for (const auto& [name, action] : context.mActions)
            action->OnTreeBuilt(context);
        std::string cycle;
        // The cycle exception may have been caught on its way up through the signals. The
        // remembered text still shows that it happened, and the build fails.
        if (SysexSlotDepth::TakeCycleError(cycle))
            THROW_CEXCEPTION(cycle);
        return true;
    }
    catch (const std::exception& e)
    {
        CLOG("controllers", LogLevel::Error, ": [SYXML] Error on parse file ", fileName, " : ", e.what());
    }
    catch (...)
    {
        CLOG("controllers", LogLevel::Error, ": [SYXML] Error on parse file ", fileName);
    }
    // After a failure a cycle text may still be waiting; it is dropped so that it is not blamed on
    // later work.
    SysexSlotDepth::TakeCycleError(stale);
    return false;
}

// Reads the constants in document order, and a double is evaluated with the doubles known so far,
// so a constant has to stand below the ones it uses. Elements with other tags define nothing, but
// they too need a name.
void SysexUIBuilder::BuildConstantsNode(SysexShared& context, const Node* constants)
{
    // Defined before the null check, so a description without constants can still test it in an if
    // element. With the value 0 such an if drops its content.
    context.AddDoubleConstant("IS_TONARIUM", 0.0, false);
    if (constants == nullptr)
        return;
    for (const Node* child = constants->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        const std::string_view tag = NameOf(child);
        if (tag == "xmlfile")
            THROW_CEXCEPTION("[SYXML] No support for xmlfile in constants node.");
        const std::string name = xml_tools::GetRequiredAttribute(child, "name");
        const bool ignore = XMLUtils::GetOptionalBoolAttribute("ignore-if-exists", child, nullptr, false);
        if (tag == "double")
        {
            // DBL_MAX as the maximum leaves finite values without an upper bound.
            const double value = XMLUtils::GetRequiredAttributeWithMax<double>("value", child, nullptr,
                                                                               context.mDoubleConstants, "", DBL_MAX);
            context.AddDoubleConstant(name, value, ignore);
        }
        else if (tag == "color")
        {
            const std::string value = xml_tools::GetRequiredAttribute(child, "value");
            context.AddColourConstant(name, JuceVelmoraLib::AColour::ParseColour(context, value).getARGB(), ignore);
        }
        else if (tag == "string")
            context.AddStringConstant(name, Utils::RequiredText(child, "value", context), ignore);
    }
}

// Walks the child elements and resolves for and if on the way, so the callback sees just the
// remaining elements, as if loops and conditions had been written out. A for with three rounds
// around one component calls the callback three times. Each for or if that is entered takes one
// more level of depth, as a nested component does.
void SysexUIBuilder::ForEachChild(const Node* element, SysexShared& context,
                                  const std::function<void(const Node*)>& callback)
{
    const DepthScope depth(context);
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        const std::string_view tag = NameOf(child);
        if (tag == "for")
        {
            std::vector<XMLUtils::ForLoopVariable> variables = XMLUtils::ExpandForNode(child, context);
            size_t rounds = 0;
            XMLUtils::RunForLoop(variables, context, true, [&] {
                // Two limits are needed because this one starts again at each visit of a for
                // element. An inner loop of 300 rounds inside an outer one of 300 stays below 4096
                // each time, yet comes to over 90000 rounds together, which the total below stops.
                if (++rounds > SysexBuildLimits::kMaxLoopRounds)
                    THROW_CEXCEPTION("[SYXML] a for loop runs more than 4096 rounds");
                if (++context.mLimits.loopRounds > SysexBuildLimits::kMaxTotalLoopRounds)
                    THROW_CEXCEPTION("[SYXML] for loops run more than 65536 rounds");
                ForEachChild(child, context, callback);
            });
        }
        else if (tag == "if")
        {
            const std::string condition = Utils::RequiredText(child, "constant", context);
            const bool signOnly = Utils::OptionalBool(child, "positive_or_negative", context, false);
            // The fraction is cut off before the test. By default only 1 counts as true, so 1.9
            // passes and 2 does not. With positive_or_negative set, values from 1 upwards pass,
            // while 0.5 becomes 0 and fails.
            const double value = std::trunc(::ArithmeticExpression::Evaluate(condition, context.mDoubleConstants));
            if (signOnly ? value > 0.0 : value == 1.0)
                ForEachChild(child, context, callback);
        }
        else
            callback(child);
    }
}

// Calls BuildSysexComponentNode for each child, which calls back here for its own children;
// DepthScope in ForEachChild ends this recursion when the nesting is too deep.
void SysexUIBuilder::BuildChildren(SysexShared& context, const Node* element, SysexComponent* parent)
{
    ForEachChild(element, context, [&](const Node* child) { BuildSysexComponentNode(context, child, parent); });
}

void SysexUIBuilder::BuildSysexComponentNode(SysexShared& context, const Node* element, SysexComponent* parent)
{
    const std::string title = Utils::RequiredText(element, "title", context);
    std::unique_ptr<SysexComponent> created = CreateComponent(context, element, NameOf(element), title);
    // The node joins the tree and gets its attributes before its children are built, so each child
    // is added to a parent that is already in place.
    SysexComponent* component = AttachComponent(context, parent, std::move(created), element);
    BuildChildren(context, element, component);
    // Comes after the children, so readiness spreads from the leaves upwards and a ready node has
    // only ready descendants from the description.
    component->SetReady();
}

// Handles the plain component here and offers other tags to MX3Components. An empty result from
// there means that nobody knows the tag, which ends the build.
std::unique_ptr<SysexComponent> SysexUIBuilder::CreateComponent(SysexShared& context, const Node* element,
                                                                std::string_view tag, const std::string& title)
{
    CountNode(context);
    switch (HashTag(tag))
    {
    case HashTag("syxcomponent"): return std::make_unique<SysexComponent>(title);
    default: break;
    }
    if (std::unique_ptr<SysexComponent> made = MX3Components::Create(context, element, tag, title))
        return made;
    THROW_CEXCEPTION("[SYXML] Cannot create component with tag " + std::string(tag) + ": tag not recognized");
}

SysexComponent* SysexUIBuilder::AttachComponent(SysexShared& context, SysexComponent* parent,
                                                std::unique_ptr<SysexComponent> component, const Node* element)
{
    // The parent takes ownership here; from now on the raw pointer is used.
    SysexComponent* attached = parent->AddChild(std::move(component));
    ApplyCommonAttributes(element, attached, context);
    // Connections and tab groups find components by this name, so it must be unique in the tree. A
    // for loop whose title does not change from round to round fails here in its second round.
    if (!context.AddComponent(attached))
        THROW_CEXCEPTION("[SYXML] Component " + attached->mName + " already found.");
    return attached;
}

void SysexUIBuilder::ApplyCommonAttributes(const Node* element, SysexComponent* component, SysexShared& context)
{
    // A missing attribute clears the text, so a text set by the component's constructor does not
    // survive.
    component->mText = Utils::OptionalText(element, "text", context).value_or(std::string());
    component->Display(true);
    if (const std::optional<uint32_t> colour = Utils::OptionalColour(element, "color", context))
    {
        component->mColour = *colour;
        // The flag separates a missing colour from a colour whose value is 0.
        component->mHasColour = true;
    }
    else
        component->mHasColour = false;
    component->Display(true);
    // Visibility is set last, when text and colour are already in place.
    component->SetVisible(!Utils::OptionalBool(element, "hide", context, false));
}

// Handles the elements in document order. A connect can only name a tab group that stands above
// it, since the group's name and slots do not exist earlier; components can be named anywhere
// because the tree is complete by now.
void SysexUIBuilder::BuildActionsNode(SysexShared& context, const Node* element)
{
    ForEachChild(element, context, [&](const Node* child) {
        const std::string_view tag = NameOf(child);
        switch (HashTag(tag))
        {
        case HashTag("actions"): BuildActionsNode(context, child); return;
        case HashTag("connect"): Connect(context, child); return;
        case HashTag("multi_connect"): MultiConnect(context, child); return;
        case HashTag("tab_group"):
        {
            CountNode(context);
            auto group = std::make_unique<SysexTabGroup>(xml_tools::GetRequiredAttribute(child, "title"));
            SysexTabGroup* held = group.get();
            // The context takes the group before its attributes are parsed, so the group lives on
            // in the context even if parsing throws. Moving the unique_ptr does not move the
            // object, and held stays valid.
            context.mOwnedActions.push_back(std::move(group));
            held->SetAttributes(child, context);
            context.AddAction(held);
            return;
        }
        default: break;
        }
        const std::string title = Utils::RequiredText(child, "title", context);
        THROW_CEXCEPTION("[SYXML] Unsupported action " + std::string(tag) + " title = " + title);
    });
}

namespace
{
// Makes one connection or throws. Unknown component or action names already throw in the two
// lookups; a signal or slot that cannot be joined is reported with the caller's prefix.
void ConnectPair(SysexShared& context, const std::string& signal, const std::string& source, const std::string& slot,
                 const std::string& destination, const std::string& prefix)
{
    DUI::Signals* signals = context.GetSignalsOf(source);
    DUI::Slots* slots = context.GetSlotsOf(destination);
    CountConnection(context);
    DUI::SignalConnector connector(*signals, *slots);
    if (signal.empty() || slot.empty() || !connector.Connect(signal, slot))
        THROW_CEXCEPTION(prefix + "Cannot connect signal " + signal + " from component  (" + source + ") to slot " +
                         slot + " for component (" + destination + ")");
}
} // namespace

void SysexUIBuilder::Connect(SysexShared& context, const Node* element)
{
    const std::string signal = Utils::OptionalText(element, "signal", context).value_or(std::string());
    const std::string source = Utils::OptionalText(element, "src", context).value_or(std::string());
    const std::string slot = Utils::OptionalText(element, "slot", context).value_or(std::string());
    const std::string destination = Utils::OptionalText(element, "dest", context).value_or(std::string());
    // Each end is given whole or not at all.
    const std::string where(NameOf(element));
    // These four checks name the attribute that is missing, which the general message further down
    // cannot do.
    if (!signal.empty() && source.empty())
        THROW_CEXCEPTION(where + ": can't have attribute signal without attribute src.");
    if (!source.empty() && signal.empty())
        THROW_CEXCEPTION(where + ": can't have attribute src without attribute signal.");
    if (!destination.empty() && slot.empty())
        THROW_CEXCEPTION(where + ": can't have attribute dest without attribute slot.");
    if (!slot.empty() && destination.empty())
        THROW_CEXCEPTION(where + ": can't have attribute slot without attribute dest.");
    // Reached with an empty name when an end is missing altogether: an element without any of the
    // four attributes passes all the checks above and is stopped here.
    if (source.empty() || destination.empty())
        THROW_CEXCEPTION("[SYXML] Cannot connect signal " + signal + " from component  (" + source + ") to slot " +
                         slot + " for component (" + destination + ")");
    ConnectPair(context, signal, source, slot, destination, "[SYXML] ");
}

// Connects the same signal of every source to the same slot of every destination.
void SysexUIBuilder::MultiConnect(SysexShared& context, const Node* element)
{
    const std::string signal = Utils::RequiredText(element, "signal", context);
    const std::string slot = Utils::RequiredText(element, "slot", context);
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    // Reads the children directly, not through ForEachChild, so for and if are not expanded here
    // and count as unknown nodes.
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        const std::string_view tag = NameOf(child);
        const std::optional<std::string> name = Utils::OptionalText(child, "name", context);
        if (tag == "src" && name)
            sources.push_back(*name);
        else if (tag == "dest" && name)
            destinations.push_back(*name);
        else
            THROW_CEXCEPTION("[SYXML][multi_connect] Unknown node " + std::string(tag) + ", or missing name attribute");
    }
    if (sources.empty() || destinations.empty())
        THROW_CEXCEPTION("[SYXML][multi_connect] Missing sources or destinations");
    // A name listed on both sides is not connected to itself. With A, B and C as sources and as
    // destinations, six of the nine pairs are made, so each one reaches the two others.
    for (const std::string& source : sources)
        for (const std::string& destination : destinations)
            if (source != destination)
                ConnectPair(context, signal, source, slot, destination, "[SYXML][multi_connect] ");
}
} // namespace WrapperLib
