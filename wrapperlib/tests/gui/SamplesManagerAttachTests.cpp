// The editor's GUI and the slots' samples managers: a GUI with the sample-missing popup listens to the
// managers the slots hold when the view is made, and its mini preset managers keep their sample paths inside
// the slot's samples folder and save sequences under the presets root.
#include "wrapperlib/tests/ActionsFixture.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/actions/MiniPresetManager.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/actions/SamplesManager.h"
#include "jucevelmoralib/src/widgets/dialogs/SampleMissingPopup.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
class AttachController : public ctltest::TestController
{
public:
    using BaseController::mParts;
};

class ListenedSamples : public SamplesManager
{
public:
    using SamplesManager::SamplesManager;
    size_t Listeners() const { return mListeners.size(); }
};

// Puts the GUI description in place of the fixture's for the test's lifetime.
class GuiDescription
{
public:
    explicit GuiDescription(const std::string& text) { ctltest::FixtureFolder().Write(kFile, text); }
    ~GuiDescription() { ctltest::FixtureFolder().Write(kFile, kFixture); }

private:
    const std::string kFile = std::string(ctltest::kDescriptionStem) + "_gui.xml";
    const std::string kFixture = "<rootnode><database instruments=\"Zorvek\"/></rootnode>";
};
} // namespace

TEST(SamplesManagerAttachTests, TheSampleMissingPopupListensToTheSlotsManagers)
{
    ctltest::EnsureJuce();
    ctltest::FixtureFolder();
    const GuiDescription gui(R"(<gui><components x="0" y="0" w="800" h="450">
        <sample-missing-popup title="SampleMissingPopup" x="0" y="0" w="600" h="200" visible="0">
          <smartcomponent title="SampleMissingPopup Top" x="0" y="0" w="600" h="60"/>
          <smartcomponent title="SampleMissingPopup Bottom" x="0" y="140" w="600" h="60">
            <ibutton title="SampleMissingPopup Ok Button" x="500" y="10" w="80" h="30"/>
          </smartcomponent>
        </sample-missing-popup></components></gui>)");
    Steinberg::Vst::HostApplication host;
    auto* controller = new AttachController();
    ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);

    actiontest::ActionManager manager;
    actiontest::FakeHost actionHost;
    const ParamId sample = manager.AddData("Kit", actiontest::Internal(1), 4);
    const ParamId path = manager.AddData("KitPath", actiontest::Internal(2), 260);
    auto samples = std::make_unique<ListenedSamples>(std::vector<ParamId> {sample}, std::vector<ParamId> {path},
                                                     "/samples", &manager, &actionHost, kProductInstrumentId);
    ListenedSamples* listened = samples.get();
    SlotRecord& slot = controller->mParts.mRegistry.Slots()[1];
    slot.mSamplesManager = std::move(samples);
    EXPECT_EQ(listened->Listeners(), 0u);

    Steinberg::IPlugView* view = ctltest::CreateBuiltView(*controller);
    ASSERT_NE(view, nullptr);
    auto* editor = dynamic_cast<JucedBaseView*>(view);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetBuilder(), nullptr);
    EXPECT_NE(editor->GetBuilder()->FindComponent("SampleMissingPopup"), nullptr)
        << editor->GetBuilder()->GetLastError();
    EXPECT_EQ(listened->Listeners(), 1u) << "the popup joined when the GUI was built";

    view->release();
    slot.mSamplesManager.reset();
    controller->terminate();
    controller->release();
    ctltest::PumpMessages();
}

