// The controller's side of the undo history: what its presets part (ControllerUndoPresets) reaches of the
// controller.
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/VST3/ControllerUndoPresets.h"
#include "wrapperlib/src/VST3/StateServices.h"

namespace WrapperLib
{
// As a nested class it can read the controller's private members. It looks the preset manager up
// at each call and keeps no copy, so a manager set later is found.
class BaseController::UndoPresetsHost : public IUndoPresetsHost
{
public:
    explicit UndoPresetsHost(BaseController& owner) : mOwner(owner) {}

    JuceVelmoraLib::IPresetManager* GetPresetManager() const override
    {
        // The cast gives null when there is no owned manager or when it lacks this interface, so
        // callers must check.
        return dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwner.mOwnedPresetManager.get());
    }
    IPresetManagerLink* GetPresetManagerLink() const override { return mOwner.mPresetManager; }
    void RestoreModifiedMark() override
    {
        if (mOwner.mStateServices != nullptr)
            mOwner.mStateServices->RestoreModifiedMark();
    }

private:
    BaseController& mOwner;
};

std::shared_ptr<IUndoPresetsHost> BaseController::MakeUndoPresetsHost(BaseController& owner)
{
    // The returned object holds a plain reference to the controller and must not outlive it.
    return std::make_shared<UndoPresetsHost>(owner);
}
} // namespace WrapperLib
