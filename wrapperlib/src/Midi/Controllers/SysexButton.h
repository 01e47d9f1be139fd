#pragma once
// A screen-tree component bound to one physical button: an on/off state toggled on release, long presses,
// monostable pulses, and the signals that announce them. Keyboard buttons derive from it to send their look.
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <optional>

namespace WrapperLib
{
class SysexButton : public SysexComponent
{
public:
    static constexpr int kLongPressTimer = 1;
    static constexpr int kLongPressMs = 500;

    SysexButton(std::string name, std::optional<uint64_t> hardwareIndex);

    void timerCallback(int timerId) override;
    bool HandleEvent(const HardwareEvent* event) override;
    virtual void SetState(bool on, bool emitSignals);
    // Reads "index", "text-active", "color-active", "monostable" and "action-on-long-press".
    virtual void ParseAttributes(const rapidxml::xml_node<char>* node, SysexShared& context);
    virtual void OnLongPress() { mLongPressed = true; }

    bool IsOn() const { return mOn; }

    std::optional<uint64_t> mHardwareIndex;
    std::string mActiveText;
    uint32_t mActiveColour = 0;
    bool mHasActiveColour = false;
    bool mOn = false;
    bool mMonostable = false;
    bool mLongPressed = false;
    bool mActionOnLongPress = false;
    DUI::Signal<void()> mToggleOn;
    DUI::Signal<void()> mToggleOff;
    DUI::Signal<void(int32_t)> mToggleStatus;
    DUI::Signal<void(int32_t)> mButtonPressed;
    DUI::Signal<void()> mButtonLongPressed;
};
} // namespace WrapperLib
