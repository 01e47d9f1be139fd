/*
 * Animates the padding of a fader between a folded and an unfolded size. ReadAttributes takes the
 * padding read by the base class as the unfolded size, then replaces it with the folded one and
 * connects the mouse listener and the timer. Pointer entry and exit call AnimateTo, which notes
 * start, target and time, and each timer tick computes the padding from the elapsed time and
 * repaints the slider.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithAutoFoldFader.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"
#include "jucevelmoralib/src/widgets/sliders/features/SliderClock.h"

#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
WithAutoFoldFader::~WithAutoFoldFader()
{
    // The tick function captures this object, so it is dropped before the timer is stopped.
    mAnimationTimer.mOnTick = nullptr;
    mAnimationTimer.stopTimer();
    // The slider cannot be reached from here; its listener list goes with the view right after this, and no
    // event comes in between.
    mMouseListener->mOnEnter = nullptr;
    mMouseListener->mOnExit = nullptr;
}

void WithAutoFoldFader::AddAttributes(AttributeTable& t)
{
    WithFader::AddAttributes(t);
    const auto number = [&t](const char* name, float WithAutoFoldFader::*member) {
        t.AddAccessors<WithAutoFoldFader, double>(
            name, [member](const WithAutoFoldFader& f) { return static_cast<double>(f.*member); },
            [member](WithAutoFoldFader& f, double value) { f.*member = static_cast<float>(value); }, 0.0);
    };
    number("fader-padding-fold-height", &WithAutoFoldFader::mFoldHeight);
    number("fader-padding-fold-width", &WithAutoFoldFader::mFoldWidth);
    t.AddAccessors<WithAutoFoldFader, unsigned>(
        "fold-animation-duration-ms",
        [](const WithAutoFoldFader& f) {
            // The duration is stored in 64 bits and is capped for the narrower attribute type.
            return static_cast<unsigned>(std::min<std::uint64_t>(f.mAnimationDurationMs, UINT_MAX));
        },
        [](WithAutoFoldFader& f, unsigned value) { f.mAnimationDurationMs = value; }, 500u);
}

void WithAutoFoldFader::ReadAttributes(const ISlider::Node* node, const std::string& name,
                                       DeclarativeUI::SShared& shared,
                                       const DeclarativeUI::ParametersAttributes& parameters)
{
    WithFader::ReadAttributes(node, name, shared, parameters);
    // Must stay between the base class's reading and the assignment of the folded padding below,
    // which overwrites the same members.
    mUnfoldedHeight = static_cast<float>(mPaddingHeight);
    mUnfoldedWidth = static_cast<float>(mPaddingWidth);
    const FeatureReader r(node, shared);
    mFoldHeight = r.Number("fader-padding-fold-height", mFoldHeight);
    mFoldWidth = r.Number("fader-padding-fold-width", mFoldWidth);
    const float duration = r.Number("fold-animation-duration-ms", static_cast<float>(mAnimationDurationMs));
    // Negative, infinite and NaN durations become 0, which also keeps them out of a cast to an
    // integer that could not hold them. A duration below 1 is truncated to 0, and 0 means no
    // animation.
    mAnimationDurationMs = duration > 0.0f && std::isfinite(duration) ? static_cast<std::uint64_t>(duration) : 0;
    mPaddingHeight = static_cast<int>(mFoldHeight);
    mPaddingWidth = static_cast<int>(mFoldWidth);
    mMouseListener->mOnEnter = [this](const juce::MouseEvent&) { AnimateTo(mUnfoldedHeight, mUnfoldedWidth); };
    mMouseListener->mOnExit = [this](const juce::MouseEvent&) { AnimateTo(mFoldHeight, mFoldWidth); };
    mAnimationTimer.mOnTick = [this] { GetSlider().Guard("AutoFold", [this] { Tick(); }); };
    // The second argument also delivers the events of nested child components.
    GetSlider().addMouseListener(mMouseListener.get(), true);
}

void WithAutoFoldFader::AnimateTo(float height, float width)
{
    // Starting from the padding as it is now lets a reversal halfway through continue without a
    // jump.
    mStartHeight = static_cast<float>(mPaddingHeight);
    mStartWidth = static_cast<float>(mPaddingWidth);
    mTargetHeight = height;
    mTargetWidth = width;
    mAnimationStart = SliderClockNow();
    mAnimationTimer.startTimer(10);
}

void WithAutoFoldFader::Tick()
{
    const std::int64_t elapsedMs = (SliderClockNow() - mAnimationStart) / 1000000;
    // A zero duration reaches the target at once.
    if (mAnimationDurationMs == 0 || elapsedMs > static_cast<std::int64_t>(mAnimationDurationMs))
    {
        mPaddingHeight = static_cast<int>(mTargetHeight);
        mPaddingWidth = static_cast<int>(mTargetWidth);
        mAnimationTimer.stopTimer();
    }
    else
    {
        const float t = static_cast<float>(elapsedMs) / static_cast<float>(mAnimationDurationMs);
        // Quadratic ease in and out; both halves meet at 0.5. From 0 to 40, t = 0.25 gives 0.125
        // and a padding of 5, and t = 0.75 gives 0.875 and a padding of 35.
        const float eased = t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
        mPaddingHeight = static_cast<int>(mStartHeight + (mTargetHeight - mStartHeight) * eased);
        mPaddingWidth = static_cast<int>(mStartWidth + (mTargetWidth - mStartWidth) * eased);
    }
    GetSlider().repaint();
}
} // namespace JuceVelmoraLib
