/*
 * Turns a value mapping into tick positions along one axis and paints them with their labels.
 * ReadWidgetAttributes takes the mapping from a parameter or from explicit attributes and refuses
 * steps that cannot work. RebuildGraduations then converts values to pixels and fills the lists of
 * main and sub ticks, after loading and again at each layout. PaintComponent draws from those
 * lists without consulting the mapping for positions, so a change of mapping, step or size needs a
 * rebuild before it shows.
 */
#include "jucevelmoralib/src/widgets/scales/GraduationComponent.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/FloatToString.h"
#include "basictools/KnobMappingByName.h"

#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr float kMaxFloat = std::numeric_limits<float>::max();
// More main ticks than this along one scale is a description fault, not a scale.
constexpr double kMaxGraduations = 10000.0;
} // namespace

GraduationComponent::GraduationComponent(const std::string& name) : SmartComponent(name) {}

GraduationComponent* GraduationComponent::Create(const rapidxml::xml_node<char>*, const std::string& name,
                                                 DeclarativeUI::SShared&)
{
    // The element is not used here, since the attributes are read in ReadWidgetAttributes. The
    // caller receives ownership of the raw pointer.
    return new GraduationComponent(name);
}

void GraduationComponent::ReadWidgetAttributes(const rapidxml::xml_node<char>* element,
                                               const rapidxml::xml_node<char>* style, BasicShared& base)
{
    SmartComponent::ReadWidgetAttributes(element, style, base);
    const auto& constants = base.mDoubleConstants;
    const std::string name = GetNameUtf8();
    mPadding = XMLUtils::GetOptionalAttributeWithMax<int>("padding", element, style, 0, constants, kMaxInt);

    const auto* param = XMLUtils::FindAttribute("param", element, style);
    if (param != nullptr)
    {
        // The parameter's mapping needs the SShared form of the context and a controller
        // generator. Without either, mMapping keeps its previous state and the param attribute
        // still excludes the explicit mapping below.
        auto* context = dynamic_cast<DeclarativeUI::SShared*>(&base);
        const bool internal = XMLUtils::GetOptionalBoolAttribute("internal", element, style, false, constants);
        if (context != nullptr && context->mParamControllerGenerator != nullptr)
        {
            const std::int32_t id = DeclarativeUI::ResolveParamId(name, *context, param->value(), internal);
            // The controller is used here just to obtain its mapper; the ticks do not follow the
            // parameter's value.
            if (auto controller = context->mParamControllerGenerator->CreateParamController(id, this, nullptr))
                mMapping = controller->GetMapper();
        }
    }
    const auto* type = XMLUtils::FindAttribute("mapping-type", element, style);
    const auto min = XMLUtils::GetOptionalValueWithMax<float>("mapping-min", element, style, constants, kMaxFloat);
    const auto max = XMLUtils::GetOptionalValueWithMax<float>("mapping-max", element, style, constants, kMaxFloat);
    // One of the three attributes is enough to build a mapping. The others take their defaults: a
    // mapping-max of 10 alone gives a linear range from 0 to 10.
    if (type != nullptr || min || max)
    {
        if (param != nullptr)
            throw Velmora::CException("Graduation component " + name +
                                          ": can't define mapping-type, mapping-min or mapping-max if param is "
                                          "defined.",
                                      __FILE__, __LINE__);
        const std::string kind = type != nullptr ? XMLUtils::ResolveConstants(base, type->value())
                                                 : std::string("linear");
        mMapping = MappingTools::PotardMapper(min.value_or(0.0f), max.value_or(1.0f),
                                              MappingTools::CreatePotardMapping(kind));
        mMapping.SetMinDecimals(-1);
        mMapping.SetMaxDecimals(-1);
    }
    // Read after both sources of the mapping, so it overrides their number of decimals in either
    // case.
    if (const auto precision = XMLUtils::GetOptionalValueWithMax<int>("mapping-precision", element, style, constants,
                                                                      kMaxInt))
    {
        mMapping.SetMinDecimals(*precision);
        mMapping.SetMaxDecimals(*precision);
    }

    mGraduationStep = XMLUtils::GetOptionalAttributeWithMax<float>("graduation-step", element, style, 0.1f, constants,
                                                                   kMaxFloat);
    // Left empty when the attribute is absent, which turns sub ticks off.
    mSubGraduationStep = XMLUtils::GetOptionalValueWithMax<float>("sub-graduation-step", element, style, constants,
                                                                  kMaxFloat);
    // Scales the label values but not the positions: with a factor of 100, the tick at 0.5 is
    // labelled from 50.
    mFactor = XMLUtils::GetOptionalAttributeWithMax<float>("factor", element, style, 1.0f, constants, kMaxFloat);
    mMinDistance = XMLUtils::GetOptionalAttributeWithMax<int>("min-distance", element, style, 15, constants, kMaxInt);
    mSubMinDistance = XMLUtils::GetOptionalAttributeWithMax<int>("sub-graduation-min-distance", element, style, 5,
                                                                 constants, kMaxInt);
    const std::string styleText = XMLUtils::GetOptionalStringAttribute(base, "style", element, style, "bottom-to-top");
    // The index in this table becomes mStyle, so its order must match the enumerators that
    // RebuildGraduations and PaintComponent compare with.
    static const char* const kStyles[] = {"bottom-to-top", "top-to-bottom", "left-to-right", "right-to-left"};
    mStyle = -1;
    for (int i = 0; i < 4; ++i)
        if (styleText == kStyles[i])
            mStyle = i;
    if (mStyle < 0)
        throw Velmora::CException("Graduation component " + name + ": unknown style '" + styleText + "'.", __FILE__,
                                  __LINE__);
    mDrawText = XMLUtils::GetOptionalBoolAttribute("draw-text", element, style, true, constants);
    mGraduationLineWidth = XMLUtils::GetOptionalAttributeWithMax<float>("graduation-line-width", element, style, 8.0f,
                                                                        constants, kMaxFloat);
    mSubGraduationLineWidth = XMLUtils::GetOptionalAttributeWithMax<float>("sub-graduation-line-width", element, style,
                                                                           6.0f, constants, kMaxFloat);
    // The default is half the main line width, so that width has to be read first. A width of 8
    // gives a distance of 4.
    mGraduationLineDistance = XMLUtils::GetOptionalAttributeWithMax<float>(
        "graduation-line-distance", element, style, mGraduationLineWidth * 0.5f, constants, kMaxFloat);
    // The flag records an explicit colour. Without it UpdateAfterChildrenLoading fills in the text
    // colour.
    if (XMLUtils::FindAttribute("graduation-color", element, style) != nullptr)
    {
        mGraduationColour = AColour::GetOptionalColourAttribute("graduation-color", element, style, base, {});
        mHasGraduationColour = true;
    }

    // Steps that would never reach the end of the range are refused here rather than hanging the layout.
    if (!(mGraduationStep > 0.0f))
        throw Velmora::CException("Graduation component " + name + ": graduation-step must be above 0.", __FILE__,
                                  __LINE__);
    // The sign of the sub step is ignored here and in the layout. The negated form also refuses
    // NaN.
    if (mSubGraduationStep &&
        !(std::fabs(*mSubGraduationStep) > 0.0f && std::fabs(*mSubGraduationStep) < mGraduationStep))
        throw Velmora::CException("Graduation component " + name +
                                      ": sub-graduation-step must be above 0 and below graduation-step.",
                                  __FILE__, __LINE__);
    // The absolute difference covers mappings that fall from start to end as well.
    const double range = std::fabs(static_cast<double>(mMapping.NormalizedToMapped(1.0f)) -
                                   static_cast<double>(mMapping.NormalizedToMapped(0.0f)));
    // A range of 100 with a step of 0.1 gives 1000 ticks and passes; a step of 0.005 gives 20000
    // and is refused. NaN fails the comparison and is refused too.
    if (!(range / static_cast<double>(mGraduationStep) <= kMaxGraduations))
        throw Velmora::CException("Graduation component " + name + ": more than 10000 graduations.", __FILE__,
                                  __LINE__);
}

