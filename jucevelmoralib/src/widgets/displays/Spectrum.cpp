/*
 * Connects engine streams to a spectrum view: markup becomes settings and colours, parameter bytes
 * become weak stream references, and a timer moves samples into the analysis, asking for a repaint
 * when a frame completes. Create builds the view and has ReadAttributes fill the settings; later,
 * layout supplies the point count and a resolved stream supplies the sample rate. Painting is
 * split in two: DrawBody draws grid and traces through a canvas, from PaintOpenGL when there is a
 * scale context and from PaintComponent otherwise, while DrawLabels goes through juce::Graphics in
 * both cases. The per-trace vectors share one index, the position of the parameter ID in mIds, so
 * they have to be resized together.
 */
#include "jucevelmoralib/src/widgets/displays/Spectrum.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Fully opaque, so a trace without a colour attribute passes the zero-alpha test in DrawBody.
constexpr std::uint32_t kDefaultTraceColour = 0xFFFFE4C4u;

bool IsPowerOfTwo(std::size_t value)
{
    // A power of two has a single set bit, which subtracting one clears: 16384 & 16383 is 0, while
    // 6 & 5 is 4. Zero would pass the bit test, so it is excluded first.
    return value != 0 && (value & (value - 1)) == 0;
}
} // namespace

// Throws on bad markup; on success the caller receives a raw pointer and owns the view.
Spectrum* Spectrum::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    // -1 means that no single ID was given, so either that ID or a non-empty list is enough.
    if (parameters.mParamId == -1 && parameters.mParamIds.empty())
        THROW_CEXCEPTION(name + ": Stream parameter ID is mandatory.");
    const Node* style = context.GetPredefinedStyleNode(node);
    const float order = XMLUtils::GetOptionalAttributeWithMax<float>("alpha-mapping-order", node, style, 4.0f,
                                                                     context.mDoubleConstants, FLT_MAX);
    // BuildTraceGeometry divides by exp(order) - 1, which is zero for order 0.
    if (order == 0.0f)
        THROW_CEXCEPTION(name + ": Exponential mapping can't have 0 order (not defined)");
    // A list of IDs takes precedence over the single ID, and its order becomes the trace order
    // that the 1-based slots and attribute suffixes refer to.
    std::vector<std::int32_t> ids = parameters.mParamIds;
    if (ids.empty())
        ids.push_back(parameters.mParamId);
    // Held by a unique_ptr until the attributes are read, so an exception from ReadAttributes
    // destroys the half-configured view instead of leaking it.
    auto spectrum = std::make_unique<Spectrum>(name, parameters.mGenerator, ids, order);
    spectrum->ReadAttributes(node, name, context, ids.size());
    return spectrum.release();
}

