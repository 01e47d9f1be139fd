#pragma once

// Golden images: a painted image compared with a committed PNG, channel by channel within a tolerance, with a
// small share of pixels allowed to differ more (anti-aliased edges). With ZORVEK_REGENERATE_GOLDENS set in the
// environment the image is written as the new golden instead (the "regenerate_goldens" target does this). A
// mismatch writes the painted image beside the test's working folder for a look.

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testkit::gui
{
struct GoldenTolerance
{
    // Largest difference of one channel that still counts as equal.
    int channel = 8;
    // Share of pixels that may differ more.
    double badShare = 0.005;
};

inline bool RegeneratingGoldens()
{
    const char* flag = std::getenv("ZORVEK_REGENERATE_GOLDENS");
    return flag != nullptr && *flag != '\0' && std::string(flag) != "0";
}

inline bool WriteGoldenPng(const juce::Image& image, const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    const juce::File file(juce::String(path.string()));
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
}

inline ::testing::AssertionResult MatchesGolden(const juce::Image& painted, const std::filesystem::path& golden,
                                                GoldenTolerance tolerance = {})
{
    const juce::Image image = painted.convertedToFormat(juce::Image::ARGB);
    if (RegeneratingGoldens())
    {
        if (!WriteGoldenPng(image, golden))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess() << "regenerated " << golden;
    }
    const juce::Image expected =
        juce::ImageFileFormat::loadFrom(juce::File(juce::String(golden.string()))).convertedToFormat(juce::Image::ARGB);
    if (!expected.isValid())
        return ::testing::AssertionFailure() << "no golden " << golden << ": build the regenerate_goldens target";
    if (expected.getBounds() != image.getBounds())
        return ::testing::AssertionFailure()
               << golden.filename() << ": size " << image.getWidth() << "x" << image.getHeight() << ", golden "
               << expected.getWidth() << "x" << expected.getHeight();
    const juce::Image::BitmapData a(image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(expected, juce::Image::BitmapData::readOnly);
    long bad = 0;
    int worst = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Premultiplied bytes: a faint pixel's colour may round differently through the PNG and still
            // look the same.
            const juce::uint8* p = a.getPixelPointer(x, y);
            const juce::uint8* q = b.getPixelPointer(x, y);
            int d = 0;
            for (int c = 0; c < 4; ++c)
                d = std::max(d, std::abs(static_cast<int>(p[c]) - static_cast<int>(q[c])));
            worst = std::max(worst, d);
            if (d > tolerance.channel)
                ++bad;
        }
    const long allowed = static_cast<long>(tolerance.badShare * image.getWidth() * image.getHeight());
    if (bad <= allowed)
        return ::testing::AssertionSuccess();
    const std::filesystem::path actual = std::filesystem::current_path() / (golden.stem().string() + ".actual.png");
    WriteGoldenPng(image, actual);
    return ::testing::AssertionFailure() << golden.filename() << ": " << bad << " pixels differ by more than "
                                         << tolerance.channel << " (allowed " << allowed << ", worst " << worst
                                         << "); painted image in " << actual;
}
} // namespace testkit::gui
