/*
 * Turns mouse, wheel and timer events into value changes of a slider's parameters. A press stores
 * anchors and a start value, drag events turn the distance from an anchor into a change on the 0
 * to 1 scale, and the release ends the gesture and settles where the pointer goes. Press, drag,
 * release and double click are first offered to HandleMouseEvent, and the slider acts only if that
 * declines. A wheel turn either steps the value or is replayed as a small drag through mouseDrag.
 * mGestureParamId and mGestureBegun record which parameter's edit is open, so that EndPressGesture
 * knows where EndEdit belongs.
 */
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
// Returns a reference to the one stored function, so assigning to it changes how every slider
// starts unbounded movement.
std::function<void(juce::MouseInputSource&)>& ISlider::UnboundedMovementStarter()
{
    static std::function<void(juce::MouseInputSource&)> starter = [](juce::MouseInputSource& source) {
        source.enableUnboundedMouseMovement(true, false);
    };
    return starter;
}

bool ISlider::IsAssigning()
{
    if (GetEntries().empty())
        return false;
    return GetMidiAssignable(GetCurrentId()).IsAssigning();
}

bool ISlider::IsSliderEnabled() const
{
    return IsEnabledForMouse();
}

float ISlider::AxisCoordinate(juce::Point<float> point) const
{
    // A horizontal slider dragged from where it is follows the pointer both ways: right or up raises it.
    if (mOrientation == 1)
        return mFollowMouse ? point.x : point.x - point.y;
    return point.y;
}

float ISlider::ComponentLength() const
{
    return static_cast<float>(mOrientation == 1 ? getWidth() : getHeight());
}

// Stores the state the following drag events are measured against. mGestureBegun starts out false,
// and EndPressGesture sends no EndEdit for this parameter while it stays so.
void ISlider::BeginDrag(const juce::MouseEvent& e, std::int32_t paramId, float guiValue)
{
    IParameterController& controller = GetParamController(paramId);
    // A press that MIDI assignment takes edits nothing: it opens no host gesture, so its release closes none.
    controller.HandleMouseDown(e.mods.isRightButtonDown(), false);
    if (IsAssigning())
    {
        mPressTakenByAssignment = true;
        return;
    }
    mGestureParamId = paramId;
    mGestureBegun = false;
    const MappingTools::PotardMapper mapper = GetMapperFor(paramId, true);
    mPrecisionOffset = SliderNumbers::RoundToPrecision(mapper, mapper.NormalizedToMapped(guiValue));
    mGuiOldValueNormalized = guiValue;
    mDragParamId = paramId;
    mDragStep = GetDragStep(e, paramId);
    mScreenAnchor = AxisCoordinate(e.getScreenPosition().toFloat());
    mLocalAnchor = AxisCoordinate(e.position);
    mIncrementalDrag = false;
}

// Gives the value change per pixel. A sensitivity other than 1000 or -1000 is used as it is; those
// two ask for the step to be worked out here, and the sign is carried over to reverse the
// direction.
float ISlider::GetDragStep(const juce::MouseEvent& e, std::int32_t paramId)
{
    const float s = GetDragSensitivity(e, paramId);
    if (std::fabs(s) != 1000.0f)
        return s;
    float step = mSensitivity;
    const int count = GetParamController(paramId).GetItemCount();
    const int n = count - 1;
    if (mFollowMouse)
    {
        // One pixel is worth 1 / length, so the value keeps pace with the pointer: 200 pixels give
        // 0.005. A component without size would divide by zero and uses mSensitivity instead.
        const float length = ComponentLength();
        step = length > 0.0f ? 1.0f / length : mSensitivity;
    }
    else if (mFineTune && (e.mods.isCtrlDown() || e.mods.isRightButtonDown()))
    {
        step = mFineSensitivity;
        // 0.005 / n makes one item take 200 pixels, unless mFineSensitivity is larger. Five items
        // (n = 4) give 0.00125.
        if (count > 0 && mDiscreteAutoSensitivity && n > 0)
            step = std::max(0.005f / static_cast<float>(n), mFineSensitivity);
    }
    else if (count > 0 && mDiscreteAutoSensitivity && n > 0)
    {
        // Above 25 intervals an item takes 15 pixels, since (1 / n) / (0.0667 / n) is 15. Below
        // that it takes at most 50: n = 4 gives 0.005, while n = 10 gives 0.002 and is raised to
        // the default mSensitivity of 0.004.
        step = n > 25 ? 0.0666666701f / static_cast<float>(n) : std::max(0.02f / static_cast<float>(n), mSensitivity);
    }
    return s < 0.0f ? -step : step;
}

