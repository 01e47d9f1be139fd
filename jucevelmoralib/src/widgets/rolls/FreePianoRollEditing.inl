// The free piano roll's drawing, its mouse and keyboard editing, its clipboard and its slots. Part of the
// roll's one translation unit (FreePianoRoll.cpp).

#include "jucevelmoralib/src/widgets/rolls/NoteVelocityColour.h"

namespace JuceVelmoraLib
{
namespace freeroll_detail
{
inline bool IsBlackKey(int pitch)
{
    switch (((pitch % 12) + 12) % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10: return true;
    default: return false;
    }
}

inline float Fraction(float value)
{
    return value - std::floor(value);
}
} // namespace freeroll_detail

// ---- slots and signal ----

template <std::size_t N>
bool FreePianoRoll<N>::CreateSlot(const std::string& name)
{
    // A pending key edit is committed first, so the group edit works on the notes shown; the anchor follows.
    const auto simple = [&](void (FreePianoRoll::*body)()) {
        RegisterSlot<void()>(name, std::function<void()>([this, body, name] {
                                 Guarded(name.c_str(), [&] {
                                     CommitPendingEdit();
                                     (this->*body)();
                                     UpdateSelectionAnchor();
                                 });
                             }));
        return true;
    };
    if (name == "clear")
        return simple(&FreePianoRoll::Clear);
    if (name == "applyscale")
        return simple(&FreePianoRoll::ApplyScale);
    if (name == "legato")
        return simple(&FreePianoRoll::Legato);
    if (name == "duplicate")
        return simple(&FreePianoRoll::DuplicateSelection);
    if (name == "transpose")
    {
        RegisterSlot<void(std::int32_t)>(name, std::function<void(std::int32_t)>([this](std::int32_t n) {
                                             Guarded("transpose", [&] {
                                                 Transpose(n);
                                                 StoreNotes(mNotes);
                                             });
                                         }));
        return true;
    }
    if (name == "loadfile")
    {
        RegisterSlot<void(const std::string&)>(name,
                                               std::function<void(const std::string&)>([this](const std::string& path) {
                                                   Guarded("loadfile", [&] { LoadMidiFile(path); });
                                               }));
        return true;
    }
    return SmartComponent::CreateSlot(name);
}

template <std::size_t N>
bool FreePianoRoll<N>::CreateSignal(const std::string& name)
{
    if (name == "HoveredNote")
    {
        if (mHoveredNoteSignal == nullptr)
            mHoveredNoteSignal = std::make_unique<DeclarativeUI::Signal<void(std::int32_t)>>();
        RegisterSignal<void(std::int32_t)>(name, mHoveredNoteSignal.get());
        return true;
    }
    return SmartComponent::CreateSignal(name);
}

template <std::size_t N>
void FreePianoRoll<N>::EmitHoveredNote(int note)
{
    if (mHoveredNoteSignal != nullptr)
        (*mHoveredNoteSignal)(note);
}

template <std::size_t N>
void FreePianoRoll<N>::Clear()
{
    CommitPendingEdit();
    mNotes.count = 0;
    UpdateSelectionAnchor();
    StoreNotes(mNotes);
    repaint();
}

template <std::size_t N>
void FreePianoRoll<N>::ApplyScale()
{
    CommitPendingEdit();
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
        mNotes[i].basePitch = mNotes[i].pitch;
    // Notes that snapping brought onto one pitch may overlap: resolved note by note, the removed ones dropped.
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
        if (mNotes[i].start < static_cast<float>(mTrackMaxLength))
            ResolveOverlaps(i);
    SortAndPrune(0);
    StoreNotes(mNotes);
    repaint();
    UpdateSelectionAnchor();
}

// ---- painting ----

template <std::size_t N>
juce::Colour FreePianoRoll<N>::GetNoteColour(float velocity01) const
{
    return VelocityNoteColour(mNotesColour, velocity01, kPianoRollNoteSaturation);
}

template <std::size_t N>
void FreePianoRoll<N>::PaintComponent(juce::Graphics& g)
{
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const float s = GetScaleFactor();
    const float ppb = PixelsPerBeat();
    const float rh = H / static_cast<float>(mRowsCount);
    const int bars = static_cast<int>(mTrackMaxLength / 4);
    if (bars > 0)
    {
        const float barWidth = W / static_cast<float>(bars);
        const bool scaled = mScaleIndex != 0;
        for (std::uint32_t j = 0; j < mRowsCount; ++j)
        {
            const int p = static_cast<int>(mMinMidiNote + mRowsCount - 1 - j);
            for (int b = 0; b < bars; ++b)
            {
                juce::Colour colour = (b % 2 == 0) ? mBgDark : mBgLight;
                if (scaled && InScale(p))
                    colour = colour.interpolatedWith(mNotesColour, 0.25f);
                if (freeroll_detail::IsBlackKey(p))
                    colour = juce::Colour::fromFloatRGBA(colour.getFloatRed() * 0.8333333f,
                                                         colour.getFloatGreen() * 0.8333333f,
                                                         colour.getFloatBlue() * 0.8333333f, colour.getFloatAlpha());
                g.setColour(colour);
                g.fillRect(static_cast<float>(b) * barWidth, static_cast<float>(j) * rh, barWidth, rh);
            }
        }
    }
    g.setColour(mLinesColour);
    for (std::uint32_t i = 0; i < mTrackMaxLength; ++i)
        g.fillRect(juce::roundToInt(static_cast<float>(i) * ppb), 0, 1, getHeight());
    for (std::uint32_t j = 0; j < mRowsCount; ++j)
        g.fillRect(0, juce::roundToInt(static_cast<float>(j) * rh), getWidth(), 1);

    const FreeRange shown = GetShownRange();
    if (shown.IsEmpty())
    {
        g.setColour(mCursorColour);
        g.fillRect(shown.start * ppb - 1.5f * s, 0.0f, 3.0f * s, H);
    }
    const List& list = GetActiveNotes();
    if (mEditPending && mHoveredIndex >= 0 && static_cast<std::uint32_t>(mHoveredIndex) < list.count)
    {
        const FreeNote& hovered = list[static_cast<std::size_t>(mHoveredIndex)];
        const float width = (mThresholdPassed && !mNoSnap) ? 4.0f * s : 2.0f * s;
        const float left = (mEditMode == EditMode::ResizeEnd ? hovered.End() : hovered.start) * ppb;
        g.setColour(juce::Colours::black);
        g.fillRect(left, 0.0f, width, H);
    }
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        const FreeNote& note = list[i];
        const juce::Rectangle<float> box(
            note.start * ppb, static_cast<float>(static_cast<int>(mMinMidiNote + mRowsCount - 1) - note.pitch) * rh,
            std::max(note.length, 0.1f) * ppb, rh);
        juce::Colour colour = GetNoteColour(static_cast<float>(note.velocity) / 127.0f);
        if ((note.flags & FreeNote::kVelocityHovered) != 0)
            colour = colour.withRotatedHue(0.5f);
        g.setColour(colour);
        g.fillRect(box);
        g.setColour(note.IsSelected() ? mEditedNoteColour : juce::Colours::black);
        g.drawRect(box, 1.0f);
    }
    float lengthX = static_cast<float>(mTrackLength) * ppb;
    if (lengthX == W)
        lengthX -= 2.0f * s;
    const int lx = static_cast<int>(lengthX);
    g.setColour(mTrackLengthColour);
    g.fillRect(lx, 0, 1, getHeight());
    g.setColour(mInactiveColour);
    g.fillRect(lx + 1, 0, std::max(0, getWidth() - lx - 1), getHeight());
    if (mIsRunning)
    {
        g.setColour(mPlaybackLineColour);
        g.fillRect(static_cast<int>(mPlayPosition * ppb), 0, 1, getHeight());
    }
    if (mEditMode == EditMode::RubberBand)
    {
        g.setColour(juce::Colours::white);
        g.drawRect(juce::Rectangle<float>(mLasso.x * ppb,
                                          (static_cast<float>(mRowsCount) - mLasso.y - mLasso.height) * rh,
                                          mLasso.width * ppb, mLasso.height * rh),
                   2.0f);
    }
    PaintDisabledOverlay(g);
}

