/*
 * These tests check how a text drawable turns attribute text and XML into its settings, and how
 * those settings are read back. An element is read with InitFromXML on a drawable, and the
 * getters, the display text and the attribute table are then compared with expected values.
 * Reading is strict: contradicting or unknown values throw, and the tests check both the message
 * and the place named by the exception. A parent drawable supplies the text and the scale that a
 * child does not have itself. The elements are held in local objects that stay alive while the
 * drawable reads them.
 */
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/TextDrawable.h"
#include "jucevelmoralib/tests/DrawableFixtures.h"
#include "testkit/ExceptionMessage.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::TextDrawable;
using testkit::MessageOf;

namespace
{
int Justify(const std::string& text)
{
    return TextDrawable::GetJustificationFromAttribute(text, "label");
}
} // namespace

TEST(TextDrawableReading, JustificationTexts)
{
    // A number, decimal or hex, is taken as the flags themselves. Letters are turned into JUCE's
    // justification flags, and an axis that is not named is centred: "l" is left 1 plus vertically
    // centred 32, so 33; "b" is bottom 16 plus horizontally centred 4, so 20; "tl" is 8 + 1.
    // Capitals are accepted.
    const std::pair<const char*, int> good[] = {{"0x24", 36}, {"12", 12}, {"0", 0},  {"c", 36}, {"cc", 36},
                                                {"l", 33},    {"tl", 9},  {"b", 20}, {"j", 96}, {"tc", 12},
                                                {"T", 12},    {"Lb", 17}, {"r", 34}};
    for (const auto& [text, flags] : good)
        EXPECT_EQ(Justify(text), flags) << text;

    // At most one flag is allowed per axis, so "lr" and "tb" fail. The length is judged apart from
    // the letters: "tlc" holds three known letters and still gets the general message, as does the
    // empty text.
    const std::pair<const char*, const char*> bad[] = {
        {"lr", "2 horizontal flags in justification type for drawable label: \"lr\"."},
        {"tb", "2 vertical flags in justification type for drawable label: \"tb\"."},
        {"x", "Unknown justification flag 'x' for drawable label: \"x\"."},
        {"tlc", "Bad justification type for drawable label: \"tlc\"."},
        {"", "Bad justification type for drawable label: \"\"."},
    };
    for (const auto& [text, message] : bad)
    {
        EXPECT_EQ(MessageOf([&] { Justify(text); }), message) << text;
        EXPECT_EQ(testkit::PlaceOf([&] { Justify(text); }),
                  "Velmora::JuceVelmoraLib::TextDrawable::GetJustificationFromAttribute")
            << text;
    }
}

TEST(TextDrawableReading, CaseConversionTouchesAsciiLettersOnly)
{
    EXPECT_EQ(TextDrawable::ApplyCase("hello wORLD", TextDrawable::TitleCase), "Hello World");
    // A space or a tab begins a new word but a digit does not, so "c1d" becomes "C1d". In the line
    // above, the letters after the first are lowered too.
    EXPECT_EQ(TextDrawable::ApplyCase("a\tb  c1d", TextDrawable::TitleCase), "A\tB  C1d");
    // The two bytes after "Caf" are one accented letter in UTF-8. They must pass unchanged, since
    // converting single bytes above 127 would break the sequence.
    EXPECT_EQ(TextDrawable::ApplyCase("Caf\xC3\xA9 x", TextDrawable::UpperCase), "CAF\xC3\xA9 X");
    EXPECT_EQ(TextDrawable::ApplyCase("MiXeD", TextDrawable::LowerCase), "mixed");
    EXPECT_EQ(TextDrawable::ApplyCase("MiXeD", TextDrawable::AsWritten), "MiXeD");
}

