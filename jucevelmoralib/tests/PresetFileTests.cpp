/*
 * Takes preset records to disk and back: PresetArchive::Write turns a record into the contents of
 * a file, and ReadPresetFile or ReadPresetId turns those contents into a whole record or just its
 * id. The tests work in temporary folders and compare either the fields read back or the bytes on
 * disk. The failure tests share one rule: a refused write leaves the old file as it was with no
 * extra file beside it, and a refused read leaves the caller's record untouched. The others cover
 * the cleaning of names for paths, the side file of factory presets, the comparison of versions
 * and the logging of the preset root.
 */
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"

#include "testkit/LogCapture.h"
#include "testkit/ScopedEnv.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// The two numbers, 0.25 and 0.875, are exact in binary, so they can be compared after a round trip
// without a tolerance. The text value contains a space to show that it survives too.
PresetData Sample(const std::string& name = "Bass", const std::string& pack = "My Pack")
{
    PresetData record;
    record.mId.mName = name;
    record.mId.mPackName = pack;
    record.mId.mInstrumentId = 87;
    record.mId.mVariationIndex = 0;
    record.mParamValues = {{"Cutoff", 0.25f}, {"Reso", 0.875f}};
    record.mStringValues = {{"Text", "a b"}};
    return record;
}

// Writes the archive directly and goes around WritePresetFile, so a test can store a record whose
// name and pack do not match its path. The stream is a temporary that closes at the end of its
// statement, so the file is complete when the path is returned.
fs::path WriteRecord(const fs::path& path, PresetData record)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << PresetArchive::Write(record);
    return path;
}

// Counts the regular files in the whole tree, so a temporary file left behind by a failed write
// shows up as one too many.
size_t CountFiles(const fs::path& folder)
{
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}
} // namespace

TEST(PresetFile, SaveAndReadBackGivesTheSameRecord)
{
    testkit::TempDir dir;
    PresetData record = Sample();
    ASSERT_TRUE(record.SaveToFile(dir.Path().string()));
    // SaveToFile builds the path from the root, "User", the pack and the name. These agree with
    // the record, so the read with eRead_CheckFileSystem finds nothing to repair and the
    // comparison holds.
    const fs::path path = dir.Path() / "User" / "My Pack" / "Bass";
    ASSERT_TRUE(fs::exists(path));
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, PresetData::eRead_CheckFileSystem));
    EXPECT_FALSE(read.IsDifferent(record));
    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetId(path, id, 0));
    EXPECT_EQ(id, record.mId);
}

