/*
 * Keeps a point curve over the MIDI notes in step with one packed data parameter, and lights a
 * fading column for notes reported on the monitor parameters. Incoming data runs from
 * UpdateViewFromModel through ConsumeGuiData into mCurveData, which the model getters read while
 * the children are rebuilt. Edits go the other way: SendValuesFrom packs mX, mY and mTensions into
 * a new record, stores it in mCurveData, and then samples the note table from the point components
 * and the record's tensions. InitParams must follow construction, because it settles the point
 * limit and whether a table is sent.
 */
#include "jucevelmoralib/src/widgets/curves/NoteCurveEditor.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/curves/VelocityCurveEditor.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
// Dividing by 127 rather than 128 puts note 0 at the left edge and note 127 at the full width.
constexpr float kNoteStep = 1.0f / 127.0f;
constexpr int kReferenceOffset = 16;

float Finite(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Saturates before the cast, because a byte would wrap: 1.2 would become 306 and then 50. In range
// it rounds, so 0.5 gives 128.
juce::uint8 AlphaByte(float a)
{
    return a <= 0.0f ? 0 : (a >= 1.0f ? 255 : juce::uint8(std::lround(a * 255.0f)));
}

// Truncates to a whole pixel: at width 254, note 60 lands on 254 * 60 / 127 = 120. The painter and
// the note table share this mapping, so they agree on where a note lies.
int NoteX(int width, int note)
{
    return int(float(width * note) * kNoteStep);
}
} // namespace

// Copies into a zeroed buffer first, so null or short data yields zeros instead of a read past its
// end. The count is taken as stored and may be out of range; ConsumeGuiData is where it gets
// bounded.
NoteCurveRecord NoteCurveRecord::FromBytes(const void* data, size_t length)
{
    std::array<char, kSize> bytes {};
    if (data != nullptr)
        std::memcpy(bytes.data(), data, std::min(length, kSize));
    NoteCurveRecord record;
    // The blocks follow each other without gaps: count at 0, x at 4, y at 4 + 128 = 132, tensions
    // at 260, ending at 260 + 124 = 384. ToBytes uses the same offsets, so both must change
    // together.
    std::memcpy(&record.mCount, bytes.data(), 4);
    std::memcpy(record.mX.data(), bytes.data() + 4, 128);
    std::memcpy(record.mY.data(), bytes.data() + 132, 128);
    std::memcpy(record.mTension.data(), bytes.data() + 260, 124);
    return record;
}

std::string NoteCurveRecord::ToBytes() const
{
    std::string bytes(kSize, '\0');
    std::memcpy(bytes.data(), &mCount, 4);
    std::memcpy(bytes.data() + 4, mX.data(), 128);
    std::memcpy(bytes.data() + 132, mY.data(), 128);
    std::memcpy(bytes.data() + 260, mTension.data(), 124);
    return bytes;
}

// The unique_ptr frees the editor if InitParams throws; on success the caller takes ownership of
// the raw pointer.
NoteCurveEditor* NoteCurveEditor::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                         DeclarativeUI::SShared& context)
{
    DeclarativeUI::IParameterControllerGenerator* generator = nullptr;
    const std::vector<std::int32_t> ids = VelocityCurveEditor::ReadIdList(node, title, context, generator);
    auto editor = std::make_unique<NoteCurveEditor>(title, generator, ids);
    editor->InitParams({}, node, context);
    return editor.release();
}