void GraduationComponent::UpdateAfterChildrenLoading()
{
    // The text colour is the fallback for the tick colour, and the flag is set so that it is taken
    // once.
    if (!mHasGraduationColour)
    {
        mGraduationColour = TextElement().GetTextColour();
        mHasGraduationColour = true;
    }
    RebuildGraduations();
}

void GraduationComponent::LayoutChildren()
{
    // Positions are stored in pixels and depend on the size and the scale factor, so a layout
    // makes them stale.
    RebuildGraduations();
}

std::string GraduationComponent::LabelText(float value) const
{
    return WrapperLib::FloatToString(value, mMapping.GetMinDecimals());
}

// Builds both lists from scratch: a first tick at the start of the mapping, multiples of the step
// in between, and a last tick labelled with the end value. Ticks too close together are thinned
// out, and main ticks dropped that way can live on as sub ticks.
void GraduationComponent::RebuildGraduations()
{
    mGraduations.clear();
    mSubGraduations.clear();
    const float z = GetScaleFactor();
    const bool vertical = mStyle == BottomToTop || mStyle == TopToBottom;
    // True where the pixel coordinate grows with the value. Bottom-to-top counts as decreasing,
    // because y grows downwards.
    const bool increasing = mStyle == TopToBottom || mStyle == LeftToRight;
    const float length = static_cast<float>(vertical ? getHeight() : getWidth());
    const float pad = static_cast<float>(mPadding) * z;
    const float span = length - 2.0f * pad;
    const float origin = increasing ? pad : pad + span;
    // With a length of 200 and padding of 10, the span is 180. Bottom-to-top then starts at 190,
    // and normalized values of 0.5 and 1 land at 100 and 10.
    const auto position = [&](float value) {
        const float n = mMapping.ValueToNormalized(value);
        return increasing ? origin + span * n : origin - span * n;
    };

    const float lo = mMapping.NormalizedToMapped(0.0f);
    const float hi = mMapping.NormalizedToMapped(1.0f);
    // An infinite or NaN end would leave the loops below without a usable range, so both lists
    // stay empty.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(mGraduationStep > 0.0f))
        return;
    const bool rising = hi >= lo;
    const float lower = std::min(lo, hi);
    const float upper = std::max(lo, hi);
    // A mapping whose end lies below its start is walked with a negative step, and the sub step
    // takes the same sign.
    const float step = rising ? mGraduationStep : -mGraduationStep;
    const float minDistance = static_cast<float>(mMinDistance) * z;
    const float subMinDistance = static_cast<float>(mSubMinDistance) * z;
    const bool subs = mSubGraduationStep.has_value() && std::fabs(*mSubGraduationStep) < mGraduationStep &&
                      *mSubGraduationStep != 0.0f;
    const float sub = subs ? (rising ? std::fabs(*mSubGraduationStep) : -std::fabs(*mSubGraduationStep)) : 0.0f;
    const auto addSub = [&](float p) {
        // Compares with the previous sub tick kept, not with main ticks. The first one is accepted
        // without a distance test.
        if (mSubGraduations.empty() || std::fabs(p - mSubGraduations.back()) > subMinDistance)
            mSubGraduations.push_back(p);
    };

    mGraduations.push_back({origin, lo * mFactor});
    if (subs)
        for (float t = sub; rising ? t < step : t > step; t += sub)
            addSub(position(t));

    // Puts the ticks on multiples of the step rather than on offsets from the start: from 3 with a
    // step of 5 the first candidate is round(0.6) * 5 = 5.
    float v = std::round(lo / step) * step;
    // Rounding can land on or before the start, which already has its tick. From 2 with a step of
    // 5 it gives 0, and one step more gives 5.
    if (mMapping.ValueToNormalized(v) <= 0.0f)
        v += step;
    // A bound on the count keeps a step lost in the float precision of the range from looping.
    for (int count = 0; lower < v && v < upper && count <= static_cast<int>(kMaxGraduations) + 1; ++count)
    {
        const float p = position(v);
        // Measured from the last main tick kept. With 10 pixels per step and a minimum of 15, the
        // tick at 10 is dropped, the one at 20 is kept, the one at 30 is dropped, and so on.
        if (mGraduations.empty() || std::fabs(p - mGraduations.back().mPosition) > minDistance)
        {
            mGraduations.push_back({p, v * mFactor});
            if (subs)
                // Sub-ticks follow a main tick up to the next one, and only while they stay inside the range.
                for (float t = sub; rising ? (t < step && lower < t && t < upper) : t > step; t += sub)
                    addSub(position(v + t));
        }
        else if (subs)
        {
            // A main tick without room for its label is kept as a sub tick. It skips the distance
            // test of addSub, so it cannot be lost to a sub tick nearby.
            mSubGraduations.push_back(p);
        }
        const float next = v + step;
        // In a large range a small step can vanish in float rounding, and v would then stay the
        // same.
        if (next == v)
            break;
        v = next;
    }
    const float end = position(v);
    // The end has priority over its neighbour. At one pixel per unit, a range of 0 to 90 with step
    // 10 and minimum 15 keeps 0, 20, 40, 60 and 80; 80 is 10 from the end, so 90 replaces it. The
    // size test protects the first tick.
    if (mGraduations.size() > 1 && std::fabs(mGraduations.back().mPosition - end) < minDistance)
        mGraduations.pop_back();
    mGraduations.push_back({end, hi * mFactor});
}

