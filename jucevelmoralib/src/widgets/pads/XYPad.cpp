/*
 * Turns mouse presses and drags into values for a pair of parameters and draws or moves a marker
 * from the values those parameters then hold. A press opens an edit gesture on both parameters,
 * drags write X and then Y through SetValueOf, and the release closes the gesture; mGestureOpen
 * ties these steps together. The marker's place is worked out from the controllers, so a change
 * made elsewhere takes the same path through UpdateViewFromModel. Screen Y grows downwards and
 * parameter Y upwards, so each conversion flips it. XYPad needs UpdateAfterChildrenLoading to find
 * its pin child after Create, and until then the pin pointer is null.
 */
#include "jucevelmoralib/src/widgets/pads/XYPad.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/PairGesture.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/IGuiBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/FakeMouseEvent.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kMaxInt = std::numeric_limits<int>::max();

// A non-empty list wins over the single id. With neither, the result is empty, which the size
// checks in the Create methods turn into an exception.
std::vector<std::int32_t> IdsOf(const DeclarativeUI::ParametersAttributes& record)
{
    if (!record.mParamIds.empty())
        return record.mParamIds;
    if (record.mParamId != -1)
        return {record.mParamId};
    return {};
}

std::int64_t SteadyNanoseconds()
{
    // The steady clock never runs backwards when the system time is changed, so a glide measured
    // with it keeps its length.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The ratio of a position over a span, 0 for an empty span.
float Ratio(float position, float span)
{
    // The span is 0 when a pin is as large as the area it moves in. Without the check the division
    // would give an infinity or NaN.
    return span != 0.0f ? position / span : 0.0f;
}
} // namespace

float ClampUnit(float value)
{
    // std::clamp would pass a NaN through, and converting a NaN to an int for a pixel position is
    // undefined. Infinities also end here, so positive infinity gives 0 and not 1.
    if (!std::isfinite(value))
        return 0.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

// ---- XYPad ----

const std::vector<std::string>& XYPad::SupportedNames()
{
    // The order matters: the rest of the class takes index 0 as X, 1 as Y and 2 as the lock.
    static const std::vector<std::string> names = {"XYPad X", "XYPad Y", "XYPad Lock"};
    return names;
}

XYPad::XYPad(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, static_cast<int>(SupportedNames().size()),
                                                         SupportedNames(), paramIds, paramNames)
{
}

XYPad::~XYPad()
{
    // A pad destroyed in the middle of a drag gets no mouseUp, so the edits begun in mouseDown are
    // closed here.
    EndGesture();
}

XYPad* XYPad::Create(const rapidxml::xml_node<char>* element, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    auto pad = std::make_unique<XYPad>(name, record.mGenerator, record.mParamIds, record.mParamNames);
    // An id of -1 marks a parameter that was not declared. The unique_ptr frees the half-built pad
    // when this throws.
    if (pad->mParamIds[0] == -1 || pad->mParamIds[1] == -1)
        throw Velmora::CException("XYPad " + name + ": needs to have at least X and Y params.", __FILE__, __LINE__);
    const auto* style = context.GetPredefinedStyleNode(element);
    // The pin is not known yet, so this call stores the flag and changes no visibility;
    // UpdateAfterChildrenLoading applies it later. The default of 1 means locked.
    pad->SetForceLock(XMLUtils::GetOptionalAttributeWithMax<int>("force-lock", element, style, 1,
                                                                 context.mDoubleConstants, kMaxInt) != 0);
    pad->mJumpToMouse = XMLUtils::GetOptionalBoolAttribute("jump-to-mouse", element, style, true);
    return pad.release();
}

bool XYPad::HasLock() const
{
    // The lock is optional: its entry may be absent, or be there without a controller, and both
    // count as no lock.
    return GetEntries().size() > 2 && GetEntries()[2].mController != nullptr;
}

float XYPad::LockValue()
{
    // Without a lock parameter the value is 1, which reads as locked and so as a visible pin.
    return HasLock() ? GetParamControllerAt(2).GetValue() : 1.0f;
}

void XYPad::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string name = GetNameUtf8();
    const std::string pinName = name + " Pin";
    mPin = FindChild(pinName, false);
    if (mPin == nullptr)
        throw Velmora::CException("XYPad " + name + ": needs to have a Pin smartcomponent called \"" + pinName +
                                      "\" inside it.",
                                  __FILE__, __LINE__);
    const std::string hoverName = name + " Pin Hover";
    mPinHover = mPin->FindChild(hoverName, true);
    if (mPinHover == nullptr)
        CLOG("gui", LogLevel::Warning,
             "XYPad " + name +
                 " has no hovered pin overlay, if you want to add one, put a "
                 "smartcomponent called \"" +
                 hoverName + "\"");
    // Clicks pass through the pin to the pad, which is why the pad tests the pin's bounds itself
    // and forwards enter and exit to it.
    mPin->setInterceptsMouseClicks(false, false);
    // Without a forced lock the pin starts hidden, whatever the lock parameter holds; a press, the
    // slots or a lock update can show it.
    if (!mForceLock)
        mPin->setVisible(false);
}

