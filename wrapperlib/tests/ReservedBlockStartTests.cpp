#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/ReservedParameters.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace WrapperLib;

namespace
{
const std::string kMandatory = R"(<param name="VST3_PitchBend"/><param name="VST3_AfterTouch"/>
    <param name="VST3_CtrlAllNotesOff"/><param name="VST3_CtrlAllSoundsOff"/>)";

class ReservedBlockStartTest : public ::testing::Test
{
protected:
    void SetUp() override { ProcessorDescriptors::Destroy(); }
    void TearDown() override { ProcessorDescriptors::Destroy(); }

    void Read(const std::string& vst, const std::string& internal, bool primary, const std::string& rootAttributes)
    {
        static std::atomic<int32_t> nextId {34000};
        // A secondary description finds its processor among those of the primary one read before it.
        if (primary)
            ProcessorDescriptors::Destroy();
        const std::string text = "<rootnode version=\"1.0.0\" " + rootAttributes +
                                 R"(><processor instance="Zorvek" libname="Synth" libpath="." libpath64="E"/>)" +
                                 "<vst>" + vst + "</vst><internal>" + internal + "</internal></rootnode>";
        const std::string path = mDir.Write("d" + std::to_string(mCount++) + ".xml", text).string();
        mId = nextId++;
        mLoader = std::make_unique<ContentLoader>(mId, primary, std::vector<std::string> {});
        ASSERT_EQ(mLoader->Load(path, "Host"), ContentLoader::Loaded);
    }

    InstrumentParamDesc& Desc() { return InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(mId); }
    uint32_t IndexOf(const std::string& name) { return Desc().FindParamIndexByName(name).value(); }

    testkit::LogCapture mLog {"description debug\n"};
    testkit::TempDir mDir;
    int mCount = 0;
    int32_t mId = 0;
    std::unique_ptr<ContentLoader> mLoader;
};

std::vector<std::string> NamesFrom(const std::vector<ParamDescriptor>& list, size_t first)
{
    std::vector<std::string> names;
    for (size_t i = first; i < list.size(); ++i)
        names.push_back(list[i].mName);
    return names;
}
} // namespace

// Without the mapping parameters fewer internal ones are appended, and a declared "CPU" is not appended at all:
// a window of the last 63 internal parameters would take declared ones for reserved ones.
TEST_F(ReservedBlockStartTest, ReservedBlocksStartWhereTheReaderBeganAppending)
{
    Read(kMandatory + R"(<param name="Cutoff"/>)", R"(<param name="STATE"/><param name="Nope"/><param name="CPU"/>)",
         true, "tonarium_params=\"0\"");
    InstrumentParamDesc& desc = Desc();

    const uint32_t nope = IndexOf("Nope");
    const uint32_t cpu = IndexOf("CPU");
    EXPECT_EQ(desc.mFirstReservedInternalIndex, (cpu & ~kInternalParamBit) + 1);
    EXPECT_FALSE(desc.IsReservedParamIndex(nope));
    EXPECT_FALSE(desc.IsReservedParamIndex(cpu));
    EXPECT_GE(static_cast<int64_t>(nope & ~kInternalParamBit),
              static_cast<int64_t>(desc.mInternalParamDescriptors.size()) - 63)
        << "a window of the last 63 would take it for a reserved one";
    for (const char* name :
         {"MIDI Channel", "GUI Visible", "PolyLimiter", "PolyBudget", "PolyMaxAllowedCPU", "GlobalInputMidiChannel"})
        EXPECT_TRUE(desc.IsReservedParamIndex(IndexOf(name))) << name;

    EXPECT_EQ(desc.mFirstReservedVstIndex, IndexOf("VST_ProgramChange_0"));
    EXPECT_FALSE(desc.IsReservedParamIndex(IndexOf("Cutoff")));
    for (const char* name :
         {"VST_ProgramChange_0", "HardwareBackControl", "MPE_GlobalBrightness", "MIDI CC helper 129 [16]"})
        EXPECT_TRUE(desc.IsReservedParamIndex(IndexOf(name))) << name;
}

TEST_F(ReservedBlockStartTest, AppendedNameListsAreWhatTheReaderAppends)
{
    struct Case
    {
        bool primary;
        const char* rootAttributes;
        bool tonarium;
    };
    for (const Case& c : {Case {true, "", true}, Case {true, "tonarium_params=\"0\"", false}, Case {false, "", true}})
    {
        SCOPED_TRACE(std::string(c.primary ? "primary " : "secondary ") + c.rootAttributes);
        Read(kMandatory, R"(<param name="STATE"/>)", c.primary, c.rootAttributes);
        const InstrumentParamDesc& desc = Desc();
        EXPECT_EQ(NamesFrom(desc.mVstParamDescriptors, desc.mFirstReservedVstIndex),
                  ReservedParameters::AppendedVstParameterNames(c.primary));
        EXPECT_EQ(NamesFrom(desc.mInternalParamDescriptors, desc.mFirstReservedInternalIndex),
                  ReservedParameters::AppendedInternalParameterNames(c.tonarium));
    }
}

TEST_F(ReservedBlockStartTest, NothingIsReservedBeforeTheReaderAppends)
{
    InstrumentParamDesc desc;
    EXPECT_FALSE(desc.IsReservedParamIndex(0));
    EXPECT_FALSE(desc.IsReservedParamIndex(kInternalParamBit));
    EXPECT_FALSE(desc.IsReservedParamIndex(0x7FFFFFFEu));
}
