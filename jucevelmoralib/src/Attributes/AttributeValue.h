#pragma once

// The typed value of one named attribute of a widget or drawable: bool, signed or unsigned 64-bit integer,
// double, owned string, reference to a string owned elsewhere, or colour. Reading it as another kind goes
// through the lossless conversions only; anything else throws std::invalid_argument (wrong kind) or
// std::out_of_range (value out of range), with a message that shows the value.

#include <juce_graphics/juce_graphics.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace JuceVelmoraLib
{
enum class AttributeType : int
{
    Bool = 0,
    Int = 1,
    Unsigned = 2,
    Double = 3,
    String = 4,
    Colour = 5
};

class AttributeValue
{
public:
    using StringRef = std::reference_wrapper<const std::string>;
    // The alternatives in index order: bool, signed, unsigned, double, owned string, string reference, colour.
    using Storage = std::variant<bool, std::int64_t, std::uint64_t, double, std::string, StringRef, juce::Colour>;

    AttributeValue(bool value) : mValue(value) {}
    template <std::signed_integral T>
    requires(!std::same_as<T, bool>) AttributeValue(T value) : mValue(static_cast<std::int64_t>(value)) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) AttributeValue(T value) : mValue(static_cast<std::uint64_t>(value)) {}
    AttributeValue(float value) : mValue(static_cast<double>(value)) {}
    AttributeValue(double value) : mValue(value) {}
    // An owned copy of the text.
    AttributeValue(std::string text) : mValue(std::move(text)) {}
    AttributeValue(std::string_view text) : mValue(std::string(text)) {}
    AttributeValue(const char* text) : mValue(std::string(text)) {}
    // A reference to a string that must outlive the value.
    AttributeValue(StringRef text) : mValue(text) {}
    AttributeValue(juce::Colour colour) : mValue(colour) {}

    // A value referring to text without copying it.
    static AttributeValue RefTo(const std::string& text) { return AttributeValue(StringRef(text)); }

    AttributeType GetType() const noexcept;
    // The alternative's index (0 bool ... 6 colour).
    std::size_t GetIndex() const noexcept { return mValue.index(); }
    bool IsStringReference() const noexcept { return mValue.index() == 5; }

    // The implicit conversions.
    bool GetBool() const;
    std::int64_t GetInt64() const;
    std::uint64_t GetUInt64() const;
    double GetDouble() const;
    int GetInt() const;
    unsigned GetUnsigned() const;
    float ToFloat() const;
    const std::string& GetString() const;
    std::string_view GetStringView() const;
    juce::Colour GetColour() const;

    operator bool() const { return GetBool(); }
    operator std::int64_t() const { return GetInt64(); }
    operator std::uint64_t() const { return GetUInt64(); }
    operator int() const { return GetInt(); }
    operator unsigned() const { return GetUnsigned(); }
    operator double() const { return GetDouble(); }
    operator float() const { return ToFloat(); }
    operator const std::string&() const { return GetString(); }
    operator std::string_view() const { return GetStringView(); }
    operator juce::Colour() const { return GetColour(); }

    // The explicit conversions, which also parse text: decimal integers, reals in C syntax, and colours as a
    // colour name or hexadecimal ARGB (eight digits, or six for an opaque colour, after an optional "#" or
    // "0x"). Numbers
    // and colours pass through the implicit conversions. A text that does not parse whole throws
    // std::invalid_argument; a number out of the target's range throws std::out_of_range. Locale-free.
    int ToInt() const;
    unsigned ToUnsigned() const;
    double ToDouble() const;
    juce::Colour ToColour() const;
    // Text as is; bool as 0 or 1; integers in decimal; a double in its shortest form that reads back equal;
    // a colour as eight upper-case hexadecimal digits, alpha first.
    std::string ToString() const;

    // Compares by the left value's kind, reading the right one through that kind's implicit conversion
    // (which may throw).
    bool Equals(const AttributeValue& other) const;

private:
    Storage mValue;
};

// Reads the value as T through the conversion setters of a T member use (GetBool, GetInt, GetUnsigned,
// GetInt64, GetUInt64, ToFloat, GetDouble, GetString, GetColour).
template <class T>
T ReadAttributeAs(const AttributeValue& value)
{
    if constexpr (std::same_as<T, bool>)
        return value.GetBool();
    else if constexpr (std::same_as<T, int>)
        return value.GetInt();
    else if constexpr (std::same_as<T, unsigned>)
        return value.GetUnsigned();
    else if constexpr (std::same_as<T, std::int64_t>)
        return value.GetInt64();
    else if constexpr (std::same_as<T, std::uint64_t>)
        return value.GetUInt64();
    else if constexpr (std::same_as<T, float>)
        return value.ToFloat();
    else if constexpr (std::same_as<T, double>)
        return value.GetDouble();
    else if constexpr (std::same_as<T, std::string>)
        return value.GetString();
    else if constexpr (std::same_as<T, juce::Colour>)
        return value.GetColour();
    else
        static_assert(sizeof(T) == 0, "no attribute conversion to this type");
}

// The AttributeType a T member or accessor has.
template <class T>
constexpr AttributeType AttributeTypeOf()
{
    if constexpr (std::same_as<T, bool>)
        return AttributeType::Bool;
    else if constexpr (std::same_as<T, int> || std::same_as<T, std::int64_t>)
        return AttributeType::Int;
    else if constexpr (std::same_as<T, unsigned> || std::same_as<T, std::uint64_t>)
        return AttributeType::Unsigned;
    else if constexpr (std::same_as<T, float> || std::same_as<T, double>)
        return AttributeType::Double;
    else if constexpr (std::same_as<T, std::string>)
        return AttributeType::String;
    else if constexpr (std::same_as<T, juce::Colour>)
        return AttributeType::Colour;
    else
        static_assert(sizeof(T) == 0, "no attribute type for this type");
}
} // namespace JuceVelmoraLib
