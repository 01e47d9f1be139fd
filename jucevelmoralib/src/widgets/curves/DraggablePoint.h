#pragma once

// The point handle of the curve and envelope editors: a square child component that draws a circle or a
// square (image, shadow, ring, inner dot, growth while hovered) and reports every mouse event, with its index
// and its centre in the owner, to its owner. The point never moves itself: the owner places it.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

// The look every point of an owner copies.
struct PointStyle
{
    static constexpr std::uint32_t kUnset = DeclarativeUI::SmartComponent::kUnsetColour;

    int mShape = 0; // 0 circle, 1 square
    bool mFilled = false;
    juce::Colour mColour {0xFFFFFFFFu};
    juce::Colour mFillColour {kUnset};
    juce::Colour mRingColour {kUnset};
    bool mRing = false;
    std::string mImagePath;
    bool mShowImage = false;
    bool mOnlyOnHover = false;
    bool mShadow = false;
    juce::Colour mShadowColour {0xFF000000u};
    float mShadowSize = 0.0f;
    float mShadowX = 0.0f;
    float mShadowY = 0.0f;
    float mBorderThickness = 2.0f;
    juce::Colour mDotColour {0x00000000u};
    float mDotSize = 0.0f;
    bool mFlat = false;

    bool operator==(const PointStyle&) const = default;
};

class DraggablePoint : public DeclarativeUI::SmartComponent, private juce::Timer
{
public:
    class Owner
    {
    public:
        virtual ~Owner();
        virtual void PointDragged(DraggablePoint& point, int index, juce::Point<int> position,
                                  const juce::MouseEvent& e) = 0;
        virtual void PointMouseUp(DraggablePoint& point, int index, juce::Point<int> position,
                                  const juce::MouseEvent& e);
        virtual void PointMouseDown(DraggablePoint& point, int index, juce::Point<int> position,
                                    const juce::MouseEvent& e);
        virtual void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e);
        virtual void PointMouseEnter(DraggablePoint& point, int index, const juce::MouseEvent& e);
        virtual void PointMouseExit(DraggablePoint& point, int index, const juce::MouseEvent& e);
        virtual void PointMouseWheelMove(DraggablePoint& point, int index, const juce::MouseEvent& e,
                                         const juce::MouseWheelDetails& wheel);
        virtual float GetLastPointPosition();

        // Reads the point style of an editor element (the element, then its predefined style).
        void SetPointAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);

        PointStyle mPointStyle;
    };

    static constexpr int kReferenceSize = 26;

    DraggablePoint(const std::string& name, Owner* owner, int index, juce::Point<int> centre);
    ~DraggablePoint() override;

    void ApplyPointStyle(const PointStyle& style);
    const PointStyle& GetStyle() const { return mStyle; }
    // Single fields the owners change on one point.
    void SetPointColour(juce::Colour colour);
    void SetFill(bool filled, juce::Colour fillColour);
    void SetRing(bool ring);
    void SetBorderThickness(float thickness);
    void SetInnerDot(juce::Colour colour, float size);

    // Centres the point on the position in its parent; keeps it as fractions of the owner's size when that
    // has a size.
    void SetCentre(int x, int y);
    void SetCentreX(int x);
    void SetCentreY(int y);
    juce::Point<int> GetCentre() const;

    int GetIndex() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }
    Owner* GetOwner() const { return mOwner; }
    // Highlighted: repainted when it changes, drawn with the hovered fill.
    void SetSelected(bool selected);
    bool IsSelected() const { return mSelected; }
    float GetDrawDiameter() const { return mDiameter; }
    bool IsAnimating() const { return isTimerRunning(); }

    // The centre recorded at the press; drags add the mouse offset to it.
    juce::Point<int> mDragStart;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest(int x, int y) override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;

private:
    void timerCallback() override;
    juce::Point<int> OwnerSize() const;
    juce::Point<int> Clamped(juce::Point<int> position) const;
    bool IsHot() const;
    void StoreRelative(int x, int y);

    Owner* mOwner = nullptr;
    int mIndex = 0;
    PointStyle mStyle;
    float mDiameter = 10.4f;
    juce::Point<float> mRelative;
    bool mGrowing = false;
    bool mShrinking = false;
    bool mSelected = false;
    bool mDragging = false;
};
} // namespace JuceVelmoraLib
