/*
 * Builds small GUI descriptions from inline XML and checks what the builder makes of them: the
 * size of the root, the chosen image set, the component tree and the error text. Most resolution
 * tests go through the Gui fixture, which records the builder's callbacks; tests that need another
 * kind of root put folder, presets, root and builder together by hand. In both cases hooks and
 * parameters are set first, then Build reads the description, and after that SetResolution and its
 * relatives act on the sizes that were read. The last tests leave Build out and look at the
 * constructor's MIDI grid check and at the generator interface.
 */
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Builder/BaseView.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
using testkit::gui::GuiFromXml;

// With BASE at 800 the entries come to 800x500, 1200x750 and 1600x1000, so the ratio to the last
// entry is 0.5, 0.75 and 1. The last entry alone has a path that differs from its name, which lets
// the tests tell the image set "200%" from the resolution "100%".
constexpr const char* kThreeSizes = R"(<gui><constants><double name="BASE" value="800"/></constants><resolutions>
    <r name="50%" w="BASE" h="500"/><r name="75%" w="BASE*1.5" h="750"/><r name="100%" path="200%" w="1600"
    h="1000"/></resolutions><components/></gui>)";

// Fixture that turns the builder's callbacks into plain data. The lambdas hold this, so a copied
// Gui would still write into the object it was copied from. The recorders are destroyed before the
// base that holds the builder, so no callback may fire during the base's teardown.
struct Gui : GuiFromXml
{
    Gui() : GuiFromXml(10, 10)
    {
        mBuilder.mImageSizeListener = [this](const std::string& size) { mImageSets.push_back(size); };
        mBuilder.mDisplayScaleQuery = [this](const juce::Component&) { return mDisplayScale; };
        mBuilder.mResolutionListeners.push_back([this] { ++mTold; });
    }
    std::string Size() const { return std::to_string(mRoot.getWidth()) + "x" + std::to_string(mRoot.getHeight()); }

    // Read anew by the query at each call, so a test changes the display by assigning here. An
    // empty optional stands for a display whose scale is not known.
    std::optional<float> mDisplayScale = 1.0f;
    std::vector<std::string> mImageSets;
    int mTold = 0;
};
} // namespace

TEST(ResolutionsTests, SwitchingResizesTheRootAndScalesByTheLastEntry)
{
    Gui gui;
    ASSERT_TRUE(gui.Build(kThreeSizes)) << gui.mBuilder.GetLastError();
    gui.mBuilder.SetResolution("75%");
    EXPECT_EQ(gui.Size(), "1200x750");
    EXPECT_FLOAT_EQ(gui.mBuilder.GetContext().mScaleFactor, 0.75f);
    // Build ran before this with the listeners already in place, so exactly one image set and one
    // notification also show that building reports neither; the switch alone does.
    EXPECT_EQ(gui.mImageSets, std::vector<std::string>({"75%"}));
    EXPECT_EQ(gui.mTold, 1);

    // Steps from 75% to the last entry. The next step has nowhere to go: it returns false and
    // leaves the name and size as they are, without wrapping round to 50%.
    EXPECT_TRUE(gui.mBuilder.SetNextResolution());
    EXPECT_EQ(gui.Size(), "1600x1000");
    EXPECT_FALSE(gui.mBuilder.SetNextResolution());
    EXPECT_EQ(gui.mBuilder.GetContext().mCurrentResolution, "100%");
    gui.mBuilder.SetResolution("50%");
    EXPECT_FALSE(gui.mBuilder.SetPreviousResolution());
    EXPECT_EQ(gui.Size(), "800x500");
}

