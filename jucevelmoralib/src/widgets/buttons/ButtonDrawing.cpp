// The XML button's mouse handling, hit test, disabled veil, state images, icon layout and switch drawing.
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/graphics/ShadowEffect.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// The whole ARGB value is compared, alpha included, so a colour set on purpose to the marker value
// still reads as unset.
bool IsUnset(juce::Colour colour)
{
    return colour.getARGB() == SmartComponent::kUnsetColour;
}

// The length test keeps size() - 4 from wrapping around on short names. The match is
// case-sensitive: "a.svg" passes, "a.SVG" does not.
bool EndsWithSvg(const std::string& name)
{
    return name.size() > 3 && name.compare(name.size() - 4, 4, ".svg") == 0;
}

// A quotient that is 0 for a zero or non-finite divisor.
float Fraction(float value, float divisor)
{
    if (divisor == 0.0f || !std::isfinite(divisor))
        return 0.0f;
    const float result = value / divisor;
    // A tiny divisor can still overflow the quotient to infinity, which also becomes 0 here.
    return std::isfinite(result) ? result : 0.0f;
}
} // namespace

// Left-only means "not right", so a middle click passes it. With neither flag set every button
// passes.
bool Button::PassesClickFilter(const juce::MouseEvent& e) const
{
    const bool right = e.mods.isRightButtonDown();
    return (!mRightClickOnly || right) && (!mLeftClickOnly || !right);
}

// Alt-clicks while the debug tool is attached, and Shift-clicks while it is selected, do not flip
// the button in mouseUp.
bool Button::IsReservedClick(const juce::MouseEvent& e) const
{
    return (mDebugToolAttached && e.mods.isAltDown()) || (mDebugToolSelected && e.mods.isShiftDown());
}

void Button::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    // SetToggleState may end with this component deleted. The safe pointer then turns null and the
    // base class is not called on a dead object.
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseDown", [&] {
        if (mTrigOnMouseDown && PassesClickFilter(e))
            SetToggleState(!GetToggleState());
    });
    if (self != nullptr)
        ButtonBase::mouseDown(e);
}

void Button::mouseUp(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    // A momentary button goes off on release before the hover test below, so it does not stay on
    // when the pointer was dragged away.
    Guarded("mouseUp", [&] {
        if (!mIsToggle)
            SetToggleState(false);
    });
    if (self == nullptr)
        return;
    // A release away from the button is not a click, and the base class does not see it either.
    // Touch releases pass whatever the hover state.
    if (!IsHovered() && !e.source.isTouch())
        return;
    Guarded("mouseUp", [&] {
        // Only a toggle button that did not already flip on the press flips here. Without the
        // mTrigOnMouseDown test one click would flip it twice and leave it as it was.
        if (!mTrigOnMouseDown && mIsToggle && !IsReservedClick(e) && PassesClickFilter(e))
            SetToggleState(!GetToggleState());
    });
    if (self != nullptr)
        ButtonBase::mouseUp(e);
}

void Button::mouseEnter(const juce::MouseEvent& e)
{
    const bool on = GetToggleState();
    // Each toggle state has its own hover colour, and an unset one leaves the present colour
    // alone.
    if ((!on && !IsUnset(mHoverTextColour)) || (on && !IsUnset(mHoverActiveTextColour)))
    {
        ApplyTextColourForState(on);
        repaint();
    }
    if ((!on && !IsUnset(mHoverBorderColour)) || (on && !IsUnset(mHoverActiveBorderColour)))
    {
        ApplyBorderColourForState(on);
        repaint();
    }
    // Images compare by shared pixel data, not by content. The repaint is skipped when hover and
    // normal roles hold the same image, since the picture would not change.
    const juce::Image hoverOff = GetImage("img-hover-off");
    if ((hoverOff.isValid() && hoverOff != GetImage("img-off")) || IsHoverImageSvg())
        repaint();
    if (!mHoverText.empty())
    {
        GetHoverDrawable().SetText(mHoverText);
        repaint();
    }
    ButtonBase::mouseEnter(e);
}

