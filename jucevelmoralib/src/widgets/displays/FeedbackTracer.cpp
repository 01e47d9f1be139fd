/*
 * Keeps a scrolling trace of incoming sample blocks and paints it over a grid. UpdateViewFromModel
 * fetches a block from the parameter controller, Decode turns it into floats, and FeedbackHistory
 * folds these into straight runs and reports whether a repaint is needed. When painting, DrawTrace
 * turns the runs into a polyline and hands it to a canvas as a shader strip. PaintComponent draws
 * the grid and, when no scale context is found, the trace as well; otherwise PaintOpenGL draws the
 * trace. Attributes must be read before UpdateAfterChildrenLoading, which rescales the line
 * thickness.
 */
#include "jucevelmoralib/src/widgets/displays/FeedbackTracer.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
constexpr std::size_t kMostVertices = 1024;
// The shader reads the points in blocks of 64; the list carries a block's worth of padding.
constexpr std::size_t kPadding = 128;
// About 1/255: byte 255 decodes to 1 and byte 51 to 0.2.
constexpr float kByteScale = 0.003921569f;

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Scales the alpha the colour already has instead of replacing it: 255 by 0.35 gives 89.25, which
// becomes 89. The clamp comes before the cast because converting a float outside the 8-bit range
// is undefined.
juce::Colour MultipliedAlpha(juce::Colour colour, float factor)
{
    const float alpha = std::round(static_cast<float>(colour.getAlpha()) * factor);
    return colour.withAlpha(static_cast<juce::uint8>(std::clamp(alpha, 0.0f, 255.0f)));
}

bool IsUnset(juce::Colour colour)
{
    return colour.getARGB() == DeclarativeUI::SmartComponent::kUnsetColour;
}
} // namespace

// Leaves mSize alone, so Append can start again at once. Resetting the flat value makes a later
// flat line count as a change even at the old level.
void FeedbackHistory::Clear()
{
    mRuns.clear();
    mTotal = 0;
    mFlatValue = -1.0f;
}

// Removes d samples from the old end. The run lengths add up to mTotal, so taking off the excess
// here makes room for exactly the samples Append adds next. The last run is never popped, as its
// value is the point the new samples join.
void FeedbackHistory::Trim(float d)
{
    while (d > 0.0f && !mRuns.empty())
    {
        Run& first = mRuns[0];
        const float g = first.mLength;
        if (d <= g)
        {
            first.mLength = g - d;
            return;
        }
        if (mRuns.size() == 1)
        {
            first.mLength = 0.0f;
            return;
        }
        d -= g;
        const Run& second = mRuns[1];
        const float m = second.mLength;
        if (d < m)
        {
            // The trace now starts part-way along the second run.
            const float a = first.mValue;
            const float b = second.mValue;
            // Interpolates the new start value: from 0 to 1 over 4 samples with 1 dropped, it is 1
            // - 1 * 3 / 4 = 0.25, and 3 samples of the run remain.
            first.mValue = b - (b - a) * (m - d) / m;
            first.mLength = 0.0f;
            mRuns[1].mLength = m - d;
            return;
        }
        // d is not reduced by m here. The second run becomes the first, and the next pass takes
        // its length off as if it were a lead-in; with d equal to m this leaves its end value at
        // length 0.
        mRuns.pop_front();
    }
}

