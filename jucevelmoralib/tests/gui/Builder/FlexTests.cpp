// The flex container: row and column layouts from the description, the space-evenly spread, hidden children,
// self-sizing along the length axis and its eased animation on an injected clock.
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/Utils/Easing.h"
#include "jucevelmoralib/src/widgets/containers/Flex.h"

#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::DeclarativeUI::Flex;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Three 20 by 20 children named c1, c2 and c3. The extra text goes as it stands into the second
// child's tag, right after its h attribute, so a caller begins it with a space, as in ` flex="1"`.
std::string ThreeChildren(const std::string& extra = {})
{
    std::string xml;
    for (int i = 1; i <= 3; ++i)
        xml += "<smartcomponent title=\"c" + std::to_string(i) + "\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"" +
               (i == 2 ? extra : std::string()) + "/>";
    return xml;
}
} // namespace

// The three children take 60 of the 100 pixels. The 40 left over are shared by four gaps, the two
// at the ends included, so a gap is 10: c1 starts at 10, c2 at 10 + 20 + 10 = 40 and c3 at 70.
TEST(Flex, SpaceEvenlySpreadsARowWithEqualGaps)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(R"(<flex-horizontal title="f" x="0" y="0" w="100" h="20" horizontal-align="space-evenly">)" +
                          ThreeChildren() + "</flex-horizontal>"))
        << gui.Error();
    EXPECT_EQ(gui.Find("c1")->getX(), 10);
    EXPECT_EQ(gui.Find("c2")->getX(), 40);
    EXPECT_EQ(gui.Find("c3")->getX(), 70);
}

TEST(Flex, ColumnStacksFromTheTopAndSkipsHiddenChildren)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(
        gui.Build(R"(<flex-vertical title="f" x="0" y="0" w="50" h="100">)" + ThreeChildren() + "</flex-vertical>"))
        << gui.Error();
    auto* flex = gui.Find<Flex>("f");
    ASSERT_NE(flex, nullptr);
    EXPECT_EQ(flex->GetDirection(), Flex::Column);
    // No align-items is given in the description, so this is the default value.
    EXPECT_EQ(flex->GetAlignItems(), 0);
    EXPECT_EQ(gui.Find("c1")->getY(), 0);
    EXPECT_EQ(gui.Find("c2")->getY(), 20);
    EXPECT_EQ(gui.Find("c3")->getY(), 40);
    // No layout is asked for here: a child's change of visibility must itself lay the column out
    // again. With c2 gone, c3 moves up by its 20 pixels, and back down when c2 returns.
    gui.Find("c2")->setVisible(false);
    EXPECT_EQ(gui.Find("c3")->getY(), 20);
    gui.Find("c2")->setVisible(true);
    EXPECT_EQ(gui.Find("c3")->getY(), 40);
}

TEST(Flex, ReverseAndGrowingChildren)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(R"(<flex-horizontal title="f" x="0" y="0" w="100" h="20" reverse="true">)" +
                          ThreeChildren(R"( flex="1")") + "</flex-horizontal>"))
        << gui.Error();
    EXPECT_EQ(gui.Find<Flex>("f")->GetDirection(), Flex::RowReverse);
    // The growing child takes the free 40 pixels; the first child stands at the right edge.
    EXPECT_EQ(gui.Find("c2")->getWidth(), 60);
    // Counted from the right edge: c1 covers 80 to 100, the grown c2 20 to 80 and c3 0 to 20.
    EXPECT_EQ(gui.Find("c1")->getRight(), 100);
    EXPECT_EQ(gui.Find("c3")->getX(), 0);
}

TEST(Flex, UnknownValuesFailTheBuildWithTheirText)
{
    for (const char* attribute : {R"(align-items="middle")", R"(wrap="sometimes")"})
    {
        testkit::gui::WidgetFromXml gui;
        EXPECT_FALSE(
            gui.Build(std::string(R"(<flex-vertical title="f" x="0" y="0" w="50" h="50" )") + attribute + "/>"));
        // The attribute's name is the text before the equals sign, for example align-items.
        const std::string name(attribute, std::string(attribute).find('='));
        // The two searches cover the message on both sides of the quoted value, so a build that
        // fails for another reason doesn't pass.
        EXPECT_NE(gui.Error().find(name + ": '"), std::string::npos) << gui.Error();
        EXPECT_NE(gui.Error().find("' doesn't exist."), std::string::npos) << gui.Error();
    }
}

