// The parameter actions reach the controller's own preset manager: its edited mark, its preset-loaded
// notification, and a teardown in either order.
#include "ControllerTestHost.h"

#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/actions/PresetParametersLock.h"

#include <gtest/gtest.h>

using namespace WrapperLib;
using namespace Steinberg;
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetLoadRequest;

namespace
{
class ActionPresetsController : public ctltest::TestController
{
public:
    ActionPresetsController() = default;
    // Slot 0 reads this actions file at the start, as the product's own.
    explicit ActionPresetsController(std::string actionsFile) { mActionsXML = std::move(actionsFile); }
    using BaseController::mParts;
};

class ControllerActionPresetsTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(std::string(), false); }

    // Slot 0 reads actionsFile at the start (none when empty). A start that stops at the buses is finished
    // as a host's first further call would.
    void Start(const std::string& actionsFile, bool busesFirst)
    {
        ctltest::EnsureJuce();
        mController = actionsFile.empty() ? new ActionPresetsController() : new ActionPresetsController(actionsFile);
        EXPECT_EQ(GetPresetManager(mController->mParts.mActionPeers), nullptr);
        if (busesFirst)
            mController->AllowStartWithBusesOnly();
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
        if (busesFirst)
        {
            ASSERT_TRUE(mController->IsStartPending());
            mController->FinishStart();
            ASSERT_FALSE(mController->IsStartPending());
        }
        mManager = dynamic_cast<PresetManager*>(mController->GetPluginPresetManager());
        ASSERT_NE(mManager, nullptr);
        mManager->SetPresetsFolder(mRoot.Path());
    }

    void TearDown() override
    {
        if (mController != nullptr)
        {
            if (!mTerminated)
                mController->terminate();
            mController->release();
        }
        ctltest::PumpMessages();
    }

    // Slot 0's actions, read from a file of their own now that the preset manager exists.
    void LoadActions(const std::string& xml)
    {
        const std::string path = mRoot.Write("test_actions.xml", xml).string();
        mController->ParseActionNodes(0, false, path);
    }

    void Set(const std::string& name, float value)
    {
        mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, mController->IdOf(name),
                                                     ParamValue(value));
    }
    double Get(const std::string& name) { return mController->getParamNormalized(mController->IdOf(name)); }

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

    void Load(const std::string& name, int32_t mode = PresetLoadRequest::kLoadSync)
    {
        PresetLoadRequest request;
        request.mPath = (mRoot.Path() / JuceVelmoraLib::PresetCatalog::GetDisplayName(kProductInstrumentId, true) /
                         "User" / "Mine" / name)
                            .string();
        request.mLoadMode = mode;
        mManager->InitPresetToLoad(request);
    }

    // With slot 0 holding a preset-loaded reset of "Cutoff": "Lead" saved at 0.875 loads with the default 0.25, and
    // the notification outside a load changes nothing.
    void ExpectALoadResetsTheCutoff()
    {
        Set("Cutoff", 0.875f);
        ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, false));
        Load("Lead");
        ASSERT_EQ(mManager->GetCurrentPreset().mId.mName, "Lead");
        EXPECT_NEAR(Get("Cutoff"), 0.25, 1e-6);
        Set("Cutoff", 0.5f);
        mManager->NotifyPresetLoaded();
        EXPECT_NEAR(Get("Cutoff"), 0.5, 1e-6);
    }

    // With slot 0 holding one lock of "Cutoff" by "Filter303_Resonance": a restore marks the loaded preset edited.
    void ExpectARestoringLockMarksThePresetEdited()
    {
        auto& locks = mController->mParts.mRegistry.Slots()[0].mPresetParamLocks;
        ASSERT_EQ(locks.size(), 1u);
        ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, false));
        Load("Lead");
        ASSERT_EQ(mManager->GetCurrentPreset().mId.mName, "Lead");
        ASSERT_FALSE(mManager->IsPresetModified());

        // The user's edits mark the preset; making it current again clears the mark. A preset value's change
        // is no edit, neither for the lock nor for the mark.
        Set("Filter303_Resonance", 1.0f);
        Set("Cutoff", 0.375f);
        mController->GetParamManager().SetParamValue(ParamChangeSource::PresetLoad, mController->IdOf("Cutoff"),
                                                     ParamValue(0.75f));
        const PresetData current = mManager->GetCurrentPreset();
        mManager->SetCurrentPreset(current, {}, 0);
        ASSERT_FALSE(mManager->IsPresetModified());

        EXPECT_TRUE(locks[0]->RestoreLockedValues());
        EXPECT_NEAR(Get("Cutoff"), 0.375, 1e-6);
        EXPECT_TRUE(mManager->IsPresetModified());
    }

    testkit::TempDir mRoot;
    Vst::HostApplication mHost;
    ActionPresetsController* mController = nullptr;
    PresetManager* mManager = nullptr;
    bool mTerminated = false;
};

