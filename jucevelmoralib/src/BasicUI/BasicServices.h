#pragma once

// One use of the default services of a GUI built without a plug-in controller. The basic preset manager and
// the basic MIDI assignment manager are process-wide and shared by use count: the first use creates them
// (the MIDI manager first), the last one deletes them (the preset manager first). An owner that builds a GUI
// on them must destroy that GUI before its use ends, since widgets leave the managers' listener sets when
// they go. The parameter table (BasicModel.h) is process-wide and outlives every use.

#include "basictools/CRefCountedSingleton.h"
#include "jucevelmoralib/src/BasicUI/BasicMidiAssignmentManager.h"
#include "jucevelmoralib/src/BasicUI/BasicPresetManager.h"

namespace JuceVelmoraLib
{
class BasicServicesUse
{
public:
    BasicServicesUse() = default;
    BasicServicesUse(const BasicServicesUse&) = delete;
    BasicServicesUse& operator=(const BasicServicesUse&) = delete;

    BasicMidiAssignmentManager* GetMidiAssignmentManager() const { return mMidi.Get(); }
    BasicPresetManager* GetPresetManager() const { return mPresets.Get(); }

    // The number of uses alive.
    static int GetUseCount() { return CRefCountedSingleton<BasicPresetManager>::Count(); }

private:
    // Declared in creation order, so the preset manager goes first.
    CRefCountedSingleton<BasicMidiAssignmentManager>::Ref mMidi;
    CRefCountedSingleton<BasicPresetManager>::Ref mPresets;
};
} // namespace JuceVelmoraLib
