/*
 * Checks how controller state travels between a preset record and a host stream: written as a text
 * archive, read back whole or refused, found behind foreign bytes, or unpacked from a VST2 file.
 * The byte-level tests build a record, turn it into an archive, damage or wrap the bytes and hand
 * them to ReadState through a TestStream whose position and transfer limits the test sets. The key
 * tests work on the record's string values instead, with a FakeContext that supplies the answers
 * and records the changes asked of it. Reserved keys are added before a save and consumed after a
 * load, while the MIDI configuration key is left for a separate restore step. The last tests cover
 * the state's identity and the debug dumps.
 */
#include "wrapperlib/src/VST3/ControllerState.h"

#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "testkit/TempDir.h"
#include "wrapperlib/tests/TestStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>

using JuceVelmoraLib::PresetArchive;
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetDataId;
using wrappertest::TestStream;
namespace StateKeys = WrapperLib::StateKeys;

namespace
{
// The texts here are also search anchors: the corruption test looks for the child's "4 Part" in
// the written archive. The values 0.25 and 0.75 are exact in binary, which lets SameContent
// compare floats with ==.
PresetData MakeRecord(const std::string& name)
{
    PresetData record;
    record.mId.mName = name;
    record.mId.mPackName = "Factory";
    record.mId.mInstrumentId = 87;
    record.mParamValues = {{"Cutoff", 0.25f}, {"Resonance", 0.75f}};
    record.mStringValues = {{"Pattern", "x.x.x..x"}};
    PresetDataId child;
    child.mName = "Part";
    record.mChildren.push_back(child);
    return record;
}

// Taken by value, so a temporary can be passed and the writer works on a copy of the caller's
// record.
std::string ArchiveOf(PresetData record)
{
    return PresetArchive::Write(record);
}

// A big-endian 32-bit word.
std::string Word(uint32_t v)
{
    // The highest byte goes first whatever the machine's own order is: Word(8) gives the bytes 0,
    // 0, 0, 8.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A VST2 bank file ("CcnK" header) of the given kind with an optional chunk.
std::string Vst2Bank(const char* kind, const std::string& chunk, bool withChunk)
{
    // Seven 4-byte fields and 128 reserved bytes make 156 bytes, after which a chunk bank has its
    // length word and data. The size word after "CcnK" is left at 0, and the reader is expected to
    // accept the bank regardless.
    std::string bytes = "CcnK" + Word(0) + kind + Word(2) + "T303" + Word(1) + Word(1) + std::string(128, '\0');
    if (withChunk)
        bytes += Word(uint32_t(chunk.size())) + chunk;
    return bytes;
}

// Compares what an archive carries. The runtime flags and text are left out because ReadState sets
// them itself, and children are compared by count, not by content.
bool SameContent(const PresetData& a, const PresetData& b)
{
    return a.mParamValues == b.mParamValues && a.mStringValues == b.mStringValues && a.mId.mName == b.mId.mName &&
           a.mId.mPackName == b.mId.mPackName && a.mChildren.size() == b.mChildren.size();
}
} // namespace

TEST(ControllerState, WrittenStateReadsBackAsTheSameRecordInOneWrite)
{
    PresetData written = MakeRecord("Acid Line");
    TestStream stream;
    ASSERT_TRUE(WrapperLib::WriteStateToStream(&stream, written));
    // The archive has to reach the stream in a single write call, not piece by piece.
    EXPECT_EQ(stream.mWrites, 1);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(stream.mBytes.rfind(WrapperLib::kArchiveSignature, 0), 0u);

    PresetDataId previous;
    previous.mRuntimeText = "unsaved name";
    PresetData read;
    // Set beforehand to show that a successful read clears it. The runtime fields don't come from
    // the archive: flag 1 is raised, flags 2 and 3 are down, and the text is carried over from the
    // previous identity.
    read.mId.mRuntimeFlag2 = true;
    // ReadState starts at the current position, so the stream is rewound after the write.
    stream.mPos = 0;
    ASSERT_EQ(WrapperLib::ReadState(&stream, read, previous), Steinberg::kResultOk);
    EXPECT_TRUE(SameContent(read, written));
    EXPECT_FLOAT_EQ(read.mParamValues.at("Cutoff"), 0.25f);
    EXPECT_TRUE(read.mId.mRuntimeFlag1);
    EXPECT_EQ(read.mId.mRuntimeText, "unsaved name");
    EXPECT_FALSE(read.mId.mRuntimeFlag2);
    EXPECT_FALSE(read.mId.mRuntimeFlag3);
}

TEST(ControllerState, ShortWriteIsLoggedAndReported)
{
    testkit::LogCapture log("preset debug\n");
    PresetData record = MakeRecord("A");
    TestStream stream;
    // The stream takes at most 10 bytes per call. A write count of 1 below shows that the rest
    // isn't retried: a short write ends the attempt with false and one log line.
    stream.mMaxWrite = 10;
    EXPECT_FALSE(WrapperLib::WriteStateToStream(&stream, record));
    EXPECT_EQ(stream.mWrites, 1);
    EXPECT_EQ(log.Starting("error while writing in IBstream").size(), 1u);
}

// A null stream and an empty one are told apart from bad content: they answer kInvalidArgument,
// where a damaged archive answers kResultFalse. In both cases the record keeps its name.
TEST(ControllerState, MissingOrEmptyStreamIsAnInvalidArgument)
{
    testkit::LogCapture log("state debug\n");
    PresetData record = MakeRecord("Kept");
    EXPECT_EQ(WrapperLib::ReadState(nullptr, record, {}), Steinberg::kInvalidArgument);
    TestStream empty;
    EXPECT_EQ(WrapperLib::ReadState(&empty, record, {}), Steinberg::kInvalidArgument);
    EXPECT_EQ(record.mId.mName, "Kept");

    bool emptyLogged = false;
    bool sizeNullLogged = false;
    for (const auto& line : log.Lines())
    {
        // Both reads log into the same capture, so the two texts are looked for across the lines,
        // wherever they stand in them.
        emptyLogged |= line.message.find("Empty component state") != std::string::npos;
        sizeNullLogged |= line.message.find("Size null") != std::string::npos;
    }
    EXPECT_TRUE(emptyLogged);
    EXPECT_TRUE(sizeNullLogged);
}

TEST(ControllerState, IncompleteOrCorruptStatesAreRefusedWholeAndTheRecordStays)
{
    const std::string good = ArchiveOf(MakeRecord("New"));
    // The archive is text with length-prefixed strings, which lets the cases below edit it in
    // place. These positions are asserted first because replace throws when its position lies
    // beyond the string, which would hide a changed format behind an exception.
    const size_t header = good.find(" 0 7 0 7 ");
    ASSERT_NE(header, std::string::npos);
    const size_t name = good.find("3 New");
    ASSERT_NE(name, std::string::npos);
    const size_t children = good.find(" 1 7 4 Part"); // element count 1, item version 7
    ASSERT_NE(children, std::string::npos);

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The replaced lengths match the anchors: 9 characters for the version field, 5 for "3 New"
    // and 11 for " 1 7 4 Part". The huge length and count announce far more than the bytes that
    // follow, so the reader has to refuse them. The oversized stream begins with an undamaged
    // archive and is padded with spaces, so its size is the one thing wrong with it.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut in the last value", good.substr(0, good.size() - 3)},
        {"record version too high", std::string(good).replace(header, 9, " 0 12 0 7 ")},
        {"garbage after the header", good.substr(0, header) + " zz yy xx ww"},
        {"huge text length", std::string(good).replace(name, 5, "999999999 New")},
        {"stream above the limit", good + std::string(size_t(WrapperLib::kMaxStateSize), ' ')},
        {"huge element count", std::string(good).replace(children, 11, " 2000000000 7 4 Part")},
    };

