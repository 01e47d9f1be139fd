#pragma once

// Attribute getters of the declarative descriptions. An attribute missing on an element is looked for on a
// fallback node (as a rule the element's predefined style); numeric attributes are arithmetic expressions over
// the description's double constants, converted to the target type and checked against a maximum; string
// attributes pass through the description's string constants. Every failure throws CException.
//
// Numeric conversions: integers truncate toward zero; unsigned types take a negative value modulo 2^N (-1
// reads as the type's largest value); float rounds to the nearest float; bool is true when the value is
// neither 0 nor a NaN. A value the type cannot hold (a NaN in an integer, 1e20 in an int, 1e39 in a float) is
// refused with the "too big" message before any conversion, the value printed as evaluated ("%f").

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace XMLUtils
{
using Node = rapidxml::xml_node<char>;
using Attribute = rapidxml::xml_attribute<char>;
using JuceVelmoraLib::BasicShared;
using JuceVelmoraLib::DoubleConstants;

// ---- Lookup ----

// The element's first attribute named exactly name, else the fallback node's, else null. An empty name gives
// the element's first attribute (the fallback node's when the element has none). A null element throws
// "Node null when accessing to attribute <name>".
Attribute* FindAttribute(std::string_view name, const Node* element, const Node* fallback);
// FindAttribute of prefix + name.
Attribute* FindPrefixedAttribute(std::string_view name, std::string_view prefix, const Node* element,
                                 const Node* fallback);
// True when an attribute name of the element, or else of the fallback node, starts with the prefix. The
// element may be null.
bool HasAttributeWithPrefix(std::string_view prefix, const Node* element, const Node* fallback);

// Throws "<context>: Attribute (<name>) required not defined" (no prefix for an empty context), located at
// the given source position, when the attribute is null.
void CheckRequiredAttribute(const Attribute* attribute, const char* file, int line, std::string_view name,
                            std::string_view context);

// ---- Texts ----

// The raw value text; missing: the required message.
std::string GetRequiredAttribute(std::string_view name, const Node* element, const Node* fallback,
                                 std::string_view context);
std::string GetOptionalAttribute(std::string_view name, const Node* element, const Node* fallback,
                                 std::string_view defaultValue);

// The text with the context's string constants applied: "${NAME}" references with the dollar syntax (an
// unknown name throws), else constant names anywhere in the text. The lenient form keeps a reference to an
// unknown name as written.
std::string ResolveConstants(const BasicShared& context, const std::string& text);
std::string ResolveConstantsLenient(const BasicShared& context, const std::string& text);

// The value with constants applied; missing: the required message.
std::string GetRequiredStringAttribute(const BasicShared& context, std::string_view name, const Node* element,
                                       const Node* fallback, std::string_view errorContext);
std::string GetRequiredStringAttributeLenient(const BasicShared& context, std::string_view name, const Node* element,
                                              const Node* fallback, std::string_view errorContext);
// The value with constants applied; missing: the default, unchanged.
std::string GetOptionalStringAttribute(const BasicShared& context, std::string_view name, const Node* element,
                                       const Node* fallback, const std::string& defaultValue);

// ---- Booleans: "0", "false", "1", "true" ----

// With double constants: a value that names one (bare or as "${NAME}") reads as that constant rounded to an
// integer.
bool GetOptionalBoolAttribute(std::string_view name, const Node* element, const Node* fallback, bool defaultValue,
                              const DoubleConstants& constants);
bool GetOptionalBoolAttribute(std::string_view name, const Node* element, const Node* fallback, bool defaultValue);

// ---- Numbers ----

// The attribute's value evaluated over an empty table; empty when the attribute is absent.
std::optional<double> EvaluateAttributeExpression(std::string_view name, const Node* element, const Node* fallback);

// Absent: the default (not checked). Above the maximum: "attribute <name> too big: <value> (max <max>)".
// Types: bool, int, unsigned, std::uint8_t, std::size_t, float, double.
template <class T>
T GetOptionalAttributeWithMax(std::string_view name, const Node* element, const Node* fallback, T defaultValue,
                              const DoubleConstants& constants, std::type_identity_t<T> max);
// Without constants (an empty table). Types: int, unsigned, float.
template <class T>
T GetOptionalAttributeWithMax(std::string_view name, const Node* element, const Node* fallback, T defaultValue,
                              std::type_identity_t<T> max);
// The int form that writes into value only when the attribute is present, and answers whether it was.
bool ReadOptionalAttributeWithMax(std::string_view name, const Node* element, const Node* fallback, int& value,
                                  const DoubleConstants& constants, int max);
// Empty when absent. Types: int, float.
template <class T>
std::optional<T> GetOptionalValueWithMax(std::string_view name, const Node* element, const Node* fallback,
                                         const DoubleConstants& constants, std::type_identity_t<T> max);
// Looks the attribute up as prefix + name. Types: float, double.
template <class T>
std::optional<T> GetPrefixedOptionalValueWithMax(std::string_view name, std::string_view prefix, const Node* element,
                                                 const Node* fallback, const DoubleConstants& constants,
                                                 std::type_identity_t<T> max);
double GetAttributeWithMax(std::string_view name, const Node* element, const Node* fallback, double defaultValue,
                           const DoubleConstants& constants, double max);

// Absent: the required message. Above the maximum:
// "<context>: attribute <name> too big: <value> (max <max>)", the context and ": " written even when empty.
// Types: int, std::int64_t, std::size_t, float, double.
template <class T>
T GetRequiredAttributeWithMax(std::string_view name, const Node* element, const Node* fallback,
                              const DoubleConstants& constants, std::string_view context, std::type_identity_t<T> max);
// Without constants (an empty table). Types: int.
template <class T>
T GetRequiredAttributeWithMax(std::string_view name, const Node* element, const Node* fallback,
                              std::string_view context, std::type_identity_t<T> max);

// Whether the getters of type T accept an evaluated value for conversion (see the top of this file).
template <class T>
bool IsInConversionRange(double value);
// The numeric conversion the getters apply to an accepted value; outside the range it saturates (a NaN gives
// 0, a float gives an infinity).
template <class T>
T ConvertEvaluatedValue(double value);

// printf "%f" (six decimals), whatever the locale.
std::string FixedText(double value);
} // namespace XMLUtils

namespace xml_tools
{
// A boolean attribute with the description's constants. "0"/"false" and "1"/"true" are read at once; any other
// value first has its string constants applied (with the dollar syntax leniently: an unknown reference stays
// as written); the result, without a surrounding "${" "}", names a double constant whose value rounded to an
// integer is parsed instead; otherwise the result itself is parsed. A null attribute throws
// "Attribute empty for node <nodeName>".
bool AttributeToBool(const rapidxml::xml_attribute<char>* attribute, std::string_view nodeName,
                     const JuceVelmoraLib::DoubleConstants& doubleConstants,
                     const JuceVelmoraLib::StringConstants& stringConstants, bool dollarSyntax);
} // namespace xml_tools