// The copies of pictures drawn scaled are kept for the size on show only: another size forgets them, the same
// size asked for again keeps them.
TEST(ResolutionsTests, AnotherSizeForgetsThePicturesScaledForTheOld)
{
    Gui gui;
    ASSERT_TRUE(gui.Build(kThreeSizes));
    gui.mBuilder.SetResolution("75%");
    juce::Image picture(juce::Image::ARGB, 100, 100, true, juce::SoftwareImageType());
    picture.clear(picture.getBounds(), juce::Colour(0xff204060));
    // A juce::Image shares its pixel data when copied, so this is a second reference to the same
    // picture and not a second bitmap.
    const juce::Image held = picture;
    // Draws 100x100 pixels into a 75x75 area, so the picture really has to be scaled. At its own
    // size there would be no reason for a scaled copy.
    const auto drawScaled = [&] {
        juce::Image target(juce::Image::ARGB, 200, 200, true, juce::SoftwareImageType());
        juce::Graphics g(target);
        JuceVelmoraLib::DrawImageInArea(g, picture, {0.0f, 0.0f, 75.0f, 75.0f});
    };
    drawScaled();
    // Without a kept copy at this point the zero expected at the end would prove nothing, so the
    // test stops here if there is none.
    ASSERT_GT(JuceVelmoraLib::ScaledCopyPixels(), 0);
    gui.mBuilder.SetResolution("75%");
    EXPECT_GT(JuceVelmoraLib::ScaledCopyPixels(), 0);
    gui.mBuilder.SetResolution("100%");
    EXPECT_EQ(JuceVelmoraLib::ScaledCopyPixels(), 0);
}

TEST(ResolutionsTests, TheImageSetFollowsTheDisplayScale)
{
    Gui gui;
    ASSERT_TRUE(gui.Build(kThreeSizes));
    gui.mDisplayScale = 2.0f;
    gui.mBuilder.SetResolution("100%");
    // The set is told by its path: at scale 2 the entry named 100% yields "200%".
    EXPECT_EQ(gui.mImageSets, std::vector<std::string>({"200%"}));
    // Half size on a display of scale 2 needs 0.5 * 2 = 1 times the full size, and the set
    // expected for that is again the one of the last entry.
    gui.mBuilder.SetResolution("50%");
    EXPECT_EQ(gui.mImageSets.back(), "200%");
    // With no scale to go by, the switch must leave the image set alone. The record is cleared
    // first so that the earlier entries can't hide a new one.
    gui.mDisplayScale.reset();
    gui.mImageSets.clear();
    gui.mBuilder.SetResolution("75%");
    EXPECT_TRUE(gui.mImageSets.empty());
}

// The editor moved onto a display of another scale: the host view's scale broadcast picks the image set anew.
TEST(ResolutionsTests, AScaleChangeOfTheHostViewChoosesTheImageSetAgain)
{
    Gui gui;
    ASSERT_TRUE(gui.Build(kThreeSizes));
    gui.mBuilder.SetResolution("50%");
    ASSERT_EQ(gui.mImageSets, std::vector<std::string>({"50%"}));
    JuceVelmoraLib::DeclarativeUI::BaseView host(&gui.mBuilder, nullptr, true);
    // Assigning the scale tells nobody; the builder learns of it when the host's update makes it
    // ask the query again. The resolution stays at 50% throughout, so the second entry comes from
    // the scale alone.
    gui.mDisplayScale = 2.0f;
    host.UpdateAfterScaleChange();
    EXPECT_EQ(gui.mImageSets, std::vector<std::string>({"50%", "200%"}));
}

// Widgets skip their resize animations while the view takes the new resolution's size.
TEST(ResolutionsTests, TheViewIsChangingResolutionOnlyWhileTheSwitchRuns)
{
    testkit::gui::DescriptionFolder folder;
    testkit::gui::FakePresetManager presets;
    // The root has to be a ViewComp because it carries the flag under test. Presets and root are
    // declared before the builder, which gets their addresses, so they outlive it.
    JuceVelmoraLib::DeclarativeUI::ViewComp root("View Component");
    root.setSize(10, 10);
    testkit::gui::TestUIBuilder builder(&presets, &root, 0);
    builder.mImageSizeListener = [](const std::string&) {};
    ASSERT_TRUE(folder.Build(builder, kThreeSizes)) << builder.GetLastError();
    std::vector<bool> seen;
    // Samples the flag at the moment of the notification. A single true therefore shows that
    // listeners run inside the switch, before the flag is lowered, and that the unknown name
    // further down notifies nobody.
    builder.mResolutionListeners.push_back([&] { seen.push_back(root.IsChangingResolution()); });
    EXPECT_FALSE(root.IsChangingResolution());
    builder.SetResolution("75%");
    builder.SetResolution("unknown");
    EXPECT_EQ(seen, std::vector<bool>({true}));
    EXPECT_FALSE(root.IsChangingResolution());
}

