/*
 * Draws scrolling traces of audio and value streams inside one component, with an optional grid
 * and, in the envelope follower variant, a threshold bar. Each stream parameter carries a registry
 * key; UpdateViewFromModel turns it into a weak reference, and a self re-arming timer locks those
 * references, lets mTraces read the samples and asks for a repaint. DrawTraces then builds the
 * geometry in mTraces and draws it through an ICanvas, either the OpenGL one or a software one,
 * while DrawGrid paints through juce::Graphics. Stream indices run audio first, then value
 * streams, and that order is shared by mStreamIds, mStreams, mLocked, mPointers and mTraces. The
 * attributes are read after construction, and the timer first starts in
 * UpdateAfterChildrenLoading.
 */
#include "jucevelmoralib/src/widgets/displays/StreamFeedbackTracer.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/stlutils.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Timer periods: the slow one polls while the component is hidden or a stream is missing, the fast
// one paces reading and repainting once all streams are there.
constexpr int kWaitPeriodMs = 100;
constexpr int kReadPeriodMs = 20;
// More streams than any display shows: the description is refused above it.
constexpr unsigned kMostStreams = 256;

// Role names in stream index order; value streams count from 0 again, so one audio and two value
// streams give AudioStream0, ValStream0, ValStream1.
std::vector<std::string> StreamTitles(std::size_t audioCount, std::size_t valueCount)
{
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < audioCount; ++i)
        titles.push_back("AudioStream" + std::to_string(i));
    for (std::size_t j = 0; j < valueCount; ++j)
        titles.push_back("ValStream" + std::to_string(j));
    return titles;
}

// Reads a comma-separated list whose items are arithmetic expressions over the description's
// constants. Items made only of spaces are skipped before they reach the evaluator, so "1, ,2"
// gives two values, and an absent attribute gives an empty list.
std::vector<float> ReadList(const Node* node, const Node* style, const char* attribute,
                            const DeclarativeUI::SShared& context)
{
    std::vector<float> values;
    const std::string text = XMLUtils::GetOptionalStringAttribute(context, attribute, node, style, "");
    for (const std::string& item : stlutils::Split(text, ",", false))
        if (item.find_first_not_of(' ') != std::string::npos)
            values.push_back(static_cast<float>(ArithmeticExpression::Evaluate(item, context.mDoubleConstants)));
    return values;
}

// The canvas seen upside down: y runs from the height at the bottom to 0 at the top.
class MirroredCanvas : public ICanvas
{
public:
    // Holds only a reference, so the wrapped canvas must outlive this one; height must be in the
    // same units as the drawn coordinates.
    MirroredCanvas(ICanvas& canvas, float height) : mCanvas(canvas), mHeight(height) {}

    void SetProjection(float width, float height) override { mCanvas.SetProjection(width, height); }
    void FillRectangle(juce::Rectangle<float> r, juce::Colour colour) override
    {
        // The old bottom edge becomes the new y, since a rectangle is placed by its smaller y:
        // with height 100, a rectangle from 10 to 30 lands on 70 to 90.
        mCanvas.FillRectangle(r.withY(mHeight - r.getBottom()), colour);
    }
    void FillTriangleStrip(const std::vector<float>& vertices, juce::Colour colour) override
    {
        mCanvas.FillTriangleStrip(Flip(vertices), colour);
    }
    void FillGradientQuad(const std::array<juce::Point<float>, 4>& corners,
                          const std::array<juce::Colour, 4>& colours) override
    {
        // Only the positions move; each colour stays with its corner, so the gradient is mirrored
        // along with the shape.
        auto flipped = corners;
        for (auto& corner : flipped)
            corner.y = mHeight - corner.y;
        mCanvas.FillGradientQuad(flipped, colours);
    }
    void DrawInsidePolygon(const std::vector<float>& polygon, const std::function<void()>& draw) override
    {
        mCanvas.DrawInsidePolygon(Flip(polygon), draw);
    }
    void DrawInsideTriangles(const std::vector<float>& triangles, const std::function<void()>& draw) override
    {
        mCanvas.DrawInsideTriangles(Flip(triangles), draw);
    }
    void FillEllipse(juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour) override
    {
        mCanvas.FillEllipse({centre.x, mHeight - centre.y}, radiusX, radiusY, colour);
    }
    void DrawArcBand(juce::Point<float> centre, float firstRadius, juce::Colour firstColour, float secondRadius,
                     juce::Colour secondColour, float startAngle, float endAngle, int steps) override
    {
        // Mirroring reverses the direction of the sweep, so the ends are negated and swapped to
        // keep the start below the end: 0.2 to 1.0 becomes -1.0 to -0.2.
        mCanvas.DrawArcBand({centre.x, mHeight - centre.y}, firstRadius, firstColour, secondRadius, secondColour,
                            -endAngle, -startAngle, steps);
    }
    void DrawShaderStrip(const ShaderStrip& strip) override { mCanvas.DrawShaderStrip(strip); }

private:
    // Works on a copy, because the same geometry is also drawn unmirrored. Vertices are flat x, y
    // pairs, so only the odd indices are flipped.
    std::vector<float> Flip(const std::vector<float>& xy) const
    {
        std::vector<float> flipped(xy);
        for (std::size_t i = 1; i < flipped.size(); i += 2)
            flipped[i] = mHeight - flipped[i];
        return flipped;
    }