// Sizes the per-trace state, checks the parameters and then registers the slots. The slot lambdas
// capture this, so they must not be called after the view is gone.
Spectrum::Spectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<std::int32_t>& paramIds, float alphaMappingOrder)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mIds(paramIds)
{
    mOpenGLRendered = true;
    mAnalysis.Settings().mAlphaMappingOrder = alphaMappingOrder;
    // At least one trace exists even without IDs, because timerCallback reads mLocked[0] once its
    // loop has found no missing stream.
    const std::size_t traces = std::max<std::size_t>(mIds.size(), 1);
    mAnalysis.SetTraceCount(traces);
    mStreams.resize(traces);
    mLocked.resize(traces);
    mPointers.resize(traces, nullptr);
    mColours.assign(traces, juce::Colour(kDefaultTraceColour));
    mOutlineColours.assign(traces, juce::Colour(kDefaultTraceColour));
    // UpdateViewFromModel reads a registry key from the parameter's data bytes, so a parameter
    // without data is refused here rather than at the first update.
    for (const std::int32_t id : mIds)
        if (!GetParamController(id).HasDataDefault())
            THROW_CEXCEPTION("Spectrum : " + GetParamController(id).GetName() + " param must be a stream data.");

    // Recolours every trace's main colour and leaves the outline colours as they are.
    RegisterSlot<void(const std::string&)>(
        "SetSpectrumColor", std::function<void(const std::string&)>([this](const std::string& text) {
            std::fill(mColours.begin(), mColours.end(), AColour::FromHexString(text));
            RepaintOpenGL();
        }));
    RegisterSlot<void(const std::string&, std::int32_t)>(
        "SetSpectrumColorForIndex",
        std::function<void(const std::string&, std::int32_t)>([this](const std::string& text, std::int32_t index) {
            std::size_t trace = 0;
            // An index out of range leaves the colours unchanged; the repaint request that follows
            // is then merely redundant.
            if (TraceFromSlot(index, trace))
                mColours[trace] = AColour::FromHexString(text);
            RepaintOpenGL();
        }));
    RegisterSlot<void(const std::string&, std::int32_t)>(
        "SetSpectrumOutlineColorForIndex",
        std::function<void(const std::string&, std::int32_t)>([this](const std::string& text, std::int32_t index) {
            std::size_t trace = 0;
            if (TraceFromSlot(index, trace))
                mOutlineColours[trace] = AColour::FromHexString(text);
            RepaintOpenGL();
        }));
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        "DisplaySpectrum",
        std::function<void(std::int32_t, std::int32_t)>([this](std::int32_t index, std::int32_t show) {
            std::size_t trace = 0;
            // Positive values show the trace, zero and negative values hide it. Going through
            // SetDisplayed makes a trace that reappears start its averaging from zero.
            if (TraceFromSlot(index, trace))
                mAnalysis.SetDisplayed(trace, show > 0);
            RepaintOpenGL();
        }));
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        "SetdBScale", std::function<void(std::int32_t, std::int32_t)>([this](std::int32_t minDb, std::int32_t maxDb) {
            // With auto scaling on, this is only a new starting range, which BuildTraceGeometry
            // goes on widening as traces are drawn.
            mAnalysis.SetDbScale(static_cast<float>(minDb), static_cast<float>(maxDb));
            // Both requests are needed: the dB labels come from PaintComponent, while the grid and
            // traces may come from PaintOpenGL.
            repaint();
            RepaintOpenGL();
        }));
}

Spectrum::~Spectrum()
{
    // The timer stops before the members are destroyed, since its callback uses the streams and
    // the analysis.
    stopTimer();
    DisconnectAll();
}

// Converts a slot's 1-based index to a vector index. With three traces, 3 becomes 2, while 0 and 4
// are refused and leave the output untouched.
bool Spectrum::TraceFromSlot(int index, std::size_t& trace) const
{
    // The test for values below 1 comes first, so a negative index is not cast to a huge unsigned
    // number.
    if (index < 1 || static_cast<std::size_t>(index) > mColours.size())
    {
        CLOG("gui", LogLevel::Warning, getName(), ": no spectrum trace ", index);
        return false;
    }
    trace = static_cast<std::size_t>(index - 1);
    return true;
}

