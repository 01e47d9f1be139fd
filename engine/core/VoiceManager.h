#pragma once

#include "engine/core/MicrotuningClient.h"
#include "processorsdk/MidiEventQueue.h"

#include <array>
#include <cstdint>
#include <limits>

namespace engine
{
// A base that adds nothing.
struct Empty
{};

// One note as the voice manager sees it.
struct NoteInfo
{
    uint8_t mNote = 0;
    uint8_t mVelocity = 0;
    uint8_t mChannel = 0; // 0..15
    uint8_t mSpare = 0;
};

// One voice: the note it plays and where it is in its life.
template <typename Note>
struct VoiceInfoT
{
    static constexpr uint8_t kNoNote = 255;

    Note mNote {};
    bool mActive = false;
    uint64_t mStartStamp = std::numeric_limits<uint64_t>::max(); // block counter when the voice started
    bool mReleased = false;
    bool mStolen = false; // stopped to make room for a pending note
    uint8_t mLastNote = kNoNote;
};

enum class NotePriority : uint8_t
{
    kLowest = 0,
    kHighest = 1,
    kLast = 2,
};

enum class AllocationMode : uint8_t
{
    kNormal = 1,
    kReuseReleased = 2,
    kSameVoice = 3,
};

// How note events become voices.
struct VoiceManagerConfig
{
    uint32_t mVoiceCount = 1;
    uint32_t mGroupSize = 1; // voices started together for one note
    bool mMonophonic = false;
    bool mLegato = false; // monophonic: a new or returning note continues the voice
    NotePriority mNotePriority = NotePriority::kLast;
    AllocationMode mAllocationMode = AllocationMode::kNormal;
    bool mRestartInRelease = false; // a note arriving in the release continues the voice legato
    bool mHold = false;             // note-offs leave the note stack untouched
    uint32_t mSameNoteLimit = 0;    // 0: off
    bool mOmni = true;              // note-offs match the voice's note on any channel
};

// The voice that a voice manager would give up first, as it answers FindOldestVoice.
struct OldestVoice
{
    // The index that offers no voice.
    static constexpr uint32_t kNone = 255;

    // Voice index; kNone when the manager offers none.
    uint32_t mVoiceIndex = 0;
    // The manager's block counter when the voice started its note: smaller is older.
    uint64_t mStamp = 0;
};

// The part of the voice manager that does not depend on the number of voices: the held notes (a
// stack, oldest first, each note at most once), a count per key, the configuration and the block
// counter; and what a group of voice managers asks of each member.
struct VoiceManagerGroup;

class IVoiceManagerBase
{
public:
    static constexpr uint32_t kNoteCount = 128;

    virtual ~IVoiceManagerBase() = default;

    // The voice this manager would give up first.
    virtual OldestVoice FindOldestVoice() = 0;
    // Stops the voice and marks it stolen.
    virtual void StealVoice(uint32_t voiceIndex) = 0;
    // Entries in the manager's list of active voices.
    virtual uint32_t GetActiveNoteCount() = 0;

    // Sum of the 128 key counts.
    uint32_t CountHeldKeys() const;
    uint8_t GetKeyCount(uint8_t note) const { return note < kNoteCount ? mKeyCounts[note] : 0; }
    uint32_t GetNoteStackSize() const { return static_cast<uint32_t>(mNoteStackSize); }
    const NoteInfo& GetNoteStackEntry(uint32_t i) const { return mNoteStack[i]; }
    // Empties the note stack and the key counts.
    void ClearHeldNotes();

    const VoiceManagerConfig& GetConfig() const { return mConfig; }

    // The engine adds 1 at the start of every block; voice start stamps read it.
    void AdvanceBlockCounter() { ++mBlockCounter; }

    // The group that shares a limit of active notes with this manager (not owned); none by default.
    void SetGroup(VoiceManagerGroup* group) { mGroup = group; }
    VoiceManagerGroup* GetGroup() const { return mGroup; }

protected:
    // Called once a free voice is picked for a new note: when the group's members together hold its
    // limit of active notes, the group gives up its oldest voice.
    void MakeRoomInGroup();
    // Appends the note unless it is already there or the stack is full.
    void PushHeldNote(const NoteInfo& note);
    // Removes the note's entry; later entries move down.
    void RemoveHeldNote(uint8_t note);
    bool IsNoteHeld(uint8_t note) const { return note < kNoteCount && mKeyCounts[note] > 0; }