TEST(PresetFile, SaveRefusesEmptyNamesAndPaths)
{
    testkit::TempDir dir;
    testkit::LogCapture log("preset debug\n");
    // Three ways in are tried: a record without a pack, an empty full path as text and an empty
    // path object. None may leave a file behind.
    PresetData noPack = Sample("Bass", "");
    EXPECT_FALSE(noPack.SaveToFile(dir.Path().string()));
    EXPECT_FALSE(Sample().SaveToFileFromFullPath(""));
    PresetData record = Sample();
    EXPECT_FALSE(PresetData::WritePresetFile(fs::path(), record));
    EXPECT_EQ(CountFiles(dir.Path()), 0u);
    bool logged = false;
    for (const auto& line : log.Lines())
        logged |= line.message.find("can not save a preset that has no pack nor preset name : ") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(PresetFile, WriteCreatesMissingFolders)
{
    testkit::TempDir dir;
    PresetData record = Sample();
    // Two folder levels are missing here. The file is called "c" while the record is called
    // "Bass", so writing does not insist that the two agree.
    EXPECT_TRUE(PresetData::WritePresetFile(dir.Path() / "a" / "b" / "c", record));
    EXPECT_TRUE(fs::exists(dir.Path() / "a" / "b" / "c"));
}

TEST(PresetFile, FailedWriteKeepsTheOldFileByteIdentical)
{
    testkit::TempDir dir;
    const fs::path path = dir.Path() / "User" / "Pack" / "Bass";
    PresetData old = Sample();
    ASSERT_TRUE(PresetData::WritePresetFile(path, old));
    const std::string before = testkit::ReadFile(path);

    // The names Param0 to Param1999 alone add up to 16890 characters, more than four times the
    // limit of 4096 bytes set below.
    PresetData big = Sample();
    for (int i = 0; i < 2000; ++i)
        big.mParamValues["Param" + std::to_string(i)] = 0.5f;
    // Writes past 4 KiB fail half-way with EFBIG.
    bool written = false;
    {
        // The limit is lifted when the block ends. The checks afterwards, and anything the test
        // framework writes, must not run under it.
        const testkit::ScopedFileSizeLimit limit(4096);
        written = PresetData::WritePresetFile(path, big);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(testkit::ReadFile(path), before);
    // Only the old file remains, so the part that had been written before the failure is gone.
    EXPECT_EQ(CountFiles(dir.Path()), 1u);
}

// A failure of either stage, whatever it throws, refuses the write with its line and keeps the old file.
TEST(PresetFile, AWriterOrCheckThatThrowsRefusesTheWriteWithItsLine)
{
    // inCheck selects the stage that fails, the writing or the reading back. standard selects
    // whether the exception carries a text that has to appear in the log line.
    struct Row
    {
        const char* what;
        bool inCheck;
        bool standard;
        std::string line;
    };
    testkit::TempDir dir;
    const fs::path path = dir.Path() / "User" / "Pack" / "Bass";
    const std::vector<Row> rows {
        {"writer, not standard", false, false, "Failed to write data to " + path.string()},
        {"writer, standard", false, true, "Failed to write data to " + path.string() + " with error : broken"},
        {"check, not standard", true, false, "Failed to check for errors in file " + path.string()},
        {"check, standard", true, true, "Failed to check for errors in file " + path.string() + " with error : broken"},
    };
    PresetData old = Sample();
    ASSERT_TRUE(PresetData::WritePresetFile(path, old));
    const std::string before = testkit::ReadFile(path);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const auto fail = [&row] {
            if (row.standard)
                throw std::runtime_error("broken");
            // An int does not derive from std::exception, so only a handler for everything catches
            // it. There is no message to quote, and the expected line ends with the path.
            throw 7;
        };
        // Only one of the two seams is set in each round, so the other stage keeps its usual
        // behaviour.
        PresetData::WriteSeams seams;
        if (row.inCheck)
            seams.readBack = [&](const std::string&, PresetData&) { fail(); };
        else
            seams.write = [&](PresetData&) -> std::string {
                fail();
                // Never reached, because fail() throws in both branches; it is there to give the
                // function a return value.
                return {};
            };
        testkit::LogCapture log("preset debug\n");
        // The pack differs from the one in the old file, so a write that went through would change
        // the bytes compared below.
        PresetData record = Sample("Bass", "Other Pack");
        // Starts as true, so that an exception escaping from the call also fails the check that
        // follows.
        bool written = true;
        EXPECT_NO_THROW(written = PresetData::WritePresetFile(path, record, seams));
        EXPECT_FALSE(written);
        EXPECT_EQ(testkit::ReadFile(path), before);
        EXPECT_EQ(CountFiles(dir.Path()), 1u);
        size_t found = 0;
        // The message must end with the expected text, whatever stands before it. A line ending in
        // " with error : broken" therefore does not count for the rows without a text. The size is
        // compared first because the subtraction would wrap around for a shorter message.
        for (const auto& line : log.Lines())
            found += line.level == "error" && line.message.size() >= row.line.size() &&
                     line.message.compare(line.message.size() - row.line.size(), row.line.size(), row.line) == 0;
        EXPECT_EQ(found, 1u);
    }
}

TEST(PresetFile, CorruptOrTruncatedFileIsRefusedWholeWithALogLine)
{
    testkit::TempDir dir;
    // Dereferencing the pointer makes an lvalue of the temporary record, which lives until the end
    // of this statement.
    const std::string good = PresetArchive::Write(*std::make_unique<PresetData>(Sample()));
    // Covers an empty file, one that is no archive, one cut in half and one that lacks only its
    // last three bytes. The last is the hardest to notice, since nearly all the values are
    // present.
    const std::vector<std::string> contents {"", "garbage", good.substr(0, good.size() / 2),
                                             good.substr(0, good.size() - 3)};
    for (const std::string& content : contents)
    {
        testkit::LogCapture log("preset debug\n");
        const fs::path path = dir.Write("User/Pack/Bass", content);
        PresetData record;
        // Filled in beforehand, so that a reader which stored some fields before it noticed the
        // damage would be caught.
        record.mId.mName = "Kept";
        record.mParamValues["Kept"] = 0.5f;
        EXPECT_FALSE(PresetData::ReadPresetFile(path, record, 3)) << content.size();
        EXPECT_EQ(record.mId.mName, "Kept");
        EXPECT_EQ(record.mParamValues.size(), 1u);
        PresetDataId id;
        id.mName = "Kept";
        EXPECT_FALSE(PresetData::ReadPresetId(path, id, 3));
        EXPECT_EQ(id.mName, "Kept");
        EXPECT_EQ(testkit::ReadFile(path), content);
        size_t refusals = 0;
        for (const auto& line : log.Lines())
            refusals += line.message.find("Invalid preset : could not read data \"" + path.string() + "\"") !=
                        std::string::npos;
        // One line from ReadPresetFile and one from ReadPresetId for the same file.
        EXPECT_EQ(refusals, 2u);
    }
    testkit::LogCapture log("preset debug\n");
    PresetData record;
    EXPECT_FALSE(PresetData::ReadPresetFile(dir.Path() / "missing", record, 0));
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().back().message.find("Could not read preset. File not found: "), std::string::npos);

    // Something that is no regular file: the line says what is there.
    fs::create_directories(dir.Path() / "User/Pack/Folder");
    EXPECT_FALSE(PresetData::ReadPresetFile(dir.Path() / "User/Pack/Folder", record, 0));
    const std::string line = log.Lines().back().message;
    const std::string expected = "Could not read preset. File not found: " + (dir.Path() / "User/Pack/Folder").string();
    // The colon after the path introduces the reason. The next search starts at the position of
    // the expected text, so the reason has to follow the path and not precede it.
    ASSERT_NE(line.find(expected + ": "), std::string::npos) << line;
    EXPECT_NE(line.find("not a regular file", line.find(expected)), std::string::npos) << line;
}

