#pragma once

// The piano roll bound to a sequencer whose notes are ordinary float parameters: every step has N note slots,
// each with a pitch, length and velocity parameter, and one on/off parameter per step. Rows are pitches (row 0
// the highest); param 1 of a note is its pitch and param 2 its velocity. The edited note is reported as
// (step, slot). A length slot holds trunc(2L - 1) / 127 and reads back as (index + 1) * 0.5 steps.

#include "jucevelmoralib/src/widgets/rolls/PianoRoll.h"

namespace JuceVelmoraLib
{
// Where each group of roles starts in the role list.
struct ParamIndexTable
{
    std::int32_t isRunning = 0;
    std::int32_t currentStep = 1;
    std::int32_t inStep = 2;
    std::int32_t pitchStart = 3;
    std::int32_t lengthStart = 0;
    std::int32_t velocityStart = 0;
    std::int32_t stepStateStart = 0;
    std::int32_t trackLength = 0;
    std::int32_t onOff = 0;
    std::int32_t count = 0;

    static ParamIndexTable Make(int steps, int slots);
};

class PianoRollWithFloatParams : public PianoRoll
{
public:
    // "IsRunning", "PositionPointerCurrentStep", "PositionPointerInStep", the pitch, length and velocity slots,
    // the step on/off roles, "TrackLength", "OnOff".
    static std::vector<std::string> MakeRoleNames(int steps, int slots);

    // "pianoroll" with "param-type" "float".
    static PianoRollWithFloatParams* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                            DeclarativeUI::SShared& context);

    PianoRollWithFloatParams(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::string>& roleNames, const std::vector<std::int32_t>& paramIds,
                             const std::vector<std::string>& declaredNames, int rows, int steps, int slots, bool edit,
                             const ParamIndexTable& table);

    void ReadModel() override;
    void WriteSequenceToParams() override;
    void EmitEditedStepInfo() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    int GetMaxNoteValue() const override { return 128; }
    bool OffsetStepParam1(int row, int step, float delta) override;
    juce::Colour GetStepColour(float alpha) const override;
    virtual void ReadStepFromParams(int step);

    // (-1, -1) clears the edited note and the selection.
    void SetEditedNote(int step, int slot);
    void SetPitchReset(bool on) { mPitchReset = on; }

    int GetSlotCount() const { return mSlots; }
    PianoRollCell GetCurrentNote() const { return mCurrentNote; }

    static float LengthToSlotValue(float length);
    static float SlotIndexToLength(int index);

protected:
    // Reads the creator's common attributes after construction.
    static void ReadCreatorCounts(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style,
                                  DeclarativeUI::SShared& context, int& rows, int& steps, int& slots, bool& edit,
                                  int defaultSteps, int defaultSlots);
    std::int32_t Id(std::int32_t index) const { return mParamIds[static_cast<size_t>(index)]; }
    float ValueAt(std::int32_t index);
    int IndexAt(std::int32_t index);
    // Queues the write unless the parameter already holds that value; FlushPendingWrites sends the queue.
    void SetIfChanged(std::int32_t index, float value);
    void FlushPendingWrites();
    // trunc(items x value), within the items: the item a parameter with that many items reads.
    static int ItemIndexOf(int items, float value);
    void EmitCurrentNote(int row, int step);
    void ReadAllSteps();
    // Reads the step and keeps its column as read: the column an edit must change before the step is written.
    void ReadStep(int step);
    // The step's notes (lengths, and the velocities of the cells holding one) are those last read.
    bool ColumnAsRead(int step) const;
    void KeepColumnAsRead(int step);
    // The step's lengths, first values and second values, one a row, in that order.
    std::vector<float> StepColumn(int step) const;
    // The columns the step's notes reach over, at least its own.
    float StepReach(const std::vector<float>& column) const;

    ParamIndexTable mTable;
    int mSlots = 1;
    PianoRollCell mCurrentNote;
    // The grids' columns as the parameters last gave them. A step may hold what no row shows (a pitch above the
    // rows, a slot past the column's limit): only a column an edit changed is written.
    StepGrid mStateAsRead;
    StepGrid mParam2AsRead;
    int mRowsPlusOne = 0;
    int mLastRow = 0;
    bool mPitchReset = true;
    struct PendingWrite
    {
        std::int32_t id;
        float value;
    };
    std::vector<PendingWrite> mPendingWrites;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t, std::int32_t)>> mCurrentNoteChanged;
};
} // namespace JuceVelmoraLib