    std::array<NoteInfo, kNoteCount> mNoteStack {};
    uint64_t mNoteStackSize = 0;
    std::array<uint8_t, kNoteCount> mKeyCounts {};
    VoiceManagerConfig mConfig;
    uint32_t mVoicesStarted = 0; // round-robin start point
    uint32_t mLastVoice = 0;
    uint64_t mBlockCounter = 1;
    VoiceManagerGroup* mGroup = nullptr;
};

// Turns MIDI note-on and note-off events into voice starts, legato note changes and releases. It
// knows nothing about sound: the hooks tell the owner what to do. Monophonic mode keeps one sounding
// note chosen by the note priority and returns to a still-held note when the sounding one is released;
// the polyphonic mode allocates voices round-robin and steals the oldest when none is free.
// Nothing allocates: every list is a fixed array.
template <uint32_t VoiceCount, typename VoiceInfo = VoiceInfoT<NoteInfo>, uint32_t Reserved = 0,
          typename Extension = Empty>
class IVoiceManager : public IVoiceManagerBase, public Extension
{
    static_assert(VoiceCount >= 1, "at least one voice");
    static_assert(Reserved == 0, "no reserved voices");

public:
    static constexpr uint32_t kVoiceCount = VoiceCount;
    static constexpr uint32_t kNoVoice = VoiceCount;

    struct StealCandidate
    {
        uint32_t mVoice = kNoVoice;
        uint64_t mStamp = std::numeric_limits<uint64_t>::max();
    };

    IVoiceManager()
    {
        mConfig.mVoiceCount = VoiceCount;
        ResetVoices();
    }
    ~IVoiceManager() override = default;

    // Stops the voice at once and marks it stolen.
    virtual void KillVoice(uint32_t voice)
    {
        OnVoiceKill(voice);
        mVoices[voice].mStolen = true;
    }

    // The released voice with the smallest stamp, else the active one with the smallest stamp;
    // stolen voices and voices with a pending note are skipped.
    virtual StealCandidate FindVoiceToSteal()
    {
        const Candidates oldest = FindOldestCandidates(false);
        return oldest.mReleased.mVoice != kNoVoice ? oldest.mReleased : oldest.mActive;
    }

    // As FindVoiceToSteal, but a later voice of the current choice's group replaces it, and a voice
    // that is not released answers with its stamp raised by 2^51. Voice 0 with the largest stamp when
    // no voice qualifies.
    OldestVoice FindOldestVoice() override
    {
        constexpr uint64_t kNotReleasedPenalty = uint64_t {1} << 51;
        const Candidates oldest = FindOldestCandidates(true);
        if (oldest.mReleased.mVoice != kNoVoice)
            return OldestVoice {oldest.mReleased.mVoice, oldest.mReleased.mStamp};
        if (oldest.mActive.mVoice != kNoVoice)
            return OldestVoice {oldest.mActive.mVoice, oldest.mActive.mStamp + kNotReleasedPenalty};
        return OldestVoice {0, std::numeric_limits<uint64_t>::max()};
    }

    void StealVoice(uint32_t voice) override
    {
        if (voice < VoiceCount)
            KillVoice(voice);
    }

    uint32_t GetActiveNoteCount() override { return mActiveCount; }

    virtual uint32_t GetActiveVoiceCount() const { return mActiveCount; }
    virtual uint32_t GetUsedVoiceCount() const { return mActiveCount; }
    virtual uint32_t GetPendingVoiceCount() const
    {
        uint32_t count = 0;
        for (const Pending& p : mPending)
            count += p.mPending ? 1 : 0;
        return count;
    }

