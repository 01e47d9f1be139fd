#pragma once

// Layouts whose items glide instead of jumping: the "animated-layout" re-stacks its items with timed moves, and
// the "component-animator" toggles items between an initial and a final place inside their container on
// "animate". Both defer a shrinking of the container, and hides refused while items move, to the end of the
// last move. Time comes from an injected monotonic clock in nanoseconds. GUI thread only.

#include "jucevelmoralib/src/actions/Layout.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
struct LayoutMove
{
    std::int32_t mFromX = -1;
    std::int32_t mFromY = -1;
    std::int32_t mToX = -1;
    std::int32_t mToY = -1;
    // Ticks of the move; -1 once it is finished.
    std::int32_t mCounter = 0;
    std::int32_t mItemIndex = -1;
    std::int64_t mLastTime = 0;
    double mElapsed = 0.0;

    bool IsFinished() const { return mCounter == -1; }
    void Finish() { *this = LayoutMove {-1, -1, -1, -1, -1, -1, 0, 0.0}; }
};

// What the two animated layouts share: the moves, their timer and clock, and the deferred container size.
class MovingLayout : public Layout, public juce::Timer
{
public:
    using Clock = std::function<std::int64_t()>;

    MovingLayout(const std::string& name, LayoutAttribute attribute, std::string label);
    ~MovingLayout() override;

    void SetLayoutSize(int width, int height) override;
    bool onVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void timerCallback() override;

    // Monotonic nanoseconds; steady clock by default.
    void SetClock(Clock clock) { mClock = std::move(clock); }
    // Throws "<label>nb-step must be at least 1" for fewer steps.
    void SetTiming(std::int32_t durationMs, std::int32_t steps);
    std::int32_t GetDuration() const { return mDuration; }
    std::int32_t GetSteps() const { return mSteps; }
    const std::vector<LayoutMove>& GetMoves() const { return mMoves; }
    juce::Point<int> GetPendingSize() const { return {mPendingWidth, mPendingHeight}; }

protected:
    // Appends the move and restarts the timer at once.
    void StartMove(const LayoutMove& move);
    void AdvanceMove(LayoutMove& move, std::int64_t now);
    void RestartTimerNow();
    // Walks the raw children: only "smartcomponent" is accepted; one with "title", "time-ms" and "nb-step"
    // whose title names an item sets the timing and is handed to the callback.
    void ReadChildren(const Node* element, DeclarativeUI::SShared& context,
                      const std::function<void(const Node*, const std::string&)>& onTimed);
    // The first pass of a re-stack: every item recorded in the container, advancing only past a visible
    // "toolbarfile".
    void RecordItemsInContainer();
    // Logs one re-stacked item the way both animated layouts do.
    // "LayoutAnimators.cpp:<line> [<function>] update ... of layout <position> by adding component <name>".
    void LogPlaced(const char* function, int line, int position, const DeclarativeUI::SmartComponent& item) const;

    std::string mLabel;
    std::int32_t mPendingWidth = -1;
    std::int32_t mPendingHeight = -1;
    std::int32_t mDuration = 500;
    std::int32_t mSteps = 10;
    std::vector<LayoutMove> mMoves;
    Clock mClock;
};

class AnimatedLayout : public MovingLayout
{
public:
    static std::unique_ptr<AnimatedLayout> Create(const Node* element, const std::string& name,
                                                  DeclarativeUI::SShared& context);
    AnimatedLayout(const std::string& name, LayoutAttribute attribute);

    void ResizeLayout(DeclarativeUI::SmartComponent* component) override;
    void SetItemBounds(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height) override;
};

// Initial and final places, fractions of the container's width (x) and height (y).
struct AnimatorTarget
{
    float mInitialX = 0.0f;
    float mInitialY = 0.0f;
    float mFinalX = 0.0f;
    float mFinalY = 0.0f;
};

class ComponentAnimator : public MovingLayout
{
public:
    static std::unique_ptr<ComponentAnimator> Create(const Node* element, const std::string& name,
                                                     DeclarativeUI::SShared& context);
    ComponentAnimator(const std::string& name, LayoutAttribute attribute);
    ~ComponentAnimator() override;

    void UpdateLayout(bool keepCrossSize) override;
    void ResizeLayout(DeclarativeUI::SmartComponent* component) override;
    void SetItemBounds(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height) override;
    int GetLayoutHeight() override;
    int GetLayoutWidth() override;

    void AnimateLayout();
    void AnimateItem(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height);
    void SetAnimatorTarget(const std::string& name, const AnimatorTarget& target) { mTargets[name] = target; }
    const std::map<std::string, AnimatorTarget>& GetTargets() const { return mTargets; }

private:
    std::map<std::string, AnimatorTarget> mTargets;
};
} // namespace JuceVelmoraLib
