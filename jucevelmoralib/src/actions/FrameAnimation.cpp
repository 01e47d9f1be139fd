/*
 * Turns visibility and toggle events of one component into a stepped animation. Create reads and
 * checks the attributes, and the constructor registers the object as a listener and exposes its
 * signals and slots. A visibility request goes through Trigger, which resets the step and runs the
 * first Tick at once; Tick then draws a step and rearms the timer until the steps run out and End
 * cleans up or loops. mCurrentStep is the step to draw next, and mRequestedVisible is the state
 * that End finally applies. Signal handlers may destroy the component in mid-run, so the pointer
 * is checked again after they return.
 */
#include "jucevelmoralib/src/actions/FrameAnimation.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SnapshotPainting.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{

bool ReadBool(const Animation::Node* element, const char* name, bool defaultValue, const SShared& context)
{
    return XMLUtils::GetOptionalBoolAttribute(name, element, nullptr, defaultValue, context.mDoubleConstants);
}
} // namespace

AnimationAttributes Animation::ReadAnimationAttributes(const Node* element, SShared& context)
{
    AnimationAttributes a;
    a.mTimeMs = XMLUtils::GetRequiredAttributeWithMax<int>("time-ms", element, nullptr, "", INT_MAX);
    a.mSteps = XMLUtils::GetRequiredAttributeWithMax<int>("nb-step", element, nullptr, "", INT_MAX);
    a.mType = XMLUtils::GetRequiredAttribute("type", element, nullptr, "");
    a.mImagePath = XMLUtils::GetOptionalAttribute("img-path", element, nullptr, "");
    // Without a path the extension stays at its default ".png", which LoadImageStrip then appends
    // to a path set later.
    if (!a.mImagePath.empty())
        a.mImageExtension = XMLUtils::GetOptionalAttribute("img-ext", element, nullptr, ".png");
    a.mReverse = ReadBool(element, "reverse", false, context);
    a.mResetStepAtEnd = ReadBool(element, "reset-step-at-end", true, context);
    a.mAlphaFading = ReadBool(element, "alpha-fading", false, context);
    a.mPreloadImages = ReadBool(element, "preload-images", true, context);
    a.mDrawAsImage = ReadBool(element, "draw-as-image", false, context);
    const bool show = a.mType == "show";
    // With alpha-fading a "show" runs from 0 to 1 and the other types from 1 to 0. Without it both
    // ends default to -1, and Tick leaves the opacity alone as long as either end is negative.
    const float begin = a.mAlphaFading ? (show ? 0.0f : 1.0f) : -1.0f;
    const float end = a.mAlphaFading ? (show ? 1.0f : 0.0f) : -1.0f;
    a.mAlphaBegin = XMLUtils::GetOptionalAttributeWithMax<float>("alpha-begin", element, nullptr, begin, FLT_MAX);
    a.mAlphaEnd = XMLUtils::GetOptionalAttributeWithMax<float>("alpha-end", element, nullptr, end, FLT_MAX);
    a.mEasing = EasingTypeFromString(XMLUtils::GetOptionalAttribute("easing", element, nullptr, "Linear"));
    a.mTrigOnSignal = ReadBool(element, "trig-on-signal", false, context);
    a.mTrigEvenOnFirstTime = ReadBool(element, "trig-even-on-first-time", false, context);
    a.mLoop = ReadBool(element, "loop", false, context);
    a.mRealTime = ReadBool(element, "real-time", false, context);
    return a;
}

std::unique_ptr<Animation> Animation::Create(const Node* element, const std::string& name, SShared& context)
{
    const std::string componentName = XMLUtils::GetRequiredStringAttribute(context, "component", element, nullptr, "");
    SmartComponent* component = context.GetRequiredComponent(componentName, "Animation", "");
    const AnimationAttributes attributes = ReadAnimationAttributes(element, context);
    if (attributes.mType == "on" || attributes.mType == "off")
    {
        // The "on" and "off" types are started from onToggleStateChanged, which reacts only to a
        // ButtonBase, so another component could never play them.
        if (dynamic_cast<ButtonBase*>(component) == nullptr)
            THROW_CEXCEPTION(name + " should be a button to have access to type on or off");
    }
    else if (attributes.mType != "show" && attributes.mType != "hide")
        THROW_CEXCEPTION("Type not known for animation " + name + ". Enabled are show or hide");
    auto animation = std::make_unique<Animation>(name, component, attributes);
    // The constructor does not take this flag from the attributes, so it has to be passed on here.
    animation->SetDrawAsImage(attributes.mDrawAsImage);
    return animation;
}