    size_t located = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetData record = MakeRecord("Old");
        const PresetData before = record;
        TestStream stream(c.bytes);
        testkit::LogCapture log("state error\n");
        EXPECT_EQ(WrapperLib::ReadState(&stream, record, {}), Steinberg::kResultFalse);
        // The located line, then the cause on its own line.
        for (const auto& line : log.Starting("Condition failed  => false\nin file : "))
        {
            // The search for the line break starts at "in file : ", since the message has an
            // earlier one after its first line. Text has to follow that break, hence the
            // comparison with cause + 1.
            const size_t cause = line.message.find('\n', line.message.find("in file : "));
            ASSERT_NE(cause, std::string::npos) << line.message;
            EXPECT_GT(line.message.size(), cause + 1) << "the cause is given";
            ++located;
        }
        // The record has to come out as it went in, even when the damage sits near the end and
        // much of the archive was readable. Flag 1 is checked on its own because SameContent
        // ignores it; it marks a record that was really loaded.
        EXPECT_TRUE(SameContent(record, before));
        EXPECT_FALSE(record.mId.mRuntimeFlag1);
    }
    // The loop above passes when a case logs no such line, so the sum makes sure that at least one
    // case did.
    EXPECT_GT(located, 0u);
}

TEST(ControllerState, ShortReadIsLoggedAndTheStateRefused)
{
    testkit::LogCapture log("preset debug\n");
    TestStream stream(ArchiveOf(MakeRecord("New")));
    // A read call hands out 40 bytes at most, fewer than the archive has. The bytes in the stream
    // are good; it is the incomplete transfer that has to be logged and refused.
    stream.mMaxRead = 40;
    PresetData record = MakeRecord("Old");
    EXPECT_EQ(WrapperLib::ReadState(&stream, record, {}), Steinberg::kResultFalse);
    EXPECT_EQ(record.mId.mName, "Old");
    EXPECT_FALSE(log.Starting("error while reading in IBstream").empty());
}

