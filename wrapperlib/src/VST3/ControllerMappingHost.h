#pragma once
// The mapping manager's view of the undo history, the preset manager and the MIDI configuration. The preset
// managers and the configuration are null while they do not exist.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/Macros/IMappingHost.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <functional>
#include <memory>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
}

namespace WrapperLib
{
class ControllerParamRegistry;
class IParamManagerHost;
class IPluginPresetManager;
class IPresetManagerLink;
class UndoRecorder;

class ControllerMappingHost : public IMappingHost
{
public:
    // Records an undo step of the parameter whatever its own recording rules say.
    using ForcedUndo =
        std::function<void(int source, ParamId id, const ParamValue& oldValue, const ParamValue& newValue)>;

    ControllerMappingHost(UndoRecorder& undo, ControllerParamRegistry& registry, const IParamManagerHost& params,
                          ForcedUndo forcedUndo);
    void SetManagers(const ControllerManagers& managers)
    {
        mOwnedPresets = managers.mOwnedPresets;
        mPresets = managers.mPresets;
        mMidiConfig = managers.mMidiConfig;
    }

    JuceVelmoraLib::IUndoSystem* GetUndoSystem() override;
    const JuceVelmoraLib::PresetData* GetCurrentPreset() override;
    bool IsPresetLoading() override;
    bool HasPresetBrowser() override;
    bool SelectBrowserPart(int, int) override { return false; }
    void ShowBrowserPart(int) override {}
    void MarkPresetEdited(ParamId id, uint32_t slot, int32_t singleId) override;
    void StorePresetValue(ParamId id, float value) override;
    void SetEditedPart(uint32_t part) override;
    int GetSelectedPart() override;
    bool HasMidiControllers(ParamId id) override;
    void RecordForcedUndo(int source, ParamId id, float value) override;

private:
    UndoRecorder& mUndo;
    ControllerParamRegistry& mRegistry;
    const IParamManagerHost& mParams;
    IPluginPresetManager* mOwnedPresets = nullptr;
    IPresetManagerLink* mPresets = nullptr;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    ForcedUndo mForcedUndo;
};
} // namespace WrapperLib
