#pragma once

// The "ms-component-animator" action: plays, for each of several components, a sequence of steps that move and
// scale it between rectangles given as fractions of a root component's size, each with its own time and easing,
// forwards or backwards, through the component transform (layout bounds never change). A disable parameter, or
// the immediate mode, finishes every request at once. Time comes from an injected monotonic clock in
// nanoseconds. GUI thread only.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "jucevelmoralib/src/Utils/Easing.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
struct AnimationStep
{
    // x, y, width, height: fractions of the root's width (x, width) and height (y, height).
    juce::Rectangle<double> mInitial;
    juce::Rectangle<double> mFinal;
    double mTimeMs = 0.0;
    EasingType mEasing = EasingType::Linear;
    bool mDrawAsImage = true;
    bool mToFront = false;
    bool mNoStart = false;
};

struct StepAnimationState
{
    int mStepIndex = -1;
    int mDirection = 1;
    bool mActive = false;
    juce::Rectangle<double> mStart;
    juce::Rectangle<double> mTarget;
    double mTimeMs = 0.0;
    EasingType mEasing = EasingType::Linear;
    std::int64_t mLastTime = 0;
    double mElapsed = 0.0;
};

class MultipleStepComponentAnimator : public DeclarativeUI::ISmartComponentListener,
                                      public DeclarativeUI::Slots,
                                      public DeclarativeUI::Signals,
                                      public DeclarativeUI::IViewControlled,
                                      public juce::Timer
{
public:
    using Node = rapidxml::xml_node<char>;
    using Clock = std::function<std::int64_t()>;
    static constexpr int kPeriodMs = 40;

    static std::unique_ptr<MultipleStepComponentAnimator> Create(const Node* element, const std::string& name,
                                                                 DeclarativeUI::SShared& context);
    MultipleStepComponentAnimator(const std::string& name, DeclarativeUI::SmartComponent* root,
                                  DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<std::int32_t>& paramIds, bool singleDisables);
    ~MultipleStepComponentAnimator() override;

    void AddComponent(DeclarativeUI::SmartComponent* component, std::vector<AnimationStep> steps,
                      std::optional<size_t> initialStep);
    void SetOneWay(bool oneWay) { mOneWay = oneWay; }
    // While set, every request ends at once, as when disabled; the disable parameter's flag stays as it is.
    void SetImmediate(bool immediate) { mImmediate = immediate; }
    bool IsImmediate() const { return mImmediate; }
    void SetClock(Clock clock) { mClock = std::move(clock); }

    void onAllGUILoaded() override;
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    void AnimateAll(int direction);
    void PlaceAtStep(DeclarativeUI::SmartComponent* component, size_t step, bool final);

    bool IsDisabled() const { return mDisabled; }
    std::int32_t GetDisableId() const { return mDisableId; }
    std::int32_t GetPositionId() const { return mPositionId; }
    bool GetDirection() const { return mDirection; }
    // The running state of the component, null when it has none.
    const StepAnimationState* GetState(const DeclarativeUI::SmartComponent* component) const;
    int GetCurrentStep(const DeclarativeUI::SmartComponent* component) const;

private:
    struct Entry
    {
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        std::vector<AnimationStep> mSteps;
        std::optional<size_t> mInitialStep;
        int mCurrentStep = -1;
        std::optional<StepAnimationState> mState;
    };

    Entry* Find(const DeclarativeUI::SmartComponent* component);
    void AnimateComponent(Entry& entry, int direction);
    void StartStep(Entry& entry, int direction, int index);
    void AdvanceStep(Entry& entry, StepAnimationState& state, std::int64_t now);
    double InterpolateStep(const StepAnimationState& state, double from, double to) const;
    juce::Rectangle<double> InPixels(const juce::Rectangle<double>& fractions) const;
    // Draws the component at the rectangle through its transform; a component without area keeps its transform.
    void DrawAt(Entry& entry, const juce::Rectangle<double>& rectangle);
    void Stop(bool ended);

    DeclarativeUI::SmartComponent* mRoot = nullptr;
    std::int32_t mDisableId = -1;
    std::int32_t mPositionId = -1;
    bool mDisabled = false;
    bool mImmediate = false;
    bool mOneWay = false;
    bool mLoaded = false;
    bool mDirection = false;
    std::vector<Entry> mEntries;
    Clock mClock;
    DeclarativeUI::Signal<void(std::int32_t)> mIsRunning;
    DeclarativeUI::Signal<void()> mEnded;
    DeclarativeUI::Signal<void(std::int32_t)> mDirectionSignal;
};
} // namespace JuceVelmoraLib
