#pragma once

// The "joystick" element: an X/Y pad on two parameters, the first X and the second Y. It shows one frame of a
// strip whose frames form a square grid (optionally turned by 45 degrees) chosen from the two values; a drag
// moves both values by the pointer's offset from the press point, a double click centres both.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/PotardMapper.h"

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

struct JoystickSettings
{
    std::string mImage;
    std::int32_t mFrameCount = 0;
    bool mHasMapping = false;
    MappingTools::PotardMapper mMapper;
    std::int32_t mPrecision = -1;
    bool mRotate = false;
};

class Joystick : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // Throws CException on a bad description, also for fewer than two parameters.
    static Joystick* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                            DeclarativeUI::SShared& context);
    static JoystickSettings ReadSettings(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);

    Joystick(const std::string& name, const JoystickSettings& settings,
             DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds);
    ~Joystick() override;

    // The 1-based strip frame of the two values.
    std::int32_t ComputeFrame(float x, float y) const;
    // Turns a pointer offset into value steps before it is divided by the sensitivity.
    virtual void TransformOffset(float& x, float& y) const;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void SetSizeFromImage(const std::string& role) override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    std::string GetParamValueText(std::int32_t paramId) override;
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos) override;
    const AttributeTable& GetAttributeTable() const override;

    std::int32_t GetFrameCount() const { return mFrameCount; }
    std::int32_t GetCurrentFrame() const { return mCurrentFrame; }
    bool IsGestureOpen() const { return mGestureOpen; }

private:
    bool IsAssigning() const;
    void EndGesture();

    std::int32_t mFrameCount = 0;
    float mGuiOldValueNormalizedX = 0.5f;
    float mGuiOldValueNormalizedY = 0.5f;
    std::int32_t mCurrentFrame = 1;
    std::vector<std::int32_t> mParamIds;
    MappingTools::PotardMapper mMapperX;
    MappingTools::PotardMapper mMapperY;
    bool mRotate = false;
    bool mGestureOpen = false;
};
} // namespace JuceVelmoraLib
