/*
 * Extracts and decodes a single image from a file that holds many. The file starts with a magic, a
 * reserved word and a frame count, followed from kHeaderSize on by one 32-bit offset per frame.
 * ReadFrame validates the header and index and fetches the frame's offset; DecodeFrame finds where
 * the data ends and passes it to the decoder. Failures give a null image.
 */
#include "jucevelmoralib/src/graphics/ImageStripFile.h"
#include "platform/SafeFile.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManagerDecoder.h"

#include <limits>
#include <cstring>
#include <optional>

namespace JuceVelmoraLib::ImageStripFile
{
namespace
{
std::optional<std::uint32_t> ReadWord(juce::InputStream& stream)
{
    unsigned char bytes[4];
    if (stream.read(bytes, 4) != 4)
        return std::nullopt;
    // Little-endian whatever the host's byte order: bytes 10 02 00 00 (hex) give 0x210, or 528. A
    // short read gives nullopt.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

juce::Image Truncated(const std::string& path)
{
    CLOG("gui", LogLevel::Error, "Failed to read image strip file '", path, "': truncated header");
    return {};
}

// The frame's data runs from its offset to the next frame's start, or to the end of the file.
juce::Image DecodeFrame(juce::FileInputStream& stream, std::uint32_t count, std::int64_t offset)
{
    const std::int64_t fileSize = stream.getTotalLength();
    if (offset >= fileSize)
        return {};
    // The whole table is searched, so offsets may be in any order: with 100, 300, 200 in a file of
    // 400 bytes, the frame at 100 ends at 200 and the one at 300 ends at 400. Entries with the
    // same offset are passed over, so frames may share data.
    std::int64_t end = fileSize;
    if (stream.setPosition(kHeaderSize))
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // The count comes from the file; a failed read ends the loop however large it is.
            const std::optional<std::uint32_t> other = ReadWord(stream);
            if (!other)
                break;
            if (std::int64_t(*other) > offset && std::int64_t(*other) < end)
                end = std::int64_t(*other);
        }
    juce::MemoryBlock data;
    if (!stream.setPosition(offset) || stream.readIntoMemoryBlock(data, end - offset) != size_t(end - offset))
        return {};
    return ImageDecoder::Decode(data.getData(), data.getSize());
}
} // namespace

juce::Image ReadFrame(const std::string& path, std::uint32_t index)
{
    // A relative path is resolved against the working directory.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
    std::string why;
    // The kind is checked first: the toolkit's stream would wait on a FIFO.
    const int checked = platform::OpenRegularFileDescriptor(file.getFullPathName().toStdString(),
                                                            std::numeric_limits<size_t>::max(), true, why);
    if (checked < 0)
    {
        CLOG("gui", LogLevel::Error, "Failed to read image strip file '", path, "': ", why);
        return {};
    }
    ::close(checked);
    juce::FileInputStream stream(file);
    if (stream.failedToOpen())
    {
        CLOG("gui", LogLevel::Error, "Failed to read image strip file '", path,
             "': ", stream.getStatus().getErrorMessage().toStdString());
        return {};
    }
    char magic[4];
    if (stream.read(magic, 4) != 4)
        return Truncated(path);
    // Another magic gives a null image without a log entry, unlike a header that is cut short.
    if (std::memcmp(magic, kMagic, 4) != 0)
        return {};
    const std::optional<std::uint32_t> reserved = ReadWord(stream);
    // Skipped when the reserved word is missing, so the one test below covers both reads.
    const std::optional<std::uint32_t> count = reserved ? ReadWord(stream) : std::nullopt;
    if (!count)
        return Truncated(path);
    // Indices start at 0; a count of 0 rejects every index.
    if (index >= *count)
    {
        CLOG("gui", LogLevel::Error, "Trying to read bad strip index ", index, " in file '", path, "' containing ",
             *count, " images.");
        return {};
    }
    // Computed in 64 bits, as four times a large index would overflow 32.
    if (!stream.setPosition(kHeaderSize + 4 * std::int64_t(index)))
        return Truncated(path);
    const std::optional<std::uint32_t> offset = ReadWord(stream);
    if (!offset)
        return Truncated(path);
    return DecodeFrame(stream, *count, std::int64_t(*offset));
}
} // namespace JuceVelmoraLib::ImageStripFile
