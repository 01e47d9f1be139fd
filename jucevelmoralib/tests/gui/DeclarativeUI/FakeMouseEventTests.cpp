// Synthetic mouse events carry the record's values and nothing else.
#include "jucevelmoralib/src/DeclarativeUI/FakeMouseEvent.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;

// The spec leaves several members at their defaults, so one call checks both copied values and
// defaults. Position keeps its fractions, while x and y hold the rounded integers: 1.6 becomes 2.
TEST(FakeMouseEvent, CarriesTheRecordOnTheMainMouseSource)
{
    juce::Component target;
    FakeMouseEventSpec spec;
    spec.position = {1.6f, -2.5f};
    spec.eventComponent = &target;
    spec.mouseDownPosition = {4.0f, 5.0f};
    spec.modifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier;
    const juce::MouseEvent event = MakeFakeMouseEvent(spec);
    EXPECT_EQ(event.source, juce::Desktop::getInstance().getMainMouseSource());
    EXPECT_EQ(event.position, spec.position);
    EXPECT_EQ(event.x, 2);
    // -2.5 lies exactly between two integers, so the expected value is taken from juce::roundToInt
    // and the test need not fix the tie rule itself.
    EXPECT_EQ(event.y, juce::roundToInt(-2.5f));
    EXPECT_TRUE(event.mods.isShiftDown());
    EXPECT_TRUE(event.mods.isLeftButtonDown());
    EXPECT_FALSE(event.mods.isCtrlDown());
    EXPECT_EQ(event.eventComponent, &target);
    // The spec names an eventComponent but no originalComponent, and the event must not fill the
    // second from the first.
    EXPECT_EQ(event.originalComponent, nullptr);
    EXPECT_EQ(event.mouseDownPosition, spec.mouseDownPosition);
    EXPECT_EQ(event.pressure, 0.0f);
    EXPECT_EQ(event.tiltX, 0.0f);
    EXPECT_EQ(event.eventTime, juce::Time());
    EXPECT_EQ(event.getNumberOfClicks(), 0);
    EXPECT_FALSE(event.mouseWasDraggedSinceMouseDown());

    // The console's all-zero record.
    const juce::MouseEvent zero = MakeFakeMouseEvent({});
    EXPECT_EQ(zero.position, juce::Point<float>());
    EXPECT_EQ(zero.eventComponent, nullptr);
    EXPECT_FALSE(zero.mods.isAnyModifierKeyDown());
    EXPECT_FALSE(zero.mods.isAnyMouseButtonDown());
}
