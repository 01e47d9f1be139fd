#include "wrapperlib/src/VST3/ControllerEditorHost.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"

#include <pluginterfaces/base/funknown.h>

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

// Records what the part asks of the controller, one line a call.
struct RecordingHost : IEditorPartHost
{
    Steinberg::FUnknown& Identity() override
    {
        calls.push_back("identity");
        return identity;
    }
    bool IsTerminating() const override { return false; }
    bool IsStandaloneHost() const override { return false; }
    std::pair<int32_t, int32_t> GetSampleRateRange() const override { return {44100, 96000}; }
    JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() const override { return nullptr; }
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeSlotBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent&) override
    {
        calls.push_back("builder " + std::to_string(slot));
        return nullptr;
    }
    std::optional<std::vector<int32_t>> GetPartInstrumentIds() const override { return parts; }
    JuceVelmoraLib::IPresetBrowserController& RequireBrowserController() override
    {
        calls.push_back("browser");
        throw std::runtime_error("no browser");
    }
    void RecordGuiOpened(const std::string& name) override { calls.push_back("opened " + name); }
    void RefreshSlotListeners(uint32_t slot) override { calls.push_back("refresh " + std::to_string(slot)); }
    bool& SlotGuiBuilding(uint32_t slot) override
    {
        calls.push_back("building " + std::to_string(slot));
        return building;
    }
    void SetSlotGuiShown(uint32_t slot, bool shown, bool) override
    {
        calls.push_back("shown " + std::to_string(slot) + (shown ? " on" : " off"));
    }
    bool OnUnsupportedSampleRateOk() override { return true; }
    void OnStandaloneHostAttached(JuceVelmoraLib::StandaloneHostNotifier&) override {}
    JuceVelmoraLib::IMidiAssignmentHost* GetMidiAssignmentHost() override { return nullptr; }

    std::optional<std::vector<int32_t>> parts;
    CountedObject identity;
    bool building = false;
    std::vector<std::string> calls;
};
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
        ControllerEditorHost editor(host);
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
