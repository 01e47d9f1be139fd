/*
 * Takes a file path from a data parameter to an animated waveform. A model update stores the path
 * and arms a one-shot timer; that timer loads the file if the path differs from the last one
 * tried, then starts a second timer that raises the amplitude step by step. Loading fills the
 * sample buffer, resets the zoom and marks the shape stale. Draw rebuilds a stale or empty shape
 * and applies the amplitude itself, so animation steps need no new reduction.
 */
#include "jucevelmoralib/src/Samples/SampleWaveformViewer.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace JuceVelmoraLib
{
namespace
{
std::string ForwardSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

juce::Colour WithAlpha(juce::Colour colour, std::uint8_t alpha)
{
    // The std::uint8_t type selects the overload with alpha from 0 to 255, not the float one from
    // 0 to 1.
    return colour.withAlpha(alpha);
}

// Segments of width lw as quads, joined by degenerate triangles into one strip (y up).
void AppendSegment(std::vector<float>& strip, juce::Point<float> a, juce::Point<float> b, float halfWidth)
{
    const juce::Point<float> d = b - a;
    const float length = std::hypot(d.x, d.y);
    // A zero length has no direction and would divide by zero; the negated test also drops NaN.
    if (!(length > 0.0f))
        return;
    // The normal, scaled to half the width. From (0, 0) to (10, 0) with halfWidth 2 it is (0, 2),
    // so the quad spans y from -2 to 2.
    const juce::Point<float> n(-d.y / length * halfWidth, d.x / length * halfWidth);
    const juce::Point<float> p0 = a + n, p1 = a - n, p2 = b + n, p3 = b - n;
    // Repeating the last old vertex and the first new one makes triangles without area, so no
    // paint bridges the gap. The initializer list copies the old values before the insert can
    // reallocate the vector.
    if (!strip.empty())
        strip.insert(strip.end(), {strip[strip.size() - 2], strip[strip.size() - 1], p0.x, p0.y});
    strip.insert(strip.end(), {p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y});
}
} // namespace

SampleWaveformViewer::SampleWaveformViewer(const std::string& name,
                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                           std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
    mOpenGLRendered = true;
    RegisterSignal<void(double, double)>("ZoomChanged", &mZoomChanged);
    RegisterSignal<void(double)>("LengthChanged", &mLengthChanged);
    RegisterSignal<void(int)>("SampleLength", &mSampleLength);
    RegisterSignal<void(double, double)>("SampleLengthAndSR", &mSampleLengthAndSR);
    RegisterSignal<void(int)>("EmptySample", &mEmptySample);
    RegisterSignal<void()>("ClickOnEmptyWaveform", &mClickOnEmptyWaveform);
    RegisterSlot<void(double, double)>("NewZoom", [this](double width, double start) { NewZoom(width, start); });
}

SampleWaveformViewer::~SampleWaveformViewer()
{
    // MultiTimer is a base class and outlives the members during destruction, so the timers are
    // stopped here, while the members they use still exist.
    stopTimer(kLoadTimer);
    stopTimer(kGrowTimer);
    try
    {
        // An exception leaving a destructor would end the program.
        mSoundFile.close();
    }
    catch (const std::exception&)
    {
    }
}

SampleWaveformViewer* SampleWaveformViewer::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                   DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    // Owned here while the attributes are read, so an exception on the way does not leak the
    // viewer.
    auto viewer = std::make_unique<SampleWaveformViewer>(name, record.mGenerator, record.mParamId);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *viewer, false);
    DeclarativeUI::ApplyParametersAttributes(*viewer, *viewer, context.mParamTooltipManager, record);
    viewer->ReadColours(element, context);
    return viewer.release();
}

void SampleWaveformViewer::ReadColours(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    mCurveColour = AColour::GetOptionalColourAttribute("curve-color", element, style, context, juce::Colour(0u));
    mGlowColour = AColour::GetOptionalColourAttribute("glow-color", element, style, context, juce::Colour(0u));
}

bool SampleWaveformViewer::OpenFile(const std::string& path, SndfileWrapper& soundFile)
{
    return soundFile.open(path);
}