// ---- hit test and mouse ----

template <std::size_t N>
juce::MouseCursor FreePianoRoll<N>::CursorFor(EditMode mode) const
{
    switch (mode)
    {
    case EditMode::ResizeStart: return juce::MouseCursor::LeftEdgeResizeCursor;
    case EditMode::ResizeEnd: return juce::MouseCursor::RightEdgeResizeCursor;
    case EditMode::Move: return juce::MouseCursor::UpDownLeftRightResizeCursor;
    case EditMode::VelocityDrag: return juce::MouseCursor::UpDownResizeCursor;
    default: return juce::MouseCursor::NormalCursor;
    }
}

template <std::size_t N>
void FreePianoRoll<N>::HitTest(const juce::MouseEvent& e)
{
    const float x = static_cast<float>(e.x);
    const float y = static_cast<float>(e.y);
    const float row = RowAt(y);
    EmitHoveredNote(static_cast<int>(mMinMidiNote) + static_cast<int>(row));
    const float beat = BeatAt(x);
    const int wantedRow = static_cast<int>(std::floor(row));
    mHoveredIndex = -1;
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
    {
        const FreeNote& note = mNotes[i];
        if (((static_cast<int>(note.pitch) - static_cast<int>(mMinMidiNote)) & 0xFF) == wantedRow &&
            note.start <= beat && beat < note.End())
        {
            mHoveredIndex = static_cast<int>(i);
            break;
        }
    }
    if (mHoveredIndex < 0)
    {
        if (mEditMode != EditMode::RubberBand)
            mEditMode = EditMode::None;
        return;
    }
    const FreeNote& note = mNotes[static_cast<std::size_t>(mHoveredIndex)];
    if (note.length == 0.0f)
        return;
    if (e.mods.isAltDown())
        mEditMode = EditMode::VelocityDrag;
    else if (e.mods.isShiftDown())
        mEditMode = EditMode::ShiftOnNote;
    else
    {
        const float ppb = PixelsPerBeat();
        const float noteWidth = note.length * ppb;
        const float edge = std::min(0.3f * noteWidth, 15.0f * GetScaleFactor());
        const float offset = x - note.start * ppb;
        mEditMode = offset < edge ? EditMode::ResizeStart
                                  : (offset < noteWidth - edge ? EditMode::Move : EditMode::ResizeEnd);
    }
}

