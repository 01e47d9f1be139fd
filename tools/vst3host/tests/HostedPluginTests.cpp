// The built plug-in bundle, loaded through the headless host as a musician's host would load it.
#include "testkit/SignalAnalysis.h"
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/tests/JuceEnvironment.h"

#include <gtest/gtest.h>

#include "testkit/TempDir.h"

#include <sys/mount.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
std::unique_ptr<vst3host::HeadlessHost> LoadPlugin(double rate, int block)
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, rate, block, error);
    EXPECT_NE(host, nullptr) << error;
    return host;
}

vst3host::RenderSettings OneNote(int note, double seconds)
{
    vst3host::RenderSettings settings;
    settings.seconds = seconds;
    settings.tempo = 120.0;
    settings.notes = {{0.0, seconds * 2.0 - 0.5, note, 100}};
    return settings;
}

double Fundamental(const juce::AudioBuffer<float>& audio, double rate, int from)
{
    return testkit::FundamentalFrequency(audio.getReadPointer(0) + from,
                                         static_cast<size_t>(audio.getNumSamples() - from), rate, 20.0, 2000.0);
}
} // namespace

TEST(HostedPlugin, ListsOneInstrument)
{
    auto host = LoadPlugin(44100.0, 512);
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->Description().isInstrument);
    EXPECT_GT(host->Plugin().getParameters().size(), 4000);
}

// A host that only describes the plug-in (initialises, reads its buses, releases it) leaves the preset database
// file as it was, byte for byte; an instance set to play claims the database's population as before.
TEST(HostedPlugin, ADescribeLeavesThePresetDatabaseAsItWas)
{
    testkit::TempDir data;
    const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("ZORVEK_PROGRAMDATA", data.Path().c_str(), 1);
    struct Restore
    {
        const std::string& value;
        bool had;
        ~Restore() { had ? ::setenv("ZORVEK_PROGRAMDATA", value.c_str(), 1) : ::unsetenv("ZORVEK_PROGRAMDATA"); }
    } restore {kept, previous != nullptr};
    const std::filesystem::path db = data.Path() / "Velmora/Presets/db.db3";
    LoadPlugin(44100.0, 512).reset();
    ASSERT_TRUE(std::filesystem::exists(db));
    const std::string before = testkit::ReadFile(db);

    juce::PluginDescription description;
    std::string error;
    ASSERT_TRUE(vst3host::HeadlessHost::Describe(ZORVEK3_BUNDLE, description, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(db.string() + "-wal"));
    EXPECT_TRUE(testkit::ReadFile(db) == before) << "the describe wrote the database";

    auto host = vst3host::HeadlessHost::Create(description, 44100.0, 512, error);
    ASSERT_NE(host, nullptr) << error;
    host.reset();
    EXPECT_FALSE(testkit::ReadFile(db) == before) << "an instance set to play left the database unclaimed";
}

// The bass voice sounds one octave below the key it is played with.
TEST(HostedPlugin, NotesPlayAtTheirPitch)
{
    auto host = LoadPlugin(48000.0, 512);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->FindParameter("#4296"), nullptr);
    EXPECT_EQ(host->FindParameter("#4296")->getName(64), "Sub Level");
    for (const int note : {33, 45, 57, 69})
    {
        // The sub-oscillator is silenced, so the main oscillator's pitch is measured; without resonance the
        // fundamental is the strongest partial.
        auto settings = OneNote(note, 1.0);
        settings.automation = {{"#4296", 0.0, 0.0f}, {"Resonance", 0.0, 0.0f}};
        const auto audio = host->Render(settings);
        const double expected = 440.0 * std::pow(2.0, (note - 12 - 69) / 12.0);
        const double measured = Fundamental(audio, 48000.0, 12000);
        EXPECT_NEAR(testkit::CentsBetween(measured, expected), 0.0, 10.0) << "note " << note << ": " << measured;
    }
}

TEST(HostedPlugin, CutoffAutomationChangesTheSpectrum)
{
    auto host = LoadPlugin(44100.0, 512);
    ASSERT_NE(host, nullptr);
    auto settings = OneNote(45, 1.0);
    settings.automation = {{"Cutoff", 0.0, 0.05f}};
    const auto closed = host->Render(settings);
    settings.automation = {{"Cutoff", 0.0, 0.95f}};
    const auto open = host->Render(settings);

    const auto bright = [](const juce::AudioBuffer<float>& audio) {
        const size_t from = 8820;
        const size_t count = static_cast<size_t>(audio.getNumSamples()) - from;
        const float* x = audio.getReadPointer(0) + from;
        return testkit::BandEnergy(x, count, 44100.0, 1500.0, 8000.0) /
               std::max(1e-12, testkit::BandEnergy(x, count, 44100.0, 20.0, 8000.0));
    };
    EXPECT_GT(bright(open), 2.0 * bright(closed));
}

struct RateAndBlock
{
    double rate;
    int block;
};

// The case's name in the test list, printed field by field: the struct's padding is never read.
void PrintTo(const RateAndBlock& c, std::ostream* out)
{
    *out << c.rate << " Hz, " << c.block << " samples";
}

class HostedPluginRates : public ::testing::TestWithParam<RateAndBlock>
{};

