// The look and feel read from XML (settings, colours, included files) and what it draws, painted into images.

#include "jucevelmoralib/src/ALookAndFeel.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"

#include "basictools/Resources.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/TempDir.h"
#include "testkit/XmlDocument.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace
{
using JuceVelmoraLib::AColour;
using JuceVelmoraLib::ALookAndFeel;
using JuceVelmoraLib::BaseLookAndFeel;
using testkit::MessageOf;

// Supplies what the XML in these tests refers to: ${ACCENT} inside a colour value and ${DIR}
// inside an included file name. Any other constant is unknown here, which the ${NOPE} case in
// BadEntriesThrowTheirMessages relies on, so adding that name would break it.
struct Context : JuceVelmoraLib::BasicShared
{
    Context()
    {
        mDollarSyntax = true;
        mSyntaxVersion = 2;
        mColourConstants = {{"ACCENT", 0xFF112233u}};
        mStringConstants = {{"DIR", "lnf"}};
    }
    JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
    JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }
};

using Xml = testkit::XmlDocument;

// A resources folder of its own holding copies of the shipped fonts, a fresh colour table and log capture.
// The shipped folder is not added to the lookup: that would outlive the test and serve its fonts to later ones.
class LookAndFeelTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the temporary folder already exists for the
    // copy. Without options std::filesystem::copy takes the files directly inside the fonts folder
    // and not its subfolders. The previous resources folder has to be saved before it is replaced,
    // and the colour table is destroyed so that the next GetInstance starts from the default
    // palette.
    LookAndFeelTest()
    {
        std::filesystem::copy(std::filesystem::path(ZORVEK_RESOURCES_DIR) / "fonts", mFiles.Path() / "fonts");
        Velmora::Resources& resources = *Velmora::Resources::GetInstance();
        mPrevious = resources.GetResourcesFolder();
        resources.SetResourcesFolder(mFiles.Path().string() + "/");
        AColour::Destroy();
    }
    // Runs before the members are destroyed, so the resources folder points back to its old place
    // while the temporary one still exists. The table is dropped again because a test may have
    // stored colours in it.
    ~LookAndFeelTest() override
    {
        Velmora::Resources::GetInstance()->SetResourcesFolder(mPrevious);
        AColour::Destroy();
    }

    // Parses the text, feeds its first element to the look and feel and returns the message of the
    // exception thrown, or "<no exception>". Expectations can therefore compare one string for
    // success and failure alike. Where a test ignores the result, a throw shows up only through
    // the checks that follow it.
    std::string Read(BaseLookAndFeel& lookAndFeel, const std::string& xml, bool withDefaults = true)
    {
        // Kept as a local outside the lambda, so the parsed nodes stay alive for the whole read
        // and are gone once Read returns.
        const Xml document(xml);
        return MessageOf([&] {
            if (withDefaults)
                lookAndFeel.InitFromXMLWithDefaults(document.First(), mContext);
            else
                lookAndFeel.InitFromXML(document.First(), mContext, [](const std::string&, juce::Colour) {});
        });
    }

    // The include test and the tooltip test search this capture for messages logged while they
    // run, so the levels have to let debug messages through.
    testkit::LogCapture mLog {"gui debug\ndescription debug\n"};
    testkit::TempDir mFiles;
    Context mContext;
    std::string mPrevious;
};

// The last argument clears the image, so each pixel starts with alpha 0. The checks for untouched
// pixels depend on that.
juce::Image Canvas(int width, int height)
{
    return juce::Image(juce::Image::ARGB, width, height, true);
}

// The right and bottom edges are exclusive: the area {15, 0, 7, 14} covers x 15 to 21 and y 0 to
// 13. One pixel with any alpha at all is enough, so faint antialiased edges count as ink too.
bool AnyInk(const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return true;
    return false;
}
} // namespace

