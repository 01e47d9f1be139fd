/*
 * Turns requested position changes into timed glides driven by one timer. Placing an item either
 * sets its bounds at once or appends a LayoutMove; StartMove wakes the timer, and timerCallback
 * advances the whole list by elapsed clock time, with one duration and step count shared by all
 * moves. Item sizes are applied immediately, so stacking can add up lengths while positions still
 * lag. A shrinking container size waits in mPendingWidth and mPendingHeight until a move runs out,
 * and the requested visibility is applied once no move is left unfinished.
 */
#include "jucevelmoralib/src/actions/LayoutAnimators.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{

std::string AttributeText(const Layout::Node* node, const char* name)
{
    const auto* attribute = node->first_attribute(name);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// A missing attribute counts as 0. Otherwise the text is evaluated as an expression that may use
// the context's numeric constants.
float ReadFraction(const Layout::Node* node, const char* name, const SShared& context)
{
    const auto* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        return 0.0f;
    return static_cast<float>(::ArithmeticExpression::Evaluate(
        std::string_view(attribute->value(), attribute->value_size()), context.mDoubleConstants));
}

// from + (to - from) * t truncated, never beyond to in the direction of travel.
std::int32_t Interpolated(std::int32_t from, std::int32_t to, double t)
{
    // Going from 10 to 5 at t = 0.3 gives 8.5, truncated to 8. A late tick at t = 1.2 would give
    // 4, which the bound below turns back into 5.
    const double value = std::trunc(static_cast<double>(from) + static_cast<double>(to - from) * t);
    return static_cast<std::int32_t>(to >= from ? std::min(value, static_cast<double>(to))
                                                : std::max(value, static_cast<double>(to)));
}

// Converting a NaN or an out-of-range float to int is undefined, so both are dealt with first. The
// limits are applied in double because float cannot hold 2147483647 exactly.
int TruncatedToInt(float value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(static_cast<double>(value)), -2147483648.0, 2147483647.0));
}
} // namespace

// ---- MovingLayout ----

MovingLayout::MovingLayout(const std::string& name, LayoutAttribute attribute, std::string label)
    : Layout(name, std::move(attribute)), mLabel(std::move(label)), mClock(platform::SteadyNanoseconds)
{
}

MovingLayout::~MovingLayout()
{
    stopTimer();
    mMoves.clear();
}

void MovingLayout::SetTiming(std::int32_t durationMs, std::int32_t steps)
{
    // timerCallback divides by the step count, so a value below 1 is refused before anything is
    // stored. A duration of zero or less is accepted: the move then ends on its first tick.
    if (steps < 1)
        THROW_CEXCEPTION(mLabel + "nb-step must be at least 1");
    mDuration = durationMs;
    mSteps = steps;
}

// Needs mItems filled, since titles are matched against the items' component names. The timing
// belongs to the whole layout, so the last matching child decides it for all moves.
void MovingLayout::ReadChildren(const Node* element, SShared& context,
                                const std::function<void(const Node*, const std::string&)>& onTimed)
{
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string kind(child->name(), child->name_size());
        if (kind != "smartcomponent")
            THROW_CEXCEPTION(mLabel + "Unknown node " + kind);
        if (child->first_attribute("title") == nullptr || child->first_attribute("time-ms") == nullptr ||
            child->first_attribute("nb-step") == nullptr)
            continue;
        const std::string title = context.SubstituteConstants(AttributeText(child, "title"));
        const bool isItem = std::any_of(mItems.begin(), mItems.end(), [&](const LayoutItem& item) {
            return item.mComponent->GetNameUtf8() == title;
        });
        if (!isItem)
            continue;
        SetTiming(LeadingInteger(AttributeText(child, "time-ms")), LeadingInteger(AttributeText(child, "nb-step")));
        if (onTimed)
            onTimed(child, title);
    }
}

void MovingLayout::SetLayoutSize(int width, int height)
{
    if (mContainer == nullptr)
        return;
    // Shrinking in either direction postpones both dimensions. With a 300 by 200 container, a
    // request for 320 by 150 changes nothing now and is stored whole; a later shrinking request
    // replaces it. While loading, the size is applied directly.
    if (!mLoading && (width < mContainer->getWidth() || height < mContainer->getHeight()))
    {
        mPendingWidth = width;
        mPendingHeight = height;
        return;
    }
    mContainer->setBounds(mContainer->getX(), mContainer->getY(), width, height);
}

