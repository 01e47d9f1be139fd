/*
 * Exercises the plug-in's preset manager through a real controller: state save and restore, preset
 * files, synchronous and queued loads, parts of multi presets, macro repair, slot preferences and
 * sample files in banks. The fixture initializes a controller, takes the manager the installed
 * factory made for it and points it at a temporary preset folder. Tests then change parameters,
 * save or load, and read values back through the controller. Recorders take the place of the host
 * handler, listeners, mapping manager or browser where calls matter. A recorder that lives on the
 * test's stack is exchanged for the controller's own object before the test ends.
 */
#include "ControllerTestHost.h"

#include "basictools/Resources.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/SoundDesign/PresetValidation.h"
#include "testkit/BrowserControllerStub.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/ScopedEnv.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Params/Preferences.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/IKeyboardPresets.h"
#include "wrapperlib/src/VST3/ISlotGuis.h"
#include "wrapperlib/tests/RecordingMappings.h"
#include "wrapperlib/tests/TestStream.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

using namespace WrapperLib;
using namespace Steinberg;
using ctltest::TestController;
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetLoadRequest;
using wrappertest::TestStream;

namespace
{
// What the preset listeners and the "PresetLoading" parameter see, in one journal.
class Journal : public JuceVelmoraLib::IPresetManager::IListener, public IParamListener
{
public:
    void OnPresetListChanged() override { mEntries.push_back("list"); }
    void OnPresetLoaded() override
    {
        // The entry is recorded before the throw, so the journal shows the notification even when
        // the listener fails.
        mEntries.push_back("loaded");
        if (mThrow)
            throw std::runtime_error("listener failure");
    }
    void OnPresetLoadEnded() override { mEntries.push_back("ended"); }
    void ParamChangedNotification(ParamId, const ParamValue& value, int) override
    {
        // The parameter id is not recorded, so another parameter the journal listens to is written
        // the same way: a Cutoff of 0.25 reads "loading 0".
        mEntries.push_back(value.GetFloat() > 0.5f ? "loading 1" : "loading 0");
    }

    std::vector<std::string> mEntries;
    bool mThrow = false;
};

// The controller is reference counted and owns the preset manager, so both are raw pointers here.
// The manager pointer is valid from initialize until terminate.
class PresetManagerTest : public ::testing::Test
{
protected:
    // The manager exists only after initialize. Its folder is moved to a temporary one before a
    // test can save, and the recording handler is attached last, so what initialization tells the
    // host is not recorded.
    void SetUp() override
    {
        ctltest::EnsureJuce();
        mController = new TestController();
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
        mManager = dynamic_cast<PresetManager*>(mController->GetPluginPresetManager());
        ASSERT_NE(mManager, nullptr);
        mManager->SetPresetsFolder(mRoot.Path());
        mController->setComponentHandler(&mHandler);
    }

    void TearDown() override
    {
        mController->setComponentHandler(nullptr);
        // The pointer is still null when an assertion in SetUp failed, because GoogleTest runs
        // TearDown in that case too. The journal has to leave the manager before terminate, which
        // ends the manager.
        if (mManager != nullptr)
            mManager->RemoveListener(&mJournal);
        mController->terminate();
        mController->release();
        ctltest::PumpMessages();
    }

    // Values are normalized and enter as a GUI change, the way an edit on screen would, not
    // through the host interface.
    void Set(const std::string& name, float value)
    {
        mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, mController->IdOf(name),
                                                     ParamValue(value));
    }
    double Get(const std::string& name) { return mController->getParamNormalized(mController->IdOf(name)); }
    void SetBlob(uint8_t fill)
    {
        std::array<uint8_t, 16> bytes;
        bytes.fill(fill);
        mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, mController->IdOf("Blob"),
                                                     ParamValue(bytes.data(), bytes.size()));
    }
    std::string Blob()
    {
        const auto data = mController->GetParamDataView(mController->IdOf("Blob"));
        // A parameter without data gives an empty string, so tests can compare the bytes without
        // handling that case.
        return data && data->first != nullptr ? std::string(reinterpret_cast<const char*>(data->first), data->second)
                                              : std::string();
    }

    // Every host-visible value.
    std::vector<double> HostValues()
    {
        std::vector<double> values;
        // The values are collected in the host's parameter order, so two snapshots can be compared
        // as whole vectors.
        for (int32 i = 0; i < mController->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            mController->getParameterInfo(i, info);
            values.push_back(mController->getParamNormalized(info.id));
        }
        return values;
    }

    // A synchronous load has finished when this returns, so its result can be checked directly.
    // With the interactive mode the caller has to pump messages until the load is over.
    void LoadFile(const std::string& path, int32_t mode = PresetLoadRequest::kLoadSync)
    {
        PresetLoadRequest request;
        request.mPath = path;
        request.mLoadMode = mode;
        mManager->InitPresetToLoad(request);
    }

    // The pack name becomes a folder in the preset's path and in the path of exported samples,
    // which is where "Mine" in the expected paths comes from.
    PresetData Identity(const std::string& name)
    {
        PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = "Mine";
        record.mId.mSoundDesigner = "Me";
        record.mId.mType = "Bass";
        record.mId.mInstrumentId = kProductInstrumentId;
        return record;
    }

    testkit::TempDir mRoot;
    Vst::HostApplication mHost;
    ctltest::RecordingHandler mHandler;
    TestController* mController = nullptr;
    PresetManager* mManager = nullptr;
    Journal mJournal;
};
} // namespace

TEST_F(PresetManagerTest, StateRoundTripRestoresEveryParameter)
{
    Set("Cutoff", 0.75f);
    Set("Mode", 1.0f);
    SetBlob(0x5A);
    const std::vector<double> before = HostValues();
    const std::string blob = Blob();
    TestStream saved;
    ASSERT_EQ(mController->getState(&saved), kResultOk);

    // The values are moved away from the saved ones first; otherwise a restore that did nothing
    // would pass.
    Set("Cutoff", 0.1f);
    Set("Mode", 0.0f);
    SetBlob(0x01);
    // Cleared after the edits, so that the later check covers the restore alone.
    mHandler.mRestarts.clear();
    TestStream stream(saved.mBytes);
    ASSERT_EQ(mController->setState(&stream), kResultOk);
    EXPECT_EQ(HostValues(), before);
    EXPECT_EQ(Blob(), blob);
    // A restored state tells the host nothing and keeps the engine's "PresetLoading" down.
    EXPECT_TRUE(mHandler.mRestarts.empty());
    EXPECT_FALSE(mManager->IsPresetLoading());
    EXPECT_FALSE(mManager->IsStep2Pending());
}

TEST_F(PresetManagerTest, AStateRecordBecomesTheCurrentPresetWhole)
{
    Set("Cutoff", 0.75f);
    SetBlob(0x5A);
    TestStream saved;
    ASSERT_EQ(mController->getState(&saved), kResultOk);
    // The record is collected while the saved values are still live, as the reference for what the
    // state should contain.
    const PresetData written = mManager->CollectStateRecord();

    Set("Cutoff", 0.1f);
    SetBlob(0x01);
    TestStream stream(saved.mBytes);
    ASSERT_EQ(mController->setState(&stream), kResultOk);
    const PresetData& current = mManager->GetCurrentPreset();
    EXPECT_EQ(current.mParamValues, written.mParamValues);
    // For the texts only the presence of each name is compared with the written record; the values
    // are compared between two loads of the same state further down.
    for (const auto& [name, text] : written.mStringValues)
        EXPECT_EQ(current.mStringValues.count(name), 1u) << name;
    EXPECT_TRUE(current.mChildren.empty());
    // Copied, because the second load replaces the content behind the reference.
    EXPECT_TRUE(current.mChildrenOfChildren.empty());
    // A second load of the same state leaves the same current preset.
    const PresetData first = current;
    TestStream again(saved.mBytes);
    ASSERT_EQ(mController->setState(&again), kResultOk);
    EXPECT_EQ(mManager->GetCurrentPreset().mParamValues, first.mParamValues);
    EXPECT_EQ(mManager->GetCurrentPreset().mStringValues, first.mStringValues);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, first.mId.mName);
}

