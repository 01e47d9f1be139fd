/*
 * Shows trim and loop markers over a sample view, lets the mouse move them and keeps them in step
 * with bound parameters. Positions are fractions of the sample from 0 to 1; PixelX maps them to
 * pixels through the current zoom. Changes from the mouse, a slot or a parameter go to
 * SampleMarkerRules, which works on the shared mState and lists the parameter values to write;
 * ApplyWrites sends these out and rebuilds the handles. Handles are cached, so a change of
 * position, size or zoom has to be followed by a rebuild. Markers 0 and 1 are trim start and end,
 * 2 and 3 loop start and end, and the same numbers index positions, colours, handles and the first
 * four roles.
 */
#include "jucevelmoralib/src/Samples/SampleMarker.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Attributes/AttributeTable.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace JuceVelmoraLib
{
namespace Rules = SampleMarkerRules;

namespace
{
// Stands for a colour that was not given; the painting code compares with it to choose a fallback
// or to leave the fill out.
constexpr juce::uint32 kUnset = DeclarativeUI::SmartComponent::kUnsetColour;
} // namespace

SampleMarker::SampleMarker(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames)
    : SmartComponent(name), IViewControlled(generator, paramIds, this)
{
    mOpenGLRendered = true;
    // -1 marks a role without a parameter. It has to be filled in before the loop below, which
    // touches only the roles whose names occur.
    mParamIndex.fill(-1);
    // Stores the place in the parameter list, not the parameter id; RoleParamId turns it into an
    // id later. Unknown names are skipped, and of two equal names the later one wins.
    for (size_t i = 0; i < paramNames.size() && i < paramIds.size(); ++i)
        for (size_t role = 0; role < kRoleNames.size(); ++role)
            if (paramNames[i] == kRoleNames[role])
                mParamIndex[role] = static_cast<std::int32_t>(i);
    // Tells the rules which markers have a parameter behind them.
    for (int marker = 0; marker < 4; ++marker)
        mState.mBound[static_cast<size_t>(marker)] = mParamIndex[static_cast<size_t>(marker)] >= 0;
    RegisterSignal<void(double, double)>("OptimalZoom", &mOptimalZoom);

    RegisterSlot<void(int, float)>("MarkerChanged", [this](int id, float value) {
        SetMarkerFromParam(id, value, false);
        RepaintOpenGL();
    });
    // The order matters: the index is the marker number passed to SetHover. "NoHover" passes 4,
    // which dragging and double-clicking refuse because they accept 0 to 3 only.
    const std::array<const char*, 5> hovers {"TrimStartHover", "TrimEndHover", "LoopStartHover", "LoopEndHover",
                                             "NoHover"};
    for (int i = 0; i < 5; ++i)
        RegisterSlot<void()>(hovers[static_cast<size_t>(i)], [this, i] { SetHover(i); });
    // While the lock is on, UpdateViewFromModel still takes over marker positions but does not run
    // the rules on them.
    RegisterSlot<void(int)>("LockUpdate", [this](int value) { mUpdateLock = value != 0; });
    RegisterSlot<void(int)>("SampleLength", [this](int frames) { SetSampleLength(frames); });
    RegisterSlot<void(double, double)>("SampleLengthAndSR",
                                       [this](double frames, double rate) { SetSampleLengthAndSR(frames, rate); });
    RegisterSlot<void()>("SendOptimalZoom", [this] { SendOptimalZoom(); });
    RegisterSlot<void(double, double)>("NewZoom", [this](double width, double start) { NewZoom(width, start); });
    RegisterSlot<void()>("ActivateConstraints", [this] { mConstraintsOff = false; });
    // With constraints off SetMarkerFromParam returns at once, which also stops the double-click
    // reset. Dragging calls the rules directly and does not test this flag.
    RegisterSlot<void()>("DeactivateConstraints", [this] { mConstraintsOff = true; });
}

SampleMarker* SampleMarker::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    std::vector<std::int32_t> ids = record.mParamIds;
    std::vector<std::string> names = record.mParamNames;
    // A single parameter given outside the list is turned into a list of one, so the constructor
    // sees one form only.
    if (ids.empty() && record.mParamId >= 0)
    {
        ids.push_back(record.mParamId);
        names.push_back(record.mParamName);
    }
    if (ids.empty())
        throw Velmora::CException("Missing parameters for component '" + name + "' ", __FILE__, __LINE__);
    auto marker = std::make_unique<SampleMarker>(name, record.mGenerator, ids, names);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *marker, false);
    DeclarativeUI::ApplyParametersAttributes(*marker, *marker, context.mParamTooltipManager, record);
    marker->ReadMarkerAttributes(element, context);
    // Ownership passes to the caller here; up to this point the unique_ptr frees the marker if
    // reading attributes throws.
    return marker.release();
}

