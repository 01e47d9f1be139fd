#pragma once
// The controller's per-slot bookkeeping of engine swaps and fades, shared between the GUI thread and the
// host's audio thread (the two states are atomics written with exchanges), and the fields of the block's
// mix context that only the controller reads.
#include <array>
#include <atomic>
#include <cstdint>

namespace WrapperLib
{
namespace FadeState
{
inline constexpr int32_t Playing = 0;
inline constexpr int32_t Requested = 1;
inline constexpr int32_t Fading = 2;
inline constexpr int32_t Silent = 3;
} // namespace FadeState

namespace SwapState
{
inline constexpr int32_t Idle = 0;
inline constexpr int32_t Requested = 1;
inline constexpr int32_t Swapped = 2;
inline constexpr int32_t ToCollect = 3;
} // namespace SwapState

struct EngineSlotState
{
    std::atomic<int32_t> mFadeState {FadeState::Playing};
    // Set by the control side to end a fade-out; the audio thread makes the slot play at the start of its
    // next block, so that the end of the block it is mixing cannot fade it out again.
    std::atomic<bool> mResumeRequested {false};
    std::atomic<int32_t> mSwapState {SwapState::Idle};
    // Instrument ids of the engines in the plug-ins manager's replaced, active and prepared positions.
    std::atomic<int32_t> mReplacedTag {0};
    std::atomic<int32_t> mActiveTag {0};
    std::atomic<int32_t> mPreparedTag {0};
};

// Audio thread only, apart from setActive(false) with the audio stopped.
struct MixMarkers
{
    // 1 after a swap put a new engine live while the previous one sits in the prepared position.
    std::array<int32_t, 3> crossfade {};
    std::array<bool, 3> swappedThisBlock {};
    bool enginesReset = false;
    int32_t resetMarker = 0;
};
} // namespace WrapperLib
