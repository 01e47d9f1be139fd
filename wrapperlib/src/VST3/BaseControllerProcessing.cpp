// The audio entry of the controller and the creation of its engine.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

namespace WrapperLib
{
using namespace Steinberg;

const char* const BaseController::kUnsupportedSampleRateTitle = "Unsupported Sample Rate";

namespace
{
constexpr float kClipStart = 2.5118864f;
constexpr float kClipEnd = 5.4502573f;
constexpr float kClipCeiling = 3.9810717f;

inline float SoftClip(float x)
{
    const float magnitude = std::fabs(x);
    if (!(magnitude > kClipStart))
        return x;
    const float s = x >= 0.0f ? 1.0f : -1.0f;
    if (magnitude < kClipEnd)
        return (1.8548568f - 0.17016234f * s * x) * x - 1.0736517f * s;
    return s * kClipCeiling;
}

int CountSpeakers(Vst::SpeakerArrangement arrangement)
{
    return std::popcount(static_cast<uint64_t>(arrangement));
}

// Puts the host's input pointers back when the block ends, whatever path it takes.
struct InputPointerGuard
{
    Vst::AudioBusBuffers* bus = nullptr;
    Vst::Sample32** hostPointers = nullptr;
    std::array<float*, 2>* own = nullptr;
    ~InputPointerGuard()
    {
        if (bus != nullptr)
            bus->channelBuffers32 = hostPointers;
        if (own != nullptr)
            own->fill(nullptr);
    }
};
} // namespace

float SoftClipSample(float x)
{
    return SoftClip(x);
}

// ---------------------------------------------------------------------------------------------------------
bool BaseController::InitProcessing()
{
    bool result = true;
    RemoveAllBusses();
    addAudioOutput(USTRING("Stereo Out"), Vst::SpeakerArr::kStereo);
    addEventInput(USTRING("Midi In"), 16);

    mEngine = std::make_unique<ControllerEngine>();
    const auto start = std::chrono::steady_clock::now();
    const std::string library = FindEngineLibrary();
    if (library.empty() || !mEngine->Load(library, mPerformance))
    {
        CLOG("init", LogLevel::Error, "mPlugInsManager->LoadPlugInsFactories() failed: BaseController:", __LINE__,
             " [ Velmora::WrapperLib::BaseController::InitProcessing ] ");
        result = false;
    }
    else
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        CLOG("init", LogLevel::Info, "Audio Engine Creation ", ms, " ms");
    }

    mEngine->LockForControl();
    if (InstrumentParamDesc* desc =
            InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(mSlots[0].mInstrumentId))
        mEngine->BindParameters(*desc);
    if (const Processor::Info_V6* info = mEngine->GetInfo())
    {
        mMinSampleRate = info->mMinSampleRate;
        mMaxSampleRate = info->mMaxSampleRate;
        if (info->mInputNumber != 0)
            addAudioInput(USTRING("Stereo In"), Vst::SpeakerArr::kStereo);
        if (info->mSideChainInputNumber != 0)
        {
            const bool main = IsVst2WrapperHost() || (IsStandaloneHost() && info->mInputNumber == 0);
            addAudioInput(USTRING("Sidechain"), IsFennickHost() ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo,
                          main ? Vst::kMain : Vst::kAux);
        }
        if (info->mMidiOutputInProcessData)
            addEventOutput(USTRING("Midi Out"), 0);
    }
    mEngine->UnlockForControl();
    return result;
}

std::string BaseController::FindEngineLibrary()
{
    const ProcessorDescriptor* main = ProcessorDescriptors::GetInstance()->FindMainProcessor();
    if (main == nullptr)
    {
        CLOG("init", LogLevel::Error, "[Engine] the instrument description declares no main processor");
        return std::string();
    }
    std::string file = main->mType;
    std::replace(file.begin(), file.end(), '\\', '/');
    while (file.rfind("./", 0) == 0)
        file = file.substr(2);
    std::string path;
    if (!Velmora::Resources::GetInstance()->FindLibrary(file, path, true))
        return std::string();
    return path;
}

