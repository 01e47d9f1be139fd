// The hardware part on its own, over a fake host: the manager it owns and the answers it gives without the
// neighbours a running controller has.
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"

#include "testkit/ControllerCoreStub.h"
#include "testkit/ParamManagerStub.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"
#include "wrapperlib/src/VST3/IControllerPeripherals.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/VST3/UndoHistory.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
// The peers a hardware part is given, answering as parts without managers would; the parameters it forwards
// are recorded.
struct FakeParams : paramtest::ParamManagerStub
{
    bool SetParamValue(int, ParamId id, const ParamValue&) override
    {
        edited.push_back(id);
        return true;
    }
    ParamInterface& RegisterController(ParamId id, IParamListener*) override
    {
        registered.push_back(id);
        return dummy;
    }

    std::vector<ParamId> edited;
    std::vector<ParamId> registered;
    InternalParam dummy {6, "Registered", false, nullptr, "", 0.0f, nullptr};
};

struct FakeLookup : IParamLookup
{
    BaseParameter* FindParam(ParamId, bool) override { return nullptr; }
    const ParamDescriptor& GetDescriptor(ParamId, bool) const override { return descriptor; }
    int32_t GetSlotInstrumentId(uint32_t, bool) const override { return 0; }
    std::optional<ParamId> FindSlotParamByName(uint32_t, const std::string&, bool) const override
    {
        return std::nullopt;
    }
    float GetHostFloat(ParamId, bool) const override { return -1.0f; }
    std::optional<std::pair<const uint8_t*, size_t>> GetDataView(ParamId id, bool) const override
    {
        if (id != 9)
            return std::nullopt;
        return std::make_pair(reinterpret_cast<const uint8_t*>(bytes), std::strlen(bytes));
    }

    const char* bytes = "SYX";
    ParamDescriptor descriptor;
};

struct NullPeripherals : IControllerPeripherals
{
    void TriggerPresetBrowserUpdate() override {}
    void SelectMidiControllerByName(const std::string&) override {}
    void SetPresetBrowsingMode(int) override {}
    void SelectMidiOutputController(const std::string&) override {}
    void UnlockMidiOutputPort() override {}
    void ReleaseHardwareDisplay() override {}
    void SetPlayedNote(int, bool) override {}
};

struct FailingDuties : IKeyboardDuties
{
    void BrowseBrowserFilter(const HardwareStep&, bool) override { Fail(); }
    void ValidateBrowserFilter(bool) override { Fail(); }
    void BrowseBrowserPreset(const HardwareStep&) override { Fail(); }
    void ValidateBrowserPreset(bool) override { Fail(); }
    void ToggleHighlightedPresetLike(bool) override { Fail(); }
    void StepPartTransposeOrOctave(int, int, bool) override { Fail(); }
    void StepPartMidiChannel(int, int) override { Fail(); }
    void StepKeyboardSetting(int) override { Fail(); }
    static void Fail() { throw std::logic_error("no duties"); }
};

struct FakeHost
{
    paramtest::ControllerCoreStub core;
    FakeLookup lookup;
    FakeParams params;
    paramtest::ControllerHardwareStub ops;
    NullPeripherals peripherals;
    UndoSystem history;
    FailingDuties duties;
    std::string controllersFile;
};

ControllerHardwareOutput MakePart(FakeHost& host)
{
    return {host.core, host.lookup, host.params, host.ops, host.peripherals, host.history, host.controllersFile};
}

struct NullHardware : IOutputHWManager
{
    void SendSoftConnect(bool) override {}
    void SendPresetModifiedState(int) override {}
    void RefreshPresetDisplay() override {}
};
} // namespace

TEST(ControllerHardwareOutput, OwnsTheManagerItMadeAndKeepsOneSetFromOutside)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    FakeHost host;
    ControllerHardwareOutput part = MakePart(host);
    part.SetDuties(host.duties);
    part.CreateManager();
    OutputHWManager* made = part.GetOwnedManager();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(part.GetManager(), made);
    EXPECT_EQ(made->GetHost(), &part);

    NullHardware outside;
    part.SetManager(&outside);
    part.CreateManager();
    EXPECT_EQ(part.GetOwnedManager(), made);
    part.ReleaseManager();
    EXPECT_EQ(part.GetOwnedManager(), nullptr);
    EXPECT_EQ(part.GetManager(), &outside);

    part.SetManager(nullptr);
    part.CreateManager();
    ASSERT_NE(part.GetOwnedManager(), nullptr);
    part.ReleaseManager();
    EXPECT_EQ(part.GetManager(), nullptr);
}

TEST(ControllerHardwareOutput, WithoutNeighboursItAnswersNothingAndForwardsTheParameters)
{
    FakeHost host;
    ControllerHardwareOutput part = MakePart(host);
    part.SetDuties(host.duties);
    EXPECT_EQ(part.GetCurrentControllerName(), "");
    EXPECT_EQ(part.GetCurrentControllerFlags(), 0u);
    EXPECT_FALSE(part.HasInputOrOutputName());
    EXPECT_FALSE(part.HasPresetManager());
    EXPECT_FALSE(part.IsPresetModified());
    EXPECT_FALSE(part.CanSaveCurrentPreset());
    EXPECT_EQ(part.GetBrowser(), nullptr);
    EXPECT_EQ(part.SaveCurrentPresetToTemp(), "");
    EXPECT_FALSE(part.HasMappingMgr());
    ParamId target = 0;
    EXPECT_FALSE(part.GetParamMapping(1, target));
    EXPECT_FALSE(part.CanUndo());
    EXPECT_EQ(part.GetControllersFolder(), "");
    host.controllersFile = "/data/controllers/controllers.prefmidi.xml";
    EXPECT_EQ(part.GetControllersFolder(), "/data/controllers");
    EXPECT_FALSE(part.FindInstrumentParam(kControllerSlotCount, "Cutoff"));

    EXPECT_EQ(part.GetParamData(9), "SYX");
    EXPECT_EQ(part.GetParamData(8), "");
    EXPECT_TRUE(part.SetParamValue(0, 5, ParamValue(1.0f)));
    EXPECT_TRUE(part.RegisterParamListener(6, nullptr));
    EXPECT_EQ(host.params.edited, std::vector<ParamId> {5});
    EXPECT_EQ(host.params.registered, std::vector<ParamId> {6});
}

TEST(ControllerHardwareOutput, AFailingKeyboardDutyIsLoggedAndGoesNoFurther)
{
    FakeHost host;
    ControllerHardwareOutput part = MakePart(host);
    part.SetDuties(host.duties);
    EXPECT_NO_THROW(part.ValidateBrowserPreset(1));
    EXPECT_NO_THROW(part.BrowseBrowserFilter(1, 0.0f, 0));
    EXPECT_NO_THROW(part.ValidateBrowserFilter(1));
    EXPECT_NO_THROW(part.BrowseBrowserPreset(-1, 0.0f));
    EXPECT_NO_THROW(part.ToggleHighlightedPresetLike());
}
