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
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerHardware.h"
#include "wrapperlib/src/VST3/IControllerPeripherals.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/VST3/PresetPeers.h"

#include <exception>
#include <filesystem>

namespace WrapperLib
{
namespace
{
// Runs work at once on the calling thread, so lambdas may capture locals by reference. A
// std::exception is logged with the operation's name and ends here, and the caller carries on as
// if the work had returned. Anything thrown that does not derive from std::exception still passes
// through.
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

// Only references are kept, so every argument must outlive this object. That includes
// controllersFile: the member refers to the caller's string, so a temporary must not be passed,
// and a later change to that string is seen by GetControllersFolder. No manager is made here; that
// waits for CreateManager.
ControllerHardwareOutput::ControllerHardwareOutput(IControllerCore& core, IParamLookup& lookup, IParamManager& params,
                                                   IControllerHardware& ops, IControllerPeripherals& peripherals,
                                                   JuceVelmoraLib::IUndoSystem& undo,
                                                   const std::string& controllersFile)
    : mCore(core), mLookup(lookup), mParams(params), mOps(ops), mPeripherals(peripherals), mUndo(undo),
      mControllersFile(controllersFile)
{
}

void ControllerHardwareOutput::SetManagers(const ControllerManagers& managers)
{
    TakeManager(mPresets, managers.mPresets);
    TakeManager(mOwnedPresets, managers.mOwnedPresets);
    TakeManager(mOutputMidi, managers.mOutputMidi);
    TakeManager(mMapping, managers.mMapping);
}

// Casts across from the plug-in's preset manager to the library's interface on each call, so
// callers follow whatever SetManagers last stored. The result is null when no manager is set or
// when the object does not implement that interface, and callers have to test for it.
JuceVelmoraLib::IPresetManager* ControllerHardwareOutput::PresetManager() const
{
    return dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
}

ControllerHardwareOutput::~ControllerHardwareOutput() = default;

// Can be called again: an owned manager that is in use is released first and a fresh one takes its
// place. The same happens when mManager was set to null from outside while an owned manager still
// exists.
void ControllerHardwareOutput::CreateManager()
{
    // A manager set from outside is kept.
    if (mManager != nullptr && mManager != mOwned.get())
        return;
    ReleaseManager();
    mOwned = std::make_shared<OutputHWManager>(this);
    mManager = mOwned.get();
    // The undo system and the preset manager are handed plain pointers, which do not keep their
    // listeners alive. ReleaseManager therefore has to take back both registrations made from here
    // on.
    mUndo.AddListener(mOwned.get());
    // Called by hand once, because the manager has only just been registered and would otherwise
    // hear nothing of the existing history until its next change.
    mOwned->OnUndoHistoryChanged();
    ListenToPresets(true);
}

// Undoes CreateManager and does nothing when no owned manager exists. A manager set from outside
// stays in use, because mManager is cleared only when it points at the owned one.
void ControllerHardwareOutput::ReleaseManager()
{
    if (!mOwned)
        return;
    // Both registrations end before the reset below; otherwise the undo system would keep a
    // pointer to a destroyed manager.
    ListenToPresets(false);
    mUndo.RemoveListener(mOwned.get());
    if (mManager == mOwned.get())
        mManager = nullptr;
    mOwned.reset();
}

// Any earlier registration is dropped first, whichever way the switch goes, so calling it twice
// with true leaves one registration and not two.
void ControllerHardwareOutput::ListenToPresets(bool on)
{
    JuceVelmoraLib::IPresetManager* manager = PresetManager();
    // Pointers are compared without touching mListened, since the object behind it may no longer
    // exist. RemoveListener is called only when it equals the manager that is set now.
    if (mListened != nullptr && mListened == manager)
        mListened->RemoveListener(this);
    mListened = nullptr;
    if (on && manager != nullptr)
    {
        manager->AddListener(this);
        mListened = manager;
    }
}

// The order matters: the flag is refreshed first, so the screen tree's notification and the save
// light that follow already find the new state. The preset itself is shown last, and an exception
// from that step is logged and does not reach the preset manager that is calling its listeners.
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
    const JuceVelmoraLib::IPresetManager* manager = PresetManager();
    if (!hardware->IsFilterBrowsing() && manager != nullptr)
        Guarded("OnPresetLoaded", [&] { hardware->ShowPreset(manager->GetCurrentPreset(), false, false); });
}

// Acts only on the step from unmodified to modified. With mPresetModified false and the preset now
// modified, the first edit sets the flag and notifies the keyboard; the second edit finds the flag
// true and returns at once. OnPresetLoaded reads the flag afresh, which arms this again after a
// load that leaves the preset unmodified.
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

std::optional<ParamId> ControllerHardwareOutput::GetReservedInternalId(int index) const
{
    return mParams.GetReservedInternalParamId(index, 0);
}

std::optional<ParamId> ControllerHardwareOutput::GetReservedInstrumentId(int index) const
{
    return mParams.GetReservedParamId(index, 0);
}

bool ControllerHardwareOutput::SetParamValue(int source, ParamId id, const ParamValue& value)
{
    return mParams.SetParamValue(source, id, value);
}

float ControllerHardwareOutput::GetParamFloatValue(ParamId id) const
{
    return mLookup.GetHostFloat(id, mCore.UseShadowSet());
}

void ControllerHardwareOutput::NudgeParam(ParamId id, int steps, float fraction)
{
    mOps.NudgeParam(id, {steps, fraction});
}

// FindParam is asked first because GetDescriptor returns a reference and so has no way to answer
// that the id is unknown. The pointer returned belongs to the lookup; the caller must not delete
// it.
const ParamDescriptor* ControllerHardwareOutput::GetParamDescriptor(ParamId id) const
{
    if (mLookup.FindParam(id, mCore.UseShadowSet()) == nullptr)
        return nullptr;
    return &mLookup.GetDescriptor(id, false);
}

bool ControllerHardwareOutput::RegisterParamListener(ParamId id, IParamListener* listener)
{
    mParams.RegisterController(id, listener);
    return true;
}

std::string ControllerHardwareOutput::GetParamData(ParamId id) const
{
    const auto view = mLookup.GetDataView(id, mCore.UseShadowSet());
    // The view is a pointer and a length, and the string is built from both, so the bytes are
    // copied and zero bytes inside them survive. An empty string stands both for no data and for
    // data of length zero.
    return view ? std::string(reinterpret_cast<const char*>(view->first), view->second) : std::string();
}

std::optional<ParamId> ControllerHardwareOutput::FindInstrumentParam(uint32_t slot, const std::string& name) const
{
    // The slot is checked before it is used for the lookup: valid slots run from 0 to
    // kControllerSlotCount - 1, and others give no id.
    if (slot >= kControllerSlotCount)
        return std::nullopt;
    return InstrumentParamDescArray::GetInstance()->FindParamIdByName(mLookup.GetSlotInstrumentId(slot, false), slot,
                                                                      name);
}

std::string ControllerHardwareOutput::GetCurrentControllerName() const
{
    IOutputMidiManager* midi = mOutputMidi;
    return midi != nullptr ? midi->GetCurrentControllerName() : std::string();
}

// Zero is the answer when there is no output MIDI manager, so a caller cannot tell that case from
// a controller without flags.
uint32_t ControllerHardwareOutput::GetCurrentControllerFlags() const
{
    IOutputMidiManager* midi = mOutputMidi;
    return midi != nullptr ? midi->GetControllerFlags(midi->GetCurrentControllerName()) : 0;
}

// One name, input or output, is enough. The names are read from the concrete OutputMidiManager, so
// another implementation of the interface gives false here, while the two methods above work
// through the interface alone.
bool ControllerHardwareOutput::HasInputOrOutputName() const
{
    const auto* manager = dynamic_cast<const OutputMidiManager*>(mOutputMidi);
    return manager != nullptr && (!manager->GetCurrentInputName().empty() || !manager->GetCurrentOutputName().empty());
}

bool ControllerHardwareOutput::IsStandaloneHost() const
{
    return mCore.IsStandaloneHost();
}

std::string ControllerHardwareOutput::GetControllersFolder() const
{
    const std::string& file = mControllersFile;
    if (file.empty())
        return {};
    // The file name is cut off and separators come out as forward slashes:
    // "data/controllers/list.json" gives "data/controllers". A bare file name has no parent and
    // gives an empty string, just as an empty path does.
    return std::filesystem::path(file).parent_path().generic_string();
}

// Returned by value and passed through PresetWithoutValues, so this is not the full preset.
// OnPresetLoaded hands the display the manager's own preset directly instead. Without a preset
// manager the result is a default-constructed PresetData.
JuceVelmoraLib::PresetData ControllerHardwareOutput::GetCurrentPreset() const
{
    JuceVelmoraLib::IPresetManager* manager = PresetManager();
    return manager != nullptr ? PresetWithoutValues(manager->GetCurrentPreset()) : JuceVelmoraLib::PresetData();
}

// Asks the link in mPresets, not the manager behind PresetManager() that the neighbouring queries
// use. The two are set separately, and a missing link counts as unmodified.
bool ControllerHardwareOutput::IsPresetModified() const
{
    IPresetManagerLink* link = mPresets;
    return link != nullptr && link->IsPresetModified();
}

bool ControllerHardwareOutput::CanSaveCurrentPreset() const
{
    JuceVelmoraLib::IPresetManager* manager = PresetManager();
    return manager != nullptr && manager->CanSaveCurrentPreset();
}

bool ControllerHardwareOutput::IsSoundDesignMode() const
{
    JuceVelmoraLib::IPresetManager* manager = PresetManager();
    return manager != nullptr && manager->IsSoundDesignModeActive();
}

// Wraps the current browser in a link and reuses that link while the browser stays at the same
// address. The link is owned here: the pointer returned is good only until a later call finds
// another browser or none, so callers should ask again and not store it.
IHardwareBrowser* ControllerHardwareOutput::GetBrowser()
{
    JuceVelmoraLib::IPresetManager* manager = PresetManager();
    auto* browser = manager != nullptr
                        ? dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(manager->FindPresetBrowserController())
                        : nullptr;
    if (browser == nullptr)
    {
        mBrowserLink.reset();
        return nullptr;
    }
    // The null test has to come first, as the second half reads through the link. A link to a
    // replaced browser must go, because it refers to the old one.
    if (!mBrowserLink || &mBrowserLink->Browser() != browser)
        mBrowserLink = std::make_unique<PresetBrowserHardwareLink>(*browser);
    return mBrowserLink.get();
}

// An empty string covers both failures, a missing preset manager and a failed write; only the
// failed write is logged. The local path is not returned after a failure, whatever the call may
// have put in it.
std::string ControllerHardwareOutput::SaveCurrentPresetToTemp()
{
    JuceVelmoraLib::IPresetManager* manager = PresetManager();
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

// Gives the concrete mapping manager for operations that need more than the interface. It is null
// when none is set and also when the one set is of another class, in which case HasMappingMgr
// reports false although GetParamMapping still works through the interface.
ParamMappingMgr* ControllerHardwareOutput::Mapping() const
{
    return dynamic_cast<ParamMappingMgr*>(mMapping);
}

void ControllerHardwareOutput::ProcessHwSlotSelection(int part, int select)
{
    // Both numbers are converted to unsigned, so a part of -1 would arrive as 4294967295.
    if (ParamMappingMgr* mapping = Mapping())
        mapping->ProcessHwSlotSelection(static_cast<uint32_t>(part), static_cast<uint32_t>(select));
}

// The result says whether target may be used. Without a mapping manager the method returns false
// and leaves target untouched.
bool ControllerHardwareOutput::GetParamMapping(ParamId id, ParamId& target) const
{
    IParamMappingMgr* mapping = mMapping;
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
    return mUndo.CanUndo();
}

bool ControllerHardwareOutput::CanRedo() const
{
    return mUndo.CanRedo();
}

void ControllerHardwareOutput::ValidateBrowserPreset(int pressed)
{
    // The integer from the keyboard becomes a plain pressed or released: 0 is released, any other
    // value pressed. SetDuties must have been called by now, since Guarded catches exceptions and
    // a null mDuties does not raise one.
    Guarded("ValidateBrowserPreset", [&] { mDuties->ValidateBrowserPreset(pressed != 0); });
}

void ControllerHardwareOutput::BrowseBrowserFilter(int steps, float value, int flag)
{
    // The step count and the fraction travel together as one step value, and the duties decide how
    // to use them. A non-zero flag is passed on as true.
    Guarded("BrowseBrowserFilter", [&] { mDuties->BrowseBrowserFilter({steps, value}, flag != 0); });
}

void ControllerHardwareOutput::ValidateBrowserFilter(int pressed)
{
    Guarded("ValidateBrowserFilter", [&] { mDuties->ValidateBrowserFilter(pressed != 0); });
}

void ControllerHardwareOutput::BrowseBrowserPreset(int steps, float value)
{
    Guarded("BrowseBrowserPreset", [&] { mDuties->BrowseBrowserPreset({steps, value}); });
}

void ControllerHardwareOutput::ToggleHighlightedPresetLike()
{
    Guarded("ToggleHighlightedPresetLike", [&] { mDuties->ToggleHighlightedPresetLike(true); });
}

void ControllerHardwareOutput::StepKeyboardSetting(int steps)
{
    mDuties->StepKeyboardSetting(steps);
}

void ControllerHardwareOutput::SetPartTransposeOrOctave(int part, int steps, bool transpose)
{
    mDuties->StepPartTransposeOrOctave(part, steps, transpose);
}

void ControllerHardwareOutput::StepPartMidiChannel(int part, int steps)
{
    mDuties->StepPartMidiChannel(part, steps);
}

void ControllerHardwareOutput::TriggerPresetBrowserUpdate()
{
    mPeripherals.TriggerPresetBrowserUpdate();
}

bool ControllerHardwareOutput::IsAccessibilityEnabled() const
{
    return ControllerAccessibility::IsEnabled();
}

void ControllerHardwareOutput::Announce(const std::string& text)
{
    ControllerAccessibility::AnnounceAccessibilityText(text);
}

JuceVelmoraLib::IHardwareOutputManager* ControllerHardwareOutput::GetOwnedOutputManager() const
{
    return mOwned.get();
}

bool ControllerHardwareOutput::HasHardware() const
{
    return mOwned.get() != nullptr;
}

// Stricter than HasHardware: the owned manager must exist and must also have a host.
bool ControllerHardwareOutput::IsHardwareAttached() const
{
    return mOwned.get() != nullptr && mOwned.get()->GetHost() != nullptr;
}

// Goes to the manager in use, so one set from outside gets the text as well. Most of the screen
// methods below reach the owned manager instead and do nothing when there is none.
void ControllerHardwareOutput::SetHardwareDisplayText(const std::string& text)
{
    if (mManager != nullptr)
        mManager->SetHardwareDisplayText(text, true);
}

void ControllerHardwareOutput::OnControlledPartChanged()
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->OnControlledPartChanged();
}

void ControllerHardwareOutput::ShowTranspose(int part, const std::string& text, bool transpose, int steps)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->ShowTransposeOrOctave(part, text, transpose, steps);
}

