/*
 * Places components in two ways. A Positionner stores named layouts as fractions of a parent's
 * size and applies one by item index, requested through the "UseLayout" slot or, in
 * PositionnerControlled, taken from a discrete parameter. A RelativePositionner puts one component
 * beside a reference component, using the first entry whose condition holds, and does so again
 * when a watched component changes. The Create methods resolve component names through the shared
 * context, so those components must be registered there beforehand.
 */
#include "jucevelmoralib/src/actions/Positionners.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <exception>
#include <set>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
std::string NameOf(const Node* element)
{
    return std::string(element->name(), element->name_size());
}

SmartComponent* FindComponent(const SShared& context, const std::string& name)
{
    const auto found = context.mComponents.find(name);
    return found == context.mComponents.end() ? nullptr : found->second;
}

// Separates a missing attribute (no value) from one that evaluates to 0, so that RelativeEdge can
// fall back to the next source.
std::optional<double> Evaluated(const Node* element, const char* name, SShared& context)
{
    const auto* attribute = XMLUtils::FindAttribute(name, element, nullptr);
    if (attribute == nullptr)
        return std::nullopt;
    return ArithmeticExpression::Evaluate(std::string_view(attribute->value(), attribute->value_size()),
                                          context.mDoubleConstants);
}

// The edge from the position, else the centre, else the current edge, as a fraction of the parent's size
// (0 when the parent has no size in that direction).
float RelativeEdge(const Node* element, const char* edge, const char* centre, SShared& context, int current, int size,
                   int parentSize)
{
    // A centre is turned into an edge with the component's own size. For center-x 100, width 40
    // and a parent 200 wide, the edge is 80 and the result 0.4.
    double value = current;
    if (const auto position = Evaluated(element, edge, context))
        value = *position;
    else if (const auto middle = Evaluated(element, centre, context))
        value = *middle - size * 0.5;
    if (parentSize == 0)
        return 0.0f;
    return static_cast<float>(value) / static_cast<float>(parentSize);
}

// The longest leading decimal number of the text (after blanks and one sign), whatever the locale; 0 when
// there is none. Infinities and NaN are no decimal numbers.
float LeadingDecimalNumber(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0)
        ++start;
    // std::from_chars does not accept a leading plus, so it is skipped here. In "+-3" it is kept,
    // which makes the conversion fail and gives 0 instead of reading -3.
    if (start < text.size() && text[start] == '+' && (start + 1 == text.size() || text[start + 1] != '-'))
        ++start;
    const std::string_view number = text.substr(start);
    const size_t first = !number.empty() && number[0] == '-' ? 1 : 0;
    // std::from_chars would accept "inf" and "nan", so a letter in first place, also after a
    // minus, is turned away before the call. An empty text or a lone minus ends here too.
    if (first >= number.size() || std::isalpha(static_cast<unsigned char>(number[first])) != 0)
        return 0.0f;
    float value = 0.0f;
    // Reading stops at the first character that does not fit: "0.5px" gives 0.5. A number too
    // large for a float reports an error and gives 0.
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0f;
}

// Runs the body and logs an exception under the positioner's name, so that callbacks do not throw
// into the code that notifies them.
template <class Body>
void Guard(const std::string& name, Body&& body)
{
    try
    {
        body();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Positionner ", name, ": ", e.what());
    }
}
} // namespace

// ---- Layout positioner ----

