/*
 * Drives the display and editing of a modulation matrix, where a cell is one source on one
 * destination and has its own parameter ids. Create turns an XML element and its predefined style
 * into an attribute record, and the constructor checks that record against the parameters and
 * hooks up the widgets. From then on, parameter changes, clicks, hover timers and slots decide
 * which source or destination is shown, and the widgets are re-pointed at the matching cells. A
 * current source and a current destination exclude one another, so selecting one sets the other's
 * parameter to zero. Source and destination indexes count from 0 with -1 for none, while the focus
 * parameters and the focus signals use index + 1 with 0 for none. Group slots and signals are
 * added after construction, because they look up members in the finished manager.
 */
#include "jucevelmoralib/src/actions/ModulationManager.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/actions/SignalDispatcher.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"
#include "jucevelmoralib/src/widgets/sliders/features/ModulationManagerDest.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
// ARGB value with zero alpha and white channels, used as the mark for "no colour given". Create
// therefore refuses an attribute that resolves to this same value.
constexpr std::uint32_t kNoColour = 0x00FFFFFFu;

// The length is passed explicitly, as rapidxml names need not end in a null character.
std::string NameOf(const Node* node)
{
    return std::string(node->name(), node->name_size());
}

// Every occurrence of the attribute on the node, constants resolved.
std::vector<std::string> AllValues(const Node* node, const char* name, SShared& context)
{
    // Repeating an attribute on one node is allowed here; the values are kept in document order.
    std::vector<std::string> values;
    for (auto* a = node->first_attribute(name); a != nullptr; a = a->next_attribute(name))
        values.push_back(context.SubstituteConstants(std::string(a->value(), a->value_size())));
    return values;
}

std::vector<std::string> SplitList(const std::string& text, std::string_view delimiters)
{
    return stlutils::Split(text, delimiters, false);
}

// A plain decimal conversion: a text that is no number gives 0.
std::int32_t PlainInt(const std::string& text)
{
    return LeadingInteger(text);
}

// Items are arithmetic expressions over the known double constants, unlike the lists read with
// PlainInt. Results are cut toward zero, so "2.9" gives group 2.
std::vector<std::int32_t> EvaluatedGroups(const std::string& text, SShared& context)
{
    std::vector<std::int32_t> groups;
    for (const std::string& item : SplitList(text, ","))
    {
        const double v = ArithmeticExpression::Evaluate(item, context.mDoubleConstants);
        // The finite and range tests come before the cast, because converting an out-of-range
        // double to int is undefined behaviour. Such an item still takes its place in the list, as
        // group 0.
        groups.push_back(std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<std::int32_t>(v) : 0);
    }
    return groups;
}

// Turns a normalised focus parameter value into a 0-based index, where step 0 means none and gives
// -1. With 5 steps, 0.75 gives floor(3.75) = 3 and so index 2. A value of 1.0 gives 5, is held to
// the last step 4 and becomes index 3.
std::int64_t IndexFromValue(float value, int count)
{
    if (count < 1)
        return -1;
    const double scaled = std::floor(static_cast<double>(count) * static_cast<double>(value));
    // A value that is not finite or does not fit an int becomes INT_MIN, which ends up as -1 in
    // the return below.
    std::int64_t i = std::isfinite(scaled) && scaled >= INT_MIN && scaled <= INT_MAX ? static_cast<std::int64_t>(scaled)
                                                                                     : std::int64_t {INT_MIN};
    i = std::min<std::int64_t>(i, count - 1);
    return i >= 1 ? i - 1 : -1;
}

// Adds one source's widgets to the record, tagged with the source index k. One source may have
// several widgets of the same kind, and a missing component or one of the wrong type stops the
// build with an exception.
void ReadSrc(const Node* node, std::uint64_t k, const std::string& name, SShared& context,
             ModulationManagerAttributes& record)
{
    // Tells which parameter entry of the sc-amount widget is to follow the matrix; the sidechain
    // and activated widgets use entry 0.
    const int scIndex = XMLUtils::GetOptionalAttributeWithMax<int>("sc-amount-param-index", node, nullptr, 0,
                                                                   context.mDoubleConstants, 2147483647);
    const int group = XMLUtils::GetOptionalAttributeWithMax<int>("group", node, nullptr, 0, context.mDoubleConstants,
                                                                 2147483647);
    // Flattens repeated attributes and comma lists into one list, so two title attributes "a,b"
    // and "c" give a, b, c.
    auto items = [&](const char* attribute) {
        std::vector<std::string> all;
        for (const std::string& value : AllValues(node, attribute, context))
            for (std::string& item : SplitList(value, ","))
                all.push_back(std::move(item));
        return all;
    };
    auto requiredView = [&](const std::string& item) -> IViewControlled* {
        auto* view = dynamic_cast<IViewControlled*>(context.GetRequiredComponent(item, name, ""));
        if (view == nullptr)
            THROW_CEXCEPTION("[" + name + "] Mandatory component " + item +
                             " has wrong type. Must be a IViewControlled.");
        return view;
    };
    for (const std::string& item : items("title"))
    {
        auto* button = dynamic_cast<ButtonControlled*>(context.GetRequiredComponent(item, name, ""));
        if (button == nullptr)
            THROW_CEXCEPTION("[" + name + "] Mandatory component " + item +
                             " has wrong type. Must be a ButtonControlled.");
        record.mSrcSelects.push_back({k, button, group});
    }
    for (const std::string& item : items("amount"))
    {
        // Both pointers are stored: the component is needed for listening, signals and visibility,
        // the view for re-pointing its parameter.
        SmartComponent* component = context.GetRequiredComponent(item, name, "");
        auto* view = dynamic_cast<IViewControlled*>(component);
        if (view == nullptr)
            THROW_CEXCEPTION(name + ": Amount Component " + item + " doesn't control a parameter.");
        record.mSrcAmounts.push_back({k, component, view});
    }
    for (const std::string& item : items("sc-amount"))
        record.mSrcScAmounts.push_back({k, requiredView(item), scIndex});
    for (const std::string& item : items("sidechain"))
        record.mSrcSidechains.push_back({k, requiredView(item), 0});
    for (const std::string& item : items("activated"))
        record.mSrcActivated.push_back({k, requiredView(item), 0});
    // Limits the destinations this source is offered on. The list is read from the first such
    // attribute as plain numbers, without substituting constants.
    if (const auto* only = node->first_attribute("only-assign-to-groups"))
    {
        std::vector<std::int32_t> groups;
        for (const std::string& item : SplitList(std::string(only->value(), only->value_size()), ","))
            groups.push_back(PlainInt(item));
        // An empty list leaves no record, which IsSrcOfferedOnDest treats as a source without
        // group limits.
        if (!groups.empty())
            record.mSrcAllowedGroups.push_back({k, std::move(groups)});
    }
}