bool FeedbackHistory::Append(const float* samples, std::size_t count)
{
    if (mSize == 0 || count == 0)
        return false;
    // A block longer than the history keeps only its newest samples.
    if (count > mSize)
    {
        samples += count - mSize;
        count = mSize;
    }
    mTotal += count;
    // Trimming comes before the new runs are added: with a size of 512, 500 samples held and 64
    // new ones, the 52 oldest go.
    if (mTotal > mSize)
    {
        const std::size_t excess = mTotal - mSize;
        mTotal = mSize;
        Trim(static_cast<float>(excess));
    }
    float slope = 0.0f;
    // The start point has length 0, and the loop adds the same sample again as a run of length 1,
    // so the lengths still sum to the sample count.
    if (mRuns.empty())
        mRuns.push_back({0.0f, samples[0]});
    else if (mRuns.size() == 1)
        slope = FLT_MAX;
    else
    {
        const Run& last = mRuns.back();
        // Recovers the newest run's slope so that a straight line can continue across blocks. The
        // divisor is above 0 with two or more runs: pushed runs start at 1, and Trim leaves m - d
        // of a run it shortens.
        slope = (last.mValue - mRuns[mRuns.size() - 2].mValue) / last.mLength;
    }
    float reference = mRuns.back().mValue;
    float steps = 1.0f;
    for (std::size_t i = 0; i < count; ++i)
    {
        const float x = samples[i];
        // Measured from the reference sample, not from the previous one, so a slow bend adds up
        // until it ends the run.
        const float h = (x - reference) / steps;
        Run& last = mRuns.back();
        if (mRuns.size() == 1 || last.mLength >= 8.0f || std::fabs(slope - h) > std::fabs(slope) * 0.08f + 0.001f)
        {
            mRuns.push_back({1.0f, x});
            slope = h;
            steps = 1.0f;
            reference = x;
        }
        else
        {
            last.mLength += 1.0f;
            // Only the end value is stored, so the samples in between become points on a straight
            // line.
            last.mValue = x;
            steps += 1.0f;
        }
    }
    const float previous = mFlatValue;
    const float start = mRuns.front().mValue;
    // Until the history is full, even a level trace still grows to the left, so it doesn't count
    // as flat. The run count is a cheap test before the scan: 512 samples allow at most 66 runs.
    const bool flat = mTotal == mSize && mRuns.size() <= mSize / 8 + 2 &&
                      std::all_of(mRuns.begin(), mRuns.end(),
                                  [start](const Run& run) { return std::fabs(run.mValue - start) <= 0.001f; });
    mFlatValue = flat ? mRuns.back().mValue : -1.0f;
    // The first flat result still returns true, so the level line gets drawn; later blocks return
    // false while the last value is exactly equal.
    return !(mFlatValue != -1.0f && mFlatValue == previous);
}

void FeedbackHistory::BuildVertices(float width, const std::function<float(float)>& y,
                                    std::vector<float>& vertices) const
{
    vertices.clear();
    if (mRuns.empty() || mSize == 0)
        return;
    const float size = static_cast<float>(mSize);
    const float step = width / size;
    // Puts the newest sample at the right edge while the history fills: with 128 of 512 samples
    // and a width of 200, the trace starts at 384 * 200 / 512 = 150. This needs mTotal <= mSize,
    // which Append keeps, as the subtraction is unsigned.
    float x = std::floor(static_cast<float>(mSize - mTotal) * width / size);
    vertices.push_back(x);
    vertices.push_back(y(mRuns.front().mValue));
    for (const Run& run : mRuns)
    {
        // Counts floats, two to a vertex. The walk goes from old to new, so the newest runs are
        // the ones left out at the limit.
        if (vertices.size() >= 2 * kMostVertices)
            break;
        // For the first run this adds the level lead-in, or repeats the start vertex when its
        // length is 0.
        x += run.mLength * step;
        vertices.push_back(x);
        vertices.push_back(y(run.mValue));
    }
}

// The unique_ptr frees the tracer if ReadAttributes throws, as it does for an unknown data type.
// On success the caller receives the raw pointer and owns it.
FeedbackTracer* FeedbackTracer::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    auto tracer = std::make_unique<FeedbackTracer>(name, parameters.mGenerator, parameters.mParamId);
    tracer->ReadAttributes(node, context);
    return tracer.release();
}

FeedbackTracer::FeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mClock(SteadyNanoseconds)
{
    mOpenGLRendered = true;
    mLastPaintTime = mClock();
    SetRandomSeed(std::random_device {}());
    RegisterSlot<void(const std::string&)>("SetFeedbackColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               mFeedbackColour = AColour::FromHexString(text);
                                               RepaintOpenGL();
                                           }));
    RegisterSlot<void(int)>("SetBipolar", std::function<void(int)>([this](int on) {
                                mBipolar = on != 0;
                                repaint();
                            }));
    RegisterSlot<void(int)>("SetUnipolar", std::function<void(int)>([this](int on) {
                                mBipolar = on == 0;
                                repaint();
                            }));
    RegisterSlot<void(int)>("ShowFeedback", std::function<void(int)>([this](int on) { SetFeedbackShown(on != 0); }));
}

FeedbackTracer::~FeedbackTracer()
{
    // The slots registered in the constructor capture this, so their connections must not outlive
    // the object.
    DisconnectAll();
}