TEST_F(ControllerActionPresetsTest, ALockThatRestoresAValueMarksTheCurrentPresetEdited)
{
    LoadActions(R"(<rootnode><preset_parameters_lock lock="Filter303_Resonance">
                     <param name="Cutoff"/></preset_parameters_lock></rootnode>)");
    ExpectARestoringLockMarksThePresetEdited();
}

TEST_F(ControllerActionPresetsTest, ALockedValueSurvivesAnInteractiveLoadAndThePresetShowsModified)
{
    LoadActions(R"(<rootnode><preset_parameters_lock lock="Filter303_Resonance">
                     <param name="Cutoff"/></preset_parameters_lock></rootnode>)");
    Set("Filter303_Resonance", 1.0f);
    Set("Cutoff", 0.875f);
    ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, false));
    Set("Cutoff", 0.375f);

    Load("Lead", PresetLoadRequest::kLoadInteractive);
    ASSERT_TRUE(ctltest::Eventually([&] { return mManager->GetCurrentPreset().mId.mName == "Lead"; }));
    ASSERT_TRUE(ctltest::Eventually([&] { return !mManager->IsStep2Pending() && !mManager->IsStep2Running(); }));
    EXPECT_NEAR(Get("Cutoff"), 0.375, 1e-6);
    EXPECT_TRUE(mManager->IsPresetModified());
}

TEST_F(ControllerActionPresetsTest, APresetLoadReachesAPresetLoadedAction)
{
    LoadActions(R"(<rootnode><param_reseter_onload param="Cutoff"/></rootnode>)");
    // Put back to its default by the action while the load ran.
    ASSERT_NO_FATAL_FAILURE(ExpectALoadResetsTheCutoff());
}

TEST_F(ControllerActionPresetsTest, AnActionDestroyedFirstIsNoLongerNotified)
{
    LoadActions(R"(<rootnode><param_reseter_onload param="Cutoff"/></rootnode>)");
    mController->mParts.mRegistry.Slots()[0].mActions.clear();
    Set("Cutoff", 0.875f);
    ASSERT_TRUE(mManager->SavePreset(Identity("Lead"), 0, false));
    Load("Lead");
    EXPECT_NEAR(Get("Cutoff"), 0.875, 1e-6);
}

TEST_F(ControllerActionPresetsTest, ThePresetFaceGoesWithThePresetManagerAtTerminate)
{
    LoadActions(R"(<rootnode><param_reseter_onload param="Cutoff"/></rootnode>)");
    EXPECT_NE(GetPresetManager(mController->mParts.mActionPeers), nullptr);
    EXPECT_EQ(mController->terminate(), kResultOk);
    mTerminated = true;
    EXPECT_EQ(GetPresetManager(mController->mParts.mActionPeers), nullptr);
}

TEST_F(ControllerActionPresetsTest, ADestructorWithoutTerminateLetsThePresetManagerGoBeforeTheActions)
{
    LoadActions(R"(<rootnode><param_reseter_onload param="Cutoff"/>
                     <local_preset_reseter path="none.xml" reset-enable-param="Filter303_Resonance">
                       <param name="Cutoff"/></local_preset_reseter></rootnode>)");
    // Released without terminate: the preset manager goes first, the actions leave the face afterwards.
    mController->release();
    mController = nullptr;
}

// Slot 0's actions come from the controller's actions file, read before the preset manager exists.
class SlotZeroStartTest : public ControllerActionPresetsTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override {}

    void StartWith(const std::string& xml) { Start(mRoot.Write("start_actions.xml", xml).string(), GetParam()); }
};

TEST_P(SlotZeroStartTest, APresetLoadReachesAPresetLoadedActionOfTheStart)
{
    StartWith(R"(<rootnode><param_reseter_onload param="Cutoff"/></rootnode>)");
    ASSERT_FALSE(mController->mParts.mRegistry.Slots()[0].mActions.empty());
    // Heard once per load: a value set between loads is reset by the next one only.
    ASSERT_NO_FATAL_FAILURE(ExpectALoadResetsTheCutoff());
    Load("Lead");
    EXPECT_NEAR(Get("Cutoff"), 0.25, 1e-6);
}

TEST_P(SlotZeroStartTest, ALockOfTheStartThatRestoresAValueMarksThePresetEdited)
{
    StartWith(R"(<rootnode><preset_parameters_lock lock="Filter303_Resonance">
                   <param name="Cutoff"/></preset_parameters_lock></rootnode>)");
    ExpectARestoringLockMarksThePresetEdited();
}

TEST_P(SlotZeroStartTest, AReleaseWithoutTerminateLetsThePresetManagerGoBeforeTheActionsOfTheStart)
{
    StartWith(R"(<rootnode><param_reseter_onload param="Cutoff"/>
                   <local_preset_reseter path="none.xml" reset-enable-param="Filter303_Resonance">
                     <param name="Cutoff"/></local_preset_reseter></rootnode>)");
    ASSERT_EQ(mController->mParts.mRegistry.Slots()[0].mActions.size(), 2u);
    mController->release();
    mController = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Starts, SlotZeroStartTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("BusesFirst") : std::string("Whole");
});
} // namespace
