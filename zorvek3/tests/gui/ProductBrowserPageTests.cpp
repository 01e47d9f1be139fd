// The product's preset browser page over the real controller and its preset database: the editor builds the
// page where the database is open, a button opens it over the panel, it lists the factory presets and narrows
// them by bank, and a click on a row loads that preset into the plug-in's parameters.
#include "ProductEditorRig.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include "jucevelmoralib/src/DeclarativeUI/UIBuilder.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetBrowser/PresetInfoViewer.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/Preset/PresetManager.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{
std::set<std::string> FactoryPresetNames(const fs::path& product)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(product / "preset" / "Zorvek" / "Factory" / "Factory"))
        if (entry.is_regular_file() && !entry.path().has_extension())
            names.insert(entry.path().filename().string());
    return names;
}

class ProductBrowserPage : public producttest::ProductEditorTest
{
protected:
    std::set<std::string> RowNames(JuceVelmoraLib::PresetBrowser& browser)
    {
        std::set<std::string> names;
        for (int row = 0; row < browser.GetResultList()->GetRowCount(); ++row)
            names.insert(browser.GetResultList()->GetText(row, 0));
        return names;
    }
};
} // namespace

TEST_F(ProductBrowserPage, TheButtonOpensThePageOverThePanelWithTheFactoryPresets)
{
    ASSERT_NE(OpenEditor(), nullptr);
    auto* page = mBuilder->FindComponent("BrowserPage");
    auto* open = mBuilder->FindComponent("BrowserOpen");
    auto* close = mBuilder->FindComponent("BrowserClose");
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowser*>(mBuilder->FindComponent("Browser"));
    ASSERT_NE(page, nullptr) << mBuilder->GetLastError();
    ASSERT_NE(open, nullptr);
    ASSERT_NE(close, nullptr);
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(dynamic_cast<JuceVelmoraLib::PresetInfoViewer*>(mBuilder->FindComponent("PresetInfo")), nullptr);

    // The button covers none of the panel's own controls.
    const juce::Rectangle<int> button = open->getBoundsInParent();
    for (juce::Component* child : mBuilder->FindComponent("Panel")->getChildren())
        EXPECT_FALSE(child->isVisible() && child->getBounds().intersects(button))
            << child->getName() << " lies under the presets button";

    EXPECT_FALSE(page->isVisible());
    testkit::gui::Click(*open, {5.0f, 5.0f});
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->getBounds(), page->getParentComponent()->getLocalBounds()) << "the page covers the panel";
    ASSERT_NE(browser->GetResultList(), nullptr);
    EXPECT_EQ(RowNames(*browser), FactoryPresetNames(Product()));

    testkit::gui::Click(*close, {5.0f, 5.0f});
    EXPECT_FALSE(page->isVisible());
}

TEST_F(ProductBrowserPage, ARowClickLoadsItsPresetIntoThePlugIn)
{
    ASSERT_NE(OpenEditor(), nullptr);
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowser*>(mBuilder->FindComponent("Browser"));
    ASSERT_NE(browser, nullptr) << mBuilder->GetLastError();
    testkit::gui::Click(*mBuilder->FindComponent("BrowserOpen"), {5.0f, 5.0f});
    auto& list = *browser->GetResultList();
    ASSERT_GE(list.GetRowCount(), 2);

    // Two rows one after the other, so that the second load changes what the first set.
    for (const int row : {0, 1})
    {
        const std::string name = list.GetText(row, 0);
        const JuceVelmoraLib::PresetListEntry entry =
            mBrowserController->GetModel().GetResultList()[static_cast<size_t>(row)];
        JuceVelmoraLib::PresetData record;
        ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetFile(entry.mFilePath, record, 0)) << entry.mFilePath;

        testkit::gui::Click(list, {static_cast<float>(list.getWidth()) / 2.0f,
                                   (static_cast<float>(row) + 0.5f) * static_cast<float>(list.RowHeight())});
        JuceVelmoraLib::IPresetManager* presets = mBrowserController->GetPresetManager();
        ASSERT_NE(presets, nullptr);
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return presets->GetCurrentPreset().mId.mName == name; }))
            << "row " << row << " did not load " << name;
        EXPECT_EQ(list.GetSelectedRows(), std::vector<std::int32_t> {row});

        // The plug-in's parameters hold the preset's stored values.
        int compared = 0;
        for (const auto& [parameter, value] : record.mParamValues)
        {
            const WrapperLib::ParamId id = mController->IdOf(parameter);
            if (id == WrapperLib::kNoParamId)
                continue;
            EXPECT_NEAR(mController->getParamNormalized(id), value, 1e-4) << name << ": " << parameter;
            ++compared;
        }
        EXPECT_GT(compared, 10) << name;
    }
}
