/*
 * Turns an XML element into the settings of a rotary knob, exposes the same settings to run-time
 * reads and writes, and works out the knob's geometry and its reaction to the mouse.
 * ParseViewAttributes fills the members through a small reader class, while GetAttributeTable and
 * CreateSlot change those members later by name. The geometry methods combine the members with the
 * component's size and hover state, so radii and angles follow a resize or a hover without being
 * stored. The mouse methods keep a hover zone that decides between ring and centre, and they do so
 * only when the knob has a centre colour. That flag is derived from three colours and must be
 * refreshed after they are parsed or written through the table.
 */
#include "jucevelmoralib/src/widgets/sliders/views/SoftKnob.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/SliderFonts.h"

#include "basictools/CException.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;
// Transparent white serves as the "no colour given" mark, and it is compared by exact value.
// Another fully transparent colour, such as 0x00000000, therefore counts as set even though it
// draws nothing.
const juce::Colour kUnset(0x00FFFFFFu);
const char* const kKnobFont = "Velmora.ttf";

// Reads the knob's attributes from the element, else from its predefined style.
class KnobReader
{
public:
    // The style is looked up once here and used for each later read. The reader keeps a reference
    // to the shared data and raw node pointers, so it must not outlive the parse call that creates
    // it.
    KnobReader(const ISlider::Node* node, DeclarativeUI::SShared& shared)
        : mNode(node), mStyle(shared.GetPredefinedStyleNode(node)), mShared(shared),
          mElement(node->name(), node->name_size())
    {
    }

    const XMLUtils::Attribute* Find(std::string_view name) const
    {
        // The result is null when the attribute is in neither place, and both Has and the typed
        // readers below rely on that to fall back.
        return XMLUtils::FindAttribute(name, mNode, mStyle);
    }
    bool Has(std::string_view name) const { return Find(name) != nullptr; }

    float Number(std::string_view name, float absent) const
    {
        return XMLUtils::GetOptionalAttributeWithMax<float>(name, mNode, mStyle, absent, mShared.mDoubleConstants,
                                                            FLT_MAX);
    }
    int Integer(std::string_view name, int absent) const
    {
        return XMLUtils::GetOptionalAttributeWithMax<int>(name, mNode, mStyle, absent, mShared.mDoubleConstants,
                                                          INT_MAX);
    }
    bool Bool(std::string_view name, bool absent) const
    {
        // The conversion needs a real attribute to work on, so the missing case is answered first
        // with the caller's fallback. The element name goes along with the call.
        const XMLUtils::Attribute* attribute = Find(name);
        if (attribute == nullptr)
            return absent;
        return xml_tools::AttributeToBool(attribute, mElement, mShared.mDoubleConstants, mShared.mStringConstants,
                                          mShared.mDollarSyntax);
    }
    juce::Colour Colour(std::string_view name, juce::Colour absent) const
    {
        const XMLUtils::Attribute* attribute = Find(name);
        return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, mShared) : absent;
    }
    std::string Text(std::string_view name, const std::string& absent) const
    {
        return XMLUtils::GetOptionalStringAttribute(mShared, name, mNode, mStyle, absent);
    }

    const ISlider::Node* mNode;
    const ISlider::Node* mStyle;
    DeclarativeUI::SShared& mShared;
    std::string mElement;
};

// The "center-outer-outline" and "center-extra-outline" groups; the plain group has its own defaults.
void ReadOuterOutline(const KnobReader& r, const std::string& prefix, KnobCenterOutline& o)
{
    // The bare prefix is itself the attribute for the width, and the others add a suffix:
    // "center-outer-outline" gives the width and "center-outer-outline-color" the colour. Most
    // fallbacks are the values already in the struct, so whatever the caller puts there beforehand
    // acts as the default.
    o.mWidth = r.Number(prefix, o.mWidth);
    o.mColour = r.Colour(prefix + "-color", o.mColour);
    // The hover colour falls back to its own previous value and not to the colour just read, which
    // differs from the plain "center-outline" group.
    o.mHoverColour = r.Colour(prefix + "-hover-color", o.mHoverColour);
    o.mContrast = r.Number(prefix + "-contrast", o.mContrast);
    o.mGradientSize = r.Number(prefix + "-gradient-size", o.mGradientSize);
    o.mGradientAngle = r.Number(prefix + "-gradient-angle", o.mGradientAngle);
    o.mGradientStartColour = r.Colour(prefix + "-gradient-start-color", o.mGradientStartColour);
    o.mGradientEndColour = r.Colour(prefix + "-gradient-end-color", o.mGradientEndColour);
    // The two flags fall back to false whatever the struct holds, so a gradient on these outlines
    // has to be asked for in the element or its style.
    o.mGradient = r.Bool(prefix + "-gradient", false);
    o.mGradientFollowValue = r.Bool(prefix + "-gradient-follow-value", false);
}

// The centre size rule: a missing size or thickness takes what is left of 0.94.
void SettleCenterSize(float& centre, float& thickness)
{
    // Centre size and ring thickness are fractions of the knob's radius, and zero means "not
    // given". With both at zero the result is thickness 0.4 and centre 0.54; centre 0 with
    // thickness 0.3 gives centre 0.64; centre 0.6 with thickness 0 gives thickness 0.34. When both
    // are given they stay as they are, even if their sum is not 0.94.
    constexpr float kFull = 0.9399999976f;
    if (centre == 0.0f)
    {
        if (thickness == 0.0f)
            thickness = 0.4f;
        centre = kFull - thickness;
    }
    else if (thickness == 0.0f)
        thickness = kFull - centre;
}
} // namespace

