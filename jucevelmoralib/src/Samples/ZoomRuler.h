#pragma once

// "zoomruler": a horizontal ruler that owns a zoom window over 0..1. A horizontal drag pans it, a vertical drag
// zooms around the point pressed, a double click shows everything; every change is emitted as "ZoomChanged"
// (width, start). It shows the window as ticks and numbers on a scale from 0 to "max-value". The drag and tick
// rules are plain functions.

#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

namespace ZoomRulerRules
{
struct Window
{
    double start = 0.0;
    double end = 1.0;
};

// One drag step from the last position to (x, y); false when the step changes nothing and emits nothing (a
// zoom factor not above 0).
bool Drag(Window& window, double anchor, int dx, int dy, int width, double minimumWidth);

struct Tick
{
    int x = 0;
    int height = 0;
    // Empty for an unlabelled tick.
    std::string label;
};

struct TickPlan
{
    float pixelsPerUnit = 0.0f;
    float step = 1.0f;
    float labelStep = 1.0f;
    bool labelEveryTick = false;
    std::vector<Tick> ticks;
};

// The ticks of the window on a W x H ruler whose labels are labelWidth wide. Nothing for a maximum of 0 or an
// empty window; at most maxTicks ticks.
TickPlan PlanTicks(int width, int height, Window window, float maxValue, int labelWidth, std::size_t maxTicks = 4096);
// "%.f" for a whole number, "%.2f" for a multiple of 0.25, else "%.3f".
std::string TickLabel(float value);
} // namespace ZoomRulerRules

class ZoomRuler : public DeclarativeUI::SmartComponent
{
public:
    explicit ZoomRuler(const std::string& name);
    static ZoomRuler* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                             DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    void PaintComponent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    // Slots.
    void ResetZoom();
    void NewZoom(double width, double start);
    void SetMaxValue(double value);

    ZoomRulerRules::Window GetWindow() const { return mWindow; }
    double GetMinimumWidth() const { return mMinimumWidth; }
    float GetMaxValue() const { return mMaxValue; }
    // The label width for the current font: "%f" of the maximum + 0.25, rounded up.
    int LabelWidth() const;

private:
    void EmitWindow();

    ZoomRulerRules::Window mWindow;
    double mAnchor = 0.0;
    int mLastX = 0;
    int mLastY = 0;
    float mMaxValue = 10.0f;
    double mMinimumWidth = 1.0 / 512.0;
    bool mDisplayMouse = false;
    DeclarativeUI::Signal<void(double, double)> mZoomChanged;
};
} // namespace JuceVelmoraLib
