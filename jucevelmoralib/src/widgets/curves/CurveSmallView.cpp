/*
 * Turns a curve parameter's raw floats into a stroked path, with optional trails of past positions
 * and a brightness gradient that follows playback. Binding happens once: the constructor maps role
 * names to parameter ids, and UpdateAfterChildrenLoading then derives the point count, history
 * length and tracking counters from the data sizes. After that, UpdateViewFromModel rebuilds the
 * step count, curve path, trails and gradient in that order, and PaintComponent just strokes what
 * was stored. An id of -1 means the role is not bound and its part is skipped; the curve role
 * alone is mandatory.
 */
#include "jucevelmoralib/src/widgets/curves/CurveSmallView.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cmath>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
// The history block holds this many rows of 32-bit integers. The factor 0.0078125 used at loading
// is 1 / (32 * 4), so the two must change together.
constexpr int kRemanenceRows = 32;
// Counters stop here because this age already maps to alpha 0, so a larger value would look the
// same.
constexpr int kMaxCounter = 100;

// An empty list becomes the single id -1, the same value the id fields use for an unbound role.
std::vector<std::int32_t> BoundIds(const std::vector<std::int32_t>& ids)
{
    return ids.empty() ? std::vector<std::int32_t> {-1} : ids;
}
} // namespace

CurveSmallView::CurveSmallView(const std::string& name, const std::vector<std::int32_t>& paramIds,
                               const std::vector<std::string>& roleNames, juce::Colour colour,
                               DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, BoundIds(paramIds), this), mColour(colour),
      mRemanenceColour(RemanenceColour(colour))
{
    // Ids and roles are paired by position and the longer list's surplus is ignored. If a role
    // occurs twice, the later id wins.
    for (size_t i = 0; i < paramIds.size() && i < roleNames.size(); ++i)
    {
        const std::string& role = roleNames[i];
        if (role == "Curve")
            mCurveId = paramIds[i];
        else if (role == "Remanence")
            mRemanenceId = paramIds[i];
        else if (role == "Quantization")
            mQuantizationId = paramIds[i];
        else if (role == "Tracking")
            mTrackingId = paramIds[i];
        else if (role == "Active")
            mActiveId = paramIds[i];
        else
            CLOG("parameters", LogLevel::Error, "Invalid param name for curve view");
    }
}

CurveSmallView::~CurveSmallView() = default;

CurveSmallView* CurveSmallView::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const auto* style = context.GetPredefinedStyleNode(element);
    const juce::Colour colour = AColour::GetOptionalColourAttribute("color", element, style, context,
                                                                    juce::Colour(0xFFFFFFFFu));
    return new CurveSmallView(name, record.mParamIds, record.mParamNames, colour, record.mGenerator);
}

juce::Colour CurveSmallView::RemanenceColour(juce::Colour colour)
{
    // Keeps 5/7 of each channel's distance to 255 and truncates: 0 becomes 72, while 255 stays
    // 255.
    const auto lighten = [](juce::uint8 c) {
        return static_cast<juce::uint8>(static_cast<int>(255.0f - static_cast<float>(255 - c) * 0.71428573f));
    };
    return juce::Colour(lighten(colour.getRed()), lighten(colour.getGreen()), lighten(colour.getBlue()),
                        colour.getAlpha());
}

int CurveSmallView::StepsOfIndex(int index)
{
    static constexpr int kSteps[] = {16, 12, 8, 6, 4, 3, 2};
    return index >= 1 && index <= 7 ? kSteps[index - 1] : 0;
}

int CurveSmallView::Quantised(int index) const
{
    // Steps are laid on a grid of 48 points. With 16 steps the width is 3, so index 7 maps to 6,
    // the first point of its step. Every count from StepsOfIndex divides 48, so the width is never
    // zero, and the result never exceeds a non-negative index.
    const int width = mStepCount != 0 ? 48 / mStepCount : 1;
    return index / width * width;
}

int CurveSmallView::YOf(float value, int height)
{
    // Value 1 lies at the top (0) and -1 at the bottom (height); at height 100 a value of 0.5
    // gives 25.
    const float y = (1.0f - value) * static_cast<float>(height) * 0.5f;
    if (!std::isfinite(y))
        return 0;
    // The clamp comes before the cast because converting a float outside the int range is
    // undefined.
    const int truncated = static_cast<int>(std::clamp(y, -1.0f, static_cast<float>(height) + 1.0f));
    if (truncated < 1)
        return 0;
    return std::min(truncated, height);
}

