// The product controller's builder factory: the links it gives the product builder, and no builder over a preset
// manager of another kind.
#include "ProductEditorRig.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "testkit/LogCapture.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include <gtest/gtest.h>

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <memory>

namespace
{
// Inherits the base constructors and lifts mParts to public, so a test can reach the slot registry
// and plant objects in a slot directly.
class LinkedProduct : public producttest::ProductController
{
public:
    using ProductController::ProductController;
    using BaseController::mParts;
};

// A preset manager that is not the plug-in's: every answer empty.
class OtherPresets : public WrapperLib::IPluginPresetManager
{
public:
    bool IsPresetLoading() const override { return false; }
    void MarkPresetModified(WrapperLib::ParamId, uint32_t, int32_t) override {}
    // This const override and the non-const one of the same name below are separate virtual
    // functions; which one a call reaches depends on the constness of the object it goes through.
    bool IsPresetModified() const override { return false; }
    int GetLoaderMode() const override { return 0; }
    bool IsAsyncLoading() const override { return false; }
    void EndPresetLoad(uint32_t) override {}
    void Stop() override {}
    // The one yes among the answers; the rest are false, zero or default values.
    bool HasPresetManager() override { return true; }
    bool IsPresetModified() override { return false; }
    bool HasBrowserController() override { return false; }
    int GetBrowsingMode() override { return 0; }
    bool HasPlaylistController() override { return false; }
    std::string GetCurrentPlaylistName() override { return {}; }
    std::string GetCurrentPlaylistEntryUuid() override { return {}; }
    bool IsStageView() override { return false; }
    bool IsStandaloneHost() override { return false; }
    bool MidiConfigHasEmbeddedMark() override { return false; }
    std::string GetMidiConfigXml() override { return {}; }
    void SetBrowsingMode(int, bool) override {}
    bool PlaylistExists(const std::string&) override { return false; }
    void SelectPlaylist(const std::string&) override {}
    bool SelectPlaylistEntry(const std::string&) override { return false; }
    void SelectFirstPresetOfFirstSong() override {}
    void SetStageView(bool) override {}
    void SetBrowserStateRestored(bool) override {}
    bool ApplyMidiConfigXml(const std::string&) override { return false; }
    std::string GetCurrentMidiConfigName() override { return {}; }
    void SelectMidiConfig(const std::string&) override {}
    JuceVelmoraLib::PresetData CollectStateRecord() override { return {}; }
    const JuceVelmoraLib::PresetData& GetCurrentPreset() override { return mPreset; }
    bool IsForbiddenInstrument(const JuceVelmoraLib::PresetData&) override { return false; }
    void ResetPendingLoads() override {}
    bool LoadRecord(JuceVelmoraLib::PresetData&) override { return false; }
    void CopyPartsToCurrent(const JuceVelmoraLib::PresetData&) override {}
    void RestoreModifiedMark() override {}
    void NotifyHardwarePresetLoaded() override {}
    void NotifyHardwarePresetModified() override {}
    void SelectMidiControllerByName(const std::string&) override {}

private:
    // Backs GetCurrentPreset, which returns a reference: a default value built inside that method
    // would dangle.
    JuceVelmoraLib::PresetData mPreset;
};

// Brings a controller up and down with a scope and takes over the caller's reference to it. A
// constructor cannot use ASSERT macros, so the outcome goes into mOk, which the test asserts right
// after construction.
struct Initialised
{
    explicit Initialised(LinkedProduct* controller) : mController(controller)
    {
        using namespace Steinberg;
        mOk = mController->initialize(&mHost) == kResultOk;
        // Real-time processing in 32-bit samples, with blocks of at most 512 samples at 44100 Hz,
        // about 11.6 ms each.
        Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 44100.0};
        // The chain stops at the first failure. VST 3 wants the processing setup given while the
        // component is inactive, so setActive(true) comes last.
        mOk = mOk && mController->setupProcessing(setup) == kResultOk && mController->setActive(true) == kResultOk;
    }
    ~Initialised()
    {
        // Undoes the constructor in reverse, then drops the reference that came with new. Members
        // are destroyed after this body, so mHost outlives terminate and the message pumping.
        mController->setActive(false);
        mController->terminate();
        mController->release();
        ctltest::PumpMessages();
    }
    Steinberg::Vst::HostApplication mHost;
    LinkedProduct* mController;
    bool mOk = false;
};
} // namespace

