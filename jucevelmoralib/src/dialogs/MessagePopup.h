#pragma once

// The GUI's shared pop-up, found by its name "MessagePopup": a kind (4 shows the error title with its icon),
// a message its height is fitted to, two buttons and a show request. The dialogs family makes the concrete
// pop-up; views only reach it through these operations.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <functional>
#include <string>

namespace JuceVelmoraLib
{
class MessagePopup : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kKindError = 4;
    static constexpr const char* kComponentName = "MessagePopup";

    using DeclarativeUI::SmartComponent::SmartComponent;

    virtual void SetKind(int kind) = 0;
    // Sets the message and fits the pop-up's height to it.
    virtual void SetMessage(const std::string& text) = 0;
    // Button 0 or 1: its text, whether it shows, and what a press runs (true closes the pop-up).
    virtual void SetButton(int index, const std::string& text, bool visible, std::function<bool()> onPress) = 0;
    virtual void ShowPopup() = 0;
};
} // namespace JuceVelmoraLib
