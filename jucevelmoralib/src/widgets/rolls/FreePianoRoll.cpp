/*
 * Implements a piano roll whose notes start and end at free positions, counted in beats, and are
 * saved as a byte block in a data parameter. Parameter changes enter through UpdateViewFromModel
 * and are handled by role; StoreNotes goes the other way, writing the block and telling the
 * listeners. mNotes holds the committed notes and mWorkNotes an edit in progress, with
 * mEditPending set while that edit waits for its commit. A note's pitch is derived from its
 * basePitch for the current scale, so code that moves a note must change basePitch too. Roll and
 * listeners point at each other, and either side clears the link when it is destroyed.
 */
#include "jucevelmoralib/src/widgets/rolls/FreePianoRoll.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Each entry is a set of twelve bits: bit p tells whether pitches with pitch % 12 == p belong to
// the scale. The scale parameter's item index selects the entry, so the entries must keep their
// places.
constexpr std::uint16_t kScaleMasks[] = {4095, 2741, 1453, 2477, 2733, 2773, 1717, 1709, 1451,
                                         1387, 661,  1193, 1257, 129,  397,  2509, 2483, 1459};

// Writes the low byte first on every platform: 0x01020304 is stored as 04 03 02 01. GetU32 must
// mirror this order.
void PutU32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* at)
{
    std::uint32_t value = 0;
    // The byte is widened to unsigned 32 bits before the shift; as a plain int, a high byte moved
    // up by 24 would reach the sign bit.
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(at[i]) << (8 * i);
    return value;
}

// Stores the float's bit pattern, so GetFloat returns exactly the same value. memcpy reads the
// bits without breaking the aliasing rules.
void PutFloat(std::uint8_t* at, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(at, bits);
}