bool MovingLayout::onVisibilityChangeRequested(SmartComponent* component, bool visible)
{
    if (!mListenComps)
        return true;
    if (mTabbedGroup == nullptr)
    {
        ResizeLayout(component);
        return true;
    }
    // Only hiding a component that is still visible is refused; timerCallback applies the
    // requested visibility after the moves end.
    return !(!visible && component->isVisible());
}

// JUCE treats an interval of 0 as 1 ms, so the next tick comes almost at once; timerCallback then
// sets the regular period. Moves under way tolerate the extra tick because they advance by clock
// time, not by tick count.
void MovingLayout::RestartTimerNow()
{
    stopTimer();
    startTimer(0);
}

void MovingLayout::StartMove(const LayoutMove& move)
{
    mMoves.push_back(move);
    RestartTimerNow();
}

void MovingLayout::AdvanceMove(LayoutMove& move, std::int64_t now)
{
    // Finished moves stay in the list until all are done and pass through here again; Finish made
    // their ends equal, so they stop here without touching a component or the pending size.
    if (move.mFromX == move.mToX && move.mFromY == move.mToY)
    {
        move.Finish();
        return;
    }
    // Whole milliseconds are added: 50.9 ms counts as 50. The first tick adds 0, because
    // timerCallback has just stamped mLastTime.
    move.mElapsed += static_cast<double>((now - move.mLastTime) / 1000000);
    move.mLastTime = now;
    const double t = mDuration > 0 ? move.mElapsed / static_cast<double>(mDuration) : 1.0;
    const std::int32_t x = Interpolated(move.mFromX, move.mToX, t);
    const std::int32_t y = Interpolated(move.mFromY, move.mToY, t);
    if (move.mItemIndex >= 0 && static_cast<size_t>(move.mItemIndex) < mItems.size())
    {
        SmartComponent* component = mItems[static_cast<size_t>(move.mItemIndex)].mComponent;
        component->setBounds(x, y, component->getWidth(), component->getHeight());
        component->repaint();
    }
    // At exactly the full duration the item is at its goal, yet the move stays open for one more
    // tick: with 500 ms, 500 continues and 501 finishes.
    if (mDuration > 0 && move.mElapsed <= static_cast<double>(mDuration))
    {
        ++move.mCounter;
        return;
    }
    // A -1 means that no size is waiting. The first move to run out applies the size and clears
    // it, so later ones do not set it again.
    if (mPendingWidth != -1 && mPendingHeight != -1 && mContainer != nullptr)
        mContainer->setBounds(mContainer->getX(), mContainer->getY(), mPendingWidth, mPendingHeight);
    mPendingWidth = -1;
    mPendingHeight = -1;
    move.Finish();
}

void MovingLayout::timerCallback()
{
    if (mMoves.empty())
        return;
    const std::int64_t now = mClock();
    bool allFinished = true;
    // Indexes: a move may resize the container, whose listeners may add moves.
    for (size_t i = 0; i < mMoves.size(); ++i)
    {
        // Zero marks a move that has not ticked yet; stamping it here keeps the wait before the
        // first tick out of its elapsed time.
        if (mMoves[i].mLastTime == 0)
            mMoves[i].mLastTime = now;
        AdvanceMove(mMoves[i], now);
        allFinished = allFinished && mMoves[i].IsFinished();
    }
    if (!allFinished)
    {
        // 500 ms in 10 steps gives a 50 ms period; the lower bound covers a duration shorter than
        // the step count. startTimer restarts the countdown, so it is called only when the
        // interval differs, as after RestartTimerNow.
        const int period = std::max(1, mDuration / mSteps);
        if (getTimerInterval() != period)
            startTimer(period);
        return;
    }
    mMoves.clear();
    stopTimer();
    // Hides refused earlier take effect here. The qualified call runs JUCE's own setVisible, not
    // an override in SmartComponent.
    for (const LayoutItem& item : mItems)
        item.mComponent->juce::Component::setVisible(item.mComponent->IsRequestedVisible());
}