void ControllerHardwareOutput::ShowEditingPart(int part, const std::string& text)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->ShowEditingPart(static_cast<unsigned>(part), text);
}

// The edited boundary is kept by the owned manager, which ShowPartRanges reads too; -1 means that
// there is no such manager.
int ControllerHardwareOutput::GetKeyRangeSetting() const
{
    const OutputHWManager* hardware = mOwned.get();
    return hardware != nullptr ? hardware->mEditedBoundary : -1;
}

void ControllerHardwareOutput::ShowPartRanges()
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->ShowPartRanges(hardware->mEditedBoundary, hardware->mRangeEditMode);
}

void ControllerHardwareOutput::ShowBrowserState(const JuceVelmoraLib::BrowsingTexts& state)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->ShowBrowserItem(state);
}

// A keyboard's screen tree, else the essential keyboard's browsing states, take the encoder first.
bool ControllerHardwareOutput::ScreenTakesBrowse(const HardwareStep& step)
{
    OutputHWManager* hardware = mOwned.get();
    if (hardware == nullptr)
        return false;
    // A screen tree has the final word. When it exists its answer is returned even if it is false,
    // and the essential keyboard's states are not asked. Without a tree, the model test comes
    // first, so the browsing state gets the turn only on that keyboard. False tells the caller
    // that no screen took the step.
    if (hardware->GetRoot() != nullptr)
        return hardware->SendEncoderEvent(step.mSteps, step.mFraction);
    return hardware->IsMarlixEssentialMk3() &&
           hardware->GetEssentialBrowser().Current().OnEncoderTurn(step.mSteps, step.mFraction);
}

