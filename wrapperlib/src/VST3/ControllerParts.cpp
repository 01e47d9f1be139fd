#include "wrapperlib/src/VST3/ControllerParts.h"

#include <utility>

namespace WrapperLib
{
ControllerParts::ControllerParts(Peers peers, const ControllerManagers& managers)
    : mPlugInsHost(peers.mCore, peers.mRegistry, peers.mParams, peers.mEngines, peers.mSlotGuiVisible, peers.mLearn,
                   std::move(peers.mApplyProgramChange), std::move(peers.mApplyEngineOutputValues),
                   std::move(peers.mDrainAudioNotices))
{
    SetManagers(managers);
}

void ControllerParts::SetManagers(const ControllerManagers& managers)
{
    mPlugInsHost.SetManagers(managers);
}
} // namespace WrapperLib