void CurveSmallView::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (mCurveId == -1)
        throw Velmora::CException("Not curve param id for curve-small-view " + GetNameUtf8(), __FILE__, __LINE__);
    // Only data counts: a float parameter's value comes back as its own four bytes.
    std::size_t length = 0;
    if (GetParamController(mCurveId).HasDataDefault())
        GetParamController(mCurveId).GetData(length);
    // The count is fixed here at four bytes per point. Later data of another length is rejected by
    // IsCurveParamDataValid rather than resizing the view.
    mPointCount = static_cast<int>(length / 4);
    // Converts a position in -1..1 to a point index as (position + 1) * half span: with 49 points
    // it is 24, so position 0 falls on index 24.
    mHalfSpan = static_cast<float>(mPointCount - 1) * 0.5f;
    if (mRemanenceId != -1)
    {
        std::size_t remanence = 0;
        if (GetParamController(mRemanenceId).HasDataDefault())
            GetParamController(mRemanenceId).GetData(remanence);
        // Bytes divided by 128 give the entries per row, so 4096 bytes mean 32 positions in each
        // of the 32 rows.
        mHistoryLength = static_cast<int>(static_cast<double>(remanence) * 0.0078125);
    }
    if (mTrackingId != -1)
    {
        mTrackingCounters.assign(static_cast<size_t>(std::max(0, mPointCount)), 0);
        mLastTrackingIndex = 0;
    }
    // The height at loading is the reference against which the trail heads are scaled when the
    // view is resized.
    mReferenceHeight = getHeight();
}

void CurveSmallView::UpdateStepFromParam()
{
    if (mQuantizationId == -1)
        return;
    IParameterController& controller = GetParamController(mQuantizationId);
    mStepCount = StepsOfIndex(controller.IsDiscrete() ? controller.GetItemIndex() : 0);
}

bool CurveSmallView::IsCurveParamDataValid()
{
    if (mCurveId == -1)
        return false;
    IParameterController& controller = GetParamController(mCurveId);
    std::size_t length = 0;
    if (!controller.HasDataDefault() || controller.GetData(length) == nullptr)
    {
        CLOG("parameters", LogLevel::Error, "Data not found for parameter");
        return false;
    }
    // More than three bytes guarantees at least one point, which the drawing code relies on when
    // it reads the first value.
    if (length > 3 && static_cast<int>(length / 4) == mPointCount && length % 4 == 0)
        return true;
    CLOG("parameters", LogLevel::Error, "Data number incorrect" + controller.GetName());
    return false;
}

std::vector<float> CurveSmallView::CurveValues()
{
    std::vector<float> values;
    std::size_t length = 0;
    const void* data = GetParamController(mCurveId).GetData(length);
    if (data == nullptr || mPointCount <= 0 || length < static_cast<size_t>(mPointCount) * 4)
        return values;
    values.resize(static_cast<size_t>(mPointCount));
    // Copying the bytes avoids assuming that the parameter's buffer is aligned for floats.
    std::memcpy(values.data(), data, values.size() * sizeof(float));
    return values;
}

void CurveSmallView::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        // The step count must be current before any path is built, since both the curve and the
        // trails look up their heights through Quantised.
        UpdateStepFromParam();
        mCurvePath.clear();
        if (!IsCurveParamDataValid())
            return;
        const std::vector<float> curve = CurveValues();
        const int h = getHeight();
        mCurvePath.startNewSubPath(0.0f, static_cast<float>(YOf(curve[0], h)));
        // Every point of a step takes the height of the step's first point, which makes the flat
        // treads. X is still a point index here; the transform below stretches it to the width,
        // while y is already in pixels.
        for (int i = 0; i < mPointCount; ++i)
            mCurvePath.lineTo(static_cast<float>(i),
                              static_cast<float>(YOf(curve[static_cast<size_t>(Quantised(i))], h)));
        mCurvePath.applyTransform(
            juce::AffineTransform::scale(static_cast<float>(getWidth()) / static_cast<float>(mPointCount), 1.0f));
        UpdateRemanence();
        UpdateTrackingGradient();
        repaint();
    });
}

