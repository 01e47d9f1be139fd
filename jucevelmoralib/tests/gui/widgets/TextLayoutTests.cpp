// The text layout: markup read into runs (the XML layout's line feeds and indentation dropped, constants and
// copies applied), parameter values that follow their parameters, "font" spans that style their children only
// and nest within a limit, and the markup errors refused at creation.
#include "jucevelmoralib/src/widgets/TextLayout.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::TextLayout;
namespace gui = testkit::gui;

namespace
{
// Builds one text-layout around the given markup. Parameters, scale and constants are all in place
// before Build, since the markup refers to them by name while it is read.
struct Layout
{
    explicit Layout(const std::string& markup, float scale = 1.0f)
    {
        gui.AddParameter("Cutoff", 3, 0.5f);
        auto& name = gui.AddParameter("Name", 4);
        name.dataSize = 16;
        // The length of 9 is needed to keep the zero byte and the "tail" after it; without it the
        // string would end at "Bass" by itself. The text shown must stop at that zero byte.
        name.data = std::string("Bass\0tail", 9);
        mScale.mScaleFactor = scale;
        gui.mGui.mRoot.SetScaleContext(&mScale);
        gui.mGui.mBuilder.GetContext().AddStringConstant("COPYNUM", "", false);
        gui.mGui.mBuilder.GetContext().AddStringConstant("GREETEE", "world", false);
        built = gui.Build(R"(<text-layout title="t" x="0" y="0" w="300" h="100" text-color="FF102030">)" + markup +
                          "</text-layout>");
        // The lookup runs even when Build has failed, so check built before using layout.
        layout = gui.Find<TextLayout>("t");
    }
    // Composes the text anew on every call, so it reflects the parameters' present values. It
    // needs a layout that was built.
    std::string Text() { return layout->BuildText().getText().toStdString(); }

    // Declared before gui, which is given a pointer to it, so it is destroyed after gui.
    JuceVelmoraLib::ScaleContext mScale;
    gui::WidgetFromXml gui {400, 300};
    bool built = false;
    TextLayout* layout = nullptr;
};
} // namespace

TEST(TextLayout, JoinsTheXmlLinesAndShowsParameterValues)
{
    // Without a line feed the text is left as it is, double spaces included.
    EXPECT_EQ(TextLayout::ProcessText("plain  text"), "plain  text");
    EXPECT_EQ(TextLayout::ProcessText("\n      one\n      two\n      three\n    "), "onetwothree");
    // What goes is the line feed and the blanks after it. Blanks before it stay, as do those that
    // open the first line: "one " keeps its space and so stands apart from "two", while "lead"
    // runs into "one". A space wanted between two lines must end the first of them.
    EXPECT_EQ(TextLayout::ProcessText("  lead\n   one \n    two"), "  leadone two");
    EXPECT_EQ(TextLayout::ProcessText("a\n\n b"), "ab");

    Layout l("<content>Cutoff: <param param=\"Cutoff\"/><br/>\n        one\n        two\n      </content>"
             "<content>${GREETEE} <param param=\"Name\"/></content>");
    ASSERT_TRUE(l.built) << l.gui.Error();
    // The line feed after 0.50 comes from the br element, not from the markup's own lines. The two
    // contents are joined with nothing between them, hence "onetwoworld".
    EXPECT_EQ(l.Text(), "Cutoff: 0.50\nonetwoworld Bass");
    EXPECT_GT(l.layout->GetLayout().getNumLines(), 1);
    // The shown parameter moves the text.
    l.gui.Parameter(3).value = 0.75f;
    // The fake parameter's value was written directly, so the test itself has to tell the layout
    // that parameter 3 changed.
    l.layout->UpdateViewFromModel(3);
    EXPECT_EQ(l.Text().substr(0, 12), "Cutoff: 0.75");
    // The drawable's own text is not drawn; the layout is.
    EXPECT_FALSE(l.layout->GetTextDisplay());
    // The position of the glyphs depends on the host's fonts, so the scan accepts any pixel that
    // is not transparent and stops at the first one.
    const juce::Image image = gui::PaintComponent(*l.layout);
    bool inked = false;
    for (int y = 0; y < 100 && !inked; ++y)
        for (int x = 0; x < 300 && !inked; ++x)
            inked = image.getPixelAt(x, y).getAlpha() > 0;
    EXPECT_TRUE(inked);

    // A content's copies each show their alias.
    Layout copies(R"(<content><replace src="COPYNUM" from="1" to="3"/>n${COPYNUM} </content>)");
    ASSERT_TRUE(copies.built) << copies.gui.Error();
    // The range 1 to 3 includes both ends, and the blank before the closing tag is copied too,
    // which leaves one at the end.
    EXPECT_EQ(copies.Text(), "n1 n2 n3 ");
}

