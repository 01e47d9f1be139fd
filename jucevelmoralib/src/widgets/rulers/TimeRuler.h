#pragma once

// A horizontal time ruler with labels and ticks from 0 to a maximum time. It is also the zoom and scroll
// handle of its view: zoomed, it is wider than its parent (width = base width x zoom) and scrolls by moving
// itself left. A drag in its band scrolls sideways or zooms vertically; "ZoomChanged" publishes the visible
// window and "NewZoom" imposes one.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class TimeRuler : public DeclarativeUI::SmartComponent
{
public:
    // One tick of a painted stretch of the ruler.
    struct Tick
    {
        int mX = 0;
        int mHeight = 0;
        std::string mLabel;
    };
    // The minor tick interval, the label interval, and whether only multiples of the label interval are
    // labelled.
    struct Intervals
    {
        float mMinor = 1.0f;
        float mLabel = 1.0f;
        bool mLabelsOnlyAtMultiples = false;
    };

    TimeRuler(const std::string& name, float maxValue, int rulerHeight, float defaultZoom);
    ~TimeRuler() override;
    // Throws CException on a missing or malformed attribute.
    static TimeRuler* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                             DeclarativeUI::SShared& context);
    // The attributes after the three of the constructor.
    void ReadRulerAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                             DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& e, float scale) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;

    void SetZoom(float factor);
    void ScrollBy(int dx);
    void NotifyZoom();
    void ResetZoomTo(float zoom);
    void SetMaxValue(float value);

    // The intervals for a scale of px pixels per unit and labels labelWidth wide.
    Intervals ChooseIntervals(float px, float labelWidth) const;
    // The ticks painted inside the horizontal clip [clipLeft, clipLeft + clipWidth) with labels of that width;
    // the count is bounded by the clip's width, whatever the maximum.
    std::vector<Tick> ComputeTicks(float clipLeft, float clipWidth, float labelWidth) const;
    // The label text of a time: whole, quarter or thousandth precision.
    static std::string TickLabel(float time);
    int GetRulerBandHeight() const;
    float GetLabelWidth() const;

    float mMaxValue = 0.0f;
    float mRulerRatio = 1.0f;
    int mRulerHeight = 0;
    int mBaseWidth = 0;
    float mZoom = 1.0f;
    float mAnchorFraction = 0.0f;
    int mAnchorPixel = 0;
    int mLastDragX = 0;
    int mLastDragY = 0;
    bool mZoomStarted = false;
    int mLastHeight = 0;
    int mLastWidth = 0;
    bool mDragging = false;
    bool mZoomReset = false;
    bool mAutoZoomReset = false;
    float mDefaultZoom = 1.0f;
    int mMaxZoom = 256;
    float mMinTimeInterval = -1.0f;
    bool mDisplayMouse = true;
    bool mTrackpadScroll = false;
    bool mTrackpadZoom = false;
    juce::Colour mMarkerTextColour {0xFFFFFFFFu};
    juce::Colour mMarkerLineColour {0xFFFFFFFFu};
    std::vector<float> mTickIntervals {0.125f, 0.25f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 100.0f, 500.0f, 1000.0f};
    bool mLastDragWasZoom = true;
    bool mInResize = false;
    bool mNotifying = false;
    DeclarativeUI::Signal<void(double, double)> mZoomChanged;
    DeclarativeUI::Signal<void()> mAutoZoomResetSignal;

private:
    // The pointer's x and y for a drag, as the display mouse setting measures them; false without a display
    // under the pointer.
    bool MeasureDrag(const juce::MouseEvent& e, int& x, int& y) const;
};
} // namespace JuceVelmoraLib
