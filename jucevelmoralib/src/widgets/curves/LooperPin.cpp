/*
 * Lets the user drag a loop marker sideways and draws the loop between two such markers. A pin
 * does not move itself here: it turns mouse events into a begin, drag and end sequence on its
 * owner, passing its index and a proposed position, and the owner decides what to do with it. The
 * attributes class reads sizes, colours and loop options from XML and paints with them.
 */
#include "jucevelmoralib/src/widgets/curves/LooperPin.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib
{
LooperPin::Owner::~Owner() = default;

// The owner is kept as a raw pointer and may be null, in which case dragging has no effect;
// otherwise it must outlive the pin's mouse handling.
LooperPin::LooperPin(const std::string& name, int pinIndex, Owner* owner)
    : SmartComponent(name), mPinIndex(pinIndex), mOwner(owner)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

void LooperPin::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Taken before the owner is told, so that a move made in BeginPinDrag cannot shift the base of
    // the drag. It is relative to the parent component.
    mPressPosition = getPosition();
    if (mOwner != nullptr)
        mOwner->BeginPinDrag(mPinIndex);
}

void LooperPin::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // This is the whole distance since the press, not since the last event, so it is added to
    // mPressPosition; adding it to the current position would count earlier movement again.
    // Pressed at x 40 and dragged by 10.6, the pin proposes x 51. The result is not clamped here,
    // so limits are up to the owner.
    const juce::Point<float> offset = e.position - e.mouseDownPosition;
    const juce::Point<int> position(mPressPosition.x + static_cast<int>(std::lround(offset.x)),
                                    mPressPosition.y + static_cast<int>(std::lround(offset.y)));
    if (mOwner != nullptr)
        mOwner->PinDragged(mPinIndex, position);
}

void LooperPin::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (mOwner != nullptr)
        mOwner->EndPinDrag(mPinIndex);
}

void LooperPinAttributes::SetLooperPinAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    // The current field values go in as defaults, and FLT_MAX leaves the size without a practical
    // upper limit.
    mPinSize = XMLUtils::GetOptionalAttributeWithMax<float>("pin-size", node, style, mPinSize, constants, FLT_MAX);
    mPinColour = AColour::GetOptionalColourAttribute("pin-color", node, style, context, mPinColour);
    mLoopColour = AColour::GetOptionalColourAttribute("loop-color", node, style, context, mLoopColour);
    mSupportEmptyLoop = XMLUtils::GetOptionalBoolAttribute("support-empty-loop", node, style, mSupportEmptyLoop,
                                                           constants);
    mLoopOnLastPoint = XMLUtils::GetOptionalBoolAttribute("loop-on-last-point", node, style, mLoopOnLastPoint,
                                                          constants);
    mPinLineSize = XMLUtils::GetOptionalAttributeWithMax<float>("pin-line-size", node, style, mPinLineSize, constants,
                                                                FLT_MAX);
}

void LooperPinAttributes::PaintLoopRegion(const juce::Component& startPin, const juce::Component& endPin,
                                          juce::Graphics& g, float height, float top) const
{
    const float x0 = float(startPin.getX());
    const float w = float(startPin.getWidth());
    const float h = float(startPin.getHeight());
    // The loop runs from the left edge of the start pin to the right edge of the end pin: with
    // pins 8 wide at x 10 and 50 it spans 10 to 58. An end pin too far left gives x1 equal to x0,
    // so the width is never negative.
    const float x1 = std::max(x0, float(endPin.getX()) + w);
    g.setColour(mLoopColour);
    g.fillRect(juce::Rectangle<float>(x0, top + h / 2.0f, x1 - x0, height));
    g.setColour(mPinColour);
    g.drawLine(x0, top, x0, 2.0f * top + height, mPinLineSize);
    g.drawLine(x1, top, x1, 2.0f * top + height, mPinLineSize);
    juce::Path marks;
    // The triangles point inwards, towards each other, each with its upright side on its loop
    // line.
    marks.addTriangle(x0, top, x0 + w, top + h / 2.0f, x0, top + h);
    marks.addTriangle(x1, top, x1 - w, top + h / 2.0f, x1, top + h);
    g.fillPath(marks);
}
} // namespace JuceVelmoraLib
