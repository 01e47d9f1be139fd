#pragma once

// The editor of a three-band compressor with a lower and an upper threshold per band: the bands side by side,
// each threshold a horizontal handle over a level grid, each ratio shown as the grid compressed or stretched in
// the area beyond its handle. Dragging a handle moves its threshold (the lower never above the upper),
// dragging the area beyond it changes its ratio, a double click resets either. Painted in software.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/PotardMapper.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
struct ParametersAttributes;
class SShared;
} // namespace DeclarativeUI

namespace KxCommon
{
class MultiBandCompScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    using Node = rapidxml::xml_node<char>;
    static constexpr int kLowOnOff = 12;
    static constexpr int kHighOnOff = 13;
    static constexpr int kMode = 14;
    // The hovered role when nothing is hovered.
    static constexpr int kNone = 12;
    static const std::vector<std::string>& Roles();
    static int ThresholdRole(int band, int side) { return 4 * band + 2 * side; }
    static int RatioRole(int band, int side) { return 4 * band + 2 * side + 1; }

    static MultiBandCompScreen* Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context);
    MultiBandCompScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);
    ~MultiBandCompScreen() override;

    void LayoutChildren() override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // The value through the parameter's own knob mapping, at the mapping's precision.
    std::string GetParamValueText(std::int32_t paramId) override;
    // The hovered parameter's entry, none while nothing is hovered.
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    // The mouse handlers' bodies, in pixels of the component.
    void HoverAt(float x, float y);
    void PressAt(float x, float y);
    void DragTo(int x, int y, bool rightButton);
    void Release();
    void ResetHovered();

    int GetHovered() const { return mHovered; }
    juce::Rectangle<float> GetHandle(int band, int side) const { return mHandles[band][side]; }
    bool IsBandOn(int band);
    bool IsModeOn();
    const MappingTools::PotardMapper& GetDisplayMapping() const { return mDisplayMapping; }
    juce::Colour GetAlphaColour() const { return mAlphaColour; }
    // The levels of the grid lines over that range, a multiple of ten each.
    static std::vector<float> GridLevels(float minimum, float maximum);

private:
    std::int32_t RoleId(int role) const;
    float RoleValue(int role);
    bool Hidden(int role);
    void SetRole(int role, float value);
    void ApplyPairRule(int thresholdRole, float value);
    MappingTools::PotardMapper MappingOf(int role);
    juce::Colour BlendColour() const;
    juce::Colour BorderColour() const;
    void DrawGrid(juce::Graphics& g, const MappingTools::PotardMapper& mapping, juce::Rectangle<float> area,
                  float thickness) const;

    int mHovered = kNone;
    std::array<std::array<juce::Rectangle<float>, 2>, 3> mHandles {};
    juce::Point<float> mPress;
    float mPressValue = 0.0f;
    juce::Colour mAlphaColour {SmartComponent::kUnsetColour};
    MappingTools::PotardMapper mAboveRatioMapping;
    MappingTools::PotardMapper mBelowRatioMapping;
    MappingTools::PotardMapper mThresholdMapping;
    MappingTools::PotardMapper mDisplayMapping;
    std::int32_t mEditing = -1;
};
} // namespace KxCommon
} // namespace JuceVelmoraLib
