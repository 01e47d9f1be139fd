// What BaseLookAndFeel draws differently from the toolkit's version-3 look, and its soft shadows.

#include "jucevelmoralib/src/BaseLookAndFeel.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Attributes/AColour.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// Paints the widgets of a JUCE interface with fixed shapes, named colours and named constants, and
// hands the cases it does not restyle to the toolkit's version 2 or 3 drawing. The toolkit calls
// the drawing methods while a component repaints, and the size and font getters when it lays one
// out. Colour, opacity and font stay set on the Graphics object between calls, so within a method
// the order of the set calls decides how later shapes and text look. Soft shadows are built from
// several wide, faint strokes of one path, laid down before the sharp stroke or fill that covers
// their middle.
juce::uint8 ScaledAlpha(juce::uint8 alpha, float factor)
{
    // Rounds to nearest, so 255 at a factor of 0.1 gives 25.5 and then 26. The cap keeps a factor
    // above 1 from wrapping round in the 8-bit result.
    return juce::uint8(std::min(255.0f, std::round(float(alpha) * factor)));
}

juce::Path Triangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    // addTriangle closes the sub-path, so a stroke of the result, as in drawScrollbarButton,
    // covers all three sides.
    juce::Path path;
    path.addTriangle(x1, y1, x2, y2, x3, y3);
    return path;
}

// A size below 3 pixels gives an empty inner area.
int InnerSize(int size)
{
    return size < 3 ? 0 : size;
}
} // namespace

// ---- Shadows ----

void BaseLookAndFeel::StrokePathWithShadow(juce::Graphics& g, const juce::Path& path, float thickness, float shadowSize,
                                           juce::Colour colour)
{
    // The shadow has to come first: its strokes run along the same centre line and would otherwise
    // tint the sharp stroke. DrawShadow also leaves its own faint colour on g, which is why the
    // colour is set again afterwards.
    DrawShadow(g, path, shadowSize, colour);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness));
}

void BaseLookAndFeel::StrokePathWithGradientShadow(juce::Graphics& g, const juce::Path& path, float thickness,
                                                   float shadowSize, const juce::ColourGradient& gradient)
{
    // DrawGradientShadow fades its own copy of the gradient, so the one used for the final stroke
    // still has its full alpha.
    DrawGradientShadow(g, path, shadowSize, gradient);
    g.setGradientFill(gradient);
    g.strokePath(path, juce::PathStrokeType(thickness));
}

// The caller's stroke type shapes only the sharp line. The shadow keeps its curved joints and
// rounded ends, and its width comes from shadowSize alone, not from the stroke's thickness.
void BaseLookAndFeel::StrokePathShadowed(juce::Graphics& g, const juce::Path& path, float shadowSize,
                                         juce::Colour colour, const juce::PathStrokeType& stroke)
{
    DrawShadow(g, path, shadowSize, colour);
    g.setColour(colour);
    g.strokePath(path, stroke);
}

void BaseLookAndFeel::FillPathShadowed(juce::Graphics& g, const juce::Path& path, float shadowSize, juce::Colour colour)
{
    // The shadow is centred on the outline, so half of it lies inside the path. With a shadowSize
    // of 10 and an opaque colour, the fill hides the inner 5 pixels and about 5 remain visible
    // outside.
    DrawShadow(g, path, shadowSize, colour);
    g.setColour(colour);
    g.fillPath(path);
}

