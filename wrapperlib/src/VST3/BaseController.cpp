// Construction, destruction, initialisation and termination of the controller, and host identification.
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/IKeyboardPresets.h"
#include "wrapperlib/src/VST3/StateServices.h"

#include "jucevelmoralib/src/Preset/AudioPreviewPlayer.h"
#include "wrapperlib/src/VST3/ModuleEntry.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"
#include "wrapperlib/src/VST3/SharedProgramList.h"

#include "basictools/CheckAssertion.h"
#include "basictools/CException.h"
#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "basictools/LogInstance.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Utils/PerformanceManagerImpl.h"
#include "jucevelmoralib/src/graphics/SystemTypefaces.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/UserDataFolders.h"
#include "platform/KnownFolders.h"
#include "basictools/ModulePaths.h"
#include "platform/SharedLibrary.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "wrapperlib/src/GUI/ActionsParameterControllerGenerator.h"
#include "wrapperlib/src/GUI/EditorControllerGui.h"
#include "wrapperlib/src/GUI/EditorGui.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/actions/ActionsLoader.h"
#include "wrapperlib/src/VST3/MessageThreadLock.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsMixer.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <unistd.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <public.sdk/source/vst/vstparameters.h>

#include "platform/runloop/MessageThread.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <filesystem>
#include <optional>
#include <fstream>

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
// ---- the toolkit's message thread when no one else runs one ----
// Instances are made and released on any host thread: the count and the thread's start and stop go together.
std::mutex sInitFirstMutex;
int sInitFirstCount = 0;
bool sOwnsMessageManager = false;

// ---- the controllers that initialised the GUI toolkit ----
std::vector<BaseController*>& JuceRegistry()
{
    static std::vector<BaseController*> registry;
    return registry;
}

std::string JoinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string FolderOf(const std::string& path)
{
    const auto pos = path.find_last_of('/');
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

void LogMissingFile(int line, const char* label, const std::string& file, const char* member, const std::string& value)
{
    CLOG("description", LogLevel::Error, "Condition failed  => fileStatus\nin file : ", SourceFileName(__FILE__), ':',
         line, "\n[XML] File not found, unlock and exit.\n[LOG] ## ", label, " = ", file, "\n[LOG] ## ", member, " = ",
         value, "\n");
}

void LogAssert(int line, const std::string& text)
{
    LogAssertFailure("internal", text, SourceFileName(__FILE__), line);
}

std::string ToUtf8(const Vst::String128 text)
{
    std::string result;
    juce::String converted(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
    return converted.toStdString();
}

std::mutex& PresetManagerFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

PresetManagerFactory& PresetManagerFactoryRef()
{
    static PresetManagerFactory factory;
    return factory;
}

std::unique_ptr<IPluginPresetManager> MakePresetManager(const PresetPeers& peers)
{
    PresetManagerFactory factory;
    {
        std::lock_guard<std::mutex> lock(PresetManagerFactoryMutex());
        factory = PresetManagerFactoryRef();
    }
    if (!factory)
    {
        CLOG("internal", LogLevel::Warning, "no preset manager available: states are parsed but not applied");
        return nullptr;
    }
    return factory(peers);
}

// The database, its journal files and its folder can all be written.
bool CanWriteDatabase(const std::string& path)
{
    if (!platform::CanWriteFolder(std::filesystem::path(path).parent_path().string()))
        return false;
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm"})
        if (std::filesystem::exists(path + suffix, error) && ::access((path + suffix).c_str(), W_OK) != 0)
            return false;
    return true;
}

// A read-only database is replaced by a writable copy under the shared data folder, made once; the copy keeps
// the rows (and the user's tags and playlists) of the original.
void CopyReadOnlyDatabase(const std::string& original, const std::string& copy)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path(), error);
    if (!std::filesystem::exists(copy, error) && std::filesystem::is_regular_file(original, error))
    {
        for (const char* suffix : {"", "-wal"})
        {
            std::error_code copied;
            if (std::filesystem::is_regular_file(original + suffix, error))
                std::filesystem::copy_file(original + suffix, copy + suffix, copied);
            if (copied)
                CLOG("database", LogLevel::Error, "could not copy the read-only database ", original + suffix, " to ",
                     copy + suffix, " : ", copied.message());
        }
    }
    CLOG("database", LogLevel::Notice, "Preset database ", original, " is read-only, using ", copy);
}
} // namespace

void BaseController::SetPresetManagerFactory(PresetManagerFactory factory)
{
    std::lock_guard<std::mutex> lock(PresetManagerFactoryMutex());
    PresetManagerFactoryRef() = std::move(factory);
}

// ---------------------------------------------------------------------------------------------------------
BaseControllerInitFirst::BaseControllerInitFirst()
{
    std::lock_guard<std::mutex> lock(sInitFirstMutex);
    if (sInitFirstCount++ == 0 && juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        platform::MessageThread::Start();
        sOwnsMessageManager = true;
    }
}

BaseControllerInitFirst::~BaseControllerInitFirst()
{
    std::lock_guard<std::mutex> lock(sInitFirstMutex);
    if (--sInitFirstCount == 0 && sOwnsMessageManager)
    {
        platform::MessageThread::Stop();
        sOwnsMessageManager = false;
    }
}

int BaseControllerInitFirst::LiveCount()
{
    std::lock_guard<std::mutex> lock(sInitFirstMutex);
    return sInitFirstCount;
}

// ---------------------------------------------------------------------------------------------------------
BaseController::BaseController()
{
    InstrumentParamDescArray* descriptors = InstrumentParamDescArray::GetInstance();
    if (!descriptors->HasInstrument(kProductInstrumentId))
        descriptors->CreateInstrumentParamDesc(kProductInstrumentId);
    mParts.mUndo.SetNamingHook([this](int source, ParamId id, const std::string& name, const ParamValue& value) {
        return ApplyUndoNamingRules(source, id, name, value);
    });
    // Polled from the end of the start on (StartAfterBuses): a host's look at the buses starts no poller.
    mOwnedPerformance = std::make_unique<JuceVelmoraLib::Performance::PerformanceManagerImpl>(false);
    mPerformance = mOwnedPerformance.get();
    ShareManagers();

    // The first controller of the process reads "log.conf"; the count is the process's one.
    const bool firstController = Velmora::AcquireLogInstance() == 1;
    CLOG("init", LogLevel::Debug, "BaseController:", __LINE__, " [BaseController] ", static_cast<void*>(this));
    if (firstController && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // How long the first message after the module's load waited, once the message thread runs it.
        juce::MessageManager::callAsync([this, alive = std::weak_ptr<bool>(mAlive)] {
            if (!alive.expired() && mPerformance != nullptr)
                mPerformance->SetDataPoint(kBootFirstMessage, "s",
                                           static_cast<float>(JuceVelmoraLib::Performance::SecondsSinceModuleLoaded()));
        });
    }

    InitResourcePaths(ModuleNameFromPath(Velmora::GetDyLibFullPath()));

    const std::string programData = platform::ProgramDataFolder();
    mParts.mAccessibility.SetStateFile(
        JoinFolder(JoinFolder(programData, ProductInfo::kVendor), "AccessibilityState.txt"));
}