// A state leaves out a value with the save optimisation while it is its default, bit for bit (data: same length,
// same bytes), keeps every other value, and its load gives every value back bit for bit.
TEST_F(PresetManagerTest, AStateLeavesOutOptimisedValuesAtTheirDefaultsAndLoadsBackBitForBit)
{
    // One row for each combination of having the save optimisation and being at the default. The
    // minus zero row separates a comparison of values from one of bits: -0.0f == 0.0f is true, but
    // the sign bit differs, so the value has to be written.
    const struct
    {
        const char* name;
        float value;
        bool written;
    } cases[] = {
        {"Filter303_Resonance", 0.0f, false}, // optimised, at its default
        {"Variations", -0.0f, true},          // optimised, equal to its default 0 but not the same bits
        {"Cutoff", 0.25f, true},              // at its default, not optimised
        {"Mode", 0.5f, true},                 // not optimised, away from its default
    };
    for (const auto& c : cases)
        Set(c.name, c.value);
    const auto save = [this] {
        TestStream saved;
        EXPECT_EQ(mController->getState(&saved), kResultOk);
        return saved.mBytes;
    };
    SetBlob(0); // its default
    const std::string state = save();
    PresetData record;
    // Reading the archive directly shows what was really stored; a load alone could not tell an
    // omitted default from a written one.
    ASSERT_TRUE(JuceVelmoraLib::PresetArchive::Read(state, record));
    for (const auto& c : cases)
    {
        const auto found = record.mParamValues.find(c.name);
        ASSERT_EQ(found != record.mParamValues.end(), c.written) << c.name;
        if (c.written)
        {
            // Compared as bits, since a float comparison would accept 0 in place of minus zero.
            EXPECT_EQ(std::bit_cast<uint32_t>(found->second), std::bit_cast<uint32_t>(c.value)) << c.name;
        }
    }
    EXPECT_EQ(record.mStringValues.count("Blob"), 0u);
    {
        std::string bytes(16, '\0');
        // Fifteen bytes equal the default and only the last differs, so a comparison that stopped
        // early would wrongly leave the value out.
        bytes[15] = '\x01';
        mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, mController->IdOf("Blob"),
                                                     ParamValue(reinterpret_cast<const uint8_t*>(bytes.data()), 16));
        PresetData other;
        ASSERT_TRUE(JuceVelmoraLib::PresetArchive::Read(save(), other));
        ASSERT_EQ(other.mStringValues.count("Blob"), 1u) << "one byte away from its default";
        EXPECT_EQ(other.mStringValues.at("Blob"), bytes);
    }

    // Each value is moved away from its saved one. For the omitted resonance this shows that a
    // load sets missing parameters back to their defaults and does not simply leave them alone.
    for (const auto& c : cases)
        Set(c.name, 0.75f);
    SetBlob(0x5A);
    TestStream stream(state);
    ASSERT_EQ(mController->setState(&stream), kResultOk);
    for (const auto& c : cases)
    {
        // Read from the parameter itself, because the comparison needs the stored float and not
        // the double the host interface returns.
        const ParamValue value = mController->GetParamManager().GetParamInterface(mController->IdOf(c.name)).GetValue();
        ASSERT_TRUE(value.IsFloat()) << c.name;
        EXPECT_EQ(std::bit_cast<uint32_t>(value.GetFloat()), std::bit_cast<uint32_t>(c.value)) << c.name;
    }
    EXPECT_EQ(Blob(), std::string(16, '\0'));
}

TEST_F(PresetManagerTest, RefusedStatesKeepEveryParameter)
{
    Set("Cutoff", 0.75f);
    TestStream saved;
    ASSERT_EQ(mController->getState(&saved), kResultOk);
    PresetData newer;
    ASSERT_TRUE(JuceVelmoraLib::PresetArchive::Read(saved.mBytes, newer));
    // The record differs from a valid state in its newer version, and also carries a changed
    // Cutoff, two children and the modified marker, so any part that slipped through before the
    // refusal would show in the checks.
    newer.mId.mInstrumentVersion = "9.0";
    newer.mParamValues["Cutoff"] = 0.2f;
    newer.mChildren.resize(2);
    newer.mStringValues["__STATE__RESERVED__MODIFIED"] = "1";

    Set("Cutoff", 0.3f);
    const std::vector<double> before = HostValues();
    EXPECT_EQ(mController->getState(nullptr), kResultFalse);
    // A missing stream is accepted on restore and changes nothing, while saving to one fails; the
    // two directions answer differently.
    EXPECT_EQ(mController->setState(nullptr), kResultOk);
    TestStream truncated(saved.mBytes.substr(0, saved.mBytes.size() / 2));
    EXPECT_EQ(mController->setState(&truncated), kResultFalse);
    EXPECT_EQ(HostValues(), before);

    // A state of a newer instrument version is refused before anything is written.
    mManager->SetModified(false);
    EXPECT_FALSE(mController->setStateFromPresetData(newer, true));
    EXPECT_EQ(HostValues(), before);
    EXPECT_FALSE(mManager->IsStep2Pending());
    EXPECT_TRUE(mManager->GetCurrentPreset().mChildren.empty());
    EXPECT_FALSE(mManager->IsModified());
}

TEST_F(PresetManagerTest, ASavedPresetReloadsToIdenticalValues)
{
    Set("Cutoff", 0.625f);
    Set("Mode", 0.5f);
    SetBlob(0x33);
    const std::vector<double> before = HostValues();
    const std::string blob = Blob();
    ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, true));
    // Saving also makes the preset current, so its path can be asked for here. The path is built
    // from the preset folder, the instrument's display name, "User", the pack and the name.
    const std::string path = mManager->GetCurrentPresetPath().string();
    EXPECT_EQ(path, (mRoot.Path() / JuceVelmoraLib::PresetCatalog::GetDisplayName(kProductInstrumentId, true) / "User" /
                     "Mine" / "Lead")
                        .string());

    Set("Cutoff", 0.0f);
    Set("Mode", 0.0f);
    SetBlob(0x00);
    mHandler.mRestarts.clear();
    mManager->AddListener(&mJournal);
    const ParamId loading = mController->IdOf("PresetLoading");
    // The journal hears the manager's notifications and the engine's loading parameter together,
    // which is what makes their order comparable.
    mController->GetParamManager().AddParamListener(loading, &mJournal);

    LoadFile(path);
    EXPECT_EQ(HostValues(), before);
    EXPECT_EQ(Blob(), blob);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Lead");
    EXPECT_FALSE(mManager->IsModified());
    // The host is told once that values changed, not once for each parameter.
    EXPECT_EQ(mHandler.mRestarts, (std::vector<int32> {Vst::kParamValuesChanged}));
    // The loading flag is up before the values are applied and down again before the end is
    // announced, so a listener reacting to the end already sees a finished load.
    EXPECT_EQ(mJournal.mEntries, (std::vector<std::string> {"loading 1", "loaded", "loading 0", "ended"}));
    // The journal outlives the controller's parameters only if it leaves the parameter first; the
    // manager's listener list is handled in TearDown.
    mJournal.Unregister(loading);
}

TEST_F(PresetManagerTest, AThrowingListenerLeavesTheNextLoadWorking)
{
    ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, false));
    // The first preset was saved with the default Cutoff, so 0.875 at the end can only come from
    // the second load.
    Set("Cutoff", 0.875f);
    ASSERT_TRUE(mManager->SavePreset(Identity("Pad"), 0, false));
    // The path is composed here because both presets are needed by name, while the manager knows
    // just the current one.
    const auto file = [this](const char* name) {
        return (mRoot.Path() / JuceVelmoraLib::PresetCatalog::GetDisplayName(kProductInstrumentId, true) / "User" /
                "Mine" / name)
            .string();
    };
    mJournal.mThrow = true;
    mManager->AddListener(&mJournal);
    LoadFile(file("Lead"));
    // The listener throws in the middle of the load. The exception must not leave the load call,
    // and the three flags have to be lowered on that path too, or the next load would find the
    // manager busy.
    EXPECT_FALSE(mManager->IsPresetLoading());
    EXPECT_FALSE(mManager->IsStep2Running());
    EXPECT_FALSE(mManager->IsStep2Pending());
    // The listener still throws during this load, yet the preset is applied and becomes current.
    LoadFile(file("Pad"));
    EXPECT_NEAR(Get("Cutoff"), 0.875, 1e-6);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Pad");
}

