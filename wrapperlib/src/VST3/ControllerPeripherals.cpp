// What lies around the controller: the preset browser's glue, the hardware controller's ports and display,
// the console, the sample settings and the engines' preset transition.
#include "wrapperlib/src/VST3/ControllerPeripherals.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/VST3/PresetPeers.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IGuiTaskQueue.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/VST3/IPresetTransition.h"
#include "wrapperlib/src/VST3/ISlotResources.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Remote/IRemoteController.h"
#include "wrapperlib/src/Remote/PlayedNoteSet.h"
#include "wrapperlib/src/actions/EngineCache.h"
#include "wrapperlib/src/actions/SampleExportHelper.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <regex>

namespace WrapperLib
{
namespace
{
// The keyboard model whose display is handed back with "_Q" when the plug-in lets it go.
constexpr const char* kDisplayReleaseKeyboard = "Pelmo 3";

// Upper-cases byte by byte for comparing names without regard to case. The lambda takes unsigned
// char because std::toupper is undefined for negative values, which a plain char can hold for
// bytes above 127.
std::string ToUpper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
} // namespace

// Takes references only; the manager pointers arrive later through SetManagers. The played notes
// and the stale names are made once here, so they exist before any console does and SetPlayedNote
// needs no null test.
ControllerPeripherals::ControllerPeripherals(IParamManager& params, IControllerCore& core, IParamLookup& lookup,
                                             ISlotResources& slots, IPresetTransition& transition)
    : mParams(params), mCore(core), mLookup(lookup), mSlots(slots), mTransition(transition),
      mPlayedNotes(std::make_shared<PlayedNoteSet>()), mStaleNames(std::make_shared<StaleParamNames>())
{
}

// Any of these may be null, before the managers come and after they go. The methods below copy the
// output, hardware and GUI pointers into a local before testing them, so that the test and the use
// see the same manager.
void ControllerPeripherals::SetManagers(const ControllerManagers& managers)
{
    TakeManager(mPresets, managers.mPresets);
    TakeManager(mOwnedPresets, managers.mOwnedPresets);
    TakeManager(mOutput, managers.mOutputMidi);
    TakeManager(mHardware, managers.mHardwareOutput);
    TakeManager(mGui, managers.mGui);
}

// Hands out a reference, so it cannot answer "no browser"; SelectMidiControllerByName and
// SetPresetBrowsingMode test mPresets before they call it.
JuceVelmoraLib::IPresetBrowserController& ControllerPeripherals::Browser() const
{
    return RequireBrowserOf(mPresets);
}

ControllerPeripherals::~ControllerPeripherals()
{
    ReleaseConsole();
}

// ---------------------------------------------------------------------------------------------------------
// The preset browser
void ControllerPeripherals::TriggerPresetBrowserUpdate()
{
    JuceVelmoraLib::IPresetBrowserController& browser = Browser();
    if (!browser.HasView())
        return;
    // Only a view that exists but is not showing is told to update; one on screen is left alone.
    if (!browser.IsViewShowing())
        browser.TriggerViewUpdate();
}

void ControllerPeripherals::ShowMissingLibraryNotice()
{
    JuceVelmoraLib::IPresetBrowserController& browser = Browser();
    // Without a view the notice is dropped, not kept for later.
    if (browser.HasView())
        browser.ShowMissingFilesWarning();
}

// Turns a controller name into the value of the reserved controller parameter, then shows the name
// in the browser. Case and keyboard size do not count: "Acme 61 Pro" is compared as "ACME PRO".
// The first item with equal text wins, and a name found nowhere gives 0.0, the same value as the
// first item.
void ControllerPeripherals::SelectMidiControllerByName(const std::string& name)
{
    const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiController, 0);
    if (id)
    {
        // The keyboard size (" 61 ") is no part of the controller type.
        static const std::regex keyboardSize("( [1-9][1-9] )");
        // Only a size with a space on both sides goes, so "Acme 61" keeps its number. Both digits
        // must be 1 to 9, so " 49 " is removed and " 30 " stays. The single space put back keeps
        // the neighbouring words apart. The item texts are upper-cased but not stripped, so they
        // have to be listed without a size.
        const std::string normalised = ToUpper(std::regex_replace(name, keyboardSize, " "));
        const ItemList& items = mLookup.GetDescriptor(*id, false).GetItemList();
        float value = 0.0f;
        for (size_t i = 0; i < items.Size(); ++i)
            if (ToUpper(items.mTexts[i]) == normalised)
            {
                // The index is spread over 0 to 1: of five items the third has index 2 and gives 2
                // / 4 = 0.5. A list of one would divide by zero, hence the fixed 0.0.
                value = items.Size() > 1 ? static_cast<float>(i) / static_cast<float>(items.Size() - 1) : 0.0f;
                break;
            }
        // The controller already chosen stays as it is: its port is neither looked up nor opened again.
        if (mLookup.GetHostFloat(*id, mCore.UseShadowSet()) != value)
            mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(value));
    }
    // The browser gets the name as it came, with its size and case, even when no item matched.
    if (mPresets != nullptr)
        Browser().SetBrowserText(name);
}

