// The text layout of TextDrawable: single line (curtailed, optionally reduced to fit), multi-line (with an
// ellipsis where the box ends) and fitted (shrunk until it fits the line count).

#include "jucevelmoralib/src/graphics/TextDrawable.h"

#include <cmath>
#include <set>

namespace JuceVelmoraLib
{
namespace
{
// Reductions can drive the height to nothing: a box of width 0 scales it to 0, and the clamp keeps
// it at 0.1 so the font stays usable.
float ClampHeight(float height)
{
    return juce::jlimit(0.1f, 10000.0f, height);
}

// Lines of an arrangement: the distinct whole parts of (baseline - ascent).
int CountLines(juce::GlyphArrangement& arrangement, const juce::Font& font)
{
    // The font must be the one the glyphs were laid out with, since its ascent turns baselines
    // into line tops. With an ascent of 10, baselines 20.3 and 20.7 both give 10 and count as one
    // line.
    std::set<int> tops;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        tops.insert(static_cast<int>(arrangement.getGlyph(i).getBaselineY() - font.getAscent()));
    return static_cast<int>(tops.size());
}

// The width the single-line layout measures for the reduction.
float MeasuredWidth(const juce::Font& font, const juce::String& text)
{
    // The typeface measures at a height of 1, so kerning is added per character before scaling. A
    // width of 5 for 10 characters, kerning 0.1 and height 20 give (5 + 1) * 20 = 120.
    const float typefaceWidth = font.getTypefacePtr()->getStringWidth(text);
    const auto codePoints = static_cast<float>(text.length());
    return (typefaceWidth + codePoints * font.getExtraKerningFactor()) * font.getHeight() * font.getHorizontalScale();
}
} // namespace

void TextDrawable::LayoutText(juce::GlyphArrangement& arrangement, const std::string& text, bool ellipsisAllowed) const
{
    juce::Font font = GetFont();
    const DrawableRect bounds = GetBounds();
    const int justification = GetJustification();
    const bool ellipsis = GetEllipsize() && ellipsisAllowed;
    // The case mode is applied before any measuring, because capitals change the width.
    const juce::String displayed = juce::String::fromUTF8(ApplyCase(text, GetTextCase()).c_str());

    switch (GetLayoutMode())
    {
    case MultiLine:
        AddMultilineText(arrangement, displayed.toStdString(), font, bounds, justification, ellipsis);
        return;
    case Fitted:
    {
        const int maxLines = GetFittedMaxLines();
        const auto add = [&] {
            arrangement.addFittedText(font, displayed, bounds.getX(), bounds.getY(), bounds.getWidth(),
                                      bounds.getHeight(), juce::Justification(justification), maxLines,
                                      GetFittedMaxAmount());
        };
        add();
        // Each round takes 0.1 off the height until the lines fit or the height is down to 8. The
        // lambda holds the font by reference, so it lays out at the new height; without the clear,
        // glyphs of the previous attempt would stay and be counted.
        while (CountLines(arrangement, font) > maxLines && font.getHeight() > 8.0f)
        {
            arrangement.clear();
            font.setHeight(ClampHeight(font.getHeight() - 0.1f));
            add();
        }
        return;
    }
    default:
        if (GetAutoReduceFontSize())
        {
            const float width = MeasuredWidth(font, displayed);
            // A height of 20 whose text measures 200 in a box 100 wide becomes 10.
            if (width > bounds.getWidth())
                font.setHeight(ClampHeight(font.getHeight() * bounds.getWidth() / width));
        }
        // The line is laid out at the origin and then moved into the bounds. The move covers every
        // glyph of the arrangement, so it should be empty on entry.
        arrangement.addCurtailedLineOfText(font, displayed, 0.0f, 0.0f, bounds.getWidth(), ellipsis);
        arrangement.justifyGlyphs(0, arrangement.getNumGlyphs(), bounds.getX(), bounds.getY(), bounds.getWidth(),
                                  bounds.getHeight(), juce::Justification(justification));
        return;
    }
}

void TextDrawable::AddMultilineText(juce::GlyphArrangement& arrangement, const std::string& text,
                                    const juce::Font& font, const DrawableRect& r, int justification, bool ellipsis)
{
    arrangement.addJustifiedText(font, juce::String::fromUTF8(text.c_str()), r.getX(), 0.0f, r.getWidth(),
                                 juce::Justification(justification));

    if (ellipsis && arrangement.getNumGlyphs() > 0)
    {
        // The lines still start near y = 0, so the box's end is measured from the top of the first
        // glyph and not from the bounds.
        const float limit = arrangement.getGlyph(0).getTop() + r.getHeight();
        int first = -1;
        for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
            if (arrangement.getGlyph(i).getBottom() > limit)
            {
                first = i;
                break;
            }
        // When even the first glyph overflows, there is nothing to keep before the dots and the
        // text stays whole.
        if (first >= 1)
        {
            const float ellipsisWidth = std::ceil(font.getStringWidthFloat("..."));
            const float latest = r.getX() + r.getWidth() - ellipsisWidth;
            int last = first - 1;
            bool placed = true;
            // If the dots don't fit behind the last kept glyph, the cut moves back to just before
            // a white space that ends early enough. Without such a space the text is left uncut.
            if (arrangement.getGlyph(last).getRight() >= latest)
            {
                placed = false;
                for (int k = last; k >= 0; --k)
                {
                    const juce::PositionedGlyph& glyph = arrangement.getGlyph(k);
                    if (glyph.isWhitespace() && glyph.getRight() < latest)
                    {
                        last = k - 1;
                        placed = true;
                        break;
                    }
                }
            }
            if (placed && last >= 1)
            {
                // A copy is needed, because removing glyphs changes the storage a reference would
                // point into.
                const juce::PositionedGlyph end = arrangement.getGlyph(last);
                arrangement.removeRangeOfGlyphs(last + 1, -1);
                arrangement.addLineOfText(font, "...", end.getRight(), end.getBaselineY());
            }
        }
    }

    bool any = false;
    juce::Rectangle<float> box;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
    {
        const juce::PositionedGlyph& glyph = arrangement.getGlyph(i);
        if (glyph.getRight() - glyph.getLeft() <= 0.0f)
            continue;
        const juce::Rectangle<float> glyphBox(glyph.getLeft(), glyph.getBaselineY() - font.getAscent(),
                                              glyph.getRight() - glyph.getLeft(), font.getHeight());
        box = any ? box.getUnion(glyphBox) : glyphBox;
        any = true;
    }
    // For a text box at y -15 and 30 high in bounds at y 10 and 100 high, dy is 25 at the top, 60
    // centred and 95 at the bottom.
    float dy = r.getY() - box.getY();
    if ((justification & juce::Justification::bottom) != 0)
        dy += r.getHeight() - box.getHeight();
    else if ((justification & juce::Justification::verticallyCentred) != 0)
        dy += (r.getHeight() - box.getHeight()) / 2.0f;
    arrangement.moveRangeOfGlyphs(0, -1, 0.0f, dy);
}
} // namespace JuceVelmoraLib
