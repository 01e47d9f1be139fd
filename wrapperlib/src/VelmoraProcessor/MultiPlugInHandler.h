#pragma once
// A handler for the slot's own processor that also routes parameters, data and processing to a shared
// pre-processor handler. While the pre-processor is not active for this slot, values meant for it are
// held and sent in one batch on activation, framed by its "PresetLoading" parameter.
#include "wrapperlib/src/VelmoraProcessor/PrePlugInHandler.h"

#include <set>
#include <vector>

namespace WrapperLib
{
class MultiPlugInHandler : public PlugInHandler
{
public:
    using PlugInHandler::PlugInHandler;
    ~MultiPlugInHandler() override;

    void Reset() override;
    bool Initialize(bool legacy) override;
    const ParameterTable& GetParameterInfos(int32_t processorIndex) const override;
    bool ProcessPreProcessor(Processor::ProcessData& data) override;
    bool SetUpProcessing(const ProcessSetup& setup) override;
    bool SetFixedBlockSize(std::optional<uint32_t> size) override;
    bool Terminate() override;
    bool SetParameterValue(const ParamDescriptor& descriptor, float value) override;
    bool GetParameterValue(int32_t engineId, float* out) override;
    bool SetParameterData(int32_t engineId, const void* data, uint32_t size) override;
    bool GetParameterData(int32_t engineId, void* buffer, uint32_t* size) override;
    bool IsPreProcessorParameter(int32_t engineId) const override;
    bool SendParameterPacket(const ParameterPacket& packet) override;
    std::optional<int32_t> FindPreProcessorParameterId(const std::string& name) const override;
    void SetSharedParameter(int32_t preProcessorId, int32_t processorId) override;
    bool IsPreProcessorActive() const override;
    int GetPreProcessorValueCount(int32_t engineId) const override;
    void SetPreProcessorHandler(PrePlugInHandler* handler) override;
    void SetPreProcessorActive(bool active) override;
    void AddPreProcessorPassThroughParameter(int32_t engineId) override;
    void AddTransitionTriggerParameter(int32_t engineId) override;
    const SharedParameterMap& GetSharedParameters() const override;

    PrePlugInHandler* GetPreProcessorHandler() const { return mPreProcessor; }

private:
    int32_t MainParameterCount() const { return static_cast<int32_t>(mInfo.mParameterNumber); }
    int32_t PreOffset() const { return mPreProcessor != nullptr ? mPreProcessor->GetParameterIdOffset() : 0; }
    bool PassesThrough(int32_t engineId) const { return mPassThrough.count(engineId) != 0; }
    // Slot of a held entry (id - N), or -1 outside the room reserved at Initialize (logged).
    int64_t PendingSlot(int32_t engineId) const;
    void HoldValue(int32_t engineId, float value);
    void DropValue(int32_t engineId);
    void HoldData(int32_t engineId, const void* data, uint32_t size);
    void DropData(int32_t engineId);

    PrePlugInHandler* mPreProcessor = nullptr; // not owned
    // Held values and data for the pre-processor, by id - N; room is made at Initialize.
    std::vector<float> mPendingValues;
    std::vector<uint8_t> mHasPendingValue;
    std::vector<std::vector<uint8_t>> mPendingData;
    std::vector<uint8_t> mHasPendingData;
    bool mActive = false;
    ParameterTable mEmptyTable;
    std::set<int32_t> mPassThrough;
};
} // namespace WrapperLib
