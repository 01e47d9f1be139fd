// Sample settings of an instrument that no slot holds come from its actions file in the resources folder.
#include "ControllerTestHost.h"

#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace WrapperLib;
using JuceVelmoraLib::PresetCatalog::kTonariumId;
using actiontest::Internal;

namespace
{
// "Tonarium 5": the display name with its version names the file.
const std::string kActionsFile = JuceVelmoraLib::PresetCatalog::GetDisplayName(kTonariumId, true) + "_actions.xml";

class ReloadController : public ctltest::TestController
{
public:
    using BaseController::mParts;
};

class ReloadActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        mController = new ReloadController();
        Velmora::Resources::GetInstance()->SetResourcesFolder(mResources.Path().string() + "/");
    }

    void TearDown() override
    {
        for (SlotRecord& record : mController->mParts.mRegistry.Slots())
            record.mSamplesManager.reset();
        mController->release();
        ctltest::PumpMessages();
        Velmora::Resources::GetInstance()->SetResourcesFolder(ctltest::FixtureFolder().Path().string() + "/");
    }

    // What the failure cases expect to find untouched.
    static SampleSettings Sentinel()
    {
        SampleSettings settings;
        settings.mSampleParamNames = {"untouched"};
        settings.mSamplesRoot = "/untouched";
        return settings;
    }

    testkit::TempDir mResources;
    ReloadController* mController = nullptr;
};

TEST_F(ReloadActionsTest, SettingsComeFromTheActionsFileWithoutBuildingActions)
{
    // The other elements name parameters nobody has: building them would fail.
    mResources.Write(kActionsFile, R"(<rootnode syntax_version="2">
        <constants><string name="KIT" value="Kick"/></constants>
        <param_forcer param="Nowhere" val="0"/>
        <samplesmanager extension=".wav;.aif" ignore-export-ext=".sfz" ignore-export-folders="Factory/"
                        full-inapp-export="1">
          <sample param="${KIT}" processor_param="${KIT}Path" export-subfolder="Drums"/>
          <sample param="Snare" processor_param="SnarePath"/>
        </samplesmanager>
        <unknown_action/>
      </rootnode>)");

    SampleSettings settings = Sentinel();
    ASSERT_TRUE(mController->ReloadActions(kTonariumId, settings));
    EXPECT_EQ(settings.mSampleParamNames, (std::vector<std::string> {"Kick", "Snare"}));
    EXPECT_EQ(settings.mProcessorParamNames, (std::vector<std::string> {"KickPath", "SnarePath"}));
    EXPECT_EQ(settings.mExportSubfolders, (std::vector<std::string> {"Drums", ""}));
    EXPECT_EQ(settings.mExtensions, (std::vector<std::string> {".wav", ".aif"}));
    EXPECT_EQ(settings.mIgnoreExportExtensions, std::vector<std::string> {".sfz"});
    EXPECT_EQ(settings.mIgnoreExportFolders, std::vector<std::string> {"Factory/"});
    EXPECT_TRUE(settings.mFullInAppExport);
    EXPECT_EQ(std::filesystem::path(settings.mSamplesRoot).filename(), "Tonarium 5");

    for (const SlotRecord& record : mController->mParts.mRegistry.Slots())
    {
        EXPECT_FALSE(record.mSamplesManager);
        EXPECT_TRUE(record.mActions.empty());
        EXPECT_NE(record.mInstrumentId, kTonariumId);
    }
}

TEST_F(ReloadActionsTest, ASlotHoldingTheInstrumentWinsOverTheFile)
{
    mResources.Write(kActionsFile, R"(<rootnode><samplesmanager>
        <sample param="FromFile" processor_param="FromFilePath"/></samplesmanager></rootnode>)");
    actiontest::ActionManager manager;
    actiontest::FakeHost host;
    host.mInstrument = kTonariumId;
    const ParamId sample = manager.AddData("Live", Internal(1), 4);
    const ParamId path = manager.AddData("LivePath", Internal(2), 260);
    SlotRecord& slot = mController->mParts.mRegistry.Slots()[1];
    slot.mInstrumentId = kTonariumId;
    slot.mSamplesManager = std::make_unique<SamplesManager>(std::vector<ParamId> {sample}, std::vector<ParamId> {path},
                                                            "/live/root", &manager, &host, kTonariumId);

    SampleSettings settings;
    ASSERT_TRUE(mController->ReloadActions(kTonariumId, settings));
    EXPECT_EQ(settings.mSampleParamNames, std::vector<std::string> {"Live"});
    EXPECT_EQ(settings.mSamplesRoot, "/live/root");

    // A slot of another instrument is no answer: the file is.
    slot.mInstrumentId = kProductInstrumentId;
    ASSERT_TRUE(mController->ReloadActions(kTonariumId, settings));
    EXPECT_EQ(settings.mSampleParamNames, std::vector<std::string> {"FromFile"});
    slot.mSamplesManager.reset();
}