float GetFloat(const std::uint8_t* at)
{
    const std::uint32_t bits = GetU32(at);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

// An index outside the table gives 4095, which has all twelve bits set, so every pitch then counts
// as in the scale and nothing is moved.
std::uint16_t FreeRollScaleMask(int scaleIndex)
{
    if (scaleIndex < 0 || scaleIndex >= static_cast<int>(std::size(kScaleMasks)))
        return 4095;
    return kScaleMasks[scaleIndex];
}

// Finds the nearest member at or below u and at or above u, then lets mode choose: 0 takes the
// lower, 3 the upper, other values the closer one. With bits 0 and 7 set, u = 64 finds 60 and 67;
// mode 0 gives 60, the others 67 since 3 steps beat 4. u must lie within 0 to 127.
int SnapPitchToScale(int u, std::uint16_t mask, int mode)
{
    const auto member = [mask](int pitch) { return ((mask >> (pitch % 12)) & 1) != 0; };
    int down = u;
    // The bound ends the search at 0 even if no member was found, so an empty mask cannot loop
    // forever. The upward search ends at 127 in the same way.
    while (!member(down) && down > 0)
        --down;
    int up = u;
    while (!member(up) && up < 127)
        ++up;
    if (mode == 0)
        return down;
    if (mode == 3)
        return up;
    // On equal distance only mode 2 goes up: with bits 0 and 2 set, u = 61 lies between 60 and 62
    // and gives 62 in mode 2, otherwise 60.
    if (u - down == up - u)
        return mode == 2 ? up : down;
    return (u - down) < (up - u) ? down : up;
}

void RepaintBeatStrip(juce::Component& component, float pxPerBeat, float scale, float beat, float extraBeats)
{
    // Starts a little left of the beat so that a line drawn there is covered on both sides. At 20
    // pixels per beat and scale 1, beat 4 repaints 10 pixels from x 78; two extra beats make it
    // 50.
    const int x = static_cast<int>(beat * pxPerBeat - 2.0f * scale);
    const int w = static_cast<int>(10.0f * scale + extraBeats * pxPerBeat);
    component.repaint(x, 0, w, component.getHeight());
}

// Floats are compared exactly and in list order, so the same notes in another order count as
// different. basePitch takes part although the saved block does not hold it.
template <std::size_t N>
bool FreeNoteList<N>::SameNotes(const FreeNoteList& other) const
{
    if (count != other.count)
        return false;
    for (std::uint32_t i = 0; i < count && i < N; ++i)
    {
        const FreeNote& a = notes[i];
        const FreeNote& b = other.notes[i];
        if (a.start != b.start || a.length != b.length || a.pitch != b.pitch || a.velocity != b.velocity ||
            a.channel != b.channel || a.flags != b.flags || a.basePitch != b.basePitch)
            return false;
    }
    return true;
}

// The block is a 4-byte count followed by one record per note: start at offset 0, length at 4,
// then one byte each for pitch, velocity, channel and flags. Only pitch is saved, not basePitch.
// Read relies on the same offsets.
template <std::size_t N>
void FreeNoteBlock<N>::Write(const FreeNoteList<N>& list)
{
    const std::uint32_t count = std::min<std::uint32_t>(list.count, static_cast<std::uint32_t>(N));
    PutU32(bytes.data(), count);
    for (std::uint32_t k = 0; k < count; ++k)
    {
        std::uint8_t* at = bytes.data() + 4 + kRecordSize * k;
        const FreeNote& note = list.notes[k];
        PutFloat(at, note.start);
        PutFloat(at + 4, note.length);
        at[8] = note.pitch;
        at[9] = note.velocity;
        at[10] = note.channel;
        at[11] = note.flags;
    }
}

template <std::size_t N>
typename FreeNoteBlock<N>::ReadResult FreeNoteBlock<N>::Read(const void* data, std::size_t length,
                                                             FreeNoteList<N>& list)
{
    if (data == nullptr || length < 4)
    {
        list.count = 0;
        return ReadResult::kOk;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t stated = GetU32(bytes);
    // The stated count is limited by the capacity and by the records that really fit in length: a
    // block that states 10 notes but has room for 3 gives 3.
    const std::size_t count = std::min({stated, N, (length - 4) / kRecordSize});
    // All records are checked before the list is touched, so a refused block leaves the caller's
    // notes as they were.
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::uint8_t* at = bytes + 4 + kRecordSize * k;
        const float start = GetFloat(at);
        const float noteLength = GetFloat(at + 4);
        if (!std::isfinite(start) || !std::isfinite(noteLength) || noteLength < 0.0f)
            return ReadResult::kRefused;
    }
    list.count = static_cast<std::uint32_t>(count);
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::uint8_t* at = bytes + 4 + kRecordSize * k;
        FreeNote& note = list.notes[k];
        note.start = GetFloat(at);
        note.length = GetFloat(at + 4);
        // Out-of-range bytes are corrected, not refused: pitch 200 becomes 127 and velocity 0
        // becomes 1.
        note.pitch = std::min<std::uint8_t>(at[8], 127);
        note.velocity = std::clamp<std::uint8_t>(at[9], 1, 127);
        note.channel = at[10];
        note.flags = at[11];
        // The block holds only the snapped pitch, so that pitch becomes the new base. The pitch a
        // note had before snapping does not survive a save and reload.
        note.basePitch = note.pitch;
    }
    return ReadResult::kOk;
}

// ---- listeners ----

template <std::size_t N>
FreePianoRollListener<N>::~FreePianoRollListener()
{
    Detach();
}

// Leaves the former roll first, so that only one roll has this listener in its list. AddListener
// alone would not remove it from the other roll.
template <std::size_t N>
void FreePianoRollListener<N>::AttachTo(FreePianoRoll<N>& roll)
{
    Detach();
    roll.AddListener(*this);
}

template <std::size_t N>
void FreePianoRollListener<N>::Detach()
{
    if (mRoll != nullptr)
        mRoll->RemoveListener(*this);
    mRoll = nullptr;
}

// Passes itself as the sender, so the other listeners hear of the new range but this one gets no
// echo.
template <std::size_t N>
void FreePianoRollListener<N>::SetRollRange(FreeRange range)
{
    if (mRoll != nullptr)
        mRoll->SetSelectionRange(range, this);
}

template <std::size_t N>
void FreePianoRollListener<N>::SetRollWorkingNotes(const FreeNoteList<N>& notes)
{
    if (mRoll != nullptr)
        mRoll->ShowWorkingNotes(notes, *this);
}

// ---- the roll ----

