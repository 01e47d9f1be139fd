#pragma once
// The handler of a pre-processor: a second engine whose parameters follow the main processor's in one
// id space, from the offset N on.
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"

namespace WrapperLib
{
class PrePlugInHandler : public PlugInHandler
{
public:
    using PlugInHandler::PlugInHandler;

    // Init with offset N; remembers the id of "PresetLoading".
    bool Initialize(bool legacy) override;
    bool ProcessPreProcessor(Processor::ProcessData& data) override;
    bool SetParameterValue(const ParamDescriptor& descriptor, float value) override;
    bool GetParameterValue(int32_t engineId, float* out) override;
    bool SetParameterData(int32_t engineId, const void* data, uint32_t size) override;
    bool GetParameterData(int32_t engineId, void* buffer, uint32_t* size) override;
    bool IsPreProcessorParameter(int32_t engineId) const override;
    bool SendParameterPacket(const ParameterPacket& packet) override;
    std::optional<int32_t> FindPreProcessorParameterId(const std::string& name) const override;
    int GetPreProcessorValueCount(int32_t engineId) const override;

    void SetParameterIdOffset(int32_t offset) { mParameterIdOffset = offset; }
    int32_t GetParameterIdOffset() const { return mParameterIdOffset; }
    std::optional<int32_t> GetPresetLoadingId() const { return mPresetLoadingId; }
    // The processor's own call for a handler id at or above N; false below N or when not initialised.
    bool SendValueToProcessor(int32_t engineId, float value);
    bool SendDataToProcessor(int32_t engineId, const void* data, uint32_t size);
    bool TriggersTransition(int32_t engineId) const { return TransitionTriggers(engineId); }

private:
    bool Ready() const { return mInitialized && mProcessor != nullptr; }

    int32_t mParameterIdOffset = 0;
    std::optional<int32_t> mPresetLoadingId;
};
} // namespace WrapperLib