SoftKnob::SoftKnob(const std::string& name, const ISliderAttribute& attributes,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds)
    : ISlider(name, attributes, generator, paramIds)
{
    // These two outlines start without a gradient, in step with the defaults that
    // GetAttributeTable registers for them. Change both places together, or the table will report
    // a default that a fresh knob does not have.
    mCenterOuterOutline.mGradient = false;
    mCenterExtraOutline.mGradient = false;
    mRingInnerShadow.mColour = juce::Colours::black;
    mRingInnerShadow.mInner = true;
    mRingDropShadow.mColour = juce::Colours::black;
    mCenterValueShadow.mColour = juce::Colours::black;
}

SoftKnob::~SoftKnob() = default;

// Matching is exact and case-sensitive, and an unknown word throws with the element, attribute and
// text in the message. Both the XML parse and the run-time table come through here, so a new layer
// name added here is accepted by both.
CenterLayer SoftKnob::ParseCenterLayer(const std::string& text, const std::string& attribute,
                                       const std::string& elementName)
{
    if (text == "under-everything")
        return CenterUnderEverything;
    if (text == "over-outlines")
        return CenterOverOutlines;
    if (text == "over-outlines-ring")
        return CenterOverOutlinesRing;
    THROW_CEXCEPTION(elementName + ": unknown " + attribute + " : '" + text + "'");
}

// Works like ParseCenterLayer, but the message has a fixed wording because both ring shadows share
// it and no attribute name is passed in.
RingShadowPosition SoftKnob::ParseRingShadowPosition(const std::string& text, const std::string& elementName)
{
    if (text == "all")
        return RingShadowAll;
    if (text == "foreground")
        return RingShadowForeground;
    if (text == "background")
        return RingShadowBackground;
    THROW_CEXCEPTION(elementName + ": unknown ring shadow position : '" + text + "'");
}

void SoftKnob::UpdateHasCenterColour()
{
    // One colour out of the three is enough. The result switches the ring and centre zones of the
    // mouse code on or off, so it has to be recomputed when one of these colours changes.
    mHasCenterColour = mCenterColour != kUnset || mCenterHoverColour != kUnset || mCenterValueColour != kUnset;
}

// ---- Reading the element ----

