// Standard MIDI files read into the free piano roll, from files written by JUCE and by hand: the notes taken,
// the octave fitting, and every refused file showing its message and leaving the roll as it was.
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/rolls/FreePianoRoll.h"

#include "MessagePopupFixture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>
#include <vector>

using JuceVelmoraLib::FreeNote;
using JuceVelmoraLib::MessagePopup;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
namespace gui = testkit::gui;
using Roll = JuceVelmoraLib::FreePianoRoll<1024>;

namespace
{
// Chunk lengths in a MIDI file are big-endian, so the top byte goes first: Be32(6) gives the bytes
// 00 00 00 06.
std::string Be32(std::uint32_t v)
{
    // The braces pick the character-list constructor, which keeps zero bytes, so the result is
    // four characters long for every value.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Be16(std::uint16_t v)
{
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The 6 is the size of the three 16-bit fields that follow. The track count is written as given
// and not compared with the chunks a test appends, which lets a header claim two tracks over a
// file that has one.
std::string Header(std::uint16_t tracks, std::uint16_t division, std::uint16_t format = 1)
{
    return "MThd" + Be32(6) + Be16(format) + Be16(tracks) + Be16(division);
}

// A track chunk of the events, with the end-of-track event appended.
std::string Track(const std::string& events)
{
    // The explicit length is needed because the end-of-track bytes start with a zero; built from
    // the plain literal, the string would be empty. The chunk size is taken after they are added,
    // so it covers them.
    const std::string body = events + std::string("\x00\xFF\x2F\x00", 4);
    return "MTrk" + Be32(static_cast<std::uint32_t>(body.size())) + body;
}

// One event with a one-byte delta.
std::string Ev(int delta, int status, int a, int b)
{
    // Deltas up to 127 fit the one byte; 96 is one beat at the division of 96 used below. The data
    // bytes are not masked, so a test can write a pitch or velocity above 127 into the file.
    return {static_cast<char>(delta), static_cast<char>(status), static_cast<char>(a), static_cast<char>(b)};
}

// (start, length, pitch, velocity, channel) of every note, sorted.
using NoteTuple = std::tuple<float, float, int, int, int>;
// Sorting makes the comparison independent of the order in which the roll stores its notes. The
// floats are compared exactly, which works because the expected beats are halves and whole
// numbers.
std::vector<NoteTuple> Notes(const Roll& roll)
{
    std::vector<NoteTuple> out;
    for (std::uint32_t i = 0; i < roll.GetNotes().count; ++i)
    {
        const FreeNote& n = roll.GetNotes()[i];
        out.emplace_back(n.start, n.length, n.pitch, n.velocity, n.channel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Builds a roll next to a message popup, writes MIDI files into its own temporary folder and loads
// them through the roll's slot. BuildRoll has to succeed before R, Popup, Load or Message are
// used, since the accessors dereference what Find returns.
struct ImportFixture : gui::WidgetFromXml
{
    ImportFixture() : gui::WidgetFromXml(600, 400) {}
    // The body runs before mDir and the base class are destroyed, so the root is still whole while
    // its children are cleared.
    ~ImportFixture() { mGui.mRoot.ClearNamedChildren(); }

    // The parameter is added first because the element refers to it by name. With the defaults,
    // 128 rows from note 0, each MIDI pitch has a row and no octave shift is needed.
    bool BuildRoll(int rows = 128, int minNote = 0)
    {
        gui::FakeParameter& data = AddParameter("data", 3);
        data.dataSize = 12292;
        data.data.assign(12292, '\0');
        return Build(testfixtures::MessagePopupElement() +
                     R"(<freepianoroll title="roll" x="0" y="0" w="320" h="256" rows-count=")" + std::to_string(rows) +
                     R"(" min-midi-note=")" + std::to_string(minNote) + R"(" track-max-length="32">
                          <multiple_params title="Data" param="data"/>
                        </freepianoroll>)");
    }
    Roll& R() { return *Find<Roll>("roll"); }
    MessagePopup& Popup() { return *Find<MessagePopup>("MessagePopup"); }
    std::string Write(const std::string& name, const std::string& bytes) { return mDir.Write(name, bytes).string(); }
    // The stream is closed when the function returns, so the file is complete before a caller
    // loads it. A JUCE output stream appends to an existing file, so a second file in the same
    // fixture needs its own name.
    std::string WriteJuce(const juce::MidiFile& file, const std::string& name = "juce.mid")
    {
        const std::string path = (mDir.Path() / name).string();
        juce::FileOutputStream out {juce::File(path)};
        EXPECT_TRUE(file.writeTo(out));
        return path;
    }
    // Goes through the named slot, as a connected signal would. A failed ASSERT leaves only this
    // helper; the calling test runs on.
    void Load(const std::string& path)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(R().GetSlot("loadfile", entry));
        (*entry.GetSlotCallable<void(const std::string&)>())(path);
    }
    std::string Message() { return Popup().mMessageElement->GetText(); }

    testkit::TempDir mDir;
};

// Times are absolute ticks, unlike the deltas of Ev, and JUCE counts channels from 1. Each note
// gets velocity 90.
juce::MidiMessageSequence Sequence(int channel, std::initializer_list<std::tuple<int, int, int>> notes)
{
    juce::MidiMessageSequence sequence;
    for (const auto& [on, off, pitch] : notes)
    {
        sequence.addEvent(juce::MidiMessage::noteOn(channel, pitch, juce::uint8(90)), on);
        sequence.addEvent(juce::MidiMessage::noteOff(channel, pitch), off);
    }
    sequence.updateMatchedPairs();
    return sequence;
}
} // namespace

TEST(FreePianoRollImportTests, TracksMergeAndTicksBecomeBeats)
{
    ImportFixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    juce::MidiFile file;
    file.setTicksPerQuarterNote(480);
    // At 480 ticks per beat, 960 to 1200 is beat 2 for half a beat, and 15000 is beat 31.25.
    file.addTrack(Sequence(1, {{960, 1200, 60}, {15000, 15360, 62}}));
    file.addTrack(Sequence(10, {{0, 480, 36}}));
    f.Load(f.WriteJuce(file));
    // The note ending at beat 32 (tick 15360) is dropped even though it starts inside the track.
    EXPECT_EQ(Notes(f.R()), (std::vector<NoteTuple> {{0.0f, 1.0f, 36, 90, 10}, {2.0f, 0.5f, 60, 90, 1}}));
    EXPECT_FALSE(f.Popup().isVisible());
    JuceVelmoraLib::FreeNoteList<1024> stored;
    // Decoding the parameter's bytes shows that the import also reached the stored data and not
    // just the roll's own list.
    const std::string& bytes = f.Parameter(3).data;
    ASSERT_EQ(JuceVelmoraLib::FreeNoteBlock<1024>::Read(bytes.data(), bytes.size(), stored),
              JuceVelmoraLib::FreeNoteBlock<1024>::ReadResult::kOk);
    EXPECT_EQ(stored.count, 2u);
}

// The low four bits of a status byte are the channel less one, so 0x91 is reported as channel 2.
// Note-ons are matched to the next event that ends the same key on the same channel.
TEST(FreePianoRollImportTests, HandMadeEventsPairPerKeyAndChannel)
{
    struct Case
    {
        const char* what;
        std::string events;
        std::vector<NoteTuple> notes;
    };
    // Deltas add up along the track. In the second case the events fall on ticks 0, 48 and 96,
    // giving two notes of half a beat. In the case with pitch 200, the refused note's own note-off
    // carries the 96 ticks, so its time must still count or note 62 would have no length.
    const std::vector<Case> cases = {
        {"velocity 0 ends the note", Ev(0, 0x90, 60, 100) + Ev(96, 0x90, 60, 0), {{0.0f, 1.0f, 60, 100, 1}}},
        {"a second note-on of the key ends the first",
         Ev(0, 0x91, 60, 100) + Ev(48, 0x91, 60, 80) + Ev(48, 0x81, 60, 0),
         {{0.0f, 0.5f, 60, 100, 2}, {0.5f, 0.5f, 60, 80, 2}}},
        {"other channels and keys do not end it",
         Ev(0, 0x90, 60, 100) + Ev(0, 0x92, 60, 70) + Ev(48, 0x82, 60, 0) + Ev(0, 0x80, 61, 0) + Ev(48, 0x80, 60, 0),
         {{0.0f, 0.5f, 60, 70, 3}, {0.0f, 1.0f, 60, 100, 1}}},
        {"an unmatched note-on is dropped",
         Ev(0, 0x90, 64, 100) + Ev(96, 0x90, 65, 100) + Ev(96, 0x80, 65, 0),
         {{1.0f, 1.0f, 65, 100, 1}}},
        {"a note number above 127 is no note, a velocity above 127 is 127",
         Ev(0, 0x90, 200, 100) + Ev(0, 0x90, 62, 0xC8) + Ev(96, 0x80, 200, 0) + Ev(0, 0x80, 62, 0),
         {{0.0f, 1.0f, 62, 127, 1}}},
        {"controllers and tempo are ignored",
         std::string("\x00\xFF\x51\x03\x00\x00\x01", 7) + Ev(0, 0xB0, 7, 100) + Ev(0, 0x90, 60, 100) +
             Ev(96, 0x80, 60, 0),
         {{0.0f, 1.0f, 60, 100, 1}}},
    };
    for (const Case& c : cases)
    {
        // A fresh fixture for each case keeps notes of an earlier import out of the comparison.
        ImportFixture f;
        ASSERT_TRUE(f.BuildRoll()) << f.Error();
        f.Load(f.Write("hand.mid", Header(1, 96) + Track(c.events)));
        EXPECT_EQ(Notes(f.R()), c.notes) << c.what;
        EXPECT_FALSE(f.Popup().isVisible()) << c.what;
    }
}

TEST(FreePianoRollImportTests, NotesAreShiftedByOctavesIntoTheRows)
{
    struct Case
    {
        std::vector<int> played;
        std::vector<int> expected;
    };
    // Rows 24 from note 48 (48 to 71). A span wider than the rows is not shifted; what lies outside is removed.
    const Case cases[] = {{{24, 40}, {48, 64}}, {{84, 95}, {60, 71}}, {{40, 60, 80}, {60}}, {{50, 60}, {50, 60}}};
    for (const Case& c : cases)
    {
        ImportFixture f;
        ASSERT_TRUE(f.BuildRoll(24, 48)) << f.Error();
        std::string events;
        for (int pitch : c.played)
            events += Ev(0, 0x90, pitch, 100);
        // The first note-off carries the whole beat and the others follow at delta 0, so the notes
        // of a case end together.
        for (size_t i = 0; i < c.played.size(); ++i)
            events += Ev(i == 0 ? 96 : 0, 0x80, c.played[i], 0);
        f.Load(f.Write("fit.mid", Header(1, 96) + Track(events)));
        std::vector<int> pitches;
        for (const auto& note : Notes(f.R()))
            pitches.push_back(std::get<2>(note));
        std::sort(pitches.begin(), pitches.end());
        EXPECT_EQ(pitches, c.expected) << c.played.front();
    }
}

// One good note is loaded first so that there is something to lose; each refusal must then leave
// both the roll and the parameter bytes untouched.
TEST(FreePianoRollImportTests, RefusedFilesShowTheirMessageAndKeepTheRoll)
{
    ImportFixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    const std::string good = f.Write("good.mid", Header(1, 96) + Track(Ev(0, 0x90, 60, 100) + Ev(96, 0x80, 60, 0)));
    f.Load(good);
    ASSERT_EQ(f.R().GetNotes().count, 1u);
    const std::string stored = f.Parameter(3).data;

    // Opening a named pipe for reading normally blocks until a writer comes, and none comes here,
    // so the import has to turn it down without waiting.
    const std::string fifo = (f.mDir.Path() / "fifo.mid").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Pitch 61 differs from the 60 already loaded, so a file accepted by mistake would show in the
    // pitch check.
    const std::string validTrack = Track(Ev(0, 0x90, 61, 100) + Ev(96, 0x80, 61, 0));
    std::string big = Header(1, 96) + validTrack;
    // The file begins as a valid one and is padded with zeros to one byte over 4 MiB.
    big.resize(4u * 1024u * 1024u + 1u, '\0');
    struct Case
    {
        std::string path;
        const char* suffix;
    };
    // A division of 0 gives no beat length, and the high bit in 0xE728 marks SMPTE time instead of
    // ticks per beat. Cutting at 20 bytes leaves the 14-byte header and 6 of the 8 bytes that open
    // a track chunk. Paths that are not a regular file get the other message.
    const Case cases[] = {
        {f.Write("zero.mid", Header(1, 0) + validTrack), ". The file is not a valid MIDI file."},
        {f.Write("smpte.mid", Header(1, 0xE728) + validTrack), ". The file is not a valid MIDI file."},
        {f.Write("cut.mid", (Header(1, 96) + validTrack).substr(0, 20)), ". The file is not a valid MIDI file."},
        {f.Write("fewer.mid", Header(2, 96) + validTrack), ". The file is not a valid MIDI file."},
        {f.Write("trailing.mid", Header(1, 96) + validTrack + "xx"), ". The file is not a valid MIDI file."},
        {f.Write("big.mid", big), ". The file is not a valid MIDI file."},
        {f.Write("text.mid", "this is not a MIDI file\n"), ". The file is not a valid MIDI file."},
        {f.mDir.Path().string(), ". The file may be missing."},
        {(f.mDir.Path() / "missing.mid").string(), ". The file may be missing."},
        {"", ". The file may be missing."},
        {fifo, ". The file may be missing."},
    };
    for (const Case& c : cases)
    {
        // Hidden again before each load, so a visible popup can only come from the current case.
        f.Popup().setVisible(false);
        const auto before = std::chrono::steady_clock::now();
        f.Load(c.path);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5)) << c.path;
        EXPECT_TRUE(f.Popup().isVisible()) << c.path;
        EXPECT_EQ(f.Message(), "An error occured when trying to open the file " + c.path + c.suffix);
        EXPECT_EQ(f.Popup().mTitleElement->GetText(),
                  JuceVelmoraLib::IMessagePopup::KindTitle(JuceVelmoraLib::IMessagePopup::kKindError));
        // ASSERT guards the indexing of note 0 below.
        ASSERT_EQ(f.R().GetNotes().count, 1u) << c.path;
        EXPECT_EQ(f.R().GetNotes()[0].pitch, 60);
        EXPECT_EQ(f.Parameter(3).data, stored) << c.path;
    }
    // A file that cannot be opened for reading.
    const std::string locked = f.Write("locked.mid", Header(1, 96) + validTrack);
    ::chmod(locked.c_str(), 0);
    // A privileged user can read the file in spite of mode 0, so the check runs only where reading
    // is really denied. The file exists, hence a message other than the one for missing files.
    if (::access(locked.c_str(), R_OK) != 0)
    {
        f.Load(locked);
        EXPECT_EQ(f.Message(),
                  "An error occured when trying to open the file " + locked + ". The file may be corrupted.");
    }
}
