#pragma once

// The message part of a popup: finds the popup's named children (title, icon, message, separator, check box,
// up to three buttons), fills them for a message kind, fits the popup's height to the message and runs the
// button actions. A second base of a top-level component class.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IButton;

class IMessagePopup
{
public:
    enum Kind : std::int32_t
    {
        kKindSave = 0,
        kKindDelete = 1,
        kKindError = 4,
        kKindWarning = 5,
        kKindInfo = 6
    };

    struct ButtonSlot
    {
        IButton* button = nullptr;
        std::function<bool()> action;
        bool closeOnClick = false;
    };

    virtual DeclarativeUI::SmartComponent* GetComponent() = 0;
    virtual const DeclarativeUI::SmartComponent* GetComponent() const = 0;
    virtual ~IMessagePopup();
    // Resets the popup to a one-button message of the kind.
    virtual void SetType(std::int32_t kind);
    // Finds the children; throws CException when the name lacks the type name or a required child is missing.
    virtual void InitChildren();
    virtual std::string GetPopupTypeName() const = 0;

    void SetTitle(const std::string& text);
    // Shows the message (hidden when empty) and fits the popup to it.
    void SetMessage(const std::string& text);
    void SetButton(int index, const std::string& text, std::function<bool()> action, bool closeOnClick, bool visible);
    void FitToMessage(const std::string& text);
    float MeasureMessageHeight(const std::string& text) const;
    // Runs the clicked button's action and the check box action, then closes when the slot says so.
    void OnButtonClicked(DeclarativeUI::SmartComponent* clicked);

    // The title and glyph of a kind.
    static const char* KindTitle(std::int32_t kind);
    static const char* KindGlyph(std::int32_t kind);

    DeclarativeUI::SmartComponent* mTitleElement = nullptr;
    DeclarativeUI::SmartComponent* mTitleIconElement = nullptr;
    DeclarativeUI::SmartComponent* mMessageElement = nullptr;
    DeclarativeUI::SmartComponent* mSeparatorElement = nullptr;
    std::array<ButtonSlot, 3> mButtons;
    bool mCheckboxEnabled = false;
    DeclarativeUI::SmartComponent* mCheckboxContainer = nullptr;
    IButton* mCheckbox = nullptr;
    DeclarativeUI::SmartComponent* mCheckboxText = nullptr;
    std::function<bool()> mCheckboxAction;
    std::vector<std::int32_t> mCheckboxTriggerButtons;
    bool mResizing = false;
    std::int32_t mMarginHeight = 0;
    bool mAutoResize = true;

protected:
    // Margin height from the current sizes; for the owners' layouts.
    void UpdateMarginHeight();
    // Changes with every SetType: an action that set the next message leaves the popup shown.
    std::uint64_t GetTypeGeneration() const { return mTypeGeneration; }

private:
    // Bumped by SetType, so that an action that shows the next message keeps it shown.
    std::uint64_t mTypeGeneration = 0;
};
} // namespace JuceVelmoraLib