void BaseLookAndFeel::DrawShadow(juce::Graphics& g, const juce::Path& path, float shadowSize, juce::Colour colour)
{
    // Each pair is a share of shadowSize and a share of the colour's alpha, widest and faintest
    // first. The strokes overlap, so the shadow grows denser towards the path: an opaque colour
    // gives alphas of 5, 10, 15 and 26, which add up to about 20 percent cover at the centre and
    // only 2 percent at the rim.
    static constexpr std::pair<float, float> passes[] = {{1.0f, 0.02f}, {0.8f, 0.04f}, {0.65f, 0.06f}, {0.4f, 0.1f}};
    for (const auto& [width, alpha] : passes)
    {
        g.setColour(colour.withAlpha(ScaledAlpha(colour.getAlpha(), alpha)));
        g.strokePath(path, juce::PathStrokeType(shadowSize * width, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

void BaseLookAndFeel::DrawGradientShadow(juce::Graphics& g, const juce::Path& path, float shadowSize,
                                         juce::ColourGradient gradient)
{
    // Unlike the factors in DrawShadow, these build on one another, because each pass fades the
    // stops the previous pass already faded. An opaque stop goes from 255 to 51, 26, 16 and then
    // 13. Reordering the pairs or changing one factor therefore changes every later pass as well.
    static constexpr std::pair<float, float> passes[] = {{0.4f, 0.2f}, {0.65f, 0.5f}, {0.8f, 0.6f}, {1.0f, 0.8f}};
    for (const auto& [width, alpha] : passes)
    {
        for (int i = 0; i < gradient.getNumColours(); ++i)
        {
            // Each stop is scaled from its own alpha, so a gradient that is partly transparent
            // keeps its relative fading along the shadow.
            const juce::Colour stop = gradient.getColour(i);
            gradient.setColour(i, stop.withAlpha(ScaledAlpha(stop.getAlpha(), alpha)));
        }
        g.setGradientFill(gradient);
        g.strokePath(path, juce::PathStrokeType(shadowSize * width, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

// ---- ScrollBar ----

void BaseLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& bar, int width, int height,
                                          int buttonDirection, bool, bool, bool isDown)
{
    const float w = float(width);
    const float h = float(height);
    juce::Path arrow;
    // Directions 0, 1 and 2 point up, right and down; any other value points left. The corners are
    // fractions of the button size, so the arrow stretches with a button that is not square.
    switch (buttonDirection)
    {
    case 0: arrow = Triangle(0.5f * w, 0.2f * h, 0.1f * w, 0.7f * h, 0.9f * w, 0.7f * h); break;
    case 1: arrow = Triangle(0.8f * w, 0.5f * h, 0.3f * w, 0.1f * h, 0.3f * w, 0.9f * h); break;
    case 2: arrow = Triangle(0.5f * w, 0.8f * h, 0.1f * w, 0.3f * h, 0.9f * w, 0.3f * h); break;
    default: arrow = Triangle(0.2f * w, 0.5f * h, 0.7f * w, 0.1f * h, 0.7f * w, 0.9f * h); break;
    }
    const juce::Colour thumb = bar.findColour(juce::ScrollBar::thumbColourId);
    g.setColour(isDown ? thumb.contrasting(0.2f) : thumb);
    g.fillPath(arrow);
    g.setColour(juce::Colour(0x80000000u));
    g.strokePath(arrow, juce::PathStrokeType(0.5f));
}

void BaseLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    // An empty thumb skips the whole bar, track background included.
    if (thumbSize <= 0)
        return;
    const float thickness = float(isScrollbarVertical ? width : height);
    // Both constants count in tenths of the bar's thickness. On a bar 10 pixels thick, an indent
    // constant of 2 gives 2 pixels on each side, and a corner constant of 5 gives a track radius
    // of 5.
    const float indent = thickness * GetConstant("scrollbar-thumbindent") * 0.1f;
    const float corner = GetConstant("scrollbar-roundedcorner") * 0.1f;
    const juce::Rectangle<float> track {float(x), float(y), float(width), float(height)};
    const juce::Rectangle<float> thumb =
        isScrollbarVertical ? juce::Rectangle<float>(float(x) + indent, float(thumbStartPosition) + indent,
                                                     float(width) - 2 * indent, float(thumbSize) - 2 * indent)
                            : juce::Rectangle<float>(float(thumbStartPosition) + indent, float(y) + indent,
                                                     float(thumbSize) - 2 * indent, float(height) - 2 * indent);
    const juce::Colour background = bar.findColour(juce::ScrollBar::backgroundColourId);
    // A fully transparent background would paint nothing, so the track is skipped.
    if (background.getAlpha() != 0)
    {
        g.setColour(background);
        g.fillRoundedRectangle(track, thickness * corner);
    }
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId));
    // The radius is taken from the thumb's own thickness, so it keeps the track's proportions: 10
    // pixels less two indents of 2 leaves 6, and a corner factor of 0.5 gives a radius of 3.
    g.fillRoundedRectangle(thumb, (thickness - 2 * indent) * corner);
}

int BaseLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    // Twice the width, but no more than the bar's height: a bar 5 wide and 100 high gives 10, one
    // 5 wide and 8 high gives 8.
    return std::min(2 * bar.getWidth(), bar.getHeight());
}

int BaseLookAndFeel::getDefaultScrollbarWidth()
{
    return 5;
}

// ---- Buttons ----

void BaseLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool isHighlighted, bool)
{
    const float w = float(button.getWidth());
    const float h = float(button.getHeight());
    g.setColour(juce::Colour(isHighlighted ? 0xFF111116u : 0xFF1B1B20u));
    // The one-pixel inset leaves the rim free for the highlight outline, which is drawn along the
    // component's edge.
    g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 2.0f);
    if (isHighlighted)
    {
        g.setColour(juce::Colour(0xFF00BCFAu));
        g.drawRoundedRectangle(0.0f, 0.0f, w, h, 1.0f, 1.0f);
    }
}

void BaseLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    // The disabled grey takes precedence over both text colours of the button. For an enabled
    // button the choice follows the mouse press, not the toggle state.
    if (!button.isEnabled())
        g.setColour(juce::Colour(0xFF808080u));
    else
        g.setColour(button.findColour(isDown ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.drawText(button.getButtonText(), juce::Rectangle<int>(4, 4, button.getWidth() - 8, button.getHeight() - 8),
               juce::Justification::centred, true);
}

void BaseLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    // drawTickBox tests the same setting. Both have to agree, because the toolkit's toggle button
    // calls back into drawTickBox for its box.
    if (mSettings.mUseToolkitToggleButton)
    {
        juce::LookAndFeel_V2::drawToggleButton(g, button, isHighlighted, isDown);
        return;
    }
    const int w = button.getWidth();
    const int h = button.getHeight();
    // The box is a square of at most 20 pixels and sets where the label starts. In a button 100
    // wide and 30 high the text begins at 28 and is 70 wide, which leaves 2 pixels free on the
    // right.
    const int tick = std::min(h, 20);
    drawTickBox(g, button, 0.0f, 0.0f, float(tick), float(tick), button.getToggleState(), button.isEnabled(),
                isHighlighted, isDown);
    // Set after drawTickBox, which leaves its own colour on g. The opacity must follow in turn,
    // since setColour would replace it.
    g.setColour(juce::Colours::white);
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    // Text is 60 percent of the height up to 15: a height of 20 gives 12, and from 25 on it stays
    // at 15.
    g.setFont(std::min(15.0f, float(h) * 0.6f));
    g.drawText(button.getButtonText(), juce::Rectangle<int>(tick + 8, 0, w - tick - 10, h),
               juce::Justification::centredLeft, true);
}

void BaseLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                  bool ticked, bool isEnabled, bool isHighlighted, bool isDown)
{
    if (mSettings.mUseToolkitToggleButton)
    {
        juce::LookAndFeel_V2::drawTickBox(g, component, x, y, w, h, ticked, isEnabled, isHighlighted, isDown);
        return;
    }
    g.setColour(juce::Colour(0xFF2A2A2Au));
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    if (ticked)
    {
        const juce::Path tick = getTickShape(1.0f);
        g.setColour(AColour::GetInstance()->GetColour("spark-blue"));
        // The shape is scaled to fit 13 by 11 pixels with its proportions kept, so the size asked
        // of getTickShape does not matter. In a 20-pixel box at the origin the tick area runs from
        // 3 to 16 across and from 5 to 16 down.
        g.fillPath(tick, tick.getTransformToScaleToFit(x + w / 2 - 7, y + h / 2 - 5, 13.0f, 11.0f, true));
    }
}

