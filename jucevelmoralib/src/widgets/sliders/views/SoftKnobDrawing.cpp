// How the knob draws itself, and the fill, range, marker and segment drawing it offers to the features.

#include "jucevelmoralib/src/widgets/sliders/views/SoftKnob.h"

#include "jucevelmoralib/src/BaseLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
constexpr double kTwoPi = 6.28318530717958647692;
// Marker for a colour that was not set. It is compared exactly, so another transparent colour,
// such as transparent black, does count as set in those tests.
const juce::Colour kUnset(0x00FFFFFFu);

// Looks at alpha alone, so kUnset and any other fully transparent colour both mean there is
// nothing to draw.
bool Counts(juce::Colour c)
{
    return c.getAlpha() != 0;
}

// X over Y: the toolkit's overlay, which yields X over a fully transparent Y.
juce::Colour Over(juce::Colour x, juce::Colour y)
{
    return y.overlaidWith(x);
}

// Rounds before clamping, so 255 at factor 0.5 gives 128. The clamp keeps factors above 1 or below
// 0 from going out of range in the conversion to eight bits.
juce::uint8 ScaledAlpha(juce::uint8 alpha, float factor)
{
    const float a = std::round(static_cast<float>(alpha) * factor);
    return static_cast<juce::uint8>(std::clamp(a, 0.0f, 255.0f));
}

// The soft glows of the component's look and feel, or of a shared one when it has another kind.
BaseLookAndFeel& ShadowLookAndFeel(juce::Component& component)
{
    if (auto* own = dynamic_cast<BaseLookAndFeel*>(&component.getLookAndFeel()))
        return *own;
    // Created on first use and deliberately left undeleted, so no destructor runs for it during
    // static shutdown.
    static BaseLookAndFeel* shared = new BaseLookAndFeel("sliders");
    return *shared;
}
} // namespace

// Reads the live value of the displayed parameter. An index past the entries gives 0, and that
// fallback is not reversed. The result may lie outside 0 to 1 or be NaN, so callers that need a
// drawable value clamp it themselves.
float SoftKnob::GetPaintedValue() const
{
    if (mParamIdxToPaint >= GetEntries().size())
        return 0.0f;
    // The cast is needed because the controller accessor is not const, while this method is called
    // from const code.
    const float v = const_cast<SoftKnob*>(this)->GetParamControllerAt(static_cast<int>(mParamIdxToPaint)).GetValue();
    return mReverse ? 1.0f - v : v;
}

juce::Colour SoftKnob::GetPaintedLearnColour() const
{
    if (!ReactsToMouse() || mParamIdxToPaint >= GetEntries().size())
        return juce::Colour(0x00FFFFFFu);
    return GetEntries()[mParamIdxToPaint].mMidiAssignable.GetMidiLearnColour();
}

float SoftKnob::GetGuiScale() const
{
    return GetScaleFactor();
}

// Builds the closed band for arcs with square corners. Subclasses can replace it to change that
// shape; rounded arcs, dots and shadow paths do not pass through here.
void SoftKnob::AddPieSegment(juce::Path& path, float x, float y, float width, float height, float from, float to,
                             float innerProportion)
{
    path.addPieSegment(x, y, width, height, from, to, innerProportion);
}

