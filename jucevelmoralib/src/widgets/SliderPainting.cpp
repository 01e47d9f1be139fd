// How a classic slider looks and where it can be hit: its nine styles, strip frames, the fader cursor, the
// ghost value, hover and disabled overlays, the alpha hit test, the size from the image and the value editor.
#include "jucevelmoralib/src/widgets/Slider.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// The comparison covers the full ARGB value including alpha, so a colour that is merely
// transparent but differs from the marker still counts as set.
bool IsUnset(juce::Colour colour)
{
    return colour.getARGB() == DeclarativeUI::SmartComponent::kUnsetColour;
}

// The cross offset and size of a bar of that inner width over s pixels.
std::pair<int, int> InnerSpan(float innerWidth, int s)
{
    // A width of 1 or more uses the whole side with no offset. Below that the size rounds up and
    // the offset rounds down: 0.5 over 21 pixels gives ceil(10.5) = 11 and (21 - 11) / 2 = 5, so
    // {5, 11}.
    if (innerWidth >= 1.0f)
        return {0, s};
    const int inner = static_cast<int>(std::ceil(static_cast<float>(s) * innerWidth));
    return {(s - inner) / 2, inner};
}

void FillImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    // The final true makes JUCE use the image's alpha channel as a stencil for the current brush
    // instead of drawing its pixels. Callers therefore set the colour first, and an overlay tints
    // just the shape of the knob or cursor rather than its whole rectangle.
    g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, true);
}

// A quotient that is 0 for a zero or non-finite divisor.
double Ratio(double value, double divisor)
{
    // Callers truncate the result to int, and converting an infinity or NaN is undefined
    // behaviour. A zero image side or a reference height still at its initial 0 therefore yields 0
    // instead.
    if (divisor == 0.0 || !std::isfinite(divisor))
        return 0.0;
    const double r = value / divisor;
    return std::isfinite(r) ? r : 0.0;
}
} // namespace

// Besides returning a colour, this draws the learn frame through DrawMidiLearnFrame. The place of
// the call in a paint method thus decides what the frame covers, and a second call in one paint
// would draw it again.
std::optional<juce::Colour> Slider::MidiLearnOverlay(juce::Graphics& g)
{
    // A slider without entries has no parameter to look up, so it leaves before the active id is
    // used.
    if (GetEntries().empty())
        return std::nullopt;
    const MidiAssignable& record = GetMidiAssignable(ActiveParamId());
    if (!record.DrawMidiLearnFrame(g))
        return std::nullopt;
    return record.GetMidiLearnColour();
}

juce::Colour Slider::GhostColour(juce::Colour base) const
{
    // Alpha 128 of 255 makes the ghost about half transparent, and contrasting shifts it slightly
    // towards black for a bright base or white for a dark one, so it stays distinguishable from a
    // bar of the same colour.
    return base.withAlpha(static_cast<juce::uint8>(128)).contrasting(0.1f);
}

void Slider::PaintComponent(juce::Graphics& g)
{
    float v = 0.0f;
    try
    {
        // Reading the value may throw. The exception is stopped here so it does not travel into
        // the JUCE paint loop, and the slider draws nothing in that pass.
        v = GetDisplayedValue();
    }
    catch (const std::exception&)
    {
        return;
    }
    switch (mStyle)
    {
    case kRotaryKnob: PaintStripFrame(g, v); break;
    case kVerticalFader:
    case kHorizontalFader: PaintFaderCursor(g, v); break;
    case kVerticalBar:
    case kVerticalFaderAndBar:
        // The combined styles paint the bar first because its background fill would otherwise
        // cover the cursor.
        PaintVerticalBar(g, v);
        if (mStyle == kVerticalFaderAndBar)
            PaintFaderCursor(g, v);
        break;
    case kHorizontalBar:
    case kHorizontalFaderAndBar:
        PaintHorizontalBar(g, v);
        if (mStyle == kHorizontalFaderAndBar)
            PaintFaderCursor(g, v);
        break;
    case kDraggableText: PaintDraggableText(g); break;
    case kDraggableIcon: PaintDraggableIcon(g, v); break;
    default: break;
    }
}

