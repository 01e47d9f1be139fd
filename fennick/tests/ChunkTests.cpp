/*
 * Checks how the model saves and restores its two chunks: the control values and the hosted
 * plug-in's opaque state. Most cases write a chunk from one rig and read it into a fresh one, so
 * what arrives can only have come through the chunk. Others feed in malformed sizes or change the
 * state between the size query and the write, and expect an error with nothing altered. The
 * backend behind each rig exposes its state and queued changes for inspection.
 */
#include "fennick/tests/ModelRig.h"

#include "testkit/AaxChunkRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr AAX_CTypeID kT303 = AAX_FourCC("T303");
constexpr AAX_CTypeID kElck = AAX_FourCC("elck");

using ChunkBuffer = testkit::AaxChunkRecord;

// Follows the order a caller must keep: ask for the size, allocate that much, then fetch. It uses
// EXPECT because gtest's ASSERT macros need a function returning void.
ChunkBuffer TakeChunk(Fennick_Parameters& model, AAX_CTypeID id)
{
    uint32_t size = 0;
    EXPECT_EQ(model.GetChunkSize(id, &size), AAX_SUCCESS);
    ChunkBuffer buffer(size);
    EXPECT_EQ(model.GetChunk(id, buffer.Chunk()), AAX_SUCCESS);
    EXPECT_TRUE(buffer.GuardIntact());
    return buffer;
}
} // namespace

TEST(FennickChunks, ListsTheControlsAndTheHostedStateChunks)
{
    ModelRig rig;
    int32_t count = 0;
    rig.model->GetNumberOfChunks(&count);
    EXPECT_EQ(count, 2);
    AAX_CTypeID id = 0;
    EXPECT_EQ(rig.model->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kElck);
    EXPECT_EQ(rig.model->GetChunkIDFromIndex(1, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kT303);
    // 2 is the first index past the two chunks. On that pass id still holds kT303 from the call
    // before, so reading 0 proves that a failed lookup clears it.
    for (int32_t bad : {2, -1})
    {
        EXPECT_EQ(rig.model->GetChunkIDFromIndex(bad, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
        EXPECT_EQ(id, 0u);
    }
    uint32_t size = 1;
    EXPECT_EQ(rig.model->GetChunkSize(AAX_FourCC("zzzz"), &size), AAX_ERROR_INVALID_CHUNK_ID);
}

TEST(FennickChunks, HostedStateRoundTripsThroughGetChunk)
{
    ModelRig source;
    source.backend->state = "the plug-in's whole state";
    ChunkBuffer chunk = TakeChunk(*source.model, kT303);
    // The chunk takes 60 bytes more than the state: the 25 characters here make an fSize of 85.
    EXPECT_EQ(chunk.Chunk()->fSize, int32_t(source.backend->state.size()) + 60);

    ModelRig target;
    ASSERT_EQ(target.model->SetChunk(kT303, chunk.Chunk()), AAX_SUCCESS);
    EXPECT_EQ(target.backend->state, source.backend->state);
    // The flag must be down again once SetChunk returns.
    EXPECT_FALSE(target.model->RestoringState());
}

TEST(FennickChunks, HostileHostedStateChunksLeaveTheStateUnchanged)
{
    struct Case
    {
        const char* what;
        int32_t size;
        bool setPrefix;
        uint32_t prefix;
    };
    // Sizes 0 and 59 fall short of the 60-byte overhead. In the garbage cases the prefix reads
    // 0xEEEEEEEE, far more than the 0 or 3 bytes that follow the overhead. A 100-byte chunk has
    // room for 40, so 41 is the smallest prefix too large. 0xFFFFFFFF plus 60 wraps to 59 in 32
    // bits, so a check done with such a sum would let it through.
    const std::vector<Case> cases = {
        {"size 0", 0, false, 0},
        {"size 59", 59, false, 0},
        {"size 60 of garbage", 60, false, 0},
        {"size 63 of garbage", 63, false, 0},
        {"prefix of size - 59", 100, true, 100 - 59},
        {"prefix 0xFFFFFFFF", 100, true, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new rig for each case keeps one case from hiding a change made by another.
        ModelRig rig;
        rig.backend->state = "kept";
        ChunkBuffer chunk(c.size > 0 ? static_cast<size_t>(c.size) : 0);
        std::memset(chunk.Chunk()->fData, 0xEE, static_cast<size_t>(c.size));
        // Only the 100-byte cases set this, so the four bytes copied fit in the data.
        if (c.setPrefix)
            std::memcpy(chunk.Chunk()->fData, &c.prefix, sizeof c.prefix);
        chunk.Chunk()->fSize = c.size;
        EXPECT_EQ(rig.model->SetChunk(kT303, chunk.Chunk()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
        EXPECT_EQ(rig.backend->state, "kept");
        EXPECT_FALSE(rig.model->RestoringState());
    }
}

TEST(FennickChunks, StateThatGrewSinceTheSizeQueryIsNotWritten)
{
    ModelRig rig;
    rig.backend->state = "short";
    uint32_t size = 0;
    ASSERT_EQ(rig.model->GetChunkSize(kT303, &size), AAX_SUCCESS);
    ChunkBuffer chunk(size);
    // The buffer was sized for 5 characters, 65 bytes, while 30 characters now need 90. The intact
    // guard shows that nothing ran past the end.
    rig.backend->state = "a good deal longer than before";
    EXPECT_EQ(rig.model->GetChunk(kT303, chunk.Chunk()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_TRUE(chunk.GuardIntact());
}

TEST(FennickChunks, ControlsChunkRestoresTheParameters)
{
    ModelRig source;
    // 0.875 is exact in binary, so the comparison after the round trip can ask for equality.
    source.model->UpdateParameterNormalizedValue("1", 0.875, AAX_EUpdateSource::Parameter);
    source.model->UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_EUpdateSource::Parameter);
    ChunkBuffer chunk = TakeChunk(*source.model, kElck);
    EXPECT_STREQ(reinterpret_cast<const char*>(chunk.Chunk()->fName), "Complete Controls State");

    ModelRig target;
    ASSERT_EQ(target.model->SetChunk(kElck, chunk.Chunk()), AAX_SUCCESS);
    EXPECT_EQ(target.Value("1"), 0.875);
    EXPECT_EQ(target.Value("MasterBypassID"), 1.0);
    // The restored value went on to the hosted plug-in.
    EXPECT_EQ(target.backend->queued.back(), (std::pair<int32_t, double> {1, 0.875}));
}

TEST(FennickChunks, WithoutABackendTheHostedChunkIsEmptyAndAccepted)
{
    // This vendor is turned down, which leaves the model without a hosted plug-in.
    ModelRig rig({}, "Other");
    ASSERT_EQ(rig.model->FakeHost(), nullptr);
    // Starts at a value other than 0, so the check proves that the call wrote the size.
    uint32_t size = 99;
    EXPECT_EQ(rig.model->GetChunkSize(kT303, &size), AAX_SUCCESS);
    EXPECT_EQ(size, 0u);
    // 8 bytes would be too short for a hosted state, yet with no backend to receive them the chunk
    // is accepted.
    ChunkBuffer chunk(8);
    EXPECT_EQ(rig.model->SetChunk(kT303, chunk.Chunk()), AAX_SUCCESS);
}