const AttributeTable& SampleMarker::GetAttributeTable() const
{
    using M = SampleMarker;
    // Built once, on the first call, and then shared by the instances. The accessors must
    // therefore work on the marker passed to them and not on the one that happened to build the
    // table.
    static const AttributeTable table = [this] {
        AttributeTable t("samplemarker", SmartComponent::GetAttributeTable());
        t.AddAccessors<M, juce::Colour>(
            "sample-marker-color", [](const M& m) { return m.mSampleMarkerColour; },
            [](M& m, juce::Colour c) {
                m.mSampleMarkerColour = c;
                // Painting reads mCurrentColours, so a setter that changed only the attribute's
                // own member would have no visible effect.
                m.mCurrentColours[0] = m.mCurrentColours[1] = c;
            },
            juce::Colour(0xFFFFFFFFu));
        t.AddAccessors<M, juce::Colour>(
            "loop-marker-color", [](const M& m) { return m.mLoopMarkerColour; },
            [](M& m, juce::Colour c) {
                m.mLoopMarkerColour = c;
                m.mCurrentColours[2] = m.mCurrentColours[3] = c;
            },
            juce::Colour(0xFFFFFFFFu));
        t.AddAccessors<M, juce::Colour>(
            "marker-hover-color", [](const M& m) { return m.mMarkerHoverColour; },
            [](M& m, juce::Colour c) {
                const bool changed = c != m.mMarkerHoverColour;
                m.mMarkerHoverColour = c;
                // Repaints only on a real change, so setting the same colour again costs nothing.
                if (changed)
                    m.RepaintAll();
            },
            juce::Colour(kUnset));
        t.AddAccessors<M, juce::Colour>(
            "loop-fill-color", [](const M& m) { return m.mLoopFillColour; },
            [](M& m, juce::Colour c) {
                const bool changed = c != m.mLoopFillColour;
                m.mLoopFillColour = c;
                if (changed)
                    m.RepaintAll();
            },
            juce::Colour(kUnset));
        return t;
    }();
    return table;
}

