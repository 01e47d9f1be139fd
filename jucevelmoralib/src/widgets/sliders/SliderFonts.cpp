/*
 * Forwards the lookup to the shared AFont instance together with the caller's fallback font.
 */
#include "jucevelmoralib/src/widgets/sliders/SliderFonts.h"

#include "jucevelmoralib/src/graphics/AFont.h"

namespace JuceVelmoraLib
{
juce::Font GetSliderFont(const std::string& name, const juce::Font& fallback)
{
    return AFont::GetInstance()->GetFontOr(name, fallback, "gui");
}
} // namespace JuceVelmoraLib
