/*
 * Draws and edits a piano roll's note velocities in a lane, and paints the roll's selected range
 * in a strip. Both hold copies of the roll's notes and attach to it by name once all components
 * are loaded; the roll then pushes notes and range in through NotesChanged and
 * SelectionRangeChanged. In the lane mNotes is the baseline and mWorking the edit: pressing and
 * hovering copy the first to the second, dragging changes and publishes the second, and Release
 * makes it the baseline and commits it. Transport and track length reach the lane through its own
 * parameters.
 */
#include "jucevelmoralib/src/widgets/rolls/FreeVelocityRoll.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/rolls/NoteVelocityColour.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Links a companion to the roll its layout names. A context of another type, an unknown name or a
// component that is not a roll of the same capacity N leaves the listener detached without an
// error, so users of GetRoll() must cope with null.
template <std::size_t N>
void AttachByName(FreePianoRollListener<N>& listener, const std::string& rollName, BasicShared& context)
{
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    const auto found = shared->mComponents.find(rollName);
    if (found == shared->mComponents.end())
        return;
    if (auto* roll = dynamic_cast<FreePianoRoll<N>*>(found->second))
        listener.AttachTo(*roll);
}

std::string RollNameAttribute(const Node* node, const Node* style, DeclarativeUI::SShared& context)
{
    return XMLUtils::GetOptionalStringAttribute(context, "free-piano-roll", node, style, "");
}
} // namespace

// Reads the length of the beat axis for both companions. It is their own attribute, not taken from
// the roll, so notes line up with the roll only when both are given the same length and width.
std::uint32_t ReadCompanionTrackMax(const Node* node, const Node* style, DeclarativeUI::SShared& context)
{
    const int trackMax = XMLUtils::GetOptionalAttributeWithMax<int>(
        "track-max-length", node, style, 32, context.mDoubleConstants, std::numeric_limits<int>::max());
    // Read as a signed number so that a negative value can still be seen here; cast first, -1
    // would become 4294967295 beats. Zero passes, and the pixel-per-beat calculations guard their
    // division against it.
    if (trackMax < 0)
        THROW_CEXCEPTION("Track length note should positive or null");
    return static_cast<std::uint32_t>(trackMax);
}

// ---- velocity lane ----

template <std::size_t N>
const std::vector<std::string>& FreeVelocityRoll<N>::RoleNames()
{
    // There is no data role: the notes come through the attached roll, not from a parameter.
    static const std::vector<std::string> names = {"IsRunning", "CurentPosition", "TrackLength"};
    return names;
}

template <std::size_t N>
DeclarativeUI::SmartComponent* FreeVelocityRoll<N>::Create(const Node* node, const std::string& title,
                                                           DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const std::uint32_t trackMax = ReadCompanionTrackMax(node, style, context);
    // Owned by a unique_ptr until the end because reading attributes or parameters may throw; only
    // a finished lane is released to the caller.
    auto lane = std::make_unique<FreeVelocityRoll<N>>(title, parameters.mGenerator, parameters.mParamIds,
                                                      parameters.mParamNames, trackMax,
                                                      RollNameAttribute(node, style, context));
    lane->ReadAttributes(node, style, context);
    // Shows the transport and the track length as they are, as the roll does.
    for (int role = 0; role < kRoleCount; ++role)
        if (lane->HasRole(role))
            lane->UpdateViewFromModel(lane->mParamIds[static_cast<std::size_t>(role)]);
    return lane.release();
}

template <std::size_t N>
FreeVelocityRoll<N>::FreeVelocityRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                      const std::vector<std::int32_t>& paramIds,
                                      const std::vector<std::string>& declaredNames, std::uint32_t trackMax,
                                      std::string rollName)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, kRoleCount, RoleNames(), paramIds, declaredNames),
      mTrackMaxLength(trackMax), mRollName(std::move(rollName))
{
    // The registration gets a raw pointer, so the signal has to exist before it and outlive it.
    // The destructor calls DisconnectAll while this member is still alive.
    mSelectedRangeSignal = std::make_unique<DeclarativeUI::Signal<void(std::int32_t, std::int32_t)>>();
    RegisterSignal<void(std::int32_t, std::int32_t)>("SelectedVelocityRangeChanged", mSelectedRangeSignal.get());
}