void GraduationComponent::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const TextDrawable& text = TextElement();
    const juce::Font font = text.GetFont();
    g.setFont(font);
    const float z = GetScaleFactor();
    const bool vertical = mStyle == BottomToTop || mStyle == TopToBottom;
    if (vertical)
    {
        // DrawGraduation lays out in unscaled units and multiplies by the scale factor, so it
        // needs the width before scaling. A scale factor of zero gives a width of 0 instead of a
        // division by zero.
        const float referenceWidth = z > 0.0f ? static_cast<float>(getWidth()) / z : 0.0f;
        for (const Graduation& graduation : mGraduations)
            DrawGraduation(g, graduation.mPosition, graduation.mLabelValue, true, referenceWidth);
        // The label value of 0 is a filler: a sub tick returns before the text is drawn.
        for (const float position : mSubGraduations)
            DrawGraduation(g, position, 0.0f, false, referenceWidth);
        return;
    }
    const juce::Justification justification(text.GetJustification());
    for (const Graduation& graduation : mGraduations)
    {
        // Set again for each tick, because drawing the label switches to the text colour.
        g.setColour(mGraduationColour);
        g.fillRect(graduation.mPosition, 0.0f, 1.0f, 2.0f);
        if (!mDrawText)
            continue;
        const std::string label = LabelText(graduation.mLabelValue);
        const int width = static_cast<int>(std::ceil(font.getStringWidthFloat(label)));
        g.setColour(text.GetTextColour());
        // Centres the label on its tick. The halving is in whole pixels, so a width of 25 moves
        // the text 12 to the left.
        g.drawText(label, static_cast<int>(graduation.mPosition - static_cast<float>(width / 2)), 0, width, getHeight(),
                   justification, false);
    }
    // The last label may have left the text colour active.
    g.setColour(mGraduationColour);
    for (const float position : mSubGraduations)
        g.fillRect(position, 0.0f, 1.0f, 2.0f);
}

