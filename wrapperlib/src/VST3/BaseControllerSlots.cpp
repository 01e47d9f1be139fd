// Making a prepared shadow slot live, and the slot-wide notifications of the controller.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/VST3/PresetManagerLink.h"

#include <set>

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
// Exchanges the contents of two SDK parameter containers.
void SwapContainers(Vst::ParameterContainer& a, Vst::ParameterContainer& b)
{
    std::vector<IPtr<Vst::Parameter>> fromA;
    std::vector<IPtr<Vst::Parameter>> fromB;
    for (int32 i = 0; i < a.getParameterCount(); ++i)
        fromA.emplace_back(a.getParameterByIndex(i));
    for (int32 i = 0; i < b.getParameterCount(); ++i)
        fromB.emplace_back(b.getParameterByIndex(i));
    a.removeAll();
    b.removeAll();
    for (auto& parameter : fromB)
    {
        parameter->addRef();
        a.addParameter(parameter.get());
    }
    for (auto& parameter : fromA)
    {
        parameter->addRef();
        b.addParameter(parameter.get());
    }
}
} // namespace

void BaseController::CommitSlotLoad(uint32_t slot, bool swap)
{
    if (slot >= kControllerSlotCount)
        return;
    if (swap)
        SwapShadowSlot(slot);
    SlotRecord& live = mSlots[slot];
    if (live.mEngineChangePending)
        live.mEngineChangePending = false;
    if (slot > 0)
        SetSlotActive(slot, live.mInstrumentId);
    if (live.mMappingReload)
    {
        live.mMappingReload = false;
        if (mMappingMgr != nullptr)
            mMappingMgr->SwapSlotData(slot);
    }
}

void BaseController::SwapShadowSlot(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotRecord& live = mSlots[slot];
    SlotRecord& shadow = mShadowSlots[slot];
    if (live.mInstrumentId != shadow.mInstrumentId)
    {
        if (mMappingMgr != nullptr)
            mMappingMgr->ClearSlot(slot);
        if (live.mInstrumentId != 0)
            StoreSlotPreferences(slot, std::nullopt);
        live.mPresetParamLocks.clear();
        live.mLinkedParams.clear();
        std::swap(live.mPresetParamLocks, shadow.mPresetParamLocks);
        std::swap(live.mLinkedParams, shadow.mLinkedParams);
    }
    if (slot > 0)
    {
        live.mActions.clear();
        live.mSamplesManager.reset();
        live.mEngineCache.reset();
    }
    // Listeners registered while the shadow slot was prepared join the live ones.
    mNotifier->CommitPending(slot);
    mReservedIds.SwapSlot(mShadowReservedIds, slot);
    std::swap(live.mInternalParameters, shadow.mInternalParameters);
    std::swap(live.mVstParameters, shadow.mVstParameters);
    if (slot > 0)
    {
        std::swap(live.mActions, shadow.mActions);
        std::swap(live.mSamplesManager, shadow.mSamplesManager);
        std::swap(live.mEngineCache, shadow.mEngineCache);
        std::swap(live.mPreferences, shadow.mPreferences);
    }
    std::swap(live.mInstrumentId, shadow.mInstrumentId);
    std::swap(live.mEngineChangePending, shadow.mEngineChangePending);
    std::swap(live.mMappingReload, shadow.mMappingReload);
    if (slot == 0)
        SwapContainers(parameters, mShadowParameters);
}

void BaseController::CarryValuesToShadow(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotRecord& live = mSlots[slot];
    SlotRecord& shadow = mShadowSlots[slot];
    if (live.mInstrumentId == 0 || live.mInstrumentId != shadow.mInstrumentId)
        return;
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(live.mInstrumentId);
    if (desc == nullptr)
        return;
    const SlotView liveView {&live, &parameters, mNotifier.get(), slot, false};
    const SlotView shadowView {&shadow, &mShadowParameters, mNotifier.get(), slot, true};
    auto carry = [&](const std::set<uint32_t>& indexes) {
        for (uint32_t index : indexes)
        {
            const ParamId id = index + slot * kParamSlotStride;
            BaseParameter* from = FindParameter(id, liveView);
            BaseParameter* to = FindParameter(id, shadowView);
            if (from != nullptr && to != nullptr)
                to->SetValue(ParamValue(from->GetValue()), ChangeSource::Silent, NotifyMode::Never);
        }
    };
    // Values kept across a load: the state-only parameters always, the unsaved ones unless a host state
    // is being restored.
    carry(desc->mStateOnlyParams);
    if (!mApplyingPresetData)
        carry(desc->mUnsavedParams);
}

