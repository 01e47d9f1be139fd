/*
 * Feeds made-up mouse and drag events to component groups and checks that a group and its children
 * count as one area. Mouse events go straight to the group's listener, which only marks an update
 * as pending; the message loop must run before anything is reported, so the tests pump it between
 * steps. Drag events are reported within the call itself. A journal connected to the group's
 * signals records names and values in the order they arrive, and a plain counting component checks
 * the same mechanism without signals. The remaining test checks the paint order of an overlay
 * component.
 */
#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using JuceVelmoraLib::BasicShared;
using JuceVelmoraLib::DeclarativeUI::DropComponentMouseGroup;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::Signals;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::Slots;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using JuceVelmoraLib::DeclarativeUI::SmartComponentMouseGroup;
namespace gui = testkit::gui;

namespace
{
// Answers null to both lookups, which is enough of a context for a group that is initialised on
// its own.
struct NoLookups : BasicShared
{
    JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
    JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }
};

// Records the three group signals of a component.
class GroupJournal
{
public:
    // The enter and exit signals carry no argument and are logged by name; the over signal carries
    // an int32_t and is logged as, for example, "MouseIsOverGroup(1)". All share one list, so the
    // order between signals is checked too. The handlers keep the bare name pointers, so callers
    // must pass strings that outlive the journal, such as literals.
    GroupJournal(SmartComponent& group, const char* enter, const char* exit, const char* over)
    {
        SignalSlotEntry entry;
        for (const char* name : {enter, exit})
        {
            EXPECT_TRUE(group.GetSignal(name, entry));
            mConnections.push_back(GetSignalObject<void()>(entry)->connect([this, name] { mLines.push_back(name); }));
        }
        EXPECT_TRUE(group.GetSignal(over, entry));
        mConnections.push_back(GetSignalObject<void(int32_t)>(entry)->connect(
            [this, over](int32_t v) { mLines.push_back(std::string(over) + "(" + std::to_string(v) + ")"); }));
    }
    // The handlers capture this, and the group outlives the journal in these tests, so they must
    // be disconnected before the list they write to is gone.
    ~GroupJournal()
    {
        for (auto& c : mConnections)
            c.disconnect();
    }
    std::vector<std::string> mLines;

private:
    std::vector<boost::signals2::connection> mConnections;
};

// As the toolkit does, the group's listener hears the events of the group and of its children.
void Enter(SmartComponentMouseGroup& group, juce::Component& target)
{
    // The position is relative to the target, so the same {1, 1} means different places in the
    // group for different targets.
    group.GetGroupListener().mouseEnter(gui::MakeMouseEvent(target, {1, 1}));
}
void Exit(SmartComponentMouseGroup& group, juce::Component& target)
{
    group.GetGroupListener().mouseExit(gui::MakeMouseEvent(target, {1, 1}));
}
// Delivers the group's pending update.
void Settle(SmartComponentMouseGroup& group)
{
    // Fails, instead of quietly going on, if the update is still pending when the pump gives up.
    EXPECT_TRUE(gui::PumpUntil([&] { return !group.IsUpdatePending(); }));
}
} // namespace

