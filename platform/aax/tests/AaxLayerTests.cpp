/*
 * Exercises the parameter model against a recording controller, and the controls chunk against
 * good and damaged records. The chunk tests share one two-parameter model class: an instance
 * writes its state through GetChunkSize and GetChunk, and SetChunk reads it into another instance
 * or back into the same one. The remaining tests cover change counting, packet posting, tapers and
 * displays.
 */
#include "platform/aax/AaxEffectParameters.h"
#include "platform/aax/AaxEntry.h"

#include "testkit/AaxChunkRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace
{
using ChunkBuffer = testkit::AaxChunkRecord;

class TwoParameters : public AAX_CEffectParameters
{
public:
    AAX_Result EffectInit() override
    {
        auto bypass = std::make_unique<AAX_CParameter>(
            "MasterBypassID", "Master Bypass", 0.0, std::make_unique<AAX_CBinaryTaperDelegate>(),
            std::make_unique<AAX_CBinaryDisplayDelegate>("bypass", "on"), true);
        mParameterManager.AddParameter(std::move(bypass));
        mParameterManager.AddParameter(std::make_unique<AAX_CParameter>(
            "0", "Cutoff", 0.25, std::make_unique<AAX_CLinearTaperDelegate>(0.0, 1.0, 0.0),
            std::make_unique<AAX_CNumberDisplayDelegate>(2, false), true));
        mPacketDispatcher.RegisterPacket("MasterBypassID", 0);
        return AAX_SUCCESS;
    }
};

class RecordingController : public AAX_IController
{
public:
    AAX_Result GetSampleRate(float* rate) const override { return *rate = 44100.0f, AAX_SUCCESS; }
    AAX_Result GetInputStemFormat(int32_t* f) const override { return *f = AAX_StemFormat::Stereo, AAX_SUCCESS; }
    AAX_Result GetOutputStemFormat(int32_t* f) const override { return *f = AAX_StemFormat::Stereo, AAX_SUCCESS; }
    AAX_Result SetSignalLatency(int32_t) override { return AAX_SUCCESS; }
    AAX_Result PostPacket(AAX_CFieldIndex port, const void* data, uint32_t size) override
    {
        // A packet that is not four bytes long is recorded as -1, which makes a wrong size show up
        // in the expected list.
        int32_t value = -1;
        if (size == sizeof value)
            std::memcpy(&value, data, sizeof value);
        packets.emplace_back(port, value);
        return AAX_SUCCESS;
    }
    AAX_Result PostParameterValue(const char* id, double value) override
    {
        posted[id] = value;
        return AAX_SUCCESS;
    }
    AAX_Result TouchParameter(const char*) override { return AAX_SUCCESS; }
    AAX_Result ReleaseParameter(const char*) override { return AAX_SUCCESS; }

    std::vector<std::pair<AAX_CFieldIndex, int32_t>> packets;
    std::map<std::string, double> posted;
};

ChunkBuffer TakeControlsChunk(const AAX_CEffectParameters& model)
{
    // The size query has to come first, because GetChunk refuses a chunk whose size was not asked
    // for. EXPECT is used here since the ASSERT macros need a function returning void.
    uint32_t size = 0;
    EXPECT_EQ(model.GetChunkSize(AAX_kControlsChunkID, &size), AAX_SUCCESS);
    ChunkBuffer buffer(size);
    EXPECT_EQ(model.GetChunk(AAX_kControlsChunkID, buffer.Chunk()), AAX_SUCCESS);
    return buffer;
}
} // namespace

TEST(AaxControlsChunk, RoundTripsEveryParameterAndNamesTheChunk)
{
    TwoParameters source;
    source.Initialize(nullptr);
    // Both values differ from the defaults, 0.25 and 0.0, so a SetChunk that does nothing would
    // fail the checks below.
    ASSERT_EQ(source.UpdateParameterNormalizedValue("0", 0.625, AAX_EUpdateSource::Parameter), AAX_SUCCESS);
    ASSERT_EQ(source.UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_EUpdateSource::Parameter), 0);
    ChunkBuffer buffer = TakeControlsChunk(source);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.Chunk()->fName), "Complete Controls State");
    EXPECT_EQ(buffer.Chunk()->fVersion, 1);
    EXPECT_TRUE(buffer.GuardIntact());

    TwoParameters target;
    target.Initialize(nullptr);
    ASSERT_EQ(target.SetChunk(AAX_kControlsChunkID, buffer.Chunk()), AAX_SUCCESS);
    double value = 0.0;
    target.GetParameterNormalizedValue("0", &value);
    EXPECT_EQ(value, 0.625);
    target.GetParameterNormalizedValue("MasterBypassID", &value);
    EXPECT_EQ(value, 1.0);
}

