#pragma once

#include "jucevelmoralib/src/Utils/BasicShared.h"
#include "jucevelmoralib/src/DeclarativeUI/IComponentFX.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// The ordered effects of one widget, declared by its attributes "fx1", "fx2", ... and owned by it.
class ComponentFXStack
{
public:
    using Node = rapidxml::xml_node<char>;

    // The effects the node declares, or none when it has no "fx1". An unknown type or a bad attribute throws
    // CException, and nothing is kept.
    static std::unique_ptr<ComponentFXStack> InitFromXML(DeclarativeUI::SmartComponent& component, const Node* node,
                                                         const Node* fallback, const BasicShared& context);
    // A new effect of the named class for the widget, with the class defaults; null for another name.
    static std::unique_ptr<IComponentFX> MakeEffect(const std::string& name, DeclarativeUI::SmartComponent& component);

    // Appends a copy of every effect to the target's stack, made first when the target has none.
    void CopyTo(std::unique_ptr<ComponentFXStack>& targetStack, DeclarativeUI::SmartComponent& target) const;

    void Append(std::unique_ptr<IComponentFX> effect);
    const std::vector<std::unique_ptr<IComponentFX>>& GetEffects() const { return mEffects; }
    // The effects follow these outlines of the widget's drawable.
    void SetOutlines(const FXOutlines& outlines);

    // The union of the widget's bounds and every effect's bounds, in the widget's coordinates.
    juce::Rectangle<int> GetPaintArea(const juce::Component& component) const;
    // Applies the effects of the layer, in order, for the paint area.
    void ApplyLayer(juce::Graphics& g, int layer, juce::Rectangle<int> area);

private:
    std::vector<std::unique_ptr<IComponentFX>> mEffects;
};
} // namespace JuceVelmoraLib