// Adds the widgets of one destination with index d. A node without attributes is a container: its
// nested dest nodes are read with the same d, so several controls can stand for one destination.
void ReadDest(const Node* node, std::uint64_t d, const std::string& name, SShared& context,
              ModulationManagerAttributes& record)
{
    const bool hasAttributes = node->first_attribute() != nullptr;
    const bool hasChildren = node->first_node() != nullptr;
    if (hasAttributes && hasChildren)
        THROW_CEXCEPTION("[ModulationManager]" + name +
                         ": <dest/> nodes should either have attibutes or child nodes, but not both.");
    // A dest with neither attributes nor children ends here too. It has used up an index but has
    // no control, which leaves a null entry in mDestByIndex.
    if (!hasAttributes)
    {
        for (const Node* child = node->first_node("dest"); child != nullptr; child = child->next_sibling("dest"))
            ReadDest(child, d, name, context, record);
        return;
    }
    const bool onlyOne = XMLUtils::GetOptionalBoolAttribute("only-one-src", node, nullptr, false,
                                                            context.mDoubleConstants);
    // Slots that are not filled stay 0. A dest with group "3" holds {3, 0, 0} and therefore also
    // matches group 0 in the later searches.
    std::array<std::int32_t, 3> groups {0, 0, 0};
    if (const auto* group = node->first_attribute("group"))
    {
        const std::vector<std::string> items = SplitList(std::string(group->value(), group->value_size()), ",");
        if (items.size() > 3)
            THROW_CEXCEPTION(name + ": dests are currently limited to " + std::to_string(3) + " groups maximum.");
        for (size_t i = 0; i < items.size(); ++i)
            groups[i] = PlainInt(items[i]);
    }
    for (const std::string& value : AllValues(node, "title", context))
    {
        // A semicolon anywhere in the value makes it the only separator, so "a,b;c" gives "a,b"
        // and "c", while "a,b" gives two items.
        for (const std::string& item : SplitList(value, value.find(';') != std::string::npos ? ";" : ","))
        {
            SmartComponent* component = context.GetRequiredComponent(item, name, "");
            // A component may belong to one destination only and be either a title or a select,
            // since both maps are keyed by the component and the click and hover code relies on
            // finding it in just one of them.
            if (record.mDestControls.count(component) != 0 || record.mDestSelects.count(component) != 0)
                THROW_CEXCEPTION(name + ": title Component " + item +
                                 " already used in another select or in another title");
            auto* view = dynamic_cast<IViewControlled*>(component);
            if (view == nullptr)
                THROW_CEXCEPTION(name + ": Component " + item + " doesn't control a parameter.");
            auto* dest = dynamic_cast<ModulationManagerDest*>(component);
            if (dest == nullptr)
                THROW_CEXCEPTION(name + ": Component " + item + " doesn't have a parameter for modulation amount.");
            // Hands the index to the widget itself as well, next to the copy kept in the record.
            dest->SetDestinationIndex(d);
            record.mDestControls[component] = {d, component, view, dest, onlyOne, groups};
            // Keeps the declaration order, which lookups by component pointer in mDestControls
            // would not give. Loops over the destinations use this list.
            record.mDestOrder.push_back(component);
        }
    }
    for (const std::string& value : AllValues(node, "select", context))
    {
        // Only commas separate items here; the semicolon rule of title does not apply.
        for (const std::string& item : SplitList(value, ","))
        {
            SmartComponent* component = context.GetRequiredComponent(item, name, "");
            if (record.mDestSelects.count(component) != 0 || record.mDestControls.count(component) != 0)
                THROW_CEXCEPTION(name + ": Component " + item + " already used in another select or in a title");
            record.mDestSelects[component] = {d, component};
        }
    }
}

// Misc components have no part in the matrix. They are recorded with a group number so that group
// slots and signals can reach them.
void ReadMisc(const Node* node, const std::string& name, SShared& context, ModulationManagerAttributes& record)
{
    const std::string title = XMLUtils::GetRequiredStringAttribute(context, "title", node, nullptr, name);
    const int group = XMLUtils::GetRequiredAttributeWithMax<int>("group", node, nullptr, context.mDoubleConstants, name,
                                                                 2147483647);
    for (const std::string& item : SplitList(title, ","))
        record.mMiscComponents.push_back({group, context.GetRequiredComponent(item, name, "")});
}

// Reads the src, dest and misc children of one element; answers how many of each kind it added.
std::pair<std::uint64_t, std::uint64_t> ReadChildren(const Node* node, const std::string& name, SShared& context,
                                                     ModulationManagerAttributes& record)
{
    // The counters live in the record and run on over several calls, so the numbers before and
    // after are compared to find what this element added.
    const std::uint64_t dests = record.mDestCount;
    const std::uint64_t srcs = record.mSrcCount;
    UIBuilderUtils::BuildArrayNode(
        node, context,
        [&](const Node* child) {
            // Indexes are handed out by position: the third src met gets index 2, whatever its
            // attributes say. Other tags are passed over here.
            const std::string tag = NameOf(child);
            if (tag == "dest")
                ReadDest(child, record.mDestCount++, name, context, record);
            else if (tag == "src")
                ReadSrc(child, record.mSrcCount++, name, context, record);
            else if (tag == "misc")
                ReadMisc(child, name, context, record);
        },
        0);
    return {record.mDestCount - dests, record.mSrcCount - srcs};
}

void SetUntoggledColour(ButtonControlled* button, std::uint32_t colour)
{
    if (button == nullptr)
        return;
    button->SetUntoggledBackgroundColour(juce::Colour(colour));
    button->repaint();
}
} // namespace

// The position of a name is also its Entry number, as the error texts and the parameter ids are
// indexed with Entry values. Reordering the list alone would attach ids to the wrong entries.
const std::vector<std::string>& ModulationManager::SupportedNames()
{
    static const std::vector<std::string> names {
        "first-amount",        "current-mod-src", "current-mod-dest",       "first-activated",
        "first-dest-assigned", "first-sidechain", "first-sidechain-amount", "first-sidechain-activated"};
    return names;
}

// Builds a manager from its element. The order matters: the attributes and child nodes fill the
// record, the constructor consumes it, and only then can slot and signal nodes be resolved against
// its members.
std::unique_ptr<ModulationManager> ModulationManager::Create(const Node* node, const std::string& name,
                                                             SShared& context)
{
    const ParametersAttributes parameters(node, name, context);
    ModulationManagerAttributes record;
    const Node* style = context.GetPredefinedStyleNode(node);
    // Leaves the default in place when neither the element nor its style has the attribute, so the
    // default can still be told from a real choice afterwards.
    auto colour = [&](const char* attribute, std::uint32_t& out) {
        const auto* a = XMLUtils::FindAttribute(attribute, node, style);
        if (a == nullptr)
            return;
        out = AColour::GetColourFromAttribute(a, context).getARGB();
        if (out == kNoColour)
            THROW_CEXCEPTION(std::string("Cannot use transparentwhite colour for attribute ") + attribute +
                             " on component " + NameOf(node) + "as it is the default value");
    };
    colour("src-color-assigned", record.mSrcColourAssigned);
    colour("src-color-default", record.mSrcColourDefault);
    // One of the two colours is enough to switch source colouring on.
    record.mSrcColoursEnabled = record.mSrcColourAssigned != kNoColour || record.mSrcColourDefault != kNoColour;
    // A quick check on the count only; the constructor verifies that the two required entries are
    // really among the parameters.
    if (parameters.mParamIds.size() < 2)
        THROW_CEXCEPTION(name +
                         ": ModulationManager requires at least 2 parameters: first mod amount and current mod src");
    auto flag = [&](const char* attribute) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, node, style, false, context.mDoubleConstants);
    };
    record.mHoverOnSrc = flag("hover-on-src");
    record.mSignalAssignedToDst = flag("signal-assigned-to-dst");
    record.mAllowRemovePopup = flag("allow-rm-popup");

    const auto own = ReadChildren(node, name, context, record);
    if (style != nullptr)
    {
        // Style children are read after the element's own. Sources may come from one and
        // destinations from the other, but one kind must not come from both, as its indexes follow
        // the reading order. Misc nodes may appear in both.
        const auto styled = ReadChildren(style, name, context, record);
        if (own.first > 0 && styled.first > 0)
            THROW_CEXCEPTION(name + ": can't have dest nodes in the predefined-style if there are dests in the "
                                    "modulationmanager node. (the order would be ambiguous)");
        if (own.second > 0 && styled.second > 0)
            THROW_CEXCEPTION(name + ": can't have src nodes in the predefined-style if there are srcs in the "
                                    "modulationmanager node. (the order would be ambiguous)");
    }
    auto manager = std::make_unique<ModulationManager>(name, context.mParamControllerGenerator, parameters.mParamIds,
                                                       parameters.mParamNames, std::move(record));
    // Slot and signal children are taken from the element alone, not from the predefined style.
    for (const Node* child = node->first_node("slot"); child != nullptr; child = child->next_sibling("slot"))
        manager->ReadGroupSlot(child, context);
    for (const Node* child = node->first_node("signal"); child != nullptr; child = child->next_sibling("signal"))
        manager->ReadGroupSignal(child, context);
    return manager;
}