// Treats the position as the centre of the pin, so the usable span is the pad less one pin size.
// In a pad 200 wide with a pin 20 wide, x = 10 gives 0, x = 100 gives 90 / 180 = 0.5 and x = 190
// gives 1. Y is flipped: the top gives 1.
juce::Point<float> XYPad::PositionToValues(juce::Point<float> position) const
{
    const float w = mPin != nullptr ? static_cast<float>(mPin->getWidth()) : 0.0f;
    const float h = mPin != nullptr ? static_cast<float>(mPin->getHeight()) : 0.0f;
    const float x = ClampUnit(Ratio(position.x - w / 2.0f, static_cast<float>(getWidth()) - w));
    const float y = 1.0f - ClampUnit(Ratio(position.y - h / 2.0f, static_cast<float>(getHeight()) - h));
    return {x, y};
}

void XYPad::MoveToPosition(juce::Point<float> position)
{
    const juce::Point<float> values = PositionToValues(position);
    // Setting a parameter can run code that deletes this pad, so the pointer is checked after each
    // write before a member is touched again.
    const juce::Component::SafePointer<SmartComponent> self(this);
    SetValueOf(GetEntries()[0].mParamId, values.x, false);
    if (self == nullptr)
        return;
    SetValueOf(GetEntries()[1].mParamId, values.y, false);
    if (self != nullptr)
        PlacePin();
}

// The inverse of PositionToValues, but fed from the controllers, so the pin shows what the
// parameters hold and not where the mouse was. With a 200 by 200 pad, a 20 by 20 pin and values
// 0.5 and 0.25, left is 180 * 0.5 = 90 and top is 200 - 45 - 20 = 135.
void XYPad::PlacePin()
{
    if (mPin == nullptr)
        return;
    const float x = ClampUnit(GetParamControllerAt(0).GetValue());
    const float y = ClampUnit(GetParamControllerAt(1).GetValue());
    const int w = mPin->getWidth();
    const int h = mPin->getHeight();
    const int left = static_cast<int>(static_cast<float>(getWidth() - w) * x);
    const int top = getHeight() - static_cast<int>(static_cast<float>(getHeight() - h) * y) - h;
    mPin->setBounds(left, top, w, h);
}

bool XYPad::IsOverPin(juce::Point<float> position) const
{
    if (mPin == nullptr)
        return false;
    // The pin's own transform is included, so a scaled pin is hit where it is seen. The right and
    // bottom edges are outside: a pin from 90 to 110 contains 90 but not 110.
    const juce::Rectangle<float> bounds = mPin->getBounds().toFloat().transformedBy(mPin->getTransform());
    return position.x >= bounds.getX() && position.x < bounds.getRight() && position.y >= bounds.getY() &&
           position.y < bounds.getBottom();
}

