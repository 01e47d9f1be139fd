// The bank lists' menu over a real library: what it offers for factory, user and unsafe bank names, pictures
// imported as centred squares and replaced only once completely written, removed pictures, deleted, renamed
// and exported banks, and a machine without a Shared folder.
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledBank.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "FilledListItems.h"
#include "MessagePopupFixture.h"
#include "testkit/ConsolePresetLibrary.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using JuceVelmoraLib::EditableButton;
using JuceVelmoraLib::SmartFilledBankList;
using testkit::gui::ScriptedModalRunner;

namespace
{
namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, just like an empty file. Comparing two
// reads therefore proves something only where the file is known to exist, as after the import test
// has checked the stored picture's size.
std::string ReadAll(const fs::path& path)
{
    // Binary mode keeps the bytes as they are, without newline translation, so two reads can be
    // compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes a plain red PNG of the given size, replacing any file at that path. It has to return void
// because ASSERT_TRUE leaves with a bare return; a failure ends only this helper, and the calling
// test goes on.
void WriteImage(const fs::path& path, int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    // The Graphics is a temporary that is gone at the end of the statement, so drawing is finished
    // before the image is encoded.
    juce::Graphics(image).fillAll(juce::Colours::red);
    juce::File file(path.string());
    // juce::FileOutputStream appends to an existing file. Without the delete, writing "wide.png" a
    // second time would put the 50x90 picture behind the 300x200 one, and a reader would still
    // find the old one first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
}

// Takes the place of the browser's toolbar: saves are ignored, and exported bank names are kept in
// call order for the tests to compare.
struct RecordingToolbar : JuceVelmoraLib::IBrowserToolbar
{
    void Save(JuceVelmoraLib::SaveRequest&) override {}
    void ExportBank(const std::string& bank) override { exported.push_back(bank); }
    std::vector<std::string> exported;
};

// Joins the library, the widgets and the scripted menus. The order of the members matters: they
// are built from top to bottom and destroyed from bottom to top, so the widgets in gui go before
// the packs path, toolbar, library and runner they may still use.
struct BankFixture
{
    BankFixture() : library(4, ZORVEK_SQLITE_SHIM)
    {
        // A user bank whose name came from a preset file and is no safe file name.
        JuceVelmoraLib::PresetData record;
        record.mId.mName = "Odd";
        record.mId.mPackName = "../../x";
        record.mId.mInstrumentId = 87;
        record.mId.mType = "Bass";
        // Only the record carries the unsafe bank name; the file itself lies in a plain "Odd"
        // folder, so setting up the fixture writes nothing outside the library's directory.
        const fs::path path = library.dir.Path() / "Zorvek/User/Odd/Odd";
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(JuceVelmoraLib::PresetData::WritePresetFile(path, record));
        library.browser->AddOrUpdatePreset(record.mId, path.string(), 0, true);
        library.browser->SetToolbar(&toolbar);

        packs = library.dir.Path() / "Shared/images/kx8_images/packs";
        fs::create_directories(packs);
        // Both popups are built in the same tree as the list, where the tests find them by title
        // to press their buttons and read their texts.
        built = gui.Build(testfixtures::MessagePopupElement() + testfixtures::TextInputPopupElement() +
                          R"(<smartfilledbanklist title="List Packs Filter" x="0" y="0" w="300" h="20" item-h="20"/>)");
        list = gui.Find<SmartFilledBankList>("List Packs Filter");
        // A constructor can't use the ASSERT macros, so a failed build leaves list null and each
        // test checks built before it goes on.
        if (list == nullptr)
            return;
        // The callback captures this and reads packs at each call, so the fixture must stay where
        // it was built. A test can swap the callback to simulate a missing folder.
        list->mPacksFolder = [this] { return packs.string(); };
        list->SetController(&library.browser->GetPacksList());
        list->FillNames({"Bank 0", "Bank 1", "../../x", "Factory"}, false, true);
    }
    // The toolbar is declared after the library and so destroyed before it. Clearing it here,
    // while both still exist, keeps the browser from holding a pointer to a dead toolbar.
    ~BankFixture() { library.browser->ClearToolbar(); }

    // Right-clicks the bank's item; answers the items of the menu it opened (none: empty).
    std::vector<int> RightClick(const std::string& bank)
    {
        // The runner keeps earlier menus, so the count before the click tells whether this click
        // opened one. Without it, a bank that gets no menu would answer the items of the previous
        // bank's menu.
        const size_t before = runner.mMenus.size();
        if (EditableButton* item = testfixtures::ItemNamed(*list, bank))
        {
            testkit::gui::MouseOptions options;
            options.modifiers = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
            list->onSmartComponentClicked(item, testkit::gui::MakeMouseEvent(*item, {2.0f, 2.0f}, options));
        }
        std::vector<int> ids;
        if (runner.mMenus.size() == before)
            return ids;
        for (const auto& item : ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu))
            ids.push_back(item.mId);
        return ids;
    }
    std::vector<std::string> UserBanks() { return library.browser->GetPackNamesForInstruments(1); }
    bool HasUserBank(const std::string& bank)
    {
        const auto banks = UserBanks();
        return std::find(banks.begin(), banks.end(), bank) != banks.end();
    }

    ScriptedModalRunner runner;
    consoletest::ConsolePresetLibrary library;
    RecordingToolbar toolbar;
    fs::path packs;
    testkit::gui::WidgetFromXml gui {400, 600};
    bool built = false;
    // Not owned: the widget belongs to the tree in gui, and a test that deletes it must reset this
    // pointer.
    SmartFilledBankList* list = nullptr;
};
} // namespace

