#include "wrapperlib/src/VST3/ControllerParts.h"

#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

namespace WrapperLib
{
ControllerParts::ControllerParts(EngineHostingPeers engineHosting, const ControllerManagers& managers)
    : mEngineHosting(engineHosting)
{
    SetManagers(managers);
}

void ControllerParts::SetManagers(const ControllerManagers& managers)
{
    // The audio side reads the learned controllers' assignments of the MIDI configuration.
    if (managers.mProcessData != nullptr)
        managers.mProcessData->SetMidiConfig(managers.mMidiConfig);
}
} // namespace WrapperLib
