/*
 * Looks the name up in the shared AFont instance, with a default-constructed font as fallback.
 */
#include "jucevelmoralib/src/widgets/sliders/SliderFont.h"

#include "jucevelmoralib/src/graphics/AFont.h"

namespace JuceVelmoraLib
{
juce::Font GetSliderFont(const std::string& name)
{
    return AFont::GetInstance()->GetFontOr(name, juce::Font(), "gui");
}
} // namespace JuceVelmoraLib
