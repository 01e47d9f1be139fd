/*
 * Moves and scales components through lists of timed steps by setting their transforms, leaving
 * their real bounds alone. Step rectangles are fractions of a root component and become pixels
 * when a step starts or is placed. Requests from slots or the position parameter meet in
 * AnimateAll, which prepares a state per component and runs the first tick itself; timerCallback
 * then advances the states, and StartStep chains one step to the next. When no state is active any
 * more, they are cleared together and the end is signalled. Disabled or immediate mode jumps to
 * the end position instead.
 */
#include "jucevelmoralib/src/actions/MultipleStepComponentAnimator.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SnapshotPainting.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "platform/Clock.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{

// A missing attribute counts as 0, so a step that leaves out its width or height shrinks to
// nothing on that axis.
double Expression(const MultipleStepComponentAnimator::Node* node, const char* name, const SShared& context)
{
    const auto* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        return 0.0;
    return ::ArithmeticExpression::Evaluate(std::string_view(attribute->value(), attribute->value_size()),
                                            context.mDoubleConstants);
}

// The leading decimal number after blanks, read whatever the locale; 0 when there is none.
double LeadingNumber(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    // std::from_chars does not accept a leading plus sign, so it is removed first: " +250ms" gives
    // 250.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text such as "inf" parses but is not finite, and an out-of-range number sets ec; both give
    // 0, which makes the step finish on its first tick.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

// The caller must have checked that time-ms exists, as it is dereferenced without a test.
AnimationStep ReadStep(const MultipleStepComponentAnimator::Node* node, const SShared& context)
{
    AnimationStep step;
    const auto* time = node->first_attribute("time-ms");
    step.mTimeMs = LeadingNumber(std::string_view(time->value(), time->value_size()));
    step.mEasing = EasingTypeFromString(XMLUtils::GetOptionalAttribute("easing", node, nullptr, "Linear"));
    step.mNoStart = Expression(node, "no-start", context) != 0.0;
    step.mInitial = {Expression(node, "initial-pos-x", context), Expression(node, "initial-pos-y", context),
                     Expression(node, "initial-width", context), Expression(node, "initial-height", context)};
    step.mFinal = {Expression(node, "final-pos-x", context), Expression(node, "final-pos-y", context),
                   Expression(node, "final-width", context), Expression(node, "final-height", context)};
    step.mToFront = XMLUtils::GetOptionalBoolAttribute("to-front", node, nullptr, false, context.mDoubleConstants);
    step.mDrawAsImage = XMLUtils::GetOptionalBoolAttribute("draw-as-image", node, nullptr, true,
                                                           context.mDoubleConstants);
    return step;
}
} // namespace

std::unique_ptr<MultipleStepComponentAnimator>
MultipleStepComponentAnimator::Create(const Node* element, const std::string& name, SShared& context)
{
    SmartComponent* root = context.mRootComponent;
    // An explicitly named root must exist; the context's root component is used only when the
    // attribute is absent.
    if (const auto* named = element->first_attribute("component"))
    {
        const std::string rootName = context.SubstituteConstants(std::string(named->value(), named->value_size()));
        const auto found = context.mComponents.find(rootName);
        root = found != context.mComponents.end() ? found->second : nullptr;
        if (root == nullptr)
            THROW_CEXCEPTION("The Animator root component " + rootName + " has not been found.");
    }
    const ParametersAttributes parameters(element, name, context);
    // With a list, the parameters are told apart by name; a single parameter disables.
    std::vector<std::int32_t> ids = parameters.mParamIds;
    const bool single = ids.empty() && element->first_attribute("param") != nullptr;
    if (single)
        ids.push_back(parameters.mParamId);
    auto animator = std::make_unique<MultipleStepComponentAnimator>(name, root, context.mParamControllerGenerator, ids,
                                                                    single);
    animator->SetOneWay(
        XMLUtils::GetOptionalBoolAttribute("is-one-way", element, nullptr, false, context.mDoubleConstants));
    for (const Node* child = element->first_node("smartcomponent"); child != nullptr;
         child = child->next_sibling("smartcomponent"))
    {
        const std::string componentName = XMLUtils::GetRequiredStringAttribute(context, "title", child, nullptr, "");
        const auto found = context.mComponents.find(componentName);
        if (found == context.mComponents.end() || found->second == nullptr)
            THROW_CEXCEPTION("[MultipleStepComponentAnimator] Unknown component " + componentName);
        std::optional<size_t> initialStep;
        if (child->first_attribute("init-step") != nullptr)
            initialStep = XMLUtils::GetOptionalAttributeWithMax<std::size_t>(
                "init-step", child, nullptr, 0, context.mDoubleConstants, std::numeric_limits<std::size_t>::max());
        std::vector<AnimationStep> steps;
        // A step without time-ms is left out and does not take an index, so init-step counts only
        // the steps that were kept.
        for (const Node* stepNode = child->first_node("step"); stepNode != nullptr;
             stepNode = stepNode->next_sibling("step"))
            if (stepNode->first_attribute("time-ms") != nullptr)
                steps.push_back(ReadStep(stepNode, context));
        animator->AddComponent(found->second, std::move(steps), initialStep);
    }
    return animator;
}

MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& name, SmartComponent* root,
                                                             IParameterControllerGenerator* generator,
                                                             const std::vector<std::int32_t>& paramIds,
                                                             bool singleDisables)
    : ISmartComponentListener(name), IViewControlled(generator, paramIds, nullptr), mRoot(root),
      mClock(platform::SteadyNanoseconds)
{
    if (singleDisables && paramIds.size() == 1)
        mDisableId = paramIds.front();
    else
        for (std::int32_t id : paramIds)
        {
            // "Disable" is tested first, so a name holding both words becomes the disabling
            // parameter. If several names match one role, the last one wins.
            const std::string paramName = GetParamName(id);
            if (paramName.find("Disable") != std::string::npos)
                mDisableId = id;
            else if (paramName.find("Position") != std::string::npos)
                mPositionId = id;
        }
    if (mRoot != nullptr)
        mRoot->AddListener(this);
    RegisterSignal("mscompanim_isrunning", &mIsRunning);
    RegisterSignal("mscompanim_ended", &mEnded);
    RegisterSignal("mscompanim_direction", &mDirectionSignal);
    // The value is clamped to the two directions, 1 forwards and 0 backwards: 5 becomes 1 and -3
    // becomes 0.
    RegisterSlot<void(std::int32_t)>("animate", [this](std::int32_t n) { AnimateAll(std::clamp(n, 0, 1)); });
    RegisterSlot<void()>("animateVoid", [this] { AnimateAll(1); });
    // An interruption drops the states where they are and reports only that nothing runs; the
    // ended signal is not sent.
    RegisterSlot<void()>("interuptVoid", [this] {
        for (Entry& entry : mEntries)
            entry.mState.reset();
        if (isTimerRunning())
        {
            stopTimer();
            mIsRunning(0);
        }
    });
}

MultipleStepComponentAnimator::~MultipleStepComponentAnimator()
{
    DisconnectAll();
    stopTimer();
    if (mRoot != nullptr)
        mRoot->RemoveListener(this);
    for (Entry& entry : mEntries)
        entry.mComponent->RemoveListener(this);
}

void MultipleStepComponentAnimator::AddComponent(SmartComponent* component, std::vector<AnimationStep> steps,
                                                 std::optional<size_t> initialStep)
{
    if (component == nullptr)
        return;
    // Adding a component again replaces its steps but keeps its entry and single listener
    // registration, so a component has at most one entry and Find is unambiguous.
    if (Entry* existing = Find(component))
    {
        existing->mSteps = std::move(steps);
        existing->mInitialStep = initialStep;
        return;
    }
    component->AddListener(this);
    Entry entry;
    entry.mComponent = component;
    entry.mSteps = std::move(steps);
    entry.mInitialStep = initialStep;
    mEntries.push_back(std::move(entry));
}

// The pointer goes into mEntries and stays valid only until an entry is added or erased.
MultipleStepComponentAnimator::Entry* MultipleStepComponentAnimator::Find(const SmartComponent* component)
{
    for (Entry& entry : mEntries)
        if (entry.mComponent == component)
            return &entry;
    return nullptr;
}

