/*
 * Keeps a pad of draggable handles in step with a flat list of parameter ids. Create resolves
 * named parameters into that list through BuildParamIdList, and from then on PointId and RoleId
 * turn a series or role into a list position. Mouse handlers and slots write parameters rather
 * than moving handles; UpdateViewFromModel takes a reported id, finds its position and updates
 * visibility, handle positions, the edited point or the marker state. mLastActivePoint and
 * mEditedPoint are shared state, set before the writes that depend on them so that an update
 * arriving during a write sees the new value.
 */
#include "jucevelmoralib/src/widgets/pads/JoystickPath.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/pads/XYPad.h"

#include "basictools/CException.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
// The series of the id list, each N entries long.
constexpr std::uint32_t kXSeries = 0;
constexpr std::uint32_t kYSeries = 1;
constexpr std::uint32_t kRateSyncedSeries = 2;
constexpr std::uint32_t kRateUnsyncedSeries = 3;

// The leading decimal integer of a text, 0 without one.
int ReadInteger(const rapidxml::xml_attribute<char>* attribute)
{
    return attribute != nullptr ? DeclarativeUI::LeadingInteger(attribute->value()) : 0;
}
} // namespace

std::function<std::int64_t()>& JoystickPath::CalendarSeconds()
{
    static std::function<std::int64_t()> clock = [] {
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    return clock;
}

JoystickPath::JoystickPath(std::uint32_t pointCount, const std::string& name,
                           DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mPointCount(pointCount), mIds(ids)
{
    for (std::uint32_t i = 0; i < mPointCount; ++i)
    {
        // Handles start hidden; the LastActivePointIndex branch of UpdateViewFromModel shows them.
        // 80 is the size GetPointSize gives at zoom 1, and LayoutChildren replaces it once the
        // zoom is known.
        auto point = std::make_unique<DraggablePoint>(std::to_string(i), this, static_cast<int>(i), juce::Point<int>());
        point->setVisible(false);
        point->setInterceptsMouseClicks(true, true);
        point->setSize(80, 80);
        point->SetPointColour(juce::Colour(0xFFD3D3D3u));
        point->SetBorderThickness(1.0f);
        mPoints.push_back(point.get());
        // JUCE does not take ownership in addChildComponent, so the released pointer is owned
        // through mPoints and deleted in the destructor.
        addChildComponent(point.release());
    }
    RegisterSlot<void()>("ResetPath", std::function<void()>([this] { Guarded("ResetPath", [this] { ResetPath(); }); }));
    RegisterSlot<void()>("GenerateRandomPath", std::function<void()>([this] {
                             Guarded("GenerateRandomPath", [this] { GenerateRandomPath(); });
                         }));
    mRandom.seed(static_cast<std::uint32_t>(CalendarSeconds()()));
}

JoystickPath::~JoystickPath()
{
    for (DraggablePoint* point : mPoints)
    {
        removeChildComponent(point);
        delete point;
    }
}

std::vector<std::int32_t> JoystickPath::BuildParamIdList(std::uint32_t n, const std::vector<std::int32_t>& ids,
                                                         const std::vector<std::string>& names)
{
    // Starting at -1 marks every entry unbound; Write later ignores such an entry and ValueOf
    // reads it as 0.
    std::vector<std::int32_t> list(4 * static_cast<size_t>(n) + RoleCount, -1);
    static const struct
    {
        const char* text;
        bool series;
        std::uint32_t position;
    } kRoles[] = {
        {"First Point X", true, kXSeries},
        {"First Point Y", true, kYSeries},
        {"First Point Rate Synced", true, kRateSyncedSeries},
        {"First Point Rate UnSynced", true, kRateUnsyncedSeries},
        {"Last Active Point Index", false, LastActivePointIndex},
        {"Edited Point", false, EditedPoint},
        {"Edited X", false, EditedX},
        {"Edited Y", false, EditedY},
        {"Edited Rate Synced", false, EditedRateSynced},
        {"Edited Rate UnSynced", false, EditedRateUnsynced},
        {"Feedback Next Point", false, FeedbackNextPoint},
        {"Feedback Position In Segment", false, FeedbackPositionInSegment},
    };
    for (size_t i = 0; i < ids.size() && i < names.size(); ++i)
        for (const auto& role : kRoles)
        {
            // Matching is by case-sensitive substring and stops at the first role that fits. If
            // two names fit one role, the later one overwrites the earlier.
            if (names[i].find(role.text) == std::string::npos)
                continue;
            // Only the first point's id is given by name; the others are taken as consecutive.
            // With n = 4, "First Point Y" bound to id 10 fills positions 4 to 7 with 10 to 13.
            if (role.series)
                for (std::uint32_t k = 0; k < n; ++k)
                    list[role.position * n + k] = ids[i] + static_cast<std::int32_t>(k);
            else
                list[4 * static_cast<size_t>(n) + role.position] = ids[i];
            break;
        }
    return list;
}

JoystickPath* JoystickPath::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(element);
    const int count = ReadInteger(XMLUtils::FindAttribute("nb-points", element, style));
    // A missing attribute reads as 0 and ends up here too. StepOf clamps to 0..N-1, a range that
    // exists only with at least one point.
    if (count < 1)
        throw Velmora::CException("JoystickPath " + name + ": nb-points must be at least 1", __FILE__, __LINE__);
    const auto n = static_cast<std::uint32_t>(count);
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const std::vector<std::int32_t> ids = BuildParamIdList(n, record.mParamIds, record.mParamNames);
    // X, Y and the feedback roles are required. The edited, rate and last-index roles may stay at
    // -1, in which case writes to them do nothing.
    for (std::uint32_t k = 0; k < n; ++k)
        if (ids[kXSeries * n + k] == -1 || ids[kYSeries * n + k] == -1)
            throw std::logic_error("JoystickPath mandatory X or Y param missing");
    if (ids[4 * n + FeedbackNextPoint] == -1 || ids[4 * n + FeedbackPositionInSegment] == -1)
        throw std::logic_error("JoystickPath mandatory feedback param missing");
    auto path = std::make_unique<JoystickPath>(n, name, record.mGenerator, ids);
    path->SetPointAttributes(element, context);
    // The common style goes on first, because the pt-img-index step below changes one handle's
    // style; run later, this loop would overwrite that handle's image setting.
    for (DraggablePoint* point : path->mPoints)
        point->ApplyPointStyle(path->mPointStyle);
    if (const auto* minPoints = XMLUtils::FindAttribute("min-points", element, style))
        path->mMinPoints = ReadInteger(minPoints);
    // Keeping this in 1..count makes mMinPoints - 1 a valid point index, which UpdateViewFromModel
    // and ResetPath use as the lowest last point.
    if (path->mMinPoints < 1 || path->mMinPoints > count)
        throw Velmora::CException("JoystickPath " + name + ": min-points must lie in 1.." + std::to_string(count),
                                  __FILE__, __LINE__);
    if (const auto* imageIndex = XMLUtils::FindAttribute("pt-img-index", element, style))
    {
        const int index = ReadInteger(imageIndex);
        if (index < 0 || index >= count)
            throw Velmora::CException("JoystickPath " + name + ": pt-img-index must lie below nb-points", __FILE__,
                                      __LINE__);
        DraggablePoint* point = path->mPoints[static_cast<size_t>(index)];
        PointStyle imageStyle = point->GetStyle();
        imageStyle.mShowImage = true;
        point->ApplyPointStyle(imageStyle);
        point->SetImagePath("bg-image", path->mPointStyle.mImagePath, true);
        point->repaint();
    }
    path->mSegmentColour = AColour::GetOptionalColourAttribute("segment-color", element, style, context,
                                                               juce::Colour(0xFF358ABEu));
    return path.release();
}

std::int32_t JoystickPath::IdOf(std::uint32_t position) const
{
    return position < mIds.size() ? mIds[position] : -1;
}

float JoystickPath::ValueOf(std::int32_t id)
{
    return Bound(id) ? GetParamController(id).GetValue() : 0.0f;
}

int JoystickPath::StepOf(std::int32_t id)
{
    if (!Bound(id))
        return 0;
    IParameterController& controller = GetParamController(id);
    // A discrete parameter already holds an index; a continuous one is scaled and rounded, so with
    // 5 points 0.5 gives 0.5 * 4 = 2. This undoes IndexValue.
    int step = controller.IsDiscrete() ? controller.GetItemIndex()
                                       : static_cast<int>(std::lround(ClampUnit(controller.GetValue()) *
                                                                      static_cast<float>(mPointCount - 1)));
    // Indices past the points would leave the list.
    return std::clamp(step, 0, static_cast<int>(mPointCount) - 1);
}

void JoystickPath::Write(std::int32_t id, float value, bool notify)
{
    if (Bound(id))
        SetValueOf(id, value, notify);
}

float JoystickPath::IndexValue(std::uint32_t index) const
{
    // Index 3 of 5 points becomes 3 / 4 = 0.75. With one point the division would be 0 / 0, hence
    // the fixed 0.
    return mPointCount > 1 ? static_cast<float>(index) / static_cast<float>(mPointCount - 1) : 0.0f;
}

DraggablePoint* JoystickPath::GetPoint(std::uint32_t index) const
{
    return index < mPoints.size() ? mPoints[index] : nullptr;
}

juce::Point<float> JoystickPath::ClampPosition(float x, float y) const
{
    return {ClampUnit(x), ClampUnit(y)};
}

int JoystickPath::GetPointSize() const
{
    return static_cast<int>(mZoom * 80.0f);
}

juce::Point<int> JoystickPath::CentreOf(std::uint32_t point) const
{
    auto* self = const_cast<JoystickPath*>(this);
    const float x = self->ValueOf(PointId(kXSeries, point));
    const float y = self->ValueOf(PointId(kYSeries, point));
    const float s = static_cast<float>(GetPointSize());
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const auto truncated = [](float value) { return std::isfinite(value) ? static_cast<int>(value) : 0; };
    // The centre travels over the pad size minus one handle, which keeps the handle inside for
    // values in 0..1: on a 400 wide pad with an 80 handle, x = 0.5 lands at 320 * 0.5 + 40 = 200.
    // Y grows upwards in the parameter but downwards on screen, so y = 1 gives 40. Non-finite
    // results become 0 because casting them to int is undefined.
    return {truncated((w - s) * x + s / 2.0f), truncated((h - s) * (1.0f - y) + s / 2.0f)};
}

void JoystickPath::SetPointPosition(std::uint32_t point, bool clamp)
{
    DraggablePoint* handle = GetPoint(point);
    if (handle == nullptr)
        return;
    float x = ValueOf(PointId(kXSeries, point));
    float y = ValueOf(PointId(kYSeries, point));
    // Clamping goes through the virtual ClampPosition, so a subclass that limits the area also
    // limits where reported values place the handle. The parameter keeps its value. LayoutChildren
    // passes false and places the raw values.
    if (clamp)
    {
        const juce::Point<float> limited = ClampPosition(x, y);
        x = limited.x;
        y = limited.y;
    }
    const float s = static_cast<float>(GetPointSize());
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const auto truncated = [](float value) { return std::isfinite(value) ? static_cast<int>(value) : 0; };
    handle->SetCentre(truncated((w - s) * x + s / 2.0f), truncated((h - s) * (1.0f - y) + s / 2.0f));
}

void JoystickPath::RemoveLastPoint()
{
    if (mLastActivePoint == 0)
        return;
    // The member drops first, so an update triggered by the write below already works with the
    // shorter path.
    --mLastActivePoint;
    const float value = IndexValue(mLastActivePoint);
    // A notified write may run listeners that delete this component; SafePointer then turns null,
    // so it is checked before members are used again.
    const juce::Component::SafePointer<SmartComponent> self(this);
    Write(RoleId(LastActivePointIndex), value, true);
    if (self != nullptr)
        Write(RoleId(EditedPoint), value, true);
}

void JoystickPath::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        if (e.mods.isRightButtonDown())
        {
            // The last index must be at least mMinPoints so that one point fewer still leaves the
            // minimum: with a minimum of 2, points 0 to 2 may lose one, points 0 and 1 may not.
            if (static_cast<std::int32_t>(mLastActivePoint) >= mMinPoints)
            {
                RemoveLastPoint();
                return;
            }
        }
        if (!e.mods.isLeftButtonDown() || mLastActivePoint + 1 >= mPointCount)
            return;
        const float s = static_cast<float>(GetPointSize());
        // This inverts the formula in CentreOf: a click at 200 on a 400 wide pad with an 80 handle
        // gives (200 - 40) / 320 = 0.5. The vertical fraction is measured from the top and is
        // flipped when written.
        const float x = (e.position.x - s / 2.0f) / (static_cast<float>(getWidth()) - s);
        const float f = (e.position.y - s / 2.0f) / (static_cast<float>(getHeight()) - s);
        // The index must grow before EditedPoint is written, since UpdateViewFromModel pulls an
        // edited point beyond mLastActivePoint back to it. Once k is the edited point, reports of
        // the X and Y writes below are mirrored into the edited parameters too.
        const std::uint32_t k = ++mLastActivePoint;
        const juce::Component::SafePointer<SmartComponent> self(this);
        Write(RoleId(EditedPoint), IndexValue(k), true);
        if (self == nullptr)
            return;
        Write(RoleId(LastActivePointIndex), IndexValue(k), true);
        if (self == nullptr)
            return;
        const juce::Point<float> limited = ClampPosition(x, 1.0f - f);
        Write(PointId(kXSeries, k), limited.x, true);
        if (self != nullptr)
            Write(PointId(kYSeries, k), limited.y, true);
    });
}