TEST(ResolutionsTests, UnknownAndMalformedNamesKeepTheRootUsable)
{
    // Capturing starts before the fixture exists, so messages from building are in the log as
    // well.
    testkit::LogCapture log("gui debug\n");
    Gui gui;
    // Names that are duplicated, zero or not a percentage do not make the build fail; they are
    // turned down later, when a switch asks for them.
    ASSERT_TRUE(gui.Build(R"(<gui><resolutions><r name="0%" w="300" h="200"/><r name="abc" w="400" h="300"/><r
        name="0%" w="500" h="400"/></resolutions><components/></gui>)"));
    gui.mBuilder.SetResolution("");
    EXPECT_EQ(gui.Size(), "500x400");
    EXPECT_FALSE(log.Contains("not found in UIBuilder"));
    gui.mBuilder.SetResolution("90%");
    // The unknown name still becomes the current one, even though no entry stands behind it. Code
    // that reads mCurrentResolution can't take for granted that it is in the list.
    EXPECT_EQ(gui.mBuilder.GetContext().mCurrentResolution, "90%");
    EXPECT_TRUE(log.Contains("Resolution 90% not found in UIBuilder"));

    // Puts the root at a size that no entry has, so that a refused switch can be told from one
    // that applied its entry.
    gui.mRoot.setSize(10, 10);
    for (const char* name : {"0%", "abc"})
    {
        gui.mBuilder.SetResolution(name);
        EXPECT_EQ(gui.Size(), "10x10") << name;
        // A percentage of zero must not end up as a divisor: infinity and NaN would both fail
        // here.
        EXPECT_TRUE(std::isfinite(gui.mBuilder.GetContext().mScaleFactor)) << name;
        EXPECT_TRUE(log.Contains(std::string("Resolution ") + name + " Invalid name, should be of type 90% ")) << name;
    }
}

TEST(ResolutionsTests, TheSizeParameterMustMatchTheResolutions)
{
    struct Case
    {
        const char* resolutions;
        std::vector<std::string> items;
        const char* error;
    };
    // In turn: no entries against three items, equal counts with different names, and a full
    // match. The second case differs in all three names, and the message names the first pair.
    const Case cases[] = {
        {"",
         {"50%", "75%", "100%"},
         "The resolutions node doesn't match the size parameter: The number of resolutions is not the same."},
        {R"(<r name="50%" w="1" h="1"/><r name="75%" w="1" h="1"/><r name="100%" w="1" h="1"/>)",
         {"S", "M", "L"},
         "The resolutions node doesn't match the size parameter: Got \"S\" in param, \"50%\" in resolution node."},
        {R"(<r name="50%" w="1" h="1"/><r name="75%" w="1" h="1"/><r name="100%" w="1" h="1"/>)",
         {"50%", "75%", "100%"},
         ""},
    };
    for (const Case& c : cases)
    {
        Gui gui;
        // The constant __SIZE__ in the description points at parameter 3, so the items have to be
        // there before Build compares them with the resolutions.
        gui.mBuilder.mParams.mParameters[3] = testkit::gui::Items(c.items, 0);
        const bool built = gui.Build(std::string(R"(<gui><constants><string name="__SIZE__" param="3"/></constants>
            <resolutions>)") + c.resolutions +
                                     "</resolutions><components/></gui>");
        // An empty error text marks the case that must build. The search below then finds it in
        // any message, so for that case this line is the real check.
        EXPECT_EQ(built, *c.error == '\0') << c.error;
        EXPECT_NE(gui.mBuilder.GetLastError().find(c.error), std::string::npos) << gui.mBuilder.GetLastError();
        if (!built)
            continue;
        gui.mBuilder.SetResolution("75%");
        // The switch also writes the size parameter, normalized over the items: "75%" is index 1
        // of 3, hence 1 / (3 - 1) = 0.5.
        EXPECT_FLOAT_EQ(gui.mBuilder.mParams.mParameters[3].value, 0.5f);
        EXPECT_EQ(gui.mImageSets.front(), "100%");
    }
}

TEST(ResolutionsTests, FittingTakesTheLastEntryThatFits)
{
    Gui gui;
    ASSERT_TRUE(gui.Build(kThreeSizes));
    // 1200x750 fits into 1300x800 and 1600x1000 does not, so the middle entry wins.
    gui.mBuilder.FitResolutionToScreen(1300, 800, 1.0f);
    EXPECT_EQ(gui.mBuilder.GetContext().mCurrentResolution, "75%");
    // Not even 800x500 fits, and the smallest entry is taken instead of leaving the size
    // unchanged.
    gui.mBuilder.FitResolutionToScreen(100, 100, 1.0f);
    EXPECT_EQ(gui.mBuilder.GetContext().mCurrentResolution, "50%");
    // The width is compared with the scaled screen width, the height with the screen height.
    gui.mBuilder.FitResolutionToScreen(900, 2000, 2.0f);
    // The width 1600 fits into 900 * 2 = 1800 and the height 1000 into the unscaled 2000. With the
    // plain 900 as width the result would be 50%.
    EXPECT_EQ(gui.mBuilder.GetContext().mCurrentResolution, "100%");
}

TEST(ResolutionsTests, TheSizeLimitStopsTheZoomAndBringsALargerSizeDown)
{
    Gui gui;
    ASSERT_TRUE(gui.Build(kThreeSizes));
    std::optional<std::pair<int, int>> limit = std::pair<int, int> {1300, 760};
    // The query reads the local variable by reference, so the assignments to limit further down
    // take effect without setting a new query.
    gui.mBuilder.SetSizeLimitQuery([&limit] { return limit; });
    gui.mBuilder.SetResolution("50%");
    EXPECT_TRUE(gui.mBuilder.FitsSizeLimit("75%"));
    EXPECT_FALSE(gui.mBuilder.FitsSizeLimit("100%"));
    // A name without an entry has no size to compare and counts as not fitting.
    EXPECT_FALSE(gui.mBuilder.FitsSizeLimit("unknown"));
    // The zoom reaches the largest size that fits and stops there; zooming out is free.
    EXPECT_TRUE(gui.mBuilder.SetNextResolution());
    EXPECT_EQ(gui.Size(), "1200x750");
    EXPECT_FALSE(gui.mBuilder.SetNextResolution());
    EXPECT_EQ(gui.Size(), "1200x750");
    EXPECT_FALSE(gui.mBuilder.FitResolutionToLimit()) << "a size that fits stays";

    // A size set from elsewhere that does not fit gives way to the largest that does, whole.
    gui.mBuilder.SetResolution("100%");
    // SetResolution itself does not hold to the limit, so 1600x1000 was really set. The return
    // value tells whether the size was changed, which is why the fitting size above gave false.
    EXPECT_TRUE(gui.mBuilder.FitResolutionToLimit());
    EXPECT_EQ(gui.Size(), "1200x750");
    limit = std::pair<int, int> {100, 100};
    EXPECT_TRUE(gui.mBuilder.FitResolutionToLimit());
    EXPECT_EQ(gui.mBuilder.GetContext().mCurrentResolution, "50%") << "nothing fits: the smallest";
    // Without a limit every size fits.
    limit.reset();
    EXPECT_TRUE(gui.mBuilder.SetNextResolution());
    EXPECT_TRUE(gui.mBuilder.SetNextResolution());
    EXPECT_EQ(gui.Size(), "1600x1000");
    EXPECT_FALSE(gui.mBuilder.FitResolutionToLimit());
    // A limit given for once: a height limit alone brings the size down to the tallest that fits.
    EXPECT_TRUE(gui.mBuilder.FitResolutionWithin(INT_MAX, 999));
    // 999 is one pixel short of the 1000 that the last entry needs, while INT_MAX leaves the width
    // free. The standing query gives no limit at this point, so the bound comes from the arguments
    // alone.
    EXPECT_EQ(gui.Size(), "1200x750");
}

TEST(ResolutionsTests, AnIncludedResolutionsFileReplacesTheSection)
{
    GuiFromXml gui(0, 0, {{"res.xml", R"(<f><constants><double name="W" value="640"/></constants><resolutions><r
        name="100%" w="W" h="480"/></resolutions></f>)"}});
    ASSERT_TRUE(gui.Build(R"(<gui><resolutions><xmlfile filename="res.xml"/><r name="50%" w="1" h="1"/>
        </resolutions><components/></gui>)"))
        << gui.mBuilder.GetLastError();
    // One entry is left: the 50% written beside the include is dropped, not merged. Its width of
    // 640 comes from W, so the constants of the included file are read before its sizes.
    const auto& list = gui.mBuilder.GetContext().mResolutions;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mWidth, 640);
}

TEST(UIBuilderComponentTests, LoopsAndScopedConstantsBuildNestedComponents)
{
    GuiFromXml gui(300, 200);
    gui.mBuilder.mPlainTags = {"box"};
    ASSERT_TRUE(gui.Build(R"(<gui syntax_version="2"><components><for src="i" from="1" to="3"><box title="b${i}"
        x="PXE" y="0" w="10" h="10"><box title="inner${i}" x="0" y="0" w="PW/2" h="PH"/></box></for><with src="T"
        string="last"><box title="${T}" x="PXE" y="0" w="5" h="5"/></with></components></gui>)"))
        << gui.mBuilder.GetLastError();
    // The loop includes its upper bound and gives b1 to b3; with "last" that makes four. The inner
    // boxes belong to their b boxes and are not counted here.
    EXPECT_EQ(gui.mRoot.getNumChildComponents(), 4);
    ASSERT_NE(gui.mBuilder.FindComponent("inner2"), nullptr);
    EXPECT_EQ(gui.mBuilder.FindComponent("inner2")->getParentComponent(), gui.mBuilder.FindComponent("b2"));
    EXPECT_EQ(gui.mBuilder.FindComponent("last")->getParentComponent(), &gui.mRoot);
    EXPECT_EQ(gui.mBuilder.FindComponent("View Component"), &gui.mRoot);
    // PW is the width of the enclosing box: 10 / 2 = 5.
    EXPECT_EQ(gui.mBuilder.FindComponent("inner2")->getWidth(), 5);
    // PXE continues at the right edge of the sibling before: 0, 10, 20 for the loop, then 30 for
    // "last", so the position carries on past the end of the loop.
    EXPECT_EQ(gui.mBuilder.FindComponent("b3")->getX(), 20);
    EXPECT_EQ(gui.mBuilder.FindComponent("last")->getX(), 30);
}

TEST(UIBuilderComponentTests, XmlFileComponentsBringTheirOwnStylesAndTemplates)
{
    // PART is not defined in this text. It comes from the with element around the include, so the
    // same file yields one_cell and two_cell, and the titles don't collide.
    const std::string part =
        R"(<f syntax_version="2"><predefined-styles><predefined-style title="Local" x="0" y="0" w="7" h="7"/>
        </predefined-styles><templates><template id="Cell"><attribute name="n" type="string"/><box title="${n}"
        predefined-style="Local"/></template></templates><components x="0" y="0" w="50" h="50"><template:Cell
        n="${PART}_cell"/></components></f>)";
    // The components node of part.xml has bounds, that of flat.xml has none. The first becomes a
    // component under the title of the include; the second puts its box straight into the parent,
    // and the title "ignored" names nothing.
    GuiFromXml gui(300, 200,
                   {{"part.xml", part},
                    {"flat.xml", R"(<f syntax_version="2"><components><box title="flat" x="1" y="1" w="2"
        h="2"/><graphics/><lookandfeel/></components></f>)"},
                    {"self.xml", R"(<f syntax_version="2"><components>
        <xmlfile_component title="again" filename="self.xml"/></components></f>)"}});
    gui.mBuilder.mPlainTags = {"box"};
    ASSERT_TRUE(gui.Build(R"(<gui syntax_version="2"><components><with src="PART" string="one"><xmlfile_component
        title="first" filename="part.xml"/></with><with src="PART" string="two"><xmlfile_component title="second"
        filename="part.xml"/></with><xmlfile_component title="ignored" filename="flat.xml"/></components></gui>)"))
        << gui.mBuilder.GetLastError();
    ASSERT_NE(gui.mBuilder.FindComponent("two_cell"), nullptr);
    EXPECT_EQ(gui.mBuilder.FindComponent("two_cell")->getParentComponent(), gui.mBuilder.FindComponent("second"));
    // The box in the template has no size of its own, so the 7 shows that the style Local was
    // found in the included file.
    EXPECT_EQ(gui.mBuilder.FindComponent("one_cell")->getWidth(), 7);
    EXPECT_EQ(gui.mBuilder.FindComponent("flat")->getParentComponent(), &gui.mRoot);
    EXPECT_EQ(gui.mBuilder.FindComponent("ignored"), nullptr);

    struct Case
    {
        const char* components;
        const char* error;
    };
    const Case cases[] = {
        {R"(<xmlfile_component title="x" filename="part.xml"><box/></xmlfile_component>)",
         "XML File component x Should not have children"},
        {R"(<xmlfile_component title="x" filename="self.xml"/>)", "Include cycle: "},
        {R"(<box title="a" x="0" y="0" w="1" h="1"/><box title="a" x="0" y="0" w="1" h="1"/>)",
         "Component a already found."},
    };
    for (const Case& c : cases)
    {
        // A fresh fixture for each case keeps titles and the last error of one failed build out of
        // the next.
        GuiFromXml failing(300, 200, {{"part.xml", part}, {"self.xml", R"(<f syntax_version="2"><components>
            <xmlfile_component title="again" filename="self.xml"/></components></f>)"}});
        failing.mBuilder.mPlainTags = {"box"};
        EXPECT_FALSE(failing.Build(std::string(R"(<gui syntax_version="2"><components>)") + c.components +
                                   "</components></gui>"));
        EXPECT_NE(failing.mBuilder.GetLastError().find(c.error), std::string::npos) << failing.mBuilder.GetLastError();
    }
}

TEST(UIBuilderComponentTests, ASlotBuilderLeavesTheRootSizeAlone)
{
    testkit::gui::DescriptionFolder folder;
    testkit::gui::FakePresetManager presets;
    JuceVelmoraLib::DeclarativeUI::SmartComponent root("slot");
    root.setSize(10, 10);
    // The last argument is 1 here and 0 for the builder of a whole view. The same switch that
    // gives a view 1200x750 and a factor of 0.75 leaves this root at 10 and the factor at 1.
    testkit::gui::TestUIBuilder builder(&presets, &root, 1);
    ASSERT_TRUE(folder.Build(builder, kThreeSizes));
    builder.SetResolution("75%");
    EXPECT_EQ(root.getWidth(), 10);
    EXPECT_FLOAT_EQ(builder.GetContext().mScaleFactor, 1.0f);
}

TEST(UIBuilderComponentTests, AttributesNameWidgetsOfTheBuiltView)
{
    GuiFromXml gui(100, 100);
    gui.mBuilder.mPlainTags = {"box"};
    ASSERT_TRUE(gui.Build(R"(<gui><components><box title="Target" x="0" y="0" w="1" h="1"/></components></gui>)"));
    // The attribute belongs to this document, so the document is kept in a local until the lookup
    // is done. It is separate from the description that was built; the title alone links the two.
    const auto document = xml_tools::LoadXmlFromString(R"(<a widget="Target"/>)", false);
    EXPECT_EQ(gui.mBuilder.GetWidgetFromAttribute(document->mRoot->first_attribute("widget"), "widget", "a", true),
              gui.mBuilder.FindComponent("Target"));
}

TEST(UIBuilderGuiTests, APlugInSideOnAnotherGridRefusesTheBuilder)
{
    // The plug-in side of the mapping answers the grid check; the configuration manager's own rule is not asked.
    struct Side : JuceVelmoraLib::IMidiAssignmentManager
    {
        bool IsAfterTouchController(int32_t) override { return false; }
        bool IsPitchBendController(int32_t) override { return false; }
        bool CheckMidiAssignmentSizes(int32_t channels, int32_t controllers) override
        {
            // Keeps the arguments of every call, so the test can check both the sizes and that the
            // question was asked once.
            asked.emplace_back(channels, controllers);
            return answer;
        }
        bool IsMidiAssignmentSuspended() override { return false; }
        bool IsMidiAssignModeOn() override { return false; }
        void SetMidiAssignMode(bool) override {}
        int32_t GetCurrentParamIdSelectedForMidiCCAssignment() override { return -1; }
        void SetCurrentParamIdSelectedForMidiCCAssignment(int32_t, bool) override {}
        int32_t GetMidiAssignParamId() override { return -1; }
        int32_t GetMidiAssignmentChangedParamId() override { return -1; }
        std::string GetParamName(int32_t) override { return {}; }
        void OnMidiAssignmentsReloaded() override {}
        void OnMidiParamAssignmentChanged(const std::array<int32_t, 6>&) override {}
        bool answer = true;
        std::vector<std::pair<int32_t, int32_t>> asked;
    };
    JuceVelmoraLib::MidiConfigManager config("/nonexistent", "/nonexistent/tmp");
    EXPECT_NO_THROW(JuceVelmoraLib::DeclarativeUI::UIBuilder(nullptr, &config, nullptr, 0)) << "no plug-in side yet";

    Side side;
    config.SetAssignmentHost(&side);
    EXPECT_NO_THROW(JuceVelmoraLib::DeclarativeUI::UIBuilder(nullptr, &config, nullptr, 0));
    // One constructor call, one question: 16 channels, then 130 controllers per channel. The
    // builder made before the host was set left no trace here.
    EXPECT_EQ(side.asked, (std::vector<std::pair<int32_t, int32_t>> {{16, 130}}));

    // The same sizes are now refused, so the exception depends on the answer of the side and not
    // on the numbers.
    side.answer = false;
    const std::string message = testkit::MessageOf(
        [&] { JuceVelmoraLib::DeclarativeUI::UIBuilder builder(nullptr, &config, nullptr, 0); });
    EXPECT_NE(
        message.find("MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 side"),
        std::string::npos)
        << message;
    // The side is declared after the configuration manager and is destroyed first. Taking it away
    // here keeps the manager from being left with a dangling pointer.
    config.SetAssignmentHost(nullptr);
}

// A caller holding only the generator's face reaches the builder's preset manager.
TEST(UIBuilderGuiTests, TheGeneratorFaceAnswersTheBuildersPresetManager)
{
    testkit::gui::FakePresetManager presets;
    JuceVelmoraLib::DeclarativeUI::SmartComponent root("slot");
    testkit::gui::TestUIBuilder builder(&presets, &root, 1);
    // Binding to the interface makes the calls below go through its own declarations, as they
    // would for a caller that doesn't know the builder's type.
    JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator& face = builder;
    EXPECT_EQ(face.GetPresetManager(), &presets);
    EXPECT_NO_THROW(face.DumpParameterInfo(true)) << "nothing to write in the library";
}
