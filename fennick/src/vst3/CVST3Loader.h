#pragma once
// Drives one VST3 component and its controller: lifecycle, processing set-up with blocks of at most 256
// samples, the render call and the component handler that brings edits made in the plug-in back.
#include "fennick/src/vst3/hosting/ChangeRing.h"
#include "fennick/src/vst3/hosting/FixedEventList.h"
#include "fennick/src/vst3/hosting/SpscRing.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <array>
#include <atomic>
#include <string>

class Fennick_Parameters;
struct Fennick_AlgorithmContext;

namespace fennick::vst3
{
inline constexpr const char* kHostName = "Velmora Fennick";
inline constexpr int32_t kMaxBlock = 256;
inline constexpr int32_t kMidiChannels = 16;
// Controller numbers 0 to 127, then channel aftertouch and pitch bend.
inline constexpr int32_t kMidiTableEntries = 130;
inline constexpr int32_t kChannelAftertouchEntry = 128;
inline constexpr int32_t kPitchBendEntry = 129;
// At most 128 controller changes wait for the next timer tick.
inline constexpr size_t kMidiEchoSlots = 129;

class CVST3Loader : public Steinberg::Vst::IHostApplication,
                    public Steinberg::Vst::IComponentHandler,
                    public Steinberg::Vst::IUnitHandler
{
public:
    // Takes one reference of the component. A component that is not its own controller names its
    // controller's class, which the factory creates; the two are connected and the controller gets the
    // component's state.
    CVST3Loader(Fennick_Parameters* model, Steinberg::Vst::IComponent* component,
                Steinberg::IPluginFactory* factory = nullptr);
    virtual ~CVST3Loader();
    CVST3Loader(const CVST3Loader&) = delete;
    CVST3Loader& operator=(const CVST3Loader&) = delete;

    bool Ready() const { return mController && mProcessor; }
    Steinberg::Vst::IEditController* Controller() const { return mController; }
    Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }

    bool SetupProcessing(double sampleRate, bool offline);
    // Render thread. Splits the block into pieces of at most 256 samples.
    void Process(Fennick_AlgorithmContext* context);
    // Control side: a change for the next block.
    void QueueInputChange(uint32_t id, double value) { mInputRing.Push({id, value}); }
    // The next block drops the changes queued before a restored state.
    void MarkStateRestored() { mStateRestored.store(true, std::memory_order_release); }

    // Mono input: one mono input bus and a mono (layout 0) or stereo (layout 2) output bus, set with the
    // component inactive; processing is set up again after.
    void ArrangeMonoInput(bool stereoOutput);
    int32_t ChannelLayout() const { return mChannelLayout; }
    int32_t BypassID() const { return mBypassID; }
    const std::string& BypassIDText() const { return mBypassIDText; }
    int32_t MeterID() const { return mMeterID; }

    // The parameter the plug-in maps a channel's controller (0-127), aftertouch (128) or pitch bend (129) to,
    // -1 when none; read again when the plug-in announces new assignments.
    int32_t MidiControllerTarget(int32_t channel, int32_t entry) const;
    int32_t ProgramChangeTarget(int32_t channel) const;
    // Main thread: controller changes the last blocks made from MIDI reach the controller, one value per
    // parameter (the latest), in id order, so the editor follows them.
    void ForwardMidiEcho();
    // Main thread, every 50 ms: the processor's output changes reach the controller.
    void OnTimer();

    // IHostApplication
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override;
    // IComponentHandler
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    // IUnitHandler
    Steinberg::tresult PLUGIN_API notifyUnitSelection(Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API notifyProgramListChange(Steinberg::Vst::ProgramListID, Steinberg::int32) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    friend class CHandleMidi;
    void CreateSeparateController(Steinberg::IPluginFactory* factory);
    void ConnectController();
    void ReportLatency();
    void ResetBuses();
    void StopProcessing();
    // Activates every main bus and every auxiliary input bus of the direction, deactivates the auxiliary
    // outputs that start active, and sets bit i of the main or side-chain mask for bus i. Returns the channels
    // of the activated buses.
    int32_t ActivateBuses(Steinberg::Vst::BusDirection direction, uint64_t& mainMask, uint64_t& sideChainMask);
    void ScanParameters();
    void ConvertMidi(Fennick_AlgorithmContext* context, int32_t length);
    void ConvertMidiParameter(int32_t id, double value, int32_t offset);
    void BuildMidiMapping();
    void BuildProgramChangeTable();
    void CopySliceChanges(int32_t offset, int32_t length);
    void FillTransport(Fennick_AlgorithmContext* context, double sampleRate);

    Fennick_Parameters* mModel;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    bool mInitialized = false;
    bool mControllerInitialized = false;
    Steinberg::Vst::IConnectionPoint* mComponentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* mControllerPoint = nullptr;
    bool mActive = false;
    // The latency the AAX host heard last, -1 before the first report.
    std::atomic<int32_t> mReportedLatency {-1};
    // A change of buses announced while rendering, applied on the next timer tick.
    std::atomic<bool> mBusesChanged {false};
    int32_t mChannelLayout = 1;
    int32_t mBypassID = -1;
    std::string mBypassIDText;
    int32_t mMeterID = -1;
    int32_t mInputChannels = 0;
    int32_t mOutputChannels = 0;
    uint64_t mInputMainMask = 0;
    uint64_t mInputSideChainMask = 0;
    uint64_t mOutputMainMask = 0;
    double mSampleRate = 44100.0;
    bool mOffline = false;

    ChangeRing mInputRing;
    SpscRing<ParameterChange> mMidiEcho {kMidiEchoSlots};
    SpscRing<ParameterChange> mOutputRing;
    Steinberg::Vst::IMidiMapping* mMidiMapping = nullptr;
    Steinberg::Vst::IUnitInfo* mUnitInfo = nullptr;
    std::atomic<bool> mHasMidiTables {false};
    std::array<std::array<std::atomic<int32_t>, kMidiTableEntries>, kMidiChannels> mMidiControllers {};
    std::array<std::atomic<int32_t>, kMidiChannels> mProgramChangeIds {};
    std::array<std::atomic<int32_t>, kMidiChannels> mProgramChangeSteps {};
    std::atomic<bool> mStateRestored {false};
    FixedEventList mBlockEvents;
    FixedEventList mSliceEvents;
    FixedParameterChanges mInputChanges;
    FixedParameterChanges mSliceChanges;
    FixedParameterChanges mOutputChanges;
    Steinberg::Vst::ProcessContext mProcessContext {};
    static constexpr int32_t kMaxChannels = 8;
    std::array<float, kMaxBlock> mSilence {};
    std::array<std::array<float, kMaxBlock>, kMaxChannels> mScratch {};
    std::array<float*, kMaxChannels> mInputPointers {};
    std::array<float*, kMaxChannels> mOutputPointers {};
    // The plug-in's input buses after the main one; they read silence (the host gives no side-chain channel).
    static constexpr int32_t kMaxAuxInputBuses = 4;
    std::array<int32_t, kMaxAuxInputBuses> mAuxInputChannels {};
    int32_t mAuxInputBuses = 0;
    std::array<float*, kMaxChannels> mSilentPointers {};
    std::array<Steinberg::Vst::AudioBusBuffers, 1 + kMaxAuxInputBuses> mInputBuses {};
};
} // namespace fennick::vst3
