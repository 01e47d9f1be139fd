/*
 * Draws two filter curves and a frequency marker over the inherited spectrum and turns drags into
 * parameter edits. Model updates store the Nyquist frequency, filter switches and octave offsets
 * and mark curves dirty; the geometry is rebuilt at the next paint, before DrawOverlay uses it.
 * The software and OpenGL paints share that sequence. SetDisplayMode picks which curve is
 * emphasised, with the return to idle delayed through the timer.
 */
#include "jucevelmoralib/src/widgets/displays/LoFiFilterScreen.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
const std::array<const char*, 2> kStreamTitles = {"audio-input", "audio-output"};
// The order must follow the Role enum, because Create stores the id found for title i in role slot
// i.
const std::array<const char*, LoFiFilterScreen::kRoleCount> kRoleTitles = {
    "freq", "freq-cont", "jitter", "pre-filter-on", "pre-filter-freq", "post-filter-on", "post-filter-freq"};
constexpr int kLockDistance = 15;
// A drag of 75 pixels therefore changes a normalized value by 0.1.
constexpr float kDragPixelsPerUnit = 750.0f;
constexpr std::int64_t kIdleDelayMs = 300;

// Rounds rather than truncates, so 255 at a factor of 0.25 gives 64. The clamp keeps the cast to
// eight bits in range.
juce::uint8 ScaledAlpha(juce::Colour colour, float factor)
{
    return static_cast<juce::uint8>(
        std::clamp(std::round(static_cast<float>(colour.getAlpha()) * factor), 0.0f, 255.0f));
}
} // namespace

// The ratio is the power response of a second-order Butterworth low-pass. Far below the cutoff it
// is 1 and the curve sits at 0.9 of the height; at the cutoff it is 0.5, which for a height of 100
// gives about 45. One octave above, the ratio is 1/17 and the result is about -95, below the view.
float LoFiFilterCurveY(float cutoff, float edge, float height)
{
    const double c4 = std::pow(static_cast<double>(cutoff), 4.0);
    const double e4 = std::pow(static_cast<double>(edge), 4.0);
    // With both frequencies at zero the quotient would be 0/0, so the response counts as flat. The
    // 1e-30 floor below keeps the logarithm finite when the ratio underflows.
    const double ratio = c4 + e4 > 0.0 ? c4 / (e4 + c4) : 1.0;
    return static_cast<float>(0.9 * height * (1.6666667 * std::log10(std::max(ratio, 1e-30)) + 1.0));
}

LoFiFilterScreen* LoFiFilterScreen::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context, "param");
    const auto find = [&](const char* title) {
        const auto found = std::find(parameters.mParamNames.begin(), parameters.mParamNames.end(), title);
        // Names and ids are matched by position, so a name without an id at the same index is
        // treated like a missing parameter. All nine titles are mandatory.
        const auto index = static_cast<std::size_t>(found - parameters.mParamNames.begin());
        if (found == parameters.mParamNames.end() || index >= parameters.mParamIds.size())
            THROW_CEXCEPTION(std::string(title) + " param not defined");
        return parameters.mParamIds[index];
    };
    std::vector<std::int32_t> streams;
    for (const char* title : kStreamTitles)
        streams.push_back(find(title));
    std::array<std::int32_t, kRoleCount> roles {};
    for (std::size_t i = 0; i < roles.size(); ++i)
        roles[i] = find(kRoleTitles[i]);
    // Held by a unique_ptr until the attributes are read, so an exception there still destroys the
    // screen. The caller receives a raw pointer and takes over ownership.
    auto screen = std::make_unique<LoFiFilterScreen>(name, parameters.mGenerator, streams, roles);
    screen->ReadAttributes(node, name, context, 2);
    return screen.release();
}

LoFiFilterScreen::LoFiFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::int32_t>& streamIds,
                                   const std::array<std::int32_t, kRoleCount>& roleIds)
    : Spectrum(name, generator, streamIds, 4.0f), mRoleIds(roleIds)
{
    // These defaults have to be in place before ReadAttributes, which passes the colours on to be
    // filled from the XML.
    mNyquistColour.mNormal = juce::Colour(0xFFFFFFFFu);
    mNyquistColour.mOwner = this;
    mFilterColour.mNormal = juce::Colour(0xFF0000FFu);
    mFilterColour.mOwner = this;
    // The base constructor was given the two stream ids; the seven role parameters are bound
    // separately here.
    InitParamControllers(std::vector<std::int32_t>(mRoleIds.begin(), mRoleIds.end()));
    RegisterSlot<void(const std::string&)>(
        "SetDisplayMode",
        std::function<void(const std::string&)>([this](const std::string& mode) { SetDisplayMode(mode); }));
}

