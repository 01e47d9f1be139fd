/*
 * Exports presets into zip banks and imports them back, from intact, damaged and oddly named
 * input. Most import tests build the bank by hand: ArchiveOf turns a Sample record into bytes,
 * FileListOf makes the additional files that follow it, and WriteBank wraps such contents in a
 * zip, so a test can spoil one layer at a time. Roots supplies the folders, and the tests check on
 * disk what was written there and what was not. Import reports in three ways: its return value,
 * the list of failed presets, and log lines read back through LogCapture.
 */
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "ziptool/src/ZipFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
const char* const kLogConf = "preset debug\ncommon debug\n";

// The parameter values are binary fractions, which a float holds exactly, so a difference after a
// round trip is not a rounding effect of the sample itself.
PresetData Sample(const std::string& name, const std::string& pack = "My Pack", bool factory = false)
{
    PresetData record;
    record.mId.mName = name;
    record.mId.mPackName = pack;
    record.mId.mInstrumentId = 87;
    record.mId.mVariationIndex = 0;
    record.mId.mIsFactory = factory;
    record.mParamValues = {{"Cutoff", 0.25f}, {"Reso", 0.875f}};
    record.mStringValues = {{"Text", name + " text"}};
    return record;
}

// Lines whose message holds the text (error lines are located, so the text is not at their start).
size_t Logged(testkit::LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const auto& line : log.Lines())
        count += line.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Counts regular files at any depth. The iterator does not follow folder symlinks by default, so
