#pragma once

// The base of the multi-segment envelope editors: a chain of points joined by bendable segments, kept as
// normalised numbers, drawn as a curve with its fill. Clicks add points, drags move them within their
// neighbours, a right click removes an inner point, a double click resets a level, and each segment's handle
// bends it. Where the numbers come from and go to is the subclass's business (the model operations).

#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/IMouseBoundsScrollComp.h"
#include "jucevelmoralib/src/widgets/curves/DraggablePoint.h"
#include "jucevelmoralib/src/widgets/curves/RandomnessMarker.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class IMultiPointEnvelopeEditor : public DeclarativeUI::SmartComponent,
                                  public DraggablePoint::Owner,
                                  public IMouseBoundsScrollComp
{
public:
    class EnvelopeListener
    {
    public:
        virtual ~EnvelopeListener();
        virtual void PointAdded(int index);
        // Any listener answering false vetoes the removal.
        virtual bool PointRemoving(int index);
        virtual void PointMoved(DraggablePoint& point, int index);
    };

    // The handle on the middle of a segment: a vertical drag bends the segment, a double click straightens it.
    class BendableSegment : public DeclarativeUI::SmartComponent
    {
    public:
        BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor, int index);

        int GetIndex() const { return mSegmentIndex; }
        float GetTension() const { return mTension; }
        // Stores the tension limited to the editor's largest tension.
        void SetTension(float tension);
        bool IsHot() const { return mDragging || isMouseOver(); }

        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void PaintComponent(juce::Graphics& g) override;

    protected:
        IMultiPointEnvelopeEditor* mEditor = nullptr;
        int mSegmentIndex = 0;
        float mTension = 0.0f;
        float mLastDragOffset = 0.0f;
        bool mDragging = false;
    };

    explicit IMultiPointEnvelopeEditor(const std::string& name);
    ~IMultiPointEnvelopeEditor() override;

    // ---- Model operations ----
    virtual int GetNumPoints() = 0;
    virtual float GetPointX(int i) = 0;
    virtual float GetPointY(int i) = 0;
    virtual float GetSegmentTension(int i) = 0;
    virtual float GetRandX(int i);
    virtual float GetRandY(int i);
    virtual float XFromPixel(int x, int previousIndex) = 0;
    virtual float YFromPixel(int y) = 0;
    virtual int GetPointPixelX(int i) = 0;
    virtual int GetPointPixelY(int i) = 0;
    virtual void SendPointValues(int i) = 0;
    virtual void SendNumPoints() = 0;
    virtual void SendSegmentTension(int i) = 0;
    virtual void SendRandValues(int i);
    virtual void SendAddedPoint(int i);
    virtual void SendRemovedPoint(int i);
    virtual void OnPointAdded(int i);
    virtual void OnPointRemoved(int i);
    virtual bool CanRemoveLastPoint();
    // The new point's index, -1 when the editor is full.
    virtual int AddPoint(int x, int y, float leftTension, float rightTension, bool notify);
    virtual void RemovePoint(int i, bool notify);
    virtual void MovePoint(int x, int y, int i, bool sendValues, bool shift);
    virtual void BuildChildren(bool sendLastPoint);
    virtual void SetBipolar(bool bipolar);
    // Reads the attributes; throws CException for a missing required one.
    virtual void InitParams(const std::vector<std::string>& paramNames, const rapidxml::xml_node<char>* node,
                            DeclarativeUI::SShared& context);
    // Brings the editor to n points without writing the model.
    virtual void SetNumPoints(int n);
    virtual void SelectPoint(int i, bool notify);
    virtual std::unique_ptr<BendableSegment> CreateSegment(const std::string& name, int i);
    virtual int ConstrainPointX(int i, int x, bool push);
    virtual int ConstrainPointY(int i, int y);
    virtual void UpdateTensionFromSegment(int i);
    virtual void UpdatePoint(int i);
    virtual void RebuildCurvePath();
    // The outline over the columns left..right only: from the base line 5 pixels left of them along the
    // outline's lines, cut at both edges, to the base line 5 pixels right of them.
    static juce::Path ReducedCurvePath(const juce::Path& outline, float left, float right, float base);
    virtual void NotifyPointMoved(int i);
    virtual void SendValuesFrom(int i);

    // ---- Helpers ----
    // Every shown point's position, level and randomness and every segment's curve from the model.
    void ReadPointsFromModel();
    void UpdateSegmentsFrom(int i);
    void PositionSegment(int i);
    void UpdatePointsFrom(int i);
    int GetSegmentIndexAt(int x) const;
    void SetEditable(bool editable);
    int GetPointSize() const;
    int GetSegmentHandleWidth() const;
    int GetSegmentHandleHeight() const;
    // The centre y drawn for a point's centre y (the display scale applied).
    float DisplayY(float y) const;
    float GetBaseLine() const;
    void AddEnvelopeListener(EnvelopeListener* listener);

    // ---- Component ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;

    // ---- Points ----
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointMouseUp(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointMouseDown(DraggablePoint& point, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    void PointMouseEnter(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    void PointMouseExit(DraggablePoint& point, int index, const juce::MouseEvent& e) override;

    DraggablePoint* GetDraggedPoint(int index) override;

    // ---- State read by the handles, the subclasses and the tests ----
    int GetNumPointsShown() const { return mNumPoints; }
    int GetSelectedPoint() const { return mSelectedPoint; }
    DraggablePoint* GetPoint(int i) const;
    BendableSegment* GetSegment(int i) const;
    RandomnessMarker* GetRandMarker(int i) const;
    const std::vector<float>& GetX() const { return mX; }
    const std::vector<float>& GetY() const { return mY; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }

    std::vector<EnvelopeListener*> mListeners;
    float mMaxTension = 10.0f;
    int mInitialHeight = 0;
    int mMinPoints = 2;
    int mMaxPoints = 2;
    float mSegmentThickness = 3.0f;
    float mWidgetsScale = 1.0f;
    bool mFillBottom = true;
    bool mShowRandom = false;
    bool mPendingRemoval = false;
    std::vector<float> mX;
    std::vector<float> mY;
    std::vector<float> mRandX;
    std::vector<float> mRandY;
    std::vector<float> mTensions;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<std::unique_ptr<RandomnessMarker>> mRandMarkers;
    std::vector<std::unique_ptr<BendableSegment>> mSegments;
    int mNumPoints = 0;
    int mDraggedPoint = -1;
    int mSelectedPoint = 0;
    int mRememberedSelection = 0;
    bool mConstrainedLastPoint = true;
    bool mUsingRates = false;
    bool mInvertedRates = false;
    float mScale = 1.0f;
    juce::Colour mSegmentColour;
    juce::Colour mBipolarLineColour;
    float mFillAlpha = 0.3f;
    float mAlphaMultiplier = 1.0f;
    bool mDrawGlow = true;
    bool mDrawAlpha = true;
    bool mPrettyAlpha = false;
    bool mEditable = true;
    bool mBipolar = false;
    bool mXRelative = false;
    bool mForceRelativeMove = false;
    bool mSetValueOnMouseUp = false;
    bool mHasTension = true;
    juce::Path mCurvePath;
    bool mHasLevel = true;
    DeclarativeUI::Signal<void(int)> mPointMovedSignal;

protected:
    // Hooks around a point press and release and a segment press and release, for gestures.
    virtual void PointGestureStarted(int i);
    virtual void PointGestureEnded(int i);
    virtual void SegmentGestureStarted(int i);
    virtual void SegmentGestureEnded(int i);
    void MakePointChildren(int index, juce::Point<int> centre);
    void MakeSegmentChild(int index);

    friend class BendableSegment;

private:
    int mCurveRepaints = 0;
};
} // namespace JuceVelmoraLib
