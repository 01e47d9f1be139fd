// The audio preview player without an audio device: the fade state machine driven block by block, streams
// read from small files written here.
#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Preset/AudioPreviewPlayer.h"
#include "testkit/CountingAllocator.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using JuceVelmoraLib::AudioPreviewPlayer;

namespace
{
// The player moves its gain once per block, so the tests measure time in blocks. One file from
// WriteWav holds 48000 frames, which is 750 blocks, so no test here mixes far enough to reach the
// end of a stream.
constexpr int kBlock = 64;
// Must equal the number of gain steps the player takes between silence and full level. One step is
// 1/24, and a whole ramp is 24 * 64 = 1536 frames, or 32 ms at 48 kHz.
constexpr int kRampBlocks = 24;

// A stereo file of constant channel values.
std::string WriteConstantFile(const std::filesystem::path& path, int format, float left, float right, int frames)
{
    SF_INFO info {};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A non-fatal check, because gtest's ASSERT macros need a function that returns void. The
    // early return below stops the null handle from being used.
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (file == nullptr)
        return {};
    // Interleaved layout: frame i has its left sample at 2 * i and its right one at 2 * i + 1. The
    // write call further down counts in frames, not samples, so it takes frames and not frames *
    // 2.
    std::vector<float> frames2(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        frames2[static_cast<size_t>(i) * 2] = left;
        frames2[static_cast<size_t>(i) * 2 + 1] = right;
    }
    sf_writef_float(file, frames2.data(), frames);
    // The file has to be closed before its address is returned, since closing completes the header
    // and the caller opens the file for reading straight away.
    sf_close(file);
    // The player is given a full file URL and not a bare path, because it refuses relative
    // addresses, as FailedStartsFadeOut shows.
    return juce::URL(juce::File(path.string())).toString(false).toStdString();
}

std::string WriteWav(const testkit::TempDir& dir, const std::string& name, float left, float right)
{
    // Float samples hold 0.5 or 0.25 exactly, so the tests can compare the mixed output within
    // 1e-6.
    return WriteConstantFile(dir.Path() / name, SF_FORMAT_WAV | SF_FORMAT_FLOAT, left, right, 48000);
}

// The player with JUCE's WAV reader, so that the mixed values are exact.
std::unique_ptr<AudioPreviewPlayer> WavPlayer()
{
    // The format handed to the constructor replaces the default one, which reads MP3.
    auto player = std::make_unique<AudioPreviewPlayer>(std::make_unique<juce::WavAudioFormat>());
    player->Prepare(kBlock);
    return player;
}

// Polls, because the read-ahead is filled on another thread while the test runs. Returns false
// after ten seconds instead of hanging, so callers must check the result before they mix. A stream
// that is already full enough returns true without looking at the clock.
bool WaitBuffered(const AudioPreviewPlayer& player, int frames)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.GetBufferedFrames() < frames)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A player streaming "a.wav" (0.5 left, 0.25 right) with its read-ahead filled; null when it never fills.
std::unique_ptr<AudioPreviewPlayer> PlayingWavPlayer(const testkit::TempDir& dir)
{
    auto player = WavPlayer();
    player->SetUrl(WriteWav(dir, "a.wav", 0.5f, 0.25f));
    player->SetPlaying(true);
    // 30 blocks are 1920 frames, enough for a complete 24-block fade-in even if the reading thread
    // does no more work meanwhile.
    if (!WaitBuffered(*player, kBlock * 30))
        return nullptr;
    return player;
}

// Both channels start silent, so whatever a mixed block contains came from the player.
struct Block
{
    std::vector<float> left = std::vector<float>(kBlock, 0.0f);
    std::vector<float> right = std::vector<float>(kBlock, 0.0f);
};

// Plays the part of the audio callback for one block. Both channel pointers are passed even when
// channels is 1, which lets the mono test see that the second buffer stays untouched. Each call
// allocates two vectors, so the allocation test calls MixInto directly.
Block Mix(AudioPreviewPlayer& player, int channels = 2)
{
    Block block;
    float* outputs[2] = {block.left.data(), block.right.data()};
    player.MixInto(outputs, channels, kBlock);
    return block;
}
} // namespace

TEST(AudioPreviewPlayer, StartsIdleWithItsTwoNamedThreadsAndLeavesTheOutputAlone)
{
    AudioPreviewPlayer player;
    EXPECT_EQ(player.GetThread().getThreadName(), "Streaming Thread");
    EXPECT_EQ(player.GetTempThread().getThreadName(), "Streaming Temp Thread");
    EXPECT_FALSE(player.GetThread().isThreadRunning());
    EXPECT_FALSE(player.GetTempThread().isThreadRunning());
    player.Prepare(kBlock);
    Block block;
    // A non-zero value on the left tells an output that was left alone from one that was cleared
    // to silence.
    std::fill(block.left.begin(), block.left.end(), 0.25f);
    float* outputs[2] = {block.left.data(), block.right.data()};
    player.MixInto(outputs, 2, kBlock);
    EXPECT_EQ(block.left.front(), 0.25f);
    EXPECT_EQ(block.right.back(), 0.0f);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(player.IsFinished());
}

