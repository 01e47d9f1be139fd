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
    ControllerHardwareDutiesHost(IControllerCore& core, IControllerHardware& ops, ControllerParamRegistry& registry,
                                 ControllerParamManager& params, ControllerEditor& editor);
    void SetManagers(const ControllerManagers& managers);
    ~ControllerHardwareDutiesHost() override;
    ControllerHardwareDutiesHost(const ControllerHardwareDutiesHost&) = delete;
    ControllerHardwareDutiesHost& operator=(const ControllerHardwareDutiesHost&) = delete;

    std::optional<ParamId> FindSlot0Param(const std::string& name) const override;
    bool HasParam(ParamId id) const override;
    std::string GetName(ParamId id) const override;
    std::string GetDisplayName(ParamId id) const override;
    std::vector<std::string> GetItemTexts(ParamId id) const override;
    float GetFloat(ParamId id) const override;
    size_t GetDataSize(ParamId id) const override;
    void SetAndNotify(int source, ParamId id, float value) override;
    bool HasPresetManager() const override;
    void RecordUsageEvent(const std::string& action, int value) override;
    void RecordUsageEventText(const std::string& action, const std::string& value) override;
    IHardwareNavigationBrowser* GetBrowser() override;
    bool IsCurrentPresetSavable() const override;
    bool IsTwoPartPreset() const override;
    bool HasAnyPartEntry() const override;
    bool IsPartButtonHeld(int part) const override;
    bool IsInHeldList(ParamId id) const override;
    void AddToHeldList(ParamId id) override;
    void SetHoldUsed() override;
    int GetShownPart() const override;
    void SelectPartThroughMapping(int current, int next) override;
    void StartTimer(int timer, int milliseconds) override;
    void StopTimer(int timer) override;
    bool IsTimerRunning(int timer) const override;
    std::optional<std::pair<bool, std::string>> GetCurrentPresetLike() const override;
    std::optional<IHardwareNavigationBrowser*> GetLikeBrowser() override;
    void NotifyStandaloneHost(int type, const std::string& bytes, bool queue) override;
    void SetGuiSize(const std::string& name) override;
    void SetAntiAliasing(bool on) override;
    void SetFrameLimit(int framesPerSecond) override;

private:
    class NavigationBrowser;

    ParamMappingMgr* Mapping() const;
    // The navigation face over the browser, kept while the browser stays the same one.
    IHardwareNavigationBrowser* Wrap(JuceVelmoraLib::PresetBrowserController* browser);

    IControllerCore& mCore;
    IControllerHardware& mOps;
    ControllerParamRegistry& mRegistry;
    ControllerParamManager& mParams;
    IPresetManagerLink* mPresets = nullptr;
    IPluginPresetManager* mOwnedPresets = nullptr;
    BaseControllerMessageListener* mMessageListener = nullptr;
    ControllerEditor& mEditor;
    std::unique_ptr<NavigationBrowser> mBrowser;
};
} // namespace WrapperLib
