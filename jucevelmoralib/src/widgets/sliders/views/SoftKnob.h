/*
 * Turns normalised parameter values into angles around a knob and paints them as bands, ticks,
 * dots and a centre pointer. PaintComponent fixes the layer order, and the ring shapes go through
 * DrawRingArc, which takes its spans in value units and its radii as fractions of GetKnobRadius.
 * The ISlider overrides DrawFill, DrawRange, DrawMarker and DrawSegment share that geometry, so
 * what they draw lines up with the ring. Mouse state reaches the drawing through mHoverZone and
 * the hover variants of the colours, and mParamIdxToPaint selects the parameter whose value is
 * shown.
 */
#pragma once

// The rotary knob view: a ring (track, value arc, outlines, glow, shadows, optional dots), an optional centre
// disc with up to three outline rings, a value pointer or icon and a centre text, all vector drawn. With a
// centre colour the knob has two hover zones, the centre and the ring.

#include "jucevelmoralib/src/graphics/Fill.h"
#include "jucevelmoralib/src/graphics/Gradient.h"
#include "jucevelmoralib/src/graphics/ShadowEffect.h"
#include "jucevelmoralib/src/widgets/sliders/SliderComposer.h"

#include <optional>
#include <string>

namespace JuceVelmoraLib
{
// Names the point in PaintComponent where a layer is drawn. The disc and its shadow choose theirs
// separately; when both pick the same one, the shadow is drawn first so the disc covers it.
enum CenterLayer : int
{
    // Still above the background image and the ticks drawn with mMaxAngleColour, which are painted
    // earlier.
    CenterUnderEverything = 0,
    CenterOverOutlines = 1,
    CenterOverOutlinesRing = 2
};

// Chooses which arcs get a ring shadow. DrawRingArc calls an arc foreground when its colour equals
// the foreground colour exactly, so an arc in another colour, such as mRingHoverColour, takes the
// background case.
enum RingShadowPosition : int
{
    RingShadowAll = 0,
    RingShadowForeground = 1,
    RingShadowBackground = 2
};

enum KnobHoverZone : int
{
    KnobHoverCenter = 0,
    KnobHoverRing = 1,
    // While the knob is hovered, this zone acts on the whole knob: the disc takes its hover colour
    // and the ring takes the hover overlay.
    KnobHoverNone = 2
};

// One outline ring around the centre disc.
struct KnobCenterOutline
{
    // Fraction of the centre disc radius; 0 switches the outline off. The stroke is centred on the
    // disc edge, so half of it lies outside.
    float mWidth = 0.0f;
    // Strength of the light and dark ends derived from the base colour; it has no effect on an end
    // whose gradient colour is set.
    float mContrast = 0.1f;
    bool mGradient = true;
    // In multiples of pi, so 0.5 turns the gradient by a quarter circle.
    float mGradientAngle = 0.0f;
    // When false, the gradient is oriented by the angle of value 0.5 and stays still.
    bool mGradientFollowValue = false;
    float mGradientSize = 1.0f;
    // Transparent white means unset here and for the end colour; that end is then computed from
    // the base colour.
    juce::Colour mGradientStartColour {0x00FFFFFFu};
    juce::Colour mGradientEndColour {0x00FFFFFFu};
    // Flat colour, read when mGradient is false; mHoverColour replaces it on hover.
    juce::Colour mColour {0x00FFFFFFu};
    juce::Colour mHoverColour {0x00FFFFFFu};
};

class SoftKnob : public ISlider
{
public:
    using ISlider::Node;

    // The arguments of one DrawRingArc call beyond its start and length.
    struct RingArc
    {
        // A fully transparent colour suppresses the whole arc, even when mGradient is set.
        juce::Colour mColour;
        // Outer edge as a fraction of the knob radius; values above 1 lie outside the ring.
        float mOuter = 1.0f;
        float mThickness = 0.4f;
        // False strokes the contour of the band instead of filling it. Rounded corners ignore this
        // flag.
        bool mFilled = true;
        float mOutlineWidth = 1.0f;
        // Multiplied by GetZoom when drawn, so callers holding a pixel size must divide by the
        // zoom first.
        float mGlow = 0.0f;
        // False lets the span pass the ends of the travel, which ticks centred on an end need.
        bool mClamp = true;
        std::optional<Gradient> mGradient;
        // Fits the gradient to the drawn arc instead of to the component's bounds.
        bool mAlignGradient = false;
    };

