/*
 * Edits a polyline whose points are child components kept in x order. A press on empty space makes
 * a point and relays the following drag to it. Presses and drags on a point come back through the
 * owner callbacks, where MovePoint limits the position and UpdateCurve rebuilds the two paths that
 * painting later reads. Sizes follow a reference height taken at load or at the first real layout,
 * so point edges, gap and glow grow with the editor. Code that changes mPoints must renumber the
 * points and then rebuild the paths.
 */
#include "jucevelmoralib/src/widgets/curves/BasicCurveEditor.h"

#include "jucevelmoralib/src/BaseLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace JuceVelmoraLib
{
namespace
{
// Uses atoi, so a missing node, a missing attribute and text without a leading number all give 0;
// "true" therefore does not switch a flag on, while "1" does.
int IntegerAttribute(const rapidxml::xml_node<char>* node, const char* name)
{
    const auto* attribute = node != nullptr ? node->first_attribute(name) : nullptr;
    return attribute != nullptr ? std::atoi(attribute->value()) : 0;
}

// The glow stroke needs a BaseLookAndFeel. If the component runs under another kind, one shared
// instance is made on first use and kept until the process ends.
BaseLookAndFeel& PolylineLookAndFeel(juce::Component& component)
{
    if (auto* own = dynamic_cast<BaseLookAndFeel*>(&component.getLookAndFeel()))
        return *own;
    static BaseLookAndFeel* shared = new BaseLookAndFeel("curves");
    return *shared;
}

// Rounds half away from zero: 255 gives 127.5 and so 128, and 1 gives 1.
juce::uint8 HalfAlpha(juce::uint8 alpha)
{
    return static_cast<juce::uint8>(std::min(255L, std::lround(float(alpha) * 0.5f)));
}
} // namespace

CurveEditorFlags CurveEditorFlags::Read(const rapidxml::xml_node<char>* node)
{
    CurveEditorFlags flags;
    flags.mSeqXAxisConstraint = IntegerAttribute(node, "seqxaxisconstraint") == 1;
    flags.mFirstXAxisFixed = IntegerAttribute(node, "firstxaxisfixed") == 1;
    flags.mLastXAxisFixed = IntegerAttribute(node, "lastxaxisfixed") == 1;
    flags.mGapSize = IntegerAttribute(node, "gap-size");
    return flags;
}

void PaintPolylineCurve(juce::Component& component, juce::Graphics& g, const juce::Path& curve, const juce::Path& fill,
                        juce::Colour colour, float scale)
{
    if (!curve.isEmpty())
        PolylineLookAndFeel(component).StrokePathWithShadow(g, curve, 3.0f * scale, 30.0f * scale, colour);
    // The stroke above is drawn even when the area is empty; the gradient work is skipped when
    // nothing of it could show.
    if (g.getClipBounds().isEmpty() || fill.isEmpty())
        return;
    const float height = float(component.getHeight());
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(HalfAlpha(colour.getAlpha())), 0.0f, 0.0f,
                                           colour.withAlpha(juce::uint8(0)), 0.0f, height, false));
    g.fillPath(fill);
}

// A negative gap gives one joined line, while 0 or more gives separate pieces. Without centres the
// joined mode clears both paths and reports true, whereas the gapped mode reports false and leaves
// them alone.
bool BuildPolylinePaths(const std::vector<juce::Point<int>>& centres, int gap, int width, int height, juce::Path& curve,
                        juce::Path& fill)
{
    const float w = float(width);
    const float h = float(height);
    // Closes the area along the bottom edge and extends the first and last levels sideways to the
    // borders. It reads front() and back(), so it must not run on an empty list.
    const auto buildFill = [&] {
        fill.clear();
        fill.startNewSubPath(0.0f, h);
        fill.lineTo(0.0f, float(centres.front().y));
        for (const auto& c : centres)
            fill.lineTo(c.toFloat());
        fill.lineTo(w, float(centres.back().y));
        fill.lineTo(w, h);
    };
    if (gap >= 0)
    {
        juce::Path segments;
        bool any = false;
        for (size_t j = 0; j + 1 < centres.size(); ++j)
        {
            const float dx = float(centres[j + 1].x - centres[j].x);
            const float dy = float(centres[j + 1].y - centres[j].y);
            const float d = std::sqrt(dx * dx + dy * dy);
            // Two points on the same pixel have no direction, and dividing by their distance would
            // give NaN coordinates.
            if (d == 0.0f)
                continue;
            // The gap is laid along the segment's direction. From (0, 0) to (30, 40) with gap 10
            // the length is 50, the offset is (6, 8), and the piece runs from (6, 8) to (24, 32).
            const float u = float(gap) * dx / d;
            const float v = float(gap) * dy / d;
            segments.startNewSubPath(std::trunc(float(centres[j].x) + u), std::trunc(float(centres[j].y) + v));
            segments.lineTo(std::trunc(float(centres[j + 1].x) - u), std::trunc(float(centres[j + 1].y) - v));
            any = true;
        }
        if (!any)
            return false;
        curve = segments;
        buildFill();
        return true;
    }
    curve.clear();
    if (centres.empty())
    {
        fill.clear();
        return true;
    }
    curve.startNewSubPath(centres.front().toFloat());
    for (size_t i = 1; i < centres.size(); ++i)
        curve.lineTo(centres[i].toFloat());
    buildFill();
    return true;
}