ControllerManagers BaseController::CurrentManagers()
{
    ControllerManagers managers;
    managers.mPresets = mPresetManager;
    managers.mOwnedPresets = mParts.mOwnedPresetManager.get();
    managers.mKeyboardPresets = dynamic_cast<IKeyboardPresets*>(mParts.mOwnedPresetManager.get());
    managers.mStateServices = mStateServices;
    managers.mMidiConfig = mMidiConfig;
    managers.mGui = mGui;
    managers.mListener = mMessageListener.get();
    managers.mTimers = mMessageListener.get();
    managers.mPerformance = mPerformance;
    managers.mNotifier = mParts.mParams.GetNotifier();
    managers.mOutputMidi = mParts.mOutputMidi.GetManager();
    managers.mMapping = mParts.mParams.GetMappingManager();
    managers.mHardwareOutput = mParts.mHardware.GetManager();
    return managers;
}

void BaseController::ShareManagers()
{
    mParts.SetManagers(CurrentManagers());
}

void BaseController::RestoreStateModifiedMark()
{
    if (mStateServices != nullptr)
        mStateServices->RestoreModifiedMark();
}

void BaseController::ReleaseOwnedPresetManager()
{
    auto owned = std::move(mParts.mOwnedPresetManager);
    ShareManagers();
}

void BaseController::GiveListenerItsWork(BaseControllerMessageListener& listener)
{
    using Listener = BaseControllerMessageListener;
    using Message = Listener::PostMessageToMessageQueue;
    // The edits posted by kind and the end of the hardware controllers' gestures go to the parameter manager;
    // the engine slots and the hardware duties give their timers' jobs themselves (SetManagers). The rest is the
    // controller's own work.
    listener.SetKindHandler(Listener::kSetParamValue, [&params = mParts.mParams](const Message& message) {
        params.SetParamValue(message.mFirst, static_cast<ParamId>(message.mSecond), message.mValue);
    });
    listener.SetKindHandler(Listener::kSetParamValueFromAnyThread, [&params = mParts.mParams](const Message& message) {
        params.SetParamValueFromAnyThread(message.mFirst, static_cast<ParamId>(message.mSecond), message.mValue);
    });
    listener.SetKindHandler(Listener::eApplyStoredState, [this](const Message&) { ApplyStoredState(); });
    listener.SetKindHandler(Listener::kNotifyMarkedSlots, [this](const Message& message) {
        mParts.mSlots.NotifyMarkedSlots(message.mSecond, message.mFirst, nullptr);
    });
    listener.SetKindHandler(Listener::kCheckSampleRate, [this](const Message&) {
        try
        {
            CheckSampleRateAndComponents();
        }
        catch (const std::exception& e)
        {
            CLOG("internal", LogLevel::Error, "exception caught in CheckSampleRateAndComponents :", e.what());
        }
    });
    listener.SetKindHandler(Listener::eLoadMonoStereoDefaultPreset,
                            [this](const Message& message) { LoadMonoStereoDefaultPreset(message.mValue); });
    listener.SetKindHandler(Listener::kApplyHostEdits, [this](const Message&) { DrainHostEdits(); });
    listener.SetKindHandler(Listener::kApplyProgramChange,
                            [this](const Message&) { mParts.mPrograms.ApplyPendingProgramChange(); });

    listener.SetTimerJob(
        Listener::kControllerGestureTimer, [&params = mParts.mParams] { params.EndControllerGestures(); }, true);
    listener.SetTimerJob(
        Listener::kPreviewTimer, [this] { ReleasePreviewStreams(); }, false);
    listener.SetTimerJob(
        Listener::kWrittenStateTimer, [this] { DropWrittenState(); }, true);
    listener.SetTimerJob(
        Listener::kAppliedStateTimer, [this] { DropAppliedStateBytes(); }, true);
}

void BaseController::ReleaseMessageListener()
{
    auto listener = std::move(mMessageListener);
    ShareManagers();
}

BaseController::~BaseController()
{
    CLOG("exit", LogLevel::Debug, "BaseController:", __LINE__, " [~BaseController] ", static_cast<void*>(this),
         " FirstCtorLastDtor::Id ", Velmora::LogInstanceCount());
    // A console left by a missing terminate goes first.
    mParts.mPeripherals.ReleaseConsole();
    // Without terminate the engines' drain still ticks on the message thread: as terminate does, the streams
    // are unbound and the engines go under the toolkit's lock, before anything the drain reads. After
    // terminate there is neither, and no lock to wait for.
    if (!mEnginesAndGuiReleased)
    {
        const ScopedMessageThreadLock toolkitLock;
        mParts.mSlots.UnbindStreams(mParts.mRegistry.Slots()[0].mInstrumentId, 0);
        ReleaseEngines();
    }
    // The hardware output manager goes before the output MIDI manager and the preset manager it reads.
    ReleaseOutputHWManager();
    // A GUI left by a missing terminate goes under the toolkit's lock, before the presets its browser reads.
    if (!mEnginesAndGuiReleased)
    {
        const ScopedMessageThreadLock toolkitLock;
        mParts.mEditor.Gui().reset();
    }
    // Without terminate the preset loader's worker still runs: it stops before the rest goes.
    AttachUndoPresets(false);
    if (mPresetManager == mParts.mOwnedPresetManager.get())
        SetPresetManagerLink(nullptr);
    if (mStateServices == mParts.mOwnedPresetManager.get())
        SetStateServices(nullptr);
    mParts.mActionPresets.Detach();
    ReleaseOwnedPresetManager();
    if (mParts.mEditor.GetView() != nullptr)
        CLOG("internal", LogLevel::Error, "Condition failed  => mPlugView == 0\nin file : BaseController:", __LINE__,
             "\nPlugView should have been reset in terminate\n");
    if (mMessageThreadPartsReleased)
    {
        // A terminate of a start stopped at the buses let go of all of it under its own lock.
        JuceVelmoraLib::SystemTypefaces::Wait();
    }
    else
    {
        const ScopedMessageThreadLock toolkitLock;
        mParts.mNks.StopColorTimer();
        if (mMessageListener)
            mMessageListener->Detach();
        ReleaseMessageListener();
        // Without terminate the toolkit's registry of running GUIs still holds this controller.
        ShutdownJuceGui();
        JuceVelmoraLib::SystemTypefaces::Wait();
    }
    // The output MIDI manager listens to parameters: it goes before them.
    mParts.mOutputMidi.ReleaseManager();
    ShareManagers();
    for (auto& slot : mParts.mRegistry.Slots(true))
        slot.Release();
    for (auto& slot : mParts.mRegistry.Slots())
        slot.Release();
    mParts.mRegistry.ShadowParameters().Clear();
    mParts.mRegistry.HostParameters().Clear();
    // Without terminate the program lists still name this controller their dependent.
    ClearUnitsAndProgramLists();
    mParts.mRegistry.SetNotifier(nullptr);
    mParts.mParams.ReleaseNotifier();
    ShareManagers();
    Velmora::ReleaseLogInstance([] { CLOG("exit", LogLevel::Debug, "Last Destructor BaseController"); });
}

