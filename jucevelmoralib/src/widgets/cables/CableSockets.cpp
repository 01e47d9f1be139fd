/*
 * Builds the two kinds of cable socket from XML elements. Each Create makes the component, lets
 * ReadSocketAttributes fill its fields from the element and its predefined style, and returns a
 * raw pointer that the caller takes over. An optional attribute that is absent leaves the field's
 * default in place.
 */
#include "jucevelmoralib/src/widgets/cables/CableSockets.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <charconv>

namespace JuceVelmoraLib
{
namespace
{
// The text's leading decimal digits (with a sign); 0 when there are none.
std::int32_t LeadingInteger(const char* text, size_t size)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped first.
    // Reading stops at the first non-digit, so "12px" gives 12; a number too large for 32 bits
    // gives 0.
    std::int32_t value = 0;
    const char* begin = text;
    const char* end = text + size;
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    if (std::from_chars(begin, end, value).ec != std::errc())
        return 0;
    return value;
}
} // namespace

CableInput* CableInput::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                               DeclarativeUI::SShared& context)
{
    // The unique_ptr frees the socket if reading an attribute throws; release happens once nothing
    // more can fail.
    auto input = std::make_unique<CableInput>(name);
    input->ReadSocketAttributes(element, context.GetPredefinedStyleNode(element), context);
    return input.release();
}

void CableInput::ReadSocketAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                      DeclarativeUI::SShared& context)
{
    mParamId = DeclarativeUI::ParametersAttributes(element, GetNameUtf8(), context).mParamId;
    // An attribute that is present without a number sets the field to 0, not to the default of -1,
    // and 0 can be a real value index.
    for (const auto& [attribute, field] : {std::pair<const char*, std::int32_t*>("none-index", &mNoneIndex),
                                           std::pair<const char*, std::int32_t*>("bypass-index", &mBypassIndex)})
        if (const auto* found = XMLUtils::FindAttribute(attribute, element, style))
            *field = LeadingInteger(found->value(), found->value_size());
}

CableOutput* CableOutput::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                 DeclarativeUI::SShared& context)
{
    // The target is read before the socket is constructed, since the constructor needs it; a
    // missing one throws before any component exists.
    auto output = std::make_unique<CableOutput>(name, ReadOutTarget(element, name, context));
    output->ReadSocketAttributes(element, context.GetPredefinedStyleNode(element), context);
    return output.release();
}

std::string CableOutput::ReadOutTarget(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    return XMLUtils::GetRequiredStringAttribute(context, "out-target", element, nullptr, name);
}

void CableOutput::ReadSocketAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                       DeclarativeUI::SShared& context)
{
    // Without the attribute the colour stays at ARGB 0, fully transparent.
    if (const auto* colour = XMLUtils::FindAttribute("cable-color", element, style))
        mCableColour = AColour::GetColourFromAttribute(colour, context);
}
} // namespace JuceVelmoraLib
