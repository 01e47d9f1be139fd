/*
 * Splits one id list into 128 monitors, a point count and (x, y) pairs, and keeps the curve's
 * points in step with those parameters in both directions. Mouse presses and drags change the
 * points first, then WriteCurveToParameters() writes the count and the pair of each point. Changes
 * from outside arrive in UpdateViewFromModel(), which lights a monitor bar, moves one point or
 * rebuilds the point list. The timer starts when a bar is lit and stops once every counter has
 * reached zero.
 */
#include "jucevelmoralib/src/widgets/curves/VelocityCurveEditor.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
constexpr float kStep = 1.0f / 127.0f;
} // namespace

bool VelocityMonitor::Fade()
{
    std::int64_t sum = 0;
    for (auto& counter : mCounters)
    {
        // Counters at zero stay there, so the sum reaches zero when the last bar has faded, and
        // the caller uses that to stop its timer.
        if (counter >= 1 && counter <= kLit)
            --counter;
        sum += counter;
    }
    return sum != 0;
}

juce::Colour VelocityMonitor::BarColour(std::int32_t counter)
{
    // The factor is 1 / kLit, so a freshly lit counter of 20 is opaque and one of 10 gives 0.5, an
    // alpha of 128.
    const float a = float(counter) * 0.05f;
    const juce::uint8 alpha = a <= 0.0f ? 0 : (a >= 1.0f ? 255 : juce::uint8(std::lround(a * 255.0f)));
    return juce::Colour(0xFFD3D3D3u).withAlpha(alpha);
}

void VelocityMonitor::Paint(juce::Graphics& g, int width, int height, int s,
                            const std::vector<juce::Point<int>>& nodes) const
{
    const int count = static_cast<int>(nodes.size());
    // With fewer than two nodes there is no segment to read a height from.
    if (count < 2)
        return;
    for (int i = 0; i < kCount; ++i)
    {
        if (mCounters[size_t(i)] <= 0)
            continue;
        g.setColour(BarColour(mCounters[size_t(i)]));
        // Values span the width less one point size, shifted by half a point: with width 210, s 10
        // and value 0.5 the bar stands at 200 * 0.5 + 5 = 105.
        const int x = int(float(width - s) * mValues[size_t(i)] + float(s / 2));
        int k = 0;
        // Finds the segment under x, relying on nodes ordered by x. Stopping at count - 2 keeps k
        // + 1 valid, so a bar beyond the last node extends the last segment's line.
        while (k < count - 2 && x >= nodes[size_t(k + 1)].x)
            ++k;
        const auto a = nodes[size_t(k)].toFloat();
        const auto b = nodes[size_t(k + 1)].toFloat();
        // Two nodes at the same x would divide by zero, so the first one's height is taken.
        const float y = b.x == a.x ? a.y : a.y + (b.y - a.y) * (float(x) - a.x) / (b.x - a.x);
        if (y < float(height))
            g.fillRect(juce::Rectangle<float>(float(x), y, 1.0f, float(height) - y));
    }
}

void WriteFiniteValue(DeclarativeUI::IViewControlled& view, std::int32_t paramId, float value, bool notify)
{
    // The ratios in WriteCurveToParameters() divide by the component's size, so a zero width or
    // height yields NaN or infinity, which must not reach a parameter.
    if (!std::isfinite(value))
    {
        CLOG("gui", LogLevel::Error, "Dropped a non-finite value for parameter " + std::to_string(paramId));
        return;
    }
    view.SetValueOf(paramId, value, notify);
}

float QuantiseVelocity(float ratio)
{
    // A ratio of 0.5 becomes 63.5, rounds to 64 and returns about 0.504.
    return std::round(127.0f * ratio) * kStep;
}

std::vector<std::int32_t> VelocityCurveEditor::ReadIdList(const rapidxml::xml_node<char>* node,
                                                          const std::string& title, DeclarativeUI::SShared& context,
                                                          DeclarativeUI::IParameterControllerGenerator*& generator)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    generator = parameters.mGenerator;
    std::vector<std::int32_t> ids;
    // The single id counts only if the attribute is present and resolved to something other than
    // -1; otherwise it would shift every later id by one role.
    if (node->first_attribute("param") != nullptr && parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    ids.insert(ids.end(), parameters.mParamIds.begin(), parameters.mParamIds.end());
    return ids;
}

