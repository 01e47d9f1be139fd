// The message bar built from its root element: its place in the GUI, the label it writes, timed notices that
// hold it, the bubble it shows next to a component, and the bar it hands its requests to.
#include "jucevelmoralib/src/widgets/MessageManager.h"

#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::MessageManager;
using JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
struct BarGui : testkit::gui::GuiFromXml
{
    BarGui() : GuiFromXml(600, 400) {}

    // The bar's element stands ahead of the Toolbar it may name as parent, so that link must not
    // depend on the order in the XML. The label lies inside the Toolbar, and the Knob's right edge
    // at 140 is what the bubble tests measure from.
    bool BuildWith(const std::string& bar)
    {
        return Build("<gui><sharedcomponents>" + bar + R"(</sharedcomponents><components>
            <smartcomponent title="Toolbar" x="0" y="360" w="600" h="40">
              <autoscroll-label title="Toolbar_bottom_Description" x="0" y="0" w="600" h="40"/>
            </smartcomponent>
            <smartcomponent title="Knob" x="100" y="100" w="40" h="40"/>
          </components></gui>)");
    }

    // Looks the bar up by its fixed name on each call, so after another build it returns the new
    // one. A component of another type under that name gives null as well.
    MessageManager& Bar()
    {
        auto* bar = dynamic_cast<MessageManager*>(mBuilder.FindComponent(MessageManager::kName));
        EXPECT_NE(bar, nullptr);
        return *bar;
    }

    // Reads the text through the bar's own link to the label, so it needs a layout that has one,
    // as BuildWith supplies.
    std::string Label() { return Bar().GetDescriptionLabel()->GetText(); }
};

// Records the bar's "is-showing-tooltip" values.
std::vector<int> Watch(MessageManager& bar, std::vector<int>& into)
{
    // The slot keeps a reference to the given vector, which must stay alive while signals can
    // arrive. The returned vector is a copy made on connecting, so later values appear only in the
    // one passed in. If the signal is absent nothing is connected and the list stays empty.
    SignalSlotEntry entry;
    if (bar.GetSignal("is-showing-tooltip", entry))
        if (auto* signal = JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(std::int32_t)>(entry))
            signal->connect([&into](std::int32_t value) { into.push_back(value); });
    return into;
}

ParamDisplayInfo Row(const std::string& name, const std::string& value)
{
    ParamDisplayInfo row;
    row.mDisplayName = name;
    row.mValueText = value;
    row.mColour = juce::Colour(0x00FFFFFFu);
    return row;
}
} // namespace

TEST(MessageManagerTests, TheBarJoinsItsParentAndWritesTheLabel)
{
    BarGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<messagemanager parent="Toolbar" x="0" y="0" w="10" h="10" show-description="2"
                                  popup-active="false" popup-bg-color="#FF102030"/>)"))
        << gui.mBuilder.GetLastError();
    MessageManager& bar = gui.Bar();
    EXPECT_EQ(bar.getParentComponent(), gui.mBuilder.FindComponent("Toolbar"));
    EXPECT_EQ(gui.mBuilder.GetContext().mMessageManager, &bar);
    EXPECT_EQ(bar.mDescriptionMode, 2);
    EXPECT_FALSE(bar.mPopupActive);
    EXPECT_EQ(bar.mPopupBgColour, juce::Colour(0xFF102030u));
    ASSERT_NE(bar.GetDescriptionLabel(), nullptr);
    // The bar sits inside the Toolbar, but its bubbles belong to the root, so the small Toolbar
    // does not confine them.
    EXPECT_EQ(bar.GetTooltipRoot(), &gui.mRoot);

    std::vector<int> showing;
    Watch(bar, showing);
    bar.SetMessage("Cutoff: 1.2 kHz");
    EXPECT_EQ(gui.Label(), "Cutoff: 1.2 kHz");
    bar.ClearMessage();
    EXPECT_EQ(gui.Label(), "");
    // One message and one clear give exactly one 1 and one 0, with no repeats.
    EXPECT_EQ(showing, (std::vector<int> {1, 0}));
}

