#pragma once
// The plug-in's channel to an NKS host: over the VST3 NKS host interface when the host context offers
// it, else over the VST2 host callback's vendor-specific call. Answers the host's vendor queries.
#include "platform/NksHostInterface.h"
#include "platform/Vst2Abi.h"

#include "pluginterfaces/base/smartpointer.h"

#include <atomic>
#include <cstdint>

namespace WrapperLib
{
class NKSHostNotifier
{
public:
    // The record a host's "Ni" query points at.
    struct MessageInfo
    {
        int32_t size;
        bool flag;
    };

    static constexpr int32_t kSendTag = 0x4B49;   // "KI"
    static constexpr int32_t kQueryTag = 0x4E49;  // "NI"
    static constexpr int32_t kInfoTag = 0x4E69;   // "Ni"
    static constexpr int32_t kNotifyTag = 0x6E69; // "ni"

    NKSHostNotifier() = default;
    NKSHostNotifier(const NKSHostNotifier&) = delete;
    NKSHostNotifier& operator=(const NKSHostNotifier&) = delete;
    virtual ~NKSHostNotifier() = default;

    // Sends code 20 / 19 with the bytes index and value, and code 22 with the byte index.
    virtual void NotifyHostPair20(uint8_t index, uint8_t value);
    virtual void NotifyHostPair19(uint8_t index, uint8_t value);
    virtual void NotifyHost22(uint8_t index);
    // Sends message 0x4B490000 | code over whichever channel exists; true when the host took it.
    virtual bool SendHostMessage(int32_t code, void* data, int32_t size);

    bool IsNksHost() const;
    // Answers a host's query or notification; 0 for anything not understood.
    intptr_t HandleHostMessage(int32_t message, intptr_t value, void* ptr);

    // The VST2 channel, set by the VST2 wrapper (null effect: none).
    void SetVst2Channel(Vst2Abi::AEffect* effect, Vst2Abi::audioMasterCallback hostCallback);
    // The VST3 channel, set by the controller's initialize (null: none).
    void SetVst3HostInterface(Steinberg::INKSHostInterface* hostInterface);
    // Asks a VST3 host context for the NKS host interface; null when it has none.
    static Steinberg::IPtr<Steinberg::INKSHostInterface> QueryHostInterface(Steinberg::FUnknown* hostContext);

    bool ViewModeReceived() const { return mViewModeReceived.load(); }

private:
    Vst2Abi::AEffect* mVst2Effect = nullptr;
    Vst2Abi::audioMasterCallback mVst2HostCallback = nullptr;
    Steinberg::IPtr<Steinberg::INKSHostInterface> mVst3HostInterface;
    std::atomic<bool> mViewModeReceived {false};
};

// The face a controller answers (by queryInterface) with the NKS host notifier it owns, so that a wrapper
// can hand it its channel.
class INKSHostNotifierOwner : public Steinberg::FUnknown
{
public:
    virtual NKSHostNotifier* PLUGIN_API GetNKSHostNotifier() = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(INKSHostNotifierOwner, 0x5A6F7276, 0x656B4E4B, 0x534E4F54, 0x4F574E01)
} // namespace WrapperLib
