/*
 * Scrolls a time ruler while a point is dragged against the edge of the visible width, and
 * separately reports the furthest last-point position among several envelopes. In the scroller, a
 * drag runs one step at once and starts a timer that repeats it, so scrolling goes on while the
 * mouse is held still. A step first replays the drag for the previous scroll, then computes and
 * applies the next one; mScrollDelta carries the shift between them. The envelope part works on
 * request: a slot call is answered through a signal. Both classes listen to components they don't
 * own and drop their pointers when one is deleted.
 */
#include "jucevelmoralib/src/actions/MouseBoundsScroll.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/rulers/TimeRuler.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/DeclarativeUI/IMouseBoundsScrollComp.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;
using Node = rapidxml::xml_node<char>;

namespace
{
SmartComponent* Named(DeclarativeUI::SShared& context, const std::string& name)
{
    const auto found = context.mComponents.find(name);
    return found == context.mComponents.end() ? nullptr : found->second;
}
} // namespace

// Both components must already be registered in the context under their names, otherwise this
// throws. The type checks run here so that the constructor receives a component that can report
// its dragged point.
std::unique_ptr<MouseBoundsScroll> MouseBoundsScroll::Create(const Node* element, const std::string& title,
                                                             DeclarativeUI::SShared& context)
{
    const std::string draggedName = XMLUtils::GetRequiredStringAttribute(context, "dragged-comp", element, nullptr, "");
    const std::string rulerName = XMLUtils::GetRequiredStringAttribute(context, "time-ruler", element, nullptr, "");
    SmartComponent* dragged = Named(context, draggedName);
    if (dragged == nullptr)
        THROW_CEXCEPTION("Dragged Comp " + draggedName + " not found for MouseBoundsScroll " + title);
    if (dynamic_cast<IMouseBoundsScrollComp*>(dragged) == nullptr)
        THROW_CEXCEPTION("Dragged Comp " + draggedName + " is not a IMouseDragAutoComp ");
    SmartComponent* rulerComponent = Named(context, rulerName);
    if (rulerComponent == nullptr)
        THROW_CEXCEPTION("TimeRuler " + rulerName + " not found for MouseBoundsScroll " + title);
    auto* ruler = dynamic_cast<TimeRuler*>(rulerComponent);
    if (ruler == nullptr)
        THROW_CEXCEPTION("TimerRuler " + rulerName + " is not a TimeRuler ");
    return std::make_unique<MouseBoundsScroll>(title, dragged, ruler);
}

MouseBoundsScroll::MouseBoundsScroll(const std::string& name, SmartComponent* draggedComponent, TimeRuler* ruler)
    : ISmartComponentListener(name), mTimeRuler(ruler), mDraggedComponent(draggedComponent)
{
    if (draggedComponent == nullptr)
        THROW_CEXCEPTION("Dragged Comp  is NULL ");
    if (ruler == nullptr)
        THROW_CEXCEPTION("TimeRuler is NULL " + name);
    // A component of another type leaves this null, and drags and timer steps then do nothing.
    mScrollComp = dynamic_cast<IMouseBoundsScrollComp*>(draggedComponent);
    mDraggedComponent->AddListener(this);
}

MouseBoundsScroll::~MouseBoundsScroll()
{
    stopTimer();
    if (mDraggedComponent != nullptr)
        mDraggedComponent->RemoveListener(this);
}

// Returns the shift that brings the dragged point back inside the view, limited so that the ruler
// still covers it. With x = -100, w = 1000, v = 400, h = 5 and a drag at 503, p is 403, past 395,
// so the result is -8.
int MouseBoundsScroll::ComputeShift() const
{
    if (mTimeRuler == nullptr || mScrollComp == nullptr)
        return 0;
    const int x = mTimeRuler->getX();
    const int w = mTimeRuler->getWidth();
    const int v = mTimeRuler->mBaseWidth;
    const DraggablePoint* point = mScrollComp->GetDraggedPoint(mScrollComp->mLastDragIndex);
    // Half the diameter keeps the whole point visible, not just its centre; without a point the
    // margin is 0.
    const int h = point != nullptr ? static_cast<int>(point->GetDrawDiameter() / 2.0f) : 0;
    const int p = mScrollComp->mLastDragX + x;
    int d = 0;
    if (p < h)
        d = h - p;
    else if (p > v - h)
        d = (v - h) - p;
    // The left edge may not pass 0: with x = -3 and d = 5 the result is 3, not 5.
    if (-x - d < 0)
        return -x;
    // Likewise the right edge, x + d + w, may not fall short of v.
    if (w < v - d - x)
        return v - w - x;
    return d;
}

void MouseBoundsScroll::onMouseDrag(SmartComponent*, const juce::MouseEvent&)
{
    if (mTimeRuler == nullptr || mScrollComp == nullptr)
        return;
    // Replaying a drag inside a step can lead back here, and the flag stops that from recursing.
    // The timer is started only when idle, because restarting it on each drag would keep
    // postponing its next tick.
    if (!mInTimerStep)
        timerCallback();
    // The step just computed the shift the next step replays to the point; computing it again here, after
    // the ruler moved, would drop it and the point would not follow the first scroll.
    if (!isTimerRunning())
        startTimer(kPeriodMs);
}

