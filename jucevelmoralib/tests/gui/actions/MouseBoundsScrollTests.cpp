// The drag auto-scroll over a zoomed ruler (the shift table near both edges and at the ruler's ends, a drag
// that scrolls and a tick that replays the drag to the point, mouse-up and a destroyed editor stopping it)
// and the multi-envelope auto-zoom's answer, with the description errors of both.
#include "jucevelmoralib/src/actions/MouseBoundsScroll.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/widgets/rulers/TimeRuler.h"
#include "jucevelmoralib/src/DeclarativeUI/IMouseBoundsScrollComp.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::DraggablePoint;
using JuceVelmoraLib::MouseBoundsScroll;
using JuceVelmoraLib::MultiEnvAutoZoom;
using JuceVelmoraLib::TimeRuler;
using namespace actiontest;

namespace
{
// An editor with one point (index 1) of drawn size 26 that records its drags as the envelope editors do.
class Editor : public SmartComponent, public JuceVelmoraLib::IMouseBoundsScrollComp, public DraggablePoint::Owner
{
public:
    explicit Editor(const std::string& name, float last = 0.0f) : SmartComponent(name), mLast(last)
    {
        // The width equals the ruler's zoomed width, 4 x 400 = 1600, so an x in the editor is also
        // an x on the ruler.
        setBounds(0, 0, 1600, 100);
        mPoint = std::make_unique<DraggablePoint>(name + "_pt", this, 1, juce::Point<int> {600, 50});
        addAndMakeVisible(*mPoint);
        // The middle pixel of these bounds is (568 + 32, 18 + 32) = (600, 50), the position given
        // to the constructor.
        mPoint->setBounds(568, 18, 65, 65);
        mPoint->LayoutChildren();
    }
    DraggablePoint* GetDraggedPoint(int index) override { return index == 1 ? mPoint.get() : nullptr; }
    // Besides recording the x, this stores the drag again, so a replay made by the scroll's tick
    // leaves a fresh position for the tick after it.
    void PointDragged(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent& e) override
    {
        mDragged.push_back(position.x);
        SetLastMouseDrag(position.x, index, e);
    }
    float GetLastPointPosition() override { return mLast; }

    std::unique_ptr<DraggablePoint> mPoint;
    std::vector<int> mDragged;
    float mLast = 0.0f;
};

// Holds a ruler four times as wide as its visible parent. With 1600 pixels in a parent of 400, the
// ruler's x can run from 400 - 1600 = -1200 up to 0, the two limits that the shift cases run into.
class Scroll : public ActionFixture
{
protected:
    Scroll()
    {
        editor = std::make_unique<Editor>("env");
        ruler = std::make_unique<TimeRuler>("ruler", 10.0f, 20, 1.0f);
        visible.setBounds(0, 0, 400, 100);
        visible.addAndMakeVisible(*ruler);
        // Visible width 400, zoomed four times.
        ruler->setBounds(0, 0, 400, 20);
        ruler->SetZoom(4.0f);
        // The context holds plain addresses while the fixture keeps ownership. The names have to
        // be registered before Make, because Create looks them up.
        context.mComponents["env"] = editor.get();
        context.mComponents["ruler"] = ruler.get();
        // Neither an auto-scroll editor nor a ruler nor a point owner, so it triggers the type
        // checks in DescriptionErrors.
        context.mComponents["plain"] = &plain;
    }
    std::unique_ptr<MouseBoundsScroll> Make()
    {
        return MouseBoundsScroll::Create(Parse(R"(<mouseboundsscroll dragged-comp="env" time-ruler="ruler"/>)"),
                                         "scroll", context);
    }
    // Puts the ruler at rulerX and stores a drag of point 1 at x, without scrolling yet. The place
    // within the visible parent is x + rulerX: 605 at -600 lies 5 pixels inside the left edge.
    void DragAt(int x, int rulerX)
    {
        ruler->setTopLeftPosition(rulerX, 0);
        editor->SetLastMouseDrag(x, 1, testkit::gui::MakeMouseEvent(*editor->mPoint, {30.0f, 30.0f}));
    }

    // Declared before the ruler, so the parent is destroyed after its child.
    SmartComponent visible {"visible"};
    SmartComponent plain {"plain"};
    std::unique_ptr<Editor> editor;
    std::unique_ptr<TimeRuler> ruler;
};
} // namespace

TEST_F(Scroll, TheShiftFollowsTheEdgesAndKeepsTheRulerInside)
{
    auto action = Make();
    struct Case
    {
        int dragX, rulerX, shift;
    };
    // The visible positions are 5, 5, 400, 200 and 440. At 5 the shift is 8, but from -4 only 4
    // pixels remain before the ruler's x reaches 0. At the right edge it is -13 and in the middle
    // 0. At 440 it is cut to -50, because -1150 - 50 = -1200 is the ruler's other limit.
    for (const Case c :
         {Case {605, -600, 8}, Case {9, -4, 4}, Case {1000, -600, -13}, Case {800, -600, 0}, Case {1590, -1150, -50}})
    {
        DragAt(c.dragX, c.rulerX);
        EXPECT_EQ(action->ComputeShift(), c.shift) << c.dragX << " at " << c.rulerX;
    }
}

