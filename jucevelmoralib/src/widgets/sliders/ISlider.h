#pragma once

// The base view of every parameter-bound slider: the value logic (GUI value and parameter value, items,
// snapping to the display precision, value texts), the pointer and wheel handling, the reset glide and the
// hover fade. It paints nothing; views derive from it and composers join it with feature mixins.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/sliders/ISliderAttribute.h"

#include <rapidxml/rapidxml.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ISlider;

struct SliderSegment
{
    float mStart = 0.0f;
    float mEnd = 0.0f;
    float mMarker = 0.0f;
    float mStartAlpha = 1.0f;
    float mEndAlpha = 1.0f;
};

enum SliderMouseEventKind : int
{
    SliderMousePress = 0,
    SliderMouseRelease = 1,
    SliderMouseDrag = 2,
    SliderMouseDoubleClick = 3,
    SliderMouseWheelDrag = 4,
    SliderMouseEnterExit = 5,
    SliderMouseMove = 6
};

struct SliderOffsetResult
{
    float mValue = 0.0f;
    bool mReanchor = false;
};

// The automatic glide back to the reset value after a release.
class ISliderTimerReset : public juce::Timer
{
public:
    explicit ISliderTimerReset(ISlider* owner) : mOwner(owner) {}
    void timerCallback() override;
    // Starts the glide from the GUI value.
    void StartGlide(float fromGuiValue);

    ISlider* mOwner;
    int mDurationMs = 0;
    int mRemaining = 0;
    float mStartValue = 0.0f;
    // The interval of the last start, for tests.
    int mLastIntervalMs = 0;
};

class ISliderTimerHover : public juce::Timer
{
public:
    explicit ISliderTimerHover(ISlider* owner) : mOwner(owner) {}
    void timerCallback() override;
    void Restart(bool fadeIn);

    ISlider* mOwner;
    bool mFadeIn = false;
};

class ISlider : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public ISliderAttribute
{
public:
    using Node = rapidxml::xml_node<char>;

    ISlider(const std::string& name, const ISliderAttribute& attributes,
            DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds);
    ~ISlider() override;

