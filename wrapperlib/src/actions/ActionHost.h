#pragma once
// What the parameter actions read of their controller besides its parameter manager: the controller's
// loading flags, the instrument of each slot, and the preset manager's notifications.
#include "wrapperlib/src/Params/EditPath.h"
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>
#include <optional>
#include <string>

namespace WrapperLib
{
// The part of the preset manager that actions use.
class IActionPresetManager
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // A preset has been made current (also after a state restore).
        virtual void OnPresetLoaded() = 0;
        virtual void OnPresetListChanged() {}
    };

    virtual ~IActionPresetManager() = default;
    virtual void AddListener(IListener* listener) = 0;
    virtual void RemoveListener(IListener* listener) = 0;
    // The controller's preset-loading flag.
    virtual bool IsPresetLoading() const = 0;
    // Marks the current preset as edited for the parameter of that slot; partIndex is the preset part its
    // descriptor names (-1: none).
    virtual void SetParamEdited(ParamId id, uint32_t slot, int32_t partIndex) = 0;
    // The display name of the instrument that the slot holds.
    virtual std::string GetInstrumentDisplayName(uint32_t slot) const = 0;
};

// The controller states of the actions, read at the moment of each notification.
class IActionHost
{
public:
    virtual ~IActionHost() = default;
    virtual bool IsPresetLoading() const = 0;
    virtual bool IsRestoringState() const = 0;
    virtual bool IsInitialized() const = 0;
    // Any of the three slots' GUI is being built.
    virtual bool IsAnySlotBusy() const = 0;
    // The instrument of the slot (from the shadow slot table while an asynchronous load runs on this thread).
    virtual int32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    // Null when there is no preset manager.
    virtual IActionPresetManager* GetPresetManager() = 0;
    // The browser's user sample folder (empty when not set); nothing when there is no browser controller.
    virtual std::optional<std::string> GetUserSamplesFolder() const = 0;
};

// Adds the listener to the host's preset face unless it listens to one already (joined); answers the face it
// listens to afterwards (null: none yet).
inline IActionPresetManager* JoinPresetManager(IActionHost* host, IActionPresetManager::IListener& listener,
                                               IActionPresetManager* joined)
{
    if (joined != nullptr || host == nullptr || host->GetPresetManager() == nullptr)
        return joined;
    IActionPresetManager* presets = host->GetPresetManager();
    presets->AddListener(&listener);
    return presets;
}

// The change guard shared by several actions: a preset is being applied or a state restored, the change is
// one of a bulk store (a silent store or a preset's value), or a slot's GUI is being built.
inline bool IsBulkChange(const IActionHost& host, int source)
{
    return host.IsPresetLoading() || host.IsRestoringState() || EditPathOf(source).mIsBulkStore || host.IsAnySlotBusy();
}

// The source an action writes what it changes in answer to a change with. The host and a MIDI controller each
// tell the plug-in of their own change only; what an action changes in answer is the plug-in's own edit, which
// the host and the engine hear of. Any other source is kept.
inline int FollowUpSource(int source)
{
    return EditPathOf(source).mIsOutsideEdit ? static_cast<int>(ParamChangeSource::Internal) : source;
}
} // namespace WrapperLib
