// The controller's side of the hardware output: the forwards of the controller's own calls to its hardware
// part (ControllerHardwareOutput).
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"

namespace WrapperLib
{
void BaseController::CreateOutputHWManager()
{
    mParts.mHardware.CreateManager();
    ShareManagers();
}

void BaseController::ReleaseOutputHWManager()
{
    mParts.mHardware.ReleaseManager();
    ShareManagers();
}
} // namespace WrapperLib
