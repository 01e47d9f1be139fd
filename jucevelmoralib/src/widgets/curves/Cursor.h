#pragma once

// The cursor ("cursor"): a thin bar that selects one value of a discrete parameter along a horizontal or
// vertical track, an optional selector child (named after the cursor with "_CursorSelector") that follows it,
// and an overlay that shades the track on one side. A drag moves the parameter in whole steps, one gesture per
// step; the pointer travels unbounded meanwhile and is put back on the bar at the release.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class Cursor : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kSelectorSuffix = "_CursorSelector";

    // Throws CException for a missing parameter or margins across the drag direction.
    static Cursor* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                          DeclarativeUI::SShared& context);
    Cursor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    ~Cursor() override;

    void SetAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    // The step a position in the cursor's coordinates selects, written when it differs from the value.
    void DragTo(juce::Point<float> position);
    // Where the pointer goes back at a release at that position: the bar's centre along the drag axis, the
    // other coordinate kept, in screen coordinates.
    juce::Point<int> RestorePoint(juce::Point<float> position) const;

    float GetValue() const { return mValue; }
    bool IsHorizontal() const { return mHorizontal; }
    juce::Rectangle<float> GetCursorBounds() const { return mCursorBounds; }
    juce::Rectangle<float> GetOverlayBounds() const { return mOverlayBounds; }
    juce::Component* GetSelector() const { return mSelector; }

private:
    void LayoutCursor();
    void UpdatePositions();
    void StartDrag(const juce::MouseEvent& e);
    void EndDrag(const juce::MouseEvent& e);
    juce::MouseCursor ResizeCursor() const;

    std::int32_t mParamId = -1;
    float mValue = 0.0f;
    bool mHorizontal = false;
    juce::Rectangle<float> mCursorBounds;
    float mThickness = 5.0f;
    juce::Colour mCursorColour {0xFF000000u};
    float mCornerSize = 0.0f;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mSelector;
    float mMarginTop = 0.0f;
    float mMarginBottom = 0.0f;
    float mMarginLeft = 0.0f;
    float mMarginRight = 0.0f;
    bool mSelectorHoverOnly = false;
    bool mClampToEdges = false;
    juce::Colour mOverlayColour {0x00FFFFFFu};
    juce::Rectangle<float> mOverlayBounds;
};
} // namespace JuceVelmoraLib
