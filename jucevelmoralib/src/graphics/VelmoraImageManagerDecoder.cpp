#include "jucevelmoralib/src/graphics/VelmoraImageManagerDecoder.h"
#include "platform/SafeFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <csetjmp>
// clang-format off: jpeglib.h needs the declarations of stdio.h first.
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

namespace JuceVelmoraLib::ImageDecoder
{
namespace
{
constexpr size_t kMaxImageFileBytes = 256u * 1024u * 1024u;

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A header announcing more is taken for corrupt rather than allocated for.
bool IsPlausibleSize(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= 16384 && height <= 16384 && width * height <= (1u << 26);
}

std::uint32_t BigEndian32(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

// Every chunk lies inside the data, up to and including "IEND".
bool PngIsComplete(const unsigned char* data, std::size_t size)
{
    std::size_t at = sizeof(kPngSignature);
    while (size - at >= 12)
    {
        const std::size_t length = BigEndian32(data + at);
        const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
        if (length > size - at - 12)
            return false;
        at += 12 + length;
        if (end)
            return true;
    }
    return false;
}

// The block structure lies inside the data, up to and including the trailer.
bool GifIsComplete(const unsigned char* data, std::size_t size)
{
    const auto colourTable = [](unsigned char flags) -> std::size_t {
        return (flags & 0x80) != 0 ? 3u * (std::size_t(1) << ((flags & 7) + 1)) : 0u;
    };
    const auto skipSubBlocks = [&](std::size_t& at) {
        while (at < size)
        {
            const std::size_t length = data[at++];
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    if (size < 13)
        return false;
    std::size_t at = 13 + colourTable(data[10]);
    while (at < size)
    {
        switch (data[at++])
        {
        case 0x3B: return true;
        case 0x21:
            ++at;
            if (!skipSubBlocks(at))
                return false;
            break;
        case 0x2C:
            at += 9;
            if (at > size)
                return false;
            at += colourTable(data[at - 1]) + 1;
            if (!skipSubBlocks(at))
                return false;
            break;
        default: return false;
        }
    }
    return false;
}

// Straight BGRA rows into a premultiplied ARGB image.
juce::Image FromBgraRows(const unsigned char* pixels, int width, int height, std::size_t stride)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const unsigned char* row = pixels + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x)
        {
            const unsigned char* p = row + 4 * std::size_t(x);
            auto* out = reinterpret_cast<juce::PixelARGB*>(bitmap.getPixelPointer(x, y));
            out->setARGB(p[3], p[2], p[1], p[0]);
            out->premultiply();
        }
    }
    return image;
}

juce::Image DecodePng(const unsigned char* data, std::size_t size)
{
    int width = 0;
    int height = 0;
    if (!ReadPngSize(data, size, width, height))
        return {};
    juce::Image image(juce::Image::ARGB, width, height, false);
    return DecodePngInto(data, size, image) ? image : juce::Image();
}

struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Data that ends early is a failure, not a picture padded with grey.
void JpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        JpegFail(info);
}

void JpegQuiet(j_common_ptr) {}

// Decodes into pixels (BGRA rows); false on any libjpeg error. Only plain C state lives in this frame, since
// an error leaves it through longjmp.
bool ReadJpeg(const unsigned char* data, std::size_t size, std::vector<unsigned char>& pixels, int& width, int& height)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    errors.manager.emit_message = JpegMessage;
    errors.manager.output_message = JpegQuiet;
    if (setjmp(errors.jump) != 0)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (!IsPlausibleSize(info.output_width, info.output_height))
        JpegFail(reinterpret_cast<j_common_ptr>(&info));
    width = int(info.output_width);
    height = int(info.output_height);
    pixels.resize(4 * std::size_t(width) * std::size_t(height));
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.data() + 4 * std::size_t(width) * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

juce::Image DecodeJpeg(const unsigned char* data, std::size_t size)
{
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    if (!ReadJpeg(data, size, pixels, width, height))
        return {};
    return FromBgraRows(pixels.data(), width, height, 4 * std::size_t(width));
}

std::uint32_t LittleEndian16(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8;
}

// The codes of a GIF image's LZW data, least significant bit first across its sub-blocks.
class GifCodeReader
{
public:
    GifCodeReader(const unsigned char* data, std::size_t size, std::size_t at) : mData(data), mSize(size), mAt(at) {}

