/*
 * Serialises encoded frames into one filmstrip block. MakePngStrip encodes its images through
 * EncodePng and EncodeImage, then passes the results to MakeImageStrip, which writes header,
 * offset table and frame data in that order.
 */
#include "jucevelmoralib/src/graphics/FilmstripWriter.h"

namespace JuceVelmoraLib::Filmstrip
{
namespace
{
void PutWord(juce::MemoryOutputStream& out, std::uint32_t value)
{
    out.writeInt(static_cast<int>(value)); // little-endian
}
} // namespace

juce::MemoryBlock MakeImageStrip(std::int32_t width, std::int32_t height, const std::vector<juce::MemoryBlock>& frames,
                                 std::vector<std::uint32_t>* offsets)
{
    juce::MemoryOutputStream out;
    out.write("ASTR", 4);
    PutWord(out, 0);
    PutWord(out, static_cast<std::uint32_t>(frames.size()));
    PutWord(out, static_cast<std::uint32_t>(width));
    PutWord(out, static_cast<std::uint32_t>(height));
    // Offsets count from the start of the strip: five header fields of 4 bytes make 20, plus 4 per
    // table entry. With two frames of 100 and 50 bytes, the first lies at 28 and the second at
    // 128.
    std::uint32_t offset = 20 + 4 * static_cast<std::uint32_t>(frames.size());
    for (const juce::MemoryBlock& frame : frames)
    {
        // Appended without clearing, so entries already in the caller's vector stay in front.
        if (offsets != nullptr)
            offsets->push_back(offset);
        PutWord(out, offset);
        offset += static_cast<std::uint32_t>(frame.getSize());
    }
    // Must follow the table's order with no padding, or the offsets written above would point to
    // the wrong bytes.
    for (const juce::MemoryBlock& frame : frames)
        out.write(frame.getData(), frame.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock MakePngStrip(const std::vector<juce::Image>& frames)
{
    std::vector<juce::MemoryBlock> encoded;
    for (const juce::Image& frame : frames)
        encoded.push_back(EncodePng(frame));
    // front() is undefined on an empty vector, hence the check before each call.
    const int width = frames.empty() ? 0 : frames.front().getWidth();
    const int height = frames.empty() ? 0 : frames.front().getHeight();
    return MakeImageStrip(width, height, encoded);
}

juce::MemoryBlock EncodeImage(const juce::Image& image, juce::ImageFileFormat& format)
{
    juce::MemoryOutputStream stream;
    format.writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

juce::MemoryBlock EncodePng(const juce::Image& image)
{
    juce::PNGImageFormat png;
    return EncodeImage(image, png);
}
} // namespace JuceVelmoraLib::Filmstrip
