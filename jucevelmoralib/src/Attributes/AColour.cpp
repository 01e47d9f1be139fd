/*
 * Turns colour texts from attributes into juce::Colour values and keeps the table of named
 * look-and-feel colours. The attribute readers find an XML attribute and hand its text to
 * ParseColour, which picks a path: a mix, a scaled constant, a plain constant, then a literal.
 * ParseMix goes back to ParseColour for its operands. Constants come from the BasicShared passed
 * in; the named table is separate state behind GetColour, SetColour and GetColours, and the
 * parsing code here does not read it.
 */
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/NumberText.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
// Matches the isspace set of the C locale, whatever locale the process runs in.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Gives -1 for a character that is no hex digit; callers must test for that before shifting the
// value in.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix;
}

// The named colour of the trimmed, lower-cased text, without the "gray" spellings: only the "grey" ones are
// colour names here. A miss reads as white, so white counts only for the exact text "white".
std::optional<juce::Colour> FindNamedColour(const std::string& text)
{
    const std::string lowerName = juce::String(text).trim().toLowerCase().toStdString();
    if (lowerName.find("gray") != std::string::npos)
        return std::nullopt;
    const juce::Colour found = juce::Colours::findColourForName(juce::String(lowerName), juce::Colours::white);
    if (found != juce::Colours::white || text == "white")
        return found;
    return std::nullopt;
}

// Accepts exactly six or eight digits after an optional "#" or "0x", with no blanks around them.
// The length check also keeps the 32-bit value from overflowing. "#1A2B3C" has six digits and
// becomes 0xFF1A2B3C; "0x801A2B3C" has eight and keeps its own alpha 0x80.
std::optional<juce::Colour> ParseHexDigits(const std::string& text)
{
    std::size_t begin = 0;
    if (!text.empty() && text[0] == '#')
        begin = 1;
    else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        begin = 2;
    const std::size_t count = text.size() - begin;
    if (count != 6 && count != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = begin; i < text.size(); ++i)
    {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    if (count == 6)
        value |= 0xFF000000u;
    return juce::Colour(value);
}

// Compiled once, on the first mix, and shared from then on. The amount must directly follow its
// comma and end in a digit: ".5" and "-1" match, "5." does not.
const std::regex& MixPattern()
{
    static const std::regex pattern(R"(mix\((.*),(.*),([+-]?([0-9]*[.])?[0-9]+)\))", std::regex::ECMAScript);
    return pattern;
}

// The recursion through ParseColour ends because each captured operand is shorter than the text it
// came from.
juce::Colour ParseMix(const BasicShared& context, const std::string& text)
{
    std::smatch match;
    if (!std::regex_match(text, match, MixPattern()))
        THROW_CEXCEPTION("Attribute color malformed " + text +
                         ". Expecting color formated as mix(colorA,colorB,amountOfB).");
    const juce::Colour first = AColour::ParseColour(context, match[1].str());
    const juce::Colour second = AColour::ParseColour(context, match[2].str());
    // The pattern lets signed and large amounts through, so the clamp decides: 1.5 becomes 1 and
    // gives the second colour, -0.2 becomes 0 and gives the first.
    const float amount = std::clamp(ReadFloat(match[3].str()), 0.0f, 1.0f);
    return first.interpolatedWith(second, amount);
}

// Only a colour constant may stand before the slash: "red/50" throws unless a constant is named
// "red".
juce::Colour ParseAlpha(const BasicShared& context, const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size())
    {
        // Without a further slash the piece runs to the end of the text. Empty pieces are dropped,
        // so "A//50" still yields two pieces, while "/50" yields one and throws.
        const std::size_t slash = std::min(text.find('/', start), text.size());
        if (slash > start)
            pieces.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    if (pieces.size() != 2)
        THROW_CEXCEPTION("Attribute color malformed " + text + ". Expecting color formated as COLOR_NAME/alpha_value.");
    // The name is tried as written first, and with its constants resolved only on a miss.
    std::optional<juce::Colour> colour = AColour::FindColourConstant(context, pieces[0]);
    if (!colour)
        colour = AColour::FindColourConstant(context, XMLUtils::ResolveConstantsLenient(context, pieces[0]));
    if (!colour)
        THROW_CEXCEPTION(pieces[0] + " is not a valid color constant name.");

    float percent = ReadFloat(pieces[1]);
    // NaN has to be caught first because std::clamp cannot order it; it counts as 0 percent.
    percent = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
    // Scales the alpha the constant already has instead of replacing it: alpha 255 at 50 percent
    // gives 127.5, stored as 128, and alpha 128 at 50 percent gives 64.
    const float alpha = static_cast<float>(colour->getAlpha()) * (percent * 0.01f);
    // nearbyint rounds halves to even in the default rounding mode.
    const auto rounded = static_cast<std::uint8_t>(std::min(255.0f, std::nearbyint(alpha)));
    return colour->withAlpha(rounded);
}
} // namespace