void SampleMarker::ReadMarkerAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // Both attributes describe the minimum loop width, one in frames and one in milliseconds.
    // Giving both is an error, even if one stands on the element and the other in its style.
    const bool frames = XMLUtils::FindAttribute("min-loop-w", element, style) != nullptr;
    const bool ms = XMLUtils::FindAttribute("min-loop-w-in-ms", element, style) != nullptr;
    if (frames && ms)
        throw Velmora::CException(std::string("[SampleMarker] Attributes") + "min-loop-w" + " and " +
                                      "min-loop-w-in-ms" + " are exclusive for component " + GetNameUtf8(),
                                  __FILE__, __LINE__);
    const auto& constants = context.mDoubleConstants;
    constexpr float kNoMax = std::numeric_limits<float>::max();
    const float minFrames = XMLUtils::GetOptionalAttributeWithMax<float>("min-loop-w", element, style, 0.0f, constants,
                                                                         kNoMax);
    // Converting a float outside the integer range is undefined, and the attribute may be as large
    // as a float can be. The upper bound 2147483520 is the largest float that still fits into 32
    // signed bits.
    mMinLoopFrames = static_cast<std::int32_t>(std::clamp(std::trunc(minFrames), -2147483648.0f, 2147483520.0f));
    mMinLoopMs = XMLUtils::GetOptionalAttributeWithMax<float>("min-loop-w-in-ms", element, style, 1.0f, constants,
                                                              kNoMax);
    mRatio = XMLUtils::GetOptionalAttributeWithMax<float>("marker-height-ratio", element, style, 0.15f, constants,
                                                          kNoMax);
    mSampleMarkerColour = AColour::GetOptionalColourAttribute("sample-marker-color", element, style, context,
                                                              juce::Colour(0xFFFFFFFFu));
    mLoopMarkerColour = AColour::GetOptionalColourAttribute("loop-marker-color", element, style, context,
                                                            juce::Colour(0xFFFFFFFFu));
    mMarkerHoverColour = AColour::GetOptionalColourAttribute("marker-hover-color", element, style, context,
                                                             juce::Colour(kUnset));
    mLoopFillColour = AColour::GetOptionalColourAttribute("loop-fill-color", element, style, context,
                                                          juce::Colour(kUnset));
    // One colour per marker number: the two trim markers, then the two loop markers.
    mCurrentColours = {mSampleMarkerColour, mSampleMarkerColour, mLoopMarkerColour, mLoopMarkerColour};
    mFillOutside = XMLUtils::GetOptionalBoolAttribute("fill-outside-markers", element, style, true, constants);
    mHideLoopWhenInactive = XMLUtils::GetOptionalBoolAttribute("hide-loop-markers-when-unactive", element, style, false,
                                                               constants);
    mState.mPreserveLoopSize = XMLUtils::GetOptionalBoolAttribute("preserve-loop-size", element, style, false,
                                                                  constants);
    mWithBottomLine = XMLUtils::GetOptionalBoolAttribute("with-bottom-line", element, style, false, constants);
    const std::string shape = XMLUtils::GetOptionalStringAttribute(context, "loop-markers-shape", element, style,
                                                                   "half");
    // Any text other than "half" or "full" leaves the shape as it was.
    if (shape == "half")
        mLoopMarkersShape = 0;
    else if (shape == "full")
        mLoopMarkersShape = 1;
}

float SampleMarker::ComputeMargins(float, float)
{
    // No margin: the markers use the full width. LayoutChildren would take a margin off both
    // sides, so a value of 10 would shrink 800 pixels to 780.
    return 0.0f;
}

float SampleMarker::ClampToUnit(float position)
{
    return Rules::ClampToUnit(position);
}

// Answers -1 for a role without a parameter, and also when the stored index lies beyond the
// current entries, so callers need only test for id >= 0.
std::int32_t SampleMarker::RoleParamId(int role) const
{
    const std::int32_t index = mParamIndex[static_cast<size_t>(role)];
    if (index < 0 || static_cast<size_t>(index) >= GetEntries().size())
        return -1;
    return GetEntries()[static_cast<size_t>(index)].mParamId;
}

int SampleMarker::MarkerOfParam(std::int32_t paramId) const
{
    for (int marker = 0; marker < 4; ++marker)
        if (mParamIndex[static_cast<size_t>(marker)] >= 0 && RoleParamId(marker) == paramId)
            return marker;
    return -1;
}

// One change can move several markers, and the rules list a write for those. A marker without a
// parameter skips the write, but its handle is still rebuilt because its position in mState may
// have moved.
void SampleMarker::ApplyWrites(const std::vector<Rules::Write>& writes)
{
    for (const Rules::Write& write : writes)
    {
        const std::int32_t id = RoleParamId(write.mMarker);
        if (id >= 0)
            SetValueOf(id, write.mValue, false);
        BuildMarkerShape(write.mMarker);
    }
}