TEST_F(PresetManagerTest, AQueuedLoadIsAppliedOnTheMessageThread)
{
    Set("Cutoff", 0.375f);
    ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, true));
    const std::string path = mManager->GetCurrentPresetPath().string();
    // Moved away from the saved 0.375, so the first round has something to restore.
    Set("Cutoff", 0.0f);

    // Twice: the second load finds the prepared values unchanged from the first one, the live ones edited.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        LoadFile(path, PresetLoadRequest::kLoadInteractive);
        // A bound for a busy machine: the loader's thread and step 2 may wait their turn.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The value is waited for together with the two flags, because lowered flags alone would
        // not prove that it has arrived. The deadline turns a lost load into a failed check and
        // not an endless loop.
        while ((mManager->IsAsyncLoading() || mManager->IsStep2Pending() || std::abs(Get("Cutoff") - 0.375) > 1e-6) &&
               std::chrono::steady_clock::now() < deadline)
        {
            ctltest::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_NEAR(Get("Cutoff"), 0.375, 1e-6);
        EXPECT_FALSE(mManager->IsStep2Pending());
        EXPECT_FALSE(mManager->IsPresetLoading());
        // Leaves a live value that differs from the preset. A second load that skipped values it
        // considered unchanged would stop at 0.9.
        Set("Cutoff", 0.9f);
    }
}

// Step 2 of an interactive load ends with the browser's hook: without a browser the preset is still applied
// and current, the load ends with an error line and the next load works.
TEST_F(PresetManagerTest, AnInteractiveLoadWithoutTheBrowserIsAppliedAndEndsWithAnError)
{
    // Records the hook at the end of step 2, so the test can count the calls and see the argument.
    struct Browser : browsertest::BrowserControllerStub
    {
        void OnPresetLoadFinished(bool partLoaded) override { finished.push_back(partLoaded); }
        std::vector<bool> finished;
    };
    Set("Cutoff", 0.375f);
    ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, true));
    const std::string lead = mManager->GetCurrentPresetPath().string();
    Set("Cutoff", 0.625f);
    ASSERT_TRUE(mManager->SavePreset(Identity("Pad"), 0, true));
    const std::string pad = mManager->GetCurrentPresetPath().string();
    const auto load = [this](const std::string& path, double cutoff) {
        LoadFile(path, PresetLoadRequest::kLoadInteractive);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Also waits for a running step 2, because the log line and the browser's hook checked
        // below come at its end, after the values.
        while ((mManager->IsAsyncLoading() || mManager->IsStep2Pending() || mManager->IsStep2Running() ||
                std::abs(Get("Cutoff") - cutoff) > 1e-6) &&
               std::chrono::steady_clock::now() < deadline)
        {
            ctltest::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    // A listener of a live parameter keeps hearing it after loads of the same instrument.
    const ParamId cutoff = mController->IdOf("Cutoff");
    mController->GetParamManager().AddParamListener(cutoff, &mJournal);
    // Taking the browser away makes the hook at the end of step 2 fail, while the steps before it
    // run as usual.
    mManager->SetPresetBrowserController(nullptr);
    {
        testkit::LogCapture log("preset debug\n");
        load(lead, 0.375);
        EXPECT_NEAR(Get("Cutoff"), 0.375, 1e-6);
        // The failure comes after the values and the record are in place, so the preset counts as
        // current although the load logs an error.
        EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Lead");
        EXPECT_FALSE(mManager->IsPresetLoading());
        EXPECT_FALSE(mManager->IsStep2Running());
        const auto lines = log.Containing(
            "preset load failed in step 2 : The preset Browser Controller hasn't been created yet");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, "error");
    }
    mJournal.mEntries.clear();
    Set("Cutoff", 0.25f);
    // One edit must give exactly one entry: none would mean the load dropped the listener, two
    // that it registered it again. The 0.25 is below the journal's threshold of 0.5, hence
    // "loading 0".
    EXPECT_EQ(mJournal.mEntries, std::vector<std::string> {"loading 0"});

    auto owned = std::make_unique<Browser>();
    // The reference is taken before ownership moves to the manager and is valid as long as the
    // manager keeps this browser.
    Browser& browser = *owned;
    mManager->SetPresetBrowserController(std::move(owned));
    testkit::LogCapture log("preset debug\n");
    load(pad, 0.625);
    EXPECT_NEAR(Get("Cutoff"), 0.625, 1e-6);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Pad");
    // Called once for the whole load, with false because a complete preset was loaded and not a
    // part.
    EXPECT_EQ(browser.finished, std::vector<bool> {false});
    EXPECT_FALSE(log.Contains("preset load failed in step 2"));
    mJournal.mEntries.clear();
    Set("Cutoff", 0.25f);
    EXPECT_EQ(mJournal.mEntries, std::vector<std::string> {"loading 0"});
    mJournal.Unregister(cutoff);
}

// A whole preset's load empties the mapping manager's base values before the slots take the preset.
TEST_F(PresetManagerTest, AWholePresetLoadResetsTheMappingsBaseValues)
{
    ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, true));
    const std::string path = mManager->GetCurrentPresetPath().string();
    wrappertest::Calls calls;
    wrappertest::RecordingMappings recorder(calls);
    IParamMappingMgr* own = mController->GetParamMappingMgr();
    mController->SetParamMappingMgr(&recorder);
    LoadFile(path);
    // The recorder lives on this test's stack, so the controller gets its own manager back before
    // the test ends and before TearDown terminates it.
    mController->SetParamMappingMgr(own);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ResetForPresetLoad"), 1);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Lead");
}

TEST_F(PresetManagerTest, ValueTextsComeFromTheDescriptor)
{
    struct Case
    {
        const char* name;
        float value;
        const char* display;
        const char* text;
    };
    // Three items lie at 0, 0.5 and 1. A value of 0.99 times the last index 2 is 1.98 and must
    // round to C, where cutting off would give B. A name without a descriptor is returned as it
    // is, with the number as text.
    const Case cases[] = {
        {"Mode", 0.0f, "Mode", "A"},
        {"Mode", 0.5f, "Mode", "B"},
        {"Mode", 1.0f, "Mode", "C"},
        {"Mode", 0.99f, "Mode", "C"},
        {"Unknown", 0.25f, "Unknown", "0.250"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        const auto [display, text] = mManager->GetParamValueTexts(kProductInstrumentId, c.name, c.value, {1, 1, 5});
        EXPECT_EQ(display, c.display);
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(mManager->GetParamNameFromDisplayName("Cutoff"), "Cutoff");
    // An unknown display name gives an empty name and not the text that was asked for.
    EXPECT_EQ(mManager->GetParamNameFromDisplayName("No such"), "");
}

// Many Linux hosts set a locale with a decimal comma; the exported comparison texts must still read "0.250".
TEST_F(PresetManagerTest, ValueTextsAreTheSameInAHostLocaleWithADecimalComma)
{
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(mManager->GetParamValueTexts(kProductInstrumentId, "Unknown", 0.25f, {1, 1, 5}).second, "0.250");
    EXPECT_EQ(mManager->GetParamValueTexts(kProductInstrumentId, "Unknown", -12.5f, {1, 1, 5}).second, "-12.5");
}

TEST_F(PresetManagerTest, SoundDesignModeWritesItsMarker)
{
    testkit::TempDir folder;
    const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
    const std::string saved = previous != nullptr ? previous : "";
    // The marker file goes below this folder, so the test redirects it to a temporary one and puts
    // the earlier setting back at the end.
    setenv("ZORVEK_PROGRAMDATA", folder.Path().c_str(), 1);
    mManager->SetSoundDesignMode(1);
    EXPECT_TRUE(mManager->IsSoundDesignModeActive());
    EXPECT_EQ(testkit::ReadFile(folder.Path() / "Velmora" / "sounddesignmode.txt"), "1");
    mManager->SetSoundDesignMode(0);
    EXPECT_FALSE(mManager->IsSoundDesignModeActive());
    // Switching the mode off rewrites the marker as "0"; the file is not deleted.
    EXPECT_EQ(testkit::ReadFile(folder.Path() / "Velmora" / "sounddesignmode.txt"), "0");
    if (previous != nullptr)
        setenv("ZORVEK_PROGRAMDATA", saved.c_str(), 1);
    else
        unsetenv("ZORVEK_PROGRAMDATA");
}

// Each preset made current closes the use period of the one before it; stopping closes the last.
TEST_F(PresetManagerTest, UsageStatisticsRecordEachPresetThatWasInUse)
{
    ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, true));
    const std::string lead = mManager->GetCurrentPresetPath().string();
    ASSERT_TRUE(mManager->SavePreset(Identity("Bass Line"), 0, true));
    LoadFile(lead);
    // A use period is recorded when it closes, so the last preset appears only after Stop. The two
    // saves and the load make three presets current in turn: Lead, Bass Line, Lead.
    mManager->Stop();

    std::vector<std::string> names;
    for (const auto& event : mManager->GetUsageStatistics().GetDocument().value("Events", nlohmann::json::array()))
        if (event.value("Category", "") == "Preset" && event.value("Event", "") == "Loaded")
            names.push_back(event.value("preset_name", ""));
    ASSERT_GE(names.size(), 3u);
    // Only the last three names are compared, because a preset that was current before the first
    // save may have left an entry of its own.
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string> {"Lead", "Bass Line", "Lead"}));
    EXPECT_TRUE(mManager->GetUsageStatistics().GetDocument().contains("session_data"));
}

