/*
 * Builds the XML text of an instrument description by merging the engine's parameter list with an
 * overlay document. WriteDescription turns engine parameters into entries, lets the overlay's
 * pattern rules change them through MatchPattern and ApplyRule, adds the plug-in's own entries,
 * fills in shared attributes and prints the sorted blocks. Entries and rules hold raw pointers
 * into the overlay tree, so that tree must stay alive and unchanged until the output nodes are
 * built. ReadParameterOrder supplies the name order of an earlier description, which OrderBlock
 * uses to keep parameters in place. Mistakes such as an unused rule or a repeated name throw, so
 * no partial text is returned.
 */
#include "tools/describe/DescriptionWriter.h"

#include "basictools/CException.h"
#include "basictools/XmlPrinter.h"
#include "generated/ProductInfo.h"
#include "wrapperlib/src/Params/ReservedParameters.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace describe
{
namespace
{
using xml_tools::NameOf;
using xml_tools::Node;
using xml_tools::ValueOf;

// One `param` element of the output.
struct Entry
{
    // Same text as the "name" attribute, kept apart for the duplicate checks and for sorting.
    std::string mName;
    // Written out in this order. Keys are unique as long as entries are filled through Set.
    std::vector<std::pair<std::string, std::string>> mAttributes;
    // Its children are copied into the output element (null: none).
    const Node* mChildrenFrom = nullptr;
    // True puts the entry in the `internal` list, false in `vst`.
    bool mInternal = false;
    // Position in the generated order: engine parameters first, then the plug-in's own.
    size_t mNatural = 0;

    // Returns null when the key is absent. The pointer leads into mAttributes, so a later Set that
    // appends a key can invalidate it.
    const std::string* Find(std::string_view key) const
    {
        for (const auto& [k, v] : mAttributes)
            if (k == key)
                return &v;
        return nullptr;
    }
    // An existing key keeps its place and takes the new value. This is what lets a later rule
    // override an earlier one without writing the attribute twice.
    void Set(std::string_view key, std::string_view value)
    {
        for (auto& [k, v] : mAttributes)
            if (k == key)
            {
                v = value;
                return;
            }
        mAttributes.emplace_back(key, value);
    }
    // Whether a state or a preset stores it, as far as its literal attributes tell.
    bool Stored() const
    {
        // A missing attribute, or a text other than these spellings, is neither true nor false:
        // both tests then fail.
        const auto is = [this](std::string_view key, bool value) {
            const std::string* text = Find(key);
            return text && (value ? (*text == "1" || *text == "true") : (*text == "0" || *text == "false"));
        };
        // Both flags must be off. With savedinstate="0" alone a preset may still hold the value,
        // so the parameter counts as stored.
        const bool neither = is("savedinstate", false) && is("savedinpreset", false);
        return !neither && !is("savedinpreffile", true) && !is("notsetmodified", true) && !is("resetonload", true) &&
               !Find("ismetervalue");
    }
    bool Automatable() const
    {
        // A missing "automatable" counts as yes. For vstnoflag, ismetervalue and midicc the mere
        // presence of the attribute rules automation out, whatever its value.
        const std::string* automatable = Find("automatable");
        const std::string* programChange = Find("isprogramchange");
        return !(automatable && *automatable == "0") && !Find("vstnoflag") && !Find("ismetervalue") &&
               !Find("midicc") && !(programChange && (*programChange == "1" || *programChange == "true"));
    }
};

// A `param match` element of the overlay. mUsed is set on the first matching engine parameter, so
// that rules left without one can be reported at the end.
struct Rule
{
    const Node* mElement;
    std::string mPattern;
    bool mUsed = false;
};

// Matches from the start of both texts; each wildcard's text is appended to captures, the shortest run for a
// star that lets the rest match.
bool MatchFrom(std::string_view pattern, std::string_view name, std::vector<std::string>& captures)
{
    // An exhausted pattern matches only an exhausted name, so "Gain" does not match "Gain2".
    if (pattern.empty())
        return name.empty();
    // The size to return to when a branch fails. Each failing call leaves captures as it found
    // them, which the star loop needs for its next try.
    const size_t kept = captures.size();
    if (pattern[0] == '*')
    {
        // Tries the shortest run first. For "Osc*_?" and "Osc12_A" the runs "" and "1" fail
        // because "_" does not follow, then "12" succeeds and "?" takes "A", giving the captures
        // "12" and "A". Length zero is included, so "Gain*" also matches "Gain".
        for (size_t length = 0; length <= name.size(); ++length)
        {
            captures.emplace_back(name.substr(0, length));
            if (MatchFrom(pattern.substr(1), name.substr(length), captures))
                return true;
            captures.resize(kept);
        }
        return false;
    }
    if (name.empty() || (pattern[0] != '?' && pattern[0] != name[0]))
        return false;
    if (pattern[0] == '?')
        captures.emplace_back(name.substr(0, 1));
    if (MatchFrom(pattern.substr(1), name.substr(1), captures))
        return true;
    captures.resize(kept);
    return false;
}

// The attributes whose "$1" to "$9" take the text of the rule's wildcards.
bool TakesCaptures(std::string_view key)
{
    // In other attributes a "$1" stays as literal text.
    return key == "display_name" || key == "short_display_name" || key == "host_order" || key == "group_name" ||
           key == "parent_group_name";
}

// A data size makes a data parameter, whose default is its zero bytes.
constexpr const char* kDefaultAttributes[] = {"defaultvalnorm", "defaultvalnormeval", "defaultvalmapped",
                                              "default_item", "datasize"};

// Text and comment nodes do not count, so an element holding just whitespace or a comment is
// treated as having no children.
bool HasElementChildren(const Node& node)
{
    for (const Node* child = node.first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            return true;
    return false;
}

// Lays one matching rule over the entry. Rules are applied in overlay order, so for an attribute
// or list choice given by several of them the last one wins.
void ApplyRule(Entry& entry, const Rule& rule, const std::vector<std::string>& captures)
{
    for (const auto* a = rule.mElement->first_attribute(); a; a = a->next_attribute())
    {
        const std::string_view key = NameOf(*a);
        // The pattern belongs to the rule and must not reach the output parameter.
        if (key == "match")
            continue;
        if (key == "list")
        {
            if (ValueOf(*a) != "vst" && ValueOf(*a) != "internal")
                THROW_CEXCEPTION("overlay rule " + rule.mPattern + ": list must be vst or internal");
            // The list choice is kept as a flag, not as an attribute. It can also move a data
            // parameter out of `internal`, which WriteDescription rejects after all rules have
            // run.
            entry.mInternal = ValueOf(*a) == "internal";
            continue;
        }
        if (key == "name")
            THROW_CEXCEPTION("overlay rule " + rule.mPattern + ": the name is the engine's and cannot be set");
        if (TakesCaptures(key))
            entry.Set(key, SubstituteCaptures(ValueOf(*a), captures, "overlay rule " + rule.mPattern));
        else
            entry.Set(key, ValueOf(*a));
    }
    // A rule without child elements leaves the children chosen by an earlier rule in place.
    if (HasElementChildren(*rule.mElement))
        entry.mChildrenFrom = rule.mElement;
}

// Makes an entry from a `param` the overlay declares itself. Rules are not applied to these, so a
// "$1" or "match" here is an ordinary attribute. The name is required because the duplicate checks
// and the ordering work on it.
Entry PlugInEntry(const Node& param, bool internal)
{
    Entry entry;
    entry.mInternal = internal;
    entry.mChildrenFrom = HasElementChildren(param) ? &param : nullptr;
    for (const auto* a = param.first_attribute(); a; a = a->next_attribute())
        entry.Set(NameOf(*a), ValueOf(*a));
    const std::string* name = entry.Find("name");
    if (!name || name->empty())
        THROW_CEXCEPTION(std::string("overlay ") + (internal ? "internal" : "vst") + " param without a name");
    entry.mName = *name;
    return entry;
}

// Orders one block: names of the previous description keep their order, new ones follow in generated order.
void OrderBlock(std::vector<const Entry*>& block, const std::vector<std::string>& previous)
{
    // The keys are views into the strings of previous, which must outlive the sort. emplace
    // ignores a repeated name, so its first position counts.
    std::unordered_map<std::string_view, size_t> position;
    for (size_t i = 0; i < previous.size(); ++i)
        position.emplace(previous[i], i);
    // Known names sort as (0, old position), new ones as (1, generated position), so every new
    // name comes after every known one. With previous B, A and generated A, C, B the keys are A
    // (0,1), C (1,1) and B (0,0), which gives B, A, C.
    auto key = [&](const Entry* e) {
        const auto found = position.find(e->mName);
        return found != position.end() ? std::pair {0, found->second} : std::pair {1, e->mNatural};
    };
    std::stable_sort(block.begin(), block.end(), [&](const Entry* a, const Entry* b) { return key(a) < key(b); });
}

// Writes attributes in stored order, then copies the child elements. Only element nodes are
// copied, so comments and whitespace from the overlay stay behind.
void AppendParam(xml_tools::Document& document, Node* section, const Entry& entry)
{
    Node* param = xml_tools::AppendNode(document, "param", section);
    for (const auto& [key, value] : entry.mAttributes)
        xml_tools::AppendAttribute(document, param, key, value);
    if (entry.mChildrenFrom)
        for (const Node* child = entry.mChildrenFrom->first_node(); child; child = child->next_sibling())
            if (child->type() == rapidxml::node_element)
                xml_tools::CopyNode(document, NameOf(*child), param, child);
}

// A null root or an absent section gives an empty list, so the caller need not check for either. A
// `param` without a name is skipped and takes no position.
std::vector<std::string> SectionNames(const Node* root, const char* section)
{
    std::vector<std::string> names;
    const Node* list = root ? root->first_node(section) : nullptr;
    if (!list)
        return names;
    for (const Node* param = list->first_node("param"); param; param = param->next_sibling("param"))
        if (const auto* name = param->first_attribute("name"))
            names.emplace_back(ValueOf(*name));
    return names;
}
} // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name)
{
    return MatchPattern(pattern, name).has_value();
}

// An empty vector and nullopt differ: a pattern without wildcards that matches gives an empty
// vector, a failed match gives nullopt.
std::optional<std::vector<std::string>> MatchPattern(std::string_view pattern, std::string_view name)
{
    std::vector<std::string> captures;
    if (!MatchFrom(pattern, name, captures))
        return std::nullopt;
    return captures;
}

// With the captures "12" and "A", "Osc $1 $2" becomes "Osc 12 A". Inserted text is not scanned
// again, so a "$" inside a capture stays as it is.
std::string SubstituteCaptures(std::string_view text, const std::vector<std::string>& captures,
                               const std::string& where)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Just one digit is read: "$12" is the first capture followed by "2". "$0" and a "$" at
        // the end are copied unchanged.
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9')
        {
            const size_t index = static_cast<size_t>(text[i + 1] - '1');
            if (index >= captures.size())
                THROW_CEXCEPTION(where + ": \"" + std::string(text) + "\" names wildcard $" +
                                 std::string(1, text[i + 1]) + ", which the pattern does not have");
            out += captures[index];
            ++i;
        }
        else
            out += text[i];
    }
    return out;
}