// Registers signals and slots, checks the parameter layout, connects the widgets and shows the
// initial state. It throws when a required parameter is absent, an item count does not fit, or a
// source or destination button controls the wrong parameter.
ModulationManager::ModulationManager(const std::string& name, IParameterControllerGenerator* generator,
                                     const std::vector<std::int32_t>& paramIds,
                                     const std::vector<std::string>& paramNames, ModulationManagerAttributes attributes)
    : ModulationManagerAttributes(std::move(attributes)), ISmartComponentListener(name),
      IViewControlledWithParamList(generator, nullptr, kEntryCount, SupportedNames(), paramIds, paramNames)
{
    // Keeps the ids as declared. The manager's own entries are later moved from cell to cell by
    // ReadThrough and WriteThrough, so the start of a parameter block has to be remembered
    // separately.
    for (size_t i = 0; i < kEntryCount; ++i)
        mDeclaredIds[i] = mParamIds[i];

    RegisterSignal<void(std::int32_t)>("FocusedSrc", &mFocusedSrc);
    RegisterSignal<void(std::int32_t)>("HoveredDest", &mHoveredDestSignal);
    // Sends the focused source again on request. A hovered source wins over the selected one, and
    // none is sent as 0.
    RegisterSlot<void()>("NotifyFocusedSrc", [this] {
        Guarded([&] { mFocusedSrc(static_cast<std::int32_t>((mHoveredSrc != -1 ? mHoveredSrc : mCurrentSrc) + 1)); });
    });
    RegisterSlot<void()>("UnselectModSrc", [this] { Guarded([&] { SetFocusParamToZero(kCurrentSrc); }); });
    RegisterSlot<void(std::int32_t, float)>(
        "SrcAmountChanged", [this](std::int32_t id, float v) { Guarded([&] { OnAmountChanged(id, v); }); });
    RegisterSlot<void(std::int32_t, float)>("SrcSCAmountChanged", [this](std::int32_t id, float) {
        Guarded([&] { OnSidechainChanged(kFirstSidechainAmount, id); });
    });
    RegisterSlot<void(std::int32_t, float)>(
        "SrcSCChanged", [this](std::int32_t id, float) { Guarded([&] { OnSidechainChanged(kFirstSidechain, id); }); });
    // Locks or unlocks one source; indexes outside the matrix are ignored. The first valid call
    // also turns on filtering, even if no source has group limits. The destinations are redrawn
    // only when the lock state of the current source really changes.
    RegisterSlot<void(std::int32_t, std::int32_t)>("LockSrc", [this](std::int32_t s, std::int32_t locked) {
        Guarded([&] {
            if (s < 0 || static_cast<std::uint64_t>(s) >= mSrcCount)
                return;
            mSrcFilteringActive = true;
            const std::uint8_t value = locked > 0 ? 1 : 0;
            const bool changed = mSrcLocked[static_cast<size_t>(s)] != value;
            mSrcLocked[static_cast<size_t>(s)] = value;
            if (changed && s == mCurrentSrc)
                ShowSrcOnDests(s, -1);
        });
    });
    // These two signals exist only on request, and the code that emits them tests the same flag.
    if (mSignalAssignedToDst)
    {
        RegisterSignal<void(std::int32_t, std::int32_t)>("SrcAssignedToCurrentDst", &mSrcAssignedToCurrentDst);
        RegisterSignal<void(std::int32_t)>("AtLeastOneSrcAssignedToCurrentDst", &mAtLeastOneSrcAssigned);
    }
    RegisterSlot<void(std::int32_t)>("SetCurrentSrcHovered", [this](std::int32_t s) {
        // Only "none" or a real source; anything else would address no row.
        if (s < -1 || (s >= 0 && static_cast<std::uint64_t>(s) >= mSrcCount))
        {
            CLOG("param", LogLevel::Error, "ModulationManager: out of range src index.");
            return;
        }
        // Goes through the hover timer like a mouse hover. When the timer fires, a source under
        // the mouse still takes precedence over this one.
        mHoverOverrideSrc = s;
        StartHoverTimer(0);
    });

    // Filled only now, because the entries point into mDestControls and must refer to this
    // object's map, not to the record it was moved from.
    mDestByIndex.assign(static_cast<size_t>(mDestCount), nullptr);
    for (SmartComponent* component : mDestOrder)
    {
        DestControl& control = mDestControls[component];
        // With several controls on one destination, the first declared one represents it, for
        // example when its neutral amount is asked for.
        if (control.mDestIndex < mDestCount && mDestByIndex[static_cast<size_t>(control.mDestIndex)] == nullptr)
            mDestByIndex[static_cast<size_t>(control.mDestIndex)] = &control;
    }
    // Without group limits the offering test can be skipped until a source is locked.
    mSrcFilteringActive = !mSrcAllowedGroups.empty();
    mSrcLocked.assign(static_cast<size_t>(mSrcCount), 0);

    auto require = [&](Entry entry) {
        if (mDeclaredIds[entry] == -1)
            THROW_CEXCEPTION(name + ": Missing required parameter " + SupportedNames()[entry] + ".");
    };
    // Only the current source and the first amount are mandatory; other entries may be -1, and the
    // code using them then leaves out that feature.
    require(kCurrentSrc);
    require(kFirstAmount);
    mFirstAmountId = mDeclaredIds[kFirstAmount];
    mFirstActivatedId = mDeclaredIds[kFirstActivated];
    mFirstSidechainId = mDeclaredIds[kFirstSidechain];
    mFirstSidechainAmountId = mDeclaredIds[kFirstSidechainAmount];

    // The parameter needs one step per source plus step 0 for none, so 4 sources require 5
    // discrete values. IndexFromValue relies on this match.
    const int srcValues = GetParamController(mDeclaredIds[kCurrentSrc]).GetItemCount();
    if (static_cast<std::uint64_t>(srcValues) != mSrcCount + 1)
        THROW_CEXCEPTION(name + ": modulationmanager has " + std::to_string(mSrcCount) +
                         " sources, but the param for current mod source has " + std::to_string(srcValues) +
                         " discrete values. It should have " + std::to_string(mSrcCount + 1) +
                         " values. (counting the value 0 for no src)");
    if (mDeclaredIds[kCurrentDest] != -1)
    {
        const int destValues = GetParamController(mDeclaredIds[kCurrentDest]).GetItemCount();
        if (static_cast<std::uint64_t>(destValues) != mDestCount + 1)
            THROW_CEXCEPTION(name + ": modulationmanager has " + std::to_string(mDestCount) +
                             " destinations, but the param for current mod dest has " + std::to_string(destValues) +
                             " discrete values. It should have " + std::to_string(mDestCount + 1) +
                             " values. (counting the value 0 for no dest)");
    }

    // Gives the normalised value at which a select button is on, the inverse of IndexFromValue.
    // For index 2 and 5 steps it is 3 / 4 = 0.75, which reads back as index 2. With fewer than two
    // steps the division is avoided and 0 is used.
    auto onValue = [](std::uint64_t index, int n) {
        return n > 1 ? static_cast<float>(static_cast<double>(index + 1) / static_cast<double>(n - 1)) : 0.0f;
    };
    for (const SrcSelect& select : mSrcSelects)
    {
        // The on-value set below only makes sense on the current source parameter, so a button
        // bound to something else is refused.
        if (select.mButton->GetParamIdFromIdx(0) != mDeclaredIds[kCurrentSrc])
            THROW_CEXCEPTION(name + ": src " + std::to_string(select.mSrc) + ": component " +
                             select.mButton->GetNameUtf8() + " should be a buttoncontrolled" +
                             " connected to the current-mod-src param.");
        select.mButton->mStateOnValue = onValue(select.mSrc, select.mButton->GetParamItemCount(-1));
        if (mHoverOnSrc)
            select.mButton->AddListener(this);
    }
    for (const SrcAmount& amount : mSrcAmounts)
    {
        // Lets edits of the amount reach OnAmountChanged, while the listener added next serves the
        // hover preview of a single cell.
        ConnectOrThrow(*amount.mComponent, "SrcAmountChanged",
                       "ModulationManager: Src Amount component should have a signal ParameterValueChangedWithParamId");
        amount.mComponent->AddListener(this);
    }
    // Views without an owning component are skipped, as there is nothing to take the signal from.
    auto connectViews = [&](const std::vector<SrcView>& list, const char* slot, const std::string& error) {
        for (const SrcView& entry : list)
            if (SmartComponent* owner = entry.mView->GetOwner())
                ConnectOrThrow(*owner, slot, error);
    };
    if (mFirstSidechainAmountId != -1)
        connectViews(
            mSrcScAmounts, "SrcSCAmountChanged",
            "ModulationManager: Src SC Amount component should have a signal ParameterValueChangedWithParamId");
    if (mFirstSidechainId != -1)
        connectViews(mSrcSidechains, "SrcSCChanged",
                     "ModulationManager: Src SC component should have a signal ParameterValueChangedWithParamId");
    if (mFirstActivatedId != -1)
        connectViews(
            mSrcActivated, "SrcSCAmountChanged",
            "ModulationManager: Src Activated component should have a signal ParameterValueChangedWithParamId");
    for (SmartComponent* component : mDestOrder)
    {
        DestControl& control = mDestControls[component];
        // Listening is needed for hover display, and also for clicks on destinations that accept a
        // single source.
        if (mHoverOnSrc || control.mOnlyOneSrc)
            component->AddListener(this);
        // The assigned flags have one parameter per destination rather than one per cell, so the
        // id is the base plus the destination index: base 50 and destination 3 give 53.
        const int assigned = control.mDest->GetAssignedParamIndex();
        if (mDeclaredIds[kFirstDestAssigned] != -1 && assigned >= 0)
            RebindEntry(*control.mView, assigned,
                        mDeclaredIds[kFirstDestAssigned] + static_cast<std::int32_t>(control.mDestIndex));
    }
    if (mDeclaredIds[kCurrentDest] != -1)
    {
        for (auto& [component, select] : mDestSelects)
        {
            // A select component need not be a button. One that is gets its type-specific check
            // and on-value, and the listener below is added either way.
            if (auto* button = dynamic_cast<ButtonControlled*>(component))
            {
                if (button->GetParamIdFromIdx(0) != mDeclaredIds[kCurrentDest])
                    THROW_CEXCEPTION(name + ": dest " + std::to_string(select.mDestIndex) + ": 'select' component " +
                                     button->GetNameUtf8() + " should be a buttoncontrolled" +
                                     " connected to the current-mod-dest param.");
                button->mStateOnValue = onValue(select.mDestIndex, button->GetParamItemCount(-1));
            }
            component->AddListener(this);
        }
    }
    // The destination is handled after the source, so when both are set at the start, the
    // destination stays and the source is put back to none.
    UpdateViewFromModel(mDeclaredIds[kCurrentSrc]);
    if (mDeclaredIds[kCurrentDest] != -1)
        UpdateViewFromModel(mDeclaredIds[kCurrentDest]);
}

