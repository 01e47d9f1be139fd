#pragma once
// What the controller asks of the GUI half (editor, popups, on-screen keyboard).
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace WrapperLib
{
// A request to fill and open the GUI's shared "MessagePopup".
struct MessagePopupRequest
{
    struct Button
    {
        std::string mText;
        std::function<bool()> mAction;
    };
    static constexpr int kError = 4;

    int mKind = kError;
    std::string mTitle;
    // Shown only when not empty; the popup is fitted to it.
    std::string mText;
    std::vector<Button> mButtons;
};

class IControllerGui
{
public:
    virtual ~IControllerGui() = default;

    // Shows the "Unsupported Sample Rate" popup with the message text.
    virtual void ShowUnsupportedSampleRate(const std::string& title, const std::string& text) = 0;
    // Hides that popup when it still shows the title.
    virtual void HideUnsupportedSampleRate(const std::string& title) = 0;
    virtual void SetNoteKeyState(int note, bool pressed) = 0;
    virtual void ShowParameterEditOnDisplay(ParamId id, float value) = 0;
    // Closes the editors of slots 1 and 2.
    virtual void ClearSlotEditors() = 0;

    // The slot's instrument is replaced by another.
    virtual void OnSlotChanged(uint32_t /*slot*/) {}
    // Whether the slot's GUI root view exists (the GUI is built).
    virtual bool HasSlotGuiRoot(uint32_t /*slot*/) const { return false; }
    // Hides the tooltip of every slot GUI and clears the parameter shown by its message bar.
    virtual void HideSlotTooltips() {}
    // Fills and opens "MessagePopup"; false when it is missing or of another kind.
    virtual bool ShowMessagePopup(const MessagePopupRequest& /*request*/) { return false; }
    // When slot 0's root view sits on a standalone-host notifier: sends the notification; false otherwise.
    virtual bool SendStandaloneNotification(int32_t /*notification*/) { return false; }
    // The standalone host's sample-rate range notice.
    virtual void SendStandaloneSampleRateRange(int64_t /*minimum*/, int64_t /*maximum*/) {}
    // Runs the callable once on the GUI thread after the delay.
    virtual void CallAfterDelay(int /*milliseconds*/, std::function<void()> /*callback*/) {}
};
} // namespace WrapperLib
