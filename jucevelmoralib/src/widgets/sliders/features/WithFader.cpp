/*
 * Turns a slider node's attributes into the look and behaviour of a box drawn at the displayed
 * value, and reacts to presses beside or on that box. ReadAttributes fills the members once and
 * registers slots that later change colours and images. PaintFeature, HitTest, HandleMouseEvent
 * and GetPopupPosition then start from the same two steps: DisplayedValue gives a finite value
 * with its entry id, and the slider's GetValueRect turns that value and a thickness into a
 * rectangle. The thickness comes from mSize, so mSize must be settled before the box is used; it
 * is either given or measured from the image.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithFader.h"

#include "jucevelmoralib/src/widgets/sliders/SliderFonts.h"
#include "jucevelmoralib/src/widgets/sliders/SliderImageNames.h"
#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
const juce::Colour kTransparent(0x00000000u);
const char* const kArrowsFont = "fontawesome-webfont.ttf";
const std::string kImage = "fader-image";
const std::string kImageHover = "fader-image-hover";
const std::string kImageDisabled = "fader-image-disabled";

// Compares the whole ARGB word, not just the alpha: 0x00FFFFFF has no opacity yet counts as a set
// colour here. Only 0x00000000 means "no colour given".
bool IsTransparent(juce::Colour c)
{
    return c.getARGB() == 0u;
}

// A corner of zero or less gives square corners.
juce::Path BoxPath(juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    if (corner > 0.0f)
        p.addRoundedRectangle(r, corner);
    else
        p.addRectangle(r);
    return p;
}

// Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int RoundAway(float v)
{
    return static_cast<int>(std::round(v));
}
} // namespace

// ---- Attributes ----

void WithFader::AddAttributes(AttributeTable& t)
{
    for (const std::string& role : {kImage, kImageHover, kImageDisabled})
    {
        // The lambdas copy role because the loop's reference points into a temporary list that is
        // gone once the loop ends. A refused name is dropped silently and the current picture
        // stays.
        t.AddAccessors<ISlider, std::string>(
            role, [role](const ISlider& s) { return s.GetImagePath(role); },
            [role](ISlider& s, const std::string& name) {
                // Names from the running GUI stay inside the resource folders.
                if (IsRunTimeImageNameAllowed(name, s.GetTitle()))
                    s.SetImagePath(role, name, false);
            },
            std::string());
        t[role].mFlags |= AttributeFlags::ImageRole;
    }
    t.AddMember<WithFader>("fader-size", &WithFader::mSize, 0.0f);
    t.AddMember<WithFader>("fader-moustache-box-external-size", &WithFader::mMoustacheExternalSize, 0.0f);
    t.AddAccessors<WithFader, int>(
        "fader-shape", [](const WithFader& f) { return static_cast<int>(f.mShape); },
        [](WithFader& f, int shape) {
            // Numbers outside 0 to 2 are ignored, so mShape keeps naming a real enumerator; the
            // switch in DrawShape has no default branch and relies on that.
            if (shape >= 0 && shape <= 2)
                f.mShape = static_cast<FaderShape>(shape);
        },
        0);
    // Lets the attribute be written as a word: "circle" is stored as 1, the same number the
    // accessors above exchange. An unknown word throws from ParseShape with the owner's name in
    // the message.
    t["fader-shape"].mParser = [](std::string_view text, std::string_view owner) {
        return AttributeValue(static_cast<int>(ParseShape(std::string(text), std::string(owner))));
    };
    t.AddMember<WithFader>("fader-hover-size-ratio", &WithFader::mHoverSizeRatio, 1.0f);
    t.AddMember<WithFader>("fader-color", &WithFader::mColour, kTransparent);
    t.AddMember<WithFader>("fader-border-color", &WithFader::mBorderColour, kTransparent);
    t.AddMember<WithFader>("fader-hover-border-color", &WithFader::mHoverBorderColour, kTransparent);
    t.AddMember<WithFader>("fader-glow", &WithFader::mGlow, false);
    t.AddMember<WithFader>("fader-glow-size", &WithFader::mGlowSize, 17.0f);
    t.AddMember<WithFader>("fader-border-thickness", &WithFader::mBorderThickness, 0.0f);
    t.AddMember<WithFader>("fader-hover-border-thickness", &WithFader::mHoverBorderThickness, 0.0f);
    t.AddMember<WithFader>("fader-corners-size", &WithFader::mCornersSize, 0.0f);
    t.AddMember<WithFader>("jump-to-mouse", &WithFader::mJumpToMouse, true);
    t.AddMember<WithFader>("fader-with-text", &WithFader::mWithText, false);
    t.AddMember<WithFader>("enable-hit-test", &WithFader::mEnableHitTest, false);
    t.AddMember<WithFader>("fader-padding-width", &WithFader::mPaddingWidth, 0);
    t.AddMember<WithFader>("fader-padding-height", &WithFader::mPaddingHeight, 0);
    t.AddMember<WithFader>("fader-display-arrows", &WithFader::mDisplayArrows, false);
    t.AddMember<WithFader>("fader-display-arrows-hover-only", &WithFader::mDisplayArrowsHoverOnly, false);
    t.AddMember<WithFader>("fader-arrows-size", &WithFader::mArrowsSize, -1.0f);
    t.AddMember<WithFader>("fader-arrows-color", &WithFader::mArrowsColour, juce::Colour(0xFFFFFFFFu));
    t.AddMember<WithFader>("fader-arrow-next-icon", &WithFader::mArrowNextIcon, std::string("\xEF\x81\xB7"));
    t.AddMember<WithFader>("fader-arrow-prev-icon", &WithFader::mArrowPrevIcon, std::string("\xEF\x81\xB8"));
    t.AddMember<WithFader>("fader-arrows-spacing", &WithFader::mArrowsSpacing, 0.0f);
    t.AddMember<WithFader>("fader-hit-box-expand", &WithFader::mHitBoxExpand, 0.0f);
}

// The match is exact and case-sensitive, so "Circle" is refused. An unknown word ends in the
// exception, which is why no value is returned after it.
FaderShape WithFader::ParseShape(const std::string& text, const std::string& name)
{
    if (text == "rectangle")
        return FaderShape::Rectangle;
    if (text == "circle")
        return FaderShape::Circle;
    if (text == "moustache-box")
        return FaderShape::MoustacheBox;
    THROW_CEXCEPTION(name + ": Fader shape " + text + " doesn't exist.");
}

// Reads mSize, so ReadAttributes must store the size before calling this. An empty path is
// accepted only when a size was given, and then leaves the current picture alone.
void WithFader::SetFaderImage(const std::string& name, const std::string& path)
{
    if (path.empty())
    {
        if (mSize == 0.0f)
            THROW_CEXCEPTION("Fader " + name + " needs a " + kImage + " or a " + "fader-size");
        return;
    }
    if (!GetSlider().SetImagePath(kImage, path, false))
        THROW_CEXCEPTION("Fader image " + path + " doesn't exist.");
}

// An empty path is a no-op, since the hover and disabled pictures may be left out. A given path
// needs a non-empty base path, because the plain picture is what the box falls back to.
void WithFader::SetOptionalImage(const std::string& name, const std::string& path, const std::string& role,
                                 const std::string& basePath, const std::string& baseRole)
{
    if (path.empty())
        return;
    if (basePath.empty())
        THROW_CEXCEPTION("Fader " + name + " needs a " + baseRole + " to have a " + role);
    if (!GetSlider().SetImagePath(role, path, false))
        THROW_CEXCEPTION("Fader hover image " + path + " doesn't exists.");
}

// Width and height are those of the base picture. With a base of 40 by 20, a role picture of 40 by
// 21 throws, since the box gets one size for whichever picture is shown.
void WithFader::CheckImageSize(const std::string& path, const std::string& role, const std::string& baseRole, int width,
                               int height)
{
    int w = 0;
    int h = 0;
    if (!GetSlider().GetImageSize(role, w, h))
        THROW_CEXCEPTION("Can't get size of image: " + path);
    if (w != width || h != height)
        THROW_CEXCEPTION("The sizes of images " + baseRole + " and " + role + " do not match");
}

// The whole text must be hexadecimal digits: a leading "#" or "0x", a space or a trailing
// character makes it fail. The alpha comes first, so "80FF0000" is half-opaque red, while "FF0000"
// reads as 0x00FF0000 and is fully transparent.
bool WithFader::ParseColourText(const std::string& text, juce::Colour& colour, const std::string& name)
{
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    // The 64-bit value lets nine or more significant digits be seen as too large instead of being
    // cut down to 32 bits. The caller's colour is written only after this test has passed.
    if (text.empty() || error != std::errc() || stop != end || value > 0xFFFFFFFFull)
    {
        CLOG("gui", LogLevel::Error, "(", name, ") colour text is not a hexadecimal ARGB value: '", text, "'");
        return false;
    }
    colour = juce::Colour(static_cast<juce::uint32>(value));
    return true;
}

void WithFader::ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                               const DeclarativeUI::ParametersAttributes&)
{
    const FeatureReader r(node, shared);
    ISlider& slider = GetSlider();
    const std::string imagePath = r.Text(kImage, {});
    const std::string hoverPath = r.Text(kImageHover, {});
    const std::string disabledPath = r.Text(kImageDisabled, {});
    // Must come before SetFaderImage, which uses a size of 0 to decide whether a picture is
    // required.
    mSize = r.Number("fader-size", 0.0f);
    mMoustacheExternalSize = r.Number("fader-moustache-box-external-size", 0.0f);
    mShape = ParseShape(r.Text("fader-shape", "rectangle"), name);
    SetFaderImage(name, imagePath);
    SetOptionalImage(name, hoverPath, kImageHover, imagePath, kImage);
    SetOptionalImage(name, disabledPath, kImageDisabled, imagePath, kImage);
    // Without a size the picture supplies it. SetFaderImage has already thrown if there was no
    // path either, so imagePath is not empty here. When a size is given, the pictures are not
    // compared with each other.
    if (mSize == 0.0f)
    {
        int w = 0;
        int h = 0;
        if (!slider.GetImageSize(kImage, w, h))
            THROW_CEXCEPTION("Can't get size of image: " + imagePath);
        // Only a role that holds a picture is compared ("NO_IMAGE" stores none).
        if (slider.GetImage(kImageHover).isValid())
            CheckImageSize(hoverPath, kImageHover, kImage, w, h);
        if (slider.GetImage(kImageDisabled).isValid())
            CheckImageSize(disabledPath, kImageDisabled, kImage, w, h);
        // Takes the extent along the slider's direction: a picture 30 wide and 12 high gives 30 on
        // a horizontal slider and 12 otherwise.
        mSize = static_cast<float>(IsHorizontal() ? w : h);
    }
    mColour = r.Colour("fader-color", mColour);
    // Falls back to the colour read one line above, so the order matters: without a hover colour
    // the box keeps its plain colour under the mouse.
    mHoverColour = r.Colour("fader-hover-color", mColour);
    mJumpToMouse = r.Bool("jump-to-mouse", mJumpToMouse);
    // -1 stands for "not given". A given size switches the glow on, but fader-glow is read
    // afterwards with that result as its default, so a size of 10 together with an explicit false
    // still leaves the glow off.
    const float glowSize = r.Number("fader-glow-size", -1.0f);
    if (glowSize != -1.0f)
    {
        mGlowSize = glowSize;
        mGlow = true;
    }
    mGlow = r.Bool("fader-glow", mGlow);
    mHoverSizeRatio = r.Number("fader-hover-size-ratio", mHoverSizeRatio);
    mCornersSize = r.Number("fader-corners-size", mCornersSize);
    mWithText = r.Bool("fader-with-text", mWithText);
    mWithStaticText = r.Bool("fader-with-static-text", mWithStaticText);
    // DrawShape has one text area, the padded box, so the parameter's text and the slider's own
    // text exclude each other.
    if (mWithText && mWithStaticText)
        THROW_CEXCEPTION(name + ": cannot have both fader-display-text and fader-display-static-text.");
    mEnableHitTest = r.Bool("enable-hit-test", mEnableHitTest);
    mHitBoxExpand = r.Number("fader-hit-box-expand", mHitBoxExpand);
    mBorderThickness = r.Number("fader-border-thickness", mBorderThickness);
    mBorderColour = r.Colour("fader-border-color", mBorderColour);
    mHoverBorderThickness = r.Number("fader-hover-border-thickness", mHoverBorderThickness);
    mHoverBorderColour = r.Colour("fader-hover-border-color", mHoverBorderColour);
    mShadowColour = r.Colour("fader-shadow-color", juce::Colour(0xFF000000u));
    mShadowSize = r.Number("fader-shadow-size", 0.0f);
    mShadowX = r.Number("fader-shadow-x", 0.0f);
    mShadowY = r.Number("fader-shadow-y", 0.0f);
    // A negative padding would make the inner rectangle wider than the box, because DrawShape
    // subtracts it on both sides.
    mPaddingWidth = std::max(0, r.Integer("fader-padding-width", 0));
    mPaddingHeight = std::max(0, r.Integer("fader-padding-height", 0));
    // An explicit drag-release-pos on the node is kept, and the fader may then override it during
    // a drag. Otherwise the position is chosen once, here: Value when mResetDurationMs is -1,
    // Middle for any other duration.
    if (r.HasExact("drag-release-pos"))
        mForceDragReleasePos = r.Bool("fader-force-drag-release-pos", mForceDragReleasePos);
    else
        slider.mDragReleasePos = slider.mResetDurationMs == -1 ? DragReleasePos::Value : DragReleasePos::Middle;

    // The pointer to member lets one lambda serve four colours. The outer reference to slider is
    // used only during this call; the stored slot holds this and asks GetSlider again, so it must
    // not run after this feature is gone.
    const auto colourSlot = [this, &slider](const char* slot, juce::Colour WithFader::*member) {
        slider.RegisterSlot<void(const std::string&)>(slot, [this, member](const std::string& text) {
            ISlider& s = GetSlider();
            if (ParseColourText(text, this->*member, s.GetTitle()))
                s.repaint();
        });
    };
    colourSlot("SetFaderColor", &WithFader::mColour);
    colourSlot("SetFaderHoverColor", &WithFader::mHoverColour);
    colourSlot("SetFaderBorderColor", &WithFader::mBorderColour);
    colourSlot("SetFaderHoverBorderColor", &WithFader::mHoverBorderColour);
    // The stored slot copies name, imagePath and role because it outlives this call. The base path
    // tested for the optional pictures is therefore the one read from the node. A slot call swaps
    // the picture and leaves mSize as it was.
    const auto imageSlot = [this, &slider, name, imagePath](const char* slot, std::string role) {
        slider.RegisterSlot<void(const std::string&)>(slot, [this, name, imagePath, role](const std::string& text) {
            ISlider& s = GetSlider();
            // Names from the running GUI stay inside the resource folders.
            if (!IsRunTimeImageNameAllowed(text, name))
                return;
            if (role == kImage)
                SetFaderImage(name, text);
            else
                SetOptionalImage(name, text, role, imagePath, kImage);
            s.repaint();
        });
    };
    imageSlot("SetFaderImage", kImage);
    imageSlot("SetFaderImageHover", kImageHover);
    imageSlot("SetFaderImageDisabled", kImageDisabled);

    ReadArrowAttributes(r);
    mTooltipTracking = r.Bool("fader-tooltip-tracking", mTooltipTracking);
}

void WithFader::ReadArrowAttributes(const FeatureReader& r)
{
    mDisplayArrows = r.Bool("fader-display-arrows", mDisplayArrows);
    mDisplayArrowsHoverOnly = r.Bool("fader-display-arrows-hover-only", mDisplayArrowsHoverOnly);
    // With both switches off, PaintFeature never reaches DrawArrows, so the font and the rest keep
    // their defaults and no font is looked up.
    if (!mDisplayArrows && !mDisplayArrowsHoverOnly)
        return;
    mArrowsFont = GetSliderFont(r.Text("fader-arrows-font", kArrowsFont), mArrowsFont);
    mArrowsSize = r.Number("fader-arrows-size", mArrowsSize);
    mArrowsColour = r.Colour("fader-arrows-color", mArrowsColour);
    mArrowNextIcon = r.Text("fader-arrow-next-icon", "\xEF\x81\xB7");
    mArrowPrevIcon = r.Text("fader-arrow-prev-icon", "\xEF\x81\xB8");
    mArrowsSpacing = r.Number("fader-arrows-spacing", mArrowsSpacing);
}

// ---- Drawing ----

float WithFader::DisplayedValue(std::int32_t& id) const
{
    // The cast gives this const method, which the const GetPopupPosition depends on, a non-const
    // slider to query.
    ISlider& slider = const_cast<ISlider&>(GetSlider());
    id = slider.GetPaintedParamId();
    // The id is also the signal to the caller: -1 means there is no painted entry, and it must be
    // tested before the id is used to reach a parameter.
    if (id == -1)
        return 0.0f;
    const float v = slider.GetGuiValue(id);
    // A NaN or infinite value would carry over into the rectangles computed from it.
    return std::isfinite(v) ? v : 0.0f;
}

void WithFader::PaintFeature(juce::Graphics& g)
{
    ISlider& slider = GetSlider();
    std::int32_t id = -1;
    const float v = DisplayedValue(id);
    const float s = slider.GetScaleFactor();
    const bool hovered = slider.IsHovered();
    // The hover colour needs this stricter test, while the hover picture and the enlargement
    // depend on hovered alone. DrawShape repeats the same test for the border.
    const bool hoverCondition = hovered && !slider.IsMouseOverSlider();
    const bool enlarged = hovered || slider.mDragging;
    const juce::Image hoverImage = slider.GetImage(kImageHover);
    const juce::Image image = hovered && hoverImage.isValid() ? hoverImage : slider.GetImage(kImage);
    const juce::Image disabledImage = slider.GetImage(kImageDisabled);
    // With a scale of 2, a size of 10 and a hover ratio of 1.2, the box is 24 thick while hovered
    // or dragged and 20 otherwise.
    const float t = s * mSize * (enlarged ? mHoverSizeRatio : 1.0f);
    const juce::Rectangle<float> box = slider.GetValueRect(v, t);
    const juce::Colour fill = hoverCondition && !IsTransparent(mHoverColour) ? mHoverColour : mColour;
    const bool disabled = !slider.isEnabled();
    // The first match wins: disabled picture, then the hover or plain picture, then the shape. A
    // disabled picture shows the state by itself, so it is drawn without the overlay. With no
    // picture and a fill of 0, DrawShape is skipped, and border, glow, shadow and text go with it.
    if (disabled && disabledImage.isValid())
        DrawImage(g, box, disabledImage, id, false);
    else if (image.isValid())
        DrawImage(g, box, image, id, true);
    else if (!IsTransparent(fill))
        DrawShape(g, box, fill, id);
    // Drawn last, so the glyphs lie on top where they reach into the box.
    if (mDisplayArrows || (mDisplayArrowsHoverOnly && hovered))
        DrawArrows(g, box);
}

void WithFader::DrawImage(juce::Graphics& g, juce::Rectangle<float> box, const juce::Image& image, std::int32_t id,
                          bool withDisabledOverlay)
{
    ISlider& slider = GetSlider();
    // Grows the box outwards to whole pixels: an edge pair of 10.3 and 19.6 becomes 10 and 20, so
    // picture, tint and overlay cover the same pixels.
    const juce::Rectangle<int> r = box.getSmallestIntegerContainer();
    // The opacity left by an earlier colour would otherwise fade the picture.
    g.setOpacity(1.0f);
    g.drawImage(image, r.toFloat());
    const juce::Colour learn = id != -1 ? slider.GetMidiAssignable(id).GetMidiLearnColour() : juce::Colour(0x00FFFFFFu);
    if (learn.getAlpha() != 0)
    {
        g.setColour(learn);
        // The final true paints the learn colour through the picture's alpha channel, so the tint
        // follows its outline instead of filling the rectangle.
        g.drawImage(image, r.toFloat(), juce::RectanglePlacement::stretchToFit, true);
    }
    // 0x00FFFFFF is the value for "no disable colour". The overlay fills the whole rectangle,
    // including the picture's transparent parts.
    if (withDisabledOverlay && !slider.isEnabled() && slider.mDisableColour.getARGB() != 0x00FFFFFFu)
    {
        g.setColour(slider.mDisableColour);
        g.fillRect(r);
    }
}

void WithFader::DrawShape(juce::Graphics& g, juce::Rectangle<float> box, juce::Colour fill, std::int32_t id)
{
    ISlider& slider = GetSlider();
    const float s = slider.GetScaleFactor();
    const float k = slider.GetZoom();
    const bool hoverCondition = slider.IsHovered() && !slider.IsMouseOverSlider();
    // Padding shrinks the painted shape but not the box. For a box 20 wide at scale 1, a padding
    // of 4 leaves 12; a padding of 12 would give -4 and is held at 0.
    const float pw = s * static_cast<float>(mPaddingWidth);
    const float ph = s * static_cast<float>(mPaddingHeight);
    const juce::Rectangle<float> inner(box.getX() + pw, box.getY() + ph, std::max(0.0f, box.getWidth() - 2.0f * pw),
                                       std::max(0.0f, box.getHeight() - 2.0f * ph));
    const juce::Colour border = hoverCondition && !IsTransparent(mHoverBorderColour) ? mHoverBorderColour
                                                                                     : mBorderColour;
    // A hover thickness of 0 means "not given" and falls back to the plain thickness; the border
    // colour falls back separately.
    const float b = hoverCondition && mHoverBorderThickness != 0.0f ? mHoverBorderThickness : mBorderThickness;
    const float corner = k * mCornersSize;

    juce::Path path;
    switch (mShape)
    {
    case FaderShape::Rectangle: path = BoxPath(inner, corner); break;
    case FaderShape::Circle:
    {
        // The diameter comes straight from mSize, so padding and the hover ratio do not alter it:
        // a zoom of 1.5 and a size of 20 give 30. The box only supplies the centre.
        const float d = k * mSize;
        path.addEllipse(juce::Rectangle<float>(d, d).withCentre(box.getCentre()));
        break;
    }
    case FaderShape::MoustacheBox:
    {
        // The value 0.5 is arbitrary: the rectangle is moved onto the box's centre right away, so
        // just its size is kept.
        const juce::Rectangle<float> band =
            slider.GetValueRect(0.5f, k * mMoustacheExternalSize).withCentre(box.getCentre());
        path = BoxPath(band, corner);
        // The second part takes the middle half of the box: from x 100 with a width of 40 it spans
        // 110 to 130. Both parts go into one path, so shadow, glow and fill treat them as a single
        // figure.
        path.addPath(
            BoxPath({box.getX() + box.getWidth() / 4.0f, box.getY(), box.getWidth() / 2.0f, box.getHeight()}, corner));
        break;
    }
    }

    // Shadow and glow are drawn before the fill, so the shape covers their middle. The radius is
    // cut to a whole number, and DropShadow expects at least 1: a scaled size of 0.4 would
    // otherwise become 0.
    if (mShadowSize > 0.0f && mShadowColour.getAlpha() != 0)
    {
        const juce::DropShadow shadow(mShadowColour, std::max(1, static_cast<int>(s * mShadowSize)),
                                      {static_cast<int>(s * mShadowX), static_cast<int>(s * mShadowY)});
        shadow.drawForPath(g, path);
    }
    if (mGlow)
        juce::DropShadow(fill, std::max(1, static_cast<int>(k * mGlowSize)), {}).drawForPath(g, path);

    const juce::Colour learn = id != -1 ? slider.GetMidiAssignable(id).GetMidiLearnColour() : juce::Colour(0x00FFFFFFu);
    if (!g.getClipBounds().isEmpty() && !path.isEmpty())
    {
        // A learn colour with zero alpha, also used when there is no entry, adds nothing to the
        // fill.
        g.setColour(fill.overlaidWith(learn));
        g.fillPath(path);
    }

    if (b > 0.0f && border.getAlpha() != 0)
    {
        const float bt = std::max(0.1f, s * b);
        g.setColour(border);
        if (mShape == FaderShape::Rectangle)
        {
            // A rounded outline is stroked centred on its path, so insetting by half the thickness
            // keeps it inside: a span of 100 to 120 with a thickness of 4 is stroked along 102 to
            // 118 and reaches the original edges.
            const juce::Rectangle<float> r = inner.reduced(bt / 2.0f);
            if (mCornersSize > 0.0f)
                g.drawRoundedRectangle(r, corner, bt);
            else
                g.drawRect(r, bt);
        }
        else if (mShape == FaderShape::Circle)
        {
            // Same idea for the circle: a diameter of 30 with a thickness of 4 is stroked at 26,
            // so the outer edge stays at 30.
            const float d = std::max(0.0f, k * mSize - bt);
            g.drawEllipse(juce::Rectangle<float>(d, d).withCentre(box.getCentre()), bt);
        }
    }

    if (!slider.isEnabled() && slider.mDisableColour.getARGB() != 0x00FFFFFFu)
    {
        // The glow reaches past the shape, so the overlay grows by the same distance. The text
        // comes later and is not covered by it.
        const float grow = mGlow ? k * mGlowSize : 0.0f;
        g.setColour(slider.mDisableColour);
        g.fillRect(inner.expanded(grow));
    }

    if (mWithText || mWithStaticText)
    {
        const std::string text = mWithText ? (id != -1 ? slider.GetParamValueText(id) : std::string())
                                           : slider.GetText();
        g.setColour(slider.GetTextColour());
        g.setFont(slider.TextElement().GetFont());
        // One line at a minimum horizontal scale of 1, so a long text is shortened rather than
        // squeezed.
        g.drawFittedText(juce::String::fromUTF8(text.c_str()), inner.toNearestInt(), juce::Justification::centred, 1,
                         1.0f);
    }
}

void WithFader::DrawArrows(juce::Graphics& g, juce::Rectangle<float> box)
{
    const ISlider& slider = GetSlider();
    const float s = slider.GetScaleFactor();
    const juce::Font font = mArrowsFont.withPointHeight(std::max(0.0f, s * mArrowsSize));
    const juce::String next = juce::String::fromUTF8(mArrowNextIcon.c_str());
    const juce::String prev = juce::String::fromUTF8(mArrowPrevIcon.c_str());
    const int height = RoundAway(font.getHeight());
    const float wn = font.getStringWidthFloat(next);
    const float wp = font.getStringWidthFloat(prev);
    const float sp = s * mArrowsSpacing;
    const float pw = s * static_cast<float>(mPaddingWidth);
    const float ph = s * static_cast<float>(mPaddingHeight);
    juce::Rectangle<int> nextBox;
    juce::Rectangle<int> prevBox;
    if (!IsHorizontal())
    {
        // Padding pulls the glyphs towards the painted shape and spacing pushes them away. With
        // the box at y 50 and 20 high, a font height of 10, a padding of 4 and a spacing of 2, the
        // upper glyph starts at 50 - 10 + 4 - 2 = 42 and the lower at 50 + 20 - 4 + 2 = 68.
        nextBox = {RoundAway(box.getX() + box.getWidth() / 2.0f - wn / 2.0f), RoundAway(box.getY() - height + ph - sp),
                   RoundAway(wn), height};
        prevBox = {RoundAway(box.getX() + box.getWidth() / 2.0f - wp / 2.0f),
                   RoundAway(box.getY() + box.getHeight() - ph + sp), RoundAway(wp), height};
    }
    else
    {
        const int y = RoundAway(box.getY() + box.getHeight() / 2.0f - font.getHeight() / 2.0f);
        // The same rule sideways, with the previous glyph on the left and the next one on the
        // right.
        prevBox = {RoundAway(box.getX() - wp + pw - sp), y, RoundAway(wp), height};
        nextBox = {RoundAway(box.getX() + box.getWidth() - pw + sp), y, RoundAway(wn), height};
    }
    g.setColour(mArrowsColour);
    g.setFont(font);
    g.drawText(next, nextBox, juce::Justification::left, false);
    g.drawText(prev, prevBox, juce::Justification::left, false);
}

// ---- Interaction ----

juce::Point<int> WithFader::GetPopupPosition() const
{
    if (!mTooltipTracking)
        return SliderFeature::GetPopupPosition();
    const ISlider& slider = GetSlider();
    std::int32_t id = -1;
    const float v = DisplayedValue(id);
    const bool enlarged = slider.IsHovered() || slider.mDragging;
    // Follows the enlargement used for painting, so the anchor moves with the box's edge when it
    // grows.
    const float t = std::round(slider.GetZoom() * mSize * (enlarged ? mHoverSizeRatio : 1.0f));
    const juce::Rectangle<float> r = slider.GetValueRect(v, t);
    // Padding is taken off to anchor at the painted edge: a right edge of 120 with 5 of scaled
    // padding gives 115.
    return {RoundAway(r.getRight() - slider.GetScaleFactor() * static_cast<float>(mPaddingWidth)),
            RoundAway(r.getCentreY())};
}

bool WithFader::HitTest(int x, int y)
{
    // Without the restriction, any point passed in counts as a hit.
    if (!mEnableHitTest)
        return true;
    const ISlider& slider = GetSlider();
    std::int32_t id = -1;
    const float v = DisplayedValue(id);
    // The hover ratio is left out, so the target does not change size as the mouse enters it. At
    // zoom 1, a size of 10 expanded by 4 gives a thickness of 14.
    const juce::Rectangle<float> r = slider.GetValueRect(v, slider.GetZoom() * (mHitBoxExpand + mSize));
    // The left and top edges belong to the box, the right and bottom edges do not: a span of 10 to
    // 20 accepts 10 and refuses 20.
    const bool inside = r.getX() <= static_cast<float>(x) && static_cast<float>(x) < r.getRight() &&
                        r.getY() <= static_cast<float>(y) && static_cast<float>(y) < r.getBottom();
    // A picture makes its whole rectangle count, transparent pixels included. Without one, a
    // colour of 0 takes no hits.
    if (slider.GetImage(kImage).isValid())
        return inside;
    return inside && !IsTransparent(mColour);
}

bool WithFader::HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    // Press and release form a pair: the press saves the current position before replacing it, and
    // the release puts it back. Swapping the two steps in the press would save the replacement
    // instead.
    if (mForceDragReleasePos && !slider.IsMouseOverSlider())
    {
        if (kind == SliderMouseRelease)
        {
            slider.mDragReleasePos = mSavedDragReleasePos;
            return false;
        }
        if (kind == SliderMousePress)
        {
            mSavedDragReleasePos = slider.mDragReleasePos;
            slider.mDragReleasePos = slider.mResetDurationMs == -1 ? DragReleasePos::Value : DragReleasePos::Middle;
        }
    }
    if (kind == SliderMouseEnterExit)
    {
        if (mColour != mHoverColour || mBorderColour != mHoverBorderColour)
            slider.repaint();
        return false;
    }
    if (kind != SliderMousePress)
        return false;
    std::int32_t painted = -1;
    const float v = DisplayedValue(painted);
    // A jump needs the pressed parameter to be the painted one, since the box shows that entry's
    // value, and it must not be waiting for a MIDI assignment.
    if (!mJumpToMouse || paramId != painted || paramId == -1 || slider.GetMidiAssignable(paramId).IsAssigning())
        return false;
    const juce::Rectangle<float> r = slider.GetValueRect(v, slider.GetZoom() * (mHitBoxExpand + mSize));
    // A press on the box itself, expanded as in HitTest, starts an ordinary drag without moving
    // the value.
    if (r.contains(e.position))
        return false;
    // The edit is opened before the value changes, so the jump falls inside it.
    slider.GetParamController(paramId).BeginEdit();
    const float width = static_cast<float>(std::max(1, slider.getWidth()));
    const float height = static_cast<float>(std::max(1, slider.getHeight()));
    // Screen y grows downwards, so the vertical case is flipped: y 50 in a height of 200 gives
    // 0.75. The sizes are at least 1 to avoid dividing by zero.
    const float value = IsHorizontal() ? e.position.x / width : juce::jlimit(0.0f, 1.0f, 1.0f - e.position.y / height);
    slider.SetValueWithOffset(value, paramId);
    // The next drag anchors at the jumped value.
    slider.mDragParamId = -1;
    return true;
}

float WithFader::GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    // The fader's own step applies just to a slider that is not horizontal, has a positive item
    // count and does not follow the mouse, with none of the tested modifier bits set. It depends
    // on the height: 100 pixels give 0.005.
    if ((e.mods.getRawFlags() & (2 | 32)) != 0 || slider.GetParamItemCount(paramId) <= 0 || IsHorizontal() ||
        slider.mFollowMouse)
        return 1000.0f;
    return 0.5f / static_cast<float>(std::max(1, slider.getHeight()));
}
} // namespace JuceVelmoraLib