// A sample already missing when the editor opens is listed by the new GUI's popup, which shows; a sample that
// names nothing adds no row.
TEST(SamplesManagerAttachTests, TheNewPopupListsTheSamplesAlreadyMissing)
{
    ctltest::EnsureJuce();
    ctltest::FixtureFolder();
    const GuiDescription gui(R"(<gui><components x="0" y="0" w="800" h="450">
        <sample-missing-popup title="SampleMissingPopup" x="0" y="0" w="600" h="200" visible="0">
          <smartcomponent title="SampleMissingPopup Top" x="0" y="0" w="600" h="60"/>
          <smartcomponent title="SampleMissingPopup Bottom" x="0" y="140" w="600" h="60">
            <ibutton title="SampleMissingPopup Ok Button" x="500" y="10" w="80" h="30"/>
          </smartcomponent>
        </sample-missing-popup></components></gui>)");
    Steinberg::Vst::HostApplication host;
    auto* controller = new AttachController();
    ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);

    actiontest::ActionManager manager;
    actiontest::FakeHost actionHost;
    const ParamId missing = manager.AddData("Kit", actiontest::Internal(1), 4);
    const ParamId empty = manager.AddData("Loop", actiontest::Internal(3), 4);
    const ParamId path = manager.AddData("KitPath", actiontest::Internal(2), 260);
    const ParamId loopPath = manager.AddData("LoopPath", actiontest::Internal(4), 260);
    const std::string record = JuceVelmoraLib::ISamplesManager::SerializeAudioSample(
        JuceVelmoraLib::ISamplesManager::AudioSample("/nowhere/at/all/kick.wav", 0));
    manager.Init(missing, ParamValue(record.data(), record.size()));
    SlotRecord& slot = controller->mParts.mRegistry.Slots()[0];
    slot.mSamplesManager = std::make_unique<SamplesManager>(std::vector<ParamId> {missing, empty},
                                                            std::vector<ParamId> {path, loopPath}, "/samples", &manager,
                                                            &actionHost, kProductInstrumentId);

    Steinberg::IPlugView* view = ctltest::CreateBuiltView(*controller);
    ASSERT_NE(view, nullptr);
    auto* editor = dynamic_cast<JucedBaseView*>(view);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetBuilder(), nullptr);
    auto* popup = dynamic_cast<JuceVelmoraLib::SampleMissingPopup*>(
        editor->GetBuilder()->FindComponent("SampleMissingPopup"));
    ASSERT_NE(popup, nullptr) << editor->GetBuilder()->GetLastError();
    ASSERT_EQ(popup->GetRows().size(), 1u);
    EXPECT_EQ(popup->GetRows()[0].mSampleId, missing);
    EXPECT_TRUE(popup->isVisible());

    view->release();
    slot.mSamplesManager.reset();
    controller->terminate();
    controller->release();
    ctltest::PumpMessages();
}

TEST(SamplesManagerAttachTests, MiniPresetManagersGetTheSamplesFolderAndTheSequencesFolder)
{
    ctltest::EnsureJuce();
    ctltest::FixtureFolder();
    const GuiDescription gui(R"(<gui><components x="0" y="0" w="800" h="450"/>
        <actions><mini_preset_manager title="Kits" load="Blob"><param key="cutoff" name="Cutoff"/></mini_preset_manager>
        </actions></gui>)");
    Steinberg::Vst::HostApplication host;
    auto* controller = new AttachController();
    ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);
    actiontest::ActionManager manager;
    actiontest::FakeHost actionHost;
    const ParamId sample = manager.AddData("Kit", actiontest::Internal(1), 4);
    const ParamId path = manager.AddData("KitPath", actiontest::Internal(2), 260);
    SlotRecord& slot = controller->mParts.mRegistry.Slots()[0];
    slot.mSamplesManager = std::make_unique<SamplesManager>(std::vector<ParamId> {sample}, std::vector<ParamId> {path},
                                                            "/samples", &manager, &actionHost, kProductInstrumentId);
    const std::string root = slot.mSamplesManager->GetSamplesRoot();

    Steinberg::IPlugView* view = ctltest::CreateBuiltView(*controller);
    ASSERT_NE(view, nullptr);
    auto* editor = dynamic_cast<JucedBaseView*>(view);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetBuilder(), nullptr);
    auto& context = editor->GetBuilder()->GetContext();
    EXPECT_EQ(context.mMiniPresetRootFolder,
              (std::filesystem::path(JuceVelmoraLib::GetPresetsFolder()) / "Sequences").string());
    const auto found = context.mActions.find("Kits");
    ASSERT_NE(found, context.mActions.end()) << editor->GetBuilder()->GetLastError();
    auto* kits = dynamic_cast<JuceVelmoraLib::MiniPresetManager*>(found->second);
    ASSERT_NE(kits, nullptr);
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(kits->mSamplesFolder, root.back() == '/' ? root : root + "/");

    view->release();
    slot.mSamplesManager.reset();
    controller->terminate();
    controller->release();
    ctltest::PumpMessages();
}
