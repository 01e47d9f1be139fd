#pragma once

// The scrolling and zooming container: one child, the attached component, is shown inside a viewport; the
// user scrolls it by dragging, the wheel, the scrollbars or the keys and zooms it (its width, with Shift its
// height) by Ctrl-dragging or with two zoom buttons. It can stretch the attached component to its width,
// size itself to it, reports "IsScrolling" and offers slots for scrolling from elsewhere. A ZoomableHeader
// stays on one edge of such a container while the content scrolls along the other axis.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/containers/VelmoraViewport.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class Button;
class ZoomableHeader;

class ZoomableComponent : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public juce::MultiTimer,
                          public VelmoraViewport::IListener
{
public:
    enum TimerId : int
    {
        kScrollQuietTimer = 0,
        kAutoScrollTimer = 1
    };
    static constexpr int kScrollQuietMs = 500;
    static constexpr int kAutoScrollDelayMs = 500;
    static constexpr int kAutoScrollPeriodMs = 20;

    ZoomableComponent(const std::string& name, const std::string& attachedName, bool zooming, bool stretchWidth,
                      bool buttonCombos, bool useKeyboard);
    ~ZoomableComponent() override;

    static ZoomableComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context);
    using ADrawable::InitFromXML;
    void InitFromXML(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context,
                     const rapidxml::xml_node<char>* style);

    virtual void ScrollBy(int axis, int delta);
    virtual void AutoScroll(int x, int y, int border, int speed);
    void FitToAttachedComponent();
    void ChildDraggedY(int y);
    void ZoomAroundPoint(int axis, float factor, juce::Point<int> anchor);
    void SetScrollbarWidth(int width);
    int GetScrollbarWidth() const;
    void AddHeader(ZoomableHeader* header);
    void RemoveHeader(ZoomableHeader* header);

    const AttributeTable& GetAttributeTable() const override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    void setVisible(bool shouldBeVisible) override;
    void ShowingChanged(bool showing) override;
    void NewOpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    // The named children (the attached component among them) follow the new scale, then the container fits.
    void UpdateAfterScaleChange() override;
    void RenderOpenGL(juce::Point<int> offset) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;
    void timerCallback(int timerId) override;
    void OnVisibleAreaChanged(const juce::Rectangle<int>& area) override;

    VelmoraViewport& GetViewport() { return mViewport; }
    DeclarativeUI::SmartComponent* GetAttached() const { return mAttached; }
    // Gives a wheel move over an overlay to the container's attached component, or else to the overlay's parent.
    static void ForwardWheel(ZoomableComponent* container, juce::Component& overlay, const juce::MouseEvent& event,
                             const juce::MouseWheelDetails& wheel);
    juce::Point<float> GetScrollProportion() const { return mScrollProportion; }
    int GetAutoScrollStep() const { return mAutoScrollStep; }
    bool IsZoomDragging() const { return mZoomDragging; }

    bool mZooming = true;
    bool mStretchWidth = false;
    bool mButtonCombos = true;
    bool mScrollXOnDrag = true;
    bool mUseKeyboard = true;
    bool mForceScrollToEnd = false;
    bool mResizeOnlyOnScaleChange = false;
    bool mAdaptToChildrenHeight = false;
    bool mAdaptToChildrenWidth = false;
    int mMaxHeight = 0;
    int mMaxWidth = 0;
    int mAutoScrollMode = 1;
    juce::Point<int> mDefaultScroll;

private:
    void ApplyZoom(float factor, int anchorX);
    void UpdateScrollProportion();
    void SetViewPositionProportionately(double x, double y);
    void ApplyScrollbarThickness(int thickness);

    VelmoraViewport mViewport;
    std::string mAttachedName;
    DeclarativeUI::SmartComponent* mAttached = nullptr;
    bool mZoomDragging = false;
    juce::Point<float> mMouseDownScreenPos;
    juce::Point<int> mLastDragPos {-1, -1};
    juce::Point<float> mScrollProportion;
    float mLastScale = 0.0f;
    int mAutoScrollStep = 0;
    Button* mZoomInButton = nullptr;
    Button* mZoomOutButton = nullptr;
    double mAspectRatio = -1.0;
    double mLastAspectRatio = -1.0;
    double mScrollbarWidth = 5.0;
    bool mScrolling = false;
    DeclarativeUI::Signal<void(std::int32_t)> mIsScrollingSignal;
    std::vector<ZoomableHeader*> mHeaders;
};

class ZoomableHeader : public DeclarativeUI::SmartComponent, public VelmoraViewport::IListener
{
public:
    enum Edge : int
    {
        Top = 1,
        Bottom = 2,
        Left = 4,
        Right = 8
    };

    explicit ZoomableHeader(const std::string& name);
    ~ZoomableHeader() override;
    static ZoomableHeader* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void OnVisibleAreaChanged(const juce::Rectangle<int>& area) override;
    int GetFixedEdge() const { return mFixedEdge; }
    // Called by a container going away before its headers.
    void ForgetZoomable() { mZoomable = nullptr; }

    int mFixedEdge = 0;

private:
    juce::Point<int> mDesignedPosition;
    juce::Point<int> mDesignedSize;
    ZoomableComponent* mZoomable = nullptr;
};
} // namespace JuceVelmoraLib