bool SampleWaveformViewer::ReadFile(const std::string&, SndfileWrapper& soundFile, std::vector<float>& samples,
                                    double& frameCount)
{
    // The same budget as the sample memories: a header claiming more is not read at all.
    if (!soundFile.FramesToRead(0))
        return false;
    // One value is stored per frame, so the size is the frame count. A failed read still returns
    // true and counts as a loaded file of length 0.
    frameCount = soundFile.ReadFrames(samples, samples, 0) ? static_cast<double>(samples.size()) : 0.0;
    return true;
}

bool SampleWaveformViewer::LoadFile(const std::string& path)
{
    ++mLoadCount;
    if (path.empty())
    {
        mSamples.clear();
        mRequestedPath.clear();
        return false;
    }
    std::string error;
    try
    {
        if (OpenFile(path, mSoundFile) && mSoundFile.IsOpen() && mSoundFile.GetInfo().channels <= 2)
        {
            const SF_INFO& info = mSoundFile.GetInfo();
            mSampleRate = static_cast<double>(info.samplerate);
            // Dropping the requested path makes later clicks count as clicks on an empty waveform.
            // LoadTimer passes mRequestedPath itself, so path is empty too after the clear and
            // must not be used.
            if (info.frames < 0)
            {
                mSoundFile.close();
                mSamples.clear();
                mRequestedPath.clear();
                return false;
            }
            double frames = 0.0;
            if (ReadFile(path, mSoundFile, mSamples, frames))
            {
                mFrameCount = frames;
                mSoundFile.close();
                mZoomStart = 0.0;
                mZoomEnd = 1.0;
                mZoomPending = true;
                mDirty = true;
                mZoomChanged(1.0, 0.0);
                EmitLengthSignals();
                return true;
            }
            error = "the file holds more frames than can be read";
        }
        else
            error = SndfileWrapper::strerror();
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    try
    {
        // Has its own try, so that a failing close is logged and the samples are still cleared
        // below.
        mSoundFile.close();
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "Closing ", ForwardSlashes(path), ": ", e.what());
    }
    if (!error.empty())
        CLOG("internal", LogLevel::Error, "Failed to read file ", ForwardSlashes(path), " with error: ", error);
    mSamples.clear();
    return false;
}

void SampleWaveformViewer::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        std::size_t length = 0;
        const auto* bytes = static_cast<const char*>(GetParamController(paramId).GetData(length));
        // Null data counts as an empty path. Eight bytes holding a.wav and three zeros end up as
        // five characters; without a zero byte, find returns npos and the full size stays.
        std::string path = bytes != nullptr ? std::string(bytes, length) : std::string();
        // A data parameter is padded with zero bytes.
        path.resize(std::min(path.size(), path.find('\0')));
        mRequestedPath = path;
        // Sends 1 for no path and 0 for a path. It goes out before loading, so 0 does not mean the
        // file could be read.
        mEmptySample(mRequestedPath.empty() ? 1 : 0);
        // A timer already running is left alone, so several updates before it fires lead to one
        // load of the latest path.
        if (!isTimerRunning(kLoadTimer))
            startTimer(kLoadTimer, 0);
    });
}

void SampleWaveformViewer::mouseDown(const juce::MouseEvent&)
{
    Guarded("mouseDown", [&] {
        if (mRequestedPath.empty())
            mClickOnEmptyWaveform();
    });
}

void SampleWaveformViewer::timerCallback(int timerId)
{
    Guarded("timerCallback", [&] {
        if (timerId == kLoadTimer)
            LoadTimer();
        else if (timerId == kGrowTimer)
            GrowTimer();
    });
}