void Button::mouseExit(const juce::MouseEvent& e)
{
    const bool on = GetToggleState();
    // Gathers whether the current state has a hover colour of its own. Nothing is repainted on
    // exit for a button whose look did not change on entry.
    const bool hoverColours = on ? (!IsUnset(mHoverActiveTextColour) || !IsUnset(mHoverActiveBorderColour))
                                 : (!IsUnset(mHoverTextColour) || !IsUnset(mHoverBorderColour));
    const juce::Image hoverOff = GetImage("img-hover-off");
    if (hoverColours || HasHoverColour() || (hoverOff.isValid() && hoverOff != GetImage("img-off")) ||
        IsHoverImageSvg())
        repaint();
    if (!mHoverText.empty())
    {
        // Puts back the text of the current state. A state whose text is empty keeps the text it
        // has, as there is nothing to restore.
        if (on && !mActiveText.empty())
            SetText(mActiveText);
        else if (!on && !mInactiveText.empty())
            SetText(mInactiveText);
        repaint();
    }
    ButtonBase::mouseExit(e);
}

// The file name alone is not enough: the image manager must also return a drawable for it.
bool Button::IsHoverImageSvg() const
{
    const std::string path = GetImagePath("img-hover-off");
    return EndsWithSvg(path) && VelmoraImageManager::GetInstance()->GetDrawable(path) != nullptr;
}

bool Button::hitTest(int x, int y)
{
    const bool inside = juce::Component::hitTest(x, y);
    // The member is kept inverted: alpha hit testing is on while it is false.
    if (mAlphaHitTest)
        return inside;
    // Only the plain state image shapes the hit area; hover and disabled images play no part.
    // Without an image the background decides, and a fully transparent one lets every click
    // through.
    const juce::Image image = GetImage(GetToggleState() ? "img-on" : "img-off");
    if (image.isValid())
    {
        const int w = image.getWidth();
        const int h = image.getHeight();
        const double width = getWidth();
        const double height = getHeight();
        int alpha = 0;
        if (width > 0.0 && height > 0.0)
        {
            // Maps the point from button to image coordinates. With a 200 pixel wide image on a
            // 100 pixel wide button, x = 25 reads image column 50.
            const double fx = static_cast<double>(w) / width * x;
            const double fy = static_cast<double>(h) / height * y;
            // Negative positions are dropped before the unsigned casts, which are undefined for
            // them. Points outside the image keep alpha 0.
            if (fx >= 0.0 && fy >= 0.0)
            {
                const auto px = static_cast<unsigned>(fx);
                const auto py = static_cast<unsigned>(fy);
                if (px < static_cast<unsigned>(w) && py < static_cast<unsigned>(h))
                    alpha = image.getPixelAt(static_cast<int>(px), static_cast<int>(py)).getAlpha();
            }
        }
        // Alpha is scaled to 0..1, so 128 becomes about 0.5. A pixel exactly at the threshold
        // still hits, and with a threshold of 0 even transparent pixels do.
        if (static_cast<float>(alpha) * (1.0f / 255.0f) < mAlphaHitTestThreshold)
            return false;
    }
    else if (Background().GetColour().getAlpha() == 0)
        return false;
    return inside;
}

