// Tooltips built from "sharedcomponents": the bubble of "text_tooltip", the text and parameter managers of
// "messagemanager", what hovering shows in the message bar and the bubble, the description modes, and the
// parameter-bound bar that asks for and shows a value text.
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/widgets/MessageManager.h"
#include "jucevelmoralib/src/widgets/Tooltip.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"
#include "jucevelmoralib/src/widgets/misc/Led.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::Led;
using JuceVelmoraLib::MessageManager;
using JuceVelmoraLib::MessageManagerControlled;
using JuceVelmoraLib::ParamTooltipManager;
using JuceVelmoraLib::TextTooltipManager;
using JuceVelmoraLib::Tooltip;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using testkit::gui::MouseEnter;
using testkit::gui::MouseExit;
using testkit::gui::MouseMove;

namespace
{
// A point in the component's own coordinates. It lies inside the 40 by 40 knob and help areas and
// also inside the 120 by 24 combo box, so the hover tests can share it.
constexpr juce::Point<float> kInside {5.0f, 5.0f};

// The GUI the tooltip tests share: one bound control, one control with a free text and the label
// that receives messages. Build it with BuildWith before calling the accessors, because they look
// the components up in the built tree and dereference the result.
struct TipGui : testkit::gui::WidgetFromXml
{
    TipGui() : WidgetFromXml(600, 400)
    {
        // The ids given here are the ones the tests use later: 1 is the hovered parameter, 10
        // carries the request of the bound bar and 11 its answer. The value 0.25 and the
        // description are what the expected texts are made of.
        AddParameter("Cutoff", 1, 0.25f).description = "Brightness";
        AddParameter("Request", 10);
        // The answer is a text, so this parameter gets room for data; the tests fill its data
        // member and leave its value alone.
        AddParameter("Answer", 11).dataSize = 64;
    }

    // The shared part decides which tooltip targets exist. The default knob attribute asks for the
    // popup beside the control; passing an empty string gives a knob that is described in the
    // label but opens no popup.
    bool BuildWith(const std::string& shared, const std::string& knobAttributes = R"(param-tooltip-popup="1")")
    {
        // Knob has a parameter and no tooltip text, Help has a text and no parameter. This keeps
        // the two managers apart: the parameter manager watches the first and the text manager the
        // second. The label inside Toolbar is where the message bar writes.
        return mGui.Build("<gui><sharedcomponents>" + shared + R"(</sharedcomponents><components>
            <smartcomponent title="Toolbar" x="0" y="360" w="600" h="40">
              <autoscroll-label title="Toolbar_bottom_Description" x="0" y="0" w="600" h="40"/>
            </smartcomponent>
            <led title="Knob" x="100" y="100" w="40" h="40" param="Cutoff" )" +
                          knobAttributes + R"(/>
            <smartcomponent title="Help" x="200" y="100" w="40" h="40" tooltip="Opens the manual"/>
          </components></gui>)");
    }

    MessageManager& Bar()
    {
        // The lookup uses the shared name, so the same accessor serves the plain bar and the
        // parameter-bound one; tests that need the bound type cast the result again.
        auto* bar = dynamic_cast<MessageManager*>(mGui.mBuilder.FindComponent(MessageManager::kName));
        EXPECT_NE(bar, nullptr);
        return *bar;
    }
    // Reads the label through the bar, so a test also depends on the bar having found its label in
    // the toolbar.
    std::string Label() { return Bar().GetDescriptionLabel()->GetText(); }
    Led& Knob() { return *Find<Led>("Knob"); }
    SmartComponent& Help() { return *Find("Help"); }
    // Call this only while a manager exists. After a build without a message bar the builder
    // returns null here, which is why the rebuild check asks the builder directly.
    ParamTooltipManager& Params() { return *mGui.mBuilder.GetParamTooltipManager(); }
    TextTooltipManager& Texts() { return *mGui.mBuilder.GetTextTooltipManager(); }
};

// A view that reports no parameter, as a screen does while none of its parts is hovered.
struct QuietLed : Led
{
    using Led::Led;
    // Leaves the list empty although the view is constructed with a parameter, so a caller that
    // relies on the reported list sees nothing to display.
    void GetParamDisplayInfos(std::vector<JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo>&) override {}
};