void XYPad::SetPinHovered(bool hovered)
{
    mPinHovered = hovered;
    if (mPinHover != nullptr)
        mPinHover->setVisible(hovered);
    if (mPin != nullptr)
    {
        // The pin receives no mouse events of its own, so a made-up event lets it run its enter or
        // exit handling.
        FakeMouseEventSpec spec;
        spec.eventComponent = mPin.getComponent();
        const juce::MouseEvent event = MakeFakeMouseEvent(spec);
        if (hovered)
            mPin->mouseEnter(event);
        else
            mPin->mouseExit(event);
    }
    repaint();
}

void XYPad::HidePinIfUnlocked()
{
    // Hiding needs a lock parameter that reads exactly 0. With a forced lock, or with no lock
    // parameter, a visible pin stays visible.
    if (mForceLock || !HasLock() || mPin == nullptr)
        return;
    if (LockValue() == 0.0f)
        mPin->setVisible(false);
}

void XYPad::SetForceLock(bool forceLock)
{
    // Stored before the null check because Create calls this while there is no pin yet.
    mForceLock = forceLock;
    if (mPin == nullptr)
        return;
    // Once the forced lock is released, the lock parameter decides; with a forced lock or no such
    // parameter the pin is shown.
    if (!forceLock && HasLock())
        mPin->setVisible(LockValue() != 0.0f);
    else
        mPin->setVisible(true);
}

void XYPad::EndGesture()
{
    DeclarativeUI::EndPairGesture(*this, mGestureOpen, "XYPad");
}

void XYPad::mouseMove(const juce::MouseEvent& e)
{
    Guarded("mouseMove", [&] {
        const bool over = IsOverPin(e.position);
        // Moves that stay inside or stay outside the pin end here, so enter and exit are sent just
        // when its edge is crossed.
        if (over == mPinHovered)
            return;
        SetPinHovered(over);
        // The pin takes no mouse events of its own: it also hears this move, where the pointer is.
        if (mPin == nullptr)
            return;
        const juce::MouseEvent event = e.getEventRelativeTo(mPin.getComponent());
        if (over)
            mPin->mouseEnter(event);
        else
            mPin->mouseExit(event);
    });
}

void XYPad::mouseEnter(const juce::MouseEvent& e)
{
    Guarded("mouseEnter", [&] {
        const bool over = IsOverPin(e.position);
        if (over != mPinHovered)
            SetPinHovered(over);
    });
    SmartComponent::mouseEnter(e);
}

void XYPad::mouseExit(const juce::MouseEvent& e)
{
    Guarded("mouseExit", [&] {
        // A grabbed pin stays hovered when the pointer leaves the pad during a drag; mouseUp works
        // the state out again.
        if (mPinHovered && !mPinGrabbed)
            SetPinHovered(false);
    });
    SmartComponent::mouseExit(e);
}

void XYPad::mouseDown(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseDown", [&] {
        if (mPin != nullptr)
            mPin->setVisible(true);
        // The gesture opens before the jump below writes values, so those writes fall inside it.
        // The flag keeps a second press before the release from beginning the edits twice.
        if (!mGestureOpen)
        {
            GetParamControllerAt(0).BeginEdit();
            GetParamControllerAt(1).BeginEdit();
            mGestureOpen = true;
        }
        if (mJumpToMouse)
            MoveToPosition(e.position);
    });
    if (self == nullptr)
        return;
    SmartComponent::mouseDown(e);
    if (self == nullptr)
        return;
    // Tested after the jump, because the pin may have moved under the pointer. Near an edge this
    // still holds: a press at x = 2 leaves a 20 wide pin at 0 to 20, which contains it. The result
    // decides whether later drags count when jumping is off.
    Guarded("mouseDown", [&] {
        const bool over = IsOverPin(e.position);
        if (over != mPinHovered)
            SetPinHovered(over);
        mPinGrabbed = over;
    });
}

