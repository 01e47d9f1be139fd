// Auto-fading sliders driven by an injected clock and direct timer ticks.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/SliderClock.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithAutoFade.h"

#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::WidgetFromXml;

namespace
{
// The clock stands still until the test moves it; the real clock comes back afterwards.
struct FakeClock
{
    // Copies the clock in use before the body replaces it, so that the destructor can put it back.
    FakeClock() : saved(SliderClock())
    {
        // The installed function captures this object's address, so the object must stay where it
        // is for as long as the clock is installed.
        SliderClock() = [this] { return nowNs; };
    }
    ~FakeClock() { SliderClock() = saved; }
    // Time is kept in nanoseconds, and one millisecond is 1,000,000 of them. No timer runs here: a
    // test has to tick by hand after moving the time.
    void AdvanceMs(std::int64_t ms) { nowNs += ms * 1000000; }

    std::int64_t nowNs = 1000000000;
    std::function<std::int64_t()> saved;
};

// Holds one auto-fading bar with a main parameter, "Level" (id 5), and a second one, "Other" (id
// 6). Updates and ticks are made by hand, so no message loop is needed and the timing is exact.
struct FadeRig
{
    explicit FadeRig(const std::string& attributes)
    {
        gui.AddParameter("Level", 5, 0.2f);
        gui.AddParameter("Other", 6, 0.2f);
        built = gui.Build(R"(<softbar title="a" param="Level" type="autofade" x="0" y="0" w="20" h="100" )" +
                          attributes + R"(><multiple_params param="Other" title="other"/></softbar>)");
        slider = gui.Find<ISlider>("a");
        // A cross-cast from the slider interface to the fading feature. It gives null if the build
        // failed or the slider lacks the feature, so tests assert built first.
        fade = dynamic_cast<WithAutoFade*>(slider);
    }
    // Writes the value straight into the fake parameter and then delivers the update itself, which
    // makes the number and order of updates part of each test.
    void Set(std::int32_t id, float value)
    {
        gui.Parameter(id).value = value;
        slider->UpdateViewFromModel(id);
    }
    // Moves the clock and runs one tick.
    void TickAfter(std::int64_t ms)
    {
        clock.AdvanceMs(ms);
        fade->mFadeTimer->timerCallback();
    }

    // Declared first, so the fake clock is installed before the slider is built and the real one
    // returns only after the slider is gone.
    FakeClock clock;
    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
    WithAutoFade* fade = nullptr;
};
} // namespace

TEST(AutoFade, FadesInStaysAndFadesOut)
{
    FadeRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_FLOAT_EQ(rig.slider->getAlpha(), 0.0f) << "nothing until the value changes";
    // This update repeats the value the parameter already has and serves as the starting point.
    // The change to 0.3 is the one that starts the fade.
    rig.Set(5, 0.2f);
    rig.Set(5, 0.3f);
    ASSERT_TRUE(rig.fade->mFadeTimer->IsRunning());
    EXPECT_EQ(rig.fade->mFadeTimer->getTimerInterval(), 17);
    rig.TickAfter(50);
    // 50 ms of a 100 ms fade-in gives half the opacity.
    EXPECT_NEAR(rig.slider->getAlpha(), 0.5f, 0.01f);
    // 110 ms have now passed. The opacity stops at 1, and the timer slows from its 17 ms animation
    // step to a single 100 ms wait.
    rig.TickAfter(60);
    EXPECT_FLOAT_EQ(rig.slider->getAlpha(), 1.0f);
    EXPECT_EQ(rig.fade->mFadeTimer->getTimerInterval(), 100);
    // The next tick comes after the idle time and starts the fade-out.
    rig.TickAfter(100);
    EXPECT_TRUE(rig.fade->mFadeTimer->mFadingOut);
    EXPECT_EQ(rig.fade->mFadeTimer->getTimerInterval(), 17);
    rig.TickAfter(40);
    // 40 ms into a 100 ms fade-out leaves 1 - 0.4 = 0.6.
    EXPECT_NEAR(rig.slider->getAlpha(), 0.6f, 0.01f);
    // A change at 40 % of the fade-out resumes the fade-in at 0.6.
    rig.Set(5, 0.4f);
    rig.TickAfter(0);
    EXPECT_NEAR(rig.slider->getAlpha(), 0.6f, 0.01f);
    // Another 50 ms would take the opacity from 0.6 to 1.1, so the fade-in completes. The
    // following ticks pass the idle time, run 20 ms of the fade-out, and then finish it and stop
    // the timer.
    rig.TickAfter(50);
    rig.TickAfter(200);
    rig.TickAfter(20);
    rig.TickAfter(200);
    EXPECT_FLOAT_EQ(rig.slider->getAlpha(), 0.0f);
    EXPECT_FALSE(rig.fade->mFadeTimer->IsRunning());
}

TEST(AutoFade, OtherParametersForcedFadeInAndZeroDurations)
{
    FadeRig rig(R"(fade-in-time-ms="0" fade-out-time-ms="0" idle-time-ms="10" hide-when-transparent="1")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // An update of the second parameter comes first, so the next update of the main one is not
    // taken as a change by the user.
    rig.Set(6, 0.9f);
    rig.Set(5, 0.5f);
    EXPECT_FALSE(rig.fade->mFadeTimer->IsRunning()) << "the first main update after another one does not count";
    rig.Set(5, 0.6f);
    ASSERT_TRUE(rig.fade->mFadeTimer->IsRunning());
    EXPECT_TRUE(rig.slider->isVisible());
    rig.TickAfter(0);
    EXPECT_FLOAT_EQ(rig.slider->getAlpha(), 1.0f) << "a zero fade-in completes at once";
    // 20 ms is longer than the 10 ms idle time, so this tick only begins the fade-out. The tick
    // after it, with no time passed, completes it and hides the slider.
    rig.TickAfter(20);
    rig.TickAfter(0);
    EXPECT_FLOAT_EQ(rig.slider->getAlpha(), 0.0f) << "a zero fade-out completes at once";
    EXPECT_FALSE(rig.slider->isVisible());

    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(rig.slider->GetSlot("SetForceFadeIn", slot));
    (*slot.GetSlotCallable<void(int)>())(1);
    rig.TickAfter(0);
    // Five ticks a second apart are far beyond the idle time. Without the forced state the first
    // two would already have faded the slider out.
    for (int i = 0; i < 5; ++i)
        rig.TickAfter(1000);
    EXPECT_FLOAT_EQ(rig.slider->getAlpha(), 1.0f) << "forced visible";
    (*slot.GetSlotCallable<void(int)>())(0);
    // Releasing the forced state does not hide the slider by itself: one tick notices that the
    // idle time is over and the next completes the zero-length fade-out.
    rig.TickAfter(1000);
    rig.TickAfter(0);
    EXPECT_FLOAT_EQ(rig.slider->getAlpha(), 0.0f);
}
