#include "engine/core/WideKernels.h"
#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "testkit/SequencedSession.h"
#include "testkit/EnginePlayer.h"
#include "testkit/ScopedFlushDenormals.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The engine's reference output, bit for bit: a hash of both channels of 10-second sequenced renders (accents
// and slides) over both waveforms, the resonance from 0 to 1, every drive type, every drive through the heavy
// effect chain, the echo and modulation effects, and the heaviest preset at the higher rates, rendered with the
// reference arithmetic and checked against the hashes below. The engine's own arithmetic stays within -120 dB
// of full scale of the reference render at every sample where a change of rounding dies away (elsewhere: the
// same pitch, the level within 0.1 dB, every third-octave band within 0.5 dB). After an intended change of the sound, print the new table with
//   ZORVEK_PRINT_RENDER_HASHES=1 engine_render_identity_tests
// and paste it over kKeptHashes.
namespace
{
using namespace enginetest;

// The random sources (sequencer, vibrato, noise, tape wow) draw the same fixed seeds for every processor.
const bool kSeeded = setenv("ZORVEK_RANDOM_SEED", "7", 1) == 0;
constexpr float kSeconds = 10.0f;

struct KeptHash
{
    const char* mName;
    uint64_t mHash;
};

// clang-format off
constexpr KeptHash kKeptHashes[] = {
    {"saw_resonance0", 0xaa17b1b2f60839cdull},
    {"saw_resonance25", 0x30bb7477995bb3cdull},
    {"saw_resonance50", 0xdbef2fd08db0acb1ull},
    {"saw_resonance75", 0x7f2a9d84943c52bdull},
    {"saw_resonance100", 0xa5035ce36927f029ull},
    {"saw_multicurve", 0xb34220690a1ec785ull},
    {"saw_plate", 0x94b25a0bf915c855ull},
    {"saw_wavefolder", 0xe5564bf4a50b2d95ull},
    {"saw_rectifier", 0xd967bd89ea32ee05ull},
    {"saw_germanium", 0x244a2b47d83ac6d1ull},
    {"saw_transistor", 0x8b18e1f176950525ull},
    {"saw_rampart", 0xa5b8dfbe87a29381ull},
    {"saw_tape", 0xaf224bbb948c3895ull},
    {"saw_multicurve_heavy_chain", 0x2c31160965bca2f4ull},
    {"saw_plate_heavy_chain", 0xb4b0dee609fdb093ull},
    {"saw_wavefolder_heavy_chain", 0x990ab74703444940ull},
    {"saw_rectifier_heavy_chain", 0x4b29b88caae8625dull},
    {"saw_germanium_heavy_chain", 0x36e3173163e34d69ull},
    {"saw_transistor_heavy_chain", 0x925da70115a05272ull},
    {"saw_rampart_heavy_chain", 0xb0f6eab5401bf35dull},
    {"saw_tape_heavy_chain", 0xc15df9457ed9b8dcull},
    {"saw_heavy_chain_48k", 0x967a4017eb2bcf13ull},
    {"saw_heavy_chain_96k", 0xf18a7f7294d01497ull},
    {"saw_heavy_chain_192k", 0xe6d1bbd232dc3351ull},
    {"saw_echo_chain", 0x506dc076d5421441ull},
    {"saw_modulation_chain", 0xa683db50560c42a1ull},
    {"saw_echo_chain_96k", 0xf74fa944c311432dull},
    {"square_resonance0", 0x773a73eff961ae2dull},
    {"square_resonance25", 0xc959d01080830921ull},
    {"square_resonance50", 0xe6aa8aa90513a72dull},
    {"square_resonance75", 0xe1e170ff313ac87dull},
    {"square_resonance100", 0x237c25f73eea930dull},
    {"square_multicurve", 0xd6c7bec2b6f34951ull},
    {"square_plate", 0x896a030918afd909ull},
    {"square_wavefolder", 0x95c2b78981dde975ull},
    {"square_rectifier", 0x6aba64b9711b6f85ull},
    {"square_germanium", 0x8d40550d36565525ull},
    {"square_transistor", 0x271279933452b639ull},
    {"square_rampart", 0x60e03ea45817817dull},
    {"square_tape", 0x2e7ad5fd60d1154dull},
    {"square_multicurve_heavy_chain", 0x9821c0ddf7ebaf46ull},
    {"square_plate_heavy_chain", 0x93ecda2c248c6f3full},
    {"square_wavefolder_heavy_chain", 0x9fb65694dc1dcdc3ull},
    {"square_rectifier_heavy_chain", 0x6c11bc316b56ba62ull},
    {"square_germanium_heavy_chain", 0x3bb826846b5f5191ull},
    {"square_transistor_heavy_chain", 0x87b6969799ac1805ull},
    {"square_rampart_heavy_chain", 0xbb194064f678357cull},
    {"square_tape_heavy_chain", 0xcc017d98552f2805ull},
    {"square_heavy_chain_48k", 0xcf99a0627104109cull},
    {"square_heavy_chain_96k", 0x67f5dbd6594b9b6bull},
    {"square_heavy_chain_192k", 0xa05e98ae955a9312ull},
    {"square_echo_chain", 0x03d68ccba00343b1ull},
    {"square_modulation_chain", 0x37100939697270b1ull},
    {"square_echo_chain_96k", 0x987dead49ec7df01ull},
};
// clang-format on

struct RenderCase
{
    friend void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.mName; }