// Positive means raise the value. Screen y grows downwards, so the vertical case subtracts the
// position from the anchor, the reverse of the horizontal case.
float ISlider::GetMouseDiff(const juce::MouseEvent& e) const
{
    if (mIncrementalDrag)
    {
        const juce::Point<float> screen = e.getScreenPosition().toFloat();
        return mOrientation == 1 ? AxisCoordinate(screen) - mScreenAnchor : mScreenAnchor - screen.y;
    }
    return mOrientation == 1 ? AxisCoordinate(e.position) - mLocalAnchor : mLocalAnchor - e.position.y;
}

// A plain drag adds the whole distance since the anchor to the value stored there, so rounding
// doesn't build up from event to event. An incremental drag adds the distance since the last
// screen anchor to the current value v.
float ISlider::MouseDrag(const juce::MouseEvent& e, std::int32_t paramId, float v, float step, bool apply, bool restart)
{
    if (paramId == mDragParamId && !restart)
    {
        // When the step changes during a drag, for instance as Ctrl goes down, applying the new
        // step to the whole distance would make the value jump: 100 pixels are 0.4 at 0.004 but
        // 0.025 at 0.00025. Incremental mode applies it only to movement from here on.
        if (step != mDragStep)
            mIncrementalDrag = true;
    }
    else
    {
        mDragParamId = paramId;
        mGuiOldValueNormalized = v;
        mScreenAnchor = AxisCoordinate(e.getScreenPosition().toFloat());
        mLocalAnchor = AxisCoordinate(e.position);
        mDragStep = step;
    }
    const float diff = GetMouseDiff(e);
    const float base = mIncrementalDrag ? v : mGuiOldValueNormalized;
    SliderOffsetResult offset = OffsetValue(base, diff * step, paramId);
    float value = offset.mValue;
    if (mValueWrap && paramId == GetPaintedParamId())
    {
        // fmod keeps the sign, so 1.25 becomes 0.25 and -0.25 needs the 1 added to become 0.75.
        value = std::fmod(value, 1.0f);
        if (value < 0.0f)
            value += 1.0f;
    }
    mOutOfRange = value > 1.0f || value < 0.0f;
    // clamp would let a NaN through, because its comparisons with NaN are false.
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    bool reanchor = offset.mReanchor;
    // At either end the anchor follows the pointer, so that turning back acts at once instead of
    // first undoing the overshoot.
    if (mUnboundedDrag && ((diff < 0.0f && clamped == 0.0f) || (diff > 0.0f && clamped == 1.0f)))
        reanchor = true;
    float result = clamped;
    if (apply && clamped != v)
        result = SetValueFor(clamped, paramId, true, step >= mFineSensitivity);
    // If the drag asked for a new value but the parameter stayed at base, the anchor is left
    // alone. Moving it would discard the distance covered so far, and slow drags might never reach
    // the next item.
    if (reanchor && !(result == base && clamped != base))
    {
        mGuiOldValueNormalized = result;
        mLocalAnchor = AxisCoordinate(e.position);
    }
    CLOG("gui_event", LogLevel::Notice, "ISlider::MouseDrag mGuiOldValueNormalized=", mGuiOldValueNormalized,
         " - mParamFloatValue=", result, "\n[LOG] ## inSensitivity = ", step, "\n[LOG] ## mouseDiff = ", diff * step,
         "\n[LOG] ## offset = ", diff);
    // Likewise, movement too small to change the value stays counted in incremental mode, because
    // the screen anchor waits until something changes.
    if (result != base || reanchor)
        mScreenAnchor = AxisCoordinate(e.getScreenPosition().toFloat());
    return result;
}

void ISlider::mouseDown(const juce::MouseEvent& e)
{
    if (!IsSliderEnabled())
        return;
    Guard("mouseDown", [&] {
        if (mUnboundedDrag && e.source.isMouse())
        {
            // The event is const and the starter needs a non-const reference; the copy still
            // refers to the same input source.
            juce::MouseInputSource source = e.source;
            UnboundedMovementStarter()(source);
        }
        mGestureParamId = -1;
        mGestureBegun = false;
        mPressTakenByAssignment = false;
        std::int32_t id = GetCurrentId();
        if (!HandleMouseEvent(SliderMousePress, e, id))
        {
            mTargetParamId = id;
            BeginDrag(e, id, GetGuiValue(id));
        }
    });
    SmartComponent::mouseDown(e);
}

void ISlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!IsSliderEnabled())
        return;
    mDragging = true;
    // A return inside the lambda leaves only the lambda, so the base class still receives the
    // event.
    Guard("mouseDrag", [&] {
        // The widget editor moves a selected component with Shift held.
        if (mDragDisabled || IsAssigning() || (mDebugToolSelected && e.mods.isShiftDown()))
            return;
        std::int32_t id = GetCurrentId();
        if (HandleMouseEvent(mDragEventKind, e, id))
            return;
        mTargetParamId = id;
        const float step = GetDragStep(e, id);
        MouseDrag(e, id, GetGuiValue(id), step, true, false);
    });
    SmartComponent::mouseDrag(e);
}

void ISlider::mouseUp(const juce::MouseEvent& e)
{
    // Runs before the enabled check, because a slider disabled during the drag must still give the
    // pointer back.
    Guard("mouseUp", [&] {
        if (mUnboundedDrag && e.source.isMouse())
        {
            std::optional<juce::Point<int>> target;
            const juce::Point<int> press = localPointToGlobal(e.getMouseDownPosition());
            if (!mDragging || !IsSliderEnabled())
                target = press;
            else
                switch (mDragReleasePos)
                {
                case DragReleasePos::Click: target = press; break;
                case DragReleasePos::Middle: target = localPointToGlobal(getLocalBounds().getCentre()); break;
                case DragReleasePos::Value:
                {
                    // A movement shorter than mReleaseThreshold counts as a click and returns the
                    // pointer to the press; a longer one sends it to the centre of the value's
                    // rectangle.
                    const float distance = e.position.getDistanceFrom(e.mouseDownPosition);
                    if (std::lround(distance) < mReleaseThreshold)
                        target = press;
                    else
                    {
                        const std::int32_t painted = GetPaintedParamId();
                        const float value = painted != -1 ? GetGuiValue(painted) : 0.0f;
                        const juce::Point<float> centre = GetValueRect(value, GetZoom() * 8.0f).getCentre();
                        target = localPointToGlobal(juce::Point<int>(static_cast<int>(std::lround(centre.x)),
                                                                     static_cast<int>(std::lround(centre.y))));
                    }
                    break;
                }
                case DragReleasePos::ClipToBounds: break;
                }
            RestoreMousePosition(e, target);
        }
        // mouseExit doesn't fade out during a drag, so the release starts the fade if the pointer
        // is no longer over the slider.
        if (mHoverAnimation && !isMouseOver(false) && mDragging)
            mHoverTimer.Restart(false);
    });
    mDragging = false;
    if (!IsSliderEnabled())
        return;
    Guard("mouseUp", [&] {
        std::int32_t id = GetCurrentId();
        if (mPressTakenByAssignment)
            mPressTakenByAssignment = false;
        else if (!HandleMouseEvent(SliderMouseRelease, e, id))
        {
            // The gesture ends where the press began it, else on the entry the features handed the release to.
            EndPressGesture(id);
            mResetTimer.StartGlide(GetGuiValue(GetCurrentId()));
        }
        mWheelDragOffset = 0.0f;
        // Makes the next wheel notch take a new hold in WheelStep, whose anchors the button drag
        // has overwritten.
        if (mUseWheel)
            mDragParamId = -1;
    });
    SmartComponent::mouseUp(e);
}

void ISlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!IsSliderEnabled() || IsAssigning())
        return;
    Guard("mouseDoubleClick", [&] {
        std::int32_t id = GetCurrentId();
        if (HandleMouseEvent(SliderMouseDoubleClick, e, id))
            return;
        // A feature may hand the click to another entry (Shift on a double slider resets the second one).
        const std::int32_t current = id;
        IParameterController& controller = GetParamController(current);
        if (!controller.IsResetable())
            return;
        mPrecisionOffset = 0.0f;
        float target = 0.0f;
        // With Ctrl the target is the value already shown. A custom reset value is used as
        // displayed, while the parameter's own is flipped on a reversed slider: 0.2 becomes 0.8.
        if (e.mods.isCtrlDown())
            target = GetGuiValue(current);
        else if (mCustomResetValue)
            target = *mCustomResetValue;
        else
        {
            const float reset = GetParamResetValue(current);
            target = mReverse ? 1.0f - reset : reset;
        }
        // The toolkit reports the double click after the second release: the reset is a gesture of its own.
        EditInGesture(current,
                      [&] { mGuiOldValueNormalized = SetValue(target, current, GetMapperFor(current, true), false); });
    });
    SmartComponent::mouseDoubleClick(e);
}

