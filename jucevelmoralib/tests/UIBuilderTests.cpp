/*
 * Feeds small XML GUI descriptions to a TestBuilder and checks the constants, styles, templates,
 * actions and error texts that result. Most tests create a Resources folder, a FakePresetManager
 * and then a builder, set flags or parameters on the builder, run the build, and read its context
 * afterwards. Failures are compared through ErrorText, which drops the trailing source location.
 * Tables that the builder empties at the end of a build are observed from inside it, by a subclass
 * that overrides the components step. Many tests are tables of cases in which an empty error
 * string means the build must succeed.
 */
#include "BrowserTestSupport.h"
#include "BuilderFixture.h"

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/actions/Layout.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/widgets/MessageManager.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "basictools/xml_tools.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
using buildertest::FakePresetManager;
using buildertest::Resources;
using buildertest::TestBuilder;

// The last error without the exception's location suffix.
std::string ErrorText(const TestBuilder& builder)
{
    // A reference avoids one copy here, but the function returns by value, so the result does not
    // depend on the builder's lifetime.
    const std::string& text = builder.GetLastError();
    const size_t location = text.rfind('(');
    // The order of the two tests matters: an empty text has no parenthesis, so the first test ends
    // the evaluation before back() would be called on an empty string. For example "Bad
    // value(f:1)" becomes "Bad value", while "[XML] (0) Node" stays whole because it does not end
    // in a parenthesis.
    return location == std::string::npos || text.back() != ')' ? text : text.substr(0, location);
}

double Double(const TestBuilder& builder, const std::string& name)
{
    // at() throws when the name is missing, so an undefined constant fails the test instead of
    // reading as 0. Tests that expect absence use count() instead.
    return builder.GetContext().mDoubleConstants.at(name);
}

const std::string& String(const TestBuilder& builder, const std::string& name)
{
    // The reference points into the builder's own map, so use it while the builder is alive and
    // the entry is still there.
    return builder.GetContext().mStringConstants.at(name);
}
} // namespace

