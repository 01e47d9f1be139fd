#pragma once
// What the undo history's presets part (ControllerUndoPresets) reaches: the preset manager the controller made
// at initialize, the preset manager wired in and the state's services. Each is null while it does not exist.
#include "wrapperlib/src/VST3/ControllerUndoPresets.h"

#include <memory>

namespace WrapperLib
{
class IPluginPresetManager;
class IStateServices;

class ControllerUndoPresetsHost : public IUndoPresetsHost
{
public:
    ControllerUndoPresetsHost(const std::unique_ptr<IPluginPresetManager>& ownedPresets,
                              IPresetManagerLink* const& presets, IStateServices* const& stateServices)
        : mOwnedPresets(ownedPresets), mPresets(presets), mStateServices(stateServices)
    {
    }

    JuceVelmoraLib::IPresetManager* GetPresetManager() const override;
    IPresetManagerLink* GetPresetManagerLink() const override { return mPresets; }
    void RestoreModifiedMark() override;

private:
    const std::unique_ptr<IPluginPresetManager>& mOwnedPresets;
    IPresetManagerLink* const& mPresets;
    IStateServices* const& mStateServices;
};
} // namespace WrapperLib