void JoystickPath::PointMouseDown(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    Guarded("PointMouseDown", [&] {
        if (e.mods.isRightButtonDown() && static_cast<std::int32_t>(mLastActivePoint) >= mMinPoints)
        {
            RemoveLastPoint();
            return;
        }
        // Picking a handle only writes the parameter; the ring and the mirrored values change when
        // UpdateViewFromModel receives it.
        if (e.mods.isLeftButtonDown() && index >= 0)
            Write(RoleId(EditedPoint), IndexValue(static_cast<std::uint32_t>(index)), true);
    });
}

void JoystickPath::PointDoubleClicked(DraggablePoint&, int index, const juce::MouseEvent&)
{
    Guarded("PointDoubleClicked", [&] {
        if (index != 0)
            return;
        const juce::Component::SafePointer<SmartComponent> self(this);
        Write(PointId(kXSeries, 0), 0.5f, true);
        if (self != nullptr)
            Write(PointId(kYSeries, 0), 0.5f, true);
    });
}

void JoystickPath::PointDragged(DraggablePoint&, int index, juce::Point<int> centre, const juce::MouseEvent& e)
{
    Guarded("PointDragged", [&] {
        if (index < 0 || static_cast<std::uint32_t>(index) >= mPointCount)
            return;
        const auto point = static_cast<std::uint32_t>(index);
        const float s = static_cast<float>(GetPointSize());
        const float x = (static_cast<float>(centre.x) - s / 2.0f) / (static_cast<float>(getWidth()) - s);
        const float y = 1.0f - (static_cast<float>(centre.y) - s / 2.0f) / (static_cast<float>(getHeight()) - s);
        const juce::Component::SafePointer<SmartComponent> self(this);
        const float firstX = ValueOf(PointId(kXSeries, 0));
        const float firstY = ValueOf(PointId(kYSeries, 0));
        // A later point dragged near the first one snaps onto its exact values, so the two
        // coincide. With the first at (0.5, 0.5), a drag to (0.53, 0.46) is under 0.05 off on both
        // axes and snaps; (0.53, 0.40) does not. Holding shift turns this off.
        if (!e.mods.isShiftDown() && point != 0 && std::fabs(firstX - x) < 0.05f && std::fabs(firstY - y) < 0.05f)
        {
            Write(PointId(kXSeries, point), firstX, true);
            if (self != nullptr)
                Write(PointId(kYSeries, point), firstY, true);
            return;
        }
        const juce::Point<float> limited = ClampPosition(x, y);
        Write(PointId(kXSeries, point), limited.x, true);
        if (self != nullptr)
            Write(PointId(kYSeries, point), limited.y, true);
    });
}