std::unique_ptr<Positionner> Positionner::Create(const Node* element, const std::string& title, SShared& context)
{
    const std::string parentName = XMLUtils::GetRequiredStringAttribute(context, "parent", element, nullptr,
                                                                        std::string_view());
    SmartComponent* parent = FindComponent(context, parentName);
    if (parent == nullptr)
        THROW_CEXCEPTION(title + ": Component " + parentName + " not found.");
    // Set before the layouts are read, so that expressions in x, y and the centres can use the
    // parent's size. The constants live in the shared context, and the next positioner created
    // overwrites them.
    context.mDoubleConstants["PW"] = parent->getWidth();
    context.mDoubleConstants["PH"] = parent->getHeight();

    std::vector<Layout> layouts;
    std::set<std::string> layoutNames;
    for (const Node* layoutNode = element->first_node("layout"); layoutNode != nullptr;
         layoutNode = layoutNode->next_sibling("layout"))
    {
        Layout layout;
        layout.mName = XMLUtils::GetRequiredStringAttribute(context, "name", layoutNode, nullptr, std::string_view());
        // ApplyLayout stops at the first layout with a matching name, so a second one with the
        // same name could not be reached.
        if (!layoutNames.insert(layout.mName).second)
            THROW_CEXCEPTION("[Positionner] " + title + " - layout " + layout.mName + " already found");
        std::set<std::string> componentNames;
        for (const Node* item = layoutNode->first_node("component"); item != nullptr;
             item = item->next_sibling("component"))
        {
            Placement placement;
            placement.mComponentName = XMLUtils::GetRequiredStringAttribute(context, "name", item, nullptr,
                                                                            std::string_view());
            if (!componentNames.insert(placement.mComponentName).second)
                THROW_CEXCEPTION("[Positionner] " + title + " - layout " + layout.mName + " - component " +
                                 placement.mComponentName + " already found");
            SmartComponent* component = FindComponent(context, placement.mComponentName);
            if (component == nullptr)
                THROW_CEXCEPTION("Component " + placement.mComponentName + " not found for Positionner " + title);
            placement.mComponent = component;
            // The fraction is fixed now, from the geometry at creation time. It refers to the
            // parent named in the XML, while ApplyLayout multiplies by the size of the component's
            // actual parent, so the two are meant to be the same component.
            placement.mRelX = RelativeEdge(item, "x", "center-x", context, component->getX(), component->getWidth(),
                                           parent->getWidth());
            placement.mRelY = RelativeEdge(item, "y", "center-y", context, component->getY(), component->getHeight(),
                                           parent->getHeight());
            const auto* hide = XMLUtils::FindAttribute("hide", item, nullptr);
            // A component is shown unless hide is present and true. Components that a layout does
            // not list are left untouched when it is applied.
            placement.mVisible = hide == nullptr ||
                                 !xml_tools::AttributeToBool(hide, NameOf(item), context.mDoubleConstants,
                                                             context.mStringConstants, context.mDollarSyntax);
            layout.mPlacements.push_back(std::move(placement));
        }
        layouts.push_back(std::move(layout));
    }

    const Node* layoutsNode = element->first_node("layouts");
    if (layoutsNode == nullptr)
        THROW_CEXCEPTION("Node (layouts) required not defined ");
    std::vector<std::string> items;
    // The order of these items, not that of the layout nodes, defines the index used later. A
    // layout may be listed more than once: with items A, B, A, index 2 applies A.
    for (const Node* item = layoutsNode->first_node("item"); item != nullptr; item = item->next_sibling("item"))
        items.push_back(XMLUtils::GetRequiredStringAttribute(context, "name", item, nullptr, std::string_view()));

    bool hasParam = false;
    // The mere presence of an attribute named "param" selects the variant driven by a parameter,
    // even if its value turns out to be unusable later.
    for (const auto* attribute = element->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        hasParam = hasParam || std::string_view(attribute->name(), attribute->name_size()) == "param";
    if (hasParam)
    {
        const ParametersAttributes record(element, title, context);
        return std::make_unique<PositionnerControlled>(title, context.mParamControllerGenerator, record.mParamId,
                                                       std::move(layouts), std::move(items), parent);
    }
    return std::make_unique<Positionner>(title, std::move(layouts), std::move(items), parent);
}

Positionner::Positionner(const std::string& name, std::vector<Layout> layouts, std::vector<std::string> itemNames,
                         SmartComponent* parent)
    : ISmartComponentListener(name), mLayouts(std::move(layouts)), mItemNames(std::move(itemNames)), mParent(parent)
{
    // Checks that each item names an existing layout, so ApplyLayout can look layouts up by name
    // without reporting a miss.
    for (const std::string& item : mItemNames)
    {
        bool found = false;
        for (const Layout& layout : mLayouts)
            found = found || layout.mName == item;
        if (!found)
            THROW_CEXCEPTION("[Positionner] " + name + " - layout " + item + " not found");
    }
    // Registered after the checks, so a throw from them leaves no listener behind on the parent.
    if (mParent != nullptr)
        mParent->AddListener(this);
}

Positionner::~Positionner()
{
    DisconnectAll();
    // mParent is null here if the parent was deleted first, because onComponentBeingDeleted clears
    // it.
    if (mParent != nullptr)
        mParent->RemoveListener(this);
}

// Registers the "UseLayout" slot when it is asked for by name. PositionnerControlled switches the
// offer off, since there the parameter decides which layout applies.
bool Positionner::CreateSlot(const std::string& name)
{
    if (!mOffersUseLayout || name != "UseLayout")
        return false;
    RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t index) { ApplyLayout(index); });
    return true;
}

