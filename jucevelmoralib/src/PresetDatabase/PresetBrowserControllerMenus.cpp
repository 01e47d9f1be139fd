// The controller's entries in the browser's menus: "Copy To Bank" with every user bank and "+ New Bank",
// whose prompt checks the typed name, creates the bank and copies the presets into it.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"

namespace JuceVelmoraLib
{
namespace
{
// The icon font's bank glyph (U+EA12).
const char* const kBankGlyph = "\xEE\xA8\x92";
// These limit what the prompt is asked to accept; ValidateName still judges the whole name on
// confirmation.
const char* const kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
constexpr int kBankNameLimit = 256;
} // namespace

ControllerMenuEntries PresetBrowserController::GetPresetMenuEntries()
{
    return {};
}

// Builds the submenu from the banks present at the time of the call. The actions run later, so
// each captures its own copy of paths. The two popups are captured as plain pointers and must stay
// valid as long as the menu can be used.
ControllerMenuEntries PresetBrowserController::GetSelectionMenuEntries(const std::vector<std::string>& paths,
                                                                       IMessageReport* messagePopup,
                                                                       ITextInputPrompt* textInputPopup)
{
    std::vector<std::string> banks;
    if (mModel)
        mModel->GetDatabase().Execute(SqlText("SELECT name FROM Packs WHERE factory = 0"),
                                      [&banks](int columns, char** row, char**) {
                                          if (columns > 0 && row[0] != nullptr)
                                              banks.emplace_back(row[0]);
                                          return 0;
                                      });
    // Expires together with the controller. Each action tests it before touching any member,
    // because a menu item may be chosen after the controller is gone.
    const std::weak_ptr<int> alive = mAlive;
    juce::PopupMenu menu;
    for (const std::string& bank : banks)
        menu.addItem(juce::String::fromUTF8(bank.c_str()), true, false, [this, alive, bank, paths] {
            if (alive.expired())
                return;
            // An exception is logged here so that it does not escape into the menu's callback
            // handling.
            try
            {
                CopyPresetsToPack(bank, paths);
            }
            catch (const std::exception& error)
            {
                CLOG("preset", LogLevel::Error, "Could not copy the presets to the bank ", bank, ": ", error.what());
            }
        });
    menu.addItem("+ New Bank", true, false, [this, alive, paths, messagePopup, textInputPopup] {
        if (alive.expired())
            return;
        try
        {
            PromptNewBank(paths, messagePopup, textInputPopup);
        }
        catch (const std::exception& error)
        {
            CLOG("gui", LogLevel::Error, "Could not open the new bank prompt: ", error.what());
        }
    });
    ControllerMenuEntries entries;
    entries.subMenus.emplace("Copy To Bank", std::move(menu));
    return entries;
}

// Sets up the prompt completely, with title, text and both actions, before showing it. The bank is
// created only in the confirm action.
void PresetBrowserController::PromptNewBank(const std::vector<std::string>& paths, IMessageReport* messagePopup,
                                            ITextInputPrompt* textInputPopup)
{
    // Without a prompt there is no way to get a name, so nothing happens.
    if (textInputPopup == nullptr)
        return;
    textInputPopup->SetTitle("New bank", kBankGlyph);
    textInputPopup->SetText("New bank", kBankNameLimit, kNameCharacters);
    const std::weak_ptr<int> alive = mAlive;
    // Gives true once the bank step and the copying have run, and false when the name is refused
    // or something throws. With the controller gone it gives true, as there is nothing left to do.
    textInputPopup->SetConfirmAction([this, alive, paths, messagePopup](const std::string& name) {
        if (alive.expired())
            return true;
        try
        {
            return CreateBankFromPrompt(name, paths, messagePopup);
        }
        catch (const std::exception& error)
        {
            CLOG("preset", LogLevel::Error, "Could not create the bank ", name, ": ", error.what());
            return false;
        }
    });
    // Keeps a cancel action from an earlier use of the same prompt from staying attached to this
    // one.
    textInputPopup->ResetCancelAction();
    textInputPopup->Show();
}

// The order matters: the name is checked first, then the bank is created, then the presets are
// copied, because CopyPresetToPack looks the bank up in the database to tell user banks from
// factory ones.
bool PresetBrowserController::CreateBankFromPrompt(const std::string& name, const std::vector<std::string>& paths,
                                                   IMessageReport* messagePopup)
{
    // Shows the message if there is a popup and always gives false, so a caller can return its
    // result directly.
    const auto refuse = [messagePopup](const std::string& message) {
        if (messagePopup != nullptr)
            messagePopup->ShowMessage(4, "Cannot create bank", message);
        return false;
    };
    const int code = ValidateName(name);
    if (code != 0)
        return refuse(GetNameErrorMessage(code, "bank"));
    // Needed as CreatePack's output argument; its value is not used here.
    std::wstring folder;
    try
    {
        // A bank that exists already is reused.
        CreatePack(name, folder);
    }
    catch (const std::runtime_error& error)
    {
        // Besides CreatePack's own error for a path that is not a directory, this also receives
        // std::filesystem errors, which derive from std::runtime_error. Other exceptions pass on
        // to the confirm action's handler.
        return refuse(error.what());
    }
    // Runs for a reused bank as well. With no paths it copies nothing and only refreshes the
    // lists.
    CopyPresetsToPack(name, paths);
    return true;
}
} // namespace JuceVelmoraLib
