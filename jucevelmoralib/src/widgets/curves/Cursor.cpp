/*
 * Shows a normalised parameter value as a bar on a track and turns drags on the bar or its
 * selector child into parameter steps. The flow is one way round: DragTo writes to the controller,
 * and the stored value and the geometry change only when UpdateViewFromModel reads the controller
 * back. LayoutCursor sets the sizes and then UpdatePositions places bar, overlay and selector,
 * which needs those sizes. Events on the selector arrive through the listener callbacks and are
 * converted to the cursor's coordinates before they join the same drag path.
 */
#include "jucevelmoralib/src/widgets/curves/Cursor.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
// The place recorded with the margin errors.
constexpr const char* kSetAttributesLocation = "Velmora::JuceVelmoraLib::Cursor::SetAttributes";

constexpr float kLargest = std::numeric_limits<float>::max();

// c kept within [low, high]; high wins when the track is shorter than the object.
float Limit(float c, float low, float high)
{
    return std::min(std::max(c, low), high);
}
} // namespace

Cursor* Cursor::Create(const rapidxml::xml_node<char>* node, const std::string& title, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    std::int32_t id = parameters.mParamId;
    // An explicit "param" attribute wins; without it the first entry of the id list is taken, if
    // there is one.
    if (node->first_attribute("param") == nullptr && !parameters.mParamIds.empty())
        id = parameters.mParamIds.front();
    // Held by a unique_ptr until the end because SetAttributes can throw; the released pointer
    // belongs to the caller.
    auto cursor = std::make_unique<Cursor>(title, parameters.mGenerator, id);
    cursor->SetAttributes(node, context);
    DeclarativeUI::ApplyParametersAttributes(*cursor, *cursor, nullptr, parameters);
    return cursor.release();
}

Cursor::Cursor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), ISmartComponentListener(name), mParamId(paramId)
{
}

// The selector must not keep a listener that no longer exists.
Cursor::~Cursor()
{
    if (mSelector != nullptr)
        mSelector->RemoveListener(this);
}

void Cursor::SetAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    mHorizontal = XMLUtils::GetOptionalBoolAttribute("horizontal", node, style, false, constants);
    const auto length = [&](const char* name, float fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(name, node, style, fallback, constants, kLargest);
    };
    mMarginTop = length("margin-top", 0.0f);
    mMarginBottom = length("margin-bottom", 0.0f);
    mMarginLeft = length("margin-left", 0.0f);
    mMarginRight = length("margin-right", 0.0f);
    mThickness = length("cursor-thickness", 5.0f);
    mCornerSize = length("cursor-corner-size", 0.0f);
    mCursorColour = AColour::GetOptionalColourAttribute("cursor-color", node, style, context, mCursorColour);
    mSelectorHoverOnly = XMLUtils::GetOptionalBoolAttribute("selector-hover-only", node, style, false, constants);
    mClampToEdges = XMLUtils::GetOptionalBoolAttribute("selector-clamp-to-edges", node, style, false, constants);
    mOverlayColour = AColour::GetOptionalColourAttribute("upper-overlay-color", node, style, context, mOverlayColour);
    // UpdatePositions and DragTo read only the two margins along the drag axis, so a margin across
    // it would have no effect; it is reported as an error instead.
    if (mHorizontal && (mMarginTop > 0.0f || mMarginBottom > 0.0f))
        throw Velmora::CException(
            GetNameUtf8() + ": you cannot use margin-top or margin-bottom attr if cursor drag direction is horizontal",
            kSetAttributesLocation, 264);
    if (!mHorizontal && (mMarginLeft > 0.0f || mMarginRight > 0.0f))
        throw Velmora::CException(
            GetNameUtf8() + ": you cannot use margin-left or margin-right attr if cursor drag direction is vertical",
            kSetAttributesLocation, 269);
    // Reads the starting value. The bar gets its size later, in LayoutCursor, which also places it
    // again.
    UpdateViewFromModel(mParamId);
}

// Looks up the selector by name once the children exist. It is optional, so each use of mSelector
// elsewhere tests for null.
void Cursor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The old registration is dropped before the new lookup, so a repeated call does not register
    // this listener twice.
    if (mSelector != nullptr)
        mSelector->RemoveListener(this);
    mSelector = FindChild(GetNameUtf8() + kSelectorSuffix, false);
    if (mSelector != nullptr)
    {
        mSelector->AddListener(this);
        if (mSelectorHoverOnly)
            mSelector->setVisible(false);
    }
    // The selector has only now been found, so it has to be moved to the current value here.
    LayoutCursor();
}

void Cursor::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    LayoutCursor();
}