// ---------------------------------------------------------------------------------------------------------
void BaseController::NotifySlotParameters(int slot, int source, const std::function<void()>& callback)
{
    if (slot >= 0 && slot < static_cast<int>(kControllerSlotCount))
        mSlots[static_cast<size_t>(slot)].mNotifyPending = true;
    if (slot == 0)
    {
        mSlots[1].mNotifyPending = true;
        mSlots[2].mNotifyPending = true;
    }
    NotifyMarkedSlots(slot, source, callback);
}

void BaseController::NotifyMarkedSlots(int slot, int source, const std::function<void()>& callback)
{
    if (slot == 0 || slot == -1)
    {
        for (uint32_t s = 0; s < kControllerSlotCount; ++s)
            if (mSlots[s].mNotifyPending && mSlots[s].mInstrumentId != 0)
            {
                NotifySlotParams(s, source, nullptr);
                if (callback)
                    callback();
            }
    }
    else if (slot == 1 || slot == 2)
    {
        if (mSlots[static_cast<size_t>(slot)].mNotifyPending)
        {
            NotifySlotParams(static_cast<uint32_t>(slot), source, nullptr);
            if (callback)
                callback();
        }
    }
    if (source == ChangeSource::PresetLoad && mPresetManager != nullptr && slot >= 0)
        mPresetManager->EndPresetLoad(static_cast<uint32_t>(slot));
}

void BaseController::NotifySlotParams(uint32_t slot, int source, const std::function<void()>& callback)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotRecord& record = mSlots[slot];
    std::optional<ParamId> presetLoading;
    if (slot > 0 && !mApplyingPresetData)
    {
        presetLoading = GetReservedParamId(ReservedIndex::PresetLoading, static_cast<int>(slot));
        if (presetLoading)
        {
            CLOG("gui", LogLevel::Notice, "[Controller] set param PresetLoading to 1");
            SetParamValue(ChangeSource::Bookkeeping, *presetLoading, ParamValue(1.0f));
        }
    }
    record.mNotifyPending = false;
    InstrumentParamDesc* desc = record.mInstrumentId != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(record.mInstrumentId)
                                    : nullptr;
    const SlotView view = GetLiveSlotView(slot);
    if (desc != nullptr)
    {
        for (size_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = desc->mInternalParamDescriptors[i];
            BaseParameter* parameter = FindParameter(MakeParamId(slot, static_cast<uint32_t>(i), true), view);
            if (parameter == nullptr || (d.mFlags & ParamFlags::IgnoreOnLoad))
                continue;
            if ((d.mFlags & ParamFlags::OptimizeLoad) && !parameter->HasPendingChange())
                continue;
            if (source == ChangeSource::PresetLoad && !(d.mFlags & ParamFlags::SavedInPreset) &&
                !((d.mFlags & ParamFlags::SavedInState) && mIsInitialized && mApplyingPresetData))
                continue;
            parameter->NotifyListeners(parameter->GetValue(), source);
        }
    }
    if (callback)
        callback();
    if (desc != nullptr)
    {
        for (size_t i = 0; i < desc->mVstParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = desc->mVstParamDescriptors[i];
            BaseParameter* parameter = FindParameter(MakeParamId(slot, static_cast<uint32_t>(i), false), view);
            if (parameter == nullptr || (d.mFlags & ParamFlags::IgnoreOnLoad))
                continue;
            if (source == ChangeSource::PresetLoad &&
                (!(d.mFlags & ParamFlags::SavedInPreset) ||
                 ((d.mFlags & ParamFlags::OptimizeLoad) && !parameter->HasPendingChange())))
                continue;
            if (source == ChangeSource::Silent && (d.mFlags & ParamFlags::OptimizeLoad) && !parameter->HasPendingChange())
                continue;
            parameter->NotifyListeners(parameter->GetValue(), source);
        }
    }
    if (presetLoading)
    {
        CLOG("gui", LogLevel::Notice, "[Controller] set param PresetLoading to 0");
        SetParamValue(ChangeSource::Bookkeeping, *presetLoading, ParamValue(0.0f));
    }
}

void BaseController::PostSlotNotification(int source)
{
    for (SlotRecord& record : mSlots)
        record.mNotifyPending = true;
    if (mMessageListener && !IsOnMessageThread())
    {
        mMessageListener->Post(BaseControllerMessageListener::kNotifyMarkedSlots, source, 0, ParamValue(0.0f));
        return;
    }
    NotifyMarkedSlots(0, source, nullptr);
}
} // namespace WrapperLib