void CurveSmallView::UpdateRemanence()
{
    mRemanencePaths.clear();
    mRemanenceHeads.clear();
    if (mHistoryLength == 0 || mRemanenceId == -1)
        return;
    std::size_t length = 0;
    const void* data = GetParamController(mRemanenceId).HasDataDefault()
                           ? GetParamController(mRemanenceId).GetData(length)
                           : nullptr;
    if (data == nullptr)
    {
        CLOG("parameters", LogLevel::Error, "Data not found for parameter");
        return;
    }
    const std::size_t n = static_cast<std::size_t>(mHistoryLength);
    // A block shorter than 32 full rows is refused, so the copy below cannot read past its end.
    if (length < n * kRemanenceRows * 4)
        return;
    std::vector<std::int32_t> rows(n * kRemanenceRows);
    std::memcpy(rows.data(), data, rows.size() * sizeof(std::int32_t));
    const std::vector<float> curve = CurveValues();
    if (curve.empty())
        return;
    const int h = getHeight();
    const float c = mReferenceHeight > 0 ? static_cast<float>(h) / static_cast<float>(mReferenceHeight) : 1.0f;
    const float e = static_cast<float>(getWidth()) / static_cast<float>(mPointCount);
    const auto y = [&](int k) {
        return static_cast<float>(std::min(YOf(curve[static_cast<size_t>(Quantised(k))], h), h));
    };
    const auto inRange = [&](std::int32_t k) { return k >= 0 && k < mPointCount; };
    mRemanencePaths.resize(n);
    for (int r = 0; r < kRemanenceRows; ++r)
    {
        // A row is one trail with its newest position first. A newest position of 0 skips the row
        // just as -1 does.
        const std::int32_t* row = rows.data() + static_cast<size_t>(r) * n;
        std::int32_t k = row[0];
        // A newest value outside the curve draws nothing of its row.
        if (k == -1 || k == 0 || !inRange(k))
            continue;
        // Heads are placed in pixels straight away, unlike the trail paths, which are scaled at
        // the end; scaling the heads too would distort the circles.
        mRemanenceHeads.addEllipse(static_cast<float>(k) * e - 8.0f * c, y(k) - 8.0f * c, 16.0f * c, 16.0f * c);
        for (size_t j = 1; j < n; ++j)
        {
            const std::int32_t t = row[j];
            // An older value outside the curve ends the row's trail.
            if (!inRange(t))
                break;
            // Paths are grouped by age, not by row: path j collects the j-th segment of all rows,
            // so one alpha per path fades them together. Path 0 stays empty.
            juce::Path& path = mRemanencePaths[j];
            // An older position to the right of the newer one, as after a jump from the end back
            // to the start, gets no line, otherwise a stroke would cross the whole view.
            if (k < t)
            {
                path.startNewSubPath(static_cast<float>(t), y(t));
            }
            else
            {
                path.startNewSubPath(static_cast<float>(k), y(k));
                // Walks back point by point so the trail follows the curve: from 10 to 7 it visits
                // 10, 9, 8 and 7.
                for (std::int32_t x = k; x >= t; --x)
                    path.lineTo(static_cast<float>(x), y(x));
            }
            k = t;
        }
    }
    for (juce::Path& path : mRemanencePaths)
        path.applyTransform(juce::AffineTransform::scale(e, 1.0f));
}

void CurveSmallView::UpdateTrackingCounters()
{
    if (mTrackingId == -1 || mTrackingCounters.empty())
        return;
    // Each counter is the number of updates since its point was last passed. All of them age
    // first, then the stretch covered since the previous update is reset to 0.
    for (int& counter : mTrackingCounters)
        counter = std::min(counter + 1, kMaxCounter);
    const float t = GetParamController(mTrackingId).GetValue();
    float position = t;
    mTrackingDirection = 0;
    // The value carries the direction as an offset of 100: 100.5 is position 0.5 moving forward,
    // -99.5 is 0.5 moving backward, and a value within -50..50 has no direction.
    if (t > 50.0f)
    {
        mTrackingDirection = 1;
        position = t - 100.0f;
    }
    else if (t < -50.0f)
    {
        mTrackingDirection = -1;
        position = t + 100.0f;
    }
    const int last = static_cast<int>(mTrackingCounters.size()) - 1;
    const float scaled = (position + 1.0f) * mHalfSpan;
    // Positions outside -1..1 would count past the points.
    const int m = std::isfinite(scaled)
                      ? std::clamp(juce::roundToInt(std::clamp(scaled, -1.0f, static_cast<float>(last) + 1.0f)), 0,
                                   last)
                      : 0;
    const int l = std::clamp(mLastTrackingIndex, 0, last);
    // Limits are clipped to the points, so an inverted range such as 0 to -1 clears nothing.
    const auto clear = [&](int from, int to) {
        for (int i = std::max(from, 0); i <= std::min(to, last); ++i)
            mTrackingCounters[static_cast<size_t>(i)] = 0;
    };
    // Without a direction there is no trail, and the whole curve counts as just passed.
    if (mTrackingDirection == 0)
        clear(0, last);
    else if (l == m)
        clear(l, l);
    else if (mTrackingDirection > 0)
    {
        if (l < m)
            clear(l, m);
        else
        {
            // Moving forward to a lower index means playback wrapped. With 49 points, going from
            // 45 to 3 clears 45..48 and 0..2. The backward branch mirrors this.
            clear(l, last);
            clear(0, m - 1);
        }
    }
    else
    {
        if (l > m)
            clear(m, l);
        else
        {
            clear(0, l - 1);
            clear(m, last);
        }
    }
    mLastTrackingIndex = m;
}

