/*
 * Implements the whole parameter manager interface with neutral answers, so a fake overrides just
 * the calls its test is about. Setters and listener calls drop their arguments, and lookups report
 * that nothing exists: null or an empty id where the return type allows it, std::out_of_range
 * where a reference is due. A few methods forward to another virtual one, so a single override can
 * serve several entry points. Two counters give out increasing numbers for registrations and
 * change sources.
 */
#pragma once
// A parameter manager whose operations do nothing; test and benchmark fakes override what they need.
#include "wrapperlib/src/Params/IParamManager.h"

#include <stdexcept>
#include <string>

namespace paramtest
{
class ParamManagerStub : public WrapperLib::IParamManager
{
public:
    using ParamId = WrapperLib::ParamId;
    using ParamValue = WrapperLib::ParamValue;
    using ParamInterface = WrapperLib::ParamInterface;
    using IParamListener = WrapperLib::IParamListener;

    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() override { return nullptr; }
    void SetLastSelectedParameterId(ParamId, bool, bool) override {}
    bool IsMidiAssignModeOn() override { return false; }
    int32_t MIDICCAssignmentParamChanged() override { return -1; }
    void ClearMidiLearnSelection() override {}
    void BeginParamEdit(int, ParamId) override {}
    void EndParamEdit(int, ParamId) override {}
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        // Virtual call: a fake that overrides SetParamValueFromAnyThread also receives the values
        // set here. SetParamFloat does not pass through it and needs its own override.
        return SetParamValueFromAnyThread(source, id, value);
    }
    void ForwardViewHookValueChanged(int, ParamId, void*) override {}
    void ForwardViewHookGestureBegin(int, ParamId, void*) override {}
    void ForwardViewHookGestureEnd(int, ParamId, void*) override {}
    void SetParamDisplayName(ParamId, const std::string&) override {}
    void SetParamFloat(ParamId, double) override {}
    void SetParamMapping(ParamId, const MappingTools::PotardMapper&) override {}
    void SetParamTextField(ParamId, const std::string&) override {}
    // Returns 0, 1, 2 and so on, even for a repeated listener. The listener is not kept, so it is
    // never called back, and unregistering does not lower the count.
    int AddParamListener(ParamId, IParamListener*) override { return mRegistrations++; }
    void UnregisterController(ParamId, IParamListener*) override {}
    void ChangeRegisteredController(IParamListener*, ParamId, ParamId) override {}
    ParamInterface& GetParamInterface(ParamId id) override { throw NotFound(id); }
    const ParamInterface& GetParamInterface(ParamId id) const override
    {
        // The cast reaches the non-const virtual overload, so a fake overrides the lookup once for
        // both. Such an override must not modify the manager, since it can be running on behalf of
        // a const caller.
        return const_cast<ParamManagerStub*>(this)->GetParamInterface(id);
    }
    // Throws until a fake overrides GetParamInterface. It does not count in mRegistrations.
    ParamInterface& RegisterController(ParamId id, IParamListener*) override { return GetParamInterface(id); }
    bool RegisterReservedInternalListener(int, int, IParamListener*) override { return false; }
    bool UnregisterReservedInternalListener(int, int, IParamListener*) override { return false; }
    bool RegisterReservedListener(int, int, IParamListener*) override { return false; }
    bool UnregisterReservedListener(int, int, IParamListener*) override { return false; }
    ParamInterface* GetReservedParamInterface(int, int) override { return nullptr; }
    const ParamInterface* GetReservedParamInterface(int, int) const override { return nullptr; }
    // Unlike GetParamInterface, the const and non-const reserved lookups do not forward to each
    // other, so a fake that supplies one has to override both.
    ParamInterface& GetReservedVstParamInterface(int, int) override { throw std::out_of_range("reserved vst"); }
    const ParamInterface& GetReservedVstParamInterface(int, int) const override
    {
        throw std::out_of_range("reserved vst");
    }
    ParamInterface& GetReservedInternalParamInterface(int, int) override
    {
        throw std::out_of_range("reserved internal");
    }
    const ParamInterface& GetReservedInternalParamInterface(int, int) const override
    {
        throw std::out_of_range("reserved internal");
    }
    WrapperLib::OptionalParamId GetReservedParamId(int, int) const override { return {}; }
    WrapperLib::OptionalParamId GetReservedInternalParamId(int, int) const override { return {}; }
    WrapperLib::OptionalParamId GetReservedVstParamId(int, int) const override { return {}; }
    bool HasReservedVstParam(int, int) const override { return false; }
    bool HasReservedInternalParam(int, int) const override { return false; }
    const WrapperLib::ParamDescriptor& GetParamDescriptor(ParamId id) override { throw NotFound(id); }
    bool IsLoadingInProgress() const override { return false; }
    bool SetParamValueFromAnyThread(int, ParamId, const ParamValue&) override { return false; }
    bool IsReplayingUndo() const override { return false; }
    int TakeNextChangeSource() override { return mNextSource++; }

    int mRegistrations = 0;
    // The first call of TakeNextChangeSource returns 13, the next 14.
    int mNextSource = 13;

protected:
    // Builds the exception and leaves the throw to the caller. Id 7 gives "ParamInterface 7 not
    // found", also when a descriptor was asked for.
    static std::out_of_range NotFound(ParamId id)
    {
        return std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
    }
};
} // namespace paramtest
