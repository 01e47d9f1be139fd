#pragma once

// What the GUI half does on one built GUI when the controller asks it to show a message or to hide its
// tooltips; the editor's answers to IControllerGui call these for each slot's builder.

#include "wrapperlib/src/GUI/IControllerGui.h"

namespace JuceVelmoraLib::DeclarativeUI
{
class UIBuilder;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace WrapperLib
{
// Fills the GUI's "MessagePopup" from the request (its kind, title, text when not empty and up to three
// buttons that close the popup when their action agrees) and shows it; false without a builder or when the
// popup is missing or of another class.
bool ShowMessagePopupOn(JuceVelmoraLib::DeclarativeUI::UIBuilder* builder, const MessagePopupRequest& request);
// Hides the parameter tooltip at once and ends the parameter display of a bound message bar.
void HideTooltipsOn(JuceVelmoraLib::DeclarativeUI::UIBuilder* builder);
} // namespace WrapperLib