    // ---- Reading the element ----
    static void ReadAttributes(const Node* node, DeclarativeUI::SShared& shared, ISliderAttribute& record);
    static SnapToPrecision ParseSnapToPrecision(const std::string& text);
    static DragReleasePos ParseDragReleasePos(const std::string& text, const std::string& elementName);
    static int ParseMouseModifiers(const std::string& text);
    static int ReadMouseModifiers(const std::string& attribute, const Node* node, const Node* style, int defaultBits,
                                  DeclarativeUI::SShared& shared);
    const AttributeTable& GetAttributeTable() const override;
    // The slider's own signals and slots, registered when first asked for; views chain to these.
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    // ---- Virtual slots of the views and composers ----
    virtual void SetParamIdxToPaint(std::uint64_t index);
    virtual bool IsBipolar(std::int32_t paramId) const;
    virtual juce::Rectangle<float> GetValueRect(float value, float thickness) const;
    virtual void DrawFill(juce::Graphics& g, float start, float length, juce::Colour colour, juce::Colour overlay,
                          bool symmetric);
    virtual void DrawRange(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay,
                           int flags);
    virtual void DrawMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                            std::int32_t paramId);
    virtual void RepaintRange(float a, float b);
    virtual void RepaintRanges(juce::Range<float> first, juce::Range<float> second);
    virtual void DrawSegment(juce::Graphics& g, const SliderSegment& segment, juce::Colour colour, juce::Colour overlay,
                             std::int32_t paramId);
    virtual void ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared);
    virtual bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);
    virtual bool HandleMouseWheel(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel,
                                  std::int32_t& paramId);
    virtual bool IsValueAreaActive() const;
    virtual float GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId);
    virtual SliderOffsetResult OffsetValue(float base, float offset, std::int32_t paramId);
    virtual float SetValue(float guiValue, std::int32_t paramId, const MappingTools::PotardMapper& mapper, bool fine);
    virtual bool IsMouseOverSlider() const;
    virtual std::string GetViewName() const;
    virtual std::string GetFeatureSetName() const;

    // ---- Values ----
    float SetDisplayedValue(float guiValue);
    float SetValueFor(float guiValue, std::int32_t paramId, bool allowOwnMapper, bool fine);
    float SetValueWithOffset(float guiValue, std::int32_t paramId);
    float GetMappedValue(std::int32_t paramId);
    std::string GetValueText(std::int32_t paramId, bool useItemNames, bool withUnit, int precision);
    // The GUI value of the parameter (1 - value when reversed).
    float GetGuiValue(std::int32_t paramId);
    // The id of the entry the slider currently addresses.
    std::int32_t GetCurrentId() const;
    std::int32_t GetPaintedParamId() const;
    // The own mapper when a "mapping" attribute was given, else the parameter's.
    MappingTools::PotardMapper GetMapperFor(std::int32_t paramId, bool allowOwnMapper);
    // Height over the height recorded when the children were loaded; 1 before that.
    float GetZoom() const;

    // ---- IViewControlled ----
    virtual void SetGhostValue(std::int32_t paramId, float value);
    void UpdateViewFromModel(std::int32_t paramId) override;
    std::string GetParamValueText(std::int32_t paramId) override;
    void SetParamIdAtIndex(int index, std::int32_t paramId) override;
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos) override;

    // ---- Interaction ----
    void BeginDrag(const juce::MouseEvent& e, std::int32_t paramId, float guiValue);
    // Runs the edit inside a gesture of the parameter of its own when none is open (wheel steps, double-click
    // resets); inside the open one otherwise.
    void EditInGesture(std::int32_t paramId, const std::function<void()>& edit);
    // Ends the press's gesture, if the host heard of it; with none open, the gesture of the entry given.
    void EndPressGesture(std::int32_t otherwise);
    void WheelStep(const juce::MouseEvent& e, float delta);
    float MouseDrag(const juce::MouseEvent& e, std::int32_t paramId, float guiValue, float step, bool apply,
                    bool restart);
    float GetMouseDiff(const juce::MouseEvent& e) const;
    float GetDragStep(const juce::MouseEvent& e, std::int32_t paramId);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;

    // Switches the pointer's unbounded movement on for a drag; tests replace it.
    static std::function<void(juce::MouseInputSource&)>& UnboundedMovementStarter();

    float mGuiOldValueNormalized = 0.0f;
    std::int32_t mDragParamId = -1;
    // The entry whose edit gesture the last press began, -1 once it ended. The host hears of it at its first
    // value, so a press that moves nothing (each press of a double-click) sends it no empty gesture.
    std::int32_t mGestureParamId = -1;
    bool mGestureBegun = false;
    // MIDI assignment took the last press: its release ends no gesture.
    bool mPressTakenByAssignment = false;
    float mDragStep = 0.0f;
    float mScreenAnchor = 0.0f;
    float mLocalAnchor = 0.0f;
    bool mIncrementalDrag = false;
    float mWheelDragOffset = 0.0f;
    bool mOutOfRange = false;
    float mSmoothWheelAccumulator = 0.0f;
    int mDragEventKind = SliderMouseDrag;
    float mGhostValue = -1.0f;
    float mPrecisionOffset = 0.0f;
    ISliderTimerReset mResetTimer {this};
    ISliderTimerHover mHoverTimer {this};
    float mHoverAmount = 0.0f;
    bool mDragDisabled = false;
    bool mDragging = false;
    int mReferenceHeight = 0;
    std::uint64_t mParamIdxToPaint = 0;
    float mDisplayedValue = -1.0f;
    int mDisplayState = 0;
    std::int32_t mTargetParamId = -1;
    int mReleaseThreshold = 4;
    DeclarativeUI::Signal<void(double, double)> mValueScaledChanged;
    DeclarativeUI::Signal<void(std::int32_t)> mMouseWheelMove;
    juce::Time mLastWheelEventTime;

    // Runs a toolkit callback's body; a standard exception is logged in "gui" and goes no further.
    template <class Body>
    void Guard(const char* callback, Body&& body) noexcept
    {
        Guarded(callback, std::forward<Body>(body));
    }

protected:
    bool IsAssigning();
    bool IsSliderEnabled() const;
    float AxisCoordinate(juce::Point<float> point) const;
    float ComponentLength() const;
};
} // namespace JuceVelmoraLib
