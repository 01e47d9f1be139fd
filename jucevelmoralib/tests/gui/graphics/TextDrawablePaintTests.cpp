/*
 * Checks how a TextDrawable lays out and paints its text. The layout tests never paint: they have
 * the drawable fill a glyph arrangement and read line count, characters and glyph height from it.
 * The paint tests draw into a Canvas at scales 1 and 2 and judge the pixels, converting between
 * image pixels and drawable units through the scale. One drawable is often changed and laid out or
 * drawn again, so these tests also show that a setting takes effect on the next call and that no
 * earlier result lingers.
 */
#include "jucevelmoralib/src/graphics/TextDrawable.h"
#include "jucevelmoralib/tests/gui/DrawableCanvas.h"

#include <gtest/gtest.h>

#include <set>

using drawabletest::Canvas;
using JuceVelmoraLib::TextDrawable;

namespace
{
// No font size is set, so the layout tests work with the drawable's default, which shows up as a
// glyph height of 14.
TextDrawable MakeText(const std::string& text, juce::Rectangle<float> bounds)
{
    TextDrawable drawable;
    drawable.SetText(text);
    drawable.SetTextColour(juce::Colours::white);
    drawable.SetBounds(bounds);
    return drawable;
}

juce::GlyphArrangement Layout(const TextDrawable& drawable)
{
    juce::GlyphArrangement arrangement;
    // The last argument only permits an ellipsis; the text is cut when the drawable's own flag is
    // set as well.
    drawable.LayoutText(arrangement, drawable.GetText(), true);
    return arrangement;
}

// Glyphs of one line share a baseline, so the distinct baselines, rounded to whole pixels, are the
// lines. An empty arrangement gives 0. The reference is not const because getGlyph is not a const
// method.
int LineCount(juce::GlyphArrangement& arrangement)
{
    std::set<int> baselines;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        baselines.insert(juce::roundToInt(arrangement.getGlyph(i).getBaselineY()));
    return static_cast<int>(baselines.size());
}

std::string Text(juce::GlyphArrangement& arrangement)
{
    std::string text;
    // The cast to char keeps only plain ASCII intact, which is enough for the texts used here.
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        text += static_cast<char>(arrangement.getGlyph(i).getCharacter());
    return text;
}

float GlyphHeight(juce::GlyphArrangement& arrangement)
{
    // Needs at least one glyph, and stands for the whole text because a layout here uses a single
    // font height.
    return arrangement.getGlyph(0).getBounds().getHeight();
}
} // namespace

TEST(TextDrawableLayout, AutoReduceScalesTheHeightToTheWidth)
{
    const std::string word = "Resonance";
    TextDrawable probe = MakeText(word, {0, 0, 1000, 40});
    // The bounds of the probe are far wider than the word, so this is its width at full size.
    const float natural = probe.MeasureText(word, false).getWidth();

    TextDrawable reduced = MakeText(word, {0, 0, natural / 2, 40});
    reduced.SetAutoReduceFontSize(true);
    auto halved = Layout(reduced);
    // Half the natural width gives half the height: 14 x 0.5 = 7.
    EXPECT_NEAR(GlyphHeight(halved), 7.0f, 0.3f);
    EXPECT_EQ(Text(halved), word);

    reduced.SetAutoReduceFontSize(false);
    auto kept = Layout(reduced);
    // Back at 14 on the same drawable, so the reduction belongs to one layout and does not
    // overwrite the font size.
    EXPECT_FLOAT_EQ(GlyphHeight(kept), 14.0f);

    // The measure is of the displayed text: upper case is wider, so it is reduced further.
    TextDrawable upper = MakeText(word, {0, 0, natural / 2, 40});
    upper.SetAutoReduceFontSize(true);
    upper.SetTextCase(TextDrawable::UpperCase);
    auto shouted = Layout(upper);
    EXPECT_LT(GlyphHeight(shouted), GlyphHeight(halved) - 0.3f);
    EXPECT_EQ(Text(shouted), "RESONANCE");
}