void SampleWaveformViewer::LoadTimer()
{
    stopTimer(kLoadTimer);
    // Compared as paths, not text, so a//b and a/b count as the same file.
    if (std::filesystem::path(mRequestedPath) == std::filesystem::path(mLoadedPath))
        return;
    mDirty = true;
    // Recorded before the attempt, so a file that fails is not tried again until a different path
    // has been requested.
    mLoadedPath = mRequestedPath;
    if (LoadFile(mRequestedPath))
    {
        mZoomPending = true;
        // The first tick brings the progress to 0 and the eleventh to 1, about 0.36 seconds after
        // the start at 33 ms a tick.
        mAnimationProgress = -0.1f;
        if (!isTimerRunning(kGrowTimer))
            startTimer(kGrowTimer, 33);
    }
    // A failed load empties the picture too.
    repaint();
    RepaintOpenGL();
}

// Eases out: progress 0 gives 0, 0.5 gives about 0.958 and 1 gives 1. It overshoots slightly on
// the way, to about 1.013 at 0.7, so the amplitude may exceed 1.
float SampleWaveformViewer::GrowAmplitude(float progress)
{
    const float c = 1.0f - progress;
    return 1.0f - (c * c * c - c * std::sin(juce::MathConstants<float>::pi * c) / 6.0f);
}

void SampleWaveformViewer::GrowTimer()
{
    mAnimationProgress += 0.1f;
    mAmplitude = GrowAmplitude(mAnimationProgress);
    // Ten steps of 0.1 from -0.1 land just short of 1 in floats.
    if (mAnimationProgress >= 1.0f - 1e-4f)
    {
        mAnimationProgress = 1.0f;
        mAmplitude = 1.0f;
        stopTimer(kGrowTimer);
    }
    repaint();
    RepaintOpenGL();
}

void SampleWaveformViewer::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    EmitLengthSignals();
}

void SampleWaveformViewer::EmitLengthSignals()
{
    // The rate is 0 until a file has been opened; the length is then 0 instead of 0/0.
    mLengthChanged(mSampleRate != 0.0 ? mFrameCount / mSampleRate : 0.0);
    // Converting a double outside the int range is undefined, hence the clamp.
    mSampleLength(static_cast<int>(std::clamp(mFrameCount, -2147483648.0, 2147483647.0)));
    mSampleLengthAndSR(mFrameCount, mSampleRate);
}

void SampleWaveformViewer::NewZoom(double width, double start)
{
    mZoomStart = start;
    mZoomEnd = start + width;
    mDirty = true;
    repaint();
    RepaintOpenGL();
}

void SampleWaveformViewer::LayoutChildren()
{
    // The number of columns follows the width, so a new layout reduces the samples again at once.
    mDirty = true;
    ComputeWaveform();
}

void SampleWaveformViewer::ComputeWaveform()
{
    mDirty = false;
    SampleReduction::ComputeWaveform(mSamples, mFrameCount, mZoomStart, mZoomEnd, getWidth(), mShape);
}

juce::Colour SampleWaveformViewer::CentreLineColour(juce::Colour curve)
{
    // Alpha 255 gives 127.5 and rounds to 128; alpha 5 gives 2.5 and rounds to 2.
    const float half = static_cast<float>(curve.getAlpha()) * 0.5f;
    return curve.withAlpha(static_cast<std::uint8_t>(std::min(255.0f, std::nearbyint(half))));
}

