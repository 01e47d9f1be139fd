#pragma once

// The older four-band parametric EQ editor: low shelf, two bells and high shelf from 14 parameters, with a
// configurable frequency span, plain frequency ranges per band, a +-40 dB display and margins for its grid
// labels. It draws its band markers itself (a pin image or a numbered dot) and grabs the nearest one with the
// mouse, holding an edit gesture on each parameter of the band until the release.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/curves/EqResponse.h"
#include "jucevelmoralib/src/widgets/curves/ParamEQ.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
struct DeprecatedParamEQAttributes
{
    // Colour, point size, dB and frequency lines, grid, glow and pin image.
    ParamEQAttributes mCommon;
    int mMinFrequency = 12;
    int mMaxFrequency = 20000;
    // Plain ranges in Hz of the low shelf, the two bells and the high shelf; -1 when absent.
    std::array<std::pair<int, int>, 4> mRanges {{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}};
};

class DeprecatedParamEQ : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kBands = 4;
    static constexpr size_t kParamCount = 14;
    static constexpr float kRange = 40.0f;

    struct Band
    {
        float mFrequency = 0.0f;
        float mGain = 0.5f;
        float mQ = 0.0f;
        int mEnabled = 0;
        float mRangeMin = -1.0f;
        float mRangeMax = -1.0f;
        EqSection mSection;
    };

    // Throws CException for exactly one of "min-freq" and "max-freq", or an image that cannot be found.
    static DeprecatedParamEQAttributes GetParamEQAttribute(const rapidxml::xml_node<char>* node,
                                                           DeclarativeUI::SShared& context);
    // Throws CException for a parameter list of another length than 14.
    DeprecatedParamEQ(const std::string& name, const DeprecatedParamEQAttributes& attributes,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids);
    ~DeprecatedParamEQ() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // The drawing frame at the current size.
    EqFrame Frame() const;
    double Response(double frequency) const;
    // The centre of a band's marker.
    juce::Point<float> MarkerCentre(int band) const;
    // The band a press at (x, y) grabs, -1 when none.
    int HitTestBand(int x, int y) const;

    const Band& GetBand(int band) const { return mBands[size_t(band)]; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    int GetDraggedBand() const { return mDraggedBand; }
    juce::Colour GetGridColour() const { return mGridColour; }

private:
    static EqBandKind KindOf(int band);
    // The parameter indexes of a band: frequency, gain, Q (-1 for shelves), enabled.
    static std::array<int, 4> BandIndexes(int band);
    // The parameters a drag of the band edits: frequency, gain and, for a bell, Q.
    static std::vector<int> GestureIndexes(int band);
    float ReadValue(size_t index);
    void UpdateBand(int band);
    void ComputeCoefficients();
    void BuildCurve();
    void ApplyDrag(int band, float v, float value, bool right);
    void EndGestures();
    bool AcceptsMouse() const;
    float ReferenceScale() const;
    void PaintFrequencyGrid(juce::Graphics& g, const EqFrame& frame);
    void PaintGainGrid(juce::Graphics& g, const EqFrame& frame);

    DeprecatedParamEQAttributes mAttributes;
    std::vector<std::int32_t> mIds;
    int mLeft = 0;
    int mBottom = 0;
    int mRight = 1;
    int mTop = 1;
    juce::Colour mGridColour;
    juce::Path mCurvePath;
    juce::Path mFillPath;
    std::array<Band, kBands> mBands {};
    int mDraggedBand = -1;
    std::vector<int> mOpenGestures;
    float mQAtMouseDown = 0.0f;
    int mReferenceHeight = 0;
    int mPinImageHeight = 0;
};
} // namespace JuceVelmoraLib
