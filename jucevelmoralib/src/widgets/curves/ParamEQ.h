#pragma once

// The five-band parametric EQ editor ("param-eq"): low shelf, three bells and high shelf from 18 parameters
// (frequency, gain, Q for the bells, enabled) and an optional selected-band parameter. Each band is a point
// dragged in frequency and gain (Q with the right button); the curve is the magnitude of the band sections'
// cascade at one frequency per pixel column on a logarithmic axis, smoothed, over a frequency and dB grid.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/curves/DraggablePoint.h"
#include "jucevelmoralib/src/widgets/curves/EqResponse.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

struct ParamEQAttributes
{
    juce::Colour mColour {0x00000000u};
    int mPointSize = 10;
    int mNumDbLines = 2;
    int mNumGridLines = 1;
    bool mDrawGrid = true;
    bool mDrawGlow = false;
    bool mInvertedQ = false;
    std::string mPinImage;
};

// The response line of both EQ editors: the look and feel's glow, or a plain mitered stroke, 3 x scale wide.
void StrokeEqCurve(juce::Graphics& g, juce::Component& component, const juce::Path& curve, juce::Colour colour,
                   float scale, bool glow);
// A whole-number attribute read as atoi reads it; the fallback when absent.
int EqIntegerAttribute(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style, const char* name,
                       int fallback);

class ParamEQ : public DeclarativeUI::SmartComponent,
                public DeclarativeUI::IViewControlled,
                public DraggablePoint::Owner
{
public:
    static constexpr int kBands = 5;
    static constexpr size_t kParamCount = 18;
    static constexpr int kMinFrequency = 12;
    static constexpr int kMaxFrequency = 20000;
    static constexpr float kRange = 30.0f;

    using BandKind = EqBandKind;
    static constexpr BandKind kLowShelf = EqBandKind::kLowShelf;
    static constexpr BandKind kBell = EqBandKind::kBell;
    static constexpr BandKind kHighShelf = EqBandKind::kHighShelf;
    struct Band
    {
        float mFrequency = 0.0f;
        float mGain = 0.5f;
        float mQ = 0.0f;
        int mEnabled = 0;
        float mRangeMin = 0.0f;
        float mRangeMax = 0.0f;
        EqSection mSection;
    };

    // Throws CException for an image that cannot be found.
    // "freq-lines" defaults to defaultGridLines.
    static ParamEQAttributes GetParamEQAttribute(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context,
                                                 int defaultGridLines = 1);
    static ParamEQ* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                           DeclarativeUI::SShared& context);
    // Throws CException for "freq-lines" below 1 or a parameter list of another length than 18 or 19.
    ParamEQ(const std::string& name, const ParamEQAttributes& attributes,
            DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids);
    ~ParamEQ() override;

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    virtual void SelectBand(size_t index);
    void UpdateViewFromModel(std::int32_t paramId) override;
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointMouseDown(DraggablePoint& point, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;

    // The tables and mappings.
    static float ValueToFrequency(float v, int fmin = kMinFrequency, int fmax = kMaxFrequency);
    static float GainValueToLinear(float v);
    static float QValueToQuality(float u);
    static EqSection Design(BandKind kind, float frequency, float gainValue, float qValue);
    static std::string FormatFrequency(float x);

    float BandFrequency(int band) const;
    double FrequencyToX(double frequency) const;
    float XToBandValue(int x, int band) const;
    // The product of the enabled sections' magnitudes.
    double Response(double frequency) const;
    float LevelToRow(float level) const;
    void BuildCurve();
    // The drawing frame at the current size.
    EqFrame Frame() const;

    const Band& GetBand(int band) const { return mBands[size_t(band)]; }
    DraggablePoint& GetPoint(int band) const { return *mPoints[size_t(band)]; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    size_t GetSelectedBand() const { return mSelectedBand; }
    int DrawingHeight() const { return getHeight() - kTop - kBottom; }

    static constexpr int kLeft = 0;
    static constexpr int kBottom = 0;
    static constexpr int kRight = 1;
    static constexpr int kTop = 1;

private:
    static BandKind KindOf(int band);
    // The parameter ids of a band: frequency, gain, Q (-1 for shelves), enabled.
    std::array<std::int32_t, 4> BandIds(int band) const;
    void UpdateBand(int band);
    float ReadValue(std::int32_t id);
    void PaintFrequencyGrid(juce::Graphics& g, float scale);
    void PaintGainGrid(juce::Graphics& g, float scale);

    ParamEQAttributes mAttributes;
    std::vector<std::int32_t> mIds;
    juce::Colour mGridColour;
    juce::Path mCurvePath;
    juce::Path mFillPath;
    std::array<Band, kBands> mBands {};
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    size_t mSelectedBand = 0;
    std::int32_t mSelectedBandParamId = -1;
    float mQAtMouseDown = 0.0f;
    int mReferenceHeight = 0;
    int mPinImageHeight = 0;
};
} // namespace JuceVelmoraLib
