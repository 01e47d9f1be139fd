/*
 * Reads typed values from the attributes of rapidxml nodes. A reader looks the attribute up on the
 * element and then on an optional fallback node, and takes its text as a string, a boolean or an
 * arithmetic expression. Strings can have constants substituted; expressions are evaluated to a
 * double, checked against the range of the target type, converted and compared with a maximum. An
 * absent attribute gives a default, an empty optional or an exception, depending on the reader,
 * while a value that is present but too big throws. The templates are defined here and
 * instantiated at the end for a fixed set of types.
 */
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/xml_tools.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace XMLUtils
{
namespace
{
// The view takes its length from name_size, so it does not rely on a terminating zero, and it
// stays valid only as long as the document's text.
std::string_view NameOf(const rapidxml::xml_base<char>& item)
{
    return {item.name(), item.name_size()};
}

std::string ValueOf(const Attribute& attribute)
{
    return {attribute.value(), attribute.value_size()};
}

// Linear search in document order, so the first of several attributes with the same name wins. A
// null node counts as having no attributes, which lets callers pass an absent fallback straight
// through.
Attribute* FindOn(std::string_view name, const Node* node)
{
    if (node == nullptr)
        return nullptr;
    for (Attribute* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
        if (NameOf(*attribute) == name)
            return attribute;
    return nullptr;
}

// substr shortens itself to the name's length, so a name shorter than the prefix compares unequal
// without a length test. An empty prefix matches as soon as the node has one attribute.
bool HasPrefixOn(std::string_view prefix, const Node* node)
{
    if (node == nullptr)
        return false;
    for (Attribute* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
        if (NameOf(*attribute).substr(0, prefix.size()) == prefix)
            return true;
    return false;
}

// Shared by ThrowRequired and CheckRequiredAttribute so both report alike: the name "gain" with
// the context "Osc" gives "Osc: Attribute (gain) required not defined", and an empty context drops
// the part up to the colon.
std::string RequiredMessage(std::string_view name, std::string_view context)
{
    std::string message;
    if (!context.empty())
    {
        message.append(context);
        message += ": ";
    }
    message += "Attribute (";
    message.append(name);
    message += ") required not defined";
    return message;
}

[[noreturn]] void ThrowRequired(std::string_view name, std::string_view context)
{
    THROW_CEXCEPTION(RequiredMessage(name, context));
}

// Stands in for the constants in readers that take none. The local static is built on first use,
// and returning a reference to it avoids making a map for each evaluation.
const DoubleConstants& EmptyConstants()
{
    static const DoubleConstants empty;
    return empty;
}

double Evaluate(const Attribute& attribute, const DoubleConstants& constants)
{
    return ArithmeticExpression::Evaluate(std::string_view(attribute.value(), attribute.value_size()), constants);
}

// Formats a value or limit for the "too big" message: floating-point types with six decimals,
// integers in plain digits.
template <class T>
std::string NumberText(T value)
{
    if constexpr (std::is_floating_point_v<T>)
        return FixedText(static_cast<double>(value));
    else
    {
        // The longest 64-bit integer text has 20 characters, so std::to_chars cannot run out of
        // room here. The unary plus promotes bool, which std::to_chars does not accept, and
        // std::uint8_t to int.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), +value);
        return std::string(buffer, result.ptr);
    }
}

std::string TooBigMessage(std::string_view name, const std::string& value, const std::string& max)
{
    std::string message = "attribute ";
    message.append(name);
    message += " too big: " + value + " (max " + max + ")";
    return message;
}

// A null context means an optional reader and leaves the message bare; the required readers pass
// theirs, which is put in front with a colon.
[[noreturn]] void ThrowTooBig(std::string_view name, const std::string& value, const std::string& max,
                              const std::string_view* context)
{
    if (context == nullptr)
        THROW_CEXCEPTION(TooBigMessage(name, value, max));
    std::string message(*context);
    message += ": " + TooBigMessage(name, value, max);
    THROW_CEXCEPTION(message);
}

// Converts and checks an evaluated value; the required forms put the context in front of the message. A
// value the type cannot hold (a NaN in an integer included) is refused before it is converted, printed as
// evaluated.
template <class T>
T CheckedValue(double evaluated, std::string_view name, T max, const std::string_view* context)
{
    // This test must come before the conversion, because the conversion saturates: 3000000000 read
    // as int would become 2147483647 and then pass a maximum of 2147483647 unnoticed.
    if (!IsInConversionRange<T>(evaluated))
        ThrowTooBig(name, FixedText(evaluated), NumberText(max), context);
    // The maximum is inclusive and is compared after conversion, so for an int with maximum 10 the
    // value 10.9 truncates to 10 and is accepted, while 11 throws. No minimum is checked here.
    const T value = ConvertEvaluatedValue<T>(evaluated);
    if (value > max)
        ThrowTooBig(name, NumberText(value), NumberText(max), context);
    return value;
}

// Saturating truncation into a signed 64-bit integer; NaN gives 0.
std::int64_t ToInt64(double value)
{
    // The range tests are needed because casting a NaN or an out-of-range double to an integer is
    // undefined in C++.
    if (std::isnan(value))
        return 0;
    // The bound is 2^63, one above the largest 64-bit integer, which a double cannot hold exactly;
    // hence >= here. The lower bound -2^63 is exact and itself valid, hence < below.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Unsigned conversion: values above the type's range saturate, negative ones wrap modulo 2^N.
template <class U>
U ToUnsigned(double value)
{
    if (std::isnan(value))
        return 0;
    // For 32 bits this is exactly 4294967296. For 64 bits the maximum already rounds up to 2^64 as
    // a double and adding 1 changes nothing, so the limit is 2^64 in that case too.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<U>::max()) + 1.0;
    if (value >= kLimit)
        return std::numeric_limits<U>::max();
    if (value >= 0.0)
        return static_cast<U>(value);
    // Casting a negative double straight to an unsigned type is undefined, so it goes through a
    // signed integer, where wrapping is defined: -1.5 truncates to -1 and gives 255 for
    // std::uint8_t. Values below -2^63 saturate in ToInt64 first.
    return static_cast<U>(static_cast<std::uint64_t>(ToInt64(value)));
}

// The double-constant form of the boolean reader: a value that names a double constant, bare or as "${NAME}",
// reads as that constant rounded to an integer.
bool ParseBoolWithNumbers(const std::string& text, std::string_view nodeName, std::string_view attributeName,
                          const DoubleConstants& constants)
{
    // Strips the wrapper for the lookup only: "${ON}" has five characters, and substr(2, 2) leaves
    // "ON". When no double constant has that name, the untouched text goes to the plain parser.
    std::string key = text;
    if (key.size() >= 3 && key.compare(0, 2, "${") == 0 && key.back() == '}')
        key = key.substr(2, key.size() - 3);
    const auto found = constants.find(key);
    if (found == constants.end())
        return xml_tools::ParseBool(text, nodeName, attributeName);

    // std::round takes halves away from zero, so a constant of 0.4 reads as "0" and one of 0.5 as
    // "1". The result is turned back into text so that xml_tools::ParseBool decides what counts as
    // a boolean and reports errors with the node and attribute names.
    const double rounded = std::round(found->second);
    std::string written;
    // A constant such as -0.3 rounds to negative zero, which "%.0f" would print as "-0". Negative
    // zero compares equal to 0.0, so both zeros are written as "0".
    if (rounded == 0.0)
    {
        written = "0";
    }
    else
    {
        // The largest finite double has 309 digits before the point, so the sign and terminator
        // fit as well.
        char buffer[400];
        std::snprintf(buffer, sizeof(buffer), "%.0f", rounded);
        written = buffer;
    }
    return xml_tools::ParseBool(written, nodeName, attributeName);
}
} // namespace

// Writes six decimals whatever the locale: 1.5 gives "1.500000".
std::string FixedText(double value)
{
    // The longest finite result has a sign, 309 digits, a point and six decimals, 317 characters
    // in all, so the unchecked result of std::to_chars is complete.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// Tells whether ConvertEvaluatedValue can convert the value without saturating. CheckedValue asks
// this first, since the converted value no longer shows that it was clamped.
template <class T>
bool IsInConversionRange(double value)
{
    // Each test is written so that a NaN fails it.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>)
        return true;
    else if constexpr (std::is_same_v<T, float>)
        return !(value > static_cast<double>(FLT_MAX) || value < -static_cast<double>(FLT_MAX));
    else if constexpr (std::is_unsigned_v<T>)
    {
        // Negative values wrap through a signed 64-bit integer.
        constexpr double kLimit = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        // For std::uint8_t, 255.9 passes and truncates to 255, while 256 is refused. -1 passes and
        // later wraps to 255, so it is rejected only if the caller's maximum is below 255.
        return value >= -9223372036854775808.0 && value < kLimit;
    }
    else
    {
        // Truncation toward zero: anything above min - 1 and below max + 1 lands inside.
        constexpr double kLow = static_cast<double>(std::numeric_limits<T>::min()) - 1.0;
        // For int the bounds are -2147483649 and 2147483648, both exact as doubles and both
        // excluded, so 2147483647.9 passes and truncates to the largest int.
        constexpr double kHigh = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        // A double cannot hold -2^63 - 1; it rounds to -2^63. The strict test against kLow would
        // then refuse the smallest 64-bit integer, so this case compares with the minimum itself,
        // inclusively.
        if constexpr (sizeof(T) >= 8)
            return value >= static_cast<double>(std::numeric_limits<T>::min()) && value < kHigh;
        else
            return value > kLow && value < kHigh;
    }
}

// Total conversion that is defined for every double, even when the caller skipped
// IsInConversionRange: integers truncate toward zero and saturate, negative values wrap for
// unsigned types. For bool there is no rounding, so 0.3 is true here, although
// ParseBoolWithNumbers reads a constant of 0.3 as "0".
template <class T>
T ConvertEvaluatedValue(double value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value != 0.0 && !std::isnan(value);
    else if constexpr (std::is_same_v<T, double>)
        return value;
    else if constexpr (std::is_same_v<T, float>)
    {
        // Values beyond the finite float range become infinities explicitly rather than through an
        // out-of-range cast: 1e39 gives positive infinity.
        if (value > static_cast<double>(FLT_MAX))
            return std::numeric_limits<float>::infinity();
        if (value < -static_cast<double>(FLT_MAX))
            return -std::numeric_limits<float>::infinity();
        return static_cast<float>(value);
    }
    else if constexpr (std::is_unsigned_v<T>)
        return ToUnsigned<T>(value);
    else
    {
        // Narrower types are clamped after the 64-bit step: 3000000000 fits in wide and is then
        // cut to 2147483647 for int. For std::int64_t neither comparison can hold, as ToInt64 has
        // already saturated.
        const std::int64_t wide = ToInt64(value);
        if (wide > std::numeric_limits<T>::max())
            return std::numeric_limits<T>::max();
        if (wide < std::numeric_limits<T>::min())
            return std::numeric_limits<T>::min();
        return static_cast<T>(wide);
    }
}

// The lookup behind the attribute readers here. The element's own attribute hides one of the same
// name on the fallback; the fallback may be null, the element may not. The returned pointer
// belongs to the document.
Attribute* FindAttribute(std::string_view name, const Node* element, const Node* fallback)
{
    if (element == nullptr)
        THROW_CEXCEPTION("Node null when accessing to attribute " + std::string(name));
    // An empty name asks for the first attribute, whatever it is called. The fallback is consulted
    // only when the element has no attributes at all.
    if (name.empty())
    {
        if (Attribute* first = element->first_attribute())
            return first;
        return fallback != nullptr ? fallback->first_attribute() : nullptr;
    }
    if (Attribute* own = FindOn(name, element))
        return own;
    return FindOn(name, fallback);
}

// Joins prefix and name before the ordinary lookup: "a_" and "gain" search for "a_gain". If both
// are empty, the rule for an empty name applies.
Attribute* FindPrefixedAttribute(std::string_view name, std::string_view prefix, const Node* element,
                                 const Node* fallback)
{
    std::string full(prefix);
    full.append(name);
    return FindAttribute(full, element, fallback);
}

// Unlike FindAttribute, this accepts a null element and simply finds nothing on it.
bool HasAttributeWithPrefix(std::string_view prefix, const Node* element, const Node* fallback)
{
    return HasPrefixOn(prefix, element) || HasPrefixOn(prefix, fallback);
}

// For callers that did the lookup themselves. The exception is built directly, with the file and
// line passed in, so it reports the caller's position rather than one in this function.
void CheckRequiredAttribute(const Attribute* attribute, const char* file, int line, std::string_view name,
                            std::string_view context)
{
    if (attribute == nullptr)
        throw Velmora::CException(RequiredMessage(name, context), file, line);
}

// Only absence is an error: an attribute that is present with an empty value returns an empty
// string. The text is copied, so the result does not depend on the document's lifetime.
std::string GetRequiredAttribute(std::string_view name, const Node* element, const Node* fallback,
                                 std::string_view context)
{
    const Attribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        ThrowRequired(name, context);
    return ValueOf(*attribute);
}

// The default replaces an absent attribute, not an empty one.
std::string GetOptionalAttribute(std::string_view name, const Node* element, const Node* fallback,
                                 std::string_view defaultValue)
{
    const Attribute* attribute = FindAttribute(name, element, fallback);
    return attribute != nullptr ? ValueOf(*attribute) : std::string(defaultValue);
}

// The context's mDollarSyntax flag selects the substitution: ReplaceConstants when set,
// ResolveConstant otherwise.
std::string ResolveConstants(const BasicShared& context, const std::string& text)
{
    if (context.mDollarSyntax)
        return stlutils::ReplaceConstants(text, context.mStringConstants);
    return stlutils::ResolveConstant(text, context.mStringConstants);
}

// Differs from ResolveConstants only under the dollar syntax; without it both make the same call.
std::string ResolveConstantsLenient(const BasicShared& context, const std::string& text)
{
    if (context.mDollarSyntax)
        return stlutils::ReplaceConstantsLenient(text, context.mStringConstants);
    return stlutils::ResolveConstant(text, context.mStringConstants);
}

std::string GetRequiredStringAttribute(const BasicShared& context, std::string_view name, const Node* element,
                                       const Node* fallback, std::string_view errorContext)
{
    return ResolveConstants(context, GetRequiredAttribute(name, element, fallback, errorContext));
}

std::string GetRequiredStringAttributeLenient(const BasicShared& context, std::string_view name, const Node* element,
                                              const Node* fallback, std::string_view errorContext)
{
    return ResolveConstantsLenient(context, GetRequiredAttribute(name, element, fallback, errorContext));
}

// Constants are resolved only in text that came from the document; the default is returned exactly
// as given.
std::string GetOptionalStringAttribute(const BasicShared& context, std::string_view name, const Node* element,
                                       const Node* fallback, const std::string& defaultValue)
{
    const Attribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ResolveConstants(context, ValueOf(*attribute));
}

bool GetOptionalBoolAttribute(std::string_view name, const Node* element, const Node* fallback, bool defaultValue,
                              const DoubleConstants& constants)
{
    const Attribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return defaultValue;
    // Errors name the element asked for, even if the attribute was found on the fallback. The
    // attribute's name is taken from the attribute itself, since the requested name may be empty.
    return ParseBoolWithNumbers(ValueOf(*attribute), NameOf(*element), NameOf(*attribute), constants);
}

bool GetOptionalBoolAttribute(std::string_view name, const Node* element, const Node* fallback, bool defaultValue)
{
    const Attribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return xml_tools::AttributeToBool(attribute, NameOf(*element));
}

// Evaluates with no constants. An empty result means the attribute is absent, which leaves the
// caller to choose between a default and an exception.
std::optional<double> EvaluateAttributeExpression(std::string_view name, const Node* element, const Node* fallback)
{
    const Attribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return std::nullopt;
    return Evaluate(*attribute, EmptyConstants());
}

// T is deduced from the default alone, because std::type_identity_t keeps max out of deduction: a
// default of 0.5f with a maximum of 1 compiles as float. The default is returned unchecked, even
// when it exceeds max.
template <class T>
T GetOptionalAttributeWithMax(std::string_view name, const Node* element, const Node* fallback, T defaultValue,
                              const DoubleConstants& constants, std::type_identity_t<T> max)
{
    const Attribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return CheckedValue<T>(Evaluate(*attribute, constants), name, max, nullptr);
}

template <class T>
T GetOptionalAttributeWithMax(std::string_view name, const Node* element, const Node* fallback, T defaultValue,
                              std::type_identity_t<T> max)
{
    const std::optional<double> evaluated = EvaluateAttributeExpression(name, element, fallback);
    if (!evaluated)
        return defaultValue;
    return CheckedValue<T>(*evaluated, name, max, nullptr);
}

// The result tells whether the attribute was present. On absence, and also when evaluation or the
// check throws, value keeps what it held before, so callers can preset it.
bool ReadOptionalAttributeWithMax(std::string_view name, const Node* element, const Node* fallback, int& value,
                                  const DoubleConstants& constants, int max)
{
    const Attribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return false;
    value = CheckedValue<int>(Evaluate(*attribute, constants), name, max, nullptr);
    return true;
}

// No argument fixes T, so callers must name it, as in GetOptionalValueWithMax<int>. It suits
// callers that must tell an absent attribute from one that equals a default.
template <class T>
std::optional<T> GetOptionalValueWithMax(std::string_view name, const Node* element, const Node* fallback,
                                         const DoubleConstants& constants, std::type_identity_t<T> max)
{
    const Attribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return std::nullopt;
    return CheckedValue<T>(Evaluate(*attribute, constants), name, max, nullptr);
}

template <class T>
std::optional<T> GetPrefixedOptionalValueWithMax(std::string_view name, std::string_view prefix, const Node* element,
                                                 const Node* fallback, const DoubleConstants& constants,
                                                 std::type_identity_t<T> max)
{
    const Attribute* attribute = FindPrefixedAttribute(name, prefix, element, fallback);
    if (attribute == nullptr)
        return std::nullopt;
    // The message names the attribute without its prefix.
    return CheckedValue<T>(Evaluate(*attribute, constants), name, max, nullptr);
}

double GetAttributeWithMax(std::string_view name, const Node* element, const Node* fallback, double defaultValue,
                           const DoubleConstants& constants, double max)
{
    return GetOptionalAttributeWithMax<double>(name, element, fallback, defaultValue, constants, max);
}

// Absence and excess both throw with the caller's context in the message; the optional readers
// report excess without one.
template <class T>
T GetRequiredAttributeWithMax(std::string_view name, const Node* element, const Node* fallback,
                              const DoubleConstants& constants, std::string_view context, std::type_identity_t<T> max)
{
    const Attribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        ThrowRequired(name, context);
    // Passing the address of the local context is sound because ThrowTooBig copies its text into
    // the message before this call ends.
    return CheckedValue<T>(Evaluate(*attribute, constants), name, max, &context);
}

template <class T>
T GetRequiredAttributeWithMax(std::string_view name, const Node* element, const Node* fallback,
                              std::string_view context, std::type_identity_t<T> max)
{
    const std::optional<double> evaluated = EvaluateAttributeExpression(name, element, fallback);
    if (!evaluated)
        ThrowRequired(name, context);
    return CheckedValue<T>(*evaluated, name, max, &context);
}

// The types each family is provided for.
#define XMLUTILS_OPTIONAL_WITH_CONSTANTS(T)                                                                          \
    template T GetOptionalAttributeWithMax<T>(std::string_view, const Node*, const Node*, T, const DoubleConstants&, \
                                              std::type_identity_t<T>);
// The template bodies are visible only in this source file, so other files can link only against
// the types instantiated below. Using a reader with another type needs a line in its list.
XMLUTILS_OPTIONAL_WITH_CONSTANTS(bool)
XMLUTILS_OPTIONAL_WITH_CONSTANTS(int)
XMLUTILS_OPTIONAL_WITH_CONSTANTS(unsigned)
XMLUTILS_OPTIONAL_WITH_CONSTANTS(std::uint8_t)
XMLUTILS_OPTIONAL_WITH_CONSTANTS(std::size_t)
XMLUTILS_OPTIONAL_WITH_CONSTANTS(float)
XMLUTILS_OPTIONAL_WITH_CONSTANTS(double)
#undef XMLUTILS_OPTIONAL_WITH_CONSTANTS

#define XMLUTILS_OPTIONAL_WITHOUT_CONSTANTS(T) \
    template T GetOptionalAttributeWithMax<T>(std::string_view, const Node*, const Node*, T, std::type_identity_t<T>);
XMLUTILS_OPTIONAL_WITHOUT_CONSTANTS(int)
XMLUTILS_OPTIONAL_WITHOUT_CONSTANTS(unsigned)
XMLUTILS_OPTIONAL_WITHOUT_CONSTANTS(float)
#undef XMLUTILS_OPTIONAL_WITHOUT_CONSTANTS

template std::optional<int> GetOptionalValueWithMax<int>(std::string_view, const Node*, const Node*,
                                                         const DoubleConstants&, int);
template std::optional<float> GetOptionalValueWithMax<float>(std::string_view, const Node*, const Node*,
                                                             const DoubleConstants&, float);
template std::optional<int> GetPrefixedOptionalValueWithMax<int>(std::string_view, std::string_view, const Node*,
                                                                 const Node*, const DoubleConstants&, int);
template std::optional<float> GetPrefixedOptionalValueWithMax<float>(std::string_view, std::string_view, const Node*,
                                                                     const Node*, const DoubleConstants&, float);
template std::optional<double> GetPrefixedOptionalValueWithMax<double>(std::string_view, std::string_view, const Node*,
                                                                       const Node*, const DoubleConstants&, double);

#define XMLUTILS_REQUIRED_WITH_CONSTANTS(T)                                                                       \
    template T GetRequiredAttributeWithMax<T>(std::string_view, const Node*, const Node*, const DoubleConstants&, \
                                              std::string_view, std::type_identity_t<T>);
XMLUTILS_REQUIRED_WITH_CONSTANTS(int)
XMLUTILS_REQUIRED_WITH_CONSTANTS(std::int64_t)
XMLUTILS_REQUIRED_WITH_CONSTANTS(std::size_t)
XMLUTILS_REQUIRED_WITH_CONSTANTS(float)
XMLUTILS_REQUIRED_WITH_CONSTANTS(double)
#undef XMLUTILS_REQUIRED_WITH_CONSTANTS

template int GetRequiredAttributeWithMax<int>(std::string_view, const Node*, const Node*, std::string_view, int);

// Instantiates the range test and the conversion together, so code that converts a value itself
// can make the same check first.
#define XMLUTILS_CONVERSION(T)                   \
    template T ConvertEvaluatedValue<T>(double); \
    template bool IsInConversionRange<T>(double);
XMLUTILS_CONVERSION(bool)
XMLUTILS_CONVERSION(int)
XMLUTILS_CONVERSION(std::int64_t)
XMLUTILS_CONVERSION(unsigned)
XMLUTILS_CONVERSION(std::uint8_t)
XMLUTILS_CONVERSION(std::size_t)
XMLUTILS_CONVERSION(float)
XMLUTILS_CONVERSION(double)
#undef XMLUTILS_CONVERSION
} // namespace XMLUtils

namespace xml_tools
{
// Boolean reader with both kinds of constants. It works on an attribute already found, so null is
// an error here and not a reason for a default.
bool AttributeToBool(const rapidxml::xml_attribute<char>* attribute, std::string_view nodeName,
                     const JuceVelmoraLib::DoubleConstants& doubleConstants,
                     const JuceVelmoraLib::StringConstants& stringConstants, bool dollarSyntax)
{
    if (attribute == nullptr)
        THROW_CEXCEPTION("Attribute empty for node " + std::string(nodeName));
    const std::string value(attribute->value(), attribute->value_size());
    // The literal spellings are settled before any substitution, so a constant that happens to be
    // named "1" or "true" cannot change their meaning.
    if (value == "0" || value == "false")
        return false;
    if (value == "1" || value == "true")
        return true;

    // String constants are substituted first; the resulting text may itself name a double
    // constant, which ParseBoolWithNumbers then looks up. If it does not, the text is parsed as an
    // ordinary boolean.
    const std::string substituted = dollarSyntax ? stlutils::ReplaceConstantsLenient(value, stringConstants)
                                                 : stlutils::ResolveConstant(value, stringConstants);
    return XMLUtils::ParseBoolWithNumbers(substituted, nodeName,
                                          std::string_view(attribute->name(), attribute->name_size()), doubleConstants);
}
} // namespace xml_tools
