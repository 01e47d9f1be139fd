/*
 * Holds an instance's parameters, carries their changes towards the render callback and saves or
 * restores them as a chunk. A change from the plug-in goes through the controller if there is one;
 * UpdateParameterNormalizedValue stores the value and marks its packet dirty, and
 * GenerateCoefficients later posts the dirty packets. Saving takes two calls: GetChunkSize
 * remembers the size it answered, and GetChunk refuses to write unless that size still holds.
 * Restoring sends each known value down the same path as a change from the plug-in.
 */
#include "platform/aax/AaxEffectParameters.h"

#include "platform/aax/AaxAssert.h"

#include <algorithm>
#include <cstring>

std::atomic<int32_t> AAX_CEffectParameters::sLiveInstances {0};

void AAX_CPacketDispatcher::RegisterPacket(const std::string& parameterID, AAX_CFieldIndex port)
{
    // Starts dirty, so the first Dispatch posts the initial value even if the parameter was never
    // changed.
    mPackets.push_back({parameterID, port, true});
}

void AAX_CPacketDispatcher::SetDirty(const std::string& parameterID)
{
    // Runs through the whole list, since one parameter may be registered for several ports.
    for (auto& packet : mPackets)
        if (packet.id == parameterID)
            packet.dirty = true;
}

AAX_Result AAX_CPacketDispatcher::Dispatch(AAX_IController* controller, const AAX_CParameterManager& parameters)
{
    AAX_Result result = AAX_SUCCESS;
    for (auto& packet : mPackets)
    {
        if (!packet.dirty)
            continue;
        const AAX_CParameter* parameter = parameters.GetParameterByID(packet.id);
        // The packet stays dirty, so a change made without a controller is posted by a later
        // Dispatch.
        if (!parameter || !controller)
            continue;
        // The threshold is inclusive: 0.5 goes out as 1, 0.49 as 0.
        const int32_t value = parameter->GetRealValue() >= 0.5 ? 1 : 0;
        const AAX_Result posted = controller->PostPacket(packet.port, &value, sizeof value);
        // A failed post keeps its packet dirty for the next call and does not stop the others; the
        // last failure is what the caller gets.
        if (posted == AAX_SUCCESS)
            packet.dirty = false;
        else
            result = posted;
    }
    return result;
}

AAX_CEffectParameters::AAX_CEffectParameters()
{
    sLiveInstances.fetch_add(1);
}

AAX_CEffectParameters::~AAX_CEffectParameters()
{
    sLiveInstances.fetch_sub(1);
}

int32_t AAX_CEffectParameters::LiveInstances()
{
    return sLiveInstances.load();
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    // Set before EffectInit, so an override can already use Controller().
    mController = controller;
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    // From here on SetParameterNormalizedValue applies values directly, and Dispatch leaves
    // packets dirty.
    mController = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, const void*, uint32_t)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(const char* id, double value, AAX_EUpdateSource)
{
    AAX_CParameter* parameter = id ? mParameterManager.GetParameterByID(id) : nullptr;
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // The counter moves only when SetNormalizedValue returns true, while the packet is marked
    // dirty either way and so is posted again.
    if (parameter->SetNormalizedValue(value))
        ++mChangeCounter;
    mPacketDispatcher.SetDirty(parameter->Identifier());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t size) const
{
    if (data)
        std::memset(data, 0, size);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* outCount) const
{
    if (!outCount)
        return AAX_ERROR_NULL_OBJECT;
    *outCount = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* outID) const
{
    if (!outID)
        return AAX_ERROR_NULL_OBJECT;
    if (index != 0)
    {
        *outID = 0;
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
    *outID = AAX_kControlsChunkID;
    return AAX_SUCCESS;
}

void AAX_CEffectParameters::BuildChunkData() const
{
    mChunkParser.Clear();
    for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i)
    {
        const AAX_CParameter* parameter = mParameterManager.GetParameter(i);
        mChunkParser.AddDouble(parameter->Identifier(), parameter->GetNormalizedValue());
    }
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID id, uint32_t* outSize) const
{
    if (!outSize)
        return AAX_ERROR_NULL_OBJECT;
    if (id != AAX_kControlsChunkID)
    {
        *outSize = 0;
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    BuildChunkData();
    mChunkSize = mChunkParser.GetChunkDataSize();
    if (mChunkSize < 0)
    {
        // Makes a following GetChunk refuse. 0 cannot be a real size, as even a model without
        // parameters needs 4 bytes for the count.
        mChunkSize = 0;
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    *outSize = static_cast<uint32_t>(mChunkSize);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    if (id != AAX_kControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    // Written from the current values, not those of the size query. A value takes 8 bytes whatever
    // it is, so automation between the two calls keeps the size; a different set of ids can change
    // it.
    BuildChunkData();
    const int32_t size = mChunkParser.GetChunkDataSize();
    // The record was allocated for the size answered before; a stale or missing query is refused.
    if (mChunkSize == 0 || size != mChunkSize || chunk->fSize < size)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    chunk->fVersion = mChunkParser.GetChunkVersion();
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    // The copy stops one byte short of the zeroed field, which keeps the name terminated.
    std::strncpy(reinterpret_cast<char*>(chunk->fName), AAX_kControlsChunkName, sizeof chunk->fName - 1);
    return mChunkParser.WriteChunk(chunk, chunk->fSize);
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    if (id != AAX_kControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    // A local parser leaves mChunkParser alone, and parsing completes before the first value is
    // set, so a malformed chunk changes no parameter.
    AAX_CChunkDataParser parser;
    const AAX_Result parsed = parser.LoadChunk(chunk);
    if (parsed != AAX_SUCCESS)
        return parsed;
    // Ids this model does not know are skipped, and parameters the chunk does not mention keep
    // their values.
    for (const auto& [entryId, value] : parser.Entries())
        if (mParameterManager.GetParameterByID(entryId))
            SetParameterNormalizedValue(entryId.c_str(), value);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::EffectInit()
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients()
{
    return mPacketDispatcher.Dispatch(mController, mParameterManager);
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(const char* id, double value)
{
    if (!id || !mParameterManager.GetParameterByID(id))
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (mController)
        return mController->PostParameterValue(id, value);
    return UpdateParameterNormalizedValue(id, value, AAX_EUpdateSource::Unspecified);
}

AAX_Result AAX_CEffectParameters::TouchParameter(const char* id)
{
    if (!id || !mParameterManager.GetParameterByID(id))
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // Without a controller there is no one to tell, so a known id simply succeeds.
    return mController ? mController->TouchParameter(id) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(const char* id)
{
    if (!id || !mParameterManager.GetParameterByID(id))
        return AAX_ERROR_INVALID_PARAMETER_ID;
    return mController ? mController->ReleaseParameter(id) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(const char* id, double* outValue) const
{
    const AAX_CParameter* parameter = id ? mParameterManager.GetParameterByID(id) : nullptr;
    if (!parameter || !outValue)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    *outValue = parameter->GetNormalizedValue();
    return AAX_SUCCESS;
}
