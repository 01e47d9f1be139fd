/*
 * Adds pictures to a SoftKnob: a background, a highlight for the hovered ring, and a centre that
 * can change on hover. ParseViewAttributes stores image paths by role name along with the colours
 * and the centre rectangle, and UpdateAfterChildrenLoading then turns that rectangle into pixels,
 * so it has to run after parsing and before painting. The draw methods fetch images by the same
 * role names and scale the centre rectangle by the current zoom. The attribute table reaches the
 * same members and image roles at run time.
 */
#include "jucevelmoralib/src/widgets/sliders/views/SoftImageKnob.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/SliderImageNames.h"

#include "basictools/CException.h"

#include <cfloat>

namespace JuceVelmoraLib
{
namespace
{
// Fully transparent, yet not equal to juce::Colour(), which is 0x00000000. DrawBackgroundImage
// relies on the exact value to tell a colour that was not given from one that is merely
// transparent.
const juce::Colour kUnset(0x00FFFFFFu);

// Draws the image stretched over the target: untinted in opaque white, then once more filling its alpha
// channel with the tint when the tint counts.
void DrawTinted(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> target, juce::Colour tint,
                bool untinted)
{
    // The proportions are not kept: a 100x50 image in a 200x200 target is scaled by 2 across and
    // by 4 down.
    const juce::AffineTransform place = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                                            .getTransformToFit(image.getBounds().toFloat(), target);
    if (untinted)
    {
        // JUCE draws images with the opacity of the current colour, so a translucent colour left
        // by earlier painting would fade the picture.
        g.setColour(juce::Colours::white);
        g.drawImageTransformed(image, place, false);
    }
    // The tint goes over the plain picture, so an opaque tint hides the picture's own colours and
    // a half-transparent one mixes with them.
    if (tint.getAlpha() != 0)
    {
        g.setColour(tint);
        g.drawImageTransformed(image, place, true);
    }
}
} // namespace

SoftImageKnob::SoftImageKnob(const std::string& name, const ISliderAttribute& attributes,
                             DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::int32_t>& paramIds)
    : SoftKnob(name, attributes, generator, paramIds)
{
}

SoftImageKnob::~SoftImageKnob() = default;

void SoftImageKnob::ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    SoftKnob::ParseViewAttributes(node, shared);
    const Node* style = shared.GetPredefinedStyleNode(node);
    const std::string& name = GetTitle();

    RegisterSlot<void(const std::string&)>("SetBgImageColor", [this](const std::string& text) {
        mBgImageColour = AColour::FromHexString(text);
        repaint();
    });
    // The colour shows only while the ring is hovered, so at other times the new value waits for
    // the next paint.
    RegisterSlot<void(const std::string&)>("SetSpanHoverImageColor", [this](const std::string& text) {
        mSpanHoverImageColour = AColour::FromHexString(text);
        if (mHoverZone == KnobHoverRing)
            repaint();
    });

    mBgImageColour = AColour::GetOptionalColourAttribute("bg-image-color", node, style, shared, mBgImageColour);
    const std::string centre = XMLUtils::GetOptionalStringAttribute(shared, "center-image", node, style, "");
    if (!centre.empty() && !SetImagePath("center-image", centre, true))
        THROW_CEXCEPTION("Can't find center-image " + centre + " for component " + name);
    const std::string hover = XMLUtils::GetOptionalStringAttribute(shared, "center-hover-image", node, style, "");
    // Without a hover picture the centre picture takes both roles, so hovering leaves the centre
    // unchanged. With no centre picture either, the hover name still has to be accepted by
    // SetImagePath, or parsing throws.
    if (!hover.empty() || centre.empty())
    {
        if (!SetImagePath("center-hover-image", hover, true))
            THROW_CEXCEPTION("Can't find center-hover-image " + hover + " for component " + name);
    }
    else
        SetImagePath("center-hover-image", centre, true);
    const std::string span = XMLUtils::GetOptionalStringAttribute(shared, "span-hover-image", node, style, "");
    if (!span.empty() && !SetImagePath("span-hover-image", span, true))
        THROW_CEXCEPTION("Can't find span-hover-image " + span + " for component " + name);

    const auto& constants = shared.mDoubleConstants;
    const auto number = [&](std::string_view attribute, float absent) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(attribute, node, style, absent, constants, FLT_MAX);
    };
    // One attribute with this prefix switches the whole rectangle to fractions of the component.
    // The pixel attributes are then not read, and missing fractions default to the full area.
    mCenterImageRelative = XMLUtils::HasAttributeWithPrefix("center-image-relative-", node, style);
    if (mCenterImageRelative)
    {
        mCenterImageX = number("center-image-relative-x", 0.0f);
        mCenterImageY = number("center-image-relative-y", 0.0f);
        mCenterImageW = number("center-image-relative-w", 1.0f);
        mCenterImageH = number("center-image-relative-h", 1.0f);
    }
    else
    {
        mCenterImageX = number("center-image-x", 0.0f);
        mCenterImageY = number("center-image-y", 0.0f);
        // A negative size means the image's own size, filled in once the image can be measured.
        mCenterImageW = number("center-image-w", -1.0f);
        mCenterImageH = number("center-image-h", -1.0f);
    }
    mSpanHoverImageColour = AColour::GetOptionalColourAttribute("span-hover-image-color", node, style, shared,
                                                                mSpanHoverImageColour);
}