Animation::Animation(const std::string& name, SmartComponent* component, const AnimationAttributes& a)
    : ISmartComponentListener(name), mComponent(component), mTimeMs(a.mTimeMs), mSteps(a.mSteps), mEasing(a.mEasing),
      mReverse(a.mReverse), mType(a.mType), mImagePath(a.mImagePath), mImageExtension(a.mImageExtension),
      mAlphaBegin(a.mAlphaBegin), mAlphaEnd(a.mAlphaEnd), mResetStepAtEnd(a.mResetStepAtEnd),
      mTrigOnSignal(a.mTrigOnSignal), mTrigEvenOnFirstTime(a.mTrigEvenOnFirstTime), mLoop(a.mLoop),
      mRealTime(a.mRealTime), mPreloadImages(a.mPreloadImages), mClock(platform::SteadyNanoseconds)
{
    // ShowFrame clamps to the range 0 to mSteps - 1, which is only a valid range with at least one
    // step.
    if (mSteps < 1)
        THROW_CEXCEPTION("[Animation] " + name + ": nb-step must be at least 1");
    if (mComponent != nullptr)
    {
        mComponent->AddListener(this);
        if (!mImagePath.empty() && !mComponent->SetImagePathAndLoad(kStripRole, mImagePath + mImageExtension))
            THROW_CEXCEPTION("Can't find image strip " + mImagePath + " for slider " + mComponent->GetNameUtf8());
    }
    RegisterSignal("AnimationStarted", &mStarted);
    RegisterSignal("AnimationLastStep", &mLastStep);
    RegisterSignal("AnimationEnded", &mEnded);
    // Plays towards the visibility last asked for while waiting for a signal;
    // onVisibilityChangeRequested records it in mPendingVisible.
    RegisterSlot<void()>("TrigAnimation", [this] {
        if (mTrigOnSignal)
            Trigger(mPendingVisible);
    });
    RegisterSlot<void(const std::string&)>("SetImgPath", [this](const std::string& path) { LoadImageStrip(path); });
    // This does not stop a running animation: the flag makes the next Trigger return without
    // playing, and that Trigger clears it.
    RegisterSlot<void()>("CancelAnimation", [this] { mCancelled = true; });
    RegisterSlot<void()>("ResetAnimationCancelled", [this] { mCancelled = false; });
    RegisterSlot<void(double)>("SetRelativeSpeed", [this](double speed) { SetRelativeSpeed(speed); });
    RegisterSlot<void(std::int32_t)>("SetReversed", [this](std::int32_t reversed) { SetReversed(reversed); });
    RegisterSlot<void(std::int32_t)>("SetEnabled", [this](std::int32_t enabled) { mEnabled = enabled != 0; });
}

Animation::~Animation()
{
    // Slots and timer are cut off first so that neither can call into a half-destroyed object. The
    // component pointer is null here if the component went first.
    DisconnectAll();
    stopTimer();
    if (mComponent != nullptr)
        mComponent->RemoveListener(this);
}

// Frames are spread over the gaps between them: 1000 ms and 11 steps give 1000 / 10 = 100 ms, or
// 50 ms at relative speed 2. A speed of 0 divides to infinity and is clamped to INT_MAX; 0 ms at
// speed 0 gives NaN, which must be caught before the clamp and the cast to int.
int Animation::Period() const
{
    const double gaps = mSteps > 1 ? static_cast<double>(mSteps - 1) : 1.0;
    const double period = std::trunc(static_cast<double>(mTimeMs) / (gaps * mRelativeSpeed));
    if (std::isnan(period))
        return 1;
    return static_cast<int>(std::clamp(period, 1.0, static_cast<double>(INT_MAX)));
}

// Decides whether the toolkit may change the visibility itself (true) or whether the animation
// takes the request over or drops it (false). A disabled animation lets every request through.
bool Animation::onVisibilityChangeRequested(SmartComponent*, bool visible)
{
    if (!mEnabled)
        return true;
    if (!mFirstChangeSeen)
    {
        // The first request normally only sets the starting state, so a component does not animate
        // when it first appears.
        mFirstChangeSeen = true;
        if (!mTrigEvenOnFirstTime)
        {
            mRequestedVisible = visible;
            return true;
        }
    }
    // A repeat of the state already asked for must not restart the animation.
    if (visible == mRequestedVisible)
        return false;
    if (!mTrigOnSignal)
        return Trigger(visible);
    mPendingVisible = visible;
    // While waiting for a signal, the direction that this type does not animate goes through at
    // once: a "hide" animation lets the component be shown. The animated direction is held back
    // until TrigAnimation arrives.
    if ((visible && mType == "hide") || (!visible && mType == "show"))
    {
        mRequestedVisible = visible;
        return true;
    }
    return false;
}

