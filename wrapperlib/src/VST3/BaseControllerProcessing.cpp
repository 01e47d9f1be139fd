// The audio entry of the controller and the creation of its engine.
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Preset/AudioPreviewPlayer.h"
#include "wrapperlib/src/VST3/ModuleEntry.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"

#include "basictools/CheckAssertion.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsMixer.h"
#include "wrapperlib/src/VelmoraProcessor/PrePlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessorLibraryLoader.h"
#include "wrapperlib/src/VST3/MessageThreadLock.h"
#include "wrapperlib/src/actions/ParamReseter.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

namespace WrapperLib
{
using namespace Steinberg;

const char* const BaseController::kUnsupportedSampleRateTitle = "Unsupported Sample Rate";

namespace
{
constexpr float kClipStart = 2.5118864f;
constexpr float kClipEnd = 5.4502573f;
constexpr float kClipCeiling = 3.9810717f;
// Events of one host block that a long block hands on to its stretches.
constexpr int32 kMaxSlicedEvents = 8192;

// The last engine record a slot's handler gave, for buses-only starts of the same library file.
struct EngineRecordMemo
{
    std::string library;
    std::filesystem::file_time_type written {};
    std::uintmax_t size = 0;
    Processor::Info_V6 record;
};

std::mutex sEngineRecordMutex;
std::optional<EngineRecordMemo> sEngineRecord;

bool LibraryStamp(const std::string& library, std::filesystem::file_time_type& written, std::uintmax_t& size)
{
    std::error_code error;
    written = std::filesystem::last_write_time(library, error);
    if (error)
        return false;
    size = std::filesystem::file_size(library, error);
    return !error;
}

void RememberEngineRecord(const std::string& library, const Processor::Info_V6& record)
{
    EngineRecordMemo memo;
    if (library.empty() || !LibraryStamp(library, memo.written, memo.size))
        return;
    memo.library = library;
    memo.record = record;
    const std::lock_guard<std::mutex> lock(sEngineRecordMutex);
    sEngineRecord = std::move(memo);
}

std::optional<Processor::Info_V6> RememberedEngineRecord(const std::string& library)
{
    std::filesystem::file_time_type written {};
    std::uintmax_t size = 0;
    if (!LibraryStamp(library, written, size))
        return std::nullopt;
    const std::lock_guard<std::mutex> lock(sEngineRecordMutex);
    if (!sEngineRecord || sEngineRecord->library != library || sEngineRecord->written != written ||
        sEngineRecord->size != size)
        return std::nullopt;
    return sEngineRecord->record;
}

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
void BaseController::ReleaseEngines()
{
    mParts.DropEngineStage();
}

void BaseController::FollowEngineProgramChange(int32_t channel, int32_t program, bool taken)
{
    if (taken)
        FollowEngineProgram(channel, program);
    else
        ApplyMidiProgramChange(channel, program);
}

void BaseController::FollowEnginePrograms()
{
    const int32_t untold = mUntoldProgram.exchange(-1);
    if (untold >= 0)
        FollowEngineProgram(untold / 128, untold % 128);
    SettleProgramHandOver();
    PrepareEnginePrograms();
}

void BaseController::SetAudioOutputMidi(IOutputMidiAudioSide* manager)
{
    if (ControllerEngineHosting* hosting = mParts.Hosting())
        hosting->SetOutputMidi(manager);
}

void BaseController::AddBuses(const Processor::Info_V6* engine)
{
    RemoveAllBusses();
    addAudioOutput(USTRING("Stereo Out"), Vst::SpeakerArr::kStereo);
    addEventInput(USTRING("Midi In"), 16);
    if (engine == nullptr)
        return;
    if (engine->mInputNumber != 0)
        addAudioInput(USTRING("Stereo In"), Vst::SpeakerArr::kStereo);
    if (engine->mSideChainInputNumber != 0)
    {
        const bool main = IsVst2WrapperHost() || (IsStandaloneHost() && engine->mInputNumber == 0);
        addAudioInput(USTRING("Sidechain"), IsFennickHost() ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo,
                      main ? Vst::kMain : Vst::kAux);
    }
    if (engine->mMidiOutputInProcessData)
        addEventOutput(USTRING("Midi Out"), 0);
}

bool BaseController::ResolveLibrary(const std::string& type, std::string& outPath)
{
    // The main processor's library comes from the plug-in's own folders (never the working folder).
    const ProcessorDescriptor* main = ProcessorDescriptors::GetInstance()->FindMainProcessor();
    if (main != nullptr && main->mType == type)
        outPath = FindEngineLibrary();
    else if (!Velmora::Resources::GetInstance()->FindLibrary(type, outPath, true))
        outPath.clear();
    return !outPath.empty();
}

bool BaseController::AddBusesFromEngineRecord()
{
    // The record a slot's handler reads once initialised, from a handler of its own: no slot, no parameters.
    const ProcessorDescriptor* main = ProcessorDescriptors::GetInstance()->FindMainProcessor();
    std::string path;
    if (main == nullptr || !ResolveLibrary(main->mType, path))
    {
        CLOG("init", LogLevel::Error, "no engine library for the buses");
        return false;
    }
    if (const std::optional<Processor::Info_V6> remembered = RememberedEngineRecord(path))
    {
        mMinSampleRate = remembered->mMinSampleRate;
        mMaxSampleRate = remembered->mMaxSampleRate;
        AddBuses(&*remembered);
        return true;
    }
    Velmora::DynamicLibrary library;
    ProcessorFactories factories = LoadProcessorLibrary(library, path);
    if (!factories.mProcessorFactory)
        return false;
    bool read = false;
    {
        std::unique_ptr<PrePlugInHandler> preProcessor;
        const std::string name = factories.mProcessorFactory->GetProductNameText();
        std::unique_ptr<PlugInHandler> handler = CreatePlugInHandler(name, PlugInsManager::kProductId, factories,
                                                                     preProcessor, nullptr);
        try
        {
            // A plain handler reads the description without learning the parameters.
            if (handler != nullptr)
                read = factories.mPreProcessorFactory ? handler->Initialize(false)
                                                      : handler->ReadDescriptionOnly(false);
        }
        catch (const std::exception& error)
        {
            CLOG("internal", LogLevel::Error, "engine initialisation raised: ", error.what());
        }
        if (read)
        {
            const Processor::Info_V6& info = handler->GetInfo();
            mMinSampleRate = info.mMinSampleRate;
            mMaxSampleRate = info.mMaxSampleRate;
            AddBuses(&info);
            RememberEngineRecord(path, info);
        }
    }
    // The factories go before the library that made them.
    factories = ProcessorFactories();
    if (!read)
        CLOG("init", LogLevel::Error, "could not init the engine for its buses");
    return read;
}

void BaseController::SetAudioPreviewPlaying(bool play)
{
    if (mPreviewStreamer != nullptr)
        mPreviewStreamer->SetPlaying(play);
}

void BaseController::ReleasePreviewStreams()
{
    if ((mPreviewStreamer == nullptr || mPreviewStreamer->ReleaseStreams()) && mMessageListener != nullptr)
        mMessageListener->stopTimer(BaseControllerMessageListener::kPreviewTimer);
}

bool BaseController::InitProcessing()
{
    AddBuses(nullptr);
    ReleaseEngines();
    // The new engines have no programs gathered yet.
    mEngineProgramsPrepared.store(false);
    if (UsesAudioPreview() && mPreviewStreamer == nullptr)
        mPreviewStreamer = std::make_unique<JuceVelmoraLib::AudioPreviewPlayer>();
    mParts.mEngines.ResetStates();
    SlotRecord& main = mParts.mRegistry.Slots()[0];
    if (main.mPolyLimiter)
        main.mPolyLimiter->SetInstrument(mProductInstrumentId, 0);

    // What slot 0's actions set in answer to a host edit the engine side sets, in the host's own block: the
    // controller hears of a host's edit late (a host tells it when it shows the value, and the edit waits for the
    // message thread), after later edits have reached the engine.
    ControllerEngineHosting::StartSettings settings;
    settings.mFollowUps = std::make_unique<HostEditFollowUps>();
    for (const auto& action : main.mActions)
        if (auto* reseter = dynamic_cast<ParamReseter*>(action.get()))
            reseter->HandHostEditsTo(*settings.mFollowUps);
    settings.mPerformance = mPerformance;
    settings.mCache = main.mEngineCache.get();
    settings.mMappingView = mParts.mMappingMgr ? &mParts.mMappingMgr->GetAudioView() : nullptr;
    settings.mLoadReportId =
        mParts.mParams.GetReservedInternalParamId(ReservedInternalIndex::Cpu, 0).value_or(kNoParamId);
    settings.mInstrumentId = main.mInstrumentId;
    return mParts
        .MakeEngineStage(
            mFaces, CurrentManagers(),
            [this](const std::string& type, std::string& outPath) { return ResolveLibrary(type, outPath); })
        .Start(std::move(settings), [this](PlugInHandler& handler) {
            const Processor::Info_V6& info = handler.GetInfo();
            mMinSampleRate = info.mMinSampleRate;
            mMaxSampleRate = info.mMaxSampleRate;
            AddBuses(&info);
            if (const ProcessorDescriptor* engine = ProcessorDescriptors::GetInstance()->FindMainProcessor())
            {
                std::string library;
                if (ResolveLibrary(engine->mType, library))
                    RememberEngineRecord(library, info);
            }
            mParts.mSlots.SyncIgnoredOnLoadValues(0, handler);
        });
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
    // The host is asked to restart whatever the GUI shows.
    if (componentHandler != nullptr)
        componentHandler->restartComponent(Vst::kLatencyChanged);
    const std::string text = UnsupportedSampleRateText();
    if (ShowUnsupportedSampleRatePopup(text))
        return;
    if (mGui != nullptr)
        mGui->ShowUnsupportedSampleRate(kUnsupportedSampleRateTitle, text);
    else
        CLOG("gui", LogLevel::Warning, kUnsupportedSampleRateTitle, " : ", text);
}

tresult PLUGIN_API BaseController::setupProcessing(Vst::ProcessSetup& setup)
{
    FinishStart();
    // The engine slots are also changed by the swap timer on the message thread.
    const ScopedMessageThreadLock toolkitLock;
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
        mOfflineProcessing.store(setup.processMode == Vst::kOffline);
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

    if (ControllerEngineHosting* hosting = mParts.Hosting())
    {
        std::optional<uint32_t> fixedBlock;
        if (IsStandaloneHost() && setup.maxSamplesPerBlock >= 1 && setup.maxSamplesPerBlock <= 4095)
            fixedBlock = static_cast<uint32_t>(setup.maxSamplesPerBlock);
        hosting->SetUpProcessing(working, fixedBlock);
        mParts.mSlots.ReadMultiCoreSwitch();
        try
        {
            mParts.mSlots.BindStreams(mParts.mRegistry.Slots()[0].mInstrumentId, 0);
            for (uint32_t slot = 1; slot < hosting->PlugIns().GetSlotCount(); ++slot)
                if (mParts.mRegistry.Slots()[slot].mInstrumentId != 0)
                    mParts.mSlots.BindStreams(mParts.mRegistry.Slots()[slot].mInstrumentId, slot);
        }
        catch (const std::exception& error)
        {
            LogAssertFailure("internal", "false", SourceFileName(__FILE__), __LINE__, error.what());
        }
    }
    else
    {
        CLOG("init", LogLevel::Error, "No plugin mixer at this stage ");
    }

    const size_t maxBlock = static_cast<size_t>(std::max<int32>(setup.maxSamplesPerBlock, 0));
    for (auto& scratch : mInPlaceScratch)
        scratch.assign(maxBlock, 0.0f);
    // A host changes each parameter through one queue per block. Blocks longer than the mixer's, and every
    // block at its program changes, are cut into pieces.
    mBlockSlice.Prepare(kMaxSlicedEvents, mParts.mRegistry.HostParameters().Count() + 1);
    mParts.mEngines.GetMixContext().fastFadeStep = 200.0f / working;
    mParts.mEngines.GetMixContext().slowFadeStep = 0.5f / working;
    return result;
}

void BaseController::BeginPresetPopulation()
{
    if (auto* presets = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mParts.mOwnedPresetManager.get()))
        if (auto* browser = presets->FindPresetBrowserController())
            browser->BeginDelayedPopulation();
}

tresult PLUGIN_API BaseController::setComponentHandler(Vst::IComponentHandler* handler)
{
    const tresult result = SingleComponentEffect::setComponentHandler(handler);
    if (handler != nullptr && mIsInitialized)
    {
        const ScopedMessageThreadLock toolkitLock;
        BeginPresetPopulation();
    }
    return result;
}

tresult PLUGIN_API BaseController::setActive(TBool state)
{
    FinishStart();
    // The engines the first start loads bring static objects of their own.
    struct ExitStop
    {
        bool arm = false;
        ~ExitStop()
        {
            if (arm)
                ArmExitStop();
        }
    } exitStop;
    exitStop.arm = state != 0 && !std::exchange(mExitStopArmedByStart, true);
    const ScopedMessageThreadLock toolkitLock;
    if (mParts.Hosting())
    {
        mParts.Hosting()->Mixer().SetActive(state != 0);
        if (!state)
        {
            for (uint32_t slot = 0; slot < mParts.mEngines.GetStates().size(); ++slot)
            {
                mParts.mEngines.GetMixMarkers().crossfade[slot] = 0;
                mParts.mEngines.GetMixContext().state[slot] = 0;
                mParts.mEngines.GetMixContext().fadeKind[slot] = 0;
                mParts.mEngines.GetStates()[slot].mFadeState.exchange(FadeState::Playing);
                mParts.mEngines.GetStates()[slot].mResumeRequested.store(false);
                mParts.mEngines.GetStates()[slot].mSwapState.exchange(SwapState::ToCollect);
            }
            // The replaced engines are collected on the GUI thread.
            if (mMessageListener)
                mMessageListener->startTimer(BaseControllerMessageListener::kEngineSwapTimer, 10);
        }
    }
    if (state)
    {
        // The host's programs are ready before its first block.
        PrepareEnginePrograms();
        BeginPresetPopulation();
        // The font scan, ready for the first editor, starts once the instance's creation is over: a host's
        // describe and the creation's peak and time carry none of it.
        if (mMessageListener && !mMessageListener->isTimerRunning(BaseControllerMessageListener::kTypefaceListTimer))
            mMessageListener->startTimer(BaseControllerMessageListener::kTypefaceListTimer,
                                         BaseControllerMessageListener::kTypefaceListDelayMs);
    }
    if (state && IsFennickHost() && mPanicParamId != kNoParamId)
    {
        mParts.mParams.SetParamValue(ParamChangeSource::Internal, mPanicParamId, ParamValue(1.0f));
        mParts.mParams.SetParamValue(ParamChangeSource::Internal, mPanicParamId, ParamValue(0.0f));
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
    const ScopedMessageThreadLock toolkitLock;
    ControllerEngineHosting* hosting = mParts.Hosting();
    return hosting != nullptr ? hosting->LatencySamples() : 0;
}

// ---------------------------------------------------------------------------------------------------------
bool BaseController::RenderEngines(Vst::ProcessData& data)
{
    const int32 numSamples = data.numSamples;
    const auto stretch = static_cast<int32>(PlugInsMixer::kMaxBlock);
    if (numSamples <= stretch && mBlockProgramCount == 0)
    {
        mParts.mEngines.ApplyTransitions();
        mParts.mEngines.RequestFades();
        const bool ran = mParts.Hosting()->Mixer().Process(data, mParts.mEngines.GetMixContext());
        mParts.mEngines.AdvanceFades(static_cast<uint32_t>(numSamples));
        return ran;
    }
    bool anyRan = false;
    int32_t nextProgram = 0;
    for (int32 start = 0; start < numSamples;)
    {
        // The block's program changes fall between two stretches, at their own samples.
        while (nextProgram < mBlockProgramCount && mBlockPrograms[static_cast<size_t>(nextProgram)].mOffset <= start)
        {
            const BlockProgram& change = mBlockPrograms[static_cast<size_t>(nextProgram++)];
            SwitchEngineProgram(change.mChannel, change.mProgram);
        }
        int32 length = std::min(stretch, numSamples - start);
        if (nextProgram < mBlockProgramCount)
            length = std::min(length, mBlockPrograms[static_cast<size_t>(nextProgram)].mOffset - start);
        Vst::ProcessData& piece = mBlockSlice.Cut(data, start, length);
        start += length;
        mParts.mEngines.ApplyTransitions();
        mParts.mEngines.RequestFades();
        const bool ran = mParts.Hosting()->Mixer().Process(piece, mParts.mEngines.GetMixContext());
        mParts.mEngines.AdvanceFades(static_cast<uint32_t>(length));
        anyRan = anyRan || ran;
        if (!ran)
            for (int32 b = 0; b < piece.numOutputs; ++b)
                if (piece.outputs[b].channelBuffers32 != nullptr)
                    for (int32 c = 0; c < piece.outputs[b].numChannels; ++c)
                        if (float* channel = piece.outputs[b].channelBuffers32[c])
                            std::fill(channel, channel + length, 0.0f);
    }
    while (nextProgram < mBlockProgramCount)
    {
        const BlockProgram& change = mBlockPrograms[static_cast<size_t>(nextProgram++)];
        SwitchEngineProgram(change.mChannel, change.mProgram);
    }
    mBlockProgramCount = 0;
    if (mBlockSlice.TakeOverflow())
        mSliceOverflowSeen.store(true, std::memory_order_relaxed);
    return anyRan;
}

int32_t BaseController::CollectBlockPrograms(Vst::ProcessData& data)
{
    mBlockProgramCount = 0;
    // The controller's input channel filter, as the controller applies it (0: any channel).
    const int32_t globalChannel = std::atomic_ref<int32_t>(mMidiChannelIndex).load(std::memory_order_relaxed);
    const auto add = [&](int32_t offset, int32_t channel, int32_t program) {
        if (channel < 0 || channel > 15 || program < 0 || program > 127 ||
            (globalChannel != 0 && globalChannel != channel + 1) ||
            mBlockProgramCount == static_cast<int32_t>(mBlockPrograms.size()))
            return;
        mBlockPrograms[static_cast<size_t>(mBlockProgramCount++)] = {
            std::clamp(offset, 0, std::max(0, data.numSamples - 1)), channel, program};
    };
    const int32_t offered = mOfferedProgram.exchange(-1);
    bool offerInBlock = false;
    if (data.inputEvents != nullptr)
    {
        const int32 events = data.inputEvents->getEventCount();
        for (int32 i = 0; i < events; ++i)
        {
            Vst::Event event {};
            if (data.inputEvents->getEvent(i, event) == kResultOk && event.type == Vst::Event::kLegacyMIDICCOutEvent &&
                event.midiCCOut.controlNumber == Vst::kCtrlProgramChange)
                add(event.sampleOffset, event.midiCCOut.channel, event.midiCCOut.value);
        }
    }
    const int64_t first = mFirstProgramParamId.load();
    if (data.inputParameterChanges != nullptr && first >= 0)
    {
        // A host sends a parameter's value again now and then: only a program the channel does not play yet counts.
        std::array<int32_t, 16> playing = mEngineChannelPrograms;
        const int32 count = data.inputParameterChanges->getParameterCount();
        for (int32 i = 0; i < count; ++i)
        {
            Vst::IParamValueQueue* queue = data.inputParameterChanges->getParameterData(i);
            const int64_t channel = queue != nullptr ? static_cast<int64_t>(queue->getParameterId()) - first : -1;
            if (channel < 0 || channel > 15)
                continue;
            offerInBlock = offerInBlock || (offered >= 0 && offered / 128 == channel);
            for (int32 point = 0; point < queue->getPointCount(); ++point)
            {
                int32 offset = 0;
                Vst::ParamValue value = 0.0;
                if (queue->getPoint(point, offset, value) != kResultOk)
                    continue;
                const auto program = static_cast<int32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 127.0));
                if (playing[static_cast<size_t>(channel)] == program + 1)
                    continue;
                playing[static_cast<size_t>(channel)] = program + 1;
                add(offset, static_cast<int32_t>(channel), program);
            }
        }
    }
    // A switch that found the engine held goes first.
    if (mRetriedProgram >= 0)
    {
        add(0, mRetriedProgram / 128, mRetriedProgram % 128);
        mRetriedProgram = -1;
    }
    // The program the controller was given goes in at the block's start, unless the block brings it itself.
    if (offered >= 0 && !offerInBlock &&
        mEngineChannelPrograms[static_cast<size_t>(offered / 128)] != offered % 128 + 1)
    {
        add(0, offered / 128, offered % 128);
        std::rotate(mBlockPrograms.begin(), mBlockPrograms.begin() + mBlockProgramCount - 1,
                    mBlockPrograms.begin() + mBlockProgramCount);
    }
    std::stable_sort(mBlockPrograms.begin(), mBlockPrograms.begin() + mBlockProgramCount,
                     [](const BlockProgram& a, const BlockProgram& b) { return a.mOffset < b.mOffset; });
    return mBlockProgramCount;
}

