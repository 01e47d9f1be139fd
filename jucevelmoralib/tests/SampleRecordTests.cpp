/*
 * Pins down the binary record that stores one AudioSample, byte for byte, and then the path
 * resolution, status texts, listener calls and folder lookup that surround it. Decoding tests take
 * a record from SerializeAudioSample or build one with Record, damage it, and expect either the
 * intended fields or a complete default sample. The helpers and the substr offsets share one
 * layout, so changing the header or FixedString::kCapacity shifts them together. Log checks need
 * the LogCapture to exist before the call under test, and a Clear between cases that share one.
 */
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/Preset/PortableBinaryArchive.h"
#include "jucevelmoralib/tests/SamplesManagerFakes.h"

#include "testkit/LogCapture.h"
#include "testkit/CountingAllocator.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using JuceVelmoraLib::FixedString;
using JuceVelmoraLib::ISamplesManager;
using JuceVelmoraLib::PortableBinaryReader;
using AudioSample = ISamplesManager::AudioSample;

namespace
{
const std::string kLogConf = "parameters debug\ndescription debug\ncommon debug\n";

// Taking int lets callers write 0xFF without a narrowing error, and the list form keeps zero
// bytes, at which a plain string literal would end.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// An integer is a count byte followed by that many value bytes: 0x01 0x16 is 22, the length of the
// signature, and 0x01 0x0A is library version 10. The last byte holds the flags. The signature
// thus ends at offset 24, the version at 26 and the flags at 27, which the substr calls below
// depend on.
const std::string kHeader = Bytes({0x01, 0x16}) + "serialization::archive" + Bytes({0x01, 0x0A, 0x00});

AudioSample MakeSample(const std::string& path, int32_t kind, int32_t folderIndex)
{
    AudioSample sample(path, kind);
    sample.mFolderIndex = folderIndex;
    return sample;
}

// Comparing the whole buffer also catches stray bytes behind the terminator, which ToString would
// not show.
void ExpectSameRecord(const AudioSample& actual, const AudioSample& expected)
{
    EXPECT_EQ(0, std::memcmp(actual.mPath.mText, expected.mPath.mText, FixedString::kCapacity));
    EXPECT_EQ(actual.mPath.mLength, expected.mPath.mLength);
    EXPECT_EQ(actual.mKind, expected.mKind);
    EXPECT_EQ(actual.mFolderIndex, expected.mFolderIndex);
}

void ExpectDefault(const AudioSample& sample)
{
    ExpectSameRecord(sample, AudioSample());
}

// The encoding of a record whose path field and integers are given as raw bytes.
std::string Record(const std::string& pathBuffer, const std::string& tail)
{
    // The two zeros are the tracking flag and the class version. The tail holds path length, kind
    // and folder index, in that order.
    return kHeader + Bytes({0x00, 0x00}) + pathBuffer + tail;
}

std::string PathBuffer(const std::string& text)
{
    // The text must not be longer than kCapacity, or replace would grow the buffer and shift
    // everything after it.
    std::string buffer(FixedString::kCapacity, '\0');
    buffer.replace(0, text.size(), text);
    return buffer;
}
} // namespace

TEST(SampleRecord, EncodesTheDocumentedBytes)
{
    // 27 header bytes, 2 class bytes and the 256-byte path buffer put the tail at offset 285. Zero
    // takes a single count byte 0x00, so the tail has 4 bytes and the record 289.
    const std::string sevenChars = ISamplesManager::SerializeAudioSample(MakeSample("abc.wav", 0, 0));
    EXPECT_EQ(sevenChars, Record(PathBuffer("abc.wav"), Bytes({0x01, 0x07, 0x00, 0x00})));
    EXPECT_EQ(sevenChars.size(), 289u);

    const std::string none = ISamplesManager::SerializeAudioSample(AudioSample());
    EXPECT_EQ(none, Record(PathBuffer(""), Bytes({0x00, 0xFF, 0x01, 0xFF, 0x01})));
    EXPECT_EQ(none.size(), 290u);

    // Multi-byte and negative values: count byte, then the low bytes of the magnitude.
    const std::string wide = ISamplesManager::SerializeAudioSample(MakeSample("", 0x12345, -300));
    // A negative value has a negative count: -300 needs two bytes, so the count is -2 = 0xFE, then
    // 300 = 0x012C with its low byte first.
    EXPECT_EQ(wide.substr(285), Bytes({0x00, 0x03, 0x45, 0x23, 0x01, 0xFE, 0x2C, 0x01}));
}

