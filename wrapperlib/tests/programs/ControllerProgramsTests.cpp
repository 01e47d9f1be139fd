// The programs on their own: the real registry, parameter manager and engine slots, a factory bank in a folder,
// fakes for the controller's face, the preset link and its browser, no engine hosting and no controller.
#include "testkit/BrowserControllerStub.h"
#include "testkit/ControllerCoreStub.h"
#include "testkit/PresetManagerLinkStub.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/ControllerPrograms.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
constexpr int32_t kInstrument = 0x5EED03;

// Cutoff, then the sixteen channels' program parameters.
void DescribeInstrument()
{
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    if (array->HasInstrument(kInstrument))
        return;
    array->CreateInstrumentParamDesc(kInstrument);
    InstrumentParamDesc& desc = array->GetInstrumentParamDesc(kInstrument);
    ParamDescriptor cutoff;
    cutoff.mName = cutoff.mDisplayName = "Cutoff";
    cutoff.mFlags |= ParamFlags::SavedInPreset;
    desc.AddDescriptor(desc.mVstParamDescriptors, cutoff, 0);
    for (uint32_t channel = 0; channel < 16; ++channel)
    {
        ParamDescriptor program;
        program.mName = program.mDisplayName = "VST_ProgramChange_" + std::to_string(channel);
        program.mVstFlags |= VstFlags::ProgramChange;
        desc.AddDescriptor(desc.mVstParamDescriptors, program, channel + 1);
    }
}

struct Core : paramtest::ControllerCoreStub
{
    void HostRestart(int32_t flags) override { restarts.push_back(flags); }
    std::vector<int32_t> restarts;
};

struct Browser : browsertest::BrowserControllerStub
{
    bool SelectPresetFile(const std::string& path) override
    {
        selected.push_back(std::filesystem::path(path).filename().string());
        return true;
    }
    std::vector<std::string> selected;
};

struct Presets : presetlinktest::PresetManagerLinkStub
{
    JuceVelmoraLib::IPresetBrowserController* GetBrowserController() override
    {
        return browserMissing ? nullptr : &browser;
    }
    Browser browser;
    bool browserMissing = false;
};

class Programs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DescribeInstrument();
        params.CreateNotifier();
        registry.SetNotifier(params.GetNotifier());
        ASSERT_TRUE(registry.CreateParameters(registry.GetTableSlotView(0, false), registry.GetReservedIds(false),
                                              kInstrument));
        bank.Write("Factory/Factory/Alpha", "x");
        bank.Write("Factory/Factory/Beta", "x");
        bank.Write("Factory/Factory/Gamma", "x");
        programs.Factory().Read(bank.Path() / "Factory");
        ControllerManagers managers;
        managers.mPresets = &presets;
        programs.SetManagers(managers);
        const auto first = programs.BindProgramParameters();
        ASSERT_TRUE(first.has_value());
        firstId = *first;
    }
    // A host's value of a channel's program parameter, as the controller's setParamNormalized hands it on.
    bool HostSets(uint32_t channel, int program)
    {
        return programs.ApplyProgramChange(firstId + channel, static_cast<float>(program) / 127.0f, inputChannel,
                                           nullptr, true);
    }
    float Shown(uint32_t channel)
    {
        return ControllerParamRegistry::FindParameter(firstId + channel, registry.GetTableSlotView(0, false))
            ->GetValue()
            .GetFloat();
    }
    std::string PathOf(int program) { return programs.Factory().Find(program)->mPath; }
    std::vector<std::string>& Selected() { return presets.browser.selected; }

    Core core;
    testkit::TempDir bank;
    Presets presets;
    ControllerParamRegistry registry;
    UndoRecorder undo;
    ControllerParamManager params {core, registry, undo};
    std::atomic<bool> applying {false};
    ControllerEngineSlots engines {applying};
    int32_t inputChannel = 0;
    ControllerPrograms programs {ProgramPeers {core, registry, params, engines, inputChannel}};
    ParamId firstId = kNoParamId;
};
} // namespace

