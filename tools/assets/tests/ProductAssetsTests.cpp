/*
 * Tests the image tool from its drawn pixels to its files on disk. Some tests call the painters
 * directly and probe single pixels whose place follows from the drawing's geometry; others build
 * the whole asset list, write it to a temporary folder and read it back with the library's strip
 * reader or the toolkit's PNG loader. The last ones cover what the byte comparison rests on: two
 * runs give equal bytes, and a spoiled folder gives exactly one report line. Probe points and size
 * tables repeat the design in 1x pixels, so they have to follow a change to the pictures.
 */
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"
#include "testkit/TempDir.h"
#include "tools/assets/Palette.h"
#include "tools/assets/ProductAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>

namespace
{
using assets::Asset;

// Brightness of the pixel where the pointer ends at the value, in a frame of the given scale.
float PointerTip(const juce::Image& frame, float value, int scale)
{
    // The angle is clockwise from 12 o'clock, hence sine for x and minus cosine for y. At 1x and
    // value 0 it is -135 degrees with a radius of about 20.8, which gives pixel (21, 50).
    const float angle = (-0.75f + 1.5f * value) * 3.14159265f;
    const float size = static_cast<float>(assets::kKnobSize * scale);
    // 0.34 is the skirt's radius as PaintKnob draws it. At 0.85 of it the probe lies outside the
    // cap, short of the pointer's end at 0.93 and just inside the notches that start at 0.86, so
    // without the pointer it meets the dark skirt.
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
        // The 64 in the name is written out, so a new kKnobFrames needs a new name here as well.
        const std::string strip = (folder.Path() / (scale == 1 ? "100%" : "200%") / "knob_64.astr").string();
        const juce::Image first = JuceVelmoraLib::VelmoraImageManager::ReadStripFrame(strip, 0);
        const juce::Image last = JuceVelmoraLib::VelmoraImageManager::ReadStripFrame(strip, assets::kKnobFrames - 1);
        ASSERT_TRUE(first.isValid() && last.isValid());
        EXPECT_EQ(first.getWidth(), assets::kKnobSize * scale);
        EXPECT_EQ(last.getHeight(), assets::kKnobSize * scale);
        // Frames are numbered from 0, so kKnobFrames is the first index past the end and must give
        // an invalid image.
        EXPECT_FALSE(JuceVelmoraLib::VelmoraImageManager::ReadStripFrame(strip, assets::kKnobFrames).isValid());
        // Frame 1 is the bottom of the range: its pointer is at 7 o'clock, the last frame's at 5 o'clock.
        EXPECT_GT(PointerTip(first, 0.0f, scale), 0.7f);
        // Each frame is also probed at the opposite end of the sweep; a bright tip alone would not
        // show that the pointer is absent there.
        EXPECT_LT(PointerTip(first, 1.0f, scale), 0.4f);
        EXPECT_GT(PointerTip(last, 1.0f, scale), 0.7f);
        EXPECT_LT(PointerTip(last, 0.0f, scale), 0.4f);
        // The corners stay clear, so the panel shows around the knob.
        EXPECT_EQ(first.getPixelAt(0, 0).getAlpha(), 0);
    }
}

// The middle lets a quarter of the visualiser's colour through a veil of the sections' colour.
TEST(ProductAssets, TheDriveTopImageVeilsTheMiddleInTheSectionsColourAndIsDoubleSizedAt2x)
{
    const juce::Image small = assets::PaintDriveTop(1);
    const juce::Image large = assets::PaintDriveTop(2);
    EXPECT_EQ(small.getBounds(), juce::Rectangle<int>(0, 0, assets::kDriveTopWidth, assets::kDriveTopHeight));
    EXPECT_EQ(large.getBounds(), juce::Rectangle<int>(0, 0, 2 * assets::kDriveTopWidth, 2 * assets::kDriveTopHeight));
    // The centre, (270, 95) at 1x, lies clear of the shaded bands along the edges, so it shows the
    // veil alone.
    const juce::Colour middle = small.getPixelAt(assets::kDriveTopWidth / 2, assets::kDriveTopHeight / 2);
    // An alpha of 0.75 is 191.25 of 255. The tolerance of 2 leaves room for rounding, also in the
    // colour channels, which lose a little when stored premultiplied.
    EXPECT_NEAR(middle.getAlpha(), 191, 2);
    EXPECT_NEAR(middle.getRed(), assets::kSectionColour.getRed(), 2);
    EXPECT_NEAR(middle.getGreen(), assets::kSectionColour.getGreen(), 2);
    EXPECT_NEAR(middle.getBlue(), assets::kSectionColour.getBlue(), 2);
    // Row 4 has the top band's shading and the glint over the veil, so less of what lies behind
    // shows through than in the middle.
    EXPECT_GT(small.getPixelAt(assets::kDriveTopWidth / 2, 4).getAlpha(), middle.getAlpha());
    EXPECT_EQ(small.getPixelAt(0, 0).getAlpha(), 0); // outside the rounded corner
}