void SoftKnob::ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    // Most reads pass the member's current value as the fallback, so a missing attribute leaves it
    // unchanged. Others fall back to a value read a few lines earlier, which makes the order of
    // the reads matter.
    const KnobReader r(node, shared);
    const std::string& element = r.mElement;
    const std::string name = GetNameUtf8();

    // 1. Angles, radius, ring thickness.
    mAngle = r.Number("angle", mAngle);
    // Falls back to the angle just read, so a knob that gives only "angle" sweeps equally far to
    // both sides of the top.
    mLeftAngle = r.Number("left-angle", mAngle);
    mRadius = r.Number("radius", mRadius);
    // A missing hover radius equals the normal one, so hovering then leaves the size alone.
    mHoverRadius = r.Number("hover-radius", mRadius);
    mRingThickness = r.Number("ring-thickness", mRingThickness);

    // 2. The ring.
    Gradient::ParseGradientType(mRingGradient, node, r.mStyle, shared, name, "ring-");
    mRingGradientFit = r.Bool("ring-gradient-fit", mRingGradientFit);
    mRingRoundedCorners = r.Bool("ring-rounded-corners", false);
    mRingDiscrete = r.Bool("ring-discrete", false);
    mRingDiscreteNbValues = r.Integer("ring-discrete-nb-values", mRingDiscreteNbValues);
    mRingDiscreteValuesRadius = r.Number("ring-discrete-values-radius", mRingDiscreteValuesRadius);
    mRingOutlineThickness = r.Number("ring-outline-thickness", mRingOutlineThickness);
    mRingOutline3D = r.Bool("ring-outline-3D", false);
    mRingOutlineColour = r.Colour("ring-outline-color", mRingOutlineColour);
    mRingHoverColour = r.Colour("ring-hover-color", mRingHoverColour);
    // Taken before the sizes are settled in step 10, so a zero thickness is copied as zero and the
    // hover pair is settled by its own call there.
    mHoverRingThickness = r.Number("hover-ring-thickness", mRingThickness);
    mInnerRingThickness = r.Number("inner-ring-thickness", mInnerRingThickness);

    // 3. Direction of the value arc.
    mBipolar = r.Bool("bipolar", false);
    mReverseRingDrawing = r.Bool("reverse-ring-drawing", mReverseRingDrawing);
    // The check needs both flags already read. The reverse flag falls back to its current value,
    // so a value set before parsing can also trigger the exception.
    if (mBipolar && mReverseRingDrawing)
        THROW_CEXCEPTION(element + ": " + "bipolar" + " and " + "reverse-ring-drawing" +
                         " can't be used at the same time.");

    // 4. Spans and markers.
    mShowSpanOutline = r.Bool("show-span-outline", false);
    mSpanGlow = r.Number("span-glow", 0.0f);
    // Must follow the read of "span-glow", whose value it inherits when the hover variant is
    // missing.
    mSpanHoverGlow = r.Number("span-hover-glow", mSpanGlow);
    mValueMarkerWidth = r.Number("value-marker-width", mValueMarkerWidth);
    mValueMarkerRounded = r.Bool("value-marker-rounded", mValueMarkerRounded);

    // 5. The track's span.
    mBackgroundValueSpanMin = r.Number("background-value-span-min", mBackgroundValueSpanMin);
    // The range is written as a negated condition so that NaN is rejected too: a comparison with
    // NaN is false, and the negation then throws. The same form is used in the two checks that
    // follow.
    if (!(mBackgroundValueSpanMin >= 0.0f && mBackgroundValueSpanMin < 1.0f))
        THROW_CEXCEPTION(element + ": value of " + "background-value-span-min" + " should be in [0;1[");
    mBackgroundValueSpanMax = r.Number("background-value-span-max", mBackgroundValueSpanMax);
    if (!(mBackgroundValueSpanMax > 0.0f && mBackgroundValueSpanMax <= 1.0f))
        THROW_CEXCEPTION(element + ": value of " + "background-value-span-max" + " should be in ]0;1]");
    // The two range checks alone would let a minimum of 0.7 pass with a maximum of 0.3, so the
    // order is tested separately. Equal values are refused as well, which keeps the track's span
    // from being empty.
    if (!(mBackgroundValueSpanMin < mBackgroundValueSpanMax))
        THROW_CEXCEPTION(element + ": value of " + "background-value-span-min" +
                         " should be strictly less than value of " + "background-value-span-max");
    // The 3D outline is accepted only with the exact span from 0 to 1, so a minimum of 0.01
    // already throws.
    if (mRingOutline3D && (mBackgroundValueSpanMin != 0.0f || mBackgroundValueSpanMax != 1.0f))
        THROW_CEXCEPTION(element + ": " + "ring-outline-3D" + " needs a background value span of [0;1]");

    // 6. The centre's colours and pointer.
    mCenterColour = r.Colour("center-color", mCenterColour);
    mCenterGradientOn = r.Bool("center-gradient", false);
    Gradient::ParseGradientType(mCenterGradient, node, r.mStyle, shared, name, "center-");
    mCenterHoverColour = r.Colour("center-hover-color", mCenterHoverColour);
    // This also covers an attribute that spells out the unset colour, which the fallback argument
    // of the read would not catch. Without it such a centre would have no hover colour of its own
    // while mCenterColour is set.
    if (mCenterHoverColour == kUnset)
        mCenterHoverColour = mCenterColour;
    mCenterValueColour = r.Colour("center-value-color", mCenterValueColour);
    // Both ends take the plain value colour unless they are given, so a single attribute yields
    // one uniform colour over the whole value range.
    mCenterValueMinColour = r.Colour("center-value-min-color", mCenterValueColour);
    mCenterValueMaxColour = r.Colour("center-value-max-color", mCenterValueColour);
    mCenterValueThickness = r.Number("center-value-thickness", mCenterValueThickness);
    mCenterValueWidth = r.Number("center-value-width", mCenterValueWidth);
    mCenterValueStart = r.Number("center-value-start", mCenterValueStart);

    // 7-8. The centre text.
    mCenterTextDisplay = r.Bool("center-text-display", mCenterTextDisplay);
    mCenterTextDisplayValue = r.Bool("center-text-display-value", mCenterTextDisplayValue);
    mCenterTextValueUnitDisplay = r.Bool("center-text-value-unit-display", mCenterTextValueUnitDisplay);
    mCenterTextValueDisplayMapping = r.Bool("center-text-value-display-mapping", mCenterTextValueDisplayMapping);
    mCenterTextAutoRotate = r.Bool("center-text-auto-rotate", mCenterTextAutoRotate);
    mCenterTextSize = r.Number("center-text-size", mCenterTextSize);
    mCenterTextColour = r.Colour("center-text-color", mCenterTextColour);
    mCenterTextFont = GetSliderFont(r.Text("center-text-font", kKnobFont), mCenterTextFont);
    mCenterText = r.Text("center-text", "");

    // 9. The icon and the hit area.
    mCenterValueDisplayAsIcon = r.Bool("center-value-display-as-icon", false);
    mCenterValueIconColour = r.Colour("center-value-icon-color", mCenterValueIconColour);
    mIconFont = GetSliderFont(kKnobFont, mIconFont);
    mCenterValueIconText = r.Text("center-value-icon-text", "\xEE\xA4\x93");
    mCenterValueIconSize = r.Number("center-value-icon-size", mCenterValueIconSize);
    mCenterValueIconPosition = r.Number("center-value-icon-position", mCenterValueIconPosition);
    mHitTestRadius = r.Number("hittest-radius", mHitTestRadius);
    mRoundedCenterValue = r.Bool("rounded-center-value", mRoundedCenterValue);

    // 10. The centre's size against the ring's thickness.
    mCenterSize = r.Number("center-size", 0.0f);
    mHoverCenterSize = r.Number("hover-center-size", mCenterSize);
    // The three centre colours have their final values by this point, so the flag can be computed.
    // Moving this call above step 6 would leave it based on old colours.
    UpdateHasCenterColour();
    SettleCenterSize(mCenterSize, mRingThickness);
    // Settled apart from the normal pair, so one hover attribute is enough: with no centre size
    // and a hover ring thickness of 0.5, the hover centre becomes 0.44 while the normal pair keeps
    // its own sizes.
    SettleCenterSize(mHoverCenterSize, mHoverRingThickness);

    // 11-13. The three outlines.
    mCenterOutline.mWidth = r.Number("center-outline", mCenterOutline.mWidth);
    mCenterOutline.mContrast = r.Number("center-outline-contrast", mCenterOutline.mContrast);
    // Only this outline has its gradient on when the attribute is missing; the outer and extra
    // outlines start with it off.
    mCenterOutline.mGradient = r.Bool("center-outline-gradient", true);
    mCenterOutline.mGradientFollowValue = r.Bool("center-outline-gradient-follow-value", false);
    mCenterOutline.mGradientSize = r.Number("center-outline-gradient-size", mCenterOutline.mGradientSize);
    mCenterOutline.mGradientAngle = r.Number("center-outline-gradient-angle", mCenterOutline.mGradientAngle);
    mCenterOutline.mGradientStartColour = r.Colour("center-outline-gradient-start-color",
                                                   mCenterOutline.mGradientStartColour);
    mCenterOutline.mGradientEndColour = r.Colour("center-outline-gradient-end-color",
                                                 mCenterOutline.mGradientEndColour);
    mCenterOutline.mColour = r.Colour("center-outline-color", mCenterOutline.mColour);
    // Read after the outline colour so that a missing hover colour leaves the outline looking the
    // same under the pointer.
    mCenterOutline.mHoverColour = r.Colour("center-outline-hover-color", mCenterOutline.mColour);
    ReadOuterOutline(r, "center-outer-outline", mCenterOuterOutline);
    // The extra outline borrows the outer one's gradient start colour when it has none. This has
    // to sit between the two reads: the outer colour must already be final, and ReadOuterOutline
    // uses whatever is in the struct as its fallback.
    if (!r.Has("center-extra-outline-gradient-start-color"))
        mCenterExtraOutline.mGradientStartColour = mCenterOuterOutline.mGradientStartColour;
    ReadOuterOutline(r, "center-extra-outline", mCenterExtraOutline);

    // 14-16. Shadows and layers.
    mCenterShadow = r.Bool("center-shadow", false);
    // The hover shadow follows the normal one unless told otherwise. mouseEnter compares the two
    // flags, so equal values help it skip a repaint.
    mCenterHoverShadow = r.Bool("center-hover-shadow", mCenterShadow);
    mCenterShadowPosition = ParseCenterLayer(r.Text("center-shadow-position", "under-everything"),
                                             "center-shadow-position", element);
    mCenterPosition = ParseCenterLayer(r.Text("center-position", "over-outlines-ring"), "center-position", element);
    mShadowColour = r.Colour("shadow-color", mShadowColour);
    mShadowOffsetXFactor = r.Number("shadow-offset-x-factor", mShadowOffsetXFactor);
    mShadowOffsetYFactor = r.Number("shadow-offset-y-factor", mShadowOffsetYFactor);
    mCenterShadowSize = r.Number("center-shadow-size", mCenterShadowSize);
    mShadowHoverColour = r.Colour("shadow-hover-color", mShadowColour);
    mBorderHoverColour = r.Colour("border-hover-color", mBorderHoverColour);
    mHoverColourOnRing = r.Bool("hover-color-on-ring", mHoverColourOnRing);
    mMaxAngleColour = r.Colour("max-angle-color", mMaxAngleColour);
    mBipolarSideOpacity = r.Number("bipolar-side-opacity", mBipolarSideOpacity);

    // 17. The noise texture.
    mCenterNoise = r.Bool("center-noise", false);
    // The texture is a required attribute only while noise is on. With noise off neither the
    // texture nor the alpha is read, and the members behind them keep what they had.
    if (mCenterNoise)
    {
        const std::string texture = XMLUtils::GetRequiredStringAttribute(shared, "center-noise-texture", node, r.mStyle,
                                                                         element);
        SetImagePath("center-noise-texture", texture, false);
        mCenterNoiseAlpha = r.Number("center-noise-alpha", 1.0f);
    }

    // 18-20.
    mFeaturesInterceptCenter = r.Bool("features-intercept-center", false);
    mRingInnerShadowPosition = ParseRingShadowPosition(r.Text("ring-inner-shadow-position", "all"), element);
    mRingDropShadowPosition = ParseRingShadowPosition(r.Text("ring-drop-shadow-position", "all"), element);
    ShadowEffect::InitInnerShadowFromXML(mRingInnerShadow, node, r.mStyle, shared, "ring-");
    ShadowEffect::InitDropShadowFromXML(mRingDropShadow, node, r.mStyle, shared, "ring-");
    ShadowEffect::InitDropShadowFromXML(mCenterValueShadow, node, r.mStyle, shared, "center-value-");
}

