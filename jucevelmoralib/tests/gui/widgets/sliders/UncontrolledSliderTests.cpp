// The unbound value bar: drags of 0.01 per pixel upward, limited at the ends, and the bar it paints.
#include "jucevelmoralib/src/widgets/sliders/IUncontrolledSlider.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
// Tests a slider that holds its own value instead of being bound to a parameter. ValueBar supplies
// the storage and a fixed size of 100 x 40, while dragging, limits and painting come from the base
// class. SetValue stores what it is given, so the limits seen in the tests are applied before it
// is called.
class ValueBar : public JuceVelmoraLib::IUncontrolledSlider
{
public:
    explicit ValueBar(bool bipolar, int orientation) : IUncontrolledSlider("bar")
    {
        mBipolar = bipolar;
        mOrientation = orientation;
        setSize(100, 40);
    }
    float GetValue() override { return mValue; }
    void SetValue(float value) override { mValue = value; }
    using IUncontrolledSlider::mValue;
};
} // namespace

TEST(UncontrolledSlider, DragsUpwardAndStopsAtTheEnds)
{
    ValueBar bar(false, 0);
    bar.mValue = 0.2f;
    // 50 pixels up add 0.5, giving 0.7. The second drag would reach 1.2 and is held at 1.
    testkit::gui::Drag(bar, {50.0f, 30.0f}, {50.0f, -20.0f}, 5);
    EXPECT_NEAR(bar.mValue, 0.7f, 1e-5f);
    testkit::gui::Drag(bar, {50.0f, 30.0f}, {50.0f, -20.0f}, 5);
    EXPECT_FLOAT_EQ(bar.mValue, 1.0f);
    // After the release a drag event changes nothing.
    bar.mouseDrag(testkit::gui::MakeMouseEvent(bar, {50.0f, 90.0f}));
    EXPECT_FLOAT_EQ(bar.mValue, 1.0f);

    ValueBar bipolar(true, 1);
    // A bipolar bar goes down to -1, not 0.
    testkit::gui::Drag(bipolar, {50.0f, 0.0f}, {50.0f, 150.0f}, 6);
    EXPECT_FLOAT_EQ(bipolar.mValue, -1.0f);
}

TEST(UncontrolledSlider, PaintsTheBar)
{
    const juce::Colour cyan(0xFF00FFFFu);
    struct Case
    {
        bool bipolar;
        int orientation;
        float value;
        juce::Point<float> inside;
        juce::Point<float> outside;
    };
    // Orientation 0 fills from the left and 1 from the bottom. Bipolar bars start in the middle:
    // -0.5 covers x from 25 to 50, so 40 is inside and 60 outside.
    const Case cases[] = {
        {false, 0, 0.5f, {25.0f, 20.0f}, {75.0f, 20.0f}},
        {true, 0, -0.5f, {40.0f, 20.0f}, {60.0f, 20.0f}},
        {false, 1, 0.5f, {50.0f, 30.0f}, {50.0f, 10.0f}},
        {true, 1, -0.5f, {50.0f, 25.0f}, {50.0f, 15.0f}},
    };
    for (const Case& c : cases)
        for (const float scale : {1.0f, 2.0f})
        {
            ValueBar bar(c.bipolar, c.orientation);
            bar.mValue = c.value;
            const juce::Image image = testkit::gui::PaintComponent(bar, scale);
            EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(image, c.inside.x, c.inside.y, scale), cyan))
                << c.bipolar << c.orientation;
            EXPECT_EQ(testkit::gui::PixelAt(image, c.outside.x, c.outside.y, scale).getAlpha(), 0)
                << c.bipolar << c.orientation;
        }
}
