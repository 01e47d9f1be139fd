// The output part on its own, over a scripted manager and fake peers: what it chooses and what it tells.
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"

#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/IControllerPeripherals.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/VST3/ISlotTables.h"
#include "testkit/PresetManagerLinkStub.h"
#include "testkit/ControllerCoreStub.h"
#include "testkit/ParamManagerStub.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
// The one id the fake host has a parameter for. Tests use kControllerId + 1 where they need an id
// without one.
constexpr ParamId kControllerId = 700;

// Answers as a manager with the given connected controllers would, and records what it is asked to do.
struct ScriptedManager : IOutputMidiManager
{
    std::vector<std::string> ParseControllerNames(const std::string&) override { return {}; }
    bool LoadControllers(const std::string&) override { return true; }
    std::vector<std::string> DetectConnectedController() override { return connected; }
    std::string GetCurrentControllerName() const override { return current; }
    void Close() override {}
    // Notes the request and gives the scripted answer, but leaves current alone. A test sets the
    // name that the part will read after the selection by itself.
    bool SelectControllerForDevice(const std::string& device) override
    {
        calls.push_back("select " + device);
        return selects;
    }
    void CloseControllerForInput(const std::string& port) override { calls.push_back("close " + port); }

    std::vector<std::string> connected;
    std::string current;
    bool selects = true;
    std::vector<std::string> calls;
};

struct CountingHardware : IOutputHWManager
{
    void SendSoftConnect(bool) override {}
    void SendPresetModifiedState(int) override {}
    void RefreshPresetDisplay() override {}
    void OnBrowserSelectionMoved(bool) override { ++refreshes; }
    int refreshes = 0;
};

// Implements every interface the part is built on, so one object can be passed for all five
// references. It records what the part asks of it and carries out none of it.
struct FakeHost : paramtest::ParamManagerStub,
                  paramtest::ControllerCoreStub,
                  IParamLookup,
                  ISlotTables,
                  IControllerPeripherals
{
    FakeHost()
    {
        // The order of these texts fixes the normalized values the tests expect: the index divided
        // by the last index, so 0 for the generic controller, 1/2 = 0.5 for Pelmo 3 and 2/2 = 1
        // for Pad.
        items.mTexts = {"Generic MIDI Controller", "Pelmo 3", "Pad"};
        descriptor.mItemList = &items;
    }
    // The managers of the moment, as the controller shares them: a preset manager beside the hardware output.
    ControllerManagers Managers()
    {
        ControllerManagers managers;
        managers.mHardwareOutput = hardware;
        managers.mPresets = hardware != nullptr ? &presets : nullptr;
        return managers;
    }
    // Makes no ports and only counts the request, so a test can see whether the part tried to
    // build a manager of its own.
    std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory() override
    {
        ++factories;
        return nullptr;
    }
    void SetAudioOutputMidi(IOutputMidiAudioSide* manager) override { audio.push_back(manager); }
    BaseParameter* FindParam(ParamId id, bool) override
    {
        return id == kControllerId && hasParameter ? &parameter : nullptr;
    }
    const ParamDescriptor& GetDescriptor(ParamId, bool) const override { return descriptor; }
    std::optional<ParamId> FindSlotParamByName(uint32_t, const std::string&, bool) const override
    {
        return std::nullopt;
    }
    int32_t GetSlotInstrumentId(uint32_t, bool) const override { return 0; }
    float GetHostFloat(ParamId, bool) const override { return -1.0f; }
    std::optional<std::pair<const uint8_t*, size_t>> GetDataView(ParamId, bool) const override { return std::nullopt; }
    SlotRecord& GetSlotRecord(uint32_t, bool) override { return slot; }
    ReservedParamIds& GetReservedIds(bool) override { return reserved; }
    SlotView GetTableSlotView(uint32_t, bool) override { return SlotView {&slot}; }
    BaseParameter* FindParameterIn(ParamId, const SlotView&) const override { return nullptr; }
    // With hasChoice off no reserved id is given for the controller choice, which stands for a
    // product without that parameter.
    OptionalParamId GetReservedInternalParamId(int index, int) const override
    {
        return index == ReservedInternalIndex::MidiController && hasChoice ? std::optional<ParamId>(kControllerId)
                                                                           : std::nullopt;
    }
    // The edit is only recorded and the parameter keeps its value, so a test compares exactly what
    // the part sent and not what became of it.
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        edits.push_back({source, id, value.GetFloat()});
        return true;
    }
    void TriggerPresetBrowserUpdate() override {}
    void SelectMidiControllerByName(const std::string&) override {}
    void SetPresetBrowsingMode(int) override {}
    void SelectMidiOutputController(const std::string&) override {}
    void UnlockMidiOutputPort() override {}
    void SetPlayedNote(int, bool) override {}
    void ReleaseHardwareDisplay() override { ++releases; }

    struct Edit
    {
        int source;
        ParamId id;
        float value;
    };
    ItemList items;
    ParamDescriptor descriptor;
    // Slot 0's record: its GUI texts are both the stored texts read and the texts the part keeps.
    SlotRecord slot;
    ReservedParamIds reserved;
    presetlinktest::PresetManagerLinkStub presets;
    InternalParam parameter {kControllerId, "MIDI Controller", false, nullptr, "", 0.0f, nullptr};
    bool hasParameter = true;
    bool hasChoice = true;
    IOutputHWManager* hardware = nullptr;
    int factories = 0;
    int releases = 0;
    std::vector<IOutputMidiAudioSide*> audio;
    std::vector<Edit> edits;
    // Both names refer to the one map inside slot, so a text written through either is seen
    // through the other. As references into slot they have to stay declared after it.
    std::map<std::string, std::string>& slotValues = slot.mPreferences.mGuiTexts;
    std::map<std::string, std::string>& guiTexts = slot.mPreferences.mGuiTexts;
};
} // namespace