void FeedbackTracer::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, node, style, fallback, constants);
    };
    const auto colour = [&](const char* attribute, juce::Colour fallback) {
        return AColour::GetOptionalColourAttribute(attribute, node, style, context, fallback);
    };
    mFeedbackColour = colour("feedback-color", juce::Colour(0xFFFF0000u));
    mCentreColour = colour("center-color", juce::Colour(kUnsetColour));
    mGraduationColour = colour("graduation-color", juce::Colour(kUnsetColour));
    // The fallback is the graduation colour, which must therefore be read first.
    mGridColour = colour("grid-color", mGraduationColour);
    mGlowSize = XMLUtils::GetOptionalAttributeWithMax<float>("glow-size", node, style, 0.0f, constants, FLT_MAX);
    mLineThickness = XMLUtils::GetOptionalAttributeWithMax<float>("line-thickness", node, style, 1.0f, constants,
                                                                  FLT_MAX);
    mThicknessRelativeToWidth = flag("line-thickness-relative-to-width", true);
    mPretty = flag("pretty", true);
    mPrettyDoubleGradient = flag("pretty-double-gradient", false);
    mBipolar = flag("bipolar", false);
    mWithAlpha = flag("with-alpha", false);
    mWithAlphaDoubleGradient = flag("with-alpha-double-gradient", false);
    mGraduationGradient = flag("graduation-gradient", false);
    mPulse = flag("pulse", false);
    // The grid loops count in 8 bits: larger counts are refused; 0 counts as 1.
    mHorizontalGrid = std::max(
        1u, XMLUtils::GetOptionalAttributeWithMax<unsigned>("horizontal-grid", node, style, 1u, constants, 254u));
    mVerticalGrid = std::max(
        1u, XMLUtils::GetOptionalAttributeWithMax<unsigned>("vertical-grid", node, style, 1u, constants, 255u));
    const std::string type = XMLUtils::GetOptionalStringAttribute(context, "feedback-data-type", node, style, "float");
    if (type == "float")
        mDataType = DataType::Float;
    else if (type == "byte")
        mDataType = DataType::Byte;
    else
        THROW_CEXCEPTION(getName().toStdString() + ": feedback-data-type unknown: " + type);
    std::size_t size = XMLUtils::GetOptionalAttributeWithMax<std::size_t>("feedback-history-size", node, style, 0,
                                                                          constants, 1u << 24);
    // If there is no default data either, the size stays 0 and Append ignores each block.
    if (size == 0 && HasControllers())
    {
        std::size_t length = 0;
        if (GetParamController(-1).HasDataDefault() && GetParamController(-1).GetData(length) != nullptr)
            size = length;
    }
    mHistory.SetSize(size);
}

// Turns a thickness in pixels into a fraction of the current width, which Thickness multiplies
// back: 2 on a width of 200 is stored as 0.01 and gives 4 at a width of 400. A second call would
// divide again.
void FeedbackTracer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (mThicknessRelativeToWidth && getWidth() > 0)
        mLineThickness /= static_cast<float>(getWidth());
}

// An empty clock restores the steady one. The last paint time is taken again because readings of
// two different clocks can't be subtracted.
void FeedbackTracer::SetClock(Clock clock)
{
    mClock = clock ? std::move(clock) : Clock(SteadyNanoseconds);
    mLastPaintTime = mClock();
    mAccumulatedTime = 0.0;
}

void FeedbackTracer::SetRandomSeed(unsigned seed)
{
    std::minstd_rand random(seed);
    mRandomPhase = static_cast<float>(random() % 100) * 0.01f;
}

// Hiding empties the history, and UpdateViewFromModel drops blocks while hidden, so showing the
// trace again starts it from nothing.
void FeedbackTracer::SetFeedbackShown(bool shown)
{
    if (shown == mFeedbackShown)
        return;
    mFeedbackShown = shown;
    if (!shown)
        mHistory.Clear();
    repaint();
    RepaintOpenGL();
}

void FeedbackTracer::SetParamIdAtIndex(int index, std::int32_t paramId)
{
    IViewControlled::SetParamIdAtIndex(index, paramId);
    // Old samples may belong to another parameter, so they are not joined to the new ones. Other
    // indices leave the trace alone.
    if (index == 0 && !mHistory.IsEmpty())
    {
        mHistory.Clear();
        repaint();
        RepaintOpenGL();
    }
}

