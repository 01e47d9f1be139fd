#pragma once

// The "animation" action: when its component is shown, hidden or (for a button) switched, it plays the frames of
// an image strip on the component, fades the component's opacity along an easing curve, or both, over a given
// time and number of steps. A "hide" animation keeps the component on screen until its last frame. Time comes
// from an injected monotonic clock in nanoseconds. GUI thread only.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "jucevelmoralib/src/Utils/Easing.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;
class SShared;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace JuceVelmoraLib
{
struct AnimationAttributes
{
    std::int32_t mTimeMs = 0;
    std::int32_t mSteps = 1;
    std::string mType;
    std::string mImagePath;
    std::string mImageExtension = ".png";
    bool mReverse = false;
    bool mAlphaFading = false;
    bool mDrawAsImage = false;
    float mAlphaBegin = -1.0f;
    float mAlphaEnd = -1.0f;
    EasingType mEasing = EasingType::Linear;
    bool mTrigOnSignal = false;
    bool mTrigEvenOnFirstTime = false;
    bool mLoop = false;
    bool mRealTime = false;
    bool mResetStepAtEnd = true;
    bool mPreloadImages = true;
};

class Animation : public DeclarativeUI::ISmartComponentListener,
                  public DeclarativeUI::Slots,
                  public DeclarativeUI::Signals,
                  public juce::Timer
{
public:
    using Node = rapidxml::xml_node<char>;
    using Clock = std::function<std::int64_t()>;
    static constexpr const char* kStripRole = "img-path";

    static AnimationAttributes ReadAnimationAttributes(const Node* element, DeclarativeUI::SShared& context);
    static std::unique_ptr<Animation> Create(const Node* element, const std::string& name,
                                             DeclarativeUI::SShared& context);
    // Throws CException for fewer than one step and for a strip that cannot be loaded.
    Animation(const std::string& name, DeclarativeUI::SmartComponent* component, const AnimationAttributes& attributes);
    ~Animation() override;

    bool onVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

    // True lets the toolkit's own visibility change happen.
    bool Trigger(bool visible);
    void LoadImageStrip(const std::string& path);
    void SetRelativeSpeed(double speed);
    void SetReversed(int reversed);
    void SetDrawAsImage(bool drawAsImage) { mDrawAsImage = drawAsImage; }
    void SetClock(Clock clock) { mClock = std::move(clock); }

    int GetCurrentStep() const { return mCurrentStep; }
    bool IsReversed() const { return mReverse; }
    // The timer period at the relative speed, in milliseconds: time over the gaps between frames, 1 to INT_MAX.
    int Period() const;

private:
    void Tick();
    void End();
    void ShowFrame(int step);
    void PreloadFrames();

    DeclarativeUI::SmartComponent* mComponent = nullptr;
    std::int32_t mTimeMs = 0;
    std::int32_t mSteps = 1;
    EasingType mEasing = EasingType::Linear;
    bool mReverse = false;
    bool mDrawAsImage = false;
    std::int64_t mStartTime = 0;
    std::string mType;
    std::string mImagePath;
    std::string mImageExtension;
    float mAlphaBegin = -1.0f;
    float mAlphaEnd = -1.0f;
    double mRelativeSpeed = 1.0;
    bool mSpeedSet = false;
    bool mFirstChangeSeen = false;
    std::int32_t mCurrentStep = 0;
    bool mRequestedVisible = false;
    bool mPendingVisible = false;
    bool mCancelled = false;
    bool mEnabled = true;
    bool mResetStepAtEnd = true;
    bool mTrigOnSignal = false;
    bool mTrigEvenOnFirstTime = false;
    bool mLoop = false;
    bool mRealTime = false;
    bool mPreloadImages = true;
    Clock mClock;
    DeclarativeUI::Signal<void()> mStarted;
    DeclarativeUI::Signal<void()> mLastStep;
    DeclarativeUI::Signal<void()> mEnded;
};
} // namespace JuceVelmoraLib
