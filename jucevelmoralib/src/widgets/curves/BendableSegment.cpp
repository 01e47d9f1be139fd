/*
 * A small draggable handle that stores the curvature of one curve segment and reports its mouse
 * gestures to an Owner. A press sets the anchor that Bend measures from, and drags are only
 * forwarded: the curvature changes when Bend or SetCurve is called. Bend and the double click both
 * go through SetCurve, which keeps the value finite and within the owner's limit. The owner may be
 * null; the handle then still stores and paints, but notifies nobody.
 */
#include "jucevelmoralib/src/widgets/curves/BendableSegment.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
BendableSegment::Owner::~Owner() = default;
bool BendableSegment::Owner::SegmentHook()
{
    return false;
}
float BendableSegment::Owner::GetMaxCurve()
{
    return 0.95f;
}
void BendableSegment::Owner::SegmentMouseUp(BendableSegment&, int, juce::Point<int>, const juce::MouseEvent&) {}
void BendableSegment::Owner::SegmentMouseDown(BendableSegment&, int, juce::Point<int>, const juce::MouseEvent&) {}
void BendableSegment::Owner::SegmentHook1() {}
void BendableSegment::Owner::SegmentHook2() {}
void BendableSegment::Owner::SegmentHook3() {}

BendableSegment::BendableSegment(const std::string& name, Owner* owner, int index)
    : SmartComponent(name), mOwner(owner), mIndex(index)
{
    setBounds(0, 0, 26, 38);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

juce::Colour BendableSegment::Lightened(juce::Colour colour)
{
    // The cast truncates: channel 0 gives 255 - 182.14 = 72.86, stored as 72, while 255 stays 255.
    const auto channel = [](juce::uint8 c) { return static_cast<juce::uint8>(255.0f - float(255 - c) * 0.71428573f); };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

void BendableSegment::SetCurve(float curvature)
{
    // The absolute value keeps the bounds of the clamp in order even if an owner returns a
    // negative maximum.
    const float limit = mOwner != nullptr ? std::abs(mOwner->GetMaxCurve()) : 0.95f;
    // Tested before the clamp, which would let NaN through.
    if (!std::isfinite(curvature))
        curvature = 0.0f;
    mCurve = std::clamp(curvature, -limit, limit);
}

// Moves the curvature in logarithmic space, so equal drags scale 1 + |curvature| by equal factors.
// From 0, a coarse drag 10 pixels up gives e = 0.2, and a segment that rises on screen ends at
// exp(-0.2) - 1 = -0.18. The segment spans points mIndex and mIndex + 1, so the owner must know
// both.
void BendableSegment::Bend(int offset, bool fine)
{
    const float e = float(mAnchor - offset) / (fine ? 500.0f : 50.0f);
    // The anchor advances on each call, even at the limit, so a drag back from the limit takes
    // effect at once.
    mAnchor = offset;
    float l = e;
    // Screen y grows downwards: a smaller y on the left means a falling segment, for which the
    // direction is reversed.
    if (mOwner != nullptr && mOwner->GetPointY(mIndex) < mOwner->GetPointY(mIndex + 1))
        l = -e;
    const float c = mCurve;
    if (c >= 0.0f)
        SetCurve(std::expm1(std::log1p(c) - l));
    else
        SetCurve(-std::expm1(std::log1p(-c) + l));
}

void BendableSegment::SetColour(juce::Colour colour)
{
    if (mColour == colour)
        return;
    mColour = colour;
    repaint();
}

void BendableSegment::SetArrowsOnlyOnHover(bool onlyOnHover)
{
    if (mArrowsOnlyOnHover == onlyOnHover)
        return;
    mArrowsOnlyOnHover = onlyOnHover;
    repaint();
}

void BendableSegment::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void BendableSegment::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void BendableSegment::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    mDragging = true;
    if (DeclarativeUI::IPointer* pointer = DeclarativeUI::GetGuiServices().mPointer)
        pointer->StartUnboundedMovement(e.source);
    mAnchor = static_cast<int>(std::lround(e.position.y - e.mouseDownPosition.y));
    if (mOwner != nullptr)
        mOwner->SegmentMouseDown(*this, mIndex, e.getPosition(), e);
}

void BendableSegment::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (mOwner != nullptr)
        mOwner->SegmentDragged(*this, mIndex, e.getPosition(), e);
}

void BendableSegment::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    mDragging = false;
    // The handle's present centre is used, so the pointer lands where the drag has left the
    // handle.
    RestoreMousePosition(e, getScreenBounds().getCentre());
    if (mOwner != nullptr)
        mOwner->SegmentMouseUp(*this, mIndex, e.getPosition(), e);
}

void BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    // Reset before the owner is told, so its callbacks already read 0 from GetCurve.
    SetCurve(0.0f);
    if (mOwner == nullptr)
        return;
    mOwner->CurveReset(mIndex);
    mOwner->LayoutSegment(mIndex);
    mOwner->SegmentReset(mIndex, true);
}

void BendableSegment::PaintComponent(juce::Graphics& g)
{
    const float w = float(getWidth());
    const float h = float(getHeight());
    const float disc = w * 0.28846154f;
    g.setColour(Lightened(mColour));
    g.fillEllipse(w * 0.5f - disc * 0.5f, h * 0.5f - disc * 0.5f, disc, disc);
    // mDragging keeps the arrows up while a drag takes the pointer off the handle.
    if (mArrowsOnlyOnHover && !mDragging && !isMouseOver())
        return;
    // Sizes follow the width alone: at width 26 the gap is 7, the arrow height 5.85 and its half
    // base 3.25.
    const float gap = w * 0.26923078f;
    const float apex = w * 0.225f;
    const float half = w * 0.125f;
    juce::Path arrows;
    arrows.addTriangle(w * 0.5f, h * 0.5f - gap - apex, w * 0.5f - half, h * 0.5f - gap, w * 0.5f + half,
                       h * 0.5f - gap);
    arrows.addTriangle(w * 0.5f, h * 0.5f + gap + apex, w * 0.5f - half, h * 0.5f + gap, w * 0.5f + half,
                       h * 0.5f + gap);
    g.setColour(mColour);
    g.fillPath(arrows);
}
} // namespace JuceVelmoraLib