tresult PLUGIN_API BaseController::queryInterface(const TUID iid, void** obj)
{
    // Every face but the component's own reaches what the start after the buses sets up.
    if (!FUnknownPrivate::iidEqual(iid, FUnknown::iid) && !FUnknownPrivate::iidEqual(iid, IPluginBase::iid) &&
        !FUnknownPrivate::iidEqual(iid, Vst::IComponent::iid))
    {
        // Asked before initialize, the face must find the start whole.
        mMayStartWithBusesOnly.store(false, std::memory_order_relaxed);
        FinishStart();
    }
    if (FUnknownPrivate::iidEqual(iid, Vst::IMidiMapping::iid))
    {
        addRef();
        *obj = static_cast<Vst::IMidiMapping*>(&mParts.mMidiMappingFace);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, nks::INKS1Plugin::iid))
    {
        addRef();
        *obj = &mParts.mNks.QueryFace();
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, nks::INKSMetadataPlugin::iid))
    {
        addRef();
        *obj = &mParts.mNks.MetadataFace();
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, INKSHostNotifierOwner::iid))
    {
        addRef();
        *obj = &mParts.mNks.NotifierOwnerFace();
        return kResultOk;
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}

std::string BaseController::ModuleNameFromPath(const std::string& path)
{
    return WrapperLib::ModuleNameFromPath(path);
}