TEST_F(LookAndFeelTest, SharedInstanceStoresColoursInTheTableAndPushesTheCustomisableOnes)
{
    // Drops whatever instance an earlier test left, so the reads below start from default
    // settings.
    ALookAndFeel::Destroy();
    ALookAndFeel& shared = *ALookAndFeel::GetInstance();
    // The name window-bg is accepted here because this is the shared instance; a BaseLookAndFeel
    // of its own refuses the same name in BadEntriesThrowTheirMessages. The entries also cover a
    // constant inside a colour, a mix, a px suffix and a string with spaces around it.
    EXPECT_EQ(Read(shared, "<lookandfeel>"
                           "<colour name=\"window-bg\" value=\"#102030\"/>"
                           "<colour name=\"combobox-text\" value=\"${ACCENT}/50\"/>"
                           "<colour name=\"popupmenu-bg\" value=\"mix(black,white,1)\"/>"
                           "<constants name=\"popupmenu-item-height\" value=\"24\"/>"
                           "<constants name=\"scrollbar-thumbindent\" value=\"3.5px\"/>"
                           "<string name=\"popupmenu-tick-icon\" value=\" &#xEA10; \"/>"
                           "<user_togglebutton/>"
                           "</lookandfeel>"),
              "<no exception>");
    EXPECT_EQ(AColour::GetInstance()->GetColour("window-bg").getARGB(), 0xFF102030u);
    // One colour name feeds three combo box ids. The suffix /50 replaces the alpha of 0xFF112233
    // with 50 percent: 0.5 * 255 = 127.5, rounded up to 128, which is 0x80.
    for (const int id : {juce::ComboBox::textColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId})
        EXPECT_EQ(shared.findColour(id).getARGB(), 0x80112233u) << std::hex << id;
    // A mix amount of 1 gives the second colour entirely, so black does not show.
    EXPECT_EQ(shared.findColour(juce::PopupMenu::backgroundColourId), juce::Colours::white);
    EXPECT_EQ(shared.GetConstant("popupmenu-item-height"), 24.0f);
    // The item height also sets the default font: 24 comes back as a height in points, not in
    // pixels.
    EXPECT_FLOAT_EQ(shared.GetDefaultFont().getHeightInPoints(), 24.0f);
    EXPECT_EQ(shared.GetConstant("scrollbar-thumbindent"), 3.5f);
    // The character U+EA10 is the three bytes EE A8 90 in UTF-8, and the spaces on both sides of
    // it are kept rather than trimmed.
    EXPECT_EQ(shared.GetString("popupmenu-tick-icon"), " \xEE\xA8\x90 ");
    EXPECT_FALSE(shared.GetSettings().mUseToolkitToggleButton);

    // Destroying the shared instance resets the colour table.
    ALookAndFeel::Destroy();
    // This is the table's default for window-bg, so the 0xFF102030 stored by the first read is
    // gone.
    EXPECT_EQ(AColour::GetInstance()->GetColour("window-bg").getARGB(), 0xFF27272Du);
    // No element at all still pushes the palette to the customisable ids.
    AColour::GetInstance()->SetColour("scrollbar-thumb", juce::Colours::orange);
    const Xml none("<root/>");
    // The root has no lookandfeel child, so the node passed in is null. That has to be accepted,
    // and the defaults still have to be applied.
    ALookAndFeel::GetInstance()->InitFromXMLWithDefaults(none.First()->first_node("lookandfeel"), mContext);
    EXPECT_EQ(ALookAndFeel::GetInstance()->findColour(juce::ScrollBar::thumbColourId), juce::Colours::orange);
    EXPECT_EQ(ALookAndFeel::GetInstance()->findColour(juce::ComboBox::textColourId).getARGB(), 0xFFFFFFFFu);
    // Leaves no orange scroll bar thumb behind for a later test.
    ALookAndFeel::Destroy();
}

// A host that set a locale with a decimal comma (many Linux hosts do) reads the numbers the same.
TEST_F(LookAndFeelTest, ConstantsKeepTheirDecimalsInAHostLocaleWithADecimalComma)
{
    // Held in an optional so that reset() can end the comma locale right after the read, before
    // the results are compared. A locale-dependent parser such as strtod would stop at the point
    // and return 3 instead of 3.5. The first value also has a leading space and a unit; the second
    // has a unit without digits, which reads as 0 and does not throw.
    std::optional<testkit::ScopedDecimalComma> comma(std::in_place);
    BaseLookAndFeel lookAndFeel("knob");
    const std::string error = Read(lookAndFeel,
                                   "<lookandfeel><constants name=\"scrollbar-thumbindent\" value=\" 3.5px\"/>"
                                   "<constants name=\"combo-txt-padding\" value=\"px\"/></lookandfeel>");
    comma.reset();
    EXPECT_EQ(error, "<no exception>");
    EXPECT_EQ(lookAndFeel.GetConstant("scrollbar-thumbindent"), 3.5f);
    EXPECT_EQ(lookAndFeel.GetConstant("combo-txt-padding"), 0.0f);
}