TEST_F(Programs, AHostsProgramLoadsItsFactoryPresetOnceAndOnePastTheBankShowsWhatPlays)
{
    // The audio side reads the program parameters' id; nothing is handed to it before blocks run.
    EXPECT_EQ(programs.FirstProgramParamId(), static_cast<int64_t>(firstId));
    EXPECT_EQ(programs.TakeOfferedProgram(), -1);

    EXPECT_TRUE(HostSets(0, 1));
    EXPECT_EQ(Selected(), (std::vector<std::string> {"Beta"}));
    // The same value again (a state restore, an automation pass) reloads nothing.
    EXPECT_TRUE(HostSets(0, 1));
    EXPECT_EQ(Selected().size(), 1u);
    // The load made the file current: every channel shows its program and takes it as its own.
    programs.OnPresetMadeCurrent(PathOf(1));
    EXPECT_FLOAT_EQ(Shown(0), 1.0f / 127.0f);
    EXPECT_FLOAT_EQ(Shown(15), 1.0f / 127.0f);
    EXPECT_TRUE(HostSets(7, 1));
    EXPECT_EQ(Selected().size(), 1u);

    // Past the bank nothing loads; the host is told the values changed and is shown the program that plays.
    EXPECT_TRUE(HostSets(0, 9));
    EXPECT_EQ(Selected().size(), 1u);
    EXPECT_EQ(core.restarts, (std::vector<int32_t> {Steinberg::Vst::kParamValuesChanged}));
    EXPECT_FLOAT_EQ(Shown(0), 1.0f / 127.0f);

    // Another channel than the instrument's input channel is not a program change of it; a plain parameter
    // is none at all.
    inputChannel = 3;
    EXPECT_FALSE(HostSets(0, 2));
    EXPECT_FALSE(programs.ApplyProgramChange(MakeParamId(0, 0, false), 0.5f, 0, nullptr, true));
    EXPECT_EQ(Selected().size(), 1u);
}

// A change to the program a channel took last loads it again once something else plays: a preset of the browser,
// the start-up sound (a program past the bank showed program 0 meanwhile) or a program change that loaded
// nothing. The audio side is told to forget which program each channel plays.
TEST_F(Programs, AChangeToTheProgramLastTakenLoadsItWhenAnotherPresetPlays)
{
    // Before any program played, one past the bank shows program 0, and program 0 still loads.
    EXPECT_TRUE(HostSets(0, 9));
    EXPECT_FLOAT_EQ(Shown(0), 0.0f);
    EXPECT_TRUE(HostSets(0, 0));
    EXPECT_EQ(Selected(), (std::vector<std::string> {"Alpha"}));
    programs.OnPresetMadeCurrent(PathOf(0));
    EXPECT_TRUE(HostSets(0, 0));
    EXPECT_EQ(Selected().size(), 1u);

    // The browser's own copy of a factory preset is that program still.
    const uint32_t forgotten = programs.ProgramsForgotten();
    programs.OnPresetMadeCurrent(bank.Path() / "copy" / "Factory" / "Alpha");
    EXPECT_TRUE(HostSets(0, 0));
    EXPECT_EQ(Selected().size(), 1u);
    EXPECT_EQ(programs.ProgramsForgotten(), forgotten);

    // A preset of the user's plays: program 0 loads again, on any channel.
    programs.OnPresetMadeCurrent(bank.Path() / "User" / "Mine");
    EXPECT_EQ(programs.ProgramsForgotten(), forgotten + 1);
    EXPECT_TRUE(HostSets(4, 0));
    EXPECT_EQ(Selected(), (std::vector<std::string> {"Alpha", "Alpha"}));

    // A change that found no browser loaded nothing: the same change asks again.
    presets.browserMissing = true;
    EXPECT_ANY_THROW(HostSets(0, 2));
    EXPECT_EQ(programs.ProgramsForgotten(), forgotten + 2);
    presets.browserMissing = false;
    EXPECT_TRUE(HostSets(0, 2));
    EXPECT_EQ(Selected().back(), "Gamma");
}