// Follows the same order as ScreenTakesBrowse, so a turn and a press of the encoder reach the same
// screen. Releases come through here as well, with pressed false.
bool ControllerHardwareOutput::ScreenTakesValidate(bool pressed)
{
    OutputHWManager* hardware = mOwned.get();
    if (hardware == nullptr)
        return false;
    if (hardware->GetRoot() != nullptr)
        return hardware->SendEncoderPressEvent(pressed);
    return hardware->IsMarlixEssentialMk3() && hardware->GetEssentialBrowser().Current().OnEncoderClick(pressed);
}

void ControllerHardwareOutput::HardwareValidatePreset(bool pressed)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->ValidatePreset(pressed ? 1 : 0);
}

void ControllerHardwareOutput::FollowRebuiltGui()
{
    if (mManager == nullptr)
        return;
    // The GUI is rebuilt already: a keyboard that cannot follow is logged and leaves it so.
    try
    {
        // The selection is sent only after the screens were built; when the build reports false
        // there is nothing to move and the step is left out.
        if (mManager->BuildSysexBrowser("", true))
            mManager->OnBrowserSelectionMoved(true);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "the keyboard's screens did not follow the rebuilt GUI: ", e.what());
    }
}

void ControllerHardwareOutput::SendSoftConnectActiveAndRefreshParts()
{
    if (OutputHWManager* hardware = mOwned.get())
    {
        hardware->SendSoftConnect(true);
        hardware->UpdatePartLEDState();
    }
}

