// The controller's MIDI output: the manager, its descriptions and the choice of the hardware controller.
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerPeripherals.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/VST3/ISlotTables.h"
#include "wrapperlib/src/VST3/SlotPreferences.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <exception>

namespace WrapperLib
{
namespace
{
constexpr const char* kDefaultController = "Generic MIDI Controller";

// The three names describe any hardware rather than one model. ChooseConnectedController keeps
// such a stored choice when nothing is detected, but replaces another stored name with the
// default.
bool IsGeneric(const std::string& name)
{
    return name == "Generic MIDI Controller" || name == "Generic 9 Knobs" || name == "Generic 9 Knobs + 9 Faders";
}
} // namespace

ControllerOutputMidi::ControllerOutputMidi(IParamManager& params, IControllerCore& core, IParamLookup& lookup,
                                           ISlotTables& slots, IControllerPeripherals& peripherals)
    : mParams(params), mCore(core), mLookup(lookup), mSlots(slots), mPeripherals(peripherals)
{
}

void ControllerOutputMidi::SetManagers(const ControllerManagers& managers)
{
    // A manager that stays null is allowed: each use of these three pointers below checks for null
    // first.
    TakeManager(mMidiConfig, managers.mMidiConfig);
    TakeManager(mPresets, managers.mPresets);
    TakeManager(mHardware, managers.mHardwareOutput);
}

std::optional<ParamValue> ControllerOutputMidi::FindValue(ParamId id) const
{
    // An empty result means that the set chosen by the shadow rule has no such parameter, which
    // lets callers tell a missing parameter from one whose value is 0.
    const BaseParameter* parameter = mLookup.FindParam(id, mCore.UseShadowSet());
    return parameter != nullptr ? std::optional<ParamValue>(parameter->GetValue()) : std::nullopt;
}

const ParamDescriptor& ControllerOutputMidi::Descriptor(ParamId id) const
{
    // The false picks the normal set, so a descriptor read here can belong to another set than the
    // value FindValue returns while the shadow set is in use.
    return mLookup.GetDescriptor(id, false);
}

bool ControllerOutputMidi::FindSlotText(const std::string& key, std::string& out) const
{
    const SlotView view = mSlots.GetTableSlotView(0, mCore.UseShadowSet());
    // When the shadow rule gives no slot record, the text comes from the normal set's slot 0, so
    // the lookup has a record to search either way.
    const SlotRecord& record = view.mSlot != nullptr ? *view.mSlot : mSlots.GetSlotRecord(0, false);
    return WrapperLib::FindSlotValue(record.mPreferences, key, out);
}

bool ControllerOutputMidi::IsApplyingAutomation() const
{
    return mParams.IsApplyingAutomation();
}

ControllerOutputMidi::~ControllerOutputMidi() = default;

void ControllerOutputMidi::CreateManager(bool startSending)
{
    // A manager that is not the owned one came through SetManager and is kept. With no manager, or
    // with the owned one, the code goes on to build a replacement.
    if (mManager != nullptr && mManager != mOwned.get())
        return;
    // The audio side of an earlier initialize may still push into the old manager: it lets go of it
    // under each slot's control lock before the manager goes.
    mCore.SetAudioOutputMidi(nullptr);
    // Cleared before the old object is destroyed, so that mManager does not point at a dead
    // manager if making the port factory or the new manager throws.
    mManager = nullptr;
    mOwned.reset();
    OutputMidiManager::Options options;
    options.mPortFactory = mCore.CreateMidiOutputPortFactory();
    options.mStartSending = startSending;
    auto manager = std::make_unique<OutputMidiManager>(this, std::move(options));
    // The audio side takes the concrete type, while mManager and mOwned hold the interface. The
    // raw pointers stay valid when ownership moves into mOwned, because the object itself does not
    // move.
    mCore.SetAudioOutputMidi(manager.get());
    mManager = manager.get();
    mOwned = std::move(manager);
}

void ControllerOutputMidi::StartSending()
{
    // The cast holds because CreateManager is the one place that fills mOwned, and it makes an
    // OutputMidiManager. A manager set from outside is not started here.
    if (mOwned != nullptr)
        static_cast<OutputMidiManager*>(mOwned.get())->StartSending();
}

void ControllerOutputMidi::ReleaseManager()
{
    // mManager is only an alias of the owned object and has to go with it; a manager set from
    // outside differs from mOwned and stays in use.
    if (mManager == mOwned.get())
        mManager = nullptr;
    mOwned.reset();
}

void ControllerOutputMidi::LoadControllers(const std::string& descriptionsPath)
{
    if (mManager == nullptr || descriptionsPath.empty())
        return;
    // The audio path initialize made since the manager was created.
    if (mManager == mOwned.get())
        mCore.SetAudioOutputMidi(static_cast<OutputMidiManager*>(mOwned.get()));
    // Loading and choosing are guarded apart: without descriptions there is nothing to choose
    // from, so a failed load returns, while a failed choice leaves the loaded descriptions in
    // place.
    try
    {
        mManager->LoadControllers(descriptionsPath);
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error,
             "The MIDI controller descriptions could not be loaded, no controller is driven: ", e.what());
        return;
    }
    try
    {
        ChooseConnectedController();
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, "Choosing the MIDI controller failed: ", e.what());
    }
}