// Passes the mode to the browser and sets the controller lock to match. The lock is set even when
// there is no preset manager and so no browser.
void ControllerPeripherals::SetPresetBrowsingMode(int mode)
{
    if (mPresets != nullptr)
        Browser().SetBrowsingMode(mode, false);
    const auto id = mParams.GetReservedParamId(ReservedIndex::MidiControllerLock, 0);
    if (!id)
        return;
    // Modes 0 and 1 release the lock and mode 2 sets it; any other mode leaves it as it was.
    if (mode == 0 || mode == 1)
        mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(0.0f));
    else if (mode == 2)
        mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(1.0f));
}

// ---------------------------------------------------------------------------------------------------------
// The hardware controller's ports and display
void ControllerPeripherals::SelectMidiOutputController(const std::string& name)
{
    IOutputMidiManager* output = mOutput;
    // From here on the port has failed to open; success and a missing manager both end silently.
    if (output == nullptr || output->SelectController(name))
        return;
    const HostFamily family = mCore.GetHostFamily();
    // The failure is shown only for controllers whose flags ask for it, and never in Pro Tools or
    // Digital Performer.
    if (!(output->GetControllerFlags(name) & IOutputMidiManager::kWarnPortFailure) || family == HostFamily::ProTools ||
        family == HostFamily::DigitalPerformer)
        return;
    IControllerGui* gui = mGui;
    // The popup needs the GUI root of slot 0. Until that exists the message waits as a GUI task,
    // which holds its own copy of the name because it runs after this call has returned.
    if (gui != nullptr && gui->HasSlotGuiRoot(0))
        ShowMidiPortError(name);
    else
        mGuiTasks->QueueGuiTask([this, name] { ShowMidiPortError(name); });
}

// Runs at once or later as a queued task, so it looks up the GUI and the output manager afresh and
// gives up quietly if the GUI is gone.
void ControllerPeripherals::ShowMidiPortError(const std::string& name)
{
    IControllerGui* gui = mGui;
    if (gui == nullptr || !gui->HasSlotGuiRoot(0))
        return;
    const IOutputMidiManager* output = mOutput;
    MessagePopupRequest request;
    request.mKind = MessagePopupRequest::kError;
    request.mTitle = "Information";
    // The standalone host names the current controller in a text of its own; in other hosts the
    // output manager words the error for the name asked for.
    if (mCore.IsStandaloneHost())
        request.mText = "Couldn't open port " + (output != nullptr ? output->GetCurrentControllerName() : "") + ".";
    else if (output != nullptr)
        request.mText = output->GetPortErrorText(name);
    request.mButtons.push_back({"Cancel", [] { return true; }});
    // The GUI answering at the click, never one kept from now.
    request.mButtons.push_back({"Retry", [this, name] {
                                    // Retry goes back through SelectMidiOutputController, so
                                    // another failure brings the popup up again until the port
                                    // opens or the user cancels. If the GUI has closed by then,
                                    // the click does nothing more.
                                    if (IControllerGui* now = mGui)
                                        now->CallAfterDelay(200, [this, name] { SelectMidiOutputController(name); });
                                    return true;
                                }});
    gui->ShowMessagePopup(request);
}

void ControllerPeripherals::ReleaseHardwareDisplay()
{
    IOutputHWManager* hardware = mHardware;
    const IOutputMidiManager* output = mOutput;
    if (hardware == nullptr || output == nullptr)
        return;
    // The name must match exactly; any other controller gets no text.
    if (output->GetCurrentControllerName() == kDisplayReleaseKeyboard)
        hardware->SetHardwareDisplayText("_Q", true);
}

void ControllerPeripherals::UnlockMidiOutputPort()
{
    if (IOutputMidiManager* output = mOutput)
        output->UnlockCurrentPort();
}

