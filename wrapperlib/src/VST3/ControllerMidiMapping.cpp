// The controller's MIDI mapping state: controller-proxy values between the threads and the encoder steps.
#include "wrapperlib/src/VST3/ControllerMidiMapping.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cmath>
#include <unordered_map>

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
// The process-wide encoder maps (GUI thread only).
std::unordered_map<ParamId, float>& AbsoluteEncoderValues()
{
    static std::unordered_map<ParamId, float> values;
    return values;
}

std::unordered_map<ParamId, float>& ToggleStates()
{
    static std::unordered_map<ParamId, float> states;
    return states;
}
} // namespace

void ControllerMidiMapping::QueueProxies(Vst::IParameterChanges* changes) noexcept
{
    // The acquire load pairs with the release store in SetFirstProxy. While the first id is
    // unknown (-1), nothing is queued and the process flag stays unset.
    const int32_t first = mProxyFirst.load(std::memory_order_acquire);
    if (changes == nullptr || first < 0)
        return;
    const int32 count = changes->getParameterCount();
    for (int32 q = 0; q < count; ++q)
    {
        Vst::IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr)
            continue;
        const Vst::ParamID id = queue->getParameterId();
        // Accepts ids from first up to, but not including, first + kMidiCcHelperCount. The casts
        // to unsigned hold because a negative first has already returned.
        if (id < static_cast<Vst::ParamID>(first) ||
            id >= static_cast<Vst::ParamID>(first) + InstrumentParamDesc::kMidiCcHelperCount)
            continue;
        const int32 points = queue->getPointCount();
        for (int32 i = 0; i < points; ++i)
        {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            // Points are pushed in queue order without their sample offsets, so the GUI thread
            // sees the sequence of values but not their timing within the block.
            if (queue->getPoint(i, offset, value) == kResultOk)
                mProxyQueue.Push(id, value);
        }
        mProxiesFromProcess.store(true, std::memory_order_release);
    }
}

void ControllerMidiMapping::DrainProxies(const std::function<void(ParamId, double)>& handle)
{
    ControllerProxyQueue::Entry entry;
    while (mProxyQueue.Pop(entry))
    {
        // NaN needs its own test because both range comparisons are false for it.
        if (std::isnan(entry.mValue) || entry.mValue < 0.0 || entry.mValue > 1.0)
            continue;
        handle(entry.mId, entry.mValue);
    }
    // Reading the count also takes it, so a later drain reports new losses only.
    if (const uint32_t dropped = mProxyQueue.TakeDropped())
        CLOG("midi", LogLevel::Warning, dropped, " MIDI controller values dropped (queue full)");
}

// The caller passes 6, 38 and 98 to 101 only: any other number would be stored as the low data
// byte.
MidiRPNMessage ControllerMidiMapping::FeedRpn(int32_t controller, int32_t channel, uint8_t value)
{
    // Data bytes left by another channel are dropped, so they cannot complete a message on this
    // one.
    if (channel != mRpn.mChannel)
    {
        mRpn.mDataMsb = MidiRPN::kUnset;
        mRpn.mDataLsb = MidiRPN::kUnset;
        mRpn.mChannel = channel;
    }
    if (controller >= 98 && controller <= 101)
    {
        if (controller == 98 || controller == 100)
            mRpn.mParamLsb = value;
        else
            mRpn.mParamMsb = value;
        // 98 and 99 select an NRPN, 100 and 101 an RPN. A newly chosen number also discards the
        // data bytes meant for the previous one.
        mRpn.mIsNrpn = controller <= 99;
        mRpn.mDataMsb = MidiRPN::kUnset;
        mRpn.mDataLsb = MidiRPN::kUnset;
        return {};
    }
    (controller == 6 ? mRpn.mDataMsb : mRpn.mDataLsb) = value;
    return mRpn.BuildMessage();
}

int32_t ControllerMidiMapping::AccumulateFifthSteps(int32_t step)
{
    // A change of direction starts from zero, so leftover fifths do not delay the first step the
    // other way.
    if ((mEncoderAccumulator > 0.0f && step < 0) || (mEncoderAccumulator < 0.0f && step > 0))
        mEncoderAccumulator = 0.0f;
    mEncoderAccumulator += static_cast<float>(step) * 0.2f;
    // Five steps of 1 add up to about 1.0, and the tolerance absorbs float rounding. A single step
    // of 7 gives 1.4, answers 1 and drops the remaining 0.4.
    if (std::fabs(mEncoderAccumulator) >= 1.0f - 1e-5f)
    {
        const auto answer = static_cast<int32_t>(std::lround(mEncoderAccumulator));
        mEncoderAccumulator = 0.0f;
        return answer;
    }
    return 0;
}

int32_t ControllerMidiMapping::AbsoluteEncoderStep(ParamId id, float value)
{
    auto& values = AbsoluteEncoderValues();
    const auto found = values.find(id);
    if (found == values.end())
    {
        values.emplace(id, value);
        return 0;
    }
    const float stored = found->second;
    found->second = value;
    if (value > stored)
        return 1;
    if (value < stored)
        return -1;
    // An unchanged value usually means the encoder sits at an end of its range. A repeated 1.0
    // keeps answering 1 and a repeated 0.0 keeps answering -1, so turning on still has an effect.
    return value > 0.5f ? 1 : -1;
}

float ControllerMidiMapping::Toggle(ParamId id)
{
    // A new id starts at 0, so the first press answers 1 and the second 0.
    float& state = ToggleStates()[id];
    state = state == 0.0f ? 1.0f : 0.0f;
    return state;
}

int32_t ControllerMidiMapping::FindFirstProxy(int32_t instrumentId)
{
    const InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
    // 0xFFFFFFFF marks an instrument without proxies.
    if (desc == nullptr || desc->mFirstMIDIHelper == 0xFFFFFFFFu)
        return -1;
    const auto first = static_cast<int32_t>(desc->mFirstMIDIHelper);
    SetFirstProxy(first);
    return first;
}
} // namespace WrapperLib
