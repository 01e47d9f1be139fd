#pragma once

// A polygon or polyline described point by point: a closed shape is filled with the background, outlined with
// the border and covered with the foreground, all clipped to it; an open shape is a stroked line. Its points
// are kept relative to the load size, so the shape stretches with the component.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class CustomShapedComponent : public DeclarativeUI::SmartComponent
{
public:
    CustomShapedComponent(const std::string& name, std::vector<juce::Point<float>> points, bool closed);
    // Throws CException for too few points, a point without coordinates or an unknown end cap.
    static CustomShapedComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    DrawableArea GetShapePath() const override;
    DrawableArea GetBorderPath() const override;

    // The shape in fractions of a size; empty for an empty size.
    juce::Path BuildNormalisedPath(float width, float height) const;

    std::vector<juce::Point<float>> mPoints;
    juce::Path mNormalisedPath;
    juce::Path mScaledPath;
    bool mClosed = true;
    bool mCubicCorners = false;
    int mEndCap = 0;

private:
    float BorderThickness() const;
    juce::PathStrokeType::EndCapStyle EndCap() const;
};
} // namespace JuceVelmoraLib
