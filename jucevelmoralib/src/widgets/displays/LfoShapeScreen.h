#pragma once

// The "lfoscreen" element: one cycle of an LFO as its parameters shape it (a waveform morphed through a
// list, a symmetry warp, a phase offset, smoothing and a fade-in ramp), with a cursor at the running phase
// the audio side reports. Vertical drags change the shape, horizontal drags the symmetry. The curve is a
// "common/FunctionTracer" shader strip through the canvas, so without an OpenGL context it paints in
// software.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ICanvas;
class IUniformSink;

class LfoShapeScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Waveform
    {
        kSine = 0,
        kTriangle,
        kSquare,
        kSampleAndHold,
        kSaw,
        kRamp,
        kWaveformCount
    };
    enum Role
    {
        kShape = 0,
        kSymmetry,
        kShapeEdit,
        kSymmetryEdit,
        kUnipolar,
        kPhase,
        kSetting,
        kSmooth,
        kKeyTrack,
        kFade,
        kPhaseFeedback,
        kValueFeedback,
        kRoleCount
    };
    enum FeedbackType
    {
        kSmoothScanner = 0,
        kHardScanner,
        kVerticalBar,
        kPoint
    };

    static LfoShapeScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                  DeclarativeUI::SShared& context);
    LfoShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& titles);
    ~LfoShapeScreen() override;

    using DeclarativeUI::SmartComponent::ReadWidgetAttributes;
    void ReadWidgetAttributes(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style,
                              DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // Nanoseconds of a monotonic clock; the steady clock by default.
    void SetClock(std::function<std::int64_t()> clock) { mClock = std::move(clock); }
    void ComputeCurve();
    void DrawBody(ICanvas& canvas);
    void SetShaderUniforms(IUniformSink& sink) const;
    // Drag bodies at integer positions.
    void StartDrag(juce::Point<int> position) { mLastMouse = position; }
    void DragTo(int x, int y);
    void EndDrag();

    std::int32_t RoleId(int role) const { return mRoleIds[static_cast<std::size_t>(role)]; }
    const std::vector<float>& GetCurve() const { return mCurve; }
    const std::vector<float>& GetPoints() const { return mPoints; }
    int GetPointCount() const { return mPointCount; }
    float GetSampleAndHoldAmount() const { return mSampleAndHold; }
    float GetSettingValue(int index) const { return mSettingValues[static_cast<std::size_t>(index)]; }
    int GetSettingIndex() const { return mSettingIndex; }
    float GetMargin() const { return mMargin; }
    float GetCurveHeight() const { return mCurveHeight; }
    bool IsCurveDirty() const { return mCurveDirty; }
    // The feedback dot of the last paint (y up), when one was drawn.
    bool GetLastDot(juce::Point<float>& centre, float& radius) const;

private:
    juce::Colour BaseColour() const;
    float Zoom() const;
    std::int64_t Now() const;

    std::array<std::int32_t, kRoleCount> mRoleIds;
    float mShapePosition = 0.0f;
    float mSymmetry = 0.5f;
    bool mUnipolar = false;
    std::vector<int> mWaveforms;
    float mSampleAndHold = 0.0f;
    float mPhaseFeedback = 0.0f;
    float mValueFeedback = 0.0f;
    float mPhase = 0.0f;
    int mSettingIndex = 0;
    std::array<float, 3> mSettingValues {};
    bool mShowFadeCurve = false;
    juce::Colour mFadeColour {0xFFFFFFFFu};
    std::array<std::vector<float>, kWaveformCount> mTables;
    std::vector<float> mCurve;
    bool mDrawAlpha = true;
    bool mDrawGlow = true;
    bool mDrawSampleAndHold = true;
    float mMargin = 0.0f;
    float mCurveHeight = 1.0f;
    float mLineThickness = 1.0f;
    std::vector<float> mPoints;
    std::int64_t mLastFrameTime = 0;
    float mElapsed = 0.0f;
    float mFeedbackWidth = -1.0f;
    juce::Colour mFeedbackColour {0xFFFFFFFFu};
    bool mFeedbackColourGiven = false;
    bool mFeedbackWidthFromSize = false;
    int mPointCount = 0;
    float mPointSizeRatio = 0.05f;
    int mFeedbackType = kPoint;
    bool mCurveDirty = false;
    juce::Point<int> mLastMouse;
    bool mHorizontalLock = false;
    bool mVerticalLock = false;
    std::function<std::int64_t()> mClock;
    bool mDotDrawn = false;
    juce::Point<float> mDot;
    float mDotRadius = 0.0f;
};
} // namespace JuceVelmoraLib
