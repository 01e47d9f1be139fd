/*
 * Places one processor's parameters in an id space it shares with another engine, from a fixed
 * offset on. The value and data calls share one guard: they answer false while the handler is not
 * initialised or when the id lies below the offset, and otherwise subtract the offset before
 * calling the processor. The offset has to be set before Initialize, which hands it to Init.
 */
#include "wrapperlib/src/VelmoraProcessor/PrePlugInHandler.h"

#include "basictools/CLog.h"

namespace WrapperLib
{
bool PrePlugInHandler::Initialize(bool legacy)
{
    if (!mProcessor)
    {
        CLOG("process", LogLevel::Error, "Processor has not been initialized");
        return false;
    }
    const bool result = Init(*mProcessor, mRebufferizer, mParameterIdOffset, legacy);
    mPresetLoadingId = FindParameterIdByName("PresetLoading");
    return result;
}

bool PrePlugInHandler::ProcessPreProcessor(Processor::ProcessData& data)
{
    return Process(data);
}

bool PrePlugInHandler::SendValueToProcessor(int32_t engineId, float value)
{
    if (!Ready() || engineId < mParameterIdOffset)
        return false;
    return mProcessor->SetParameterValue(static_cast<uint32_t>(engineId - mParameterIdOffset), value);
}

// The size is a copy, and its address goes to the processor, so a size changed there does not
// reach the caller.
bool PrePlugInHandler::SendDataToProcessor(int32_t engineId, const void* data, uint32_t size)
{
    if (!Ready() || engineId < mParameterIdOffset)
        return false;
    return mProcessor->SetParameterData(static_cast<uint32_t>(engineId - mParameterIdOffset), data, &size);
}

// A descriptor whose main index lies below the offset belongs to the other engine and is reached
// through its pre-processor index. With offset 100, main index 5 and pre-processor index 112, the
// processor gets index 12.
bool PrePlugInHandler::SetParameterValue(const ParamDescriptor& descriptor, float value)
{
    int32_t id = descriptor.mEngineParamIndex;
    if (id < mParameterIdOffset)
    {
        if (!descriptor.mPreProcessorParamIndex)
            return false;
        id = *descriptor.mPreProcessorParamIndex;
    }
    return SendValueToProcessor(id, value);
}

bool PrePlugInHandler::GetParameterValue(int32_t engineId, float* out)
{
    if (!Ready() || engineId < mParameterIdOffset)
        return false;
    return mProcessor->GetParameterValue(static_cast<uint32_t>(engineId - mParameterIdOffset), out);
}

bool PrePlugInHandler::SetParameterData(int32_t engineId, const void* data, uint32_t size)
{
    return SendDataToProcessor(engineId, data, size);
}

bool PrePlugInHandler::GetParameterData(int32_t engineId, void* buffer, uint32_t* size)
{
    if (!Ready() || engineId < mParameterIdOffset)
        return false;
    return mProcessor->GetParameterData(static_cast<uint32_t>(engineId - mParameterIdOffset), buffer, size);
}

bool PrePlugInHandler::IsPreProcessorParameter(int32_t engineId) const
{
    return engineId >= mParameterIdOffset;
}

// The answer tells whether the id triggers a transition, not whether the value was accepted; an id
// below the offset is not sent but is still asked about.
bool PrePlugInHandler::SendParameterPacket(const ParameterPacket& packet)
{
    if (packet.mId >= mParameterIdOffset)
        SendValueToProcessor(packet.mId, packet.mValue);
    return TransitionTriggers(packet.mId);
}

std::optional<int32_t> PrePlugInHandler::FindPreProcessorParameterId(const std::string& name) const
{
    return FindParameterIdByName(name);
}

int PrePlugInHandler::GetPreProcessorValueCount(int32_t engineId) const
{
    return GetProcessorValueCount(engineId);
}
} // namespace WrapperLib
