#include "jucevelmoralib/src/widgets/sliders/views/SlidingKnob.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <cfloat>

namespace JuceVelmoraLib
{
SlidingKnob::SlidingKnob(const std::string& name, const ISliderAttribute& attributes,
                         DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::int32_t>& paramIds)
    : SoftKnob(name, attributes, generator, paramIds)
{
}

SlidingKnob::~SlidingKnob() = default;

ThumbPosition SlidingKnob::ParseThumbPosition(const std::string& text, const std::string& componentName)
{
    if (text == "standard")
        return ThumbStandard;
    if (text == "centered")
        return ThumbCentered;
    if (text == "left")
        return ThumbLeft;
    if (text == "right")
        return ThumbRight;
    THROW_CEXCEPTION(componentName + ": thumb-position unknown: '" + text + "'.");
}

void SlidingKnob::ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    SoftKnob::ParseViewAttributes(node, shared);
    const std::string& name = GetTitle();
    if (mBipolar)
        THROW_CEXCEPTION(name + ": SlidingKnob can't be bipolar.");
    const Node* style = shared.GetPredefinedStyleNode(node);
    mThumbAngle = XMLUtils::GetOptionalAttributeWithMax<float>("thumb-angle", node, style, mThumbAngle,
                                                               shared.mDoubleConstants, FLT_MAX);
    mThumbPosition = ParseThumbPosition(
        XMLUtils::GetOptionalStringAttribute(shared, "thumb-position", node, style, "standard"), name);
}

float SlidingKnob::GetThumbLength() const
{
    const float span = mAngle + mLeftAngle;
    return span != 0.0f ? mThumbAngle / span : 0.0f;
}

float SlidingKnob::GetThumbStart(float v) const
{
    const float e = GetThumbLength();
    switch (mThumbPosition)
    {
    case ThumbStandard: return v - e * v;
    case ThumbCentered: return v - e * 0.5f;
    case ThumbLeft: return v - e;
    case ThumbRight: return v;
    default: return 0.0f;
    }
}

void SlidingKnob::PaintComponent(juce::Graphics& g)
{
    const float v = GetPaintedValue();
    RingArc arc;
    arc.mThickness = mRingThickness;
    // The track.
    arc.mColour = Background().GetColour();
    DrawRingArc(g, 0.0f, 1.0f, arc);
    // The thumb, whatever the display state.
    arc.mColour = Foreground().GetColour();
    DrawRingArc(g, GetThumbStart(v), GetThumbLength(), arc);
    // The learn overlay.
    const juce::Colour overlay = GetPaintedLearnColour();
    if (overlay.getAlpha() != 0)
    {
        arc.mColour = overlay;
        DrawRingArc(g, 0.0f, 1.0f, arc);
    }
}

const AttributeTable& SlidingKnob::GetAttributeTable() const
{
    static const AttributeTable table = [this] {
        AttributeTable t("slidingknob", SoftKnob::GetAttributeTable());
        t.AddMember<SlidingKnob>("thumb-angle", &SlidingKnob::mThumbAngle, 0.15707964f);
        t.AddMember<SlidingKnob>("thumb-position", &SlidingKnob::mThumbPosition, 0);
        t["thumb-position"].mParser = [](std::string_view text, std::string_view owner) {
            return AttributeValue(static_cast<int>(ParseThumbPosition(std::string(text), std::string(owner))));
        };
        return t;
    }();
    return table;
}
} // namespace JuceVelmoraLib
