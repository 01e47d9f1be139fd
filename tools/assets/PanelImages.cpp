// The panel's backgrounds, switches, lamps, step cells and the about box's backdrop, drawn in design units
// through a scale transform so that the 2x images carry twice the detail.
#include "tools/assets/Palette.h"
#include "tools/assets/ProductAssets.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace assets
{
namespace
{
// A Graphics drawing in design units on an image of the given scale.
struct Canvas
{
    // Sizes are given in design units: the image gets them times the scale, and the transform then
    // scales every drawing call to match. At scale 2 the point (14, 14) lands on pixel (28, 28).
    Canvas(Size size, int scale) : image(BlankImage(size.width, size.height, scale)), g(image)
    {
        g.addTransform(juce::AffineTransform::scale(static_cast<float>(scale)));
    }
    // Must stay declared before g: members are initialised in declaration order, and g is built on
    // this image.
    juce::Image image;
    juce::Graphics g;
};

// The whole picture in design units, so it is not multiplied by the scale; the canvas transform
// does that.
juce::Rectangle<float> Bounds(Size size)
{
    return {0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height)};
}

// The same pseudo-random sequence on every run.
struct Noise
{
    // PaintPanel makes a fresh Noise on each call, so the streaks start from this value each time
    // and a panel of a given scale comes out the same.
    std::uint32_t state = 0x2A3F1D5Bu;
    float Next()
    {
        // Relies on unsigned arithmetic wrapping modulo 2^32; a signed type would overflow with
        // undefined behaviour.
        state = state * 1664525u + 1013904223u;
        // Takes the upper 24 bits, as the low bits of such a generator repeat quickly. A float
        // holds 24 bits exactly, so the result is at least 0 and stays below 1: state 0x80000000
        // gives 8388608 / 16777216 = 0.5.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

// The angle turns the slot, in radians clockwise from upright. The head covers all of its shadow
// but the sliver that sticks out one unit below.
void Screw(juce::Graphics& g, juce::Point<float> centre, float angle)
{
    const float r = 5.0f;
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillEllipse(centre.x - r, centre.y - r + 1.0f, 2.0f * r, 2.0f * r);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF6A6F77), centre.x - r, centre.y - r,
                                           juce::Colour(0xFF2A2D32), centre.x + r, centre.y + r, false));
    g.fillEllipse(centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    g.setColour(juce::Colour(0xFF17181B));
    // Two points half a turn apart make a slot through the centre: 7 units long plus its round
    // ends, inside the head's 10.
    Line(g, OnCircle(centre, r * 0.7f, angle), OnCircle(centre, r * 0.7f, angle + kPi), 1.4f);
}

// A dark rounded plate lit from above, with its border.
void Plate(juce::Graphics& g, juce::Rectangle<float> area, float corner, float lift, juce::Colour border)
{
    // The gradient runs between the area's own top and bottom, so the shading fits a plate of any
    // height; a larger lift makes the top edge brighter.
    g.setGradientFill(juce::ColourGradient(kWellColour.brighter(lift), 0.0f, area.getY(), kWellColour, 0.0f,
                                           area.getBottom(), false));
    g.fillRoundedRectangle(area, corner);
    g.setColour(border);
    // A stroke is centred on its path, so the half unit inwards keeps the 1-unit border whole when
    // the area fills the image.
    g.drawRoundedRectangle(area.reduced(0.5f), corner, 1.0f);
}

// A rounded key face: dark with a dim mark of its colour, or lit in it.
void KeyFace(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour colour, bool lit)
{
    if (lit)
    {
        g.setGradientFill(juce::ColourGradient(colour.brighter(0.25f), 0.0f, area.getY(), colour.darker(0.25f), 0.0f,
                                               area.getBottom(), false));
        g.fillRoundedRectangle(area, corner);
        g.setColour(juce::Colours::white.withAlpha(0.3f));
        // The highlight starts three quarters of the corner radius in from each side, which is 3
        // units for a corner of 4, and lies one unit below the top edge.
        g.fillRoundedRectangle(area.reduced(corner * 0.75f, 0.0f).withY(area.getY() + 1.0f).withHeight(1.0f), 0.5f);
        g.setColour(colour.brighter(0.4f));
        g.drawRoundedRectangle(area.reduced(0.5f), corner, 1.0f);
        return;
    }
    Plate(g, area, corner, 0.15f, kLineColour);
    g.setColour(colour.withAlpha(0.4f));
    // Leaves 2 units of plate under the mark: it starts 4 above the bottom and is 2 high.
    g.fillRoundedRectangle(area.reduced(4.0f, 0.0f).withY(area.getBottom() - 4.0f).withHeight(2.0f), 1.0f);
}

juce::Colour KeyColour(StepKey key)
{
    switch (key)
    {
    case StepKey::Gate: return kGreenColour;
    case StepKey::Accent: return kAmberColour;
    case StepKey::Slide: return kBlueColour;
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can still
    // warn about an enumerator that has no colour.
    return kCreamColour;
}

// A two-frame strip: frame 1 the off look, frame 2 the on look.
template <typename Paint>
std::vector<juce::Image> TwoStateStrip(int scale, Paint paint)
{
    // The order is the frame order, off before on. Any callable taking (bool, int) fits, so a
    // painter with further arguments has to be wrapped first.
    return {paint(false, scale), paint(true, scale)};
}

// The power symbol (a ring open at the top, crossed by a stem), lit green with its glow when on.
void PowerGlyph(juce::Graphics& g, juce::Point<float> centre, float radius, bool lit)
{
    const juce::Colour colour = lit ? kGreenColour : kGreyColour.withAlpha(0.6f);
    if (lit)
        for (int ring = 3; ring >= 1; --ring)
        {
            // The discs have 2.05, 1.7 and 1.35 times the radius and overlap, so their faint
            // alphas add up towards the centre and the glow fades outwards.
            const float r = radius * (1.0f + 0.35f * static_cast<float>(ring));
            g.setColour(kGreenColour.withAlpha(0.08f));
            g.fillEllipse(centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
        }
    const float stroke = radius * 0.3f;
    juce::Path ring;
    // Angles run clockwise from the top, so the arc leaves a gap of 0.44 pi, about 79 degrees,
    // centred on the top for the stem.
    ring.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, 0.22f * kPi, 1.78f * kPi, true);
    g.setColour(colour);
    g.strokePath(ring, juce::PathStrokeType(stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    Line(g, {centre.x, centre.y - radius * 1.15f}, {centre.x, centre.y - radius * 0.15f}, stroke);
}
} // namespace

// Paints from back to front: the two opaque fills, the streaks over both, then the header's edge
// and the screws, which the streaks must not cross.
juce::Image PaintPanel(int scale)
{
    Canvas c(kPanelSize, scale);
    juce::Graphics& g = c.g;
    const float w = static_cast<float>(kPanelSize.width);
    const float h = static_cast<float>(kPanelSize.height);
    const float header = static_cast<float>(kHeaderHeight);

    g.setGradientFill(
        juce::ColourGradient(kPanelColour.brighter(0.08f), 0.0f, header, kPanelColour.darker(0.2f), 0.0f, h, false));
    g.fillRect(0.0f, header, w, h - header);
    g.setGradientFill(juce::ColourGradient(kWellColour.brighter(0.14f), 0.0f, 0.0f, kWellColour.brighter(0.04f), 0.0f,
                                           header, false));
    g.fillRect(0.0f, 0.0f, w, header);

    // Brushed streaks: one faint tone per device row.
    Noise noise;
    // One device pixel in design units, 0.5 at scale 2. A 2x panel therefore draws twice as many
    // noise values, and its streaks are finer rather than an enlarged copy.
    const float row = 1.0f / static_cast<float>(scale);
    for (float y = 0.0f; y < h; y += row)
    {
        const float n = noise.Next();
        // The side of 0.5 picks black or white and the distance from it the strength: 0.1 gives
        // black at alpha 0.014, and the limit is 0.0175.
        g.setColour((n < 0.5f ? juce::Colours::black : juce::Colours::white).withAlpha(0.035f * std::abs(n - 0.5f)));
        g.fillRect(0.0f, y, w, row);
    }

    // The header's lower edge: a line and the shadow it casts on the panel.
    g.setColour(kLineColour);
    g.fillRect(0.0f, header - 1.0f, w, 1.0f);
    // The gradient's 6 units match the height of the rectangle filled next, so the shadow reaches
    // zero just where the fill ends.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.3f), 0.0f, header,
                                           juce::Colours::black.withAlpha(0.0f), 0.0f, header + 6.0f, false));
    g.fillRect(0.0f, header, w, 6.0f);
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRect(0.0f, 0.0f, w, 1.0f);

    Screw(g, {14.0f, 14.0f}, 0.3f);
    Screw(g, {w - 14.0f, 14.0f}, 1.1f);
    Screw(g, {14.0f, h - 14.0f}, 2.0f);
    Screw(g, {w - 14.0f, h - 14.0f}, 0.7f);
    // A juce::Image is a counted handle to its pixels, so the returned copy keeps them alive after
    // the canvas is gone.
    return c.image;
}

juce::Image PaintSection(Size size, int scale)
{
    Canvas c(size, scale);
    juce::Graphics& g = c.g;
    const juce::Rectangle<float> bounds = Bounds(size);
    const float corner = 10.0f;
    g.setGradientFill(juce::ColourGradient(kSectionColour.brighter(0.07f), 0.0f, 0.0f, kSectionColour.darker(0.12f),
                                           0.0f, bounds.getHeight(), false));
    // The image starts out clear, so the corners outside the rounding stay transparent.
    g.fillRoundedRectangle(bounds, corner);
    // Light along the top edge, and the amber mark before the section's title.
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.fillRect(corner, 1.0f, bounds.getWidth() - 2.0f * corner, 1.0f);
    g.setColour(kAmberColour);
    // Placed in fixed units from the top left, so the mark sits at the same spot whatever the
    // section's size.
    g.fillRoundedRectangle(10.0f, 14.0f, 3.0f, 16.0f, 1.5f);
    g.setColour(kLineColour);
    g.drawRoundedRectangle(bounds.reduced(0.5f), corner, 1.0f);
    return c.image;
}

juce::Image PaintSwitch(bool on, int scale)
{
    Canvas c(kSwitchSize, scale);
    juce::Graphics& g = c.g;
    Plate(g, Bounds(kSwitchSize), 6.0f, 0.12f, kLineColour);

    // Drawn before the slot because the lit glow reaches 10.25 units from its centre, down to y =
    // 20.75, and the slot that starts at 20 has to cover that overlap.
    PowerGlyph(g, {20.0f, 10.5f}, 5.0f, on);

    // The lever's slot and its cap, up when on.
    g.setColour(juce::Colours::black.withAlpha(0.85f));
    g.fillRoundedRectangle(16.0f, 20.0f, 8.0f, 38.0f, 4.0f);
    // The cap stays flush with the slot, which spans y 20 to 58: up it starts at 20, down it ends
    // at 44 + 14 = 58. Slot, cap and glyph share the centre line x = 20.
    const juce::Rectangle<float> cap(6.0f, on ? 20.0f : 44.0f, 28.0f, 14.0f);
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    g.fillRoundedRectangle(cap.translated(0.0f, 1.5f), 3.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF6A6F77), 0.0f, cap.getY(), juce::Colour(0xFF2C2F35), 0.0f,
                                           cap.getBottom(), false));
    g.fillRoundedRectangle(cap, 3.0f);
    g.setColour(juce::Colour(0xFF1E2024));
    for (int grip = 1; grip <= 3; ++grip)
    {
        // Steps of 3.5 split the 14-unit cap into quarters, with grips at 3.5, 7 and 10.5.
        const float y = cap.getY() + 3.5f * static_cast<float>(grip);
        g.fillRect(cap.getX() + 5.0f, y, cap.getWidth() - 10.0f, 1.0f);
    }
    g.setColour(juce::Colours::white.withAlpha(0.25f));
    g.fillRect(cap.getX() + 3.0f, cap.getY() + 0.5f, cap.getWidth() - 6.0f, 1.0f);
    return c.image;
}