void Slider::PaintVerticalBar(juce::Graphics& g, float v)
{
    const int width = getWidth();
    const int height = getHeight();
    const auto [x0, w] = InnerSpan(mInnerWidth, width);
    g.setColour(Background().GetColour());
    g.fillRect(x0, 0, w, height);
    const int l = static_cast<int>(static_cast<float>(height) * v);
    const int top = height - l;
    // The learn frame is drawn after the bar, which would otherwise paint over it.
    const juce::Image image = GetImage("image");
    // An image belongs to the bar only in the plain bar style; in the combined style the same
    // "image" is the cursor that PaintFaderCursor draws. It is stretched into the filled part, so
    // it is squeezed at low values rather than cropped.
    if (image.isValid() && mStyle == kVerticalBar)
    {
        g.drawImage(image, juce::Rectangle<int>(x0, top, w, l).toFloat());
        if (MidiLearnOverlay(g))
            FillImage(g, image, juce::Rectangle<int>(x0, top, width, height).toFloat());
        return;
    }
    g.setColour(Foreground().GetColour());
    g.fillRect(x0, top, w, l);
    if (const auto overlay = MidiLearnOverlay(g))
    {
        g.setColour(*overlay);
        g.fillRect(x0, top, w, l);
    }
    // A negative ghost value, the initial state, means there is no ghost. A ghost equal to the
    // value is skipped too.
    if (mStyle == kVerticalBar && mShowGhost && mGhostValue >= 0.0f && mGhostValue != v)
    {
        g.setColour(GhostColour(Foreground().GetColour()));
        const int u = static_cast<int>(static_cast<float>(height) * mGhostValue);
        // A ghost below the value is drawn over the bar from the bottom; one above it fills just
        // the gap. At height 100, value 0.75 and ghost 0.5 cover the lowest 50 pixels, while value
        // 0.5 and ghost 0.75 fill the 25 pixels from y = 25 to 50.
        if (l > u)
            g.fillRect(x0, height - u, w, u);
        else
            g.fillRect(x0, height - u, w, u - l);
    }
}

void Slider::PaintHorizontalBar(juce::Graphics& g, float v)
{
    const int width = getWidth();
    const int height = getHeight();
    const auto [f, h] = InnerSpan(mInnerWidth, height);
    g.setColour(Background().GetColour());
    g.fillRect(0, f, width, h);
    const int p = static_cast<int>(static_cast<float>(width) * v);
    const int m = static_cast<int>(static_cast<float>(width) * mOrigin);
    // The learn frame is drawn after the bar, which would otherwise paint over it.
    const juce::Image image = GetImage("image");
    if (image.isValid() && mStyle == kHorizontalBar)
    {
        g.drawImage(image, juce::Rectangle<int>(0, f, p, h).toFloat());
        if (MidiLearnOverlay(g))
            FillImage(g, image, juce::Rectangle<int>(0, f, width, height).toFloat());
        return;
    }
    g.setColour(Foreground().GetColour());
    // The bar runs between the value and the origin, whichever lies further left. With width 200,
    // origin 0.5 and value 0.25, p = 50 and m = 100, so it starts at 50 and is 50 wide. A value on
    // the origin gives zero width and draws no bar.
    g.fillRect(std::min(p, m), f, std::abs(p - m), h);
    if (const auto overlay = MidiLearnOverlay(g))
    {
        g.setColour(*overlay);
        g.fillRect(std::min(p, m), f, std::abs(p - m), h);
    }
    if (mStyle == kHorizontalBar && mShowGhost && mGhostValue >= 0.0f && mGhostValue != v)
    {
        g.setColour(GhostColour(Foreground().GetColour()));
        const int u = std::abs(p - m);
        const int b = static_cast<int>(static_cast<float>(width) * mGhostValue);
        if (b >= u)
            g.fillRect(u, f, b - u, h);
        else
            g.fillRect(0, f, b, h);
    }
}

void Slider::PaintDraggableText(juce::Graphics& g)
{
    DrawBackground(g);
    g.setColour(GetTextColour());
    g.setFont(TextElement().GetFont());
    // Without discrete steps (a count of 0 or less) the text comes from the parameter; with them
    // the component's own text is shown.
    const std::string text = mDiscreteValueCount <= 0 ? GetParamValueText(-1) : GetText();
    const auto bounds = getLocalBounds();
    // The limit of one line makes JUCE squeeze or shorten a long text instead of wrapping it.
    g.drawFittedText(juce::String::fromUTF8(text.c_str()), bounds,
                     juce::Justification(TextElement().GetJustification()), 1);
    if (const auto overlay = MidiLearnOverlay(g))
    {
        g.setColour(*overlay);
        g.fillRect(bounds);
    }
    // The disabled colour goes last so that it also dims the text and any learn overlay.
    if (!isEnabled() && !IsUnset(mDisableColour))
    {
        g.setColour(mDisableColour);
        g.fillRect(bounds);
    }
}

