#pragma once

// The "opengl_knob" element: a classic slider whose rotary knob is drawn with OpenGL ring sectors (a dark body
// with a lighter top sector, two dots, the value track and arc, a pointer), coloured by "disc_color" and
// mixed halfway with the MIDI-learn overlay while one shows. "bipolar" runs the track from the top. Without an
// OpenGL picture the same sectors are painted in software.

#include "jucevelmoralib/src/graphics/OpenGLKnobPicture.h"
#include "jucevelmoralib/src/widgets/Slider.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
class OpenGLSlider : public Slider
{
public:
    OpenGLSlider(const std::string& name, const SliderSettings& settings,
                 DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);

    // Throws CException on a bad description, as the classic slider does.
    static OpenGLSlider* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                DeclarativeUI::SShared& context);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;

    // The knob as it stands: the displayed value, the colours and the learn frame.
    KnobPicture BuildPicture();

    juce::Colour GetDiscColour() const { return mDiscColour; }
    bool IsBipolar() const { return mBipolar; }

private:
    juce::Colour mDiscColour {0x00000000u};
    bool mBipolar = false;
    // What the last picture showed.
    juce::Colour mLastOverlay {0x00000000u};
    bool mLastFrame = false;
};
} // namespace JuceVelmoraLib