// std::to_chars ignores the locale, so the decimal separator is always a point: 0.5f gives "0.5"
// and 1.0f gives "1". It writes no terminating zero, hence the length taken from result.ptr.
std::string FormatFloat(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

ParameterOrder ReadParameterOrder(const std::string& descriptionText)
{
    ParameterOrder order;
    // Without an earlier description each parameter counts as new and keeps its generated order.
    if (descriptionText.empty())
        return order;
    const std::unique_ptr<xml_tools::XmlDocument> document = xml_tools::LoadXmlFromString(descriptionText, false);
    const Node* root = document->mDocument.first_node("rootnode");
    // The names are copied into strings here, since the parsed document is destroyed on return.
    order.mVst = SectionNames(root, "vst");
    order.mInternal = SectionNames(root, "internal");
    return order;
}

std::string WriteDescription(const std::vector<EngineParameter>& engine, const Node& overlay,
                             const ParameterOrder& previous)
{
    auto document = std::make_unique<xml_tools::Document>();
    Node* root = xml_tools::CreateRootNode(document.get());
    xml_tools::AppendAttribute(*document, root, "version", ProductInfo::kShortVersion);
    xml_tools::AppendAttribute(*document, root, "instrument_version_generated", ProductInfo::kVersion);

    // Rules and plug-in params are collected first and applied after the loop, because the overlay
    // may hold its elements in any order.
    std::vector<Rule> rules;
    std::vector<Entry> plugIn;
    bool tonariumParams = true;
    // The host automation flag of every automatable VST parameter no rule gives one.
    const auto* hostAutomation = overlay.first_attribute("host_automation");
    // The save optimisation of every stored parameter no rule or declaration gives one.
    const auto* optimizeSave = overlay.first_attribute("optimizesave");
    for (const Node* element = overlay.first_node(); element; element = element->next_sibling())
    {
        if (element->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(*element);
        if (tag == "rootnode")
        {
            // The two version attributes are already on the root, so taking them from the overlay
            // too would write them twice.
            for (const auto* a = element->first_attribute(); a; a = a->next_attribute())
            {
                if (NameOf(*a) == "version" || NameOf(*a) == "instrument_version_generated")
                    THROW_CEXCEPTION("overlay rootnode: " + std::string(NameOf(*a)) +
                                     " is the product's version and cannot be set");
                xml_tools::AppendAttribute(*document, root, NameOf(*a), ValueOf(*a));
                // The flag decides which internal names are reserved below, so the whole overlay
                // must be read before that set is built.
                if (NameOf(*a) == "tonarium_params")
                    tonariumParams = xml_tools::ParseBool(ValueOf(*a), "rootnode", "tonarium_params");
            }
        }
        else if (tag == "processor" || tag == "constants" || tag == "item_list" || tag == "mapping-table")
            xml_tools::CopyNode(*document, tag, root, element);
        else if (tag == "param")
        {
            const auto* match = element->first_attribute("match");
            if (!match || match->value_size() == 0)
                THROW_CEXCEPTION("overlay param rule without a match pattern");
            rules.push_back(Rule {element, std::string(ValueOf(*match))});
        }
        else if (tag == "vst" || tag == "internal")
        {
            for (const Node* param = element->first_node(); param; param = param->next_sibling())
            {
                if (param->type() != rapidxml::node_element)
                    continue;
                if (NameOf(*param) != "param")
                    THROW_CEXCEPTION("overlay " + std::string(tag) + ": only param elements are copied, not " +
                                     std::string(NameOf(*param)));
                plugIn.push_back(PlugInEntry(*param, tag == "internal"));
            }
        }
        else
            THROW_CEXCEPTION("unknown overlay element " + std::string(tag));
    }

    // Names the description reader appends by itself. Writing them here as well would declare them
    // twice.
    std::unordered_set<std::string> reserved;
    for (auto& name : WrapperLib::ReservedParameters::AppendedVstParameterNames(true))
        reserved.insert(std::move(name));
    for (auto& name : WrapperLib::ReservedParameters::AppendedInternalParameterNames(tonariumParams))
        reserved.insert(std::move(name));

    std::vector<Entry> entries;
    entries.reserve(engine.size() + plugIn.size());
    std::unordered_set<std::string> declared;
    for (const EngineParameter& parameter : engine)
    {
        if (parameter.mName.empty())
            THROW_CEXCEPTION("engine parameter " + std::to_string(parameter.mIndex) + " has no name");
        const bool isReserved = reserved.count(parameter.mName) != 0;
        Entry entry;
        entry.mName = parameter.mName;
        entry.Set("name", parameter.mName);
        if (parameter.mIsData)
        {
            // The engine owns its data; the plug-in neither stores nor sends it on load.
            entry.mInternal = true;
            // Set before the rules run, so a rule can still override these attributes. With both
            // saved flags at "0", Stored() is false and the shared optimizesave is not added.
            entry.Set("datasize", std::to_string(parameter.mDataSize));
            entry.Set("ignoreonload", "1");
            entry.Set("savedinstate", "0");
            entry.Set("savedinpreset", "0");
        }
        // Reserved parameters go through the rules too, so that a pattern reaching one throws. A
        // broad pattern such as "*" therefore fails as soon as the engine reports a reserved name.
        for (Rule& rule : rules)
            if (const auto captures = MatchPattern(rule.mPattern, parameter.mName))
            {
                if (isReserved)
                    THROW_CEXCEPTION("overlay rule " + rule.mPattern + " matches " + parameter.mName +
                                     ", which the reader adds itself");
                rule.mUsed = true;
                ApplyRule(entry, rule, *captures);
            }
        if (isReserved)
            continue;
        if (!declared.insert(parameter.mName).second)
            THROW_CEXCEPTION("the engine reports " + parameter.mName + " twice");
        // Checked after the rules, so a default of any of these kinds given by the overlay keeps
        // the engine's value out.
        const bool hasDefault = std::any_of(std::begin(kDefaultAttributes), std::end(kDefaultAttributes),
                                            [&](const char* key) { return entry.Find(key) != nullptr; });
        if (!parameter.mIsData && !hasDefault)
        {
            // Writing an unstable value would make the description differ from one run to the
            // next.
            if (!parameter.mDefaultStable)
                THROW_CEXCEPTION("the engine's initial value of " + parameter.mName +
                                 " changes from one processor to the next; give it a default in the overlay");
            entry.Set("defaultvalnorm", FormatFloat(parameter.mDefaultValue));
        }
        // Catches a data parameter moved by list="vst", and also a value parameter that a rule
        // gave a datasize while it stayed in the `vst` list.
        if (!entry.mInternal && entry.Find("datasize"))
            THROW_CEXCEPTION(parameter.mName + ": a data parameter cannot be a vst parameter");
        // The index the entry is about to get. Reserved parameters leave no gap, and the plug-in's
        // entries continue the count.
        entry.mNatural = entries.size();
        entries.push_back(std::move(entry));
    }
    // Can be judged only now, after every engine parameter has been tried. It reveals a rule whose
    // parameter was renamed or removed in the engine.
    for (const Rule& rule : rules)
        if (!rule.mUsed)
            THROW_CEXCEPTION("overlay rule " + rule.mPattern + " matches no engine parameter");
    for (Entry& entry : plugIn)
    {
        if (reserved.count(entry.mName))
            THROW_CEXCEPTION("overlay declares " + entry.mName + ", which the reader adds itself");
        // One set covers both lists, so a name declared under `vst` and again under `internal` is
        // refused as well.
        if (!declared.insert(entry.mName).second)
            THROW_CEXCEPTION("overlay declares " + entry.mName + " twice or as an engine parameter");
        entry.mNatural = entries.size();
        entries.push_back(std::move(entry));
    }

    // Runs after rules and declarations are merged, because both Automatable() and the test for an
    // existing flag depend on the final attributes. The plug-in's own parameters receive the value
    // too.
    if (hostAutomation)
        for (Entry& entry : entries)
            if (!entry.mInternal && entry.Automatable() && !entry.Find("host_automation"))
                entry.Set("host_automation", ValueOf(*hostAutomation));
    if (optimizeSave)
        for (Entry& entry : entries)
            if (entry.Stored() && !entry.Find("optimizesave") && !entry.Find("optimizesaveload"))
                entry.Set("optimizesave", ValueOf(*optimizeSave));

    // Automatable VST parameters must come first; each block keeps the previous description's order.
    std::vector<const Entry*> automatable;
    // VST parameters that are not automatable.
    std::vector<const Entry*> fixed;
    std::vector<const Entry*> internal;
    // The blocks point into entries, which must not grow or be reordered from here on. mInternal
    // is tested first, so an internal entry stays internal even if its attributes would allow
    // automation.
    for (const Entry& entry : entries)
        (entry.mInternal ? internal : entry.Automatable() ? automatable : fixed).push_back(&entry);
    OrderBlock(automatable, previous.mVst);
    // Both VST blocks use the same earlier list. A parameter that changes block keeps its rank
    // among the known names of its new block, ahead of new ones.
    OrderBlock(fixed, previous.mVst);
    OrderBlock(internal, previous.mInternal);

    Node* vst = xml_tools::AppendNode(*document, "vst", root);
    for (const Entry* entry : automatable)
        AppendParam(*document, vst, *entry);
    for (const Entry* entry : fixed)
        AppendParam(*document, vst, *entry);
    // Both sections are written even when they have no parameters.
    Node* internalSection = xml_tools::AppendNode(*document, "internal", root);
    for (const Entry* entry : internal)
        AppendParam(*document, internalSection, *entry);

    std::string text;
    xml_tools::PrintNode(text, *document, 0);
    return text;
}
} // namespace describe