// The parts are those of the current preset: none for a single preset, so a single-part product never makes a
// part current nor builds a part GUI. Usage events of the controller's link reach the statistics.
TEST_F(PresetManagerTest, PartsComeFromTheCurrentPresetAndUsageEventsReachTheStatistics)
{
    IPresetManagerLink& link = *mManager;
    EXPECT_TRUE(link.GetPartInstrumentIds().empty());
    EXPECT_EQ(link.GetCurrentPartIndex(), 0u);

    JuceVelmoraLib::PresetDataId first;
    first.mInstrumentId = 7;
    // The second part is default constructed, and the list reports it with instrument 0, so a
    // part's position is kept even when it holds nothing.
    mManager->GetCurrentPresetForEdit().mChildren = {first, JuceVelmoraLib::PresetDataId()};
    EXPECT_EQ(link.GetPartInstrumentIds(), (std::vector<int32_t> {7, 0}));
    // Without an editor the part's GUI has nothing to be built in.
    link.SetCurrentPartIndex(1);
    EXPECT_EQ(link.GetCurrentPartIndex(), 1u);
    link.SetCurrentPartIndex(3);
    // An index beyond the parts is ignored and the earlier selection stays; it is neither clamped
    // nor reset to 0.
    EXPECT_EQ(link.GetCurrentPartIndex(), 1u) << "there is no third part";

    link.RecordUsageEvent("HW", "Browse Filter", 1);
    link.RecordUsageEventText("GUI", "Open Instrument", "Zorvek3");
    std::vector<std::string> events;
    for (const auto& event : mManager->GetUsageStatistics().GetDocument().value("Events", nlohmann::json::array()))
        if (event.value("Category", "") != "Preset")
            events.push_back(event.value("Category", "") + "/" + event.value("Event", "") + "/" +
                             event.value("content", std::string()) + "/" + std::to_string(event.value("rev", 0)));
    EXPECT_EQ(events, (std::vector<std::string> {"HW/Browse Filter//1", "GUI/Open Instrument/Zorvek3/1"}));
}

// A conversion to multi is one usage event; the undo system is the controller's, and none without a controller.
TEST_F(PresetManagerTest, AConversionToMultiIsOneEventAndTheUndoSystemIsTheControllers)
{
    ASSERT_TRUE(mManager->ConvertSingleOnSlot1ToMulti());
    int conversions = 0;
    for (const auto& event : mManager->GetUsageStatistics().GetDocument().value("Events", nlohmann::json::array()))
        conversions += event.value("Category", "") == "Multi" && event.value("Event", "") == "Convert To Multi";
    EXPECT_EQ(conversions, 1);

    EXPECT_EQ(mManager->GetUndoSystemGetter(), &mController->GetUndoSystemGetter());
    ASSERT_NE(mManager->GetUndoSystem(), nullptr);
    EXPECT_EQ(mManager->GetUndoSystem(), mController->GetUndoSystemGetter().GetUndoSystem());
    // A manager without a controller must answer with null pointers and accept the display text
    // without doing anything.
    PresetManager unattached(nullptr);
    EXPECT_EQ(unattached.GetUndoSystemGetter(), nullptr);
    EXPECT_EQ(unattached.GetUndoSystem(), nullptr);
    unattached.ShowHardwareDisplayText("nothing");
}

// A text for the keyboard's display reaches the controller's hardware output manager, kept as the last shown.
TEST_F(PresetManagerTest, AHardwareDisplayTextReachesTheHardwareOutput)
{
    struct Hardware : IOutputHWManager
    {
        void SendSoftConnect(bool) override {}
        void SendPresetModifiedState(int) override {}
        void RefreshPresetDisplay() override {}
        void SetHardwareDisplayText(const std::string& text, bool remember) override
        {
            // The suffix shows that the remember flag arrives as true, which is what keeps the
            // text as the last one shown.
            texts.push_back(text + (remember ? " kept" : ""));
        }
        std::vector<std::string> texts;
    } hardware;
    mController->SetOutputHWManager(&hardware);
    mManager->ShowHardwareDisplayText("Saved");
    // The controller must not keep a pointer to the local recorder, so its own output manager is
    // set again before the recorder ends.
    mController->SetOutputHWManager(mController->GetOwnedOutputHWManager());
    EXPECT_EQ(hardware.texts, std::vector<std::string> {"Saved kept"});
}

// The keyboard's view of the current preset: two parts only for a multi of the single or every-instrument kind
// whose first two parts hold instruments; the like and name as the record holds them; no browser, no navigation.
TEST(PresetManagerKeyboardTest, TheKeyboardReadsTheCurrentPresetsPartsAndLike)
{
    struct Case
    {
        int32_t mode;
        int32_t kind;
        std::vector<int32_t> parts;
        bool twoParts;
        bool anyPart;
    };
    // A trailing empty third part does not matter for two parts, but a single mode, kind 87, a
    // missing part or an empty one in either place does. Whether there is any part depends only on
    // a non-zero instrument in the list, so the single mode row still answers true.
    const Case cases[] = {
        {1, 1, {7, 8}, true, true},   {1, 60, {7, 8, 0}, true, true}, {0, 1, {7, 8}, false, true},
        {1, 87, {7, 8}, false, true}, {1, 1, {7, 0}, false, true},    {1, 1, {0, 8}, false, true},
        {1, 1, {7}, false, true},     {1, 1, {0, 0}, false, false},   {1, 1, {}, false, false},
    };
    PresetManager manager(nullptr);
    IKeyboardPresets& keyboard = manager;
    for (const Case& c : cases)
    {
        JuceVelmoraLib::PresetData& preset = manager.GetCurrentPresetForEdit();
        preset.mId.mMode = c.mode;
        preset.mId.mInstrumentId = c.kind;
        // The same manager serves all rows, so the parts of the row before have to go first.
        preset.mChildren.clear();
        for (const int32_t instrument : c.parts)
        {
            JuceVelmoraLib::PresetDataId part;
            part.mInstrumentId = instrument;
            preset.mChildren.push_back(part);
        }
        EXPECT_EQ(keyboard.IsTwoPartPreset(), c.twoParts) << c.mode << " " << c.kind << " " << c.parts.size();
        EXPECT_EQ(keyboard.HasAnyPartEntry(), c.anyPart) << c.mode << " " << c.kind << " " << c.parts.size();
    }
    manager.GetCurrentPresetForEdit().mId.mFavorite = true;
    manager.GetCurrentPresetForEdit().mId.mName = "Squelch";
    EXPECT_EQ(keyboard.GetCurrentPresetLike(), std::make_pair(true, std::string("Squelch")));
    EXPECT_EQ(keyboard.GetNavigationBrowser(), nullptr);
}

