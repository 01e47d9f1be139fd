/*
 * Turns press and release events of one hardware button into an on/off state, signals and a
 * redraw. HandleEvent changes the state on release, through SetState, while a press starts a timer
 * whose callback marks the press as long, so that the release can be judged by how long the button
 * was held. ParseAttributes falls back on the base component's text and colour, so those have to
 * be set before it runs.
 */
#include "wrapperlib/src/Midi/Controllers/SysexButton.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilderUtils.h"

namespace WrapperLib
{
namespace Utils = SysexUIBuilderUtils;

SysexButton::SysexButton(std::string name, std::optional<uint64_t> hardwareIndex)
    : SysexComponent(std::move(name)), mHardwareIndex(hardwareIndex)
{
    mPropagateDisplay = false;
    RegisterSignal<void()>("ToggleOn", &mToggleOn);
    RegisterSignal<void()>("ToggleOff", &mToggleOff);
    RegisterSignal<void(int32_t)>("ToggleStatus", &mToggleStatus);
    RegisterSignal<void(int32_t)>("ButtonPressed", &mButtonPressed);
    RegisterSignal<void()>("ButtonLongPressed", &mButtonLongPressed);
    AddSlot<int32_t, int32_t>("Press", [this](int32_t on, int32_t emit) { SetState(on > 0, emit > 0); });
    AddSlot<const std::string&>("SetTextActive", [this](const std::string& text) {
        mActiveText = text;
        Display(true);
    });
    AddSlot<const std::string&>("SetColorActive", [this](const std::string& text) {
        if (text.empty())
        {
            mHasActiveColour = false;
            return;
        }
        // Parsed before the flag is raised: if the parse throws, the previous colour and flag both
        // stand.
        mActiveColour = JuceVelmoraLib::AColour::ParseColourOrThrow(text).getARGB();
        mHasActiveColour = true;
    });
}

void SysexButton::timerCallback(int timerId)
{
    if (timerId == kLongPressTimer)
    {
        // Stopped first, so one hold counts as one long press even when a slot below throws.
        stopTimer(kLongPressTimer);
        try
        {
            OnLongPress();
            mButtonLongPressed();
        }
        catch (const std::exception& e)
        {
            CLOG("controllers", LogLevel::Error, mName, ": ", e.what());
        }
    }
    // The base class acts on the refresh timer alone; without this call a postponed redraw would
    // not be sent.
    SysexComponent::timerCallback(timerId);
}

bool SysexButton::HandleEvent(const HardwareEvent* event)
{
    // Compared as signed 64-bit numbers: an index of -1, stored by ParseAttributes as 2^64-1,
    // becomes -1 again here.
    if (event == nullptr || event->kind != HardwareEvent::kButton || !mHardwareIndex ||
        static_cast<int64_t>(*mHardwareIndex) != static_cast<int64_t>(event->buttonIndex))
        return false;
    const uint8_t pressed = event->pressed;
    // With mActionOnLongPress set, a release after 700 ms leaves the state alone, while one after
    // 200 ms toggles it. mLongPressed is cleared further down, after this test has used it.
    if (pressed == 0 && !(mLongPressed && mActionOnLongPress))
    {
        if (mMonostable)
        {
            SetState(true, true);
            SetState(false, true);
        }
        else
            SetState(!mOn, true);
    }
    mButtonPressed(pressed);
    mLongPressed = false;
    if (pressed != 0)
        startTimer(kLongPressTimer, kLongPressMs);
    else if (isTimerRunning(kLongPressTimer))
        stopTimer(kLongPressTimer);
    return true;
}

void SysexButton::SetState(bool on, bool emitSignals)
{
    // If a monostable button is already on, the first half of its pulse ends here and just the
    // switch to off is announced.
    if (on == mOn)
        return;
    mOn = on;
    if (emitSignals)
    {
        mToggleStatus(on ? 1 : 0);
        if (on)
            mToggleOn();
        else
            mToggleOff();
    }
    CLOG("controllers", LogLevel::Info, "SysexButton ", mName, on ? " on" : " off");
    Display(true);
}

void SysexButton::ParseAttributes(const rapidxml::xml_node<char>* node, SysexShared& context)
{
    if (const std::optional<int> index = Utils::OptionalInt(node, "index", context))
        mHardwareIndex = static_cast<uint64_t>(static_cast<int64_t>(*index));
    mActiveText = Utils::OptionalText(node, "text-active", context).value_or(mText);
    if (const std::optional<uint32_t> colour = Utils::OptionalColour(node, "color-active", context))
    {
        mActiveColour = *colour;
        mHasActiveColour = true;
    }
    else
    {
        mHasActiveColour = mHasColour;
        mActiveColour = mColour;
    }
    mMonostable = Utils::OptionalBool(node, "monostable", context, mMonostable);
    mActionOnLongPress = Utils::OptionalBool(node, "action-on-long-press", context, mActionOnLongPress);
}
} // namespace WrapperLib
