#pragma once
// What the parameter actions read besides the parameter manager: the controller's loading flags, the
// instrument of each slot, and the preset manager's notifications.
#include "wrapperlib/src/Common/IControllerLifecycle.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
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
    // Whether a preset manager is there to answer.
    virtual bool IsAttached() const = 0;
};

// The slots' lookups the actions make (the controller's parameter registry gives them).
class IActionSlots
{
public:
    virtual ~IActionSlots() = default;
    // Any of the three slots' GUI is being built.
    virtual bool IsAnySlotGuiBuilding() const = 0;
    // The instrument of the slot in the normal or the shadow slot table.
    virtual int32_t GetSlotInstrumentId(uint32_t slot, bool shadow) const = 0;
};

// The peers the actions read at the moment of each notification: the controller's lifecycle flags, the
// slots' lookups, the preset face, the preset link while one exists (its loading flag) and the browser's user
// sample folder (none: the browser has no such folder here).
struct ActionPeers
{
    const IControllerLifecycle& mController;
    const IActionSlots& mSlots;
    IActionPresetManager& mPresets;
    const IPresetManagerLink* mPresetLink = nullptr;
    std::optional<std::string> mUserSamplesFolder;
};

// A preset is being applied, by the controller or its preset link.
inline bool IsPresetLoading(const ActionPeers& peers)
{
    return peers.mController.IsPresetApplying() ||
           (peers.mPresetLink != nullptr && peers.mPresetLink->IsPresetLoading());
}
// The state restore flag.
inline bool IsRestoringState(const ActionPeers& peers)
{
    return peers.mController.IsApplyingPresetData();
}
// The instrument of the slot, from the shadow slot table while an asynchronous load runs on this thread.
inline int32_t GetSlotInstrumentId(const ActionPeers& peers, uint32_t slot)
{
    return peers.mSlots.GetSlotInstrumentId(slot, peers.mController.UseShadowSet());
}
// The preset face while a preset manager is there; null before.
inline IActionPresetManager* GetPresetManager(const ActionPeers& peers)
{
    return peers.mPresets.IsAttached() ? &peers.mPresets : nullptr;
}

// Adds the listener to the peers' preset face unless it listens to one already (joined); answers the face it
// listens to afterwards (null: none yet).
inline IActionPresetManager* JoinPresetManager(const ActionPeers* peers, IActionPresetManager::IListener& listener,
                                               IActionPresetManager* joined)
{
    if (joined != nullptr || peers == nullptr || GetPresetManager(*peers) == nullptr)
        return joined;
    IActionPresetManager* presets = GetPresetManager(*peers);
    presets->AddListener(&listener);
    return presets;
}

// The change guard shared by several actions: a preset is being applied or a state restored, the change is
// one of a bulk store (a silent store or a preset's value), or a slot's GUI is being built.
inline bool IsBulkChange(const ActionPeers& peers, int source)
{
    return IsPresetLoading(peers) || IsRestoringState(peers) || EditPathOf(source).mIsBulkStore ||
           peers.mSlots.IsAnySlotGuiBuilding();
}

// The source an action writes what it changes in answer to a change with. The host and a MIDI controller each
// tell the plug-in of their own change only; what an action changes in answer is the plug-in's own edit, which
// the host and the engine hear of. Any other source is kept.
inline int FollowUpSource(int source)
{
    return EditPathOf(source).mIsOutsideEdit ? static_cast<int>(ParamChangeSource::Internal) : source;
}
} // namespace WrapperLib
