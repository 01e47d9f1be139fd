#pragma once

// The images of the product GUI, drawn with the toolkit's software renderer at 1x (folder "100%") and 2x (folder
// "200%"), the same bytes on every run.

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <string>
#include <vector>

namespace assets
{
struct Asset
{
    std::string path; // relative to the images folder, '/' separated
    juce::MemoryBlock bytes;
};

// Frame count of the knob strip; the GUI names it in the file name.
constexpr int kKnobFrames = 64;
// Design size of a knob frame and of the drive section's top image, in 1x pixels.
constexpr int kKnobSize = 72;
constexpr int kDriveTopWidth = 540;
constexpr int kDriveTopHeight = 190;

// One knob frame: value from 0 (pointer at 7 o'clock) to 1 (5 o'clock), drawn at the given pixel scale.
juce::Image PaintKnob(float value, int scale);
// The drive section's frame drawn over its visualiser: shaded edges around a clear middle.
juce::Image PaintDriveTop(int scale);

// Every asset, in a fixed order.
std::vector<Asset> MakeProductAssets();

// Writes the assets under the folder; false with the failing file in report.
bool WriteAssets(const std::vector<Asset>& assets, const std::filesystem::path& folder, std::string& report);
// True when every asset's file under the folder holds exactly its bytes and the scale folders hold no other file;
// otherwise false with one line per difference in report.
bool CheckAssets(const std::vector<Asset>& assets, const std::filesystem::path& folder, std::string& report);
} // namespace assets