    // Hooks the owner implements.
    // Starts the voice on the note, or changes its note without restarting it when legato is true.
    virtual void OnVoiceStart(uint32_t voice, const NoteInfo& note, bool legato) = 0;
    // True when the voice has fallen silent and may be freed.
    virtual bool IsVoiceFinished(uint32_t voice) = 0;
    virtual void OnVoiceRelease(uint32_t voice) = 0;
    // The microtuning client that may filter note-ons; none by default.
    virtual const Processor::IMicrotuningClient* GetTuningClient() const { return nullptr; }
    virtual void OnVoiceKill(uint32_t voice) = 0;
    virtual void OnVoiceFreed(uint32_t /*voice*/) {}

    // Empties the active and released lists and every voice record; the note stack and key counts
    // are the caller's (ClearHeldNotes).
    virtual void ResetVoices()
    {
        mActiveCount = 0;
        mReleasedCount = 0;
        mVoicesStarted = 0;
        mLastVoice = 0;
        for (uint32_t v = 0; v < VoiceCount; ++v)
        {
            mVoices[v] = VoiceInfo {};
            mPending[v] = Pending {};
        }
    }

    virtual void NoteOn(const NoteInfo& note)
    {
        if (mConfig.mMonophonic)
            MonoNoteOn(note);
        else
            PolyNoteOn(note);
    }

    virtual void PolyNoteOn(const NoteInfo& note)
    {
        // A voice already playing the note restarts.
        for (uint32_t i = 0; i < mActiveCount; ++i)
        {
            const uint32_t v = mActive[i];
            if (!mVoices[v].mStolen && mVoices[v].mNote.mNote == note.mNote)
            {
                RestartOrSteal(v, note);
                return;
            }
        }
        // A free voice that played this note last.
        for (uint32_t v = GroupStart(0); v < VoiceCount; v += GroupSize())
        {
            if (IsGroupFree(v) && mVoices[v].mLastNote == note.mNote)
            {
                MakeRoomInGroup();
                StartVoiceGroup(v, note, false);
                return;
            }
        }
        if (mConfig.mSameNoteLimit > 0)
        {
            uint32_t playing = 0;
            StealCandidate oldest;
            for (uint32_t i = 0; i < mActiveCount; ++i)
            {
                const uint32_t v = mActive[i];
                if (mVoices[v].mNote.mNote != note.mNote)
                    continue;
                ++playing;
                if (!mVoices[v].mStolen && !mPending[v].mPending && mVoices[v].mStartStamp < oldest.mStamp)
                    oldest = StealCandidate {v, mVoices[v].mStartStamp};
            }
            if (playing >= mConfig.mSameNoteLimit && oldest.mVoice != kNoVoice)
            {
                RestartOrSteal(oldest.mVoice, note);
                return;
            }
        }
        const uint32_t free = FindFreeGroup();
        if (free != kNoVoice)
        {
            mLastVoice = free;
            MakeRoomInGroup();
            StartVoiceGroup(free, note, false);
            return;
        }
        StealVoiceFor(note);
    }

    virtual void MonoNoteOn(const NoteInfo& note)
    {
        VoiceInfo& voice = mVoices[0];
        if (!voice.mActive)
        {
            MakeRoomInGroup();
            StartVoiceGroup(0, note, false);
            return;
        }
        if (!voice.mReleased)
        {
            const uint8_t sounding = voice.mNote.mNote;
            if (mConfig.mNotePriority == NotePriority::kLowest && note.mNote > sounding)
                return;
            if (mConfig.mNotePriority == NotePriority::kHighest && note.mNote < sounding)
                return;
            if (mConfig.mLegato)
                StartVoiceGroup(0, note, true);
            else
                StealGroup(0, note);
            return;
        }
        if (!mConfig.mRestartInRelease)
        {
            // A finished voice starts afresh; one still sounding is stolen for the note.
            for (uint32_t v = GroupStart(0); v < GroupEnd(0); ++v)
            {
                if (IsVoiceFinished(v))
                    StartVoice(v, note, false);
                else
                    StealVoice(v, note);
                ++mVoicesStarted;
            }
            return;
        }
        for (uint32_t v = GroupStart(0); v < GroupEnd(0); ++v)
        {
            StartVoice(v, note, !IsVoiceFinished(v));
            ++mVoicesStarted;
        }
    }