// Callers check mContainer and set its reference size first. With a visible toolbarfile of length
// 40 followed by two other items, the recorded starts are 0, 40 and 40.
void MovingLayout::RecordItemsInContainer()
{
    int start = 0;
    for (const LayoutItem& item : mItems)
    {
        SmartComponent* component = item.mComponent;
        if (mHorizontal)
            mContainer->SetChildRelativeBounds(component, start, component->getY(), component->getWidth(),
                                               component->getHeight());
        else
            mContainer->SetChildRelativeBounds(component, component->getX(), start, component->getWidth(),
                                               component->getHeight());
        if (component->IsRequestedVisible() && component->getName() == "toolbarfile")
            start += MainOf(*component);
    }
}

void MovingLayout::LogPlaced(const char* function, int line, int position, const SmartComponent& item) const
{
    CLOG("gui", LogLevel::Error, "LayoutAnimators.cpp:", line, " [", function, "] ",
         mHorizontal ? "update width of layout " : "update height of layout ", position, " by adding component ",
         item.GetNameUtf8());
}

// ---- AnimatedLayout ----

std::unique_ptr<AnimatedLayout> AnimatedLayout::Create(const Node* element, const std::string& name, SShared& context)
{
    auto layout = std::make_unique<AnimatedLayout>(name, GetLayoutAttribute(element, context));
    layout->ReadChildren(element, context, {});
    return layout;
}

AnimatedLayout::AnimatedLayout(const std::string& name, LayoutAttribute attribute)
    : MovingLayout(name, std::move(attribute), "[LAYOUT] ")
{
}

void AnimatedLayout::ResizeLayout(SmartComponent*)
{
    if (mContainer == nullptr)
        return;
    // The component argument is ignored and the whole stack is laid out again: the main length
    // comes from the items, the cross size from the container.
    const int w = mHorizontal ? GetLayoutWidth() : mContainer->getWidth();
    const int h = mHorizontal ? mContainer->getHeight() : GetLayoutHeight();
    mContainer->SetReferenceSize(DrawableRect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)));
    RecordItemsInContainer();
    SetLayoutSize(mHorizontal ? w : mContainer->getWidth(), mHorizontal ? mContainer->getHeight() : h);
    // Hidden items get a position but take no room: lengths 40, 30 (hidden) and 50 start at 0, 40
    // and 40.
    int position = 0;
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        SmartComponent* item = mItems[i].mComponent;
        SetItemBounds(item, mHorizontal ? position : item->getX(), mHorizontal ? item->getY() : position,
                      item->getWidth(), item->getHeight());
        // Setting bounds can reach listeners that empty the item list, as Forget does, so the
        // index is checked again.
        if (i >= mItems.size())
            break;
        if (item->IsRequestedVisible())
        {
            position += MainOf(*item);
            LogPlaced("ResizeLayout", __LINE__, position, *item);
        }
    }
}

void AnimatedLayout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    if (component->getBounds() == juce::Rectangle<int>(x, y, width, height))
        return;
    const int index = FindItemIndex(component);
    // The first item, a component that is no item (-1), a hidden one and anything placed during
    // loading jump directly. The rest take the new size at once and glide only in position.
    if (index <= 0 || !component->isVisible() || mLoading)
    {
        component->setBounds(x, y, width, height);
        return;
    }
    const juce::Point<int> from = component->getPosition();
    component->setBounds(from.x, from.y, width, height);
    LayoutMove move;
    move.mFromX = from.x;
    move.mFromY = from.y;
    move.mToX = x;
    move.mToY = y;
    move.mItemIndex = index;
    StartMove(move);
}

// ---- ComponentAnimator ----

std::unique_ptr<ComponentAnimator> ComponentAnimator::Create(const Node* element, const std::string& name,
                                                             SShared& context)
{
    auto animator = std::make_unique<ComponentAnimator>(name, GetLayoutAttribute(element, context));
    ComponentAnimator& self = *animator;
    // Targets are stored under the substituted title, which equals the component name that
    // AnimateItem looks up. Children without complete timing attributes get none and use stacked
    // positions.
    animator->ReadChildren(element, context, [&](const Node* child, const std::string& title) {
        AnimatorTarget target;
        target.mInitialX = ReadFraction(child, "initial-pos-x", context);
        target.mInitialY = ReadFraction(child, "initial-pos-y", context);
        target.mFinalX = ReadFraction(child, "final-pos-x", context);
        target.mFinalY = ReadFraction(child, "final-pos-y", context);
        self.SetAnimatorTarget(title, target);
    });
    return animator;
}