TEST(ControllerState, ArchiveAfterForeignBytesIsFound)
{
    const std::string first = ArchiveOf(MakeRecord("First"));
    const std::string second = ArchiveOf(MakeRecord("Second"));
    struct Case
    {
        const char* what;
        std::string bytes;
        int64_t start;
        const char* expected; // nullptr: refused
    };
    // A stream that begins with an archive at the read position is read from there, even if
    // another follows. Otherwise the last header found wins: in "xx" + first + second the read
    // starts at 2 + first.size(). With start 4 the position is already past "skip", and the search
    // still gets over "abc".
    const Case cases[] = {
        {"7 foreign bytes", "JUNK!!!" + first, 0, "First"},
        {"two archives after foreign bytes: the second", "xx" + first + second, 0, "Second"},
        {"an archive at the start is never searched", first + second, 0, "First"},
        {"foreign bytes before the read position", "skip" + std::string("abc") + first, 4, "First"},
        {"no archive anywhere", std::string(300, 'q'), 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestStream stream(c.bytes);
        stream.mPos = c.start;
        PresetData record = MakeRecord("Old");
        const Steinberg::tresult rc = WrapperLib::ReadState(&stream, record, {});
        if (c.expected == nullptr)
        {
            EXPECT_EQ(rc, Steinberg::kResultFalse);
            EXPECT_EQ(record.mId.mName, "Old");
        }
        else
        {
            EXPECT_EQ(rc, Steinberg::kResultOk);
            EXPECT_EQ(record.mId.mName, c.expected);
        }
    }
}

TEST(ControllerState, StreamHelpersKeepOrFindThePosition)
{
    const std::string archive = ArchiveOf(MakeRecord("A"));
    TestStream atStart(archive);
    EXPECT_TRUE(WrapperLib::StreamStartsWithArchive(&atStart));
    // The check reads from the stream and has to put the position back, or a following ReadState
    // would begin in the middle of the archive.
    EXPECT_EQ(atStart.mPos, 0);

    TestStream justTheSignature(WrapperLib::kArchiveSignature);
    EXPECT_FALSE(WrapperLib::StreamStartsWithArchive(&justTheSignature)); // not longer than the signature

    TestStream foreign("abcdefg" + archive + archive);
    EXPECT_FALSE(WrapperLib::StreamStartsWithArchive(&foreign));
    WrapperLib::SeekToArchiveHeader(&foreign);
    // Of two archives behind 7 foreign bytes the second is chosen, at offset 7 plus the length of
    // the first.
    EXPECT_EQ(foreign.mPos, int64_t(7 + archive.size()));

    testkit::LogCapture log("preset debug\n");
    TestStream none("nothing here");
    none.mPos = 3;
    WrapperLib::SeekToArchiveHeader(&none);
    // A search without a result logs once and returns to where it began, here 3, not to the start
    // or the end.
    EXPECT_EQ(none.mPos, 3);
    EXPECT_EQ(log.Starting("No VST3 State found in IBstream").size(), 1u);
}

TEST(ControllerState, Vst2StatesAreRecognised)
{
    const std::string archive = ArchiveOf(MakeRecord("From VST2"));
    // Four words, 16 bytes, that may stand before the bank; the 8 is the size of the two words
    // after it.
    const std::string wrapperHeader = "VstW" + Word(8) + Word(1) + Word(0);
    struct Case
    {
        const char* what;
        std::string bytes;
        Steinberg::tresult rc;
        const char* expected;
    };
    // A bank needs both a chunk and an archive inside it. In the cut case the length word says 60
    // and 60 bytes follow, so the VST2 file itself is complete and the refusal comes from the
    // archive within. Refused banks leave the old name in the record.
    const Case cases[] = {
        {"bank chunk", Vst2Bank("FBCh", archive, true), Steinberg::kResultOk, "From VST2"},
        {"bank chunk behind the wrapper header", wrapperHeader + Vst2Bank("FBCh", archive, true), Steinberg::kResultOk,
         "From VST2"},
        {"bank of programs: no chunk", Vst2Bank("FxBk", "", false), Steinberg::kResultFalse, "Old"},
        {"bank chunk that is no archive", Vst2Bank("FBCh", "not an archive", true), Steinberg::kResultFalse, "Old"},
        {"bank chunk that is cut", Vst2Bank("FBCh", archive.substr(0, 60), true), Steinberg::kResultFalse, "Old"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestStream stream(c.bytes);
        PresetData record = MakeRecord("Old");
        EXPECT_EQ(WrapperLib::ReadState(&stream, record, {}), c.rc);
        EXPECT_EQ(record.mId.mName, c.expected);
    }

    // A single program in place of a bank: its reserved part is a 28-byte name, and the chunk
    // length 5 follows directly.
    TestStream program("CcnK" + Word(0) + "FPCh" + Word(1) + "T303" + Word(1) + Word(1) + std::string(28, '\0') +
                       Word(5) + "chunk");
    const auto state = WrapperLib::LoadVst2State(&program);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->mChunk, "chunk");
    // The first load moved the position, so it is set back. The call below then differs from the
    // accepted one just in its second argument, which doesn't match the "T303" word in the stream.
    program.mPos = 0;
    EXPECT_FALSE(WrapperLib::LoadVst2State(&program, 0x41424344).has_value());
    TestStream plain(archive);
    EXPECT_FALSE(WrapperLib::LoadVst2State(&plain).has_value());
}

namespace
{
// Answers of the preset manager, browser and MIDI configuration, with a record of the calls made.
struct FakeContext : WrapperLib::IControllerStateContext
{
    // These defaults describe a plug-in in a host with a preset manager and a browser, outside
    // playlist mode. A test changes just the answers its case is about.
    bool presetManager = true;
    bool modified = false;
    bool browser = true;
    int browsingMode = 0;
    bool playlistController = false;
    std::string playlistName = "Live";
    std::string entryUuid;
    bool stageView = false;
    bool standalone = false;
    bool embeddedMark = false;
    std::string midiXml = "<midiconfig name=\"User\"/>";
    std::set<std::string> playlists = {"Live"};
    std::set<std::string> entries = {"u-1"};
    std::string currentMidiConfigName;
    bool acceptMidiXml = true;

    // Holds the requests for a change in the order they came. Plain questions such as
    // PlaylistExists leave no line, so an expected list shows effects alone.
    std::vector<std::string> calls;

    bool HasPresetManager() override { return presetManager; }
    bool IsPresetModified() override { return modified; }
    bool HasBrowserController() override { return browser; }
    int GetBrowsingMode() override { return browsingMode; }
    bool HasPlaylistController() override { return playlistController; }
    std::string GetCurrentPlaylistName() override { return playlistName; }
    std::string GetCurrentPlaylistEntryUuid() override { return entryUuid; }
    bool IsStageView() override { return stageView; }
    bool IsStandaloneHost() override { return standalone; }
    bool MidiConfigHasEmbeddedMark() override { return embeddedMark; }
    std::string GetMidiConfigXml() override { return midiXml; }

    void SetBrowsingMode(int mode, bool notify) override
    {
        calls.push_back("mode " + std::to_string(mode) + (notify ? " notify" : ""));
    }
    bool PlaylistExists(const std::string& name) override { return playlists.count(name) != 0; }
    void SelectPlaylist(const std::string& name) override { calls.push_back("playlist " + name); }
    bool SelectPlaylistEntry(const std::string& uuid) override
    {
        // Recorded before the answer is known, so an unknown entry still shows up as an attempt.
        calls.push_back("entry " + uuid);
        return entries.count(uuid) != 0;
    }
    void SelectFirstPresetOfFirstSong() override { calls.push_back("first of first song"); }
    void SetStageView(bool on) override { calls.push_back(on ? "stage on" : "stage off"); }
    void SetBrowserStateRestored(bool restored) override { calls.push_back(restored ? "restored" : "not restored"); }
    bool ApplyMidiConfigXml(const std::string& xml) override
    {
        // The length stands in for the text, which keeps the expected line short: "<cfg/>" gives
        // "midi xml 6".
        calls.push_back("midi xml " + std::to_string(xml.size()));
        return acceptMidiXml;
    }
    std::string GetCurrentMidiConfigName() override { return currentMidiConfigName; }
    void SelectMidiConfig(const std::string& name) override { calls.push_back("midi select " + name); }
};

using Strings = std::map<std::string, std::string>;
} // namespace

// Saving adds the modified mark as "0" or "1" in either case, while the like, playlist and stage
// keys are absent from a record that has nothing to say about them.
TEST(ControllerStateKeys, WrittenKeysFollowThePresetManagerAndBrowser)
{
    PresetData fresh;
    FakeContext context;
    WrapperLib::AddReservedStateKeys(fresh, context);
    EXPECT_EQ(fresh.mStringValues, (Strings {{StateKeys::kMidiConfig, context.midiXml}, {StateKeys::kModified, "0"}}));

    PresetData full;
    full.mId.mFavorite = true;
    // A leftover from an earlier save; the new mark has to replace it.
    full.mStringValues[StateKeys::kModified] = "stale";
    context.modified = true;
    context.browsingMode = 1;
    context.playlistController = true;
    context.entryUuid = "u-1";
    context.stageView = true;
    WrapperLib::AddReservedStateKeys(full, context);
    EXPECT_EQ(full.mStringValues, (Strings {{StateKeys::kLiked, "1"},
                                            {StateKeys::kMidiConfig, context.midiXml},
                                            {StateKeys::kModified, "1"},
                                            {StateKeys::kPlaylist, "Live"},
                                            {StateKeys::kPlaylistUuid, "u-1"},
                                            {StateKeys::kStageView, "1"}}));

    // The standalone host keeps only an embedded configuration; an old entry is dropped.
    context.standalone = true;
    WrapperLib::AddReservedStateKeys(full, context);
    // The record still held the configuration from the call before, so a count of 0 shows removal
    // and not just that nothing was added.
    EXPECT_EQ(full.mStringValues.count(StateKeys::kMidiConfig), 0u);
    context.embeddedMark = true;
    WrapperLib::AddReservedStateKeys(full, context);
    EXPECT_EQ(full.mStringValues.count(StateKeys::kMidiConfig), 1u);

    PresetData untouched;
    context.presetManager = false;
    // Without a preset manager the record gets no keys at all, and that is no error. A preset
    // manager without a browser is one, and throws.
    WrapperLib::AddReservedStateKeys(untouched, context);
    EXPECT_TRUE(untouched.mStringValues.empty());

    context.presetManager = true;
    context.browser = false;
    EXPECT_THROW(WrapperLib::AddReservedStateKeys(untouched, context), std::runtime_error);
}

// The order of the calls is part of the check: the playlist is selected before its entry, and the
// restored mark comes last, after the browser has reached its final state.
TEST(ControllerStateKeys, RestoredKeysAreAppliedAndRemoved)
{
    PresetData record;
    record.mStringValues = {
        {StateKeys::kLiked, "1"},     {StateKeys::kPlaylist, "Live"}, {StateKeys::kPlaylistUuid, "u-1"},
        {StateKeys::kStageView, "1"}, {StateKeys::kModified, "1"},    {StateKeys::kMidiConfig, "<x/>"},
        {"Pattern", "x..x"}};
    FakeContext context;
    const WrapperLib::ReservedKeysOutcome outcome = WrapperLib::ConsumeReservedStateKeys(record, context, true, true);
    EXPECT_TRUE(outcome.mBrowserStateRestored);
    EXPECT_TRUE(outcome.mModified);
    EXPECT_EQ(context.calls,
              (std::vector<std::string> {"mode 1 notify", "playlist Live", "entry u-1", "stage on", "restored"}));
    // Consumed keys leave the record so that they don't stay among its ordinary string values. The
    // MIDI configuration remains because RestoreMidiConfigFromState reads it later, and "Pattern"
    // belongs to the preset.
    EXPECT_EQ(record.mStringValues, (Strings {{StateKeys::kMidiConfig, "<x/>"}, {"Pattern", "x..x"}}));
}

TEST(ControllerStateKeys, RestoreCasesForPlaylistsAndTheModifiedMark)
{
    struct Case
    {
        const char* what;
        Strings keys;
        bool consume;
        bool initialized;
        std::vector<std::string> calls;
        Strings left;
        bool modified;
    };
    // A playlist that no longer exists takes its entry key with it, and nothing is selected. An
    // entry that is not found falls back to the first preset of the first song and still counts as
    // restored. The modified key is removed and reported when it is "1" and both flags are true;
    // otherwise it stays in the record for a later pass. None of these cases asks for a browsing
    // mode, unlike the full record in the test above, which has a playlist together with stage
    // view "1".
    const Case cases[] = {
        {"missing playlist drops both keys",
         {{StateKeys::kPlaylist, "Gone"}, {StateKeys::kPlaylistUuid, "u-1"}},
         true,
         true,
         {"not restored"},
         {},
         false},
        {"unknown entry selects the first preset of the first song",
         {{StateKeys::kPlaylist, "Live"}, {StateKeys::kPlaylistUuid, "u-9"}},
         true,
         true,
         {"playlist Live", "entry u-9", "first of first song", "restored"},
         {},
         false},
        {"stage view off", {{StateKeys::kStageView, "0"}}, true, true, {"stage off", "restored"}, {}, false},
        {"modified 0 stays",
         {{StateKeys::kModified, "0"}},
         true,
         true,
         {"not restored"},
         {{StateKeys::kModified, "0"}},
         false},
        {"modified kept before initialisation",
         {{StateKeys::kModified, "1"}},
         true,
         false,
         {"not restored"},
         {{StateKeys::kModified, "1"}},
         false},
        {"modified kept without consumption",
         {{StateKeys::kModified, "1"}},
         false,
         true,
         {"not restored"},
         {{StateKeys::kModified, "1"}},
         false},
    };
    for (const Case& c : cases)
    {
        // Record and context are made anew for each case, so neither keys nor recorded calls carry
        // over to the next.
        SCOPED_TRACE(c.what);
        PresetData record;
        record.mStringValues = c.keys;
        FakeContext context;
        const auto outcome = WrapperLib::ConsumeReservedStateKeys(record, context, c.consume, c.initialized);
        EXPECT_EQ(context.calls, c.calls);
        EXPECT_EQ(record.mStringValues, c.left);
        EXPECT_EQ(outcome.mModified, c.modified);
    }

    PresetData record;
    FakeContext context;
    context.browser = false;
    // The missing browser is an error even for a record without any reserved keys.
    EXPECT_THROW(WrapperLib::ConsumeReservedStateKeys(record, context, true, true), std::runtime_error);
}

TEST(ControllerStateKeys, MidiConfigurationOfAStateIsAppliedWithinItsLimit)
{
    FakeContext context;
    PresetData record;
    record.mStringValues[StateKeys::kMidiConfig] = "<cfg/>";
    WrapperLib::RestoreMidiConfigFromState(record, context);
    EXPECT_EQ(context.calls, (std::vector<std::string> {"midi xml 6"}));

    context.calls.clear();
    // One character past the limit is enough for the configuration to be ignored: it is neither
    // applied nor cut to size.
    record.mStringValues[StateKeys::kMidiConfig] = std::string(WrapperLib::kMaxStateMidiConfigSize + 1, ' ');
    WrapperLib::RestoreMidiConfigFromState(record, context);
    EXPECT_TRUE(context.calls.empty());

    // Without one the current configuration is selected again, except in the standalone host.
    record.mStringValues.clear();
    context.currentMidiConfigName = "Studio";
    WrapperLib::RestoreMidiConfigFromState(record, context);
    EXPECT_EQ(context.calls, (std::vector<std::string> {"midi select Studio"}));
    context.calls.clear();
    // Same record and same current name as before; the standalone flag alone suppresses the
    // selection.
    context.standalone = true;
    WrapperLib::RestoreMidiConfigFromState(record, context);
    EXPECT_TRUE(context.calls.empty());
}

TEST(ControllerStateKeys, SavedHardwareControllerNamesAreMapped)
{
    // A trailing 25, 61 or 88 is dropped, also after mkII. A lone 3 becomes mk3 for the first
    // family but stays as it is for the second, and MKII is respelled mkII. Matching is
    // case-sensitive, so the lower-case name passes through unchanged, as does an empty one.
    const std::pair<const char*, const char*> cases[] = {
        {"Marlix 25", "Marlix"},
        {"Marlix 61", "Marlix"},
        {"Marlix 88", "Marlix"},
        {"Marlix 3", "Marlix mk3"},
        {"Marlix mk3", "Marlix mk3"},
        {"Marlix mkII 88", "Marlix mkII"},
        {"Pellix MKII", "Pellix mkII"},
        {"Pellix", "Pellix"},
        {"Pellix 3", "Pellix 3"},
        {"marlix 25", "marlix 25"},
        {"", ""},
    };
    for (const auto& [saved, used] : cases)
        EXPECT_EQ(WrapperLib::MapSavedMidiControllerName(saved), used) << saved;
}

TEST(ControllerState, StateIdentityFallsBackToStateNames)
{
    PresetData current = MakeRecord("Named");
    PresetData record;
    WrapperLib::SetStateIdentity(record, current);
    EXPECT_EQ(record.mId.mName, "Named");
    EXPECT_EQ(record.mChildren.size(), 1u);
    // One empty name is enough to replace both: the record gets "STATE" for name and pack although
    // the current name is still "Named". The values of the first call are overwritten, not kept.
    current.mId.mPackName.clear();
    WrapperLib::SetStateIdentity(record, current);
    EXPECT_EQ(record.mId.mName, "STATE");
    EXPECT_EQ(record.mId.mPackName, "STATE");
}

TEST(ControllerStateDump, DumpsGoIntoTheFolderOnlyWhenStateDebugIsOn)
{
    testkit::TempDir tmp;
    const std::string folder = tmp.Path().string();
    const std::string archive = ArchiveOf(MakeRecord("Dumped"));
    TestStream stream("xy" + archive);
    // The position is set behind "xy", so the dump should hold the archive alone.
    stream.mPos = 2;

    {
        // This capture ends with its block, before the one with the debug setting takes over. At
        // the info setting the dump answers false and creates no file.
        testkit::LogCapture log("state info\n");
        EXPECT_FALSE(WrapperLib::DumpStreamToFile(&stream, "off.bin", folder));
        EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "off.bin"));
    }

    testkit::LogCapture log("state debug\n");
    ASSERT_TRUE(WrapperLib::DumpStreamToFile(&stream, "debug_setStateControllerIBStream1.bin", folder));
    // Dumping must not disturb the load it documents, so the stream is back at 2 and can still be
    // read from there.
    EXPECT_EQ(stream.mPos, 2);
    EXPECT_EQ(testkit::ReadFile(tmp.Path() / "debug_setStateControllerIBStream1.bin"), archive);

    PresetData record = MakeRecord("Dumped");
    ASSERT_TRUE(WrapperLib::DumpPresetDataToFile(record, "debug_getStateController.bin", folder));
    PresetData back;
    // The dumped record is a complete archive that the normal reader accepts, not a printout.
    EXPECT_TRUE(PresetArchive::Read(testkit::ReadFile(tmp.Path() / "debug_getStateController.bin"), back));
    EXPECT_EQ(back.mId.mName, "Dumped");

    // A dump name has to be a plain file name: one with a folder part, the parent folder and an
    // empty name are turned down by both functions, and nothing appears beside the folder.
    for (const char* name : {"../escape.bin", "sub/x.bin", "..", ""})
    {
        EXPECT_FALSE(WrapperLib::DumpStreamToFile(&stream, name, folder)) << name;
        EXPECT_FALSE(WrapperLib::DumpPresetDataToFile(record, name, folder)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(tmp.Path().parent_path() / "escape.bin"));

    TestStream empty;
    EXPECT_FALSE(WrapperLib::DumpStreamToFile(&empty, "empty.bin", folder));
    // The capture has been running since before the refused names, so a count of 1 also shows that
    // those didn't log this line; it belongs to the empty stream.
    EXPECT_EQ(log.Starting("Error when writing file to stream").size(), 1u);
}
