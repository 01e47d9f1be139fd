// SVG icons as the image manager reads them: a file gives a drawable or none, and a drawable, plain and tinted,
// paints into a small picture.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using JuceVelmoraLib::VelmoraImageManager;
    const std::string path = fuzz::WriteInput("icon.svg", data, size).string();
    // A fresh manager: drawables are cached by name.
    VelmoraImageManager::Destroy();
    VelmoraImageManager& images = *VelmoraImageManager::GetInstance();
    juce::Drawable* drawable = images.GetDrawable(path);
    if (drawable == nullptr)
        return 0;
    juce::Drawable* tinted = images.GetTintedDrawable(path, juce::Colours::red);
    if (tinted == nullptr)
        fuzz::Fail("a drawable without its tinted copy");
    juce::Image picture(juce::Image::ARGB, 24, 24, true);
    juce::Graphics g(picture);
    drawable->drawWithin(g, {0.0f, 0.0f, 24.0f, 24.0f}, juce::RectanglePlacement::centred, 1.0f);
    tinted->drawWithin(g, {2.0f, 2.0f, 20.0f, 20.0f}, juce::RectanglePlacement::stretchToFit, 0.5f);
    return 0;
}
