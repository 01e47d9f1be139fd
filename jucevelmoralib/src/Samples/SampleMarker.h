#pragma once

// "samplemarker": an overlay over a sample view that shows and edits the trim start and end (handles at the
// top) and the loop start and end (handles at the bottom), each bound by name to a normalised parameter, with
// the tune and feedback positions as lines. Drags, parameter changes, double clicks and "MarkerChanged" go
// through the marker rules, and every corrected value is written back to its parameter.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Samples/SampleMarkerRules.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ICanvas;
namespace DeclarativeUI
{
class SShared;
}

class SampleMarker : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // The parameter names, in the order of the index table.
    enum Role
    {
        kSampleStart = 0,
        kSampleEnd,
        kLoopStartParam,
        kLoopEndParam,
        kLoopActive,
        kTunePosition,
        kFeedback,
        kRoleCount
    };
    static constexpr std::array<const char*, kRoleCount> kRoleNames {
        "Sample Start", "Sample End", "Loop Start", "Loop End", "Loop Active", "Tune Position", "Feedback"};

    SampleMarker(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames);
    static SampleMarker* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                DeclarativeUI::SShared& context);
    const AttributeTable& GetAttributeTable() const override;

    void ReadMarkerAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);

    virtual float ComputeMargins(float width, float height);
    virtual float ClampToUnit(float position);
    virtual void RebuildShapes();
    virtual void OnZoomChanged() {}
    virtual void BeforePaint(ICanvas&, float, float) {}
    virtual void AfterPaint(ICanvas&, float, float) {}

    void SetMarkerFromParam(std::int32_t paramId, float value, bool forced);
    void UpdateViewFromModel(std::int32_t paramId) override;

    void LayoutChildren() override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    bool IsOpenGLRendered() const override { return true; }
    void PaintOpenGL() override;
    void PaintComponent(juce::Graphics& g) override;
    // The markers, regions and lines, y down, onto the canvas.
    void PaintMarkers(ICanvas& canvas, float width, float height);

    // Slots.
    void SetHover(int marker);
    void SetSampleLength(int frames);
    void SetSampleLengthAndSR(double frames, double sampleRate);
    void SendOptimalZoom();
    void NewZoom(double width, double start);

    // The marker at a point of the component (y down), SampleMarkerRules::kNone for none.
    int FindMarkerAt(float x, float y) const;
    // The pixel x of a position.
    float PixelX(float position) const;
    // The colour marker i is drawn with now.
    juce::Colour DrawnColour(int marker) const;
    float LineWidth() const;
    bool IsLoopHidden() const;

    const SampleMarkerRules::State& GetState() const { return mState; }
    int GetHover() const { return mHover; }
    std::int32_t GetParamIndex(int role) const { return mParamIndex[static_cast<size_t>(role)]; }
    int GetLoopMarkersShape() const { return mLoopMarkersShape; }

    juce::Colour mSampleMarkerColour {0xFFFFFFFFu};
    juce::Colour mLoopMarkerColour {0xFFFFFFFFu};
    juce::Colour mMarkerHoverColour {kUnsetColour};
    juce::Colour mLoopFillColour {kUnsetColour};
    std::array<juce::Colour, 4> mCurrentColours {};

private:
    void BuildMarkerShape(int marker);
    // The id of the parameter of a role; -1 when unbound.
    std::int32_t RoleParamId(int role) const;
    // The marker a parameter moves; -1 for none.
    int MarkerOfParam(std::int32_t paramId) const;
    void ApplyWrites(const std::vector<SampleMarkerRules::Write>& writes);
    void RepaintAll();

    std::array<std::int32_t, kRoleCount> mParamIndex {};
    SampleMarkerRules::State mState;
    std::array<SampleMarkerRules::Triangle, 4> mHandles {};
    int mHover = SampleMarkerRules::kNone;
    float mTunePosition = 0.5f;
    float mFeedbackPosition = 0.0f;
    std::int32_t mMinLoopFrames = 0;
    float mMinLoopMs = 1.0f;
    float mRatio = 0.15f;
    bool mFillOutside = true;
    bool mHideLoopWhenInactive = false;
    bool mWithBottomLine = false;
    int mLoopMarkersShape = 0;
    bool mConstraintsOff = false;
    bool mUpdateLock = false;
    float mXOffset = 0.0f;
    float mPixelWidth = 0.0f;
    float mZoomStart = 0.0f;
    float mZoomWidth = 1.0f;
    DeclarativeUI::Signal<void(double, double)> mOptimalZoom;
};
} // namespace JuceVelmoraLib
