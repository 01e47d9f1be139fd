#pragma once

// The "freepianoroll" element: a note editor whose notes start and end anywhere on a beat axis (a beat is a
// quarter note). Up to N notes live in one data parameter, so they travel with presets and the host state.
// Every pitch is snapped to a selectable scale from the pitch the user (or a MIDI file) wrote. Edits run on a
// working copy while the mouse is held and are committed when it is released. Lanes that follow the roll
// (velocity lane, range strip) attach as listeners.
//
// The roll is a template over its capacity and is built once, with 1024 notes.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class MessagePopup;

inline constexpr std::size_t kFreeRollCapacity = 1024;

struct FreeNote
{
    enum Flags : std::uint8_t
    {
        kSelected = 1,
        kVelocityHovered = 2,
        kHovered = 4
    };
    float start = 0.0f;
    float length = 0.0f;
    std::uint8_t pitch = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
    std::uint8_t flags = 0;
    std::uint8_t basePitch = 0;

    bool IsSelected() const { return (flags & kSelected) != 0; }
    void SetSelected(bool on) { flags = static_cast<std::uint8_t>(on ? (flags | kSelected) : (flags & ~kSelected)); }
    float End() const { return start + length; }
};

// A count and room for N notes; records at and beyond the count are not meaningful.
template <std::size_t N>
struct FreeNoteList
{
    std::uint32_t count = 0;
    std::array<FreeNote, N> notes {};

    FreeNote& operator[](std::size_t i) { return notes[i]; }
    const FreeNote& operator[](std::size_t i) const { return notes[i]; }
    bool Full() const { return count >= N; }
    // The first count records compared field by field.
    bool SameNotes(const FreeNoteList& other) const;
};

// A time range in beats; start = end is a cursor.
struct FreeRange
{
    float start = 0.0f;
    float end = 0.0f;
    bool IsEmpty() const { return start == end; }
};

// The stored block: a 32-bit count, then twelve bytes per note (start, length, pitch, velocity, channel, flags),
// little-endian.
template <std::size_t N>
struct FreeNoteBlock
{
    static constexpr std::size_t kRecordSize = 12;
    static constexpr std::size_t kSize = 4 + kRecordSize * N;
    std::array<std::uint8_t, kSize> bytes {};

    void Write(const FreeNoteList<N>& list);
    enum class ReadResult
    {
        kOk,
        kRefused
    };
    // The records of a value of any length: count = min(stated count, N, (length - 4) / 12), 0 below 4 bytes.
    // A non-finite start or length, or a negative length, refuses the whole value and leaves the list as it was.
    // Velocity is limited to 1..127 and pitch to 0..127; the written pitch is the stored one.
    static ReadResult Read(const void* data, std::size_t length, FreeNoteList<N>& list);
};

// The twelve-bit masks of the roll's scales (bit k: pitch class k); an index outside the table is chromatic.
std::uint16_t FreeRollScaleMask(int scaleIndex);
// The pitch snapped into the mask from the written pitch u (0..127) by the mode: 0 down, 3 up, 2 nearest with
// ties up, any other nearest with ties down.
int SnapPitchToScale(int u, std::uint16_t mask, int mode);

// Repaints the strip around a line at the beat: from 2 scaled pixels before it, 10 scaled pixels wide plus
// extraBeats, full height.
void RepaintBeatStrip(juce::Component& component, float pxPerBeat, float scale, float beat, float extraBeats = 0.0f);

template <std::size_t N>
class FreePianoRoll;

// Something that follows a roll's notes and range. It leaves its roll when destroyed, and a roll destroyed
// first clears every listener's roll.
template <std::size_t N>
class FreePianoRollListener
{
public:
    FreePianoRollListener() = default;
    FreePianoRollListener(const FreePianoRollListener&) = delete;
    FreePianoRollListener& operator=(const FreePianoRollListener&) = delete;
    virtual ~FreePianoRollListener();

    virtual void NotesChanged(const FreeNoteList<N>& notes) = 0;
    virtual void SelectionRangeChanged(FreeRange range) = 0;