template <std::size_t N>
const std::vector<std::string>& FreePianoRoll<N>::RoleNames()
{
    // Built once on the first call and kept until the program ends. Being static, it can be handed
    // to the base class while the roll is still under construction.
    static const std::vector<std::string> names = {"IsRunning",   "CurentPosition", "Data",
                                                   "TrackLength", "Scale",          "ScaleMode"};
    return names;
}

template <std::size_t N>
DeclarativeUI::SmartComponent* FreePianoRoll<N>::Create(const Node* node, const std::string& title,
                                                        DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const auto& numbers = context.mDoubleConstants;
    const auto integer = [&](const char* name, int fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<int>(name, node, style, fallback, numbers,
                                                          std::numeric_limits<int>::max());
    };
    const int rows = integer("rows-count", 128);
    const int minNote = integer("min-midi-note", 0);
    const int trackMax = integer("track-max-length", 32);
    if (rows < 1 || rows > 128)
        THROW_CEXCEPTION("Number of rows should be between 1 and 128 to be a valid piano roll");
    if (minNote < 0)
        THROW_CEXCEPTION("Minimum midi note should positive or null");
    // The highest row must stay within MIDI note 127: 24 rows from note 104 reach exactly 127,
    // from 105 they are refused.
    if (rows + minNote > 128)
        THROW_CEXCEPTION("Minimum midi note should be smaller than 128 - " + std::to_string(rows));
    if (trackMax < 0)
        THROW_CEXCEPTION("Track length note should positive or null");
    // The unique_ptr deletes the roll if one of the following calls throws; release then hands
    // ownership to the caller.
    auto roll = std::make_unique<FreePianoRoll<N>>(
        title, parameters.mGenerator, parameters.mParamIds, parameters.mParamNames, static_cast<std::uint32_t>(rows),
        static_cast<std::uint32_t>(trackMax), static_cast<std::uint32_t>(minNote));
    roll->ReadColours(node, style, context);
    roll->setWantsKeyboardFocus(true);
    roll->ReadModel();
    return roll.release();
}

template <std::size_t N>
FreePianoRoll<N>::FreePianoRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                const std::vector<std::int32_t>& paramIds,
                                const std::vector<std::string>& declaredNames, std::uint32_t rows,
                                std::uint32_t trackMax, std::uint32_t minNote)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, kRoleCount, RoleNames(), paramIds, declaredNames), mRowsCount(rows),
      mTrackMaxLength(trackMax), mMinMidiNote(minNote)
{
    // A roll without a data parameter gets size 0 and is refused like one of the wrong size, so
    // the Data role is required. The exact match means that StoreNotes can send the full block.
    const std::size_t size = HasRole(kData) ? GetParamController(RoleId(kData)).GetMaxDataSize() : 0;
    if (size != Block::kSize)
        THROW_CEXCEPTION("data param must be size of " + std::to_string(Block::kSize) + " because you have specified " +
                         std::to_string(N) + " notes, you can change it with the attribute 'nb-notes'.");
}

template <std::size_t N>
FreePianoRoll<N>::~FreePianoRoll()
{
    stopTimer();
    // Listeners may outlive the roll. With mRoll cleared, their own Detach does nothing instead of
    // calling into a destroyed object.
    for (Listener* listener : mListeners)
        listener->mRoll = nullptr;
    mListeners.clear();
    DisconnectAll();
}

template <std::size_t N>
void FreePianoRoll<N>::ReadColours(const Node* node, const Node* style, DeclarativeUI::SShared& context)
{
    const auto colour = [&](const char* name, juce::Colour& target) {
        // The present colour is passed as the fallback, so an attribute that is absent keeps the
        // member's default.
        target = AColour::GetOptionalColourAttribute(name, node, style, context, target);
    };
    colour("bg-dark", mBgDark);
    colour("bg-light", mBgLight);
    colour("col-inactive-color", mInactiveColour);
    colour("lines-color", mLinesColour);
    colour("notes-color", mNotesColour);
    colour("edited-note-color", mEditedNoteColour);
    colour("track-length-color", mTrackLengthColour);
    colour("playback-line-color", mPlaybackLineColour);
    colour("cursor-color", mCursorColour);
}