// Clearing the flag behind mAlive first tells a popup callback still waiting that it must not
// touch this object. Timers are stopped and connections cut before the dispatchers go, so nothing
// can call into them halfway.
ModulationManager::~ModulationManager()
{
    *mAlive = false;
    stopTimer(0);
    stopTimer(1);
    stopTimer(2);
    DisconnectAll();
    // The dispatchers' connections reach into the members; they go before anything else.
    mInternalDispatchers.clear();
}

// Runs a body called from slots, mouse events, timers or parameter updates and logs a
// std::exception instead of letting it travel into the caller. The rest of the body is skipped, so
// changes made before the throw stay in place.
template <class Body>
void ModulationManager::Guarded(Body&& body)
{
    try
    {
        body();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "ModulationManager ", GetListenerName(), ": ", e.what());
    }
}

// Looks up the signal before connecting, so that a component without it fails with the caller's
// own error text.
void ModulationManager::ConnectOrThrow(Signals& signals, const std::string& slot, const std::string& error)
{
    SignalSlotEntry entry;
    if (!signals.GetSignal("ParameterValueChangedWithParamId", entry))
        THROW_CEXCEPTION(error);
    SignalConnector connector(signals, *this);
    connector.Connect("ParameterValueChangedWithParamId", slot);
}

// Maps a cell to its parameter id. Sources run fastest: with base 100 and 4 sources, source 2 on
// destination 3 is 100 + 3 * 4 + 2 = 114. A base of -1 means the block is not declared and quietly
// gives -1, while an index outside the matrix also gives -1 but is logged.
std::int32_t ModulationManager::MatrixParamId(std::int32_t base, std::int64_t src, std::int64_t dest) const
{
    if (base == -1)
        return -1;
    if (src < 0 || static_cast<std::uint64_t>(src) >= mSrcCount)
    {
        CLOG("param", LogLevel::Error, "ModulationManager: out of range src index.");
        return -1;
    }
    if (dest < 0 || static_cast<std::uint64_t>(dest) >= mDestCount)
    {
        CLOG("param", LogLevel::Error, "ModulationManager: out of range dest index.");
        return -1;
    }
    return static_cast<std::int32_t>(base + dest * static_cast<std::int64_t>(mSrcCount) + src);
}

// Points one parameter entry of a view at another id. Both setters run before the refresh, so the
// view is updated with the entry already moved; -1 is stored without a refresh. When the view is
// the manager itself, the refresh does nothing unless the id is one of the two focus parameters.
void ModulationManager::RebindEntry(IViewControlled& view, int entry, std::int32_t paramId)
{
    view.SetParamIdAt(entry, paramId);
    view.SetParamIdAtIndex(entry, paramId);
    if (paramId != -1)
        view.UpdateViewFromModel(paramId);
}

// Reads a normalised cell value by first moving the manager's own entry to that cell, so a read
// changes state. The caller must pass a valid id, as -1 is not checked here.
float ModulationManager::ReadThrough(Entry entry, std::int32_t paramId)
{
    RebindEntry(*this, entry, paramId);
    return GetParamController(paramId).GetValue();
}

// Ignores -1, which lets callers write to optional blocks without asking first whether they are
// declared.
void ModulationManager::WriteThrough(Entry entry, std::int32_t paramId, float value, bool notify)
{
    if (paramId == -1)
        return;
    RebindEntry(*this, entry, paramId);
    SetValueOf(paramId, value, notify);
}

// A cell without an id reads as the neutral amount, so comparisons with NeutralOf count it as not
// assigned.
float ModulationManager::ReadAmount(std::int64_t src, std::int64_t dest)
{
    const std::int32_t id = MatrixParamId(mFirstAmountId, src, dest);
    return id == -1 ? NeutralOf(dest) : ReadThrough(kFirstAmount, id);
}

// The amount that means "no modulation" is asked from the destination's control. Without a
// control, as for an empty dest node or after its deletion, 0.5 is used.
float ModulationManager::NeutralOf(std::int64_t dest) const
{
    if (dest < 0 || static_cast<size_t>(dest) >= mDestByIndex.size() ||
        mDestByIndex[static_cast<size_t>(dest)] == nullptr)
        return 0.5f;
    return mDestByIndex[static_cast<size_t>(dest)]->mDest->GetNeutralAmount();
}