// The path for values that come from a parameter, a slot or the double-click reset. Ids that are
// not bound, or are bound to something other than a marker, are ignored. The rules update mState
// first, so the shapes built afterwards use the corrected positions.
void SampleMarker::SetMarkerFromParam(std::int32_t paramId, float value, bool forced)
{
    const auto& entries = GetEntries();
    const bool bound = std::any_of(entries.begin(), entries.end(),
                                   [paramId](const auto& entry) { return entry.mParamId == paramId; });
    if (!bound || mConstraintsOff)
        return;
    const int marker = MarkerOfParam(paramId);
    if (marker < 0)
        return;
    std::vector<Rules::Write> writes;
    Rules::ApplyParameter(mState, marker, value, forced, writes);
    ApplyWrites(writes);
    BuildMarkerShape(marker);
    RepaintAll();
}

void SampleMarker::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        const auto& entries = GetEntries();
        if (std::none_of(entries.begin(), entries.end(),
                         [paramId](const auto& entry) { return entry.mParamId == paramId; }))
            return;
        const float value = GetParamController(paramId).GetValue();
        // Loop switch, feedback and tune position are plain display values: they are stored,
        // repainted and kept away from the marker rules.
        if (paramId == RoleParamId(kLoopActive))
        {
            const bool wasActive = mState.mLoopActive;
            mState.mLoopActive = value > 0.0f;
            // Applies only when the loop goes from off to on with a reset pending. The loop is
            // then laid over the trimmed range: with trims at 0.1 and 0.9, the loop parameters are
            // set to 0.1 and 0.9. Clearing the flag first keeps the reset from running a second
            // time if these writes lead back here.
            if (mHideLoopWhenInactive && mState.mLoopResetPending && !wasActive && mState.mLoopActive)
            {
                mState.mLoopResetPending = false;
                if (const std::int32_t id = RoleParamId(kLoopStartParam); id >= 0)
                    SetValueOf(id, mState.mPositions[Rules::kTrimStart], true);
                if (const std::int32_t id = RoleParamId(kLoopEndParam); id >= 0)
                    SetValueOf(id, mState.mPositions[Rules::kTrimEnd], true);
            }
            RepaintAll();
            return;
        }
        if (paramId == RoleParamId(kFeedback))
        {
            mFeedbackPosition = value;
            RepaintAll();
            return;
        }
        if (paramId == RoleParamId(kTunePosition))
        {
            mTunePosition = value;
            RepaintAll();
            return;
        }
        // All bound markers are read again, not just the changed one, because the rules compare
        // neighbours and would otherwise work with old positions. This happens before the lock
        // test, so a locked view still follows the model.
        for (int marker = 0; marker < 4; ++marker)
            if (const std::int32_t id = RoleParamId(marker); id >= 0)
            {
                mState.mPositions[static_cast<size_t>(marker)] = GetParamController(id).GetValue();
                BuildMarkerShape(marker);
            }
        if (mUpdateLock)
            return;
        // Parameter writes made by the rules may lead back into this method. With the lock on,
        // such a nested call only refreshes positions and does not start the rules again.
        mUpdateLock = true;
        SetMarkerFromParam(paramId, value, false);
        mUpdateLock = false;
        // Taken after the rules have run, and never below the minimum width: positions 0.4 and
        // 0.42 with a minimum of 0.05 give 0.05.
        mState.mSavedLoopLength = std::max(mState.mPositions[Rules::kLoopEnd] - mState.mPositions[Rules::kLoopStart],
                                           mState.mMinLoopWidth);
        RepaintAll();
    });
}

// Maps a position to a pixel. With a zoom start of 0.25, a zoom width of 0.5 and 800 pixels,
// position 0.5 lands at 400. Results are not clamped, so a marker outside the view gets a negative
// x or one beyond the width. A zero zoom width or a result that is not finite falls back to the
// left edge.
float SampleMarker::PixelX(float position) const
{
    if (!(mZoomWidth != 0.0f))
        return mXOffset;
    const float x = (position - mZoomStart) / mZoomWidth * mPixelWidth + mXOffset;
    return std::isfinite(x) ? x : mXOffset;
}