ComponentAnimator::ComponentAnimator(const std::string& name, LayoutAttribute attribute)
    : MovingLayout(name, std::move(attribute), "[ComponentAnimator] ")
{
    for (LayoutItem& item : mItems)
        item.mComponent->SetLayoutMode(SmartComponent::LayoutProportional);
    RegisterSlot<void()>("animate", [this] { AnimateLayout(); });
}

ComponentAnimator::~ComponentAnimator()
{
    stopTimer();
    mMoves.clear();
    mTargets.clear();
}

// Resizes and visibility changes start no re-stacking here; that is left to AnimateLayout.
void ComponentAnimator::UpdateLayout(bool) {}
void ComponentAnimator::ResizeLayout(SmartComponent*) {}

void ComponentAnimator::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    Layout::SetItemBounds(component, x, y, width, height);
}

int ComponentAnimator::GetLayoutHeight()
{
    return mContainer != nullptr ? mContainer->getHeight() : 0;
}

int ComponentAnimator::GetLayoutWidth()
{
    return mContainer != nullptr ? mContainer->getWidth() : 0;
}

void ComponentAnimator::AnimateLayout()
{
    if (mContainer == nullptr)
        return;
    const int w = mContainer->getWidth();
    const int h = mContainer->getHeight();
    mContainer->SetReferenceSize(DrawableRect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)));
    RecordItemsInContainer();
    SetLayoutSize(w, mContainer->getHeight());
    int position = 0;
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        SmartComponent* item = mItems[i].mComponent;
        AnimateItem(item, mHorizontal ? position : item->getX(), mHorizontal ? item->getY() : position,
                    item->getWidth(), item->getHeight());
        if (i >= mItems.size())
            break;
        if (item->IsRequestedVisible())
        {
            position += MainOf(*item);
            LogPlaced("AnimateLayout", __LINE__, position, *item);
        }
    }
}

void ComponentAnimator::AnimateItem(SmartComponent* component, int x, int y, int width, int height)
{
    const int index = FindItemIndex(component);
    const auto target = mTargets.find(component->GetNameUtf8());
    component->setBounds(component->getX(), component->getY(), width, height);
    // An unfinished move is turned round where it stands. After 200 of 500 ms from 0 to 100 the
    // item is at 40; swapped ends and 300 ms elapsed give 100 - 60 = 40 again, so it does not
    // jump.
    for (LayoutMove& move : mMoves)
        if (!move.IsFinished() && move.mItemIndex == index)
        {
            std::swap(move.mFromX, move.mToX);
            std::swap(move.mFromY, move.mToY);
            move.mElapsed = std::max(0.0, static_cast<double>(mDuration) - move.mElapsed);
            RestartTimerNow();
            return;
        }
    LayoutMove move;
    move.mItemIndex = index;
    move.mCounter = 0;
    if (target != mTargets.end() && mContainer != nullptr)
    {
        const float cw = static_cast<float>(mContainer->getWidth());
        const float ch = static_cast<float>(mContainer->getHeight());
        const float ix = cw * target->second.mInitialX;
        const float iy = ch * target->second.mInitialY;
        const float fx = cw * target->second.mFinalX;
        const float fy = ch * target->second.mFinalY;
        const float cx = static_cast<float>(component->getX());
        const float cy = static_cast<float>(component->getY());
        // Places are truncated to whole pixels, so an exact comparison could miss: 0.25 of 801 is
        // 200.25, but the item sits at 200. Within 10 pixels on both axes it counts as being at
        // the initial place and heads for the final one. From anywhere else the move runs from the
        // final place to the initial one, whatever the current position.
        const bool atInitial = cx >= ix - 10.0f && cx <= ix + 10.0f && cy >= iy - 10.0f && cy <= iy + 10.0f;
        move.mFromX = TruncatedToInt(atInitial ? ix : fx);
        move.mFromY = TruncatedToInt(atInitial ? iy : fy);
        move.mToX = TruncatedToInt(atInitial ? fx : ix);
        move.mToY = TruncatedToInt(atInitial ? fy : iy);
    }
    else
    {
        move.mFromX = component->getX();
        move.mFromY = component->getY();
        move.mToX = x;
        move.mToY = y;
    }
    if (component->getX() == move.mToX && component->getY() == move.mToY)
        return;
    StartMove(move);
}
} // namespace JuceVelmoraLib