// Uses the declared id and the parameter's own step count; the result is -1 for none.
std::int64_t ModulationManager::FocusIndexOf(Entry entry)
{
    IParameterController& controller = GetParamController(mDeclaredIds[entry]);
    return IndexFromValue(controller.GetValue(), controller.GetItemCount());
}

// Does nothing for an undeclared entry. The write asks for notification, so that others following
// the parameter learn of the change.
void ModulationManager::SetFocusParamToZero(Entry entry)
{
    if (mDeclaredIds[entry] != -1)
        SetValueOf(mDeclaredIds[entry], 0.0f, true);
}

// Delays the display change so that brushing over widgets does not redraw the matrix at once.
// Starting a running timer restarts its countdown. When mStartTimer is set, it takes over and no
// real timer is started.
void ModulationManager::StartHoverTimer(int timerId)
{
    if (mStartTimer)
        mStartTimer(timerId);
    else
        startTimer(timerId, kHoverDelayMs);
}

// Reacts only to the two focus parameters. Choosing a source clears a current destination and the
// other way round. This cannot go back and forth: if the clearing write leads back here, the
// cleared index is already -1, and that branch does not touch the other parameter.
void ModulationManager::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded([&] {
        if (paramId == -1)
            return;
        if (paramId == mDeclaredIds[kCurrentSrc])
        {
            mCurrentSrc = FocusIndexOf(kCurrentSrc);
            ShowSrcOnDests(mCurrentSrc, -1);
            // The destination parameter is optional, so its id is tested along with the indexes.
            if (mCurrentSrc != -1 && mCurrentDest != -1 && mDeclaredIds[kCurrentDest] != -1)
                SetFocusParamToZero(kCurrentDest);
            mFocusedSrc(static_cast<std::int32_t>(mCurrentSrc + 1));
        }
        else if (paramId == mDeclaredIds[kCurrentDest])
        {
            mCurrentDest = FocusIndexOf(kCurrentDest);
            ShowSrcsForDest(mCurrentDest);
            if (mCurrentDest != -1)
            {
                // A chosen destination replaces a hovered one, so the hover state and its pending
                // timer are dropped.
                mHoveredDest = -1;
                stopTimer(1);
                if (mCurrentSrc != -1)
                    SetFocusParamToZero(kCurrentSrc);
            }
        }
    });
}

// Records what is under the mouse and leaves the display to the timer. Source buttons come first
// and react in any state. Amount widgets count only while a destination is current, and
// destinations only while none is.
void ModulationManager::onMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded([&] {
        for (const SrcSelect& select : mSrcSelects)
            if (select.mButton == component)
            {
                mHoveredSrc = static_cast<std::int64_t>(select.mSrc);
                StartHoverTimer(0);
                return;
            }
        for (const SrcAmount& amount : mSrcAmounts)
            if (amount.mComponent == component)
            {
                if (mCurrentDest != -1)
                {
                    // The amount widget stands for a single cell, so both indexes are set and
                    // timer 2 shows the source on that one destination.
                    mHoveredDest = mCurrentDest;
                    mHoveredSrc = static_cast<std::int64_t>(amount.mSrc);
                    StartHoverTimer(2);
                }
                return;
            }
        if (mCurrentDest != -1)
            return;
        if (const auto c = mDestControls.find(component); c != mDestControls.end())
        {
            mHoveredDest = static_cast<std::int64_t>(c->second.mDestIndex);
            StartHoverTimer(1);
        }
        else if (const auto s = mDestSelects.find(component); s != mDestSelects.end())
        {
            mHoveredDest = static_cast<std::int64_t>(s->second.mDestIndex);
            StartHoverTimer(1);
        }
    });
}

// Mirrors onMouseEnter: it clears the hover index and restarts the timer, whose callback then
// finds no hover and returns to the selected state.
void ModulationManager::onMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded([&] {
        for (const SrcSelect& select : mSrcSelects)
            if (select.mButton == component)
            {
                if (mHoveredSrc != -1)
                {
                    mHoveredSrc = -1;
                    StartHoverTimer(0);
                }
                return;
            }
        for (const SrcAmount& amount : mSrcAmounts)
            if (amount.mComponent == component)
            {
                // Timer 2 may still be running, but with both indexes at -1 its callback does
                // nothing. Timers 0 and 1 restore the source and destination displays.
                mHoveredSrc = -1;
                mHoveredDest = -1;
                StartHoverTimer(0);
                StartHoverTimer(1);
                return;
            }
        if (mCurrentDest != -1)
            return;
        if (mDestControls.count(component) != 0 || mDestSelects.count(component) != 0)
        {
            if (mHoveredDest != -1)
            {
                mHoveredDest = -1;
                StartHoverTimer(1);
            }
        }
    });
}

// Timer 0 shows a source on the destinations, timer 1 the sources of a destination, and timer 2 a
// single cell. The order for timer 0 is the source under the mouse, then the one set by the
// SetCurrentSrcHovered slot, then the selected one.
void ModulationManager::timerCallback(int timerId)
{
    // JUCE timers repeat until stopped, while a hover should act once.
    stopTimer(timerId);
    Guarded([&] {
        if (timerId == 0)
        {
            if (mHoveredSrc != -1)
            {
                mFocusedSrc(static_cast<std::int32_t>(mHoveredSrc + 1));
                ShowSrcOnDests(mHoveredSrc, -1);
            }
            else if (mHoverOverrideSrc != -1)
            {
                mFocusedSrc(static_cast<std::int32_t>(mHoverOverrideSrc + 1));
                ShowSrcOnDests(mHoverOverrideSrc, -1);
            }
            else
            {
                mFocusedSrc(static_cast<std::int32_t>(mCurrentSrc + 1));
                // Reads the parameter afresh instead of using the cached index, so the display
                // follows the model once a hover ends.
                UpdateViewFromModel(mDeclaredIds[kCurrentSrc]);
            }
        }
        else if (timerId == 1)
            ShowSrcsForDest(mCurrentDest != -1 ? mCurrentDest : mHoveredDest);
        else if (timerId == 2 && mHoveredSrc != -1 && mHoveredDest != -1)
        {
            mFocusedSrc(static_cast<std::int32_t>(mHoveredSrc + 1));
            ShowSrcOnDests(mHoveredSrc, mHoveredDest);
        }
    });
}

// Points the destination controls at the cells of one source. A destFilter of -1 means no filter;
// otherwise only controls of that destination change.
void ModulationManager::ShowSrcOnDests(std::int64_t src, std::int64_t destFilter)
{
    for (SmartComponent* component : mDestOrder)
    {
        const auto found = mDestControls.find(component);
        if (found == mDestControls.end())
            continue;
        DestControl& control = found->second;
        const auto d = static_cast<std::int64_t>(control.mDestIndex);
        if (destFilter != -1 && d != destFilter)
            continue;
        // Without a source the modulation display is switched off, and the amount entries keep
        // their last binding.
        if (src == -1)
        {
            control.mDest->SetModulationActive(false);
            continue;
        }
        if (control.mView == nullptr)
            continue;
        // The entries move to the new cell before the control is switched active, so it does not
        // become active with the previous source's amount.
        RebindEntry(*control.mView, control.mDest->GetAmountParamIndex(), MatrixParamId(mFirstAmountId, src, d));
        const int activation = control.mDest->GetActivationParamIndex();
        if (mFirstActivatedId != -1 && activation != -1)
            RebindEntry(*control.mView, activation, MatrixParamId(mFirstActivatedId, src, d));
        control.mDest->SetModulationActive(IsSrcOfferedOnDest(src, control));
    }
}