    ICanvas& mCanvas;
    float mHeight;
};

// Scales the colour's present alpha rather than replacing it: 200 with a factor of 0.7 gives 140.
// The clamp matters because a gradient alpha from the description may exceed 1, and the cast to
// uint8 selects JUCE's 0 to 255 overload of withAlpha instead of the 0 to 1 float one.
juce::Colour WithAlphaFactor(juce::Colour colour, float factor)
{
    const float alpha = std::round(static_cast<float>(colour.getAlpha()) * factor);
    return colour.withAlpha(static_cast<juce::uint8>(std::clamp(alpha, 0.0f, 255.0f)));
}
} // namespace

// Builds the component from its description node. The caller owns the returned pointer.
StreamFeedbackTracer* StreamFeedbackTracer::Create(const Node* node, const std::string& name,
                                                   DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const float seconds = XMLUtils::GetOptionalAttributeWithMax<float>("nb-seconds-shown", node, style, 3.0f, constants,
                                                                       FLT_MAX);
    // The limit applies to audio and value streams separately, not to their sum.
    const unsigned audio = XMLUtils::GetOptionalAttributeWithMax<unsigned>("nb-audio-streams", node, style, 0u,
                                                                           constants, kMostStreams);
    const unsigned value = XMLUtils::GetOptionalAttributeWithMax<unsigned>("nb-val-streams", node, style, 0u, constants,
                                                                           kMostStreams);
    if (audio == 0 && value == 0)
        THROW_CEXCEPTION(name + ": You must specify at least one stream");
    auto tracer = std::make_unique<StreamFeedbackTracer>(name, parameters.mGenerator, parameters.mParamIds,
                                                         parameters.mParamNames, seconds, audio, value,
                                                         StreamTitles(audio, value));
    // This can throw on a bad attribute; the unique_ptr still owns the tracer here, so it is
    // destroyed and not leaked.
    tracer->ReadAttributes(node, context);
    return tracer.release();
}

// Binds one parameter per role, but only the first audioCount + valueCount of them are streams. A
// subclass may pass further roles after those, as EnvFollowerVisualizer does for its threshold;
// roles must never be shorter than the stream count, since roles[k] is read below.
StreamFeedbackTracer::StreamFeedbackTracer(const std::string& name,
                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                           const std::vector<std::int32_t>& paramIds,
                                           const std::vector<std::string>& declaredNames, float secondsShown,
                                           std::size_t audioCount, std::size_t valueCount,
                                           const std::vector<std::string>& roles)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, static_cast<int>(roles.size()), roles, paramIds, declaredNames),
      mTraces(audioCount, valueCount, secondsShown), mStreams(audioCount + valueCount),
      mLocked(audioCount + valueCount), mPointers(audioCount + valueCount, nullptr)
{
    mOpenGLRendered = true;
    const std::size_t count = audioCount + valueCount;
    for (std::size_t k = 0; k < count; ++k)
    {
        // A missing or undeclared parameter is an error here, so mStreamIds ends up with exactly
        // one valid id per stream and never contains -1.
        const std::int32_t id = k < mParamIds.size() ? mParamIds[k] : -1;
        if (id == -1)
            THROW_CEXCEPTION("StreamFeedbackTracer : " + name + " has no parameter for " + roles[k] + ".");
        IParameterController& controller = GetParamController(id);
        if (!controller.HasDataDefault())
            THROW_CEXCEPTION("StreamFeedbackTracer : " + controller.GetName() + " param must be a stream data.");
        mStreamIds.push_back(id);
    }
    // The slots capture this, so they must not be called once the component is gone; the
    // destructor disconnects them.
    RegisterSlot<void()>("ClearDisplayBuffers", std::function<void()>([this] { ClearDisplayBuffers(); }));
    RegisterSlot<void(int, int)>(
        "ShowStream", std::function<void(int, int)>([this](int stream, int visible) { ShowStream(stream, visible); }));
}