TEST(BankList, OffersItsMenuOnlyForBanksItMayChange)
{
    BankFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_NE(f.list, nullptr);
    EXPECT_TRUE(f.RightClick("Factory").empty());
    // The ids are the choices the later tests answer with: 1 deletes, 2 renames, 3 exports, 4
    // imports a picture and 5 removes it. Id 5 is offered only once the bank has a picture.
    EXPECT_EQ(f.RightClick("Bank 0"), (std::vector<int> {1, 2, 3, 4}));
    WriteImage(f.packs / "Bank 0.png", 8, 8);
    EXPECT_EQ(f.RightClick("Bank 0"), (std::vector<int> {1, 2, 3, 4, 5}));

    // A name that is no safe file name has no picture, and choosing one anyway removes nothing.
    ASSERT_TRUE(f.HasUserBank("../../x"));
    // The two parent steps lead out of packs and kx8_images, so this is Shared/images/x.png. The
    // file really exists, which makes it a picture the menu would find if it joined the bank name
    // to the folder unchecked.
    const fs::path outside = f.packs / "../../x.png";
    WriteImage(outside, 4, 4);
    EXPECT_EQ(f.RightClick("../../x"), (std::vector<int> {1, 2, 3}));
    // Answers with an id the menu did not offer, so the check has to hold in the handler too and
    // not only in the building of the menu.
    EXPECT_TRUE(f.runner.AnswerMenu(5));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(f.list->BankImagePath("../../x").empty());

    // Without a Shared folder the picture items are left out and nothing is thrown.
    f.list->mPacksFolder = []() -> std::string { throw std::runtime_error("ERROR : unable to find Shared folder"); };
    // Bank 1 has no picture, so id 5 would be missing anyway; it is the absence of 4 that shows
    // the folder's failure was handled.
    EXPECT_EQ(f.RightClick("Bank 1"), (std::vector<int> {1, 2, 3}));
}

TEST(BankList, ImportsACentredSquareAndKeepsTheOldPictureWhenTheWriteFails)
{
    BankFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    const fs::path chosen = f.library.dir.Path() / "wide.png";
    WriteImage(chosen, 300, 200);
    f.RightClick("Bank 1");
    ASSERT_TRUE(f.runner.AnswerMenu(4));
    ASSERT_EQ(f.runner.mFileRequests.size(), 1u);
    EXPECT_EQ(f.runner.mFileRequests[0].mRequest.mTitle, "Import png Image");
    EXPECT_EQ(f.runner.mFileRequests[0].mRequest.mPattern, "*.png");
    ASSERT_TRUE(f.runner.AnswerFiles({juce::File(chosen.string())}));
    const juce::Image stored = juce::ImageFileFormat::loadFrom(juce::File((f.packs / "Bank 1.png").string()));
    // The shorter side sets the square: 300x200 is stored as 200x200.
    EXPECT_EQ(stored.getWidth(), 200);
    EXPECT_EQ(stored.getHeight(), 200);

    const std::string before = ReadAll(f.packs / "Bank 1.png");
    // Leaves a partial file at the path it is given and reports failure. If the import passed the
    // final path instead of a temporary one, the old picture would be overwritten and the byte
    // comparison below would fail.
    f.list->mImageWriter = [](const juce::Image&, const std::string& path) {
        std::ofstream(path, std::ios::binary) << "half a picture";
        return false;
    };
    // The new source has another size, so a successful import could not produce the old bytes by
    // chance.
    WriteImage(chosen, 50, 90);
    f.RightClick("Bank 1");
    f.runner.AnswerMenu(4);
    f.runner.AnswerFiles({juce::File(chosen.string())});
    EXPECT_EQ(ReadAll(f.packs / "Bank 1.png"), before);
    EXPECT_FALSE(fs::exists(f.packs / ".Bank 1.png.tmp"));

    // A file that is no picture changes nothing; "Delete image" removes the picture.
    std::ofstream(f.library.dir.Path() / "text.png") << "not an image";
    // With the failing writer gone, an unchanged picture can only come from the chosen file being
    // refused.
    f.list->mImageWriter = nullptr;
    f.RightClick("Bank 1");
    f.runner.AnswerMenu(4);
    f.runner.AnswerFiles({juce::File((f.library.dir.Path() / "text.png").string())});
    EXPECT_EQ(ReadAll(f.packs / "Bank 1.png"), before);
    f.RightClick("Bank 1");
    f.runner.AnswerMenu(5);
    EXPECT_FALSE(fs::exists(f.packs / "Bank 1.png"));
}

