/*
 * Saves a filmstrip built in memory by MakeImageStrip and reads whole files back as bytes for
 * checking.
 */
#include "testkit/gui/ImageStripWriter.h"

#include <fstream>

namespace testkit::gui
{
std::vector<std::uint32_t> WriteImageStrip(const std::filesystem::path& file, std::int32_t width, std::int32_t height,
                                           const std::vector<juce::MemoryBlock>& frames)
{
    std::vector<std::uint32_t> offsets;
    const juce::MemoryBlock bytes = JuceVelmoraLib::Filmstrip::MakeImageStrip(width, height, frames, &offsets);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes.getData()), static_cast<std::streamsize>(bytes.getSize()));
    // A failed open leaves the stream in a failed state that the write does not clear, so this
    // check turns it into an empty list.
    return out ? offsets : std::vector<std::uint32_t>();
}

juce::MemoryBlock ReadFileBytes(const std::filesystem::path& file)
{
    juce::MemoryBlock bytes;
    juce::File(file.string()).loadFileAsData(bytes);
    return bytes;
}
} // namespace testkit::gui