TEST(TextDrawableReading, AttributesAndTheirExclusions)
{
    drawabletest::Context context;
    TextDrawable text;
    // A false value beside a true one in the same group is no conflict: "text-fitted" and
    // "text-lowercase" are present here and the element is still accepted.
    const drawabletest::XmlElement xml(R"(<label text="hi" text-rotate="90" text-rotate-style="left"
        text-multiline="true" text-fitted="false" text-uppercase="true" text-lowercase="false"
        text-justify="tl" text-fitted-max-lines="3" text-color="#ff0000"/>)");
    text.InitFromXML(xml.Element(), nullptr, context, "", false);
    EXPECT_EQ(text.GetText(), "hi");
    // The attribute is in degrees and the stored angle in radians. The comparison is exact, and
    // this literal is one float step above the float nearest to pi / 2, so changing the constants
    // or the order of the conversion can fail the test.
    EXPECT_EQ(text.GetRotation(), 1.5707965f);
    EXPECT_EQ(text.GetAttributeTable().GetAttribute("text-rotate").mGetter(text).GetDouble(),
              static_cast<double>(1.5707965f));
    EXPECT_EQ(text.GetRotationStyle(), TextDrawable::AboutTopLeft);
    EXPECT_EQ(text.GetLayoutMode(), TextDrawable::MultiLine);
    EXPECT_EQ(text.GetTextCase(), TextDrawable::UpperCase);
    EXPECT_EQ(text.GetJustification(), 9);
    EXPECT_EQ(text.GetFittedMaxLines(), 3);
    // The text keeps its spelling as read, and the case is applied when the display text is asked
    // for.
    EXPECT_EQ(text.GetDisplayText(), "HI");

    struct Case
    {
        const char* mXml;
        const char* mMessage;
    };
    const Case failures[] = {
        {R"(<l text-rotate-style="LEFT"/>)", "[TextDrawable] Invalid rotation type attribute: LEFT"},
        {R"(<l text-multiline="true" text-fitted="true"/>)",
         "[TextDrawable] Attributes text-multiline and text-fitted are exclusive."},
        {R"(<l text-uppercase="true" text-titlecase="true"/>)",
         "[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase are exclusive."},
    };
    for (const Case& c : failures)
    {
        const drawabletest::XmlElement bad(c.mXml);
        TextDrawable fresh;
        // The lambda runs twice on the same drawable, once for the message and once for the place,
        // so a failed read must fail in the same way when repeated.
        const auto read = [&] { fresh.InitFromXML(bad.Element(), nullptr, context, "", false); };
        EXPECT_EQ(MessageOf(read), c.mMessage);
        EXPECT_EQ(testkit::PlaceOf(read), "Velmora::JuceVelmoraLib::TextDrawable::InitFromXML") << c.mXml;
    }

    // Modes: one present attribute decides; none keeps the mode.
    const std::pair<const char*, int> modes[] = {{R"(<l text-fitted="false"/>)", TextDrawable::SingleLine},
                                                 {R"(<l text-fitted="true"/>)", TextDrawable::Fitted},
                                                 {R"(<l text-color="#000000"/>)", TextDrawable::MultiLine}};
    for (const auto& [source, mode] : modes)
    {
        TextDrawable drawable;
        // Starting from MultiLine separates the cases: "text-fitted" set to false still resets the
        // mode to SingleLine, while an element with neither mode attribute leaves MultiLine
        // standing.
        drawable.SetLayoutMode(TextDrawable::MultiLine);
        const drawabletest::XmlElement element(source);
        drawable.InitFromXML(element.Element(), nullptr, context, "", false);
        EXPECT_EQ(drawable.GetLayoutMode(), mode) << source;
    }
}

TEST(TextDrawableReading, ReadingAgainClearsAndInherits)
{
    drawabletest::Context context;
    TextDrawable parent;
    parent.SetText("from parent");
    TextDrawable text;
    text.SetParent(&parent);
    const drawabletest::XmlElement first(R"(<l text="own" text-color="#ffffff"/>)");
    text.InitFromXML(first.Element(), nullptr, context, "", false);
    EXPECT_EQ(text.GetText(), "own");
    const drawabletest::XmlElement second(R"(<l text-glow="true"/>)");
    // The second element has no text and no colour, so the values of the first read are dropped
    // instead of kept. The text then comes from the parent, but the colour is fully transparent,
    // and so there is nothing to draw although a text exists.
    text.InitFromXML(second.Element(), nullptr, context, "", false);
    EXPECT_EQ(text.GetText(), "from parent");
    EXPECT_TRUE(text.HasText("from parent"));
    EXPECT_FALSE(parent.HasText("own"));
    EXPECT_EQ(text.GetTextColour().getAlpha(), 0);
    EXPECT_TRUE(text.HasNothingToDraw());
}

TEST(TextDrawableReading, FontSizeFallsBackToTheRootScale)
{
    JuceVelmoraLib::ScaleContext scale;
    scale.mScaleFactor = 1.5f;
    TextDrawable root;
    root.SetScaleContext(&scale);
    TextDrawable child;
    child.SetParent(&root);
    // The child has no scale context of its own and finds the root's through its parent. The
    // default size of 14 times 1.5 gives 21.
    EXPECT_FLOAT_EQ(child.GetFontSize(), 21.0f);
    EXPECT_FLOAT_EQ(child.GetFont().getHeight(), 21.0f);
    child.SetFontSize(30.0f); // stored as 20, read back times 1.5
    EXPECT_FLOAT_EQ(child.GetFontSize(), 30.0f);
    scale.mScaleFactor = 1.0f;
    // The stored size does not depend on the scale at the time of setting: 30 / 1.5 is kept as 20,
    // and at a factor of 1 it reads 20.
    EXPECT_FLOAT_EQ(child.GetFontSize(), 20.0f);

    TextDrawable spaced;
    spaced.SetCharSpacing(0.5f);
    spaced.SetUnderline(true);
    EXPECT_EQ(spaced.GetFont().getExtraKerningFactor(), 0.5f);
    EXPECT_TRUE(spaced.GetFont().isUnderlined());
}

TEST(TextDrawableReading, TableNamesModeViewsAndParser)
{
    TextDrawable text;
    const auto& table = text.GetAttributeTable();
    EXPECT_EQ(table.GetName(), "text-drawable");
    // A change to the set of attributes needs this count changed too.
    EXPECT_EQ(table.GetEntries().size(), 20u);
    table.GetAttribute("text-titlecase").mSetter(text, JuceVelmoraLib::AttributeValue(true));
    EXPECT_EQ(text.GetTextCase(), TextDrawable::TitleCase);
    // The case attributes are views of one setting, not separate flags. With TitleCase set,
    // "text-uppercase" reads false, and clearing the active one returns to AsWritten.
    EXPECT_FALSE(table.GetAttribute("text-uppercase").mGetter(text).GetBool());
    table.GetAttribute("text-titlecase").mSetter(text, JuceVelmoraLib::AttributeValue(false));
    EXPECT_EQ(text.GetTextCase(), TextDrawable::AsWritten);
    EXPECT_EQ(table.GetAttribute("text-justify").mParser("b", "x").GetInt(), 20);
    EXPECT_EQ(table.GetAttribute("text-fontsize").mDefault.GetDouble(), 14.0);
}