TEST_F(LookAndFeelTest, BadEntriesThrowTheirMessages)
{
    struct Case
    {
        std::string xml;
        std::string message;
        // Selects the shared ALookAndFeel for the read. It takes colours beyond the customisable
        // ones, so only a name missing from the colour table, such as no-such, gets it to throw.
        bool shared = false;
    };
    // Each row breaks one rule: a name outside the accepted set, a missing required attribute, a
    // three-digit colour, an element name with the wrong case, or an unknown constant. The
    // messages are compared whole, so a change of wording has to be made here too.
    const Case cases[] = {
        {"<lookandfeel><colour name=\"window-bg\" value=\"red\"/></lookandfeel>",
         "Colour window-bg is not a part of the colors available for look'n'feel customization."},
        {"<lookandfeel><colour name=\"no-such\" value=\"red\"/></lookandfeel>", "Colour no-such not defined.", true},
        {"<lookandfeel><colour value=\"red\"/></lookandfeel>", "Attribute (name) required not defined"},
        {"<lookandfeel><colour name=\"popupmenu-bg\"/></lookandfeel>", "Attribute (value) required not defined"},
        {"<lookandfeel><colour name=\"popupmenu-bg\" value=\"#FFF\"/></lookandfeel>", "Attribute color malformed #FFF"},
        {"<lookandfeel><constants name=\"my-height\" value=\"3\"/></lookandfeel>",
         "Attribute my-height not initialized on lookandfeel CTOR"},
        {"<lookandfeel><constants name=\"combo-roundedcorner\"/></lookandfeel>",
         "Attribute (value) required not defined"},
        {"<lookandfeel><string name=\"my-icon\" value=\"x\"/></lookandfeel>",
         "Attribute my-icon not initialized on lookandfeel <string>"},
        {"<lookandfeel><Colour name=\"popupmenu-bg\" value=\"red\"/></lookandfeel>",
         "[XML] Invalid Node in LookAndFeel: Colour"},
        {"<lookandfeel><xmlfile/></lookandfeel>", "Attribute (filename) required not defined"},
        {"<lookandfeel><xmlfile filename=\"${NOPE}.xml\"/></lookandfeel>",
         "In string \"${NOPE}.xml\", constant not found: NOPE"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        if (c.shared)
        {
            EXPECT_EQ(Read(*ALookAndFeel::GetInstance(), c.xml), c.message);
            // Destroyed after use so that no state passes from this case to the next one or to a
            // later test.
            ALookAndFeel::Destroy();
        }
        else
        {
            BaseLookAndFeel own("knob");
            EXPECT_EQ(Read(own, c.xml), c.message);
        }
    }

    // Entries before the bad one stay.
    BaseLookAndFeel own("knob");
    // The bad element is expected to throw, so the message is ignored. The read is not rolled
    // back: 9 is stored before the exception leaves the call.
    Read(own, "<lookandfeel><constants name=\"combo-roundedcorner\" value=\"9\"/><bad/></lookandfeel>");
    EXPECT_EQ(own.GetConstant("combo-roundedcorner"), 9.0f);
}

TEST_F(LookAndFeelTest, IncludedFilesAreReadInPlaceAndCyclesStop)
{
    // An included file wraps its lookandfeel in a rootnode element. bare.xml has the wrapper
    // without a lookandfeel and is accepted as having nothing to read, whereas noroot.xml lacks
    // the wrapper and throws.
    mFiles.Write("lnf/colours.xml", "<rootnode><lookandfeel><colour name=\"popupmenu-text\" value=\"blue\"/>"
                                    "</lookandfeel></rootnode>");
    mFiles.Write("lnf/bare.xml", "<rootnode><other/></rootnode>");
    mFiles.Write("lnf/noroot.xml", "<lookandfeel/>");
    mFiles.Write("lnf/self.xml",
                 "<rootnode><lookandfeel><xmlfile filename=\"lnf/self.xml\"/></lookandfeel></rootnode>");
    mFiles.Write("lnf/ping.xml",
                 "<rootnode><lookandfeel><xmlfile filename=\"lnf/pong.xml\"/></lookandfeel></rootnode>");
    mFiles.Write("lnf/pong.xml",
                 "<rootnode><lookandfeel><xmlfile filename=\"lnf/ping.xml\"/></lookandfeel></rootnode>");
    // Each file includes the next, with no repeats, so the cycle check cannot stop the chain. The
    // depth limit does: chain0 to chain31 are entered, 32 files deep, and chain32 is refused. The
    // forty files reach past that limit, so the missing chain40 is not reached.
    for (int i = 0; i < 40; ++i)
        mFiles.Write("lnf/chain" + std::to_string(i) + ".xml", "<rootnode><lookandfeel><xmlfile filename=\"lnf/chain" +
                                                                   std::to_string(i + 1) +
                                                                   ".xml\"/></lookandfeel></rootnode>");
    const std::string folder = mFiles.Path().string() + "/";

    BaseLookAndFeel own("panel");
    EXPECT_EQ(Read(own, "<lookandfeel><xmlfile filename=\"${DIR}/colours.xml\"/></lookandfeel>"), "<no exception>");
    EXPECT_EQ(own.findColour(juce::PopupMenu::textColourId), juce::Colours::blue);
    EXPECT_TRUE(mLog.Contains("Read xmlfilecomponent " + folder + "lnf/colours.xml"));

    // The successful include above logged a line with the same beginning, which would upset the
    // count of one below.
    mLog.Clear();
    // A missing file is no error. The read goes on, and the log line ends with an empty path
    // because no file was found.
    EXPECT_EQ(Read(own, "<lookandfeel><xmlfile filename=\"lnf/gone.xml\"/></lookandfeel>"), "<no exception>");
    EXPECT_EQ(mLog.Starting("Read xmlfilecomponent").size(), 1u);
    EXPECT_EQ(mLog.Starting("Read xmlfilecomponent")[0].message, "Read xmlfilecomponent ");
    EXPECT_EQ(Read(own, "<lookandfeel><xmlfile filename=\"lnf/bare.xml\"/></lookandfeel>"), "<no exception>");
    EXPECT_EQ(Read(own, "<lookandfeel><xmlfile filename=\"lnf/noroot.xml\"/></lookandfeel>"),
              "Node (rootnode in file " + folder + "lnf/noroot.xml) required not defined ");

    // A cycle is reported when a file turns up again while it is still being read, and the message
    // names that file. For ping and pong this is ping, met the second time from inside pong.
    EXPECT_EQ(Read(own, "<lookandfeel><xmlfile filename=\"lnf/self.xml\"/></lookandfeel>"),
              "Include cycle: " + folder + "lnf/self.xml");
    EXPECT_EQ(Read(own, "<lookandfeel><xmlfile filename=\"lnf/ping.xml\"/></lookandfeel>"),
              "Include cycle: " + folder + "lnf/ping.xml");
    EXPECT_EQ(Read(own, "<lookandfeel><xmlfile filename=\"lnf/chain0.xml\"/></lookandfeel>"),
              "Nesting too deep: " + folder + "lnf/chain32.xml");
    // A failed include leaves nothing on the list: the same file reads again.
    EXPECT_EQ(Read(own, "<lookandfeel><xmlfile filename=\"lnf/colours.xml\"/></lookandfeel>"), "<no exception>");
}

TEST_F(LookAndFeelTest, CopiesTakeTheSourcesColoursAndSettings)
{
    juce::LookAndFeel_V4 toolkit;
    toolkit.setColour(juce::TextEditor::textColourId, juce::Colours::pink);
    // The source here is a plain toolkit look and feel, which has colours but none of this
    // library's settings. The constants and the toggle button flag therefore keep their defaults,
    // 32 and true.
    const BaseLookAndFeel fromToolkit("copy", toolkit);
    EXPECT_EQ(fromToolkit.findColour(juce::TextEditor::textColourId), juce::Colours::pink);
    EXPECT_EQ(fromToolkit.findColour(juce::ComboBox::arrowColourId), toolkit.findColour(juce::ComboBox::arrowColourId));
    EXPECT_EQ(fromToolkit.GetConstant("popupmenu-item-height"), 32.0f);
    EXPECT_TRUE(fromToolkit.GetSettings().mUseToolkitToggleButton);

    BaseLookAndFeel source("source");
    Read(source, "<lookandfeel><user_togglebutton/><constants name=\"combo-txt-padding\" value=\"4\"/>"
                 "<colour name=\"scrollbar-thumb\" value=\"green\"/></lookandfeel>");
    // The source is a BaseLookAndFeel this time, so its constants and flags come along with the
    // colours. The name is the exception: it comes from the first argument and not from the
    // source.
    const BaseLookAndFeel copy("knob", source);
    EXPECT_EQ(copy.GetName(), "knob");
    EXPECT_EQ(copy.GetConstant("combo-txt-padding"), 4.0f);
    EXPECT_FALSE(copy.GetSettings().mUseToolkitToggleButton);
    EXPECT_EQ(copy.findColour(juce::ScrollBar::thumbColourId), juce::Colour(0xFF008000u));
    // Colours outside the copied list keep this look and feel's own values.
    EXPECT_EQ(copy.findColour(JuceVelmoraLib::PopupMenuSeparatorColourId).getARGB(), 0xFFF0F0F0u);
}

TEST_F(LookAndFeelTest, ScrollBarDrawsTrackAndInsetThumbOnlyWithAThumb)
{
    BaseLookAndFeel lookAndFeel("bar");
    juce::ScrollBar bar(true);
    bar.setLookAndFeel(&lookAndFeel);
    bar.setBounds(0, 0, 10, 100);
    // The bar is vertical in both cases. At 10 x 100 the smallest thumb is 20, twice the width; at
    // 300 x 10 it is 10, the whole length of the bar.
    EXPECT_EQ(lookAndFeel.getMinimumScrollbarThumbSize(bar), 20);
    bar.setBounds(0, 0, 300, 10);
    EXPECT_EQ(lookAndFeel.getMinimumScrollbarThumbSize(bar), 10);
    EXPECT_EQ(lookAndFeel.getDefaultScrollbarWidth(), 5);

    // Draws a vertical bar on a fresh canvas with the thumb starting at y 30, so the thumb length
    // is the one thing that varies between calls. The colours are looked up through the bar at
    // each call, which is how the override further down takes effect.
    const auto paint = [&](int thumbSize) {
        juce::Image image = Canvas(10, 100);
        juce::Graphics g(image);
        lookAndFeel.drawScrollbar(g, bar, 0, 0, 10, 100, true, 30, thumbSize, false, false);
        return image;
    };
    // The default track colour is transparent: only the thumb, inset by 2 on every side.
    const juce::Colour thumb(0xFF878584u);
    // A thumb of 40 from y 30 fills rows 30 to 69. Inset by 2, it leaves rows 32 to 67 and columns
    // 2 to 7 of the 10 wide bar. The points tested are two opposite corners of that area and the
    // first pixels outside it.
    juce::Image image = paint(40);
    EXPECT_EQ(image.getPixelAt(5, 50), thumb);
    EXPECT_EQ(image.getPixelAt(2, 32), thumb);
    EXPECT_EQ(image.getPixelAt(7, 67), thumb);
    for (const auto& [x, y] : {std::pair {1, 50}, {8, 50}, {5, 31}, {5, 68}, {5, 10}})
        EXPECT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;

    // A colour set on the bar itself wins over the look and feel's. The track now shows around the
    // inset thumb too, at x 1. With a thumb size of 0 even this red track is left out.
    bar.setColour(juce::ScrollBar::backgroundColourId, juce::Colours::red);
    image = paint(40);
    EXPECT_EQ(image.getPixelAt(5, 10), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(1, 50), juce::Colours::red);
    EXPECT_FALSE(AnyInk(paint(0), image.getBounds()));
    // The bar refers to the look and feel without owning it, so the link is cut before the locals
    // are destroyed.
    bar.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, LibraryToggleButtonDrawsItsTickBoxAndTextBesideIt)
{
    BaseLookAndFeel lookAndFeel("toggle");
    Read(lookAndFeel, "<lookandfeel><user_togglebutton/></lookandfeel>");
    juce::ToggleButton button("WWWWWW");
    button.setLookAndFeel(&lookAndFeel);
    button.setBounds(0, 0, 120, 14);

    const juce::Image unticked = testkit::gui::PaintComponent(button);
    // The box is as wide as the button is high: 14 pixels, x 0 to 13. After it comes a gap,
    // checked from x 15 to 21, and the text begins from x 22. The wide letters make sure that ink
    // falls inside the area tested.
    EXPECT_EQ(unticked.getPixelAt(7, 7).getARGB(), 0xFF2A2A2Au);
    EXPECT_EQ(unticked.getPixelAt(13, 7).getARGB(), 0xFF2A2A2Au);
    EXPECT_FALSE(AnyInk(unticked, {15, 0, 7, 14}));
    EXPECT_TRUE(AnyInk(unticked, {22, 0, 20, 14}));

    button.setToggleState(true, juce::dontSendNotification);
    const juce::Image ticked = testkit::gui::PaintComponent(button);
    // The tick is antialiased, so the scan looks for any clearly blue pixel instead of an exact
    // position and colour. It stays within x 0 to 13, where the text cannot be mistaken for the
    // tick.
    bool blue = false;
    for (int y = 2; y < 12; ++y)
        for (int x = 0; x < 14; ++x)
        {
            const juce::Colour pixel = ticked.getPixelAt(x, y);
            blue = blue || (pixel.getBlue() > 150 && pixel.getRed() < 60);
        }
    EXPECT_TRUE(blue);

    // Box and tick at 40 x 40: the tick fits the 13 x 11 box around the centre.
    juce::Image box = Canvas(40, 40);
    {
        juce::Graphics g(box);
        lookAndFeel.drawTickBox(g, button, 0, 0, 40, 40, true, true, false, false);
    }
    // The tick is about 13 x 11 around (20, 20), so it stays roughly between x 13 and 27. The
    // pixels at x 10 and 30 lie outside it and must show the plain box, which a tick scaled up
    // with the 40 x 40 area could have covered.
    EXPECT_EQ(box.getPixelAt(2, 20).getARGB(), 0xFF2A2A2Au);
    EXPECT_EQ(box.getPixelAt(10, 20).getARGB(), 0xFF2A2A2Au);
    EXPECT_EQ(box.getPixelAt(30, 20).getARGB(), 0xFF2A2A2Au);
    button.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, PopupMenuItemsFollowTheirGeometry)
{
    BaseLookAndFeel lookAndFeel("menu");
    const juce::Colour separator(0xFFF0F0F0u);
    juce::Image image = Canvas(100, 20);
    {
        juce::Graphics g(image);
        lookAndFeel.drawPopupMenuItem(g, {0, 0, 100, 20}, true, true, false, false, false, "", "", nullptr, nullptr);
    }
    // In an item of 100 x 20 the separator is a line two pixels thick, rows 10 and 11, kept 10
    // pixels away from both sides: x 10 to 89. The points in the loop are the nearest pixels
    // outside it.
    EXPECT_EQ(image.getPixelAt(10, 10), separator);
    EXPECT_EQ(image.getPixelAt(89, 11), separator);
    for (const auto& [x, y] : {std::pair {9, 10}, {90, 10}, {50, 9}, {50, 12}})
        EXPECT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;

    // A highlighted item 28 high with a corner size of half its height is a pill with corner 13.
    Read(lookAndFeel, "<lookandfeel><constants name=\"popupmenu-rounded-corner-size\" value=\"0.5\"/></lookandfeel>");
    image = Canvas(200, 28);
    {
        juce::Graphics g(image);
        lookAndFeel.drawPopupMenuItem(g, {0, 0, 200, 28}, false, true, true, false, false, "", "", nullptr, nullptr);
    }
    const juce::Colour highlight(0xFF1B1C1Fu);
    // Row 0 stays clear because the pill is smaller than the item: with one pixel off at top and
    // bottom, 26 rows remain and half of them is the corner of 13. At x 5 the middle row is filled
    // while row 2 is cut away by the rounding.
    EXPECT_EQ(image.getPixelAt(100, 14), highlight);
    EXPECT_EQ(image.getPixelAt(5, 14), highlight);
    EXPECT_EQ(image.getPixelAt(5, 2).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(100, 0).getAlpha(), 0);

    // A ticked item without an icon text gets the tick shape in its icon column, then its text.
    image = Canvas(200, 28);
    {
        juce::Graphics g(image);
        lookAndFeel.drawPopupMenuItem(g, {0, 0, 200, 28}, false, true, false, true, false, "Item", "", nullptr,
                                      nullptr);
    }
    // The tick falls in x 7 to 25 and y 7 to 19, with the first seven columns left empty. The text
    // is looked for from x 33, past the icon column.
    EXPECT_TRUE(AnyInk(image, {7, 7, 19, 13}));
    EXPECT_FALSE(AnyInk(image, {0, 0, 7, 28}));
    EXPECT_TRUE(AnyInk(image, {33, 0, 60, 28}));
}

// Separators grow with the menu font, as the items do (a menu at twice the size), unless the menu gives its
// items a standard height, which gives separators half of it.
TEST_F(LookAndFeelTest, PopupMenuSeparatorsFollowTheMenuFont)
{
    BaseLookAndFeel lookAndFeel("menu");
    struct Case
    {
        float fontHeight;
        int standardHeight;
        int separatorHeight;
    };
    // Without a standard height a separator gets 10 pixels for a font of 17, and scales with it:
    // 20 for 34 and 5 for 8.5. The last case has the large font too, but its standard height of 30
    // wins and gives 15.
    for (const Case& c : {Case {17.0f, 0, 10}, Case {34.0f, 0, 20}, Case {8.5f, 0, 5}, Case {34.0f, 30, 15}})
    {
        lookAndFeel.SetPopupMenuFont(juce::Font(c.fontHeight));
        int width = 0;
        int height = 0;
        lookAndFeel.getIdealPopupMenuItemSize("", true, c.standardHeight, width, height);
        EXPECT_EQ(height, c.separatorHeight) << "font " << c.fontHeight << ", standard " << c.standardHeight;
        int itemWidth = 0;
        int itemHeight = 0;
        lookAndFeel.getIdealPopupMenuItemSize("Item", false, c.standardHeight, itemWidth, itemHeight);
        // Items follow 1.3 times the font height, rounded: 17 gives 22, 34 gives 44 and 8.5 gives
        // 11. A standard height replaces this value altogether.
        EXPECT_EQ(itemHeight, c.standardHeight > 0 ? c.standardHeight : juce::roundToInt(c.fontHeight * 1.3f));
    }
}

TEST_F(LookAndFeelTest, ComboBoxArrowsAndTitleBar)
{
    BaseLookAndFeel lookAndFeel("combo");
    juce::ComboBox box;
    box.setLookAndFeel(&lookAndFeel);
    box.setColour(juce::ComboBox::backgroundColourId, juce::Colours::black);
    box.setColour(juce::ComboBox::arrowColourId, juce::Colours::white);
    box.setBounds(0, 0, 100, 20);
    // The button rectangle passed in starts at x 80, yet the triangles are expected near the left
    // edge, so their place does not follow that rectangle. The canvas is new at each call, which
    // lets the same pixels be compared after a setting changes.
    const auto paint = [&] {
        juce::Image image = Canvas(100, 20);
        juce::Graphics g(image);
        lookAndFeel.drawComboBox(g, 100, 20, false, 80, 0, 20, 20, box);
        return image;
    };
    // The downward triangle spans y 11 to 15 at x 6 to 14; the upward one y 5 to 9.
    juce::Image image = paint();
    EXPECT_EQ(image.getPixelAt(10, 12), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(10, 7), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(50, 10), juce::Colours::black);
    // The background does not reach the left edge: column 1 stays transparent although the box
    // colour is opaque black.
    EXPECT_EQ(image.getPixelAt(1, 10).getAlpha(), 0);
    Read(lookAndFeel, "<lookandfeel><constants name=\"combo-two-triangles\" value=\"1\"/></lookandfeel>");
    image = paint();
    EXPECT_EQ(image.getPixelAt(10, 8), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(10, 12), juce::Colours::white);
    // Disabling the box removes the white arrow, and the background shows in its place.
    box.setEnabled(false);
    image = paint();
    EXPECT_EQ(image.getPixelAt(10, 12), juce::Colours::black);
    box.setLookAndFeel(nullptr);

    // The last argument keeps the window off the desktop, so the title bar can be drawn without
    // opening a window on a screen.
    juce::DocumentWindow window("Zorvek", juce::Colours::grey, juce::DocumentWindow::closeButton, false);
    juce::Image bar = Canvas(300, 26);
    {
        juce::Graphics g(bar);
        lookAndFeel.drawDocumentWindowTitleBar(window, g, 300, 26, 4, 200, nullptr, true);
    }
    EXPECT_EQ(bar.getPixelAt(290, 2).getARGB(), 0xFF111015u);
    EXPECT_EQ(bar.getPixelAt(2, 13).getARGB(), 0xFF111015u);
    // Glyph shapes depend on the font, so the title is found by brightness. The bar colour
    // 0xFF111015 is far below 0.8, and only light text can pass the threshold.
    bool white = false;
    for (int y = 3; y < 23; ++y)
        for (int x = 4; x < 60; ++x)
            white = white || bar.getPixelAt(x, y).getBrightness() > 0.8f;
    EXPECT_TRUE(white);
    // The caller owns the button returned, hence the unique_ptr.
    std::unique_ptr<juce::Button> close(lookAndFeel.createDocumentWindowButton(juce::DocumentWindow::closeButton));
    EXPECT_EQ(close->getName(), "Close");
    EXPECT_NE(dynamic_cast<juce::DrawableButton*>(close.get()), nullptr);
}

// The font file removed is the fixture's own copy; the shipped folder is not touched. The scan for
// bright pixels proves that the title was really drawn, since a paint call that skipped the text
// would not throw either.
TEST_F(LookAndFeelTest, TitleBarDrawsItsTitleWithoutTheDefaultFontFile)
{
    // Without the file the title takes the toolkit's font instead of throwing out of the paint call.
    std::filesystem::remove(mFiles.Path() / "fonts" / "Inter-Regular.ttf");
    BaseLookAndFeel lookAndFeel("title");
    juce::DocumentWindow window("Zorvek", juce::Colours::grey, juce::DocumentWindow::closeButton, false);
    juce::Image bar = Canvas(300, 26);
    {
        juce::Graphics g(bar);
        EXPECT_NO_THROW(lookAndFeel.drawDocumentWindowTitleBar(window, g, 300, 26, 4, 200, nullptr, true));
    }
    bool white = false;
    for (int y = 3; y < 23; ++y)
        for (int x = 4; x < 60; ++x)
            white = white || bar.getPixelAt(x, y).getBrightness() > 0.8f;
    EXPECT_TRUE(white);
}

TEST_F(LookAndFeelTest, SoftShadowStrokesWidestFaintest)
{
    BaseLookAndFeel lookAndFeel("shadow");
    juce::Path line;
    line.startNewSubPath(0.0f, 20.0f);
    line.lineTo(60.0f, 20.0f);
    juce::Image image = Canvas(60, 40);
    {
        juce::Graphics g(image);
        lookAndFeel.DrawShadow(g, line, 10.0f, juce::Colours::black);
    }
    // Strokes 10, 8, 6.5 and 4 wide at alphas 5, 10, 15 and 26: rows covered by one, three and four of them
    // (the toolkit's 8-bit blending rounds each layer).
    const auto over = [](std::initializer_list<int> alphas) {
        double clear = 1.0;
        for (const int alpha : alphas)
            clear *= 1.0 - alpha / 255.0;
        return int(std::lround((1.0 - clear) * 255.0));
    };
    // The line runs along y 20, the edge between rows 19 and 20. The stroke of width 10 covers
    // rows 15 to 24, width 8 rows 16 to 23, width 6.5 reaches fully over row 22, and width 4
    // covers rows 18 to 21. Row 24 therefore has one layer, row 22 three and row 20 all four. The
    // tolerance is wider there because rounding adds up.
    EXPECT_NEAR(image.getPixelAt(30, 24).getAlpha(), over({5}), 1);
    EXPECT_NEAR(image.getPixelAt(30, 15).getAlpha(), over({5}), 1);
    EXPECT_NEAR(image.getPixelAt(30, 22).getAlpha(), over({5, 10, 15}), 1);
    EXPECT_NEAR(image.getPixelAt(30, 20).getAlpha(), over({5, 10, 15, 26}), 3);
    EXPECT_EQ(image.getPixelAt(30, 26).getAlpha(), 0);

    // The gradient form narrows instead: widths 4, 6.5, 8 and 10 at the stops' alpha times 0.2, then that
    // rounded times 0.5, 0.6 and 0.8 (51, 26, 16, 13).
    image = Canvas(60, 40);
    {
        juce::Graphics g(image);
        lookAndFeel.DrawGradientShadow(
            g, line, 10.0f, juce::ColourGradient(juce::Colours::black, 0, 0, juce::Colours::black, 60, 0, false));
    }
    // Each alpha comes from the one before: 255 * 0.2 = 51, 51 * 0.5 = 26, 26 * 0.6 = 16 and 16 *
    // 0.8 = 13. The faintest belongs to the widest stroke, so row 24 has 13 alone and row 22 has
    // everything except the 51 of the narrowest stroke.
    EXPECT_NEAR(image.getPixelAt(30, 24).getAlpha(), over({13}), 1);
    EXPECT_NEAR(image.getPixelAt(30, 22).getAlpha(), over({26, 16, 13}), 1);
    EXPECT_NEAR(image.getPixelAt(30, 20).getAlpha(), over({51, 26, 16, 13}), 3);
}

TEST_F(LookAndFeelTest, TooltipsDrawNothingAndLog)
{
    BaseLookAndFeel lookAndFeel("tip");
    juce::Image image = Canvas(50, 20);
    {
        juce::Graphics g(image);
        // Text and size are both non-empty, so the blank image is the method's own doing and not
        // the result of empty input.
        lookAndFeel.drawTooltip(g, "tip", 50, 20);
    }
    EXPECT_FALSE(AnyInk(image, image.getBounds()));
    EXPECT_TRUE(mLog.Contains("A reactiver si c'est necessaire"));
}
