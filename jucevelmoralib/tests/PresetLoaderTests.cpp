// Step 1 of a preset load: missing files, part unloads, version checks, conversions, the load-in-progress
// flag on refusals and the last-open stamp posted to the message thread.
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "testkit/BrowserControllerStub.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

namespace juce
{
// JUCE's public headers don't declare this function, so it is repeated here, and the signature
// must stay the same as JUCE's to link. It lets the last test deliver posted messages by hand
// instead of running a message loop.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

// Keeps a reference to a vector owned by the test rather than its own copy, so the stamps can
// still be read after the manager and this browser are destroyed. The vector must outlive them.
class StampingBrowser : public browsertest::BrowserControllerStub
{
public:
    explicit StampingBrowser(std::vector<std::string>& stamps) : mStamps(stamps) {}
    void OnPresetFileOpened(const std::string& path) override { mStamps.push_back(path); }
    std::vector<std::string>& mStamps;
};

// Wires a real PresetLoader to a recording browser, without the rest of the product. The loader
// gets a plain pointer back to this manager, which holds it, and the manager takes ownership of
// the browser.
class LoaderManager : public IPresetManager
{
public:
    explicit LoaderManager(std::vector<std::string>& stamps) : IPresetManager(nullptr)
    {
        mPresetLoader = std::make_unique<PresetLoader>(this);
        SetPresetBrowserController(std::make_unique<StampingBrowser>(stamps));
    }
    // Notes the part of each announced load, so a test can count the calls.
    void OnBeforePresetLoad(uint32_t part) override { undoParts.push_back(part); }
    PresetLoader& Loader() { return *GetPresetLoader(); }
    std::vector<uint32_t> undoParts;
};

class PresetLoaderTest : public ::testing::Test
{
protected:
    // Writes a preset file named after the preset, with no extension, and returns its path. The
    // single parameter, Cutoff at 0.25, lets a test tell whether the content was really read.
    fs::path Write(const std::string& name, const std::string& version, int32_t instrument = 87, int32_t playlist = 0)
    {
        PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = "Bank";
        record.mId.mInstrumentId = instrument;
        record.mId.mInstrumentVersion = version;
        record.mId.mPlaylistPreset = playlist;
        record.mParamValues["Cutoff"] = 0.25f;
        const fs::path path = mDir.Path() / name;
        // EXPECT and not ASSERT, because the fatal form can't be used in a function that returns a
        // value.
        EXPECT_TRUE(PresetData::WritePresetFile(path, record));
        return path;
    }

    // Runs the first step alone, with the instrument of the request defaulting to the one Write
    // stores, so by default file and host agree and no conversion is called for.
    int Init(const fs::path& path, PresetData& out, uint32_t part = 0, int32_t instrument = 87)
    {
        PresetLoadRequest request;
        request.mPath = path;
        request.mPart = part;
        request.mInstrumentId = instrument;
        return mManager.Loader().InitPresetToLoad(request, out, true);
    }