void Slider::PaintDraggableIcon(juce::Graphics& g, float v)
{
    const int width = getWidth();
    const int height = getHeight();
    const int t = static_cast<int>((1.0f - v) * static_cast<float>(height));
    const int m = static_cast<int>(static_cast<float>(height) * mOrigin);
    int x = 0;
    int w = width;
    if (mInnerWidth < 1.0f)
    {
        w = static_cast<int>(std::ceil(static_cast<float>(width) * mInnerWidth));
        x = w / 2;
    }
    g.setColour(Background().GetColour());
    g.fillRect(0, 0, width, height);
    const juce::Colour foreground = Foreground().GetColour();
    if (!IsUnset(foreground))
    {
        g.setColour(foreground);
        // At least one pixel is kept, so a thin line still marks a value that sits exactly on the
        // origin.
        g.fillRect(x, std::min(t, m), w, std::max(1, std::abs(t - m)));
    }
    const juce::Font font = TextElement().GetFont();
    g.setColour(GetTextColour());
    g.setFont(font);
    const float fontHeight = font.getHeight();
    // The text box is centred on the value line and moves with it: with a font height of 14 and t
    // = 40 it starts at y = 33. At the highest value t is 0, so the box begins above the top edge.
    g.drawText(juce::String::fromUTF8(GetText().c_str()),
               juce::Rectangle<float>(0.0f, static_cast<float>(t - static_cast<int>(fontHeight * 0.5f)),
                                      static_cast<float>(std::min(width, height)),
                                      static_cast<float>(static_cast<int>(fontHeight))),
               juce::Justification(TextElement().GetJustification()), false);
}