// An exception from the body is logged and ends there, so steps after the throwing one are not
// run. Only types derived from std::exception are caught.
template <std::size_t N>
template <class Body>
void FreePianoRoll<N>::Guarded(const char* what, Body&& body)
{
    try
    {
        body();
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "[FreePianoRoll] ", GetNameUtf8(), ": ", what, ": ", error.what());
    }
}

// Loads the whole state once after construction, without the change tests and partial repaints of
// HandleRoleChange. The position value is a share of the full width: 0.25 with 32 beats is beat 8.
// Track length is the item index plus one.
template <std::size_t N>
void FreePianoRoll<N>::ReadModel()
{
    Guarded("read", [this] {
        if (HasRole(kIsRunning))
            mIsRunning = GetParamController(RoleId(kIsRunning)).GetValue() >= 0.5f;
        if (HasRole(kPosition))
            mPlayPosition = GetParamController(RoleId(kPosition)).GetValue() * static_cast<float>(mTrackMaxLength);
        if (HasRole(kTrackLength))
            mTrackLength = static_cast<std::uint32_t>(GetParamController(RoleId(kTrackLength)).GetItemIndex() + 1);
        if (HasRole(kScale))
            mScaleIndex = GetParamController(RoleId(kScale)).GetItemIndex();
        if (HasRole(kScaleMode))
            mScaleMode = GetParamController(RoleId(kScaleMode)).GetItemIndex();
        if (HasRole(kData))
            ReadDataParameter();
    });
}

template <std::size_t N>
void FreePianoRoll<N>::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    startTimer(40);
}

template <std::size_t N>
void FreePianoRoll<N>::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    if (auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context))
        mGuiRoot = shared->mRootComponent;
}

template <std::size_t N>
float FreePianoRoll<N>::PixelsPerBeat() const
{
    // A track maximum of 0 is allowed by Create, hence the test before dividing.
    return mTrackMaxLength > 0 ? static_cast<float>(getWidth()) / static_cast<float>(mTrackMaxLength) : 0.0f;
}

template <std::size_t N>
float FreePianoRoll<N>::BeatAt(float x) const
{
    return getWidth() > 0 ? static_cast<float>(mTrackMaxLength) * x / static_cast<float>(getWidth()) : 0.0f;
}

// Rows count upward from the bottom edge while y grows downward: at height 256 with 128 rows, y
// 200 gives 28. The result is a row position, without mMinMidiNote added.
template <std::size_t N>
float FreePianoRoll<N>::RowAt(float y) const
{
    const float h = static_cast<float>(getHeight());
    return h > 0.0f ? (h - y) * static_cast<float>(mRowsCount) / h : 0.0f;
}

template <std::size_t N>
void FreePianoRoll<N>::RepaintStrip(float beat, float extraBeats)
{
    RepaintBeatStrip(*this, PixelsPerBeat(), GetScaleFactor(), beat, extraBeats);
}

template <std::size_t N>
void FreePianoRoll<N>::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = GetParamIdxFromId(paramId);
    if (role < 0)
        return;
    Guarded("parameter", [&] { HandleRoleChange(role); });
}

template <std::size_t N>
void FreePianoRoll<N>::HandleRoleChange(int role)
{
    if (!HasRole(role))
        return;
    IParameterController& controller = GetParamController(RoleId(role));
    switch (role)
    {
    case kIsRunning:
    {
        const bool running = controller.GetValue() >= 0.5f;
        if (running != mIsRunning)
        {
            mIsRunning = running;
            RepaintStrip(mPlayPosition);
        }
        break;
    }
    case kPosition:
    {
        const float p = controller.GetValue() * static_cast<float>(mTrackMaxLength);
        if (p != mPlayPosition)
        {
            // The old place is repainted before the position changes and the new one after, so the
            // line is erased where it was and drawn where it is now.
            RepaintStrip(mPlayPosition);
            mPlayPosition = p;
            RepaintStrip(mPlayPosition);
        }
        break;
    }
    case kData: ReadDataParameter(); break;
    case kTrackLength:
    {
        const auto t = static_cast<std::uint32_t>(std::max(controller.GetItemIndex(), 0) + 1);
        if (t != mTrackLength)
        {
            // Only the stretch between the old and new end needs drawing: going from 4 to 7
            // repaints from beat 4 with 3 extra beats, and going back repaints the same strip.
            const std::uint32_t lo = std::min(t, mTrackLength);
            const std::uint32_t hi = std::max(t, mTrackLength);
            mTrackLength = t;
            RepaintStrip(static_cast<float>(lo), static_cast<float>(hi - lo));
        }
        break;
    }
    case kScale:
    case kScaleMode:
    {
        (role == kScale ? mScaleIndex : mScaleMode) = controller.GetItemIndex();
        List& list = Active();
        // Snapping starts from basePitch, so choosing a wider scale again brings back the earlier
        // pitches, until a reload makes the snapped pitch the base.
        for (std::uint32_t i = 0; i < list.count; ++i)
            SnapNoteToScale(i, list);
        StoreNotes(list);
        repaint();
        break;
    }
    default: break;
    }
}