TEST(TextLayout, FontSpansStyleTheirChildrenOnly)
{
    Layout l(R"(<content>a<font fontsize="2*6" text-color="FFFF0000">b<font fontsize="3">c</font></font>d</content>)",
             1.5f);
    ASSERT_TRUE(l.built) << l.gui.Error();
    const juce::AttributedString text = l.layout->BuildText();
    // One attribute for each run of text: a, b, c and d. The checks below rely on that order.
    ASSERT_EQ(text.getNumAttributes(), 4);
    const auto& a = text.getAttribute(0);
    const auto& b = text.getAttribute(1);
    const auto& c = text.getAttribute(2);
    const auto& d = text.getAttribute(3);
    // 2 x 6 at scale 1.5 is 18 points; the inner span keeps the outer colour with its own size.
    EXPECT_NEAR(b.font.getHeightInPoints(), 18.0f, 1e-3f);
    EXPECT_EQ(b.colour, juce::Colour(0xFFFF0000u));
    // The inner size replaces the outer one and does not multiply it: 3 at scale 1.5 is 4.5
    // points.
    EXPECT_NEAR(c.font.getHeightInPoints(), 4.5f, 1e-3f);
    EXPECT_EQ(c.colour, juce::Colour(0xFFFF0000u));
    // Outside the span the defaults come back.
    EXPECT_EQ(a.colour, juce::Colour(0xFF102030u));
    EXPECT_EQ(d.colour, juce::Colour(0xFF102030u));
    EXPECT_FLOAT_EQ(d.font.getHeightInPoints(), a.font.getHeightInPoints());
    // Comparing d with a would also hold if both had taken the span's size, so 18 is ruled out
    // here.
    EXPECT_NE(d.font.getHeightInPoints(), 18.0f);

    // 32 nested spans are read; 33 are refused.
    const auto nested = [](int depth) {
        std::string markup = "<content>";
        for (int i = 0; i < depth; ++i)
            markup += R"(<font fontsize="10">)";
        markup += "deep";
        for (int i = 0; i < depth; ++i)
            markup += "</font>";
        return markup + "</content>";
    };
    // Both sides of the limit are tried, since 32 alone would also pass with no limit and 33 alone
    // with a lower one.
    Layout deepest(nested(32));
    EXPECT_TRUE(deepest.built) << deepest.gui.Error();
    Layout tooDeep(nested(33));
    EXPECT_FALSE(tooDeep.built);
    EXPECT_NE(tooDeep.gui.Error().find("[TextLayout] <font> nodes nested deeper than 32"), std::string::npos)
        << tooDeep.gui.Error();
}

TEST(TextLayout, RefusesMarkupItCannotShow)
{
    struct Row
    {
        const char* what;
        std::string markup;
        std::string message;
    };
    // A child that is text is reported by its words, such as x, and a child element by its tag,
    // such as br. The last message comes without the [TextLayout] prefix.
    const std::vector<Row> rows {
        {"a break with text", "<content><br>x</br></content>",
         "[TextLayout] node <br> can't have child nodes ! (Found x)"},
        {"a parameter with a child", R"(<content><param param="Cutoff"><br/></param></content>)",
         "[TextLayout] node <param> can't have child nodes ! (Found br)"},
        {"another element", "<content>a<b>bold</b></content>", "[TextLayout] found unknown node <b> !"},
        {"an unknown parameter", R"(<content><param param="Nope"/></content>)", "[TextLayout] unknown parameter Nope"},
        {"a parameter without its name", "<content><param/></content>", "Attribute (param) required not defined"},
    };
    for (const Row& row : rows)
    {
        Layout l(row.markup);
        EXPECT_FALSE(l.built) << row.what;
        // Matched as a part of the error, so whatever the builder puts around the message does not
        // matter.
        EXPECT_NE(l.gui.Error().find(row.message), std::string::npos) << row.what << ": " << l.gui.Error();
    }
}