StreamFeedbackTracer::~StreamFeedbackTracer()
{
    // The timer is stopped first so that no further tick reaches an object being torn down.
    stopTimer();
    DisconnectAll();
}

// Reads the display settings and then each stream's own attributes, prefixed with its role name.
// The streams already exist in mTraces, as their number was fixed by the constructor.
void StreamFeedbackTracer::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto flag = [&](const std::string& attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, node, style, fallback, constants);
    };
    const auto number = [&](const std::string& attribute, float fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(attribute, node, style, fallback, constants, FLT_MAX);
    };
    const auto colour = [&](const std::string& attribute, juce::Colour fallback) {
        return AColour::GetOptionalColourAttribute(attribute, node, style, context, fallback);
    };
    // Without the attribute mBipolar keeps the value it has.
    if (const auto bipolar = XMLUtils::EvaluateAttributeExpression("bipolar", node, style))
        mBipolar = *bipolar != 0.0;
    const double padding = XMLUtils::GetAttributeWithMax("y-relative-padding", node, style, 0.05, constants, DBL_MAX);
    // Padding is taken off both the top and the bottom, so anything below 0.5 leaves a usable
    // height above zero. Writing the test as a negated range also refuses NaN, which would pass a
    // plain "less than 0 or at least 0.5" check.
    if (!(padding >= 0.0 && padding < 0.5))
        THROW_CEXCEPTION("StreamFeedbackTracer: y-relative-padding attribute's value must be 0 <= x < 0.5, but is " +
                         XMLUtils::FixedText(padding));
    mRelativePadding = static_cast<float>(padding);
    for (std::size_t k = 0; k < mTraces.GetStreamCount(); ++k)
    {
        StreamTraces::Stream& stream = mTraces.GetStream(k);
        // Value streams follow the audio streams in k, but their attribute names count from 0:
        // with two audio streams, k = 2 is ValStream0.
        const std::string prefix = stream.mAudio ? "AudioStream" + std::to_string(k)
                                                 : "ValStream" + std::to_string(k - mTraces.GetAudioCount());
        stream.mDefault = static_cast<float>(
            XMLUtils::GetAttributeWithMax(prefix + "-default", node, style, 0.0, constants, DBL_MAX));
        stream.mInvert = flag(prefix + "-invert", false);
        stream.mMirror = flag(prefix + "-mirror", false);
        stream.mLineThickness = number(prefix + "-line-thickness", 2.0f);
        if (stream.mAudio)
        {
            stream.mColour = colour(prefix + "-color", juce::Colour(0xFFFFE4C4u));
            stream.mPlain = flag(prefix + "-plain", false);
            // The default has alpha 0, so the outline is invisible unless the description gives it
            // a colour.
            stream.mLineColour = colour(prefix + "-line-color", juce::Colour(0x00FFFFFFu));
            // The attributes below belong to value streams only.
            continue;
        }
        stream.mColour = colour(prefix + "-color", juce::Colour(0xFFFF0000u));
        stream.mGradient = flag(prefix + "-gradient", false);
        stream.mGradientAlpha = number(prefix + "-gradient-alpha", 0.7f);
        const std::string attribute = prefix + "-value-computing-type";
        const std::string type = XMLUtils::GetOptionalStringAttribute(context, attribute, node, style, "middle");
        if (type == "middle")
            stream.mValueType = StreamTraces::kMiddle;
        else if (type == "min")
            stream.mValueType = StreamTraces::kMinimum;
        else if (type == "max")
            stream.mValueType = StreamTraces::kMaximum;
        else
            THROW_CEXCEPTION("StreamFeedbackTracer: Attribute " + attribute + " - value '" + type + "' not expected.");
    }
    mGridColour = colour("grid-lines-color", juce::Colour(0xFFFFE4C4u));
    mGridThickness = number("grid-lines-thickness", 1.0f);
    mXGridLines = ReadList(node, style, "x-grid-lines", context);
    mYGridLines = ReadList(node, style, "y-grid-lines", context);
}

