// What the editor part reaches of the controller's parts.
#include "wrapperlib/src/VST3/ControllerEditorPartHost.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/widgets/dialogs/SampleMissingPopup.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"
#include "wrapperlib/src/VST3/ControllerMidiLearn.h"
#include "wrapperlib/src/VST3/ControllerNks.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerSlots.h"
#include "wrapperlib/src/VST3/IControllerViews.h"
#include "wrapperlib/src/VST3/ModuleEntry.h"
#include "wrapperlib/src/VST3/SlotPreferences.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"

#include <public.sdk/source/vst/vsteditcontroller.h>

#include <algorithm>
#include <filesystem>

namespace WrapperLib
{
// Gives an editor what it needs from the controller by passing each request to the managers this
// object refers to: the slot registry, the parameter manager, the NKS and hardware parts, the
// preferences and the core. It keeps hardly any logic of its own, so the slot records and
// parameters stay the place where state lives. Slot 0 stands for the main GUI, and its record
// supplies the preferences and the GUI size. Slot numbers index the records directly, so callers
// pass a valid one.
Steinberg::FUnknown& ControllerEditorPartHost::Identity()
{
    // The controller reaches FUnknown through several base interfaces, so a direct conversion
    // would be ambiguous; going through IEditController picks one of them.
    return static_cast<Steinberg::Vst::IEditController&>(mController);
}

bool ControllerEditorPartHost::IsTerminating() const
{
    return mCore.IsTerminating();
}

bool ControllerEditorPartHost::IsStandaloneHost() const
{
    return mCore.IsStandaloneHost();
}

std::pair<int32_t, int32_t> ControllerEditorPartHost::GetSampleRateRange() const
{
    return {static_cast<int32_t>(mMinSampleRate), static_cast<int32_t>(mMaxSampleRate)};
}

std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
ControllerEditorPartHost::MakeSlotBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    // A null builder, or one for a slot other than 0, goes back as it was made, without the
    // context values set below.
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder> builder = mViews.MakeSlotUIBuilder(slot, root);
    if (builder == nullptr || slot != 0)
        return builder;
    // The main GUI learns where it runs: its timings, the standalone host, the host family (the preset menu's
    // items and size names depend on both) and, in an NKS host, the size updater's settle delay.
    builder->SetTimingListener(mPerformance);
    builder->GetContext().mStandaloneHost = mCore.IsStandaloneHost();
    builder->GetContext().mHostSetting = static_cast<int32_t>(mCore.GetHostFamily());
    // The cast yields null for a root of another type, which then gets no NKS setting while the
    // builder is still returned.
    if (auto* juced = dynamic_cast<JucedViewComp*>(&root))
        juced->SetNksHost(mNks.GetNotifier().IsNksHost());
    return builder;
}

bool& ControllerEditorPartHost::SlotGuiBuilding(uint32_t slot)
{
    // Hands out the record's own flag by reference, so what the caller writes is at once what the
    // registry holds.
    return mRegistry.Slots()[slot].mGuiBuilding;
}

// Visibility is kept in the slot record, in an atomic flag and in a parameter. The first two
// change on every call; the parameter follows when asked for and when it exists, otherwise it
// keeps its old value.
void ControllerEditorPartHost::SetSlotGuiShown(uint32_t slot, bool shown, bool setParameter)
{
    mRegistry.Slots()[slot].mGuiVisible = shown;
    mSlotGuiVisible[slot].store(shown);
    if (setParameter)
        if (const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::GuiVisible,
                                                               static_cast<int>(slot)))
            mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(shown ? 1.0f : 0.0f));
}

bool ControllerEditorPartHost::OnUnsupportedSampleRateOk()
{
    return mPeripherals.OnUnsupportedSampleRateOk();
}

JuceVelmoraLib::IMidiAssignmentManager* ControllerEditorPartHost::GetMidiAssignmentHost()
{
    return &mLearn;
}

IEditorPartHost::ViewSetup ControllerEditorPartHost::GetViewSetup()
{
    ViewSetup setup;
    setup.mController = &mController;
    setup.mFennickHost = mCore.IsFennickHost();
    setup.mVst2WrapperHost = mCore.IsVst2WrapperHost();
    setup.mHostCode = mCore.GetHostCode();
    setup.mMappings = mSlots.GetParamMappingMgr();
    // Outside the standalone host the view gets a null history, so users of the setup must allow
    // for that.
    setup.mUndo = mCore.IsStandaloneHost() ? &mUndo.GetHistory() : nullptr;
    const auto& texts = mRegistry.Slots()[0].mPreferences.mGuiTexts;
    // Without a "Drawing" entry the setup keeps its default for this field.
    if (const auto drawing = texts.find("Drawing"); drawing != texts.end())
        setup.mDrawingPreference = drawing->second;
    return setup;
}