// Without parameters of its own the bar becomes a plain MessageManager, which shows the value text
// that the parameter itself supplies.
constexpr const char* kBar = R"(<messagemanager x="0" y="0" w="10" h="10"/>)";
// The two multiple_params children turn the bar into a MessageManagerControlled, which requests
// the value text through one parameter and receives it through the other.
constexpr const char* kControlledBar = R"(<messagemanager x="0" y="0" w="10" h="10" popup-active="false">
    <multiple_params param="Request"/><multiple_params param="Answer"/></messagemanager>)";
} // namespace

// Checks who watches which component and where each manager sends its text, first with a bar, then
// with a bar and a bubble, and last after a rebuild.
TEST(TooltipTests, TheBuilderMakesTheManagersOverTheBarOrTheBubble)
{
    TipGui gui;
    ASSERT_TRUE(gui.BuildWith(kBar)) << gui.Error();
    auto& context = gui.mGui.mBuilder.GetContext();
    EXPECT_EQ(context.mParamTooltipManager, &gui.Params());
    EXPECT_EQ(context.mTextTooltipManager, &gui.Texts());
    EXPECT_EQ(gui.Params().GetTarget(), &gui.Bar());
    EXPECT_EQ(gui.Texts().GetTarget(), &gui.Bar());
    EXPECT_TRUE(gui.Params().IsWatched(&gui.Knob()));
    EXPECT_FALSE(gui.Params().IsWatched(&gui.Help()));
    EXPECT_TRUE(gui.Texts().IsWatched(&gui.Help()));
    EXPECT_FALSE(gui.Texts().IsWatched(&gui.Knob())) << "no tooltip text";
    EXPECT_EQ(dynamic_cast<MessageManagerControlled*>(&gui.Bar()), nullptr);

    // A bubble after the bar takes over the texts; the parameters stay on the bar.
    TipGui both;
    // The order in the shared part matters: the bubble comes second and therefore replaces the bar
    // as target of the free texts.
    ASSERT_TRUE(both.BuildWith(std::string(kBar) + "<text_tooltip/>")) << both.Error();
    ASSERT_NE(both.mGui.mBuilder.GetTooltip(), nullptr);
    EXPECT_EQ(both.Texts().GetTarget(), both.mGui.mBuilder.GetTooltip());
    EXPECT_EQ(both.Params().GetTarget(), &both.Bar());
    EXPECT_TRUE(both.Texts().IsWatched(&both.Help()));

    // A second build replaces the managers and drops the bar's.
    ASSERT_TRUE(both.mGui.Build(R"(<gui><sharedcomponents><text_tooltip/></sharedcomponents><components>
        <smartcomponent title="Second" x="0" y="0" w="10" h="10" tooltip="Again"/></components></gui>)"))
        << both.Error();
    // The new description has no message bar, so the builder and the context must both drop the
    // manager. A pointer left in the context would refer to the manager of the previous build.
    EXPECT_EQ(both.mGui.mBuilder.GetParamTooltipManager(), nullptr);
    EXPECT_EQ(both.mGui.mBuilder.GetContext().mParamTooltipManager, nullptr);
    EXPECT_EQ(both.Texts().GetTarget(), both.mGui.mBuilder.GetTooltip());
    EXPECT_TRUE(both.Texts().IsWatched(both.Find("Second")));
    EXPECT_FALSE(both.Texts().IsWatched(&both.Help()));
}

// Follows one hover from entry over a timer tick to the exit, checking label, popup, timer and
// current component together, since the exit has to undo what the entry set up.
TEST(TooltipTests, HoveringABoundControlShowsItsNameAndValueInTheBarAndItsPopup)
{
    TipGui gui;
    // Description mode 2 adds both the value and the bracketed description to the name, so a
    // change of the value becomes visible in the label.
    ASSERT_TRUE(gui.BuildWith(R"(<messagemanager x="0" y="0" w="10" h="10" show-description="2"/>)")) << gui.Error();
    MouseEnter(gui.Knob(), kInside);
    EXPECT_EQ(gui.Label(), "Cutoff display: 0.25 [Brightness]");
    EXPECT_TRUE(gui.Bar().GetPopup().isVisible());
    EXPECT_EQ(gui.Bar().GetPopup().GetShownText(), "0.25");
    EXPECT_EQ(gui.Bar().GetPopup().GetTarget(), &gui.Knob());
    EXPECT_TRUE(gui.Params().isTimerRunning());
    // The manager polls every 50 ms while a control is hovered; this is how the text follows a
    // value that changes under a resting mouse.
    EXPECT_EQ(gui.Params().getTimerInterval(), 50);

    // Each tick shows the value as it is now.
    gui.Parameter(1).value = 0.5f;
    // The tick is called by hand, so the test needs no running message loop. The value goes from
    // 0.25 to 0.5 and is printed with two decimals in both places.
    gui.Params().timerCallback();
    EXPECT_EQ(gui.Label(), "Cutoff display: 0.50 [Brightness]");
    EXPECT_EQ(gui.Bar().GetPopup().GetShownText(), "0.50");

    MouseExit(gui.Knob(), kInside);
    EXPECT_EQ(gui.Label(), "");
    EXPECT_FALSE(gui.Bar().GetPopup().isVisible());
    EXPECT_FALSE(gui.Params().isTimerRunning());
    // Forgetting the component on exit matters as much as clearing the text: a remembered one
    // would let a later tick show it again.
    EXPECT_EQ(gui.Params().GetCurrent(), nullptr);

    // Free texts go to the label too.
    MouseEnter(gui.Help(), kInside);
    EXPECT_EQ(gui.Label(), "Opens the manual");
    MouseExit(gui.Help(), kInside);
    EXPECT_EQ(gui.Label(), "");
}

// The popup takes its font size and colour from the bar's attributes and its scale from the
// context given to the root component.
TEST(TooltipTests, ThePopupTakesTheBarsTextAtTheGuisScaleAndFollowsTheZoom)
{
    TipGui gui;
    JuceVelmoraLib::ScaleContext scale;
    scale.mScaleFactor = 0.5f;
    // The context is passed as a pointer before the build. The later change of the factor in the
    // local object therefore reaches the popup without another call.
    gui.mGui.mRoot.SetScaleContext(&scale);
    ASSERT_TRUE(gui.BuildWith(R"(<messagemanager x="0" y="0" w="10" h="10" text-fontsize="28"
        popup-text-color="#FFE8E2D0"/>)"))
        << gui.Error();
    MouseEnter(gui.Knob(), kInside);
    auto& popup = gui.Bar().GetPopup();
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.GetScaleFactor(), 0.5f);
    // The attribute is written with alpha first, so FF is full opacity and E8E2D0 the colour.
    EXPECT_EQ(popup.TextElement().GetTextColour(), juce::Colour(0xFFE8E2D0u));
    const float half = popup.TextElement().GetFont().getHeight();
    EXPECT_GT(half, 10.0f);
    // The upper limit is the bar's font size times the scale: 28 * 0.5 = 14. The lower limit of 10
    // allows for a height that comes out somewhat below that.
    EXPECT_LE(half, 14.0f);
    scale.mScaleFactor = 1.0f;
    // The popup stays open and no new hover happens, so the doubled height shows that the font is
    // worked out from the current scale and not kept from the moment of opening.
    EXPECT_FLOAT_EQ(popup.TextElement().GetFont().getHeight(), 2.0f * half);
    MouseExit(gui.Knob(), kInside);
}

// Runs the combinations of mode, description and name-only flag through one GUI. Mode 0 gives the
// name, 1 adds the description and 2 adds the value with the description in brackets.
TEST(TooltipTests, TheDescriptionModeDecidesTheMessageText)
{
    struct Case
    {
        int mode;
        const char* description;
        // Overrides the mode: with it set, modes 1 and 2 both shrink to the bare name.
        bool onlyName;
        const char* expected;
    };
    // An empty description must leave no separator behind. Mode 1 then gives "Cutoff display"
    // without a colon, and mode 2 ends after 0.25 without empty brackets.
    const Case cases[] = {
        {0, "Brightness", false, "Cutoff display"},
        {1, "Brightness", false, "Cutoff display: Brightness"},
        {1, "", false, "Cutoff display"},
        {2, "Brightness", false, "Cutoff display: 0.25 [Brightness]"},
        {2, "", false, "Cutoff display: 0.25"},
        {1, "Brightness", true, "Cutoff display"},
        {2, "", true, "Cutoff display"},
    };
    TipGui gui;
    ASSERT_TRUE(gui.BuildWith(kBar, "")) << gui.Error();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.description + (c.onlyName ? " only name" : ""));
        // The mode, the description and the flag are set before the mouse enters because the
        // message is put together on entry. The exit at the end of the loop gives the next case a
        // fresh hover.
        gui.Bar().mDescriptionMode = c.mode;
        gui.Parameter(1).description = c.description;
        gui.Knob().mTooltipOnlyParamName = c.onlyName;
        MouseEnter(gui.Knob(), kInside);
        EXPECT_EQ(gui.Label(), c.expected);
        EXPECT_FALSE(gui.Bar().GetPopup().isVisible()) << "the view asks for no popup";
        MouseExit(gui.Knob(), kInside);
    }

    // With the bar's parameter popups off nothing at all is shown; a view that hides its tooltip clears.
    gui.Bar().mPopupActive = false;
    MouseEnter(gui.Knob(), kInside);
    EXPECT_EQ(gui.Label(), "");
    MouseExit(gui.Knob(), kInside);
    gui.Bar().mPopupActive = true;
    // Puts a text into the label first. Without it an empty label would not tell clearing from
    // simply writing nothing.
    gui.Bar().SetMessage("left over");
    gui.Knob().mShowsTooltip = false;
    MouseEnter(gui.Knob(), kInside);
    EXPECT_EQ(gui.Label(), "");
}