TEST(PresetFile, HostileNamesStayInsideThePresetFolder)
{
    // Slashes, backslashes, control characters and leading dots each become one underscore, while
    // dots further in stay. In "../../etc/passwd" the first two dots and the slash give "___", the
    // next two dots remain, and the other slashes become "_". An empty name becomes "_", so that
    // there is always a component.
    const std::vector<std::pair<std::string, std::string>> cases {{"../../etc/passwd", "___.._etc_passwd"},
                                                                  {"..", "__"},
                                                                  {".", "_"},
                                                                  {"/abs/path", "_abs_path"},
                                                                  {"a\\b", "a_b"},
                                                                  {std::string("bell\x07\nx"), "bell__x"},
                                                                  {"", "_"},
                                                                  {"Bass 1", "Bass 1"},
                                                                  {"a..b", "a..b"}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SanitizePathComponent(name), expected) << name;

    testkit::TempDir dir;
    for (const auto& [name, expected] : cases)
    {
        // SaveToFile refuses an empty name, so this entry applies only to SanitizePathComponent
        // itself.
        if (name.empty())
            continue;
        PresetData record = Sample(name, name);
        ASSERT_TRUE(record.SaveToFile((dir.Path() / "root").string())) << name;
    }
    // Walks the whole temporary folder and not just "root", so a file that had climbed out by one
    // level would be found as well.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string path = fs::weakly_canonical(entry.path()).string();
        // rfind with position 0 can match only at the start, so this asks whether the resolved
        // path begins with the "User" folder.
        EXPECT_EQ(path.rfind((dir.Path() / "root" / "User").string(), 0), 0u) << path;
    }
}

TEST(PresetFile, CheckAgainstFileSystemRepairsNameAndPack)
{
    testkit::TempDir dir;
    for (int playlist : {0, 1})
    {
        // The record says "Bass" in pack "Old", while its place on disk says "Bass 1" in "My
        // Pack". The name is taken from the file in both rounds. The pack is taken from the folder
        // only for an ordinary preset; a playlist preset keeps "Old".
        PresetData record = Sample("Bass", "Old");
        record.mId.mPlaylistPreset = playlist;
        const fs::path path = WriteRecord(dir.Path() / "User" / "My Pack" / "Bass 1", record);
        PresetDataId id;
        ASSERT_TRUE(PresetData::ReadPresetId(path, id, PresetData::eRead_CheckFileSystem));
        EXPECT_EQ(id.mName, "Bass 1");
        EXPECT_EQ(id.mPackName, playlist ? "Old" : "My Pack");
        PresetData onDisk;
        // Read without the check this time, so the values come from the file as it stands. This
        // shows that the earlier read wrote its repair back to disk.
        ASSERT_TRUE(PresetData::ReadPresetFile(path, onDisk, 0));
        EXPECT_EQ(onDisk.mId.mName, "Bass 1");
        EXPECT_EQ(onDisk.mId.mPackName, playlist ? "Old" : "My Pack");
    }
}

