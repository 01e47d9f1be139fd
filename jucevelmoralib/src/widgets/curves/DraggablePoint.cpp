/*
 * Turns mouse input on one small component into callbacks to an Owner, and paints that component
 * from a PointStyle. SetPointAttributes fills the owner's style from XML, the constructor copies
 * it into the point, and ApplyPointStyle brings in a later one. A press records the centre and
 * drags report that centre plus the mouse offset; the handle then moves only if the owner answers
 * with SetCentre or its one-axis variants. Enter and exit start a timer that steps mDiameter
 * between two sizes, and PaintComponent builds its geometry from that diameter and the component's
 * size.
 */
#include "jucevelmoralib/src/widgets/curves/DraggablePoint.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Diameters for a component kReferenceSize (26) pixels high. Users multiply them by height / 26,
// so at 52 pixels the point rests at 20.8 and grows to 31.2.
constexpr float kGrownDiameter = 15.6f;
constexpr float kRestDiameter = 10.4f;
constexpr int kHoverTickMs = 20;

juce::uint8 RoundedAlpha(float alpha)
{
    // Written as a negated test so that NaN, which fails the comparison, also gives 0 and does not
    // reach lround.
    if (!(alpha > 0.0f))
        return 0;
    return alpha >= 255.0f ? 255 : static_cast<juce::uint8>(std::lround(alpha));
}
} // namespace

DraggablePoint::Owner::~Owner() = default;
// Empty defaults: an owner has to implement PointDragged and overrides the others as it needs
// them.
void DraggablePoint::Owner::PointMouseUp(DraggablePoint&, int, juce::Point<int>, const juce::MouseEvent&) {}
void DraggablePoint::Owner::PointMouseDown(DraggablePoint&, int, juce::Point<int>, const juce::MouseEvent&) {}
void DraggablePoint::Owner::PointDoubleClicked(DraggablePoint&, int, const juce::MouseEvent&) {}
void DraggablePoint::Owner::PointMouseEnter(DraggablePoint&, int, const juce::MouseEvent&) {}
void DraggablePoint::Owner::PointMouseExit(DraggablePoint&, int, const juce::MouseEvent&) {}
void DraggablePoint::Owner::PointMouseWheelMove(DraggablePoint&, int, const juce::MouseEvent&,
                                                const juce::MouseWheelDetails&)
{
}
float DraggablePoint::Owner::GetLastPointPosition()
{
    return 0.0f;
}

// Writes only mPointStyle, so points that already exist keep their own copy until ApplyPointStyle
// is called on them.
void DraggablePoint::Owner::SetPointAttributes(const Node* element, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    const auto find = [&](const char* name) { return XMLUtils::FindAttribute(name, element, style); };
    // A missing attribute leaves the target as it was. The ring, shadow and dot colours are
    // therefore set to a default just before their lookup, while pt-color and pt-fill-color keep
    // what the style held before the call.
    const auto colour = [&](const char* name, juce::Colour& target) {
        if (const auto* attribute = find(name))
            target = AColour::GetColourFromAttribute(attribute, context);
    };
    const auto flag = [&](const char* name) {
        return XMLUtils::GetOptionalBoolAttribute(name, element, style, false, context.mDoubleConstants);
    };
    const auto number = [&](const char* name, float fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(name, element, style, fallback, context.mDoubleConstants,
                                                            FLT_MAX);
    };
    PointStyle& s = mPointStyle;
    // A missing attribute reads as a circle. A value other than the two names leaves mShape
    // unchanged.
    const std::string shape = XMLUtils::GetOptionalStringAttribute(context, "pt-shape", element, style, "circle");
    if (shape == "circle")
        s.mShape = 0;
    else if (shape == "square")
        s.mShape = 1;
    colour("pt-color", s.mColour);
    colour("pt-fill-color", s.mFillColour);
    s.mFlat = flag("flat-design");
    s.mImagePath = XMLUtils::GetOptionalStringAttribute(context, "pt-img", element, style, "");
    s.mFilled = flag("pt-fill");
    s.mRing = flag("circled-pt");
    // kUnset makes PaintComponent draw the ring in the point colour.
    s.mRingColour = juce::Colour(PointStyle::kUnset);
    colour("circled-pt-color", s.mRingColour);
    s.mShowImage = flag("diplay-pt-img");
    s.mOnlyOnHover = flag("display-pt-on-hover");
    s.mShadow = flag("display-pt-shadow");
    s.mShadowColour = juce::Colour(0xFF000000u);
    colour("pt-shadow-color", s.mShadowColour);
    // The fallback of 1.5 holds for styles read here; a default-constructed PointStyle has a
    // shadow size of 0.
    s.mShadowSize = number("pt-shadow-size", 1.5f);
    s.mShadowX = number("pt-shadow-x", 0.0f);
    s.mShadowY = number("pt-shadow-y", 0.0f);
    s.mBorderThickness = number("pt-border-thickness", 2.0f);
    s.mDotColour = juce::Colour(0x00000000u);
    colour("pt-dot-color", s.mDotColour);
    s.mDotSize = number("pt-dot-size", 0.0f);
}