BasicCurveEditor* BasicCurveEditor::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                           DeclarativeUI::SShared&)
{
    return new BasicCurveEditor(title, CurveEditorFlags::Read(node));
}

BasicCurveEditor::BasicCurveEditor(const std::string& name, const CurveEditorFlags& flags)
    : SmartComponent(name), mSeqXAxisConstraint(flags.mSeqXAxisConstraint), mFirstXAxisFixed(flags.mFirstXAxisFixed),
      mLastXAxisFixed(flags.mLastXAxisFixed), mGapSize(flags.mGapSize)
{
}

// The points are detached from the component before the list destroys them.
BasicCurveEditor::~BasicCurveEditor()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
}

float BasicCurveEditor::HeightScale() const
{
    return mReferenceHeight > 0 ? float(getHeight()) / float(mReferenceHeight) : 1.0f;
}

// Multiplies before dividing to keep precision in integers: size 50 at height 150 with reference
// 200 gives 7500 / 200 = 37.
int BasicCurveEditor::ScaledPointSize() const
{
    return mReferenceHeight > 0 ? mPointSize * getHeight() / mReferenceHeight : mPointSize;
}

void BasicCurveEditor::Renumber()
{
    for (size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->SetIndex(static_cast<int>(i));
}

// The point starts with index 0 and gets its real one from Renumber after insertion. The click
// limit is not checked here, and the curve is not rebuilt, so callers do both.
int BasicCurveEditor::AddPoint(int x, int y)
{
    auto point = std::make_unique<DraggablePoint>(getName().toStdString() + std::to_string(mPoints.size()), this, 0,
                                                  juce::Point<int>());
    const int edge = ScaledPointSize();
    point->setSize(edge, edge);
    for (const char* role : {"bg-image", "bg-image-hover"})
        if (const std::string path = GetImagePath(role); !path.empty())
            point->SetImagePath(role, path, false);
    point->setVisible(true);
    addAndMakeVisible(point.get());
    point->SetCentre(x, y);
    // Points with an equal x stay in front of the new one.
    size_t index = 0;
    while (index < mPoints.size() && mPoints[index]->GetCentre().x <= x)
        ++index;
    mPoints.insert(mPoints.begin() + static_cast<std::ptrdiff_t>(index), std::move(point));
    Renumber();
    return static_cast<int>(index);
}

void BasicCurveEditor::RemovePoint(int index)
{
    if (index <= 0 || index >= GetNumPoints() - 1)
        return;
    removeChildComponent(mPoints[size_t(index)].get());
    mPoints.erase(mPoints.begin() + index);
    if (mDraggedPoint >= GetNumPoints())
        mDraggedPoint = -1;
    Renumber();
    UpdateCurve();
}

void BasicCurveEditor::MovePoint(int index, int x, int y)
{
    const int n = GetNumPoints();
    if (index < 0 || index >= n)
        return;
    const int width = getWidth();
    int low = 0;
    int high = 0;
    // Tested before the last-point case, so a lone point may move over the full width and the
    // branch below can rely on a left neighbour.
    if (index == 0)
    {
        low = 0;
        high = mFirstXAxisFixed ? 0 : (n > 1 ? mPoints[1]->GetCentre().x : width);
    }
    else if (index == n - 1)
    {
        low = mLastXAxisFixed ? width : mPoints[size_t(n - 2)]->GetCentre().x;
        high = width;
    }
    else
    {
        low = mPoints[size_t(index - 1)]->GetCentre().x;
        high = mPoints[size_t(index + 1)]->GetCentre().x;
    }
    // If low ever exceeds high, high wins; std::clamp would be undefined with such limits.
    x = std::min(std::max(x, low), high);
    y = std::clamp(y, 0, std::max(0, getHeight()));
    mPoints[size_t(index)]->SetCentre(x, y);
}

// Runs from left to right, so a point is limited by a left neighbour that has already been
// corrected.
void BasicCurveEditor::ReLayoutPoints()
{
    for (int i = 0; i < GetNumPoints(); ++i)
    {
        const juce::Point<int> centre = mPoints[size_t(i)]->GetCentre();
        MovePoint(i, centre.x, centre.y);
    }
    UpdateCurve();
}

// The relayout at the end applies the fixed ends, which moves the second point to the right border
// when mLastXAxisFixed is set.
void BasicCurveEditor::ResetPoints()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
    mDraggedPoint = -1;
    AddPoint(0, 1);
    AddPoint(1, 0);
    ReLayoutPoints();
}

