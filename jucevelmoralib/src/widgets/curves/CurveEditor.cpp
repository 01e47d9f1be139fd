/*
 * Lets the user draw a curve of values from -1 to 1 with several mouse tools, and keeps an undo
 * history of whole curves. Freehand and flatten write to the curve parameter during the drag; the
 * other tools build a preview in mWorking, which mouseUp merges into the stored curve over the
 * range held in mRange. One edit gesture spans press to release, and drags without an open gesture
 * are ignored. RebuildPaths turns stored curve and preview into the paths that PaintComponent
 * strokes, so it must run after either changes.
 */
#include "jucevelmoralib/src/widgets/curves/CurveEditor.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace JuceVelmoraLib
{
namespace
{
// Uses the component's own look and feel when it has the needed type, otherwise one shared
// instance. That instance is created on first use and never deleted, so it outlives any component
// that paints with it.
BaseLookAndFeel& CurveLookAndFeel(juce::Component& component)
{
    if (auto* own = dynamic_cast<BaseLookAndFeel*>(&component.getLookAndFeel()))
        return *own;
    static BaseLookAndFeel* shared = new BaseLookAndFeel("curves");
    return *shared;
}

// Reads a number strictly and independently of the locale: the whole text must be consumed, so
// "0.5px" throws, and so do "inf" and "nan". Only a missing attribute gives the fallback.
float PlainNumber(const char* attribute, const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                  float fallback, const std::string& name)
{
    const auto* found = XMLUtils::FindAttribute(attribute, element, style);
    if (found == nullptr)
        return fallback;
    const char* begin = found->value();
    const char* end = begin + found->value_size();
    float value = 0.0f;
    const auto [next, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || next != end || !std::isfinite(value))
        THROW_CEXCEPTION(name + ": attribute " + attribute + " is not a number: " + std::string(begin, end));
    return value;
}
} // namespace

CurveViewStyle ReadCurveViewStyle(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(element);
    // A default-constructed style supplies the fallback of each attribute.
    CurveViewStyle read;
    read.mColour = AColour::GetOptionalColourAttribute("color", element, style, context, read.mColour);
    read.mGlowSize = PlainNumber("glow-size", element, style, read.mGlowSize, name);
    read.mAlphaValue = PlainNumber("alpha-value", element, style, read.mAlphaValue, name);
    return read;
}

CurveEditor* CurveEditor::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                 DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const CurveViewStyle style = ReadCurveViewStyle(element, name, context);
    return new CurveEditor(name, record.mParamIds, record.mParamNames, style, record.mGenerator);
}

CurveEditor::CurveEditor(const std::string& name, const std::vector<std::int32_t>& paramIds,
                         const std::vector<std::string>& roleNames, const CurveViewStyle& style,
                         DeclarativeUI::IParameterControllerGenerator* generator)
    : CurveSmallView(name, paramIds, roleNames, style.mColour, generator), mGlowSize(style.mGlowSize),
      mAlphaValue(style.mAlphaValue)
{
    // The number is stored unchecked; ApplyTool does nothing for one it does not know.
    RegisterSlot<void(std::int32_t)>("SetActive",
                                     std::function<void(std::int32_t)>([this](std::int32_t tool) { mTool = tool; }));
    RegisterSlot<void()>("Undo", std::function<void()>([this] { Undo(); }));
    RegisterSlot<void()>("Redo", std::function<void()>([this] { Redo(); }));
}

CurveEditor::~CurveEditor()
{
    // The slots capture this, so they are disconnected before anything else; then a gesture still
    // open is closed, so that no BeginEdit stays unmatched.
    DisconnectAll();
    EndGesture();
}

void CurveEditor::UpdateAfterChildrenLoading()
{
    CurveSmallView::UpdateAfterChildrenLoading();
    // The maximum guards the cast: a negative count would become a huge size.
    mWorking.assign(static_cast<size_t>(std::max(0, mPointCount)), 0.0f);
    mLoaded = true;
}

void CurveEditor::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // A layout can come before the children are loaded; the paths wait until then.
    if (!mLoaded)
        return;
    UpdateStepFromParam();
    UpdateRemanence();
    RebuildPaths();
}

// Nearest point index for x in -1 to 1. With mHalfSpan 2 and 5 points, x = 0.3 gives 2.6 and so
// index 3. Without points the result is still 0, so callers must check for empty data before
// indexing.
int CurveEditor::IndexOf(float x) const
{
    const float scaled = std::round((x + 1.0f) * mHalfSpan);
    if (!std::isfinite(scaled) || mPointCount <= 0)
        return 0;
    return std::clamp(static_cast<int>(scaled), 0, mPointCount - 1);
}

