// What lies around the controller: the preset browser, the hardware controllers and the console, and the
// callbacks other subsystems hand it (accessibility announcements, sample settings, GUI tasks, popup actions).
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "wrapperlib/src/VST3/ControllerConsole.h"
#include "wrapperlib/src/Remote/PlayedNoteSet.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/Remote/IRemoteController.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VST3/SlotRecord.h"
#include "wrapperlib/src/actions/EngineCache.h"
#include "wrapperlib/src/actions/SampleExportHelper.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <regex>

namespace WrapperLib
{
namespace
{
// The keyboard model whose display is handed back with "_Q" when the plug-in lets it go.
constexpr const char* kDisplayReleaseKeyboard = "Pelmo 3";
constexpr const char* kConsoleName = "Zorvek.control";

std::mutex& ConsoleFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

BaseController::RemoteControllerFactory& ConsoleFactory()
{
    static BaseController::RemoteControllerFactory factory;
    return factory;
}

std::string ToUpper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Preset browser, hardware controllers and console
void BaseController::TriggerPresetBrowserUpdate()
{
    JuceVelmoraLib::IPresetBrowserController& browser = RequireBrowserController();
    if (!browser.HasView())
        return;
    if (!browser.IsViewShowing())
        browser.TriggerViewUpdate();
}

void BaseController::SelectMidiControllerByName(const std::string& name)
{
    const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiController, 0);
    if (id)
    {
        // The keyboard size (" 61 ") is no part of the controller type; a name not in the list selects the
        // first entry.
        static const std::regex keyboardSize("( [1-9][1-9] )");
        const std::string normalised = ToUpper(std::regex_replace(name, keyboardSize, " "));
        const ItemList& items = LiveDescriptor(*id).GetItemList();
        float value = 0.0f;
        for (size_t i = 0; i < items.Size(); ++i)
            if (ToUpper(items.mTexts[i]) == normalised)
            {
                value = items.Size() > 1 ? static_cast<float>(i) / static_cast<float>(items.Size() - 1) : 0.0f;
                break;
            }
        // The controller already chosen stays as it is: its port is neither looked up nor opened again.
        if (GetParamFloatValue(*id) != value)
            mParams.SetParamValue(ChangeSource::Internal, *id, ParamValue(value));
    }
    if (mPresetManager != nullptr)
        RequireBrowserController().SetBrowserText(name);
}

void BaseController::SetPresetBrowsingMode(int mode)
{
    if (mPresetManager != nullptr)
        RequireBrowserController().SetBrowsingMode(mode, false);
    const auto id = mParams.GetReservedParamId(ReservedIndex::MidiControllerLock, 0);
    if (!id)
        return;
    if (mode == 0 || mode == 1)
        mParams.SetParamValue(ChangeSource::Internal, *id, ParamValue(0.0f));
    else if (mode == 2)
        mParams.SetParamValue(ChangeSource::Internal, *id, ParamValue(1.0f));
}

void BaseController::SelectMidiOutputController(const std::string& name)
{
    if (mOutputMidi.GetManager() == nullptr || mOutputMidi.GetManager()->SelectController(name))
        return;
    if (!(mOutputMidi.GetManager()->GetControllerFlags(name) & IOutputMidiManager::kWarnPortFailure) ||
        mHostFamily == HostFamily::ProTools || mHostFamily == HostFamily::DigitalPerformer)
        return;
    if (mGui != nullptr && mGui->HasSlotGuiRoot(0))
        ShowMidiPortError(name);
    else
        QueueGuiTask([this, name] { ShowMidiPortError(name); });
}

void BaseController::ShowMidiPortError(const std::string& name)
{
    if (mGui == nullptr || !mGui->HasSlotGuiRoot(0))
        return;
    MessagePopupRequest request;
    request.mKind = MessagePopupRequest::kError;
    request.mTitle = "Information";
    if (IsStandaloneHost())
        request.mText = "Couldn't open port " +
                        (mOutputMidi.GetManager() != nullptr ? mOutputMidi.GetManager()->GetCurrentControllerName()
                                                             : "") +
                        ".";
    else if (mOutputMidi.GetManager() != nullptr)
        request.mText = mOutputMidi.GetManager()->GetPortErrorText(name);
    request.mButtons.push_back({"Cancel", [] { return true; }});
    // The GUI answering at the click, never one kept from now.
    request.mButtons.push_back({"Retry", [this, name] {
                                    if (mGui != nullptr)
                                        mGui->CallAfterDelay(200, [this, name] { SelectMidiOutputController(name); });
                                    return true;
                                }});
    mGui->ShowMessagePopup(request);
}

void BaseController::ReleaseHardwareDisplay()
{
    if (mHardware.GetManager() == nullptr || mOutputMidi.GetManager() == nullptr)
        return;
    if (mOutputMidi.GetManager()->GetCurrentControllerName() == kDisplayReleaseKeyboard)
        mHardware.GetManager()->SetHardwareDisplayText("_Q", true);
}

void BaseController::SetRemoteControllerFactory(RemoteControllerFactory factory)
{
    std::lock_guard<std::mutex> lock(ConsoleFactoryMutex());
    ConsoleFactory() = std::move(factory);
}

std::unique_ptr<IRemoteController> BaseController::CreateRemoteController()
{
    RemoteControllerFactory factory;
    {
        std::lock_guard<std::mutex> lock(ConsoleFactoryMutex());
        factory = ConsoleFactory();
    }
    if (!factory)
        return std::make_unique<ControllerConsole>(*this, kConsoleName);
    return factory(*this, kConsoleName);
}

void BaseController::HandleStandaloneHostMessage(int32_t message)
{
    if (message != JuceVelmoraLib::IStandaloneHostListener::kCreateConsole)
        return;
    // The new console takes the socket while the old one still serves; then the old one goes.
    mConsolePlayedNotes->Clear();
    std::unique_ptr<IRemoteController> console = CreateRemoteController();
    std::swap(mRemoteController, console);
    console.reset();
    mConsoleExists.store(mRemoteController != nullptr);
}

JuceVelmoraLib::StandaloneHostNotifier* BaseController::GetStandaloneHostLink()
{
    return dynamic_cast<JucedBaseView*>(mEditor.GetView());
}

void BaseController::SetSmoothPresetTransition(bool on)
{
    if (!mPlugInsManager)
        return;
    int32_t kind = 0;
    bool wait = false;
    if (on)
    {
        const EngineCache* cache = mRegistry.Slots()[0].mEngineCache.get();
        kind = cache != nullptr && cache->GetTransitionKind() != 0 ? cache->GetTransitionKind() : 3;
        wait = cache != nullptr && cache->GetWaitForAsyncLoad();
    }
    mPlugInsManager->SetPresetTransitionKind(kind);
    mPlugInsManager->SetWaitForAsyncLoad(wait);
}

// ---------------------------------------------------------------------------------------------------------
// Callbacks for the editor, presets and MIDI output
void BaseController::CallWithSampleSettings(JuceVelmoraLib::PresetData& record, std::vector<std::string>& files,
                                            bool flag, const SampleSettingsCallback& callback)
{
    SampleSettings settings;
    const int32_t instrument = record.mId.mInstrumentId;
    if (instrument == kProductInstrumentId)
    {
        if (!mRegistry.Slots()[0].mSamplesManager)
            return;
        settings = mRegistry.Slots()[0].mSamplesManager->GetSettings();
    }
    else if (!ReloadActions(instrument, settings))
    {
        return;
    }
    if (callback)
        callback(record, files, settings, std::string(), flag);
}

void BaseController::CallWithSampleSettings(JuceVelmoraLib::PresetData& record, JuceVelmoraLib::PresetData& second,
                                            bool flag)
{
    std::vector<std::string> unused;
    CallWithSampleSettings(record, unused, flag,
                           [this, &second](JuceVelmoraLib::PresetData& preset, std::vector<std::string>&,
                                           const SampleSettings& settings, const std::string& text, bool f) {
                               if (mPresetManager != nullptr)
                                   mPresetManager->ProcessPresetSampleFiles(preset, second, settings, text, f);
                           });
}

void BaseController::ConvertPresetForHardware(JuceVelmoraLib::PresetData& preset)
{
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresetManager.get());
    JuceVelmoraLib::IPresetParamWrapper* wrapper = manager != nullptr ? manager->GetPresetParamWrapper() : nullptr;
    if (wrapper == nullptr || !wrapper->ConvertToCurrentParameterSet(preset))
        CLOG("pc_comm", LogLevel::Warning, "[PrepareToSendToHardware] preset not converted: ", preset.mId.mName);
}