bool BaseController::SendValuesToEngines(uint32_t slot)
{
    if (!mEngine || !mEngine->HasHandler() || slot != 0)
        return true;
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(mSlots[0].mInstrumentId);
    if (desc == nullptr)
        return true;
    bool ok = true;
    PlugInHandler* handler = mEngine->GetHandler();
    const SlotView view = GetLiveSlotView(0);
    for (size_t i = 0; i < desc->mVstParamDescriptors.size(); ++i)
    {
        const ParamDescriptor& descriptor = desc->mVstParamDescriptors[i];
        if (descriptor.mEngineParamIndex < 0)
            continue;
        if (const BaseParameter* parameter = FindParameter(static_cast<ParamId>(i), view))
            if (parameter->GetValue().IsFloat())
                ok = handler->SetParameterValue(descriptor, parameter->GetValue().GetFloat()) && ok;
    }
    for (size_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
    {
        const ParamDescriptor& descriptor = desc->mInternalParamDescriptors[i];
        if (descriptor.mEngineParamIndex < 0)
            continue;
        if (const BaseParameter* parameter = FindParameter(MakeParamId(0, static_cast<uint32_t>(i), true), view))
            if (parameter->GetValue().IsFloat())
                ok = handler->SetParameterValue(descriptor, parameter->GetValue().GetFloat()) && ok;
    }
    return ok;
}

void BaseController::LockEngineSlot(uint32_t)
{
    if (mEngine)
        mEngine->LockForControl();
}

void BaseController::UnlockEngineSlot(uint32_t)
{
    if (mEngine)
        mEngine->UnlockForControl();
}

void BaseController::CompleteEngineSwaps()
{
    // Engine swaps need the plug-ins manager; until then nothing is ever pending.
    if (mMessageListener)
        mMessageListener->stopTimer(BaseControllerMessageListener::kEngineSwapTimer);
}

// ---------------------------------------------------------------------------------------------------------
std::string BaseController::UnsupportedSampleRateText() const
{
    return "This sample rate is not supported. Please select a sample rate between " +
           std::to_string(static_cast<int64_t>(mMinSampleRate)) + " Hz and " +
           std::to_string(static_cast<int64_t>(mMaxSampleRate)) + " Hz.";
}

void BaseController::CheckSampleRateAndComponents()
{
    if (mSampleRateSupported)
        return;
    const std::string text = UnsupportedSampleRateText();
    if (mGui != nullptr)
        mGui->ShowUnsupportedSampleRate(kUnsupportedSampleRateTitle, text);
    else
        CLOG("gui", LogLevel::Warning, kUnsupportedSampleRateTitle, " : ", text);
}

tresult PLUGIN_API BaseController::setupProcessing(Vst::ProcessSetup& setup)
{
    CLOG("init", LogLevel::Notice, "BaseController:", __LINE__, " [setupProcessing] ");
    tresult result = kResultOk;
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
    {
        CLOG("init", LogLevel::Error, "BaseController:", __LINE__, " [setupProcessing] ",
             "AudioEffect::setupProcessing failed ");
        result = kResultFalse;
    }
    else
    {
        mProcessSetup = setup;
    }

    const float rate = static_cast<float>(setup.sampleRate);
    if (rate >= mMinSampleRate && rate <= mMaxSampleRate)
    {
        mSampleRateSupported = true;
        if (mGui != nullptr)
            mGui->HideUnsupportedSampleRate(kUnsupportedSampleRateTitle);
    }
    else if (mSampleRateSupported)
    {
        mSampleRateSupported = false;
        PostControllerMessage(BaseControllerMessageListener::kCheckSampleRate, 3, 0.0f);
    }
    const float working = std::clamp(rate, mMinSampleRate, mMaxSampleRate);

    if (mEngine)
        mEngine->SetUp(working);
    else
        CLOG("init", LogLevel::Error, "No plugin mixer at this stage ");

    const size_t maxBlock = static_cast<size_t>(std::max<int32>(setup.maxSamplesPerBlock, 0));
    for (auto& scratch : mInPlaceScratch)
        scratch.assign(maxBlock, 0.0f);
    mFastFadeStep = 200.0f / working;
    mSlowFadeStep = 0.5f / working;
    return result;
}

tresult PLUGIN_API BaseController::setActive(TBool state)
{
    if (state && IsFennickHost() && mPanicParamId != kNoParamId)
    {
        SetParamValue(ChangeSource::Internal, mPanicParamId, ParamValue(1.0f));
        SetParamValue(ChangeSource::Internal, mPanicParamId, ParamValue(0.0f));
    }
    return kResultOk;
}

tresult PLUGIN_API BaseController::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                      Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns != 0 && (inputs == nullptr || inputs[0] == 0 || CountSpeakers(inputs[0]) != 2))
        return kResultFalse;
    if (numOuts == 0)
        return kResultOk;
    if (outputs != nullptr && outputs[0] != 0 && CountSpeakers(outputs[0]) == 2)
        return kResultOk;
    return kResultFalse;
}

