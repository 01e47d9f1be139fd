/*
 * Draws a bar meter out of rectangles, cut at the thresholds of its colour zones. ReadAttributes
 * fills the zones and the look from the element and its style, and two slots can later move a
 * threshold. Thresholds become positions along the bar before they are stored, so PaintComponent
 * can compare them directly with level and peak. It splits the bar at the positions the level has
 * passed and hands the pieces to DrawSegment, whose first call must also lay the background. The
 * peak cursor comes last, on top of the bar.
 */
#include "jucevelmoralib/src/widgets/meters/SoftVuMeter.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib
{
SoftVuMeter::~SoftVuMeter() = default;

const AttributeTable& SoftVuMeter::GetAttributeTable() const
{
    // Built on the first call and then shared by all instances, on top of the base class's table.
    // The defaults equal the member initialisers in the header, which ReadAttributes uses as
    // fallbacks, so change them together.
    static const AttributeTable table = [this] {
        AttributeTable t("softvumeter", SmartComponent::GetAttributeTable());
        t.AddMember("backlight", &SoftVuMeter::mBacklight, 0.0f);
        t.AddMember("glow", &SoftVuMeter::mGlow, 0.0f);
        t.AddMember("glow-alpha", &SoftVuMeter::mGlowAlpha, 0.2f);
        t.AddMember("separation-thickness", &SoftVuMeter::mSeparationThickness, 1.0f);
        return t;
    }();
    return table;
}

// Builds a zone from one child node. The colour is required, while the threshold falls back to
// 0.0. It takes the same MapThreshold call as the decibel slot, so the attribute is a decibel
// value and the stored position is not.
SoftVuMeter::OptionalColour SoftVuMeter::ReadZone(const rapidxml::xml_node<char>* zone, DeclarativeUI::SShared& context)
{
    OptionalColour result;
    result.mColour = AColour::GetRequiredColourAttribute("color", zone, nullptr, context, GetNameUtf8());
    const double threshold = XMLUtils::GetAttributeWithMax("threshold", zone, nullptr, 0.0, context.mDoubleConstants,
                                                           DBL_MAX);
    result.mPosition = MapThreshold(static_cast<float>(threshold), true);
    if (const auto* gradient = XMLUtils::FindAttribute("gradient-color", zone, nullptr))
    {
        result.mGradientColour = AColour::GetColourFromAttribute(gradient, context);
        result.mHasGradientColour = true;
    }
    return result;
}

void SoftVuMeter::ReadAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    IVuMeter::ReadAttributes(element, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // The current member value is the fallback, so an attribute absent from both element and style
    // leaves the member as it was.
    const auto number = [&](const char* name, float current) {
        return static_cast<float>(
            XMLUtils::GetAttributeWithMax(name, element, style, current, context.mDoubleConstants, DBL_MAX));
    };
    mBacklight = number("backlight", mBacklight);
    mGlow = number("glow", mGlow);
    mGlowAlpha = number("glow-alpha", mGlowAlpha);
    mSeparationThickness = number("separation-thickness", mSeparationThickness);

    // Zones are not merged: a single optionalcolor child on the element hides those of the style.
    // The clipping colour further down falls back on its own, so an element can define zones and
    // still take its clipping colour from the style.
    const rapidxml::xml_node<char>* zones = element->first_node("optionalcolor") != nullptr || style == nullptr
                                                ? element
                                                : style;
    // Document order becomes both the drawing order and the index the slots take. Nothing sorts
    // the zones, so they have to be listed by rising threshold.
    for (const auto* zone = zones->first_node("optionalcolor"); zone != nullptr;
         zone = zone->next_sibling("optionalcolor"))
        mColourZones.push_back(ReadZone(zone, context));
    const rapidxml::xml_node<char>* clipping = element->first_node("optionalclippingcolor");
    if (clipping == nullptr && style != nullptr)
        clipping = style->first_node("optionalclippingcolor");
    if (clipping != nullptr)
    {
        mClippingZone = ReadZone(clipping, context);
        mHasClippingZone = true;
    }

    RegisterSlot<void(double, std::int32_t)>("SetOptionalColorThreshold", [this](double value, std::int32_t index) {
        Guarded("Slot SetOptionalColorThreshold", [&] { SetZoneThreshold(value, index, false); });
    });
    RegisterSlot<void(double, std::int32_t)>("SetOptionalColorThresholdDB", [this](double value, std::int32_t index) {
        Guarded("Slot SetOptionalColorThresholdDB", [&] { SetZoneThreshold(value, index, true); });
    });
}

// Moves the zone at a zero-based index; an index outside the list is ignored. A decibel value is
// mapped as in ReadZone. A plain value is taken as a position, except under kPpm, where it first
// goes through the PPM curve.
void SoftVuMeter::SetZoneThreshold(double value, int index, bool decibels)
{
    if (index < 0 || index >= static_cast<int>(mColourZones.size()))
        return;
    float position = static_cast<float>(value);
    if (decibels)
        position = MapThreshold(position, true);
    else if (mMapping == kPpm)
        position = VuMeterPpmCurve(position);
    mColourZones[static_cast<size_t>(index)].mPosition = position;
}

// Filters out changes that would not move the bar by a pixel. Level and peak are treated alike,
// since the last argument is ignored.
bool SoftVuMeter::NeedsRepaint(float oldValue, float newValue, bool)
{
    // A fall to exactly zero repaints even when it is shorter than a pixel, so no remainder of the
    // bar stays on screen.
    if (newValue == 0.0f && oldValue != 0.0f)
        return true;
    const float length = static_cast<float>(mVertical ? getHeight() : getWidth());
    // On a bar 200 pixels long, 0.501 and 0.504 both end at pixel 100 and need no repaint, while
    // 0.506 ends at 101.
    if (static_cast<int>(length * newValue) == static_cast<int>(length * oldValue))
        return false;
    return std::abs(oldValue - newValue) > 1e-5f;
}

juce::ColourGradient SoftVuMeter::BacklightGradient(juce::Colour colour, const juce::Rectangle<float>& area) const
{
    // Divides the distance to white by 1 + mBacklight: with a backlight of 1, a channel of 55
    // becomes 255 - 200 / 2 = 155. A channel at 255 stays there, so the result cannot overflow.
    // Alpha is kept.
    const auto lighten = [this](juce::uint8 c) {
        return static_cast<juce::uint8>(255.0f - (255.0f - static_cast<float>(c)) / (1.0f + mBacklight));
    };
    const juce::Colour light(lighten(colour.getRed()), lighten(colour.getGreen()), lighten(colour.getBlue()),
                             colour.getAlpha());
    juce::ColourGradient gradient = mVertical ? juce::ColourGradient(colour, area.getX(), 0.0f, colour, area.getRight(),
                                                                     0.0f, false)
                                              : juce::ColourGradient(colour, 0.0f, area.getY(), colour, 0.0f,
                                                                     area.getBottom(), false);
    gradient.addColour(0.5, light);
    return gradient;
}

// Draws the piece of the bar between fractions a and b of its length. Only the call with first set
// paints the background, because it covers the whole track and would wipe out earlier segments.
void SoftVuMeter::DrawSegment(juce::Graphics& g, float a, float b, const OptionalColour& zone, bool first)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // mGlow is the share of the breadth left free on either side: at 0.1, a vertical meter 50
    // pixels wide gets a track 40 wide starting at x = 5.
    const juce::Rectangle<float> track = mVertical
                                             ? juce::Rectangle<float>((w - (1.0f - 2.0f * mGlow) * w) / 2.0f, 0.0f,
                                                                      (1.0f - 2.0f * mGlow) * w, h)
                                             : juce::Rectangle<float>(0.0f, (h - (1.0f - 2.0f * mGlow) * h) / 2.0f, w,
                                                                      (1.0f - 2.0f * mGlow) * h);
    // Pixel coordinates grow downwards and to the right, so an upright bar and an inverted
    // horizontal one count from the far end: 0.2 becomes 0.8.
    if ((mVertical && !mInvert) || (!mVertical && mInvert))
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    g.saveState();
    const float corners = GetRoundedCornersSize();
    if (corners > 0.0f)
    {
        juce::Path clip;
        clip.addRoundedRectangle(track, corners);
        g.reduceClipRegion(clip);
    }
    if (first)
    {
        g.setColour(Background().GetColour());
        g.fillRect(track);
    }
    // Half the separation is taken off at either end. On an upright, uninverted meter 100 pixels
    // high with thickness 1, the piece from 0.2 to 0.6 covers y 40.5 to 79.5 and the next one
    // starts at 39.5, leaving a gap of one pixel. The first vertical piece skips its start offset,
    // so the bar begins right at the edge.
    const float d = mSeparationThickness / 2.0f;
    const float length = mVertical ? h : w;
    const float s0 = first && mVertical ? 0.0f : d;
    const float p1 = length * a - s0;
    const float p2 = length * b + d;
    const float start = std::min(p1, p2);
    const float span = std::max(0.0f, std::abs(p2 - p1));
    const juce::Rectangle<float> segment = mVertical
                                               ? juce::Rectangle<float>(track.getX(), start, track.getWidth(), span)
                                               : juce::Rectangle<float>(start, track.getY(), span, track.getHeight());
    // Backlight wins over a zone's gradient, and the gradient over the plain colour. The zone
    // gradient spans this segment and not the track, so it starts afresh in each zone.
    if (mBacklight > 0.0f)
        g.setGradientFill(BacklightGradient(zone.mColour, segment));
    else if (zone.mHasGradientColour)
        g.setGradientFill(mVertical ? juce::ColourGradient(zone.mColour, 0.0f, segment.getY(), zone.mGradientColour,
                                                           0.0f, segment.getBottom(), false)
                                    : juce::ColourGradient(zone.mColour, segment.getRight(), 0.0f, zone.mGradientColour,
                                                           segment.getX(), 0.0f, false));
    else
        g.setColour(zone.mColour);
    g.fillRect(segment);
    // The glow and the border lie outside the rounded track.
    g.restoreState();
    if (mGlow > 0.0f)
    {
        // The zone's own alpha is scaled and capped at 255: an opaque colour with the default 0.2
        // gives a glow alpha of 51.
        const juce::Colour glow = zone.mColour.withAlpha(static_cast<juce::uint8>(
            std::min(255.0f, std::round(static_cast<float>(zone.mColour.getAlpha()) * mGlowAlpha))));
        const juce::Rectangle<float> area = mVertical ? juce::Rectangle<float>(0.0f, start, w, span)
                                                      : juce::Rectangle<float>(start, 0.0f, span, h);
        juce::ColourGradient gradient = mVertical
                                            ? juce::ColourGradient(juce::Colours::transparentBlack, 0.0f, 0.0f,
                                                                   juce::Colours::transparentBlack, w, 0.0f, false)
                                            : juce::ColourGradient(juce::Colours::transparentBlack, 0.0f, 0.0f,
                                                                   juce::Colours::transparentBlack, 0.0f, h, false);
        // Across the full breadth the glow fades in over the free margin, stays constant over the
        // track and fades out again. It is therefore laid over the segment as well.
        gradient.addColour(mGlow, glow);
        gradient.addColour(1.0 - mGlow, glow);
        g.setGradientFill(gradient);
        g.fillRect(area);
    }
    DrawBorder(g);
}