// ---- The run-time table and the slots ----

const AttributeTable& SoftKnob::GetAttributeTable() const
{
    // Built once, on the first call, and then shared by every knob that uses this table. The
    // accessors therefore take the knob as a parameter; one that captured "this" would act on
    // whichever knob happened to come first. The base table is reached with a qualified call,
    // which avoids dispatching back to an override.
    static const AttributeTable table = [this] {
        AttributeTable t("softknob", ISlider::GetAttributeTable());
        const auto member = [&t](std::string name, auto pointer, auto defaultValue) {
            t.AddMember<SoftKnob>(std::move(name), pointer, defaultValue);
        };
        // A member of one of the three outline groups.
        const auto outline = [&t](const std::string& prefix, KnobCenterOutline SoftKnob::*group,
                                  const KnobCenterOutline& defaults) {
            const auto add = [&](std::string name, auto field, auto defaultValue) {
                using T = std::remove_cvref_t<decltype(defaults.*field)>;
                // The group and field pointers are captured by value because the accessors live in
                // the table long after these local lambdas are gone. Capturing by reference would
                // leave them dangling.
                t.AddAccessors<SoftKnob, T>(
                    std::move(name), [group, field](const SoftKnob& k) -> T { return (k.*group).*field; },
                    [group, field](SoftKnob& k, T value) {
                        // An unchanged value returns early, so writing the same setting repeatedly
                        // does not cause repaints.
                        if ((k.*group).*field == value)
                            return;
                        (k.*group).*field = value;
                        k.repaint();
                    },
                    defaultValue);
            };
            add(prefix, &KnobCenterOutline::mWidth, defaults.mWidth);
            add(prefix + "-color", &KnobCenterOutline::mColour, defaults.mColour);
            add(prefix + "-hover-color", &KnobCenterOutline::mHoverColour, defaults.mHoverColour);
            add(prefix + "-contrast", &KnobCenterOutline::mContrast, defaults.mContrast);
            add(prefix + "-gradient", &KnobCenterOutline::mGradient, defaults.mGradient);
            add(prefix + "-gradient-follow-value", &KnobCenterOutline::mGradientFollowValue,
                defaults.mGradientFollowValue);
            add(prefix + "-gradient-size", &KnobCenterOutline::mGradientSize, defaults.mGradientSize);
            add(prefix + "-gradient-angle", &KnobCenterOutline::mGradientAngle, defaults.mGradientAngle);
            add(prefix + "-gradient-start-color", &KnobCenterOutline::mGradientStartColour,
                defaults.mGradientStartColour);
            add(prefix + "-gradient-end-color", &KnobCenterOutline::mGradientEndColour, defaults.mGradientEndColour);
        };
        // A centre colour: stored without a repaint.
        const auto centreColour = [&t](std::string name, juce::Colour SoftKnob::*pointer) {
            t.AddAccessors<SoftKnob, juce::Colour>(
                std::move(name), [pointer](const SoftKnob& k) { return k.*pointer; },
                [pointer](SoftKnob& k, juce::Colour colour) {
                    k.*pointer = colour;
                    // These three colours decide whether the knob has a centre colour, so a plain
                    // member entry would leave that flag, and the mouse handling behind it, out of
                    // date.
                    k.UpdateHasCenterColour();
                },
                kUnset);
        };
        const auto layer = [&t](std::string name, int SoftKnob::*pointer, int defaultValue) {
            t.AddMember<SoftKnob>(name, pointer, defaultValue);
            // The member is a plain int while the attribute is a word, so the entry gets a parser
            // that maps one to the other. The entry must be added before it is looked up here, and
            // the name is copied into the parser so that an error can mention the attribute.
            t[name].mParser = [name](std::string_view text, std::string_view owner) {
                return AttributeValue(static_cast<int>(ParseCenterLayer(std::string(text), name, std::string(owner))));
            };
        };
        const auto shadowPosition = [&t](std::string name, int SoftKnob::*pointer) {
            t.AddMember<SoftKnob>(name, pointer, 0);
            t[name].mParser = [](std::string_view text, std::string_view owner) {
                return AttributeValue(static_cast<int>(ParseRingShadowPosition(std::string(text), std::string(owner))));
            };
        };

        member("angle", &SoftKnob::mAngle, 2.670354f);
        member("radius", &SoftKnob::mRadius, 1.0f);
        member("ring-thickness", &SoftKnob::mRingThickness, 0.4f);
        member("ring-rounded-corners", &SoftKnob::mRingRoundedCorners, false);
        member("ring-discrete", &SoftKnob::mRingDiscrete, false);
        member("ring-discrete-nb-values", &SoftKnob::mRingDiscreteNbValues, 0);
        member("ring-discrete-values-radius", &SoftKnob::mRingDiscreteValuesRadius, 10.0f);
        member("ring-outline-thickness", &SoftKnob::mRingOutlineThickness, 0.0f);
        member("ring-outline-3D", &SoftKnob::mRingOutline3D, false);
        member("ring-outline-color", &SoftKnob::mRingOutlineColour, juce::Colour(0xFF808080u));
        member("inner-ring-thickness", &SoftKnob::mInnerRingThickness, 0.133f);
        member("show-span-outline", &SoftKnob::mShowSpanOutline, false);
        member("span-glow", &SoftKnob::mSpanGlow, 0.0f);
        member("span-hover-glow", &SoftKnob::mSpanHoverGlow, 0.0f);
        member("value-marker-width", &SoftKnob::mValueMarkerWidth, 0.03f);
        member("value-marker-rounded", &SoftKnob::mValueMarkerRounded, false);
        member("bipolar", &SoftKnob::mBipolar, false);
        member("center-size", &SoftKnob::mCenterSize, 0.0f);
        centreColour("center-color", &SoftKnob::mCenterColour);
        centreColour("center-hover-color", &SoftKnob::mCenterHoverColour);
        centreColour("center-value-color", &SoftKnob::mCenterValueColour);
        // The minimum and maximum colours are ordinary entries, unlike the three above, since they
        // play no part in deciding whether the knob has a centre colour.
        member("center-value-min-color", &SoftKnob::mCenterValueMinColour, kUnset);
        member("center-gradient", &SoftKnob::mCenterGradientOn, false);
        member("center-value-max-color", &SoftKnob::mCenterValueMaxColour, kUnset);
        member("center-value-thickness", &SoftKnob::mCenterValueThickness, 0.2f);
        member("center-value-width", &SoftKnob::mCenterValueWidth, 0.6f);
        member("center-value-start", &SoftKnob::mCenterValueStart, 0.0f);
        member("center-value-display-as-icon", &SoftKnob::mCenterValueDisplayAsIcon, false);
        member("center-value-icon-text", &SoftKnob::mCenterValueIconText, std::string("\xEE\xA4\x93"));
        member("center-value-icon-color", &SoftKnob::mCenterValueIconColour, kUnset);
        member("center-value-icon-position", &SoftKnob::mCenterValueIconPosition, 1.0f);
        member("center-text-display", &SoftKnob::mCenterTextDisplay, false);
        member("center-text-display-value", &SoftKnob::mCenterTextDisplayValue, false);
        member("center-text-value-unit-display", &SoftKnob::mCenterTextValueUnitDisplay, false);
        member("center-text-value-display-mapping", &SoftKnob::mCenterTextValueDisplayMapping, true);
        member("center-text-auto-rotate", &SoftKnob::mCenterTextAutoRotate, false);
        member("center-text", &SoftKnob::mCenterText, std::string());
        member("center-text-size", &SoftKnob::mCenterTextSize, 20.0f);
        member("center-text-color", &SoftKnob::mCenterTextColour, juce::Colour(0xFFFFFFFFu));
        member("rounded-center-value", &SoftKnob::mRoundedCenterValue, false);
        member("center-shadow", &SoftKnob::mCenterShadow, false);
        member("center-hover-shadow", &SoftKnob::mCenterHoverShadow, false);
        layer("center-shadow-position", &SoftKnob::mCenterShadowPosition, 0);
        layer("center-position", &SoftKnob::mCenterPosition, 2);
        KnobCenterOutline plain;
        KnobCenterOutline outer;
        // The outer and extra outlines differ from the plain one only in this default, which
        // repeats what the constructor sets.
        outer.mGradient = false;
        outline("center-outline", &SoftKnob::mCenterOutline, plain);
        outline("center-outer-outline", &SoftKnob::mCenterOuterOutline, outer);
        outline("center-extra-outline", &SoftKnob::mCenterExtraOutline, outer);
        member("border-hover-color", &SoftKnob::mBorderHoverColour, kUnset);
        member("hover-color-on-ring", &SoftKnob::mHoverColourOnRing, true);
        member("max-angle-color", &SoftKnob::mMaxAngleColour, kUnset);
        member("bipolar-side-opacity", &SoftKnob::mBipolarSideOpacity, 1.0f);
        member("shadow-color", &SoftKnob::mShadowColour, juce::Colour(0x90000000u));
        member("shadow-offset-x-factor", &SoftKnob::mShadowOffsetXFactor, 4.0f);
        member("shadow-offset-y-factor", &SoftKnob::mShadowOffsetYFactor, 4.0f);
        member("shadow-hover-color", &SoftKnob::mShadowHoverColour, juce::Colour(0x90000000u));
        shadowPosition("ring-inner-shadow-position", &SoftKnob::mRingInnerShadowPosition);
        shadowPosition("ring-drop-shadow-position", &SoftKnob::mRingDropShadowPosition);

        // The "ring-" gradient group.
        const auto gradient = [&t](std::string name, auto field, auto defaultValue) {
            using T = decltype(defaultValue);
            // The table's type may differ from the field's own type, as with the gradient type,
            // which is exposed as an int. Reads cast to the table's type; writes cast back first,
            // so the comparison is made in the field's own type.
            t.AddAccessors<SoftKnob, T>(
                std::move(name), [field](const SoftKnob& k) -> T { return static_cast<T>(k.mRingGradient.*field); },
                [field](SoftKnob& k, T value) {
                    using M = std::remove_cvref_t<decltype(k.mRingGradient.*field)>;
                    if (k.mRingGradient.*field == static_cast<M>(value))
                        return;
                    k.mRingGradient.*field = static_cast<M>(value);
                    k.repaint();
                },
                defaultValue);
        };
        gradient("ring-gradient-size", &Gradient::mSize, 1.0f);
        gradient("ring-gradient-type", &Gradient::mType, 0);
        gradient("ring-mirror-gradient", &Gradient::mMirror, false);
        t.AddAccessors<SoftKnob, std::string>(
            "ring-gradient-color", [](const SoftKnob& k) { return Gradient::ColoursToString(k.mRingGradient.mStops); },
            [](SoftKnob& k, const std::string& text) {
                auto stops = Gradient::ParseColours(text, nullptr);
                // Old and new stops are compared in their text form, so two spellings that yield
                // the same stops count as unchanged and cause no repaint.
                if (Gradient::ColoursToString(stops) == Gradient::ColoursToString(k.mRingGradient.mStops))
                    return;
                k.mRingGradient.mStops = std::move(stops);
                k.repaint();
            },
            "");
        t.AddAccessors<SoftKnob, std::string>(
            "ring-gradient-direction",
            [](const SoftKnob& k) { return Gradient::DirectionToString(k.mRingGradient.mDirection); },
            [](SoftKnob& k, const std::string& text) {
                // The knob's name is passed to the direction parser along with the text. The
                // parsed direction is stored only if at least one of its four coordinates differs.
                const Gradient::Direction d = Gradient::ParseDirection(text, k.GetNameUtf8());
                const Gradient::Direction& o = k.mRingGradient.mDirection;
                if (d.x0 == o.x0 && d.y0 == o.y0 && d.x1 == o.x1 && d.y1 == o.y1)
                    return;
                k.mRingGradient.mDirection = d;
                k.repaint();
            },
            "down");
        return t;
    }();
    return table;
}