LoFiFilterScreen::~LoFiFilterScreen()
{
    // timerCallback uses members of this class, so the timer must stop before they are destroyed.
    stopTimer();
}

void LoFiFilterScreen::ReadAttributes(const Node* node, const std::string& name, DeclarativeUI::SShared& context,
                                      std::size_t traces)
{
    Spectrum::ReadAttributes(node, name, context, traces);
    const Node* style = context.GetPredefinedStyleNode(node);
    StateColour::InitFromXML(mNyquistColour, "nyquist-color", node, style, context, this);
    mNyquistThickness = XMLUtils::GetOptionalAttributeWithMax<float>("nyquist-thickness", node, style, 1.5f,
                                                                     context.mDoubleConstants, FLT_MAX);
    StateColour::InitFromXML(mFilterColour, "filter-curve-color", node, style, context, this);
    mFilterThickness = XMLUtils::GetOptionalAttributeWithMax<float>("filter-curve-thickness", node, style, 2.0f,
                                                                    context.mDoubleConstants, FLT_MAX);
}

std::int64_t LoFiFilterScreen::Now() const
{
    // An injected clock has to count milliseconds too, since timerCallback compares differences
    // with kIdleDelayMs.
    if (mClock)
        return mClock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LoFiFilterScreen::SetDisplayMode(const std::string& mode)
{
    if (mode == "idle")
    {
        // Idle just notes the request and its time; timerCallback switches the mode at the first
        // tick at least 300 ms later. Another "idle" during the wait restarts it. Unknown mode
        // names are ignored.
        mIdlePending = true;
        mIdleTime = Now();
    }
    else if (mode == "pre-filter")
    {
        mDisplayMode = kPreFilter;
        RepaintOpenGL();
    }
    else if (mode == "post-filter")
    {
        mDisplayMode = kPostFilter;
        RepaintOpenGL();
    }
}

void LoFiFilterScreen::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1)
        return;
    const auto value = [&] { return GetParamController(paramId).GetValue(); };
    if (paramId == mRoleIds[kPreFilterOn] || paramId == mRoleIds[kPostFilterOn])
    {
        const bool pre = paramId == mRoleIds[kPreFilterOn];
        bool& on = pre ? mPreFilterOn : mPostFilterOn;
        const bool now = value() > 0.5f;
        if (now != on)
        {
            // Switching on always schedules a rebuild, because changes made while the filter was
            // off did not mark its curve. Switching off clears the flag, so the repaint has to be
            // requested here instead of by the test at the end.
            on = now;
            (pre ? mPreFilterDirty : mPostFilterDirty) = now;
            RepaintOpenGL();
        }
    }
    else if (paramId == mRoleIds[kPreFilterFreq] || paramId == mRoleIds[kPostFilterFreq])
    {
        const bool pre = paramId == mRoleIds[kPreFilterFreq];
        float& offset = pre ? mPreFilterOffset : mPostFilterOffset;
        // Maps 0..1 to -4..+4 octaves around the Nyquist frequency: 0.5 gives 0, and 0.75 gives 2,
        // a cutoff at four times Nyquist before clamping.
        const float octaves = (value() * 2.0f - 1.0f) * 4.0f;
        if (octaves != offset && std::isfinite(octaves))
        {
            (pre ? mPreFilterDirty : mPostFilterDirty) = pre ? mPreFilterOn : mPostFilterOn;
            offset = octaves;
        }
    }
    else if (paramId == mRoleIds[kFreq])
    {
        // Half the plain value is the Nyquist frequency, so 44100 gives 22050. Both cutoffs are
        // relative to it, which is why both enabled curves become dirty.
        const float nyquist = 0.5f * GetParamController(paramId).GetPlainValue();
        if (std::isfinite(nyquist))
            mNyquist = nyquist;
        mPreFilterDirty = mPreFilterOn;
        mPostFilterDirty = mPostFilterOn;
    }
    else if (paramId != mRoleIds[kFreqCont] && paramId != mRoleIds[kJitter])
        Spectrum::UpdateViewFromModel(paramId);
    if (mPreFilterDirty || mPostFilterDirty)
        RepaintOpenGL();
}

