/*
 * Builds the wrapper from XML and paints a black drop shadow behind the one child it holds. Sizes
 * arrive in pixels and turn into fractions when loading ends, so painting multiplies them by the
 * current height. The wrapper registers as a listener on its child, and toggle or visibility
 * callbacks refresh one flag that painting checks. Loading must finish first, because that step
 * also adds the listener and sets the flag from the child's real state.
 */
#include "jucevelmoralib/src/widgets/displays/Shadower.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CException.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

Shadower::Shadower(const std::string& name, float offsetX, float offsetY, float radius, float alpha, bool clipShadow,
                   int toggleMode)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mOffsetX(offsetX), mOffsetY(offsetY),
      mRadius(radius), mAlpha(alpha), mClipShadow(clipShadow), mToggleMode(toggleMode)
{
}

Shadower::~Shadower()
{
    // The child outlives this body, since the base class holds it, so the listener has to be
    // removed before this object is gone.
    if (SmartComponent* child = Child())
        child->RemoveListener(this);
}

Shadower* Shadower::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                           DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto number = [&](const char* attribute, float fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(attribute, element, style, fallback,
                                                            context.mDoubleConstants, FLT_MAX);
    };
    const float radius = number("radius", 4.0f);
    const float offsetX = number("off-x", 2.0f);
    const float offsetY = number("off-y", 2.0f);
    const float alpha = number("alpha", 0.4f);
    const bool clip = XMLUtils::GetOptionalBoolAttribute("clip-shadow", element, style, false,
                                                         context.mDoubleConstants);
    const int mode = XMLUtils::GetOptionalAttributeWithMax<int>("toggle-mode", element, style, 1,
                                                                context.mDoubleConstants, INT_MAX);
    return new Shadower(name, offsetX, offsetY, radius, alpha, clip, mode);
}

SmartComponent* Shadower::Child() const
{
    // Null for no child as well as for several, so callers need only one test.
    return GetNamedChildren().size() == 1 ? GetNamedChildren().front().mChild.get() : nullptr;
}

void Shadower::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const float h = static_cast<float>(getHeight());
    const auto relative = [h](float v) { return h != 0.0f ? v / h : 0.0f; };
    // The members change unit in place, so a second run would divide them again. At height 64 a
    // radius of 4 becomes 0.0625. A height of 0 gives 0 for all three.
    mRadius = relative(mRadius);
    mOffsetX = relative(mOffsetX);
    mOffsetY = relative(mOffsetY);
    SmartComponent* child = Child();
    if (child == nullptr)
        throw Velmora::CException("Shadower component " + GetNameUtf8() + " must have only one child.",
                                  "jucevelmoralib/src/widgets/Shadower", __LINE__);
    child->AddListener(this);
    UpdateShadowVisibility(child);
}

bool Shadower::UpdateShadowVisibility(SmartComponent* child)
{
    const bool before = mShadowShown;
    bool shown = child != nullptr && child->isVisible();
    // Mode 0 ignores the toggle state, mode 1 shows the shadow while the button is off, and other
    // values show it while the button is on. A child that is not a Button follows visibility
    // alone.
    if (auto* button = dynamic_cast<Button*>(child); button != nullptr && mToggleMode != 0)
        shown = shown && (mToggleMode == 1 ? !button->GetToggleState() : button->GetToggleState());
    mShadowShown = shown;
    return before != shown;
}

void Shadower::onToggleStateChanged(SmartComponent* component)
{
    UpdateShadowVisibility(component);
    repaint();
}

void Shadower::onShowingChanged(SmartComponent* component, bool)
{
    if (UpdateShadowVisibility(component))
        repaint();
}

int Shadower::GetRadiusPixels() const
{
    // Truncates: a fraction of 0.0625 gives 8 pixels at height 128, but 0 at height 8. That 0 is
    // raised to 1 because juce::DropShadow expects a radius above 0.
    const int r = static_cast<int>(static_cast<float>(getHeight()) * mRadius);
    return r == 0 ? 1 : r;
}

juce::Point<int> Shadower::GetOffsetPixels() const
{
    const float h = static_cast<float>(getHeight());
    return {static_cast<int>(h * mOffsetX), static_cast<int>(h * mOffsetY)};
}

void Shadower::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    SmartComponent* child = Child();
    if (!mShadowShown || child == nullptr)
        return;
    // The ends are clamped before the conversion so the value fits a byte; 0.4 becomes 102.
    const juce::uint8 alpha = mAlpha <= 0.0f   ? 0
                              : mAlpha >= 1.0f ? 255
                                               : static_cast<juce::uint8>(std::lround(mAlpha * 255.0f));
    const juce::DropShadow shadow(juce::Colour(0xFF000000u).withAlpha(alpha), GetRadiusPixels(), GetOffsetPixels());
    if (mClipShadow)
    {
        // Cutting out the child's rectangle keeps the shadow from showing through a translucent
        // child. The saved state confines that cut to the shadow.
        g.saveState();
        g.excludeClipRegion(child->getBounds());
    }
    shadow.drawForRectangle(g, child->getBounds());
    if (mClipShadow)
        g.restoreState();
}
} // namespace JuceVelmoraLib
