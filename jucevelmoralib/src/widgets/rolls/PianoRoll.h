#pragma once

// The "pianoroll" element: a grid step editor of rows (pitches or tracks) by steps, in which a cell is empty or
// the start of a note with a length in steps. Two per-cell values travel with each note. The sequence lives in
// data parameters of one float per cell; further roles carry the playback position, the run state, per-row
// track lengths and an on/off switch. Edits by mouse and keys are written back when they are finished, and the
// edited note is reported through named signals.
//
// The grids, edit state, selection, attributes and colours are protected: the rolls built on this one read and
// change them directly.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

// One per-cell table, row-major: cell (r, s) is entry r * steps + s.
struct StepGrid
{
    std::vector<float> values;
    std::uint32_t rows = 0;
    std::uint32_t steps = 0;

    void Resize(std::uint32_t r, std::uint32_t s, float fill);
    bool Contains(int row, int step) const
    {
        return row >= 0 && step >= 0 && static_cast<std::uint32_t>(row) < rows &&
               static_cast<std::uint32_t>(step) < steps;
    }
    float& At(int row, int step) { return values[static_cast<size_t>(row) * steps + static_cast<size_t>(step)]; }
    float At(int row, int step) const { return values[static_cast<size_t>(row) * steps + static_cast<size_t>(step)]; }
    // 0 outside the grid.
    float Get(int row, int step) const { return Contains(row, step) ? At(row, step) : 0.0f; }
    std::size_t ByteSize() const { return values.size() * sizeof(float); }
    // Copies at most the grid's size; the rest keeps its values.
    void CopyFrom(const void* data, std::size_t length);
};

struct PianoRollCell
{
    int row = -1;
    int step = -1;
    friend bool operator==(const PianoRollCell&, const PianoRollCell&) = default;
};