void BasicCurveEditor::UpdateCurve()
{
    std::vector<juce::Point<int>> centres;
    for (const auto& point : mPoints)
        centres.push_back({point->getX() + point->getWidth() / 2, point->getY() + point->getHeight() / 2});
    // The gap scales with the height. A configured gap that shrinks to 0 pixels still passes 0 and
    // stays in gapped mode; without a configured gap -1 asks for the joined line.
    const int gap = mReferenceHeight > 0 ? mGapSize * getHeight() / mReferenceHeight : mGapSize;
    if (BuildPolylinePaths(centres, mGapSize >= 1 ? std::max(gap, 0) : -1, getWidth(), getHeight(), mCurvePath,
                           mFillPath))
        repaint();
}

void BasicCurveEditor::PaintComponent(juce::Graphics& g)
{
    const juce::Colour colour = GetCurrentDrawable().Foreground().GetColour();
    PaintPolylineCurve(*this, g, mCurvePath, mFillPath, colour, HeightScale());
}

void BasicCurveEditor::LayoutChildren()
{
    // An editor loaded with no height takes its reference from its first real layout.
    if (mReferenceHeight <= 0 && getHeight() > 0)
        mReferenceHeight = getHeight();
    if (mPoints.empty())
        return;
    // An even edge makes half of it exact, so converting between corner and centre loses no pixel:
    // 37 becomes 38.
    int edge = ScaledPointSize();
    if (edge % 2 != 0)
        ++edge;
    const int width = getWidth();
    const int height = getHeight();
    const int oldWidth = mStoredBounds.getWidth();
    const int oldHeight = mStoredBounds.getHeight();
    for (auto& point : mPoints)
    {
        // The centre is read before setSize, which keeps the top-left corner and would shift it.
        // It then scales with the size: x 50 in a width of 200 becomes 100 in 400.
        const int half = point->getWidth() / 2;
        const int x = point->getX() + half;
        const int y = point->getY() + half;
        point->setSize(edge, edge);
        if (oldWidth > 0 && oldHeight > 0)
            point->SetCentre(int(float(x) / float(oldWidth) * float(width)),
                             int(float(y) / float(oldHeight) * float(height)));
        else
            point->SetCentre(x, y);
    }
    mStoredBounds = getBounds();
    ReLayoutPoints();
}

void BasicCurveEditor::TakeReferenceSizes(int fallbackPointSize)
{
    mReferenceHeight = getHeight();
    mStoredBounds = getBounds();
    const juce::Image image = GetImage("bg-image");
    mPointSize = image.isValid() ? image.getWidth() : fallbackPointSize;
}

// Sizes come first, because ResetPoints creates points with the edge that ScaledPointSize derives
// from them.
void BasicCurveEditor::UpdateAfterChildrenLoading()
{
    TakeReferenceSizes(kDefaultPointSize);
    ResetPoints();
}

void BasicCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!e.mods.isLeftButtonDown() || GetNumPoints() >= kClickPointLimit)
        return;
    // JUCE keeps sending the drag to the component that was pressed, which is the editor, so the
    // index is remembered for mouseDrag to relay.
    mDraggedPoint = AddPoint(e.x, e.y);
    mPoints[size_t(mDraggedPoint)]->mouseDown(e);
    ReLayoutPoints();
}

void BasicCurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (mDraggedPoint >= 0 && mDraggedPoint < GetNumPoints())
        mPoints[size_t(mDraggedPoint)]->mouseDrag(e);
}

void BasicCurveEditor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    mDraggedPoint = -1;
}

void BasicCurveEditor::PointMouseDown(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && index < GetNumPoints())
    {
        RemovePoint(index);
        UpdateCurve();
    }
}

void BasicCurveEditor::PointDragged(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent&)
{
    if (index > GetNumPoints())
        return;
    MovePoint(index, position.x, position.y);
    UpdateCurve();
}
} // namespace JuceVelmoraLib
