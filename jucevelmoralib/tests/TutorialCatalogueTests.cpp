// Reading the tutorials folder into the catalogue: the listing, the records a file becomes, and the rejection of
// faulty files, each with its log line, while the other files still load.
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Tutorials/TutorialCatalogue.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// Two different indices, so the tests can tell from a record which parameter it came from and in
// what order.
constexpr std::int32_t kCutoff = 7;
constexpr std::int32_t kResonance = 9;

class CatalogueFixture : public testing::Test
{
protected:
    // Sets up what a read needs: a parameter lookup that knows two names, and one preset that
    // screens can refer to. Unknown names are reported through the found flag, not by the returned
    // number alone.
    CatalogueFixture()
    {
        context.mParamIdLookup = [](const std::string&, const std::string& name, bool& found) -> std::uint32_t {
            found = name == "Cutoff" || name == "Resonance";
            return name == "Cutoff" ? kCutoff : name == "Resonance" ? kResonance : 0xFFFFFFFFu;
        };
        fs::create_directories(PresetsRoot() / "Bank");
        mDir.Write("preset/Bank/Lead.preset", "x");
    }

    fs::path Folder() const { return mDir.Path() / "tutorials"; }
    fs::path PresetsRoot() const { return mDir.Path() / "preset"; }

    void Write(const std::string& relative, const std::string& text) const
    {
        mDir.Write("tutorials/" + relative, text);
    }

    // Goes the whole way from folder to catalogue: it lists the files, then reads the entries in
    // that order. A new catalogue is filled on each call, so nothing carries over between two
    // reads in one test.
    TutoCatalogue Read()
    {
        std::vector<TutoFileEntry> entries;
        ListTutorialFiles(Folder().string(), entries);
        TutoCatalogue catalogue;
        ReadTutorialCatalogue(entries, catalogue, context, PresetsRoot().string());
        return catalogue;
    }

    // Keeps the catalogue's order, so comparing the names also checks the order of loading.
    static std::vector<std::string> Names(const TutoCatalogue& catalogue)
    {
        std::vector<std::string> names;
        for (const Tutorial& tutorial : catalogue.tutorials)
            names.push_back(tutorial.name);
        return names;
    }

    testkit::TempDir mDir;
    DeclarativeUI::SShared context;
};

const char* kGood = R"(<rootnode><category title="Basics"/>
  <screen cond="next" title="Hello"><body style="header" text="Hi"/></screen></rootnode>)";

std::string Wrap(const std::string& inner)
{
    return "<rootnode>" + inner + "</rootnode>";
}
} // namespace

