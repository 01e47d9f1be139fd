// Reading an instrument's parameter file and setting a part slot up for an instrument.
#include "ControllerTestHost.h"

#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "platform/KnownFolders.h"
#include "testkit/LogCapture.h"
#include "testkit/PresetManagerLinkStub.h"
#include "testkit/ScopedEnv.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

using namespace WrapperLib;

namespace
{
// The one catalogued instrument besides the product's own.
constexpr int32_t kPartInstrument = JuceVelmoraLib::InstrumentCatalog::MultiHostId;
constexpr uint32_t kPresetAndMidi = ParamFlags::SavedInPreset | ParamFlags::MidiAssignable;

std::string FileName()
{
    return JuceVelmoraLib::InstrumentCatalog::GetResourceName(kPartInstrument) + ".xml";
}

// Every parameter is saved in presets and MIDI-assignable.
void ReadParam(ContentLoader&, const xml_tools::Node& element, ContentLoader::Constants&,
               ContentLoader::ParametersParsingHelper& helper, const BlockContext*)
{
    ParamDescriptor d;
    d.mName = xml_tools::GetRequiredAttribute(&element, "name");
    d.mFlags = kPresetAndMidi;
    helper.InsertDescriptor(std::move(d));
}

ContentLoader::ElementReaders Readers()
{
    ContentLoader::ElementReaders readers;
    readers.readParam = &ReadParam;
    return readers;
}

std::string ValidFile()
{
    return std::string("<rootnode version=\"") + ProductInfo::kShortVersion + "\">" +
           R"(<processor instance="PartEngine" libname="Part" libpath="." libpath64="Engines"/>
              <vst><param name="Drive"/><param name="Tone"/></vst><internal><param name="Hidden"/></internal>
              </rootnode>)";
}

class CountingController : public ctltest::TestController
{
public:
    std::unique_ptr<ContentLoader> CreateContentLoader(int32_t instrumentId, int32_t option,
                                                       const std::vector<std::string>& names) override
    {
        ++mLoaders;
        auto loader = BaseController::CreateContentLoader(instrumentId, option, names);
        loader->SetElementReaders(Readers());
        return loader;
    }
    int mLoaders = 0;
};

class SlotInstrumentSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        mController = new CountingController();
        UseFolder(mDir);
    }

    void TearDown() override
    {
        mController->release();
        ctltest::PumpMessages();
    }

    // The instrument's files sit in a "resources" folder of their own.
    static void UseFolder(const testkit::TempDir& dir)
    {
        Velmora::Resources::GetInstance()->SetResourcesFolder(Resources(dir));
    }
    static std::string Resources(const testkit::TempDir& dir) { return dir.Path().string() + "/resources/"; }
    static void WriteParamFile(const testkit::TempDir& dir, const std::string& content)
    {
        dir.Write("resources/" + FileName(), content);
    }

    std::string PathIn(const testkit::TempDir& dir) const { return Resources(dir) + FileName(); }

    const InstrumentParamDesc& Desc()
    {
        return InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kPartInstrument);
    }

    // Destroyed last, after the controller went.
    ctltest::ScopedInstrumentDescription mDescription {kPartInstrument};
    testkit::LogCapture mLog {"param debug\ndescription debug\n"};
    testkit::TempDir mDir;
    CountingController* mController = nullptr;
};
} // namespace

