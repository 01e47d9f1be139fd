#pragma once
// What the editor part (ControllerEditor) reaches of the controller's parts: the object the host holds,
// the controller's own face, its editor and slot operations, the parameter sets and manager, the slots' GUI
// visibility, the preset manager's link, the peripherals, MIDI learn, NKS, the hardware output, the undo
// recorder, the sample-rate range, the GUI's description file, the thread standing for the message thread
// and the GUI answers.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ControllerEditor.h"

#include <array>
#include <functional>
#include <atomic>
#include <thread>

namespace WrapperLib
{
class ControllerHardwareOutput;
class ControllerMidiLearn;
class ControllerNks;
class ControllerParamManager;
class ControllerParamRegistry;
class ControllerPeripherals;
class IControllerCore;
class IControllerSlots;
class IControllerViews;
class UndoRecorder;

class ControllerEditorPartHost : public IEditorPartHost
{
public:
    struct Files
    {
        const std::string& mGuiXml;
        const std::string& mGuiFileName;
    };

    // The controller takes the GUI half it is given and hands it on to every part.
    using GuiSetter = std::function<void(IControllerGui* gui)>;

    ControllerEditorPartHost(Steinberg::Vst::EditController& controller, IControllerCore& core, IControllerViews& views,
                             IControllerSlots& slots, ControllerParamRegistry& registry, ControllerParamManager& params,
                             std::array<std::atomic<bool>, 3>& slotGuiVisible, ControllerPeripherals& peripherals,
                             ControllerMidiLearn& learn, ControllerNks& nks, ControllerHardwareOutput& hardware,
                             UndoRecorder& undo, const float& minSampleRate, const float& maxSampleRate, Files files,
                             std::atomic<std::thread::id>& lockedEditThread, GuiSetter setGui)
        : mController(controller), mCore(core), mViews(views), mSlots(slots), mRegistry(registry), mParams(params),
          mSlotGuiVisible(slotGuiVisible), mPeripherals(peripherals), mLearn(learn), mNks(nks), mHardware(hardware),
          mUndo(undo), mMinSampleRate(minSampleRate), mMaxSampleRate(maxSampleRate), mFiles(files),
          mLockedEditThread(lockedEditThread), mSetGui(std::move(setGui))
    {
    }
    void SetManagers(const ControllerManagers& managers) { mPerformance = managers.mPerformance; }

    Steinberg::FUnknown& Identity() override;
    bool IsTerminating() const override;
    bool IsStandaloneHost() const override;
    std::pair<int32_t, int32_t> GetSampleRateRange() const override;
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeSlotBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) override;
    bool& SlotGuiBuilding(uint32_t slot) override;
    void SetSlotGuiShown(uint32_t slot, bool shown, bool setParameter) override;
    bool OnUnsupportedSampleRateOk() override;
    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentHost() override;

    ViewSetup GetViewSetup() override;
    const std::string& GetGuiFile() const override { return mFiles.mGuiXml; }
    std::string FindGuiFile() override;
    void ReloadMainPreferences() override;
    std::optional<float> GetGuiSize() const override;
    // The last GUI size kept in slot 0's preferences.
    std::optional<float> GetStoredGuiSize() const override;
    bool SetGuiSize(float value) override;
    void SetReservedInternalValue(int index, float value) override;
    void StartNksColorTimer() override;
    void RebuildHardwareBrowser() override;
    void AddSamplesManagers(JuceVelmoraLib::SampleMissingPopup& popup) override;
    std::thread::id GetLockedEditThread() const override { return mLockedEditThread.load(std::memory_order_relaxed); }
    void SetLockedEditThread(std::thread::id thread) override
    {
        mLockedEditThread.store(thread, std::memory_order_relaxed);
    }
    void SetControllerGui(IControllerGui* gui) override { mSetGui(gui); }

private:
    Steinberg::Vst::EditController& mController;
    IControllerCore& mCore;
    IControllerViews& mViews;
    IControllerSlots& mSlots;
    ControllerParamRegistry& mRegistry;
    ControllerParamManager& mParams;
    std::array<std::atomic<bool>, 3>& mSlotGuiVisible;
    ControllerPeripherals& mPeripherals;
    ControllerMidiLearn& mLearn;
    ControllerNks& mNks;
    ControllerHardwareOutput& mHardware;
    UndoRecorder& mUndo;
    const float& mMinSampleRate;
    const float& mMaxSampleRate;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
    Files mFiles;
    std::atomic<std::thread::id>& mLockedEditThread;
    GuiSetter mSetGui;
};
} // namespace WrapperLib
