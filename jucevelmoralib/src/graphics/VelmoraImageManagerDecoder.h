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

// The whole file decoded; null when it cannot be read or decoded.
juce::Image DecodeFile(const juce::File& file);
} // namespace JuceVelmoraLib::ImageDecoder
