#pragma once

// The "scales" element: twelve toggle buttons, one per pitch class, show and edit the pitch classes of the current
// scale, kept as a 12-bit mask in "user-scale-data"; twelve optional weight bars show and edit a weight per pitch
// class. An optional "scale-preset" chooses a named scale from the built-in table; editing by hand switches it to
// its last value, the custom scale.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class ButtonBase;
class SoftBar;

struct NamedScale
{
    std::string_view name;
    std::uint16_t mask;
    std::array<std::uint8_t, 12> weights;
};

// The built-in scales, in table order.
const std::vector<NamedScale>& BuiltInScales();
// The entry of that name; null when there is none.
const NamedScale* FindBuiltInScale(std::string_view name);

class Scales : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlledWithParamList,
               public DeclarativeUI::ISmartComponentListener
{
public:
    enum Role
    {
        kUserScaleData = 0,
        kScalePreset,
        kRoleCount
    };
    static const std::vector<std::string>& RoleNames();
    static DeclarativeUI::SmartComponent* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                 DeclarativeUI::SShared& context);
    // Throws CException for an unbound or wrongly sized mask parameter, or an unknown scale name.
    Scales(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
           const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames,
           const std::vector<std::string>& scalesToUse);
    ~Scales() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    void WriteMask();
    std::uint16_t Mask() const;

    const std::array<std::uint8_t, 12>& GetCustomWeights() const { return mCustomWeights; }
    const std::vector<const NamedScale*>& GetScaleList() const { return mScaleList; }
    ButtonBase* GetButton(int k) const { return mButtons[static_cast<size_t>(k)]; }

private:
    bool HasRole(int role) const
    {
        return mParamIds.size() > static_cast<size_t>(role) && mParamIds[static_cast<size_t>(role)] != -1;
    }
    std::int32_t RoleId(int role) const { return mParamIds[static_cast<size_t>(role)]; }
    int ButtonIndex(const DeclarativeUI::SmartComponent* component) const;
    int SliderIndex(const DeclarativeUI::SmartComponent* component) const;
    // The chosen preset entry, or null for the custom scale (or no preset parameter).
    const NamedScale* ChosenScale();
    void SetButtons(std::uint16_t mask, bool includeC);
    void ReadCustomWeight(int k);
    void HandleRole(int role);

    std::array<ButtonBase*, 12> mButtons {};
    std::vector<SoftBar*> mWeightSliders;
    std::array<std::uint8_t, 12> mPitchClassOn {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<std::uint8_t, 12> mCustomWeights {};
    std::vector<const NamedScale*> mScaleList;
    std::vector<std::string> mScaleNames;
    float mCustomValue = 1.0f;
};
} // namespace JuceVelmoraLib