TEST_P(HostedPluginRates, PlaysTheBassLine)
{
    const auto [rate, block] = GetParam();
    auto host = LoadPlugin(rate, block);
    ASSERT_NE(host, nullptr);
    vst3host::RenderSettings settings;
    settings.seconds = 1.0;
    settings.notes = vst3host::DemoBassLine(1);
    const auto audio = host->Render(settings);
    const size_t count = static_cast<size_t>(audio.getNumSamples());
    EXPECT_TRUE(testkit::AllFinite(audio.getReadPointer(0), count));
    EXPECT_GT(testkit::Rms(audio.getReadPointer(0), count), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, HostedPluginRates,
                         ::testing::Values(RateAndBlock {44100.0, 1}, RateAndBlock {44100.0, 17},
                                           RateAndBlock {44100.0, 512}, RateAndBlock {48000.0, 64},
                                           RateAndBlock {48000.0, 4096}, RateAndBlock {96000.0, 17},
                                           RateAndBlock {96000.0, 512}, RateAndBlock {192000.0, 64},
                                           RateAndBlock {192000.0, 4096}));

TEST(HostedPlugin, BlockLargerThanAnnouncedDoesNotCrash)
{
    auto host = LoadPlugin(44100.0, 64);
    ASSERT_NE(host, nullptr);
    vst3host::RenderSettings settings;
    settings.seconds = 0.5;
    settings.notes = vst3host::DemoBassLine(1);
    settings.blockPattern = {64, 5000, 17};
    const auto audio = host->Render(settings);
    EXPECT_TRUE(testkit::AllFinite(audio.getReadPointer(0), static_cast<size_t>(audio.getNumSamples())));
}

namespace
{
// A small tmpfs mounted on a fresh folder, unmounted however the test ends; not mounted when this process may not.
struct SmallFileSystem
{
    SmallFileSystem() { mMounted = ::mount("tmpfs", mDir.Path().c_str(), "tmpfs", 0, "size=64k") == 0; }
    ~SmallFileSystem()
    {
        if (mMounted)
            ::umount2(mDir.Path().c_str(), MNT_DETACH);
    }
    testkit::TempDir mDir;
    bool mMounted = false;
};
} // namespace

// A save over an existing file on a full disk fails, says why, and keeps the old file.
TEST(HostedPlugin, AFailedStateSaveKeepsTheOldFile)
{
    SmallFileSystem disk;
    if (!disk.mMounted)
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::filesystem::path state = disk.mDir.Path() / "state.bin";
    std::string error;
    ASSERT_TRUE(vst3host::WriteFileReplacing(state.string(), "old state", 9, error)) << error;
    {
        std::ofstream filler(disk.mDir.Path() / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    const std::string bigger(32 * 1024, 's');
    EXPECT_FALSE(vst3host::WriteFileReplacing(state.string(), bigger.data(), bigger.size(), error));
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_EQ(testkit::ReadFile(state), "old state");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.mDir.Path()), {}), 2);
}

// A WAV file written on a full disk fails, says why, keeps the old file and leaves no temporary file behind.
TEST(HostedPlugin, AFailedWavWriteLeavesNoFileBehind)
{
    SmallFileSystem disk;
    if (!disk.mMounted)
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::filesystem::path wav = disk.mDir.Path() / "out.wav";
    std::string error;
    ASSERT_TRUE(vst3host::WriteFileReplacing(wav.string(), "old wav", 7, error)) << error;
    {
        std::ofstream filler(disk.mDir.Path() / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    juce::AudioBuffer<float> audio(2, 44100);
    audio.clear();
    // A full disk, and one with room for a part of the file (the write falls short before it fails): the message
    // gives the system's reason.
    for (const bool someRoom : {false, true})
    {
        if (someRoom)
            std::filesystem::resize_file(disk.mDir.Path() / "filler",
                                         std::filesystem::file_size(disk.mDir.Path() / "filler") - 8192);
        EXPECT_FALSE(vst3host::WriteWav(wav.string(), audio, 44100.0, error));
        EXPECT_NE(error.find("Cannot write " + wav.string() + ": " + std::strerror(ENOSPC)), std::string::npos)
            << error;
        EXPECT_EQ(testkit::ReadFile(wav), "old wav");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.mDir.Path()), {}), 2);
    }
}

namespace
{
// A copy of the built bundle without the folders that plug-ins running meanwhile write into (the preset
// library with its database journal, the resources' tmp folder): a file vanishing under the copy fails it. The
// libraries, which nothing writes, are hard links where the file system allows.
void CopyBundle(const std::filesystem::path& from, const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it)
    {
        const fs::path relative = fs::relative(it->path(), from);
        if (relative == "Contents/preset" || relative == "Contents/resources/tmp")
        {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory())
        {
            fs::create_directories(to / relative);
            continue;
        }
        std::error_code unlinked = std::make_error_code(std::errc::not_supported);
        const auto folder = std::next(relative.begin()); // the folder below Contents
        if (folder != relative.end() && (*folder == "x86_64-linux" || *folder == "Shared"))
            fs::create_hard_link(it->path(), to / relative, unlinked);
        if (unlinked)
            fs::copy_file(it->path(), to / relative);
    }
}
} // namespace

// A bundle without one of its parts is refused with the part named.
TEST(HostedPlugin, ABundleWithoutAPartNamesIt)
{
    struct Case
    {
        const char* removed;
        const char* named;
    };
    for (const Case& c : {Case {"Contents/resources", "resources folder"},
                          Case {"Contents/x86_64-linux/zorvek3Processor.so", "processor library"}})
    {
        SCOPED_TRACE(c.removed);
        testkit::TempDir dir;
        const std::filesystem::path bundle = dir.Path() / "zorvek3_vst3.vst3";
        CopyBundle(ZORVEK3_BUNDLE, bundle);
        EXPECT_EQ(vst3host::MissingBundleParts(bundle.string()), "");
        std::filesystem::remove_all(bundle / c.removed);
        EXPECT_NE(vst3host::MissingBundleParts(bundle.string()).find(c.named), std::string::npos);
        std::string error;
        EXPECT_EQ(vst3host::HeadlessHost::Load(bundle.string(), 48000.0, 256, error), nullptr);
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}