template <std::size_t N>
void FreePianoRoll<N>::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    const int previous = mHoveredIndex;
    HitTest(e);
    setMouseCursor(CursorFor(mEditMode));
    if (mHoveredIndex == previous)
        return;
    List& list = Active();
    if (previous >= 0 && static_cast<std::uint32_t>(previous) < list.count)
        list[static_cast<std::size_t>(previous)].flags &= static_cast<std::uint8_t>(~FreeNote::kHovered);
    if (mHoveredIndex >= 0 && static_cast<std::uint32_t>(mHoveredIndex) < list.count)
        list[static_cast<std::size_t>(mHoveredIndex)].flags |= FreeNote::kHovered;
    NotifyNotes(list);
}

template <std::size_t N>
void FreePianoRoll<N>::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    EmitHoveredNote(-1);
}

template <std::size_t N>
void FreePianoRoll<N>::DeselectAll(List& list) const
{
    for (std::uint32_t i = 0; i < list.count; ++i)
        list[i].SetSelected(false);
}

template <std::size_t N>
void FreePianoRoll<N>::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    CommitPendingEdit();
    HitTest(e);
    mMouseDownPosition = e.position;
    mMouseDownStep = BeatAt(e.position.x);
    mMouseDownRow = RowAt(e.position.y);
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
        mNotes[i].flags &= static_cast<std::uint8_t>(~(FreeNote::kVelocityHovered | FreeNote::kHovered));
    const bool shift = e.mods.isShiftDown();
    if (mEditMode == EditMode::None)
    {
        const float t = std::round(BeatAt(e.position.x));
        if (!shift)
            ClearSelection(t);
        else
        {
            FreeRange& range = mSelectionRange;
            if (range.IsEmpty())
                (t < range.start ? range.start : range.end) = t;
            else if (std::abs(t - range.start) < std::abs(t - range.end))
                range.start = t;
            else
                range.end = t;
            RangeFromSelection(mSelectionRange, false);
        }
    }
    if (mHoveredIndex >= 0)
    {
        FreeNote& note = mNotes[static_cast<std::size_t>(mHoveredIndex)];
        if (!note.IsSelected())
        {
            if (!shift)
            {
                DeselectAll(mNotes);
                note.SetSelected(true);
                mSelectionRange = {note.start, note.End()};
            }
            else
            {
                note.SetSelected(true);
                if (mSelectionRange.IsEmpty())
                    mSelectionRange = {note.start, note.End()};
            }
            NotifyRange(mSelectionRange);
        }
        else if (shift && mEditMode == EditMode::ShiftOnNote)
        {
            note.SetSelected(false);
            RangeFromSelection(mSelectionRange, true);
            mHoveredIndex = -1;
        }
    }
    mEditPending = true;
    mShowMovedSelection = mEditMode == EditMode::Move;
    mWorkNotes = mNotes;
    NotifyNotes(mNotes);
    repaint();
}

