// The sound designer's controller: one task at a time with its hand-over to the observers, a task that
// throws, cancelling on destruction, and the validation of a pack over a real indexed library.
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::SoundDesignManager;
namespace fs = std::filesystem;

namespace
{
void EnsureMessageManager()
{
    static juce::MessageManager* manager = juce::MessageManager::getInstance();
    (void)manager;
}

struct Observer : ObserverSoundDesigner
{
    void OnPackLoaded() override { ++mPacks; }
    void OnTaskFinished(const int& tab) override { mTabs.push_back(tab); }
    int mPacks = 0;
    std::vector<int> mTabs;
};

class Manager : public IPresetManager
{
public:
    Manager() : IPresetManager(nullptr) {}
};

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

PresetData Good(const std::string& name)
{
    PresetData preset;
    PresetDataId& id = preset.mId;
    id.mName = name;
    id.mPackName = "Acid Lines";
    id.mInstrumentId = PresetCatalog::kProductId;
    id.mSoundDesigner = "Velmora";
    id.mIsFactory = true;
    id.mComment = "A round acid line with a slow filter sweep.";
    for (const auto& [type, subtypes] : PresetCatalog::PresetTypeTable(false))
        if (!subtypes.empty())
        {
            id.mType = type;
            id.mSubtype = subtypes.front();
            break;
        }
    const auto& category = *PresetCatalog::CharacteristicCategoryTable(false).begin();
    id.mCharacteristics[category.first] = {category.second.front()};
    return preset;
}

// A factory pack written as preset files and indexed by a real browser controller.
struct Library
{
    explicit Library(std::vector<PresetData> presets)
    {
        for (PresetData& preset : presets)
        {
            const fs::path path = dir.Path() / "Zorvek/Factory" / preset.mId.mPackName / preset.mId.mName;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << PresetArchive::Write(preset);
        }
        PresetBrowserControllerSeams seams;
        seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
        seams.resourcesFolder = (dir.Path() / "resources").string();
        auto browser = std::make_unique<PresetBrowserController>(nullptr, seams);
        browser->Open((dir.Path() / "db.db3").string(), {"Zorvek"});
        browser->Start(false);
        browser->WaitForDatabasePopulation();
        manager.SetPresetsFolder(dir.Path());
        manager.SetPresetBrowserController(std::move(browser));
    }
    fs::path File(const std::string& pack, const std::string& name) const
    {
        return dir.Path() / "Zorvek/Factory" / pack / name;
    }
    testkit::TempDir dir;
    Manager manager;
};
} // namespace

TEST(SoundDesignerTasks, OneTaskAtATimeAndItsEndReachesTheObserversOnTheNextTick)
{
    EnsureMessageManager();
    const int instrument = 87;
    SoundDesignerModeController controller(nullptr, instrument);
    Observer observer;
    controller.AddObserver(&observer);
    controller.mActiveTab = 2;

    std::atomic<bool> release {false};
    std::atomic<int> runs {0};
    controller.StartTask([&] { ++runs; WaitFor([&] { return release.load(); }); }, true);
    EXPECT_EQ(controller.GetTaskState(), Running);
    controller.StartTask([&] { runs += 10; }, true);
    EXPECT_EQ(controller.GetStatus().mText, "A task is running. Wait or cancel it");
    EXPECT_EQ(controller.GetStatus().mKind, Warning);
    release = true;
    ASSERT_TRUE(WaitFor([&] { return controller.GetTaskState() == Finished; }));
    controller.StartTask([&] { runs += 100; }, true);
    EXPECT_EQ(controller.GetTaskState(), Finished) << "nothing starts before the end was delivered";
    EXPECT_TRUE(observer.mTabs.empty());
    controller.DeliverFinishedTask();
    EXPECT_EQ(observer.mTabs, std::vector<int> {2});
    EXPECT_EQ(controller.GetTaskState(), Idle);
    EXPECT_EQ(runs.load(), 1);

    // A task that throws ends in red; the next one runs.
    controller.StartTask([] { throw std::runtime_error("The preset Browser Controller hasn't been created yet"); }, true);
    ASSERT_TRUE(WaitFor([&] { return controller.GetTaskState() == Finished; }));
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_EQ(controller.GetStatus().mText, "The preset Browser Controller hasn't been created yet");
    controller.DeliverFinishedTask();
    controller.StartTask([&] { ++runs; }, false);
    EXPECT_EQ(controller.GetTaskState(), Idle) << "the synchronous form ends idle";
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(observer.mTabs.size(), 3u);
}

