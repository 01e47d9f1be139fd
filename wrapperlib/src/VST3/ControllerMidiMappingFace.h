/*
 * Answers the host's question of which parameter id a controller on a channel drives. The answer
 * comes from the MPE settings and the instrument's channel parameters first, and otherwise from a
 * controller proxy, whose values the mapping state picks out of the audio blocks. Interface
 * queries and reference counts go to the owning object, so the host sees one component and this
 * face has no lifetime of its own.
 */
#pragma once
// The host's IMidiMapping: which parameter a MIDI controller of a channel drives, read from the controller's
// parts it is given. Its queryInterface, addRef and release are the controller's (its object).
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstdint>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
}

namespace WrapperLib
{
class ControllerMidiLearn;
class ControllerMidiMapping;
class ControllerParamRegistry;
class IPresetManagerLink;

class ControllerMidiMappingFace final : public Steinberg::Vst::IMidiMapping
{
public:
    ControllerMidiMappingFace(Steinberg::FUnknown& object, ControllerMidiMapping& midi, const int32_t& inputMidiChannel,
                              const ControllerParamRegistry& registry, const ControllerMidiLearn& learn)
        : mObject(object), mMidi(midi), mMidiChannelIndex(inputMidiChannel), mRegistry(registry), mLearn(learn)
    {
    }
    // Both pointers start as null and the query tests each before use, so the host may ask for
    // assignments before the managers arrive.
    void SetManagers(const ControllerManagers& managers)
    {
        TakeManager(mPresets, managers.mPresets);
        TakeManager(mMidiConfig, managers.mMidiConfig);
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return mObject.queryInterface(iid, obj);
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return mObject.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return mObject.release(); }
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;

private:
    Steinberg::FUnknown& mObject;
    ControllerMidiMapping& mMidi;
    // Refers to the controller's own setting, so a channel change applies to the next query
    // without a call here.
    const int32_t& mMidiChannelIndex;
    const ControllerParamRegistry& mRegistry;
    IPresetManagerLink* mPresets = nullptr;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    const ControllerMidiLearn& mLearn;
};
} // namespace WrapperLib
