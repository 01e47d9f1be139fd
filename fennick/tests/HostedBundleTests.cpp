/*
 * Drives the built bundle from end to end: InstalledBundle makes it available under HOME, a
 * Fennick_Parameters hosts it, and Render feeds it notes and collects the left channel. The tests
 * judge the sound by its peak or by exact equality of samples. InstalledBundle comes first in each
 * test, because the model is expected to have its host straight after construction.
 */
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "testkit/AaxChunkRecord.h"
#include "testkit/AaxRig.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
// HOME in a temporary folder with the built bundle installed under ~/.vst3.
class InstalledBundle
{
public:
    InstalledBundle()
    {
        const char* old = std::getenv("HOME");
        mOld = old ? old : "";
        std::filesystem::create_directories(mHome.Path() / ".vst3");
        std::filesystem::create_directory_symlink(ZORVEK3_BUNDLE, mHome.Path() / ".vst3/zorvek3_vst3.vst3");
        setenv("HOME", mHome.Path().c_str(), 1);
        // Set before a plug-in is created, since the chunk test compares two instances sample for
        // sample.
        setenv("ZORVEK_RANDOM_SEED", "7", 1);
    }
    ~InstalledBundle() { setenv("HOME", mOld.c_str(), 1); }

private:
    testkit::TempDir mHome;
    std::string mOld;
};

// Renders blocks of one instance with the note packets given for the first block.
std::vector<float> Render(Fennick_Parameters& model, std::vector<AAX_CMidiPacket> packets, int blocks, int32_t n)
{
    testkit::AaxInstanceContext instance(n);
    // Done once ahead of the loop, so the blocks share one private data record.
    model.ResetFieldData(FennickField::PrivateData, &instance.privateData, sizeof instance.privateData);
    std::vector<float> rendered;
    for (int b = 0; b < blocks; ++b)
    {
        // Sending the packets with every block would strike the note again each time.
        instance.midi.packets = b == 0 ? packets : std::vector<AAX_CMidiPacket>{};
        instance.Render();
        rendered.insert(rendered.end(), instance.left.begin(), instance.left.end());
    }
    return rendered;
}

float Peak(const std::vector<float>& samples)
{
    // Starting from 0 makes an empty buffer peak at 0.
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

// The note-off stamp of 30000 lies beyond both renders that use these packets, 20 x 1000 = 20000
// and 30 x 512 = 15360 samples.
const std::vector<AAX_CMidiPacket> kNote = {{10, 3, {0x90, 45, 100, 0}, false}, {30000, 3, {0x80, 45, 0, 0}, false}};
} // namespace

TEST(FennickHostedBundle, LoadsTheInstalledBundleAndPlaysMidiNotes)
{
    InstalledBundle installed;
    Fennick_Parameters model;
    ASSERT_NE(model.FakeHost(), nullptr);
    model.Initialize(nullptr);
    EXPECT_GT(model.Parameters().NumParameters(), 10);
    // Near silence without notes gives the peak check below its meaning.
    EXPECT_LT(Peak(Render(model, {}, 4, 512)), 1e-4f);
    // A long block goes to the plug-in in pieces; the note still sounds.
    EXPECT_GT(Peak(Render(model, kNote, 20, 1000)), 0.01f);
}

TEST(FennickHostedBundle, AHostedStateChunkRestoresSampleIdentically)
{
    InstalledBundle installed;
    Fennick_Parameters source;
    ASSERT_NE(source.FakeHost(), nullptr);
    source.Initialize(nullptr);
    const auto before = Render(source, kNote, 30, 512);
    uint32_t size = 0;
    ASSERT_EQ(source.GetChunkSize(AAX_FourCC("T303"), &size), AAX_SUCCESS);
    testkit::AaxChunkRecord chunk(size);
    ASSERT_EQ(source.GetChunk(AAX_FourCC("T303"), chunk.Chunk()), AAX_SUCCESS);
    // The guard shows that GetChunk wrote no more than GetChunkSize announced.
    EXPECT_TRUE(chunk.GuardIntact());

    Fennick_Parameters restored;
    restored.Initialize(nullptr);
    ASSERT_EQ(restored.SetChunk(AAX_FourCC("T303"), chunk.Chunk()), AAX_SUCCESS);
    Fennick_Parameters fresh;
    fresh.Initialize(nullptr);
    ASSERT_EQ(fresh.SetChunk(AAX_FourCC("T303"), chunk.Chunk()), AAX_SUCCESS);
    const auto a = Render(restored, kNote, 30, 512);
    const auto b = Render(fresh, kNote, 30, 512);
    EXPECT_GT(Peak(before), 0.01f);
    EXPECT_GT(Peak(a), 0.01f);
    // The two instances loaded from one chunk are compared with each other; the source only has to
    // be audible.
    EXPECT_EQ(a, b);
}