// The components come first in the file and the constants last, yet the style's width names W. The
// build can succeed only if the constants are read before they are needed.
TEST(UIBuilderTests, SectionsAreReadInTheirFixedOrderWhateverTheFileOrder)
{
    Resources resources;
    FakePresetManager presets;
    TestBuilder builder(&presets);
    EXPECT_TRUE(resources.Build(builder, R"(<gui><components/><predefined-styles><predefined-style title="S" w="W"/>
        </predefined-styles><constants><double name="W" value="100"/><double name="H" value="W/2"/></constants>
        <constants><double name="IGNORED" value="1"/></constants></gui>)"));
    // H is an expression over an earlier constant of the same section: W/2 = 100/2 = 50.
    EXPECT_EQ(Double(builder, "H"), 50.0);
    // A second constants section is skipped, not merged: the first one found is the one that
    // counts.
    EXPECT_EQ(builder.GetContext().mDoubleConstants.count("IGNORED"), 0u);
    EXPECT_TRUE(builder.GetLastError().empty());
    // The name of the file being read is cleared once the build ends, so a later error cannot be
    // reported against an old file.
    EXPECT_TRUE(builder.GetCurrentDescriptionFile().empty());
}

TEST(UIBuilderTests, BuiltInMacrosDescribeTheProductAndHost)
{
    Resources resources;
    FakePresetManager presets;
    presets.mSoundDesign = true;
    TestBuilder builder(&presets);
    // The host flag and the sound design flag are set before the build, because the macros are
    // defined while it runs and are not refreshed by a later change.
    builder.mHosted = true;
    ASSERT_TRUE(resources.Build(builder, "<gui><components/></gui>"));
    EXPECT_EQ(Double(builder, "__HOSTED__"), 1.0);
    EXPECT_EQ(Double(builder, "SOUND_DESIGN_MODE"), 1.0);
    EXPECT_FALSE(String(builder, "PRODUCT_NAME").empty());
    // No browser controller was given to the preset manager here, so the instrument count is left
    // undefined rather than set to 0.
    EXPECT_EQ(builder.GetContext().mDoubleConstants.count("INSTRUMENTS_NB"), 0u);
    // The layout macros exist even though the GUI places no component. Double() would throw if one
    // of them were undefined.
    for (const char* layout : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        EXPECT_EQ(Double(builder, layout), 0.0) << layout;
}

// The browser's instruments (and the placeholder entry) and their variation slots; the part GUIs leave both out.
TEST(UIBuilderTests, TheMainGuiCountsTheBrowsersInstrumentsAndTheirVariations)
{
    // Declared first and so destroyed last: the folder outlives the preset manager and the
    // builders that work with the browser started in it.
    const testkit::TempDir folder;
    Resources resources;
    FakePresetManager presets;
    presets.SetPresetBrowserController(dbtest::StartBrowser(folder.Path()));
    // Index 0 builds the main GUI and index 1 a part GUI. Both use the same preset manager, so the
    // index alone decides whether the counts are defined.
    for (const int index : {0, 1})
    {
        TestBuilder builder(&presets, nullptr, index);
        ASSERT_TRUE(resources.Build(builder, "<gui><components/></gui>")) << builder.GetLastError();
        const auto& doubles = builder.GetContext().mDoubleConstants;
        if (index != 0)
        {
            EXPECT_EQ(doubles.count("INSTRUMENTS_NB"), 0u);
            EXPECT_EQ(doubles.count("VARIATIONS_NB"), 0u);
            continue;
        }
        EXPECT_EQ(Double(builder, "INSTRUMENTS_NB"), 2.0);
        EXPECT_EQ(Double(builder, "VARIATIONS_NB"), 2.0);
    }
}

TEST(UIBuilderTests, ConstantsOfThreeKindsFollowTheirRules)
{
    struct Case
    {
        const char* constants;
        int syntaxVersion;
        const char* error; // empty: builds
    };
    // Names may not be empty or start with a minus or a digit. A duplicate is an error unless the
    // later element carries ignore-if-exists. Syntax version 1 refuses a name that merely contains
    // BLOCK_IDX, as MY_BLOCK_IDX_2 does, while version 2 accepts that name and refuses the exact
    // one.
    const Case cases[] = {
        {R"(<double name="-X" value="1"/>)", 1, "Constants can't begin with a '-' or a number: -X"},
        {R"(<double name="2X" value="1"/>)", 1, "Constants can't begin with a '-' or a number: 2X"},
        {R"(<double name="" value="1"/>)", 1, "Constants can't begin with a '-' or a number: "},
        {R"(<double name="A" value="1"/><double name="A" value="2" ignore-if-exists="1"/>)", 1, ""},
        {R"(<color name="A" value="FF000000"/><color name="A" value="FF000000"/>)", 1,
         "Color constant A already exists !"},
        {R"(<string name="MY_BLOCK_IDX_2" value="x"/>)", 1,
         "Constant MY_BLOCK_IDX_2 conflicts with macro BLOCK_IDX reserved by ParamBlockSelector."},
        {R"(<string name="MY_BLOCK_IDX_2" value="x"/>)", 2, ""},
        {R"(<string name="BLOCK_IDX" value="x"/>)", 2, "Constant BLOCK_IDX is reserved by ParamBlockSelector."},
        {R"(<double name="V"/>)", 1, "Attribute (value) required not defined"},
        {R"(<double value="1"/>)", 1, "Attribute (name) required not defined"},
        {R"(<string name="S" value="${NOPE}"/>)", 2, "In string \"${NOPE}\", constant not found: NOPE"},
    };
    // Each case gets its own folder and builder, so a constant declared by one case cannot collide
    // with the same name in the next.
    for (const Case& c : cases)
    {
        Resources resources;
        FakePresetManager presets;
        TestBuilder builder(&presets);
        const bool built = resources.Build(builder, "<gui syntax_version=\"" + std::to_string(c.syntaxVersion) +
                                                        "\"><constants>" + c.constants +
                                                        "</constants><components/></gui>");
        // The expected text is put together here because each failure in this table arises in the
        // main file and shares the same prefix.
        const std::string expected = *c.error == '\0'
                                         ? std::string()
                                         : std::string("[XML] Error on parse file main_gui.xml : ") + c.error;
        EXPECT_EQ(built, *c.error == '\0') << c.constants;
        EXPECT_EQ(ErrorText(builder), expected) << c.constants;
    }
}

TEST(UIBuilderTests, StringConstantsResolveAndTheFirstValueStays)
{
    Resources resources;
    FakePresetManager presets;
    TestBuilder builder(&presets);
    // AB becomes "a" + "b" = "ab" and the later "zz" is ignored. The loop declares S once for x
    // and once for y; ignore-if-exists keeps the first value, so S stays "x".
    ASSERT_TRUE(resources.Build(builder, R"(<gui syntax_version="2"><constants><string name="A" value="a"/>
        <string name="AB" value="${A}b"/><string name="AB" value="zz" ignore-if-exists="1"/>
        <for src="i" in="x,y"><string name="S" value="${i}" ignore-if-exists="1"/></for></constants><components/>
        </gui>)"));
    EXPECT_EQ(String(builder, "AB"), "ab");
    EXPECT_EQ(String(builder, "S"), "x");
    // The loop variable is gone after the loop and does not remain as a string constant.
    EXPECT_EQ(builder.GetContext().mStringConstants.count("i"), 0u);
}

TEST(UIBuilderTests, AnUnknownConstantElementLogsAndTheBuildAnswersFalse)
{
    // The capture starts before the build so that it sees what the build logs.
    testkit::LogCapture log("gui debug\n");
    Resources resources;
    FakePresetManager presets;
    TestBuilder builder(&presets);
    // An unknown constant element is softer than an exception: the build answers false, but no
    // last error is set and the elements after it are still read. That is why D, which follows the
    // integer element, has its value.
    EXPECT_FALSE(resources.Build(builder, R"(<gui><constants><integer name="N" value="1"/><double name="D"
        value="2"/></constants><components/></gui>)"));
    EXPECT_EQ(Double(builder, "D"), 2.0);
    EXPECT_TRUE(builder.GetLastError().empty());
    EXPECT_EQ(log.Starting("UIBuilderConstants.cpp").size(), 1u);
    EXPECT_TRUE(log.Contains("[XML] Constants Node not existing integer title = N"));
}

TEST(UIBuilderTests, ParameterDependentConstantsTakeTheValueOfTheCurrentItem)
{
    Resources resources;
    FakePresetManager presets;
    TestBuilder builder(&presets);
    // The second argument is the current item, counted from 0. Item 1 is "b", so the second v of
    // each constant is taken: 20 for D and "y" for S.
    builder.mParams.mParameters[7] = buildertest::Items({"a", "b", "c"}, 1);
    ASSERT_TRUE(resources.Build(builder, R"(<gui><constants><double name="D" param="7"><v val="10"/><v val="20"/><v
        val="30"/></double><string name="S" param="7"><v val="x"/><v val="y"/><v val="z"/></string></constants>
        <components/></gui>)"));
    EXPECT_EQ(Double(builder, "D"), 20.0);
    EXPECT_EQ(String(builder, "S"), "y");

    // Two values for three items are refused even though the current item, 1, has a value. The
    // number of v elements must match the number of items exactly.
    TestBuilder mismatch(&presets);
    mismatch.mParams.mParameters[7] = buildertest::Items({"a", "b", "c"}, 1);
    EXPECT_FALSE(resources.Build(mismatch, R"(<gui><constants><double name="D" param="7"><v val="10"/><v val="20"/>
        </double></constants><components/></gui>)"));
    EXPECT_EQ(ErrorText(mismatch), "[XML] Error on parse file main_gui.xml : Number of values node of constant D "
                                   "doesn't match with nb of discrete values of param 7 : 2 vs 3 ");
}

TEST(UIBuilderTests, AWholeItemListTextBecomesTheParameterItemNames)
{
    Resources resources;
    FakePresetManager presets;
    TestBuilder builder(&presets);
    builder.mParams.mParameters[7] = buildertest::Items({"Saw", "Square"}, 0);
    // The raw string needs its own delimiter x, because item_list(7) followed by a quote contains
    // the sequence that ends a plain raw string. The replacement needs the whole value to match:
    // one leading "x " or one trailing space leaves the text as written.
    ASSERT_TRUE(resources.Build(builder, R"x(<gui><constants><string name="ITEMS" value="item_list(7)"/>
        <string name="AROUND" value="x item_list(7)"/><string name="AFTER" value="item_list(7) "/>
        </constants><components/></gui>)x"))
        << builder.GetLastError();
    EXPECT_EQ(String(builder, "ITEMS"), "Saw,Square");
    EXPECT_EQ(String(builder, "AROUND"), "x item_list(7)");
    EXPECT_EQ(String(builder, "AFTER"), "item_list(7) ");

    TestBuilder continuous(&presets);
    // A parameter with an empty item list stands for a continuous one, for which item_list has no
    // names to give and the build fails.
    continuous.mParams.mParameters[8] = buildertest::Items({}, 0);
    EXPECT_FALSE(resources.Build(continuous, R"x(<gui><constants><string name="ITEMS" value="item_list(8)"/>
        </constants><components/></gui>)x"));
    EXPECT_EQ(
        ErrorText(continuous),
        "[XML] Error on parse file main_gui.xml : item_list(param) needs a discrete parameter. 8 is not discrete.");
}

TEST(UIBuilderTests, FailuresEndTheBuildWithTheirTextAndANewBuilderBuildsAgain)
{
    struct Case
    {
        const char* name;
        const char* main;
        const char* error;
    };
    // The name of the file in each text shows where the fault was found: an include cycle is
    // reported against the file that was included again, not against the main file. A template
    // that uses itself is stopped by a nesting limit, and a loop step of 0 is refused because it
    // would never reach its end.
    const Case cases[] = {
        {"missing components", "<gui><constants/></gui>",
         "[XML] Error on parse file main_gui.xml : Node (components) required not defined "},
        {"empty file", "", "[XML] Error on parse file main_gui.xml : Node (rootnode) required not defined "},
        {"malformed XML", "<gui><components></gui>", "[XML] Error on parse file main_gui.xml : "},
        {"unknown tag", R"(<gui><components><blinkenlight title="K"/></components></gui>)",
         "[XML] Error on parse file main_gui.xml : [XML] (0) Node not existing blinkenlight title = K"},
        {"missing title", R"(<gui><components><knob/></components></gui>)",
         "[XML] Error on parse file main_gui.xml : knob: Attribute (title) required not defined. Parent: "},
        {"inc 0", R"(<gui><constants><for src="i" from="0" to="3" inc="0"/></constants><components/></gui>)",
         "[XML] Error on parse file main_gui.xml : <for>: src needs 'inc' of 1 or more"},
        {"include cycle",
         R"(<gui><sharedcomponents><predef-xml-file filename="a.xml"/></sharedcomponents><components/></gui>)",
         "[XML] Error on parse file a.xml : Include cycle: "},
        {"constants file including itself",
         R"(<gui><constants><xmlfile filename="self.xml"/></constants><components/></gui>)",
         "[XML] Error on parse file self.xml : Include cycle: "},
        {"template cycle", R"(<gui><templates><template id="T"><template:T/></template></templates>
            <components><template:T/></components></gui>)",
         "[XML] Error on parse file main_gui.xml : Nesting too deep: template:T"},
        {"connect to nobody", R"(<gui><components/><actions><connect signal="s" src="nobody" slot="t" dest="x"/>
            </actions></gui>)",
         "[XML] Error on parse file main_gui.xml : 'nobody' not found in components and actions."},
        {"unknown action", R"(<gui><components/><actions><blink title="b"/></actions></gui>)",
         "[XML] Error on parse file main_gui.xml : Actions - Node not existing blink title = b"},
        {"unknown shared component", R"(<gui><sharedcomponents><messagemanager x="0" y="0" w="10" h="10"/>
            <messagemanager x="0" y="0" w="10" h="10"/></sharedcomponents>
            <components/></gui>)",
         "[XML] Error on parse file main_gui.xml : Can't have both \"text_tooltip\" and \"messagemanager\"."},
    };
    for (const Case& c : cases)
    {
        Resources resources;
        // a.xml and b.xml include each other, so main, a, b, a closes the circle on a.xml. The
        // files are written for all cases, though just the cycle cases refer to them.
        resources.Write("a.xml",
                        R"(<f><predefined-styles><predef-xml-file filename="b.xml"/></predefined-styles></f>)");
        resources.Write("b.xml",
                        R"(<f><predefined-styles><predef-xml-file filename="a.xml"/></predefined-styles></f>)");
        resources.Write("self.xml", R"(<f><constants><xmlfile filename="self.xml"/></constants></f>)");
        FakePresetManager presets;
        TestBuilder builder(&presets);
        EXPECT_FALSE(resources.Build(builder, c.main)) << c.name;
        // The expected text is compared as a prefix, since some messages go on with details such
        // as the parser's own words or the chain of files. A shorter actual text still fails the
        // comparison.
        EXPECT_EQ(ErrorText(builder).substr(0, std::string(c.error).size()), c.error) << c.name;

        // A new builder on the same preset manager and folder must succeed, which shows that a
        // failed build leaves no state behind that blocks the next one.
        TestBuilder next(&presets);
        EXPECT_TRUE(resources.Build(next, "<gui><components/></gui>")) << c.name;
    }
}

TEST(UIBuilderTests, AMissingMainFileIsReportedWithoutBuilding)
{
    Resources resources;
    FakePresetManager presets;
    TestBuilder builder(&presets);
    const std::string missing = (resources.Path() / "none_gui.xml").string();
    // BuildUI is called directly with a path to a file that was not written.
    EXPECT_FALSE(builder.BuildUI(missing, "", "", false, nullptr));
    // This text is compared whole, without ErrorText: it carries no location suffix and no "Error
    // on parse file" prefix, because parsing never started.
    EXPECT_EQ(builder.GetLastError(), "[XML] File not existing " + missing);
}

TEST(UIBuilderTests, SharedComponentsAcceptATextTooltipAfterTheMessageManager)
{
    struct Case
    {
        const char* shared;
        bool builds;
    };
    // Order decides: a text tooltip may follow the message manager, but a message manager after a
    // tooltip is refused. An unknown element such as foo does not fail the build, whereas a parent
    // name that cannot be found does.
    const Case cases[] = {
        {R"(<messagemanager x="0" y="0" w="10" h="10"/><text_tooltip/>)", true},
        {R"(<text_tooltip/><messagemanager x="0" y="0" w="10" h="10"/>)", false},
        {"<foo/><dialog_midi_assign/>", true},
        {R"(<messagemanager parent="Nowhere" x="0" y="0" w="10" h="10"/>)", false},
    };
    for (const Case& c : cases)
    {
        Resources resources;
        FakePresetManager presets;
        TestBuilder builder(&presets);
        EXPECT_EQ(resources.Build(builder, std::string("<gui><sharedcomponents>") + c.shared +
                                               "</sharedcomponents><components/></gui>"),
                  c.builds)
            << c.shared << " " << builder.GetLastError();
    }
}

TEST(UIBuilderTests, TheMessageBarTakesTheSlotViewFlagOfTheContext)
{
    for (const bool slotView : {false, true})
    {
        Resources resources;
        FakePresetManager presets;
        TestBuilder builder(&presets);
        // Set before the build, because the message bar takes the flag when it is created.
        builder.GetContext().mSlotView = slotView;
        ASSERT_TRUE(resources.Build(builder, R"(<gui><sharedcomponents><messagemanager x="0" y="0" w="10" h="10"/>
            </sharedcomponents><components/></gui>)"))
            << builder.GetLastError();
        // The context holds the bar through a more general type, so the cast also checks its
        // class. The result is null if the bar is missing or of another class, and the assertion
        // below stops the test before it is dereferenced.
        const auto* bar = dynamic_cast<const JuceVelmoraLib::MessageManager*>(builder.GetContext().mMessageManager);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->mSlotView, slotView);
    }
}

TEST(UIBuilderTests, UsedComponentsAreRecordedOnceSortedOnOneLine)
{
    Resources resources;
    FakePresetManager presets;
    TestBuilder builder(&presets);
    // The option has to be set before the build, since the file is written as part of it.
    builder.SetOptions(4);
    // The tooltip appears twice and before the dialog in the source, so the expected line shows
    // both the removal of duplicates and the sorting. The result of the build is left unchecked
    // because the written file is what matters here.
    resources.Build(builder, R"(<gui><sharedcomponents><text_tooltip/><dialog_midi_assign/><text_tooltip/>
        </sharedcomponents><components/></gui>)");
    // The file is named after the main GUI file and lies beside it. Each name is followed by a
    // comma, the last one included.
    EXPECT_EQ(testkit::ReadFile(resources.Path() / "usedcomponents_main_gui.csv"), "dialog_midi_assign,text_tooltip,");
}

TEST(UIBuilderTests, PredefinedStylesInheritAndMergeTheirAttributes)
{
    Resources resources;
    FakePresetManager presets;
    resources.Write("main_gui.xml", R"(<gui><predefined-styles><predefined-style title="Base" a="1" b="2"><x/>
        </predefined-style><predefined-style title="Big:Base" b="3" c="4"><y/></predefined-style>
        <predefined-style title="Bigger:Big" d="5"/></predefined-styles><components/></gui>)");
    // The table serves while the build runs: read it from the components section.
    struct Probe : TestBuilder
    {
        using TestBuilder::TestBuilder;
        // Replaces the building of components with a look at the style table. By this step the
        // styles are complete, and their nodes still belong to loaded documents. Returning true
        // lets the build finish normally.
        bool BuildComponentsNode(const Node*, SmartComponent*, int) override
        {
            for (const char* name : {"Big", "Bigger"})
            {
                std::string text;
                const Node* style = GetContext().mPredefinedStyles.at(name);
                // Names and values are built from pointer and length, so the text does not rely on
                // the parser having put a terminating zero after each one.
                for (const auto* a = style->first_attribute(); a != nullptr; a = a->next_attribute())
                    text += std::string(a->name(), a->name_size()) + "=" + std::string(a->value(), a->value_size()) +
                            " ";
                for (const Node* child = style->first_node(); child != nullptr; child = child->next_sibling())
                    text += std::string(child->name(), child->name_size()) + " ";
                mSeen.push_back(text);
            }
            // Base has no parent, so it keeps its title attribute. The merged styles checked above
            // show no title in their text.
            mBaseTitle = GetContext().mPredefinedStyles.at("Base")->first_attribute("title") != nullptr;
            return true;
        }
        std::vector<std::string> mSeen;
        bool mBaseTitle = false;
    };
    Probe probe(&presets);
    ASSERT_TRUE(probe.BuildUI(resources.Main(), "", "", false, nullptr)) << probe.GetLastError();
    // Big has its own c=4 and b=3 and takes a=1 from Base; its own b wins over the inherited 2.
    // Bigger adds d=5 to what Big already merged, so inheritance works over several levels.
    // Inherited children come before the style's own, hence x before y.
    EXPECT_EQ(probe.mSeen, (std::vector<std::string> {"c=4 b=3 a=1 x y ", "d=5 c=4 b=3 a=1 x y "}));
    EXPECT_TRUE(probe.mBaseTitle);
    // The table points to nodes that the loaded documents own, so it has to be emptied when the
    // build releases them.
    EXPECT_TRUE(probe.GetContext().mPredefinedStyles.empty()) << "the table outlived its documents";
}

TEST(UIBuilderTests, PredefinedStyleFaultsCarryTheirMessages)
{
    struct Case
    {
        const char* styles;
        const char* error;
    };
    // A title is split at its first colon: "A:B:C" asks for a parent named "B:C", and "A:" for one
    // with an empty name, which leaves the gap in the message. An if without positive_or_negative
    // refuses 2, and with it still refuses -1.
    const Case cases[] = {
        {R"(<predefined-style title="A:"/>)", "Style     not found in predefined styles so A can't inherits from"},
        {R"(<predefined-style title="A:B:C"/>)",
         "Style    B:C not found in predefined styles so A can't inherits from"},
        {R"(<predefined-style title="A"/><predefined-style title="A"/>)",
         "Style    A already found    in predefined styles"},
        {R"(<predefined-style/>)", "Attribute (title) required not defined"},
        {R"(<knob/>)", "predefined-styles    - Node not existing    knob"},
        {R"(<if constant="2"><predefined-style title="A"/></if>)", "<if>: constant must evaluate to 0 or 1."},
        {R"(<if constant="-1" positive_or_negative="1"/>)", "<if>: constant must evaluate to 0 or 1."},
        {R"(<if/>)", "if: Attribute (constant) required not defined"},
        {R"(<array><replace src="Q" from="1" to="1"/></array>)", "Node (predefined-styles) required not defined "},
    };
    for (const Case& c : cases)
    {
        Resources resources;
        FakePresetManager presets;
        TestBuilder builder(&presets);
        EXPECT_FALSE(resources.Build(builder, std::string(R"(<gui><constants><string name="Q" value=""/></constants>
            <predefined-styles>)") + c.styles + "</predefined-styles><components/></gui>"))
            << c.styles;
        EXPECT_EQ(ErrorText(builder), std::string("[XML] Error on parse file main_gui.xml : ") + c.error) << c.styles;
    }
}

TEST(UIBuilderTests, StyleLoopsConditionsAndArraysDeclareWithTheirValues)
{
    struct Probe : TestBuilder
    {
        using TestBuilder::TestBuilder;
        // Records the styles during the build, since the table is empty once it ends.
        bool BuildComponentsNode(const Node*, SmartComponent*, int) override
        {
            // The entries are listed in the order of the table, not of the document. A style
            // without a w attribute yields an empty text, which avoids making a string from a null
            // pointer.
            for (const auto& entry : GetContext().mPredefinedStyles)
                mNames.push_back(
                    entry.first + "=" +
                    std::string(entry.second->first_attribute("w") ? entry.second->first_attribute("w")->value() : ""));
            return true;
        }
        std::vector<std::string> mNames;
    };
    Resources resources;
    FakePresetManager presets;
    Probe probe(&presets);
    resources.Write("main_gui.xml", R"(<gui syntax_version="2"><constants><string name="X" value=""/></constants>
        <predefined-styles><for src="i" from="1" to="2"><predefined-style title="S${i}" w="${i}0" u="${UNKNOWN}"/>
        </for><if constant="2" positive_or_negative="1"><predefined-style title="P" w="p"/></if><if
        constant="0.9"><predefined-style title="Q"/></if><array><replace src="X" from="a" to="b"/><predefined-styles>
        <predefined-style title="A${X}" w="${X}"/></predefined-styles></array></predefined-styles><components/></gui>)");
    ASSERT_TRUE(probe.BuildUI(resources.Main(), "", "", false, nullptr)) << probe.GetLastError();
    // The loop includes both ends, giving S1 with "1" + "0" = 10 and S2 with 20. The if with 2
    // passes thanks to positive_or_negative, while 0.9 counts as false, so Q is absent. The array
    // declares its style once for a and once for b. The unknown constant in u does not stop the
    // build.
    EXPECT_EQ(probe.mNames, (std::vector<std::string> {"Aa=a", "Ab=b", "P=p", "S1=10", "S2=20"}));
}

TEST(UIBuilderTests, IncludedFilesCheckTheirSyntaxVersionAndReportAgainstTheirOwnName)
{
    struct Case
    {
        const char* mainVersion;
        const char* included;
        const char* error; // empty: builds
    };
    // A file without a syntax_version counts as version 1, so it fits a main file that also has
    // none but not one of version 2. Sections an included file does not need to have, such as
    // other, are accepted, while an empty file is a failure.
    const Case cases[] = {
        {"", R"(<f><predefined-styles><predefined-style title="S"/></predefined-styles></f>)", ""},
        {"", "<f><other/></f>", ""},
        {R"( syntax_version="2")", "<f/>",
         "[XML] Error on parse file styles.xml : The file has an incompatible syntax version.\n  main_gui.xml uses "
         "version 2.\n  styles.xml uses version 1.\n"},
        {"", "", "[XML] Error on parse file styles.xml : Failed to read file "},
        {"", R"(<f><predefined-styles><knob/></predefined-styles></f>)",
         "[XML] Error on parse file styles.xml : predefined-styles    - Node not existing    knob"},
        {"", R"(<f><constants><double name="X"/></constants></f>)",
         "[XML] Error on parse file styles.xml : Attribute (value) required not defined"},
    };
    for (const Case& c : cases)
    {
        Resources resources;
        resources.Write("styles.xml", c.included);
        FakePresetManager presets;
        TestBuilder builder(&presets);
        const bool built = resources.Build(builder, std::string("<gui") + c.mainVersion +
                                                        R"(><sharedcomponents><predef-xml-file filename="styles.xml"/>
            </sharedcomponents><components/></gui>)");
        EXPECT_EQ(built, *c.error == '\0') << c.included;
        // Compared as a prefix, because the message about a file that cannot be read goes on after
        // the expected text.
        EXPECT_EQ(ErrorText(builder).substr(0, std::string(c.error).size()), c.error) << c.included;
    }
}

TEST(UIBuilderTests, IncludedFilesPassTheImageManagersCaseCheckWhenItIsOn)
{
    // "link/../styles.xml" opens through the link, while its written path names a file that is not there:
    // only the case check, which walks the path as written, refuses it.
    Resources resources;
    // Writing this file brings deep/dir into being, which the link needs as its target.
    resources.Write("deep/dir/keep.txt", "");
    resources.Write("deep/styles.xml", "<f/>");
    // Following the link, "link/.." is the parent of deep/dir, so the file opens as
    // deep/styles.xml. Read purely as text, the same path means styles.xml in the top folder,
    // which does not exist.
    std::filesystem::create_directory_symlink(resources.Path() / "deep" / "dir", resources.Path() / "link");
    const std::string main = R"(<gui><sharedcomponents><predef-xml-file filename="link/../styles.xml"/>
        </sharedcomponents><components/></gui>)";
    auto* images = JuceVelmoraLib::VelmoraImageManager::GetInstance();
    // The image manager is shared by the whole process, so the check must be switched off again on
    // every way out of the test. The destructor does this even if an expectation throws.
    struct CheckOff
    {
        JuceVelmoraLib::VelmoraImageManager* images;
        ~CheckOff()
        {
            images->SetCaseCheckEnabled(false);
            // The qualified name picks the Clear of the CaseChecker base, whatever Clear the
            // manager itself may declare.
            images->CaseChecker::Clear();
        }
    } restore {images};

    for (const bool check : {false, true})
    {
        // The same main file is built twice and only the switch changes, so the refusal in the
        // second round comes from the case check alone.
        images->SetCaseCheckEnabled(check);
        FakePresetManager presets;
        TestBuilder builder(&presets);
        EXPECT_EQ(resources.Build(builder, main), !check) << builder.GetLastError();
        if (check)
        {
            EXPECT_NE(ErrorText(builder).find("Internal error: path doesn't exist: "), std::string::npos)
                << builder.GetLastError();
        }
    }
}

TEST(UIBuilderTests, TemplateFilesAndMissingIncludesAreReported)
{
    struct Case
    {
        const char* shared;
        const char* error;
    };
    // A missing file is reported in the same words for both kinds of include, even for
    // predef-xml-file. The error names the included file when its content or absence is at fault,
    // and the main file when the filename attribute is missing.
    const Case cases[] = {
        {R"(<template-xml-file filename="t.xml"/>)", ""},
        {R"(<template-xml-file filename="none.xml"/>)",
         "[XML] Error on parse file none.xml : template-xml-file: File none.xml not found"},
        {R"(<predef-xml-file filename="none.xml"/>)",
         "[XML] Error on parse file none.xml : template-xml-file: File none.xml not found"},
        {R"(<template-xml-file filename="notemplates.xml"/>)",
         "[XML] Error on parse file notemplates.xml : template-xml-file: No node templates found"},
        {R"(<template-xml-file/>)",
         "[XML] Error on parse file main_gui.xml : Attribute (filename) required not defined"},
    };
    for (const Case& c : cases)
    {
        Resources resources;
        resources.Write("t.xml", R"(<f><constants><string name="LABEL" value="hi"/></constants><templates><template
            id="T"/></templates></f>)");
        resources.Write("notemplates.xml", "<f/>");
        FakePresetManager presets;
        TestBuilder builder(&presets);
        // The components use template T in every case, and t.xml is the file that defines it. In
        // the other cases the include fails first, so the missing template is not what gets
        // reported.
        const bool built = resources.Build(builder,
                                           std::string("<gui><sharedcomponents>") + c.shared +
                                               "</sharedcomponents><components><template:T/></components></gui>");
        EXPECT_EQ(built, *c.error == '\0') << c.shared;
        EXPECT_EQ(ErrorText(builder), c.error) << c.shared;
    }
}

TEST(UIBuilderTests, TemplatesSectionAcceptsTemplateFilesThroughTheSameHandler)
{
    Resources resources;
    resources.Write("t.xml", R"(<f><templates><template id="T"/></templates></f>)");
    FakePresetManager presets;
    TestBuilder builder(&presets);
    EXPECT_TRUE(resources.Build(builder, R"(<gui><templates><template-xml-file filename="t.xml"/></templates>
        <components><template:T/></components></gui>)"))
        << builder.GetLastError();
    // Like the styles, the templates are dropped at the end of the build, although the components
    // could use them while it ran.
    EXPECT_TRUE(builder.GetContext().mComponentTemplates.empty());
}

namespace
{
// Counts the actions alive.
struct CountedAction : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
{
    // The counter rises here and falls in the destructor, so an action that is created but not
    // deleted leaves it above zero.
    explicit CountedAction(const std::string& name) : ISmartComponentListener(name) { ++sAlive; }
    ~CountedAction() override { --sAlive; }
    // One counter for the whole process. The test needs it to be back at 0 after each case, or the
    // next case would start from a wrong count.
    static inline int sAlive = 0;
};

struct ActionBuilder : TestBuilder
{
    using TestBuilder::TestBuilder;
    JuceVelmoraLib::DeclarativeUI::ISmartComponentListener* CreateAction(const Node*, const std::string& tag,
                                                                         const std::string& title) override
    {
        // The caller takes over the new action. A null result for other tags means that no action
        // is made, and the test below shows that the build accepts this for tuto_action.
        return tag == "counted" ? new CountedAction(title) : nullptr;
    }
};
} // namespace

TEST(UIBuilderTests, ActionsBelongToTheBuilderAndARefusedTitleLeaksNothing)
{
    struct Case
    {
        const char* actions;
        const char* error;
    };
    // A title must be new among the actions and must not be the name of a component either. "View
    // Component" is already taken although the components section is empty.
    const Case cases[] = {
        {R"(<counted title="a"/><counted title="b"/><tuto_action title="t"/>)", ""},
        {R"(<counted title="a"/><counted title="a"/>)", "ComponentListener a already found."},
        {R"(<counted title="View Component"/>)", "Name already used for component View Component."},
    };
    for (const Case& c : cases)
    {
        {
            // The extra block ends the builder's life before the last check of the loop, so its
            // destructor has already released the actions by then.
            Resources resources;
            FakePresetManager presets;
            ActionBuilder builder(&presets);
            const bool built = resources.Build(builder, std::string("<gui><components/><actions>") + c.actions +
                                                            "</actions></gui>");
            EXPECT_EQ(built, *c.error == '\0') << c.actions;
            EXPECT_EQ(ErrorText(builder), *c.error == '\0'
                                              ? std::string()
                                              : std::string("[XML] Error on parse file main_gui.xml : ") + c.error);
            // The actions alive must be exactly those the context holds. With two actions titled
            // "a", one is stored and the refused one has to be deleted; if it leaked, the count
            // would be 2 against a size of 1.
            EXPECT_EQ(CountedAction::sAlive, static_cast<int>(builder.GetContext().mActions.size())) << c.actions;
            if (built)
            {
                EXPECT_NE(builder.FindAction("a"), nullptr);
                EXPECT_EQ(builder.FindAction("t"), nullptr);
            }
        }
        // With the builder gone, no action may remain: the builder owns the ones it stored.
        EXPECT_EQ(CountedAction::sAlive, 0) << c.actions;
    }
}

TEST(UIBuilderTests, WidgetsAreFoundByTheNameAnAttributeGives)
{
    Resources resources;
    FakePresetManager presets;
    TestBuilder builder(&presets);
    // The document owns its nodes, so it has to stay in scope while element and its attribute are
    // used.
    const auto document = xml_tools::LoadXmlFromString(R"(<a other="Nobody"/>)", false);
    const auto* element = document->mRoot;
    // The last argument says whether the attribute is required. A missing optional attribute
    // yields null, while a missing required one throws.
    EXPECT_EQ(builder.GetWidgetFromAttribute(nullptr, "target", "a", false), nullptr);
    EXPECT_EQ(testkit::MessageOf([&] { builder.GetWidgetFromAttribute(nullptr, "target", "a", true); }),
              "Attribute (target) required not defined");
    // An attribute that is present but names an unknown widget throws even when it is optional:
    // optional means it may be left out, not that it may be wrong.
    EXPECT_EQ(testkit::MessageOf(
                  [&] { builder.GetWidgetFromAttribute(element->first_attribute("other"), "other", "a", false); }),
              "Widget (Nobody) not found on node a");
}

TEST(UIBuilderTests, ToolbarComponentsAreFoundByNameAndClass)
{
    Resources resources;
    FakePresetManager presets;
    TestBuilder builder(&presets);
    ASSERT_TRUE(resources.Build(builder, R"(<gui><components><button title="All Sounds Button" x="0" y="0" w="10"
        h="10"/><smartcomponent title="Toolbar_Preset_Lib" x="0" y="0" w="10" h="10"/></components></gui>)"))
        << builder.GetLastError();
    // The search runs over components that already exist, so it comes after the build.
    builder.FindToolbarComponents();
    // The button is converted to its SmartComponent base so that both sides have the same pointer
    // type as the result of FindComponent.
    EXPECT_EQ(static_cast<JuceVelmoraLib::DeclarativeUI::SmartComponent*>(builder.GetAllSoundsButton()),
              builder.FindComponent("All Sounds Button"));
    // Two null pointers would also have compared equal above, so this check proves that the button
    // was really found.
    EXPECT_NE(builder.GetAllSoundsButton(), nullptr);
    // Of another class, or absent: none.
    EXPECT_EQ(builder.GetLibraryButton(), nullptr);
    EXPECT_EQ(builder.GetToolbarPreset(), nullptr);
    EXPECT_EQ(builder.GetSearchBar(), nullptr);
    EXPECT_EQ(builder.GetTagsList(), nullptr);
}

TEST(UIBuilderTests, TheLayoutListHoldsTheLayoutsOfTheLastActionsSection)
{
    // Collects the titles in list order, so that the comparison checks the order as well as the
    // content.
    const auto names = [](const TestBuilder& builder) {
        std::vector<std::string> result;
        for (const JuceVelmoraLib::Layout* layout : builder.GetLayouts())
            result.push_back(layout->GetListenerName());
        return result;
    };
    {
        Resources resources;
        FakePresetManager presets;
        TestBuilder builder(&presets);
        ASSERT_TRUE(resources.Build(builder, R"(<gui><components/><actions><layout title="first"/>
            <actions><layout title="inner"/><component-animator title="animator"/><animated-layout title="glide"/>
            </actions><layout title="last"/></actions></gui>)"))
            << builder.GetLastError();
        // "first" is listed and then lost when the nested section starts the list anew. The nested
        // section adds "inner" and "glide", and the outer one goes on with the same list and adds
        // "last".
        EXPECT_EQ(names(builder), (std::vector<std::string> {"inner", "glide", "last"}))
            << "a nested section starts the list anew; an animator is no layout of the list";
    }
    {
        // A refused layout is freed and leaves no entry behind.
        Resources resources;
        FakePresetManager presets;
        TestBuilder builder(&presets);
        EXPECT_FALSE(resources.Build(builder, R"(<gui><components/><actions><layout title="a"/><layout title="a"/>
            </actions></gui>)"));
        // The list and the context can still be read after a failed build, as the builder keeps
        // what it stored before the error. The assertion also guards the access to the first
        // element below.
        ASSERT_EQ(builder.GetLayouts().size(), 1u);
        // The remaining entry must be the stored action, not the refused one. The cast to the
        // listener base is needed because a pointer to a base class may differ in value from one
        // to the derived class.
        EXPECT_EQ(static_cast<JuceVelmoraLib::DeclarativeUI::ISmartComponentListener*>(builder.GetLayouts()[0]),
                  builder.GetContext().mActions.at("a"));
    }
}