// Null means either that the component is not listed or that it has no state at the moment.
const StepAnimationState* MultipleStepComponentAnimator::GetState(const SmartComponent* component) const
{
    for (const Entry& entry : mEntries)
        if (entry.mComponent == component)
            return entry.mState ? &*entry.mState : nullptr;
    return nullptr;
}

int MultipleStepComponentAnimator::GetCurrentStep(const SmartComponent* component) const
{
    for (const Entry& entry : mEntries)
        if (entry.mComponent == component)
            return entry.mCurrentStep;
    return -1;
}

// With a root of 800 by 600, the fractions 0.25, 0.5, 0.5, 0.1 give x 200, y 300, width 400 and
// height 60. Without a root the result is all zeros.
juce::Rectangle<double> MultipleStepComponentAnimator::InPixels(const juce::Rectangle<double>& fractions) const
{
    const double w = mRoot != nullptr ? mRoot->getWidth() : 0.0;
    const double h = mRoot != nullptr ? mRoot->getHeight() : 0.0;
    return {fractions.getX() * w, fractions.getY() * h, fractions.getWidth() * w, fractions.getHeight() * h};
}

void MultipleStepComponentAnimator::DrawAt(Entry& entry, const juce::Rectangle<double>& r)
{
    SmartComponent* c = entry.mComponent;
    // The scale divides by the component's own size, so a zero width or height has to be turned
    // away here.
    if (c->getWidth() == 0 || c->getHeight() == 0)
    {
        CLOG("gui", LogLevel::Warning, "[MultipleStepComponentAnimator] ", GetListenerName(), ": component ",
             c->GetNameUtf8(), " has no area and keeps its transform");
        return;
    }
    const double sx = r.getWidth() / c->getWidth();
    const double sy = r.getHeight() / c->getHeight();
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(r.getX()) || !std::isfinite(r.getY()))
        return;
    // The scale also multiplies the component's own position, so the translation takes that part
    // back out. For x 10 and width 100 drawn at x 50 and width 200, the scale is 2 and the shift
    // 50 - 20 = 30: the left edge lands on 10 * 2 + 30 = 50 and the right on 110 * 2 + 30 = 250.
    c->setTransform(
        juce::AffineTransform::scale(static_cast<float>(sx), static_cast<float>(sy))
            .translated(static_cast<float>(r.getX() - sx * c->getX()), static_cast<float>(r.getY() - sy * c->getY())));
}

// Jumps to one end of a step without animating. The index is remembered so that a resize of the
// root can place the component again; an unlisted component or an index past the last step changes
// nothing.
void MultipleStepComponentAnimator::PlaceAtStep(SmartComponent* component, size_t step, bool final)
{
    Entry* entry = Find(component);
    if (entry == nullptr || step >= entry->mSteps.size())
        return;
    const AnimationStep& s = entry->mSteps[step];
    if (s.mToFront)
        component->toFront(false);
    DrawAt(*entry, InPixels(final ? s.mFinal : s.mInitial));
    entry->mCurrentStep = static_cast<int>(step);
}

void MultipleStepComponentAnimator::onAllGUILoaded()
{
    for (Entry& entry : mEntries)
        if (entry.mInitialStep && *entry.mInitialStep < entry.mSteps.size())
            PlaceAtStep(entry.mComponent, *entry.mInitialStep, false);
    // This must be set before the position is read, because UpdateViewFromModel ignores position
    // changes until loading is done.
    mLoaded = true;
    if (mPositionId != -1)
    {
        const bool disabled = mDisabled;
        // Disabling for the length of the call makes AnimateComponent jump to the end position
        // rather than start a run; the earlier setting is restored afterwards.
        mDisabled = true;
        UpdateViewFromModel(mPositionId);
        mDisabled = disabled;
        // The jump needs no tick: the next request starts from here.
        stopTimer();
    }
}

// Only the root's size matters, as the fractions refer to it. The last direction picks which end
// of the step is placed: the final rectangle after forwards, the initial one after backwards.
void MultipleStepComponentAnimator::onComponentResized(SmartComponent* component)
{
    if (component != mRoot || mRoot == nullptr)
        return;
    for (Entry& entry : mEntries)
        if (entry.mCurrentStep >= 0)
            PlaceAtStep(entry.mComponent, static_cast<size_t>(entry.mCurrentStep), mDirection);
}