// Decides whether a source may be used on a destination. The tests are ordered: a cell that
// already has a non-neutral amount stays offered despite a lock or group limit, so an existing
// modulation remains reachable. After that a lock refuses, and then the group limits apply.
bool ModulationManager::IsSrcOfferedOnDest(std::int64_t src, const DestControl& control)
{
    if (!mSrcFilteringActive)
        return true;
    const auto d = static_cast<std::int64_t>(control.mDestIndex);
    if (ReadAmount(src, d) != NeutralOf(d))
        return true;
    if (src >= 0 && static_cast<size_t>(src) < mSrcLocked.size() && mSrcLocked[static_cast<size_t>(src)] != 0)
        return false;
    // The first record for this source settles the matter. Allowed groups {1, 2} accept a
    // destination with {2, 0, 0} and refuse one with {3, 0, 0}. A source without a record is
    // offered.
    for (const SrcGroups& allowed : mSrcAllowedGroups)
    {
        if (allowed.mSrc != static_cast<std::uint64_t>(src))
            continue;
        if (allowed.mGroups.empty())
            return true;
        for (const std::int32_t g : allowed.mGroups)
            if (std::find(control.mGroups.begin(), control.mGroups.end(), g) != control.mGroups.end())
                return true;
        return false;
    }
    return true;
}

// Goes through the whole list, since one source may have several select buttons.
void ModulationManager::ColourSourceButtons(std::int64_t src, bool assigned)
{
    for (const SrcSelect& select : mSrcSelects)
        if (static_cast<std::int64_t>(select.mSrc) == src)
            SetUntoggledColour(select.mButton, assigned ? mSrcColourAssigned : mSrcColourDefault);
}

// Points the source widgets at the cells of one destination and marks the sources that modulate
// it. With -1 the colours and per-source signals return to unassigned, while the amount widgets
// keep their last binding and visibility.
void ModulationManager::ShowSrcsForDest(std::int64_t dest)
{
    // Announces a hovered destination as index + 1. The signal carries 0 when nothing is hovered
    // or a destination is selected, even if a hover index is still stored.
    mHoveredDestSignal(mHoveredDest != -1 && mCurrentDest == -1 ? static_cast<std::int32_t>(mHoveredDest + 1) : 0);
    if (dest == -1)
    {
        if (mSrcColoursEnabled)
            for (const SrcSelect& select : mSrcSelects)
                SetUntoggledColour(select.mButton, mSrcColourDefault);
        if (mSignalAssignedToDst)
            for (std::uint64_t k = 0; k < mSrcCount; ++k)
                mSrcAssignedToCurrentDst(0, static_cast<std::int32_t>(k));
        return;
    }
    // A destination without a control has no neutral amount of its own to compare with, so the
    // source widgets are left as they are.
    if (dest < 0 || static_cast<std::uint64_t>(dest) >= mDestCount ||
        mDestByIndex[static_cast<size_t>(dest)] == nullptr)
        return;
    DestControl& shown = *mDestByIndex[static_cast<size_t>(dest)];
    const float neutral = shown.mDest->GetNeutralAmount();
    // Starts with every source offered, so that without filtering no source widget is hidden.
    std::vector<bool> offered(static_cast<size_t>(mSrcCount), true);
    if (mSrcFilteringActive)
        for (std::uint64_t k = 0; k < mSrcCount; ++k)
            offered[static_cast<size_t>(k)] = IsSrcOfferedOnDest(static_cast<std::int64_t>(k), shown);
    if (mSrcColoursEnabled)
        for (const SrcSelect& select : mSrcSelects)
            SetUntoggledColour(select.mButton, ReadAmount(static_cast<std::int64_t>(select.mSrc), dest) != neutral
                                                   ? mSrcColourAssigned
                                                   : mSrcColourDefault);
    auto isOffered = [&](std::uint64_t k) { return k < offered.size() && offered[static_cast<size_t>(k)]; };
    for (const SrcAmount& amount : mSrcAmounts)
    {
        // Moves the widget to this destination's cell even if it is about to be hidden, so it
        // holds the right parameter when shown again.
        RebindEntry(*amount.mView, 0, MatrixParamId(mFirstAmountId, static_cast<std::int64_t>(amount.mSrc), dest));
        amount.mComponent->setVisible(isOffered(amount.mSrc));
    }
    // The base selects the parameter block. When that block is not declared, MatrixParamId gives
    // -1 and the entry is set to it without a refresh, but visibility still follows the offering
    // test.
    auto rebindList = [&](const std::vector<SrcView>& list, std::int32_t base) {
        for (const SrcView& entry : list)
        {
            RebindEntry(*entry.mView, entry.mEntry, MatrixParamId(base, static_cast<std::int64_t>(entry.mSrc), dest));
            if (SmartComponent* owner = entry.mView->GetOwner())
                owner->setVisible(isOffered(entry.mSrc));
        }
    };
    rebindList(mSrcScAmounts, mFirstSidechainAmountId);
    rebindList(mSrcSidechains, mFirstSidechainId);
    rebindList(mSrcActivated, mFirstActivatedId);
    if (mSignalAssignedToDst)
        EmitAssignedSignals(dest, neutral);
}

// Works out for one destination which sources affect it and sends the result. A source counts if
// its own amount is not neutral, or if it serves as the sidechain of some source with a non-zero
// sidechain amount.
void ModulationManager::EmitAssignedSignals(std::int64_t dest, float neutral)
{
    std::vector<bool> assigned(static_cast<size_t>(mSrcCount), false);
    for (std::uint64_t k = 0; k < mSrcCount; ++k)
        assigned[static_cast<size_t>(k)] = ReadAmount(static_cast<std::int64_t>(k), dest) != neutral;
    if (mFirstSidechainId != -1 && mFirstSidechainAmountId != -1)
    {
        for (std::uint64_t k = 0; k < mSrcCount; ++k)
        {
            const std::int32_t scId = MatrixParamId(mFirstSidechainId, static_cast<std::int64_t>(k), dest);
            ReadThrough(kFirstSidechain, scId);
            // The sidechain parameter holds the number of a source, with 0 for none. Item 3
            // therefore marks source 2, and numbers outside the matrix are skipped.
            const int j = GetParamController(scId).GetItemIndex();
            if (j < 1 || static_cast<std::uint64_t>(j) > mSrcCount)
                continue;
            const std::int32_t amountId = MatrixParamId(mFirstSidechainAmountId, static_cast<std::int64_t>(k), dest);
            const float normalised = ReadThrough(kFirstSidechainAmount, amountId);
            // The normalised value is mapped first, because zero on the parameter's own scale need
            // not lie at normalised 0.
            if (GetParamController(amountId).GetMapper().NormalizedToMapped(normalised) != 0.0f)
                assigned[static_cast<size_t>(j - 1)] = true;
        }
    }
    // The summary goes out before the per-source signals, which carry the flag first and the
    // source index second.
    const bool any = std::find(assigned.begin(), assigned.end(), true) != assigned.end();
    mAtLeastOneSrcAssigned(any ? 1 : 0);
    for (std::uint64_t k = 0; k < mSrcCount; ++k)
        mSrcAssignedToCurrentDst(assigned[static_cast<size_t>(k)] ? 1 : 0, static_cast<std::int32_t>(k));
}

