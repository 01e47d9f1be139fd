/*
 * Turns a text such as "Exp(3,0.25)" into a knob curve: the part before the last "(" picks the
 * kind, the part after it gives order and centre. Four kinds are matched on the name alone; the
 * others have their arguments parsed first and are then looked up in a table. Malformed arguments
 * and unknown names both end in a CException.
 */
#include "basictools/KnobMappingByName.h"

#include "basictools/CException.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace MappingTools
{
namespace
{
// Function-local statics are built on the first call, so these names are ready even when a curve
// is created during static initialisation. The table and the error text share them.
const std::string& LinearName()
{
    static const std::string name = "linear";
    return name;
}
const std::string& XName()
{
    static const std::string name = "X";
    return name;
}
const std::string& InvXName()
{
    static const std::string name = "InvX";
    return name;
}
const std::string& ExpName()
{
    static const std::string name = "Exp";
    return name;
}
const std::string& BipolarExpName()
{
    static const std::string name = "BipolarExp";
    return name;
}
const std::string& BipolarXName()
{
    static const std::string name = "BipolarX";
    return name;
}

// Reads a float the way strtof does in the C locale: leading white space skipped, the longest numeric
// prefix taken. Nothing numeric, or a value out of the float range, gives no value.
std::optional<float> ReadFloat(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    // The sign is taken here because from_chars accepts no leading "+". A second sign is refused
    // below, since from_chars would otherwise read the rest of "+-3" as -3.
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        negative = text[pos] == '-';
        ++pos;
    }
    float value = 0.0f;
    const char* begin = text.data() + pos;
    const char* end = text.data() + text.size();
    if (begin == end || *begin == '+' || *begin == '-')
        return std::nullopt;
    // Text after the number is ignored: "3dB" gives 3.
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

[[noreturn]] void ThrowMalformed(const std::string& text)
{
    THROW_CEXCEPTION("Not well formed mapping tag " + text +
                     " - Expected: Type(Order,Center), where order is a float and type can be " + XName() + "," +
                     InvXName() + "," + ExpName() + "," + BipolarExpName() + "," + BipolarXName());
}
} // namespace

std::string GetMappingBaseName(const std::string& text)
{
    const std::size_t open = text.rfind('(');
    if (open == std::string::npos)
        return text;
    return text.substr(0, open);
}

std::pair<float, float> ParseMappingArguments(const std::string& text)
{
    const std::size_t open = text.rfind('(');
    if (open == std::string::npos)
        return {1.0f, 0.5f};

    // The closing parenthesis is taken to be the last character.
    std::string_view inner(text);
    // "Exp(3)" leaves "3)" and then "3"; "Exp(" leaves nothing, which ends as malformed.
    inner.remove_prefix(open + 1);
    if (!inner.empty())
        inner.remove_suffix(1);

    std::optional<float> order;
    std::optional<float> center;
    // Splits at the last comma, and the order keeps only its numeric prefix: "X(1,2,3)" gives
    // order 1 and centre 3.
    const std::size_t comma = inner.rfind(',');
    if (comma == std::string_view::npos)
    {
        order = ReadFloat(inner);
        center = 0.5f;
    }
    else
    {
        order = ReadFloat(inner.substr(0, comma));
        center = ReadFloat(inner.substr(comma + 1));
    }
    if (!order || !center)
        ThrowMalformed(text);
    return {*order, *center};
}

PotardMappingStorage CreatePotardMapping(const std::string& text)
{
    // The kinds compared first return before the arguments are parsed, so whatever follows the "("
    // in "PotA(...)" is ignored and cannot throw.
    const std::string base = GetMappingBaseName(text);

    // Kinds without arguments.
    if (base == "PotA")
        return MakePotardMapping(kMappingPotA, 0.0f, 0.0f);
    if (base == "EnveloppeTime")
        return MakePotardMapping(kMappingEnveloppeTime, 0.0f, 0.0f);
    if (base == "MixerTime")
        return MakePotardMapping(kMappingMixerTime, 0.0f, 0.0f);
    if (base == "VuMeter")
        return MakePotardMapping(kMappingVuMeter, 0.0f, 0.0f);

    // Parsed before the name is known to be valid, so an unknown kind with bad arguments is
    // reported as malformed, not as not found. Without parentheses the values are 1 and 0.5.
    const auto [order, center] = ParseMappingArguments(text);

    struct Named
    {
        // Views into the static names and literals, which outlive the table.
        std::string_view name;
        PotardMappingType type;
    };
    const std::array<Named, 12> kinds = {{
        {LinearName(), kMappingLinear},
        {"reverse", kMappingReverse},
        {XName(), kMappingX},
        {InvXName(), kMappingInvX},
        {ExpName(), kMappingExp},
        {BipolarExpName(), kMappingBipolarExp},
        {BipolarXName(), kMappingBipolarX},
        {"BipolarVariableCenterInvPow", kMappingBipolarVariableCenterInvPow},
        {"Harmonic", kMappingHarmonic},
        {"PiecewiseLinear", kMappingPiecewiseLinear},
        {"Inverse", kMappingInverse},
        {"StToFreq", kMappingStToFreq},
    }};
    for (const Named& kind : kinds)
    {
        if (base == kind.name)
            return MakePotardMapping(kind.type, order, center);
    }
    THROW_CEXCEPTION("Potard Mapping not found " + text);
}
} // namespace MappingTools
