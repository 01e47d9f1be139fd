#pragma once
// A controller face that answers as a plain host on the message thread would, before any edit; test fakes of
// a part's peers override what they need. Beside it the controller's hardware operations, doing nothing.
#include "wrapperlib/src/Midi/MidiOutputPort.h"
#include "wrapperlib/src/Remote/IRemoteController.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerHardware.h"

namespace paramtest
{
class ControllerCoreStub : public WrapperLib::IControllerCore
{
public:
    bool IsOnMessageThread() const override { return true; }
    bool UseShadowSet() const override { return false; }
    int GetShadowLoadMode() const override { return 0; }
    bool HostPerformEdit(WrapperLib::ParamId, double) override { return false; }
    void HostBeginEdit(WrapperLib::ParamId) override {}
    void HostEndEdit(WrapperLib::ParamId) override {}
    void HostRestart(int32_t) override {}
    Steinberg::Vst::IComponentHandler* GetComponentHandler() const override { return nullptr; }
    WrapperLib::HostFamily GetHostFamily() const override { return WrapperLib::HostFamily::Unknown; }
    bool IsStandaloneHost() const override { return false; }
    bool IsPlainVst3Host() const override { return true; }
    bool IsFennickHost() const override { return false; }
    bool IsVst2WrapperHost() const override { return false; }
    int GetHostCode() const override { return 0; }
    std::pair<float, float> GetSampleRateRange() const override { return {44100.0f, 384000.0f}; }
    bool IsInitialized() const override { return initialized; }
    bool IsTerminating() const override { return terminating; }
    bool IsPresetApplying() const override { return false; }
    bool IsApplyingPresetData() const override { return false; }
    void SetAudioOutputMidi(WrapperLib::IOutputMidiAudioSide*) override {}
    void SendParamToProcessor(WrapperLib::ParamId, const WrapperLib::ParamValue&) override {}
    std::unique_ptr<WrapperLib::IMidiOutputPortFactory> CreateMidiOutputPortFactory() override { return nullptr; }
    std::unique_ptr<WrapperLib::IRemoteController> CreateRemoteController() override { return nullptr; }
    void StoreSlotPreference(uint32_t, WrapperLib::ParamId) override {}
    void ShowParameterEditOnDisplay(WrapperLib::ParamId, float) override {}

    // The lifecycle flags a test sets.
    bool initialized = true;
    bool terminating = false;
};

class ControllerHardwareStub : public WrapperLib::IControllerHardware
{
public:
    using ParamId = WrapperLib::ParamId;

    WrapperLib::EncoderStep DecodeEncoderValue(ParamId, float) override { return {}; }
    void NudgeParam(ParamId, const WrapperLib::EncoderStep&) override {}
    float ToggleForController(ParamId, float value) override { return value; }
    bool UpdateMpeStateFromParamCache() override { return false; }
    void NotifyStandaloneHost(int, const std::string&, bool) override {}
    bool HasAudioPreview() const override { return false; }
    void SetAudioPreviewPlaying(bool) override {}
};
} // namespace paramtest
