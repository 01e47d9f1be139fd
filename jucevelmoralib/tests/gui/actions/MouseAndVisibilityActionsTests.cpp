// The multi-component listener (first visible component by index, silence after a deletion) and the mouse
// dispatcher (right and left targets, front order during drags, the mask's deletion), with their errors.
#include "jucevelmoralib/src/actions/MouseDispatcher.h"
#include "jucevelmoralib/src/actions/MultiComponentListener.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::MouseDispatcher;
using JuceVelmoraLib::MultiComponentListener;
using namespace actiontest;

namespace
{
// Records the mouse calls it is handed, and for a drag whether it was in front of its siblings.
class MouseTarget : public SmartComponent
{
public:
    MouseTarget(const std::string& name, std::vector<std::string>& journal) : SmartComponent(name), mJournal(journal) {}
    void mouseDown(const juce::MouseEvent&) override { mJournal.push_back(GetNameUtf8() + " down"); }
    void mouseUp(const juce::MouseEvent&) override { mJournal.push_back(GetNameUtf8() + " up"); }
    // JUCE paints children in list order, so the last index is the front. The position is read
    // during the call itself, because the dispatcher may reorder the siblings again straight
    // afterwards. Without a parent the target reports "behind".
    void mouseDrag(const juce::MouseEvent&) override
    {
        const auto* parent = getParentComponent();
        const bool front = parent != nullptr &&
                           parent->getIndexOfChildComponent(this) == parent->getNumChildComponents() - 1;
        mJournal.push_back(GetNameUtf8() + (front ? " drag in front" : " drag behind"));
    }

private:
    std::vector<std::string>& mJournal;
};

// Holds components that share one parent, so that visibility and front order can be tested. They
// are declared after the parent and are therefore destroyed before it.
class ListenerActions : public ActionFixture
{
protected:
    // The order of the calls fixes both the index in components and the starting front order.
    // Tests rely on that index when they delete a component through components[i].reset().
    SmartComponent& Add(const std::string& name)
    {
        components.push_back(std::make_unique<MouseTarget>(name, journal));
        parent.addAndMakeVisible(*components.back());
        context.mComponents[name] = components.back().get();
        return *components.back();
    }

    SmartComponent parent {"parent"};
    std::vector<std::unique_ptr<SmartComponent>> components;
};
} // namespace

TEST_F(ListenerActions, FirstVisibleComponentIsReportedByIndex)
{
    SmartComponent& a = Add("A");
    SmartComponent& b = Add("B");
    SmartComponent& c = Add("C");
    AddRecorder("sink");
    auto listener = MultiComponentListener::Create(
        Parse(R"X(<multicomponentlistener><smartcomponent title="A"/><smartcomponent title="B"/>
                  <smartcomponent title="C"/></multicomponentlistener>)X"),
        "mcl", context);
    SignalSlotEntry signal;
    ASSERT_TRUE(listener->GetSignal("sendfirstvisible", signal));
    std::vector<std::int32_t> sent;
    GetSignalObject<void(std::int32_t)>(signal)->connect([&](std::int32_t i) { sent.push_back(i); });

    a.setVisible(false);
    c.setVisible(false);
    // Drops anything the visibility changes themselves may have reported, so only the explicit
    // call below is measured.
    sent.clear();
    listener->onShowingChanged(&c, false);
    // A is hidden, so B at index 1 is the first visible one. The number comes from the order of
    // the XML nodes and does not depend on C, the component that triggered the report.
    EXPECT_EQ(sent, std::vector<std::int32_t> {1});

    a.setVisible(true);
    c.setVisible(true);
    b.setVisible(false);
    sent.clear();
    listener->onShowingChanged(&b, false);
    EXPECT_EQ(sent, std::vector<std::int32_t> {0});

    a.setVisible(false);
    c.setVisible(false);
    sent.clear();
    listener->onShowingChanged(&a, false);
    // With all three hidden nothing is sent at all, so receivers keep the last index and never get
    // a value for "none".
    EXPECT_TRUE(sent.empty());

    // After one watched component goes, nothing more is reported.
    b.setVisible(true);
    // Deletes A. B is visible and would otherwise be reported as 1, but losing one component ends
    // the watch on all of them, so the count drops to 0 and not to 2.
    components[0].reset();
    sent.clear();
    listener->onShowingChanged(&b, true);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(listener->GetComponentCount(), 0u);
    EXPECT_FALSE(listener->IsWatching(&b));
}