void BaseController::InitResourcePaths(const std::string& moduleName)
{
    Velmora::Resources* resources = Velmora::Resources::GetInstance();
    const std::string stem = stlutils::RemoveExtension(moduleName);

    std::string folder;
    const std::string paramFile = stem + ".xml";
    if (resources->FindFile(paramFile, folder, true))
        mParamXML = JoinFolder(folder, paramFile);
    else
        LogMissingFile(__LINE__, "filename", paramFile, "mParamXML", mParamXML);

    const std::string actionsFile = stem + "_actions.xml";
    folder.clear();
    if (resources->FindFile(actionsFile, folder, false))
        mActionsXML = JoinFolder(folder, actionsFile);
    else
        CLOG("description", LogLevel::Notice, "There's no parameter actions XML.");

    const std::string resourcesFolder = FolderOf(mParamXML);
    mControllersXML.clear();
    if (!mParamXML.empty())
    {
        const std::string main = resourcesFolder + "/controllers/controllers.prefmidi.xml";
        const std::string common = resourcesFolder + "/controllers/controllers-common.prefmidi.xml";
        if (FileExists(main))
            mControllersXML = main;
        else if (FileExists(common))
            mControllersXML = common;
    }

    const std::string guiFile = stem + "_gui.xml";
    mGuiFileName = guiFile;
    folder.clear();
    if (resources->FindFile(guiFile, folder, true))
        mGUIXML = JoinFolder(folder, guiFile);
    else
        LogMissingFile(__LINE__, "filename_gui", guiFile, "mGUIXML", mGUIXML);

    CLOG("description", LogLevel::Notice, "Set Resources Folder to : ", resourcesFolder);
    if (!resourcesFolder.empty())
    {
        resources->SetResourcesFolder(resourcesFolder + "/");
        // The preferences lie in the user's data folder; beside the resources only when it is unknown.
        const std::string tmp = JuceVelmoraLib::GetUserTmpFolder();
        for (const bool staged : {false, true})
        {
            Preferences& preferences = mParts.mRegistry.Slots(staged)[0].mPreferences;
            if (tmp.empty())
                preferences.SetPrefFilePath(mParamXML);
            else
                preferences.SetPrefFileFolder(tmp);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
bool BaseController::IsOnMessageThread() const
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread() ||
           mLockedEditThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void BaseController::InitJuceGui()
{
    auto& registry = JuceRegistry();
    if (std::find(registry.begin(), registry.end(), this) != registry.end())
        return;
    if (!registry.empty())
    {
        CLOG("gui", LogLevel::Error, "JUCE already initialized, ", registry.size(), " running.");
    }
    else
    {
        CLOG("gui", LogLevel::Notice, "JUCE INITIALIZE GUI");
        // The shared look and feel is the UI library's; until it is wired in the toolkit's default stays.
    }
    registry.push_back(this);
}

void BaseController::ShutdownJuceGui()
{
    auto& registry = JuceRegistry();
    const auto found = std::find(registry.begin(), registry.end(), this);
    if (found == registry.end())
        return;
    registry.erase(found);
    if (!registry.empty())
        CLOG("gui", LogLevel::Error, "JUCE shutdowned asked, still ", registry.size(), " running.");
    else
        CLOG("gui", LogLevel::Notice, "JUCE SHUTDOWN GUI ", registry.size(), " instance");
}

Steinberg::IPlugView* PLUGIN_API BaseController::createView(Steinberg::FIDString name)
{
    Steinberg::IPlugView* view = mParts.mEditor.CreateView(name);
    ArmExitStop();
    return view;
}

tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    // On every way out: what the set-up made stays out of reach of our threads at exit.
    const struct ExitStop
    {
        ~ExitStop() { ArmExitStop(); }
    } exitStop;
    const bool wrapperHost = IsVst2WrapperHost() || IsVst3AuWrapperHost() || IsStandaloneHost() || IsFennickHost();
    if ((mIsInitialized || IsStartPending()) && !wrapperHost)
        return kResultOk;
    // Off the message thread the toolkit and the posted messages wait while the controller starts.
    const ScopedMessageThreadLock toolkitLock;
    mEnginesAndGuiReleased = false;
    mMessageThreadPartsReleased = false;
    CONTROLLER_TRACE("init", LogLevel::Debug, "In : ");
    CLOG("description", LogLevel::Notice, "VST3 64 bits");
    try
    {
        InitJuceGui();
        if (mMessageListener)
            mMessageListener->Detach();
        auto previous = std::exchange(mMessageListener, std::make_unique<BaseControllerMessageListener>());
        GiveListenerItsWork(*mMessageListener);
        ShareManagers();
        previous.reset();
        mParts.mParams.GetNotifier()->Open();
        mProductInstrumentId = kProductInstrumentId;

        if (hostContext != nullptr)
            return kResultFalse;
        if (SingleComponentEffect::initialize(context) != kResultOk)
            return kResultFalse;
        mPassesInputThrough.store(IsEffectProduct(), std::memory_order_relaxed);
        // A host that is no wrapper may offer the NKS host interface.
        if (IsPlainVst3Host())
            mParts.mNks.GetNotifier().SetVst3HostInterface(NKSHostNotifier::QueryHostInterface(context));

        // The files the controller writes lie in the user's data folder, never in the bundle; the files an older
        // version wrote beside the resources are moved there first.
        JuceVelmoraLib::PrepareUserDataFoldersOnce();
        mUserTmpFolder = JuceVelmoraLib::GetUserTmpFolder();
        if (mUserTmpFolder.empty() && !FolderOf(mParamXML).empty())
        {
            mUserTmpFolder = FolderOf(mParamXML) + "/tmp";
            CLOG("init", LogLevel::Warning, "no user data folder, writable files go to ", mUserTmpFolder);
            std::error_code error;
            std::filesystem::create_directories(mUserTmpFolder, error);
        }

        mParts.mRegistry.Slots()[0].mPreferences.Load();

        mStartsWithBusesOnly = mMayStartWithBusesOnly.load(std::memory_order_relaxed) && IsPlainVst3Host();
        CreateOutputMidiManager();
        std::vector<std::string> controllerNames;
        if (!mControllersXML.empty() && mParts.mOutputMidi.GetManager() != nullptr)
        {
            try
            {
                controllerNames = mParts.mOutputMidi.GetManager()->ParseControllerNames(mControllersXML);
            }
            catch (const std::exception& e)
            {
                CLOG("midi", LogLevel::Error, "The MIDI controller names could not be read: ", e.what());
            }
        }
        if (mParts.mParams.GetMappingManager() != nullptr)
            mParts.mParams.GetMappingManager()->SetControllerNames(controllerNames);

        if (mParts.mRegistry.Slots()[0].mInstrumentId == 0)
            mParts.mRegistry.Slots()[0].mInstrumentId = kProductInstrumentId;
        mParts.mRegistry.Slots(true)[0].mInstrumentId = mParts.mRegistry.Slots()[0].mInstrumentId;
        const int32_t instrumentId = mParts.mRegistry.Slots()[0].mInstrumentId;
        mContentLoader = std::make_unique<ContentLoader>(instrumentId, true, controllerNames);

        mHostName.clear();
        FUnknownPtr<Vst::IHostApplication> host(context);
        if (host)
        {
            Vst::String128 name {};
            if (host->getName(name) == kResultOk)
                mHostName = ToUtf8(name);
        }
        mHostCode = static_cast<int>(JucedViewComp::DetectHost());

        {
            const auto start = std::chrono::steady_clock::now();
            const auto status = mContentLoader->Load(mParamXML, mHostName);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  start);
            CLOG("timing", LogLevel::Notice, "Read Parameter XML ", stlutils::GetFileName(mParamXML), " : ", ms.count(),
                 " ms");
            if (status == Velmora::MultiThreadLoader::Failed || mParamXML.empty())
                return kResultFalse;
        }

        // A host's look at the component alone (its buses) needs nothing more than the engine's record.
        if (mStartsWithBusesOnly)
        {
            // Slot 0's record holds no instrument until its parameters exist.
            mParts.mRegistry.Slots()[0].mInstrumentId = 0;
            if (!AddBusesFromEngineRecord())
                return kResultFalse;
            const std::lock_guard<std::recursive_mutex> guard(mStartMutex);
            mStartInstrumentId = instrumentId;
            mStartPending.store(true, std::memory_order_release);
            CONTROLLER_TRACE("init", LogLevel::Debug, "Out (buses only): ");
            return kResultOk;
        }
        if (!StartParametersAndEngine(instrumentId) || !StartAfterBuses(instrumentId))
            return kResultFalse;
        CONTROLLER_TRACE("init", LogLevel::Debug, "Out : ");
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogAssert(1036, error.what());
    }
    catch (...)
    {
        LogAssert(1041, "false");
    }
    return kResultFalse;
}

bool BaseController::StartParametersAndEngine(int32_t instrumentId)
{
    InitDefaultPreset(std::string());

    // Slot 0's record holds no instrument until its parameters exist.
    mParts.mRegistry.Slots()[0].mInstrumentId = 0;
    SlotView view = GetLiveSlotView(0);
    if (!CreateParameters(view, mParts.mRegistry.GetReservedIds(false), instrumentId))
        return false;
    mParts.mRegistry.Slots(true)[0].mInstrumentId = instrumentId;

    if (mParts.mParams.GetMappingManager() != nullptr)
    {
        if (!mParts.mParams.GetMappingManager()->Initialize(instrumentId))
            return false;
        mParts.mParams.GetMappingManager()->InitializeSlot(0, instrumentId);
        mParts.mParams.GetMappingManager()->SwapSlotMappings(0);
    }

    BuildUnitsAndProgramLists();
    LoadActions(0, false, std::string());
    return InitProcessing();
}

bool BaseController::StartAfterBuses(int32_t instrumentId)
{
    mParts.mOutputMidi.StartSending();
    if (mOwnedPerformance)
        static_cast<JuceVelmoraLib::Performance::PerformanceManagerImpl*>(mOwnedPerformance.get())->StartPolling();
    // The preset manager, the preset database and the hardware output manager start here, after the engine: a
    // host that looks only at the buses opens no preset library, and the database's wait budget below covers
    // them and the default preset's application in one scope.
    // The preset manager: the controller's preset link and the state's services.
    if (!mParts.mOwnedPresetManager)
    {
        mParts.mOwnedPresetManager = MakePresetManager(mParts.mPresetPeers);
        ShareManagers();
        // Links wired in from outside beforehand stay.
        if (mParts.mOwnedPresetManager && mPresetManager == nullptr)
            SetPresetManagerLink(mParts.mOwnedPresetManager.get());
        if (mParts.mOwnedPresetManager && mStateServices == nullptr)
            SetStateServices(mParts.mOwnedPresetManager.get());
        mParts.mActionPresets.Attach(mParts.mOwnedPresetManager.get());
        // Slot 0's actions were made before the preset manager: those that listen to it join now.
        if (mParts.mActionPresets.IsAttached())
            for (const auto& action : mParts.mRegistry.Slots()[0].mActions)
                action->OnPresetManagerAttached();
    }
    AttachUndoPresets(mParts.mOwnedPresetManager != nullptr);
    // From here on the start's waits for another process's lock on the preset database share one budget:
    // past it the instance goes on and its library catches up once the lock goes.
    std::optional<JuceVelmoraLib::ScopedWaitBudget> databaseWaits;
    if (StartsPresetDatabaseInBackground(*Velmora::Resources::GetInstance()))
        databaseWaits.emplace(JuceVelmoraLib::PresetBrowserController::StartWaitBudget());
    std::vector<int32_t> databaseInstruments;
    InitPresetDatabase(databaseInstruments);
    CreateOutputHWManager();

    bool defaultApplied = false;
    if (mDefaultPresetData != nullptr && !mDefaultPresetData->mId.mName.empty() &&
        !mDefaultPresetData->mId.mPackName.empty())
    {
        // A copy of the shared record, which the current preset takes over.
        JuceVelmoraLib::PresetData record = *mDefaultPresetData;
        mDefaultPresetApplied = ApplyRecord(record, true, true);
        defaultApplied = mDefaultPresetApplied;
    }
    // Nothing reads the start-up record again: a later default-preset message reads its bank's file anew
    // (through the shared reading, which hands out the record another instance still holds).
    mDefaultPresetData.reset();
    // Without a default preset, or when it could not be applied, the engine still gets every value.
    ControllerEngineHosting* hosting = mParts.Hosting();
    if (!defaultApplied)
    {
        mPresetApplying = true;
        if (hosting != nullptr)
            hosting->LockSlot(true, 0);
        mParts.mSlots.SendValuesToEngines(0);
        mPresetApplying = false;
        if (hosting != nullptr)
            hosting->LockSlot(false, 0);
    }

    if (hosting != nullptr)
        hosting->LockSlot(true, 0);
    mParts.mSlots.ApplySlotPreferences(0);
    if (hosting != nullptr)
        hosting->LockSlot(false, 0);

    RegisterReservedListeners();
    // The cached MIDI channel, the MPE state and the latency flag start from the current values.
    mParts.mDuties.SyncFromParameters();
    UpdateMpeStateFromParamCache();
    // The audio thread tells controller proxies by this index.
    FirstControllerProxy();
    if (const auto panic = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(instrumentId, "Panic"))
        mPanicParamId = *panic;
    mHostFamily = HostFamilyFromCode(mHostCode);

    if (mMidiConfig == nullptr)
    {
        mParts.mOwnedMidiConfig = CreateMidiConfigManager();
        mMidiConfig = mParts.mOwnedMidiConfig.get();
        ShareManagers();
    }
    if (mMidiConfig != nullptr)
        LoadMidiConfigurations(instrumentId);
    LoadOutputMidiControllers();
    if (mParts.mHardware.GetManager() != nullptr)
        mParts.mHardware.GetManager()->SendSoftConnect(true);
    auto* presets = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mParts.mOwnedPresetManager.get());
    if (presets != nullptr)
        presets->SetHardwareFilterDisplay(0.0f);

    mIsInitialized = true;
    mIsTerminating.exchange(false);
    if (presets != nullptr)
        presets->NotifyPresetLoaded();
    if (mParts.mParams.GetMappingManager() != nullptr)
        mParts.mParams.GetMappingManager()->SelectSlot(0);
    for (uint32_t part = 1; part <= 3 && mPresetManager != nullptr; ++part)
        mParts.mSlots.SetSlotActive(part, mParts.mRegistry.Slots()[part - 1].mInstrumentId);
    if (presets != nullptr)
        presets->MergeStatistics(SessionRecord());
    ApplyHostProcessOptions();
    ApplyAccessibilityState();

    // A state that arrived before the controller was ready is applied now.
    if (mSetStateBeforeInit)
    {
        mSetStateBeforeInit = false;
        PostControllerMessage(BaseControllerMessageListener::eApplyStoredState, 2, 0.0f);
    }
    return true;
}