// A restored state's preset: a factory one (by its pack and name) is its program on both sides once a program has
// played, so the same value from the host reloads nothing; any other, or any before a program played, forgets the
// channels' programs and leaves what they show.
TEST_F(Programs, ARestoredStateTakesItsFactoryProgramOrForgetsTheChannels)
{
    const std::filesystem::path gamma = std::filesystem::path("Factory") / "Factory" / "Gamma";
    const float fresh = Shown(0);
    programs.OnStateRestored(gamma);
    EXPECT_FLOAT_EQ(Shown(0), fresh);
    EXPECT_EQ(programs.ProgramsWhenForgotten().mTaken, -1);
    EXPECT_TRUE(HostSets(0, 2));
    EXPECT_EQ(Selected(), (std::vector<std::string> {"Gamma"}));
    Selected().clear();

    EXPECT_TRUE(HostSets(0, 1));
    programs.OnPresetMadeCurrent(PathOf(1));
    const uint32_t forgotten = programs.ProgramsForgotten();

    programs.OnStateRestored(gamma);
    EXPECT_FLOAT_EQ(Shown(0), 2.0f / 127.0f);
    EXPECT_FLOAT_EQ(Shown(15), 2.0f / 127.0f);
    EXPECT_EQ(programs.ProgramsForgotten(), forgotten + 1);
    EXPECT_EQ(programs.ProgramsWhenForgotten().mTaken, 2);
    EXPECT_TRUE(HostSets(0, 2));
    EXPECT_EQ(Selected(), (std::vector<std::string> {"Beta"}));
    EXPECT_TRUE(HostSets(0, 1));
    EXPECT_EQ(Selected(), (std::vector<std::string> {"Beta", "Beta"}));

    programs.OnPresetMadeCurrent(PathOf(1));
    const uint32_t beforeRestore = programs.ProgramsForgotten();
    programs.OnStateRestored({});
    EXPECT_EQ(programs.ProgramsForgotten(), beforeRestore + 1);
    EXPECT_EQ(programs.ProgramsWhenForgotten().mTaken, -1);
    EXPECT_EQ(programs.ProgramsWhenForgotten().mShown, 1);
    EXPECT_FLOAT_EQ(Shown(0), 1.0f / 127.0f);
    EXPECT_TRUE(HostSets(3, 1));
    EXPECT_EQ(Selected().size(), 3u);
}

// A factory preset loaded from the browser (its own copy of the bank) after the host took another program: the
// audio side takes it for every channel, so that the host's change back to that other program loads it there.
TEST_F(Programs, ABrowsersFactoryPresetBecomesEveryChannelsProgramOnTheAudioSide)
{
    EXPECT_TRUE(HostSets(0, 1));
    programs.OnPresetMadeCurrent(PathOf(1));
    const uint32_t forgotten = programs.ProgramsForgotten();

    programs.OnPresetMadeCurrent(bank.Path() / "copy" / "Factory" / "Gamma");
    EXPECT_FLOAT_EQ(Shown(0), 2.0f / 127.0f);
    EXPECT_EQ(programs.ProgramsForgotten(), forgotten + 1);
    EXPECT_EQ(programs.ProgramsWhenForgotten().mTaken, 2);
    EXPECT_TRUE(HostSets(0, 1));
    EXPECT_EQ(Selected(), (std::vector<std::string> {"Beta", "Beta"}));
}

TEST_F(Programs, WhatTheEngineHandsBackIsFollowedOnlyWhileTheControllerRuns)
{
    struct Case
    {
        bool initialized;
        bool terminating;
        std::vector<std::string> selected;
    };
    const Case cases[] = {
        // A switch the engine took is followed; one it did not take loads as before; a switch the drain could not
        // carry is followed at the next drain.
        {true, false, {"Beta", "Gamma", "Alpha"}},
        {false, false, {}},
        {true, true, {}},
    };
    for (const Case& c : cases)
    {
        core.initialized = c.initialized;
        core.terminating = c.terminating;
        Selected().clear();
        programs.FollowEngineProgramChange(2, 1, true);
        programs.FollowEngineProgramChange(0, 2, false);
        programs.NoteUntoldProgram(3, 0);
        programs.FollowEnginePrograms();
        EXPECT_EQ(Selected(), c.selected) << c.initialized << c.terminating;
        // Only a followed switch's load keeps the engine's values, once.
        EXPECT_EQ(programs.TakeProgramFollow(PathOf(1)), c.selected.size() == 3) << c.initialized << c.terminating;
        EXPECT_FALSE(programs.TakeProgramFollow(PathOf(1)));
        EXPECT_FALSE(programs.TakeProgramFollow(PathOf(2)));
    }
}
