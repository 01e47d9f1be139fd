/*
 * Edits a velocity curve as points on screen and keeps it in step with one count parameter and an
 * x, y pair per point. Mouse edits change the points first, then WriteCurveToParameters sends the
 * count and the positions. Changes from the model arrive in UpdateViewFromModel, which moves or
 * recreates points without writing back. SetNormalisedPoints writes nothing either, so its caller
 * decides when to store the curve.
 */
#include "jucevelmoralib/src/widgets/legacy/DeprecatedVelocityCurveEditor.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
DeprecatedVelocityCurveEditor::DeprecatedVelocityCurveEditor(const std::string& name,
                                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                                             const std::vector<std::int32_t>& ids,
                                                             const CurveEditorFlags& flags)
    : DeprecatedBasicCurveEditor(name, flags), IViewControlled(generator, ids, this),
      VelocityCurveParams(ids, "DeprecatedVelocityCurveEditor")
{
    // Each point needs two parameters, so 16 ids allow 8 points.
    mMaxPoints = static_cast<int>(mPointParamIds.size() / 2);
}

DeprecatedVelocityCurveEditor::~DeprecatedVelocityCurveEditor()
{
    stopTimer();
}

float DeprecatedVelocityCurveEditor::Ratio(float value, int room) const
{
    // A component no larger than a point leaves no room to move, and the result is then 0 instead
    // of a division by zero.
    return room > 0 ? value / float(room) : 0.0f;
}

void DeprecatedVelocityCurveEditor::UpdateAfterChildrenLoading()
{
    TakeReferenceSizes(kDefaultPointSize);
    ResetPoints();
    // The count goes first: it recreates the points, and a coordinate update for a point that does
    // not exist yet is dropped.
    UpdateViewFromModel(mPointCountParamId);
    for (const std::int32_t id : mPointParamIds)
        UpdateViewFromModel(id);
}

void DeprecatedVelocityCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!e.mods.isLeftButtonDown())
        return;
    if (GetNumPoints() < mMaxPoints)
    {
        const int s = ScaledPointSize();
        const int roomX = getWidth() - s;
        const int roomY = getHeight() - s;
        // The click becomes the centre of the point, so half its size is taken off: with size 40
        // and width 440, a click at x = 220 gives (220 - 20) / 400 = 0.5.
        AddPoint(Ratio(float(e.x) - float(s / 2), roomX), Ratio(float(e.y) - float(s / 2), roomY));
        mModified = true;
        ReLayoutPoints();
    }
    WriteCurveToParameters();
}

void DeprecatedVelocityCurveEditor::PaintComponent(juce::Graphics& g)
{
    DeprecatedBasicCurveEditor::PaintComponent(g);
    const int s = ScaledPointSize();
    std::vector<juce::Point<int>> nodes;
    for (const auto& point : mPoints)
        nodes.push_back({point->getX() + s / 2, point->getY() + s / 2});
    mMonitor.Paint(g, getWidth(), getHeight(), s, nodes);
}

void DeprecatedVelocityCurveEditor::PointMoved(int index, int x, int y)
{
    if (index <= GetNumPoints())
    {
        MovePoint(index, x, y);
        UpdateCurve();
    }
    WriteCurveToParameters();
}

// A left press returns before any write, so starting a drag leaves the parameters alone until
// PointMoved.
void DeprecatedVelocityCurveEditor::PointPressed(int index, const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;
    if (index < GetNumPoints())
    {
        RemovePoint(index);
        UpdateCurve();
    }
    WriteCurveToParameters();
}

void DeprecatedVelocityCurveEditor::WriteCurveToParameters()
{
    const float count = mMaxPoints > 0 ? float(GetNumPoints()) / float(mMaxPoints) : 0.0f;
    WriteFiniteValue(*this, mPointCountParamId, count, false);
    const auto points = GetNormalisedPoints();
    // Pairs beyond the last point keep their old values, so only the count tells which pairs are
    // in use.
    for (size_t k = 0; k < points.size() && 2 * k + 1 < mPointParamIds.size(); ++k)
    {
        WriteFiniteValue(*this, mPointParamIds[2 * k], points[k].first, false);
        WriteFiniteValue(*this, mPointParamIds[2 * k + 1], points[k].second, false);
    }
}

std::vector<std::pair<float, float>> DeprecatedVelocityCurveEditor::GetNormalisedPoints() const
{
    const int s = ScaledPointSize();
    std::vector<std::pair<float, float>> points;
    // Pixel y grows downwards, hence the flip: with size 40 and height 240, a corner at y = 50
    // gives 1 - 50 / 200 = 0.75.
    for (const auto& point : mPoints)
        points.emplace_back(Ratio(float(point->getX()), getWidth() - s),
                            1.0f - Ratio(float(point->getY()), getHeight() - s));
    return points;
}

void DeprecatedVelocityCurveEditor::SetNormalisedPoints(const std::vector<std::pair<float, float>>& points)
{
    if (points.size() > size_t(mMaxPoints))
        throw ::Velmora::CException("Velocity curve editor - Trying to load too many points",
                                    "DeprecatedVelocityCurveEditor", __LINE__);
    RemoveAllPoints();
    for (const auto& [x, y] : points)
    {
        const float u = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
        const float v = std::isfinite(y) ? std::clamp(y, 0.0f, 1.0f) : 0.0f;
        // AddPoint measures from the top, so a height of 0.75 is passed as 0.25.
        AddPoint(u, 1.0f - v);
    }
    ReLayoutPoints();
    mModified = false;
}

void DeprecatedVelocityCurveEditor::UpdateViewFromModel(std::int32_t paramId)
{
    const MonitorChange monitor = LightMonitor(paramId, *this);
    if (monitor == MonitorChange::Ignored)
        return;
    if (monitor == MonitorChange::Lit)
        startTimer(VelocityMonitor::kTickMs);
    const auto pair = std::find(mPointParamIds.begin(), mPointParamIds.end(), paramId);
    if (pair != mPointParamIds.end())
    {
        // Both ids of a pair lead to the same point, offsets 6 and 7 to point 3, and both
        // coordinates are read whichever one changed.
        const int k = static_cast<int>(pair - mPointParamIds.begin()) / 2;
        if (k >= GetNumPoints())
            return;
        const float x = GetParamController(mPointParamIds[size_t(2 * k)]).GetValue();
        const float y = GetParamController(mPointParamIds[size_t(2 * k + 1)]).GetValue();
        const int s = ScaledPointSize();
        const juce::Point<int> target(int(x * float(getWidth() - s)), int((1.0f - y) * float(getHeight() - s)));
        if (target == mPoints[size_t(k)]->getPosition())
            return;
        mPoints[size_t(k)]->setTopLeftPosition(target);
        UpdateCurve();
    }
    if (paramId == mPointCountParamId)
    {
        const int n = std::min(GetParamController(paramId).GetItemIndex(), mMaxPoints);
        // ResetPoints already creates two points, so smaller counts are ignored. A count of 5 adds
        // three more at the bottom-right, where they wait for updates of their own coordinates.
        if (n == GetNumPoints() || n < 2)
            return;
        ResetPoints();
        for (int k = 2; k < n; ++k)
            AddPoint(1.0f, 1.0f);
        ReLayoutPoints();
    }
}

void DeprecatedVelocityCurveEditor::timerCallback()
{
    // The repaint below also runs on the last step, so the finished fade reaches the screen.
    if (!mMonitor.Fade())
        stopTimer();
    repaint();
}
} // namespace JuceVelmoraLib