void MultipleStepComponentAnimator::onComponentBeingDeleted(SmartComponent* component)
{
    // The root may itself be an animated component, so both roles are checked. Clearing them also
    // keeps the destructor from unregistering at a dead component.
    if (component == mRoot)
    {
        stopTimer();
        mRoot = nullptr;
    }
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                  [component](const Entry& entry) { return entry.mComponent == component; }),
                   mEntries.end());
}

// The disabling parameter acts on any value above 0, while the position splits at 0.5: 0.3 means
// backwards and 0.5 forwards. Only a change of direction starts a run, and before loading it is
// not even recorded, so onAllGUILoaded can still see it.
void MultipleStepComponentAnimator::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1 || (paramId != mDisableId && paramId != mPositionId))
        return;
    const float value = std::clamp(GetParamController(paramId).GetValue(), 0.0f, 1.0f);
    if (paramId == mDisableId)
    {
        mDisabled = value > 0.0f;
        return;
    }
    const bool forwards = value >= 0.5f;
    if (forwards != mDirection && mLoaded)
    {
        mDirection = forwards;
        AnimateAll(forwards ? 1 : 0);
    }
}

void MultipleStepComponentAnimator::AnimateAll(int direction)
{
    mDirection = direction > 0;
    stopTimer();
    for (Entry& entry : mEntries)
        if (!entry.mSteps.empty())
            AnimateComponent(entry, direction);
    mDirectionSignal(direction);
    // The direct call draws the first frame at once and starts the timer, or reports the end right
    // away when disabled.
    timerCallback();
}

// Needs at least one step, which AnimateAll checks, because the first and last steps are read
// without a test.
void MultipleStepComponentAnimator::AnimateComponent(Entry& entry, int direction)
{
    if (mOneWay && direction == 0)
        return;
    if (mDisabled || mImmediate)
    {
        // Forwards lands on the last step's final rectangle, backwards on the first step's initial
        // one: with three steps, step 2 or step 0.
        PlaceAtStep(entry.mComponent, direction != 0 ? entry.mSteps.size() - 1 : 0, direction != 0);
        if (mImmediate && entry.mState)
        {
            if (entry.mSteps.front().mDrawAsImage)
                PaintFromSnapshot(*entry.mComponent, false);
            entry.mState.reset();
        }
        return;
    }
    if (!entry.mState)
    {
        if (entry.mSteps.front().mDrawAsImage)
            PaintFromSnapshot(*entry.mComponent, true);
        // The index passed is one outside the list, since StartStep moves on before it reads: -1
        // leads to step 0, and 3 of three steps leads to step 2.
        StartStep(entry, direction, direction != 0 ? -1 : static_cast<int>(entry.mSteps.size()));
        return;
    }
    StepAnimationState& state = *entry.mState;
    if (state.mActive)
    {
        // A running step turns round from where it is instead of starting again. At 100 of 300 ms
        // the elapsed time becomes 200; with linear easing, two thirds of the way back is the same
        // spot as one third of the way out, so nothing jumps.
        state.mDirection = state.mDirection != 0 ? 0 : 1;
        std::swap(state.mStart, state.mTarget);
        state.mElapsed = std::max(0.0, state.mTimeMs - state.mElapsed);
    }
}

// Takes the index of the step just left and starts its neighbour in the given direction, playing
// it from final to initial when going backwards. Time by which the previous step overran is not
// carried over.
void MultipleStepComponentAnimator::StartStep(Entry& entry, int direction, int index)
{
    const int i = direction == 1 ? index + 1 : index - 1;
    if (i >= 0 && i < static_cast<int>(entry.mSteps.size()))
    {
        entry.mCurrentStep = i;
        const AnimationStep& s = entry.mSteps[static_cast<size_t>(i)];
        StepAnimationState state;
        state.mStepIndex = i;
        state.mDirection = direction;
        state.mActive = true;
        state.mStart = InPixels(direction != 0 ? s.mInitial : s.mFinal);
        state.mTarget = InPixels(direction != 0 ? s.mFinal : s.mInitial);
        // getBoundsInParent includes the transform, so the step begins where the component is seen
        // now rather than at its described start.
        if (s.mNoStart)
            state.mStart = entry.mComponent->getBoundsInParent().toDouble();
        if (s.mToFront)
            entry.mComponent->toFront(false);
        state.mTimeMs = s.mTimeMs;
        state.mEasing = s.mEasing;
        entry.mState = state;
        return;
    }
    // Past either end the state becomes a blank one instead of being removed, which marks this
    // component as finished while others still run; timerCallback clears them all together.
    if (!entry.mState)
        entry.mState.emplace();
    *entry.mState = StepAnimationState {};
    if (!entry.mSteps.empty() && entry.mSteps.front().mDrawAsImage)
        PaintFromSnapshot(*entry.mComponent, false);
}

