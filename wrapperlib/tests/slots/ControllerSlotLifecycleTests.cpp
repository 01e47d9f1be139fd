// The slot lifecycle on its own: the real registry, parameter manager and engine slots, fakes for the
// controller's steps and the editor's slot GUIs, no engine hosting and no controller.
#include "testkit/BrowserControllerStub.h"
#include "testkit/ControllerCoreStub.h"
#include "testkit/PresetManagerLinkStub.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"
#include "wrapperlib/src/VST3/ControllerEngineHosting.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/ControllerSlotLifecycle.h"
#include "wrapperlib/src/VST3/IControllerSlotSteps.h"
#include "wrapperlib/src/VST3/ISlotGuis.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"
#include "wrapperlib/tests/HostingTestRig.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
constexpr int32_t kInstrument = 0x5EED02;

// Describes an instrument with a single float parameter at index 0, the one the fixture's Cutoff()
// looks up. The descriptor array is reached through GetInstance() and outlives a test, so from the
// second test on the early return keeps the parameter from being added twice.
void DescribeInstrument()
{
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    if (array->HasInstrument(kInstrument))
        return;
    array->CreateInstrumentParamDesc(kInstrument);
    InstrumentParamDesc& desc = array->GetInstrumentParamDesc(kInstrument);
    ParamDescriptor cutoff;
    cutoff.mName = cutoff.mDisplayName = "Cutoff";
    desc.AddDescriptor(desc.mVstParamDescriptors, cutoff, 0);
}

// Stands in for the controller's core. The shadow flag plays the role of the calling thread: it
// decides which of the two slot sets a call works on. Values sent to the processor are kept in a
// map; emplace keeps the first value of an id, so a later send of the same id would not show.
struct Core : paramtest::ControllerCoreStub
{
    bool UseShadowSet() const override { return shadow; }
    void SendParamToProcessor(ParamId id, const ParamValue& value) override { engine.emplace(id, value); }
    bool shadow = false;
    // What was handed to the engines.
    std::map<ParamId, ParamValue> engine;
};

// The steps the lifecycle asks of the controller. Those that would build something answer false or
// null, and the tests create their parameters through the registry instead. The hooks are noted as
// texts in call order, so comparing the whole vector also proves that no other hook was called.
struct Steps : IControllerSlotSteps
{
    bool setStateFromPresetData(JuceVelmoraLib::PresetData&, bool) override { return false; }
    bool CreateParameters(const SlotView&, ReservedParamIds&, int32_t) override { return false; }
    std::unique_ptr<ContentLoader> CreateContentLoader(int32_t, int32_t, const std::vector<std::string>&) override
    {
        return nullptr;
    }
    void LoadActions(uint32_t, bool, const std::string&) override {}
    void FillPartControllerProxies(int32_t, int32_t, ReservedParamIds&, uint32_t, const std::string&) override {}
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeUIBuilder(uint32_t, JuceVelmoraLib::DeclarativeUI::SmartComponent&) override
    {
        return nullptr;
    }
    void DrainAudioNotices() override {}
    void UpdateHardwareStateFromParam(ParamId id) override { hardware.push_back(id); }
    void OnMainPresetLoaded() override { hooks.push_back("main"); }
    void OnEmptyPartPresetLoaded(uint32_t slot) override { hooks.push_back("empty part " + std::to_string(slot)); }
    void OnPartSlotCommitted(uint32_t slot) override { hooks.push_back("committed " + std::to_string(slot)); }
    std::vector<std::string> hooks;
    std::vector<ParamId> hardware;
};

// An editor without slot GUIs: the builder is null for any slot, and the calls are only noted.
struct Guis : ISlotGuis
{
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetSlotGuiBuilder(uint32_t) const override { return nullptr; }
    void RebuildSlotGui(uint32_t) override {}
    void UnloadSlotGui(uint32_t slot, bool) override { unloaded.push_back(slot); }
    void AttachSamplesManagers() override { ++attached; }
    std::vector<uint32_t> unloaded;
    int attached = 0;
};

class SlotLifecycle : public ::testing::Test
{
protected:
    // The notifier is created before the registry is given it, and both happen before a test
    // creates parameters.
    void SetUp() override
    {
        DescribeInstrument();
        params.CreateNotifier();
        registry.SetNotifier(params.GetNotifier());
    }
    // The slot of the normal or the shadow set holds the instrument's parameters.
    void Prepare(uint32_t slot, bool shadow)
    {
        // A failed ASSERT in a helper leaves only the helper: the test goes on, marked as failed,
        // with the slot's instrument id not set.
        ASSERT_TRUE(registry.CreateParameters(registry.GetTableSlotView(slot, shadow), registry.GetReservedIds(shadow),
                                              kInstrument));
        registry.Slots(shadow)[slot].mInstrumentId = kInstrument;
    }
    // The parameter id is the same in both sets; the table view passed along decides whether the
    // live or the shadow parameter is found. Null when that slot has no such parameter.
    BaseParameter* Cutoff(uint32_t slot, bool shadow)
    {
        return ControllerParamRegistry::FindParameter(MakeParamId(slot, 0, false),
                                                      registry.GetTableSlotView(slot, shadow));
    }