// The mappings' slot buttons ask the browser for a part the current preset has: the whole preset always, parts
// 1 and 2 only in a two-part multi; the browser takes a part from 0 to 2 and shows it.
TEST(PresetManagerBrowserPartTest, APartTheCurrentPresetHasIsAskedOfTheBrowserWhichShowsIt)
{
    struct Browser : browsertest::BrowserControllerStub
    {
        bool SelectPart(int current, int requested) override
        {
            // Each accepted question is noted as current>requested, so a refusal by the manager
            // shows as a missing entry.
            asked.push_back(std::to_string(current) + ">" + std::to_string(requested));
            return true;
        }
        void ShowPart(int part) override { asked.push_back("show " + std::to_string(part)); }
        std::vector<std::string> asked;
    };
    PresetManager manager(nullptr);
    IMappingPresets& presets = manager;
    EXPECT_FALSE(presets.SelectBrowserPart(0, 0)) << "no browser yet";
    auto owned = std::make_unique<Browser>();
    Browser& browser = *owned;
    manager.SetPresetBrowserController(std::move(owned));

    EXPECT_TRUE(presets.SelectBrowserPart(1, 0));
    // The manager refuses this itself; the browser is not asked, and the list below has no entry
    // for it.
    EXPECT_FALSE(presets.SelectBrowserPart(0, 2)) << "a single preset has no part 2";
    JuceVelmoraLib::PresetDataId& id = manager.GetCurrentPresetForEdit().mId;
    id.mMode = JuceVelmoraLib::PresetDataId::eMode_Multi;
    id.mInstrumentId = 1;
    // Whether the parts exist is read from the identity's two instrument fields here. The list of
    // children stays empty in this test.
    id.mInstrumentPart1 = 7;
    id.mInstrumentPart2 = 8;
    EXPECT_TRUE(presets.SelectBrowserPart(0, 2));
    EXPECT_FALSE(presets.SelectBrowserPart(0, 3));
    presets.ShowBrowserPart(1);
    EXPECT_EQ(browser.asked, (std::vector<std::string> {"1>0", "0>2", "show 1"}));

    JuceVelmoraLib::PresetBrowserControllerSeams seams;
    JuceVelmoraLib::PresetBrowserController real(nullptr, seams);
    EXPECT_TRUE(real.SelectPart(0, 2));
    EXPECT_EQ(real.GetShownPart(), 2);
    // A refused part leaves the shown one unchanged, so it is still 2.
    EXPECT_FALSE(real.SelectPart(2, 3));
    EXPECT_EQ(real.GetShownPart(), 2);
    real.ShowPart(1);
    EXPECT_EQ(real.GetShownPart(), 1);
}

// The controller makes its preset manager through the installed factory, handing it its host face; without a
// factory it has none and still initialises.
TEST(PresetManagerFactoryTest, ControllerOwnsWhatTheInstalledFactoryMakes)
{
    ctltest::EnsureJuce();
    struct RestoreFactory
    {
        // The factory is shared by all controllers of the process. Restoring it in a destructor
        // covers an early return from a failed assertion too, so later tests still get a preset
        // manager.
        ~RestoreFactory() { BaseController::SetPresetManagerFactory(&CreatePluginPresetManager); }
    } restore;
    Vst::HostApplication host;
    for (const bool installed : {true, false})
    {
        SCOPED_TRACE(installed ? "factory installed" : "no factory");
        const PresetPeers* seen = nullptr;
        if (installed)
            BaseController::SetPresetManagerFactory([&seen](const PresetPeers& peers) {
                // Keeps the address, so the test can check that the factory received the
                // controller's own peers and not a copy.
                seen = &peers;
                return CreatePluginPresetManager(peers);
            });
        else
            BaseController::SetPresetManagerFactory(nullptr);
        auto* controller = new TestController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        EXPECT_EQ(seen, installed ? &controller->GetPresetPeers() : nullptr);
        EXPECT_EQ(controller->GetPluginPresetManager() != nullptr, installed);
        controller->terminate();
        // The manager ends with terminate and not with the last release, so a caller must not hold
        // on to it beyond that point.
        EXPECT_EQ(controller->GetPluginPresetManager(), nullptr);
        controller->release();
        ctltest::PumpMessages();
    }
}

TEST_F(PresetManagerTest, AVariationSetsTheVariationsParameterAndTheEditedVariationIndex)
{
    auto& variations = JuceVelmoraLib::PresetCatalog::InstrumentVariations();
    // The table is shared by the whole process, so its content is copied here and put back on the
    // last line of the test.
    const auto saved = variations;
    const int32_t product = JuceVelmoraLib::PresetCatalog::kProductId;
    struct Case
    {
        size_t names;
        float value;
        int32_t index;
    };
    // The value is multiplied by the last index and cut off: with 4 names 0.5 * 3 = 1.5 gives 1,
    // where rounding would give 2. One name leaves index 0 whatever the value, and a value far
    // above 1 stops at the last index.
    const Case cases[] = {{4, 0.5f, 1}, {4, 1.0f, 3}, {4, 0.0f, 0}, {3, 0.5f, 1}, {1, 1.0f, 0}, {4, 7.0f, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.names) + " names, value " + std::to_string(c.value));
        variations[product].values.assign(c.names, "v");
        mController->ApplyVariation(c.value);
        EXPECT_EQ(mManager->GetCurrentPreset().mId.mVariationIndex, c.index);
    }
    // The table still has four names from the last row, so this sets index 1, which the check
    // after the erase relies on.
    mController->ApplyVariation(0.5f);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mController->IdOf("Variations")), 0.5f);

    // Without a variation table for the product the identity keeps its index.
    variations.erase(product);
    mController->ApplyVariation(0.0f);
    // The parameter follows the new value of 0, but the index stays at 1, because there are no
    // names to derive one from.
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mVariationIndex, 1);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mController->IdOf("Variations")), 0.0f);
    variations = saved;
}

TEST_F(PresetManagerTest, TheControllersMappingManagerReadsAndSetsThePartsOfThisManager)
{
    auto* mapping = dynamic_cast<ParamMappingMgr*>(mController->GetParamMappingMgr());
    ASSERT_NE(mapping, nullptr);
    IMappingPresets* presets = mapping->GetPresets();
    // The mapping manager has to talk to this very object; a second preset manager behind it would
    // keep its own selected part.
    ASSERT_EQ(presets, static_cast<IMappingPresets*>(mManager));
    EXPECT_EQ(presets->FindCurrentPreset(), &mManager->GetCurrentPreset());
    // Ends with 0, so the whole preset is selected again when the test finishes.
    for (const int part : {1, 2, 0})
    {
        presets->SetEditedPart(static_cast<uint32_t>(part));
        EXPECT_EQ(mManager->GetSelectedPart(), part);
        EXPECT_EQ(presets->GetEditedPart(), part);
    }
}

TEST_F(PresetManagerTest, MacroResetsRegenerateOrReloadThroughTheControllersMappingManager)
{
    // The controller's own manager refuses a macro it does not have.
    EXPECT_FALSE(mManager->GenerateSlotMacro(0, 7u));
    EXPECT_TRUE(mManager->ReloadSlotMacros(0, std::nullopt));

    wrappertest::Calls calls;
    wrappertest::RecordingMappings recorder(calls);
    IParamMappingMgr* own = mController->GetParamMappingMgr();
    mController->SetParamMappingMgr(&recorder);
    EXPECT_TRUE(mManager->GenerateSlotMacro(1, 2u));
    EXPECT_TRUE(mManager->GenerateSlotMacro(2, std::nullopt));
    EXPECT_TRUE(mManager->ReloadSlotMacros(0, 3u));
    EXPECT_TRUE(mManager->ReloadSlotMacros(2, std::nullopt));
    // The forms of the part being edited.
    mController->SetParamMappingMgr(own);
    // The part is selected with the controller's own mapping manager in place, so nothing that
    // step might ask of a mapping manager enters the recorded calls.
    mManager->SelectPart(1);
    mController->SetParamMappingMgr(&recorder);
    EXPECT_TRUE(mManager->GenerateMacro(3, {}));
    EXPECT_TRUE(mManager->LoadSlotMappings(2, {}));
    mController->SetParamMappingMgr(own);
    mManager->SelectPart(0);
    // The edited part is 1, so GenerateMacro(3) is recorded for slot 1 and macro 3.
    // LoadSlotMappings(2) gives the same record as ReloadSlotMacros for slot 2: its argument is
    // the slot itself and the edited part plays no role.
    EXPECT_EQ(calls, (wrappertest::Calls {"GenerateMacro 1 2", "GenerateMacro 2 none", "LoadCurrentSlot 2 000 0 3",
                                          "LoadCurrentSlot 2 000 2 none", "GenerateMacro 1 3",
                                          "LoadCurrentSlot 2 000 2 none"}));

    PresetManager unattached(nullptr);
    // Without a controller there is no mapping manager to reach, and each of the four forms
    // answers false.
    EXPECT_FALSE(unattached.GenerateSlotMacro(0, std::nullopt));
    EXPECT_FALSE(unattached.ReloadSlotMacros(0, 0u));
    EXPECT_FALSE(unattached.GenerateMacro(0, {}));
    EXPECT_FALSE(unattached.LoadSlotMappings(0, {}));
}

