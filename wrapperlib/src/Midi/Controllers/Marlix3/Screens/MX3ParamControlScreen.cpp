/*
 * Turns the active control's page into two text lines and routes slot messages into the page
 * state. Page 0 is a control's home page and pages 1 to 4 show parameters. This base class holds
 * no control state and reaches it through virtual methods. The slots that change the control or
 * page then call UpdateScreenContent, where each screen chooses its home texts and hands over to
 * ShowPage.
 */
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3ParamControlScreen.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"

namespace WrapperLib
{
MX3ParamControlScreen::MX3ParamControlScreen(std::string name, OutputHWManager* manager)
    : MX3Screen2L(std::move(name), manager)
{
    AddSlot<int32_t>("SetActiveControl", [this](int32_t control) {
        // The cast turns a negative number into a very large one, so one comparison rejects both
        // ends: -1 becomes 4294967295.
        if (static_cast<unsigned>(control) < GetControlCount())
        {
            SetActiveControl(static_cast<unsigned>(control));
            UpdateScreenContent(true);
            return;
        }
        CLOG("controllers", LogLevel::Error, "[SYXML] MX3 Param Control Screen ", mName,
             " - Trying to update the active control with a non existing value ", control);
    });
    AddSlot<int32_t, int32_t>("SetControlActiveParam", [this](int32_t control, int32_t param) {
        if (static_cast<unsigned>(control) < GetControlCount() && static_cast<unsigned>(param) < GetParamCount())
        {
            SetControlActiveParam(static_cast<unsigned>(control), static_cast<unsigned>(param));
            UpdateScreenContent(true);
            return;
        }
        CLOG("controllers", LogLevel::Error, "[SYXML] MX3 Param Control Screen ", mName,
             " - Trying to set an active parameter that does not exists ", param, " for control ", control);
    });
    AddSlot<const std::string&, int32_t, int32_t>(
        "SetParamValue", [this](const std::string& text, int32_t control, int32_t param) {
            // Parameters count from 0 here but pages from 1, as page 0 is home: parameter 1
            // belongs to page 2. A value for a page that is not the control's current one is
            // dropped without a log entry.
            if (GetControlActiveParam(static_cast<unsigned>(control)) == param + 1)
                SetParamValue(static_cast<unsigned>(control), text);
        });
}

// Keeps the colours read from the attributes, because ShowPage later overwrites the colours of
// both lines.
void MX3ParamControlScreen::OnTreeBuilt(SysexShared& /*context*/)
{
    mHomeLineColour = mLines[0].hasColour ? std::optional<uint32_t>(mLines[0].colour) : std::nullopt;
    mParamLineColour = mLines[1].hasColour ? std::optional<uint32_t>(mLines[1].colour) : std::nullopt;
}

bool MX3ParamControlScreen::HandleEvent(const HardwareEvent* event)
{
    if (event == nullptr)
        return false;
    const int active = GetActiveControl();
    // On a home page there is nothing to adjust, so encoder events are consumed without effect. On
    // a parameter page they return false and remain free for another handler.
    if (active >= 0 && IsControlAtHome(static_cast<unsigned>(active)) &&
        (event->kind == HardwareEvent::kEncoderTurn || event->kind == HardwareEvent::kEncoderPress))
        return true;
    if (event->kind == HardwareEvent::kBackKey && event->backPressed != 0 && mBackAllowed && mBrowser != nullptr)
    {
        mBrowser->EnterPresetList();
        return true;
    }
    return false;
}

// Home puts the title, in its colour, above the description; a parameter page puts the value above
// the parameter's name, and there the second line has the colour. The left icon and mShowsValue
// also decide the layout in BuildMessage: without a right icon, home gives type 16 and a parameter
// page type 14.
void MX3ParamControlScreen::ShowPage(unsigned control, MX3Format::Icon homeIcon, std::string_view homeTitle,
                                     const std::string& homeLine)
{
    const int page = GetControlActiveParam(control);
    if (page == 0)
    {
        mLeftIcon = homeIcon;
        SetLineText(0, homeTitle);
        SetLineText(1, homeLine);
        SetLineColor(0, mHomeLineColour);
        SetLineColor(1, std::nullopt);
        mShowsValue = false;
        return;
    }
    mLeftIcon.reset();
    SetLineColor(0, std::nullopt);
    SetLineColor(1, mParamLineColour);
    SetLineText(0, GetParamValue(control));
    SetLineText(1, GetParamName(static_cast<int>(control), page));
    mShowsValue = true;
}

void MX3EditPresetScreen::UpdateScreenContent(bool display)
{
    if (mActiveControl < 0 || mActiveControl >= 3)
        return;
    // Controls 0 and 1 are parts 1 and 2, and control 2 is the master.
    const auto control = static_cast<unsigned>(mActiveControl);
    ShowPage(control, 77, "EDIT PRESET",
             control == 2 ? std::string("EDITING MASTER") : "EDITING PART " + std::to_string(control + 1));
    if (display)
        Display(false);
}

std::string_view MX3EditPresetScreen::GetParamName(int control, int param)
{
    static constexpr std::string_view kPart[] = {"", "PAN", "VOLUME", "", ""};
    static constexpr std::string_view kMaster[] = {"", "BASS", "MID", "TREBLE", "VOLUME"};
    // The check against kPageCount keeps the index inside both tables of five names. Pages 3 and 4
    // of a part have empty names, so their second line is blank.
    if (param < 0 || param >= static_cast<int>(kPageCount) || control < 0 || control > 2)
        return {};
    return control == 2 ? kMaster[param] : kPart[param];
}

void MX3KeyboardSettingsScreen::UpdateScreenContent(bool display)
{
    if (mActiveControl < 0 || mActiveControl >= 2)
        return;
    const auto control = static_cast<unsigned>(mActiveControl);
    std::string line;
    // The split prompt takes precedence over the part text, but it appears only on the home page,
    // since ShowPage does not use this line on a parameter page.
    if (mSplitShortcutShown)
        line = "PRESS A KEY TO SET SPLIT POINT";
    else if (mBrowser != nullptr && mBrowser->GetManager()->GetDisplayedPreset().mId.IsTwoPartMulti())
        line = "EDITING PART " + std::to_string(control + 1);
    else
        line = "EDITING PRESET";
    ShowPage(control, 66, "KEYBOARD SETTINGS", line);
    if (display)
        Display(false);
}

std::string_view MX3KeyboardSettingsScreen::GetParamName(int /*control*/, int param)
{
    static constexpr std::string_view kNames[] = {"", "LOW KEY", "HIGH KEY", "TRANSPOSE", "OCTAVE"};
    return param >= 0 && param < static_cast<int>(kPageCount) ? kNames[param] : std::string_view();
}
} // namespace WrapperLib
