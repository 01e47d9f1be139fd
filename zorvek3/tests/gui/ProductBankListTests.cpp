// The browser's bank list with many user banks: at every GUI size its items stay inside the list's box (the
// TYPES and TAGS sections below it stay uncovered), the wheel scrolls it, and the last bank scrolled into view
// is chosen by a click.
#include "ProductEditorRig.h"

#include "basictools/ScopeExit.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetBrowser/SimpleFilledComponent.h"
#include "jucevelmoralib/tests/gui/FilledListItems.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The list's box in the browser's designed coordinates, and the browser's designed size.
const juce::Rectangle<int> kBanksBox(40, 160, 400, 360);
constexpr float kBrowserDesignWidth = 2240.0f;
constexpr float kBrowserDesignHeight = 1328.0f;

std::string Numbered(const char* word, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s %03d", word, n);
    return text;
}

// The banks "Bank 001" ... in the user's folder of the preset root, each holding one preset, "Line 001" ..., a
// copy of a factory preset, written before the library is populated.
class ProductBankList : public producttest::ProductEditorTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        JuceVelmoraLib::PresetData factory;
        ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetFile(
            producttest::ProductFolder() / "preset/Zorvek/Factory/Factory/Acid Line", factory, 0));
        for (int n = 1; n <= GetParam(); ++n)
        {
            JuceVelmoraLib::PresetData record = factory;
            record.mId.mName = Numbered("Line", n);
            record.mId.mPackName = Numbered("Bank", n);
            record.mId.mIsFactory = false;
            ASSERT_TRUE(JuceVelmoraLib::PresetData::WritePresetFile(
                UserFolder() / record.mId.mPackName / record.mId.mName, record));
        }
        producttest::ProductEditorTest::SetUp();
    }
    void TearDown() override
    {
        producttest::ProductEditorTest::TearDown();
        std::error_code ignored;
        for (int n = 1; n <= GetParam(); ++n)
            fs::remove_all(UserFolder() / Numbered("Bank", n), ignored);
    }
    static fs::path UserFolder() { return producttest::PresetRoot() / "Zorvek" / "User"; }

    // The part of a component that shows, in the browser's coordinates: its bounds cut by every parent's;
    // empty when it or a parent is hidden.
    static juce::Rectangle<int> ShownPart(juce::Component& component, juce::Component& browser)
    {
        if (!component.isVisible())
            return {};
        juce::Rectangle<int> shown = browser.getLocalArea(&component, component.getLocalBounds());
        for (juce::Component* p = component.getParentComponent(); p != nullptr && p != &browser;
             p = p->getParentComponent())
        {
            if (!p->isVisible())
                return {};
            shown = shown.getIntersection(browser.getLocalArea(p, p->getLocalBounds()));
        }
        return shown;
    }
    std::set<std::string> RowNames(JuceVelmoraLib::PresetBrowser& browser)
    {
        std::set<std::string> names;
        for (int row = 0; row < browser.GetResultList()->GetRowCount(); ++row)
            names.insert(browser.GetResultList()->GetText(row, 0));
        return names;
    }
};
} // namespace

