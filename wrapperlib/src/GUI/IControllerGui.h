#pragma once
// What the controller asks of the GUI half (editor, popups, on-screen keyboard).
#include "wrapperlib/src/Params/ParamId.h"

#include <string>

namespace WrapperLib
{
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
};

// Builds the GUI of a slot; the product supplies its own.
class IGuiBuilder
{
public:
    virtual ~IGuiBuilder() = default;
};
} // namespace WrapperLib