void CurveSmallView::UpdateTrackingGradient()
{
    if (mTrackingId == -1)
        return;
    if (mActiveId != -1)
    {
        // While inactive the counters neither age nor move, and PaintComponent leaves the curve
        // out.
        mActive = GetParamController(mActiveId).GetValue() > 0.0f;
        if (!mActive)
            return;
    }
    UpdateTrackingCounters();
    const int n = static_cast<int>(mTrackingCounters.size());
    if (n == 0)
        return;
    const auto colour = [&](int k) {
        const float f = static_cast<float>(k) * 0.01f;
        // Age 0 is opaque, age 20 gives alpha 204 and age 100 is transparent.
        const int alpha = f >= 1.0f ? 0 : (f <= 0.0f ? 255 : juce::roundToInt(255.0f - static_cast<float>(k) * 2.55f));
        return mColour.withAlpha(static_cast<juce::uint8>(alpha));
    };
    const float width = static_cast<float>(getWidth());
    if (mTrackingDirection == 0)
    {
        mTrackingGradient = juce::ColourGradient(mColour.withAlpha(static_cast<juce::uint8>(255)), 0.0f, 0.0f,
                                                 mColour.withAlpha(static_cast<juce::uint8>(255)), width, 0.0f, false);
        return;
    }
    const auto counter = [&](int i) { return mTrackingCounters[static_cast<size_t>(i)]; };
    mTrackingGradient = juce::ColourGradient(colour(counter(0)), 0.0f, 0.0f, colour(counter(n - 1)), width, 0.0f,
                                             false);
    const auto add = [&](int q, juce::Colour c) {
        // Dividing by n matches the scaling of the curve path, so a stop sits exactly on its
        // point.
        mTrackingGradient.addColour(static_cast<double>(q) / static_cast<double>(n), c);
    };
    // The flag tells whether the current ramp already has its first stop; run counts the points
    // since the last one.
    bool started = false;
    int run = 0;
    if (mTrackingDirection > 0)
    {
        // Going forward, ages fall towards the play position and jump up behind it. A ramp gets a
        // stop at its start and then one only after more than ten points, which keeps the gradient
        // small.
        for (int i = 0; i <= n - 2; ++i)
        {
            const int a = counter(i);
            const int b = counter(i + 1);
            if (!started && a > b)
            {
                add(i, colour(a));
                started = true;
                run = 0;
            }
            else if (run > 10 && b < a)
            {
                add(i, colour(b));
                run = 0;
            }
            // The jump needs stops on two neighbouring points to stay sharp: ages 0 and 80 give
            // alpha 255 next to 51.
            if (a < b)
            {
                add(i, colour(a));
                add(i + 1, colour(b));
                started = false;
                run = 0;
            }
            ++run;
        }
    }
    else
    {
        // Moving backward the trail lies to the right of the play position, so the same scan runs
        // from the right with the two neighbours swapped.
        for (int i = n - 2; i >= 0; --i)
        {
            const int a = counter(i);
            const int b = counter(i + 1);
            if (!started && b > a)
            {
                add(i + 1, colour(b));
                started = true;
                run = 0;
            }
            else if (run > 10 && a < b)
            {
                add(i + 1, colour(a));
                run = 0;
            }
            if (b < a)
            {
                add(i + 1, colour(b));
                add(i, colour(a));
                started = false;
                run = 0;
            }
            ++run;
        }
    }
}

void CurveSmallView::PaintComponent(juce::Graphics& g)
{
    if (mRemanenceId != -1)
    {
        int alpha = 255;
        const juce::PathStrokeType stroke(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        for (const juce::Path& path : mRemanencePaths)
        {
            g.setColour(mRemanenceColour.withAlpha(static_cast<juce::uint8>(alpha)));
            g.strokePath(path, stroke);
            // Each older path has 0.8 of the previous alpha: 255, 204, 163 and so on. As path 0 is
            // empty, the newest visible segment is drawn at 204.
            alpha = std::min(juce::roundToInt(static_cast<float>(alpha) * 0.8f), 255);
        }
    }
    if (mTrackingId == -1)
    {
        g.setColour(mColour);
        g.strokePath(mCurvePath, juce::PathStrokeType(1.0f));
    }
    else if (mActive)
    {
        g.setGradientFill(mTrackingGradient);
        g.strokePath(mCurvePath, juce::PathStrokeType(1.0f));
    }
}
} // namespace JuceVelmoraLib