    // Sets the roll's selection range and tells the roll's other listeners; nothing while detached.
    void SetRollRange(FreeRange range);
    // The roll shows these notes as its pending edit and tells its other listeners; nothing while detached.
    void SetRollWorkingNotes(const FreeNoteList<N>& notes);

    FreePianoRoll<N>* GetRoll() const { return mRoll; }
    void AttachTo(FreePianoRoll<N>& roll);
    void Detach();

private:
    friend class FreePianoRoll<N>;
    FreePianoRoll<N>* mRoll = nullptr;
};

template <std::size_t N>
class FreePianoRoll : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public juce::Timer
{
public:
    enum Role
    {
        kIsRunning = 0,
        kPosition,
        kData,
        kTrackLength,
        kScale,
        kScaleMode,
        kRoleCount
    };
    enum class EditMode : std::int32_t
    {
        None = 0,
        ResizeStart = 1,
        ResizeEnd = 2,
        Move = 3,
        RubberBand = 4,
        ShiftOnNote = 5,
        VelocityDrag = 6
    };
    struct Rect
    {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };
    using List = FreeNoteList<N>;
    using Block = FreeNoteBlock<N>;
    using Listener = FreePianoRollListener<N>;

    static const std::vector<std::string>& RoleNames();
    static DeclarativeUI::SmartComponent* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                 DeclarativeUI::SShared& context);
    // Throws CException when the "Data" parameter is not the size of the block.
    FreePianoRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames,
                  std::uint32_t rows, std::uint32_t trackMax, std::uint32_t minNote);
    ~FreePianoRoll() override;

    // Reads the colour attributes; the creator calls it.
    void ReadColours(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style,
                     DeclarativeUI::SShared& context);
    // Shows every bound parameter as it is.
    void ReadModel();

    // ---- life cycle ----
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;
    bool CreateSignal(const std::string& name) override;

    // ---- the shared operations ----
    void StoreNotes(const List& list);
    void SortAndPrune(std::uint32_t removedCount);
    void SnapNoteToScale(std::size_t index, List& list) const;
    void ResolveOverlaps(std::size_t index);
    void Transpose(int semitones);
    void CommitPendingEdit();
    void UpdateSelectionAnchor();
    void MarkForRemoval(FreeNote& note) const { note.start = static_cast<float>(mTrackMaxLength) + 1.0f; }

    // ---- editing ----
    void ClearSelection(float position);
    void RangeFromSelection(FreeRange& range, bool reset);
    bool MoveSelection(float beats, int rows);
    bool ResizeSelectionEnd(float beats, bool resolveOverlaps);
    void SelectInRectangle(const Rect& rect);
    void AddNoteAt(float beat, float row);
    void DeleteSelection();
    void CopySelection();
    void PasteClipboard(bool deselect);
    void DuplicateSelection();
    void Legato();
    void Clear();
    void ApplyScale();
    // Replaces the notes by those of a standard MIDI file; failures show in the "MessagePopup".
    void LoadMidiFile(const std::string& path);

    // ---- painting and input ----
    virtual juce::Colour GetNoteColour(float velocity01) const;
    void PaintComponent(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // ---- listeners ----
    void AddListener(Listener& listener);
    void RemoveListener(Listener& listener);
    void NotifyNotes(const List& list, const Listener* except = nullptr);
    void NotifyRange(FreeRange range, const Listener* except = nullptr);

    // ---- read access ----
    const List& GetNotes() const { return mNotes; }
    const List& GetWorkingNotes() const { return mWorkNotes; }
    const List& GetActiveNotes() const { return mEditPending ? mWorkNotes : mNotes; }
    const List& GetClipboard() const { return mClipboard; }
    FreeRange GetSelectionRange() const { return mSelectionRange; }
    FreeRange GetShownRange() const { return mShowMovedSelection ? mMovedSelection : mSelectionRange; }
    bool IsEditing() const { return mEditPending; }
    EditMode GetEditMode() const { return mEditMode; }
    int GetAnchorIndex() const { return mAnchorIndex; }
    std::uint32_t GetRows() const { return mRowsCount; }
    std::uint32_t GetMinNote() const { return mMinMidiNote; }
    std::uint32_t GetTrackLength() const { return mTrackLength; }
    bool IsRunning() const { return mIsRunning; }
    std::size_t GetListenerCount() const { return mListeners.size(); }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }

    // The geometry of the component: beats from x and rows (from the bottom) from y.
    float BeatAt(float x) const;
    float RowAt(float y) const;
    float PixelsPerBeat() const;

    // For the companions: the roll takes the lane's notes as committed.
    void CommitFromListener(const List& list, const Listener& from);
    // For the companions: the working copy shown while a lane edits.
    void ShowWorkingNotes(const List& list, const Listener& from);
    void SetSelectionRange(FreeRange range, const Listener* from);