NoteCurveEditor::NoteCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<std::int32_t>& ids)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, ids, this), mIds(ids)
{
    // Guards the iterator range below and the index in CurveParamId. The ids are positional: 0 to
    // 127 are monitors, 128 is the curve and 129, if given, the note table.
    if (ids.size() < size_t(kMonitorCount + 1))
        THROW_CEXCEPTION("Note curve editor - Wrong number of parameters");
    mMonitorParamIds.assign(ids.begin(), ids.begin() + kMonitorCount);
    mBipolar = true;
    mConstrainedLastPoint = true;
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

NoteCurveEditor::~NoteCurveEditor()
{
    stopTimer();
}

std::int32_t NoteCurveEditor::CurveParamId() const
{
    return mIds[size_t(kMonitorCount)];
}

// Gives -1 when the list has no table id, which SendValuesFrom takes as a reason not to send one.
std::int32_t NoteCurveEditor::TableParamId() const
{
    return mIds.size() > size_t(kMonitorCount + 1) ? mIds[size_t(kMonitorCount + 1)] : -1;
}

void NoteCurveEditor::InitParams(const std::vector<std::string>& paramNames, const rapidxml::xml_node<char>* node,
                                 DeclarativeUI::SShared& context)
{
    IMultiPointEnvelopeEditor::InitParams(paramNames, node, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    // Bipolar unless the description says otherwise.
    if (XMLUtils::FindAttribute("bipolar", node, style) == nullptr)
        mBipolar = true;
    // The record has 32 slots, so a larger limit would let the editor hold points that could not
    // be stored.
    if (mMaxPoints > NoteCurveRecord::kMaxPoints)
    {
        CLOG("gui", LogLevel::Warning,
             "Note curve editor : max-points limited to " + std::to_string(NoteCurveRecord::kMaxPoints));
        mMaxPoints = NoteCurveRecord::kMaxPoints;
    }
    mSendToProcessor = XMLUtils::GetOptionalAttributeWithMax<int>("send-to-processor", node, style, 1,
                                                                  context.mDoubleConstants, INT_MAX) > 0;
    // Repeats the constructor's check now that the table setting is known: 130 ids are needed with
    // the table, 129 without.
    if (mIds.size() < size_t(mSendToProcessor ? kMonitorCount + 2 : kMonitorCount + 1))
        THROW_CEXCEPTION("Note curve editor - Wrong number of parameters");
    size_t length = 0;
    const void* data = GetParamController(CurveParamId()).GetData(length);
    mCurveData = NoteCurveRecord::FromBytes(data, length);
}

int NoteCurveEditor::GetNumPoints()
{
    return mCurveData.mCount;
}

float NoteCurveEditor::GetPointX(int i)
{
    return i >= 0 && i < NoteCurveRecord::kMaxPoints ? Finite(mCurveData.mX[size_t(i)], 0.0f) : 0.0f;
}

float NoteCurveEditor::GetPointY(int i)
{
    return i >= 0 && i < NoteCurveRecord::kMaxPoints ? Finite(mCurveData.mY[size_t(i)], 0.0f) : 0.0f;
}

// Maps a stored tension from -mMaxTension..mMaxTension to 0..1, with a straight segment at 0.5.
// With a maximum of 10, a stored 5 gives (5 + 10) / 20 = 0.75, and SendValuesFrom turns it back
// with (2 * 0.75 - 1) * 10 = 5. The early return also avoids dividing by a zero maximum.
float NoteCurveEditor::GetSegmentTension(int i)
{
    if (mMaxTension == 0.0f || i < 0 || i >= NoteCurveRecord::kMaxPoints - 1)
        return 0.0f;
    const float t = Finite(mCurveData.mTension[size_t(i)], 0.0f);
    return (t + mMaxTension) / (2.0f * mMaxTension);
}

float NoteCurveEditor::XFromPixel(int x, int)
{
    return getWidth() > 0 ? float(x) / float(getWidth()) : 0.0f;
}

// Leaves half a point's size free at top and bottom, so a handle at either extreme stays inside
// the editor. With height 210 and point size 10, y = 105 gives (105 - 5) / 200 = 0.5, and
// GetPointPixelY maps 0.5 back to 105. The result is not clamped here.
float NoteCurveEditor::YFromPixel(int y)
{
    const int p = GetPointSize();
    const int room = getHeight() - p;
    return room > 0 ? (float(y) - float(p / 2)) / float(room) : 0.0f;
}

int NoteCurveEditor::GetPointPixelX(int i)
{
    if (i < 0 || i >= mNumPoints || size_t(i) >= mX.size())
        return 0;
    return int(float(getWidth()) * mX[size_t(i)]);
}

int NoteCurveEditor::GetPointPixelY(int i)
{
    if (i < 0 || i >= mNumPoints || size_t(i) >= mY.size())
        return 0;
    const int p = GetPointSize();
    return int(float(p / 2) + float(getHeight() - p) * mY[size_t(i)]);
}

// The curve is stored as one block, so a change to a single point or tension resends the whole
// record.
void NoteCurveEditor::SendPointValues(int)
{
    SendValuesFrom(0);
}

void NoteCurveEditor::SendSegmentTension(int)
{
    SendValuesFrom(0);
}

void NoteCurveEditor::NotifyPointMoved(int i)
{
    if (i < 0 || i >= mNumPoints)
        return;
    // A moved point also ends the segment on its left, so the update starts one segment earlier;
    // point 0 has none there, hence the floor of 0.
    UpdateSegmentsFrom(std::max(i - 1, 0));
    mPointMovedSignal(i);
}

// Ignores the index and rebuilds the record from the shown state. The record starts zeroed, so
// slots past the count are stored as 0, and n points fill n - 1 tensions.
void NoteCurveEditor::SendValuesFrom(int)
{
    NoteCurveRecord record;
    const int count = std::min(static_cast<int>(mPoints.size()), NoteCurveRecord::kMaxPoints);
    record.mCount = count;
    for (int i = 0; i < count && size_t(i) < mX.size(); ++i)
    {
        record.mX[size_t(i)] = Finite(mX[size_t(i)], 0.0f);
        record.mY[size_t(i)] = Finite(mY[size_t(i)], 0.0f);
    }
    for (int i = 0; i + 1 < count && size_t(i) < mTensions.size(); ++i)
        record.mTension[size_t(i)] = Finite((2.0f * mTensions[size_t(i)] - 1.0f) * mMaxTension, 0.0f);
    // Must come before ComputeNoteTable, which reads the tensions from mCurveData; otherwise the
    // table would be bent by the previous edit's values.
    mCurveData = record;
    const std::string bytes = record.ToBytes();
    SetDataOf(CurveParamId(), bytes.data(), bytes.size(), false);
    if (count < 2 || !mSendToProcessor || TableParamId() == -1)
        return;
    const std::array<float, 128> table = ComputeNoteTable();
    std::string tableBytes(kNoteTableSize, '\0');
    std::memcpy(tableBytes.data(), table.data(), kNoteTableSize);
    SetDataOf(TableParamId(), tableBytes.data(), tableBytes.size(), false);
}

// Works in pixels from the current child positions, so the points must be laid out first; without
// points or height the table is all zeros. Notes before the first point take its level, and notes
// at or after the last point take that one's.
std::array<float, 128> NoteCurveEditor::ComputeNoteTable() const
{
    std::array<float, 128> table {};
    const int height = getHeight();
    const size_t count = std::min(mPoints.size(), size_t(NoteCurveRecord::kMaxPoints));
    if (count < 1 || height <= 0)
        return table;
    std::vector<juce::Point<float>> refs;
    for (size_t i = 0; i < count; ++i)
        refs.push_back({float(mPoints[i]->getX() + kReferenceOffset), float(mPoints[i]->getY() + kReferenceOffset)});
    for (int n = 0; n < 128; ++n)
    {
        const float d = float(NoteX(getWidth(), n));
        float e = 0.0f;
        if (d < refs.front().x)
            e = refs.front().y;
        else if (d >= refs.back().x)
            e = refs.back().y;
        else
        {
            size_t left = 0;
            // Stops at the last point at or left of the note, so where points share an x the
            // rightmost one starts the segment. The branch above ensures a point further right
            // exists.
            while (left + 1 < count && refs[left + 1].x <= d)
                ++left;
            const size_t right = left + 1;
            const float b = left + 1 < count ? Finite(mCurveData.mTension[left], 0.0f) : 0.0f;
            const auto [gx, gy] = std::pair(refs[left].x, refs[left].y);
            const auto [cx, cy] = std::pair(refs[right].x, refs[right].y);
            const float h = cy - gy;
            if (cx == gx)
                e = gy;
            else
            {
                const float t = (d - gx) / (cx - gx);
                // The exponential form still meets both end points, since the fraction is 0 at t =
                // 0 and 1 at t = 1. With b = 2 and t = 0.5 it is 1.718 / 6.389 = 0.27, so the
                // curve has covered 27 percent of the step halfway along. Zero tension needs the
                // straight line, as the quotient would be 0 / 0.
                e = b == 0.0f ? gy + h * t : gy + h * std::expm1(b * t) / std::expm1(b);
            }
        }
        // Rows grow downwards while table levels grow upwards: row 50 of 200 becomes 0.75.
        table[size_t(n)] = std::clamp(Finite(1.0f - e / float(height), 0.0f), 0.0f, 1.0f);
    }
    return table;
}

bool NoteCurveEditor::ConsumeGuiData(const void* data, size_t length)
{
    NoteCurveRecord record = NoteCurveRecord::FromBytes(data, length);
    // Kept at 2 or more, so that raising a low count to 2 can never exceed the limit.
    const int limit = std::min(NoteCurveRecord::kMaxPoints, std::max(mMaxPoints, 2));
    bool repaired = false;
    if (record.mCount < 2)
    {
        record.mCount = 2;
        repaired = true;
    }
    else if (record.mCount > limit)
    {
        record.mCount = limit;
        repaired = true;
    }
    // Checks all slots, including those past the count, and zeroes values that are NaN or
    // infinite.
    for (auto* values : {&record.mX, &record.mY})
        for (float& v : *values)
            repaired = !std::isfinite(v) ? (v = 0.0f, true) : repaired;
    for (float& t : record.mTension)
        repaired = !std::isfinite(t) ? (t = 0.0f, true) : repaired;
    if (repaired)
    {
        CLOG("preset", LogLevel::Error, "Note curve editor : corrupted preset data");
        const std::string bytes = record.ToBytes();
        SetDataOf(CurveParamId(), bytes.data(), bytes.size(), false);
    }
    // Has to precede BuildChildren, since GetNumPoints and the other getters answer from this
    // record.
    mCurveData = record;
    BuildChildren(false);
    return !repaired;
}

void NoteCurveEditor::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == CurveParamId())
    {
        size_t length = 0;
        const void* data = GetParamController(paramId).GetData(length);
        ConsumeGuiData(data, length);
        return;
    }
    // The table is output written by this editor, so nothing is read back. Without a table this
    // also swallows an id of -1.
    if (paramId == TableParamId())
        return;
    const auto monitor = std::find(mMonitorParamIds.begin(), mMonitorParamIds.end(), paramId);
    if (monitor == mMonitorParamIds.end())
        return;
    const float v = GetParamController(paramId).GetValue();
    // A zero leaves the counter alone, so a column that is already glowing finishes its fade.
    if (v == 0.0f || !std::isfinite(v))
        return;
    const auto i = size_t(monitor - mMonitorParamIds.begin());
    mMonitorBarHeights[i] = int(std::trunc(std::clamp(v, -1.0f, 1.0f))) * getHeight();
    mMonitorCounters[i] = 20;
    // Twenty steps of 60 ms make a fade of about 1.2 seconds. A running timer is left alone,
    // because restarting it would delay the columns already fading.
    if (!isTimerRunning())
        startTimer(60);
    repaint();
}