// Converts a mouse position to curve coordinates with y upwards: in a 200 by 100 view, (150, 25)
// becomes (0.5, 0.5). Positions outside are held at the edge, so a drag may leave the view.
// Returns false, with position untouched, when the view has no area.
bool CurveEditor::Position(const juce::MouseEvent& e, juce::Point<float>& position) const
{
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0 || h <= 0)
        return false;
    const float x = 2.0f * e.position.x / static_cast<float>(w) - 1.0f;
    const float y = 1.0f - 2.0f * e.position.y / static_cast<float>(h);
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    position = {std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f)};
    return true;
}

void CurveEditor::EndGesture()
{
    if (!mGestureOpen)
        return;
    // Cleared before the call, so a failing EndEdit is not tried a second time.
    mGestureOpen = false;
    // This runs from destructors, where an escaping exception would end the program; it is logged
    // instead.
    try
    {
        GetParamController(mCurveId).EndEdit();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Curve editor: ", e.what());
    }
}

void CurveEditor::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        juce::Point<float> p;
        if (!Position(e, p))
            return;
        mLast = mPress = p;
        // A release after an exponential stroke leaves the curvature tool selected; a new press
        // returns to drawing an exponential.
        if (mTool == kCurvature)
            mTool = kExponential;
        // The preview buffer starts as a copy of the curve, so points a tool does not touch keep
        // their values.
        if (const std::vector<float> data = CurveValues(); !data.empty())
            mWorking = data;
        // The curve before the first stroke can always be restored.
        if (mUndoStack.empty())
            PushUndo();
        // Closes a gesture whose release never came, so that each BeginEdit is paired with one
        // EndEdit.
        EndGesture();
        if (mCurveId != -1)
        {
            GetParamController(mCurveId).BeginEdit();
            mGestureOpen = true;
        }
    });
}

void CurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    Guarded("mouseDrag", [&] {
        juce::Point<float> p;
        if (!mGestureOpen || !Position(e, p) || !IsCurveParamDataValid())
            return;
        mRange = {mPress.x, p.x, mPress.y, p.y};
        // The range runs from left to right, and each y moves with its x: a press at (0.5, 0.2)
        // dragged to (-0.1, 0.8) gives x0 = -0.1, y0 = 0.8, x1 = 0.5, y1 = 0.2.
        if (mRange.x1 < mRange.x0)
            mRange = {p.x, mPress.x, p.y, mPress.y};
        std::vector<float> data = CurveValues();
        ApplyTool(data, p.x, p.y);
        // Redraws the paths. With a preview tool the stored curve has not changed, so the PushUndo
        // reached from here finds a duplicate and adds nothing.
        UpdateViewFromModel(-1);
        repaint();
    });
}

// Runs the active tool for one drag event. data is a copy of the stored curve, and changes to it
// last only if WriteCurve is called. Preview tools may leave old values in mWorking when the range
// shrinks; these do no harm, because drawing and merging read only the points inside mRange.
void CurveEditor::ApplyTool(std::vector<float>& data, float x, float y)
{
    mWorking.resize(data.size(), 0.0f);
    const int n0 = IndexOf(mRange.x0);
    const int n1 = IndexOf(mRange.x1);
    switch (mTool)
    {
    case kFreehand:
        // An empty range makes the merge in mouseUp and the preview in RebuildPaths skip this
        // stroke, which is already in the stored curve.
        mRange.x0 = mRange.x1 = 0.0f;
        DrawLine(data, mLast.x, mLast.y, x, y);
        // The next segment starts here, so fast mouse moves leave no gaps.
        mLast = {x, y};
        WriteCurve(data, false);
        mChangedByDrawing = true;
        break;
    case kLine:
        mPreviewActive = true;
        DrawLine(mWorking, mRange.x0, mRange.y0, mRange.x1, mRange.y1);
        break;
    case kExponential:
        mPreviewActive = true;
        Exponential(y);
        break;
    case kSine:
    {
        mPreviewActive = true;
        // One full period over the range: with n1 - n0 = 4 the points are 0, y, 0, -y, 0. A range
        // of one point uses step 0 to avoid dividing by zero.
        const double step = n1 > n0 ? juce::MathConstants<double>::twoPi / double(n1 - n0) : 0.0;
        double phase = 0.0;
        for (int i = n0; i <= n1; ++i, phase += step)
            mWorking[size_t(i)] = static_cast<float>(std::sin(phase)) * y;
        break;
    }
    case kNoise:
        mPreviewActive = true;
        for (int i = n0; i <= n1; ++i)
        {
            // Read as signed, the seed swings both ways, up to about 0.215 times y. The noise is
            // added to the stored curve, not to the last preview, so it does not build up during a
            // drag.
            const auto s = static_cast<std::int32_t>(mNoiseSeed);
            mWorking[size_t(i)] = data[size_t(i)] + static_cast<float>(s) * 1e-10f * y;
            mNoiseSeed = mNoiseSeed * 196314165u + 907633515u;
        }
        break;
    case kSquare:
        mPreviewActive = true;
        for (int i = n0; i <= n1; ++i)
            mWorking[size_t(i)] = float(i) >= float(n0) + float(n1 - n0) * 0.5f ? y : -y;
        break;
    case kFlatten:
        mRange.x0 = mRange.x1 = 0.0f;
        DrawLine(data, mLast.x, 0.0f, x, 0.0f);
        mLast = {x, y};
        // The flattened curve goes out like a freehand stroke, as one undo step at release.
        WriteCurve(data, false);
        mChangedByDrawing = true;
        break;
    case kCurvature:
        mRange.x0 = mSavedRange.x0;
        mRange.x1 = mSavedRange.x1;
        // Maps y from -1..1 to 0..25. Zero is replaced by a tiny value because Exponential divides
        // by 1 - exp(-k), which would be 0.
        mCurvature = (y + 1.0f) * 12.5f;
        if (!(mCurvature > 0.0f))
            mCurvature = 0.001f;
        Exponential(mReleasePoint.y);
        break;
    default: break;
    }
}

