/*
 * Drives the transparency of a slider from the changes of its main parameter. UpdateViewFromModel
 * detects a change and starts or prolongs the fade timer, whose callback then steps through
 * fade-in, idle wait and fade-out by setting the slider's alpha. The phase is held in two flags:
 * with both clear and the timer running, the slider is idle, and a stopped timer means it is
 * waiting for activity. ReadAttributes must come first, since it creates the timer and the slot
 * that forces the fade-in.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithAutoFade.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"
#include "jucevelmoralib/src/widgets/sliders/features/SliderClock.h"

#include <climits>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kFadePeriodMs = 17;
constexpr std::int64_t kNsPerMs = 1000000;

// Whole milliseconds, fraction dropped: 1,999,999 ns count as 1 ms.
std::int64_t ElapsedMs(std::int64_t since)
{
    return (SliderClockNow() - since) / kNsPerMs;
}
} // namespace

WithAutoFade::FadeTimer::FadeTimer(std::uint64_t fadeInMs, std::uint64_t idleMs, std::uint64_t fadeOutMs,
                                   bool hideWhenTransparent, ISlider& owner)
    : mFadeInMs(fadeInMs), mIdleMs(idleMs), mFadeOutMs(fadeOutMs), mHideWhenTransparent(hideWhenTransparent),
      mOwner(owner)
{
}

void WithAutoFade::FadeTimer::Apply(float alpha)
{
    mOwner.SetAlpha(alpha, true);
}

// Meant for a stopped timer, which the callers check first. The fade-out flag is already clear
// then, because the callback clears it before stopping the timer.
void WithAutoFade::FadeTimer::StartFadeIn()
{
    mFadeInStart = SliderClockNow();
    mFadingIn = true;
    startTimer(kFadePeriodMs);
    if (mHideWhenTransparent)
        mOwner.setVisible(true);
}

void WithAutoFade::FadeTimer::ResumeFadeIn()
{
    if (!IsRunning())
    {
        StartFadeIn();
        return;
    }
    // Already fading in or idle, so there is nothing to turn round.
    if (!mFadingOut)
        return;
    mFadingIn = true;
    mFadingOut = false;
    const double elapsed = static_cast<double>(ElapsedMs(mFadeOutStart));
    // A zero fade-out has no course to resume from: the fade-in starts afresh.
    const double reached = mFadeOutMs == 0 ? 1.0 : std::min(1.0, elapsed / static_cast<double>(mFadeOutMs));
    // Back-dates the start so that the alpha continues without a jump. With a fade-out of 100 ms
    // interrupted after 25 ms, reached is 0.25 and alpha 0.75; for a fade-in of 200 ms the start
    // is set 150 ms back, and 150 / 200 is again 0.75.
    mFadeInStart = SliderClockNow() - static_cast<std::int64_t>((1.0 - reached) * static_cast<double>(mFadeInMs) *
                                                                static_cast<double>(kNsPerMs));
}

void WithAutoFade::FadeTimer::timerCallback()
{
    mOwner.Guard("FadeTimer", [&] {
        if (mFadingIn)
        {
            const std::int64_t elapsed = ElapsedMs(mFadeInStart);
            // A zero duration completes at once.
            if (mFadeInMs > 0 && elapsed <= static_cast<std::int64_t>(mFadeInMs))
                Apply(static_cast<float>(elapsed) / static_cast<float>(mFadeInMs));
            else
            {
                mFadingIn = false;
                Apply(1.0f);
                // From here the timer ticks once per idle time instead of once per animation step.
                // The interval is capped because startTimer takes an int, while the configured
                // time can be larger.
                startTimer(static_cast<int>(std::min<std::uint64_t>(std::max<std::uint64_t>(mIdleMs, 1), INT_MAX)));
            }
        }
        else if (mFadingOut)
        {
            const std::int64_t elapsed = ElapsedMs(mFadeOutStart);
            if (mFadeOutMs > 0 && elapsed <= static_cast<std::int64_t>(mFadeOutMs))
                Apply(1.0f - static_cast<float>(elapsed) / static_cast<float>(mFadeOutMs));
            else
            {
                mFadingOut = false;
                Apply(0.0f);
                if (mHideWhenTransparent)
                    mOwner.setVisible(false);
                // A stopped timer makes IsRunning false, so the next activity begins a full
                // fade-in.
                stopTimer();
            }
        }
        else if (ElapsedMs(mLastActivity) > static_cast<std::int64_t>(mIdleMs) && !mForceFadeIn)
        {
            // The quiet time is checked only on idle ticks. With 100 ms, activity 60 ms before a
            // tick keeps the slider, and the next tick finds about 160 ms and starts the fade-out.
            mFadingOut = true;
            mFadeOutStart = SliderClockNow();
            startTimer(kFadePeriodMs);
        }
    });
}

void WithAutoFade::AddAttributes(AttributeTable& t)
{
    t.AddMember<WithAutoFade>("fade-in-time-ms", &WithAutoFade::mFadeInTimeMs, 100u);
    t.AddMember<WithAutoFade>("idle-time-ms", &WithAutoFade::mIdleTimeMs, 100u);
    t.AddMember<WithAutoFade>("fade-out-time-ms", &WithAutoFade::mFadeOutTimeMs, 100u);
    t.AddMember<WithAutoFade>("hide-when-transparent", &WithAutoFade::mHideWhenTransparent, false);
}

void WithAutoFade::ReadAttributes(const ISlider::Node* node, const std::string&, DeclarativeUI::SShared& shared,
                                  const DeclarativeUI::ParametersAttributes&)
{
    const FeatureReader r(node, shared);
    const auto duration = [&r, &shared](const char* name, unsigned absent) {
        return XMLUtils::GetOptionalAttributeWithMax<unsigned>(name, r.mNode, r.mStyle, absent, shared.mDoubleConstants,
                                                               UINT_MAX);
    };
    mFadeInTimeMs = duration("fade-in-time-ms", mFadeInTimeMs);
    mIdleTimeMs = duration("idle-time-ms", mIdleTimeMs);
    mFadeOutTimeMs = duration("fade-out-time-ms", mFadeOutTimeMs);
    mHideWhenTransparent = r.Bool("hide-when-transparent", mHideWhenTransparent);
    ISlider& slider = GetSlider();
    // The timer copies the durations, so it is created after they have been read.
    mFadeTimer = std::make_unique<FadeTimer>(mFadeInTimeMs, mIdleTimeMs, mFadeOutTimeMs, mHideWhenTransparent, slider);
    slider.RegisterSlot<void(int)>("SetForceFadeIn", [this](int n) {
        if (n == 0)
        {
            mFadeTimer->mForceFadeIn = false;
            return;
        }
        // Counts as activity, so after the force is lifted the quiet time is measured from this
        // moment at the earliest.
        mFadeTimer->mLastActivity = SliderClockNow();
        mFadeTimer->mForceFadeIn = true;
        if (mFadeTimer->IsRunning())
            mFadeTimer->ResumeFadeIn();
        else
            mFadeTimer->StartFadeIn();
    });
    // The slider starts transparent and waits for the first activity.
    slider.SetAlpha(0.0f, true);
}

void WithAutoFade::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    const std::int32_t main = slider.GetParamIdFromIdx(0);
    if (main == -1 || !mFadeTimer)
        return;
    const float v = slider.GetGuiValue(main);
    // Needs a changed value and a preceding update that was for the main parameter too. With main
    // 7, a first update to 0.2 only sets the baseline because the last id is still -1; a second to
    // 0.3 counts as activity.
    const bool activity = v != mLastValue && mLastParamId == main;
    mLastParamId = paramId;
    if (activity)
    {
        if (!mFadeTimer->IsRunning())
            mFadeTimer->StartFadeIn();
        else
        {
            mFadeTimer->mLastActivity = SliderClockNow();
            if (mFadeTimer->mFadingOut)
                mFadeTimer->ResumeFadeIn();
        }
    }
    mLastValue = v;
}
} // namespace JuceVelmoraLib
