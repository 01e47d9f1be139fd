// The controller's engine slots on their own: what the end of a transition's fade-out does to the engines.
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"

#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using namespace WrapperLib;

// An engine without a processor that records whether it was told to hold the shared pre-processor.
class RecordingHandler : public PlugInHandler
{
public:
    explicit RecordingHandler(std::vector<bool>& calls) : PlugInHandler("recording", 0, nullptr, nullptr), mCalls(calls)
    {
    }
    void SetPreProcessorActive(bool active) override { mCalls.push_back(active); }

private:
    std::vector<bool>& mCalls;
};

// Slot 0 starts with a live engine and a prepared one, each reporting into its own list; slots 1
// and 2 get entries but no handler from the rig. The tests play both the control side and the
// audio side.
struct SlotsRig
{
    SlotsRig() : manager(std::make_unique<PlugInsManager>()), slots(applying)
    {
        slots.SetEngines(manager.get(), nullptr);
        for (auto* list :
             {&manager->GetEngineList(), &manager->GetSecondEngineList(), &manager->GetPreparedEngineList()})
            list->resize(3);
        // After a swap the prepared engine is the live one, so freshCalls then speaks for the live
        // engine and oldCalls for the replaced one.
        manager->GetEngineList()[0].mHandler = std::make_unique<RecordingHandler>(oldCalls);
        manager->GetPreparedEngineList()[0].mHandler = std::make_unique<RecordingHandler>(freshCalls);
        manager->SetPresetTransitionKind(1);
    }

    // Makes the request and applies it in one go. A failed ASSERT leaves only this function, so
    // the calling test would still run on.
    void Swap()
    {
        slots.GetStates()[0].mPreparedTag.store(87);
        slots.GetStates()[0].mSwapState.store(SwapState::Requested);
        slots.ApplyTransitions();
        ASSERT_EQ(slots.GetStates()[0].mSwapState.load(), SwapState::Swapped);
    }

    // Slot 0's prepared engine goes live at a block boundary, the load takes the slot and gives it back, and the
    // outgoing engine starts its fade-out.
    void SwapAndStartFade()
    {
        Swap();
        // Taking the slot clears the request that the swap raised, and giving it back frees the
        // lock. Without this pair the audio side could not lock slot 0 and the hand-over would
        // keep waiting.
        manager->LockSlotForControl(true, 0);
        manager->LockSlotForControl(false, 0);
        slots.GetMixContext().fadeKind[0] = 1;
        // Full gain leaves a fade to run: an advance of 128 does not finish it, one of 44100 does.
        slots.GetMixContext().gain[0] = 1.0f;
    }

    std::unique_ptr<PlugInsManager> manager;
    std::unique_ptr<ProcessDataManager> processData;
    std::unique_ptr<BaseControllerMessageListener> listener;
    // Declared ahead of slots because members are initialised in declaration order and the
    // constructor hands this flag to slots.
    std::atomic<bool> applying {false};
    ControllerEngineSlots slots;
    std::vector<bool> oldCalls;
    std::vector<bool> freshCalls;
};
} // namespace

TEST(ControllerEngineSlots, TheEndOfSlotZerosFadeHandsThePreProcessorToTheLiveEngine)
{
    SlotsRig rig;
    rig.SwapAndStartFade();
    rig.slots.AdvanceFades(128);
    EXPECT_TRUE(rig.freshCalls.empty()) << "still fading";

    rig.slots.AdvanceFades(44100);
    EXPECT_EQ(rig.freshCalls, std::vector<bool> {true});
    EXPECT_EQ(rig.oldCalls, std::vector<bool> {false});
    EXPECT_TRUE(rig.slots.GetMixMarkers().enginesReset);
    // Only slot 0 was asked to swap, yet the end of the fade marks all three slots for collection.
    for (uint32_t s = 0; s < 3; ++s)
        EXPECT_EQ(rig.slots.GetStates()[s].mSwapState.load(), SwapState::ToCollect) << s;
}

