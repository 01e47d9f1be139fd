#pragma once

// The rhythmic pattern editor ("rhythmic-pattern-editor"): up to 16 on/off steps kept in a 17-byte data
// parameter (byte 0 the active length, then one byte per step) and the active length in a discrete parameter.
// The steps are the toggle buttons among its descendants; only those inside the length are enabled.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Button;

namespace DeclarativeUI
{
class SShared;
}

class RhythmicPatternEditor : public DeclarativeUI::SmartComponent,
                              public DeclarativeUI::IViewControlledWithParamList,
                              public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr size_t kPatternSize = 17;
    static constexpr size_t kMaxSteps = 16;
    enum Role
    {
        kPattern,
        kLength
    };

    static RhythmicPatternEditor* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                         DeclarativeUI::SShared& context);
    // Throws CException for a pattern that is not data, a length that is not discrete or not integer.
    RhythmicPatternEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<std::int32_t>& ids, const std::vector<std::string>& declaredNames);
    ~RhythmicPatternEditor() override;

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    const std::array<std::uint8_t, kPatternSize>& GetPattern() const { return mPattern; }
    const std::vector<Button*>& GetButtons() const { return mButtons; }

private:
    void CollectButtons(DeclarativeUI::SmartComponent& parent);
    void WritePattern();

    std::vector<Button*> mButtons;
    std::vector<std::uint8_t> mLengths;
    std::array<std::uint8_t, kPatternSize> mPattern {};
};
} // namespace JuceVelmoraLib