float LoFiFilterScreen::CutoffFor(float octaves) const
{
    // At least 1 Hz. The upper limit falls back to the configured maximum while the analysis
    // reports nothing above the lower one, and never drops below it, as std::clamp requires.
    const float lower = std::max(mAnalysis.Settings().mMinFrequency, 1.0f);
    const float upper = mAnalysis.GetUpperFrequency() > lower ? mAnalysis.GetUpperFrequency()
                                                              : std::max(mAnalysis.Settings().mMaxFrequency, lower);
    // With a Nyquist frequency of 5000, an offset of 2 gives 20000 and an offset of -1 gives 2500.
    return std::clamp(std::exp2(octaves) * mNyquist, lower, upper);
}

void LoFiFilterScreen::RebuildFilterCurve(std::vector<float>& strip, float octaves, std::vector<float>* fill)
{
    const float cutoff = CutoffFor(octaves);
    const float height = static_cast<float>(getHeight());
    const std::vector<float>& edges = mAnalysis.GetBandEdges();
    // mCurve is scratch space shared by both filters, so it holds whichever curve was rebuilt
    // last. The band index serves directly as the x coordinate.
    mCurve.resize(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i)
        mCurve[i] = {static_cast<float>(i), LoFiFilterCurveY(cutoff, edges[i], height)};
    const float scale = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    OpenGLHelpers::BuildThickLineVertices(mCurve, strip, scale * mFilterThickness);
    if (fill == nullptr)
        return;
    fill->clear();
    for (const auto& point : mCurve)
        fill->insert(fill->end(), {point.x, point.y});
    // Closes the outline along y = 0: bottom right, bottom left, then back up to the height of the
    // first curve point.
    const float first = mCurve.empty() ? 0.0f : mCurve.front().y;
    fill->insert(fill->end(), {static_cast<float>(getWidth()), 0.0f, 0.0f, 0.0f, 0.0f, first});
}

void LoFiFilterScreen::LayoutChildren()
{
    Spectrum::LayoutChildren();
    // The height enters every curve point, so a resize makes the strips stale. Disabled filters
    // are left unmarked and get rebuilt when switched on.
    mPreFilterDirty = mPreFilterOn;
    mPostFilterDirty = mPostFilterOn;
}

void LoFiFilterScreen::timerCallback()
{
    // Set once and never reset: the Nyquist marker waits until the analysis has band edges to
    // place it against.
    if (!mAnalysis.GetBandEdges().empty())
        mAxisReady = true;
    if (mIdlePending && Now() - mIdleTime >= kIdleDelayMs)
    {
        mIdlePending = false;
        mDisplayMode = kIdle;
        RepaintOpenGL();
    }
    Spectrum::timerCallback();
}

void LoFiFilterScreen::mouseDown(const juce::MouseEvent& event)
{
    Spectrum::mouseDown(event);
    // Reference point for the axis decision and for the first step in DragTo.
    mLastMouse = event.getPosition();
    event.source.enableUnboundedMouseMovement(true);
}

void LoFiFilterScreen::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] { DragTo(event.getPosition().x, event.getPosition().y); });
}

void LoFiFilterScreen::mouseUp(const juce::MouseEvent& event)
{
    Spectrum::mouseUp(event);
    // The locks stay: the next gesture continues in this one's axis.
    RestoreMousePosition(event);
}

void LoFiFilterScreen::DragTo(int x, int y)
{
    bool horizontalChosen = mHorizontalLock;
    if (!mHorizontalLock && !mVerticalLock)
    {
        // Without a lock, movement up to 15 pixels is ignored. Crossing that distance moves the
        // reference to the current position, so the value does not jump by the pixels already
        // travelled. Horizontal is tested first and wins a diagonal start.
        if (std::abs(x - mLastMouse.x) > kLockDistance)
        {
            mLastMouse = {x, y};
            horizontalChosen = true;
        }
        else if (std::abs(y - mLastMouse.y) > kLockDistance)
        {
            mVerticalLock = true;
            mLastMouse = {x, y};
        }
        else
            return;
    }
    const int dx = x - mLastMouse.x;
    const int dy = mLastMouse.y - y;
    // The axis is chosen again at each step with a bias towards the current one. When horizontal,
    // dx 3 with dy 4 stays horizontal but dy 5 switches; when vertical, dy 4 needs a dx of at
    // least 6 to switch. Right after a lock both deltas are 0, and the bias of -1 or 2 alone
    // confirms the chosen axis.
    const bool horizontal = std::abs(dx) >= std::abs(dy) + (horizontalChosen ? -1 : 2);
    mHorizontalLock = horizontal;
    mVerticalLock = !horizontal;
    const std::int32_t id = mRoleIds[horizontal ? kFreqCont : kJitter];
    if (id != -1)
    {
        const float v = GetParamController(id).GetValue() +
                        static_cast<float>(horizontal ? dx : dy) / kDragPixelsPerUnit;
        if (std::isfinite(v))
            SetValueOf(id, std::clamp(v, 0.0f, 1.0f), true);
    }
    mLastMouse = {x, y};
}