// Puts a colour veil over the button when it is disabled and swaps in the normal foreground colour
// when it is enabled again. Buttons with a picture for the case at hand are left out.
void Button::enablementChanged()
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    ButtonBase::enablementChanged();
    if (self == nullptr)
        return;
    const bool enabled = isEnabled();
    if (!enabled && HasImage("img-disable"))
        return;
    const bool hovered = IsHovered();
    const char* role = GetToggleState() ? (hovered ? "img-hover-on" : "img-on")
                                        : (hovered ? "img-hover-off" : "img-off");
    // No veil is needed over a state image, because PaintButton tints a disabled image itself.
    if (HasImage(role))
        return;
    const juce::Colour veil = enabled ? mNormalForegroundColour : mDisableColour;
    // Setting the colour again is skipped when the foreground already has it as its own, but the
    // repaint is still needed for the new enabled state.
    if (Foreground().HasOwnColour() && Foreground().GetColour() == veil)
    {
        repaint();
        return;
    }
    Foreground().SetColour(veil);
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> Button::createAccessibilityHandler()
{
    return std::make_unique<ButtonAH>(*this);
}

// A momentary button that is on is drawn with its own look instead of the one ButtonBase would
// pick for it.
const ADrawable& Button::GetCurrentDrawable() const
{
    if (!mIsToggle && GetToggleState())
        return *this;
    return ButtonBase::GetCurrentDrawable();
}

// The disabled image wins over both toggle states. Without one, a disabled button falls back to
// its state image, which PaintButton then tints.
juce::Image Button::GetImageForState(bool on) const
{
    if (!isEnabled() && HasImage("img-disable"))
        return GetImage("img-disable");
    const bool hovered = IsHovered();
    return GetImage(on ? (hovered ? "img-hover-on" : "img-on") : (hovered ? "img-hover-off" : "img-off"));
}

void Button::PaintComponent(juce::Graphics& g)
{
    PaintButton(g, GetImageForState(GetToggleState()));
}

// Paints from back to front: the image or SVG, then ButtonBase's content, the icon, and the switch
// on top.
void Button::PaintButton(juce::Graphics& g, const juce::Image& image)
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    const bool enabled = isEnabled();
    if (image.isValid())
    {
        g.drawImage(image, area);
        // The hover tint is held back while a mouse button is down.
        const bool hovered = IsHovered() && !isMouseButtonDown();
        if (!enabled)
        {
            g.setColour(mDisableColour);
            g.drawImage(image, area);
            // With the last argument true the image acts as a mask filled with the current colour,
            // so the tint follows the picture's shape instead of covering the whole rectangle.
            g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, true);
        }
        else if (hovered && HasHoverColour())
        {
            const juce::Colour hover = GetHoverDrawable().Background().GetColour();
            if (hover.getAlpha() > 0)
            {
                g.setColour(hover);
                // A fully transparent image would mask the tint away completely, so the whole area
                // is filled instead.
                if (VelmoraImageManager::IsFullyTransparent(image))
                    g.fillRect(area);
                else
                    g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, true);
            }
        }
    }
    else
    {
        const bool on = GetToggleState();
        const char* role = !enabled ? "img-disable"
                                    : (on ? (IsHovered() ? "img-hover-on" : "img-on")
                                          : (IsHovered() ? "img-hover-off" : "img-off"));
        // SVG files are looked up by path, and only when there is no valid bitmap for the state.
        const std::string path = GetImagePath(role);
        if (EndsWithSvg(path))
        {
            const juce::Colour colour = GetTextColour();
            // A tinted copy per image and colour: the shared drawable keeps its black.
            if (juce::Drawable* svg = VelmoraImageManager::GetInstance()->GetTintedDrawable(path, colour))
            {
                g.setColour(colour);
                svg->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
            }
        }
    }
    ButtonBase::PaintComponent(g);
    DrawIcon(g);
    DrawSwitch(g);
}

void Button::LayoutChildren()
{
    // The base layout must run first: UpdateIcon starts from the text bounds it finds and then
    // moves them to make room for the icon.
    ButtonBase::LayoutChildren();
    UpdateIcon();
}