TEST(ControllerEngineSlots, WhileTheControlSideHoldsSlotZeroTheHandOverAndTheCollectionWait)
{
    SlotsRig rig;
    rig.SwapAndStartFade();
    // The control side takes the slot again after the fade has started, so the fade runs out while
    // the hand-over cannot have slot 0.
    rig.manager->LockSlotForControl(true, 0);
    rig.slots.AdvanceFades(44100);
    EXPECT_TRUE(rig.freshCalls.empty());
    EXPECT_TRUE(rig.oldCalls.empty());
    EXPECT_EQ(rig.slots.GetStates()[0].mSwapState.load(), SwapState::Swapped)
        << "the replaced engine is not collected before it gave the pre-processor up";
    rig.slots.AdvanceFades(128);
    EXPECT_TRUE(rig.freshCalls.empty());

    // The fade is over by now, so the first advance after the release does the hand-over and the
    // collection mark together; the next one must not repeat the hand-over.
    rig.manager->LockSlotForControl(false, 0);
    rig.slots.AdvanceFades(128);
    EXPECT_EQ(rig.freshCalls, std::vector<bool> {true});
    EXPECT_EQ(rig.oldCalls, std::vector<bool> {false});
    EXPECT_EQ(rig.slots.GetStates()[0].mSwapState.load(), SwapState::ToCollect);
    rig.slots.AdvanceFades(128);
    EXPECT_EQ(rig.freshCalls.size(), 1u) << "once";
}

TEST(ControllerEngineSlots, ASwappedSlotStaysOffTheAudioSideUntilTheControlSideTakesIt)
{
    SlotsRig rig;
    rig.Swap();
    EXPECT_TRUE(rig.manager->IsSlotRequestedForControl(0));
    EXPECT_FALSE(rig.manager->TryLockSlotForAudio(0)) << "the fresh engine waits for its values";
    // Even the long advance leaves the slot at Swapped, since the control side has not taken it
    // yet.
    rig.slots.AdvanceFades(44100);
    EXPECT_EQ(rig.slots.GetStates()[0].mSwapState.load(), SwapState::Swapped);

    rig.manager->LockSlotForControl(true, 0);
    EXPECT_FALSE(rig.manager->IsSlotRequestedForControl(0));
    rig.manager->LockSlotForControl(false, 0);
    ASSERT_TRUE(rig.manager->TryLockSlotForAudio(0));
    rig.manager->UnlockSlotForAudio(0);
}

TEST(ControllerEngineSlots, TheSwapTimerFreesASlotThatALateSwapLeftRaised)
{
    SlotsRig rig;
    rig.Swap();
    // The load that holds the slot is not disturbed.
    rig.manager->LockSlotForControl(true, 0);
    // Locking has just cleared the swap's own request; raising it again plays a swap that comes
    // while the slot is held.
    rig.manager->RaiseSlotRequest(0);
    rig.slots.TakeStrandedSlots();
    EXPECT_EQ(rig.manager->GetSlotLockValue(0), 2);
    EXPECT_TRUE(rig.manager->IsSlotRequestedForControl(0));
    rig.manager->LockSlotForControl(false, 0);

    // A swap still waiting for its block keeps the slot as it is.
    rig.slots.GetStates()[1].mSwapState.store(SwapState::Requested);
    rig.manager->RaiseSlotRequest(1);
    // This single call meets both cases: slot 0, released but still requested, is freed, while
    // slot 1 keeps its request because its state is Requested.
    rig.slots.TakeStrandedSlots();
    EXPECT_TRUE(rig.manager->IsSlotRequestedForControl(1));

    EXPECT_FALSE(rig.manager->IsSlotRequestedForControl(0));
    EXPECT_EQ(rig.manager->GetSlotLockValue(0), 0);
    ASSERT_TRUE(rig.manager->TryLockSlotForAudio(0));
    rig.manager->UnlockSlotForAudio(0);
}

TEST(ControllerEngineSlots, TheAudioSideFlagFollowsTheMixersLastBlock)
{
    SlotsRig rig;
    EXPECT_FALSE(rig.slots.GetAudioSideFlag());
    rig.slots.GetMixContext().asyncLoading[2] = true;
    // The flag is read after an advance, once with slot 2 loading and once with it done, which
    // shows that it falls as well as rises.
    rig.slots.AdvanceFades(128);
    EXPECT_TRUE(rig.slots.GetAudioSideFlag()) << "a part still loads its samples";
    rig.slots.GetMixContext().asyncLoading[2] = false;
    rig.slots.AdvanceFades(128);
    EXPECT_FALSE(rig.slots.GetAudioSideFlag());
}