    // The next code of the width; -1 when the sub-blocks end first.
    int Next(int width)
    {
        while (mBitCount < width)
        {
            if (mBlockLeft == 0)
            {
                if (mAt >= mSize || mData[mAt] == 0)
                    return -1;
                mBlockLeft = mData[mAt++];
            }
            if (mAt >= mSize)
                return -1;
            mBits |= std::uint32_t(mData[mAt++]) << mBitCount;
            mBitCount += 8;
            --mBlockLeft;
        }
        const int code = int(mBits & ((1u << width) - 1));
        mBits >>= width;
        mBitCount -= width;
        return code;
    }

private:
    const unsigned char* mData;
    std::size_t mSize;
    std::size_t mAt;
    std::size_t mBlockLeft = 0;
    std::uint32_t mBits = 0;
    int mBitCount = 0;
};

// The colour indices of the image's pixels in the order the data gives them; false for a code the table
// cannot hold yet (corrupt data). Pixels past the data's end stay 0.
bool DecodeGifIndices(GifCodeReader& reader, int minimumCodeSize, std::vector<unsigned char>& indices)
{
    constexpr int kMaxCodes = 4096;
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    std::vector<std::uint16_t> prefix(kMaxCodes);
    std::vector<unsigned char> suffix(kMaxCodes);
    std::vector<unsigned char> first(kMaxCodes);
    std::vector<unsigned char> string(kMaxCodes);
    for (int code = 0; code < clear; ++code)
    {
        suffix[code] = first[code] = static_cast<unsigned char>(code);
        prefix[code] = 0;
    }
    int width = minimumCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    std::size_t written = 0;
    while (written < indices.size())
    {
        const int code = reader.Next(width);
        if (code < 0 || code == end)
            break;
        if (code == clear)
        {
            width = minimumCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0)
        {
            if (code >= clear)
                return false;
            indices[written++] = static_cast<unsigned char>(code);
            previous = code;
            continue;
        }
        if (code > next || (code == next && next >= kMaxCodes))
            return false;
        // The new entry: the previous string and the first index of this one (of itself when it is the new one).
        const unsigned char head = code < next ? first[code] : first[previous];
        if (next < kMaxCodes)
        {
            prefix[next] = static_cast<std::uint16_t>(previous);
            suffix[next] = head;
            first[next] = first[previous];
            ++next;
            if (next == (1 << width) && width < 12)
                ++width;
        }
        // The string of the code, last index first; every string is shorter than the table.
        std::size_t length = 0;
        for (int at = code; length < string.size(); at = prefix[at])
        {
            string[length++] = suffix[at];
            if (at < clear)
                break;
        }
        for (std::size_t i = length; i > 0 && written < indices.size(); --i)
            indices[written++] = string[i - 1];
        previous = code;
    }
    return true;
}

// The first image of a GIF, with its transparent colour; null when the data is incomplete or corrupt.
juce::Image DecodeGif(const unsigned char* data, std::size_t size)
{
    if (!GifIsComplete(data, size) || !IsPlausibleSize(LittleEndian16(data + 6), LittleEndian16(data + 8)))
        return {};
    const auto tableSize = [](unsigned char flags) -> std::size_t {
        return (flags & 0x80) != 0 ? std::size_t(1) << ((flags & 7) + 1) : 0u;
    };
    const unsigned char* palette = data + 13;
    std::size_t colours = tableSize(data[10]);
    std::size_t at = 13 + 3 * colours;
    int transparent = -1;
    // GifIsComplete has walked these blocks: each lies inside the data.
    while (at < size && data[at] != 0x2C)
    {
        if (data[at] == 0x3B)
            return {};
        const unsigned char label = data[at + 1];
        at += 2;
        if (label == 0xF9 && data[at] >= 4 && (data[at + 1] & 1) != 0)
            transparent = data[at + 4];
        while (data[at] != 0)
            at += std::size_t(data[at]) + 1;
        ++at;
    }
    if (at + 10 > size)
        return {};
    const unsigned char* descriptor = data + at + 1;
    const std::uint32_t width = LittleEndian16(descriptor + 4);
    const std::uint32_t height = LittleEndian16(descriptor + 6);
    const unsigned char flags = descriptor[8];
    at += 10;
    if (tableSize(flags) != 0)
    {
        palette = data + at;
        colours = tableSize(flags);
        at += 3 * colours;
    }
    if (!IsPlausibleSize(width, height) || at >= size || data[at] < 1 || data[at] > 8)
        return {};
    const int minimumCodeSize = data[at++];
    std::vector<unsigned char> indices(std::size_t(width) * height, 0);
    GifCodeReader reader(data, size, at);
    if (!DecodeGifIndices(reader, minimumCodeSize, indices))
        return {};

    // Rows in their place: an interlaced image gives every eighth row from 0, from 4, every fourth from 2,
    // then every second from 1.
    std::vector<std::uint32_t> rows;
    rows.reserve(height);
    if ((flags & 0x40) != 0)
    {
        const std::uint32_t starts[4] = {0, 4, 2, 1};
        const std::uint32_t steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (std::uint32_t y = starts[pass]; y < height; y += steps[pass])
                rows.push_back(y);
    }
    else
        for (std::uint32_t y = 0; y < height; ++y)
            rows.push_back(y);
    std::vector<unsigned char> pixels(indices.size() * 4, 0);
    for (std::uint32_t row = 0; row < height; ++row)
    {
        unsigned char* out = pixels.data() + std::size_t(rows[row]) * width * 4;
        const unsigned char* in = indices.data() + std::size_t(row) * width;
        for (std::uint32_t x = 0; x < width; ++x, out += 4)
        {
            const unsigned char index = in[x];
            if (int(index) == transparent)
                continue;
            out[3] = 0xFF;
            if (index < colours)
            {
                out[2] = palette[3 * index];
                out[1] = palette[3 * index + 1];
                out[0] = palette[3 * index + 2];
            }
        }
    }
    return FromBgraRows(pixels.data(), int(width), int(height), 4 * std::size_t(width));
}
// A complete PNG's header read into png, ready for its size or its rows.
bool BeginPngRead(const unsigned char* bytes, std::size_t size, png_image& png)
{
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_memory(&png, bytes, size) != 0;
}
} // namespace

