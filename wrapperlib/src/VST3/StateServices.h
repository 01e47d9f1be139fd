#pragma once
// What the controller's state operations ask of the preset manager, its parameter wrapper and loader, the
// preset browser, the MIDI configuration and the hardware managers. Wired in by whoever owns them; without
// it the controller has no preset manager: states are parsed but not written or applied.
#include "wrapperlib/src/VST3/ControllerState.h"

#include <string>

namespace WrapperLib
{
class IStateServices : public IControllerStateContext
{
public:
    // A copy of the current preset record with slot 0's current values of the parameters saved in the
    // state (the parameter wrapper's mask is set to "savedinstate" and left so). Throws when the preset
    // manager has no parameter wrapper.
    virtual JuceVelmoraLib::PresetData CollectStateRecord() = 0;
    virtual const JuceVelmoraLib::PresetData& GetCurrentPreset() = 0;

    // The preset loader refuses records of forbidden instruments.
    virtual bool IsForbiddenInstrument(const JuceVelmoraLib::PresetData& record) = 0;
    // Clears the manager's two pending-load flags and the loader's busy flag and pending request.
    virtual void ResetPendingLoads() = 0;
    // Applies the record's values slot by slot (a load with an empty path).
    virtual bool LoadRecord(JuceVelmoraLib::PresetData& record) = 0;
    // The record's part identities and groups become the current record's.
    virtual void CopyPartsToCurrent(const JuceVelmoraLib::PresetData& record) = 0;
    // LoadRecord and CopyPartsToCurrent for a record nothing reads afterwards: the current record may take its
    // contents over, leaving it with the record it replaced.
    virtual bool TakeRecord(JuceVelmoraLib::PresetData& record)
    {
        if (!LoadRecord(record))
            return false;
        CopyPartsToCurrent(record);
        return true;
    }
    // Sets the modified mark; with listeners, refreshes the edited identity (position 0, index -1) and
    // posts preset-manager event 0.
    virtual void RestoreModifiedMark() = 0;

    // The hardware output manager's preset-loaded and preset-modified signals.
    virtual void NotifyHardwarePresetLoaded() = 0;
    virtual void NotifyHardwarePresetModified() = 0;
    // Selects the hardware controller of that name.
    virtual void SelectMidiControllerByName(const std::string& name) = 0;
};
} // namespace WrapperLib
