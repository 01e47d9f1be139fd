#pragma once

// The "feedbacktracer" element: a scrolling trace of the blocks of values the engine sends through one data
// parameter (floats, or bytes over 255), kept as a fixed number of samples compressed into straight runs and
// drawn oldest to newest by the "common/FeedbackTracer" shader over a software grid with graduation marks and
// a centre line. Without an OpenGL context the trace is painted in software through the canvas.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ICanvas;
class IUniformSink;

namespace DeclarativeUI
{
class SShared;
}

// The samples of a trace as runs: the first run's value starts the trace after a flat lead-in of its length,
// every other run is a straight piece ending at its value after its length.
class FeedbackHistory
{
public:
    struct Run
    {
        float mLength = 0.0f;
        float mValue = 0.0f;
    };

    explicit FeedbackHistory(std::size_t size = 0) : mSize(size) {}

    void SetSize(std::size_t size) { mSize = size; }
    std::size_t GetSize() const { return mSize; }
    std::size_t GetTotal() const { return mTotal; }
    const std::deque<Run>& GetRuns() const { return mRuns; }
    float GetFlatValue() const { return mFlatValue; }
    bool IsEmpty() const { return mRuns.empty(); }
    void Clear();

    // Appends the samples, dropping the oldest past the size; false when the trace stays the same flat line.
    bool Append(const float* samples, std::size_t count);
    // The polyline (x, y pairs, y up) over width, with y of each value; at most 1024 vertices.
    void BuildVertices(float width, const std::function<float(float)>& y, std::vector<float>& vertices) const;

private:
    void Trim(float excess);

    std::size_t mSize = 0;
    std::size_t mTotal = 0;
    std::deque<Run> mRuns;
    float mFlatValue = -1.0f;
};

class FeedbackTracer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // Monotonic nanoseconds.
    using Clock = std::function<std::int64_t()>;

    enum class DataType
    {
        Float = 0,
        Byte = 1
    };

    static FeedbackTracer* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                  DeclarativeUI::SShared& context);
    FeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::int32_t paramId);
    ~FeedbackTracer() override;

    void ReadAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // A refresh of every binding starts the trace again.
    void SetParamIdAtIndex(int index, std::int32_t paramId) override;

    void SetClock(Clock clock);
    // The shader's random phase, 0 to 0.99, drawn from the seed.
    void SetRandomSeed(unsigned seed);
    void SetFeedbackShown(bool shown);

    // The grid line i of the horizontal count, its alpha thinned between the main divisions.
    juce::Colour GridLineColour(int i) const;
    // The trace's thickness in pixels.
    float Thickness() const;
    // y (up) of a value.
    float ValueToY(float value) const;
    // The trace and its uniforms, in the canvas's y-up projection.
    void DrawTrace(ICanvas& canvas);
    void SetUniforms(IUniformSink& sink, float time) const;

    const FeedbackHistory& GetHistory() const { return mHistory; }
    const std::vector<float>& GetVertices() const { return mVertices; }
    int GetVertexCount() const { return mVertexCount; }
    bool IsBipolar() const { return mBipolar; }
    juce::Colour GetFeedbackColour() const { return mFeedbackColour; }
    float GetRandomPhase() const { return mRandomPhase; }
    float GetShaderTime() const { return mShaderTime; }
    unsigned GetHorizontalGrid() const { return mHorizontalGrid; }
    // OpenGL repaints asked for by new data.
    int GetRepaintRequests() const { return mRepaintRequests; }

private:
    void Decode(const void* data, std::size_t length);
    using DeclarativeUI::SmartComponent::RequestRepaint;
    void RequestRepaint();

    juce::Colour mFeedbackColour {0xFFFF0000u};
    juce::Colour mCentreColour {kUnsetColour};
    juce::Colour mGridColour {kUnsetColour};
    juce::Colour mGraduationColour {kUnsetColour};
    float mLineThickness = 1.0f;
    bool mThicknessRelativeToWidth = true;
    bool mPretty = true;
    bool mPrettyDoubleGradient = false;
    bool mBipolar = false;
    bool mFeedbackShown = true;
    bool mWithAlpha = false;
    bool mWithAlphaDoubleGradient = false;
    bool mGraduationGradient = false;
    bool mPulse = false;
    float mGlowSize = 0.0f;
    unsigned mHorizontalGrid = 1;
    unsigned mVerticalGrid = 1;
    DataType mDataType = DataType::Float;
    FeedbackHistory mHistory;
    std::vector<float> mSamples;
    std::vector<float> mVertices;
    int mVertexCount = 0;
    Clock mClock;
    std::int64_t mLastPaintTime = 0;
    double mAccumulatedTime = 0.0;
    float mRandomPhase = 0.0f;
    float mShaderTime = 0.0f;
    int mRepaintRequests = 0;
};
} // namespace JuceVelmoraLib
