#pragma once
// What the controller keeps per slot (normal and shadow set), and the view through which lookups go.
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/Preferences.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/actions/EngineCache.h"
#include "wrapperlib/src/actions/ParamLinked.h"
#include "wrapperlib/src/actions/PolyLimiter.h"
#include "wrapperlib/src/actions/PresetParametersLock.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include <public.sdk/source/vst/vstparameters.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace WrapperLib
{
class ParameterNotifier;

// The positions of a parameter container's parameters by id. A position that no longer holds the parameter
// found there at the last rebuild (the container changed since) is looked up in the container itself, so a
// lookup never goes stale. The index holds a reference to each parameter it lists, so that no other parameter
// can take the address of one the container dropped.
class ContainerIdIndex
{
public:
    void Rebuild(const Steinberg::Vst::ParameterContainer& container);
    Steinberg::Vst::Parameter* Find(const Steinberg::Vst::ParameterContainer& container,
                                    Steinberg::Vst::ParamID id) const;

private:
    struct Entry
    {
        int32_t mPosition = -1;
        Steinberg::IPtr<Steinberg::Vst::Parameter> mParameter;
    };
    std::vector<Entry> mEntries;
};

struct SlotRecord
{
    int32_t mInstrumentId = 0;
    std::string mInstrumentUI;
    // Capacity is reserved for the whole list before the first parameter is built: pointers stay valid.
    std::vector<InternalParam> mInternalParameters;
    // Slots 1 and 2 only; slot 0's VST parameters live in the host-visible container.
    std::vector<std::unique_ptr<VstParam>> mVstParameters;
    std::vector<std::unique_ptr<IParamAction>> mActions;
    std::vector<std::unique_ptr<PresetParametersLock>> mPresetParamLocks;
    std::vector<std::unique_ptr<ParamLinked>> mLinkedParams;
    std::unique_ptr<SamplesManager> mSamplesManager;
    std::unique_ptr<PolyLimiter> mPolyLimiter;
    std::unique_ptr<EngineCache> mEngineCache;
    Preferences mPreferences;
    bool mNotifyPending = false;
    bool mEngineChangePending = false;
    bool mMappingReload = false;
    bool mGuiBuilding = false;
    bool mGuiVisible = false;

    // Empties the record: parameters, actions, instrument.
    void Release();
};

struct SlotView
{
    SlotRecord* mSlot = nullptr;
    Steinberg::Vst::ParameterContainer* mVstParameters = nullptr;
    ParameterNotifier* mNotifier = nullptr;
    uint32_t mSlotId = 0;
    bool mShadow = false;
    // The index of mVstParameters, when the view has one.
    ContainerIdIndex* mIndex = nullptr;

    bool IsValid() const { return mSlot != nullptr; }
};
} // namespace WrapperLib