TEST(AaxControlsChunk, MalformedChunksAreRefusedWhole)
{
    TwoParameters model;
    model.Initialize(nullptr);
    const ChunkBuffer good = TakeControlsChunk(model);
    // A record is the 56-byte header, the data and 16 trailing bytes. A vector of 112 bytes would
    // therefore hold 40 bytes of data.
    const int32_t goodSize = good.bytes.size() - 16 - AAX_kChunkHeaderSize;

    struct Case
    {
        const char* what;
        std::function<void(std::vector<unsigned char>&, int32_t&)> damage;
    };
    // The first three cases alter only the declared size, the next two only the bytes, and the
    // last one both, so that size and bytes still agree there.
    const std::vector<Case> cases = {
        {"empty", [](auto&, int32_t& size) { size = 0; }},
        {"negative size", [](auto&, int32_t& size) { size = -5; }},
        {"truncated by one byte", [](auto&, int32_t& size) { --size; }},
        {"count far beyond the data",
         [](auto& data, int32_t&) {
             // The data starts with a four-byte count, followed by a two-byte id length at offset
             // 4. All bits set gives the same value in either byte order.
             const uint32_t n = 0xFFFFFFFF;
             std::memcpy(data.data(), &n, 4);
         }},
        {"id length past the end",
         [](auto& data, int32_t&) {
             const uint16_t n = 0xFFFF;
             std::memcpy(data.data() + 4, &n, 2);
         }},
        {"trailing garbage",
         [](auto& data, int32_t& size) {
             data.push_back(1);
             ++size;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The good chunk holds the default 0.25. Setting 0.9 first means that a chunk applied even
        // in part would show in the value read back.
        model.UpdateParameterNormalizedValue("0", 0.9, AAX_EUpdateSource::Parameter);
        std::vector<unsigned char> data(good.bytes.begin() + AAX_kChunkHeaderSize, good.bytes.end() - 16);
        int32_t size = goodSize;
        c.damage(data, size);
        ChunkBuffer bad(data.size());
        std::memcpy(bad.Chunk()->fData, data.data(), data.size());
        bad.Chunk()->fSize = size;
        EXPECT_EQ(model.SetChunk(AAX_kControlsChunkID, bad.Chunk()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
        double value = 0.0;
        model.GetParameterNormalizedValue("0", &value);
        EXPECT_EQ(value, 0.9);
    }
}

TEST(AaxControlsChunk, GetChunkNeedsAFreshSizeQuery)
{
    TwoParameters model;
    model.Initialize(nullptr);
    ChunkBuffer buffer(64);
    EXPECT_EQ(model.GetChunk(AAX_kControlsChunkID, buffer.Chunk()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    uint32_t size = 0;
    EXPECT_EQ(model.GetChunkSize(AAX_FourCC("T303"), &size), AAX_ERROR_INVALID_CHUNK_ID);
    // Starts at 1 so that the final check proves the failed call wrote a zero.
    AAX_CTypeID id = 1;
    EXPECT_EQ(model.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
}

TEST(AaxEffectParameters, UpdatesCountChangesPostPacketsAndRefuseUnknownIds)
{
    RecordingController controller;
    TwoParameters model;
    model.Initialize(&controller);
    EXPECT_EQ(model.UpdateParameterNormalizedValue("nope", 0.5, AAX_EUpdateSource::Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
    model.GenerateCoefficients();
    model.UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_EUpdateSource::Parameter);
    model.UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_EUpdateSource::Parameter);
    // Of the two updates to 1.0 only the first changes anything, and neither Initialize nor the
    // refused id counts.
    EXPECT_EQ(model.ChangeCounter(), 1);
    model.GenerateCoefficients();
    model.GenerateCoefficients();
    // The first GenerateCoefficients posts the initial 0. Of the two after the updates, one posts
    // 1 and the other finds nothing new to send.
    EXPECT_EQ(controller.packets, (std::vector<std::pair<AAX_CFieldIndex, int32_t>> {{0, 0}, {0, 1}}));

    // Plug-in side edits go to the host, which answers them.
    EXPECT_EQ(model.SetParameterNormalizedValue("0", 0.75), AAX_SUCCESS);
    EXPECT_EQ(controller.posted.at("0"), 0.75);
}

TEST(AaxParameter, TapersAndDisplays)
{
    const AAX_CNumberDisplayDelegate number(2, false);
    // 0.125 is exact in binary and lies midway between 0.12 and 0.13; the tie goes to the even
    // digit.
    EXPECT_EQ(number.ValueToString(0.125), "0.12");
    EXPECT_EQ(number.ValueToString(1.0), "1.00");
    const AAX_CBinaryDisplayDelegate binary("bypass", "on");
    EXPECT_EQ(binary.ValueToString(0.0), "bypass");
    EXPECT_EQ(binary.ValueToString(1.0), "on");
    EXPECT_EQ(AAX_CLinearTaperDelegate(0.0, 1.0, 0.0).NormalizedToReal(0.3333), 0.3333);
    // The default 2.0 is clamped to 1.0, so setting 1.0 again is no change, while NaN becomes 0.0
    // and is one. The null delegates are not touched, as only the normalised value is read.
    AAX_CParameter p("0", "x", 2.0, nullptr, nullptr, true);
    EXPECT_EQ(p.GetNormalizedValue(), 1.0);
    EXPECT_FALSE(p.SetNormalizedValue(1.0));
    EXPECT_TRUE(p.SetNormalizedValue(std::nan("")));
    EXPECT_EQ(p.GetNormalizedValue(), 0.0);
}
