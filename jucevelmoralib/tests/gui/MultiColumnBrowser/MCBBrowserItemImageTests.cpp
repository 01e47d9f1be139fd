/*
 * Checks which image and icon files a browser item picks for its text. ItemImages writes small
 * PNGs into a resource folder and holds an item template; Item() clones that template, marks the
 * clone as factory or not and lets it create its icons. The template's icon child is resolved by
 * UpdateAfterChildrenLoading, which therefore runs before the first Item() call. Later changes to
 * the template, such as a conversion file, show in the items cloned afterwards.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserItem.h"

#include "testkit/gui/ImageFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using JuceVelmoraLib::MCBBrowserItem;

namespace
{
struct ItemImages
{
    ItemImages()
    {
        const juce::Image solid = testkit::gui::ImageFixtures::Solid(juce::Colours::red, 4, 4);
        // Two of these files lie outside img/browser: "../../x" would reach x_off.png and "../x"
        // would reach img/x_off.png, so a refused text cannot be mistaken for a missing file.
        for (const char* name : {"img/browser/warm pad_off.png", "img/browser/warm pad_on.png",
                                 "img/browser/warm_off.png", "x_off.png", "img/x_off.png"})
            images.WritePng(name, solid);
        itemTemplate.setBounds(0, 0, 100, 20);
        itemTemplate.mImageFolder = "img/browser";
        itemTemplate.mImageExtension = ".png";
        itemTemplate.mImageIsBackground = true;
        itemTemplate.mIconFolder = "icons";
        auto icon = std::make_unique<JuceVelmoraLib::DeclarativeUI::SmartComponent>("t_ItemIcon");
        icon->setBounds(0, 0, 16, 16);
        itemTemplate.AddNamedChild(icon.release());
    }
    std::unique_ptr<MCBBrowserItem> Item(const std::string& text, bool factory)
    {
        auto item = std::unique_ptr<MCBBrowserItem>(dynamic_cast<MCBBrowserItem*>(itemTemplate.Clone(text).release()));
        // The flag has to be set before CreateIcons, because a factory item without a listed icon
        // gets the default one there.
        item->mIsFactory = factory;
        item->CreateIcons(itemTemplate, true, false);
        return item;
    }

    testkit::gui::ImageFixtures images;
    MCBBrowserItem itemTemplate {"t", nullptr, "Declared_Template"};
};
} // namespace

TEST(MCBBrowserItemImages, ImagesAndIconsComeFromTheLowerCaseTextOrTheConversionFile)
{
    ItemImages fixture;
    fixture.itemTemplate.UpdateAfterChildrenLoading();
    ASSERT_NE(fixture.itemTemplate.mItemIconTemplate, nullptr);

    auto warm = fixture.Item("Warm Pad", false);
    // The path is built from folder, lower-case text, state suffix and extension, so "Warm Pad"
    // gives img/browser/warm pad_off.png.
    EXPECT_NE(warm->GetImagePath("img-off").find("img/browser/warm pad_off.png"), std::string::npos);
    // A missing hover image falls back to the plain one.
    EXPECT_EQ(warm->GetImagePath("img-hover-off"), warm->GetImagePath("img-off"));
    EXPECT_EQ(warm->GetImagePath("img-pre-selected"), warm->GetImagePath("img-on"));
    ASSERT_NE(warm->mItemIcon, nullptr);
    EXPECT_EQ(warm->mItemIcon->getName(), "tmp_ItemIcon");

    // Conversion lines map the lower-case text to an image base and an icon; keys with capitals never match.
    const auto& folder = fixture.images.Resources();
    std::filesystem::create_directories(folder / "icons");
    for (const char* icon : {"icons/padicon.svg", "icons/velmora.svg"})
        std::ofstream(folder / icon) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)";
    // The fields are key, image base and icon name. The key with capitals is stored as it stands,
    // but a lookup with the lower-case text misses it.
    std::ofstream(folder / "conversion.txt") << "warm pad;warm;padicon\nWarm Pad;other;x\nshort;line\n";
    fixture.itemTemplate.ReadConversionFile((folder / "conversion.txt").string());
    EXPECT_EQ(fixture.itemTemplate.mImageNames.count("Warm Pad"), 1u);
    auto converted = fixture.Item("Warm Pad", true);
    EXPECT_NE(converted->GetImagePath("img-off").find("img/browser/warm_off.png"), std::string::npos);
    EXPECT_NE(converted->mItemIcon->GetImagePath("bg-image").find("icons/padicon.svg"), std::string::npos);
    // A factory item without a listed icon shows the default one, unless told not to.
    EXPECT_NE(fixture.Item("Other", true)->mItemIcon->GetImagePath("bg-image").find("icons/velmora.svg"),
              std::string::npos);
    fixture.itemTemplate.mUseDefaultFactoryIcon = false;
    EXPECT_FALSE(fixture.Item("Other", true)->mItemIcon->HasImage("bg-image"));
}

TEST(MCBBrowserItemImages, ATextThatLeavesTheImageFolderLoadsNothing)
{
    ItemImages fixture;
    fixture.itemTemplate.UpdateAfterChildrenLoading();
    for (const char* text : {"../../x", "../x", "a/../../x", "..", "/x"})
    {
        auto item = fixture.Item(text, false);
        EXPECT_FALSE(item->HasImage("img-off")) << text;
        EXPECT_FALSE(item->HasImage("img-on")) << text;
        // An escaping text gets no icon component either, whereas "Warm Pad" has one even without
        // a conversion line.
        EXPECT_EQ(item->mItemIcon, nullptr) << text;
    }
    // Plain names still load.
    EXPECT_TRUE(fixture.Item("Warm Pad", false)->HasImage("img-off"));
}