// The controller's own instrument answers from slot 0's samples manager only: neither another slot holding it
// nor its actions file.
TEST_F(ReloadActionsTest, TheOwnInstrumentAnswersFromSlotZeroOnly)
{
    mResources.Write(JuceVelmoraLib::PresetCatalog::GetDisplayName(kProductInstrumentId, true) + "_actions.xml",
                     R"(<rootnode><samplesmanager>
        <sample param="FromFile" processor_param="FromFilePath"/></samplesmanager></rootnode>)");
    actiontest::ActionManager manager;
    actiontest::FakeHost host;
    host.mInstrument = kProductInstrumentId;
    const ParamId sample = manager.AddData("Live", Internal(1), 4);
    const ParamId path = manager.AddData("LivePath", Internal(2), 260);
    SlotRecord& other = mController->mParts.mRegistry.Slots()[1];
    other.mInstrumentId = kProductInstrumentId;
    other.mSamplesManager = std::make_unique<SamplesManager>(std::vector<ParamId> {sample}, std::vector<ParamId> {path},
                                                             "/other/root", &manager, &host, kProductInstrumentId);
    mController->mParts.mRegistry.Slots()[0].mSamplesManager.reset();

    SampleSettings settings = Sentinel();
    EXPECT_FALSE(mController->ReloadActions(kProductInstrumentId, settings));
    EXPECT_EQ(settings.mSamplesRoot, Sentinel().mSamplesRoot);

    mController->mParts.mRegistry.Slots()[0].mSamplesManager = std::move(other.mSamplesManager);
    ASSERT_TRUE(mController->ReloadActions(kProductInstrumentId, settings));
    EXPECT_EQ(settings.mSamplesRoot, "/other/root");
}

TEST_F(ReloadActionsTest, AHardwareTransferListsThePresetsSampleFilesOnceAndSurvivesAMissingFolder)
{
    actiontest::ActionManager manager;
    actiontest::FakeHost host;
    host.mInstrument = kTonariumId;
    const ParamId sample = manager.AddData("Kick", Internal(1), 4);
    const ParamId path = manager.AddData("KickPath", Internal(2), 260);
    const std::filesystem::path root = mResources.Path() / "samples";
    SlotRecord& slot = mController->mParts.mRegistry.Slots()[1];
    slot.mInstrumentId = kTonariumId;
    slot.mSamplesManager = std::make_unique<SamplesManager>(std::vector<ParamId> {sample}, std::vector<ParamId> {path},
                                                            root.string(), &manager, &host, kTonariumId);
    JuceVelmoraLib::PresetData preset;
    preset.mId.mInstrumentId = kTonariumId;
    preset.mId.mName = "Beat";
    preset.mStringValues["Kick"] = JuceVelmoraLib::ISamplesManager::SerializeAudioSample(
        JuceVelmoraLib::ISamplesManager::AudioSample("kits/kick.wav", 0));
    std::vector<JuceVelmoraLib::FileToExport> files;
    {
        testkit::LogCapture log("pc_comm debug\n");
        // No samples folder yet; conversion asked for without a preset manager.
        mController->PrepareToSendToHardware(preset, files, true);
        EXPECT_TRUE(files.empty());
        EXPECT_EQ(log.Starting("[PrepareToSendToHardware] Need to convert preset before sending -> Beat").size(), 1u);
        EXPECT_EQ(log.Starting("[PrepareToSendToHardware] preset not converted: Beat").size(), 1u);
        EXPECT_EQ(log.Starting("[PrepareToSendToHardware] sample files of Beat not collected").size(), 1u);
    }
    mResources.Write("samples/kits/kick.wav", "RIFF");
    mController->PrepareToSendToHardware(preset, files, false);
    mController->PrepareToSendToHardware(preset, files, false);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(files[0].mTarget), std::filesystem::path("kits/kick.wav"));
    EXPECT_EQ(std::filesystem::path(files[0].mSource), root / "kits" / "kick.wav");

    // An instrument whose settings are nowhere adds nothing.
    preset.mId.mInstrumentId = 4242;
    mController->PrepareToSendToHardware(preset, files, false);
    EXPECT_EQ(files.size(), 1u);
    slot.mSamplesManager.reset();
}

