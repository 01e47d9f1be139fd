#pragma once
// The controller's engine slots: the per-slot swap and fade states shared with the audio thread, the block's
// mix context, and the work on both sides of a swap or a fade (requests and waits on the GUI thread,
// transitions at block boundaries on the audio thread).
#include "wrapperlib/src/VST3/EngineSlotState.h"
#include "wrapperlib/src/VelmoraProcessor/SlotTransitionState.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace WrapperLib
{
class BaseController;

class ControllerEngineSlots
{
public:
    using States = std::array<EngineSlotState, 3>;

    explicit ControllerEngineSlots(BaseController& owner) : mOwner(owner) {}
    ControllerEngineSlots(const ControllerEngineSlots&) = delete;
    ControllerEngineSlots& operator=(const ControllerEngineSlots&) = delete;

    States& GetStates() { return mStates; }
    SlotTransitionState& GetMixContext() { return mMixContext; }
    const SlotTransitionState& GetMixContext() const { return mMixContext; }
    MixMarkers& GetMixMarkers() { return mMixMarkers; }
    const MixMarkers& GetMixMarkers() const { return mMixMarkers; }

    // GUI thread: puts the prepared engines of the wanted slots live (at once before the audio starts, else
    // at the next block boundary, waiting at most 0.5 s), then collects the replaced ones.
    void RequestSwaps(const std::array<bool, 3>& wanted, const std::array<int32_t, 3>& instrumentIds);
    void CompleteSwaps();
    // Some slot's swap is requested, done or waiting for its collection.
    bool IsSwapPending() const
    {
        return std::any_of(mStates.begin(), mStates.end(),
                           [](const EngineSlotState& state) { return state.mSwapState.load() != SwapState::Idle; });
    }
    // GUI thread: fades the slot out (waits at most 100 ms); the loader puts it back to playing.
    void FadeOut(uint32_t slot);
    void SetPlaying(uint32_t slot);

    // Audio thread, inside the engine pass.
    void ApplyTransitions();
    void RequestFades();
    void AdvanceFades(uint32_t numSamples);

private:
    void RotateSlot(uint32_t slot);

    BaseController& mOwner;
    States mStates;
    SlotTransitionState mMixContext;
    MixMarkers mMixMarkers;
};
} // namespace WrapperLib