// Follows std::stof's error contract on top of std::from_chars, which reads '.' as the decimal
// point in every locale but accepts neither leading blanks nor a '+', so both are skipped by hand.
// Text after the number is ignored: "50%" reads as 50.
float ReadFloat(const std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    if (begin < text.size() && text[begin] == '+')
    {
        ++begin;
        // With the '+' skipped, from_chars would read "+-5" as -5, so this pair is refused here.
        if (begin < text.size() && text[begin] == '-')
            throw std::invalid_argument("invalid stof argument");
    }
    float value = 0.0f;
    const auto result = std::from_chars(text.data() + begin, text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument)
        throw std::invalid_argument("invalid stof argument");
    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range("stof argument out of range");
    return value;
}

// These names are the whole palette: SetColour replaces values but does not add entries, so a new
// look-and-feel colour has to be listed here before XML can set it.
AColour::AColour()
    : mColours {
          {"combobox-text", juce::Colour(0xFFFFFFFFu)},
          {"combobox-bg", juce::Colour(0xFF050505u)},
          {"popupmenu-bg", juce::Colour(0xFF2E3033u)},
          {"popupmenu-active-bg", juce::Colour(0xFF1B1C1Fu)},
          {"popupmenu-text", juce::Colour(0xFFF0F0F0u)},
          {"popupmenu-active-text", juce::Colour(0xFFFFFFFFu)},
          {"popupmenu-separator-color", juce::Colour(0xFFF0F0F0u)},
          {"popupmenu-header-color", juce::Colour(0xFFF0F0F0u)},
          {"scrollbar-bg", UnsetColour},
          {"scrollbar-thumb", juce::Colour(0xFF878584u)},
          {"label-passive", juce::Colour(0xFF7AACDEu)},
          {"label-active-blue", juce::Colour(0xFFBFDFFFu)},
          {"label-active-orange", juce::Colour(0xFFFF9900u)},
          {"bg-darkblue", juce::Colour(0xFF0F1D2Au)},
          {"spark-darkgrey", juce::Colour(0xFF1A1A1Au)},
          {"spark-grey", juce::Colour(0xFFD1D1D1u)},
          {"spark-blue", juce::Colour(0xFF008FF7u)},
          {"sc-default-text", juce::Colour(0xFF000000u)},
          {"sc-hover", UnsetColour},
          {"window-bg", juce::Colour(0xFF27272Du)},
          {"window-title-text", juce::Colour(0xFFB3B3B3u)},
          {"window-title-text-inactive", juce::Colour(0xFFB3B3B3u)},
          {"window-title-bg", juce::Colour(0xFF111015u)},
      }
{
}

AColour::~AColour() = default;

// Unlike SetColour, a miss does not throw, so drawing code can carry on with the fallback colour.
juce::Colour AColour::GetColour(const std::string& name) const
{
    for (const auto& [key, colour] : mColours)
        if (key == name)
            return colour;
    CLOG_AT("gui", LogLevel::Error, "Colour ", name, " not found.");
    return juce::Colour(0xFFFF0000u);
}

void AColour::SetColour(const std::string& name, juce::Colour colour)
{
    for (auto& entry : mColours)
        if (entry.first == name)
        {
            entry.second = colour;
            return;
        }
    THROW_CEXCEPTION("Colour " + name + " not defined.");
}

// Names are matched trimmed and in any case, apart from "white", but hex text is taken as it
// stands: " Red " parses, " #FF0000" does not.
std::optional<juce::Colour> AColour::ParseColourText(const std::string& text)
{
    if (std::optional<juce::Colour> named = FindNamedColour(text))
        return named;
    return ParseHexDigits(text);
}

juce::Colour AColour::ParseColourOrThrow(const std::string& text)
{
    if (std::optional<juce::Colour> colour = ParseColourText(text))
        return *colour;
    THROW_CEXCEPTION("Attribute color malformed " + text);
}

// Takes names and hex text only, since there is no context to look constants up in. The text is
// parsed before the image is created.
juce::Image AColour::MakeColourSwatchImage(const std::string& text, bool filled)
{
    const juce::Colour colour = ParseColourOrThrow(text);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    juce::Graphics graphics(image);
    graphics.setColour(colour);
    if (filled)
        graphics.fillEllipse(0.0f, 0.0f, 100.0f, 100.0f);
    else
        graphics.drawEllipse(15.0f, 15.0f, 70.0f, 70.0f, 10.0f);
    return image;
}

