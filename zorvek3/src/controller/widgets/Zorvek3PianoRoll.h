#pragma once

// The step-sequence editor: the float-parameter piano roll with the product's own look (rounded cells, note
// bodies with an accent fill), a "DrawSteps" slot that hides or shows the notes, a step refresh that gives
// the step's velocity to every row of its column, and a "WaitingForKey" signal (1 while the pattern is on but
// waits for a held key, 0 otherwise) for a hint shown beside the roll, not over its cells.

#include "jucevelmoralib/src/graphics/ShapeTables.h"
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
    std::vector<juce::Rectangle<int>> PlaybackAreas() const override;
    void ReadStepFromParams(int step) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void InitAfterAllGUILoaded(JuceVelmoraLib::BasicShared& context) override;

    void SetDrawSteps(bool on);
    bool GetDrawSteps() const { return mDrawSteps; }
    // The pattern is on but plays only while a key is held.
    bool IsWaitingForKey() const { return mOnOff && !mIsRunning; }
    // The cells' kept shapes: those made and the fills made through them.
    const JuceVelmoraLib::ShapeTables& CellShapes() const { return mCellShapes; }

    static constexpr juce::uint32 kEditedOutlineColour = 0xFFDADADA;
    static constexpr juce::uint32 kOutlineColour = 0xFF898989;
    static constexpr juce::uint32 kCellColour = 0xFF535353;
    static constexpr juce::uint32 kBlackKeyCellColour = 0xFF353535;
    static constexpr juce::uint32 kNoteBodyColour = 0xFF181818;
    static constexpr juce::uint32 kAccentColour = 0xFF51FFC2;

private:
    void EmitWaitingForKey(bool always);
    void ShowNoteAboveTheRows(int step);
    // The empty cells under everything, those the clip reaches: a repaint of one step fills its column's cells,
    // not all of them.
    void PaintCells(juce::Graphics& g, float cw, float rh, float gs) const;

    // The cells' shapes, made once for the roll's size and the window's transform.
    mutable JuceVelmoraLib::ShapeTables mCellShapes;
    bool mDrawSteps = true;
    int mWaitingShown = -1;
    JuceVelmoraLib::DeclarativeUI::Signal<void(std::int32_t)> mWaitingForKey;
};
} // namespace Zorvek3
