#include "wrapperlib/src/VST3/ControllerEditor.h"
#include "wrapperlib/src/VST3/IControllerPeripherals.h"
#include "wrapperlib/src/VST3/IControllerViews.h"
#include "wrapperlib/src/VST3/IHardwareScreens.h"
#include "wrapperlib/src/VST3/INksKeys.h"
#include "wrapperlib/src/VST3/ISlotTables.h"
#include "wrapperlib/src/VST3/SlotRecord.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "testkit/ControllerCoreStub.h"
#include "testkit/ParamManagerStub.h"
#include "testkit/PresetManagerLinkStub.h"

#include <pluginterfaces/base/funknown.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
class CountedObject : public Steinberg::FUnknown
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override
    {
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
    Steinberg::uint32 PLUGIN_API release() override { return --mRefs; }
    Steinberg::uint32 mRefs = 1;
};

// The preset link of a preset with these parts; the browser is missing.
struct PartsLink : presetlinktest::PresetManagerLinkStub
{
    std::vector<int32_t> GetPartInstrumentIds() const override { return parts; }

    std::vector<int32_t> parts;
};

// Records what the part asks of its peers, one line a call.
struct RecordingHost : IControllerViews,
                       ISlotTables,
                       IMidiLearnSelection,
                       IControllerPeripherals,
                       INksKeys,
                       IHardwareScreens
{
    RecordingHost() : building(records[1].mGuiBuilding) {}

    // ---- the slot tables: a part slot's record is asked for its build flag ----
    SlotRecord& GetSlotRecord(uint32_t slot, bool) override
    {
        calls.push_back("building " + std::to_string(slot));
        return records.at(slot);
    }
    ReservedParamIds& GetReservedIds(bool) override { throw std::logic_error("no reserved ids"); }
    SlotView GetTableSlotView(uint32_t, bool) override { throw std::logic_error("no slot view"); }
    BaseParameter* FindParameterIn(ParamId, const SlotView&) const override { return nullptr; }

    // ---- the controller's editor operations ----
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeSlotUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent&) override
    {
        calls.push_back("slot builder " + std::to_string(slot));
        return nullptr;
    }
    void RefreshSlotListeners(uint32_t slot) override { calls.push_back("refresh " + std::to_string(slot)); }
    std::unique_ptr<WrapperLib::JucedViewComp> CreateViewComp() override
    {
        calls.push_back("root");
        return nullptr;
    }
    std::string GetPluginVersion() const override { return {}; }
    std::string GetResourcesVersion() const override { return {}; }
    void SetGuiBuilding(bool on) override { calls.push_back(on ? "gui building on" : "gui building off"); }
    void SetGuiVisible(bool) override { calls.push_back("visible"); }
    void SetNoteKeyState(int, bool, bool) override { calls.push_back("note"); }
    void CheckSampleRateAndComponents() override { calls.push_back("rate check"); }
    WrapperLib::ControllerStandaloneLink& GetStandaloneLink() override { throw std::logic_error("no link"); }
    const std::string& GetGuiXml() const override { return guiFile; }
    const std::string& GetGuiFileName() const override { return guiFile; }
    std::thread::id GetLockedEditThread() const override { return {}; }
    void SetLockedEditThread(std::thread::id) override { calls.push_back("locked thread"); }
    void SetControllerGui(WrapperLib::IControllerGui* gui) override
    {
        calls.push_back("controller gui");
        controllerGui = gui;
    }

    // ---- MIDI learn, the peripherals, the NKS keys and the keyboard's screens ----
    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() override { return nullptr; }
    void SelectForMidiLearn(ParamId, bool, bool) override { calls.push_back("learn"); }
    void TriggerPresetBrowserUpdate() override { calls.push_back("browser update"); }
    void SelectMidiControllerByName(const std::string&) override { calls.push_back("midi controller"); }
    void SetPresetBrowsingMode(int) override { calls.push_back("browsing mode"); }
    void SelectMidiOutputController(const std::string&) override { calls.push_back("output controller"); }
    void UnlockMidiOutputPort() override { calls.push_back("unlock port"); }
    void ReleaseHardwareDisplay() override {}
    void SetPlayedNote(int, bool) override { calls.push_back("played note"); }
    bool OnUnsupportedSampleRateOk() override { return true; }
    void SendKeyState(int, bool) override { calls.push_back("key state"); }
    void UpdateKeyLightGuide(ParamId) override { calls.push_back("key lights"); }
    void RestartKeyColourTimer() override { calls.push_back("nks colours"); }
    void FollowRebuiltGui() override { calls.push_back("hardware browser"); }

    // The faces of the editor's peers, this fake among them.
    EditorPeers Peers()
    {
        return {identity, controller,        core,          *this, *this, params, *this, *this, *this,
                *this,    undo.GetHistory(), slotGuiVisible};
    }

    std::string guiFile;
    WrapperLib::IControllerGui* controllerGui = nullptr;
    std::optional<std::vector<int32_t>> parts;
    PartsLink link;
    CountedObject identity;
    Steinberg::Vst::EditController controller;
    paramtest::ControllerCoreStub core;
    paramtest::ParamManagerStub params;
    UndoRecorder undo;
    std::array<std::atomic<bool>, kControllerSlotCount> slotGuiVisible {};
    std::array<SlotRecord, kControllerSlotCount> records;
    bool& building;
    std::vector<std::string> calls;
};
// The managers the editor is handed: the preset link when the preset has parts.
void ShareManagers(RecordingHost& host, ControllerEditor& editor)
{
    ControllerManagers managers;
    if (host.parts)
    {
        host.link.parts = *host.parts;
        managers.mPresets = &host.link;
    }
    editor.SetManagers(managers);
}
} // namespace