// Scale factor used for line widths and geometry. A zero, negative or non-finite factor falls back
// to 1, so it cannot make lines vanish or spread NaN through the coordinates.
float StreamFeedbackTracer::Zoom() const
{
    const float zoom = GetScaleFactor();
    return zoom > 0.0f && std::isfinite(zoom) ? zoom : 1.0f;
}

void StreamFeedbackTracer::SetSampleRate(float rate)
{
    mTraces.SetSampleRate(rate);
}

// Puts every trace back to its default values. The width is clamped at 0 before the cast, since a
// negative int would turn into a huge size_t.
void StreamFeedbackTracer::ClearDisplayBuffers()
{
    mTraces.FillWithDefaults();
    mTraces.SetPendingColumns(static_cast<std::size_t>(std::max(getWidth(), 0)));
}

// The index counts audio streams first, then value streams; one out of range is ignored. Hiding
// only skips the drawing: timerCallback goes on reading the stream and still needs it to exist.
void StreamFeedbackTracer::ShowStream(int stream, int visible)
{
    if (stream >= 0 && static_cast<std::size_t>(stream) < mTraces.GetStreamCount())
        mTraces.GetStream(static_cast<std::size_t>(stream)).mShown = visible != 0;
}

// A slot that was never bound counts as expired, so this is true only once every stream has been
// found and is still alive.
bool StreamFeedbackTracer::HasAllStreams() const
{
    return std::all_of(mStreams.begin(), mStreams.end(), [](const auto& stream) { return !stream.expired(); });
}

void StreamFeedbackTracer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Loads the current value of every bound parameter, including those that are not streams, so
    // that keys set before this component existed are picked up before the first tick.
    for (const std::int32_t id : mParamIds)
        if (id != -1)
            UpdateViewFromModel(id);
    startTimer(kWaitPeriodMs);
}

void StreamFeedbackTracer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const float height = static_cast<float>(getHeight());
    // With a height of 200 and a padding of 0.05, the top padding is 10 and the usable height 180.
    // DrawGrid and MakeFrame use these values, so they are only right after a layout.
    mTopPadding = height * mRelativePadding;
    mUsableHeight = height - 2.0f * mTopPadding;
    mTraces.Resize(getWidth());
}

void StreamFeedbackTracer::ShowingChanged(bool showing)
{
    mTraces.SetPendingColumns(static_cast<std::size_t>(std::max(getWidth(), 0)));
    if (showing)
    {
        // What piled up while hidden is dropped; the traces restart from their defaults.
        mTraces.SetSampleRate(mTraces.GetSampleRate());
        mTraces.RequestFlush();
    }
    SmartComponent::ShowingChanged(showing);
}

// Resolves the key stored in a stream parameter into a weak reference. Ids that are not streams
// are ignored, and data too short to hold a key leaves the earlier reference in place.
void StreamFeedbackTracer::UpdateViewFromModel(std::int32_t paramId)
{
    const auto found = std::find(mStreamIds.begin(), mStreamIds.end(), paramId);
    if (found == mStreamIds.end())
        return;
    const auto k = static_cast<std::size_t>(found - mStreamIds.begin());
    std::size_t length = 0;
    const void* data = GetParamController(paramId).GetData(length);
    if (data == nullptr || length < sizeof(StreamRegistry::Key))
        return;
    mStreams[k] = StreamRegistry::Get().FindFromBytes(data, length);
    if (const auto stream = mStreams[k].lock())
    {
        // All traces share one sample rate, so the last stream to report a different one sets it
        // for all of them. A rate of 0 or less is ignored.
        const float rate = stream->GetSampleRate();
        if (rate > 0.0f && rate != mTraces.GetSampleRate())
            SetSampleRate(rate);
    }
}

