// The audio entry of the controller and the creation of its engine.
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Preset/AudioPreviewPlayer.h"
#include "wrapperlib/src/VST3/ModuleEntry.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"

#include "basictools/CheckAssertion.h"
#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"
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
#include <thread>
#include <utility>

namespace WrapperLib
{
using namespace Steinberg;

const char* const BaseController::kUnsupportedSampleRateTitle = "Unsupported Sample Rate";

namespace
{

// A speaker arrangement is a bit mask with one bit per speaker, so the number of set bits is the
// channel count. Stereo has the left and right bits set and gives 2, a single-speaker mono mask
// gives 1, and an empty arrangement gives 0.
int CountSpeakers(Vst::SpeakerArrangement arrangement)
{
    return std::popcount(static_cast<uint64_t>(arrangement));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
void BaseController::ReleaseEngines()
{
    mParts.DropEngineStage();
}

// Reaches only a hosting that exists at the time of the call. Without one the pointer is dropped
// here, not kept for a hosting made later.
void BaseController::SetAudioOutputMidi(IOutputMidiAudioSide* manager)
{
    if (ControllerEngineHosting* hosting = mParts.Hosting())
        hosting->SetOutputMidi(manager);
}

// Rebuilds the whole bus layout. With a null engine only the stereo output and the MIDI input are
// offered, so the host sees a usable layout before anything is known about the engine. The order
// of the calls sets the bus index: the sidechain is input 1 after a main input, but input 0 when
// the engine has none.
void BaseController::AddBuses(const Processor::Info_V6* engine)
{
    // The method runs more than once during a start, first with null and then with the engine's
    // data. Without clearing, each run would append another "Stereo Out" and "Midi In".
    RemoveAllBusses();
    addAudioOutput(USTRING("Stereo Out"), Vst::SpeakerArr::kStereo);
    addEventInput(USTRING("Midi In"), 16);
    if (engine == nullptr)
        return;
    if (engine->mInputNumber != 0)
        addAudioInput(USTRING("Stereo In"), Vst::SpeakerArr::kStereo);
    if (engine->mSideChainInputNumber != 0)
    {
        // Decides the type of the sidechain bus. For an engine with a sidechain but no stereo
        // input it is a main bus in the VST2 wrapper and in the standalone host, and auxiliary in
        // other hosts. If the engine also has a stereo input, only the VST2 wrapper still gets a
        // main bus.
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
    // Success is read from the path alone, which is why a failed search empties it first.
    // Otherwise text left in the caller's string would count as a library that was found.
    return !outPath.empty();
}

// Takes the buses and the sample rate range from the record stored for the engine's library, the
// one InitProcessing hands to RememberEngineRecord, so no running engine is needed. On false the
// present buses and range are left as they were.
bool BaseController::AddBusesFromEngineRecord()
{
    const ProcessorDescriptor* main = ProcessorDescriptors::GetInstance()->FindMainProcessor();
    std::string path;
    if (main == nullptr || !ResolveLibrary(main->mType, path))
    {
        CLOG("init", LogLevel::Error, "no engine library for the buses");
        return false;
    }
    const std::optional<Processor::Info_V6> record = ControllerEngineHosting::ReadEngineRecord(path);
    if (!record)
        return false;
    // The range has to arrive together with the buses, as setupProcessing checks and clamps the
    // host's rate against these two fields.
    mMinSampleRate = record->mMinSampleRate;
    mMaxSampleRate = record->mMaxSampleRate;
    AddBuses(&*record);
    return true;
}

void BaseController::SetAudioPreviewPlaying(bool play)
{
    if (mPreviewStreamer != nullptr)
        mPreviewStreamer->SetPlaying(play);
}

void BaseController::SetPreviewFile(const std::string& file)
{
    // Choosing the file that is already set returns early, so a playing preview is not started
    // over.
    if (mPreviewStreamer == nullptr || mPreviewStreamer->GetUrl() == file)
        return;
    mPreviewStreamer->SetUrl(file);
    // A playing preview switches to the new file.
    if (mPreviewStreamer->IsPlaying())
        mPreviewStreamer->SetPlaying(true);
}

void BaseController::ReleasePreviewStreams()
{
    // The timer stops when there is no player or when ReleaseStreams reports true. On false it is
    // left running.
    if ((mPreviewStreamer == nullptr || mPreviewStreamer->ReleaseStreams()) && mMessageListener != nullptr)
        mMessageListener->stopTimer(BaseControllerMessageListener::kPreviewTimer);
}

bool BaseController::InitProcessing()
{
    // The minimal layout stands until the callback passed to Start replaces it with the engine's
    // own buses.
    AddBuses(nullptr);
    // The old engine stage goes before the states are reset and the new stage is made, so nothing
    // of the earlier engines works on the fresh states.
    ReleaseEngines();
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
    // The reseters receive this object by reference before the settings are moved into Start.
    // Moving the unique_ptr passes on ownership but leaves the object at its address, so the
    // reference still holds after the move.
    settings.mFollowUps = std::make_unique<HostEditFollowUps>();
    for (const auto& action : main.mActions)
        if (auto* reseter = dynamic_cast<ParamReseter*>(action.get()))
            reseter->HandHostEditsTo(*settings.mFollowUps);
    settings.mPerformance = mPerformance;
    settings.mCache = main.mEngineCache.get();
    settings.mMappingView = mParts.mMappingMgr ? &mParts.mMappingMgr->GetAudioView() : nullptr;
    // Without a reserved CPU parameter for slot 0 the id becomes kNoParamId.
    settings.mLoadReportId =
        mParts.mParams.GetReservedInternalParamId(ReservedInternalIndex::Cpu, 0).value_or(kNoParamId);
    settings.mInstrumentId = main.mInstrumentId;
    return mParts
        .MakeEngineStage(
            mFaces, CurrentManagers(),
            [this](const std::string& type, std::string& outPath) { return ResolveLibrary(type, outPath); })
        .Start(std::move(settings), [this](PlugInHandler& handler) {
            // The engine's own info replaces whatever range and buses were set before, including
            // those read from a stored record.
            const Processor::Info_V6& info = handler.GetInfo();
            mMinSampleRate = info.mMinSampleRate;
            mMaxSampleRate = info.mMaxSampleRate;
            AddBuses(&info);
            if (const ProcessorDescriptor* engine = ProcessorDescriptors::GetInstance()->FindMainProcessor())
            {
                // The record is stored under the path that ResolveLibrary gives.
                // AddBusesFromEngineRecord looks its record up by the same route, so both must
                // keep using the same search.
                std::string library;
                if (ResolveLibrary(engine->mType, library))
                    ControllerEngineHosting::RememberEngineRecord(library, info);
            }
            mParts.mSlots.SyncIgnoredOnLoadValues(0, handler);
        });
}

// Turns the main processor's type into a relative path with forward slashes and looks it up in the
// resources. An empty string means that no main processor is declared or that the library was not
// found; only the first case is logged here.
std::string BaseController::FindEngineLibrary()
{
    const ProcessorDescriptor* main = ProcessorDescriptors::GetInstance()->FindMainProcessor();
    if (main == nullptr)
    {
        CLOG("init", LogLevel::Error, "[Engine] the instrument description declares no main processor");
        return std::string();
    }
    std::string file = main->mType;
    // The slashes are changed first because the loop below strips only "./". For example,
    // ".\.\Engines\Main" becomes "././Engines/Main" and then, after two rounds, "Engines/Main".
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
    // The cast to an integer drops the fraction, so 44100.0 reads as "44100" and not as
    // "44100.000000", which std::to_string would write for a floating point value.
    return "This sample rate is not supported. Please select a sample rate between " +
           std::to_string(static_cast<int64_t>(mMinSampleRate)) + " Hz and " +
           std::to_string(static_cast<int64_t>(mMaxSampleRate)) + " Hz.";
}

void BaseController::CheckSampleRateAndComponents()
{
    // The flag is read anew here. A later setupProcessing with a rate inside the range may have
    // set it again since the check was requested, and then there is nothing to report.
    if (mSampleRateSupported)
        return;
    // The host is asked to restart whatever the GUI shows.
    if (componentHandler != nullptr)
        componentHandler->restartComponent(Vst::kLatencyChanged);
    const std::string text = UnsupportedSampleRateText();
    // The message takes one route only: the popup if it can be shown, else the GUI, else the log.
    if (ShowUnsupportedSampleRatePopup(text))
        return;
    if (mGui != nullptr)
        mGui->ShowUnsupportedSampleRate(kUnsupportedSampleRateTitle, text);
    else
        CLOG("gui", LogLevel::Warning, kUnsupportedSampleRateTitle, " : ", text);
}

// Only the sample size decides the result. A rate outside the engine's range does not fail the
// call: it is reported through mSampleRateSupported and a posted message, while the engines are
// set up at the nearest supported rate.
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
        // The setup is stored only when its sample size is accepted; after a refusal mProcessSetup
        // and the offline flag keep their earlier values.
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
        // Runs only on the change from supported to unsupported, so repeated setups at the same
        // bad rate post one message. The flag becomes true again with the first rate inside the
        // range, both limits included.
        mSampleRateSupported = false;
        PostControllerMessage(BaseControllerMessageListener::kCheckSampleRate, 3, 0.0f);
    }
    // With a range of 44100 to 96000, a host rate of 192000 gives a working rate of 96000.
    // std::clamp needs the minimum to be no greater than the maximum, so the two fields must be
    // kept in order.
    const float working = std::clamp(rate, mMinSampleRate, mMaxSampleRate);

    if (ControllerEngineHosting* hosting = mParts.Hosting())
    {
        std::optional<uint32_t> fixedBlock;
        // A fixed block size is passed on only in the standalone host and only from 1 to 4095: 512
        // is handed over as 512, while 4096 leaves the optional empty.
        if (IsStandaloneHost() && setup.maxSamplesPerBlock >= 1 && setup.maxSamplesPerBlock <= 4095)
            fixedBlock = static_cast<uint32_t>(setup.maxSamplesPerBlock);
        hosting->SetUpProcessing(working, fixedBlock);
        mParts.mSlots.ReadMultiCoreSwitch();
        try
        {
            // Slot 0 is bound in any case, the other slots only when they hold an instrument; id 0
            // marks an empty slot. An exception is caught and logged below, so that it does not
            // leave through the plug-in interface into the host.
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

    // The block size is a signed number from the host. A negative one is raised to 0 before the
    // cast, which would otherwise turn it into an enormous size.
    mParts.mAudio.Prepare(static_cast<size_t>(std::max<int32>(setup.maxSamplesPerBlock, 0)),
                          mParts.mRegistry.HostParameters().Count() + 1);
    // The steps depend on the working rate so that fades last equally long at any rate. Applied
    // once per sample, the fast step covers a range of 1 in 1/200 s, which is 240 samples at 48000
    // Hz; the slow step takes 2 s, or 96000 samples.
    mParts.mEngines.GetMixContext().fastFadeStep = 200.0f / working;
    mParts.mEngines.GetMixContext().slowFadeStep = 0.5f / working;
    return result;
}

// Does nothing unless the owned preset manager has a browser. Both setComponentHandler and
// setActive call it, so it can run more than once for one controller.
void BaseController::BeginPresetPopulation()
{
    if (auto* presets = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mParts.mOwnedPresetManager.get()))
        if (auto* browser = presets->FindPresetBrowserController())
            browser->BeginDelayedPopulation();
}

tresult PLUGIN_API BaseController::setComponentHandler(Vst::IComponentHandler* handler)
{
    const tresult result = SingleComponentEffect::setComponentHandler(handler);
    // A null handler, which a host passes to take its handler back, starts nothing, nor does a
    // handler set before initialisation; in that case the call in setActive still begins the
    // population.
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
        // This object is declared before the toolkit lock and so destroyed after it. ArmExitStop
        // therefore runs once the lock has been released, whichever way the method is left.
        ~ExitStop()
        {
            if (arm)
                ArmExitStop();
        }
    } exitStop;
    // The exchange is reached only when the state is nonzero, so a deactivation does not use up
    // the first start. The first activation finds false and arms the stop; later ones find true
    // and do not.
    exitStop.arm = state != 0 && !std::exchange(mExitStopArmedByStart, true);
    const ScopedMessageThreadLock toolkitLock;
    if (mParts.Hosting())
    {
        mParts.Hosting()->Mixer().SetActive(state != 0);
        if (!state)
        {
            // Once processing stops, no further block carries a fade or an engine swap to its end.
            // Each slot is therefore put back to its resting state, and the timer started below
            // picks up the replaced engines.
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
        // An export's programs are ready before its first block; in real time the drain gathers them unless
        // another instance of the process did.
        mParts.mPrograms.PrepareEnginePrograms(mOfflineProcessing.load() ? ControllerPrograms::Gathering::Whole
                                                                         : ControllerPrograms::Gathering::SharedOnly);
        BeginPresetPopulation();
    }
    if (state && IsFennickHost() && mPanicParamId != kNoParamId)
    {
        // The panic is applied here, under the toolkit lock, so it reaches the engine before the first block that
        // follows; posted to the message thread it could land later and cut a note that block started.
        const bool locked = toolkitLock.IsHeld();
        if (locked)
            mLockedEditThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        // Clears the thread id on any way out, an exception included. Left set, it would keep
        // marking this thread as the lock's holder after the lock is gone.
        const Velmora::ScopeExit finish([this, locked] {
            if (locked)
                mLockedEditThread.store(std::thread::id(), std::memory_order_relaxed);
        });
        // The parameter goes to 1 and straight back to 0, so it rests at 0 and the next activation
        // is again a real change of value.
        mParts.mParams.SetParamValue(ParamChangeSource::Internal, mPanicParamId, ParamValue(1.0f));
        mParts.mParams.SetParamValue(ParamChangeSource::Internal, mPanicParamId, ParamValue(0.0f));
    }
    return kResultOk;
}

// Accepts a layout when the first input and the first output each have exactly two speakers; buses
// after the first are not looked at. No inputs or no outputs are fine too, but a mono first input
// is refused. Nothing is stored, so the buses made by AddBuses stay as they are.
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
    // The lock keeps an engine swap on the message thread from changing the hosting during the
    // query. Before an engine stage exists the latency is 0.
    const ScopedMessageThreadLock toolkitLock;
    ControllerEngineHosting* hosting = mParts.Hosting();
    return hosting != nullptr ? hosting->LatencySamples() : 0;
}

// ---------------------------------------------------------------------------------------------------------
tresult PLUGIN_API BaseController::process(Vst::ProcessData& data)
{
    // The flags are gathered anew for each block, so the audio side works with their current
    // values. The braces fill the argument by position, so their order must match the fields of
    // its type.
    return mParts.mAudio.Process(data, {mHostFamily, !mAudioInputs.empty(), mIsInitialized, mSampleRateSupported,
                                        mPassesInputThrough.load(std::memory_order_relaxed)});
}

// Retries the views that could not be published when they changed. Without this, the audio side
// would keep the older assignments until some later change published them.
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
    mParts.mAudio.DrainNotices();
}

bool BaseController::IsEffectProduct() const
{
    // Asks about the product's own instrument, not about the one a slot currently holds.
    return JuceVelmoraLib::InstrumentCatalog::IsEffect(static_cast<uint32_t>(mProductInstrumentId));
}

} // namespace WrapperLib
