// The controller's engine slots: swaps at block boundaries, fades, and the GUI thread's requests and waits.
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace WrapperLib
{
namespace
{
// The longest time RequestSwaps holds its caller. A swap still requested after it is logged and
// stays requested; the running swap timer collects the replaced engine once the audio side has
// made the change.
constexpr auto kSwapWait = std::chrono::milliseconds(500);
constexpr auto kFadeWait = std::chrono::milliseconds(100);

// Audio side: holds the process locks of the listed slots for one step, or none of them.
class AudioSlotLocks
{
public:
    // Takes the locks in slot order and stops at the first one refused; the destructor then gives
    // back those already taken. With slots 0 and 1 wanted and slot 1 busy, slot 0 is held only
    // until the object goes out of scope. Check Taken() before touching an engine list.
    AudioSlotLocks(PlugInsManager& manager, const std::array<bool, 3>& slots) : mManager(manager)
    {
        for (uint32_t s = 0; s < 3; ++s)
        {
            if (!slots[s])
                continue;
            if (!mManager.TryLockSlotForAudio(s))
            {
                mTaken = false;
                return;
            }
            mHeld[s] = true;
        }
    }
    ~AudioSlotLocks()
    {
        for (uint32_t s = 0; s < 3; ++s)
            if (mHeld[s])
                mManager.UnlockSlotForAudio(s);
    }
    AudioSlotLocks(const AudioSlotLocks&) = delete;
    AudioSlotLocks& operator=(const AudioSlotLocks&) = delete;
    bool Taken() const { return mTaken; }

private:
    PlugInsManager& mManager;
    std::array<bool, 3> mHeld {};
    bool mTaken = true;
};
} // namespace

// Moves the live engine to the second list and the prepared one to the live list. With A live, B
// prepared and the second place empty, the first swap leaves A second and the live place empty;
// the last swap makes B live and empties the prepared place. When the second list cannot be had,
// only the last swap runs: B goes live, A lands in the prepared list and the replaced tag stays as
// it was.
void ControllerEngineSlots::RotateSlot(uint32_t slot)
{
    PlugInsManager& manager = *mEngines;
    EngineSlotState& state = mStates[slot];
    // A second lock value of 1 lets the swap go ahead without taking the lock, so only a lock
    // taken here is given back below.
    const bool accepted = manager.GetSecondLockValue(slot) == 1;
    const bool taken = !accepted && manager.TryLockSecondForAudio(slot);
    if (accepted || taken)
    {
        swap(manager.GetEngineList()[slot], manager.GetSecondEngineList()[slot]);
        manager.RaiseSlotRequest(slot);
        state.mReplacedTag.store(state.mActiveTag.load());
        if (taken)
            manager.UnlockSecondForAudio(slot);
        mMixMarkers.swappedThisBlock[slot] = true;
    }
    swap(manager.GetPreparedEngineList()[slot], manager.GetEngineList()[slot]);
    state.mActiveTag.store(state.mPreparedTag.load());
}

// Carries out the swaps RequestSwaps asked for. A slot goes from Requested to Swapped here, which
// ends the GUI thread's wait; AdvanceFades makes it ToCollect later, when its fade has ended.
void ControllerEngineSlots::ApplyTransitions()
{
    if (!mEngines)
        return;
    PlugInsManager& manager = *mEngines;
    const int32_t managerMode = manager.GetPresetTransitionKind();
    if (managerMode == 0)
    {
        mMixContext.mode = 0;
        return;
    }
    // Kind 3 leaves the last mode in place until a swap below picks 1 or 2 for it.
    if (managerMode != 3)
        mMixContext.mode = managerMode;
    mMixMarkers.swappedThisBlock.fill(false);
    const uint32_t slots = std::min<uint32_t>(manager.GetSlotCount(), 3);
    for (uint32_t i = 0; i < slots; ++i)
    {
        if (mStates[i].mSwapState.load() != SwapState::Requested)
            continue;
        // Slot 0 carries every slot that waits for a swap.
        std::array<bool, 3> targets {};
        for (uint32_t j = 0; j < slots; ++j)
            targets[j] = j == i || (i == 0 && mStates[j].mSwapState.load() == SwapState::Requested);
        // The engine positions change only while the control side does not work on them.
        AudioSlotLocks locks(manager, targets);
        // A refused lock leaves the slot Requested, so the next pass tries the swap again.
        if (!locks.Taken())
            continue;
        mMixMarkers.resetMarker = 0;
        mEnginesRan.exchange(true);
        // A marker still set by an earlier swap means that transition is running. The second list
        // is then left alone: only the prepared and live engines change places, and the engine
        // that was live goes back through the prepared list.
        const bool crossfading = mMixMarkers.crossfade[i] != 0;
        for (uint32_t j = 0; j < slots; ++j)
        {
            if (!targets[j])
                continue;
            if (!crossfading)
            {
                RotateSlot(j);
            }
            else
            {
                swap(manager.GetPreparedEngineList()[j], manager.GetEngineList()[j]);
                mStates[j].mActiveTag.store(mStates[j].mPreparedTag.load());
            }
        }
        if (managerMode == 3)
        {
            // Kind 3 chooses by the number of tagged engines: mode 2 with at most two replaced and
            // at most two active, else mode 1. One replaced and three active give mode 1. The
            // count comes after the swaps so that it includes the new engines.
            int replaced = 0;
            int active = 0;
            for (const EngineSlotState& s : mStates)
            {
                replaced += s.mReplacedTag.load() != 0 ? 1 : 0;
                active += s.mActiveTag.load() != 0 ? 1 : 0;
            }
            mMixContext.mode = (replaced <= 2 && active <= 2) ? 2 : 1;
        }
        // A swap of slot 0 marks all three places, also those whose engine did not change, since
        // FinishSlotZeroFade closes all three together. Being Swapped also keeps slots 1 and 2
        // from being taken again later in this loop.
        for (uint32_t j = 0; j < 3; ++j)
        {
            if (!(j == i || i == 0))
                continue;
            mStates[j].mSwapState.exchange(SwapState::Swapped);
            mMixMarkers.crossfade[j] = 1;
            mMixContext.state[j] = mMixContext.mode;
        }
        if (mMixContext.mode == 2 && mProcessData)
        {
            mMixContext.heldNotes = mProcessData->GetHeldNotes(0);
            mMixContext.heldNoteCount = mProcessData->GetHeldNoteCount(0);
        }
    }
}

// Turns the GUI thread's fade and resume requests into the fade kinds AdvanceFades works from. The
// resume is taken first, so it overrides a fade request found in the same pass.
void ControllerEngineSlots::RequestFades()
{
    if (!mEngines)
        return;
    PlugInsManager& manager = *mEngines;
    const uint32_t slots = std::min<uint32_t>(manager.GetSlotCount(), 3);
    for (uint32_t s = 0; s < slots; ++s)
    {
        EngineSlotState& state = mStates[s];
        if (state.mResumeRequested.exchange(false))
            state.mFadeState.exchange(FadeState::Playing);
        int32_t fade = state.mFadeState.load();
        if (fade == FadeState::Requested)
        {
            if (mMixContext.mode != 0 && mMixMarkers.crossfade[s] == 1)
            {
                // The transition is undone: the previous engine comes back.
                std::array<bool, 3> targets {};
                // Undoing slot 0 undoes every slot, whether or not the others asked for a fade.
                for (uint32_t j = 0; j < slots; ++j)
                    targets[j] = j == s || s == 0;
                AudioSlotLocks locks(manager, targets);
                if (!locks.Taken())
                    continue;
                for (uint32_t j = 0; j < slots; ++j)
                {
                    if (!targets[j])
                        continue;
                    mStates[j].mFadeState.exchange(FadeState::Playing);
                    swap(manager.GetPreparedEngineList()[j], manager.GetEngineList()[j]);
                }
            }
            else
            {
                state.mFadeState.exchange(FadeState::Fading);
                fade = FadeState::Fading;
            }
        }
        // Only a fade that has not begun gets full gain. A running fade keeps its gain, which
        // would otherwise jump back to 1 at every pass and never reach zero.
        if (fade == FadeState::Fading && mMixContext.fadeKind[s] == 0)
        {
            mMixMarkers.resetMarker = 0;
            mMixContext.gain[s] = 1.0f;
            mMixContext.fadeKind[s] = 1;
        }
        else if (fade == FadeState::Playing)
        {
            mMixContext.fadeKind[s] = 0;
        }
    }
}

// Runs again from AdvanceFades as long as slot 0's lock is refused, because the unfinished flag is
// cleared only once the lock was had.
void ControllerEngineSlots::FinishSlotZeroFade()
{
    if (mEngines)
    {
        PlugInsManager& manager = *mEngines;
        AudioSlotLocks lock(manager, {true, false, false});
        if (!lock.Taken())
            return;
        if (!manager.GetEngineList().empty())
            if (PlugInHandler* live = manager.GetEngineList()[0].mHandler.get())
                live->SetPreProcessorActive(true);
        if (!manager.GetSecondEngineList().empty())
            if (PlugInHandler* replaced = manager.GetSecondEngineList()[0].mHandler.get())
                replaced->SetPreProcessorActive(false);
    }
    mSlotZeroFadeUnfinished = false;
    // Slot 0 was asked to swap again during the fade. Writing ToCollect would overwrite that
    // request and the prepared engine would not go live.
    if (mStates[0].mSwapState.load() == SwapState::Requested)
        return;
    for (EngineSlotState& state : mStates)
        state.mSwapState.exchange(SwapState::ToCollect);
}

// Lowers the gain of each fading slot by one block and closes the fade at zero. With a step of
// 0.001 and blocks of 512 samples the gain goes 1, 0.488, 0: the second step would give -0.024 and
// is held at zero, which the exact comparison below relies on.
void ControllerEngineSlots::AdvanceFades(uint32_t numSamples)
{
    const auto& loading = mMixContext.asyncLoading;
    mAudioSideFlag.store(std::any_of(loading.begin(), loading.end(), [](bool slot) { return slot; }));
    mMixMarkers.enginesReset = false;
    if (mSlotZeroFadeUnfinished)
        FinishSlotZeroFade();
    // A non-zero fade kind alone makes a slot fade, whatever its state says.
    for (uint32_t s = 0; s < 3; ++s)
        if (mStates[s].mFadeState.load() != FadeState::Fading && mMixContext.fadeKind[s] != 0)
            mStates[s].mFadeState.exchange(FadeState::Fading);
    for (uint32_t s = 0; s < 3; ++s)
    {
        if (mStates[s].mFadeState.load() != FadeState::Fading)
            continue;
        const float step = mMixContext.fadeKind[s] == 1 ? mMixContext.fastFadeStep : mMixContext.slowFadeStep;
        mMixContext.gain[s] = std::max(0.0f, mMixContext.gain[s] - static_cast<float>(numSamples) * step);
        if (mMixContext.gain[s] != 0.0f)
            continue;
        mStates[s].mFadeState.exchange(FadeState::Silent);
        // Without a transition there is nothing to close. The fade kind stays set, so later calls
        // take the slot through Fading to Silent again at gain 0 until RequestFades finds it
        // Playing and clears the kind.
        if (mMixContext.mode == 0)
            continue;
        const bool slotZeroWaits = mStates[0].mSwapState.load() == SwapState::Requested;
        if (s == 0)
        {
            mMixMarkers.enginesReset = true;
            for (uint32_t j = 0; j < 3; ++j)
            {
                mMixMarkers.crossfade[j] = 0;
                mMixContext.state[j] = 0;
                mMixContext.fadeKind[j] = 0;
            }
            // Set before the call, as FinishSlotZeroFade returns early on a refused lock and
            // leaves the flag for the next block.
            mSlotZeroFadeUnfinished = true;
            FinishSlotZeroFade();
        }
        else
        {
            mMixMarkers.crossfade[s] = 0;
            mMixContext.state[s] = 0;
            mMixContext.fadeKind[s] = 0;
            // ToCollect is written only when neither this slot nor slot 0 waits for a new swap; it
            // would otherwise replace the slot's own request.
            if (!slotZeroWaits && mStates[s].mSwapState.load() != SwapState::Requested)
                mStates[s].mSwapState.exchange(SwapState::ToCollect);
        }
    }
}

// Before the audio starts no block would run ApplyTransitions, so the lists are changed right
// here. Afterwards this side only states the request and waits for the audio thread to make the
// change.
void ControllerEngineSlots::RequestSwaps(const std::array<bool, 3>& wanted, const std::array<int32_t, 3>& ids)
{
    if (!mEngines)
        return;
    PlugInsManager& manager = *mEngines;
    const uint32_t slots = std::min<uint32_t>(manager.GetSlotCount(), 3);
    if (!mAudioStarted.load())
    {
        for (uint32_t s = 0; s < slots; ++s)
        {
            if (!wanted[s])
                continue;
            EngineSlotState& state = mStates[s];
            // Taken for the control side (unless the caller holds it), so that an audio thread starting now
            // skips the slot meanwhile.
            const bool take = manager.GetSlotLockValue(s) != 2;
            if (take)
                manager.LockSlotForControl(true, s);
            swap(manager.GetEngineList()[s], manager.GetSecondEngineList()[s]);
            manager.RaiseSlotRequest(s);
            swap(manager.GetPreparedEngineList()[s], manager.GetEngineList()[s]);
            // The old active tag has to be copied before the new id takes its place.
            state.mReplacedTag.store(state.mActiveTag.load());
            state.mActiveTag.store(ids[s]);
            if (take)
                manager.LockSlotForControl(false, s);
        }
    }
    else
    {
        bool any = false;
        for (uint32_t s = 0; s < slots; ++s)
            any = any || wanted[s];
        if (!any)
            return;
        for (uint32_t s = 0; s < slots; ++s)
        {
            if (!wanted[s])
                continue;
            // The tag goes in before the request, because the audio thread copies it as soon as it
            // sees Requested.
            mStates[s].mPreparedTag.store(ids[s]);
            mStates[s].mSwapState.exchange(SwapState::Requested);
        }
        // The wait below ends at Swapped, but a replaced engine may be collected only after its
        // fade. The timer does that later.
        if (mListener)
            mListener->startTimer(BaseControllerMessageListener::kEngineSwapTimer, 10);
        const auto deadline = std::chrono::steady_clock::now() + kSwapWait;
        // Looks at all three slots, so a request left over from an earlier call is waited for as
        // well.
        auto pending = [this] {
            for (const EngineSlotState& state : mStates)
                if (state.mSwapState.load() == SwapState::Requested)
                    return true;
            return false;
        };
        while (pending() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (pending())
            CLOG("internal", LogLevel::Error, "Timeout before end of engine swap");
    }
    CompleteSwaps();
}

void ControllerEngineSlots::SetListener(BaseControllerMessageListener* listener)
{
    mListener = listener;
    if (listener != nullptr)
        listener->SetTimerJob(
            BaseControllerMessageListener::kEngineSwapTimer,
            [this] {
                // Stranded slots go first: CompleteSwaps may stop the timer in this same pass, and
                // no later pass would then free them.
                TakeStrandedSlots();
                CompleteSwaps();
            },
            false);
}

void ControllerEngineSlots::TakeStrandedSlots()
{
    if (!mEngines)
        return;
    PlugInsManager& manager = *mEngines;
    const uint32_t slots = std::min<uint32_t>(manager.GetSlotCount(), 3);
    for (uint32_t s = 0; s < slots; ++s)
    {
        // A swap that came after its load had given the slots back (the request's wait timed out) raised the
        // flag with no control-side lock to follow: the slot would stay silent until the next load.
        if (mStates[s].mSwapState.load() == SwapState::Requested || !manager.IsSlotRequestedForControl(s) ||
            manager.GetSlotLockValue(s) == 2)
            continue;
        manager.LockSlotForControl(true, s);
        manager.LockSlotForControl(false, s);
    }
}

// Takes slots from ToCollect to Idle. A Requested or Swapped slot counts as busy and keeps the
// timer running; the first pass that finds none stops it.
void ControllerEngineSlots::CompleteSwaps()
{
    bool busy = false;
    if (mEngines)
    {
        PlugInsManager& manager = *mEngines;
        const uint32_t slots = std::min<uint32_t>(manager.GetSlotCount(), 3);
        for (uint32_t s = 0; s < slots; ++s)
        {
            EngineSlotState& state = mStates[s];
            const int32_t swapState = state.mSwapState.load();
            if (swapState == SwapState::ToCollect)
            {
                manager.LockSecondForControl(true, s);
                // The engine is moved out under the second list's lock, and the state turns Idle
                // only after the place is empty and its tag cleared.
                PlugInSlot replaced(std::move(manager.GetSecondEngineList()[s]));
                // Destroyed or cached away from the audio thread.
                if (replaced.mHandler)
                    manager.AddToCacheOrDestroy(std::move(replaced));
                manager.LockSecondForControl(false, s);
                state.mReplacedTag.store(0);
                state.mSwapState.exchange(SwapState::Idle);
            }
            else if (swapState != SwapState::Idle)
            {
                busy = true;
            }
        }
    }
    if (!busy && mListener)
        mListener->stopTimer(BaseControllerMessageListener::kEngineSwapTimer);
}

// Returns at once when no fade is wanted or possible. Without audio no block would run the fade
// and the wait would last its full time for nothing.
void ControllerEngineSlots::FadeOut(uint32_t slot)
{
    if (slot >= mStates.size() || mApplyingState.load() || !mFadeOnPresetChange || !mAudioStarted.load())
        return;
    // A resume of an earlier load not yet taken would let this load's values play.
    mStates[slot].mResumeRequested.store(false);
    std::atomic<int32_t>& fade = mStates[slot].mFadeState;
    // Only a playing slot gets a new request; one already fading keeps its course, and a silent
    // one ends the wait at the first look. Playing ends it too, as when RequestFades undoes a
    // transition.
    int32_t expected = FadeState::Playing;
    fade.compare_exchange_strong(expected, FadeState::Requested);
    const auto deadline = std::chrono::steady_clock::now() + kFadeWait;
    while (std::chrono::steady_clock::now() < deadline)
    {
        const int32_t state = fade.load();
        if (state != FadeState::Requested && state != FadeState::Fading)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ControllerEngineSlots::SetPlaying(uint32_t slot)
{
    if (slot >= mStates.size())
        return;
    // Without audio no block runs to take the request.
    if (!mAudioStarted.load())
    {
        mStates[slot].mResumeRequested.store(false);
        mStates[slot].mFadeState.exchange(FadeState::Playing);
        return;
    }
    // The state is left for RequestFades to change, which clears the fade kind in the same pass.
    // Writing Playing here could let AdvanceFades meet a non-zero kind and set the slot back to
    // Fading.
    mStates[slot].mResumeRequested.store(true);
}

// Leaves the mix context and the audio-started flag as they are.
void ControllerEngineSlots::ResetStates()
{
    for (EngineSlotState& slot : mStates)
    {
        slot.mFadeState.exchange(FadeState::Playing);
        slot.mResumeRequested.store(false);
        slot.mSwapState.exchange(SwapState::Idle);
        slot.mReplacedTag.store(0);
        slot.mPreparedTag.store(0);
        slot.mActiveTag.store(0);
    }
    mMixMarkers = MixMarkers();
}

// Drops the value when there is no process data or it is not set up yet.
void ControllerEngineSlots::MirrorEngineValue(ParamId id, float value)
{
    if (mProcessData != nullptr && mProcessData->IsSetUp())
        mProcessData->SetMirroredValueFromUIThread(id, value);
}

bool ControllerEngineSlots::SetPresetTransition(int32_t kind, bool waitForAsyncLoad)
{
    if (mEngines == nullptr)
        return false;
    mEngines->SetPresetTransitionKind(kind);
    mEngines->SetWaitForAsyncLoad(waitForAsyncLoad);
    return true;
}
} // namespace WrapperLib
