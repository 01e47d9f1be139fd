#pragma once

// The "rangeselector" element: a key range laid over a keyboard picture, its child named the selector's name +
// "_Child". Two boundaries bound to a start and a stop parameter are drawn as markers, the keys outside the
// range shaded, and dragged with the mouse without ever crossing. Two optional split parameters drive the
// boundaries from elsewhere: a change of either is copied into its boundary.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class RangeSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // Throws CException on a bad description.
    static RangeSelector* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                 DeclarativeUI::SShared& context);

    // Start above stop, or a value outside [0, 1], builds with a warning.
    RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::int32_t>& paramIds, std::vector<juce::Image> selectorImages);
    ~RangeSelector() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    void PaintOverlay(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // Boundary i (0 start, 1 stop) in the selector's pixels.
    float BoundaryX(int index);
    float GetGrabTolerance() const { return mGrabTolerance; }
    bool IsDragging() const { return mDragging; }
    std::int32_t GetDraggedParam() const { return mDraggedParam; }

    std::optional<std::int32_t> mSplitStopParam;
    std::optional<std::int32_t> mSplitStartParam;
    juce::Colour mSelectorColour {kUnsetColour};

private:
    float Value(int index);
    // The fraction of the child's width at x; 0 when the child has no width to divide by.
    float ValueAt(float x) const;
    void WriteBoundary(std::int32_t paramId, float value);

    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mChild;
    bool mDragging = false;
    std::int32_t mDraggedParam = -1;
    int mReferenceWidth = 1;
    float mGrabTolerance = 10.0f;
    std::vector<juce::Image> mSelectorImages;
};
} // namespace JuceVelmoraLib