// The length is in bytes. Float data is copied with memcpy, which needs no alignment of the
// source, and an incomplete last value is dropped: 10 bytes give 2 floats.
void FeedbackTracer::Decode(const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (mDataType == DataType::Byte)
    {
        mSamples.resize(length);
        for (std::size_t i = 0; i < length; ++i)
            mSamples[i] = static_cast<float>(bytes[i]) * kByteScale;
        return;
    }
    mSamples.resize(length / sizeof(float));
    if (!mSamples.empty())
        std::memcpy(mSamples.data(), bytes, mSamples.size() * sizeof(float));
}

// With a context the trace is drawn apart from the grid, so the software layer needn't be painted
// again. Without one, PaintComponent draws both.
void FeedbackTracer::RequestRepaint()
{
    ++mRepaintRequests;
    if (FindScaleContext() != nullptr)
        RepaintOpenGL();
    else
        repaint();
}

void FeedbackTracer::UpdateViewFromModel(std::int32_t paramId)
{
    if (!mFeedbackShown || !HasControllers())
        return;
    std::size_t length = 0;
    const void* data = GetParamController(paramId).GetData(length);
    if (data == nullptr || length == 0)
        return;
    Decode(data, length);
    if (mHistory.Append(mSamples.data(), mSamples.size()))
        RequestRepaint();
}

juce::Colour FeedbackTracer::GridLineColour(int i) const
{
    const unsigned n = mHorizontalGrid;
    const juce::Colour c = mGridColour;
    if (n < 12)
        return c;
    float factor = 1.0f;
    if (n == 12)
        factor = i % 3 != 0 ? 0.35f : 1.0f;
    else if (n == 16)
        factor = i % 4 != 0 ? 0.35f : 1.0f;
    else if (n == 32)
        factor = i % 4 != 0 ? 0.35f : i % 8 != 0 ? 0.675f : 1.0f;
    else
        factor = i % 8 != 0 ? 0.35f : 1.0f;
    return MultipliedAlpha(c, factor);
}

// A relative thickness follows the width and ignores the scale factor; an absolute one is
// multiplied by it, with 1 standing in for a factor of 0 or less.
float FeedbackTracer::Thickness() const
{
    const float zoom = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    return mLineThickness * (mThicknessRelativeToWidth ? static_cast<float>(getWidth()) : zoom);
}

float FeedbackTracer::ValueToY(float value) const
{
    const float t = Thickness();
    const float usable = static_cast<float>(getHeight()) - 2.0f * t;
    return mBipolar ? t + usable * value : t + usable * 2.0f * (value - 0.5f);
}

void FeedbackTracer::SetUniforms(IUniformSink& sink, float time) const
{
    const float zoom = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    sink.SetFloat("time", time);
    // The floor of one pixel keeps a thin line visible at small sizes.
    sink.SetFloat("thickness", std::max(0.8f * Thickness(), 1.0f));
    sink.SetFloat("glow_size", zoom * mGlowSize * 0.6f);
    sink.SetInt("white_right", mPretty ? 1 : 0);
    sink.SetInt("curve_gradient_opacity", mPrettyDoubleGradient ? 1 : 0);
    sink.SetInt("fill_with_alpha", mWithAlpha ? 1 : 0);
    sink.SetInt("fill_gradient_opacity", mWithAlphaDoubleGradient ? 1 : 0);
    sink.SetInt("pulse", mPulse ? 1 : 0);
    sink.SetInt("bipolar", mBipolar ? 1 : 0);
    sink.SetColour("color", mFeedbackColour);
}

void FeedbackTracer::DrawTrace(ICanvas& canvas)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (mHistory.IsEmpty() || w < 1.0f || h < 1.0f)
        return;
    canvas.SetProjection(w, h);
    const std::int64_t now = mClock();
    // Nanoseconds are cut to whole microseconds and then become seconds: 16666700 ns adds
    // 0.016666. The sum is a double, as small steps would get lost in a growing float.
    mAccumulatedTime += static_cast<double>((now - mLastPaintTime) / 1000) * 0.000001;
    mLastPaintTime = now;
    mShaderTime = static_cast<float>(mAccumulatedTime) + mRandomPhase;
    mHistory.BuildVertices(
        w, [this](float v) { return ValueToY(v); }, mVertices);
    // Counted before the padding goes in, so the padding is never drawn as part of the trace.
    mVertexCount = static_cast<int>(mVertices.size() / 2);
    mVertices.insert(mVertices.end(), kPadding, 0.0f);
    const float zoom = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    // The overlap covers the wider of line and glow, with the same glow scaling as the glow_size
    // uniform.
    const float stroke = std::trunc(std::max(Thickness(), zoom * mGlowSize * 0.6f));
    ShaderStrip strip;
    strip.mTheme = "common/FeedbackTracer";
    // The strip borrows this buffer, and its uniform callback captures this, so neither may change
    // or go away before the strip is drawn.
    strip.mVertices = mVertices.data();
    strip.mVertexCount = mVertexCount;
    strip.mOverlap = stroke;
    const float time = mShaderTime;
    strip.mUniforms = [this, time](IUniformSink& sink) { SetUniforms(sink, time); };
    canvas.DrawShaderStrip(strip);
}

