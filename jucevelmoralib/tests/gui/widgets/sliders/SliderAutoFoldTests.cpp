// Auto-folding faders: the padding eases between its folded and normal sizes as the pointer comes and goes.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/SliderClock.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithAutoFoldFader.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::WidgetFromXml;

// Drives the fold animation of one fader with a hand-moved clock. Enter and exit events go
// straight to the fader's mouse listener, which starts the animation, and each Tick sets the
// padding from the time elapsed. The slider clock is a shared global, so it is replaced before the
// fader is built and restored at the end.
TEST(AutoFold, PaddingEasesBetweenFoldedAndNormal)
{
    std::int64_t now = 0;
    // This is a copy, not a reference, so the assignment on the next line does not change it.
    const auto saved = SliderClock();
    SliderClock() = [&now] { return now; };
    {
        // The inner block destroys the fader before the clock is restored and while the captured
        // time variable still exists.
        WidgetFromXml gui;
        gui.AddParameter("Level", 5, 0.5f);
        ASSERT_TRUE(gui.Build(
            R"(<softbar title="f" param="Level" type="autofold" x="0" y="0" w="20" h="100" fader-size="10" fader-padding-height="8" fader-padding-width="8" fader-padding-fold-height="0"/>)"))
            << gui.Error();
        auto* fold = dynamic_cast<WithAutoFoldFader*>(gui.Find<ISlider>("f"));
        ASSERT_NE(fold, nullptr);
        // The description asks for a padding of 8, but without a pointer over it the fader starts
        // at its folded size. The folded width is not given and is 0 as well.
        EXPECT_EQ(fold->mPaddingHeight, 0) << "starts folded";
        EXPECT_EQ(fold->mPaddingWidth, 0);
        // The toolkit hands the listener the slider's and its children's events.
        fold->mMouseListener->mouseEnter(testkit::gui::MakeMouseEvent(*gui.Find<ISlider>("f"), {5.0f, 5.0f}));
        EXPECT_EQ(fold->mAnimationTimer.getTimerInterval(), 10);
        now += 250 * 1000000LL;
        fold->Tick();
        // 250 ms is half of a 500 ms animation, and the easing passes through the middle there:
        // half of 8 is 4.
        EXPECT_EQ(fold->mPaddingHeight, 4) << "eased halfway";
        // The total is now 510 ms, just past the end, so the padding must stop exactly at 8 and
        // the timer must stop with it.
        now += 260 * 1000000LL;
        fold->Tick();
        EXPECT_EQ(fold->mPaddingHeight, 8);
        EXPECT_FALSE(fold->mAnimationTimer.isTimerRunning());
        fold->mMouseListener->mouseExit(testkit::gui::MakeMouseEvent(*gui.Find<ISlider>("f"), {5.0f, 5.0f}));
        now += 600 * 1000000LL;
        fold->Tick();
        EXPECT_EQ(fold->mPaddingHeight, 0);

        // A zero duration reaches the target at once.
        fold->mAnimationDurationMs = 0;
        // The clock is not moved before the tick, so elapsed time and duration are both zero. The
        // result has to be the target, not a quotient of the two.
        fold->AnimateTo(8.0f, 8.0f);
        fold->Tick();
        EXPECT_EQ(fold->mPaddingHeight, 8);
    }
    SliderClock() = saved;
}