// Called at the start of both paint paths, so several parameter changes between two paints cost
// one rebuild per curve. The post-filter alone needs a fill outline.
void LoFiFilterScreen::RebuildDirtyCurves()
{
    if (mPreFilterDirty)
    {
        RebuildFilterCurve(mPreStrip, mPreFilterOffset, nullptr);
        mPreFilterDirty = false;
    }
    if (mPostFilterDirty)
    {
        RebuildFilterCurve(mPostStrip, mPostFilterOffset, &mPostFill);
        mPostFilterDirty = false;
    }
}

void LoFiFilterScreen::DrawOverlay(ICanvas& canvas)
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    if (width < 1.0f || height < 1.0f)
        return;
    const bool hovered = isMouseOver(true);
    const juce::Colour colour = mFilterColour.GetCurrent(hovered);
    // Reset first, so a filter that is skipped below reports transparent.
    mLastPreColour = juce::Colour();
    mLastPostColour = juce::Colour();
    const auto pre = [&] {
        if (!mPreFilterOn)
            return;
        // The pre-filter is dimmed to a quarter unless it is being edited.
        mLastPreColour = colour.withAlpha(ScaledAlpha(colour, mDisplayMode == kPreFilter ? 1.0f : 0.25f));
        canvas.FillTriangleStrip(mPreStrip, mLastPreColour);
    };
    const auto post = [&] {
        if (!mPostFilterOn)
            return;
        const auto bottom = colour.withAlpha(static_cast<juce::uint8>(static_cast<int>(colour.getAlpha() * 0.2f)));
        const auto clear = colour.withAlpha(juce::uint8(0));
        // The gradient has a fifth of the colour's alpha at y = height and vanishes at 15 percent
        // of the height; the polygon limits it to the area enclosed by the curve.
        canvas.DrawInsidePolygon(mPostFill, [&] {
            canvas.FillGradientQuad(
                {juce::Point<float>(0.0f, height), {width, height}, {width, 0.15f * height}, {0.0f, 0.15f * height}},
                {bottom, bottom, clear, clear});
        });
        // The post-filter is dimmed just when an enabled pre-filter has the focus; with the
        // pre-filter off it keeps full strength in any mode.
        mLastPostColour = colour.withAlpha(
            ScaledAlpha(colour, mDisplayMode == kPreFilter && mPreFilterOn ? 0.5f : 1.0f));
        canvas.FillTriangleStrip(mPostStrip, mLastPostColour);
    };
    // The edited filter is painted last so that its curve lies on top.
    if (mDisplayMode == kPreFilter)
    {
        post();
        pre();
    }
    else
    {
        pre();
        post();
    }
    if (mAxisReady)
    {
        const float scale = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
        const float t = scale * mNyquistThickness;
        const float x = mAnalysis.FrequencyToX(mNyquist);
        if (std::isfinite(x))
            canvas.FillRectangle({x - t / 2.0f, 0.0f, t, height}, mNyquistColour.GetCurrent(hovered));
    }
}

void LoFiFilterScreen::PaintComponent(juce::Graphics& g)
{
    // With a scale context the spectrum and curves come from PaintOpenGL, and this paint adds just
    // the labels. Without one, everything is drawn here in software.
    if (FindScaleContext() == nullptr)
    {
        RebuildDirtyCurves();
        GraphicsCanvas canvas(g);
        DrawBody(canvas);
        DrawOverlay(canvas);
    }
    DrawLabels(g);
}

void LoFiFilterScreen::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        RebuildDirtyCurves();
        OpenGLCanvas canvas(*context);
        DrawBody(canvas);
        DrawOverlay(canvas);
    }
}
} // namespace JuceVelmoraLib