template <std::size_t N>
FreeVelocityRoll<N>::~FreeVelocityRoll()
{
    // Done here and not left to the listener base: after this destructor has run, the NotesChanged
    // override is gone and a call from the roll would reach a pure virtual method.
    this->Detach();
    DisconnectAll();
}

template <std::size_t N>
void FreeVelocityRoll<N>::ReadAttributes(const Node* node, const Node* style, DeclarativeUI::SShared& context)
{
    const auto& numbers = context.mDoubleConstants;
    // The present value is passed as the fallback, so a colour that is not given keeps the
    // member's default.
    const auto colour = [&](const char* name, juce::Colour& target) {
        target = AColour::GetOptionalColourAttribute(name, node, style, context, target);
    };
    // The element's own attribute wins over the one in its style; with neither, the flag keeps its
    // default.
    const auto boolean = [&](const char* name, bool& target) {
        const auto* attribute = node->first_attribute(name);
        if (attribute == nullptr && style != nullptr)
            attribute = style->first_attribute(name);
        if (attribute != nullptr)
            target = ::xml_tools::AttributeToBool(attribute, GetNameUtf8());
    };
    const auto number = [&](const char* name, float& target) {
        // An infinite or NaN value is dropped in favour of the default, since these numbers go
        // straight into drawing coordinates.
        const float value = XMLUtils::GetOptionalAttributeWithMax<float>(name, node, style, target, numbers,
                                                                         std::numeric_limits<float>::max());
        target = std::isfinite(value) ? value : target;
    };
    colour("bg-dark", mBgDark);
    colour("bg-light", mBgLight);
    colour("col-inactive-color", mInactiveColour);
    colour("lines-color", mLinesColour);
    colour("notes-color", mNotesColour);
    colour("hovered-note-color", mHoveredNoteColour);
    colour("edited-note-color", mEditedNoteColour);
    colour("track-length-color", mTrackLengthColour);
    colour("playback-line-color", mPlaybackLineColour);
    boolean("notes-draw-circle", mDrawCircle);
    boolean("pretty-alpha", mPrettyAlpha);
    colour("pretty-alpha-color", mPrettyAlphaColour);
    colour("selected-note-pretty-alpha-color", mSelectedPrettyAlphaColour);
    number("pretty-alpha-amount", mPrettyAlphaAmount);
    number("notes-height", mNotesHeight);
}

template <std::size_t N>
void FreeVelocityRoll<N>::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // Attaching waits until this point because the roll may be declared after the lane, and a
    // lookup during creation could miss it.
    AttachByName<N>(*this, mRollName, context);
}

template <std::size_t N>
float FreeVelocityRoll<N>::PixelsPerBeat() const
{
    // With 32 beats on 640 pixels this gives 20. An axis of zero beats gives 0, which puts
    // everything at x = 0 instead of dividing by zero.
    return mTrackMaxLength > 0 ? static_cast<float>(getWidth()) / static_cast<float>(mTrackMaxLength) : 0.0f;
}

// Takes over a changed parameter and repaints just the strip it affects; an unchanged value costs
// no repaint. Exceptions from the controller are logged here and do not reach the caller.
template <std::size_t N>
void FreeVelocityRoll<N>::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = GetParamIdxFromId(paramId);
    if (role < 0 || !HasRole(role))
        return;
    try
    {
        IParameterController& controller = GetParamController(paramId);
        const float ppb = PixelsPerBeat();
        const float s = GetScaleFactor();
        if (role == kIsRunning)
        {
            const bool running = controller.GetValue() >= 0.5f;
            if (running != mIsRunning)
            {
                mIsRunning = running;
                RepaintBeatStrip(*this, ppb, s, mPlayPosition);
            }
        }
        else if (role == kPosition)
        {
            // The parameter holds the position as a fraction of the axis: 0.25 on 32 beats is beat
            // 8.
            const float p = controller.GetValue() * static_cast<float>(mTrackMaxLength);
            if (p != mPlayPosition)
            {
                // The strip at the old position has to be repainted before the member changes, or
                // the old playback line would stay on screen.
                RepaintBeatStrip(*this, ppb, s, mPlayPosition);
                mPlayPosition = p;
                RepaintBeatStrip(*this, ppb, s, mPlayPosition);
            }
        }
        else if (role == kTrackLength)
        {
            // The item index counts from zero, so index 15 means 16 beats. A negative index is
            // raised to 0, which keeps the length at 1 or more.
            const auto t = static_cast<std::uint32_t>(std::max(controller.GetItemIndex(), 0) + 1);
            if (t != mTrackLength)
            {
                // The area between the old and the new end switches between active and inactive
                // shading, so the strip covers both ends: a change from 24 to 16 repaints from
                // beat 16 with 8 extra beats.
                const std::uint32_t lo = std::min(t, mTrackLength);
                const std::uint32_t hi = std::max(t, mTrackLength);
                mTrackLength = t;
                RepaintBeatStrip(*this, ppb, s, static_cast<float>(lo), static_cast<float>(hi - lo));
            }
        }
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "[FreeVelocityRoll] ", GetNameUtf8(), ": ", error.what());
    }
}