// Takes a centre line plus a width, not a finished shape. The line is first expanded into its
// stroked outline, because the shadow has to follow the area covered by the band. The width and
// cap style must match the stroke that was painted, or the shadow will not fit it.
void SoftKnob::DrawRingShadow(juce::Graphics& g, const ShadowEffect& shadow, const juce::Path& path, float width,
                              bool rounded)
{
    const float s = GetGuiScale();
    if (!shadow.Draws(s) || path.isEmpty())
        return;
    juce::Path outline;
    juce::PathStrokeType(width, juce::PathStrokeType::mitered,
                         rounded ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
        .createStrokedPath(outline, path);
    shadow.DrawForPath(g, outline, s);
}

// Maps a value span to angles, builds the fill, then draws either dots or a band, followed by its
// shadows and any part that wraps past the travel. A negative length means the span runs backwards
// from its start, which affects the direction of an aligned gradient.
void SoftKnob::DrawRingArc(juce::Graphics& g, float s0, float length, const RingArc& arc)
{
    // 1-2.
    if (!(arc.mOuter > 0.0f) || !Counts(arc.mColour))
        return;
    // The span is normalised to run upwards, and the flag remembers its direction. Start 0.5 with
    // length -0.2 becomes 0.3 to 0.5 with reversed set.
    bool reversed = false;
    if (length < 0.0f)
    {
        s0 += length;
        length = -length;
        reversed = true;
    }
    const float e = s0 + length;
    // 3-4.
    float a0 = ValueAngle(s0);
    float a1 = ValueAngle(e);
    if (arc.mClamp)
    {
        a0 = ClampedAngle(a0);
        a1 = ClampedAngle(a1);
    }
    // Equal angles mean an empty band, for instance a zero length or a span clamped onto one end.
    // Dots go on, because a value of 0 still shows the dot at 0.
    if (!mRingDiscrete && a0 == a1)
        return;
    // 5-7.
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Outer radius of this arc in pixels; the box below is the square around that circle.
    const float rho = GetKnobRadius() * arc.mOuter;
    const juce::Rectangle<float> box(w * 0.5f - rho, h * 0.5f - rho, 2.0f * rho, 2.0f * rho);
    // Decided by exact colour equality, before any gradient is applied. It feeds the choice of
    // ring shadows further down.
    const bool foregroundArc = arc.mColour == Foreground().GetColour();
    const bool fullCircle = std::fabs(static_cast<double>(mAngle) - juce::MathConstants<double>::pi) < 0.001 &&
                            std::fabs(static_cast<double>(mLeftAngle) - juce::MathConstants<double>::pi) < 0.001;
    // On a full circle the two ends meet, so a wrapping span can simply run on past the end. The
    // unclamped angles are restored for that, and the separate wrap step at the end is skipped.
    if (fullCircle && mValueWrap)
    {
        a0 = ValueAngle(s0);
        a1 = ValueAngle(e);
    }
    // 8. The fill.
    Fill fill(arc.mColour);
    if (arc.mGradient)
    {
        // The gradient is first resolved against the whole component; alignment then moves it onto
        // the arc.
        const juce::ColourGradient toolkit = arc.mGradient->ToColourGradient({0.0f, 0.0f, w, h}, arc.mColour);
        if (arc.mGradient->mType == Gradient::Angular)
        {
            AngularGradient angular = AngularGradient::FromColourGradient(toolkit);
            if (arc.mAlignGradient)
            {
                // Centring on the knob and measuring from the start angle makes the stops follow
                // the arc itself.
                angular.mCentre = {w * 0.5f, h * 0.5f};
                angular.mReference = PointAt(a0, rho);
                // After normalisation a0 is the far end of a backwards span. Reversing the stops
                // keeps the first colour at the point the span was drawn from.
                if (reversed)
                    angular.ReverseStops();
                // The scale is the share of a full turn that the arc covers: angles 0 and pi/2
                // give 0.25, so the stops fit into that quarter.
                angular.ScalePositions(std::fabs(static_cast<double>(a1) - a0) / kTwoPi);
            }
            fill = Fill(angular);
        }
        else
        {
            juce::ColourGradient aligned = toolkit;
            if (arc.mAlignGradient)
            {
                // A linear gradient runs along the straight chord between the arc ends. Swapping
                // the ends for a backwards span keeps the first colour at its origin.
                aligned.point1 = PointAt(reversed ? a1 : a0, rho);
                aligned.point2 = PointAt(reversed ? a0 : a1, rho);
            }
            fill = Fill(aligned);
        }
    }
    const float z = GetZoom();
    // 9. Dots.
    if (mRingDiscrete)
    {
        const float diameter = z * mRingDiscreteValuesRadius;
        int n = mRingDiscreteNbValues;
        if (n == 0 && mParamIdxToPaint < GetEntries().size())
            n = GetParamControllerAt(static_cast<int>(mParamIdxToPaint)).GetItemCount();
        // Fewer than one dot draws none (a continuous parameter has no steps).
        if (n < 1)
            return;
        // With one dot the division by n - 1 would be by zero, so the step is fixed at 1 and the
        // single dot sits at value 0. Five dots give a step of 0.25.
        const float step = n == 1 ? 1.0f : 1.0f / static_cast<float>(n - 1);
        juce::Path dots;
        for (int i = 0; i < n; ++i)
        {
            const float v = static_cast<float>(i) * step;
            // Only the end of the span limits the dots; they start from value 0 whatever the
            // span's start. With five dots and an end of 0.6, those at 0, 0.25 and 0.5 are drawn.
            // The negated test also stops when the end is NaN.
            if (!(v <= e))
                break;
            const juce::Point<float> c = PointAt(ValueAngle(v), rho);
            dots.addEllipse(c.x - diameter * 0.5f, c.y - diameter * 0.5f, diameter, diameter);
        }
        fill.FillPath(g, dots);
        // Dots take the fill but no glow, ring shadow or wrapped part.
        return;
    }
    // 10. A continuous arc.
    const float p = arc.mThickness / arc.mOuter;
    // Supplies the glow drawing for the continuous arcs below.
    BaseLookAndFeel& lookAndFeel = ShadowLookAndFeel(*this);
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;
    juce::Path shadowPath;
    float shadowWidth = rho * arc.mThickness;
    bool shadowRounded = false;
    if (mRingRoundedCorners)
    {
        // A stroke extends equally to both sides, so its line runs along the middle of the band.
        // With a knob radius of 100, outer 1 and thickness 0.4, the line is at 80 and the width is
        // 40, covering 60 to 100.
        const float r = rho * (1.0f - p * 0.5f);
        juce::Path path;
        path.addCentredArc(cx, cy, r, r, 0.0f, a0, a1, true);
        const float k = rho * arc.mThickness;
        const juce::PathStrokeType stroke(k, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
        // The glow is painted before the band, so the band stays crisp on top of it. The round
        // caps extend past both end angles by half the width.
        if (arc.mGlow > 0.0f)
            lookAndFeel.StrokePathShadowed(g, path, k + arc.mGlow * z, arc.mColour, stroke);
        fill.StrokePath(g, path, stroke);
        shadowPath = path;
        shadowWidth = k;
        shadowRounded = true;
    }
    else
    {
        juce::Path path;
        // The last argument is the hole as a share of the outer radius. Outer 0.8 and thickness
        // 0.2 give p 0.25 and a hole of 0.75, so the inner edge is at 0.6 of the knob radius.
        AddPieSegment(path, box.getX(), box.getY(), box.getWidth(), box.getHeight(), a0, a1, 1.0f - p);
        if (arc.mFilled)
        {
            if (arc.mGlow > 0.0f)
                lookAndFeel.FillPathShadowed(g, path, arc.mGlow * z, arc.mColour);
            fill.FillPath(g, path);
        }
        else
        {
            if (arc.mGlow > 0.0f)
                lookAndFeel.StrokePathWithShadow(g, path, arc.mOutlineWidth, arc.mGlow * z, arc.mColour);
            fill.StrokePath(
                g, path,
                juce::PathStrokeType(arc.mOutlineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
        // The shadow helper strokes what it is given, so it needs the centre line of the band
        // here, not the closed shape that was just filled.
        const float r = rho * (1.0f - p * 0.5f);
        shadowPath.addCentredArc(cx, cy, r, r, 0.0f, a0, a1, true);
    }
    // 11. Ring shadows.
    const auto applies = [foregroundArc](int position) {
        // RingShadowAll matches both kinds of arc; the other two positions depend on the colour
        // test above.
        return position == RingShadowAll || (position == RingShadowForeground && foregroundArc) ||
               (position == RingShadowBackground && !foregroundArc);
    };
    // Shadows come after the band because an inner shadow has to lie on top of it.
    if (applies(mRingInnerShadowPosition))
        DrawRingShadow(g, mRingInnerShadow, shadowPath, shadowWidth, shadowRounded);
    if (applies(mRingDropShadowPosition))
        DrawRingShadow(g, mRingDropShadow, shadowPath, shadowWidth, shadowRounded);
    // 12. The part beyond the travel, again at the other end.
    if (mValueWrap && !fullCircle)
    {
        // The wrapped part keeps colour, outer edge and thickness, while gradient, glow and
        // contour mode fall back to the defaults.
        RingArc wrap;
        wrap.mColour = arc.mColour;
        wrap.mOuter = arc.mOuter;
        wrap.mThickness = arc.mThickness;
        // A span from -0.2 is continued at 0.8 to 1, and one ending at 1.15 is continued at 0 to
        // 0.15. Such a repeated part lies inside the travel again, which ends the recursion.
        if (s0 < 0.0f)
            DrawRingArc(g, s0 + 1.0f, -s0, wrap);
        else if (e > 1.0f)
            DrawRingArc(g, 0.0f, e - 1.0f, wrap);
    }
}

// Paints strictly from back to front: image and end ticks, the centre layers, track, border, value
// arc, overlay, then the remaining centre layers. Changing the order changes what covers what,
// since the layers are drawn straight over each other.
void SoftKnob::PaintComponent(juce::Graphics& g)
{
    const float t = GetCurrentRingThickness();
    // 1-2.
    DrawBackgroundImage(g);
    if (Counts(mMaxAngleColour))
    {
        // The tick's outer edge grows with the thickness so that its inner edge stays at 1.15 knob
        // radii: a ring thickness of 0.4 gives outer 1.75 and thickness 0.6. Each tick covers
        // 0.016 of the value range.
        RingArc tick;
        tick.mColour = mMaxAngleColour;
        tick.mOuter = 1.15f + 1.5f * t;
        tick.mThickness = 1.5f * t;
        tick.mClamp = false;
        DrawRingArc(g, 0.0f, 0.016f, tick);
        DrawRingArc(g, 0.984f, 0.016f, tick);
    }
    // 3-7.
    const bool hovered = IsKnobHovered();
    const bool enabled = isEnabled();
    // Tests for any zone but the ring, so KnobHoverNone highlights the disc as well.
    const bool centreHover = enabled && hovered && mHoverZone != KnobHoverRing;
    // Depends on the knob being hovered at all, not on the zone. It is the base from which the
    // outer two outlines derive their gradient.
    const juce::Colour centreColour = hovered ? mCenterHoverColour : mCenterColour;
    // In each of the three layers the shadow test comes before the disc test, so a disc in the
    // same layer covers the middle of its shadow.
    if (mCenterShadowPosition == CenterUnderEverything)
        DrawCenterShadow(g, hovered);
    if (mCenterPosition == CenterUnderEverything)
        DrawCenter(g, centreHover, enabled);
    DrawCenterOutlines(g, hovered, centreColour);
    if (mCenterShadowPosition == CenterOverOutlines)
        DrawCenterShadow(g, hovered);
    if (mCenterPosition == CenterOverOutlines)
        DrawCenter(g, centreHover, enabled);
    DrawRingBackground(g);
    // 8.
    const float painted = GetPaintedValue();
    // NaN is handled first because std::clamp would pass it through into the angles.
    const float v = std::isnan(painted) ? 0.0f : std::clamp(painted, 0.0f, 1.0f);
    // 9. The border.
    if (GetBorder())
    {
        // The hover colour replaces the border colour when the knob reacts to the mouse, the
        // pointer is not in the centre zone and the hover colour is set.
        juce::Colour colour = BorderStroke().GetColour();
        if (ReactsToMouse() && hovered && mHoverZone != KnobHoverCenter && mBorderHoverColour != kUnset)
            colour = mBorderHoverColour;
        if (Counts(colour))
        {
            // A positive thickness is raised to at least 0.1 pixels, while 0 is left as it is.
            float width = BorderStroke().GetThickness();
            if (width > 0.0f)
                width = std::max(width, 0.1f);
            // Strokes the contour of the band over the whole travel, whatever the current value.
            RingArc border;
            border.mColour = colour;
            border.mThickness = t;
            border.mFilled = false;
            border.mOutlineWidth = width;
            DrawRingArc(g, 0.0f, 1.0f, border);
        }
    }
    // 10. The value arc.
    if (mDisplayState != 2)
    {
        // Display state 2 leaves out the value arc; track, border and overlay are still painted.
        RingArc value;
        value.mColour = hovered && mRingHoverColour != kUnset ? mRingHoverColour
                                                              : GetCurrentDrawable().Foreground().GetColour();
        // The gradient is attached only when the foreground asks for one; otherwise the arc uses
        // the flat colour.
        if (Foreground().GetUseGradient())
            value.mGradient = mRingGradient;
        value.mThickness = t;
        value.mGlow = mSpanGlow;
        value.mAlignGradient = mRingGradientFit;
        // The sign of the length carries the direction. For a value of 0.3, bipolar draws from 0.5
        // with length -0.2, reverse drawing goes from 1 with length -0.7, and the plain case
        // covers 0 to 0.3.
        if (mBipolar)
            DrawRingArc(g, 0.5f, v - 0.5f, value);
        else if (mReverseRingDrawing)
            DrawRingArc(g, 1.0f, v - 1.0f, value);
        else
            DrawRingArc(g, 0.0f, v, value);
    }
    // 11. The hover, learn and disabled overlay.
    juce::Colour overlay = GetPaintedLearnColour();
    // The learn colour is composed over the hover colour, and the disabled colour then goes over
    // both. A ring zone hover also needs mHoverColourOnRing.
    if (enabled && hovered && (mHoverZone == KnobHoverNone || (mHoverZone == KnobHoverRing && mHoverColourOnRing)))
        overlay = Over(overlay, GetHoverDrawable().Background().GetColour());
    if (!enabled && Counts(mDisableColour))
        overlay = Over(mDisableColour, overlay);
    // A ring with neither a foreground nor a background colour is invisible, so tinting it would
    // make a band appear from nothing.
    if (Counts(overlay) && (Counts(Foreground().GetColour()) || Counts(Background().GetColour())))
    {
        // Covers the full travel, so the track is tinted together with the value arc.
        RingArc cover;
        cover.mColour = overlay;
        cover.mThickness = t;
        DrawRingArc(g, 0.0f, 1.0f, cover);
    }
    // 12.
    if (mCenterShadowPosition == CenterOverOutlinesRing)
        DrawCenterShadow(g, hovered);
    if (mCenterPosition == CenterOverOutlinesRing)
        DrawCenter(g, centreHover, enabled);
}

void SoftKnob::DrawBackgroundImage(juce::Graphics& g)
{
    const juce::Image image = GetImage("bg-image");
    if (!image.isValid())
        return;
    // Images are drawn with the opacity of the current colour, so an opaque one is set first. The
    // image is stretched to the component without keeping its proportions.
    g.setColour(juce::Colours::white);
    g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight(), false);
}

// Draws the shadow of the centre disc when it is permanently on, or on hover when the hover shadow
// is enabled. The disc itself is not painted here.
void SoftKnob::DrawCenterShadow(juce::Graphics& g, bool hovered)
{
    if (!(mCenterShadow || (hovered && mCenterHoverShadow)))
        return;
    const float s = GetGuiScale();
    const int ox = static_cast<int>(std::round(s * mShadowOffsetXFactor));
    const int oy = static_cast<int>(std::round(s * mShadowOffsetYFactor));
    // Without an explicit size the radius is the mean of the two offsets: 4 and 4 at scale 1 give
    // 4. The minimum of 1 covers zero or negative offsets.
    const int radius = mCenterShadowSize > 0.0f ? static_cast<int>(mCenterShadowSize * s) : std::max(1, (ox + oy) / 2);
    ShadowEffect shadow;
    shadow.mEnabled = true;
    shadow.mColour = hovered ? mShadowHoverColour : mShadowColour;
    shadow.mRadius = static_cast<float>(radius);
    shadow.mOffsetX = ox;
    shadow.mOffsetY = oy;
    const float r = GetCurrentCenterSize() * GetKnobRadius();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Pixel values already: drawn at scale 1.
    juce::Path disc;
    disc.addEllipse(w * 0.5f - r, h * 0.5f - r, 2.0f * r, 2.0f * r);
    shadow.DrawForPath(g, disc, 1.0f);
}

// Draws the two outer rings, widest first. The strokes are all centred on the disc edge, so each
// width includes the rings inside it: with widths 0.2, 0.1 and 0.05 the strokes are 0.35, then
// 0.3, and the narrower one leaves a rim of the wider visible. The innermost ring, 0.2 here, is
// drawn by DrawCenter together with the disc.
void SoftKnob::DrawCenterOutlines(juce::Graphics& g, bool hovered, juce::Colour centreColour)
{
    if (mCenterExtraOutline.mWidth > 0.0f)
        DrawCenterOutline(g, mCenterExtraOutline.mWidth + mCenterOuterOutline.mWidth + mCenterOutline.mWidth,
                          mCenterExtraOutline, centreColour, hovered);
    if (mCenterOuterOutline.mWidth > 0.0f)
        DrawCenterOutline(g, mCenterOuterOutline.mWidth + mCenterOutline.mWidth, mCenterOuterOutline, centreColour,
                          hovered);
}

// Strokes a circle on the disc edge, either flat or with a linear gradient across the disc.
// widthFactor is a fraction of the disc radius and may include the widths of inner rings, which is
// why it is passed separately from the outline.
void SoftKnob::DrawCenterOutline(juce::Graphics& g, float widthFactor, const KnobCenterOutline& outline,
                                 juce::Colour baseColour, bool hoverSelector)
{
    const float r = GetCurrentCenterSize() * GetKnobRadius();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (outline.mGradient)
    {
        const float k = outline.mContrast;
        juce::Colour start = outline.mGradientStartColour;
        juce::Colour end = outline.mGradientEndColour;
        const auto lighten = [k](juce::uint8 c) {
            // Shrinks the distance to white by 1 + k. With contrast 0.1, a channel of 128 becomes
            // 139 here and 116 in darken.
            return static_cast<juce::uint8>(255.0f - (255.0f - static_cast<float>(c)) / (1.0f + k));
        };
        const auto darken = [k](juce::uint8 c) { return static_cast<juce::uint8>(static_cast<float>(c) / (1.0f + k)); };
        // The derived ends keep the alpha of the base colour, so a transparent base gives an
        // invisible outline.
        if (start == kUnset)
            start = juce::Colour(lighten(baseColour.getRed()), lighten(baseColour.getGreen()),
                                 lighten(baseColour.getBlue()), baseColour.getAlpha());
        if (end == kUnset)
            end = juce::Colour(darken(baseColour.getRed()), darken(baseColour.getGreen()), darken(baseColour.getBlue()),
                               baseColour.getAlpha());
        float reference = 0.5f;
        if (outline.mGradientFollowValue)
        {
            const float v = GetPaintedValue();
            reference = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        }
        const float phi = ClampedAngle(ValueAngle(reference));
        // Turns the gradient axis away from the reference angle; the setting is in units of pi.
        const float q = outline.mGradientAngle * juce::MathConstants<float>::pi;
        // The two points lie opposite each other on the disc edge, so the gradient spans the full
        // diameter, with the start colour on the side the axis points to.
        g.setGradientFill(juce::ColourGradient(end, PointAt(phi + q + juce::MathConstants<float>::pi, r), start,
                                               PointAt(phi + q, r), false));
    }
    else
        g.setColour(hoverSelector ? outline.mHoverColour : outline.mColour);
    g.drawEllipse(w * 0.5f - r, h * 0.5f - r, 2.0f * r, 2.0f * r, r * widthFactor);
}

// Paints the disc with its noise and inner outline if there is something to fill, then the text
// and the pointer in any case. The learn tint and the disabled colour are mixed into the fill, so
// the disc needs no overlay pass of its own.
void SoftKnob::DrawCenter(juce::Graphics& g, bool centreHover, bool enabled)
{
    const juce::Colour tint = GetPaintedLearnColour();
    const juce::Colour cc = centreHover ? mCenterHoverColour : mCenterColour;
    // Stops hold packed ARGB values, so the shift by 24 isolates alpha. One visible stop is enough
    // to draw the disc even when the centre colour is transparent.
    const bool gradientShows = mCenterGradientOn &&
                               std::any_of(mCenterGradient.mStops.begin(), mCenterGradient.mStops.end(),
                                           [](const Gradient::ColourStop& s) { return (s.mColour >> 24) != 0; });
    if (Counts(cc) || gradientShows)
    {
        // With a transparent centre colour the tint alone is used, and the disc then shows through
        // its gradient stops.
        juce::Colour fillColour = Counts(cc) ? Over(tint, cc) : tint;
        if (!enabled && Counts(mDisableColour))
            fillColour = Counts(fillColour) ? Over(mDisableColour, fillColour) : mDisableColour;
        const float r = GetCurrentCenterSize() * GetKnobRadius();
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        const juce::Rectangle<float> disc(w * 0.5f - r, h * 0.5f - r, 2.0f * r, 2.0f * r);
        juce::Path path;
        path.addEllipse(disc);
        if (mCenterGradientOn)
        {
            const juce::ColourGradient gradient = mCenterGradient.ToColourGradient(disc, fillColour);
            if (mCenterGradient.mType == Gradient::Angular)
                Fill(AngularGradient::FromColourGradient(gradient)).FillPath(g, path);
            else
                Fill(gradient).FillPath(g, path);
        }
        else
            Fill(fillColour).FillPath(g, path);
        if (mCenterNoise)
        {
            const juce::Image noise = GetImage("center-noise-texture");
            if (noise.isValid())
            {
                // Restores the clip region and opacity afterwards; otherwise the outline and text
                // that follow would be cut to the disc.
                juce::Graphics::ScopedSaveState state(g);
                g.reduceClipRegion(path);
                g.setOpacity(mCenterNoiseAlpha);
                const juce::Rectangle<int> target = disc.toNearestInt();
                // A texture at least as large as the disc is cropped from its top left corner and
                // keeps its pixel size. A smaller one is drawn to fit the target rectangle.
                if (noise.getWidth() >= target.getWidth() && noise.getHeight() >= target.getHeight())
                    g.drawImage(noise, target.getX(), target.getY(), target.getWidth(), target.getHeight(), 0, 0,
                                target.getWidth(), target.getHeight());
                else
                    g.drawImage(noise, target.toFloat());
            }
        }
        // Uses the mixed fill colour as the base, so the derived gradient follows the hover, learn
        // and disabled states.
        if (mCenterOutline.mWidth > 0.0f)
            DrawCenterOutline(g, mCenterOutline.mWidth, mCenterOutline, fillColour, centreHover);
    }
    DrawCenterText(g);
    DrawCenterValue(g, tint);
}

void SoftKnob::DrawCenterText(juce::Graphics& g)
{
    if (!mCenterTextDisplay)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Serves as both font height and box height, which centres the text vertically. A negative
    // size uses the component width instead of a scaled size.
    const float e = mCenterTextSize < 0.0f ? w : GetGuiScale() * mCenterTextSize;
    const std::string text = GetCenterTextToDraw();
    // Confines the rotation below to this text; the pointer is drawn next and must not inherit it.
    juce::Graphics::ScopedSaveState state(g);
    if (mCenterTextAutoRotate)
        g.addTransform(
            juce::AffineTransform::rotation(ClampedAngle(ValueAngle(GetPaintedValue())), w * 0.5f, h * 0.5f));
    g.setFont(mCenterTextFont.withHeight(e));
    g.setColour(mCenterTextColour);
    g.drawText(juce::String::fromUTF8(text.c_str()), juce::Rectangle<float>(0.0f, (h - e) * 0.5f, w, e),
               juce::Justification::centred, false);
}

std::string SoftKnob::GetCenterTextToDraw()
{
    if (!mCenterTextDisplayValue)
        return mCenterText;
    return GetValueText(GetPaintedParamId(), mCenterTextValueDisplayMapping, false, 1);
}

// Draws the pointer or the icon at the angle of the current value. An unset mCenterValueColour
// switches off both, although the icon itself is painted in mCenterValueIconColour.
void SoftKnob::DrawCenterValue(juce::Graphics& g, juce::Colour tint)
{
    if (mCenterValueColour == kUnset)
        return;
    const float painted = GetPaintedValue();
    const float v = std::isnan(painted) ? 0.0f : std::clamp(painted, 0.0f, 1.0f);
    // The extra 5 percent lets the pointer reach slightly past the edge of the disc.
    const float length = GetCurrentCenterSize() * GetKnobRadius() * 1.05f;
    const float phi = ValueAngle(v);
    // The plain colour belongs to 0.5 and blends towards one of the two end colours. A value of
    // 0.75 is halfway to the maximum colour, 0.25 halfway to the minimum colour.
    juce::Colour colour = v >= 0.5f ? mCenterValueColour.interpolatedWith(mCenterValueMaxColour, 2.0f * v - 1.0f)
                                    : mCenterValueColour.interpolatedWith(mCenterValueMinColour, 1.0f - 2.0f * v);
    colour = Over(tint, colour);
    if (!isEnabled())
        colour = Over(mDisableColour, colour);
    if (mCenterValueDisplayAsIcon)
    {
        const float k = mCenterValueIconSize < 0.0f ? static_cast<float>(getWidth())
                                                    : GetGuiScale() * mCenterValueIconSize;
        // A JUCE font height times this factor is its point size. Dividing by it below makes k the
        // point size: 20 with a factor of 0.8 asks for a height of 25. Without a typeface the size
        // is used directly.
        const float factor = mIconFont.getTypefacePtr() != nullptr
                                 ? mIconFont.getTypefacePtr()->getHeightToPointsFactor()
                                 : 1.0f;
        const juce::Point<float> c = PointAt(phi, length * mCenterValueIconPosition);
        juce::Graphics::ScopedSaveState state(g);
        // Turns the icon around its own centre, so it points along the value angle while staying
        // at the computed position.
        g.addTransform(juce::AffineTransform::rotation(ClampedAngle(phi), c.x, c.y));
        g.setFont(mIconFont.withHeight(factor > 0.0f ? k / factor : k));
        g.setColour(mCenterValueIconColour);
        g.drawText(juce::String::fromUTF8(mCenterValueIconText.c_str()),
                   juce::Rectangle<float>(c.x - k * 0.5f, c.y - k * 0.5f, k, k), juce::Justification::centred, false);
        return;
    }
    juce::Path line;
    // Distances are measured from the knob centre and the line is drawn inwards. Start 0.1 and
    // width 0.6 run from 0.9 to 0.3 of the length.
    line.startNewSubPath(PointAt(phi, (1.0f - mCenterValueStart) * length));
    line.lineTo(PointAt(phi, (1.0f - mCenterValueStart - mCenterValueWidth) * length));
    const float width = length * mCenterValueThickness;
    g.setColour(colour);
    g.strokePath(
        line, juce::PathStrokeType(width, juce::PathStrokeType::mitered,
                                   mRoundedCenterValue ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt));
    DrawRingShadow(g, mCenterValueShadow, line, width, mRoundedCenterValue);
}

// Paints the outline first and the track over it, so only the rims stay visible. The track covers
// the span between the two background limits, which need not be the whole travel.
void SoftKnob::DrawRingBackground(juce::Graphics& g)
{
    const float t = GetCurrentRingThickness();
    const float o = mRingOutlineThickness;
    const float span = mBackgroundValueSpanMax - mBackgroundValueSpanMin;
    if (o > 0.0f)
    {
        if (!mRingOutline3D)
        {
            RingArc outline;
            outline.mColour = mRingOutlineColour;
            // Two overlapping bands make the two rims. With t 0.4 and o 0.05 the first covers 0.55
            // to 1 and the second 0.65 to 1.05; the track then hides 0.6 to 1, leaving 0.05 on
            // either side.
            outline.mThickness = t + o;
            DrawRingArc(g, mBackgroundValueSpanMin, span, outline);
            outline.mOuter = 1.0f + o;
            outline.mThickness = t;
            DrawRingArc(g, mBackgroundValueSpanMin, span, outline);
        }
        else
        {
            // Converts an angle to a gradient position measured from 6 o'clock: -pi gives 0, the
            // top gives 0.5 and pi gives 1. The direction set below runs from the centre straight
            // down, so both use the same origin.
            const auto position = [this](float value) {
                return ClampedAngle(ValueAngle(value)) / static_cast<float>(kTwoPi) + 0.5f;
            };
            const float l = position(mBackgroundValueSpanMin);
            const float u = position(mBackgroundValueSpanMax);
            const std::uint32_t c = mRingOutlineColour.getARGB();
            Gradient shading;
            shading.mType = Gradient::Angular;
            shading.mDirection = {0.5f, 0.5f, 0.5f, 1.0f};
            // The colour fades out at one quarter and three quarters of the span and is full at
            // its ends and middle. Limits at 0.1 and 0.9 put the transparent stops at 0.3 and 0.7.
            shading.mStops = {
                {0.0f, c}, {l, c},   {l + 0.25f * (u - l), 0u}, {l + 0.5f * (u - l), c}, {l + 0.75f * (u - l), 0u},
                {u, c},    {1.0f, c}};
            RingArc outline;
            outline.mColour = mRingOutlineColour;
            outline.mThickness = t + o;
            outline.mGradient = shading;
            // The first three quarters show an inner rim and the last quarter an outer one. When
            // angles run evenly with the value, the change falls on the second transparent stop,
            // so no seam is seen.
            DrawRingArc(g, mBackgroundValueSpanMin, 0.75f * span, outline);
            outline.mOuter = 1.0f + o;
            DrawRingArc(g, mBackgroundValueSpanMin + 0.75f * span, 0.25f * span, outline);
        }
    }
    RingArc track;
    track.mColour = Background().GetColour();
    track.mThickness = t;
    DrawRingArc(g, mBackgroundValueSpanMin, span, track);
}

// ---- Drawing for the features ----

void SoftKnob::DrawFill(juce::Graphics& g, float s0, float length, juce::Colour colour, juce::Colour overlay,
                        bool mirrored)
{
    // The overlay is mixed in first and the disabled colour goes on top, the same order as for
    // ranges and markers.
    juce::Colour k = Over(overlay, colour);
    if (!isEnabled())
        k = Over(mDisableColour, k);
    const float glow = ReactsToMouse() && mHoverZone == KnobHoverRing ? mSpanHoverGlow : mSpanGlow;
    const float t = GetCurrentRingThickness();
    if (length != 0.0f)
    {
        RingArc band;
        band.mColour = k;
        band.mThickness = mInnerRingThickness;
        // Centres the thinner band within the ring. With t 0.4 and an inner thickness of 0.133 the
        // outer edge is 0.8665, leaving 0.1335 free on both sides.
        band.mOuter = 1.0f - (t - mInnerRingThickness) * 0.5f;
        band.mGlow = glow;
        if (!mirrored)
            DrawRingArc(g, s0, length, band);
        else
        {
            constexpr float gap = 0.0125f;
            const float direction = length > 0.0f ? 1.0f : -1.0f;
            // Leaves a gap on both sides of the start point. A length of 0.2 draws 0.1875 from
            // 0.0125 beyond the start; very short lengths still get 0.01, so the band remains
            // visible.
            const float first = length > 0.0f ? std::max(length - gap, 0.01f) : std::min(length + gap, -0.01f);
            DrawRingArc(g, s0 + gap * direction, first, band);
            band.mColour = k.withAlpha(ScaledAlpha(k.getAlpha(), mBipolarSideOpacity));
            // The opposite half has the same size with the sign flipped, and its own opacity.
            DrawRingArc(g, s0 - gap * direction, -first, band);
        }
    }
    if (mShowSpanOutline)
    {
        // Draws a thin line along the rest of the ring, on both sides of the start point. The two
        // tests keep the spans from turning negative when the start is near an end of the range.
        if (s0 > 0.0125f)
            DrawSpanOutline(g, k, 0.0f, s0 - 0.0125f, glow);
        if (s0 < 0.9875f)
            DrawSpanOutline(g, k, s0 + 0.0125f, 1.0f, glow);
    }
}

// Draws a line one pixel wide along the middle of the ring, clamped to the travel. With a glow,
// the look and feel draws line and glow together.
void SoftKnob::DrawSpanOutline(juce::Graphics& g, juce::Colour colour, float from, float to, float glow)
{
    const float r = GetKnobRadius() * (1.0f - GetCurrentRingThickness() * 0.5f);
    juce::Path path;
    path.addCentredArc(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f, r, r, 0.0f,
                       ClampedAngle(ValueAngle(from)), ClampedAngle(ValueAngle(to)), true);
    if (glow > 0.0f)
        ShadowLookAndFeel(*this).StrokePathWithShadow(g, path, 1.0f, GetZoom() * glow, colour);
    else
    {
        g.setColour(colour);
        g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void SoftKnob::DrawRange(juce::Graphics& g, float a, float b, juce::Colour colour, juce::Colour overlay, int flags)
{
    // Reversed limits draw nothing; callers must pass them in ascending order.
    if (b < a)
        return;
    juce::Colour k = Over(overlay, colour);
    if (!isEnabled())
        k = Over(mDisableColour, k);
    const float t = GetCurrentRingThickness();
    const bool showExtremities = (flags & 1) != 0;
    const bool hovered = (flags & 2) != 0;
    if (hovered)
    {
        // The glow reaches from q to u, in knob radii, with u capped by the inverse of the current
        // radius. With t 0.2 and radius 0.8, u is the smaller of 1.4 and 1.25 and q is 0.6.
        const float u = std::min(2.0f * t + 1.0f, 1.0f / GetCurrentRadius());
        const float q = 1.0f - 2.0f * t;
        RingArc glow;
        glow.mColour = k.withAlpha(ScaledAlpha(k.getAlpha(), 0.5f));
        // A zero-thickness arc halfway between the two limits carries the glow, so it spreads
        // evenly to both sides.
        glow.mOuter = (q + u) * 0.5f;
        glow.mThickness = 0.0f;
        glow.mOutlineWidth = 0.0f;
        // Converted to pixels and divided by the zoom, because DrawRingArc multiplies the glow by
        // the zoom again.
        glow.mGlow = (u - q) * GetKnobRadius() / GetZoom();
        DrawRingArc(g, a, b - a, glow);
    }
    // With a centre colour the band takes half the space between ring and disc: t 0.2 and a centre
    // size of 0.5 give 0.15. Otherwise it is half the ring thickness.
    const float thickness = mHasCenterColour ? 0.5f * (1.0f - t - GetCurrentCenterSize()) : 0.5f * t;
    RingArc band;
    band.mColour = k;
    band.mThickness = thickness;
    // Places the band inside the ring with a small gap of 0.02 knob radii.
    band.mOuter = 1.0f - t - 0.02f;
    DrawRingArc(g, a, b - a, band);
    if (showExtremities && mRadius < 1.0f)
    {
        RingArc tick;
        tick.mColour = k;
        tick.mOuter = 1.1f + 1.5f * thickness;
        tick.mThickness = 1.5f * thickness;
        // The ticks are centred on the limits, so at 0 half of the tick lies before the travel and
        // clamping would cut it off.
        tick.mClamp = false;
        DrawRingArc(g, a - 0.01f, 0.02f, tick);
        DrawRingArc(g, b - 0.01f, 0.02f, tick);
    }
}

// Strokes the marker path with the ring thickness as line width, using round joints and caps when
// the marker is rounded. The parameter id is not needed here.
void SoftKnob::DrawMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay, std::int32_t)
{
    juce::Colour k = Over(overlay, colour);
    if (!isEnabled())
        k = Over(mDisableColour, k);
    g.setColour(k);
    g.strokePath(
        BuildMarkerPath(value),
        juce::PathStrokeType(GetKnobRadius() * GetCurrentRingThickness(),
                             mValueMarkerRounded ? juce::PathStrokeType::curved : juce::PathStrokeType::mitered,
                             mValueMarkerRounded ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt));
}

void SoftKnob::DrawSegment(juce::Graphics& g, const SliderSegment& segment, juce::Colour colour, juce::Colour overlay,
                           std::int32_t paramId)
{
    DrawMarker(g, segment.mMarker, colour, overlay, paramId);
    // Leaves just the marker when the end lies before the start; the negated test also catches NaN
    // limits.
    if (!(segment.mEnd >= segment.mStart))
        return;
    const float ts = ClampedAngle(ValueAngle(segment.mStart));
    const float te = ClampedAngle(ValueAngle(segment.mEnd));
    const float tm = ClampedAngle(ValueAngle(segment.mMarker));
    const float knob = GetKnobRadius();
    const auto position = [](double p) { return std::clamp(p, 0.0, 1.0); };
    const auto alpha = [&colour](float factor) { return colour.withAlpha(ScaledAlpha(colour.getAlpha(), factor)); };
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Fades from the start alpha to the full colour at the marker and on to the end alpha.
    // Positions are shares of a full turn from the start angle: angles -1.5, 0 and 1.5 give 0,
    // about 0.24 and about 0.48. The clamp handles a marker outside the segment, and the last stop
    // holds the end alpha for the rest of the circle.
    AngularGradient gradient({w * 0.5f, h * 0.5f}, PointAt(ts, knob),
                             {{0.0, alpha(segment.mStartAlpha)},
                              {position((tm - ts) / kTwoPi), colour},
                              {position((te - ts) / kTwoPi), alpha(segment.mEndAlpha)},
                              {1.0, alpha(segment.mEndAlpha)}});
    const float r = knob * (1.0f - GetCurrentRingThickness() * 0.5f);
    juce::Path arc;
    arc.addCentredArc(w * 0.5f, h * 0.5f, r, r, 0.0f, ts, te, true);
    // Butt caps keep the band within its two angles, the range the gradient stops were laid out
    // for.
    Fill(gradient).StrokePath(g, arc,
                              juce::PathStrokeType(knob * GetCurrentRingThickness(), juce::PathStrokeType::mitered,
                                                   juce::PathStrokeType::butt));
}
} // namespace JuceVelmoraLib