void BaseController::FinishStart()
{
    if (!IsStartPending())
        return;
    // The same order of locks as initialize: the toolkit's first, then the start's.
    const struct ExitStop
    {
        ~ExitStop() { ArmExitStop(); }
    } exitStop;
    const ScopedMessageThreadLock toolkitLock;
    const std::lock_guard<std::recursive_mutex> guard(mStartMutex);
    // Another thread finished it meanwhile, or this thread is finishing it already.
    if (!mStartPending.load(std::memory_order_relaxed) || mStartFinishing)
        return;
    mStartFinishing = true;
    try
    {
        if (!StartParametersAndEngine(mStartInstrumentId) || !StartAfterBuses(mStartInstrumentId))
            CLOG("init", LogLevel::Error, "The start after the buses failed.");
    }
    catch (const std::exception& error)
    {
        LogAssert(1036, error.what());
    }
    catch (...)
    {
        LogAssert(1041, "false");
    }
    mStartFinishing = false;
    mStartPending.store(false, std::memory_order_release);
}

tresult PLUGIN_API BaseController::getControllerClassId(TUID classId)
{
    FinishStart();
    return SingleComponentEffect::getControllerClassId(classId);
}

tresult PLUGIN_API BaseController::setIoMode(Vst::IoMode mode)
{
    FinishStart();
    return SingleComponentEffect::setIoMode(mode);
}

tresult PLUGIN_API BaseController::getRoutingInfo(Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo)
{
    FinishStart();
    return SingleComponentEffect::getRoutingInfo(inInfo, outInfo);
}

tresult PLUGIN_API BaseController::activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    FinishStart();
    return SingleComponentEffect::activateBus(type, dir, index, state);
}