// Places the icon as fractions of the button's size, which DrawIcon multiplies back to pixels, and
// fits the text beside it.
void Button::UpdateIcon()
{
    const float width = static_cast<float>(getWidth());
    // A zero width would be divided by below, and the one-time margin conversion would be spent on
    // it.
    if (!mIcon.mActive || width == 0.0f)
        return;
    if (mIconFontFollowsWidth)
    {
        const float target = width * mIcon.mRelativeFontSize;
        if (std::isfinite(target) && mIcon.mFont.getHeight() != target)
        {
            // The font height is kept within 0.1 to 10000. The second comparison matters for
            // targets outside that range: a target of 20000 never equals the font height, yet once
            // it is 10000 nothing needs setting.
            const float clamped = std::clamp(target, 0.1f, 10000.0f);
            if (mIcon.mFont.getHeight() != clamped)
                mIcon.mFont.setHeight(clamped);
        }
    }
    // Pixel margins become fractions of the first non-zero width, once only; the flag stops a
    // later layout from dividing again. A margin of 10 at width 200 becomes 0.05, which is 20
    // pixels at width 400. The value -1 means "not given" and is kept.
    if (!mIcon.mMarginsRelative)
    {
        if (mIcon.mMarginBefore != -1.0f)
            mIcon.mMarginBefore /= width;
        if (mIcon.mMarginAfter != -1.0f)
            mIcon.mMarginAfter /= width;
        mIcon.mMarginsRelative = true;
    }
    if (!mIcon.mAutomaticLayout)
        return;
    const float height = static_cast<float>(getHeight());
    const float scale = GetScaleFactor();
    const DrawableRect current = TextElement().GetBounds();
    DrawableRect text = current;
    const float iconWidth = std::ceil(mIcon.mFont.getStringWidthFloat(juce::String::fromUTF8(mIcon.mText.c_str())));
    mIcon.mX = 0.0f;
    mIcon.mY = 0.0f;
    mIcon.mH = 1.0f;
    if (mIcon.mText.empty())
    {
        mIcon.mW = 0.0f;
        text.setWidth(std::max(0.0f, width - current.getX() - scale * mIcon.mTextMarginAfter));
    }
    else if (GetText().empty())
    {
        // An icon without text is centred unless a leading margin is given. A 20 pixel icon in a
        // 100 pixel button gets width 0.2 and x 0.4.
        mIcon.mW = Fraction(iconWidth, width);
        mIcon.mX = mIcon.mMarginBefore != -1.0f ? mIcon.mMarginBefore : (1.0f - mIcon.mW) / 2.0f;
    }
    else if (mIcon.mVertical)
    {
        // Stacked layout: icon and text each take half the height and overlap a little. At height
        // 100 with the icon first, the icon spans 10 to 60 and the text 45 to 95.
        mIcon.mW = Fraction(iconWidth, width);
        mIcon.mH = 0.5f;
        mIcon.mX = (1.0f - mIcon.mW) / 2.0f;
        text = {0.0f, (mIcon.mTextBeforeIcon ? 0.1f : 0.45f) * height, width, 0.5f * height};
        mIcon.mY = mIcon.mTextBeforeIcon ? 0.45f : 0.1f;
    }
    else
    {
        // Margins that were not given count as 8 pixels at the current width, so they are worked
        // out anew on each layout.
        const float mb = mIcon.mMarginBefore != -1.0f ? mIcon.mMarginBefore : 8.0f / width;
        const float ma = mIcon.mMarginAfter != -1.0f ? mIcon.mMarginAfter : 8.0f / width;
        const float t = Fraction(iconWidth, width);
        if (mIcon.mTextBeforeIcon)
        {
            text.setX(0.0f);
            // With width 200, a 20 pixel icon and default margins of 0.04, the text gets 0.82 *
            // 200 = 164 pixels and the icon starts at 0.86, which is 172 pixels.
            text.setWidth(std::max(0.0f, (1.0f - t - ma - mb) * width));
            mIcon.mX = 1.0f - t - ma;
            mIcon.mW = t;
        }
        else
        {
            // The icon box starts at 0 and includes the leading margin; DrawIcon aligns the glyph
            // to its right edge. The margin is capped at half of the free space. With width 200, a
            // 20 pixel icon and margins of 0.04, the box is 0.14 wide and the text starts at 36
            // pixels.
            mIcon.mW = std::min((1.0f - t) / 2.0f, mb) + t;
            text.setX((mIcon.mW + ma) * width);
            text.setWidth(std::max(0.0f, width - text.getX() - scale * mIcon.mTextMarginAfter));
        }
    }
    TextElement().SetBounds(text);
    // The hover and disabled looks get the same text bounds, so the text does not jump when the
    // look changes.
    for (ADrawable* look : {&GetHoverDrawable(), &GetDisableDrawable()})
        if (look->TextElement().GetBounds() != text)
            look->TextElement().SetBounds(text);
}