// Draws one tick of a vertical scale and, for a main tick, its label. The text justification also
// decides the side of the tick: left puts it before the text, right after it, and otherwise a line
// is drawn at both edges with the text across the full width.
void GraduationComponent::DrawGraduation(juce::Graphics& g, float p, float labelValue, bool main, float referenceWidth)
{
    const float z = GetScaleFactor();
    const float lw = main ? mGraduationLineWidth : mSubGraduationLineWidth;
    const float iw = std::trunc(lw);
    const float gap = mGraduationLineWidth - mSubGraduationLineWidth;
    const int flags = TextElement().GetJustification();
    float tickX = 0.0f;
    float textX = 0.0f;
    float textWidth = referenceWidth;
    g.setColour(mGraduationColour);
    if ((flags & juce::Justification::left) != 0)
    {
        // Half the difference in line width centres a sub tick on the main ticks: widths of 8 and
        // 6 shift it by 1.
        tickX = main ? 0.0f : std::trunc(gap * 0.5f);
        // The text starts after the line and its distance. With a line of 8 and a distance of 4 it
        // begins at 12, which leaves 38 of a width of 50.
        textX = std::trunc(mGraduationLineDistance) + iw;
        textWidth = referenceWidth - textX;
    }
    else if ((flags & juce::Justification::right) != 0)
    {
        // Mirrors the left case: in a width of 50 a main tick of 8 starts at 42 and a sub tick of
        // 6 at 50 - 6 - 1 = 43, centred within it.
        tickX = referenceWidth - iw + (main ? 0.0f : std::trunc(gap * -0.5f));
        textX = 0.0f;
        textWidth = tickX - std::trunc(mGraduationLineDistance);
    }
    else
    {
        // This is the line at the left edge; the shared fillRect below draws the one at the right.
        g.fillRect(0.0f, p, iw * z, 2.0f * z);
        tickX = referenceWidth - iw;
    }
    g.fillRect(tickX * z, p, iw * z, 2.0f * z);
    if (!main || !mDrawText)
        return;
    const juce::Font font = TextElement().GetFont();
    const float fh = font.getHeight();
    g.setColour(TextElement().GetTextColour());
    // The text box is one font height tall and centred on p: with a height of 14 and p = 100 it
    // runs from 93 to 107.
    g.drawText(LabelText(labelValue), static_cast<int>(textX * z), static_cast<int>(p - fh * 0.5f),
               static_cast<int>(textWidth * z), static_cast<int>(fh), juce::Justification(flags), false);
}
} // namespace JuceVelmoraLib
