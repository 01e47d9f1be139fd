// The controller's hardware output: the manager and what it and the keyboard screens read of the plug-in.
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/Midi/PresetBrowserHardwareLink.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/ControllerAccessibility.h"
#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"

#include <exception>
#include <filesystem>

namespace WrapperLib
{
namespace
{
template <class Work>
void Guarded(const char* operation, Work&& work)
{
    try
    {
        work();
    }
    catch (const std::exception& error)
    {
        CLOG("internal", LogLevel::Error, "exception caught in ", operation, " :", error.what());
    }
}
} // namespace

ControllerHardwareOutput::ControllerHardwareOutput(IHardwareOutputPartHost& host) : mHost(host) {}

ControllerHardwareOutput::~ControllerHardwareOutput() = default;

void ControllerHardwareOutput::CreateManager()
{
    // A manager set from outside is kept.
    if (mManager != nullptr && mManager != mOwned.get())
        return;
    ReleaseManager();
    mOwned = std::make_shared<OutputHWManager>(this);
    mManager = mOwned.get();
    mHost.GetUndoHistory().AddListener(mOwned.get());
    mOwned->OnUndoHistoryChanged();
    ListenToPresets(true);
}

void ControllerHardwareOutput::ReleaseManager()
{
    if (!mOwned)
        return;
    ListenToPresets(false);
    mHost.GetUndoHistory().RemoveListener(mOwned.get());
    if (mManager == mOwned.get())
        mManager = nullptr;
    mOwned.reset();
}

void ControllerHardwareOutput::ListenToPresets(bool on)
{
    JuceVelmoraLib::IPresetManager* manager = mHost.GetPresetManager();
    if (mListened != nullptr && mListened == manager)
        mListened->RemoveListener(this);
    mListened = nullptr;
    if (on && manager != nullptr)
    {
        manager->AddListener(this);
        mListened = manager;
    }
}

void ControllerHardwareOutput::OnPresetLoaded()
{
    OutputHWManager* hardware = mOwned.get();
    if (hardware == nullptr)
        return;
    hardware->mPresetModified = IsPresetModified();
    if (MidiControllerBrowser* root = hardware->GetRoot())
        root->mPresetModifiedNotification();
    hardware->SendPresetModifiedState(0);
    // The display copies what it keeps: the current preset goes to it without a copy of its own.
    const JuceVelmoraLib::IPresetManager* manager = mHost.GetPresetManager();
    if (!hardware->IsFilterBrowsing() && manager != nullptr)
        Guarded("OnPresetLoaded", [&] { hardware->ShowPreset(manager->GetCurrentPreset(), false, false); });
}

void ControllerHardwareOutput::OnEditedPresetChanged(const JuceVelmoraLib::PresetDataId& /*id*/, int /*part*/,
                                                     int /*index*/)
{
    OutputHWManager* hardware = mOwned.get();
    if (hardware == nullptr || hardware->mPresetModified || !IsPresetModified())
        return;
    hardware->mPresetModified = true;
    if (MidiControllerBrowser* root = hardware->GetRoot())
        root->mPresetModifiedNotification();
    hardware->SendPresetModifiedState(0);
}

bool ControllerHardwareOutput::RegisterParamListener(ParamId id, IParamListener* listener)
{
    mHost.RegisterParamListener(id, listener);
    return true;
}

std::string ControllerHardwareOutput::GetParamData(ParamId id) const
{
    const auto view = mHost.GetParamDataView(id);
    return view ? std::string(reinterpret_cast<const char*>(view->first), view->second) : std::string();
}

std::optional<ParamId> ControllerHardwareOutput::FindInstrumentParam(uint32_t slot, const std::string& name) const
{
    if (slot >= kControllerSlotCount)
        return std::nullopt;
    return InstrumentParamDescArray::GetInstance()->FindParamIdByName(mHost.GetLoadedInstrumentId(slot), slot, name);
}

std::string ControllerHardwareOutput::GetCurrentControllerName() const
{
    IOutputMidiManager* midi = mHost.GetOutputMidi();
    return midi != nullptr ? midi->GetCurrentControllerName() : std::string();
}

uint32_t ControllerHardwareOutput::GetCurrentControllerFlags() const
{
    IOutputMidiManager* midi = mHost.GetOutputMidi();
    return midi != nullptr ? midi->GetControllerFlags(midi->GetCurrentControllerName()) : 0;
}

bool ControllerHardwareOutput::HasInputOrOutputName() const
{
    const auto* manager = dynamic_cast<const OutputMidiManager*>(mHost.GetOutputMidi());
    return manager != nullptr && (!manager->GetCurrentInputName().empty() || !manager->GetCurrentOutputName().empty());
}

std::string ControllerHardwareOutput::GetControllersFolder() const
{
    const std::string& file = mHost.GetControllersFile();
    if (file.empty())
        return {};
    return std::filesystem::path(file).parent_path().generic_string();
}

JuceVelmoraLib::PresetData ControllerHardwareOutput::GetCurrentPreset() const
{
    JuceVelmoraLib::IPresetManager* manager = mHost.GetPresetManager();
    return manager != nullptr ? PresetWithoutValues(manager->GetCurrentPreset()) : JuceVelmoraLib::PresetData();
}

bool ControllerHardwareOutput::IsPresetModified() const
{
    IPresetManagerLink* link = mHost.GetPresetManagerLink();
    return link != nullptr && link->IsPresetModified();
}

bool ControllerHardwareOutput::CanSaveCurrentPreset() const
{
    JuceVelmoraLib::IPresetManager* manager = mHost.GetPresetManager();
    return manager != nullptr && manager->CanSaveCurrentPreset();
}

bool ControllerHardwareOutput::IsSoundDesignMode() const
{
    JuceVelmoraLib::IPresetManager* manager = mHost.GetPresetManager();
    return manager != nullptr && manager->IsSoundDesignModeActive();
}

IHardwareBrowser* ControllerHardwareOutput::GetBrowser()
{
    JuceVelmoraLib::IPresetManager* manager = mHost.GetPresetManager();
    auto* browser = manager != nullptr
                        ? dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(manager->FindPresetBrowserController())
                        : nullptr;
    if (browser == nullptr)
    {
        mBrowserLink.reset();
        return nullptr;
    }
    if (!mBrowserLink || &mBrowserLink->Browser() != browser)
        mBrowserLink = std::make_unique<PresetBrowserHardwareLink>(*browser);
    return mBrowserLink.get();
}

std::string ControllerHardwareOutput::SaveCurrentPresetToTemp()
{
    JuceVelmoraLib::IPresetManager* manager = mHost.GetPresetManager();
    std::string path;
    if (manager == nullptr)
        return {};
    if (!manager->SaveCurrentToTempFile(path))
    {
        CLOG("controllers", LogLevel::Error, "The current preset could not be written to a temporary file");
        return {};
    }
    return path;
}

ParamMappingMgr* ControllerHardwareOutput::Mapping() const
{
    return dynamic_cast<ParamMappingMgr*>(mHost.GetMappingMgr());
}

void ControllerHardwareOutput::ProcessHwSlotSelection(int part, int select)
{
    if (ParamMappingMgr* mapping = Mapping())
        mapping->ProcessHwSlotSelection(static_cast<uint32_t>(part), static_cast<uint32_t>(select));
}

bool ControllerHardwareOutput::GetParamMapping(ParamId id, ParamId& target) const
{
    IParamMappingMgr* mapping = mHost.GetMappingMgr();
    return mapping != nullptr && mapping->GetParamMapping(id, target);
}

std::string ControllerHardwareOutput::GetHardwareParamName(ParamId id, bool /*twoPart*/) const
{
    ParamMappingMgr* mapping = Mapping();
    return mapping != nullptr ? mapping->BuildDisplayName(id, false) : std::string();
}

void ControllerHardwareOutput::SetSplitPointMode(bool on)
{
    if (ParamMappingMgr* mapping = Mapping())
        mapping->SetSplitPointMode(on);
}

bool ControllerHardwareOutput::CanUndo() const
{
    return mHost.GetUndoHistory().CanUndo();
}

bool ControllerHardwareOutput::CanRedo() const
{
    return mHost.GetUndoHistory().CanRedo();
}

void ControllerHardwareOutput::ValidateBrowserPreset(int pressed)
{
    Guarded("ValidateBrowserPreset", [&] { mHost.GetHardwareDuties().ValidateBrowserPreset(pressed != 0); });
}

void ControllerHardwareOutput::BrowseBrowserFilter(int steps, float value, int flag)
{
    Guarded("BrowseBrowserFilter", [&] { mHost.GetHardwareDuties().BrowseBrowserFilter({steps, value}, flag != 0); });
}

void ControllerHardwareOutput::ValidateBrowserFilter(int pressed)
{
    Guarded("ValidateBrowserFilter", [&] { mHost.GetHardwareDuties().ValidateBrowserFilter(pressed != 0); });
}

void ControllerHardwareOutput::BrowseBrowserPreset(int steps, float value)
{
    Guarded("BrowseBrowserPreset", [&] { mHost.GetHardwareDuties().BrowseBrowserPreset({steps, value}); });
}

void ControllerHardwareOutput::ToggleHighlightedPresetLike()
{
    Guarded("ToggleHighlightedPresetLike", [&] { mHost.GetHardwareDuties().ToggleHighlightedPresetLike(true); });
}

void ControllerHardwareOutput::StepKeyboardSetting(int steps)
{
    mHost.GetHardwareDuties().StepKeyboardSetting(steps);
}

void ControllerHardwareOutput::SetPartTransposeOrOctave(int part, int steps, bool transpose)
{
    mHost.GetHardwareDuties().StepPartTransposeOrOctave(part, steps, transpose);
}

void ControllerHardwareOutput::StepPartMidiChannel(int part, int steps)
{
    mHost.GetHardwareDuties().StepPartMidiChannel(part, steps);
}

bool ControllerHardwareOutput::IsAccessibilityEnabled() const
{
    return ControllerAccessibility::IsEnabled();
}

void ControllerHardwareOutput::Announce(const std::string& text)
{
    ControllerAccessibility::AnnounceAccessibilityText(text);
}
} // namespace WrapperLib
