/*
 * Turns mouse drags into SetValue calls and paints whatever GetValue answers. A press captures the
 * starting value and screen position, each drag event adds its own small step to a running value,
 * and release reads the value back.
 */
#include "jucevelmoralib/src/widgets/sliders/IUncontrolledSlider.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
void IUncontrolledSlider::mouseDown(const juce::MouseEvent& e)
{
    mDragging = true;
    mDragValue = GetValue();
    mLastScreenY = e.getScreenPosition().y;
}

void IUncontrolledSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!mDragging)
        return;
    const int y = e.getScreenPosition().y;
    const int dy = y - mLastScreenY;
    mLastScreenY = y;
    // Screen y grows downwards, so dy is negative on an upward move: from 0.50, ten pixels up give
    // 0.60.
    float v = mDragValue - static_cast<float>(dy) * 0.01f;
    // NaN is handled first because clamping cannot be relied on to remove it.
    v = std::isnan(v) ? 0.0f : std::clamp(v, mBipolar ? -1.0f : 0.0f, 1.0f);
    SetValue(v);
    mDragValue = v;
    repaint();
}

void IUncontrolledSlider::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
    mDragValue = GetValue();
}

void IUncontrolledSlider::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const float v = GetValue();
    const float a = std::fabs(v);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    juce::Rectangle<float> bar;
    if (mOrientation == 0)
    {
        if (mBipolar)
        {
            const float length = a * 0.5f * w;
            bar = {v > 0.0f ? w * 0.5f : w * 0.5f - length, 0.0f, length, h};
        }
        else
            bar = {0.0f, 0.0f, a * w, h};
    }
    else
    {
        if (mBipolar)
        {
            const float length = a * 0.5f * h;
            // Bipolar 0.5 at height 200 gives a length of 50, from y 50 down to the centre at 100.
            bar = {0.0f, v > 0.0f ? h * 0.5f - length : h * 0.5f, w, length};
        }
        else
            bar = {0.0f, h - a * h, w, a * h};
    }
    g.setColour(mFillColour);
    g.fillRect(bar);
    DrawBorder(g);
    DrawText(g);
}
} // namespace JuceVelmoraLib
