#include "fennick/src/vst2/CFakeHostVST2.h"

#include "basictools/CLog.h"
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/HostedStateBlob.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Vst2Abi;

namespace
{
constexpr const char* kHostName = "Velmora Fennick";
constexpr VstInt32 kAudioMasterIdle = 3;
constexpr VstInt32 kAudioMasterGetSampleRate = 16;
constexpr VstInt32 kAudioMasterGetVendorString = 32;
using EntryProc = AEffect* (*)(audioMasterCallback);
} // namespace

CFakeHostVST2::CFakeHostVST2(Fennick_Parameters* model, const std::string& path) : IFakeHost(model)
{
    CLOG("bundle", LogLevel::Info, "HOST> Load library...");
    if (path.empty() || path.front() != '/' || !(mModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)))
    {
        CLOG("process", LogLevel::Notice, "Library not found - Path = ", path);
        return;
    }
    CLOG("process", LogLevel::Notice, "Loaded.");
    EntryProc entry = nullptr;
    for (const char* name : {"VSTPluginMain", "main", "main_macho"})
        if ((entry = reinterpret_cast<EntryProc>(dlsym(mModule, name))))
            break;
    if (!entry)
    {
        CLOG("bundle", LogLevel::Error, "VST Plugin main entry not found (", path, ")");
        return;
    }
    CLOG("bundle", LogLevel::Debug, "HOST> Create effect in progress...");
    mEffect = entry(&CFakeHostVST2::staticHostCallback);
    if (mEffect)
        CLOG("bundle", LogLevel::Notice, "Audio Effect ok");
    else
        CLOG("bundle", LogLevel::Error, "Failed to create effect instance (", path, ")");
}

CFakeHostVST2::~CFakeHostVST2()
{
    CLOG("bundle", LogLevel::Info, "HOST> Unload library...");
    if (mOpen)
        Quit();
    mEffect = nullptr;
    if (mModule)
        dlclose(mModule);
}

VstIntPtr CFakeHostVST2::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return mEffect && mEffect->dispatcher ? mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt) : 0;
}

void CFakeHostVST2::Init()
{
    if (!mEffect)
        return;
    CLOG("bundle", LogLevel::Debug, "HOST> Create effect done");
    mEffect->user = this;
    Dispatch(effOpen);
    Dispatch(effMainsChanged, 0, 1);
    mOpen = true;
    Dispatch(effSetProgram, 0, 0);
    mEvent = {};
    mEvents = {};
}

void CFakeHostVST2::Setup()
{
    if (!mEffect)
        return;
    float rate = 44100.0f;
    if (AAX_IController* controller = mDataModel->Controller())
        controller->GetSampleRate(&rate);
    else
        CLOG("warning", LogLevel::Notice, " Setup hard-coded to 44100");
    mTimeInfo.sampleRate = rate;
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    Dispatch(effMainsChanged, 0, 1);
}

void CFakeHostVST2::Quit()
{
    if (!mEffect || !mOpen)
        return;
    CLOG("fakehost", LogLevel::Info, "CFakeHostVST2::Quit");
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effClose);
    mOpen = false;
}

std::string CFakeHostVST2::GetVendorName()
{
    char text[kVstMaxVendorStrLen + 1] = {};
    Dispatch(effGetVendorString, 0, 0, text);
    text[kVstMaxVendorStrLen] = '\0';
    return text;
}

std::string CFakeHostVST2::GetVersionString()
{
    auto version = static_cast<uint32_t>(Dispatch(effGetVendorVersion));
    CLOG("fakehost", LogLevel::Debug, "Vendor version = _", version, "_");
    if (version == 0)
        return {};
    std::vector<uint32_t> bytes;
    for (; version != 0; version >>= 8)
        bytes.push_back(version & 0xFF);
    std::string text = "V";
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        text += std::to_string(*it) + (it + 1 == bytes.rend() ? "" : ".");
    return text;
}

int32_t CFakeHostVST2::GetUniqueID()
{
    return mEffect ? mEffect->uniqueID : -1;
}

int32_t CFakeHostVST2::GetParameterCount()
{
    return mEffect ? mEffect->numParams : -1;
}

bool CFakeHostVST2::GetParameterInfo(int32_t index, std::string& outName, float& outValue, bool& outAutomatable)
{
    if (!mEffect || index < 0 || index >= GetParameterCount())
    {
        if (mEffect)
            CLOG("fakehost", LogLevel::Error, "Bad access to parameters info", " inID ", index, " GetParameterCount() ",
                 GetParameterCount());
        return false;
    }
    char name[256] = {};
    Dispatch(effGetParamName, index, 0, name);
    name[255] = '\0';
    outName = name;
    outValue = mEffect->getParameter ? mEffect->getParameter(mEffect, index) : 0.0f;
    outAutomatable = true;
    return true;
}

void CFakeHostVST2::AddInputChangeForProcessing(int32_t id, double value)
{
    CLOG("process", LogLevel::Debug, "VST2> AddInputChangeForProcessing... ", id, " ", value);
    if (mEffect && mEffect->setParameter && id >= 0 && id < mEffect->numParams)
        mEffect->setParameter(mEffect, id, static_cast<float>(value));
}

