#pragma once

// The older polyline editor, the base of the older velocity curve editor: points are its own child class,
// placed by their top-left corner; new points are placed by normalised coordinates and a click does not drag
// the point it adds.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/curves/BasicCurveEditor.h"

#include <deque>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class DeprecatedBasicCurveEditor : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kDefaultPointSize = 40;

    class DeprecatedBasicPoint : public DeclarativeUI::SmartComponent
    {
    public:
        DeprecatedBasicPoint(const std::string& name, DeprecatedBasicCurveEditor* editor, int index);

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void PaintComponent(juce::Graphics& g) override;

        int GetIndex() const { return mIndex; }
        void SetIndex(int index) { mIndex = index; }
        bool IsPressed() const { return mPressed; }

    private:
        juce::Point<int> mDragOrigin;
        bool mPressed = false;
        DeprecatedBasicCurveEditor* mEditor = nullptr;
        int mIndex = 0;
    };

    DeprecatedBasicCurveEditor(const std::string& name, const CurveEditorFlags& flags);
    ~DeprecatedBasicCurveEditor() override;

    virtual void PointMoved(int index, int x, int y);
    virtual void PointPressed(int index, const juce::MouseEvent& e);
    // A point whose top-left corner is at the normalised position within the room left by its size; the
    // index it got.
    virtual int AddPoint(float u, float v);
    virtual void RemovePoint(int index);
    virtual void UpdateCurve();
    // Two points, at the bottom-left and the top-right corners.
    virtual void ResetPoints();
    void MovePoint(int index, int x, int y);
    void ReLayoutPoints();

    int ScaledPointSize() const;
    float HeightScale() const;
    int GetNumPoints() const { return static_cast<int>(mPoints.size()); }
    DeprecatedBasicPoint& GetPoint(int index) const { return *mPoints[size_t(index)]; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    bool IsModified() const { return mModified; }

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;

    bool mSeqXAxisConstraint = false;
    bool mFirstXAxisFixed = false;
    bool mLastXAxisFixed = false;
    juce::Path mCurvePath;
    juce::Path mFillPath;
    int mReferenceHeight = 0;
    int mPointSize = 0;
    juce::Rectangle<int> mStoredBounds;
    int mGapSize = 0;
    std::deque<std::unique_ptr<DeprecatedBasicPoint>> mPoints;
    int mMaxPoints = BasicCurveEditor::kClickPointLimit;
    // Set by construction and by a point added by a click; cleared when a curve is loaded.
    bool mModified = true;

protected:
    void Renumber();
    void TakeReferenceSizes(int fallbackPointSize);
    void RemoveAllPoints();
};
} // namespace JuceVelmoraLib
