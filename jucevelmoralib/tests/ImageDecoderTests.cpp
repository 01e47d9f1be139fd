// The image decoders on small files made for them: pixels, transparency and interlaced rows of GIF images,
// and the null image of corrupt or incomplete data.
#include "jucevelmoralib/src/graphics/VelmoraImageManagerDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Decoder = JuceVelmoraLib::ImageDecoder;

namespace
{
// 8 x 4 pixels of a four-colour table (black, red, green, blue), LZW coded with dictionary codes.
const std::vector<unsigned char> kPlainGif {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x08, 0x00, 0x04, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x04, 0x00,
    0x00, 0x02, 0x0c, 0x4c, 0x24, 0x86, 0xc3, 0x03, 0x0f, 0x8e, 0x4c, 0x02, 0x5a, 0x50, 0x00, 0x00, 0x3b};
// The same pixels with their rows interlaced.
const std::vector<unsigned char> kInterlacedGif {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x08, 0x00, 0x04, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x04, 0x00,
    0x40, 0x02, 0x0b, 0x4c, 0x24, 0x86, 0xc7, 0x29, 0x03, 0x07, 0x98, 0xb4, 0xce, 0x02, 0x00, 0x3b};
// The same pixels with black (index 0) transparent.
const std::vector<unsigned char> kTransparentGif {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x08, 0x00, 0x04, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x04, 0x00, 0x00, 0x02, 0x0c,
    0x4c, 0x24, 0x86, 0xc3, 0x03, 0x0f, 0x8e, 0x4c, 0x02, 0x5a, 0x50, 0x00, 0x00, 0x3b};

const int kRows[4][8] = {
    {1, 1, 2, 2, 1, 1, 2, 2}, {3, 3, 3, 3, 0, 0, 0, 0}, {1, 2, 1, 2, 1, 2, 1, 2}, {0, 0, 0, 0, 0, 0, 0, 0}};
const juce::uint32 kColours[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

juce::Image Decode(const std::vector<unsigned char>& bytes)
{
    return Decoder::Decode(bytes.data(), bytes.size());
}
} // namespace

TEST(ImageDecoder, GifPixelsFollowTheTableTheTransparentIndexAndTheInterlace)
{
    struct Case
    {
        const char* label;
        const std::vector<unsigned char>* bytes;
        bool transparentBlack;
    };
    const Case cases[] = {
        {"plain", &kPlainGif, false},
        {"interlaced", &kInterlacedGif, false},
        {"transparent", &kTransparentGif, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(Decoder::Recognise(c.bytes->data(), c.bytes->size()), Decoder::Format::Gif);
        const juce::Image image = Decode(*c.bytes);
        ASSERT_TRUE(image.isValid());
        ASSERT_EQ(image.getWidth(), 8);
        ASSERT_EQ(image.getHeight(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const int index = kRows[y][x];
                const juce::uint32 expected = c.transparentBlack && index == 0 ? 0u : kColours[index];
                EXPECT_EQ(image.getPixelAt(x, y).getARGB(), expected) << x << "," << y;
            }
    }
}

TEST(ImageDecoder, CorruptOrIncompleteGifIsNull)
{
    std::vector<unsigned char> corrupt(kPlainGif.begin(), kPlainGif.begin() + 35);
    // After the clear code, code 7: no such entry yet.
    const unsigned char data[] = {0x02, 0x01, 0x3C, 0x00, 0x3B};
    corrupt.insert(corrupt.end(), data, data + sizeof(data));
    corrupt[34] = 0x00; // the descriptor's flags: no local table
    const std::vector<unsigned char> truncated(kPlainGif.begin(), kPlainGif.end() - 1);
    std::vector<unsigned char> hugeCodeSize = kPlainGif;
    hugeCodeSize[35] = 12;
    const std::vector<unsigned char>* const inputs[] = {&corrupt, &truncated, &hugeCodeSize};
    for (const std::vector<unsigned char>* bytes : inputs)
        EXPECT_FALSE(Decode(*bytes).isValid());
}
