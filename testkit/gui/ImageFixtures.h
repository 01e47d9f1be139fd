#pragma once

// Image files for widget tests: a fresh resources folder that the image manager searches, with strips written
// as ".astr" files or as numbered PNG frames (name + N + extension), and solid or drawn frames to put in them.
// The image manager is made fresh for the fixture and destroyed with it.

#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"

#include "basictools/Resources.h"
#include "testkit/TempDir.h"
#include "testkit/gui/ImageStripWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace testkit::gui
{
class ImageFixtures
{
public:
    ImageFixtures()
    {
        JuceVelmoraLib::VelmoraImageManager::Destroy();
        juce::ImageCache::releaseUnusedImages();
        std::filesystem::create_directories(mResources);
        Velmora::Resources::GetInstance()->AddNewResourcesPath(mResources.string());
    }
    ~ImageFixtures()
    {
        JuceVelmoraLib::VelmoraImageManager::Destroy();
        juce::ImageCache::releaseUnusedImages();
    }
    ImageFixtures(const ImageFixtures&) = delete;
    ImageFixtures& operator=(const ImageFixtures&) = delete;

    static juce::Image Solid(juce::Colour colour, int width, int height)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        image.clear(image.getBounds(), colour);
        return image;
    }
    // A transparent frame with what the function draws on it.
    static juce::Image Drawn(int width, int height, const std::function<void(juce::Graphics&)>& draw)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::Graphics g(image);
        draw(g);
        return image;
    }

    // One PNG file below the resources folder; returns the name to give the GUI (relative to the folder).
    std::string WritePng(const std::string& name, const juce::Image& image) const
    {
        juce::PNGImageFormat png;
        WriteBytes(mResources / name, EncodeImage(image, png));
        return name;
    }
    // A ".astr" strip of PNG frames with the first frame's size in its header.
    std::string WriteStrip(const std::string& name, const std::vector<juce::Image>& frames) const
    {
        WriteBytes(mResources / name, JuceVelmoraLib::Filmstrip::MakePngStrip(frames));
        return name;
    }
    // Numbered frames: "meter.png" becomes meter1.png, meter2.png, ...; returns "meter.png".
    std::string WriteFrames(const std::string& name, const std::vector<juce::Image>& frames) const
    {
        const std::filesystem::path path(name);
        const std::string stem = (path.parent_path() / path.stem()).string();
        for (size_t i = 0; i < frames.size(); ++i)
            WritePng(stem + std::to_string(i + 1) + path.extension().string(), frames[i]);
        return name;
    }

    const std::filesystem::path& Resources() const { return mResources; }

private:
    static void WriteBytes(const std::filesystem::path& path, const juce::MemoryBlock& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(static_cast<const char*>(bytes.getData()), static_cast<std::streamsize>(bytes.getSize()));
    }

    TempDir mDir;
    std::filesystem::path mResources = mDir.Path() / "product" / "resources";
};
} // namespace testkit::gui
