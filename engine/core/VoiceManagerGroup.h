#pragma once

#include "engine/core/VoiceManager.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine
{
// Voice managers that share one limit of active notes. The group does not own its members; their
// order decides which member is asked first and wins ties.
struct VoiceManagerGroup
{
    // Gives up the oldest voice of the whole group: the strictly smallest stamp among the members'
    // answers, the earlier member on a tie. Nothing is stolen when no member offers a voice.
    void StealOldestVoice();

    std::vector<std::reference_wrapper<IVoiceManagerBase>> mMembers;
    // Active notes allowed in the whole group; 0 imposes no limit.
    uint32_t mLimit = 0;
};
} // namespace engine