void SampleWaveformViewer::Draw(ICanvas& canvas)
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    // Which lists count depends on the mode. A shape with nothing to draw is computed again on
    // each Draw, even when not marked stale.
    if (mShape.mLineMode ? mShape.mPoints.empty() : (mShape.mTop.empty() || mShape.mBottom.empty()))
        mDirty = true;
    if (mDirty)
        ComputeWaveform();
    // x from 0 to width - 1, y down from the top (the canvas is y up).
    canvas.SetProjection(std::max(width - 1.0f, 1.0f), height);
    const auto at = [height](float x, float y) { return juce::Point<float>(x, height - y); };

    const ScaleContext* context = FindScaleContext();
    // AppendSegment takes half widths, so at a render scale of 1 the centre line is 1 thick and
    // the curve 2.
    const float lineWidth = 2.0f * (context != nullptr ? context->mRenderScale : 1.0f);
    const float centre = height * 0.5f;
    // At height 100 and full amplitude, a value of 1 lies 40 from the centre and the glow adds 5,
    // which leaves a border of 5.
    const float scale = height * mAmplitude * 0.4f;
    const float glow = height * mAmplitude * 0.05f;

    std::vector<float> strip;
    AppendSegment(strip, at(0.0f, centre), at(width, centre), lineWidth * 0.25f);
    if (!strip.empty())
        canvas.FillTriangleStrip(strip, CentreLineColour(mCurveColour));

    std::vector<juce::Point<float>> line;
    const bool drawLine = mShape.mLineMode && mShape.mPoints.size() >= 2;
    // With lists of unequal length neither mode draws, and just the centre line remains.
    const bool drawColumns = !mShape.mLineMode && mShape.mTop.size() == mShape.mBottom.size();
    if (drawLine)
        for (const SamplePoint& p : mShape.mPoints)
            line.push_back(at(p.x, scale * p.y + centre));
    else if (drawColumns)
        for (size_t i = 0; i < mShape.mTop.size(); ++i)
        {
            const auto x = static_cast<float>(i);
            // Top and bottom alternate in one zigzag line. The offset of 1 each way keeps a silent
            // column visible: at height 100 it runs from 49 to 51, where equal ends would make a
            // segment that AppendSegment drops.
            line.push_back(at(x, scale * mShape.mTop[i] + centre - 1.0f));
            line.push_back(at(x, scale * mShape.mBottom[i] + centre + 1.0f));
        }
    strip.clear();
    for (size_t i = 1; i < line.size(); ++i)
        AppendSegment(strip, line[i - 1], line[i], lineWidth * 0.5f);
    if (!strip.empty())
        canvas.FillTriangleStrip(strip, mCurveColour);

    // The glow colour's own alpha is replaced, so only its red, green and blue matter: 51 of 255
    // is 20 % at the curve, fading to 0 at the outer edge.
    const juce::Colour edge = WithAlpha(mGlowColour, 51);
    const juce::Colour clear = WithAlpha(mGlowColour, 0);
    if (drawLine)
        for (size_t i = 1; i < mShape.mPoints.size(); ++i)
        {
            const SamplePoint& a = mShape.mPoints[i - 1];
            const SamplePoint& b = mShape.mPoints[i];
            const float ya = scale * a.y + centre;
            const float yb = scale * b.y + centre;
            canvas.FillGradientQuad({at(a.x, ya), at(b.x, yb), at(b.x, yb + glow), at(a.x, ya + glow)},
                                    {edge, edge, clear, clear});
            canvas.FillGradientQuad({at(a.x, ya), at(b.x, yb), at(b.x, yb - glow), at(a.x, ya - glow)},
                                    {edge, edge, clear, clear});
        }
    else if (drawColumns)
    {
        const juce::Colour faint = WithAlpha(mGlowColour, 26);
        for (size_t i = 0; i < mShape.mTop.size(); ++i)
        {
            const auto x = static_cast<float>(i);
            const float top = scale * mShape.mTop[i] + centre - 1.0f;
            const float bottom = scale * mShape.mBottom[i] + centre + 1.0f;
            canvas.FillGradientQuad({at(x, top), at(x + 1.0f, top), at(x + 1.0f, top - glow), at(x, top - glow)},
                                    {faint, faint, clear, clear});
            // The corners start at the outer edge here, so the colours start with the clear ones.
            canvas.FillGradientQuad(
                {at(x, bottom + glow), at(x + 1.0f, bottom + glow), at(x + 1.0f, bottom), at(x, bottom)},
                {clear, clear, faint, faint});
        }
    }

    if (mZoomPending)
    {
        // Cleared before the signal, so a receiver that causes another Draw does not set off a
        // second one. An empty window is not announced.
        mZoomPending = false;
        if (mZoomEnd != mZoomStart)
            mZoomChanged(mZoomEnd - mZoomStart, mZoomStart);
    }
}

void SampleWaveformViewer::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        Draw(canvas);
    }
}

void SampleWaveformViewer::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    // With a scale context PaintOpenGL draws the picture, so drawing here too would paint it
    // twice.
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g);
        Draw(canvas);
    }
}
} // namespace JuceVelmoraLib