// The handle depends on position, zoom, component height, height ratio and shape, and has to be
// built again when one of them changes. Numbers outside 0 to 3 are ignored.
void SampleMarker::BuildMarkerShape(int marker)
{
    if (marker < 0 || marker > 3)
        return;
    mHandles[static_cast<size_t>(marker)] = Rules::BuildMarkerShape(
        marker, PixelX(mState.mPositions[static_cast<size_t>(marker)]), mRatio, static_cast<float>(getHeight()),
        mLoopMarkersShape == 1);
}

void SampleMarker::RebuildShapes()
{
    for (int marker = 0; marker < 4; ++marker)
        BuildMarkerShape(marker);
    RepaintOpenGL();
}

void SampleMarker::LayoutChildren()
{
    // The offset must be known before the width is computed, and both before the shapes, since
    // PixelX uses them.
    mXOffset = ComputeMargins(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    mPixelWidth = static_cast<float>(getWidth()) - 2.0f * mXOffset;
    RebuildShapes();
}

bool SampleMarker::IsLoopHidden() const
{
    return mHideLoopWhenInactive && !mState.mLoopActive;
}

int SampleMarker::FindMarkerAt(float x, float y) const
{
    std::array<float, 4> pixels {};
    // Uses the same mapping as the painting, so the mouse finds a marker where it is drawn. The
    // last argument tells the rules that the loop markers are hidden.
    for (size_t i = 0; i < 4; ++i)
        pixels[i] = PixelX(mState.mPositions[i]);
    return Rules::FindMarkerAt({x, y}, pixels, mHandles, mRatio, static_cast<float>(getHeight()), IsLoopHidden());
}

void SampleMarker::mouseMove(const juce::MouseEvent& e)
{
    Guarded("mouseMove", [&] {
        // The marker found here is the one a following drag or double-click acts on. JUCE sends no
        // mouseMove while a button is down, so a drag keeps its marker even when the pointer
        // crosses another.
        mHover = FindMarkerAt(e.position.x, e.position.y);
        setMouseCursor(mHover == Rules::kNone ? juce::MouseCursor::NormalCursor
                                              : juce::MouseCursor::LeftRightResizeCursor);
        RepaintAll();
    });
}

void SampleMarker::mouseExit(const juce::MouseEvent&)
{
    Guarded("mouseExit", [&] {
        setMouseCursor(juce::MouseCursor::ParentCursor);
        mHover = Rules::kNone;
        RepaintAll();
    });
}

bool SampleMarker::hitTest(int x, int y)
{
    // Claims only points on a marker, so clicks elsewhere reach the components behind this one.
    return Component::hitTest(x, y) && FindMarkerAt(static_cast<float>(x), static_cast<float>(y)) != Rules::kNone;
}

void SampleMarker::mouseDrag(const juce::MouseEvent& e)
{
    Guarded("mouseDrag", [&] {
        if (mHover < 0 || mHover > 3 || !(mPixelWidth > 0.0f))
            return;
        // The inverse of PixelX: with the zoom from 0.25 to 0.75 and 800 pixels, x = 400 gives
        // 0.5. A drag can leave the component, so the result is clamped. The width test above
        // prevents a division by zero before the first layout.
        const float c = ClampToUnit((e.position.x - mXOffset) / mPixelWidth * mZoomWidth + mZoomStart);
        std::vector<Rules::Write> writes;
        Rules::ApplyDrag(mState, mHover, c, writes);
        ApplyWrites(writes);
        BuildMarkerShape(mHover);
        RepaintAll();
    });
}

void SampleMarker::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    Guarded("mouseDoubleClick", [&] {
        if (mHover < 0 || mHover > 3)
            return;
        const std::int32_t id = RoleParamId(mHover);
        // Returns the marker to its parameter's default value. This goes through the rules with
        // the forced flag set, so neighbouring markers are corrected as well.
        if (id >= 0)
            SetMarkerFromParam(id, GetParamController(id).GetDefaultValue(), true);
    });
}

void SampleMarker::SetHover(int marker)
{
    mHover = marker;
    RepaintAll();
}