void SoftImageKnob::UpdateAfterChildrenLoading()
{
    SoftKnob::UpdateAfterChildrenLoading();
    // A knob with a hover picture only shows its centre while hovered, in the hover picture's rectangle.
    juce::Image image = GetImage("center-image");
    if (!image.isValid())
        image = GetImage("center-hover-image");
    if (!image.isValid())
        return;
    // The products overwrite the fractions, so this must run once per parse: in a 200 pixel wide
    // knob 0.25 becomes 50, and a second pass would make it 10000. GetCenterImageTarget applies
    // the zoom later, so the size read here has to be the unzoomed one.
    if (mCenterImageRelative)
    {
        mCenterImageX *= static_cast<float>(getWidth());
        mCenterImageW *= static_cast<float>(getWidth());
        mCenterImageY *= static_cast<float>(getHeight());
        mCenterImageH *= static_cast<float>(getHeight());
    }
    else
    {
        // Each side is resolved separately: a given width of 40 with no height and a 64x32 image
        // yields 40x32.
        if (mCenterImageW < 0.0f)
            mCenterImageW = static_cast<float>(image.getWidth());
        if (mCenterImageH < 0.0f)
            mCenterImageH = static_cast<float>(image.getHeight());
    }
}

void SoftImageKnob::mouseEnter(const juce::MouseEvent& e)
{
    SoftKnob::mouseEnter(e);
    // The centre picture depends on hover, so the knob is repainted on entering and again on
    // leaving.
    repaint();
}

void SoftImageKnob::mouseExit(const juce::MouseEvent& e)
{
    SoftKnob::mouseExit(e);
    repaint();
}

juce::Rectangle<float> SoftImageKnob::GetCenterImageTarget() const
{
    const float z = GetZoom();
    return {mCenterImageX * z, mCenterImageY * z, mCenterImageW * z, mCenterImageH * z};
}

void SoftImageKnob::DrawBackgroundImage(juce::Graphics& g)
{
    const juce::Rectangle<float> all(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    const juce::Image background = GetImage("bg-image");
    if (background.isValid())
        DrawTinted(g, background, all, mBgImageColour, true);
    if (mHoverZone != KnobHoverRing)
        return;
    const juce::Image span = GetImage("span-hover-image");
    if (!span.isValid())
        return;
    // Three cases: with no colour given the picture is drawn as it is, any other transparent
    // colour draws nothing, and a visible colour fills only the picture's shape, without its own
    // colours.
    if (mSpanHoverImageColour == kUnset)
        DrawTinted(g, span, all, juce::Colour(), true);
    else if (mSpanHoverImageColour.getAlpha() != 0)
        DrawTinted(g, span, all, mSpanHoverImageColour, false);
}

void SoftImageKnob::DrawCenter(juce::Graphics& g, bool centreHover, bool)
{
    const juce::Colour tint = GetPaintedLearnColour();
    const juce::Image image = GetImage(centreHover ? "center-hover-image" : "center-image");
    if (image.isValid())
    {
        const juce::Rectangle<float> target = GetCenterImageTarget();
        // An empty target covers sizes still at -1, since zooming keeps them negative. The finite
        // test is needed because sizes up to FLT_MAX are accepted, and a zoom of 2 would turn that
        // into infinity.
        if (!target.isEmpty() && std::isfinite(target.getWidth()) && std::isfinite(target.getHeight()))
            DrawTinted(g, image, target, tint, true);
    }
    // Text and value are drawn last, so they lie over the picture and appear even without one.
    DrawCenterText(g);
    DrawCenterValue(g, tint);
}

const AttributeTable& SoftImageKnob::GetAttributeTable() const
{
    // Built once, on the first call, and shared by all knobs. The accessors therefore take the
    // knob as an argument, and the captured this serves only to reach the base table.
    static const AttributeTable table = [this] {
        AttributeTable t("softimageknob", SoftKnob::GetAttributeTable());
        const auto image = [&t](std::string role) {
            t.AddAccessors<SoftImageKnob, std::string>(
                role, [role](const SoftImageKnob& k) { return k.GetImagePath(role); },
                [role](SoftImageKnob& k, const std::string& name) {
                    // Names from the running GUI stay inside the resource folders.
                    if (IsRunTimeImageNameAllowed(name, k.GetTitle()))
                        k.SetImagePath(role, name, false);
                },
                std::string());
            t[role].mFlags |= AttributeFlags::ImageRole;
        };
        image("center-image");
        image("center-hover-image");
        image("span-hover-image");
        t.AddMember<SoftImageKnob>("bg-image-color", &SoftImageKnob::mBgImageColour, kUnset);
        t.AddMember<SoftImageKnob>("span-hover-image-color", &SoftImageKnob::mSpanHoverImageColour, kUnset);
        // These accessors work on the stored members directly, so after loading they read and
        // write unzoomed pixels, even for a knob that was described in fractions.
        const auto rectangle = [&t](std::string name, float SoftImageKnob::*member, float defaultValue) {
            t.AddAccessors<SoftImageKnob, float>(
                std::move(name), [member](const SoftImageKnob& k) { return k.*member; },
                [member](SoftImageKnob& k, float value) { k.*member = value; }, defaultValue);
        };
        rectangle("center-image-x", &SoftImageKnob::mCenterImageX, 0.0f);
        rectangle("center-image-y", &SoftImageKnob::mCenterImageY, 0.0f);
        rectangle("center-image-w", &SoftImageKnob::mCenterImageW, -1.0f);
        rectangle("center-image-h", &SoftImageKnob::mCenterImageH, -1.0f);
        return t;
    }();
    return table;
}
} // namespace JuceVelmoraLib