TEST_F(CatalogueFixture, EachFaultyFileIsRejectedWithItsLineWhileTheOthersLoad)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string line; // expected message start; empty: passed over without a line
        bool accepted;
    };
    const std::string screen = R"(<screen cond="next" title="T"/>)";
    // The file is called 10_Case.xml, and the messages name it without its ending. The expected
    // text has to match the log exactly, including places where a value follows without a space,
    // as in "unknownNext". An untitled category is the one case that is logged and still accepted.
    // A different root element and an empty file are passed over with no line.
    const std::vector<Case> cases = {
        {"malformed", "<rootnode><screen cond=\"next\"></rootnode>",
         "Tutorials - Error parsing the XML document 10_Case\n", false},
        {"set before a category",
         Wrap(R"(<set><multiple_params param="Cutoff" title="Set:1"/></set><category title="X"/>)" + screen),
         "Tutorials - The node 'Set' isn't followed by a node 'Screen'10_Case", false},
        {"set left after the last screen",
         Wrap(screen + R"(<set><multiple_params param="Cutoff" title="Set:1"/></set>)"),
         "Tutorials - The node 'Set' isn't followed by a node 'Screen'10_Case", false},
        {"condition written Next", Wrap(R"(<screen cond="Next" title="T"/>)"),
         "Tutorials - The specified condition is unknownNext 10_Case", false},
        {"no condition", Wrap(R"(<screen title="T"/>)"),
         "Tutorials - No condition has been specified to go to the next step : T 10_Case", false},
        {"empty condition", Wrap(R"(<screen cond="" title="T"/>)"),
         "Tutorials - No condition has been specified to go to the next step : T 10_Case", false},
        {"missing preset", Wrap(R"(<screen cond="next" title="T" preset="/Bank/Nope.preset"/>)"),
         "Tutorials - Preset not found  : /Bank/Nope.preset 10_Case", false},
        {"preset outside the presets folder", Wrap(R"(<screen cond="next" title="T" preset="/../outside.preset"/>)"),
         "Tutorials - Preset not found  : /../outside.preset 10_Case", false},
        {"body without style", Wrap(R"(<screen cond="next" title="T"><body text="x"/></screen>)"),
         "Tutorials - Style doesn't exists  :  10_Case", false},
        {"unknown style", Wrap(R"(<screen cond="next" title="T"><body style="Body" text="x"/></screen>)"),
         "Tutorials - Style doesn't exists  : Body 10_Case", false},
        {"zone without h", Wrap(R"(<screen cond="next" title="T"><zone x="1" y="2" w="3"/></screen>)"),
         "Tutorials - A zone is missing a mandatory argument for step T 10_Case", false},
        {"tooltip without text", Wrap(R"(<screen cond="next" title="T"><tooltip id="a"/></screen>)"),
         "Tutorials - A tooltip is missing a mandatory argument for step T 10_Case", false},
        {"two unplaced tooltips of one id",
         Wrap(R"(<screen cond="next" title="T"><tooltip id="a" text="1"/><tooltip id="a" text="2"/></screen>)"),
         "Tutorials - This tooltip already has empty coords T 10_Case", false},
        {"category without title", Wrap(R"(<category/>)" + screen),
         "Tutorials - A category without title in 10_Case: the previous category is taken", true},
        {"root that is not rootnode", "<tutorial>" + screen + "</tutorial>", "", false},
        {"empty file", "", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so it sees just the two files written below.
        fs::remove_all(Folder());
        // The good file sorts before the faulty one, so it has already been read when the fault is
        // met and must stay in the catalogue.
        Write("00_Good.xml", kGood);
        Write("10_Case.xml", c.text);
        // This file really exists next to the presets folder. The case that refers to
        // /../outside.preset is therefore rejected because of where the file lies, not because it
        // is absent.
        mDir.Write("outside.preset", "x");
        // Has to be in place before the read, since the lines are logged while the files are
        // parsed.
        testkit::LogCapture log("gui debug\n");
        const TutoCatalogue catalogue = Read();
        const std::vector<std::string> expected = c.accepted ? std::vector<std::string> {"00_Good", "10_Case"}
                                                             : std::vector<std::string> {"00_Good"};
        EXPECT_EQ(Names(catalogue), expected);
        if (c.line.empty())
            EXPECT_FALSE(log.Contains("10_Case"));
        else
            EXPECT_TRUE(log.Contains(c.line)) << c.line;
    }
}

// A category element without a title still marks the catalogue as having categories; its tutorial takes the
// previous category, as with no category element.
TEST_F(CatalogueFixture, ACategoryWithoutTitleCountsAndTheTutorialTakesThePreviousCategory)
{
    Write("1_First.xml", Wrap(R"(<category/><screen cond="next" title="T"/>)"));
    // The untitled category comes after a titled one and cancels it: the tutorial takes the
    // category of the tutorial before it, "Main Panel", and not "Sound".
    Write("2_Second.xml", Wrap(R"(<category title="Sound"/><category/><screen cond="next" title="T"/>)"));
    const TutoCatalogue catalogue = Read();
    ASSERT_EQ(Names(catalogue), (std::vector<std::string> {"1_First", "2_Second"}));
    EXPECT_TRUE(catalogue.hasCategories);
    EXPECT_EQ(catalogue.tutorials[0].category, "Main Panel");
    EXPECT_EQ(catalogue.tutorials[1].category, "Main Panel");
}