// Reads the attributes, using the predefined style node and then the defaults given here as
// fallbacks. It throws on an invalid value, by which time earlier settings have already been
// written, so a view that threw should be discarded.
void Spectrum::ReadAttributes(const Node* node, const std::string& name, DeclarativeUI::SShared& context,
                              std::size_t traces)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, node, style, fallback, constants);
    };
    const auto number = [&](const char* attribute, float fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(attribute, node, style, fallback, constants, FLT_MAX);
    };
    const auto integer = [&](const char* attribute, int fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<int>(attribute, node, style, fallback, constants, INT_MAX);
    };
    const auto colour = [&](const std::string& attribute, juce::Colour fallback) {
        return AColour::GetOptionalColourAttribute(attribute, node, style, context, fallback);
    };
    // Does not return: it throws, so the code after each check can rely on the condition.
    const auto refuse = [&](const std::string& attribute, const std::string& why) {
        THROW_CEXCEPTION(name + ": Parameter " + attribute + " " + why);
    };

    // The count comes from the caller and may differ from the constructor's, so the analysis and
    // the per-trace vectors are resized again before being indexed below.
    traces = std::max<std::size_t>(traces, 1);
    mAnalysis.SetTraceCount(traces);
    mStreams.resize(traces);
    mLocked.resize(traces);
    mPointers.resize(traces, nullptr);
    mColours.resize(traces, juce::Colour(kDefaultTraceColour));
    mOutlineColours.resize(traces, juce::Colour(kDefaultTraceColour));

    SpectrumSettings& s = mAnalysis.Settings();
    const bool displayed = flag("display-spectrum", true);
    for (std::size_t t = 0; t < traces; ++t)
    {
        // A single trace uses the plain attribute name; with three traces the names end in -1, -2
        // and -3, matching the slots' numbering.
        const std::string suffix = traces == 1 ? "" : "-" + std::to_string(t + 1);
        mColours[t] = colour("spectrum-color" + suffix, juce::Colour(kDefaultTraceColour));
        mOutlineColours[t] = colour("spectrum-outline-color" + suffix, juce::Colour(kDefaultTraceColour));
        // Written directly instead of through SetDisplayed, because SetTraceCount has just zeroed
        // the magnitudes and there is no old average to drop.
        mAnalysis.GetTrace(t).mDisplayed = displayed;
    }
    mGridColour = colour("grid-color", juce::Colour(0xFF4F4F4Fu));
    mGridHighlightColour = colour("grid-highlight-color", juce::Colour(0xFF717171u));
    // The highlight colour has to be read before this line and the next, since it is their
    // fallback.
    mBoldLinesColour = colour("bold-lines-highlight-color", mGridHighlightColour);
    mAmplitudeLabelsColour = colour("amplitude-labels-color", mGridHighlightColour);

    const std::size_t window = XMLUtils::GetOptionalAttributeWithMax<std::size_t>(
        "window-size-samples", node, style, 16384, constants, std::size_t(1) << 26);
    // The window formula in SetSampleRate divides by size - 1, so a size of one would divide by
    // zero.
    if (window < 2)
        refuse("window-size-samples", "must be at least 2.");
    // SetSampleRate truncates log2 of the size to get the FFT order; a size of 6 would give order
    // 2, a transform of 4 points that does not match the window.
    if (!IsPowerOfTwo(window))
        refuse("window-size-samples", "must be a power of two.");
    s.mWindowSize = window;

    s.mAutoScale = flag("db-auto-scale", false);
    // With auto scaling the range is measured from the data, so min-db and max-db are not read.
    if (!s.mAutoScale)
    {
        s.mMinDb = number("min-db", -160.0f);
        s.mMaxDb = number("max-db", 0.0f);
    }
    s.mExpAlphaMapping = flag("want-exp-alpha-mapping", false);

    const std::string axis = XMLUtils::GetOptionalStringAttribute(context, "frequency-axis", node, style, "log");
    if (axis != "log" && axis != "lin")
        THROW_CEXCEPTION(name + ": Parameter frequency-axis has unknown value: " + axis + ". Can only be log or lin");
    s.mLogAxis = axis == "log";

    s.mOverlapFactor = number("overlap-factor", -1.0f);
    s.mHopMs = number("hop-size-ms", -1.0f);
    // Negative means not set for both attributes. Both define the distance between frames, so only
    // one may be positive.
    if (s.mOverlapFactor > 0.0f && s.mHopMs > 0.0f)
        THROW_CEXCEPTION(name + ": hop-size and overlap-factor are exclusive.");
    // A factor below 1 would make the hop longer than the window: 0.5 asks for two window lengths.
    // Negative values pass as not set.
    if (s.mOverlapFactor >= 0.0f && s.mOverlapFactor < 1.0f)
        refuse("overlap-factor", "must be at least 1.");
    s.mPaddingRatio = number("padding-ratio", 0.0f);

    // The position in this list is stored as the display mode, so the order must match the
    // SpectrumSettings constants that DrawBody switches on.
    static const std::vector<std::string> modes = {"curve", "gradient", "plain-curve", "curve-gradient",
                                                   "plain-curve-outlined"};
    const std::string mode = XMLUtils::GetOptionalStringAttribute(context, "display-mode", node, style, "curve");
    const auto found = std::find(modes.begin(), modes.end(), mode);
    if (found == modes.end())
        THROW_CEXCEPTION(name + ": Parameter display-mode has unknown value: " + mode +
                         ". Can only be curve, curve-gradient or gradient");
    s.mDisplayMode = static_cast<int>(found - modes.begin());

    s.mPrettyAlpha = flag("fill-pretty-alpha", false);
    s.mFrequencyLabels = flag("display-frequency-labels", true);
    s.mVerticalLines = flag("display-vertical-lines", true);
    s.mAmplitudeLabels = flag("display-amplitude-labels", true);
    s.mLabelsOnTop = flag("frequency-labels-on-top", true);
    s.mFlip = flag("flip-curve", false);
    // The lower limit of 1 keeps the logarithmic axis defined, as it takes the logarithm of this
    // frequency and divides by it.
    s.mMinFrequency = std::max(number("min-frequency", 1.0f), 1.0f);
    s.mDbLinesInterval = integer("db-lines-interval", 12);
    if (s.mDbLinesInterval < 1)
        THROW_CEXCEPTION(name +
                         ": Parameter db-lines-interval must be at least 1: " + std::to_string(s.mDbLinesInterval));
    s.mClipInBounds = flag("clip-curve-in-bounds", true);
    s.mMaxFrequency = std::min(number("max-frequency", 22050.0f), 22050.0f);
    // Written as a negated comparison so that a NaN is refused as well.
    if (!(s.mMinFrequency < s.mMaxFrequency))
        refuse("min-frequency", "must be below max-frequency.");
    s.mTimeAverageMs = number("time-avg-ms", 70.0f);
    s.mPullPeriodMs = integer("pull-period-ms", 10);
    if (s.mPullPeriodMs < 1)
        refuse("pull-period-ms", "must be at least 1.");
    s.mCurveThickness = number("spectrum-curve-thickness", 4.0f);
    s.mWindowFollowsRate = flag("window-size-follows-sample-rate", false);
    s.mTilt = number("tilt-amount", 0.0f);
    s.mTiltCentre = number("tilt-center-frequency", 1000.0f);

    // The analysis keeps its own copy of the dB limits, so changing the settings is not enough;
    // this must run after min-db and max-db are read.
    if (s.mAutoScale)
        mAnalysis.RestartAutoScale();
    else
        mAnalysis.SetDbScale(s.mMinDb, s.mMaxDb);
}

