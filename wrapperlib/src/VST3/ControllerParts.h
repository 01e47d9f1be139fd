#pragma once
// The controller's parts that live from the start of the engines to terminate: made once the managers they
// read exist, each given its peers' faces when made, and dropped after the engines that call them. The
// managers reach them through SetManagers while they exist.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ControllerPlugInsHost.h"

namespace WrapperLib
{
class ControllerParts
{
public:
    // The peers the parts reach, and the controller's own steps they call back.
    struct Peers
    {
        IControllerCore& mCore;
        ControllerParamRegistry& mRegistry;
        ControllerParamManager& mParams;
        const ControllerEngineSlots& mEngines;
        const std::array<std::atomic<bool>, 3>& mSlotGuiVisible;
        const ControllerMidiLearn& mLearn;
        ControllerPlugInsHost::ProgramChange mApplyProgramChange;
        ControllerPlugInsHost::Step mApplyEngineOutputValues;
        ControllerPlugInsHost::Step mDrainAudioNotices;
    };

    ControllerParts(Peers peers, const ControllerManagers& managers);
    ControllerParts(const ControllerParts&) = delete;
    ControllerParts& operator=(const ControllerParts&) = delete;

    void SetManagers(const ControllerManagers& managers);

    // What the engine hosting reads of the controller.
    IPlugInsHost& PlugInsHost() { return mPlugInsHost; }

private:
    ControllerPlugInsHost mPlugInsHost;
};
} // namespace WrapperLib
