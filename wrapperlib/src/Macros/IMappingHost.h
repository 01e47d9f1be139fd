#pragma once
// What the mapping manager needs of the controller's side beyond its parameters: the undo history, the
// preset manager's state and the preset browser.
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>

namespace JuceVelmoraLib
{
class IUndoSystem;
class PresetData;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class IMappingHost
{
public:
    virtual ~IMappingHost() = default;

    // Null while there is no preset manager or no undo history.
    virtual JuceVelmoraLib::IUndoSystem* GetUndoSystem() = 0;
    // Null while there is no preset manager.
    virtual const JuceVelmoraLib::PresetData* GetCurrentPreset() = 0;
    virtual bool IsPresetLoading() = 0;
    virtual bool HasPresetBrowser() = 0;
    // The browser's answer to selecting a part (only asked when it exists).
    virtual bool SelectBrowserPart(int currentPart, int requestedPart) = 0;
    virtual void ShowBrowserPart(int part) = 0;
    // The preset's edited mark and its parameter snapshot.
    virtual void MarkPresetEdited(ParamId id, uint32_t slot, int32_t singleId) = 0;
    virtual void StorePresetValue(ParamId id, float value) = 0;
    // The hardware output learns that the part it controls changed.
    virtual void ControlledPartChanged() {}
    // The preset manager's edited part and its selected part.
    virtual void SetEditedPart(uint32_t /*part*/) {}
    virtual int GetSelectedPart() { return 0; }
    // Records the coming change of a mapping's target as an undo step, whatever the target's own recording
    // rules say.
    virtual void RecordForcedUndo(int /*source*/, ParamId /*id*/, float /*value*/) {}
    // Whether the parameter has MIDI controller assignments in the current MIDI configuration.
    virtual bool HasMidiControllers(ParamId /*id*/) { return false; }
};
} // namespace WrapperLib