template <std::size_t N>
float FreePianoRoll<N>::SnapDisplacement(float d, float reference, bool isMove)
{
    if (!mThresholdPassed)
    {
        const float magnitude = std::abs(d);
        if (magnitude > 1.0f)
            mThresholdPassed = true;
        else if (!isMove || magnitude >= 0.2f)
            return d;
    }
    if (mNoSnap)
        return d;
    const float u = freeroll_detail::Fraction(reference);
    const float v = freeroll_detail::Fraction(d);
    const float w = (1.0f - u) / 2.0f;
    if (v < w)
        return std::floor(d);
    if (v >= w + 0.5f)
        return std::ceil(d);
    return std::floor(d) + 1.0f - u;
}

template <std::size_t N>
bool FreePianoRoll<N>::MoveSelection(float d, int r)
{
    List& list = mWorkNotes;
    if (mHoveredIndex < 0 || static_cast<std::uint32_t>(mHoveredIndex) >= list.count)
    {
        mHoveredIndex = -1;
        for (std::uint32_t i = 0; i < list.count; ++i)
            if (list[i].IsSelected())
            {
                mHoveredIndex = static_cast<int>(i);
                break;
            }
        if (mHoveredIndex < 0)
            return false;
    }
    const auto h = static_cast<std::size_t>(mHoveredIndex);
    const float reference = h < mNotes.count ? mNotes[h].start : list[h].start;
    d = SnapDisplacement(d, reference, true);
    const float trackMax = static_cast<float>(mTrackMaxLength);
    const int bottom = static_cast<int>(mMinMidiNote);
    const int top = static_cast<int>(mMinMidiNote + mRowsCount) - 1;
    float dLow = -list[h].start;
    float dHigh = trackMax - list[h].End();
    int rLow = bottom - list[h].pitch;
    int rHigh = top - list[h].pitch;
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        if (!list[i].IsSelected())
            continue;
        dLow = std::max(dLow, -list[i].start);
        dHigh = std::min(dHigh, trackMax - list[i].End());
        rLow = std::max(rLow, bottom - list[i].pitch);
        rHigh = std::min(rHigh, top - list[i].pitch);
    }
    d = std::max(dLow, std::min(d, dHigh));
    r = std::max(rLow, std::min(r, rHigh));
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        FreeNote& note = list[i];
        if (!note.IsSelected())
            continue;
        note.start += d;
        note.pitch = static_cast<std::uint8_t>(std::clamp(note.pitch + r, 0, 127));
        note.basePitch = static_cast<std::uint8_t>(std::clamp(note.basePitch + r, 0, 127));
        SnapNoteToScale(i, list);
    }
    for (std::uint32_t i = 0; i < list.count; ++i)
        if (list[i].IsSelected())
            ResolveOverlaps(i);
    mMovedSelection = {mSelectionRange.start + d, mSelectionRange.end + d};
    NotifyRange(mMovedSelection);
    return true;
}

template <std::size_t N>
bool FreePianoRoll<N>::ResizeSelectionEnd(float d, bool resolveOverlaps)
{
    List& list = mWorkNotes;
    float reference = 0.0f;
    if (mHoveredIndex >= 0 && static_cast<std::uint32_t>(mHoveredIndex) < mNotes.count)
        reference = mNotes[static_cast<std::size_t>(mHoveredIndex)].End();
    d = SnapDisplacement(d, reference, false);
    const float trackMax = static_cast<float>(mTrackMaxLength);
    for (std::uint32_t k = list.count; k-- > 0;)
    {
        FreeNote& note = list[k];
        if (!note.IsSelected())
            continue;
        const float lo = 0.1f - note.length;
        const float hi = trackMax - note.start - note.length;
        note.length += std::max(lo, std::min(d, hi));
        if (resolveOverlaps)
            ResolveOverlaps(k);
    }
    return true;
}