TEST(Flex, AdaptsItsLengthToItsChildren)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(R"(<flex-vertical title="f" x="0" y="0" w="50" h="100" adapt-to-children-length="1">)" +
                          ThreeChildren() + "</flex-vertical>"))
        << gui.Error();
    // The children end at 3 * 20 = 60, and the flex makes itself one pixel longer than that.
    EXPECT_EQ(gui.Find("f")->getHeight(), 61);

    testkit::gui::WidgetFromXml wrapped;
    ASSERT_TRUE(wrapped.Build(
        R"(<flex-horizontal title="f" x="0" y="0" w="50" h="60" wrap="wrap" adapt-to-children-length="1">)" +
        ThreeChildren() + "</flex-horizontal>"))
        << wrapped.Error();
    // Two children fit a line: the second line ends at 40.
    EXPECT_EQ(wrapped.Find("f")->getHeight(), 41);
    // A wrapping row adapts its height. Its width stays as described, since it decides where the
    // lines break: 50 pixels hold two children of 20, not three.
    EXPECT_EQ(wrapped.Find("f")->getWidth(), 50);
}

TEST(Flex, ResizeAnimationFollowsItsCurveOnTheInjectedClock)
{
    // Built by hand rather than from a description, so the test sets the animation's fields, the
    // clock and the root view itself, and marks the flex initialised before any child is added.
    JuceVelmoraLib::DeclarativeUI::ViewComp root("root");
    root.setSize(200, 400);
    Flex flex("f");
    root.addAndMakeVisible(flex);
    flex.setBounds(0, 0, 50, 10);
    flex.SetDirection(Flex::Column);
    flex.mAdaptToChildrenLength = true;
    flex.mAnimateResize = true;
    flex.mAnimationDurationMs = 200;
    flex.mEasingType = JuceVelmoraLib::OutQuad;
    std::int64_t now = 1000;
    // The clock reads the local variable by reference: the test moves time by adding to it and
    // then calls timerCallback itself, so no result depends on real waiting.
    flex.mClock = [&now] { return now; };
    flex.SetRootView(&root);
    flex.MarkInitialised();
    auto* child = new SmartComponent("c");
    child->setBounds(0, 0, 50, 100);
    flex.addAndMakeVisible(child);
    flex.AddNamedChild(child);

    // The child ends at 100, so the length aimed at is 101, a distance of 91 from the present 10.
    // Starting the animation doesn't move anything yet; the first step comes with the timer.
    flex.UpdateLayout();
    ASSERT_TRUE(flex.IsAnimating());
    EXPECT_EQ(flex.getHeight(), 10);
    // Half way: OutQuad gives 0.75 of the distance of 91.
    now += 100;
    flex.timerCallback();
    // The distance covered is cut to whole pixels: 0.75 * 91 = 68.25 gives 68, so the height is
    // 78.
    const int halfWay = 10 + static_cast<int>(0.75f * 91.0f);
    EXPECT_EQ(flex.getHeight(), halfWay);
    EXPECT_EQ(child->getY(), 0);

    // A child resized mid-way stops the animation where it is; the next one starts from there.
    flex.SetChildRelativeBounds(child, 0, 0, 50, 40);
    // The new relative bounds are stored before the size changes, so a layout set off by the
    // resize already reckons with a child of 40.
    child->setSize(50, 40);
    EXPECT_EQ(flex.getHeight(), halfWay);
    ASSERT_TRUE(flex.IsAnimating());
    // A quarter of the new run from 78 to 41: OutQuad gives 0.4375 of the distance of -37, which
    // is -16.19 and is cut to -16, so the height is 62.
    now += 50;
    flex.timerCallback();
    EXPECT_EQ(flex.getHeight(), halfWay + static_cast<int>(JuceVelmoraLib::ApplyEasing(0.25f, JuceVelmoraLib::OutQuad) *
                                                           static_cast<float>(41 - halfWay)));
    // The full 200 ms have now passed since the second start, so the flex stands exactly at its
    // end length and the animation is over.
    now += 150;
    flex.timerCallback();
    EXPECT_EQ(flex.getHeight(), 41);
    EXPECT_FALSE(flex.IsAnimating());

    // Without a root view the length is set at once.
    flex.SetRootView(nullptr);
    flex.SetChildRelativeBounds(child, 0, 0, 50, 70);
    child->setSize(50, 70);
    EXPECT_EQ(flex.getHeight(), 71);
    EXPECT_FALSE(flex.IsAnimating());
}
