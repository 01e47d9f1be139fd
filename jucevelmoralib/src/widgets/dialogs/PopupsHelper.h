#pragma once

// Finds the GUI's shared popups by name once the whole GUI is built, and shows an information message in one
// call. Widgets that report to the user inherit it.

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include <string>

namespace JuceVelmoraLib
{
class IMessagePopup;
class MessagePopup;
class ProgressBarPopup;
class TextInputPopup;

class PopupsHelper
{
public:
    virtual ~PopupsHelper();
    // "MessagePopup", "TextInputPopup" and the prefix + "ProgressBarPopup"; a missing or foreign one stays null.
    virtual void InitPopups(DeclarativeUI::SShared& context);
    // An "Info" message with one "Ok" button; nothing without the message popup.
    void ShowInfoMessage(const std::string& title, const std::string& message);

    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    TextInputPopup* GetTextInputPopup() const { return mTextInputPopup; }
    ProgressBarPopup* GetProgressBarPopup() const { return mProgressBarPopup; }

protected:
    MessagePopup* mMessagePopup = nullptr;
    TextInputPopup* mTextInputPopup = nullptr;
    ProgressBarPopup* mProgressBarPopup = nullptr;
    std::string mPopupNamePrefix;
};
} // namespace JuceVelmoraLib
