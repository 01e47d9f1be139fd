#pragma once
// The controller's MIDI mapping state and the work on it that needs nothing else of the controller: the
// controller-proxy values the audio thread leaves for the GUI thread, the MPE settings, the RPN and NRPN
// decoder, and the hardware encoders' step accumulation, absolute values and toggles.
#include "wrapperlib/src/Midi/MidiRPN.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/ControllerProxyQueue.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace WrapperLib
{
class ControllerMidiMapping
{
public:
    struct MpeSettings
    {
        bool mEnabled = false;
        int32_t mGlobalChannel = 0;
        int32_t mSlideController = 74;
        int32_t mNoteChannels = 15;
    };

    // ---- controller proxies ----
    // The first controller-proxy id of slot 0's instrument; -1 while unknown.
    int32_t GetFirstProxy() const { return mProxyFirst.load(std::memory_order_acquire); }
    void SetFirstProxy(int32_t first) { mProxyFirst.store(first, std::memory_order_release); }
    // Looks the first proxy id up in the instrument's description and keeps it; -1 when it has none.
    int32_t FindFirstProxy(int32_t instrumentId);
    // Once any proxy value came with the audio blocks, the host's controller calls only store the value.
    bool ProxiesFromProcess() const { return mProxiesFromProcess.load(std::memory_order_acquire); }
    // Audio thread: keeps the controller-proxy values of the block's parameter changes.
    void QueueProxies(Steinberg::Vst::IParameterChanges* changes) noexcept;
    // GUI thread: hands every kept value within 0 to 1 to the handler, then logs what a full queue dropped.
    void DrainProxies(const std::function<void(ParamId, double)>& handle);

    // ---- MPE and RPN ----
    MpeSettings& GetMpe() { return mMpe; }
    const MpeSettings& GetMpe() const { return mMpe; }
    // Feeds one RPN or NRPN controller (98 to 101 the number, 6 and 38 the data) of a channel; after a data
    // controller answers the message its four bytes make (and consumes them), otherwise an invalid one.
    MidiRPNMessage FeedRpn(int32_t controller, int32_t channel, uint8_t value);

    // ---- hardware encoders ----
    // An encoder that sends five messages per detent: whole steps once five of one direction came.
    int32_t AccumulateFifthSteps(int32_t step);
    // A generic controller's absolute encoder: the direction of the move from its last value (0 the first
    // time); process-wide, GUI thread only.
    static int32_t AbsoluteEncoderStep(ParamId id, float value);
    // The toggled state of a button that sends one value only; process-wide, GUI thread only.
    static float Toggle(ParamId id);

private:
    ControllerProxyQueue mProxyQueue;
    std::atomic<int32_t> mProxyFirst {-1};
    std::atomic<bool> mProxiesFromProcess {false};
    MpeSettings mMpe;
    MidiRPN mRpn;
    float mEncoderAccumulator = 0.0f;
};
} // namespace WrapperLib