void VelocityCurveEditor::CheckIdList(const std::vector<std::int32_t>& ids, const std::string& className,
                                      const std::string& sourceFile)
{
    // The minimum is the monitors plus the count, so 129 ids pass and give an editor with room for
    // no points.
    if (ids.size() < size_t(kMonitorCount + 1))
        THROW_CEXCEPTION("[" + className + "] needs " + std::to_string(kMonitorCount + 1) + " parameters, got " +
                         std::to_string(ids.size()));
    // What follows the count must pair up: 133 ids leave 4, which is two points, while 132 leave 3
    // and are refused.
    if ((ids.size() - size_t(kMonitorCount + 1)) % 2 != 0)
        throw ::Velmora::CException("Velocity curve editor - Wrong number of curve parameters", sourceFile.c_str(),
                                    __LINE__);
}

VelocityCurveParams::VelocityCurveParams(const std::vector<std::int32_t>& ids, const std::string& className)
{
    // The check must come first, since the splitting below indexes and advances into the list
    // without testing its size. Ids 0 to 127 become monitors, 128 the count and 129 onwards the
    // pairs.
    VelocityCurveEditor::CheckIdList(ids, className, className);
    constexpr auto kMonitors = std::ptrdiff_t(VelocityMonitor::kCount);
    mMonitorParamIds.assign(ids.begin(), ids.begin() + kMonitors);
    mPointCountParamId = ids[size_t(kMonitors)];
    mPointParamIds.assign(ids.begin() + kMonitors + 1, ids.end());
}

VelocityCurveParams::MonitorChange VelocityCurveParams::LightMonitor(std::int32_t paramId,
                                                                     DeclarativeUI::IViewControlled& view)
{
    const auto monitor = std::find(mMonitorParamIds.begin(), mMonitorParamIds.end(), paramId);
    if (monitor == mMonitorParamIds.end())
        return MonitorChange::NotAMonitor;
    const float v = view.GetParamController(paramId).GetValue();
    // Written as a negation so that NaN is ignored too.
    if (!(v > 0.0f) || v > 1.0f)
        return MonitorChange::Ignored;
    const auto i = size_t(monitor - mMonitorParamIds.begin());
    // A repeated value sets the counter back to full, restarting the fade for that bar.
    mMonitor.mCounters[i] = VelocityMonitor::kLit;
    mMonitor.mValues[i] = v;
    return MonitorChange::Lit;
}

VelocityCurveEditor* VelocityCurveEditor::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                 DeclarativeUI::SShared& context)
{
    DeclarativeUI::IParameterControllerGenerator* generator = nullptr;
    const std::vector<std::int32_t> ids = ReadIdList(node, title, context, generator);
    CheckIdList(ids, "VelocityCurveEditor", "VelocityCurveEditor");
    return new VelocityCurveEditor(title, generator, ids, CurveEditorFlags::Read(node));
}

VelocityCurveEditor::VelocityCurveEditor(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<std::int32_t>& ids, const CurveEditorFlags& flags)
    : BasicCurveEditor(name, flags), IViewControlled(generator, ids, this),
      VelocityCurveParams(ids, "VelocityCurveEditor")
{
    // Each point takes two ids, so this is the most points the parameters can hold.
    mMaxPoints = static_cast<int>(mPointParamIds.size() / 2);
}

VelocityCurveEditor::~VelocityCurveEditor()
{
    stopTimer();
}

void VelocityCurveEditor::UpdateAfterChildrenLoading()
{
    TakeReferenceSizes(kDefaultPointSize);
    ResetPoints();
    // The count goes first because a pair whose point does not exist yet is skipped. The pass over
    // the pairs then also moves the first and last points to the left and right edges.
    UpdateViewFromModel(mPointCountParamId);
    for (const std::int32_t id : mPointParamIds)
        UpdateViewFromModel(id);
}

void VelocityCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!e.mods.isLeftButtonDown())
        return;
    // Once every pair is taken, a press adds no point.
    if (GetNumPoints() < mMaxPoints)
    {
        mDraggedPoint = AddPoint(e.x, e.y);
        // The new point is handed the same press that created it, as if it had been clicked
        // itself.
        mPoints[size_t(mDraggedPoint)]->mouseDown(e);
        ReLayoutPoints();
    }
    WriteCurveToParameters();
}

void VelocityCurveEditor::PaintComponent(juce::Graphics& g)
{
    BasicCurveEditor::PaintComponent(g);
    std::vector<juce::Point<int>> centres;
    for (const auto& point : mPoints)
        centres.push_back(point->GetCentre());
    mMonitor.Paint(g, getWidth(), getHeight(), ScaledPointSize(), centres);
}