// Handles an edit of one amount and ignores ids outside the amount block. Division undoes
// MatrixParamId: with base 100 and 4 sources, id 114 gives 14 / 4 = destination 3 and 14 % 4 =
// source 2.
void ModulationManager::OnAmountChanged(std::int32_t paramId, float value)
{
    const std::int64_t size = static_cast<std::int64_t>(mSrcCount * mDestCount);
    if (mFirstAmountId == -1 || mSrcCount == 0 || paramId < mFirstAmountId || paramId >= mFirstAmountId + size)
        return;
    const std::int64_t d = (paramId - mFirstAmountId) / static_cast<std::int64_t>(mSrcCount);
    const std::int64_t s = (paramId - mFirstAmountId) % static_cast<std::int64_t>(mSrcCount);
    const float neutral = NeutralOf(d);
    if (mSrcColoursEnabled)
        ColourSourceButtons(s, value != neutral);
    if (mSignalAssignedToDst && d == mCurrentDest)
    {
        // With sidechains in use, one edited amount does not settle whether the source is
        // assigned, as it may still serve as a sidechain elsewhere. The whole destination is
        // worked out again instead of sending one flag.
        if (mFirstSidechainId != -1 && mFirstSidechainAmountId != -1)
            EmitAssignedSignals(d, neutral);
        else
            mSrcAssignedToCurrentDst(value != neutral ? 1 : 0, static_cast<std::int32_t>(s));
    }
}

// Does the same range test for the given block, then recalculates the flags only when the changed
// cell belongs to the current destination.
void ModulationManager::OnSidechainChanged(Entry block, std::int32_t paramId)
{
    const std::int32_t base = mDeclaredIds[block];
    const std::int64_t size = static_cast<std::int64_t>(mSrcCount * mDestCount);
    if (base == -1 || mSrcCount == 0 || paramId < base || paramId >= base + size)
        return;
    const std::int64_t d = (paramId - base) / static_cast<std::int64_t>(mSrcCount);
    if (mSignalAssignedToDst && d == mCurrentDest)
        EmitAssignedSignals(d, NeutralOf(d));
}

// Clicking an only-one-src destination while a source is selected resets the other sources there
// to neutral. With 4 sources and source 1 selected, cells 0, 2 and 3 are written and the selected
// one keeps its amount. A right click on a select component can open the removal menu.
void ModulationManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    Guarded([&] {
        if (const auto c = mDestControls.find(component); c != mDestControls.end())
        {
            const DestControl& control = c->second;
            if (!control.mOnlyOneSrc || mCurrentSrc == -1 || mSrcCount == 0)
                return;
            const float neutral = control.mDest->GetNeutralAmount();
            const auto d = static_cast<std::int64_t>(control.mDestIndex);
            for (std::uint64_t k = 0; k < mSrcCount; ++k)
                if (static_cast<std::int64_t>(k) != mCurrentSrc)
                    WriteThrough(kFirstAmount, MatrixParamId(mFirstAmountId, static_cast<std::int64_t>(k), d), neutral,
                                 false);
            return;
        }
        if (const auto s = mDestSelects.find(component); s != mDestSelects.end())
            if (mAllowRemovePopup && e.mods.isRightButtonDown())
                ShowRemovePopup(s->second);
    });
}

// Offers removal and muting of the sources assigned to one destination. Item ids depend on the
// number n of assigned sources and must agree with ApplyRemoveChoice: 1 to n remove one source, n
// + 1 mutes, n + 2 unmutes, n + 3 removes all. For n = 2 these are 1 and 2, then 3, 4 and 5.
void ModulationManager::ShowRemovePopup(const DestSelect& select)
{
    const auto d = static_cast<std::int64_t>(select.mDestIndex);
    const float neutral = NeutralOf(d);
    std::vector<std::int64_t> assigned;
    for (std::uint64_t k = 0; k < mSrcCount; ++k)
        if (ReadAmount(static_cast<std::int64_t>(k), d) != neutral)
            assigned.push_back(static_cast<std::int64_t>(k));
    juce::PopupMenu menu;
    // The placeholder is disabled, and ApplyRemoveChoice also returns early for an empty list, so
    // its id cannot remove anything.
    if (assigned.empty())
        menu.addItem(1, "No modulation assigned", false, false);
    else
    {
        menu.addSectionHeader("Modulators");
        const std::vector<std::string> names = GetParamController(mDeclaredIds[kCurrentSrc]).GetItems();
        for (size_t i = 0; i < assigned.size(); ++i)
        {
            const auto k = static_cast<size_t>(assigned[i]);
            // Names are shifted by one, as item 0 of the current source parameter stands for no
            // source. An index past the names gives an empty name.
            menu.addItem(static_cast<int>(i + 1), "Remove " + (k + 1 < names.size() ? names[k + 1] : std::string()));
        }
        const int n = static_cast<int>(assigned.size());
        // Without activated parameters there is nothing to mute.
        menu.addSeparator();
        if (mFirstActivatedId != -1)
        {
            menu.addItem(n + 1, "Mute All");
            menu.addItem(n + 2, "Unmute All");
        }
        if (n >= 2)
            menu.addItem(n + 3, "Remove All");
    }
    IModalRunner* runner = GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    // The answer may arrive after the manager or the component is gone. The callback holds a weak
    // token and a SafePointer and tests both before using this. The assigned list is copied, so
    // the chosen id still refers to the entries the menu displayed.
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(select.mComponent),
                     [this, d, assigned, alive = std::weak_ptr<bool>(mAlive),
                      safe = juce::Component::SafePointer<SmartComponent>(select.mComponent)](int choice) {
                         const auto token = alive.lock();
                         if (token == nullptr || !*token || safe == nullptr)
                             return;
                         Guarded([&] { ApplyRemoveChoice(d, assigned, choice); });
                     });
}

// Carries out a choice from the removal menu, decoding the ids that ShowRemovePopup gave out. With
// two assigned sources {1, 3}, choice 2 targets source 3, and choice 5 targets both. Zero, as
// returned for a dismissed menu, and unknown ids change nothing.
void ModulationManager::ApplyRemoveChoice(std::int64_t dest, const std::vector<std::int64_t>& assigned, int choice)
{
    const int n = static_cast<int>(assigned.size());
    if (choice <= 0 || n == 0)
        return;
    std::vector<std::int64_t> targets;
    bool mute = false;
    bool unmute = false;
    if (choice <= n)
        targets.push_back(assigned[static_cast<size_t>(choice - 1)]);
    else if (choice == n + 1 || choice == n + 2)
    {
        targets = assigned;
        (choice == n + 1 ? mute : unmute) = true;
    }
    else if (choice == n + 3 && n >= 2)
        targets = assigned;
    else
        return;
    const float neutral = NeutralOf(dest);
    for (const std::int64_t k : targets)
    {
        // Muting and unmuting write the activated parameter alone, so the amounts survive and can
        // be heard again later.
        if (mute || unmute)
        {
            WriteThrough(kFirstActivated, MatrixParamId(mFirstActivatedId, k, dest), mute ? 0.0f : 1.0f, false);
            continue;
        }
        // Removal resets the other parameters of the cell along with the amount. Blocks that are
        // not declared yield id -1, which WriteThrough skips.
        WriteThrough(kFirstAmount, MatrixParamId(mFirstAmountId, k, dest), neutral, false);
        WriteThrough(kFirstActivated, MatrixParamId(mFirstActivatedId, k, dest), 1.0f, false);
        WriteThrough(kFirstSidechain, MatrixParamId(mFirstSidechainId, k, dest), 0.0f, false);
        WriteThrough(kFirstSidechainAmount, MatrixParamId(mFirstSidechainAmountId, k, dest), neutral, false);
        WriteThrough(kFirstSidechainActivated, MatrixParamId(mDeclaredIds[kFirstSidechainActivated], k, dest), 1.0f,
                     false);
    }
    // The writes above ask for no notification, so the widgets and assigned signals are refreshed
    // here once they are done.
    ShowSrcsForDest(dest);
}