void BaseController::SwitchEngineProgram(int32_t channel, int32_t program) noexcept
{
    bool taken = false;
    ControllerEngineHosting* hosting = mParts.Hosting();
    PlugInsManager* plugIns = hosting != nullptr ? &hosting->PlugIns() : nullptr;
    ProcessDataManager* processData = hosting != nullptr ? &hosting->ProcessData() : nullptr;
    const bool known = plugIns != nullptr && processData != nullptr && plugIns->HasProgram(program);
    if (known && !plugIns->TryLockSlotForAudio(0))
    {
        // The control side holds the engine for a moment (it plays nothing meanwhile): the next block switches.
        if (mProgramRetries++ < kProgramRetryBlocks)
        {
            mRetriedProgram = channel * 128 + program;
            return;
        }
    }
    else if (known)
    {
        if (const PlugInsManager::ProgramMirror* mirror = plugIns->TakeProgram(program))
        {
            processData->WriteMirroredValues(0, *mirror);
            // What the blocks so far followed up belongs to the program before.
            processData->SupersedeHostEditFollowUps();
            taken = true;
        }
        plugIns->UnlockSlotForAudio(0);
    }
    mProgramRetries = 0;
    mEngineChannelPrograms[static_cast<size_t>(channel)] = program + 1;
    if (processData == nullptr || !processData->QueueMidiProgramChange(channel, program, taken))
        if (taken)
            mUntoldProgram.store(channel * 128 + program);
}