bool Spectrum::HasStream(std::size_t trace) const
{
    return trace < mStreams.size() && !mStreams[trace].expired();
}

// A click forgets the measured range, but only in auto-scale mode; the next paint measures it
// again.
void Spectrum::mouseDown(const juce::MouseEvent&)
{
    if (!mAnalysis.Settings().mAutoScale)
        return;
    mAnalysis.RestartAutoScale();
    RepaintAfterData();
}

void Spectrum::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (const std::int32_t id : mIds)
        UpdateViewFromModel(id);
}

void Spectrum::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    startTimer(mAnalysis.Settings().mPullPeriodMs);
}

// Resolves the parameter's bytes to a stream for the trace at the same position in mIds. An ID
// that is not bound here is ignored.
void Spectrum::UpdateViewFromModel(std::int32_t paramId)
{
    const auto position = std::find(mIds.begin(), mIds.end(), paramId);
    if (position == mIds.end())
        return;
    const auto trace = static_cast<std::size_t>(position - mIds.begin());
    stopTimer();
    std::size_t length = 0;
    const void* data = GetParamController(paramId).GetData(length);
    // The lookup needs a whole key, so missing or shorter data leaves the trace's previous stream
    // in place.
    if (data == nullptr || length < sizeof(StreamRegistry::Key))
        return;
    // Kept as a weak reference, so the view does not prolong the stream's life; an unknown or
    // ended stream simply fails to lock.
    mStreams[trace] = StreamRegistry::Get().FindFromBytes(data, length);
    if (const auto stream = mStreams[trace].lock())
    {
        const float rate = stream->GetSampleRate();
        // Applied only on a real change, because SetSampleRate recomputes the window and axis and
        // may rebuild the FFT. A rate of zero is treated as not yet known.
        if (rate > 0.0f && rate != mAnalysis.GetSampleRate())
            mAnalysis.SetSampleRate(rate);
    }
    startTimer(mAnalysis.Settings().mPullPeriodMs);
}