void SoftVuMeter::PaintComponent(juce::Graphics& g)
{
    const float p = juce::jlimit(0.0f, 1.0f, mPeak);
    const float l = juce::jlimit(0.0f, 1.0f, mLevel);
    // The held peak counts too, so the bar keeps the clipping colour until both level and peak
    // have dropped below the threshold.
    const bool clipping = mHasClippingZone && mClippingZone.mPosition <= std::max(l, p);
    OptionalColour base;
    base.mColour = Foreground().GetColour();
    if (Foreground().GetUseGradient())
    {
        base.mGradientColour = Background().GetColour();
        base.mHasGradientColour = true;
    }
    const size_t zones = mColourZones.size();
    // This segment is drawn even at level 0, because it brings the background. With zones at 0.5
    // and 0.8, a level of 0.6 gives 0 to 0.5 in the base colour and 0.5 to 0.6 in the first
    // zone's. The walk ends at the first zone the level has not passed, which is why positions
    // must rise.
    bool last = zones == 0 || !(l > mColourZones[0].mPosition);
    DrawSegment(g, 0.0f, last ? l : mColourZones[0].mPosition, clipping ? mClippingZone : base, true);
    for (size_t i = 0; !last && i < zones; ++i)
    {
        const bool hasNext = i + 1 < zones && l > mColourZones[i + 1].mPosition;
        last = !hasNext;
        DrawSegment(g, mColourZones[i].mPosition, hasNext ? mColourZones[i + 1].mPosition : l,
                    clipping ? mClippingZone : mColourZones[i], false);
    }

    juce::Colour cursor = clipping ? mClippingZone.mColour : mHasPeakColour ? mPeakColour : Foreground().GetColour();
    // The last zone the peak has passed decides: with zones at 0.5 and 0.8, a peak of 0.9 takes
    // the second zone's colour, unless a peak colour is set.
    for (size_t i = 0; i < zones && p > mColourZones[i].mPosition; ++i)
        cursor = mHasPeakColour ? mPeakColour : mColourZones[i].mColour;
    // The cursor shows only above the bar. It is centred on the peak: at height 200, fraction 0.05
    // and peak 0.75, it is 10 pixels thick and its top lies at 50 - 5 = 45.
    if (mShowPeak && p > mLevel)
    {
        const int w = getWidth();
        const int h = getHeight();
        const float s = mPeakCursorFraction;
        juce::Rectangle<int> rect;
        if (mVertical)
        {
            const int c = static_cast<int>((1.0f - 2.0f * mGlow) * static_cast<float>(w));
            const int t = static_cast<int>(s * static_cast<float>(h));
            rect = {(w - c) / 2, static_cast<int>(static_cast<float>(h) * (mInvert ? p : 1.0f - p)) - t / 2, c, t};
        }
        else
        {
            const int c = static_cast<int>((1.0f - 2.0f * mGlow) * static_cast<float>(h));
            const int t = static_cast<int>(s * static_cast<float>(w));
            rect = {static_cast<int>((mInvert ? 1.0f - p : p) * static_cast<float>(w)) - t / 2, (h - c) / 2, t, c};
        }
        if (mBacklight > 0.0f)
            g.setGradientFill(BacklightGradient(cursor, rect.toFloat()));
        else
            g.setColour(cursor);
        g.fillRect(rect);
    }
}
} // namespace JuceVelmoraLib