template <std::size_t N>
void FreeVelocityRoll<N>::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // The x of every beat follows from the width, so a new layout needs a full repaint.
    repaint();
}

template <std::size_t N>
void FreeVelocityRoll<N>::EmitSelectedRange(const List& list)
{
    // The start values lie outside the velocity range, so the first selected note replaces both.
    // Selected velocities 40, 90 and 64 send (40, 90); an empty selection sends (128, -1), which
    // receivers can tell by the lowest being above the highest.
    int lowest = 128;
    int highest = -1;
    for (std::uint32_t i = 0; i < list.count; ++i)
        if (list[i].IsSelected())
        {
            lowest = std::min<int>(lowest, list[i].velocity);
            highest = std::max<int>(highest, list[i].velocity);
        }
    (*mSelectedRangeSignal)(lowest, highest);
}

template <std::size_t N>
void FreeVelocityRoll<N>::NotesChanged(const List& notes)
{
    // Notes from the roll override an edit under way in the lane. With the flag off, mWorking is
    // no longer painted, and Release will not copy it over the notes taken here.
    mEditPending = false;
    mNotes = notes;
    EmitSelectedRange(mNotes);
    repaint();
}

template <std::size_t N>
void FreeVelocityRoll<N>::SelectionRangeChanged(FreeRange range)
{
    mRange = range;
    repaint();
}

template <std::size_t N>
juce::Colour FreeVelocityRoll<N>::GetNoteColour(float velocity01) const
{
    return VelocityNoteColour(mNotesColour, velocity01, kVelocityRollNoteSaturation);
}

// Draws one note at a height set by v, where 0 is the bottom and 1 the top, keeping a marker of
// height h inside the lane. With H = 200, h = 20 and velocity 64, v is 63/127 and the line lands
// at y = int(180 * 64/127 + 10) = 100.
template <std::size_t N>
void FreeVelocityRoll<N>::DrawNote(juce::Graphics& g, float start, float length, float v, bool selected,
                                   bool hovered) const
{
    const float H = static_cast<float>(getHeight());
    const float ppb = PixelsPerBeat();
    const float h = GetScaleFactor() * mNotesHeight;
    const float thickness = selected ? 2.0f : 1.0f;
    const float x = start * ppb;
    const float width = length * ppb;
    const float y = static_cast<float>(static_cast<int>((H - h) * (1.0f - v) + h / 2.0f));
    g.setColour(hovered ? mHoveredNoteColour : mEditedNoteColour);
    // A note no wider than its marker gets neither line nor shading; the line starts after the
    // circle, so there would be nothing left to draw.
    if (h < width)
    {
        g.drawLine(x + (mDrawCircle ? h : 0.0f), y, x + width, y, thickness);
        if (mPrettyAlpha)
        {
            // The amount is a fraction of full opacity, so 0.5 gives alpha 127. It is limited
            // before the cast because converting an out-of-range float to an 8-bit integer is
            // undefined.
            const juce::Colour top = (selected ? mSelectedPrettyAlphaColour : mPrettyAlphaColour)
                                         .withAlpha(static_cast<juce::uint8>(
                                             std::clamp(mPrettyAlphaAmount * 255.0f, 0.0f, 255.0f)));
            const juce::Colour previous = hovered ? mHoveredNoteColour : mEditedNoteColour;
            // The gradient is anchored to the lane and not to the note: it fades out at 90 percent
            // of the height, so a louder note, which starts higher, begins with stronger shading.
            // The rectangle reaches past the bottom edge, where the component's clipping ends it.
            g.setGradientFill(
                juce::ColourGradient(top, 0.0f, 0.0f, top.withAlpha(juce::uint8(0)), 0.0f, 0.9f * H, false));
            g.fillRect(x, y, width, H);
            // The gradient replaced the current colour, so the plain one is put back for whatever
            // is drawn next.
            g.setColour(previous);
        }
    }
    if (mDrawCircle)
    {
        juce::Colour circle = GetNoteColour(v);
        // Half a turn of the hue gives a hovered note a contrasting circle whatever its velocity
        // colour is.
        if (hovered)
            circle = circle.withRotatedHue(0.5f);
        const juce::Rectangle<float> box(x, (H - h) * (1.0f - v), h, h);
        g.setColour(circle);
        if (selected)
            g.fillEllipse(box);
        g.drawEllipse(box, thickness);
    }
    g.setColour(mNotesColour);
}