// A picture read once and then replaced is read anew: the image caches keep nothing of the old file.
TEST(BankList, AReplacedPictureIsReadAnew)
{
    BankFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    const std::string path = (f.packs / "Bank 0.png").string();
    WriteImage(path, 8, 8);
    auto& images = *JuceVelmoraLib::VelmoraImageManager::GetInstance();
    // This first load brings the 8 pixel wide picture into the caches; without it the later read
    // would prove nothing about stale entries.
    EXPECT_EQ(images.LoadImage(path).getWidth(), 8);
    juce::Image square(juce::Image::ARGB, 4, 4, true);
    juce::Graphics(square).fillAll(juce::Colours::blue);
    f.list->ReplaceBankImage("Bank 0", path, &square);
    const juce::Image read = images.LoadImage(path);
    // The width is asserted first, so the pixel is read only from an image known to be 4 wide. New
    // size and new colour both differ from the old red 8x8 picture.
    ASSERT_EQ(read.getWidth(), 4);
    EXPECT_EQ(read.getPixelAt(1, 1).getARGB(), juce::Colours::blue.getARGB());
}

TEST(BankList, DeletesOnlyAfterOkExportsAndExplainsARefusedRename)
{
    BankFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto* popup = f.gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);

    f.RightClick("Bank 0");
    f.runner.AnswerMenu(1);
    // Choosing delete only notes the bank and shows the popup; the bank stays in the library until
    // the first button's action runs.
    EXPECT_EQ(f.list->GetPendingBank(), "Bank 0");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(f.HasUserBank("Bank 0"));
    ASSERT_TRUE(popup->mButtons[1].action);
    // The second button is the refusal. It runs before the confirming one, to show that it leaves
    // the bank in place.
    popup->mButtons[1].action();
    EXPECT_TRUE(f.HasUserBank("Bank 0"));
    ASSERT_TRUE(popup->mButtons[0].action);
    popup->mButtons[0].action();
    EXPECT_FALSE(f.HasUserBank("Bank 0"));

    auto* input = f.gui.Find<JuceVelmoraLib::TextInputPopup>("TextInputPopup");
    ASSERT_NE(input, nullptr);
    f.RightClick("Bank 1");
    f.runner.AnswerMenu(2);
    ASSERT_NE(input->GetTextBox(), nullptr);
    EXPECT_EQ(input->GetTextBox()->GetText(), "Bank 1");
    ASSERT_TRUE(input->mAcceptAction);
    // The export happens while the rename is still waiting for its name, and on the same bank, so
    // the accept action below still concerns Bank 1.
    f.RightClick("Bank 1");
    f.runner.AnswerMenu(3);
    EXPECT_EQ(f.toolbar.exported, (std::vector<std::string> {"Bank 1"}));
    // A refused name is explained and renames nothing.
    input->mAcceptAction("Factory");
    EXPECT_TRUE(f.HasUserBank("Bank 1"));
    ASSERT_NE(popup->mMessageElement, nullptr);
    EXPECT_EQ(popup->mMessageElement->GetText(), "This bank name is not allowed.");
    EXPECT_TRUE(popup->isVisible());
}

TEST(BankList, AnswersReachingARemovedListDoNothing)
{
    BankFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto* popup = f.gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    // Leaves two answers open at once: the delete confirmation for Bank 0 in the popup and an
    // unanswered menu for Bank 1.
    f.RightClick("Bank 0");
    f.runner.AnswerMenu(1);
    f.RightClick("Bank 1");
    // Copied so that the action can still be run after the list is gone, whatever the popup does
    // with its own buttons meanwhile.
    auto action = popup->mButtons[0].action;
    ASSERT_TRUE(action);
    juce::Component* parent = f.list->getParentComponent();
    ASSERT_NE(parent, nullptr);
    auto* owner = dynamic_cast<JuceVelmoraLib::DeclarativeUI::SmartComponent*>(parent);
    ASSERT_NE(owner, nullptr);
    owner->DeleteNamedChild(f.list);
    f.list = nullptr;
    // The menu was still waiting, so the answer is delivered and its callback runs; it must notice
    // that the list no longer exists, as must the copied action after it.
    EXPECT_TRUE(f.runner.AnswerMenu(1));
    action();
    EXPECT_TRUE(f.HasUserBank("Bank 0"));
}
