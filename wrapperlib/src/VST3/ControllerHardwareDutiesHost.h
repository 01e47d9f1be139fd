#pragma once
// What the hardware duties (ControllerHardwareDuties) reach of the controller's parts: the controller's own face
// and its hardware operations, the parameter sets and manager, the preset managers and their browser, the
// hardware output, the MIDI output, the peripherals, the MIDI configuration, the GUI answers, the undo recorder,
// the message listener's timers, the screen-reader switch, the editor, the multi-core switch and NKS.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"

#include <atomic>
#include <memory>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
class PresetBrowserController;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class BaseControllerMessageListener;
class ControllerEditor;
class ControllerParamManager;
class ControllerParamRegistry;
class IControllerCore;
class IControllerGui;
class IControllerHardware;
class IPluginPresetManager;
class IPresetManagerLink;
class ParamMappingMgr;

class ControllerHardwareDutiesHost : public IHardwareDutiesHost
{
public:
    ControllerHardwareDutiesHost();
    void SetManagers(const ControllerManagers& managers);
    ~ControllerHardwareDutiesHost() override;
    ControllerHardwareDutiesHost(const ControllerHardwareDutiesHost&) = delete;
    ControllerHardwareDutiesHost& operator=(const ControllerHardwareDutiesHost&) = delete;

    bool HasPresetManager() const override;
    void RecordUsageEvent(const std::string& action, int value) override;
    void RecordUsageEventText(const std::string& action, const std::string& value) override;
    IHardwareNavigationBrowser* GetBrowser() override;
    bool IsCurrentPresetSavable() const override;
    bool IsTwoPartPreset() const override;
    bool HasAnyPartEntry() const override;
    std::optional<std::pair<bool, std::string>> GetCurrentPresetLike() const override;
    std::optional<IHardwareNavigationBrowser*> GetLikeBrowser() override;

private:
    class NavigationBrowser;

    // The navigation face over the browser, kept while the browser stays the same one.
    IHardwareNavigationBrowser* Wrap(JuceVelmoraLib::PresetBrowserController* browser);

    IPresetManagerLink* mPresets = nullptr;
    IPluginPresetManager* mOwnedPresets = nullptr;
    std::unique_ptr<NavigationBrowser> mBrowser;
};
} // namespace WrapperLib
