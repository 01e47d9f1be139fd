#pragma once

// The MIDI assignment manager of a GUI built without a plug-in controller: the configuration manager as its
// constructor leaves it, and its own plug-in side, whose questions answer constants: no learn mode, no
// selected parameter, no reserved parameters, no names, and any controller grid accepted.

#include "basictools/CSingleton.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"

#include <string>

namespace JuceVelmoraLib
{
class BasicMidiAssignmentManager : public MidiConfigManager,
                                   public IMidiAssignmentManager,
                                   public CSingleton<BasicMidiAssignmentManager>
{
public:
    ~BasicMidiAssignmentManager() override;

    // ---- IMidiAssignmentManager ----
    bool IsAfterTouchController(int32_t) override { return false; }
    bool IsPitchBendController(int32_t) override { return false; }
    bool CheckMidiAssignmentSizes(int32_t, int32_t) override { return true; }
    bool IsMidiAssignmentSuspended() override { return false; }
    bool IsMidiAssignModeOn() override { return false; }
    void SetMidiAssignMode(bool) override {}
    int32_t GetCurrentParamIdSelectedForMidiCCAssignment() override { return -1; }
    // No listener is told.
    void SetCurrentParamIdSelectedForMidiCCAssignment(int32_t, bool) override {}
    int32_t GetMidiAssignParamId() override { return -1; }
    int32_t GetMidiAssignmentChangedParamId() override { return -1; }
    std::string GetParamName(int32_t) override { return {}; }
    void OnMidiAssignmentsReloaded() override {}
    void OnMidiParamAssignmentChanged(const std::array<int32_t, 6>&) override {}

private:
    friend class CSingleton<BasicMidiAssignmentManager>;
    // It reads the factory file in the resources folder and the user files in the user's "tmp" folder.
    BasicMidiAssignmentManager();
};
} // namespace JuceVelmoraLib
