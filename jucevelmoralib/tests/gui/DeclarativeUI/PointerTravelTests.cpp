// A release ends a click unless the pointer travelled from the press, however long the button was held.
#include "jucevelmoralib/src/DeclarativeUI/PointerTravel.h"

#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <vector>

using JuceVelmoraLib::DeclarativeUI::MovedSincePress;

namespace
{
// Records, for each release, whether it ended a drag.
struct ReleaseRecorder : juce::Component
{
    // The toolkit's flag and the distance check are read from the same event, so entry n of both
    // lists describes the same release and the two can be compared gesture by gesture.
    void mouseUp(const juce::MouseEvent& e) override
    {
        flagged.push_back(e.mouseWasDraggedSinceMouseDown());
        moved.push_back(MovedSincePress(e));
    }
    std::vector<bool> flagged;
    std::vector<bool> moved;
};
} // namespace

TEST(PointerTravel, MadeEventsCountTheDistanceFromThePressNotTheTimeHeld)
{
    juce::Component target;
    target.setBounds(0, 0, 100, 100);
    struct Case
    {
        bool dragged;
        float moved;
        bool expected;
    };
    // The limit is bracketed from both sides: 3 pixels still count as a click and 4 as a move. The
    // second and third cases carry the toolkit's dragged flag and must still come out false.
    for (const Case c : {Case {false, 0.0f, false}, Case {true, 0.0f, false}, Case {true, 3.0f, false},
                         Case {true, 4.0f, true}, Case {true, 20.0f, true}})
    {
        testkit::gui::MouseOptions options;
        options.modifiers = juce::ModifierKeys::leftButtonModifier;
        options.dragged = c.dragged;
        // The release stays at x 50 and the press is shifted left, so moved = 4 puts the press at
        // 46 and the distance is exactly 4.
        options.downAt = juce::Point<float>(50.0f - c.moved, 50.0f);
        // A press dated a second earlier is a long hold in each case. A check that looked at the
        // time held would also flag the cases of 0 and 3 pixels.
        options.downTime = juce::Time::getCurrentTime() - juce::RelativeTime::seconds(1.0);
        EXPECT_EQ(MovedSincePress(testkit::gui::MakeMouseEvent(target, {50.0f, 50.0f}, options)), c.expected)
            << "dragged " << c.dragged << ", moved " << c.moved;
    }
}

TEST(PointerTravel, TheWindowsPointerCountsATripAwayAndBackButNotALongStillPress)
{
    ReleaseRecorder recorder;
    recorder.setBounds(100, 100, 200, 100);
    recorder.addToDesktop(0);
    recorder.setVisible(true);
    // A component has a peer only once it is on the desktop, and the events below enter through
    // that peer.
    juce::ComponentPeer* peer = recorder.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const juce::ModifierKeys down = juce::ModifierKeys().withFlags(juce::ModifierKeys::leftButtonModifier);
    const float pressure = juce::MouseInputSource::defaultPressure;
    const float orientation = juce::MouseInputSource::defaultOrientation;
    // The events carry their own times: a second passes between them without waiting for it.
    juce::int64 time = juce::Time::currentTimeMillis();
    const auto send = [&](float x, juce::ModifierKeys mods, juce::int64 after) {
        time += after;
        peer->handleMouseEvent(mouse, {x, 50.0f}, mods, pressure, orientation, time);
    };

    send(50.0f, {}, 1);
    // The pointer arrived with no button down, so this event is seen as a change of buttons, that
    // is, a press.
    send(50.0f, down, 1);
    send(50.0f, {}, 1000);
    // Away by 10 pixels and back, released quickly.
    send(50.0f, down, 1000);
    send(60.0f, down, 5);
    // Press and release share x 50, so their distance is 0. Only the stop at 60 in between can
    // tell this gesture from a still click.
    send(50.0f, down, 5);
    send(50.0f, {}, 5);
    // A quick still click.
    send(50.0f, down, 1000);
    send(50.0f, {}, 5);

    // The first release is flagged because the button was held for 1000 ms without moving, the
    // second because the pointer moved, and the last is neither long nor moved.
    EXPECT_EQ(recorder.flagged, (std::vector<bool> {true, true, false})) << "the toolkit's own flag";
    EXPECT_EQ(recorder.moved, (std::vector<bool> {false, true, false}));
    recorder.removeFromDesktop();
}
