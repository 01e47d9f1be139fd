#pragma once

// Owner of the per-slot queues between the GUI thread, the slot processing threads and the engine. All
// rings and pools live in one block allocated by the constructor; pushing and popping never allocates.

#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VelmoraProcessor/AudioHistoryBuffer.h"
#include "wrapperlib/src/VelmoraProcessor/MessagePool.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/VelmoraProcessor/SpscRing.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace WrapperLib
{
class ProcessDataManager
{
public:
    static constexpr uint32_t kSlotCount = 4;

    struct ParamInputPacket
    {
        int32_t mInstrumentId;
        ParamId mParamId;
        float mValue;
    };
    struct ParamForwardPacket
    {
        ParamId mParamId;
        float mValue;
        int32_t mSampleOffset;
    };
    struct ParamOutputPacket
    {
        ParamId mParamId;
        int32_t mZero;
        float mValue;
    };

    template <typename T, std::size_t N>
    using PerSlot = std::array<SpscRing<T, N>, kSlotCount>;

    // The one block of queues, one per slot in each array.
    struct QueueBlock
    {
        PerSlot<DataMessage, 4096> mMessageInputQueue;
        PerSlot<ParamInputPacket, 16384> mParamInputQueue;
        PerSlot<ParamForwardPacket, 1792> mParamForwardQueue;
        PerSlot<MidiPacket, 1024> mUIMidiQueue;
        PerSlot<MidiPacket, 1024> mDeferredMidiQueue;
        PerSlot<DataMessage, 512> mMessageOutputQueue;
        std::array<MessagePool, kSlotCount> mMessagePools;
        PerSlot<ParamOutputPacket, 4096> mParamOutputQueue;
        PerSlot<DataMessage, 4096> mMessageGarbageQueue;
        std::array<std::vector<AudioHistoryBuffer>, kSlotCount> mFeedbackStreams;
    };

    ProcessDataManager();
    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;
    virtual ~ProcessDataManager();

    // GUI thread: resizes the slot's feedback buffers and gives each the sample rate.
    void SetFeedbackStreamCount(uint32_t slot, uint32_t count, float sampleRate);
    // GUI thread, while the slot is not processed: empties its queues and frees what they hold.
    void ClearSlotQueues(uint32_t slot, bool clearMidi);

    // Slot processing side: false (logged) when the slot's parameter output queue is full.
    bool AddParameterPacketOnOutputQueue(const ParamOutputPacket& packet, uint32_t slot);

    // Drain side: pops the oldest output message, checking the pool order (throws "forgot to free").
    bool PopOutputMessage(uint32_t slot, DataMessage& message);
    // Drain side: frees a popped output message (throws "invalid free" or "double free").
    void ReleaseOutputMessage(uint32_t slot, DataMessage& message);

    QueueBlock& GetQueues() { return *mQueues; }
    // Null for a slot outside 0..3.
    std::vector<AudioHistoryBuffer>* GetFeedbackStreams(uint32_t slot);

private:
    static bool IsValidSlot(uint32_t slot, const char* operation);

    std::unique_ptr<QueueBlock> mQueues;
};
} // namespace WrapperLib