bool ReadPngSize(const void* data, std::size_t size, int& width, int& height)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (Recognise(data, size) != Format::Png || !PngIsComplete(bytes, size))
        return false;
    png_image png;
    if (!BeginPngRead(bytes, size, png))
        return false;
    const bool plausible = IsPlausibleSize(png.width, png.height);
    width = plausible ? int(png.width) : 0;
    height = plausible ? int(png.height) : 0;
    png_image_free(&png);
    return plausible;
}

bool DecodePngInto(const void* data, std::size_t size, juce::Image& image)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (image.getFormat() != juce::Image::ARGB || Recognise(data, size) != Format::Png || !PngIsComplete(bytes, size))
        return false;
    png_image png;
    if (!BeginPngRead(bytes, size, png))
        return false;
        // Straight BGRA rows, in the byte order of the image's pixels, premultiplied in place.
#if !JUCE_LITTLE_ENDIAN
#error "PNG rows are read in the pixels' little-endian byte order"
#endif
    png.format = PNG_FORMAT_BGRA;
    const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
    if (png.width != std::uint32_t(image.getWidth()) || png.height != std::uint32_t(image.getHeight()) ||
        bitmap.pixelStride != 4 || bitmap.lineStride < int(PNG_IMAGE_ROW_STRIDE(png)) ||
        png_image_finish_read(&png, nullptr, bitmap.data, png_int_32(bitmap.lineStride), nullptr) == 0)
    {
        png_image_free(&png);
        return false;
    }
    for (int y = 0; y < image.getHeight(); ++y)
    {
        auto* row = reinterpret_cast<juce::PixelARGB*>(bitmap.getLinePointer(y));
        for (int x = 0; x < image.getWidth(); ++x)
            row[x].premultiply();
    }
    return true;
}

Format Recognise(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0)
        return Format::Png;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return Format::Jpeg;
    if (size >= 4 && std::memcmp(bytes, "GIF8", 4) == 0)
        return Format::Gif;
    return Format::Unknown;
}

juce::Image Decode(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    switch (Recognise(data, size))
    {
    case Format::Png: return DecodePng(bytes, size);
    case Format::Jpeg: return DecodeJpeg(bytes, size);
    case Format::Gif: return DecodeGif(bytes, size);
    case Format::Unknown: break;
    }
    return {};
}

juce::Image DecodeFile(const juce::File& file)
{
    std::string bytes;
    if (!platform::ReadRegularFile(file.getFullPathName().toStdString(), kMaxImageFileBytes, bytes, true))
        return {};
    return Decode(bytes.data(), bytes.size());
}
} // namespace JuceVelmoraLib::ImageDecoder
