#include "testkit/gui/ImageStripWriter.h"

#include <fstream>

namespace testkit::gui
{
namespace
{
void PutWord(std::ostream& out, std::uint32_t value)
{
    const char bytes[4] = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                           char((value >> 24) & 0xFF)};
    out.write(bytes, 4);
}
} // namespace

std::vector<std::uint32_t> WriteImageStrip(const std::filesystem::path& file, std::int32_t width,
                                           std::int32_t height, const std::vector<juce::MemoryBlock>& frames)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return {};
    out.write("ASTR", 4);
    PutWord(out, 0);
    PutWord(out, std::uint32_t(frames.size()));
    PutWord(out, std::uint32_t(width));
    PutWord(out, std::uint32_t(height));
    std::vector<std::uint32_t> offsets;
    std::uint32_t offset = 20 + 4 * std::uint32_t(frames.size());
    for (const juce::MemoryBlock& frame : frames)
    {
        offsets.push_back(offset);
        PutWord(out, offset);
        offset += std::uint32_t(frame.getSize());
    }
    for (const juce::MemoryBlock& frame : frames)
        out.write(static_cast<const char*>(frame.getData()), std::streamsize(frame.getSize()));
    return out ? offsets : std::vector<std::uint32_t>();
}

juce::MemoryBlock EncodeImage(const juce::Image& image, juce::ImageFileFormat& format)
{
    juce::MemoryOutputStream stream;
    format.writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

juce::MemoryBlock ReadFileBytes(const std::filesystem::path& file)
{
    juce::MemoryBlock bytes;
    juce::File(file.string()).loadFileAsData(bytes);
    return bytes;
}
} // namespace testkit::gui