// Turns an item's position into the normalised value: in a list of three, the second item has
// index 1 and gives 1 / 2 = 0.5. A list of one gives 0, which avoids dividing by zero, and an
// unknown text gives no value. The first of two equal texts wins.
std::optional<float> ControllerOutputMidi::ItemValue(ParamId id, const std::string& text) const
{
    const ItemList& items = Descriptor(id).GetItemList();
    for (size_t i = 0; i < items.Size(); ++i)
        if (items.mTexts[i] == text)
            return items.Size() > 1 ? static_cast<float>(i) / static_cast<float>(items.Size() - 1) : 0.0f;
    return std::nullopt;
}

void ControllerOutputMidi::ChooseConnectedController()
{
    // mManager is used unchecked here, so a manager must exist; LoadControllers makes sure of that
    // before it calls.
    const std::vector<std::string> names = mManager->DetectConnectedController();
    if (const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiController, 0))
    {
        // Nothing detected keeps a stored generic name, or else takes the default. With two or
        // more detected and a stored name, the manager's current controller decides; in the
        // remaining cases the first detected name is taken. So one detected device wins over any
        // stored name.
        std::string stored;
        FindSlotText("MidiController", stored);
        std::string chosen;
        if (names.empty())
            chosen = IsGeneric(stored) ? stored : kDefaultController;
        else if (names.size() >= 2 && !stored.empty())
            chosen = mManager->GetCurrentControllerName();
        else
            chosen = names.front();
        CLOG("midi", LogLevel::Notice, "MIDI controller chosen: ", chosen);
        // Remembered even when the parameter's list lacks the name; in that case neither the
        // parameter nor the MIDI configuration is changed.
        mChosen = chosen;
        if (const std::optional<float> value = ItemValue(*id, chosen))
        {
            mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(*value));
            if (JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig)
                config->SelectConfigForController(chosen);
        }
    }
    // The keyboard's preset display is refreshed whether or not the instrument has the choice.
    if (IOutputHWManager* hardware = mHardware; hardware != nullptr && mPresets != nullptr)
        hardware->OnBrowserSelectionMoved(true);
}

const OutputMidiManager* ControllerOutputMidi::GetPortSetUpManager() const
{
    // Gives null both without a manager and for one set from outside that is not an
    // OutputMidiManager.
    return dynamic_cast<const OutputMidiManager*>(mManager);
}

void ControllerOutputMidi::FollowMidiDevice(bool found, const std::string& device)
{
    if (mManager == nullptr)
        return;
    // Errors are logged here and do not reach the standalone host that reported the device.
    try
    {
        if (!found)
            return mManager->CloseControllerForInput(device);
        // When no controller is selected for the device, the parameter keeps its present choice.
        if (!mManager->SelectControllerForDevice(device))
            return;
        // "MIDI Controller" shows the controller the device chose.
        const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiController, 0);
        if (!id || !FindValue(*id))
            return;
        const std::string name = mManager->GetCurrentControllerName();
        // No current controller name selects the first item, value 0. A name missing from the list
        // gives no value, which is a different case and changes nothing.
        const std::optional<float> value = name.empty() ? std::optional<float>(0.0f) : ItemValue(*id, name);
        // A controller the list does not name leaves the choice as it is.
        if (value)
            mParams.SetParamValue(ParamChangeSource::Host, *id, ParamValue(*value));
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, "The standalone host's MIDI device ", device,
             " could not be followed: ", e.what());
    }
}

ParamValue ControllerOutputMidi::GetCurrentValue(ParamId id) const
{
    // A missing parameter reads as 0, so a caller that must tell the two apart cannot use this
    // method.
    const std::optional<ParamValue> value = FindValue(id);
    return value ? *value : ParamValue(0.0f);
}