TEST(PresetFile, FactoryFavouriteComesFromTheSideFile)
{
    testkit::TempDir dir;
    const fs::path path = dir.Path() / "Synth" / "Factory" / "Vintage Factory" / "Bass";
    // The side file lies under "FactoryEdit" next to the instrument's folder, repeats the path
    // below it and adds ".info". The pack folder "Vintage Factory" is shortened to "Factory" on
    // the way, while a pack such as "P" keeps its name.
    EXPECT_EQ(PresetData::GetFactoryModifiedPath(path),
              dir.Path() / "FactoryEdit" / "Synth" / "Factory" / "Factory" / "Bass.info");
    EXPECT_EQ(PresetData::GetFactoryModifiedPath(dir.Path() / "Synth" / "Factory" / "P" / "Bass"),
              dir.Path() / "FactoryEdit" / "Synth" / "Factory" / "P" / "Bass.info");

    PresetData record = Sample("Bass", "Vintage Factory");
    record.mId.mIsFactory = true;
    WriteRecord(path, record);
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, 0));
    // Without a side file a factory preset simply counts as not liked.
    EXPECT_FALSE(read.mId.mFavorite);

    PresetDataId favourite = record.mId;
    favourite.mFavorite = true;
    ASSERT_TRUE(PresetData::WriteFactoryModified(path, favourite));
    // The side file holds a small record of its own type in the same archive format, so it can be
    // read back with PresetArchive::Read.
    PresetDataFactoryModified flag;
    ASSERT_TRUE(PresetArchive::Read(testkit::ReadFile(PresetData::GetFactoryModifiedPath(path)), flag));
    EXPECT_TRUE(flag.mFavorite);
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, 0));
    EXPECT_TRUE(read.mId.mFavorite);
    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetId(path, id, 0));
    EXPECT_TRUE(id.mFavorite);
    // The factory file itself must still hold exactly what was written at the start, whatever
    // happened to the flag.
    EXPECT_EQ(testkit::ReadFile(path), PresetArchive::Write(record));
}

TEST(PresetFile, VersionComparisonUsesMajorAndMinor)
{
    testkit::LogCapture log("preset debug\n");
    struct Case
    {
        const char* a;
        const char* b;
        bool greater;
    };
    // The parts are compared as numbers, so 1.10 is above 1.9, and a third part is ignored. A text
    // without a dot counts as 0.0, which puts "0.1" above "2". An oversized major counts as 0
    // while its minor stays, so "99999999999.1" is treated as 0.1 and is not above 0.2.
    for (const Case& c : std::vector<Case> {{"1.10", "1.9", true},
                                            {"1.9", "1.10", false},
                                            {"2.0", "1.9", true},
                                            {"1.2.3", "1.2.9", false},
                                            {"-1.5", "-1.4", true},
                                            {"2", "0.0", false},
                                            {"0.1", "2", true},
                                            {"99999999999.1", "0.2", false}})
        EXPECT_EQ(VersionAStrictlyGreaterThanVersionB(c.a, c.b), c.greater) << c.a << " " << c.b;
    size_t warnings = 0;
    for (const auto& line : log.Lines())
        warnings += line.message.find("Invalid version string : ") != std::string::npos;
    EXPECT_EQ(warnings, 1u); // only "0.0": "2" has no dot, an oversized major alone counts as 0
}

TEST(PresetFile, ThePresetRootIsLoggedOnEveryLookup)
{
    testkit::TempDir dir;
    // Points the program data folder at the temporary one while the test runs, so the expected
    // path does not depend on the machine.
    testkit::ScopedEnv programData {"ZORVEK_PROGRAMDATA", dir.Path().string()};
    testkit::LogCapture log("description debug\npreset debug\n");
    const std::string expected = (dir.Path() / "Velmora/Presets").string();
    EXPECT_EQ(JuceVelmoraLib::GetPresetsFolder(), expected);
    // The second lookup must return the same path and log it again, so a result kept from the
    // first call would still have to write its line.
    EXPECT_EQ(JuceVelmoraLib::GetPresetsFolder(), expected);
    size_t found = 0;
    for (const auto& line : log.Lines())
        found += line.category == "description" && line.level == "info" &&
                 line.message == "[CONF] Presets located on " + expected;
    EXPECT_EQ(found, 2u);
}