// Registers a handler for a name this class knows and returns true; an unknown name is left to the
// base class, whose answer is passed on. The handlers capture the knob itself, so they must not be
// called after it is destroyed.
bool SoftKnob::CreateSlot(const std::string& name)
{
    const auto colourSlot = [this, &name](juce::Colour SoftKnob::*pointer) {
        RegisterSlot<void(const std::string&)>(name, [this, pointer](const std::string& text) {
            this->*pointer = AColour::FromHexString(text);
            repaint();
        });
    };
    if (name == "SetBorderHoverColor")
        colourSlot(&SoftKnob::mBorderHoverColour);
    else if (name == "SetCenterValueColor")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            // The minimum and maximum colours are overwritten as well, so any separate colours for
            // the two ends are lost and the value shows one colour over its whole range.
            mCenterValueColour = AColour::FromHexString(text);
            mCenterValueMaxColour = mCenterValueColour;
            mCenterValueMinColour = mCenterValueColour;
            repaint();
        });
    else if (name == "SetCenterOuterOutlineColor")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            mCenterOuterOutline.mColour = AColour::FromHexString(text);
            repaint();
        });
    else if (name == "SetCenterOuterOutlineHoverColor")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            mCenterOuterOutline.mHoverColour = AColour::FromHexString(text);
            repaint();
        });
    else if (name == "SetCenterTextColor")
        colourSlot(&SoftKnob::mCenterTextColour);
    else if (name == "ShowSpanOutline")
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t value) {
            // The slot carries an integer, and any nonzero value, including a negative one,
            // switches the outline on.
            mShowSpanOutline = value != 0;
            repaint();
        });
    else if (name == "SetCenterText")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            mCenterText = text;
            repaint();
        });
    else if (name == "SetRingHoverColor")
        colourSlot(&SoftKnob::mRingHoverColour);
    else
        return ISlider::CreateSlot(name);
    return true;
}