void NoteCurveEditor::timerCallback()
{
    bool lit = false;
    for (auto& counter : mMonitorCounters)
    {
        if (counter >= 1 && counter <= 20)
            --counter;
        lit = lit || counter != 0;
    }
    // The repaint below still runs after the timer stops, which clears the last column from the
    // screen.
    if (!lit)
        stopTimer();
    repaint();
}

void NoteCurveEditor::PointDragged(DraggablePoint& point, int index, juce::Point<int> position,
                                   const juce::MouseEvent& e)
{
    // The base moves the point first, so the record sent next holds its new position.
    IMultiPointEnvelopeEditor::PointDragged(point, index, position, e);
    SendValuesFrom(0);
}

void NoteCurveEditor::PaintComponent(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const float h = float(height);
    const juce::Colour grid = mSegmentColour.withAlpha(
        juce::uint8(std::min(255L, std::lround(mSegmentColour.getAlpha() * 0.5f))));
    const juce::Font font = GetCurrentDrawable().TextElement().GetFont().withHeight(0.05f * h);
    // Twelve notes make an octave: note 0 is labelled C-2, note 60 C3 and note 120 C8. Note 0 gets
    // no line because it lies on the left edge.
    for (int n = 0; n <= 120; n += 12)
    {
        const int x = NoteX(width, n);
        if (n > 0)
        {
            g.setColour(grid);
            const float dashes[] = {2.0f, 2.0f};
            g.drawDashedLine(juce::Line<float>(float(x), 0.0f, float(x), h), dashes, 2, 1.0f);
        }
        g.setColour(GetCurrentDrawable().GetTextColour());
        g.setFont(font);
        const int box = int(0.083f * h);
        g.drawText("C" + juce::String(n / 12 - 2),
                   juce::Rectangle<int>(int(float(x) + 0.01f * float(width)), int(0.87f * h), box, box),
                   juce::Justification::bottomLeft, false);
    }
    for (int i = 0; i < kMonitorCount; ++i)
    {
        const int counter = mMonitorCounters[size_t(i)];
        if (counter <= 0)
            continue;
        const int xc = NoteX(width, i);
        const float y0 = h - float(mMonitorBarHeights[size_t(i)]) + 0.5f;
        for (int k = -4; k <= 4; ++k)
        {
            // Squaring makes the glow fall off quickly both sideways and over time. A fresh centre
            // column has (5 * 20)² / 10000 = 1, the outermost (1 * 20)² / 10000 = 0.04, and the
            // centre at counter 10 is down to 0.25.
            const float a = float((5 - std::abs(k)) * counter);
            const juce::Colour colour = mSegmentColour.withAlpha(AlphaByte(a * a * 0.0001f));
            const float x = float(xc + k);
            if (y0 < h)
            {
                g.setColour(colour);
                g.fillRect(juce::Rectangle<float>(x, y0, 1.0f, h - y0));
            }
            if (y0 > 0.0f)
            {
                g.setGradientFill(
                    juce::ColourGradient(colour, x, y0, colour.withAlpha(juce::uint8(0)), x, 0.0f, false));
                g.fillRect(juce::Rectangle<float>(x, 0.0f, 1.0f, y0));
            }
        }
    }
    // Drawn last so that the curve lies over the grid and the glow.
    IMultiPointEnvelopeEditor::PaintComponent(g);
}
} // namespace JuceVelmoraLib
