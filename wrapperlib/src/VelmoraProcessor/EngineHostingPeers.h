#pragma once
// What the engine hosting (plug-ins manager, process data manager, mixer) reads and calls of its peers, each
// through the face of the part that owns it: the registry's lookups in the set current for the calling thread
// (the lifecycle's shadow rule), the parameter manager's reserved ids and edits, the engine slots' audio
// start, MIDI learn and the slot lifecycle's steps for what the engines hand back. Every face outlives the hosting.
#include "wrapperlib/src/Common/IControllerLifecycle.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <optional>

namespace JuceVelmoraLib
{
class IMidiAssignmentManager;
}

namespace WrapperLib
{
class IParamManager;

// The engine slots as the audio side reads them.
class IEngineRunState
{
public:
    virtual ~IEngineRunState() = default;
    // Whether the host has started processing audio. Safe on every thread.
    virtual bool HasAudioStarted() const = 0;
};

// What the slot lifecycle does with what the engines hand back.
class IEngineFeedback
{
public:
    virtual ~IEngineFeedback() = default;
    // Audio side readable: whether a slot's GUI values are read back from its engine.
    virtual bool ReadsBackSlotGuiValues(uint32_t slot) const = 0;
    // GUI thread, from the drain: a program change that came with the host's block (channel 0 to 15, program 0
    // to 127); taken: slot 0's engine plays the program's values already.
    virtual void ApplyEngineProgramChange(int32_t channel, int32_t program, bool taken) = 0;
    // GUI thread, at the end of every drain tick: read-back values, values left by an engine swap and what the
    // audio side left behind.
    virtual void ApplyEngineOutputs() = 0;
};

struct EngineHostingPeers
{
    const IControllerLifecycle& mLifecycle;
    IParamLookup& mLookup;
    IParamManager& mParams;
    const IEngineRunState& mEngines;
    IEngineFeedback& mFeedback;
    // Null without MIDI learn.
    JuceVelmoraLib::IMidiAssignmentManager* mLearn = nullptr;

    // The lookups, in the set current for the calling thread (the shadow set on the preset loader's thread).
    int32_t SlotInstrumentId(uint32_t slot) const
    {
        return mLookup.GetSlotInstrumentId(slot, mLifecycle.UseShadowSet());
    }
    // The fallback descriptor (empty name) when unknown; never allocates.
    const ParamDescriptor& Descriptor(ParamId id) const { return mLookup.GetDescriptor(id, mLifecycle.UseShadowSet()); }
    std::optional<ParamValue> Value(ParamId id) const { return mLookup.GetValue(id, mLifecycle.UseShadowSet()); }
    // Empty when the id is unknown or the value is data.
    std::optional<float> Float(ParamId id) const { return mLookup.GetFloat(id, mLifecycle.UseShadowSet()); }
    bool HasPendingChange(ParamId id) const { return mLookup.HasPendingChange(id, mLifecycle.UseShadowSet()); }
};
} // namespace WrapperLib