// Fills the points between two positions by adding a constant slope, whichever end is given first.
// With mHalfSpan 2, a line from (-1, 0) to (1, 1) spans 4 points of distance and gives 0, 0.25,
// 0.5, 0.75, 1. Equal x positions write nothing.
void CurveEditor::DrawLine(std::vector<float>& values, float xa, float ya, float xb, float yb) const
{
    if (xa == xb || values.empty())
        return;
    const bool leftFirst = xa < xb;
    const float xl = leftFirst ? xa : xb;
    const float yl = leftFirst ? ya : yb;
    const float xr = leftFirst ? xb : xa;
    const float yr = leftFirst ? yb : ya;
    const int i0 = IndexOf(xl);
    const int i1 = std::min(IndexOf(xr), static_cast<int>(values.size()) - 1);
    const float span = (xr + 1.0f) * mHalfSpan - (xl + 1.0f) * mHalfSpan;
    const float slope = span != 0.0f ? (yr - yl) / span : 0.0f;
    // The array may be shorter than the point count IndexOf clamps to, so the first index is
    // checked before it is written.
    if (i0 >= static_cast<int>(values.size()))
        return;
    values[size_t(i0)] = yl;
    for (int i = i0 + 1; i <= i1; ++i)
        values[size_t(i)] = values[size_t(i - 1)] + slope;
}

// Fills the range with a curve that is 0 at its left end and a at its right end. A larger
// mCurvature rises earlier: with 2 the middle point is already at 0.73 of a, while a value near 0
// gives almost a straight line.
void CurveEditor::Exponential(float a)
{
    const int n0 = IndexOf(mRange.x0);
    const int n1 = std::min(IndexOf(mRange.x1), static_cast<int>(mWorking.size()) - 1);
    if (n1 < n0)
        return;
    // A single point would make t below 0 / 0.
    if (n1 == n0)
    {
        mWorking[size_t(n0)] = 0.0f;
        return;
    }
    const double k = mCurvature;
    const double denominator = 1.0 - std::exp(-k);
    for (int i = n0; i <= n1; ++i)
    {
        const double t = double(n0 - i) / double(n1 - n0);
        mWorking[size_t(i)] = static_cast<float>((1.0 - std::exp(k * t)) / denominator * double(a));
    }
}

// Last step before curve data reaches the parameter: the values are taken by copy, made finite and
// limited to -1..1. NaN is replaced before the clamp, which would not remove it, and one message
// covers the whole call.
void CurveEditor::WriteCurve(std::vector<float> values, bool notify)
{
    bool dropped = false;
    for (float& v : values)
    {
        if (!std::isfinite(v))
        {
            v = 0.0f;
            dropped = true;
        }
        v = std::clamp(v, -1.0f, 1.0f);
    }
    if (dropped)
        CLOG("gui", LogLevel::Error, "Curve editor " + GetNameUtf8() + ": non-finite curve values written as 0");
    SetDataOf(mCurveId, values.data(), values.size() * sizeof(float), notify);
}

