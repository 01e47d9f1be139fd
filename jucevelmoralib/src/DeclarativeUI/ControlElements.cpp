/*
 * Expands the repeating elements of the XML description and finds component definitions by title.
 * A "replace" element yields a list of alias maps, each paired with the element whose children are
 * to be visited again; a "for" element yields variables that advance together. Both publish their
 * values as constants in the build context, but aliases overwrite string constants that must
 * already exist, while loop variables add theirs and erase them at their end. The definition
 * search uses the same loop variables to resolve titles, and follows included files when the
 * searched file has no match.
 */
#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/StringConstants.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace
{
using Node = rapidxml::xml_node<char>;
using xml_tools::NameOf;
using xml_tools::ValueOf;

const rapidxml::xml_attribute<char>* OwnAttribute(const Node* element, std::string_view name)
{
    // Looks at this element alone, with no fallback node as in XMLUtils::FindAttribute.
    for (const auto* attribute = element->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        if (NameOf(*attribute) == name)
            return attribute;
    return nullptr;
}

bool HasChildNamed(const Node* element, std::string_view name)
{
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && NameOf(*child) == name)
            return true;
    return false;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSingleLetter(std::string_view text)
{
    return text.size() == 1 && IsLetter(text[0]);
}

std::string Numbered(std::string_view base, int k)
{
    // The first attribute of a family has no number: "src", then "src2", "src3". A name such as
    // "src1" is not looked up.
    return k == 1 ? std::string(base) : std::string(base) + std::to_string(k);
}

int EvaluateTruncated(std::string_view text, const JuceVelmoraLib::BasicShared& context)
{
    return XMLUtils::ConvertEvaluatedValue<int>(ArithmeticExpression::Evaluate(text, context.mDoubleConstants));
}

// The whole text read as a decimal floating-point number.
bool ReadWholeNumber(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    // from_chars accepts neither leading blanks nor a plus sign, and the end test rejects trailing
    // text. For "12px" value is already set to 12 when false is returned, so callers must not use
    // it then.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

double ReadNumberOrThrow(const std::string& text)
{
    double value = 0.0;
    // Reached when a text passes the looser LooksNumeric test but is not a number, such as "1-2".
    // The exception is a standard one, not a CException.
    if (!ReadWholeNumber(text, value))
        throw std::invalid_argument("Loop value is not a number: " + text);
    return value;
}

std::string Substitute(const std::string& text, const JuceVelmoraLib::StringConstants& constants, bool dollarSyntax)
{
    return dollarSyntax ? stlutils::ReplaceConstants(text, constants) : stlutils::ResolveConstant(text, constants);
}

// Kinds of alias values.
enum class AliasKind
{
    Number,
    Lower,
    Upper,
};

std::string AliasText(int value, AliasKind kind)
{
    if (kind == AliasKind::Number)
        return std::to_string(value);
    // Letters are handled as offsets from the start of the alphabet: 0 gives 'a' or 'A', and 2
    // with Upper gives 'C'.
    return std::string(1, static_cast<char>((kind == AliasKind::Lower ? 'a' : 'A') + value));
}

struct ExtraAlias
{
    std::string mName;
    // The distance from the main range's start to this alias's start, added to the loop position.
    int mOffset = 0;
    AliasKind mKind = AliasKind::Number;
};

// Appends one entry for each position of the range, or one for each "item" at each position. Three
// positions with two items give six entries, all pointing at the same element.
void AddEntriesOfReplace(const Node* replace, const Node* element, JuceVelmoraLib::BasicShared& context,
                         std::vector<JuceVelmoraLib::AliasMapEntry>& entries)
{
    const auto* srcAttribute = OwnAttribute(replace, "src");
    const std::string src = srcAttribute != nullptr ? std::string(ValueOf(*srcAttribute)) : std::string();
    const auto* fromAttribute = OwnAttribute(replace, "from");
    const auto* toAttribute = OwnAttribute(replace, "to");

    int start = 0;
    int end = 0;
    AliasKind kind = AliasKind::Number;
    // Letters are used when both ends are single letters; otherwise both are evaluated as
    // expressions.
    if (fromAttribute != nullptr && toAttribute != nullptr && IsSingleLetter(ValueOf(*fromAttribute)) &&
        IsSingleLetter(ValueOf(*toAttribute)))
    {
        const char from = ValueOf(*fromAttribute)[0];
        const char to = ValueOf(*toAttribute)[0];
        // The case of "from" decides the case of the results. From "b" to "D" gives start 1 and
        // end 3, hence b, c, d.
        kind = (from >= 'a' && from <= 'z') ? AliasKind::Lower : AliasKind::Upper;
        start = (from >= 'a' && from <= 'z') ? from - 'a' : from - 'A';
        end = (to >= 'a' && to <= 'z') ? to - 'a' : to - 'A';
    }
    else
    {
        // A missing end counts as 0, so an element without a range has the single position 0 and
        // can still list items.
        start = fromAttribute != nullptr ? EvaluateTruncated(ValueOf(*fromAttribute), context) : 0;
        end = toAttribute != nullptr ? EvaluateTruncated(ValueOf(*toAttribute), context) : 0;
    }

    std::vector<ExtraAlias> extras;
    for (int k = 2;; ++k)
    {
        const auto* extraSrc = OwnAttribute(replace, Numbered("src", k));
        // The first gap in the numbering ends the list: "src3" without "src2" is not read.
        if (extraSrc == nullptr)
            break;
        ExtraAlias extra;
        extra.mName = std::string(ValueOf(*extraSrc));
        int extraStart = 0;
        if (const auto* extraFrom = OwnAttribute(replace, Numbered("from", k)); extraFrom != nullptr)
        {
            const std::string_view text = ValueOf(*extraFrom);
            if (IsSingleLetter(text))
            {
                const bool lower = text[0] >= 'a' && text[0] <= 'z';
                extra.mKind = lower ? AliasKind::Lower : AliasKind::Upper;
                extraStart = lower ? text[0] - 'a' : text[0] - 'A';
                // The last letter must stay within offset 25. A range from "a" to "e" spans 4, so
                // an extra start of "x" (23) would reach 27 and throws.
                if ((end - start) + extraStart > 25)
                    THROW_CEXCEPTION("Can't use letters in array node because it would go after Z.");
            }
            else
                extraStart = EvaluateTruncated(text, context);
        }
        // With a main range of 1 to 3 and an extra start of 10 the offset is 9, and positions 1,
        // 2, 3 give 10, 11, 12.
        extra.mOffset = extraStart - start;
        extras.push_back(std::move(extra));
    }
    std::sort(extras.begin(), extras.end(), [](const ExtraAlias& a, const ExtraAlias& b) { return a.mName < b.mName; });

    // The loop counts upwards for either direction, and the main alias is mirrored when the range
    // descends.
    const int low = std::min(start, end);
    const int high = std::max(start, end);
    for (int i = low; i <= high; ++i)
    {
        std::map<std::string, std::string> aliases;
        // From 3 to 1, i runs 1, 2, 3 and start + end - i gives 3, 2, 1. An empty src adds no
        // alias but the position still produces an entry.
        if (!src.empty())
            aliases[src] = AliasText(start <= end ? i : start + end - i, kind);
        for (const ExtraAlias& extra : extras)
            aliases[extra.mName] = AliasText(extra.mOffset + i, extra.mKind);

        bool hasItem = false;
        for (const Node* item = replace->first_node("item"); item != nullptr; item = item->next_sibling("item"))
        {
            hasItem = true;
            const std::string itemSrc = XMLUtils::GetRequiredAttribute("src", item, nullptr, "");
            const std::string itemDest = XMLUtils::GetRequiredAttribute("dest", item, nullptr, "");
            // The destination is resolved against the aliases set so far, so an item can build on
            // the range value. The map is shared by the items of one position, so names set by an
            // earlier item remain visible to later ones.
            aliases[itemSrc] = Substitute(itemDest, aliases, context.mDollarSyntax);
            for (int k = 2; OwnAttribute(item, Numbered("src", k)) != nullptr; ++k)
            {
                const std::string extraSrc = XMLUtils::GetRequiredAttribute(Numbered("src", k), item, nullptr, "");
                const std::string extraDest = XMLUtils::GetRequiredAttribute(Numbered("dest", k), item, nullptr, "");
                aliases[extraSrc] = Substitute(extraDest, aliases, context.mDollarSyntax);
            }
            CLOG("gui", LogLevel::Notice, "[XML] Array - Duplicate node - Item - Add one duplicate. Src = ", itemSrc,
                 " Dest = ", itemDest);
            // Copied, not moved, because the next item goes on filling the same map.
            entries.push_back({aliases, element});
        }
        if (!hasItem)
        {
            CLOG("gui", LogLevel::Notice, "[XML] Array - Duplicate node - No item - Add one duplicate. Src = ", src,
                 " Dest = ", i);
            entries.push_back({std::move(aliases), element});
        }
    }
}
} // namespace

namespace JuceVelmoraLib
{
std::vector<AliasMapEntry> ReplaceNodeGetListOfAliasMap(const rapidxml::xml_node<char>* container, BasicShared& context)
{
    // The container itself comes first, so its own "replace" children are expanded ahead of those
    // in its groups.
    std::vector<const Node*> elements {container};
    bool groupSeen = false;
    for (const Node* child = container->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        // Elements before the first group are accepted; after it, anything but another group
        // throws.
        if (NameOf(*child) == "group")
        {
            groupSeen = true;
            elements.push_back(child);
        }
        else if (groupSeen)
            THROW_CEXCEPTION("Group failed in " + std::string(NameOf(*container)) +
                             ": as soon as there is a group, we cant have different children - move it to a group "
                             "wihtout replace");
    }

    std::vector<AliasMapEntry> entries;
    for (const Node* element : elements)
    {
        if (!HasChildNamed(element, "replace"))
        {
            // Without a "replace" the element still gets one entry with no aliases, so its
            // children are visited once.
            entries.push_back({{}, element});
            continue;
        }
        // Several "replace" elements follow one another and are not combined: ranges of two and
        // three positions give five entries.
        for (const Node* replace = element->first_node("replace"); replace != nullptr;
             replace = replace->next_sibling("replace"))
            AddEntriesOfReplace(replace, element, context, entries);
    }
    CLOG("gui", LogLevel::Notice, "[XML] Array - Duplicate node ", entries.size(), " times.");
    return entries;
}
} // namespace JuceVelmoraLib

namespace XMLUtils
{
void ResolveStringConstants(const JuceVelmoraLib::AliasMapEntry& entry, JuceVelmoraLib::StringConstants& constants,
                            bool dollarSyntax)
{
    // Aliases are applied in the map's key order, and each value is resolved against the constants
    // as they stand, including those just changed by earlier names. Its own old value is still in
    // place while it is resolved.
    for (const auto& [name, value] : entry.mAliases)
    {
        const auto found = constants.find(name);
        // An alias can change a constant but not introduce one, so the name has to be declared
        // beforehand.
        if (found == constants.end())
            THROW_CEXCEPTION("Constant " + name + " has not been defined in string constants");
        found->second = Substitute(value, constants, dollarSyntax);
    }
}

void ForEachExpandedChild(const Node* container, BasicShared& context, std::string_view childName,
                          const std::function<void(const Node*)>& callback, bool setDoubleConstants)
{
    // The whole list is built before the first callback, so range expressions see the constants
    // from before the expansion. Nothing is put back afterwards: the aliased constants keep the
    // values of the last entry.
    for (const JuceVelmoraLib::AliasMapEntry& entry : JuceVelmoraLib::ReplaceNodeGetListOfAliasMap(container, context))
    {
        ResolveStringConstants(entry, context.mStringConstants, context.mDollarSyntax);
        if (setDoubleConstants)
        {
            for (const auto& alias : entry.mAliases)
            {
                double value = 0.0;
                // The index operator finds an existing constant, because ResolveStringConstants
                // has thrown for an undefined one. If the text is not entirely a number, the
                // double constant stays as it was.
                if (ReadWholeNumber(context.mStringConstants[alias.first], value))
                    context.mDoubleConstants[alias.first] = value;
            }
        }
        for (const Node* child = entry.mElement->first_node(); child != nullptr; child = child->next_sibling())
        {
            // "replace" elements steer the expansion and are not content, so the callback does not
            // get them even with an empty childName.
            if (child->type() != rapidxml::node_element || NameOf(*child) == "replace")
                continue;
            if (childName.empty() || NameOf(*child) == childName)
                callback(child);
        }
    }
}

namespace
{
// A list value counts as numeric when it holds only digits, '-' and '.'.
bool LooksNumeric(const std::vector<std::string>& values)
{
    // A test of characters, not of form: "-1.5" passes, "1e3" and "+2" do not, and "1-2" passes
    // although it cannot be read as a number.
    for (const std::string& value : values)
        for (char c : value)
            if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
                return false;
    return true;
}

int ReadInt(const std::string& text)
{
    // Stays 0 when no number can be read. Range ends are texts made by std::to_string, which parse
    // completely.
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The range value after current, as a number (letters by character code).
long NextRangeValue(const ForLoopVariable& variable)
{
    // Letters step by their character code: "c" with a step of 2 gives the code of "e". The caller
    // compares this with RangeEnd before turning it back into text.
    const long current = variable.mNumeric ? ReadInt(variable.mCurrent) : variable.mCurrent[0];
    return variable.mDescending ? current - variable.mStep : current + variable.mStep;
}

long RangeEnd(const ForLoopVariable& variable)
{
    return variable.mNumeric ? ReadInt(variable.mTo) : variable.mTo[0];
}

void Publish(ForLoopVariable& variable, BasicShared& context, bool setDoubleConstants, bool first)
{
    // The first value is registered through the Add calls; later ones overwrite the entry made
    // then.
    if (first)
    {
        context.AddStringConstant(variable.mName, variable.mCurrent, false);
        if (setDoubleConstants && variable.mNumeric)
            context.AddDoubleConstant(variable.mName, ReadNumberOrThrow(variable.mCurrent), false);
        return;
    }
    context.mStringConstants[variable.mName] = variable.mCurrent;
    if (setDoubleConstants && variable.mNumeric)
        context.mDoubleConstants[variable.mName] = ReadNumberOrThrow(variable.mCurrent);
}
} // namespace

// Moves to the next value and publishes it, or erases the variable's constants and returns false
// at the end. Once ended, a variable stays ended, and further calls change nothing.
bool ForLoopVariable::Advance(BasicShared& context, bool setDoubleConstants)
{
    if (mEnded)
        return false;
    const bool first = !mStarted;
    bool ended = false;
    if (IsList())
    {
        // mIndex already points at the first value, so it moves from the second call on.
        if (!first)
            ++mIndex;
        if (mIndex >= mValues.size())
            ended = true;
        else
            mCurrent = mValues[mIndex];
    }
    else if (mCount == 0)
        ended = true;
    else if (first)
        mCurrent = mFrom;
    else
    {
        const long next = NextRangeValue(*this);
        const long to = RangeEnd(*this);
        // The end need not be hit exactly: from 1 to 10 in steps of 4 gives 1, 5, 9, and 13 ends
        // the loop.
        if (mDescending ? next < to : next > to)
            ended = true;
        else
            mCurrent = mNumeric ? std::to_string(next) : std::string(1, static_cast<char>(next));
    }
    // An excluded end is dropped when the value lands on it: from 1 to 5 in steps of 2 gives 1 and
    // 3. If both ends are equal, no value is published at all.
    if (!ended && !IsList() && !mInclusive && mCurrent == mTo)
        ended = true;

    if (ended)
    {
        // A variable that has not published anything owns no constants, and one with the same name
        // would belong to someone else.
        if (mStarted)
        {
            context.mStringConstants.erase(mName);
            if (setDoubleConstants && mNumeric)
                context.mDoubleConstants.erase(mName);
        }
        mEnded = true;
        return false;
    }
    Publish(*this, context, setDoubleConstants, first);
    mStarted = true;
    return true;
}

// Builds the variables of a "for" element without publishing any of them; the constants appear
// when Advance is called. Each numbered src takes either a list or a range.
std::vector<ForLoopVariable> ExpandForNode(const Node* forElement, BasicShared& context)
{
    std::vector<ForLoopVariable> variables;
    // Applies to every range of the element; lists ignore it.
    const bool inclusive = GetOptionalBoolAttribute("inclusive", forElement, nullptr, true, context.mDoubleConstants);
    size_t count = 0;
    for (int k = 1;; ++k)
    {
        const std::string srcName = Numbered("src", k);
        const auto* src = OwnAttribute(forElement, srcName);
        if (src == nullptr)
            break;
        const std::string inName = Numbered("in", k);
        const std::string fromName = Numbered("from", k);
        const std::string toName = Numbered("to", k);
        const std::string incName = Numbered("inc", k);
        const auto* in = OwnAttribute(forElement, inName);
        const auto* from = OwnAttribute(forElement, fromName);
        const auto* to = OwnAttribute(forElement, toName);
        if (in != nullptr && (from != nullptr || to != nullptr))
            THROW_CEXCEPTION("<for>: " + srcName + " can't have both '" + inName + "' and '" + fromName + "'/'" +
                             toName + "' for the same src.");
        if (in == nullptr && (from == nullptr || to == nullptr))
            THROW_CEXCEPTION("<for>: " + srcName + " needs '" + fromName + "' and '" + toName + "', or '" + inName +
                             "'.");

        ForLoopVariable variable;
        variable.mName = std::string(ValueOf(*src));
        size_t valueCount = 0;
        if (in != nullptr)
        {
            // Constants are applied before the text is split, so one constant can supply several
            // values.
            const std::string text = context.SubstituteConstants(
                GetRequiredStringAttribute(context, inName, forElement, nullptr, ""));
            variable.mValues = stlutils::Split(text, ",", false);
            variable.mListVariable = true;
            if (!variable.mValues.empty())
            {
                variable.mFrom = variable.mValues.front();
                variable.mTo = variable.mValues.back();
            }
            // A list without values is not numeric.
            variable.mNumeric = !variable.mValues.empty() && LooksNumeric(variable.mValues);
            valueCount = variable.mValues.size();
        }
        else
        {
            variable.mInclusive = inclusive;
            variable.mStep = GetOptionalAttributeWithMax<int>(incName, forElement, nullptr, 1, context.mDoubleConstants,
                                                              INT_MAX);
            // The direction comes from the two ends, not from the sign of the step. A step of zero
            // would also divide by zero in the count below.
            if (variable.mStep < 1)
                THROW_CEXCEPTION("<for>: " + srcName + " needs 'inc' of 1 or more");
            const std::string_view fromText = ValueOf(*from);
            const std::string_view toText = ValueOf(*to);
            long distance = 0;
            if (IsSingleLetter(fromText) && IsSingleLetter(toText))
            {
                // The end takes the case of the start, so "a" to "E" runs from a to e. Mixed cases
                // would otherwise run through the codes between the two alphabets.
                const bool upper = fromText[0] >= 'A' && fromText[0] <= 'Z';
                const char end = static_cast<char>(upper ? std::toupper(toText[0]) : std::tolower(toText[0]));
                variable.mFrom = std::string(1, fromText[0]);
                variable.mTo = std::string(1, end);
                variable.mNumeric = false;
                variable.mDescending = end < fromText[0];
                distance = std::labs(static_cast<long>(end) - fromText[0]);
            }
            else
            {
                const int start = EvaluateTruncated(fromText, context);
                const int stop = EvaluateTruncated(toText, context);
                variable.mFrom = std::to_string(start);
                variable.mTo = std::to_string(stop);
                variable.mNumeric = true;
                variable.mDescending = stop < start;
                // Widened before the subtraction, so that ends far apart do not overflow int where
                // long is larger.
                distance = std::labs(static_cast<long>(stop) - start);
            }
            // From 1 to 10 in steps of 4 this is 9 / 4 + 1 = 3 values. The end is counted whether
            // or not it is included; Advance is what leaves it out.
            valueCount = static_cast<size_t>(distance / variable.mStep) + 1;
        }
        // The variables advance together, so one with fewer values would cut the loop short for
        // the others.
        if (!variables.empty() && valueCount != count)
            THROW_CEXCEPTION("<for>: All src must have the same number of values (" + std::to_string(valueCount) +
                             " values for " + variable.mName + " conflicts with " + std::to_string(count) +
                             " for previous srcs.");
        count = valueCount;
        variable.mCount = valueCount;
        variables.push_back(std::move(variable));
    }
    if (variables.empty())
        THROW_CEXCEPTION("<for>: requires at least one src.");

    if (const auto* index = OwnAttribute(forElement, "index"); index != nullptr)
    {
        ForLoopVariable variable;
        // Constants are applied to the index name, whereas the src names are taken as written.
        variable.mName = Substitute(std::string(ValueOf(*index)), context.mStringConstants, context.mDollarSyntax);
        // The index counts from 1 up to the number of values, whatever the ranges themselves
        // contain.
        variable.mFrom = "1";
        variable.mTo = std::to_string(count);
        variable.mNumeric = true;
        variable.mCount = count;
        variables.push_back(std::move(variable));
    }
    return variables;
}

void RunForLoop(std::vector<ForLoopVariable>& variables, BasicShared& context, bool setDoubleConstants,
                const std::function<void()>& body)
{
    for (;;)
    {
        bool allAdvanced = true;
        // Advance stands on the left of && so that it runs for every variable, even after one has
        // ended. Those that reach their end in the same round then erase their constants too. The
        // variables run side by side, not nested: 1 to 3 with a to c calls the body for 1 and a, 2
        // and b, 3 and c.
        for (ForLoopVariable& variable : variables)
            allAdvanced = variable.Advance(context, setDoubleConstants) && allAdvanced;
        if (!allAdvanced)
            return;
        body();
    }
}

// Searches depth first in document order and returns the first match, the element itself included.
// An element without a title matches an empty title and no other.
const Node* FindNodeByTitle(const Node* element, const std::string& title, const BasicShared& context,
                            bool unresolvedNeverMatch)
{
    const auto* attribute = OwnAttribute(element, "title");
    if (attribute != nullptr)
    {
        std::string text;
        bool resolved = true;
        try
        {
            text = Substitute(std::string(ValueOf(*attribute)), context.mStringConstants, context.mDollarSyntax);
        }
        catch (const Velmora::CException&)
        {
            // A title may use a loop variable that is not defined yet. Such an element can be
            // passed over instead of stopping the search, and its children are still visited.
            if (!unresolvedNeverMatch)
                throw;
            resolved = false;
        }
        // What follows a colon does not take part in the comparison: "Knob:large" is found as
        // "Knob".
        text = text.substr(0, text.find(':'));
        // The flag is needed because a failed substitution leaves text empty, which would match an
        // empty title.
        if (resolved && text == title)
            return element;
    }
    else if (title.empty())
        return element;
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            if (const Node* found = FindNodeByTitle(child, title, context, unresolvedNeverMatch))
                return found;
    return nullptr;
}

std::vector<const Node*> FindNodesNamed(const Node* element, std::string_view name)
{
    std::vector<const Node*> found;
    // The element itself counts, and parents come before their descendants.
    if (NameOf(*element) == name)
        found.push_back(element);
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
        {
            std::vector<const Node*> below = FindNodesNamed(child, name);
            found.insert(found.end(), below.begin(), below.end());
        }
    return found;
}

namespace
{
const Node* FirstElementChild(const Node* element, std::string_view name)
{
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && (name.empty() || NameOf(*child) == name))
            return child;
    return nullptr;
}

// Ends a loop that stopped early: the variables' constants go as if each had reached its end.
void EndLoop(std::vector<ForLoopVariable>& variables, BasicShared& context)
{
    for (ForLoopVariable& variable : variables)
    {
        // Variables that have ended erased their constants in Advance already. The double
        // constants go without a further test because FindDefinition advances its loops with
        // setDoubleConstants on.
        if (variable.mStarted && !variable.mEnded)
        {
            context.mStringConstants.erase(variable.mName);
            if (variable.mNumeric)
                context.mDoubleConstants.erase(variable.mName);
        }
        variable.mEnded = true;
    }
}

// Included files nest at most as deep as the builder follows them; a cycle stops there.
constexpr int kMaxDefinitionDepth = 32;

// Searches one file and then, if asked, the files it includes. A null mNode in the result means
// not found. A found node lives in the document that holder owns on return, so the caller has to
// keep holder while it uses the node.
ComponentDefinitionLocation FindDefinition(const std::string& folder, const std::string& file, const std::string& title,
                                           const std::string& section, std::unique_ptr<xml_tools::XmlDocument>& holder,
                                           BasicShared& context, bool skipThisFile, bool searchIncludes, int depth)
{
    ComponentDefinitionLocation location;
    if (depth > kMaxDefinitionDepth)
    {
        CLOG("gui", LogLevel::Warning, "[XML] Included files nested too deeply looking for ", title, " in ", file);
        return location;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / file;
    try
    {
        if (!xml_tools::LoadXmlFromFile(path, holder) || holder == nullptr)
            return location;
    }
    catch (const std::exception& e)
    {
        // An unreadable file counts as one without the definition, so the search can go on with
        // the other files.
        CLOG("gui", LogLevel::Warning, "[XML] Can't read ", path.string(), ": ", e.what());
        return location;
    }
    const Node* rootnode = holder->mDocument.first_node("rootnode");
    if (rootnode == nullptr)
        return location;
    const Node* scope = FirstElementChild(rootnode, section);
    // Without the named section the whole root is searched.
    if (scope == nullptr)
        scope = rootnode;

    if (!skipThisFile)
    {
        // The first try uses no loop variables; titles that depend on them do not resolve and are
        // skipped.
        if (const Node* found = FindNodeByTitle(scope, title, context, true))
        {
            location.mNode = found;
            location.mFileName = file;
            return location;
        }
        // Each loop is expanded on its own, and for each of its steps the whole scope is searched
        // again with that step's constants defined.
        for (const Node* loop : FindNodesNamed(scope, "for"))
        {
            std::vector<ForLoopVariable> variables = ExpandForNode(loop, context);
            for (;;)
            {
                bool advanced = true;
                for (ForLoopVariable& variable : variables)
                    advanced = variable.Advance(context, true) && advanced;
                if (!advanced)
                    break;
                if (const Node* found = FindNodeByTitle(scope, title, context, true))
                {
                    location.mNode = found;
                    location.mFileName = file;
                    // EndLoop takes the constants away, so the values that made the title match
                    // are handed back to the caller here.
                    for (const ForLoopVariable& variable : variables)
                        location.mAliases[variable.mName] = variable.mCurrent;
                    EndLoop(variables, context);
                    return location;
                }
            }
            EndLoop(variables, context);
        }
    }

    if (!searchIncludes)
        return location;
    const Node* components = section == "components" ? scope : FirstElementChild(rootnode, "components");
    if (components == nullptr)
        return location;
    // The names are copied into strings because the recursive calls load other files into the same
    // holder, which ends the life of the nodes they came from.
    std::vector<std::string> included;
    for (const Node* element : FindNodesNamed(components, "xmlfile_component"))
        if (const auto* name = OwnAttribute(element, "filename"))
            included.emplace_back(ValueOf(*name));
    // The first pass looks into each included file itself, the second skips those files and looks
    // into their includes, so nearer definitions win. If a file includes B and C, and B includes
    // D, the order is B, C, D.
    for (const bool deeper : {false, true})
        for (const std::string& name : included)
        {
            // The same folder is passed down, so file names at every depth are relative to the
            // folder of the first call.
            location = FindDefinition(folder, name, title, section, holder, context, deeper, deeper, depth + 1);
            if (location.mNode != nullptr)
                return location;
        }
    return location;
}

} // namespace

ComponentDefinitionLocation FindComponentDefinition(const std::string& folder, const std::string& file,
                                                    const std::string& title, const std::string& section,
                                                    std::unique_ptr<xml_tools::XmlDocument>& holder,
                                                    BasicShared& context, bool skipThisFile, bool searchIncludes)
{
    return FindDefinition(folder, file, title, section, holder, context, skipThisFile, searchIncludes, 0);
}
} // namespace XMLUtils