juce::Image PaintLampButton(bool lit, int scale)
{
    Canvas c(kLampButtonSize, scale);
    juce::Graphics& g = c.g;
    const juce::Rectangle<float> bounds = Bounds(kLampButtonSize);
    Plate(g, bounds, 6.0f, 0.14f, lit ? kAmberColour.withAlpha(0.7f) : kLineColour);
    // The lit halo reaches 2.35 radii, about 8.2 units, so a centre at x = 11 keeps it inside the
    // left edge.
    Lamp(g, {11.0f, bounds.getCentreY()}, 3.5f, kAmberColour, lit);
    return c.image;
}

juce::Image PaintStepKey(StepKey key, bool lit, int scale)
{
    // The gate key has a size of its own, so canvas and bounds both have to come from this choice.
    const Size size = key == StepKey::Gate ? kGateKeySize : kStepKeySize;
    Canvas c(size, scale);
    const juce::Rectangle<float> bounds = Bounds(size);
    // The gate is a lamp in a dark key; accent and slide light their whole face.
    if (key == StepKey::Gate)
    {
        Plate(c.g, bounds, 4.0f, 0.15f, kLineColour);
        Lamp(c.g, bounds.getCentre(), 4.0f, KeyColour(key), lit);
    }
    else
        KeyFace(c.g, bounds, 4.0f, KeyColour(key), lit);
    return c.image;
}