    std::string mName;
    bool mSquare = false;
    int mDrive = kNoDrive;
    bool mEffects = false;
    float mResonance = 0.5f;
    float mRate = 44100.0f;
    // The four slots' effect types in place of the heavy chain's, when set.
    const int* mEffectTypes = nullptr;
    // A change of one rounding in the filter does not die away in this render (see kRoundingsGrow): it is
    // compared by its sound.
    bool mRoundingsGrow = false;
};

// Measured by changing the filter ladder's state once by one float rounding (9.5e-7 on its rest value of 8)
// three seconds into the render and following the difference to the end: at resonance 0 it dies away within
// a second or two and at 0.25 within three; at 0.5 and above it stays at -75 to -81 dB of full scale for the
// rest of the render, the drives and the effects after them carry it to -52 to -95 dB, and repeated changes of
// one double rounding pile up the same way (-154 to -78 dB within two seconds at resonance 0.75). The heavy
// chain at 192 kHz keeps it at -235 dB. So changes of rounding at every sample add up rather than die away in
// every render at resonance 0.5 and above, those with a drive or effects included.
bool RoundingsGrow(float resonance, float rate)
{
    return resonance >= 0.5f && rate < 192000.0f;
}

// Delay, octaver delay, chorus and bucket-brigade flanger; flanger, phaser, unison and the slot's distortion.
constexpr int kEchoChain[4] = {2, 4, 5, 16};
constexpr int kModulationChain[4] = {7, 8, 17, 15};

std::vector<RenderCase> Cases()
{
    std::vector<RenderCase> cases;
    for (const bool square : {false, true})
    {
        const std::string wave = square ? "square" : "saw";
        for (const int step : {0, 1, 2, 3, 4})
            cases.push_back({wave + "_resonance" + std::to_string(step * 25), square, kNoDrive, false, step * 0.25f});
        for (int drive = 0; drive < kDriveTypeCount; ++drive)
            cases.push_back({wave + "_" + kDriveNames[drive], square, drive});
        for (int drive = 0; drive < kDriveTypeCount; ++drive)
            cases.push_back({wave + "_" + kDriveNames[drive] + "_heavy_chain", square, drive, true});
        for (const int rate : {48000, 96000, 192000})
            cases.push_back({wave + "_heavy_chain_" + std::to_string(rate / 1000) + "k", square, kGermanium, true, 0.5f,
                             static_cast<float>(rate)});
        cases.push_back({wave + "_echo_chain", square, kGermanium, true, 0.5f, 44100.0f, kEchoChain});
        cases.push_back({wave + "_modulation_chain", square, kGermanium, true, 0.5f, 44100.0f, kModulationChain});
        cases.push_back({wave + "_echo_chain_96k", square, kNoDrive, true, 0.5f, 96000.0f, kEchoChain});
    }
    for (RenderCase& c : cases)
        c.mRoundingsGrow = RoundingsGrow(c.mResonance, c.mRate);
    return cases;
}