void CFakeHostVST2::Process(Fennick_AlgorithmContext* context)
{
    if (!mEffect || !mEffect->processReplacing || !context->mBufferLength || !context->mOutputs)
        return;
    mRenderContext.store(context, std::memory_order_release);
    mTimeInfo.flags = 0x2600;
    if (context->mSampleRate)
        mTimeInfo.sampleRate = *context->mSampleRate;
    if (AAX_ITransport* transport = context->mTransportNode ? context->mTransportNode->GetTransport() : nullptr)
    {
        int64_t location = 0, ticks = 0;
        transport->GetCurrentNativeSampleLocation(&location);
        mTimeInfo.samplePos = static_cast<double>(location);
        transport->GetCurrentTempo(&mTimeInfo.tempo);
        transport->GetCurrentMeter(&mTimeInfo.timeSigNumerator, &mTimeInfo.timeSigDenominator);
        transport->GetCurrentTickPosition(&ticks);
        mTimeInfo.ppqPos = static_cast<double>(ticks) / 960000.0;
        bool playing = false;
        transport->IsTransportPlaying(&playing);
        if (playing)
            mTimeInfo.flags |= kVstTransportPlaying;
    }
    if (AAX_CMidiStream* stream = context->mMIDIInput ? context->mMIDIInput->GetNodeBuffer() : nullptr)
        for (uint32_t i = 0; stream->mBuffer && i < stream->mBufferSize; ++i)
        {
            const AAX_CMidiPacket& packet = stream->mBuffer[i];
            // Channel messages only, data bytes masked to 7 bits.
            if (packet.mLength == 0 || packet.mData[0] < 0x80 || packet.mData[0] >= 0xF0)
                continue;
            mEvent = {};
            mEvent.type = kVstMidiType;
            mEvent.byteSize = static_cast<VstInt32>(sizeof mEvent);
            mEvent.deltaFrames = static_cast<VstInt32>(packet.mTimestamp);
            mEvent.flags = packet.mIsImmediate ? 1 : 0;
            mEvent.midiData[0] = static_cast<char>(packet.mData[0]);
            for (uint32_t b = 1; b < std::min<uint32_t>(packet.mLength, 3); ++b)
                mEvent.midiData[b] = static_cast<char>(packet.mData[b] & 0x7F);
            mEvents.numEvents = 1;
            mEvents.events[0] = reinterpret_cast<VstEvent*>(&mEvent);
            Dispatch(effProcessEvents, 0, 0, &mEvents);
        }
    mEffect->processReplacing(mEffect, context->mInputs, context->mOutputs, *context->mBufferLength);
    mRenderContext.store(nullptr, std::memory_order_release);
}

void CFakeHostVST2::CreateGUI(AAX_IViewContainer*)
{
    CLOG("gui", LogLevel::Debug, "CFakeHostVST2::CreateGUI: no editor view in this build");
}

bool CFakeHostVST2::GetState(int32_t* ioSize, void* data)
{
    if (!ioSize)
        return false;
    if (!mEffect)
    {
        if (!data)
            *ioSize = 0;
        return !data;
    }
    void* chunk = nullptr;
    const VstIntPtr length = Dispatch(effGetChunk, 0, 0, &chunk);
    const auto size = length >= 0 ? fennick::HostedStateSize(static_cast<uint64_t>(length)) : std::nullopt;
    if (!size || (length > 0 && !chunk))
        return false;
    if (!data)
    {
        *ioSize = *size;
        return true;
    }
    if (*ioSize < *size)
        return false;
    if (length > 0)
        std::memcpy(data, chunk, static_cast<size_t>(length));
    *ioSize = *size;
    return true;
}

bool CFakeHostVST2::SetState(int32_t size, const void* data)
{
    if (!data || size < fennick::kHostedStateOverhead)
        return false;
    if (mEffect)
        Dispatch(effSetChunk, 0, size - fennick::kHostedStateOverhead, const_cast<void*>(data));
    return true;
}

VstIntPtr CFakeHostVST2::staticHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case kAudioMasterGetVendorString:
    case audioMasterGetProductString:
        if (ptr)
        {
            std::strncpy(static_cast<char*>(ptr), kHostName, kVstMaxVendorStrLen - 1);
            static_cast<char*>(ptr)[kVstMaxVendorStrLen - 1] = '\0';
        }
        return 1;
    case kAudioMasterIdle:
        return 1;
    default:
        if (effect && effect->user)
            return static_cast<CFakeHostVST2*>(effect->user)->HostCallback(opcode, index, value, ptr, opt);
        return 0;
    }
}

VstIntPtr CFakeHostVST2::HostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
    case audioMasterAutomate:
        CLOG("fakehost", LogLevel::Debug, "Plugin asked us to automate parameter ", index, " ", opt);
        mDataModel->SetParameterNormalizedValue(std::to_string(index).c_str(), opt);
        return 0;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(&mTimeInfo);
    case audioMasterProcessEvents:
    {
        Fennick_AlgorithmContext* context = mRenderContext.load(std::memory_order_acquire);
        auto* events = static_cast<VstEvents*>(ptr);
        if (!context || !context->mMIDIOutput || !events)
            return 0;
        for (VstInt32 i = 0; i < events->numEvents; ++i)
        {
            const VstEvent* e = events->events[i];
            if (!e || e->type != kVstMidiType)
                continue;
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
            AAX_CMidiPacket packet{static_cast<uint32_t>(std::max(midi->deltaFrames, 0)), 3, {}, false};
            std::memcpy(packet.mData, midi->midiData, 3);
            context->mMIDIOutput->PostMIDIPacket(&packet);
        }
        return 0;
    }
    case audioMasterSizeWindow:
        CLOG("fakehost", LogLevel::Info, "VST2 - staticHostCallback - audioMasterSizeWindow ", "index ", index,
             " value ", value);
        return 1;
    case kAudioMasterGetSampleRate:
        CLOG("fakehost", LogLevel::Warning, "VST2 - audioMasterGetSampleRate ");
        return static_cast<VstIntPtr>(mTimeInfo.sampleRate);
    default:
        CLOG("fakehost", LogLevel::Debug, "VST2 - staticHostCallback - .. opcode = ", opcode);
        return 0;
    }
}