    // Takes the voice FindVoiceToSteal picks and restarts it legato or steals it for the note.
    virtual void StealVoiceFor(const NoteInfo& note)
    {
        const StealCandidate candidate = FindVoiceToSteal();
        if (candidate.mVoice != kNoVoice)
            RestartOrSteal(candidate.mVoice, note);
    }

    virtual void NoteOff(const NoteInfo& note)
    {
        if (mConfig.mMonophonic)
            MonoNoteOff(note);
        else
            PolyNoteOff(note);
    }

    virtual void PolyNoteOff(const NoteInfo& note)
    {
        for (uint32_t i = 0; i < mActiveCount; ++i)
        {
            const uint32_t v = mActive[i];
            const VoiceInfo& voice = mVoices[v];
            if (voice.mStolen || voice.mReleased || !Matches(voice.mNote, note))
                continue;
            const uint32_t group = GroupStart(v);
            for (uint32_t g = group; g < GroupEnd(group); ++g)
            {
                mVoices[g].mNote.mVelocity = note.mVelocity;
                ReleaseVoice(g);
            }
            return;
        }
        for (uint32_t v = 0; v < VoiceCount; ++v)
            if (mPending[v].mPending && Matches(mPending[v].mNote, note))
                mPending[v].mPending = false;
    }

    virtual void MonoNoteOff(const NoteInfo& note)
    {
        VoiceInfo& voice = mVoices[0];
        if (!voice.mActive || voice.mReleased || !Matches(voice.mNote, note))
            return;
        if (CountHeldKeys() > 0 && mNoteStackSize > 0)
        {
            const NoteInfo top = mNoteStack[mNoteStackSize - 1];
            voice.mNote = top;
            for (uint32_t v = GroupStart(0); v < GroupEnd(0); ++v)
            {
                if (mConfig.mLegato)
                {
                    mVoices[v].mNote = top;
                    OnVoiceStart(v, top, true);
                }
                else
                {
                    StealVoice(v, top);
                }
            }
            return;
        }
        for (uint32_t v = GroupStart(0); v < GroupEnd(0); ++v)
        {
            mVoices[v].mNote.mVelocity = note.mVelocity;
            ReleaseVoice(v);
        }
    }

    virtual void StartVoice(uint32_t v, const NoteInfo& note, bool legato)
    {
        VoiceInfo& voice = mVoices[v];
        voice.mNote = note;
        voice.mActive = true;
        voice.mStartStamp = mBlockCounter;
        voice.mReleased = false;
        voice.mStolen = false;
        voice.mLastNote = note.mNote;
        mPending[v].mPending = false;
        if (!legato)
            InsertActive(v);
        if (mConfig.mAllocationMode == AllocationMode::kReuseReleased)
            RemoveReleased(v);
        OnVoiceStart(v, note, legato);
    }

    virtual void StartVoiceGroup(uint32_t v, const NoteInfo& note, bool legato)
    {
        const uint32_t group = GroupStart(v);
        for (uint32_t g = group; g < GroupEnd(group); ++g)
        {
            StartVoice(g, note, legato);
            ++mVoicesStarted;
        }
    }

    virtual void ReleaseVoice(uint32_t v)
    {
        OnVoiceRelease(v);
        mVoices[v].mReleased = true;
        if (mConfig.mAllocationMode == AllocationMode::kReuseReleased)
            AppendReleased(v);
    }

    // Once per block after the events: frees finished voices and starts their pending notes.
    virtual void UpdateVoices()
    {
        uint32_t i = 0;
        while (i < mActiveCount)
        {
            const uint32_t v = mActive[i];
            if (!IsVoiceFinished(v))
            {
                ++i;
                continue;
            }
            mVoices[v].mActive = false;
            mVoices[v].mStolen = false;
            OnVoiceFreed(v);
            if (!mPending[v].mPending)
            {
                RemoveActiveAt(i);
                continue;
            }
            const NoteInfo pending = mPending[v].mNote;
            if (IsNoteHeld(pending.mNote))
            {
                StartVoice(v, pending, false);
                ++i;
                continue;
            }
            mPending[v].mPending = false;
            if (!mConfig.mMonophonic || CountHeldKeys() > 0)
            {
                RemoveActiveAt(i);
                continue;
            }
            // A short note still sounds.
            StartVoice(v, pending, false);
            ReleaseVoice(v);
            ++i;
        }
    }

