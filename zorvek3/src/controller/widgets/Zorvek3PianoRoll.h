#pragma once

// The step-sequence editor: the float-parameter piano roll with the product's own look (rounded cells, note
// bodies with an accent fill), a "DrawSteps" slot that hides or shows the notes, and a step refresh that gives
// the step's velocity to every row of its column.

#include "jucevelmoralib/src/widgets/rolls/PianoRollWithFloatParams.h"

namespace Zorvek3
{
class Zorvek3PianoRoll : public JuceVelmoraLib::PianoRollWithFloatParams
{
public:
    // "zorvek3-pianoroll"; throws CException on a bad description.
    static Zorvek3PianoRoll* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                    JuceVelmoraLib::DeclarativeUI::SShared& context);

    Zorvek3PianoRoll(const std::string& name, JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::string>& roleNames, const std::vector<std::int32_t>& paramIds,
                     const std::vector<std::string>& declaredNames, int rows, int steps, int slots, bool edit,
                     const JuceVelmoraLib::ParamIndexTable& table);

    void PaintComponent(juce::Graphics& g) override;
    void ReadStepFromParams(int step) override;

    void SetDrawSteps(bool on);
    bool GetDrawSteps() const { return mDrawSteps; }
    // The step the running pattern plays, from the position parameter; -1 while it does not play.
    int PlayingStep() const;

    static constexpr juce::uint32 kEditedOutlineColour = 0xFFDADADA;
    static constexpr juce::uint32 kOutlineColour = 0xFF898989;
    static constexpr juce::uint32 kCellColour = 0xFF535353;
    static constexpr juce::uint32 kBlackKeyCellColour = 0xFF353535;
    static constexpr juce::uint32 kNoteBodyColour = 0xFF181818;
    static constexpr juce::uint32 kAccentColour = 0xFF51FFC2;
    static constexpr juce::uint32 kHintBackColour = 0xC01A1C20;
    static constexpr float kPlayingStepAlpha = 0.25f;
    // The positions the sequencer's position parameter spans (its pattern holds up to 64 steps).
    static constexpr int kPositionCount = 64;
    // Shown while the pattern is on and no key is held.
    static constexpr const char* kWaitingHint = "Hold a key to play the pattern";

private:
    bool mDrawSteps = true;
};
} // namespace Zorvek3