DraggablePoint::DraggablePoint(const std::string& name, Owner* owner, int index, juce::Point<int> centre)
    : SmartComponent(name), mOwner(owner), mIndex(index)
{
    // The size has to be set first, because SetCentre subtracts half the current width: centre
    // (50, 40) gives the top left corner (37, 27).
    setSize(kReferenceSize, kReferenceSize);
    SetCentre(centre.x, centre.y);
    // The point draws its text itself (see PaintComponent), never through its drawable.
    SetTextDisplay(false);
    SetRepaintsOnMouseActivity(true);
    // Without an owner the point keeps the PointStyle defaults, and the mouse handlers skip their
    // callbacks.
    if (owner != nullptr)
        ApplyPointStyle(owner->mPointStyle);
}

DraggablePoint::~DraggablePoint()
{
    // Stopped here, while the members that timerCallback uses still exist.
    stopTimer();
}

// Replaces the whole style, so changes made to single fields with SetRing, SetFill and the like
// are lost when the new style differs.
void DraggablePoint::ApplyPointStyle(const PointStyle& style)
{
    if (style == mStyle)
        return;
    // Compared before mStyle is overwritten below, so that the image is loaded again only when its
    // path differs.
    if (style.mImagePath != mStyle.mImagePath)
    {
        if (style.mImagePath.empty())
            RemoveImage("bg-image");
        else
            SetImagePathAndLoad("bg-image", style.mImagePath);
    }
    mStyle = style;
    repaint();
}

void DraggablePoint::SetPointColour(juce::Colour colour)
{
    if (mStyle.mColour == colour)
        return;
    mStyle.mColour = colour;
    repaint();
}

void DraggablePoint::SetFill(bool filled, juce::Colour fillColour)
{
    if (mStyle.mFilled == filled && mStyle.mFillColour == fillColour)
        return;
    mStyle.mFilled = filled;
    mStyle.mFillColour = fillColour;
    repaint();
}

void DraggablePoint::SetRing(bool ring)
{
    if (mStyle.mRing == ring)
        return;
    mStyle.mRing = ring;
    repaint();
}

void DraggablePoint::SetBorderThickness(float thickness)
{
    if (mStyle.mBorderThickness == thickness)
        return;
    mStyle.mBorderThickness = thickness;
    repaint();
}

void DraggablePoint::SetInnerDot(juce::Colour colour, float size)
{
    mStyle.mDotColour = colour;
    mStyle.mDotSize = size;
    repaint();
}

void DraggablePoint::SetSelected(bool selected)
{
    if (mSelected == selected)
        return;
    mSelected = selected;
    repaint();
}