void CurveEditor::mouseUp(const juce::MouseEvent& e)
{
    Guarded("mouseUp", [&] {
        // The gesture ends on every release, whatever the data holds.
        struct Closer
        {
            // The destructor runs on the early return, on an exception and at the normal end,
            // where the write has already been made inside the gesture.
            CurveEditor& editor;
            ~Closer() { editor.EndGesture(); }
        } closer {*this};
        juce::Point<float> p;
        if (!mGestureOpen || !Position(e, p) || !IsCurveParamDataValid())
        {
            // Without usable data or position the preview is discarded and the stored curve stays
            // as it is.
            mPreviewActive = false;
            mChangedByDrawing = false;
            return;
        }
        mSavedRange = mRange;
        mReleasePoint = p;
        std::vector<float> data = CurveValues();
        const int n0 = IndexOf(mRange.x0);
        const int n1 = std::min(IndexOf(mRange.x1), static_cast<int>(std::min(data.size(), mWorking.size())) - 1);
        // Starts after n0, so the left point keeps its stored value, just as RebuildPaths shows it
        // during the drag.
        for (int i = n0 + 1; i <= n1; ++i)
            data[size_t(i)] = mWorking[size_t(i)];
        if (mTool == kExponential)
            mTool = kCurvature;
        // Emptied only after n0 and n1 are known. A later click without a drag then has no range
        // to merge.
        mRange.x0 = mRange.x1 = 0.0f;
        mPress = {};
        mPreviewActive = false;
        WriteCurve(data, false);
        // After the write, so the snapshot is the new curve; the whole stroke becomes one undo
        // step.
        PushUndo();
        mChangedByDrawing = false;
        RebuildPaths();
        repaint();
    });
}

// Drops the oldest entries beyond kHistoryDepth.
void CurveEditor::Push(std::deque<std::vector<float>>& stack, std::vector<float> values)
{
    stack.push_back(std::move(values));
    while (stack.size() > kHistoryDepth)
        stack.pop_front();
}

// Records the stored curve, so that the top of the undo stack is the current state. A curve equal
// to the top is skipped, which lets callers push freely. A new curve also clears the redo stack
// and leaves its own copy there as the single entry.
void CurveEditor::PushUndo()
{
    if (!IsCurveParamDataValid())
        return;
    std::vector<float> copy = CurveValues();
    if (!mUndoStack.empty() && mUndoStack.back() == copy)
        return;
    Push(mUndoStack, copy);
    mRedoStack.clear();
    Push(mRedoStack, std::move(copy));
}

void CurveEditor::Undo()
{
    // Two entries are needed: the top is the current curve and the one below it is the target.
    // From A, B, C an undo moves C to the redo stack and writes B.
    if (mUndoStack.size() < 2 || !IsCurveParamDataValid())
        return;
    // Stops UpdateViewFromModel from recording the restored curve as a new edit; that method
    // clears the flag.
    mUndoRedoRunning = true;
    std::vector<float> popped = std::move(mUndoStack.back());
    mUndoStack.pop_back();
    std::vector<float> data = CurveValues();
    const std::vector<float>& top = mUndoStack.back();
    // If the curve has changed length, only the common part is restored and further points keep
    // their present values.
    std::copy_n(top.begin(), std::min(top.size(), data.size()), data.begin());
    Push(mRedoStack, std::move(popped));
    WriteCurve(data, true);
    // A binding that does not call back still gets its view rebuilt.
    if (mUndoRedoRunning)
        UpdateViewFromModel(mCurveId);
}

void CurveEditor::Redo()
{
    if (mRedoStack.empty() || !IsCurveParamDataValid())
        return;
    mUndoRedoRunning = true;
    std::vector<float> entry = std::move(mRedoStack.back());
    mRedoStack.pop_back();
    std::vector<float> data = CurveValues();
    std::copy_n(entry.begin(), std::min(entry.size(), data.size()), data.begin());
    // The reapplied curve becomes the top of the undo stack again, so the next undo can take it
    // back.
    Push(mUndoStack, std::move(entry));
    WriteCurve(data, true);
    if (mUndoRedoRunning)
        UpdateViewFromModel(mCurveId);
}

void CurveEditor::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        UpdateStepFromParam();
        if (mCurveId != -1)
            RebuildPaths();
        UpdateRemanence();
        // A change from elsewhere becomes its own undo step. Strokes are recorded at release
        // instead, and undo and redo manage the stacks themselves.
        if (!mChangedByDrawing && !mUndoRedoRunning)
            PushUndo();
        mUndoRedoRunning = false;
        repaint();
    });
}

