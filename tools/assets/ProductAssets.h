#pragma once

// The images of the product GUI, drawn with the toolkit's software renderer at 1x (folder "100%") and 2x (folder
// "200%"), and the 2x ones scaled to 1.25x (folder "125%"), the same bytes on every run.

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

// Design sizes, in 1x pixels, of the panel's other images.
struct Size
{
    int width;
    int height;
};
constexpr Size kPanelSize {1200, 760};
// The header band at the panel's top, drawn into the panel's image.
constexpr int kHeaderHeight = 104;
constexpr Size kVoiceSectionSize {1120, 160};
constexpr Size kStepsSectionSize {1120, 250};
// The lower pages: each effect slot and the pattern's controls.
constexpr Size kPageSize {540, 190};
constexpr Size kSwitchSize {40, 64};
constexpr Size kLampButtonSize {78, 26};
constexpr Size kGateKeySize {16, 18};
constexpr Size kStepKeySize {20, 18};
constexpr Size kStepCellSize {57, 46};
constexpr Size kSplashSize {440, 300};
constexpr int kStepCount = 16;

// One knob frame: value from 0 (pointer at 7 o'clock) to 1 (5 o'clock), drawn at the given pixel scale.
juce::Image PaintKnob(float value, int scale);
// The drive section's frame drawn over its visualiser: shaded edges around a middle veiled in the section's colour.
juce::Image PaintDriveTop(int scale);

// The panel with its header band; a section's or page's rounded background of the given size.
juce::Image PaintPanel(int scale);
juce::Image PaintSection(Size size, int scale);
// The pattern's On switch: a lever, down and dark or up with its power glyph lit.
juce::Image PaintSwitch(bool on, int scale);
// A push button with a lamp on its left, lit while the button is on.
juce::Image PaintLampButton(bool lit, int scale);
// A step's gate key, a lamp dark or lit; its accent and slide keys, dark with a dim mark or lit in their colour.
enum class StepKey
{
    Gate,
    Accent,
    Slide
};
juce::Image PaintStepKey(StepKey key, bool lit, int scale);
// The cell behind step 1 to 16's controls: steps grouped by four, the first of each group marked.
juce::Image PaintStepCell(int step, int scale);
// The about box's backdrop: the product's colours, a filter curve and a saw wave behind its texts.
juce::Image PaintSplash(int scale);

// One image file before it is encoded: a PNG file's picture, or a strip's frames (a path ending in ".astr").
struct Picture
{
    std::string path;
    std::vector<juce::Image> frames;
};
// The images above for one scale, with their paths under the scale's folder.
void AddPanelPictures(std::vector<Picture>& pictures, const std::string& folder, int scale);

// The 1.25x set: the 2x pictures at 0.625, as the editor's 125 % size drew them from the 2x set.
constexpr float kFromDoubleTo125 = 0.625f;
// The picture drawn scaled by factor (with the editor's resampling) onto a clear picture of its size times the
// factor, rounded to whole pixels.
juce::Image ScaledPicture(const juce::Image& picture, float factor);

// Every asset, in a fixed order.
std::vector<Asset> MakeProductAssets();

// Writes the assets under the folder; false with the failing file in report.
bool WriteAssets(const std::vector<Asset>& assets, const std::filesystem::path& folder, std::string& report);
// True when every asset's file under the folder holds exactly its bytes and the scale folders hold no other file;
// otherwise false with one line per difference in report.
bool CheckAssets(const std::vector<Asset>& assets, const std::filesystem::path& folder, std::string& report);
} // namespace assets