protected:
    bool HasRole(int role) const
    {
        return mParamIds.size() > static_cast<std::size_t>(role) && mParamIds[static_cast<std::size_t>(role)] != -1;
    }
    std::int32_t RoleId(int role) const { return mParamIds[static_cast<std::size_t>(role)]; }
    List& Active() { return mEditPending ? mWorkNotes : mNotes; }
    bool InScale(int pitch) const;
    void HandleRoleChange(int role);
    void ReadDataParameter();
    void RepaintStrip(float beat, float extraBeats = 0.0f);
    void WriteTrackLength();
    // The displacement snapped against the reference beat, as the drags and the selection move use it.
    float SnapDisplacement(float d, float reference, bool isMove);
    void HitTest(const juce::MouseEvent& e);
    void EmitHoveredNote(int note);
    void ShowError(const std::string& message);
    void DeselectAll(List& list) const;
    // Runs the body and logs what it throws in "gui"; nothing else changes.
    template <class Body>
    void Guarded(const char* what, Body&& body);
    void NudgeKey(int keyCode, const juce::ModifierKeys& mods);
    juce::MouseCursor CursorFor(EditMode mode) const;

    float mMouseDownStep = 0.0f;
    float mMouseDownRow = 0.0f;
    int mHoveredIndex = -1;
    DeclarativeUI::SmartComponent* mGuiRoot = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    std::vector<Listener*> mListeners;
    std::uint32_t mRowsCount = 1;
    std::uint32_t mTrackMaxLength = 32;
    std::uint32_t mMinMidiNote = 0;
    bool mEditPending = false;
    List mNotes;
    List mWorkNotes;
    float mClipboardSpan = 0.0f;
    Rect mLasso;
    float mAnchorFraction = 0.0f;
    int mAnchorIndex = -1;
    float mKeyStepOffset = 0.0f;
    int mKeyPitchOffset = 0;
    float mKeyLengthOffset = 0.0f;
    bool mAnchorOnGrid = false;
    List mKeyEditPrevious;
    List mClipboard;
    Block mStoredNotes;
    EditMode mEditMode = EditMode::None;
    bool mIsRunning = false;
    bool mShowMovedSelection = false;
    FreeRange mSelectionRange;
    FreeRange mMovedSelection;
    float mPlayPosition = 0.0f;
    std::uint32_t mTrackLength = 0;

    juce::Colour mBgDark {0xFF4C4C4Cu};
    juce::Colour mBgLight {0xFF545454u};
    juce::Colour mInactiveColour {0xFF404040u};
    juce::Colour mLinesColour {0xFF404040u};
    juce::Colour mNotesColour {0xFF202020u};
    juce::Colour mEditedNoteColour {0xFFFFFFFFu};
    juce::Colour mTrackLengthColour {0xFFFFFFFFu};
    juce::Colour mPlaybackLineColour {0xFFFF4040u};
    juce::Colour mCursorColour {0xFFFFFFFFu};

    bool mThresholdPassed = false;
    bool mNoSnap = false;
    int mScaleIndex = 0;
    int mScaleMode = 0;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mHoveredNoteSignal;
    juce::Point<float> mMouseDownPosition;
};

extern template class FreePianoRoll<kFreeRollCapacity>;
extern template class FreePianoRollListener<kFreeRollCapacity>;
} // namespace JuceVelmoraLib