TEST_F(PresetManagerTest, MacroRepairAsksEveryMacroOfSlotZeroAndOfBothPartsOfAMulti)
{
    wrappertest::Calls calls;
    wrappertest::RecordingMappings recorder(calls);
    IParamMappingMgr* own = mController->GetParamMappingMgr();
    mController->SetParamMappingMgr(&recorder);
    // The recorder reports no repair, so the result is false, but the four macros of slot 0 have
    // been asked.
    EXPECT_FALSE(mManager->CheckMacroMappings());
    EXPECT_EQ(calls, (wrappertest::Calls {"UnmapRemapMacro 0 0", "UnmapRemapMacro 0 1", "UnmapRemapMacro 0 2",
                                          "UnmapRemapMacro 0 3"}));

    // One repair is enough for true, and the later macros are still asked.
    calls.clear();
    // Names the call that should report a repair. It is the second of four, so a check that
    // stopped at the first success would leave two calls missing.
    recorder.mRepaired = {"UnmapRemapMacro 0 1"};
    EXPECT_TRUE(mManager->CheckMacroMappings());
    EXPECT_EQ(calls.size(), 4u);

    JuceVelmoraLib::PresetData multi = mManager->GetCurrentPreset();
    multi.mId.mInstrumentId = 60;
    mManager->SetCurrentPreset(multi, {}, 0);
    ASSERT_EQ(mManager->GetCurrentPreset().mId.mInstrumentId, 60);
    calls.clear();
    recorder.mRepaired = {"UnmapRemapMacro 2 3"};
    EXPECT_TRUE(mManager->CheckMacroMappings());
    mController->SetParamMappingMgr(own);
    // Three slots with four macros each make 12 calls. The slots change fastest: macro 0 is asked
    // for slots 0, 1 and 2 before macro 1 follows, which is why entries 1 and 2 are still about
    // macro 0.
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_EQ(calls[1], "UnmapRemapMacro 1 0");
    EXPECT_EQ(calls[2], "UnmapRemapMacro 2 0");
    EXPECT_EQ(calls.back(), "UnmapRemapMacro 2 3");

    EXPECT_FALSE(PresetManager(nullptr).CheckMacroMappings());
}

// The GUI's own preferences (a skin, the tutorials' invitation): read back at once, written to the
// preferences file only when asked to store them.
TEST_F(PresetManagerTest, SlotValuesAreReadBackAndReachThePreferencesFileWhenStored)
{
    const std::string path =
        mController->GetPresetPeers().mTables.GetSlotRecord(0, false).mPreferences.GetPrefFilePath();
    ASSERT_FALSE(path.empty());
    // Starts without a file, so an entry found later was written by this test.
    std::filesystem::remove(path);
    // Reads the file into a new object each time. The result of the load is not checked, because a
    // missing file is one of the expected situations and then simply gives "(none)".
    const auto reread = [&path](const std::string& name) {
        Preferences file;
        file.mFilePath = path;
        file.Load();
        const auto found = file.mGuiTexts.find(name);
        return found == file.mGuiTexts.end() ? std::string("(none)") : found->second;
    };
    mManager->SetSlotValue("StartTutoOnLaunch", std::string("1.000000"), false, 0);
    std::string text;
    ASSERT_TRUE(mManager->FindSlotValue("StartTutoOnLaunch", text, 0));
    EXPECT_EQ(text, "1.000000");
    // The value is already readable in memory, but without the store flag it has not reached the
    // file.
    EXPECT_EQ(reread("StartTutoOnLaunch"), "(none)");

    const std::string skin = "Dark";
    mManager->SetSlotValue("__SKIN__", skin, true, 0);
    EXPECT_EQ(reread("__SKIN__"), "Dark");
    EXPECT_EQ(reread("StartTutoOnLaunch"), "1.000000") << "a store writes every value of the slot";
    mManager->SetSlotValue("Ignored", std::string("x"), true, 99);
    // There is no slot 99: the write is dropped even with the store flag, and no slot is created
    // for it.
    EXPECT_FALSE(mManager->FindSlotValue("Ignored", text, 99));

    // Numbers have a table of their own, stored as "gui" entries.
    float number = 0.0f;
    // The output variable is not the signal for a missing value; the return value is.
    EXPECT_FALSE(mManager->FindSlotFloatValue("Zoom", number, 0));
    mManager->SetSlotValue("Zoom", 0.75f, false, 0);
    ASSERT_TRUE(mManager->FindSlotFloatValue("Zoom", number, 0));
    EXPECT_EQ(number, 0.75f);
    EXPECT_FALSE(mManager->FindSlotValue("Zoom", text, 0)) << "not a text";
    mManager->SetSlotValue("Zoom", 1.5f, true, 0);
    Preferences file;
    file.mFilePath = path;
    // The number is stored under the GUI values, so it is looked up there and not among the texts
    // that the lambda above reads.
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.mGuiValues["Zoom"], 1.5f);
    EXPECT_FALSE(mManager->FindSlotFloatValue("Zoom", number, 99));

    PresetManager unattached(nullptr);
    unattached.SetSlotValue("Zoom", 0.5f, false, 0);
    // Without a controller there are no slots, so the value set just before is not kept anywhere.
    EXPECT_FALSE(unattached.FindSlotFloatValue("Zoom", number, 0));
}

// A part chosen from the GUI while its rebuild cannot run (no browser yet) is still selected, with a log line.
TEST(PresetManagerPartTest, APartWhoseGuiRebuildThrowsIsStillSelected)
{
    ctltest::EnsureJuce();
    struct ThrowingGuis : ISlotGuis
    {
        JuceVelmoraLib::DeclarativeUI::UIBuilder* GetSlotGuiBuilder(uint32_t) const override { return nullptr; }
        // Stands for a part GUI that cannot be built. Throwing here lets the test see how
        // SelectPart deals with the exception.
        void RebuildSlotGui(uint32_t) override
        {
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        }
        void UnloadSlotGui(uint32_t, bool) override {}
        void AttachSamplesManagers() override {}
    } guis;
    struct RestoreFactory
    {
        ~RestoreFactory() { BaseController::SetPresetManagerFactory(&CreatePluginPresetManager); }
    } restore;
    // The manager is made from this object by reference, so it is held outside the factory and
    // must last until the controller is terminated.
    std::unique_ptr<PresetPeers> peers;
    BaseController::SetPresetManagerFactory([&](const PresetPeers& given) {
        // The members are given in their declared order. All are passed on from the controller
        // except the slot GUIs, which are replaced by the throwing ones.
        peers = std::make_unique<PresetPeers>(PresetPeers {
            given.mCore, given.mLookup, given.mTables, given.mSlots, given.mSteps, given.mParams, given.mUndo,
            given.mPeripherals, given.mEngines, guis, given.mScreens, given.mConversion, given.mPrograms});
        return CreatePluginPresetManager(*peers);
    });
    Vst::HostApplication host;
    auto* controller = new TestController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    auto* manager = dynamic_cast<PresetManager*>(controller->GetPluginPresetManager());
    ASSERT_NE(manager, nullptr);
    {
        testkit::LogCapture log("gui error\n");
        EXPECT_NO_THROW(manager->SelectPart(1));
        // The selection survives the failed rebuild, so the part in use and what the user chose do
        // not drift apart.
        EXPECT_EQ(manager->GetSelectedPart(), 1);
        bool logged = false;
        for (const auto& line : log.Lines())
            logged = logged || line.message.find("hasn't been created yet") != std::string::npos;
        EXPECT_TRUE(logged);
    }
    controller->terminate();
    controller->release();
    ctltest::PumpMessages();
}