// Owner does not derive from Component, so the cast looks for one in the object behind the
// pointer; a null owner fails it too. The parent's size then stands in, and with neither the
// result is 0 by 0, which callers must handle.
juce::Point<int> DraggablePoint::OwnerSize() const
{
    if (const auto* component = dynamic_cast<const juce::Component*>(mOwner))
        return {component->getWidth(), component->getHeight()};
    if (const auto* parent = getParentComponent())
        return {parent->getWidth(), parent->getHeight()};
    return {0, 0};
}

// Limits a centre to the owner's area, both edges included: in an owner of 200 by 100, (-5, 120)
// becomes (0, 100). The max calls keep the upper bound from falling below 0, as std::clamp
// requires; an unknown size gives (0, 0).
juce::Point<int> DraggablePoint::Clamped(juce::Point<int> position) const
{
    const juce::Point<int> size = OwnerSize();
    return {std::clamp(position.x, 0, std::max(size.x, 0)), std::clamp(position.y, 0, std::max(size.y, 0))};
}

void DraggablePoint::StoreRelative(int x, int y)
{
    const juce::Point<int> size = OwnerSize();
    // A zero size would divide by zero, so the previous fractions stay. In an owner 200 pixels
    // wide, x 50 is stored as 0.25.
    if (size.x > 0 && size.y > 0)
        mRelative = {float(x) / float(size.x), float(y) / float(size.y)};
}

void DraggablePoint::SetCentre(int x, int y)
{
    StoreRelative(x, y);
    const int half = getWidth() / 2;
    setTopLeftPosition(x - half, y - half);
}

// Moves one axis and leaves the other's pixel position and fraction alone, with the same size
// check as StoreRelative.
void DraggablePoint::SetCentreX(int x)
{
    const juce::Point<int> size = OwnerSize();
    if (size.x > 0 && size.y > 0)
        mRelative.x = float(x) / float(size.x);
    setTopLeftPosition(x - getWidth() / 2, getY());
}

void DraggablePoint::SetCentreY(int y)
{
    const juce::Point<int> size = OwnerSize();
    if (size.x > 0 && size.y > 0)
        mRelative.y = float(y) / float(size.y);
    setTopLeftPosition(getX(), y - getWidth() / 2);
}

// Adds back the truncated half that SetCentre took off, so the pair round-trips exactly for odd
// widths too. Half the width serves both axes, which relies on the component being square.
juce::Point<int> DraggablePoint::GetCentre() const
{
    const int half = getWidth() / 2;
    return {getX() + half, getY() + half};
}

// The drag flag keeps the point highlighted while a held mouse button takes the pointer off it.
bool DraggablePoint::IsHot() const
{
    return mDragging || isMouseOver();
}

void DraggablePoint::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    if (mOwner != nullptr)
        mOwner->PointMouseEnter(*this, mIndex, e);
    // The two flags exclude each other. If the pointer returns while the point is still shrinking,
    // the running timer simply reverses from the current diameter.
    mGrowing = true;
    mShrinking = false;
    if (!isTimerRunning())
        startTimer(kHoverTickMs);
}

void DraggablePoint::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    if (mOwner != nullptr)
        mOwner->PointMouseExit(*this, mIndex, e);
    mShrinking = true;
    mGrowing = false;
    if (!isTimerRunning())
        startTimer(kHoverTickMs);
}

void DraggablePoint::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    mDragging = true;
    // Stored unclamped, and before the callback, so an owner that reads mDragStart there sees this
    // press. The callback itself gets the clamped position.
    mDragStart = GetCentre();
    if (mOwner != nullptr)
        mOwner->PointMouseDown(*this, mIndex, Clamped(mDragStart), e);
}

