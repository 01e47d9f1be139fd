#include "jucevelmoralib/src/VelmoraImageManager.h"
#include "testkit/TempDir.h"
#include "tools/assets/ProductAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{
using assets::Asset;

const Asset& Find(const std::vector<Asset>& made, const std::string& path)
{
    for (const Asset& asset : made)
        if (asset.path == path)
            return asset;
    throw std::runtime_error("no asset " + path);
}

// Brightness of the pixel where the pointer ends at the value, in a frame of the given scale.
float PointerTip(const juce::Image& frame, float value, int scale)
{
    const float angle = (-0.75f + 1.5f * value) * 3.14159265f;
    const float size = static_cast<float>(assets::kKnobSize * scale);
    const float radius = size * 0.34f * 0.85f;
    const int x = static_cast<int>(size * 0.5f + radius * std::sin(angle));
    const int y = static_cast<int>(size * 0.5f - radius * std::cos(angle));
    return frame.getPixelAt(x, y).getBrightness();
}
} // namespace

TEST(ProductAssets, KnobStripsReadBackFrameByFrameAtBothScales)
{
    testkit::TempDir folder;
    std::string report;
    ASSERT_TRUE(assets::WriteAssets(assets::MakeProductAssets(), folder.Path(), report)) << report;
    for (int scale = 1; scale <= 2; ++scale)
    {
        const std::string strip =
            (folder.Path() / (scale == 1 ? "100%" : "200%") / "knob_64.astr").string();
        const juce::Image first = JuceVelmoraLib::VelmoraImageManager::ReadStripFrame(strip, 0);
        const juce::Image last = JuceVelmoraLib::VelmoraImageManager::ReadStripFrame(strip, assets::kKnobFrames - 1);
        ASSERT_TRUE(first.isValid() && last.isValid());
        EXPECT_EQ(first.getWidth(), assets::kKnobSize * scale);
        EXPECT_EQ(last.getHeight(), assets::kKnobSize * scale);
        EXPECT_FALSE(JuceVelmoraLib::VelmoraImageManager::ReadStripFrame(strip, assets::kKnobFrames).isValid());
        // Frame 1 is the bottom of the range: its pointer is at 7 o'clock, the last frame's at 5 o'clock.
        EXPECT_GT(PointerTip(first, 0.0f, scale), 0.7f);
        EXPECT_LT(PointerTip(first, 1.0f, scale), 0.4f);
        EXPECT_GT(PointerTip(last, 1.0f, scale), 0.7f);
        EXPECT_LT(PointerTip(last, 0.0f, scale), 0.4f);
        // The corners stay clear, so the panel shows around the knob.
        EXPECT_EQ(first.getPixelAt(0, 0).getAlpha(), 0);
    }
}

TEST(ProductAssets, TheDriveTopImageIsClearInTheMiddleAndDoubleSizedAt2x)
{
    const juce::Image small = assets::PaintDriveTop(1);
    const juce::Image large = assets::PaintDriveTop(2);
    EXPECT_EQ(small.getBounds(), juce::Rectangle<int>(0, 0, assets::kDriveTopWidth, assets::kDriveTopHeight));
    EXPECT_EQ(large.getBounds(), juce::Rectangle<int>(0, 0, 2 * assets::kDriveTopWidth, 2 * assets::kDriveTopHeight));
    EXPECT_EQ(small.getPixelAt(assets::kDriveTopWidth / 2, assets::kDriveTopHeight / 2).getAlpha(), 0);
    EXPECT_GT(small.getPixelAt(assets::kDriveTopWidth / 2, 4).getAlpha(), 100);
    EXPECT_EQ(small.getPixelAt(0, 0).getAlpha(), 0); // outside the rounded corner
}

TEST(ProductAssets, DrawingTwiceGivesTheSameBytes)
{
    const std::vector<Asset> once = assets::MakeProductAssets();
    const std::vector<Asset> twice = assets::MakeProductAssets();
    ASSERT_EQ(once.size(), twice.size());
    for (std::size_t i = 0; i < once.size(); ++i)
    {
        EXPECT_EQ(once[i].path, twice[i].path);
        EXPECT_TRUE(once[i].bytes == twice[i].bytes) << once[i].path;
    }
}

TEST(ProductAssets, TheCheckNamesEveryChangedMissingOrForeignFile)
{
    const std::vector<Asset> made = assets::MakeProductAssets();
    struct Case
    {
        const char* what;
        void (*spoil)(const std::filesystem::path&);
        const char* line;
    };
    const Case cases[] = {
        {"a byte changed by hand",
         [](const std::filesystem::path& f) {
             std::fstream file(f / "200%/drive_top.png", std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(100);
             file.put('\x7F');
         },
         "differs: 200%/drive_top.png"},
        {"a file removed", [](const std::filesystem::path& f) { std::filesystem::remove(f / "100%/knob_64.astr"); },
         "missing: 100%/knob_64.astr"},
        {"a file the tool does not make",
         [](const std::filesystem::path& f) { std::ofstream(f / "100%/old_knob_32.astr") << "x"; },
         "not made by the tool: 100%/old_knob_32.astr"},
    };
    for (const Case& c : cases)
    {
        testkit::TempDir folder;
        std::string report;
        ASSERT_TRUE(assets::WriteAssets(made, folder.Path(), report));
        ASSERT_TRUE(assets::CheckAssets(made, folder.Path(), report)) << report;
        c.spoil(folder.Path());
        EXPECT_FALSE(assets::CheckAssets(made, folder.Path(), report)) << c.what;
        EXPECT_EQ(report, std::string(c.line) + "\n") << c.what;
    }
}
