#pragma once
// The controller's face for everything that reads or changes parameters: actions, macros, widgets, MIDI
// learn, hardware keyboards and the undo history. The order of the operations is part of the interface.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace MappingTools
{
class PotardMapper;
}

namespace JuceVelmoraLib
{
class IMidiAssignmentManager;
}

namespace WrapperLib
{
class IParamListener;
class ParamInterface;
struct ParamDescriptor;

using OptionalParamId = std::optional<ParamId>;

class IParamManager
{
public:
    virtual ~IParamManager() = default;

    // The controller's MIDI assignments; null without MIDI learn.
    virtual JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() = 0;
    // The GUI reports a clicked parameter (clear: removes its assignment; toggle: switches the mode).
    virtual void SetLastSelectedParameterId(ParamId id, bool clear, bool toggle) = 0;
    // MIDI learn's mode and selection: the parameter selected for assignment, -1 for none.
    virtual bool IsMidiAssignModeOn() = 0;
    virtual int32_t MIDICCAssignmentParamChanged() = 0;
    virtual void ClearMidiLearnSelection() = 0;

    virtual void BeginParamEdit(int source, ParamId id) = 0;
    virtual void EndParamEdit(int source, ParamId id) = 0;
    // On the GUI thread only; every edit ends here.
    virtual bool SetParamValue(int source, ParamId id, const ParamValue& value) = 0;
    // A widget's value change, gesture begin and gesture end, handed with the widget's own data to the hooks of
    // the open plug-in view (its third, second and first hook); nothing without a view.
    virtual void ForwardViewHookValueChanged(int source, ParamId id, void* data) = 0;
    virtual void ForwardViewHookGestureBegin(int source, ParamId id, void* data) = 0;
    virtual void ForwardViewHookGestureEnd(int source, ParamId id, void* data) = 0;

    virtual void SetParamDisplayName(ParamId id, const std::string& text) = 0;
    virtual void SetParamFloat(ParamId id, double value) = 0;
    virtual void SetParamMapping(ParamId id, const MappingTools::PotardMapper& mapper) = 0;
    virtual void SetParamTextField(ParamId id, const std::string& text) = 0;

    // Answers the registration counter before its increment.
    virtual int AddParamListener(ParamId id, IParamListener* listener) = 0;
    virtual void UnregisterController(ParamId id, IParamListener* listener) = 0;
    virtual void ChangeRegisteredController(IParamListener* listener, ParamId oldId, ParamId newId) = 0;
    // An unknown id throws std::out_of_range.
    virtual ParamInterface& GetParamInterface(ParamId id) = 0;
    virtual const ParamInterface& GetParamInterface(ParamId id) const = 0;
    // Registers the listener on the parameter; an unknown id throws std::out_of_range.
    virtual ParamInterface& RegisterController(ParamId id, IParamListener* listener) = 0;

    virtual bool RegisterReservedInternalListener(int internalIndex, int slot, IParamListener* listener) = 0;
    virtual bool UnregisterReservedInternalListener(int internalIndex, int slot, IParamListener* listener) = 0;
    virtual bool RegisterReservedListener(int index, int slot, IParamListener* listener) = 0;
    virtual bool UnregisterReservedListener(int index, int slot, IParamListener* listener) = 0;
    // Null when the slot has no such parameter.
    virtual ParamInterface* GetReservedParamInterface(int index, int slot) = 0;
    virtual const ParamInterface* GetReservedParamInterface(int index, int slot) const = 0;
    // Absent parameters throw std::out_of_range.
    virtual ParamInterface& GetReservedVstParamInterface(int vstIndex, int slot) = 0;
    virtual ParamInterface& GetReservedInternalParamInterface(int internalIndex, int slot) = 0;
    virtual const ParamInterface& GetReservedVstParamInterface(int vstIndex, int slot) const = 0;
    virtual const ParamInterface& GetReservedInternalParamInterface(int internalIndex, int slot) const = 0;
    virtual OptionalParamId GetReservedParamId(int index, int slot) const = 0;
    virtual OptionalParamId GetReservedInternalParamId(int internalIndex, int slot) const = 0;
    virtual OptionalParamId GetReservedVstParamId(int vstIndex, int slot) const = 0;
    virtual bool HasReservedVstParam(int vstIndex, int slot) const = 0;
    virtual bool HasReservedInternalParam(int internalIndex, int slot) const = 0;
    virtual const ParamDescriptor& GetParamDescriptor(ParamId id) = 0;

    // True while a slot's GUI is being built or a preset is being applied.
    virtual bool IsLoadingInProgress() const = 0;

    // From any thread: runs SetParamValue now on the GUI thread, posts it from others.
    virtual bool SetParamValueFromAnyThread(int source, ParamId id, const ParamValue& value) = 0;
    // The undo system is replaying an undo or a redo.
    virtual bool IsReplayingUndo() const = 0;
    // The next change source of the controller's counter (the counter is incremented).
    virtual int TakeNextChangeSource() = 0;
    // Records the coming change of a float parameter to value as an undo step, whatever the parameter's own
    // recording rules say; nothing without an undo history.
    virtual void RecordForcedUndo(int /*source*/, ParamId /*id*/, float /*value*/) {}
    // A host automation value is being applied.
    virtual bool IsApplyingAutomation() const { return false; }
};
} // namespace WrapperLib