    // The order of the members matters: they are constructed from top to bottom, so what params,
    // engines and slots take in their initializers must stand above them. As the last one, slots
    // is also destroyed first, while its peers still exist.
    Core core;
    Steps steps;
    Guis guis;
    ControllerParamRegistry registry;
    UndoRecorder undo;
    ControllerParamManager params {core, registry, undo};
    std::atomic<bool> applying {false};
    ControllerEngineSlots engines {applying};
    std::atomic<bool> offline {false};
    std::atomic<bool> multiCore {false};
    std::array<std::atomic<bool>, kControllerSlotCount> guiVisible {};
    int32_t inputChannel = 0;
    std::string paramFile;
    std::string hostName;
    ControllerSlotLifecycle slots {SlotLifecyclePeers {core, steps, registry, params, engines, guis, applying, offline,
                                                       multiCore, guiVisible, inputChannel, paramFile, hostName}};
};
} // namespace

TEST_F(SlotLifecycle, APreparedPartSlotBecomesLiveWithItsValuesAndTheGuiHearsOfIt)
{
    Prepare(1, true);
    // Set silently and without a notification, so that what the test observes afterwards comes
    // from the commit and not from this change.
    Cutoff(1, true)->SetValue(ParamValue(0.25f), ParamChangeSource::Silent, NotifyMode::Never);

    slots.CommitSlotLoad(1, true);

    EXPECT_EQ(registry.Slots()[1].mInstrumentId, kInstrument);
    // The load moves and is not copied: the shadow slot has no instrument afterwards, while the
    // live one has its id and the 0.25 set before.
    EXPECT_EQ(registry.Slots(true)[1].mInstrumentId, 0);
    ASSERT_NE(Cutoff(1, false), nullptr);
    EXPECT_FLOAT_EQ(Cutoff(1, false)->GetValue().GetFloat(), 0.25f);
    // The live samples managers changed: the sample-missing popup is given them again.
    EXPECT_EQ(guis.attached, 1);
    // Without engines nothing was asked of them, and a slot out of range is left alone.
    slots.CommitSlotLoad(kControllerSlotCount, true);
    EXPECT_EQ(registry.Slots()[1].mInstrumentId, kInstrument);
    // The controller hears of each part committed, not of the main slot.
    Prepare(0, true);
    slots.CommitSlotLoad(0, true);
    // Three commits have run by now and one hook is noted, so the commit out of range reached no
    // hook either.
    EXPECT_EQ(steps.hooks, std::vector<std::string> {"committed 1"});
}

TEST_F(SlotLifecycle, StoredTextsGoToTheSetOfTheCallingThread)
{
    // Both sets hold the instrument, so the failed search further down means that the text is not
    // in the live set, not that the slot is empty.
    Prepare(1, false);
    Prepare(1, true);
    core.shadow = true;
    slots.SetSlotValue("Layout", "wide", false, 1);
    std::string text;
    EXPECT_TRUE(slots.FindSlotValue("Layout", text, 1));
    EXPECT_EQ(text, "wide");

    core.shadow = false;
    EXPECT_FALSE(slots.FindSlotValue("Layout", text, 1));
    // kControllerSlotCount is the first index past the slots; the search answers false for it and
    // does not index the table.
    EXPECT_FALSE(slots.FindSlotValue("Layout", text, kControllerSlotCount));
}

TEST_F(SlotLifecycle, TheAudioSideReadsBackTheGuiValuesOfVisibleSlotsOnly)
{
    // Set after slots was constructed: the lifecycle has to look at the shared flags at the time
    // of the call. The other flags start as false.
    guiVisible[2].store(true);
    EXPECT_FALSE(slots.ReadsBackSlotGuiValues(0));
    EXPECT_TRUE(slots.ReadsBackSlotGuiValues(2));
    EXPECT_FALSE(slots.ReadsBackSlotGuiValues(kControllerSlotCount));
}