TEST(MouseGroup, ReportsEnteringAndLeavingTheWholeGroupOncePerChange)
{
    SmartComponentMouseGroup group("group");
    group.setBounds(0, 0, 100, 100);
    SmartComponent child("child");
    child.setBounds(10, 10, 20, 20);
    group.addAndMakeVisible(child);
    GroupJournal journal(group, "MouseEnterVoid", "MouseExitVoid", "MouseIsOverGroup");

    NoLookups context;
    // Initialising sends the starting state, 0, without an exit signal, so that receivers have a
    // value before the mouse ever moves.
    group.InitAfterAllGUILoaded(context);
    EXPECT_EQ(journal.mLines, std::vector<std::string> {"MouseIsOverGroup(0)"});
    journal.mLines.clear();

    Enter(group, group);
    Settle(group);
    EXPECT_EQ(journal.mLines, (std::vector<std::string> {"MouseEnterVoid", "MouseIsOverGroup(1)"}));
    // From the background onto a child: nothing.
    Exit(group, group);
    Enter(group, child);
    // The exit and the enter both came before this update, so it finds the mouse inside as last
    // reported and sends nothing. Settling between the two would have reported a leave.
    Settle(group);
    EXPECT_EQ(journal.mLines.size(), 2u);
    // Leaving from the child.
    Exit(group, child);
    Settle(group);
    EXPECT_EQ(journal.mLines, (std::vector<std::string> {"MouseEnterVoid", "MouseIsOverGroup(1)", "MouseExitVoid",
                                                         "MouseIsOverGroup(0)"}));

    // Disabled group events: nothing, until enabled again.
    SignalSlotEntry slot;
    // The slot takes 1 to silence the group and 0 to let it report again.
    ASSERT_TRUE(group.GetSlot("DisableMouseEvents", slot));
    (*slot.GetSlotCallable<void(int32_t)>())(1);
    journal.mLines.clear();
    Enter(group, child);
    Settle(group);
    EXPECT_TRUE(journal.mLines.empty());
    (*slot.GetSlotCallable<void(int32_t)>())(0);
    // The entering was silenced but still tracked, so this exit is reported although no enter line
    // came before it.
    Exit(group, child);
    Settle(group);
    EXPECT_EQ(journal.mLines, (std::vector<std::string> {"MouseExitVoid", "MouseIsOverGroup(0)"}));
    group.removeChildComponent(&child);
}

TEST(MouseGroup, DropGroupsEnterOnceAndLeaveOnlyOnAnExitAtTheOrigin)
{
    DropComponentMouseGroup drop("drop");
    drop.setBounds(0, 0, 50, 50);
    GroupJournal journal(drop, "ItemDragEnterVoid", "ItemDragExitVoid", "ItemDragIsOverGroup");
    juce::Component source;
    using Details = juce::DragAndDropTarget::SourceDetails;
    EXPECT_TRUE(drop.isInterestedInDragSource(Details({}, &source, {5, 5})));
    drop.itemDragEnter(Details({}, &source, {5, 5}));
    // The group is already being dragged over, so a second enter at another position adds no
    // lines.
    drop.itemDragEnter(Details({}, &source, {6, 6}));
    // No Settle is needed: drag signals are sent during the call, unlike the mouse signals.
    EXPECT_EQ(journal.mLines, (std::vector<std::string> {"ItemDragEnterVoid", "ItemDragIsOverGroup(1)"}));
    // An exit at any position but the origin is ignored: (7, 7) leaves the drag over the group,
    // (0, 0) below ends it.
    drop.itemDragExit(Details({}, &source, {7, 7}));
    EXPECT_TRUE(drop.IsDragOver());
    drop.itemDragExit(Details({}, &source, {0, 0}));
    EXPECT_FALSE(drop.IsDragOver());
    EXPECT_EQ(journal.mLines, (std::vector<std::string> {"ItemDragEnterVoid", "ItemDragIsOverGroup(1)",
                                                         "ItemDragExitVoid", "ItemDragIsOverGroup(0)"}));
}

// The toolkit reports a drop without an exit: the drop itself ends the drag over the group, once.
TEST(MouseGroup, ADropEndsTheDragOverTheDropGroup)
{
    DropComponentMouseGroup drop("drop");
    drop.setBounds(0, 0, 50, 50);
    GroupJournal journal(drop, "ItemDragEnterVoid", "ItemDragExitVoid", "ItemDragIsOverGroup");
    juce::Component source;
    using Details = juce::DragAndDropTarget::SourceDetails;
    drop.itemDragEnter(Details({}, &source, {5, 5}));
    drop.itemDropped(Details({}, &source, {5, 5}));
    EXPECT_FALSE(drop.IsDragOver());
    // The first drop already cleared the drag state, so this one finds nothing to end and the
    // journal keeps a single exit.
    drop.itemDropped(Details({}, &source, {5, 5}));
    EXPECT_EQ(journal.mLines, (std::vector<std::string> {"ItemDragEnterVoid", "ItemDragIsOverGroup(1)",
                                                         "ItemDragExitVoid", "ItemDragIsOverGroup(0)"}));
    // The next drag enters again.
    drop.itemDragEnter(Details({}, &source, {5, 5}));
    EXPECT_TRUE(drop.IsDragOver());
}