// 64-bit FNV-1a over the bytes of the samples.
void Hash(uint64_t& hash, const std::vector<float>& samples, size_t count)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
    for (size_t i = 0; i < count * sizeof(float); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
}

std::unique_ptr<testkit::EnginePlayer> StartCase(const RenderCase& c)
{
    auto player = testkit::MakeSessionPlayer(std::make_unique<Processor::Zorvek3ProcessorFactory>(), c.mRate);
    if (!player)
        return nullptr;
    if (!enginetest::StartSequencedSession(*player, {c.mSquare, c.mDrive, c.mEffects, c.mResonance}))
        return nullptr;
    for (int slot = 0; c.mEffectTypes != nullptr && slot < 4; ++slot)
        if (!player->Set("FX" + std::to_string(slot + 1) + "_ModuleType",
                         static_cast<float>(c.mEffectTypes[slot]) / 17.0f))
            return nullptr;
    player->EndChanges();
    return player;
}

// Selects the reference arithmetic while it lives.
class ScopedReferenceArithmetic
{
public:
    ScopedReferenceArithmetic() { dsp::cpu::AllowFastArithmetic(false); }
    ~ScopedReferenceArithmetic() { dsp::cpu::AllowFastArithmetic(true); }
    ScopedReferenceArithmetic(const ScopedReferenceArithmetic&) = delete;
    ScopedReferenceArithmetic& operator=(const ScopedReferenceArithmetic&) = delete;
};

uint64_t RenderHash(const RenderCase& c)
{
    const ScopedReferenceArithmetic reference;
    auto player = StartCase(c);
    if (!player)
        return 0;
    const testkit::ScopedFlushDenormals flush;
    uint64_t hash = 14695981039346656037ull;
    const auto total = static_cast<size_t>(c.mRate * kSeconds);
    for (size_t done = 0; done < total; done += player->BlockSize())
    {
        player->ProcessBlock();
        const size_t count = std::min<size_t>(player->BlockSize(), total - done);
        Hash(hash, player->Left(), count);
        Hash(hash, player->Right(), count);
    }
    return hash;
}

struct Comparison
{
    bool mStarted = false;
    double mLargestDifference = 0.0;
    size_t mWhere = 0;
    // Both channels one after the other, kept only for a case compared by its sound.
    std::vector<float> mReference;
    std::vector<float> mFast;
};

// The case with the engine's own arithmetic and with the reference arithmetic, block by block.
Comparison RenderBoth(const RenderCase& c)
{
    Comparison result;
    auto fast = StartCase(c);
    std::unique_ptr<testkit::EnginePlayer> reference;
    {
        const ScopedReferenceArithmetic scoped;
        reference = StartCase(c);
    }
    if (!fast || !reference || fast->BlockSize() != reference->BlockSize())
        return result;
    result.mStarted = true;
    const testkit::ScopedFlushDenormals flush;
    const auto total = static_cast<size_t>(c.mRate * kSeconds);
    std::vector<float> right[2];
    for (size_t done = 0; done < total; done += fast->BlockSize())
    {
        fast->ProcessBlock();
        {
            const ScopedReferenceArithmetic scoped;
            reference->ProcessBlock();
        }
        const size_t count = std::min<size_t>(fast->BlockSize(), total - done);
        const std::vector<float>* channels[2][2] = {{&fast->Left(), &reference->Left()},
                                                    {&fast->Right(), &reference->Right()}};
        for (int channel = 0; channel < 2; ++channel)
        {
            const std::vector<float>& a = *channels[channel][0];
            const std::vector<float>& b = *channels[channel][1];
            for (size_t i = 0; i < count; ++i)
            {
                const double difference = std::fabs(static_cast<double>(a[i]) - static_cast<double>(b[i]));
                if (!(difference <= result.mLargestDifference))
                {
                    result.mLargestDifference = std::isnan(difference) ? INFINITY : difference;
                    result.mWhere = done + i;
                }
            }
            if (c.mRoundingsGrow)
            {
                std::vector<float>& keptFast = channel == 0 ? result.mFast : right[0];
                std::vector<float>& keptReference = channel == 0 ? result.mReference : right[1];
                keptFast.insert(keptFast.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count));
                keptReference.insert(keptReference.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(count));
            }
        }
    }
    result.mFast.insert(result.mFast.end(), right[0].begin(), right[0].end());
    result.mReference.insert(result.mReference.end(), right[1].begin(), right[1].end());
    return result;
}