tresult PLUGIN_API BaseController::terminate()
{
    CONTROLLER_TRACE("exit", LogLevel::Debug, "In : ");
    const ScopedMessageThreadLock toolkitLock;
    tresult result = kResultFalse;
    // The toolkit's font list must not be half made when the toolkit may shut down.
    JuceVelmoraLib::SystemTypefaces::Wait();
    try
    {
        mIsTerminating.exchange(true);
        // A controller's gesture still open ends before the host lets go of the plug-in.
        if (mMessageListener)
            mMessageListener->stopTimer(BaseControllerMessageListener::kControllerGestureTimer);
        mParts.mParams.EndControllerGestures();
        // The console goes before anything its commands reach.
        mParts.mPeripherals.ReleaseConsole();
        if (mPresetManager != nullptr)
            mPresetManager->Stop();
        // The engines go, and with the plug-ins manager the engine library.
        mParts.mSlots.UnbindStreams(mParts.mRegistry.Slots()[0].mInstrumentId, 0);
        ReleaseEngines();
        mParts.mPeripherals.ReleaseHardwareDisplay();
        ReleaseOutputHWManager();
        if (mParts.mOutputMidi.GetManager() != nullptr)
            mParts.mOutputMidi.GetManager()->Close();
        if (mParts.mParams.GetMappingManager() != nullptr)
            mParts.mParams.GetMappingManager()->Shutdown();
        mParts.mEditor.Close();
        mEnginesAndGuiReleased = true;
        mParts.mParams.GetNotifier()->Close();
        ClearSlotEditors();
        // A start stopped at the buses applied no preferences: the stored ones stay as they are.
        {
            const std::lock_guard<std::recursive_mutex> guard(mStartMutex);
            mTerminatedPending = mStartPending.exchange(false, std::memory_order_acq_rel);
        }
        for (uint32_t slot = 0; slot < kControllerSlotCount && !mTerminatedPending; ++slot)
            if (mParts.mRegistry.Slots()[slot].mInstrumentId != 0)
                mParts.mSlots.StoreSlotPreferences(slot, std::nullopt);
        for (auto& slot : mParts.mRegistry.Slots())
            slot.Release();
        for (auto& slot : mParts.mRegistry.Slots(true))
            slot.Release();
        mParts.mRegistry.GetReservedIds(false) = ReservedParamIds();
        mParts.mRegistry.GetReservedIds(true) = ReservedParamIds();
        mParts.mRegistry.ShadowParameters().Clear();
        CONTROLLER_TRACE("exit", LogLevel::Debug, "Out : ");
        mParts.mNks.GetNotifier().SetVst3HostInterface(nullptr);
        ClearUnitsAndProgramLists();
        result = SingleComponentEffect::terminate();
        mParts.mRegistry.HostParameters().Clear();
        mDefaultPresetData.reset();
        mIsInitialized = false;
    }
    catch (const std::exception& error)
    {
        CLOG("internal", LogLevel::Error, "could not terminate with exception : ", error.what());
        result = kResultFalse;
    }
    catch (...)
    {
        CLOG("internal", LogLevel::Error, "could not terminate");
        result = kResultFalse;
    }
    if (mMidiConfig == mParts.mOwnedMidiConfig.get())
        mMidiConfig = nullptr;
    {
        auto owned = std::move(mParts.mOwnedMidiConfig);
        ShareManagers();
    }
    // The preset manager goes last; its loader was stopped first.
    AttachUndoPresets(false);
    if (mPresetManager == mParts.mOwnedPresetManager.get())
        SetPresetManagerLink(nullptr);
    if (mStateServices == mParts.mOwnedPresetManager.get())
        SetStateServices(nullptr);
    mParts.mActionPresets.Detach();
    ReleaseOwnedPresetManager();
    ShutdownJuceGui();
    if (result == kResultFalse)
    {
        mParts.mRegistry.HostParameters().Clear();
        ClearUnitsAndProgramLists();
        SingleComponentEffect::terminate();
        mIsInitialized = false;
    }
    // A start stopped at the buses ran nothing on the message thread: what remains of it there goes now, under
    // this lock, and the release takes none.
    if (mTerminatedPending && mEnginesAndGuiReleased)
    {
        mParts.mNks.StopColorTimer();
        if (mMessageListener)
            mMessageListener->Detach();
        ReleaseMessageListener();
        mMessageThreadPartsReleased = true;
    }
    mTerminatedPending = false;
    return result;
}

// ---------------------------------------------------------------------------------------------------------
void BaseController::ApplyHostProcessOptions()
{
    ControllerEngineHosting* hosting = mParts.Hosting();
    if (hosting == nullptr)
        return;
    if (mHostFamily == HostFamily::DigitalPerformer)
        hosting->ProcessData().SetMidiOutputEnabled(false);
    if (JucedViewComp::IsAbletonLive(static_cast<std::uint32_t>(mHostCode)) && IsPlainVst3Host())
        hosting->ProcessData().SetLiveHostOption(true);
}

bool BaseController::IsPlainVst3Host() const
{
    return !IsVst2WrapperHost() && !IsVst3AuWrapperHost() && !IsStandaloneHost() && !IsFennickHost();
}

HostFamily BaseController::HostFamilyFromCode(int hostCode) const
{
    switch (hostCode)
    {
    case 1:
    case 2:
    case 3:
    case 4: return HostFamily::Live;
    case 7: return HostFamily::Logic;
    case 15: return HostFamily::FlStudio;
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27: return HostFamily::Cubase;
    case 11:
    case 12: return HostFamily::Sonar;
    case 38: return HostFamily::StudioOne;
    case 13: return HostFamily::ProTools;
    case 18: return HostFamily::MainStage;
    case 16: return HostFamily::GarageBand;
    case 21: return HostFamily::Reaper;
    case 14: return HostFamily::DigitalPerformer;
    default: return HostFamily::Unknown;
    }
}

std::filesystem::path BaseController::FactoryPresetsFolder() const
{
    std::string resources = Velmora::Resources::GetInstance()->GetResourcesFolder();
    while (resources.size() > 1 && (resources.back() == '/' || resources.back() == '\\'))
        resources.pop_back();
    const std::string instrument = JuceVelmoraLib::InstrumentCatalog::GetName(
        static_cast<uint32_t>(std::max<int32_t>(0, mParts.mRegistry.Slots()[0].mInstrumentId)));
    if (resources.empty() || instrument.empty())
        return {};
    return std::filesystem::path(resources).parent_path() / "preset" / instrument / "Factory";
}

void BaseController::BuildUnitsAndProgramLists()
{
    addUnit(new Vst::Unit(USTRING("Root"), Vst::kRootUnitId, Vst::kNoParentUnitId));
    const auto programChange = mParts.mPrograms.BindProgramParameters();
    if (programChange)
    {
        const std::filesystem::path folder = FactoryPresetsFolder();
        mParts.mPrograms.Factory().Read(folder);
        CLOG("preset", LogLevel::Notice, "programs: ", mParts.mPrograms.Factory().Count(), " factory presets from ",
             folder.generic_string());
    }
    SharedProgramList::Names programNames;
    for (int program = 0; programChange && program < FactoryPrograms::kProgramCount; ++program)
    {
        const juce::String programName = juce::String::fromUTF8(mParts.mPrograms.Factory().NameOf(program).c_str());
        Vst::String128 text {};
        programName.copyToUTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(text), sizeof(text));
        programNames.emplace_back(reinterpret_cast<const char16_t*>(text));
    }
    for (int channel = 1; programChange && channel <= 16; ++channel)
    {
        const std::string unitName = "Program Ch" + std::to_string(channel);
        Vst::String128 name {};
        UString(name, 128).fromAscii(unitName.c_str());
        addUnit(new Vst::Unit(name, channel, Vst::kRootUnitId, channel - 1));
        // By id: hosts list the parameters in another order than their ids.
        const auto id = static_cast<Vst::ParamID>(*programChange + static_cast<uint32_t>(channel) - 1);
        if (id < static_cast<Vst::ParamID>(mParts.mRegistry.HostParameters().Count()))
            if (VstParam* parameter = mParts.mRegistry.FindHostParameter(id))
                parameter->SetUnitId(channel);
        const std::string listName = "ProgramList Ch" + std::to_string(channel);
        UString(name, 128).fromAscii(listName.c_str());
        // Every channel lists the same programs: hosts take the list of the first or of the last
        // program-change parameter, and scale a program's number by the count of named programs.
        addProgramList(new SharedProgramList(name, channel - 1, channel, programNames));
    }
    mParts.mNks.AddUnits();
}

void BaseController::ClearUnitsAndProgramLists()
{
    units.clear();
    // The lists go: the update handler must not keep this controller as their dependent, or a later object
    // at the same address would notify a stale controller.
    for (const auto& list : programLists)
        if (list)
            list->removeDependent(static_cast<Vst::EditControllerEx1*>(this));
    programLists.clear();
}