// Builds the curve in three stretches: stored points up to n0, preview points to n1, stored points
// after that. The stretch from n0 to n1 goes to its own path so it can have another colour, while
// the area path runs through all of them.
void CurveEditor::RebuildPaths()
{
    mCurvePath.clear();
    mAreaPath.clear();
    mEditPath.clear();
    if (!IsCurveParamDataValid())
        return;
    const std::vector<float> data = CurveValues();
    const int n = static_cast<int>(data.size());
    if (n == 0)
        return;
    mWorking.resize(data.size(), 0.0f);
    const int h = getHeight();
    const float width = static_cast<float>(getWidth());
    const float middle = static_cast<float>(h) / 2.0f;
    const auto row = [h](float v) { return static_cast<float>(YOf(v, h)); };
    // Divides by n, not n - 1: at width 200 with 4 points the columns are 0, 50, 100 and 150.
    const auto column = [&](int k) { return static_cast<float>(k) * width / static_cast<float>(n); };
    const int n0 = IndexOf(mRange.x0);
    const int n1 = IndexOf(mRange.x1);
    float last = row(data[0]);
    mCurvePath.startNewSubPath(0.0f, last);
    // The area starts and ends on the middle line, so the fill lies between the curve and the
    // value 0.
    mAreaPath.startNewSubPath(0.0f, middle);
    for (int k = 0; k <= n0 && k < n; ++k)
    {
        last = row(data[size_t(Quantised(k))]);
        mCurvePath.lineTo(column(k), last);
        mAreaPath.lineTo(column(k), last);
    }
    mEditPath.startNewSubPath(column(n0), last);
    if (mPreviewActive || mTool == kCurvature)
        for (int j = n0 + 1; j <= n1 && j < n; ++j)
        {
            last = row(mWorking[size_t(Quantised(j))]);
            mEditPath.lineTo(column(j), last);
            mAreaPath.lineTo(column(j), last);
        }
    // Picks up where the preview ended, so the two paths meet without a gap.
    mCurvePath.startNewSubPath(column(n1), last);
    for (int i = n1 + 1; i < n; ++i)
    {
        last = row(data[size_t(Quantised(i))]);
        mCurvePath.lineTo(column(i), last);
        mAreaPath.lineTo(column(i), last);
    }
    mAreaPath.lineTo(width, middle);
}

void CurveEditor::PaintComponent(juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const float s = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight)
                                         : 1.0f;
    // A disabled editor shows only a faint curve and area, without glow, preview or remanence.
    if (!isEnabled())
    {
        g.setColour(mColour.withAlpha(static_cast<juce::uint8>(13)));
        g.strokePath(mCurvePath, juce::PathStrokeType(6.0f * s));
        g.fillPath(mAreaPath);
        return;
    }
    BaseLookAndFeel& lf = CurveLookAndFeel(*this);
    const float stroke = 3.0f * s;
    const float shadow = 50.0f * mGlowSize * s;
    if (!mCurvePath.isEmpty())
        lf.StrokePathWithShadow(g, mCurvePath, stroke, shadow, mColour);
    const float areaAlpha = std::clamp(mAlphaValue * 0.3f, 0.0f, 1.0f);
    // The cast selects the 0 to 255 overload of withAlpha; the float one expects 0 to 1. An
    // mAlphaValue of 0.5 gives 0.15 and so alpha 38.
    g.setColour(mColour.withAlpha(static_cast<juce::uint8>(juce::roundToInt(255.0f * areaAlpha))));
    g.fillPath(mAreaPath);
    if (!mEditPath.isEmpty())
        lf.StrokePathWithShadow(g, mEditPath, stroke, shadow, mEditColour);
    if (!mRemanenceHeads.isEmpty())
    {
        g.setColour(mRemanenceColour);
        g.fillPath(mRemanenceHeads);
        lf.StrokePathWithShadow(g, mRemanenceHeads, stroke, shadow, mRemanenceColour);
    }
    // Each further trail is fainter by a fifth: 255, 204, 163, 130 and so on.
    int alpha = 255;
    const juce::PathStrokeType trail(6.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (const juce::Path& path : mRemanencePaths)
    {
        g.setColour(mRemanenceColour.withAlpha(static_cast<juce::uint8>(alpha)));
        g.strokePath(path, trail);
        alpha = std::min(juce::roundToInt(static_cast<float>(alpha) * 0.8f), 255);
    }
}
} // namespace JuceVelmoraLib