// Energy per third-octave band (centres 1 kHz x 2^(k/3) from 25 Hz up to the lower of 20 kHz and Nyquist).
std::vector<double> ThirdOctaveBands(const float* x, size_t n, double rate)
{
    const std::vector<double> magnitude = testkit::MagnitudeSpectrum(x, n);
    std::vector<double> bands;
    for (int k = -16; k <= 13; ++k)
    {
        const double centre = 1000.0 * std::exp2(k / 3.0);
        const double lo = centre * std::exp2(-1.0 / 6.0);
        const double hi = centre * std::exp2(1.0 / 6.0);
        if (hi > 0.5 * rate)
            break;
        double energy = 0.0;
        for (size_t bin = 0; bin < magnitude.size(); ++bin)
        {
            const double f = static_cast<double>(bin) * rate / static_cast<double>(n);
            if (f >= lo && f < hi)
                energy += magnitude[bin] * magnitude[bin];
        }
        bands.push_back(energy);
    }
    return bands;
}

// The same sound: pitch within a cent, level within 0.1 dB, each band that carries more than -100 dB of the
// whole within 0.5 dB; checked per channel.
void ExpectTheSameSound(const RenderCase& c, const Comparison& r)
{
    ASSERT_EQ(r.mFast.size(), r.mReference.size());
    const size_t half = r.mFast.size() / 2;
    for (size_t channel = 0; channel < 2; ++channel)
    {
        const float* fast = r.mFast.data() + channel * half;
        const float* reference = r.mReference.data() + channel * half;
        const double fastPitch = testkit::FundamentalFrequency(fast, half, c.mRate);
        const double referencePitch = testkit::FundamentalFrequency(reference, half, c.mRate);
        EXPECT_LT(std::fabs(testkit::CentsBetween(fastPitch, referencePitch)), 1.0) << c.mName;
        const double level = testkit::ToDb(testkit::Rms(fast, half) / testkit::Rms(reference, half));
        EXPECT_LT(std::fabs(level), 0.1) << c.mName;
        const std::vector<double> fastBands = ThirdOctaveBands(fast, half, c.mRate);
        const std::vector<double> referenceBands = ThirdOctaveBands(reference, half, c.mRate);
        double whole = 0.0;
        for (const double band : referenceBands)
            whole += band;
        for (size_t band = 0; band < referenceBands.size(); ++band)
        {
            if (referenceBands[band] < 1e-10 * whole)
                continue;
            const double difference = 10.0 * std::log10(fastBands[band] / referenceBands[band]);
            EXPECT_LT(std::fabs(difference), 0.5) << c.mName << ", band " << band;
        }
    }
}

bool Printing()
{
    const char* print = std::getenv("ZORVEK_PRINT_RENDER_HASHES");
    return print != nullptr && std::strcmp(print, "1") == 0;
}

const KeptHash* FindKept(const std::string& name)
{
    for (const KeptHash& kept : kKeptHashes)
        if (name == kept.mName)
            return &kept;
    return nullptr;
}

class EngineRenderIdentity : public testing::TestWithParam<RenderCase>
{};

TEST_P(EngineRenderIdentity, MatchesTheKeptHash)
{
    ASSERT_TRUE(kSeeded);
    const RenderCase& c = GetParam();
    const uint64_t actual = RenderHash(c);
    ASSERT_NE(actual, 0u) << c.mName << ": the session did not start";
    if (Printing())
    {
        std::printf("    {\"%s\", 0x%016llxull},\n", c.mName.c_str(), static_cast<unsigned long long>(actual));
        return;
    }
    const KeptHash* kept = FindKept(c.mName);
    ASSERT_NE(kept, nullptr) << "no kept hash for " << c.mName;
    EXPECT_EQ(actual, kept->mHash) << c.mName << " renders differently";
}