// ---- Geometry ----

float SoftKnob::GetCurrentRadius() const
{
    // With animation on, the radius moves linearly with the hover amount: radius 0.8, hover radius
    // 1.0 and amount 0.25 give 0.85. Without animation it jumps between the two. Centre size and
    // ring thickness follow the same rule, so the three stay in step during a hover.
    if (mHoverAnimation)
        return mRadius + (mHoverRadius - mRadius) * mHoverAmount;
    return IsKnobHovered() ? mHoverRadius : mRadius;
}

float SoftKnob::GetCurrentCenterSize() const
{
    if (mHoverAnimation)
        return mCenterSize + (mHoverCenterSize - mCenterSize) * mHoverAmount;
    return IsKnobHovered() ? mHoverCenterSize : mCenterSize;
}

float SoftKnob::GetCurrentRingThickness() const
{
    if (mHoverAnimation)
        return mRingThickness + (mHoverRingThickness - mRingThickness) * mHoverAmount;
    return IsKnobHovered() ? mHoverRingThickness : mRingThickness;
}

bool SoftKnob::IsKnobHovered() const
{
    // A drag counts as hovering, so the knob keeps its hover look when the pointer leaves it with
    // the button held.
    return IsHovered() || mDragging;
}

bool SoftKnob::ReactsToMouse() const
{
    return isEnabled() || mReactToMouseWhenDisabled;
}

