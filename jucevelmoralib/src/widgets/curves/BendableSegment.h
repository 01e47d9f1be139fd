#pragma once

// The curvature handle shown in the middle of a segment of the ADSR and function editors: a vertical drag
// bends the segment exponentially, a double click makes it straight. The owner places the handle and turns
// its curvature into the drawn curve.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
class BendableSegment : public DeclarativeUI::SmartComponent
{
public:
    class Owner
    {
    public:
        virtual ~Owner();
        // The y of the index-th point of the curve in the owner.
        virtual int GetPointY(int index) = 0;
        virtual bool SegmentHook();
        virtual void CurveChanged(int index) = 0;
        virtual void CurveReset(int index) = 0;
        virtual void LayoutSegment(int index) = 0;
        virtual void SegmentReset(int index, bool flag) = 0;
        virtual float GetMaxCurve();
        virtual void SegmentDragged(BendableSegment& segment, int index, juce::Point<int> position,
                                    const juce::MouseEvent& e) = 0;
        virtual void SegmentMouseUp(BendableSegment& segment, int index, juce::Point<int> position,
                                    const juce::MouseEvent& e);
        virtual void SegmentMouseDown(BendableSegment& segment, int index, juce::Point<int> position,
                                      const juce::MouseEvent& e);
        virtual void SegmentHook1();
        virtual void SegmentHook2();
        virtual void SegmentHook3();
    };

    BendableSegment(const std::string& name, Owner* owner, int index);

    int GetIndex() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }
    // Stores the curvature limited to the owner's maximum in magnitude.
    void SetCurve(float curvature);
    float GetCurve() const { return mCurve; }
    // Bends by the vertical offset since the press (fine: a tenth of the step).
    void Bend(int offset, bool fine);
    void SetDragAnchor(int anchor) { mAnchor = anchor; }
    void SetColour(juce::Colour colour);
    juce::Colour GetColour() const { return mColour; }
    // true: the arrows show only while hovered (the normal look); false: always (the selected look).
    void SetArrowsOnlyOnHover(bool onlyOnHover);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;

    // Lightens each colour channel two sevenths of the way towards white; alpha kept.
    static juce::Colour Lightened(juce::Colour colour);

private:
    Owner* mOwner = nullptr;
    int mIndex = 0;
    juce::Colour mColour {0x00000000u};
    float mCurve = 0.0f;
    int mAnchor = 0;
    bool mArrowsOnlyOnHover = false;
    bool mDragging = false;
};
} // namespace JuceVelmoraLib