void JoystickPath::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        const juce::Component::SafePointer<SmartComponent> self(this);
        const auto found = std::find(mIds.begin(), mIds.end(), paramId);
        // Unbound entries in mIds are -1, so a search for -1 could match one of them; it is
        // therefore treated like an unknown id and only repaints.
        if (paramId == -1 || found == mIds.end())
        {
            repaint();
            return;
        }
        // The position alone tells what changed: below 2N an X or Y, below 4N a rate, and from 4N
        // on a role. With 4 points, position 6 is Y of point 2 and position 16 is
        // LastActivePointIndex.
        const auto position = static_cast<std::uint32_t>(found - mIds.begin());
        const std::uint32_t n = mPointCount;
        const std::uint32_t roleBase = 4 * n;
        if (position == roleBase + LastActivePointIndex)
        {
            // With a minimum of 3, a reported step of 0 still gives index 2, so the required
            // points stay visible.
            mLastActivePoint = static_cast<std::uint32_t>(std::max(mMinPoints - 1, StepOf(paramId)));
            mLastActivePoint = std::min(mLastActivePoint, n - 1);
            for (std::uint32_t i = 0; i < n; ++i)
                mPoints[i]->setVisible(i <= mLastActivePoint);
            if (Bound(RoleId(EditedPoint)))
            {
                // The selection follows the path: one cut to its first point selects point 0, and
                // a longer one moves the selection from 0 to 1.
                if (mLastActivePoint == 0)
                    Write(RoleId(EditedPoint), 0.0f, true);
                else if (mEditedPoint == 0)
                    Write(RoleId(EditedPoint), IndexValue(1), true);
            }
        }
        else if (position == roleBase + EditedPoint)
        {
            const auto v = static_cast<std::uint32_t>(StepOf(paramId));
            // Selections past the end of the path are written back as the last active index, and
            // mEditedPoint is left as it is.
            if (mLastActivePoint == 0)
            {
                if (v != 0)
                    Write(paramId, 0.0f, true);
            }
            else if (v > mLastActivePoint)
            {
                Write(paramId, IndexValue(mLastActivePoint), true);
            }
            else if (v != mEditedPoint)
            {
                if (DraggablePoint* previous = GetPoint(mEditedPoint))
                    previous->SetRing(false);
                if (DraggablePoint* next = GetPoint(v))
                    next->SetRing(true);
                // mEditedPoint is set before the mirrors are filled, and these are written without
                // notification: an update for EditedX would write the value back to the point it
                // was just read from.
                mEditedPoint = v;
                Write(RoleId(EditedX), ValueOf(PointId(kXSeries, v)), false);
                Write(RoleId(EditedY), ValueOf(PointId(kYSeries, v)), false);
                Write(RoleId(EditedRateSynced), ValueOf(PointId(kRateSyncedSeries, v)), false);
                Write(RoleId(EditedRateUnsynced), ValueOf(PointId(kRateUnsyncedSeries, v)), false);
            }
        }
        else if (position == roleBase + EditedX)
            Write(PointId(kXSeries, mEditedPoint), ValueOf(paramId), true);
        else if (position == roleBase + EditedY)
            Write(PointId(kYSeries, mEditedPoint), ValueOf(paramId), true);
        else if (position == roleBase + EditedRateSynced)
            Write(PointId(kRateSyncedSeries, mEditedPoint), ValueOf(paramId), true);
        else if (position == roleBase + EditedRateUnsynced)
            Write(PointId(kRateUnsyncedSeries, mEditedPoint), ValueOf(paramId), true);
        else if (position == roleBase + FeedbackNextPoint)
            mFeedbackNextPoint = Bound(paramId) ? GetParamController(paramId).IsDiscrete()
                                                      ? GetParamController(paramId).GetItemIndex()
                                                      : StepOf(paramId)
                                                : 0;
        else if (position == roleBase + FeedbackPositionInSegment)
            mFeedbackPosition = ValueOf(paramId);
        else if (position < 2 * n)
        {
            const std::uint32_t point = position % n;
            SetPointPosition(point, true);
            // Only the edited point is mirrored, and without notification, so a change made
            // through EditedX or EditedY does not circle back from here.
            if (point == mEditedPoint)
                Write(RoleId(position < n ? EditedX : EditedY), ValueOf(paramId), false);
        }
        else if (position < 4 * n)
        {
            const std::uint32_t point = position % n;
            const Role edited = position < 3 * n ? EditedRateSynced : EditedRateUnsynced;
            if (point == mEditedPoint)
                Write(RoleId(edited), ValueOf(paramId), false);
        }
        if (self != nullptr)
            repaint();
    });
}