void Slider::PaintStripFrame(juce::Graphics& g, float v)
{
    const int width = getWidth();
    const int height = getHeight();
    const juce::Rectangle<float> area(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    // The strip frame is picked by mCurrentFrame, not by v, so that member must already match the
    // value when painting starts. Here v matters just for the image-less bar below, which is also
    // the fallback when the strip yields no frame.
    const juce::Image frame = mImageNb > 0 ? GetImageFromStrip("image", mCurrentFrame) : juce::Image();
    if (frame.isValid())
    {
        g.drawImage(frame, area);
        // Layer order matters from here on: learn overlay, ghost, hover, foreground tint and
        // finally the disabled colour, each painted over the earlier ones.
        if (const auto overlay = MidiLearnOverlay(g))
        {
            g.setColour(*overlay);
            FillImage(g, frame, area);
        }
        if (mShowGhost && mGhostValue >= 0.0f)
            if (const juce::Image ghost = GetImageFromStrip("image", mGhostFrame); ghost.isValid())
            {
                g.setOpacity(0.5f);
                g.drawImage(ghost, area);
                // Opacity belongs to the graphics context and would otherwise stay at half after
                // the ghost.
                g.setOpacity(1.0f);
            }
        const juce::Colour hover = const_cast<Slider*>(this)->GetHoverDrawable().Background().GetColour();
        if (isEnabled() && isMouseOver(false) && hover.getAlpha() != 0 && !IsUnset(hover))
        {
            g.setColour(hover);
            FillImage(g, frame, area);
        }
        const juce::Colour tint = Foreground().GetColour();
        if (tint.getAlpha() != 0)
        {
            g.setColour(tint);
            FillImage(g, frame, area);
        }
        if (!isEnabled() && !IsUnset(mDisableColour))
        {
            g.setColour(mDisableColour);
            FillImage(g, frame, area);
        }
        return;
    }
    const juce::Colour background = Background().GetColour();
    g.setColour(background);
    const int t = static_cast<int>((1.0f - v) * static_cast<float>(height));
    const int m = static_cast<int>(static_cast<float>(height) * mOrigin);
    // Both edges are measured down from the top. With height 100, origin 0.5 and value 0.25, t =
    // 75 and m = 50, so the bar covers 50 to 75. The minimum of one pixel keeps it visible when
    // the two meet.
    const juce::Rectangle<int> bar(0, std::min(t, m), width, std::max(1, std::abs(t - m)));
    g.fillRect(bar);
    const juce::Colour foreground = Foreground().GetColour();
    if (!IsUnset(foreground))
    {
        // The gradient runs from the foreground colour at the value edge to the unset colour at
        // the origin, over the background already filled in the same rectangle.
        if (Background().GetUseGradient())
            g.setGradientFill(juce::ColourGradient(foreground, 0.0f, static_cast<float>(t), juce::Colour(kUnsetColour),
                                                   0.0f, static_cast<float>(m), false));
        else
            g.setColour(foreground);
        g.fillRect(bar);
    }
    DrawBorder(g);
}

juce::Rectangle<int> Slider::FaderCursorBounds(int iw, int ih, float v) const
{
    const int width = getWidth();
    const int height = getHeight();
    // Every style other than the two vertical fader ones takes this branch. The cursor fills the
    // height and keeps the image's proportions: a 30 x 60 image in a 200 x 40 slider becomes 20
    // wide and, at 0.5, sits at x = (200 - 20) * 0.5 = 90.
    if (mStyle != kVerticalFader && mStyle != kVerticalFaderAndBar)
    {
        const int w = static_cast<int>(Ratio(static_cast<double>(iw) * height, ih));
        return {static_cast<int>(static_cast<float>(width - w) * v), 0, w, height};
    }
    const int h = static_cast<int>(Ratio(static_cast<double>(ih) * width, iw));
    // The cursor's travel is the height left beside it. Value 1 puts it at the top, y = 0, and
    // value 0 at y = d.
    const int d = height - h;
    int y = static_cast<int>((1.0f - v) * static_cast<float>(d));
    int x = 0;
    int w = width;
    // A shift narrows the cursor and slides it sideways as the value changes. With width 40 and a
    // scaled shift of 10 it is 30 wide and moves from x = 0 at value 0 to x = 10 at value 1; a
    // negative shift reverses the direction. Shift pixels refer to mReferenceHeight, so they scale
    // when the slider is resized.
    if (mShiftPx != 0)
    {
        const int s = std::abs(static_cast<int>(Ratio(static_cast<double>(mShiftPx) * height, mReferenceHeight)));
        w = width - s;
        x = mShiftPx > 0 ? static_cast<int>(static_cast<float>(s) * v)
                         : static_cast<int>(static_cast<float>(s) * (1.0f - v));
    }
    // Cropping lets the cursor run past both ends, as for images with empty margins. The linear
    // map sends y = 0 to -c and y = d to d + mCroppingMax * k. With k = 1, d = 160 and both
    // croppings 10, the ends become -10 and 170, while the middle stays at 80.
    if (mCroppingMin != 0 || mCroppingMax != 0)
    {
        const double k = Ratio(height, mReferenceHeight);
        const double c = mCroppingMin * k;
        // No travel (d = 0) leaves the cursor where it is.
        if (d != 0)
            y = static_cast<int>(((mCroppingMax * k + c) / d + 1.0) * y - c);
    }
    return {x, y, w, h};
}

void Slider::PaintFaderCursor(juce::Graphics& g, float v)
{
    const juce::Image image = GetImage("image");
    // A strip, or a missing image, is left to PaintStripFrame, which shows the current frame or
    // else the image-less bar.
    if (mImageNb >= 1 || !image.isValid())
    {
        PaintStripFrame(g, v);
        return;
    }
    const juce::Rectangle<int> r = FaderCursorBounds(image.getWidth(), image.getHeight(), v);
    g.drawImage(image, r.toFloat());
    if (const auto overlay = MidiLearnOverlay(g))
    {
        g.setColour(*overlay);
        FillImage(g, image, r.toFloat());
    }
    if (mShowGhost && mGhostValue >= 0.0f && mGhostValue != v)
    {
        // The saved state confines the half opacity to the ghost.
        const juce::Graphics::ScopedSaveState state(g);
        g.setOpacity(0.5f);
        const juce::Rectangle<int> ghost =
            IsHorizontal()
                ? r.withPosition(static_cast<int>(static_cast<float>(getWidth() - r.getWidth()) * mGhostValue),
                                 r.getY())
                : r.withPosition(r.getX(), static_cast<int>(static_cast<float>(getHeight() - r.getHeight()) *
                                                            (1.0f - mGhostValue)));
        g.drawImage(image, ghost.toFloat());
    }
    const juce::Colour hover = GetHoverDrawable().Background().GetColour();
    if (isEnabled() && isMouseOver(false) && hover.getAlpha() != 0 && !IsUnset(hover))
    {
        g.setColour(hover);
        FillImage(g, image, r.toFloat());
    }
}

bool Slider::hitTest(int x, int y)
{
    // The member is kept inverted: alpha hit testing is on while it is false.
    if (mAlphaHitTest || (mStyle != kRotaryKnob && mStyle != kVerticalFader))
        return true;
    // Testing the frame on display makes the clickable shape follow the drawing as the value
    // changes. Without a frame the whole rectangle reacts.
    const juce::Image frame = GetImageFromStrip("image", mCurrentFrame);
    if (!frame.isValid())
        return true;
    // The frame is stretched to the component, so the point is scaled back to frame pixels: with a
    // 64 pixel frame shown 128 wide, x = 100 becomes 50.
    const double fx = Ratio(frame.getWidth(), getWidth()) * x;
    const double fy = Ratio(frame.getHeight(), getHeight()) * y;
    // Points outside the frame must be turned away before the pixel is read.
    if (fx < 0.0 || fy < 0.0 || fx >= frame.getWidth() || fy >= frame.getHeight())
        return false;
    // A pixel needs about a quarter of full opacity (64 of 255) to be hit, so faint shadows and
    // soft edges let the mouse through.
    return frame.getPixelAt(static_cast<int>(fx), static_cast<int>(fy)).getAlpha() >= 64;
}

void Slider::SetSizeFromImage(const std::string& role)
{
    int w = 0;
    int h = 0;
    // Below two frames the image is measured whole; otherwise one frame of the strip gives the
    // size.
    const bool known = mImageNb < 2 ? GetImageSize(role, w, h) : GetImageStripFrameSize(role, mCurrentFrame, w, h);
    if (!known)
        return;
    // Each side is filled in just when it is still 0, without keeping proportions: a slider with
    // height 40 and no width, given a 30 x 60 image, becomes 30 x 40.
    setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : w, getHeight() > 0 ? getHeight() : h);
}

