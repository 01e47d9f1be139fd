// A font file of the resources' "fonts/" folder as the font manager loads it: a file that is not a font is
// refused with the manager's error, and a font that loads lays out and outlines a line of text.
#include "tools/fuzz/FuzzScratch.h"

#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/graphics/AFont.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using JuceVelmoraLib::AFont;
    static const bool folder = [] {
        Velmora::Resources::GetInstance()->SetResourcesFolder(fuzz::Scratch().Path().string() + "/");
        return true;
    }();
    (void)folder;
    fuzz::WriteInput("fonts/Fuzzed.ttf", data, size);
    juce::Font font;
    try
    {
        // The read itself (GetFont keeps the first font of a name for the process).
        font = juce::Font(AFont::GetInstance()->LoadFont("Fuzzed.ttf"));
    }
    catch (const Velmora::CException&)
    {
        return 0;
    }
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font.withHeight(40.0f), "Acid 303 \xc3\xa9\xe2\x96\xb6", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath(outline);
    juce::Image picture(juce::Image::ARGB, 64, 24, true);
    juce::Graphics g(picture);
    g.setFont(font);
    g.drawText("Bass", 0, 0, 64, 24, juce::Justification::centred);
    return 0;
}