// Without a main GUI there is nowhere to put a part: whatever the slot and whatever the preset holds, nothing
// is built, unloaded or shown, and neither the browser nor the controller's references are touched.
TEST(ControllerEditorHost, WithoutAMainGuiThePartSlotsStayEmptyAndAskTheControllerNothing)
{
    for (const std::optional<std::vector<int32_t>>& parts :
         {std::optional<std::vector<int32_t>>(), std::optional<std::vector<int32_t>>({7, 9})})
    {
        RecordingHost host;
        host.parts = parts;
        ControllerEditor editor(host.Peers());
        ShareManagers(host, editor);
        for (uint32_t slot = 0; slot <= kControllerSlotCount; ++slot)
        {
            EXPECT_EQ(editor.GetSlotGuiBuilder(slot), nullptr);
            EXPECT_TRUE(editor.GetSlotGuiName(slot).empty());
            EXPECT_NO_THROW(editor.RebuildSlotGui(slot));
            editor.UnloadSlotGui(slot, true);
        }
        editor.ClearSlotEditors();
        editor.ApplyResolution("100%", true);
        editor.ReleaseGui();
        EXPECT_FALSE(editor.ShowUnsupportedSampleRatePopup("Title", "Text"));
        EXPECT_EQ(editor.GetEditorRoot(), nullptr);
        EXPECT_EQ(host.identity.mRefs, 1u);
        EXPECT_FALSE(host.building);
        // A part GUI build raises the slot's build flag only while it looks for the main GUI.
        EXPECT_FALSE(editor.BuildSlotGui(1, "Part"));
        EXPECT_FALSE(editor.BuildSlotGui(0, "Part"));
        EXPECT_FALSE(editor.BuildSlotGui(kControllerSlotCount, "Part"));
        EXPECT_EQ(host.calls, (std::vector<std::string> {"building 1"}));
        EXPECT_FALSE(host.building);
    }
}

// Without a live view: a view asked for under another name than the editor's is not made, a rebuild, a view
// gone and the controller's end find nothing to do, and queued GUI work waits; none of it reaches the
// controller or touches its GUI answers.
TEST(ControllerEditorHost, WithoutAViewNothingIsBuiltAndTheControllerIsNotAsked)
{
    RecordingHost host;
    ControllerEditor editor(host.Peers());
    ShareManagers(host, editor);
    int ran = 0;
    editor.QueueGuiTask([&ran] { ++ran; });
    for (const char* name : {static_cast<const char*>(nullptr), "", "other", "editor2"})
        EXPECT_EQ(editor.CreateView(name), nullptr) << (name != nullptr ? name : "null");
    EXPECT_FALSE(editor.RebuildGui());
    editor.AttachSamplesManagers();
    editor.OnViewDestroyed(nullptr, false);
    editor.Close();
    EXPECT_EQ(editor.GetView(), nullptr);
    EXPECT_EQ(editor.GetEditorRoot(), nullptr);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(host.calls, std::vector<std::string>());
    EXPECT_EQ(host.controllerGui, nullptr);
}