void Button::DrawIcon(juce::Graphics& g)
{
    if (!mIcon.mActive || mIcon.mText.empty())
        return;
    // Undoes the rotation set below on every way out, so that the switch is not drawn rotated.
    const juce::Graphics::ScopedSaveState state(g);
    juce::Colour colour = GetTextColour();
    if (!isEnabled())
    {
        const juce::Colour disabled = GetDisableDrawable().GetTextColour();
        // A disabled icon takes the disabled look's text colour if there is one, else the normal
        // one, and the disable colour is laid over it.
        colour = (IsUnset(disabled) ? colour : disabled).overlaidWith(mDisableColour);
    }
    else if (IsHovered() && !IsUnset(mHoverTextColour) && (!mTextColoursSet || !GetToggleState()))
        colour = mHoverTextColour;
    // Must match UpdateIcon: in the side-by-side layout the box holds the leading margin, so the
    // glyph goes to its right end.
    const bool centred = !mIcon.mAutomaticLayout || mIcon.mVertical;
    const juce::Justification justification = centred ? juce::Justification::centred
                                                      : juce::Justification::centredRight;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const juce::Rectangle<float> box(mIcon.mX * width, mIcon.mY * height, mIcon.mW * width, mIcon.mH * height);
    if (!box.isFinite())
        return;
    if (mIcon.mRotation > 0.0f)
        g.addTransform(juce::AffineTransform::rotation(mIcon.mRotation, box.getCentreX(), box.getCentreY()));
    const juce::String text = juce::String::fromUTF8(mIcon.mText.c_str());
    // Glow needs the glyph outlines as a path, so the text is laid out by hand, cut to the box
    // width and justified into the box.
    if (TextElement().GetGlow())
    {
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText(mIcon.mFont, text, 0.0f, 0.0f, box.getWidth(), false);
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                             justification);
        juce::Path outline;
        glyphs.createPath(outline);
        // At height 40, n is 20 and u is 0.1, so the strokes go from 21 pixels wide down to 1 and
        // the bell curve falls from 1 at the glyph to about 0.02 at the rim.
        const int n = static_cast<int>(height / 2.0f);
        const float u = height > 0.0f ? 2.0f / (height / 2.0f) : 0.0f;
        const juce::Colour base = colour.withAlpha(static_cast<juce::uint8>(18));
        float sum = 0.0f;
        for (int i = n; i >= 0; --i)
        {
            const float gi = std::exp(-(u * static_cast<float>(i)) * (u * static_cast<float>(i)));
            // Strokes pile up, so each adds only the share still missing to reach the curve, and
            // sum equals gi afterwards. At n = 20 the widest stroke has e of about 0.018, which
            // rounds to alpha 0, and the last has e = 1 and alpha 18. The test avoids dividing by
            // zero.
            const float e = sum < 1.0f ? (gi - sum) / (1.0f - sum) : 0.0f;
            const int alpha = std::clamp(juce::roundToInt(18.0f * e), 0, 255);
            juce::Path stroke;
            juce::PathStrokeType(static_cast<float>(i + 1), juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath(stroke, outline);
            g.setColour(base.withAlpha(static_cast<juce::uint8>(alpha)));
            g.fillPath(stroke);
            sum += (1.0f - sum) * e;
        }
        g.setColour(colour);
        g.fillPath(outline);
        return;
    }
    g.setColour(colour);
    g.setFont(mIcon.mFont);
    const juce::Rectangle<int> area(static_cast<int>(box.getX()), static_cast<int>(box.getY()),
                                    static_cast<int>(box.getWidth()), static_cast<int>(box.getHeight()));
    g.drawText(text, area, justification, false);
}

