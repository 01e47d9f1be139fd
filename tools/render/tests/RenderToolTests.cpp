/*
 * Checks MIDI reading, option parsing and rendering from the byte level up to the finished WAV
 * file. Small builders assemble MIDI files in memory, and the tests then pass them to the reader
 * directly, damage them at known offsets or store them in a temporary directory for a render.
 * Renders are judged by exit status, messages and what ReadWav measures in the output, so they
 * need the real DSP library. One test runs the command-line program as a child process; the others
 * call Render in process, where its two streams can be inspected.
 */
#include "tools/render/MidiFile.h"
#include "tools/render/Renderer.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <future>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves the declaration of environ to the program; the spawned tool is given this
// environment.
extern char** environ;

namespace
{
using Bytes = std::vector<uint8_t>;

// Takes ints so that character literals and values above 127 can stand in one list; each is cut to
// its low 8 bits.
void Append(Bytes& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
}

// Writes the high byte first, as MIDI chunk lengths are stored: 6 becomes 0, 0, 0, 6.
void Append32(Bytes& out, uint32_t v)
{
    Append(out, {int(v >> 24) & 0xFF, int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF});
}

// Builds the 14-byte MThd chunk. Only the division is split into two bytes, so format and track
// count must stay below 256. The track count is merely a claim, which lets a test announce tracks
// it never appends.
Bytes Header(int format, int tracks, int division)
{
    Bytes out;
    Append(out, {'M', 'T', 'h', 'd'});
    // The length of the header's body: three 16-bit fields.
    Append32(out, 6);
    Append(out, {0, format, 0, tracks, (division >> 8) & 0xFF, division & 0xFF});
    return out;
}

// Wraps the events in a chunk whose length always matches them, so a fault inside the events is
// the only fault. With one track the events begin at offset 22: 14 header bytes, 4 of tag and 4 of
// length.
void Track(Bytes& out, const Bytes& events)
{
    Append(out, {'M', 'T', 'r', 'k'});
    Append32(out, static_cast<uint32_t>(events.size()));
    out.insert(out.end(), events.begin(), events.end());
}

// Format 0, 96 ticks per quarter: a note at 0 for one quarter at 120 bpm, the tempo halved, a second
// note (running status, note-off as velocity 0) one quarter later for one quarter at 60 bpm.
Bytes TwoNotes()
{
    Bytes events;
    Append(events, {0x00, 0x90, 45, 100});
    Append(events, {0x60, 45, 0});                              // running status: note-off after 96 ticks
    Append(events, {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}); // 1,000,000 us per quarter
    Append(events, {0x00, 0xF0, 0x02, 0x7E, 0xF7});             // system exclusive, skipped
    Append(events, {0x00, 0x91, 57, 127});
    Append(events, {0x81, 0x40, 0x81, 57, 0}); // two-byte delta: 192 ticks, 2 s at 60 bpm
    Append(events, {0x00, 0xFF, 0x2F, 0x00});
    Bytes file = Header(0, 1, 96);
    Track(file, events);
    return file;
}

TEST(MidiFileReader, ReadsNotesWithRunningStatusAndTempoChanges)
{
    std::vector<render::TimedMidiMessage> messages;
    std::string error;
    ASSERT_TRUE(render::ReadMidiFile(TwoNotes(), 0.0, messages, error)) << error;
    // Two note-ons and two note-offs; the tempo, system exclusive and end-of-track events yield no
    // message.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].mStatus, 0x90);
    EXPECT_DOUBLE_EQ(messages[0].mSeconds, 0.0);
    // A note-off sent as velocity 0 keeps its note-on status; the reader does not turn it into
    // 0x80.
    EXPECT_EQ(messages[1].mStatus, 0x90);
    EXPECT_EQ(messages[1].mData2, 0);
    EXPECT_DOUBLE_EQ(messages[1].mSeconds, 0.5);
    EXPECT_EQ(messages[2].mStatus, 0x91);
    EXPECT_DOUBLE_EQ(messages[2].mSeconds, 0.5);
    EXPECT_EQ(messages[3].mStatus, 0x81);
    // The 192 ticks are two quarters of 96, each lasting one second after the tempo change.
    EXPECT_DOUBLE_EQ(messages[3].mSeconds, 0.5 + 2.0);

    // A fixed tempo replaces the file's tempo map.
    ASSERT_TRUE(render::ReadMidiFile(TwoNotes(), 240.0, messages, error)) << error;
    // The vector still held the first result, so a count of 4 also shows that the reader replaces
    // its content instead of appending. At 240 bpm a quarter lasts 0.25 s, and the tempo event
    // inside the file no longer counts.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_DOUBLE_EQ(messages[1].mSeconds, 0.25);
    EXPECT_DOUBLE_EQ(messages[3].mSeconds, 0.25 + 0.5);
}

TEST(MidiFileReader, MergesTheTracksOfAFormat1FileInTimeOrder)
{
    Bytes tempo, notes;
    Append(tempo, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 500,000 us: 120 bpm
    Append(tempo, {0x00, 0xFF, 0x2F, 0x00});
    // Both deltas are 48 ticks, half a quarter. At 120 bpm that puts the messages at 0.25 s and
    // 0.5 s, timed by a tempo that stands in the other track.
    Append(notes, {0x30, 0x90, 40, 90, 0x30, 0x80, 40, 0, 0x00, 0xFF, 0x2F, 0x00});
    Bytes file = Header(1, 2, 96);
    Track(file, tempo);
    Append(file, {'X', 'Y', 'Z', 'W', 0, 0, 0, 1, 0}); // an unknown chunk is skipped
    Track(file, notes);
    std::vector<render::TimedMidiMessage> messages;
    std::string error;
    ASSERT_TRUE(render::ReadMidiFile(file, 0.0, messages, error)) << error;
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_DOUBLE_EQ(messages[0].mSeconds, 0.25);
    EXPECT_DOUBLE_EQ(messages[1].mSeconds, 0.5);
}

TEST(MidiFileReader, RejectsMalformedFilesWithAMessage)
{
    const Bytes good = TwoNotes();
    // The header and track length are right for whatever events are passed, so a case fails on its
    // events or on the format given.
    const auto withTrack = [](std::initializer_list<int> events, int format = 0, int tracks = 1) {
        Bytes e;
        Append(e, events);
        Bytes file = Header(format, tracks, 96);
        Track(file, e);
        return file;
    };
    Bytes truncatedChunk = good;
    // Cuts off the end-of-track event while the track length still counts its three bytes.
    truncatedChunk.resize(good.size() - 3);
    Bytes longerTrack = withTrack({0x00, 0x90, 45, 100});
    // Offset 21 is the lowest byte of the track length, which now claims 64 bytes where 4 follow.
    longerTrack[21] = 0x40; // the track length claims more bytes than the file holds
    // Each entry is meant to break one rule. Some examples: a delta time may take at most four
    // bytes, a tempo event must carry three, and the text event claims 32 bytes where one is left.
    const struct
    {
        const char* mCase;
        Bytes mBytes;
    } cases[] = {
        {"empty", {}},
        {"not MIDI", Bytes {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
        {"short header", Bytes {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}},
        {"truncated chunk", truncatedChunk},
        {"track past the end", longerTrack},
        {"missing track", Header(1, 2, 96)},
        {"format 2", withTrack({0x00, 0xFF, 0x2F, 0x00}, 2)},
        {"data byte above 127", withTrack({0x00, 0x90, 0xC5, 100})},
        {"data without status", withTrack({0x00, 45, 100})},
        {"five-byte delta", withTrack({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 45, 100})},
        {"truncated message", withTrack({0x00, 0x90, 45})},
        {"bad tempo", withTrack({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1})},
        {"meta past the track", withTrack({0x00, 0xFF, 0x01, 0x20, 'a'})},
        {"system message", withTrack({0x00, 0xF2, 0x00, 0x00})},
    };
    for (const auto& c : cases)
    {
        // Starts with one message in the vector, so the check for emptiness proves that a failed
        // read clears it.
        std::vector<render::TimedMidiMessage> messages {render::TimedMidiMessage {}};
        std::string error;
        EXPECT_FALSE(render::ReadMidiFile(c.mBytes, 0.0, messages, error)) << c.mCase;
        EXPECT_TRUE(messages.empty()) << c.mCase;
        EXPECT_FALSE(error.empty()) << c.mCase;
    }
}

TEST(RenderOptions, ParsesAndRefuses)
{
    render::Options options;
    std::string error;
    ASSERT_TRUE(render::ParseOptions({"--library", "/lib/x.so", "--rate", "96000", "--seconds", "1.5", "--drive",
                                      "tape", "--fx", "reverb,delay,chorus,compressor", "--tempo", "140"},
                                     options, error))
        << error;
    EXPECT_EQ(options.mSampleRate, 96000.0f);
    EXPECT_EQ(options.mSeconds, 1.5);
    EXPECT_EQ(options.mDrive, 7);
    // The list keeps the order of the names in the argument, which is the order of the slots.
    EXPECT_EQ(options.mEffects, (std::vector<int> {1, 2, 5, 9}));
    EXPECT_TRUE(options.mTempoGiven);

    // Apart from the relative path, every entry has an acceptable library, so the refusal must
    // come from the other option. The list of five effects is one more than the four slots.
    const std::vector<std::vector<std::string>> bad = {
        {"--library", "relative/x.so"},
        {"--library", "/x.so", "--rate", "22050"},
        {"--library", "/x.so", "--rate", "48k"},
        {"--library", "/x.so", "--seconds", "0"},
        {"--library", "/x.so", "--seconds", "nan"},
        {"--library", "/x.so", "--drive", "fuzz"},
        {"--library", "/x.so", "--fx", "reverb,,delay"},
        {"--library", "/x.so", "--fx", "reverb,delay,chorus,phaser,flanger"},
        {"--library", "/x.so", "--tempo"},
        {"--library", "/x.so", "--bogus", "1"},
    };
    for (const auto& arguments : bad)
    {
        render::Options o;
        EXPECT_FALSE(render::ParseOptions(arguments, o, error)) << arguments.back();
        EXPECT_FALSE(error.empty()) << arguments.back();
    }
}

// The defaults describe a file that could not be opened, so check mOpened before trusting the
// zeros. Peak and RMS cover the samples of all channels together, and mFullScale counts samples,
// not frames.
struct WavStats
{
    bool mOpened = false;
    int mRate = 0;
    int mChannels = 0;
    sf_count_t mFrames = 0;
    double mPeak = 0.0;
    double mRms = 0.0;
    sf_count_t mFullScale = 0;
};

WavStats ReadWav(const std::filesystem::path& path)
{
    WavStats stats;
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return stats;
    stats.mOpened = true;
    stats.mRate = info.samplerate;
    stats.mChannels = info.channels;
    stats.mFrames = info.frames;
    // The samples are interleaved: one second of stereo at 48 kHz needs 96,000 floats for 48,000
    // frames.
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    double sum = 0.0;
    for (float s : samples)
    {
        stats.mPeak = std::max(stats.mPeak, std::fabs(double(s)));
        sum += double(s) * s;
        // The limit lies just under 1.0 because the largest 16-bit sample, 32767, reads back as
        // 0.99997.
        stats.mFullScale += std::fabs(s) >= 0.9999f ? 1 : 0;
    }
    stats.mRms = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
    return stats;
}

// The command-line program, once: the pattern through a drive and four effects at 48 kHz.
TEST(RenderTool, WritesAPlayedPatternToAWavFile)
{
    testkit::TempDir dir;
    const std::string output = (dir.Path() / "pattern.wav").string();
    // No --library is passed, so the program has to run on the default path compiled into it.
    std::vector<std::string> arguments = {ZORVEK_RENDER_TOOL,
                                          "--rate",
                                          "48000",
                                          "--seconds",
                                          "3",
                                          "--out",
                                          output,
                                          "--drive",
                                          "plate",
                                          "--fx",
                                          "chorus,delay,reverb,compressor"};
    // Holds pointers into the strings of `arguments`, which must stay unchanged until the spawn
    // has returned.
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, 0 on success.
    ASSERT_EQ(posix_spawn(&pid, ZORVEK_RENDER_TOOL, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status means something only after a normal exit; a tool killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const WavStats wav = ReadWav(output);
    ASSERT_TRUE(wav.mOpened);
    EXPECT_EQ(wav.mRate, 48000);
    EXPECT_EQ(wav.mChannels, 2);
    EXPECT_EQ(wav.mFrames, 3 * 48000);
    EXPECT_GT(wav.mRms, 0.003) << "silent";
    EXPECT_LT(wav.mPeak, 0.9999) << "clipped";
    EXPECT_EQ(wav.mFullScale, 0);
    EXPECT_FALSE(std::filesystem::exists(output + ".partial"));
}

// In process: a MIDI file plays; a malformed one, or one without a note, is refused and writes nothing.
TEST(RenderTool, PlaysAMidiFileAndRefusesABrokenOne)
{
    testkit::TempDir dir;
    const Bytes midi = TwoNotes();
    const auto good = dir.Write("two.mid", std::string(midi.begin(), midi.end()));
    Bytes broken = midi;
    // Offset 25 is the velocity of the first note: the events start at 22 with delta, status and
    // key.
    broken[25] = 0xC5; // a data byte above 127
    // A SysEx of 3 MB is all the file holds.
    Bytes sysex;
    // The length is in groups of seven bits: 1 * 2097152 + 55 * 16384 + 13 * 128 + 64 = 3,000,000.
    Append(sysex, {0x00, 0xF0, 0x81, 0xB7, 0x8D, 0x40}); // 3,000,000 bytes follow
    // One byte short of the length, because the closing 0xF7 counts as well.
    sysex.insert(sysex.end(), 2'999'999, 0x11);
    Append(sysex, {0xF7, 0x00, 0xFF, 0x2F, 0x00});
    Bytes sysexOnly = Header(0, 1, 96);
    Track(sysexOnly, sysex);

    render::Options options;
    options.mLibrary = ZORVEK_PROCESSOR_LIBRARY;
    // The last note-off comes at 2.5 s, yet the file must last the full 3 s asked for.
    options.mSeconds = 3.0;
    options.mMidiFile = good.string();
    options.mOutput = (dir.Path() / "midi.wav").string();
    std::ostringstream out, err;
    ASSERT_EQ(render::Render(options, out, err), 0) << err.str();
    const WavStats wav = ReadWav(options.mOutput);
    ASSERT_TRUE(wav.mOpened);
    EXPECT_EQ(wav.mFrames, 3 * 44100);
    EXPECT_GT(wav.mRms, 0.003);
    EXPECT_LT(wav.mPeak, 0.9999);

    const struct
    {
        const char* mName;
        // References, so the byte vectors must outlive the table.
        const Bytes& mBytes;
        const char* mMessage;
    } refused[] = {
        {"broken.mid", broken, "data byte above 127"},
        {"sysex.mid", sysexOnly, "the file holds no notes"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.mName);
        options.mMidiFile = dir.Write(c.mName, std::string(c.mBytes.begin(), c.mBytes.end())).string();
        options.mOutput = (dir.Path() / (std::string(c.mName) + ".wav")).string();
        // A fresh stream for each case, so a message from the case before cannot satisfy the
        // search.
        std::ostringstream err2;
        // A failed render gives 1, while main answers unusable arguments with 2.
        EXPECT_EQ(render::Render(options, out, err2), 1);
        EXPECT_NE(err2.str().find(c.mMessage), std::string::npos) << err2.str();
        EXPECT_FALSE(std::filesystem::exists(options.mOutput));
    }
}
} // namespace

namespace
{
// In process, a second of the pattern: a symbolic link as the output stays a link and the file it names is
// written; a FIFO stays a FIFO and its reader gets the whole file; a MIDI file that is a device or a FIFO is
// refused before anything is read.
TEST(RenderTool, WritesThroughLinksAndFifosAndRefusesInputsThatAreNoFile)
{
    testkit::TempDir dir;
    render::Options options;
    options.mLibrary = ZORVEK_PROCESSOR_LIBRARY;
    options.mSeconds = 1.0;
    const auto link = dir.Path() / "link.wav";
    // The target is relative to the link's own directory and does not exist yet; the render has to
    // create it through the link.
    std::filesystem::create_symlink("real.wav", link);
    options.mOutput = link.string();
    std::ostringstream out, err;
    ASSERT_EQ(render::Render(options, out, err), 0) << err.str();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWav(dir.Path() / "real.wav").mFrames, 44100);

    const auto fifo = dir.Path() / "out.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader must already be running when Render opens the FIFO, since a blocking open for
    // writing waits for one. A deferred launch would start it only at get(), after the render. It
    // copies the stream to a regular file because a WAV reader wants to seek.
    auto copied = std::async(std::launch::async, [&] { return dir.Write("from-fifo.wav", testkit::ReadFile(fifo)); });
    options.mOutput = fifo.string();
    ASSERT_EQ(render::Render(options, out, err), 0) << err.str();
    // get() waits until the reader has seen the end of the stream and stored its copy.
    const WavStats fromFifo = ReadWav(copied.get());
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(fromFifo.mFrames, 44100) << "the header, written last, went in its place";
    EXPECT_GT(fromFifo.mRms, 0.003);

    const auto inputFifo = dir.Path() / "in.fifo";
    // Nothing ever writes to this FIFO, so a blocking open for reading would hang, and reading
    // /dev/zero would never reach an end. Both inputs must be refused by their file type.
    ASSERT_EQ(::mkfifo(inputFifo.c_str(), 0600), 0);
    for (const std::string& input : {std::string("/dev/zero"), inputFifo.string()})
    {
        SCOPED_TRACE(input);
        options.mMidiFile = input;
        options.mOutput = (dir.Path() / "refused.wav").string();
        std::ostringstream refused;
        EXPECT_EQ(render::Render(options, out, refused), 1);
        EXPECT_NE(refused.str().find("not a regular file"), std::string::npos) << refused.str();
        EXPECT_FALSE(std::filesystem::exists(options.mOutput));
    }
}
} // namespace
