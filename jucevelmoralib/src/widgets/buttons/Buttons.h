/*
 * Joins a typed button and a feature into one class at compile time. ButtonComposer overrides the
 * button's virtual steps, runs IButton's part first and the feature's after it, while for values
 * and states the feature is asked first and IButton is the fallback. The feature reaches its
 * button through GetButton.
 */
#pragma once

// The "ibutton" element's buttons: the plain typed button, or a typed button composed with a feature and
// chosen by the element's "type".

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonFeature.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
// Kind tags of the composed buttons.
struct IncrementButton
{};
struct IconButton
{};
struct ToggleSwitch
{};
struct MouseGroupButton
{};

// Feature must derive from ButtonFeature or offer the same hooks, plus a static kType and
// AddAttributes. Kind is not used inside; it only makes the types distinct.
template <class Kind, class Feature>
class ButtonComposer : public IButton, public Feature
{
public:
    template <class... Args>
    explicit ButtonComposer(Args&&... args) : IButton(std::forward<Args>(args)...)
    {
        // Both bases are complete at this point and GetButton already resolves to this class, so
        // the feature may use its button here.
        Feature::AttachFeature();
    }

    IButton& GetButton() override { return *this; }
    const IButton& GetButton() const override { return *this; }

    // The typed button's table, the kind's constant "type", then the feature's attributes.
    const AttributeTable& GetAttributeTable() const override
    {
        // Built on the first call and shared by all buttons of this instantiation, so it must not
        // depend on one instance.
        static const AttributeTable table = [this] {
            AttributeTable t(IButton::GetAttributeTable().GetName(), IButton::GetAttributeTable());
            static const std::string type = Feature::kType;
            t.AddConstantAttribute("type", AttributeValue::RefTo(type));
            Feature::AddAttributes(t);
            return t;
        }();
        return table;
    }

    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override
    {
        IButton::ReadWidgetAttributes(element, style, context);
        Feature::ReadFeatureAttributes(element, style, context);
    }

    void PreparePaint() override
    {
        IButton::PreparePaint();
        Feature::FeaturePreparePaint();
    }

    void PaintComponent(juce::Graphics& g) override
    {
        IButton::PaintComponent(g);
        Feature::FeaturePaint(g);
    }

    void LayoutChildren() override
    {
        IButton::LayoutChildren();
        Feature::FeatureLayout();
    }

    float GetValueForState(bool on) const override
    {
        // Only an empty optional falls through; a feature's 0 is a real answer.
        if (const auto value = Feature::FeatureValueForState(on))
            return *value;
        return IButton::GetValueForState(on);
    }

    bool GetStateFromParam(std::int32_t paramId) override
    {
        // Tests for presence, not truth: a feature that answers false is obeyed.
        if (const auto state = Feature::FeatureStateFromParam(paramId))
            return *state;
        return IButton::GetStateFromParam(paramId);
    }
};

} // namespace JuceVelmoraLib