TEST_P(EngineRenderIdentity, StaysWithinTheBoundOfTheReference)
{
    ASSERT_TRUE(kSeeded);
    if (Printing())
        GTEST_SKIP() << "printing the table";
    const RenderCase& c = GetParam();
    const Comparison r = RenderBoth(c);
    ASSERT_TRUE(r.mStarted) << c.mName << ": the session did not start";
    if (std::getenv("ZORVEK_PRINT_RENDER_DIFFERENCES") != nullptr)
        std::printf("%s: %.1f dB at %zu\n", c.mName.c_str(), testkit::ToDb(r.mLargestDifference), r.mWhere);
    if (c.mRoundingsGrow)
        ExpectTheSameSound(c, r);
    else
        EXPECT_LT(r.mLargestDifference, 1e-6)
            << c.mName << ": " << testkit::ToDb(r.mLargestDifference) << " dB at sample " << r.mWhere;
}

// Where the processor has the wider instruction set, the test above runs the wide kernels; here the
// baseline kernels, which every x86-64 processor runs, render the same.
TEST_P(EngineRenderIdentity, BaselineKernelsMatchTheKeptHash)
{
    ASSERT_TRUE(kSeeded);
    if (Printing())
        GTEST_SKIP() << "printing the table";
    const RenderCase& c = GetParam();
    dsp::cpu::AllowWideKernels(false);
    const uint64_t actual = RenderHash(c);
    dsp::cpu::AllowWideKernels(true);
    const KeptHash* kept = FindKept(c.mName);
    ASSERT_NE(kept, nullptr) << "no kept hash for " << c.mName;
    EXPECT_EQ(actual, kept->mHash) << c.mName << " renders differently on the baseline kernels";
}

TEST(EngineRenderIdentity, RendersAreRepeatable)
{
    ASSERT_TRUE(kSeeded);
    const RenderCase c {"square_germanium_heavy_chain", true, kGermanium, true};
    EXPECT_EQ(RenderHash(c), RenderHash(c));
}

// The output meter runs only while a view shows it: the sound is the same either way, bit for bit, and a hidden
// meter reads its floor.
TEST(EngineRenderIdentity, TheMeterRestsWhileNoViewShowsItAndTheSoundStaysTheSame)
{
    ASSERT_TRUE(kSeeded);
    struct Render
    {
        std::vector<float> samples;
        float loudest = 0.0f;
    };
    const auto render = [](bool shown) {
        Render r;
        auto player = testkit::MakeSessionPlayer(std::make_unique<Processor::Zorvek3ProcessorFactory>());
        if (!player || !enginetest::StartSequencedSession(*player, {false, kGermanium, true, 0.5f}))
            return r;
        player->Set("GUI Visible", shown ? 1.0f : 0.0f);
        player->EndChanges();
        const testkit::ScopedFlushDenormals flush;
        for (size_t done = 0; done < 2 * 44100; done += player->BlockSize())
        {
            player->ProcessBlock();
            r.samples.insert(r.samples.end(), player->Left().begin(), player->Left().end());
            r.samples.insert(r.samples.end(), player->Right().begin(), player->Right().end());
            r.loudest = std::max(r.loudest, player->Get("OutputAnalyzer_EnvFolOutL1"));
        }
        return r;
    };
    const Render shown = render(true);
    const Render hidden = render(false);
    ASSERT_FALSE(shown.samples.empty());
    ASSERT_EQ(shown.samples.size(), hidden.samples.size());
    EXPECT_EQ(std::memcmp(shown.samples.data(), hidden.samples.data(), shown.samples.size() * sizeof(float)), 0);
    EXPECT_GT(shown.loudest, 0.0f);
    EXPECT_EQ(hidden.loudest, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Renders, EngineRenderIdentity, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RenderCase>& info) { return info.param.mName; });
} // namespace
