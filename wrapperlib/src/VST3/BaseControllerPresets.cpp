// The controller's side of the preset code: what the preset manager, its loader and its parameter wrapper read
// and drive of the controller.
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"

namespace WrapperLib
{
// Adapts the controller to IPresetHost, so that preset code works against an interface instead of
// BaseController. Calls go straight to the controller or to its mParams and mHardware parts; only
// LoadInstrumentParams and WithSampleSettings add logic of their own. Some lookups pick the live
// or the shadow parameter set from the calling thread, while others take a shadow flag or a
// SlotView from the caller. The adapter holds no state except a reference to its controller.
class BaseController::PresetHost : public IPresetHost
{
public:
    explicit PresetHost(BaseController& owner) : mOwner(owner) {}
    bool IsInitialized() const override { return mOwner.IsInitialized(); }
    bool IsRestoringState() const override { return mOwner.IsRestoringState(); }
    bool IsStandaloneHost() const override { return mOwner.IsStandaloneHost(); }
    Steinberg::Vst::IComponentHandler* GetComponentHandler() override { return mOwner.getComponentHandler(); }
    bool setStateFromPresetData(JuceVelmoraLib::PresetData& record, bool consumeModified) override
    {
        return mOwner.setStateFromPresetData(record, consumeModified);
    }
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t slot) override
    {
        return mOwner.FindSlotValue(name, out, slot);
    }
    void SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot) override
    {
        mOwner.SetSlotValue(name, text, store, slot);
    }
    JuceVelmoraLib::IHardwareOutputManager* GetHardwareOutputManager() override
    {
        return mOwner.mHardware.GetOwnedManager();
    }
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        return mOwner.mParams.SetParamValue(source, id, value);
    }
    // Which set answers depends on the calling thread: the shadow set on a thread marked as preset
    // loader while the loader mode is 1, the live set otherwise. Moving a call to another thread
    // can therefore change its result.
    float GetParamFloatValue(ParamId id) const override { return mOwner.GetParamFloatValue(id); }
    const ParamDescriptor& GetParamDescriptor(ParamId id) override { return mOwner.mParams.GetParamDescriptor(id); }
    OptionalParamId GetReservedParamId(int index, int slot) const override
    {
        return mOwner.mParams.GetReservedParamId(index, slot);
    }
    OptionalParamId GetReservedInternalParamId(int internalIndex, int slot) const override
    {
        return mOwner.mParams.GetReservedInternalParamId(internalIndex, slot);
    }
    ReservedParamIds& GetReservedIds(bool shadow) override { return mOwner.GetReservedIds(shadow); }
    // Here the caller names the set, whatever thread it runs on. The view returned can then be
    // passed to FindParameter or CreateParameters, which work on the set it describes.
    SlotView GetTableSlotView(uint32_t slot, bool shadow) override { return mOwner.GetTableSlotView(slot, shadow); }
    SlotRecord& GetSlotRecord(uint32_t slot, bool shadow) override { return mOwner.GetSlotRecord(slot, shadow); }
    BaseParameter* FindParameter(ParamId id, const SlotView& view) const override
    {
        return mOwner.FindParameter(id, view);
    }
    // Success has side effects in the controller: the slot's console names are marked stale, and
    // for live slot 0 the queue of waiting host edits is sized to the parameter count. If slot 0
    // goes from 300 to 320 parameters, the queue is reset to 320; if the count stays at 300, it is
    // left alone.
    bool CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId) override
    {
        return mOwner.CreateParameters(view, reserved, instrumentId);
    }
    void LoadProcessorDescriptors(uint32_t slot, int32_t instrumentId, bool shadow) override
    {
        mOwner.LoadProcessorDescriptors(slot, instrumentId, shadow);
    }
    void NotifySlotParameters(int slot, int source, const std::function<void()>& callback) override
    {
        mOwner.NotifySlotParameters(slot, source, callback);
    }
    // 0 means that the slot has no instrument. Like GetParamFloatValue, this follows the calling
    // thread's choice of set.
    int32_t GetSlotInstrumentId(uint32_t slot) const override { return mOwner.GetSlotInstrumentId(slot); }
    PlugInsManager* GetPlugInsManager() override { return mOwner.GetPlugInsManager(); }
    bool HasAudioStarted() const override { return mOwner.HasAudioStarted(); }
    void FadeOutSlot(uint32_t slot) override { mOwner.FadeOutSlot(slot); }
    void SetSlotPlaying(uint32_t slot) override { mOwner.SetSlotPlaying(slot); }
    void LockEngineSlots(bool lock, uint32_t slot) override { mOwner.LockEngineSlots(lock, slot); }
    void RequestEngineSwap(uint32_t slot, int32_t instrumentId, bool shadow) override
    {
        mOwner.RequestEngineSwap(slot, instrumentId, shadow);
    }
    void RequestEngineSwapAll(const std::array<int32_t, 3>& instrumentIds, bool shadow) override
    {
        mOwner.RequestEngineSwapAll(instrumentIds, shadow);
    }
    void CommitSlotLoad(uint32_t slot, bool swap) override { mOwner.CommitSlotLoad(slot, swap); }
    bool SendValuesToEngines(uint32_t slot) override { return mOwner.SendValuesToEngines(slot); }
    void RebuildSlotGui(uint32_t slot) override { mOwner.RebuildSlotGui(slot); }
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetUIBuilder() const override { return mOwner.GetUIBuilder(); }
    // Ownership of the new builder passes to the caller, unlike GetUIBuilder, which hands out a
    // plain pointer.
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    CreateUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) override
    {
        return mOwner.MakeUIBuilder(slot, root);
    }
    UndoRecorder& GetUndoRecorder() override { return mOwner.GetUndoRecorder(); }
    // Returns a copy taken at the moment of the call. Ask again rather than keep it, since a
    // restore or termination that begins later does not show in it.
    UndoControllerFlags GetUndoFlags() const override { return mOwner.GetUndoFlags(); }
    IParamMappingMgr* GetParamMappingMgr() override { return mOwner.GetParamMappingMgr(); }
    JuceVelmoraLib::IMidiConfigManager* GetMidiConfigManager() const override { return mOwner.GetMidiConfigManager(); }
    void SelectMidiControllerByName(const std::string& name) override { mOwner.SelectMidiControllerByName(name); }
    JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() const override
    {
        return mOwner.GetPerformanceManager();
    }
    bool LoadInstrumentParams(int32_t instrumentId) override
    {
        // ID 0 stands for an empty slot and fails here before any parse is tried. For other IDs
        // only the first member of the parse result is reported.
        return instrumentId != 0 && mOwner.ParseParamFile(instrumentId).first;
    }
    void WithSampleSettings(JuceVelmoraLib::PresetData& preset,
                            const std::function<void(const SampleSettings&)>& callback) override
    {
        // The controller's call needs a file list and a five-argument callback; this caller wants
        // the settings alone, so the list is discarded and the lambda drops the other four
        // arguments. Both the list and the callback are held by reference, so they are valid only
        // until this method returns.
        std::vector<std::string> unused;
        mOwner.CallWithSampleSettings(preset, unused, false,
                                      [&callback](JuceVelmoraLib::PresetData&, std::vector<std::string>&,
                                                  const SampleSettings& settings, const std::string&,
                                                  bool) { callback(settings); });
    }

private:
    // Not owned: a shared pointer to the adapter does not keep the controller alive, so the
    // controller must outlive every use of the adapter.
    BaseController& mOwner;
};

std::shared_ptr<IPresetHost> BaseController::MakePresetHost(BaseController& owner)
{
    // PresetHost is defined in this source file alone, so code elsewhere obtains one through this
    // function and sees just the interface.
    return std::make_shared<PresetHost>(owner);
}
} // namespace WrapperLib
