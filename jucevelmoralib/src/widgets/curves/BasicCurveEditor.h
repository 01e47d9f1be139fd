#pragma once

// The free-form polyline editor ("basiccurveeditor"): a click adds a point, a drag moves it between its
// neighbours, a right-button press removes an inner point. The line glows and a translucent gradient fills
// the area below it. Points are DraggablePoint children placed by their centre; the editor has no parameters.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/curves/DraggablePoint.h"

#include <rapidxml/rapidxml.hpp>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

// The four attributes of both polyline editors, read from the element alone by exact name: the flags are
// true only for an integer value of exactly 1, the gap is an integer (0 when absent).
struct CurveEditorFlags
{
    bool mSeqXAxisConstraint = false;
    bool mFirstXAxisFixed = false;
    bool mLastXAxisFixed = false;
    int mGapSize = 0;

    static CurveEditorFlags Read(const rapidxml::xml_node<char>* node);
};

// Rebuilds the line through the centres and the area below it. With a gap of 1 or more each segment stops
// that many pixels short of both ends; false (paths unchanged) when no segment is left.
bool BuildPolylinePaths(const std::vector<juce::Point<int>>& centres, int gap, int width, int height, juce::Path& curve,
                        juce::Path& fill);

// The glowing line and its gradient fill, shared by both polyline editors.
void PaintPolylineCurve(juce::Component& component, juce::Graphics& g, const juce::Path& curve, const juce::Path& fill,
                        juce::Colour colour, float scale);

class BasicCurveEditor : public DeclarativeUI::SmartComponent, public DraggablePoint::Owner
{
public:
    static constexpr int kDefaultPointSize = 50;
    static constexpr int kClickPointLimit = 32;

    static BasicCurveEditor* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                    DeclarativeUI::SShared& context);

    BasicCurveEditor(const std::string& name, const CurveEditorFlags& flags);
    ~BasicCurveEditor() override;

    // A point centred at (x, y) pixels, inserted in x order; the index it got.
    virtual int AddPoint(int x, int y);
    // Never the first or the last point.
    virtual void RemovePoint(int index);
    virtual void UpdateCurve();
    // Two points, centred at (0, 1) and (1, 0) pixels.
    virtual void ResetPoints();
    // Centres a point at (x, y) kept between its neighbours, the fixed ends and the editor's height.
    void MovePoint(int index, int x, int y);
    void ReLayoutPoints();

    // The point edge at the current height: the reference size scaled by H / H0 (the reference size while
    // H0 is 0).
    int ScaledPointSize() const;
    // H / H0, 1 while H0 is 0.
    float HeightScale() const;
    int GetNumPoints() const { return static_cast<int>(mPoints.size()); }
    DraggablePoint& GetPoint(int index) const { return *mPoints[size_t(index)]; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    int GetDraggedPoint() const { return mDraggedPoint; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;

    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointMouseDown(DraggablePoint& point, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;

    bool mSeqXAxisConstraint = false;
    bool mFirstXAxisFixed = false;
    bool mLastXAxisFixed = false;
    juce::Path mCurvePath;
    juce::Path mFillPath;
    int mReferenceHeight = 0;
    int mPointSize = 0;
    juce::Rectangle<int> mStoredBounds;
    int mGapSize = 0;
    int mDraggedPoint = -1;
    std::deque<std::unique_ptr<DraggablePoint>> mPoints;
    int mMaxPoints = kClickPointLimit;

protected:
    void Renumber();
    // The reference point size of a freshly loaded editor: its "bg-image" width, else the fallback.
    void TakeReferenceSizes(int fallbackPointSize);
};
} // namespace JuceVelmoraLib