void Spectrum::timerCallback()
{
    // A view that is not showing reads nothing from its streams.
    if (!isShowing())
        return;
    bool all = true;
    for (std::size_t t = 0; t < mStreams.size(); ++t)
    {
        // The strong references keep the streams alive while PullStreams works with the raw
        // pointers taken from them.
        mLocked[t] = mStreams[t].lock();
        mPointers[t] = mLocked[t].get();
        // One missing stream holds back every trace for this tick, so the traces advance together.
        all = all && mLocked[t] != nullptr;
    }
    bool completed = false;
    if (all)
    {
        // A rate changed under the same key (the host's set-up) rebuilds the analysis.
        const float rate = mLocked[0]->GetSampleRate();
        // One analysis with a single rate serves all traces, so the first stream's rate stands for
        // the others.
        if (rate > 0.0f && rate != mAnalysis.GetSampleRate())
            mAnalysis.SetSampleRate(rate);
        completed = mAnalysis.PullStreams(mPointers);
    }
    // Dropping the locks at the end of the tick lets a stream end between ticks, and clearing the
    // raw pointers leaves none dangling.
    for (std::size_t t = 0; t < mStreams.size(); ++t)
    {
        mPointers[t] = nullptr;
        mLocked[t].reset();
    }
    if (completed)
        RepaintAfterData();
}

void Spectrum::RepaintAfterData()
{
    if (FindScaleContext() == nullptr)
    {
        repaint();
        return;
    }
    // The traces are redrawn by OpenGL, but auto scaling can move the dB labels, so just their
    // strip is repainted; its width equals the label box in DrawLabels.
    const SpectrumSettings& s = mAnalysis.Settings();
    if (s.mDisplayMode != SpectrumSettings::kGradient && s.mAmplitudeLabels)
        repaint(0, 0, static_cast<int>(3.0f * FontSize()), getHeight());
    RepaintOpenGL();
}

float Spectrum::FontSize() const
{
    return GetCurrentDrawable().TextElement().GetFontSize();
}

void Spectrum::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // The ratio is taken off both sides: 0.25 of a width of 500 leaves 250 points, one per unit. A
    // ratio of 0.5 or more, or a non-finite result, gives no points.
    const float ratio = mAnalysis.Settings().mPaddingRatio;
    const float points = std::floor((1.0f - 2.0f * ratio) * static_cast<float>(getWidth()));
    mAnalysis.ResizeDisplay(points > 0.0f && std::isfinite(points) ? static_cast<std::size_t>(points) : 0);
    // Applying the same rate again rebuilds whatever depends on the settings; it does nothing
    // while the rate is still zero.
    mAnalysis.SetSampleRate(mAnalysis.GetSampleRate());
}

void Spectrum::PaintComponent(juce::Graphics& g)
{
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g, getLocalBounds().toFloat());
        DrawBody(canvas);
    }
    // Drawn after the body so that in software painting the labels lie over the traces.
    DrawLabels(g);
}

void Spectrum::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        DrawBody(canvas);
    }
}