TEST(MessageManagerTests, ATimedNoticeHoldsTheLabelThenClears)
{
    BarGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<messagemanager x="0" y="0" w="10" h="10"/>)")) << gui.mBuilder.GetLastError();
    MessageManager& bar = gui.Bar();
    // Without a parent attribute the bar joins the root.
    EXPECT_EQ(bar.getParentComponent(), &gui.mRoot);
    bar.ShowTimedNotice("Preset saved");
    EXPECT_TRUE(bar.isTimerRunning(MessageManager::kNoticeTimer));
    EXPECT_EQ(bar.getTimerInterval(MessageManager::kNoticeTimer), 2000);
    // While the notice timer runs, neither a new message nor a clear may touch the label.
    bar.SetMessage("Resonance: 40 %");
    bar.ClearMessage();
    EXPECT_EQ(gui.Label(), "Preset saved");

    // Calling the callback directly ends the notice without waiting two seconds. The label becomes
    // empty: the message refused meanwhile is not kept for later.
    bar.timerCallback(MessageManager::kNoticeTimer);
    EXPECT_FALSE(bar.isTimerRunning(MessageManager::kNoticeTimer));
    EXPECT_EQ(gui.Label(), "");
    bar.SetMessage("Resonance: 40 %");
    EXPECT_EQ(gui.Label(), "Resonance: 40 %");
}

// Three things must come together for the bubble: a component it is attached to, the
// mShowThisTooltip flag, and at least one row. Each of the first two calls leaves out one of them.
TEST(MessageManagerTests, TheBubbleShowsNextToTheHoveredComponentInTheTooltipRoot)
{
    BarGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<messagemanager x="0" y="0" w="10" h="10"/>)")) << gui.mBuilder.GetLastError();
    MessageManager& bar = gui.Bar();
    SmartComponent* knob = gui.mBuilder.FindComponent("Knob");
    ASSERT_NE(knob, nullptr);
    bar.AttachPopupToComponent(*knob);
    bar.ShowTooltip({Row("Cutoff", "Cutoff 1.2 kHz")}, nullptr);
    EXPECT_FALSE(bar.GetPopup().isVisible()) << "only for the component the managers chose";

    bar.mShowThisTooltip = true;
    bar.ShowTooltip({}, nullptr);
    EXPECT_FALSE(bar.GetPopup().isVisible());
    bar.ShowTooltip({Row("Cutoff", "Cutoff 1.2 kHz")}, nullptr);
    EXPECT_TRUE(bar.GetPopup().isVisible());
    EXPECT_EQ(bar.GetPopup().getParentComponent(), &gui.mRoot);
    // The bubble shows the row's value text alone, without putting the display name in front.
    EXPECT_EQ(bar.GetPopup().GetShownText(), "Cutoff 1.2 kHz");
    // The left edge lies 5 pixels past the knob's right edge at 100 + 40, plus the knob's own
    // offset.
    EXPECT_EQ(bar.GetPopup().getX(), knob->mTooltipOffsetX + 100 + 40 + 5);
    bar.ClearMessage();
    EXPECT_FALSE(bar.GetPopup().isVisible());
}

// A component's "popup-position" places the bubble, in the component's own coordinates.
TEST(MessageManagerTests, TheBubbleSitsAtThePopupPositionOfItsComponent)
{
    BarGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<messagemanager x="0" y="0" w="10" h="10"/>)")) << gui.mBuilder.GetLastError();
    MessageManager& bar = gui.Bar();
    SmartComponent* knob = gui.mBuilder.FindComponent("Knob");
    ASSERT_NE(knob, nullptr);
    // A set position replaces the usual place beside the component: the knob's corner at 100, 100
    // plus 12, 6 gives 112, 106.
    knob->mPopupPosition = {12, 6};
    bar.mShowThisTooltip = true;
    bar.AttachPopupToComponent(*knob);
    bar.ShowTooltip({Row("Cutoff", "Cutoff 1.2 kHz")}, nullptr);
    ASSERT_TRUE(bar.GetPopup().isVisible());
    EXPECT_EQ(bar.GetPopup().getX(), 100 + 12);
    EXPECT_EQ(bar.GetPopup().getY(), 100 + 6);
    bar.ClearMessage();
}