template <std::size_t N>
void FreePianoRoll<N>::ReadDataParameter()
{
    std::size_t length = 0;
    const void* data = GetParamController(RoleId(kData)).GetData(length);
    // A refused block returns before the selection, the pending edit or the listeners are touched.
    if (Block::Read(data, length, mNotes) == Block::ReadResult::kRefused)
    {
        CLOG("gui", LogLevel::Error, "[FreePianoRoll] ", GetNameUtf8(),
             ": the stored notes hold a position that is not a number or a negative length; kept the notes shown");
        return;
    }
    if (data != nullptr)
        std::memcpy(mStoredNotes.bytes.data(), data, std::min(length, mStoredNotes.bytes.size()));
    // The flags byte comes from the saved block, so selection marks may come with it; a freshly
    // loaded list starts with nothing selected.
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
        mNotes[i].SetSelected(false);
    mSelectionRange = mMovedSelection = {};
    NotifyRange(mSelectionRange);
    // An edit still in progress is dropped: mWorkNotes is not copied back once this flag is
    // cleared.
    mEditPending = false;
    mMouseDownStep = mMouseDownRow = 0.0f;
    mHoveredIndex = -1;
    NotifyNotes(mNotes);
    NotifyRange(mSelectionRange);
    repaint();
}

template <std::size_t N>
void FreePianoRoll<N>::timerCallback()
{
    // Runs every 40 milliseconds, and repaints only the strip at the start of the shown range, and
    // only while the roll is visible.
    if (isShowing())
        RepaintStrip(GetShownRange().start);
}

// ---- shared operations ----

template <std::size_t N>
void FreePianoRoll<N>::StoreNotes(const List& list)
{
    mStoredNotes.Write(list);
    // The full block is sent whatever the note count, so its length always matches the size
    // demanded by the constructor.
    if (HasRole(kData))
        SetDataOf(RoleId(kData), mStoredNotes.bytes.data(), mStoredNotes.bytes.size(), false);
    NotifyNotes(list);
}

// Cuts the last removedCount notes after sorting by start, so notes to be dropped must already
// have a start later than those to be kept. The list is then trimmed at the track maximum,
// snapped, saved and announced.
template <std::size_t N>
void FreePianoRoll<N>::SortAndPrune(std::uint32_t removedCount)
{
    List& list = Active();
    if (removedCount <= mNotes.count && removedCount <= list.count)
    {
        std::sort(list.notes.begin(), list.notes.begin() + list.count,
                  [](const FreeNote& a, const FreeNote& b) { return a.start < b.start; });
        // The test above keeps this unsigned subtraction from wrapping below zero.
        list.count -= removedCount;
    }
    std::uint32_t beyond = 0;
    for (std::uint32_t i = 0; i < list.count; ++i)
        if (list[i].start >= static_cast<float>(mTrackMaxLength))
            ++beyond;
    // Sorted notes beyond the track end stand last, so lowering the count removes them. With 5
    // notes, 1 marked and 1 at beat 40 of 32, the count goes from 5 to 4 to 3.
    list.count -= beyond;
    mMouseDownStep = mMouseDownRow = 0.0f;
    // Sorting moves notes to other places, so an index remembered from before no longer names the
    // same note.
    mHoveredIndex = -1;
    for (std::uint32_t i = 0; i < list.count; ++i)
        SnapNoteToScale(i, list);
    StoreNotes(list);
    repaint();
}