void ControllerOutputMidi::RegisterListener(ParamId id, IParamListener& listener)
{
    // Checked first because the parameter manager's RegisterController throws for an unknown id; a
    // description naming a missing parameter then costs a warning only.
    if (!FindValue(id))
    {
        CLOG("midi", LogLevel::Warning, "OutputMidiManager: no parameter ", id, " to listen to");
        return;
    }
    mParams.RegisterController(id, &listener);
}

ParamId ControllerOutputMidi::ResolveParamName(const std::string& name) const
{
    // Names are resolved for the normal set's instrument in slot 0, and 0xFFFFFFFF stands for an
    // unknown name.
    const int32_t instrumentId = mLookup.GetSlotInstrumentId(0, false);
    const auto id = InstrumentParamDescArray::GetInstance()->FindParamIdByName(instrumentId, 0, name);
    return id ? *id : 0xFFFFFFFFu;
}

std::optional<ParamItemInfo> ControllerOutputMidi::GetParamItems(ParamId id) const
{
    // The parameter's existence is tested before its descriptor is read, so an unknown id gives an
    // empty result.
    if (!FindValue(id))
        return std::nullopt;
    const ParamDescriptor& descriptor = Descriptor(id);
    return ParamItemInfo {static_cast<int32_t>(descriptor.GetItemList().Size()), descriptor.mIsDiscrete};
}

std::string ControllerOutputMidi::FindSlotValue(const std::string& key) const
{
    std::string text;
    // A missing key and a stored empty text look the same to the caller.
    return FindSlotText(key, text) ? text : std::string();
}

void ControllerOutputMidi::OnCurrentControllerChanged(const std::string& name)
{
    // Kept in the controller's state.
    mSlots.GetSlotRecord(0, false).mPreferences.mGuiTexts["MidiController"] = name;
    // The controller's own fixed assignments follow it.
    if (JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig)
        config->SelectFallbackConfig(name);
    if (mPresets != nullptr)
        RequireBrowserOf(mPresets).ClearCurrentFilterCategory();
    // Without a preset manager the keyboard has nothing to show.
    if (IOutputHWManager* hardware = mHardware)
        if (hardware->BuildSysexBrowser(name, false) && mPresets != nullptr)
            hardware->OnBrowserSelectionMoved(true);
    if (mPresets != nullptr)
        RequireBrowserOf(mPresets).SetBrowserText(name);
}

void ControllerOutputMidi::OnControllerPortOpened(const std::string& name)
{
    if (mPresets != nullptr)
        RequireBrowserOf(mPresets).SetBrowserText(name);
}

void ControllerOutputMidi::SetPresetBrowsingMode(int mode)
{
    mPeripherals.SetPresetBrowsingMode(mode);
}

void ControllerOutputMidi::OnMidiControllerClosing()
{
    mPeripherals.ReleaseHardwareDisplay();
}

std::string ControllerOutputMidi::GetFallbackConfigName() const
{
    JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig;
    return config != nullptr ? config->GetCurrentControllerName() : std::string();
}

std::vector<JuceVelmoraLib::MidiRpnEntry> ControllerOutputMidi::GetFallbackRpnEntries(bool nrpn) const
{
    JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig;
    return config != nullptr ? config->GetFallbackRpnEntries(nrpn) : std::vector<JuceVelmoraLib::MidiRpnEntry>();
}

int32_t ControllerOutputMidi::GetControlAssignment(int32_t control) const
{
    // The assignment table is reached through the concrete MidiConfigManager; a null pointer or
    // another implementation gives -1, the same answer as an unassigned control.
    auto* config = dynamic_cast<JuceVelmoraLib::MidiConfigManager*>(mMidiConfig);
    if (config == nullptr)
        return -1;
    const JuceVelmoraLib::MidiAssignmentConfig& current =
        static_cast<const JuceVelmoraLib::MidiConfigManager*>(config)->GetCurrentMidiConfig(false);
    // Only channel 0 is looked at, whereas SetControlTakeOverMode goes through all channels.
    return current.IsAssigned(control, 0) ? current.GetAssignedParamId(control, 0) : -1;
}

void ControllerOutputMidi::SetControlTakeOverMode(int32_t control, int32_t code)
{
    auto* config = dynamic_cast<JuceVelmoraLib::MidiConfigManager*>(mMidiConfig);
    if (config == nullptr)
        return;
    JuceVelmoraLib::MidiAssignmentConfig& current = config->GetCurrentMidiConfig(false);
    // Channels where the control is unassigned are skipped, so setting the mode creates no
    // assignment.
    for (int32_t channel = 0; channel < JuceVelmoraLib::MidiAssignmentConfig::kNbChannels; ++channel)
        if (current.IsAssigned(control, channel))
            current.SetTakeOverMode(control, channel, code);
}
} // namespace WrapperLib