// A multi preset gives its parts their instruments: the loader sets each part slot up from the part's
// parameter file before the values are applied.
TEST_F(PresetManagerTest, AMultiPresetSetsItsPartSlotsUpForTheirInstruments)
{
    constexpr int32_t kPart = JuceVelmoraLib::InstrumentCatalog::MultiHostId;
    // The part instrument is read from this test's own file, whatever another test read before.
    ctltest::ForgetInstrumentDescription(kPart);
    const std::string name = JuceVelmoraLib::InstrumentCatalog::GetResourceName(kPart);
    testkit::TempDir resources;
    {
        // The part instrument is described like this controller's own.
        const auto [parsed, own] = mController->GetSlotLifecycle().ParseParamFile(kProductInstrumentId);
        // The second value is the path of this instrument's parameter file, which is copied below
        // under the part instrument's resource name.
        ASSERT_TRUE(parsed);
        std::ifstream in(own);
        resources.Write("resources/" + name + ".xml",
                        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // The added folder lets the loader find the part's description; without it the part slot would
    // have no parameters to set up.
    Velmora::Resources::GetInstance()->AddNewResourcesPath(resources.Path().string() + "/resources/");

    ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, true));
    PresetData multi;
    // A saved single preset is read back as the template, so the multi starts from a complete
    // record and only its identity and children are changed.
    ASSERT_TRUE(PresetData::ReadPresetFile(mManager->GetCurrentPresetPath(), multi, 0));
    multi.mId.mName = "Layers";
    multi.mId.mInstrumentId = kPart;
    multi.mId.mMode = JuceVelmoraLib::PresetDataId::eMode_Multi;
    // The part takes over the identity, including the instrument set just above, and is then
    // turned into a single.
    JuceVelmoraLib::PresetDataId part = multi.mId;
    part.mName = "Layer";
    part.mMode = JuceVelmoraLib::PresetDataId::eMode_Single;
    multi.mChildren = {part};
    const std::filesystem::path path = mRoot.Path() / "Layers";
    ASSERT_TRUE(PresetData::WritePresetFile(path, multi));

    LoadFile(path.string());
    // Slot 0 belongs to the preset as a whole and the parts start at slot 1, so the only child is
    // found there.
    const SlotRecord& slot = mController->GetSlotRecord(1, false);
    EXPECT_EQ(slot.mInstrumentId, kPart);
    EXPECT_FALSE(slot.mInternalParameters.empty() && slot.mVstParameters.empty());
    EXPECT_EQ(mController->GetSlotRecord(2, false).mInstrumentId, 0) << "a preset of one part leaves the second";
    // Slot 0 keeps the product's instrument although the loaded preset names another one in its
    // identity.
    EXPECT_EQ(mController->GetSlotRecord(0, false).mInstrumentId, kProductInstrumentId);
}

// A user data folder and a resources folder of a test's own, the fixture's resources folder back at the end.
struct SampleFolders
{
    // The members are built before this body runs, so the folder already exists when the resources
    // are pointed at it. The destructor points them away again before the folder is removed.
    SampleFolders() { Velmora::Resources::GetInstance()->SetResourcesFolder(resources.Path().string() + "/"); }
    ~SampleFolders()
    {
        Velmora::Resources::GetInstance()->SetResourcesFolder(ctltest::FixtureFolder().Path().string() + "/");
    }
    // The order of the members matters: the environment variable is set from this folder's path,
    // so the folder has to come first. On the way out the variable is restored before the folder
    // disappears.
    testkit::TempDir data;
    testkit::ScopedEnv programData {"ZORVEK_PROGRAMDATA", data.Path().string()};
    testkit::TempDir resources;
};

TEST_F(PresetManagerTest, ABankExportCarriesTheSampleFilesOfItsPresets)
{
    using JuceVelmoraLib::ISamplesManager;
    using JuceVelmoraLib::PresetCatalog::kTonariumId;
    SampleFolders folders;
    const testkit::TempDir& data = folders.data;
    const testkit::TempDir& resources = folders.resources;
    // No slot holds the instrument: its settings come from its actions file.
    const std::string instrument = JuceVelmoraLib::PresetCatalog::GetDisplayName(kTonariumId, true);
    resources.Write(instrument + "_actions.xml", R"(<rootnode><samplesmanager>
        <sample param="Kick" processor_param="KickPath" export-subfolder="Drums"/></samplesmanager></rootnode>)");
    // The sample lies outside any user or factory folder, so the export has to give it a new place
    // in the bank.
    data.Write("Velmora/Samples/" + instrument + "/kits/kick.wav", "RIFF-kick");

    PresetData preset = Identity("Layers");
    preset.mId.mInstrumentId = kTonariumId;
    preset.mId.mMode = JuceVelmoraLib::PresetDataId::eMode_Multi;
    preset.mStringValues["Kick"] = ISamplesManager::SerializeAudioSample(
        ISamplesManager::AudioSample("kits/kick.wav", 0));
    // A preset without samples is exported along, to show that it adds no files and does not
    // disturb the other one.
    PresetData plain = Identity("Plain");
    const std::filesystem::path bank = mRoot.Path() / "bank.zip";
    ASSERT_TRUE(mManager->ExportPresets(bank, {preset, plain}).mSuccess);

    std::vector<PresetData> imported;
    std::vector<JuceVelmoraLib::PresetDataId> failed;
    testkit::TempDir target;
    // With an empty callback the sample files are left below the target folder, where the test can
    // look at them.
    ASSERT_TRUE(JuceVelmoraLib::Import(bank, imported, failed, {}, target.Path()));
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_TRUE(failed.empty());
    // Looked up by name, so the test does not depend on the order of the presets in the bank.
    const auto layers = std::find_if(imported.begin(), imported.end(),
                                     [](const PresetData& p) { return p.mId.mName == "Layers"; });
    ASSERT_NE(layers, imported.end());
    // The exported path is built from "User", the export subfolder "Drums", the pack "Mine" and
    // the file name; the earlier folder "kits" is dropped. The preset's stored text is rewritten
    // to match.
    EXPECT_EQ(ISamplesManager::DeserializeAudioSample(layers->mStringValues.at("Kick")).mPath.ToString(),
              "User/Drums/Mine/kick.wav");
    EXPECT_EQ(testkit::ReadFile(target.Path() / "User/Drums/Mine/kick.wav"), "RIFF-kick");
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(target.Path()),
                            std::filesystem::recursive_directory_iterator()),
              4)
        << "one sample file and its three folders, nothing for the preset without samples";
}

// One preset's sample files: the flag keeps a sample that an ordinary export leaves out when it lies in the
// preset's own factory pack.
TEST_F(PresetManagerTest, APresetsSampleFilesAreCollectedWithTheOverrideItsFlagAsks)
{
    using JuceVelmoraLib::ISamplesManager;
    using JuceVelmoraLib::PresetCatalog::kTonariumId;
    SampleFolders folders;
    const std::string instrument = JuceVelmoraLib::PresetCatalog::GetDisplayName(kTonariumId, true);
    folders.resources.Write(instrument + "_actions.xml", R"(<rootnode>
        <samplesmanager extension=".wav;.sfz" ignore-export-ext=".sfz">
        <sample param="Pad" processor_param="PadPath"/></samplesmanager></rootnode>)");
    folders.data.Write("Velmora/Samples/" + instrument + "/Factory/Keys/pad.sfz", "<region>");
    // Flag 0 leaves the file out and flag 1 collects it. In both rows the path in the preset is
    // unchanged.
    const struct
    {
        int flag;
        size_t files;
        const char* stored;
    } cases[] = {{0, 0, "Factory/Keys/pad.sfz"}, {1, 1, "Factory/Keys/pad.sfz"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flag);
        PresetData preset = Identity("Pad");
        preset.mId.mInstrumentId = kTonariumId;
        // The pack has to match the folder below "Factory", since the sample must lie in the
        // preset's own pack for this rule to apply.
        preset.mId.mPackName = "Keys";
        preset.mStringValues["Pad"] = ISamplesManager::SerializeAudioSample(
            ISamplesManager::AudioSample("Factory/Keys/pad.sfz", 0));
        std::vector<JuceVelmoraLib::FileToExport> files;
        mManager->ProcessPresetSamples(preset, files, c.flag);
        ASSERT_EQ(files.size(), c.files);
        EXPECT_EQ(ISamplesManager::DeserializeAudioSample(preset.mStringValues.at("Pad")).mPath.ToString(), c.stored);
        if (c.files == 1)
        {
            // A collected factory sample keeps its factory path as the target and is not moved
            // below "User" as in the bank export.
            EXPECT_EQ(std::filesystem::path(files[0].mTarget), std::filesystem::path("Factory/Keys/pad.sfz"));
            EXPECT_EQ(std::filesystem::path(files[0].mSource).filename(), "pad.sfz");
        }
    }
}