// One tick: lock every stream, read them together, release them, repaint. It is all or nothing, so
// a single missing stream, or a hidden component, means that none is read and nothing is
// repainted.
void StreamFeedbackTracer::timerCallback()
{
    // The timer is re-armed at each exit with the period that fits the outcome, so the next wait
    // starts only after this tick's work.
    stopTimer();
    bool all = isShowing();
    for (std::size_t k = 0; k < mStreams.size() && all; ++k)
    {
        // mLocked owns the streams while ReadStreams works through the raw pointers; without it a
        // stream could be destroyed halfway through the read.
        mLocked[k] = mStreams[k].lock();
        mPointers[k] = mLocked[k].get();
        all = mLocked[k] != nullptr;
    }
    if (all)
        mTraces.ReadStreams(mPointers, getWidth());
    // Drops the ownership so that the display does not keep a stream alive between ticks.
    // mPointers still holds the old addresses afterwards, so it may only be used once the loop
    // above has refilled it.
    std::fill(mLocked.begin(), mLocked.end(), nullptr);
    if (!all)
    {
        startTimer(kWaitPeriodMs);
        return;
    }
    // With a context the traces are drawn by PaintOpenGL; without one PaintComponent draws them,
    // so the ordinary repaint is needed.
    if (FindScaleContext() != nullptr)
        RepaintOpenGL();
    else
        repaint();
    startTimer(kReadPeriodMs);
}

// Snapshot of the sizes and modes that mTraces needs to build its geometry for the current draw.
StreamTraces::Frame StreamFeedbackTracer::MakeFrame() const
{
    StreamTraces::Frame frame;
    frame.mWidth = getWidth();
    frame.mHeight = static_cast<float>(getHeight());
    frame.mUsableHeight = mUsableHeight;
    frame.mZoom = Zoom();
    frame.mBipolar = mBipolar;
    return frame;
}

// Draws one stream from geometry that must already be built, with y = 0 at the bottom. mFill means
// two things: for an audio stream it is a polygon used as a clip for the colour, for a value
// stream a triangle strip that is filled directly.
void StreamFeedbackTracer::DrawStream(ICanvas& canvas, const StreamTraces::Stream& stream, float w, float h)
{
    const juce::Colour c = stream.mColour;
    if (stream.mAudio)
    {
        if (!stream.mFill.empty())
            canvas.DrawInsidePolygon(stream.mFill, [&] {
                // The colour covers the whole area and the polygon cuts it to the trace. Corners
                // run from bottom left through bottom right and top right to top left, so the
                // trace grows more opaque to the right and towards the base line.
                if (stream.mPlain)
                    canvas.FillRectangle({0.0f, 0.0f, w, h}, c);
                else if (!mBipolar)
                    canvas.FillGradientQuad({juce::Point<float>(0.0f, 0.0f), {w, 0.0f}, {w, h}, {0.0f, h}},
                                            {WithAlphaFactor(c, 0.5f), WithAlphaFactor(c, 1.0f),
                                             WithAlphaFactor(c, 0.8f), WithAlphaFactor(c, 0.4f)});
                else
                {
                    // The two halves meet at mid height with equal alphas, 0.5 on the left and 1.0
                    // on the right, so no seam shows; both fade outwards to 0.4 and 0.8.
                    const float m = h * 0.5f;
                    canvas.FillGradientQuad({juce::Point<float>(0.0f, 0.0f), {w, 0.0f}, {w, m}, {0.0f, m}},
                                            {WithAlphaFactor(c, 0.4f), WithAlphaFactor(c, 0.8f),
                                             WithAlphaFactor(c, 1.0f), WithAlphaFactor(c, 0.5f)});
                    canvas.FillGradientQuad({juce::Point<float>(0.0f, m), {w, m}, {w, h}, {0.0f, h}},
                                            {WithAlphaFactor(c, 0.5f), WithAlphaFactor(c, 1.0f),
                                             WithAlphaFactor(c, 0.8f), WithAlphaFactor(c, 0.4f)});
                }
            });
        if (!stream.mOutline.empty())
            canvas.FillTriangleStrip(stream.mOutline, stream.mLineColour);
        return;
    }
    if (stream.mGradient && !stream.mGradientVertices.empty())
    {
        const juce::Colour g = WithAlphaFactor(c, stream.mGradientAlpha);
        // Same hue with alpha 0, not transparent black, so the gradient only fades and does not
        // darken on its way.
        const juce::Colour clear = c.withAlpha(juce::uint8(0));
        // Corners listed so that the software fill blends from bottom to top, as the vertex colours do.
        canvas.DrawInsidePolygon(stream.mGradientVertices, [&] {
            if (!mBipolar)
                canvas.FillGradientQuad({juce::Point<float>(0.0f, 0.0f), {0.0f, h}, {w, h}, {w, 0.0f}},
                                        {g, clear, clear, g});
            else
            {
                // In bipolar mode the gradient is strongest at the top and bottom edges and fully
                // clear at mid height, where the halves join.
                const float m = h * 0.5f;
                canvas.FillGradientQuad({juce::Point<float>(0.0f, 0.0f), {0.0f, m}, {w, m}, {w, 0.0f}},
                                        {g, clear, clear, g});
                canvas.FillGradientQuad({juce::Point<float>(0.0f, m), {0.0f, h}, {w, h}, {w, m}}, {clear, g, g, clear});
            }
        });
    }
    // Drawn after the gradient so that the line stays on top of it.
    if (!stream.mFill.empty())
        canvas.FillTriangleStrip(stream.mFill, c);
}

