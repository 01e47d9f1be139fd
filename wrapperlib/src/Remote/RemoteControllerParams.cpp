// "set", "get" and "show_macro": parameters by name, mapped or normalised values, mapping trees.
#include "wrapperlib/src/Remote/ConsoleNumbers.h"
#include "wrapperlib/src/Remote/IConsoleHost.h"
#include "wrapperlib/src/Remote/PlayedNoteSet.h"
#include "wrapperlib/src/Remote/RemoteController.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <set>

namespace WrapperLib
{
namespace
{
// Above this a "show_macro" depth counts as this.
constexpr int kMaxMacroDepth = 16;
// Byte strings of parameters that take any size stay below this.
constexpr size_t kMaxAnySizeData = 64 * 1024;

uint32_t SlotOfWord(const std::string& word)
{
    if (!word.empty() && word.back() == '1')
        return 1;
    if (!word.empty() && word.back() == '2')
        return 2;
    return 0;
}

bool IsDataParameter(const ParamDescriptor& descriptor)
{
    return descriptor.mIsStream || descriptor.mDefaultValue.IsData();
}

size_t ValueCount(const ParamDescriptor& descriptor)
{
    return descriptor.GetItemList().Size();
}

size_t DiscreteIndex(const ParamDescriptor& descriptor, float normalized)
{
    const size_t count = ValueCount(descriptor);
    if (count == 0)
        return 0;
    const double scaled = std::trunc(static_cast<double>(count) * normalized);
    return static_cast<size_t>(std::clamp(scaled, 0.0, static_cast<double>(count - 1)));
}

std::string Fixed(double value)
{
    return ConsoleNumbers::Fixed6(value);
}
} // namespace

std::optional<ParamId> RemoteController::ResolveParamId(uint32_t slot, const std::string& name)
{
    if (const std::optional<ParamId> id = mHost->ResolveParamName(slot, name))
        return id;
    // The name the host and the editor show: the first parameter showing it, host-visible ones first.
    for (const std::string& key : mHost->GetParamKeyNames(slot))
    {
        const std::optional<ParamId> id = mHost->ResolveParamName(slot, key);
        if (id && mHost->GetParamDescriptor(*id).mDisplayName == name)
            return id;
    }
    return std::nullopt;
}

std::string RemoteController::RunSet(const Tokens& words)
{
    if (words.size() < 3 || words.size() % 2 == 0)
        return "Error: incorrect number of arguments in command '" + words[0] +
               "'.\nusage: " + GetCommand(words[0]).usage;
    const uint32_t slot = SlotOfWord(words[0]);
    std::string reply;
    for (size_t i = 1; i + 1 < words.size(); i += 2)
        reply += SetParam(slot, words[i], words[i + 1]);
    return reply;
}

std::string RemoteController::SetParam(uint32_t slot, const std::string& name, const std::string& value)
{
    if (name.empty() || value.empty())
        return "Error: empty argument.\n";
    const std::optional<ParamId> id = ResolveParamId(slot, name);
    if (!id)
        return "Error: invalid parameter name: " + name + "\n";
    const ParamDescriptor& descriptor = mHost->GetParamDescriptor(*id);
    if (descriptor.mIsStream)
        return "Error: parameter " + name + " cannot be set from the console.\n";

    if (IsDataParameter(descriptor))
    {
        const size_t expected = descriptor.mDefaultValue.GetLength();
        std::string bytes = value;
        if (expected == 0 ? bytes.size() > kMaxAnySizeData : bytes.size() > expected)
            return "Error: data is too big for this parameter. Expected Data Size: " +
                   std::to_string(expected == 0 ? kMaxAnySizeData : expected) + "\n";
        if (expected != 0)
            bytes.resize(expected, '\0');
        mHost->SetParamValue(2, *id, ParamValue(bytes.data(), bytes.size()));
        return "\"" + name + "\" -> \"" + value + "\"\n";
    }

    // Only finite values are compared, in double, before anything is truncated.
    const std::optional<double> number = ConsoleNumbers::ParseReal(value);
    if (!number || !std::isfinite(*number))
        return "Error: incorrect value for param " + name + ": " + value + "\n";
    const bool normalizedText = value.back() == 'n';
    float normalized = 0.0f;
    if (normalizedText)
    {
        if (*number < 0.0 || *number > 1.0)
            return "Error: bad normalized value for param " + name + ": " + value + "\n";
        normalized = static_cast<float>(*number);
    }
    else if (descriptor.mIsDiscrete)
    {
        const size_t count = ValueCount(descriptor);
        // The index is the number truncated toward zero, so -0.5 is index 0.
        const double truncated = std::trunc(*number);
        if (count == 0 || truncated < 0.0 || truncated > static_cast<double>(count - 1))
            return "Error: bad discrete value for param " + name + ": " + value + ".\nParam has " +
                   std::to_string(count) + " values.\n";
        const size_t index = static_cast<size_t>(truncated);
        normalized = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
    }
    else
    {
        const double low = descriptor.mMapping.GetMin();
        const double high = descriptor.mMapping.GetMax();
        if (*number < std::min(low, high) || *number > std::max(low, high))
            return "Error: bad mapped value for param " + name + ": " + value + ".\nShould be between " + Fixed(low) +
                   " and " + Fixed(high) + ".\n";
        normalized = descriptor.mMapping.ValueToNormalized(static_cast<float>(*number));
    }
    mHost->SetParamValue(2, *id, ParamValue(normalized));
    if (normalizedText)
        return "\"" + name + "\" -> " + Fixed(normalized) + "n\n";
    return "\"" + name + "\" -> " + Fixed(*number) + " (" + Fixed(normalized) + "n)\n";
}

std::string RemoteController::RunGet(const Tokens& words)
{
    if (words.size() < 2)
        return "Error: incorrect number of arguments in command '" + words[0] +
               "'.\nusage: " + GetCommand(words[0]).usage;
    const uint32_t slot = SlotOfWord(words[0]);
    std::string reply;
    for (size_t i = 1; i < words.size(); ++i)
        reply += GetParam(slot, words[i]);
    return reply;
}

std::string RemoteController::GetParam(uint32_t slot, const std::string& name)
{
    if (name.empty())
        return "Error: empty argument.\n";
    const std::optional<ParamId> id = ResolveParamId(slot, name);
    if (!id)
        return "Error: invalid parameter name: " + name + "\n";
    const ParamDescriptor& descriptor = mHost->GetParamDescriptor(*id);
    if (IsDataParameter(descriptor))
    {
        const ParamValue value = mHost->GetParamValue(*id);
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        value.GetData(bytes, length);
        return name + ": " + std::string(reinterpret_cast<const char*>(bytes), length) + "\n";
    }
    const float normalized = mHost->GetParamFloatValue(*id);
    const double mapped = descriptor.mIsDiscrete ? static_cast<double>(DiscreteIndex(descriptor, normalized))
                                                 : descriptor.mMapping.NormalizedToMapped(normalized);
    return name + ": " + Fixed(mapped) + "(" + Fixed(normalized) + ")\n";
}

std::string RemoteController::CompleteSet(const Tokens& words, size_t index)
{
    if (index > words.size())
        return "Error: internal autocompletion error";
    const uint32_t slot = SlotOfWord(words[0]);
    if (index % 2 == 1)
        return CompleteParamName(slot, words.Get(index));
    return DescribeParamValue(slot, words.Get(index - 1));
}

std::string RemoteController::CompleteGet(const Tokens& words, size_t index)
{
    return CompleteParamName(SlotOfWord(words[0]), words.Get(index));
}

std::string RemoteController::CompleteParamName(uint32_t slot, const std::string& prefix)
{
    auto& names = mParamNameSets[slot];
    if (mStaleNames->Take(slot))
        names.clear();
    if (names.empty())
    {
        std::cout << "Creating param names set." << std::flush;
        for (const std::string& name : mHost->GetParamKeyNames(slot))
            names.insert(name);
    }
    std::vector<std::string> matches;
    for (const std::string& name : names)
        if (prefix.empty() || CompleteFromList(prefix, {name}, false) == name)
            matches.push_back(name);
    std::string text;
    for (size_t i = 0; i < matches.size(); ++i)
        text += (i > 0 ? "\n" : "") + matches[i];
    return text;
}

std::string RemoteController::DescribeParamValue(uint32_t slot, const std::string& name)
{
    const std::optional<ParamId> id = ResolveParamId(slot, name);
    if (!id)
        return {};
    const ParamDescriptor& descriptor = mHost->GetParamDescriptor(*id);
    if (IsDataParameter(descriptor))
        return {};
    const float normalized = mHost->GetParamFloatValue(*id);
    if (descriptor.mIsDiscrete)
    {
        const size_t count = ValueCount(descriptor);
        return "Range:0..." + std::to_string(count == 0 ? 0 : count - 1) +
               "\nCurrent:" + std::to_string(DiscreteIndex(descriptor, normalized));
    }
    return "Range:" + Fixed(descriptor.mMapping.GetMin()) + "..." + Fixed(descriptor.mMapping.GetMax()) +
           "\nCurrent:" + Fixed(descriptor.mMapping.NormalizedToMapped(normalized));
}

std::string RemoteController::RunShowMacro(const Tokens& words)
{
    int depth = 1;
    if (!words.Get(2).empty())
    {
        const auto value = ConsoleNumbers::ParseInteger(words.Get(2));
        if (!value)
            return "Error: bad 'depth' argument in command 'show_macro'. Integer expected.";
        depth = static_cast<int>(std::min<long long>(*value, kMaxMacroDepth));
    }
    std::vector<std::string> names;
    if (!words.Get(1).empty())
        names.push_back(words.Get(1));
    else
    {
        names = GetMacroParamNames();
        std::sort(names.begin(), names.end());
    }
    std::string reply;
    for (const std::string& name : names)
    {
        std::optional<ParamId> id;
        bool lookedUp = false;
        if (name.rfind("_Slot", 0) == 0)
        {
            // The digits right after "_Slot" (none: 0); a number too long for a slot counts as above 2.
            long long slot = 0;
            for (size_t i = 5; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) && slot <= 2; ++i)
                slot = slot * 10 + (name[i] - '0');
            if (slot > 2)
                continue;
            if (slot >= 1)
            {
                id = mHost->ResolveSlotFormName(static_cast<uint32_t>(slot), name);
                lookedUp = true;
            }
        }
        if (!lookedUp)
            if (const auto index = mHost->FindProductParamIndex(name))
                id = static_cast<ParamId>(*index);
        if (id)
            PrintMappingTree(reply, *id, depth, "");
        else
            reply += name + " [param not found]\n";
    }
    return reply;
}

