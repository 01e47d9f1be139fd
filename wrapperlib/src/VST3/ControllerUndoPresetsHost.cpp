// What the undo history's presets part reaches of the controller's preset side.
#include "wrapperlib/src/VST3/ControllerUndoPresetsHost.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/VST3/IPresetHost.h"
#include "wrapperlib/src/VST3/StateServices.h"

namespace WrapperLib
{
JuceVelmoraLib::IPresetManager* ControllerUndoPresetsHost::GetPresetManager() const
{
    return dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets.get());
}

void ControllerUndoPresetsHost::RestoreModifiedMark()
{
    if (mStateServices != nullptr)
        mStateServices->RestoreModifiedMark();
}
} // namespace WrapperLib