// ---------------------------------------------------------------------------------------------------------
// The console
void ControllerPeripherals::HandleStandaloneHostMessage(int32_t message)
{
    // Every other host message is ignored.
    if (message != JuceVelmoraLib::IStandaloneHostListener::kCreateConsole)
        return;
    // The new console takes the socket while the old one still serves; then the old one goes.
    mPlayedNotes->Clear();
    std::unique_ptr<IRemoteController> console = mCore.CreateRemoteController();
    // After the swap the local holds the old console, and the reset destroys it. If no new console
    // could be made, the old one still goes and the flag below becomes false.
    std::swap(mConsole, console);
    console.reset();
    // Other methods ask this flag and not mConsole, so they never touch the pointer while it is
    // being swapped.
    mConsoleExists.store(mConsole != nullptr);
}

void ControllerPeripherals::ReleaseConsole()
{
    // Cleared before the console goes, so notes and stale names stop being recorded first.
    mConsoleExists.store(false);
    mConsole.reset();
}

void ControllerPeripherals::SetPlayedNote(int note, bool on)
{
    // Relaxed order is enough: the flag guards no other data, and the note set lives as long as
    // this object. A late view of the flag costs at most a note recorded or missed around a
    // console change.
    if (mConsoleExists.load(std::memory_order_relaxed))
        mPlayedNotes->Set(note, on);
}

void ControllerPeripherals::MarkParamNamesStale(uint32_t slot)
{
    if (mConsoleExists.load())
        mStaleNames->Mark(slot);
}

// ---------------------------------------------------------------------------------------------------------
// Sample settings
std::optional<SampleSettings> ControllerPeripherals::SettingsFor(int32_t instrumentId)
{
    // Folds the success flag and the output of ReloadActions into one optional, so a half-filled
    // result never reaches a caller.
    SampleSettings settings;
    if (!ReloadActions(instrumentId, settings))
        return std::nullopt;
    return settings;
}

// The callback runs before this returns, and only when settings were found; otherwise the caller
// gets no sign. It always receives an empty text, and it works on the caller's own record and file
// list.
void ControllerPeripherals::CallWithSampleSettings(JuceVelmoraLib::PresetData& record, std::vector<std::string>& files,
                                                   bool flag, const SampleSettingsCallback& callback)
{
    const std::optional<SampleSettings> settings = SettingsFor(record.mId.mInstrumentId);
    if (settings && callback)
        callback(record, files, *settings, std::string(), flag);
}

void ControllerPeripherals::WithSampleSettings(JuceVelmoraLib::PresetData& preset,
                                               const std::function<void(const SampleSettings&)>& callback)
{
    const std::optional<SampleSettings> settings = SettingsFor(preset.mId.mInstrumentId);
    if (settings && callback)
        callback(*settings);
}

// Reuses the overload above with a throwaway file list. Capturing the second preset by reference
// is sound because the callback runs within this call. Without a preset manager the settings are
// looked up but nothing is processed.
void ControllerPeripherals::CallWithSampleSettings(JuceVelmoraLib::PresetData& record,
                                                   JuceVelmoraLib::PresetData& second, bool flag)
{
    std::vector<std::string> unused;
    CallWithSampleSettings(record, unused, flag,
                           [this, &second](JuceVelmoraLib::PresetData& preset, std::vector<std::string>&,
                                           const SampleSettings& settings, const std::string& text, bool f) {
                               if (IPresetManagerLink* presets = mPresets)
                                   presets->ProcessPresetSampleFiles(preset, second, settings, text, f);
                           });
}

// Looks for the settings in three places, cheapest first: slot 0 for the product's own instrument,
// then the loaded slots, then the instrument's actions file. It returns false when none has them,
// and outSettings is then not to be used.
bool ControllerPeripherals::ReloadActions(int32_t instrumentId, SampleSettings& outSettings)
{
    // The controller's own instrument has its samples manager in slot 0, or none.
    if (instrumentId == kProductInstrumentId)
    {
        std::optional<SampleSettings> settings = mSlots.GetSampleSettings(0);
        // The product's own instrument stops here; it is never looked up in the other slots or in
        // a file.
        if (!settings)
            return false;
        outSettings = std::move(*settings);
        return true;
    }
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        if (mLookup.GetSlotInstrumentId(slot, false) == instrumentId)
            if (std::optional<SampleSettings> settings = mSlots.GetSampleSettings(slot))
            {
                outSettings = std::move(*settings);
                return true;
            }

    // Not loaded: read the instrument's actions file without building any of its actions.
    const std::string name = JuceVelmoraLib::PresetCatalog::GetDisplayName(instrumentId, true);
    if (name.empty())
    {
        CLOG("description", LogLevel::Info, "no sample settings: unknown instrument ", instrumentId);
        return false;
    }
    // A display name that stays "Piano" after sanitizing gives "Piano_actions.xml".
    const std::string file = JuceVelmoraLib::SanitizePathComponent(name) + "_actions.xml";
    std::string folder;
    if (!Velmora::Resources::GetInstance()->FindFile(file, folder, false))
    {
        CLOG("description", LogLevel::Info, "no sample settings for instrument ", instrumentId, ": no ", file);
        return false;
    }
    // An empty folder leaves the bare file name; a folder "data/xml" gives
    // "data/xml/Piano_actions.xml".
    std::string path = folder.empty() ? file : (std::filesystem::path(folder) / file).generic_string();
    // generic_string turns backslashes into slashes only on Windows. Elsewhere a backslash counts
    // as part of a name and would stay, so the rest are replaced by hand.
    std::replace(path.begin(), path.end(), '\\', '/');
    // A file that cannot be read or parsed counts as "no settings": the exception is logged and
    // the method returns false.
    try
    {
        if (SampleExportHelper::ReadSettingsFromFile(outSettings, path, instrumentId))
            return true;
        CLOG("description", LogLevel::Info, "no sample settings for instrument ", instrumentId,
             ": no samplesmanager element in ", path);
    }
    catch (const std::exception& error)
    {
        CLOG("description", LogLevel::Error, error.what());
    }
    catch (...)
    {
        CLOG("description", LogLevel::Error, "[XML] Error on parse file ", path);
    }
    return false;
}