// Sets the sizes that follow from the component size and scale: the bar spans the full extent
// across the drag axis and its scaled thickness along it. The overlay's extent along the axis is
// left to UpdatePositions.
void Cursor::LayoutCursor()
{
    const float s = GetScaleFactor();
    const float w = float(getWidth());
    const float h = float(getHeight());
    if (mHorizontal)
    {
        mCursorBounds.setSize(s * mThickness, h);
        mOverlayBounds.setHeight(h);
    }
    else
    {
        mCursorBounds.setSize(w, s * mThickness);
        mOverlayBounds.setWidth(w);
    }
    UpdatePositions();
}

// Maps mValue to the track, which runs from a to b between the scaled margins, with c as the place
// of the value. Horizontally, width 200 with margins of 10 and value 0.25 gives a = 10, b = 190
// and c = 55; the overlay then covers 55 to 190, and a bar 5 thick starts at 52.5.
void Cursor::UpdatePositions()
{
    const float s = GetScaleFactor();
    const float v = mValue;
    if (mHorizontal)
    {
        const float a = s * mMarginLeft;
        const float b = float(getWidth()) - s * mMarginRight;
        const float c = (b - a) * v + a;
        // With margins wider than the component, b lies left of a and c can pass b; the minimum
        // here and the maximum below then give an empty overlay, not a negative width.
        const float overlayX = std::min(c, b);
        mOverlayBounds.setX(overlayX);
        mOverlayBounds.setWidth(std::max(0.0f, b - overlayX));
        const float half = mCursorBounds.getWidth() / 2.0f;
        // With clamping the whole bar stays on the track, not just its centre: at value 0 in the
        // example above it covers 10 to 15 and not 7.5 to 12.5.
        const float m = mClampToEdges ? Limit(c, a + half, b - half) : c;
        mCursorBounds.setX(m - half);
        if (mSelector != nullptr)
        {
            // The selector is limited by its own half width, so near the ends its centre can
            // differ from the bar's.
            const float selectorHalf = float(mSelector->getWidth()) / 2.0f;
            const float x = mClampToEdges ? Limit(c, a + selectorHalf, b - selectorHalf) : c;
            mSelector->setCentrePosition(juce::roundToInt(x), mSelector->getBounds().getCentreY());
        }
    }
    else
    {
        const float a = s * mMarginTop;
        const float b = float(getHeight()) - s * mMarginBottom;
        // Screen y grows downwards, so the value is inverted: with height 100 and no margins, 0.25
        // puts the bar at y = 75, and the overlay covers 75 to 100.
        const float c = (b - a) * (1.0f - v) + a;
        const float overlayY = std::min(c, b);
        mOverlayBounds.setY(overlayY);
        mOverlayBounds.setHeight(std::max(0.0f, b - overlayY));
        const float half = mCursorBounds.getHeight() / 2.0f;
        const float m = mClampToEdges ? Limit(c, a + half, b - half) : c;
        mCursorBounds.setY(m - half);
        if (mSelector != nullptr)
        {
            const float selectorHalf = float(mSelector->getHeight()) / 2.0f;
            const float y = mClampToEdges ? Limit(c, a + selectorHalf, b - selectorHalf) : c;
            mSelector->setCentrePosition(mSelector->getBounds().getCentreX(), juce::roundToInt(y));
        }
    }
}

// The id passed in is ignored; the cursor reads its own parameter. This is the one place that
// assigns mValue.
void Cursor::UpdateViewFromModel(std::int32_t)
{
    const float read = GetParamController(mParamId).GetValue();
    // NaN would pass through the clamp and also differ from itself in the test below, causing a
    // repaint on each call, so it is read as 0.
    const float v = std::isfinite(read) ? std::clamp(read, 0.0f, 1.0f) : 0.0f;
    if (v == mValue)
        return;
    mValue = v;
    UpdatePositions();
    repaint();
}

void Cursor::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    // The overlay goes first so that the bar is painted over its edge.
    g.setColour(mOverlayColour);
    g.fillRect(mOverlayBounds);
    g.setColour(mCursorColour);
    const float corner = GetScaleFactor() * mCornerSize;
    if (corner > 0.0f)
        g.fillRoundedRectangle(mCursorBounds, corner);
    else
        g.fillRect(mCursorBounds);
}

// Limits the mouse to the smallest rectangle around bar and selector; elsewhere on the track
// clicks pass to what lies behind. JUCE reaches a child only through its parent's hit test, so the
// selector's bounds must be included for it to get events. Its visibility is not checked: the area
// of a hidden selector still counts, which lets the pointer reveal it.
bool Cursor::hitTest(int x, int y)
{
    juce::Rectangle<float> area = mCursorBounds;
    if (mSelector != nullptr)
    {
        const juce::Rectangle<float> selector = mSelector->getBounds().toFloat();
        area = area.isEmpty() ? selector : (selector.isEmpty() ? area : area.getUnion(selector));
    }
    return area.contains(float(x), float(y));
}