void RemoteController::PrintMappingTree(std::string& text, ParamId id, int depth, const std::string& indent)
{
    text += GetParamKeyName(id) + " (" + Fixed(mHost->GetParamFloatValue(id)) + "n)";
    if (depth <= 0)
    {
        text += "\n";
        return;
    }
    std::vector<ParamId> targets;
    ParamId target = 0;
    while (mHost->GetParamMappingEntry(id, target, targets.size()))
        targets.push_back(target);
    if (targets.empty())
        text += " -> empty";
    text += "\n";
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const bool last = i + 1 == targets.size();
        text += indent + "  |-> ";
        PrintMappingTree(text, targets[i], depth - 1, indent + (last ? "      " : "  |   "));
    }
}

std::vector<std::string> RemoteController::GetMacroParamNames()
{
    std::set<ParamId> ids;
    for (const ParamId id : mHost->GetMappedParamIds())
        ids.insert(id);
    std::vector<std::string> names;
    for (const ParamId id : ids)
        names.push_back(GetParamKeyName(id));
    return names;
}

std::string RemoteController::GetParamKeyName(ParamId id)
{
    const std::string& key = mHost->GetParamDescriptor(id).mName;
    const uint32_t slot = (static_cast<uint32_t>(id) & 0x7FFFFFFFu) / 1000000u;
    return slot != 0 ? InstrumentParamDesc::MakeSlotParamName(slot, key) : key;
}

std::string RemoteController::CompleteShowMacro(const Tokens& words, size_t index)
{
    return index == 1 ? CompleteFromList(words.Get(1), GetMacroParamNames(), false) : std::string();
}
} // namespace WrapperLib