void DraggablePoint::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // Both positions are relative to this component, so their difference remains the full distance
    // from the press even after the owner has moved the point.
    const juce::Point<float> offset = e.position - e.mouseDownPosition;
    int dx = static_cast<int>(std::lround(offset.x));
    int dy = static_cast<int>(std::lround(offset.y));
    // Ctrl quarters the whole offset since the press, not just the newest step, and the cast drops
    // the fraction: 7 pixels become 1, and -7 become -1. Pressing Ctrl 40 pixels into a drag
    // brings the reported offset back to 10.
    if (e.mods.isCtrlDown())
    {
        dx = static_cast<int>(float(dx) * 0.25f);
        dy = static_cast<int>(float(dy) * 0.25f);
    }
    if (mOwner != nullptr)
        mOwner->PointDragged(*this, mIndex, Clamped(mDragStart + juce::Point<int>(dx, dy)), e);
}

void DraggablePoint::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    mDragging = false;
    // Reports where the owner has left the point, which can differ from the pointer's position if
    // the owner limited the drag.
    if (mOwner != nullptr)
        mOwner->PointMouseUp(*this, mIndex, Clamped(GetCentre()), e);
}

void DraggablePoint::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (mOwner != nullptr)
        mOwner->PointDoubleClicked(*this, mIndex, e);
}

void DraggablePoint::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // JUCE's base implementation passes the wheel event up to the parent component, so the parent
    // sees it in addition to the owner callback below.
    juce::Component::mouseWheelMove(e, wheel);
    if (mOwner != nullptr)
        mOwner->PointMouseWheelMove(*this, mIndex, e, wheel);
}

// Ignores the coordinates: the entire square takes the mouse, corners outside the circle included.
// Returning false lets clicks fall through to whatever lies beneath, unless IsEnabledForMouse
// keeps a disabled point responsive.
bool DraggablePoint::hitTest(int, int)
{
    const bool enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
    return enabled || IsEnabledForMouse();
}

void DraggablePoint::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // A layout puts the point back at its resting diameter for the new height. A growth in
    // progress carries on from there at the next tick.
    mDiameter = float(getHeight()) / float(kReferenceSize) * kRestDiameter;
}

// One animation step of a whole pixel, whatever the scale, clamped at the target. At 26 pixels
// high, growth runs 10.4, 11.4 and so on to 15.4, then 16.4 is cut to 15.6: six ticks, about 120
// ms. The timer stops once neither flag is set, and the repaint after that still draws the final
// size.
void DraggablePoint::timerCallback()
{
    const float e = float(getHeight()) / float(kReferenceSize);
    if (mGrowing)
    {
        mDiameter += 1.0f;
        if (mDiameter > kGrownDiameter * e)
        {
            mDiameter = kGrownDiameter * e;
            mGrowing = false;
        }
    }
    else if (mShrinking)
    {
        mDiameter -= 1.0f;
        if (mDiameter < kRestDiameter * e)
        {
            mDiameter = kRestDiameter * e;
            mShrinking = false;
        }
    }
    if (!mGrowing && !mShrinking)
        stopTimer();
    repaint();
}