template <std::size_t N>
void FreeVelocityRoll<N>::PaintComponent(juce::Graphics& g)
{
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const float s = GetScaleFactor();
    const float ppb = PixelsPerBeat();
    // A bar is four beats and the division drops the remainder: 30 beats give 7 bars, stretched
    // over the full width.
    const int bars = static_cast<int>(mTrackMaxLength / 4);
    // Every bar is dark: the lane reads "bg-light" for its look's table but, unlike the roll, alternates none.
    g.setColour(mBgDark);
    if (bars > 0)
    {
        const float barWidth = W / static_cast<float>(bars);
        for (int b = 0; b < bars; ++b)
            g.fillRect(static_cast<float>(b) * barWidth, 0.0f, barWidth, H);
    }
    g.setColour(mLinesColour);
    for (std::uint32_t i = 0; i < mTrackMaxLength; ++i)
        g.fillRect(juce::roundToInt(static_cast<float>(i) * ppb), 0, 1, getHeight());
    const List& list = mEditPending ? mWorking : mNotes;
    // The passes set the stacking: plain notes first, then selected ones, then the hovered ones on
    // top. Each note is drawn in exactly one pass; one that is both selected and hovered waits for
    // the last.
    for (int pass = 0; pass < 3; ++pass)
        for (std::uint32_t i = 0; i < list.count; ++i)
        {
            const FreeNote& note = list[i];
            const bool hovered = (note.flags & FreeNote::kHovered) != 0;
            const bool selected = note.IsSelected();
            if ((pass == 0 && (hovered || selected)) || (pass == 1 && (hovered || !selected)) ||
                (pass == 2 && !hovered))
                continue;
            DrawNote(g, note.start, note.length, (static_cast<float>(note.velocity) - 1.0f) / 127.0f, selected,
                     hovered);
        }
    float lengthX = static_cast<float>(mTrackLength) * ppb;
    // When the track fills the whole axis, its end line would fall just right of the last pixel
    // column, so it is moved inwards to stay visible.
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
    if (mRubberBandActive)
    {
        g.setColour(juce::Colours::white);
        // The lasso is stored in beats horizontally and as a fraction of the height vertically, so
        // each axis has its own factor back to pixels.
        g.drawRect(juce::Rectangle<float>(mLasso.x * ppb, mLasso.y * H, mLasso.width * ppb, mLasso.height * H), 2.0f);
    }
    PaintDisabledOverlay(g);
}

// Gives the top of the band in which the pointer catches a velocity. The levels use 95 percent of
// the height, leaving room for a band of 5 percent below the lowest: at 200 pixels velocity 1
// starts at 190 and velocity 127 at about 1.5. The notes-height setting plays no part here.
template <std::size_t N>
float FreeVelocityRoll<N>::HitLevel(int velocity) const
{
    return (0.95f - static_cast<float>(velocity - 1) * 0.95f / 127.0f) * static_cast<float>(getHeight());
}

// Finds the baseline note under the pointer, or -1. A note is caught along its whole length; where
// several overlap, the one starting closest to the pointer wins, so at beat 5 a note from beat 4
// beats one from beat 2. A selected note goes before any unselected one, which lets a group be
// grabbed even under other notes.
template <std::size_t N>
int FreeVelocityRoll<N>::FindNoteAt(float x, float y) const
{
    const List& list = mNotes;
    const float ppb = PixelsPerBeat();
    const float band = 0.05f * static_cast<float>(getHeight());
    int best[2] = {-1, -1};
    float bestDistance[2] = {0.0f, 0.0f};
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        const FreeNote& note = list[i];
        const float level = HitLevel(note.velocity);
        if (y < level || y > level + band || x < note.start * ppb || x >= note.End() * ppb)
            continue;
        const float distance = x - note.start * ppb;
        const int kind = note.IsSelected() ? 0 : 1;
        if (best[kind] < 0 || distance < bestDistance[kind])
        {
            best[kind] = static_cast<int>(i);
            bestDistance[kind] = distance;
        }
    }
    return best[0] >= 0 ? best[0] : best[1];
}

