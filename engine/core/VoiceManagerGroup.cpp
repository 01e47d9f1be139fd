/*
 * Enforces one note limit across several voice managers. MakeRoomInGroup sums the members' active
 * notes and, once the sum reaches the limit, StealOldestVoice compares the members' oldest voices
 * and has the winning member steal its own.
 */
#include "engine/core/VoiceManagerGroup.h"

#include <limits>

namespace engine
{
void VoiceManagerGroup::StealOldestVoice()
{
    if (mMembers.empty())
        return;
    uint64_t best = std::numeric_limits<uint64_t>::max();
    IVoiceManagerBase* chosen = nullptr;
    uint32_t chosenVoice = 0;
    for (IVoiceManagerBase& member : mMembers)
    {
        const OldestVoice answer = member.FindOldestVoice();
        if (answer.mVoiceIndex == OldestVoice::kNone)
            continue;
        if (answer.mStamp < best)
        {
            best = answer.mStamp;
            chosen = &member;
            chosenVoice = answer.mVoiceIndex;
        }
    }
    if (chosen != nullptr)
        chosen->StealVoice(chosenVoice);
}
} // namespace engine

namespace engine
{
void IVoiceManagerBase::MakeRoomInGroup()
{
    if (mGroup == nullptr || mGroup->mLimit == 0)
        return;
    uint32_t active = 0;
    for (IVoiceManagerBase& member : mGroup->mMembers)
        active += member.GetActiveNoteCount();
    // At most one voice goes per call: with a limit of 8, 8 active notes trigger one steal and 7
    // trigger none.
    if (active >= mGroup->mLimit)
        mGroup->StealOldestVoice();
}
} // namespace engine