TEST(TextDrawableLayout, FittedShrinksUntilTheLinesFit)
{
    // Fitted text squeezes long lines itself; explicit line breaks beyond the maximum make it shrink the font
    // by 0.1 steps, down to 8 at the least.
    TextDrawable fitted = MakeText("one\ntwo\nthree", {0, 0, 110, 200});
    fitted.SetLayoutMode(TextDrawable::Fitted);
    auto free = Layout(fitted);
    EXPECT_EQ(LineCount(free), 3);
    EXPECT_FLOAT_EQ(GlyphHeight(free), 14.0f);

    fitted.SetFittedMaxLines(2);
    auto two = Layout(fitted);
    // Shrinking cannot remove explicit line breaks, so there are still three lines and the font
    // runs down to its lower limit.
    EXPECT_EQ(LineCount(two), 3);
    EXPECT_LE(GlyphHeight(two), 8.0f);
    // Steps of 0.1 in floating point may end slightly below 8, hence the narrow range from 7.85 to
    // 8 instead of an exact value.
    EXPECT_GT(GlyphHeight(two), 7.85f);

    fitted.SetFittedMaxLines(3);
    auto three = Layout(fitted);
    EXPECT_FLOAT_EQ(GlyphHeight(three), 14.0f);
}

TEST(TextDrawableLayout, MultiLineEllipsisAtAWordBoundary)
{
    const std::string sentence = "one two three four five six seven eight nine ten eleven twelve";
    // At a height of 14 the 34 pixels hold two lines (28) but not three (42), while the sentence
    // needs at least three at this width.
    TextDrawable multi = MakeText(sentence, {0, 0, 90, 34});
    multi.SetLayoutMode(TextDrawable::MultiLine);
    auto plain = Layout(multi);
    ASSERT_GE(LineCount(plain), 3);

    multi.SetEllipsize(true);
    auto cut = Layout(multi);
    EXPECT_EQ(LineCount(cut), 2);
    const std::string text = Text(cut);
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    const std::string kept = text.substr(0, text.size() - 3);
    // The kept text must be a prefix of the sentence, and the next character a space. If nothing
    // had been dropped, that character would be the terminator and the check would fail.
    EXPECT_EQ(sentence.rfind(kept, 0), 0u) << text;
    EXPECT_EQ(sentence[kept.size()], ' ') << text; // cut after a whole word
    const juce::Rectangle<float> box = cut.getBoundingBox(0, -1, false);
    EXPECT_LE(box.getRight(), 90.0f);

    // Without the ellipsis flag allowed by the caller nothing is cut.
    juce::GlyphArrangement uncut;
    // The drawable still has its ellipsis flag set; the false passed here overrules it.
    multi.LayoutText(uncut, sentence, false);
    EXPECT_GE(LineCount(uncut), 3);
}

TEST(TextDrawableLayout, MultiLineVerticalPlacement)
{
    for (const int justification :
         {juce::Justification::bottomLeft, juce::Justification::centredLeft, juce::Justification::topLeft})
    {
        // The bounds run from y = 10 to 110. Two lines of 14 take 28, so they lie at 82 to 110, 46
        // to 74 or 10 to 38, and the middle one is centred on 60.
        TextDrawable multi = MakeText("two\nlines", {0, 10, 100, 100});
        multi.SetLayoutMode(TextDrawable::MultiLine);
        multi.SetJustification(justification);
        auto arrangement = Layout(multi);
        float top = 1e9f;
        float bottom = -1e9f;
        for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        {
            const auto& glyph = arrangement.getGlyph(i);
            // Glyphs without width, such as a line break may leave, show no ink and must not widen
            // the measured block.
            if (glyph.getRight() - glyph.getLeft() <= 0.0f)
                continue;
            top = std::min(top, glyph.getBounds().getY());
            bottom = std::max(bottom, glyph.getBounds().getBottom());
        }
        if (justification == juce::Justification::bottomLeft)
            EXPECT_NEAR(bottom, 110.0f, 0.01f);
        else if (justification == juce::Justification::topLeft)
            EXPECT_NEAR(top, 10.0f, 0.01f);
        else
            EXPECT_NEAR((top + bottom) / 2, 60.0f, 0.01f);
    }
}

class TextDrawablePaint : public ::testing::TestWithParam<float>
{};