// Forgets a component that is going away, so that later loops and lookups do not use a dangling
// pointer. The pointer is only compared, never followed.
void ModulationManager::onComponentBeingDeleted(SmartComponent* component)
{
    if (const auto c = mDestControls.find(component); c != mDestControls.end())
    {
        const std::uint64_t d = c->second.mDestIndex;
        // The index table points into the map entry, so it is cleared before the entry is erased.
        // The comparison leaves the table alone when another control represents this destination.
        if (d < mDestByIndex.size() && mDestByIndex[static_cast<size_t>(d)] == &c->second)
            mDestByIndex[static_cast<size_t>(d)] = nullptr;
        mDestControls.erase(c);
        // List and map must shrink together, because MembersOf looks up each listed component with
        // at(), which throws for a missing key.
        mDestOrder.erase(std::remove(mDestOrder.begin(), mDestOrder.end(), component), mDestOrder.end());
    }
    else
        mDestSelects.erase(component);
    const auto select = std::find_if(mSrcSelects.begin(), mSrcSelects.end(),
                                     [&](const SrcSelect& s) { return s.mButton == component; });
    if (select != mSrcSelects.end())
        mSrcSelects.erase(select);
    const auto amount = std::find_if(mSrcAmounts.begin(), mSrcAmounts.end(),
                                     [&](const SrcAmount& a) { return a.mComponent == component; });
    if (amount != mSrcAmounts.end())
        mSrcAmounts.erase(amount);
    std::erase_if(mMiscComponents, [&](const MiscComponent& m) { return m.mComponent == component; });
}

// Collects source buttons, then destination controls, then misc components that belong to one of
// the groups. The order is relied on: ReadGroupSignal uses a member's position as its input
// number. Destination select components carry no group and are not included.
std::vector<SmartComponent*> ModulationManager::MembersOf(const std::vector<std::int32_t>& groups) const
{
    auto inGroups = [&](std::int32_t g) { return std::find(groups.begin(), groups.end(), g) != groups.end(); };
    std::vector<SmartComponent*> members;
    for (const SrcSelect& select : mSrcSelects)
        if (inGroups(select.mGroup))
            members.push_back(select.mButton);
    for (SmartComponent* component : mDestOrder)
    {
        const DestControl& control = mDestControls.at(component);
        if (std::any_of(control.mGroups.begin(), control.mGroups.end(), inGroups))
            members.push_back(component);
    }
    for (const MiscComponent& misc : mMiscComponents)
        if (inGroups(misc.mGroup))
            members.push_back(misc.mComponent);
    return members;
}

// Adds a slot to the manager that passes its call on to a named slot of the group's members.
// Membership is settled here once, by the components known at this moment.
void ModulationManager::ReadGroupSlot(const Node* node, SShared& context)
{
    const std::string& name = GetListenerName();
    const std::string title = XMLUtils::GetRequiredStringAttribute(context, "title", node, nullptr, name);
    const auto* groupsAttribute = node->first_attribute("transfer-to-group");
    if (groupsAttribute == nullptr)
        THROW_CEXCEPTION(name + ": " + "Attribute (" + "transfer-to-group" + ") required not defined");
    const std::vector<std::int32_t> groups = EvaluatedGroups(
        context.SubstituteConstants(std::string(groupsAttribute->value(), groupsAttribute->value_size())), context);
    const std::string slot = XMLUtils::GetRequiredStringAttribute(context, "slot", node, nullptr, name);
    const std::string type = XMLUtils::GetRequiredStringAttribute(context, "type", node, nullptr, name);
    std::string mode;
    if (type == "void")
        mode = "SignalAllVoid";
    else if (type == "int")
        mode = "SignalAllInt";
    else if (type == "string")
        mode = "SignalAllString";
    else
        THROW_CEXCEPTION(name + ": slot \"type\" must be \"string\", \"int\" or \"void\".");
    mInternalDispatchers.push_back(
        std::make_unique<SignalDispatcher>(name + "_internal_dispatcher", mode, 0, std::vector<std::string> {}));
    // The raw pointer captured by the slots stays valid when the vector grows, since the
    // dispatchers are held by unique_ptr and only the pointers move.
    SignalDispatcher* dispatcher = mInternalDispatchers.back().get();
    for (SmartComponent* member : MembersOf(groups))
    {
        SignalDispatcherChild child;
        child.mTarget = member;
        child.mTitle = member->GetNameUtf8();
        child.mSlot = slot;
        dispatcher->mChildren.push_back(std::move(child));
    }
    // Runs after the children are in place, as the slots are generated for the dispatcher as it
    // stands at this point.
    dispatcher->GenerateSlots();
    if (type == "void")
        RegisterSlot<void()>(title, [dispatcher] { dispatcher->EmitToAll(); });
    else if (type == "int")
        RegisterSlot<void(std::int32_t)>(title, [dispatcher](std::int32_t v) { dispatcher->EmitToAll(v); });
    else
        RegisterSlot<void(const std::string&)>(title, [dispatcher](const std::string& v) { dispatcher->EmitToAll(v); });
}

// Adds a signal that combines an int signal of the group's members with Or or And. A member's
// signal enters the dispatcher, which calls the manager's slot named title, and that slot emits
// the signal of the same name.
void ModulationManager::ReadGroupSignal(const Node* node, SShared& context)
{
    const std::string& name = GetListenerName();
    const std::string title = XMLUtils::GetRequiredStringAttribute(context, "title", node, nullptr, name);
    const auto* groupsAttribute = node->first_attribute("from-group");
    if (groupsAttribute == nullptr)
        THROW_CEXCEPTION(name + ": " + "Attribute (" + "from-group" + ") required not defined");
    const std::vector<std::int32_t> groups = EvaluatedGroups(
        context.SubstituteConstants(std::string(groupsAttribute->value(), groupsAttribute->value_size())), context);
    const std::string signal = XMLUtils::GetRequiredStringAttribute(context, "signal", node, nullptr, name);
    const std::string type = XMLUtils::GetRequiredStringAttribute(context, "type", node, nullptr, name);
    const std::string combine = XMLUtils::GetRequiredStringAttribute(context, "combine", node, nullptr, name);
    if (type != "int")
        THROW_CEXCEPTION(name + ": signal \"type\" only supports \"int\".");
    if (combine != "Or" && combine != "And")
        THROW_CEXCEPTION(name + ": signal \"combine\" method must be \"Or\" or \"And\".");
    const std::vector<SmartComponent*> members = MembersOf(groups);
    // A title declared twice keeps its first signal: the registries hold on to that object.
    auto& owned = mGroupSignals[title];
    if (owned == nullptr)
        owned = std::make_unique<Signal<void(std::int32_t)>>();
    // The signal object is owned through a unique_ptr in mGroupSignals, so this address stays the
    // same when more titles are added.
    Signal<void(std::int32_t)>* out = owned.get();
    RegisterSignal<void(std::int32_t)>(title, out);
    RegisterSlot<void(std::int32_t)>(title, [out](std::int32_t v) { (*out)(v); });
    // The dispatcher gets one input per member, counted before it is known which members have the
    // signal.
    mInternalDispatchers.push_back(std::make_unique<SignalDispatcher>(
        name + "_internal_dispatcher", combine, static_cast<int>(members.size()), std::vector<std::string> {}));
    SignalDispatcher* dispatcher = mInternalDispatchers.back().get();
    SignalDispatcherChild child;
    // The manager itself is the dispatcher's only target, which closes the path from the members
    // to the slot registered above.
    child.mTarget = this;
    child.mTitle = name;
    child.mSlot = title;
    dispatcher->mChildren.push_back(std::move(child));
    // Must come before the loop, which connects to the generated input slots by name.
    dispatcher->GenerateSlots();
    for (size_t i = 0; i < members.size(); ++i)
    {
        SignalSlotEntry entry;
        // A member without the signal is passed over but keeps its number. If the second of three
        // has none, the slots used for Or are Or_0 and Or_2.
        if (!members[i]->GetSignal(signal, entry))
            continue;
        SignalConnector connector(*members[i], *dispatcher);
        connector.Connect(signal, combine + "_" + std::to_string(i));
    }
}
} // namespace JuceVelmoraLib