void MouseBoundsScroll::onMouseUp(SmartComponent*, const juce::MouseEvent&)
{
    stopTimer();
    // A shift left from this gesture must not be replayed into the next one's first drag.
    mScrollDelta = 0;
}

void MouseBoundsScroll::onComponentBeingDeleted(SmartComponent* component)
{
    if (component != mDraggedComponent)
        return;
    stopTimer();
    // Cleared so that the destructor doesn't call RemoveListener on a deleted component.
    mDraggedComponent = nullptr;
    mScrollComp = nullptr;
}

void MouseBoundsScroll::timerCallback()
{
    if (mTimeRuler == nullptr || mScrollComp == nullptr)
    {
        stopTimer();
        return;
    }
    mInTimerStep = true;
    try
    {
        if (mScrollDelta != 0 && mScrollComp->mLastDragIndex != -1 && mScrollComp->mLastDragEvent != nullptr)
            if (DraggablePoint* point = mScrollComp->GetDraggedPoint(mScrollComp->mLastDragIndex))
            {
                // The replayed event keeps its old mouse position, so the drag start moves against
                // the scroll instead: a shift of -8 adds 8 to it, and the point follows the ruler.
                point->mDragStart.x -= mScrollDelta;
                // The editor moves the point and records the drag again, which replaces the stored event.
                const juce::MouseEvent replay = *mScrollComp->mLastDragEvent;
                point->mouseDrag(replay);
            }
        // Computed after the replay, which may have changed the last drag position. A result of 0
        // also clears the old shift, so it isn't replayed twice.
        mScrollDelta = ComputeShift();
        if (mScrollDelta != 0 && mTimeRuler != nullptr)
            mTimeRuler->ScrollBy(mScrollDelta);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "MouseBoundsScroll ", GetListenerName(), ": ", e.what());
    }
    // Reached after a caught exception too; a flag left set would keep later drags from running
    // their immediate step.
    mInTimerStep = false;
}

std::unique_ptr<MultiEnvAutoZoom> MultiEnvAutoZoom::Create(const Node* element, const std::string& title,
                                                           DeclarativeUI::SShared& context)
{
    auto zoom = std::make_unique<MultiEnvAutoZoom>(title);
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        // Text and comment nodes between the elements are skipped rather than rejected.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string kind(child->name(), child->name_size());
        const auto* nameAttribute = child->first_attribute("name");
        if (kind != "comp" || nameAttribute == nullptr)
            THROW_CEXCEPTION("[MultiEnvAutoZoom] Unknown node " + kind + ", or missing name attribute");
        const std::string name(nameAttribute->value(), nameAttribute->value_size());
        SmartComponent* component = Named(context, name);
        if (component == nullptr)
            THROW_CEXCEPTION("The component " + name + " has not been found.");
        auto* owner = dynamic_cast<DraggablePoint::Owner*>(component);
        if (owner == nullptr)
            THROW_CEXCEPTION("[MultiEnvAutoZoom] Node " + kind + " is not a DraggablePoint::Owner");
        // If a later child throws, destroying zoom detaches it from the components added so far.
        zoom->AddEnvelope(component, owner);
    }
    return zoom;
}

MultiEnvAutoZoom::MultiEnvAutoZoom(const std::string& name) : ISmartComponentListener(name)
{
    RegisterSignal<void(double)>("SendLastPtPosition", &mLastPosition);
    RegisterSlot<void()>("LastPtPositionAsked", std::function<void()>([this] { SendLastPosition(); }));
}

MultiEnvAutoZoom::~MultiEnvAutoZoom()
{
    DisconnectAll();
    for (const Entry& entry : mEnvelopes)
        if (entry.mComponent != nullptr)
            entry.mComponent->RemoveListener(this);
}

void MultiEnvAutoZoom::AddEnvelope(SmartComponent* component, DraggablePoint::Owner* envelope)
{
    mEnvelopes.push_back({component, envelope});
    component->AddListener(this);
}

void MultiEnvAutoZoom::onComponentBeingDeleted(SmartComponent* component)
{
    // The owner pointer belongs to the same component, so the entry must go before the next
    // position request reads it.
    mEnvelopes.erase(std::remove_if(mEnvelopes.begin(), mEnvelopes.end(),
                                    [component](const Entry& entry) { return entry.mComponent == component; }),
                     mEnvelopes.end());
}

void MultiEnvAutoZoom::SendLastPosition()
{
    // Starting at 0 means that an empty list still sends an answer, 0; last points at 2.5 and 4
    // send 4.
    double last = 0.0;
    for (const Entry& entry : mEnvelopes)
        last = std::max(last, static_cast<double>(entry.mOwner->GetLastPointPosition()));
    mLastPosition(last);
}
} // namespace JuceVelmoraLib