void JoystickPath::LayoutChildren()
{
    // The zoom comes first because GetPointSize, and with it the handle positions, depends on it:
    // 1.5 gives 120 pixel handles.
    mZoom = GetScaleFactor();
    const int s = GetPointSize();
    Guarded("LayoutChildren", [&] {
        for (std::uint32_t i = 0; i < mPointCount; ++i)
        {
            mPoints[i]->setSize(s, s);
            SetPointPosition(i, false);
        }
    });
    repaint();
}

bool JoystickPath::GetMarkerCentre(juce::Point<float>& centre) const
{
    const int n = mFeedbackNextPoint;
    const float p = mFeedbackPosition;
    // A next point past the list has no segment to lie on.
    if (n <= 0 || (n == 1 && p == 0.0f) || n >= static_cast<int>(mPointCount) || !std::isfinite(p))
        return false;
    // The marker lies between handles n - 1 and n, p of the way along: centres at x = 100 and 300
    // with p = 0.25 give 150. The check above hides it at the very start (n = 1, p = 0) and where
    // mPoints[n] would not exist.
    const juce::Point<float> a = mPoints[static_cast<size_t>(n - 1)]->getBounds().getCentre().toFloat();
    const juce::Point<float> b = mPoints[static_cast<size_t>(n)]->getBounds().getCentre().toFloat();
    centre = a * (1.0f - p) + b * p;
    return true;
}