void XYPad::mouseDrag(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseDrag", [&] {
        // With jumping off, a drag counts just when its press landed on the pin. The pin's centre
        // then goes to the pointer, as no grab offset is kept.
        if (mJumpToMouse || mPinGrabbed)
            MoveToPosition(e.position);
    });
    if (self != nullptr)
        SmartComponent::mouseDrag(e);
}

void XYPad::mouseUp(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    EndGesture();
    Guarded("mouseUp", [&] { HidePinIfUnlocked(); });
    SmartComponent::mouseUp(e);
    if (self == nullptr)
        return;
    // Makes up for the exits that mouseExit skipped while the pin was grabbed, which is why
    // mPinGrabbed is cleared after it.
    Guarded("mouseUp", [&] {
        const bool over = IsOverPin(e.position);
        if (over != mPinHovered)
            SetPinHovered(over);
    });
    mPinGrabbed = false;
}

void XYPad::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // Runs after the base layout so that the parameters have the last word on the pin's place,
    // using the pad's new size.
    Guarded("LayoutChildren", [&] { PlacePin(); });
}

juce::Point<int> XYPad::GetPopupPosition() const
{
    if (mPin == nullptr)
        return SmartComponent::GetPopupPosition();
    const juce::Rectangle<int> bounds = mPin->getBounds().transformedBy(mPin->getTransform());
    return {mPin->getX() + mPin->getWidth(), bounds.getY() + bounds.getHeight() / 2};
}

bool XYPad::CreateSlot(const std::string& name)
{
    if (name == "ForceLock")
    {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int value) {
                                    Guarded("ForceLock", [&] { SetForceLock(value != 0); });
                                }));
        return true;
    }
    if (name == "OpenOrClosePin")
    {
        // Opening shows the pin outright, while closing is a request that HidePinIfUnlocked may
        // refuse.
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int value) {
                                    Guarded("OpenOrClosePin", [&] {
                                        if (value != 0 && mPin != nullptr)
                                            mPin->setVisible(true);
                                        else if (value == 0)
                                            HidePinIfUnlocked();
                                    });
                                }));
        return true;
    }
    return SmartComponent::CreateSlot(name);
}

void XYPad::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        const auto& entries = GetEntries();
        // A change of either axis places the pin afresh from both values. The lock entry changes
        // visibility and is ignored while the lock is forced.
        if (paramId == entries[0].mParamId || paramId == entries[1].mParamId)
            PlacePin();
        else if (entries.size() > 2 && paramId == entries[2].mParamId && mPin != nullptr && !mForceLock)
            mPin->setVisible(LockValue() != 0.0f);
    });
}

// ---- XYParameterPin ----

XYParameterPin::XYParameterPin(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<std::int32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), ISmartComponentListener(name + "_Listener"),
      mClock(SteadyNanoseconds)
{
}

// The listener is removed just when it was added, and the safe pointer is null if the parent went
// first.
XYParameterPin::~XYParameterPin()
{
    stopTimer();
    EndGesture();
    if (mListening && mParent != nullptr)
        mParent->RemoveListener(this);
}

XYParameterPin* XYParameterPin::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const std::vector<std::int32_t> ids = IdsOf(record);
    // The size is tested first, so a list shorter than two is never indexed.
    if (ids.size() < 2 || ids[0] == -1 || ids[1] == -1)
        throw Velmora::CException("XYParameterPin " + name + ": needs to have at least X and Y params.", __FILE__,
                                  __LINE__);
    const auto* style = context.GetPredefinedStyleNode(element);
    auto pin = std::make_unique<XYParameterPin>(name, record.mGenerator, ids);
    // A negative time would never end its glide: it counts as no gliding.
    pin->mGlideTimeMs = std::max(
        0, XMLUtils::GetOptionalAttributeWithMax<int>("time-ms", element, style, 0, context.mDoubleConstants, kMaxInt));
    pin->mResetFromParent = XMLUtils::GetOptionalBoolAttribute("reset-from-parent", element, style, false,
                                                               context.mDoubleConstants);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *pin, false);
    DeclarativeUI::ApplyParametersAttributes(*pin, *pin, context.mParamTooltipManager, record);
    return pin.release();
}

