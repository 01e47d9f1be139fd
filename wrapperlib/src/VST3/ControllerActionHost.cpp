// What the parameter actions read of the controller's states.
#include "wrapperlib/src/VST3/ControllerActionHost.h"

#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"

namespace WrapperLib
{
bool ControllerActionHost::IsPresetLoading() const
{
    const IPresetManagerLink* presets = mPresetLink;
    // Either source is enough; before SetManagers supplies a link, the core alone answers.
    return mCore.IsPresetApplying() || (presets != nullptr && presets->IsPresetLoading());
}

bool ControllerActionHost::IsRestoringState() const
{
    // This asks a different question of the core than IsPresetLoading does, so the two answers may
    // differ.
    return mCore.IsApplyingPresetData();
}

bool ControllerActionHost::IsInitialized() const
{
    return mCore.IsInitialized();
}

bool ControllerActionHost::IsAnySlotBusy() const
{
    // One slot whose GUI is being built makes the whole answer true.
    for (const SlotRecord& record : mRegistry.Slots())
        if (record.mGuiBuilding)
            return true;
    return false;
}

int32_t ControllerActionHost::GetSlotInstrumentId(uint32_t slot) const
{
    return mRegistry.GetSlotInstrumentId(slot, mCore.UseShadowSet());
}
} // namespace WrapperLib