// Every image decodes at its design size times its folder's scale (1.25x rounded to whole pixels); a strip holds as
// many frames as the number its name ends with, each of the header's size.
TEST(ProductAssets, EveryImageHasItsDesignSizeAtEachScaleAndEveryStripTheFrameCountOfItsName)
{
    // Keyed by file name without its folder, since a name has the same design size in each scale
    // folder. A picture added to the tool needs an entry here.
    const std::map<std::string, assets::Size> designs = {
        {"knob_64.astr", {assets::kKnobSize, assets::kKnobSize}},
        {"drive_top.png", {assets::kDriveTopWidth, assets::kDriveTopHeight}},
        {"panel.png", assets::kPanelSize},
        {"section_voice.png", assets::kVoiceSectionSize},
        {"section_steps.png", assets::kStepsSectionSize},
        {"page.png", assets::kPageSize},
        {"switch_2.astr", assets::kSwitchSize},
        {"button_2.astr", assets::kLampButtonSize},
        {"led_gate_2.astr", assets::kGateKeySize},
        {"led_accent_2.astr", assets::kStepKeySize},
        {"led_slide_2.astr", assets::kStepKeySize},
        {"step_cell_16.astr", assets::kStepCellSize},
        {"splash.png", assets::kSplashSize},
    };
    testkit::TempDir folder;
    std::string report;
    const std::vector<Asset> made = assets::MakeProductAssets();
    ASSERT_TRUE(assets::WriteAssets(made, folder.Path(), report)) << report;
    // Thirteen names in three folders make 39 assets.
    ASSERT_EQ(made.size(), 3 * designs.size());
    for (const Asset& asset : made)
    {
        const std::string name = asset.path.substr(asset.path.find('/') + 1);
        // rfind with position 0 can match only at the start, which makes it a prefix test; what is
        // neither 200% nor 125% counts as 1x.
        const double scale = asset.path.rfind("200%/", 0) == 0 ? 2.0 : asset.path.rfind("125%/", 0) == 0 ? 1.25 : 1.0;
        ASSERT_EQ(designs.count(name), 1u) << asset.path;
        const assets::Size design = designs.at(name);
        // Rounding as in ScaledPicture: the gate key's height of 18 gives 22.5 at 1.25x and is
        // expected as 23.
        const juce::Rectangle<int> expected(0, 0, static_cast<int>(std::lround(design.width * scale)),
                                            static_cast<int>(std::lround(design.height * scale)));
        const std::string file = (folder.Path() / asset.path).string();
        // PNG files are decoded straight from the asset's bytes, while strips go through the file
        // written above because the strip reader takes a path.
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".astr") != 0)
        {
            EXPECT_EQ(juce::ImageFileFormat::loadFrom(asset.bytes.getData(), asset.bytes.getSize()).getBounds(),
                      expected)
                << asset.path;
            continue;
        }
        const auto size = JuceVelmoraLib::VelmoraImageManager::ReadImageFileSize(file);
        ASSERT_TRUE(size.has_value()) << asset.path;
        EXPECT_EQ(juce::Rectangle<int>(0, 0, size->width, size->height), expected) << asset.path;
        // stoi stops at the first character that is no digit: "step_cell_16.astr" leaves "16.astr"
        // after the last underscore and gives 16.
        const unsigned frames = static_cast<unsigned>(std::stoi(name.substr(name.rfind('_') + 1)));
        for (unsigned frame = 0; frame < frames; ++frame)
            EXPECT_EQ(JuceVelmoraLib::VelmoraImageManager::ReadStripFrame(file, frame).getBounds(), expected)
                << asset.path << " frame " << frame;
        // Reading one frame past the number in the name has to fail, or the strip would hold more
        // frames than it says.
        EXPECT_FALSE(JuceVelmoraLib::VelmoraImageManager::ReadStripFrame(file, frames).isValid()) << asset.path;
    }
}