void XYParameterPin::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    // mListening prevents a second registration if this runs again, and tells the destructor
    // whether there is one to undo. A parent that is not a SmartComponent leaves mParent null, and
    // nothing is registered.
    if (mResetFromParent && mParent != nullptr && !mListening)
    {
        mParent->AddListener(this);
        mListening = true;
    }
}

void XYParameterPin::EndGesture()
{
    DeclarativeUI::EndPairGesture(*this, mGestureOpen, "XYParameterPin");
}

void XYParameterPin::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        // Drags are measured from this place, not from the pin's present one, which already
        // contains the earlier steps of the same drag.
        mDownPosition = getPosition();
        if (!mGestureOpen)
        {
            GetParamControllerAt(0).BeginEdit();
            GetParamControllerAt(1).BeginEdit();
            mGestureOpen = true;
        }
    });
    SmartComponent::mouseDown(e);
}

void XYParameterPin::mouseDrag(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseDrag", [&] {
        auto* parent = getParentComponent();
        if (parent == nullptr)
            return;
        // The travel since the press is added to the pin's place at the press. With a 20 by 20 pin
        // in a 220 by 220 parent, pressed at (50, 50) and dragged by (30, 30), X is 80 / 200 = 0.4
        // and Y is 1 - 0.4 = 0.6.
        const juce::Point<float> offset = e.position - e.mouseDownPosition;
        const int dx = juce::roundToInt(offset.x);
        const int dy = juce::roundToInt(offset.y);
        const float spanX = static_cast<float>(parent->getWidth() - getWidth());
        const float spanY = static_cast<float>(parent->getHeight() - getHeight());
        mX = ClampUnit(Ratio(static_cast<float>(mDownPosition.x + dx), spanX));
        mY = 1.0f - ClampUnit(Ratio(static_cast<float>(mDownPosition.y + dy), spanY));
        SetValueOf(GetEntries()[0].mParamId, mX, false);
        if (self == nullptr)
            return;
        SetValueOf(GetEntries()[1].mParamId, mY, false);
        // The writes above can come back through UpdateViewFromModel and start a glide. Placing
        // without one stops it, so the pin keeps up with the pointer.
        if (self != nullptr)
            Place(false);
    });
    if (self != nullptr)
        SmartComponent::mouseDrag(e);
}

void XYParameterPin::mouseUp(const juce::MouseEvent& e)
{
    EndGesture();
    SmartComponent::mouseUp(e);
}

void XYParameterPin::mouseDoubleClick(const juce::MouseEvent& e)
{
    bool handled = true;
    Guarded("mouseDoubleClick", [&] {
        // During a MIDI assignment the double click resets nothing and is not handed to the base
        // class either.
        if (GetEntries()[0].mMidiAssignable.IsAssigning())
        {
            handled = false;
            return;
        }
        IParameterController& x = GetParamControllerAt(0);
        IParameterController& y = GetParamControllerAt(1);
        if (!x.IsResetable())
            return;
        const juce::Component::SafePointer<SmartComponent> self(this);
        SetValueOf(GetEntries()[0].mParamId, x.GetDefaultValue(), false);
        if (self == nullptr)
            return;
        SetValueOf(GetEntries()[1].mParamId, y.GetDefaultValue(), false);
        if (self != nullptr)
            Place(false);
    });
    if (handled)
        SmartComponent::mouseDoubleClick(e);
}

void XYParameterPin::onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    // Lets a double click on the parent reset the pin as if the pin had been hit; clicks reported
    // for other components are ignored.
    if (component != nullptr && component == mParent.getComponent())
        mouseDoubleClick(e);
}

