#pragma once

// Widgets that set two parameters at once from a point in a rectangle (X the first parameter, Y the second,
// growing upwards): the pad that moves its pin child, the free-standing pin that places itself inside its
// parent and can glide there, and the round vocal filter pad whose point stays inside its circle.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

// A value of 0..1 from a ratio: non-finite values give 0.
float ClampUnit(float value);

// The declared parameters are taken by their titles: "XYPad X", "XYPad Y" and the optional "XYPad Lock".
class XYPad : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    static const std::vector<std::string>& SupportedNames();

    XYPad(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
          const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames);
    ~XYPad() override;
    // Throws CException with fewer than two parameters.
    static XYPad* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                         DeclarativeUI::SShared& context);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // Throws CException without the pin child.
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    juce::Point<int> GetPopupPosition() const override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // The values of a position in the pad, each limited to 0..1.
    virtual juce::Point<float> PositionToValues(juce::Point<float> position) const;
    void MoveToPosition(juce::Point<float> position);
    void PlacePin();
    bool IsOverPin(juce::Point<float> position) const;
    void SetPinHovered(bool hovered);
    void HidePinIfUnlocked();
    void SetForceLock(bool forceLock);

    bool mJumpToMouse = true;
    bool mForceLock = true;
    bool mPinGrabbed = false;
    bool mPinHovered = false;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mPin;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mPinHover;

private:
    bool HasLock() const;
    float LockValue();
    void EndGesture();

    bool mGestureOpen = false;
};

class XYParameterPin : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::IViewControlled,
                       public DeclarativeUI::ISmartComponentListener,
                       private juce::Timer
{
public:
    // Steady-clock nanoseconds; tests give their own.
    using Clock = std::function<std::int64_t()>;

    XYParameterPin(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<std::int32_t>& paramIds);
    ~XYParameterPin() override;
    static XYParameterPin* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void parentSizeChanged() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    juce::Point<int> GetPopupPosition() const override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos) override;
    void onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void Place(bool glide);
    // One step of the glide, as the 20 ms timer makes it.
    void timerCallback() override;
    bool IsGliding() const { return isTimerRunning(); }

    // "time-ms", below 0 counted as 0.
    int mGlideTimeMs = 0;
    bool mResetFromParent = false;
    Clock mClock;

private:
    void EndGesture();

    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mParent;
    bool mListening = false;
    float mX = 0.0f;
    float mY = 0.0f;
    juce::Point<int> mGlideStart;
    juce::Point<int> mGlideTarget;
    std::int64_t mGlideStartTime = 0;
    juce::Point<int> mDownPosition;
    bool mPlacedOnce = false;
    bool mGestureOpen = false;
};

class VocalFilterComponentXY : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    VocalFilterComponentXY(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds);
    static VocalFilterComponentXY* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                          DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void ResetAllToDefault(bool notify) override;
    // The "initcurrentxy" slot.
    void InitCurrentXY();

    // The point, Y measured downwards.
    float mX = 0.5f;
    float mY = 0.5f;
    bool mDragging = false;
    int mReferenceHeight = 0;
    // Answers whether a preset is loading; none counts as not loading.
    std::function<bool()> mIsPresetLoading;

private:
    void EndGesture();
    bool mGestureOpen = false;
};
} // namespace JuceVelmoraLib
