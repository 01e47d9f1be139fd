/*
 * Adapts the controller's parts to the IMidiLearnHost interface, so that MIDI learn depends on
 * that interface instead of on the parts themselves. Calls go straight through to the registry,
 * the parameter manager, the MIDI configuration, the output or the core, and no parameter state is
 * kept here. The parts are held by reference, so they must outlive this object. A learn request
 * made off the message thread takes another path: it is posted through the listener.
 */
#pragma once
// What MIDI learn (ControllerMidiLearn) reads of the controller's parts: the controller's own face, the MIDI
// configuration, the MIDI output, the parameters and the message listener.
#include "wrapperlib/src/VST3/ControllerMidiLearn.h"

#include <memory>

namespace WrapperLib
{
class BaseControllerMessageListener;
class ControllerOutputMidi;
class ControllerParamManager;
class ControllerParamRegistry;
class IControllerCore;

class ControllerMidiLearnHost : public IMidiLearnHost
{
public:
    ControllerMidiLearnHost(IControllerCore& core, ControllerParamRegistry& registry, ControllerParamManager& params,
                            JuceVelmoraLib::IMidiConfigManager* const& midiConfig,
                            const ControllerOutputMidi& outputMidi,
                            const std::unique_ptr<BaseControllerMessageListener>& listener)
        : mCore(core), mRegistry(registry), mParams(params), mMidiConfig(midiConfig), mOutputMidi(outputMidi),
          mListener(listener)
    {
    }

    JuceVelmoraLib::IMidiConfigManager* GetMidiConfig() const override { return mMidiConfig; }
    IOutputMidiManager* GetOutputMidi() const override;
    IParamMappingMgr* GetMappingMgr() override;
    std::optional<ParamId> GetReservedId(int index) const override;
    std::optional<ParamId> GetReservedInternalId(int index) const override;
    const ParamDescriptor& GetDescriptor(ParamId id) override;
    std::string GetAssignableName(ParamId id) override;
    const ParamValue* FindValue(ParamId id) const override;
    float GetFloatValue(ParamId id) const override;
    void SetValue(int source, ParamId id, const ParamValue& value) override;
    int32_t GetAssignedToController(int32_t controller, int32_t channel, int32_t part) override;
    bool PostLearnToGuiThread(int32_t controller, int32_t channel) override;
    void NotifyHostAssignmentsChanged() override;

private:
    IControllerCore& mCore;
    ControllerParamRegistry& mRegistry;
    ControllerParamManager& mParams;
    // A reference to the controller's own pointer, so a configuration set or cleared after
    // construction is seen at the next call. It may be null at any use.
    JuceVelmoraLib::IMidiConfigManager* const& mMidiConfig;
    const ControllerOutputMidi& mOutputMidi;
    // Refers to the owner's unique_ptr without sharing ownership. The listener may be created
    // after this object, and PostLearnToGuiThread tests for it on each call.
    const std::unique_ptr<BaseControllerMessageListener>& mListener;
};
} // namespace WrapperLib