bool BaseController::InitPresetDatabase(std::vector<int32_t>& outInstrumentIds)
{
    outInstrumentIds.clear();
    xml_tools::Document document;
    std::string buffer;
    const xml_tools::Node* root = nullptr;
    try
    {
        if (!mGUIXML.empty())
            root = xml_tools::LoadRootNode(mGUIXML, document, buffer);
    }
    catch (const std::exception& error)
    {
        // Thrown on, a description the parser refuses would fail the whole start: the plug-in starts without its
        // preset library instead, as it does without a description.
        CLOG("init", LogLevel::Error, "GUI XML file not found for database initialization ", mGUIXML, " : ",
             error.what());
        return false;
    }
    if (root == nullptr)
    {
        CLOG("init", LogLevel::Error, "GUI XML file not found for database initialization ", mGUIXML);
        return false;
    }
    std::vector<std::string> names;
    const xml_tools::Node* database = root->first_node("database");
    std::optional<std::string> instruments;
    if (database != nullptr)
        if (const auto* attribute = database->first_attribute("instruments"))
            instruments = std::string(attribute->value(), attribute->value_size());
    const bool withDatabase = ResolveBrowserInstruments(
        database != nullptr, instruments, JuceVelmoraLib::InstrumentCatalog::GetName(kProductInstrumentId), names,
        outInstrumentIds);
    // The preset browser controller, owned by the preset manager, opens "db.db3" in the preset root.
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mParts.mOwnedPresetManager.get());
    if (manager == nullptr)
        return true;
    try
    {
        const std::string root = JuceVelmoraLib::GetPresetsFolder();
        std::string path = withDatabase ? JoinFolder(root, "db.db3") : std::string();
        std::replace(path.begin(), path.end(), '\\', '/');
        mPresetRootOfDatabase.clear();
        if (withDatabase && !CanWriteDatabase(path) && !platform::VendorDataFolder().empty())
        {
            const std::string copy = platform::VendorDataFolder() + "/tmp/db.db3";
            mPresetRootOfDatabase = root;
            CopyReadOnlyDatabase(path, copy);
            path = copy;
        }
        std::error_code error;
        mPresetDatabaseExisted = std::filesystem::is_regular_file(path, error);
        CreatePresetBrowserController(path, names);
        if (manager->FindPresetBrowserController() == nullptr)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    }
    catch (const std::exception& error)
    {
        CLOG("database", LogLevel::Error, "Preset browser not started: ", error.what());
        return false;
    }
    return true;
}

bool BaseController::ResolveBrowserInstruments(bool hasDatabase, const std::optional<std::string>& instruments,
                                               const std::string& defaultName, std::vector<std::string>& names,
                                               std::vector<int32_t>& ids)
{
    using JuceVelmoraLib::InstrumentCatalog;
    // Id 0 is the catalogue's placeholder record, no instrument.
    if (instruments)
    {
        std::vector<std::string> pieces;
        stlutils::Split(*instruments, pieces, ",", false);
        for (std::string name : pieces)
        {
            name.erase(0, name.find_first_not_of(" \t\r\n"));
            const uint32_t id = name.empty() ? 0 : InstrumentCatalog::FindIdByName(name);
            if (id == 0)
                THROW_CEXCEPTION("Error: Unknown instrument name '" + name + "' in gui xml. ");
            names.push_back(name);
            ids.push_back(static_cast<int32_t>(id));
        }
        return true;
    }
    if (hasDatabase)
    {
        if (defaultName.empty())
            return true;
        const uint32_t id = InstrumentCatalog::FindIdByName(defaultName);
        if (id == 0)
            THROW_CEXCEPTION("Error: Unknown default instrument name '" + defaultName + "' for browser config. ");
        names.push_back(defaultName);
        ids.push_back(static_cast<int32_t>(id));
        return true;
    }
    const std::string name = InstrumentCatalog::GetName(kProductInstrumentId);
    if (!name.empty())
        names.push_back(name);
    ids.push_back(kProductInstrumentId);
    return !name.empty();
}

nlohmann::json BaseController::SessionRecord() const
{
    return nlohmann::json {{"session_data",
                            {{"AppName", ProductInfo::kProductName},
                             {"Version_Id", ProductInfo::kVersion},
                             {"wrapper", mHostName},
                             {"host", JucedViewComp::GetHostName(static_cast<std::uint32_t>(mHostCode))},
                             {"controller", mParts.mOutputMidi.GetChosenControllerName()},
                             {"rev", 2}}}};
}

bool BaseController::StartsPresetDatabaseInBackground(const Velmora::Resources& resources)
{
    return !resources.IsWrapperLibTestHost() && !resources.IsUiLibTestHost();
}

void BaseController::CreatePresetBrowserController(const std::string& databasePath,
                                                   const std::vector<std::string>& instrumentNames)
{
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mParts.mOwnedPresetManager.get());
    if (manager == nullptr)
        return;
    JuceVelmoraLib::PresetBrowserControllerSeams seams;
    seams.model.presetRoot = mPresetRootOfDatabase;
    // The browser's tag and filter announcements reach the screen reader like the controller's own.
    seams.announce = [](const std::string& text) { ControllerAccessibility::AnnounceAccessibilityText(text); };
    const bool background = StartsPresetDatabaseInBackground(*Velmora::Resources::GetInstance());
    // A host that only looks at the plug-in (initialises and releases it at once) leaves the database as it was.
    if (background)
        seams.populationDelayMs = kPresetPopulationDelayMs;
    auto owned = std::make_unique<JuceVelmoraLib::PresetBrowserController>(manager, std::move(seams));
    JuceVelmoraLib::PresetBrowserController& browser = *owned;
    manager->SetPresetBrowserController(std::move(owned));
    // The population reads it, and a synchronous start populates before returning.
    browser.SetDatabaseExisted(mPresetDatabaseExisted);
    mParts.mOwnedPresetManager->OnBrowserControllerCreated(browser);
    if (browser.Start(databasePath, instrumentNames, background))
        mParts.mOwnedPresetManager->OnBrowserControllerStarted(browser);
}

void BaseController::SetGuiBuilding(bool building)
{
    mParts.mRegistry.Slots()[0].mGuiBuilding = building;
    if (mParts.mParams.GetMappingManager() != nullptr)
        mParts.mParams.GetMappingManager()->SetGuiBuilding(building);
}

