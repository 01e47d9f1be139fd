/*
 * Runs one engine handler for two sides that share a process lock, a value queue and the block
 * record mData. Control-side calls load the engine, bind descriptors to engine indices, set the
 * sample rate and queue packets; audio-side calls drain that queue, turn the host's parameter
 * changes and events into packets and run the block. Host changes for a descriptor without an
 * engine index are skipped, so BindParameters has to come before them. When the lock is taken or
 * requested by the control side, the audio side gives up the block instead of waiting.
 */
#include "wrapperlib/src/VST3/ControllerEngine.h"

#include "basictools/CLog.h"

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace WrapperLib
{
using namespace Steinberg;

ControllerEngine::ControllerEngine() = default;

ControllerEngine::~ControllerEngine()
{
    // Handlers and factories go before the library that made them.
    mHandler.reset();
    mPreProcessor.reset();
    mFactories = {};
}

bool ControllerEngine::Load(const std::string& libraryPath, PlugInHandler::PerformanceRecorder* recorder)
{
    // On a repeated Load the old handler and pre-processor go first, because the next step hands
    // the same mLibrary to the loader and replaces the factories they came from.
    mHandler.reset();
    mPreProcessor.reset();
    mFactories = LoadProcessorLibrary(mLibrary, libraryPath);
    if (!mFactories.mProcessorFactory)
        return false;
    mHandler = CreatePlugInHandler(mFactories.mProcessorFactory->GetProductNameText(), 0, mFactories, mPreProcessor,
                                   recorder);
    if (!mHandler || !mHandler->Initialize(false))
    {
        CLOG("init", LogLevel::Error, "[Engine] could not initialise the engine of ", libraryPath);
        // Dropping the handler makes HasHandler answer false, and the other methods then turn back
        // at their null check.
        mHandler.reset();
        return false;
    }
    return true;
}

bool ControllerEngine::SetUp(float sampleRate)
{
    // Kept even when no engine is loaded, since Process copies it into every block's record.
    mSampleRate = sampleRate;
    if (!mHandler)
        return false;
    // Holding the lock keeps both audio-side calls out of the handler while it is reconfigured; a
    // block already running is waited for.
    LockForControl();
    const bool ok = mHandler->SetUpProcessing({sampleRate});
    UnlockForControl();
    return ok;
}

size_t ControllerEngine::BindParameters(InstrumentParamDesc& descriptors)
{
    if (!mHandler)
        return 0;
    size_t bound = 0;
    auto bind = [&](std::vector<ParamDescriptor>& list, bool internal) {
        for (size_t i = 0; i < list.size(); ++i)
        {
            ParamDescriptor& descriptor = list[i];
            // An index of 0 or more marks a descriptor that was bound earlier. It counts towards
            // the answer without a new lookup by name, so calling again on shared descriptors does
            // not lower the result.
            if (descriptor.mEngineParamIndex >= 0)
            {
                ++bound;
                continue;
            }
            if (descriptor.mProcessorParamName.empty() || descriptor.mTransmission == Transmission::NotTransmitted)
                continue;
            const std::optional<int32_t> found = mHandler->FindParameterIdByName(descriptor.mProcessorParamName);
            if (!found)
                continue;
            // Both lists count from 0, so the extra bit tells them apart: entry 2 of the VST list
            // is index 2, entry 2 of the internal list is 2 with kInternalParamBit set.
            const uint32_t index = internal ? (static_cast<uint32_t>(i) | kInternalParamBit) : static_cast<uint32_t>(i);
            if (descriptors.SetDescriptorPlugInsBinding(index, std::nullopt, *found))
                ++bound;
        }
    };
    bind(descriptors.mVstParamDescriptors, false);
    bind(descriptors.mInternalParamDescriptors, true);
    CLOG("description", LogLevel::Notice, "[XML] Binding between vst3 and engine parameters OK (", bound, " bound)");
    return bound;
}

bool ControllerEngine::PushValue(const ParamDescriptor& descriptor, float value)
{
    if (!mHandler)
        return false;
    // The packet is built here on the control side, so the audio side has only to pop it. False
    // also covers a missing engine and a value the handler makes no packet from.
    ParameterPacket packet {};
    if (!mHandler->CreateParameterPacket(descriptor, value, packet))
        return false;
    return mFromControl.Push(packet);
}

// The lock value is 0 when free, 1 while the audio side runs a block and 2 while the control side
// holds it. The request flag goes up first, so blocks that start from now on turn back and the
// wait is for the running one.
void ControllerEngine::LockForControl()
{
    mControlRequest.store(true);
    int expected = 0;
    while (!mProcessLock.compare_exchange_strong(expected, 2))
    {
        // A failed exchange writes the value it found into expected. Without this reset the next
        // try would compare against 1 and take the lock away from a running block.
        expected = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The request can drop now, because the lock value 2 keeps the audio side out by itself.
    mControlRequest.store(false);
}

void ControllerEngine::UnlockForControl()
{
    // Stores 0 without looking at the holder, so it may be called only after LockForControl by the
    // side that holds the lock.
    mProcessLock.store(0);
}

void ControllerEngine::TakeHostParameters(Vst::ProcessData& data, InstrumentParamDesc* descriptors)
{
    uint32_t count = 0;
    ParameterPacket* storage = mData.ParameterChangeStorage();
    ParameterPacket packet {};
    // Queued control values go in first and share one capacity with the host's changes. The count
    // is tested before Pop, so a packet that no longer fits stays in the queue for a later block.
    while (count < ProcessDataWithBuffers::kParameterChangeCapacity && mFromControl.Pop(packet))
        storage[count++] = packet;
    if (data.inputParameterChanges != nullptr && descriptors != nullptr)
    {
        const int32 queues = data.inputParameterChanges->getParameterCount();
        for (int32 q = 0; q < queues && count < ProcessDataWithBuffers::kParameterChangeCapacity; ++q)
        {
            Vst::IParamValueQueue* queue = data.inputParameterChanges->getParameterData(q);
            if (queue == nullptr || queue->getPointCount() <= 0)
                continue;
            const Vst::ParamID id = queue->getParameterId();
            // The host's id is used directly as an index into the VST list, so ids past its end
            // are dropped before the lookup.
            if (id >= descriptors->mVstParamDescriptors.size())
                continue;
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            // Just the last point of a queue is used and its offset is ignored: points of 0.1, 0.5
            // and 0.9 within one block reach the engine as a single 0.9. NaN is dropped.
            if (queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk || std::isnan(value))
                continue;
            const ParamDescriptor& descriptor = descriptors->mVstParamDescriptors[id];
            if (descriptor.mEngineParamIndex < 0)
                continue;
            if (mHandler->CreateParameterPacket(descriptor, static_cast<float>(value), packet))
                storage[count++] = packet;
        }
    }
    mData.mParameterChanges = storage;
    mData.mParameterChangeCount = count;
}

void ControllerEngine::TakeHostEvents(Vst::ProcessData& data)
{
    uint32_t count = 0;
    MidiPacket* storage = mData.MidiEventStorage();
    if (data.inputEvents != nullptr)
    {
        const int32 events = data.inputEvents->getEventCount();
        for (int32 i = 0; i < events && count < ProcessDataWithBuffers::kMidiInputCapacity; ++i)
        {
            Vst::Event event {};
            if (data.inputEvents->getEvent(i, event) != kResultOk)
                continue;
            MidiPacket packet {};
            // Keeps the offset inside the block: with 64 samples an offset of 70 becomes 63 and a
            // negative one becomes 0.
            packet.mSampleOffset = std::clamp<int32_t>(event.sampleOffset, 0, std::max(0, data.numSamples - 1));
            packet.mLength = 3;
            if (event.type == Vst::Event::kNoteOnEvent)
            {
                // Maps 0.0 to 1.0 onto 0 to 127 with rounding, so 0.5 gives 63.5 and then 64. The
                // clamp covers values outside that range before the cast to a byte.
                const auto velocity = static_cast<uint8_t>(std::clamp(std::lround(event.noteOn.velocity * 127.0f), 0L, 127L));
                // The upper four bits hold the message kind and the lower four the channel, so a
                // note-on for channel 2 becomes 0x92.
                packet.mStatus = static_cast<uint8_t>(0x90 | (event.noteOn.channel & 0x0F));
                packet.mData1 = static_cast<uint8_t>(event.noteOn.pitch & 0x7F);
                packet.mData2 = velocity;
                // A note-on of velocity 0 would read as a note-off.
                if (packet.mData2 == 0)
                    packet.mData2 = 1;
            }
            else if (event.type == Vst::Event::kNoteOffEvent)
            {
                packet.mStatus = static_cast<uint8_t>(0x80 | (event.noteOff.channel & 0x0F));
                packet.mData1 = static_cast<uint8_t>(event.noteOff.pitch & 0x7F);
                packet.mData2 = static_cast<uint8_t>(std::clamp(std::lround(event.noteOff.velocity * 127.0f), 0L, 127L));
            }
            else if (event.type == Vst::Event::kPolyPressureEvent)
            {
                packet.mStatus = static_cast<uint8_t>(0xA0 | (event.polyPressure.channel & 0x0F));
                packet.mData1 = static_cast<uint8_t>(event.polyPressure.pitch & 0x7F);
                packet.mData2 = static_cast<uint8_t>(std::clamp(std::lround(event.polyPressure.pressure * 127.0f), 0L, 127L));
            }
            else
            {
                // Other event types are left out without using up a place in the storage.
                continue;
            }
            storage[count++] = packet;
        }
    }
    mData.mMidiEvents = storage;
    mData.mMidiEventCount = count;
}

void ControllerEngine::ProcessParametersOnly(Vst::ProcessData& data, InstrumentParamDesc* descriptors)
{
    if (!mHandler || mControlRequest.load(std::memory_order_acquire))
        return;
    int expected = 0;
    if (!mProcessLock.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return;
    TakeHostParameters(data, descriptors);
    for (uint32_t i = 0; i < mData.mParameterChangeCount; ++i)
        mHandler->SendParameterPacket(mData.mParameterChanges[i]);
    // The packets have been sent one by one, so the record is left with none pending.
    mData.mParameterChangeCount = 0;
    mProcessLock.store(0, std::memory_order_release);
}

bool ControllerEngine::Process(Vst::ProcessData& data, InstrumentParamDesc* descriptors)
{
    // The test for at least one sample comes before the cast to unsigned, which would turn a
    // negative count into a huge one. A block of 4096 samples passes, one of 4097 is refused.
    if (!mHandler || data.numOutputs < 1 || data.outputs == nullptr || data.numSamples < 1 ||
        static_cast<uint32_t>(data.numSamples) > kMaxHostBlock)
        return false;
    if (mControlRequest.load(std::memory_order_acquire))
        return false;
    // From here each path must reach the store of 0 further down, or later blocks and
    // LockForControl would find the lock taken for good.
    int expected = 0;
    if (!mProcessLock.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return false;

    TakeHostParameters(data, descriptors);
    TakeHostEvents(data);
    Vst::AudioBusBuffers& out = data.outputs[0];
    mData.mOutputs = out.channelBuffers32;
    // At most two channels are handed on; a six-channel bus gives 2, a mono bus 1.
    mData.mOutputCount = static_cast<uint32_t>(std::min<int32>(out.numChannels, 2));
    if (mHandler->GetInfo().mInputNumber > 0 && data.numInputs > 0 && data.inputs != nullptr &&
        data.inputs[0].numChannels > 0)
    {
        mData.mInputs = data.inputs[0].channelBuffers32;
        // Limited by both sides: a stereo bus into an engine with one input gives 1.
        mData.mInputCount = std::min<uint32_t>(static_cast<uint32_t>(data.inputs[0].numChannels),
                                               mHandler->GetInfo().mInputNumber);
    }
    else
    {
        mData.mInputs = nullptr;
        mData.mInputCount = 0;
    }
    mData.mNumSamples = static_cast<uint32_t>(data.numSamples);
    mData.mSampleRate = mSampleRate;
    // These defaults stand when the host sends no context or does not flag the tempo or position
    // as valid.
    mData.mTempo = 120.0f;
    mData.mPlaying = 0;
    mData.mSongPosition = 0.0f;
    if (data.processContext != nullptr)
    {
        const Vst::ProcessContext& context = *data.processContext;
        if (context.state & Vst::ProcessContext::kTempoValid)
            mData.mTempo = static_cast<float>(context.tempo);
        if (context.state & Vst::ProcessContext::kProjectTimeMusicValid)
            mData.mSongPosition = static_cast<float>(context.projectTimeMusic);
        mData.mPlaying = (context.state & Vst::ProcessContext::kPlaying) ? 1 : 0;
    }
    // Copied after the context was read, so the legacy fields carry the host's tempo and play
    // state instead of the defaults.
    mData.mLegacySampleRate = mData.mSampleRate;
    mData.mLegacyTempo = mData.mTempo;
    mData.mLegacyPlaying = mData.mPlaying;
    const bool ran = mHandler->Process(mData);
    mData.RestoreOutputLists();
    mProcessLock.store(0, std::memory_order_release);
    return ran;
}
} // namespace WrapperLib