namespace
{
// The device columns holding ink, first and last.
std::pair<int, int> InkColumns(const juce::Image& image)
{
    // A blank image returns its width and -1, so first is greater than last and the caller's
    // ASSERT_LT catches it.
    int first = image.getWidth();
    int last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 128)
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}
} // namespace

TEST_P(TextDrawablePaint, DrawsInsideItsBoundsMirroredWhenFlipped)
{
    const float scale = GetParam();
    TextDrawable left = MakeText("IIII", {0, 0, 100, 20});
    left.SetJustification(juce::Justification::centredLeft);
    left.SetFontSize(16.0f);
    Canvas plain(100, 20, scale);
    plain.Draw(left);
    const auto [first, last] = InkColumns(plain.Image());
    ASSERT_LT(first, last);
    // Dividing by the scale turns the image column back into drawable units, where the left half
    // ends at 50.
    EXPECT_LT(last / scale, 50.0f);

    // Mirrored about x = 50: the ink moves to the right half, at the mirrored columns.
    left.SetFlipHorizontally(true);
    Canvas flipped(100, 20, scale);
    flipped.Draw(left);
    const int width = plain.Image().getWidth();
    const auto [mirroredFirst, mirroredLast] = InkColumns(flipped.Image());
    // Column c moves to width - 1 - c, so the last inked column becomes the first: in a 100 wide
    // image, 30 would move to 69. The tolerance is one drawable unit at either scale.
    EXPECT_NEAR(mirroredFirst, width - 1 - last, 1.0f * scale);
    EXPECT_NEAR(mirroredLast, width - 1 - first, 1.0f * scale);
}

TEST_P(TextDrawablePaint, NothingWithoutColourAndRotationTurnsTheText)
{
    const float scale = GetParam();
    TextDrawable text = MakeText("MMMMMM", {0, 40, 100, 20});
    // White with zero alpha: the colour channels are set, so only the alpha can keep the canvas
    // blank.
    text.SetTextColour(juce::Colour(0x00FFFFFFu));
    Canvas none(100, 100, scale);
    none.Draw(text);
    EXPECT_TRUE(none.IsBlank());

    text.SetTextColour(juce::Colours::white);
    // A quarter turn about the middle of the bounds, (50, 50), stands the text upright on column
    // 50.
    text.SetRotation(juce::MathConstants<float>::halfPi);
    Canvas turned(100, 100, scale);
    turned.Draw(text);
    int inColumn = 0;
    int inRow = 0;
    // Walks column 50 and row 50 together. The column follows the run of the letters, while the
    // row only crosses the text's height, which is less than 20.
    for (float t = 0; t < 100; t += 1.0f)
    {
        inColumn += turned.At(50, t).getAlpha() > 128 ? 1 : 0;
        inRow += turned.At(t, 50).getAlpha() > 128 ? 1 : 0;
    }
    EXPECT_GT(inColumn, 20); // the text runs down the centre column
    EXPECT_LT(inRow, 20);
}

TEST_P(TextDrawablePaint, GlowSpreadsAroundTheGlyphs)
{
    const float scale = GetParam();
    TextDrawable text = MakeText("I", {0, 0, 40, 21});
    // Drawn before the glow is switched on, to give the pixel count that the glowing picture is
    // compared with.
    Canvas sharp(40, 21, scale);
    sharp.Draw(text);
    text.SetGlow(true);
    Canvas glowing(40, 21, scale);
    glowing.Draw(text);
    int sharpPixels = 0;
    int glowPixels = 0;
    for (int y = 0; y < sharp.Image().getHeight(); ++y)
        for (int x = 0; x < sharp.Image().getWidth(); ++x)
        {
            // Any alpha above 0 counts here, unlike the limit of 128 in the other tests, because
            // the glow is too faint to reach that.
            sharpPixels += sharp.Image().getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
            glowPixels += glowing.Image().getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        }
    EXPECT_GT(glowPixels, sharpPixels * 2);
    EXPECT_LE(glowing.At(2, 10).getAlpha(), 26); // a faint glow: alpha 255 x 0.1
}

// Runs each TEST_P of the suite once per scale; GetParam returns the value.
INSTANTIATE_TEST_SUITE_P(Scales, TextDrawablePaint, ::testing::Values(1.0f, 2.0f));
