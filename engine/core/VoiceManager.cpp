/*
 * Tracks held keys in two forms, a count per key and a note stack ordered by age.
 */
#include "engine/core/VoiceManager.h"

namespace engine
{
uint32_t IVoiceManagerBase::CountHeldKeys() const
{
    uint32_t sum = 0;
    for (uint8_t count : mKeyCounts)
        sum += count;
    return sum;
}

void IVoiceManagerBase::ClearHeldNotes()
{
    mNoteStackSize = 0;
    mKeyCounts.fill(0);
}

void IVoiceManagerBase::PushHeldNote(const NoteInfo& note)
{
    if (mNoteStackSize >= kNoteCount)
        return;
    // A repeated note keeps its old place and velocity.
    for (uint64_t i = 0; i < mNoteStackSize; ++i)
        if (mNoteStack[i].mNote == note.mNote)
            return;
    mNoteStack[mNoteStackSize++] = note;
}

void IVoiceManagerBase::RemoveHeldNote(uint8_t note)
{
    for (uint64_t i = 0; i < mNoteStackSize; ++i)
    {
        if (mNoteStack[i].mNote != note)
            continue;
        // Closing the gap keeps the order: 60, 64, 67 without 64 becomes 60, 67, and the last
        // entry is still the newest.
        for (uint64_t j = i + 1; j < mNoteStackSize; ++j)
            mNoteStack[j - 1] = mNoteStack[j];
        --mNoteStackSize;
        return;
    }
}
} // namespace engine