void XYParameterPin::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    repaint();
}

void XYParameterPin::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    repaint();
}

// Reads both parameters and moves the pin there, at once or by starting a glide. mX and mY keep
// the raw values for the display text, and the limits apply just to the pixels. In the 220 by 220
// parent with a 20 by 20 pin, 0.4 and 0.6 give left 80 and top 220 - 120 - 20 = 80.
void XYParameterPin::Place(bool glide)
{
    if (mParent == nullptr)
        mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    mX = GetParamControllerAt(0).GetValue();
    mY = GetParamControllerAt(1).GetValue();
    juce::Point<int> target;
    if (auto* parent = getParentComponent())
    {
        const int w = getWidth();
        const int h = getHeight();
        target = {static_cast<int>(static_cast<float>(parent->getWidth() - w) * ClampUnit(mX)),
                  parent->getHeight() - static_cast<int>(static_cast<float>(parent->getHeight() - h) * ClampUnit(mY)) -
                      h};
    }
    // The first placement never glides, since the pin has no earlier place worth starting from.
    if (mGlideTimeMs <= 0 || !glide || !mPlacedOnce)
    {
        // A glide still running would otherwise pull the pin back towards its old target on the
        // next tick.
        stopTimer();
        setTopLeftPosition(target);
        mPlacedOnce = true;
        return;
    }
    // Starting from the present position lets a new value arrive in the middle of a glide without
    // a jump.
    mGlideStart = getPosition();
    mGlideTarget = target;
    mGlideStartTime = mClock();
    stopTimer();
    startTimer(20);
}

void XYParameterPin::timerCallback()
{
    Guarded("timerCallback", [&] {
        // Progress comes from the clock and not from counting ticks, so late timer calls don't
        // lengthen the glide. With a glide time of 200 ms and 50 ms gone, t is 0.25, and a move
        // from 80 to 120 stands at 90.
        const std::int64_t elapsedMs = (mClock() - mGlideStartTime) / 1000000;
        const double t = mGlideTimeMs > 0 ? static_cast<double>(elapsedMs) / mGlideTimeMs : 1.0;
        // A negative t means the clock went backwards; the glide then ends at once. Setting the
        // target itself avoids the rounding down done by the mix below.
        if (t >= 1.0 || t < 0.0)
        {
            setTopLeftPosition(mGlideTarget);
            stopTimer();
            return;
        }
        const auto mix = [t](int a, int b) {
            return static_cast<int>(static_cast<double>(a) * (1.0 - t) + static_cast<double>(b) * t);
        };
        setTopLeftPosition(mix(mGlideStart.x, mGlideTarget.x), mix(mGlideStart.y, mGlideTarget.y));
    });
}

void XYParameterPin::UpdateViewFromModel(std::int32_t)
{
    // The id is not needed because Place reads both values. Updates from the model may glide,
    // while layout and parent size changes place the pin at once, as an old pixel target no longer
    // fits the new size.
    Guarded("UpdateViewFromModel", [&] { Place(true); });
}

void XYParameterPin::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    Guarded("LayoutChildren", [&] { Place(false); });
}

void XYParameterPin::parentSizeChanged()
{
    Guarded("parentSizeChanged", [&] { Place(false); });
}

void XYParameterPin::GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    IViewControlled::GetParamDisplayInfos(infos);
    if (infos.empty())
        return;
    // Both axes share one entry, so the rest are dropped and the first carries a text such as
    // "X:0.400, Y:0.600".
    infos.resize(1);
    char text[64];
    std::snprintf(text, sizeof(text), "X:%.3f, Y:%.3f", static_cast<double>(mX), static_cast<double>(mY));
    infos.front().mValueText = text;
}

