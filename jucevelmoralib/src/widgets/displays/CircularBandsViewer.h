#pragma once

// The "circular-bands-view" element: N band levels drawn as a closed smooth curve around the centre, each
// band a point at a fixed angle whose distance follows its value, with a radial glow inside. Outline and
// glow grow more opaque as the mean level rises. The picture goes through the canvas, so without an OpenGL
// context it paints in software.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ICanvas;

// The ease-out cubic of the mean band value, and the ease-in-out cubic the glow uses.
float CircularLevel(float mean);
float CircularGlowEase(float level);
// 0 at or below 0, 255 at or above 1, else rounded.
int CircularAlpha(float x);

class CircularBandsViewer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    static CircularBandsViewer* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                       DeclarativeUI::SShared& context);
    CircularBandsViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::string>& titles, const std::vector<std::int32_t>& paramIds,
                        const std::vector<std::string>& declaredNames, juce::Colour curveColour, std::size_t bands);

    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void RebuildShape();
    void DrawBody(ICanvas& canvas);

    bool IsDirty() const { return mDirty; }
    float GetLevel() const { return mLevel; }
    const std::vector<float>& GetAngles() const { return mAngles; }
    // The band points (y up) and the sampled closed curve of the last rebuild.
    const std::vector<juce::Point<float>>& GetBandPoints() const { return mBandPoints; }
    const std::vector<juce::Point<float>>& GetCurve() const { return mCurve; }
    const std::vector<float>& GetVertices() const { return mVertices; }

private:
    bool mDirty = false;
    std::vector<float> mVertices;
    float mLevel = 0.0f;
    juce::Colour mCurveColour;
    std::size_t mBandCount = 0;
    std::vector<float> mAngles;
    std::vector<juce::Point<float>> mBandPoints;
    std::vector<juce::Point<float>> mCurve;
    std::vector<float> mPolygon;
};
} // namespace JuceVelmoraLib
