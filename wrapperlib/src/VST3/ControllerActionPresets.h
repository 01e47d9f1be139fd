#pragma once
// The preset face the parameter actions see: the controller's own preset manager once it exists. The
// actions' preset listeners are kept here, so they can join before the manager exists and need not leave
// when it goes; this face joins the manager's listeners as one while it is attached.
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/actions/ActionHost.h"

#include <mutex>
#include <vector>

namespace WrapperLib
{
class IPluginPresetManager;

class ControllerActionPresets : public IActionPresetManager, private JuceVelmoraLib::IPresetManager::IListener
{
public:
    ControllerActionPresets() = default;
    ~ControllerActionPresets() override;
    ControllerActionPresets(const ControllerActionPresets&) = delete;
    ControllerActionPresets& operator=(const ControllerActionPresets&) = delete;

    // The manager the calls go to (null: none); an earlier one is left first.
    void Attach(IPluginPresetManager* presets);
    void Detach() { Attach(nullptr); }
    bool IsAttached() const override { return mPresets != nullptr; }

    void AddListener(IActionPresetManager::IListener* listener) override;
    void RemoveListener(IActionPresetManager::IListener* listener) override;
    bool IsPresetLoading() const override;
    void SetParamEdited(ParamId id, uint32_t slot, int32_t partIndex) override;
    std::string GetInstrumentDisplayName(uint32_t slot) const override;

private:
    void OnPresetListChanged() override;
    void OnPresetLoaded() override;
    template <typename Call>
    void Deliver(const char* what, Call call);

    IPluginPresetManager* mPresets = nullptr;
    // The same manager through its listener face; null when it has none.
    JuceVelmoraLib::IPresetManager* mNotifier = nullptr;
    // Actions of a slot prepared by an asynchronous load join and leave on the loader's thread.
    mutable std::mutex mListenersMutex;
    std::vector<IActionPresetManager::IListener*> mListeners;
};
} // namespace WrapperLib