// A click opens the combo box's list, and a tooltip left in place would compete with it, so the
// click ends the hover display as an exit does.
TEST(TooltipTests, AClickOnAComboBoxTakesTheTooltipAndItsTargetAway)
{
    TipGui gui;
    gui.AddParameter("Wave", 5).items = {"Saw", "Square"};
    ASSERT_TRUE(gui.mGui.Build(R"(<gui><sharedcomponents><messagemanager x="0" y="0" w="10" h="10"/>
        </sharedcomponents><components>
          <autoscroll-label title="Toolbar_bottom_Description" x="0" y="360" w="600" h="40"/>
          <combobox title="Wave" x="100" y="100" w="120" h="24" param="Wave"/>
        </components></gui>)"))
        << gui.Error();
    auto* wave = gui.Find<JuceVelmoraLib::Combobox>("Wave");
    ASSERT_NE(wave, nullptr);
    ASSERT_TRUE(gui.Params().IsWatched(wave));
    MouseEnter(*wave, kInside);
    EXPECT_EQ(gui.Label(), "Wave display");
    EXPECT_TRUE(gui.Bar().isVisible());

    // The manager's handler is called directly, so the result depends on the manager alone and no
    // drop-down has to open during the test.
    gui.Params().onSmartComponentClicked(wave, testkit::gui::MakeMouseEvent(*wave, kInside));
    EXPECT_EQ(gui.Label(), "");
    // Not just the text goes: the target component itself is hidden as well.
    EXPECT_FALSE(gui.Bar().isVisible());
    EXPECT_EQ(gui.Params().GetCurrent(), nullptr);
    EXPECT_FALSE(gui.Params().isTimerRunning());
}

// No mouse exit arrives when a hovered component is destroyed, so the managers have to notice the
// deletion themselves. Both are tested, the text manager first.
TEST(TooltipTests, DeletingTheHoveredComponentClearsAndForgetsIt)
{
    TipGui gui;
    ASSERT_TRUE(gui.BuildWith(kBar)) << gui.Error();
    // The test owns this component and adds it after the build. addAndMakeVisible does not take
    // ownership, which lets the test choose the moment of destruction.
    auto extra = std::make_unique<SmartComponent>("Extra");
    extra->mTooltipText = "Goes away";
    gui.mGui.mRoot.addAndMakeVisible(*extra);
    // The builder watches the components it creates; one added by hand must be registered here or
    // hovering it would show nothing.
    gui.Texts().Watch(*extra, extra.get());
    MouseEnter(*extra, kInside);
    EXPECT_EQ(gui.Label(), "Goes away");
    EXPECT_TRUE(gui.Texts().isTimerRunning());

    extra.reset();
    EXPECT_EQ(gui.Label(), "");
    EXPECT_FALSE(gui.Texts().isTimerRunning());
    EXPECT_EQ(gui.Texts().GetCurrent(), nullptr);
    EXPECT_EQ(gui.Texts().GetWatchedCount(), 1u) << "only Help is left";
    // A tick that was already due may still arrive after the deletion. It must find no current
    // component and leave the label empty.
    gui.Texts().timerCallback();
    EXPECT_EQ(gui.Label(), "");

    // The same for a bound view shown by the parameter manager.
    MouseEnter(gui.Knob(), kInside);
    // This bar has no show-description attribute, so the name stands alone, as in mode 0.
    EXPECT_EQ(gui.Label(), "Cutoff display");
    gui.mGui.mRoot.DeleteNamedChild(&gui.Knob());
    EXPECT_EQ(gui.Label(), "");
    // Knob was the only view with a parameter, so the parameter manager is left with nothing to
    // watch.
    EXPECT_EQ(gui.Params().GetWatchedCount(), 0u);
    gui.Params().timerCallback();
}

// The text manager opens the bubble, while the bubble runs its own timer to close itself. An
// expiry time of 0 stands for no pending hide.
TEST(TooltipTests, TheBubbleShowsAtOnceAndFadesAfterTheHideDelay)
{
    TipGui gui;
    ASSERT_TRUE(gui.BuildWith("<text_tooltip/>")) << gui.Error();
    Tooltip& bubble = *gui.mGui.mBuilder.GetTooltip();
    std::uint32_t now = 1000;
    // The bubble reads the time from this local variable, so the test can step across the delay
    // exactly and without waiting.
    bubble.SetClock([&now] { return now; });

    MouseEnter(gui.Help(), kInside);
    EXPECT_TRUE(bubble.isVisible());
    EXPECT_TRUE(bubble.isOnDesktop());
    EXPECT_EQ(bubble.GetText(), "Opens the manual");
    int width = 0;
    int height = 0;
    bubble.getContentSize(width, height);
    // The content is the text layout plus 16 in each direction, cut to whole pixels. A width above
    // 16 therefore means that the layout holds some text, and the layout itself is at most 256
    // wide.
    EXPECT_EQ(width, static_cast<int>(bubble.GetLayout().getWidth() + 16.0f));
    EXPECT_EQ(height, static_cast<int>(bubble.GetLayout().getHeight() + 16.0f));
    EXPECT_GT(width, 16);
    EXPECT_LE(bubble.GetLayout().getWidth(), 256.0f);
    EXPECT_TRUE(gui.Texts().isTimerRunning());
    EXPECT_EQ(gui.Texts().getTimerInterval(), 50);

    MouseExit(gui.Help(), kInside);
    // Leaving does not hide at once: the expiry is set to 1000 + 50 = 1050 and the bubble's own 77
    // ms timer checks it from then on.
    EXPECT_EQ(bubble.GetExpiryTime(), 1050u);
    EXPECT_TRUE(bubble.isTimerRunning());
    EXPECT_EQ(bubble.getTimerInterval(), 77);
    // At 1040 the expiry of 1050 is still ahead and the tick changes nothing; at 1051 it has
    // passed, so the bubble hides and stops its timer.
    now = 1040;
    bubble.timerCallback();
    EXPECT_TRUE(bubble.isVisible());
    now = 1051;
    bubble.timerCallback();
    EXPECT_FALSE(bubble.isVisible());
    EXPECT_FALSE(bubble.isTimerRunning());

    // A click on the bubble keeps it until the next hide request; showing again cancels a pending hide.
    MouseEnter(gui.Help(), kInside);
    MouseExit(gui.Help(), kInside);
    testkit::gui::MouseDown(bubble, kInside);
    EXPECT_EQ(bubble.GetExpiryTime(), 0u);
    // Without the click the hide requested at 1051 would be due at 1101. The click set the expiry
    // to 0, so even a tick at 5000 leaves the bubble open.
    now = 5000;
    bubble.timerCallback();
    EXPECT_TRUE(bubble.isVisible());
    MouseEnter(gui.Help(), kInside);
    MouseExit(gui.Help(), kInside);
    // The exit before this line set the expiry to 5000 + 50 = 5050. Entering again must reset it
    // to 0, or the tick at 9000 would hide a bubble whose component is hovered.
    MouseEnter(gui.Help(), kInside);
    EXPECT_EQ(bubble.GetExpiryTime(), 0u);
    now = 9000;
    bubble.timerCallback();
    EXPECT_TRUE(bubble.isVisible());
}

// Traces one full exchange: hovering stores the id and shows a placeholder, the poll writes the id
// to the request parameter, and the answer replaces the placeholder until the mouse leaves.
TEST(TooltipTests, TheBoundBarAsksForTheHoveredParameterAndShowsTheAnswer)
{
    TipGui gui;
    ASSERT_TRUE(gui.BuildWith(kControlledBar, "")) << gui.Error();
    auto* bar = dynamic_cast<MessageManagerControlled*>(&gui.Bar());
    ASSERT_NE(bar, nullptr);

    MouseEnter(gui.Knob(), kInside);
    EXPECT_EQ(bar->GetDisplayedParamId(), 1);
    // This placeholder stays until an answer is read, which lets the test tell a pending request
    // from an answered one.
    EXPECT_EQ(bar->GetValueText(), "waitingforengine");
    EXPECT_EQ(bar->GetParamNameText(), "Cutoff display");
    // The normalised value is kept beside the answer with six decimals, so 0.25 becomes 0.250000.
    EXPECT_EQ(bar->GetNormalisedValueText(), "0.250000");
    EXPECT_TRUE(bar->isTimerRunning(MessageManager::kPollTimer));
    // The bar has several timers told apart by id; the poll timer runs every 20 ms while a
    // parameter is displayed.
    EXPECT_EQ(bar->getTimerInterval(MessageManager::kPollTimer), 20);
    EXPECT_FALSE(gui.Params().isTimerRunning()) << "the bar follows the parameter itself";
    bar->timerCallback(MessageManager::kPollTimer);
    EXPECT_EQ(gui.Parameter(10).value, 1.0f) << "the request carries the hovered id";

    gui.Parameter(11).data = "440 Hz";
    // Data is already waiting in the answer parameter, but a change of the request parameter must
    // not make the bar read it.
    bar->UpdateViewFromModel(10);
    EXPECT_EQ(bar->GetValueText(), "waitingforengine") << "only the answer parameter counts";
    bar->UpdateViewFromModel(11);
    EXPECT_EQ(gui.Label(), "Cutoff display: 440 Hz");
    // Moving within the knob reports the same parameter again. Treating that as a new hover would
    // put the placeholder back over the answer.
    MouseMove(gui.Knob(), kInside);
    EXPECT_EQ(bar->GetValueText(), "440 Hz") << "the same parameter again keeps its answer";

    // An answer ending in "@" is continued by the next message.
    gui.Parameter(11).data = "440 Hz@";
    bar->UpdateViewFromModel(11);
    EXPECT_EQ(gui.Label(), "Cutoff display: 440 Hz");
    // The "@" is cut from the shown text and the answer is kept. The next message is joined to it
    // with a comma, and the parameter name in front is dropped.
    bar->SetMessage("A4");
    EXPECT_EQ(gui.Label(), "440 Hz, A4");

    MouseExit(gui.Knob(), kInside);
    // An id of -1 means that no parameter is displayed.
    EXPECT_EQ(bar->GetDisplayedParamId(), -1);
    EXPECT_EQ(bar->GetValueText(), "");
    EXPECT_FALSE(bar->isTimerRunning(MessageManager::kPollTimer));
    EXPECT_EQ(gui.Label(), "");
}

// The same exchange in mode 2, where the answer takes the place of the value text, followed by
// deleting the knob during the hover.
TEST(TooltipTests, TheBoundBarInModeTwoWaitsForTheAnswerAndOutlivesTheView)
{
    TipGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<messagemanager x="0" y="0" w="10" h="10" show-description="2">
        <multiple_params param="Request"/><multiple_params param="Answer"/></messagemanager>)",
                              ""))
        << gui.Error();
    auto* bar = dynamic_cast<MessageManagerControlled*>(&gui.Bar());
    ASSERT_NE(bar, nullptr);
    MouseEnter(gui.Knob(), kInside);
    bar->SetMessage("later");
    EXPECT_NE(gui.Label(), "later") << "no text while the answer is pending";
    gui.Parameter(11).data = "440 Hz";
    bar->UpdateViewFromModel(11);
    MouseMove(gui.Knob(), kInside);
    // Where the plain bar prints 0.25, this one prints the answer; the bracketed description
    // follows unchanged.
    EXPECT_EQ(gui.Label(), "Cutoff display: 440 Hz [Brightness]");

    // Deleting the shown view ends the display; the next poll and answer touch nothing of it.
    gui.mGui.mRoot.DeleteNamedChild(&gui.Knob());
    EXPECT_EQ(bar->GetCurrentView(), nullptr);
    EXPECT_EQ(bar->GetDisplayedParamId(), -1);
    // These two calls have no expectation after them. They pass by returning, with the view they
    // once referred to already deleted.
    bar->timerCallback(MessageManager::kPollTimer);
    bar->UpdateViewFromModel(11);
}