template <std::size_t N>
void FreePianoRoll<N>::SelectInRectangle(const Rect& rect)
{
    List& list = mWorkNotes;
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        FreeNote& note = list[i];
        const float beatOverlap = std::min(note.End(), rect.x + rect.width) - std::max(note.start, rect.x);
        const float row = static_cast<float>(static_cast<int>(note.pitch) - static_cast<int>(mMinMidiNote));
        const float rowOverlap = std::min(row + 1.0f, rect.y + rect.height) - std::max(row, rect.y);
        if (beatOverlap > 0.0f && rowOverlap > 0.0f)
            note.SetSelected(!note.IsSelected());
    }
    mMovedSelection = {std::round(rect.x), std::round(rect.x + rect.width)};
    if (!mSelectionRange.IsEmpty())
    {
        mMovedSelection.start = std::min(mMovedSelection.start, mSelectionRange.start);
        mMovedSelection.end = std::max(mMovedSelection.end, mSelectionRange.end);
    }
    RangeFromSelection(mMovedSelection, false);
    repaint();
}

template <std::size_t N>
void FreePianoRoll<N>::RangeFromSelection(FreeRange& range, bool reset)
{
    const List& list = GetActiveNotes();
    float lo = reset ? static_cast<float>(mTrackMaxLength) + 1.0f : std::max(range.start, 0.0f);
    float hi = reset ? -1.0f : range.end;
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        if (!list[i].IsSelected())
            continue;
        lo = std::min(lo, list[i].start);
        hi = std::max(hi, list[i].End());
    }
    if (hi < lo)
        lo = hi = 0.0f;
    range = {lo, hi};
    NotifyRange(range);
}

template <std::size_t N>
void FreePianoRoll<N>::ClearSelection(float t)
{
    DeselectAll(mNotes);
    mSelectionRange = mMovedSelection = {t, t};
    NotifyRange(mSelectionRange);
}

template <std::size_t N>
void FreePianoRoll<N>::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    mWorkNotes = mNotes;
    mNoSnap = e.mods.isAltDown();
    const float d = BeatAt(e.position.x) - mMouseDownStep;
    const float cur = RowAt(e.position.y);
    if (e.mods.isRightButtonDown())
        return;
    bool changed = true;
    switch (mEditMode)
    {
    case EditMode::ResizeStart:
    {
        float reference = 0.0f;
        if (mHoveredIndex >= 0 && static_cast<std::uint32_t>(mHoveredIndex) < mNotes.count)
            reference = mNotes[static_cast<std::size_t>(mHoveredIndex)].start;
        const float snapped = SnapDisplacement(d, reference, false);
        for (std::uint32_t i = 0; i < mWorkNotes.count; ++i)
        {
            FreeNote& note = mWorkNotes[i];
            if (!note.IsSelected())
                continue;
            float step = note.start + snapped < 0.0f ? -note.start : snapped;
            if (note.length - snapped < 0.1f)
                step = note.length - 0.1f;
            note.length -= step;
            note.start += step;
            ResolveOverlaps(i);
        }
        break;
    }
    case EditMode::ResizeEnd: ResizeSelectionEnd(d, true); break;
    case EditMode::Move:
    {
        if (e.mods.isCommandDown())
            for (std::uint32_t i = 0; i < mNotes.count && !mWorkNotes.Full(); ++i)
            {
                if (!mNotes[i].IsSelected())
                    continue;
                mWorkNotes[mWorkNotes.count++] = mNotes[i];
                mWorkNotes[i].SetSelected(false);
            }
        changed = MoveSelection(d, static_cast<int>(cur - mMouseDownRow));
        break;
    }
    case EditMode::VelocityDrag:
    {
        const float h = static_cast<float>(std::max(getHeight(), 1));
        const int k = static_cast<int>(-std::round(e.position.y - mMouseDownPosition.y) * 2540.0f / h);
        for (std::uint32_t i = 0; i < mWorkNotes.count; ++i)
            if (mWorkNotes[i].IsSelected())
                mWorkNotes[i].velocity = static_cast<std::uint8_t>(std::clamp(mWorkNotes[i].velocity + k, 1, 127));
        break;
    }
    default:
    {
        mEditMode = EditMode::RubberBand;
        mShowMovedSelection = true;
        const float beat = BeatAt(e.position.x);
        mLasso = {std::min(mMouseDownStep, beat), std::min(mMouseDownRow, cur), std::abs(mMouseDownStep - beat),
                  std::abs(mMouseDownRow - cur)};
        SelectInRectangle(mLasso);
        break;
    }
    }
    NotifyNotes(mWorkNotes);
    int hovered = static_cast<int>(mMinMidiNote) + static_cast<int>(cur);
    if (mHoveredIndex >= 0 && static_cast<std::uint32_t>(mHoveredIndex) < mWorkNotes.count)
        hovered = mWorkNotes[static_cast<std::size_t>(mHoveredIndex)].pitch;
    EmitHoveredNote(hovered);
    if (changed)
        repaint();
}

