// The "Copy To Bank" entries of the result list's menu and the new-bank prompt, driven through fake popups.
#include "PresetLibraryFixture.h"

#include <fstream>

namespace presetlist
{
namespace
{
// Stands in for the text prompt by recording what the controller sets and keeping the confirm
// callback. A test plays the user by calling confirm(name): false means the name was refused, true
// that the prompt may close.
class FakePrompt : public ITextInputPrompt
{
public:
    void SetTitle(const std::string& text, const std::string& icon) override
    {
        title = text;
        iconText = icon;
    }
    void SetText(const std::string& value, int limit, const std::string& allowed) override
    {
        text = value;
        maxLength = limit;
        allowedCharacters = allowed;
    }
    void SetConfirmAction(std::function<bool(const std::string&)> action) override { confirm = std::move(action); }
    void ResetCancelAction() override { ++cancelResets; }
    void Show() override { ++shows; }

    std::string title, iconText, text, allowedCharacters;
    int maxLength = 0;
    int cancelResets = 0;
    int shows = 0;
    std::function<bool(const std::string&)> confirm;
};

// Each message is flattened to "kind|title|message", so a single string comparison covers all
// three parts.
class FakeMessages : public IMessageReport
{
public:
    void ShowMessage(int kind, const std::string& title, const std::string& message) override
    {
        shown.push_back(std::to_string(kind) + "|" + title + "|" + message);
    }
    std::vector<std::string> shown;
};

struct MenuItem
{
    std::string text;
    std::function<void()> action;
};

// Walks the menu without showing it. Text and action are copied out, so the returned items still
// work once the menu is gone, as it is when CopyMenu returns and its local entries are destroyed.
std::vector<MenuItem> Items(const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    juce::PopupMenu::MenuItemIterator it(menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        EXPECT_TRUE(item.isEnabled);
        EXPECT_FALSE(item.isTicked);
        items.push_back({item.text.toStdString(), item.action});
    }
    return items;
}

class PresetBankMenuTest : public PresetLibraryTest
{
protected:
    std::vector<MenuItem> CopyMenu(const std::vector<std::string>& paths)
    {
        const ControllerMenuEntries entries = mController->GetSelectionMenuEntries(paths, &mMessages, &mPrompt);
        // EXPECT is used instead of ASSERT because a fatal gtest assertion needs a function
        // returning void.
        EXPECT_EQ(entries.subMenus.size(), 1u);
        const auto found = entries.subMenus.find("Copy To Bank");
        if (found == entries.subMenus.end())
            return {};
        return Items(found->second);
    }
    fs::path UserPreset(const std::string& bank, const std::string& name) const
    {
        return mDir.Path() / "Zorvek/User" / bank / name;
    }

    FakePrompt mPrompt;
    FakeMessages mMessages;
};

TEST_F(PresetBankMenuTest, CopyToBankListsTheUserBanksAndCopies)
{
    EXPECT_EQ(mController->GetPresetMenuEntries().subMenus.size(), 0u);
    EXPECT_EQ(mController->GetPresetMenuEntries().menu.getNumItems(), 0);

    const std::vector<std::string> pad = {UserPreset("Dub", "Pad 3").string()};
    auto items = CopyMenu(pad);
    std::vector<std::string> texts;
    for (const auto& item : items)
        texts.push_back(item.text);
    EXPECT_EQ(Sorted(texts), (Names {"+ New Bank", "Acid", "Dub"}));
    // The sorted comparison above leaves the order of the banks open; this pins the new-bank entry
    // to the end, which is why the prompt test can reach it with back().
    EXPECT_EQ(texts.back(), "+ New Bank");
    for (const auto& item : items)
        if (item.text == "Acid")
            item.action();
    EXPECT_TRUE(fs::exists(UserPreset("Acid", "Pad 3")));
}

TEST_F(PresetBankMenuTest, TheNewBankPromptRefusesBadNamesAndCreatesTheBank)
{
    const std::vector<std::string> pad = {UserPreset("Dub", "Pad 4").string()};
    CopyMenu(pad).back().action();
    EXPECT_EQ(mPrompt.title, "New bank");
    EXPECT_EQ(mPrompt.iconText, "\xEE\xA8\x92");
    EXPECT_EQ(mPrompt.text, "New bank");
    EXPECT_EQ(mPrompt.maxLength, 256);
    EXPECT_EQ(mPrompt.allowedCharacters, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'");
    EXPECT_EQ(mPrompt.cancelResets, 1);
    EXPECT_EQ(mPrompt.shows, 1);
    // Calling an empty std::function throws, so the test stops here if no action was set.
    ASSERT_TRUE(mPrompt.confirm);

    // Refused: the prompt stays open and nothing is made.
    EXPECT_FALSE(mPrompt.confirm(" Fresh"));
    EXPECT_FALSE(mPrompt.confirm(""));
    EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/User/ Fresh"));
    // One message for each of the two refusals, the leading space and the empty name.
    ASSERT_EQ(mMessages.shown.size(), 2u);
    EXPECT_EQ(mMessages.shown[0], "4|Cannot create bank|This bank name cannot start or end with a space.");

    // Something other than a folder in the way is shown, not thrown.
    std::ofstream(mDir.Path() / "Zorvek/User/Blocked") << "file";
    EXPECT_FALSE(mPrompt.confirm("Blocked"));
    ASSERT_EQ(mMessages.shown.size(), 3u);
    // rfind(text, 0) == 0 is a "starts with" test: kind and title are fixed, the reason after them
    // is left open.
    EXPECT_EQ(mMessages.shown[2].rfind("4|Cannot create bank|", 0), 0u);

    // The same callback has already refused three names and is called again for the next bank, so
    // it has to stay usable after both a refusal and a success.
    EXPECT_TRUE(mPrompt.confirm("Fresh"));
    EXPECT_TRUE(fs::exists(UserPreset("Fresh", "Pad 4")));
    // An existing bank is reused.
    EXPECT_TRUE(mPrompt.confirm("Acid"));
    EXPECT_TRUE(fs::exists(UserPreset("Acid", "Pad 4")));

    // Actions kept past the controller do nothing.
    auto items = CopyMenu(pad);
    // The items and the confirm callback from the first prompt now outlive the controller, so
    // neither may rely on it still existing.
    mController.reset();
    for (const auto& item : items)
        item.action();
    // The result is true, which lets the prompt close, although no bank is made.
    EXPECT_TRUE(mPrompt.confirm("Later"));
    EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/User/Later"));
}
} // namespace
} // namespace presetlist