TEST_F(CatalogueFixture, AnEmptyOrMissingFolderGivesAnEmptyCatalogue)
{
    // The folder does not exist yet at this first read; it is created below for the second one.
    EXPECT_TRUE(Read().tutorials.empty());
    fs::create_directories(Folder());
    const TutoCatalogue catalogue = Read();
    EXPECT_TRUE(catalogue.tutorials.empty());
    EXPECT_FALSE(catalogue.hasCategories);
}

// Three files are left after the filter. The ending is compared with its case, so Intro.XML is
// out, as are the backup and temporary names. Neither the linked folder nor the linked file is
// followed, although both lead to readable tutorials.
TEST_F(CatalogueFixture, ListingSortsByNameThenPathAndSkipsOtherEndingsLinksAndPipes)
{
    Write("b.xml", kGood);
    Write("a.xml", kGood);
    Write("sub/a.xml", kGood);
    Write("Intro.XML", kGood);
    Write("Intro.xml.bak", kGood);
    Write(".a.xml.tmp", kGood);
    fs::create_directories(mDir.Path() / "elsewhere");
    mDir.Write("elsewhere/linked.xml", kGood);
    fs::create_directory_symlink(mDir.Path() / "elsewhere", Folder() / "link");
    fs::create_symlink(Folder() / "b.xml", Folder() / "c.xml");
    // Opening a pipe for reading blocks until someone writes to it, so the listing has to leave it
    // out by its type; its name would pass.
    ASSERT_EQ(mkfifo((Folder() / "pipe.xml").c_str(), 0600), 0);

    const TutoCatalogue catalogue = Read();
    // Two files may share a name. Both are kept, and the path decides their order: a.xml comes
    // before sub/a.xml.
    ASSERT_EQ(Names(catalogue), (std::vector<std::string> {"a", "a", "b"}));
    EXPECT_EQ(catalogue.tutorials[0].path, (Folder() / "a.xml").string());
    EXPECT_EQ(catalogue.tutorials[1].path, (Folder() / "sub/a.xml").string());
}