template <std::size_t N>
void FreeVelocityRoll<N>::SelectInRectangle(const Rect& rect)
{
    for (std::uint32_t i = 0; i < mWorking.count; ++i)
    {
        FreeNote& note = mWorking[i];
        const float l = 0.95f - static_cast<float>(note.velocity - 1) * 0.95f / 127.0f;
        const bool inBeats = std::min(note.start + 0.05f, rect.x + rect.width) - std::max(note.start, rect.x) > 0.0f;
        const bool inHeight = std::min(l + 0.05f, rect.y + rect.height) - std::max(l, rect.y) > 0.0f;
        note.SetSelected(inBeats && inHeight);
    }
    // The range follows the lasso and not the notes it caught, rounded to whole beats: 4.02 to 5.3
    // becomes 4 to 5.
    mRange = {std::round(rect.x), std::round(rect.x + rect.width)};
    this->SetRollRange(mRange);
    EmitSelectedRange(mWorking);
    repaint();
}

template <std::size_t N>
void FreeVelocityRoll<N>::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    // Hover flags are cleared on all notes first, so at most one note is hovered. They are set in
    // the baseline, which the copy below passes on.
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
        mNotes[i].flags &= static_cast<std::uint8_t>(~(FreeNote::kVelocityHovered | FreeNote::kHovered));
    const int found = FindNoteAt(e.position.x, e.position.y);
    if (found >= 0)
    {
        mNotes[static_cast<std::size_t>(found)].flags |= FreeNote::kVelocityHovered | FreeNote::kHovered;
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    }
    else
        setMouseCursor(juce::MouseCursor::NormalCursor);
    // Hovering is published as a pending edit, so the roll and its other listeners show it too.
    // That state stays open until Release, which is why leaving the lane commits.
    mWorking = mNotes;
    this->SetRollWorkingNotes(mWorking);
    mEditPending = true;
    repaint();
}

// What lies under the pointer decides the gesture: empty space clears the selection and starts a
// lasso, an unselected note becomes the only selected one, and a selected note keeps the selection
// so that the whole group can be dragged. The changes go into mNotes first, because mouseDrag
// starts again from it at every step.
template <std::size_t N>
void FreeVelocityRoll<N>::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    mEditPending = true;
    // At least 1, so that a lane without size does not cause a division by zero.
    const float W = static_cast<float>(std::max(getWidth(), 1));
    const float H = static_cast<float>(std::max(getHeight(), 1));
    mOriginBeat = e.position.x / W * static_cast<float>(mTrackMaxLength);
    mOriginHeight = e.position.y / H;
    mDownY = e.position.y;
    const int found = FindNoteAt(e.position.x, e.position.y);
    if (found < 0)
    {
        for (std::uint32_t i = 0; i < mNotes.count; ++i)
            mNotes[i].flags = 0;
        // Equal start and end make the range a cursor, placed on the nearest whole beat.
        mRange = {std::round(mOriginBeat), std::round(mOriginBeat)};
        this->SetRollRange(mRange);
        mRubberBandActive = true;
        mLasso = {mOriginBeat, mOriginHeight, 0.0f, 0.0f};
    }
    else if (!mNotes[static_cast<std::size_t>(found)].IsSelected())
    {
        for (std::uint32_t i = 0; i < mNotes.count; ++i)
            mNotes[i].flags = 0;
        FreeNote& note = mNotes[static_cast<std::size_t>(found)];
        note.SetSelected(true);
        // The range is widened outwards to whole beats: a note from 3.25 to 4.5 gives 3 to 5.
        mRange = {std::floor(note.start), std::ceil(note.End())};
        this->SetRollRange(mRange);
    }
    else
        for (std::uint32_t i = 0; i < mNotes.count; ++i)
            mNotes[i].flags &= static_cast<std::uint8_t>(~(FreeNote::kVelocityHovered | FreeNote::kHovered));
    mWorking = mNotes;
    this->SetRollWorkingNotes(mWorking);
    repaint();
    EmitSelectedRange(mWorking);
}