// ---- TextEditor, TreeView, BubbleComponent ----

void BaseLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;
    // Focus held by a child component counts too. A read-only editor keeps the normal outline even
    // with focus, as nothing can be typed there.
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    g.setColour(
        editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
    g.setOpacity(1.0f);
    juce::Colour shadow = editor.findColour(juce::TextEditor::shadowColourId);
    if (focused)
        shadow = shadow.withMultipliedAlpha(0.75f);
    // The two extra pixels of height push the bottom edge of the 3-pixel bevel down, so only its
    // innermost row falls inside the editor and the shadow shows mainly at the top and sides.
    juce::LookAndFeel_V2::drawBevel(g, 0, 0, width, height + 2, 3, shadow, shadow);
}

void BaseLookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                               juce::Colour backgroundColour, bool isOpen, bool)
{
    const float x = area.getX();
    const int left = int(x);
    const int y = int(area.getY());
    const int w = int(area.getWidth());
    const int h = int(area.getHeight());
    g.setColour(backgroundColour);
    g.drawRoundedRectangle(x, float(y + (h - w) / 2), float(w), float(h), 5.0f, 1.0f);
    // The horizontal bar is drawn in both states; the vertical one below turns the minus of an
    // open node into the plus of a closed one.
    g.fillRect(left + w / 2 - 4, y + h / 2 - 1, 8, 2);
    if (!isOpen)
        g.fillRect(left + w / 2 - 1, y + h / 2 - 4, 2, 8);
}

void BaseLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                 const juce::Rectangle<float>& body)
{
    juce::Path bubble;
    // The bubble is 2 pixels smaller than the body on each side, which leaves room for the outer
    // half of the outline. The arrow's base is at most 15 pixels and at most 30 percent of either
    // side: a body of 100 by 40 gives 12.
    bubble.addBubble(body.reduced(2.0f), body, tip, 5.0f,
                     std::min({15.0f, body.getWidth() * 0.3f, body.getHeight() * 0.3f}));
    g.setColour(juce::Colours::white);
    g.fillPath(bubble);
    const juce::Colour grey = juce::Colours::lightgrey;
    // Scales a channel by about five sevenths and truncates: light grey's 211 becomes 150.
    const auto darker = [](juce::uint8 channel) { return juce::uint8(float(channel) * 0.7142857f); };
    g.setColour(juce::Colour(darker(grey.getRed()), darker(grey.getGreen()), darker(grey.getBlue())));
    g.strokePath(bubble, juce::PathStrokeType(1.33f));
}

// ---- AlertWindow ----

void BaseLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& layout)
{
    juce::LookAndFeel_V2::drawAlertBox(g, window, textArea, layout);
}

int BaseLookAndFeel::getAlertBoxWindowFlags()
{
    // Semi-transparency is the only flag, so this asks for neither a native title bar nor a native
    // drop shadow.
    return juce::ComponentPeer::windowIsSemiTransparent;
}

int BaseLookAndFeel::getAlertWindowButtonHeight()
{
    return 20;
}

juce::Font BaseLookAndFeel::getAlertWindowFont()
{
    return juce::Font(12.0f);
}

// ---- PopupMenu ----

void BaseLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