TEST(MessageManagerTests, ARedirectedBarHandsOnUntilItsTargetIsGone)
{
    BarGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<messagemanager x="0" y="0" w="10" h="10"/>)")) << gui.mBuilder.GetLastError();
    MessageManager& first = gui.Bar();
    // This bar is made directly, without a GUI or a label, so text can appear only through the bar
    // it redirects to.
    auto further = std::make_unique<MessageManager>("Further Message Manager");
    further->SetRedirect(&first);
    EXPECT_EQ(&further->GetEffective(), &first);

    // A notice of the further part ends on the first part's bar too.
    first.ShowTimedNotice("Loaded");
    // The callback is sent to the redirecting bar, and the label is cleared because the call is
    // passed on to the first one.
    further->timerCallback(MessageManager::kNoticeTimer);
    EXPECT_EQ(gui.Label(), "");

    auto target = std::make_unique<MessageManager>("Target");
    further->SetRedirect(target.get());
    // The target goes away while the redirect still names it. The bar must notice and act for
    // itself again, not use the dead object.
    target.reset();
    EXPECT_EQ(&further->GetEffective(), further.get());
    further->timerCallback(MessageManager::kNoticeTimer);
    // With neither target nor label, the message has nowhere to go and the call simply has to
    // return.
    further->SetMessage("nothing to show it");
}

// The bubble hears of the OpenGL context from the bar while it hangs nowhere, and only through its own tree
// once it has a parent; an OpenGL-rendered bar announces the context to itself once, before its first render.
TEST(MessageManagerTests, TheBarTellsItsParentlessBubbleAboutTheOpenGLContext)
{
    // Counts the two context calls from inside the bubble, which shows whether the bar's own calls
    // are passed down.
    struct Counting : JuceVelmoraLib::DeclarativeUI::SmartComponent
    {
        Counting() : SmartComponent("Counting") {}
        void NewOpenGLContextCreated() override { ++created; }
        void OpenGLContextClosing() override { ++closing; }
        int created = 0;
        int closing = 0;
    };
    MessageManager bar("Bar");
    Counting content;
    // Added without being made visible, so the context calls must reach hidden content too.
    bar.GetPopup().addChildComponent(content);

    bar.NewOpenGLContextCreated();
    bar.OpenGLContextClosing();
    EXPECT_EQ(content.created, 1);
    EXPECT_EQ(content.closing, 1);

    juce::Component holder;
    // The holder is a plain component that forwards nothing. If the counts stay at 1, the bar
    // itself has stopped passing the calls on.
    holder.addChildComponent(bar.GetPopup());
    bar.NewOpenGLContextCreated();
    bar.OpenGLContextClosing();
    EXPECT_EQ(content.created, 1) << "a parented bubble hears it through its own tree";
    EXPECT_EQ(content.closing, 1);
    // Without a parent again, the bubble depends on the bar for the render checks that follow.
    holder.removeChildComponent(&bar.GetPopup());

    bar.RenderOpenGL({0, 0});
    EXPECT_EQ(content.created, 1) << "a bar not rendered with OpenGL announces nothing";
    bar.mOpenGLRendered = true;
    bar.RenderOpenGL({0, 0});
    // The second render must not announce the context again, so the total rises from 1 to 2 and
    // not to 3.
    bar.RenderOpenGL({0, 0});
    EXPECT_EQ(content.created, 2);
    // The bubble does not own the content, a local of this test, so it is detached before both go
    // out of scope.
    bar.GetPopup().removeChildComponent(&content);
}

TEST(MessageManagerTests, ASecondBuildOnTheSameBuilderNamesItsOwnBar)
{
    BarGui gui;
    const std::string bar = R"(<messagemanager x="0" y="0" w="10" h="10"/>)";
    ASSERT_TRUE(gui.BuildWith(bar)) << gui.mBuilder.GetLastError();
    // Kept only to compare addresses; it must not be dereferenced after the second build.
    MessageManager* first = &gui.Bar();
    // This layout has no Toolbar and no label, so Label() cannot be used on it.
    ASSERT_TRUE(gui.Build("<gui><sharedcomponents>" + bar + R"(</sharedcomponents><components>
        <smartcomponent title="Panel" x="0" y="0" w="600" h="40"/></components></gui>)"))
        << gui.mBuilder.GetLastError();
    MessageManager& second = gui.Bar();
    EXPECT_NE(&second, first);
    // The context must name the new bar as well, or messages would still go to the one from the
    // earlier build.
    EXPECT_EQ(gui.mBuilder.GetContext().mMessageManager, &second);
    EXPECT_EQ(second.getParentComponent(), &gui.mRoot);
}