void ISlider::mouseEnter(const juce::MouseEvent& e)
{
    if (!IsSliderEnabled())
        return;
    mWheelDragOffset = 0.0f;
    mSmoothWheelAccumulator = 0.0f;
    if (mUseWheel)
        mDragParamId = -1;
    if (mHoverAnimation)
        mHoverTimer.Restart(true);
    SmartComponent::mouseEnter(e);
    // A feature may retarget the pointer to its own parameter (a highlighted region's data).
    Guard("mouseEnter", [&] { HandleMouseEvent(SliderMouseEnterExit, e, mTargetParamId); });
}

void ISlider::mouseExit(const juce::MouseEvent& e)
{
    if (!IsSliderEnabled())
        return;
    if (mHoverAnimation && !mDragging)
        mHoverTimer.Restart(false);
    mDragging = false;
    SmartComponent::mouseExit(e);
    Guard("mouseExit", [&] { HandleMouseEvent(SliderMouseEnterExit, e, mTargetParamId); });
}

void ISlider::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    Guard("mouseMove", [&] {
        HandleMouseEvent(SliderMouseMove, e, mTargetParamId);
        // Without a target yet, the first entry is taken, so that mTargetParamId names a parameter
        // whenever the slider has one.
        if (mTargetParamId == -1 && !GetEntries().empty())
            mTargetParamId = GetEntries().front().mParamId;
    });
}

void ISlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!IsSliderEnabled() || wheel.isInertial)
        return;
    // An event that arrives twice with the same time stamp must not step the value twice.
    if (e.eventTime == mLastWheelEventTime)
        return;
    mLastWheelEventTime = e.eventTime;
    // Raw flags of 1 mean Shift alone in JUCE. A vertical slider leaves that wheel turn to its
    // parent, as it does any turn when the wheel is not in use.
    if (!mUseWheel || (e.mods.getRawFlags() == 1 && mOrientation == 0))
    {
        if (juce::Component* parent = getParentComponent())
            parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
        return;
    }
    Guard("mouseWheelMove", [&] {
        const float delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
        mMouseWheelMove(delta > 0.0f ? 1 : 0);
        if (mDiscreteWheel && wheel.isSmooth)
        {
            // Smooth devices send many small deltas, which are summed until they reach 0.1: three
            // of 0.04 make one step. The remainder is dropped, and the last delta alone sets the
            // direction.
            mSmoothWheelAccumulator += delta;
            if (std::fabs(mSmoothWheelAccumulator) < 0.1f)
                return;
            mSmoothWheelAccumulator = 0.0f;
        }
        std::int32_t id = GetCurrentId();
        if (HandleMouseWheel(e, wheel, id))
            return;
        // No press opens a gesture for the wheel: each wheel step is one.
        EditInGesture(GetCurrentId(), [&] { WheelStep(e, delta); });
    });
}

// Wraps the edit in BeginEdit and EndEdit unless a gesture is already open, in which case the edit
// joins that one. The gesture is closed on an exception too, before it is passed on.
void ISlider::EditInGesture(std::int32_t paramId, const std::function<void()>& edit)
{
    const bool open = mGestureParamId == -1 && paramId != -1;
    if (open)
    {
        GetParamController(paramId).BeginEdit();
        mGestureParamId = paramId;
        mGestureBegun = true;
    }
    try
    {
        edit();
    }
    catch (...)
    {
        if (open)
            EndPressGesture(paramId);
        throw;
    }
    if (open)
        EndPressGesture(paramId);
}

// The state is cleared before EndEdit is called, so a throw there can't leave a stale gesture
// behind. otherwise is used only when no press or edit recorded a parameter.
void ISlider::EndPressGesture(std::int32_t otherwise)
{
    const std::int32_t gesture = mGestureParamId;
    const bool begun = mGestureBegun;
    mGestureParamId = -1;
    mGestureBegun = false;
    if (gesture == -1)
        GetParamController(otherwise).EndEdit();
    else if (begun)
        GetParamController(gesture).EndEdit();
}