void SampleMarker::SetSampleLength(int frames)
{
    // Turns the minimum in frames into a fraction of the sample: 441 of 44100 frames give 0.01. A
    // sample shorter than the minimum gives 1, the whole length, and no sample at all gives 0.
    mState.mMinLoopWidth = frames < 1 ? 0.0f
                                      : std::min(1.0f, static_cast<float>(mMinLoopFrames) / static_cast<float>(frames));
}

void SampleMarker::SetSampleLengthAndSR(double frames, double sampleRate)
{
    // Written as a negation so that NaN also ends up here.
    if (!(frames >= 1.0))
    {
        mState.mMinLoopWidth = 0.0f;
        return;
    }
    // Milliseconds become frames and then a fraction: 10 ms at 48000 Hz are 480 frames, which in a
    // sample of 96000 frames is 0.005.
    const float width = mMinLoopMs * 0.001f * static_cast<float>(sampleRate) / static_cast<float>(frames);
    mState.mMinLoopWidth = std::isfinite(width) ? std::min(1.0f, width) : 0.0f;
}

void SampleMarker::SendOptimalZoom()
{
    // Proposes a view that shows just the trimmed range, width first and then start, the order
    // NewZoom takes. Trims at 0.2 and 0.7 send 0.5 and 0.2.
    const auto& p = mState.mPositions;
    mOptimalZoom(static_cast<double>(p[Rules::kTrimEnd] - p[Rules::kTrimStart]),
                 static_cast<double>(p[Rules::kTrimStart]));
}

void SampleMarker::NewZoom(double width, double start)
{
    // Both fields are set before OnZoomChanged and the rebuild, because PixelX reads them and the
    // handles would otherwise be placed for the old zoom.
    mZoomWidth = static_cast<float>(width);
    mZoomStart = static_cast<float>(start);
    OnZoomChanged();
    RebuildShapes();
    RepaintAll();
}

void SampleMarker::RepaintAll()
{
    // The markers are drawn either by the component's paint or by OpenGL, so both are asked to
    // refresh.
    repaint();
    RepaintOpenGL();
}

float SampleMarker::LineWidth() const
{
    const ScaleContext* context = FindScaleContext();
    const float render = context != nullptr && context->mRenderScale > 0.0f ? context->mRenderScale : 1.0f;
    // Two units at the current scale, but at least one rendered pixel, so that a line does not
    // vanish in a small view. A scale of 0.4 at render scale 1 gives 1 rather than 0.8; at render
    // scale 2 the lower bound is 0.5.
    return std::max(2.0f * GetScaleFactor(), 1.0f / render);
}

// The hover colour is chosen first and the transparency applied last, so a hovered loop marker
// still looks faint while the loop is off (alpha 102 of 255, or 40 percent). Without a hover
// colour the marker's own is mixed halfway with white.
juce::Colour SampleMarker::DrawnColour(int marker) const
{
    juce::Colour colour = mCurrentColours[static_cast<size_t>(marker)];
    if (marker == mHover)
        colour = mMarkerHoverColour != juce::Colour(kUnset) ? mMarkerHoverColour
                                                            : colour.interpolatedWith(juce::Colours::white, 0.5f);
    if (marker >= 2 && !mState.mLoopActive)
        colour = colour.withAlpha(static_cast<juce::uint8>(102));
    return colour;
}