TEST(ControllerOutputMidiPart, AManagerSetFromOutsideIsKeptAndNoPortsAreMade)
{
    FakeHost host;
    ControllerOutputMidi part(host, host, host, host, host);
    part.SetManagers(host.Managers());
    ScriptedManager outside;
    part.SetManager(&outside);
    // The order matters: the manager is in place before CreateManager is called. Creating then
    // asks for no port factory, releasing keeps the pointer, and the audio side is told nothing in
    // either call.
    part.CreateManager();
    part.ReleaseManager();
    EXPECT_EQ(part.GetManager(), &outside);
    EXPECT_EQ(host.factories, 0);
    EXPECT_TRUE(host.audio.empty());
}

TEST(ControllerOutputMidiPart, TheConnectedControllerIsChosenByTheStoredNameAndTheDetectedOnes)
{
    // The names found connected, the stored name, and the normalized value of the item that has to
    // be chosen from them.
    struct Case
    {
        std::vector<std::string> connected;
        std::string stored;
        float value;
    };
    const Case cases[] = {
        {{}, "", 0.0f},                        // nothing connected: the generic controller
        {{}, "Pad", 0.0f},                     // a stored name that is no generic one is not kept without its device
        {{"Pad"}, "", 1.0f},                   // one connected: that one
        {{"Pad", "Pelmo 3"}, "Pelmo 3", 0.5f}, // several with a stored choice: the manager's current one
    };
    for (const Case& c : cases)
    {
        FakeHost host;
        ControllerOutputMidi part(host, host, host, host, host);
        part.SetManagers(host.Managers());
        ScriptedManager manager;
        manager.connected = c.connected;
        // The manager reports Pelmo 3 in every case, so the first three also show that its current
        // name is not used there: with only Pad connected the result is 1.0, not the 0.5 of Pelmo
        // 3.
        manager.current = "Pelmo 3";
        part.SetManager(&manager);
        // An empty name leaves the key out of the stored texts altogether, so these cases cover a
        // missing entry and not an entry with empty text.
        if (!c.stored.empty())
            host.slotValues["MidiController"] = c.stored;
        part.ChooseConnectedController();
        // Exactly one edit is expected, also when the generic controller is chosen and the value
        // is 0.
        ASSERT_EQ(host.edits.size(), 1u) << c.stored;
        EXPECT_EQ(host.edits[0].source, ParamChangeSource::Internal);
        EXPECT_EQ(host.edits[0].id, kControllerId);
        EXPECT_FLOAT_EQ(host.edits[0].value, c.value) << c.stored;
    }
}