TEST(SampleRecord, FixedStringKeepsAtMost255Bytes)
{
    FixedString text;
    text.Assign(std::string(300, 'x'));
    EXPECT_EQ(text.mLength, 255u);
    EXPECT_EQ(text.ToString(), std::string(255, 'x'));
    EXPECT_EQ(text.mText[255], '\0');

    text.Assign("short");
    EXPECT_EQ(text.mLength, 5u);
    // A shorter text must wipe the rest of the longer one, because the record contains the whole
    // buffer.
    EXPECT_EQ(std::string(text.mText + 5, 251), std::string(251, '\0'));
}

TEST(SampleRecord, RoundTripsEveryKindOfRecord)
{
    testkit::LogCapture log(kLogConf);
    // INT32_MIN is the hard one: its magnitude, 2147483648, does not fit an int32_t.
    const std::vector<AudioSample> cases = {
        AudioSample(),                            // no sample
        MakeSample("/home/user/kick.wav", 0, -1), // absolute path
        MakeSample("Drums/snare.aif", 0, 3),      // relative to an indexed folder
        MakeSample(std::string(300, 'p'), 0, 0),  // cut to 255 bytes
        MakeSample("Été/ñandú.wav", 0, 0),        // UTF-8
        MakeSample("x", INT32_MIN, INT32_MAX),    // extreme integers
        MakeSample("", -1, 255),
    };
    for (const AudioSample& sample : cases)
    {
        const AudioSample decoded = ISamplesManager::DeserializeAudioSample(
            ISamplesManager::SerializeAudioSample(sample));
        ExpectSameRecord(decoded, sample);
    }
    // The loop compares against a sample that was itself cut, so the 255 bytes are checked here
    // against an independent string.
    EXPECT_EQ(ISamplesManager::DeserializeAudioSample(
                  ISamplesManager::SerializeAudioSample(MakeSample(std::string(300, 'p'), 0, 0)))
                  .mPath.ToString(),
              std::string(255, 'p'));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SampleRecord, EmptyOrZeroLeadTextIsTheDefaultRecordWithoutLog)
{
    testkit::LogCapture log(kLogConf);
    ExpectDefault(ISamplesManager::DeserializeAudioSample(""));
    // The explicit length 8 keeps the leading zero; without it the string would be empty and
    // repeat the case above.
    ExpectDefault(ISamplesManager::DeserializeAudioSample(std::string("\0garbage", 8)));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SampleRecord, BadInputIsRefusedWholeWithOneLine)
{
    const std::string valid = ISamplesManager::SerializeAudioSample(MakeSample("abc.wav", 0, 2));
    const std::string path = PathBuffer("abc.wav");
    const std::string boost = "[AudioSample]: Unable to deserialize audio sample data, boost exception: ";
    const std::string other = "[AudioSample]: Unable to deserialize audio sample data with error : ";
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;
    };
    // The prefix depends on where decoding fails. A kind of 5 bytes is refused by its count even
    // though its value is 1, while 0xFFFFFFFF passes as 4 bytes and only fails the later range
    // check, with the other prefix.
    const std::vector<Case> cases = {
        {"other signature", Bytes({0x01, 0x16}) + "serialization::archivE" + valid.substr(24),
         boost + "invalid signature"},
        {"short signature", Bytes({0x01, 0x05}) + "seria" + valid.substr(24), boost + "invalid signature"},
        {"library version 11", valid.substr(0, 24) + Bytes({0x01, 0x0B}) + valid.substr(26),
         boost + "unsupported version"},
        {"library version of 3 bytes", valid.substr(0, 24) + Bytes({0x03, 0x0A, 0, 0}) + valid.substr(26),
         boost + "integer cannot be represented"},
        {"both endian flags", valid.substr(0, 26) + Bytes({0xC0}) + valid.substr(27), boost + "invalid flags"},
        {"cut after the path", valid.substr(0, 285), boost + "input stream error"},
        {"class version 1", kHeader + Bytes({0x00, 0x01, 0x01}) + path + Bytes({0x01, 0x07, 0x00, 0x00}),
         boost + "class version AudioSample"},
        {"tracked object", kHeader + Bytes({0x01, 0x00}) + path + Bytes({0x01, 0x07, 0x00, 0x00}),
         other + "object tracking is not supported"},
        {"length of 9 bytes", Record(path, Bytes({0x09, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00})),
         boost + "integer cannot be represented"},
        {"kind of 5 bytes", Record(path, Bytes({0x01, 0x07, 0x05, 1, 0, 0, 0, 0, 0x00})),
         boost + "integer cannot be represented"},
        {"kind beyond 32 bits", Record(path, Bytes({0x01, 0x07, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x00})),
         other + "kind out of range"},
        {"trailing byte", valid + Bytes({0x00}), other + "unexpected bytes after the record"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testkit::LogCapture log(kLogConf);
        ExpectDefault(ISamplesManager::DeserializeAudioSample(c.text));
        const auto lines = log.Lines();
        // Stops before lines[0] is read from an empty list; being an ASSERT, it also ends the
        // remaining cases.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "parameters");
        EXPECT_EQ(lines[0].message, c.message);
    }
}