TEST_F(Scroll, ADragScrollsAndTheNextTickReplaysItToThePoint)
{
    auto action = Make();
    DragAt(605, -600);
    // The drag itself scrolls once, from -600 by 8 to -592, and starts the timer that carries on
    // while the mouse rests.
    action->onMouseDrag(editor.get(), testkit::gui::MakeMouseEvent(*editor, {605.0f, 50.0f}));
    EXPECT_EQ(ruler->getX(), -592);
    EXPECT_TRUE(action->isTimerRunning());
    EXPECT_EQ(action->getTimerInterval(), MouseBoundsScroll::kPeriodMs);

    // The ruler moved 8 to the right under a resting mouse, so the point's drag start has to move
    // 8 to the left for the drag distance to stay true. A known start of 600 makes that visible as
    // 592.
    editor->mPoint->mDragStart = {600, 50};
    action->timerCallback();
    EXPECT_EQ(editor->mPoint->mDragStart.x, 592) << "the drag start moved 8 to the left";
    ASSERT_EQ(editor->mDragged.size(), 1u) << "the stored drag went to the point again";
    // The replay has stored a new drag through PointDragged, so the second distance is read from
    // the action and not written as a number.
    EXPECT_EQ(ruler->getX(), -592 + action->GetScrollDelta());

    action->onMouseUp(editor.get(), testkit::gui::MakeMouseEvent(*editor, {605.0f, 50.0f}));
    EXPECT_FALSE(action->isTimerRunning());

    // At the ruler's start the shift is limited and the ruler stops at 0.
    DragAt(9, -4);
    action->onMouseDrag(editor.get(), testkit::gui::MakeMouseEvent(*editor, {9.0f, 50.0f}));
    EXPECT_EQ(ruler->getX(), 0);
    action->onMouseUp(editor.get(), testkit::gui::MakeMouseEvent(*editor, {9.0f, 50.0f}));
}

TEST_F(Scroll, AGoneEditorStopsTheScrollAndNothingIsTouched)
{
    auto action = Make();
    DragAt(605, -600);
    action->onMouseDrag(editor.get(), testkit::gui::MakeMouseEvent(*editor, {605.0f, 50.0f}));
    ASSERT_TRUE(action->isTimerRunning());
    // The editor owns its point, so both go here. The timer has to stop on the destruction itself,
    // before another tick runs.
    editor.reset();
    EXPECT_FALSE(action->isTimerRunning());
    const int x = ruler->getX();
    action->timerCallback();
    EXPECT_EQ(ruler->getX(), x);
}

TEST_F(Scroll, TheAutoZoomSendsTheFurthestLastPoint)
{
    // Both editors are declared before the actions, so they outlive the actions that read them.
    Editor a("a", 0.3f);
    Editor b("b", 0.7f);
    context.mComponents["a"] = &a;
    context.mComponents["b"] = &b;
    auto zoom = MultiEnvAutoZoom::Create(
        Parse(R"(<multienvautozoom><comp name="a"/><comp name="b"/></multienvautozoom>)"), "zoom", context);
    // Without any comp child there is no last point to compare, and the answer is exactly 0.
    auto none = MultiEnvAutoZoom::Create(Parse("<multienvautozoom/>"), "none", context);
    std::vector<double> sent;
    for (MultiEnvAutoZoom* action : {zoom.get(), none.get()})
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(action->GetSignal("SendLastPtPosition", entry));
        GetSignalObject<void(double)>(entry)->connect([&](double v) { sent.push_back(v); });
        Call<void()>(*action, "LastPtPositionAsked");
    }
    ASSERT_EQ(sent.size(), 2u);
    // The float 0.7f widened to double is not the double 0.7, hence the tolerance.
    EXPECT_NEAR(sent[0], 0.7, 1e-6);
    EXPECT_EQ(sent[1], 0.0);
}

TEST_F(Scroll, DescriptionErrors)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<mouseboundsscroll time-ruler="ruler"/>)", "Attribute (dragged-comp) required not defined"},
        {R"(<mouseboundsscroll dragged-comp="nope" time-ruler="ruler"/>)",
         "Dragged Comp nope not found for MouseBoundsScroll s"},
        {R"(<mouseboundsscroll dragged-comp="plain" time-ruler="ruler"/>)",
         "Dragged Comp plain is not a IMouseDragAutoComp "},
        {R"(<mouseboundsscroll dragged-comp="env" time-ruler="nope"/>)",
         "TimeRuler nope not found for MouseBoundsScroll s"},
        {R"(<mouseboundsscroll dragged-comp="env" time-ruler="plain"/>)", "TimerRuler plain is not a TimeRuler "},
        {R"(<multienvautozoom><other name="a"/></multienvautozoom>)",
         "[MultiEnvAutoZoom] Unknown node other, or missing name attribute"},
        {R"(<multienvautozoom><comp name="nope"/></multienvautozoom>)", "The component nope has not been found."},
        {R"(<multienvautozoom><comp name="plain"/></multienvautozoom>)",
         "[MultiEnvAutoZoom] Node comp is not a DraggablePoint::Owner"},
    };
    for (const auto& [xml, message] : cases)
    {
        const std::string text = xml;
        // The tag at the start of the text picks the class that builds it. The messages are
        // compared whole, so their trailing spaces count, and the "s" that ends some of them is
        // the name passed to Create.
        EXPECT_EQ(testkit::MessageOf([&] {
                      if (text.find("<mouseboundsscroll") == 0)
                          MouseBoundsScroll::Create(Parse(text), "s", context);
                      else
                          MultiEnvAutoZoom::Create(Parse(text), "s", context);
                  }),
                  message);
    }
}