// files behind the "link" folder used further down are not counted for the samples root.
size_t CountFiles(const fs::path& folder)
{
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// Takes the record by value, so whatever writing does to it stays away from the caller's copy.
std::string ArchiveOf(PresetData record)
{
    return PresetArchive::Write(record);
}

// Produces the bytes of a file list as they follow a record in a bank entry. The exporter reads
// contents from disk, so each one is first put into a scratch file (source0, source1 and so on)
// and listed under its recorded path, which is passed on unchanged. The scratch files stay behind,
// so the scratch folder must not be one whose files the test counts.
std::string FileListOf(const std::vector<FileToImport>& files, const fs::path& scratch)
{
    std::vector<FileToExport> exports;
    for (size_t i = 0; i < files.size(); ++i)
    {
        const fs::path source = scratch / ("source" + std::to_string(i));
        std::ofstream(source, std::ios::binary) << files[i].mContent;
        exports.push_back({source.wstring(), files[i].mPath, {}});
    }
    std::stringstream stream;
    AddFilesToStream(stream, exports);
    return stream.str();
}

// A bank file made of the given entries, in this order.
fs::path WriteBank(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zip::ZipFile archive;
    for (const auto& [name, content] : entries)
    {
        std::stringstream stream(content);
        EXPECT_TRUE(archive.AddFile(name, stream));
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anyone reads it.
    std::ofstream(path, std::ios::binary) << archive.ToBytes();
    return path;
}

// The folders one test works in. dir must stay the first member: the three paths are initialized
// from it in declaration order.
struct Roots
{
    testkit::TempDir dir;
    fs::path samples = dir.Path() / "samples";
    fs::path images = dir.Path() / "images";
    fs::path presets = dir.Path() / "presets";
    Roots()
    {
        fs::create_directories(samples);
        fs::create_directories(images);
        fs::create_directories(presets);
    }
    BankSettings Settings() const { return {images, {}}; }
};
} // namespace

TEST(PresetBank, ExportThenImportIntoAnEmptyFolderGivesTheSameRecords)
{
    Roots roots;
    testkit::TempDir work;
    // The explicit length keeps the bytes after the embedded zero; 3 + 1 + 5 makes 9. The file is
    // named after the pack of the presets, which is how the export finds it as the bank image.
    std::ofstream(roots.images / "My Pack.png", std::ios::binary) << std::string("PNG\0bytes", 9);
    const fs::path sample = work.Write("kick.wav", std::string("RIFF\0\x01\x02", 7));

    std::vector<PresetData> presets {Sample("Bass"), Sample("Lead", "My Pack", true), Sample("Pad")};
    // Attaches a file to Bass alone, so the import callback below should see one file for Bass and
    // none for the other two.
    const ExportCallback addSample = [&](PresetData& preset, std::vector<FileToExport>& files) {
        if (preset.mId.mName == "Bass")
            files.push_back({sample.wstring(), L"kit/kick.wav", {}});
    };
    const fs::path bank = work.Path() / "bank.zip";
    const ExportResult result = Export(bank, presets, addSample, roots.Settings());
    ASSERT_TRUE(result.mSuccess) << result.mMessage;
    EXPECT_TRUE(result.mMessage.empty());

    // The factory preset became a user preset that remembers its origin, in the caller's list too.
    const PresetDataId& lead = presets[1].mId;
    // Export changes the ids in the list it is given, so the list is compared after the call and
    // not against fresh samples.
    EXPECT_FALSE(lead.mIsFactory);
    EXPECT_TRUE(lead.mOriginalFactory);
    EXPECT_EQ(lead.mOriginalPackName, "My Pack");
    EXPECT_EQ(lead.mOriginalPresetName, "Lead");

    std::ifstream in(bank, std::ios::binary);
    zip::ZipFile archive;
    archive.ReadFrom(in);
    std::vector<std::string> names;
    for (const auto& entry : archive.GetDirectoryEntries())
    {
        names.push_back(entry.mFileName);
        // Method 0 is "stored" in the zip format: the entries are not compressed.
        EXPECT_EQ(entry.mCompressionMethod, 0);
    }
    const std::string folder = PresetCatalog::GetName(87);
    // Presets come in list order and the image last. Lead is filed under User like the others,
    // although it was handed in as a factory preset.
    EXPECT_EQ(names, (std::vector<std::string> {folder + "/User/My Pack/Bass", folder + "/User/My Pack/Lead",
                                                folder + "/User/My Pack/Pad", "My Pack.png"}));

    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    std::vector<std::string> seen;
    const ImportCallback watch = [&](PresetData& preset, std::vector<FileToImport>& files) {
        seen.push_back(preset.mId.mName + ":" + std::to_string(files.size()));
    };
    ASSERT_TRUE(Import(bank, imported, failed, watch, roots.samples, roots.Settings()));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(seen, (std::vector<std::string> {"Bass:1", "Lead:0", "Pad:0"}));
    ASSERT_EQ(imported.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        // The conversion is applied to a copy of the exported record, because imported ids are
        // expected in their converted form.
        PresetData expected = presets[i];
        expected.mId.ConvertLegacyTaxonomy();
        EXPECT_FALSE(imported[i].IsDifferent(expected)) << imported[i].mId.mName;
        ASSERT_TRUE(imported[i].SaveToFile(roots.presets.string()));
        PresetData read;
        // A saved preset lies under User/<pack>/<name> without an extension, and reading it back
        // must give the imported record again.
        ASSERT_TRUE(PresetData::ReadPresetFile(roots.presets / "User" / "My Pack" / imported[i].mId.mName, read, 0));
        EXPECT_FALSE(read.IsDifferent(imported[i]));
    }
    EXPECT_EQ(testkit::ReadFile(roots.samples / "kit" / "kick.wav"), std::string("RIFF\0\x01\x02", 7));
    // The image is stored under a fixed name in the images folder, not under the "My Pack.png" it
    // had in the bank.
    EXPECT_EQ(testkit::ReadFile(roots.images / "__Bank_Image"), std::string("PNG\0bytes", 9));
}

TEST(PresetBank, DuplicateEntryIsSkippedWithAWarningAndTheExportSucceeds)
{
    Roots roots;
    testkit::LogCapture log(kLogConf);
    std::vector<PresetData> presets {Sample("Bass"), Sample("Bass"), Sample("Pad")};
    // Both Bass records lead to the same entry name; the changed value tells which one ended up in
    // the bank, 0.25 being the first and 0.5 the second.
    presets[1].mParamValues["Cutoff"] = 0.5f;
    const fs::path bank = roots.dir.Path() / "bank.zip";
    ASSERT_TRUE(Export(bank, presets, {}, roots.Settings()).mSuccess);
    EXPECT_EQ(log.Starting("This file ").size(), 1u);

    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(Import(bank, imported, failed, {}, roots.samples, roots.Settings()));
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_FLOAT_EQ(imported[0].mParamValues["Cutoff"], 0.25f); // the first one is kept
    EXPECT_EQ(imported[1].mId.mName, "Pad");
}

// Each case first exports a good bank, then makes a second export fail for a different reason and
// compares the disk with the state before it.
TEST(PresetBank, FailedExportLeavesTheOldBankByteIdentical)
{
    struct Case
    {
        const char* what;
        bool emptyList;
        bool brokenClock;
        bool targetIsFolder;
        const char* message;
    };
    const Case cases[] = {
        {"empty list", true, false, false, "Cannot export an empty preset list"},
        {"preset the archive refuses", false, true, false, "Cannot export preset Bass"},
        {"target is a folder", false, false, true, "Cannot write the file "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Roots roots;
        testkit::LogCapture log(kLogConf);
        fs::path bank = roots.dir.Path() / "bank.zip";
        std::vector<PresetData> old {Sample("Old")};
        ASSERT_TRUE(Export(bank, old, {}, roots.Settings()).mSuccess);
        if (c.targetIsFolder)
        {
            // The target becomes a folder with something inside, so the check is that its content
            // survives. The old bank.zip stays next to it and is the one file counted at the end
            // of this case.
            bank = roots.dir.Path() / "folder";
            fs::create_directories(bank / "inside");
        }
        const std::string before = c.targetIsFolder ? "" : testkit::ReadFile(bank);

        std::vector<PresetData> presets;
        if (!c.emptyList)
            presets = {Sample("Bass"), Sample("Pad")};
        BankSettings settings = roots.Settings();
        // A clock that reports failure makes the record archive refuse the first preset, which is
        // why the expected message names Bass.
        if (c.brokenClock)
            settings.mLocalTime = [](std::tm&) { return false; };
        const ExportResult result = Export(bank, presets, {}, settings);
        EXPECT_FALSE(result.mSuccess);
        EXPECT_EQ(result.mMessage.rfind(c.message, 0), 0u) << result.mMessage;
        if (c.targetIsFolder)
            EXPECT_TRUE(fs::is_directory(bank / "inside"));
        else
            EXPECT_EQ(testkit::ReadFile(bank), before);
        // Logged once in all three cases, even for the empty list, so the existing target is
        // noticed before the export gives up. The first export to a fresh path adds no such line.
        EXPECT_EQ(Logged(log, "This file is already existing, delete it before exporting: "), 1u);
        EXPECT_EQ(CountFiles(roots.dir.Path()), 1u); // no temporary file left behind
    }
}

// A bank whose zip structure or checksums are broken is rejected before any entry is used, unlike
// a sound zip with a bad entry, which the next test covers.
TEST(PresetBank, AnUnreadableArchiveIsRefusedWholeAndNothingIsWritten)
{
    Roots roots;
    testkit::TempDir work;
    const std::string good = ArchiveOf(Sample("Bass"));
    // The scratch folder is work and not roots, so the count of zero files under roots stays
    // meaningful.
    const std::string files = FileListOf({{L"kit/kick.wav", "data"}}, work.Path());
    const fs::path goodBank = WriteBank(
        work.Path() / "good.zip",
        {{"a/User/P/Bass", good + files}, {"P.png", FileListOf({{L"P.png", "img"}}, work.Path())}});
    const std::string goodBytes = testkit::ReadFile(goodBank);

    std::string crcBroken = goodBytes;
    // Flips one bit inside the stored data of the first entry. A local zip header has 30 fixed
    // bytes and is followed by the name, here 13 characters, so the data starts at 43 and byte 83
    // is changed; the checksum no longer matches.
    crcBroken[30 + std::string("a/User/P/Bass").size() + 40] ^= 0x01;

    struct Case
    {
        const char* what;
        std::string bytes;
        const char* line;
    };
    // The empty zip is just the 22-byte end record, 4 signature bytes and 18 zeros: valid, but
    // without entries. Cutting a bank in half loses the directory that a zip keeps at its end. The
    // first two cases count as no bank at all, the last two as a damaged one.
    const Case cases[] = {
        {"text file", "just some text\n", "Not a preset bank: "},
        {"empty zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'), "Not a preset bank: "},
        {"truncated", goodBytes.substr(0, goodBytes.size() / 2), "Preset bank refused, nothing imported: "},
        {"crc broken", crcBroken, "Preset bank refused, nothing imported: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testkit::LogCapture log(kLogConf);
        const fs::path bank = work.Write(std::string(c.what) + ".zip", c.bytes);
        // The list starts with one preset to show that a refused import leaves the caller's list
        // as it was.
        std::vector<PresetData> presets {Sample("Kept")};
        std::vector<PresetDataId> failed;
        EXPECT_FALSE(Import(bank, presets, failed, {}, roots.samples, roots.Settings()));
        EXPECT_EQ(presets.size(), 1u);
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(Logged(log, c.line), 1u);
        // Not even the bank image may be written, although the flipped bit lies in another entry.
        EXPECT_EQ(CountFiles(roots.dir.Path()), 0u);
    }
}

// Places the bad entry between two good ones, so the test shows that reading goes on after it.
TEST(PresetBank, EachEntryIsReadOnItsOwnAndABadOneSparesTheOthers)
{
    Roots roots;
    testkit::TempDir work;
    const std::string good = ArchiveOf(Sample("Bass"));
    const std::string files = FileListOf({{L"kit/kick.wav", "data"}}, work.Path());
    struct Case
    {
        const char* what;
        std::string badEntry;           // content of "b/User/P/Bad"
        std::vector<std::string> names; // the presets imported, in name order
        bool result;
    };
    const Case cases[] = {
        // A record that cannot be read is skipped; the presets before and after it come in.
        {"broken record", good.substr(0, good.size() - 10), {"Bass", "Lead"}, false},
        // A preset whose file list cannot be read comes in without its files.
        {"garbage after record", ArchiveOf(Sample("Bad")) + "xx garbage", {"Bass", "Bad", "Lead"}, false},
        {"broken file list",
         ArchiveOf(Sample("Bad")) + files.substr(0, files.size() - 3),
         {"Bass", "Bad", "Lead"},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testkit::LogCapture log(kLogConf);
        const fs::path bank = WriteBank(work.Path() / "entries.zip", {{"a/User/P/Bass", good + files},
                                                                      {"b/User/P/Bad", c.badEntry},
                                                                      {"c/User/P/Lead", ArchiveOf(Sample("Lead"))}});
        std::vector<PresetData> presets;
        std::vector<PresetDataId> failed;
        // False means that something could not be read, even though the good presets came in.
        EXPECT_EQ(Import(bank, presets, failed, {}, roots.samples, roots.Settings()), c.result);
        std::vector<std::string> names;
        for (const PresetData& preset : presets)
            names.push_back(preset.mId.mName);
        EXPECT_EQ(names, c.names);
        // The failed list stays empty here: an unreadable entry is reported through the return
        // value and not by id.
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(testkit::ReadFile(roots.samples / "kit/kick.wav"), "data") << "the good preset's file is written";
        EXPECT_EQ(Logged(log, "Preset bank refused, nothing imported: "), 0u);
    }

    // A bank image that cannot be read is logged and changes nothing else.
    testkit::LogCapture log(kLogConf);
    const fs::path bank = WriteBank(work.Path() / "image.zip",
                                    {{"a/User/P/Bass", good}, {"P.png", "not a file list at all"}});
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    // Unlike a bad preset entry, an unreadable image does not turn the result to false.
    EXPECT_TRUE(Import(bank, presets, failed, {}, roots.samples, roots.Settings()));
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(Logged(log, "Failed to read bank image in imported archive. With error : "), 1u);
}

// An import hook that throws for one entry leaves that entry out; the others still come in.
TEST(PresetBank, AThrowingImportHookSparesTheOtherEntries)
{
    Roots roots;
    testkit::TempDir work;
    testkit::LogCapture log(kLogConf);
    const fs::path bank = WriteBank(work.Path() / "hook.zip", {{"a/User/P/Bass", ArchiveOf(Sample("Bass"))},
                                                               {"b/User/P/Bad", ArchiveOf(Sample("Bad"))},
                                                               {"c/User/P/Lead", ArchiveOf(Sample("Lead"))}});
    const ImportCallback hook = [](PresetData& preset, std::vector<FileToImport>&) {
        if (preset.mId.mName == "Bad")
            throw std::runtime_error("hook refused");
    };
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    // Starts as true, so the check after the call passes when Import itself returned false and not
    // because the assignment was skipped by an exception.
    bool result = true;
    EXPECT_NO_THROW(result = Import(bank, presets, failed, hook, roots.samples, roots.Settings()));
    EXPECT_FALSE(result);
    std::vector<std::string> names;
    for (const PresetData& preset : presets)
        names.push_back(preset.mId.mName);
    EXPECT_EQ(names, (std::vector<std::string> {"Bass", "Lead"}));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(Logged(log, "Couldn't import file: b/User/P/Bad With error : hook refused"), 1u);
}

// The hook may place a file outside the files root; the bank's own absolute paths still may not go there.
TEST(PresetBank, AFileTheHookPlacesIsWrittenWhereItPutIt)
{
    Roots roots;
    testkit::TempDir elsewhere;
    testkit::LogCapture log(kLogConf);
    const std::string own = (elsewhere.Path() / "own.wav").string();
    // The additional file contains the name of its preset, so the content found on disk shows
    // which entry wrote it. Widening the path byte by byte is enough for plain ASCII paths.
    const auto entry = [&](const std::string& name, const std::string& path) {
        return ArchiveOf(Sample(name)) + FileListOf({{std::wstring(path.begin(), path.end()), name}}, roots.dir.Path());
    };
    const fs::path bank = WriteBank(roots.dir.Path() / "placed.zip",
                                    {{"a/User/P/Moved", entry("Moved", "kit/kick.wav")},
                                     {"b/User/P/Own", entry("Own", own)},
                                     {"c/User/P/Dots", entry("Dots", "kit/x.wav")}});
    const ImportCallback hook = [&](PresetData& preset, std::vector<FileToImport>& files) {
        if (preset.mId.mName == "Moved")
            files[0].mPath = (elsewhere.Path() / "kit" / "kick.wav").wstring();
        // Even a path set by the hook is refused when it contains dots that climb:
        // elsewhere/kit/../../x.wav would end up beside the elsewhere folder.
        if (preset.mId.mName == "Dots")
            files[0].mPath = (elsewhere.Path() / "kit" / ".." / ".." / "x.wav").wstring();
    };
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    // The result is true although two presets end up in the failed list: their entries were
    // readable, and just their files could not be placed.
    EXPECT_TRUE(Import(bank, presets, failed, hook, roots.samples, roots.Settings()));
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].mId.mName, "Moved");
    EXPECT_EQ(testkit::ReadFile(elsewhere.Path() / "kit" / "kick.wav"), "Moved");
    std::vector<std::string> refused;
    for (const PresetDataId& id : failed)
        refused.push_back(id.mName);
    // Own is refused because its absolute path comes from the bank itself, while the same kind of
    // path set by the hook for Moved is accepted.
    EXPECT_EQ(refused, (std::vector<std::string> {"Own", "Dots"}));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(CountFiles(elsewhere.Path()), 1u);
    EXPECT_EQ(CountFiles(roots.samples), 0u);
}

// Runs one import for each recorded path. The same bank also carries zip entry names and preset
// names with path characters, so all three sources of names are covered together.
TEST(PresetBank, HostileNamesAndPathsStayInsideTheirRoots)
{
    testkit::TempDir outside;
    struct Case
    {
        std::string path; // recorded path of the additional file; {root} stands for the samples root
        bool written;
    };
    const std::vector<Case> cases = {
        {"../x", false},
        {"kit/../../x", false},
        {"/etc/x", false},
        {outside.Path().string() + "/x", false},
        {"link/x", false},
        {"kit/kick.wav", true},
        {"{root}/abs/kick.wav", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Roots roots;
        // With this link, "link/x" looks like a plain relative path but leads outside, so checking
        // the text of a path is not enough to refuse it.
        fs::create_directory_symlink(outside.Path(), roots.samples / "link");
        testkit::LogCapture log(kLogConf);
        std::string recorded = c.path;
        // 6 is the length of "{root}". The result is an absolute path inside the samples root,
        // which is allowed, in contrast to "/etc/x".
        if (recorded.rfind("{root}", 0) == 0)
            recorded = roots.samples.string() + recorded.substr(6);
        PresetData record = Sample("../evil", "a/b");
        const std::string content = ArchiveOf(record) +
                                    FileListOf({{std::wstring(recorded.begin(), recorded.end()), "data"}},
                                               roots.dir.Path());
        // The entry names would escape if they were used as paths. The imported names come from
        // the records instead: the first preset is expected as "___evil", not "x".
        const fs::path bank = WriteBank(roots.dir.Path() / "bank.zip",
                                        {{"../x", content}, {"/etc/y", ArchiveOf(Sample("Two"))}});

        std::vector<PresetData> presets;
        std::vector<PresetDataId> failed;
        EXPECT_TRUE(Import(bank, presets, failed, {}, roots.samples, roots.Settings()));
        EXPECT_EQ(CountFiles(outside.Path()), 0u);
        // This is where both "../x" and "kit/../../x" would land, counted from the samples folder.
        EXPECT_FALSE(fs::exists(roots.dir.Path() / "x"));
        EXPECT_FALSE(fs::exists("/etc/x"));
        if (c.written)
        {
            EXPECT_TRUE(failed.empty());
            ASSERT_EQ(presets.size(), 2u);
            EXPECT_EQ(CountFiles(roots.samples), 1u);
            // Names from the bank are safe path components.
            EXPECT_EQ(presets[0].mId.mName, "___evil");
            // The slash is replaced, so the pack stays a single folder. In "../evil" the two dots
            // and the slash each become an underscore, which gives "___evil".
            EXPECT_EQ(presets[0].mId.mPackName, "a_b");
            ASSERT_TRUE(presets[0].SaveToFile(roots.presets.string()));
            EXPECT_TRUE(fs::exists(roots.presets / "User" / "a_b" / "___evil"));
        }
        else
        {
            // A refused file takes its whole preset out of the imported list and into the failed
            // one, under the cleaned name. The second entry is not affected.
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0].mName, "___evil");
            ASSERT_EQ(presets.size(), 1u);
            EXPECT_EQ(presets[0].mId.mName, "Two");
            EXPECT_EQ(CountFiles(roots.samples), 0u);
            EXPECT_EQ(Logged(log, "Couldn't import additional file: " + recorded), 1u);
        }
    }
}

TEST(PresetBank, ImportTrimsNamesDropsEmptyOnesAndIgnoresOneSpareByte)
{
    Roots roots;
    testkit::LogCapture log(kLogConf);
    // 30 characters with two spaces on either side. The expected pack has 24 characters, A to X,
    // so the spaces are trimmed before the length is cut; cutting first would leave A to V.
    const std::string longPack = "  " + std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123").substr(0, 30) + "  ";
    // A written record ends with one line feed after its last token: one spare byte, no file list.
    const std::string bass = ArchiveOf(Sample(" Bass ", longPack));
    ASSERT_EQ(bass.back(), '\n');
    const fs::path bank = WriteBank(
        roots.dir.Path() / "bank.zip",
        {{"1", bass}, {"2", ArchiveOf(Sample("   ", "Pack"))}, {"3", ArchiveOf(Sample("Pad", "Pack"))}});
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    EXPECT_TRUE(Import(bank, presets, failed, {}, roots.samples, roots.Settings()));
    // The second record's name is blank after trimming, so it is dropped without making the import
    // fail.
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].mId.mName, "Bass");
    EXPECT_EQ(presets[0].mId.mPackName, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(presets[1].mId.mName, "Pad");
    // "rror" matches both "Error" and "error". The spare line feed must not be taken for a broken
    // file list, which would log one.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.message.find("rror"), std::string::npos) << line.level << " " << line.message;
}

TEST(PresetBank, ImportOfAFolderIsRefused)
{
    Roots roots;
    testkit::LogCapture log(kLogConf);
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    EXPECT_FALSE(Import(roots.dir.Path(), presets, failed, {}, roots.samples, roots.Settings()));
    EXPECT_TRUE(presets.empty());
    EXPECT_EQ(Logged(log, "can only import regular files : "), 1u);
}