TEST_F(ListenerActions, ListenerCreationErrors)
{
    Add("A");
    // Registers a name that exists but doesn't belong to a component. The third case shows that
    // such a name is reported as not found.
    AddRecorder("an action");
    const std::pair<const char*, const char*> cases[] = {
        {R"X(<multicomponentlistener><component title="A"/></multicomponentlistener>)X",
         "[MultiComponentListener] Unknown node component"},
        {R"X(<multicomponentlistener><smartcomponent/></multicomponentlistener>)X",
         "Attribute (title) required not defined"},
        {R"X(<multicomponentlistener><smartcomponent title="an action"/></multicomponentlistener>)X",
         "The component an action has not been found."},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(testkit::MessageOf([&] { MultiComponentListener::Create(Parse(xml), "mcl", context); }), message);
}

TEST_F(ListenerActions, MouseGesturesReachTheTargetsOfTheirButton)
{
    SmartComponent& mask = Add("mask");
    Add("right1");
    Add("left1");
    Add("right2");
    // Only the exact text "right_click" makes a right target. "Right_Click" differs in case, so
    // left1 ends up with the left button, as the "left1 down" further on shows.
    auto dispatcher = MouseDispatcher::Create(
        Parse(R"X(<mouse_dispatcher mask-name="mask"><smartcomponent title="right1" event_type="right_click"/>
                  <smartcomponent title="left1" event_type="Right_Click"/>
                  <smartcomponent title="right2" event_type="right_click"/></mouse_dispatcher>)X"),
        "md", context);
    const auto right = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);

    // Starts with the mask in front, so a target can only report "in front" if the dispatcher
    // raised it first.
    mask.toFront(false);
    // Each right target is raised just before its own drag call, which is why both report being in
    // front although only one can be there at a time. The mask must end up last in the list again,
    // so that it keeps covering the targets.
    dispatcher->onMouseDrag(&mask, testkit::gui::MakeMouseEvent(mask, {1, 1}, {right}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"right1 drag in front", "right2 drag in front"}));
    EXPECT_EQ(parent.getIndexOfChildComponent(&mask), parent.getNumChildComponents() - 1);

    // A click on the mask arrives at the targets as mouseDown. The left button reaches left1 only
    // and the right button both right targets, in the order they were declared.
    dispatcher->onSmartComponentClicked(&mask, testkit::gui::MakeMouseEvent(mask, {1, 1}, {left}));
    dispatcher->onMouseUp(&mask, testkit::gui::MakeMouseEvent(mask, {1, 1}, {right}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"left1 down", "right1 up", "right2 up"}));

    // A target gone is skipped; the mask gone leaves nothing to do.
    components[1].reset();
    dispatcher->onMouseUp(&mask, testkit::gui::MakeMouseEvent(mask, {1, 1}, {right}));
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"right2 up"});
    // Deleting the mask also empties the target list, although left1 and right2 still exist.
    components[0].reset();
    EXPECT_EQ(dispatcher->GetMask(), nullptr);
    EXPECT_TRUE(dispatcher->mTargets.empty());
}

TEST_F(ListenerActions, MouseDispatcherCreationErrors)
{
    // The mask has to exist so that the later cases get past its lookup and fail on their own
    // target node. The last case also uses it as a target, which is found, so the missing
    // event_type is what gets reported.
    Add("mask");
    const std::pair<const char*, const char*> cases[] = {
        {R"X(<mouse_dispatcher/>)X", "Attribute (mask-name) required not defined"},
        {R"X(<mouse_dispatcher mask-name="gone"/>)X", "Maskcomponent gone not found for MouseDispatcher md"},
        {R"X(<mouse_dispatcher mask-name="mask"><component title="mask" event_type="x"/></mouse_dispatcher>)X",
         "[MOUSE DISPATCHER] Unknown node component"},
        {R"X(<mouse_dispatcher mask-name="mask"><smartcomponent title="nobody" event_type="x"/></mouse_dispatcher>)X",
         "The MouseDispatcher target component nobody has not been found."},
        {R"X(<mouse_dispatcher mask-name="mask"><smartcomponent title="mask"/></mouse_dispatcher>)X",
         "Attribute (event_type) required not defined"},
    };
    // The whole message must match here, and the XML is printed on failure to tell the cases
    // apart.
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(testkit::MessageOf([&] { MouseDispatcher::Create(Parse(xml), "md", context); }), message) << xml;
}