void SampleMarker::PaintMarkers(ICanvas& canvas, float width, float height)
{
    // The rules are y down; the canvas is y up.
    const auto rect = [height](float x0, float y0, float x1, float y1) {
        // Flips y and sorts the corners, so callers may pass them in either order. At a height of
        // 100, y from 0 to 10 becomes 90 to 100.
        return juce::Rectangle<float>::leftTopRightBottom(std::min(x0, x1), height - std::max(y0, y1), std::max(x0, x1),
                                                          height - std::min(y0, y1));
    };
    const auto& p = mState.mPositions;
    const float trimStart = PixelX(p[Rules::kTrimStart]);
    const float trimEnd = PixelX(p[Rules::kTrimEnd]);
    if (mFillOutside)
    {
        juce::Colour fill = Foreground().GetColour();
        // Unset, or no colour at all: a faint light grey.
        if (fill == juce::Colour(kUnset) || fill == juce::Colour(0u))
            fill = juce::Colour(0xFFD3D3D3u).withAlpha(static_cast<juce::uint8>(51));
        // Covers what is trimmed away on both sides. When the zoom puts the trim start left of the
        // view, this rectangle runs from a negative x to 0 and so lies outside the visible area.
        canvas.FillRectangle(rect(0.0f, 0.0f, trimStart, height), fill);
        canvas.FillRectangle(rect(trimEnd, 0.0f, width, height), fill);
    }
    const float lw = LineWidth();
    const bool loopVisible = mState.mLoopActive || !mHideLoopWhenInactive;
    const float loopStart = PixelX(p[Rules::kLoopStart]);
    const float loopEnd = PixelX(p[Rules::kLoopEnd]);
    // Skipped when the loop lies wholly left or right of the view.
    if (loopVisible && mLoopFillColour != juce::Colour(kUnset) && loopEnd >= 0.0f && loopStart <= width)
        canvas.FillRectangle(rect(loopStart, 0.0f, loopEnd, height), mLoopFillColour);
    // Drawn in marker order, so loop markers lie over trim markers, and the tune and feedback
    // lines further down lie over both.
    for (int marker = 0; marker < 4; ++marker)
    {
        if (marker >= 2 && !loopVisible)
            continue;
        const juce::Colour colour = DrawnColour(marker);
        const float x = PixelX(p[static_cast<size_t>(marker)]);
        canvas.FillRectangle(rect(x - lw / 2.0f, 0.0f, x + lw / 2.0f, height), colour);
        const Rules::Triangle& t = mHandles[static_cast<size_t>(marker)];
        // The cached triangle is y down like the rules, so each corner is flipped for the canvas.
        canvas.FillTriangleStrip({t[0].x, height - t[0].y, t[1].x, height - t[1].y, t[2].x, height - t[2].y}, colour);
    }
    if (mWithBottomLine && trimEnd >= 0.0f && trimStart <= width)
        canvas.FillRectangle(rect(trimStart, height, trimEnd, height - lw), mCurrentColours[0]);
    if (RoleParamId(kTunePosition) >= 0)
    {
        const float x = PixelX(mTunePosition);
        canvas.FillRectangle(rect(x - lw / 2.0f, 0.0f, x + lw / 2.0f, height),
                             juce::Colours::white.withAlpha(static_cast<juce::uint8>(102)));
    }
    // At exactly 0 or 1 no feedback line is drawn; those values count as nothing to show.
    if (mFeedbackPosition != 0.0f && mFeedbackPosition != 1.0f)
    {
        const float x = PixelX(mFeedbackPosition);
        canvas.FillRectangle(rect(x - lw / 2.0f, 0.0f, x + lw / 2.0f, height),
                             mCurrentColours[0].withAlpha(static_cast<juce::uint8>(204)));
    }
}

void SampleMarker::PaintOpenGL()
{
    // Draws only when there is a scale context; PaintComponent covers the other case. Together
    // they draw the markers on one of the two ways and not twice.
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        const auto width = static_cast<float>(getWidth());
        const auto height = static_cast<float>(getHeight());
        // The projection is set before the hooks and the markers, which draw in component units.
        canvas.SetProjection(width, height);
        BeforePaint(canvas, width, height);
        PaintMarkers(canvas, width, height);
        AfterPaint(canvas, width, height);
    }
}

void SampleMarker::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    // The fallback without OpenGL: the same steps in the same order on a JUCE graphics canvas, so
    // both ways share PaintMarkers and a change there shows in both.
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g);
        const auto width = static_cast<float>(getWidth());
        const auto height = static_cast<float>(getHeight());
        canvas.SetProjection(width, height);
        BeforePaint(canvas, width, height);
        PaintMarkers(canvas, width, height);
        AfterPaint(canvas, width, height);
    }
}
} // namespace JuceVelmoraLib
