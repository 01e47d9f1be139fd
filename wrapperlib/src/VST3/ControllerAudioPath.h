#pragma once
// The host's audio blocks: the engines' pass (in stretches where a block is longer than the mixer takes or
// carries program changes), the block's program changes switching slot 0's engine at their samples, the
// in-place input copy, the effect's pass-through, the output limiter, and what the audio thread leaves for
// the GUI thread. A part of the composition root; the engine hosting is lent to it while it lives.
#include "wrapperlib/src/Common/HostFamily.h"
#include "wrapperlib/src/VST3/AudioNoticeText.h"
#include "wrapperlib/src/VST3/HostBlockSlice.h"
#include "wrapperlib/src/VST3/HostEventOutput.h"

#include <pluginterfaces/base/funknown.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Steinberg::Vst
{
struct ProcessData;
}

namespace WrapperLib
{
class ControllerEngineHosting;
class ControllerEngineSlots;
class ControllerMidiMapping;
class ControllerParamManager;
class IControllerPrograms;

// The output safety limiter: unchanged up to +8 dBFS, a soft knee up to +12 dBFS, then held there.
float SoftClipSample(float x);

// What the audio path reads and shares: its peers and the controller's state the message thread writes.
struct AudioPathPeers
{
    ControllerEngineSlots& mEngines;
    // The controller proxies of the block's parameter changes.
    ControllerMidiMapping& mMidi;
    ControllerParamManager& mParams;
    // A whole state is being applied: the engines do not run.
    const std::atomic<bool>& mApplyingState;
    const std::atomic<bool>& mMultiCore;
    // The instrument's input MIDI channel (0: any), the filter of the block's program changes.
    int32_t& mInputMidiChannel;
    // The program parameters' id, the program handed over and the word of a switch the drain did not carry.
    IControllerPrograms& mPrograms;
};

class ControllerAudioPath
{
public:
    // The controller's facts of the moment a block reads.
    struct BlockFacts
    {
        HostFamily mHostFamily = HostFamily::Unknown;
        // The plug-in declared input buses: without, the engines are handed none.
        bool mDeclaresInputs = false;
        bool mInitialized = false;
        bool mSampleRateSupported = true;
        // An effect's output is its input while its engine does not run.
        bool mPassesInputThrough = false;
    };

    explicit ControllerAudioPath(const AudioPathPeers& peers) : mPeers(peers) {}
    ControllerAudioPath(const ControllerAudioPath&) = delete;
    ControllerAudioPath& operator=(const ControllerAudioPath&) = delete;

    // The engine hosting while it lives; null before initialize and after terminate.
    void SetHosting(ControllerEngineHosting* hosting) { mHosting = hosting; }
    // The host's set-up: room for an in-place copy of blocks up to the maximum, and the stretches' queues.
    void Prepare(size_t maxBlock, size_t parameterCount);
    // The host's audio thread: one block. Never allocates; an engine's exception fails the block, logged later.
    Steinberg::tresult Process(Steinberg::Vst::ProcessData& data, const BlockFacts& facts);
    // GUI thread: what the audio thread left behind, as edits and log lines.
    void DrainNotices();

private:
    // The engine pass of one host block (stretch by stretch when it is longer than the mixer takes); true
    // when an engine ran.
    bool RenderEngines(Steinberg::Vst::ProcessData& data);
    // The block's program changes in sample order (the MIDI ones, the program parameters' points and a
    // program the controller handed over); the number.
    int32_t CollectBlockPrograms(Steinberg::Vst::ProcessData& data);
    // Between two stretches of a block: slot 0's engine switches to the program, and the controller is told
    // whether it did. slotHeld: the caller holds slot 0 for the audio side.
    void SwitchEngineProgram(int32_t channel, int32_t program, bool slotHeld = false) noexcept;

    const AudioPathPeers mPeers;
    ControllerEngineHosting* mHosting = nullptr;
    struct BlockProgram
    {
        int32_t mOffset;
        int32_t mChannel;
        int32_t mProgram;
    };
    std::array<BlockProgram, 64> mBlockPrograms {};
    int32_t mBlockProgramCount = 0;
    // Per channel, the program the engine switched to plus one.
    std::array<int32_t, 16> mEngineChannelPrograms {};
    // The programs' count of forgotten programs these were taken at.
    uint32_t mProgramsForgotten = 0;
    // While a channel has no program: the one every program parameter shows, which a host's echo of the controller
    // sends back; -1 once forgotten programs were taken again.
    int32_t mShownWhenForgotten = -1;
    // The program whose values slot 0's engine switched to last; -1 after a switch it did not take or a forgetting.
    int32_t mPlayingProgram = -1;
    // A switch that found slot 0 held by the control side: tried again at the next blocks' starts (channel x 128 +
    // program; -1: none), for at most kProgramRetryBlocks blocks.
    static constexpr int32_t kProgramRetryBlocks = 64;
    int32_t mRetriedProgram = -1;
    int32_t mProgramRetries = 0;
    std::array<std::vector<float>, 2> mInPlaceScratch;
    std::array<float*, 2> mInPlaceChannels {nullptr, nullptr};
    // Host blocks longer than the engines take are rendered in stretches.
    HostBlockSlice mBlockSlice;
    // The events the engines send, each inside the block it goes out with.
    HostEventOutput mEventOutput;
    std::atomic<int32_t> mDroppedOutputEvents {0};
    // Left by the audio thread for the GUI thread (no allocation there).
    std::atomic<bool> mSliceOverflowSeen {false};
    std::atomic<bool> mNoteActivity {false};
    std::atomic<bool> mOversizeBlockSeen {false};
    std::atomic<bool> mOversizeBlockLogged {false};
    std::atomic<int> mProcessErrors {0};
    AudioNoticeText mProcessErrorText;
    std::atomic<bool> mProcessUnknownError {false};
};
} // namespace WrapperLib
