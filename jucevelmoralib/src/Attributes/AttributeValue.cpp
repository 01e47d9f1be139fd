#include "jucevelmoralib/src/Attributes/AttributeValue.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace JuceVelmoraLib
{
namespace
{
// 2^63 and 2^64, exactly representable.
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;
constexpr double kFloatMax = static_cast<double>(std::numeric_limits<float>::max());

template <class... Fs>
struct Overloaded : Fs...
{
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

template <class T>
std::string IntegerText(T value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string FixedText(double value)
{
    return XMLUtils::FixedText(value);
}

std::string ShortestText(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string ColourText(juce::Colour colour)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::uint32_t argb = colour.getARGB();
    std::string text(8, '0');
    for (int i = 0; i < 8; ++i)
        text[static_cast<size_t>(i)] = kDigits[(argb >> (28 - 4 * i)) & 0xFu];
    return text;
}

// The value as messages print it: numbers with the "Number attribute" rules, colours in hexadecimal, texts
// as they are.
std::string MessageText(const AttributeValue::Storage& value)
{
    return std::visit(
        Overloaded {[](bool b) { return std::string(b ? "1" : "0"); }, [](std::int64_t i) { return IntegerText(i); },
                    [](std::uint64_t u) { return IntegerText(u); }, [](double d) { return FixedText(d); },
                    [](const std::string& s) { return s; }, [](const AttributeValue::StringRef& s) { return s.get(); },
                    [](juce::Colour c) { return ColourText(c); }},
        value);
}

const char* KindPrefix(const AttributeValue::Storage& value)
{
    switch (value.index())
    {
    case 4:
    case 5: return "std::string attribute '";
    case 6: return "Colour attribute '";
    default: return "Number attribute '";
    }
}

bool HoldsText(const AttributeValue::Storage& value)
{
    return value.index() == 4 || value.index() == 5;
}
bool HoldsColour(const AttributeValue::Storage& value)
{
    return value.index() == 6;
}

[[noreturn]] void RefuseKind(const AttributeValue::Storage& value, const char* suffix)
{
    throw std::invalid_argument(KindPrefix(value) + MessageText(value) + suffix);
}

[[noreturn]] void RefuseRange(const std::string& printed, const char* suffix)
{
    throw std::out_of_range("Attribute value '" + printed + suffix);
}

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Parses the whole (trimmed) text as T; throws for text that is not a number of that kind.
template <class T>
T ParseWhole(std::string_view text, const char* kindName, const char* rangeSuffix)
{
    const std::string_view trimmed = Trimmed(text);
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    if (!trimmed.empty() && *begin == '+')
        ++begin;
    T value {};
    const auto result = std::from_chars(begin, end, value);
    if (trimmed.empty() || result.ec == std::errc::invalid_argument || result.ptr != end)
        throw std::invalid_argument("std::string attribute '" + std::string(text) + "' is not " + kindName + ".");
    if (result.ec == std::errc::result_out_of_range)
        RefuseRange(std::string(text), rangeSuffix);
    return value;
}
} // namespace

AttributeType AttributeValue::GetType() const noexcept
{
    switch (mValue.index())
    {
    case 0: return AttributeType::Bool;
    case 1: return AttributeType::Int;
    case 2: return AttributeType::Unsigned;
    case 3: return AttributeType::Double;
    case 6: return AttributeType::Colour;
    default: return AttributeType::String;
    }
}

bool AttributeValue::GetBool() const
{
    if (HoldsText(mValue))
        RefuseKind(mValue, "' can't convert to bool.");
    if (HoldsColour(mValue))
        RefuseKind(mValue, "' can't convert to bool");
    switch (mValue.index())
    {
    case 0: return std::get<bool>(mValue);
    case 1: return std::get<std::int64_t>(mValue) != 0;
    case 2: return std::get<std::uint64_t>(mValue) != 0;
    default:
    {
        // Neither zero nor NaN is true.
        const double d = std::get<double>(mValue);
        return d < 0.0 || d > 0.0;
    }
    }
}

std::int64_t AttributeValue::GetInt64() const
{
    if (HoldsText(mValue))
        RefuseKind(mValue, "' can't implicitly convert to int. Use ToInt()");
    if (HoldsColour(mValue))
        RefuseKind(mValue, "' can't convert to int");
    constexpr const char* kSuffix = "' doesn't fit in an int64.";
    switch (mValue.index())
    {
    case 0: return std::get<bool>(mValue) ? 1 : 0;
    case 1: return std::get<std::int64_t>(mValue);
    case 2:
    {
        const std::uint64_t u = std::get<std::uint64_t>(mValue);
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            RefuseRange(MessageText(mValue), kSuffix);
        return static_cast<std::int64_t>(u);
    }
    default:
    {
        const double d = std::get<double>(mValue);
        // Written so that a NaN fails the test.
        if (!(d >= -kTwoPow63 && d < kTwoPow63))
            RefuseRange(MessageText(mValue), kSuffix);
        return static_cast<std::int64_t>(d);
    }
    }
}

std::uint64_t AttributeValue::GetUInt64() const
{
    if (HoldsText(mValue))
        RefuseKind(mValue, "' can't implicitly convert to unsigned. Use ToUnsigned()");
    if (HoldsColour(mValue))
        RefuseKind(mValue, "' can't convert to int");
    constexpr const char* kSuffix = "' doesn't fit in an uint64.";
    switch (mValue.index())
    {
    case 0: return std::get<bool>(mValue) ? 1 : 0;
    case 1:
    {
        const std::int64_t i = std::get<std::int64_t>(mValue);
        if (i < 0)
            RefuseRange(MessageText(mValue), kSuffix);
        return static_cast<std::uint64_t>(i);
    }
    case 2: return std::get<std::uint64_t>(mValue);
    default:
    {
        const double d = std::get<double>(mValue);
        if (!(d >= 0.0 && d < kTwoPow64))
            RefuseRange(MessageText(mValue), kSuffix);
        return static_cast<std::uint64_t>(d);
    }
    }
}

double AttributeValue::GetDouble() const
{
    if (HoldsText(mValue))
        RefuseKind(mValue, "' can't implicitly convert to double. Use ToDouble()");
    if (HoldsColour(mValue))
        RefuseKind(mValue, "' can't convert to double");
    switch (mValue.index())
    {
    case 0: return std::get<bool>(mValue) ? 1.0 : 0.0;
    case 1: return static_cast<double>(std::get<std::int64_t>(mValue));
    case 2: return static_cast<double>(std::get<std::uint64_t>(mValue));
    default: return std::get<double>(mValue);
    }
}

int AttributeValue::GetInt() const
{
    const std::int64_t value = GetInt64();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        RefuseRange(IntegerText(value), "' doesn't fit in an int.");
    return static_cast<int>(value);
}

unsigned AttributeValue::GetUnsigned() const
{
    const std::uint64_t value = GetUInt64();
    if (value > std::numeric_limits<unsigned>::max())
        RefuseRange(IntegerText(value), "' doesn't fit in an unsigned.");
    return static_cast<unsigned>(value);
}

float AttributeValue::ToFloat() const
{
    const double value = GetDouble();
    if (!(value >= -kFloatMax && value <= kFloatMax))
        RefuseRange(FixedText(value), "' doesn't fit in a float.");
    return static_cast<float>(value);
}

const std::string& AttributeValue::GetString() const
{
    if (const auto* owned = std::get_if<std::string>(&mValue))
        return *owned;
    if (const auto* reference = std::get_if<StringRef>(&mValue))
        return reference->get();
    RefuseKind(mValue, "' can't implicitly convert to string. Use ToString().");
}

std::string_view AttributeValue::GetStringView() const
{
    return GetString();
}

juce::Colour AttributeValue::GetColour() const
{
    if (const auto* colour = std::get_if<juce::Colour>(&mValue))
        return *colour;
    if (HoldsText(mValue))
        RefuseKind(mValue, "' can't implicitly convert to Colour. Use ToColour()");
    RefuseKind(mValue, "' can't convert to juce::Colour.");
}

int AttributeValue::ToInt() const
{
    if (!HoldsText(mValue))
        return GetInt();
    const auto value = ParseWhole<std::int64_t>(GetStringView(), "an integer", "' doesn't fit in an int64.");
    return AttributeValue(value).GetInt();
}

unsigned AttributeValue::ToUnsigned() const
{
    if (!HoldsText(mValue))
        return GetUnsigned();
    const std::string_view text = Trimmed(GetStringView());
    if (text.starts_with('-'))
    {
        // "-0" is zero; any other negative number is out of range, as for a signed value.
        const auto value = ParseWhole<std::int64_t>(text, "an unsigned integer", "' doesn't fit in an uint64.");
        return AttributeValue(value).GetUnsigned();
    }
    const auto value = ParseWhole<std::uint64_t>(text, "an unsigned integer", "' doesn't fit in an uint64.");
    return AttributeValue(value).GetUnsigned();
}

double AttributeValue::ToDouble() const
{
    if (!HoldsText(mValue))
        return GetDouble();
    return ParseWhole<double>(GetStringView(), "a number", "' doesn't fit in a double.");
}

juce::Colour AttributeValue::ToColour() const
{
    if (!HoldsText(mValue))
        return GetColour();
    if (const std::optional<juce::Colour> colour = AColour::ParseColourText(std::string(Trimmed(GetStringView()))))
        return *colour;
    throw std::invalid_argument("std::string attribute '" + GetString() + "' is not a colour.");
}

std::string AttributeValue::ToString() const
{
    if (HoldsText(mValue))
        return GetString();
    if (const auto* d = std::get_if<double>(&mValue))
        return ShortestText(*d);
    return MessageText(mValue);
}

bool AttributeValue::Equals(const AttributeValue& other) const
{
    switch (mValue.index())
    {
    case 0: return std::get<bool>(mValue) == other.GetBool();
    case 1: return std::get<std::int64_t>(mValue) == other.GetInt64();
    case 2: return std::get<std::uint64_t>(mValue) == other.GetUInt64();
    case 3: return std::get<double>(mValue) == other.GetDouble();
    case 6: return std::get<juce::Colour>(mValue).getARGB() == other.GetColour().getARGB();
    default: return GetStringView() == other.GetStringView();
    }
}
} // namespace JuceVelmoraLib
