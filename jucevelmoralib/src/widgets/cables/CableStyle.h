#pragma once

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/cables/CableRope.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace JuceVelmoraLib
{
// The component of a patch cable: its bounds follow the rope with a 10-pixel margin, and it paints the
// rope as a shaded tube from a 256-step palette, dark outline to light core.
class CableStyle : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kMargin = 10;

    struct Stroke
    {
        float width = 0.0f;
        juce::Colour colour;
    };

    explicit CableStyle(const std::string& name);

    // Entries 0 to 255 shade from the colour's dark to its light, entry 256 is the colour halfway to white.
    void BuildShadingPalette(juce::Colour colour);
    void SetThickness(int pixels) { mThickness = pixels; }
    int GetThickness() const { return mThickness; }
    const std::array<juce::Colour, 257>& GetPalette() const { return mPalette; }

    // Moves the component over the points and rebuilds its polyline; repaints the old and new segments.
    void UpdatePath(const std::vector<RopePoint>& points);
    const std::vector<juce::Point<int>>& GetLastDrawnPoints() const { return mLastDrawn; }
    const juce::Path& GetPath() const { return mPath; }

    // The strokes of the tube, widest first.
    std::vector<Stroke> GetStrokes() const;

    // The widget's content: the tube strokes along the polyline.
    void PaintComponent(juce::Graphics& g) override;

private:
    std::array<juce::Colour, 257> mPalette;
    int mThickness = 5;
    std::vector<juce::Point<int>> mLastDrawn;
    juce::Path mPath;
};
} // namespace JuceVelmoraLib