juce::Image PaintStepCell(int step, int scale)
{
    Canvas c(kStepCellSize, scale);
    juce::Graphics& g = c.g;
    const juce::Rectangle<float> bounds = Bounds(kStepCellSize);
    // Steps count from 1, hence the subtraction. Step 5 gives group 1 and is its first; step 6
    // gives group 1 with remainder 1. Groups of four alternate between the darker and the brighter
    // ground.
    const int group = (step - 1) / 4;
    const bool first = (step - 1) % 4 == 0;
    g.setColour(group % 2 == 0 ? kPanelColour.darker(0.1f) : kPanelColour.brighter(0.2f));
    g.fillRoundedRectangle(bounds, 5.0f);
    // Sunk into the section: a shadow under the top edge.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.3f), 0.0f, 0.0f,
                                           juce::Colours::black.withAlpha(0.0f), 0.0f, 5.0f, false));
    // The shadow is fully transparent from y = 5 on, so the rest of this height adds nothing
    // visible.
    g.fillRoundedRectangle(bounds.withHeight(8.0f), 5.0f);
    g.setColour(kLineColour.withAlpha(0.6f));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 5.0f, 1.0f);
    // The mark on top: amber on a group's first step.
    g.setColour(first ? kAmberColour : kLineColour);
    // A smaller inset makes a longer mark, so a group's first step differs in length as well as
    // colour.
    const float inset = first ? 6.0f : 18.0f;
    g.fillRoundedRectangle(inset, 0.0f, bounds.getWidth() - 2.0f * inset, 2.0f, 1.0f);
    return c.image;
}

