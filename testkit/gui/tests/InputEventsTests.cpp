// The event makers reach the component's handlers with the positions, buttons and counts a user's input has.
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The parts of an event the tests compare, copied out because the event itself lives only as long
// as the handler call.
struct Recorded
{
    std::string kind;
    juce::Point<float> position;
    juce::Point<float> downAt;
    bool left = false;
    bool shift = false;
    int clicks = 0;
    bool dragged = false;
    float wheelY = 0.0f;
};

// Overrides the mouse and key handlers and logs each call in order, so a test can check both the
// sequence and the values.
struct Recorder : juce::Component
{
    void Add(const char* kind, const juce::MouseEvent& e, float wheelY = 0.0f)
    {
        // The order follows the fields of Recorded, as this is an aggregate initialisation; wheelY
        // stays 0 for all but wheel events.
        events.push_back({kind, e.position, e.mouseDownPosition, e.mods.isLeftButtonDown(), e.mods.isShiftDown(),
                          e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown(), wheelY});
        EXPECT_EQ(e.eventComponent, this);
    }
    void mouseMove(const juce::MouseEvent& e) override { Add("move", e); }
    void mouseEnter(const juce::MouseEvent& e) override { Add("enter", e); }
    void mouseExit(const juce::MouseEvent& e) override { Add("exit", e); }
    void mouseDown(const juce::MouseEvent& e) override { Add("down", e); }
    void mouseUp(const juce::MouseEvent& e) override { Add("up", e); }
    void mouseDrag(const juce::MouseEvent& e) override { Add("drag", e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { Add("double", e); }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        Add("wheel", e, w.deltaY);
    }
    bool keyPressed(const juce::KeyPress& key) override
    {
        keys.push_back(key);
        // Uses the up key and refuses the others, so that both answers of PressKey can be tested.
        // The key is recorded either way.
        return key.getKeyCode() == juce::KeyPress::upKey;
    }

    std::vector<Recorded> events;
    std::vector<juce::KeyPress> keys;
};

// Joins the kinds with single spaces, so one comparison checks order and number: a down and an up
// give "down up".
std::string Kinds(const Recorder& r)
{
    std::string out;
    for (const auto& e : r.events)
        out += (out.empty() ? "" : " ") + e.kind;
    return out;
}
} // namespace

TEST(InputEvents, ClicksDoubleClicksAndHoverReachTheHandlers)
{
    Recorder r;
    r.setSize(100, 50);
    testkit::gui::MouseEnter(r, {5, 5});
    testkit::gui::MouseMove(r, {6, 7});
    testkit::gui::Click(r, {10, 20}, juce::ModifierKeys::shiftModifier);
    testkit::gui::DoubleClick(r, {30, 40});
    testkit::gui::MouseExit(r, {99, 49});
    // The indexes below count along this string: 0 enter, 1 move, 2 and 3 the single click, 4 to 7
    // the two clicks of the double click, 8 the double-click handler, 9 exit.
    EXPECT_EQ(Kinds(r), "enter move down up down up down up double exit");
    EXPECT_EQ(r.events[1].position, juce::Point<float>(6, 7));
    EXPECT_FALSE(r.events[1].left) << "a move holds no button";
    EXPECT_TRUE(r.events[2].left && r.events[2].shift);
    EXPECT_EQ(r.events[2].position, juce::Point<float>(10, 20));
    // Event 6 is the second press of the double click, so it carries a count of 2.
    EXPECT_EQ(r.events[6].clicks, 2);
    EXPECT_EQ(r.events[8].clicks, 2);
    EXPECT_FALSE(r.events[8].dragged);
}

TEST(InputEvents, DragMovesInStepsFromTheDownPosition)
{
    Recorder r;
    r.setSize(100, 100);
    testkit::gui::Drag(r, {10, 10}, {50, 90}, 4);
    EXPECT_EQ(Kinds(r), "down drag drag drag drag up");
    // Four steps over (40, 80) move (10, 20) each: the first drag is at (20, 30), not at the down
    // position, and the fourth lands exactly on the end.
    EXPECT_EQ(r.events[1].position, juce::Point<float>(20, 30));
    EXPECT_EQ(r.events[4].position, juce::Point<float>(50, 90));
    // Starts after the press, which has not moved yet, and includes the final up: it too still
    // carries the left button, the dragged flag and the original down position.
    for (size_t i = 1; i < r.events.size(); ++i)
    {
        EXPECT_TRUE(r.events[i].dragged) << i;
        EXPECT_TRUE(r.events[i].left) << i;
        EXPECT_EQ(r.events[i].downAt, juce::Point<float>(10, 10)) << i;
    }
}

TEST(InputEvents, WheelAndKeysCarryTheirValues)
{
    Recorder r;
    r.setSize(10, 10);
    testkit::gui::Wheel(r, {3, 4}, 0.25f);
    ASSERT_EQ(Kinds(r), "wheel");
    EXPECT_FLOAT_EQ(r.events[0].wheelY, 0.25f);
    EXPECT_EQ(r.events[0].position, juce::Point<float>(3, 4));

    EXPECT_TRUE(testkit::gui::PressKey(r, testkit::gui::MakeKey(juce::KeyPress::upKey)));
    EXPECT_FALSE(testkit::gui::PressKey(r, testkit::gui::MakeKey('a', juce::ModifierKeys::commandModifier, 'a')));
    // The refused key is in the list as well, so keys[1] is the 'a'.
    ASSERT_EQ(r.keys.size(), 2u);
    EXPECT_TRUE(r.keys[1].getModifiers().isCommandDown());
    EXPECT_EQ(r.keys[1].getTextCharacter(), juce::juce_wchar('a'));
}