void ControllerHardwareOutput::OnSoftConnect()
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->OnSoftConnect();
}

void ControllerHardwareOutput::ShowPresetAsCurrent(const JuceVelmoraLib::PresetDataId& id)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->ShowPreset(id);
}

void ControllerHardwareOutput::OnDisplayButton(int button, bool pressed)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->OnScreenButton(button, pressed);
}

// Sends the same message as the preset callbacks, which pass 0 for a button that is not held; a
// press passes 1.
void ControllerHardwareOutput::SetSaveButtonState(bool pressed)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->SendPresetModifiedState(pressed ? 1 : 0);
}

void ControllerHardwareOutput::SetUndoButtonState(bool pressed)
{
    // The first argument picks the light: true is undo here, and SetRedoButtonState passes false
    // for redo.
    if (OutputHWManager* hardware = mOwned.get())
        hardware->UpdateUndoRedoLED(true, pressed);
}

void ControllerHardwareOutput::SetRedoButtonState(bool pressed)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->UpdateUndoRedoLED(false, pressed);
}

void ControllerHardwareOutput::OnBackButton(bool pressed)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->SendBackKeyEvent(pressed ? 1 : 0);
}

void ControllerHardwareOutput::RedrawBrowserScreen()
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->SyncWithBrowser();
}