// The 125 % size draws its own set unscaled: the same pixels as it drew from the 2x set scaled at 0.625.
TEST(ProductAssets, The125SetHoldsWhatThe125SizeDrewFromThe2xSet)
{
    testkit::TempDir folder;
    std::string report;
    ASSERT_TRUE(assets::WriteAssets(assets::MakeProductAssets(), folder.Path(), report)) << report;
    // A negative frame stands for a plain PNG; zero and above pick a frame of a strip.
    const auto read = [&](const std::string& set, const std::string& name, int frame) {
        const std::string file = (folder.Path() / set / name).string();
        return frame < 0 ? juce::ImageFileFormat::loadFrom(juce::File(file))
                         : JuceVelmoraLib::VelmoraImageManager::ReadStripFrame(file, static_cast<std::uint32_t>(frame));
    };
    // These pictures scale to whole pixels, which the exact 8 to 5 test below needs. A step cell
    // would not do: its 2x width of 114 gives 71.25, rounded to 71.
    const std::pair<const char*, int> pictures[] = {
        {"panel.png", -1}, {"section_voice.png", -1}, {"knob_64.astr", 40}, {"switch_2.astr", 1}};
    for (const auto& [name, frame] : pictures)
    {
        const juce::Image doubled = read("200%", name, frame);
        const juce::Image own = read("125%", name, frame);
        ASSERT_TRUE(doubled.isValid() && own.isValid()) << name;
        // The ratio 0.625 is 5 / 8, tested in whole numbers: the panel's 1500 * 8 equals 2400 * 5.
        ASSERT_EQ(own.getWidth() * 8, doubled.getWidth() * 5) << name;
        juce::Image drawn(juce::Image::ARGB, own.getWidth(), own.getHeight(), true, juce::SoftwareImageType());
        {
            // The scope ends the graphics context before the pixels are read.
            juce::Graphics g(drawn);
            g.addTransform(juce::AffineTransform::scale(assets::kFromDoubleTo125));
            JuceVelmoraLib::DrawImageInArea(g, doubled, doubled.getBounds().toFloat());
        }
        const juce::Image::BitmapData a(own, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b(drawn, juce::Image::BitmapData::readOnly);
        // Keeps the largest difference of a single byte, not an average, so one wrong pixel is
        // enough to fail.
        int worst = 0;
        for (int y = 0; y < own.getHeight(); ++y)
            for (int x = 0; x < own.getWidth() * 4; ++x)
                worst = std::max(worst, std::abs(int(a.getLinePointer(y)[x]) - int(b.getLinePointer(y)[x])));
        // Only the files' unpremultiplied pixels round a translucent pixel, by 2 at most once premultiplied.
        EXPECT_LE(worst, 2) << name;
    }
}

// The second frame of each two-state strip is its lit look: brighter where its lamp or key face is; the step
// cells mark the first step of each group of four in amber.
TEST(ProductAssets, TheLitFramesLightTheirLampsAndTheFirstStepOfEachGroupIsMarked)
{
    // The painters are held as plain function pointers. PaintStepKey takes a key as well, so
    // lambdas without captures fix the key and give it the same signature.
    struct Case
    {
        const char* what;
        juce::Image (*paint)(bool lit, int scale);
        juce::Point<int> lamp; // in 1x pixels
    };
    const Case cases[] = {
        {"the On switch's power glyph", assets::PaintSwitch, {20, 15}},
        {"the bypass button's lamp", assets::PaintLampButton, {11, 13}},
        {"the gate key", [](bool lit, int s) { return assets::PaintStepKey(assets::StepKey::Gate, lit, s); }, {8, 8}},
        {"the accent key",
         [](bool lit, int s) { return assets::PaintStepKey(assets::StepKey::Accent, lit, s); },
         {10, 8}},
        {"the slide key",
         [](bool lit, int s) { return assets::PaintStepKey(assets::StepKey::Slide, lit, s); },
         {10, 8}},
    };
    for (const Case& c : cases)
        for (int scale = 1; scale <= 2; ++scale)
        {
            // The same spot is probed at both scales by multiplying its 1x position: the glyph at
            // (20, 15) is read at (40, 30) in the 2x picture.
            const float off = c.paint(false, scale).getPixelAt(c.lamp.x * scale, c.lamp.y * scale).getBrightness();
            const float on = c.paint(true, scale).getPixelAt(c.lamp.x * scale, c.lamp.y * scale).getBrightness();
            // The margin of 0.3 asks for a clearly visible change, not just a slightly different
            // shade.
            EXPECT_GT(on, off + 0.3f) << c.what << " at " << scale << "x";
        }
    // The switch's lever moves up when on: its cap covers the slot's lower end only when off.
    EXPECT_GT(assets::PaintSwitch(false, 1).getPixelAt(20, 51).getBrightness(),
              assets::PaintSwitch(true, 1).getPixelAt(20, 51).getBrightness() + 0.1f);

    for (int step = 1; step <= assets::kStepCount; ++step)
    {
        // The group mark reaches the cell's top row, so one pixel there tells a marked cell from a
        // plain one; strong red with little blue counts as amber.
        const juce::Colour mark = assets::PaintStepCell(step, 1).getPixelAt(10, 0);
        const bool amber = mark.getRed() > 200 && mark.getBlue() < 120;
        // Steps count from 1, so the marked ones are 1, 5, 9 and 13. Comparing both ways also
        // catches a mark on a step that should have none.
        EXPECT_EQ(amber, step % 4 == 1) << "step " << step;
    }
}

// Around the rounded corners of the sections, pages and the about box's backdrop the panel shows through.
TEST(ProductAssets, RoundedImagesAreClearOutsideTheirCornersAndOpaqueInside)
{
    const std::pair<const char*, juce::Image> images[] = {
        {"voice", assets::PaintSection(assets::kVoiceSectionSize, 2)},
        {"steps", assets::PaintSection(assets::kStepsSectionSize, 2)},
        {"page", assets::PaintSection(assets::kPageSize, 2)},
        {"splash", assets::PaintSplash(2)},
    };
    // Two opposite corners stand for the four; the centre must be fully opaque, unlike the drive
    // section's veiled image.
    for (const auto& [what, image] : images)
    {
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << what;
        EXPECT_EQ(image.getPixelAt(image.getWidth() - 1, image.getHeight() - 1).getAlpha(), 0) << what;
        EXPECT_EQ(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 255) << what;
    }
    const juce::Image panel = assets::PaintPanel(1);
    // The panel has nothing behind it to show, so it is opaque right into its corner.
    EXPECT_EQ(panel.getPixelAt(0, 0).getAlpha(), 255);
    // Row 52 is the middle of the header band and row 124 is 20 rows below its end, both in the
    // same column.
    EXPECT_LT(panel.getPixelAt(600, assets::kHeaderHeight / 2).getBrightness(),
              panel.getPixelAt(600, assets::kHeaderHeight + 20).getBrightness())
        << "the header band is darker than the panel";
}

// The --check option compares byte for byte, so a drawing or encoding that varied between runs
// would report differences in unchanged images.
TEST(ProductAssets, DrawingTwiceGivesTheSameBytes)
{
    const std::vector<Asset> once = assets::MakeProductAssets();
    const std::vector<Asset> twice = assets::MakeProductAssets();
    ASSERT_EQ(once.size(), twice.size());
    for (std::size_t i = 0; i < once.size(); ++i)
    {
        // Comparing by index also fixes the order of the list, not only its contents.
        EXPECT_EQ(once[i].path, twice[i].path);
        EXPECT_TRUE(once[i].bytes == twice[i].bytes) << once[i].path;
    }
}

TEST(ProductAssets, TheCheckNamesEveryChangedMissingOrForeignFile)
{
    const std::vector<Asset> made = assets::MakeProductAssets();
    // Each case pairs one kind of damage with the only report line it may cause.
    struct Case
    {
        const char* what;
        void (*spoil)(const std::filesystem::path&);
        const char* line;
    };
    const Case cases[] = {
        {"a byte changed by hand",
         [](const std::filesystem::path& f) {
             // Opening for both reading and writing keeps the file's content, so one byte is
             // replaced and the length stays the same. The difference can then be found only by
             // comparing contents. The case needs a byte at offset 100 that is not 0x7F already.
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
        // A new folder for each case keeps one case's damage out of the next.
        testkit::TempDir folder;
        std::string report;
        ASSERT_TRUE(assets::WriteAssets(made, folder.Path(), report));
        // The untouched folder has to pass first; this ties the failure below to the damage and
        // leaves the report empty for the exact comparison.
        ASSERT_TRUE(assets::CheckAssets(made, folder.Path(), report)) << report;
        c.spoil(folder.Path());
        EXPECT_FALSE(assets::CheckAssets(made, folder.Path(), report)) << c.what;
        // Equality, not a search, proves that the other files raised no line of their own.
        EXPECT_EQ(report, std::string(c.line) + "\n") << c.what;
    }
}