void BaseController::PrepareEnginePrograms()
{
    // The host may start processing from another thread than its message thread; the drain tries again.
    const std::unique_lock<std::mutex> preparing(mEngineProgramsMutex, std::try_to_lock);
    if (!preparing.owns_lock() || mEngineProgramsPrepared.load())
        return;
    const int32_t instrument = mParts.mRegistry.Slots()[0].mInstrumentId;
    if (mFactoryPrograms.Empty() || mPresetManager == nullptr || !mParts.Hosting() || instrument == 0 ||
        mFirstProgramParamId.load() < 0)
        return;
    // The presets are read where the preset loader reads them: the shadow set must hold this instrument.
    if (mParts.mRegistry.Slots(true)[0].mInstrumentId != instrument)
    {
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::filesystem::path> paths;
    for (int program = 0; program < mFactoryPrograms.Count(); ++program)
        if (const FactoryProgram* preset = mFactoryPrograms.Find(program))
            paths.emplace_back(preset->mPath);
    int prepared = 0;
    if (!mPresetManager->WithPresetsInShadow(paths, [&](size_t program) {
            if (mParts.Hosting()->PlugIns().PrepareProgram(static_cast<int>(program), EngineSlotView {0, instrument},
                                                           true))
                ++prepared;
        }))
        return;
    mParts.Hosting()->PlugIns().PublishPrograms();
    mEngineProgramsPrepared.store(true);
    CLOG("preset", LogLevel::Notice, "programs: ", prepared, " of ", mFactoryPrograms.Count(),
         " ready for the engine in ",
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count(),
         " ms");
}

tresult PLUGIN_API BaseController::process(Vst::ProcessData& data)
{
    // The host's audio thread: lines logged from here go through the logger's fixed audio queue.
    const CLog::ScopedAudioThread audioThread;
    mParts.mEngines.NoteAudioStarted();
    if (mParts.Hosting())
        mParts.Hosting()->ProcessData().NoteAudioBlock();
    // MIDI controllers the host sends as proxy parameters are mapped on the GUI thread.
    QueueControllerProxies(data.inputParameterChanges);
    InputPointerGuard guard;
    guard.own = &mInPlaceChannels;

    // The block's program changes switch slot 0's engine at their samples while it renders.
    CollectBlockPrograms(data);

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
            // Parameter-only block: each free slot's engine takes the host's changes without rendering.
            if (ControllerEngineHosting* hosting = mParts.Hosting())
                hosting->FlushParameters(data.inputParameterChanges);
        }
        else if (mParts.Hosting())
        {
            bool ran = false;
            if (!mApplyingPresetData && !skipEngine)
            {
                mParts.mEngines.GetMixContext().hostKind = mHostFamily;
                mParts.mEngines.GetMixContext().workerAllowed = mMultiCore.load(std::memory_order_relaxed);
                mParts.mEngines.GetMixContext().waitForAsyncLoad = mParts.Hosting()->PlugIns().GetWaitForAsyncLoad();
                // Input buses this plug-in never declared are not handed to the engines.
                struct InputCountGuard
                {
                    Vst::ProcessData& data;
                    int32 count;
                    ~InputCountGuard() { data.numInputs = count; }
                } inputs {data, data.numInputs};
                if (mAudioInputs.empty())
                    data.numInputs = 0;
                ran = RenderEngines(data);
            }
            mParts.mEngines.NoteEnginesRan(ran);
            if (!ran || !mIsInitialized || !mSampleRateSupported)
            {
                const bool passThrough = mPassesInputThrough.load(std::memory_order_relaxed);
                for (int32 b = 0; b < data.numOutputs; ++b)
                {
                    Vst::AudioBusBuffers& bus = data.outputs[b];
                    if (bus.channelBuffers32 == nullptr)
                        continue;
                    // An effect's output is its input, channel by channel; what has no input is silent.
                    const Vst::AudioBusBuffers* input = passThrough && b < data.numInputs && data.inputs != nullptr
                                                            ? &data.inputs[b]
                                                            : nullptr;
                    for (int32 c = 0; c < bus.numChannels; ++c)
                        if (float* channel = bus.channelBuffers32[c])
                        {
                            const float* source = input != nullptr && input->channelBuffers32 != nullptr &&
                                                          c < input->numChannels
                                                      ? input->channelBuffers32[c]
                                                      : nullptr;
                            if (source == channel)
                                continue;
                            if (source != nullptr)
                                std::copy(source, source + numSamples, channel);
                            else
                                std::fill(channel, channel + numSamples, 0.0f);
                        }
                }
            }
        }
    }
    catch (const std::exception& error)
    {
        mProcessErrorText.Offer(error.what());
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
    // A block the engines did not render still switches (or hands on) its programs.
    if (mBlockProgramCount > 0)
        for (int32_t i = 0; i < mBlockProgramCount; ++i)
            SwitchEngineProgram(mBlockPrograms[static_cast<size_t>(i)].mChannel,
                                mBlockPrograms[static_cast<size_t>(i)].mProgram);
    mBlockProgramCount = 0;
    return result;
}