void ControllerHardwareOutput::LeavePartEditingAndShowRanges()
{
    if (OutputHWManager* hardware = mOwned.get())
    {
        // The mode is cleared in the manager and not just passed as false below, because
        // ShowPartRanges reads mRangeEditMode and would otherwise bring the editing view back at
        // its next call. The edited boundary is kept.
        hardware->mRangeEditMode = false;
        hardware->ShowPartRanges(hardware->mEditedBoundary, false);
    }
}

void ControllerHardwareOutput::ShowTwoLines(const std::string& first, const std::string& second)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->ShowTwoLineMessage(first, second);
}

void ControllerHardwareOutput::ShowSplitPointSetting()
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->ShowSplitPointSetting();
}

void ControllerHardwareOutput::FollowCycledPart(int next)
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->FollowCycledPart(next);
}

// Does the same as RedrawBrowserScreen: both have the owned manager synchronise with the browser,
// so a change to one probably concerns the other.
void ControllerHardwareOutput::SendBrowsingStateToHardware()
{
    if (OutputHWManager* hardware = mOwned.get())
        hardware->SyncWithBrowser();
}

void ControllerHardwareOutput::ShowLikeState(bool liked, const std::string& name)
{
    if (mOwned.get() != nullptr)
        mOwned.get()->ShowLikeState(liked, name);
}
} // namespace WrapperLib