juce::Point<int> XYParameterPin::GetPopupPosition() const
{
    const juce::Component* parent = getParentComponent();
    if (parent == nullptr)
        return getPosition();
    const juce::Component* top = getTopLevelComponent();
    // Taking getY() off the pin's top gives the parent's top edge when no transform lies between.
    // For a 20 wide pin at (80, 50) in a parent at (100, 40) and a scale of 2, the result is (200
    // / 2, 40 / 2) = (100, 20).
    const juce::Point<int> topLeft = top->getLocalPoint(this, juce::Point<int>(0, 0));
    const float z = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    const float x = static_cast<float>(topLeft.x + getWidth());
    const float y = static_cast<float>(topLeft.y - getY());
    return {static_cast<int>(x / z), static_cast<int>(y / z)};
}

// ---- VocalFilterComponentXY ----

VocalFilterComponentXY::VocalFilterComponentXY(const std::string& name,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<std::int32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this)
{
}

VocalFilterComponentXY* VocalFilterComponentXY::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                       DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const std::vector<std::int32_t> ids = IdsOf(record);
    if (ids.size() < 2 || ids[0] == -1 || ids[1] == -1)
        throw Velmora::CException("vocalfilter " + name + ": needs to have at least X and Y params.", __FILE__,
                                  __LINE__);
    auto pad = std::make_unique<VocalFilterComponentXY>(name, record.mGenerator, ids);
    // Each link of this chain may be null, in which case the callback stays empty. The callback
    // holds a plain pointer, so the preset manager has to outlive its use.
    if (auto* generator = record.mGenerator)
        if (DeclarativeUI::IGuiBuilder* builder = generator->GetGuiBuilder(); builder != nullptr)
            if (IPresetManager* presets = builder->GetPresetManager())
                pad->mIsPresetLoading = [presets] { return presets->IsPresetLoading(); };
    VocalFilterComponentXY* raw = pad.get();
    raw->RegisterSlot<void()>("initcurrentxy", std::function<void()>([raw] {
                                  raw->Guarded("initcurrentxy", [raw] { raw->InitCurrentXY(); });
                              }));
    return pad.release();
}

void VocalFilterComponentXY::EndGesture()
{
    DeclarativeUI::EndPairGesture(*this, mGestureOpen, "VocalFilterComponentXY");
}

void VocalFilterComponentXY::mouseDown(const juce::MouseEvent& e)
{
    mDragging = true;
    Guarded("mouseDown", [&] {
        if (!mGestureOpen)
        {
            GetParamControllerAt(0).BeginEdit();
            GetParamControllerAt(1).BeginEdit();
            mGestureOpen = true;
        }
    });
    SmartComponent::mouseDown(e);
}

void VocalFilterComponentXY::mouseUp(const juce::MouseEvent& e)
{
    mDragging = false;
    EndGesture();
    SmartComponent::mouseUp(e);
}

void VocalFilterComponentXY::mouseDrag(const juce::MouseEvent& e)
{
    // Drags that arrive without a press on this pad are ignored.
    if (!mDragging)
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseDrag", [&] {
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        // An empty pad would make the divisions below divide by zero.
        if (!(w > 0.0f) || !(h > 0.0f))
            return;
        const float cx = w / 2.0f;
        const float cy = h / 2.0f;
        float dx = e.position.x - cx;
        float dy = e.position.y - cy;
        const float q = dx * dx + dy * dy;
        // The squared radius of the allowed circle, from the product of the half sides. In a 200
        // by 200 pad it is 10000. A pointer at (220, 260) is (120, 160) from the centre, so q is
        // 40000, the scale is 0.5 and the offset becomes (60, 80). That gives x = 0.8 and y = 0.9,
        // and the second parameter gets 0.1.
        const float r2 = cx * cy;
        if (q > r2)
        {
            const float scale = 1.0f / std::sqrt(q / r2);
            dx *= scale;
            dy *= scale;
        }
        // In a pad that is not square the circle reaches past the shorter sides, so the limit is
        // still needed: 200 by 50 gives a radius of 50 but a half height of 25.
        const float x = ClampUnit((cx + dx) / w);
        const float y = ClampUnit((cy + dy) / h);
        SetValueOf(GetEntries()[0].mParamId, x, false);
        if (self == nullptr)
            return;
        SetValueOf(GetEntries()[1].mParamId, 1.0f - y, false);
        if (self != nullptr)
            UpdateViewFromModel(-1);
    });
    if (self != nullptr)
        SmartComponent::mouseDrag(e);
}