uint32 PLUGIN_API BaseController::getLatencySamples()
{
    if (!mEngine || !mEngine->HasHandler())
        return 0;
    Processor::IProcessor_V9* processor = mEngine->GetHandler()->GetProcessor();
    const Processor::Info_V6& info = mEngine->GetHandler()->GetInfo();
    if (processor != nullptr && info.mVersion > 3)
        return static_cast<uint32>(processor->GetLatency());
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
tresult PLUGIN_API BaseController::process(Vst::ProcessData& data)
{
    mAudioStarted.exchange(true);
    InputPointerGuard guard;
    guard.own = &mInPlaceChannels;

    const int32 numSamples = data.numSamples;
    const bool scratchTooSmall = numSamples > 0 && static_cast<size_t>(numSamples) > mInPlaceScratch[0].size();
    bool skipEngine = false;
    if (data.numInputs > 0 && data.inputs != nullptr && data.inputs[0].numChannels <= 2 && data.numOutputs > 0 &&
        data.outputs != nullptr && numSamples > 0)
    {
        Vst::AudioBusBuffers& in = data.inputs[0];
        Vst::AudioBusBuffers& out = data.outputs[0];
        const int32 channels = std::min(in.numChannels, out.numChannels);
        bool copied = false;
        for (int32 c = 0; c < channels; ++c)
        {
            float* source = in.channelBuffers32 ? in.channelBuffers32[c] : nullptr;
            mInPlaceChannels[static_cast<size_t>(c)] = source;
            if (source != nullptr && out.channelBuffers32 != nullptr && source == out.channelBuffers32[c])
            {
                if (scratchTooSmall)
                {
                    // A block above the announced maximum cannot be copied: render the fallback instead.
                    skipEngine = true;
                    mOversizeBlockSeen.store(true, std::memory_order_relaxed);
                    continue;
                }
                std::memcpy(mInPlaceScratch[static_cast<size_t>(c)].data(), source,
                            sizeof(float) * static_cast<size_t>(numSamples));
                mInPlaceChannels[static_cast<size_t>(c)] = mInPlaceScratch[static_cast<size_t>(c)].data();
                copied = true;
            }
        }
        if (copied && !skipEngine)
        {
            guard.bus = &in;
            guard.hostPointers = in.channelBuffers32;
            in.channelBuffers32 = mInPlaceChannels.data();
        }
    }

    tresult result = kResultOk;
    bool scanNotes = true;
    try
    {
        if (numSamples < 1 || data.numOutputs < 1)
        {
            // Parameter-only block: the engine takes the host's changes without rendering.
            if (data.inputParameterChanges != nullptr && mEngine && mEngine->HasHandler())
                mEngine->ProcessParametersOnly(
                    data, InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(mSlots[0].mInstrumentId));
        }
        else if (mEngine)
        {
            bool ran = false;
            if (!mApplyingPresetData && !skipEngine)
            {
                InstrumentParamDesc* desc =
                    InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(mSlots[0].mInstrumentId);
                ran = mEngine->Process(data, desc);
            }
            mEnginesRan.store(ran, std::memory_order_relaxed);
            if (!ran || !mIsInitialized || !mSampleRateSupported)
            {
                for (int32 b = 0; b < data.numOutputs; ++b)
                {
                    Vst::AudioBusBuffers& bus = data.outputs[b];
                    if (bus.channelBuffers32 == nullptr)
                        continue;
                    for (int32 c = 0; c < bus.numChannels; ++c)
                        if (float* channel = bus.channelBuffers32[c])
                            std::fill(channel, channel + numSamples, 0.0f);
                }
            }
        }
    }
    catch (const std::exception&)
    {
        mProcessErrors.fetch_add(1, std::memory_order_relaxed);
        result = kResultFalse;
        scanNotes = false;
    }
    catch (...)
    {
        mProcessUnknownError.store(true, std::memory_order_relaxed);
        result = kResultFalse;
        scanNotes = false;
    }

    if (scanNotes && data.inputEvents != nullptr)
    {
        const int32 events = data.inputEvents->getEventCount();
        for (int32 i = 0; i < events; ++i)
        {
            Vst::Event event {};
            if (data.inputEvents->getEvent(i, event) != kResultOk)
                continue;
            if (event.type == Vst::Event::kNoteOnEvent || event.type == Vst::Event::kNoteOffEvent)
            {
                mNoteActivity.store(true, std::memory_order_release);
                break;
            }
        }
    }

    if (numSamples > 0)
        for (int32 b = 0; b < data.numOutputs && data.outputs != nullptr; ++b)
        {
            Vst::AudioBusBuffers& bus = data.outputs[b];
            if (bus.channelBuffers32 == nullptr)
                continue;
            for (int32 c = 0; c < bus.numChannels; ++c)
                if (float* channel = bus.channelBuffers32[c])
                    for (int32 s = 0; s < numSamples; ++s)
                        channel[s] = SoftClip(channel[s]);
        }
    return result;
}

void BaseController::DrainAudioNotices()
{
    if (mNoteActivity.exchange(false, std::memory_order_acq_rel))
        if (const auto id = GetReservedParamId(ReservedIndex::MidiEvent, 0))
            SetParamValue(ChangeSource::Midi, *id, ParamValue(1.0f));
    if (mOversizeBlockSeen.exchange(false) && !mOversizeBlockLogged.exchange(true))
        CLOG("process", LogLevel::Error, "host block above the announced maximum block size: output silenced");
    if (const int errors = mProcessErrors.exchange(0))
        CLOG("internal", LogLevel::Error, "assert fail  => false\nat file : BaseController:", __LINE__,
             "\nError in BaseController process : ", errors, " block(s) failed");
    if (mProcessUnknownError.exchange(false))
        CLOG("internal", LogLevel::Error, "assert fail  => false\nat file : BaseController:", __LINE__,
             "\nUnknown error in BaseController process");
}

// ---------------------------------------------------------------------------------------------------------
tresult PLUGIN_API BaseController::setParamNormalized(Vst::ParamID id, Vst::ParamValue value)
{
    // Host automation; the controller-proxy routing and program changes come with the MIDI mapping code.
    if (std::isnan(value))
        return kResultOk;
    if (value < 0.0)
        return value == -1.0 ? kResultOk : kResultFalse;
    if (value > 1.0)
        return kResultFalse;
    try
    {
        if (static_cast<double>(GetParamFloatValue(id)) == value)
            return kResultOk;
        if (id == mEditedParamId)
            return kResultOk;
        Vst::Parameter* parameter = parameters.getParameterByIndex(static_cast<int32>(id));
        if (id >= static_cast<Vst::ParamID>(parameters.getParameterCount()) || parameter == nullptr)
            return kResultFalse;
        parameter->setNormalized(value);
        SetParamValue(ChangeSource::Host, id, ParamValue(static_cast<float>(value)));
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        CLOG("internal", LogLevel::Error, "assert fail  => false\nat file : BaseController:", __LINE__, "\n",
             error.what());
    }
    catch (...)
    {
        CLOG("internal", LogLevel::Error, "assert fail  => false\nat file : BaseController:", __LINE__, "\n");
    }
    return kResultFalse;
}

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID id)
{
    const float value = GetParamFloatValue(id);
    return value < 0.0f ? 0.0 : static_cast<double>(value);
}
} // namespace WrapperLib