void BaseController::SetGuiVisible(bool visible)
{
    mParts.mRegistry.Slots()[0].mGuiVisible = visible;
    mSlotGuiVisible[0].store(visible);
    if (!mIsInitialized)
        return;
    if (const auto id = mParts.mParams.GetReservedInternalParamId(ReservedInternalIndex::GuiVisible, 0))
        mParts.mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(visible ? 1.0f : 0.0f));
    // The part shown in the main GUI is shown or hidden with it.
    const unsigned part = mPresetManager != nullptr ? mPresetManager->GetCurrentPartIndex() : 0;
    if (part == 0 || part >= mSlotGuiVisible.size() || GetSlotGuiBuilder(part) == nullptr)
        return;
    mParts.mRegistry.Slots()[part].mGuiVisible = visible;
    mSlotGuiVisible[part].store(visible);
    if (const auto id = mParts.mParams.GetReservedInternalParamId(ReservedInternalIndex::GuiVisible,
                                                                  static_cast<int>(part)))
        mParts.mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(visible ? 1.0f : 0.0f));
}

// ---------------------------------------------------------------------------------------------------------
tresult PLUGIN_API BaseController::openAboutBox(TBool onlyCheck)
{
    if (!onlyCheck)
        mParts.mEditor.OpenAboutBox();
    return kResultOk;
}

tresult PLUGIN_API BaseController::getUnitByBus(Vst::MediaType type, Vst::BusDirection dir, int32 busIndex,
                                                int32 channel, Vst::UnitID& unitId)
{
    if (type == Vst::kEvent && dir == Vst::kInput && busIndex == 0 && channel >= 0 && channel <= 15)
    {
        unitId = channel + 1;
        return kResultTrue;
    }
    return kResultFalse;
}

void BaseController::editorAttached(Vst::EditorView*)
{
    CONTROLLER_TRACE("init", LogLevel::Debug, "In : ");
    SetGuiVisible(true);
}

void BaseController::editorRemoved(Vst::EditorView*)
{
    CONTROLLER_TRACE("exit", LogLevel::Debug, "In : ");
    SetGuiVisible(false);
}

void BaseController::editorDestroyed(Vst::EditorView* view)
{
    CONTROLLER_TRACE("exit", LogLevel::Debug, "In : ");
    mParts.mEditor.OnViewDestroyed(view, mIsTerminating.load());
}

std::pair<bool, bool> BaseController::ReadAccessibilityState() const
{
    const std::optional<bool> on = mParts.mAccessibility.ReadState();
    return {on.value_or(false), on.has_value()};
}

void BaseController::ApplyAccessibilityState()
{
    const auto id = mParts.mParams.GetReservedInternalParamId(ReservedInternalIndex::EnableAccessibility, 0);
    const auto [on, readable] = ReadAccessibilityState();
    if (readable)
    {
        if (id)
        {
            ControllerAccessibility::SetEnabled(on);
            mParts.mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(on ? 1.0f : 0.0f));
        }
        return;
    }
    // A missing file is written from the parameter, off without one.
    WriteAccessibilityState(id && FindInternalParam(*id) != nullptr && GetParamFloatValue(*id) > 0.5f);
}

void BaseController::RegisterReservedListeners()
{
    std::set<ParamId> ids;
    const ReservedParamIds& reserved = mParts.mRegistry.GetReservedIds(false);
    const size_t blocks[] = {128, 128, 2, 3};
    for (size_t i = 0; i < kReservedParamCount; ++i)
        if (const auto first = reserved.General(i, 0))
            for (size_t k = 0; k < (i < 4 ? blocks[i] : 1); ++k)
                ids.insert(*first + static_cast<ParamId>(k));
    for (size_t i = 0; i < kReservedVstParamCount; ++i)
        if (const auto first = reserved.Vst(i, 0))
            for (size_t k = 0; k < (i < 4 ? 16u : 1u); ++k)
                ids.insert(*first + static_cast<ParamId>(k));
    for (size_t i = 0; i < 25 && i < kReservedInternalParamCount; ++i)
        if (const auto first = reserved.Internal(i, 0))
            for (size_t k = 0; k < (i < 2 ? 20u : 1u); ++k)
                ids.insert(*first + static_cast<ParamId>(k));
    SlotView view = GetLiveSlotView(0);
    for (ParamId id : ids)
        if (FindParameter(id, view) != nullptr)
            mParts.mParams.GetNotifier()->AddListener(id, &mParts.mReservedListener, false);
}

// ---- actions ----
void BaseController::LoadActions(uint32_t slot, bool shadow, const std::string& moduleStem)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotRecord& record = GetSlotRecord(slot, shadow);
    std::string path;
    if (slot == 0)
    {
        path = mActionsXML;
    }
    else
    {
        record.mActions.clear();
        record.mPresetParamLocks.clear();
        record.mLinkedParams.clear();
        record.mSamplesManager.reset();
        std::string folder;
        const std::string file = moduleStem + "_actions.xml";
        if (Velmora::Resources::GetInstance()->FindFile(file, folder, false))
            path = JoinFolder(folder, file);
    }
    if (path.empty())
        return;
    std::replace(path.begin(), path.end(), '\\', '/');
    ParseActionNodes(slot, shadow, path);
}

void BaseController::ParseActionNodes(uint32_t slot, bool shadow, const std::string& path)
{
    SlotRecord& record = GetSlotRecord(slot, shadow);
    ActionsLoadOptions options;
    options.mResourcesFolder = Velmora::Resources::GetInstance()->GetResourcesFolder();
    options.mInstrumentId = record.mInstrumentId;
    ActionsParameterControllerGenerator generator(
        mParts.mParams, [this] { return GetParamMappingMgr(); },
        [this] { return dynamic_cast<JuceVelmoraLib::IPresetManager*>(GetPresetManagerLink()); });
    options.mParamControllerGenerator = &generator;
    // Failures are logged by the loader and travel to initialize or the preset load.
    LoadedActions loaded = LoadActionsFile(path, slot, mParts.mParams, mParts.mActionPeers, options);
    for (auto& action : loaded.mActions)
        record.mActions.push_back(std::move(action));
    for (auto& lock : loaded.mLocks)
        record.mPresetParamLocks.push_back(std::move(lock));
    for (auto& linked : loaded.mLinked)
        record.mLinkedParams.push_back(std::move(linked));
    if (loaded.mSamplesManager)
    {
        record.mSamplesManager = std::move(loaded.mSamplesManager);
        // A manager made while a GUI exists joins its sample-missing popup at once.
        AttachSamplesManagersToGui();
    }
    if (loaded.mEngineCache)
        record.mEngineCache = std::move(loaded.mEngineCache);
    if (loaded.mPolyLimiter)
    {
        const uint32_t owner = loaded.mPolyLimiter->GetSlot();
        if (owner < kControllerSlotCount && !mParts.mRegistry.Slots()[owner].mPolyLimiter)
            mParts.mRegistry.Slots()[owner].mPolyLimiter = std::move(loaded.mPolyLimiter);
    }
}

void SlotRecord::Release()
{
    mActions.clear();
    mPresetParamLocks.clear();
    mLinkedParams.clear();
    mSamplesManager.reset();
    mPolyLimiter.reset();
    mEngineCache.reset();
    mVstParameters.clear();
    mInternalParameters.clear();
    mInstrumentId = 0;
    mInstrumentUI.clear();
}
} // namespace WrapperLib