float SoftKnob::GetKnobRadius() const
{
    // The halves are integer divisions, so an odd size loses half a pixel: a component of 81 by
    // 100 with radius 1 gives 40. The shorter side decides, which keeps the knob round in an
    // oblong component.
    return GetCurrentRadius() * static_cast<float>(std::min(getWidth() / 2, getHeight() / 2));
}

float SoftKnob::ValueAngle(float value) const
{
    // Maps a value from 0 to 1 onto radians from the top, negative to the left. With both angles
    // at 2.670354, value 0 gives -2.670354, 0.5 gives 0 and 0.75 gives about 1.335.
    return (mAngle + mLeftAngle) * value - mLeftAngle;
}

float SoftKnob::ClampedAngle(float angle) const
{
    // NaN has to be caught first. It fails each comparison, so the min and max below would quietly
    // return the right end of the sweep instead of the start.
    if (std::isnan(angle))
        return -mLeftAngle;
    return std::max(-mLeftAngle, std::min(mAngle, angle));
}

juce::Point<float> SoftKnob::PointAt(float angle, float distance) const
{
    // Angle 0 points up and grows clockwise, hence sine for x and a subtracted cosine for y, which
    // runs downwards on screen. In a component of 100 by 100, angle 0 at distance 40 is the point
    // (50, 10).
    return {static_cast<float>(getWidth()) * 0.5f + distance * std::sin(angle),
            static_cast<float>(getHeight()) * 0.5f - distance * std::cos(angle)};
}

bool SoftKnob::IsBipolar(std::int32_t) const
{
    return mBipolar;
}

juce::Rectangle<float> SoftKnob::GetValueRect(float value, float side) const
{
    // Clamping does not remove NaN, so it is turned into 0 beforehand. The square is then centred
    // on the value's direction at 0.8 of the knob's radius.
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    const juce::Point<float> p = PointAt(ValueAngle(v), 0.8f * GetKnobRadius());
    return {p.x - side * 0.5f, p.y - side * 0.5f, side, side};
}

juce::Path SoftKnob::BuildMarkerPath(float value) const
{
    // This is the middle line of the ring: a knob radius of 50 with thickness 0.4 covers 30 to 50
    // and gives 40. The path is only that line without any width, so callers using its bounds must
    // widen them.
    const float r = GetKnobRadius() * (1.0f - GetCurrentRingThickness() * 0.5f);
    // Clamping trims a marker at either end of the sweep: at value 0 with width 0.03 the left half
    // is cut off and only the part from 0 to 0.015 remains.
    const float from = ClampedAngle(ValueAngle(value - mValueMarkerWidth * 0.5f));
    const float to = ClampedAngle(ValueAngle(value + mValueMarkerWidth * 0.5f));
    juce::Path path;
    path.addCentredArc(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f, r, r, 0.0f, from,
                       to, true);
    return path;
}

juce::Rectangle<int> SoftKnob::GetArcBounds(float from, float to) const
{
    const float t = GetCurrentRingThickness();
    const float knob = GetKnobRadius();
    const float r = knob * (1.0f - t * 0.5f);
    // Keeps the end points on the knob's sweep; NaN is treated as 0, because a NaN coordinate
    // would spoil the whole box.
    const auto clamp01 = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    const juce::Point<float> a = PointAt(ValueAngle(clamp01(from)), r);
    const juce::Point<float> b = PointAt(ValueAngle(clamp01(to)), r);
    juce::Rectangle<float> box = juce::Rectangle<float>(a, b);
    const float span = mAngle + mLeftAngle;
    if (span != 0.0f)
    {
        const float lo = std::min(from, to);
        const float hi = std::max(from, to);
        for (const float v : {(mLeftAngle - kPi * 0.5f) / span, 0.5f, (mLeftAngle + kPi * 0.5f) / span})
            if (v > lo && v < hi)
            {
                const juce::Point<float> p = PointAt(ValueAngle(v), r);
                box = box.getUnion(juce::Rectangle<float>(p, p));
            }
    }
    // The points lie on the ring's middle line, so half the thickness is added to reach its edges,
    // plus 3 pixels of margin. A knob radius of 50 with thickness 0.4 gives 13.
    const float grow = knob * t * 0.5f + 3.0f;
    box = box.expanded(grow);
    return box.withWidth(std::max(0.0f, box.getWidth()))
        .withHeight(std::max(0.0f, box.getHeight()))
        .getSmallestIntegerContainer();
}

void SoftKnob::RepaintRange(float a, float b)
{
    // Two boxes are invalidated, one round the marker at each value, and the arc between them is
    // not added. The margin is the full ring thickness, twice what the marker's middle line needs
    // to reach the ring's edges.
    const float grow = GetKnobRadius() * GetCurrentRingThickness();
    for (const float v : {a, b})
    {
        const juce::Rectangle<float> box = BuildMarkerPath(v).getBounds().expanded(grow);
        repaint(box.withWidth(std::max(0.0f, box.getWidth()))
                    .withHeight(std::max(0.0f, box.getHeight()))
                    .getSmallestIntegerContainer());
    }
}

