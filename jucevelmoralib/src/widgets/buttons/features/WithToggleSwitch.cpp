/*
 * Draws a switch knob inside a typed button, with one drawable for each mix of toggle, hover and
 * enabled state. Reading the attributes first links the six drawables to the button and to each
 * other, then loads those whose prefix occurs in the element or style and places the off and on
 * knobs. Layout renews the scale context and reference size of the off knob, the root of the
 * chain. Painting picks one drawable from the button's state and draws it over its shadow.
 */
#include "jucevelmoralib/src/widgets/buttons/features/WithToggleSwitch.h"

#include "jucevelmoralib/src/Attributes/AttributeTable.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
struct KnobSlot
{
    const char* prefix;
    ADrawable WithToggleSwitch::*member;
};
// One table drives both the registration in AddAttributes and the parsing in
// ReadFeatureAttributes. A knob added here also needs its parent set in AttachFeature.
constexpr KnobSlot kKnobs[] = {
    {"switch-", &WithToggleSwitch::mSwitch},
    {"switch-hover-", &WithToggleSwitch::mSwitchHover},
    {"switch-disable-", &WithToggleSwitch::mSwitchDisable},
    {"switch-active-", &WithToggleSwitch::mSwitchActive},
    {"switch-hover-active-", &WithToggleSwitch::mSwitchHoverActive},
    {"switch-disable-active-", &WithToggleSwitch::mSwitchDisableActive},
};

AttributeDescription::Parser SideParser()
{
    return [](std::string_view text, std::string_view owner) {
        return AttributeValue(ADrawable::GetSidesFromAttribute(std::string(text), std::string(owner), 1));
    };
}
} // namespace

WithToggleSwitch::WithToggleSwitch()
{
    mShadow.mEnabled = true;
    mShadow.mColour = juce::Colours::black;
}

void WithToggleSwitch::AddAttributes(AttributeTable& table)
{
    for (const KnobSlot& slot : kKnobs)
        table.AddSubTable(slot.prefix, slot.member, ADrawable::Table());
    table.AddMember("switch-pos", &WithToggleSwitch::mPosition, static_cast<int>(ADrawable::Left));
    table["switch-pos"].mParser = SideParser();
    table.AddMember("switch-active-pos", &WithToggleSwitch::mActivePosition, static_cast<int>(ADrawable::Right));
    table["switch-active-pos"].mParser = SideParser();
}

void WithToggleSwitch::AttachFeature()
{
    // Only the root of the chain gets the repaint handler. The on knob hangs from it, and each
    // base knob is the parent of its own hover and disabled variants.
    mSwitch.SetRepaintHandler(&GetButton());
    mSwitchHover.SetParent(&mSwitch);
    mSwitchDisable.SetParent(&mSwitch);
    mSwitchActive.SetParent(&mSwitch);
    mSwitchHoverActive.SetParent(&mSwitchActive);
    mSwitchDisableActive.SetParent(&mSwitchActive);
}

void WithToggleSwitch::ReadFeatureAttributes(const rapidxml::xml_node<char>* element,
                                             const rapidxml::xml_node<char>* style, BasicShared& context)
{
    AttachFeature();
    IButton& button = GetButton();
    mSwitch.SetReferenceSize(button.getBounds().toFloat());
    for (const KnobSlot& slot : kKnobs)
        if (XMLUtils::HasAttributeWithPrefix(slot.prefix, element, style))
            (this->*slot.member).InitFromXML(element, style, context, slot.prefix, true);
    ShadowEffect::InitDropShadowFromXML(mShadow, element, style, context, "switch-");
    const std::string name = button.GetNameUtf8();
    const std::string off = XMLUtils::GetOptionalStringAttribute(context, "switch-pos", element, style, "");
    // An absent or empty attribute leaves the side as it was, by default Left for off and Right
    // for on.
    if (!off.empty())
        mPosition = ADrawable::GetSidesFromAttribute(off, name, 1);
    const std::string on = XMLUtils::GetOptionalStringAttribute(context, "switch-active-pos", element, style, "");
    if (!on.empty())
        mActivePosition = ADrawable::GetSidesFromAttribute(on, name, 1);
    const float width = static_cast<float>(button.getWidth());
    const float height = static_cast<float>(button.getHeight());
    PlaceKnob(mSwitch, mPosition, width, height);
    PlaceKnob(mSwitchActive, mActivePosition, width, height);
}

void WithToggleSwitch::PlaceKnob(ADrawable& knob, int position, float width, float height)
{
    const DrawableRect bounds = knob.GetBounds();
    const float w = bounds.getWidth();
    const float h = bounds.getHeight();
    // The smaller centring margin serves both axes, so the gap to the side equals the gap above
    // and below on a wide button. With a 40 by 20 button and a 16 by 16 knob, m = min(2, 12) = 2:
    // Left gives (2, 2) and Right gives (22, 2).
    const float m = std::min((height - h) / 2.0f, (width - w) / 2.0f);
    juce::Point<float> origin;
    switch (position)
    {
    case ADrawable::Top:
    case ADrawable::Left: origin = {m, m}; break;
    case ADrawable::Bottom: origin = {m, height - h - m}; break;
    case ADrawable::Right: origin = {width - w - m, m}; break;
    // Any other position puts the knob at the button's top left corner, without a margin.
    default: break;
    }
    knob.SetBounds(bounds.withPosition(origin));
}

void WithToggleSwitch::FeatureLayout()
{
    IButton& button = GetButton();
    if (mSwitch.FindScaleContext() == nullptr)
        mSwitch.SetScaleContext(button.FindScaleContext());
    mSwitch.SetReferenceSize(button.getBounds().toFloat());
}

ADrawable& WithToggleSwitch::CurrentKnob()
{
    const IButton& button = GetButton();
    const bool on = button.GetToggleState();
    // Disabled is tested before hover, so a disabled button under the mouse still shows its
    // disabled knob.
    if (!button.isEnabled())
        return on ? mSwitchDisableActive : mSwitchDisable;
    if (button.IsHovered())
        return on ? mSwitchHoverActive : mSwitchHover;
    return on ? mSwitchActive : mSwitch;
}

void WithToggleSwitch::FeaturePaint(juce::Graphics& g)
{
    ADrawable& knob = CurrentKnob();
    const float scale = knob.FindScaleFactor();
    // The shadow goes first so that the knob covers it, and it follows the shape and scale of the
    // knob chosen for this state.
    if (mShadow.Draws(scale))
        mShadow.DrawForPath(g, knob.GetShapePath().ToPath(), scale);
    knob.Draw(g);
}
} // namespace JuceVelmoraLib