// Maps the index to an item name and the name to a layout, then places its components. An index
// outside the items is ignored and leaves the current arrangement as it is.
void Positionner::ApplyLayout(std::int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= mItemNames.size())
        return;
    const std::string& name = mItemNames[static_cast<size_t>(index)];
    for (const Layout& layout : mLayouts)
    {
        if (layout.mName != name)
            continue;
        for (const Placement& placement : layout.mPlacements)
        {
            // A component that no longer exists is skipped, and the rest of the layout is still
            // applied.
            SmartComponent* component = placement.mComponent.getComponent();
            if (component == nullptr)
                continue;
            component->setVisible(placement.mVisible);
            // Without a parent only the visibility applies.
            const juce::Component* parent = component->getParentComponent();
            if (parent == nullptr)
                continue;
            // The fraction is scaled by the parent's present size and cut to whole pixels. An x of
            // 50 in a width of 200 was stored as 0.25 and becomes 75 once the parent is 300 wide.
            // The component keeps its own width and height.
            const int x = static_cast<int>(static_cast<float>(parent->getWidth()) * placement.mRelX);
            const int y = static_cast<int>(static_cast<float>(parent->getHeight()) * placement.mRelY);
            component->setBounds(x, y, component->getWidth(), component->getHeight());
        }
        return;
    }
}

void Positionner::onComponentBeingDeleted(SmartComponent* component)
{
    // Forgets the parent, so that the destructor does not call into a component that is already
    // gone.
    if (component == mParent)
        mParent = nullptr;
}

PositionnerControlled::PositionnerControlled(const std::string& name, IParameterControllerGenerator* generator,
                                             std::int32_t paramId, std::vector<Layout> layouts,
                                             std::vector<std::string> itemNames, SmartComponent* parent)
    : Positionner(name, std::move(layouts), std::move(itemNames), parent), IViewControlled(generator, paramId, nullptr),
      mParamId(paramId)
{
    mOffersUseLayout = false;
    IParameterController& controller = GetParamController(mParamId);
    if (!controller.IsDiscrete())
        THROW_CEXCEPTION("[Positionner] " + name + " : associated parameter should be discrete");
    // The item index of the parameter is used directly as layout index, so both lists must have
    // the same length. If this throws, the base destructor removes the listener from the parent
    // again.
    if (static_cast<size_t>(controller.GetItemCount()) != GetLayoutItemCount())
        THROW_CEXCEPTION("[Positionner] " + name + " : expected " + std::to_string(controller.GetItemCount()) +
                         " layouts children");
}

// The argument is not needed, because this view follows a single parameter and reads its current
// item itself.
void PositionnerControlled::UpdateViewFromModel(std::int32_t)
{
    Guard(GetListenerName(), [&] { ApplyLayout(GetParamController(mParamId).GetItemIndex()); });
}

// Stored positions are fractions, so they are applied again with the new size when the parent is
// resized.
void PositionnerControlled::onComponentResized(SmartComponent*)
{
    UpdateViewFromModel(mParamId);
}

// Applies the initial layout once the interface is complete, without waiting for a parameter
// change.
void PositionnerControlled::onAllGUILoaded()
{
    UpdateViewFromModel(mParamId);
}

// ---- Relative positioner ----

