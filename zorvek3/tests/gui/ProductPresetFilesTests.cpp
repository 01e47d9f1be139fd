// The preset bar's Import and Export in the product's editor over the real controller: the file dialogs offer
// the product's preset and bank files, an export is named as one, and a bank file is read as one.
#include "ProductEditorRig.h"

#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using JuceVelmoraLib::BrowserToolbarPreset;
using testkit::gui::ScriptedModalRunner;

namespace
{
class ProductPresetFiles : public producttest::ProductEditorTest
{
protected:
    // Picks the entry of the toolbar's settings menu, as a click on it does.
    bool PickFromMenu(BrowserToolbarPreset& toolbar, const std::string& text)
    {
        auto* button = toolbar.GetSettingsButton();
        const size_t before = mRunner.mMenus.size();
        button->SetForcedHover(true);
        testkit::gui::Click(*button, button->getLocalBounds().getCentre().toFloat());
        button->SetForcedHover(false);
        if (mRunner.mMenus.size() != before + 1)
            return false;
        for (const auto& item : ScriptedModalRunner::ItemsOf(mRunner.mMenus.back().mMenu))
            if (item.mText == text && item.mEnabled)
                return mRunner.AnswerMenu(item.mId);
        return false;
    }
    std::string MessageText() const
    {
        auto* popup = dynamic_cast<JuceVelmoraLib::MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        return popup != nullptr && popup->mMessageElement != nullptr ? popup->mMessageElement->GetText() : "";
    }

    ScriptedModalRunner mRunner;
};
} // namespace

TEST_F(ProductPresetFiles, ImportAndExportOfferThePresetAndBankFilesAndABankFileIsReadAsOne)
{
    ASSERT_NE(OpenEditor(), nullptr);
    auto* toolbar = dynamic_cast<BrowserToolbarPreset*>(mBuilder->FindComponent("ToolbarPreset"));
    ASSERT_NE(toolbar, nullptr) << mBuilder->GetLastError();
    EXPECT_EQ(mBuilder->GetContext().mDoubleConstants.at("__HOSTED__"), 0.0);
    const testkit::TempDir folder;

    ASSERT_TRUE(PickFromMenu(*toolbar, "Export Preset..."));
    ASSERT_EQ(mRunner.mFileRequests.size(), 1u);
    EXPECT_EQ(mRunner.mFileRequests.back().mRequest.mPattern, "*.zvpreset;*.zvbank");
    EXPECT_TRUE(mRunner.mFileRequests.back().mRequest.mStart.hasFileExtension(".zvpreset"))
        << mRunner.mFileRequests.back().mRequest.mStart.getFullPathName();
    const fs::path exported = folder.Path() / "exported.zvpreset";
    ASSERT_TRUE(mRunner.AnswerFiles({juce::File((folder.Path() / "exported").string())}));
    EXPECT_TRUE(fs::is_regular_file(exported));

    ASSERT_TRUE(PickFromMenu(*toolbar, "Import..."));
    ASSERT_EQ(mRunner.mFileRequests.size(), 2u);
    const std::string patterns = mRunner.mFileRequests.back().mRequest.mPattern;
    EXPECT_NE(patterns.find("*.zvpreset"), std::string::npos) << patterns;
    EXPECT_NE(patterns.find("*.zvbank"), std::string::npos) << patterns;

    // A bank file is read as one: one that is no bank is reported, not left behind a waiting popup.
    const fs::path bank = folder.Path() / "banks.zvbank";
    std::ofstream(bank) << "not a bank file";
    ASSERT_TRUE(mRunner.AnswerFiles({juce::File(bank.string())}));
    EXPECT_EQ(MessageText(), "An error occured while importing " + bank.string());
}