juce::MouseCursor Cursor::ResizeCursor() const
{
    return mHorizontal ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor;
}

// Divides the track into n equal steps and picks the nearest. With width 200, margins of 10 and 5
// items, n is 4 and a step is 45 pixels, so x = 80 gives 70 / 45 = 1.56, step 2 and value 0.5.
// Positions beyond the ends give the first or last step.
void Cursor::DragTo(juce::Point<float> position)
{
    IParameterController& controller = GetParamController(mParamId);
    const int n = controller.GetItemCount() - 1;
    // A single item, or none, leaves nothing to choose and would make the step division fail.
    if (n <= 0)
        return;
    const float s = GetScaleFactor();
    float p = 0.0f;
    if (mHorizontal)
    {
        const float track = float(getWidth()) - s * mMarginLeft - s * mMarginRight;
        // Written as a negation so that a NaN track is refused too.
        if (!(track > 0.0f))
            return;
        p = (position.x - s * mMarginLeft) / (track / float(n));
    }
    else
    {
        const float track = float(getHeight()) - s * mMarginTop - s * mMarginBottom;
        if (!(track > 0.0f))
            return;
        // Counted from the lower end of the track: y at the bottom margin gives 0, y at the top
        // margin gives n.
        p = (track + s * mMarginTop - position.y) / (track / float(n));
    }
    if (!std::isfinite(p))
        return;
    const int k = std::clamp(int(std::lround(p)), 0, n);
    const float value = float(k) / float(n);
    // Moves within the current step end here, so they open no edit gesture.
    if (value == controller.GetValue())
        return;
    controller.BeginEdit();
    controller.SetValue(value, true);
    controller.EndEdit();
}

juce::Point<int> Cursor::RestorePoint(juce::Point<float> position) const
{
    const juce::Point<float> centre = mCursorBounds.getCentre();
    const juce::Point<float> local = mHorizontal ? juce::Point<float>(centre.x, position.y)
                                                 : juce::Point<float>(position.x, centre.y);
    return localPointToGlobal(local).roundToInt();
}

void Cursor::StartDrag(const juce::MouseEvent& e)
{
    if (DeclarativeUI::IPointer* pointer = DeclarativeUI::GetGuiServices().mPointer)
        pointer->StartUnboundedMovement(e.source);
}

// The event may come from the selector, so its position is converted before RestorePoint treats it
// as the cursor's own.
void Cursor::EndDrag(const juce::MouseEvent& e)
{
    RestoreMousePosition(e, RestorePoint(e.getEventRelativeTo(this).position));
}

void Cursor::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    setMouseCursor(ResizeCursor());
    if (mSelectorHoverOnly && mSelector != nullptr)
        mSelector->setVisible(true);
}

void Cursor::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    // Moving onto the selector child also counts as leaving the cursor; the hit test keeps the
    // selector visible in that case.
    if (mSelectorHoverOnly && mSelector != nullptr && !hitTest(e.x, e.y))
        mSelector->setVisible(false);
}

void Cursor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    StartDrag(e);
}

void Cursor::mouseDrag(const juce::MouseEvent& e)
{
    DragTo(e.position);
    SmartComponent::mouseDrag(e);
}

void Cursor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    EndDrag(e);
}

void Cursor::onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr || component != mSelector.getComponent())
        return;
    // A child shows its own mouse cursor, so the resize shape set on the parent has to be set here
    // as well.
    component->setMouseCursor(ResizeCursor());
}

void Cursor::onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr || component != mSelector.getComponent())
        return;
    component->setMouseCursor(juce::MouseCursor::NormalCursor);
    // hitTest expects the cursor's coordinates, while the event is relative to the selector.
    const juce::Point<int> inside = e.getEventRelativeTo(this).getPosition();
    if (mSelectorHoverOnly && !hitTest(inside.x, inside.y))
        component->setVisible(false);
}

void Cursor::onMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (component != nullptr && component == mSelector.getComponent())
        StartDrag(e);
}

void Cursor::onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (component != nullptr && component == mSelector.getComponent())
        EndDrag(e);
}

void Cursor::onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (component != nullptr && component == mSelector.getComponent())
        DragTo(e.getEventRelativeTo(this).position);
}

// Drops the pointer while the selector is going away, so the destructor does not try to unregister
// from it.
void Cursor::onComponentBeingDeleted(DeclarativeUI::SmartComponent* component)
{
    if (component == mSelector.getComponent())
        mSelector = nullptr;
}
} // namespace JuceVelmoraLib
