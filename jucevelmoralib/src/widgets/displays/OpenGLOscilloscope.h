#pragma once

// The "opengl_oscilloscope" element: the oscilloscope's window drawn with OpenGL as glowing bands (the wave,
// its copies moved up, down and along its normal, and an envelope of windows of the wave). Without an OpenGL
// picture the same bands are painted in software.

#include "jucevelmoralib/src/graphics/OpenGLScopePicture.h"
#include "jucevelmoralib/src/widgets/displays/Oscilloscope.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class OpenGLOscilloscope : public Oscilloscope
{
public:
    OpenGLOscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::int32_t>& paramIds);

    static OpenGLOscilloscope* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                      DeclarativeUI::SShared& context);

    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void timerCallback() override;

    // The bands of the current window: one sample per horizontal pixel, missing ones at the middle.
    std::vector<ScopeBand> BuildPicture();

private:
    std::vector<float> mSamples;
};
} // namespace JuceVelmoraLib