// Paints one row in layers: highlight, then icon or tick, then submenu mark, then text and
// shortcut. textArea starts as the space right of the icon column and is cut from the right as
// marks claim room, so the order of these steps fixes where the text ends.
void BaseLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColour)
{
    const int x = area.getX();
    const int y = area.getY();
    const int w = area.getWidth();
    const int h = area.getHeight();
    if (isSeparator)
    {
        const int inset = int(0.1 * w);
        g.setColour(findColour(PopupMenuSeparatorColourId));
        g.fillRect(x + inset, y + h / 2, std::max(0, w - 2 * inset), std::max(1, int(0.1 * h)));
        return;
    }

    const int x1 = x + 1;
    const int y1 = y + 1;
    // One pixel stays free on each side. A row 4 pixels high would leave 2, which InnerSize turns
    // into 0, while one of 5 keeps 3.
    const int w1 = InnerSize(w - 2);
    const int h1 = InnerSize(h - 2);
    juce::Colour colour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    if (isHighlighted)
    {
        const int inset = int(0.015 * w);
        const juce::Rectangle<int> highlight(x1 + inset, y1, std::max(0, w1 - 2 * inset), h1);
        // The constant is a fraction of the inner row height, not a pixel size: 0.25 on 20 pixels
        // gives a radius of 5. Zero or less selects square corners.
        const float corner = GetConstant("popupmenu-rounded-corner-size");
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        if (corner > 0.0f)
            g.fillRoundedRectangle(highlight.toFloat(), float(h1) * corner);
        else
            g.fillRect(highlight);
        // The highlight colour replaces even a colour passed in by the caller.
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    g.setColour(colour);
    // Must follow setColour, which would reset the opacity.
    if (!isActive)
        g.setOpacity(0.3f);

    juce::Font font = getPopupMenuFont();
    // Only the typeface and style come from the menu font; the size follows the row, so a row 28
    // pixels high gets text of 20. The lower limit keeps the height positive for an empty row.
    font.setHeight(juce::jlimit(0.1f, 10000.0f, float(h) * 0.7142857f));
    g.setFont(font);

    // The column is reserved whether or not the item has an icon or tick, so the labels of rows of
    // equal height line up. With an inner height of 20 it is 25 wide, and a margin of 5 on each
    // side leaves a box of 15 by 10. A narrow row limits it to the inner width.
    const int iconWidth = std::min(w1, h1 * 5 / 4);
    const int quarter = h1 / 4;
    const juce::Rectangle<int> iconBox(x1 + quarter, y1 + quarter, std::max(0, iconWidth - 2 * quarter),
                                       std::max(0, h1 - 2 * quarter));
    juce::Rectangle<float> textArea(float(x1 + iconWidth), float(y1), float(w1 - iconWidth), float(h1));

    if (icon != nullptr)
    {
        // The icon is const and belongs to the caller, so recolouring works on a copy that is
        // freed at the end of this block.
        std::unique_ptr<juce::Drawable> copy = icon->createCopy();
        if (auto* glyph = dynamic_cast<juce::DrawableText*>(copy.get()))
        {
            // A text icon gets a square as wide as the icon box and centred on it. For a box of 15
            // by 10 the square reaches 2.5 pixels above and below.
            const float side = float(iconBox.getWidth());
            const juce::Rectangle<float> square(float(iconBox.getX()), iconBox.toFloat().getCentreY() - side / 2, side,
                                                side);
            glyph->setColour(colour);
            glyph->setBoundingBox(juce::Parallelogram<float>(square));
            glyph->setFontHeight(side);
            glyph->drawWithin(g, square, juce::RectanglePlacement::centred, 1.0f);
        }
        else
        {
            // Only opaque black is swapped for the text colour, so a black icon follows the
            // highlight while other colours in it stay. The placement flag shrinks large icons but
            // does not enlarge small ones.
            copy->replaceColour(juce::Colour(0xFF000000u), colour);
            copy->drawWithin(g, iconBox.toFloat(),
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        }
    }
    else if (isTicked)
    {
        // Reached only without an icon, so a ticked item that has one shows the icon alone. A
        // configured glyph is drawn in the brand font; otherwise the toolkit's tick shape is
        // scaled into the box.
        const std::string& tickIcon = GetString("popupmenu-tick-icon");
        if (!tickIcon.empty())
        {
            g.setFont(GetBrandFont().withHeight(font.getHeight()));
            g.drawText(juce::String::fromUTF8(tickIcon.c_str()), iconBox, juce::Justification::centredLeft, true);
            // The label below is drawn with whatever font g holds, so the row font has to be put
            // back.
            g.setFont(font);
        }
        else
        {
            const juce::Path tick = getTickShape(1.0f);
            g.fillPath(tick, tick.getTransformToScaleToFit(iconBox.toFloat(), true));
        }
    }

    if (hasSubMenu)
    {
        const std::string& submenuIcon = GetString("popupmenu-submenu-icon");
        if (!submenuIcon.empty())
        {
            g.setFont(GetBrandFont().withHeight(font.getHeight()));
            // The glyph is right-aligned in 97 percent of the text width, which keeps it off the
            // edge: 200 pixels become 194.
            g.drawText(juce::String::fromUTF8(submenuIcon.c_str()),
                       juce::Rectangle<float>(textArea.getX(), float(y1),
                                              float(juce::roundToInt(textArea.getWidth() * 0.97f)), float(h1)),
                       juce::Justification::centredRight, true);
            g.setFont(font);
        }
        else
        {
            // The arrow's size comes from the menu font's ascent, not from the row height. With an
            // arrow of 10, a strip 10 wide is cut off the text area, and a triangle 6 wide and 10
            // high starts at the strip's left edge. The limit keeps the cut within the remaining
            // width.
            const float arrow = 0.6f * getPopupMenuFont().getAscent();
            textArea.removeFromRight(std::min(textArea.getWidth(), arrow));
            const float right = textArea.getRight();
            const float centreY = float(y1) + float(h1) / 2;
            g.fillPath(Triangle(right, centreY - arrow / 2, right, centreY + arrow / 2, right + 0.6f * arrow, centreY));
        }
    }

    textArea.removeFromRight(3.0f);
    // Label and shortcut share this one area from opposite ends, so both keep the 3-pixel gap on
    // the right.
    g.drawText(text, textArea, juce::Justification::centredLeft, true);
    if (shortcutKeyText.isNotEmpty())
    {
        juce::Font shortcut = font;
        // A row font of 20 gives a shortcut of 15, slightly narrowed, so that it stays secondary
        // to the label.
        shortcut.setHeight(font.getHeight() * 0.75f);
        shortcut.setHorizontalScale(0.95f);
        g.setFont(shortcut);
        g.drawText(shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

juce::Font BaseLookAndFeel::getPopupMenuFont()
{
    return mSettings.mFont;
}

void BaseLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    // Has to run first: it fills in the width, and the height set here stands for ordinary items
    // and for any positive standard height.
    juce::LookAndFeel_V3::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    // The toolkit's separator is 10 pixels high beside its 17-pixel menu font.
    constexpr float kSeparatorPerFontHeight = 10.0f / 17.0f;
    // Only separators without a standard height are resized: a menu font of 17 gives 10 pixels,
    // one of 12 gives 7, and a tiny font still gives 1.
    if (isSeparator && standardMenuItemHeight <= 0)
        idealHeight = std::max(1, juce::roundToInt(getPopupMenuFont().getHeight() * kSeparatorPerFontHeight));
}

void BaseLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(0xFF1C1C1Cu));
}

// ---- ComboBox ----

void BaseLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int buttonY, int, int buttonH,
                                   juce::ComboBox& box)
{
    const float padding = GetConstant("combo-txt-padding");
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(padding, padding, float(width) - 2 * padding, float(height) - 2 * padding,
                           GetConstant("combo-roundedcorner"));
    // A disabled box shows its background but no arrow.
    if (!box.isEnabled())
        return;
    // The arrow sits left of the text, which starts 15 pixels in.
    const float bh = float(buttonH);
    const float by = float(buttonY);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    // A non-zero constant adds an upward triangle above the downward one. With buttonY 0 and
    // buttonH 20, the upper one has its tip at 5 and base at 9, the lower one its base at 11 and
    // tip at 15, and both span 6 to 14 across.
    if (GetConstant("combo-two-triangles") != 0.0f)
        g.fillPath(Triangle(0.5f * bh, by + 0.25f * bh, 0.7f * bh, by + 0.45f * bh, 0.3f * bh, by + 0.45f * bh));
    g.fillPath(Triangle(0.5f * bh, by + 0.75f * bh, 0.7f * bh, by + 0.55f * bh, 0.3f * bh, by + 0.55f * bh));
}

juce::Font BaseLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The font grows with the box until a height of 20, where 85 percent reaches the cap of 17.
    return juce::Font(std::min(float(box.getHeight()) * 0.85f, 17.0f));
}

void BaseLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The 15 pixels on the left are the room drawComboBox uses for its arrow; the two values have
    // to change together.
    label.setBounds(15, 1, box.getWidth() - 15, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

// ---- Slider, windows, tooltips ----

void BaseLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    // Only the horizontal bar style is drawn here; every other style, the vertical bar included,
    // goes to the toolkit.
    if (style != juce::Slider::LinearBar)
    {
        juce::LookAndFeel_V2::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                               slider);
        return;
    }
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    // The bar runs from the left edge to the slider position, cut to whole pixels: x of 10 and a
    // position of 60.7 give a width of 50.
    g.fillRect(x, y, int(sliderPos - float(x)), height);
}

void BaseLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    const float right = float(w - 2);
    const float bottom = float(h - 2);
    // Each step adds a diagonal further from the corner, a dark line with a light one a pixel up
    // and left of it. At 20 by 20, step 4 draws the dark line from (16, 18) to (18, 16).
    for (const int step : {4, 8, 12})
    {
        g.setColour(juce::Colour(0xFF555555u));
        g.drawLine(float(w - step), bottom, right, float(h - step), 1.0f);
        g.setColour(juce::Colour(0xFFD3D3D3u));
        g.drawLine(float(w - step - 1), bottom, right, float(h - step - 1), 1.0f);
    }
}

void BaseLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    g.setColour(juce::Colour(0xFF111015u));
    g.fillRect(0, 0, w, h);
    juce::Font font = getAlertWindowFont();
    font.setHeight(20.0f);
    g.setFont(font);
    const float fontHeight = font.getHeight();
    if (icon != nullptr && icon->isValid())
    {
        // The icon is scaled to the 20-pixel font height, plus 4 pixels of room: a square icon
        // takes 24. The isValid test above also keeps a zero image height out of this division.
        const int iconWidth = int(fontHeight * float(icon->getWidth()) / float(icon->getHeight())) + 4;
        g.setOpacity(window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, titleSpaceX, int((float(h) - fontHeight) / 2), iconWidth, int(fontHeight),
                          juce::RectanglePlacement::centred, false);
        // The width must be reduced before titleSpaceX changes, because it uses the old value.
        // From a start of 6 and a width of 200, an icon width of 24 gives a width of 170 and then
        // a start of 36, so the right end stays at 206.
        titleSpaceW -= iconWidth + titleSpaceX;
        titleSpaceX = iconWidth + 2 * titleSpaceX;
    }
    // A missing font file falls back (with a log line) instead of throwing out of a paint call.
    g.setFont(GetDefaultFont().boldened().withHeight(15.0f));
    // Setting the colour also ends the dimming that an inactive window's icon put on g, so the
    // title is drawn at full strength.
    g.setColour(juce::Colours::white);
    g.drawText(window.getName(), titleSpaceX, (h - 20) / 2, titleSpaceW, 20, juce::Justification::centredLeft, true);
}

juce::Button* BaseLookAndFeel::createDocumentWindowButton(int buttonType)
{
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V3::createDocumentWindowButton(buttonType);
    // The caller takes ownership of the returned button. setImages copies the drawables for the
    // normal, hover and pressed states, so the look keeps its own set for further windows.
    auto* button = new juce::DrawableButton("Close", juce::DrawableButton::ImageOnButtonBackground);
    button->setImages(&mCloseButtonImages[0], &mCloseButtonImages[1], &mCloseButtonImages[2]);
    return button;
}

void BaseLookAndFeel::drawTooltip(juce::Graphics&, const juce::String&, int, int)
{
    CLOG_AT("gui", LogLevel::Error, "A reactiver si c'est necessaire");
}
} // namespace JuceVelmoraLib