    // Steals count voices chosen by FindVoiceToSteal.
    virtual void StealVoices(uint32_t count)
    {
        for (uint32_t n = 0; n < count; ++n)
        {
            const StealCandidate candidate = FindVoiceToSteal();
            if (candidate.mVoice == kNoVoice)
                return;
            KillVoice(candidate.mVoice);
        }
    }

    // One entry of the block's MIDI input. Only note-on and note-off messages are handled; a note
    // byte above 127 is ignored.
    void HandleMidiEvent(const dsp::MIDIEvent& event)
    {
        const uint8_t status = event.mStatus;
        if (status < 0x80 || status > 0x9F || event.mData1 >= kNoteCount)
            return;
        const NoteInfo note {event.mData1, event.mData2, static_cast<uint8_t>(status & 0x0F), 0};
        const bool noteOn = (status & 0xF0) == 0x90 && event.mData2 > 0;
        if (noteOn)
        {
            const Processor::IMicrotuningClient* tuning = GetTuningClient();
            if (tuning != nullptr && tuning->ShouldFilterNote(note.mNote, note.mChannel))
                return;
            PushHeldNote(note);
            uint8_t& count = mKeyCounts[note.mNote];
            if (mConfig.mMonophonic)
                count = 1;
            else if (count < std::numeric_limits<uint8_t>::max())
                ++count;
            NoteOn(note);
            return;
        }
        if (mKeyCounts[note.mNote] > 0)
            --mKeyCounts[note.mNote];
        if (!mConfig.mHold)
            RemoveHeldNote(note.mNote);
        NoteOff(note);
    }

    // All Notes Off: no key counts as held any more and every sounding voice goes into its release.
    void ReleaseAllNotes()
    {
        ClearHeldNotes();
        for (uint32_t v = 0; v < VoiceCount; ++v)
        {
            mPending[v].mPending = false;
            if (mVoices[v].mActive && !mVoices[v].mReleased && !mVoices[v].mStolen)
                ReleaseVoice(v);
        }
    }

    // Monophonic or polyphonic paths; a switch stops every started voice first.
    void SetMonophonic(bool monophonic)
    {
        if (monophonic != mConfig.mMonophonic)
        {
            for (uint32_t i = 0; i < mActiveCount; ++i)
                KillVoice(mActive[i]);
            ResetVoices();
        }
        mConfig.mMonophonic = monophonic;
    }
    void SetLegato(bool legato) { mConfig.mLegato = legato; }
    void SetNotePriority(NotePriority priority) { mConfig.mNotePriority = priority; }
    void SetRestartInRelease(bool restart) { mConfig.mRestartInRelease = restart; }
    void SetGroupSize(uint32_t size) { mConfig.mGroupSize = size >= 1 && size <= VoiceCount ? size : 1; }

    const VoiceInfo& GetVoice(uint32_t v) const { return mVoices[v]; }
    bool HasPendingNote(uint32_t v) const { return mPending[v].mPending; }

protected:
    struct Pending
    {
        NoteInfo mNote {};
        bool mPending = false;
    };

    struct Candidates
    {
        StealCandidate mReleased;
        StealCandidate mActive;
    };

    // The released and the other started voices with the smallest stamps; stolen voices and voices
    // with a pending note are skipped. With laterOfGroup a later voice of the current choice's group
    // replaces it.
    Candidates FindOldestCandidates(bool laterOfGroup) const
    {
        Candidates oldest;
        for (uint32_t i = 0; i < mActiveCount; ++i)
        {
            const uint32_t v = mActive[i];
            const VoiceInfo& voice = mVoices[v];
            if (voice.mStolen || mPending[v].mPending)
                continue;
            StealCandidate& best = voice.mReleased ? oldest.mReleased : oldest.mActive;
            if (best.mVoice == kNoVoice || voice.mStartStamp < best.mStamp ||
                (laterOfGroup && GroupStart(v) == GroupStart(best.mVoice)))
                best = StealCandidate {v, voice.mStartStamp};
        }
        return oldest;
    }

