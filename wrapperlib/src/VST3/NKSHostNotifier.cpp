/*
 * Carries small coded messages between the plug-in and an NKS host. Outgoing notifications all
 * pass through SendHostMessage, which prefers the VST3 interface and falls back to the VST2
 * callback. Incoming ones reach HandleHostMessage, which splits the message into tag and code and
 * then answers a query, describes a value or takes a notification. A channel must be set before
 * anything can be sent.
 */
#include "wrapperlib/src/VST3/NKSHostNotifier.h"

#include <cstring>
#include <iostream>

namespace Steinberg
{
DEF_CLASS_IID(INKSHostInterface)
}

namespace WrapperLib
{
DEF_CLASS_IID(INKSHostNotifierOwner)

using namespace Steinberg;

namespace
{
constexpr const char* kNksHostCanDo = "NIMKPIVendorSpecificCallbacks";

template <typename T>
void WriteTo(void* ptr, T value)
{
    // Copied bytewise because the host's pointer carries no promise of alignment for T.
    std::memcpy(ptr, &value, sizeof(T));
}
} // namespace

void NKSHostNotifier::NotifyHostPair20(uint8_t index, uint8_t value)
{
    uint8_t data[2] = {index, value};
    SendHostMessage(20, data, 2);
}

void NKSHostNotifier::NotifyHostPair19(uint8_t index, uint8_t value)
{
    uint8_t data[2] = {index, value};
    SendHostMessage(19, data, 2);
}

void NKSHostNotifier::NotifyHost22(uint8_t index)
{
    uint8_t data[1] = {index};
    SendHostMessage(22, data, 1);
}

bool NKSHostNotifier::SendHostMessage(int32_t code, void* data, int32_t size)
{
    // The tag fills the upper 16 bits and the code the lower: code 20 gives 0x4B490014. The mask
    // keeps a negative code from overwriting the tag.
    const int32_t message = static_cast<int32_t>((uint32_t(kSendTag) << 16) | (uint32_t(code) & 0xFFFFu));
    if (mVst3HostInterface)
        return mVst3HostInterface->message(message, size, data, 0) != 0;
    if (mVst2HostCallback != nullptr && mVst2Effect != nullptr && IsNksHost())
        return mVst2HostCallback(mVst2Effect, Vst2Abi::audioMasterVendorSpecific, message, size, data, 0.0f) == 1;
    return false;
}

bool NKSHostNotifier::IsNksHost() const
{
    if (mVst3HostInterface)
        return true;
    // Over VST2 the host is asked anew on each call, and only when the effect has an editor;
    // nothing is cached.
    if (mVst2Effect == nullptr || mVst2HostCallback == nullptr ||
        (mVst2Effect->flags & Vst2Abi::effFlagsHasEditor) == 0)
        return false;
    return mVst2HostCallback(mVst2Effect, Vst2Abi::audioMasterCanDo, 0, 0, const_cast<char*>(kNksHostCanDo), 0.0f) > 0;
}

intptr_t NKSHostNotifier::HandleHostMessage(int32_t message, intptr_t value, void* ptr)
{
    const int32_t tag = static_cast<int32_t>((uint32_t(message) >> 16) & 0xFFFFu);
    const int32_t code = static_cast<int32_t>(uint32_t(message) & 0xFFFFu);

    if (tag == kQueryTag)
    {
        if (ptr == nullptr)
            return 0;
        switch (code)
        {
        case 12: WriteTo<int32_t>(ptr, 3); return 1;
        case 13: WriteTo<int32_t>(ptr, 0); return 1;
        case 28: WriteTo<uint8_t>(ptr, 1); return 1;
        case 32: WriteTo<int64_t>(ptr, 2); return 1;
        default: return 0;
        }
    }
    if (tag == kInfoTag)
    {
        // The sizes match what the query branch writes for the same code, such as 8 bytes for code
        // 32. The flag is true for 13 and 32, the two codes the notify branch accepts.
        MessageInfo info {};
        switch (code)
        {
        case 12: info = {4, false}; break;
        case 13: info = {4, true}; break;
        case 22:
        case 28: info = {1, false}; break;
        case 32: info = {8, true}; break;
        default: return 0;
        }
        if (ptr != nullptr)
            WriteTo<MessageInfo>(ptr, info);
        return 1;
    }
    if (tag == kNotifyTag)
    {
        // Here value is the payload's size in bytes; any size but 4 falls through to the answer 0,
        // so the copy below never reads a shorter payload.
        if (code == 13 && ptr != nullptr && value == 4)
        {
            int32_t mode = 0;
            std::memcpy(&mode, ptr, sizeof(mode));
            const char* name = mode == 2 ? "compact" : mode == 1 ? "big" : "not embedded";
            std::cout << "Set the plugin to " << name << " view" << std::endl;
            mViewModeReceived = true;
            return 1;
        }
        if (code == 32 && ptr != nullptr && value == 8)
        {
            int64_t version = 0;
            std::memcpy(&version, ptr, sizeof(version));
            std::cout << "Current host version is: " << version << std::endl;
            return 1;
        }
    }
    return 0;
}

void NKSHostNotifier::SetVst2Channel(Vst2Abi::AEffect* effect, Vst2Abi::audioMasterCallback hostCallback)
{
    mVst2Effect = effect;
    // Without an effect the callback is dropped too, so both are cleared together.
    mVst2HostCallback = effect ? hostCallback : nullptr;
}

void NKSHostNotifier::SetVst3HostInterface(INKSHostInterface* hostInterface)
{
    mVst3HostInterface = hostInterface;
}

IPtr<INKSHostInterface> NKSHostNotifier::QueryHostInterface(FUnknown* hostContext)
{
    if (hostContext == nullptr)
        return nullptr;
    INKSHostInterface* found = nullptr;
    if (hostContext->queryInterface(INKSHostInterface::iid, reinterpret_cast<void**>(&found)) != kResultOk ||
        found == nullptr)
        return nullptr;
    // queryInterface already added a reference; owned takes it over without adding a second, which
    // would leak the interface.
    return owned(found);
}
} // namespace WrapperLib
