#pragma once
// The controller's engine slots: the per-slot swap and fade states shared with the audio thread, the block's
// mix context, and the work on both sides of a swap or a fade (requests and waits on the GUI thread,
// transitions at block boundaries on the audio thread).
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/EngineSlotState.h"
#include "wrapperlib/src/VST3/IEngineSlots.h"
#include "wrapperlib/src/VST3/IPresetTransition.h"
#include "wrapperlib/src/VelmoraProcessor/EngineHostingPeers.h"
#include "wrapperlib/src/VelmoraProcessor/SlotTransitionState.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace WrapperLib
{
class BaseControllerMessageListener;
class PlugInsManager;
class ProcessDataManager;

class ControllerEngineSlots final : public IEngineSlots, public IPresetTransition, public IEngineRunState
{
public:
    using States = std::array<EngineSlotState, 3>;

    // The engines exist from initialize to terminate (SetEngines, from the root's engine stage); the listener
    // runs the swap timer; while a state is applied no fade is asked.
    explicit ControllerEngineSlots(const std::atomic<bool>& applyingState) : mApplyingState(applyingState) {}
    ControllerEngineSlots(const ControllerEngineSlots&) = delete;
    ControllerEngineSlots& operator=(const ControllerEngineSlots&) = delete;

    // Written only when it changed: the swap timer reads it on the message thread meanwhile.
    void SetManagers(const ControllerManagers& managers)
    {
        if (mListener != managers.mListener)
            SetListener(managers.mListener);
    }
    // The engines of the root's engine stage, both null once it is dropped.
    void SetEngines(PlugInsManager* engines, ProcessDataManager* processData)
    {
        mEngines = engines;
        mProcessData = processData;
    }

    // Every slot playing, no swap and no engine tags; the markers cleared. Before the engines are made.
    void ResetStates();
    States& GetStates() { return mStates; }
    SlotTransitionState& GetMixContext() { return mMixContext; }
    const SlotTransitionState& GetMixContext() const { return mMixContext; }
    MixMarkers& GetMixMarkers() { return mMixMarkers; }
    const MixMarkers& GetMixMarkers() const { return mMixMarkers; }

    // GUI thread: puts the prepared engines of the wanted slots live (at once before the audio starts, else
    // at the next block boundary, waiting at most 0.5 s), then collects the replaced ones.
    // A swapped slot stays off the audio side until the control side next takes its lock.
    void RequestSwaps(const std::array<bool, 3>& wanted, const std::array<int32_t, 3>& instrumentIds);
    void CompleteSwaps();
    // The swap timer's pass: takes and gives back each swapped slot that no control-side lock would free.
    void TakeStrandedSlots();
    // Some slot's swap is requested, done or waiting for its collection.
    bool IsSwapPending() const
    {
        return std::any_of(mStates.begin(), mStates.end(),
                           [](const EngineSlotState& state) { return state.mSwapState.load() != SwapState::Idle; });
    }
    // GUI thread: fades the slot out (waits at most 100 ms); the loader puts it back to playing.
    void FadeOut(uint32_t slot);
    void SetPlaying(uint32_t slot);
    void SetFadeOnPresetChange(bool enabled) { mFadeOnPresetChange = enabled; }
    // The engine manager takes the transition; false without one.
    bool SetPresetTransition(int32_t kind, bool waitForAsyncLoad) override;

    // The audio thread's first block came; an engine pass ran since the last question.
    void NoteAudioStarted() { mAudioStarted.exchange(true); }
    bool HasAudioStarted() const override { return mAudioStarted.load(); }
    // The engines exist and the audio has started.
    bool AreEnginesPlaying() const override { return mEngines != nullptr && HasAudioStarted(); }
    void MirrorEngineValue(ParamId id, float value) override;
    bool GetAudioSideFlag() const override { return mAudioSideFlag.load(); }
    void NoteEnginesRan(bool ran) { mEnginesRan.exchange(ran); }
    bool DidEnginesRun() const { return mEnginesRan.load(); }

    // Audio thread, inside the engine pass.
    void ApplyTransitions();
    void RequestFades();
    void AdvanceFades(uint32_t numSamples);

private:
    void RotateSlot(uint32_t slot);
    // After slot 0's fade-out in a transition: the live engine takes the shared pre-processor (the values it
    // held back go out), the replaced one gives it up; then the replaced engines may be collected. Waits for a
    // later block while the control side holds slot 0.
    void FinishSlotZeroFade();

    // Gives a new listener the swap timer's job.
    void SetListener(BaseControllerMessageListener* listener);

    PlugInsManager* mEngines = nullptr;
    ProcessDataManager* mProcessData = nullptr;
    BaseControllerMessageListener* mListener = nullptr;
    const std::atomic<bool>& mApplyingState;
    bool mFadeOnPresetChange = true;
    std::atomic<bool> mAudioStarted {false};
    std::atomic<bool> mEnginesRan {false};
    std::atomic<bool> mAudioSideFlag {false};
    bool mSlotZeroFadeUnfinished = false; // audio thread only
    States mStates;
    SlotTransitionState mMixContext;
    MixMarkers mMixMarkers;
};
} // namespace WrapperLib