// Draws the base line and all shown streams. BuildAll has to come first, because DrawStream only
// reads the geometry it leaves in each stream.
void StreamFeedbackTracer::DrawTraces(ICanvas& canvas)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    mTraces.BuildAll(MakeFrame());
    canvas.SetProjection(w, h);
    const float z = Zoom();
    // The base line lies under the traces and is 2 zoomed units thick: along the bottom edge when
    // unipolar, centred on mid height when bipolar.
    const juce::Colour border = GetCurrentDrawable().BorderStroke().GetColour();
    if (!mBipolar)
        canvas.FillRectangle({0.0f, 0.0f, w, 2.0f * z}, border);
    else
        canvas.FillRectangle({0.0f, h * 0.5f - z, w, 2.0f * z}, border);
    // Audio streams first, then value streams, each in order.
    for (std::size_t k = 0; k < mTraces.GetStreamCount(); ++k)
    {
        const StreamTraces::Stream& stream = mTraces.GetStream(k);
        if (!stream.mShown)
            continue;
        DrawStream(canvas, stream, w, h);
        // The mirrored copy reuses the same geometry, turned upside down, in addition to the
        // normal one.
        if (stream.mMirror)
        {
            MirroredCanvas mirrored(canvas, h);
            DrawStream(mirrored, stream, w, h);
        }
    }
}

// Draws through juce::Graphics, where y grows downwards, unlike the canvas used for the traces.
void StreamFeedbackTracer::DrawGrid(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float d = std::round(Zoom() * mGridThickness);
    const float seconds = mTraces.GetSecondsShown();
    g.setColour(mGridColour);
    // Guards the division below. A line at t seconds sits at w * t / seconds: with 300 pixels for
    // 3 seconds, t = 1 gives x = 100.
    if (seconds > 0.0f)
        for (const float t : mXGridLines)
            g.fillRect(juce::Rectangle<float>(std::floor(w * t / seconds), 0.0f, d, h));
    // lo is the value at the bottom of the usable area and k scales the value range to 1. With a
    // height of 200 and a padding of 10, unipolar 0 and 1 land on y = 190 and 10; bipolar -1, 0
    // and 1 land on 190, 100 and 10.
    const float lo = mBipolar ? -1.0f : 0.0f;
    const float k = mBipolar ? 0.5f : 1.0f;
    for (const float v : mYGridLines)
        g.fillRect(
            juce::Rectangle<float>(0.0f, std::floor(mUsableHeight + mTopPadding - (v - lo) * mUsableHeight * k), w, d));
}