    SoftKnob(const std::string& name, const ISliderAttribute& attributes,
             DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds);
    ~SoftKnob() override;

    static CenterLayer ParseCenterLayer(const std::string& text, const std::string& attribute,
                                        const std::string& elementName);
    static RingShadowPosition ParseRingShadowPosition(const std::string& text, const std::string& elementName);

    // ---- Toolkit and slider overrides ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintComponent(juce::Graphics& g) override;
    bool IsBipolar(std::int32_t paramId) const override;
    juce::Rectangle<float> GetValueRect(float value, float side) const override;
    void DrawFill(juce::Graphics& g, float start, float length, juce::Colour colour, juce::Colour overlay,
                  bool mirrored) override;
    // Flags: 1 shows the extremities, 2 draws the hovered glow.
    void DrawRange(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay,
                   int flags) override;
    void DrawMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                    std::int32_t paramId) override;
    void RepaintRange(float a, float b) override;
    void RepaintRanges(juce::Range<float> first, juce::Range<float> second) override;
    void DrawSegment(juce::Graphics& g, const SliderSegment& segment, juce::Colour colour, juce::Colour overlay,
                     std::int32_t paramId) override;
    void ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared) override;
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId) override;
    bool IsValueAreaActive() const override;
    bool IsMouseOverSlider() const override;
    const AttributeTable& GetAttributeTable() const override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    // ---- Drawing steps subclasses replace ----
    virtual void DrawBackgroundImage(juce::Graphics& g);
    virtual void DrawCenter(juce::Graphics& g, bool centreHover, bool enabled);
    virtual void DrawCenterText(juce::Graphics& g);
    virtual void DrawCenterOutlines(juce::Graphics& g, bool hovered, juce::Colour centreColour);
    virtual void DrawCenterShadow(juce::Graphics& g, bool hovered);
    virtual void AddPieSegment(juce::Path& path, float x, float y, float width, float height, float from, float to,
                               float innerProportion);
    virtual void DrawRingBackground(juce::Graphics& g);

    // ---- Geometry ----
    float GetCurrentRadius() const;
    float GetCurrentCenterSize() const;
    float GetCurrentRingThickness() const;
    // The knob radius R in pixels.
    float GetKnobRadius() const;
    // The angle of a value, clockwise from 12 o'clock.
    float ValueAngle(float value) const;
    float ClampedAngle(float angle) const;
    juce::Point<float> PointAt(float angle, float distance) const;
    juce::Rectangle<int> GetArcBounds(float from, float to) const;
    juce::Path BuildMarkerPath(float value) const;

    // The arc primitive behind every ring shape.
    void DrawRingArc(juce::Graphics& g, float start, float length, const RingArc& arc);
    void DrawRingShadow(juce::Graphics& g, const ShadowEffect& shadow, const juce::Path& path, float width,
                        bool rounded);
    void DrawCenterOutline(juce::Graphics& g, float widthFactor, const KnobCenterOutline& outline,
                           juce::Colour baseColour, bool hoverSelector);
    void DrawCenterValue(juce::Graphics& g, juce::Colour tint);
    void DrawSpanOutline(juce::Graphics& g, juce::Colour colour, float from, float to, float glow);

    // The centre text: the fixed text, or the value text with one decimal.
    std::string GetCenterTextToDraw();
    // The displayed parameter's value, 1 - value when reversed (not clamped).
    float GetPaintedValue() const;
    // The MIDI-learn overlay colour of the displayed parameter; transparent when disabled without reacting.
    juce::Colour GetPaintedLearnColour() const;
    bool IsKnobHovered() const;
    bool ReactsToMouse() const;
    float GetGuiScale() const;

    // Radians. When this and mLeftAngle are both within 0.001 of pi, DrawRingArc treats the travel
    // as a full circle.
    float mAngle = 2.670354f;
    float mLeftAngle = 2.670354f;
    float mRadius = 1.0f;
    float mHoverRadius = 1.0f;
    float mRingThickness = 0.4f;
    Gradient mRingGradient;
    bool mRingGradientFit = true;
    bool mRingRoundedCorners = false;
    // Fraction of the knob radius, visible on both sides of the track in the flat style; 0 draws
    // no outline.
    float mRingOutlineThickness = 0.0f;
    bool mRingOutline3D = false;
    juce::Colour mRingOutlineColour {0xFF808080u};
    bool mRingDiscrete = false;
    // Number of dots over the range 0 to 1; 0 takes the item count of the painted parameter.
    std::int32_t mRingDiscreteNbValues = 0;
    // Used as the full diameter of a dot, before scaling by GetZoom.
    float mRingDiscreteValuesRadius = 10.0f;
    float mHoverRingThickness = 0.4f;
    // Thickness of the bands drawn by DrawFill, which sit in the middle of the ring.
    float mInnerRingThickness = 0.133f;
    // Starts the value arc at 0.5 and takes precedence over mReverseRingDrawing.
    bool mBipolar = false;
    bool mReverseRingDrawing = false;
    bool mHoverColourOnRing = true;
    bool mHasCenterColour = false;
    bool mShowSpanOutline = false;
    float mSpanGlow = 0.0f;
    float mSpanHoverGlow = 0.0f;
    float mValueMarkerWidth = 0.03f;
    bool mValueMarkerRounded = false;
    float mBackgroundValueSpanMin = 0.0f;
    float mBackgroundValueSpanMax = 1.0f;
    float mShadowOffsetXFactor = 4.0f;
    float mShadowOffsetYFactor = 4.0f;
    // Blur radius before GUI scaling; 0 derives it from the two shadow offsets.
    float mCenterShadowSize = 0.0f;
    bool mCenterGradientOn = false;
    Gradient mCenterGradient;
    bool mCenterShadow = false;
    bool mCenterHoverShadow = false;
    int mCenterShadowPosition = CenterUnderEverything;
    int mCenterPosition = CenterOverOutlinesRing;
    juce::Colour mRingHoverColour {0x00FFFFFFu};
    KnobCenterOutline mCenterOutline;
    KnobCenterOutline mCenterOuterOutline;
    KnobCenterOutline mCenterExtraOutline;
    float mHitTestRadius = 0.0f;
    bool mFeaturesInterceptCenter = false;
    int mHoverZone = KnobHoverNone;
    float mCenterSize = 0.0f;
    float mHoverCenterSize = 0.0f;
    juce::Colour mCenterColour {0x00FFFFFFu};
    juce::Colour mCenterHoverColour {0x00FFFFFFu};
    juce::Colour mCenterValueColour {0x00FFFFFFu};
    juce::Colour mCenterValueMinColour {0x00FFFFFFu};
    juce::Colour mCenterValueMaxColour {0x00FFFFFFu};
    // Colour of the two ticks at the ends of the travel; with zero alpha they are not drawn.
    juce::Colour mMaxAngleColour {0x00FFFFFFu};
    // Alpha factor for the mirrored half of a DrawFill band.
    float mBipolarSideOpacity = 1.0f;
    juce::Colour mShadowColour {0x90000000u};
    juce::Colour mShadowHoverColour {0x90000000u};
    // Fraction of the pointer length, as are the width and start below. With start 0 and width 0.6
    // the pointer runs from its full length inwards to 0.4 of it.
    float mCenterValueThickness = 0.2f;
    float mCenterValueWidth = 0.6f;
    float mCenterValueStart = 0.0f;
    bool mCenterValueDisplayAsIcon = false;
    juce::Font mIconFont;
    std::string mCenterValueIconText = "\xEE\xA4\x93";
    juce::Colour mCenterValueIconColour {0x00FFFFFFu};
    // Scaled by the GUI scale; a negative size uses the component width instead.
    float mCenterValueIconSize = 20.0f;
    float mCenterValueIconPosition = 1.0f;
    bool mCenterTextDisplay = false;
    bool mCenterTextDisplayValue = false;
    bool mCenterTextValueUnitDisplay = false;
    bool mCenterTextValueDisplayMapping = true;
    bool mCenterTextAutoRotate = false;
    std::string mCenterText;
    juce::Colour mCenterTextColour {0xFFFFFFFFu};
    juce::Font mCenterTextFont;
    float mCenterTextSize = 20.0f;
    bool mRoundedCenterValue = false;
    bool mCenterNoise = false;
    float mCenterNoiseAlpha = 1.0f;
    juce::Colour mBorderHoverColour {0x00FFFFFFu};
    ShadowEffect mRingInnerShadow;
    ShadowEffect mRingDropShadow;
    ShadowEffect mCenterValueShadow;
    int mRingInnerShadowPosition = RingShadowAll;
    int mRingDropShadowPosition = RingShadowAll;

protected:
    // Recomputes mHasCenterColour from the three centre colours.
    void UpdateHasCenterColour();
};

template <>
struct SliderViewKey<SoftKnob>
{
    static constexpr std::string_view kKey = "softknob";
};
} // namespace JuceVelmoraLib