void JoystickPath::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const float z = GetScaleFactor();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setColour(juce::Colour(0xFFD3D3D3u).withAlpha(static_cast<juce::uint8>(89)));
    g.fillRect(w / 2.0f - 2.0f * z, 0.0f, 4.0f * z, h);
    g.fillRect(0.0f, h / 2.0f - 2.0f * z, w, 4.0f * z);
    g.setColour(mSegmentColour);
    // Centres come from the handles' current bounds, not from the parameters, so lines meet the
    // handles even when ClampPosition has moved them.
    const auto centreOf = [this](std::uint32_t i) {
        const DraggablePoint& point = *mPoints[i];
        return juce::Point<float>(static_cast<float>(point.getX() + point.getWidth() / 2),
                                  static_cast<float>(point.getY() + point.getHeight() / 2));
    };
    for (std::uint32_t i = 0; i < mLastActivePoint && i + 1 < mPointCount; ++i)
    {
        juce::Path segment;
        segment.startNewSubPath(centreOf(i));
        segment.lineTo(centreOf(i + 1));
        g.strokePath(segment, juce::PathStrokeType(4.0f * z));
    }
    juce::Point<float> marker;
    if (GetMarkerCentre(marker))
    {
        const float d = 25.0f * z;
        g.fillEllipse(marker.x - d / 2.0f, marker.y - d / 2.0f, d, d);
    }
}