void SoftKnob::RepaintRanges(juce::Range<float> first, juce::Range<float> second)
{
    // Both arcs are merged into one rectangle and repainted in a single call, which also takes in
    // the space between them. An empty box is left out, and nothing is repainted when both are
    // empty.
    const juce::Rectangle<int> a = GetArcBounds(first.getStart(), first.getEnd());
    const juce::Rectangle<int> b = GetArcBounds(second.getStart(), second.getEnd());
    if (a.isEmpty())
    {
        if (!b.isEmpty())
            repaint(b);
        return;
    }
    repaint(b.isEmpty() ? a : a.getUnion(b));
}

// ---- The mouse ----

bool SoftKnob::HandleMouseEvent(int, const juce::MouseEvent&, std::int32_t& paramId)
{
    // Over a coloured centre the event goes to the knob's first parameter, whatever the caller
    // passed in. The return value is false in either case, so callers must look at paramId for the
    // effect.
    if (mHasCenterColour && mHoverZone == KnobHoverCenter && !GetEntries().empty())
        paramId = GetEntries().front().mParamId;
    return false;
}

bool SoftKnob::IsValueAreaActive() const
{
    // Inactive in just one case: the pointer is in the zone of a coloured centre and features are
    // not allowed to intercept it.
    return mFeaturesInterceptCenter || !mHasCenterColour || mHoverZone != KnobHoverCenter;
}

bool SoftKnob::IsMouseOverSlider() const
{
    return ReactsToMouse() && mHoverZone == KnobHoverRing;
}

void SoftKnob::mouseMove(const juce::MouseEvent& e)
{
    ISlider::mouseMove(e);
    if (!mHasCenterColour || GetEntries().empty())
        return;
    Guard("mouseMove", [&] {
        const std::int32_t main = GetEntries().front().mParamId;
        std::int32_t id = main;
        const int previous = mHoverZone;
        // The zone is cleared for the duration of the query, because a stored centre zone would
        // make HandleMouseEvent force the first parameter. It is restored afterwards so that the
        // test further down compares against the real previous zone.
        mHoverZone = KnobHoverNone;
        HandleMouseEvent(SliderMouseMove, e, id);
        mHoverZone = previous;
        // Ring and centre are told apart only where a feature retargets the pointer to another parameter.
        int zone = KnobHoverNone;
        if (id != main)
        {
            const float w = static_cast<float>(getWidth());
            const float h = static_cast<float>(getHeight());
            const float d = e.position.getDistanceFrom({w * 0.5f, h * 0.5f});
            // The arguments are x and then the upward distance, which gives 0 at the top and grows
            // clockwise, the same convention as PointAt.
            const float alpha = std::atan2(e.position.x - w * 0.5f, h * 0.5f - e.position.y);
            const float knob = GetKnobRadius();
            const float t = GetCurrentRingThickness();
            const float c = GetCurrentCenterSize();
            // The border lies halfway between the ring's inner edge and the centre's edge: with a
            // knob radius of 50, thickness 0.4 and centre 0.54 these are 30 and 27, so the ring
            // zone starts at 28.5. The pointer must also be within mAngle plus 0.1 radian of the
            // top; outside that, the zone is the centre.
            zone = d >= ((1.0f - t) * knob + c * knob) * 0.5f && std::fabs(alpha) <= mAngle + 0.1f ? KnobHoverRing
                                                                                                   : KnobHoverCenter;
        }
        // Set on each move and not only on a zone change, since the pointer can pass from one
        // retargeted parameter to another while staying on the ring.
        mTargetParamId = zone == KnobHoverRing ? id : main;
        // Moves arrive in quick succession, so the cursor and the repaint are touched only when
        // the zone really changes.
        if (zone != mHoverZone)
        {
            mHoverZone = zone;
            setMouseCursor(zone == KnobHoverRing && ReactsToMouse() ? juce::MouseCursor::UpDownResizeCursor
                                                                    : juce::MouseCursor::NormalCursor);
            repaint();
        }
    });
}

void SoftKnob::mouseEnter(const juce::MouseEvent& e)
{
    ISlider::mouseEnter(e);
    if (!mHasCenterColour)
        return;
    // Compares the normal and hover settings for the centre's colour and shadow, and checks that
    // no ring hover colour is set. If they agree, this method asks for no repaint of its own.
    const bool sameLook = mCenterHoverColour == mCenterColour && mCenterHoverShadow == mCenterShadow &&
                          mShadowHoverColour == mShadowColour && mRingHoverColour == kUnset;
    if (!sameLook)
        repaint();
}

void SoftKnob::mouseExit(const juce::MouseEvent& e)
{
    ISlider::mouseExit(e);
    if (!mHasCenterColour)
        return;
    // No further move arrives once the pointer has left, so the zone is reset here; otherwise
    // IsMouseOverSlider could go on reporting the ring. The resize cursor is undone for the same
    // reason.
    mHoverZone = KnobHoverNone;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

bool SoftKnob::hitTest(int x, int y)
{
    if (!ISlider::hitTest(x, y))
        return false;
    // A radius of zero or less turns the round hit area off, and the base class's answer stands
    // for the whole component.
    if (mHitTestRadius <= 0.0f)
        return true;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Rounding down accepts up to a pixel beyond the limit: in a component of 100 by 100 with a
    // factor of 0.8 the limit is 40, and a distance of 40.9 still hits. The corners miss even at
    // factor 1, being about 70 from the centre against a limit of 50.
    const float distance = std::floor(
        juce::Point<float>(static_cast<float>(x), static_cast<float>(y)).getDistanceFrom({w * 0.5f, h * 0.5f}));
    return distance <= mHitTestRadius * std::min(w * 0.5f, h * 0.5f);
}
} // namespace JuceVelmoraLib