TEST_F(CatalogueFixture, RecordsHoldTheFileAsWritten)
{
    // One file with many of the forms that a set and a screen can take. The checks below follow
    // its order, so a changed element here usually means a changed count or index there.
    Write("1_First.xml", Wrap(R"(
        <set>
          <multiple_params param="Cutoff" title="SetToMapped:0.5"/>
          <multiple_params param="Resonance" title="Set:0.25"/>
          <multiple_params param="Cutoff" title="0.5"/>
          <multiple_params param="Unknown" title="Set:1"/>
          <signal dest="Panel" slot="Open" value="1|2"/>
        </set>
        <screen cond="next" title="One" text="Body text" components="Knob;Panel" is-news-tuto="1"
                preset="/Bank/Lead.preset">
          <signal dest="Panel" slot="Close"/>
          <signal dest="Hidden" slot="Close" hide="1"/>
          <body style="image" path="pic.png"/>
          <body style="tips" text="tip" hide="-1"/>
          <zone x="10" y="20" w="30" h="40" id="1"/>
          <zone x="1" y="1" w="1" h="1" hide="-1"/>
          <zone x="5" y="6" w="7" h="8" parent="Knob" offset-y="-3"/>
          <zone x="5" y="6" w="7" h="8" offset-y="9"/>
          <tooltip id="1" text="one\ntwo" x="1" y="2" w="3"/>
          <tooltip id="1" text="free"/>
        </screen>
        <set><multiple_params param="Resonance" title="Set:1"/></set>
        <screen cond="bad" skip="1"/>
        <screen cond="next"/>)"));
    Write("2_Second.xml", Wrap(R"(<category title="Sound"/><screen cond="next" title="S"/>)"));
    Write("3_Third.xml", Wrap(R"(<screen cond="next" title="S"/>)"));

    const TutoCatalogue catalogue = Read();
    ASSERT_EQ(Names(catalogue), (std::vector<std::string> {"1_First", "2_Second", "3_Third"}));
    EXPECT_EQ(catalogue.newsTutoName, "1_First");
    EXPECT_TRUE(catalogue.hasCategories);
    EXPECT_EQ(catalogue.tutorials[0].category, "Main Panel");
    // A titled category stays in force for later files: the third tutorial has none of its own and
    // takes "Sound" from the second. The first has no predecessor to take one from and gets "Main
    // Panel".
    EXPECT_EQ(catalogue.tutorials[1].category, "Sound");
    EXPECT_EQ(catalogue.tutorials[2].category, "Sound");
    // Every known parameter of a set, in reading order; the unknown one is dropped.
    EXPECT_EQ(catalogue.paramIndices, (std::vector<std::int32_t> {kCutoff, kResonance, kCutoff, kResonance}));

    const std::vector<TutoScreen>& screens = catalogue.tutorials[0].screens;
    // Three screens are written and two are kept. The one with skip="1" is dropped before its
    // unknown condition can reject the file.
    ASSERT_EQ(screens.size(), 2u);
    const TutoScreen& first = screens[0];
    EXPECT_EQ(first.preset, "/Bank/Lead.preset");
    // The entry titled "0.5" has neither a Set: nor a SetToMapped: prefix and sets no value here.
    // It still counts in paramIndices above, where it is the third of the four entries.
    ASSERT_EQ(first.params.size(), 2u);
    EXPECT_EQ(first.params[0].paramIndex, kCutoff);
    EXPECT_FLOAT_EQ(first.params[0].value, 0.5f);
    EXPECT_TRUE(first.params[0].setToMapped);
    EXPECT_EQ(first.params[1].paramIndex, kResonance);
    EXPECT_FLOAT_EQ(first.params[1].value, 0.25f);
    EXPECT_FALSE(first.params[1].setToMapped);
    // The signal of the set comes first, followed by the screen's own. The screen's signal with
    // hide="1" is left out.
    ASSERT_EQ(first.signals.size(), 2u);
    EXPECT_EQ(first.signals[0].slot, "Open");
    EXPECT_EQ(first.signals[0].value, "1|2");
    EXPECT_EQ(first.signals[1].slot, "Close");

    const TutoStep& step = first.step;
    EXPECT_EQ(step.title, "One");
    EXPECT_EQ(step.condition, kTutoConditionNext);
    EXPECT_EQ(step.components, "Knob;Panel");
    // The title and text attributes of the screen become the first two texts, and the body
    // elements follow in file order. An image has its path stored as the text. The tips body is
    // kept although it has hide="-1".
    ASSERT_EQ(step.texts.size(), 4u);
    EXPECT_EQ(step.texts[0].style, kTutoStyleTitle);
    EXPECT_EQ(step.texts[1].style, kTutoStyleBody);
    EXPECT_EQ(step.texts[1].text, "Body text");
    EXPECT_EQ(step.texts[2].style, kTutoStyleImage);
    EXPECT_EQ(step.texts[2].text, "pic.png");
    EXPECT_EQ(step.texts[3].style, kTutoStyleTips);
    // Four zones are written; the one with hide="-1" is left out, unlike the body element with the
    // same value.
    ASSERT_EQ(step.zones.size(), 3u);
    EXPECT_EQ(step.zones[0].bounds, juce::Rectangle<int>(10, 20, 30, 40));
    EXPECT_EQ(step.zones[0].id, "1");
    EXPECT_EQ(step.zones[1].parent, "Knob");
    EXPECT_EQ(step.zones[1].offsetY, -3);
    // The file gives this zone offset-y="9" but no parent, and without a parent the offset stays
    // 0.
    EXPECT_EQ(step.zones[2].offsetY, 0);
    ASSERT_EQ(step.tooltips.count("1"), 1u);
    const std::vector<TutoTooltip>& tips = step.tooltips.at("1");
    ASSERT_EQ(tips.size(), 2u);
    // The XML sits in a raw string, so it holds a backslash and an n as two characters. The reader
    // turns them into the real line break expected here.
    EXPECT_EQ(tips[0].text, "one\ntwo");
    // The tooltip gives x, y and w but no h, and its height becomes 1. That is enough to count as
    // placed, whereas the second tooltip has no coordinates at all. One tooltip without
    // coordinates is allowed for an id; a second one rejects the file, as the table of faulty
    // files shows.
    EXPECT_EQ(tips[0].bounds, juce::Rectangle<int>(1, 2, 3, 1));
    EXPECT_FALSE(tips[0].hasNoCoords);
    EXPECT_TRUE(tips[1].hasNoCoords);

    // The set before the skipped screen applies to the screen after it; its title is the tutorial's name.
    const TutoScreen& second = screens[1];
    ASSERT_EQ(second.params.size(), 1u);
    EXPECT_EQ(second.params[0].paramIndex, kResonance);
    EXPECT_EQ(second.step.title, "1_First");
    // The tutorial's name stands in as the step's title, but it is not added to the texts as a
    // title line.
    EXPECT_TRUE(second.step.texts.empty());
}

// Unlike the faulty files above, these errors leave the reader as exceptions, so no catalogue is
// returned. Code that calls the reader must be ready to catch them.
TEST_F(CatalogueFixture, DescriptionErrorsEndTheRead)
{
    // The cases are a parameter entry without its param or its title, a signal without dest, a
    // flag and an offset that are not numbers, a body without text, and a skip expression that
    // breaks off. The zone names a parent because the offset has no effect without one.
    const char* cases[] = {
        R"(<set><multiple_params title="Set:1"/></set><screen cond="next"/>)",
        R"(<set><multiple_params param="Cutoff"/></set><screen cond="next"/>)",
        R"(<set><signal slot="Open"/></set><screen cond="next"/>)",
        R"(<screen cond="next" is-news-tuto="yes"/>)",
        R"(<screen cond="next"><zone x="1" y="1" w="1" h="1" parent="P" offset-y="up"/></screen>)",
        R"(<screen cond="next"><body style="body"/></screen>)",
        R"(<screen cond="next" skip="1+"/>)",
    };
    for (const char* inner : cases)
    {
        SCOPED_TRACE(inner);
        fs::remove_all(Folder());
        Write("a.xml", Wrap(inner));
        EXPECT_ANY_THROW(Read());
    }
}

TEST(TutorialTitleTests, NumericPrefixesAreHidden)
{
    // The name is split at underscores, and the second part is the title when the first begins
    // with a number. A leading space, a sign or trailing letters do not prevent this: " -3_Neg_X"
    // gives "Neg" and "4x_Odd" gives "Odd". A number too large for a 32-bit integer does not count
    // as one, so "99999999999_Big" keeps its first part. "7" has no second part and stays as it
    // is.
    const std::pair<const char*, const char*> cases[] = {
        {"2_Bass", "Bass"},
        {"10_Arp", "Arp"},
        {"Intro_Part_Two", "Intro"},
        {"7", "7"},
        {" -3_Neg_X", "Neg"},
        {"4x_Odd", "Odd"},
        {"99999999999_Big", "99999999999"},
        {"__", ""},
        {"Ableton Live", "Ableton Live"},
    };
    for (const auto& [name, title] : cases)
        EXPECT_EQ(TutoTitleFromName(name), title) << name;
}

TEST(TutorialZoneTests, ScaledBoundsContainTheScaledRectangle)
{
    TutoZone zone;
    zone.bounds = {3, 5, 10, 7};
    zone.UpdateScaledBounds(1.5f);
    // The edges are scaled and then rounded outwards. Left 3 becomes 4.5 and then 4, top 5 becomes
    // 7.5 and then 7, right 13 becomes 19.5 and then 20, and bottom 12 becomes exactly 18. That
    // gives a width of 16 and a height of 11.
    EXPECT_EQ(zone.scaledBounds, juce::Rectangle<int>(4, 7, 16, 11));
    // Scaling starts from the unscaled bounds again and not from the last result, so a factor of 1
    // brings back the original rectangle without rounding errors adding up.
    zone.UpdateScaledBounds(1.0f);
    EXPECT_EQ(zone.scaledBounds, zone.bounds);
}
