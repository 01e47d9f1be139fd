/*
 * Turns names and attribute texts from the GUI description into live objects, style nodes and
 * values while the GUI is built. Signal and slot lookups try the component table first and then
 * the actions; signal lookups end with the sample memories. Names must therefore be registered
 * before something refers to them, and an unknown one throws, while an absent attribute gives null
 * or an empty list. ScopedNesting keeps its depth counter and file stack in the same context, so
 * nested reads share one limit.
 */
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include "basictools/CException.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>

namespace JuceVelmoraLib::DeclarativeUI
{
SShared::SShared() = default;
SShared::~SShared() = default;

namespace
{
// The first match in declaration order wins and null entries are skipped. The returned pointer is
// borrowed, as the list keeps ownership.
ISampleMemory* SampleMemoryNamed(const std::vector<std::unique_ptr<ISampleMemory>>& memories, const std::string& name)
{
    for (const auto& memory : memories)
        if (memory != nullptr && memory->GetName() == name)
            return memory.get();
    return nullptr;
}
} // namespace

Signals* SShared::GetSignalsOf(const std::string& name)
{
    const auto found = mComponents.find(name);
    // A component that has the name but no signal registry does not end the search; an action of
    // the same name may still answer.
    if (found != mComponents.end() && found->second != nullptr)
        if (auto* signals = dynamic_cast<Signals*>(found->second))
            return signals;
    const auto action = mActions.find(name);
    if (action != mActions.end() && action->second != nullptr)
    {
        if (auto* signals = dynamic_cast<Signals*>(action->second))
            return signals;
        // An action that owns the name ends the search here, so a sample memory of the same name
        // is not reached.
        THROW_CEXCEPTION("Action '" + name + "' can't send signals.");
    }
    if (ISampleMemory* memory = SampleMemoryNamed(mSampleMemories, name))
        return memory;
    THROW_CEXCEPTION("'" + name + "' not found in components and actions.");
}

// Same order as for signals, but sample memories are not searched, so the name of one ends in the
// final throw.
Slots* SShared::GetSlotsOf(const std::string& name)
{
    const auto found = mComponents.find(name);
    if (found != mComponents.end() && found->second != nullptr)
        if (auto* slots = dynamic_cast<Slots*>(found->second))
            return slots;
    const auto action = mActions.find(name);
    if (action != mActions.end() && action->second != nullptr)
    {
        if (auto* slots = dynamic_cast<Slots*>(action->second))
            return slots;
        THROW_CEXCEPTION("Action '" + name + "' can't receive signals.");
    }
    THROW_CEXCEPTION("'" + name + "' not found in components and actions.");
}

std::string SShared::SubstituteConstants(const std::string& text) const
{
    // The qualified call runs the base version; an unqualified one would call this override again
    // without end. Constants go first, so the parameter name inside the parentheses may itself
    // come from a constant.
    std::string resolved = BasicShared::SubstituteConstants(text);
    static constexpr std::string_view kPrefix = "item_list(";
    // The prefix has 10 characters and the last one must be ")", so an accepted text has at least
    // 11 and the length computed below cannot wrap. For "item_list(Mode)" it is 15 - 10 - 1 = 4,
    // which leaves "Mode". Without a lookup function the text is returned with its constants
    // resolved.
    if (!mParamItemNames || resolved.size() < 10 || resolved.compare(0, kPrefix.size(), kPrefix) != 0 ||
        resolved.back() != ')')
        return resolved;
    const std::string paramName = resolved.substr(kPrefix.size(), resolved.size() - kPrefix.size() - 1);
    const std::vector<std::string> items = mParamItemNames(paramName);
    if (items.empty())
        THROW_CEXCEPTION("item_list(param) needs a discrete parameter. " + paramName + " is not discrete.");
    return stlutils::join(",", items);
}

SmartComponent* SShared::GetRequiredComponent(const std::string& name, const std::string& context,
                                              const std::string& detail) const
{
    // A name registered with a null pointer counts as missing, so callers can use the result
    // without a null check.
    const auto found = mComponents.find(name);
    if (found != mComponents.end() && found->second != nullptr)
        return found->second;
    std::string text = context.empty() ? std::string() : "[" + context + "] ";
    text += "Mandatory component " + name + " not found.";
    if (!detail.empty())
        text += " " + detail;
    // Thrown directly with a fixed function name, followed by the optional context in brackets and
    // the optional detail in the text.
    throw Velmora::CException(text, "DeclarativeUI::SShared::GetRequiredComponent", __LINE__);
}

void SShared::ThrowWrongComponentType(const std::string& name, const std::string& context,
                                      const std::string& detail) const
{
    std::string text = context.empty() ? std::string() : "[" + context + "] ";
    text += "Mandatory component " + name + " has wrong type.";
    if (!detail.empty())
        text += " " + detail;
    // Names the template in the header as the source, because that is where the failed cast
    // happens.
    throw Velmora::CException(text, "DeclarativeUI::SShared::GetRequiredComponentAs", __LINE__);
}

const SShared::Node* SShared::GetPredefinedStyleNode(const Node* node) const
{
    if (node == nullptr)
        return nullptr;
    // The null style argument limits the search to the node itself.
    return GetStyleNode(XMLUtils::FindAttribute("predefined-style", node, nullptr));
}

const SShared::Node* SShared::GetStyleNode(const rapidxml::xml_attribute<char>* attribute) const
{
    if (attribute == nullptr)
        return nullptr;
    // The base substitution is named explicitly, so an "item_list(...)" text is not expanded in a
    // style name.
    const std::string name = BasicShared::SubstituteConstants(std::string(xml_tools::ValueOf(*attribute)));
    const auto found = mPredefinedStyles.find(name);
    if (found == mPredefinedStyles.end())
        THROW_CEXCEPTION("Style " + name + " not existing");
    return found->second;
}

std::vector<std::string> SShared::GetAttributeStringList(std::string_view attributeName, const Node* node,
                                                         const Node* styleNode, std::string_view delimiters) const
{
    const auto* attribute = XMLUtils::FindAttribute(attributeName, node, styleNode);
    if (attribute == nullptr)
        return {};
    // Constants are replaced before the split, so one constant may supply several pieces. Here too
    // "item_list(...)" stays unexpanded.
    return stlutils::Split(BasicShared::SubstituteConstants(std::string(xml_tools::ValueOf(*attribute))), delimiters,
                           false);
}

std::vector<std::uint32_t> SShared::GetAttributeColourList(std::string_view attributeName, const Node* node,
                                                           const Node* styleNode, std::string_view delimiters) const
{
    std::vector<std::uint32_t> colours;
    // The colours keep the order of the pieces, and an absent attribute gives an empty list.
    for (const std::string& piece : GetAttributeStringList(attributeName, node, styleNode, delimiters))
        colours.push_back(ParseColour(piece));
    return colours;
}

std::uint32_t SShared::ParseColour(const std::string& text) const
{
    // Passing this context lets the parser see the constants. The result is packed as 0xAARRGGBB.
    return AColour::ParseColour(*this, text).getARGB();
}

ScopedNesting::ScopedNesting(SShared& context, const std::string& name, bool isFile)
    : mContext(context), mIsFile(isFile)
{
    // Both checks come before the counter and the file stack change, because a constructor that
    // throws gets no destructor call to undo them.
    if (isFile)
    {
        const auto& files = context.mFilesInProgress;
        if (std::find(files.begin(), files.end(), name) != files.end())
            THROW_CEXCEPTION("Include cycle: " + name);
    }
    // With a limit of 32, a scope opened at depth 31 is accepted and makes it 32; the next one
    // throws. This also stops templates that instantiate themselves, which the file check does not
    // see.
    if (context.mNestingDepth >= SShared::kMaxNesting)
        THROW_CEXCEPTION("Nesting too deep: " + name);
    ++context.mNestingDepth;
    if (isFile)
        context.mFilesInProgress.push_back(name);
}

ScopedNesting::~ScopedNesting()
{
    --mContext.mNestingDepth;
    // Removes the last entry without comparing names, so scopes must end in the reverse order of
    // their creation, as local objects do.
    if (mIsFile)
        mContext.mFilesInProgress.pop_back();
}
} // namespace JuceVelmoraLib::DeclarativeUI