TEST(TooltipTests, ABoundBarWhoseParameterIsGoneEndsItsDisplayInsteadOfThrowing)
{
    // The plug-in's parameters go away while the mouse still rests on a knob of its kept GUI.
    TipGui gui;
    ASSERT_TRUE(gui.BuildWith(kControlledBar, "")) << gui.Error();
    auto* bar = dynamic_cast<MessageManagerControlled*>(&gui.Bar());
    ASSERT_NE(bar, nullptr);
    MouseEnter(gui.Knob(), kInside);
    ASSERT_EQ(bar->GetDisplayedParamId(), 1);
    ASSERT_TRUE(bar->isTimerRunning(MessageManager::kPollTimer));
    // From here on reading the parameter throws, which stands for a parameter that no longer
    // exists while the view bound to it still does.
    gui.Parameter(1).throwOnGet = true;
    // The poll has to catch the exception itself and end the display. Stopping the timer also
    // keeps the failing read from being repeated every 20 ms.
    EXPECT_NO_THROW(bar->timerCallback(MessageManager::kPollTimer));
    EXPECT_EQ(bar->GetDisplayedParamId(), -1);
    EXPECT_FALSE(bar->isTimerRunning(MessageManager::kPollTimer));
}

// Starts from a bar that shows a real answer, so that the switch to the silent view has something
// to clear.
TEST(TooltipTests, ABoundBarShowsNoParameterForAViewThatReportsNone)
{
    TipGui gui;
    ASSERT_TRUE(gui.BuildWith(kControlledBar, "")) << gui.Error();
    auto* bar = dynamic_cast<MessageManagerControlled*>(&gui.Bar());
    ASSERT_NE(bar, nullptr);
    MouseEnter(gui.Knob(), kInside);
    gui.Parameter(11).data = "440 Hz";
    bar->UpdateViewFromModel(11);
    ASSERT_EQ(gui.Label(), "Cutoff display: 440 Hz");

    // It is constructed with the id of Cutoff, the parameter already on display. A bar that fell
    // back on the view's own binding would keep showing Cutoff, and the checks below would fail.
    QuietLed quiet("Quiet", &gui.mParameters, 1);
    // Called directly because this view is not part of the built GUI and receives no mouse events.
    bar->SetDisplayedParameter(&quiet);
    EXPECT_EQ(bar->GetDisplayedParamId(), -1);
    EXPECT_EQ(bar->GetParamNameText(), "") << "not the name of the view's first parameter";
    EXPECT_EQ(bar->GetCurrentView(), nullptr);
    EXPECT_FALSE(bar->isTimerRunning(MessageManager::kPollTimer));
    EXPECT_EQ(gui.Label(), "");
}
