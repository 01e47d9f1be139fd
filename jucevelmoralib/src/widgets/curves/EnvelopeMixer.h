#pragma once

// The envelope mixer ("envelopemixer"): a path of five points inside the unit square, shown turned by 45 degrees
// as a diamond. Each point has an X and a Y parameter and is drawn with an image that changes while it is
// dragged; the four segments between the points can be highlighted through slots. Optionally a drag also
// writes the four bilinear weights of the dragged point relative to the square's corners.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class EnvelopeMixer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr size_t kPointCount = 5;
    static constexpr size_t kParamCount = 10;
    static constexpr size_t kParamCountWithWeights = 14;

    struct Attributes
    {
        std::vector<std::string> mImagePaths;
        int mMousePrecision = -1;
        int mMousePrecisionFinetune = -5;
        bool mComputeCoeff = false;
        juce::Colour mLineColour {0x00000000u};
        juce::Colour mHighlightColour {0x00000000u};
    };

    // Throws CException for a parameter list of the wrong length, an unbound X or Y parameter or an image
    // that cannot be registered.
    static EnvelopeMixer* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                 DeclarativeUI::SShared& context);
    EnvelopeMixer(const std::string& name, const Attributes& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids);
    ~EnvelopeMixer() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // Square units (X, Y in 0..1) to the diamond's view units and back.
    static juce::Point<float> ToView(juce::Point<float> square);
    static juce::Point<float> ToSquare(juce::Point<float> view);
    juce::Point<int> PixelOf(juce::Point<float> square) const;
    // A mouse position in square units; nothing for a component without size.
    bool MouseToSquare(juce::Point<float> mouse, juce::Point<float>& square) const;

    juce::Point<float> GetPoint(size_t index) const { return {mValues[2 * index], mValues[2 * index + 1]}; }
    int GetSelected() const { return mSelected; }
    // The first highlighted segment (1 to 4), 0 when none.
    int GetHighlightedSegment() const;
    void SetSegmentHighlight(int segment, bool on);
    const std::set<size_t>& GetOpenGestures() const { return mOpenGestures; }
    juce::Point<float> GetImageRatio() const { return {mWidthRatio, mHeightRatio}; }

private:
    bool AcceptsMouse() const;
    void ReadValues();
    void EndGestures();

    Attributes mAttributes;
    std::vector<std::int32_t> mIds;
    std::array<float, kParamCount> mValues {};
    int mSelected = -1;
    int mPrecision = -1;
    juce::Point<float> mPress;
    juce::Point<float> mStart;
    std::array<bool, 4> mHighlights {};
    float mWidthRatio = 0.0f;
    float mHeightRatio = 0.0f;
    std::set<size_t> mOpenGestures;
};
} // namespace JuceVelmoraLib