// The product builder carries the links the wrapper's own builder of slot 0 carries: the slot's samples manager.
TEST(ProductBuilderFactory, TheProductBuilderCarriesTheLinksOfTheWrappersBuilder)
{
    ctltest::EnsureJuce();
    Initialised run(new LinkedProduct(producttest::ProductFolder()));
    ASSERT_TRUE(run.mOk);
    actiontest::ActionManager manager;
    actiontest::FakeHost actionHost;
    const WrapperLib::ParamId kit = manager.AddData("Kit", actiontest::Internal(1), 4);
    const WrapperLib::ParamId path = manager.AddData("KitPath", actiontest::Internal(2), 260);
    // A reference into the controller's own registry: what is stored here is what the builders for
    // slot 0 are compared against.
    WrapperLib::SlotRecord& slot = run.mController->mParts.mRegistry.Slots()[0];
    // Takes the addresses of the local manager and actionHost, which are destroyed before run
    // because they are declared after it.
    slot.mSamplesManager = std::make_unique<WrapperLib::SamplesManager>(
        std::vector<WrapperLib::ParamId> {kit}, std::vector<WrapperLib::ParamId> {path}, "/samples", &manager,
        &actionHost, WrapperLib::kProductInstrumentId);

    JuceVelmoraLib::DeclarativeUI::SmartComponent root("root");
    const auto product = run.mController->CreateUIBuilder(0, root);
    // The qualified name switches off virtual dispatch, so this is the wrapper's own builder even
    // where the product overrides the method.
    const auto wrapper = run.mController->BaseController::MakeUIBuilder(0, root);
    ASSERT_NE(product, nullptr);
    ASSERT_NE(wrapper, nullptr);
    // Compared with the slot's non-null pointer first: the next check alone would also pass if
    // both builders carried null.
    EXPECT_EQ(product->GetContext().mSamplesManager, slot.mSamplesManager.get());
    EXPECT_EQ(product->GetContext().mSamplesManager, wrapper->GetContext().mSamplesManager);
    // The slot lives as long as the controller, longer than the locals its samples manager points
    // to, so it is emptied while they still exist.
    slot.mSamplesManager.reset();
}

// A preset manager of another kind than the plug-in's makes no builder, with a log line.
TEST(ProductBuilderFactory, APresetManagerOfAnotherKindMakesNoBuilder)
{
    ctltest::EnsureJuce();
    // Set on the class, not on an object, so it has to be in place before the controller is
    // created and would otherwise outlast this test.
    WrapperLib::BaseController::SetPresetManagerFactory(
        [](const WrapperLib::PresetPeers&) { return std::make_unique<OtherPresets>(); });
    {
        Initialised run(new LinkedProduct(producttest::ProductFolder()));
        ASSERT_TRUE(run.mOk);
        // Proves the premise: the controller really runs on the foreign manager, so the null
        // builder below is not judged on the usual one.
        ASSERT_NE(dynamic_cast<OtherPresets*>(run.mController->GetPluginPresetManager()), nullptr);
        testkit::LogCapture log("gui debug\n");
        JuceVelmoraLib::DeclarativeUI::SmartComponent root("root");
        EXPECT_EQ(run.mController->CreateUIBuilder(0, root), nullptr);
        // A null builder could have other causes; the log line ties it to the manager's type.
        EXPECT_TRUE(log.Contains("the preset manager is not a PresetManager"));
    }
    // An empty function clears the factory, after the inner scope has already torn the controller
    // down.
    WrapperLib::BaseController::SetPresetManagerFactory({});
}