void VelocityCurveEditor::PointDragged(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent&)
{
    if (index <= GetNumPoints())
    {
        MovePoint(index, position.x, position.y);
        UpdateCurve();
    }
    WriteCurveToParameters();
}

void VelocityCurveEditor::PointMouseDown(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // Only the right button removes a point; other presses on a point change nothing here.
    if (!e.mods.isRightButtonDown())
        return;
    if (index < GetNumPoints())
    {
        RemovePoint(index);
        UpdateCurve();
    }
    WriteCurveToParameters();
}

void VelocityCurveEditor::WriteCurveToParameters()
{
    // The count is stored as a fraction of the maximum: 3 points out of 12 give 0.25.
    const float count = mMaxPoints > 0 ? float(GetNumPoints()) / float(mMaxPoints) : 0.0f;
    WriteFiniteValue(*this, mPointCountParamId, count, false);
    const float width = float(getWidth());
    const float height = float(getHeight());
    // Pair k belongs to the point now at position k, so all current points are rewritten after
    // each edit. Pairs beyond the count keep their former values.
    for (int k = 0; k < GetNumPoints() && 2 * k + 1 < static_cast<int>(mPointParamIds.size()); ++k)
    {
        const juce::Point<int> c = mPoints[size_t(k)]->GetCentre();
        WriteFiniteValue(*this, mPointParamIds[size_t(2 * k)], QuantiseVelocity(float(c.x) / width), false);
        // Pixels grow downwards but values upwards, hence the flip: y 50 in a height of 200 gives
        // 0.75, stored as 95 / 127.
        WriteFiniteValue(*this, mPointParamIds[size_t(2 * k + 1)], QuantiseVelocity(1.0f - float(c.y) / height), false);
    }
}

juce::Point<int> VelocityCurveEditor::CentreFromPair(int k, bool forceEnds)
{
    float x = GetParamController(mPointParamIds[size_t(2 * k)]).GetValue();
    const float y = GetParamController(mPointParamIds[size_t(2 * k + 1)]).GetValue();
    // The curve's ends are held at the edges whatever x their parameters carry; y still comes from
    // the model.
    if (forceEnds && k == 0)
        x = 0.0f;
    else if (forceEnds && k == GetNumPoints() - 1)
        x = 1.0f;
    return {int(x * float(getWidth())), int((1.0f - y) * float(getHeight()))};
}

void VelocityCurveEditor::UpdateViewFromModel(std::int32_t paramId)
{
    const MonitorChange monitor = LightMonitor(paramId, *this);
    if (monitor == MonitorChange::Ignored)
        return;
    if (monitor == MonitorChange::Lit)
        startTimer(VelocityMonitor::kTickMs);
    const auto pair = std::find(mPointParamIds.begin(), mPointParamIds.end(), paramId);
    if (pair != mPointParamIds.end())
    {
        const int k = static_cast<int>(pair - mPointParamIds.begin()) / 2;
        if (k >= GetNumPoints())
            return;
        const juce::Point<int> target = CentreFromPair(k, true);
        // Skips the curve update when the value maps to the pixel the point already occupies.
        if (target == mPoints[size_t(k)]->GetCentre())
            return;
        mPoints[size_t(k)]->SetCentre(target.x, target.y);
        UpdateCurve();
    }
    if (paramId == mPointCountParamId)
    {
        const int n = std::min(GetParamController(paramId).GetItemIndex(), mMaxPoints);
        // An unchanged count needs no rebuild, and a polyline needs at least two points, so
        // smaller counts leave the curve as it is.
        if (n == GetNumPoints() || n < 2)
            return;
        for (auto& point : mPoints)
            removeChildComponent(point.get());
        mPoints.clear();
        // The old index would refer to a point that has just been destroyed.
        mDraggedPoint = -1;
        for (int k = 0; k < n; ++k)
        {
            // The ends are not forced here, because the list is still growing and its size cannot
            // tell which point will be last.
            const juce::Point<int> c = CentreFromPair(k, false);
            AddPoint(c.x, c.y);
        }
        ReLayoutPoints();
    }
}

void VelocityCurveEditor::timerCallback()
{
    if (!mMonitor.Fade())
        stopTimer();
    // Repaints after the final tick as well, so that the last bars disappear.
    repaint();
}
} // namespace JuceVelmoraLib
