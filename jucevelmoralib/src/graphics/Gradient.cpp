/*
 * Reads a gradient from prefixed XML attributes, writes its colours and direction back as text,
 * and resolves it to a toolkit gradient for one area. ParseGradientType fills all fields through
 * ParseColours and ParseDirection, whose formats ColoursToString and DirectionToString produce.
 * For painting, ToColourGradient joins the line from EndPoints with the stops from ColourPoints.
 * Those two split the work on mSize and mMirror and have to be changed together: unmirrored, the
 * size moves the line's start; mirrored, the line is doubled and the size moves the stops instead.
 */
#include "jucevelmoralib/src/graphics/Gradient.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/stlutils.h"

#include <cfloat>
#include <cstdio>

namespace JuceVelmoraLib
{
namespace
{
std::string AttributeText(const rapidxml::xml_attribute<char>& attribute)
{
    // Built from pointer and length, since rapidxml values need not be zero-terminated.
    return {attribute.value(), attribute.value_size()};
}

std::uint32_t ReadStopColour(const std::string& text, const BasicShared* context)
{
    // Either way the result is packed as 0xAARRGGBB, the form that HexText prints.
    if (context != nullptr)
        return AColour::ParseColour(*context, text).getARGB();
    return AColour::ParseColourOrThrow(text).getARGB();
}

// Six decimals with a decimal point whatever the host's locale, so that the text reads back.
std::string FixedText(float value)
{
    return XMLUtils::FixedText(static_cast<double>(value));
}

std::string HexText(std::uint32_t colour)
{
    // Eight digits and the terminator fit; leading zeros are kept, so 0x00FF0000 becomes
    // "00FF0000".
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%08X", static_cast<unsigned>(colour));
    return buffer;
}
} // namespace

Gradient::Direction Gradient::ParseDirection(const std::string& text, const std::string& componentName)
{
    // The name tells where the gradient ends: "up" starts at the bottom edge (y 1) and ends at the
    // top (y 0). Names are matched exactly, so "Up" is taken for a coordinate list and throws.
    if (text == "up")
        return {0.0f, 1.0f, 0.0f, 0.0f};
    if (text == "down")
        return {0.0f, 0.0f, 0.0f, 1.0f};
    if (text == "left")
        return {1.0f, 0.0f, 0.0f, 0.0f};
    if (text == "right")
        return {0.0f, 0.0f, 1.0f, 0.0f};

    const std::vector<std::string> pieces = stlutils::Split(text, ",", false);
    if (pieces.size() != 4)
        THROW_CEXCEPTION("[Gradient] GradientDirection must explicit x0, y0, x1 & y1 coordinates for component " +
                         componentName);
    Direction direction;
    // Coordinates are not limited to 0..1; a value outside puts the point beyond the area.
    direction.x0 = static_cast<float>(ArithmeticExpression::Evaluate(pieces[0]));
    direction.y0 = static_cast<float>(ArithmeticExpression::Evaluate(pieces[1]));
    direction.x1 = static_cast<float>(ArithmeticExpression::Evaluate(pieces[2]));
    direction.y1 = static_cast<float>(ArithmeticExpression::Evaluate(pieces[3]));
    return direction;
}

std::vector<Gradient::ColourStop> Gradient::ParseColours(const std::string& text, const BasicShared* context)
{
    std::vector<ColourStop> stops;
    if (text.empty())
        return stops;
    // The semicolon alone decides the form. Without one the whole text goes to the colour parser,
    // commas included.
    if (text.find(';') == std::string::npos)
    {
        stops.push_back({1.0f, ReadStopColour(text, context)});
        return stops;
    }

    // The pieces are views into text, which outlives them here.
    std::vector<std::string_view> pieces;
    stlutils::Tokenize(text, pieces, ";");
    for (const std::string_view piece : pieces)
    {
        // Split at the first comma only, so everything after it, further commas included, belongs
        // to the colour.
        const size_t comma = piece.find(',');
        if (comma == std::string_view::npos)
            THROW_CEXCEPTION("Bad syntax for gradient-color attribute. Expected \"rel_pos,color;rel_pos,color;...\"");
        const std::string_view position = piece.substr(0, comma);
        // With a context, positions may also use its numeric constants.
        const double value = context != nullptr ? ArithmeticExpression::Evaluate(position, context->mDoubleConstants)
                                                : ArithmeticExpression::Evaluate(position);
        stops.push_back({static_cast<float>(value), ReadStopColour(std::string(piece.substr(comma + 1)), context)});
    }
    // The exact comparison works because 0 and 1 have exact float values. A list such as
    // "0.1,red;1,blue" is rejected for its first position.
    if (stops.size() < 2 || stops.front().mPosition != 0.0f || stops.back().mPosition != 1.0f)
        THROW_CEXCEPTION("gradient-color attribute malformed. You must define at least 2 positions & colors. First "
                         "position must be 0.0 and last one must be 1.0.");
    return stops;
}

void Gradient::ParseGradientType(Gradient& gradient, const Node* node, const Node* style, const BasicShared& context,
                                 const std::string& componentName, std::string_view prefix)
{
    const auto find = [&](std::string_view name) { return XMLUtils::FindPrefixedAttribute(name, prefix, node, style); };
    // Constants are substituted before any parser or comparison sees the text.
    const auto text = [&](const rapidxml::xml_attribute<char>* attribute) {
        return context.SubstituteConstants(AttributeText(*attribute));
    };
    // Reads the node's name even when the attribute came from the style, so node must not be null
    // once a boolean attribute is found.
    const auto boolean = [&](const rapidxml::xml_attribute<char>* attribute) {
        return xml_tools::AttributeToBool(attribute, std::string_view(node->name(), node->name_size()),
                                          context.mDoubleConstants, context.mStringConstants, context.mDollarSyntax);
    };

    const auto* colours = find("gradient-color");
    // A missing attribute clears the stops, which makes ColourPoints shade the base colour.
    gradient.mStops = colours != nullptr ? ParseColours(text(colours), &context) : std::vector<ColourStop> {};

    gradient.mSize = XMLUtils::GetPrefixedOptionalValueWithMax<float>("gradient-size", prefix, node, style,
                                                                      context.mDoubleConstants, FLT_MAX)
                         .value_or(1.0f);

    const auto* mirror = find("mirror-gradient");
    gradient.mMirror = mirror != nullptr && boolean(mirror);

    const auto* direction = find("gradient-direction");
    gradient.mDirection = ParseDirection(direction != nullptr ? text(direction) : std::string("down"), componentName);

    // "gradient-type" wins: "radial-gradient" is looked at only when the type is missing or empty,
    // so type "linear" with a true "radial-gradient" stays linear.
    const auto* type = find("gradient-type");
    const std::string typeText = type != nullptr ? text(type) : std::string();
    if (typeText == "linear")
        gradient.mType = Linear;
    else if (typeText == "radial")
        gradient.mType = Radial;
    else if (typeText == "angular")
        gradient.mType = Angular;
    else if (!typeText.empty())
        THROW_CEXCEPTION("Unknown gradient-type value. Authorized values are: linear, radial & angular.");
    else
    {
        const auto* radial = find("radial-gradient");
        gradient.mType = radial != nullptr && boolean(radial) ? Radial : Linear;
    }
}

bool Gradient::AnyAttributePresent(const Node* node, const Node* style, std::string_view prefix)
{
    // Has to name every attribute that ParseGradientType reads; with one left out,
    // ReadOptionalFromXML would return nothing for a node that sets only that one.
    for (const char* name : {"gradient-color", "gradient-direction", "gradient-size", "mirror-gradient",
                             "gradient-type", "radial-gradient"})
        if (XMLUtils::FindPrefixedAttribute(name, prefix, node, style) != nullptr)
            return true;
    return false;
}

std::optional<Gradient> Gradient::ReadOptionalFromXML(const Node* node, const Node* style, const BasicShared& context,
                                                      std::string_view prefix)
{
    if (!AnyAttributePresent(node, style, prefix))
        return std::nullopt;
    Gradient gradient;
    // The component name is empty, so a direction error thrown from here names no component.
    ParseGradientType(gradient, node, style, context, std::string(), prefix);
    return gradient;
}

std::string Gradient::ColoursToString(const std::vector<ColourStop>& stops)
{
    if (stops.empty())
        return {};
    // A lone stop loses its position, which ParseColours sets to 1 when it reads the text back.
    if (stops.size() == 1)
        return HexText(stops.front().mColour);
    std::string text;
    // Stops at 0 and 1 in opaque black and white give "0.000000,FF000000;1.000000,FFFFFFFF".
    // Positions keep six decimals, so one third reads back as 0.333333.
    for (const ColourStop& stop : stops)
    {
        if (!text.empty())
            text += ';';
        text += FixedText(stop.mPosition) + "," + HexText(stop.mColour);
    }
    return text;
}

std::string Gradient::DirectionToString(const Direction& direction)
{
    // Named directions are written as numbers too: "down" becomes
    // "0.000000,0.000000,0.000000,1.000000", which ParseDirection accepts.
    return FixedText(direction.x0) + "," + FixedText(direction.y0) + "," + FixedText(direction.x1) + "," +
           FixedText(direction.y1);
}

bool operator!=(const Gradient& a, const Gradient& b)
{
    const Gradient::Direction& da = a.mDirection;
    const Gradient::Direction& db = b.mDirection;
    if (da.x0 != db.x0 || da.y0 != db.y0 || da.x1 != db.x1 || da.y1 != db.y1 || a.mSize != b.mSize ||
        a.mMirror != b.mMirror || a.mType != b.mType)
        return true;
    // Single stops are compared by colour alone, since ColourPoints places such a stop at 1
    // whatever position it holds.
    const bool singleA = a.mStops.size() == 1;
    const bool singleB = b.mStops.size() == 1;
    if (singleA != singleB)
        return true;
    if (singleA)
        return a.mStops.front().mColour != b.mStops.front().mColour;
    if (a.mStops.size() >= 2)
    {
        if (a.mStops.size() != b.mStops.size())
            return true;
        for (size_t i = 0; i < a.mStops.size(); ++i)
            if (a.mStops[i].mPosition != b.mStops[i].mPosition || a.mStops[i].mColour != b.mStops[i].mColour)
                return true;
    }
    return false;
}

std::vector<Gradient::ColourStop> Gradient::ColourPoints(juce::Colour base) const
{
    std::vector<ColourStop> points;
    if (mStops.empty())
    {
        // Runs from slightly darker to slightly brighter than the base: brightness 0.5 gives 0.45
        // and 0.55. The upper value is capped, as 0.95 would give 1.045.
        points.push_back({0.0f, base.withBrightness(base.getBrightness() * 0.9f).getARGB()});
        points.push_back({1.0f, base.withBrightness(std::min(1.0f, base.getBrightness() * 1.1f)).getARGB()});
    }
    else if (mStops.size() == 1)
    {
        points.push_back({0.0f, base.getARGB()});
        points.push_back({1.0f, mStops.front().mColour});
    }
    else
        points = mStops;

    if (!mMirror)
        return points;
    // Each stop is placed twice, symmetrically about 0.5, with the last stop at the two ends and
    // the first nearest the middle. With size 1, stops at 0 and 1 give the positions 0, 1, 0.5,
    // 0.5 in that sequence; with size 0.5 the first stop lands at 0.25 and 0.75.
    std::vector<ColourStop> mirrored;
    for (auto point = points.rbegin(); point != points.rend(); ++point)
    {
        const float d = (mSize / 2.0f) * (1.0f - point->mPosition);
        mirrored.push_back({d, point->mColour});
        mirrored.push_back({1.0f - d, point->mColour});
    }
    return mirrored;
}

std::pair<juce::Point<float>, juce::Point<float>> Gradient::EndPoints(juce::Rectangle<float> area) const
{
    const juce::Point<float> end(area.getX() + area.getWidth() * mDirection.x1,
                                 area.getY() + area.getHeight() * mDirection.y1);
    juce::Point<float> start(area.getX() + area.getWidth() * mDirection.x0,
                             area.getY() + area.getHeight() * mDirection.y0);
    // Mirrored, the start is reflected through itself away from the end, so the old start becomes
    // the middle of the line, where the stops meet. Over an area 50 high at y 0, "down" runs from
    // y -50 to 50. Unmirrored, the end stays fixed and the size scales the distance back to the
    // start: size 0.5 runs from y 25 to 50.
    if (mMirror)
        start = start * 2.0f - end;
    else
        start = end - (end - start) * mSize;
    return {start, end};
}

juce::ColourGradient Gradient::ToColourGradient(juce::Rectangle<float> area, juce::Colour base) const
{
    juce::ColourGradient result;
    result.isRadial = mType != Linear;
    const auto [start, end] = EndPoints(area);
    result.point1 = start;
    result.point2 = end;
    // addColour inserts by position, so the mirrored points need no sorting. With two or more
    // stops the base colour has no effect.
    for (const ColourStop& point : ColourPoints(base))
        result.addColour(point.mPosition, juce::Colour(point.mColour));
    return result;
}
} // namespace JuceVelmoraLib