TEST_F(PresetManagerTest, ABankImportPlacesItsSampleFilesInTheInstrumentsSampleFolder)
{
    using JuceVelmoraLib::ISamplesManager;
    using JuceVelmoraLib::PresetCatalog::kTonariumId;
    SampleFolders folders;
    const std::string instrument = JuceVelmoraLib::PresetCatalog::GetDisplayName(kTonariumId, true);
    folders.resources.Write(instrument + "_actions.xml", R"(<rootnode><samplesmanager>
        <sample param="Kick" processor_param="KickPath" export-subfolder="Drums"/></samplesmanager></rootnode>)");
    const std::filesystem::path samples = folders.data.Path() / "Velmora/Samples" / instrument;
    folders.data.Write("Velmora/Samples/" + instrument + "/kits/kick.wav", "RIFF-kick");
    PresetData preset = Identity("Layers");
    preset.mId.mInstrumentId = kTonariumId;
    preset.mStringValues["Kick"] = ISamplesManager::SerializeAudioSample(
        ISamplesManager::AudioSample("kits/kick.wav", 0));
    const std::filesystem::path bank = mRoot.Path() / "bank.zip";
    ASSERT_TRUE(mManager->ExportPresets(bank, {preset}).mSuccess);
    // The source file is removed after the export, so the file found after the import can only
    // have come out of the bank.
    std::filesystem::remove(samples / "kits/kick.wav");

    testkit::TempDir presets;
    // The second round meets the sample file the first one placed. It must end with the same path
    // and content, not with a renamed second copy or a failure.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<PresetData> imported;
        std::vector<JuceVelmoraLib::PresetDataId> failed;
        // The manager's callback is what moves the samples into the instrument's folder; the
        // preset folder is given as the place for the presets themselves.
        ASSERT_TRUE(JuceVelmoraLib::Import(bank, imported, failed, mManager->MakeImportCallback(), presets.Path()));
        ASSERT_EQ(imported.size(), 1u);
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(ISamplesManager::DeserializeAudioSample(imported[0].mStringValues.at("Kick")).mPath.ToString(),
                  "User/Drums/Mine/kick.wav");
        EXPECT_EQ(testkit::ReadFile(samples / "User/Drums/Mine/kick.wav"), "RIFF-kick");
        EXPECT_TRUE(std::filesystem::is_empty(presets.Path())) << "nothing of the sample below the preset folder";
    }
}

TEST_F(PresetManagerTest, TheSamplesCheckValidatesEachSampleFileOfAPreset)
{
    using JuceVelmoraLib::ISamplesManager;
    using JuceVelmoraLib::PresetCatalog::kTonariumId;
    SampleFolders folders;
    const testkit::TempDir& data = folders.data;
    const testkit::TempDir& resources = folders.resources;
    const std::string instrument = JuceVelmoraLib::PresetCatalog::GetDisplayName(kTonariumId, true);
    data.Write("Velmora/Samples/" + instrument + "/kits/kick.wav", "RIFF-kick");
    auto presetWith = [&](const std::string& sample) {
        PresetData preset = Identity("Layers");
        preset.mId.mInstrumentId = kTonariumId;
        preset.mStringValues["Kick"] = ISamplesManager::SerializeAudioSample(ISamplesManager::AudioSample(sample, 0));
        return preset;
    };
    auto notFound = [](const JuceVelmoraLib::PresetValidationReport& report) {
        // Counts the entries under issue number 28. A report without that number counts as 0, so
        // the lambda can be used on an empty report.
        const auto it = report.Issues().find(28);
        return it == report.Issues().end() ? size_t {0} : it->second.size();
    };

    {
        // Without the instrument's actions file the check logs and finds nothing.
        testkit::LogCapture log("preset debug\n");
        JuceVelmoraLib::PresetValidationReport report;
        // The sample named here does not exist, yet nothing is reported: without the actions file
        // the check does not know which texts are samples.
        mManager->CheckPresetSamples(report, presetWith("kits/gone.wav"));
        EXPECT_TRUE(report.Empty());
        EXPECT_TRUE(log.Contains("Samples check : couldn't find the file " + instrument + "_actions.xml"));
        resources.Write(instrument + "_actions.xml", "<rootnode><param_forcer val=\"0\"/></rootnode>");
        // The same report is used again, so the emptiness check covers both calls. This time the
        // file exists but has no samplesmanager node, which is logged with its own message.
        mManager->CheckPresetSamples(report, presetWith("kits/gone.wav"));
        EXPECT_TRUE(report.Empty());
        EXPECT_TRUE(log.Contains("Samples check : couldn't find the node samplesmanager in the file " + instrument +
                                 "_actions.xml"));
    }

    resources.Write(instrument + "_actions.xml", R"(<rootnode><samplesmanager>
        <sample param="Kick" processor_param="KickPath"/></samplesmanager></rootnode>)");
    JuceVelmoraLib::PresetValidationReport present;
    mManager->CheckPresetSamples(present, presetWith("kits/kick.wav"));
    EXPECT_EQ(notFound(present), 0u);
    JuceVelmoraLib::PresetValidationReport missing;
    // Only the named file differs from the call before, so the one issue is due to the missing
    // sample.
    mManager->CheckPresetSamples(missing, presetWith("kits/gone.wav"));
    EXPECT_EQ(notFound(missing), 1u);
    // A product preset: this instrument's actions file declares no samples.
    JuceVelmoraLib::PresetValidationReport product;
    mManager->CheckPresetSamples(product, Identity("Plain"));
    EXPECT_TRUE(product.Empty());
}

TEST_F(PresetManagerTest, InstrumentDescriptionsAreReadThroughTheController)
{
    EXPECT_TRUE(mManager->LoadInstrumentParams(kProductInstrumentId));
    // Id 0 stands for an empty slot elsewhere in these tests and has no description to read, so it
    // fails like an instrument whose file is not there.
    EXPECT_FALSE(mManager->LoadInstrumentParams(0));
    EXPECT_FALSE(mManager->LoadInstrumentParams(JuceVelmoraLib::PresetCatalog::kTonariumId))
        << "no description of that instrument among the resources";
}

TEST_F(PresetManagerTest, AStoredValueReachesTheCurrentRecordOnlyForAFloatParameter)
{
    testkit::LogCapture log("preset debug\n");
    // Removed first, so that finding the entry at the end proves that the store added it.
    mManager->GetCurrentPresetForEdit().mParamValues.erase("Cutoff");
    // Both tables are copied and not referenced, because they are compared after the record could
    // have changed.
    const std::map<std::string, float> before = mManager->GetCurrentPreset().mParamValues;
    const std::map<std::string, std::string> texts = mManager->GetCurrentPreset().mStringValues;

    // Neither a data parameter nor an id without a parameter enters the record.
    mManager->StoreCurrentPresetValue(mController->IdOf("Blob"), 0.5f);
    mManager->StoreCurrentPresetValue(MakeParamId(0, 4000, false), 0.5f);
    EXPECT_EQ(mManager->GetCurrentPreset().mParamValues, before);
    EXPECT_EQ(mManager->GetCurrentPreset().mStringValues, texts);
    EXPECT_TRUE(log.Contains("No float parameter " + std::to_string(mController->IdOf("Blob"))));

    mManager->StoreCurrentPresetValue(mController->IdOf("Cutoff"), 0.7f);
    ASSERT_EQ(mManager->GetCurrentPreset().mParamValues.count("Cutoff"), 1u);
    EXPECT_FLOAT_EQ(mManager->GetCurrentPreset().mParamValues.at("Cutoff"), 0.7f);
    // Storing into the record is not an edit by the user, so the preset must not appear as
    // modified.
    EXPECT_FALSE(mManager->IsPresetModified());
}