TEST(AudioPreviewPlayer, FadesInOneStepPerBlockThenOutOverTwentyFourBlocks)
{
    testkit::TempDir dir;
    auto player = WavPlayer();
    player->SetUrl(WriteWav(dir, "a.wav", 0.5f, 0.25f));
    player->SetPlaying(true);
    ASSERT_TRUE(player->IsSourceReady());
    // A new stream is started on the second thread while the first one stays with the active
    // stream. The first mixed block swaps the two, which the thread name shows after the fade-in.
    EXPECT_TRUE(player->GetTempThread().isThreadRunning());
    // The test mixes 26 + 24 + 1 = 51 blocks, so 60 buffered ones cover all of it and no block can
    // fall short.
    ASSERT_TRUE(WaitBuffered(*player, kBlock * 60));

    // Two blocks more than the ramp show that the gain stays at 1 once it gets there.
    for (int k = 1; k <= kRampBlocks + 2; ++k)
    {
        const Block block = Mix(*player);
        // Block 1 already has a gain of 1/24, so left is about 0.0208; block 12 gives 0.25, and
        // from block 24 on it is the full 0.5.
        const float gain = std::min(k, kRampBlocks) / float(kRampBlocks);
        ASSERT_NEAR(block.left[0], 0.5f * gain, 1e-6f) << "block " << k;
        // The first left sample and the last right sample follow the same gain, so a ramp within
        // the block would show up here.
        ASSERT_NEAR(block.right[kBlock - 1], 0.25f * gain, 1e-6f) << "block " << k;
        ASSERT_TRUE(player->IsPlaying());
    }
    // The new source and its thread became the active ones.
    EXPECT_EQ(player->GetThread().getThreadName(), "Streaming Temp Thread");

    player->SetPlaying(false);
    for (int k = 1; k <= kRampBlocks; ++k)
    {
        const Block block = Mix(*player);
        // The first block after the stop is already one step down, 23/24 of 0.5 or about 0.479.
        // Block 24 reaches zero, and only there may IsFinished turn true.
        const float gain = 1.0f - k / float(kRampBlocks);
        ASSERT_NEAR(block.left[0], 0.5f * gain, 1e-6f) << "block " << k;
        EXPECT_EQ(player->IsFinished(), k == kRampBlocks) << "block " << k;
    }
    EXPECT_FALSE(player->IsPlaying());
    const Block after = Mix(*player);
    EXPECT_EQ(after.left[0], 0.0f);
}

TEST(AudioPreviewPlayer, MonoOutputGetsTheAverageOfBothChannelsTimesTheGain)
{
    testkit::TempDir dir;
    auto player = PlayingWavPlayer(dir);
    ASSERT_NE(player, nullptr) << "the stream never filled its read-ahead";
    Block block;
    for (int k = 0; k < kRampBlocks; ++k)
        block = Mix(*player, 1);
    // At full gain the mono value is (0.5 + 0.25) / 2 = 0.375. The loop keeps just its last block,
    // the one where the ramp is complete.
    EXPECT_NEAR(block.left[5], 0.375f, 1e-6f);
    EXPECT_EQ(block.right[5], 0.0f) << "a mono output has one channel";
}

TEST(AudioPreviewPlayer, StopBeforeTheTakeOverKeepsTheStreamSilentAndFinishesInThatBlock)
{
    testkit::TempDir dir;
    auto player = WavPlayer();
    player->SetUrl(WriteWav(dir, "a.wav", 0.5f, 0.25f));
    player->SetPlaying(true);
    // No block has been mixed yet, so the stop arrives while the new stream still waits to be
    // taken over.
    player->SetPlaying(false);
    // With data ready in the read-ahead, the silence checked below must come from the gain and not
    // from an empty buffer.
    ASSERT_TRUE(WaitBuffered(*player, kBlock * 4));
    const Block block = Mix(*player);
    EXPECT_EQ(block.left[0], 0.0f);
    EXPECT_EQ(block.right[0], 0.0f);
    EXPECT_TRUE(player->IsFinished());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->GetTargetGain(), 0.0f);
}