class PianoRoll : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role
    {
        kIsRunning = 0,
        kCurrentStep,
        kInStep,
        kSequencerState,
        kParam1State,
        kParam2State,
        kTrackLength,
        kPolyrhythm,
        kOnOff,
        kRoleCount
    };
    enum HoverMode
    {
        kNone = 0,
        kStartEdge,
        kEndEdge,
        kMove,
        kTrackLengthDrag,
        kParam1Drag,
        kParam2Drag,
        kRectangle,
        kFreeDraw
    };
    enum ValueKind
    {
        kLength,
        kParam1,
        kParam2
    };
    struct EditState
    {
        int editedRow = -1;
        int editedStep = -1;
        int stepDelta = 0;
        int lengthDelta = 0;
        int rowDelta = 0;
        float initialLength = 0.0f;
        float editedLength = 0.0f;
    };
    struct RubberRect
    {
        int step = 0;
        int row = 0;
        int width = 0;
        int height = 0;
    };

    static const std::vector<std::string>& RoleNames();

    // "pianoroll": a PianoRoll, or with "param-type" "float" a PianoRollWithFloatParams.
    static DeclarativeUI::SmartComponent* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                 DeclarativeUI::SShared& context);

    // Orders the declared roles, checks the parameters and sizes the grids; throws CException.
    PianoRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames, int rows,
              int steps, bool edit);
    ~PianoRoll() override;

    // Rows and steps of at least 1, as every creator requires.
    static void CheckCounts(int rows, int steps, int columnLimit);

    // The attributes common to every roll; throws CException on contradictory ones.
    void ReadAttributes(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style,
                        DeclarativeUI::SShared& context);

    virtual void WriteSequenceToParams();
    virtual void EmitEditedStepInfo();
    virtual int GetMaxNoteValue() const { return 127; }
    virtual bool OffsetStepParam1(int row, int step, float delta);
    virtual juce::Colour GetStepColour(float alpha) const;

    // Shows every bound parameter as it is, writing nothing; the creators call it once the attributes are read.
    virtual void ReadModel();

    void UpdateViewFromModel(std::int32_t paramId) override;
    void Show() override;
    void PaintComponent(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

    void SetEditedStepValue(ValueKind kind, float value);

    // ---- note operations: true when something may have changed ----
    int FindNoteStart(int row, int step) const;
    int FindNoteStartAtPosition(float row, float position) const;
    bool AddNote(int row, int step);
    bool RemoveNote(int row, int step, bool updateSelection);
    bool MoveNoteStart(int row, int from, int to);
    bool SetNoteEnd(int row, int start, int end);
    bool SetNoteEndHalfSteps(int row, int start, float endPosition);
    bool MoveNote(int row, int step, int newRow, int newStep, bool copy, float length);
    bool SetTrackLength(int row, std::uint32_t length);
    bool OffsetStepParam2(int row, int step, float delta);
    void SelectRect(int step, int row, int width, int height);

    // ---- geometry ----
    PianoRollCell CellAt(float x, float y) const;
    std::pair<float, float> PositionAt(float x, float y) const;
    void UpdateHoverMode(float x, float y, bool shift);

    // Draws one note at (x, y) of length L columns.
    void DrawStep(float x, float y, float length, float cw, juce::Graphics& g, float rh, const std::string& text,
                  float alpha, juce::Justification justification) const;

    // ---- read access for tests and owners ----
    int GetRows() const { return static_cast<int>(mRows); }
    int GetSteps() const { return static_cast<int>(mSteps); }
    const StepGrid& GetStateGrid() const { return mState; }
    const StepGrid& GetParam1Grid() const { return mParam1; }
    const StepGrid& GetParam2Grid() const { return mParam2; }
    const std::vector<float>& GetTrackLengths() const { return mTrackLengths; }
    const std::vector<float>& GetCurrentSteps() const { return mCurrentSteps; }
    const std::vector<PianoRollCell>& GetSelection() const { return mSelection; }
    const EditState& GetEditState() const { return mEdit; }
    int GetMode() const { return mMode; }
    bool IsOn() const { return mOnOff; }
    bool IsRunning() const { return mIsRunning; }
    PianoRollCell GetSelectedCell() const { return mSelectedCell; }

    // The name of MIDI note n: "C-2" for 0, "C3" for 60, "G8" for 127.
    static std::string NoteName(int note);

protected:
    struct DerivedTag
    {};
    // For rolls with their own role list: the grids stay unsized and nothing is checked.
    PianoRoll(DerivedTag, const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<std::string>& supportedNames, const std::vector<std::int32_t>& paramIds,
              const std::vector<std::string>& declaredNames, int rows, int steps, bool edit);

    bool HasRole(int role) const
    {
        return mParamIds.size() > static_cast<size_t>(role) && mParamIds[static_cast<size_t>(role)] != -1;
    }
    std::int32_t RoleId(int role) const { return mParamIds[static_cast<size_t>(role)]; }
    bool Param1Bound() const { return HasRole(kParam1State); }
    bool Param2Bound() const { return HasRole(kParam2State); }
    bool ColumnLimitApplies() const { return mMaxStepsPerColumn < static_cast<int>(mRows); }
    int ColumnCount(int step) const;
    void ClearCell(int row, int step);
    void MoveFocus(int row, int step);
    void ResetEditState() { mEdit = EditState {}; }
    float Length(int row, int step) const { return mState.Get(row, step); }
    bool IsSelected(int row, int step) const;
    // A finite track length limited to 0..S; anything else reads as S.
    float SafeTrackLength(float value) const;
    void HandleRoleChange(int role);
    // Marks for repainting the columns from step on, across reach steps, with their grid lines.
    void RepaintSteps(int step, float reach);
    // What the play position draws: the playback lines, one a row; nothing while the sequencer does not run.
    virtual std::vector<juce::Rectangle<int>> PlaybackAreas() const;
    void WriteGrid(int role, const StepGrid& grid);
    void WriteTrackLength();
    // The group edits of the release: the selected notes lifted and placed, or extended within their row.
    bool MoveSelection(int stepDelta, int rowDelta, bool copy, const std::vector<float>& lengths);
    bool ResizeSelectionEnd(const std::vector<float>& lengths);
    // The room a selected note has in its row: the start of the next unselected-or-selected note, or S.
    int NextNoteStart(int row, int after) const;
    int PreviousNoteEnd(int row, int before) const;
    juce::MouseCursor CursorFor(int mode) const;

    std::uint32_t mRows = 0;
    std::uint32_t mSteps = 0;
    bool mEditFlag = false;
    StepGrid mState;
    StepGrid mParam1;
    StepGrid mParam2;
    std::vector<float> mTrackLengths;
    std::vector<float> mCurrentSteps;
    std::vector<float> mInStepPositions;
    bool mIsRunning = false;
    bool mOnOff = true;
    bool mPolyrhythm = false;
    EditState mEdit;
    PianoRollCell mSelectedCell;
    PianoRollCell mHoveredCell;
    std::vector<PianoRollCell> mSelection;
    RubberRect mRubberRect;
    float mParam1DragAnchor = -1.0f;
    float mParam2DragAnchor = -1.0f;
    int mMode = kNone;
    juce::Point<int> mMouseDownScreenPosition;

    // ---- attributes ----
    juce::Colour mBgDark {0xFF4C4C4Cu};
    juce::Colour mBgLight {0xFF545454u};
    juce::Colour mInactiveColour {0xFF404040u};
    juce::Colour mLinesColour {0xFF404040u};
    juce::Colour mStepsColour {0xFF202020u};
    juce::Colour mEditedNoteColour {0xFFFFFFFFu};
    juce::Colour mTrackLengthColour {0xFFFFFFFFu};
    juce::Colour mPlaybackLineColour {0xFFFF4040u};
    bool mEnableStepEdit = true;
    bool mShowParamInStep = false;
    bool mShowSelectedStep = true;
    bool mShowParam1AsNote = false;
    bool mShowParam2AsVelocity = false;
    bool mResetParam2 = true;
    float mParam1Default = 0.0f;
    float mParam2Default = 0.0f;
    float mParam1Sensitivity = 0.004f;
    float mParam2Sensitivity = 0.004f;
    bool mColorKeyRows = false;
    int mColorKeyRowsOffset = 0;
    bool mMultiSelect = false;
    bool mFreeDraw = false;
    bool mEnableDragTopStep = true;
    bool mHalfSteps = false;
    int mMaxStepsPerColumn = 0;
    bool mEnableDelKey = false;
    bool mEnableSelectAll = false;
    bool mEnableNotesResizing = true;

    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mEditedNoteOn;
    std::unique_ptr<DeclarativeUI::Signal<void(double)>> mEditedLength;
    std::unique_ptr<DeclarativeUI::Signal<void(double)>> mEditedParam1;
    std::unique_ptr<DeclarativeUI::Signal<void(double)>> mEditedParam2;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mEditedStepInfo;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mCurrentStepChanged;

private:
    void RegisterSignalsAndSlots();
    void PaintNotes(juce::Graphics& g, float W, float H, float cw, float rh) const;
    void DragStartEdge(int step);
    void DragEndEdge(int step, float position);
    void DragMove(int row, int step, const juce::MouseEvent& e);
};
} // namespace JuceVelmoraLib