juce::Image PaintSplash(int scale)
{
    Canvas c(kSplashSize, scale);
    juce::Graphics& g = c.g;
    const juce::Rectangle<float> bounds = Bounds(kSplashSize);
    juce::Path shape;
    shape.addRoundedRectangle(bounds, 10.0f);
    // Everything drawn from here on is cut to the rounded shape, so the plain rectangles below
    // leave the corners transparent.
    g.reduceClipRegion(shape);
    g.setGradientFill(juce::ColourGradient(kSectionColour.brighter(0.06f), 0.0f, 0.0f, kPanelColour.darker(0.25f),
                                           bounds.getWidth(), bounds.getHeight(), false));
    g.fillRect(bounds);
    g.setColour(kAmberColour);
    g.fillRect(0.0f, 0.0f, bounds.getWidth(), 4.0f);

    // A saw wave along the foot.
    juce::Path saw;
    const float top = 266.0f;
    const float bottom = 294.0f;
    saw.startNewSubPath(0.0f, bottom);
    for (int period = 0; period < 8; ++period)
    {
        const float x = 55.0f * static_cast<float>(period);
        // Each period climbs over 55 units and then drops straight down; the eight periods span
        // 440 units.
        saw.lineTo(x + 55.0f, top);
        saw.lineTo(x + 55.0f, bottom);
    }
    g.setColour(kCreamColour.withAlpha(0.07f));
    g.strokePath(saw, juce::PathStrokeType(2.0f));

    // A resonant low-pass curve under the texts: flat, the peak at the cutoff, then the slope.
    juce::Path curve;
    const float left = 0.0f;
    const float right = bounds.getWidth();
    const float base = 236.0f;
    for (int i = 0; i <= 200; ++i)
    {
        const float x = static_cast<float>(i) / 200.0f;
        // The width covers two decades with the cutoff at 0.7 of it: f runs from about 0.04 at the
        // left through 1 to about 3.98 at the right.
        const float f = std::pow(10.0f, 2.0f * (x - 0.7f)); // frequency over the cutoff
        const float q = 4.0f;
        // The magnitude of a second-order low-pass. At the cutoff the first term vanishes and the
        // result is q, so 4 gives about 12 dB. f is above zero throughout, which keeps the root
        // and the logarithm below valid.
        const float magnitude = 1.0f / std::sqrt((1.0f - f * f) * (1.0f - f * f) + (f / q) * (f / q));
        const float db = 20.0f * std::log10(magnitude);
        // 2.5 units per dB, subtracted because y grows downwards: the peak lies near y = 206, and
        // the right end falls to about 295.
        const juce::Point<float> p(left + x * (right - left), base - db * 2.5f);
        if (i == 0)
            curve.startNewSubPath(p);
        else
            curve.lineTo(p);
    }
    // A copy is closed for the fill; curve itself stays open, so its stroke later draws only the
    // line and not the sides and foot.
    juce::Path area(curve);
    area.lineTo(right, bounds.getHeight());
    area.lineTo(left, bounds.getHeight());
    area.closeSubPath();
    g.setGradientFill(juce::ColourGradient(kAmberColour.withAlpha(0.08f), 0.0f, base - 40.0f,
                                           kAmberColour.withAlpha(0.0f), 0.0f, bounds.getHeight(), false));
    g.fillPath(area);
    g.setColour(kAmberColour.withAlpha(0.3f));
    g.strokePath(curve, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour(kLineColour);
    g.drawRoundedRectangle(bounds.reduced(0.5f), 10.0f, 1.0f);
    return c.image;
}

// Appends to the list and keeps what it holds. The folder is joined to the names as it stands, so
// it must bring its own separator.
void AddPanelPictures(std::vector<Picture>& pictures, const std::string& folder, int scale)
{
    pictures.push_back({folder + "panel.png", {PaintPanel(scale)}});
    pictures.push_back({folder + "section_voice.png", {PaintSection(kVoiceSectionSize, scale)}});
    pictures.push_back({folder + "section_steps.png", {PaintSection(kStepsSectionSize, scale)}});
    pictures.push_back({folder + "page.png", {PaintSection(kPageSize, scale)}});
    // These painters already take (bool, int) and pass straight through; PaintStepKey below needs
    // a lambda to fix its key.
    pictures.push_back({folder + "switch_2.astr", TwoStateStrip(scale, PaintSwitch)});
    pictures.push_back({folder + "button_2.astr", TwoStateStrip(scale, PaintLampButton)});
    const std::pair<StepKey, const char*> keys[] = {{StepKey::Gate, "led_gate_2.astr"},
                                                    {StepKey::Accent, "led_accent_2.astr"},
                                                    {StepKey::Slide, "led_slide_2.astr"}};
    // The lambda copies the key through an initialiser because C++17 does not allow a structured
    // binding to be captured by name.
    for (const auto& [key, name] : keys)
        pictures.push_back(
            {folder + name, TwoStateStrip(scale, [key = key](bool lit, int s) { return PaintStepKey(key, lit, s); })});
    std::vector<juce::Image> cells;
    for (int step = 1; step <= kStepCount; ++step)
        cells.push_back(PaintStepCell(step, scale));
    // Frame order follows the steps, so step 1 is the first frame. The count in the name comes
    // from the same constant as the loop, which keeps the two in agreement.
    pictures.push_back({folder + "step_cell_" + std::to_string(kStepCount) + ".astr", cells});
    pictures.push_back({folder + "splash.png", {PaintSplash(scale)}});
}
} // namespace assets
