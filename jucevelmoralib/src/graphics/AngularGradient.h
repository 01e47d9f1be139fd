#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace JuceVelmoraLib
{
// A conic gradient: the colour of a point follows its angle around the centre, clockwise from the
// direction of the reference point (position 0) round to the same direction again (position 1).
class AngularGradient
{
public:
    struct Stop
    {
        double position = 0.0;
        juce::Colour colour;
    };

    // Entries of the colour table the painting reads.
    static constexpr int kLookupSize = 1024;

    AngularGradient() = default;
    AngularGradient(juce::Point<float> centre, juce::Point<float> reference, std::vector<Stop> stops);

    // The centre is the gradient's first point, the reference its second, the stops its colours.
    static AngularGradient FromColourGradient(const juce::ColourGradient& gradient);

    // Every position p becomes 1 - p, and the order of the stops is reversed.
    void ReverseStops();
    // Multiplies every position by the factor. Past 1 the stops are cut at a stop at 1 interpolated
    // between its neighbours; below 1 a stop at 1 repeats the last colour.
    void ScalePositions(double factor);

    // The position, in [0, 1), of a point around the centre.
    double PositionAt(juce::Point<float> point) const;

    // The stops as a toolkit gradient (first stop at 0, last at 1) for lookup tables; needs a stop.
    juce::ColourGradient ToLookupGradient() const;

    // Fills the path, drawn with the transform, with the conic colours; nothing without stops.
    void FillPath(juce::Graphics& g, const juce::Path& path,
                  const juce::AffineTransform& transform = juce::AffineTransform()) const;

    juce::Point<float> mCentre;
    juce::Point<float> mReference;
    std::vector<Stop> mStops;
};
} // namespace JuceVelmoraLib