void ISlider::WheelStep(const juce::MouseEvent& e, float delta)
{
    if (mDiscreteWheel)
    {
        const std::int32_t current = GetCurrentId();
        IParameterController& controller = GetParamController(current);
        const int count = controller.GetItemCount();
        if (count > 0)
        {
            // One item has no step to take.
            if (count < 2)
                return;
            // Moves by whole items on the 0 to 1 scale: five items and an offset of 1 give 0.25.
            const float step = static_cast<float>(mWheelItemsOffset) / static_cast<float>(count - 1);
            const float v = GetGuiValue(current);
            SetDisplayedValue(std::signbit(delta) ? v - step : v + step);
        }
        else
        {
            // Without items the step is added in mapped units and converted back, so with the
            // default 0.1 a displayed 3.0 goes to 3.1 whatever the shape of the mapping.
            const MappingTools::PotardMapper mapper = controller.GetMapper();
            float plain = mapper.NormalizedToMapped(GetGuiValue(current));
            plain = std::signbit(delta) ? plain - mWheelMappedStep : plain + mWheelMappedStep;
            SetDisplayedValue(mapper.ValueToNormalized(plain));
        }
        return;
    }
    mIncrementalDrag = true;
    const auto place = [this](float offset) {
        return mOrientation == 0 ? juce::Point<float>(0.0f, std::round(offset))
                                 : juce::Point<float>(-std::round(offset), 0.0f);
    };
    // A delta of 0.1 is worth 2 pixels. The offset keeps its fraction and only the position is
    // rounded, so small deltas add up.
    const float p = mWheelDragOffset - delta * 20.0f;
    const juce::Point<float> position = place(p);
    // The first notch since the pointer came (or a button was released) takes hold of the knob where the wheel
    // rests, so that it moves it already; the next ones drag on from there.
    const std::int32_t current = GetCurrentId();
    if (mDragParamId != current)
    {
        mDragParamId = current;
        mDragStep = GetDragStep(e, current);
        mGuiOldValueNormalized = GetGuiValue(current);
        mScreenAnchor = AxisCoordinate(localPointToGlobal(place(mWheelDragOffset)));
    }
    const juce::MouseEvent drag(e.source, position, e.mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                                this, this, e.eventTime, {}, e.eventTime, 1, true);
    mLocalAnchor = 0.0f;
    // mouseDrag reports this kind to HandleMouseEvent. It has to be put back afterwards, or real
    // drags would be reported as wheel drags.
    mDragEventKind = SliderMouseWheelDrag;
    mouseDrag(drag);
    mDragEventKind = SliderMouseDrag;
    // The offset is not kept when the value ran past an end, so notches against the stop don't
    // pile up.
    if (!mOutOfRange)
        mWheelDragOffset = p;
}

// ---- Timers ----

void ISliderTimerReset::StartGlide(float fromGuiValue)
{
    stopTimer();
    // One step per 10 ms, rounded up: 200 ms give 20 steps and 95 ms give 10. A duration of 0 or
    // less only stops a glide that is running.
    mRemaining = static_cast<int>(std::ceil(static_cast<float>(mDurationMs) * 0.1f));
    mStartValue = fromGuiValue;
    if (mDurationMs > 0)
    {
        mLastIntervalMs = std::min(mDurationMs, 10);
        startTimer(mLastIntervalMs);
    }
}

void ISliderTimerReset::timerCallback()
{
    if (mOwner == nullptr)
        return;
    // Each tick is a single shot that starts the next one at its end, so if setting the value
    // throws, the glide stops there.
    stopTimer();
    ISlider* owner = mOwner;
    owner->Guard("reset timer", [&] {
        const float steps = std::ceil(static_cast<float>(mDurationMs) * 0.1f);
        const float reset = owner->GetParamResetValue(owner->GetCurrentId());
        const float target = owner->mReverse ? 1.0f - reset : reset;
        // Linear from the start value to the target: with 20 steps the first tick leaves 19/20 of
        // the distance, and the last, with mRemaining at 1, lands exactly on the target.
        const float value = steps > 0.0f ? target + (mStartValue - target) * static_cast<float>(mRemaining - 1) / steps
                                         : target;
        owner->SetDisplayedValue(value);
        if (mRemaining > 1)
        {
            mLastIntervalMs = std::max(1, std::min(mDurationMs - 10 * mRemaining, 10));
            startTimer(mLastIntervalMs);
            --mRemaining;
        }
    });
}

// mHoverAmount is not reset, so a fade reversed half way carries on from its present level.
void ISliderTimerHover::Restart(bool fadeIn)
{
    stopTimer();
    mFadeIn = fadeIn;
    startTimer(20);
}

void ISliderTimerHover::timerCallback()
{
    if (mOwner == nullptr)
        return;
    // From 0 the seventh tick reaches 1.12, which stops the timer and is clamped to 1, so a full
    // fade takes about 140 ms.
    const float amount = mOwner->mHoverAmount + (mFadeIn ? 0.16f : -0.16f);
    if (amount < 0.0f || amount > 1.0f)
        stopTimer();
    mOwner->mHoverAmount = std::clamp(amount, 0.0f, 1.0f);
    mOwner->repaint();
}
} // namespace JuceVelmoraLib