void VocalFilterComponentXY::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        // While the pad is not showing, mX and mY keep their old values; visibilityChanged catches
        // up.
        if (!isShowing())
            return;
        mX = GetParamControllerAt(0).GetValue();
        mY = 1.0f - GetParamControllerAt(1).GetValue();
        repaint();
    });
}

void VocalFilterComponentXY::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (isShowing())
        UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The height at load time is the reference for the drawing scale in PaintComponent.
    mReferenceHeight = getHeight();
}

void VocalFilterComponentXY::LayoutChildren()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Children get their size from fractions of the pad, and adding 0.5 rounds to the nearest
    // pixel: 200 * 0.333 = 66.6 becomes 67.
    for (const NamedChild& record : GetNamedChildren())
        if (record.mChild != nullptr)
            record.mChild->setSize(static_cast<int>(w * static_cast<float>(record.mRelative[2]) + 0.5f),
                                   static_cast<int>(h * static_cast<float>(record.mRelative[3]) + 0.5f));
    UpdateViewFromModel(-1);
}

// Draws the point as a dot and a ring around the pad's centre that runs through the dot's centre.
// At a size of 224 by 224 with s = 1, the dot is 24 wide; x = 1 and y = 0.5 put its centre at
// (212, 112), so r is 100.
void VocalFilterComponentXY::PaintComponent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float s = mReferenceHeight > 0 ? h / static_cast<float>(mReferenceHeight) : 1.0f;
    const float d = 24.0f * s;
    const juce::Colour colour = Foreground().GetColour();
    const float x = ClampUnit(mX);
    const float y = ClampUnit(mY);
    // The dot's travel is shortened by its own width, so it stays wholly inside the pad at 0 and
    // at 1.
    const float l = (w - d) * x;
    const float o = (h - d) * y;
    const float mx = w / 2.0f - (l + d / 2.0f);
    const float my = h / 2.0f - (o + d / 2.0f);
    const float r = std::sqrt(mx * mx + my * my);
    g.setColour(colour);
    g.drawEllipse(w / 2.0f - r, h / 2.0f - r, 2.0f * r, 2.0f * r, 2.0f * s);
    // The cast picks the overload that takes 0 to 255, so 51 is 20 percent; the float overload
    // takes 0 to 1.
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(51)));
    g.fillEllipse(w / 2.0f - r, h / 2.0f - r, 2.0f * r, 2.0f * r);
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(204)));
    g.fillEllipse(l, o, d, d);
}

void VocalFilterComponentXY::InitCurrentXY()
{
    // The point is moved off the centre just when it lies exactly there, so a value already chosen
    // is kept. A loading preset is also left to set its own values.
    if (mX != 0.5f || mY != 0.5f)
        return;
    if (mIsPresetLoading && mIsPresetLoading())
        return;
    mX = 0.6f;
    mY = 0.6f;
    const juce::Component::SafePointer<SmartComponent> self(this);
    SetValueOf(GetEntries()[0].mParamId, 0.6f, false);
    if (self == nullptr)
        return;
    // 0.4 is 1 - 0.6, because mY is measured downwards and the parameter upwards.
    SetValueOf(GetEntries()[1].mParamId, 0.4f, false);
    if (self != nullptr)
        UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::ResetAllToDefault(bool notify)
{
    IViewControlled::ResetAllToDefault(notify);
    // The reset is passed on to the named children that are views themselves; others are skipped.
    for (const NamedChild& record : GetNamedChildren())
        if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(record.mChild.get()))
            view->ResetAllToDefault(notify);
}
} // namespace JuceVelmoraLib