void BaseController::DrainAudioNotices()
{
    // A MIDI assignment view the audio side still held back at the last change is published now, before the
    // controller proxies read it.
    if (mMidiConfig != nullptr)
        mMidiConfig->PublishAudioView();
    DrainControllerProxies();
    // A mapping view the audio side still held back at the last change is published now.
    if (mParts.mMappingMgr && mParts.mMappingMgr->HasPendingAudioView())
        mParts.mMappingMgr->PublishAudioView();
    if (mNoteActivity.exchange(false, std::memory_order_acq_rel))
        if (const auto id = mParts.mParams.GetReservedParamId(ReservedIndex::MidiEvent, 0))
            mParts.mParams.SetParamValue(ParamChangeSource::Midi, *id, ParamValue(1.0f));
    if (mSliceOverflowSeen.exchange(false))
        CLOG("process", LogLevel::Error,
             "a long host block carried more events or parameter changes than its "
             "stretches hold: some were ignored");
    if (mOversizeBlockSeen.exchange(false) && !mOversizeBlockLogged.exchange(true))
        CLOG("process", LogLevel::Error, "host block above the announced maximum block size: output silenced");
    if (const int errors = mProcessErrors.exchange(0))
    {
        const std::string text = mProcessErrorText.Take().value_or(std::string());
        LogAssertFailure("internal", "false", SourceFileName(__FILE__), __LINE__,
                         "Error in BaseController process : ", text,
                         errors > 1 ? " (" + std::to_string(errors) + " blocks failed)" : std::string());
    }
    if (mProcessUnknownError.exchange(false))
        LogAssertFailure("internal", "false", SourceFileName(__FILE__), __LINE__,
                         "Unknown error in BaseController process");
}

bool BaseController::IsEffectProduct() const
{
    return JuceVelmoraLib::InstrumentCatalog::IsEffect(static_cast<uint32_t>(mProductInstrumentId));
}

} // namespace WrapperLib
