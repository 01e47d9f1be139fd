#pragma once
// Output ports of the shared-port library "portilla", which lets several clients share one hardware port.
// The library's functions come through a lookup; where the library is not provided the factory cannot be
// built and the manager falls back to JUCE's outputs.
#include "wrapperlib/src/Midi/MidiOutputPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace WrapperLib
{
// The address of an exported function by name, or null.
using PortillaSymbolLookup = std::function<void*(const char* name)>;
// The lookup of the loaded library; empty when the library cannot be loaded.
using PortillaLibraryLoader = std::function<PortillaSymbolLookup()>;

// The platform's loader: this platform provides no such library.
PortillaSymbolLookup LoadPlatformPortilla();
// Whether the loader is the platform's own, which finds nothing by design here.
bool IsPlatformPortillaLoader(const PortillaLibraryLoader& loader);

class PortillaOutputPortFactory : public IMidiOutputPortFactory
{
public:
    using StateCallback = std::function<void(int)>;
    using StateEntry = void (*)(void* opaque, uint8_t state);

    using OpenPortFn = int32_t (*)(int32_t index, StateEntry callback, void* opaque);
    using IsPortOpenedFn = int32_t (*)(int32_t index);
    using PortFn = int32_t (*)(int32_t handle, int32_t index);
    using SendFn = int32_t (*)(int32_t handle, int32_t index, const uint8_t* bytes, int32_t count);

    struct Functions
    {
        OpenPortFn mOpenPort = nullptr;
        IsPortOpenedFn mIsPortOpened = nullptr;
        PortFn mClosePort = nullptr;
        SendFn mSendDataNowToPort = nullptr;
        PortFn mSendSoftDisconnect = nullptr;
        PortFn mCanSpeak = nullptr;
        PortFn mGetLockState = nullptr;
        PortFn mLockPort = nullptr;
        PortFn mUnlockPort = nullptr;
    };

    // Throws std::runtime_error when the library cannot be loaded or lacks one of its functions.
    explicit PortillaOutputPortFactory(StateCallback callback,
                                       const PortillaLibraryLoader& loader = &LoadPlatformPortilla);

    std::unique_ptr<IMidiOutputPort> OpenPortByName(const std::string& name) override;
    std::unique_ptr<IMidiOutputPort> OpenPortByIndex(int index) override;
    std::string GetOpenFailureMessage(const std::string& portName) const override;

    const Functions& GetFunctions() const { return mFunctions; }
    void ReportState(uint8_t state) const;

private:
    StateCallback mCallback;
    PortillaSymbolLookup mLibrary;
    Functions mFunctions;
};

class PortillaOutputPort : public IMidiOutputPort
{
public:
    PortillaOutputPort(int32_t index, const PortillaOutputPortFactory& factory) : mIndex(index), mFactory(factory) {}
    ~PortillaOutputPort() override;

    bool LockPort() override;
    bool UnlockPort() override;
    bool SendNow(const juce::MidiMessage& message) override;
    bool SendBuffer(const juce::MidiBuffer& messages) override;
    bool SendSoftDisconnect() override;
    bool CanSpeak() override;
    int GetLockState() override;
    bool IsShared() const override { return true; }

    void SetHandle(int32_t handle) { mHandle = handle; }
    // Forgets the library's port, so that destruction does not close it.
    void Detach() { mIndex = -1; }
    static void StateEntry(void* opaque, uint8_t state);

private:
    int32_t mIndex = -1;
    int32_t mHandle = -1;
    const PortillaOutputPortFactory& mFactory;
};
} // namespace WrapperLib
