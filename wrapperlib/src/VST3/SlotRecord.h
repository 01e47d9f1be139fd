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

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace WrapperLib
{
class ParameterNotifier;

// Slot 0's host-visible parameters in the host's listing order, found by id through a table of their
// positions. The list owns its parameters.
class HostParamList
{
public:
    int32_t Count() const { return static_cast<int32_t>(mList.size()); }
    // The parameter at a place of the listing; null outside it.
    VstParam* At(int32_t position) const;
    // The parameter of an id; the last one listed under it.
    VstParam* Find(Steinberg::Vst::ParamID id) const;
    void Add(std::unique_ptr<VstParam> parameter);
    // Empties the list, its storage included.
    void Clear();
    void Swap(HostParamList& other) noexcept;

private:
    std::vector<std::unique_ptr<VstParam>> mList;
    // By id: the place in mList, or -1.
    std::vector<int32_t> mPositions;
};

struct SlotRecord
{
    int32_t mInstrumentId = 0;
    std::string mInstrumentUI;
    // Capacity is reserved for the whole list before the first parameter is built: pointers stay valid.
    std::vector<InternalParam> mInternalParameters;
    // Slots 1 and 2 only; slot 0's VST parameters live in the host-visible list.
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
    HostParamList* mVstParameters = nullptr;
    ParameterNotifier* mNotifier = nullptr;
    uint32_t mSlotId = 0;
    bool mShadow = false;

    bool IsValid() const { return mSlot != nullptr; }
};
} // namespace WrapperLib