void FeedbackTracer::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (w < 1.0f || h < 1.0f)
        return;
    juce::Colour last = GridLineColour(0);
    const float n = static_cast<float>(mHorizontalGrid);
    // Runs to i == n, so both outer edges get a line: with w = 202 and 4 divisions they start at
    // 1, 51, 101, 151 and 201. The last colour is reused for the top and bottom edges.
    for (unsigned i = 0; i <= mHorizontalGrid; ++i)
    {
        last = GridLineColour(static_cast<int>(i));
        g.setColour(last);
        g.drawRect(juce::Rectangle<float>(static_cast<float>(i) * (w - 2.0f) / n + 1.0f, 1.0f, 2.0f, h - 2.0f), 1.0f);
    }
    g.setColour(last);
    g.drawRect(juce::Rectangle<float>(1.0f, 1.0f, w - 2.0f, 2.0f), 1.0f);
    g.drawRect(juce::Rectangle<float>(1.0f, h - 1.0f, w - 2.0f, 2.0f), 1.0f);
    g.setColour(MultipliedAlpha(mGridColour, 0.35f));
    const float m = static_cast<float>(mVerticalGrid);
    for (unsigned j = 1; j < mVerticalGrid; ++j)
        g.drawRect(juce::Rectangle<float>(1.0f, static_cast<float>(j) * (h - 2.0f) / m + 1.0f, w - 2.0f, 2.0f), 1.0f);

    const float t = Thickness();
    const float u = h - 2.0f * t;
    const float k = std::ceil(t / 2.0f);
    // The gradient fades from clear at both ends to the full colour in the middle.
    const auto fillFor = [&](juce::Colour colour) {
        if (mGraduationGradient)
        {
            juce::ColourGradient gradient(colour.withAlpha(juce::uint8(0)), t, 0.0f, colour.withAlpha(juce::uint8(0)),
                                          w - t, 0.0f, false);
            gradient.addColour(0.5, colour);
            g.setGradientFill(gradient);
        }
        else
            g.setColour(colour);
    };
    if (mGraduationColour.getAlpha() != 0)
    {
        fillFor(MultipliedAlpha(mGraduationColour, mFeedbackShown ? 1.0f : 0.1f));
        // Bipolar leaves out 0.5 and unipolar starts above it, because the centre line below marks
        // that value.
        const float bipolarMarks[] = {0.0f, 0.25f, 0.75f, 1.0f};
        const float unipolarMarks[] = {0.625f, 0.75f, 0.875f, 1.0f};
        for (const float j : mBipolar ? bipolarMarks : unipolarMarks)
        {
            // Distances from the top, as y runs down here, unlike in ValueToY. Unipolar doubles
            // the distance to match it: 0.75 lies at half of u.
            const float offset = mBipolar ? (1.0f - j) * u : (j > 0.5f ? (2.0f - 2.0f * j) * u : u);
            g.fillRect(juce::Rectangle<float>(t, std::round(t + offset - k / 2.0f), w - 2.0f * t, k));
        }
    }
    const juce::Colour centre = IsUnset(mCentreColour) ? mGraduationColour : mCentreColour;
    fillFor(MultipliedAlpha(centre, mFeedbackShown ? 1.0f : 0.5f));
    g.fillRect(juce::Rectangle<float>(t, std::round((mBipolar ? u / 2.0f : u) + t - t / 4.0f), w - 2.0f * t,
                                      std::ceil(t / 2.0f)));
    // Without a context the trace is painted in software over the grid.
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g, getLocalBounds().toFloat());
        DrawTrace(canvas);
    }
}

void FeedbackTracer::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        DrawTrace(canvas);
    }
}
} // namespace JuceVelmoraLib
