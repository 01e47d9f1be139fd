// ".astr" filmstrip files: any frame index, inside the table or past it, gives a decoded frame with pixels or a
// null image.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/graphics/ImageStripFile.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Strip = JuceVelmoraLib::ImageStripFile;
    const std::string path = fuzz::WriteInput("strip.astr", data, size).string();
    std::uint32_t count = 0;
    if (size >= 12)
        std::memcpy(&count, data + 8, 4); // the header's frame count, little-endian as on this machine
    for (const std::uint32_t index : {0u, 1u, count / 2, count - 1, count, 0xFFFFFFFFu})
    {
        const juce::Image frame = Strip::ReadFrame(path, index);
        if (frame.isNull())
            continue;
        if (frame.getWidth() <= 0 || frame.getHeight() <= 0)
            fuzz::Fail("a frame without pixels");
        const juce::Image::BitmapData pixels(frame, juce::Image::BitmapData::readOnly);
        volatile uint32_t corner = pixels.getPixelColour(frame.getWidth() - 1, frame.getHeight() - 1).getARGB();
        (void)corner;
    }
    return 0;
}