    testkit::TempDir mDir;
    // Must stay above mManager, whose browser holds a reference to it: members are built in this
    // order and destroyed in reverse.
    std::vector<std::string> mStamps;
    LoaderManager mManager {mStamps};
};

TEST_F(PresetLoaderTest, RefusedRequestsLowerTheLoadFlagAndAnswerTheirCodes)
{
    const int current = 1; // the product's catalogue version
    fs::create_directories(mDir.Path() / "Folder");
    struct Case
    {
        std::string label;
        fs::path path;
        int code;
    };
    // The number before the first dot decides. With 1 as the current version, "2.0.1" is refused
    // and "1.9" loads; "7" loads too, as it has no dot, while ".5" and a number too large for 32
    // bits are refused. For the unknown instrument 106, major 1 is already too new and major 0
    // still loads.
    const std::vector<Case> cases = {
        {"missing", mDir.Path() / "Missing", PresetLoader::kResultFailed},
        {"folder", mDir.Path() / "Folder", PresetLoader::kResultNotApplied},
        {"newer major", Write("Newer", std::to_string(current + 1) + ".0.1"), PresetLoader::kResultNotApplied},
        {"same major", Write("Same", std::to_string(current) + ".9"), PresetLoader::kResultOk},
        {"no dot", Write("NoDot", "7"), PresetLoader::kResultOk},
        {"empty", Write("Empty", ""), PresetLoader::kResultOk},
        {"leading dot", Write("Dot", ".5"), PresetLoader::kResultNotApplied},
        {"huge", Write("Huge", "99999999999999.1"), PresetLoader::kResultNotApplied},
        {"unknown instrument", Write("Unknown", "1.0", 106), PresetLoader::kResultNotApplied},
        {"unknown instrument zero", Write("UnknownZero", "0.3", 106), PresetLoader::kResultOk},
    };
    for (const Case& c : cases)
    {
        PresetData out;
        // A marker that tells the two kinds of refusal apart: a missing file leaves the caller's
        // record as it was, while a preset that is not applied comes back with an empty name.
        out.mId.mName = "Keep";
        EXPECT_EQ(Init(c.path, out), c.code) << c.label;
        // The flag is tested for refusals alone; for kResultOk the condition is false whatever the
        // flag says. A flag left up after a refusal would make the loader look busy with a load
        // that isn't coming.
        EXPECT_FALSE(mManager.Loader().IsLoadInProgress() && c.code != PresetLoader::kResultOk) << c.label;
        EXPECT_EQ(mManager.Loader().GetCurrentRequestPath(), c.path) << c.label;
        if (c.code == PresetLoader::kResultFailed)
            EXPECT_EQ(out.mId.mName, "Keep") << c.label;
        else if (c.code == PresetLoader::kResultNotApplied)
            EXPECT_TRUE(out.mId.mName.empty()) << c.label;
        else
            EXPECT_FLOAT_EQ(out.mParamValues["Cutoff"], 0.25f) << c.label;
    }
    // The hook runs once per request, before the outcome is known, so refused and missing files
    // count as well.
    EXPECT_EQ(mManager.undoParts.size(), cases.size());
}

// The same missing file that gives kResultFailed for part 0 is a valid request for part 2 of a
// multi: it means unloading that part. The answer is a new record called "Tmp" in multi mode.
TEST_F(PresetLoaderTest, APartRequestWithoutAFileEmptiesThatPart)
{
    PresetData& current = mManager.GetCurrentPresetForEdit();
    current.mId.mInstrumentId = 60;
    current.mId.mMode = PresetDataId::eMode_Multi;
    current.mChildren.resize(2);
    current.mChildren[0].mName = "One";
    current.mChildren[0].mInstrumentId = 87;
    current.mChildren[1].mName = "Two";
    current.mChildren[1].mInstrumentId = 87;
    current.mChildrenOfChildren.resize(2);
    PresetData out;
    EXPECT_EQ(Init(mDir.Path() / "None", out, 2, 60), PresetLoader::kResultOk);
    EXPECT_EQ(out.mId.mName, "Tmp");
    EXPECT_EQ(out.mId.mMode, PresetDataId::eMode_Multi);
    EXPECT_TRUE(mManager.IsModified());
    EXPECT_TRUE(mManager.GetCurrentPreset().mId.mName.empty()) << "the current preset itself is untouched";
}

// Host 60 asks for a file stored for instrument 87. The result takes a multi instrument id and
// holds the original preset as child 0, while its mode stays single, so the id and the mode must
// be read separately.
TEST_F(PresetLoaderTest, ASinglePresetPlayedByTheMultiHostBecomesItsFirstPart)
{
    PresetData out;
    ASSERT_EQ(Init(Write("Single", "1.0"), out, 0, 60), PresetLoader::kResultOk);
    EXPECT_TRUE(IsMultiInstrumentId(out.mId.mInstrumentId));
    ASSERT_FALSE(out.mChildren.empty());
    EXPECT_EQ(out.mChildren[0].mName, "Single");
    EXPECT_EQ(out.mId.mMode, PresetDataId::eMode_Single);
}

// A playlist preset of the multi host whose first part is another instrument is refused with the loader's
// source position and the catalogue name of that instrument.
TEST_F(PresetLoaderTest, APlaylistPresetOfAnotherInstrumentIsRefusedWithItsName)
{
    const int32_t other = 12;
    PresetData record;
    record.mId.mName = "Other";
    record.mId.mPackName = "Bank";
    record.mId.mInstrumentId = other;
    record.mParamValues["Cutoff"] = 0.25f;
    // Moves the preset into the first slot of a multi record, so that the child carries instrument
    // 12 while the outer id becomes the host's. The playlist mark is set afterwards, on the
    // converted record.
    ASSERT_TRUE(record.ConvertPresetToTonariumSlot(1, PresetDataId::eMode_Single));
    record.mId.mPlaylistPreset = 1;
    const fs::path path = mDir.Path() / "Other";
    ASSERT_TRUE(PresetData::WritePresetFile(path, record));
    testkit::LogCapture log("preset debug\n");
    PresetData out;
    EXPECT_EQ(Init(path, out), PresetLoader::kResultNotApplied);
    const auto lines = log.Starting("PresetLoader.cpp:");
    ASSERT_EQ(lines.size(), 1u);
    // Only the end of the message is compared. The part between the file name and this text is the
    // source position, which shifts with edits to the loader.
    const std::string tail = " [InitPresetToLoad] Preset converted coming from instrument " +
                             InstrumentCatalog::Get(static_cast<uint32_t>(other)).name;
    EXPECT_TRUE(lines[0].message.ends_with(tail)) << lines[0].message;
}

TEST_F(PresetLoaderTest, TheLastOpenStampReachesOnlyALiveBrowser)
{
    PresetData out;
    const fs::path file = Write("Stamped", "1.0");
    // Without a message loop the stamp is given at once.
    ASSERT_EQ(Init(file, out), PresetLoader::kResultOk);
    EXPECT_EQ(mStamps, std::vector<std::string>({file.generic_string()}));

    // From here on JUCE has a message thread, namely this one, so a call from another thread can
    // post its stamp. The check above needs the state before this line.
    const juce::ScopedJuceInitialiser_GUI toolkit;
    // From a worker it is posted; a loader gone before the message runs gives nothing.
    std::vector<std::string> lateStamps;
    // Held by pointer so the second pass can destroy it between the posting and the delivery of
    // the message.
    auto manager = std::make_unique<LoaderManager>(lateStamps);
    for (int i = 0; i < 2; ++i)
    {
        std::thread worker([&] {
            PresetData record;
            PresetLoadRequest request;
            request.mPath = file;
            request.mInstrumentId = 87;
            manager->Loader().InitPresetToLoad(request, record, false);
        });
        // Joined before any check, so the worker no longer touches the manager or the stamps and
        // the count shows what happened before delivery.
        worker.join();
        EXPECT_EQ(lateStamps.size(), i == 0 ? 0u : 1u) << "posted, not given at once";
        if (i == 1)
            manager.reset();
        // Stops when the queue is empty and after 100 messages at the latest, so the test can't
        // hang. In the first pass the stamp arrives here and the count goes from 0 to 1; in the
        // second the manager is gone, and the message must leave it at 1.
        for (int n = 0; n < 100 && juce::dispatchNextMessageOnSystemQueue(true); ++n)
        {
        }
        EXPECT_EQ(lateStamps.size(), 1u) << i;
    }
}
} // namespace