void BaseController::PrepareToSendToHardware(JuceVelmoraLib::PresetData& preset,
                                             std::vector<JuceVelmoraLib::FileToExport>& files, bool convert)
{
    if (convert)
    {
        CLOG("pc_comm", LogLevel::Debug, "[PrepareToSendToHardware] Need to convert preset before sending -> ",
             preset.mId.mName);
        ConvertPresetForHardware(preset);
    }
    SampleSettings settings;
    if (preset.mId.mInstrumentId == kProductInstrumentId)
    {
        if (!mRegistry.Slots()[0].mSamplesManager)
            return;
        settings = mRegistry.Slots()[0].mSamplesManager->GetSettings();
    }
    else if (!ReloadActions(preset.mId.mInstrumentId, settings))
    {
        return;
    }
    try
    {
        SampleFiles::CollectPresetSamplesForHardware(preset, files, settings, std::string());
    }
    catch (const std::exception& error)
    {
        CLOG("pc_comm", LogLevel::Error, "[PrepareToSendToHardware] sample files of ", preset.mId.mName,
             " not collected: ", error.what());
    }
}

bool BaseController::ReloadActions(int32_t instrumentId, SampleSettings& outSettings)
{
    for (SlotRecord& record : mRegistry.Slots())
        if (record.mInstrumentId == instrumentId && record.mSamplesManager)
        {
            outSettings = record.mSamplesManager->GetSettings();
            return true;
        }

    // Not loaded: read the instrument's actions file without building any of its actions.
    const std::string name = JuceVelmoraLib::PresetCatalog::GetDisplayName(instrumentId, true);
    if (name.empty())
    {
        CLOG("description", LogLevel::Info, "no sample settings: unknown instrument ", instrumentId);
        return false;
    }
    const std::string file = JuceVelmoraLib::SanitizePathComponent(name) + "_actions.xml";
    std::string folder;
    if (!Velmora::Resources::GetInstance()->FindFile(file, folder, false))
    {
        CLOG("description", LogLevel::Info, "no sample settings for instrument ", instrumentId, ": no ", file);
        return false;
    }
    std::string path = folder.empty() ? file : (std::filesystem::path(folder) / file).generic_string();
    std::replace(path.begin(), path.end(), '\\', '/');
    try
    {
        if (SampleExportHelper::ReadSettingsFromFile(outSettings, path, instrumentId))
            return true;
        CLOG("description", LogLevel::Info, "no sample settings for instrument ", instrumentId,
             ": no samplesmanager element in ", path);
    }
    catch (const std::exception& error)
    {
        CLOG("description", LogLevel::Error, "[XML] Error on parse file ", path, " : ", error.what());
    }
    return false;
}

void BaseController::ShowMissingLibraryNotice()
{
    JuceVelmoraLib::IPresetBrowserController& browser = RequireBrowserController();
    if (browser.HasView())
        browser.ShowMissingFilesWarning();
}

void BaseController::UnlockMidiOutputPort()
{
    if (mOutputMidi.GetManager() != nullptr)
        mOutputMidi.GetManager()->UnlockCurrentPort();
}

bool BaseController::OnUnsupportedSampleRateOk()
{
    if (IsStandaloneHost() && mGui != nullptr && mGui->HasSlotGuiRoot(0))
    {
        mGui->SendStandaloneSampleRateRange(static_cast<int64_t>(mMinSampleRate), static_cast<int64_t>(mMaxSampleRate));
        mGui->SendStandaloneNotification(0);
    }
    return true;
}
} // namespace WrapperLib