// Tries the configured path first, then a resource lookup by name. With no name configured, the
// name comes from the module: Synth.vst3 gives Synth_gui.xml.
std::string ControllerEditorPartHost::FindGuiFile()
{
    // With the error code passed in, a failing file system query counts as "no such file" and
    // falls through to the lookup instead of throwing.
    std::error_code error;
    if (!mFiles.mGuiXml.empty() && std::filesystem::is_regular_file(mFiles.mGuiXml, error))
        return mFiles.mGuiXml;
    std::string name = mFiles.mGuiFileName;
    if (name.empty())
        name = stlutils::RemoveExtension(ModuleNameFromPath(Velmora::GetDyLibFullPath())) + "_gui.xml";
    std::string folder;
    if (Velmora::Resources::GetInstance()->FindFile(name, folder, false))
        return (std::filesystem::path(folder) / name).string();
    CLOG("description", LogLevel::Error, "[XML] File not found ", name);
    return {};
}

void ControllerEditorPartHost::ReloadMainPreferences()
{
    // GetViewSetup and GetStoredGuiSize read this same preferences object, so reload before
    // calling them when fresh values matter.
    mRegistry.Slots()[0].mPreferences.Reload();
}

std::optional<float> ControllerEditorPartHost::GetGuiSize() const
{
    const OptionalParamId id = mParams.GetReservedParamId(ReservedIndex::GuiSize, 0);
    if (!id)
        return std::nullopt;
    const ParamValue& value = mParams.GetParamInterface(*id).GetValue();
    // A value of another type is reported as no size, just like a parameter that does not exist.
    return value.IsFloat() ? std::optional<float>(value.GetFloat()) : std::nullopt;
}

// Reads the size from the preferences, not the live parameter that GetGuiSize returns, so the two
// can differ. With duplicate entries the first one wins.
std::optional<float> ControllerEditorPartHost::GetStoredGuiSize() const
{
    const Preferences& preferences = mRegistry.Slots()[0].mPreferences;
    const auto stored = std::find_if(preferences.mParamValues.begin(), preferences.mParamValues.end(),
                                     [](const Preferences::ParamEntry& entry) { return entry.mName == "GUI Size"; });
    if (stored == preferences.mParamValues.end())
        return std::nullopt;
    return stored->mValue;
}

bool ControllerEditorPartHost::SetGuiSize(float value)
{
    const OptionalParamId id = mParams.GetReservedParamId(ReservedIndex::GuiSize, 0);
    if (!id)
        return false;
    mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(value));
    return true;
}

void ControllerEditorPartHost::SetReservedInternalValue(int index, float value)
{
    // An index without a parameter in slot 0 is ignored silently, unlike SetGuiSize, which reports
    // it.
    if (const auto id = mParams.GetReservedInternalParamId(index, 0))
        mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(value));
}

void ControllerEditorPartHost::StartNksColorTimer()
{
    if (mNks.GetNotifier().IsNksHost())
        mNks.StartColorTimer();
}

void ControllerEditorPartHost::RebuildHardwareBrowser()
{
    IOutputHWManager* hardware = mHardware.GetManager();
    if (hardware == nullptr)
        return;
    // The GUI is rebuilt already: a keyboard that cannot follow is logged and leaves it so.
    try
    {
        // The selection is announced only after the browser was built; a false result skips it
        // without a log line.
        if (hardware->BuildSysexBrowser("", true))
            hardware->OnBrowserSelectionMoved(true);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "the keyboard's screens did not follow the rebuilt GUI: ", e.what());
    }
}

void ControllerEditorPartHost::AddSamplesManagers(JuceVelmoraLib::SampleMissingPopup& popup)
{
    for (SlotRecord& record : mRegistry.Slots())
        if (record.mSamplesManager)
        {
            // The popup receives a plain pointer, so the slot's record still holds the manager.
            JuceVelmoraLib::ISamplesManager& manager = *record.mSamplesManager;
            popup.AddSamplesManager(&manager);
            // The popup, new with the GUI, learns the state of every sample, so one already missing shows.
            for (const ParamId id : manager.GetSampleParams())
            {
                // Declared inside the loop so that each sample starts with an empty path and none
                // carries over from the one before.
                std::string path;
                const JuceVelmoraLib::SampleStatus status = manager.ResolveSample(manager.GetAudioSample(id), path);
                popup.SampleChanged(id, status, path);
            }
        }
}
} // namespace WrapperLib