TEST_F(SlotInstrumentSetupTest, ParamFileIsFoundReadAndJudged)
{
    struct Case
    {
        const char* label;
        std::optional<std::string> content;
        bool parsed;
        bool pathGiven;
    };
    const Case cases[] = {
        {"no file", std::nullopt, false, false},
        {"readable file", ValidFile(), true, true},
        {"unreadable file", std::string("<rootnode><vst></rootnode>"), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        testkit::TempDir dir;
        if (c.content)
            WriteParamFile(dir, *c.content);
        UseFolder(dir);
        mLog.Clear();
        mController->mLoaders = 0;

        const auto [parsed, path] = mController->GetSlotLifecycle().ParseParamFile(kPartInstrument);
        EXPECT_EQ(parsed, c.parsed);
        EXPECT_EQ(path, c.pathGiven ? PathIn(dir) : std::string());
        EXPECT_EQ(mController->mLoaders, c.pathGiven ? 1 : 0);
        EXPECT_EQ(Velmora::Resources::GetInstance()->GetResourcesFolder(), Resources(dir));
        const std::string error = "The parameter file '" + PathIn(dir) + "' has not been parsed correctly";
        EXPECT_EQ(mLog.Contains(error), c.pathGiven && !c.parsed);
        if (!c.parsed)
            continue;

        // The instrument's parameters are no longer MIDI-assignable; their other flags stay.
        ASSERT_EQ(Desc().mVstParamDescriptors.size(), 2u);
        ASSERT_EQ(Desc().mInternalParamDescriptors.size(), 1u);
        for (const auto* list : {&Desc().mVstParamDescriptors, &Desc().mInternalParamDescriptors})
            for (const ParamDescriptor& d : *list)
                EXPECT_EQ(d.mFlags, ParamFlags::SavedInPreset) << d.mName;
    }
}

// The file was read by another instance: the answer comes from the table of read files.
TEST_F(SlotInstrumentSetupTest, FileReadByAnotherInstanceIsNotReadAgain)
{
    WriteParamFile(mDir, ValidFile());
    ASSERT_EQ(mController->GetSlotLifecycle().ParseParamFile(kPartInstrument), std::make_pair(true, PathIn(mDir)));

    auto* other = new CountingController();
    UseFolder(mDir);
    EXPECT_EQ(other->GetSlotLifecycle().ParseParamFile(kPartInstrument), std::make_pair(true, PathIn(mDir)));
    EXPECT_EQ(other->mLoaders, 0);
    other->release();
}

TEST_F(SlotInstrumentSetupTest, PartSlotTakesTheInstrumentAndGivesItBack)
{
    WriteParamFile(mDir, ValidFile());
    SlotRecord& record = mController->GetSlotRecord(2, false);
    testkit::TempDir data;
    const testkit::ScopedEnv programData("ZORVEK_PROGRAMDATA", data.Path().string());

    mController->GetSlotLifecycle().LoadProcessorDescriptors(2, kPartInstrument, false);
    EXPECT_EQ(record.mInstrumentId, kPartInstrument);
    EXPECT_EQ(record.mVstParameters.size(), 2u);
    EXPECT_EQ(record.mInternalParameters.size(), 1u);
    // Without a folder of its own the instrument is given one under the user's data folder, never a "tmp"
    // beside its resources, nor the main instrument's preferences file.
    const std::string own = platform::ProgramDataFolder() + "/Velmora/" +
                            JuceVelmoraLib::InstrumentCatalog::GetResourceName(kPartInstrument);
    EXPECT_FALSE(std::filesystem::exists(mDir.Path() / "tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(own + "/tmp"));
    EXPECT_EQ(record.mPreferences.GetPrefFilePath(), own + "/tmp/plugin.pref.xml");
    EXPECT_NE(record.mPreferences.GetPrefFilePath(),
              mController->GetSlotRecord(0, false).mPreferences.GetPrefFilePath());
    EXPECT_EQ(Velmora::Resources::GetInstance()->GetResourcesFolder(), Resources(mDir));

    // The same instrument again: nothing is read or rebuilt.
    VstParam* drive = record.mVstParameters.front().get();
    mController->GetSlotLifecycle().LoadProcessorDescriptors(2, kPartInstrument, false);
    EXPECT_EQ(record.mVstParameters.front().get(), drive);

    mController->GetSlotLifecycle().LoadProcessorDescriptors(2, 0, false);
    EXPECT_EQ(record.mInstrumentId, 0);
    EXPECT_TRUE(record.mVstParameters.empty());
    EXPECT_TRUE(record.mInternalParameters.empty());
    EXPECT_TRUE(record.mActions.empty());
    EXPECT_EQ(record.mSamplesManager, nullptr);
}

TEST_F(SlotInstrumentSetupTest, UnreadableFileLeavesThePartSlotWithoutInstrument)
{
    WriteParamFile(mDir, "<rootnode><vst></rootnode>");
    mController->GetSlotLifecycle().LoadProcessorDescriptors(1, kPartInstrument, true);
    const SlotRecord& record = mController->GetSlotRecord(1, true);
    EXPECT_EQ(record.mInstrumentId, 0);
    EXPECT_TRUE(record.mVstParameters.empty());
    EXPECT_EQ(mController->GetSlotRecord(1, false).mInstrumentId, 0);
    EXPECT_TRUE(mLog.Contains("has not been parsed correctly"));
}

// A two- and a three-part load ask for the parts' processor again and again: that none is named for the
// instrument is logged once at most.
TEST_F(SlotInstrumentSetupTest, AProcessorNotFoundForTheInstrumentIsLoggedOnceForManyParts)
{
    WriteParamFile(mDir, ValidFile());
    const testkit::TempDir data;
    const testkit::ScopedEnv programData("ZORVEK_PROGRAMDATA", data.Path().string());
    for (const uint32_t slot : {1u, 2u, 1u, 2u, 3u})
    {
        mController->GetSlotLifecycle().LoadProcessorDescriptors(slot, kPartInstrument, false);
        mController->GetSlotLifecycle().LoadProcessorDescriptors(slot, 0, false);
    }
    int told = 0;
    for (const testkit::LoggedLine& line : mLog.Lines())
        told += line.message.find("has not been found in any libpath xml tags") != std::string::npos ? 1 : 0;
    EXPECT_LE(told, 1);
}

// An instrument with a folder of its own under the shared data folder keeps its preferences there.
TEST_F(SlotInstrumentSetupTest, PreferencesGoToTheInstrumentsOwnFolderWhenItHasOne)
{
    WriteParamFile(mDir, ValidFile());
    testkit::TempDir data;
    const std::string own = data.Path().string() + "/Velmora/" +
                            JuceVelmoraLib::InstrumentCatalog::GetResourceName(kPartInstrument);
    std::filesystem::create_directories(own);
    const testkit::ScopedEnv programData("ZORVEK_PROGRAMDATA", data.Path().string());

    mController->GetSlotLifecycle().LoadProcessorDescriptors(1, kPartInstrument, false);
    EXPECT_EQ(mController->GetSlotRecord(1, false).mPreferences.GetPrefFilePath(), own + "/tmp/plugin.pref.xml");
    EXPECT_FALSE(std::filesystem::exists(mDir.Path() / "tmp"));
}

namespace
{
class NoAction : public IParamAction
{
public:
    void ParamChangedNotification(ParamId, const ParamValue&, int) override {}
};

struct RemovingPresetManager : presetlinktest::PresetManagerLinkStub
{
    void RemovePartFromCurrentPreset(unsigned part) override { mRemoved.push_back(part); }
    JuceVelmoraLib::PresetDataId* GetCurrentPresetIdentity() override { return &mIdentity; }
    std::vector<unsigned> mRemoved;
    JuceVelmoraLib::PresetDataId mIdentity;
};
} // namespace

// Leaving an instrument: its part leaves the current preset and the actions prepared in the shadow slot
// take the place of the slot's own.
TEST_F(SlotInstrumentSetupTest, ReleasingASlotHandsItTheShadowsActions)
{
    RemovingPresetManager presets;
    mController->SetPresetManagerLink(&presets);
    SlotRecord& live = mController->GetSlotRecord(2, false);
    SlotRecord& shadow = mController->GetSlotRecord(2, true);
    live.mActions.push_back(std::make_unique<NoAction>());
    auto prepared = std::make_unique<NoAction>();
    IParamAction* preparedAction = prepared.get();
    shadow.mActions.push_back(std::move(prepared));

    mController->GetSlotLifecycle().ReleaseSlotObjects(2);
    ASSERT_EQ(live.mActions.size(), 1u);
    EXPECT_EQ(live.mActions.front().get(), preparedAction);
    EXPECT_TRUE(shadow.mActions.empty());
    EXPECT_EQ(presets.mRemoved, std::vector<unsigned>({2}));

    // Taking an instrument away from the normal slot releases it the same way.
    WriteParamFile(mDir, ValidFile());
    mController->GetSlotLifecycle().LoadProcessorDescriptors(2, kPartInstrument, false);
    presets.mRemoved.clear();
    mController->GetSlotLifecycle().LoadProcessorDescriptors(2, 0, false);
    EXPECT_EQ(presets.mRemoved, std::vector<unsigned>({2}));
    mController->SetPresetManagerLink(nullptr);
}

// An instrument read for the normal slot is kept in the current preset's mark, unless that preset came back
// with the host's state and was then made a two-part multi; taking the instrument away keeps nothing.
TEST_F(SlotInstrumentSetupTest, TheCurrentPresetIsMarkedWithWhetherTheSlotKeepsItsInstrument)
{
    struct Case
    {
        const char* label;
        bool restored;
        int32_t presetInstrument;
        bool converted;
        bool twoParts;
        bool keep;
    };
    const Case cases[] = {
        {"a plain preset", false, 87, false, false, true},
        {"restored, made a two-part multi", true, 60, true, true, false},
        {"the same, multi instrument 1", true, 1, true, true, false},
        {"not restored", false, 60, true, true, true},
        {"restored, one part only", true, 60, true, false, true},
        {"restored, of another instrument", true, 87, true, true, true},
    };
    WriteParamFile(mDir, ValidFile());
    const testkit::TempDir data;
    const testkit::ScopedEnv programData("ZORVEK_PROGRAMDATA", data.Path().string());
    RemovingPresetManager presets;
    mController->SetPresetManagerLink(&presets);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        presets.mIdentity = {};
        if (c.restored)
            presets.mIdentity.MarkRestoredFromState();
        presets.mIdentity.mInstrumentId = c.presetInstrument;
        presets.mIdentity.mRuntimeFlag2 = c.converted;
        presets.mIdentity.mRuntimeFlag3 = c.twoParts;
        presets.mIdentity.mKeepFlag = !c.keep;
        mController->GetSlotLifecycle().LoadProcessorDescriptors(2, kPartInstrument, false);
        EXPECT_EQ(presets.mIdentity.mKeepFlag, c.keep);

        presets.mIdentity.mKeepFlag = true;
        mController->GetSlotLifecycle().LoadProcessorDescriptors(2, 0, false);
        EXPECT_FALSE(presets.mIdentity.mKeepFlag);
    }
    mController->SetPresetManagerLink(nullptr);
}
