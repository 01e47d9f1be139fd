#pragma once
// The controller's per-block record of engine transitions; the mixer reads and writes it during Process.
// Audio thread only.
#include <array>
#include <cstdint>

#include "wrapperlib/src/Common/HostFamily.h"

namespace WrapperLib
{
struct SlotTransitionState
{
    // 0 none; 1 switch at the first note; 2 play both (held notes tracked).
    int32_t mode = 0;
    // Per slot: 0 the slot's engine runs, 1 its second engine runs alone, 2 both run.
    std::array<int32_t, 3> state {};
    bool switchRequested = false;
    std::array<float, 3> gain {};
    // 0 no fade, 1 fast fade, 2 slow fade.
    std::array<int32_t, 3> fadeKind {};
    float fastFadeStep = 200.0f / 44100.0f;
    float slowFadeStep = 0.5f / 44100.0f;
    bool workerAllowed = false;
    bool waitForAsyncLoad = false;
    std::array<bool, 3> slotAvailable {};
    std::array<bool, 3> asyncLoading {};
    std::array<uint64_t, 2> heldNotes {};
    int32_t heldNoteCount = 0;
    int32_t fadeRequest = 0;
    HostFamily hostKind = HostFamily::Unknown;
};
} // namespace WrapperLib