TEST(ControllerOutputMidiPart, TheKeyboardDisplayIsRefreshedWithOrWithoutTheControllerChoice)
{
    for (const bool hasChoice : {true, false})
    {
        FakeHost host;
        CountingHardware hardware;
        host.hardware = &hardware;
        host.hasChoice = hasChoice;
        ControllerOutputMidi part(host, host, host, host, host);
        part.SetManagers(host.Managers());
        ScriptedManager manager;
        manager.connected = {"Pad"};
        part.SetManager(&manager);
        part.ChooseConnectedController();
        // The refresh does not depend on the choice: without a choice parameter no edit is made,
        // yet the keyboard display is still refreshed once.
        EXPECT_EQ(hardware.refreshes, 1) << hasChoice;
        EXPECT_EQ(host.edits.size(), hasChoice ? 1u : 0u);
    }
}

TEST(ControllerOutputMidiPart, AFoundDeviceShowsTheControllerItChoseAndALostOneIsClosed)
{
    // The values are those of the edits expected after the device message, in order. An empty list
    // means that the choice must not be touched.
    struct Case
    {
        bool found;
        bool selects;
        std::string current;
        std::vector<float> values;
    };
    const Case cases[] = {
        {true, true, "Pad", {1.0f}},    {true, true, "", {0.0f}},
        {true, true, "Not Listed", {}}, // an unnamed controller leaves the choice as it is
        {true, false, "Pad", {}},       {false, true, "Pad", {}},
    };
    for (const Case& c : cases)
    {
        FakeHost host;
        ControllerOutputMidi part(host, host, host, host, host);
        part.SetManagers(host.Managers());
        ScriptedManager manager;
        manager.selects = c.selects;
        manager.current = c.current;
        part.SetManager(&manager);
        part.FollowMidiDevice(c.found, "USB In");
        ASSERT_EQ(manager.calls.size(), 1u);
        // A found device is selected and a lost one closed, each with the port name as it came.
        // One call is expected either way, also when the selection then fails.
        EXPECT_EQ(manager.calls[0], (c.found ? "select " : "close ") + std::string("USB In"));
        std::vector<float> values;
        for (const FakeHost::Edit& edit : host.edits)
        {
            // A choice that follows a device carries the host as its source, while
            // ChooseConnectedController writes with the internal one.
            EXPECT_EQ(edit.source, ParamChangeSource::Host);
            values.push_back(edit.value);
        }
        // Pad is item 2 of 0 to 2 and gives 1.0. An empty name falls back to the generic
        // controller at 0.0, but a name missing from the list gives no edit at all, and neither
        // does a failed selection or a closed device.
        EXPECT_EQ(values, c.values) << c.current;
    }
}

TEST(ControllerOutputMidiPart, TheManagersCallsReachTheHost)
{
    FakeHost host;
    ControllerOutputMidi part(host, host, host, host, host);
    part.SetManagers(host.Managers());
    part.OnCurrentControllerChanged("Pad");
    EXPECT_EQ(host.guiTexts["MidiController"], "Pad");
    part.OnMidiControllerClosing();
    EXPECT_EQ(host.releases, 1);
    // Written straight into slot 0's texts, where FindSlotValue looks. A key that is not there
    // gives an empty text, as the check of Other shows.
    host.slotValues["Key"] = "text";
    EXPECT_EQ(part.FindSlotValue("Key"), "text");
    EXPECT_EQ(part.FindSlotValue("Other"), "");
    EXPECT_FALSE(part.GetParamItems(kControllerId + 1));
    const std::optional<ParamItemInfo> items = part.GetParamItems(kControllerId);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->mItemCount, 3);
    // An id without a parameter reads as 0 and does not fail, just as GetParamItems gives nothing
    // for it above.
    EXPECT_EQ(part.GetCurrentValue(kControllerId + 1).GetFloat(), 0.0f);
}
