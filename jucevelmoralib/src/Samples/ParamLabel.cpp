/*
 * Shows one parameter as whole-number text with a unit. Create reads the unit and the two range
 * ends from the element or its style, and after that each model update maps the controller's
 * normalised value onto the range and replaces the text.
 */
#include "jucevelmoralib/src/Samples/ParamLabel.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
// The leading decimal digits (with a sign) of the text; 0 when there are none.
int LeadingInteger(const std::string& text)
{
    size_t start = 0;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand; a minus sign is left for it to read.
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    long long value = 0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // Text without digits and numbers too big for long long both end here as 0.
    if (result.ec != std::errc())
        return 0;
    // A number that fits long long but not int is pinned to the nearest int limit: 3000000000
    // becomes 2147483647.
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

ParamLabel::ParamLabel(const std::string& name, const std::string& unit, int minimum, int maximum,
                       DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mUnit(unit), mMin(minimum), mMax(maximum)
{
    UpdateViewFromModel(paramId);
}

ParamLabel* ParamLabel::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                               DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const std::string unit = XMLUtils::GetOptionalStringAttribute(context, "unit", element, style, "");
    // A missing attribute throws, but one that is present without a number passes and counts as 0.
    const auto required = [&](const char* attribute) {
        if (XMLUtils::FindAttribute(attribute, element, style) == nullptr)
            throw Velmora::CException(std::string("Attribute (") + attribute + ") required not defined", __FILE__,
                                      __LINE__);
        return LeadingInteger(XMLUtils::GetOptionalStringAttribute(context, attribute, element, style, ""));
    };
    const int minimum = required("min-val");
    const int maximum = required("max-val");
    // Held by a unique_ptr until the end, so an exception while attributes are applied still frees
    // the label.
    auto label = std::make_unique<ParamLabel>(name, unit, minimum, maximum, record.mGenerator, record.mParamId);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *label, false);
    DeclarativeUI::ApplyParametersAttributes(*label, *label, context.mParamTooltipManager, record);
    label->UpdateViewFromModel(record.mParamId);
    return label.release();
}

std::string ParamLabel::FormatValue(float v) const
{
    // With a range of -10 to 10, a value of 0.25 gives -10 + 0.25 x 20 = -5.
    const float value = static_cast<float>(mMin) + v * static_cast<float>(mMax - mMin);
    // Truncation goes towards zero, so -0.6 shows as 0. A NaN or infinite value cannot be
    // converted to an integer and shows as 0.
    const long long shown = std::isfinite(value) ? static_cast<long long>(std::trunc(value)) : 0;
    return std::to_string(shown) + " " + mUnit;
}

void ParamLabel::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        // Without a bound entry there is no controller to ask, so the text stays as it is.
        if (GetEntries().empty())
            return;
        SetText(FormatValue(GetParamController(-1).GetValue()));
        repaint();
    });
}
} // namespace JuceVelmoraLib
