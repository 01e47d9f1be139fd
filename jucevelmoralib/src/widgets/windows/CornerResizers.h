#pragma once

// Handles in the bottom-right corner of a component that change its size when dragged: the scale handle zooms
// the whole GUI within a minimum scale and its unscaled size, then switches to the declared resolution nearest
// to the new width; the resizable handle resizes its parent freely, vertically, horizontally or keeping the
// aspect ratio. Both stay in the parent's corner and keep the parent within the screens below its top.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class IGuiBuilder;
}
class IWindowResizer;

struct SizeLimits
{
    std::int32_t mMinWidth = 0;
    std::int32_t mMaxWidth = 0x3FFFFFFF;
    std::int32_t mMinHeight = 0;
    std::int32_t mMaxHeight = 0x3FFFFFFF;
    // Width over height; 0 leaves the shape free.
    double mAspectRatio = 0.0;
};

// The proposed bounds limited to the sizes and, with an aspect ratio, brought to it; the position is kept.
juce::Rectangle<int> ConstrainBounds(const SizeLimits& limits, juce::Rectangle<int> proposed,
                                     juce::Rectangle<int> current);
// The screen height left below the component's top edge over the union of the displays' user areas; empty
// when there is no display or no room.
std::optional<int> ScreenRoomBelow(const juce::Component& component);

class ScaleCornerComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr float kDefaultMinScale = 0.25f;

    ScaleCornerComponent(const std::string& name, DeclarativeUI::IGuiBuilder* builder);
    ~ScaleCornerComponent() override;

    static ScaleCornerComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                        DeclarativeUI::SShared& context, DeclarativeUI::IGuiBuilder* builder);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;

    // The declared resolution nearest to the parent's width, widened by the resizers that are on; empty
    // without a reference width or resolutions.
    std::optional<size_t> NearestResolution() const;

    const SizeLimits& GetLimits() const { return mLimits; }
    float GetReferenceWidth() const { return mReferenceWidth; }
    const std::vector<IWindowResizer*>& GetResizers() const { return mResizers; }

    std::vector<std::string> mResizerNames;
    float mMinScale = kDefaultMinScale;

private:
    void FindResizers();
    DeclarativeUI::SmartComponent* GetSmartParent() const;

    std::vector<IWindowResizer*> mResizers;
    DeclarativeUI::IGuiBuilder* mBuilder = nullptr;
    SizeLimits mLimits;
    juce::Rectangle<float> mDragStartBounds;
    float mReferenceWidth = 0.0f;
    bool mDragging = false;
};

class ResizableCornerComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    ResizableCornerComponent(const std::string& name, bool uniform, bool vertical, bool horizontal);
    ~ResizableCornerComponent() override;

    static ResizableCornerComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                            DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;

    const SizeLimits& GetLimits() const { return mLimits; }

    bool mUniform = false;
    bool mVertical = false;
    bool mHorizontal = false;
    std::int32_t mMinWidth = 0;
    std::int32_t mMinHeight = 0;
    std::int32_t mMaxHeight = 0x3FFFFFFF;

private:
    DeclarativeUI::SmartComponent* GetSmartParent() const;

    juce::Rectangle<int> mDragStartBounds;
    SizeLimits mLimits;
    bool mDragging = false;
};
} // namespace JuceVelmoraLib