void Button::DrawSwitch(juce::Graphics& g)
{
    if (!mSwitch.mEnabled)
        return;
    const float s = GetScaleFactor();
    const float sw = s * mSwitch.mWidth;
    const float sh = s * mSwitch.mHeight;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    // The smaller of the two free margins is used on both axes. A 20 by 20 switch in a 60 by 30
    // button gives m = 5, so Left starts at (5, 5) and Right at (35, 5).
    const float m = std::min((width - sw) / 2.0f, (height - sh) / 2.0f);
    const int position = GetToggleState() ? mSwitch.mActivePosition : mSwitch.mPosition;
    juce::Point<float> origin;
    switch (position)
    {
    case Top:
    case Left: origin = {m, m}; break;
    case Bottom: origin = {m, height - sh - m}; break;
    case Right: origin = {width - sw - m, m}; break;
    default: break;
    }
    const juce::Rectangle<float> rect(origin.x, origin.y, sw, sh);
    if (!rect.isFinite())
        return;
    ShadowEffect shadow;
    shadow.mEnabled = mSwitch.mShadowRadius > 0.0f;
    shadow.mColour = mSwitch.mShadowColour;
    // The radius is cut to whole pixels but kept at 1 or more, so a small one still draws; whether
    // there is a shadow depends on the unscaled radius above.
    shadow.mRadius = std::max(1.0f, std::trunc(mSwitch.mShadowRadius * s));
    shadow.mOffsetX = static_cast<int32_t>(mSwitch.mShadowX * s);
    shadow.mOffsetY = static_cast<int32_t>(mSwitch.mShadowY * s);
    const bool off = !GetToggleState();
    // Without an inactive colour of its own the switch looks the same in both states.
    const juce::Colour fill = off && mSwitch.mHasInactiveColour ? mSwitch.mInactiveColour : mSwitch.mColour;
    const float border = s * mSwitch.mBorderThickness;
    const int corners = GetRoundedCorners();
    if (corners != 0)
    {
        const float r = GetRoundedCornersSize() * s;
        juce::Path path;
        // Bit 1 rounds both top corners, 2 both bottom, 4 both left and 8 both right. A corner is
        // round if either of its sides is set: a value of 1 rounds the two top corners only.
        path.addRoundedRectangle(rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight(), r, r, (corners & 5) != 0,
                                 (corners & 9) != 0, (corners & 6) != 0, (corners & 10) != 0);
        if (shadow.mEnabled)
        {
            // A square with all corners rounded by at least half its side is a circle, such as 20
            // by 20 with radius 10, and gets the ellipse shadow.
            if (corners == AllSides && sw == sh && 2.0f * r >= sw)
                shadow.DrawForEllipse(g, rect, 1.0f);
            else
                shadow.DrawForPath(g, path, 1.0f);
        }
        if (!g.isClipEmpty() && !path.isEmpty())
        {
            g.setColour(fill);
            g.fillPath(path);
        }
        if (border > 0.0f)
        {
            g.setColour(mSwitch.mBorderColour);
            g.drawRoundedRectangle(rect, r, border);
        }
        return;
    }
    if (shadow.mEnabled)
        shadow.DrawForRectangle(g, rect, 1.0f);
    g.setColour(fill);
    g.fillRect(rect);
    if (border > 0.0f)
    {
        g.setColour(mSwitch.mBorderColour);
        g.drawRect(rect, border);
    }
}
} // namespace JuceVelmoraLib