// A preset loaded into the main slot, or into a part the current preset leaves empty, reaches the controller's
// hooks; a part holding an instrument does not.
TEST_F(SlotLifecycle, ALoadedPresetReachesTheControllersHooks)
{
    struct Browser : browsertest::BrowserControllerStub
    {
        void OnPresetLoadedInSlot(uint32_t slot) override { loaded.push_back(slot); }
        std::vector<uint32_t> loaded;
    } browser;
    struct Presets : presetlinktest::PresetManagerLinkStub
    {
        JuceVelmoraLib::IPresetBrowserController* GetBrowserController() override { return browser; }
        // The list starts with the first part, so index 0 belongs to slot 1 and index 1 to slot 2.
        // Slot 1 thus holds an instrument and slot 2 is empty, which is why only "empty part 2" is
        // expected.
        std::vector<int32_t> GetPartInstrumentIds() const override { return {kInstrument, 0}; }
        JuceVelmoraLib::IPresetBrowserController* browser = nullptr;
    } presets;
    presets.browser = &browser;

    // Called before SetManagers, so there is neither a preset manager nor a browser to tell; the
    // main hook must come all the same.
    slots.OnSlotPresetLoaded(0);
    EXPECT_EQ(steps.hooks, std::vector<std::string> {"main"}) << "without a preset manager too";
    steps.hooks.clear();
    ControllerManagers managers;
    managers.mPresets = &presets;
    slots.SetManagers(managers);
    for (uint32_t slot : {0u, 1u, 2u})
        slots.OnSlotPresetLoaded(slot);
    // The managers point to locals of this test, which are gone before the fixture's slots is
    // destroyed.
    slots.SetManagers({});
    EXPECT_EQ(steps.hooks, (std::vector<std::string> {"main", "empty part 2"}));
    // The browser hears of all three slots, also of slot 1, for which no controller hook is
    // called.
    EXPECT_EQ(browser.loaded, (std::vector<uint32_t> {0, 1, 2}));
}

// Before the start is over, slot 0's stored preferences reach its engine, data as well as floats, and every float
// one is told to the state the controller caches of its reserved parameters.
TEST_F(SlotLifecycle, StoredPreferencesOfTheMainSlotReachItsEngineAndTheCachedState)
{
    // A second instrument id, so that the description with only a cutoff, shared by the other
    // tests, stays as it is.
    constexpr int32_t kPreferring = 0x5EED03;
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    if (!array->HasInstrument(kPreferring))
    {
        array->CreateInstrumentParamDesc(kPreferring);
        InstrumentParamDesc& desc = array->GetInstrumentParamDesc(kPreferring);
        ParamDescriptor channels;
        channels.mName = channels.mDisplayName = "MPE_Enabled";
        channels.mFlags |= ParamFlags::SavedInPrefFile;
        channels.mEngineParamIndex = 0;
        desc.AddDescriptor(desc.mVstParamDescriptors, channels, 0);
        const uint8_t zeros[4] {};
        ParamDescriptor layout;
        layout.mName = layout.mDisplayName = "Layout";
        layout.mFlags |= ParamFlags::SavedInPrefFile;
        // A default made of bytes makes this a data parameter, in contrast to the float one above.
        layout.mDefaultValue = ParamValue(zeros, sizeof zeros);
        layout.mEngineParamIndex = 1;
        // Added to the internal list with the internal bit, so its id is MakeParamId(0, 0, true).
        // The float parameter has index 0 too and differs from it only in that last argument.
        desc.AddDescriptor(desc.mInternalParamDescriptors, layout, kInternalParamBit);
    }
    ASSERT_TRUE(
        registry.CreateParameters(registry.GetTableSlotView(0, false), registry.GetReservedIds(false), kPreferring));
    registry.Slots()[0].mInstrumentId = kPreferring;
    const uint8_t bytes[4] {1, 2, 3, 4};
    registry.Slots()[0].mPreferences.SetParamValue("MPE_Enabled", 1.0f);
    registry.Slots()[0].mPreferences.SetDataValue("Layout", bytes, sizeof bytes);
    hostingtest::FakeHost host;
    ControllerEngineHosting hosting {host.mPeers, [](const std::string&, std::string&) { return false; }};
    slots.SetHosting(&hosting);
    // Stands for a controller whose start is not over yet, the one state in which the preferences
    // are also sent to the engine.
    core.initialized = false;

    EXPECT_TRUE(slots.ApplySlotPreferences(0));

    const ParamId enabled = MakeParamId(0, 0, false);
    const ParamId layout = MakeParamId(0, 0, true);
    // Counted first with ASSERT, because at() throws for an id that was not sent.
    ASSERT_EQ(core.engine.count(enabled), 1u);
    EXPECT_EQ(core.engine.at(enabled), ParamValue(1.0f));
    ASSERT_EQ(core.engine.count(layout), 1u);
    EXPECT_EQ(core.engine.at(layout), ParamValue(bytes, sizeof bytes));
    // Only the float parameter is listed: the data one reaches the engine but is not told to the
    // cached hardware state.
    EXPECT_EQ(steps.hardware, std::vector<ParamId> {enabled});

    // Once started, the preferences change the parameters only.
    core.engine.clear();
    core.initialized = true;
    EXPECT_TRUE(slots.ApplySlotPreferences(0));
    EXPECT_TRUE(core.engine.empty());
    // hosting is a local of this test, so the fixture's slots must let go of it before the test
    // returns.
    slots.SetHosting(nullptr);
}
