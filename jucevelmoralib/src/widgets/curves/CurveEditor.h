#pragma once

// The curve preview made editable: the curve is drawn freehand or shaped by a tool (line, exponential, one sine
// period, noise, square step, flatten, curvature of the last exponential) over the stroke's range, previewed in
// a working copy and committed at release, with undo and redo of whole curves.

#include "jucevelmoralib/src/widgets/curves/CurveSmallView.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
struct CurveViewStyle
{
    juce::Colour mColour {0xFFFFFFFFu};
    float mGlowSize = 1.0f;
    float mAlphaValue = 1.0f;
};

// "color", "glow-size" and "alpha-value" from the element, then its predefined style; a number that does not
// read as a finite value throws CException.
CurveViewStyle ReadCurveViewStyle(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

class CurveEditor : public CurveSmallView
{
public:
    enum Tool : std::int32_t
    {
        kFreehand = 0,
        kLine = 1,
        kExponential = 2,
        kSine = 3,
        kNoise = 4,
        kSquare = 5,
        kFlatten = 6,
        kCurvature = 7,
    };
    // The most whole curves either stack keeps.
    static constexpr size_t kHistoryDepth = 100;

    struct Range
    {
        float x0 = 0.0f;
        float x1 = 0.0f;
        float y0 = 0.0f;
        float y1 = 0.0f;
    };

    CurveEditor(const std::string& name, const std::vector<std::int32_t>& paramIds,
                const std::vector<std::string>& roleNames, const CurveViewStyle& style,
                DeclarativeUI::IParameterControllerGenerator* generator);
    ~CurveEditor() override;
    static CurveEditor* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                               DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void Undo();
    void Redo();
    void RebuildPaths();
    // The point index of an x in -1..1, halves away from zero, within the curve.
    int IndexOf(float x) const;

    std::int32_t mTool = kFreehand;
    float mCurvature = 1.0f;
    juce::Colour mEditColour {0xFFFF00FFu};
    float mGlowSize = 1.0f;
    float mAlphaValue = 1.0f;
    std::vector<float> mWorking;
    juce::Path mEditPath;
    juce::Path mAreaPath;
    juce::Point<float> mLast;
    juce::Point<float> mPress;
    Range mRange;
    Range mSavedRange;
    juce::Point<float> mReleasePoint;
    bool mPreviewActive = false;
    bool mChangedByDrawing = false;
    bool mUndoRedoRunning = false;
    std::uint32_t mNoiseSeed = 0;
    std::deque<std::vector<float>> mUndoStack;
    std::deque<std::vector<float>> mRedoStack;

private:
    // The position in -1..1 (y up); false at a zero size.
    bool Position(const juce::MouseEvent& e, juce::Point<float>& position) const;
    void ApplyTool(std::vector<float>& data, float x, float y);
    void DrawLine(std::vector<float>& values, float xa, float ya, float xb, float yb) const;
    void Exponential(float a);
    // Writes the curve through the binding; non-finite values are written as 0 and values kept in -1..1.
    void WriteCurve(std::vector<float> values, bool notify);
    void PushUndo();
    void EndGesture();
    static void Push(std::deque<std::vector<float>>& stack, std::vector<float> values);

    bool mLoaded = false;
    bool mGestureOpen = false;
};
} // namespace JuceVelmoraLib
