#pragma once

// Writes ".astr" filmstrips (the layout of Filmstrip.h): the header, the table of frame offsets, then each
// frame's encoded image.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace JuceVelmoraLib::Filmstrip
{
// The strip's bytes with the given frame size in its header (whatever the frames' own sizes) and the encoded
// frames (whole PNG, JPEG or GIF files) laid out in order behind the table; the reserved word is 0. offsets, when
// given, receives each frame's offset.
juce::MemoryBlock MakeImageStrip(std::int32_t width, std::int32_t height, const std::vector<juce::MemoryBlock>& frames,
                                 std::vector<std::uint32_t>* offsets = nullptr);

// A strip of the images encoded as PNG, with the first image's size in its header (0 x 0 without images).
juce::MemoryBlock MakePngStrip(const std::vector<juce::Image>& frames);

// The image encoded by the format (juce::PNGImageFormat, juce::JPEGImageFormat).
juce::MemoryBlock EncodeImage(const juce::Image& image, juce::ImageFileFormat& format);
juce::MemoryBlock EncodePng(const juce::Image& image);
} // namespace JuceVelmoraLib::Filmstrip
