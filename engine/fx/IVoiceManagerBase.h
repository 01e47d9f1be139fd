#pragma once

#include <cstdint>

namespace engine
{
// The voice that a voice manager would give up first, as it answers FindOldestVoice.
struct OldestVoice
{
    // Voice index; kNoVoice when the manager offers none.
    uint32_t mVoiceIndex = 0;
    // The manager's block counter when the voice started its note: smaller is older.
    uint64_t mStamp = 0;
};

inline constexpr uint32_t kNoVoice = 255;

// What a group of voice managers asks of each member.
class IVoiceManagerBase
{
public:
    virtual ~IVoiceManagerBase() = default;

    virtual OldestVoice FindOldestVoice() = 0;
    // Stops the voice and marks it stolen.
    virtual void StealVoice(uint32_t voiceIndex) = 0;
    // Entries in the manager's list of active voices.
    virtual uint32_t GetActiveNoteCount() = 0;
};
} // namespace engine
