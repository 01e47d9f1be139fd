#pragma once

// The ADSR editor ("adsrenvelope"): an amplitude envelope with optional delay and start, peak and end
// levels and segment curvatures, from up to sixteen named parameters. Five points and up to three curvature
// handles edit it; a marker shows where the engine plays. Without a feedback type it paints with
// juce::Graphics; with one its curve is a shader strip drawn through the canvas (OpenGL under a context,
// the same picture in software without one). Stacked editors take turns through their status.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/IMouseBoundsScrollComp.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/widgets/curves/BendableSegment.h"
#include "jucevelmoralib/src/widgets/curves/DraggablePoint.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

struct ADSRSettings
{
    int mIndex = -1;
    int mSustainStyle = 0; // 0 none, 1 image, 2 line
    float mSustainSize = 0.0f;
    bool mUsingRates = false;
    bool mLinearTime = true;
    bool mShiftDragEnable = false;
    bool mDrawGlow = true;
    bool mFillBelow = true;
    bool mPrettyAlpha = false;
    bool mBipolar = false;
    float mLineThickness = 4.0f;
    float mPrettyAlphaAmount = 0.3f;
    juce::Colour mDefaultColour {0x4C6551D0u};
    juce::Colour mHighlightColour {0x0000A8FFu};
    float mFakeDecayReleaseCurve = 0.0f;
    float mFakeReleaseCurve = 0.0f;
    float mWidgetsScale = 1.0f;
    bool mAllowCurveEdition = false;
    juce::Colour mGridColour {0x00FFFFFFu};
    int mHorizontalGrid = 1;
    int mVerticalGrid = 1;
    juce::Colour mSegmentPointColour {0x00FFFFFFu};
    juce::Colour mFeedbackColour {0xFFFFFFFFu};
    float mFeedbackWidth = -1.0f;
    float mFeedbackPointSize = 25.6f;
    float mPointSize = 64.0f;
    int mFeedbackType = -1; // -1 none, 0 smooth scanner, 1 hard scanner, 2 vertical bar
};

class ADSREnvelope : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlledWithParamList,
                     public DraggablePoint::Owner,
                     public BendableSegment::Owner,
                     public IMouseBoundsScrollComp
{
public:
    enum Param
    {
        kAttack,
        kDecay,
        kSustain,
        kRelease,
        kDelay,
        kAttackCurve,
        kDecayCurve,
        kReleaseCurve,
        kPeak,
        kInitialPeak,
        kReleaseLevel,
        kFeedbackPhase,
        kFeedbackPosition,
        kEditedPoint,
        kAmplitudeStart,
        kFeedbackValue,
        kParamCount
    };
    static const std::vector<std::string>& SupportedNames();

    // Throws CException on a bad description.
    static ADSREnvelope* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                DeclarativeUI::SShared& context);
    static ADSRSettings ReadSettings(const rapidxml::xml_node<char>* node, const std::string& title,
                                     DeclarativeUI::SShared& context);

    ADSREnvelope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames,
                 const ADSRSettings& settings);
    ~ADSREnvelope() override;

    // ---- Component ----
    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    // "SetSegmentPointColor" is made the first time a connection names it.
    bool CreateSlot(const std::string& name) override;

    // ---- Points ----
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointMouseUp(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointMouseDown(DraggablePoint& point, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;
    float GetLastPointPosition() override;

    // ---- Handles ----
    int GetPointY(int index) override;
    void CurveChanged(int index) override;
    void CurveReset(int index) override;
    void LayoutSegment(int index) override;
    void SegmentReset(int index, bool flag) override;
    float GetMaxCurve() override;
    void SegmentDragged(BendableSegment& segment, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;
    void SegmentMouseUp(BendableSegment& segment, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;
    void SegmentMouseDown(BendableSegment& segment, int index, juce::Point<int> position,
                          const juce::MouseEvent& e) override;

    DraggablePoint* GetDraggedPoint(int index) override;

    void SetStatus(int status);
    void SendLastPointPosition();
    bool ComputeDisplayValue(int index);
    void PlacePoints(int index);
    // The curve in component pixels (y down), one vertex per pixel column of curved segments, and the marker.
    void BuildCurve(std::vector<juce::Point<float>>& curve, juce::Point<float>& marker, bool& markerShown) const;
    // The OpenGL picture: background, grid and the curve strip, in a y-up projection of the editor's size.
    void DrawBody(ICanvas& canvas);
    void SetFunctionTracerUniforms(IUniformSink& sink) const;
    // The clock the shader time runs on (seconds); the steady clock by default.
    void SetClock(std::function<double()> clock) { mClock = std::move(clock); }

    bool Has(int index) const;
    float GetDisplayValue(int index) const { return mDisplay[size_t(index)]; }
    DraggablePoint& GetPoint(int i) { return *mPoints[size_t(i)]; }
    BendableSegment* GetHandle(int i) const;
    int GetStatus() const { return mStatus; }
    const ADSRSettings& GetSettings() const { return mSettings; }
    juce::Colour CurveColour() const;
    juce::Colour GridLineColour(int i) const;
    const std::vector<float>& GetGLVertices() const { return mVertices; }
    int GetGLVertexCount() const { return mVertexCount; }
    float GetShaderTime() const { return mTime; }
    const std::set<int>& GetOpenGestures() const { return mOpenGestures; }

private:
    float Normalised(int index) const;
    MappingTools::PotardMapper Mapper(int index) const;
    float Plain(int index, float normalised) const;
    void SetParam(int index, float value, bool notify);
    void BeginGesture(int index);
    void EndGestures();
    int ComputeDragX(int k, int x, bool shift) const;
    float SegmentCurve(int j) const;
    void ShowPointsForStatus();
    void BuildGLCurve();
    float Zoom() const;

    ADSRSettings mSettings;
    bool mDelayUsed = false;
    bool mOriginUsed = false;
    int mSlots = 3;
    float mSlot = 1.0f / 3.0f;
    int mStatus = 3;
    std::array<float, kParamCount> mDisplay {};
    float mSustainLength = 0.0f;
    int mReferenceHeight = 0;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::array<std::unique_ptr<BendableSegment>, 3> mHandles;
    int mAnchor = 0;
    std::vector<float> mVertices;
    int mVertexCount = 0;
    bool mGeometryDirty = true;
    float mTime = 0.0f;
    double mPreviousClock = 0.0;
    std::function<double()> mClock;
    juce::Point<float> mMarker;
    std::set<int> mOpenGestures;
    DeclarativeUI::Signal<void(double)> mLastPointSignal;
};
} // namespace JuceVelmoraLib