void DraggablePoint::PaintComponent(juce::Graphics& g)
{
    const bool hot = IsHot();
    // Leaves before anything is drawn, so the shadow, ring and text are hidden along with the
    // point.
    if (mStyle.mOnlyOnHover && !hot)
        return;
    const float w = float(getWidth());
    const float h = float(getHeight());
    const float d = mDiameter;
    const float inset = (w - d) * 0.5f;
    const float e = h / float(kReferenceSize);
    const float u = e * mStyle.mBorderThickness;
    const juce::Colour c = mStyle.mColour;
    // An unset fill colour falls back to the point colour.
    juce::Colour fill = mStyle.mFillColour.getARGB() == PointStyle::kUnset ? c : mStyle.mFillColour;
    // A point that is not filled still gets a translucent inside: the alpha is replaced by 76
    // (about 30%), or 153 (60%) when hot or selected. The cast selects the 0 to 255 overload of
    // withAlpha; a plain int would be ambiguous with the float one.
    if (!mStyle.mFilled)
        fill = fill.withAlpha(static_cast<juce::uint8>(hot || mSelected ? 153 : 76));

    // Painted first so that it lies under the point. Offsets and radius are multiples of the
    // diameter, so the shadow grows with it: a diameter of 10.4 and a size of 1.5 fade out at 15.6
    // pixels. A fully transparent point colour suppresses the shadow.
    if (mStyle.mShadow && c.getAlpha() != 0)
    {
        const juce::Point<float> centre(w * 0.5f + d * mStyle.mShadowX, h * 0.5f + d * mStyle.mShadowY);
        g.setGradientFill(juce::ColourGradient(mStyle.mShadowColour, centre, mStyle.mShadowColour.withAlpha(0.0f),
                                               centre.translated(d * mStyle.mShadowSize, 0.0f), true));
        g.fillRect(getLocalBounds());
    }
    const juce::Image image = HasImage("bg-image") ? GetImage("bg-image") : juce::Image();
    if (mStyle.mShape == 1)
    {
        // A square shows a loaded image regardless of mShowImage; the circle below also needs that
        // flag.
        if (image.isValid())
            g.drawImage(image, juce::Rectangle<float>(inset, inset, d, d));
        else
        {
            g.setColour(c);
            g.drawRect(juce::Rectangle<float>(inset, inset, d, d), u);
            g.setColour(fill);
            // Inset by half the border, so the fill covers the inner half of the frame just drawn.
            g.fillRect(juce::Rectangle<float>(inset + u * 0.5f, inset + u * 0.5f, d - u, d - u));
        }
    }
    else
    {
        if (mStyle.mShowImage && image.isValid())
        {
            // Grown by the border width on each side, because no outline is drawn around an image.
            const juce::Rectangle<float> square(inset - u, inset - u, d + 2.0f * u, d + 2.0f * u);
            // The saved state confines the elliptical clip to the image; otherwise it would also
            // cut off the ring and the text.
            g.saveState();
            juce::Path clip;
            clip.addEllipse(square);
            g.reduceClipRegion(clip);
            g.drawImage(image, square);
            g.restoreState();
        }
        else
        {
            g.setColour(fill);
            // The outline is centred on the circle's edge. A flat fill reaches that edge and runs
            // under the inner half of the outline, while the other stops where the outline begins.
            if (mStyle.mFlat)
                g.fillEllipse(inset, inset, d, d);
            else
                g.fillEllipse(inset + u * 0.5f, inset + u * 0.5f, d - u, d - u);
            if (mStyle.mDotSize > 0.0f && mStyle.mDotColour.getAlpha() != 0)
            {
                const float dot = d * mStyle.mDotSize;
                g.setColour(mStyle.mDotColour);
                g.fillEllipse(w * 0.5f - dot * 0.5f, h * 0.5f - dot * 0.5f, dot, dot);
            }
            g.setColour(c);
            g.drawEllipse(inset, inset, d, d, u);
        }
        if (mStyle.mRing)
        {
            const juce::Colour ring = mStyle.mRingColour.getARGB() == PointStyle::kUnset ? c : mStyle.mRingColour;
            // 0.9 of the component's height and independent of mDiameter, so the ring stays still
            // while the point grows inside it.
            const float r = 23.4f * e;
            g.setColour(ring.withAlpha(RoundedAlpha(float(ring.getAlpha()) * 0.6f)));
            g.drawEllipse(w * 0.5f - r * 0.5f, h * 0.5f - r * 0.5f, r, r, u * 2.0f / 3.0f);
        }
    }
    if (GetTextDisplay() && !GetText().empty())
    {
        // The text height follows the diameter and so grows with the point on hover.
        juce::Font font = TextElement().GetFont();
        font.setHeight(0.8f * d);
        g.setFont(font);
        g.setColour(c);
        g.drawText(juce::String::fromUTF8(GetText().c_str()), getLocalBounds(), juce::Justification::centred, true);
    }
}
} // namespace JuceVelmoraLib