// Draws the horizontal grid, the vertical grid and then the traces, so the traces cover the lines.
// The projection has y growing upwards, the opposite of DrawLabels.
void Spectrum::DrawBody(ICanvas& canvas)
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    if (width < 1.0f || height < 1.0f)
        return;
    canvas.SetProjection(width, height);
    const SpectrumSettings& s = mAnalysis.Settings();
    const float scale = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    const float fontSize = FontSize();
    const float points = static_cast<float>(mAnalysis.GetPointCount());
    float top = 0.0f;
    float bottom = 0.0f;
    mAnalysis.GetDisplayRange(top, bottom);
    // An empty or reversed range would divide by zero or turn the mapping over, so nothing that
    // depends on dB is drawn then.
    const bool ranged = top - bottom > 0.0f;

    if (s.mDisplayMode != SpectrumSettings::kGradient && ranged)
    {
        const float labelWidth = s.mAmplitudeLabels ? 3.2f * fontSize : 0.0f;
        mAnalysis.ForEachDbLine([&](int level) {
            // With a range of 0 to -160 dB and a height of 400, level -40 lands at 120 / 160 * 400
            // = 300 above the bottom.
            const float y = (static_cast<float>(level) - bottom) / (top - bottom) * height;
            // Leaves out lines too near the top edge; DrawLabels applies the same limit, so a line
            // and its label disappear together.
            if (height - y <= 1.1f * fontSize)
                return;
            const float lineY = s.mFlip ? height - y - scale : y;
            canvas.FillRectangle({labelWidth, lineY, points - labelWidth, scale}, mGridColour);
        });
    }
    if (s.mVerticalLines)
    {
        const float labelHeight = s.mFrequencyLabels ? fontSize : 0.0f;
        for (const auto& line : mAnalysis.GetThinLines())
        {
            // Only lines with a clearance are shortened, at the end where the frequency labels
            // sit: the top when labels are on top, the bottom otherwise.
            const float clear = line.mClearance * labelHeight;
            canvas.FillRectangle({line.mX, s.mLabelsOnTop ? 0.0f : clear, scale, height - clear}, mGridColour);
        }
        for (const auto& line : mAnalysis.GetBoldLines())
            canvas.FillRectangle({line.mX, s.mLabelsOnTop ? 0.0f : labelHeight, 2.0f * scale, height - labelHeight},
                                 mBoldLinesColour);
    }
    // Placed after the vertical lines, which need no dB range and are therefore still drawn.
    if (!ranged)
        return;

    const auto flipY = [&](std::vector<float>& vertices) {
        if (s.mFlip)
            for (std::size_t i = 1; i < vertices.size(); i += 2)
                vertices[i] = height - vertices[i];
    };
    for (std::size_t t = 0; t < mAnalysis.GetTraceCount(); ++t)
    {
        SpectrumAnalysis::Trace& trace = mAnalysis.GetTrace(t);
        const juce::Colour colour = mColours[t];
        // The outlined mode is exempt from the transparency test because its outline has a colour
        // of its own and may be visible over a clear fill.
        if (!trace.mHasSignal || !trace.mDisplayed ||
            (s.mDisplayMode != SpectrumSettings::kPlainCurveOutlined && colour.getAlpha() == 0))
            continue;
        // Rebuilt for each paint. The flips below change the vectors in place, so without a fresh
        // build every second paint would turn the curve back.
        mAnalysis.BuildTraceGeometry(t, height, scale * s.mCurveThickness);
        flipY(trace.mLine);
        flipY(trace.mPolygon);
        const auto bars = [&] { DrawGradientBars(canvas, t); };
        const auto fill = [&] {
            if (s.mPrettyAlpha)
                DrawFadingFill(canvas, t);
            else
                canvas.FillRectangle({0.0f, 0.0f, width, height}, colour);
        };
        switch (s.mDisplayMode)
        {
        case SpectrumSettings::kCurve: canvas.FillTriangleStrip(trace.mLine, colour); break;
        case SpectrumSettings::kGradient: bars(); break;
        case SpectrumSettings::kCurveGradient: canvas.DrawInsidePolygon(trace.mPolygon, bars); break;
        case SpectrumSettings::kPlainCurve: canvas.DrawInsidePolygon(trace.mPolygon, fill); break;
        // The outline is drawn after the fill so that the fill does not cover its inner half.
        default:
            canvas.DrawInsidePolygon(trace.mPolygon, fill);
            canvas.FillTriangleStrip(trace.mLine, mOutlineColours[t]);
            break;
        }
    }
}