TEST_F(ReloadActionsTest, NoSettingsLeaveTheRecordAsItWas)
{
    struct Case
    {
        const char* what;
        int32_t instrument;
        const char* file; // null: no file at all
        const char* logged;
    };
    const Case cases[] = {
        {"unknown instrument", 12345, nullptr, "unknown instrument 12345"},
        {"missing file", kTonariumId, nullptr, "no Tonarium 5_actions.xml"},
        {"corrupt XML", kTonariumId, "<rootnode><samplesmanager><sample param=\"A\"", "Failed to parse file: "},
        {"no rootnode", kTonariumId, "<other><samplesmanager/></other>", "Node (rootnode) required not defined"},
        {"empty file", kTonariumId, "", "Node (rootnode) required not defined"},
        {"no samplesmanager", kTonariumId, "<rootnode><param_forcer param=\"A\"/></rootnode>",
         "no samplesmanager element"},
        {"broken samplesmanager", kTonariumId,
         "<rootnode><samplesmanager><sample param=\"A\"/></samplesmanager></rootnode>", "missing param id for sample"},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove(mResources.Path() / kActionsFile);
        if (c.file != nullptr)
            mResources.Write(kActionsFile, c.file);
        testkit::LogCapture log;
        SampleSettings settings = Sentinel();
        EXPECT_FALSE(mController->ReloadActions(c.instrument, settings)) << c.what;
        EXPECT_EQ(settings.mSampleParamNames, Sentinel().mSampleParamNames) << c.what;
        EXPECT_EQ(settings.mSamplesRoot, Sentinel().mSamplesRoot) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what;
        // An exception's own text is the line; the generic line is for errors that carry none.
        EXPECT_FALSE(log.Contains("[XML] Error on parse file")) << c.what;
    }
}
} // namespace

namespace
{
// Follows its samples manager as a sample loader does.
struct FollowingListener : JuceVelmoraLib::ISamplesManager::IListener
{
    void SampleChanged(ParamId, JuceVelmoraLib::SampleStatus, const std::string&) override {}
    void SamplesManagerDeleted(JuceVelmoraLib::ISamplesManager* manager) override { mDeleted.push_back(manager); }
    void SamplesManagerReplaced(JuceVelmoraLib::ISamplesManager* manager) override
    {
        mManager = manager;
        manager->AddListener(this);
    }
    JuceVelmoraLib::ISamplesManager* mManager = nullptr;
    std::vector<JuceVelmoraLib::ISamplesManager*> mDeleted;
};
} // namespace

// A part prepared with the same instrument: the listeners of the live samples manager follow the prepared one.
TEST_F(ReloadActionsTest, ASameInstrumentSwapHandsTheSamplesListenersToThePreparedManager)
{
    actiontest::ActionManager manager;
    actiontest::FakeHost host;
    host.mInstrument = kTonariumId;
    const ParamId sample = manager.AddData("Live", Internal(1), 4);
    const ParamId path = manager.AddData("LivePath", Internal(2), 260);
    constexpr uint32_t kSlot = 2;
    SlotRecord& live = mController->GetSlotRecord(kSlot, false);
    SlotRecord& shadow = mController->GetSlotRecord(kSlot, true);
    for (SlotRecord* record : {&live, &shadow})
    {
        record->mInstrumentId = kTonariumId;
        record->mSamplesManager = std::make_unique<SamplesManager>(
            std::vector<ParamId> {sample}, std::vector<ParamId> {path}, "/root", &manager, &host, kTonariumId);
    }
    SamplesManager* const before = live.mSamplesManager.get();
    SamplesManager* const prepared = shadow.mSamplesManager.get();
    FollowingListener listener;
    before->AddListener(&listener);

    mController->GetSlotLifecycle().SwapShadowSlot(kSlot);
    EXPECT_EQ(live.mSamplesManager.get(), prepared);
    EXPECT_EQ(listener.mManager, prepared);
    EXPECT_EQ(listener.mDeleted, std::vector<JuceVelmoraLib::ISamplesManager*> {before});
    // The listener is the new manager's alone.
    live.mSamplesManager.reset();
    EXPECT_EQ(listener.mDeleted.size(), 2u);
    shadow.mSamplesManager.reset();
    EXPECT_EQ(listener.mDeleted.size(), 2u);
    live.mInstrumentId = shadow.mInstrumentId = 0;
}