template <std::size_t N>
void FreePianoRoll<N>::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    const float d = BeatAt(e.position.x) - mMouseDownStep;
    const float dr = RowAt(e.position.y) - mMouseDownRow;
    mThresholdPassed = false;
    mEditPending = false;
    mShowMovedSelection = false;
    switch (mEditMode)
    {
    case EditMode::ResizeStart:
    case EditMode::ResizeEnd:
        if (d != 0.0f)
        {
            mNotes = mWorkNotes;
            SortAndPrune(0);
        }
        repaint();
        break;
    case EditMode::Move:
        if (d != 0.0f || static_cast<int>(dr) != 0)
        {
            mNotes = mWorkNotes;
            SortAndPrune(0);
            mSelectionRange = {std::max(mMovedSelection.start, 0.0f),
                               std::min(mMovedSelection.end, static_cast<float>(mTrackMaxLength))};
            NotifyRange(mSelectionRange);
        }
        repaint();
        break;
    case EditMode::RubberBand:
        mSelectionRange = mMovedSelection;
        mNotes = mWorkNotes;
        StoreNotes(mNotes);
        repaint();
        break;
    case EditMode::VelocityDrag:
        if (dr != 0.0f)
        {
            mNotes = mWorkNotes;
            StoreNotes(mNotes);
        }
        repaint();
        break;
    default: break;
    }
    if (mEditMode == EditMode::RubberBand)
        mEditMode = EditMode::None;
    UpdateSelectionAnchor();
}

template <std::size_t N>
void FreePianoRoll<N>::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    CommitPendingEdit();
    HitTest(e);
    if (mHoveredIndex < 0)
    {
        AddNoteAt(BeatAt(e.position.x), RowAt(e.position.y));
        SortAndPrune(0);
    }
    else
    {
        MarkForRemoval(mNotes[static_cast<std::size_t>(mHoveredIndex)]);
        SortAndPrune(1);
    }
    UpdateSelectionAnchor();
    StoreNotes(mNotes);
    repaint();
}

template <std::size_t N>
void FreePianoRoll<N>::AddNoteAt(float b, float r)
{
    const int pitch = static_cast<int>(mMinMidiNote) + static_cast<int>(r);
    if (pitch < static_cast<int>(mMinMidiNote) || pitch >= static_cast<int>(mMinMidiNote + mRowsCount) ||
        !InScale(pitch))
        return;
    const float beat = std::floor(b);
    bool removed = false;
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
        if (mNotes[i].pitch == pitch && std::floor(mNotes[i].start) == beat)
        {
            MarkForRemoval(mNotes[i]);
            removed = true;
        }
    if (removed)
        SortAndPrune(0);
    if (mNotes.Full())
        return;
    FreeNote& note = mNotes[mNotes.count++];
    note = FreeNote {};
    note.start = beat;
    note.length = 1.0f;
    note.pitch = note.basePitch = static_cast<std::uint8_t>(pitch);
    note.velocity = 100;
    note.channel = 0;
    note.flags = FreeNote::kSelected;
    mSelectionRange = mMovedSelection = {beat, beat + 1.0f};
    NotifyRange(mSelectionRange);
}