RelativePositionInfo GetInfo(const Node* element, const std::string& title, SShared& context)
{
    RelativePositionInfo info;
    auto component = [&](const char* attribute) -> SmartComponent* {
        const auto* found = XMLUtils::FindAttribute(attribute, element, nullptr);
        if (found == nullptr)
            return nullptr;
        const std::string name = context.SubstituteConstants(std::string(found->value(), found->value_size()));
        SmartComponent* c = FindComponent(context, name);
        if (c == nullptr)
            THROW_CEXCEPTION("Component " + name + " not found for Positionner " + title);
        return c;
    };
    info.mReference = component("reference_comp");
    info.mCondition = component("if_comp");
    const auto* direction = XMLUtils::FindAttribute("direction", element, nullptr);
    if (direction != nullptr)
    {
        const std::string word = context.SubstituteConstants(std::string(direction->value(), direction->value_size()));
        if (word == "top")
            info.mDirection = RelativePositionInfo::Top;
        else if (word == "bottom")
            info.mDirection = RelativePositionInfo::Bottom;
        else if (word == "left")
            info.mDirection = RelativePositionInfo::Left;
        else if (word == "right")
            info.mDirection = RelativePositionInfo::Right;
        else
            THROW_CEXCEPTION("Direction " + word + " unknown for Positionner " + title);
    }
    const auto* offset = XMLUtils::FindAttribute("offset", element, nullptr);
    if (offset != nullptr)
    {
        // The offset is read as a plain number, not as an expression. It is a fraction of the
        // component's own size, not a pixel count.
        info.mOffset = LeadingDecimalNumber(std::string_view(offset->value(), offset->value_size()));
    }
    const auto* adaptSize = XMLUtils::FindAttribute("adapt_size", element, nullptr);
    if (adaptSize != nullptr)
        info.mAdaptSize = xml_tools::AttributeToBool(adaptSize, title, context.mDoubleConstants,
                                                     context.mStringConstants, context.mDollarSyntax);
    const auto* adaptVisibility = XMLUtils::FindAttribute("adapt_visibility", element, nullptr);
    if (adaptVisibility != nullptr)
        info.mAdaptVisibility = xml_tools::AttributeToBool(adaptVisibility, title, context.mDoubleConstants,
                                                           context.mStringConstants, context.mDollarSyntax);
    // The other attributes describe a relation to the reference and mean nothing without one. An
    // entry with just if_comp, or with no attributes, is allowed: it ends the pass without moving
    // anything.
    if (info.mReference == nullptr &&
        (direction != nullptr || offset != nullptr || adaptSize != nullptr || adaptVisibility != nullptr))
        THROW_CEXCEPTION("reference_comp is mandatory for repositionner " + title);
    return info;
}

std::unique_ptr<RelativePositionner> RelativePositionner::Create(const Node* element, const std::string& title,
                                                                 SShared& context)
{
    const std::string name = XMLUtils::GetRequiredStringAttribute(context, "comp", element, nullptr,
                                                                  std::string_view());
    SmartComponent* component = FindComponent(context, name);
    if (component == nullptr)
        THROW_CEXCEPTION("Component " + name + " not found for Positionner " + title);
    std::vector<RelativePositionInfo> infos;
    for (const Node* condition = element->first_node("condition"); condition != nullptr;
         condition = condition->next_sibling("condition"))
        infos.push_back(GetInfo(condition, title, context));
    // Without condition nodes, the element itself serves as the single rule. With them, the
    // placement attributes on the element are not read.
    if (infos.empty())
        infos.push_back(GetInfo(element, title, context));
    return std::make_unique<RelativePositionner>(title, component, std::move(infos));
}

RelativePositionner::RelativePositionner(const std::string& name, SmartComponent* component,
                                         std::vector<RelativePositionInfo> infos)
    : ISmartComponentListener(name), mComponent(component), mInfos(std::move(infos))
{
    RegisterSlot<void()>("reposition", [this] { Reposition(); });
    // Watches references and conditions, since a change in either can alter the result. The
    // component being placed is not registered for its own sake, so moving it does not by itself
    // start another pass.
    for (const RelativePositionInfo& info : mInfos)
        for (SmartComponent* watched : {info.mReference.getComponent(), info.mCondition.getComponent()})
            if (watched != nullptr)
                watched->AddListener(this);
}