// Works from basePitch, not from the present pitch, so repeated snapping does not drift further
// away with each change of scale.
template <std::size_t N>
void FreePianoRoll<N>::SnapNoteToScale(std::size_t index, List& list) const
{
    if (index >= N)
        return;
    FreeNote& note = list[index];
    note.pitch = static_cast<std::uint8_t>(
        SnapPitchToScale(std::min<int>(note.basePitch, 127), FreeRollScaleMask(mScaleIndex), mScaleMode));
}

template <std::size_t N>
bool FreePianoRoll<N>::InScale(int pitch) const
{
    // The second remainder brings negative pitches into 0 to 11: -1 becomes 11, where a plain
    // remainder would give a negative shift.
    return ((FreeRollScaleMask(mScaleIndex) >> (((pitch % 12) + 12) % 12)) & 1) != 0;
}

// Compares note a with the other notes of the same pitch. A selected neighbour keeps its place and
// note a gives way, while an unselected neighbour is shortened or marked for removal. Note a can
// change inside the loop, so later neighbours are tested against its new extent.
template <std::size_t N>
void FreePianoRoll<N>::ResolveOverlaps(std::size_t a)
{
    if (a >= N)
        return;
    List& list = Active();
    FreeNote& edited = list[a];
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        if (i == a)
            continue;
        FreeNote& other = list[i];
        // The comparisons are strict, so notes that only touch do not overlap: one ending at beat
        // 2 and one starting there both stay. Notes of zero length are left out.
        const bool overlap = edited.start < other.start + other.length && other.start < edited.start + edited.length &&
                             edited.pitch == other.pitch && other.length > 0.0f && edited.length > 0.0f;
        if (!overlap)
            continue;
        if (other.IsSelected())
        {
            // With note a at 2 to 4 and a selected neighbour starting at 3, note a is cut to a
            // length of 1.
            if (edited.start < other.start)
                edited.length = other.start - edited.start;
            else
            {
                const float end = edited.start + edited.length;
                edited.start = other.start + other.length;
                edited.length = end - edited.start;
            }
        }
        else if (edited.start < other.start + 0.1f)
            MarkForRemoval(other);
        else
            other.length = edited.start - other.start;
    }
}

template <std::size_t N>
void FreePianoRoll<N>::Transpose(int n)
{
    // The shift below works on mNotes, so an edit in progress must be copied there first.
    CommitPendingEdit();
    const int bottom = static_cast<int>(mMinMidiNote);
    const int top = static_cast<int>(mMinMidiNote + mRowsCount) - 1;
    bool fits = true;
    for (std::uint32_t i = 0; i < mNotes.count && fits; ++i)
    {
        const int pitch = mNotes[i].pitch + n;
        const int written = mNotes[i].basePitch + n;
        // All notes move or none does, which keeps the intervals between them. With rows from 48
        // to 71, one note at 70 blocks a shift of 2. The limits on written keep the later cast to
        // 8 bits from wrapping.
        fits = pitch >= bottom && pitch <= top && written >= 0 && written <= 127;
    }
    if (fits)
    {
        for (std::uint32_t i = 0; i < mNotes.count; ++i)
        {
            mNotes[i].pitch = static_cast<std::uint8_t>(mNotes[i].pitch + n);
            mNotes[i].basePitch = static_cast<std::uint8_t>(mNotes[i].basePitch + n);
            SnapNoteToScale(i, mNotes);
        }
        StoreNotes(mNotes);
    }
    repaint();
}

// Copies the working list and its range into the committed state and clears the keyboard offsets.
// It neither writes the parameter nor tells listeners, so a caller that wants this saved must call
// StoreNotes.
template <std::size_t N>
void FreePianoRoll<N>::CommitPendingEdit()
{
    if (!mEditPending)
        return;
    mNotes = mWorkNotes;
    mSelectionRange = mMovedSelection;
    mKeyStepOffset = 0.0f;
    mKeyPitchOffset = 0;
    mKeyLengthOffset = 0.0f;
    mAnchorOnGrid = false;
    mEditPending = false;
}