TEST(AudioPreviewPlayer, ANewStreamWhilePlayingTakesOverAtTheNextBlockAtTheCurrentGain)
{
    testkit::TempDir dir;
    auto player = PlayingWavPlayer(dir);
    ASSERT_NE(player, nullptr) << "the stream never filled its read-ahead";
    // Brings the first stream to full gain, so that the gain carried over to the second one is 1.
    for (int k = 0; k < kRampBlocks; ++k)
        Mix(*player);

    player->SetUrl(WriteWav(dir, "b.wav", -0.5f, -0.125f));
    player->SetPlaying(true);
    ASSERT_TRUE(WaitBuffered(*player, kBlock * 4));
    const Block block = Mix(*player);
    // A fresh fade-in would give only -0.5 / 24, about -0.021, in this block.
    EXPECT_NEAR(block.left[0], -0.5f, 1e-6f) << "no fade-out of the old stream, no new fade-in";
    EXPECT_NEAR(block.right[0], -0.125f, 1e-6f);
    // Each take-over swaps the two threads. The first moved the active stream to the temp thread,
    // and this second one brings it back.
    EXPECT_EQ(player->GetThread().getThreadName(), "Streaming Thread");
}

TEST(AudioPreviewPlayer, MixingAllocatesNothingEvenWhenItTakesOverAStream)
{
    testkit::TempDir dir;
    auto player = PlayingWavPlayer(dir);
    ASSERT_NE(player, nullptr) << "the stream never filled its read-ahead";
    Block block;
    float* outputs[2] = {block.left.data(), block.right.data()};
    // Counting starts after the player, the file and the buffers exist, since setting those up
    // allocates. No block has been mixed before this point, so the take-over falls inside the
    // counted stretch.
    testkit::ScopedAllocationCounter counter;
    for (int k = 0; k < 30; ++k)
        player->MixInto(outputs, 2, kBlock);
    player->MixInto(outputs, 1, kBlock);
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(counter.Deallocations(), 0u);
}

// Failed starts fade out as a stop does; only a stream that opens but cannot be decoded, or an address the
// player refuses, is logged.
TEST(AudioPreviewPlayer, FailedStartsFadeOut)
{
    testkit::TempDir dir;
    const std::string wav = WriteWav(dir, "a.wav", 0.5f, 0.25f);
    // One failing start per entry. A null logged means that the start must fail without any log
    // line; otherwise it is the text the single line has to begin with.
    struct Case
    {
        const char* what;
        std::string url;
        bool mp3Format;
        const char* logged;
    };
    const Case cases[] = {
        {"missing file", juce::URL(juce::File((dir.Path() / "none.mp3").string())).toString(false).toStdString(), true,
         nullptr},
        {"not MP3", wav, true, "Cannot read audio stream from url "},
        {"plain http", "http://example.invalid/preview.mp3", true, "Audio preview refused"},
        {"relative path", "preview.mp3", true, "Audio preview refused"},
    };
    for (const Case& c : cases)
    {
        // Made anew for every case, so the lines counted below belong to this start alone.
        testkit::LogCapture log("web debug\n");
        AudioPreviewPlayer player;
        player.Prepare(kBlock);
        player.SetUrl(c.url);
        player.SetPlaying(true);
        EXPECT_FALSE(player.IsSourceReady()) << c.what;
        Mix(player);
        // Read only after a mixed block, so the check holds whether the start itself or the mix
        // brings the target gain to zero.
        EXPECT_EQ(player.GetTargetGain(), 0.0f) << c.what;
        const auto lines = log.Lines();
        if (c.logged == nullptr)
            EXPECT_TRUE(lines.empty()) << c.what;
        else
        {
            ASSERT_EQ(lines.size(), 1u) << c.what;
            EXPECT_EQ(lines[0].category, "web");
            // rfind with position 0 can match only at the very beginning, so this is a starts-with
            // test.
            EXPECT_EQ(lines[0].message.rfind(c.logged, 0), 0u) << lines[0].message;
        }
    }
    testkit::LogCapture log("web debug\n");
    AudioPreviewPlayer player;
    // A WAV file given to the default MP3 format can be opened but not decoded. This time the
    // whole message is compared, including the address and the error code.
    player.SetUrl(wav);
    player.SetPlaying(true);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].message, "Cannot read audio stream from url " + wav + " | Error code: -1");
}

