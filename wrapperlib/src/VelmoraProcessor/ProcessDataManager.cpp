#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include "basictools/CLog.h"

#include <cstdlib>
#include <exception>

namespace WrapperLib
{
namespace
{
void FreeCData(SpscRing<DataMessage, 4096>& ring)
{
    DataMessage message {};
    while (ring.Pop(message))
        std::free(const_cast<void*>(message.mData));
}
} // namespace

ProcessDataManager::ProcessDataManager() : mQueues(std::make_unique<QueueBlock>()) {}

ProcessDataManager::~ProcessDataManager()
{
    CLOG("exit", 0, "In : ", LogShortNameView(__FILE__, "/\\"), " ", __func__);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        ClearSlotQueues(slot, true);
    mQueues.reset();
    CLOG("exit", 0, "Out : ", LogShortNameView(__FILE__, "/\\"), " ", __func__);
}

bool ProcessDataManager::IsValidSlot(uint32_t slot, const char* operation)
{
    if (slot < kSlotCount)
        return true;
    CLOG("internal", 4, "ProcessDataManager::", operation, ": invalid slot ", slot);
    return false;
}

std::vector<AudioHistoryBuffer>* ProcessDataManager::GetFeedbackStreams(uint32_t slot)
{
    return slot < kSlotCount ? &mQueues->mFeedbackStreams[slot] : nullptr;
}

void ProcessDataManager::SetFeedbackStreamCount(uint32_t slot, uint32_t count, float sampleRate)
{
    if (!IsValidSlot(slot, "SetFeedbackStreamCount"))
        return;
    auto& streams = mQueues->mFeedbackStreams[slot];
    streams.resize(count);
    for (auto& stream : streams)
        stream.SetSampleRate(sampleRate);
}

void ProcessDataManager::ClearSlotQueues(uint32_t slot, bool clearMidi)
{
    if (!IsValidSlot(slot, "ClearSlotQueues"))
        return;
    QueueBlock& queues = *mQueues;
    FreeCData(queues.mMessageInputQueue[slot]);
    FreeCData(queues.mMessageGarbageQueue[slot]);
    queues.mParamInputQueue[slot].Clear();
    queues.mParamForwardQueue[slot].Clear();
    if (clearMidi)
    {
        queues.mUIMidiQueue[slot].Clear();
        queues.mDeferredMidiQueue[slot].Clear();
    }
    DataMessage message {};
    while (queues.mMessageOutputQueue[slot].Pop(message))
    {
        try
        {
            queues.mMessagePools[slot].CheckPopped(message);
            queues.mMessagePools[slot].Release(message);
        }
        catch (const std::exception& error)
        {
            CLOG("message", 4, "ProcessDataManager::ClearSlotQueues: ", error.what());
        }
    }
    queues.mParamOutputQueue[slot].Clear();
}

bool ProcessDataManager::AddParameterPacketOnOutputQueue(const ParamOutputPacket& packet, uint32_t slot)
{
    if (!IsValidSlot(slot, "AddParameterPacketOnOutputQueue"))
        return false;
    if (mQueues->mParamOutputQueue[slot].Push(packet))
        return true;
    CLOG("parameters", 4, "No more space available in the parameter output queue");
    return false;
}

bool ProcessDataManager::PopOutputMessage(uint32_t slot, DataMessage& message)
{
    if (!IsValidSlot(slot, "PopOutputMessage") || !mQueues->mMessageOutputQueue[slot].Pop(message))
        return false;
    mQueues->mMessagePools[slot].CheckPopped(message);
    return true;
}

void ProcessDataManager::ReleaseOutputMessage(uint32_t slot, DataMessage& message)
{
    if (IsValidSlot(slot, "ReleaseOutputMessage"))
        mQueues->mMessagePools[slot].Release(message);
}
} // namespace WrapperLib