void JoystickPath::ResetPath()
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    // Shortens the path to its minimum; below, the rates of all points take the default of the
    // first point's controller. X and Y are not written.
    Write(RoleId(LastActivePointIndex), IndexValue(static_cast<std::uint32_t>(std::max(0, mMinPoints - 1))), true);
    for (const std::uint32_t series : {kRateUnsyncedSeries, kRateSyncedSeries})
    {
        if (self == nullptr || !Bound(PointId(series, 0)))
            continue;
        const float value = GetParamController(PointId(series, 0)).GetDefaultValue();
        for (std::uint32_t i = 0; i < mPointCount && self != nullptr; ++i)
            Write(PointId(series, i), value, false);
    }
}

int JoystickPath::NextDraw()
{
    return static_cast<int>(mRandom() % 32768u);
}

void JoystickPath::GenerateRandomPath()
{
    // One point has no path to draw.
    if (mPointCount < 2)
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    // With 5 points k is 0 to 3, so the last index k + 1 runs from 1 to 4 and at least one segment
    // is asked for. Point 0 keeps its place.
    const auto k = static_cast<std::uint32_t>(NextDraw()) % (mPointCount - 1);
    Write(RoleId(LastActivePointIndex), IndexValue(k + 1), true);
    for (std::uint32_t i = 1; i <= k + 1 && self != nullptr; ++i)
    {
        Write(PointId(kXSeries, i), static_cast<float>(NextDraw()) / 32767.0f, true);
        if (self == nullptr)
            return;
        Write(PointId(kYSeries, i), static_cast<float>(NextDraw()) / 32767.0f, true);
        if (self == nullptr)
            return;
        // One draw serves both rates. The order of draws (k, then X, Y and rate for each point)
        // fixes the result for a given seed, so reordering them changes the paths.
        const float rate = static_cast<float>(NextDraw()) / 32767.0f;
        Write(PointId(kRateSyncedSeries, i), rate, true);
        if (self != nullptr)
            Write(PointId(kRateUnsyncedSeries, i), rate, true);
    }
}
} // namespace JuceVelmoraLib