void Slider::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (mValueEditor != nullptr)
    {
        if (!IsUnset(mFocusedBgColour) || !IsUnset(mFocusedBorderColour))
        {
            // Selected text takes the focused background colour, or the normal background when
            // that is unset, because the selection behind it is filled with the focused border
            // colour.
            mValueEditor->setColour(juce::TextEditor::highlightedTextColourId,
                                    IsUnset(mFocusedBgColour) ? Background().GetColour() : mFocusedBgColour);
            for (const int id : {static_cast<int>(juce::TextEditor::outlineColourId),
                                 static_cast<int>(juce::CaretComponent::caretColourId),
                                 static_cast<int>(juce::TextEditor::highlightColourId)})
                mValueEditor->setColour(id, mFocusedBorderColour);
            mValueEditor->setColour(juce::TextEditor::textColourId, GetTextColour());
        }
        mValueEditor->setFont(TextElement().GetFont());
    }
    // The height at load time becomes the scale for shift and cropping in FaderCursorBounds. Until
    // it is set, Ratio turns both into 0.
    mReferenceHeight = getHeight();
    // The range check relies on the fader and bar styles being numbered without gaps, so a new
    // style must not be inserted between them.
    if (mStyle >= kVerticalFader && mStyle <= kHorizontalFaderAndBar && !mAlphaHitTest && mImageNb <= 1)
    {
        CLOG_AT("gui", LogLevel::Error,
                "The Fader/Bar slider " + GetNameUtf8() +
                    " with only one image should have the attribute alpha-hit-test to 0. The fader/bar is not "
                    "supported in the hittest.");
        // Setting the inverted flag turns alpha testing off, so hitTest then accepts every point
        // of this slider.
        mAlphaHitTest = true;
    }
}

void Slider::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (mValueEditor == nullptr)
        return;
    mValueEditor->setBounds(getLocalBounds());
    juce::Font font = mValueEditor->getFont();
    // The cap starts from the text element's font each time, not from the editor's last height, so
    // text shrunk for a small slider grows back when the slider does.
    font.setHeight(std::min(static_cast<float>(mValueEditor->getHeight() + 2), TextElement().GetFont().getHeight()));
    mValueEditor->setFont(font);
}
} // namespace JuceVelmoraLib