template <std::size_t N>
void FreeVelocityRoll<N>::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const float H = static_cast<float>(std::max(getHeight(), 1));
    if (!mRubberBandActive)
    {
        // Upward movement has a negative y, so the sign is turned. The factor is about 127 / 0.95,
        // the inverse of the slope in HitLevel, which keeps the notes level with the pointer: 15
        // pixels up in a lane of 200 give int(10.03) = 10 steps.
        const int k = static_cast<int>(-std::round(e.position.y - mDownY) * 133.68422f / H);
        // The total displacement since the press is applied to the untouched baseline, not added
        // to the last step. Notes that reach the limit, such as 120 + 10 held at 127, therefore
        // regain their distance to the others when the pointer moves back.
        mWorking = mNotes;
        for (std::uint32_t i = 0; i < mWorking.count; ++i)
            if (mWorking[i].IsSelected())
                mWorking[i].velocity = static_cast<std::uint8_t>(std::clamp(mWorking[i].velocity + k, 1, 127));
        EmitSelectedRange(mWorking);
    }
    else
    {
        const float W = static_cast<float>(std::max(getWidth(), 1));
        const float beat = e.position.x / W * static_cast<float>(mTrackMaxLength);
        const float height = e.position.y / H;
        // Minimum and absolute difference keep width and height from going negative when the lasso
        // is pulled left or up from its origin.
        mLasso = {std::min(mOriginBeat, beat), std::min(mOriginHeight, height), std::abs(beat - mOriginBeat),
                  std::abs(height - mOriginHeight)};
        SelectInRectangle(mLasso);
    }
    this->SetRollWorkingNotes(mWorking);
    repaint();
}

// Ends a hover, a click, a drag or a lasso in the same way: the working copy becomes the baseline
// and the roll is asked to commit it, even if no velocity changed.
template <std::size_t N>
void FreeVelocityRoll<N>::Release()
{
    // The flag can be off if NotesChanged arrived during the gesture; then mNotes already holds
    // the roll's notes and the working copy is dropped.
    if (mEditPending)
        mNotes = mWorking;
    mRubberBandActive = false;
    // A detached lane has no roll to commit to and just keeps the result in its own copy.
    if (FreePianoRoll<N>* roll = this->GetRoll())
        roll->CommitFromListener(mNotes, *this);
    mEditPending = false;
    repaint();
}

template <std::size_t N>
void FreeVelocityRoll<N>::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    Release();
}

template <std::size_t N>
void FreeVelocityRoll<N>::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    Release();
}

// ---- range display ----

template <std::size_t N>
DeclarativeUI::SmartComponent* FreePianoRollRangeDisplay<N>::Create(const Node* node, const std::string& title,
                                                                    DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const std::uint32_t trackMax = ReadCompanionTrackMax(node, style, context);
    // Read as the roll's size message names it; the display is built for the one capacity whatever it says.
    (void)XMLUtils::GetOptionalAttributeWithMax<int>("nb-notes", node, style, static_cast<int>(N),
                                                     context.mDoubleConstants, std::numeric_limits<int>::max());
    return new FreePianoRollRangeDisplay<N>(title, trackMax, RollNameAttribute(node, style, context));
}

template <std::size_t N>
FreePianoRollRangeDisplay<N>::FreePianoRollRangeDisplay(const std::string& name, std::uint32_t trackMax,
                                                        std::string rollName)
    : SmartComponent(name), mTrackMaxLength(trackMax), mRollName(std::move(rollName))
{
}

template <std::size_t N>
FreePianoRollRangeDisplay<N>::~FreePianoRollRangeDisplay()
{
    // As in the lane, the strip leaves the roll before its overrides are gone.
    this->Detach();
}

