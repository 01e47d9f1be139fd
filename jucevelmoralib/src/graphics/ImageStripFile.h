#pragma once

// ".astr" filmstrip files: equally sized frames, each an independently encoded PNG, JPEG or GIF image, behind
// a header and a table of frame offsets, so one frame decodes without reading the others.
//
// Layout, little-endian: "ASTR", a reserved 32-bit word, the frame count N (unsigned 32-bit), the frame width
// and height (signed 32-bit), then N unsigned 32-bit absolute file offsets of the frames' encoded images.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>

namespace JuceVelmoraLib::ImageStripFile
{
inline constexpr char kMagic[4] = {'A', 'S', 'T', 'R'};
inline constexpr std::int64_t kHeaderSize = 20;

// Frame index (from 0) of the strip file decoded, or a null image. A file that cannot be opened, a truncated
// header or an index beyond the frame count logs an error in "gui"; a file that is not a strip, or a frame no
// decoder recognises, gives a null image silently. Never throws.
juce::Image ReadFrame(const std::string& path, std::uint32_t index);
} // namespace JuceVelmoraLib::ImageStripFile
