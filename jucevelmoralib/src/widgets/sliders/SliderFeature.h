#pragma once

// The base of every feature mixin of a slider, with the default of each hook: a mixin hides the hooks it
// provides; the composer calls them by qualified name in the order of its feature set.

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

namespace JuceVelmoraLib
{
class SliderFeature
{
public:
    virtual const ISlider& GetSlider() const = 0;
    virtual ISlider& GetSlider() = 0;
    // Both coordinates at 2147483647: no position.
    virtual juce::Point<int> GetPopupPosition() const
    {
        return {DeclarativeUI::SmartComponent::kPopupPositionUnset, DeclarativeUI::SmartComponent::kPopupPositionUnset};
    }

    static void AddAttributes(AttributeTable&) {}
    void ReadAttributes(const ISlider::Node*, const std::string&, DeclarativeUI::SShared&,
                        const DeclarativeUI::ParametersAttributes&)
    {
    }
    void UpdateViewFromModel(std::int32_t) {}
    void PaintFeature(juce::Graphics&) {}
    bool HitTest(int, int) { return true; }
    bool HandleMouseEvent(int, const juce::MouseEvent&, std::int32_t&) { return false; }
    bool HandleMouseWheel(const juce::MouseEvent&, const juce::MouseWheelDetails&, std::int32_t&) { return false; }
    float GetDragSensitivity(const juce::MouseEvent&, std::int32_t) { return 1000.0f; }
    SliderOffsetResult OffsetValue(float, float, std::int32_t) { return {-1.0f, false}; }
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>&) {}
    void SetGhostValue(std::int32_t, float) {}

protected:
    SliderFeature() = default;
    ~SliderFeature() = default;
    SliderFeature(const SliderFeature&) = default;
    SliderFeature& operator=(const SliderFeature&) = default;
};
} // namespace JuceVelmoraLib