void Spectrum::DrawGradientBars(ICanvas& canvas, std::size_t t)
{
    const SpectrumAnalysis::Trace& trace = mAnalysis.GetTrace(t);
    const juce::Colour colour = mColours[t];
    const float height = static_cast<float>(getHeight());
    for (std::size_t p = 0; p < trace.mIntensity.size() && p < mAnalysis.GetPointCount(); ++p)
    {
        // Intensity scales the colour's own alpha: alpha 200 at intensity 0.5 gives 100. The cap
        // keeps the later cast to eight bits in range.
        const float alpha = std::min(std::round(static_cast<float>(colour.getAlpha()) * trace.mIntensity[p]), 255.0f);
        if (alpha > 0.0f)
            canvas.FillRectangle({static_cast<float>(p), 0.0f, 1.0f, height},
                                 colour.withAlpha(static_cast<juce::uint8>(alpha)));
    }
}

void Spectrum::DrawFadingFill(ICanvas& canvas, std::size_t t)
{
    const juce::Colour colour = mColours[t];
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const bool flip = mAnalysis.Settings().mFlip;
    const float opaque = flip ? 0.0f : height;
    const float clear = flip ? height : 0.0f;
    // The clear corners keep the trace's red, green and blue, so only the opacity changes across
    // the quad.
    canvas.FillGradientQuad({juce::Point<float>(0.0f, opaque), {width, opaque}, {width, clear}, {0.0f, clear}},
                            {colour, colour, colour.withAlpha(juce::uint8(0)), colour.withAlpha(juce::uint8(0))});
}

void Spectrum::DrawLabels(juce::Graphics& g)
{
    const SpectrumSettings& s = mAnalysis.Settings();
    const float height = static_cast<float>(getHeight());
    const float fontSize = FontSize();
    if (fontSize <= 0.0f)
        return;
    g.setFont(GetCurrentDrawable().TextElement().GetFont().withHeight(fontSize));
    if (s.mFrequencyLabels)
    {
        g.setColour(mGridHighlightColour);
        for (const auto& line : mAnalysis.GetBoldLines())
        {
            // A box 100 wide centred on the line: for a line at 250 it runs from 200 to 300.
            const juce::Rectangle<float> area(line.mX - 50.0f, s.mLabelsOnTop ? 0.0f : height - 0.8f * fontSize, 100.0f,
                                              fontSize);
            g.drawText(line.mLabel, area,
                       s.mLabelsOnTop ? juce::Justification::centred : juce::Justification::centredBottom, false);
        }
    }
    if (s.mDisplayMode == SpectrumSettings::kGradient || !s.mAmplitudeLabels)
        return;
    float top = 0.0f;
    float bottom = 0.0f;
    mAnalysis.GetDisplayRange(top, bottom);
    if (!(top - bottom > 0.0f))
        return;
    g.setColour(mAmplitudeLabelsColour);
    const int high = static_cast<int>(top);
    const int low = static_cast<int>(bottom);
    mAnalysis.ForEachDbLine([&](int level) {
        // The levels at the very top and bottom of the range get no label.
        if (level == high || level == low)
            return;
        // Measured downwards here: level -40 in a range of 0 to -160 and a height of 400 gives
        // 100, the same place as 300 from the bottom in DrawBody.
        float u = (top - static_cast<float>(level)) / (top - bottom) * height;
        if (u <= 1.1f * fontSize)
            return;
        // Moves the box up half a line to centre the text on the grid line. With font size 10 the
        // 100 becomes 95; flipped, the top is 400 - 95 - 10 = 295, centred on 300.
        u -= 0.5f * fontSize;
        const float y = s.mFlip ? height - u - fontSize : u;
        g.drawText(std::to_string(level) + "dB", juce::Rectangle<float>(0.0f, y, 3.0f * fontSize, fontSize),
                   juce::Justification::centredRight, false);
    });
}
} // namespace JuceVelmoraLib