double MultipleStepComponentAnimator::InterpolateStep(const StepAnimationState& state, double from, double to) const
{
    // A step of zero length counts as complete, which also avoids dividing by zero.
    const double p = state.mTimeMs != 0.0 ? state.mElapsed / state.mTimeMs : 1.0;
    const double eased = ApplyEasing(static_cast<float>(std::min(p, 1.0)), state.mEasing);
    const double v = eased * (to - from) + from;
    // The result is held at the target whichever way the value moves: from 100 to 50 at half way
    // gives 75, and a value below 50 would be raised to 50.
    return to >= from ? std::min(v, to) : std::max(v, to);
}

void MultipleStepComponentAnimator::AdvanceStep(Entry& entry, StepAnimationState& state, std::int64_t now)
{
    // The clock counts nanoseconds, and the integer division adds whole milliseconds: 33,600,000
    // ns adds 33.
    state.mElapsed += static_cast<double>((now - state.mLastTime) / 1000000);
    state.mLastTime = now;
    if (state.mStart.getX() != state.mTarget.getX() || state.mStart.getY() != state.mTarget.getY())
        DrawAt(entry, {InterpolateStep(state, state.mStart.getX(), state.mTarget.getX()),
                       InterpolateStep(state, state.mStart.getY(), state.mTarget.getY()),
                       InterpolateStep(state, state.mStart.getWidth(), state.mTarget.getWidth()),
                       InterpolateStep(state, state.mStart.getHeight(), state.mTarget.getHeight())});
    // The test comes after drawing, so a late tick shows the step clamped at its target before the
    // next one begins. A 100 ms step at 99 ms goes on and at 132 ms ends. The arguments are passed
    // by value because StartStep overwrites this state.
    if (state.mElapsed > state.mTimeMs || state.mTimeMs == 0.0)
        StartStep(entry, state.mDirection, state.mStepIndex);
}

void MultipleStepComponentAnimator::Stop(bool ended)
{
    stopTimer();
    mIsRunning(0);
    if (ended)
        mEnded();
}

void MultipleStepComponentAnimator::timerCallback()
{
    if (mDisabled)
    {
        Stop(true);
        return;
    }
    const bool anyState = std::any_of(mEntries.begin(), mEntries.end(),
                                      [](const Entry& e) { return e.mState.has_value(); });
    // Without any state there is nothing to time, so no signal goes out and the timer is not
    // started.
    if (!anyState)
        return;
    const std::int64_t now = mClock();
    for (Entry& entry : mEntries)
    {
        if (!entry.mState || !entry.mState->mActive)
            continue;
        // Zero marks a state not yet ticked; taking the current time makes its first elapsed span
        // 0, so the motion begins exactly at its start.
        if (entry.mState->mLastTime == 0)
            entry.mState->mLastTime = now;
        // A finished step puts the next one, or the end, in place of this state.
        AdvanceStep(entry, *entry.mState, now);
    }
    // JUCE reports an interval of 0 for a stopped timer, so this starts it on the first tick and
    // leaves a running one undisturbed.
    if (getTimerInterval() != kPeriodMs)
        startTimer(kPeriodMs);
    mIsRunning(1);
    const bool anyActive = std::any_of(mEntries.begin(), mEntries.end(),
                                       [](const Entry& e) { return e.mState && e.mState->mActive; });
    if (!anyActive)
    {
        // The states go before the end is signalled, so that a receiver asking for a new run finds
        // none and begins with a fresh first step.
        for (Entry& entry : mEntries)
            entry.mState.reset();
        Stop(true);
    }
}
} // namespace JuceVelmoraLib