TEST(SampleRecord, PathLengthIsCutToTheBufferAndItsFirstZero)
{
    const std::string path = PathBuffer("abc.wav");
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The length is the smallest of the stored length, 255 and the position of the first zero.
    // 0x02 0x2C 0x01 is 300, cut to 255, and the zero after "abc.wav" then gives 7; a stored 3
    // leaves "abc". A buffer of 256 letters loses its last one to the terminator.
    const std::vector<Case> cases = {
        {"length too long", Record(path, Bytes({0x02, 0x2C, 0x01, 0x00, 0x00})), "abc.wav"},
        {"length too short", Record(path, Bytes({0x01, 0x03, 0x00, 0x00})), "abc"},
        {"no terminator", Record(std::string(256, 'a'), Bytes({0x01, 0xFF, 0x00, 0x00})), std::string(255, 'a')},
        {"length 1000 without terminator", Record(std::string(256, 'a'), Bytes({0x02, 0xE8, 0x03, 0x00, 0x00})),
         std::string(255, 'a')},
        {"bytes after the terminator",
         Record(PathBuffer(std::string("abc.wav\0x", 9)), Bytes({0x01, 0x07, 0x00, 0x00})), "abc.wav"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto sample = ISamplesManager::DeserializeAudioSample(c.text);
        EXPECT_EQ(sample.mPath.ToString(), c.expected);
        EXPECT_EQ(sample.mPath.mLength, c.expected.size());
        EXPECT_EQ(sample.mPath.mText[c.expected.size()], '\0');
    }
}

TEST(SampleRecord, EveryTruncationIsRefusedWhole)
{
    const std::string valid = ISamplesManager::SerializeAudioSample(MakeSample("Drums/snare.aif", 0, -1));
    testkit::LogCapture log(kLogConf);
    // Starts at 1 because empty text is a default record without a log line. The folder index -1
    // takes two bytes, so the longest cut leaves a count without its value.
    for (size_t length = 1; length < valid.size(); ++length)
    {
        SCOPED_TRACE(length);
        log.Clear();
        ExpectDefault(ISamplesManager::DeserializeAudioSample(valid.substr(0, length)));
        EXPECT_EQ(log.Starting("[AudioSample]: Unable to deserialize audio sample data").size(), 1u);
    }
}

TEST(SampleRecord, ForgedCountsAllocateNothing)
{
    // The counts claim 2^63 - 1 bytes, 1 GiB, and a negative length: 0xF8 is -8, so eight bytes of
    // magnitude 1 give -1, which would turn huge as an unsigned size.
    const std::vector<std::string> forged = {
        Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + "serialization::archive",
        Bytes({0x04, 0x00, 0x00, 0x00, 0x40}) + "serialization::archive",
        Bytes({0xF8, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) + "serialization::archive",
    };
    for (const std::string& text : forged)
    {
        bool refused = false;
        uint64_t allocations = 0;
        {
            testkit::ScopedAllocationCounter counter;
            try
            {
                PortableBinaryReader reader(text);
            }
            catch (const boost::archive::archive_exception&)
            {
                refused = true;
            }
            // Read while the counter is still in scope; the checks come after it, so allocations
            // made by the test macros are not counted.
            allocations = counter.Allocations();
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(allocations, 0u);
    }
}

TEST(SampleRecord, ReaderHonoursBigEndianFlag)
{
    const std::string bytes = kHeader.substr(0, 26) + Bytes({0x40, 0x02, 0x01, 0x2C, 0xFE, 0x01, 0x00});
    PortableBinaryReader reader(bytes);
    // High byte first, 0x01 0x2C is 300 and 0x01 0x00 after the count -2 is -256. Read low byte
    // first they would be 11265 and -1.
    EXPECT_EQ(reader.ReadInteger(4), 300);
    EXPECT_EQ(reader.ReadInteger(4), -256);
}

TEST(SampleRecord, RecordPathsStayInsideTheirRoot)
{
    testkit::TempDir root;
    testkit::TempDir outside;
    root.Write("Drums/kick.wav", "x");
    outside.Write("secret.wav", "x");
    // A path through this link has no dot-dot and is not absolute, so a check of its text alone
    // would accept it.
    std::filesystem::create_directory_symlink(outside.Path(), root.Path() / "link");

    testkit::LogCapture log(kLogConf);
    const auto inside = JuceVelmoraLib::ResolveSampleRecordPath(root.Path(), MakeSample("Drums/kick.wav", 0, 0));
    ASSERT_TRUE(inside);
    EXPECT_EQ(*inside, root.Path() / "Drums" / "kick.wav");
    EXPECT_FALSE(JuceVelmoraLib::ResolveSampleRecordPath(root.Path(), AudioSample()));
    EXPECT_TRUE(log.Lines().empty());

    for (const char* path : {"../secret.wav", "Drums/../../secret.wav", "/etc/passwd", "link/secret.wav"})
    {
        SCOPED_TRACE(path);
        log.Clear();
        EXPECT_FALSE(JuceVelmoraLib::ResolveSampleRecordPath(root.Path(), MakeSample(path, 0, 0)));
        EXPECT_EQ(log.Starting("[AudioSample]: Sample path is not inside ").size(), 1u);
    }
}

TEST(SampleRecord, StatusTexts)
{
    EXPECT_STREQ(JuceVelmoraLib::SampleStatusText(0), "Success");
    EXPECT_STREQ(JuceVelmoraLib::SampleStatusText(4), "Path doesn't exist on filesystem");
    EXPECT_STREQ(JuceVelmoraLib::SampleStatusText(8), "Invalid node dependency");
    EXPECT_STREQ(JuceVelmoraLib::SampleStatusText(10), "Path to sample file is too long");
    // Codes outside the table give an empty string and not null, which EXPECT_STREQ tells apart.
    EXPECT_STREQ(JuceVelmoraLib::SampleStatusText(11), "");
    EXPECT_STREQ(JuceVelmoraLib::SampleStatusText(-1), "");
}

namespace
{
class RecordingListener : public ISamplesManager::IListener
{
public:
    void SampleChanged(JuceVelmoraLib::ParamId, JuceVelmoraLib::SampleStatus, const std::string&) override {}
    void SamplesManagerDeleted(ISamplesManager* manager) override { mDeleted.push_back(manager); }
    void SamplesManagerReplaced(ISamplesManager*) override {}
    std::vector<ISamplesManager*> mDeleted;
};
} // namespace

TEST(SamplesManagerInterface, DestructionTellsEachListenerOnce)
{
    RecordingListener first;
    RecordingListener second;
    ISamplesManager* address = nullptr;
    {
        testfixtures::RootOnlySamples manager({});
        address = &manager;
        manager.AddListener(&first);
        manager.AddListener(&second);
        // Added twice, yet told once. The listeners are declared before the manager so that they
        // outlive it, and its address is only compared after its destruction.
        manager.AddListener(&first);
    }
    EXPECT_EQ(first.mDeleted, std::vector<ISamplesManager*> {address});
    EXPECT_EQ(second.mDeleted, std::vector<ISamplesManager*> {address});
}

TEST(SamplesManagerInterface, SamplesFolderFallsBackToTheDevelopmentTree)
{
    testkit::TempDir dir;
    const std::filesystem::path programData = dir.Path() / "ProgramData";
    const std::string module = (dir.Path() / "tree" / "build" / "lib" / "plugin.so").string();
    const std::filesystem::path standard = programData / "Velmora" / "Samples" / "Inst";
    const std::filesystem::path development = dir.Path() / "tree" / "data" / "sample" / "Inst";
    testkit::LogCapture log(kLogConf);

    // Neither folder exists: the standard path, with its log line.
    std::filesystem::create_directories(dir.Path() / "tree" / "build" / "lib");
    EXPECT_EQ(ISamplesManager::GetSamplesFolder("Inst", programData.string(), module), standard);
    EXPECT_EQ(log.Starting("[CONF] No samples folder defined.").size(), 1u);

    // An empty standard folder gives way to the development folder.
    std::filesystem::create_directories(standard);
    std::filesystem::create_directories(development);
    // The development folder is just as empty here, so only the standard folder has to hold
    // something to be chosen.
    EXPECT_EQ(ISamplesManager::GetSamplesFolder("Inst", programData.string(), module), development);

    // A filled standard folder wins.
    dir.Write("ProgramData/Velmora/Samples/Inst/a.wav", "x");
    log.Clear();
    EXPECT_EQ(ISamplesManager::GetSamplesFolder("Inst", programData.string(), module), standard);
    const auto lines = log.Starting("[CONF] Samples located on ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "[CONF] Samples located on " + standard.string());
    EXPECT_EQ(lines[0].category, "description");
}
