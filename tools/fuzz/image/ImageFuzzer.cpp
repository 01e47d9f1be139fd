// The image decoders (GIF, PNG, JPEG by their first bytes): a decoded image has pixels, and its corners can
// be read.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/graphics/VelmoraImageManagerDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Decoder = JuceVelmoraLib::ImageDecoder;
    Decoder::Recognise(data, size);
    const juce::Image image = Decoder::Decode(data, size);
    if (!image.isValid())
        return 0;
    if (image.getWidth() <= 0 || image.getHeight() <= 0)
        fuzz::Fail("a decoded image without pixels");
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const int right = image.getWidth() - 1;
    const int bottom = image.getHeight() - 1;
    volatile uint32_t corners = pixels.getPixelColour(0, 0).getARGB() ^ pixels.getPixelColour(right, bottom).getARGB();
    (void)corners;
    return 0;
}
