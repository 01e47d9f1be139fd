#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "testkit/SequencedSession.h"
#include "testkit/EnginePlayer.h"
#include "testkit/ScopedFlushDenormals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The engine's output, bit for bit: a hash of both channels of short sequenced renders (accents and
// slides) over both waveforms, every drive type, the heaviest effect chain, the resonance extremes and
// the higher rates, checked against the hashes kept in the tree. Exact optimisations must leave them
// unchanged. After an intended change of the sound, regenerate them:
//   ZORVEK_WRITE_RENDER_HASHES=1 engine_render_identity_tests
namespace
{
using namespace enginetest;

// The random sources (sequencer, vibrato, noise, tape wow) draw the same fixed seeds for every processor.
const bool kSeeded = setenv("ZORVEK_RANDOM_SEED", "7", 1) == 0;
const char* const kHashFile = ZORVEK_ENGINE_GOLDEN_DIR "/engine_render_hashes.txt";

struct RenderCase
{
    friend void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.mName; }

    std::string mName;
    bool mSquare = false;
    int mDrive = kNoDrive;
    bool mEffects = false;
    float mResonance = 0.5f;
    float mRate = 44100.0f;
    float mSeconds = 1.5f;
};

std::vector<RenderCase> Cases()
{
    std::vector<RenderCase> cases;
    for (const bool square : {false, true})
    {
        const std::string wave = square ? "square" : "saw";
        for (const float resonance : {0.0f, 1.0f})
            cases.push_back({wave + "_resonance" + (resonance > 0.0f ? "1" : "0"), square, kNoDrive, false, resonance});
        for (int drive = 0; drive < kDriveTypeCount; ++drive)
            cases.push_back({wave + "_" + kDriveNames[drive], square, drive});
        cases.push_back({wave + "_germanium_heavy_chain", square, kGermanium, true});
        cases.push_back({wave + "_heavy_chain_96k", square, kGermanium, true, 0.5f, 96000.0f, 0.5f});
        cases.push_back({wave + "_heavy_chain_192k", square, kGermanium, true, 0.5f, 192000.0f, 0.5f});
    }
    return cases;
}

// 64-bit FNV-1a over the bytes of the samples.
void Hash(uint64_t& hash, const std::vector<float>& samples, size_t count)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
    for (size_t i = 0; i < count * sizeof(float); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
}

uint64_t RenderHash(const RenderCase& c)
{
    auto player = testkit::MakeSessionPlayer(std::make_unique<Processor::Zorvek3ProcessorFactory>(), c.mRate);
    if (!player)
        return 0;
    if (!enginetest::StartSequencedSession(*player, {c.mSquare, c.mDrive, c.mEffects, c.mResonance}))
        return 0;
    const testkit::ScopedFlushDenormals flush;
    uint64_t hash = 14695981039346656037ull;
    const auto total = static_cast<size_t>(c.mRate * c.mSeconds);
    for (size_t done = 0; done < total; done += player->BlockSize())
    {
        player->ProcessBlock();
        const size_t count = std::min<size_t>(player->BlockSize(), total - done);
        Hash(hash, player->Left(), count);
        Hash(hash, player->Right(), count);
    }
    return hash;
}

std::string Hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// name -> hash, as kept in the file.
std::map<std::string, std::string> ReadHashes()
{
    std::map<std::string, std::string> hashes;
    std::ifstream in(kHashFile);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string name, hash;
        if (fields >> name >> hash)
            hashes[name] = hash;
    }
    return hashes;
}

bool Writing()
{
    const char* write = std::getenv("ZORVEK_WRITE_RENDER_HASHES");
    return write != nullptr && std::strcmp(write, "1") == 0;
}

class EngineRenderIdentity : public testing::TestWithParam<RenderCase>
{
};

TEST_P(EngineRenderIdentity, MatchesTheKeptHash)
{
    ASSERT_TRUE(kSeeded);
    const RenderCase& c = GetParam();
    const std::string actual = Hex(RenderHash(c));
    if (Writing())
    {
        // Cases run in table order in one process: the file is rewritten in that order after each.
        static std::map<std::string, std::string> written;
        written[c.mName] = actual;
        std::ofstream out(kHashFile);
        for (const RenderCase& each : Cases())
            if (written.count(each.mName) != 0)
                out << each.mName << "\t" << written[each.mName] << "\n";
        return;
    }
    static const std::map<std::string, std::string> kept = ReadHashes();
    const auto found = kept.find(c.mName);
    ASSERT_NE(found, kept.end()) << "no kept hash for " << c.mName << " in " << kHashFile;
    EXPECT_EQ(actual, found->second) << c.mName << " renders differently";
}

TEST(EngineRenderIdentity, RendersAreRepeatable)
{
    ASSERT_TRUE(kSeeded);
    const RenderCase c{"square_germanium_heavy_chain", true, kGermanium, true};
    EXPECT_EQ(RenderHash(c), RenderHash(c));
}

INSTANTIATE_TEST_SUITE_P(Renders, EngineRenderIdentity, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RenderCase>& info) { return info.param.mName; });
} // namespace
