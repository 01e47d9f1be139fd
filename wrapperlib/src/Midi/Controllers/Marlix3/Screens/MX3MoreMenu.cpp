/*
 * Builds a menu whose rows carry their own actions, so choosing a row runs the function stored
 * with it. The rows are rebuilt when the screen is shown and when SetIsMulti arrives, because
 * mIsMulti decides which part actions are offered. A preset change while showing renews only the
 * title.
 */
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3MoreMenu.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"

namespace WrapperLib
{
MX3MoreMenu::MX3MoreMenu(std::string name, OutputHWManager* manager, bool multi)
    : MX3ListView(std::move(name), "Edit preset", manager), mIsMulti(multi)
{
    // Ignored while hidden, since showing the screen works out mIsMulti again from the current
    // preset.
    AddSlot<int32_t>("SetIsMulti", [this](int32_t value) {
        if (!IsShowing())
            return;
        mIsMulti = value > 0;
        UpdateScreenContent(false);
    });
    mShownConnection = mShown.connect([this] {
        IHardwareHost* host = mBrowser->GetManager()->GetHost();
        mIsMulti = host != nullptr && host->HasPresetManager() && host->GetCurrentPreset().mId.IsTwoPartMulti();
        UpdateScreenContent(false);
        UpdateTitle();
    });
    mPresetChanged = mBrowser->mPresetChangedNotification.connect([this] {
        if (IsShowing())
            UpdateTitle();
    });
    UpdateScreenContent(false);
}

MX3MoreMenu::~MX3MoreMenu()
{
    mShownConnection.disconnect();
    mPresetChanged.disconnect();
}

void MX3MoreMenu::UpdateTitle()
{
    IHardwareHost* host = mBrowser->GetManager()->GetHost();
    std::string title = host != nullptr && host->HasPresetManager() ? host->GetCurrentPreset().mId.mName
                                                                    : std::string();
    // Only the letters a to z are changed; the bytes of accented UTF-8 letters stay as they are.
    for (char& c : title)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    mList.mTitle = title;
    Display(false);
}

void MX3MoreMenu::UpdateScreenContent(bool /*display*/)
{
    UpdateTitle();
    mList.mRefreshEnabled = false;
    mList.Clear();
    MidiControllerBrowser* browser = mBrowser;
    const auto row = [this](std::string text, MX3Action action) {
        mList.AddItem({std::move(text), std::move(action), std::nullopt});
    };
    row("EDIT PRESET", [browser] {
        browser->EnterEditPreset();
        return true;
    });
    // A multi has four rows and another preset three, so a row number does not identify an action.
    if (mIsMulti)
    {
        row("REPLACE PARTS", [browser] {
            browser->AddOrReplacePart(1);
            return true;
        });
        row("REMOVE PART 2", [browser] {
            browser->EnterRemovePart2();
            return true;
        });
    }
    else
        row("ADD PART 2", [browser] {
            browser->AddOrReplacePart(2);
            return true;
        });
    row("KEYBOARD SETTINGS", [browser] {
        browser->EnterKeyboardSettings();
        return true;
    });
    mList.mRefreshEnabled = true;
    if (mReady)
        Display(false);
}

bool MX3MoreMenu::SelectElement(size_t row)
{
    // at() throws for a row outside the list, for example row 0 of an empty one.
    const auto& item = mList.mItems.at(row);
    CLOG_AT("controllers", LogLevel::Debug, "Selected element ", row, " => ", item.text);
    // The action is copied because running it may rebuild the menu, and Clear would destroy the
    // stored function during its own call.
    const MX3Action action = item.payload;
    return action();
}
} // namespace WrapperLib
