#pragma once
// The back-end for a VST2 build of the plug-in: the module's VSTPluginMain, a host callback, the bank chunk as
// the hosted state and processReplacing per block with the block's MIDI as VST2 events.
#include "fennick/src/IFakeHost.h"
#include "platform/SharedLibrary.h"
#include "platform/Vst2Abi.h"

#include <atomic>
#include <string>
#include <optional>
#include <vector>

class CFakeHostVST2 : public IFakeHost
{
public:
    CFakeHostVST2(Fennick_Parameters* model, const std::string& path);
    ~CFakeHostVST2() override;

    void Init() override;
    void Setup() override;
    void Quit() override;
    std::string GetVendorName() override;
    std::string GetVersionString() override;
    int32_t GetUniqueID() override;
    int32_t GetParameterCount() override;
    bool GetParameterInfo(int32_t index, std::string& outName, float& outValue, bool& outAutomatable) override;
    void Process(Fennick_AlgorithmContext* context) override;
    void AddInputChangeForProcessing(int32_t id, double value) override;
    void CloseGUI() override;
    void CreateGUI(AAX_IViewContainer* container) override;
    void GetViewSize(float& outWidth, float& outHeight) override;
    // The editor's idle call; the first one after opening sizes the AAX view to the editor.
    int32_t TimerWakeup() override;
    bool GetState(int32_t* ioSize, void* data) override;
    bool SetState(int32_t size, const void* data) override;

    static Vst2Abi::VstIntPtr staticHostCallback(Vst2Abi::AEffect* effect, Vst2Abi::VstInt32 opcode,
                                                 Vst2Abi::VstInt32 index, Vst2Abi::VstIntPtr value, void* ptr,
                                                 float opt);

private:
    Vst2Abi::VstIntPtr HostCallback(Vst2Abi::VstInt32 opcode, Vst2Abi::VstInt32 index, Vst2Abi::VstIntPtr value,
                                    void* ptr, float opt);
    // Properties, programs, parameters, capabilities and a few silent blocks, logged in "init".
    void SelfTest();
    Vst2Abi::ERect* EditorRect();
    Vst2Abi::VstIntPtr Dispatch(Vst2Abi::VstInt32 opcode, Vst2Abi::VstInt32 index = 0, Vst2Abi::VstIntPtr value = 0,
                                void* ptr = nullptr, float opt = 0.0f);

    platform::SharedLibrary mModule;
    Vst2Abi::AEffect* mEffect = nullptr;
    // The chunk a size query read, handed to the copy that follows it: the plug-in's state may change between
    // the two calls (an asynchronous load finishing), and the host allocated for this one.
    std::optional<std::vector<unsigned char>> mSizedChunk;
    bool mOpen = false;
    Vst2Abi::VstTimeInfo mTimeInfo {};
    Vst2Abi::VstMidiEvent mEvent {};
    Vst2Abi::VstEvents mEvents {};
    AAX_IViewContainer* mViewContainer = nullptr;
    bool mResizePending = true;
    // The block being rendered; set only inside Process, so MIDI output posted at any other time is dropped.
    std::atomic<Fennick_AlgorithmContext*> mRenderContext {nullptr};
};