TEST(SoundDesignerTasks, DestroyingTheControllerCancelsTheRunningTaskAndWaitsForIt)
{
    EnsureMessageManager();
    std::atomic<bool> stopped {false};
    {
        const int instrument = 87;
        SoundDesignerModeController controller(nullptr, instrument);
        controller.StartTask(
            [&] {
                WaitFor([&] { return controller.GetTaskState() == CancelRequested; });
                stopped = controller.GetTaskState() == CancelRequested;
            },
            true);
    }
    EXPECT_TRUE(stopped.load());
}

TEST(SoundDesignerValidation, APackIsValidatedIntoBothReportsAndAnUnreadableFileIsReported)
{
    EnsureMessageManager();
    PresetData careless = Good("Warm one");
    careless.mId.mComment = "warm";
    Library library({Good("Deep and Dark"), careless, Good("Broken")});
    std::ofstream(library.File("Acid Lines", "Broken"), std::ios::binary | std::ios::trunc) << "22 serialization::archive 10 0 7 garbage";

    const int instrument = 87;
    SoundDesignerModeController controller(&library.manager, instrument);
    Observer observer;
    controller.AddObserver(&observer);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    EXPECT_EQ(controller.GetStatus().mText, "Selected Pack Acid Lines");
    EXPECT_EQ(observer.mPacks, 1);
    EXPECT_EQ(controller.GetPackNames(), std::vector<std::string> {"Acid Lines"});

    controller.StartTask([&] { controller.ValidatePack(); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Acid Lines is not valid");
    EXPECT_DOUBLE_EQ(controller.GetProgress(), 1.0);
    const auto& errors = controller.mErrors.Issues();
    ASSERT_EQ(errors.count(43), 1u);
    EXPECT_NE(errors.at(43).front().mMessage.find("/Factory/Acid Lines/Broken"), std::string::npos);
    const auto& warnings = controller.mWarnings.Issues();
    for (const int code : {0, 1, 19})
    {
        ASSERT_EQ(warnings.count(code), 1u) << code;
        EXPECT_NE(warnings.at(code).front().mMessage.find("Warm one"), std::string::npos);
    }
    EXPECT_EQ(warnings.size(), 3u) << "the good preset gives nothing";
}

TEST(SoundDesignerValidation, ACancelStopsBetweenPresetsAndAMissingPackOrSourceSaysSo)
{
    EnsureMessageManager();
    Library library({Good("One"), Good("Two"), Good("Three")});
    struct Cancelling : SoundDesignerModeController
    {
        using SoundDesignerModeController::SoundDesignerModeController;
        void ValidateAdditionalRules(PresetValidationReport&, PresetValidationReport& warnings, PresetData& preset) override
        {
            warnings.AddBareIssue(99, preset.mId.mName);
            SetTaskState(CancelRequested);
        }
    };
    const int instrument = 87;
    Cancelling controller(&library.manager, instrument);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    controller.ValidatePack();
    EXPECT_EQ(controller.GetStatus().mText, "Validation cancelled");
    EXPECT_EQ(controller.mWarnings.Issues().at(99).size(), 1u) << "one preset, then the cancel";

    EXPECT_FALSE(controller.LoadPack("Nothing Here"));
    EXPECT_EQ(controller.GetStatus().mText, "No Preset in bank Nothing Here");
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_FALSE(controller.LoadPack("From Selection"));
    EXPECT_EQ(controller.mPackName, "Full Result List");

    const int other = 87;
    SoundDesignerModeController unattached(nullptr, other);
    EXPECT_THROW(unattached.LoadPack("Acid Lines"), std::runtime_error);
}
