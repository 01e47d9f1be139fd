// The end of a drag sends the exit the toolkit left out to the targets still showing a drag over them, and
// to no other.
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/DeclarativeUI/DragOverState.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace JuceVelmoraLib::DeclarativeUI;

namespace
{
struct Target : juce::Component, juce::DragAndDropTarget, IDragOverState
{
    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDragMove(const SourceDetails&) override { over = true; }
    void itemDragExit(const SourceDetails&) override
    {
        ++exits;
        over = false;
        if (throws)
            throw std::runtime_error("no exit");
    }
    void itemDropped(const SourceDetails&) override { over = false; }
    bool IsDraggedOver() const override { return over; }
    bool over = false;
    bool throws = false;
    int exits = 0;
};
} // namespace

TEST(DragOverState, TheEndOfADragExitsOnlyTheTargetsStillDraggedOver)
{
    ViewComp view("root");
    juce::Component panel;
    Target last, dropped, idle, failing;
    view.addAndMakeVisible(panel);
    panel.addAndMakeVisible(last);
    view.addAndMakeVisible(dropped);
    view.addAndMakeVisible(idle);
    view.addAndMakeVisible(failing);
    failing.setName("Failing");
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails details(juce::var("drag"), &source, {5, 5});

    // The last move is over one target and the drop lands on another: the first got no exit.
    failing.throws = true;
    failing.itemDragMove(details);
    last.itemDragMove(details);
    dropped.itemDragMove(details);
    dropped.itemDropped(details);
    testkit::LogCapture log("gui debug\n");
    view.dragOperationEnded(details);
    EXPECT_EQ(last.exits, 1);
    EXPECT_FALSE(last.IsDraggedOver());
    EXPECT_EQ(dropped.exits, 0) << "a drop ends its own drag-over";
    EXPECT_EQ(idle.exits, 0);
    EXPECT_EQ(failing.exits, 1);
    EXPECT_TRUE(log.Contains("Ending the drag over Failing failed: no exit"));

    view.dragOperationEnded(details);
    EXPECT_EQ(last.exits, 1) << "once only";
}
