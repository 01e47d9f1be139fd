// The hardware part on its own, over a fake host: the manager it owns and the answers it gives without the
// neighbours a running controller has.
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"

#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/VST3/UndoHistory.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
struct FakeHost : IHardwareOutputPartHost
{
    std::optional<ParamId> GetReservedInternalId(int) const override { return std::nullopt; }
    std::optional<ParamId> GetReservedInstrumentId(int) const override { return std::nullopt; }
    bool SetParamValue(int, ParamId id, const ParamValue&) override
    {
        edited.push_back(id);
        return true;
    }
    float GetParamFloatValue(ParamId) const override { return -1.0f; }
    void NudgeParam(ParamId, int, float) override {}
    void RegisterParamListener(ParamId id, IParamListener*) override { registered.push_back(id); }
    std::optional<std::pair<const uint8_t*, size_t>> GetParamDataView(ParamId id) const override
    {
        if (id != 9)
            return std::nullopt;
        return std::make_pair(reinterpret_cast<const uint8_t*>(bytes), std::strlen(bytes));
    }
    const ParamDescriptor* FindDescriptor(ParamId) const override { return nullptr; }
    int32_t GetLoadedInstrumentId(uint32_t) const override { return 0; }
    IOutputMidiManager* GetOutputMidi() const override { return nullptr; }
    bool IsStandaloneHost() const override { return false; }
    const std::string& GetControllersFile() const override { return controllersFile; }
    JuceVelmoraLib::IPresetManager* GetPresetManager() const override { return nullptr; }
    IPresetManagerLink* GetPresetManagerLink() const override { return nullptr; }
    IParamMappingMgr* GetMappingMgr() const override { return nullptr; }
    JuceVelmoraLib::IUndoSystem& GetUndoHistory() override { return history; }
    ControllerHardwareDuties& GetHardwareDuties() override { throw std::logic_error("no duties"); }
    void TriggerPresetBrowserUpdate() override {}

    const char* bytes = "SYX";
    std::string controllersFile;
    UndoSystem history;
    std::vector<ParamId> edited;
    std::vector<ParamId> registered;
};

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
    ControllerHardwareOutput part(host);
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
    ControllerHardwareOutput part(host);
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
    EXPECT_EQ(host.edited, std::vector<ParamId> {5});
    EXPECT_EQ(host.registered, std::vector<ParamId> {6});
}

TEST(ControllerHardwareOutput, AFailingKeyboardDutyIsLoggedAndGoesNoFurther)
{
    FakeHost host;
    ControllerHardwareOutput part(host);
    EXPECT_NO_THROW(part.ValidateBrowserPreset(1));
    EXPECT_NO_THROW(part.BrowseBrowserFilter(1, 0.0f, 0));
    EXPECT_NO_THROW(part.ValidateBrowserFilter(1));
    EXPECT_NO_THROW(part.BrowseBrowserPreset(-1, 0.0f));
    EXPECT_NO_THROW(part.ToggleHighlightedPresetLike());
}
