/*
 * Puts a main processor and an optional pre-processor behind one handler, choosing between them by
 * engine id: ids below MainParameterCount() go to the main one, the rest to the other. While
 * mActive is false, changes for the pre-processor are held per parameter unless they may pass
 * through, and SetPreProcessorActive(true) replays them. Initialize has to run before anything can
 * be held, because it sizes the hold arrays. The pre-processor is not owned here and can be handed
 * from one handler to the next, which is why many calls test mActive before touching it.
 */
#include "wrapperlib/src/VelmoraProcessor/MultiPlugInHandler.h"

#include "basictools/CLog.h"

#include <algorithm>

namespace WrapperLib
{
MultiPlugInHandler::~MultiPlugInHandler() = default;

void MultiPlugInHandler::Reset()
{
    PlugInHandler::Reset();
    if (mActive && mPreProcessor != nullptr)
        mPreProcessor->Reset();
}

// Sets up the main processor first, because the size of its parameter table becomes the id offset
// of the pre-processor. A missing main processor is logged and makes the result false, but the
// pre-processor is still initialised.
bool MultiPlugInHandler::Initialize(bool legacy)
{
    bool result = false;
    if (!mProcessor)
        CLOG("process", LogLevel::Error, "Processor has not been initialized");
    else
        result = Init(*mProcessor, mRebufferizer, 0, legacy);

    if (mActive && mPreProcessor != nullptr)
    {
        mPreProcessor->SetParameterIdOffset(static_cast<int32_t>(Parameters().size()));
        // The call stands left of && so that it runs even when the main processor has failed.
        result = mPreProcessor->Initialize(legacy) && result;
    }

    // Done for an inactive pre-processor too, since that is when values are held. The assigns also
    // discard whatever was held before.
    if (mPreProcessor != nullptr)
    {
        // Room for every pre-processor id, so that holding a value never allocates.
        const int32_t offset = PreOffset();
        int64_t room = mPreProcessor->GetInfo().mParameterNumber;
        if (Processor::IProcessor_V9* processor = mPreProcessor->GetProcessor())
            if (const Processor::Info* info = processor->GetInfo())
                room = std::max<int64_t>(room, info->mParameterNumber);
        // The table may reach beyond both parameter counts. With offset 100 and a highest id of
        // 130, room becomes at least 31, for slots 0 to 30.
        for (const auto& entry : mPreProcessor->GetParameterInfos(1))
            room = std::max<int64_t>(room, int64_t {entry.first} - offset + 1);
        const size_t size = static_cast<size_t>(std::max<int64_t>(room, 0));
        mPendingValues.assign(size, 0.0f);
        mHasPendingValue.assign(size, 0);
        mPendingData.assign(size, {});
        mHasPendingData.assign(size, 0);
    }
    return result;
}

const PlugInHandler::ParameterTable& MultiPlugInHandler::GetParameterInfos(int32_t processorIndex) const
{
    if (processorIndex == 1)
        return mPreProcessor != nullptr ? mPreProcessor->GetParameterInfos(1) : mEmptyTable;
    return Parameters();
}

bool MultiPlugInHandler::ProcessPreProcessor(Processor::ProcessData& data)
{
    return mActive && mPreProcessor != nullptr ? mPreProcessor->Process(data) : false;
}

// The pre-processor is set up first, but the result reported is the main processor's alone.
bool MultiPlugInHandler::SetUpProcessing(const ProcessSetup& setup)
{
    if (mActive && mPreProcessor != nullptr)
        mPreProcessor->SetUpProcessing(setup);
    return PlugInHandler::SetUpProcessing(setup);
}

bool MultiPlugInHandler::SetFixedBlockSize(std::optional<uint32_t> size)
{
    if (mActive && mPreProcessor != nullptr)
        mPreProcessor->SetFixedBlockSize(size);
    return PlugInHandler::SetFixedBlockSize(size);
}

// Two separate statements, so a failure of the main processor does not keep an active
// pre-processor from being terminated.
bool MultiPlugInHandler::Terminate()
{
    const bool own = PlugInHandler::Terminate();
    const bool pre = mActive && mPreProcessor != nullptr && mPreProcessor->Terminate();
    return own && pre;
}

// Turns an engine id into an index of the hold arrays, or -1 with a log entry when it lies outside
// them. With offset 100, id 112 gives slot 12. The subtraction is done in 64 bits so that it
// cannot overflow.
int64_t MultiPlugInHandler::PendingSlot(int32_t engineId) const
{
    const int64_t slot = int64_t {engineId} - PreOffset();
    if (slot < 0 || slot >= static_cast<int64_t>(mHasPendingValue.size()))
    {
        CLOG("process", LogLevel::Error, "Pre-processor parameter id ", engineId,
             " cannot be held: outside the pre-processor's parameters; value dropped");
        return -1;
    }
    return slot;
}

// Keeps one value per parameter: a later value replaces the earlier one, so only the last is
// replayed.
void MultiPlugInHandler::HoldValue(int32_t engineId, float value)
{
    const int64_t slot = PendingSlot(engineId);
    if (slot < 0)
        return;
    mPendingValues[static_cast<size_t>(slot)] = value;
    mHasPendingValue[static_cast<size_t>(slot)] = 1;
}

// Does its own range check instead of calling PendingSlot, because having nothing to drop is no
// error and should not be logged.
void MultiPlugInHandler::DropValue(int32_t engineId)
{
    const int64_t slot = int64_t {engineId} - PreOffset();
    if (slot >= 0 && slot < static_cast<int64_t>(mHasPendingValue.size()))
        mHasPendingValue[static_cast<size_t>(slot)] = 0;
}

void MultiPlugInHandler::HoldData(int32_t engineId, const void* data, uint32_t size)
{
    const int64_t slot = PendingSlot(engineId);
    if (slot < 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller's buffer need not outlive the call. Null data gives an
    // empty block that is still marked as held and is replayed with size 0.
    mPendingData[static_cast<size_t>(slot)].assign(bytes, bytes != nullptr ? bytes + size : bytes);
    mHasPendingData[static_cast<size_t>(slot)] = 1;
}

void MultiPlugInHandler::DropData(int32_t engineId)
{
    const int64_t slot = int64_t {engineId} - PreOffset();
    if (slot >= 0 && slot < static_cast<int64_t>(mHasPendingData.size()))
    {
        mHasPendingData[static_cast<size_t>(slot)] = 0;
        mPendingData[static_cast<size_t>(slot)].clear();
    }
}

// A parameter goes to the main processor unless its transmission is ToPreProcessor, and only
// Shared goes on to the pre-processor as well. For example, with offset 100, a shared parameter
// with engine index 7 and pre-processor index 112 is sent as 7 to the main processor and as 112 to
// the pre-processor, or held in slot 12.
bool MultiPlugInHandler::SetParameterValue(const ParamDescriptor& descriptor, float value)
{
    bool result = true;
    if (descriptor.mTransmission != Transmission::ToPreProcessor)
    {
        result = PlugInHandler::SetParameterValue(descriptor, value);
        if (descriptor.mTransmission != Transmission::Shared)
            return result;
    }

    const int32_t target = descriptor.mPreProcessorParamIndex.value_or(descriptor.mEngineParamIndex);
    if (!mActive)
    {
        if (mPreProcessor == nullptr || !descriptor.mSendToPreProDuringTransition)
        {
            HoldValue(target, value);
            return result;
        }
        // The new value is sent right away, so an older held one must go, or activation would
        // replay it over the newer value.
        DropValue(target);
    }

    if (mPreProcessor == nullptr)
        return false;
    int32_t id = descriptor.mEngineParamIndex;
    // An engine index below the offset belongs to the main processor's range, so the pre-processor
    // needs its own index for the parameter; without one nothing can be sent to it.
    if (id < PreOffset())
    {
        if (!descriptor.mPreProcessorParamIndex)
            return false;
        id = *descriptor.mPreProcessorParamIndex;
    }
    return mPreProcessor->SendValueToProcessor(id, value) && result;
}

// Reads from the pre-processor even while it is inactive; a value still being held is not what
// this returns.
bool MultiPlugInHandler::GetParameterValue(int32_t engineId, float* out)
{
    if (engineId < MainParameterCount())
        return PlugInHandler::GetParameterValue(engineId, out);
    return mPreProcessor != nullptr && mPreProcessor->GetParameterValue(engineId, out);
}

// Follows the same hold-or-send choice as SendParameterPacket, decided by PassesThrough and not by
// a descriptor. Holding the data counts as success.
bool MultiPlugInHandler::SetParameterData(int32_t engineId, const void* data, uint32_t size)
{
    if (engineId < MainParameterCount())
        return PlugInHandler::SetParameterData(engineId, data, size);
    if (!mActive)
    {
        if (mPreProcessor == nullptr || !PassesThrough(engineId))
        {
            HoldData(engineId, data, size);
            return true;
        }
        DropData(engineId);
    }
    return mPreProcessor != nullptr && mPreProcessor->SendDataToProcessor(engineId, data, size);
}

bool MultiPlugInHandler::GetParameterData(int32_t engineId, void* buffer, uint32_t* size)
{
    if (engineId < MainParameterCount())
        return PlugInHandler::GetParameterData(engineId, buffer, size);
    return mPreProcessor != nullptr && mPreProcessor->GetParameterData(engineId, buffer, size);
}

bool MultiPlugInHandler::IsPreProcessorParameter(int32_t engineId) const
{
    return engineId >= MainParameterCount();
}

// The result tells whether the parameter triggers a transition, not whether the value was
// delivered. A held value returns false, so it starts none.
bool MultiPlugInHandler::SendParameterPacket(const ParameterPacket& packet)
{
    const int32_t k = packet.mId;
    if (k < MainParameterCount())
    {
        if (!mInitialized || !mProcessor)
            return false;
        mProcessor->SetParameterValue(static_cast<uint32_t>(k), packet.mValue);
        return TransitionTriggers(k);
    }
    if (!mActive)
    {
        if (mPreProcessor == nullptr || !PassesThrough(k))
        {
            HoldValue(k, packet.mValue);
            return false;
        }
        DropValue(k);
    }
    if (mPreProcessor == nullptr)
        return false;
    // An id below the offset is not sent, only checked as a trigger.
    if (k >= PreOffset())
        mPreProcessor->SendValueToProcessor(k, packet.mValue);
    return mPreProcessor->TriggersTransition(k);
}

std::optional<int32_t> MultiPlugInHandler::FindPreProcessorParameterId(const std::string& name) const
{
    if (mActive && mPreProcessor != nullptr)
        return mPreProcessor->FindPreProcessorParameterId(name);
    return std::nullopt;
}

// Stores the pair in whichever handler mActive selects at the time of the call;
// GetSharedParameters makes the same test, so the two must change together.
void MultiPlugInHandler::SetSharedParameter(int32_t preProcessorId, int32_t processorId)
{
    if (mActive && mPreProcessor != nullptr)
        mPreProcessor->SetSharedParameter(preProcessorId, processorId);
    else
        PlugInHandler::SetSharedParameter(preProcessorId, processorId);
}

bool MultiPlugInHandler::IsPreProcessorActive() const
{
    return mActive;
}

int MultiPlugInHandler::GetPreProcessorValueCount(int32_t engineId) const
{
    return mPreProcessor != nullptr ? mPreProcessor->GetProcessorValueCount(engineId) : 0;
}

void MultiPlugInHandler::SetPreProcessorHandler(PrePlugInHandler* handler)
{
    mPreProcessor = handler;
}

// Deactivating only clears the flag and leaves held changes in place. Activating replays them,
// values before data, and empties the slots even if the pre-processor handler has no processor to
// receive them.
void MultiPlugInHandler::SetPreProcessorActive(bool active)
{
    if (!active || mPreProcessor == nullptr)
    {
        mActive = false;
        return;
    }
    mActive = true;
    Processor::IProcessor_V9* processor = mPreProcessor->GetProcessor();
    const std::optional<int32_t> presetLoading = mPreProcessor->GetPresetLoadingId();
    const int32_t offset = PreOffset();
    // The preset-loading parameter is 1 during the replay and returns to 0 after the last held
    // change. The processor is called directly here and counts from zero, so the offset comes off:
    // id 105 with offset 100 becomes 5. The slot indices below are already in that form.
    if (processor != nullptr && presetLoading)
        processor->SetParameterValue(static_cast<uint32_t>(*presetLoading - offset), 1.0f);
    for (size_t i = 0; i < mHasPendingValue.size(); ++i)
        if (mHasPendingValue[i] != 0)
        {
            if (processor != nullptr)
                processor->SetParameterValue(static_cast<uint32_t>(i), mPendingValues[i]);
            mHasPendingValue[i] = 0;
        }
    for (size_t i = 0; i < mHasPendingData.size(); ++i)
        if (mHasPendingData[i] != 0)
        {
            uint32_t size = static_cast<uint32_t>(mPendingData[i].size());
            if (processor != nullptr)
                processor->SetParameterData(static_cast<uint32_t>(i), mPendingData[i].data(), &size);
            mHasPendingData[i] = 0;
            mPendingData[i].clear();
        }
    if (processor != nullptr && presetLoading)
        processor->SetParameterValue(static_cast<uint32_t>(*presetLoading - offset), 0.0f);
}

void MultiPlugInHandler::AddPreProcessorPassThroughParameter(int32_t engineId)
{
    mPassThrough.insert(engineId);
}

void MultiPlugInHandler::AddTransitionTriggerParameter(int32_t engineId)
{
    if (engineId < MainParameterCount())
        PlugInHandler::AddTransitionTriggerParameter(engineId);
    else if (mPreProcessor != nullptr)
        mPreProcessor->AddTransitionTriggerParameter(engineId);
}

const PlugInHandler::SharedParameterMap& MultiPlugInHandler::GetSharedParameters() const
{
    if (mActive && mPreProcessor != nullptr)
        return mPreProcessor->GetSharedParameters();
    return PlugInHandler::GetSharedParameters();
}

// Without a pre-processor factory a plain handler is enough. Otherwise the holder owns the
// pre-processor and handlers keep a raw pointer, so the holder's object must outlive their use of
// it.
std::unique_ptr<PlugInHandler> CreatePlugInHandler(const std::string& name, int32_t processorNumber,
                                                   const ProcessorFactories& factories,
                                                   std::unique_ptr<PrePlugInHandler>& preProcessorHolder,
                                                   PlugInHandler::PerformanceRecorder* recorder)
{
    if (!factories.mPreProcessorFactory)
        return std::make_unique<PlugInHandler>(name, processorNumber, factories.mProcessorFactory.get(), recorder);

    auto multi = std::make_unique<MultiPlugInHandler>(name, processorNumber, factories.mProcessorFactory.get(),
                                                      recorder);
    if (preProcessorHolder)
    {
        // An existing pre-processor is reused and not activated here, since another handler may
        // still be driving it. Until SetPreProcessorActive(true) is called, the new handler holds
        // its changes.
        multi->SetPreProcessorHandler(preProcessorHolder.get());
        return multi;
    }
    preProcessorHolder = std::make_unique<PrePlugInHandler>(name, processorNumber, factories.mPreProcessorFactory.get(),
                                                            recorder);
    multi->SetPreProcessorHandler(preProcessorHolder.get());
    multi->SetPreProcessorActive(true);
    return multi;
}
} // namespace WrapperLib