    uint32_t GroupSize() const { return mConfig.mGroupSize; }
    uint32_t GroupStart(uint32_t v) const { return v - v % mConfig.mGroupSize; }
    // One past the last voice of v's group, never past the last voice.
    uint32_t GroupEnd(uint32_t v) const
    {
        const uint32_t end = GroupStart(v) + mConfig.mGroupSize;
        return end < VoiceCount ? end : VoiceCount;
    }

    bool Matches(const NoteInfo& voiceNote, const NoteInfo& note) const
    {
        return voiceNote.mNote == note.mNote && (mConfig.mOmni || voiceNote.mChannel == note.mChannel);
    }

    bool IsGroupFree(uint32_t group) const
    {
        for (uint32_t g = group; g < GroupEnd(group); ++g)
            if (mVoices[g].mActive || mPending[g].mPending)
                return false;
        return group + GroupSize() <= VoiceCount;
    }

    uint32_t FindFreeGroup() const
    {
        if (mConfig.mAllocationMode == AllocationMode::kSameVoice)
        {
            const uint32_t group = GroupStart(mLastVoice % VoiceCount);
            return IsGroupFree(group) ? group : kNoVoice;
        }
        if (mConfig.mAllocationMode == AllocationMode::kReuseReleased)
        {
            for (uint32_t i = mReleasedCount; i > 0; --i)
            {
                const uint32_t group = GroupStart(mReleased[i - 1]);
                if (IsGroupFree(group))
                    return group;
            }
        }
        const uint32_t groups = VoiceCount / GroupSize();
        for (uint32_t n = 0; n < groups; ++n)
        {
            const uint32_t group = ((mVoicesStarted / GroupSize() + n) % groups) * GroupSize();
            if (IsGroupFree(group))
                return group;
        }
        return kNoVoice;
    }

    // Stops the voice and keeps the note waiting until UpdateVoices frees it.
    void StealVoice(uint32_t v, const NoteInfo& note)
    {
        KillVoice(v);
        mPending[v] = Pending {note, true};
    }

    void StealGroup(uint32_t v, const NoteInfo& note)
    {
        const uint32_t group = GroupStart(v);
        for (uint32_t g = group; g < GroupEnd(group); ++g)
            StealVoice(g, note);
    }

    void RestartOrSteal(uint32_t v, const NoteInfo& note)
    {
        if (mConfig.mRestartInRelease)
            StartVoiceGroup(v, note, true);
        else
            StealGroup(v, note);
    }

    void InsertActive(uint32_t v)
    {
        uint32_t at = 0;
        while (at < mActiveCount && mActive[at] < v)
            ++at;
        if (at < mActiveCount && mActive[at] == v)
            return;
        for (uint32_t i = mActiveCount; i > at; --i)
            mActive[i] = mActive[i - 1];
        mActive[at] = v;
        ++mActiveCount;
    }

    void RemoveActiveAt(uint32_t at)
    {
        for (uint32_t i = at + 1; i < mActiveCount; ++i)
            mActive[i - 1] = mActive[i];
        --mActiveCount;
    }

    void AppendReleased(uint32_t v)
    {
        for (uint32_t i = 0; i < mReleasedCount; ++i)
            if (mReleased[i] == v)
                return;
        mReleased[mReleasedCount++] = v;
    }

    void RemoveReleased(uint32_t v)
    {
        for (uint32_t i = 0; i < mReleasedCount; ++i)
        {
            if (mReleased[i] != v)
                continue;
            for (uint32_t j = i + 1; j < mReleasedCount; ++j)
                mReleased[j - 1] = mReleased[j];
            --mReleasedCount;
            return;
        }
    }

    std::array<VoiceInfo, VoiceCount> mVoices {};
    std::array<uint32_t, VoiceCount> mActive {}; // sorted
    uint32_t mActiveCount = 0;
    std::array<Pending, VoiceCount> mPending {};
    std::array<uint32_t, VoiceCount> mReleased {};
    uint32_t mReleasedCount = 0;
};
} // namespace engine
