#pragma once

// Writes ".astr" filmstrips for tests: the header, the frame offset table, then each frame's encoded image.

#include "jucevelmoralib/src/graphics/FilmstripWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testkit::gui
{
// The strip file with the given frame size in its header (whatever the frames' own sizes) and the encoded
// frames (whole PNG, JPEG or GIF files) laid out in order behind the table; the reserved word is 0. Returns
// the offset of each frame; an empty list when the file cannot be written.
std::vector<std::uint32_t> WriteImageStrip(const std::filesystem::path& file, std::int32_t width, std::int32_t height,
                                           const std::vector<juce::MemoryBlock>& frames);

using JuceVelmoraLib::Filmstrip::EncodeImage;

// The whole file's bytes; empty when it cannot be read.
juce::MemoryBlock ReadFileBytes(const std::filesystem::path& file);
} // namespace testkit::gui