// The strip's colours and sizes are read in this override, not in Create as the lane does it.
// Whatever is not given keeps its default.
template <std::size_t N>
void FreePianoRollRangeDisplay<N>::ReadWidgetAttributes(const Node* element, const Node* style, BasicShared& context)
{
    SmartComponent::ReadWidgetAttributes(element, style, context);
    const auto& numbers = context.mDoubleConstants;
    const auto colour = [&](const char* name, juce::Colour& target) {
        target = AColour::GetOptionalColourAttribute(name, element, style, context, target);
    };
    const auto number = [&](const char* name, float& target) {
        const float value = XMLUtils::GetOptionalAttributeWithMax<float>(name, element, style, target, numbers,
                                                                         std::numeric_limits<float>::max());
        target = std::isfinite(value) ? value : target;
    };
    colour("range-color", mRangeColour);
    colour("selected-notes-color", mSelectedNotesColour);
    colour("cursor-color", mCursorColour);
    number("range-height", mRangeHeight);
    number("selected-notes-height", mSelectedNotesHeight);
    number("cursor-height", mCursorHeight);
    number("cursor-width", mCursorWidth);
}

template <std::size_t N>
void FreePianoRollRangeDisplay<N>::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    AttachByName<N>(*this, mRollName, context);
}

template <std::size_t N>
void FreePianoRollRangeDisplay<N>::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    repaint();
}

// Also receives the working notes that the lane publishes through the roll, so the strip follows
// an edit before it is committed.
template <std::size_t N>
void FreePianoRollRangeDisplay<N>::NotesChanged(const List& notes)
{
    mNotes = notes;
    repaint();
}

template <std::size_t N>
void FreePianoRollRangeDisplay<N>::SelectionRangeChanged(FreeRange range)
{
    mRange = range;
    repaint();
}

// Shows a caret for an empty range and otherwise a bar, with the selected notes marked over
// either.
template <std::size_t N>
void FreePianoRollRangeDisplay<N>::PaintComponent(juce::Graphics& g)
{
    const float H = static_cast<float>(getHeight());
    const float s = GetScaleFactor();
    const float ppb = mTrackMaxLength > 0 ? static_cast<float>(getWidth()) / static_cast<float>(mTrackMaxLength) : 0.0f;
    g.setColour(GetCurrentDrawable().Background().GetColour());
    g.fillRect(getLocalBounds());
    if (mRange.IsEmpty())
    {
        // The bar and the triangle above it are both centred on the caret.
        const float x = mRange.start * ppb;
        const float top = H - mCursorHeight * s;
        g.setColour(mCursorColour);
        g.fillRect(x - 1.5f * s, top, 3.0f * s, mCursorHeight * s);
        const float w = mCursorWidth * s / 2.0f;
        juce::Path triangle;
        // The triangle points down: its base lies along the top of the caret bar and its tip sits
        // w lower, on the caret's centre line.
        triangle.addTriangle(x - w, top, x + w, top, x, top + w);
        g.fillPath(triangle);
    }
    else
    {
        // The bar covers the range and grows to take in selected notes that stick out: range 4 to
        // 8 with a selected note from 7 to 9.5 gives 4 to 9.5. A reversed range is ignored by
        // starting from limits that any note on the axis replaces, so the bar then spans the
        // selected notes alone.
        float lo = mRange.start < mRange.end ? mRange.start : static_cast<float>(mTrackMaxLength) + 1.0f;
        float hi = mRange.start < mRange.end ? mRange.end : -1.0f;
        for (std::uint32_t i = 0; i < mNotes.count; ++i)
            if (mNotes[i].IsSelected())
            {
                lo = std::min(lo, mNotes[i].start);
                hi = std::max(hi, mNotes[i].End());
            }
        // Still false after a reversed range without selected notes, for example 33 against -1 on
        // 32 beats, and then no bar is drawn.
        if (lo < hi)
        {
            g.setColour(mRangeColour);
            g.fillRect(lo * ppb, 0.0f, (hi - lo) * ppb, mRangeHeight * s);
        }
    }
    // Drawn last because these marks start at the same top edge as the range bar and would be
    // hidden under it.
    g.setColour(mSelectedNotesColour);
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
        if (mNotes[i].IsSelected())
            g.fillRect(mNotes[i].start * ppb, 0.0f, mNotes[i].length * ppb, mSelectedNotesHeight * s);
    PaintDisabledOverlay(g);
}

// The member functions are defined in this source file, so other files can link only against the
// capacities instantiated here; another capacity needs its own pair of lines.
template class FreeVelocityRoll<kFreeRollCapacity>;
template class FreePianoRollRangeDisplay<kFreeRollCapacity>;
} // namespace JuceVelmoraLib