TEST_P(ProductBankList, StaysInItsBoxAtEverySizeAndScrollsToTheLastBank)
{
    using JuceVelmoraLib::SimpleFilledComponent;
    ASSERT_NE(OpenEditor(), nullptr);
    const std::string size = mBuilder->GetContext().mCurrentResolution;
    const Velmora::ScopeExit restoreSize([&] { mBuilder->SetResolution(size); });
    testkit::gui::Click(*mBuilder->FindComponent("BrowserOpen"), {5.0f, 5.0f});
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowser*>(mBuilder->FindComponent("Browser"));
    auto* list = dynamic_cast<SimpleFilledComponent*>(mBuilder->FindComponent("List Packs Filter"));
    ASSERT_NE(browser, nullptr) << mBuilder->GetLastError();
    ASSERT_NE(list, nullptr);
    const auto count = static_cast<size_t>(GetParam());
    ASSERT_EQ(list->GetItemCount(), count + 1) << "the factory bank and the user banks";
    const std::vector<std::string> all = list->GetAllItems();
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).count(Numbered("Bank", GetParam())), 1u);

    for (const auto& resolution : mBuilder->GetContext().mResolutions)
    {
        SCOPED_TRACE(resolution.mName);
        mBuilder->SetResolution(resolution.mName);
        ctltest::PumpMessages();
        // The browser's places follow its size, which a display lower than the editor cuts in height; its
        // items' sizes follow the GUI's scale.
        const float scale = static_cast<float>(browser->getWidth()) / kBrowserDesignWidth;
        const float yScale = static_cast<float>(browser->getHeight()) / kBrowserDesignHeight;
        const juce::Rectangle<int> box = kBanksBox.toFloat()
                                             .transformedBy(juce::AffineTransform::scale(scale, yScale))
                                             .getSmallestIntegerContainer()
                                             .expanded(1);
        int shown = 0;
        for (size_t i = 0; i < list->GetItemCount(); ++i)
        {
            juce::Component& item = *list->GetItemButton(i);
            const juce::Rectangle<int> part = ShownPart(item, *browser);
            if (part.isEmpty())
                continue;
            ++shown;
            EXPECT_TRUE(box.contains(part))
                << "item " << i << " shows at " << part.toString() << " outside " << box.toString();
            // Items at the GUI's scale: as high as the designed 48 pixels scaled, as wide as the box.
            EXPECT_NEAR(item.getHeight(), 48 * scale, 1.0) << "item " << i;
            EXPECT_GE(part.getWidth(), box.getWidth() * 0.8) << "item " << i;
        }
        EXPECT_GT(shown, 3);
        // The types list, which sizes itself to its items, keeps its place after the size changes.
        juce::Component* types = mBuilder->FindComponent("List Types Filter");
        ASSERT_NE(types, nullptr);
        EXPECT_NEAR(types->getX(), 40 * scale, 2.0);
        EXPECT_NEAR(types->getY(), 580 * yScale, 2.0);
        EXPECT_NEAR(types->getWidth(), 192 * scale, 2.0);
        // A click on what lies below the list reaches no bank.
        for (const char* name : {"TypesTitle", "List Types Filter", "TagsTitle", "Liked Sounds Button"})
        {
            juce::Component* below = mBuilder->FindComponent(name);
            ASSERT_NE(below, nullptr) << name;
            const juce::Point<int> at = browser->getLocalArea(below, below->getLocalBounds()).getCentre();
            juce::Component* hit = browser->getComponentAt(at);
            EXPECT_FALSE(hit == list || list->isParentOf(hit)) << name << " is covered by " << hit->getName();
        }
    }

    // At 100 %, the wheel over the list brings its end into view; a click on the last user bank shows its
    // preset.
    mBuilder->SetResolution(size);
    ctltest::PumpMessages();
    const juce::Point<int> centre = kBanksBox.getCentre() * browser->getWidth() / kBrowserDesignWidth;
    const auto wholly = [&](juce::Component& item) {
        return ShownPart(item, *browser).getHeight() == item.getHeight();
    };
    juce::Component& end = *list->GetItemButton(list->GetItemCount() - 1);
    for (int notch = 0; notch < 200 && !wholly(end); ++notch)
    {
        juce::Component* under = browser->getComponentAt(centre);
        ASSERT_NE(under, nullptr);
        testkit::gui::Wheel(*under, under->getLocalPoint(browser, centre).toFloat(), -0.25f);
    }
    ASSERT_TRUE(wholly(end)) << "the wheel does not reach the list's end";
    const std::string bank = Numbered("Bank", GetParam());
    const int index = testfixtures::ItemIndexNamed(*list, bank);
    ASSERT_GE(index, 0);
    auto& last = *list->GetItemButton(static_cast<size_t>(index));
    ASSERT_TRUE(wholly(last));
    const juce::Point<int> at = ShownPart(last, *browser).getCentre();
    ASSERT_EQ(browser->getComponentAt(at), &last);
    last.SetForcedHover(true);
    testkit::gui::Click(last, last.getLocalPoint(browser, at).toFloat());
    last.SetForcedHover(false);
    EXPECT_EQ(RowNames(*browser), std::set<std::string> {Numbered("Line", GetParam())});
}

INSTANTIATE_TEST_SUITE_P(Banks, ProductBankList, ::testing::Values(24, 101));