// The base unregisters from every component still watched.
RelativePositionner::~RelativePositionner()
{
    DisconnectAll();
}

// Tries the entries in the order they were declared and stops at the first that applies, so
// specific conditions belong before general ones.
void RelativePositionner::Reposition()
{
    for (const RelativePositionInfo& info : mInfos)
        if (ApplyInfo(info))
            return;
}

// Returns false if the entry does not apply and the next may be tried, true if it settles the
// pass, even when nothing was moved.
bool RelativePositionner::ApplyInfo(const RelativePositionInfo& info)
{
    SmartComponent* component = mComponent.getComponent();
    if (mDisabled || component == nullptr)
        return false;
    // An entry without a condition component applies unconditionally.
    if (info.mCondition != nullptr && !info.mCondition->IsRequestedVisible())
        return false;
    SmartComponent* reference = info.mReference.getComponent();
    // Without a reference the entry still ends the pass.
    if (reference == nullptr)
        return true;
    // Visibility is taken over before the test below, so a component that has just been hidden is
    // not moved, and one that has just been shown is placed in the same pass.
    if (info.mAdaptVisibility)
        component->setVisible(reference->IsRequestedVisible());
    if (!component->IsRequestedVisible())
        return true;
    const int w = component->getWidth();
    const int h = component->getHeight();
    // JUCE gives bounds relative to a component's parent, so the two components line up when they
    // share the same parent.
    const juce::Rectangle<int> r = reference->getBounds();
    const bool vertical = info.mDirection == RelativePositionInfo::Top ||
                          info.mDirection == RelativePositionInfo::Bottom;
    const float d = static_cast<float>(vertical ? h : w);
    // The offset is scaled by the component's height for top and bottom and by its width for left
    // and right. Halves round upwards: a height of 30 gives 8 for 0.25 and -7 for -0.25.
    const int gap = static_cast<int>(std::floor(d * info.mOffset + 0.5f));
    juce::Rectangle<int> bounds = component->getBounds();
    switch (info.mDirection)
    {
    // The gap is added in screen direction for all four sides, so a negative offset moves the
    // component away at the top and towards the reference at the bottom. With the reference at y
    // 100, height 20 and offset -0.5, the gap is -10 and y becomes 70.
    case RelativePositionInfo::Top: bounds.setY(r.getY() - h + gap); break;
    case RelativePositionInfo::Bottom: bounds.setY(r.getBottom() + gap); break;
    case RelativePositionInfo::Left: bounds.setX(r.getX() - w + gap); break;
    case RelativePositionInfo::Right: bounds.setX(r.getRight() + gap); break;
    }
    // Matches the reference on the axis across the direction: x and width for top and bottom, y
    // and height for left and right. The coordinate set by the switch is kept.
    if (info.mAdaptSize)
    {
        if (vertical)
            bounds = bounds.withX(r.getX()).withWidth(r.getWidth());
        else
            bounds = bounds.withY(r.getY()).withHeight(r.getHeight());
    }
    component->setBounds(bounds);
    return true;
}

// Shared body of the listener callbacks; hook just tells in the log which event led to the
// failure.
void RelativePositionner::Guarded(const char* hook)
{
    try
    {
        Reposition();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "RelativePositionner ", GetListenerName(), " ", hook, ": ", e.what());
    }
}

void RelativePositionner::onComponentResized(SmartComponent*)
{
    Guarded("resized");
}

void RelativePositionner::onComponentMoved(SmartComponent*)
{
    Guarded("moved");
}

// Visibility counts as well as geometry, because it decides which condition holds and may be
// passed on to the component.
void RelativePositionner::onShowingChanged(SmartComponent*, bool)
{
    Guarded("showing");
}

void RelativePositionner::onAllGUILoaded()
{
    Guarded("loaded");
}

// The loss of any one watched component switches the whole positioner off: the entries are
// dropped, and ApplyInfo refuses to act once mDisabled is set. The placed component stays where it
// was last put.
void RelativePositionner::onComponentBeingDeleted(SmartComponent*)
{
    mInfos.clear();
    mDisabled = true;
}
} // namespace JuceVelmoraLib
