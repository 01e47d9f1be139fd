#pragma once

// Decodes PNG, JPEG and GIF data that may be truncated or corrupt: an incomplete or undecodable image gives a
// null image, never a crash. (The toolkit's PNG and JPEG loaders return from libpng's and libjpeg's fatal
// error handlers, which those libraries do not allow, so such data must not reach them.)

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace JuceVelmoraLib::ImageDecoder
{
enum class Format
{
    Unknown,
    Png,
    Jpeg,
    Gif,
};

// The format the data starts with.
Format Recognise(const void* data, std::size_t size);

// The image, as an ARGB image; null when the data is no PNG, JPEG or GIF, or is incomplete or corrupt.
juce::Image Decode(const void* data, std::size_t size);

// PNG data decoded in two steps, so that the image can be made on one thread and filled on another: its size,
// false when the data is no PNG or is incomplete or corrupt; then the data decoded into an ARGB image of that
// size, false when it cannot be (the image's pixels are then undefined). Decode gives the same pixels.
bool ReadPngSize(const void* data, std::size_t size, int& width, int& height);
bool DecodePngInto(const void* data, std::size_t size, juce::Image& image);

// The whole file decoded; null when it cannot be read or decoded.
juce::Image DecodeFile(const juce::File& file);
} // namespace JuceVelmoraLib::ImageDecoder