// The grid is painted here in both modes; the traces only when no OpenGL context exists, since
// PaintOpenGL draws them otherwise.
void StreamFeedbackTracer::PaintComponent(juce::Graphics& g)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    // Without a context the canvas draws the OpenGL picture in software, under the grid.
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g, getLocalBounds().toFloat());
        DrawTraces(canvas);
    }
    DrawGrid(g);
}

void StreamFeedbackTracer::PaintOpenGL()
{
    ScaleContext* context = FindScaleContext();
    if (context == nullptr || !isShowing() || getWidth() < 1 || getHeight() < 1)
        return;
    OpenGLCanvas canvas(*context);
    DrawTraces(canvas);
}

// Unlike the tracer's Create, this reads no stream counts or duration; the constructor fixes them.
EnvFollowerVisualizer* EnvFollowerVisualizer::Create(const Node* node, const std::string& name,
                                                     DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    auto visualizer = std::make_unique<EnvFollowerVisualizer>(name, parameters.mGenerator, parameters.mParamIds,
                                                              parameters.mParamNames);
    visualizer->ReadAttributes(node, context);
    return visualizer.release();
}

// One audio stream, one value stream and 4 seconds shown. The third role is an ordinary parameter:
// as it lies beyond the two streams, the base constructor does not demand stream data from it.
EnvFollowerVisualizer::EnvFollowerVisualizer(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const std::vector<std::int32_t>& paramIds,
                                             const std::vector<std::string>& declaredNames)
    : StreamFeedbackTracer(name, generator, paramIds, declaredNames, 4.0f, 1, 1,
                           {"audio-in", "env-follower-out", "threshold"})
{
    RegisterSlot<void(int)>("DisplayEnvFollowerThreshold", std::function<void(int)>([this](int on) {
                                // Both repaints are requested because the bar is drawn with the
                                // traces, which may be on either the software or the OpenGL path.
                                mDisplayThreshold = on > 0;
                                repaint();
                                RepaintOpenGL();
                            }));
}

void EnvFollowerVisualizer::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    StreamFeedbackTracer::ReadAttributes(node, context);
    const Node* style = context.GetPredefinedStyleNode(node);
    // The current member values serve as fallbacks, so absent attributes change nothing.
    mThresholdColour = AColour::GetOptionalColourAttribute("threshold-color", node, style, context, mThresholdColour);
    mDisplayThreshold = XMLUtils::GetOptionalBoolAttribute("DisplayEnvFollowerThreshold", node, style,
                                                           mDisplayThreshold, context.mDoubleConstants);
}

// Handles the threshold parameter itself and passes every other id to the base class, which
// ignores those that are not streams.
void EnvFollowerVisualizer::UpdateViewFromModel(std::int32_t paramId)
{
    const std::int32_t thresholdId = mParamIds.size() > 2 ? mParamIds[2] : -1;
    if (paramId == -1 || paramId != thresholdId)
    {
        StreamFeedbackTracer::UpdateViewFromModel(paramId);
        return;
    }
    IParameterController& controller = GetParamController(paramId);
    const float db = controller.GetMapper().NormalizedToMapped(controller.GetValue());
    // Decibels to linear amplitude: 0 dB gives 1, -20 dB gives 0.1.
    const float threshold = std::pow(10.0f, db * 0.05f);
    if (threshold != mThreshold)
    {
        mThreshold = threshold;
        // The new threshold is stored even while the bar is hidden, so it is correct when the bar
        // is switched on.
        if (mDisplayThreshold)
        {
            repaint();
            RepaintOpenGL();
        }
    }
}

// The streams are drawn first so that the threshold bar lies over them.
void EnvFollowerVisualizer::DrawTraces(ICanvas& canvas)
{
    StreamFeedbackTracer::DrawTraces(canvas);
    if (!mDisplayThreshold || !std::isfinite(mThreshold))
        return;
    const float s = Zoom();
    const float h = static_cast<float>(getHeight());
    // Taking the bar's own thickness off the height keeps it inside at 0 dB. With a height of 200
    // and a zoom of 1, a threshold of 1 gives y = 198, so the bar ends exactly at the top, and 0.1
    // gives 19.8.
    const float y = (h - 2.0f * s) * mThreshold;
    canvas.FillRectangle({0.0f, y, static_cast<float>(getWidth()), 2.0f * s}, mThresholdColour);
}
} // namespace JuceVelmoraLib
