#pragma once

// A slider bound to no parameter: it asks its subclass for the value, reports drags back to it (0.01 per pixel
// of upward travel, whatever the orientation) and paints the value as a filled bar.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

namespace JuceVelmoraLib
{
class IUncontrolledSlider : public DeclarativeUI::SmartComponent
{
public:
    explicit IUncontrolledSlider(const std::string& name) : SmartComponent(name) {}

    virtual float GetValue() = 0;
    virtual void SetValue(float value) = 0;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;

protected:
    float mValue = 0.0f;
    // Values -1..1 drawn from the centre instead of 0..1 from the edge.
    bool mBipolar = false;
    // 0 horizontal, any other value vertical.
    int mOrientation = 0;
    juce::Colour mFillColour {0xFF00FFFFu};
    bool mDragging = false;
    float mDragValue = -1.0f;
    int mLastScreenY = 0;
};
} // namespace JuceVelmoraLib
