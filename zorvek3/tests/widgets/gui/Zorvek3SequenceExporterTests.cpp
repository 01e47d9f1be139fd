// The sequence exporter: the records converted into a Standard MIDI File (golden bytes, JUCE's reader and
// Python's mido reading it back), and the press that asks for the sequence, writes the file whole and only
// then drags it; folders that cannot be made or written, a symbolic link in the folder's place, and where the
// folder goes when the one beside the resources cannot be written.
#include "zorvek3/src/controller/widgets/Zorvek3SequenceExporter.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using Zorvek3::Zorvek3SequenceExporter;
namespace fs = std::filesystem;
namespace gui = testkit::gui;

// Checks the bytes MakeMidiFile produces from note and controller records, and runs the exporter
// widget from press to drag in a temporary folder. Records packs the test's events into the layout
// the exporter reads, and Rig::Answer delivers them through the data parameter, as the engine
// would after a press. The drag starter that Rig installs reads the file at the moment of the
// drag, so a file finished later would show. One export is read back by JUCE and, through
// RunPython, by mido.
extern char** environ;

namespace
{
struct Record
{
    std::uint32_t time;
    std::uint8_t status;
    std::uint8_t d1;
    std::uint8_t d2;
};

// Packs each event into 8 bytes: the time in the machine's byte order at 0 to 3, then status, d1,
// d2 and a zero byte. On a little-endian machine {480, 0x81, 60, 0} becomes E0 01 00 00 81 3C 00
// 00.
std::string Records(const std::vector<Record>& records)
{
    std::string bytes;
    for (const Record& r : records)
    {
        char record[8] = {};
        std::memcpy(record, &r.time, 4);
        record[4] = static_cast<char>(r.status);
        record[5] = static_cast<char>(r.d1);
        record[6] = static_cast<char>(r.d2);
        bytes.append(record, 8);
    }
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    char byte[4];
    for (unsigned char c : bytes)
    {
        std::snprintf(byte, sizeof(byte), text.empty() ? "%02X" : " %02X", c);
        text += byte;
    }
    return text;
}

// The track's length and events: everything after "MTrk".
std::string Track(const std::string& file)
{
    // 18 is the 14-byte header chunk (4 for the name, 4 for the length, 6 of data) plus the 4
    // letters of "MTrk". A shorter file gives an empty text, where substr past the end would
    // throw.
    return file.size() > 18 ? Hex(file.substr(18)) : std::string();
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs /usr/bin/python3 on the script and the file, with a time limit; its output, or "" on failure.
std::string RunPython(const std::string& script, const std::string& file)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string python = "/usr/bin/python3", dash = "-c", code = script, path = file;
    char* argv[] = {python.data(), dash.data(), code.data(), path.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawn returns the error number itself, so a value other than 0 means that there is no
    // child to wait for.
    if (spawned != 0)
    {
        ::close(pipeFds[0]);
        return {};
    }
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    // The parent has closed its write end, so read returns 0 once the child's is closed too.
    // Emptying the pipe before waiting keeps a child with much output from blocking on a full
    // pipe.
    while ((n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A script that fails, for instance because mido is not installed, exits with a code other
    // than 0 and counts as no output.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

// mido gives times as distances from the previous message, so t sums them into ticks from the
// start. Its channels count from 0. The parts are joined with | into one line that the test can
// compare by its beginning.
constexpr const char* kMidoScript = R"(import sys, mido
m = mido.MidiFile(sys.argv[1])
out = ['type %d' % m.type, 'tpb %d' % m.ticks_per_beat, 'tracks %d' % len(m.tracks)]
t = 0
for msg in m.tracks[0]:
    t += msg.time
    if msg.type in ('note_on', 'note_off'):
        out.append('%s %d %d %d @%d' % (msg.type, msg.channel, msg.note, msg.velocity, t))
    elif msg.type == 'control_change':
        out.append('cc %d %d %d @%d' % (msg.channel, msg.control, msg.value, t))
    else:
        out.append('%s @%d' % (msg.type, t))
out.append('length %.4f' % m.length)
print('|'.join(out))
)";

// The answer of the engine to a 16-step pattern: a note per step, one controller, the filler records.
std::vector<Record> Pattern()
{
    std::vector<Record> records;
    for (std::uint32_t s = 0; s < 16; ++s)
    {
        // Step s plays note 36 + s from tick s * 240 for 120 ticks, with velocity 100 on even
        // steps and 127 on odd ones: step 3 is note 39 from 720 to 840.
        records.push_back(
            {s * 240, 0x91, static_cast<std::uint8_t>(36 + s), static_cast<std::uint8_t>(s % 2 ? 127 : 100)});
        records.push_back({s * 240 + 120, 0x81, static_cast<std::uint8_t>(36 + s), 0});
    }
    // This record comes after that of tick 3720 though its time is 960, so the converter also has
    // to put the events in time order.
    records.push_back({960, 0xB1, 1, 64});
    // Controller 102 is one the converter drops. The 33 real records are filled up to 769, which
    // at 8 bytes each is 6152, the size of the data parameter.
    while (records.size() < 769)
        records.push_back({0, 0xB0, 102, 0});
    return records;
}

struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        AddParameter("export", 1).items = {"off", "on"};
        gui::FakeParameter& data = AddParameter("data", 2);
        data.dataSize = 6152;
    }
    // The root component does not own the exporter, so it is taken out before mExporter deletes
    // it. The pointer is null when Create threw.
    ~Rig()
    {
        if (mExporter != nullptr)
            mGui.mRoot.removeChildComponent(mExporter.get());
    }
    Zorvek3SequenceExporter&
    Make(const std::string& params = R"(<multiple_params title="export-sequence" param="export"/>
            <multiple_params title="exported-sequence-param-data" param="data"/>)")
    {
        mText = R"(<zorvek3-sequence-exporter title="x" text-color-hover="FF00FF00">)" + params +
                "</zorvek3-sequence-exporter>";
        mDocument.parse<0>(mText.data());
        mExporter.reset(Zorvek3SequenceExporter::Create(mDocument.first_node(), "x", mGui.mBuilder.GetContext()));
        mGui.mRoot.addAndMakeVisible(mExporter.get());
        mExporter->setBounds(0, 0, 60, 20);
        mExporter->SetExportFolder((mDir.Path() / "tmp" / "ExportMidi").string());
        // The file is read inside the callback, so mDragged holds what was on disk when the drag
        // began. The lambda captures this, so the Rig has to stay where it is.
        mExporter->SetDragStarter([this](const juce::StringArray& files, bool canMove) {
            ASSERT_EQ(files.size(), 1);
            EXPECT_TRUE(canMove);
            const juce::URL url(files[0]);
            mDragged.push_back(ReadFile(url.getLocalFile().getFullPathName().toStdString()));
        });
        return *mExporter;
    }
    void Answer(const std::vector<Record>& records)
    {
        Parameter(2).data = Records(records);
        mExporter->UpdateViewFromModel(2);
    }

    testkit::TempDir mDir;
    std::string mText;
    rapidxml::xml_document<char> mDocument;
    std::unique_ptr<Zorvek3SequenceExporter> mExporter;
    std::vector<std::string> mDragged;
};
} // namespace

TEST(Zorvek3SequenceExporterTests, RecordsBecomeTheFilesEvents)
{
    // Two records of 8 bytes make the size 16. The header says format 1, one track and 03 C0, or
    // 960 ticks to a quarter note. The track has 0D = 13 bytes: 4 for the note-on, 5 for the
    // note-off and 4 for the end. The delay 480 is 3 * 128 + 96, written as 83 60, and status 0x91
    // becomes 90.
    EXPECT_EQ(
        Hex(Zorvek3SequenceExporter::MakeMidiFile(Records({{0, 0x91, 60, 100}, {480, 0x81, 60, 0}}).data(), 16)),
        "4D 54 68 64 00 00 00 06 00 01 00 01 03 C0 4D 54 72 6B 00 00 00 0D 00 90 3C 64 83 60 80 3C 00 00 FF 2F 00");
    struct Case
    {
        const char* what;
        std::vector<Record> records;
        std::string track;
    };
    // Each track text starts with its 4-byte length and ends with 00 FF 2F 00, the end-of-track
    // event. With running status, a message with the same status as the one before leaves it out:
    // 00 40 5A has only delay, note and velocity. Velocity 200 is limited to 7F, while the wheel
    // value 255 is masked to its low 7 bits, also 7F. Status nibbles 0, 1 and 2 come out as 0, 0
    // and 1.
    const Case cases[] = {
        {"empty", {}, "00 00 00 04 00 FF 2F 00"},
        {"running status", {{0, 0x90, 60, 100}, {0, 0x90, 64, 90}}, "00 00 00 0B 00 90 3C 64 00 40 5A 00 FF 2F 00"},
        {"velocity limited, zero velocity is a note-off",
         {{0, 0x92, 60, 200}, {10, 0x92, 60, 0}},
         "00 00 00 0C 00 91 3C 7F 0A 81 3C 00 00 FF 2F 00"},
        {"other controllers dropped, the wheel masked",
         {{0, 0xB1, 74, 10}, {0, 0xB1, 1, 255}},
         "00 00 00 08 00 B0 01 7F 00 FF 2F 00"},
        {"channel nibbles 0 and 1 are both channel 1",
         {{0, 0x90, 1, 1}, {0, 0x91, 2, 2}},
         "00 00 00 0B 00 90 01 01 00 02 02 00 FF 2F 00"},
        {"other types dropped", {{0, 0xE0, 1, 1}, {0, 0xC5, 2, 2}}, "00 00 00 04 00 FF 2F 00"},
    };
    for (const Case& c : cases)
    {
        const std::string bytes = Records(c.records);
        EXPECT_EQ(Track(Zorvek3SequenceExporter::MakeMidiFile(bytes.data(), bytes.size())), c.track) << c.what;
    }
    // A time past 2^28 - 1 is dropped and counted.
    int dropped = 0;
    // A delay in a MIDI file has at most four bytes of 7 bits each. 0x10000000 is 2^28 and needs a
    // fifth; 0x0FFFFFFF is the largest that fits, as FF FF FF 7F.
    const std::string late = Records({{0x10000000u, 0x90, 60, 100}, {0x0FFFFFFFu, 0x90, 61, 100}});
    const std::string file = Zorvek3SequenceExporter::MakeMidiFile(late.data(), late.size(), &dropped);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(Track(file), "00 00 00 0B FF FF FF 7F 90 3D 64 00 FF 2F 00");
}

TEST(Zorvek3SequenceExporterTests, APressWritesTheWholeFileBeforeItsDrag)
{
    Rig rig;
    Zorvek3SequenceExporter& exporter = rig.Make();
    gui::MouseEnter(exporter, {5.0f, 5.0f});
    EXPECT_EQ(exporter.GetTextColour(), juce::Colour(0xFF00FF00u));
    gui::MouseDown(exporter, {5.0f, 5.0f});
    EXPECT_TRUE(exporter.IsArmed());
    EXPECT_EQ(rig.Parameter(1).value, 1.0f);
    rig.Answer(Pattern());
    gui::MouseUp(exporter, {5.0f, 5.0f});
    EXPECT_EQ(rig.Parameter(1).value, 0.0f);
    const fs::path written = rig.mDir.Path() / "tmp" / "ExportMidi" / Zorvek3SequenceExporter::kFileName;
    ASSERT_EQ(rig.mDragged.size(), 1u);
    const std::string bytes = ReadFile(written);
    EXPECT_EQ(rig.mDragged[0], bytes);
    EXPECT_EQ(fs::status(written.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // JUCE reads it back: format 1, 960 ticks, one track, the notes at their ticks and the end last.
    juce::MemoryInputStream stream(bytes.data(), bytes.size(), false);
    juce::MidiFile midi;
    int format = -1;
    // The false keeps JUCE from adding note-offs of its own, so the events counted are those in
    // the file.
    ASSERT_TRUE(midi.readFrom(stream, false, &format));
    EXPECT_EQ(format, 1);
    EXPECT_EQ(midi.getTimeFormat(), 960);
    ASSERT_EQ(midi.getNumTracks(), 1);
    const juce::MidiMessageSequence& track = *midi.getTrack(0);
    // 16 note-ons, 16 note-offs, the one controller and the end-of-track event; the 736 filler
    // records are gone.
    ASSERT_EQ(track.getNumEvents(), 16 * 2 + 1 + 1);
    int notes = 0;
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const juce::MidiMessage& m = track.getEventPointer(i)->message;
        if (m.isNoteOn())
        {
            EXPECT_EQ(m.getTimeStamp(), (m.getNoteNumber() - 36) * 240.0);
            EXPECT_EQ(m.getChannel(), 1);
            ++notes;
        }
    }
    EXPECT_EQ(notes, 16);
    EXPECT_TRUE(track.getEventPointer(track.getNumEvents() - 1)->message.isEndOfTrackMetaEvent());
    // So does any reader of the format.
    const std::string mido = RunPython(kMidoScript, written.string());
    ASSERT_FALSE(mido.empty()) << "python3-mido reads the file";
    EXPECT_EQ(mido.rfind("type 1|tpb 960|tracks 1|note_on 0 36 100 @0|note_off 0 36 0 @120|note_on 0 37 127 @240", 0),
              0u)
        << mido;
    EXPECT_NE(mido.find("cc 0 1 64 @960"), std::string::npos) << mido;
    // The last note ends at 15 * 240 + 120 = 3720. The file sets no tempo, so the standard 120
    // beats a minute apply: 3720 / 960 * 0.5 s = 1.9375 s.
    EXPECT_NE(mido.find("end_of_track @3720|length 1.9375"), std::string::npos) << mido;
}

TEST(Zorvek3SequenceExporterTests, NoAnswerWhileHeldNoFile)
{
    Rig rig;
    Zorvek3SequenceExporter& exporter = rig.Make();
    gui::MouseDown(exporter, {5.0f, 5.0f});
    // The release comes before the answer and ends the request, so the late data must not even
    // create the folder.
    gui::MouseUp(exporter, {5.0f, 5.0f});
    rig.Answer(Pattern());
    EXPECT_TRUE(rig.mDragged.empty());
    EXPECT_FALSE(fs::exists(rig.mDir.Path() / "tmp" / "ExportMidi"));
}

TEST(Zorvek3SequenceExporterTests, AFolderThatCannotBeMadeLogsAndDragsNothing)
{
    Rig rig;
    Zorvek3SequenceExporter& exporter = rig.Make();
    rig.mDir.Write("tmp", "a file where the folder goes");
    testkit::LogCapture log("midi debug\n");
    gui::MouseDown(exporter, {5.0f, 5.0f});
    rig.Answer(Pattern());
    EXPECT_TRUE(rig.mDragged.empty());
    int errors = 0;
    for (const auto& line : log.Lines())
        errors += line.message.find("[Zorvek3SequenceExporter] Failed to create directory  : ") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST(Zorvek3SequenceExporterTests, AReadOnlyFolderLogsAndDragsNothing)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    Rig rig;
    Zorvek3SequenceExporter& exporter = rig.Make();
    const fs::path tmp = rig.mDir.Path() / "tmp";
    fs::create_directories(tmp / "ExportMidi");
    // Without write permission on tmp, no entry in it can be made, renamed or removed. ExportMidi
    // keeps its own permissions, so the export has to fail at changing tmp itself.
    fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_exec);
    testkit::LogCapture log("midi debug\n");
    gui::MouseDown(exporter, {5.0f, 5.0f});
    rig.Answer(Pattern());
    // Restored before the checks, so that the temporary folder can be removed even when one of
    // them fails.
    fs::permissions(tmp, fs::perms::owner_all);
    EXPECT_TRUE(rig.mDragged.empty());
    EXPECT_FALSE(fs::exists(tmp / "ExportMidi" / Zorvek3SequenceExporter::kFileName));
    int errors = 0;
    for (const auto& line : log.Lines())
        errors += line.level == "error" &&
                  line.message.find("[Zorvek3SequenceExporter] Failed to ") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST(Zorvek3SequenceExporterTests, ALinkInTheFoldersPlaceIsRemovedNotFollowed)
{
    Rig rig;
    Zorvek3SequenceExporter& exporter = rig.Make();
    const fs::path target = rig.mDir.Path() / "elsewhere";
    fs::create_directories(target);
    rig.mDir.Write("elsewhere/keep.txt", "kept");
    fs::create_directories(rig.mDir.Path() / "tmp");
    fs::create_directory_symlink(target, rig.mDir.Path() / "tmp" / "ExportMidi");
    gui::MouseDown(exporter, {5.0f, 5.0f});
    rig.Answer(Pattern());
    // The link is gone and keep.txt is untouched, so the removal took the link itself and not the
    // folder it points to.
    EXPECT_EQ(ReadFile(target / "keep.txt"), "kept");
    EXPECT_FALSE(fs::is_symlink(rig.mDir.Path() / "tmp" / "ExportMidi"));
    EXPECT_EQ(rig.mDragged.size(), 1u);
}

TEST(Zorvek3SequenceExporterTests, TheSequenceMustBeADataParameter)
{
    Rig rig;
    rig.AddParameter("plain", 3);
    try
    {
        rig.Make(R"(<multiple_params title="exported-sequence-param-data" param="plain"/>)");
        ADD_FAILURE() << "built";
    }
    catch (const std::exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("[Zorvek3SequenceExporter] exported-sequence-param-data must be a data"),
                  std::string::npos);
    }
}

TEST(Zorvek3SequenceExporterTests, TheFolderIsBesideTheResourcesOrUnderProgramDataWhenThatCannotBeWritten)
{
    testkit::TempDir dir;
    const fs::path product = dir.Path() / "product";
    fs::create_directories(product / "resources");
    const std::string beside = (product / "tmp" / "ExportMidi").string();
    const std::string shared = (dir.Path() / "data" / "Velmora" / "tmp" / "ExportMidi").string();
    struct Case
    {
        const char* what;
        bool tmpExists;
        // The one folder that canWrite refuses; the real permissions are left alone, so the cases
        // also hold for the superuser.
        std::string readOnly;
        std::string programData;
        std::string expected;
    };
    const Case cases[] = {
        {"a fresh tmp beside the resources", false, "", (dir.Path() / "data").string(), beside},
        {"the product folder read-only", false, product.string(), (dir.Path() / "data").string(), shared},
        {"an existing tmp", true, "", (dir.Path() / "data").string(), beside},
        {"an existing read-only tmp", true, (product / "tmp").string(), (dir.Path() / "data").string(), shared},
        {"no ProgramData to fall back on", true, (product / "tmp").string(), "", beside},
    };
    for (const Case& c : cases)
    {
        fs::remove_all(product / "tmp");
        if (c.tmpExists)
            fs::create_directories(product / "tmp");
        std::vector<std::string> asked;
        const auto canWrite = [&](const std::string& folder) {
            asked.push_back(folder);
            return folder != c.readOnly;
        };
        for (const std::string& resources : {(product / "resources").string(), (product / "resources").string() + "/"})
        {
            EXPECT_EQ(Zorvek3SequenceExporter::DefaultExportFolder(resources, c.programData, canWrite), c.expected)
                << c.what << ", " << resources;
            ASSERT_EQ(asked.size(), 1u) << c.what;
            // The question is about tmp if it exists, and otherwise about the product folder it
            // would be made in. The shared folder is taken without asking.
            EXPECT_EQ(asked[0], c.tmpExists ? (product / "tmp").string() : product.string()) << c.what;
            asked.clear();
        }
    }
}

TEST(Zorvek3SequenceExporterTests, TheHoverLookFollowsTheMouseAndTheHoverBackgroundSlot)
{
    Rig rig;
    Zorvek3SequenceExporter& exporter = rig.Make();
    const juce::Colour normal = exporter.GetTextColour();
    gui::MouseEnter(exporter, {5.0f, 5.0f});
    gui::MouseExit(exporter, {5.0f, 5.0f});
    EXPECT_EQ(exporter.GetTextColour(), normal);

    ASSERT_TRUE(exporter.CreateSlot("SetBackgroundColorHover"));
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(exporter.GetSlot("SetBackgroundColorHover", slot));
    const auto setHover = slot.GetSlotCallable<void(const std::string&)>();
    (*setHover)("FF112233");
    // Setting the colour also turns on the repaints for mouse activity, and clearing it turns them
    // off, so the two are checked together.
    EXPECT_EQ(exporter.GetHoverDrawable().Background().GetColour(), juce::Colour(0xFF112233u));
    EXPECT_TRUE(exporter.GetRepaintsOnMouseActivity());
    // A text that gives no colour unsets the hover background again.
    (*setHover)("");
    EXPECT_FALSE(exporter.GetRepaintsOnMouseActivity());
}