// ---- keys ----

template <std::size_t N>
bool FreePianoRoll<N>::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool ctrl = mods.isCommandDown();
    const auto letter = [&](char c) {
        return ctrl && (code == c || code == juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(c)));
    };
    bool handled = true;
    Guarded("key", [&] {
        if (letter('A'))
        {
            CommitPendingEdit();
            for (std::uint32_t i = 0; i < mNotes.count; ++i)
                mNotes[i].SetSelected(true);
            RangeFromSelection(mSelectionRange, true);
            UpdateSelectionAnchor();
            NotifyNotes(mNotes);
        }
        else if (letter('C'))
            CopySelection();
        else if (letter('X'))
        {
            CopySelection();
            DeleteSelection();
            UpdateSelectionAnchor();
        }
        else if (letter('V'))
        {
            PasteClipboard(false);
            UpdateSelectionAnchor();
        }
        else if (letter('D'))
        {
            CommitPendingEdit();
            DuplicateSelection();
            UpdateSelectionAnchor();
        }
        else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        {
            DeleteSelection();
            UpdateSelectionAnchor();
        }
        else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey ||
                 code == juce::KeyPress::downKey)
        {
            if (mAnchorIndex < 0 || static_cast<std::uint32_t>(mAnchorIndex) >= mNotes.count)
            {
                handled = false;
                return;
            }
            NudgeKey(code, mods);
        }
        else
            handled = false;
        repaint();
    });
    return handled;
}

template <std::size_t N>
void FreePianoRoll<N>::NudgeKey(int code, const juce::ModifierKeys& mods)
{
    float beats = mKeyStepOffset;
    int rows = mKeyPitchOffset;
    float length = mKeyLengthOffset;
    float f = mAnchorFraction;
    bool onGrid = mAnchorOnGrid;
    const bool right = code == juce::KeyPress::rightKey;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        rows += (code == juce::KeyPress::upKey ? 1 : -1) * (mods.isShiftDown() ? 12 : 1);
    else if (mods.isShiftDown())
        length += (right ? 1.0f : -1.0f) * (mods.isAltDown() ? 0.025f : 1.0f);
    else if (mods.isAltDown())
    {
        beats += right ? 0.025f : -0.025f;
        f = freeroll_detail::Fraction(beats + mNotes[static_cast<std::size_t>(mAnchorIndex)].start);
        onGrid = f == 0.0f;
    }
    else if (f == 0.0f)
    {
        beats += right ? 1.0f : -1.0f;
        onGrid = true;
    }
    else if (!right)
    {
        beats += onGrid ? f - 1.0f : -f;
        onGrid = !onGrid;
    }
    else
    {
        beats += onGrid ? f : 1.0f - f;
        onGrid = !onGrid;
    }
    mKeyEditPrevious = mEditPending ? mWorkNotes : mNotes;
    mWorkNotes = mNotes;
    mEditPending = true;
    mNoSnap = true;
    ResizeSelectionEnd(length, false);
    MoveSelection(beats, rows);
    SortAndPrune(0);
    if (!mWorkNotes.SameNotes(mKeyEditPrevious))
    {
        mKeyStepOffset = beats;
        mKeyPitchOffset = rows;
        mKeyLengthOffset = length;
        mAnchorFraction = f;
        mAnchorOnGrid = onGrid;
    }
    mNoSnap = false;
    StoreNotes(mWorkNotes);
    repaint();
}

// ---- clipboard and group edits ----

template <std::size_t N>
void FreePianoRoll<N>::DeleteSelection()
{
    mKeyStepOffset = 0.0f;
    mKeyPitchOffset = 0;
    mKeyLengthOffset = 0.0f;
    mEditPending = false;
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
        if (mNotes[i].IsSelected())
            MarkForRemoval(mNotes[i]);
    SortAndPrune(0);
    mSelectionRange = mMovedSelection = {mSelectionRange.start, mSelectionRange.start};
    NotifyRange(mSelectionRange);
    StoreNotes(mNotes);
}