TEST(MouseGroup, AnOverComponentPaintsItsLookOverItsChildren)
{
    for (const float scale : {1.0f, 2.0f})
    {
        JuceVelmoraLib::DeclarativeUI::SmartComponentOver over("over");
        over.setBounds(0, 0, 40, 40);
        over.SetBgColour(juce::Colour(0xFF0000FFu));
        over.SetReferenceSize({0.0f, 0.0f, 40.0f, 40.0f});
        class Red : public SmartComponent
        {
        public:
            using SmartComponent::SmartComponent;
            void PaintComponent(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFFFF0000u)); }
        };
        Red child("child");
        child.setBounds(10, 10, 20, 20);
        over.addAndMakeVisible(child);
        const juce::Image image = gui::PaintComponent(over, scale);
        // The point (20, 20) lies inside the child, which covers 10 to 29 on both axes and fills
        // itself red. Blue there means the parent's look was painted after the child; the usual
        // parent-first order would leave red. Both scales must agree.
        EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 20, 20, scale), juce::Colour(0xFF0000FFu))) << scale;
        over.removeChildComponent(&child);
    }
}

namespace
{
// Counts the group notifications of a plain component.
struct CountingGroup : juce::Component, JuceVelmoraLib::MouseEnterGroup
{
    // juce::Component is listed first among the bases, so it is already constructed when
    // MouseEnterGroup receives the reference to it.
    CountingGroup(int& entered, int& left)
        : MouseEnterGroup(static_cast<juce::Component&>(*this)), mEntered(entered), mLeft(left)
    {
    }
    void MouseEnteredGroup(const juce::MouseEvent& e) override
    {
        ++mEntered;
        mLastPosition = e.getPosition();
    }
    void MouseExitedGroup(const juce::MouseEvent&) override { ++mLeft; }
    // References to counters outside the object, because the test reads them after the group has
    // been destroyed.
    int& mEntered;
    int& mLeft;
    juce::Point<int> mLastPosition;
};
} // namespace

TEST(MouseGroup, CoalescesEntersAndDropsAnUpdatePendingAtDestruction)
{
    int entered = 0;
    int left = 0;
    {
        CountingGroup group(entered, left);
        group.setBounds(0, 0, 100, 100);
        juce::Component child;
        // The offset makes the coordinate change visible: (1, 1) in the child must arrive as (31,
        // 41) in the group.
        child.setBounds(30, 40, 20, 20);
        group.addAndMakeVisible(child);
        // Three enters before the loop runs share one pending update and give one notification.
        for (int i = 0; i < 3; ++i)
            group.GetGroupListener().mouseEnter(gui::MakeMouseEvent(child, {1, 1}));
        EXPECT_TRUE(gui::PumpUntil([&] { return !group.IsUpdatePending(); }));
        EXPECT_EQ(entered, 1);
        // The event comes in the group's coordinates.
        EXPECT_EQ(group.mLastPosition, juce::Point<int>(31, 41));
        // Out and in again before the update: nothing.
        group.GetGroupListener().mouseExit(gui::MakeMouseEvent(child, {1, 1}));
        group.GetGroupListener().mouseEnter(gui::MakeMouseEvent(group, {5, 5}));
        EXPECT_TRUE(gui::PumpUntil([&] { return !group.IsUpdatePending(); }));
        EXPECT_EQ(entered, 1);
        EXPECT_EQ(left, 0);
        // This exit is deliberately not settled: the scope ends while its update is still pending.
        group.GetGroupListener().mouseExit(gui::MakeMouseEvent(group, {5, 5}));
        EXPECT_TRUE(group.IsUpdatePending());
        group.removeChildComponent(&child);
    }
    // The condition is never true, so the loop runs for the full 50 ms, time enough for a leftover
    // update to arrive. The count staying at 0 shows that destroying the group cancelled it.
    gui::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(left, 0);
}