void ControllerPeripherals::ConvertPresetForHardware(JuceVelmoraLib::PresetData& preset)
{
    // Conversion needs the full preset manager interface, which only the owned manager is asked
    // for. No manager, another type or no wrapper all leave the preset unconverted, with a warning
    // in the log.
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
    JuceVelmoraLib::IPresetParamWrapper* wrapper = manager != nullptr ? manager->GetPresetParamWrapper() : nullptr;
    if (wrapper == nullptr || !wrapper->ConvertToCurrentParameterSet(preset))
        CLOG("pc_comm", LogLevel::Warning, "[PrepareToSendToHardware] preset not converted: ", preset.mId.mName);
}

// Converts the preset if asked, then adds the sample files it needs to the list. A failed
// conversion is only logged, and the samples are still collected for the preset as it stands.
// Without settings the list stays untouched.
void ControllerPeripherals::PrepareToSendToHardware(JuceVelmoraLib::PresetData& preset,
                                                    std::vector<JuceVelmoraLib::FileToExport>& files, bool convert)
{
    if (convert)
    {
        CLOG("pc_comm", LogLevel::Debug, "[PrepareToSendToHardware] Need to convert preset before sending -> ",
             preset.mId.mName);
        ConvertPresetForHardware(preset);
    }
    // Read after the conversion, so the instrument id is the one the preset has now.
    const std::optional<SampleSettings> settings = SettingsFor(preset.mId.mInstrumentId);
    if (!settings)
        return;
    try
    {
        SampleFiles::CollectPresetSamplesForHardware(preset, files, *settings, std::string());
    }
    catch (const std::exception& error)
    {
        CLOG("pc_comm", LogLevel::Error, "[PrepareToSendToHardware] sample files of ", preset.mId.mName,
             " not collected: ", error.what());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Engines and the GUI's popups
void ControllerPeripherals::SetSmoothPresetTransition(bool on)
{
    // These two values are what switching off sends: no transition and no waiting.
    int32_t kind = EngineCache::kNoTransition;
    bool wait = false;
    if (on)
    {
        const EngineCache* cache = mSlots.GetEngineCache(0);
        // Switched on, the kind set in slot 0's cache is used. A missing cache, or one that names
        // no transition, falls back to kAuto, so "on" never ends up as no transition. Waiting for
        // the asynchronous load is taken from the cache alone and stays off without one.
        kind = cache != nullptr && cache->GetTransitionKind() != EngineCache::kNoTransition ? cache->GetTransitionKind()
                                                                                            : EngineCache::kAuto;
        wait = cache != nullptr && cache->GetWaitForAsyncLoad();
    }
    mTransition.SetPresetTransition(kind, wait);
}

// Answers true in every case. Only the standalone host with the GUI root of slot 0 is also sent
// the range, and it gets the range before the notification.
bool ControllerPeripherals::OnUnsupportedSampleRateOk()
{
    IControllerGui* gui = mGui;
    if (mCore.IsStandaloneHost() && gui != nullptr && gui->HasSlotGuiRoot(0))
    {
        const auto [minimum, maximum] = mCore.GetSampleRateRange();
        // The casts cut off any fraction, so 44100.5 would be sent as 44100.
        gui->SendStandaloneSampleRateRange(static_cast<int64_t>(minimum), static_cast<int64_t>(maximum));
        gui->SendStandaloneNotification(0);
    }
    return true;
}
} // namespace WrapperLib