TEST(AudioPreviewPlayer, TheDefaultFormatDecodesMp3)
{
    testkit::TempDir dir;
    const std::filesystem::path path = dir.Path() / "preview.mp3";
    // A tone survives lossy coding better than constant values.
    {
        SF_INFO info {};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        // libsndfile writes MP3 only when it is built with MPEG support; without it the open fails
        // and the test ends here with the library's own error text.
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<float> frames(48000 * 2);
        for (size_t i = 0; i < 48000; ++i)
            frames[i * 2] = frames[i * 2 + 1] = 0.5f * std::sin(2.0f * float(M_PI) * 440.0f * float(i) / 48000.0f);
        sf_writef_float(file, frames.data(), 48000);
        sf_close(file);
    }
    JuceVelmoraLib::Mp3StreamFormat format;
    EXPECT_EQ(format.getFormatName(), "MP3 file");
    EXPECT_TRUE(format.getFileExtensions().contains(".mp3"));
    // The true argument makes JUCE delete the input stream if no reader can be made; otherwise the
    // reader owns it. Nothing here has to free it in either case.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::FileInputStream(juce::File(path.string())), true));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_EQ(reader->numChannels, 2u);
    juce::AudioBuffer<float> buffer(2, 9600);
    // Reads 0.2 s starting 0.2 s into the file, away from the beginning, where MP3 coding adds its
    // delay.
    ASSERT_TRUE(reader->read(&buffer, 0, 9600, 9600, true, true));
    // The coded tone keeps most of its level (the encoder lowers it by a few dB).
    EXPECT_GT(buffer.getRMSLevel(0, 0, 9600), 0.15f);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354, so the upper limit is
    // about 0.404. The left channel is checked for the lower limit and the right for the upper
    // one.
    EXPECT_LT(buffer.getRMSLevel(1, 0, 9600), 0.5f / std::sqrt(2.0f) + 0.05f);

    AudioPreviewPlayer player;
    player.Prepare(kBlock);
    player.SetUrl(juce::URL(juce::File(path.string())).toString(false).toStdString());
    player.SetPlaying(true);
    EXPECT_TRUE(player.IsSourceReady());
}

// The controller's preview job: the stream a newer one replaced goes with its thread; a finished stream goes
// once the audio thread has handed it back at a block boundary, after which the job is done and the output is
// left alone.
TEST(AudioPreviewPlayer, TheReleaseLetsGoOfTheReplacedStreamAndOfTheFinishedOneAtABlockBoundary)
{
    testkit::TempDir dir;
    auto player = PlayingWavPlayer(dir);
    ASSERT_NE(player, nullptr) << "the stream never filled its read-ahead";
    for (int k = 0; k < kRampBlocks; ++k)
        Mix(*player);
    EXPECT_FALSE(player->ReleaseStreams()) << "nothing to let go while the stream plays";

    // A second stream takes over: the first waits aside on the other thread until the job lets it go.
    player->SetUrl(WriteWav(dir, "b.wav", -0.5f, -0.125f));
    player->SetPlaying(true);
    EXPECT_FALSE(player->ReleaseStreams()) << "a stream waiting to be taken over holds the job back";
    ASSERT_TRUE(WaitBuffered(*player, kBlock * 30));
    // This block takes the second stream over and leaves the first one aside, ready to be
    // released.
    Mix(*player);
    ASSERT_TRUE(player->GetTempThread().isThreadRunning());
    // False means that the job still has a stream to look after, not that nothing happened: this
    // very call lets the replaced stream go and stops its thread.
    EXPECT_FALSE(player->ReleaseStreams());
    EXPECT_FALSE(player->GetTempThread().isThreadRunning());
    EXPECT_TRUE(player->GetThread().isThreadRunning());
    EXPECT_NEAR(Mix(*player).left[0], -0.5f, 1e-6f) << "the playing stream is untouched";

    // Stopped and faded out: the first call asks for the stream, the audio thread hands it back, the next call
    // lets it go.
    player->SetPlaying(false);
    for (int k = 0; k < kRampBlocks; ++k)
        Mix(*player);
    ASSERT_TRUE(player->IsFinished());
    EXPECT_FALSE(player->ReleaseStreams());
    EXPECT_TRUE(player->GetThread().isThreadRunning());
    // Without a mixed block between the two calls the stream would not be handed back, because the
    // audio thread gives it up only at a block boundary.
    Mix(*player);
    EXPECT_TRUE(player->ReleaseStreams());
    // Letting the stream go also clears the finished state, which was still true before the two
    // calls.
    EXPECT_FALSE(player->IsFinished());
    EXPECT_FALSE(player->GetThread().isThreadRunning());
    Block block;
    std::fill(block.left.begin(), block.left.end(), 0.25f);
    float* outputs[2] = {block.left.data(), block.right.data()};
    player->MixInto(outputs, 2, kBlock);
    EXPECT_EQ(block.left[0], 0.25f);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->IsFinished());
    // With no stream left the answer is false again, so true is reported once for each finished
    // stream.
    EXPECT_FALSE(player->ReleaseStreams());

    // A new stream plays again after the release.
    player->SetUrl(WriteWav(dir, "c.wav", 0.125f, 0.125f));
    player->SetPlaying(true);
    ASSERT_TRUE(WaitBuffered(*player, kBlock * 30));
    // The gain went to zero with the stop, so the new stream needs a whole ramp to reach its
    // 0.125.
    for (int k = 0; k < kRampBlocks; ++k)
        block = Mix(*player);
    EXPECT_NEAR(block.left[0], 0.125f, 1e-6f);
}