// Strips one pair of delimiters, then looks the name up exactly: "${NAME}" has 7 characters, so 4
// are taken from index 2. StartsWith is tested first, which keeps back() from being called on an
// empty text.
std::optional<juce::Colour> AColour::FindColourConstant(const BasicShared& context, const std::string& text)
{
    std::string name = text;
    if (StartsWith(text, "${") && text.back() == '}')
        name = text.substr(2, text.size() - 3);
    else if (StartsWith(text, "{") && text.size() >= 2 && text.back() == '}')
        name = text.substr(1, text.size() - 2);
    const auto found = context.mColourConstants.find(name);
    if (found == context.mColourConstants.end())
        return std::nullopt;
    return juce::Colour(found->second);
}

juce::Colour AColour::ParseColour(const BasicShared& context, const std::string& text)
{
    if (text.empty())
        THROW_CEXCEPTION("Attribute color empty");
    // Tested before the slash because an operand may hold one: "mix(A/50,B,0.5)" must be split as
    // a mix first.
    if (text.find("mix") != std::string::npos)
        return ParseMix(context, text);
    if (text.find('/') != std::string::npos)
        return ParseAlpha(context, text);
    // Constants come before literals, so a constant named "red" overrides the toolkit's red.
    if (std::optional<juce::Colour> colour = FindColourConstant(context, text))
        return *colour;
    if (std::optional<juce::Colour> colour = FindColourConstant(context,
                                                                XMLUtils::ResolveConstantsLenient(context, text)))
        return *colour;
    if (std::optional<juce::Colour> colour = ParseColourText(text))
        return *colour;
    // Last resort: the text with its constants filled in must itself be a colour name or hex
    // digits. It does not return to ParseColour, so a constant expanding to a mix or a
    // "CONST/percent" text is not evaluated.
    return ParseColourOrThrow(XMLUtils::ResolveConstants(context, text));
}

juce::Colour AColour::GetColourFromAttribute(const rapidxml::xml_attribute<char>* attribute, const BasicShared& context)
{
    if (attribute == nullptr)
        THROW_CEXCEPTION("Attribute color empty - should be tested before calling function");
    // The length is passed because rapidxml can be told to leave values without a terminating
    // zero.
    return ParseColour(context, std::string(attribute->value(), attribute->value_size()));
}

juce::Colour AColour::GetRequiredColourAttribute(std::string_view name, const rapidxml::xml_node<char>* node,
                                                 const rapidxml::xml_node<char>* fallback, const BasicShared& context,
                                                 std::string_view errorContext)
{
    const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute(name, node, fallback);
    XMLUtils::CheckRequiredAttribute(attribute, __FILE__, __LINE__, name, errorContext);
    return GetColourFromAttribute(attribute, context);
}

// The default covers only a missing attribute; one that is present but empty or malformed still
// throws.
juce::Colour AColour::GetOptionalColourAttribute(std::string_view name, const rapidxml::xml_node<char>* node,
                                                 const rapidxml::xml_node<char>* fallback, const BasicShared& context,
                                                 juce::Colour defaultColour)
{
    const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute(name, node, fallback);
    return attribute == nullptr ? defaultColour : GetColourFromAttribute(attribute, context);
}

// Unlike ParseHexDigits it takes any digit count and stops quietly at the first other character:
// "FF0000" gives 0x00FF0000.
juce::Colour AColour::FromHexString(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // "0x" is a prefix only when a hex digit follows; otherwise the '0' is the number.
    if (at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        HexDigitValue(text[at + 2]) >= 0)
        at += 2;
    std::uint64_t value = 0;
    bool anyDigit = false;
    for (; at < text.size() && HexDigitValue(text[at]) >= 0; ++at)
    {
        anyDigit = true;
        value = (value << 4) | static_cast<std::uint64_t>(HexDigitValue(text[at]));
        // Checked after every digit, so the 64-bit value stays below 2^36 and the shift cannot
        // overflow.
        if (value > 0xFFFFFFFFull)
            return UnsetColour;
    }
    if (!anyDigit)
        return UnsetColour;
    auto argb = static_cast<std::uint32_t>(value);
    // Negation wraps modulo 2^32 as in strtoul: "-1" becomes 0xFFFFFFFF, opaque white.
    if (negative)
        argb = 0u - argb;
    return juce::Colour(argb);
}
} // namespace JuceVelmoraLib
