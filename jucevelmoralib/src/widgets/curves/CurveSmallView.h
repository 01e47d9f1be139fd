#pragma once

// A read-only preview of a curve published in a data parameter: a polyline of bipolar values, optionally
// quantised to steps, with a fading history of the positions playback went through and a tracking trail that
// is bright where the play position just passed. The curve editor derives from it and paints its own way.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class CurveSmallView : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    CurveSmallView(const std::string& name, const std::vector<std::int32_t>& paramIds,
                   const std::vector<std::string>& roleNames, juce::Colour colour,
                   DeclarativeUI::IParameterControllerGenerator* generator);
    ~CurveSmallView() override;
    static CurveSmallView* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    // Throws CException without a "Curve" parameter.
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    bool IsCurveParamDataValid();
    void UpdateRemanence();
    void UpdateStepFromParam();
    void UpdateTrackingCounters();
    void UpdateTrackingGradient();

    // 2/7 of the way to white, alpha kept.
    static juce::Colour RemanenceColour(juce::Colour colour);
    // Steps of a quantisation index 1..7; 0 otherwise.
    static int StepsOfIndex(int index);
    // The point index a curve point is drawn at.
    int Quantised(int index) const;
    // The y of a curve value on a height, limited to 0..height.
    static int YOf(float value, int height);

    juce::Colour mColour;
    juce::Colour mRemanenceColour;
    std::int32_t mCurveId = -1;
    std::int32_t mRemanenceId = -1;
    std::int32_t mQuantizationId = -1;
    std::int32_t mTrackingId = -1;
    std::int32_t mActiveId = -1;
    juce::Path mCurvePath;
    std::vector<juce::Path> mRemanencePaths;
    juce::Path mRemanenceHeads;
    int mPointCount = 0;
    float mHalfSpan = 0.0f;
    int mHistoryLength = 0;
    int mStepCount = 0;
    std::vector<int> mTrackingCounters;
    int mTrackingDirection = 0;
    int mLastTrackingIndex = 0;
    juce::ColourGradient mTrackingGradient;
    int mReferenceHeight = 0;
    bool mActive = true;

protected:
    // The curve values, empty unless the data is valid.
    std::vector<float> CurveValues();
};
} // namespace JuceVelmoraLib