void Animation::onToggleStateChanged(SmartComponent* component)
{
    const auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr || component != mComponent)
        return;
    const bool on = button->GetToggleState();
    if ((on && mType == "on") || (!on && mType == "off"))
    {
        // Toggling goes straight to Tick instead of Trigger, so no visibility is changed and
        // AnimationStarted is not sent.
        mCurrentStep = 0;
        stopTimer();
        Tick();
    }
}

void Animation::onComponentBeingDeleted(SmartComponent* component)
{
    if (component != mComponent)
        return;
    // The pointer must be dropped here, because the destructor and a later Tick would otherwise
    // use a dead component.
    stopTimer();
    mComponent = nullptr;
}

// Starts the run from step 0 for the requested visibility. A hide that is animated returns false,
// which keeps the component on screen until End hides it; a request that this type does not
// animate is handed back to the toolkit.
bool Animation::Trigger(bool visible)
{
    if (!mEnabled)
        return false;
    // A cancellation is used up by the one trigger that it stops.
    if (mCancelled)
    {
        mCancelled = false;
        return false;
    }
    mRequestedVisible = visible;
    CLOG("gui", LogLevel::Notice, "I'm visible ", visible ? 1 : 0, " :",
         mComponent != nullptr ? mComponent->GetNameUtf8() : std::string(), " for animation ", GetListenerName());
    mCurrentStep = 0;
    mStartTime = mClock();
    stopTimer();
    if (mComponent == nullptr)
        return false;
    if (visible)
    {
        // The component must be visible before its frames can be seen. The qualified name calls
        // the toolkit's own function directly, past any override.
        mComponent->juce::Component::setVisible(true);
        if (mType == "hide")
            return true;
        if (mType != "show")
            return false;
    }
    else if (mType != "hide")
        return true;
    if (mPreloadImages)
        PreloadFrames();
    if (mDrawAsImage)
        PaintFromSnapshot(*mComponent, true);
    mStarted();
    // At speed 0 the run is prepared but stays at step 0; SetRelativeSpeed makes the first Tick
    // when the speed leaves 0.
    if (mRelativeSpeed != 0.0)
        Tick();
    return false;
}

void Animation::PreloadFrames()
{
    if (mComponent == nullptr || mImagePath.empty())
        return;
    // Frames in the strip are numbered from 1, while steps count from 0. The returned images are
    // dropped, as only the request matters here.
    for (int frame = 1; frame <= mSteps; ++frame)
        mComponent->GetImageFromStrip(kStripRole, frame);
}

void Animation::ShowFrame(int step)
{
    if (mComponent == nullptr || mImagePath.empty() || mDrawAsImage)
        return;
    // Reversed, step 0 of 10 becomes frame 9, and the 1-based strip is asked for image 10. The
    // clamp keeps a step beyond the end on a real frame.
    const int frame = mReverse ? mSteps - step - 1 : step;
    mComponent->SetPaintImage(mComponent->GetImageFromStrip(kStripRole, std::clamp(frame, 0, mSteps - 1) + 1));
}

void Animation::timerCallback()
{
    Tick();
}