template <std::size_t N>
void FreePianoRoll<N>::CopySelection()
{
    const FreeRange range = mEditPending ? mMovedSelection : mSelectionRange;
    const List& list = GetActiveNotes();
    mClipboard.count = 0;
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        if (!list[i].IsSelected())
            continue;
        FreeNote note = list[i];
        note.start -= range.start;
        mClipboard[mClipboard.count++] = note;
    }
    mClipboardSpan = range.end - range.start;
}

template <std::size_t N>
void FreePianoRoll<N>::PasteClipboard(bool deselect)
{
    CommitPendingEdit();
    const float pos = mSelectionRange.start;
    ClearSelection(pos);
    for (std::uint32_t k = 0; k < mClipboard.count && !mNotes.Full(); ++k)
    {
        if (!mClipboard[k].IsSelected())
            continue;
        FreeNote note = mClipboard[k];
        note.start += pos;
        if (note.start >= static_cast<float>(mTrackMaxLength))
            break;
        const std::uint32_t index = mNotes.count++;
        mNotes[index] = note;
        SnapNoteToScale(index, mNotes);
        ResolveOverlaps(index);
    }
    SortAndPrune(0);
    if (deselect)
    {
        DeselectAll(mNotes);
        mSelectionRange = mMovedSelection = {mSelectionRange.end, mSelectionRange.end};
        NotifyRange(mSelectionRange);
    }
    StoreNotes(mNotes);
    mSelectionRange.end = pos + mClipboardSpan;
}

template <std::size_t N>
void FreePianoRoll<N>::WriteTrackLength()
{
    if (!HasRole(kTrackLength))
        return;
    const float value = mTrackMaxLength > 1 ? static_cast<float>(static_cast<int>(mTrackLength) - 1) /
                                                  static_cast<float>(mTrackMaxLength - 1)
                                            : 0.0f;
    SetValueOf(RoleId(kTrackLength), value, true);
}

template <std::size_t N>
void FreePianoRoll<N>::DuplicateSelection()
{
    bool any = false;
    for (std::uint32_t i = 0; i < mNotes.count && !any; ++i)
        any = mNotes[i].IsSelected();
    std::uint32_t newLength = mTrackLength;
    bool deselect = false;
    if (any)
        RangeFromSelection(mSelectionRange, false);
    else
    {
        for (std::uint32_t i = 0; i < mNotes.count; ++i)
            mNotes[i].SetSelected(true);
        mSelectionRange = {0.0f, static_cast<float>(mTrackLength)};
        newLength = std::min(mTrackMaxLength, 2 * mTrackLength);
        deselect = true;
    }
    CopySelection();
    mSelectionRange.start = mSelectionRange.end;
    PasteClipboard(deselect);
    if (newLength >= 1 && newLength <= mTrackMaxLength)
    {
        mTrackLength = newLength;
        WriteTrackLength();
        repaint();
    }
}

template <std::size_t N>
void FreePianoRoll<N>::Legato()
{
    bool any = false;
    for (std::uint32_t i = 0; i < mNotes.count && !any; ++i)
        any = mNotes[i].IsSelected();
    if (!any)
    {
        for (std::uint32_t i = 0; i < mNotes.count; ++i)
            mNotes[i].SetSelected(true);
        WriteTrackLength();
    }
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
    {
        FreeNote& note = mNotes[i];
        if (!note.IsSelected())
            continue;
        int nextSelected = -1;
        int nextAny = -1;
        for (std::uint32_t j = i + 1; j < mNotes.count; ++j)
        {
            if (mNotes[j].start <= note.start)
                continue;
            if (nextAny < 0)
                nextAny = static_cast<int>(j);
            if (mNotes[j].IsSelected())
            {
                nextSelected = static_cast<int>(j);
                break;
            }
        }
        const int next = nextSelected >= 0 ? nextSelected : nextAny;
        if (next >= 0)
            note.length = mNotes[static_cast<std::size_t>(next)].start - note.start;
        else if (note.start < static_cast<float>(mTrackLength))
            note.length = static_cast<float>(mTrackLength) - note.start;
        ResolveOverlaps(i);
        SortAndPrune(0);
    }
    StoreNotes(mNotes);
    RangeFromSelection(mSelectionRange, false);
    repaint();
}
} // namespace JuceVelmoraLib