// Takes the first selected note in list order as the anchor, or -1 when none is selected. A start
// of 3.25 gives fraction 0.25 and is off the grid; a start of 4 is on it. A pending edit is
// abandoned, so commit it before calling this.
template <std::size_t N>
void FreePianoRoll<N>::UpdateSelectionAnchor()
{
    mKeyStepOffset = 0.0f;
    mKeyPitchOffset = 0;
    mKeyLengthOffset = 0.0f;
    mEditPending = false;
    mAnchorOnGrid = false;
    mAnchorFraction = 0.0f;
    mAnchorIndex = -1;
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
    {
        if (!mNotes[i].IsSelected())
            continue;
        mAnchorIndex = static_cast<int>(i);
        mAnchorFraction = mNotes[i].start - std::floor(mNotes[i].start);
        mAnchorOnGrid = mAnchorFraction == 0.0f;
        break;
    }
}

// ---- listeners ----

template <std::size_t N>
void FreePianoRoll<N>::AddListener(Listener& listener)
{
    // Adding the same listener twice keeps a single entry, so it is not told twice. The list holds
    // plain pointers and owns nothing.
    if (std::find(mListeners.begin(), mListeners.end(), &listener) == mListeners.end())
        mListeners.push_back(&listener);
    listener.mRoll = this;
}

template <std::size_t N>
void FreePianoRoll<N>::RemoveListener(Listener& listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), &listener), mListeners.end());
    // The back pointer is cleared only if it names this roll, so a listener that has since joined
    // another one keeps its link.
    if (listener.mRoll == this)
        listener.mRoll = nullptr;
}

template <std::size_t N>
void FreePianoRoll<N>::NotifyNotes(const List& list, const Listener* except)
{
    // Indexing is used instead of iterators because a callback may add a listener, and growing the
    // vector would invalidate them. A null except tells everyone.
    for (std::size_t i = 0; i < mListeners.size(); ++i)
        if (mListeners[i] != except)
            mListeners[i]->NotesChanged(list);
}

template <std::size_t N>
void FreePianoRoll<N>::NotifyRange(FreeRange range, const Listener* except)
{
    for (std::size_t i = 0; i < mListeners.size(); ++i)
        if (mListeners[i] != except)
            mListeners[i]->SelectionRangeChanged(range);
}

template <std::size_t N>
void FreePianoRoll<N>::SetSelectionRange(FreeRange range, const Listener* from)
{
    mSelectionRange = range;
    NotifyRange(range, from);
    repaint();
}

// Shows a listener's unfinished edit without touching mNotes or the data parameter. It stays
// pending until it is committed, or dropped by a reload.
template <std::size_t N>
void FreePianoRoll<N>::ShowWorkingNotes(const List& list, const Listener& from)
{
    mWorkNotes = list;
    mEditPending = true;
    mMouseDownStep = mMouseDownRow = 0.0f;
    mHoveredIndex = -1;
    NotifyNotes(mWorkNotes, &from);
    repaint();
}

template <std::size_t N>
void FreePianoRoll<N>::CommitFromListener(const List& list, const Listener& from)
{
    mNotes = list;
    mEditPending = false;
    StoreNotes(mNotes);
    // The anchor is read from mNotes, so this must follow the assignment above.
    UpdateSelectionAnchor();
    mMouseDownStep = mMouseDownRow = 0.0f;
    mHoveredIndex = -1;
    // StoreNotes told every listener; the others hear the committed list once more, as a lane expects.
    NotifyNotes(mNotes, &from);
    repaint();
}

template struct FreeNoteList<kFreeRollCapacity>;
template struct FreeNoteBlock<kFreeRollCapacity>;
template class FreePianoRollListener<kFreeRollCapacity>;
} // namespace JuceVelmoraLib

// The drawing, the editing and the MIDI-file import of the same class.
#include "jucevelmoralib/src/widgets/rolls/FreePianoRollEditing.inl"
#include "jucevelmoralib/src/widgets/rolls/FreePianoRollImport.inl"

namespace JuceVelmoraLib
{
// This stands after the two includes because an explicit instantiation covers only members already
// defined at that point. Placed earlier, the members defined in the .inl files would be left out
// of it.
template class FreePianoRoll<kFreeRollCapacity>;
} // namespace JuceVelmoraLib
