/*
 * Strokes the outline of one child with a shadow whose size follows the wrapper's height. Create
 * reads the thickness in pixels, UpdateAfterChildrenLoading turns it into a fraction of the
 * height, and GetGlowSize multiplies it back at paint time. The wrapper therefore needs its height
 * before the loading step, and the glow size is in pixels only after it.
 */
#include "jucevelmoralib/src/widgets/displays/Glower.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/ALookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

Glower::Glower(const std::string& name, float glowThickness, juce::Colour glowColour)
    : SmartComponent(name), mGlowThickness(glowThickness), mGlowColour(glowColour)
{
}

Glower::~Glower() = default;

Glower* Glower::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                       DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const float thickness = XMLUtils::GetRequiredAttributeWithMax<float>("glow-thickness", element, style,
                                                                         context.mDoubleConstants, name, FLT_MAX);
    const juce::Colour colour = AColour::GetRequiredColourAttribute("glow-color", element, style, context, name);
    // The caller takes ownership of the returned object.
    return new Glower(name, thickness, colour);
}

// Null for no child as well as for several, so the callers need only one check.
SmartComponent* Glower::Child() const
{
    return GetNamedChildren().size() == 1 ? GetNamedChildren().front().mChild.get() : nullptr;
}

void Glower::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const int h = getHeight();
    // A thickness of 10 at height 200 is stored as 0.05 and gives 20 once the height is 400. The
    // field is overwritten, so this step may run only once per object. Height 0 stores 0, which
    // leaves the glow at size 0 for good.
    mGlowThickness = h != 0 ? mGlowThickness / static_cast<float>(h) : 0.0f;
    if (Child() == nullptr)
        throw Velmora::CException("Glower component " + GetNameUtf8() + " must have only one child.",
                                  "jucevelmoralib/src/widgets/Glower", __LINE__);
}

juce::Path Glower::GetGlowOutline() const
{
    juce::Path outline;
    const SmartComponent* child = Child();
    if (child == nullptr)
        return outline;
    // The bounds are relative to this wrapper, the same coordinates its Graphics uses, so the path
    // needs no offset.
    const juce::Rectangle<float> box = child->getBounds().toFloat();
    const ADrawable& drawable = *child;
    const int corners = drawable.GetRoundedCorners();
    if (corners == 0)
    {
        outline.addRectangle(box);
        return outline;
    }
    const float size = drawable.GetRoundedCornersSize();
    // A negative or non-finite corner size becomes 0, which draws square corners instead of
    // passing a broken radius to the path.
    const float radius = std::isfinite(size) ? std::max(size, 0.0f) : 0.0f;
    // The corners are a bit mask, so each one can be rounded separately.
    const auto rounded = [corners](int sides) { return (corners & sides) != 0; };
    outline.addRoundedRectangle(box.getX(), box.getY(), box.getWidth(), box.getHeight(), radius, radius,
                                rounded(ADrawable::kTopLeft), rounded(ADrawable::kTopRight),
                                rounded(ADrawable::kBottomLeft), rounded(ADrawable::kBottomRight));
    return outline;
}

float Glower::GetGlowSize() const
{
    const float size = static_cast<float>(getHeight()) * mGlowThickness;
    // The configured thickness may be as large as FLT_MAX, so the product can overflow; the glow
    // then falls back to 0.
    return std::isfinite(size) ? size : 0.0f;
}

void Glower::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    if (Child() == nullptr)
        return;
    // Comes after the base painting, so the glow lies on top of the wrapper's own drawing.
    ALookAndFeel::GetInstance()->StrokePathWithShadow(g, GetGlowOutline(), 1.0f, GetGlowSize(), mGlowColour);
}
} // namespace JuceVelmoraLib