// Draws one step and schedules the next. The step is advanced after drawing, so the last frame
// stays up for a full period before the following Tick reaches End.
void Animation::Tick()
{
    if (mComponent == nullptr)
        return;
    if (mRealTime)
    {
        const double elapsedMs = static_cast<double>((mClock() - mStartTime) / 1000000);
        // Real time derives the step from the clock and so skips frames when ticks come late: 250
        // ms into 1000 ms with 10 steps is 2.5, cut to step 2. A duration of 0 goes straight to
        // the end.
        const double step = mTimeMs > 0 ? std::trunc(elapsedMs / mTimeMs * mSteps) : static_cast<double>(mSteps);
        mCurrentStep = static_cast<std::int32_t>(std::clamp(step, 0.0, static_cast<double>(mSteps)));
    }
    if (mCurrentStep >= mSteps)
    {
        End();
        return;
    }
    // A handler of AnimationLastStep may delete the component; the safe pointer then becomes null
    // and the rest is skipped.
    const juce::Component::SafePointer<SmartComponent> component(mComponent);
    if (mCurrentStep + 1 == mSteps)
        mLastStep();
    if (component == nullptr || mComponent == nullptr)
        return;
    if (mAlphaBegin >= 0.0f && mAlphaEnd >= 0.0f)
    {
        const float progress = mSteps > 1 ? static_cast<float>(mCurrentStep) / static_cast<float>(mSteps - 1) : 1.0f;
        // Easing is applied to the interpolated opacity, not to the progress. The result is
        // rounded to 255 levels, so 0.5 becomes 128/255, and a non-finite result counts as opaque.
        const float eased = ApplyEasing(mAlphaBegin + (mAlphaEnd - mAlphaBegin) * progress, mEasing);
        const float alpha = std::isfinite(eased) ? std::clamp(std::round(eased * 255.0f) / 255.0f, 0.0f, 1.0f) : 1.0f;
        mComponent->setAlpha(alpha);
    }
    ShowFrame(mCurrentStep);
    mComponent->repaint();
    ++mCurrentStep;
    // Once a speed has been set, the start time marks the latest tick, so that SetRelativeSpeed
    // can subtract the part of the period already spent.
    if (mSpeedSet)
        mStartTime = mClock();
    startTimer(Period());
}

// AnimationEnded goes out before any state is reset, so its handlers still see the final step.
void Animation::End()
{
    const juce::Component::SafePointer<SmartComponent> component(mComponent);
    mEnded();
    if (component == nullptr || mComponent == nullptr)
        return;
    if (mResetStepAtEnd)
        mCurrentStep = 0;
    if (mDrawAsImage)
        PaintFromSnapshot(*mComponent, false);
    stopTimer();
    // This is the delayed hide that Trigger refused to the toolkit.
    if (!mRequestedVisible)
        mComponent->juce::Component::setVisible(false);
    // Looping returns before the image is cleared, so the next run follows without the strip image
    // being removed in between.
    if (mLoop)
    {
        Trigger(mRequestedVisible);
        return;
    }
    if (mResetStepAtEnd)
    {
        mComponent->SetPaintImage({});
        mComponent->repaint();
    }
}

void Animation::LoadImageStrip(const std::string& path)
{
    mImagePath = path;
    if (mComponent == nullptr)
        return;
    // A strip missing at run time is only logged, whereas in the constructor it throws.
    if (!mImagePath.empty() && !mComponent->SetImagePathAndLoad(kStripRole, mImagePath + mImageExtension))
        CLOG("gui", LogLevel::Error, "Can't find image strip ", mImagePath, " for slider ", mComponent->GetNameUtf8());
    if (!mImagePath.empty() && !mDrawAsImage)
    {
        // After the last frame mCurrentStep equals mSteps, hence the limit.
        ShowFrame(std::min(mCurrentStep, mSteps - 1));
        mComponent->repaint();
    }
}

void Animation::SetRelativeSpeed(double speed)
{
    mSpeedSet = true;
    // Zero or a non-finite speed pauses: the step is kept, and the next usable speed resumes from
    // it immediately.
    if (speed == 0.0 || !std::isfinite(speed))
    {
        stopTimer();
        mRelativeSpeed = 0.0;
        return;
    }
    const double previous = mRelativeSpeed;
    mRelativeSpeed = speed;
    if (previous == 0.0)
    {
        Tick();
        return;
    }
    // Only the rest of the new period is waited for: with a period of 100 ms and 30 ms gone, the
    // timer is set to 70 ms, and never below 1.
    const std::int64_t elapsedMs = (mClock() - mStartTime) / 1000000;
    startTimer(static_cast<int>(std::clamp<std::int64_t>(Period() - elapsedMs, 1, INT_MAX)));
}

void Animation::SetReversed(int reversed)
{
    if (mReverse == (reversed > 0))
        return;
    mReverse = reversed > 0;
    if (!mEnabled)
        return;
    // In mid-run the step is mirrored so that the picture does not jump: with 10 steps, step 3
    // becomes 6, and reversed step 6 draws the same frame 3. An idle animation starts playing
    // instead.
    if (!isTimerRunning())
        Trigger(true);
    else
        mCurrentStep = std::clamp(mSteps - mCurrentStep - 1, 0, mSteps - 1);
}
} // namespace JuceVelmoraLib
